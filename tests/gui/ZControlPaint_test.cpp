/*
 * Tests painting and invalidation of a control tree into a bitmap. The fixture builds a 100x60
 * window W with children A and B, and C inside B. Each Marked control counts its Paint calls and
 * draws a 2x2 mark in its own colour over its background. The recording window system draws
 * through Drawer onto Frame. PaintWhole paints the entire frame in one dispatch. Other tests
 * invalidate areas and dispatch again, so only pending regions are repainted. They then compare
 * frames pixel for pixel or check that a state change stays within its control.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZTestControlTree.h"

namespace ZControlPaintTests {
namespace {

// Paints a mark of its own colour at (1, 1) over its background.
class Marked : public ZControl {
public:
  Marked(ZControl& parent, const char* id, ZRectT<int> rect, ZColor mark)
      : ZControl(parent, ZStringT<60>(id)), Mark(mark) {
    Pos = ZVector2DT<int>(rect.left, rect.top);
    // Rectangles are inclusive: (10,10,39,29) gives a 30x20 control.
    Size = ZVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  }
  void Paint(ZDrawer& drawer) override {
    ++Painted;
    // Inclusive rectangle in control coordinates, so 2x2 pixels starting at (1,1).
    drawer.FillRectangle(ZRectT<int>(1, 1, 2, 2), Mark, ZColorOp::Copy);
  }
  ZColor Mark;
  int Painted = 0;
};

class Painting : public ::testing::Test {
protected:
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZBitmap Frame;
  ZDrawerToZBitmap Drawer{&Frame};
  Marked Window{Module.GetRootControl(), "W", ZRectT<int>(0, 0, 99, 59), ZColor(1, 2, 3, 255)};
  Marked* A = new Marked(Window, "A", ZRectT<int>(10, 10, 39, 29), ZColor(200, 0, 0, 255));
  Marked* B = new Marked(Window, "B", ZRectT<int>(50, 10, 89, 49), ZColor(0, 200, 0, 255));
  // Placed relative to B at (50,10), so C covers window pixels 55..69 by 15..29.
  Marked* C = new Marked(*B, "C", ZRectT<int>(5, 5, 19, 19), ZColor(0, 0, 200, 255));

  void SetUp() override {
    Frame.Create({100, 60});
    System.Drawer = &Drawer;
    Window.Style = &Style;
    Window.HasSystemWindow = true;
    Window.Initialized = true;
    Window.Renderer = new ZRenderer_ToWindow;
    ZPlaceTestTree(Window);
  }
  std::vector<ZColor> Pixels() const {
    // Row-major copy; pixel (x, y) is at index y*100+x.
    return std::vector<ZColor>(Frame.GetPixels(), Frame.GetPixels() + 100 * 60);
  }
  void PaintWhole() {
    Window.WholeFramePainting = true;
    Window.PerformPaintDispatch();
    Window.WholeFramePainting = false;
  }
  // The pixels that differ between two frames lie inside r (window
  // coordinates); at least one does.
  static void ExpectChangesOnlyInside(const std::vector<ZColor>& before, const std::vector<ZColor>& after,
                                      ZRectT<int> r) {
    int changed = 0;
    for (int i = 0; i < 100 * 60; ++i) {
      if (before[i] == after[i]) continue;
      ++changed;
      // For example, i = 1515 gives x = 15, y = 15.
      const int x = i % 100, y = i / 100;
      EXPECT_TRUE(x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) << x << "," << y;
    }
    EXPECT_GT(changed, 0);
  }
};

TEST_F(Painting, APartialRepaintEqualsAFullOnePixelForPixel) {
  PaintWhole();
  C->LeftPressed = true;  // pushed: a new background colour
  C->Invalidate();
  A->MouseInside = A->ShowHoverState = true;
  A->Invalidate(ZRectT<int>(0, 0, 9, 9));
  Window.PerformPaintDispatch();
  const std::vector<ZColor> partial = Pixels();
  // Index 1515 is window pixel (15,15), A's (5,5), which lies inside the invalidated corner 0..9,
  // so the hover colour shows there.
  EXPECT_EQ(partial[(10 + 5) * 100 + 10 + 5], ZColor(190, 40, 40, 255));  // the invalid corner of A
  A->Invalidate();
  Window.PerformPaintDispatch();
  const std::vector<ZColor> partialAll = Pixels();
  // Clears the frame so the full repaint cannot reuse pixels left by the partial ones.
  Frame.Fill(ZColor(0, 0, 0, 0));
  PaintWhole();
  EXPECT_EQ(Pixels(), partialAll);
  // B overlaps only the first pass's area: painted by the two whole
  // frames and that pass, not by the second.
  EXPECT_EQ(B->Painted, 3);
}

TEST_F(Painting, StatesChangePixelsOnlyInsideTheirControl) {
  struct Case {
    const char* name;
    void (*apply)(ZControl& window, ZControl& c);
  };
  const Case cases[] = {
      {"hot", [](ZControl&, ZControl& c) { c.MouseInside = c.ShowHoverState = true; }},
      {"pushed", [](ZControl&, ZControl& c) { c.LeftPressed = true; }},
      {"focused", [](ZControl& w, ZControl& c) { w.FocusedControl = &c; }},
      {"disabled", [](ZControl&, ZControl& c) { c.Enabled = false; }},
  };
  for (const Case& k : cases) {
    // Every case starts from A in its plain state with no focus, on a cleared and fully painted
    // frame.
    A->MouseInside = A->ShowHoverState = A->LeftPressed = false;
    A->Enabled = true;
    Window.FocusedControl = nullptr;
    Frame.Fill(ZColor(0, 0, 0, 0));
    PaintWhole();
    const std::vector<ZColor> before = Pixels();
    k.apply(Window, *A);
    A->Invalidate();
    Window.PerformPaintDispatch();
    SCOPED_TRACE(k.name);
    // A's rectangle in window coordinates.
    ExpectChangesOnlyInside(before, Pixels(), ZRectT<int>(10, 10, 39, 29));
  }
}

TEST_F(Painting, InvalidationIsRecordedOncePerAreaAndHandedOverPerWindow) {
  EXPECT_TRUE(B->InvalidateControl(ZRectT<int>(0, 0, 9, 9)));
  // An area inside one that is already pending adds nothing, so false is returned.
  EXPECT_FALSE(B->InvalidateControl(ZRectT<int>(2, 2, 5, 5)));  // already pending
  // An inverted rectangle is empty and is not recorded.
  EXPECT_FALSE(B->InvalidateControl(ZRectT<int>(0, 0, -1, -1)));
  System.Take();
  C->Invalidate(ZRectT<int>(0, 0, 1, 1));
  A->Invalidate(ZRectT<int>(0, 0, 1, 1));
  Window.PerformInvalidate();
  Window.PerformInvalidate();  // nothing pending any more
  // The pending areas are handed to the system as one invalidation of W; the second
  // PerformInvalidate sends nothing.
  EXPECT_EQ(System.Take(), (std::vector<std::string>{"Invalidate W 10,10,57,17"}));
  // A hidden parent records nothing, on the control or the window.
  B->Visible = false;
  // Empties C's area first, so the check below sees only what this Invalidate records.
  C->RepaintRect = ZControl::EmptyRect();
  C->Invalidate();
  EXPECT_TRUE(C->RepaintRect.IsEmpty());
  EXPECT_FALSE(Window.WindowRepaintPending);
  // Whole frames: one invalidation of the whole window.
  B->Visible = true;
  Window.WholeFramePainting = true;
  A->Invalidate(ZRectT<int>(0, 0, 1, 1));
  Window.PerformInvalidate();
  // With whole frames, any invalidation widens to W's full inclusive rectangle.
  EXPECT_EQ(System.Take(), (std::vector<std::string>{"Invalidate W 0,0,99,59"}));
}

TEST_F(Painting, EmptyControlsPaintNothingAndCollapsedOnesOnlyTheirBackground) {
  A->ControlType = ZControlType::Empty;
  B->Collapsed.Set(1);
  // A collapsed B takes CollapsedSize and paints only its background, never calling Paint.
  B->CollapsedSize = ZVector2DT<int>(40, 20);
  PaintWhole();
  EXPECT_EQ(A->Painted, 0);
  EXPECT_EQ(B->Painted, 0);
  EXPECT_EQ(Frame.At(50, 15), ZColor(40, 40, 40, 255));
  // An Empty control draws nothing, so its pixels keep the window background.
  EXPECT_EQ(Frame.At(11, 11), Frame.At(5, 5));  // A left the window's background
}

TEST_F(Painting, ContainerTypeAndColourisation) {
  EXPECT_EQ(Window.GetContainerType(), ZControlType::Window);
  B->ControlType = ZControlType::Panel;
  C->ControlType = ZControlType::Static;
  auto* d = new Marked(*C, "D", ZRectT<int>(0, 0, 1, 1), ZColor());
  C->ControlType = ZControlType::Edit;
  // The container type follows C's current type, Edit, not the Static it had when d was created.
  EXPECT_EQ(d->GetContainerType(), ZControlType::Edit);
  d->ControlType = ZControlType::Static;
  d->ColorizeValue = ZColor(10, 20, 30, 40);
  ZWindows::EnableColorize = false;
  // With colourisation off, the alpha is zeroed and the RGB is kept; the global flag is set back
  // to true right after.
  EXPECT_EQ(d->GetColorizeValue(), ZColor(10, 20, 30, 0));
  ZWindows::EnableColorize = true;
  EXPECT_EQ(d->GetColorizeValue(), ZColor(10, 20, 30, 40));
}

}  // namespace
}  // namespace ZControlPaintTests
