// The software drawer's busiest paths on a 1920 x 1080 target beside pixman
// doing the same work in its own pixel format (premultiplied a8r8g8b8):
// AlphaBlend blits of 256 x 256 sprites (pixman: OVER), AlphaBlend mask
// blits of glyph-sized masks in one colour (pixman: solid OVER through an a8
// mask) and AlphaBlend fills of 256 x 256 at alpha 128 and 255 (pixman:
// solid OVER). Each iteration draws at a row of positions across the target.
// Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=N so that both sides alternate; compare the
// medians of the pixel rates.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"

namespace {

constexpr int TargetWidth = 1920, TargetHeight = 1080;
constexpr int Sprite = 256;
constexpr int GlyphWidth = 12, GlyphHeight = 16;
constexpr int Positions = 32;

// A sprite with soft edges: opaque in the middle, translucent around it,
// transparent in the corners.
uint8_t SpriteAlpha(int x, int y) {
  const double dx = x - 127.5, dy = y - 127.5, r = std::sqrt(dx * dx + dy * dy);
  return r < 90 ? 255 : (r > 127 ? 0 : uint8_t((127 - r) * 255 / 37));
}

uint8_t GlyphCoverage(int x, int y) {
  // A ring-like glyph: stems of full coverage with anti-aliased edges.
  const int v = (x * 37 + y * 91) % 255;
  return (x == 0 || x == GlyphWidth - 1 || y % 5 == 0) ? 0 : uint8_t(v < 60 ? 255 : v);
}

ZVector2DT<int> Position(int i, int w, int h) {
  return ZVector2DT<int>((i * 613) % (TargetWidth - w), (i * 397) % (TargetHeight - h));
}

struct Ours {
  ZBitmap Target{ZVector2DT<int>(TargetWidth, TargetHeight)};
  ZBitmap SpriteBitmap{ZVector2DT<int>(Sprite, Sprite)};
  ZAlphaMask Glyph;
  ZDrawerToZBitmap Drawer{&Target};
  Ours() {
    Target.Fill(ZColor(40, 60, 80, 255));
    for (int y = 0; y < Sprite; ++y)
      for (int x = 0; x < Sprite; ++x) SpriteBitmap.At(x, y) = ZColor(uint8_t(x), uint8_t(y), 200, SpriteAlpha(x, y));
    Glyph.Create({GlyphWidth, GlyphHeight});
    for (int y = 0; y < GlyphHeight; ++y)
      for (int x = 0; x < GlyphWidth; ++x) Glyph.GetCoverage()[y * GlyphWidth + x] = GlyphCoverage(x, y);
  }
};

struct Theirs {
  std::vector<uint32_t> TargetWords = std::vector<uint32_t>(size_t(TargetWidth) * TargetHeight, 0xFF283C50u);
  std::vector<uint32_t> SpriteWords = std::vector<uint32_t>(size_t(Sprite) * Sprite);
  std::vector<uint8_t> GlyphBytes = std::vector<uint8_t>(size_t(GlyphWidth) * GlyphHeight);
  pixman_image_t* Target;
  pixman_image_t* SpriteImage;
  pixman_image_t* GlyphImage;
  Theirs() {
    for (int y = 0; y < Sprite; ++y)
      for (int x = 0; x < Sprite; ++x) {
        const uint32_t a = SpriteAlpha(x, y);
        const auto p = [a](uint32_t v) { return (v * a + 127) / 255; };
        SpriteWords[size_t(y) * Sprite + x] = a << 24 | p(x) << 16 | p(y) << 8 | p(200);
      }
    for (int y = 0; y < GlyphHeight; ++y)
      for (int x = 0; x < GlyphWidth; ++x) GlyphBytes[size_t(y) * GlyphWidth + x] = GlyphCoverage(x, y);
    Target = pixman_image_create_bits(PIXMAN_a8r8g8b8, TargetWidth, TargetHeight, TargetWords.data(), TargetWidth * 4);
    SpriteImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, Sprite, Sprite, SpriteWords.data(), Sprite * 4);
    GlyphImage = pixman_image_create_bits(PIXMAN_a8, GlyphWidth, GlyphHeight,
                                          reinterpret_cast<uint32_t*>(GlyphBytes.data()), GlyphWidth);
  }
  ~Theirs() {
    pixman_image_unref(Target);
    pixman_image_unref(SpriteImage);
    pixman_image_unref(GlyphImage);
  }
};

void Rate(benchmark::State& state, int w, int h) {
  state.SetItemsProcessed(int64_t(state.iterations()) * Positions * w * h);
}

void BM_Blit_Ours(benchmark::State& state) {
  Ours ours;
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Position(i, Sprite, Sprite);
      ours.Drawer.BitBlt(ZRectT<int>(p.x, p.y, p.x + Sprite - 1, p.y + Sprite - 1), ours.SpriteBitmap,
                         ZVector2DT<int>(0, 0), 255, ZColorOp::AlphaBlend);
    }
  Rate(state, Sprite, Sprite);
}

void BM_Blit_Pixman(benchmark::State& state) {
  Theirs theirs;
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Position(i, Sprite, Sprite);
      pixman_image_composite32(PIXMAN_OP_OVER, theirs.SpriteImage, nullptr, theirs.Target, 0, 0, 0, 0, p.x, p.y,
                               Sprite, Sprite);
    }
  Rate(state, Sprite, Sprite);
}

void BM_Mask_Ours(benchmark::State& state) {
  Ours ours;
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Position(i, GlyphWidth, GlyphHeight);
      ours.Drawer.AlphaMask(ZRectT<int>(p.x, p.y, p.x + GlyphWidth - 1, p.y + GlyphHeight - 1), ours.Glyph,
                            ZVector2DT<int>(0, 0), ZColor(250, 240, 230, 255), ZColorOp::AlphaBlend);
    }
  Rate(state, GlyphWidth, GlyphHeight);
}

void BM_Mask_Pixman(benchmark::State& state) {
  Theirs theirs;
  const pixman_color_t colour{250 * 257, 240 * 257, 230 * 257, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Position(i, GlyphWidth, GlyphHeight);
      pixman_image_composite32(PIXMAN_OP_OVER, solid, theirs.GlyphImage, theirs.Target, 0, 0, 0, 0, p.x, p.y,
                               GlyphWidth, GlyphHeight);
    }
  pixman_image_unref(solid);
  Rate(state, GlyphWidth, GlyphHeight);
}

void BM_Fill_Ours(benchmark::State& state) {
  Ours ours;
  const uint8_t alpha = uint8_t(state.range(0));
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> p = Position(i, Sprite, Sprite);
      ours.Drawer.FillRectangle(ZRectT<int>(p.x, p.y, p.x + Sprite - 1, p.y + Sprite - 1),
                                ZColor(200, 100, 50, alpha), ZColorOp::AlphaBlend);
    }
  Rate(state, Sprite, Sprite);
}

void BM_Fill_Pixman(benchmark::State& state) {
  Theirs theirs;
  const uint32_t a = uint32_t(state.range(0));
  const auto p = [a](uint32_t v) { return uint16_t((v * a + 127) / 255 * 257); };
  const pixman_color_t colour{p(200), p(100), p(50), uint16_t(a * 257)};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  for (auto _ : state)
    for (int i = 0; i < Positions; ++i) {
      const ZVector2DT<int> q = Position(i, Sprite, Sprite);
      pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, theirs.Target, 0, 0, 0, 0, q.x, q.y, Sprite, Sprite);
    }
  pixman_image_unref(solid);
  Rate(state, Sprite, Sprite);
}

BENCHMARK(BM_Blit_Ours);
BENCHMARK(BM_Blit_Pixman);
BENCHMARK(BM_Mask_Ours);
BENCHMARK(BM_Mask_Pixman);
BENCHMARK(BM_Fill_Ours)->Arg(128)->Arg(255);
BENCHMARK(BM_Fill_Pixman)->Arg(128)->Arg(255);

}  // namespace
