#include "graphics/ZDrawerToZBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/raster/ZBitmapRaster.h"
#include "support/ZColorOpReference.h"
#include "support/ZStreamTest.h"

namespace ZDrawerToZBitmapTests {
namespace {

using ZColorOpReference::Reference;
using P = ZVector2DT<int>;
using PF = ZVector2DT<double>;
using R = ZRectT<int>;

ZBitmap RandomBitmap(int w, int h, uint32 seed) {
  ZBitmap b({w, h});
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ZColor c = ZColor::FromWord(random());
      // Plenty of the alphas with shortcuts.
      if (x % 5 == 0) c.A = 255;
      if (x % 7 == 0) c.A = 0;
      if (y % 3 == 0) c.A = 255;  // whole opaque rows
      b.At(x, y) = c;
    }
  return b;
}

ZBitmap Filled(int w, int h, ZColor c) {
  ZBitmap b({w, h});
  b.Fill(c);
  b.ClearChanged();
  return b;
}

bool SamePixels(const ZBitmap& a, const ZBitmap& b) {
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (!(a.At(x, y) == b.At(x, y))) return false;
  return true;
}

// The alpha bytes of one row: with an opaque colour under Copy, a pixel's
// alpha is the coverage it received.
std::vector<int> Alphas(const ZBitmap& b, int y, int from, int to) {
  std::vector<int> v;
  for (int x = from; x <= to; ++x) v.push_back(b.At(x, y).A);
  return v;
}

// --- Every operator in every loop, against the reference -------------------------------------

// Odd sizes and offsets so the four-pixel rows meet their tails; the source
// alphas include 0 and 255.
TEST(ZDrawerToZBitmapTest, LoopsMatchTheReferenceForEveryOperator) {
  const ZBitmap source = RandomBitmap(23, 9, 1);
  ZAlphaMask mask;
  mask.Create({23, 9});
  std::mt19937 random(2);
  for (int i = 0; i < 23 * 9; ++i) mask.GetCoverage()[i] = uint8(i % 6 == 0 ? 0 : (i % 6 == 1 ? 255 : random()));
  const ZColor colours[] = {ZColor(30, 200, 120, 255), ZColor(250, 5, 90, 128), ZColor(9, 9, 9, 0)};
  const uint8 alphas[] = {255, 128, 1};
  for (int e = 1; e < ZColorOp::Count; ++e) {
    const auto op = ZColorOp::Enum(e);
    for (int k = 0; k < 3; ++k) {
      const ZBitmap start = RandomBitmap(31, 13, 3 + k);
      ZBitmap blit(start), pattern(start), masked(start), filled(start);
      ZDrawerToZBitmap(&blit).BitBlt(R(3, 2, 40, 20), const_cast<ZBitmap&>(source), P(0, 0), alphas[k], op);
      ZDrawerToZBitmap(&pattern).PatBltFromRect(R(1, 1, 29, 12), const_cast<ZBitmap&>(source), R(2, 1, 8, 4),
                                                alphas[k], op);
      ZDrawerToZBitmap(&masked).AlphaMask(R(3, 2, 40, 20), mask, P(0, 0), colours[k], op);
      ZDrawerToZBitmap(&filled).FillRectangle(R(30, 12, 2, 1), colours[k], op);
      for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 31; ++x) {
          const ZColor d = start.At(x, y);
          const bool inBlit = x >= 3 && x < 26 && y >= 2 && y < 11;
          ZColor expected = d;
          if (inBlit) {
            const ZColor s = source.At(x - 3, y - 2);
            expected = op == ZColorOp::Copy ? s : Reference(e, d, s, ((s.A + 1) * alphas[k]) >> 8);
          }
          ASSERT_EQ(blit.At(x, y), expected) << "BitBlt " << ZColorOp::Names[e] << " at " << x << "," << y;

          expected = d;
          if (x >= 1 && x <= 29 && y >= 1 && y <= 12) {
            const ZColor s = source.At(2 + (x - 1) % 7, 1 + (y - 1) % 4);
            expected = Reference(e, d, s, ((s.A + 1) * alphas[k]) >> 8);
          }
          ASSERT_EQ(pattern.At(x, y), expected) << "PatBlt " << ZColorOp::Names[e] << " at " << x << "," << y;

          expected = d;
          if (inBlit) {
            const int m = mask.GetCoverage()[(x - 3) + (y - 2) * 23];
            expected = Reference(e, d, colours[k], ((colours[k].A + 1) * m) >> 8);
          }
          ASSERT_EQ(masked.At(x, y), expected) << "AlphaMask " << ZColorOp::Names[e] << " at " << x << "," << y;

          expected = d;
          if (x >= 2 && x <= 30 && y >= 1 && y <= 12) {
            // The opaque fills write all four bytes.
            const bool fast = op == ZColorOp::Copy || (op == ZColorOp::AlphaBlend && colours[k].A == 255);
            expected = fast ? colours[k] : Reference(e, d, colours[k], colours[k].A);
          }
          ASSERT_EQ(filled.At(x, y), expected) << "Fill " << ZColorOp::Names[e] << " at " << x << "," << y;
        }
    }
  }
}

// None and every value past the table leave the target as it was, in every
// operation; so does a drawer without a target.
TEST(ZDrawerToZBitmapTest, InvalidOperatorsAndMissingTargetDrawNothing) {
  ZBitmap source = RandomBitmap(8, 8, 4);
  ZAlphaMask mask;
  mask.Create({8, 8});
  mask.Fill(200);
  ZPolygonT<P> polygon;
  polygon.Add(P(0, 0));
  polygon.Add(P(7, 5));
  ZPolygonT<PF> polygonF;
  polygonF.Add(PF(0.5, 0));
  polygonF.Add(PF(7, 5.5));
  const ZColor colour(10, 20, 30, 255);
  const std::function<void(ZDrawerToZBitmap&, ZColorOp::Enum)> operations[] = {
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) { d.BitBlt(R(0, 0, 7, 7), source, P(0, 0), 255, op); },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) { d.PatBltFromRect(R(0, 0, 7, 7), source, R(0, 0, 2, 2), 255, op); },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) { d.AlphaMask(R(0, 0, 7, 7), mask, P(0, 0), colour, op); },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) { d.Line(P(0, 0), P(7, 3), ZLineParams{colour, 1, op}); },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) { d.LineF(PF(0, 0.5), PF(7, 3), ZLineParams{colour, 1, op}); },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) {
        d.LineTo(P(0, 0), ZLineParams{colour, 1, op});
        d.LineTo(P(5, 5), ZLineParams{colour, 1, op});
        d.LineToF(PF(1, 0.5), ZLineParams{colour, 1, op});
      },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) { d.Rectangle(R(1, 1, 6, 6), colour, op); },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) { d.FillRectangle(R(1, 1, 6, 6), colour, op); },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) {
        d.FillRectangleGradient(R(1, 1, 6, 6), colour, ZColor(), ZOrientation::Horizontal, op);
      },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) { d.PolyLine(polygon, ZLineParams{colour, 1, op}, P(0, 0)); },
      [&](ZDrawerToZBitmap& d, ZColorOp::Enum op) { d.PolyLineF(polygonF, ZLineParams{colour, 1, op}, P(0, 0)); },
  };
  for (const auto& operation : operations) {
    for (const int op : {0, 27, 1000, -3}) {
      ZBitmap target = RandomBitmap(8, 8, 5);
      const ZBitmap before(target);
      ZDrawerToZBitmap drawer(&target);
      drawer.LinePointCount = 1;
      operation(drawer, ZColorOp::Enum(op));
      EXPECT_TRUE(SamePixels(target, before)) << "operator " << op;
    }
    ZDrawerToZBitmap measuring;
    operation(measuring, ZColorOp::AlphaBlend);
    EXPECT_EQ(measuring.GetClipRect(), R::Empty());
  }
}

// --- Blits -------------------------------------------------------------------------------------

TEST(ZDrawerToZBitmapTest, BitBltClipsAndCopyCopiesExactly) {
  ZBitmap source = RandomBitmap(10, 12, 6);
  ZBitmap target = Filled(30, 30, ZColor(1, 2, 3, 4));
  ZDrawerToZBitmap drawer(&target);
  // A source position left of the source shifts the painted part.
  drawer.BitBlt(R(10, 10, 19, 19), source, P(-2, 0), 0, ZColorOp::Copy);
  EXPECT_TRUE(target.IsChanged());
  for (int x = 10; x <= 19; ++x) EXPECT_EQ(target.At(x, 10), x < 12 ? ZColor(1, 2, 3, 4) : source.At(x - 12, 0));

  // AlphaBlend at alpha 255 of an opaque source copies red, green and blue
  // and keeps the destination alpha; it does not mark the target.
  ZBitmap opaque = Filled(4, 4, ZColor(9, 8, 7, 255));
  target.ClearChanged();
  drawer.BitBlt(R(0, 0, 3, 3), opaque, P(0, 0), 255, ZColorOp::AlphaBlend);
  EXPECT_EQ(target.At(3, 3), ZColor(9, 8, 7, 4));
  EXPECT_FALSE(target.IsChanged());
  // A larger destination paints only what the source covers.
  drawer.BitBlt(R(20, 20, 29, 29), opaque, P(0, 0), 255, ZColorOp::Copy);
  EXPECT_EQ(target.At(23, 23), ZColor(9, 8, 7, 255));
  EXPECT_EQ(target.At(24, 24), ZColor(1, 2, 3, 4));
  // An empty source paints nothing.
  ZBitmap empty;
  const ZBitmap before(target);
  drawer.BitBlt(R(0, 0, 9, 9), empty, P(0, 0), 255, ZColorOp::AlphaBlend);
  EXPECT_TRUE(SamePixels(target, before));
}

TEST(ZDrawerToZBitmapTest, PatternKeepsItsPhaseAndStaysInsideTheSource) {
  ZBitmap source({4, 1});
  for (int x = 0; x < 4; ++x) source.At(x, 0) = ZColor(uint8(x * 50), 0, 0, 255);
  ZBitmap target = Filled(12, 2, ZColor(0, 0, 0, 0));
  ZDrawerToZBitmap drawer(&target);
  drawer.PatBltFromRect(R(-5, 0, 10, 0), source, R(0, 0, 3, 0), 255, ZColorOp::Copy);
  EXPECT_EQ(target.At(0, 0).R, 50);
  EXPECT_EQ(target.At(3, 0).R, 0);
  EXPECT_EQ(target.At(10, 0).R, 150);
  EXPECT_EQ(target.At(11, 0), ZColor(0, 0, 0, 0));
  // Copy at alpha 0 writes alpha 0 (unlike BitBlt).
  drawer.PatBltFromRect(R(0, 1, 3, 1), source, R(1, 0, 1, 0), 0, ZColorOp::Copy);
  EXPECT_EQ(target.At(2, 1), ZColor(50, 0, 0, 0));

  // A source rectangle reaching outside the bitmap is cut to it; nothing
  // is left of one wholly outside or empty.
  ZBitmap cut = Filled(12, 1, ZColor(0, 0, 0, 0));
  ZDrawerToZBitmap(&cut).PatBltFromRect(R(0, 0, 11, 0), source, R(2, -3, 40, 9), 255, ZColorOp::Copy);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(cut.At(x, 0).R, x % 2 == 0 ? 100 : 150) << x;
  const ZBitmap before(cut);
  ZDrawerToZBitmap(&cut).PatBltFromRect(R(0, 0, 11, 0), source, R(5, 0, 9, 0), 255, ZColorOp::Copy);
  ZDrawerToZBitmap(&cut).PatBltFromRect(R(0, 0, 11, 0), source, R(2, 0, 1, 0), 255, ZColorOp::Copy);
  EXPECT_TRUE(SamePixels(cut, before));
}

TEST(ZDrawerToZBitmapTest, MaskSpansLimitThePaintedPixels) {
  ZAlphaMask mask;
  mask.Create({6, 4});
  mask.Fill(128);
  auto* spans = new std::vector<ZAlphaMask::Span>{{0, 1, 2}, {2, 0, 5}, {3, 4, 9}};
  const ZColor grey(0, 0, 0, 0);
  ZBitmap plain = Filled(30, 10, grey), spanned = Filled(30, 10, grey);
  ZDrawerToZBitmap(&plain).AlphaMask(R(20, 0, 29, 9), mask, P(3, 0), ZColor(200, 0, 0, 255), ZColorOp::Copy);
  // Without spans Copy writes the whole clipped rectangle: mask column 3
  // lands on x = 20.
  EXPECT_EQ(plain.At(20, 0), ZColor(200, 0, 0, 128));
  EXPECT_EQ(plain.At(22, 3), ZColor(200, 0, 0, 128));
  EXPECT_EQ(plain.At(23, 0), grey);
  mask.SetSpans(spans);
  ZDrawerToZBitmap(&spanned).AlphaMask(R(20, 1, 29, 9), mask, P(3, 1), ZColor(200, 0, 0, 255), ZColorOp::Copy);
  // Rows 2 and 3 of the mask only, columns 3 to 5 and 4 to 5, cut at the
  // rectangle.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool painted = (y == 2 && x >= 20 && x <= 22) || (y == 3 && x >= 21 && x <= 22);
      EXPECT_EQ(spanned.At(x, y).A, painted ? 128 : 0) << x << "," << y;
    }
  // Inverted coverage ignores the spans.
  ZBitmap inverted = Filled(6, 4, ZColor(0, 0, 0, 255));
  ZBitmap target(inverted);
  target.AlphaMask(R(0, 0, 5, 3), mask, P(0, 0), ZColorOp::CopyOp{ZColor(1, 1, 1, 255)}, 1);
  EXPECT_EQ(target.At(5, 0), ZColor(1, 1, 1, 127));
}

// --- Lines -------------------------------------------------------------------------------------

// Coverage of each pixel: Copy with an opaque colour writes it as alpha.
ZBitmap DrawLine(P from, P to, R clip = R(0, 0, 9, 9)) {
  ZBitmap b = Filled(10, 10, ZColor(0, 0, 0, 0));
  b.SetClipRect(clip);
  ZDrawerToZBitmap(&b).Line(from, to, ZLineParams{ZColor(255, 255, 255, 255), 1, ZColorOp::Copy});
  return b;
}

TEST(ZDrawerToZBitmapTest, IntegerLineCoverages) {
  for (const auto& [a, b] : {std::pair{P(0, 0), P(4, 1)}, std::pair{P(4, 1), P(0, 0)}}) {
    const ZBitmap line = DrawLine(a, b);
    EXPECT_EQ(Alphas(line, 0, 0, 5), (std::vector<int>{255, 191, 128, 64, 0, 0}));
    EXPECT_EQ(Alphas(line, 1, 0, 5), (std::vector<int>{0, 64, 127, 191, 255, 0}));
  }
  const ZBitmap steep = DrawLine(P(0, 0), P(2, 3));
  EXPECT_EQ(Alphas(steep, 1, 0, 2), (std::vector<int>{85, 170, 0}));
  EXPECT_EQ(Alphas(steep, 2, 0, 2), (std::vector<int>{0, 170, 85}));
  EXPECT_EQ(Alphas(steep, 3, 0, 2), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(Alphas(DrawLine(P(0, 5), P(9, 5)), 5, 0, 9), std::vector<int>(10, 255));
  const ZBitmap diagonal = DrawLine(P(0, 0), P(5, 5));
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(diagonal.At(i, i).A, 255);
  EXPECT_EQ(diagonal.At(1, 0).A, 0);
  EXPECT_EQ(DrawLine(P(3, 3), P(3, 3)).At(3, 3).A, 255);
  // Clipping: only the inside part, at full coverage; a segment wholly
  // outside paints nothing.
  EXPECT_EQ(Alphas(DrawLine(P(-5, 2), P(5, 2)), 2, 0, 6), (std::vector<int>{255, 255, 255, 255, 255, 255, 0}));
  const ZBitmap outside = DrawLine(P(-5, -5), P(-1, 20));
  EXPECT_TRUE(SamePixels(outside, Filled(10, 10, ZColor(0, 0, 0, 0))));
  // Far ends clip in 64 bits.
  EXPECT_EQ(DrawLine(P(-2000000000, 4), P(2000000000, 4)).At(9, 4).A, 255);
}

TEST(ZDrawerToZBitmapTest, LineToRunsShareTheCountAndKeepTheirPens) {
  ZBitmap b = Filled(10, 10, ZColor(0, 0, 0, 255));
  ZDrawerToZBitmap drawer(&b);
  const ZLineParams half{ZColor(255, 255, 255, 128), 1, ZColorOp::AlphaBlend};
  drawer.LineFinish();
  EXPECT_EQ(drawer.LinePointCount, 0);
  drawer.LineTo(P(0, 0), half);
  EXPECT_EQ(b.At(0, 0), ZColor(0, 0, 0, 255));
  drawer.LineTo(P(4, 0), half);
  drawer.LineTo(P(4, 4), half);
  EXPECT_EQ(drawer.LinePointCount, 3);
  EXPECT_EQ(b.At(0, 0).R, 127);
  EXPECT_EQ(b.At(4, 0).R, 190);  // the shared joint is blended twice
  EXPECT_EQ(b.At(4, 4).R, 127);
  // None in the middle keeps the pen; the next segment starts from there.
  drawer.LineTo(P(9, 9), ZLineParams{ZColor(255, 255, 255, 255), 1, ZColorOp::None});
  EXPECT_EQ(b.PenPosition, P(4, 4));
  drawer.LineTo(P(4, 4), half);  // the pen's own point: nothing, but counted
  EXPECT_EQ(drawer.LinePointCount, 5);
  EXPECT_EQ(b.At(4, 4).R, 127);
  drawer.LineTo(P(4, 8), half);
  EXPECT_EQ(b.At(4, 8).R, 127);
  EXPECT_EQ(b.At(4, 4).R, 190);
  // The fractional pen is the bitmap's own: a LineToF after LineTo draws from
  // wherever it was.
  drawer.LineFinish();
  drawer.LineToF(PF(9, 9), half);
  EXPECT_EQ(b.PenPositionF, PF(9, 9));
  EXPECT_EQ(b.At(9, 9), ZColor(0, 0, 0, 255));
  drawer.LineToF(PF(9, 9 + 5e-11), half);
  EXPECT_EQ(b.PenPositionF, PF(9, 9));
}

ZBitmap DrawLineF(PF from, PF to, R clip = R(0, 0, 29, 29)) {
  ZBitmap b = Filled(30, 30, ZColor(0, 0, 0, 0));
  b.SetClipRect(clip);
  ZDrawerToZBitmap(&b).LineF(from, to, ZLineParams{ZColor(255, 255, 255, 255), 1, ZColorOp::Copy});
  return b;
}

TEST(ZDrawerToZBitmapTest, FractionalLineWeights) {
  for (const auto& [a, b] : {std::pair{PF(0, 20.5), PF(5, 20.5)}, std::pair{PF(5, 20.5), PF(0, 20.5)}}) {
    const ZBitmap line = DrawLineF(a, b);
    EXPECT_EQ(Alphas(line, 20, 0, 6), (std::vector<int>{128, 128, 128, 128, 128, 128, 0}));
    EXPECT_EQ(Alphas(line, 21, 0, 6), (std::vector<int>{127, 127, 127, 127, 127, 127, 0}));
  }
  EXPECT_EQ(Alphas(DrawLineF(PF(0, 5), PF(2.5, 5)), 5, 0, 3), (std::vector<int>{255, 255, 255, 0}));
  const ZBitmap vertical = DrawLineF(PF(10.5, 0), PF(10.5, 2));
  for (int y = 0; y <= 2; ++y) {
    EXPECT_EQ(vertical.At(10, y).A, 128);
    EXPECT_EQ(vertical.At(11, y).A, 127);
  }
  EXPECT_EQ(vertical.At(10, 3).A, 0);
  // Degenerate and invalid input draws nothing (or the one sample).
  const ZBitmap blank = Filled(30, 30, ZColor(0, 0, 0, 0));
  EXPECT_EQ(DrawLineF(PF(3, 3), PF(3, 3)).At(3, 3).A, 255);
  EXPECT_TRUE(SamePixels(DrawLineF(PF(0, 5), PF(9, 5), R(4, 0, 4, 29)), blank));
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  // Ends far outside return without writing outside the clip box (the
  // sanitizers watch).
  for (const PF& far : {PF(1e300, 1e300), PF(-1e308, 4), PF(3, 1e20)}) DrawLineF(far, PF(2, 2));
  EXPECT_TRUE(SamePixels(DrawLineF(PF(inf, 3), PF(2, 2)), blank));
  EXPECT_TRUE(SamePixels(DrawLineF(PF(nan, 3), PF(2, 2)), blank));
}

// --- Rectangles and polylines ---------------------------------------------------------------------

TEST(ZDrawerToZBitmapTest, RectangleOutlineVisitsEachSide) {
  struct Case {
    R Rect;
    std::vector<std::pair<P, int>> Added;  // pixels and how often they were processed
  };
  const Case cases[] = {
      {R(2, 3, 5, 7), {{P(2, 3), 1}, {P(5, 3), 1}, {P(2, 5), 1}, {P(5, 6), 1}, {P(3, 5), 0}, {P(2, 7), 1}}},
      {R(5, 7, 2, 3), {{P(2, 3), 1}, {P(5, 6), 1}, {P(3, 5), 0}}},
      {R(1, 4, 6, 4), {{P(1, 4), 2}, {P(6, 4), 2}, {P(1, 3), 0}, {P(1, 5), 0}}},
      {R(1, 4, 6, 5), {{P(1, 4), 1}, {P(1, 5), 1}, {P(1, 6), 0}}},
      {R(3, 1, 3, 5), {{P(3, 1), 1}, {P(3, 3), 2}, {P(3, 5), 1}}},
      {R(-2, 1, 4, 3), {{P(0, 1), 1}, {P(0, 2), 0}, {P(4, 2), 1}}},
  };
  for (const Case& c : cases) {
    ZBitmap b = Filled(10, 10, ZColor(0, 0, 0, 255));
    ZDrawerToZBitmap(&b).Rectangle(c.Rect, ZColor(10, 0, 0, 255), ZColorOp::Add);
    for (const auto& [p, times] : c.Added) EXPECT_EQ(b.At(p.x, p.y).R, 10 * times) << p.x << "," << p.y;
  }
  ZBitmap copy = Filled(10, 10, ZColor(0, 0, 0, 0));
  ZDrawerToZBitmap(&copy).Rectangle(R(2, 3, 5, 7), ZColor(1, 2, 3, 4), ZColorOp::Copy);
  int set = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) set += copy.At(x, y) == ZColor(1, 2, 3, 4);
  EXPECT_EQ(set, 14);
}

// Runs take their ends in either order and stay inside the clip rectangle;
// HLine takes the row second.
TEST(ZDrawerToZBitmapTest, HorizontalAndVerticalRuns) {
  ZBitmap b = Filled(12, 10, ZColor(0, 0, 0, 255));
  b.SetClipRect(R(1, 1, 10, 8));
  const ZColorOp::AddOp add{ZColor(9, 0, 0, 255)};
  b.HLine(9, 5, 2, add);
  b.VLine(4, 1000, -1000, add);
  b.VLine(0, 0, 9, add);   // left of the clip: nothing
  b.HLine(-50, 9, 50, add);  // below the clip: nothing
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      const int times = (y == 5 && x >= 2 && x <= 9) + (x == 4 && y >= 1 && y <= 8);
      EXPECT_EQ(b.At(x, y).R, 9 * times) << x << "," << y;
    }
  b.HLine(3, 3, 3, ZColorOp::CopyOp{ZColor(1, 2, 3, 0)});
  EXPECT_EQ(b.At(3, 3), ZColor(1, 2, 3, 0));
}

TEST(ZDrawerToZBitmapTest, FillPathsAndTheChangedFlag) {
  ZBitmap b = Filled(6, 6, ZColor(0, 0, 0, 0));
  ZDrawerToZBitmap drawer(&b);
  drawer.FillRectangle(R(-4, -4, -1, -1), ZColor(1, 1, 1, 255), ZColorOp::AlphaBlend);
  EXPECT_FALSE(b.IsChanged());
  drawer.FillRectangle(R(3, 3, 0, 0), ZColor(10, 20, 30, 40), ZColorOp::Copy);
  EXPECT_TRUE(b.IsChanged());
  EXPECT_EQ(b.At(3, 3), ZColor(10, 20, 30, 40));
  EXPECT_EQ(b.At(4, 4), ZColor(0, 0, 0, 0));
  drawer.FillRectangle(R(4, 4, 5, 5), ZColor(9, 9, 9, 255), ZColorOp::AlphaBlend);
  EXPECT_EQ(b.At(5, 5), ZColor(9, 9, 9, 255));
  drawer.FillRectangle(R(0, 4, 1, 5), ZColor(255, 255, 255, 254), ZColorOp::AlphaBlend);
  EXPECT_EQ(b.At(1, 5), ZColor(253, 253, 253, 0));
  // The outline blends at alpha 255 and so keeps the destination alpha.
  drawer.Rectangle(R(0, 0, 2, 2), ZColor(9, 9, 9, 255), ZColorOp::AlphaBlend);
  EXPECT_EQ(b.At(0, 0), ZColor(9, 9, 9, 40));
}

TEST(ZDrawerToZBitmapTest, GradientStripsGoThroughTheFill) {
  const ZColor black(0, 0, 0, 255), white(255, 255, 255, 255);
  ZBitmap b = Filled(14, 4, ZColor(0, 0, 0, 0));
  ZDrawerToZBitmap drawer(&b);
  drawer.FillRectangleGradient(R(12, 0, 10, 0), black, white, ZOrientation::Horizontal, ZColorOp::Copy);
  EXPECT_EQ(b.At(10, 0), black);
  EXPECT_EQ(b.At(11, 0), ZColor(126, 126, 126, 254));
  EXPECT_EQ(b.At(12, 0), white);
  // Vertical for any other orientation; one row holds the first colour.
  drawer.FillRectangleGradient(R(0, 1, 0, 3), black, white, ZOrientation::Enum(0), ZColorOp::Copy);
  EXPECT_EQ(b.At(0, 1), black);
  EXPECT_EQ(b.At(0, 3), white);
  drawer.FillRectangleGradient(R(5, 2, 5, 2), white, black, ZOrientation::Horizontal, ZColorOp::Copy);
  EXPECT_EQ(b.At(5, 2), white);
  // A ramp clipped on its left starts past its first colour.
  b.SetClipRect(R(3, 0, 13, 3));
  drawer.FillRectangleGradient(R(0, 3, 10, 3), black, white, ZOrientation::Horizontal, ZColorOp::Copy);
  EXPECT_EQ(b.At(2, 3), ZColor(0, 0, 0, 0));
  EXPECT_EQ(b.At(3, 3).R, (255 * 76) >> 8);
}

// The gradient fills its strips straight on the bitmap: the bytes of
// filling each strip through FillRectangle, clipped, in every operator.
TEST(ZDrawerToZBitmapTest, GradientsGiveTheBytesOfTheirStripsFilledOneByOne) {
  const ZColor first(200, 30, 90, 80), second(10, 250, 140, 255);
  for (int op = ZColorOp::AlphaBlend; op <= ZColorOp::DarkenByContrast; ++op)
    for (const ZOrientation::Enum orientation : {ZOrientation::Horizontal, ZOrientation::Vertical}) {
      ZBitmap direct = RandomBitmap(24, 20, 7), strips = RandomBitmap(24, 20, 7);
      direct.SetClipRect(R(2, 3, 21, 16));
      strips.SetClipRect(R(2, 3, 21, 16));
      ZDrawerToZBitmap(&direct).FillRectangleGradient(R(20, 18, 0, 1), first, second, orientation,
                                                      ZColorOp::Enum(op));
      ZDrawerToZBitmap strip(&strips);
      const bool horizontal = orientation == ZOrientation::Horizontal;
      for (int i = 0; i <= (horizontal ? 20 : 17); ++i)
        strip.FillRectangle(horizontal ? R(i, 1, i, 18) : R(0, 1 + i, 20, 1 + i),
                            ZDrawer::GradientColor(first, second, i, horizontal ? 20 : 17), ZColorOp::Enum(op));
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
          ASSERT_EQ(direct.At(x, y), strips.At(x, y)) << "op " << op << " " << x << "," << y;
    }
}

TEST(ZDrawerToZBitmapTest, PolylinesDrawSegmentsAndMoveThePens) {
  ZPolygonT<P> points;
  for (const P& p : {P(0, 0), P(10, 0), P(10, 10)}) points.Add(p);
  ZBitmap a = Filled(20, 20, ZColor(0, 0, 0, 255)), b(a);
  ZDrawerToZBitmap da(&a), db(&b);
  da.LinePointCount = 7;
  da.PolyLine(points, ZLineParams{ZColor(255, 0, 0, 128), 5, ZColorOp::AlphaBlend}, P(5, 5));
  db.Line(P(5, 5), P(15, 5), ZLineParams{ZColor(255, 0, 0, 128), 1, ZColorOp::AlphaBlend});
  db.Line(P(15, 5), P(15, 15), ZLineParams{ZColor(255, 0, 0, 128), 1, ZColorOp::AlphaBlend});
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_EQ(a.At(15, 5).R, 190);
  EXPECT_EQ(a.PenPosition, P(15, 15));
  EXPECT_EQ(da.LinePointCount, 7);
  // One point, or operator None: nothing, pen unchanged.
  ZPolygonT<P> one;
  one.Add(P(1, 1));
  da.PolyLine(one, ZLineParams{ZColor(255, 0, 0, 255), 1, ZColorOp::AlphaBlend}, P(0, 0));
  da.PolyLine(points, ZLineParams{ZColor(255, 0, 0, 255), 1, ZColorOp::None}, P(0, 0));
  EXPECT_EQ(a.PenPosition, P(15, 15));
  // Fractional points within 1e-10 of the current one are skipped.
  ZPolygonT<PF> fine;
  for (const PF& p : {PF(0, 0), PF(0, 5e-11), PF(10, 0)}) fine.Add(p);
  ZBitmap c = Filled(20, 20, ZColor(0, 0, 0, 255)), d(c);
  ZDrawerToZBitmap(&c).PolyLineF(fine, ZLineParams{ZColor(255, 0, 0, 128), 1, ZColorOp::Add}, P(1, 2));
  ZDrawerToZBitmap(&d).LineF(PF(1, 2), PF(11, 2), ZLineParams{ZColor(255, 0, 0, 128), 1, ZColorOp::Add});
  EXPECT_TRUE(SamePixels(c, d));
  EXPECT_EQ(c.PenPositionF, PF(11, 2));
}

// StretchBltF rounds halves to even and calls the drawer's own StretchBlt.
TEST(ZDrawerToZBitmapTest, FractionalStretchRoundsToTheVirtualStretch) {
  struct Recorder : ZDrawerToZBitmap {
    void StretchBlt(R dest, ZBitmap&, R, uint8, ZColorOp::Enum) override { Seen.push_back(dest); }
    std::vector<R> Seen;
  } recorder;
  ZBitmap bitmap({2, 2});
  recorder.StretchBltF(ZRectT<double>(0.5, 1.5, 10.5, 20.49), bitmap, R(0, 0, 1, 1), 255, ZColorOp::AlphaBlend);
  recorder.StretchBltF(ZRectT<double>(std::nan(""), 1e300, -1e300, 2.5), bitmap, R(0, 0, 1, 1), 255,
                       ZColorOp::AlphaBlend);
  ASSERT_EQ(recorder.Seen.size(), 2u);
  EXPECT_EQ(recorder.Seen[0], R(0, 2, 10, 20));
  EXPECT_EQ(recorder.Seen[1].bottom, 2);
}

std::vector<std::string> FatalReports;
void RecordFatal(const ZStringT<60>& text) { FatalReports.push_back(Narrow(text)); }

// An exception inside an operation ends it: a ZException silently, any other
// reported under the operation's name.
TEST(ZDrawerToZBitmapTest, GuardsReportOtherExceptionsByName) {
  struct Throwing : ZDrawerToZBitmap {
    bool Framework = false;
    void StretchBlt(R, ZBitmap&, R, uint8, ZColorOp::Enum) override {
      if (Framework) throw ZException("", "Expected.", 0);
      throw std::runtime_error("unexpected");
    }
    // The gradient asks the clip once and fills its strips itself.
    bool ClipThrows = false;
    R GetClipRect() const override {
      if (ClipThrows) throw std::runtime_error("unexpected");
      return ZDrawerToZBitmap::GetClipRect();
    }
  };
  FatalReports.clear();
  ZSetFatalExceptionHookForTesting(RecordFatal);
  ZBitmap target({4, 4});
  Throwing drawer;
  drawer.Target = &target;
  drawer.StretchBltF(ZRectT<double>(0, 0, 3, 3), target, R(0, 0, 3, 3), 255, ZColorOp::AlphaBlend);
  drawer.Framework = true;
  drawer.StretchBltF(ZRectT<double>(0, 0, 3, 3), target, R(0, 0, 3, 3), 255, ZColorOp::AlphaBlend);
  drawer.ClipThrows = true;
  drawer.FillRectangleGradient(R(0, 0, 3, 3), ZColor(), ZColor(), ZOrientation::Vertical, ZColorOp::AlphaBlend);
  ZSetFatalExceptionHookForTesting(nullptr);
  EXPECT_EQ(FatalReports, (std::vector<std::string>{"SYSTEM EXCEPTION! ZDrawerToZBitmap::StretchBltF",
                                                    "SYSTEM EXCEPTION! ZDrawerToZBitmap::FillRectangleGradient"}));
}

}  // namespace
}  // namespace ZDrawerToZBitmapTests
