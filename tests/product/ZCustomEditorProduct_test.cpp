// The product's own editor: its definition and images loaded, laid out at
// the default size and painted whole through the software drawer, against
// a committed picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/ZCustomEditor.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"
#include "product/ZAudioPluginModule.h"
#include "plugin/ZMultiParameter.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZSnapshotTest.h"


namespace ZCustomEditorProductTests {
namespace {

// Paints the product's editor without a real window and holds the pixels against stored pictures.
// The fixture lends the windows module a flat style and takes it back afterwards; the test makes a
// plugin, builds its editor and points the recording window system at a bitmap drawer. The editor
// is sized and initialised before it is painted twice, with the delay off and on, into the two
// halves of one strip. The drawer is local to the test, so the window system has to let go of it
// before the test ends.
class ProductEditorTest : public AudioPluginFixture {
protected:
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;

  void SetUp() override { Module.DefaultStyle = &Style; }
  // Style is declared after Module and is destroyed first, so the borrowed pointer is cleared
  // while both still exist.
  void TearDown() override { Module.DefaultStyle = nullptr; }
};

TEST_F(ProductEditorTest, TheWholeEditorAtTheDefaultSize) {
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  auto plugin = std::make_unique<ZCustomPlugin>(params);
  plugin->InitializePlugin();
  // Declared after plugin, so the window is destroyed before the plugin that made it.
  std::unique_ptr<ZAudioPlugin::ZPluginWindow> window(
      plugin->CreatePluginWindowObject(plugin->GetEditorParentControl(), ZStringT<60>("Editor")));
  auto& editor = dynamic_cast<ZAudioPlugin::ZCustomEditor&>(*window);
  ASSERT_EQ(editor.PlacedControls.size(), 25u);
  EXPECT_EQ(editor.GetDefaultSize(), ZVector2DT<int>(594, 646));

  ZBitmap frame;
  frame.Create(ZVector2DT<int>(594, 646));
  ZDrawerToZBitmap drawer(&frame);
  System.Drawer = &drawer;
  editor.Style = &Style;
  editor.HasSystemWindow = true;
  editor.Initialized = true;
  if (!editor.Renderer) editor.Renderer = new ZRenderer_ToWindow;
  editor.SetSize(ZVector2DT<int>(594, 646));
  editor.InitializeControl();
  for (int i = 0; i < editor.Children.GetCount(); ++i) editor.Children[i]->InitializeControl();
  ZBitmap strip;
  strip.Create(ZVector2DT<int>(594 * 2, 646));
  // Both states are drawn into the same frame, so the pixels are copied out at once: cell 1 starts
  // at column 594.
  const auto paint = [&](int cell) {
    editor.WholeFramePainting = true;
    editor.PerformPaintDispatch();
    editor.WholeFramePainting = false;
    for (int y = 0; y < 646; ++y)
      for (int x = 0; x < 594; ++x) strip.At(cell * 594 + x, y) = frame.At(x, y);
  };
  paint(0);
  // The hosts' frame (the OpenGL road, vandrell-host editor) is the same
  // picture within the OpenGL drawer's rounding.
  {
    ZBitmap host;
    host.LoadPNG(ZStringT<60>((std::string(VANDRELL_TESTS_DIR) + "/product/snapshots/editor_host.png").c_str()));
    host.MakeNonpalletized();
    // Stops here on a size mismatch, because the loops below index both bitmaps with the same
    // coordinates.
    ASSERT_EQ(host.Size, frame.Size);
    int worst = 0;
    for (int y = 0; y < 646; ++y)
      for (int x = 0; x < 594; ++x) {
        const ZColor a = host.At(x, y), b = frame.At(x, y);
        // Keeps the largest difference of a single colour channel; alpha is not compared. Red 120
        // against 113 counts as 7 and passes.
        worst = std::max({worst, std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
      }
    EXPECT_LE(worst, 8);
  }
  // The delay switch on: the delay row below becomes usable and shows.
  ZAudioPlugin::ZMultiParameter& delay = *plugin->GetMultiParameters()[7];
  delay.SetValueAndEdited(1.0);
  for (ZAudioPlugin::ZMultiParameter* multi : plugin->GetMultiParameters()) multi->UpdateGUI(false);
  paint(1);
  System.Drawer = nullptr;
  ZExpectSnapshot(strip, std::string(VANDRELL_TESTS_DIR) + "/product/snapshots/editor.png", {"default", "delay on"}, 2);
  editor.HasSystemWindow = false;
  plugin->DestroyEditorContents();
}

}  // namespace
}  // namespace ZCustomEditorProductTests
