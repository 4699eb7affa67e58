// zaudio: loads an audio file through ZAudioBuffer::Load and writes
// "channels rate length bits\n" and the samples as little-endian floats,
// channel after channel, to standard output (never to a terminal); with
// --flac OUT it saves the buffer as FLAC instead (--bits 16 or 24 sets the
// buffer's bits first). A bad command line is named in one line with status
// 2, a file that cannot be read or written with status 1. A WAV file cut
// short, which the framework's reader refuses, is read as far as it goes
// with a warning, as the demo and the offline host read it.
#include <unistd.h>

#include <algorithm>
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
#include "ZFileToolArguments.h"
#include "ZWavRead.h"

namespace {

int Bad(const std::string& what) { return ZFileToolBad("zaudio", what); }

const char* const Usage =
    "usage: zaudio FILE [--flac OUT [--bits 16|24]]\n"
    "  Reads FILE (WAV, AIFF, FLAC, MP3, ZAF) and writes \"channels rate length bits\" and the samples as\n"
    "  little-endian 32-bit floats, channel after channel, to standard output (redirect it: nothing binary\n"
    "  goes to a terminal).\n"
    "  --flac OUT   saves the audio as FLAC into OUT instead\n"
    "  --bits N     the FLAC file's bits per sample, 16 or 24 (default: the source's)\n"
    "  --help       this text\n";

}  // namespace

int main(int argc, char** argv) {
  ZFileToolArguments arguments;
  if (const int status = ZReadFileToolArguments("zaudio", Usage, argc, argv, {"--flac", "--bits"}, arguments);
      status >= 0)
    return status;
  const char* file = arguments.File;
  const char* flac = arguments.Value("--flac");
  int bits = 0;
  if (const char* value = arguments.Value("--bits")) {
    if (std::strcmp(value, "16") != 0 && std::strcmp(value, "24") != 0)
      return Bad(std::string("bad --bits value \"") + value + "\": FLAC takes 16 or 24");
    bits = std::atoi(value);
  }
  if (bits && !flac) return Bad("--bits goes with --flac");
  if (!flac && isatty(STDOUT_FILENO))
    return Bad("not writing binary samples to a terminal: redirect standard output or give --flac OUT");
  std::string stage = file;
  try {
    ZAudioBuffer buffer;
    try {
      buffer.Load(ZPrivate::ZDecodeSystemText(file));
    } catch (const ZException&) {
      if (!ZWavIsCutShort(file)) throw;
      ZWavAudio audio;
      std::string error, warning;
      if (!ZReadWav(file, 64, audio, error, warning)) throw;
      buffer.Create(int(audio.Channels.size()), double(audio.Rate), int(audio.Frames()), 0);
      if (audio.Bits) buffer.SetBits(audio.Bits);
      for (size_t c = 0; c < audio.Channels.size(); ++c)
        std::copy(audio.Channels[c].begin(), audio.Channels[c].end(), buffer.GetChannel(int(c)));
      std::fprintf(stderr, "zaudio: warning: %s\n", warning.c_str());
    }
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
    std::fprintf(stderr, "zaudio: %s: %s\n", stage.c_str(), ZFileToolMessage(e).c_str());
    return 1;
  }
}
