// libFuzzer target of the FLAC reader: any bytes must give a buffer or a
// ZException, decoding no more than the limit the oscillator uses (one more
// frame than a table).
#include "FuzzDocument.h"
#include "audiofiles/ZAudioBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  ZAudioBuffer buffer;
  try {
    buffer.LoadFLAC(stream, 8193);
  } catch (const ZException&) {
  }
  return 0;
}
