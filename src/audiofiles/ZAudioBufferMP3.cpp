// MPEG audio through libmad, and the system decoder (libsndfile here).
#include <mad.h>
#include <sndfile.h>

#include <cstring>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"

namespace {
// Decoded audio is capped like documents are: 2^28 samples in all.
constexpr int64 ZMP3MaxSamples = int64(1) << 28;

struct mp3buffer {
  const unsigned char* Data = nullptr;
  int32 Left = 0;
  int32 SampleRate = 0;
  int32 Channels = 0;
  std::vector<float> Samples[2];
  bool TooLarge = false;
};

mad_flow mp3input(void* data, mad_stream* stream) {
  mp3buffer& b = *static_cast<mp3buffer*>(data);
  if (b.Left == 0) return MAD_FLOW_STOP;
  mad_stream_buffer(stream, b.Data, unsigned(b.Left));
  b.Left = 0;
  return MAD_FLOW_CONTINUE;
}

float ZMP3Sample(mad_fixed_t s) {
  const float x = float(double(s) * 0x1p-28);
  return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
}

mad_flow mp3output(void* data, const mad_header*, mad_pcm* pcm) {
  mp3buffer& b = *static_cast<mp3buffer*>(data);
  b.SampleRate = int32(pcm->samplerate);
  b.Channels = int32(pcm->channels);
  const int n = pcm->length;
  if (n <= 0) return MAD_FLOW_CONTINUE;
  if ((int64(b.Samples[0].size()) + n) * 2 > ZMP3MaxSamples) {
    b.TooLarge = true;
    return MAD_FLOW_STOP;
  }
  try {
    // A mono frame feeds both channels, so a stream that turns stereo keeps
    // them of one length.
    for (int c = 0; c < 2; ++c) {
      const mad_fixed_t* in = pcm->samples[pcm->channels > 1 ? c : 0];
      std::vector<float>& out = b.Samples[c];
      for (int i = 0; i < n; ++i) out.push_back(ZMP3Sample(in[i]));
    }
  } catch (const std::bad_alloc&) {
    b.TooLarge = true;
    return MAD_FLOW_STOP;
  }
  return MAD_FLOW_CONTINUE;
}

mad_flow mp3error(void*, mad_stream*, mad_frame*) { return MAD_FLOW_CONTINUE; }
}  // namespace

void ZAudioBuffer::LoadMP3(ZStream& stream) {
  Clear();
  ZMemoryStream bytes;
  stream.CopyTo(bytes, INT64_MAX);
  const ZStringT<60> failed("Could not load MP3 file.");
  if (bytes.GetSize() > 0x7FFFFFFF - MAD_BUFFER_GUARD) throw ZException(ZStringT<60>(), failed);
  const int32 size = int32(bytes.GetSize());
  // libmad needs zero bytes after the last frame to decode it.
  const uint8 guard[MAD_BUFFER_GUARD] = {};
  bytes.Seek(0, ZStream::End);
  bytes.Write(guard, MAD_BUFFER_GUARD);
  mp3buffer b;
  b.Data = bytes.GetData();
  b.Left = size + MAD_BUFFER_GUARD;
  if (size == 0) b.Left = 0;
  mad_decoder decoder;
  mad_decoder_init(&decoder, &b, mp3input, nullptr, nullptr, mp3output, mp3error, nullptr);
  mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
  mad_decoder_finish(&decoder);
  const int channels = b.Channels > 1 ? 2 : 1;
  if (b.Channels < 1 || b.SampleRate < 1 || b.TooLarge) throw ZException(ZStringT<60>(), failed);
  const int length = int(b.Samples[0].size());
  const double rate = double(b.SampleRate);
  Clear();
  mSampleRate = rate;
  Allocate(channels, length);
  for (int c = 0; c < channels; ++c)
    if (length > 0) std::memcpy(mSamples[c], b.Samples[c].data(), sizeof(float) * size_t(length));
}

void ZAudioBuffer::LoadMP3(const ZStringT<60>& path) {
  ZFileStream stream(path, ZFileStream::ModeRead);
  LoadMP3(stream);
}

namespace {
[[noreturn]] void ZSystemDecoderThrow(const char* pattern, const ZStringT<60>& path, int status) {
  throw ZException(ZStringT<60>(), ZStringFormatter(ZStringT<60>(pattern)).arg(path).arg(status));
}

struct ZSndFileOwner {
  SNDFILE* File;
  ~ZSndFileOwner() {
    if (File) sf_close(File);
  }
};
}  // namespace

void ZAudioBuffer::LoadOSX(const ZStringT<60>& path) {
  const ZBuffer utf8 = path.GetUTF8(1);
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  ZSndFileOwner file{sf_open(reinterpret_cast<const char*>(utf8.GetData()), SFM_READ, &info)};
  if (!file.File) ZSystemDecoderThrow("Error loading audio file {0} (error {1}).", path, sf_error(nullptr));
  // MPEG always goes to our own decoder.
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || info.channels < 1 || info.samplerate < 1)
    ZSystemDecoderThrow("Error loading audio file info {0} (error {1}).", path, SF_ERR_UNRECOGNISED_FORMAT);
  if (info.frames < 0 || info.frames * info.channels > ZMP3MaxSamples)
    ZSystemDecoderThrow("Error initializing audio file decoder {0} (error {1}).", path, SF_ERR_MALFORMED_FILE);
  const int frames = int(info.frames);
  const int channels = info.channels;
  Create(channels, double(info.samplerate), frames, 1);
  std::vector<float> block(size_t(4096) * size_t(channels));
  for (int done = 0; done < frames;) {
    const int n = frames - done < 4096 ? frames - done : 4096;
    const sf_count_t got = sf_readf_float(file.File, block.data(), n);
    if (got < 0) ZSystemDecoderThrow("Error loading audio data {0} (error {1}).", path, sf_error(file.File));
    for (sf_count_t i = 0; i < got; ++i)
      for (int c = 0; c < channels; ++c) mSamples[c][done + i] = block[size_t(i * channels + c)];
    // Frames the decoder does not deliver stay 0.
    if (got < n) break;
    done += n;
  }
}
