// libFuzzer target of the TGA reader: any bytes must give a bitmap or a
// ZException, within the pixel limit. Headers asking for more than 2^20
// pixels are passed over: a few bytes may legitimately make a picture of
// up to 2^26 pixels (palette indexes a short file leaves 0, unknown depths
// left white), which costs time without reaching other code; the limit
// itself is covered by the unit tests.
#include "FuzzDocument.h"
#include "graphics/ZBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 16 && uint32_t(data[12] | data[13] << 8) * uint32_t(data[14] | data[15] << 8) > (1u << 20)) return 0;
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  ZBitmap bitmap;
  try {
    bitmap.LoadTGA(stream);
  } catch (const ZException&) {
  }
  return 0;
}
