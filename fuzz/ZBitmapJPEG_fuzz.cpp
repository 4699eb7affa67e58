// libFuzzer target of the JPEG reader: any bytes must give a bitmap or a
// ZException, within the pixel, memory and scan limits.
#include "FuzzDocument.h"
#include "graphics/ZBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  ZBitmap bitmap;
  try {
    bitmap.LoadJPG(stream);
  } catch (const ZException&) {
  }
  return 0;
}
