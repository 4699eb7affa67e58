/*
 * Estimates the fundamental frequency of overlapping audio frames. For each frame an
 * autocorrelation of the raw samples first suggests a bin; the spectrum then yields phases, true
 * frequencies and magnitudes, from which one bin is chosen according to Mode, checked against
 * level and range, held until stable, and turned into the pitch. The suggested bin and its
 * validity flag pass from the step before windowing to the spectrum step, and phases pass from one
 * frame to the next, so frames must arrive in order. Everything is sized in
 * InitializePitchDetector, and the per-frame methods return early when sizes do not fit.
 */
#include "dsp/ZPitchDetectorFFT.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "accelerate/vDSP.h"
#include "core/ZKeywordResolver.h"
#include "dsp/kernels/ZArrayCombine.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayPolar.h"
#include "ipp/ipps.h"

namespace {

// First index of the largest value of v[from, to) (from if the range is
// empty is not asked for: callers check).
int ArgMax(const float* v, int from, int to) {
  float value = 0.0f;
  vDSP_Length index = 0;
  vDSP_maxvi(v + from, 1, &value, &index, vDSP_Length(to - from));
  return from + int(index);
}

// What vDSP_maxv answers: -infinity for nothing, a NaN first stays, and a
// NaN later never replaces the largest. The values here are magnitudes and
// their products, never negative nor -0, so past a first value that is a
// number the answer is the largest absolute value of the numbers, which the
// vector kernel finds (the same bits in every build).
float MaxOf(const float* v, int from, int to) {
  const int n = to - from;
  if (n <= 0) return -std::numeric_limits<float>::infinity();
  if (std::isnan(v[from])) return v[from];
  return ZArray_MaxAbs_FloatPtr(v + from, n);
}

// A double limited to [lo, hi] and made an int (not-a-number gives lo).
int ClampToInt(double v, int lo, int hi) {
  if (!(v >= double(lo))) return lo;
  // Both limits are tested before the cast, because converting a double outside the range of int
  // is undefined. Infinity gives hi.
  if (v >= double(hi)) return hi;
  return int(v);
}
}  // namespace

int ZPitchDetectionMode::ParseString(const ZStringT<60>& text) {
  // Built from Names on the first call and reused afterwards.
  static ZKeywordResolver<Count, 2, int> resolver(Names);
  return resolver.Get(text);
}

// --- Autocorrelation --------------------------------------------------------------------

int ZSpectralUtils::AutoCorrelationSize(int n) {
  // The smallest power of two that is at least 2n, which leaves room for n zeros behind the frame:
  // 1000 and 1024 both give 2048. A frame of 1 gives 2, an empty one 0.
  if (n < 2) return 2 * (n > 0 ? n : 0);
  int size = 1;
  while (size < 2 * n) size <<= 1;
  return size;
}

template <>
int ZSpectralUtils::GetFundamentalUsingAutoCorrelation<float>(int n, const float* data, int& periodCount,
                                                              ZFFT<float>& fft, float* work) noexcept {
  // Stays -1 on each early return. The caller must already have sized fft to
  // AutoCorrelationSize(n), and work must hold that many floats.
  periodCount = -1;
  const int size = AutoCorrelationSize(n);
  if (n < 4 || fft.GetSize() != size || !work) return -1;
  std::memcpy(work, data, sizeof(float) * std::size_t(n));
  // The transform is circular. Without the zeros, the end of the frame would be correlated with
  // its beginning.
  std::memset(work + n, 0, sizeof(float) * std::size_t(size - n));
  fft.Forward(work);
  // The first two floats are separate real values, not a complex pair, so each is squared alone.
  // The other size / 2 - 1 pairs are multiplied by their conjugates, and the inverse of that power
  // spectrum is the autocorrelation.
  work[0] *= work[0];
  work[1] *= work[1];
  ZArray_MultiplyArraysComplexConjugate_FloatPtr(work + 2, work + 2, work + 2, size / 2 - 1);
  fft.Inverse(work);
  const float* r = work;
  // Lag 0 measures the energy of the frame, so a silent one ends here.
  if (r[0] <= 1e-5f) return -1;
  // Walks past the lobe around lag 0, which would otherwise win: first to a negative value, then
  // on to the next positive one.
  int m = 1;
  while (m < n && !(r[m] < 0.0f)) ++m;
  while (m < n && !(r[m] > 0.0f)) ++m;
  const int start = m > 3 ? m : 3;
  int lag;
  if (start >= n) {
    // The correlation never came back above zero, so the longest lag is taken, which gives a
    // period count of 1.
    lag = n - 1;
  } else {
    float value = 0.0f;
    vDSP_Length index = 0;
    vDSP_maxmgvi(r + start, 1, &value, &index, vDSP_Length(n - start));
    lag = start + int(index);
  }
  // The number of whole periods in the frame is also the approximate FFT bin of the fundamental: n
  // = 2048 and a lag of 100 give bin 20. The lag is at least 3 here, so the division is defined.
  periodCount = n / lag;
  return lag;
}

// --- ZPitchFFTBase ----------------------------------------------------------------------

void ZPitchFFTBase::InitializePitchDetector(double overlap, double sampleRate, int n) {
  if (n < 0) n = 0;
  const int acSize = ZSpectralUtils::AutoCorrelationSize(n);
  // Sizing may throw: do it before anything changes. Frames whose doubled
  // length the FFT does not reach go without autocorrelation.
  if (acSize >= 2 && acSize <= ZFFT<float>::MaxSize) {
    mAutoCorrelationFFT.SetSize(acSize);
    mAutoCorrelation.SetCountZeroIfChanged(acSize);
  } else {
    mAutoCorrelationFFT.SetSize(0);
    mAutoCorrelation.SetCountZeroIfChanged(0);
  }
  const int half = n / 2;
  mMagnitudes.SetCountZeroIfChanged(half);
  mPhases.SetCountZeroIfChanged(half);
  mWork.SetCountZeroIfChanged(half);
  mTrueFrequencies.SetCountZeroIfChanged(half);
  mPreviousPhases.SetCountZeroIfChanged(half);
  mEstimates.SetCountZeroIfChanged(half + 1);
  if (half > 0) {
    // Cleared explicitly, so that starting again at the same size carries no phases over from the
    // earlier signal.
    std::memset(mPreviousPhases.GetData(), 0, sizeof(double) * std::size_t(half));
    // Bins outside the analysed range read 0 until computed.
    std::memset(mTrueFrequencies.GetData(), 0, sizeof(double) * std::size_t(half));
  }

  mSize = n;
  SampleRate = sampleRate;
  mOverlap = overlap;
  mFundamentalBin = -1;
  mOverlapSamples = ZFFTOverlapSamples(overlap, n);
  mActualOverlap = n > 0 ? double(mOverlapSamples) / double(n) : 0.0;
  mHopRatio = 1.0 - overlap;
  // The phase that a component of one cycle per frame gains over one hop. With n = 1024 and 768
  // overlapping samples the hop is 256, a quarter of the frame, and the advance is pi / 2.
  mPhaseAdvance = n > 0 ? 2.0 * std::numbers::pi - 2.0 * std::numbers::pi * double(mOverlapSamples) / double(n) : 0.0;
  mBinWidth = n > 0 ? sampleRate / double(n) : 0.0;
  mInverseBinWidth = sampleRate != 0.0 ? double(n) / sampleRate : 0.0;
  mMaximumMagnitude = 0.0f;
  mLastBin = -1;
  mPitch = -1.0;
  mHeldFrequency = 0.0;
  mStabilisationCountdown = 0;
  // UpdateSpeed uses the count computed by UpdateStabilization, so this order must stay. All three
  // need the size, overlap and rate set above.
  UpdateStabilization();
  UpdateSpeed();
  UpdateFrequencyRange();
}

void ZPitchFFTBase::UpdateStabilization() {
  if (!(SampleRate >= 1.0) || mSize == 0) return;
  // StabilisationTime, in seconds, expressed in hops: 0.1 s at 44100 Hz with a hop of 512 is 8.6,
  // rounded to 9. A hop of 0 gives infinity or not-a-number, which the clamp turns into a valid
  // count.
  mStabilisationCount =
      ClampToInt(std::round(StabilisationTime * SampleRate / double(mSize - mOverlapSamples)), 0, 1 << 30);
}

void ZPitchFFTBase::UpdateSpeed() {
  if (!(SampleRate >= 1.0)) return;
  if (Speed + 1e-10 >= 1.0) {
    mSlewLimiting = false;
    return;
  }
  const double s2 = Speed * Speed;
  // The largest step per update in decades of frequency. Speed 0.5 allows 20 * 0.0625 + 0.01 =
  // 1.26 decades per second, so a hop of 10 ms allows 0.0126, about 2.9 percent.
  mSlewLimit = double(mSize - mOverlapSamples) * (20.0 * s2 * s2 + 0.01) / SampleRate;
  // With stabilisation, the pitch of a steady tone is updated only once in that many frames, so
  // each update may move correspondingly further.
  if (mStabilisationCount > 0) mSlewLimit *= double(mStabilisationCount);
  mSlewLimiting = true;
}

void ZPitchFFTBase::UpdateFrequencyRange() {
  if (!(SampleRate >= 1.0)) return;
  const int top = mSize / 2 - 1 > 0 ? mSize / 2 - 1 : 0;
  // Rounded outwards so that the limits themselves stay covered. At 44100 Hz and size 2048, 50 to
  // 1000 Hz is 2.3 to 46.4 and becomes bins 2 to 47. The peak searches treat the upper bin as
  // exclusive.
  mMinimumBin = ClampToInt(std::floor(MinimumFrequency * double(mSize) / SampleRate), 0, top);
  mMaximumBin = ClampToInt(std::ceil(double(mSize) * MaximumFrequency / SampleRate), mMinimumBin, top);
  if (mMaximumBin < mMinimumBin) mMaximumBin = mMinimumBin;
}

void ZPitchFFTBase::ProcessTrueFrequenciesAt(const int* bins, int count, int fromBin, int toBin) noexcept {
  const int half = mSize / 2;
  if (half < 1 || mMagnitudes.GetCount() != half) return;
  const int from = fromBin > 0 ? fromBin : 0;
  const int to = toBin < half ? toBin : half;
  if (to <= from) return;
  const float* phases = mPhases.GetData();
  double* previous = mPreviousPhases.GetData();
  // Needs the old phases, so it must come before the loop that overwrites them. That loop covers
  // the whole range, not just the listed bins, so the next frame may ask for other bins in it.
  ZArray_TrueFrequencyAt_DoublePtr(mTrueFrequencies.GetData(), previous, phases, bins, count, mPhaseAdvance, mBinWidth);
  for (int k = from; k < to; ++k) previous[k] = phases[k];
}

void ZPitchFFTBase::ProcessFFTBinAnalysis(const float* spectrum, int fromBin, int toBin, bool allPhases,
                                          bool frequencies) noexcept {
  const int half = mSize / 2;
  if (half < 1 || mMagnitudes.GetCount() != half) return;
  float* phases = mPhases.GetData();
  double* previous = mPreviousPhases.GetData();
  double* trueFrequencies = mTrueFrequencies.GetData();
  const int from = fromBin > 0 ? fromBin : 0;
  const int to = toBin < half ? toBin : half;
  // The arc tangents dominate a frame; a caller reading only the analysed
  // bins skips the others.
  const int phaseFrom = allPhases ? 0 : from;
  const int phaseTo = allPhases ? half : to;
  if (phaseTo > phaseFrom) {
    // Real and imaginary parts alternate, hence two pointers one float apart and a stride of 2.
    // The cast is needed only because the split type has no const form; the samples are just read.
    DSPSplitComplex split{const_cast<float*>(spectrum) + 2 * phaseFrom, const_cast<float*>(spectrum) + 2 * phaseFrom + 1};
    vDSP_zvphas(&split, 2, phases + phaseFrom, 1, vDSP_Length(phaseTo - phaseFrom));
  }
  if (to > from && frequencies)
    ZArray_TrueFrequency_DoublePtr(trueFrequencies, previous, phases, from, to - from, mPhaseAdvance, mBinWidth);
  float* magnitudes = mMagnitudes.GetData();
  ippsMagnitude_32fc(reinterpret_cast<const Ipp32fc*>(spectrum), magnitudes, half);
  // Taken before the product passes, so the threshold test in ProcessPitchDetector sees the level
  // of the plain spectrum.
  mMaximumMagnitude = MaxOf(magnitudes, 0, half);

  float* work = mWork.GetData();
  const int passes = ProductPasses > 0 ? (ProductPasses < 30 ? ProductPasses : 30) : 0;
  for (int p = 1; p <= passes; ++p) {
    const int m = half >> p;
    if (m < 1) break;
    // Multiplies each bin by the sum of the two bins an octave above, which favours bins that have
    // harmonics. Every pass halves the usable range: from 1024 bins, two passes leave 256.
    for (int i = 0; i < m; ++i) work[i] = (magnitudes[2 * i] + magnitudes[2 * i + 1]) * magnitudes[i];
    const float largest = MaxOf(work, 0, m);
    // Brings the largest product back to the original maximum, so that repeated passes neither
    // overflow nor fade away. The floor prevents a division by zero in silence.
    const float scale = mMaximumMagnitude / (largest > 1e-10f ? largest : 1e-10f);
    for (int i = 0; i < m; ++i) magnitudes[i] = work[i] * scale;
  }
  if (passes > 0) {
    const int from = half >> passes;
    std::memset(magnitudes + from, 0, sizeof(float) * std::size_t(half - from));
  }
}

int ZPitchFFTBase::GetFundamentalFromMagnitudes() noexcept {
  const int half = mSize / 2, lo = mMinimumBin, hi = mMaximumBin;
  if (mSize < 2 || mMagnitudes.GetCount() != half) return -1;
  const float* magnitudes = mMagnitudes.GetData();
  float* work = mWork.GetData();
  std::memcpy(work, magnitudes, sizeof(float) * std::size_t(half));
  if (MaxOf(work, 0, half) < 1.0f) return -1;
  const int peak = hi <= lo ? lo - 1 : ArgMax(work, lo, hi);
  int start = lo;
  // The harmonic product is used only if something below the peak reaches 1 percent of it;
  // otherwise the peak is already the lowest strong component.
  if (peak > lo && MaxOf(work, lo, peak - 1) >= 0.01f * work[peak]) {
    const float threshold = 0.01f * work[peak];
    std::memcpy(work, magnitudes, sizeof(float) * std::size_t(half));
    start = peak;
    // Clears weak bins below the peak and leaves start at the lowest bin that survives.
    for (int j = peak - 1; j >= lo; --j) {
      if (work[j] < threshold)
        work[j] = 0.0f;
      else
        start = j;
    }
    for (int i = start; 2 * i < half - 2; ++i) work[i] *= magnitudes[2 * i] + magnitudes[2 * i + 1];
    int i = start;
    for (; 3 * i < half - 3; ++i) work[i] *= magnitudes[3 * i] + magnitudes[3 * i + 1] + magnitudes[3 * i + 2];
    // Bins whose third harmonic lies beyond the spectrum lack a factor and cannot be compared with
    // the rest. With half = 1024 and a start below that, everything from bin 341 is cleared.
    if (i < half) std::memset(work + i, 0, sizeof(float) * std::size_t(half - i));
  }
  int bin = hi <= start ? start - 1 : ArgMax(work, start, hi);
  if (bin <= lo) {
    bin = -1;
  } else if (bin >= 4) {
    // Looks for a lower fundamental at a half, a third and a quarter of the bin, each with its
    // neighbours, at 10 percent strength or more. The last hit wins: for bin 40, hits at 20 and 10
    // give 10. The size tests keep every tested index at 1 or above.
    const float m = 0.1f * work[bin];
    auto candidate = [&](int x) {
      if (work[x] >= m) return x;
      if (work[x + 1] >= m) return x + 1;
      if (work[x - 1] >= m) return x - 1;
      return -1;
    };
    int c = candidate(bin / 2);
    if (c < 0) c = bin;
    if (bin >= 6) {
      const int c3 = candidate(bin / 3);
      if (c3 >= 0) c = c3;
    }
    if (bin >= 8) {
      const int c4 = candidate(bin / 4);
      if (c4 >= 0) c = c4;
    }
    bin = c;
  }
  mFundamentalBin = bin;
  return bin;
}

int ZPitchFFTBase::Climb(int x, int lo, int e) const noexcept {
  const float* magnitudes = mMagnitudes.GetData();
  // Each move goes to a strictly larger magnitude, so the walk ends at a local peak or at a bound.
  // Reading x + 1 requires e to be at most half - 1. An x outside the bounds is returned
  // unchanged.
  while (lo < x && x < e) {
    if (magnitudes[x - 1] >= magnitudes[x + 1]) {
      if (magnitudes[x] >= magnitudes[x - 1]) break;
      --x;
      if (x <= lo) break;
    } else {
      if (magnitudes[x] >= magnitudes[x + 1]) break;
      ++x;
    }
  }
  return x;
}

int ZPitchFFTBase::PostProcessFundamentalUsingAutoCorrelation(int lo, int hi) noexcept {
  const int half = mSize / 2;
  if (half < 1 || mMagnitudes.GetCount() != half) return mFundamentalBin;
  const int e = hi < half - 1 ? hi : half - 1;
  auto limit = [&](int x) { return x < lo ? lo : (x > e ? e : x); };
  // On entry mFundamentalBin holds the period count from ProcessBeforeWindowing, which is only
  // approximate, hence the climb to the nearby spectral peak.
  int f = limit(Climb(mFundamentalBin, lo, e));
  // From 500 Hz up, a bin more than 30 dB below its octave gives way to that octave: magnitude 1
  // against 40 moves, since 0.0316 * 40 is 1.26.
  const float* magnitudes = mMagnitudes.GetData();
  // The octave test reads bin 2f; above the spectrum it is skipped.
  if (f >= 0 && 2 * f < half && mTrueFrequencies[f] >= 500.0 && magnitudes[f] < 0.0316f * magnitudes[2 * f])
    f = limit(Climb(2 * f, lo, e));
  mFundamentalBin = f;
  return f;
}

void ZPitchFFTBase::UpdatePitch(int bin) noexcept {
  const int half = mSize / 2;
  if (bin < 0 || bin >= half) return;
  double candidate = mTrueFrequencies[bin];
  if (candidate >= 1.0 && Harmonics >= 1) {
    double* list = mEstimates.GetData();
    int count = 0;
    list[count++] = candidate;
    const float* magnitudes = mMagnitudes.GetData();
    for (int h = 2; h <= Harmonics + 1 && count < mEstimates.GetCount(); ++h) {
      const int64 hb = int64(h) * bin;
      // Computed in 64 bits because Harmonics has no upper limit here. The margin of 4 keeps the
      // reads clear of the end of the spectrum.
      if (hb + 4 >= half) break;
      if (magnitudes[hb] < 0.1f * magnitudes[bin]) continue;
      const double g = mTrueFrequencies[int(hb)] / double(h);
      // Each harmonic gives its own estimate of the fundamental, accepted within 10 percent: 303
      // Hz at h = 3 supports 100 Hz with 101.
      if (std::fabs(g / candidate - 1.0) < 0.1) list[count++] = g;
    }
    if (count > 2) {
      // Insertion sort; values within 1e-10 count as equal (kept in order).
      for (int i = 1; i < count; ++i) {
        const double v = list[i];
        int j = i;
        while (j > 0 && list[j - 1] - v > 1e-10) {
          list[j] = list[j - 1];
          --j;
        }
        list[j] = v;
      }
      // The median, so one poor estimate cannot pull the pitch. For an even count it is the upper
      // of the middle two.
      candidate = list[count / 2];
    }
  }
  mLastBin = bin;
  // The first pitch after initialisation is taken at once. Later ones are limited on a logarithmic
  // scale, so rises and falls of the same interval are treated alike: with a limit of 0.0126, a
  // jump from 100 to 200 Hz first gives about 103.
  if (mSlewLimiting && mPitch >= 1.0) {
    if (candidate < 1.0) return;
    const double now = std::log10(mPitch);
    double x = std::log10(candidate);
    if (x > now + mSlewLimit) x = now + mSlewLimit;
    if (x < now - mSlewLimit) x = now - mSlewLimit;
    candidate = std::pow(10.0, x);
  }
  mPitch = candidate;
}

void ZPitchFFTBase::ProcessPitchDetector() noexcept {
  const int half = mSize / 2;
  if (half < 1 || mMagnitudes.GetCount() != half) return;
  // Scaled by the number of bins: 0.01 at size 2048 asks for a magnitude of 10.24. Returning here,
  // as for any rejected frame, leaves the last pitch standing.
  if (Threshold > 1e-20 && Threshold * double(half) > double(mMaximumMagnitude)) return;
  int bin;
  switch (Mode) {
    case ZPitchDetectionMode::Robust:
      bin = mAutoCorrelationValid ? PostProcessFundamentalUsingAutoCorrelation(mMinimumBin, mMaximumBin)
                                  : GetFundamentalFromMagnitudes();
      break;
    case ZPitchDetectionMode::Spectrum:
      bin = GetFundamentalFromMagnitudes();
      break;
    case ZPitchDetectionMode::LoudestFrequency:
      bin = mMaximumBin <= mMinimumBin ? mMinimumBin - 1 : ArgMax(mMagnitudes.GetData(), mMinimumBin, mMaximumBin);
      break;
    default:
      return;
  }
  if (bin <= 0 || bin >= half) return;
  const double f = mTrueFrequencies[bin];
  // The bin range was rounded outwards, so the exact frequency has to be checked again.
  if (f < MinimumFrequency || f > MaximumFrequency) return;
  if (mStabilisationCount <= 0) {
    UpdatePitch(bin);
  } else if (f < 0.8 * mHeldFrequency || f > 1.25 * mHeldFrequency) {
    // A jump beyond the 0.8 to 1.25 band restarts the wait and leaves the pitch alone. With a
    // count of 3, the next two steady frames only count down and the third updates the pitch.
    mHeldFrequency = f;
    mStabilisationCountdown = mStabilisationCount;
  } else if (mStabilisationCountdown-- > 1) {
    // Following the frequency lets a slow glide pass as steady, since each frame is compared with
    // the one before it.
    mHeldFrequency = f;
  } else {
    UpdatePitch(bin);
    mHeldFrequency = f;
    mStabilisationCountdown = mStabilisationCount;
  }
}

// --- ZPitchDetectorFFT ------------------------------------------------------------------

void ZPitchDetectorFFT::Actualise() {
  // The reader goes first, as the detector is sized from its Size and Overlap.
  ZAudioFFTReader::Actualise();
  if (SampleRate >= 1.0) {
    InitializePitchDetector(ZAudioFFTReader::Overlap, SampleRate, ZAudioFFTReader::Size);
    ZAudioFFTReader::Reset();
  }
}

void ZPitchDetectorFFT::ProcessBeforeWindowing(int n, float* frame) noexcept {
  mAutoCorrelationValid = MaximumFrequency < 5001.0;
  if (!mAutoCorrelationValid || n != mSize) return;
  int period = -1;
  const int lag =
      ZSpectralUtils::GetFundamentalUsingAutoCorrelation<float>(n, frame, period, mAutoCorrelationFFT, mAutoCorrelation.GetData());
  mFundamentalBin = period;
  // This frame's spectrum is not analysed yet, so the frequency read here comes from the previous
  // frame. At 500 Hz or more the autocorrelation is dropped, and Robust mode uses the magnitudes
  // instead.
  if (period >= 1 && period < n / 2 && mTrueFrequencies[period] >= 500.0) {
    mAutoCorrelationValid = false;
    mFundamentalBin = -1;
  } else {
    mAutoCorrelationValid = lag > 0;
  }
}

void ZPitchDetectorFFT::ProcessFFT(int n, float* spectrum) noexcept {
  if (n != mSize) return;
  // UpdatePitch reads true frequencies at multiples of the chosen bin, so the whole spectrum is
  // analysed when two or more harmonics are used. With one, there are at most two estimates and no
  // median is taken, so the search range is enough.
  ProcessFFTBinAnalysis(spectrum, mMinimumBin, Harmonics >= 2 ? n / 2 : mMaximumBin, false);
  ProcessPitchDetector();
}
