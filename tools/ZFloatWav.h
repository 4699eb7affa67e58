#pragma once
// ZWriteFloatWav: writes planar channels as a 32-bit float WAV file, the
// form readers expect of a non-PCM format: an 18-byte "fmt " chunk (format
// 3 with its extension size field, 0) and a "fact" chunk with the frame
// count. The file is replaced whole as every save is (ZFileReplacement), so
// a failed write leaves what was there. Returns false with a reason.
// Used by the command-line tools; any thread; allocates.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/ZFileReplacement.h"

inline bool ZWriteFloatWav(const std::string& path, const std::vector<std::vector<float>>& channels, int rate,
                           std::string& error) {
  const size_t count = channels.size();
  const size_t frames = count ? channels[0].size() : 0;
  const uint64_t dataBytes = uint64_t(frames) * count * 4;
  if (count < 1 || count > 64 || rate < 1 || dataBytes > 0xFFFFFF00u - 64) {
    error = "cannot write " + path + ": unsupported layout or too long";
    return false;
  }
  for (const std::vector<float>& c : channels)
    if (c.size() != frames) {
      error = "cannot write " + path + ": channels of different lengths";
      return false;
    }
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(dataBytes) + 64);
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  tag("RIFF");
  u32(uint32_t(4 + (8 + 18) + (8 + 4) + 8 + dataBytes));
  tag("WAVE");
  tag("fmt ");
  u32(18);
  u16(3);
  u16(uint16_t(count));
  u32(uint32_t(rate));
  u32(uint32_t(rate) * uint32_t(count) * 4);
  u16(uint16_t(count * 4));
  u16(32);
  u16(0);
  tag("fact");
  u32(4);
  u32(uint32_t(frames));
  tag("data");
  u32(uint32_t(dataBytes));
  for (size_t i = 0; i < frames; ++i)
    for (size_t c = 0; c < count; ++c) {
      uint32_t v = 0;
      static_assert(sizeof(float) == 4);
      __builtin_memcpy(&v, &channels[c][i], 4);
      u32(v);
    }
  const ZFileReplacement::Result result = ZFileReplacement::WriteWhole(path, bytes.data(), bytes.size());
  if (result != ZFileReplacement::Done) {
    error = "cannot write " + path + (result == ZFileReplacement::ReadOnly ? ": the file is read-only" : "");
    return false;
  }
  return true;
}
