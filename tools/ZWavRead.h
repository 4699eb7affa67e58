#pragma once
// ZReadWav: reads an audio file (any form libsndfile knows) into planar
// float channels for the command-line tools. A file whose header promises
// more data than it holds is read as far as it goes and reported in
// `warning` (the frames read, the bytes missing); a file that cannot be
// read, or whose layout is outside the limits, gives false with a reason
// that names the file. Any thread; allocates.
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct ZWavAudio {
  std::vector<std::vector<float>> Channels;
  int Rate = 0;
  // Bits per sample of integer or float samples, else 0.
  int Bits = 0;
  size_t Frames() const { return Channels.empty() ? 0 : Channels[0].size(); }
};

namespace ZPrivate {
// libsndfile's log names a chunk whose size the file cannot hold as
// "data : PROMISED (should be HELD)".
inline bool ZWavDataCutShort(SNDFILE* file, long long& promised, long long& held) {
  char log[8192] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  const char* data = std::strstr(log, "data : ");
  return data && std::sscanf(data, "data : %lld (should be %lld)", &promised, &held) == 2 && held < promised;
}

// libsndfile's reason as a sentence: its texts set a space before the
// colon ("System error : No such file or directory.").
inline std::string ZSoundFileError(const char* text) {
  std::string reason = text ? text : "the file cannot be read";
  for (size_t at = reason.find(" :"); at != std::string::npos; at = reason.find(" :", at)) reason.erase(at, 1);
  return reason;
}
}  // namespace ZPrivate

// Whether the file is one libsndfile reads whose data chunk promises more
// than the file holds.
inline bool ZWavIsCutShort(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  long long promised = 0, held = 0;
  const bool cut = ZPrivate::ZWavDataCutShort(file, promised, held);
  sf_close(file);
  return cut;
}

inline bool ZReadWav(const std::string& path, int maxChannels, ZWavAudio& audio, std::string& error,
                     std::string& warning) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = path + ": " + ZPrivate::ZSoundFileError(sf_strerror(nullptr));
    return false;
  }
  if (info.channels < 1 || info.channels > maxChannels || info.frames < 0 || info.frames > (int64_t(1) << 30) ||
      info.samplerate < 1 || info.samplerate > 768000) {
    error = path + ": " + std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) +
            " Hz (1 to " + std::to_string(maxChannels) + " channels at up to 768000 Hz wanted)";
    sf_close(file);
    return false;
  }
  long long promised = 0, held = 0;
  const bool cut = ZPrivate::ZWavDataCutShort(file, promised, held);
  std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
  const sf_count_t read = info.frames ? sf_readf_float(file, frames.data(), info.frames) : 0;
  sf_close(file);
  if (read < 0 || (info.frames > 0 && read == 0)) {
    error = path + ": no audio could be read";
    return false;
  }
  audio.Rate = info.samplerate;
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: audio.Bits = 8; break;
    case SF_FORMAT_PCM_16: audio.Bits = 16; break;
    case SF_FORMAT_PCM_24: audio.Bits = 24; break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: audio.Bits = 32; break;
    default: audio.Bits = 0; break;
  }
  audio.Channels.assign(size_t(info.channels), std::vector<float>(size_t(read)));
  for (sf_count_t i = 0; i < read; ++i)
    for (int c = 0; c < info.channels; ++c) audio.Channels[size_t(c)][size_t(i)] = frames[size_t(i * info.channels + c)];
  warning.clear();
  if (cut)
    warning = path + " is cut short: its header promises " + std::to_string(promised) + " bytes of audio, the file " +
              "holds " + std::to_string(held) + "; using the " + std::to_string(read) + " frames read";
  else if (read < info.frames)
    warning = path + " is cut short: its header promises " + std::to_string(info.frames) + " frames; using the " +
              std::to_string(read) + " frames read";
  return true;
}
