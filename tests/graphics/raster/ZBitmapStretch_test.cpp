#include "graphics/raster/ZBitmapStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "graphics/ZBitmap.h"
#include "graphics/ZBitmapSampling.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZStretchGeometry.h"
#include "support/ZColorOpReference.h"

namespace ZBitmapStretchTests {
namespace {

using P = ZVector2DT<int>;
using R = ZRectT<int>;
using Blit = std::function<void(ZDrawerToZBitmap&, ZBitmap& source, uint8 alpha, ZColorOp::Enum)>;

// Copy with an opaque white colour, which the sequence tests expect to write each source sample
// unchanged.
const ZColorOp::CopyOp CopyAll{ZColor(255, 255, 255, 255)};

// A source whose red channel holds the values, row after row, opaque.
ZBitmap Reds(int w, int h, const std::vector<int>& reds) {
  // reds is read row-major and needs w * h entries; every pixel is opaque with green and blue 0.
  ZBitmap b({w, h});
  for (int i = 0; i < w * h; ++i) b.GetPixels()[i] = ZColor(uint8(reds[i]), 0, 0, 255);
  return b;
}

// Untouched pixels keep green 77, which no source here holds.
const ZColor Untouched(0, 77, 0, 255);

// The word parameter also lets SamplesOf build all-zero and all-ones targets.
ZBitmap Background(int w, int h, uint32 word = Untouched.GetWord()) {
  ZBitmap b({w, h});
  b.Fill(ZColor::FromWord(word));
  return b;
}

// All four bytes are compared, so a drawn pixel with red 0 is still told apart by its green.
bool IsUntouched(const ZColor& c) { return c == Untouched; }

// The red bytes of a row, -1 for untouched pixels.
std::vector<int> RedRow(const ZBitmap& b, int y) {
  std::vector<int> v;
  for (int x = 0; x < b.GetWidth(); ++x) v.push_back(IsUntouched(b.At(x, y)) ? -1 : b.At(x, y).R);
  return v;
}

// Index 0 is a multiple of both 7 and 11; the alpha-0 rule runs second and wins there.
ZBitmap RandomBitmap(int w, int h, uint32 seed) {
  ZBitmap b({w, h});
  std::mt19937 random(seed);
  for (int i = 0; i < w * h; ++i) {
    ZColor c = ZColor::FromWord(random());
    if (i % 7 == 0) c.A = 255;
    if (i % 11 == 0) c.A = 0;
    b.GetPixels()[i] = c;
  }
  return b;
}

// --- Stretched blit ----------------------------------------------------------------------------

TEST(ZBitmapStretchTest, StretchedSequences) {
  // Two-row sources are used because a one-row source samples nearest whatever the filter.
  const ZBitmap oneRow = Reds(3, 1, {0, 10, 20}), twoRows = Reds(3, 2, {0, 10, 20, 0, 10, 20});
  // A one-row target of the given width, sampled from (left, 0) to (right, 0): 5 columns over 0
  // ... 2 step by 0.5.
  const auto run = [](const ZBitmap& source, int columns, int filter, float left = 0, float right = 2) {
    ZBitmap target = Background(columns, 1);
    target.StretchBlt(R(0, 0, columns - 1, 0), source, left, 0, right, 0, CopyAll, filter);
    return RedRow(target, 0);
  };
  // The filter decides the half positions: 0 keeps nearest, 1 and 2 interpolate with the results
  // shown.
  EXPECT_EQ(run(twoRows, 5, 0), (std::vector<int>{0, 0, 10, 20, 20}));
  EXPECT_EQ(run(twoRows, 5, 1), (std::vector<int>{0, 5, 10, 14, 20}));
  EXPECT_EQ(run(twoRows, 5, 2), (std::vector<int>{0, 4, 10, 15, 20}));
  // A source one row high samples nearest whatever the filter; a 2 x 2
  // source with an unknown filter draws nothing.
  EXPECT_EQ(run(oneRow, 4, 3), (std::vector<int>{0, 10, 10, 20}));
  // An unknown filter on a source more than one row high leaves every pixel untouched.
  EXPECT_EQ(run(Reds(2, 2, {5, 6, 7, 8}), 4, 3, 0, 1), (std::vector<int>(4, -1)));
  // Start and end cuts outside the source.
  EXPECT_EQ(run(oneRow, 5, 0, -2, 2), (std::vector<int>{-1, -1, 0, 10, 20}));
  // Positions 3, 4 and 5 lie past the 3-pixel width, so the last three columns stay untouched.
  EXPECT_EQ(run(oneRow, 6, 0, 0, 5), (std::vector<int>{0, 10, 20, -1, -1, -1}));
  const ZBitmap four = Reds(4, 2, {0, 40, 80, 120, 0, 40, 80, 120});
  ZBitmap anchored = Background(7, 1);
  // Seven columns over -0.75 ... 2.25 step by 0.5.
  anchored.StretchBlt(R(0, 0, 6, 0), four, -0.75f, 0, 2.25f, 0, CopyAll, 1);
  std::vector<int> expected = {-1};
  // The test expects column 0 undrawn and the six others to equal GetItemf at 0, 0.5, ... 2.5, the
  // half-step grid starting at the source's left edge.
  for (float x : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f}) expected.push_back(four.GetItemf(x, 0).R);
  EXPECT_EQ(RedRow(anchored, 0), expected);
  // A one-column destination and a zero-length run.
  EXPECT_EQ(run(twoRows, 1, 1, 1, 2), (std::vector<int>{10}));
  // left equal to right gives a zero step, so all five columns show position 1.
  EXPECT_EQ(run(twoRows, 5, 1, 1, 1), (std::vector<int>(5, 10)));
  // The clip does not rescale.
  std::vector<int> ten(20);
  for (int i = 0; i < 10; ++i) ten[i] = ten[10 + i] = i;
  ZBitmap clipped = Background(10, 1);
  clipped.SetClipRect(R(5, 0, 9, 0));
  // The destination keeps its 0 ... 9 mapping at step 1; the clip only hides columns 0 ... 4, so
  // the visible ones show 5 ... 9 unscaled.
  clipped.StretchBlt(R(0, 0, 9, 0), Reds(10, 2, ten), 0, 0, 9, 0, CopyAll, 1);
  EXPECT_EQ(RedRow(clipped, 0), (std::vector<int>{-1, -1, -1, -1, -1, 5, 6, 7, 8, 9}));
  // Difference is one-sided: 10 over 30 gives 0.
  ZBitmap difference = Background(1, 1, ZColor(30, 30, 30, 255).GetWord());
  // Source 10 over destination 30 gives 0, not 20.
  difference.StretchBlt(R(0, 0, 0, 0), Reds(1, 1, {10}), 0, 0, 0, 0, ZColorOp::DifferenceOp{ZColor(255, 255, 255, 255)},
                        0);
  EXPECT_EQ(difference.At(0, 0).R, 0);
}

// The block-wise bilinear rows give GetItemf's bytes at every position,
// enlarged, shrunk (by 2:1 and more, to an even and an odd count of columns)
// and past one block of columns.
TEST(ZBitmapStretchTest, BilinearRowsAreGetItemf) {
  const ZBitmap source = RandomBitmap(13, 9, 30);
  for (const P& size : {P(37, 21), P(7, 5), P(300, 3), P(2, 2), P(6, 4), P(5, 3)}) {
    ZBitmap target = Background(size.x, size.y);
    target.StretchBlt(R(0, 0, size.x - 1, size.y - 1), source, 0, 0, 12, 8, CopyAll, 1);
    const float stepX = 12.0f / float(size.x - 1), stepY = 8.0f / float(size.y - 1);
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x)
        ASSERT_EQ(target.At(x, y), source.GetItemf(float(x) * stepX + 0.0f, float(y) * stepY + 0.0f)) << x << "," << y;
  }
}

// 2:1 shrinks (each column's cell two pixels after the last) take their own
// loop; its bytes are those of the operator over GetItemf at the positions
// the geometry gives, whatever the edges, the clip, the opacity and the
// sample alphas. Cases: whole sources onto half as many pixels (weights
// that change along the row), steps of exactly 2 from whole and from
// fractional starts (fixed weights), odd counts of columns and rows, a clip
// cutting the run, and a run longer than one block of columns.
TEST(ZBitmapStretchTest, HalvingShrinkIsTheOperatorOverGetItemf) {
  struct Case {
    P Source;
    R Dest;
    float Left, Top, Right, Bottom;
    R Clip;
  };
  const R none(-1000, -1000, 1000, 1000);
  const Case cases[] = {
      {P(256, 20), R(0, 0, 127, 9), 0, 0, 255, 19, none},
      {P(26, 18), R(1, 2, 13, 10), 0, 0, 25, 17, none},
      {P(28, 19), R(0, 0, 13, 8), 0, 0, 27, 18, none},
      {P(30, 17), R(0, 0, 14, 7), 0, 0, 28, 14, none},
      {P(30, 17), R(0, 0, 13, 7), 0.5f, 0.25f, 26.5f, 14.25f, none},
      {P(31, 12), R(0, 0, 14, 5), 1.75f, 0.5f, 29.75f, 10.5f, none},
      {P(28, 20), R(-3, -2, 10, 7), 0, 0, 27, 19, R(2, 1, 9, 6)},
      {P(26, 18), R(1, 2, 13, 10), 0, 0, 25, 17, R(4, 3, 4, 3)},
      {P(1200, 6), R(0, 0, 599, 2), 0, 0, 1199, 5, R(0, 0, 598, 2)},
  };
  for (const Case& c : cases) {
    const ZBitmap source = RandomBitmap(c.Source.x, c.Source.y, uint32(c.Source.x * 31 + c.Source.y));
    ZBlitAxis ax, ay;
    const int w = c.Dest.right + 4, h = c.Dest.bottom + 4;
    const R clip(std::max(c.Clip.left, 0), std::max(c.Clip.top, 0), std::min(c.Clip.right, w - 1),
                 std::min(c.Clip.bottom, h - 1));
    ASSERT_TRUE(ax.Setup(c.Dest.left, c.Dest.right, clip.left, clip.right, c.Left, c.Right, c.Source.x));
    ASSERT_TRUE(ay.Setup(c.Dest.top, c.Dest.bottom, clip.top, clip.bottom, c.Top, c.Bottom, c.Source.y));
    // The case is a 2:1 shrink: cells two pixels apart.
    for (int x = ax.First + 1; x <= ax.Last; ++x)
      ASSERT_EQ(ZBitmapSampling::CellIndex(float(x - ax.First) * ax.Step + ax.Start, c.Source.x - 2),
                ZBitmapSampling::CellIndex(float(x - 1 - ax.First) * ax.Step + ax.Start, c.Source.x - 2) + 2)
          << c.Source.x << " " << x;
    ASSERT_GE(ay.Step, 2.0f);
    for (int op : {int(ZColorOp::AlphaBlend), int(ZColorOp::Copy), int(ZColorOp::Add)})
      for (uint8 alpha : {uint8(255), uint8(77)}) {
        SCOPED_TRACE(testing::Message() << c.Source.x << "x" << c.Source.y << " op " << op << " alpha " << int(alpha));
        const ZBitmap start = RandomBitmap(w, h, uint32(op) + alpha);
        ZBitmap target(start);
        target.SetClipRect(clip);
        ZColorOp::Dispatch(op, ZColor(255, 255, 255, alpha), [&](auto o) {
          target.StretchBlt(c.Dest, source, c.Left, c.Top, c.Right, c.Bottom, o, 1);
        });
        int wrong = 0, drawn = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            ZColor expected = start.At(x, y);
            if (x >= ax.First && x <= ax.Last && y >= ay.First && y <= ay.Last) {
              const ZColor s = source.GetItemf(float(x - ax.First) * ax.Step + ax.Start,
                                               float(y - ay.First) * ay.Step + ay.Start);
              expected = ZColorOpReference::Reference(op, expected, s, ((s.A + 1) * alpha) >> 8);
              ++drawn;
            }
            wrong += !(target.At(x, y) == expected);
          }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(wrong, 0);
      }
  }
}

// --- One-axis blits ----------------------------------------------------------------------------

TEST(ZBitmapStretchTest, OneAxisSequencesAndCycles) {
  const ZBitmap source = Reds(3, 2, {0, 10, 20, 100, 110, 120});
  ZBitmap h = Background(5, 4);
  // The source x range 0 ... 2 is interpolated across 5 columns, while rows 0 and 1 repeat
  // unscaled down the 4 destination rows.
  h.StretchBltH(R(0, 0, 4, 3), source, 0.0f, 0, 2.0f, 1, CopyAll);
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(RedRow(h, y), y % 2 ? (std::vector<int>{100, 104, 110, 114, 120}) : (std::vector<int>{0, 5, 10, 14, 20}));
    std::vector<int> alphas;
    for (int x = 0; x < 5; ++x) alphas.push_back(h.At(x, y).A);
    // The test expects alpha 254 at the half positions and 255 on the source pixels.
    EXPECT_EQ(alphas, (std::vector<int>{255, 254, 255, 254, 255}));
  }
  ZBitmap nearest = Background(5, 2);
  nearest.StretchBltH(R(0, 0, 4, 1), Reds(3, 1, {0, 10, 20}), 0.0f, 0, 2.0f, 0, CopyAll);
  // With a one-row source the half positions take the nearest sequence seen with filter 0.
  EXPECT_EQ(RedRow(nearest, 1), (std::vector<int>{0, 0, 10, 20, 20}));

  // The row cycle is anchored at the destination's top, whatever the clip;
  // a range reaching past the source is cut to it; one missing it draws
  // nothing.
  const ZBitmap column = Reds(1, 3, {0, 10, 20});
  // One 1 x 6 column fed from source rows top ... bottom of a 3-row column, under the given clip.
  const auto rows = [&](int top, int bottom, R clip) {
    ZBitmap b = Background(1, 6);
    b.SetClipRect(clip);
    b.StretchBltH(R(0, 0, 0, 5), column, 0.0f, top, 0.0f, bottom, CopyAll);
    std::vector<int> v;
    for (int y = 0; y < 6; ++y) v.push_back(IsUntouched(b.At(0, y)) ? -1 : b.At(0, y).R);
    return v;
  };
  // The cycle 0, 10, 20 starts at destination row 0, so row 2, the first row inside the clip,
  // shows 20.
  EXPECT_EQ(rows(0, 2, R(0, 2, 0, 5)), (std::vector<int>{-1, -1, 20, 0, 10, 20}));
  // The range -5 ... 9 is cut to the source's rows 0 ... 2.
  EXPECT_EQ(rows(-5, 9, R(0, 0, 0, 5)), (std::vector<int>{0, 10, 20, 0, 10, 20}));
  EXPECT_EQ(rows(1, 2, R(0, 0, 0, 5)), (std::vector<int>{10, 20, 10, 20, 10, 20}));
  EXPECT_EQ(rows(3, 9, R(0, 0, 0, 5)), std::vector<int>(6, -1));
  EXPECT_EQ(rows(-9, -1, R(0, 0, 0, 5)), std::vector<int>(6, -1));

  // StretchBltV: columns alternate; the cycle is anchored at dest.left.
  const ZBitmap tall = Reds(2, 3, {0, 100, 10, 110, 20, 120});
  ZBitmap v = Background(5, 5);
  // Vertical positions 0 ... 2 are interpolated down 5 rows while source columns 0 and 1 alternate
  // across.
  v.StretchBltV(R(0, 0, 4, 4), tall, 0, 0.0f, 1, 2.0f, CopyAll);
  std::vector<int> firstColumn;
  for (int y = 0; y < 5; ++y) firstColumn.push_back(v.At(0, y).R);
  EXPECT_EQ(firstColumn, (std::vector<int>{0, 5, 10, 14, 20}));
  EXPECT_EQ(v.At(1, 2).R, 110);
  EXPECT_EQ(v.At(2, 4).R, 20);
  ZBitmap cycle = Background(7, 1);
  cycle.SetClipRect(R(2, 0, 6, 0));
  // The cycle starts at dest.left = 1: column 1 takes source column 0 but is clipped, columns 2
  // ... 5 show 10, 20, 0, 10, and column 6 lies past dest.right.
  cycle.StretchBltV(R(1, 0, 5, 0), Reds(3, 1, {0, 10, 20}), 0, 0.0f, 2, 0.0f, CopyAll);
  EXPECT_EQ(RedRow(cycle, 0), (std::vector<int>{-1, -1, 10, 20, 0, 10, -1}));
}

// --- Rotated blit ------------------------------------------------------------------------------

TEST(ZBitmapStretchTest, RotatedIdentityAndQuarterTurn) {
  const ZBitmap source = RandomBitmap(20, 20, 3);
  ZBitmap same = Background(40, 50);
  // Angle 0 with a source rectangle the size of the destination copies pixel for pixel at offset
  // (10, 20).
  same.RotatedBlt(R(10, 20, 29, 39), source, 0, 0, 19, 19, 0.0f, CopyAll);
  for (int y = 20; y <= 39; ++y)
    for (int x = 10; x <= 29; ++x) ASSERT_EQ(same.At(x, y), source.At(x - 10, y - 20)) << x << "," << y;
  EXPECT_TRUE(IsUntouched(same.At(9, 20)));

  // A quarter turn counterclockwise: the right middle shows the source's
  // bottom middle, the top middle its right middle.
  ZBitmap turned = Background(21, 21);
  const ZBitmap square = RandomBitmap(21, 21, 4);
  // A quarter turn about the centre: destination (20, 10) shows source (10, 20) and (10, 0) shows
  // (20, 10), and the centre stays put.
  turned.RotatedBlt(R(0, 0, 20, 20), square, 0, 0, 20, 20, float(M_PI / 2), CopyAll);
  EXPECT_EQ(turned.At(20, 10), square.At(10, 20));
  EXPECT_EQ(turned.At(10, 0), square.At(20, 10));
  EXPECT_EQ(turned.At(10, 10), square.At(10, 10));

  // Quarter and half turns of a square draw every pixel, the edges too
  // (float sine and cosine put them a rounding error outside).
  for (int quarters = 1; quarters <= 3; ++quarters) {
    ZBitmap whole = Background(20, 20);
    whole.RotatedBlt(R(0, 0, 19, 19), source, 0, 0, 19, 19, float(quarters * M_PI / 2), CopyAll);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        // Source coordinates of a turn by quarters: one quarter maps (x, y) to (19 - y, x), two to
        // (19 - x, 19 - y), three to (y, 19 - x).
        const int sx = quarters == 1 ? 19 - y : quarters == 2 ? 19 - x : y;
        const int sy = quarters == 1 ? x : quarters == 2 ? 19 - y : 19 - x;
        ASSERT_EQ(whole.At(x, y), source.At(sx, sy)) << quarters << ": " << x << "," << y;
      }
  }

  // Twice the span: every second column unmixed.
  const ZBitmap small = RandomBitmap(4, 1, 5);
  ZBitmap wide = Background(7, 1);
  // Four source pixels over seven columns step by 0.5, so even columns x = 0, 2, 4, 6 land on
  // source pixels 0 ... 3 exactly.
  wide.RotatedBlt(R(0, 0, 6, 0), small, 0, 0, 3, 0, 0.0f, CopyAll);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(wide.At(2 * x, 0), small.At(x, 0));
  // One pixel wide: the source's left column; reversed rectangles nothing.
  ZBitmap thin = Background(1, 4);
  // A one-column destination takes the source rectangle's left column, x = 2.
  thin.RotatedBlt(R(0, 0, 0, 3), source, 2, 0, 5, 3, 0.0f, CopyAll);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(thin.At(0, y), source.At(2, y));
  ZBitmap reversed = Background(5, 5);
  // A source rectangle with left past right, and a NaN angle, each leave the target untouched.
  reversed.RotatedBlt(R(0, 0, 4, 4), source, 4, 0, 0, 4, 0.0f, CopyAll);
  reversed.RotatedBlt(R(0, 0, 4, 4), source, 0, 0, 4, 4, std::nanf(""), CopyAll);
  EXPECT_EQ(RedRow(reversed, 2), std::vector<int>(5, -1));
}

// The runs of the rotated blit give GetItemf's bytes at the mapped points.
TEST(ZBitmapStretchTest, RotatedRunsAreGetItemf) {
  const ZBitmap source = RandomBitmap(17, 11, 31);
  // The destination starts at x = -3 and y = 2, so it is clipped on the left and leaves rows 0 and
  // 1 above it.
  const R dest(-3, 2, 40, 30);
  ZBitmap target = Background(38, 29);
  target.RotatedBlt(dest, source, 1, 0, 16, 10, 0.7f, CopyAll);
  // A mapping built from the same arguments as the blit gives the source point of every
  // destination pixel, or false when it has none.
  const ZRotatedMapping mapping(dest, 1, 0, 16, 10, 0.7f);
  int drawn = 0;
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 38; ++x) {
      float X, Y;
      // Rows above the destination's top, 2, are never drawn even when the mapping finds a point
      // there.
      if (y >= 2 && mapping.Map(x, y, X, Y)) {
        ASSERT_EQ(target.At(x, y), source.GetItemf(X, Y)) << x << "," << y;
        ++drawn;
      } else {
        ASSERT_TRUE(IsUntouched(target.At(x, y))) << x << "," << y;
      }
    }
  // At least 200 drawn pixels keep the test from passing on an almost empty draw.
  EXPECT_GT(drawn, 200);
}

// --- Arc blit ----------------------------------------------------------------------------------

// The drawn pixels of a 5 x 5 (or n x n) arc as a string, row by row.
std::string ArcPixels(int n, R src, double a1, double a2, R clip = R(0, 0, 99, 99), const ZBitmap* from = nullptr) {
  // The source is made opaque before drawing.
  ZBitmap source = RandomBitmap(4, 4, 6);
  for (int i = 0; i < 16; ++i) source.GetPixels()[i].A = 255;
  ZBitmap target = Background(n, n);
  target.SetClipRect(clip);
  target.StretchBltArc(R(0, 0, n - 1, n - 1), from ? *from : source, float(src.left), float(src.top),
                       float(src.right), float(src.bottom), a1, a2, CopyAll);
  // '#' marks a drawn pixel, '.' an untouched one and '/' ends each row.
  std::string s;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) s += IsUntouched(target.At(x, y)) ? '.' : '#';
    s += '/';
  }
  return s;
}

TEST(ZBitmapStretchTest, ArcWindows) {
  const R src(0, 0, 3, 3);
  EXPECT_EQ(ArcPixels(5, src, 0, 2 * M_PI), "#####/#####/#####/#####/#####/");
  // Swapping the two angles must give the same sector.
  EXPECT_EQ(ArcPixels(5, src, 0, M_PI), "###../###../##.../##.../##.../");
  EXPECT_EQ(ArcPixels(5, src, M_PI, 0), ArcPixels(5, src, 0, M_PI));
  EXPECT_EQ(ArcPixels(5, src, 0, 6.2), "#####/#####/#####/##.##/##.##/");
  EXPECT_EQ(ArcPixels(5, src, M_PI / 2, M_PI / 2), "...../...../##.../...../...../");
  EXPECT_EQ(ArcPixels(5, src, 3 * M_PI / 2, 3 * M_PI / 2), "...../...../..###/...../...../");
  // A 6 x 6 destination with the quarter 0 ... pi / 2 fills a 3 x 3 block at the lower left.
  EXPECT_EQ(ArcPixels(6, src, 0, M_PI / 2), "....../....../....../###.../###.../###.../");
  // The clip keeps the unclipped centre: only the visible part of the same
  // sector.
  EXPECT_EQ(ArcPixels(6, src, 0, M_PI / 2, R(0, 0, 5, 3)), "....../....../....../###.../....../....../");
  // A source rectangle of 0 ... 5 on a 4 x 4 source is drawn only where it covers the source: the
  // 4 x 4 corner.
  EXPECT_EQ(ArcPixels(6, R(0, 0, 5, 5), 0, 2 * M_PI), "####../####../####../####../....../....../");
  EXPECT_EQ(ArcPixels(6, R(-2, 0, 3, 3), 0, 2 * M_PI), "..####/..####/..####/..####/..####/..####/");

  // Sampled columns: 0, 0, 1, 2, 3 (step 0.75, truncated), and one pixel
  // for a one-point source.
  ZBitmap source = RandomBitmap(4, 4, 8);
  ZBitmap target = Background(5, 5);
  // Five columns over 0 ... 3 step by 0.75: 0, 0.75, 1.5, 2.25 and 3 truncate to columns 0, 0, 1,
  // 2 and 3, and the rows likewise.
  target.StretchBltArc(R(0, 0, 4, 4), source, 0, 0, 3, 3, 0, 2 * M_PI, CopyAll);
  const int columns[] = {0, 0, 1, 2, 3};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(target.At(x, y), source.At(columns[x], columns[y]));
  // A one-point source rectangle fills all 25 pixels with source pixel (2, 2).
  target.StretchBltArc(R(0, 0, 4, 4), source, 2, 2, 2, 2, 0, 2 * M_PI, CopyAll);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(target.GetPixels()[i], source.At(2, 2));
}

// --- All families: the drawer, every operator, the clip, bad rectangles ----------------------

struct Family {
  const char* Name;
  Blit Draw;
};

// Each family draws through ZDrawerToZBitmap from the given rectangles, the rotated one at angle
// 0.7 and the arc from 0.5 to 4.0.
std::vector<Family> Families(R dest, R src) {
  return {
      {"StretchBlt", [=](auto& d, ZBitmap& s, uint8 a, auto op) { d.StretchBlt(dest, s, src, a, op); }},
      {"StretchBltH", [=](auto& d, ZBitmap& s, uint8 a, auto op) { d.StretchBltH(dest, s, src, a, op); }},
      {"StretchBltV", [=](auto& d, ZBitmap& s, uint8 a, auto op) { d.StretchBltV(dest, s, src, a, op); }},
      {"RotatedBlt", [=](auto& d, ZBitmap& s, uint8 a, auto op) { d.RotatedBlt(dest, s, src, 0.7f, a, op); }},
      {"StretchBltArc",
       [=](auto& d, ZBitmap& s, uint8 a, auto op) { d.StretchBltArc(dest, s, src, 0.5, 4.0, a, op); }},
  };
}

// The sample of each destination pixel (Copy at opacity 255 writes it
// unchanged), and whether the pixel was drawn at all.
struct Samples {
  std::vector<ZColor> Colour;
  std::vector<bool> Drawn;
};

Samples SamplesOf(const Blit& draw, ZBitmap& source, int w, int h, R clip) {
  // A Copy at 255 writes the sample over either background, so a drawn pixel ends equal in both,
  // while an undrawn one keeps the differing backgrounds.
  ZBitmap zero = Background(w, h, 0), ones = Background(w, h, ~0u);
  for (ZBitmap* b : {&zero, &ones}) {
    b->SetClipRect(clip);
    ZDrawerToZBitmap d(b);
    draw(d, source, 255, ZColorOp::Copy);
  }
  Samples s;
  for (int i = 0; i < w * h; ++i) {
    s.Colour.push_back(zero.GetPixels()[i]);
    s.Drawn.push_back(zero.GetPixels()[i] == ones.GetPixels()[i]);
  }
  return s;
}

// For each family, both opacities and each operator from 1 to Count - 1, every drawn pixel must
// match ZColorOpReference on its sample and every other pixel must keep its start value.
TEST(ZBitmapStretchTest, EveryOperatorBlendsTheSameSamples) {
  ZBitmap source = RandomBitmap(9, 7, 11);
  const R all(-100, -100, 100, 100);
  for (const Family& family : Families(R(2, 1, 24, 17), R(1, 0, 7, 6))) {
    const Samples samples = SamplesOf(family.Draw, source, 27, 19, all);
    // More than 100 drawn pixels, so the comparison is not vacuous.
    EXPECT_GT(std::count(samples.Drawn.begin(), samples.Drawn.end(), true), 100) << family.Name;
    for (uint8 alpha : {uint8(255), uint8(77)})
      for (int e = 1; e < ZColorOp::Count; ++e) {
        const ZBitmap start = RandomBitmap(27, 19, uint32(e) + 40);
        ZBitmap target(start);
        ZDrawerToZBitmap d(&target);
        family.Draw(d, source, alpha, ZColorOp::Enum(e));
        int wrong = 0;
        for (int i = 0; i < 27 * 19; ++i) {
          const ZColor s = samples.Colour[i], before = start.GetPixels()[i];
          const ZColor expected =
              samples.Drawn[i] ? ZColorOpReference::Reference(e, before, s, ((s.A + 1) * alpha) >> 8) : before;
          wrong += !(target.GetPixels()[i] == expected);
        }
        EXPECT_EQ(wrong, 0) << family.Name << " " << ZColorOp::Names[e] << " alpha " << int(alpha);
      }
    for (int e : {0, 27}) {
      const ZBitmap start = RandomBitmap(27, 19, 2);
      ZBitmap target(start);
      ZDrawerToZBitmap d(&target);
      family.Draw(d, source, 255, ZColorOp::Enum(e));
      EXPECT_TRUE(std::equal(start.GetPixels(), start.GetPixels() + 27 * 19, target.GetPixels())) << family.Name;
    }
    // An empty source draws nothing.
    ZBitmap empty, target = Background(27, 19);
    ZDrawerToZBitmap d(&target);
    family.Draw(d, empty, 255, ZColorOp::AlphaBlend);
    EXPECT_EQ(RedRow(target, 5), std::vector<int>(27, -1)) << family.Name;
  }
}

TEST(ZBitmapStretchTest, DrawerCopiesAndRepeats) {
  ZBitmap source = RandomBitmap(10, 10, 12);
  ZBitmap copy = Background(10, 10);
  ZDrawerToZBitmap(&copy).StretchBlt(R(0, 0, 9, 9), source, R(0, 0, 9, 9), 255, ZColorOp::Copy);
  EXPECT_TRUE(std::equal(source.GetPixels(), source.GetPixels() + 100, copy.GetPixels()));
  ZBitmap rows = Background(20, 5);
  // A one-row source rectangle repeated down 5 rows, so each row must equal row 0.
  ZDrawerToZBitmap(&rows).StretchBltH(R(0, 0, 19, 4), source, R(0, 0, 9, 0), 255, ZColorOp::Copy);
  for (int y = 1; y < 5; ++y) EXPECT_TRUE(std::equal(&rows.At(0, 0), &rows.At(0, 0) + 20, &rows.At(0, y)));
  ZBitmap start = RandomBitmap(10, 10, 13), faded(start);
  // Opacity 0 with AlphaBlend must leave every target pixel unchanged.
  ZDrawerToZBitmap(&faded).StretchBlt(R(0, 0, 9, 9), source, R(0, 0, 9, 9), 0, ZColorOp::AlphaBlend);
  EXPECT_TRUE(std::equal(start.GetPixels(), start.GetPixels() + 100, faded.GetPixels()));
}

TEST(ZBitmapStretchTest, ClippingChangesNoPixelInsideTheClip) {
  ZBitmap source = RandomBitmap(9, 7, 14);
  std::mt19937 random(15);
  const R all(-100, -100, 100, 100);
  for (const Family& family : Families(R(-3, 2, 24, 20), R(1, 0, 8, 6))) {
    const Samples whole = SamplesOf(family.Draw, source, 27, 19, all);
    for (int k = 0; k < 30; ++k) {
      const int x0 = int(random() % 27), y0 = int(random() % 19);
      const R clip(x0, y0, x0 + int(random() % 27), y0 + int(random() % 19));
      const Samples cut = SamplesOf(family.Draw, source, 27, 19, clip);
      for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 27; ++x) {
          const int i = y * 27 + x;
          const bool inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
          // A pixel is drawn under a clip exactly when it lies inside the clip and was drawn
          // without one.
          ASSERT_EQ(cut.Drawn[i], inside && whole.Drawn[i]) << family.Name << " " << x << "," << y;
          if (cut.Drawn[i]) {
            // Drawn pixels must also carry the unclipped sample, so clipping never shifts the
            // mapping.
            ASSERT_EQ(cut.Colour[i], whole.Colour[i]) << family.Name << " " << x << "," << y;
          }
        }
    }
  }
}

// Rectangles outside every contract: no read leaves the source (ASan
// watches) and no write leaves the clip.
TEST(ZBitmapStretchTest, OutOfContractRectanglesStayInside) {
  std::mt19937 random(16);
  // An integer uniform in -spread ... spread; rectangles built from it are often reversed or
  // empty.
  const auto coordinate = [&](int spread) { return int(random() % (2 * spread + 1)) - spread; };
  for (int k = 0; k < 400; ++k) {
    ZBitmap source = RandomBitmap(1 + int(random() % 6), 1 + int(random() % 6), uint32(k));
    const R dest(coordinate(20), coordinate(20), coordinate(20), coordinate(20));
    const R src(coordinate(9), coordinate(9), coordinate(9), coordinate(9));
    // The clip sits around 3 ... 10 on both axes with a jitter of up to 3.
    const R clip(3 + coordinate(3), 3 + coordinate(3), 10 + coordinate(3), 10 + coordinate(3));
    for (const Family& family : Families(dest, src)) {
      ZBitmap target = Background(16, 16);
      target.SetClipRect(clip);
      ZDrawerToZBitmap d(&target);
      family.Draw(d, source, 255, ZColorOp::Copy);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          if (x < target.ClipRect.left || x > target.ClipRect.right || y < target.ClipRect.top ||
              y > target.ClipRect.bottom) {
            ASSERT_TRUE(IsUntouched(target.At(x, y))) << family.Name;
          }
    }
    // Fractional source positions straight into the templates.
    ZBitmap target = Background(16, 16);
    target.SetClipRect(clip);
    const float l = float(coordinate(90)) / 10, r = float(coordinate(90)) / 10;
    // Fractional source coordinates and a random filter 0 ... 2 go straight to the templates,
    // bypassing the drawer; these calls are checked only by running without invalid reads or
    // writes.
    target.StretchBlt(dest, source, l, l, r, r, CopyAll, int(random() % 3));
    target.StretchBltH(dest, source, l, src.top, r, src.bottom, CopyAll);
    target.StretchBltV(dest, source, src.left, l, src.right, r, CopyAll);
    target.StretchBltArc(dest, source, l, l, r, r, 0, 7, CopyAll);
    target.RotatedBlt(dest, source, l, l, r, r, 1.0f, CopyAll);
  }
}

}  // namespace
}  // namespace ZBitmapStretchTests
