// The Audio Unit's Cocoa view as a host reaches it: the view description,
// the factory class made by name, the editor's view and its end.
#include "hosts/au/ZAUCocoaView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "appkit/NSApplication.h"
#include "appkit/NSView.h"
#include "appkit/ZClassRegistry.h"
#include "corefoundation/CFString.h"
#include "editor/ZPluginWindow.h"
#include "graphics/cocoa/ZCocoaView.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "gui/style/ZWindowsModule.h"
#include "hosts/au/ZAUTestHost.h"

namespace ZAUCocoaViewTests {
namespace {

using ZAUTestSupport::Host;

NSScreen Screen(double scale) {
  return NSScreen{NSMakeRect(0, 0, 2560, 1440), NSMakeRect(0, 0, 2560, 1400), scale, true};
}

// The user interface with the window system, on one screen of a scale.
class AUCocoaView : public ::testing::Test {
protected:
  void Start(double scale) { Start(Screen(scale)); }
  void Start(const NSScreen& screen) {
    NSScreen::setScreensForTesting({screen});
    StartOnTheScreens(screen.backingScaleFactor);
  }
  // On the platform's own screen, whose scale the display setting gives.
  void StartFromTheEnvironment(const char* setting, double scale) {
    if (!SettingChanged) {
      if (const char* before = std::getenv("VANDRELL_SCREEN_SCALE")) Setting = before;
      SettingChanged = true;
    }
    setenv("VANDRELL_SCREEN_SCALE", setting, 1);
    NSScreen::resetScreensForTesting();
    StartOnTheScreens(scale);
  }
  void StartOnTheScreens(double scale) {
    ASSERT_TRUE(ZWindowSystemCocoa::Register());
    ZWindows::EnableGPU = false;
    ZWindows::EnableHDPI = true;
    NSApplication::sharedApplication()->resetForTesting();
    // The plug-ins' module may hold the user interface from an earlier
    // test: the window system reads the screens again.
    ZWindows* windows = ZWindows::Share();
    Started = true;
    ASSERT_NE(windows->WindowSystem, nullptr);
    windows->WindowSystem->Initialize(*windows);
    ASSERT_EQ(static_cast<ZWindowSystemCocoa*>(windows->WindowSystem)->GetScale(), scale);
  }
  void TearDown() override {
    if (Started) ZWindows::Release();
    if (SettingChanged && Setting.empty()) unsetenv("VANDRELL_SCREEN_SCALE");
    if (SettingChanged && !Setting.empty()) setenv("VANDRELL_SCREEN_SCALE", Setting.c_str(), 1);
    NSScreen::setScreensForTesting({Screen(1.0)});
    ZWindows::EnableGPU = true;
  }

  // What a host does with the view description: the factory class by name,
  // one object of it asked for the unit's view, kept as a subview of the
  // host's own view once the pool is drained.
  static NSView* ViewThroughTheFactory(AudioUnit unit, NSView& container, std::string* description = nullptr) {
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr)
      return nullptr;
    Class cls = objc_lookUpClass(ZCFStringBytes(info.mCocoaAUViewClass[0]));
    CFRelease(info.mCocoaAUViewBundleLocation);
    CFRelease(info.mCocoaAUViewClass[0]);
    NSObject* object = class_createInstance(cls, 0);
    auto* factory = dynamic_cast<VandrellCocoaView*>(object);
    if (!factory) return nullptr;
    factory->init();
    EXPECT_EQ(factory->interfaceVersion(), 0u);
    if (description) *description = factory->description();
    NSView* view = nullptr;
    {
      NSAutoreleasePool pool;
      view = static_cast<AUCocoaUIBase*>(factory)->uiViewForAudioUnit(unit, NSSize{100, 100});
      if (view) container.addSubview(view);
    }
    object->release();
    return view;
  }

  bool Started = false;
  bool SettingChanged = false;
  std::string Setting;
};

// On screens of scale 1 and 2, and on the platform's screen whose scale the
// display setting VANDRELL_SCREEN_SCALE gives (outside 1 to 4: 1).
TEST_F(AUCocoaView, TheHostGetsTheEditorsViewThroughTheNamedFactory) {
  struct Case {
    const char* setting;  // null: screens set directly
    double scale;
  };
  for (Case c : {Case{nullptr, 1.0}, Case{nullptr, 2.0}, Case{"2", 2.0}, Case{"1", 1.0}, Case{"9", 1.0},
                 Case{"0.5", 1.0}, Case{"2x", 1.0}}) {
    SCOPED_TRACE(c.setting ? c.setting : "screens");
    const double scale = c.scale;
    if (c.setting)
      StartFromTheEnvironment(c.setting, scale);
    else
      Start(scale);
    Host host;
    ZAudioPlugin& plugin = *host.Adapter->GetPlugin();
    plugin.SetStoredEditorSize(ZVector2DT<int>(640, 480));
    auto* container = new NSView;
    std::string description;
    NSView* view = ViewThroughTheFactory(host.Unit, *container, &description);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(description, " Cocoa View");
    auto* cocoa = dynamic_cast<VandrellView*>(view);
    ASSERT_NE(cocoa, nullptr);
    EXPECT_EQ(cocoa->Plugin, &plugin);
    ZAudioPlugin::ZPluginWindow* editor = plugin.GetEditorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(cocoa->Control, editor);
    EXPECT_TRUE(editor->IsVisible());
    EXPECT_TRUE(editor->FirstInitialized);
    // The editor keeps its stored size in pixels; the view has it in points.
    EXPECT_EQ(editor->Size.x, 640);
    EXPECT_EQ(editor->Size.y, 480);
    EXPECT_EQ(view->frame().size.width, 640 / scale);
    EXPECT_EQ(view->frame().size.height, 480 / scale);
    EXPECT_EQ(view->frame().size.width * ZWindowSystemCocoa::GetWindowDPIFactor(*editor), 640);
    EXPECT_EQ(view->frame().size.height * ZWindowSystemCocoa::GetWindowDPIFactor(*editor), 480);
    // Only the container holds the view now.
    EXPECT_EQ(view->retainCount(), 1);
    container->release();
    EXPECT_FALSE(editor->HasSystemWindow);
    ZWindows::Release();
    Started = false;
  }
}

// The test effect's 1188 x 1292 editor on a screen too small for it: the
// largest size of its shape that fits the visible area (pixels), never one
// side cut alone; the view has it in points (at scale 2 a window's sides
// step by 2 pixels).
TEST_F(AUCocoaView, AnEditorLargerThanTheScreenKeepsItsShape) {
  struct Case {
    double Width, Height, Scale;  // the visible area, points
    ZVector2DT<int> Size;
  } cases[] = {
      {1920, 1055, 1.0, {970, 1055}},  {2560, 1400, 1.0, {1188, 1292}}, {800, 2975, 1.0, {800, 870}},
      {1920, 1055, 2.0, {1188, 1292}}, {1024, 575, 2.0, {1056, 1150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Width)) + "x" + std::to_string(int(c.Height)) + " at " +
                 std::to_string(int(c.Scale)));
    Start(NSScreen{NSMakeRect(0, 0, c.Width, c.Height + 25), NSMakeRect(0, 0, c.Width, c.Height), c.Scale, true});
    Host host;
    ZAudioPlugin& plugin = *host.Adapter->GetPlugin();
    auto* container = new NSView;
    NSView* view = ViewThroughTheFactory(host.Unit, *container);
    ASSERT_NE(view, nullptr);
    ZAudioPlugin::ZPluginWindow* editor = plugin.GetEditorWindow();
    EXPECT_EQ(editor->Size, c.Size);
    EXPECT_EQ(view->frame().size.width, c.Size.x / c.Scale);
    EXPECT_EQ(view->frame().size.height, c.Size.y / c.Scale);
    container->release();
    ZWindows::Release();
    Started = false;
  }
}

TEST_F(AUCocoaView, TheViewGoesWithItsHostAndIsMadeAgain) {
  Start(2.0);
  Host host;
  ZAudioPlugin& plugin = *host.Adapter->GetPlugin();
  plugin.SetStoredEditorSize(ZVector2DT<int>(500, 400));
  auto* container = new NSView;
  NSView* view = ViewThroughTheFactory(host.Unit, *container);
  ASSERT_NE(view, nullptr);
  // Asked again while shown: the same view, no second reference handed out.
  NSView* again = ZAUDispatchCreateCocoaGUI(host.Unit);
  EXPECT_EQ(again, view);
  EXPECT_EQ(view->retainCount(), 1);

  // The host removes the view: the editor is hidden, its window destroyed.
  ZAudioPlugin::ZPluginWindow* editor = plugin.GetEditorWindow();
  view->removeFromSuperview();
  EXPECT_FALSE(editor->IsVisible());
  EXPECT_FALSE(editor->HasSystemWindow);
  EXPECT_FALSE(editor->SystemWindow);

  // Opened again: a new view of the same editor at the same size.
  NSView* second = ViewThroughTheFactory(host.Unit, *container);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(plugin.GetEditorWindow(), editor);
  EXPECT_EQ(dynamic_cast<VandrellView*>(second)->Control, editor);
  EXPECT_TRUE(editor->IsVisible());
  EXPECT_EQ(editor->Size.x, 500);
  EXPECT_EQ(editor->Size.y, 400);
  EXPECT_EQ(second->frame().size.width, 250);
  EXPECT_EQ(second->frame().size.height, 200);
  container->release();
  EXPECT_FALSE(editor->HasSystemWindow);
}

TEST_F(AUCocoaView, AUnitClosedWhileShownTakesItsViewAway) {
  Start(1.0);
  auto* container = new NSView;
  {
    Host host;
    ASSERT_NE(ViewThroughTheFactory(host.Unit, *container), nullptr);
    ASSERT_EQ(container->subviews().size(), 1u);
  }
  // The editor went with the unit; its view left the host's container.
  EXPECT_TRUE(container->subviews().empty());
  container->release();
}

// A plug-in whose editor window cannot be made.
class NoEditorEffect final : public ZTestEffect {
public:
  using ZTestEffect::ZTestEffect;
  ZPluginWindow* CreatePluginWindowObject(ZControl&, const ZStringT<60>&) override { return nullptr; }
};

// A unit of another component: it does not answer the adapter property.
OSStatus ForeignEntry(ComponentParameters* params, void*) {
  if (!params || params->what == kComponentOpenSelect || params->what == kComponentCloseSelect) return noErr;
  return kAudioUnitErr_InvalidProperty;
}

TEST_F(AUCocoaView, NoViewWithoutAnAdapterOrAnEditor) {
  Start(1.0);
  EXPECT_EQ(ZAUCreateCocoaGUIImplementation(nullptr), nullptr);
  AudioComponentInstance foreign = nullptr;
  ASSERT_EQ(OpenComponentEntry(ForeignEntry, &foreign), noErr);
  VandrellCocoaView factory;
  factory.init();
  EXPECT_EQ(factory.uiViewForAudioUnit(foreign, NSSize{0, 0}), nullptr);
  EXPECT_EQ(ZAUDispatchCreateCocoaGUI(foreign), nullptr);
  AudioComponentInstanceDispose(foreign);

  ZAUTestSupport::MakerScope maker([](const ZPluginCreateParams& p) -> ZAudioPlugin* { return new NoEditorEffect(p); });
  Host host;
  auto* container = new NSView;
  EXPECT_EQ(ViewThroughTheFactory(host.Unit, *container), nullptr);
  EXPECT_TRUE(container->subviews().empty());
  container->release();
}

}  // namespace
}  // namespace ZAUCocoaViewTests
