/*
 * Checks how axis scales are built and how they are laid out on a graph's axis. A scale fills a
 * list of labels, each with a text, a position from 0 to 1 along the axis and a zoom level;
 * Process then takes a window of that axis and turns the entries into placed labels or grid lines.
 * The tests read the lists and results through small copying helpers, and synthetic fonts make the
 * pixel positions exact. The later tests cover the renderer that picks a scale by type and sets up
 * a graph editor for it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/ZLocale.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFontTest.h"
#include "support/ZStringTest.h"

namespace ZAxisRendererTests {
namespace {

using R = ZRectT<int>;

// Measures with synthetic fonts: letters 5 pixels wide (8 in bold), lines
// 10 high.
class MeasuringDrawer : public ZDrawer {
public:
  MeasuringDrawer() : Bold(8, 3) {}
  // Hands out the normal font for everything but Bold, including the value -1 that the tests pass
  // for "no font given". Each request is noted in Asked, so a test can prove that nothing was
  // measured.
  ZFont* GetFont(ZStdFont::Enum font) override {
    Asked.push_back(int(font));
    return font == ZStdFont::Bold ? &Bold.Font : &Normal.Font;
  }
  ZSyntheticFont Normal;
  ZSyntheticFont Bold;
  std::vector<int> Asked;
};

// Labels are ASCII.
std::string U8(const ZStringT<60>& text) {
  std::string out;
  for (char16_t c : U16(text)) out += char(c);
  return out;
}
std::string Text(const ZContent& content) { return U8(content.GetText()); }

struct Entry {
  std::string Text;
  double Value;
  int Level;
};

// Copies the labels in list order, so that tests can index them: with one entry per unit, entry i
// is the first value plus i.
std::vector<Entry> Entries(ZAxisRendererList& renderer) {
  std::vector<Entry> out;
  for (int i = 0; i < renderer.Labels.GetCount(); ++i) {
    const auto& e = renderer.Labels.Get(i);
    out.push_back({Text(e.Content), e.Value, e.ZoomLevel});
  }
  return out;
}

// "text@position" per placed label.
std::vector<std::string> Placed(const ZAxisRenderer::Result& result) {
  std::vector<std::string> out;
  for (int i = 0; i < result.Items.GetCount(); ++i) {
    const auto& item = result.Items.Get(i);
    out.push_back(Text(item.Content) + "@" + std::to_string(int(std::lround(item.Position))));
  }
  return out;
}

// The three steps decide the zoom levels of the scales: multiples of n are level 0, multiples of
// s1 level 1, of s2 level 2, of s3 level 3. For 20 they are 5, 1, 1, so 40 is level 0, 45 level 1
// and 46 level 2. In every row s1 divides n and each later step divides the one before, which
// keeps the levels nested. Where n is below 10 all steps are 1.
TEST(ZAxisRenderer, NiceSubsteps) {
  const struct {
    int N, S1, S2, S3;
  } cases[] = {{-5, 1, 1, 1},    {0, 1, 1, 1},      {9, 1, 1, 1},     {10, 2, 1, 1},    {12, 2, 1, 1},
               {20, 5, 1, 1},    {25, 5, 1, 1},     {50, 10, 2, 1},   {60, 20, 5, 1},   {100, 20, 5, 1},
               {180, 60, 10, 2}, {16, 2, 1, 1},     {30, 6, 1, 1},    {72, 12, 2, 1},   {120, 24, 4, 1},
               {360, 72, 12, 2}, {1000, 200, 40, 8}, {1024, 128, 16, 2}, {11, 11, 11, 11}, {22, 11, 11, 11}};
  for (const auto& c : cases) {
    int s1 = 0, s2 = 0, s3 = 0;
    GetNiceSubsteps(c.N, s1, s2, s3);
    EXPECT_EQ(s1, c.S1) << c.N;
    EXPECT_EQ(s2, c.S2) << c.N;
    EXPECT_EQ(s3, c.S3) << c.N;
  }
}

TEST(ZAxisRenderer, IntegerScales) {
  ZAxisRendererPercents percents;
  percents.Initialize(0, 100, 20);
  auto e = Entries(percents);
  ASSERT_EQ(e.size(), 101u);
  for (int a = 0; a <= 100; ++a) {
    EXPECT_EQ(e[a].Text, std::to_string(a) + "%");
    EXPECT_DOUBLE_EQ(e[a].Value, a / 100.0);
    EXPECT_EQ(e[a].Level, a % 20 == 0 ? 0 : a % 5 == 0 ? 1 : 2) << a;
  }
  percents.Initialize(-100, 100, 20);
  e = Entries(percents);
  EXPECT_EQ(e.front().Text, "-100%");
  // Entry 100 of -100 ... 100 is the value 0, halfway along the axis.
  EXPECT_DOUBLE_EQ(e[100].Value, 0.5);
  // A reversed range empties the list; the 201 labels of the previous call must not remain.
  percents.Initialize(5, 4, 20);
  EXPECT_EQ(percents.Labels.GetCount(), 0);

  ZAxisRendererIntegers integers;
  integers.Initialize(3, 9, 1);  // n 1: every value at level 0
  e = Entries(integers);
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[0].Text, "3");
  EXPECT_EQ(e[6].Text, "9");
  for (const auto& x : e) EXPECT_EQ(x.Level, 0);
  // n below 1 counts as 1; a single value lies at the axis start.
  integers.Initialize(-2, 2, 0);
  for (const auto& x : Entries(integers)) EXPECT_EQ(x.Level, 0);
  integers.Initialize(7, 7, -3);
  e = Entries(integers);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Value, 0);

  ZAxisRendererIntegersLastOneEmpty last;
  // The last entry keeps its place at 1.0 and loses its text. Entry 3 is at 3 / 4 = 0.75.
  last.Initialize(0, 4, 2);
  e = Entries(last);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[3].Text, "3");
  EXPECT_DOUBLE_EQ(e[3].Value, 0.75);
  EXPECT_EQ(e[4].Text, "");
  EXPECT_EQ(e[4].Value, 1.0);
  // A single entry is also the last one, so it is blank and lies at 1.0, where the plain integer
  // scale puts it at 0. It is level 0 although 5 is no multiple of 10.
  last.Initialize(5, 5, 10);
  e = Entries(last);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Text, "");
  EXPECT_EQ(e[0].Value, 1.0);
  EXPECT_EQ(e[0].Level, 0);

  // Ranges of any size stay within the bound: every k-th entry.
  EXPECT_EQ(ZAxisRendererList::ThinningStep(ZAxisRendererList::MaxEntries), 1);
  // The step is the count divided by the bound, rounded up: one entry too many already doubles it.
  // The 3LL below keeps the product in 64 bits.
  EXPECT_EQ(ZAxisRendererList::ThinningStep(ZAxisRendererList::MaxEntries + 1), 2);
  EXPECT_EQ(ZAxisRendererList::ThinningStep(3LL * ZAxisRendererList::MaxEntries), 3);
  EXPECT_EQ(ZAxisRendererList::ThinningStep(3LL * ZAxisRendererList::MaxEntries + 1), 4);
  integers.Initialize(INT_MIN, INT_MAX, 1000000000);  // steps of 8000000
  // The range spans 4294967295, more than an int can hold. Divided by 8000000 that is 536.8, so
  // there are 536 whole steps plus the entry at INT_MIN.
  EXPECT_EQ(integers.Labels.GetCount(), 537);
  EXPECT_EQ(Entries(integers)[0].Text, std::to_string(INT_MIN));
}

// The first scale places a level at the square root of its amplitude, the linear one at the
// amplitude itself, and the last spreads the decibels evenly. In the first two, entry 0 is
// "silence" at position 0.
TEST(ZAxisRenderer, DecibelScales) {
  ZAxisRendererVolumedB root(0);
  auto e = Entries(root);
  // "silence" plus the 121 values from -120 to 0, so a level of i dB is entry i + 121.
  ASSERT_EQ(e.size(), 122u);
  EXPECT_EQ(e[0].Text, "silence");
  EXPECT_EQ(e[0].Value, 0);
  EXPECT_EQ(e[1].Text, "-120 dB");
  EXPECT_DOUBLE_EQ(e[1].Value, std::sqrt(std::pow(10.0, -6)));
  EXPECT_EQ(e[121].Text, "0 dB");
  EXPECT_DOUBLE_EQ(e[121].Value, 1);
  EXPECT_NEAR(e[121 - 6].Value, std::sqrt(std::pow(10.0, -0.3)), 1e-12);
  // Level 0 every 6 dB, 1 at the 3 dB points between, 2 elsewhere.
  const int levels[6] = {0, 2, 2, 1, 2, 2};
  for (int i = -120; i <= 0; ++i) EXPECT_EQ(e[size_t(i + 121)].Level, levels[-i % 6]) << i;
  // A top below -120 dB leaves nothing but the "silence" entry.
  EXPECT_EQ(ZAxisRendererVolumedB(-121).Labels.GetCount(), 1);

  ZAxisRendererVolumedBLinear linear(6);
  e = Entries(linear);
  ASSERT_EQ(e.size(), 98u);
  EXPECT_EQ(e[1].Text, "-90 dB");
  EXPECT_DOUBLE_EQ(e[97].Value, 1);
  // 20 dB below the top is a tenth of the amplitude, with no root taken.
  EXPECT_NEAR(e[97 - 20].Value, 0.1, 1e-15);
  // Levels here follow the distance from the top, not round numbers, and fit one level per 24 dB:
  // 23 dB below gives 0, 24 gives 1 and 96 gives 4.
  EXPECT_EQ(e[97].Level, 0);
  EXPECT_EQ(e[97 - 24].Level, 1);
  EXPECT_EQ(e[97 - 23].Level, 0);
  EXPECT_EQ(e[1].Level, 4);  // 96 dB below the top

  ZAxisRendererVolumedBValues values(-37, 12.4, 10, "dB");
  e = Entries(values);
  // The start moves from -37 to -30 and the end 12.4 is cut to 12, which makes 43 values.
  // Positions still refer to the given range: -30 lies at (-30 + 37) / 49.4.
  ASSERT_EQ(e.size(), 43u);
  EXPECT_EQ(e.front().Text, "-30 dB");
  EXPECT_EQ(e.back().Text, "12 dB");
  EXPECT_DOUBLE_EQ(e.front().Value, 7 / 49.4);
  EXPECT_EQ(e[10].Level, 0);  // -20
  EXPECT_EQ(e[5].Level, 2);   // -25: GetNiceSubsteps(10) = (2, 1, 1), a multiple of 1
  EXPECT_EQ(e[4].Level, 1);   // -26
  // A negative start moves towards zero to a multiple of n.
  values.Initialize(-3, 3, 6, "");
  EXPECT_EQ(Entries(values).front().Text, "0");
  values.Initialize(-13, -2, 6, "");
  EXPECT_EQ(Entries(values).front().Text, "-13");
  // A range of almost no width, a start that is not a number and one far beyond the integers all
  // give an empty list.
  values.Initialize(1, 1.00000000001, 6, "dB");
  EXPECT_EQ(values.Labels.GetCount(), 0);
  values.Initialize(std::nan(""), 3, 6, "dB");
  EXPECT_EQ(values.Labels.GetCount(), 0);
  values.Initialize(-1e300, 3, 6, "dB");
  EXPECT_EQ(values.Labels.GetCount(), 0);
}

TEST(ZAxisRenderer, FrequencyScale) {
  ASSERT_EQ(ZAxisRendererFrequencyLn::RowCount, 77);
  int levels[3] = {0, 0, 0};
  // Indexing by ZoomLevel relies on the table using levels 0 to 2. The three counts add up to the
  // 77 rows.
  for (const auto& row : ZAxisRendererFrequencyLn::Frequencies) ++levels[row.ZoomLevel];
  EXPECT_EQ(levels[0], 14);
  EXPECT_EQ(levels[1], 24);
  EXPECT_EQ(levels[2], 39);

  // Positions are logarithmic: a frequency f lies at ln(f / 20) / ln(1000), so 1k is at about
  // 0.566.
  ZAxisRendererFrequencyLn audio(20, 20000);
  auto e = Entries(audio);
  EXPECT_EQ(e.front().Text, "20");
  EXPECT_EQ(e.front().Value, 0);
  EXPECT_EQ(e.back().Text, "20k");
  EXPECT_DOUBLE_EQ(e.back().Value, 1);
  for (const auto& x : e) {
    if (x.Text == "1k") { EXPECT_NEAR(x.Value, std::log(50.0) / std::log(1000.0), 1e-12); }
    if (x.Text == "1.5k") { EXPECT_EQ(x.Level, 2); }
    if (x.Text == "300") { EXPECT_EQ(x.Level, 1); }
  }
  ZAxisRendererFrequencyLn wider(20, 22050);
  // Labels come from the fixed table, so the last one is the highest row inside the range and not
  // the range's end.
  EXPECT_EQ(Entries(wider).back().Text, "20k");
  // 1.5 rounds to 2 (ties to even) and so starts a scale from 2.
  ZAxisRendererFrequencyLn low(2, 10);
  EXPECT_EQ(Entries(low).front().Text, "1.5");
  EXPECT_EQ(Entries(low).back().Text, "10");
  for (auto range : {std::pair{0, 100}, std::pair{-5, 100}, std::pair{100, 100}, std::pair{100, 50}})
    EXPECT_EQ(ZAxisRendererFrequencyLn(range.first, range.second).Labels.GetCount(), 0) << range.first;
}

// Ranges in whole milliseconds are filled with subdivided integer steps, other ranges with plain
// multiples of the given step. In the first case a step of 100 ms divides into 20, 5 and 1, so the
// entry index equals the time in milliseconds.
TEST(ZAxisRenderer, TimeScales) {
  ZAxisRendererTimeMS time;
  time.Initialize(0, 2.5, 0.1, ZAxisRendererTimeMS::UseTo);
  auto e = Entries(time);
  ASSERT_EQ(e.size(), 2501u);
  for (int v : {0, 1, 5, 20, 100, 999, 1000, 2500}) {
    const int level = v % 100 == 0 ? 0 : v % 20 == 0 ? 1 : v % 5 == 0 ? 2 : 3;
    EXPECT_EQ(e[size_t(v)].Level, level) << v;
    EXPECT_DOUBLE_EQ(e[size_t(v)].Value, v / 2500.0);
    EXPECT_EQ(e[size_t(v)].Text, U8(Locale.TimeToStringMSInt(v, 1))) << v;
  }
  EXPECT_EQ(e[1000].Text, "1 s");
  EXPECT_EQ(e[1500].Text, "1500ms");
  // An end apart from to spreads the values over it.
  time.Initialize(0, 2, 1, 4);
  e = Entries(time);
  // The fourth argument sets how far the list runs: 4000 / 8 + 1 = 501 entries. Entry 250 is 2 s
  // and so lies at half of the 4 s, and entry 25 is 200 ms, a multiple of the first substep.
  ASSERT_EQ(e.size(), 501u);  // steps of 8 ms: GetNiceSubsteps(1000) = (200, 40, 8)
  EXPECT_DOUBLE_EQ(e[250].Value, 0.5);
  EXPECT_EQ(e[25].Level, 1);
  // Beyond ten seconds fractions are written as seconds.
  time.Initialize(0, 20, 1, ZAxisRendererTimeMS::UseTo);
  EXPECT_EQ(Entries(time)[188].Text, U8(Locale.TimeToStringMSInt(1504, 0)));

  time.Initialize(0, 1.0005, 0.1, ZAxisRendererTimeMS::UseTo);
  e = Entries(time);
  // 1.0005 s is no whole number of milliseconds, so there are no subdivisions: just 0, 0.1 ...
  // 1.0, all at level 0.
  ASSERT_EQ(e.size(), 11u);
  for (const auto& x : e) EXPECT_EQ(x.Level, 0);
  EXPECT_EQ(e[10].Text, "1 s");
  EXPECT_EQ(e[3].Text, "300ms");

  // Steps that never end the list, and empty ranges, fill nothing.
  for (double step : {0.0, -0.1, double(NAN), double(INFINITY)}) {
    // The end 1.0005 and the end 2 below reach the two different ways of filling the list, and
    // both must refuse the bad step.
    time.Initialize(0, 1.0005, step, ZAxisRendererTimeMS::UseTo);
    EXPECT_EQ(time.Labels.GetCount(), 0) << step;
    time.Initialize(0, 2, step, ZAxisRendererTimeMS::UseTo);
    EXPECT_EQ(time.Labels.GetCount(), 0) << step;
  }
  time.Initialize(1, 1, 0.1, ZAxisRendererTimeMS::UseTo);
  EXPECT_EQ(time.Labels.GetCount(), 0);
  // A step lost in the rounding of the position ends the list.
  time.Initialize(1e20, 1e20 + 1e6, 1.0005, ZAxisRendererTimeMS::UseTo);
  // Neighbouring doubles near 1e20 are 16384 apart, so adding 1.0005 gives the same number again
  // and a loop waiting for the end would not finish.
  EXPECT_LE(time.Labels.GetCount(), 1);
}

TEST(ZAxisRenderer, MusicalScale) {
  ZAxisRendererMusical musical;
  const auto e = Entries(musical);
  // Four groups of four and a closing entry without text at 1. The first of each group is written
  // without its second number: "1", "1.2" ... "2".
  ASSERT_EQ(e.size(), 17u);
  EXPECT_EQ(e[0].Text, "1");
  EXPECT_EQ(e[1].Text, "1.2");
  EXPECT_EQ(e[3].Text, "1.4");
  EXPECT_EQ(e[4].Text, "2");
  EXPECT_EQ(e[15].Text, "4.4");
  EXPECT_EQ(e[16].Text, "");
  for (int i = 0; i < 16; ++i) {
    EXPECT_DOUBLE_EQ(e[size_t(i)].Value, i / 16.0);
    EXPECT_EQ(e[size_t(i)].Level, i % 4 == 0 ? 0 : 1);
  }
  EXPECT_EQ(e[16].Value, 1);
}

// Integers 0 ... 100 with labels every 20 over a 200-pixel axis.
class Process : public ::testing::Test {
protected:
  Process() { Integers.Initialize(0, 100, 20); }
  // The arguments from and to are the visible part of the axis, where 0 ... 1 is all of it. A
  // value v lands at (v - from) / (to - from) * 200 pixels, so ticks outside the window get
  // positions below 0 or above 200.
  bool Run(double from, double to, R rect = R(0, 0, 200, 9), ZOrientation::Enum o = ZOrientation::Horizontal) {
    return Integers.Process(Drawer, rect, o, Result, Params, from, to, ZStdFont::Enum(-1));
  }
  std::vector<double> GridValues() const {
    std::vector<double> v;
    for (int i = 0; i < Result.GridLines.GetCount(); ++i) v.push_back(Result.GridLines[i].Value);
    return v;
  }

  MeasuringDrawer Drawer;
  ZAxisRendererIntegers Integers;
  ZAxisRenderer::Result Result;
  ZAxisRenderer::Params Params;
};

TEST_F(Process, UnzoomedLaysOutLevelZeroAndGridsLevelOne) {
  EXPECT_TRUE(Run(0, 1));
  EXPECT_EQ(Placed(Result), (std::vector<std::string>{"0@0", "20@40", "40@80", "60@120", "80@160", "100@200"}));
  // The first label lies inward from its tick, the last too.
  EXPECT_EQ(Result.Items.Get(0).Box, R(0, 0, 4, 9));
  // Two letters are 10 pixels wide, placed around the tick at 40; box edges are inclusive, so 35
  // to 44 are ten pixels.
  EXPECT_EQ(Result.Items.Get(1).Box, R(35, 0, 44, 9));
  EXPECT_EQ(Result.Items.Get(5).Box, R(186, 0, 200, 9));
  EXPECT_EQ(Result.Items.Get(5).Size, 15);
  EXPECT_DOUBLE_EQ(Result.Items.Get(1).Ratio, 0.2);
  // Multiples of 5 get grid lines: 5, 10, 15, 25 ... 95.
  ASSERT_EQ(Result.GridLines.GetCount(), 15);
  EXPECT_DOUBLE_EQ(Result.GridLines[0].Value, 0.05);
  EXPECT_DOUBLE_EQ(Result.GridLines[0].Position, 10);
  EXPECT_DOUBLE_EQ(Result.GridLines[14].Position, 190);
  // Within 1e-10 of 0 ... 1 counts as unzoomed.
  ZAxisRenderer::Result again;
  EXPECT_TRUE(Integers.Process(Drawer, R(0, 0, 200, 9), ZOrientation::Horizontal, again, Params, 1e-11, 1 - 1e-11,
                               ZStdFont::Enum(-1)));
  EXPECT_EQ(Placed(again), Placed(Result));
}

TEST_F(Process, HalfWindowAddsLevelOne) {
  EXPECT_TRUE(Run(0.25, 0.75));
  // The ends are placed off the axis at their ticks; level 0 and level 1
  // labels fill the window where they fit.
  EXPECT_EQ(Placed(Result), (std::vector<std::string>{"0@-100", "25@0", "30@20", "35@40", "40@60", "45@80", "50@100",
                                                      "55@120", "60@140", "65@160", "70@180", "75@200", "100@300"}));
  // Level 2 inside the window, 0 <= r < 1: 26 ... 74 but the multiples of 5.
  const auto grid = GridValues();
  // 26 ... 74 are 49 integers, less the 9 multiples of 5 from 30 to 70.
  ASSERT_EQ(grid.size(), 40u);
  EXPECT_DOUBLE_EQ(grid.front(), 0.26);
  EXPECT_DOUBLE_EQ(grid.back(), 0.74);
}

TEST_F(Process, NarrowerWindowsUseHigherLevels) {
  // 0.25 gives limit 2: every integer is a candidate, level 3 is never made.
  EXPECT_TRUE(Run(0.5, 0.75));
  // Of the integers between the multiples of 5 one in four fits.
  EXPECT_EQ(Result.GridLines.GetCount(), 15);
  // Both axis ends, the six multiples of 5 from 50 to 75, and one integer in each of the five
  // gaps. Integers are 8 pixels apart here and labels 10 wide: 52 fits between 50 and 55, while
  // 51, 53 and 54 come too close to a neighbour. Those left over become the 15 grid lines.
  EXPECT_EQ(Result.Items.GetCount(), 2 + 6 + 5);
  ZAxisRenderer::Result tenth;
  EXPECT_TRUE(Integers.Process(Drawer, R(0, 0, 200, 9), ZOrientation::Horizontal, tenth, Params, 0.5, 0.6,
                               ZStdFont::Enum(-1)));
  EXPECT_EQ(tenth.GridLines.GetCount(), 0);
  EXPECT_EQ(Placed(tenth).size(), 13u);  // 0, 50 ... 60 (all fit at 20 pixels apart), 100

  // A window of width 0.5 uses limit 1: level-2 labels only as grid lines.
  ZAxisRendererIntegers fine;
  fine.Initialize(0, 10, 10);  // 0 and 10 at level 0, even at 1, odd at 2
  ZAxisRenderer::Result half;
  // Integers are 200 pixels apart, so room is not what keeps 1 and 3 from being labels; their
  // level is above the limit.
  fine.Process(Drawer, R(0, 0, 1000, 9), ZOrientation::Horizontal, half, Params, 0, 0.5, ZStdFont::Enum(-1));
  EXPECT_EQ(Placed(half), (std::vector<std::string>{"0@0", "2@400", "4@800", "10@2000"}));
  EXPECT_EQ(half.GridLines.GetCount(), 2);  // 1 and 3; 5 lies at r = 1
}

TEST_F(Process, TheGapDecidesBetweenLabelAndGridLine) {
  ZAxisRendererList list;
  list.Add(0, ZContent("a"));
  list.Add(0.1, ZContent("b"));  // starts at 10 - 2 = 8 = 4 + gap
  list.Add(1, ZContent("c"));
  ZAxisRenderer::Result placed;
  list.Process(Drawer, R(0, 0, 100, 9), ZOrientation::Horizontal, placed, Params, 0, 1, ZStdFont::Enum(-1));
  EXPECT_EQ(Placed(placed), (std::vector<std::string>{"a@0", "b@10", "c@100"}));
  // One pixel nearer, the label would start at 9 - 2 = 7, below the 8 it needs, and turns into a
  // grid line at its tick.
  list.Labels[1]->Value = 0.09;
  ZAxisRenderer::Result grid;
  list.Process(Drawer, R(0, 0, 100, 9), ZOrientation::Horizontal, grid, Params, 0, 1, ZStdFont::Enum(-1));
  EXPECT_EQ(Placed(grid), (std::vector<std::string>{"a@0", "c@100"}));
  ASSERT_EQ(grid.GridLines.GetCount(), 1);
  EXPECT_DOUBLE_EQ(grid.GridLines[0].Position, 9);
}

TEST_F(Process, VerticalAxesCountFromTheBottom) {
  EXPECT_TRUE(Run(0, 1, R(0, 0, 30, 100), ZOrientation::Vertical));
  ASSERT_EQ(Result.Items.GetCount(), 6);
  const auto& first = Result.Items.Get(0);
  // Pixels grow downwards, so value 0 lies at the bottom edge, 100, and the value 1 at 0. Size is
  // measured along the axis and is now the height of a line.
  EXPECT_EQ(first.Position, 100);
  EXPECT_EQ(first.Box, R(0, 91, 30, 100));
  EXPECT_EQ(first.Size, 10);
  // Around the tick at 80. An even size cannot be centred on a pixel; the spare one lies below the
  // tick here, and before it on a horizontal axis.
  EXPECT_EQ(Result.Items.Get(1).Box, R(0, 76, 30, 85));
  EXPECT_EQ(Result.Items.Get(5).Position, 0);
  EXPECT_EQ(Result.Items.Get(5).Box, R(0, 0, 30, 9));
  EXPECT_DOUBLE_EQ(Result.GridLines[0].Position, 95);
}

TEST_F(Process, FontsMeasuringAndSparseWindows) {
  // A font for every measured label; the list entry gets its own data.
  const ZContent shared = Integers.Labels[0]->Content;
  ZAxisRenderer::Result bold;
  Integers.Process(Drawer, R(0, 0, 200, 9), ZOrientation::Horizontal, bold, Params, 0, 1, ZStdFont::Bold);
  EXPECT_EQ(bold.Items.Get(1).Size, 16);
  // Process writes the font into the list's own label. The copy taken beforehand keeps -1, so
  // content shared with others is not changed through the list.
  EXPECT_EQ(Integers.Labels[0]->Content.GetData().Font, ZStdFont::Bold);
  EXPECT_EQ(shared.GetData().Font, ZStdFont::Enum(-1));
  // Without measuring every label is a point.
  Params.Measure = 0;
  EXPECT_TRUE(Run(0, 1));
  EXPECT_EQ(Result.Items.Get(1).Size, 0);
  // Edges are inclusive, so a right edge one less than the left means no width. Params belongs to
  // the fixture, so the remaining calls of this test do not measure either.
  EXPECT_EQ(Result.Items.Get(1).Box, R(40, 0, 39, 9));

  // One entry: a label at the axis start; too sparse below a 0.2 window.
  ZAxisRendererList single;
  single.Add(0.5, ZContent("x"));
  ZAxisRenderer::Result one;
  EXPECT_FALSE(single.Process(Drawer, R(0, 0, 100, 9), ZOrientation::Horizontal, one, Params, 0.4, 0.5,
                              ZStdFont::Enum(-1)));
  // The entry's own value 0.5 is not used: as the only one it is put at 0, which is (0 - 0.4) /
  // 0.1 * 100 = -400.
  EXPECT_EQ(Placed(one), (std::vector<std::string>{"x@-400"}));
  ZAxisRenderer::Result wide;
  EXPECT_TRUE(single.Process(Drawer, R(0, 0, 100, 9), ZOrientation::Horizontal, wide, Params, 0.3, 0.5,
                             ZStdFont::Enum(-1)));
  // An empty list leaves the result alone; a window of no width lays out nothing.
  ZAxisRendererList empty;
  EXPECT_FALSE(empty.Process(Drawer, R(0, 0, 100, 9), ZOrientation::Horizontal, one, Params, 0, 1,
                             ZStdFont::Enum(-1)));
  // The item is the one from the earlier call; an empty list returns before the result is cleared.
  EXPECT_EQ(one.Items.GetCount(), 1);
  ZAxisRenderer::Result none;
  EXPECT_FALSE(Integers.Process(Drawer, R(0, 0, 100, 9), ZOrientation::Horizontal, none, Params, 0.5, 0.5,
                                ZStdFont::Enum(-1)));
  EXPECT_FALSE(Integers.Process(Drawer, R(0, 0, 100, 9), ZOrientation::Horizontal, none, Params, 0.6, 0.5,
                                ZStdFont::Enum(-1)));
  EXPECT_EQ(none.Items.GetCount(), 0);
}

TEST(ZAxisRenderer, LevelScalesByType) {
  MeasuringDrawer drawer;
  ZAxisRendererLevelGeneralized level;
  ZAxisRenderer::Result result;
  // Types outside 1 to 9 have no scale, so Process returns false before it asks for a font or
  // touches the result.
  for (int type : {0, 10, -1}) {
    level.Type = type;
    EXPECT_FALSE(level.Process(drawer, R(0, 0, 30, 100), ZOrientation::Vertical, result, ZAxisRenderer::Params(), 0,
                               1, ZStdFont::Enum(-1)));
    EXPECT_EQ(level.GetRenderer(type), nullptr);
  }
  EXPECT_EQ(result.Items.GetCount(), 0);
  EXPECT_TRUE(drawer.Asked.empty());

  const struct {
    int Type;
    const char* First;
    const char* Last;
  } cases[] = {{1, "0%", "100%"},     {2, "-100%", "100%"}, {3, "silence", "0 dB"}, {4, "-48 dB", "48 dB"},
               {5, "-80 dB", "0 dB"}, {6, "-40 dB", "0 dB"}, {7, "-18 LU", "9 LU"},  {8, "-36 LU", "18 LU"},
               {9, "-54 LU", "27 LU"}};
  for (const auto& c : cases) {
    ZAxisRendererList* r = level.GetRenderer(c.Type);
    ASSERT_NE(r, nullptr);
    // The same pointer must come back, so a scale is built once per type and then reused.
    EXPECT_EQ(level.GetRenderer(c.Type), r);  // made once
    const auto e = Entries(*r);
    EXPECT_EQ(e.front().Text, c.First) << c.Type;
    EXPECT_EQ(e.back().Text, c.Last) << c.Type;
  }
  level.Type = 4;
  ZAxisRenderer::Result four;
  EXPECT_TRUE(level.Process(drawer, R(0, 0, 30, 100), ZOrientation::Vertical, four, ZAxisRenderer::Params(), 0, 1,
                            ZStdFont::Enum(-1)));
  EXPECT_EQ(Text(four.Items.Get(0).Content), "-48 dB");
}

TEST(ZAxisRenderer, LevelScalesPrepareAnEditor) {
  ZWindowsModule module;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  ZGraphEditor& editor = *new ZGraphEditor(window, ZStringT<60>("G"));
  ZAxisRendererLevelGeneralized level;
  level.Type = 7;
  // The second argument chooses the axis: 0 sets up Y and 1 sets up Y2. The range given to the
  // editor is the one the scale of that type shows, -18 to 9 for type 7.
  level.UpdateEditor(editor, 0);
  EXPECT_EQ(editor.YAxisRenderer, &level);
  EXPECT_EQ(editor.RangeMinY, -18);
  EXPECT_EQ(editor.RangeMaxY, 9);
  EXPECT_EQ(U16(editor.GetYUnitText(-23)), u"-23.00 LU");
  EXPECT_TRUE(editor.Options & ZGraphEditor::ShowYLabels);
  level.Type = 3;
  level.UpdateEditor(editor, 1);
  EXPECT_EQ(editor.Y2AxisRenderer, &level);
  // Type 3 places its labels on a 0 ... 1 range, so the editor works with 0 ... 1 and the callback
  // turns a value into its volume text.
  EXPECT_EQ(editor.RangeMaxY2, 1);
  EXPECT_EQ(editor.Y2UnitCallback, &ZGraphEditor::VolumeUnitNameCallback);
  EXPECT_TRUE(editor.Options & ZGraphEditor::ShowY2Labels);
  level.Type = 0;
  level.UpdateEditor(editor, 1);
  // Type 0 hides the labels of the chosen axis and leaves its range as it was; the other axis
  // keeps its labels.
  EXPECT_FALSE(editor.Options & ZGraphEditor::ShowY2Labels);
  EXPECT_EQ(editor.RangeMaxY2, 1);
  EXPECT_TRUE(editor.Options & ZGraphEditor::ShowYLabels);
}

}  // namespace
}  // namespace ZAxisRendererTests
