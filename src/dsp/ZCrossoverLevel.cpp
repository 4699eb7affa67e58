/*
 * Splits signals by level. ZCrossoverLevel holds soft thresholds around each crossover level and
 * sums per-split dB cuts, ZTransientDetectorC turns per-frame levels into a 0 to 1 measure of
 * rise, and ZCrossoverSpectral applies the same cuts to every FFT bin.
 * ZCrossoverSpectral::Initialize validates and stores the settings and sizes the buffers and
 * detectors. Process for band 0 runs the block through the FFT processor into the band outputs,
 * which ProcessFFT fills frame by frame, and each band's call then copies its channels out.
 */
#include "dsp/ZCrossoverLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "accelerate/vDSP.h"
#include "accelerate/vForce.h"
#include "core/ZException.h"
#include "dsp/kernels/ZArrayExtra.h"
#include "dsp/kernels/ZArrayMovingAverage.h"
#include "ipp/ipps.h"

// --- ZCrossoverLevel ------------------------------------------------------------------

void ZCrossoverLevel::Initialize(int bands, const double* levels, double slope) {
  Bands = bands;
  Slope = std::fabs(slope);
  const int count = bands > 0 ? bands : 0;
  Upper.SetCountZeroIfChanged(count);
  Lower.SetCountZeroIfChanged(count);
  for (int i = 0; i < count; ++i) Upper[i] = Lower[i] = 0.0;
  // Each edge sits 6 dB / slope from its level, so a split cuts exactly -6 dB at its crossover
  // level; with slope 0 both edges equal the level. Example: level -30 and slope 2 give Upper -27
  // and Lower -33.
  const double spread = Slope > 0.0 ? 6.0 / Slope : 0.0;
  for (int i = 0; i + 1 < bands; ++i) {
    Upper[i] = levels[i] + spread;
    Lower[i] = levels[i] - spread;
  }
}

double ZCrossoverLevel::GetGain(int band, double level) const noexcept {
  // Upper holds each level plus the spread, Lower minus it: the splits below
  // the band attenuate levels under their upper edge, those above levels
  // over their lower edge.
  double gain = 0.0;
  // Splits below the band cut levels under their upper edge. Example: levels -30 and -10 with
  // slope 1 give Upper -24 and -4 and Lower -36 and -16; band 1 at level -30 gets (-30 + 24) = -6
  // dB here and nothing from the split above, since -16 + 30 is positive.
  for (int e = 0; e < band && e + 1 < Bands; ++e) {
    const double g = (level - Upper[e]) * Slope;
    gain += g < 0.0 ? g : 0.0;
  }
  // Splits at and above the band cut levels over their lower edge. In the same example band 0 at
  // -30 gets -36 + 30 = -6 dB, so both neighbours meet at -6 dB. A negative band starts at split
  // 0.
  for (int e = band < 0 ? 0 : band; e + 1 < Bands; ++e) {
    const double g = (Lower[e] - level) * Slope;
    gain += g < 0.0 ? g : 0.0;
  }
  return gain;
}

void ZCrossoverLevel::Process(int band, const float* in, float* out, int count, const float* levels) const noexcept {
  if (count <= 0) return;
  // Fewer than two bands means no split, so the input passes unchanged; memmove allows in and out
  // to overlap.
  if (Bands < 2) {
    if (in != out) std::memmove(out, in, sizeof(float) * std::size_t(count));
    return;
  }
  for (int i = 0; i < count; ++i) {
    const float decibels = float(GetGain(band, double(levels[i])));
    // Each sample takes the gain for its own level, and exp turns that dB gain into a multiplier;
    // 0 dB leaves the sample as it is.
    out[i] = in[i] * float(std::exp(double(decibels) * 0.11512925464970228));
  }
}

// --- Transient detectors --------------------------------------------------------------

void ZTransientDetectorC::Setup(double windowTime, double releaseTime, double frameRate) {
  WindowTime = windowTime;
  ReleaseTime = releaseTime;
  FrameRate = frameRate;
  RiseScale = frameRate * 2.2675736961451248e-05;
  FirstWindow.SetWindowSize((windowTime > 0.01 ? windowTime : 0.01) * frameRate);
  SecondWindow.SetWindowSize(windowTime * frameRate);
  const double b = windowTime, c = b * b;
  RiseLimit = ((6571.60321045 * c + 1110.73858786) * c + 9.19609538838) * c + 0.010402976880000026 +
              ((-4340.17949486 * c - 139.423931897) * c - 0.354776623542) * b;
  const double t = frameRate * releaseTime;
  // Per-frame decay of the held value: a release of t frames gives exp(-1/t), so 100 frames/s and
  // 0.01 s give t = 1 and about 0.37. A near-zero release gives 0, so the output follows each
  // frame's rise without holding.
  ReleaseCoefficient = std::fabs(t) >= 1e-10 ? std::exp(-1.0 / t) : 0.0;
}

void ZTransientDetectorC::Reset() {
  FirstWindow.Reset();
  SecondWindow.Reset();
  Value = 0.0;
}

float ZTransientDetectorC::Process(float level) noexcept {
  double before = 0.0, after = 0.0;
  SecondWindow.Push(level, before, after);
  const double inverse = SecondWindow.GetInverseLength();
  const double oldMean = before * inverse, newMean = after * inverse;
  // Both means are floored at 1e-8, so silence gives a ratio of 1 rather than a division by zero.
  const double r = (newMean > 1e-8 ? newMean : 1e-8) / (oldMean > 1e-8 ? oldMean : 1e-8);
  double t = 0.0;
  // Only a rising mean counts: the rise is scaled, clamped to RiseLimit and divided by it, so t
  // lies in 0 to 1 and reaches 1 once the scaled rise hits the limit.
  if (r > 1.0) {
    const double rise = (r - 1.0) * RiseScale;
    t = float((rise < RiseLimit ? rise : RiseLimit) / RiseLimit);
  }
  const double decayed = Value * ReleaseCoefficient;
  // Peak hold with release: the new value replaces the held one only when it is larger than the
  // decayed copy, and the output is capped at 1.
  Value = decayed > t ? decayed : t;
  return float(Value < 1.0 ? Value : 1.0);
}

// --- ZCrossoverSpectral ---------------------------------------------------------------

namespace {

// Values a transient detector's windows hold at most for a transient window
// (seconds) at an overlap, with n-sample frames at rate Hz.
int SpectralDetectorWindow(double window, double overlap, double rate, int n) {
  // Frames per second come from the hop, the FFT size minus the overlap samples and at least 1.
  // Example: 48000 Hz with a 512-sample hop gives 93.75 frames/s, and a 0.05 s window gives 5.69
  // values, truncated to 5. Windows under 0.01 s count as 0.01 s, and the result is capped at
  // ZRMS::MaxLength.
  const double frames = rate / double(std::max(1, n - ZFFTOverlapSamples(overlap, n)));
  const double values = std::max(window, 0.01) * frames + 1.0;
  return values < double(ZRMS::MaxLength) ? int(values) : ZRMS::MaxLength;
}

}  // namespace

void ZCrossoverSpectral::Initialize(Settings& s) {
  // Both checks throw before any member changes, leaving the previous configuration in place.
  if (s.Bands < 1) throw ZException("", "A crossover needs at least one band.", ZException::CodeInvalidArgument);
  if (s.Levels.GetCount() < s.Bands - 1)
    throw ZException("", "A crossover needs a level for every band but the last.", ZException::CodeInvalidArgument);
  // Channels, stride and block length are corrected in s itself, so the caller sees the values
  // used.
  if (s.Channels < 1) s.Channels = 1;
  if (s.Stride < s.Channels) s.Stride = s.Channels;
  if (s.MaximumBlock < 1) s.MaximumBlock = 1;

  InputBusses = 1;
  OutputBusses = s.Bands;
  Channels = s.Channels;
  Stride = s.Stride;
  Size = s.FFTSize;
  Overlap = s.Overlap;
  ZAudioFFTProcessorMultiChannel::Actualise();  // validates the size first

  mSettings.Mode = s.Mode;
  mSettings.Channels = s.Channels;
  mSettings.Stride = s.Stride;
  mSettings.FFTSize = s.FFTSize;
  mSettings.Bands = s.Bands;
  mSettings.SampleRate = s.SampleRate;
  mSettings.Overlap = s.Overlap;
  mSettings.Levels.SetCountZeroIfChanged(s.Levels.GetCount());
  for (int i = 0; i < s.Levels.GetCount(); ++i) mSettings.Levels[i] = s.Levels[i];
  mSettings.Slope = s.Slope;
  mSettings.Tilt = s.Tilt;
  mSettings.Smoothing = s.Smoothing;
  mSettings.TransientWindow = s.TransientWindow;
  mSettings.TransientRelease = s.TransientRelease;
  if (s.MaximumBlock > mSettings.MaximumBlock) mSettings.MaximumBlock = s.MaximumBlock;

  mLevels.Initialize(s.Bands, s.Levels.GetData(), s.Slope);
  const int n = Size;
  mWork.SetCountZeroIfChanged(2 * n);
  mBandOutputs.SetBusCountIfLower(s.Bands, s.Channels, s.Stride, mSettings.MaximumBlock);

  if (s.Mode == 1) {
    const double g = s.SampleRate / double(n - mOverlapSamples);
    // Windows are reserved for the larger of the current and maximum transient window and overlap,
    // so a later Initialize within those maxima fits without allocating; mReservedWindow only
    // grows.
    const int room = SpectralDetectorWindow(std::max(s.TransientWindow, s.MaximumTransientWindow),
                                            std::max(s.Overlap, s.MaximumOverlap), s.SampleRate, n);
    mReservedWindow = std::max(mReservedWindow, room);
    mDetectors.SetCount(s.Channels, 1);
    for (int c = 0; c < s.Channels; ++c) {
      ZList<ZTransientDetectorC, 0>& list = *mDetectors[c];
      list.SetCount(n / 2, 1);
      if (n >= 2)
        for (int k = 0; k < n / 2; ++k) {
          list[k]->FirstWindow.Reserve(room);
          list[k]->SecondWindow.Reserve(room);
          list[k]->Setup(s.TransientWindow, s.TransientRelease, g);
        }
    }
  }
}

bool ZCrossoverSpectral::FitsWithoutAllocation(const Settings& s) const {
  const int channels = std::max(1, int(s.Channels));
  const int stride = std::max(channels, int(s.Stride));
  // The channel and stride corrections of Initialize are repeated here so that corrected values
  // compare equal. Any difference in FFT size, mode, channels, stride or bands, more than 8
  // levels, or a longer maximum block would need new storage.
  if (mWork.GetCount() != 2 * Size || Size != s.FFTSize || s.Mode != mSettings.Mode ||
      channels != mSettings.Channels || stride != mSettings.Stride || s.Bands != mSettings.Bands ||
      s.Levels.GetCount() > 8 || s.MaximumBlock > mSettings.MaximumBlock)
    return false;
  if (s.Mode != 1) return true;
  if (mDetectors.GetCount() != channels) return false;
  return SpectralDetectorWindow(s.TransientWindow, s.Overlap, s.SampleRate, Size) <= mReservedWindow;
}

void ZCrossoverSpectral::ResetCrossover() {
  if (Size != 0) ZAudioFFTProcessorMultiChannel::Reset();
  for (int c = 0; c < mDetectors.GetCount(); ++c) {
    ZList<ZTransientDetectorC, 0>& list = *mDetectors[c];
    for (int k = 0; k < list.GetCount(); ++k) list[k]->Reset();
  }
}

void ZCrossoverSpectral::Process(int band, float** in, float** out, int n) noexcept {
  if (n < 1 || !out) return;
  const int bands = mSettings.Bands, channels = Channels;
  if (band < 0 || band >= bands || mWork.GetCount() != 2 * Size) {
    for (int c = 0; c < channels; ++c)
      if (out[c]) std::memset(out[c], 0, sizeof(float) * std::size_t(n));
    return;
  }
  // Only band 0 runs the frames; later bands of the block read what it left in mBandOutputs, so
  // band 0 must come first.
  if (band == 0) {
    // Within the maximum block this only re-points the slots.
    if (n > mBandOutputs.GetAllocatedLength()) {
      // A block longer than any allocated grows the outputs; if that allocation throws, this band
      // outputs silence and no frame is processed.
      try {
        mBandOutputs.SetBusCountIfLower(bands, channels, Stride, n);
      } catch (...) {
        for (int c = 0; c < channels; ++c)
          if (out[c]) std::memset(out[c], 0, sizeof(float) * std::size_t(n));
        return;
      }
    } else {
      mBandOutputs.SetBusCountIfLower(bands, channels, Stride, n);
    }
    ZAudioFFTProcessorMultiChannel::Process(in, mBandOutputs.GetPointers(), n);
  }
  if (n > mBandOutputs.GetLength()) n = mBandOutputs.GetLength();
  for (int c = 0; c < channels; ++c)
    if (out[c]) ippsCopy_32f(mBandOutputs.GetChannel(band * Stride + c), out[c], n);
}

void ZCrossoverSpectral::ProcessFFT(float** inSpectra, float** outSpectra, int n) noexcept {
  const int half = n / 2;
  if (half < 1) return;
  float* magnitudes = mWork.GetData();
  float* phases = magnitudes + half;
  float* levels = phases + half;
  float* gains = levels + half;
  const int bands = mSettings.Bands;
  const bool transients = mSettings.Mode == 1 && n >= 2;
  const float reciprocalRoot = float(std::sqrt(1.0 / double(n)));
  const float decibels = 8.68588924407959f;
  const double slope = mLevels.Slope;
  const double* upper = mLevels.Upper.GetData();
  const double* lower = mLevels.Lower.GetData();

  for (int c = 0; c < Channels; ++c) {
    ippsCartToPolar_32fc(reinterpret_cast<const Ipp32fc*>(inSpectra[c]), magnitudes, phases, half);
    vDSP_vsmul(magnitudes, 1, &reciprocalRoot, levels, 1, vDSP_Length(half));
    if (std::fabs(mSettings.Tilt) >= 1e-10) ZArray_SlopeFFTPtr(levels, levels, half, mSettings.Tilt, mSettings.SampleRate);
    if (mSettings.Smoothing > 0) {
      ZArray_MovingAverage_FloatPtr(gains, levels, half, mSettings.Smoothing, 1);
      std::memcpy(levels, gains, sizeof(float) * std::size_t(half));
    }
    // In transient mode each bin's level is replaced by its detector output (0 to 1), so the dB
    // levels compared below are at most 0 dB. The detectors are skipped when the channel or bin
    // count does not match.
    if (transients && c < mDetectors.GetCount() && mDetectors[c]->GetCount() == half) {
      ZTransientDetectorC** detectors = mDetectors[c]->GetData();
      for (int k = 0; k < half; ++k) levels[k] = detectors[k]->Process(levels[k]);
    }
    // Levels under 1e-15 are raised to it so the logarithm stays finite.
    ippsThreshold_LT_32f_I(levels, half, 1e-15f);
    vvlogf(levels, levels, &half);
    vDSP_vsmul(levels, 1, &decibels, levels, 1, vDSP_Length(half));

    // Each bin's gain is the same soft-threshold sum as ZCrossoverLevel::GetGain, but it is zero
    // everywhere when the slope is not positive.
    for (int j = 0; j < bands; ++j) {
      for (int k = 0; k < half; ++k) {
        double gain = 0.0;
        if (slope > 0.0) {
          const double level = levels[k];
          for (int i = 0; i < j; ++i) {
            const double g = (level - upper[i]) * slope;
            gain += g < 0.0 ? g : 0.0;
          }
          for (int i = j; i <= bands - 2; ++i) {
            const double g = (lower[i] - level) * slope;
            gain += g < 0.0 ? g : 0.0;
          }
        }
        gains[k] = float(gain * 0.115129254758358);
      }
      vvexpf(gains, gains, &half);
      ippsMul_32f_I(magnitudes, gains, half);
      // The original phase is kept, and the band spectrum goes to index j * Stride + c.
      ippsPolarToCart_32fc(gains, phases, reinterpret_cast<Ipp32fc*>(outSpectra[j * Stride + c]), half);
    }
  }
}
