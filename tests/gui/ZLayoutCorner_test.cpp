#include "gui/ZLayoutCorner.h"

#include <gtest/gtest.h>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZLayoutTestBox.h"
#include "support/ZStringTest.h"

namespace ZLayoutCornerTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;

using Box = ZLayoutTestBox;

class FrameLayouts : public ::testing::Test {
protected:
  void SetUp() override { Module.DefaultStyle = &Style; }
  static R Cell(const ZControl& b) { return R(b.Pos.x, b.Pos.y, b.Pos.x + b.Size.x - 1, b.Pos.y + b.Size.y - 1); }
  static ZXmlItem Target(const char* target) {
    ZXmlItem item;
    item.SetAttribute("target", ZVariant(ZStringT<60>(target)));
    return item;
  }

  ZWindowsModule Module;
  ZFlatTestStyle Style;
  Box Window{Module.GetRootControl(), V(200, 100)};
};

TEST_F(FrameLayouts, ClientLayoutsTakeEverything) {
  auto* stack = new ZLayoutVertical(Window);
  auto* a = new Box(Window, V(10, 10), V(0, 100));
  auto* b = new Box(Window, V(10, 10), V(0, 300));
  stack->Add(*a);
  stack->Add(*b);
  EXPECT_EQ(stack->ExecuteLayout(Window, R(0, 0, 199, 399)), R(0, 0, -1, -1));
  EXPECT_EQ(a->Size.y, 100);
  EXPECT_EQ(b->Pos.y, 100);
  EXPECT_EQ(b->Size.y, 300);
  EXPECT_EQ(stack->DetectResizability().GetBits(), 2);

  // A caption row: the panel registered first, then two 20-wide buttons,
  // laid out from the right.
  Box caption(Module.GetRootControl(), V(200, 20));
  auto* row = new ZLayoutHorizontal(caption);
  row->Reverse = true;
  auto* panel = new Box(caption, V(1, 20));
  panel->KeepsEnabled = true;
  panel->LayoutPlacement = 16;  // fills its cell, to show it
  auto* first = new Box(caption, V(20, 20));
  auto* last = new Box(caption, V(20, 20));
  for (Box* b2 : {panel, first, last}) row->Add(*b2);
  row->ExecuteLayout(caption, R(0, 0, 199, 19));
  EXPECT_EQ(Cell(*last), R(180, 0, 199, 19));
  EXPECT_EQ(Cell(*first), R(160, 0, 179, 19));
  EXPECT_EQ(Cell(*panel), R(0, 0, 159, 19));
}

TEST_F(FrameLayouts, SwitchShowsOneControl) {
  auto* overlay = new ZLayoutSwitch(Window);
  auto* a = new Box(Window, V(30, 10));
  auto* b = new Box(Window, V(10, 40));
  overlay->Add(*a);
  overlay->Add(*b);
  a->Visible = false;
  EXPECT_EQ(overlay->ExecuteLayout(Window, R(0, 0, 99, 49)), R(0, 0, -1, -1));
  EXPECT_EQ(b->Pos, V(0, 5));  // centred in the whole rectangle (left placement)
  int usedW = 0, usedH = 0, freeW = 0, freeH = 0, gl = 1, gt = 1, gr = 1, gb = 1;
  overlay->GetMinSize(Window, usedW, usedH, freeW, freeH, gl, gt, gr, gb);
  EXPECT_EQ(V(freeW, freeH), V(30, 40));  // hidden controls measured too
  EXPECT_EQ(V(usedW, usedH), V(0, 0));

  overlay->ShowControl(a, 0);
  EXPECT_TRUE(a->Visible);
  EXPECT_FALSE(b->Visible);
  Box stranger(Window, V(1, 1));
  overlay->ShowControl(&stranger, 0);
  EXPECT_FALSE(a->Visible || b->Visible);
  overlay->ShowControl(a, 0);
  overlay->ShowControl(nullptr, 0);
  EXPECT_FALSE(a->Visible || b->Visible);
  EXPECT_EQ(overlay->ExecuteLayout(Window, R(0, 0, 99, 49)), R(0, 0, 99, 49));
}

TEST_F(FrameLayouts, OccupyBorderKeepsDistancesFree) {
  const struct {
    int L, T, Rt, B;
    R Expected;
  } cases[] = {
      {10, 5, 10, 5, R(10, 5, 89, 44)},
      {80, 30, 80, 30, R(80, 30, 80, 30)},  // larger than the rectangle
  };
  for (const auto& c : cases) {
    Box owner(Module.GetRootControl(), V(100, 50));
    auto* border = new ZLayoutOccupyBorder(owner, c.L, c.T, c.Rt, c.B);
    EXPECT_EQ(border->ExecuteLayout(owner, R(0, 0, 99, 49)), c.Expected);
  }
  // The definition's keys, "y2" for the bottom; absent keys keep theirs.
  auto* border = new ZLayoutOccupyBorder(Window, 1, 2, 3, 4);
  ZXmlItem item;
  item.SetAttribute("x1", ZVariant(int32(10)));
  item.SetAttribute("y2", ZVariant(int32(7)));
  border->LoadDefinition(item);
  EXPECT_EQ(border->ExecuteLayout(Window, R(0, 0, 99, 49)), R(10, 2, 96, 42));
  int usedW = 0, usedH = 0, freeW = 50, freeH = 50, gl = 0, gt = 0, gr = 0, gb = 0;
  border->GetMinSize(Window, usedW, usedH, freeW, freeH, gl, gt, gr, gb);
  EXPECT_EQ(V(usedW, usedH), V(13, 9));
  EXPECT_EQ(V(freeW, freeH), V(37, 41));
}

TEST_F(FrameLayouts, CornerControlsAndStrips) {
  Style.Space = 4;
  auto* corner = new ZLayoutCorner(Window);
  EXPECT_EQ(Window.Layouts.GetCount(), 1);  // the strips are the corner's own
  auto* topLeft = new Box(Window, V(20, 10));
  ZXmlItem tl = Target("corner0");
  corner->LoadControlDefinition(*topLeft, tl);
  EXPECT_EQ(corner->ExecuteLayout(Window, R(5, 7, 199, 99)), R(5 + 24, 7 + 14, 199, 99));
  EXPECT_EQ(Cell(*topLeft), R(5, 7, 24, 16));

  // Any case names a target; a new control takes the corner over.
  auto* bottomLeft = new Box(Window, V(6, 6));
  ZXmlItem bl = Target("Corner2");
  corner->LoadControlDefinition(*bottomLeft, bl);
  EXPECT_EQ(corner->Corners[2], bottomLeft);

  // A strip control: the right strip down the right edge.
  auto* side = new Box(Window, V(15, 8));
  ZXmlItem right = Target("RIGHT");
  corner->LoadControlDefinition(*side, right);
  EXPECT_EQ(side->PlacingLayout, &corner->RightStrip);
  EXPECT_EQ(corner->ExecuteLayout(Window, R(0, 0, 199, 99)), R(24, 14, 199 - 19 - 4, 99 - 6 - 4));

  // Unregistering empties the corner, so no freed control is placed.
  delete topLeft;
  EXPECT_EQ(corner->Corners[0], nullptr);
  corner->ExecuteLayout(Window, R(0, 0, 199, 99));

  ZXmlItem wrong = Target("middle");
  try {
    corner->LoadControlDefinition(*bottomLeft, wrong);
    FAIL() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), u"Invalid target for corner layout.");
    EXPECT_EQ(e.GetCode(), 0);
  }
  ZXmlItem none;
  EXPECT_THROW(corner->LoadControlDefinition(*bottomLeft, none), ZException);
}

}  // namespace
}  // namespace ZLayoutCornerTests
