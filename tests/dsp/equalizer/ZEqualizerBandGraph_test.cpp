// The equalizer's band graph in a graph editor, driven by injected pointer
// events: hit tests and cursors, drags (plain, fine, axis locks, width
// editing), handles, the wheel, right-click reset and the band type menu,
// double clicks, the rubber band and its group drag, deferred reports; the
// listening state the graphs write and what the processor builds from it;
// pixel checks of the band painting.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <string>
#include <vector>

#include "dsp/equalizer/ZEqualizerProcessor.h"
#include "gui/ZCursor.h"
#include "gui/views/ZMenu.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZStreamTest.h"

namespace ZEqualizerBandGraphTests {
namespace {

using P = ZVector2DT<int>;
using Ev = ZSystemEventParams;
using Processor = ZEqualizerProcessor<(char)0>;
using Graph = ZEqualizer::BandGraphType;
constexpr int Left = Ev::ButtonLeft, Ctrl = Ev::ModifierCommand, Shift = Ev::ModifierShift, Alt = Ev::ModifierOption;

// The flat test style with the point alphas of the default metrics and a
// settable shape colour.
struct EqualizerStyle : ZFlatTestStyle {
  ZColor Shape{255, 255, 255, 255};
  ZColor GetColor(ZStdColor::Enum colour, ZControl* c, ZControlState::Set state) override {
    if (colour == ZStdColor::Shape) return Shape;
    if (colour == ZStdColor::Green) return ZColor(0, 200, 0, 255);
    return ZFlatTestStyle::GetColor(colour, c, state);
  }
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (metric == ZStyleMetrics::PointGraphAlpha || metric == ZStyleMetrics::PointGraphAxisAlpha)
      return ZStyleMetrics::Defaults[metric];
    return ZFlatTestStyle::GetMetrics(metric);
  }
};

struct Reports : ZEventTarget {
  std::vector<int> Changes, Enables, Selects, MouseDowns;
  void OnChange(ZOnItemParams<int>& p) { Changes.push_back(p.Item); }
  void OnEnable(ZOnItemParams<int>& p) { Enables.push_back(p.Item); }
  void OnSelect(ZOnItemParams<int>& p) { Selects.push_back(p.Item); }
  void OnDown(ZOnSystemEventParams& p) { MouseDowns.push_back(int(p.Data)); }
};

int Brightest(ZColor c) { return std::max({int(c.R), int(c.G), int(c.B)}); }
int Distance(ZColor a, ZColor b) {
  return std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
}

// Four bands of four types over the 200 x 100 field of a plain editor,
// with the auto-listen graph behind the band graph.
class BandGraph : public ::testing::Test {
public:
  BandGraph() {
    Window.Style = &Style;
    Eq.Create(nullptr, 4, 0);
    Eq.Setup(2, 48000.0);
    const int types[4] = {ZFilterType::LowShelf, ZFilterType::Peak, ZFilterType::HighPass, ZFilterType::Notch};
    const double xs[4] = {1.6, 2.5, 3.3, 4.0}, ys[4] = {12.0, -6.0, 0.0, 8.0};
    for (int i = 0; i < 4; ++i) {
      Band(i).type = types[i];
      Band(i).X = xs[i];
      Band(i).Y = ys[i];
      Band(i).Enabled = true;
      Band(i).RefreshProcessing();
    }
    E.AddGraph(Eq.BandGraph, 0);
    E.AddGraph(Eq.AutoListenGraph, 0);
    E.ActualiseState();
    G().OnPointChange.Add(&Heard, &Reports::OnChange);
    G().OnPointEnable.Add(&Heard, &Reports::OnEnable);
    G().OnPointSelect.Add(&Heard, &Reports::OnSelect);
    G().OnPointMouseDown.Add(&Heard, &Reports::OnDown);
    Eq.Initialize();
  }
  Graph& G() { return Eq.BandGraph; }
  ZEqualizerBandPoint& Band(int i) { return Eq.GetBand(i); }
  P At(int i) { return P(int(G().XToPixel(Band(i).X)), int(G().YToPixel(Band(i).Y))); }
  // Where painting puts the band (rounded).
  P Px(int i) {
    return P(int(std::lround(G().XToPixel(Band(i).X))), int(std::lround(G().YToPixel(Band(i).Y))));
  }
  int Send(int32 type, P at, int flags = 0, int pointer = 0, int wheel = 0) {
    Ev e = ZGraphEditorEvent(Window, E, type, at, flags, pointer);
    e.wheelDelta = wheel;
    return E.Event(e);
  }
  void Drag(P from, P to, int flags = 0) {
    Send(Ev::LeftButtonDown, from, Left | flags);
    Send(Ev::MouseMove, to, Left | flags);
    Send(Ev::LeftButtonUp, to, flags);
  }
  int Sections() {
    Eq.TryInitialize();
    return Eq.ActiveSectionCount;
  }

  ZGraphEditorTestWindow W;
  EqualizerStyle Style;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor& E = W.Attach(Window);
  Processor Eq;
  Reports Heard;
};

TEST_F(BandGraph, ThePixelTransformFollowsTheZoom) {
  const ZRectT<int>& f = E.Field;
  EXPECT_DOUBLE_EQ(G().XToPixel(ZEqualizer::MINEQFREQUENCYLOG), f.left);
  EXPECT_DOUBLE_EQ(G().XToPixel(ZEqualizer::MAXEQFREQUENCYLOG), f.right);
  EXPECT_DOUBLE_EQ(G().YToPixel(-24), f.bottom);
  EXPECT_DOUBLE_EQ(G().YToPixel(24), f.top);
  // The middle half of both axes fills the field.
  E.MinX.Set(0.25);
  E.MaxX.Set(0.75);
  E.MinY.Set(0.25);
  E.MaxY.Set(0.75);
  G().Zoomed(E);
  EXPECT_NEAR(G().XToPixel(ZEqualizer::MINEQFREQUENCYLOG + 0.75), f.left, 1e-9);
  EXPECT_NEAR(G().XToPixel(ZEqualizer::MAXEQFREQUENCYLOG - 0.75), f.right, 1e-9);
  EXPECT_NEAR(G().YToPixel(-12), f.bottom, 1e-9);
  EXPECT_NEAR(G().PixelToY(f.top), 12, 1e-9);
  EXPECT_NEAR(G().PixelToX(G().XToPixel(2.0)), 2.0, 1e-12);
}

TEST_F(BandGraph, HitTestsAndCursors) {
  const int r = G().PointRadius, tolerance = 3 * r / 2;
  const P p = At(1);
  EXPECT_EQ(G().PointAtPos(E, p.x + tolerance, p.y - tolerance), 1);
  EXPECT_EQ(G().PointAtPos(E, p.x + tolerance + 1, p.y), -1);
  // Overlapping: the first enabled point wins; among disabled ones the last.
  Band(2).X = Band(1).X;
  Band(2).Y = Band(1).Y;
  EXPECT_EQ(G().PointAtPos(E, p.x, p.y), 1);
  Band(1).Enabled = false;
  EXPECT_EQ(G().PointAtPos(E, p.x, p.y), 2);
  Band(2).Enabled = false;
  EXPECT_EQ(G().PointAtPos(E, p.x, p.y), 2);
  Band(1).Enabled = Band(2).Enabled = true;
  Band(2).X = 3.3;
  Band(2).Y = 0;
  // Cursors: over a point, along its width bar, nowhere; hollow while dragging.
  EXPECT_EQ(G().GetCursor(E, At(1), nullptr), ZStdCursor::Move);
  EXPECT_EQ(G().GetCursor(E, At(1) + P(0, 5), nullptr), ZStdCursor::Move);
  EXPECT_EQ(G().GetCursor(E, P(At(1).x + 30, At(1).y), nullptr), ZStdCursor::ArrowLR);
  EXPECT_EQ(G().GetCursor(E, P(At(1).x, 95), nullptr), -1);
  // A first-order band has no width handle.
  Band(1).type = ZFilterType::LowPass6;
  EXPECT_EQ(G().GetCursor(E, P(At(1).x + 30, At(1).y), nullptr), -1);
  Band(1).type = ZFilterType::Peak;
  // Height handles: only with option 1 and a gain band with dynamics on.
  Band(1).Dynamic.Enabled = true;
  EXPECT_EQ(G().GetCursor(E, P(At(1).x, At(1).y + 20), nullptr), -1);
  G().Options |= Graph::HeightHandles;
  EXPECT_EQ(G().GetCursor(E, P(At(1).x, At(1).y + 20), nullptr), ZStdCursor::ArrowUD);
  G().Options &= ~Graph::HeightHandles;
  Send(Ev::LeftButtonDown, At(1), Left);
  EXPECT_EQ(G().GetCursor(E, P(0, 0), nullptr), ZStdCursor::Hollow);
  Send(Ev::LeftButtonUp, At(1));
  EXPECT_EQ(G().GetCursor(E, P(0, 0), nullptr), -1);
}

TEST_F(BandGraph, DragMovesTheBandAndTheProcessorFollows) {
  const P from = At(1);
  const double x = Band(1).X, y = Band(1).Y;
  EXPECT_EQ(Send(Ev::LeftButtonDown, from, Left), 1);
  EXPECT_EQ(Eq.ActiveBandIndex, 1);
  EXPECT_TRUE(Band(1).Selected);
  EXPECT_EQ(Heard.Selects, std::vector<int>({1}));
  EXPECT_EQ(Heard.MouseDowns, std::vector<int>({1}));
  EXPECT_EQ(Send(Ev::MouseMove, from + P(10, -10), Left), 1);
  EXPECT_NEAR(Band(1).X - x, 10 * G().InverseScaleX, 1e-12);
  EXPECT_NEAR(Band(1).Y - y, -10 * G().InverseScaleY, 1e-12);
  // Immediate reports refresh the processing copies and ask for a rebuild.
  EXPECT_DOUBLE_EQ(Band(1).ProcessingX, Band(1).X);
  EXPECT_TRUE(Eq.NeedsInitialize());
  Sections();
  EXPECT_NEAR(Eq.Sections[1]->Section.frequency, std::pow(10.0, Band(1).X), 1e-6);
  EXPECT_EQ(Send(Ev::LeftButtonUp, from + P(10, -10)), 1);
  EXPECT_EQ(Eq.ActiveBandIndex, -1);
  // Down, the move and the release each reported band 1.
  EXPECT_EQ(Heard.Changes, std::vector<int>({1, 1, 1}));
  // A drag past the range leaves the band at the edge; coming back moves it
  // at once.
  Send(Ev::LeftButtonDown, At(1), Left);
  Send(Ev::MouseMove, P(-400, At(1).y), Left);
  EXPECT_DOUBLE_EQ(Band(1).X, ZEqualizer::MINEQFREQUENCYLOG);
  Send(Ev::MouseMove, P(-399, At(1).y), Left);
  EXPECT_NEAR(Band(1).X, ZEqualizer::MINEQFREQUENCYLOG + G().InverseScaleX, 1e-12);
  Send(Ev::LeftButtonUp, P(-399, At(1).y));
}

TEST_F(BandGraph, FineStepsAndAxisLocks) {
  struct Case {
    int flags;
    double dx, dy;  // expected change per (+1, +1) pixel move, in range fractions or pixels
  };
  const double rx = 3.0, ry = 48.0;
  for (int flags : {0, Ctrl, Shift, Alt, Ctrl | Shift}) {
    SCOPED_TRACE(flags);
    const double x = Band(1).X, y = Band(1).Y;
    Drag(At(1), At(1) + P(2, 2), flags);
    const bool fine = flags & Ctrl;
    const double ex = (flags & Shift) ? 0 : (fine ? rx * 0.0005 * 2 : 2 * G().InverseScaleX);
    const double ey = (flags & Alt) ? 0 : (fine ? -ry * 0.0005 * 2 : 2 * G().InverseScaleY);
    EXPECT_NEAR(Band(1).X - x, ex, 1e-12);
    EXPECT_NEAR(Band(1).Y - y, ey, 1e-12);
  }
  // Fine steps scale with the visible part of a zoomed view; the pointer is
  // held where it can be moved.
  E.MinX.Set(0.25);
  E.MaxX.Set(0.75);
  G().Zoomed(E);
  W.System.PointerMovable = true;
  const double x = Band(2).X;
  const P at = At(2);
  Send(Ev::LeftButtonDown, at, Left);
  Send(Ev::MouseMove, at + P(4, 0), Left | Ctrl);
  EXPECT_EQ(G().Contacts[0].LastPos, at);
  Send(Ev::LeftButtonUp, at);
  EXPECT_NEAR(Band(2).X - x, 3.0 * 0.0005 * 0.5 * 4, 1e-12);
  W.System.PointerMovable = false;
}

TEST_F(BandGraph, AltShiftDragEditsTheWidthAndListensToTheBand) {
  const double q = Band(1).q, x = Band(1).X;
  Send(Ev::LeftButtonDown, At(1), Left | Alt | Shift);
  const P to = At(1) + P(6, -4);
  Send(Ev::MouseMove, to, Left | Alt | Shift);
  EXPECT_NEAR(Band(1).X, G().PixelToX(to.x), 1e-12);
  EXPECT_NEAR(Band(1).q, q - 4 * 0.005, 1e-12);
  EXPECT_EQ(Eq.WidthEditing, 1);
  // Listening to band 1: its difference section alone, no cascades.
  EXPECT_EQ(Sections(), 1);
  EXPECT_EQ(Eq.Sections[0]->Band, &Band(1));
  Send(Ev::LeftButtonUp, to);
  EXPECT_EQ(Eq.WidthEditing, 0);
  EXPECT_EQ(Sections(), 4);
  EXPECT_NE(Band(1).X, x);
  // A band without width moves nothing with Alt and Shift.
  Band(1).type = ZFilterType::HighPass6;
  const double x1 = Band(1).X, y1 = Band(1).Y, q1 = Band(1).q;
  Drag(At(1), At(1) + P(9, 9), Alt | Shift);
  EXPECT_EQ(Band(1).X, x1);
  EXPECT_EQ(Band(1).Y, y1);
  EXPECT_EQ(Band(1).q, q1);
}

TEST_F(BandGraph, WidthHandleAndWheel) {
  // A grab right of the point on its bar: moving right widens.
  const P bar(At(1).x + 25, At(1).y);
  const double q = Band(1).q;
  EXPECT_EQ(Send(Ev::LeftButtonDown, bar, Left), 1);
  EXPECT_EQ(G().Contacts[0].WidthPoint, 1);
  EXPECT_FALSE(G().Contacts[0].Side);
  Send(Ev::MouseMove, bar + P(3, 0), Left);
  Send(Ev::LeftButtonUp, bar + P(3, 0));
  EXPECT_NEAR(Band(1).q, std::min(1.0, q + 3 * 0.005), 1e-12);
  // Left of the point it is reversed.
  Band(1).q = 0.5;
  Drag(P(At(1).x - 25, At(1).y), P(At(1).x - 22, At(1).y));
  EXPECT_NEAR(Band(1).q, 0.5 - 3 * 0.005, 1e-12);
  // One notch: one scaled pixel of the bar; with Ctrl 0.0005.
  Band(1).q = 0.5;
  EXPECT_EQ(Send(Ev::MouseWheel, At(1), 0, 0, 120), 1);
  EXPECT_NEAR(Band(1).q, 0.5 + 1.0 / 40, 1e-12);
  Send(Ev::MouseWheel, At(1), Ctrl, 0, -240);
  EXPECT_NEAR(Band(1).q, 0.5 + 1.0 / 40 - 0.001, 1e-12);
  // Over a band without width the wheel is the editor's.
  Band(1).type = ZFilterType::LowPass6;
  EXPECT_EQ(G().Event(E, ZGraphEditorEvent(Window, E, Ev::MouseWheel, At(1), 0, 0)), 0);
}

TEST_F(BandGraph, HeightHandleDragsResetsAndPaints) {
  G().Options |= Graph::HeightHandles;
  Band(2).Y = -20;  // its width bar away from band 1's handle
  ZEqualizerBandPoint& b = Band(1);
  b.Dynamic.Enabled = true;
  b.Dynamic.Range = 0;
  // Grabbed above the point (one-sided mode: the reversing side): moving up
  // raises the range by a step of u per pixel.
  const P handle(At(1).x, At(1).y - 20);
  EXPECT_EQ(Send(Ev::LeftButtonDown, handle, Left), 1);
  EXPECT_EQ(G().Contacts[0].HeightPoint, 1);
  EXPECT_TRUE(G().Contacts[0].Side);
  Send(Ev::MouseMove, handle + P(0, -4), Left);
  Send(Ev::LeftButtonUp, handle + P(0, -4));
  EXPECT_NEAR(b.Dynamic.Range, 4 * 0.005 * 48, 1e-9);
  // The bar: one-sided upward for a positive range (L = 58, S = 18).
  const ZColor bg = ZGraphEditorTestWindow::Background();
  W.PaintWhole();
  const P p = Px(1);
  const int top = p.y - int(std::lround(b.Dynamic.Range / 48 * 2 * 40 + 18));
  EXPECT_GT(Distance(W.At(p.x + 2, top), bg), 0);
  EXPECT_EQ(W.At(p.x + 2, p.y + 20), bg);
  // The cursor text of a height drag is the height text.
  Send(Ev::LeftButtonDown, handle, Left);
  W.PaintWhole();
  EXPECT_EQ(Narrow(E.CursorText), Narrow(b.GetHeightText()));
  Send(Ev::LeftButtonUp, handle);
  // A right click on the handle sets the range back to 0.
  const P now(At(1).x, At(1).y - 20);
  EXPECT_EQ(Send(Ev::RightButtonDown, now), 1);
  EXPECT_EQ(Send(Ev::RightButtonUp, now), 1);
  EXPECT_EQ(b.Dynamic.Range, 0.0);
}

TEST_F(BandGraph, RightClickResetsTheWidthOrChoosesTheType) {
  Band(0).Selected = Band(1).Selected = true;
  Band(0).q = 0.2;
  Band(1).q = 0.3;
  const P bar(At(1).x + 25, At(1).y);
  EXPECT_EQ(Send(Ev::RightButtonDown, bar), 1);
  EXPECT_EQ(Send(Ev::RightButtonUp, bar), 1);
  EXPECT_DOUBLE_EQ(Band(0).q, ZEqualizerBandPoint::DefaultQ);
  EXPECT_DOUBLE_EQ(Band(1).q, ZEqualizerBandPoint::DefaultQ);
  EXPECT_EQ(Heard.Changes, std::vector<int>({0, 1}));
  // A click on the band queues the type menu; the chosen type is the band's.
  std::vector<long long> ids;
  long long pick = ZFilterType::BandPass;
  W.System.DialogTurn = [&](ZControl& window) {
    auto* menu = dynamic_cast<ZMenu*>(&window);
    if (!menu) return false;
    ids.clear();
    int row = -1;
    for (int i = 0; i < menu->GetCount(); ++i) {
      ids.push_back(menu->GetItem(i).Id);
      if (menu->GetItem(i).Id == pick) row = i;
    }
    menu->Current = row;
    menu->ExecuteSelected();
    return true;
  };
  EXPECT_EQ(Send(Ev::RightButtonDown, At(1)), 1);
  EXPECT_EQ(Send(Ev::RightButtonUp, At(1)), 1);
  ZEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(ids.size(), 10u);
  EXPECT_EQ(Band(1).type, ZFilterType::BandPass);
  EXPECT_TRUE(Eq.NeedsInitialize());
  // A press outside followed by a release over a band queues nothing.
  ids.clear();
  EXPECT_EQ(Send(Ev::RightButtonDown, P(-50, -50)), 0);
  EXPECT_EQ(Send(Ev::RightButtonUp, At(1)), 0);
  ZEventProcessor::Global.ExecuteEvents();
  EXPECT_TRUE(ids.empty());
  W.System.DialogTurn = nullptr;
}

TEST_F(BandGraph, DoubleClicksToggleAndRevive) {
  EXPECT_EQ(Send(Ev::LeftDoubleClick, At(2)), 1);
  EXPECT_FALSE(Band(2).Enabled);
  EXPECT_EQ(Heard.Enables, std::vector<int>({2}));
  EXPECT_EQ(Sections(), 3);
  // A selected group takes the double-clicked band's new state.
  Band(0).Selected = Band(1).Selected = true;
  Heard.Changes.clear();
  EXPECT_EQ(Send(Ev::LeftDoubleClick, At(1)), 1);
  EXPECT_FALSE(Band(0).Enabled);
  EXPECT_FALSE(Band(1).Enabled);
  EXPECT_EQ(Heard.Changes, std::vector<int>({0}));
  Send(Ev::LeftDoubleClick, At(1));
  EXPECT_TRUE(Band(0).Enabled && Band(1).Enabled);
  Band(0).Selected = Band(1).Selected = false;
  // Empty field: the nearest disabled band comes back there, cleared.
  Band(2).q = 0.1;
  Band(2).Order = 3;
  const P spot(150, 20);
  EXPECT_EQ(Send(Ev::LeftDoubleClick, spot), 1);
  EXPECT_TRUE(Band(2).Enabled);
  EXPECT_NEAR(Band(2).X, G().PixelToX(spot.x), 1e-12);
  EXPECT_NEAR(Band(2).Y, G().PixelToY(spot.y), 1e-12);
  EXPECT_DOUBLE_EQ(Band(2).q, ZEqualizerBandPoint::DefaultQ);
  EXPECT_EQ(Band(2).Order, 0);
  EXPECT_EQ(G().Contacts[0].Point, 2);
  Send(Ev::LeftButtonUp, spot);
  EXPECT_EQ(Sections(), 4);
  // With every band on there is nothing to revive.
  EXPECT_EQ(G().Event(E, ZGraphEditorEvent(Window, E, Ev::LeftDoubleClick, P(150, 90), 0, 0)), 0);
}

TEST_F(BandGraph, RubberBandSelectsAndTheGroupMovesWithDeferredReports) {
  G().Options &= ~Graph::NotifyAtOnce;
  EXPECT_EQ(G().Event(E, ZGraphEditorEvent(Window, E, Ev::LeftButtonDown, P(At(1).x - 15, 2), Left, 0)), 0);
  EXPECT_TRUE(G().Contacts[0].RubberBand);
  EXPECT_EQ(Send(Ev::MouseMove, P(At(3).x + 15, 98), Left), 1);
  EXPECT_FALSE(Band(0).Selected);
  EXPECT_TRUE(Band(1).Selected && Band(2).Selected && Band(3).Selected);
  Send(Ev::LeftButtonUp, P(At(3).x + 15, 98));
  // Shift-click deselects one and sends no select report.
  Heard.Selects.clear();
  Send(Ev::LeftButtonDown, At(3), Left | Shift);
  Send(Ev::LeftButtonUp, At(3), Shift);
  EXPECT_FALSE(Band(3).Selected);
  EXPECT_TRUE(Heard.Selects.empty());
  // A band deselected so still follows the drag that goes on.
  const double x3Before = Band(3).X;
  Send(Ev::LeftButtonDown, At(3), Left | Shift);
  Send(Ev::LeftButtonUp, At(3), Shift);
  Send(Ev::LeftButtonDown, At(3), Left | Shift);
  EXPECT_FALSE(Band(3).Selected);
  Send(Ev::MouseMove, At(3) + P(-3, 0), Left);
  Send(Ev::LeftButtonUp, At(3) + P(-3, 0));
  EXPECT_NEAR(Band(3).X - x3Before, -3 * G().InverseScaleX, 1e-12);
  // Dragging one of the two left moves both; reports wait for the release.
  Heard.Changes.clear();
  const double x1 = Band(1).X, x2 = Band(2).X, x3 = Band(3).X;
  Send(Ev::LeftButtonDown, At(1), Left);
  Heard.Changes.clear();
  Send(Ev::MouseMove, At(1) + P(5, 0), Left);
  Send(Ev::MouseMove, At(1) + P(8, 0), Left);
  EXPECT_TRUE(Heard.Changes.empty());
  Send(Ev::LeftButtonUp, At(1));
  EXPECT_EQ(Heard.Changes, std::vector<int>({1, 2}));
  EXPECT_NEAR(Band(2).X - x2, Band(1).X - x1, 1e-12);
  EXPECT_DOUBLE_EQ(Band(3).X, x3);
  // A press with a modifier starts no rubber band; type 17 ends gestures.
  G().Event(E, ZGraphEditorEvent(Window, E, Ev::LeftButtonDown, P(5, 95), Left | Ctrl, 0));
  EXPECT_FALSE(G().Contacts[0].RubberBand);
  G().Event(E, ZGraphEditorEvent(Window, E, Ev::LeftButtonDown, P(5, 95), Left, 3));
  EXPECT_TRUE(G().Contacts[3].RubberBand);
  EXPECT_EQ(Send(Ev::FocusLost, P(0, 0)), 0);
  EXPECT_FALSE(G().Contacts[3].RubberBand);
}

TEST_F(BandGraph, AutoListenWithShiftPlaysTheListenBandPass) {
  EXPECT_FALSE(Eq.AutoListenEnabled);
  const P spot(100, 25);
  EXPECT_EQ(Send(Ev::LeftButtonDown, spot, Left | Shift), 1);
  EXPECT_TRUE(Eq.Listening);
  const double fx = (spot.x - E.Field.left) / double(E.Field.right - E.Field.left);
  EXPECT_NEAR(Eq.ListenFrequency, 20.0 * std::pow(1000.0, fx), 1e-9);
  EXPECT_NEAR(Eq.ListenLevel, (E.Field.bottom - spot.y) / double(E.Field.bottom - E.Field.top), 1e-12);
  ASSERT_EQ(Sections(), 1);
  EXPECT_EQ(Eq.Sections[0]->Section.type, ZFilterType::BandPass);
  EXPECT_NEAR(Eq.Sections[0]->Section.frequency, Eq.ListenFrequency, 1e-9);
  Send(Ev::MouseMove, P(180, 25), Left | Shift);
  EXPECT_GT(Eq.ListenFrequency, 10000.0);
  // The cursor text names the frequency while listening.
  W.PaintWhole();
  EXPECT_GT(E.CursorText.GetLength(), 0);
  Send(Ev::LeftButtonUp, P(180, 25));
  EXPECT_FALSE(Eq.Listening);
  EXPECT_EQ(Sections(), 4);
  // Without Shift and auto-listen off, empty field is the rubber band's.
  EXPECT_EQ(Send(Ev::LeftButtonDown, spot, Left), 0);
  EXPECT_FALSE(Eq.Listening);
  Send(Ev::LeftButtonUp, spot);
  // With auto-listen on, pressing a band plays that band alone, and the
  // painting turns the rubber band off.
  Eq.AutoListenEnabled = true;
  W.PaintWhole();
  EXPECT_EQ(G().Options & Graph::RubberBand, 0);
  Send(Ev::LeftButtonDown, At(2), Left);
  ASSERT_EQ(Sections(), 1);
  EXPECT_EQ(Eq.Sections[0]->Section.type, ZFilterType::LowPass);
  Send(Ev::LeftButtonUp, At(2));
  EXPECT_EQ(Sections(), 4);
  Eq.AutoListenEnabled = false;
  W.PaintWhole();
  EXPECT_NE(G().Options & Graph::RubberBand, 0);
  // The frequency follows the zoom: the left edge of the upper half of the
  // range is 20 x 1000^0.5 Hz.
  E.MinX.Set(0.5);
  Send(Ev::LeftButtonDown, P(E.Field.left, E.Field.bottom), Left | Shift);
  EXPECT_NEAR(Eq.ListenFrequency, 20.0 * std::sqrt(1000.0), 1e-9);
  EXPECT_DOUBLE_EQ(Eq.ListenLevel, 0.0);
  Send(Ev::LeftButtonUp, P(E.Field.left, E.Field.bottom));
}

// A band with a point image draws the image instead of a disc, at its own
// size or stretched, and its size becomes the point size.
TEST_F(BandGraph, BandImages) {
  ZBitmap& image = *Band(1).Bitmap;
  image.Create(ZVector2DT<int>(10, 10));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) image.At(x, y) = ZColor(255, 0, 0, 255);
  W.PaintWhole();
  EXPECT_EQ(G().PointSize, 5);
  const P p = Px(1);
  EXPECT_EQ(W.At(p.x - 4, p.y - 4), ZColor(255, 0, 0, 255));
  EXPECT_EQ(W.At(p.x - 5, p.y + 6), ZGraphEditorTestWindow::Background());
  // A double-density image is drawn at half its size.
  image.PixelScale = 2;
  W.PaintWhole();
  EXPECT_EQ(G().PointSize, 2);
  EXPECT_EQ(W.At(p.x - 2, p.y - 2).R, 255);
  EXPECT_NE(W.At(p.x - 4, p.y - 4), ZColor(255, 0, 0, 255));
}

// Painting: colours by the shape's brightness, faint disabled bands, band
// 0 on top, axis lines, width bars, the ring, the rubber band, the text.
TEST_F(BandGraph, PaintsBandsAxesBarsRingsAndTheRubberBand) {
  const ZColor bg = ZGraphEditorTestWindow::Background();
  W.PaintWhole();
  // Band colours reach 200 in their brightest channel under a white shape
  // colour (the point alpha is 230 of 255), 50 under a black one.
  const P p1 = Px(1);
  EXPECT_NEAR(Brightest(W.At(p1.x, p1.y)), 40 + (200 - 40) * 230 / 255, 3);
  Style.Shape = ZColor(0, 0, 0, 255);
  W.PaintWhole();
  EXPECT_LE(Brightest(W.At(p1.x, p1.y)), 50);
  Style.Shape = ZColor(255, 255, 255, 255);
  // Axis lines: a full-height vertical one, a horizontal one from the left
  // edge to the band only.
  W.PaintWhole();
  EXPECT_GT(Distance(W.At(p1.x, 1), bg), 0);
  EXPECT_GT(Distance(W.At(2, p1.y), bg), 0);
  const P p3 = Px(3);
  Band(3).type = ZFilterType::HighPass6;
  W.PaintWhole();
  EXPECT_EQ(W.At(p3.x + 12, p3.y), bg);
  Band(3).type = ZFilterType::Notch;
  // A disabled band is faint and has no axis lines.
  Band(3).Enabled = false;
  W.PaintWhole();
  EXPECT_LT(Distance(W.At(p3.x, p3.y), bg), 40);
  EXPECT_GT(Distance(W.At(p3.x, p3.y), bg), 0);
  EXPECT_EQ(W.At(p3.x, 1), bg);
  Band(3).Enabled = true;
  // Width bars: both sides at q (L = 58, S = 18 here), one-sided halves.
  Band(1).q = 1.0;
  W.PaintWhole();
  EXPECT_GT(Distance(W.At(p1.x + 58, p1.y), bg), 0);
  EXPECT_GT(Distance(W.At(p1.x - 58, p1.y), bg), 0);
  EXPECT_EQ(W.At(p1.x + 61, p1.y), bg);
  G().Options |= Graph::WidthOneSided | Graph::WidthLeft | Graph::WidthRight;
  W.PaintWhole();
  EXPECT_GT(Distance(W.At(p1.x + 58, p1.y), bg), 0);
  EXPECT_EQ(W.At(p1.x - 58, p1.y + 1), bg);
  Band(1).q = 0.5;
  W.PaintWhole();
  EXPECT_GT(Distance(W.At(p1.x + 18, p1.y + 2), bg), 0);
  EXPECT_GT(Distance(W.At(p1.x - 18, p1.y + 2), bg), 0);
  EXPECT_EQ(W.At(p1.x + 40, p1.y), bg);
  G().Options = 0x7B7E;
  // Band 0 lies on top of band 1 where they meet.
  Band(1).X = Band(0).X;
  Band(1).Y = Band(0).Y;
  W.PaintWhole();
  const ZColor both = W.At(Px(0).x, Px(0).y);
  Band(1).Enabled = false;
  W.PaintWhole();
  EXPECT_LE(Distance(both, W.At(Px(0).x, Px(0).y)), 30);
  Band(1).Enabled = true;
  Band(1).X = 2.5;
  Band(1).Y = -6;
  // A selected band gets a ring between r and r + 8, from the cached mask.
  W.PaintWhole();
  const ZColor plain = W.At(p1.x + 9, p1.y - 9);
  Send(Ev::LeftButtonDown, p1, Left);
  W.PaintWhole();
  EXPECT_GT(Distance(W.At(p1.x + 9, p1.y - 9), plain), 5);
  EXPECT_EQ(G().SelectionMask.GetWidth(), 2 * 16 + 1);
  // The drag's text: position and width, next to the band.
  EXPECT_NE(Narrow(E.CursorText).find("\nQ 3.22"), std::string::npos) << Narrow(E.CursorText);
  EXPECT_EQ(E.CursorTextPos, p1);
  Send(Ev::LeftButtonUp, p1);
  // The rubber band: a green fill with a dark outline.
  Send(Ev::LeftButtonDown, P(100, 80), Left);
  Send(Ev::MouseMove, P(120, 95), Left);
  W.PaintWhole();
  const ZColor inside = W.At(110, 88);
  EXPECT_GT(inside.G, inside.R + 20);
  EXPECT_LT(Brightest(W.At(110, 80)), 20);
  Send(Ev::LeftButtonUp, P(120, 95));
}

// The combined response through the curve painter: a +6 dB peak at 1 kHz
// filled down to 0 dB under a line, -200 dB at and above half the sample
// rate, both vertical ranges, the rainbow's base colour with the shared
// switch on.
TEST(ZEqualizerResponsePaint, CurveFillNyquistAndRanges) {
  ZGraphEditorTestWindow w;
  EqualizerStyle style;
  ZControl window{w.Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor& e = w.Attach(window);
  window.Style = &style;
  Processor eq;
  eq.Create(nullptr, 6, 0);
  eq.Setup(2, 16000.0);
  for (int i = 0; i < 6; ++i) eq.GetBand(i).Enabled = false;
  ZEqualizerBandPoint& band = eq.GetBand(1);
  band.Enabled = true;
  band.type = ZFilterType::Peak;
  band.X = 3.0;
  band.Y = 6.0;
  band.RefreshProcessing();
  auto& curve = eq.ResponseGraphs[0];
  e.AddGraph(curve, 1);
  e.ActualiseState();
  const ZColor bg = ZGraphEditorTestWindow::Background();
  const auto row = [&](double db) { return int(std::lround(curve.YToPixel(db))); };
  const auto column = [&](double hz) { return int(std::lround(curve.XToPixel(std::log10(hz)))); };
  struct Case {
    const char* name;
    bool symmetric;
    double* range;
    double low, high;
  };
  double twelve = 12.0;
  const Case cases[] = {{"default +-24 dB", true, nullptr, -24, 24},
                        {"the range variable", true, &twelve, -12, 12},
                        {"the stored limits", false, nullptr, -60, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eq.SymmetricRange = c.symmetric;
    eq.ResponseRange = c.range;
    w.PaintWhole();
    EXPECT_DOUBLE_EQ(curve.ActualMinY, c.low);
    EXPECT_DOUBLE_EQ(curve.ActualMaxY, c.high);
    const int x = column(1000);
    // The line at +6 dB, the fill between it and 0 dB, nothing above.
    EXPECT_GT(Distance(w.At(x, row(6.0)), bg), 100);
    const ZColor fill = w.At(x, (row(6.0) + row(0.0)) / 2 + 1);
    EXPECT_GT(Distance(fill, bg), 20);
    EXPECT_LT(Distance(fill, bg), 100);
    EXPECT_EQ(w.At(x, row(6.0) - 4), bg);
    // Above 8 kHz the curve lies on the bottom edge, the fill reaching it
    // from 0 dB.
    const int high = column(12000);
    EXPECT_GT(Distance(w.At(high, e.Field.bottom), bg), 100);
    EXPECT_GT(Distance(w.At(high, (row(0.0) + e.Field.bottom) / 2), bg), 20);
    EXPECT_EQ(w.At(high, row(0.0) - 3), bg);
    EXPECT_DOUBLE_EQ(curve.GetValue(std::log10(8000.0)), -200.0);
  }
  // The shared colourful switch: the rainbow's base colour is the graph
  // colour, which the software drawer fills a curve with.
  eq.SymmetricRange = true;
  eq.ResponseRange = nullptr;
  w.PaintWhole();
  const int x = column(1000);
  const ZColor plain = w.At(x, (row(6.0) + row(0.0)) / 2 + 1);
  const bool on = true;
  curve.Rainbow = &on;
  w.PaintWhole();
  EXPECT_EQ(w.At(x, (row(6.0) + row(0.0)) / 2 + 1), plain);
  curve.Rainbow = nullptr;
}

}  // namespace
}  // namespace ZEqualizerBandGraphTests
