// The oscillator model, its essential shapes, the shape-form render and the
// band-limited tables.
#include <gtest/gtest.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/ZOscillator.h"
#include "dsp/ZSmoothingGauss.h"
#include "gui/values/ZValue.h"
#include "support/ZAllocationCount.h"
#include "support/ZStreamTest.h"

namespace ZOscillatorTests {
namespace {

constexpr int N = ZOscillator::TableSize;

const float* Table(const ZOscillator& o) { return o.Interpolator.Table; }

float Peak(const float* t, int n = N) {
  float p = 0;
  for (int i = 0; i < n; ++i) p = std::max(p, std::fabs(t[i]));
  return p;
}

// Renders the processing copy after edits to it.
void Render(ZOscillator& o) { o.Initialize(); }

// Sets up an audio-rate oscillator (the ladder active) and renders a saw.
void RenderAudioRateSaw(ZOscillator& o) {
  o.ActivateBandLimited();
  o.HFO = true;
  o.ProcessingNormal.Value = ZOscillator::Saw;
  o.Initialize();
}

TEST(ZOscillatorModel, ShapeTexts) {
  const struct {
    double position;
    const char* text;
  } cases[] = {{0, "Exponential"},  {5, "Sine"},  {5.3, "70% Sine, 30% Harmonics"},
               {5.996, "Harmonics"}, {15, "Mess"}, {20, "Mess"},
               {-1, "Exponential"},  {14.5, "50% Noise, 50% Mess"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(Narrow(ZOscillator::GetText(c.position)), c.text);
  }
  ZOscillator o;
  ASSERT_NE(ZValueHooks::GetShapeText, nullptr);
  EXPECT_EQ(Narrow(ZValueHooks::GetShapeText(13)), "Saw");
}

TEST(ZOscillatorModel, NewOscillatorHoldsOneSineCycleWithGuards) {
  ZOscillator o;
  const float* t = Table(o);
  for (int i = 0; i < N; ++i) ASSERT_NEAR(t[i], std::sin(6.283185307179586 * i / N), 2e-7) << i;
  EXPECT_EQ(t[-1], t[N - 1]);
  EXPECT_EQ(t[N], t[0]);
  EXPECT_EQ(t[N + 1], t[1]);
  EXPECT_EQ(ZOscillator::Sine, 5.0);
  EXPECT_EQ(o.Mode, ZOscillatorMode::Normal);
  EXPECT_EQ(o.Count, 32);
  EXPECT_EQ(o.Synchronizer, &o.RWLock);

  o.Interpolate10 = false;
  Render(o);
  EXPECT_EQ(t[-1], t[0]);
  EXPECT_EQ(t[N], t[N - 1]);
  EXPECT_EQ(t[N + 1], t[N - 1]);
}

TEST(ZOscillatorModel, SetDefaultRendersTheSameTableWithANewSeed) {
  ZOscillator o;
  o.ProcessingNormal.Value = 9;
  o.Mode = ZOscillatorMode::Harmonics;
  o.Initialize();
  const int64 seed = o.Seed;
  o.SetDefault();
  std::vector<float> first(Table(o), Table(o) + N);
  o.SetDefault();
  EXPECT_EQ(std::vector<float>(Table(o), Table(o) + N), first);
  EXPECT_EQ(o.Mode, ZOscillatorMode::Normal);
  EXPECT_EQ(o.ProcessingNormal.Value, 5.0);
  EXPECT_NE(o.Seed, seed);
}

TEST(ZOscillatorModel, EssentialShapes) {
  ZOscillator o;
  const auto& e = ZOscillator::Essentials;
  EXPECT_EQ(e[5][2048], 1.0f);
  EXPECT_EQ(e[5][6144], -1.0f);
  EXPECT_EQ(e[5][0], 0.0f);
  EXPECT_EQ(e[5][4096], 0.0f);
  EXPECT_EQ(e[1][1], e[1][4095]);
  EXPECT_EQ(e[1][4097], -1.0f / 2048);
  const int rectangleAt[] = {15, 16, 4080, 4095, 4111, 8191};
  const float rectangleIs[] = {1, 1, 1, 0, -1, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(e[11][rectangleAt[k]], rectangleIs[k]) << rectangleAt[k];
  for (int j = 0; j <= 2048; ++j) ASSERT_EQ(e[12][j], 1.0f);
  for (int j = 6144; j < N; ++j) ASSERT_EQ(e[12][j], -1.0f);
  EXPECT_FLOAT_EQ(e[14][0], float(38 * 2.0 / 32767 - 1));
  EXPECT_NEAR(e[15][0], -0.920188, 1e-6);
  EXPECT_EQ(e[13][0], 1.0f);
  const auto& s = ZOscillator::StepSequencerShapes;
  EXPECT_EQ(s[15][511], 0.0f);
  EXPECT_EQ(s[15][512], 1.0f);
  EXPECT_EQ(s[16][511], 1.0f);
  EXPECT_EQ(s[16][512], 0.0f);
  for (int i = 0; i < ZOscillator::StepShapeSize; ++i) ASSERT_EQ(s[13][i], s[14][i]);
  for (int k = 0; k < ZOscillator::StepSequencerTypeCount; ++k)
    for (int i = 0; i < ZOscillator::StepShapeSize; ++i) ASSERT_TRUE(s[k][i] >= 0 && s[k][i] <= 1) << k << " " << i;
}

TEST(ZOscillatorRender, MorphPairsAndTheHardRectangle) {
  ZOscillator o;
  o.ProcessingNormal.Value = 10.5;
  Render(o);
  const auto& e = ZOscillator::Essentials;
  for (int i = 0; i < N; ++i) ASSERT_NEAR(Table(o)[i], 0.5f * e[10][i] + 0.5f * e[11][i], 1e-6) << i;
  EXPECT_DOUBLE_EQ(o.MorphFraction, 0.5);

  o.ActivateBandLimited();
  o.HFO = true;
  Render(o);
  for (int i = 0; i < N; ++i)
    ASSERT_NEAR(Table(o)[i], 0.5f * e[10][i] + 0.5f * ZOscillator::EssentialsRectangleHFO[i], 1e-6) << i;

  o.ProcessingNormal.Value = 20;
  Render(o);
  EXPECT_EQ(o.ProcessingNormal.Value, 15.0);
  for (int i = 0; i < N; ++i) ASSERT_NEAR(Table(o)[i], e[15][i] / Peak(e[15]), 1e-6);
}

TEST(ZOscillatorRender, StepsCustomShapeAndNormalisation) {
  ZOscillator o;
  o.ProcessingNormal.StepDepth = 1;
  Render(o);
  for (int i = 0; i < N; ++i) ASSERT_EQ(Table(o)[i], (i / 1024) % 2 == 0 ? 1.0f : -1.0f) << i;

  // A table of peak 0.05 is raised by 10, not to 1.
  for (double& v : o.ProcessingNormal.Item) v = 0.05;
  Render(o);
  EXPECT_NEAR(Peak(Table(o)), 0.5f, 1e-6);

  ZOscillator shape;
  shape.ProcessingNormal.EnvelopeDepth = 1;
  Render(shape);
  EXPECT_NEAR(Table(shape)[2048], 1.0f, 1e-6);
  EXPECT_NEAR(Table(shape)[6144], -1.0f, 1e-6);
  EXPECT_NEAR(Table(shape)[1024], 0.5f, 1e-6);
}

TEST(ZOscillatorRender, OperationsOnTheSine) {
  ZOscillator reference;
  std::vector<float> sine(Table(reference), Table(reference) + N);

  const struct {
    double phase;
    int shift;
  } phases[] = {{0.25, 2048}, {-0.25, 6144}, {1.0, 0}};
  for (const auto& c : phases) {
    SCOPED_TRACE(c.phase);
    ZOscillator o;
    o.ProcessingNormal.Phase = c.phase;
    Render(o);
    for (int i = 0; i < N; ++i) ASSERT_EQ(Table(o)[i], sine[(i - c.shift + N) % N]) << i;
  }

  // Skew and full skew keep the ends; halving moves the middle.
  ZOscillator o;
  o.ProcessingNormal.Skew = 0.5;
  Render(o);
  EXPECT_EQ(Table(o)[0], sine[0]);
  EXPECT_NEAR(Table(o)[N - 1], sine[N - 1], 1e-6);
  o.ProcessingNormal.Skew = 0;
  o.ProcessingNormal.Halve = 0.5;
  Render(o);
  EXPECT_NEAR(Table(o)[2047 + 4096], 0.0f, 1e-6);
  EXPECT_NEAR(Table(o)[(2047 + 4096) / 2], 1.0f, 1e-3);

  o.ProcessingNormal.Halve = 0;
  o.ProcessingNormal.PostEnable = true;
  o.ProcessingNormal.PostAdd = 0.5;
  Render(o);
  EXPECT_EQ(Table(o)[0], 1.0f);
  EXPECT_EQ(Peak(Table(o)), 1.0f);
  o.ProcessingNormal.PostWrap = true;
  Render(o);
  EXPECT_NEAR(Table(o)[2048], 0.0f, 1e-6);
  EXPECT_NEAR(Table(o)[1], float(sine[1] + 1.0 - 2.0), 1e-6);

  o.ProcessingNormal.PostEnable = false;
  o.Invert = 1;
  Render(o);
  for (int i = 0; i < N; ++i) ASSERT_EQ(Table(o)[i], -sine[i]);
}

TEST(ZOscillatorRender, SmoothingNarrowIsNothingWideTakesTheFFT) {
  ZOscillator o;
  o.ProcessingNormal.Value = ZOscillator::Saw;
  Render(o);
  std::vector<float> saw(Table(o), Table(o) + N);
  o.ProcessingNormal.Smoothness = 0.003;
  Render(o);
  for (int i = 0; i < N; ++i) ASSERT_EQ(Table(o)[i], saw[i]);

  o.ProcessingNormal.Smoothness = 0.2;
  Render(o);
  EXPECT_EQ(o.Smoother.GetHalfLength(), 52);
  // The direct form of the same circular convolution.
  ZSmoothingGauss<float> direct(1);
  direct.Initialize(0.2 * 256, 0);
  std::vector<float> expected(N);
  direct.ProcessWrapped(expected.data(), ZOscillator::Essentials[13], N, 0);
  const float scale = 1.0f / std::max(Peak(expected.data()), 0.1f);
  for (int i = 0; i < N; ++i) ASSERT_NEAR(Table(o)[i], expected[i] * scale, 1e-6) << i;
}

TEST(ZOscillatorRender, OutOfRangeSettingsRenderInsideTheTables) {
  ZOscillator o;
  ZOscillator::ParameterSetNormal& s = o.ProcessingNormal;
  s.Halve = 2;
  s.Skew = 5;
  s.FullSkew = -3;
  s.Phase = std::nan("");
  s.HarmonicPhase[0] = -0.5;
  s.Harmonic[0] = 0.5;
  s.StepDepth = 0.5;
  o.Normal.StepItemCount = 0;
  o.Normal.Types[0] = 99;
  o.Normal.Types[1] = -4;
  Render(o);
  for (int i = 0; i < N; ++i) ASSERT_TRUE(std::isfinite(Table(o)[i])) << i;
  EXPECT_EQ(s.Halve, 1.0);
  EXPECT_EQ(s.Skew, 1.0);
  EXPECT_EQ(s.Phase, 0.0);
}

// --- Band-limited tables -------------------------------------------------------------

TEST(ZOscillatorBandLimited, LadderAndSelection) {
  ZOscillator o;
  EXPECT_EQ(o.GetBandLimitedIndex20000(440, 44100, 0), -1);
  o.ActivateBandLimited();
  o.HFO = true;
  const int harmonics[] = {5, 6, 7, 10, 12, 15, 20, 25, 31, 40, 50, 63, 80, 100, 126, 160, 201, 253, 320, 403, 507, 640};
  ASSERT_EQ(o.BandLimited.GetCount(), 22);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(o.BandLimited[i]->ValueCount, 2 * harmonics[i] + 2) << i;

  const struct {
    double frequency, rate;
    int force, index;
  } cases[] = {{440, 44100, 0, 10}, {4000, 44100, 0, 1}, {5000, 44100, 0, 0}, {8000, 44100, 0, 0},
               {20, 44100, 0, -1},  {20, 44100, 1, 21},  {440, 96000, 0, 12}, {0.5, 44100, 1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    EXPECT_EQ(o.GetBandLimitedIndex20000(c.frequency, c.rate, char(c.force)), c.index);
  }
  EXPECT_EQ(o.GetBandLimited(-1), nullptr);
  EXPECT_FALSE(o.BandLimited[0]->Built);
}

TEST(ZOscillatorBandLimited, SineEntriesEqualTheTableAndFollowInvert) {
  ZOscillator o;
  o.ActivateBandLimited();
  o.HFO = true;
  o.Invert = 1;
  o.Initialize();
  for (int k = 0; k < 22; ++k) {
    const ZOscillator::ZBandLimited* entry = o.GetBandLimited(k);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->Used);
    for (int i = -1; i < N + 2; ++i) ASSERT_NEAR(entry->Table[i], Table(o)[i], 2e-6) << k << " " << i;
  }
  o.ProcessingNormal.Value = ZOscillator::Saw;
  o.Initialize();
  EXPECT_FALSE(o.BandLimited[3]->Built);
}

// Entries are rebuilt only when what they keep changed: the audio thread
// re-renders whenever automation asks, often to the same shape.
TEST(ZOscillatorBandLimited, RenderKeepsTheEntriesItLeavesUnchanged) {
  ZOscillator o;
  RenderAudioRateSaw(o);
  const auto buildAll = [&] {
    for (int k = 0; k < 22; ++k) ASSERT_NE(o.GetBandLimited(k), nullptr);
  };
  const auto builtCount = [&] {
    int n = 0;
    for (int k = 0; k < 22; ++k) n += o.BandLimited[k]->Built ? 1 : 0;
    return n;
  };
  buildAll();
  o.Initialize();  // the same shape
  EXPECT_EQ(builtCount(), 22);
  o.ProcessingNormal.Value = ZOscillator::Sine;
  o.Initialize();
  EXPECT_EQ(builtCount(), 0);
  // Rendering and rebuilding need no memory (the audio thread does both).
  o.ProcessingNormal.Value = ZOscillator::Saw;
  const long long allocations = ZTestThreadAllocations();
  o.Initialize();
  buildAll();
  EXPECT_EQ(ZTestThreadAllocations(), allocations);
  // The stored spectrum is not negated: the polarity alone rebuilds.
  o.ProcessingNormal.Value = ZOscillator::Sine;
  o.Initialize();
  buildAll();
  const float upright = o.BandLimited[0]->Table[N / 4];
  o.Invert = 1;
  o.Initialize();
  EXPECT_EQ(builtCount(), 0);
  buildAll();
  const float sine = o.BandLimited[0]->Table[N / 4];
  EXPECT_NEAR(sine, Table(o)[N / 4], 2e-6);
  EXPECT_NEAR(sine, -upright, 2e-6);
  EXPECT_GT(std::fabs(sine), 0.5f);
}

// Magnitudes of the rectangular DFT of x, in double precision.
std::vector<double> Spectrum(const std::vector<double>& x) {
  const int n = int(x.size());
  std::vector<double> in(x);
  fftw_complex* out = fftw_alloc_complex(size_t(n / 2 + 1));
  fftw_plan plan;
  {
    std::lock_guard<std::mutex> planner(ZFFTPlannerLock());
    plan = fftw_plan_dft_r2c_1d(n, in.data(), out, FFTW_ESTIMATE);
  }
  fftw_execute(plan);
  std::vector<double> m(size_t(n / 2 + 1));
  for (int k = 0; k <= n / 2; ++k) m[size_t(k)] = std::hypot(out[k][0], out[k][1]);
  {
    std::lock_guard<std::mutex> planner(ZFFTPlannerLock());
    fftw_destroy_plan(plan);
  }
  fftw_free(out);
  return m;
}

TEST(ZOscillatorBandLimited, EntriesHoldNothingAboveTheirHarmonics) {
  ZOscillator o;
  RenderAudioRateSaw(o);
  for (int k = 0; k < 22; ++k) {
    const ZOscillator::ZBandLimited* entry = o.GetBandLimited(k);
    const int h = (entry->ValueCount - 2) / 2;
    const std::vector<double> m = Spectrum(std::vector<double>(entry->Table, entry->Table + N));
    const double strongest = *std::max_element(m.begin(), m.end());
    const double above = *std::max_element(m.begin() + h + 1, m.end());
    EXPECT_LT(above, strongest * 1e-6) << "entry " << k << " h " << h;
  }
}

// Reads a table with 8192 samples at exact phases by a double-precision
// Catmull-Rom cubic.
std::vector<double> ReadAtPhases(const float* t, int count, long long cycles) {
  std::vector<double> y(static_cast<size_t>(count));
  const long long period = static_cast<long long>(count) * N;
  for (int n = 0; n < count; ++n) {
    const double position = double((n * cycles * N) % period) / count;
    const int k = int(position);
    const double f = position - k;
    const double ym1 = t[(k + N - 1) % N], y0 = t[k], y1 = t[(k + 1) % N], y2 = t[(k + 2) % N];
    const double c1 = (y1 - ym1) / 2, c2 = ym1 - 2.5 * y0 + 2 * y1 - y2 / 2, c3 = (y2 - ym1) / 2 + 1.5 * (y0 - y1);
    y[size_t(n)] = y0 + f * (c1 + f * (c2 + f * c3));
  }
  return y;
}

// The loudest bin that is not a multiple of the fundamental's, relative to
// the fundamental, in dB.
double WorstAlias(const std::vector<double>& m, int fundamental) {
  double worst = 0;
  for (size_t k = 1; k < m.size(); ++k)
    if (k % size_t(fundamental) != 0) worst = std::max(worst, m[k]);
  return 20 * std::log10(worst / m[size_t(fundamental)]);
}

TEST(ZOscillatorBandLimited, ChosenEntryOfASawDoesNotAlias) {
  constexpr int Count = 65536;
  constexpr int Cycles = 601;  // 440.19 Hz at 48 kHz
  ZOscillator o;
  RenderAudioRateSaw(o);
  const double frequency = 48000.0 * Cycles / Count;
  const int index = o.GetBandLimitedIndex20000(frequency, 48000, 0);
  ASSERT_EQ(index, 10);
  const ZOscillator::ZBandLimited* entry = o.GetBandLimited(index);
  ASSERT_EQ(entry->ValueCount, 2 * 50 + 2);
  EXPECT_LT(WorstAlias(Spectrum(ReadAtPhases(entry->Table, Count, Cycles)), Cycles), -120.0);
  // The full table folds its upper harmonics back.
  EXPECT_GT(WorstAlias(Spectrum(ReadAtPhases(Table(o), Count, Cycles)), Cycles), -60.0);
}

}  // namespace
}  // namespace ZOscillatorTests
