/*
 * Tests the FFT pitch detector and its base on synthetic sines. Each mode must report a sine
 * between bins within 0.1 %, the pitch may move at most the slew limit per hop, harmonic estimates
 * combine by median, the autocorrelation path depends on the maximum frequency, and a
 * stabilisation count delays the first pitch. Configure sets the reader's size and overlap, the
 * rate, the mode and a 20..2000 Hz range, then calls Actualise. A subclass computing all phases
 * must track the default detector exactly, and the auto-tune computer's targets and glides close
 * the file.
 */
#include "dsp/ZPitchDetectorFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/ZAutoTunePitchComputer.h"

namespace {

// Consecutive samples of a sine with amplitude 0.5 by default, starting at phase 0.
std::vector<float> Sine(double frequency, double rate, int n, double amplitude = 0.5) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[std::size_t(i)] = float(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
  return x;
}

void Configure(ZPitchDetectorFFT& d, int n, double overlap, double rate, int mode) {
  d.ZAudioFFTReader::Size = n;
  d.ZAudioFFTReader::Overlap = overlap;
  d.SampleRate = rate;
  d.Mode = mode;
  d.MinimumFrequency = 20.0;
  d.MaximumFrequency = 2000.0;
  d.Actualise();
}

TEST(ZPitchDetector, SineBetweenBinsIsReportedAtItsOwnFrequency) {
  for (int mode : {ZPitchDetectionMode::Robust, ZPitchDetectionMode::Spectrum, ZPitchDetectionMode::LoudestFrequency}) {
    for (double f : {441.0, 123.4, 1234.5}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " frequency " << f);
      ZPitchDetectorFFT d;
      Configure(d, 4096, 0.75, 48000.0, mode);
      const std::vector<float> x = Sine(f, 48000.0, 48000);
      d.Process(x.data(), int(x.size()));
      EXPECT_NEAR(d.GetPitch(), f, f * 0.001);
    }
  }
}

TEST(ZPitchDetector, SlewLimitBoundsEveryHop) {
  ZPitchDetectorFFT d;
  d.Speed = 0.5;
  Configure(d, 1024, 0.75, 48000.0, ZPitchDetectionMode::LoudestFrequency);
  // Limit per hop, in log10 of frequency: hop 256 (1024 × (1 − 0.75)) × (20 × 0.0625 + 0.01) /
  // 48000 ≈ 0.00672.
  const double limit = 256.0 * (20.0 * 0.0625 + 0.01) / 48000.0;
  EXPECT_NEAR(d.GetSlewLimit(), limit, 1e-12);
  EXPECT_NEAR(limit, 0.00672, 1e-5);
  std::vector<float> x = Sine(200.0, 48000.0, 24000);
  const std::vector<float> high = Sine(800.0, 48000.0, 48000);
  x.insert(x.end(), high.begin(), high.end());
  double previous = -1.0;
  int moves = 0;
  // Half a second of 200 Hz, then a second of 800 Hz, fed one hop at a time. Covering log10 4 ≈
  // 0.602 takes about 90 hops at the limit, well inside the 187 hops of the second part.
  for (std::size_t at = 0; at + 256 <= x.size(); at += 256) {
    d.Process(x.data() + at, 256);
    const double pitch = d.GetPitch();
    // Only changes between two valid pitches (1 Hz or more) are checked against the limit.
    if (previous >= 1.0 && pitch != previous) {
      EXPECT_LE(std::fabs(std::log10(pitch / previous)), limit + 1e-9);
      ++moves;
    }
    previous = pitch;
  }
  EXPECT_GT(moves, 50);
  EXPECT_NEAR(previous, 800.0, 8.0);  // reached within the second
}

TEST(ZPitchDetector, HarmonicEstimatesGiveTheirMedian) {
  struct Case {
    int harmonics;
    double second, third, expected;
  };
  // All magnitudes are 10 and bin 10 is 220 Hz. Bins 20 and 30 carry twice the second estimate and
  // three times the third. Harmonics sets how many estimates join the median, and an estimate off
  // by over 10 % is left out.
  const Case cases[] = {
      {2, 219.9, 220.3, 220.0},    // sorted 219.9, 220.0, 220.3
      {2, 219.9, 219.95, 219.95},  // the median is a harmonic's estimate
      {1, 219.9, 219.95, 220.0},   // two entries: the fundamental's own
      {2, 219.9, 300.0, 220.0},    // the third disagrees by over 10 %: two entries
      {0, 219.9, 220.3, 220.0},
  };
  for (const Case& c : cases) {
    ZPitchFFTBase p;
    p.Harmonics = c.harmonics;
    p.InitializePitchDetector(0.5, 48000.0, 1024);
    for (int k = 0; k < 512; ++k) p.GetMagnitudes()[k] = 10.0f;
    p.GetTrueFrequencies()[10] = 220.0;
    p.GetTrueFrequencies()[20] = 2.0 * c.second;
    p.GetTrueFrequencies()[30] = 3.0 * c.third;
    p.UpdatePitch(10);
    EXPECT_DOUBLE_EQ(p.GetPitch(), c.expected) << c.harmonics << " " << c.second << " " << c.third;
    EXPECT_EQ(p.GetLastBin(), 10);
  }
}

TEST(ZPitchDetector, WeakSpectraAndTheAutocorrelationSwitch) {
  ZPitchFFTBase p;
  p.InitializePitchDetector(0.5, 48000.0, 1024);
  for (int k = 0; k < 512; ++k) p.GetMagnitudes()[k] = 0.9f;
  // A flat spectrum at 0.9 yields no fundamental (-1) and leaves the bin set before, 7, untouched.
  p.SetFundamentalBin(7);
  EXPECT_EQ(p.GetFundamentalFromMagnitudes(), -1);
  EXPECT_EQ(p.GetFundamentalBin(), 7);

  // A 300 Hz sine: maximum 5000 Hz keeps the autocorrelation valid and 5001 Hz turns it off, yet
  // both report 300 Hz within 0.3.
  for (double maximum : {5000.0, 5001.0}) {
    ZPitchDetectorFFT d;
    Configure(d, 2048, 0.5, 48000.0, ZPitchDetectionMode::Robust);
    d.MaximumFrequency = maximum;
    d.UpdateFrequencyRange();
    const std::vector<float> x = Sine(300.0, 48000.0, 4096);
    d.Process(x.data(), int(x.size()));
    EXPECT_EQ(d.IsAutoCorrelationValid(), maximum < 5001.0) << maximum;
    EXPECT_NEAR(d.GetPitch(), 300.0, 0.3) << maximum;
  }

  // Silence: no energy for the autocorrelation, no pitch.
  ZPitchDetectorFFT quiet;
  Configure(quiet, 2048, 0.5, 48000.0, ZPitchDetectionMode::Robust);
  const std::vector<float> silence(8192, 0.0f);
  quiet.Process(silence.data(), int(silence.size()));
  EXPECT_FALSE(quiet.IsAutoCorrelationValid());
  EXPECT_EQ(quiet.GetPitch(), -1.0);
}

TEST(ZPitchDetector, AutoCorrelationFindsThePeriod) {
  const int n = 1024;
  ZFFT<float> fft;
  fft.SetSize(ZSpectralUtils::AutoCorrelationSize(n));
  std::vector<float> work(std::size_t(fft.GetSize()));
  // 480 Hz at 48 kHz repeats every 100 samples. The call returns 100 and writes 1024 / 100 = 10
  // into period.
  const std::vector<float> x = Sine(480.0, 48000.0, n);  // period 100 samples
  int period = 0;
  EXPECT_EQ(ZSpectralUtils::GetFundamentalUsingAutoCorrelation<float>(n, x.data(), period, fft, work.data()), 100);
  EXPECT_EQ(period, n / 100);
  const std::vector<float> silence(std::size_t(n), 0.0f);
  // Silence gives -1 both as the result and in period.
  EXPECT_EQ(ZSpectralUtils::GetFundamentalUsingAutoCorrelation<float>(n, silence.data(), period, fft, work.data()), -1);
  EXPECT_EQ(period, -1);
  // An FFT of the wrong size is never resized here.
  ZFFT<float> small;
  small.SetSize(64);
  // A 64-point FFT gives -1 and still reports size 64 afterwards.
  EXPECT_EQ(ZSpectralUtils::GetFundamentalUsingAutoCorrelation<float>(n, x.data(), period, small, work.data()), -1);
  EXPECT_EQ(small.GetSize(), 64);
}

TEST(ZPitchDetector, StabilisationWaitsForAPersistentCandidate) {
  ZPitchDetectorFFT d;
  // Three hops of 512 samples at 48 kHz is 0.032 s, which gives a stabilisation count of 3.
  d.StabilisationTime = 3.0 * 512.0 / 48000.0;  // three hops
  Configure(d, 1024, 0.5, 48000.0, ZPitchDetectionMode::Spectrum);
  EXPECT_EQ(d.GetStabilisationCount(), 3);
  const std::vector<float> x = Sine(600.0, 48000.0, 48000);
  int frames = 0;
  // The loop stops at the first valid pitch, counting 512-sample blocks. Block 2 completes the
  // first 1024-sample frame and three more blocks confirm it, giving 5.
  for (std::size_t at = 0; at + 512 <= x.size() && d.GetPitch() < 0.0; at += 512) {
    d.Process(x.data() + at, 512);
    ++frames;
  }
  // The first frame comes after 1024 samples and only holds the candidate;
  // three more frames within 0.8 ... 1.25 of it accept it.
  EXPECT_EQ(frames, 2 + 3);
  EXPECT_NEAR(d.GetPitch(), 600.0, 1.0);
}

// The detector's own analysis (phases of its analysed bins only) against
// one computing every bin's phase: the same pitch after every hop.
class ZPitchDetectorAllPhases : public ZPitchDetectorFFT {
public:
  // Spectra of any other size are ignored. Bins from the minimum to the maximum bin are analysed,
  // or up to n/2 with two or more harmonics, with the last argument true, and then the pitch
  // detector runs.
  void ProcessFFT(int n, float* spectrum) noexcept override {
    if (n != ZAudioFFTReader::Size) return;
    ProcessFFTBinAnalysis(spectrum, GetMinimumBin(), Harmonics >= 2 ? n / 2 : GetMaximumBin(), true);
    ProcessPitchDetector();
  }
};

TEST(ZPitchDetector, AnalysedBinPhasesGiveTheSamePitchAsAllPhases) {
  for (int harmonics : {0, 3}) {
    SCOPED_TRACE(testing::Message() << "harmonics " << harmonics);
    ZPitchDetectorFFT d;
    ZPitchDetectorAllPhases all;
    // Both detectors get the same settings: 2048 samples, 0.95 overlap, Robust mode, speed 0.5.
    for (ZPitchDetectorFFT* p : {&d, static_cast<ZPitchDetectorFFT*>(&all)}) {
      p->Harmonics = harmonics;
      p->Speed = 0.5;
      Configure(*p, 2048, 0.95, 48000.0, ZPitchDetectionMode::Robust);
    }
    // A glide with a harmonic, then a jump, fed in uneven blocks.
    std::vector<float> x(48000);
    double phase = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      // The glide rises from 150 Hz by 0.02 Hz per sample to 750 Hz at sample 30000, then jumps to
      // 880 Hz.
      const double f = i < 30000 ? 150.0 + 0.02 * double(i) : 880.0;
      phase += 2.0 * M_PI * f / 48000.0;
      x[i] = float(0.4 * std::sin(phase) + 0.2 * std::sin(2.0 * phase));
    }
    // Block sizes go 1, 38, 75, … (add 37 modulo 700), so frames complete at varied points inside
    // calls. The pitches are compared after every call.
    for (std::size_t at = 0, block = 1; at < x.size(); at += block, block = block % 700 + 37) {
      const int n = int(std::min(block, x.size() - at));
      d.Process(x.data() + at, n);
      all.Process(x.data() + at, n);
      ASSERT_EQ(d.GetPitch(), all.GetPitch()) << "at " << at;
      ASSERT_EQ(d.GetLastBin(), all.GetLastBin()) << "at " << at;
    }
    EXPECT_NEAR(d.GetPitch(), 880.0, 5.0);
  }
}

TEST(ZAutoTunePitchComputer, TargetsAndOutputs) {
  struct Case {
    double input;
    int onlyClass;  // -1: all allowed
    int target;
  };
  // Notes snap to the nearest allowed class: 60.3 gives 60, 61.6 with only class 0 gives 60, and
  // 62.5 with only class 2 gives 62. A negative input, or 0.2 with only class 11, gives -1.
  const Case cases[] = {{60.3, -1, 60}, {61.6, 0, 60}, {62.5, 2, 62}, {-0.7, -1, -1}, {0.2, 11, -1}};
  for (const Case& c : cases) {
    ZAutoTunePitchComputer a;
    if (c.onlyClass >= 0)
      for (int i = 0; i < 12; ++i) a.Allowed[i] = i == c.onlyClass;
    EXPECT_EQ(a.GetIdealPitch(c.input), c.target) << c.input;
  }
  ZAutoTunePitchComputer a;
  a.SampleRate = 48000.0;
  a.Speed = 1.0;
  a.Depth = 1.0;
  a.Initialize();
  a.ProcessPitch(256, 60.3);
  EXPECT_DOUBLE_EQ(a.GetOutputNote(), 60.3);  // progress 0 in the first block
  // At speed 1 the second block reaches the target note 60 fully.
  a.ProcessPitch(256, 60.3);
  EXPECT_DOUBLE_EQ(a.GetOutputNote(), 60.0);
  // A negative input passes straight to the output and sets the target to -1.
  a.ProcessPitch(256, -0.7);
  EXPECT_EQ(a.GetOutputNote(), -0.7);
  EXPECT_EQ(a.GetTargetNote(), -1);
  // A new target starts the glide again from the input.
  a.ProcessPitch(256, 64.2);
  EXPECT_DOUBLE_EQ(a.GetOutputNote(), 64.2);
  // At speed 1, even a 0-sample block completes the new glide to 64.
  a.ProcessPitch(0, 64.2);
  EXPECT_DOUBLE_EQ(a.GetOutputNote(), 64.0);
}

TEST(ZAutoTunePitchComputer, SlowSettingsGlide) {
  ZAutoTunePitchComputer a;
  a.SampleRate = 1000.0;
  a.Speed = 0.0;  // full correction after sample rate + 1 samples
  a.Depth = 1.0;
  a.Initialize();
  a.ProcessPitch(500, 61.4);
  a.ProcessPitch(500, 61.4);
  // The first block leaves progress at 0. The second moves 500/1001 of the 0.4-semitone distance,
  // to about 61.2002, and 2001 more samples pass 1001 and reach 61.
  EXPECT_NEAR(a.GetOutputNote(), 61.4 - 0.4 * 500.0 / 1001.0, 1e-12);
  a.ProcessPitch(2000, 61.4);
  a.ProcessPitch(1, 61.4);
  EXPECT_DOUBLE_EQ(a.GetOutputNote(), 61.0);
}

}  // namespace
