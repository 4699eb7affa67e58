// zaudio: loads an audio file through ZAudioBuffer::Load and writes
// "channels rate length bits\n" and the samples as little-endian floats,
// channel after channel, to standard output (never to a terminal); with
// --flac OUT it saves the buffer as FLAC instead (--bits 16 or 24 sets the
// buffer's bits first). A bad command line is named in one line with status
// 2, a file that cannot be read or written with status 1.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"

namespace {

const char* const Usage =
    "usage: zaudio FILE [--flac OUT [--bits 16|24]]\n"
    "  Reads FILE (WAV, AIFF, FLAC, MP3, ZAF) and writes \"channels rate length bits\" and the samples as\n"
    "  little-endian 32-bit floats, channel after channel, to standard output (redirect it: nothing binary\n"
    "  goes to a terminal).\n"
    "  --flac OUT   saves the audio as FLAC into OUT instead\n"
    "  --bits N     the FLAC file's bits per sample, 16 or 24 (default: the source's)\n"
    "  --help       this text\n";

int Bad(const std::string& what) {
  std::fprintf(stderr, "zaudio: %s (see zaudio --help)\n", what.c_str());
  return 2;
}

std::string Message(const ZException& e) {
  const ZBuffer text = e.GetMessage().GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(text.GetData()), size_t(text.GetSize()));
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = nullptr;
  const char* flac = nullptr;
  int bits = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (a == "--flac" || a == "--bits") {
      if (i + 1 >= argc) return Bad(a + " needs a value");
      const std::string value = argv[++i];
      if (a == "--flac") {
        flac = argv[i];
      } else {
        if (value != "16" && value != "24") return Bad("bad --bits value \"" + value + "\": FLAC takes 16 or 24");
        bits = std::atoi(value.c_str());
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Bad("unknown option " + a);
    } else if (file) {
      return Bad("one FILE only (\"" + a + "\" is a second)");
    } else {
      file = argv[i];
    }
  }
  if (!file) return Bad("no FILE given");
  if (bits && !flac) return Bad("--bits goes with --flac");
  if (!flac && isatty(STDOUT_FILENO))
    return Bad("not writing binary samples to a terminal: redirect standard output or give --flac OUT");
  std::string stage = file;
  try {
    ZAudioBuffer buffer;
    buffer.Load(ZPrivate::ZDecodeSystemText(file));
    if (flac) {
      if (bits) buffer.SetBits(bits);
      // Encoded in memory first: a refusal of the encoder leaves an old
      // file as it was.
      ZMemoryStream encoded;
      buffer.SaveFLAC(encoded);
      stage = flac;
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
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "zaudio: could not write standard output\n");
      return 1;
    }
    return 0;
  } catch (const ZException& e) {
    std::fprintf(stderr, "zaudio: %s: %s\n", stage.c_str(), Message(e).c_str());
    return 1;
  }
}
