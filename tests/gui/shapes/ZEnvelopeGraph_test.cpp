/*
 * Checks the envelope graph without painting: its pixel mapping, hit tests, point editing, unit
 * axes, change reports and saved state. Most tests set points through the fixture, compute a pixel
 * with PixelOf or PosToX, and then call the graph directly or inject a mouse event with Send.
 * Changes are seen in the envelope itself, in Graph.Contacts and in Log, which gathers the index
 * of each reported item. After a change to ranges, zoom or unit overrides the tests call Zoomed,
 * because the mapping and the axes are refreshed there.
 */
#include "gui/shapes/ZEnvelopeGraph.h"

#include <gtest/gtest.h>

#include "data/ZXmlItem.h"
#include "ZEnvelopeGraphTest.h"
#include "support/ZSTMLDump.h"

namespace ZEnvelopeGraphModelTests {
namespace {

using ZEv = ZSystemEventParams;

class EnvelopeGraphModel : public ZEnvelopeGraphFixture {};

TEST(EnvelopeGraphConstruction, OwnsAnEmptyEnvelopeAndStartsIdle) {
  ZEnvelopeGraph graph;
  ASSERT_NE(graph.GetEnvelope(), nullptr);
  EXPECT_EQ(graph.GetEnvelope()->GetCount(), 0);
  EXPECT_EQ(graph.Flags, ZEnvelopeGraph::OwnEnvelope | ZEnvelopeGraph::ReportAtOnce | ZEnvelopeGraph::FillCurve);
  EXPECT_EQ(graph.MinPointCount, 0);
  EXPECT_EQ(graph.MaxPointCount, 2147483647);
  // Index -1 is what marks a contact as idle. Mode 1 alone does not, since a contact that has just
  // placed a point also has it, with that point's index.
  for (const auto& c : graph.Contacts) {
    EXPECT_EQ(c.Index, -1);
    EXPECT_EQ(c.Mode, 1);
  }
  EXPECT_EQ(graph.UnitsX.Labels.GetCount(), 11);

  // A borrowed envelope survives the graph; without one, change reports
  // and presets do nothing.
  ZEnvelope mine;
  {
    // The envelope lives on the stack and outlasts this scope, so a graph that deleted it on
    // destruction would break the test here.
    ZEnvelopeGraph borrowing;
    borrowing.SetEnvelope(&mine, 0);
    EXPECT_EQ(borrowing.GetPresetEnvelope(), &mine);
  }
  ZEnvelopeGraph none;
  none.SetEnvelope(nullptr, 0);
  none.ExecuteOnChangeEvents();
  none.ExecuteOnChangeEvents(3);
  none.PresetEnvelopeLoaded();
  EXPECT_EQ(none.GetPresetEnvelopeLock(), nullptr);
}

TEST_F(EnvelopeGraphModel, MapsPixelsBothWaysAndFollowsTheZoom) {
  Envelope().MinX = -1;
  Envelope().MaxX = 3;
  Envelope().MinY = 10;
  Envelope().MaxY = 20;
  Graph.Zoomed(Editor);
  const ZRectT<int>& f = Editor.Field;
  EXPECT_DOUBLE_EQ(Graph.PosToX(Editor, f.left, 0), -1);
  EXPECT_DOUBLE_EQ(Graph.PosToX(Editor, f.right, 0), 3);
  EXPECT_DOUBLE_EQ(Graph.PosToY(Editor, f.bottom, 0), 10);
  EXPECT_DOUBLE_EQ(Graph.PosToY(Editor, f.top, 0), 20);
  // The editor's zoom is a fraction of the whole range: with X from -1 to 3, 0.25 maps to -1 +
  // 0.25 * 4 = 0 and 0.5 to -1 + 0.5 * 4 = 1.
  Editor.MinX.Set(0.25);
  Editor.MaxX.Set(0.5);
  Graph.Zoomed(Editor);
  EXPECT_DOUBLE_EQ(Graph.PosToX(Editor, f.left, 0), 0);
  EXPECT_DOUBLE_EQ(Graph.PosToX(Editor, f.right, 0), 1);
  const ZRectT<double> z = Graph.GetZoomRect(Editor);
  EXPECT_DOUBLE_EQ(z.left, 0);
  EXPECT_DOUBLE_EQ(z.right, 1);
  // The rectangle holds values, not pixels: top is the lowest Y and bottom the highest, although
  // the highest is drawn uppermost.
  EXPECT_DOUBLE_EQ(z.top, 10);
  EXPECT_DOUBLE_EQ(z.bottom, 20);
  // A graph that does not follow the X zoom sees the whole range.
  Graph.SetFlag(ZGraph::FollowZoomX, false);
  Graph.Zoomed(Editor);
  EXPECT_DOUBLE_EQ(Graph.PosToX(Editor, f.right, 0), 3);
  EXPECT_DOUBLE_EQ(Graph.GetZoomRect(Editor).right, 3);

  // Snapping goes through the editor's grid in view units.
  Graph.SetFlag(ZGraph::FollowZoomX, true);
  Editor.MinX.Set(0);
  Editor.MaxX.Set(1);
  Graph.Zoomed(Editor);
  Editor.XGridValues.Add(0.5);
  // The last argument asks for snapping. The column at 45 percent stands for -1 + 0.45 * 4 = 0.8,
  // and the grid line at 0.5 pulls it to -1 + 0.5 * 4 = 1.
  EXPECT_DOUBLE_EQ(Graph.PosToX(Editor, f.left + (f.right - f.left) * 45 / 100, 1), 1);
}

// A damaged state can make a range of no width: such a graph hits and
// handles nothing and its mapping divides by nothing.
TEST_F(EnvelopeGraphModel, AnAxisNarrowerThanTheToleranceHitsNothing) {
  SetPoints({{0, 0}, {0.5, 0.5}, {1, 1}});
  // Taken while the axes are sound; once an axis has no width, PixelOfPoint has no usable mapping
  // to work with.
  const ZVector2DT<int> p = PixelOfPoint(1);
  ASSERT_EQ(Graph.PointAtPos(Editor, 0, p.x, p.y), 1);
  for (int axis = 0; axis < 2; ++axis) {
    SCOPED_TRACE(axis);
    if (axis == 0) {
      Envelope().MinX = Envelope().MaxX = 0.5;
    } else {
      // X is restored so that the second round tests Y alone, with a width of 1e-11 that is not
      // zero but still too narrow.
      Envelope().MinX = 0;
      Envelope().MaxX = 1;
      Envelope().MinY = 0.3;
      Envelope().MaxY = 0.3 + 1e-11;
    }
    Graph.Zoomed(Editor);
    EXPECT_EQ(Graph.PointAtPos(Editor, 0, p.x, p.y), -1);
    EXPECT_EQ(Graph.LineAtPos(Editor, 0, p.x, p.y), -1);
    EXPECT_EQ(Graph.PointCurvatureAtPos(Editor, 0, p.x, p.y), -1);
    char left;
    EXPECT_EQ(Graph.PointWidthAtPos(Editor, 0, p.x, p.y, left), -1);
    // A return of 0 means the graph did not handle the event.
    EXPECT_EQ(Send(ZEv::LeftButtonDown, p, ZEv::ButtonLeft), 0);
    EXPECT_EQ(Send(ZEv::LeftDoubleClick, p), 0);
    Graph.PutPoint(Editor, 0, p.x, p.y, 0, 0);
    EXPECT_EQ(Envelope().GetCount(), 3);
    EXPECT_TRUE(Log.Indexes.empty());
  }
}

TEST_F(EnvelopeGraphModel, PutPointRespectsTheMaximumAndLandsOnTheLine) {
  SetPoints({{0, 0}, {1, 1}});
  Envelope().GetItem(0).type = ZEnvelopeItemType::Exponential;
  Envelope().GetItem(0).c = 0.6;
  Envelope().RepairFull();
  Graph.MaxPointCount = 2;
  // With two points and a maximum of two the call adds nothing. It reports nothing either: the log
  // at the end holds a single entry, from the later PutPoint.
  Graph.PutPoint(Editor, 0, 50, 50, 0, 0);
  EXPECT_EQ(Envelope().GetCount(), 2);
  Graph.MaxPointCount = 10;

  // On the curve: the pixel row of the curve at a column, hit as a line.
  const int column = Editor.Field.left + (Editor.Field.right - Editor.Field.left) / 4;
  const double x = Graph.PosToX(Editor, column, 0);
  const double v = Envelope().Get(x);
  // Truncated like PixelOf, so the row only approximates the curve. That the new y still equals v
  // exactly shows it is taken from the curve and not from the pixel.
  const int row = int(Graph.YToPixel(v));
  Graph.PutPoint(Editor, 0, column, row, 0, 1);
  ASSERT_EQ(Envelope().GetCount(), 3);
  EXPECT_DOUBLE_EQ(Envelope().GetItem(1).x, x);
  EXPECT_DOUBLE_EQ(Envelope().GetItem(1).y, v);
  // It takes the settings of the point before it.
  EXPECT_EQ(Envelope().GetItem(1).type, uint32(ZEnvelopeItemType::Exponential));
  EXPECT_EQ(Graph.Contacts[0].Mode, 1);
  EXPECT_EQ(Graph.Contacts[0].Index, 1);
  EXPECT_EQ(Log.Indexes, std::vector<int>({1}));
}

TEST_F(EnvelopeGraphModel, DrawingRightOverARampKeepsOnlyItsEnds) {
  // The pen runs along y = x from the left to the right edge.
  const ZRectT<int>& f = Editor.Field;
  int previous = f.left;
  // The last argument is the column of the previous pen position, and each call replaces the
  // points between the two. The first call has no previous one and passes its own column.
  Graph.ReplacePoints(Editor, 0, f.left, f.bottom, f.left);
  for (int x = f.left + 10; x <= f.right; x += 10) {
    // Rows grow downwards, so the ramp's row is counted up from f.bottom and rounded to a whole
    // pixel.
    const int y = int(std::lround(f.bottom - double(x - f.left) * (f.bottom - f.top) / (f.right - f.left)));
    Graph.ReplacePoints(Editor, 0, x, y, previous);
    previous = x;
  }
  ASSERT_GE(Envelope().GetCount(), 2);
  // Points that lie on the line between their neighbours are dropped while drawing, otherwise
  // every step of 10 pixels would leave one behind.
  EXPECT_LE(Envelope().GetCount(), 3);
  EXPECT_NEAR(Envelope().GetItem(0).x, 0, 1e-9);
  EXPECT_EQ(Graph.Contacts[0].Index, -1);
}

TEST_F(EnvelopeGraphModel, DeletingSparesFixedPointsAndTheMinimum) {
  SetPoints({{0, 0}, {0.5, 0.5}, {1, 1}});
  Envelope().GetItem(1).flags |= ZEnvelopeItem::FixedX;
  ZVector2DT<int> p = PixelOfPoint(1);
  // The three calls use the same pixel and differ only in the rule that applies: first FixedX
  // refuses, then a minimum equal to the count, and with room for one less the point goes.
  EXPECT_FALSE(Graph.DeletePoint(Editor, 0, p.x, p.y));
  Envelope().GetItem(1).flags &= uint8(~ZEnvelopeItem::FixedX);
  Graph.MinPointCount = 3;
  EXPECT_FALSE(Graph.DeletePoint(Editor, 0, p.x, p.y));
  Graph.MinPointCount = 2;
  EXPECT_TRUE(Graph.DeletePoint(Editor, 0, p.x, p.y));
  EXPECT_EQ(Envelope().GetCount(), 2);
}

TEST_F(EnvelopeGraphModel, DrawingOverALockedPointMovesItsValueAndAddsNone) {
  SetPoints({{0, 0}, {0.5, 0.5}, {1, 1}});
  Envelope().GetItem(1).flags |= ZEnvelopeItem::Locked;
  const ZVector2DT<int> p = PixelOfPoint(1);
  Graph.ReplacePoints(Editor, 0, p.x, p.y - 20, p.x);
  ASSERT_EQ(Envelope().GetCount(), 3);
  // The locked point takes the pen's value but keeps its x, and no second point appears beside it.
  EXPECT_NEAR(Envelope().GetItem(1).y, Graph.PosToY(Editor, p.y - 20, 0), 1e-12);
  EXPECT_DOUBLE_EQ(Envelope().GetItem(1).x, 0.5);

  // Erasing leaves it too, and takes the free point under the pen.
  const ZVector2DT<int> q = PixelOfPoint(2);
  Graph.DeletePoints(Editor, 0, p.x, 0, p.x);
  // The pen passes two pixels left of the last point and still takes it, so erasing works with a
  // tolerance. The count falls from 3 to 2 because the locked point stayed.
  Graph.DeletePoints(Editor, 0, q.x - 2, 0, q.x - 2);
  EXPECT_EQ(Envelope().GetCount(), 2);
}

TEST_F(EnvelopeGraphModel, UnitAxesFollowTheOverridesAndSnapping) {
  struct Case {
    int overrideX, overrideY;
    uint8 snapX, snapY;
    int labelsX, labelsY;  // 0: no renderer
  } cases[] = {{16, 0, 0, 0, 16, 0}, {0, 0, 1, 0, 5, 0}, {2, 101, 0, 0, 0, 0}, {0, 16, 0, 1, 0, 5}, {0, 3, 0, 0, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overrideX * 1000 + c.overrideY);
    Envelope().OverrideUnitsX = c.overrideX;
    Envelope().OverrideUnitsY = c.overrideY;
    Envelope().SnapToGridX = c.snapX;
    Envelope().SnapToGridY = c.snapY;
    Graph.Zoomed(Editor);
    EXPECT_EQ(Editor.AxisLock, &Graph.Lock);
    EXPECT_EQ(Editor.XGraphAxisRenderer, c.labelsX ? &Graph.UnitsX : nullptr);
    EXPECT_EQ(Editor.YGraphAxisRenderer, c.labelsY ? &Graph.UnitsY : nullptr);
    if (c.labelsX) {
      ASSERT_EQ(Graph.UnitsX.Labels.GetCount(), c.labelsX);
      EXPECT_EQ(ZSTMLNarrow(Graph.UnitsX.Labels[0]->Content.GetText()), "1");
      EXPECT_EQ(ZSTMLNarrow(Graph.UnitsX.Labels[c.labelsX - 1]->Content.GetText()), std::to_string(c.labelsX));
    }
    if (c.labelsY) {
      EXPECT_EQ(Graph.UnitsY.Labels.GetCount(), c.labelsY);
    }
  }
  // The editor keeps neither lock nor axes of a graph that is gone.
  {
    ZEnvelopeGraph passing;
    passing.GetEnvelope()->OverrideUnitsX = 8;
    ZGraphEditor& other = *new ZGraphEditor(Window, ZStringT<60>("O"));
    other.AddGraph(passing, 1);
    // AddGraph alone has set the axis; no separate call to Zoomed was needed.
    EXPECT_EQ(other.XGraphAxisRenderer, &passing.UnitsX);
    passing.~ZEnvelopeGraph();
    EXPECT_EQ(other.AxisLock, nullptr);
    EXPECT_EQ(other.XGraphAxisRenderer, nullptr);
    // The graph was destroyed by hand above, so a new one is built in its place for the destructor
    // that runs at the end of the scope.
    new (&passing) ZEnvelopeGraph;
  }
}

TEST_F(EnvelopeGraphModel, ChangesReportAtOnceOrOnRelease) {
  SetPoints({{0, 0}, {0.5, 0.5}, {1, 1}});
  const int before = Envelope().ChangeCounter;
  Graph.Contacts[0].Index = 1;
  Graph.Contacts[0].Mode = 1;
  Graph.SetChanged(0);
  EXPECT_EQ(Log.Indexes, std::vector<int>({1}));
  Graph.Contacts[0].Mode = 4;
  Graph.SetChanged(0);
  // Mode 4 reports two points, the contact's own and the one after it.
  EXPECT_EQ(Log.Indexes, std::vector<int>({1, 1, 2}));
  Envelope().GetItem(0).flags |= ZEnvelopeItem::Selected;
  Envelope().GetItem(2).flags |= ZEnvelopeItem::Selected;
  Graph.Contacts[0].Mode = 1;
  Graph.SetChanged(0);
  // With a selection the selected points 0 and 2 are reported instead of the contact's point 1.
  EXPECT_EQ(Log.Indexes, std::vector<int>({1, 1, 2, 0, 2}));
  // The counter rises once per reported item: 1 + 2 + 2 = 5.
  EXPECT_EQ(Envelope().ChangeCounter, before + 5);

  // Reported on release: the counter moves at once, the event comes once.
  Log.Indexes.clear();
  Graph.Flags &= uint8(~ZEnvelopeGraph::ReportAtOnce);
  Envelope().ClearSelection();
  const ZVector2DT<int> p = PixelOfPoint(1);
  Send(ZEv::LeftButtonDown, p, ZEv::ButtonLeft);
  Send(ZEv::MouseMove, p + ZVector2DT<int>(0, -5), ZEv::ButtonLeft);
  Send(ZEv::MouseMove, p + ZVector2DT<int>(0, -10), ZEv::ButtonLeft);
  EXPECT_TRUE(Log.Indexes.empty());
  EXPECT_TRUE(Graph.Contacts[0].Moved);
  EXPECT_EQ(Send(ZEv::LeftButtonUp, p), 1);
  // The single event carries -1 instead of a point index. The second release finds no gesture to
  // end and returns 0.
  EXPECT_EQ(Log.Indexes, std::vector<int>({-1}));
  EXPECT_EQ(Send(ZEv::LeftButtonUp, p), 0);
}

TEST_F(EnvelopeGraphModel, StateRoundTripsTheWholeEnvelope) {
  SetPoints({{0, 0.25}, {0.3, 0.75}, {1, 0.5}});
  Envelope().GetItem(1).SmoothX1 = 0.4;
  ZXmlItem item(ZStringT<60>("graph0"));
  EXPECT_TRUE(Graph.SaveState(item));
  ZEnvelopeGraph other;
  other.LoadState(item);
  ASSERT_EQ(other.GetEnvelope()->GetCount(), 3);
  EXPECT_DOUBLE_EQ(other.GetEnvelope()->GetItem(1).x, 0.3);
  EXPECT_DOUBLE_EQ(other.GetEnvelope()->GetItem(1).SmoothX1, 0.4);
}

}  // namespace
}  // namespace ZEnvelopeGraphModelTests
