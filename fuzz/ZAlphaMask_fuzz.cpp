// libFuzzer target of the "MASK" reader: the first byte chooses the plain
// (even) or compressed (odd) block form, the rest is the block. Any bytes
// must give a mask or a ZException, within the pixel limit.
#include "FuzzDocument.h"
#include "graphics/ZAlphaMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ZAlphaMask mask;
  try {
    mask.Load(data + 1, int(size - 1), (data[0] & 1) != 0);
  } catch (const ZException&) {
  }
  return 0;
}
