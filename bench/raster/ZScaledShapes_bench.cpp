// The software drawer's scaled blits and shapes on a 1920 x 1080 target
// beside their peers doing the same work: bilinear AlphaBlend stretches
// (512 x 512 to 700 x 700 and 256 x 256 to 128 x 128) and a bilinear
// rotation of 128 x 128 by 30 degrees beside pixman's OVER with the same
// transform and filter; an anti-aliased rounded rectangle (200 x 120,
// radius 16), an anti-aliased disc of radius 64 and a non-anti-aliased
// 200-pixel star (winding rule) beside cairo's fills of the same shapes;
// BM_Ratio_Stretch times both stretches alternating in one run.
// Rates count the destination rectangle's (bounding box's) pixels on both
// sides. Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=N and compare the medians.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../ZAlternated.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"

#if VANDRELL_HAVE_CAIRO
#include <cairo.h>
#endif

namespace ZScaledShapesBench {
namespace {

constexpr int TargetWidth = 1920, TargetHeight = 1080;
constexpr int Positions = 8;

ZVector2DT<int> Place(int i, int w, int h) {
  return ZVector2DT<int>((i * 613) % (TargetWidth - w), (i * 397) % (TargetHeight - h));
}

// An opaque picture with smooth and sharp parts.
ZColor Picture(int x, int y) {
  return ZColor(uint8_t(x * 3), uint8_t(y * 5), uint8_t((x ^ y) & 255), 255);
}

struct OursBlit {
  ZBitmap Target{ZVector2DT<int>(TargetWidth, TargetHeight)};
  ZBitmap Source;
  ZDrawerToZBitmap Drawer{&Target};
  explicit OursBlit(int size) : Source(ZVector2DT<int>(size, size)) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) Source.At(x, y) = Picture(x, y);
  }
};

struct PixmanBlit {
  std::vector<uint32_t> TargetWords = std::vector<uint32_t>(size_t(TargetWidth) * TargetHeight, 0xFF283C50u);
  std::vector<uint32_t> SourceWords;
  pixman_image_t* Target;
  pixman_image_t* Source;
  explicit PixmanBlit(int size) : SourceWords(size_t(size) * size) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const ZColor c = Picture(x, y);
        SourceWords[size_t(y) * size + x] = 0xFF000000u | uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B;
      }
    Target = pixman_image_create_bits(PIXMAN_a8r8g8b8, TargetWidth, TargetHeight, TargetWords.data(), TargetWidth * 4);
    Source = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, SourceWords.data(), size * 4);
    pixman_image_set_filter(Source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  ~PixmanBlit() {
    pixman_image_unref(Target);
    pixman_image_unref(Source);
  }
  // Destination pixel centre (X + 0.5) samples source position X * step, as
  // our blit does: u = (X + 0.5) * step + 0.5 - 0.5 * step.
  void Stretch(int from, int to) {
    const double step = double(float(from - 1) / float(to - 1));
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = t.matrix[1][1] = pixman_double_to_fixed(step);
    t.matrix[0][2] = t.matrix[1][2] = pixman_double_to_fixed(0.5 - 0.5 * step);
    pixman_image_set_transform(Source, &t);
    pixman_image_set_repeat(Source, PIXMAN_REPEAT_PAD);
  }
  // The rotation about the source's centre by angle (counterclockwise on
  // the screen), destination and source of one size.
  void Rotate(int size, double angle) {
    const double c = std::cos(angle), s = std::sin(angle), m = size / 2.0;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(c);
    t.matrix[0][1] = pixman_double_to_fixed(-s);
    t.matrix[1][0] = pixman_double_to_fixed(s);
    t.matrix[1][1] = pixman_double_to_fixed(c);
    t.matrix[0][2] = pixman_double_to_fixed(m - c * m + s * m);
    t.matrix[1][2] = pixman_double_to_fixed(m - s * m - c * m);
    pixman_image_set_transform(Source, &t);
    pixman_image_set_repeat(Source, PIXMAN_REPEAT_NONE);
  }
};

void Rate(benchmark::State& state, int w, int h) {
  state.SetItemsProcessed(int64_t(state.iterations()) * Positions * w * h);
}

// --- Stretched and rotated blits against pixman ------------------------------------------------

void BM_Stretch_Ours(benchmark::State& state) {
  const int from = int(state.range(0)), to = int(state.range(1));
  OursBlit ours(from);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Place(i, to, to);
      ours.Drawer.StretchBlt(ZRectT<int>(p.x, p.y, p.x + to - 1, p.y + to - 1), ours.Source,
                             ZRectT<int>(0, 0, from - 1, from - 1), 255, ZColorOp::AlphaBlend);
    }
  Rate(state, to, to);
}

void BM_Stretch_Pixman(benchmark::State& state) {
  const int from = int(state.range(0)), to = int(state.range(1));
  PixmanBlit theirs(from);
  theirs.Stretch(from, to);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Place(i, to, to);
      pixman_image_composite32(PIXMAN_OP_OVER, theirs.Source, nullptr, theirs.Target, 0, 0, 0, 0, p.x, p.y, to, to);
    }
  Rate(state, to, to);
}

constexpr int Turned = 128;
constexpr double Angle = M_PI / 6;

void BM_Rotated_Ours(benchmark::State& state) {
  OursBlit ours(Turned);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Place(i, Turned, Turned);
      ours.Drawer.RotatedBlt(ZRectT<int>(p.x, p.y, p.x + Turned - 1, p.y + Turned - 1), ours.Source,
                             ZRectT<int>(0, 0, Turned - 1, Turned - 1), float(Angle), 255, ZColorOp::AlphaBlend);
    }
  Rate(state, Turned, Turned);
}

void BM_Rotated_Pixman(benchmark::State& state) {
  PixmanBlit theirs(Turned);
  theirs.Rotate(Turned, Angle);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Place(i, Turned, Turned);
      pixman_image_composite32(PIXMAN_OP_OVER, theirs.Source, nullptr, theirs.Target, 0, 0, 0, 0, p.x, p.y, Turned,
                               Turned);
    }
  Rate(state, Turned, Turned);
}

// Both stretches in one run, alternating (thread CPU time, medians); the
// pixel rate against pixman's is the inverse of the time ratio.
void BM_Ratio_Stretch(benchmark::State& state) {
  const int from = int(state.range(0)), to = int(state.range(1));
  OursBlit ours(from);
  PixmanBlit theirs(from);
  theirs.Stretch(from, to);
  ZAlternatedRun(
      state,
      [&] {
        for (int i = 0; i < Positions; ++i) {
          const ZVector2DT<int> p = Place(i, to, to);
          ours.Drawer.StretchBlt(ZRectT<int>(p.x, p.y, p.x + to - 1, p.y + to - 1), ours.Source,
                                 ZRectT<int>(0, 0, from - 1, from - 1), 255, ZColorOp::AlphaBlend);
        }
      },
      [&] {
        for (int i = 0; i < Positions; ++i) {
          const ZVector2DT<int> p = Place(i, to, to);
          pixman_image_composite32(PIXMAN_OP_OVER, theirs.Source, nullptr, theirs.Target, 0, 0, 0, 0, p.x, p.y, to,
                                   to);
        }
      },
      8, "pixman");
  const double ratio = state.counters["ratio"];
  state.counters["pixel_rate_vs_pixman"] = ratio > 0 ? 1.0 / ratio : 0.0;
}

BENCHMARK(BM_Stretch_Ours)->Args({512, 700})->Args({256, 128});
BENCHMARK(BM_Stretch_Pixman)->Args({512, 700})->Args({256, 128});
BENCHMARK(BM_Ratio_Stretch)->Args({256, 128})->Iterations(101);
BENCHMARK(BM_Ratio_Stretch)->Args({512, 700})->Iterations(21);
BENCHMARK(BM_Rotated_Ours);
BENCHMARK(BM_Rotated_Pixman);

// --- Shapes against cairo ----------------------------------------------------------------------

constexpr int RectWidth = 200, RectHeight = 120, Corner = 16, Radius = 64, StarSize = 200;
const ZColor Ink(200, 120, 40, 255);

// The star's five points on a circle, joined to the second-next.
std::vector<ZVector2DT<int> > StarPoints(ZVector2DT<int> at) {
  std::vector<ZVector2DT<int> > points;
  for (int k = 0; k < 5; ++k) {
    const double a = -M_PI / 2 + k * 4 * M_PI / 5;
    points.emplace_back(at.x + int(std::lround(99.5 + 99.5 * std::cos(a))),
                        at.y + int(std::lround(99.5 + 99.5 * std::sin(a))));
  }
  return points;
}

void BM_RoundRect_Ours(benchmark::State& state) {
  OursBlit ours(1);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Place(i, RectWidth, RectHeight);
      ours.Drawer.FillRoundRectangle(ZRectT<int>(p.x, p.y, p.x + RectWidth - 1, p.y + RectHeight - 1), Corner, Ink,
                                     ZColorOp::AlphaBlend);
    }
  Rate(state, RectWidth, RectHeight);
}

void BM_Disc_Ours(benchmark::State& state) {
  OursBlit ours(1);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Place(i, 2 * Radius + 1, 2 * Radius + 1);
      ours.Drawer.FillCircle(ZVector2DT<int>(p.x + Radius, p.y + Radius), Radius, Ink, ZColorOp::AlphaBlend);
    }
  Rate(state, 2 * Radius + 1, 2 * Radius + 1);
}

void BM_Star_Ours(benchmark::State& state) {
  OursBlit ours(1);
  std::vector<ZPolygonT<ZVector2DT<int> > > stars(Positions);
  for (int i = 0; i < Positions; ++i)
    for (const auto& q : StarPoints(Place(i, StarSize, StarSize))) stars[size_t(i)].Add(q);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i)
      ours.Drawer.FillPolygon(stars[size_t(i)], Ink, ZColorOp::AlphaBlend, ZVector2DT<int>(0, 0));
  Rate(state, StarSize, StarSize);
}

BENCHMARK(BM_RoundRect_Ours);
BENCHMARK(BM_Disc_Ours);
BENCHMARK(BM_Star_Ours);

#if VANDRELL_HAVE_CAIRO

struct CairoTarget {
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, TargetWidth, TargetHeight);
  cairo_t* Cr = cairo_create(Surface);
  CairoTarget() { cairo_set_source_rgba(Cr, Ink.R / 255.0, Ink.G / 255.0, Ink.B / 255.0, 1.0); }
  ~CairoTarget() {
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
};

void BM_RoundRect_Cairo(benchmark::State& state) {
  CairoTarget cairo;
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Place(i, RectWidth, RectHeight);
      const double l = p.x, t = p.y, r = p.x + RectWidth, b = p.y + RectHeight, c = Corner + 0.5;
      cairo_new_path(cairo.Cr);
      cairo_arc(cairo.Cr, r - c, t + c, c, -M_PI / 2, 0);
      cairo_arc(cairo.Cr, r - c, b - c, c, 0, M_PI / 2);
      cairo_arc(cairo.Cr, l + c, b - c, c, M_PI / 2, M_PI);
      cairo_arc(cairo.Cr, l + c, t + c, c, M_PI, 3 * M_PI / 2);
      cairo_close_path(cairo.Cr);
      cairo_fill(cairo.Cr);
    }
  cairo_surface_flush(cairo.Surface);
  Rate(state, RectWidth, RectHeight);
}

void BM_Disc_Cairo(benchmark::State& state) {
  CairoTarget cairo;
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Place(i, 2 * Radius + 1, 2 * Radius + 1);
      cairo_new_path(cairo.Cr);
      cairo_arc(cairo.Cr, p.x + Radius + 0.5, p.y + Radius + 0.5, Radius + 0.5, 0, 2 * M_PI);
      cairo_fill(cairo.Cr);
    }
  cairo_surface_flush(cairo.Surface);
  Rate(state, 2 * Radius + 1, 2 * Radius + 1);
}

void BM_Star_Cairo(benchmark::State& state) {
  CairoTarget cairo;
  cairo_set_antialias(cairo.Cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cairo.Cr, CAIRO_FILL_RULE_WINDING);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const auto points = StarPoints(Place(i, StarSize, StarSize));
      cairo_new_path(cairo.Cr);
      cairo_move_to(cairo.Cr, points[0].x + 0.5, points[0].y + 0.5);
      for (size_t k = 1; k < points.size(); ++k) cairo_line_to(cairo.Cr, points[k].x + 0.5, points[k].y + 0.5);
      cairo_close_path(cairo.Cr);
      cairo_fill(cairo.Cr);
    }
  cairo_surface_flush(cairo.Surface);
  Rate(state, StarSize, StarSize);
}

BENCHMARK(BM_RoundRect_Cairo);
BENCHMARK(BM_Disc_Cairo);
BENCHMARK(BM_Star_Cairo);

#endif

}  // namespace
}  // namespace ZScaledShapesBench
