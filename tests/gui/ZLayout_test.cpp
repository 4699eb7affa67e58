/*
 * Tests the side layouts and a control placing itself in a cell, all on a 200 x 100 window under a
 * ZWindowsModule root. Each test creates layouts and Boxes on that window with new; the Boxes join
 * a layout through Add. ExecuteLayout then gets an inclusive rectangle, and the test checks both
 * the rectangle it answers and the positions and sizes it gave the controls. Box returns a
 * resizability from a field, so a test can narrow what a layout reads from its controls.
 */
#include "gui/ZLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ZException.h"
#include "gui/style/ZWindowsModule.h"

namespace ZLayoutTests {
namespace {

// A control with a chosen starting size, whose DetectResizability returns the Resizability field
// (3 unless a test changes it).
class Box : public ZControl {
public:
  Box(ZControl& parent, ZVector2DT<int> size) : ZControl(parent, ZStringT<60>("Box")) { Size = size; }
  ZSet<char> DetectResizability() override { return Resizability; }
  ZSet<char> Resizability = ZSet<char>(char(3));
};

class Layouts : public ::testing::Test {
protected:
  ZWindowsModule Module;
  Box Window{Module.GetRootControl(), ZVector2DT<int>(200, 100)};
  // Right and bottom are inclusive: R(0, 0, 99, 49) is 100 x 50.
  ZRectT<int> R(int l, int t, int r, int b) { return ZRectT<int>(l, t, r, b); }
};

TEST_F(Layouts, ATopLayoutSharesTheFreeExtentByRatioInListOrder) {
  auto* top = new ZLayoutTop(Window);
  std::vector<Box*> boxes;
  for (int i = 0; i < 3; ++i) {
    boxes.push_back(new Box(Window, ZVector2DT<int>(5, 10)));
    top->Add(*boxes.back());
  }
  // The strip takes the boxes' height of 10, so the answered rest starts at row 10; 100 wide split
  // three ways gives 33, 33 and 34, with the last share taking the remainder.
  EXPECT_EQ(top->ExecuteLayout(Window, R(0, 0, 99, 49)), R(0, 10, 99, 49));
  EXPECT_EQ(boxes[0]->Size.x, 33);
  EXPECT_EQ(boxes[1]->Size.x, 33);
  EXPECT_EQ(boxes[2]->Size.x, 34);
  EXPECT_EQ(boxes[1]->Pos, ZVector2DT<int>(33, 0));
  EXPECT_EQ(boxes[2]->Pos, ZVector2DT<int>(66, 0));
}

TEST_F(Layouts, SideLayoutsCutTheirStripAndAnswerTheRest) {
  struct Case {
    ZSide::Enum side;
    ZVector2DT<int> size;
    ZRectT<int> answer;
  };
  // Each strip is the box's extent plus ExtraSpace 1: left 50 + 1 leaves x from 51; right leaves
  // 199 - 51 = 148; top 20 + 1 leaves y from 21; bottom leaves 99 - 21 = 78.
  const Case cases[] = {
      {ZSide::Left, {50, 10}, R(51, 0, 199, 99)},
      {ZSide::Right, {50, 10}, R(0, 0, 148, 99)},
      {ZSide::Top, {10, 20}, R(0, 21, 199, 99)},
      {ZSide::Bottom, {10, 20}, R(0, 0, 199, 78)},
  };
  for (const Case& c : cases) {
    // A fresh owner per case, so the layouts of earlier cases are not on it.
    Box owner(Module.GetRootControl(), ZVector2DT<int>(200, 100));
    auto* layout = new ZLayoutSide(owner, c.side);
    layout->ExtraSpace = 1;
    auto* box = new Box(owner, c.size);
    layout->Add(*box);
    EXPECT_EQ(layout->ExecuteLayout(owner, R(0, 0, 199, 99)), c.answer) << int(c.side);
    EXPECT_EQ(box->PlacingLayout, layout);
    EXPECT_TRUE(box->IsClientLayoutControl);
  }
}

TEST_F(Layouts, InvisibleControlsAreSkippedAndAnAllHiddenStripTakesNothing) {
  auto* left = new ZLayoutLeft(Window);
  auto* a = new Box(Window, ZVector2DT<int>(40, 10));
  auto* b = new Box(Window, ZVector2DT<int>(30, 10));
  left->Add(*a);
  left->Add(*b);
  a->Visible = b->Visible = false;
  a->Pos = ZVector2DT<int>(7, 7);
  EXPECT_EQ(left->ExecuteLayout(Window, R(0, 0, 199, 99)), R(0, 0, 199, 99));
  // A hidden control is not moved at all, and a strip of only hidden controls answers the whole
  // rectangle.
  EXPECT_EQ(a->Pos, ZVector2DT<int>(7, 7));
  b->Visible = true;
  EXPECT_EQ(left->ExecuteLayout(Window, R(0, 0, 199, 99)), R(30, 0, 199, 99));
}

TEST_F(Layouts, PlacingInACell) {
  Box c(Module.GetRootControl(), ZVector2DT<int>(30, 5));
  // Aspect placement: MinSize 40 x 20 as large as the cell allows, centred.
  c.LayoutSaveRatioX = c.LayoutSaveRatioY = true;
  c.MinSize = ZVector2DT<int>(40, 20);
  c.LayoutItself(R(0, 0, 99, 99));
  // 40 x 20 scaled to the 100-wide cell gives 100 x 50, and the vertical centring puts its top at
  // 24.
  EXPECT_EQ(c.Size, ZVector2DT<int>(100, 50));
  EXPECT_EQ(c.Pos, ZVector2DT<int>(0, 24));
  // Own width, centred horizontally with the borders ignored.
  c.LayoutSaveRatioX = c.LayoutSaveRatioY = false;
  c.Size = ZVector2DT<int>(30, 5);
  c.LayoutRatio = ZVector2DT<int>(0, 0);
  c.LayoutPlacement = 0;
  c.LayoutItself(R(0, 0, 99, 9));
  // (100 - 30) / 2 = 35.
  EXPECT_EQ(c.Pos.x, 35);
  EXPECT_EQ(c.Size, ZVector2DT<int>(30, 5));
  // Placement 16 fills the cell inside the borders.
  c.LayoutPlacement = 16;
  c.EffectiveLayoutBorder = ZVector2DT<int>(2, 3);
  c.LayoutItself(R(10, 10, 49, 29));
  // The cell is 40 x 20 at (10, 10); borders of 2 and 3 on each side give (12, 13) and 40 - 4 by
  // 20 - 6.
  EXPECT_EQ(c.Pos, ZVector2DT<int>(12, 13));
  EXPECT_EQ(c.Size, ZVector2DT<int>(36, 14));
}

TEST_F(Layouts, NegativeAndHugeRatiosNeitherDivideByZeroNorOverflow) {
  auto* top = new ZLayoutTop(Window);
  auto* a = new Box(Window, ZVector2DT<int>(5, 10));
  auto* b = new Box(Window, ZVector2DT<int>(5, 10));
  top->Add(*a);
  top->Add(*b);
  a->LayoutRatio.x = -100;  // counts as 0: the sum is 100, never 0
  b->LayoutRatio.x = 100;
  top->ExecuteLayout(Window, R(0, 0, 99, 9));
  // With a ratio counted as 0, a keeps its own 5 and b takes the other 95.
  EXPECT_EQ(a->Size.x, 5);
  EXPECT_EQ(b->Size.x, 95);
  a->LayoutRatio.x = 2000000000;
  b->LayoutRatio.x = 2000000000;
  top->ExecuteLayout(Window, R(0, 0, 99, 9));
  // Two ratios of 2000000000 would overflow an int when summed; the split still comes out even.
  EXPECT_EQ(a->Size.x, 50);
  EXPECT_EQ(b->Size.x, 50);
}

TEST_F(Layouts, AStretchedControlIsCappedByItsMinimalWidthWhenNotResizable) {
  auto* top = new ZLayoutTop(Window);
  auto* a = new Box(Window, ZVector2DT<int>(5, 10));
  auto* b = new Box(Window, ZVector2DT<int>(5, 10));
  top->Add(*a);
  top->Add(*b);
  a->ResizableX = false;
  a->MinSize.x = 20;
  top->ExecuteLayout(Window, R(0, 0, 99, 9));
  EXPECT_EQ(a->Size.x, 20);
  // a is held to its MinSize.x of 20 although it is given a share.
  EXPECT_EQ(b->Size.x, 80);  // what the cap leaves goes to the next share
}

TEST_F(Layouts, MinimalSizeOfASideLayout) {
  auto* left = new ZLayoutLeft(Window);
  left->ExtraSpace = 2;
  auto* a = new Box(Window, ZVector2DT<int>(5, 10));
  a->MinSize = ZVector2DT<int>(30, 40);
  left->Add(*a);
  int usedW = 0, usedH = 0, freeW = 0, freeH = 0, gl = 0, gt = 0, gr = 0, gb = 0;
  left->GetMinSize(Window, usedW, usedH, freeW, freeH, gl, gt, gr, gb);
  // The box's minimal width 30 plus ExtraSpace 2; its height 40 goes to freeH.
  EXPECT_EQ(usedW, 32);
  EXPECT_EQ(freeW, 0);
  EXPECT_EQ(gl, 2);  // the trailing gap nothing needs while the rest stays empty
  EXPECT_EQ(freeH, 40);
}

TEST_F(Layouts, SideLayoutsAnswerOnlyTheirOwnDirection) {
  auto* left = new ZLayoutLeft(Window);
  auto* top = new ZLayoutTop(Window);
  auto* a = new Box(Window, ZVector2DT<int>(5, 10));
  auto* b = new Box(Window, ZVector2DT<int>(5, 10));
  left->Add(*a);
  top->Add(*b);
  // Each side layout reports one bit: 2 for a left strip, 1 for a top strip. A box reporting only
  // 1 makes the left strip report 0. A side value outside the enum reports nothing, and laying it
  // out throws a ZException with code 0.
  EXPECT_EQ(left->DetectResizability().GetBits(), 2);
  EXPECT_EQ(top->DetectResizability().GetBits(), 1);
  a->Resizability = ZSet<char>(char(1));
  EXPECT_EQ(left->DetectResizability().GetBits(), 0);
  auto* odd = new ZLayoutSide(Window, ZSide::Enum(7));
  odd->Add(*b);
  EXPECT_EQ(odd->DetectResizability().GetBits(), 0);
  try {
    odd->ExecuteLayout(Window, R(0, 0, 9, 9));
    FAIL() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(e.GetCode(), 0);
  }
}

TEST_F(Layouts, RegistrationClientLayoutAndClearing) {
  auto* top = new ZLayoutTop(Window);
  top->DefaultLayoutBorderX = 3;
  auto* a = new Box(Window, ZVector2DT<int>(5, 10));
  a->LayoutSpace = 9;
  top->Add(*a);
  // Add zeroes the control's LayoutSpace and takes the layout's DefaultLayoutBorderX as its
  // horizontal border.
  EXPECT_EQ(a->LayoutSpace, 0);
  EXPECT_EQ(a->LayoutBorder.x, 3);
  EXPECT_EQ(a->LayoutBorder.y, 0);

  auto* k = new Box(Window, ZVector2DT<int>(5, 10));
  Window.SetClientLayout(k);
  EXPECT_TRUE(k->IsClientLayoutControl);
  // Setting the same client layout twice keeps the flag, and null clears it.
  Window.SetClientLayout(k);
  EXPECT_TRUE(k->IsClientLayoutControl);
  Window.SetClientLayout(nullptr);
  EXPECT_FALSE(k->IsClientLayoutControl);

  Window.ClearLayouts();
  EXPECT_EQ(Window.Layouts.GetCount(), 0);
  // ClearLayouts also unhooks the controls; a second call on no layouts changes nothing.
  EXPECT_EQ(a->PlacingLayout, nullptr);
  EXPECT_FALSE(a->IsClientLayoutControl);
  Window.ClearLayouts();
  EXPECT_EQ(Window.Layouts.GetCount(), 0);
}

}  // namespace
}  // namespace ZLayoutTests
