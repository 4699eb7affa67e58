/*
 * Portable scrambler: each byte is XORed with the running key, which Next advances after every
 * byte.
 */
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayCypher.h"

namespace {
inline unsigned char Next(unsigned char k) {
  return static_cast<unsigned char>(static_cast<unsigned char>(k + ZCypherAddend) ^ ZCypherMask);
}
} // namespace

// Two bytes per pass.
void ZK(ZArray_ZCypher)(unsigned char* data, int count, unsigned char& key) {
  unsigned char k = key;
  int i = 0;
  for (; i + 2 <= count; i += 2) {
    const unsigned char k1 = Next(k);
    data[i] ^= k;
    data[i + 1] ^= k1;
    k = Next(k1);
  }
  // An odd last byte takes the same key the single-byte loop would.
  for (; i < count; ++i) {
    data[i] ^= k;
    k = Next(k);
  }
  key = k;
}
