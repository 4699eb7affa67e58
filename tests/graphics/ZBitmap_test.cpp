/*
 * Tests ZBitmap creation and size limits, the changed flag, the clip rectangle, ownership of
 * textures and tag objects, the palettised form, block-transfer clipping, bilinear and bicubic
 * sampling, and the fast copy and fill paths. Bitmaps are filled through the FillWords helper and
 * read back through Words, which packs each pixel with red in the top byte and alpha in the
 * bottom, as the ZColor(1, 2, 3, 4) to 0x01020304 check shows. Most checks call ClearChanged
 * first, so a following IsChanged shows whether that one operation wrote pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include "data/ZPathFormat.h"
#include "graphics/ZBitmap.h"
#include "graphics/opengl/ZOpenGLTexture.h"
#include "support/ZBitmapTest.h"
#include "support/ZPngTest.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace {

TEST(ZBitmapTest, NewAndCreatedBitmaps) {
  ZBitmap bitmap;
  EXPECT_EQ(bitmap.GetWidth(), 0);
  EXPECT_EQ(bitmap.GetHeight(), 0);
  EXPECT_EQ(bitmap.PixelScale, 1);
  EXPECT_EQ(bitmap.GetPixels(), nullptr);

  // A fresh Create fills every pixel with opaque white, so each word is 0xFFFFFFFF.
  bitmap.Create({2, 3});
  EXPECT_EQ(Words(bitmap), std::vector<uint32_t>(6, 0xFFFFFFFF));
  // The same size keeps the pixels; (0, 5) empties the bitmap.
  bitmap.GetPixels()[0] = ZColor(1, 2, 3, 4);
  bitmap.Create({2, 3});
  EXPECT_EQ(Words(bitmap)[0], 0x01020304u);
  bitmap.Create({0, 5});
  EXPECT_EQ(bitmap.GetWidth(), 0);
  EXPECT_EQ(bitmap.GetPixels(), nullptr);

  // CatchZ returns the message and code of the thrown ZException; an oversized request throws
  // "Image is too large." and leaves no pixel storage behind.
  EXPECT_EQ(CatchZ([&] { bitmap.Create({8193, 8192}); }), (ZCaught{"Image is too large.", 0}));
  EXPECT_EQ(bitmap.GetPixels(), nullptr);
  // The palettised constructor applies the same size check.
  EXPECT_EQ(CatchZ([&] { bitmap.CreatePalletized({1 << 14, 1 << 13}); }), (ZCaught{"Image is too large.", 0}));
}

TEST(ZBitmapTest, FlagsClipAndStorage) {
  // A zero width gives a bitmap with no storage, an empty clip, no changed flag and only
  // FlagConstructed set.
  ZBitmap empty({0, 5});
  EXPECT_EQ(empty.GetPixels(), nullptr);
  EXPECT_FALSE(empty.IsChanged());
  EXPECT_EQ(empty.ClipRect, ZRectT<int>::Empty());
  EXPECT_EQ(empty.Flags, ZBaseBitmap::FlagConstructed);

  ZBitmap two({2, 2});
  EXPECT_TRUE(two.IsChanged());
  // The clip rectangle is inclusive: a 2 x 2 bitmap clips to (0, 0, 1, 1).
  EXPECT_EQ(two.ClipRect, ZRectT<int>(0, 0, 1, 1));
  EXPECT_EQ(Words(two), std::vector<uint32_t>(4, 0xFFFFFFFF));

  ZBitmap ten({10, 10});
  // SetClipRect clamps to the bitmap, so the 10 x 10 bitmap ends with (0, 0, 9, 9).
  ten.SetClipRect({-5, -5, 1000, 1000});
  EXPECT_EQ(ten.ClipRect, ZRectT<int>(0, 0, 9, 9));
  ten.SetClipRect({2, 3, 4, 5});
  ZRectT<int> r(0, 0, 3, 9);
  // ClipRectangle returns false while something is left and narrows r to its overlap with the
  // clip: (0, 0, 3, 9) against (2, 3, 4, 5) gives (2, 3, 3, 5).
  EXPECT_FALSE(ten.ClipRectangle(r));
  EXPECT_EQ(r, ZRectT<int>(2, 3, 3, 5));
  r = ZRectT<int>(5, 0, 9, 9);
  // Columns 5 to 9 lie wholly right of the clip's right edge 4, so the result is true, meaning
  // nothing is left.
  EXPECT_TRUE(ten.ClipRectangle(r));

  // Replacing the storage releases the texture; a destroyed bitmap deletes
  // its owned tag objects.
  struct Counted : ZOwnedTexture {
    // Counts its own destruction through a pointer, so the count can be read after the bitmap
    // holding it is gone.
    explicit Counted(int* n) : N(n) {}
    ~Counted() override { ++*N; }
    int* N;
  };
  int deleted = 0;
  {
    ZBitmap b({3, 3});
    b.Texture = new Counted(&deleted);
    b.Create({3, 3});  // same size: pixels and texture kept
    EXPECT_EQ(deleted, 0);
    b.Create({4, 3});
    EXPECT_EQ(deleted, 1);
    b.Texture = new Counted(&deleted);
    b.Tags.SetOwned(ZFourCC("test"), new Counted(&deleted));
  }
  // Three deletions: the first texture on the resize, then the second texture and the owned tag
  // object when b leaves scope.
  EXPECT_EQ(deleted, 3);
}

TEST(ZBitmapTest, PalettisedForm) {
  ZPalette palette;
  // Entry i is (i, 0, 255 - i, i / 2), so entry 10 is (10, 0, 245, 5) and red differs from blue.
  for (int i = 0; i < 256; ++i) palette.Colors[i] = ZColor(uint8(i), 0, uint8(255 - i), uint8(i / 2));
  ZBitmap bitmap;
  bitmap.CreatePalletized({3, 2}, palette);
  ASSERT_TRUE(bitmap.IsPalletized());
  EXPECT_EQ(bitmap.GetPixels(), nullptr);
  // New index bytes are 0: entry 0 everywhere.
  EXPECT_EQ(Words(bitmap), std::vector<uint32_t>(6, 0x0000FF00));
  // Indexes 0, 10, 20, 30, 40, 50 select distinct palette entries.
  for (int i = 0; i < 6; ++i) bitmap.GetIndexes()[i] = uint8(10 * i);

  ZBitmap copy;
  {
    ZBitmap source(bitmap);
    // Copy construction and then assignment; the checks after the scope show the copy has its own
    // index buffer and palette data.
    copy = source;
  }  // the copy keeps working after its source is gone
  EXPECT_TRUE(copy.IsPalletized());
  EXPECT_EQ(Words(copy), Words(bitmap));
  EXPECT_NE(copy.GetIndexes(), bitmap.GetIndexes());

  bitmap.SwapToGetRGBA();
  // After SwapToGetRGBA entry 10 reads (245, 0, 10, 5): red and blue of each palette entry are
  // exchanged.
  EXPECT_EQ(bitmap.GetPalette()[10], ZColor(245, 0, 10, 5));
  bitmap.Fill(ZColor(1, 2, 3, 4));
  EXPECT_EQ(Words(bitmap), std::vector<uint32_t>(6, 0x01020304));

  const std::vector<uint32_t> before = Words(copy);
  copy.ClearChanged();
  // Converting to direct colour keeps every pixel's value, raises the changed flag and resets the
  // clip to the whole 3 x 2 bitmap.
  copy.MakeNonpalletized();
  EXPECT_FALSE(copy.IsPalletized());
  EXPECT_TRUE(copy.IsChanged());
  EXPECT_EQ(Words(copy), before);
  EXPECT_EQ(copy.ClipRect, ZRectT<int>(0, 0, 2, 1));
}

TEST(ZBitmapTest, ClipBlockTransfer) {
  ZBitmap target({10, 10}), source({4, 3});
  // Each case gives a destination rectangle and source position, whether the transfer is empty
  // (the return value), and the clipped results.
  const struct {
    const char* Name;
    ZRectT<int> Dest;
    ZVector2DT<int> Pos;
    bool Empty;
    ZRectT<int> OutDest;
    ZVector2DT<int> OutPos;
  } cases[] = {
      {"inside", {1, 1, 3, 2}, {1, 1}, false, {1, 1, 3, 2}, {1, 1}},
      {"negative source moves the left edge", {0, 0, 3, 2}, {-3, 0}, false, {3, 0, 3, 2}, {0, 0}},
      {"wider than the source", {2, 2, 9, 9}, {1, 0}, false, {2, 2, 4, 4}, {1, 0}},
      {"left of the clip", {-2, -1, 1, 1}, {0, 0}, false, {0, 0, 1, 1}, {2, 1}},
      {"empty", {3, 3, 2, 3}, {0, 0}, true, {}, {}},
      {"past the source", {0, 0, 5, 5}, {4, 0}, true, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZRectT<int> dest = c.Dest;
    ZVector2DT<int> pos = c.Pos;
    // Trace of "left of the clip": the destination starts at (-2, -1) on a 10 x 10 target, so it
    // is moved to (0, 0) and the source position advances by the same (2, 1).
    EXPECT_EQ(target.ClipBlockTransfer(dest, source, pos), c.Empty);
    if (!c.Empty) {
      EXPECT_EQ(dest, c.OutDest);
      EXPECT_EQ(pos, c.OutPos);
    }
  }
}

TEST(ZBitmapTest, BilinearAndBicubicSamples) {
  ZBitmap pair;
  FillWords(pair, 2, 1, {0xFFFFFFFF, 0x000000FF});
  EXPECT_EQ(pair.GetItemf(0, 0), ColorOf(0xFFFFFFFF));
  EXPECT_EQ(pair.GetItemf(1, 0), ColorOf(0x000000FF));
  // Weight 128 for the black pixel, 127 for the white: (255 * 127) >> 8.
  EXPECT_EQ(pair.GetItemf(0.5f, 0), ZColor(126, 126, 126, 254));

  ZBitmap column;
  FillWords(column, 1, 3, {0x0A0A0AFF, 0x141414FF, 0x1E1E1EFF});
  // A one-column bitmap ignores x, so x = 5 returns row 1 unchanged.
  EXPECT_EQ(column.GetItemf(5.0f, 1.0f), ColorOf(0x141414FF));  // never outside the column
  EXPECT_EQ(column.GetItemf(-3.0f, 1.5f).R, 0x19 - 1);         // (20 * 127 + 30 * 128) >> 8
  EXPECT_EQ(column.GetItemf(0, 100.0f), ColorOf(0x1E1E1EFF));    // edges repeat
  EXPECT_EQ(column.GetItemf(0, -7.0f), ColorOf(0x0A0A0AFF));

  ZBitmap grid;
  std::vector<uint32_t> words;
  // Pixel i is a grey of value i * 17 with alpha 255: a ramp from 0 to 255 across the 16 pixels.
  for (int i = 0; i < 16; ++i) words.push_back(uint32_t(i * 17) * 0x01010100u | 0xFF);
  FillWords(grid, 4, 4, words);
  // At whole-number positions the cubic sample returns the pixel itself.
  EXPECT_EQ(grid.GetItemfCubic(0, 0), grid.At(0, 0));  // corner repeats clamped edges
  EXPECT_EQ(grid.GetItemfCubic(2, 1), grid.At(2, 1));
  EXPECT_EQ(grid.GetItemfCubic(3.0f, 3.0f), grid.At(3, 3));
  // Overshoot stays within 0 ... 255.
  ZBitmap steep;
  FillWords(steep, 4, 1, {0x000000FF, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF});
  // The four positions around a black-to-white step would overshoot without clamping; alpha,
  // opaque in every input, must stay 255.
  for (float x : {0.2f, 0.9f, 1.5f, 2.1f, 2.9f}) {
    const ZColor c = steep.GetItemfCubic(x, 0);
    EXPECT_EQ(c.A, 255);
  }
  EXPECT_EQ(steep.GetItemfCubic(1.5f, 0).R, 127);
}

TEST(ZBitmapTest, FastCopyAndFill) {
  ZBitmap source;
  FillWords(source, 3, 2, {1, 2, 3, 4, 5, 6});
  ZBitmap target({4, 4});
  target.ClearChanged();
  // Source position (1, 0) on the 3 x 2 source leaves two columns and two rows, so only target
  // columns 2 and 3 of rows 1 and 2 receive 2, 3, 5, 6.
  target.BitBltFast({2, 1, 9, 9}, source, {1, 0});
  EXPECT_TRUE(target.IsChanged());
  EXPECT_EQ(Words(target), (std::vector<uint32_t>{~0u, ~0u, ~0u, ~0u,  //
                                                  ~0u, ~0u, 2, 3,      //
                                                  ~0u, ~0u, 5, 6,      //
                                                  ~0u, ~0u, ~0u, ~0u}));
  target.ClearChanged();
  // Source position (5, 5) lies outside the source, so nothing is copied and the changed flag
  // stays clear.
  target.BitBltFast({0, 0, 3, 3}, source, {5, 5});
  EXPECT_FALSE(target.IsChanged());

  target.SetClipRect({1, 1, 2, 2});
  // The fill is cut to the clip (1, 1, 2, 2): only row 1, columns 1 and 2 (words 5 and 6) change.
  target.FillRectangleFast({0, 0, 9, 1}, ColorOf(0x11223344));
  EXPECT_EQ(Words(target)[5], 0x11223344u);
  EXPECT_EQ(Words(target)[6], 0x11223344u);
  EXPECT_EQ(Words(target)[4], ~0u);
  EXPECT_EQ(Words(target)[9], ~0u);
  target.ClearChanged();
  target.FillRectangleFast({3, 3, 3, 3}, ColorOf(0));
  EXPECT_FALSE(target.IsChanged());
}

}  // namespace
