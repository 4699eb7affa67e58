#pragma once
// Helpers for bitmap and image-file tests: pixels as 0xRRGGBBAA words,
// bitmaps made from words, byte strings and zlib-packed blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include <zlib.h>

#include "graphics/ZBitmap.h"
#include "support/ZStreamTest.h"

// The pixels (of either form) as 0xRRGGBBAA words, rows top to bottom.
inline std::vector<uint32_t> Words(const ZBitmap& bitmap) {
  std::vector<uint32_t> out;
  for (int i = 0; i < bitmap.GetWidth() * bitmap.GetHeight(); ++i) {
    const ZColor c = bitmap.GetColor(i % bitmap.GetWidth(), i / bitmap.GetWidth());
    out.push_back(uint32_t(c.R) << 24 | uint32_t(c.G) << 16 | uint32_t(c.B) << 8 | c.A);
  }
  return out;
}

inline ZColor ColorOf(uint32_t word) { return ZColor(uint8(word >> 24), uint8(word >> 16), uint8(word >> 8), uint8(word)); }

// A direct bitmap of width x height from 0xRRGGBBAA words.
inline void FillWords(ZBitmap& bitmap, int width, int height, const std::vector<uint32_t>& words) {
  bitmap.Create({width, height});
  for (size_t i = 0; i < words.size() && i < size_t(width) * size_t(height); ++i)
    bitmap.GetPixels()[i] = ColorOf(words[i]);
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += char(v);
  return out;
}

inline std::string Le32(int32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += char(uint32_t(v) >> (8 * i));
  return out;
}

inline std::string Le16(int v) { return std::string{char(v & 255), char((v >> 8) & 255)}; }

inline std::string Packed(const std::string& bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                      uLong(bytes.size()), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// A damaged input and the exception it must give.
struct ZDamageCase {
  const char* Name;
  std::string Bytes;
  ZCaught Error;
};

// The stream's short-read error.
inline const ZCaught ZShortRead{"Could not read the required data from stream.", 256};
