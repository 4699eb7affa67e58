#pragma once
// RIFF WAVE reading: ZWAVReader finds the format and the sample data and
// streams samples into a ZAudioBuffer; ZWAVCustomChunks walks the file again
// and keeps every chunk that is neither format nor data, decoding the
// sampler ("smpl") and instrument ("inst") records.
//
// Threads: none shared; one thread uses an object at a time. Failures are
// ZException code 256, "Invalid file contents. " followed by the reason.
#include <vector>

#include "core/ZTypes.h"
#include "data/ZBuffer.h"

class ZAudioBuffer;
class ZStream;

class ZWAVReader {
public:
  ZWAVReader() = default;
  ZWAVReader(const ZWAVReader&) = delete;
  ZWAVReader& operator=(const ZWAVReader&) = delete;

  // Walks the header and chunks up to the first sample byte. Without a data
  // chunk the reader keeps no stream (HasData false).
  void Initialize(ZStream& stream);
  // Reads as many whole frames as the buffer's length holds (at most the
  // remaining data) into it.
  void Read(ZAudioBuffer& buffer);

  bool HasData() const { return mStream != nullptr; }
  bool HasFormat() const { return mHasFormat; }
  int GetChannels() const { return mChannels; }
  int GetBits() const { return mBits; }
  int GetSampleRate() const { return mSampleRate; }
  int GetDataLength() const { return mDataLength; }
  bool IsFloat() const { return mFloatFormat != 0; }

private:
  int32 mFloatFormat = 0;
  ZStream* mStream = nullptr;
  int32 mChannels = 0;
  int32 mBits = 0;
  int32 mDataLength = 0;
  int32 mRemaining = 0;
  int32 mSampleRate = 0;
  std::vector<uint8> mReadBuffer;
  bool mHasFormat = false;
};

class ZWAVCustomChunks {
public:
  // Walks the whole file from the stream's start and keeps the extra
  // chunks, each as identifier, length rounded up to even, then its bytes
  // (unread bytes of a short chunk are zero). A chunk of 1 MiB + 1 or more
  // ends the walk. The stream ends at the data chunk's length field when
  // one was seen.
  void Load(ZStream& stream);

  const std::vector<ZBuffer>& GetChunks() const { return mChunks; }
  bool HasInstrument() const { return mHasInstrument; }
  bool HasSampler() const { return mHasSampler; }
  bool HasLoop() const { return mHasLoop; }
  // unshifted note, fine tune, gain, low/high note, low/high velocity
  const uint8* GetInstrument() const { return mInstrument; }
  // manufacturer, product, period, unity note, pitch fraction, SMPTE
  // format and offset, loop count, sampler data size
  const uint32* GetSamplerHeader() const { return mSamplerHeader; }
  // cue point, type, start, end, fraction, play count
  const uint32* GetFirstLoop() const { return mFirstLoop; }

private:
  std::vector<ZBuffer> mChunks;
  bool mHasInstrument = false;
  bool mHasSampler = false;
  bool mHasLoop = false;
  uint8 mInstrument[7] = {};
  uint32 mSamplerHeader[9] = {};
  uint32 mFirstLoop[6] = {};
};
