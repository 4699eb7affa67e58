// The software drawer's graph paths (the area of a curve of one point per
// column, the curve's line, level lines) against the general scan fill and
// the clip-tested line walk, over random curves, clips, offsets, operators
// and colours, including values that are not finite or far out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dsp/ZGraphColors.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/raster/ZBitmapRaster.h"
#include "graphics/raster/ZBitmapShapes.h"

namespace {

using PF = ZVector2DT<double>;

struct Scene {
  explicit Scene(std::mt19937& random) {
    std::uniform_int_distribution<int> size(1, 48);
    w = size(random);
    h = size(random);
    fast.Create({w, h});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) fast.At(x, y) = ZColor::FromWord(random());
    // Clips from empty to the whole bitmap, often cutting the curve.
    std::uniform_int_distribution<int> edge(-3, 50);
    if (random() % 4 == 0) {
      fast.SetClipRect(ZRectT<int>(0, 0, w - 1, h - 1));
    } else {
      const int l = edge(random) % (w + 2), t = edge(random) % (h + 2);
      fast.SetClipRect(ZRectT<int>(l, t, l + edge(random), t + edge(random)));
    }
    general.Create({w, h});
    general.BitBltFast(ZRectT<int>(0, 0, w - 1, h - 1), fast, ZVector2DT<int>(0, 0));
    general.SetClipRect(fast.ClipRect);
    const int ops[] = {ZColorOp::AlphaBlend, ZColorOp::Copy, ZColorOp::Add, ZColorOp::Invert,
                       ZColorOp::Difference, ZColorOp::None, 99, int(random() % ZColorOp::Count)};
    op = ZColorOp::Enum(ops[random() % 8]);
    colour = ZColor::FromWord(random());
    const uint8 alphas[] = {0, 1, 100, 128, 200, 254, 255, colour.A};
    colour.A = alphas[random() % 8];
    offset = ZVector2DT<int>(int(random() % 7) - 3, int(random() % 7) - 3);
  }
  bool Same() const {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (fast.At(x, y).GetWord() != general.At(x, y).GetWord()) return false;
    return true;
  }
  int w = 0, h = 0;
  ZBitmap fast, general;
  ZColorOp::Enum op = ZColorOp::AlphaBlend;
  ZColor colour;
  ZVector2DT<int> offset;
};

// A row for a curve point: mostly within reach of the bitmap, sometimes on
// the baseline or the previous point, sometimes far, huge or not finite.
double RandomRow(std::mt19937& random, int h, double base, double previous, bool wild) {
  const double fraction = std::uniform_real_distribution<double>(0, 1)(random);
  const int pick = int(random() % 16);
  switch (pick < 3 || (wild && pick < 7) ? pick : 7) {
    case 0: return base;
    case 1: return previous;
    case 2: return base + fraction;
    case 3: return -70000.0 * (1 + fraction);
    case 4: return 70000.0 * (1 + fraction);
    case 5: return random() % 64 == 0 ? std::numeric_limits<double>::quiet_NaN() : -1e300;
    case 6: return random() % 64 == 0 ? std::numeric_limits<double>::infinity() : 3e9;
    default: return std::uniform_real_distribution<double>(-12, h + 12)(random);
  }
}

// Curves of one point per column, now and then with a column repeated or
// skipped, running backwards, or crossing zero (where truncation joins two
// columns); most take the column fill, the others the scan.
ZPolygonT<PF> RandomCurve(std::mt19937& random, const Scene& s, double base) {
  ZPolygonT<PF> curve;
  const bool wild = random() % 4 == 0;
  const int n = 2 + int(random() % 60);
  const double x0 = std::uniform_real_distribution<double>(-8, s.w + 4)(random);
  const double step = random() % 16 == 0 ? -1.0 : 1.0;
  double y = RandomRow(random, s.h, base, base, wild);
  for (int i = 0; i < n; ++i) {
    double x = x0 + step * i;
    if (random() % 200 == 0) x += 1;
    y = RandomRow(random, s.h, base, y, wild);
    curve.Add(PF(x, y));
  }
  return curve;
}

TEST(ZDrawerToZBitmapGraphs, AreaOfOneColumnPerPointMatchesTheScanFill) {
  std::mt19937 random(89);
  for (int trial = 0; trial < 3000; ++trial) {
    Scene s(random);
    const int baseY = int(random() % (s.h + 10)) - 5;
    ZPolygonT<PF> curve = RandomCurve(random, s, baseY);
    const ZPolygonT<PF> before = curve;
    ZDrawerToZBitmap drawer(&s.fast);
    ZGraphColorsConstant colours(ZColor(1, 2, 3, 4), s.colour);
    drawer.PaintHorizontalGraph(curve, baseY, colours, s.op, s.offset);
    ZPolygonT<PF> outline = before;
    outline.Add(PF(before[before.GetCount() - 1].x, double(baseY)));
    outline.Add(PF(before[0].x, double(baseY)));
    ZColorOp::Dispatch(s.op, s.colour, [&](auto o) { s.general.FillPolygon(outline, s.offset, o); });
    ASSERT_TRUE(s.Same()) << "trial " << trial;
    ASSERT_EQ(curve.GetCount(), before.GetCount());
    for (int i = 0; i < curve.GetCount(); ++i) {
      ASSERT_EQ(std::isnan(curve[i].y), std::isnan(before[i].y));
      if (!std::isnan(before[i].y)) {
        ASSERT_EQ(curve[i].y, before[i].y);
      }
    }
  }
}

TEST(ZDrawerToZBitmapGraphs, FlatRunsOnTheBaselineMatchTheScanFill) {
  // The baseline pixels of columns lying on the baseline with their
  // neighbours, at the ends and inside the curve.
  const std::vector<std::vector<double> > curves = {
      {5, 5, 5, 5}, {5, 5, 2, 5, 5}, {2, 5, 5, 5, 2}, {5, 8, 5, 5, 2, 5}, {5, 5}, {5, 2}, {2, 5, 8, 5, 5, 5, 9}};
  for (const auto& rows : curves) {
    std::mt19937 random(7);
    Scene s(random);
    s.fast.SetClipRect(ZRectT<int>(0, 0, s.w - 1, s.h - 1));
    s.general.SetClipRect(s.fast.ClipRect);
    ZPolygonT<PF> curve;
    for (size_t i = 0; i < rows.size(); ++i) curve.Add(PF(1.0 + double(i), rows[i]));
    ZPolygonT<PF> outline = curve;
    outline.Add(PF(double(rows.size()), 5.0));
    outline.Add(PF(1.0, 5.0));
    ZDrawerToZBitmap drawer(&s.fast);
    ZGraphColorsConstant colours(s.colour, s.colour);
    drawer.PaintHorizontalGraph(curve, 5, colours, ZColorOp::Copy, ZVector2DT<int>(0, 0));
    s.general.FillPolygon(outline, ZVector2DT<int>(0, 0), ZColorOp::CopyOp{s.colour});
    EXPECT_TRUE(s.Same()) << rows.size();
  }
}

// The reference line: every segment walked with the per-pixel clip test,
// one at a time.
void ReferencePolyline(ZBitmap& bitmap, const ZPolygonT<PF>& points, ZVector2DT<int> offset, ZColorOp::Enum op,
                       ZColor colour) {
  ZColorOp::Dispatch(op, colour, [&](auto o) {
    const PF shift(offset.x, offset.y);
    PF p = shift + points[0];
    for (int i = 1; i < points.GetCount(); ++i) {
      const PF q = shift + points[i];
      if (std::fabs(q.x - p.x) < 1e-10 && std::fabs(q.y - p.y) < 1e-10) continue;
      ZBitmapFractionalLine::Draw(bitmap, p, q, o, false);
      p = q;
    }
  });
}

TEST(ZDrawerToZBitmapGraphs, CurveLineMatchesTheClipTestedWalk) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 2500; ++trial) {
    Scene s(random);
    ZPolygonT<PF> points;
    if (trial % 3 == 0) {
      // Free points: steep, vertical, backwards and repeated segments.
      const int n = 2 + int(random() % 40);
      std::uniform_real_distribution<double> coordinate(-6, 54);
      for (int i = 0; i < n; ++i) {
        PF p(coordinate(random), coordinate(random));
        if (i > 0 && random() % 6 == 0) p.x = points[i - 1].x + 1e-4 * coordinate(random);
        if (i > 0 && random() % 10 == 0) p = points[i - 1] + PF(1e-11, 0);
        points.Add(p);
      }
    } else {
      points = RandomCurve(random, s, s.h / 2.0);
    }
    ZDrawerToZBitmap drawer(&s.fast);
    ZLineParams params;
    params.Color = s.colour;
    params.Op = s.op;
    params.Width = 1 + int(random() % 3);
    drawer.PaintHorizontalPolyLine(points, params, s.offset);
    ReferencePolyline(s.general, points, s.offset, s.op, s.colour);
    ASSERT_TRUE(s.Same()) << "trial " << trial;
  }
}

TEST(ZDrawerToZBitmapGraphs, LevelLinesMatchTheCoverageWalk) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 1500; ++trial) {
    Scene s(random);
    std::uniform_int_distribution<int> coordinate(-10, 60);
    ZVector2DT<int> from(coordinate(random), coordinate(random)), to(coordinate(random), from.y);
    if (trial % 4 == 0) to.y = coordinate(random);
    ZColorOp::Dispatch(s.op, s.colour, [&](auto o) {
      s.fast.Line(from, to, o);
      // The walk as the slanted lines take it.
      ZVector2DT<int> a = from, b = to;
      const ZRectT<int> clip = s.general.ClipRect;
      if (!ZGeometry2D::ClipLine(clip, a, b)) return;
      const auto paint = [&](int x, int y, int coverage) {
        if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
          decltype(o)::Apply(s.general.At(x, y), o.Color, ZColorOp::CoverageWeight(o.Color.A, coverage));
      };
      const ZVector2DT<int> last = ZBitmapLine::Walk(a, b, paint);
      paint(last.x, last.y, 255);
    });
    ASSERT_TRUE(s.Same()) << "trial " << trial;
  }
}

}  // namespace
