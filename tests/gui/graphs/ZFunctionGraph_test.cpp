// The curve painter: its preparation step, fill to the base value, outline,
// bars, rainbow and two-sided fill, both through a recording drawer and in
// the software drawer's pixels; and the nine-colour colour source.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/ZGraphColors.h"
#include "gui/graphs/ZFunctionGraph.h"
#include "gui/graphs/ZGraphEditor.h"
#include "support/ZDrawerLogText.h"
#include "support/ZGraphEditorTest.h"

namespace ZFunctionGraphTests {
namespace {

class Recorder : public ZDrawer {
public:
  ZColor GetColor(ZStdColor::Enum) override { return ZColor(100, 100, 100, 200); }
  ZColor AdjustColor(ZColor c) override { return ZColor(uint8(c.R / 2), c.G, c.B, c.A); }
  int ConvertStandardX(int v) override { return v * 2; }
  ZRectT<int> GetClipRect() const override { return Clip; }
  void SetClipRect(const ZRectT<int>& r) override { Clip = r; }
  void PaintHorizontalGraph(ZPolygonT<ZVector2DT<double>>& p, int baseY, ZGraphColors& colours, ZColorOp::Enum,
                            const ZVector2DT<int>&) override {
    Log.push_back("fill " + Span(p) + " to " + std::to_string(baseY) + " " + ZLogText(colours.GetColor(0)) + " " +
                  ZLogText(colours.GetColorBase(0)));
    Curve = p;
  }
  void PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double>>& upper, ZPolygonT<ZVector2DT<double>>& lower,
                                    ZColor c, ZColorOp::Enum, const ZVector2DT<int>&) override {
    Log.push_back("interval " + Span(upper) + " " + Span(lower) + " " + ZLogText(c));
    Curve = upper;
    Lower = lower;
  }
  void PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double>>& p, const ZLineParams& params,
                               const ZVector2DT<int>&) override {
    Log.push_back("line " + Span(p) + " w" + std::to_string(params.Width) + " " + ZLogText(params.Color));
  }
  void FillRectangleGradient(ZRectT<int> r, ZColor first, ZColor second, ZOrientation::Enum o,
                             ZColorOp::Enum) override {
    Log.push_back("bar " + ZLogText(r) + " " + ZLogText(first) + " " + ZLogText(second) + " o" + std::to_string(o));
  }
  static std::string Span(ZPolygonT<ZVector2DT<double>>& p) {
    return std::to_string(p.GetCount()) + "@" + std::to_string(int(p[0].x)) + ".." +
           std::to_string(int(p[p.GetCount() - 1].x));
  }
  ZRectT<int> Clip = ZRectT<int>(-1000, -1000, 1000, 1000);
  std::vector<std::string> Log;
  ZPolygonT<ZVector2DT<double>> Curve, Lower;
};

// A response in dB over log10 of hertz, like the equalizer's: -200 dB at or
// above NyquistX; its preparation picks the symmetric or the fixed Y range.
class Response : public ZGraphWithRangesBase {
public:
  Response() {
    MinX = std::log10(20.0);
    MaxX = std::log10(20000.0);
  }
  void Paint(ZGraphEditor&, ZDrawer&) override {
    ++Prepared;
    MinY = Symmetric ? -Range : -60;
    MaxY = Symmetric ? Range : 20;
  }
  double GetValue(double x) const { return x >= NyquistX ? -200 : Gain * std::sin(6 * x); }

  bool Symmetric = true;
  double Range = 24;
  double Gain = 12;
  double NyquistX = std::log10(22050.0);
  int Prepared = 0;
};

// A value that is the data position itself, over 0 ... 1.
class Ramp : public ZGraphWithRangesBase {
public:
  double GetValue(double x) const { return x; }
};

class FunctionGraph : public ::testing::Test {
protected:
  FunctionGraph() {
    Host.Editor.Field = ZRectT<int>(0, 0, 99, 49);
    Host.Editor.MinX.Set(0);
    Host.Editor.MaxX.Set(1);
  }
  ZGraphEditorHost Host;
  Recorder D;
};

TEST_F(FunctionGraph, FillsToTheBaseValueThenDrawsTheOutline) {
  ZFunctionGraphT<Ramp> graph;
  graph.Baseline = 0.2;
  graph.Paint(Host.Editor, D);
  // Graph colour alpha 200: the fill at 0.3 of it, the 2-pixel line doubled
  // by the drawer's standard pixels at full alpha. The base value 0.2 lies
  // on row 49 - 0.2 x 49.
  EXPECT_EQ(D.Log, (std::vector<std::string>{"fill 100@0..99 to 39 6464643c 6464643c", "line 100@0..99 w4 646464c8"}));
  EXPECT_DOUBLE_EQ(D.Curve[0].y, 49);
  EXPECT_DOUBLE_EQ(D.Curve[99].y, 0);

  // Without opacities there is nothing to draw; AdjustColour passes the
  // colour through the drawer.
  D.Log.clear();
  graph.FillAlpha = 0;
  graph.LineAlpha = 0.5f;
  graph.LineWidth = 1;
  graph.CurveFlags = ZFunctionGraphT<Ramp>::AdjustColour;
  graph.Paint(Host.Editor, D);
  EXPECT_EQ(D.Log, (std::vector<std::string>{"line 100@0..99 w1 32646464"}));
  D.Log.clear();
  graph.LineAlpha = 0;
  graph.Paint(Host.Editor, D);
  EXPECT_TRUE(D.Log.empty());
}

TEST_F(FunctionGraph, PaintsOnlyTheColumnsOfTheClip) {
  ZFunctionGraphT<Ramp> graph;
  D.Clip = ZRectT<int>(10, -5, 19, 100);
  graph.Paint(Host.Editor, D);
  EXPECT_EQ(D.Log, (std::vector<std::string>{"fill 10@10..19 to 49 6464643c 6464643c", "line 10@10..19 w4 646464c8"}));
  EXPECT_EQ(D.Clip, ZRectT<int>(10, -5, 19, 100));  // given back
  // A field outside the clip, or an empty field, paints nothing.
  D.Log.clear();
  D.Clip = ZRectT<int>(200, 0, 300, 10);
  graph.Paint(Host.Editor, D);
  D.Clip = ZRectT<int>(-1000, -1000, 1000, 1000);
  Host.Editor.Field = ZRectT<int>(0, 0, -1, 10);
  graph.Paint(Host.Editor, D);
  EXPECT_TRUE(D.Log.empty());
}

TEST_F(FunctionGraph, AResponseTakesTheRangeItsPreparationChoseAndSinksAboveNyquist) {
  struct Case {
    bool symmetric;
    double low, high;
  };
  for (const Case c : {Case{true, -24, 24}, Case{false, -60, 20}}) {
    SCOPED_TRACE(c.symmetric);
    ZFunctionGraphT<Response> graph;
    graph.GraphFlags = ZGraph::Visible;  // no zoom
    graph.Symmetric = c.symmetric;
    graph.NyquistX = graph.MinX + 0.5 * (graph.MaxX - graph.MinX);
    D.Log.clear();
    graph.Paint(Host.Editor, D);
    EXPECT_EQ(graph.Prepared, 1);
    EXPECT_DOUBLE_EQ(graph.ActualMinY, c.low);
    EXPECT_DOUBLE_EQ(graph.ActualMaxY, c.high);
    ASSERT_EQ(D.Curve.GetCount(), 100);
    for (int x = 0; x < 100; ++x) {
      const double X = graph.MinX + (graph.MaxX - graph.MinX) * x / 99;
      const double expected = X >= graph.NyquistX ? c.low : graph.GetValue(X);
      EXPECT_NEAR(D.Curve[x].y, 49 - 49 * (expected - c.low) / (c.high - c.low), 1e-9) << x;
    }
    // Every point lies inside the field, the -200 dB ones on its bottom row.
    EXPECT_DOUBLE_EQ(D.Curve[99].y, 49);
    // The base value 0 dB.
    EXPECT_EQ(D.Log[0].substr(D.Log[0].find(" to ")),
              " to " + std::to_string(int(std::lrint(49 - 49 * (0 - c.low) / (c.high - c.low)))) +
                  " 6464643c 6464643c");
  }
}

TEST_F(FunctionGraph, TheRainbowColoursTheFillAndNotTheLine) {
  ZFunctionGraphT<Ramp> graph;
  bool rainbow = true;
  graph.Rainbow = &rainbow;
  graph.Opacity = 0.5f;
  graph.Paint(Host.Editor, D);
  // Stops at alpha 127, then 0.3 of that; the base colour is the graph
  // colour (alpha 0.5 x 200), faded alike. The line keeps the graph colour.
  EXPECT_EQ(D.Log, (std::vector<std::string>{"fill 100@0..99 to 49 50000026 6464641e", "line 100@0..99 w4 64646464"}));
  rainbow = false;
  D.Log.clear();
  graph.Paint(Host.Editor, D);
  EXPECT_EQ(D.Log[0], "fill 100@0..99 to 49 6464641e 6464641e");
}

TEST_F(FunctionGraph, TwoSidedFillFillsBetweenThePartsAboveAndBelowZero) {
  ZFunctionGraphT<Response> graph;
  graph.GraphFlags = ZGraph::Visible;
  graph.CurveFlags = ZFunctionGraphT<Response>::TwoSidedFill;
  graph.Paint(Host.Editor, D);
  EXPECT_EQ(D.Log, (std::vector<std::string>{"interval 100@0..99 100@0..99 6464643c", "line 100@0..99 w4 646464c8"}));
  for (int x = 0; x < 100; ++x) {
    EXPECT_LE(D.Curve[x].y, 24.5 + 1e-9);  // 0 dB and above
    EXPECT_GE(D.Lower[x].y, 24.5 - 1e-9);  // 0 dB and below
  }
}

TEST_F(FunctionGraph, BarsReadTheMiddleOfTheirShareAndFadeToTheBaseLine) {
  ZFunctionGraphT<Ramp> graph;
  graph.GraphFlags = ZGraph::Visible;
  graph.Bars = 4;
  Host.Editor.Field = ZRectT<int>(0, 0, 100, 100);
  graph.Paint(Host.Editor, D);
  // Values 0.125, 0.375 ... (rows rounded half to even); each bar starts 2 pixels after the previous;
  // the bottom alpha is (201 x 100) >> 8; no fill or outline.
  EXPECT_EQ(D.Log, (std::vector<std::string>{
                       "bar (0,88,25,100) 646464c8 6464644e o2", "bar (27,62,50,100) 646464c8 6464644e o2",
                       "bar (52,38,75,100) 646464c8 6464644e o2", "bar (77,12,100,100) 646464c8 6464644e o2"}));
  // In the rainbow each bar takes the colour of its start: 0 is the first
  // stop, 0.5 halfway between the fifth and the sixth.
  bool rainbow = true;
  graph.Rainbow = &rainbow;
  graph.Bars = 2;
  D.Log.clear();
  graph.Paint(Host.Editor, D);
  EXPECT_EQ(D.Log, (std::vector<std::string>{"bar (0,75,50,100) 500000ff 50000064 o2",
                                             "bar (52,25,100,100) 0cc993fe 0cc99363 o2"}));
}

TEST(ZGraphColorsValueToColor, BlendsNeighbouringStopsAndScalesEveryAlpha) {
  ZGraphColorsValueToColorT<9> rainbow = ZGraphRainbow(1.0f, ZColor(1, 2, 3, 200));
  EXPECT_TRUE(rainbow.IsConstant());
  struct Case {
    float x;
    const char* colour;
  };
  // 9x picks the stop; the last stop is reached at 8/9 and stays; outside
  // 0 ... 1 the ends; halfway g = 128: (next 128 + this 127) >> 8.
  for (const Case c : {Case{-1, "500000ff"}, Case{0, "500000ff"}, Case{1.0f / 9, "ff0000ff"},
                       Case{4.0f / 9, "17b82fff"}, Case{8.0f / 9, "b40aeeff"}, Case{1, "b40aeeff"}, Case{5, "b40aeeff"},
                       Case{0.5f / 9, "a70000fe"}, Case{7.5f / 9, "a01ce9fe"}}) {
    EXPECT_EQ(ZLogText(rainbow.GetColor(c.x)), c.colour) << c.x;
  }
  EXPECT_EQ(ZLogText(rainbow.GetColorBase(0.7f)), "010203c8");
  rainbow.SetAlpha(0.5f);
  EXPECT_EQ(ZLogText(rainbow.GetColor(0)), "5000007f");
  EXPECT_EQ(ZLogText(rainbow.GetColorBase(0)), "01020364");
  rainbow.SetAlpha(9.0f);
  EXPECT_EQ(ZLogText(rainbow.GetColor(1)), "b40aeeff");
  rainbow.SetAlpha(-1.0f);
  EXPECT_EQ(ZLogText(rainbow.GetColor(1)), "b40aee00");
  // Opacity beyond 0 ... 1 is limited.
  EXPECT_EQ(ZLogText(ZGraphRainbow(2.0f, ZColor()).GetColor(0)), "500000ff");
  EXPECT_EQ(ZLogText(ZGraphRainbow(-1.0f, ZColor()).GetColor(0)), "50000000");
}

// The pixels of the software drawer: the curve's column is filled from the
// line down to the base line in the fill's alpha, and nothing above.
TEST(ZFunctionGraphPixels, TheFillCoversTheColumnsBelowTheCurve) {
  ZGraphEditorTestWindow w;
  ZControl window(w.Module.GetRootControl(), ZStringT<60>("W"));
  w.Attach(window);
  ZFunctionGraphT<Ramp> graph;
  graph.Color = ZColor(250, 0, 0, 255);
  graph.FillAlpha = 0.5f;
  graph.LineAlpha = 0;
  w.Editor->AddGraph(graph, true);
  w.PaintWhole();
  const ZColor bg = ZGraphEditorTestWindow::Background();
  const ZColor filled = w.At(150, 90);
  EXPECT_GT(filled.R, 130);
  EXPECT_LT(filled.R, 150);  // about half of 250 over 40
  for (int x = 5; x < 200; x += 13) {
    const double top = 99 - 99 * x / 199.0;
    for (int y = 0; y < 100; ++y) {
      if (y < top - 1.5) EXPECT_EQ(w.At(x, y), bg) << x << "," << y;
      if (y > top + 1.5) EXPECT_EQ(w.At(x, y), filled) << x << "," << y;
    }
  }
  // Bars in the field, gaps between them left as they were.
  graph.Bars = 10;
  w.Frame.Fill(ZColor(0, 0, 0, 0));
  w.PaintWhole();
  EXPECT_NE(w.At(10, 98), bg);
  EXPECT_EQ(w.At(20, 98), bg);  // bar 1 ends at 19, bar 2 starts at 21
  EXPECT_NE(w.At(21, 98), bg);
  EXPECT_EQ(w.At(10, 80), bg);  // bar 1 is 0.05 high
  EXPECT_NE(w.At(195, 10), bg);
}

}  // namespace
}  // namespace ZFunctionGraphTests
