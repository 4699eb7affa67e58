#pragma once
// ZFIR: a tap list with a windowed-sinc low-pass design, spectral inversion
// and Kaiser windowing. ZFIRFFT runs such a filter by overlap-add FFT
// convolution in blocks of half the FFT size, so its output is the input
// convolved with the taps and delayed by GetBlockSize() samples.
//
// Threads: the design calls, InitializeFFT, MultiplyFFTWithInverse and
// StateFFT::Prepare are the set-up path: they allocate the first time, but
// a redesign with the same tap count and FFT size (another cutoff or
// transition width) reuses the storage and allocates nothing. ProcessSamplesFFT
// runs on the processing thread and allocates nothing while count stays
// within what the state was prepared for; one thread at a time per ZFIRFFT
// (it holds the transform's scratch).
#include "core/ZList.h"
#include "core/ZTypes.h"
#include "dsp/ZArrayQueue.h"
#include "dsp/ZFFT.h"
#include "dsp/ZSignalWindow.h"

template <class T>
class ZFIR;

template <>
class ZFIR<float> {
public:
  virtual ~ZFIR() = default;

  // A low-pass at cutoff Hz for rate Hz: taps | 1 taps, centre 2 cutoff /
  // rate, sin(2 pi i cutoff / rate) / (pi i) at distance i. A positive
  // transitionWidth (Hz) limits the non-zero length; window applies the
  // Kaiser window to the non-zero part.
  void InitializeLowPass(double cutoff, double rate, int taps, double transitionWidth, char window);
  // Growing appends zero taps, shrinking keeps the first ones (below 0: 0).
  // The effective length is kept within the tap count.
  void SetTapCount(int count);
  // The complement of a low-pass: the effective taps negated, 1 added at
  // the centre tap.
  void Invert();
  // Multiplies the effective taps by a window of the effective length (the
  // table rebuilt when its length differs).
  void ApplyWindowing(int type);

  int GetTapCount() const { return mTaps.GetCount(); }
  const float* GetTaps() const { return mTaps.GetData(); }
  float* GetTaps() { return mTaps.GetData(); }
  // The odd number of central taps that carry the design.
  int GetEffectiveLength() const { return mEffective; }
  void SetEffectiveLength(int length) { mEffective = length; }

protected:
  ZStaticList<float, 0> mTaps;
  int32 mEffective = 0;
  ZSignalWindow<float> mWindow;
};

template <class T>
class ZFIRFFT;

template <>
class ZFIRFFT<float> : public ZFIR<float> {
public:
  // One channel's convolution state.
  class StateFFT {
  public:
    // Room for blocks of up to count samples of the given filter (set-up).
    void Prepare(const ZFIRFFT& filter, int count);
    // Silence: empty queues (their storage kept), zero overlap, fresh.
    void Reset();

  private:
    friend class ZFIRFFT;
    ZArrayQueue<float> mInput;
    ZArrayQueue<float> mOutput;
    ZStaticList<float, 0> mOverlap;
    bool mFresh = true;
  };

  // FFT size: the smallest power of two not below 2 taps - 2 (the value
  // itself below 3); stores the spectrum of the zero-padded taps. Throws
  // ZException when that size exceeds the transform's largest.
  void InitializeFFT();
  // The spectrum times that of the other filter's complement (unit impulse
  // at its centre minus its taps): with two low-passes, a band-pass. The
  // other filter's tap count must not exceed this FFT size.
  void MultiplyFFTWithInverse(const ZFIRFFT& other);
  // Taps, effective length, spectrum and FFT size of other.
  void CopyFrom(const ZFIRFFT& other);
  int GetFFTSize() const { return mSize; }
  const float* GetSpectrum() const { return mSpectrum.GetData(); }
  int GetBlockSize() const { return mSize / 2; }

  // count samples through the filter; input may equal output.
  void ProcessSamplesFFT(StateFFT& state, const float* input, float* output, int count) noexcept;
  // The same filter kept at every second output only: count (even) samples
  // in, the count / 2 outputs at even positions of what ProcessSamplesFFT
  // gives out (the same to rounding: each block's inverse transform is
  // taken at half the size, of the spectrum folded onto itself). A state
  // runs either this or ProcessSamplesFFT from its reset on, never both.
  // output may equal input. Audio thread; allocates nothing, never throws.
  void ProcessSamplesFFTHalved(StateFFT& state, const float* input, float* output, int count) noexcept;

private:
  void Convolve(StateFFT& state, const float* input, float* output, int count, bool halved) noexcept;

  ZFFT<float> mFFT;
  // Half of mFFT's size, scaled so that its inverse divides by mFFT's size.
  ZFFT<float> mHalfFFT;
  ZStaticList<float, 0> mSpectrum;
  ZStaticList<float, 0> mWork;
  int32 mSize = 0;
};
