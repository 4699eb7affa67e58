// The polygon and disc fills against cairo, the bilinear stretch against
// pixman. The rules differ in their rounding (whole-pixel spans from 16.16
// edges against cairo's sample grid; 8-bit against 7-bit bilinear weights),
// so the checks bound the differences instead of asking for equal bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"

#if VANDRELL_HAVE_CAIRO
#include <cairo.h>
#endif
#if VANDRELL_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace ZRasterScaledPeerTests {
namespace {

using P = ZVector2DT<int>;
using R = ZRectT<int>;

ZBitmap Zeroed(int w, int h) {
  ZBitmap b({w, h});
  b.Fill(ZColor(0, 0, 0, 0));
  return b;
}

#if VANDRELL_HAVE_CAIRO

// A cairo surface of w x h with its alpha bytes read back.
struct CairoCanvas {
  CairoCanvas(int w, int h)
      : Width(w), Height(h), Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), Cr(cairo_create(Surface)) {}
  ~CairoCanvas() {
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
  int Alpha(int x, int y) {
    cairo_surface_flush(Surface);
    const unsigned char* data = cairo_image_surface_get_data(Surface);
    const int stride = cairo_image_surface_get_stride(Surface);
    return int(reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24);
  }
  int Width, Height;
  cairo_surface_t* Surface;
  cairo_t* Cr;
};

// Distance from (x, y) to the segment a-b.
double SegmentDistance(double x, double y, P a, P b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
  double t = length == 0 ? 0 : ((x - a.x) * dx + (y - a.y) * dy) / length;
  t = std::clamp(t, 0.0, 1.0);
  const double px = a.x + t * dx - x, py = a.y + t * dy - y;
  return std::sqrt(px * px + py * py);
}

// The winding number of the closed outline around (x, y) (crossings of
// the ray to the right, rows half-open).
int Winding(const std::vector<P>& points, double x, double y) {
  int w = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const P a = points[i], b = points[(i + 1) % points.size()];
    const double side = double(b.x - a.x) * (y - a.y) - (x - a.x) * double(b.y - a.y);
    if (a.y <= y) {
      if (b.y > y && side > 0) ++w;
    } else if (b.y <= y && side < 0) {
      --w;
    }
  }
  return w;
}

// Our pixel (x, y) is cairo's square around (x + 0.5, y + 0.5); the
// vertices are pixel positions, so they go to cairo half a pixel in.
// Ours holds every pixel whose centre the outline winds around (centres on
// the outline aside) and adds only pixels within a pixel of the outline.
// cairo's mono rasteriser also marks some pixels near crossings whose
// centres wind zero times, so against cairo both sides may differ only
// within a pixel of the outline.
TEST(ZRasterScaledPeerTest, PolygonFillAgreesWithCairoWinding) {
  constexpr int S = 48;
  std::mt19937 random(21);
  int cairoOnly = 0, oursOnly = 0, both = 0;
  for (int k = 0; k < 200; ++k) {
    std::vector<P> points(3 + random() % 7);
    for (P& p : points) p = P(2 + int(random() % 44), 2 + int(random() % 44));
    ZBitmap ours = Zeroed(S, S);
    ZPolygonT<P> polygon;
    for (const P& p : points) polygon.Add(p);
    ZDrawerToZBitmap(&ours).FillPolygon(polygon, ZColor(1, 2, 3, 255), ZColorOp::Copy, P(0, 0));
    CairoCanvas theirs(S, S);
    cairo_set_antialias(theirs.Cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(theirs.Cr, CAIRO_FILL_RULE_WINDING);
    cairo_move_to(theirs.Cr, points[0].x + 0.5, points[0].y + 0.5);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(theirs.Cr, points[i].x + 0.5, points[i].y + 0.5);
    cairo_close_path(theirs.Cr);
    cairo_fill(theirs.Cr);
    const auto outline = [&](int x, int y) {
      double d = 1e9;
      for (size_t i = 0; i < points.size(); ++i)
        d = std::min(d, SegmentDistance(x, y, points[i], points[(i + 1) % points.size()]));
      return d;
    };
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x) {
        const bool mine = ours.At(x, y).A == 255, cairos = theirs.Alpha(x, y) != 0;
        const double distance = outline(x, y);
        if (Winding(points, x, y) != 0 && distance > 1e-3) {
          EXPECT_TRUE(mine) << "polygon " << k << " misses " << x << "," << y;
        }
        if (mine != cairos) {
          EXPECT_LE(distance, 1.0) << "polygon " << k << " differs at " << x << "," << y;
        }
        if (mine && Winding(points, x, y) == 0) {
          EXPECT_LE(distance, 1.0) << "polygon " << k << " adds " << x << "," << y;
        }
        cairoOnly += cairos && !mine;
        oursOnly += mine && !cairos;
        both += mine && cairos;
      }
  }
  // The outlines' pixels aside, the fills are the same.
  EXPECT_LT(cairoOnly + oursOnly, both / 10);
}

TEST(ZRasterScaledPeerTest, FilledCircleInkMatchesCairosDisc) {
  for (int r = 3; r <= 64; ++r) {
    const int S = 2 * r + 7, c = r + 3;
    ZBitmap ours = Zeroed(S, S);
    ZDrawerToZBitmap(&ours).FillCircle(P(c, c), r, ZColor(1, 2, 3, 255), ZColorOp::Copy);
    CairoCanvas theirs(S, S);
    cairo_arc(theirs.Cr, c + 0.5, c + 0.5, r + 0.5, 0, 2 * M_PI);
    cairo_fill(theirs.Cr);
    double inkOurs = 0, inkTheirs = 0;
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x) {
        const int a = ours.At(x, y).A;
        const double d = std::hypot(x - c, y - c);
        inkOurs += a;
        inkTheirs += theirs.Alpha(x, y);
        if (d > r + 1.5) {
          EXPECT_EQ(a, 0) << "r " << r << " at " << x << "," << y;
        }
        if (d <= r - 1) {
          EXPECT_EQ(a, 255) << "r " << r << " at " << x << "," << y;
        }
      }
    EXPECT_NEAR(inkOurs / inkTheirs, 1.0, 0.02) << "r " << r;
  }
}

#endif

#if VANDRELL_HAVE_PIXMAN

// Bilinear stretch of an opaque image against pixman's bilinear filter
// sampling the same source positions: destination column X samples
// X * step, which pixman (pixel centres at +0.5) reaches through
// u = (X + 0.5) * step + 0.5 - 0.5 * step.
TEST(ZRasterScaledPeerTest, BilinearStretchAgreesWithPixman) {
  std::mt19937 random(22);
  struct Case {
    int sw, sh, dw, dh;
  };
  for (const Case& k : {Case{37, 23, 61, 40}, Case{61, 40, 29, 17}, Case{16, 16, 50, 9}}) {
    ZBitmap source({k.sw, k.sh});
    std::vector<uint32_t> words(size_t(k.sw) * k.sh);
    for (int i = 0; i < k.sw * k.sh; ++i) {
      const uint32_t bits = random();
      const ZColor c = ZColor(uint8(bits), uint8(bits >> 8), uint8(bits >> 16), 255);
      source.GetPixels()[i] = c;
      words[size_t(i)] = 0xFF000000u | uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
    }
    ZBitmap ours({k.dw, k.dh});
    ZDrawerToZBitmap(&ours).StretchBlt(R(0, 0, k.dw - 1, k.dh - 1), source, R(0, 0, k.sw - 1, k.sh - 1), 255,
                                       ZColorOp::Copy);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, k.sw, k.sh, words.data(), k.sw * 4);
    std::vector<uint32_t> out(size_t(k.dw) * k.dh);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, k.dw, k.dh, out.data(), k.dw * 4);
    const double stepX = double(float(k.sw - 1) / float(k.dw - 1)), stepY = double(float(k.sh - 1) / float(k.dh - 1));
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(stepX);
    t.matrix[0][2] = pixman_double_to_fixed(0.5 - 0.5 * stepX);
    t.matrix[1][1] = pixman_double_to_fixed(stepY);
    t.matrix[1][2] = pixman_double_to_fixed(0.5 - 0.5 * stepY);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, k.dw, k.dh);
    int largest = 0;
    double darker = 0;
    for (int y = 0; y < k.dh; ++y)
      for (int x = 0; x < k.dw; ++x) {
        const ZColor c = ours.At(x, y);
        const uint32_t w = out[size_t(y) * k.dw + x];
        const int d[3] = {int(c.R) - int(w >> 16 & 255), int(c.G) - int(w >> 8 & 255), int(c.B) - int(w & 255)};
        for (int v : d) {
          largest = std::max(largest, std::abs(v));
          darker -= v;
        }
      }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    EXPECT_LE(largest, 10) << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh;
    const double meanDarker = darker / (3.0 * k.dw * k.dh);
    EXPECT_LE(meanDarker, 2.5) << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh;
    EXPECT_GE(meanDarker, -0.5) << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh;
  }
}

#endif

}  // namespace
}  // namespace ZRasterScaledPeerTests
