#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayCypher.h"

#include <cstring>

namespace {
inline unsigned char Next(unsigned char k) {
  return static_cast<unsigned char>(static_cast<unsigned char>(k + ZCypherAddend) ^ ZCypherMask);
}
} // namespace

// Four bytes per pass: the four key bytes are packed into one word and
// XORed at once.
void ZK(ZArray_ZCypher)(unsigned char* data, int count, unsigned char& key) {
  unsigned char k = key;
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const unsigned char k1 = Next(k), k2 = Next(k1), k3 = Next(k2);
    const uint32 word = uint32(k) | (uint32(k1) << 8) | (uint32(k2) << 16) | (uint32(k3) << 24);
    uint32 v;
    std::memcpy(&v, data + i, 4);
    v ^= word;
    std::memcpy(data + i, &v, 4);
    k = Next(k3);
  }
  for (; i < count; ++i) {
    data[i] ^= k;
    k = Next(k);
  }
  key = k;
}
