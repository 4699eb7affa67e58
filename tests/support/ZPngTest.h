#pragma once
// Writes small PNG files with libpng for tests that read images: any colour
// type, bit depth, palette, tRNS chunk and interlacing, from rows packed as
// libpng takes them. Also patches the header size of a written file (with a
// valid CRC) to make damaged but well-formed headers.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <png.h>
#include <string>
#include <vector>
#include <zlib.h>

struct ZPngImage {
  int Width = 0;
  int Height = 0;
  int ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
  int BitDepth = 8;
  bool Interlaced = false;
  std::vector<png_color> Palette;
  std::vector<png_byte> Alphas;  // tRNS of a palette image
  int GreyKey = -1;              // tRNS of a grey image (the transparent level)
  // Rows top to bottom, each RowBytes() long.
  std::string Rows;

  int Channels() const {
    switch (ColorType) {
      case PNG_COLOR_TYPE_RGB: return 3;
      case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
      case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
      default: return 1;
    }
  }
  size_t RowBytes() const { return (size_t(Width) * Channels() * BitDepth + 7) / 8; }
};

namespace ZPngTestDetail {

inline void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
inline void NoFlush(png_structp) {}

// Holds no object with a destructor: libpng leaves by longjmp.
inline bool WriteSteps(png_structp png, png_infop info, const ZPngImage* image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, png_uint_32(image->Width), png_uint_32(image->Height), image->BitDepth, image->ColorType,
               image->Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!image->Palette.empty())
    png_set_PLTE(png, info, image->Palette.data(), int(image->Palette.size()));
  if (!image->Alphas.empty())
    png_set_tRNS(png, info, image->Alphas.data(), int(image->Alphas.size()), nullptr);
  if (image->GreyKey >= 0) {
    png_color_16 key{};
    key.gray = png_uint_16(image->GreyKey);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  const size_t stride = image->RowBytes();
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < image->Height; ++y)
      png_write_row(png, reinterpret_cast<png_const_bytep>(image->Rows.data() + size_t(y) * stride));
  png_write_end(png, nullptr);
  return true;
}

inline void PutBigEndian32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
}

}  // namespace ZPngTestDetail

// The bytes of a PNG file holding the image; empty (and a test failure)
// when libpng refuses it.
inline std::string ZWritePng(const ZPngImage& image) {
  EXPECT_EQ(image.Rows.size(), image.RowBytes() * size_t(image.Height));
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info) {
    png_set_write_fn(png, &out, ZPngTestDetail::Append, ZPngTestDetail::NoFlush);
    written = ZPngTestDetail::WriteSteps(png, info, &image);
  }
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(written) << "libpng could not write the test image";
  return written ? out : std::string();
}

// An 8-bit RGBA image from 0xRRGGBBAA words, rows top to bottom.
inline std::string ZWriteRgbaPng(int width, int height, const std::vector<uint32_t>& pixels) {
  ZPngImage image;
  image.Width = width;
  image.Height = height;
  for (uint32_t p : pixels)
    for (int shift = 24; shift >= 0; shift -= 8) image.Rows += char(p >> shift);
  return ZWritePng(image);
}

// The same file with other header sizes, the header's CRC made valid again.
inline std::string ZWithPngSize(std::string png, uint32_t width, uint32_t height) {
  // Signature (8), IHDR length (4) and type (4), then width and height.
  ZPngTestDetail::PutBigEndian32(png, 16, width);
  ZPngTestDetail::PutBigEndian32(png, 20, height);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  ZPngTestDetail::PutBigEndian32(png, 29, uint32_t(crc));
  return png;
}
