// libFuzzer target of the ZAF reader: any bytes must give a
// buffer or a ZException, in bounded time and memory.
#include "FuzzDocument.h"
#include "audiofiles/ZAudioBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  ZAudioBuffer buffer;
  try {
    buffer.LoadZAF(stream);
  } catch (const ZException&) {
  }
  return 0;
}
