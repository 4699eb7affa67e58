#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/ZBitmap.h"
#include "graphics/ZColorizationSettings.h"
#include "support/ZBitmapTest.h"

namespace {

const ZColorOp::CopyOp Opaque{ZColor(0, 0, 0, 255)};

TEST(ZBitmapTransformsTest, PixelAdjustments) {
  const std::vector<uint32_t> start = {0x000000FF, 0xFF000080, 0x40804000, 0x7F7F7F10};
  const struct {
    const char* Name;
    void (*Apply)(ZBitmap&);
    std::vector<uint32_t> Expected;
  } cases[] = {
      {"invert", [](ZBitmap& b) { b.Invert(); }, {0xFFFFFFFF, 0x00FFFF80, 0xBF7FBF00, 0x80808010}},
      {"set alpha", [](ZBitmap& b) { b.SetAlpha(7); }, {0x00000007, 0xFF000007, 0x40804007, 0x7F7F7F07}},
      // m = 0 gives white; the largest channel becomes 255 - m.
      {"invert brightness", [](ZBitmap& b) { b.InvertBrightness(); },
       {0xFFFFFFFF, 0x00000080, 0x3F7F3F00, 0x80808010}},
      {"contrast 1, brightness 0", [](ZBitmap& b) { b.AdjustContrastBrightness(1, 0); }, start},
      {"contrast 0", [](ZBitmap& b) { b.AdjustContrastBrightness(0, 0); },
       {0x7F7F7FFF, 0x7F7F7F80, 0x7F7F7F00, 0x7F7F7F10}},
      // round(25.5) is 26 (ties to even).
      {"brightness", [](ZBitmap& b) { b.AdjustContrastBrightness(1, 0.1); },
       {0x1A1A1AFF, 0xFF1A1A80, 0x5A9A5A00, 0x99999910}},
      {"hue half a turn", [](ZBitmap& b) { b.AdjustHSV(0.5, 0, 0); },
       {0x000000FF, 0x00FFFF80, 0x80408000, 0x7F7F7F10}},
      {"saturation off", [](ZBitmap& b) { b.ChangeSaturation(0, 0); },
       {0x000000FF, 0xFFFFFF80, 0x80808000, 0x7F7F7F10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZBitmap bitmap;
    FillWords(bitmap, 2, 2, start);
    bitmap.ClearChanged();
    c.Apply(bitmap);
    EXPECT_EQ(Words(bitmap), c.Expected);
    EXPECT_TRUE(bitmap.IsChanged());

    // A palettised bitmap gets the same through its palette.
    ZPalette palette;
    for (int i = 0; i < 4; ++i) palette.Colors[i] = ColorOf(start[i]);
    ZBitmap indexed;
    indexed.CreatePalletized({4, 1}, palette);
    for (int i = 0; i < 4; ++i) indexed.GetIndexes()[i] = uint8(i);
    c.Apply(indexed);
    EXPECT_EQ(Words(indexed), c.Expected);
  }
}

TEST(ZBitmapTransformsTest, FixZeroAlpha) {
  ZBitmap bitmap;
  FillWords(bitmap, 4, 3, std::vector<uint32_t>(12, 0x12345600));
  bitmap.At(1, 1) = ZColor(0, 0, 255, 255);
  bitmap.At(3, 0) = ZColor(255, 0, 0, 10);
  bitmap.ClearChanged();
  bitmap.FixZeroAlpha();
  EXPECT_FALSE(bitmap.IsChanged());
  EXPECT_EQ(bitmap.At(0, 0), ZColor(0, 0, 255, 0));  // next to the blue pixel
  EXPECT_EQ(bitmap.At(2, 2), ZColor(0, 0, 255, 0));
  EXPECT_EQ(bitmap.At(2, 0), ZColor(0, 0, 255, 0));  // blue is more opaque than red
  EXPECT_EQ(bitmap.At(3, 1), ZColor(254, 0, 0, 0));  // red never equals the marker
  EXPECT_EQ(bitmap.At(1, 1), ZColor(0, 0, 255, 255));

  ZBitmap clear;
  FillWords(clear, 3, 3, std::vector<uint32_t>(9, 0x11111100));
  clear.FixZeroAlpha();
  EXPECT_EQ(Words(clear), std::vector<uint32_t>(9, 0xFF000000));

  // Diagonal spreading reaches pixels two steps away.
  ZBitmap wide;
  FillWords(wide, 5, 1, {0x00FF00FF, 0, 0, 0, 0});
  wide.FixZeroAlpha();
  EXPECT_EQ(wide.At(1, 0), ZColor(0, 255, 0, 0));
  EXPECT_EQ(wide.At(2, 0), ZColor(255, 0, 0, 0));  // no diagonal neighbour in one row
}

TEST(ZBitmapTransformsTest, RotateRightAndVLine) {
  ZBitmap bitmap;
  FillWords(bitmap, 3, 2, {1, 2, 3, 4, 5, 6});
  bitmap.RotateRight();
  EXPECT_EQ(bitmap.Size, ZVector2DT<int>(2, 3));
  EXPECT_EQ(Words(bitmap), (std::vector<uint32_t>{4, 1, 5, 2, 6, 3}));
  EXPECT_EQ(bitmap.ClipRect, ZRectT<int>(0, 0, 1, 2));

  ZBitmap line;
  FillWords(line, 1, 4, {0x10203000, 0x102030FF, 0x10203080, 0x11111111});
  line.SetClipRect({0, 0, 0, 2});
  line.VLine<ZColorOp::OverlayOp>(0, 5, -5, ZColorOp::OverlayOp{ZColor(200, 100, 0, 128)});
  EXPECT_EQ(Words(line), (std::vector<uint32_t>{0xC8640080, 0x6B4117FF, 0x6B4117FF, 0x11111111}));
  line.VLine<ZColorOp::OverlayOp>(1, 0, 3, ZColorOp::OverlayOp{ZColor(1, 1, 1, 255)});
  EXPECT_EQ(Words(line)[0], 0xC8640080u);
}

TEST(ZBitmapTransformsTest, ScaledCopy) {
  ZBitmap source;
  FillWords(source, 2, 2, {0x000000FF, 0xFFFFFFFF, 0x808080FF, 0x404040FF});

  // The corners of the destination take the source's corners.
  ZBitmap target({3, 3});
  target.StretchBlt<ZColorOp::CopyOp, ZBitmap>({0, 0, 2, 2}, source, 0, 0, 1, 1, Opaque, 0);
  EXPECT_EQ(target.At(0, 0), source.At(0, 0));
  EXPECT_EQ(target.At(2, 2), source.At(1, 1));
  EXPECT_EQ(target.At(2, 0), source.At(1, 0));
  target.StretchBlt<ZColorOp::CopyOp, ZBitmap>({0, 0, 2, 2}, source, 0, 0, 1, 1, Opaque, 1);
  EXPECT_EQ(target.At(1, 0), source.GetItemf(0.5f, 0));

  // The operator's alpha scales the sample's; filter 3 draws nothing.
  target.StretchBlt<ZColorOp::CopyOp, ZBitmap>({0, 0, 0, 0}, source, 1, 1, 1, 1, ZColorOp::CopyOp{ZColor(0, 0, 0, 128)},
                                               0);
  EXPECT_EQ(target.At(0, 0), ZColor(0x40, 0x40, 0x40, 128));
  ZBitmap untouched({2, 2});
  untouched.StretchBlt<ZColorOp::CopyOp, ZBitmap>({0, 0, 1, 1}, source, 0, 0, 1, 1, Opaque, 3);
  EXPECT_EQ(Words(untouched), std::vector<uint32_t>(4, ~0u));

  // A one-pixel-wide source samples nearest whatever the filter.
  ZBitmap column;
  FillWords(column, 1, 3, {0x000000FF, 0x646464FF, 0xC8C8C8FF});
  ZBitmap tall({1, 5});
  tall.StretchBlt<ZColorOp::CopyOp, ZBitmap>({0, 0, 0, 4}, column, 0, 0, 0, 2, Opaque, 2);
  // Positions 0.5 and 1.5 round halves to even: rows 0 and 2.
  EXPECT_EQ(Words(tall), (std::vector<uint32_t>{0x000000FF, 0x000000FF, 0x646464FF, 0xC8C8C8FF, 0xC8C8C8FF}));

  // Clipped, and source rectangles reaching outside the source: nothing is
  // read outside (ASan would tell), the picture does not move.
  ZBitmap clipped({6, 6});
  clipped.SetClipRect({2, 2, 3, 3});
  clipped.StretchBlt<ZColorOp::CopyOp, ZBitmap>({0, 0, 5, 5}, source, -3, -3, 8, 8, Opaque, 2);
  clipped.StretchBlt<ZColorOp::CopyOp, ZBitmap>({-100, -100, 100, 100}, source, -50, 0, 50, 1, Opaque, 1);
  EXPECT_EQ(clipped.At(0, 0), ColorOf(~0u));
  // Source points reversed draw nothing.
  ZBitmap reversed({2, 2});
  reversed.StretchBlt<ZColorOp::CopyOp, ZBitmap>({0, 0, 1, 1}, source, 1, 0, 0, 1, Opaque, 0);
  EXPECT_EQ(Words(reversed), std::vector<uint32_t>(4, ~0u));
}

TEST(ZBitmapTransformsTest, RotatedCopy) {
  ZBitmap source;
  FillWords(source, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  ZBitmap same({3, 3});
  same.RotatedBlt<ZColorOp::CopyOp, ZBitmap>({0, 0, 2, 2}, source, 0, 0, 2, 2, 0.0f, Opaque);
  EXPECT_EQ(Words(same), Words(source));

  // A quarter turn: the rotated corners fall outside the source rectangle
  // only by rounding; pixels outside it keep their value.
  ZBitmap turned({5, 5});
  turned.RotatedBlt<ZColorOp::CopyOp, ZBitmap>({1, 1, 3, 3}, source, 0, 0, 2, 2, float(M_PI / 4), Opaque);
  EXPECT_EQ(turned.At(0, 0), ColorOf(~0u));
  EXPECT_EQ(turned.At(2, 2), source.At(1, 1));
  EXPECT_EQ(turned.At(1, 1), ColorOf(~0u));  // a corner rotated out of the rectangle

  // A one-pixel destination samples the source's first column and row.
  ZBitmap dot({1, 1});
  dot.RotatedBlt<ZColorOp::CopyOp, ZBitmap>({0, 0, 0, 0}, source, 0, 0, 2, 2, 0.0f, Opaque);
  EXPECT_EQ(dot.At(0, 0), source.At(0, 0));
}

TEST(ZBitmapTransformsTest, HalfAndResized) {
  ZBitmap source;
  FillWords(source, 5, 3,
            {0x102030FF, 0x304050FF, 0xFF000080, 0x0000FF00, 9, 0x203040FF, 0x405060FF, 0, 0, 9,  //
             7, 7, 7, 7, 7});
  ZBitmap half;
  half.CreateHalfSized(source);
  EXPECT_EQ(half.Size, ZVector2DT<int>(2, 1));
  EXPECT_EQ(Words(half), (std::vector<uint32_t>{0x283848FF, 0xFF000020}));

  ZBitmap tiny;
  FillWords(tiny, 1, 4, {1, 2, 3, 4});
  half.CreateHalfSized(tiny);
  EXPECT_EQ(half.GetPixels(), nullptr);

  // Half size takes the 2 x 2 path whatever the filter; the same size copies.
  ZBitmap sized;
  sized.CreateSized(source, {2, 1}, 2);
  EXPECT_EQ(Words(sized), (std::vector<uint32_t>{0x283848FF, 0xFF000020}));
  sized.CreateSized(source, {5, 3}, 1);
  EXPECT_EQ(Words(sized), Words(source));
  sized.ChangeSize({10, 6}, 0);
  EXPECT_EQ(sized.Size, ZVector2DT<int>(10, 6));
  EXPECT_EQ(sized.At(0, 0), source.At(0, 0));
  EXPECT_EQ(sized.At(9, 5), source.At(4, 2));

  ZPalette palette;
  for (int i = 0; i < 256; ++i) palette.Colors[i] = ZColor(uint8(i), 0, 0, 255);
  ZBitmap indexed;
  indexed.CreatePalletized({4, 2}, palette);
  for (int i = 0; i < 8; ++i) indexed.GetIndexes()[i] = uint8(i);
  half.CreateHalfSized(indexed);
  EXPECT_TRUE(half.IsPalletized());
  EXPECT_EQ(Words(half), (std::vector<uint32_t>{0x000000FF, 0x020000FF}));
}

TEST(ZBitmapTransformsTest, ColorizeBySettings) {
  ZColorizationSettings settings;
  settings.Colorize = ZColor(0, 0, 255, 255);
  ZBitmap bitmap;
  FillWords(bitmap, 2, 1, {0xC8643280, 0x808080FF});
  bitmap.ClearChanged();
  bitmap.Colorize(settings);  // off
  EXPECT_FALSE(bitmap.IsChanged());
  settings.ColorizeEnable = true;
  settings.Colorize.A = 0;
  bitmap.Colorize(settings);  // nothing to do
  EXPECT_FALSE(bitmap.IsChanged());

  settings.Colorize.A = 255;
  bitmap.Colorize(settings);
  EXPECT_TRUE(bitmap.IsChanged());
  // Blue hue with the pixel's own saturation and value; grey stays grey.
  EXPECT_EQ(Words(bitmap), (std::vector<uint32_t>{0x3233C880, 0x808080FF}));

  settings.Colorize.A = 0;
  settings.AdjustContrast = 0;
  bitmap.Colorize(settings);
  EXPECT_EQ(Words(bitmap), (std::vector<uint32_t>{0x7F7F7F80, 0x7F7F7FFF}));
}

}  // namespace
