#pragma once
// A fixture for painting with the textured style: fonts, the module, the
// recording window system and a style made from the default skin (the
// module's embedded "zstyle") or from a small in-memory style library; an
// off-screen window "W" of that style painting through the software drawer
// into Frame. Snapshots go to the test temp folder, never the repository.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ZGlobals.h"
#include "data/ZResourceLibrary.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/ZControlValue.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZDefaultSkin.h"
#include "support/ZFontTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZStyleLibraryTest.h"
#include "support/ZTextContrastDrawer.h"
#include "support/ZTestControlTree.h"
#include "support/ZUiTick.h"

class ZSkinnedStyleTest : public ZFontFolderTest {
protected:
  static constexpr int Width = 160, Height = 100;
  using ControlPainter = ZTexturedStyle::ControlPainter;

  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
    ZGlobalsInstance.Initialize();
    Queue = std::make_unique<ZTestUiQueueScope>();
    Module = std::make_unique<ZWindowsModule>();
    System = std::make_unique<ZRecordingWindowSystem>();
    Frame.Create({Width, Height});
    System->Drawer = &Drawer;
  }
  void TearDown() override {
    Window.reset();
    if (Module) Module->DefaultStyle = nullptr;
    Style.reset();
    System.reset();
    Module.reset();
    Queue.reset();
    ZFontFolderTest::TearDown();
  }

  // The default skin at resize 1.
  void UseDefaultSkin() {
    Window.reset();
    Style = ZMakeDefaultSkinStyle(*Module);
    MakeWindow();
  }
  // A style from body (style-document elements) besides the fonts and the
  // row check marks every document needs; pictures: "mark" 8 x 8, "small"
  // 4 x 4 and "mid" 6 x 6 masks, "wide" 20 x 6, "tall" 10 x 40 and
  // "square" 40 x 40 grey images.
  void UseLibrary(const std::string& body, const std::string& attributes = "") {
    using namespace ZStyleLibraryTest;
    Window.reset();
    const std::string basics = std::string(DefaultFonts) +
                               "<controlcheckbox iconon=\"mark\" iconoff=\"small\" icongrayed=\"mid\"/>";
    const Resources pictures = {{"mark", MaskStream(8, 8, 255)},        {"small", MaskStream(4, 4, 255)},
                                {"mid", MaskStream(6, 6, 255)},         {"wide", Tga(20, 6, 0x808080FF)},
                                {"tall", Tga(10, 40, 0x808080FF)},      {"square", Tga(40, 40, 0x808080FF)}};
    Style = std::make_unique<ZTexturedStyle>();
    ZTestSource source(Library(attributes, basics + body, pictures));
    Style->Load(source);
    Style->Initialize(*Module);
    MakeWindow();
  }

  void MakeWindow() {
    Module->DefaultStyle = Style.get();
    Window = std::make_unique<ZControl>(Module->GetRootControl(), ZStringT<60>("W"));
    Window->Size = ZVector2DT<int>(Width, Height);
    Window->Style = Style.get();
    Window->HasSystemWindow = true;
    Window->Initialized = true;
    Window->Renderer = new ZRenderer_ToWindow;
  }

  // Puts c at rect (window coordinates, inclusive) and lays out the tree.
  template <class C>
  C* Place(C* c, ZRectT<int> rect) {
    c->Pos = ZVector2DT<int>(rect.left, rect.top);
    c->Size = ZVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    ZPlaceTestTree(*Window);
    return c;
  }

  // The whole window over an opaque dark grey (blending keeps the alpha of
  // what it paints on).
  void PaintWhole() {
    Drawer.Texts.clear();
    Frame.Fill(ZColor(40, 40, 40, 255));
    Window->WholeFramePainting = true;
    Window->PerformPaintDispatch();
    Window->WholeFramePainting = false;
  }
  // A shown window painted over the backdrop colour, cut to its size.
  ZBitmap PaintWindowCut(ZControl& window, ZColor backdrop = ZColor(40, 40, 40, 255)) {
    Drawer.Texts.clear();
    Frame.Fill(backdrop);
    window.WholeFramePainting = true;
    window.PerformPaintDispatch();
    ZBitmap cut;
    cut.Create(window.Size);
    for (int y = 0; y < window.Size.y; ++y)
      for (int x = 0; x < window.Size.x; ++x) cut.At(x, y) = Frame.At(x, y);
    return cut;
  }
  // Pictures side by side, each in a cell of the largest size.
  static ZBitmap PictureStrip(const std::vector<ZBitmap>& pictures, ZColor backdrop = ZColor(40, 40, 40, 255)) {
    ZVector2DT<int> cell;
    for (const ZBitmap& p : pictures)
      cell = ZVector2DT<int>(std::max(cell.x, p.GetWidth()), std::max(cell.y, p.GetHeight()));
    ZBitmap strip;
    strip.Create(ZVector2DT<int>(cell.x * int(pictures.size()), cell.y));
    strip.Fill(backdrop);
    for (size_t i = 0; i < pictures.size(); ++i)
      for (int y = 0; y < pictures[i].GetHeight(); ++y)
        for (int x = 0; x < pictures[i].GetWidth(); ++x) strip.At(int(i) * cell.x + x, y) = pictures[i].At(x, y);
    return strip;
  }
  std::vector<ZColor> Pixels() const {
    return std::vector<ZColor>(Frame.GetPixels(), Frame.GetPixels() + Frame.GetWidth() * Frame.GetHeight());
  }

  // Every text of texts (what a painting drew, by default the last one's)
  // can be read: WCAG contrast at least 4.5 against what lies beneath it,
  // but where exempt says why not (not a value, a disabled control).
  static void ExpectReadableTexts(const std::vector<ZTextContrastDrawer::Text>& texts, const std::string& where,
                                  const std::function<bool(const ZTextContrastDrawer::Text&)>& exempt = nullptr) {
    for (const auto& t : texts) {
      if (exempt && exempt(t)) continue;
      EXPECT_GE(t.Contrast, 4.5) << where << ": \"" << t.String << "\" at (" << t.Ink.left << ", " << t.Ink.top
                                 << ") in (" << int(t.Foreground.R) << ", " << int(t.Foreground.G) << ", "
                                 << int(t.Foreground.B) << ") over (" << int(t.Background.R) << ", "
                                 << int(t.Background.G) << ", " << int(t.Background.B) << ")";
    }
  }
  void ExpectReadableTexts(const std::string& where,
                           const std::function<bool(const ZTextContrastDrawer::Text&)>& exempt = nullptr) {
    ExpectReadableTexts(Drawer.Texts, where, exempt);
  }

  // Exempts every text but the values: what is drawn outside the enabled
  // value controls of window's tree (a greyed control is meant to read as
  // out of use; labels, captions and axes keep the skin's own colours).
  static std::function<bool(const ZTextContrastDrawer::Text&)> OutsideEnabledValues(ZControl& window) {
    std::vector<ZRectT<int>> rects;
    std::function<void(ZControl&)> walk = [&](ZControl& c) {
      if (!c.IsEnabled() || !c.IsVisible()) return;
      if (dynamic_cast<ZControlValue*>(&c)) {
        const ZVector2DT<int> size = c.GetEffectiveSize();
        rects.push_back(ZRectT<int>(c.TotalPos.x, c.TotalPos.y, c.TotalPos.x + size.x - 1, c.TotalPos.y + size.y - 1));
      }
      for (int i = 0; i < c.GetChildCount(); ++i) walk(*c.GetChild(i));
    };
    walk(window);
    return [rects](const ZTextContrastDrawer::Text& t) {
      const int x = (t.Ink.left + t.Ink.right) / 2, y = (t.Ink.top + t.Ink.bottom) / 2;
      for (const auto& r : rects)
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return false;
      return true;
    };
  }

  // Writes Frame as name.png into the snapshot folder.
  void Snapshot(const std::string& name) {
    const std::string folder = ::testing::TempDir() + "skin-snapshots";
    std::filesystem::create_directories(folder);
    Frame.SavePNG(ZStringT<60>((folder + "/" + name + ".png").c_str()));
  }

  std::unique_ptr<ZTestUiQueueScope> Queue;
  std::unique_ptr<ZWindowsModule> Module;
  std::unique_ptr<ZRecordingWindowSystem> System;
  std::unique_ptr<ZTexturedStyle> Style;
  ZBitmap Frame;
  ZTextContrastDrawer Drawer{&Frame};
  std::unique_ptr<ZControl> Window;
};
