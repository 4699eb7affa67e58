// zaudio: loads an audio file through ZAudioBuffer::Load and writes
// "channels rate length bits\n" and the samples as little-endian floats,
// channel after channel, to standard output; with --flac OUT it saves the
// buffer as FLAC instead (--bits N sets the buffer's bits first). Failures
// go to standard error with status 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"

int main(int argc, char** argv) {
  const char* flac = nullptr;
  int bits = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--flac") == 0) flac = argv[i + 1];
    if (std::strcmp(argv[i], "--bits") == 0) bits = std::atoi(argv[i + 1]);
  }
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: zaudio FILE [--flac OUT] [--bits N]\n");
    return 2;
  }
  try {
    ZAudioBuffer buffer;
    buffer.Load(ZPrivate::ZDecodeSystemText(argv[1]));
    if (flac) {
      if (bits) buffer.SetBits(bits);
      // Encoded in memory first: a refusal of the encoder leaves an old
      // file as it was.
      ZMemoryStream encoded;
      buffer.SaveFLAC(encoded);
      ZReplacingFileStream out(ZPrivate::ZDecodeSystemText(flac));
      encoded.Seek(0, ZStream::Begin);
      encoded.CopyTo(out, INT64_MAX);
      out.Commit();
      return 0;
    }
    std::printf("%d %.17g %d %d\n", buffer.GetChannelCount(), buffer.GetSampleRate(), buffer.GetLength(),
                buffer.GetBits());
    for (int c = 0; c < buffer.GetChannelCount() && buffer.GetLength() > 0; ++c)
      std::fwrite(buffer.GetChannel(c), 4, size_t(buffer.GetLength()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const ZException& e) {
    const ZBuffer text = e.GetMessage().GetASCII(1);
    std::fprintf(stderr, "%s\n", reinterpret_cast<const char*>(text.GetData()));
    return 1;
  }
}
