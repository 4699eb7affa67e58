/*
 * Checks the Cocoa window system from end to end: window creation, coordinate conversion between
 * screens, modal and main loops, embedding in a host view, painting, cursors and message delivery.
 * A test picks its global switches and screens, starts the user interface, makes recording windows
 * and then compares the panel, view, event log or pixels with worked-out values. Painting is
 * covered on two roads, a plain bitmap drawn by the view and an OpenGL surface in its layer,
 * chosen by ZWindows::EnableGPU before the start. The switches, the screens, the mouse location
 * and the application object are shared by the whole process, so the fixture sets them up and puts
 * them back around a test.
 */
#include "graphics/cocoa/ZWindowSystemCocoa.h"

#include <array>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "appkit/NSApplication.h"
#include "appkit/NSCursor.h"
#include "appkit/NSOpenGL.h"
#include "appkit/ZMessageBox.h"
#include "core/ZStringList.h"
#include "corefoundation/CFDate.h"
#include "graphics/cocoa/ZCocoaView.h"
#include "gui/style/ZWindowsModule.h"

namespace ZWindowSystemCocoaTests {
namespace {

// A window that records what the view sends and paints one colour.
class RecordingWindow : public ZControl {
public:
  // Laid out already (sizes detected, centred once): the window system
  // paints only initialised windows. It keeps the size it is given.
  RecordingWindow() {
    Size = ZVector2DT<int>(64, 48);
    Initialized = true;
    MinSizeDetected = true;
    MoveToScreenCenter = false;
    AutoResizability = false;
  }
  // Copies of the events in order of arrival, so back() is the latest one.
  std::vector<ZSystemEventParams> Events;
  // Event types that are answered with 1. While this is empty, the dispatcher answers 0 to
  // everything but still records it.
  std::vector<int> HandledTypes;
  std::vector<std::string> Files;
  bool AcceptFilesAnswer = true;
  int DPIChanges = 0;
  double LastDPI = 0;
  ZColor Paint = ZColor(10, 200, 30);
  ZColorOp::Enum PaintOp = ZColorOp::Copy;

  // Records first and decides afterwards, so an event is logged whether or not it counts as
  // handled.
  int EventDispatcher(ZSystemEventParams& e) override {
    Events.push_back(e);
    for (int t : HandledTypes)
      if (t == e.type) return 1;
    return 0;
  }
  bool PerformAcceptFiles(ZStringList& files) override {
    for (int i = 0; i < files.GetCount(); ++i) Files.push_back(ZStringToNSString(files[i]));
    return AcceptFilesAnswer;
  }
  // Rectangles here include their last row and column, hence the minus one: a 64 x 48 window marks
  // 0..63 by 0..47. Without a window system or a system window there is nothing to mark, and the
  // call does nothing.
  void Invalidate() override {
    if (ZWindowSystem* ws = GetWindowSystem(); ws && HasSystemWindow)
      ws->Invalidate(*this, ZRectT<int>(0, 0, Size.x - 1, Size.y - 1));
  }
  // Fills the window through whatever drawer the window system currently hands out. The same paint
  // code therefore serves the bitmap road, the OpenGL road and screenshots, and the tests can
  // expect the same colour from them.
  void PerformPaintDispatch() override {
    if (ZDrawer* drawer = GetWindowSystem()->GetDrawer(*this))
      drawer->FillRectangle(ZRectT<int>(0, 0, Size.x - 1, Size.y - 1), Paint, PaintOp);
  }
  // Counts and then passes the change on, so that the base class still does its own work for the
  // new factor.
  void DPIChanged(double oldFactor, double newFactor) override {
    ++DPIChanges;
    LastDPI = newFactor;
    ZControl::DPIChanged(oldFactor, newFactor);
  }
};

// Builds a screen in Cocoa's coordinates, where y grows upwards. The visible frame starts above
// the dock and loses 25 points at the top for the menu bar. For example, height 1080 with a dock
// of 40 gives a visible frame from y = 40 with height 1015, which is rows 25 to 1039 counted from
// the top.
NSScreen Screen(double x, double y, double w, double h, double scale, double dockHeight = 0) {
  return NSScreen{NSMakeRect(x, y, w, h), NSMakeRect(x, y + dockHeight, w, h - dockHeight - 25), scale, true};
}

// Owns the windows a test makes and the running user interface. A test calls Start first and Make
// afterwards, because Make goes through the window system that Start brings up.
class WindowSystemCocoa : public ::testing::Test {
protected:
  // Sets the defaults before the user interface exists. The bitmap road is the default, and a test
  // that wants OpenGL turns EnableGPU on before it calls Start.
  void SetUp() override {
    NSApplication::sharedApplication()->resetForTesting();
    ZSetAbsoluteTimeForTesting(1000.0);
    ZWindows::EnableHDPI = true;
    ZWindows::EnableGPU = false;
    ZWindows::FPS = 25;
  }
  // The order matters: system windows are destroyed while the window system still exists, then the
  // controls are deleted, and the user interface is released last. System() is asked again for
  // each window because a test may already have released the interface itself.
  void TearDown() override {
    for (RecordingWindow* w : Made)
      if (System()) System()->DestroyWindowControl(*w);
    for (RecordingWindow* w : Made) delete w;
    if (Started) ZWindows::Release();
    ZReleaseAbsoluteTimeForTesting();
    NSApplication::sharedApplication()->resetForTesting();
    NSScreen::setScreensForTesting({Screen(0, 0, 1920, 1080, 1.0)});
    ZWindows::EnableGPU = true;
    ZWindows::FPS = 30;
  }
  // Starts the user interface on these screens (the first is the main one).
  void Start(const std::vector<NSScreen>& screens, bool listed = true) {
    // The screens go in before ZWindows::Share, so that they are in place when the window system
    // is made and its scale is worked out.
    NSScreen::setScreensForTesting(screens, listed);
    ZWindows::Share();
    Started = true;
  }
  // Gives null while there is no user interface. The cast is unchecked and relies on the Cocoa
  // window system being the one in use.
  ZWindowSystemCocoa* System() {
    return ZWindows::Get() ? static_cast<ZWindowSystemCocoa*>(ZWindows::Get()->WindowSystem) : nullptr;
  }
  // The returned reference stays valid until TearDown, which deletes the window. Start must have
  // run, since System() is used here without a null check. The embedded flag makes a view for a
  // foreign host instead of a panel.
  RecordingWindow& Make(ZVector2DT<int> position, ZVector2DT<int> size, bool embedded = false) {
    auto* w = new RecordingWindow;
    w->Size = size;
    Made.push_back(w);
    System()->CreateWindowControl(*w, ZStringT<60>("Caption"), 0, position, size, embedded ? 1 : 0);
    return *w;
  }
  // Requires a control that still has its descriptor, as the result of the lookup is dereferenced
  // unchecked.
  static ZCocoaWindowDescriptor& Desc(ZControl& w) { return *ZWindowSystemCocoa::FindDescriptor(w); }

  // Owning pointers, freed in TearDown.
  std::vector<RecordingWindow*> Made;
  // Tells TearDown whether a release is still due. A test that releases the interface itself must
  // clear it.
  bool Started = false;
};

TEST_F(WindowSystemCocoa, MadeThroughTheRegisteredFactoryWithTheScreensScale) {
  Start({Screen(0, 0, 1440, 900, 1.0), Screen(1440, 0, 1280, 800, 2.0)});
  ASSERT_NE(System(), nullptr);
  // The main screen has scale 1 and the second has scale 2; the larger one becomes the scale of
  // the whole system.
  EXPECT_EQ(System()->GetScale(), 2.0);
  EXPECT_EQ(ZWindows::DPIFactor, 2.0);
  EXPECT_EQ(ZWindows::Get()->SizeGranularity, 2);
  // The last row of the main screen, counted from zero in points: 900 - 1.
  EXPECT_EQ(System()->GetMainScreenBottom(), 899);
  EXPECT_EQ(System()->GetCapabilities(), 3);
  ZStringT<60> platform, maker;
  System()->GetInfo(platform, maker);
  EXPECT_EQ(ZStringToNSString(platform), "Mac OS X native cocoa window-system");
}

TEST_F(WindowSystemCocoa, WithoutHighResolutionBothScalesAreOne) {
  ZWindows::EnableHDPI = false;
  Start({Screen(0, 0, 1440, 900, 2.0)});
  EXPECT_EQ(System()->GetScale(), 1.0);
  EXPECT_EQ(ZWindows::Get()->SizeGranularity, 1);
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(300, 200));
  EXPECT_EQ(System()->GetDPIFactor(w), 1.0);
  // TearDown leaves this switch alone, so it is put back here.
  ZWindows::EnableHDPI = true;
}

TEST_F(WindowSystemCocoa, PositionsFlipAboutTheMainScreenAtScaleOne) {
  Start({Screen(0, 0, 1920, 1080, 1.0, 40)});
  RecordingWindow& w = Make(ZVector2DT<int>(100, 200), ZVector2DT<int>(300, 400));
  NSWindow* panel = Desc(w).Panel;
  ASSERT_NE(panel, nullptr);
  // Creation hands the position to the panel as it is, in Cocoa's upward y. The flip about the
  // main screen appears only with SetPositionAndSize below.
  EXPECT_EQ(panel->frame(), NSMakeRect(100, 200, 300, 400));
  EXPECT_EQ(panel->title(), "Caption");
  EXPECT_TRUE(w.HasSystemWindow);
  EXPECT_EQ(panel->contentView(), Desc(w).View);

  System()->SetPositionAndSize(w, ZRectT<int>(10, 20, 309, 419));
  // The top edge 20 and height 400 become y = 660 for the bottom edge. The sum 660 + 400 = 1060
  // lies 20 below the screen height of 1080. The + 1 is there because 1079 is the last row and not
  // the height.
  EXPECT_EQ(panel->frame(), NSMakeRect(10, 1079 - 20 - 400 + 1, 300, 400));
  EXPECT_EQ(System()->GetPositionAndSize(w), ZRectT<int>(10, 20, 309, 419));
  // The same rectangle again sends no frame change.
  const int changes = panel->frameChanges;
  System()->SetPositionAndSize(w, ZRectT<int>(10, 20, 309, 419));
  EXPECT_EQ(panel->frameChanges, changes);

  // A position survives the move notification that re-reads it.
  System()->SetPosition(w, ZVector2DT<int>(50, 60));
  EXPECT_EQ(w.Pos, ZVector2DT<int>(50, 60));
  const ZRectT<int> r = System()->GetPositionAndSize(w);
  // Moving keeps the size: 300 x 400 from (50, 60) ends at 349 and 459, both inclusive.
  EXPECT_EQ(r, ZRectT<int>(50, 60, 349, 459));

  // The visible area below the menu bar and above the dock.
  EXPECT_EQ(System()->GetControlScreenRect(w), ZRectT<int>(0, 25, 1919, 1039));
  const ZVector2DT<int> p(5, 30);
  EXPECT_EQ(System()->GetScreenRect(&p), ZRectT<int>(0, 25, 1919, 1039));

  // The pointer is flipped about the last row as well: y = 999 upwards is row 80 downwards.
  NSEvent::MouseLocation = NSPoint{70, 1079 - 80};
  EXPECT_EQ(System()->GetMouseCursorPos(), ZVector2DT<int>(70, 80));
}

TEST_F(WindowSystemCocoa, ScreensOfScaleOneAndTwo) {
  Start({Screen(0, 0, 1440, 900, 1.0), Screen(1440, 0, 1280, 800, 2.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(200, 100), ZVector2DT<int>(600, 400));
  // Created with d = s; the view on the scale-1 screen reports d = 1.
  EXPECT_EQ(System()->GetDPIFactor(w), 2.0);
  Desc(w).View->viewDidChangeBackingProperties();
  EXPECT_EQ(System()->GetDPIFactor(w), 1.0);
  EXPECT_EQ(w.DPIChanges, 1);
  EXPECT_EQ(w.LastDPI, 1.0);
  EXPECT_EQ(w.DPIFactor, 1.0);
  // An unchanged scale calls nothing on the control.
  Desc(w).View->viewDidChangeBackingProperties();
  EXPECT_EQ(w.DPIChanges, 1);

  const ZRectT<int> r(200, 100, 799, 499);
  System()->SetPositionAndSize(w, r);
  // Two scales are at work. The position is divided by the system's scale 2, so (200, 100) becomes
  // (100, 50), while the size is divided by the window's own factor, now 1, and stays 600 x 400.
  // The resulting y is 450.
  EXPECT_EQ(Desc(w).Panel->frame(), NSMakeRect(100, 899 - 50 - 400 + 1, 600, 400));
  EXPECT_EQ(System()->GetPositionAndSize(w), r);

  // The second screen's visible area, found by a point on it (s = 2).
  const ZVector2DT<int> onSecond(3000, 300);
  // The point is (1500, 150) in points, on the second screen. Its inclusive edges are taken in
  // points and then doubled: left 1440 gives 2880, top 125 gives 250, right 2719 gives 5438 and
  // bottom 899 gives 1798. Doubling comes after the minus one, so the right edge is 5438 and not
  // 5439.
  EXPECT_EQ(System()->GetScreenRect(&onSecond), ZRectT<int>(2880, 250, 5438, 1798));
}

TEST_F(WindowSystemCocoa, MaximiseMinimiseAndRestore) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(100, 100), ZVector2DT<int>(300, 200));
  // Places the window in flipped coordinates first, so that the rectangle to be restored is a
  // known one.
  System()->SetPositionAndSize(w, ZRectT<int>(100, 100, 399, 299));
  const ZRectT<int> before = System()->GetPositionAndSize(w);

  System()->Maximize(w);
  EXPECT_TRUE(System()->IsMaximized(w));
  EXPECT_EQ(System()->GetPositionAndSize(w), System()->GetControlScreenRect(w));
  // The control itself follows the maximised panel; the height is 1080 less the 25 points of the
  // menu bar.
  EXPECT_EQ(w.Size, ZVector2DT<int>(1920, 1055));
  System()->UnMaximize(w);
  EXPECT_FALSE(System()->IsMaximized(w));
  EXPECT_EQ(System()->GetPositionAndSize(w), before);

  // Minimised while maximised: un-maximising restores the panel and keeps
  // the saved rectangle for later.
  System()->Maximize(w);
  System()->Minimize(w);
  EXPECT_TRUE(System()->IsMinimized(w));
  System()->UnMaximize(w);
  EXPECT_FALSE(System()->IsMinimized(w));
  EXPECT_FALSE(System()->IsMaximized(w));
  EXPECT_TRUE(Desc(w).Panel->isVisible());
  EXPECT_EQ(Desc(w).SavedRect, before);
}

TEST_F(WindowSystemCocoa, DoModalTicksAtTheFrameRateUntilEndModal) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  ZWindows::Get()->Stop();  // the modal loop's own timer alone
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(100, 100));
  NSApplication* app = NSApplication::sharedApplication();
  struct Case {
    int FPS;
    double Interval;
  };
  // A rate of 25 gives an interval of 1/25 = 0.04 seconds. Zero and negative rates have no usable
  // reciprocal and fall back to one tick a second.
  for (const Case& c : {Case{25, 0.04}, Case{0, 1.0}, Case{-5, 1.0}}) {
    SCOPED_TRACE(c.FPS);
    ZWindows::FPS = c.FPS;
    // The round before left ZModalOk here, and an answer already given is not replaced, so the
    // value has to be cleared before the next loop.
    w.ModalValue = ZModalNone;
    app->stopModalCalls = 0;
    const int64 ticks = ZWindows::Get()->Ticks;
    double interval = 0;
    // Ends half an interval after the fifth tick, at 0.22 s for 25 frames a second and 5.5 s for
    // the fallback. Rounding in the timer can then neither lose the fifth tick nor add a sixth.
    const double end = 5 * c.Interval + c.Interval / 2;
    // Must be scheduled before DoModal, which returns only once the loop has been ended. The
    // captured locals outlive the callback for the same reason.
    app->performAfterDelay(end, [&] {
      // The interval is read while the loop runs, because no timer is left after it.
      for (const NSApplication::Timer* t : app->timers())
        if (t->Interval > 0) interval = t->Interval;
      System()->EndModal(w, ZModalOk);
      // Twice: the second changes nothing and stops no other loop.
      System()->EndModal(w, ZModalCancel);
    });
    System()->DoModal(w);
    EXPECT_DOUBLE_EQ(interval, c.Interval);
    EXPECT_EQ(ZWindows::Get()->Ticks - ticks, 5);
    EXPECT_EQ(w.ModalValue, ZModalOk);
    EXPECT_EQ(app->stopModalCalls, 1);
    EXPECT_EQ(app->modalDepth(), 0);
    EXPECT_TRUE(app->timers().empty());
  }
}

TEST_F(WindowSystemCocoa, MainLoopRunsUntilEnded) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  NSApplication* app = NSApplication::sharedApplication();
  bool ranInside = false;
  // Has to be queued before DoZWindows, which blocks until this callback ends the loop from
  // inside.
  app->performAfterDelay(0.5, [&] {
    ranInside = app->isRunning();
    System()->EndZWindows();
  });
  System()->DoZWindows();
  EXPECT_TRUE(ranInside);
  EXPECT_FALSE(app->isRunning());
}

TEST_F(WindowSystemCocoa, ShowHideSheetsAndActivation) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(100, 100));
  // Both flags are set before Show, which turns the modal window into a sheet and registers the
  // view for dropped file names.
  w.AcceptsFiles = true;
  w.Modal = true;
  System()->Show(w);
  VandrellWindow* panel = Desc(w).Panel;
  EXPECT_TRUE(System()->IsVisible(w));
  EXPECT_TRUE(panel->isSheet);
  EXPECT_EQ(Desc(w).View->registeredDraggedTypes(), std::vector<std::string>{NSFilenamesPboardType});
  // Becoming key sent the activation record.
  ASSERT_FALSE(w.Events.empty());
  EXPECT_EQ(w.Events.back().type, ZSystemEventParams::Activation);
  EXPECT_EQ(w.Events.back().GetActive(), 1);
  System()->Hide(w);
  EXPECT_FALSE(panel->isSheet);
  EXPECT_FALSE(System()->IsVisible(w));
  // Hiding reports the loss of activation too, with an active value of 0.
  EXPECT_EQ(w.Events.back().GetActive(), 0);

  // The counter is global, so only its increase is compared.
  const int front = FrontProcessCalls;
  System()->Activate(w);
  EXPECT_EQ(FrontProcessCalls, front + 1);
  EXPECT_EQ(w.Events.back().type, ZSystemEventParams::Activation);
  EXPECT_EQ(w.Events.back().GetActive(), 1);
}

TEST_F(WindowSystemCocoa, EmbeddedViewDestroyedByItsHostIsMadeAgain) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(320, 240), true);
  // An embedded window has no panel of its own, so only the view handle is available.
  EXPECT_EQ(System()->GetSystemHandle(w), nullptr);
  auto* host = new NSView;
  auto* view = static_cast<VandrellView*>(System()->GetSystemViewHandle(w));
  // rfind with position 0 matches only at the start, so this asks whether the generated class name
  // begins with the prefix.
  EXPECT_EQ(std::string(class_getName(static_cast<Class>(view->isa))).rfind("VandrellView_", 0), 0u);
  System()->SetSystemParent(w, host, nullptr);
  ASSERT_EQ(host->subviews().size(), 1u);
  EXPECT_EQ(host->subviews()[0], view);
  EXPECT_EQ(view->frame().size.width, 320);

  // The host closes its view and drops the reference it was handed; the
  // plug-in whose editor it showed hears that it is hidden.
  static void* hidden = nullptr;
  const auto previousHook = ZWindows::PluginWindowHidden;
  // The hook is a plain function pointer, which a lambda can become only without captures; that is
  // why the variable it writes is static.
  ZWindows::PluginWindowHidden = [](void* plugin) { hidden = plugin; };
  int plugin = 0;
  // Only the address matters: it identifies the plug-in when it comes back through the hook.
  view->Plugin = &plugin;
  host->release();
  // Together with the host's release this drops the last references, and the descriptor forgets
  // the view. The local pointer must not be used from here on.
  view->release();
  ZWindows::PluginWindowHidden = previousHook;
  EXPECT_EQ(Desc(w).View, nullptr);
  EXPECT_EQ(hidden, &plugin);

  auto* host2 = new NSView;
  // The descriptor has no view at this point, so giving the window a new parent has to make one
  // and connect it to the control again.
  System()->SetSystemParent(w, host2, nullptr);
  ASSERT_NE(Desc(w).View, nullptr);
  EXPECT_NE(Desc(w).View->Control, nullptr);
  EXPECT_EQ(host2->subviews()[0], Desc(w).View);
  // Taken out, the view survives for the next parent.
  System()->SetSystemParent(w, nullptr, nullptr);
  EXPECT_TRUE(host2->subviews().empty());
  ASSERT_NE(Desc(w).View, nullptr);
  EXPECT_NE(Desc(w).View->Control, nullptr);
  host2->release();
}

TEST_F(WindowSystemCocoa, GeneratedClassesAreDistinctPerCopyAndReused) {
  // Two direct calls give two classes with different names, both derived from the view's class.
  // The window system, in contrast, uses one generated class for both windows made below.
  Class a = generateUniqueClass(VandrellView::ClassObject());
  Class b = generateUniqueClass(VandrellView::ClassObject());
  EXPECT_NE(std::string(class_getName(a)), std::string(class_getName(b)));
  EXPECT_EQ(class_getSuperclass(a), VandrellView::ClassObject());
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w1 = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(10, 10));
  RecordingWindow& w2 = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(10, 10));
  EXPECT_EQ(Desc(w1).View->isa, Desc(w2).View->isa);
  EXPECT_EQ(Desc(w1).Panel->isa, Desc(w2).Panel->isa);
}

TEST_F(WindowSystemCocoa, ScreenshotOnTheBitmapRoad) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(64, 48));
  EXPECT_EQ(Desc(w).View->layer(), nullptr);
  ZBitmap shot;
  ASSERT_TRUE(System()->GetScreenshot(w, shot));
  ASSERT_EQ(shot.GetWidth(), 64);
  ASSERT_EQ(shot.GetHeight(), 48);
  EXPECT_EQ(shot.At(10, 10), ZColor(10, 200, 30, 255));
  EXPECT_EQ(shot.At(63, 47), ZColor(10, 200, 30, 255));
  // The screen's own frame.
  w.Invalidate();
  // The update leaves no marked area behind, so the next Invalidate must produce exactly one
  // rectangle.
  w.Update();
  // Bitmap road: the marked area in view points (H = 48).
  System()->Invalidate(w, ZRectT<int>(10, 20, 29, 39));
  ASSERT_EQ(Desc(w).View->dirtyRects().size(), 1u);
  EXPECT_EQ(Desc(w).View->dirtyRects()[0], NSMakeRect(10, 9, 20, 20));
  // The view drew the canvas over its whole area.
  const CGContext& drawn = Desc(w).View->LastDrawn;
  ASSERT_EQ(drawn.Draws.size(), 1u);
  EXPECT_EQ(drawn.Draws[0].Rect, NSMakeRect(0, 0, 64, 48));
  EXPECT_FALSE(drawn.Antialias);
}

// A translucent paint shows the same however often it is repeated: each
// paint of the bitmap road starts from a fresh bitmap's opaque white, as
// the screenshot's own bitmap does, never blending over earlier paints.
TEST_F(WindowSystemCocoa, TranslucentPaintsOnTheBitmapRoadDoNotAccumulate) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(64, 48));
  w.Paint = ZColor(10, 200, 30, 128);
  w.PaintOp = ZColorOp::AlphaBlend;
  std::vector<std::array<uint8, 4>> seen;
  for (int round = 0; round < 3; ++round) {
    w.Invalidate();
    w.Update();
    const CGContext& drawn = Desc(w).View->LastDrawn;
    ASSERT_FALSE(drawn.Draws.empty());
    const std::vector<uint8>& pixels = drawn.Draws.back().Pixels;
    // Byte offset of column 30 in row 20, with 64 pixels a row and 4 bytes a pixel: (1280 + 30) *
    // 4 = 5240. The screenshot is read at the same pixel further down.
    const size_t at = (size_t(20) * 64 + 30) * 4;
    ASSERT_GT(pixels.size(), at + 3);
    seen.push_back({pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]});
  }
  ZBitmap shot;
  ASSERT_TRUE(System()->GetScreenshot(w, shot));
  const ZColor once = shot.At(30, 20);
  // Blended over white: lighter than the colour itself in red and blue.
  EXPECT_GT(int(seen[0][0]), 10);
  for (const auto& pixel : seen) {
    EXPECT_EQ(pixel, seen[0]);
    EXPECT_EQ(pixel[0], once.R);
    EXPECT_EQ(pixel[1], once.G);
    EXPECT_EQ(pixel[2], once.B);
  }
}

TEST_F(WindowSystemCocoa, ScreenshotOnTheOpenGLRoadPaintsThroughTheSoftwareDrawer) {
  ZWindows::EnableGPU = true;
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(64, 48));
  ASSERT_NE(Desc(w).View->layer(), nullptr);
  ZBitmap shot;
  // Starts with a bitmap of the wrong size, to show that the screenshot brings it to the size of
  // the window.
  shot.Create(ZVector2DT<int>(2, 2));
  ASSERT_TRUE(System()->GetScreenshot(w, shot));
  ASSERT_EQ(shot.GetWidth(), 64);
  ASSERT_EQ(shot.GetHeight(), 48);
  EXPECT_EQ(shot.At(10, 10), ZColor(10, 200, 30, 255));
  EXPECT_EQ(shot.At(63, 47), ZColor(10, 200, 30, 255));
  // The screen keeps its drawer.
  EXPECT_FALSE(Desc(w).Capturing);
  for (int i = 0; i < 2; ++i) {
    w.Invalidate();
    w.Update();
  }
  // The frame was painted through OpenGL into the layer's surface.
  NSOpenGLContext* context = Desc(w).View->getOpenGL();
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(Desc(w).OpenGLInitialized);
  EXPECT_TRUE(w.WholeFramePainting);
  EXPECT_EQ(System()->GetDrawer(w), &Desc(w).OpenGLDrawer);
  // glReadPixels reads from the current context, so the view's context is made current for the
  // read and cleared afterwards. The window has one colour, so OpenGL's upward row order does not
  // affect the result.
  context->makeCurrentContext();
  unsigned char pixel[4] = {};
  glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(int(pixel[0]), 10);
  EXPECT_EQ(int(pixel[1]), 200);
  EXPECT_EQ(int(pixel[2]), 30);
  // With the full-repaint flag set, any invalidation marks the whole view.
  System()->Invalidate(w, ZRectT<int>(1, 1, 2, 2));
  EXPECT_TRUE(Desc(w).View->needsDisplayAll());
  NSOpenGLContext::clearCurrentContext();
  // The user interface's end releases the shared context.
  EXPECT_NE(ZDrawerOpenGL::GlobalNSOpenGLContext, nullptr);
  // The shared context can be checked only after the release, so the window and the interface are
  // taken down here and not in TearDown. Clearing Started prevents a second release.
  System()->DestroyWindowControl(w);
  ZWindows::Release();
  Started = false;
  EXPECT_EQ(ZDrawerOpenGL::GlobalNSOpenGLContext, nullptr);
}

TEST_F(WindowSystemCocoa, FlushMessagesDeliversAtMostOneHundred) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(32, 32));
  NSEvent move;
  move.type = NSEventTypeMouseMoved;
  move.view = Desc(w).View;
  for (int i = 0; i < 150; ++i) NSApplication::sharedApplication()->postEvent(move);
  ZWindows::FlushMessagesEnabled = false;
  // With flushing switched off nothing is delivered, and the queue keeps its 150 events for the
  // calls that follow.
  EXPECT_EQ(System()->FlushMessages(w), 0);
  ZWindows::FlushMessagesEnabled = true;
  EXPECT_EQ(System()->FlushMessages(w), 100);
  EXPECT_EQ(System()->FlushMessages(w), 50);
  EXPECT_EQ(System()->FlushMessages(w), 0);
  // The window was never shown, so no activation record is mixed in, and the count equals the 100
  // + 50 delivered moves.
  EXPECT_EQ(w.Events.size(), 150u);
}

TEST_F(WindowSystemCocoa, PointerInTheWindow) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(100, 200), ZVector2DT<int>(300, 400));
  NSEvent::MouseLocation = NSPoint{130, 250};
  // The panel's frame starts at (100, 200) in Cocoa's coordinates. The pointer is 30 to the right
  // and 50 above the bottom edge, which is row 350 from the top.
  EXPECT_EQ(System()->GetWindowMouseCursorPos(w), ZVector2DT<int>(30, 400 - 50));
  // Far outside the view: (0, 0).
  NSEvent::MouseLocation = NSPoint{20000, 250};
  EXPECT_EQ(System()->GetWindowMouseCursorPos(w), ZVector2DT<int>(0, 0));
  NSEvent::MouseLocation = NSPoint{};
}

TEST_F(WindowSystemCocoa, CursorsShowOverTheWindowsView) {
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(32, 32));
  VandrellView* view = Desc(w).View;
  ZBitmap image(ZVector2DT<int>(64, 64));
  image.PixelScale = 2;
  ZCursor own;
  own.Image = &image;
  own.HotSpotX = 10;
  own.HotSpotY = 20;
  System()->SetMouseCursor(w, own, ZStdCursor::Arrow);
  ASSERT_NE(view->CurrentCursor, nullptr);
  // The cursor is measured in points: 64 pixels at a pixel scale of 2 are 32 points, and the hot
  // spot (10, 20) becomes (5, 10).
  EXPECT_EQ(view->CurrentCursor->image()->size().width, 32);
  EXPECT_EQ(view->CurrentCursor->hotSpot().x, 5);
  EXPECT_EQ(view->CurrentCursor->hotSpot().y, 10);
  // The panel asked the view for its cursor rectangle again.
  EXPECT_EQ(view->cursorRectCursor(), view->CurrentCursor);
  image.PixelScale = 1;

  ZCursor standard;
  // This cursor has no image, so the standard shape decides; Wait is shown as the arrow.
  System()->SetMouseCursor(w, standard, ZStdCursor::Wait);
  EXPECT_EQ(view->CurrentCursor, NSCursor::arrowCursor());
  System()->SetMouseCursor(w, standard, ZStdCursor::IBeam);
  EXPECT_EQ(view->CurrentCursor, NSCursor::IBeamCursor());
  // The I-beam is still set at this point, so the arrow afterwards proves that the cursor was
  // reset.
  System()->PrepareChangeStyle(w);
  EXPECT_EQ(view->CurrentCursor, NSCursor::arrowCursor());
}

// A style whose inactive veil is half-transparent black.
class VeilStyle : public ZStyle {
public:
  ZAlphaMask* GetIcon(ZStdIcon::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZBitmap* GetBitmap(ZStdBitmap::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return nullptr; }
  ZColor GetColor(ZStdColor::Enum, ZControl*, ZControlState::Set) override { return ZColor(); }
  ZColor AdjustColor(ZColor c, ZControl*, ZControlState::Set) override { return c; }
  int GetMetrics(ZStyleMetrics::Enum) override { return 0; }
  uint8 GetTextShadowAlpha(ZControl&) override { return 0; }
  ZColor GetInactiveColor(ZControl*) override { return ZColor(0, 0, 0, 128); }
};

TEST_F(WindowSystemCocoa, InactiveWindowsAreVeiledOnTheOpenGLRoad) {
  ZWindows::EnableGPU = true;
  Start({Screen(0, 0, 1920, 1080, 1.0)});
  RecordingWindow& w = Make(ZVector2DT<int>(0, 0), ZVector2DT<int>(32, 32));
  VeilStyle style;
  w.Style = &style;
  RecordingWindow child;
  struct Case {
    const char* Name;
    bool Active, PluginWindow, KeyboardInput, ModalChild, Veiled;
  };
  // An inactive window is veiled unless it is a plug-in window with keyboard input off. A modal
  // child veils its owner even while the owner is active.
  const Case cases[] = {
      {"inactive", false, false, true, false, true},
      {"active", true, false, true, false, false},
      {"plug-in window, keyboard input off", false, true, false, false, false},
      {"plug-in window, keyboard input on", false, true, true, false, true},
      {"active with a modal child", true, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    w.WindowActive = c.Active;
    w.PluginWindow = c.PluginWindow;
    ZWindows::EnablePluginKeyboardInput = c.KeyboardInput;
    child.Modal = c.ModalChild;
    // Adds the child at most once, and only when it is needed; the earlier cases run with no owned
    // window.
    if (c.ModalChild && w.OwnedWindows.IndexOf(&child) < 0) {
      child.OwnerWindow = &w;
      w.OwnedWindows.Add(&child);
    }
    w.Invalidate();
    w.Update();
    NSOpenGLContext* context = Desc(w).View->getOpenGL();
    ASSERT_NE(context, nullptr);
    context->makeCurrentContext();
    unsigned char pixel[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The veil leaves 127/255 of the painted green, 200 * 127 / 255 = 99.6, and the tolerance of 2
    // absorbs rounding in the blend.
    if (c.Veiled)
      EXPECT_NEAR(int(pixel[1]), 100, 2);
    else
      EXPECT_EQ(int(pixel[1]), 200);
    NSOpenGLContext::clearCurrentContext();
  }
  ZWindows::EnablePluginKeyboardInput = true;
  // The style is a local object, while the window lives on until TearDown, so the pointer is
  // cleared before the style goes away.
  w.Style = nullptr;
}

}  // namespace
}  // namespace ZWindowSystemCocoaTests
