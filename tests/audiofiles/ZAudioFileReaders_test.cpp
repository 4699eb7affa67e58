// The file readers: sample conversion, ZAF, WAV with its extra chunks, AIFF,
// MP3 and loading by format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/ZAudioBuffer.h"
#include "audiofiles/ZWAVReader.h"
#include "data/ZMemoryStream.h"
#include "support/ZStreamTest.h"

namespace ZAudioFileReadersTests {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, least significant first; the ZAF and WAV headers below use it for
// their 2- and 4-byte fields.
void LE(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Same as LE but most significant byte first, which is the order every AIFF field below is written
// in.
void BE(Bytes& b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies exactly four characters of a chunk or form tag and writes no terminator.
void Tag(Bytes& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

// A memory stream over a copy of the bytes, at position 0.
struct Source : ZMemoryStream {
  // Write is skipped for an empty vector, so an empty Source is a zero-length stream; seeking back
  // to 0 lets each reader start at the first byte written.
  explicit Source(const Bytes& b) {
    if (!b.empty()) Write(b.data(), int64(b.size()));
    Seek(0, Begin);
  }
};

// Prefix on the messages of the ZAF, WAV and AIFF content checks, which carry code 256; the
// bitrate and MP3 errors below have neither the prefix nor that code.
const std::string Contents = "Invalid file contents. ";

TEST(ZAudioBufferConvert, EncodingsAndErrors) {
  ZAudioBuffer b;
  const uint8_t u8[] = {127, 0, 255};
  // 8-bit samples are unsigned around 127 and divided by 127: 127 gives 0, 0 gives -127/127 = -1,
  // and 255 gives 128/127, just above 1.
  b.Convert(u8, 3, 8, 1, 0, 0, 0);
  ASSERT_EQ(b.GetLength(), 3);
  EXPECT_EQ(b.GetChannel(0)[0], 0.0f);
  EXPECT_FLOAT_EQ(b.GetChannel(0)[1], -1.0f);
  EXPECT_FLOAT_EQ(b.GetChannel(0)[2], 128.0f / 127);

  const int16_t s16[] = {-32768, 32767};
  // 16-bit values are divided by 32767, so -32768 lands slightly below -1 (about -1.00003) while
  // 32767 is exactly 1.
  b.Convert(s16, 4, 16, 1, 0, 0, 0);
  EXPECT_NEAR(b.GetChannel(0)[0], -1.00003, 1e-5);
  EXPECT_FLOAT_EQ(b.GetChannel(0)[1], 1.0f);

  // Little-endian 24-bit words 0x800000 and 0x7FFFFF, scaled by 8388607 the same way, so the
  // negative end again falls just under -1.
  const uint8_t s24[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
  b.Convert(s24, 6, 24, 1, 0, 0, 0);
  EXPECT_NEAR(b.GetChannel(0)[0], -8388608.0 / 8388607, 1e-6);
  EXPECT_FLOAT_EQ(b.GetChannel(0)[1], 1.0f);

  const double d[] = {250.0, -0.5, -1e9};
  // The fifth argument set to 1 with 64 bits reads doubles; 250 and -1e9 come back clamped to 100
  // and -100 while -0.5 passes unchanged.
  b.Convert(d, sizeof d, 64, 1, 1, 0, 0);
  EXPECT_EQ(b.GetChannel(0)[0], 100.0f);
  EXPECT_EQ(b.GetChannel(0)[1], -0.5f);
  EXPECT_EQ(b.GetChannel(0)[2], -100.0f);
  const int64_t i64[] = {INT64_MIN, int64_t(1) << 62};
  // With that argument 0, 64-bit values are signed integers scaled by 2^63: INT64_MIN gives -1 and
  // 2^62 gives 0.5.
  b.Convert(i64, sizeof i64, 64, 1, 0, 0, 0);
  EXPECT_EQ(b.GetChannel(0)[0], -1.0f);
  EXPECT_EQ(b.GetChannel(0)[1], 0.5f);

  // Three of five channels, and a partial last frame ignored.
  std::vector<int16_t> five;
  for (int f = 0; f < 4; ++f)
    for (int c = 0; c < 5; ++c) five.push_back(int16_t(1000 * c + f));
  // Each source frame spans 5 interleaved 16-bit values, 10 bytes, so 38 bytes yield 3 whole
  // frames; channel 2 of frame 1 is 1000 * 2 + 1 = 2001 times the 16-bit scale.
  b.Convert(five.data(), int64(five.size() * 2 - 2), 16, 3, 0, 2, 0);
  ASSERT_EQ(b.GetChannelCount(), 3);
  ASSERT_EQ(b.GetLength(), 3);
  EXPECT_FLOAT_EQ(b.GetChannel(2)[1], 2001 * 3.0518509e-05f);

  // An offset writes into the existing channels.
  const float f32[] = {0.25f, 0.75f, -0.25f};
  // 12 bytes are one float frame of three channels, written at frame 2, the last of the existing
  // buffer, so the length stays 3 and channel 1 there becomes 0.75.
  b.Convert(f32, 12, 32, 3, 1, 0, 2);
  EXPECT_EQ(b.GetLength(), 3);
  EXPECT_EQ(b.GetChannel(1)[2], 0.75f);

  // A 12- or 0-bit source raises the bitrate error with code 0.
  for (int bits : {12, 0})
    EXPECT_EQ(CatchZ([&] { b.Convert(f32, 12, bits, 1, 0, 0, 0); }), (ZCaught{"Invalid source bitrate.", 0}));
}

// Layout: "ZAF1", zeros up to offset 36, then rate, channel count, frame count and the raw bits of
// the float scale as little-endian words, zeros up to offset 60, then the 32-bit samples.
Bytes ZAF(int rate, int channels, int length, float scale, const std::vector<int32_t>& samples) {
  Bytes b;
  Tag(b, "ZAF1");
  b.resize(36, 0);
  LE(b, uint32_t(rate), 4);
  LE(b, uint32_t(channels), 4);
  LE(b, uint32_t(length), 4);
  uint32_t s;
  std::memcpy(&s, &scale, 4);
  LE(b, s, 4);
  b.resize(60, 0);
  for (int32_t v : samples) LE(b, uint32_t(v), 4);
  return b;
}

TEST(ZAudioBufferZAF, LoadsAndRefuses) {
  ZAudioBuffer b;
  // Samples are stored one channel after another, not interleaved: channel 0 gets 2147483647,
  // INT32_MIN, 0 and channel 1 gets 1, 2, 3.
  Source good(ZAF(44100, 2, 3, 0.5f, {2147483647, INT32_MIN, 0, 1, 2, 3}));
  b.LoadZAF(good);
  ASSERT_EQ(b.GetChannelCount(), 2);
  ASSERT_EQ(b.GetLength(), 3);
  EXPECT_EQ(b.GetSampleRate(), 44100.0);
  // Each sample is multiplied by the scale and divided by 2147483647, so 2147483647 * 0.5 gives
  // exactly 0.5 and INT32_MIN gives about -0.5.
  EXPECT_EQ(b.GetChannel(0)[0], 0.5f);
  EXPECT_NEAR(b.GetChannel(0)[1], -0.5, 1e-9);
  EXPECT_EQ(b.GetChannel(1)[2], float(3 * 0.5 / 2147483647));

  // 59 bytes are one short of the 60-byte header, a zero frame count or zero rate fails the header
  // check, and two samples for three frames run past the end of the stream.
  const struct {
    Bytes bytes;
    std::string message;
  } cases[] = {
      {Bytes(59, 0), "No ZAF header found."},
      {ZAF(44100, 1, 0, 1, {}), "Invalid ZAF header."},
      {ZAF(0, 1, 1, 1, {0}), "Invalid ZAF header."},
      {ZAF(44100, 1, 3, 1, {1, 2}), "Could not load samples."},
      // Refused before allocating 8 GiB.
      {ZAF(44100, 1000, 2000000000, 1, {1}), "Could not load samples."},
  };
  // b is reused, so every case after the first also runs on a buffer left by a failed load.
  for (const auto& c : cases) {
    Source s(c.bytes);
    EXPECT_EQ(CatchZ([&] { b.LoadZAF(s); }), (ZCaught{Contents + c.message, 256}));
  }
}

// A WAV file of the given chunks.
struct WAV {
  Bytes b;
  // The RIFF size field stays 0; every file built here loads or fails on its chunks alone.
  WAV() {
    Tag(b, "RIFF");
    LE(b, 0, 4);
    Tag(b, "WAVE");
  }
  // The 16 standard fields are written whatever length is declared, with byte rate and block align
  // derived from rate, channels and bits; a declared length of 40 therefore needs 24 bytes of
  // extra to match.
  WAV& Fmt(int tag, int channels, int rate, int bits, int length = 16, const Bytes& extra = {}) {
    Tag(b, "fmt ");
    LE(b, uint32_t(length), 4);
    LE(b, uint32_t(tag), 2);
    LE(b, uint32_t(channels), 2);
    LE(b, uint32_t(rate), 4);
    LE(b, uint32_t(rate * channels * bits / 8), 4);
    LE(b, uint32_t(channels * bits / 8), 2);
    LE(b, uint32_t(bits), 2);
    b.insert(b.end(), extra.begin(), extra.end());
    return *this;
  }
  // The declared length is written as given, independent of how many bytes follow, so tests can
  // declare odd, negative or oversized chunks.
  WAV& Chunk(const char* id, int32_t length, const Bytes& data) {
    Tag(b, id);
    LE(b, uint32_t(length), 4);
    b.insert(b.end(), data.begin(), data.end());
    return *this;
  }
  template <class T>
  WAV& Data(const std::vector<T>& samples) {
    Bytes d(samples.size() * sizeof(T));
    std::memcpy(d.data(), samples.data(), d.size());
    return Chunk("data", int32_t(d.size()), d);
  }
};

// Extension of an extensible "fmt " chunk with the given sub-format.
Bytes Extensible(int subFormat) {
  // Extension fields in order: its size 22, 32 valid bits, a 4-byte mask, the 2-byte sub-format
  // code and 14 fixed bytes; 2 + 22 extension bytes plus the 16 base bytes make the declared
  // length 40.
  Bytes e;
  LE(e, 22, 2);
  LE(e, 32, 2);
  LE(e, 0x3F, 4);
  LE(e, uint32_t(subFormat), 2);
  const uint8_t rest[] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  e.insert(e.end(), rest, rest + 14);
  return e;
}

TEST(ZAudioBufferWAV, FormatsAndChunkWalk) {
  const std::vector<int16_t> pcm = {-32768, 16384, 0, 32767};
  const std::vector<float> floats = {0.5f, -0.25f, 0.125f, 1.5f};
  // Stereo cases halve the frame count, so last reads channel 1 of frame 1; floats come back as
  // stored, 1.5 included, with no clamp to 1.
  const struct {
    const char* name;
    Bytes bytes;
    int channels, length;
    float first, last;
  } cases[] = {
      {"mono 16-bit", WAV().Fmt(1, 1, 44100, 16).Data(pcm).b, 1, 4, -32768 * 3.0518509e-05f, 1.0f},
      {"stereo 16-bit", WAV().Fmt(1, 2, 44100, 16).Data(pcm).b, 2, 2, -32768 * 3.0518509e-05f, 1.0f},
      {"mono float", WAV().Fmt(3, 1, 48000, 32).Data(floats).b, 1, 4, 0.5f, 1.5f},
      {"stereo float", WAV().Fmt(3, 2, 48000, 32).Data(floats).b, 2, 2, 0.5f, 1.5f},
      {"extensible float", WAV().Fmt(0xFFFE, 2, 48000, 32, 40, Extensible(3)).Data(floats).b, 2, 2, 0.5f, 1.5f},
      {"extensible PCM", WAV().Fmt(0xFFFE, 1, 48000, 16, 40, Extensible(1)).Data(pcm).b, 1, 4,
       -32768 * 3.0518509e-05f, 1.0f},
      {"fmt of 18", WAV().Fmt(1, 1, 44100, 16, 18, {0, 0}).Data(pcm).b, 1, 4, -32768 * 3.0518509e-05f, 1.0f},
      {"odd chunk padded", WAV().Fmt(1, 1, 8000, 16).Chunk("junk", 27, Bytes(28, 7)).Data(pcm).b, 1, 4,
       -32768 * 3.0518509e-05f, 1.0f},
      {"chunk of -1", WAV().Fmt(1, 1, 8000, 16).Chunk("junk", -1, {}).Data(pcm).b, 1, 4, -32768 * 3.0518509e-05f,
       1.0f},
  };
  // The 27-byte junk chunk is followed by 28 bytes, pad included, and a chunk declared -1 long is
  // stepped over as if empty; in both the data chunk right after still loads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Source s(c.bytes);
    ZAudioBuffer b;
    b.LoadWAV(s);
    ASSERT_EQ(b.GetChannelCount(), c.channels);
    ASSERT_EQ(b.GetLength(), c.length);
    EXPECT_EQ(b.GetChannel(0)[0], c.first);
    EXPECT_EQ(b.GetChannel(c.channels - 1)[c.length - 1], c.last);
  }
  // The 24 bytes after the 16 of a 40-byte chunk are stepped over.
  Source forty(WAV().Fmt(1, 1, 44100, 16, 40, Bytes(24, 0x55)).Data(pcm).b);
  ZAudioBuffer b;
  b.LoadWAV(forty);
  EXPECT_EQ(b.GetLength(), 4);
  // Bits and rate come from the standard fields, not from the 0x55 filler that follows them.
  EXPECT_EQ(b.GetBits(), 16);
  EXPECT_EQ(b.GetSampleRate(), 44100.0);
}

TEST(ZAudioBufferWAV, DamagedFilesFail) {
  const std::vector<int16_t> pcm = {1, 2, 3, 4};
  // Declares 1,000,000 data bytes but carries only 4.
  Bytes longData = WAV().Fmt(1, 1, 44100, 16).Chunk("data", 1000000, {1, 2, 3, 4}).b;
  // A data chunk before fmt reports a missing format chunk, so fmt must come first; a -3 chunk
  // length is refused even though -1 is stepped over.
  const struct {
    Bytes bytes;
    std::string message;
  } cases[] = {
      {Bytes{'R', 'I', 'F', 'F'}, "No WAVe header found."},
      {WAV().Chunk("fmt ", 1, {}).b, "No format chunk found."},
      {WAV().Fmt(2, 1, 44100, 16).Data(pcm).b, "Invalid WAVe file format tag contents."},
      {WAV().Fmt(1, 0, 44100, 16).Data(pcm).b, "Invalid WAVe file format tag contents."},
      {WAV().Fmt(1, 1, 44100, 4).Data(pcm).b, "Invalid WAVe file format tag contents."},
      {WAV().Fmt(1, 1, 0, 16).Data(pcm).b, "Invalid WAVe file format tag contents."},
      {WAV().Fmt(1, 1, 44100, 16, 10).Data(pcm).b, "Invalid WAVe file format tag contents."},
      {WAV().Fmt(1, 1, 44100, 16).Chunk("junk", -3, {}).Data(pcm).b, "Invalid unknown chunk length."},
      {WAV().Fmt(1, 1, 44100, 16).Chunk("data", 0, {}).b, "Invalid data chunk length."},
      {WAV().Data(pcm).Fmt(1, 1, 44100, 16).b, "No format chunk found."},
      {WAV().Fmt(1, 1, 44100, 16).Chunk("junk", 4, {0, 0, 0, 0}).b, "No data chunk found."},
      {longData, "Could not load WAV samples."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Source s(c.bytes);
    ZAudioBuffer b;
    EXPECT_EQ(CatchZ([&] { b.LoadWAV(s); }), (ZCaught{Contents + c.message, 256}));
  }
  Bytes notWave = WAV().b;
  // Byte 8 is the first letter of the form type, turning "WAVE" into "XAVE"; only the message is
  // compared here.
  notWave[8] = 'X';
  Source s(notWave);
  ZAudioBuffer b;
  EXPECT_EQ(CatchZ([&] { b.LoadWAV(s); }).Message, Contents + "Note a WAVe file.");
}

// Nine header words 100..108, except word 7 which holds the loop count, then six loop words
// 200..205, cut or zero-padded to length: 60 bytes hold both parts, 36 only the header.
Bytes Sampler(uint32_t loops, int length) {
  Bytes d;
  for (uint32_t i = 0; i < 9; ++i) LE(d, i == 7 ? loops : 100 + i, 4);
  for (uint32_t i = 0; i < 6; ++i) LE(d, 200 + i, 4);
  d.resize(size_t(length));
  return d;
}

TEST(ZWAVCustomChunks, KeepsExtraChunks) {
  const std::vector<int16_t> pcm = {1, 2, 3};
  // Only inst, smpl and "odd " are kept, in that order; fmt and data are not, "big " declares 2
  // MiB with nothing behind it, and "lost" after it is not kept either.
  Source s(WAV()
               .Fmt(1, 1, 44100, 16)
               .Chunk("inst", 7, {60, 0, 0, 0, 127, 1, 127, 0})
               .Data(pcm)  // 6 bytes: even, no pad
               .Chunk("smpl", 60, Sampler(1, 60))
               .Chunk("odd ", 3, {1, 2, 3, 0})
               .Chunk("big ", 2 * 1048576, {})
               .Chunk("lost", 4, {0, 0, 0, 0})
               .b);
  ZWAVCustomChunks chunks;
  chunks.Load(s);
  ASSERT_EQ(chunks.GetChunks().size(), 3u);
  // Stored chunks include their header with an odd length rounded up: inst becomes 8 long, and the
  // 3-byte "odd " chunk takes 8 + 4 = 12 bytes.
  EXPECT_EQ(std::memcmp(chunks.GetChunks()[0].GetData(), "inst\x08\0\0\0", 8), 0);
  EXPECT_EQ(chunks.GetChunks()[2].GetSize(), 12);
  EXPECT_TRUE(chunks.HasInstrument());
  // GetInstrument indexes the chunk body, whose fifth byte is 127.
  EXPECT_EQ(chunks.GetInstrument()[4], 127);
  ASSERT_TRUE(chunks.HasSampler());
  ASSERT_TRUE(chunks.HasLoop());
  // Header word 0 and loop word 5 read back as Sampler wrote them, 100 and 205.
  EXPECT_EQ(chunks.GetSamplerHeader()[0], 100u);
  EXPECT_EQ(chunks.GetFirstLoop()[5], 205u);

  // A 36-byte sampler chunk that names a loop copies no loop bytes.
  Source shortSmpl(WAV().Fmt(1, 1, 44100, 16).Data(pcm).Chunk("smpl", 36, Sampler(1, 36)).b);
  ZWAVCustomChunks other;
  other.Load(shortSmpl);
  EXPECT_TRUE(other.HasLoop());
  EXPECT_EQ(other.GetFirstLoop()[0], 0u);

  // An odd data chunk keeps its pad byte, so the chunk after it survives;
  // unread bytes of a short chunk are zero.
  Source odd(WAV()
                 .Fmt(1, 1, 44100, 8)
                 .Chunk("data", 3, {1, 2, 3, 0})
                 .Chunk("cut ", 8, {9, 9})
                 .b);
  other.Load(odd);
  ASSERT_EQ(other.GetChunks().size(), 1u);
  const uint8_t expected[] = {'c', 'u', 't', ' ', 8, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(other.GetChunks()[0].GetData(), expected, 16), 0);
  EXPECT_EQ(odd.GetPosition(), 12 + 24 + 4);

  Source broken(WAV().Chunk("junk", -1, {}).b);
  // A file holding only a chunk declared -1 long makes Load throw rather than return an empty
  // list.
  EXPECT_EQ(CatchZ([&] { other.Load(broken); }).Message, Contents + "The file format seems to be broken.");
}

// An AIFF or AIFC file with a COMM chunk and sample bytes.
Bytes AIFF(const char* form, int channels, int bits, const Bytes& rate, const char* compression,
           const Bytes& samples, uint32_t offset = 0) {
  // Every size is big-endian and the COMM frame count is written as 0, yet the loads below return
  // frames, so the length follows the SSND data.
  Bytes b;
  Tag(b, "FORM");
  BE(b, 0, 4);
  Tag(b, form);
  Tag(b, "COMM");
  // COMM fields are channels 2, frames 4, bits 2 and the 10-byte rate, 18 bytes; the 4-byte
  // compression type makes 22.
  BE(b, compression ? 22 : 18, 4);
  BE(b, uint32_t(channels), 2);
  BE(b, 0, 4);
  BE(b, uint32_t(bits), 2);
  b.insert(b.end(), rate.begin(), rate.end());
  if (compression) Tag(b, compression);
  Tag(b, "SSND");
  // The SSND size counts its 8 bytes of offset and block-size fields, the offset filler and the
  // samples; the filler is 0xEE, so reading it as samples would change the first value.
  BE(b, uint32_t(samples.size() + 8 + offset), 4);
  BE(b, offset, 4);
  BE(b, 0, 4);
  b.insert(b.end(), offset, 0xEE);
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

// Ten-byte rate field; every case built with it expects a sample rate of 44100.
const Bytes Rate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

TEST(ZAudioBufferAIFF, EncodingsAndByteOrder) {
  const float half = 0.5f;
  uint32_t halfBits;
  std::memcpy(&halfBits, &half, 4);
  Bytes fl32;
  BE(fl32, halfBits, 4);
  // sowt holds 16-bit samples byte-swapped, 8-bit AIFF samples are signed (0x81 gives -127/127 =
  // -1), 24-bit values use the 1.1920930e-07 scale, and 0xC0000000 is -2^30, giving -0.5.
  const struct {
    const char* name;
    Bytes bytes;
    int bits;
    float first;
  } cases[] = {
      {"16-bit", AIFF("AIFF", 1, 16, Rate44100, nullptr, {0x80, 0x00, 0x7F, 0xFF}), 16, -32768 * 3.0518509e-05f},
      {"sowt", AIFF("AIFC", 1, 16, Rate44100, "sowt", {0x00, 0x80, 0xFF, 0x7F}), 16, -32768 * 3.0518509e-05f},
      {"24-bit", AIFF("AIFF", 1, 24, Rate44100, nullptr, {0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF}), 24,
       -8388608 * 1.1920930e-07f},
      {"32-bit integer", AIFF("AIFF", 1, 32, Rate44100, nullptr, {0xC0, 0, 0, 0}), 32, -0.5f},
      {"fl32", AIFF("AIFC", 1, 32, Rate44100, "fl32", fl32), 32, 0.5f},
      {"8-bit signed", AIFF("AIFF", 1, 8, Rate44100, nullptr, {0x81, 0x7F}), 8, -1.0f},
      {"offset 8", AIFF("AIFF", 1, 16, Rate44100, nullptr, {0x80, 0x00, 0x7F, 0xFF}, 8), 16,
       -32768 * 3.0518509e-05f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Source s(c.bytes);
    ZAudioBuffer b;
    b.LoadAIFF(s);
    EXPECT_EQ(b.GetSampleRate(), 44100.0);
    EXPECT_EQ(b.GetBits(), c.bits);
    ASSERT_GE(b.GetLength(), 1);
    EXPECT_FLOAT_EQ(b.GetChannel(0)[0], c.first);
  }
  // An empty sound chunk gives an empty buffer.
  Source empty(AIFF("AIFF", 2, 16, Rate44100, nullptr, {}));
  ZAudioBuffer b;
  b.LoadAIFF(empty);
  EXPECT_EQ(b.GetLength(), 0);

  // An odd chunk carries its pad byte.
  Bytes padded = AIFF("AIFF", 1, 16, Rate44100, nullptr, {0x40, 0x00});
  // A NAME chunk of length 3 plus its pad byte, inserted at offset 12 between the form type and
  // COMM, so reaching COMM takes a step of 4 bytes, not 3.
  const uint8_t name[] = {'N', 'A', 'M', 'E', 0, 0, 0, 3, 'a', 'b', 'c', 0};
  padded.insert(padded.begin() + 12, name, name + 12);
  Source s(padded);
  b.LoadAIFF(s);
  EXPECT_FLOAT_EQ(b.GetChannel(0)[0], 16384 * 3.0518509e-05f);
}

TEST(ZAudioBufferAIFF, DamagedFilesFail) {
  // Only a FORM header and an SSND chunk, with no COMM before it.
  Bytes ssndFirst = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F', 'S', 'S', 'N', 'D', 0, 0, 0, 10, 0, 0,
                     0,   0,   0,   0,   0, 0, 0, 0};
  Bytes shortComm = AIFF("AIFF", 1, 16, Rate44100, nullptr, {0, 0});
  // Byte 19 is the low byte of the COMM size (bytes 16-19), set to 10, less than the 18 bytes of
  // its fields.
  shortComm[19] = 10;
  Bytes negative = AIFF("AIFF", 1, 16, Rate44100, nullptr, {0, 0});
  // Byte 16 is the high byte of the COMM size, making it negative as a signed 32-bit value.
  negative[16] = 0xFF;
  Bytes huge = AIFF("AIFF", 1, 16, Rate44100, nullptr, {0, 0});
  huge[42] = 0x7F;  // SSND size
  // Bad form type, rate or COMM size report a non-AIFF stream; zero channels, a missing COMM or an
  // oversized SSND report unloadable samples; 12 bits surfaces the unprefixed Convert error.
  const struct {
    Bytes bytes;
    ZCaught error;
  } cases[] = {
      {AIFF("AIFX", 1, 16, Rate44100, nullptr, {0, 0}), {Contents + "The stream is not an AIFF standard file.", 256}},
      {AIFF("AIFF", 1, 16, {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr, {0, 0}),
       {Contents + "The stream is not an AIFF standard file.", 256}},
      {AIFF("AIFF", 1, 16, Bytes(10, 0), nullptr, {0, 0}), {Contents + "The stream is not an AIFF standard file.", 256}},
      {shortComm, {Contents + "The stream is not an AIFF standard file.", 256}},
      {negative, {Contents + "The stream is not an AIFF standard file.", 256}},
      {AIFF("AIFF", 0, 16, Rate44100, nullptr, {0, 0}), {Contents + "Could not load AIFF samples.", 256}},
      {ssndFirst, {Contents + "Could not load AIFF samples.", 256}},
      {huge, {Contents + "Could not load AIFF samples.", 256}},
      {AIFF("AIFF", 1, 12, Rate44100, nullptr, {0, 0}), {"Invalid source bitrate.", 0}},
      {Bytes{'F', 'O', 'R', 'M', 0}, {"Could not read the required data from stream.", 256}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.Message);
    Source s(c.bytes);
    ZAudioBuffer b;
    EXPECT_EQ(CatchZ([&] { b.LoadAIFF(s); }), c.error);
  }
}

TEST(ZAudioBufferMP3, NoFrameFails) {
  ZAudioBuffer b;
  // An empty stream and 3000 bytes of 0x55 both give the MP3 error with code 0.
  for (const Bytes& bytes : {Bytes{}, Bytes(3000, 0x55)}) {
    Source s(bytes);
    EXPECT_EQ(CatchZ([&] { b.LoadMP3(s); }), (ZCaught{"Could not load MP3 file.", 0}));
  }
}

// A stream that turns stereo after 0.2 s of mono (tools/gen_mp3_channel_switch.sh):
// the mono frames feed both channels, the stereo ones keep their right channel
// (silent here).
TEST(ZAudioBufferMP3, MonoFramesFeedBothChannelsWhenTheStreamTurnsStereo) {
  ZAudioBuffer b;
  b.LoadMP3(ZStringT<60>((std::string(VANDRELL_TESTS_DIR) + "/data/fixtures/mp3/mono_then_stereo.mp3").c_str()));
  ASSERT_EQ(b.GetChannelCount(), 2);
  EXPECT_EQ(b.GetSampleRate(), 44100.0);
  // 0.2 s at 44100 Hz is 8820 frames; the file must hold more than twice that for the mono and
  // stereo windows below to fit.
  ASSERT_GT(b.GetLength(), 2 * 8820);
  // Root mean square of channel c over frames from to to - 1.
  const auto rms = [&](int c, int from, int to) {
    double sum = 0;
    for (int i = from; i < to; ++i) sum += double(b.GetChannel(c)[i]) * b.GetChannel(c)[i];
    return std::sqrt(sum / (to - from));
  };
  // The first 8000 frames lie inside the mono part, where both channels hold identical values.
  for (int i = 0; i < 8000; ++i) ASSERT_EQ(b.GetChannel(0)[i], b.GetChannel(1)[i]) << i;
  // The right channel is loud in the mono part, so mono frames were copied into it rather than
  // left silent.
  EXPECT_GT(rms(1, 2000, 8000), 0.3);
  const int end = b.GetLength();
  // These windows end 2000 frames before the end, inside the stereo part: left loud, right near
  // silent.
  EXPECT_GT(rms(0, end - 7000, end - 2000), 0.3);
  EXPECT_LT(rms(1, end - 7000, end - 2000), 0.001);
}

// A file in the temporary folder, removed at the end of the test.
struct TempFile {
  std::string Path;
  // Path is TempDir() joined directly to name; the destructor deletes the file when the TempFile
  // leaves scope.
  TempFile(const std::string& name, const Bytes& bytes) {
    Path = testing::TempDir() + name;
    FILE* f = std::fopen(Path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~TempFile() { std::remove(Path.c_str()); }
  ZStringT<60> Name() const { return ZStringT<60>(Path.c_str()); }
};

TEST(ZAudioBufferLoad, ChoosesTheReader) {
  ZAudioBuffer b;
  // The ".dat" name names no format, yet the ZAF header is recognised: 2147483647 with scale 1
  // reads as 1.0.
  TempFile zaf("x.dat", ZAF(32000, 1, 2, 1.0f, {0, 2147483647}));
  b.Load(zaf.Name());
  EXPECT_EQ(b.GetSampleRate(), 32000.0);
  EXPECT_EQ(b.GetChannel(0)[1], 1.0f);

  TempFile notes("notes.txt", Bytes(100, 'a'));
  // 100 bytes of 'a' under ".txt" match no reader, and the message names the full path.
  EXPECT_EQ(CatchZ([&] { b.Load(notes.Name()); }), (ZCaught{"Unknown audio format " + notes.Path + ".", 0}));

  const std::vector<int16_t> pcm = {16384, 0};
  // The uppercase ".WAV" name still loads as WAV, and the inst chunk reaches the buffer's custom
  // chunks.
  TempFile wav("Song.WAV", WAV().Fmt(1, 1, 22050, 16).Chunk("inst", 8, Bytes(8, 1)).Data(pcm).b);
  b.Load(wav.Name());
  EXPECT_EQ(b.GetSampleRate(), 22050.0);
  ASSERT_NE(b.GetCustomChunks(), nullptr);
  EXPECT_TRUE(b.GetCustomChunks()->HasInstrument());

  TempFile aifc("take.aifc", AIFF("AIFC", 1, 16, Rate44100, "sowt", {0x00, 0x40}));
  b.Load(aifc.Name());
  // Loading the AIFC into the same buffer drops the custom chunks the WAV load left.
  EXPECT_EQ(b.GetCustomChunks(), nullptr);
  EXPECT_FLOAT_EQ(b.GetChannel(0)[0], 16384 * 3.0518509e-05f);

  // A ".zaf" that is damaged reports the reader's own message.
  TempFile bad("bad.zaf", Bytes(10, 0));
  // Ten zero bytes fall short of the 60-byte header.
  EXPECT_EQ(CatchZ([&] { b.Load(bad.Name()); }).Message, Contents + "No ZAF header found.");
}

}  // namespace
}  // namespace ZAudioFileReadersTests
