#pragma once
// A mono 32-bit float WAV file's bytes, for audio fixtures written by tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// extra bytes after the samples (less than a frame) count in the data chunk.
inline std::string ZFloatWav(const std::vector<float>& samples, int rate = 48000, int extra = 0) {
  std::string b;
  const auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  const auto u16 = [&](uint16_t v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
  };
  const uint32_t data = uint32_t(samples.size() * 4 + size_t(extra));
  b += "RIFF";
  u32(36 + data);
  b += "WAVEfmt ";
  u32(16);
  u16(3);
  u16(1);
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 4);
  u16(4);
  u16(32);
  b += "data";
  u32(data);
  for (float s : samples) {
    uint32_t bits;
    std::memcpy(&bits, &s, 4);
    u32(bits);
  }
  b += std::string(size_t(extra), '\0');
  return b;
}
