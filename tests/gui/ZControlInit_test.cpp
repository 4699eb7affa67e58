#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZException.h"
#include "gui/ZControl.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"

namespace ZControlInitTests {
namespace {

using Log = std::vector<std::string>;
using V = ZVector2DT<int>;

// The flat test style with a 20-pixel collapsed bar and counts of the
// per-control set-up it does.
class BarStyle : public ZFlatTestStyle {
public:
  ZVector2DT<int> GetCollapsedControlSize(ZControl& c) override { return V(c.Size.x, 20); }
  void InitControl(ZControl&) override { ++Inits; }
  void DestroyControl(ZControl&) override { ++Destroys; }
  int Inits = 0, Destroys = 0;
};

// A control with a fixed least client area, optionally plastic (height =
// width / 2), that logs what reaches it.
class Item : public ZControl {
public:
  Item(ZControl& parent, const char* id, V least = V(), Log* log = nullptr)
      : ZControl(parent, ZStringT<60>(id)), Least(least), Into(log) {}
  void GetMinimalClientAreaSize(int& x, int& y) override {
    if (Least.x > x) x = Least.x;
    if (Least.y > y) y = Least.y;
  }
  int GetPlasticClientSize(char vertical, int extent) override {
    if (!Halves) return ZControl::GetPlasticClientSize(vertical, extent);
    return vertical ? extent * 2 : extent / 2;
  }
  int EventDispatcher(ZSystemEventParams& e) override {
    if (Into) Into->push_back("event " + std::to_string(e.type) + " " + ZRecordingWindowSystem::Name(*this));
    return 0;
  }
  void OnCollapsedChanged() override {
    if (Into) Into->push_back("collapsed " + ZRecordingWindowSystem::Name(*this));
  }
  void AfterChangeSize(V before, V after) override {
    if (Into && (before.x != after.x || before.y != after.y))
      Into->push_back("size " + std::to_string(before.x) + "x" + std::to_string(before.y) + " -> " +
                      std::to_string(after.x) + "x" + std::to_string(after.y));
  }
  V Least;
  bool Halves = false;
  Log* Into;
};

class Initialisation : public ::testing::Test {
protected:
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  BarStyle Style;
  Log Events;
  Item Window{Module.GetRootControl(), "W", V(), &Events};

  void SetUp() override {
    Window.Style = &Style;
    // A window without layouts is not resizable and would take its least
    // size exactly; these windows keep the size they are given.
    Window.AutoResizability = false;
    Window.Size = V(400, 500);
  }
};

TEST_F(Initialisation, AWindowIsCentredOnItsScreenOnceAndBecomesAWindowType) {
  struct Case {
    ZControlType::Enum before, after;
  };
  for (const Case& c : {Case{ZControlType::Panel, ZControlType::Window}, Case{ZControlType::Menu, ZControlType::Menu},
                        Case{ZControlType::NoBackground, ZControlType::NoBackground}}) {
    Item w(Module.GetRootControl(), "C");
    w.AutoResizability = false;
    w.Size = V(300, 200);
    w.ControlType = c.before;
    w.FirstInitialize();
    EXPECT_EQ(w.ControlType, c.after);
    EXPECT_EQ(w.Pos, V(489, 299));
    EXPECT_TRUE(w.Initialized);
    EXPECT_FALSE(w.MoveToScreenCenter);
    w.Pos = V(5, 6);
    w.FirstInitialize();
    EXPECT_EQ(w.Pos, V(5, 6));
  }
}

TEST_F(Initialisation, LayoutsPlaceTheClientChildAndSizesAreDetectedFromTheTree) {
  // A client-layout child of least size 40 x 20 keeping its aspect in a
  // 100 x 100 window, and a free child that counts in the window's size.
  Window.Size = V(100, 100);
  auto* k = new Item(Window, "K", V(40, 20));
  k->LayoutSaveRatioX = k->LayoutSaveRatioY = true;
  Window.SetClientLayout(k);
  auto* hidden = new Item(Window, "H", V(500, 500));
  hidden->Visible = false;
  Window.FirstInitialize();
  EXPECT_EQ(k->MinSize, V(40, 20));
  EXPECT_EQ(k->Size, V(100, 50));
  EXPECT_EQ(k->Pos, V(0, 24));
  EXPECT_EQ(k->TotalPos, V(0, 24));
  EXPECT_EQ(k->VisibleRect, ZRectT<int>(0, 0, 99, 49));
  // The hidden child is measured, but neither counted nor placed.
  EXPECT_EQ(hidden->MinSize, V(500, 500));
  EXPECT_FALSE(hidden->ControlInitialized);
  EXPECT_EQ(Window.MinSize, V(40, 20));
  EXPECT_EQ(Window.Size, V(100, 100));
  EXPECT_TRUE(Window.StyleInitialized && k->StyleInitialized);

  // Shown, it grows the window at the next detection.
  hidden->Pos = V(10, 10);
  hidden->SetVisible(true);
  Window.MinSizeDetected = false;
  Window.FirstInitialize();
  EXPECT_EQ(Window.MinSize, V(510, 510));
  EXPECT_EQ(Window.Size, V(510, 510));
}

TEST_F(Initialisation, AResizedControlLaysItsSubtreeOutAgain) {
  // A panel inside an initialised window with a client-layout child of
  // least size 40 x 20 keeping its aspect.
  auto* panel = new Item(Window, "P");
  panel->Pos = V(10, 10);
  panel->Size = V(100, 100);
  auto* k = new Item(*panel, "K", V(40, 20));
  k->LayoutSaveRatioX = k->LayoutSaveRatioY = true;
  panel->SetClientLayout(k);
  Window.FirstInitialize();
  const V before = k->Size;
  const int inits = Style.Inits;

  panel->AcceptResize(V(300, 100));
  EXPECT_EQ(panel->Size, V(300, 100));
  // The panel and its child are set up again and the child fills the new
  // client area as far as its aspect allows.
  EXPECT_EQ(Style.Inits, inits + 2);
  EXPECT_NE(k->Size, before);
  EXPECT_EQ(k->Size.x, 2 * k->Size.y);
  EXPECT_LE(k->Size.y, panel->ClientRect.bottom - panel->ClientRect.top + 1);
  EXPECT_EQ(k->VisibleRect, ZRectT<int>(0, 0, k->Size.x - 1, k->Size.y - 1));

  // A hidden control only takes the size.
  panel->Visible = false;
  const int hiddenInits = Style.Inits;
  panel->AcceptResize(V(250, 100));
  EXPECT_EQ(panel->Size, V(250, 100));
  EXPECT_EQ(Style.Inits, hiddenInits);
}

TEST_F(Initialisation, APlasticClientChildTakesTheCandidateThatGrowsLeast) {
  // The child's height is half its width; its own least area is 60 x 10.
  struct Case {
    V minClient, expected;
  };
  for (const Case& c : {Case{V(0, 50), V(60, 50)}, Case{V(200, 0), V(200, 10)}}) {
    Item w(Module.GetRootControl(), "P");
    w.Style = &Style;
    w.AutoResizability = false;
    w.MinClientSize = c.minClient;
    auto* k = new Item(w, "K", V(60, 10));
    k->Plastic = k->Halves = true;
    w.SetClientLayout(k);
    w.DetectMinimalSize();
    EXPECT_EQ(w.MinSize, c.expected) << c.minClient.x << "," << c.minClient.y;
  }
  // A control that does not compute plastic sizes says so.
  Item plain(Module.GetRootControl(), "Plain");
  plain.PlasticAdaptSize = true;
  EXPECT_THROW(plain.DetectMinimalSize(), ZException);
  EXPECT_FALSE(plain.Plastic);
}

TEST_F(Initialisation, SizesOfWindowsAndControls) {
  Window.FirstInitialize();
  // The same size changes nothing, not even a repaint request.
  Window.HasSystemWindow = true;
  Window.Renderer = new ZRenderer_ToWindow;
  System.Take();
  Window.SetSize(V(400, 500));
  EXPECT_TRUE(System.Take().empty());
  EXPECT_FALSE(Window.WindowRepaintPending);
  // A window larger than its screen keeps the screen's size.
  Window.SetSize(V(2000, 300));
  EXPECT_EQ(Window.Size, V(1280, 300));
  // A constant size is the least size and survives detection.
  Window.SetConstantSize(V(150, 120));
  Window.MinSizeDetected = false;
  Window.FirstInitialize();
  EXPECT_EQ(Window.MinSize, V(150, 120));
  EXPECT_EQ(Window.Size, V(150, 120));
  EXPECT_FALSE(Window.ResizableX || Window.ResizableY);
  Window.HasSystemWindow = false;
}

TEST_F(Initialisation, AScaleChangeRescalesAndTellsTheControl) {
  Window.Size = V(200, 101);
  Window.FirstInitialize();
  Window.FocusedControl = &Window;
  const int initsBefore = Style.Inits;
  Events.clear();
  Window.DPIChanged(1.0, 1.5);
  EXPECT_EQ(Window.Size, V(300, 151));
  EXPECT_EQ(Window.FocusedControl, nullptr);
  EXPECT_GT(Style.Destroys, 0);
  EXPECT_GT(Style.Inits, initsBefore);
  // The style set-up ends the hover path first.
  EXPECT_EQ(Events, (Log{"event 12 W", "size 200x101 -> 300x151"}));
}

TEST_F(Initialisation, AStyleChangePairsEverySetUpWithOneUndo) {
  auto* child = new Item(Window, "A", V(10, 10));
  Window.FirstInitialize();
  BarStyle other;
  Style.Inits = Style.Destroys = 0;
  Window.SetStyle(&other);
  EXPECT_EQ(Style.Destroys, 2);
  EXPECT_GT(other.Inits, 0);
  EXPECT_TRUE(child->StyleInitialized);
  // The style in use already: nothing.
  other.Inits = 0;
  Window.SetStyle(&other);
  EXPECT_EQ(other.Inits, 0);
  // Undoing twice reaches nobody the second time.
  Window.DeInitializeStyle();
  const int destroys = other.Destroys;
  Window.DeInitializeStyle();
  EXPECT_EQ(other.Destroys, destroys);
  Window.Style = &Style;
}

TEST_F(Initialisation, HidingTellsTheSubtreeAndMovesTheFocus) {
  auto* a = new Item(Window, "A", V(10, 10), &Events);
  auto* b = new Item(Window, "B", V(10, 10), &Events);
  auto* inner = new Item(*a, "I", V(5, 5), &Events);
  auto* label = new Item(Window, "L");
  a->Label = label;
  b->Pos = V(20, 0);
  // On screen, so hidden controls cannot take the focus.
  Window.TabStop = false;
  Window.HasSystemWindow = true;
  System.Show(Window);
  Window.FirstInitialize();
  inner->SetFocus();
  ASSERT_EQ(Window.FocusedControl, inner);
  Events.clear();

  EXPECT_FALSE(b->SetVisible(true));
  EXPECT_TRUE(a->SetVisible(false));
  EXPECT_FALSE(label->Visible);
  // The focus leaves the hidden control before the next one takes it.
  EXPECT_EQ(Events, (Log{"event 19 A", "event 19 I", "event 17 I", "event 16 B"}));
  EXPECT_EQ(Window.FocusedControl, b);
  // Hiding the only focusable control leaves the focus where it is.
  b->SetVisible(false);
  EXPECT_EQ(Window.FocusedControl, b);
  // A control without size was not showing: its flag changes, no event.
  Events.clear();
  a->SetVisible(true);
  a->Size = V(0, 0);
  EXPECT_TRUE(a->SetVisible(false));
  EXPECT_TRUE(Events.empty());
  Window.HasSystemWindow = false;
}

TEST_F(Initialisation, TheEnablingWalk) {
  auto* panel = new Item(Window, "P");
  auto* child = new Item(*panel, "C");
  struct Case {
    bool windowEnabled, subControls, keeps, keepsChild, expected;
  };
  const Case cases[] = {
      {true, true, false, false, true},   {true, false, false, false, false}, {true, false, true, false, true},
      {true, false, false, true, true},   {false, true, true, false, false},
  };
  for (const Case& c : cases) {
    Window.Enabled = c.windowEnabled;
    panel->EnabledSubControls = c.subControls;
    child->KeepsEnabled = c.keeps;
    child->KeepsEnabledChild = c.keepsChild;
    EXPECT_EQ(child->IsEnabled(), c.expected) << c.windowEnabled << c.subControls << c.keeps << c.keepsChild;
  }
  Window.Enabled = true;
  auto* label = new Item(Window, "L");
  panel->Label = label;
  panel->SetEnabled(false);
  EXPECT_FALSE(label->Enabled);
}

TEST_F(Initialisation, CollapsingShrinksTheWindowAndSharedBytesMoveTogether) {
  auto* a = new Item(Window, "A", V(), &Events);
  a->Size = V(100, 300);
  a->WindowShrunkY = true;
  auto* b = new Item(Window, "B", V(), &Events);
  b->Pos = V(0, 0);
  Window.FirstInitialize();
  ASSERT_EQ(Window.Size, V(400, 500));

  // b uses a's byte; the two are linked in a ring.
  a->NextCollapsedLink = b;
  b->NextCollapsedLink = a;
  b->SetCollapsed(ZTypeStorage<char, char>::Bind(*a->Collapsed.GetTarget(), 1));
  Events.clear();
  a->SetCollapsed(ZTypeStorage<char, char>(1, 1));
  EXPECT_TRUE(a->IsCollapsed() && b->IsCollapsed());
  EXPECT_EQ(Events, (Log{"collapsed A"}));
  EXPECT_EQ(a->CollapsedSize, V(100, 20));
  EXPECT_EQ(Window.Size.y, 220);
  // The value already stored: nothing at all.
  Events.clear();
  a->SetCollapsed(ZTypeStorage<char, char>(1, 1));
  EXPECT_TRUE(Events.empty());
  // Expanded, the window grows back and remembers that it did.
  a->WindowShrunkY = false;
  a->SetCollapsed(ZTypeStorage<char, char>(0, 1));
  EXPECT_EQ(Window.Size.y, 300);
  EXPECT_TRUE(a->WindowShrunkY);
  // An unset own storage lets the shared byte go.
  b->SetCollapsed(ZTypeStorage<char, char>());
  EXPECT_FALSE(b->Collapsed.IsBound());
}

}  // namespace
}  // namespace ZControlInitTests
