// The editor window as hosts show it: creation, display and the stored
// editor size applied to the window.
#include <gtest/gtest.h>

#include "editor/ZPluginWindow.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZFlatTestStyle.h"

namespace ZPluginWindowSizeTests {
namespace {

// Its editor window has a minimal size.
class SizedPlugin : public TestAudioPlugin {
public:
  // The 500 by 400 minimum is what the keepMinimum cases enlarge a small stored size to.
  ZPluginWindow* CreatePluginWindowObject(ZControl& parent, const ZStringT<60>& name) override {
    ZPluginWindow* window = new ZPluginWindow(parent, name, *this);
    window->MinSize = ZVector2DT<int>(500, 400);
    return window;
  }
};

class PluginWindowSizeTest : public AudioPluginFixture {
protected:
  ~PluginWindowSizeTest() override {
    // Both globals are put back for later tests. The default screen's inclusive corners, 0..2559
    // by 0..1439, make a 2560 by 1440 area.
    ZWindowSystemCocoa::ResizeFactor = nullptr;
    ZWindowSystemCocoa::Screen = ZRectT<int>(0, 0, 2559, 1439);
  }
  static inline double Factor = 1.0;
  // The hook stands in for the system's scale factor, returning whatever Factor the current case
  // set.
  static double FactorHook(ZControl&) { return Factor; }
  SizedPlugin Plugin;
};

TEST_F(PluginWindowSizeTest, TheStoredSizeIsScaledKeptAboveTheMinimumAndShrunkToTheScreenInItsShape) {
  ZWindowSystemCocoa::ResizeFactor = &FactorHook;
  struct Case {
    ZVector2DT<int> stored;
    double factor;
    char keepMinimum;
    ZVector2DT<int> requested;
  };
  const Case cases[] = {
      {{1000, 800}, 1.5, 1, {1500, 1200}},
      {{1001, 801}, 0.5, 1, {501, 401}},
      {{300, 200}, 1.0, 1, {500, 400}},
      {{300, 200}, 1.0, 0, {300, 200}},
      // Beyond the screen: the largest size of its shape that fits.
      {{3000, 1000}, 1.0, 1, {2560, 853}},
      {{3000, 2000}, 1.0, 1, {2160, 1440}},
  };
  ASSERT_TRUE(Plugin.CreatePluginWindow());
  ZAudioPlugin::ZPluginWindow& window = *Plugin.GetEditorWindow();
  for (const Case& c : cases) {
    Factor = c.factor;
    Plugin.SetStoredEditorSize(c.stored);
    window.FirstInitialized = true;
    Plugin.ActualisePluginWindowSize(c.keepMinimum);
    EXPECT_EQ(window.RequestedSize, c.requested) << c.stored.x << " x " << c.stored.y << " at " << c.factor;
    EXPECT_FALSE(window.FirstInitialized);
  }
  // The requested size is applied by the next first initialisation.
  window.Show();
  EXPECT_EQ(window.Size, ZVector2DT<int>(2160, 1440));
  EXPECT_TRUE(window.FirstInitialized);
}

TEST_F(PluginWindowSizeTest, WithoutAFactorOfItsOwnTheWindowsStyleScalesTheStoredSize) {
  // The editor stored its size divided by its style's factor (the display's
  // scale with the user-interface zoom); it comes back multiplied by it.
  ZFlatTestStyle style;
  ASSERT_TRUE(Plugin.CreatePluginWindow());
  ZAudioPlugin::ZPluginWindow& window = *Plugin.GetEditorWindow();
  window.Style = &style;
  for (const double factor : {1.0, 2.0, 1.5}) {
    style.ResizeFactor = factor;
    Plugin.SetStoredEditorSize(ZVector2DT<int>(594, 646));
    window.FirstInitialized = true;
    Plugin.ActualisePluginWindowSize(0);
    EXPECT_EQ(window.RequestedSize, ZVector2DT<int>(int(594 * factor), int(646 * factor))) << factor;
  }
  window.Style = nullptr;
}

TEST_F(PluginWindowSizeTest, NothingHappensWithoutAWindowOrAStoredSize) {
  Plugin.SetStoredEditorSize(ZVector2DT<int>(800, 600));
  Plugin.ActualisePluginWindowSize(1);
  EXPECT_EQ(Plugin.GetEditorWindow(), nullptr);

  Plugin.SetStoredEditorSize(ZVector2DT<int>(0, 600));
  ASSERT_TRUE(Plugin.CreatePluginWindow());
  ZAudioPlugin::ZPluginWindow& window = *Plugin.GetEditorWindow();
  window.FirstInitialized = true;
  Plugin.ActualisePluginWindowSize(1);
  // A stored width of 0 makes the call do nothing: no size is asked for and the flag stays set.
  EXPECT_EQ(window.RequestedSize, ZVector2DT<int>(0, 0));
  EXPECT_TRUE(window.FirstInitialized);
}

TEST_F(PluginWindowSizeTest, CreationAppliesTheStoredSizeAndDisplayOffDetaches) {
  Plugin.SetStoredEditorSize(ZVector2DT<int>(640, 480));
  ASSERT_TRUE(Plugin.CreatePluginWindow());
  ZAudioPlugin::ZPluginWindow* window = Plugin.GetEditorWindow();
  EXPECT_EQ(window->RequestedSize, ZVector2DT<int>(640, 480));
  EXPECT_TRUE(Plugin.CreatePluginWindow());
  EXPECT_EQ(Plugin.GetEditorWindow(), window);

  EXPECT_TRUE(Plugin.CreatePluginSystemWindow(0));
  EXPECT_FALSE(Plugin.CreatePluginSystemWindow(0));
  int parent = 0;
  window->SetSystemParent(&parent, nullptr);
  Plugin.SetPluginWindowDisplayed(true);
  window->Show();
  Plugin.SetPluginWindowDisplayed(false);
  EXPECT_FALSE(window->IsVisible());
  EXPECT_EQ(window->GetSystemParent(), nullptr);
  EXPECT_FALSE(window->SystemWindow);
  EXPECT_EQ(Plugin.GetEditorWindow(), window);

  // Without a system window display off only clears the flag.
  Plugin.SetPluginWindowDisplayed(true);
  window->SetVisible(1);
  Plugin.SetPluginWindowDisplayed(false);
  EXPECT_FALSE(Plugin.IsPluginWindowDisplayed());
  EXPECT_TRUE(window->IsVisible());

  // A view closed by its host reports the editor hidden through the hook.
  EXPECT_TRUE(Plugin.CreatePluginSystemWindow(0));
  Plugin.SetPluginWindowDisplayed(true);
  ASSERT_NE(ZWindows::PluginWindowHidden, nullptr);
  ZWindows::PluginWindowHidden(&Plugin);
  EXPECT_FALSE(Plugin.IsPluginWindowDisplayed());
  EXPECT_FALSE(window->IsVisible());
}

}  // namespace
}  // namespace ZPluginWindowSizeTests
