/*
 * Paints an envelope graph into a 200 x 100 headless window and checks the result in three ways:
 * against stored pictures, by single pixels and pixel counts, and by the text left in
 * Editor.CursorText. The fixture's constructor fixes colour, grid and mouse position, a test then
 * sets points and flags, and Paint brings the mapping up to date before drawing. Gestures go
 * through Send, which does not move the idle mouse that Pointer sets. The last part uses the same
 * base fixture to check when documentation is written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ZLocale.h"
#include "data/ZMemoryStream.h"
#include "gui/stml/ZDocumentation.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "ZEnvelopeGraphTest.h"
#include "support/ZSTMLDump.h"
#include "support/ZSnapshotTest.h"

namespace ZEnvelopeGraphPaintTests {
namespace {

using ZEv = ZSystemEventParams;
using P = ZVector2DT<int>;

const std::string SnapshotsDir = std::string(VANDRELL_TESTS_DIR) + "/gui/shapes/snapshots/";
const ZColor Yellow(250, 200, 0, 255);

class EnvelopeGraphPainting : public ZEnvelopeGraphFixture {
public:
  EnvelopeGraphPainting() {
    // Without the grid lines, a graph that paints nothing leaves CountNotBackground at 0, which
    // the tests on axes without width rely on.
    Editor.Options &= ~uint32(ZGraphEditor::ShowXGrid | ZGraphEditor::ShowYGrid);
    // Parks the mouse far outside the editor, so nothing is drawn as hovered until a test calls
    // Pointer itself.
    Pointer(P(-1000, -1000));
    Graph.Color = Yellow;
  }
  // The mouse over an editor pixel.
  void Pointer(P p) { W.System.Pointer = p + Editor.TotalPos; }
  // Zoomed comes first because tests change the envelope's ranges directly, and the pixel mapping
  // takes them over only there.
  void Paint() {
    Graph.Zoomed(Editor);
    W.PaintWhole();
  }
  // Both corners of r are included, so the default rectangle covers all 20000 pixels, the total
  // that CountNotBackground subtracts from.
  int CountColour(ZColor c, ZRectT<int> r = ZRectT<int>(0, 0, 199, 99)) {
    int n = 0;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) n += W.At(x, y) == c;
    return n;
  }
  int CountNotBackground() { return 200 * 100 - CountColour(ZGraphEditorTestWindow::Background()); }
  // Points alternating between low and high, one segment per type from
  // first on.
  void Zigzag(int first, int count) {
    // Mode 1 is the exclusive entry; it is held until the points are complete and repaired, as in
    // SetPoints.
    ZLockerT<1> lock(Envelope().Synchronizer, true, 1);
    Envelope().DeleteAll();
    for (int i = 0; i <= count; ++i) {
      // The points keep a margin at both sides: with a count of 4 they lie at x = 0.04, 0.27, 0.5,
      // 0.73 and 0.96, with y going 0.15, 0.85, 0.15, 0.85, 0.15.
      auto* p = new ZEnvelopeItem(0.04 + 0.92 * i / count, i % 2 ? 0.85 : 0.15, 0.6);
      const int type = first + i;
      // There is one more point than segments, so the last type can run past the enum: Zigzag(7,
      // 6) asks for type 13 at its last point. Such a value falls back to FourthOrder.
      p->type = type < int(ZEnvelopeItemType::Count) ? uint32(type) : uint32(ZEnvelopeItemType::FourthOrder);
      p->cx = 0.4;
      Envelope().AddItem(p);
    }
    Envelope().RepairFull();
  }
};

TEST_F(EnvelopeGraphPainting, PicturesOfCurvesPointsHandlesBandsAndModes) {
  struct Scene {
    const char* name;
    std::function<void(EnvelopeGraphPainting&)> set;
  };
  // The names count types from 1 while Zigzag counts from 0, so "types 8-13" is Zigzag(7, 6). Each
  // scene replaces the points itself.
  const std::vector<Scene> scenes = {
      {"types 1-7", [](EnvelopeGraphPainting& t) { t.Zigzag(0, 7); }},
      {"types 8-13", [](EnvelopeGraphPainting& t) { t.Zigzag(7, 6); }},
      {"fill to base 0.5",
       [](EnvelopeGraphPainting& t) {
         t.SetPoints({{0.05, 0.1}, {0.4, 0.9}, {0.7, 0.3}, {0.95, 0.6}});
         t.Envelope().DefaultY = 0.5;
       }},
      {"no fill",
       [](EnvelopeGraphPainting& t) {
         t.SetPoints({{0.05, 0.1}, {0.4, 0.9}, {0.7, 0.3}, {0.95, 0.6}});
         t.Graph.Flags &= uint8(~ZEnvelopeGraph::FillCurve);
       }},
      {"point states and widths",
       [](EnvelopeGraphPainting& t) {
         t.SetPoints({{0.05, 0.2}, {0.3, 0.7}, {0.55, 0.3}, {0.8, 0.8}, {0.95, 0.5}});
         ZEnvelope& e = t.Envelope();
         e.GetItem(1).flags |= ZEnvelopeItem::Selected;
         e.GetItem(1).SmoothX1 = 0.8;
         e.GetItem(2).flags |= ZEnvelopeItem::Locked;
         e.GetItem(3).flags |= ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY;
         // With LockSides cleared, this point carries two different widths, 0.3 in SmoothX1 and
         // 1.0 in SmoothX2.
         e.GetItem(3).flags &= uint8(~ZEnvelopeItem::LockSides);
         e.GetItem(3).SmoothX1 = 0.3;
         e.GetItem(3).SmoothX2 = 1.0;
       }},
      {"rubber band",
       [](EnvelopeGraphPainting& t) {
         t.SetPoints({{0.05, 0.2}, {0.3, 0.7}, {0.55, 0.3}, {0.8, 0.8}, {0.95, 0.5}});
         t.Graph.Zoomed(t.Editor);
         // The button stays down here so that the band is still open when the loop paints; the
         // loop sends the release.
         t.Send(ZEv::LeftButtonDown, t.PixelOf(0.2, 0.95), ZEv::ButtonLeft);
         t.Send(ZEv::MouseMove, t.PixelOf(0.6, 0.1), ZEv::ButtonLeft);
       }},
      {"drawing mode",
       [](EnvelopeGraphPainting& t) {
         t.Zigzag(0, 5);
         t.Envelope().DrawingMode = 1;
       }},
      {"not interactive",
       [](EnvelopeGraphPainting& t) {
         t.Zigzag(0, 5);
         t.Graph.SetFlag(ZGraph::Interactive, false);
       }},
      {"dark colour",
       [](EnvelopeGraphPainting& t) {
         t.Zigzag(0, 4);
         t.Graph.Color = ZColor(0, 60, 120, 255);
       }},
  };
  ZBitmap strip;
  strip.Create({200 * int(scenes.size()), 100});
  std::vector<std::string> names;
  for (size_t s = 0; s < scenes.size(); ++s) {
    // All scenes share one graph, so whatever a scene may change is put back first. A new scene
    // that touches another setting needs its reset here, or it leaks into the pictures after it.
    Graph.Color = Yellow;
    Graph.Flags |= ZEnvelopeGraph::FillCurve;
    Graph.SetFlag(ZGraph::Interactive, true);
    Envelope().DrawingMode = 0;
    Envelope().DefaultY = 0;
    scenes[s].set(*this);
    Paint();
    // Sent after Paint, since a release before it would end the rubber band and leave it out of
    // the picture.
    Send(ZEv::LeftButtonUp, P(0, 0));
    // Scene s fills columns 200 s to 200 s + 199 of the strip, so the rubber band, at index 5,
    // starts at column 1000.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) strip.At(int(s) * 200 + x, y) = W.At(x, y);
    names.push_back(scenes[s].name);
  }
  ZExpectSnapshot(strip, SnapshotsDir + "envelope_graph.png", names, 4);
}

// Both points share y = 0.5, so the curve is a flat line and, with the fill off, a coloured pixel
// two rows below it belongs to the dot.
TEST_F(EnvelopeGraphPainting, OnlyTheInteractiveGraphShowsDotsHandlesAndBars) {
  Graph.Flags &= uint8(~ZEnvelopeGraph::FillCurve);
  SetPoints({{0.1, 0.5}, {0.9, 0.5}});
  Paint();
  const P dot = PixelOfPoint(0);
  EXPECT_NE(W.At(dot.x, dot.y + 2), ZGraphEditorTestWindow::Background());
  // The bar reaches 8 units left of a point without width.
  EXPECT_NE(W.At(dot.x - 8, dot.y), ZGraphEditorTestWindow::Background());
  const int interactive = CountNotBackground();
  Graph.SetFlag(ZGraph::Interactive, false);
  Paint();
  EXPECT_LT(CountNotBackground(), interactive);
  EXPECT_EQ(W.At(dot.x - 8, dot.y), ZGraphEditorTestWindow::Background());

  // A single point: a dot, no bar.
  Graph.SetFlag(ZGraph::Interactive, true);
  SetPoints({{0.5, 0.5}});
  Paint();
  const P one = PixelOfPoint(0);
  EXPECT_NE(W.At(one.x, one.y), ZGraphEditorTestWindow::Background());
  // Compares with a pixel further along the same row instead of the background, so the check holds
  // whether or not the curve runs through that row.
  EXPECT_EQ(W.At(one.x - 7, one.y), W.At(one.x - 30, one.y));
}

// An axis narrower than 1e-10 paints nothing at all.
TEST_F(EnvelopeGraphPainting, AnAxisWithoutWidthPaintsNothing) {
  SetPoints({{0.1, 0.2}, {0.9, 0.8}});
  Paint();
  // Shows that these points do paint on sound axes, so the zero counts below come from the axes
  // alone.
  EXPECT_GT(CountNotBackground(), 0);
  Envelope().MinY = Envelope().MaxY = 0.5;
  Paint();
  EXPECT_EQ(CountNotBackground(), 0);
  // Y gets its width back before X is reversed, so that only one axis is at fault at a time. A
  // reversed X has width 1 - 2 = -1, which is also below the limit.
  Envelope().MinY = 0;
  Envelope().MaxY = 1;
  Envelope().MinX = 2;
  Envelope().MaxX = 1;  // reversed
  Paint();
  EXPECT_EQ(CountNotBackground(), 0);
}

TEST_F(EnvelopeGraphPainting, TheCursorTextNamesWhatTheMouseWorksOn) {
  SetPoints({{0.1, 0.2}, {0.5, 0.8}, {0.9, 0.4}});
  Envelope().GetItem(1).SmoothX1 = 0.25;
  Graph.Zoomed(Editor);
  const P point = PixelOfPoint(1);
  // Idle over a point: the editor's text of its position.
  Pointer(point);
  Paint();
  // PixelOfPoint truncates while this rounds: the expected text belongs to the point's own
  // position, not to the pixel the mouse is on.
  const ZVector2DT<int> rounded(int(std::lround(Graph.XToPixel(0.5))), int(std::lround(Graph.YToPixel(0.8))));
  EXPECT_EQ(ZSTMLNarrow(Editor.CursorText), ZSTMLNarrow(Editor.GetUnitTextPos(rounded)));
  EXPECT_FALSE(Editor.CursorText.IsEmpty());
  // With a callback, its text.
  Graph.ValueTextCallback = [](ZEnvelopeGraph&, const ZEnvelopeItem& p) {
    return ZStringT<60>(p.y > 0.5 ? "high" : "low");
  };
  Paint();
  EXPECT_EQ(ZSTMLNarrow(Editor.CursorText), "high");
  // Dragging a line: both ends.
  Send(ZEv::LeftButtonDown, PixelOf(0.2, 0.35), ZEv::ButtonLeft);
  // The press lies on the first segment: at x = 0.2, a quarter of the way from 0.1 to 0.5, the
  // line is at 0.2 + 0.25 * 0.6 = 0.35. The idle mouse still rests on point 1, so the held line
  // takes precedence over it.
  ASSERT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeLine);
  Paint();
  EXPECT_EQ(ZSTMLNarrow(Editor.CursorText), "A = low\nB = high");
  Send(ZEv::LeftButtonUp, PixelOf(0.2, 0.35));
  // A width: the percentage.
  Send(ZEv::LeftButtonDown, point + P(-7, 0), ZEv::ButtonLeft);
  // Seven pixels left of the point the press takes its left width handle, and the text shows
  // SmoothX1 = 0.25 as a percentage, although the value callback is still set.
  ASSERT_EQ(Graph.Contacts[0].Mode, ZEnvelopeGraph::ModeWidthLeft);
  Paint();
  EXPECT_EQ(ZSTMLNarrow(Editor.CursorText), ZSTMLNarrow(Locale.PercentsToString(0.25)));
  Send(ZEv::LeftButtonUp, point);
  // Nothing under the pointer: no text.
  Pointer(PixelOf(0.3, 0.05));
  Paint();
  EXPECT_TRUE(Editor.CursorText.IsEmpty());
}

TEST_F(EnvelopeGraphPainting, UnitTextPositionsFollowTheViewAndRanges) {
  Editor.RangeMinX = 10;
  Editor.RangeMaxX = 20;
  Editor.RangeMinY = -1;
  Editor.RangeMaxY = 1;
  Editor.SetPositionCallback([](ZGraphEditor*, const ZVector2DT<double>& p) {
    return ZStringFormatter("{0.3};{1.3}").arg(p.x).arg(p.y).GetString();
  });
  const ZRectT<int>& f = Editor.Field;
  EXPECT_EQ(ZSTMLNarrow(Editor.GetUnitTextPos(P(f.left, f.bottom))), "10.000;-1.000");
  EXPECT_EQ(ZSTMLNarrow(Editor.GetUnitTextPos(P(f.right, f.top))), "20.000;1.000");
  // The left edge now shows the middle of the range: 10 + 0.5 * (20 - 10) = 15. Y is not zoomed
  // and keeps its 1.000 at the top.
  Editor.MinX.Set(0.5);
  EXPECT_EQ(ZSTMLNarrow(Editor.GetUnitTextPos(P(f.left, f.top))), "15.000;1.000");
}

}  // namespace
}  // namespace ZEnvelopeGraphPaintTests

namespace ZEnvelopeGraphDocumentationTests {
namespace {

class EnvelopeGraphDocumentation : public ZEnvelopeGraphFixture {};

// The graph documents its menu window as a sub-window, unless
// documentation is switched off for good.
TEST_F(EnvelopeGraphDocumentation, TheMenuWindowIsDocumentedAsASubWindow) {
  SetPoints({{0, 0}, {1, 1}});
  ZDocumentationContext context;
  ZMemoryStream out;
  context.Output = &out;
  // The switch is global to the process, so its value is put back before the later checks for the
  // sake of other tests.
  const int8 saved = ZWindows::EnableDocumentation;
  ZWindows::EnableDocumentation = 2;
  Graph.ForwardGenerateDoc(Editor, context);
  // The run that must stay silent goes first because both write to the same stream; any output
  // found later then comes from the second call.
  EXPECT_EQ(out.GetSize(), 0);
  ZWindows::EnableDocumentation = 0;
  Graph.ForwardGenerateDoc(Editor, context);
  ZWindows::EnableDocumentation = saved;
  EXPECT_GT(out.GetSize(), 0);
  std::string calls;
  for (const std::string& c : W.System.Calls) calls += c + "\n";
  EXPECT_NE(calls.find("Create EnvelopeMenu"), std::string::npos) << calls;
}

}  // namespace
}  // namespace ZEnvelopeGraphDocumentationTests
