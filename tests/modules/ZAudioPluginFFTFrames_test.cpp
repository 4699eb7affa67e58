#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"
#include "modules/ZAudioPluginFFTFrames.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZUiTick.h"
#include "ZFFTModuleTestSupport.h"

namespace ZAudioPluginFFTFramesTests {

using namespace ZSpectralTestSupport;

class SpectralWrapperTest : public AudioPluginFixture {
protected:
  IdentitySpectral& Open(double rate, int channels = 2) {
    // Open takes the module as a unique_ptr, so the host owns it; the test reaches it only through
    // the returned reference.
    return Host.Open(std::make_unique<IdentitySpectral>(Params()), rate, channels, channels);
  }
  ZRecordingHost Host;
};

TEST(SpectralFramingTest, FFTSizeFollowsTheSampleRateAndStaysInTheFFTsRange) {
  struct Case {
    int Exponent;
    double Rate;
    int N;
  };
  // The size scales with the rate and lands on a power of two: exponent 8 at 8000 Hz scales to
  // between 32 and 64, nearer 32. Doubling or halving the rate from the 44.1 and 48 kHz cases
  // doubles or halves N.
  const Case cases[] = {
      {11, 44100, 2048}, {11, 48000, 2048}, {11, 96000, 4096}, {11, 22050, 1024}, {8, 44100, 256},
      {8, 8000, 32},     {14, 48000, 16384},
      // 256 x 1000 / 48000 = 5.3: 5 lies nearer 4 than 8.
      {8, 1000, 4},
      // m = 3: 4 and 2 are equally far; the smaller wins.
      {8, 562.5, 2},
      // Below 3 the scaled size would be used as it is (0 or 1): kept at 2.
      {8, 100, 2}, {8, 0, 2},
      // 16384 x 8 = 131072 lies beyond the FFT: kept at 65536.
      {14, 384000, 65536}, {14, 192000, 65536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Exponent << " at " << c.Rate);
    EXPECT_EQ(ZSpectralFraming::FFTSize(c.Exponent, c.Rate), c.N);
  }
}

// A frame analysed with the true frequencies of its peaks only against the
// full analysis, over frames in a row (each frame's frequencies depend on
// every bin's phase the one before left): the same peaks, regions and
// magnitudes, and the peaks' frequencies to the bit.
TEST(SpectralAnalysisTest, PeakFrequenciesAloneAreTheFullAnalysisAtThePeaks) {
  const int n = 2048, half = n / 2;
  const double rate = 44100;
  ZFrequencyTransformer full, peaks;
  full.Initialize(0.75, rate, n);
  peaks.Initialize(0.75, rate, n);
  ZFrequencyTransformer::Voice fullVoice, peakVoice;
  fullVoice.Clear(n);
  peakVoice.Clear(n);
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> d(-8.0f, 8.0f);
  std::vector<float> spectrum(static_cast<size_t>(n));
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    for (float& v : spectrum) v = d(rng);
    // Every few frames a louder tone somewhere new, so peaks move.
    spectrum[size_t(2 * (100 + 37 * frame))] = 400.0f;
    double largestFull = 0, largestPeaks = 0;
    const int count = ZSpectralAnalyseFrame(full, fullVoice, spectrum.data(), half, rate, false, largestFull);
    ASSERT_EQ(ZSpectralAnalyseFrame(peaks, peakVoice, spectrum.data(), half, rate, false, largestPeaks, true, 0, true),
              count);
    ASSERT_GT(count, 50);
    EXPECT_EQ(largestPeaks, largestFull);
    for (int j = 0; j < count; ++j) {
      const int b = full.PeakBins[size_t(j)];
      ASSERT_EQ(peaks.PeakBins[size_t(j)], b) << j;
      EXPECT_EQ(peaks.PeakBounds[size_t(j)], full.PeakBounds[size_t(j)]) << j;
      EXPECT_EQ(std::bit_cast<uint64_t>(peaks.GetTrueFrequencies()[b]), std::bit_cast<uint64_t>(full.GetTrueFrequencies()[b]))
          << "peak at " << b;
    }
    for (int k = 0; k < half; ++k) ASSERT_EQ(peaks.GetPhases()[k], full.GetPhases()[k]) << k;
  }
}

// Writing a frame once gives the bits of clearing it and adding the
// resynthesis: whatever the frame held before (NaNs here), for tops from
// none to every bin, zero magnitudes among them.
TEST(SpectralAnalysisTest, ClearedResynthesisIsTheResynthesisIntoAClearedFrame) {
  const int n = 64, half = n / 2;
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> m(0.0, 4.0), p(-10.0, 10.0);
  std::vector<double> magnitudes(static_cast<size_t>(half)), phases(static_cast<size_t>(half));
  for (int k = 0; k < half; ++k) {
    magnitudes[size_t(k)] = k % 5 == 0 ? 0.0 : m(rng);
    phases[size_t(k)] = p(rng);
  }
  for (int top : {0, 1, 2, 3, 9, half - 1, half}) {
    std::vector<float> want(size_t(n), 0.0f);
    ZSpectralResynthesize(want.data(), top, magnitudes.data(), phases.data());
    std::vector<float> got(size_t(n) + 1, std::numeric_limits<float>::quiet_NaN());
    got[size_t(n)] = 7.0f;
    ZSpectralResynthesizeCleared(got.data(), n, top, magnitudes.data(), phases.data());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(float) * size_t(n)), 0) << "top " << top;
    EXPECT_EQ(got[size_t(n)], 7.0f) << "top " << top;
  }
}

// The placement's own rounding against the library's, bit for bit, in
// every rounding mode: ties go to even, a negative value rounding to zero
// keeps its sign, values from 2^52 on and non-finite ones pass unchanged.
TEST(SpectralPeakPlacementTest, NearestIsTheLibrarysNearbyintToTheBitInEveryRoundingMode) {
  const double values[] = {0.0,  -0.0, 0.3,  -0.3, 0.5,  -0.5, 1.5, -1.5, 2.5, -2.5, 2.4999999999999996,
                           1e15 + 0.5, -1e15 - 0.5, 4503599627370495.5, -4503599627370495.5,
                           4503599627370496.0, 9007199254740993.0, 1e300, -1e300, 4.9e-324, -4.9e-324,
                           HUGE_VAL, -HUGE_VAL, std::nan("")};
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  const int saved = std::fegetround();
  for (int mode : modes) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (double v : values) {
      volatile double in = v;  // computed at run time, in this mode
      const double expected = std::nearbyint(in), got = ZSpectralPeakPlacement::Nearest(in);
      std::fesetround(saved);
      if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(got)) << v;
      else
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << v << " in mode " << mode;
      std::fesetround(mode);
    }
  }
  std::fesetround(saved);
}

// The synthesis phase wrapped by the whole turns on its own side of zero:
// the bits of phi - 2 pi m above zero and phi + 2 pi m at or below it, at
// odd multiples of pi, far out, at zero, and 0 for a phase that is not a
// number or beyond any count of turns.
TEST(SpectralPeakPlacementTest, PhaseTakesTheWholeTurnsOnItsOwnSide) {
  const ZSpectralPeakPlacement::Advance advance(44100.0, 2048, 512);
  const double pi = 3.141592653589793;
  const double accumulated[] = {0.0,     0.5,     -0.5,    pi,       -pi,      3 * pi,  -3 * pi, 3 * pi + 1e-9,
                                -3 * pi - 1e-9,   100.25,  -100.25,  1e12,     -1e12,   7e15,    -7e15};
  struct Peak {
    int Target;
    double F;
  };
  const Peak peaks[] = {{0, 0.0}, {10, 215.0}, {37, 800.3}, {300, 6459.9}};
  for (const Peak& peak : peaks)
    for (double a : accumulated) {
      const double phi = a + ((peak.F - advance.BinWidth * peak.Target) * advance.SizeOverRate + peak.Target) * advance.Turn;
      const double m = double((static_cast<long long>(std::fabs(phi) * 0.3183098861837907) + 1) >> 1);
      const double expected = phi > 0 ? phi - 6.283185307179586 * m : phi + 6.283185307179586 * m;
      const double got = advance.Phase(a, peak.Target, peak.F);
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected)) << a << " at " << peak.Target;
      if (std::fabs(phi) < 1e9) {
        EXPECT_LE(std::fabs(got), pi + 1e-9) << a << " at " << peak.Target;
      }
    }
  for (double a : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e16, -1e16})
    EXPECT_EQ(std::bit_cast<uint64_t>(advance.Phase(a, 10, 215.0)), std::bit_cast<uint64_t>(0.0)) << a;
}

// A peak moving up keeps its region's width; one moving down narrows it
// around its bin; targets below bin 1 or regions past half are dropped.
TEST(SpectralPeakPlacementTest, PlacesMovesNarrowsAndDropsPeaks) {
  struct Case {
    int B;
    double F, Fb;
    int R0, R1, Half;
    bool Placed;
    int Target, Start, End, Destination;
  };
  const Case cases[] = {
      {10, 200.0, 100.0, 8, 13, 64, true, 20, 8, 13, 18},      // up an octave
      {20, 100.0, 200.0, 16, 25, 64, true, 10, 18, 22, 8},     // down: (16 - 20) / 2 = -2, (25 - 20) / 2 = 2.5 -> 2
      {21, 100.0, 200.0, 18, 24, 64, true, 10, 19, 23, 8},     // 10.5 -> 10; -1.5 -> -2, 1.5 -> 2
      {3, 10.0, 100.0, 1, 6, 64, false, 0, 0, 0, 0},           // target 0.3: below bin 1
      {10, 700.0, 100.0, 8, 13, 64, false, 0, 0, 0, 0},        // target 70: past half
      {10, 100.0, 100.0, 8, 13, 12, false, 10, 0, 0, 0},       // region past half
      {4, 100.0, 200.0, 1, 9, 64, true, 2, 3, 6, 1},           // destination 0: clipped to bin 1
      {10, 100.0, 100.0, 8, 13, 64, true, 10, 8, 13, 8},       // staying: the region as it is
      {10, 0.4, 0.5, 8, 13, 64, true, 8, 9, 11, 7},            // down below 1 Hz: narrowed by 0.4 / 1
  };
  for (const Case& c : cases) {
    ZSpectralPeakPlacement p;
    ASSERT_EQ(p.Place(c.B, c.F, c.Fb, c.R0, c.R1, c.Half), c.Placed) << c.B << " " << c.F;
    if (c.Target) {
      EXPECT_EQ(p.Target, c.Target) << c.B << " " << c.F;
    }
    if (!c.Placed) continue;
    EXPECT_EQ(p.SourceStart, c.Start) << c.B << " " << c.F;
    EXPECT_EQ(p.SourceEnd, c.End) << c.B << " " << c.F;
    EXPECT_EQ(p.Destination, c.Destination) << c.B << " " << c.F;
  }
}

TEST_F(SpectralWrapperTest, DefaultsAt44100GiveN2048Overlap075AndFrameRate86) {
  IdentitySpectral& plugin = Open(44100);
  EXPECT_EQ(plugin.SpectralFFTSize, 2048);
  EXPECT_EQ(plugin.GetLatency(), 2048);
  EXPECT_DOUBLE_EQ(plugin.SpectralOverlap, 0.75);
  // The hop of 512 is N x (1 - 0.75).
  EXPECT_EQ(plugin.SpectralHop, 512);
  // A whole 86 is expected although 44100 / 512 is about 86.13, so the reported frame rate is not
  // that raw quotient.
  EXPECT_DOUBLE_EQ(plugin.SpectralFrameRate, 86);
  EXPECT_TRUE(plugin.Spectral.MS.IsOn());
}

TEST_F(SpectralWrapperTest, ResolutionOf1msAt48000GivesA48SampleHop) {
  IdentitySpectral& plugin = Open(48000);
  plugin.Spectral.Resolution.SetEditedAndProcessing(0.001);
  // Setting the value alone does not re-derive the framing; Setup() does it directly here.
  plugin.Setup();
  // 1 ms at 48 kHz is a 48-sample hop, so the overlap is 1 - 48 / 2048 and the frame rate is 48000
  // / 48 = 1000.
  EXPECT_DOUBLE_EQ(plugin.SpectralOverlap, 1 - 48.0 / 2048);
  EXPECT_EQ(plugin.SpectralHop, 48);
  EXPECT_DOUBLE_EQ(plugin.SpectralFrameRate, 1000);
}

// The identity spectra give back the input delayed by exactly N, up to the
// ripple of the frame processor's windows: its Hann window spans N - 1
// intervals, so the squared windows at a hop of N / 4 sum to within
// -0.0014 ... +0.0008 dB of constant (finer hops ripple less).
TEST_F(SpectralWrapperTest, IdentitySpectraReturnASweepDelayedByExactlyN) {
  struct Case {
    bool MidSide;
    double Resolution;
    int Block;
  };
  // Blocks of 333 and 1500 do not divide the hop (1200 samples at 25 ms, 48 at 1 ms), so frames
  // straddle host blocks.
  const Case cases[] = {{true, 0.025, 512}, {false, 0.025, 333}, {true, 0.001, 1500}, {false, 0.001, 64}};
  const double rate = 48000;
  const int n = 24000;
  const std::vector<float> left = Sweep(n, rate, 20, 20000, 0.9);
  // The channels sweep in opposite directions with other amplitudes and phases, so swapped or
  // mixed channels fail the comparison.
  const std::vector<float> right = Sweep(n, rate, 20000, 20, 0.5, 1.0);
  // Peak 0.9 times the linear share of a 0.0015 dB deviation: about 1.55e-4, just outside the
  // ripple bound.
  const double tolerance = 0.9 * (1 - std::pow(10.0, -0.0015 / 20));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "M/S " << c.MidSide << ", resolution " << c.Resolution);
    ZRecordingHost host;
    IdentitySpectral& plugin = host.Open(std::make_unique<IdentitySpectral>(Params()), rate, 2, 2);
    plugin.Spectral.MS.SetOn(c.MidSide);
    plugin.Spectral.Resolution.SetEditedAndProcessing(c.Resolution);
    plugin.Setup();
    const int latency = plugin.GetLatency();
    ASSERT_EQ(latency, 2048);
    const auto out = RunBlocks(host, {left, right}, c.Block);
    double worst = 0;
    for (int i = 0; i + latency < n; ++i) {
      worst = std::max(worst, double(std::fabs(out[0][size_t(i + latency)] - left[size_t(i)])));
      worst = std::max(worst, double(std::fabs(out[1][size_t(i + latency)] - right[size_t(i)])));
    }
    EXPECT_LT(worst, tolerance);
    // Nothing comes out before the latency.
    for (int i = 0; i < latency; ++i) ASSERT_LT(std::fabs(out[0][size_t(i)]), 1e-6f) << i;
    // Frames counts the core's calls, showing the spectra really went through it.
    EXPECT_GT(plugin.Frames, 0);
  }
}

TEST_F(SpectralWrapperTest, AMonoModuleSkipsMidSide) {
  IdentitySpectral& plugin = Open(48000, 1);
  ASSERT_TRUE(plugin.Spectral.MS.IsOn());
  const std::vector<float> x = Sweep(8000, 48000, 100, 5000, 0.5);
  const auto out = RunBlocks(Host, {x}, 256);
  // With mid/side still on, the one channel comes back delayed by 2048.
  for (int i = 0; i + 2048 < 8000; ++i) ASSERT_NEAR(out[0][size_t(i + 2048)], x[size_t(i)], 1e-4) << i;
}

TEST_F(SpectralWrapperTest, SettingsChangesRunTheSetUpOnTheCallingThreadOnce) {
  IdentitySpectral& plugin = Open(48000);
  Host.ClearCalls();
  // Resolution, edited as an editor does: the framing restarts at once,
  // the latency stays.
  ZParameterDoubleT<ZPrivate::ZValueTimeMSPower2, double>& resolution = plugin.Spectral.Resolution;
  resolution.SetParameterEdited(resolution.Value.ValueToRatio(0.001));
  resolution.NotifyChanged(true, false, true);
  EXPECT_EQ(plugin.SpectralHop, 48);
  EXPECT_EQ(plugin.GetLatency(), 2048);
  // The tick that sees the same change again resets nothing: a block's
  // buffered audio stays.
  ZHostBuffers ramp(1, 2, 1000), before(1, 2, 1000), after(1, 2, 1000);
  ramp.FillAll(0.5f);
  Host.ProcessBlock(ramp.Get(), before.Get(), 1000);
  const int frames = plugin.Spectral.FFTProcessor.GetOverlapSamples();
  ZTestDrainUi();
  EXPECT_EQ(plugin.Spectral.FFTProcessor.GetOverlapSamples(), frames);
  Host.ProcessBlock(ramp.Get(), after.Get(), 1000);
  EXPECT_NE(after.Get()[0][999], 0.0f);
  // FFT size: a new latency at once, reported to the host.
  plugin.Spectral.FFTSize.SetParameterEdited(1.0);
  plugin.Spectral.FFTSize.NotifyChanged(true, false, true);
  EXPECT_EQ(plugin.GetLatency(), 16384);
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  in.FillAll(0.25f);
  Host.ProcessBlock(in.Get(), out.Get(), 64);
  Host.Tick();
  const std::vector<int> reports = Host.GetLatencyReports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 16384);
}

TEST_F(SpectralWrapperTest, BlocksAllocateNothingAndWaitForNoLock) {
  IdentitySpectral& plugin = Open(48000);
  plugin.Spectral.Resolution.SetEditedAndProcessing(0.001);
  plugin.Setup();
  ZHostBuffers in(1, 2, 4096), out(1, 2, 4096);
  in.FillAll(0.25f);
  // This block runs before the counters are read, so only the later blocks are measured.
  Host.ProcessBlock(in.Get(), out.Get(), 4096);
  for (bool midSide : {true, false}) {
    plugin.Spectral.MS.SetOn(midSide);
    const long long before = ZTestThreadAllocations();
    const int64 waits = ZLockWaitCount();
    // Blocks from 1 to 4096 samples, counted per thread, once for each mid/side setting.
    for (int block : {1, 47, 512, 4096}) Host.ProcessBlock(in.Get(), out.Get(), block);
    EXPECT_EQ(ZTestThreadAllocations() - before, 0);
    EXPECT_EQ(ZLockWaitCount() - waits, 0);
  }
}

}  // namespace ZAudioPluginFFTFramesTests
