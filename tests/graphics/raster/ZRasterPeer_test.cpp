// The blits, mask blits and fills against pixman's OVER and ADD on opaque
// destinations: the rules round differently (8-bit shifts on straight
// alpha against pixman's premultiplied arithmetic), so they agree within a
// few steps per channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"

#if VANDRELL_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace ZRasterPeerTests {
namespace {

#if VANDRELL_HAVE_PIXMAN

// Every bitmap, pixman copy and mask here is W by H, and LargestDifference indexes the pixman
// words with W as the row length, so it only fits bitmaps of this size.
constexpr int W = 37, H = 23;

// Scales each colour channel by alpha, rounded to nearest, into an a8r8g8b8 word with alpha in the
// top byte; for example red 200 at alpha 128 gives (25600 + 127) / 255 = 100.
uint32_t Premultiplied(ZColor c) {
  const auto p = [&](int v) { return uint32_t((v * c.A + 127) / 255); };
  return uint32_t(c.A) << 24 | p(c.R) << 16 | p(c.G) << 8 | p(c.B);
}

pixman_color_t PixmanColour(ZColor c) {
  // pixman colours hold 16-bit channels, so each channel is premultiplied in 8 bits first and then
  // widened by 257, which maps 255 to 65535; alpha 170 becomes 43690.
  const auto p = [&](int v) { return uint16_t((v * c.A + 127) / 255 * 257); };
  return pixman_color_t{p(c.R), p(c.G), p(c.B), uint16_t(c.A * 257)};
}

// A pixman image over a copy of the bitmap's pixels, premultiplied.
struct PixmanCopy {
  // Words is filled row by row before the image is made over its storage with a stride of width *
  // 4 bytes, so Words must not be resized while Image exists.
  explicit PixmanCopy(const ZBitmap& b) : Words(size_t(b.GetWidth()) * b.GetHeight()) {
    for (int y = 0; y < b.GetHeight(); ++y)
      for (int x = 0; x < b.GetWidth(); ++x) Words[size_t(y) * b.GetWidth() + x] = Premultiplied(b.At(x, y));
    Image = pixman_image_create_bits(PIXMAN_a8r8g8b8, b.GetWidth(), b.GetHeight(), Words.data(), b.GetWidth() * 4);
  }
  ~PixmanCopy() { pixman_image_unref(Image); }
  std::vector<uint32_t> Words;
  pixman_image_t* Image;
};

// The largest difference of red, green and blue between our opaque result
// and pixman's.
int LargestDifference(const ZBitmap& ours, const PixmanCopy& theirs) {
  int largest = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const ZColor c = ours.At(x, y);
      const uint32_t w = theirs.Words[size_t(y) * W + x];
      // Both destinations start opaque and OVER and ADD keep them so, which lets the premultiplied
      // words be compared with our straight colours without dividing out alpha.
      EXPECT_EQ(c.A, 255);
      EXPECT_EQ(w >> 24, 255u);
      largest = std::max({largest, std::abs(int(c.R) - int(w >> 16 & 255)), std::abs(int(c.G) - int(w >> 8 & 255)),
                          std::abs(int(c.B) - int(w & 255))});
    }
  return largest;
}

ZBitmap Random(uint32 seed, bool opaque) {
  ZBitmap b({W, H});
  std::mt19937 random(seed);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ZColor c = ZColor::FromWord(random());
      // When not opaque, columns divisible by 4 are opaque and those divisible by 9 transparent;
      // the second check runs last, so columns 0 and 36 end up transparent.
      if (opaque || x % 4 == 0) c.A = 255;
      if (!opaque && x % 9 == 0) c.A = 0;
      b.At(x, y) = c;
    }
  return b;
}

struct PeerCase {
  ZColorOp::Enum Op;
  pixman_op_t PixmanOp;
  uint8 Alpha;
  int Tolerance;
};

TEST(ZRasterPeerTest, BlitsAgreeWithPixman) {
  // Alpha 3 is close to the low end of the scale, while ADD cases get a tighter bound than
  // blending.
  const PeerCase cases[] = {
      {ZColorOp::AlphaBlend, PIXMAN_OP_OVER, 255, 4}, {ZColorOp::AlphaBlend, PIXMAN_OP_OVER, 170, 4},
      {ZColorOp::AlphaBlend, PIXMAN_OP_OVER, 3, 4},   {ZColorOp::Add, PIXMAN_OP_ADD, 255, 1},
      {ZColorOp::Add, PIXMAN_OP_ADD, 100, 2},
  };
  const ZBitmap source = Random(1, false);
  for (const PeerCase& c : cases) {
    ZBitmap ours = Random(2, true);
    // Both copies are taken before the blit changes ours in place, so pixman starts from the same
    // pixels.
    PixmanCopy theirs(ours), from(source);
    ZDrawerToZBitmap(&ours).BitBlt(ZRectT<int>(0, 0, W - 1, H - 1), const_cast<ZBitmap&>(source),
                                   ZVector2DT<int>(0, 0), c.Alpha, c.Op);
    // The blit's constant alpha becomes a solid black mask; only its alpha matters to pixman,
    // which scales the source by it.
    const pixman_color_t opacity = PixmanColour(ZColor(0, 0, 0, c.Alpha));
    pixman_image_t* mask = pixman_image_create_solid_fill(&opacity);
    pixman_image_composite32(c.PixmanOp, from.Image, mask, theirs.Image, 0, 0, 0, 0, 0, 0, W, H);
    pixman_image_unref(mask);
    EXPECT_LE(LargestDifference(ours, theirs), c.Tolerance) << ZColorOp::Names[c.Op] << " alpha " << int(c.Alpha);
  }
}

TEST(ZRasterPeerTest, MaskBlitsAndFillsAgreeWithPixman) {
  const ZColor colours[] = {ZColor(250, 120, 3, 255), ZColor(20, 200, 90, 128), ZColor(255, 255, 255, 7)};
  ZAlphaMask mask;
  mask.Create({W, H});
  // Rows are rounded up to whole words: W = 37 gives 40 bytes per row and 920 bytes in all, while
  // the mask's own coverage rows are exactly W bytes.
  std::vector<uint8_t> coverage(size_t(W + 3) / 4 * 4 * H);  // pixman's rows are whole words
  const int stride = (W + 3) / 4 * 4;
  std::mt19937 random(3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Columns divisible by 5 get full coverage and other columns divisible by 7 get none, so
      // both ends are exercised; the rest take the low byte of a random word.
      const uint8 m = uint8(x % 5 == 0 ? 255 : (x % 7 == 0 ? 0 : random()));
      mask.GetCoverage()[y * W + x] = m;
      coverage[size_t(y) * stride + x] = m;
    }
  // One pixman mask serves all six colour and operator pairs, so coverage must outlive it until
  // the unref at the end.
  pixman_image_t* pixmanMask =
      pixman_image_create_bits(PIXMAN_a8, W, H, reinterpret_cast<uint32_t*>(coverage.data()), stride);
  for (const ZColor& colour : colours)
    for (const auto& [op, pixmanOp, tolerance] :
         {std::tuple{ZColorOp::AlphaBlend, PIXMAN_OP_OVER, 4}, std::tuple{ZColorOp::Add, PIXMAN_OP_ADD, 2}}) {
      const pixman_color_t solidColour = PixmanColour(colour);
      pixman_image_t* solid = pixman_image_create_solid_fill(&solidColour);

      // Fresh destinations for each pair, because the mask blit and the fill change them in place.
      ZBitmap ours = Random(4, true);
      PixmanCopy theirs(ours);
      ZDrawerToZBitmap(&ours).AlphaMask(ZRectT<int>(0, 0, W - 1, H - 1), mask, ZVector2DT<int>(0, 0), colour, op);
      pixman_image_composite32(pixmanOp, solid, pixmanMask, theirs.Image, 0, 0, 0, 0, 0, 0, W, H);
      EXPECT_LE(LargestDifference(ours, theirs), tolerance) << "mask " << ZColorOp::Names[op] << " " << int(colour.A);

      ZBitmap filled = Random(5, true);
      PixmanCopy theirFill(filled);
      ZDrawerToZBitmap(&filled).FillRectangle(ZRectT<int>(0, 0, W - 1, H - 1), colour, op);
      // With no mask, pixman composites the solid colour over every pixel, matching a rectangle
      // fill.
      pixman_image_composite32(pixmanOp, solid, nullptr, theirFill.Image, 0, 0, 0, 0, 0, 0, W, H);
      // An opaque colour blended OVER is held to 2 rather than 4.
      const int fillTolerance = op == ZColorOp::AlphaBlend && colour.A == 255 ? 2 : tolerance;
      EXPECT_LE(LargestDifference(filled, theirFill), fillTolerance) << "fill " << ZColorOp::Names[op] << " "
                                                                     << int(colour.A);
      pixman_image_unref(solid);
    }
  pixman_image_unref(pixmanMask);
}

#else

// Without pixman only this test is registered, and it reports a skip.
TEST(ZRasterPeerTest, BlitsAgreeWithPixman) { GTEST_SKIP() << "pixman not installed"; }

#endif

}  // namespace
}  // namespace ZRasterPeerTests
