// The harmonics form, the harmonic generator, the custom sample and the
// sample analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "dsp/ZInterpolation.h"
#include "dsp/ZOscillator.h"
#include "support/ZStreamTest.h"

namespace ZOscillatorHarmonicsTests {
namespace {

constexpr int N = ZOscillator::TableSize;
constexpr double TwoPi = 6.283185307179586;

// The table that the last Initialize rendered, as the interpolator reads it.
const float* Table(const ZOscillator& o) { return o.Interpolator.Table; }

// InitializeByEdited runs after the edited record is filled in, so the render from the following
// Initialize uses those settings.
void UseHarmonics(ZOscillator& o) {
  o.Mode = ZOscillatorMode::Harmonics;
  o.InitializeByEdited();
}

TEST(ZOscillatorHarmonics, DefaultRecordIsAPeakOneSineEitherWay) {
  // The default record renders as sin(2 pi i / N) whether or not normalisation is on, so its level
  // is already 1.
  for (bool normalize : {true, false}) {
    SCOPED_TRACE(normalize);
    ZOscillator o;
    o.Normalize = normalize;
    UseHarmonics(o);
    o.Initialize();
    for (int i = 0; i < N; ++i) ASSERT_NEAR(Table(o)[i], std::sin(TwoPi * i / N), 1e-5) << i;
  }

  ZOscillator o;
  // A phase of 0.25 is a quarter cycle, which turns the sine into a cosine; every 7th sample is
  // checked.
  o.EditedHarmonics.Phases[0] = 0.25f;
  UseHarmonics(o);
  o.Initialize();
  for (int i = 0; i < N; i += 7) ASSERT_NEAR(Table(o)[i], std::cos(TwoPi * i / N), 1e-5) << i;

  // Two halves keep their natural level without normalisation.
  ZOscillator quiet;
  quiet.Normalize = false;
  quiet.EditedHarmonics.Magnitudes[0] = 0.5f;
  quiet.EditedHarmonics.Magnitudes[1] = 0.5f;
  UseHarmonics(quiet);
  quiet.Initialize();
  float peak = 0;
  for (int i = 0; i < N; ++i) peak = std::max(peak, std::fabs(Table(quiet)[i]));
  // The bounds 0.25 and 0.5 show that the peak was not scaled up to 1.
  EXPECT_GT(peak, 0.25f);
  EXPECT_LT(peak, 0.5f);
}

TEST(ZOscillatorHarmonics, HarmonicLimitOfAProcessingRender) {
  const struct {
    float level;
    int limit;
  } cases[] = {{0.001f, 20}, {1e-7f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    ZOscillator o;
    o.ActivateBandLimited();
    o.EditedHarmonics.Magnitudes[19] = c.level;
    UseHarmonics(o);
    o.Initialize();
    EXPECT_EQ(o.HarmonicLimit, c.limit);
    // A display render leaves the band-limited data alone.
    o.EditedHarmonics.Magnitudes[30] = 1;
    float display[N];
    o.RenderEdited(display);
    EXPECT_EQ(o.HarmonicLimit, c.limit);
  }
}

TEST(ZOscillatorHarmonics, InvertedTableAndItsEntriesAgree) {
  ZOscillator o;
  o.ActivateBandLimited();
  o.HFO = true;
  o.Invert = 1;
  o.EditedHarmonics.Magnitudes[2] = 0.5f;
  UseHarmonics(o);
  o.Initialize();
  // With Invert on, entry 0 of the band-limited set and the main table must match within 2e-6, so
  // both take the inversion.
  const ZOscillator::ZBandLimited* entry = o.GetBandLimited(0);
  for (int i = 0; i < N; ++i) ASSERT_NEAR(entry->Table[i], Table(o)[i], 2e-6) << i;
}

TEST(ZOscillatorHarmonics, AnalysisOfAUnitSine) {
  for (bool normalize : {true, false}) {
    SCOPED_TRACE(normalize);
    ZOscillator o;
    o.Normalize = normalize;
    float sine[N];
    for (int i = 0; i < N; ++i) sine[i] = float(std::sin(TwoPi * i / N));
    // One cycle of a unit sine must analyse to magnitude 1 at phase 0, with every harmonic above
    // it below 2e-3, in both normalise settings. The call also switches to the harmonics form with
    // Count 256.
    o.ConvertBufferToHarmonics(sine, o.EditedHarmonics.Magnitudes, o.EditedHarmonics.Phases);
    EXPECT_NEAR(o.EditedHarmonics.Magnitudes[0], 1.0f, 1e-6);
    EXPECT_NEAR(o.EditedHarmonics.Phases[0], 0.0f, 1e-6);
    for (int i = 1; i < ZOscillator::HarmonicCount; ++i) ASSERT_LT(o.EditedHarmonics.Magnitudes[i], 2e-3f) << i;
    EXPECT_EQ(o.Mode, ZOscillatorMode::Harmonics);
    EXPECT_EQ(o.Count, 256);
  }

  // The shape form's conversion keeps the table; in the harmonics form it
  // does nothing.
  ZOscillator o;
  o.ConvertShapeToHarmonics();
  EXPECT_EQ(o.Mode, ZOscillatorMode::Harmonics);
  for (int i = 0; i < N; i += 5) ASSERT_NEAR(Table(o)[i], std::sin(TwoPi * i / N), 1e-4);
  o.EditedHarmonics.Magnitudes[4] = 0.25f;
  o.ConvertShapeToHarmonics();
  EXPECT_EQ(o.EditedHarmonics.Magnitudes[4], 0.25f);
}

TEST(ZOscillatorGenerator, ReproducibleAndShaped) {
  ZOscillator o;
  o.Seed = 12345;
  ZOscillator::ParameterSetHarmonics a, b;
  // Both runs use the same Seed, so the two records must match byte for byte, and seed 54321 must
  // give different magnitudes.
  o.HarmonicGenerator(a);
  o.HarmonicGenerator(b);
  EXPECT_EQ(std::memcmp(a.Magnitudes, b.Magnitudes, sizeof a.Magnitudes), 0);
  EXPECT_EQ(std::memcmp(a.Phases, b.Phases, sizeof a.Phases), 0);
  // Magnitudes are scaled so that the largest is exactly 1; the fundamental's phase is 0 and every
  // phase lies in [0, 1].
  EXPECT_EQ(*std::max_element(a.Magnitudes, a.Magnitudes + 256), 1.0f);
  EXPECT_EQ(a.Phases[0], 0.0f);
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(a.Phases[i] >= 0 && a.Phases[i] <= 1);
  o.Seed = 54321;
  o.HarmonicGenerator(b);
  EXPECT_NE(std::memcmp(a.Magnitudes, b.Magnitudes, sizeof a.Magnitudes), 0);

  // Noise moves the overtones, never the fundamental.
  o.Seed = 12345;
  ZOscillator::ParameterSetHarmonics noisy;
  noisy.Noise = 0.5;
  // Same seed as a, so Noise is the only difference.
  o.HarmonicGenerator(noisy);
  EXPECT_EQ(noisy.Magnitudes[0], a.Magnitudes[0]);
  EXPECT_NE(std::memcmp(noisy.Magnitudes, a.Magnitudes, sizeof a.Magnitudes), 0);

  // With the sample's whole share nothing is drawn: its spectrum, scaled.
  o.SampleAvailable = 1;
  for (int i = 0; i < 256; ++i) {
    // Sample magnitudes 0.5, 0.25 and so on are scaled so that the fundamental is 1. The second
    // becomes 0.25 * 2 = 0.5, and every phase is the sample's 0.125.
    o.SampleMagnitudes[i] = 0.5f / float(i + 1);
    o.SamplePhases[i] = 0.125f;
  }
  ZOscillator::ParameterSetHarmonics sample;
  o.HarmonicGenerator(sample);
  EXPECT_EQ(sample.Magnitudes[0], 1.0f);
  EXPECT_FLOAT_EQ(sample.Magnitudes[1], 0.5f);
  EXPECT_EQ(sample.Phases[7], 0.125f);
}

TEST(ZOscillatorGenerator, PostProcessingCurves) {
  ZOscillator o;
  o.SampleAvailable = 1;
  std::fill(std::begin(o.SampleMagnitudes), std::end(o.SampleMagnitudes), 0.0f);
  o.SampleMagnitudes[0] = 1;
  o.SampleMagnitudes[1] = 0.475f;
  o.SampleMagnitudes[2] = 0.44f;
  o.SampleMagnitudes[3] = 0.5f;
  ZOscillator::ParameterSetHarmonics clean;
  clean.Clean = 0.5;
  // With Clean at 0.5 the test expects 0.475 to fall to 0.25 and 0.44 to fall to 0, while 0.5
  // stays.
  o.HarmonicGenerator(clean);
  EXPECT_NEAR(clean.Magnitudes[1], 0.25f, 1e-5);
  EXPECT_EQ(clean.Magnitudes[2], 0.0f);
  EXPECT_EQ(clean.Magnitudes[3], 0.5f);

  std::fill(std::begin(o.SampleMagnitudes), std::end(o.SampleMagnitudes), 0.0f);
  // Only harmonic 128, at index 127, is present. Index 255 is harmonic 256, twice 128, and is the
  // only other index that Harmonize at 0.5 may fill, with 0.5.
  o.SampleMagnitudes[127] = 1;
  ZOscillator::ParameterSetHarmonics harmonize;
  harmonize.Harmonize = 0.5;
  o.HarmonicGenerator(harmonize);
  for (int i = 0; i < 256; ++i) {
    if (i != 127 && i != 255) {
      ASSERT_EQ(harmonize.Magnitudes[i], 0.0f) << i;
    }
  }
  EXPECT_EQ(harmonize.Magnitudes[255], 0.5f);
}

TEST(ZOscillatorGenerator, RandomizeChangesTheEditedSettings) {
  ZOscillator o;
  const int64 seed = o.Seed;
  const ZOscillator::ParameterSetHarmonics before = o.EditedHarmonics;
  // Randomizing by 0.2 must keep Seed and move each generator setting by at most 0.2, plus
  // rounding slack.
  o.RandomizeHarmonicGenerator(0.2);
  EXPECT_EQ(o.Seed, seed);
  ZOscillator::ParameterSetHarmonics& after = o.EditedHarmonics;
  // Generator is called through const_cast because before is a const copy and the accessor is used
  // on a non-const record.
  for (int i = 0; i < ZOscillator::GeneratorSettingCount; ++i)
    EXPECT_LE(std::fabs(after.Generator(i) - const_cast<ZOscillator::ParameterSetHarmonics&>(before).Generator(i)),
              0.2 + 1e-12)
        << i;
  // A full-amount randomize must still leave every setting in [-1, 1].
  o.RandomizeHarmonicGenerator(1.0);
  for (int i = 0; i < ZOscillator::GeneratorSettingCount; ++i) {
    const double v = after.Generator(i);
    EXPECT_TRUE(v >= -1 && v <= 1) << i;
  }
}

// --- Samples ---------------------------------------------------------------------------

void FillSine(ZAudioBuffer& b, double frequency, double rate, int length) {
  // A mono buffer holding a sine with a peak of 0.8 at the given frequency and rate.
  b.Create(1, rate, length, 0);
  for (int i = 0; i < length; ++i) b.GetChannel(0)[i] = float(0.8 * std::sin(TwoPi * frequency * i / rate));
}

TEST(ZOscillatorSample, AnalysisOfASineSecond) {
  ZOscillator o;
  // 441 Hz at 44100 Hz is exactly 100 samples per cycle, and the buffer lasts one second.
  FillSine(o.GetSampleBuffer(), 441, 44100, 44100);
  o.HarmonicGeneratorAnalyzeSample();
  const std::string status = Narrow(o.AnalysisStatus);
  // rfind from position 0 returning 0 is a prefix test, so only the leading 44 of the pitch is
  // fixed.
  ASSERT_EQ(status.rfind("Sample was analyzed successfully.\nDetected pitch 44", 0), 0u) << status;
  EXPECT_EQ(o.SampleAvailable, 1);
  EXPECT_GT(o.SampleMagnitudes[0], 0.99f);
  for (int i = 1; i < 256; ++i) ASSERT_LT(o.SampleMagnitudes[i], 0.1f) << i;
  EXPECT_EQ(o.Mode, ZOscillatorMode::Harmonics);
  EXPECT_EQ(o.Count, 256);
  EXPECT_EQ(o.GetPeriodBuffer().GetLength(), N);
}

TEST(ZOscillatorSample, AnalysisFailures) {
  ZOscillator o;
  // 4000 samples are rejected, and SampleAvailable, which was set by hand, is cleared.
  FillSine(o.GetSampleBuffer(), 441, 44100, 4000);
  o.SampleAvailable = 1;
  o.HarmonicGeneratorAnalyzeSample();
  EXPECT_EQ(Narrow(o.AnalysisStatus), "Sample was not loaded or is too short.");
  EXPECT_EQ(o.SampleAvailable, 0);

  // This buffer gets no sine written into it, and no pitch is found.
  o.GetSampleBuffer().Create(1, 44100, 44100, 1);
  o.HarmonicGeneratorAnalyzeSample();
  EXPECT_EQ(Narrow(o.AnalysisStatus), "Unable to detect the sample pitch.");

  const struct {
    double rate;
    int size;
  } sizes[] = {{44100, 4096}, {48000, 4096}, {22050, 2048}, {96000, 8192}};
  // The FFT size follows the rate: 4096 at 44.1 and 48 kHz, half that at 22.05 kHz and double at
  // 96 kHz.
  for (const auto& s : sizes) EXPECT_EQ(ZOscillator::GetAnalysisFFTSize(s.rate), s.size) << s.rate;
}

TEST(ZOscillatorSample, PeriodicCubicResampling) {
  float source[5] = {0.5f, 1, 0, -1, 0.25f};
  float out[N];
  // A step of 0.0 reads the first sample for every output, which is 0.5.
  ZInterpolation::ResizeBufferPeriodic<float>(source, 5, out, 0, 0.0, 0);
  for (float v : out) ASSERT_EQ(v, 0.5f);
  // Whole steps read the samples themselves, wrapping around the period.
  ZInterpolation::ResizeBufferPeriodic<float>(source, 5, out, 0, 1.0, 0);
  for (int i = 0; i < N; ++i) ASSERT_EQ(out[i], source[i % 5]) << i;
  // Half way between 1 and 0: the Catmull-Rom midpoint (-a + 9b + 9c - d) / 16 of 0.5, 1, 0, -1.
  ZInterpolation::ResizeBufferPeriodic<float>(source, 5, out, 0, 0.5, 0);
  // out[3] sits at position 1.5, between 1 and 0, with neighbours 0.5 and -1, so the result is
  // (-0.5 + 9 + 0 + 1) / 16 = 0.59375.
  EXPECT_FLOAT_EQ(out[3], (-0.5f + 9 * 1 + 9 * 0 + 1) / 16);
}

TEST(ZOscillatorSample, CustomSampleLoadsStretchedAndLimited) {
  ZOscillator o;
  ZAudioBuffer empty;
  try {
    // The throw must leave no custom sample marked as available.
    o.LoadCustomSample(empty);
    FAIL();
  } catch (const ZException& e) {
    EXPECT_EQ(Narrow(e.GetMessage()), "The specified sample is empty.");
  }
  EXPECT_FALSE(o.Normal.CustomSampleAvailable);

  for (float level : {0.5f, 2.0f}) {
    SCOPED_TRACE(level);
    ZAudioBuffer b;
    b.Create(1, 48000, 100, 0);
    for (int i = 0; i < 100; ++i) b.GetChannel(0)[i] = level * float(std::sin(TwoPi * i / 100));
    // The 100-sample cycle is stretched in place to TableSize and limited to a peak of 1. Level
    // 0.5 stays near 0.5, level 2 comes out near 1, and a render is requested.
    o.LoadCustomSample(b);
    EXPECT_EQ(b.GetLength(), N);
    float peak = 0;
    for (float v : o.Normal.CustomSample) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, std::min(level, 1.0f), 0.05f);
    EXPECT_TRUE(o.Normal.CustomSampleAvailable);
    EXPECT_TRUE(o.RenderPending);
  }

  // A full-depth custom sample is the table.
  o.ProcessingNormal.CustomSampleDepth = 1;
  o.Initialize();
  float peak = 0;
  for (float v : o.Normal.CustomSample) peak = std::max(peak, std::fabs(v));
  // The table is compared after dividing by the stored sample's peak, so at depth 1 it is the
  // sample scaled to a peak of 1.
  for (int i = 0; i < N; i += 3) ASSERT_NEAR(Table(o)[i], o.Normal.CustomSample[i] / peak, 1e-5);
  o.ClearCustomSample();
  // After clearing, Initialize leaves CustomSampleDepth at 0.
  o.Initialize();
  EXPECT_EQ(o.ProcessingNormal.CustomSampleDepth, 0.0);
}

}  // namespace
}  // namespace ZOscillatorHarmonicsTests
