#pragma once
// ZAudioBuffer: planar float channels of one length with a sample rate. A
// buffer owns its channel blocks (each with one zero guard sample before
// sample 0 and three after the last) or is attached to memory of someone
// else, which it never frees.
//
// Threads: no lock; one thread changes a buffer at a time. Everything here
// may allocate and throws ZException on failure ("Out of memory.", the FLAC
// messages below).
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZTypes.h"

class ZStream;

class ZAudioBuffer {
public:
  ZAudioBuffer() = default;
  ~ZAudioBuffer();
  ZAudioBuffer(const ZAudioBuffer&) = delete;
  ZAudioBuffer& operator=(const ZAudioBuffer&) = delete;

  // Frees owned channels (attached ones are forgotten); length 0. Channel
  // count, rate, bits and file name keep their values.
  void Clear();
  // Channels of length samples (uninitialised, guards zeroed); nothing
  // happens when both are unchanged. The rate stays.
  void Allocate(int channels, int length);
  void AllocateChannel(int index, int length);
  // Reallocates when channels, length or the rate (by 1e-10) changed; then
  // zeroes the samples when zero is set.
  void Create(int channels, double rate, int length, char zero);
  // Uses the caller's arrays (sample i of channel c at arrays[c][offset + i]).
  void Attach(float** arrays, int count, int length, int offset);
  // A view of other's channels from offset on, at most maxLength long.
  void Attach(ZAudioBuffer& other, int maxLength, int offset);
  // Forgets attached channels without freeing them.
  void Detach();

  // Every channel resampled to exactly length frames; sinc: the windowed-
  // sinc interpolator; scale: samples times the length ratio. The unfiltered
  // path is not built here yet: it throws "Resampling without the
  // interpolator is not available.".
  void ResampleToLength(int length, char sinc, char scale);

  // Decodes a FLAC stream; the buffer changes only after a successful
  // decode. Stops with "Could not load FLAC file." when the stream is not
  // FLAC, is damaged, has more than sampleLimit frames, or lies outside 8 ..
  // 64 bits, 11000 .. 9999999 Hz or 1 .. 8 channels.
  void LoadFLAC(ZStream& stream, int sampleLimit);
  // The last LoadFLAC stopped because the stream held more than its sample
  // limit (the stream itself decoded).
  bool FLACStoppedAtLimit() const { return mFLACStoppedAtLimit; }
  // Encodes the whole buffer as FLAC (16-bit below 24 bits, else 24-bit).
  void SaveFLAC(ZStream& stream);

  int GetChannelCount() const { return mChannelCount; }
  int GetLength() const { return mLength; }
  double GetSampleRate() const { return mSampleRate; }
  void SetSampleRate(double rate) { mSampleRate = rate; }
  int GetBits() const { return mBits; }
  void SetBits(int bits) { mBits = bits; }
  bool IsAttached() const { return mAttached; }
  float* GetChannel(int index) { return mSamples[index]; }
  const float* GetChannel(int index) const { return mSamples[index]; }

  ZStringT<60> FileName;

private:
  // Takes over the blocks of a buffer built by an operation.
  void TakeOver(ZAudioBuffer& temporary);

  ZStaticList<float*, 0> mSamples;
  ZStaticList<float*, 0> mBlocks;
  int32 mLength = 0;
  double mSampleRate = 48000.0;
  int32 mChannelCount = 0;
  int32 mBits = 32;
  bool mAttached = false;
  bool mFLACStoppedAtLimit = false;
};
