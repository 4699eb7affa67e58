// The product's editor and its context menu on the off-screen window
// system: the screenshot row through the scripted save panel on the bitmap
// and the OpenGL road, a picture of the open menu over the editor, and the
// editor's documentation page with the menu as a sub-window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "appkit/NSApplication.h"
#include "appkit/NSCursor.h"
#include "appkit/NSPasteboard.h"
#include "corefoundation/CFDate.h"
#include "data/ZFile.h"
#include "editor/ZCustomEditor.h"
#include "graphics/cocoa/ZCocoaView.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/stml/ZDocumentation.h"
#include "gui/stml/ZDocumentationPage.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/views/ZMenu.h"
#include "product/ZCustomPlugin.h"
#include "support/ZDefaultSkin.h"
#include "support/ZFontTest.h"
#include "support/ZMenuTest.h"
#include "support/ZSnapshotTest.h"
#include "support/ZUiTick.h"

namespace ZCustomEditorMenuProductTests {
namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool ThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool ThreadSanitizer = true;
#else
constexpr bool ThreadSanitizer = false;
#endif
#else
constexpr bool ThreadSanitizer = false;
#endif

// The window system registers itself wherever it is linked; the other
// tests of this executable run headless or on their recording window
// system, so it is there only while a test of this file runs.
void ZUnregisterWindowSystem() {
  ZWindows::MakeWindowSystem = nullptr;
  ZWindows::ReleaseGraphicsGlobals = nullptr;
  ZWindowSystemCocoa::SetViewPlugin = nullptr;
  ZFileDialog::SystemFileDialog = nullptr;
}
struct Unregistered : ::testing::Environment {
  void SetUp() override { ZUnregisterWindowSystem(); }
};
[[maybe_unused]] ::testing::Environment* const UnregisteredAtStart =
    ::testing::AddGlobalTestEnvironment(new Unregistered);

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Fonts for the menu's texts, HOME in the test's folder.
class ProductMenuTest : public ZFontFolderTest {
protected:
  ZTestUiQueueScope Queue;
  std::string Home;
  // Made once the window system is registered: the module shares the
  // user interface, which makes its window system then.
  std::unique_ptr<ZWindowsModule> Module;
  std::unique_ptr<ZTexturedStyle> Style;
  std::unique_ptr<ZCustomPlugin> Plugin;
  std::unique_ptr<ZAudioPlugin::ZPluginWindow> Window;

  void SetUp() override {
    ZFontFolderTest::SetUp();
    AddStandardFonts();
    Home = Temp / "home";
    ZGlobalsInstance.Initialize();
    ASSERT_TRUE(ZWindowSystemCocoa::Register());
    NSApplication::sharedApplication()->resetForTesting();
    ZSetAbsoluteTimeForTesting(1000.0);
    NSScreen::setScreensForTesting(
        {NSScreen{NSMakeRect(0, 0, 1920, 1080), NSMakeRect(0, 0, 1920, 1055), 1.0, true}});
  }
  void TearDown() override {
    Close();
    ZUnregisterWindowSystem();
    ZReleaseAbsoluteTimeForTesting();
    NSApplication::sharedApplication()->resetForTesting();
    NSSavePanel::Script.clear();
    ZWindows::EnableGPU = 2;
    ZFontFolderTest::TearDown();
  }

  // The user interface on the chosen road and the product's editor in a
  // window of its own, shown.
  ZAudioPlugin::ZCustomEditor& Open(bool gpu) {
    ZWindows::EnableGPU = gpu ? 2 : 0;
    Module = std::make_unique<ZWindowsModule>();
    Style = ZMakeDefaultSkinStyle(*Module);
    Module->DefaultStyle = Style.get();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin = std::make_unique<ZCustomPlugin>(params);
    Plugin->InitializePlugin();
    // Set up as a host would, so it is awake.
    Plugin->SetSampleRate(44100.0);
    Plugin->SetCurrentChannels(2);
    Plugin->Setup();
    Window.reset(Plugin->CreatePluginWindowObject(Module->GetRootControl(), ZStringT<60>("Editor")));
    auto& editor = dynamic_cast<ZAudioPlugin::ZCustomEditor&>(*Window);
    editor.CreateSystemWindow(ZStringT<60>("Vandrell"), 1, ZVector2DT<int>(100, 100), editor.Size, nullptr, 0);
    editor.Show();
    return editor;
  }
  // The editor, the plug-in and the user interface gone again.
  void Close() {
    if (Window) Window->DestroySystemWindow();
    Window.reset();
    Plugin.reset();
    if (Module) Module->DefaultStyle = nullptr;
    Style.reset();
    Module.reset();
  }
  ZWindowSystemCocoa* System() { return static_cast<ZWindowSystemCocoa*>(ZWindows::Get()->WindowSystem); }

  // The editor's shown menu window, or null.
  ZMenu* ShownMenu() {
    if (!Window) return nullptr;
    for (int i = 0; i < Window->OwnedWindows.GetCount(); ++i)
      if (auto* menu = dynamic_cast<ZMenu*>(Window->OwnedWindows[i]); menu && menu->Visible) return menu;
    return nullptr;
  }
  // Right-clicks the editor; act runs inside the menu's modal loop.
  void RunMenu(ZAudioPlugin::ZCustomEditor& editor, const std::function<void(ZMenu&)>& act) {
    bool ran = false;
    NSApplication::sharedApplication()->performAfterDelay(0.2, [&] {
      ZMenu* menu = ShownMenu();
      ASSERT_NE(menu, nullptr);
      ran = true;
      act(*menu);
    });
    ZOnNotifyParams params(&editor);
    editor.OnRightClick(params);
    EXPECT_TRUE(ran);
  }
};

TEST_F(ProductMenuTest, ScreenshotRowSavesTheEditorOnBothRoads) {
  for (bool gpu : {false, true}) {
    SCOPED_TRACE(gpu ? "OpenGL" : "bitmap");
    if (gpu && ThreadSanitizer) continue;  // Mesa's own threads are not instrumented
    ZAudioPlugin::ZCustomEditor& editor = Open(gpu);
    ZBitmap expected;
    ASSERT_TRUE(System()->GetScreenshot(editor, expected));
    ASSERT_EQ(expected.Size, ZVector2DT<int>(594, 646));
    // Without an extension the name gets ".png"; another one is kept.
    const std::string bare = Home + "/shot", other = Home + "/shot.jpg";
    for (const std::string& chosen : {bare, other}) {
      NSSavePanel::Script = {{NSModalResponseOK, chosen}};
      RunMenu(editor, [](ZMenu& menu) { ZMenuClickRow(menu, ZMenuRowOfId(menu, 210)); });
      EXPECT_EQ(NSSavePanel::LastPanel()->Title, "Save screenshot");
      EXPECT_TRUE(NSSavePanel::LastPanel()->Save);
    }
    // The editor as it is once the menu has gone (the first picture was
    // taken before anything was hovered).
    ASSERT_TRUE(System()->GetScreenshot(editor, expected));
    ASSERT_TRUE(std::filesystem::exists(bare + ".png"));
    EXPECT_FALSE(std::filesystem::exists(bare));
    EXPECT_EQ(ReadFile(other).substr(0, 4), "\x89PNG");
    ZBitmap saved;
    saved.LoadPNG(ZStringT<60>((bare + ".png").c_str()));
    saved.MakeNonpalletized();
    ASSERT_EQ(saved.Size, expected.Size);
    int differing = 0;
    for (int y = 0; y < saved.Size.y; ++y)
      for (int x = 0; x < saved.Size.x; ++x)
        if (!(saved.At(x, y) == expected.At(x, y))) ++differing;
    EXPECT_EQ(differing, 0);
    // A cancelled panel writes nothing.
    std::filesystem::remove(bare + ".png");
    NSSavePanel::Script = {{NSModalResponseCancel, ""}};
    RunMenu(editor, [](ZMenu& menu) { ZMenuClickRow(menu, ZMenuRowOfId(menu, 210)); });
    EXPECT_FALSE(std::filesystem::exists(bare + ".png"));
    std::filesystem::remove(other);
    Close();
  }
}

TEST_F(ProductMenuTest, TheOpenMenuOverTheEditor) {
  ZAudioPlugin::ZCustomEditor& editor = Open(false);
  ZBitmap picture, menuPicture;
  RunMenu(editor, [&](ZMenu& menu) {
    ASSERT_TRUE(System()->GetScreenshot(editor, picture));
    ASSERT_TRUE(System()->GetScreenshot(menu, menuPicture));
    menu.EndModal(ZModalCancel);
  });
  ASSERT_EQ(picture.Size, ZVector2DT<int>(594, 646));
  // Where a right click at (150, 120) of the editor opens it.
  const ZVector2DT<int> at(150, 120);
  ASSERT_LE(at.x + menuPicture.Size.x, picture.Size.x);
  ASSERT_LE(at.y + menuPicture.Size.y, picture.Size.y);
  for (int y = 0; y < menuPicture.Size.y; ++y)
    for (int x = 0; x < menuPicture.Size.x; ++x) picture.At(at.x + x, at.y + y) = menuPicture.At(x, y);
  ZExpectSnapshot(picture, std::string(VANDRELL_TESTS_DIR) + "/product/snapshots/editor_menu.png", {"menu"}, 2);
}

// A zoom chosen in the menu zooms the menu that opens next: its window, and
// the height of a row, grow with the editor; the menu at 150 % is a
// committed picture.
TEST_F(ProductMenuTest, TheMenuOpensAtTheEditorsZoom) {
  // A screen that holds the editor at 200 %.
  NSScreen::setScreensForTesting({NSScreen{NSMakeRect(0, 0, 2560, 1600), NSMakeRect(0, 0, 2560, 1575), 1.0, true}});
  ZAudioPlugin::ZCustomEditor& editor = Open(false);
  struct Shown {
    ZVector2DT<int> Size;
    int RowHeight = 0;
  };
  auto show = [&] {
    Shown shown;
    RunMenu(editor, [&](ZMenu& menu) {
      shown = {menu.Size, menu.RowHeight};
      menu.EndModal(ZModalCancel);
    });
    return shown;
  };
  const Shown plain = show();
  ASSERT_GT(plain.RowHeight, 0);
  // The size rows' ids: 2 is 100 %, 3 is 150 %, 4 is 200 %.
  struct Case {
    long long Id;
    double Zoom;
    const char* Name;
  };
  for (const Case& c : {Case{3, 1.5, "150%"}, Case{4, 2.0, "200%"}, Case{2, 1.0, "100%"}}) {
    SCOPED_TRACE(c.Name);
    const double zoom = c.Zoom;
    RunMenu(editor, [&](ZMenu& menu) { ZMenuClickRow(menu, ZMenuRowOfId(menu, c.Id)); });
    ASSERT_EQ(editor.Size.x, int(594 * zoom + 0.5));
    ZBitmap picture;
    Shown zoomed;
    RunMenu(editor, [&](ZMenu& menu) {
      zoomed = {menu.Size, menu.RowHeight};
      if (zoom == 1.5) {
        ASSERT_TRUE(System()->GetScreenshot(menu, picture));
      }
      menu.EndModal(ZModalCancel);
    });
    // Font sizes and spacings round to whole pixels at each zoom.
    EXPECT_NEAR(zoomed.RowHeight, plain.RowHeight * zoom, plain.RowHeight * zoom * 0.1);
    EXPECT_NEAR(zoomed.Size.x, plain.Size.x * zoom, plain.Size.x * zoom * 0.15);
    if (zoom == 1.0) {
      EXPECT_EQ(zoomed.Size, plain.Size);
    }
    if (zoom == 1.5) {
      ZExpectSnapshot(picture, std::string(VANDRELL_TESTS_DIR) + "/product/snapshots/editor_menu_150.png", {"menu"},
                      2);
    }
  }
}

// 200 % on a 1080-high screen: the largest size of the editor's shape that
// fits the screen's visible height, and laid out whole at it.
TEST_F(ProductMenuTest, AZoomLargerThanTheScreenShowsTheWholeEditor) {
  ZAudioPlugin::ZCustomEditor& editor = Open(false);
  RunMenu(editor, [&](ZMenu& menu) { ZMenuClickRow(menu, ZMenuRowOfId(menu, 4)); });
  EXPECT_EQ(editor.Size, ZVector2DT<int>(970, 1055));
  EXPECT_EQ(editor.BackgroundFar, ZVector2DT<int>(969, 1054));
}

// The editor's cursors on screens of scale 1 and 2: the style's art, drawn
// at twice the size, shown 32 points wide (64 screen pixels at scale 2, no
// blown-up 1x picture), its hot spot halved with it; the hand over a button,
// the arrow over the background, wherever the scale puts them.
TEST_F(ProductMenuTest, TheEditorsCursorsAreTheDoubleSizeArtAtEitherScale) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    NSScreen::setScreensForTesting(
        {NSScreen{NSMakeRect(0, 0, 1920, 1080), NSMakeRect(0, 0, 1920, 1055), scale, true}});
    ZAudioPlugin::ZCustomEditor& editor = Open(false);
    ASSERT_EQ(editor.Size, ZVector2DT<int>(int(594 * scale), int(646 * scale)));
    auto* view = static_cast<VandrellView*>(System()->GetSystemViewHandle(editor));
    ASSERT_NE(view, nullptr);
    editor.WindowActive = true;
    // Editor pixels at 100 %: the bypass button, the band right of the pad.
    struct Spot {
      ZVector2DT<int> At;
      ZStdCursor::Enum Cursor;
    };
    for (const Spot& spot : {Spot{{30, 122}, ZStdCursor::Link}, Spot{{560, 300}, ZStdCursor::Arrow}}) {
      SCOPED_TRACE(spot.Cursor);
      const ZVector2DT<int> at(int(spot.At.x * scale), int(spot.At.y * scale));
      ZControl* target = editor.ControlDirectlyAtPos(at, 1);
      ASSERT_NE(target, nullptr);
      view->CurrentCursor = nullptr;
      target->UpdateCursor(at - target->TotalPos);
      const ZCursor& art = *Style->GetCursor(spot.Cursor, nullptr, ZControlState::Set());
      ASSERT_NE(art.Image, nullptr);
      ASSERT_EQ(art.Image->Size, ZVector2DT<int>(64, 64));
      ASSERT_EQ(art.Image->PixelScale, 2);
      const NSCursor* shown = view->CurrentCursor;
      ASSERT_NE(shown, nullptr);
      ASSERT_NE(shown->image(), nullptr);
      EXPECT_EQ(shown->image()->pixelsWide(), 64);
      EXPECT_EQ(shown->image()->pixelsHigh(), 64);
      EXPECT_EQ(shown->image()->size().width, 32);
      EXPECT_EQ(shown->image()->size().height, 32);
      EXPECT_EQ(shown->hotSpot().x, art.HotSpotX / 2);
      EXPECT_EQ(shown->hotSpot().y, art.HotSpotY / 2);
      const auto* pixels = reinterpret_cast<const uint8_t*>(art.Image->GetPixels());
      EXPECT_TRUE(std::equal(shown->image()->pixels().begin(), shown->image()->pixels().end(), pixels));
    }
    Close();
  }
}

TEST_F(ProductMenuTest, TheEditorsPageDocumentsTheMenuAsASubWindow) {
  ZAudioPlugin::ZCustomEditor& editor = Open(false);
  const std::string folder = Home + "/manual";
  ZDocumentationContext context;
  ZControl* windows[] = {&editor};
  ZDocumentationPage::Write(ZStringT<60>(folder.c_str()), ZStringT<60>("Vandrell"), windows, 1, context);
  const std::string page = ReadFile(folder + "/index.html");
  const size_t sub = page.find("<div class=\"subwindow\">");
  ASSERT_NE(sub, std::string::npos);
  const size_t heading = page.find(">Context menu</h", sub);
  ASSERT_NE(heading, std::string::npos);
  EXPECT_NE(page.find("<span class=\"name\">Context menu</span> opens with a right click on the editor.", heading),
            std::string::npos);
  // The menu's picture is one of the page's images.
  const size_t image = page.find("images/", sub);
  ASSERT_LT(image, page.find("</div>", heading));
  const std::string name = page.substr(image + 7, page.find('"', image) - image - 7);
  EXPECT_EQ(name.rfind("ContextMenu", 0), 0u) << name;
  EXPECT_TRUE(std::filesystem::exists(folder + "/images/" + name)) << name;
  // The menu is gone again.
  EXPECT_EQ(ShownMenu(), nullptr);
}

}  // namespace
}  // namespace ZCustomEditorMenuProductTests
