// libFuzzer target of the bitmap readers: the first byte picks PNG (even) or
// ZIMG (odd), the rest is the file. Any bytes must give a bitmap or a
// ZException, within the pixel limit.
#include "FuzzDocument.h"
#include "graphics/ZBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ZMemoryStream stream;
  FillFuzzStream(stream, data + 1, size - 1);
  ZBitmap bitmap;
  try {
    if (data[0] & 1)
      bitmap.LoadZIMG(stream);
    else
      bitmap.LoadPNG(stream);
  } catch (const ZException&) {
  }
  return 0;
}
