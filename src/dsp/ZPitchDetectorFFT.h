#pragma once
// Pitch detection in FFT frames: ZPitchFFTBase estimates the fundamental of
// a monophonic signal (phase-vocoder true frequencies per bin, a bin chosen
// from the magnitudes, optionally helped by a time-domain autocorrelation,
// then stabilised, averaged over harmonics and slew-limited);
// ZPitchDetectorFFT feeds it from the frame reader.
//
// Threads: InitializePitchDetector, Actualise and the Update functions are
// the set-up path (they allocate, size the FFTs and may throw ZException for
// an unsupported size). Everything a frame runs (the reader's Process and
// the per-frame functions below) allocates nothing, takes no lock and
// throws nothing.
#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "dsp/ZAudioFFTProcessor.h"
#include "dsp/ZFFT.h"
#include "dsp/ZAnalysisUtils.h"

struct ZPitchDetectionMode {
  enum Enum { Robust = 0, Spectrum = 1, LoudestFrequency = 2, Count = 3 };
  static constexpr const char* Names[Count + 1] = {"Robust", "Spectrum", "Loudest frequency", nullptr};
  // The mode whose name equals text, ignoring case; -1 for none.
  static int ParseString(const ZStringT<60>& text);
};

class ZPitchFFTBase {
public:
  ZPitchFFTBase() = default;
  ZPitchFFTBase(const ZPitchFFTBase&) = delete;
  ZPitchFFTBase& operator=(const ZPitchFFTBase&) = delete;

  // Sizes the analysis for N-sample frames at the given hop, forgets the
  // pitch (-1) and runs the three updates.
  void InitializePitchDetector(double overlap, double sampleRate, int n);
  // Recompute derived values from the settings; nothing while the sample
  // rate is below 1.
  void UpdateStabilization();
  void UpdateSpeed();
  void UpdateFrequencyRange();

  // Per frame (packed spectrum of N floats). Magnitudes cover every bin;
  // true frequencies the bins [fromBin, min(toBin, N/2)); phases every bin,
  // or with allPhases false only those analysed bins (the others keep their
  // earlier values). With frequencies false the true frequencies and the
  // previous phases are left for ProcessTrueFrequenciesAt.
  void ProcessFFTBinAnalysis(const float* spectrum, int fromBin, int toBin, bool allPhases = true,
                             bool frequencies = true) noexcept;
  // After an analysis without frequencies over the same bins: the true
  // frequencies of the count ascending bins listed (all within them), each
  // the value the full analysis gives, the others left as they were; then
  // every analysed bin's previous phase advanced, as the full analysis
  // leaves it.
  void ProcessTrueFrequenciesAt(const int* bins, int count, int fromBin, int toBin) noexcept;
  int GetFundamentalFromMagnitudes() noexcept;
  int PostProcessFundamentalUsingAutoCorrelation(int lo, int hi) noexcept;
  void UpdatePitch(int bin) noexcept;
  void ProcessPitchDetector() noexcept;

  // Settings, written by the owner (then the matching update).
  double SampleRate = 0.0;
  double StabilisationTime = 0.0;
  double Speed = 1.0;
  int32 Mode = ZPitchDetectionMode::Robust;
  double Threshold = -1.0;
  double MinimumFrequency = 20.0;
  double MaximumFrequency = 1000.0;
  int32 Harmonics = 0;
  int32 ProductPasses = 0;

  // Results and analysis state.
  double GetPitch() const { return mPitch; }
  int GetLastBin() const { return mLastBin; }
  int GetFundamentalBin() const { return mFundamentalBin; }
  void SetFundamentalBin(int bin) { mFundamentalBin = bin; }
  int GetMinimumBin() const { return mMinimumBin; }
  int GetMaximumBin() const { return mMaximumBin; }
  int GetStabilisationCount() const { return mStabilisationCount; }
  double GetSlewLimit() const { return mSlewLimiting ? mSlewLimit : 0.0; }
  bool IsAutoCorrelationValid() const { return mAutoCorrelationValid; }
  int GetAnalysisSize() const { return mSize; }
  // Per-bin arrays of N/2 entries (derived analysers read and fill them).
  float* GetMagnitudes() { return mMagnitudes.GetData(); }
  float* GetPhases() { return mPhases.GetData(); }
  // The largest magnitude of the last analysed frame.
  float GetMaximumMagnitude() const { return mMaximumMagnitude; }
  double* GetTrueFrequencies() { return mTrueFrequencies.GetData(); }

protected:
  // Climbs from x to a local magnitude maximum within (lo, e).
  int Climb(int x, int lo, int e) const noexcept;

  int32 mSize = 0;
  double mOverlap = 0.875;
  double mActualOverlap = 0.0;
  double mHopRatio = 0.125;
  int32 mOverlapSamples = 0;
  int32 mMinimumBin = 0;
  int32 mMaximumBin = 0;
  double mPhaseAdvance = 0.0;
  double mBinWidth = 0.0;
  double mInverseBinWidth = 0.0;
  int32 mFundamentalBin = -1;
  ZFFT<float> mAutoCorrelationFFT;  // twice the frame
  bool mAutoCorrelationValid = false;
  ZStaticList<float, 0> mMagnitudes;
  ZStaticList<float, 0> mPhases;
  ZStaticList<float, 0> mWork;
  ZStaticList<double, 0> mTrueFrequencies;
  ZStaticList<double, 0> mPreviousPhases;
  // The autocorrelation block and the harmonic estimates, sized here so a
  // frame borrows nothing.
  ZStaticList<float, 0> mAutoCorrelation;
  ZStaticList<double, 0> mEstimates;
  float mMaximumMagnitude = 0.0f;
  double mHeldFrequency = 0.0;
  int32 mStabilisationCount = 0;
  int32 mStabilisationCountdown = 0;
  double mSlewLimit = 0.0;
  bool mSlewLimiting = false;
  int32 mLastBin = -1;
  double mPitch = -1.0;
};

// The frame reader joined to the pitch analysis: per frame, autocorrelation
// of the raw frame, Hann window, FFT, bin analysis, decision. The reader's
// overlap starts at 0.5.
class ZPitchDetectorFFT : public ZAudioFFTReader, public ZPitchFFTBase {
public:
  ZPitchDetectorFFT() { ZAudioFFTReader::Overlap = 0.5; }

  // The reader's Actualise; then, with a sample rate of at least 1, the
  // analysis for the reader's size and overlap, and the reader's Reset.
  void Actualise() override;
  void ProcessBeforeWindowing(int n, float* frame) noexcept override;
  // Computes phases only for the bins it analyses; GetPhases' other
  // entries are stale.
  void ProcessFFT(int n, float* spectrum) noexcept override;
};
