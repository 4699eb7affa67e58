#include "dsp/ZAnalysisUtils.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/ZFrequencyTransformer.h"

namespace ZSpectralUtilsTests {

TEST(ZSpectralUtils, DetectPeaksWithBounds) {
  const float s[10] = {0, 1, 5, 1, 0, 0, 2, 9, 3, 0};
  int peaks[10], bounds[11];
  ASSERT_EQ(ZSpectralUtils::DetectPeaks(s, 10, peaks, bounds, 10), 2);
  EXPECT_EQ(peaks[0], 2);
  EXPECT_EQ(peaks[1], 7);
  EXPECT_EQ(bounds[0], 1);
  EXPECT_EQ(bounds[1], 4);
  EXPECT_EQ(bounds[2], 10);

  ASSERT_EQ(ZSpectralUtils::DetectPeaks(s, 10, peaks, bounds, 1), 1);
  EXPECT_EQ(bounds[0], 1);
  EXPECT_EQ(bounds[1], 10);
  EXPECT_EQ(ZSpectralUtils::DetectPeaks(s, 10, peaks, nullptr, 10), 2);

  const float plateau[8] = {0, 1, 5, 5, 1, 0, 0, 0};
  EXPECT_EQ(ZSpectralUtils::DetectPeaks(plateau, 8, peaks, bounds, 10), 0);
  EXPECT_EQ(ZSpectralUtils::DetectPeaks(s, 4, peaks, bounds, 10), 0);
  EXPECT_EQ(bounds[0], 4);
}

TEST(ZSpectralUtils, EnvelopeFactorsAt48k) {
  // One bin at n = 1024, 48 kHz: each pass is a one-pole pair with factor
  // 0.7, 0.5 and 0.3; a constant scales by d / (1 - d) per forward pass.
  std::vector<float> flat(1024, 1.0f), e(1024);
  ZSpectralUtils::GenerateSpectralEnvelope(flat.data(), e.data(), 1024, 48000.0);
  const double scale = (0.7 / 0.3) * (0.5 / 0.5) * (0.3 / 0.7);
  EXPECT_NEAR(e[512], scale, 1e-4);
  // An impulse spreads backwards by the factors: the first pass alone
  // would give 0.7 per bin; together the envelope falls off smoothly.
  std::vector<float> impulse(1024, 0.0f);
  impulse[500] = 1;
  ZSpectralUtils::GenerateSpectralEnvelope(impulse.data(), e.data(), 1024, 48000.0);
  EXPECT_GT(e[500], e[490]);
  EXPECT_GT(e[490], 0);
  ZSpectralUtils::GenerateSpectralEnvelope(impulse.data(), e.data(), 0, 48000.0);
}

TEST(ZFrequencyTransformer, SizesItsArraysAndVoices) {
  ZFrequencyTransformer t;
  t.Initialize(0.75, 48000, 2048);
  EXPECT_EQ(t.SpectralEnvelope.size(), 1024u);
  EXPECT_EQ(t.Cosines.size(), 1024u);
  EXPECT_EQ(t.GetAnalysisSize(), 2048);
  EXPECT_EQ(ZFrequencyTransformer::SilentLimit, 1.0f);
  ZFrequencyTransformer::Voice voice;
  voice.Silent = true;
  voice.Clear(512);
  EXPECT_EQ(voice.Phases.size(), 256u);
  EXPECT_FALSE(voice.Silent);
}

}  // namespace ZSpectralUtilsTests
