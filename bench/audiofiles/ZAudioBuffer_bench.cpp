// Loading audio files from memory against libsndfile reading the same bytes
// into planar floats, and FLAC saving against libFLAC at the settings of
// `flac -8 -V`. Run with --benchmark_repetitions and random interleaving to
// alternate the sides and take medians.
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "data/ZMemoryStream.h"

namespace ZAudioBufferBench {
namespace {

// 48000 frames per second for 10 seconds gives 480000 frames. As 16-bit stereo PCM that is 480000
// * 2 * 2 = 1,920,000 bytes of samples.
constexpr int Frames = 48000 * 10;

// A 10-second stereo test signal in the buffer.
void Signal(ZAudioBuffer& b, int bits) {
  b.Create(2, 48000, Frames, 0);
  b.SetBits(bits);
  // Each channel adds a slow sine of amplitude 0.6 to a fast one of 0.2. Channel 1's slow sine has
  // twice channel 0's frequency, so the two channels differ. Peaks stay within ±0.8, so scaling to
  // integers never clips.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < Frames; ++i)
      b.GetChannel(c)[i] = float(0.6 * std::sin(i * 0.0123 * (c + 1)) + 0.2 * std::sin(i * 0.71));
}

// Builds a canonical 44-byte-header PCM WAV in memory, stereo at 48 kHz, samples interleaved and
// little-endian, so that both readers parse identical bytes.
std::vector<unsigned char> WAVBytes(int bits) {
  ZAudioBuffer b;
  Signal(b, bits);
  const int bytes = bits / 8;
  // Full scale for the bit depth: 32767 for 16 bits, 8388607 for 24 bits.
  const double top = double((1 << (bits - 1)) - 1);
  std::vector<unsigned char> out;
  // Appends the low n bytes of v, least significant first. For a 24-bit sample only the low three
  // bytes of the two's-complement value are written, which keeps negative values correct.
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back((unsigned char)(v >> (8 * i)));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)t[i]);
  };
  // Sample data size: 1,920,000 bytes at 16 bits and 2,880,000 at 24 bits.
  const uint32_t data = uint32_t(Frames) * 2 * uint32_t(bytes);
  out.reserve(44 + data);
  tag("RIFF");
  // The RIFF size counts everything after its own 8-byte header: the 36 header bytes that follow
  // plus the sample data.
  le(36 + data, 4);
  tag("WAVE");
  tag("fmt ");
  // fmt chunk of 16 bytes: format 1 (integer PCM), 2 channels, the rate, then the byte rate
  // (192000 at 16 bits), block alignment (4 at 16 bits) and bits per sample.
  le(16, 4);
  le(1, 2);
  le(2, 2);
  le(48000, 4);
  le(48000 * 2 * uint32_t(bytes), 4);
  le(2 * uint32_t(bytes), 2);
  le(uint32_t(bits), 2);
  tag("data");
  le(data, 4);
  for (int i = 0; i < Frames; ++i)
    for (int c = 0; c < 2; ++c) le(uint32_t(int32_t(std::lround(b.GetChannel(c)[i] * top))), bytes);
  return out;
}

// The FLAC input for both readers comes from our own encoder, fed the 16-bit signal.
std::vector<unsigned char> FLACBytes() {
  ZAudioBuffer b;
  Signal(b, 16);
  ZMemoryStream s;
  b.SaveFLAC(s);
  return std::vector<unsigned char>(s.GetData(), s.GetData() + s.GetSize());
}

const std::vector<unsigned char>& File(int kind) {
  // Static locals, so each file is built once, on the first call, and shared by every benchmark
  // after that.
  static const std::vector<unsigned char> wav16 = WAVBytes(16), wav24 = WAVBytes(24), flac = FLACBytes();
  // 16 and 24 select the WAV files; any other kind, including 0, selects the FLAC file.
  return kind == 16 ? wav16 : kind == 24 ? wav24 : flac;
}

void BM_Load(benchmark::State& state) {
  const std::vector<unsigned char>& bytes = File(int(state.range(0)));
  // One buffer is reused across iterations, so each load fills an object that already holds the
  // previous result.
  ZAudioBuffer b;
  for (auto _ : state) {
    ZMemoryStream s;
    s.Attach(const_cast<unsigned char*>(bytes.data()), int64(bytes.size()));
    // Argument 0 selects the FLAC reader; 16 and 24 both go through the WAV reader.
    if (state.range(0) == 0)
      b.LoadFLAC(s, 2147483647);
    else
      b.LoadWAV(s);
    // Reading the last sample of channel 1 keeps the load's result observable.
    benchmark::DoNotOptimize(b.GetChannel(1)[Frames - 1]);
  }
  // Throughput is counted in encoded input bytes, so both readers' rows are comparable per file.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// libsndfile over the same bytes in memory.
struct ZBenchVirtual {
  const std::vector<unsigned char>* Bytes;
  sf_count_t Position = 0;
};
sf_count_t VLength(void* u) { return sf_count_t(static_cast<ZBenchVirtual*>(u)->Bytes->size()); }
// SEEK_SET and SEEK_CUR are handled; any other whence counts from the end. The result is clamped
// to [0, size], e.g. an offset of -10 from the start lands at 0.
sf_count_t VSeek(sf_count_t offset, int whence, void* u) {
  ZBenchVirtual& v = *static_cast<ZBenchVirtual*>(u);
  const sf_count_t size = sf_count_t(v.Bytes->size());
  v.Position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? v.Position + offset : size + offset;
  if (v.Position < 0) v.Position = 0;
  if (v.Position > size) v.Position = size;
  return v.Position;
}
// Copies at most the bytes left, so at the end it returns 0 and libsndfile sees end of file.
sf_count_t VRead(void* ptr, sf_count_t count, void* u) {
  ZBenchVirtual& v = *static_cast<ZBenchVirtual*>(u);
  const sf_count_t left = sf_count_t(v.Bytes->size()) - v.Position;
  if (count > left) count = left;
  std::memcpy(ptr, v.Bytes->data() + v.Position, size_t(count));
  v.Position += count;
  return count;
}
// The file is opened for reading only, so every write is refused with 0 bytes.
sf_count_t VWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VTell(void* u) { return static_cast<ZBenchVirtual*>(u)->Position; }

void BM_LoadLibsndfile(benchmark::State& state) {
  const std::vector<unsigned char>& bytes = File(int(state.range(0)));
  // Fields in SF_VIRTUAL_IO order: length, seek, read, write, tell.
  SF_VIRTUAL_IO io = {VLength, VSeek, VRead, VWrite, VTell};
  // block holds 4096 interleaved stereo frames per read.
  std::vector<float> planar[2], block(2 * 4096);
  for (auto _ : state) {
    ZBenchVirtual v{&bytes};
    SF_INFO info;
    // For reading, libsndfile expects SF_INFO's format to be zero; it then fills in frames and
    // format.
    std::memset(&info, 0, sizeof info);
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &v);
    if (!f) {
      state.SkipWithError("libsndfile refused the file");
      return;
    }
    // Only the first resize allocates; later iterations keep the same sizes.
    for (auto& p : planar) p.resize(size_t(info.frames));
    for (sf_count_t done = 0; done < info.frames;) {
      const sf_count_t n = sf_readf_float(f, block.data(), 4096);
      // Stops early if the file yields fewer frames than info.frames announced.
      if (n <= 0) break;
      for (sf_count_t i = 0; i < n; ++i) {
        planar[0][size_t(done + i)] = block[size_t(2 * i)];
        planar[1][size_t(done + i)] = block[size_t(2 * i + 1)];
      }
      done += n;
    }
    sf_close(f);
    benchmark::DoNotOptimize(planar[1].back());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Argument: 16 or 24 for WAV of that depth, 0 for FLAC (16-bit). Wall time:
// the FLAC reader checks the signature on a second thread, whose work the
// calling thread's processor time would leave out.
BENCHMARK(BM_Load)->Arg(16)->Arg(24)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Same arguments and wall time as BM_Load, so each row pairs with the row above.
BENCHMARK(BM_LoadLibsndfile)->Arg(16)->Arg(24)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveFLAC(benchmark::State& state) {
  ZAudioBuffer b;
  Signal(b, 16);
  for (auto _ : state) {
    ZMemoryStream s;
    b.SaveFLAC(s);
    benchmark::DoNotOptimize(s.GetSize());
  }
  // Counted as raw 16-bit stereo input, 1,920,000 bytes per iteration, the same as the libFLAC
  // row.
  state.SetBytesProcessed(int64_t(state.iterations()) * Frames * 4);
}

// libFLAC as `flac -8 -V` drives it, from ready interleaved integers.
void BM_SaveFLACLibFLAC(benchmark::State& state) {
  ZAudioBuffer b;
  Signal(b, 16);
  std::vector<FLAC__int32> interleaved(size_t(Frames) * 2);
  for (int i = 0; i < Frames; ++i)
    for (int c = 0; c < 2; ++c) interleaved[size_t(2 * i + c)] = FLAC__int32(b.GetChannel(c)[i] * 32765.0f);
  // Appends each encoded chunk to the ZMemoryStream passed as client data.
  auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t,
                  void* data) {
    static_cast<ZMemoryStream*>(data)->Write(buffer, int64(bytes));
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  };
  // A fresh encoder per iteration, so setup, finishing and teardown are timed as well.
  for (auto _ : state) {
    ZMemoryStream s;
    FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
    // Verify makes libFLAC decode its own output as it goes and compare the result, as `-V` does.
    FLAC__stream_encoder_set_verify(e, true);
    FLAC__stream_encoder_set_compression_level(e, 8);
    FLAC__stream_encoder_set_channels(e, 2);
    FLAC__stream_encoder_set_bits_per_sample(e, 16);
    FLAC__stream_encoder_set_sample_rate(e, 48000);
    FLAC__stream_encoder_init_stream(e, write, nullptr, nullptr, nullptr, &s);
    // The count is frames per channel, not total samples.
    FLAC__stream_encoder_process_interleaved(e, interleaved.data(), Frames);
    FLAC__stream_encoder_finish(e);
    FLAC__stream_encoder_delete(e);
    benchmark::DoNotOptimize(s.GetSize());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Frames * 4);
}
BENCHMARK(BM_SaveFLAC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFLACLibFLAC)->Unit(benchmark::kMillisecond);


// libFLAC alone decoding the FLAC file from memory into nothing, with its
// MD5 check of the decoded samples off (0) or on (1): the share of a load
// that the check takes, which a reader leaving it off never pays.
void BM_DecodeLibFLAC(benchmark::State& state) {
  const std::vector<unsigned char>& bytes = File(0);
  struct Source {
    const std::vector<unsigned char>* Bytes;
    size_t Position;
  };
  // Serves the file from memory and reports end of stream once no bytes are left.
  auto read = [](const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* n, void* data) {
    Source& src = *static_cast<Source*>(data);
    const size_t left = src.Bytes->size() - src.Position;
    if (*n > left) *n = left;
    std::memcpy(buffer, src.Bytes->data() + src.Position, *n);
    src.Position += *n;
    return *n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
  };
  // Decoded frames are discarded, so only decoding is timed.
  auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*) {
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  };
  auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
  for (auto _ : state) {
    Source src{&bytes, 0};
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking(d, state.range(0) != 0);
    FLAC__stream_decoder_init_stream(d, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error, &src);
    FLAC__stream_decoder_process_until_end_of_stream(d);
    // finish fails when the stream did not decode properly, and with MD5 checking on, also when
    // the checksum of the decoded samples does not match.
    if (!FLAC__stream_decoder_finish(d)) state.SkipWithError("libFLAC refused the file");
    FLAC__stream_decoder_delete(d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeLibFLAC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ZAudioBufferBench
