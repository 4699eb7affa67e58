#include "audiofiles/ZWAVReader.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "audiofiles/ZAudioBuffer.h"
#include "audiofiles/ZAudioFileErrors.h"
#include "data/ZFileStream.h"
#include "data/ZStream.h"

namespace {
// Reads exactly count bytes or fails with reason.
void ZWAVReadOrThrow(ZStream& stream, void* data, int64 count, const char* reason) {
  if (stream.Read(data, count) != count) ZAudioFileThrowContents(reason);
}

// The 12-byte RIFF header, shared by both walks.
void ZWAVCheckHeader(ZStream& stream) {
  uint8 header[12];
  ZWAVReadOrThrow(stream, header, 12, "No WAVe header found.");
  if (std::memcmp(header, "RIFF", 4) != 0) ZAudioFileThrowContents("The stream is not a RIFF standard file.");
  if (std::memcmp(header + 8, "WAVE", 4) != 0) ZAudioFileThrowContents("Note a WAVe file.");
}

constexpr uint16 ZWAVTagPCM = 1;
constexpr uint16 ZWAVTagFloat = 3;
constexpr uint16 ZWAVTagExtensible = 0xFFFE;
}  // namespace

void ZWAVReader::Initialize(ZStream& stream) {
  mReadBuffer.clear();
  mReadBuffer.shrink_to_fit();
  mStream = nullptr;
  mHasFormat = false;
  ZWAVCheckHeader(stream);
  if (stream.Eof()) return;
  for (;;) {
    uint8 id[4];
    ZWAVReadOrThrow(stream, id, 4, "No chunk identifier found.");
    if (std::memcmp(id, "fmt ", 4) == 0) {
      uint8 f[20];
      ZWAVReadOrThrow(stream, f, 20, "No format chunk found.");
      const int32 length = int32(ZAudioFileLE32(f));
      const uint16 tag = ZAudioFileLE16(f + 4);
      // A length below the 16 bytes just read would move backwards.
      if (length < 16 || (tag != ZWAVTagPCM && tag != ZWAVTagFloat && tag != ZWAVTagExtensible))
        ZAudioFileThrowContents("Invalid WAVe file format tag contents.");
      mChannels = int16(ZAudioFileLE16(f + 6));
      mSampleRate = int32(ZAudioFileLE32(f + 8));
      mBits = int16(ZAudioFileLE16(f + 18));
      if (mChannels < 1 || mBits < 8 || mSampleRate < 1)
        ZAudioFileThrowContents("Invalid WAVe file format tag contents.");
      mFloatFormat = tag == ZWAVTagFloat;
      // The rest of the chunk with its pad byte.
      int64 skip = ((int64(length) - 15) / 2) * 2;
      if (tag == ZWAVTagExtensible && length >= 40) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose
        // first two bytes are the plain tag.
        uint8 ext[24];
        ZWAVReadOrThrow(stream, ext, 24, "No format chunk found.");
        mFloatFormat = ZAudioFileLE16(ext + 8) == ZWAVTagFloat;
        skip -= 24;
      }
      mHasFormat = true;
      stream.Seek(skip, ZStream::Current);
    } else if (std::memcmp(id, "data", 4) == 0) {
      uint8 l[4];
      ZWAVReadOrThrow(stream, l, 4, "No data chunk length found.");
      const int32 length = int32(ZAudioFileLE32(l));
      if (length <= 0) ZAudioFileThrowContents("Invalid data chunk length.");
      if (!mHasFormat) ZAudioFileThrowContents("No format chunk found.");
      mDataLength = mRemaining = length;
      mStream = &stream;
      return;
    } else {
      uint8 l[4];
      ZWAVReadOrThrow(stream, l, 4, "No unknown chunk length found.");
      const int32 length = int32(ZAudioFileLE32(l));
      if (length <= -3) ZAudioFileThrowContents("Invalid unknown chunk length.");
      if (length > 0) stream.Seek((int64(length) + 1) & ~int64(1), ZStream::Current);
    }
    if (stream.Eof()) return;
  }
}

void ZWAVReader::Read(ZAudioBuffer& buffer) {
  if (mRemaining == 0 || !mStream) {
    buffer.Clear();
    return;
  }
  const int64 frameBytes = int64(mChannels) * (mBits / 8);
  int64 size = frameBytes * buffer.GetLength();
  if (size > mRemaining) size = mRemaining;
  if (int64(mReadBuffer.size()) < size) mReadBuffer.resize(size_t(size));
  if (mStream->Read(mReadBuffer.data(), size) != size) ZAudioFileThrowContents("Could not load WAV samples.");
  buffer.Convert(mReadBuffer.data(), size, mBits, buffer.GetChannelCount(), char(mFloatFormat == 1),
                 mChannels - buffer.GetChannelCount(), 0);
  mRemaining -= int32(size);
}

void ZWAVCustomChunks::Load(ZStream& stream) {
  mChunks.clear();
  ZWAVCheckHeader(stream);
  int64 dataPosition = -1;
  while (!stream.Eof()) {
    uint8 id[4];
    ZWAVReadOrThrow(stream, id, 4, "No chunk identifier found.");
    const bool isData = std::memcmp(id, "data", 4) == 0;
    if (isData) dataPosition = stream.GetPosition();
    uint8 l[4];
    ZWAVReadOrThrow(stream, l, 4, "No unknown chunk length found.");
    int32 length = int32(ZAudioFileLE32(l));
    if (length < 0) ZAudioFileThrowContents("The file format seems to be broken.");
    // Every chunk, the data one included, carries its pad byte.
    const int64 rounded = (int64(length) + 1) & ~int64(1);
    if (isData || std::memcmp(id, "fmt ", 4) == 0) {
      stream.Seek(rounded, ZStream::Current);
      continue;
    }
    if (rounded >= 1048577) break;
    ZBuffer chunk;
    chunk.Allocate(rounded + 8);
    uint8* p = chunk.GetData();
    std::memcpy(p, id, 4);
    const uint32 stored = uint32(rounded);
    for (int i = 0; i < 4; ++i) p[4 + i] = uint8(stored >> (8 * i));
    const int64 got = stream.Read(p + 8, rounded);
    std::memset(p + 8 + (got > 0 ? got : 0), 0, size_t(rounded - (got > 0 ? got : 0)));
    mChunks.push_back(std::move(chunk));
    const uint8* data = mChunks.back().GetData() + 8;
    if (std::memcmp(id, "smpl", 4) == 0) {
      const int64 n = rounded < 36 ? rounded : 36;
      std::memset(mSamplerHeader, 0, sizeof mSamplerHeader);
      for (int64 i = 0; i < n / 4; ++i) mSamplerHeader[i] = ZAudioFileLE32(data + 4 * i);
      mHasSampler = true;
      if (mSamplerHeader[7] != 0) {
        std::memset(mFirstLoop, 0, sizeof mFirstLoop);
        const int64 end = rounded < 60 ? rounded : 60;
        for (int64 i = 36; i + 4 <= end; i += 4) mFirstLoop[(i - 36) / 4] = ZAudioFileLE32(data + i);
        mHasLoop = true;
      }
    } else if (std::memcmp(id, "inst", 4) == 0) {
      std::memcpy(mInstrument, data, size_t(rounded < 7 ? rounded : 7));
      mHasInstrument = true;
    }
  }
  if (dataPosition >= 0) stream.Seek(dataPosition, ZStream::Begin);
}

void ZAudioBuffer::LoadWAV(ZStream& stream) {
  Clear();
  ZWAVReader reader;
  reader.Initialize(stream);
  if (!reader.HasData()) ZAudioFileThrowContents("No data chunk found.");
  const int64 frameBytes = int64(reader.GetChannels()) * (reader.GetBits() / 8);
  const int32 length = int32(reader.GetDataLength() / frameBytes);
  // The data length sizes the allocation: it must be in the stream.
  const int64 left = ZAudioFileRemaining(stream);
  if (left >= 0 && left < int64(length) * frameBytes) ZAudioFileThrowContents("Could not load WAV samples.");
  mBits = reader.GetBits();
  const double rate = double(reader.GetSampleRate());
  if (reader.GetChannels() != mChannelCount || length != mLength || std::fabs(rate - mSampleRate) >= 1e-10) {
    Clear();
    mSampleRate = rate;
    Allocate(reader.GetChannels(), length);
  }
  reader.Read(*this);
}

void ZAudioBuffer::LoadWAV(const ZStringT<60>& path) {
  ZFileStream stream(path, ZFileStream::ModeRead);
  LoadWAV(stream);
  auto chunks = std::make_unique<ZWAVCustomChunks>();
  ZWAVCustomChunks* kept = chunks.get();
  mCustomChunks = std::move(chunks);
  // The samples are loaded; extra chunks are a bonus that never fails it.
  try {
    stream.Seek(0, ZStream::Begin);
    kept->Load(stream);
  } catch (const ZException&) {
  } catch (...) {
    ZReportSystemException("Load custom chunks");
  }
}
