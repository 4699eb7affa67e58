/*
 * Tests how a bar meter turns a span of values into filled rectangles, in which order it paints
 * them and in which colours. A style with settable metrics is installed on the window, and a
 * drawer that stores fills instead of drawing them lets the tests compare exact rectangles and
 * colours. Some tests call PaintLines for one span, others call Paint, which puts the background
 * first and then the enabled ranges in the order they were added. The last test paints real pixels
 * into a bitmap and compares it with a stored image. Rectangles include their right and bottom
 * edges, so a bar 101 pixels high covers rows 0 to 100 and has 100 steps between its ends.
 */
#include "gui/meters/ZBarMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/controls/ZButton.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZSnapshotTest.h"

namespace ZBarMeterTests {

using R = ZRectT<int>;

// Ends in a slash because the image name is appended directly.
const std::string SnapshotsDir = std::string(VANDRELL_TESTS_DIR) + "/gui/meters/snapshots/";

// Fixed standard colours, a bar colour of its own and the three bar
// metrics as the test sets them.
class BarStyle : public ZFlatTestStyle {
public:
  // The colour is used as an index: 1 is the shape colour the background tests expect, 2 red, 3
  // green and 4 blue. Values outside 0 to 4 give opaque black. Colour index 1 of a range does not
  // come from this table but from GetBarMeterColor, which is why BarColor differs from every
  // entry.
  ZColor GetColor(ZStdColor::Enum colour, ZControl*, ZControlState::Set) override {
    static const ZColor table[] = {ZColor(250, 250, 250, 255), ZColor(200, 210, 230, 255), ZColor(230, 40, 40, 255),
                                   ZColor(40, 200, 60, 255), ZColor(40, 90, 230, 255)};
    return int(colour) >= 0 && int(colour) < 5 ? table[int(colour)] : ZColor(0, 0, 0, 255);
  }
  ZColor GetBarMeterColor(ZControl&) override { return BarColor; }
  // The three bar metrics are read from the fields on every call, so a test can change them
  // between two paints. Other metrics still come from the flat test style.
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (metric == ZStyleMetrics::BarMeterLineSize) return LineSize;
    if (metric == ZStyleMetrics::BarMeterAlpha) return Alpha;
    if (metric == ZStyleMetrics::BarMeterBackgroundAlpha) return BackgroundAlpha;
    return ZFlatTestStyle::GetMetrics(metric);
  }
  // Scales the segment pitch. Horizontal bars depend on it too: at Scale 2 a line size of 4
  // becomes a pitch of 8 columns.
  int ConvertStandardY(int v) override { return v * Scale; }

  ZColor BarColor = ZColor(60, 200, 120, 255);
  // Zero selects the meter's defaults: solid bars for LineSize, alpha factor 200 on solid bars and
  // unchanged alpha on segments for Alpha, and alpha 32 for BackgroundAlpha.
  int LineSize = 0, Alpha = 0, BackgroundAlpha = 0, Scale = 1;
};

// Records every fill the bar makes.
class Recorder : public ZDrawerUsingStyle<ZDrawer> {
public:
  struct Fill {
    R Rect;
    ZColor First, Second;
    int Gradient;  // 0 solid, else the gradient's orientation
    ZColorOp::Enum Op;
  };
  Recorder(ZControl& control, ZStyle& style) : ZDrawerUsingStyle<ZDrawer>(&control, ZControlState::Set(), &style) {}
  // A solid fill stores its colour as both First and Second, so tests can read First without
  // asking which kind of fill it was.
  void FillRectangle(R rect, ZColor colour, ZColorOp::Enum op) override { Fills.push_back({rect, colour, colour, 0, op}); }
  void FillRectangleGradient(R rect, ZColor first, ZColor second, ZOrientation::Enum orientation,
                             ZColorOp::Enum op) override {
    Fills.push_back({rect, first, second, int(orientation), op});
  }
  std::vector<R> Rects() const {
    std::vector<R> rects;
    for (const Fill& f : Fills) rects.push_back(f.Rect);
    return rects;
  }
  std::vector<Fill> Fills;
};

bool Same(const R& a, const R& b) { return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom; }
::testing::AssertionResult SameRects(const std::vector<R>& got, const std::vector<R>& want) {
  // Order counts as well as content. A difference in size clears the flag before the loop starts,
  // so want[i] is not read past its end when got is longer.
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < got.size(); ++i) same = Same(got[i], want[i]);
  if (same) return ::testing::AssertionSuccess();
  auto text = [](const std::vector<R>& rs) {
    std::string s;
    for (const R& r : rs)
      s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ") ";
    return s;
  };
  return ::testing::AssertionFailure() << "got " << text(got) << "want " << text(want);
}
bool SameColor(ZColor a, ZColor b) { return a.R == b.R && a.G == b.G && a.B == b.B && a.A == b.A; }

class BarMeters : public ZControlPixelsTest {
protected:
  BarStyle Bars;

  void SetUp() override {
    ZControlPixelsTest::SetUp();
    // The style is set as the module's default and on the window before a test creates its bars,
    // so the bars and their text buttons find the same metrics.
    Module.DefaultStyle = &Bars;
    Window.Style = &Bars;
  }
  void TearDown() override {
    // The controls go while Bars is still the window's style. Only then does the window return to
    // the base fixture's style, because Bars is a member of this fixture and ends with it.
    Window.DestroyControls(0);
    Window.Style = &Style;
    ZControlPixelsTest::TearDown();
  }
  // A bar without text whose client area is (0, 0)-(width - 1, height - 1).
  ZBarMeter* Make(int width, int height) {
    auto* bar = new ZBarMeter(Window, ZStringT<60>("bar"), 0, 0, ZStdFont::Small, 40, 16);
    // Size and client area are set by hand, so the expected pixels do not depend on layout.
    // Make(10, 101) gives right edge 9 and bottom edge 100.
    bar->Size = ZVector2DT<int>(width, height);
    bar->ClientRect = R(0, 0, width - 1, height - 1);
    return bar;
  }
  // The fills of one span in an opaque colour.
  std::vector<Recorder::Fill> Span(ZBarMeter& bar, double from, double to, ZColor colour = ZColor(255, 0, 0, 255)) {
    Recorder drawer(bar, Bars);
    // PaintLines may change the alpha of the colour it is given. Here that is the by-value
    // parameter, so one call cannot affect the next.
    bar.PaintLines(drawer, from, to, colour);
    return drawer.Fills;
  }
  std::vector<R> SpanRects(ZBarMeter& bar, double from, double to) {
    std::vector<R> rects;
    for (const auto& f : Span(bar, from, to)) rects.push_back(f.Rect);
    return rects;
  }
};

TEST_F(BarMeters, TheControlStartsEmptyAndTheTextForwardsItsClicks) {
  ZBarMeter* plain = Make(20, 100);
  EXPECT_EQ(plain->TextButton, nullptr);
  EXPECT_EQ(plain->Minimum, 0.0);
  EXPECT_EQ(plain->Maximum, 1.0);
  EXPECT_EQ(plain->LineSize, 0);
  EXPECT_EQ(plain->Orientation, 0);
  EXPECT_EQ(plain->Ranges.GetCount(), 0);
  EXPECT_EQ(plain->ControlType, ZControlType::NoBackground);
  EXPECT_FALSE(plain->TabStop);
  int w = 0, h = 0;
  plain->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(plain->DetectResizability().GetBits(), 3);

  struct Heard : ZEventTarget {
    int Clicks = 0;
    void OnClick(ZOnNotifyParams&) { ++Clicks; }
  } heard;
  // The fourth constructor argument decides which minimum the text gets: 40 as a width when it is
  // 1, 16 as a height when it is 0. The other dimension stays 0.
  for (char right : {char(1), char(0)}) {
    SCOPED_TRACE(int(right));
    auto* bar = new ZBarMeter(Window, ZStringT<60>("texted"), 1, right, ZStdFont::Small, 40, 16);
    ASSERT_NE(bar->TextButton, nullptr);
    EXPECT_EQ(bar->TextButton->Parent, bar);
    EXPECT_EQ(bar->TextButton->ID.Compare(ZStringT<60>("text")), 0);
    EXPECT_EQ(bar->TextButton->LayoutRatio.x, 0);
    EXPECT_EQ(bar->TextButton->LayoutRatio.y, 0);
    EXPECT_EQ(bar->TextButton->GetStdFont(), ZStdFont::Small);
    EXPECT_EQ(bar->TextButton->MinClientSize.x, right ? 40 : 0);
    EXPECT_EQ(bar->TextButton->MinClientSize.y, right ? 0 : 16);
    bar->OnTextClick.Add(&heard, &Heard::OnClick);
    // The same listener serves both bars, so the count is compared with its value before the click
    // and not with 1.
    const int before = heard.Clicks;
    bar->TextButton->Click(ZVector2DT<int>(0, 0));
    // Pending UI work is run before the count is read, so the check also holds if the click is
    // delivered through a queue.
    ZTestDrainUi();
    EXPECT_EQ(heard.Clicks, before + 1);
  }
}

// Rows 50 to 100 for half of a 101-pixel bar; 12.5 rows go to the even 12.
TEST_F(BarMeters, AVerticalBarRoundsItsEndsToTheEvenRow) {
  ZBarMeter* bar = Make(10, 101);
  // 0.5 of 100 steps is 50, counted up from the bottom row: 100 - 50 = 50 is the top edge. For
  // 0.125 the 12.5 steps become 12, and the top edge is 88.
  EXPECT_TRUE(SameRects(SpanRects(*bar, 0, 0.5), {R(0, 50, 9, 100)}));
  EXPECT_TRUE(SameRects(SpanRects(*bar, 0, 0.125), {R(0, 88, 9, 100)}));
  // The one fill is blended.
  EXPECT_EQ(Span(*bar, 0, 1)[0].Op, ZColorOp::AlphaBlend);
  bar->Orientation = 1;  // n = 9: 4.5 columns go to the even 4
  EXPECT_TRUE(SameRects(SpanRects(*bar, 0, 0.5), {R(0, 0, 4, 100)}));
}

TEST_F(BarMeters, OrientationFollowsTheClientAreaUnlessSet) {
  ZBarMeter* wide = Make(101, 11);
  EXPECT_TRUE(SameRects(SpanRects(*wide, 0, 0.5), {R(0, 0, 50, 10)}));
  ZBarMeter* square = Make(11, 11);  // not wider than high: vertical
  EXPECT_TRUE(SameRects(SpanRects(*square, 0, 0.5), {R(0, 5, 10, 10)}));
  // Orientation 1 forces a horizontal bar and 2 a vertical one, while 0 decides by the shape of
  // the client area. Forced to vertical, the wide bar has 10 steps of height, so half of it covers
  // rows 5 to 10.
  wide->Orientation = 2;
  EXPECT_TRUE(SameRects(SpanRects(*wide, 0, 0.5), {R(0, 5, 100, 10)}));
}

TEST_F(BarMeters, SegmentStylesFollowTheLineSize) {
  // 401 wide at pitch 4: n = 100, 0.01 is one step, so two segments.
  ZBarMeter* bar = Make(401, 10);
  bar->LineSize = 4;
  // Segments are counted from step 0 to the rounded end step, both included, so a span of one step
  // paints two. Each is pitch - 1 pixels long, which leaves one empty column: 0 to 2, then 4 to 6.
  const auto segments = Span(*bar, 0, 0.01);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_TRUE(Same(segments[0].Rect, R(0, 0, 2, 9)));
  EXPECT_TRUE(Same(segments[1].Rect, R(4, 0, 6, 9)));
  EXPECT_EQ(segments[0].Gradient, ZOrientation::Horizontal);
  // Red 255 is shaded by 223/255; the alpha stays.
  EXPECT_TRUE(SameColor(segments[0].First, ZColor(255, 0, 0, 255)));
  EXPECT_TRUE(SameColor(segments[0].Second, ZColor(223, 0, 0, 255)));

  // The pitch is in standard pixels: twice as many pixels at scale 2.
  Bars.Scale = 2;
  // The pitch is now 8, so 400 / 8 gives 50 steps and 0.02 is one of them. Each segment is 7
  // pixels long.
  EXPECT_TRUE(SameRects(SpanRects(*bar, 0, 0.02), {R(0, 0, 6, 9), R(8, 0, 14, 9)}));
  Bars.Scale = 1;

  // Two: one-pixel lines every other column or row.
  bar->LineSize = 2;
  // At pitch 2 there are 200 steps and 0.01 is two of them, hence three lines. The tall bar has 40
  // / 2 = 20 steps, so 0.1 is again two.
  EXPECT_TRUE(SameRects(SpanRects(*bar, 0, 0.01), {R(0, 0, 0, 9), R(2, 0, 2, 9), R(4, 0, 4, 9)}));
  ZBarMeter* tall = Make(10, 41);
  tall->LineSize = 2;
  EXPECT_TRUE(SameRects(SpanRects(*tall, 0, 0.1), {R(0, 36, 9, 36), R(0, 38, 9, 38), R(0, 40, 9, 40)}));

  // Four, vertical: shaded, plain, shaded rows with every fourth row empty.
  tall->LineSize = 4;  // n = 10
  // One step of ten gives two groups of three rows, recorded from top to bottom. Row 37 between
  // them stays empty.
  const auto rows = Span(*tall, 0, 0.1);
  EXPECT_TRUE(SameRects(
      [&] {
        std::vector<R> r;
        for (const auto& f : rows) r.push_back(f.Rect);
        return r;
      }(),
      {R(0, 34, 9, 34), R(0, 35, 9, 35), R(0, 36, 9, 36), R(0, 38, 9, 38), R(0, 39, 9, 39), R(0, 40, 9, 40)}));
  EXPECT_TRUE(SameColor(rows[0].First, ZColor(223, 0, 0, 255)));
  EXPECT_TRUE(SameColor(rows[1].First, ZColor(255, 0, 0, 255)));

  // Any other pitch of 3 or more, vertical: gradient segments above each
  // lower row.
  tall->LineSize = 5;  // n = 8
  const auto gradients = Span(*tall, 0, 0.125);
  ASSERT_EQ(gradients.size(), 2u);
  EXPECT_TRUE(Same(gradients[0].Rect, R(0, 32, 9, 35)));
  EXPECT_TRUE(Same(gradients[1].Rect, R(0, 37, 9, 40)));
  EXPECT_EQ(gradients[0].Gradient, ZOrientation::Vertical);

  // Line size 0 takes the style's; one pixel or less is solid.
  tall->LineSize = 0;
  Bars.LineSize = 5;
  EXPECT_EQ(Span(*tall, 0, 0.125).size(), 2u);
  Bars.LineSize = 0;
  // The span is the same as before, but as a solid bar it is a single fill instead of two
  // segments.
  EXPECT_EQ(Span(*tall, 0, 0.125).size(), 1u);
}

struct SpanCase {
  const char* Name;
  double Minimum, Maximum, From, To;
  std::vector<R> Rects;
};

TEST_F(BarMeters, SpansOutsideTheScaleOrWithoutLengthPaintLittleOrNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const SpanCase cases[] = {
      {"a hair above the minimum", 0, 1, 0, 1e-11, {}},
      {"reversed", 0, 1, 0.5, 0.4, {}},
      {"above the maximum", 0, 1, 1.5, 2, {}},
      {"limited to the ends", 0, 1, -1, 2, {R(0, 0, 9, 100)}},
      {"empty scale", 1, 1, 0, 2, {}},
      {"reversed scale", 1, 0, 0, 1, {}},
      {"scale of NaN", 0, nan, 0, 1, {}},
      {"from NaN", 0, 1, nan, 0.5, {}},
      {"to NaN", 0, 1, 0, nan, {}},
      {"to infinity is the top", 0, 1, 0.5, inf, {R(0, 0, 9, 50)}},
      {"from minus infinity is the bottom", 0, 1, -inf, 0.5, {R(0, 50, 9, 100)}},
      {"an infinite scale", -inf, inf, 0, 1, {}},
  };
  ZBarMeter* bar = Make(10, 101);
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both ends of the scale are set for every case, so nothing is left over from the case before,
    // such as a NaN maximum.
    bar->Minimum = c.Minimum;
    bar->Maximum = c.Maximum;
    EXPECT_TRUE(SameRects(SpanRects(*bar, c.From, c.To), c.Rects));
  }
}

TEST_F(BarMeters, AlphaRulesChangeTheCallersColour) {
  // The result is metric * (alpha + 1) / 256 in whole numbers. For metric 128 and alpha 99 that is
  // 128 * 100 / 256 = 50; for metric 512 and alpha 255 it is 512, which is cut to 255.
  ZBarMeter* bar = Make(10, 101);
  struct Case {
    int Metric, LineSize, AlphaIn, AlphaOut;
  } cases[] = {
      {0, 0, 255, 200},  // solid: 200 of 256
      {0, 4, 255, 255},  // segments: unchanged
      {128, 0, 255, 128},
      {128, 4, 99, 50},
      {512, 0, 255, 255},  // limited to a byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Metric * 100 + c.LineSize);
    Bars.Alpha = c.Metric;
    bar->LineSize = c.LineSize;
    Recorder drawer(*bar, Bars);
    ZColor colour(10, 20, 30, uint8(c.AlphaIn));
    bar->PaintLines(drawer, 0, 1, colour);
    // The change must show in the caller's variable as well as in the fill, since PaintLines takes
    // the colour by reference.
    EXPECT_EQ(colour.A, c.AlphaOut);
    ASSERT_FALSE(drawer.Fills.empty());
    EXPECT_EQ(drawer.Fills[0].First.A, c.AlphaOut);
  }
  // Nothing painted leaves the colour as it was.
  ZColor untouched(1, 2, 3, 255);
  Recorder drawer(*bar, Bars);
  bar->PaintLines(drawer, 0.5, 0.1, untouched);
  EXPECT_EQ(untouched.A, 255);
}

TEST_F(BarMeters, ShadedColoursMoveBy32TowardsTheMiddle) {
  // The largest component moves by 32, down when it is high and up when it is low, and the others
  // keep their ratio to it. 200 becomes 168, so 100 becomes 100 * 168 / 200 = 84 and 50 becomes
  // 42. Black has no ratio to keep and turns into an even grey. Alpha is not touched.
  ZBarMeter* bar = Make(10, 101);
  bar->LineSize = 5;
  struct Case {
    ZColor In, Out;
  } cases[] = {
      {ZColor(200, 100, 50, 255), ZColor(168, 84, 42, 255)},  // 200 -> 168
      {ZColor(100, 50, 0, 77), ZColor(132, 66, 0, 77)},       // 100 -> 132
      {ZColor(0, 0, 0, 90), ZColor(32, 32, 32, 90)},
  };
  for (const Case& c : cases) {
    const auto fills = Span(*bar, 0, 1, c.In);
    ASSERT_FALSE(fills.empty());
    EXPECT_TRUE(SameColor(fills[0].Second, c.Out));
  }
}

TEST_F(BarMeters, TwoAndThreeColourRangesSplitTheirSpans) {
  ZBarMeter* bar = Make(10, 101);
  Bars.BackgroundAlpha = 0;
  ZBarMeter::Range2Colors two;
  EXPECT_EQ(two.Split, 0.5);
  EXPECT_EQ(two.ColorIndex1, 1);
  EXPECT_EQ(two.ColorIndex2, 2);
  // The bar refers to this object and does not copy it, so the values set in the loop below are
  // seen by the next Paint.
  bar->Ranges.Add(&two);
  struct Case {
    double From, To;
    std::vector<R> Rects;  // after the background
  } cases[] = {
      {0.2, 0.4, {R(0, 60, 9, 80)}},
      {0.2, 0.7, {R(0, 50, 9, 80), R(0, 30, 9, 50)}},
      {0.6, 0.7, {R(0, 30, 9, 40)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.To);
    two.OwnFrom = c.From;
    two.OwnTo = c.To;
    Recorder drawer(*bar, Bars);
    bar->Paint(drawer);
    std::vector<R> rects = drawer.Rects();
    ASSERT_FALSE(rects.empty());
    EXPECT_TRUE(Same(rects[0], R(0, 0, 9, 100)));
    // The background has been checked, so it is removed and the table needs to list only the
    // range's own fills.
    rects.erase(rects.begin());
    EXPECT_TRUE(SameRects(rects, c.Rects));
    // Colour 1 is the style's bar colour, colour 2 red, both at 200.
    const size_t n = drawer.Fills.size();
    // The last fill shows the second colour as soon as the span reaches past the split. A fill in
    // the first colour comes before it only if the span also starts below the split.
    if (c.To > 0.5) {
      EXPECT_TRUE(SameColor(drawer.Fills[n - 1].First, ZColor(230, 40, 40, 200)));
      if (c.From < 0.5) {
        EXPECT_TRUE(SameColor(drawer.Fills[n - 2].First, ZColor(60, 200, 120, 200)));
      }
    } else {
      EXPECT_TRUE(SameColor(drawer.Fills[n - 1].First, ZColor(60, 200, 120, 200)));
    }
  }

  ZBarMeter::Range3Colors three;
  EXPECT_EQ(three.ColorIndex1, 1);
  EXPECT_EQ(three.ColorIndex2, 1);
  EXPECT_EQ(three.ColorIndex3, 2);
  three.ColorIndex2 = 4;
  three.LowerSplit = 0.25;
  three.UpperSplit = 0.75;
  three.OwnTo = 1;
  // The two-colour range has to go first, or Paint would add its fills and the count of four,
  // background plus three parts, would not hold.
  bar->Ranges.Clear(0, 1);
  bar->Ranges.Add(&three);
  Recorder drawer(*bar, Bars);
  bar->Paint(drawer);
  ASSERT_EQ(drawer.Fills.size(), 4u);
  EXPECT_TRUE(SameRects(drawer.Rects(), {R(0, 0, 9, 100), R(0, 75, 9, 100), R(0, 25, 9, 75), R(0, 0, 9, 25)}));
  EXPECT_TRUE(SameColor(drawer.Fills[2].First, ZColor(40, 90, 230, 200)));
  EXPECT_TRUE(SameColor(drawer.Fills[3].First, ZColor(230, 40, 40, 200)));
}

TEST_F(BarMeters, CustomColoursAndTheBackgroundAlpha) {
  ZBarMeter* bar = Make(10, 101);
  Bars.Alpha = 255;  // (255 * (a + 1)) / 256: alphas stay as they are
  struct Case {
    const char* Name;
    int32 Index;
    ZColor Custom, Painted;
  } cases[] = {
      {"alpha 0 keeps the standard colour", 3, ZColor(1, 2, 3, 0), ZColor(40, 200, 60, 255)},
      {"alpha 127 halves it", 3, ZColor(1, 2, 3, 127), ZColor(1, 2, 3, 127)},
      {"alpha 255 keeps the base alpha", 1, ZColor(9, 8, 7, 255), ZColor(9, 8, 7, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // OwnTo stays below the default split of 0.5, so only the first colour is painted and the
    // second fill is the one to check.
    ZBarMeter::Range2Colors range;
    range.ColorIndex1 = c.Index;
    range.CustomColor1 = c.Custom;
    range.OwnTo = 0.4;
    bar->Ranges.Clear(0, 1);
    bar->Ranges.Add(&range);
    Recorder drawer(*bar, Bars);
    bar->Paint(drawer);
    ASSERT_EQ(drawer.Fills.size(), 2u);
    EXPECT_TRUE(SameColor(drawer.Fills[1].First, c.Painted));
  }
  // The last range ended with its loop iteration. Emptying the list keeps the next Paint from
  // reaching it and leaves the background as the only fill.
  bar->Ranges.Clear(0, 1);

  // The background: the shape colour at alpha 32 by default, else scaled
  // by the style's background alpha.
  for (auto [metric, alpha] : {std::pair{0, 32}, std::pair{64, 64}}) {
    Bars.BackgroundAlpha = metric;
    Recorder drawer(*bar, Bars);
    bar->Paint(drawer);
    ASSERT_EQ(drawer.Fills.size(), 1u);
    EXPECT_TRUE(SameColor(drawer.Fills[0].First, ZColor(200, 210, 230, uint8(alpha))));
  }
  ZBarMeter::Range2Colors defaults;
  EXPECT_TRUE(SameColor(defaults.CustomColor1, ZColor(255, 255, 255, 0)));
  EXPECT_TRUE(SameColor(defaults.CustomColor2, ZColor(255, 255, 255, 0)));
}

TEST_F(BarMeters, OnePaintSnapshotsEveryEnabledRangeBeforePaintingAny) {
  ZBarMeter* bar = Make(10, 101);
  // The first range's painting moves the value the second reads: the
  // second still paints the value of the moment the paint began.
  double shared = 0.5;
  struct Moving : ZBarMeter::Range2Colors {
    double* Target = nullptr;
    void PaintMeter(ZBarMeter& b, ZDrawer& d) override {
      // The shared value changes only after this range has painted, and before the second range
      // gets its turn. If the second read its value then, its top edge would be row 10 for 0.9
      // instead of row 50 for 0.5.
      ZBarMeter::Range2Colors::PaintMeter(b, d);
      *Target = 0.9;
    }
  } first;
  first.Target = &shared;
  first.OwnTo = 0.1;
  ZBarMeter::Range2Colors second, disabled;
  second.To = &shared;
  disabled.OwnTo = 1;
  disabled.Enabled = 0;
  bar->Ranges.Add(&first);
  bar->Ranges.Add(&disabled);
  bar->Ranges.Add(&second);
  Recorder drawer(*bar, Bars);
  bar->Paint(drawer);
  EXPECT_TRUE(SameRects(drawer.Rects(), {R(0, 0, 9, 100), R(0, 90, 9, 100), R(0, 50, 9, 100)}));
  EXPECT_EQ(second.PaintedTo, 0.5);
  // A disabled range is not sampled either: its OwnTo is 1, yet PaintedTo keeps its initial 0.
  EXPECT_EQ(disabled.PaintedTo, 0.0);
}

// Each segment style of a two-colour range over the background, painted
// into a bitmap: solid, lines, four-pixel rows, gradient segments, and the
// horizontal forms.
TEST_F(BarMeters, SegmentStylesLookRight) {
  const struct Style {
    const char* Name;
    int LineSize, Orientation;
  } styles[] = {{"solid", 0, 2}, {"lines", 2, 2}, {"rows", 4, 2}, {"segments", 6, 2},
                {"solid horizontal", 0, 1}, {"lines horizontal", 2, 1}, {"segments horizontal", 4, 1}};
  constexpr int cell = 40, height = 101;
  ZBitmap strip;
  strip.Create({cell * int(std::size(styles)), height});
  // The bar's fills are blended, so the backdrop shows through and must be the same on each run.
  strip.Fill(ZColor(0, 0, 0, 255));
  ZBarMeter* bar = Make(cell - 8, height - 8);
  ZBarMeter::Range2Colors range;
  range.OwnFrom = 0;
  range.OwnTo = 0.8;
  // With the value at 0.8 and the split at 0.6, each cell shows both colours and some bare
  // background beyond them.
  range.Split = 0.6;
  bar->Ranges.Add(&range);
  std::vector<std::string> names;
  for (size_t i = 0; i < std::size(styles); ++i) {
    names.push_back(styles[i].Name);
    bar->LineSize = styles[i].LineSize;
    bar->Orientation = styles[i].Orientation;
    ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(bar, ZControlState::Set(), &Bars);
    drawer.Target = &strip;
    // Each bar gets its own 40-pixel cell with a margin of 4. The sub-drawer moves the origin, so
    // the third bar starts at x = 84 while its client area still begins at 0.
    ZDrawer sub(&drawer, ZVector2DT<int>(int(i) * cell + 4, 4), cell - 8, height - 8);
    bar->Paint(sub);
  }
  ZExpectSnapshot(strip, SnapshotsDir + "bar_styles.png", names, 0);
}

}  // namespace ZBarMeterTests
