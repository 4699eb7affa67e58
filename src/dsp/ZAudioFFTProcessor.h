#pragma once
// Overlap-add analysis and resynthesis in windowed FFT frames, for several
// input and output busses at once.
//
// Frame geometry: e = trunc(overlap x N), limited to 0 ... N - 1, overlap
// samples; the hop is N - e. Whatever the block sizes, the output is the
// resynthesised input delayed by exactly N samples.
//
// Threads: the owner writes the settings, then calls Actualise (and Reset)
// on its set-up path; these allocate, size the FFT (planning under the
// process-wide planner lock) and may throw ZException (an unsupported FFT
// size). Process runs on the audio thread: it allocates nothing, takes no
// lock, plans nothing and throws nothing; one thread at a time per object.
#include "core/ZList.h"
#include "core/ZTypes.h"
#include "dsp/ZFFT.h"
#include "dsp/ZSignalWindow.h"

// Overlap samples of an N-sample frame for an overlap ratio (0 for a ratio
// that is not a number).
int ZFFTOverlapSamples(double overlap, int n);

class ZAudioFFTProcessorBase {
public:
  ZAudioFFTProcessorBase() = default;
  virtual ~ZAudioFFTProcessorBase() = default;
  ZAudioFFTProcessorBase(const ZAudioFFTProcessorBase&) = delete;
  ZAudioFFTProcessorBase& operator=(const ZAudioFFTProcessorBase&) = delete;

  // Recomputes the frame geometry and sizes the FFT and the window (Hann
  // with complementary halves); a new length or overlap resets the frames.
  virtual void Actualise();
  // fill = e, read position 0, frames restarted.
  virtual void Reset();

  int GetOverlapSamples() const { return mOverlapSamples; }
  int GetHop() const { return Size - mOverlapSamples; }
  double GetActualOverlap() const { return mActualOverlap; }

  // Settings, written by the owner before Actualise.
  int32 Size = 0;
  double Overlap = 0.875;

protected:
  // Geometry from the settings; true when e changed.
  bool UpdateGeometry();

  double mActualOverlap = 0.0;
  double mHopRatio = 0.125;
  int32 mOverlapSamples = 0;
  // The input frames and the accumulators are rings (N and 2N samples), so
  // no frame moves its history down: the next input sample's slot, the
  // next output sample's slot and where the next frame is added.
  int32 mInputPosition = 0;
  int32 mReadPosition = 0;
  int32 mWritePosition = 0;
  int32 mFill = 0;
  ZFFT<float> mFFT;
  ZSignalWindow<float> mWindow;
};

class ZAudioFFTProcessorMultiChannel : public ZAudioFFTProcessorBase {
public:
  // With at most one bus each way the stride becomes the channel count; a
  // stride below the channel count is raised to it. Sizes all frame,
  // accumulator and spectrum storage; throws ZException "FFT processor
  // configuration is too large." (code 2) beyond 2^26 floats of it.
  void Actualise() override;
  // Also zeroes the frames and accumulators.
  void Reset() override;

  // n samples of every used input channel in[b x stride + j] (j below the
  // channel count) in; n samples to every used output channel out. out may
  // be null: frames are analysed and ProcessFFT called, nothing written.
  // Before a successful Actualise the outputs are silenced.
  void Process(float** in, float** out, int n) noexcept;

  // Maps the input spectra to the output spectra of one frame (packed
  // layout, arrays indexed bus x stride + channel). Runs on the thread of
  // Process and must not allocate, lock or throw. The default does nothing.
  virtual void ProcessFFT(float** inSpectra, float** outSpectra, int n) noexcept;

  int GetStride() const { return Stride; }

  // Settings, written by the owner before Actualise.
  bool SynthesisWindowing = false;
  int32 Channels = 1;
  int32 Stride = 1;
  int32 InputBusses = 1;
  int32 OutputBusses = 1;

private:
  void Silence(float** out, int n) noexcept;

  ZStaticList<float, 0> mInputFrames;
  ZStaticList<float, 0> mAccumulators;
  ZStaticList<float*, 0> mInputFramePointers;
  ZStaticList<float*, 0> mAccumulatorPointers;
  ZStaticList<float, 0> mInputSpectra;
  ZStaticList<float, 0> mOutputSpectra;
  ZStaticList<float*, 0> mInputSpectrumPointers;
  ZStaticList<float*, 0> mOutputSpectrumPointers;
  // Geometry the storage was last laid out for (Process checks it).
  int32 mLaidOutSize = 0;
};

// Analysis only, one channel: every full frame passes the three hooks.
// Same thread rules as the processor.
class ZAudioFFTReader {
public:
  ZAudioFFTReader() = default;
  virtual ~ZAudioFFTReader() = default;
  ZAudioFFTReader(const ZAudioFFTReader&) = delete;
  ZAudioFFTReader& operator=(const ZAudioFFTReader&) = delete;

  // fill = min(fill, N); Hann window without complementary halves; frame
  // geometry; frame and work storage grown to N (never shrunk); FFT sized.
  // Does not reset.
  virtual void Actualise();
  // fill = 0, frame and work zeroed. The first frame then needs N samples,
  // later ones every N - e.
  virtual void Reset();
  // Appends n samples; at every full frame: ProcessBeforeWindowing on the
  // raw frame, window, ProcessBeforeFFT, forward FFT, ProcessFFT on the
  // spectrum. Does nothing before a successful Actualise.
  void Process(const float* x, int n) noexcept;

  // Hooks: run on the thread of Process; must not allocate, lock or throw.
  virtual void ProcessBeforeWindowing(int n, float* frame) noexcept;
  virtual void ProcessBeforeFFT(int n, float* windowed) noexcept;
  virtual void ProcessFFT(int n, float* spectrum) noexcept;

  int GetOverlapSamples() const { return mOverlapSamples; }

  // Settings, written by the owner before Actualise.
  int32 Size = 0;
  double Overlap = 0.875;

protected:
  double mActualOverlap = 0.0;
  double mHopRatio = 0.125;
  int32 mOverlapSamples = 0;
  ZStaticList<float, 0> mFrame;
  ZStaticList<float, 0> mWork;
  int32 mFill = 0;
  ZSignalWindow<float> mWindow;
  ZFFT<float> mFFT;
};
