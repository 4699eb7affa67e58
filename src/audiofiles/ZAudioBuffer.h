#pragma once
// ZAudioBuffer: planar float channels of one length with a sample rate. A
// buffer owns its channel blocks (each with one zero guard sample before
// sample 0 and three after the last) or is attached to memory of someone
// else, which it never frees.
//
// Threads: no lock; one thread changes a buffer at a time. Everything here
// may allocate and throws ZException on failure ("Out of memory.", the FLAC
// messages below).
#include "core/ZString.h"
#include <memory>

#include "audiofiles/ZWAVReader.h"
#include "core/ZList.h"
#include "core/ZTypes.h"
#include "graphics/ZColor.h"

class ZStream;
class ZBitmap;
class ZEnvelopeComputer;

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
  // sinc interpolator, else the cubic stretch; scale: samples times the
  // length ratio.
  void ResampleToLength(int length, char sinc, char scale);
  // Fills count samples of every channel from offset on with source read
  // at position, position + step, ... (cubic interpolation; the source's
  // guard samples are read), times gain or the envelope's values, panned
  // and widened for two channels; add mixes in. Returns the source position
  // after the last output. Outputs before the source's start or past its
  // end are 0 (left alone with add). Allocates nothing for count <= 1024
  // pieces; the caller keeps offset + count within this buffer.
  double TransferStretch(int offset, int count, ZAudioBuffer& source, double position, double step, float gain,
                         float pan, float width, ZEnvelopeComputer* envelope, char add);

  // Decodes a FLAC stream; the buffer changes only after a successful
  // decode. Stops with "Could not load FLAC file." when the stream is not
  // FLAC, is damaged (its MD5 signature, when not all zero, disagrees with
  // the audio), has more than sampleLimit frames, or lies outside 8 .. 64
  // bits, 11000 .. 9999999 Hz or 1 .. 8 channels. Starts a thread of its own
  // for the signature while it decodes.
  void LoadFLAC(ZStream& stream, int sampleLimit);
  // The last LoadFLAC stopped because the stream held more than its sample
  // limit (the stream itself decoded).
  bool FLACStoppedAtLimit() const { return mFLACStoppedAtLimit; }
  void LoadFLAC(const ZStringT<60>& path, int sampleLimit);
  // Encodes the whole buffer as FLAC (16-bit below 24 bits, else 24-bit);
  // samples are clipped to -1 .. +1 first.
  void SaveFLAC(ZStream& stream);

  // The readers below start with Clear and throw ZException: code 256 with
  // "Invalid file contents. ..." for damaged data, the stream's own errors
  // otherwise. A header that promises more bytes than the stream holds is
  // refused before anything is allocated.
  void LoadZAF(ZStream& stream);
  void LoadZAF(const ZStringT<60>& path);
  void LoadWAV(ZStream& stream);
  // Also keeps the file's extra chunks (GetCustomChunks); a failure there
  // never fails the load.
  void LoadWAV(const ZStringT<60>& path);
  void LoadAIFF(ZStream& stream);
  void LoadAIFF(const ZStringT<60>& path);
  // MPEG audio layers I..III; damaged frames are skipped. A stream without
  // any frame fails "Could not load MP3 file.".
  void LoadMP3(ZStream& stream);
  void LoadMP3(const ZStringT<60>& path);
  // Chooses the reader by extension, else the system decoder, else tries
  // the readers in turn ("Unknown audio format {path}.", "Empty audio file.").
  void Load(const ZStringT<60>& path);
  // The system decoder (libsndfile here); MPEG is refused.
  void LoadOSX(const ZStringT<60>& path);
  // Interleaved little-endian samples of channels + skip per frame into
  // channels channels from sample offset on (offset <= 0 allocates).
  // bits 8, 16, 24, 32, 64, else "Invalid source bitrate.".
  void Convert(const void* source, int64 bytes, int bits, int channels, char isFloat, int skip, int offset);

  // Extra chunks of the WAV file last loaded by name, or null.
  const ZWAVCustomChunks* GetCustomChunks() const { return mCustomChunks.get(); }

  // The value transform of the waveform picture: dBLR1 maps -80 .. 0 dB and
  // dBLR0 -120 .. 0 dB onto 0 .. 1; other values draw as None.
  struct BitmapTransformation {
    enum Enum {
      AudioSampleTransformNone = 0,
      AudioSampleTransformAbs = 1,
      AudioSampleTransformSqr = 2,
      AudioSampleTransformdBLR1 = 3,
      AudioSampleTransformdBLR0 = 4,
    };
  };
  // Blends samples from .. to (both included, within the buffer; a range
  // outside it draws nothing) of every channel onto bitmap as a waveform:
  // an anti-aliased polyline when the range has fewer steps than the time
  // axis has pixels, else a min-max column per pixel. min and max are the
  // transformed values at the far and near edge of the amplitude axis;
  // even channels use colour1, odd ones colour2. Time runs left to right,
  // or with vertical bottom to top. Throws "Bitmap is not initialized." for
  // an empty bitmap; allocates nothing.
  void CreateBitmap(ZBitmap& bitmap, char vertical, int from, int to, double min, double max, ZColor colour1,
                    ZColor colour2, BitmapTransformation::Enum transform) const;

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
  std::unique_ptr<ZWAVCustomChunks> mCustomChunks;
};
