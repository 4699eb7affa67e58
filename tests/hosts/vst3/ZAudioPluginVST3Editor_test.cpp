// The VST 3 editor view: sizes in both directions, the parameter under the
// mouse, the host's context menu and a view that outlives its adapter.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "appkit/NSApplication.h"
#include "corefoundation/CFDate.h"
#include "editor/ZPluginWindow.h"
#include "gui/style/ZWindowsModule.h"
#include "hosts/vst3/ZVST3TestHost.h"
#include "support/ZRecordingWindowSystem.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZAudioPluginVST3EditorTests {
namespace {

// Every test gets a fresh test host and an editor view made through the adapter, with a recording
// plug frame attached so that resize requests sent to the host can be counted.
class VST3EditorTest : public AudioPluginFixture {
protected:
  VST3EditorTest() {
    View = Host.Adapter->createView("editor");
    View->setFrame(&Frame);
  }
  // The frame is cleared before the view is released, so no further resize request reaches a frame
  // that is being destroyed with the fixture.
  ~VST3EditorTest() override {
    View->setFrame(nullptr);
    View->release();
  }
  // The DPI factor is set on the plug-in's window before attached() runs, so every size the view
  // reports or accepts after attaching is converted by that factor.
  ZAudioPlugin::ZPluginWindow& Attach(double factor = 1.0) {
    EXPECT_TRUE(Host.Plugin->CreatePluginWindow());
    Host.Plugin->GetEditorWindow()->DPIFactor = factor;
    EXPECT_EQ(View->attached(&Parent, kPlatformTypeNSView), kResultOk);
    return *Host.Plugin->GetEditorWindow();
  }

  ZVST3TestHost Host;
  PlugFrame Frame;
  IPlugView* View = nullptr;
  int Parent = 0;
};

// The editor in a window system of its own, whose view is Parent.
class VST3EditorWindowTest : public VST3EditorTest {
protected:
  VST3EditorWindowTest() { System.OwnView = &Parent; }
  // The editor goes before the window system it was made in.
  ~VST3EditorWindowTest() override { Host.Plugin->DestroyPluginWindow(); }

  ZRecordingWindowSystem System;
};

// The adapter makes a view only for the name "editor". The test expects NSView to be accepted,
// HWND to be refused both as a supported type and by attached(), and the view to report that it
// cannot resize.
TEST_F(VST3EditorTest, OnlyTheEditorViewIsMade) {
  EXPECT_EQ(Host.Adapter->createView("other"), nullptr);
  EXPECT_EQ(Host.Adapter->GetEditor(), View);
  EXPECT_EQ(View->isPlatformTypeSupported("NSView"), kResultOk);
  EXPECT_EQ(View->isPlatformTypeSupported("HWND"), kResultFalse);
  EXPECT_EQ(View->canResize(), kResultFalse);
  void* finder = nullptr;
  ASSERT_EQ(View->queryInterface(IParameterFinder::iid.Bytes, &finder), kResultOk);
  static_cast<IParameterFinder*>(finder)->release();
  EXPECT_EQ(View->attached(&Parent, "HWND"), kResultFalse);
}

// Attaching uses the window's stored 1188 x 1292 pixels as it is and sends no resize request
// through the frame.
TEST_F(VST3EditorTest, AttachingShowsTheStoredSizeWithoutAskingTheHost) {
  ZAudioPlugin::ZPluginWindow& window = Attach();
  EXPECT_EQ(window.GetSystemParent(), &Parent);
  EXPECT_TRUE(window.SystemWindow);
  EXPECT_TRUE(window.IsVisible());
  EXPECT_TRUE(Host.Plugin->IsPluginWindowDisplayed());
  EXPECT_EQ(window.Size, ZVector2DT<int>(1188, 1292));
  EXPECT_TRUE(Frame.Requests.empty());

  // removed() answers kResultFalse in this test, but it still hides and detaches the window. The
  // plug-in keeps the window object afterwards.
  EXPECT_EQ(View->removed(), kResultFalse);
  EXPECT_FALSE(Host.Plugin->IsPluginWindowDisplayed());
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(window.GetSystemParent(), nullptr);
  EXPECT_EQ(Host.Plugin->GetEditorWindow(), &window);
}

// At factor 2 the stored 1188 x 1292 pixels are reported as 594 x 646 view units.
TEST_F(VST3EditorTest, SizesConvertByTheDPIFactor) {
  ZAudioPlugin::ZPluginWindow& window = Attach(2.0);
  ViewRect rect;
  ASSERT_EQ(View->getSize(&rect), kResultOk);
  EXPECT_EQ(rect.right, 594);
  EXPECT_EQ(rect.bottom, 646);

  ViewRect hostSize{0, 0, 600, 650};
  // A host size of 600 x 650 becomes 1200 x 1300 pixels in the window. This change comes from the
  // host, so it is not sent back through the frame.
  EXPECT_EQ(View->onSize(&hostSize), kResultFalse);
  EXPECT_EQ(window.Size, ZVector2DT<int>(1200, 1300));
  EXPECT_TRUE(Frame.Requests.empty());

  // The plug-in's own change goes to the host in view units.
  window.SetSize(1000, 800);
  ASSERT_EQ(Frame.Requests.size(), 1u);
  EXPECT_EQ(Frame.Requests[0].right, 500);
  EXPECT_EQ(Frame.Requests[0].bottom, 400);

  // The expectations show a width of 0 for a requested width of 9. Once the window is collapsed,
  // the view reports 200 x 20 whatever size is stored.
  window.SetSize(9, 900);
  ASSERT_EQ(View->getSize(&rect), kResultOk);
  EXPECT_EQ(rect.right, 0);
  window.Collapsed.Set(1);
  ASSERT_EQ(View->getSize(&rect), kResultOk);
  EXPECT_EQ(rect.right, 200);
  EXPECT_EQ(rect.bottom, 20);
}

// The editor's own zoom in a shown window: the base places the system
// window on the way, and that placement must not pass for the host knowing
// the size. The frame answers as Ardour's does: the view's onSize within
// resizeView.
TEST_F(VST3EditorWindowTest, AZoomOfAShownWindowAsksTheHost) {
  ZAudioPlugin::ZPluginWindow& window = Attach();
  ASSERT_TRUE(window.HasSystemWindow);
  ASSERT_TRUE(window.Initialized);
  Frame.Apply = true;
  window.SetSize(594, 646);
  ASSERT_EQ(Frame.Requests.size(), 1u);
  EXPECT_EQ(Frame.Requests[0].right, 594);
  EXPECT_EQ(Frame.Requests[0].bottom, 646);
  EXPECT_EQ(window.Size, ZVector2DT<int>(594, 646));
  ViewRect rect;
  ASSERT_EQ(View->getSize(&rect), kResultOk);
  EXPECT_EQ(rect.right, 594);
  EXPECT_EQ(rect.bottom, 646);
  // Back to the size before: asked again.
  window.SetSize(700, 760);
  ASSERT_EQ(Frame.Requests.size(), 2u);
  EXPECT_EQ(Frame.Requests[1].right, 700);
  EXPECT_EQ(Frame.Requests[1].bottom, 760);
  View->removed();
}

TEST_F(VST3EditorTest, HostProposalsAreRaisedToTheMinimalSize) {
  ZAudioPlugin::ZPluginWindow& window = Attach(2.0);
  // Raised to the minimum in view units; the window's rules see pixels.
  ViewRect proposal{10, 20, 60, 70};
  // Only the width and height are raised; the origin at 10, 20 is kept. Checking a proposal does
  // not initialise the window.
  ASSERT_EQ(View->checkSizeConstraint(&proposal), kResultOk);
  EXPECT_EQ(proposal.left, 10);
  EXPECT_EQ(proposal.right - proposal.left, window.MinSize.x / 2);
  EXPECT_EQ(proposal.bottom - proposal.top, window.MinSize.y / 2);
  EXPECT_FALSE(window.FirstInitialized);
  // Within the 2560 x 1440 screen: a window keeps no more than its screen.
  ViewRect large{0, 0, 700, 600};
  ASSERT_EQ(View->checkSizeConstraint(&large), kResultOk);
  EXPECT_EQ(large.right, 700);
  EXPECT_EQ(large.bottom, 600);
  EXPECT_EQ(View->onSize(&large), kResultFalse);
  EXPECT_EQ(window.Size, ZVector2DT<int>(1400, 1200));
}

// Before attaching, findParameter answers false. Once the view is attached, point 150, 150 falls
// on the Gain control, and 10, 10 and the negative x -5 find nothing.
TEST_F(VST3EditorTest, TheParameterUnderTheMouseIsFound) {
  ParamID id = 99;
  EXPECT_EQ(static_cast<ZAudioPluginVST3Adapter::ZEditor*>(View)->findParameter(150, 150, id), kResultFalse);
  Attach();
  auto* editor = static_cast<ZAudioPluginVST3Adapter::ZEditor*>(View);
  ASSERT_EQ(editor->findParameter(150, 150, id), kResultOk);
  EXPECT_EQ(int(id), Host.Plugin->GetParameterIndex(Host.Plugin->Gain));
  EXPECT_EQ(editor->findParameter(10, 10, id), kResultFalse);
  EXPECT_EQ(editor->findParameter(-5, 150, id), kResultFalse);
}

ZSystemEventParams Click(int type, int modifiers) {
  ZSystemEventParams event;
  event.type = type;
  event.flags = modifiers;
  event.position = ZVector2DT<int>(123, 45);
  return event;
}

TEST_F(VST3EditorTest, ContextMenusFollowTheClickSetting) {
  Attach();
  const int swap = Host.Plugin->GetParameterIndex(Host.Plugin->Swap);
  struct Case {
    bool rightClickDefault;
    int type;
    int modifiers;
    bool opens;
  };
  const int shift = ZSystemEventParams::ModifierShift;
  const Case cases[] = {
      {false, ZSystemEventParams::RightButtonDown, 0, true},
      {true, ZSystemEventParams::RightButtonDown, 0, false},
      {true, ZSystemEventParams::RightButtonDown, shift, true},
      {false, ZSystemEventParams::RightButtonDown, shift, false},
      {false, ZSystemEventParams::OtherButtonDown, 0, true},
      {false, ZSystemEventParams::LeftButtonDown, 0, false},
  };
  const bool saved = ZWindows::RightClickDefault;
  for (const Case& c : cases) {
    ZWindows::RightClickDefault = c.rightClickDefault;
    const int before = Host.Handler.MenuCount();
    ZSystemEventParams event = Click(c.type, c.modifiers);
    Host.Adapter->TouchAutomation(swap, event);
    const bool opened = Host.Handler.MenuCount() != before;
    EXPECT_EQ(opened, c.opens) << c.rightClickDefault << " " << c.type << " " << c.modifiers;
    EXPECT_EQ(event.type == ZSystemEventParams::Consumed, c.opens);
  }
  ZWindows::RightClickDefault = saved;

  ContextMenu& menu = *Host.Handler.LastMenu();
  ASSERT_EQ(menu.getItemCount(), 2);
  IContextMenuItem item{};
  menu.getItem(0, item, nullptr);
  EXPECT_EQ(Narrow(item.name), "Default value");
  menu.getItem(1, item, nullptr);
  EXPECT_EQ(Narrow(item.name), "Help");
  EXPECT_EQ(menu.PopupCount(), 1);
  // At the click, in view units (the headless screen's factor is 1).
  EXPECT_EQ(menu.PopupX(), 123);
  EXPECT_EQ(menu.PopupY(), 45);

  Host.Plugin->Swap.SetParameterEdited(1.0);
  EXPECT_EQ(menu.Choose(0), kResultOk);
  EXPECT_FALSE(Host.Plugin->Swap.IsOn());
}

// With the host name given here, an other-button click opens no host menu and leaves the event's
// type unchanged.
TEST(VST3EditorHostTest, BitwigGetsNoHostMenu) {
  ZVST3TestHost host(nullptr, "Bitwig Studio");
  IPlugView* view = host.Adapter->createView("editor");
  ASSERT_TRUE(host.Plugin->CreatePluginWindow());
  ZSystemEventParams event = Click(ZSystemEventParams::OtherButtonDown, 0);
  host.Adapter->TouchAutomation(0, event);
  EXPECT_EQ(host.Handler.MenuCount(), 0);
  EXPECT_EQ(event.type, ZSystemEventParams::OtherButtonDown);
  view->release();
}

TEST(VST3EditorHostTest, MenuTextsStopAt127Characters) {
  // A 200-character name is cut to 127 characters in the host's item, and the item's Id becomes
  // the host's tag.
  ZAudioPlugin::ZPluginMenuItem item{ZStringT<60>(std::string(200, 'm').c_str()), ZStringT<60>(), ZStdIcon::Enum(0), 1};
  IContextMenuItem host{};
  ZVST3FillMenuItem(item, host);
  EXPECT_EQ(Narrow(host.name), std::string(127, 'm'));
  EXPECT_EQ(host.tag, 1);
  // An Id of -1 turns the item into a separator with an empty name.
  item.Id = -1;
  ZVST3FillMenuItem(item, host);
  EXPECT_EQ(host.flags, IContextMenuItem::kIsSeparator);
  EXPECT_EQ(host.name[0], 0);
}

// The view is kept after its host and adapter go out of scope. Its calls then answer kResultFalse,
// but the caller must still release it.
TEST(VST3EditorHostTest, AViewThatOutlivesItsAdapterAnswersFalse) {
  IPlugView* view = nullptr;
  {
    ZVST3TestHost host;
    view = host.Adapter->createView("editor");
  }
  ViewRect rect;
  EXPECT_EQ(view->getSize(&rect), kResultFalse);
  EXPECT_EQ(view->attached(nullptr, kPlatformTypeNSView), kResultFalse);
  EXPECT_EQ(view->removed(), kResultFalse);
  view->release();
}

// An X11 window number offered as an NSView is refused untouched (a
// dereference would fault under the sanitizer); the system's own view is
// attached.
TEST_F(VST3EditorWindowTest, AParentOfAnotherWindowSystemIsRefused) {
  void* const x11Window = reinterpret_cast<void*>(uintptr_t(0x3a00007));
  EXPECT_EQ(View->attached(x11Window, kPlatformTypeNSView), kResultFalse);
  EXPECT_FALSE(Host.Plugin->IsPluginWindowDisplayed());
  ZAudioPlugin::ZPluginWindow* window = Host.Plugin->GetEditorWindow();
  EXPECT_TRUE(window == nullptr || window->GetSystemParent() == nullptr);

  ASSERT_EQ(View->attached(&Parent, kPlatformTypeNSView), kResultOk);
  EXPECT_EQ(Host.Plugin->GetEditorWindow()->GetSystemParent(), &Parent);
  EXPECT_TRUE(Host.Plugin->IsPluginWindowDisplayed());
  View->removed();
}

// The host's run-loop timer of an open editor runs the module's own main
// loop: the facade's 100 ms latency timer reports a due request
// (restartComponent with kLatencyChanged) at the tick after its period,
// and only then.
TEST(VST3EditorRunLoopTest, TheRunLoopTickRunsTheModulesTimers) {
  NSApplication::sharedApplication()->resetForTesting();
  const CFAbsoluteTime start = 2000.0;
  ZSetAbsoluteTimeForTesting(start);
  {
    ZVST3TestHost host;
    IPlugView* view = host.Adapter->createView("editor");
    ASSERT_NE(view, nullptr);
    auto* editor = static_cast<ZAudioPluginVST3Adapter::ZEditor*>(view);
    auto latencyRestarts = [&] {
      int n = 0;
      for (const auto& call : host.Handler.Calls())
        n += call.Type == RecordingHandler::Call::Restart && call.Flags == kLatencyChanged;
      return n;
    };
    // A latency the host was not told yet, then the request a set-up raises.
    host.Plugin->Latency.SetParameterEdited(100.0 / ZTestEffect::MaxLatency);
    host.Handler.ClearCalls();
    host.Adapter->SetLatencyCheckRequest(2);
    editor->RunLoopTick();
    EXPECT_EQ(latencyRestarts(), 0);
    ZSetAbsoluteTimeForTesting(start + 0.15);
    EXPECT_EQ(latencyRestarts(), 0);
    editor->RunLoopTick();
    EXPECT_EQ(latencyRestarts(), 1);
    EXPECT_EQ(host.Adapter->GetLatencyCheckRequest(), 0);
    EXPECT_EQ(host.Adapter->getLatencySamples(), 100u);
    view->release();
  }
  ZReleaseAbsoluteTimeForTesting();
  NSApplication::sharedApplication()->resetForTesting();
}

}  // namespace
}  // namespace ZAudioPluginVST3EditorTests
