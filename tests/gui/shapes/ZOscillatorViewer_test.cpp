// The oscillator viewer: what it draws at several sizes (drawing calls and
// pixels of the software drawer), the phase it edits by dragging, the wheel
// and a double click, and the table read it paints with.
#include "gui/shapes/ZOscillatorViewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ZLocale.h"
#include "dsp/ZGraphColors.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "plugin/ZOscillatorTransformation.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZDrawerLogText.h"
#include "support/ZFontTest.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZOscillatorViewerTests {
namespace {

using P = ZVector2DT<int>;
constexpr int N = ZOscillator::TableSize;

std::string Narrow(const ZStringT<60>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
  return out;
}

// The reads the kernels must agree with: index and fraction of 8192 p,
// neighbours through the guard samples.
float ScalarRead(const float* t, double p, bool cubic) {
  const double x = (p - std::floor(p)) * N;
  int i = int(x);
  const double f = x - i;
  i %= N;
  if (!cubic) return float(t[i] + f * (double(t[i + 1]) - t[i]));
  const double y0 = t[i - 1], y1 = t[i], y2 = t[i + 1], y3 = t[i + 2];
  return float(0.5 * (2 * y1 + (y2 - y0) * f + (2 * y0 - 5 * y1 + 4 * y2 - y3) * f * f +
                      (3 * (y1 - y2) + y3 - y0) * f * f * f));
}

// Records the calls of a paint with a fixed shape colour.
class Recorder : public ZDrawer {
public:
  ZColor GetColor(ZStdColor::Enum c) override { return c == ZStdColor::Red ? ZColor(255, 0, 0, 255) : Shape; }
  ZFont* GetFont(ZStdFont::Enum) override { return &Text.Font; }
  int ConvertStandardX(int v) override { return v * 2; }
  void Line(const P& from, const P& to, const ZLineParams& params) override {
    Log.push_back("line " + std::to_string(from.x) + "," + std::to_string(from.y) + "-" + std::to_string(to.x) + "," +
                  std::to_string(to.y) + " w" + std::to_string(params.Width) + " " + ZLogText(params.Color));
  }
  void PaintHorizontalGraph(ZPolygonT<ZVector2DT<double>>& p, int baseY, ZGraphColors& colours, ZColorOp::Enum op,
                            const P&) override {
    Log.push_back("fill " + std::to_string(p.GetCount()) + " to " + std::to_string(baseY) + " " +
                  ZLogText(colours.GetColor(0)) + (op == ZColorOp::AlphaBlend ? "" : " op"));
    Fill = p;
  }
  void PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double>>& p, const ZLineParams& params, const P&) override {
    Log.push_back("curve " + std::to_string(p.GetCount()) + " w" + std::to_string(params.Width) + " " +
                  ZLogText(params.Color));
    Curve = p;
  }
  void FillRectangle(ZRectT<int> r, ZColor c, ZColorOp::Enum) override {
    Log.push_back("rect " + ZLogText(r) + " " + ZLogText(c));
  }
  void AlignedTextOutCore(ZFont&, ZRectT<int> r, const ZStringT<60>& text, ZSet<char> flags, ZColor c,
                          ZColorOp::Enum) override {
    Log.push_back("text " + ZLogText(r) + " " + Narrow(text) + " f" + std::to_string(int(flags.GetBits())) + " " +
                  ZLogText(c));
  }
  ZColor Shape = ZColor(10, 20, 30, 255);
  ZSyntheticFont Text;
  std::vector<std::string> Log;
  ZPolygonT<ZVector2DT<double>> Fill, Curve;
};

class OscillatorViewer : public ZControlPixelsTest {
protected:
  void SetUp() override {
    ZControlPixelsTest::SetUp();
    Viewer = new ZOscillatorViewer(Window, ZStringT<60>("Viewer"), Oscillator);
    Place(Viewer, ZRectT<int>(0, 0, Width - 1, Height - 1));
    Viewer->OnChange.Add(&Changes, &ChangeCount::On);
  }
  void TearDown() override {
    ZOscillator::ShowHighlightPosition = true;
    ZControlPixelsTest::TearDown();
  }
  // The viewer's client area at (0, 0) of the given size.
  void Client(int w, int h) { Viewer->ClientRect = ZRectT<int>(0, 0, w - 1, h - 1); }
  std::vector<std::string> PaintLog(Recorder& d) {
    d.Log.clear();
    Viewer->Paint(d);
    return d.Log;
  }
  int Send(int type, P pos, uint8 flags = 0, int wheel = 0) {
    ZSystemEventParams e;
    e.type = type;
    e.position = pos + Viewer->TotalPos;
    e.flags = flags;
    e.wheelDelta = wheel;
    return Viewer->Event(e);
  }
  struct ChangeCount : ZEventTarget {
    void On(ZOnNotifyParams&) { ++Count; }
    int Count = 0;
  };

  ZOscillator Oscillator;
  ZOscillatorViewer* Viewer = nullptr;
  ChangeCount Changes;
  double Phase = 0;
};

TEST_F(OscillatorViewer, SizeCursorAndTableAtConstruction) {
  int w = 0, h = 0;
  Viewer->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 92);
  EXPECT_EQ(Viewer->DetectResizability().GetBits(), 3);
  EXPECT_EQ(Narrow(Viewer->ID), "Viewer");
  EXPECT_EQ(&Viewer->GetOscillator(), &Oscillator);
  ASSERT_NE(Viewer->GetInterpolator().Table, nullptr);

  EXPECT_NE(Viewer->GetCursor(P(5, 5), nullptr), ZStdCursor::ArrowLR);
  Viewer->Phase = &Phase;
  EXPECT_EQ(Viewer->GetCursor(P(5, 5), nullptr), ZStdCursor::ArrowLR);
  Send(ZSystemEventParams::LeftButtonDown, P(5, 5));
  EXPECT_EQ(Viewer->GetCursor(P(5, 5), nullptr), ZStdCursor::Hollow);
  Send(ZSystemEventParams::LeftButtonUp, P(5, 5));
  EXPECT_EQ(Viewer->GetCursor(P(5, 5), nullptr), ZStdCursor::ArrowLR);
}

// Colours from the shape colour's alpha; below 11 x 12 only the centre
// line (and the highlight line) are drawn.
TEST_F(OscillatorViewer, DrawsTheCentreLineAreaCurveAndHighlightAtEachSize) {
  Recorder d;
  Oscillator.HighlightPosition = 2.25;
  struct Case {
    int w, h, alpha;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {10, 12, 255, {"line 5,5-4,5 w1 0a141e50", "rect (5,1,5,10) 0a141e4e"}},
      {11, 11, 255, {"line 5,5-5,5 w1 0a141e50", "rect (5,1,5,9) 0a141e4e"}},
      {11, 12, 255, {"line 5,5-5,5 w1 0a141e50", "fill 1 to 5 0a141e64", "curve 1 w6 0a141ec8",
                     "rect (5,1,5,10) 0a141e4e"}},
      {200, 80, 255, {"line 5,39-194,39 w1 0a141e50", "fill 190 to 39 0a141e64", "curve 190 w6 0a141ec8",
                      "rect (53,1,53,78) 0a141e4e"}},
      {200, 80, 128, {"line 5,39-194,39 w1 0a141e28", "fill 190 to 39 0a141e32", "curve 190 w6 0a141e64",
                      "rect (53,1,53,78) 0a141e27"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    d.Shape.A = uint8(c.alpha);
    Client(c.w, c.h);
    EXPECT_EQ(PaintLog(d), c.log);
  }
  // Nothing at all in an empty client area.
  Viewer->ClientRect = ZRectT<int>(0, 0, -1, 10);
  EXPECT_TRUE(PaintLog(d).empty());

  // A negative position, or the global switch off, draws no line.
  d.Shape.A = 255;
  Client(200, 80);
  Oscillator.HighlightPosition = -1;
  EXPECT_EQ(PaintLog(d).size(), 3u);
  Oscillator.HighlightPosition = 0.5;
  ZOscillator::ShowHighlightPosition = false;
  EXPECT_EQ(PaintLog(d).size(), 3u);
  ZOscillator::ShowHighlightPosition = true;
  EXPECT_EQ(PaintLog(d).back(), "rect (100,1,100,78) 0a141e4e");
  // 1 stays at the right end.
  Oscillator.HighlightPosition = 1;
  EXPECT_EQ(PaintLog(d).back(), "rect (195,1,195,78) 0a141e4e");
}

// The points follow the edited shape of either form read linearly once
// per column:
// x from left + 5, y around the middle of the inner height.
TEST_F(OscillatorViewer, PointsFollowTheEditedShapeOfSineSawAndHarmonics) {
  Recorder d;
  // Shape values; -1 the harmonics form (fundamental and a third harmonic).
  for (double shape : {ZOscillator::Sine, ZOscillator::Saw, -1.0}) {
    SCOPED_TRACE(shape);
    if (shape >= 0) {
      Oscillator.EditedNormal.Value = shape;
    } else {
      Oscillator.Mode = ZOscillatorMode::Harmonics;
      Oscillator.EditedHarmonics.Magnitudes[2] = 0.7f;
    }
    std::vector<float> table(N + 3);
    Oscillator.RenderEdited(table.data() + 1);
    table[0] = table[N];
    table[N + 1] = table[1];
    table[N + 2] = table[2];
    Viewer->ClientRect = ZRectT<int>(3, 2, 132, 61);  // w 128, h 58
    PaintLog(d);
    ASSERT_EQ(d.Curve.GetCount(), 120);
    ASSERT_EQ(d.Fill.GetCount(), 120);
    const int g = 25, yc = 60 - g - 4;
    for (int i = 0; i < 120; ++i) {
      EXPECT_EQ(d.Curve[i].x, 8 + i);
      EXPECT_NEAR(d.Curve[i].y, yc - ScalarRead(table.data() + 1, i / 120.0, false) * g, 1e-3) << i;
      EXPECT_EQ(d.Fill[i].y, d.Curve[i].y);
    }
    // The viewer's own table holds the cycle with its guards.
    const float* t = Viewer->GetInterpolator().Table;
    EXPECT_EQ(t[-1], t[N - 1]);
    EXPECT_EQ(t[N], t[0]);
    EXPECT_EQ(t[N + 1], t[1]);
  }
  // The sine peaks a quarter in, at the top of the curve's band.
  Oscillator.Mode = ZOscillatorMode::Normal;
  Oscillator.EditedNormal.Value = ZOscillator::Sine;
  PaintLog(d);
  EXPECT_NEAR(d.Curve[30].y, 31 - 25, 1e-3);
  EXPECT_NEAR(d.Curve[90].y, 31 + 25, 1e-3);
}

// The depth shows only above 1e-8 (the render keeps it only with a
// custom sample).
TEST_F(OscillatorViewer, CustomSampleDepthText) {
  Recorder d;
  Client(200, 80);
  Oscillator.Normal.CustomSampleAvailable = true;
  for (double depth : {0.0, 1e-8, 0.5}) {
    SCOPED_TRACE(depth);
    Oscillator.EditedNormal.CustomSampleDepth = depth;
    const std::vector<std::string> log = PaintLog(d);
    if (depth <= 1e-8) {
      EXPECT_EQ(log.size(), 3u);
    } else {
      ASSERT_EQ(log.size(), 4u);
      EXPECT_EQ(log[3], "text (1,1,198,78) Custom sample depth: " + Narrow(Locale.PercentsToString(0.5)) +
                            " f4 ff0000ff");
    }
  }
}

// Through the software drawer: black before, the centre line alone in a
// small area, the sine's and the saw's curves at their rows, the highlight
// column.
class PixelDrawer : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  ZColor GetColor(ZStdColor::Enum) override { return ZColor(255, 255, 255, 255); }
  int ConvertStandardX(int v) override { return v; }
};

TEST_F(OscillatorViewer, PixelsOfTheSoftwareDrawer) {
  ZBitmap bitmap;
  bitmap.Create({200, 80});
  PixelDrawer drawer(&bitmap);
  const auto paint = [&](int w, int h) {
    bitmap.Fill(ZColor(0, 0, 0, 255));
    Client(w, h);
    Viewer->Paint(drawer);
  };
  const auto lit = [&](int x, int y) { return bitmap.At(x, y).R; };

  // 10 x 11: the centre line from x 5 to 4 at row 5 and nothing else.
  Oscillator.HighlightPosition = -1;
  paint(10, 11);
  int litCount = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 200; ++x)
      if (lit(x, y)) {
        ++litCount;
        EXPECT_EQ(y, 5);
        EXPECT_NEAR(lit(x, y), 80, 1);
      }
  EXPECT_GE(litCount, 1);
  EXPECT_LE(litCount, 2);

  // 200 x 80: g 35, the curve's middle row 39 (also the centre line).
  for (double shape : {ZOscillator::Sine, ZOscillator::Saw}) {
    SCOPED_TRACE(shape);
    Oscillator.EditedNormal.Value = shape;
    paint(200, 80);
    const float* t = Viewer->GetInterpolator().Table;
    for (int i : {10, 47, 95, 140, 170}) {
      const int x = 5 + i;
      const double y = 39 - ScalarRead(t, i / 190.0, false) * 35;
      // The curve's pixel is the brightest of its column.
      int best = 0;
      for (int r = 1; r < 80; ++r)
        if (lit(x, r) > lit(x, best)) best = r;
      EXPECT_NEAR(best, y, 1.01) << i;
      // Between the curve and the centre line lies the fill (about 100 of
      // 255), outside it nothing.
      if (std::fabs(y - 39) > 6) {
        EXPECT_NEAR(lit(x, (int(y) + 39) / 2), 100, 3) << i;
        EXPECT_EQ(lit(x, y < 39 ? 1 : 78), 0) << i;
      }
    }
    // Nothing left of x 5 or right of x 194 but the centre line's ends.
    for (int y = 0; y < 80; ++y) {
      EXPECT_EQ(lit(2, y), 0);
      EXPECT_EQ(lit(197, y), 0);
    }
  }
  // The highlight at 2.25: a line a quarter in (x 5 + 48), top + 1 to
  // bottom - 1; a negative one draws none.
  Oscillator.EditedNormal.Value = ZOscillator::Sine;
  Oscillator.HighlightPosition = 2.25;
  paint(200, 80);
  EXPECT_EQ(lit(53, 0), 0);
  EXPECT_EQ(lit(53, 79), 0);
  EXPECT_NEAR(lit(53, 70), 78, 2);
  Oscillator.HighlightPosition = -1;
  paint(200, 80);
  EXPECT_EQ(lit(53, 70), 0);
}

TEST_F(OscillatorViewer, DragMovesThePhaseByTheWidthAndPutsThePointerBack) {
  Viewer->ClientRect = ZRectT<int>(0, 0, Width - 1, Height - 1);  // 120 wide
  // Without a phase the viewer leaves the buttons to the default handling.
  Send(ZSystemEventParams::LeftButtonDown, P(50, 30));
  EXPECT_FALSE(Viewer->Dragging);
  EXPECT_EQ(Send(ZSystemEventParams::MouseMove, P(80, 30)), 0);

  Viewer->Phase = &Phase;
  Phase = 0.25;
  System.PointerMovable = true;
  System.Pointer = P(50, 30);
  EXPECT_NE(Send(ZSystemEventParams::LeftButtonDown, P(50, 30)), 0);
  EXPECT_TRUE(Viewer->Dragging);
  EXPECT_EQ(Viewer->DragAnchor, P(50, 30));
  EXPECT_NE(Send(ZSystemEventParams::MouseMove, P(62, 34)), 0);
  EXPECT_DOUBLE_EQ(Phase, 0.35);
  EXPECT_EQ(Changes.Count, 1);
  // The pointer went back to the anchor, which stays.
  EXPECT_EQ(System.Pointer, P(50, 30));
  EXPECT_EQ(Viewer->DragAnchor, P(50, 30));
  EXPECT_NE(Send(ZSystemEventParams::MouseMove, P(26, 30)), 0);
  EXPECT_DOUBLE_EQ(Phase, 0.15);
  EXPECT_EQ(Changes.Count, 2);

  // A pointer the system cannot move: the anchor follows the pointer.
  System.PointerMovable = false;
  Send(ZSystemEventParams::MouseMove, P(38, 30));
  EXPECT_NEAR(Phase, 0.05, 1e-12);
  EXPECT_EQ(Viewer->DragAnchor, P(38, 30));
  System.PointerMovable = true;

  // Clamped: 0.95 and a fifth of the width ends at 1, not 1.15; -1 below.
  Phase = 0.95;
  Send(ZSystemEventParams::MouseMove, P(38 + 24, 30));
  EXPECT_DOUBLE_EQ(Phase, 1);
  Phase = -0.9;
  Send(ZSystemEventParams::MouseMove, P(38 - 60, 30));
  EXPECT_DOUBLE_EQ(Phase, -1);

  EXPECT_NE(Send(ZSystemEventParams::LeftButtonUp, P(38, 30)), 0);
  EXPECT_FALSE(Viewer->Dragging);
  const int changes = Changes.Count;
  EXPECT_EQ(Send(ZSystemEventParams::MouseMove, P(90, 30)), 0);
  EXPECT_DOUBLE_EQ(Phase, -1);
  EXPECT_EQ(Changes.Count, changes);

  // A double click sets 0 and notifies; without a phase it is not handled.
  EXPECT_NE(Send(ZSystemEventParams::LeftDoubleClick, P(10, 10)), 0);
  EXPECT_EQ(Phase, 0);
  EXPECT_EQ(Changes.Count, changes + 1);
  Viewer->Phase = nullptr;
  Phase = 0.5;
  Send(ZSystemEventParams::LeftDoubleClick, P(10, 10));
  EXPECT_EQ(Phase, 0.5);
  EXPECT_EQ(Changes.Count, changes + 1);
}

TEST_F(OscillatorViewer, WheelStepsByNotchesAndLeavesModifiersToTheDefault) {
  Viewer->Phase = &Phase;
  struct Case {
    int delta;
    uint8 flags;
    double phase;
    bool handled;
  };
  const Case cases[] = {
      {120, 0, 0.01, true},
      {360, 0, 0.03, true},
      {40, 0, 0.01, true},
      {-40, 0, -0.01, true},
      {-240, 0, -0.02, true},
      {0, 0, 0, true},
      {120, ZSystemEventParams::ModifierShift, 0, false},
      {120, ZSystemEventParams::ModifierOption, 0, false},
      {120, ZSystemEventParams::ModifierCommand, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.delta) + " flags " + std::to_string(c.flags));
    Phase = 0;
    const int changes = Changes.Count;
    EXPECT_EQ(Send(ZSystemEventParams::MouseWheel, P(5, 5), c.flags, c.delta) != 0, c.handled);
    EXPECT_NEAR(Phase, c.phase, 1e-15);
    EXPECT_EQ(Changes.Count, changes + (c.handled ? 1 : 0));
  }
  Phase = 0.995;
  Send(ZSystemEventParams::MouseWheel, P(5, 5), 0, 360);
  EXPECT_EQ(Phase, 1);
  Viewer->Phase = nullptr;
  Send(ZSystemEventParams::MouseWheel, P(5, 5), 0, 120);
  EXPECT_EQ(Phase, 1);
}

// The kernels' running read against the scalar read of the same table,
// linear and cubic, including positions that wrap.
TEST(ZOscillatorTransformationProcessSamples, AgreesWithAScalarReadInBothModes) {
  std::vector<float> table(N + 3);
  for (int i = 0; i < N; ++i)
    table[1 + i] = float(std::sin(6.283185307179586 * i / N) + 0.3 * std::sin(6.283185307179586 * 7 * i / N));
  table[0] = table[N];
  table[N + 1] = table[1];
  table[N + 2] = table[2];
  ZOscillatorInterpolator in;
  in.Table = table.data() + 1;
  struct Case {
    double start, step;
    int count;
  };
  for (const Case c : {Case{0, 1.0 / 790, 790}, Case{0.3, 0.0137, 203}, Case{0.9, 1.0 / 3, 7}, Case{0, 0.001, 1}}) {
    for (char cubic : {char(0), char(1)}) {
      SCOPED_TRACE(std::to_string(c.start) + " step " + std::to_string(c.step) + (cubic ? " cubic" : " linear"));
      std::vector<float> out(std::size_t(c.count) + 1, 99.0f);
      const double end = ZOscillatorTransformation::ProcessSamples(in, out.data(), c.start, c.step, c.count, cubic);
      for (int i = 0; i < c.count; ++i)
        EXPECT_NEAR(out[std::size_t(i)], ScalarRead(in.Table, c.start + i * c.step, cubic != 0), 2e-5) << i;
      EXPECT_EQ(out[std::size_t(c.count)], 99.0f);
      // The phase after the run, on the circle (1 is 0).
      const double expected = c.start + c.count * c.step;
      const double off = end - (expected - std::floor(expected));
      EXPECT_NEAR(off - std::rint(off), 0, 1e-6);
    }
  }
  // No samples: nothing written, the start given back.
  float untouched = 5;
  EXPECT_NEAR(ZOscillatorTransformation::ProcessSamples(in, &untouched, 0.25, 0.1, 0, 0), 0.25, 1e-9);
  EXPECT_EQ(untouched, 5);
}

// The viewer as a user sees it in the default skin: a sine with the
// highlight line, a saw with a custom sample depth and one without either.
class OscillatorViewerPictures : public ZSkinnedStyleTest {
protected:
  ZBitmap Picture(ZOscillator& oscillator) {
    UseDefaultSkin();
    Frame.Create(P(240, 120));
    auto* viewer = new ZOscillatorViewer(*Window, ZStringT<60>("Viewer"), oscillator);
    viewer->ControlType = ZControlType::NoBackground;
    Window->SetClientLayout(viewer);
    Window->Size = P(240, 120);
    Window->Initialized = false;
    Window->FirstInitialize();
    System->Pointer = P(-100, -100);
    return PaintWindowCut(*Window);
  }
};

TEST_F(OscillatorViewerPictures, SineAndSawMatchTheirPictures) {
  ZOscillator sine;
  sine.HighlightPosition = 2.25;
  ZOscillator saw;
  saw.EditedNormal.Value = ZOscillator::Saw;
  saw.Normal.CustomSampleAvailable = true;
  saw.EditedNormal.CustomSampleDepth = 0.5;
  // No line for a negative position, no text for a depth of 1e-8.
  ZOscillator plain;
  plain.EditedNormal.Value = ZOscillator::Saw;
  plain.Normal.CustomSampleAvailable = true;
  plain.EditedNormal.CustomSampleDepth = 1e-8;
  std::vector<ZBitmap> cells;
  cells.push_back(Picture(sine));
  cells.push_back(Picture(saw));
  cells.push_back(Picture(plain));
  Window.reset();
  ZBitmap strip = PictureStrip(cells);
  ZExpectSnapshot(strip, std::filesystem::path(VANDRELL_TESTS_DIR) / "gui/shapes/snapshots/oscillator_viewer.png",
                  {"sine, highlight at 2.25", "saw, custom sample depth 0.5", "saw, no highlight, depth 1e-8"}, 2);
}

}  // namespace
}  // namespace ZOscillatorViewerTests
