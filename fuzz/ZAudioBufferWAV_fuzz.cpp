// libFuzzer target of the WAV reader and its extra-chunk walk: any bytes must give a
// buffer or a ZException, in bounded time and memory.
#include "FuzzDocument.h"
#include "audiofiles/ZAudioBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  ZAudioBuffer buffer;
  try {
    buffer.LoadWAV(stream);
  } catch (const ZException&) {
  }
  // The extra-chunk walk of the by-name load, over the same bytes.
  ZWAVCustomChunks chunks;
  try {
    stream.Seek(0, ZStream::Begin);
    chunks.Load(stream);
  } catch (const ZException&) {
  }
  return 0;
}
