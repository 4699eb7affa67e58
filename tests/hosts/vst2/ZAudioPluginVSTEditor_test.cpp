// The VST 2 editor: its rectangle in points, open and close, idle, keys
// and the plug-in's resize requests.
#include <gtest/gtest.h>

#include <cstdint>

#include "editor/ZPluginWindow.h"
#include "hosts/vst2/ZVST2TestHost.h"
#include "support/ZRecordingWindowSystem.h"

using namespace Vst2;

namespace ZAudioPluginVSTEditorTests {
namespace {

// Fixture for the editor tests. The address of Parent is passed to effEditOpen as the parent
// window handle, and the tests compare against that same address afterwards.
class VST2EditorTest : public AudioPluginFixture {
protected:
  // Creates the plug-in window and returns the one the plug-in reports, with its scale factor set.
  // The rectangle and resize requests are then checked as pixel sizes divided by this factor.
  ZAudioPlugin::ZPluginWindow& Window(double factor) {
    EXPECT_TRUE(Host.Plugin->CreatePluginWindow());
    ZAudioPlugin::ZPluginWindow& window = *Host.Plugin->GetEditorWindow();
    window.DPIFactor = factor;
    return window;
  }
  // Builds a fresh list from the recorded host calls each time it is called. It keeps only
  // audioMasterSizeWindow requests, in the order they were recorded.
  std::vector<HostCall> SizeRequests() {
    std::vector<HostCall> found;
    for (const HostCall& c : Host.Host.Calls())
      if (c.Opcode == audioMasterSizeWindow) found.push_back(c);
    return found;
  }

  ZVST2TestHost Host;
  int Parent = 0;
};

// Worked cases: 900x600 at 2.0 gives 450x300 points, and 1001 at 1.5 gives 667.33, which is
// reported as 667. A width of 9 at 2.0 gives 4.5, which rounds to 4 and comes back as 0.
TEST_F(VST2EditorTest, TheRectangleIsInPoints) {
  EXPECT_EQ(Host.Effect()->flags & effFlagsHasEditor, effFlagsHasEditor);
  struct Case {
    int width, height;
    double factor;
    bool collapsed;
    VstInt16 bottom, right;
  };
  const Case cases[] = {
      {900, 600, 2.0, false, 300, 450},
      {9, 600, 2.0, false, 300, 0},    // 4.5 rounds to 4: too small
      {1001, 600, 1.5, false, 400, 667},
      {900, 600, 1.0, true, 40, 900},  // collapsed: the wider width, the collapsed height
  };
  for (const Case& c : cases) {
    ZAudioPlugin::ZPluginWindow& window = Window(c.factor);
    window.Size = ZVector2DT<int>(c.width, c.height);
    window.Collapsed.Set(c.collapsed ? 1 : 0);
    ERect* rect = nullptr;
    // effEditGetRect answers 1 and sets the pointer to a rectangle the adapter holds, which is why
    // rect starts as null.
    ASSERT_EQ(Host.Host.Dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, c.bottom) << c.width;
    EXPECT_EQ(rect->right, c.right) << c.width;
    // Window() returns the same window on each pass, so the collapsed flag must be cleared before
    // the next case.
    window.Collapsed.Set(0);
  }
}

TEST_F(VST2EditorTest, EachEditorHasItsOwnRectangle) {
  ZVST2TestHost other;
  Window(1.0).Size = ZVector2DT<int>(900, 600);
  ASSERT_TRUE(other.Plugin->CreatePluginWindow());
  other.Plugin->GetEditorWindow()->Size = ZVector2DT<int>(500, 400);
  ERect* first = nullptr;
  ERect* second = nullptr;
  Host.Host.Dispatch(effEditGetRect, 0, 0, &first);
  other.Host.Dispatch(effEditGetRect, 0, 0, &second);
  // Different pointers show that a query on one host cannot overwrite the other editor's
  // rectangle.
  ASSERT_NE(first, second);
  EXPECT_EQ(first->right, 900);
  EXPECT_EQ(second->right, 500);
}

TEST_F(VST2EditorTest, OpenShowsTheWindowWithoutAskingTheHost) {
  ZAudioPlugin::ZPluginWindow& window = Window(2.0);
  // Clearing the records first makes SizeRequests see only the calls made from here on.
  Host.Host.ClearRecords();
  ASSERT_EQ(Host.Host.Dispatch(effEditOpen, 0, 0, &Parent), 1);
  EXPECT_EQ(Host.Adapter->GetVSTEditor()->getSystemWindow(), &Parent);
  EXPECT_EQ(window.GetSystemParent(), &Parent);
  EXPECT_TRUE(window.IsVisible());
  EXPECT_TRUE(Host.Plugin->IsPluginWindowDisplayed());
  EXPECT_TRUE(SizeRequests().empty());
  // A nesting level of 0 after open shows no resize is counted as in progress.
  EXPECT_EQ(Host.Adapter->ResizeNesting, 0);

  // The plug-in resizes: the host is asked in points.
  EXPECT_TRUE(Host.Adapter->ChangeEditorSize(ZVector2DT<int>(1000, 801)));
  ASSERT_EQ(SizeRequests().size(), 1u);
  // 1000 pixels at factor 2 give 500 points wide; 801 gives 400.5 high.
  EXPECT_EQ(SizeRequests()[0].Index, 500);
  EXPECT_EQ(SizeRequests()[0].Value, 400);  // 400.5 to even
  // A resize the host answers with is not sent back.
  Host.Host.OnCall = [&](const HostCall& c) {
    if (c.Opcode == audioMasterSizeWindow) {
      EXPECT_FALSE(Host.Adapter->ChangeEditorSize(ZVector2DT<int>(10, 10)));
    }
  };
  EXPECT_TRUE(Host.Adapter->ChangeEditorSize(ZVector2DT<int>(600, 600)));
  Host.Host.OnCall = nullptr;
  EXPECT_EQ(SizeRequests().size(), 2u);

  // Both key calls answer 0, which tells the host the key was not taken.
  EXPECT_EQ(Host.Host.Dispatch(effEditKeyDown, 'a', 0), 0);
  EXPECT_EQ(Host.Host.Dispatch(effEditKeyUp, 'a', 0), 0);
  Host.Host.Dispatch(effEditIdle);

  Host.Host.Dispatch(effEditClose);
  EXPECT_FALSE(Host.Plugin->IsPluginWindowDisplayed());
  EXPECT_FALSE(window.IsVisible());
  EXPECT_NE(Host.Plugin->GetEditorWindow(), nullptr);  // kept for the next open
  // Closed: no request.
  EXPECT_FALSE(Host.Adapter->ChangeEditorSize(ZVector2DT<int>(700, 700)));
  EXPECT_EQ(SizeRequests().size(), 2u);
  // Reopening shows the kept window again without calling CreatePluginWindow a second time.
  ASSERT_EQ(Host.Host.Dispatch(effEditOpen, 0, 0, &Parent), 1);
  EXPECT_TRUE(window.IsVisible());
}

// A Linux host hands its X11 window number as the parent: it is no view of
// our window system, so the editor answers 0 and never touches it (a
// dereference would fault under the sanitizer); the system's own view opens.
TEST_F(VST2EditorTest, AParentOfAnotherWindowSystemIsRefused) {
  ZRecordingWindowSystem system;
  system.OwnView = &Parent;
  // The editor goes before the window system it was made in.
  struct Closer {
    ZVST2TestHost& Host;
    ~Closer() { Host.Plugin->DestroyPluginWindow(); }
  } closer{Host};
  void* const x11Window = reinterpret_cast<void*>(uintptr_t(0x3a00007));
  EXPECT_EQ(Host.Host.Dispatch(effEditOpen, 0, 0, x11Window), 0);
  EXPECT_EQ(Host.Adapter->GetVSTEditor()->getSystemWindow(), nullptr);
  EXPECT_FALSE(Host.Plugin->IsPluginWindowDisplayed());
  ZAudioPlugin::ZPluginWindow* window = Host.Plugin->GetEditorWindow();
  EXPECT_TRUE(window == nullptr || window->GetSystemParent() == nullptr);

  ASSERT_EQ(Host.Host.Dispatch(effEditOpen, 0, 0, &Parent), 1);
  EXPECT_EQ(Host.Adapter->GetVSTEditor()->getSystemWindow(), &Parent);
  EXPECT_EQ(Host.Plugin->GetEditorWindow()->GetSystemParent(), &Parent);
  EXPECT_TRUE(Host.Plugin->IsPluginWindowDisplayed());
  Host.Host.Dispatch(effEditClose);
}

}  // namespace
}  // namespace ZAudioPluginVSTEditorTests
