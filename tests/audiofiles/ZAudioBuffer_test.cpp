// The audio buffer, its FLAC coding and its resampling.
#include <gtest/gtest.h>
#include <FLAC/stream_encoder.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "data/ZFileStream.h"
#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"
#include "dsp/ZInterpolation.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace ZAudioBufferTests {
namespace {

TEST(ZAudioBuffer, OwnedChannelsAndTheirGuards) {
  ZAudioBuffer b;
  EXPECT_EQ(b.GetSampleRate(), 48000.0);
  EXPECT_EQ(b.GetBits(), 32);
  b.Allocate(2, 100);
  for (int c = 0; c < 2; ++c)
    for (int i : {-1, 100, 101, 102}) EXPECT_EQ(b.GetChannel(c)[i], 0.0f) << c << " " << i;
  b.GetChannel(1)[5] = 0.5f;
  b.Allocate(2, 100);
  EXPECT_EQ(b.GetChannel(1)[5], 0.5f);

  b.Create(2, 48000 + 1e-11, 100, 0);
  EXPECT_EQ(b.GetChannel(1)[5], 0.5f);
  b.Create(2, 44100, 100, 1);
  EXPECT_EQ(b.GetSampleRate(), 44100.0);
  EXPECT_EQ(b.GetChannel(1)[5], 0.0f);

  b.Clear();
  EXPECT_EQ(b.GetLength(), 0);
  EXPECT_EQ(b.GetChannelCount(), 2);
}

TEST(ZAudioBuffer, AttachedChannelsAreNeverFreed) {
  std::vector<float> left(120, 1.0f), right(120, 2.0f);
  float* arrays[2] = {left.data(), right.data()};
  {
    ZAudioBuffer b;
    b.Attach(arrays, 2, 100, 10);
    EXPECT_TRUE(b.IsAttached());
    EXPECT_EQ(b.GetChannel(1), right.data() + 10);
    b.Detach();
    EXPECT_EQ(b.GetLength(), 0);
    b.Attach(arrays, 2, 100, 0);
  }
  ZAudioBuffer owner;
  owner.Create(1, 48000, 100, 1);
  owner.GetChannel(0)[10] = 3.0f;
  ZAudioBuffer view;
  view.Attach(owner, 50, 10);
  EXPECT_EQ(view.GetLength(), 50);
  EXPECT_EQ(view.GetChannel(0)[0], 3.0f);
  view.Clear();
  EXPECT_EQ(owner.GetChannel(0)[10], 3.0f);
}

void MakeBuffer(ZAudioBuffer& b, int channels, int length, int bits, const std::function<float(int, int)>& sample) {
  b.Create(channels, 48000, length, 0);
  b.SetBits(bits);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < length; ++i) b.GetChannel(c)[i] = sample(c, i);
}

TEST(ZAudioBuffer, FLACRoundTrips) {
  const struct {
    int channels, bits, length;
    double tolerance;
  } cases[] = {{1, 16, 8192, 4.0 / 32768}, {1, 32, 8192, 5.0 / 8388608}, {3, 24, 5000, 5.0 / 8388608},
               {2, 16, 1, 4.0 / 32768}};
  // Written with the scales 32765 and 8388605, read back over 2^15 and 2^23:
  // a step of the format plus the scale difference at most.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    ZAudioBuffer b;
    MakeBuffer(b, c.channels, c.length, c.bits,
                                [](int ch, int i) { return float(0.9 * std::sin(0.01 * i * (ch + 1))); });
    ZMemoryStream flac;
    b.SaveFLAC(flac);
    flac.Seek(0, ZStream::Begin);
    ZAudioBuffer back;
    back.LoadFLAC(flac, 2147483647);
    ASSERT_EQ(back.GetChannelCount(), c.channels);
    ASSERT_EQ(back.GetLength(), c.length);
    EXPECT_EQ(back.GetBits(), c.bits >= 24 ? 24 : 16);
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < c.length; ++i) ASSERT_NEAR(back.GetChannel(ch)[i], b.GetChannel(ch)[i], c.tolerance);
  }

  // Full scale is written as 32765 and 8388605, not the largest integers.
  for (int bits : {16, 24}) {
    ZAudioBuffer one;
    MakeBuffer(one, 1, 16, bits, [](int, int) { return 1.0f; });
    ZMemoryStream flac;
    one.SaveFLAC(flac);
    flac.Seek(0, ZStream::Begin);
    ZAudioBuffer back;
    back.LoadFLAC(flac, 2147483647);
    const double expected = bits == 16 ? 32765.0 * 65536 / 2147483647 : 8388605.0 * 256 / 2147483647;
    EXPECT_FLOAT_EQ(back.GetChannel(0)[0], float(expected)) << bits;
  }
}

// The encoder's refusals, written as the tools save FLAC over a file: into
// a replacing stream that is committed only after a whole stream. The old
// file stays byte for byte, with no temporary beside it.
TEST(ZAudioBuffer, RefusedFLACSaveKeepsTheOldFile) {
  ZTempFolder temp;
  const std::string path = temp / "take.flac";
  const std::string old = "fLaC and the bytes of an older take";
  const struct {
    const char* Name;
    int Channels;
    double Rate;
  } cases[] = {{"no channels", 0, 48000}, {"nine channels", 9, 48000}, {"rate 0", 2, 0},
               {"rate above FLAC's", 2, 1e6}, {"negative rate", 1, -44100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZTempFolder::Put(path, old);
    ZAudioBuffer b;
    MakeBuffer(b, c.Channels, 64, 16, [](int, int i) { return float(i) / 64; });
    b.SetSampleRate(c.Rate);
    const ZCaught caught = CatchZ([&] {
      ZReplacingFileStream out(ZPrivate::ZDecodeSystemText(path.c_str()));
      b.SaveFLAC(out);
      out.Commit();
    });
    EXPECT_EQ(caught.Message.rfind("Error initializing FLAC encoder.", 0), 0u) << caught.Message;
    EXPECT_EQ(ZTempFolder::Get(path), old);
    EXPECT_EQ(temp.Names(), std::vector<std::string>{"take.flac"});
  }
}

// Interleaved sample i of ForeignFLAC's streams: varied, so that every byte
// of a sample takes part in the signature.
FLAC__int32 ForeignSample(size_t i, int value) {
  if (i % 5 == 3) return -(value / 5) + int(i % 7);
  if (i % 7 == 1) return value / 3;
  return value;
}

// A FLAC stream written by libFLAC itself with the given settings; libFLAC
// goes back to record the audio's MD5 signature in STREAMINFO.
void ForeignFLAC(ZMemoryStream& out, int channels, int rate, int frames, int bits = 16, int value = -32768) {
  FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(e, uint32_t(channels));
  FLAC__stream_encoder_set_bits_per_sample(e, uint32_t(bits));
  FLAC__stream_encoder_set_sample_rate(e, uint32_t(rate));
  auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t,
                  void* data) {
    static_cast<ZMemoryStream*>(data)->Write(buffer, int64(bytes));
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  };
  auto seek = [](const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
    static_cast<ZMemoryStream*>(data)->Seek(int64(offset), ZStream::Begin);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
  };
  auto tell = [](const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
    *offset = FLAC__uint64(static_cast<ZMemoryStream*>(data)->GetPosition());
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
  };
  FLAC__stream_encoder_init_stream(e, write, seek, tell, nullptr, &out);
  std::vector<FLAC__int32> samples(size_t(frames * channels));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = ForeignSample(i, value);
  FLAC__stream_encoder_process_interleaved(e, samples.data(), uint32_t(frames));
  FLAC__stream_encoder_finish(e);
  FLAC__stream_encoder_delete(e);
  out.Seek(0, ZStream::Begin);
}

TEST(ZAudioBuffer, FLACFailuresLeaveTheBufferAsItWas) {
  ZAudioBuffer b;
    MakeBuffer(b, 1, 10, 32, [](int, int i) { return float(i); });
  const auto load = [&](ZMemoryStream& s, int limit) { return CatchZ([&] { b.LoadFLAC(s, limit); }); };

  ZMemoryStream slow;
  ForeignFLAC(slow, 1, 8000, 100);
  EXPECT_EQ(load(slow, 2147483647).Message, "Could not load FLAC file.");
  ZMemoryStream text;
  text.Write("not a flac stream", 17);
  text.Seek(0, ZStream::Begin);
  EXPECT_EQ(load(text, 2147483647).Message, "Could not load FLAC file.");
  EXPECT_FALSE(b.FLACStoppedAtLimit());
  ZMemoryStream longer;
  ForeignFLAC(longer, 1, 48000, 20000);
  EXPECT_EQ(load(longer, 8193).Message, "Could not load FLAC file.");
  EXPECT_TRUE(b.FLACStoppedAtLimit());
  ASSERT_EQ(b.GetLength(), 10);
  EXPECT_EQ(b.GetChannel(0)[9], 9.0f);

  ZMemoryStream fine;
  ForeignFLAC(fine, 1, 48000, 20000);
  b.LoadFLAC(fine, 2147483647);
  EXPECT_EQ(b.GetLength(), 20000);
  EXPECT_FLOAT_EQ(b.GetChannel(0)[0], float(-32768.0 * 65536 / 2147483647));
}

TEST(ZAudioBuffer, FLACDepthsClippingAndDamage) {
  // Every depth is brought to the full 32-bit range.
  for (int bits : {8, 12, 16, 20, 24}) {
    ZMemoryStream flac;
    const int top = (1 << (bits - 1)) - 1;
    ForeignFLAC(flac, 1, 44100, 100, bits, top);
    ZAudioBuffer b;
    b.LoadFLAC(flac, 2147483647);
    EXPECT_EQ(b.GetBits(), bits);
    EXPECT_NEAR(b.GetChannel(0)[2], 1.0, 2.0 / (1 << (bits - 1))) << bits;
  }

  // Samples beyond full scale are clipped before writing.
  ZAudioBuffer loud;
  MakeBuffer(loud, 3, 5000, 16, [](int, int i) { return i % 2 ? 1.5f : -7.0f; });
  ZMemoryStream flac;
  loud.SaveFLAC(flac);
  flac.Seek(0, ZStream::Begin);
  ZAudioBuffer back;
  back.LoadFLAC(flac, 2147483647);
  EXPECT_FLOAT_EQ(back.GetChannel(2)[1], float(32765.0 * 65536 / 2147483647));
  EXPECT_FLOAT_EQ(back.GetChannel(2)[2], float(-32765.0 * 65536 / 2147483647));

  // A damaged frame is caught by the signature even when the frame's own
  // check happens to pass: flip a bit in the middle of the audio.
  ZMemoryStream damaged;
  ZAudioBuffer noise;
  MakeBuffer(noise, 1, 20000, 16, [](int, int i) { return float(std::sin(i * 0.37) * 0.8); });
  noise.SaveFLAC(damaged);
  damaged.GetData()[damaged.GetSize() / 2] ^= 0x10;
  damaged.Seek(0, ZStream::Begin);
  EXPECT_EQ(CatchZ([&] { back.LoadFLAC(damaged, 2147483647); }).Message, "Could not load FLAC file.");
}

// Where STREAMINFO holds the signature: after "fLaC", the block header and
// the 18 bytes before it.
constexpr int64 SignatureOffset = 4 + 4 + 18;

TEST(ZAudioBuffer, FLACSignatureIsChecked) {
  // Widths of 1 to 4 bytes a sample and up to 8 channels, each stream many
  // frames longer than the hashing ring.
  const struct {
    int channels, bits, value;
  } cases[] = {{1, 8, -100}, {2, 12, 2000}, {2, 16, -32768}, {3, 20, 500000}, {8, 24, -8000000},
               {2, 32, 2000000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    const int frames = 50000;
    ZMemoryStream intact;
    ForeignFLAC(intact, c.channels, 44100, frames, c.bits, c.value);
    const auto copy = [&](const std::function<void(uint8*)>& change) {
      auto s = std::make_unique<ZMemoryStream>();
      s->Write(intact.GetData(), intact.GetSize());
      change(s->GetData());
      s->Seek(0, ZStream::Begin);
      return s;
    };
    uint8 none[16] = {};
    ASSERT_NE(std::memcmp(intact.GetData() + SignatureOffset, none, 16), 0) << "libFLAC recorded no signature";

    ZAudioBuffer b;
    b.LoadFLAC(intact, 2147483647);
    ASSERT_EQ(b.GetLength(), frames);
    ASSERT_EQ(b.GetChannelCount(), c.channels);
    // Every sample exactly as the full-range integer over 2^31 - 1.
    for (int ch = 0; ch < c.channels; ++ch)
      for (int i = 0; i < frames; ++i) {
        const FLAC__int32 v = ForeignSample(size_t(i) * size_t(c.channels) + size_t(ch), c.value);
        ASSERT_EQ(b.GetChannel(ch)[i], float(double(int32(uint32(v) << (32 - c.bits))) * (1.0 / 2147483647.0)))
            << ch << " " << i;
      }

    // A wrong signature fails and leaves the buffer alone; an all-zero one
    // means the stream carries none and is not checked.
    auto wrong = copy([](uint8* d) { d[SignatureOffset + 15] ^= 1; });
    EXPECT_EQ(CatchZ([&] { b.LoadFLAC(*wrong, 2147483647); }).Message, "Could not load FLAC file.");
    EXPECT_EQ(b.GetLength(), frames);
    auto unsigned_ = copy([](uint8* d) { std::memset(d + SignatureOffset, 0, 16); });
    b.LoadFLAC(*unsigned_, 2147483647);
    EXPECT_EQ(b.GetLength(), frames);

    // Audio missing at the end, or decoding stopped by the limit midway with
    // the ring full, fails without hanging.
    auto cut = copy([](uint8*) {});
    cut->SetSize(intact.GetSize() * 3 / 5);
    EXPECT_EQ(CatchZ([&] { b.LoadFLAC(*cut, 2147483647); }).Message, "Could not load FLAC file.");
    intact.Seek(0, ZStream::Begin);
    EXPECT_EQ(CatchZ([&] { b.LoadFLAC(intact, frames / 2); }).Message, "Could not load FLAC file.");
    EXPECT_TRUE(b.FLACStoppedAtLimit());
  }
}

TEST(ZAudioBuffer, SincResampling) {
  const double* T = ZInterpolation::SincCoefficients;
  // Doubling: even outputs fall on source samples.
  ZAudioBuffer b;
    MakeBuffer(b, 1, 4, 32, [](int, int i) { return float(i + 1); });
  b.ResampleToLength(8, 1, 0);
  ASSERT_EQ(b.GetLength(), 8);
  for (int k = 0; k < 4; ++k) {
    double expected = 0;
    for (int s = 0; s < 4; ++s) expected += (s + 1) * T[128 * std::abs(s - k)];
    EXPECT_NEAR(b.GetChannel(0)[2 * k], expected, 1e-6) << k;
  }

  // Scaled by the length ratio; the same length changes nothing.
  ZAudioBuffer c;
    MakeBuffer(c, 2, 4096, 32, [](int, int) { return 0.5f; });
  c.ResampleToLength(8192, 1, 1);
  EXPECT_NEAR(c.GetChannel(1)[4096], 0.25f, 1e-3);
  c.ResampleToLength(8192, 1, 1);
  EXPECT_NEAR(c.GetChannel(1)[4096], 0.25f, 1e-3);

  // A long sine shrinks to one table length and keeps its level.
  ZAudioBuffer d;
    MakeBuffer(d, 1, 30000, 32, [](int, int i) { return float(0.5 * std::sin(6.283185307179586 * 3 * i / 30000)); });
  d.ResampleToLength(8192, 1, 0);
  for (int i = 100; i < 8092; i += 97)
    ASSERT_NEAR(d.GetChannel(0)[i], 0.5 * std::sin(6.283185307179586 * 3 * i / 8192), 2e-3) << i;
}

}  // namespace
}  // namespace ZAudioBufferTests

namespace ZAudioBufferStretchTests {
namespace {

void Ramp(ZAudioBuffer& b, int channels, int length) {
  b.Create(channels, 48000, length, 0);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < length; ++i) b.GetChannel(c)[i] = float(i + 100 * c);
}

TEST(ZAudioBufferStretch, StartBeforeTheSourceAndPastItsEnd) {
  ZAudioBuffer source, dst;
  Ramp(source, 1, 20);
  dst.Create(1, 48000, 10, 0);
  for (int i = 0; i < 10; ++i) dst.GetChannel(0)[i] = 9.0f;
  const double next = dst.TransferStretch(0, 10, source, -2.5, 1.0, 1.0f, 0.0f, 1.0f, nullptr, 0);
  EXPECT_DOUBLE_EQ(next, 7.5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dst.GetChannel(0)[i], 0.0f);
  // A ramp is reproduced exactly by the cubic inside the source.
  for (int i = 4; i < 10; ++i) EXPECT_FLOAT_EQ(dst.GetChannel(0)[i], float(i - 3 + 0.5)) << i;

  // Past the end: zero without add, untouched with add.
  for (char add : {char(0), char(1)}) {
    for (int i = 0; i < 10; ++i) dst.GetChannel(0)[i] = 9.0f;
    dst.TransferStretch(0, 10, source, 15.0, 1.0, 1.0f, 0.0f, 1.0f, nullptr, add);
    EXPECT_EQ(dst.GetChannel(0)[9], add ? 9.0f : 0.0f);
  }
}

TEST(ZAudioBufferStretch, ChannelMapping) {
  ZAudioBuffer stereo, four;
  Ramp(stereo, 2, 50);
  four.Create(4, 48000, 8, 1);
  four.TransferStretch(0, 8, stereo, 2.0, 1.0, 0.5f, 0.0f, 1.0f, nullptr, 0);
  EXPECT_FLOAT_EQ(four.GetChannel(2)[0], 1.0f);
  EXPECT_FLOAT_EQ(four.GetChannel(3)[0], 51.0f);

  ZAudioBuffer two;
  two.Create(2, 48000, 8, 1);
  two.TransferStretch(0, 8, stereo, 3.0, 1.0, 2.0f, 0.0f, 1.0f, nullptr, 0);
  EXPECT_FLOAT_EQ(two.GetChannel(0)[1], 8.0f);
  EXPECT_FLOAT_EQ(two.GetChannel(1)[1], 208.0f);

  // Long stretches go in pieces and agree with one straight read.
  ZAudioBuffer longSource, longDst;
  Ramp(longSource, 1, 5000);
  longDst.Create(1, 48000, 3000, 0);
  const double end = longDst.TransferStretch(0, 3000, longSource, 1.0, 1.5, 1.0f, 0.0f, 1.0f, nullptr, 0);
  EXPECT_DOUBLE_EQ(end, 1.0 + 3000 * 1.5);
  EXPECT_FLOAT_EQ(longDst.GetChannel(0)[2999], float(1.0 + 2999 * 1.5));
}

TEST(ZAudioBufferStretch, ResampleWithoutSincScales) {
  ZAudioBuffer b;
  b.Create(2, 48000, 1000, 0);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 1000; ++i) b.GetChannel(c)[i] = 0.5f;
  b.ResampleToLength(2000, 0, 1);
  ASSERT_EQ(b.GetLength(), 2000);
  EXPECT_FLOAT_EQ(b.GetChannel(1)[1000], 0.25f);
  EXPECT_FALSE(b.IsAttached());
}

}  // namespace
}  // namespace ZAudioBufferStretchTests
