#include "data/ZHashStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/ZException.h"

// --- ZHashStream -------------------------------------------------------------------

ZHashStream::~ZHashStream() { std::free(BlockBuffer); }

void ZHashStream::SetBlockSize(int64 size) {
  uint8* buffer = nullptr;
  if (size > 0) {
    buffer = static_cast<uint8*>(std::malloc(size_t(size)));
    if (!buffer) throw std::bad_alloc();
  }
  std::free(BlockBuffer);
  BlockBuffer = buffer;
  BlockSize = size > 0 ? size : 0;
  Pending = 0;
}

void ZHashStream::Write(const void* data, int64 count) {
  if (BlockSize < 1)
    throw ZException("", "Cryptographic hash stream has not been initialized.", ZException::CodeGeneral);
  const auto* bytes = static_cast<const uint8*>(data);
  while (count > 0) {
    const int64 n = std::min(count, BlockSize - Pending);
    std::memcpy(BlockBuffer + Pending, bytes, size_t(n));
    Pending += n;
    bytes += n;
    count -= n;
    if (Pending == BlockSize) {
      HashBuffer(BlockBuffer);
      Pending = 0;
    }
  }
}

void ZHashStream::Reset() { Pending = 0; }

void ZHashStream::Finalize() {
  if (Pending == 0) return;
  std::memset(BlockBuffer + Pending, 0, size_t(BlockSize - Pending));
  HashBuffer(BlockBuffer);
  Pending = 0;
}

void ZHashStream::HashBuffer(void*) {}

// --- ZMD5Stream ------------------------------------------------------------------------

namespace {

inline uint32 RotateLeft(uint32 x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32 LoadLE(const uint8* p) {
  return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

inline void StoreLE(uint8* p, uint32 v) {
  p[0] = uint8(v);
  p[1] = uint8(v >> 8);
  p[2] = uint8(v >> 16);
  p[3] = uint8(v >> 24);
}

// The four rounds of RFC 1321.
inline uint32 F(uint32 x, uint32 y, uint32 z) { return (x & y) | (~x & z); }
inline uint32 G(uint32 x, uint32 y, uint32 z) { return (x & z) | (y & ~z); }
inline uint32 H(uint32 x, uint32 y, uint32 z) { return x ^ y ^ z; }
inline uint32 I(uint32 x, uint32 y, uint32 z) { return y ^ (x | ~z); }

template <uint32 (*Fn)(uint32, uint32, uint32)>
inline void Step(uint32& a, uint32 b, uint32 c, uint32 d, uint32 x, int s, uint32 t) {
  a = b + RotateLeft(a + Fn(b, c, d) + x + t, s);
}

}  // namespace

void ZMD5Stream::Reset() {
  ZHashStream::Reset();
  BitCount[0] = BitCount[1] = 0;
  State[0] = 0x67452301;
  State[1] = 0xefcdab89;
  State[2] = 0x98badcfe;
  State[3] = 0x10325476;
}

void ZMD5Stream::Write(const void* data, int64 count) {
  if (count <= 0) return;
  const auto* bytes = static_cast<const uint8*>(data);
  unsigned used = (BitCount[0] >> 3) & 63;
  // Bit count modulo 2^64.
  const uint64 bits = (uint64(BitCount[1]) << 32 | BitCount[0]) + (uint64(count) << 3);
  BitCount[0] = uint32(bits);
  BitCount[1] = uint32(bits >> 32);
  if (used > 0) {
    const int64 n = std::min<int64>(count, 64 - used);
    std::memcpy(Block + used, bytes, size_t(n));
    used += unsigned(n);
    bytes += n;
    count -= n;
    if (used < 64) return;
    Transform(Block);
  }
  for (; count >= 64; count -= 64, bytes += 64) Transform(bytes);
  if (count > 0) std::memcpy(Block, bytes, size_t(count));
}

void ZMD5Stream::Finalize() {
  uint8 length[8];
  StoreLE(length, BitCount[0]);
  StoreLE(length + 4, BitCount[1]);
  static const uint8 padding[64] = {0x80};
  const unsigned used = (BitCount[0] >> 3) & 63;
  Write(padding, used < 56 ? 56 - used : 120 - used);
  std::memcpy(Block + 56, length, 8);
  Transform(Block);
}

void ZMD5Stream::GetHash(uint8 (&digest)[HashSize]) const {
  for (int i = 0; i < 4; ++i) StoreLE(digest + 4 * i, State[i]);
}

void ZMD5Stream::WriteHash(ZStream& target) {
  uint8 digest[HashSize];
  GetHash(digest);
  target.Write(digest, HashSize);
}

void ZMD5Stream::Transform(const uint8* block) {
  uint32 x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE(block + 4 * i);
  uint32 a = State[0], b = State[1], c = State[2], d = State[3];

  Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
  Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
  Step<F>(c, d, a, b, x[2], 17, 0x242070db);
  Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
  Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
  Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
  Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
  Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
  Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
  Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
  Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
  Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
  Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
  Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
  Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
  Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

  Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
  Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
  Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
  Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
  Step<G>(d, a, b, c, x[10], 9, 0x02441453);
  Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
  Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
  Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
  Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
  Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
  Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
  Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
  Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
  Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
  Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
  Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
  Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
  Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
  Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
  Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
  Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
  Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
  Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
  Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
  Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
  Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
  Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
  Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
  Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

  Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
  Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
  Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
  Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
  Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
  Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
  Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
  Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
  Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
  Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
  Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
  Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
  Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
  Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

  State[0] += a;
  State[1] += b;
  State[2] += c;
  State[3] += d;
}
