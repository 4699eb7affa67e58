#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZEnvelopeGraphMenu.h"
#include "ZEnvelopeGraphTest.h"
#include "support/ZSTMLDump.h"

namespace ZEnvelopeGraphGestureTests {
namespace {

using ZEv = ZSystemEventParams;
using P = ZVector2DT<int>;
constexpr uint8 Left = ZEv::ButtonLeft, Ctrl = ZEv::ModifierCommand, Shift = ZEv::ModifierShift,
                Alt = ZEv::ModifierOption;

class EnvelopeGraphGestures : public ZEnvelopeGraphFixture {
protected:
  // Three points on a roof: (0, 0), (0.5, 1), (1, 0), plain lines.
  void Roof() { SetPoints({{0, 0}, {0.5, 1}, {1, 0}}); }
};

TEST_F(EnvelopeGraphGestures, DraggingAPointMovesItAloneAndReportsItsIndex) {
  Roof();
  Envelope().GetItem(0).flags |= ZEnvelopeItem::Selected;
  const P at = PixelOfPoint(1);
  const P to = PixelOf(0.6, 0.8);
  EXPECT_EQ(Send(ZEv::LeftButtonDown, at, Left), 1);
  EXPECT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeMovePoint);
  EXPECT_EQ(Selected(), 0);  // a single grab replaces the selection
  EXPECT_EQ(Send(ZEv::MouseMove, to, Left), 1);
  EXPECT_EQ(Send(ZEv::LeftButtonUp, to), 1);
  EXPECT_NEAR(Envelope().GetItem(1).x, Graph.PosToX(Editor, to.x, 0), 1e-12);
  EXPECT_NEAR(Envelope().GetItem(1).y, Graph.PosToY(Editor, to.y, 0), 1e-12);
  EXPECT_EQ(Log.Indexes, std::vector<int>({1}));
  EXPECT_EQ(Graph.Contacts[0].Index, -1);

  // Past its neighbour it follows to its new place in the list.
  Log.Indexes.clear();
  Drag(PixelOfPoint(1), {PixelOf(0.9, 0.5)});
  EXPECT_NEAR(Envelope().GetItem(1).x, 0.9, 0.01);
  Send(ZEv::LeftButtonDown, PixelOfPoint(1), Left);
  Send(ZEv::MouseMove, PixelOf(1.0, 0.5) + P(30, 0), Left);
  EXPECT_EQ(Graph.Contacts[0].Index, 1);
  Send(ZEv::LeftButtonUp, P(0, 0));
  EXPECT_LE(Envelope().GetItem(1).x, 1.0);
}

TEST_F(EnvelopeGraphGestures, DraggingASelectionKeepsItsShapeAndFixedCoordinates) {
  SetPoints({{0.1, 0.2}, {0.3, 0.4}, {0.6, 0.3}, {0.9, 0.9}});
  for (int i : {0, 1, 2}) Envelope().GetItem(i).flags |= ZEnvelopeItem::Selected;
  Envelope().GetItem(2).flags |= ZEnvelopeItem::FixedX;
  const P from = PixelOfPoint(1);
  Send(ZEv::LeftButtonDown, from, Left);
  EXPECT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeMoveSelection);
  Send(ZEv::MouseMove, from + P(10, -10), Left);
  Send(ZEv::LeftButtonUp, from + P(10, -10));
  const double dx = Graph.PosToX(Editor, from.x + 10, 0) - Graph.PosToX(Editor, from.x, 0);
  const double dy = Graph.PosToY(Editor, from.y - 10, 0) - Graph.PosToY(Editor, from.y, 0);
  const double grabbedDx = Envelope().GetItem(1).x - 0.3;
  EXPECT_NEAR(Envelope().GetItem(0).x - 0.1, grabbedDx, 1e-12);
  EXPECT_NEAR(Envelope().GetItem(0).y - 0.2, Envelope().GetItem(1).y - 0.4, 1e-12);
  EXPECT_NEAR(grabbedDx, dx, 0.01);
  EXPECT_NEAR(Envelope().GetItem(1).y - 0.4, dy, 0.01);
  EXPECT_DOUBLE_EQ(Envelope().GetItem(2).x, 0.6);  // x fixed
  EXPECT_NEAR(Envelope().GetItem(2).y - 0.3, Envelope().GetItem(1).y - 0.4, 1e-12);
  EXPECT_DOUBLE_EQ(Envelope().GetItem(3).x, 0.9);  // not selected
  // Every selected point is reported.
  EXPECT_EQ(Log.Indexes, std::vector<int>({0, 1, 2}));
}

TEST_F(EnvelopeGraphGestures, FineStepsMoveByATenThousandthOfTheVisibleWidthPerPixel) {
  Roof();
  for (uint8 modifier : {Ctrl, Shift}) {
    SCOPED_TRACE(int(modifier));
    const double x = Envelope().GetItem(1).x, y = Envelope().GetItem(1).y;
    const P at = PixelOfPoint(1);
    Send(ZEv::LeftButtonDown, at, Left);
    Send(ZEv::MouseMove, at + P(1, 0), uint8(Left | modifier));
    EXPECT_TRUE(Graph.Contacts[0].Fine);
    EXPECT_EQ(Graph.GetCursor(Editor, at, nullptr), ZStdCursor::Hollow);
    // Headless, the pointer cannot be held: the move is the new start.
    EXPECT_EQ(Graph.Contacts[0].Last, at + P(1, 0));
    Send(ZEv::MouseMove, at + P(1, 1), uint8(Left | modifier));
    Send(ZEv::LeftButtonUp, at + P(1, 1));
    EXPECT_NEAR(Envelope().GetItem(1).x - x, 0.0001, 1e-12);
    // Down by a pixel, but the top of the range holds it.
    EXPECT_NEAR(Envelope().GetItem(1).y - y, -0.0001, 1e-12);
  }
  // Where the pointer can be moved it is held in place.
  W.System.PointerMovable = true;
  {
    const P at = PixelOfPoint(1);
    Send(ZEv::LeftButtonDown, at, Left);
    Send(ZEv::MouseMove, at + P(3, 0), uint8(Left | Shift));
    EXPECT_EQ(Graph.Contacts[0].Last, at);
    EXPECT_EQ(W.System.Pointer, at + Editor.TotalPos);
    // A touch contact is never held.
    Send(ZEv::LeftButtonUp, at);
    Send(ZEv::LeftButtonDown, at, Left, 2);
    Send(ZEv::MouseMove, at + P(3, 0), uint8(Left | Shift), 2);
    EXPECT_EQ(Graph.Contacts[2].Last, at + P(3, 0));
    Send(ZEv::LeftButtonUp, at, 0, 2);
  }
  W.System.PointerMovable = false;
  // A zoomed view scales the step with the visible width.
  Editor.MinX.Set(0.25);
  Editor.MaxX.Set(0.75);
  Graph.Zoomed(Editor);
  const double x = Envelope().GetItem(1).x;
  const P at = PixelOfPoint(1);
  Drag(at, {at + P(2, 0)}, Shift);
  EXPECT_NEAR(Envelope().GetItem(1).x - x, 0.5 * 2 * 0.0001, 1e-12);
}

TEST_F(EnvelopeGraphGestures, CurvatureHandlesFollowThePointerOrDragRelatively) {
  SetPoints({{0, 0}, {1, 1}});
  Envelope().GetItem(0).type = ZEnvelopeItemType::Free;
  Envelope().RepairFull();
  double hx, hy;
  Graph.GetCurvaturePos(0, hx, hy);
  EXPECT_DOUBLE_EQ(hx, 0.5);
  EXPECT_DOUBLE_EQ(hy, 0.5);
  const P to = PixelOf(0.75, 0.25);
  Drag(PixelOf(0.5, 0.5), {to});
  EXPECT_NEAR(Envelope().GetItem(0).cx, 2 * Graph.PosToX(Editor, to.x, 0) - 1, 1e-12);
  EXPECT_NEAR(Envelope().GetItem(0).c, 2 * Graph.PosToY(Editor, to.y, 0) - 1, 1e-12);
  EXPECT_EQ(Log.Indexes, std::vector<int>({0}));
  EXPECT_EQ(ZSTMLNarrow(Envelope().GetItem(0).GetCurvatureString()).empty(), false);

  // A handle on the curve moves its curvature by 0.005 per pixel up.
  SetPoints({{0, 0}, {1, 1}});
  Envelope().GetItem(0).type = ZEnvelopeItemType::Quadratic;
  Envelope().RepairFull();
  Graph.GetCurvaturePos(0, hx, hy);
  const P handle = PixelOf(hx, hy);
  Send(ZEv::LeftButtonDown, handle, Left);
  EXPECT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeCurvature);
  Send(ZEv::MouseMove, handle + P(0, -10), Left);
  Send(ZEv::LeftButtonUp, handle + P(0, -10));
  // A rising segment counts upwards as negative.
  EXPECT_NEAR(Envelope().GetItem(0).c, -10 * 0.005, 1e-12);
}

// A segment without width or height gives no ratio for that curvature:
// it keeps its value, never a NaN.
TEST_F(EnvelopeGraphGestures, ASegmentWithoutWidthOrHeightKeepsThatCurvature) {
  struct Case {
    double ax, ay, bx, by;
    bool cxKept, cKept;
  } cases[] = {{0.5, 0.2, 0.5, 0.8, true, false}, {0.2, 0.5, 0.8, 0.5, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ax);
    SetPoints({{c.ax, c.ay}, {c.bx, c.by}});
    ZEnvelopeItem& a = Envelope().GetItem(0);
    a.type = ZEnvelopeItemType::Free;
    a.cx = 0.25;
    a.c = 0.25;
    Envelope().RepairFull();
    double hx, hy;
    Graph.GetCurvaturePos(0, hx, hy);
    const P handle = PixelOf(hx, hy);
    Send(ZEv::LeftButtonDown, handle, Left);
    ASSERT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeCurvature);
    Send(ZEv::MouseMove, handle + P(15, -15), Left);
    Send(ZEv::LeftButtonUp, handle + P(15, -15));
    const ZEnvelopeItem& after = Envelope().GetItem(0);
    EXPECT_FALSE(std::isnan(after.cx));
    EXPECT_FALSE(std::isnan(after.c));
    EXPECT_EQ(after.cx == 0.25, c.cxKept);
    EXPECT_EQ(after.c == 0.25, c.cKept);
  }
}

TEST_F(EnvelopeGraphGestures, DraggingALineMovesBothEnds) {
  SetPoints({{0, 0.2}, {1, 0.2}});
  const P at = PixelOf(0.25, 0.2);
  Send(ZEv::LeftButtonDown, at, Left);
  ASSERT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeLine);
  EXPECT_EQ(Graph.GetCursor(Editor, at, nullptr), ZStdCursor::ArrowUD);
  const P to = PixelOf(0.25, 0.5);
  Send(ZEv::MouseMove, to, Left);
  Send(ZEv::LeftButtonUp, to);
  const double y = Graph.PosToY(Editor, to.y, 0);
  EXPECT_NEAR(Envelope().GetItem(0).y, y, 1e-9);
  EXPECT_NEAR(Envelope().GetItem(1).y, y, 1e-9);
  EXPECT_EQ(Log.Indexes, std::vector<int>({0, 1}));
  // With Ctrl: a ten-thousandth of the visible height per pixel.
  const double before = Envelope().GetItem(0).y;
  const P start = PixelOf(0.25, before);
  Send(ZEv::LeftButtonDown, start, Left);
  Send(ZEv::MouseMove, start + P(0, -3), uint8(Left | Ctrl));
  Send(ZEv::LeftButtonUp, start + P(0, -3), Ctrl);
  EXPECT_NEAR(Envelope().GetItem(0).y - before, 3 * 0.0001, 1e-12);
}

TEST_F(EnvelopeGraphGestures, SmoothingWidthsDragWheelAndDoubleClick) {
  Roof();
  const P point = PixelOfPoint(1);
  // Right of the point, beyond the dot: the right width, locked sides.
  const P grip = point + P(7, 0);
  char left = 1;
  ASSERT_EQ(Graph.PointWidthAtPos(Editor, 0, grip.x, grip.y, left), 1);
  EXPECT_FALSE(left);
  Send(ZEv::LeftButtonDown, grip, Left);
  ASSERT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeWidthRight);
  const P to = PixelOf(0.625, 1);
  Send(ZEv::MouseMove, to, Left);
  Send(ZEv::LeftButtonUp, to);
  // Proportional: the area reaches half way to the nearer neighbour.
  const double w = (Graph.PosToX(Editor, to.x, 0) - 0.5) / 0.25;
  EXPECT_NEAR(Envelope().GetItem(1).SmoothX2, w, 1e-12);
  EXPECT_NEAR(Envelope().GetItem(1).SmoothX1, w, 1e-12);

  // One notch, or a trackpad's small delta, is 0.05.
  Log.Indexes.clear();
  EXPECT_EQ(Send(ZEv::MouseWheel, grip, 0, 0, 0, 120), 1);
  EXPECT_NEAR(Envelope().GetItem(1).SmoothX1, w + 0.05, 1e-12);
  EXPECT_EQ(Send(ZEv::MouseWheel, grip, 0, 0, 0, 7), 1);
  EXPECT_NEAR(Envelope().GetItem(1).SmoothX1, w + 0.10, 1e-12);
  EXPECT_EQ(Send(ZEv::MouseWheel, grip, 0, 0, 0, -240), 1);
  EXPECT_NEAR(Envelope().GetItem(1).SmoothX1, w, 1e-12);
  EXPECT_EQ(Log.Indexes, std::vector<int>({1, 1, 1}));
  EXPECT_EQ(Send(ZEv::MouseWheel, grip, Shift, 0, 0, 120), 0);
  EXPECT_EQ(Send(ZEv::MouseWheel, PixelOf(0.25, 0.9), 0, 0, 0, 120), 0);

  // A double click on the width zeroes both sides.
  EXPECT_EQ(Send(ZEv::LeftDoubleClick, grip), 1);
  EXPECT_EQ(Envelope().GetItem(1).SmoothX1, 0);
  EXPECT_EQ(Envelope().GetItem(1).SmoothX2, 0);
}

// Beside a neighbour with the same x the width has nothing to span: it
// keeps its value.
TEST_F(EnvelopeGraphGestures, AWidthBesideANeighbourAtTheSameXKeepsItsValue) {
  SetPoints({{0, 0}, {0.5, 0.5}, {0.5, 0.9}, {1, 0}});
  Envelope().GetItem(1).SmoothX1 = Envelope().GetItem(1).SmoothX2 = 0.3;
  const P grip = PixelOfPoint(1) + P(-7, 0);
  Send(ZEv::LeftButtonDown, grip, Left);
  ASSERT_EQ(Graph.Contacts[0].Index, 1);
  ASSERT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeWidthLeft);
  Send(ZEv::MouseMove, grip + P(-20, 0), Left);
  Send(ZEv::LeftButtonUp, grip + P(-20, 0));
  EXPECT_EQ(Envelope().GetItem(1).SmoothX1, 0.3);
  EXPECT_EQ(Envelope().GetItem(1).SmoothX2, 0.3);
}

TEST_F(EnvelopeGraphGestures, RubberBandsSelectReplaceOrAdd) {
  SetPoints({{0.2, 0.2}, {0.5, 0.5}, {0.8, 0.8}});
  // From empty space below the curve's end up to the left.
  Send(ZEv::LeftButtonDown, PixelOf(0.95, 0.05), Left);
  EXPECT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeRubberBand);
  EXPECT_EQ(Graph.GetCursor(Editor, PixelOf(0.95, 0.05), nullptr), ZStdCursor::Arrow);
  Send(ZEv::MouseMove, PixelOf(0.4, 0.95), Left);
  EXPECT_EQ(Send(ZEv::LeftButtonUp, PixelOf(0.4, 0.95)), 1);
  EXPECT_EQ(Selected(), 2);
  EXPECT_TRUE(Log.Indexes.empty());
  // With Shift the band adds.
  Drag(PixelOf(0.05, 0.05), {PixelOf(0.3, 0.3)}, Shift);
  EXPECT_EQ(Selected(), 3);
  // Without, it replaces.
  Drag(PixelOf(0.05, 0.05), {PixelOf(0.3, 0.3)});
  EXPECT_EQ(Selected(), 1);
  // A point on the border is inside.
  const double bx = Graph.PosToX(Editor, 150, 0), by = Graph.PosToY(Editor, 60, 0);
  SetPoints({{0.1, 0.9}, {bx, by}});
  Drag(P(190, 90), {P(150, 60)});
  EXPECT_EQ(Selected(), 1);
  EXPECT_TRUE(Envelope().GetItem(1).flags & ZEnvelopeItem::Selected);
}

TEST_F(EnvelopeGraphGestures, ALockedPointFallsThroughToTheRubberBand) {
  Roof();
  Envelope().GetItem(1).flags |= ZEnvelopeItem::Locked;
  Send(ZEv::LeftButtonDown, PixelOfPoint(1), Left);
  EXPECT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeRubberBand);
  Send(ZEv::LeftButtonUp, PixelOfPoint(1));
  // Its width is still under the pointer.
  EXPECT_EQ(Graph.GetCursor(Editor, PixelOfPoint(1), nullptr), ZStdCursor::ArrowLR);
}

TEST_F(EnvelopeGraphGestures, DoubleClicksAddRemoveAndReset) {
  Roof();
  // Empty space: a new point, the selection cleared.
  Envelope().GetItem(0).flags |= ZEnvelopeItem::Selected;
  EXPECT_EQ(Send(ZEv::LeftDoubleClick, PixelOf(0.25, 0.9)), 1);
  ASSERT_EQ(Envelope().GetCount(), 4);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Log.Indexes, std::vector<int>({1}));
  // On a point: removed, then one event for the whole envelope.
  Log.Indexes.clear();
  EXPECT_EQ(Send(ZEv::LeftDoubleClick, PixelOfPoint(1)), 1);
  EXPECT_EQ(Envelope().GetCount(), 3);
  EXPECT_EQ(Log.Indexes.back(), -1);
  // On a handle: no curvature.
  Envelope().GetItem(0).type = ZEnvelopeItemType::Free;
  Envelope().GetItem(0).cx = 0.5;
  Envelope().GetItem(0).c = 0.5;
  Envelope().RepairFull();
  double hx, hy;
  Graph.GetCurvaturePos(0, hx, hy);
  Log.Indexes.clear();
  EXPECT_EQ(Send(ZEv::LeftDoubleClick, PixelOf(hx, hy)), 1);
  EXPECT_EQ(Envelope().GetItem(0).cx, 0);
  EXPECT_EQ(Envelope().GetItem(0).c, 0);
  EXPECT_EQ(Log.Indexes, std::vector<int>({0}));
  // Outside the field: not ours.
  EXPECT_EQ(Send(ZEv::LeftDoubleClick, P(Editor.Field.right + 5, 10)), 0);
}

TEST_F(EnvelopeGraphGestures, KeysSelectAllAndDeleteTheSelection) {
  SetPoints({{0, 0}, {0.3, 0.5}, {0.6, 0.2}, {1, 1}});
  Envelope().GetItem(0).flags |= ZEnvelopeItem::FixedX;
  EXPECT_EQ(Send(ZEv::KeyUp, P(0, 0), 0, 0, 'A'), 0);
  EXPECT_EQ(Send(ZEv::KeyUp, P(0, 0), 0, 0, ZEv::KeyDelete), 0);  // nothing selected
  EXPECT_EQ(Send(ZEv::KeyUp, P(0, 0), Ctrl, 0, 'A'), 1);
  EXPECT_EQ(Selected(), 4);
  EXPECT_EQ(Send(ZEv::KeyUp, P(0, 0), 0, 0, ZEv::KeyBackspace), 0);
  EXPECT_EQ(Envelope().GetCount(), 4);
  EXPECT_EQ(Send(ZEv::KeyUp, P(0, 0), 0, 0, ZEv::KeyDelete), 1);
  EXPECT_EQ(Envelope().GetCount(), 1);  // the x-fixed point stays
  EXPECT_EQ(Log.Indexes, std::vector<int>({-1}));
}

TEST_F(EnvelopeGraphGestures, DrawingAndErasingWorkThroughMovesWithTheContactIdle) {
  const ZRectT<int>& f = Editor.Field;
  // Middle button: draws.
  EXPECT_EQ(Send(ZEv::OtherButtonDown, P(f.left + 20, 50), ZEv::ButtonOther), 1);
  EXPECT_EQ(Send(ZEv::MouseMove, P(f.left + 40, 30), ZEv::ButtonOther), 1);
  EXPECT_EQ(Send(ZEv::MouseMove, P(f.left + 60, 70), ZEv::ButtonOther), 1);
  EXPECT_EQ(Graph.Contacts[0].Index, -1);
  EXPECT_EQ(Send(ZEv::OtherButtonUp, P(f.left + 60, 70)), 0);
  EXPECT_EQ(Envelope().GetCount(), 3);
  // Ctrl + left, and left in drawing mode, draw too; plain left moves do not.
  EXPECT_EQ(Send(ZEv::MouseMove, P(f.left + 100, 20), Left), 0);
  Send(ZEv::LeftButtonDown, P(f.left + 100, 20), uint8(Left | Ctrl));
  EXPECT_EQ(Send(ZEv::MouseMove, P(f.left + 120, 20), uint8(Left | Ctrl)), 1);
  EXPECT_EQ(Envelope().GetCount(), 5);
  Envelope().DrawingMode = 1;
  EXPECT_EQ(Graph.GetCursor(Editor, P(10, 10), nullptr), ZStdCursor::Pen);
  Send(ZEv::LeftButtonDown, P(f.left + 150, 60), Left);
  EXPECT_EQ(Send(ZEv::MouseMove, P(f.left + 170, 60), Left), 1);
  EXPECT_EQ(Envelope().GetCount(), 7);
  Envelope().DrawingMode = 0;
  // Ctrl + right: erases what the pen passes.
  EXPECT_EQ(Send(ZEv::RightButtonDown, P(f.left + 10, 50), ZEv::ButtonRight), 0);
  EXPECT_EQ(Send(ZEv::RightButtonDown, P(f.left + 10, 50), uint8(ZEv::ButtonRight | Ctrl)), 1);
  EXPECT_EQ(Send(ZEv::MouseMove, P(f.left + 65, 50), uint8(ZEv::ButtonRight | Ctrl)), 1);
  EXPECT_EQ(Send(ZEv::RightButtonUp, P(f.left + 65, 50), Ctrl), 0);
  EXPECT_EQ(Envelope().GetCount(), 4);
  for (int i = 1; i < Envelope().GetCount(); ++i) EXPECT_LT(Envelope().GetItem(i - 1).x, Envelope().GetItem(i).x);
}

// The right-click menus, answered by a turn that records the enabled rows
// ending the run (their modal results) and clicks the chosen one.
class EnvelopeGraphMenus : public EnvelopeGraphGestures {
protected:
  EnvelopeGraphMenus() {
    W.System.DialogTurn = [this](ZControl& window) {
      auto* menu = dynamic_cast<ZEnvelopeGraphMenu*>(&window);
      if (!menu) return false;
      ++Opened;
      Points.clear();
      for (ZEnvelopeItem* p : menu->Points) Points.push_back(IndexOf(p));
      Insert = menu->Insert;
      Rows.clear();
      ZButton* pick = nullptr;
      for (int i = 0; i < menu->GetChildCount(); ++i) {
        auto* button = dynamic_cast<ZButton*>(menu->GetChild(i));
        if (!button || !button->Enabled) continue;
        const int value = int(button->ClickModalValue);
        if (value != ZEnvelopeGraphMenu::InsertPoints && value != ZEnvelopeGraphMenu::ClearPoints) continue;
        Rows.push_back(value);
        if (value == Choose) pick = button;
      }
      if (pick)
        pick->Click(ZVector2DT<int>());
      else
        menu->EndModal(ZModalCancel);
      return true;
    };
  }
  int IndexOf(const ZEnvelopeItem* p) {
    for (int i = 0; i < Envelope().GetCount(); ++i)
      if (&Envelope().GetItem(i) == p) return i;
    return -1;
  }
  int Opened = 0;
  std::vector<int> Points, Rows;
  char Insert = -1;
  long long Choose = 0;
};

TEST_F(EnvelopeGraphMenus, TheMenuListsThePointsUnderTheClick) {
  SetPoints({{0, 0}, {0.5, 1}, {1, 0}});
  Envelope().GetItem(0).flags |= ZEnvelopeItem::Selected;
  Envelope().GetItem(2).flags |= ZEnvelopeItem::Selected;
  double hx, hy;
  Graph.GetCurvaturePos(0, hx, hy);
  struct Case {
    P at;
    std::vector<int> points;
    char insert;
  } cases[] = {
      {PixelOfPoint(1), {1}, 0},              // a point
      {PixelOfPoint(2), {0, 2}, 0},           // a point of a larger selection
      {PixelOf(hx, hy), {0}, 1},              // a handle
      {PixelOfPoint(1) + P(7, 0), {1}, 1},    // a width
      {PixelOf(0.1, 0.2), {0, 1}, 1},         // a line
      {PixelOf(0.5, 0.2), {0, 2}, 1},         // nothing: the selection
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x * 1000 + c.at.y);
    EXPECT_EQ(Send(ZEv::RightButtonUp, c.at), 1);
    EXPECT_EQ(Points, c.points);
    EXPECT_EQ(Insert, c.insert);
  }
  EXPECT_EQ(Opened, 6);
  // With Shift or Ctrl no menu.
  EXPECT_EQ(Send(ZEv::RightButtonUp, PixelOfPoint(1), Shift), 0);
  EXPECT_EQ(Send(ZEv::RightButtonUp, PixelOfPoint(1), Ctrl), 0);
  EXPECT_EQ(Opened, 6);
  // Drawing mode: the selection, inserting.
  Envelope().DrawingMode = 1;
  Send(ZEv::RightButtonUp, PixelOfPoint(1));
  EXPECT_EQ(Points, std::vector<int>({0, 2}));
  EXPECT_EQ(Insert, 1);
}

TEST_F(EnvelopeGraphMenus, InsertAndClearPoints) {
  SetPoints({{0, 0}, {0.3, 0.5}, {0.6, 0.5}, {1, 1}});
  Envelope().GetItem(0).flags |= ZEnvelopeItem::FixedX;
  Envelope().GetItem(3).flags |= ZEnvelopeItem::Locked;
  // Over nothing, all points: both rows.
  Choose = ZEnvelopeGraphMenu::InsertPoints;
  const P empty = PixelOf(0.45, 0.95);
  Send(ZEv::RightButtonUp, empty);
  EXPECT_EQ(Rows, std::vector<int>({10, 12}));
  ASSERT_EQ(Envelope().GetCount(), 5);
  EXPECT_NEAR(Envelope().GetItem(2).x, Graph.PosToX(Editor, empty.x, 0), 1e-12);
  EXPECT_EQ(Graph.Contacts[0].Index, -1);
  // A full envelope offers no insertion; a point alone offers no insertion.
  Graph.MaxPointCount = 5;
  Choose = 0;
  Send(ZEv::RightButtonUp, PixelOf(0.45, 0.1));
  EXPECT_EQ(Rows, std::vector<int>({12}));
  Graph.MaxPointCount = 100;
  // Clear: locked points go, fixed ones stay; one event for all.
  Log.Indexes.clear();
  Choose = ZEnvelopeGraphMenu::ClearPoints;
  Send(ZEv::RightButtonUp, PixelOf(0.45, 0.1));
  EXPECT_EQ(Envelope().GetCount(), 1);
  EXPECT_TRUE(Envelope().GetItem(0).flags & ZEnvelopeItem::FixedX);
  EXPECT_EQ(Log.Indexes, std::vector<int>({-1}));
  // At the minimum nothing can be cleared.
  Graph.MinPointCount = 1;
  Send(ZEv::RightButtonUp, PixelOf(0.45, 0.1));
  EXPECT_EQ(Rows, std::vector<int>({10}));
}

TEST_F(EnvelopeGraphGestures, CursorsFollowWhatLiesUnderThePointer) {
  Roof();
  Envelope().GetItem(0).type = ZEnvelopeItemType::Free;
  Envelope().RepairFull();
  double hx, hy;
  Graph.GetCurvaturePos(0, hx, hy);
  struct Case {
    P at;
    int buttons;
    int cursor;
  } cases[] = {
      {PixelOfPoint(1), 0, ZStdCursor::Move},
      {PixelOf(hx, hy), 0, ZStdCursor::Link},
      {PixelOfPoint(1) + P(7, 0), 0, ZStdCursor::ArrowLR},
      {PixelOf(0.62, 0.76), 0, ZStdCursor::ArrowUD},
      {PixelOf(0.5, 0.3), 0, ZStdCursor::Arrow},
      {PixelOf(0.5, 0.3), Ctrl, ZStdCursor::Pen},
      {PixelOfPoint(1), Alt, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x * 1000 + c.at.y);
    W.System.Buttons = c.buttons;
    EXPECT_EQ(Graph.GetCursor(Editor, c.at, nullptr), c.cursor);
  }
  W.System.Buttons = 0;
  // While dragging, by mode.
  Send(ZEv::LeftButtonDown, PixelOfPoint(1), Left);
  EXPECT_EQ(Graph.GetCursor(Editor, P(0, 0), nullptr), ZStdCursor::Move);
  // Focus loss ends every contact.
  EXPECT_EQ(Send(ZEv::FocusLost, P(0, 0)), 0);
  EXPECT_EQ(Graph.Contacts[0].Index, -1);
}

// Contact numbers name sixteen records; other numbers are not handled.
TEST_F(EnvelopeGraphGestures, ContactsBeyondTheSixteenAreNotHandled) {
  Roof();
  for (int contact : {16, 20, -1}) {
    SCOPED_TRACE(contact);
    EXPECT_EQ(Send(ZEv::LeftButtonDown, PixelOfPoint(1), Left, contact), 0);
    EXPECT_EQ(Send(ZEv::MouseMove, PixelOf(0.6, 0.5), Left, contact), 0);
    EXPECT_EQ(Send(ZEv::LeftDoubleClick, PixelOf(0.25, 0.9), 0, contact), 0);
    EXPECT_EQ(Send(ZEv::RightButtonUp, PixelOf(0.25, 0.9), 0, contact), 0);
  }
  EXPECT_EQ(Envelope().GetCount(), 3);
  EXPECT_DOUBLE_EQ(Envelope().GetItem(1).x, 0.5);
  // A touch contact doubles the tolerance and keeps its own record.
  const P near = PixelOfPoint(1) + P(9, 0);
  EXPECT_EQ(Graph.PointAtPos(Editor, 0, near.x, near.y), -1);
  EXPECT_EQ(Graph.PointAtPos(Editor, 1, near.x, near.y), 1);
  Send(ZEv::LeftButtonDown, near, Left, 3);
  EXPECT_EQ(Graph.Contacts[3].Index, 1);
  EXPECT_EQ(Graph.Contacts[0].Index, -1);
}

TEST_F(EnvelopeGraphGestures, HelpOnlyForAnInteractiveGraph) {
  ZXmlItem item(ZStringT<60>("help"));
  Graph.GetHelpInfo(item);
  EXPECT_EQ(ZSTMLNarrow(item.GetAttribute("controlname", ZStringT<60>())), "Envelope graph");
  EXPECT_EQ(item.GetSubItemCountRecursive(ZStringT<60>("controlitem")), 6);
  ZXmlItem none(ZStringT<60>("help"));
  Graph.SetFlag(ZGraph::Interactive, false);
  Graph.GetHelpInfo(none);
  EXPECT_EQ(none.GetAttributes().GetCount(), 0);
}

// Every edit holds the envelope's lock exclusively, every look shares it;
// the events fire outside it.
TEST_F(EnvelopeGraphGestures, EditsWriteAndLooksReadUnderTheEnvelopeLock) {
  ZRecordingSynchronizer lock;
  Envelope().Synchronizer = &lock;
  Log.Synchronizer = &lock;
  Roof();
  lock.Shared = lock.Exclusive = 0;
  Graph.GetCursor(Editor, PixelOf(0.3, 0.1), nullptr);
  EXPECT_GT(lock.Shared, 0);
  EXPECT_EQ(lock.Exclusive, 0);
  Drag(PixelOfPoint(1), {PixelOf(0.6, 0.8)});
  EXPECT_GT(lock.Exclusive, 0);
  EXPECT_FALSE(Log.HeldDuringEvent);
  EXPECT_EQ(lock.SharedDepth, 0);
  EXPECT_EQ(lock.ExclusiveDepth, 0);
  Envelope().Synchronizer = nullptr;
}

// A processing thread evaluates the envelope under its lock while points
// are dragged, drawn and deleted.
TEST_F(EnvelopeGraphGestures, AProcessingThreadReadsWhileGesturesRun) {
  ZRWLock lock;
  Envelope().Synchronizer = &lock;
  Roof();
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  ZEnvelope& envelope = Envelope();
  std::thread processing([&] {
    ZEnvelopeComputer computer;
    double out[64];
    computer.Reserve(64);
    while (!stop.load()) {
      computer.TryInitialize(envelope, 1);
      computer.GetIncreasing(out, 0.0, 1.0 / 64, 64);
      rounds.fetch_add(1);
    }
  });
  for (int round = 0; round < 10; ++round) {
    Drag(PixelOfPoint(1), {PixelOf(0.4, 0.7), PixelOf(0.6, 0.9)});
    Send(ZEv::LeftDoubleClick, PixelOf(0.25, 0.95));
    Send(ZEv::OtherButtonDown, P(30, 50), ZEv::ButtonOther);
    Send(ZEv::MouseMove, P(60, 40), ZEv::ButtonOther);
    Send(ZEv::KeyUp, P(0, 0), Ctrl, 0, 'A');
    Send(ZEv::KeyUp, P(0, 0), 0, 0, ZEv::KeyDelete);
    SetPoints({{0, 0}, {0.5, 1}, {1, 0}});
  }
  while (rounds.load() < 10) std::this_thread::yield();
  stop = true;
  processing.join();
  Envelope().Synchronizer = nullptr;
}

}  // namespace
}  // namespace ZEnvelopeGraphGestureTests
