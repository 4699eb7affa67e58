#include "dsp/ZAnalysisUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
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

// Noise, and peaks as dense as they come (every third bin) then none for a
// while, so that eight flags hold from none to three peaks.
TEST(ZSpectralUtils, DetectPeaksFollowsTheRuleAndStopsAtTheLimit) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  std::vector<float> noise(1500), dense(1000);
  for (float& v : noise) v = d(rng);
  noise[700] = noise[701];  // a plateau of two
  for (size_t i = 0; i < dense.size(); ++i) dense[i] = (i / 100) % 3 == 2 ? 0.5f : float(i % 3) + 0.1f * d(rng);
  for (const std::vector<float>* spectrum : {&noise, &dense}) {
    const std::vector<float>& s = *spectrum;
    std::vector<int> want;
    for (int j = 2; j <= int(s.size()) - 3; ++j)
      if (s[j - 1] < s[j] && s[j] > s[j + 1] && s[j] > s[j - 2] && s[j] > s[j + 2]) want.push_back(j);
    ASSERT_GT(want.size(), 200u);
    std::vector<int> peaks(s.size()), bounds(s.size() + 1);
    ASSERT_EQ(ZSpectralUtils::DetectPeaks(s.data(), int(s.size()), peaks.data(), bounds.data(), int(s.size())),
              int(want.size()));
    EXPECT_EQ(std::vector<int>(peaks.begin(), peaks.begin() + long(want.size())), want);
    // Room for exactly the limit: nothing is written beyond it.
    for (int limit : {1, 2, 8, 9, 17, 100, 201}) {
      std::vector<int> few(static_cast<size_t>(limit)), fewBounds(size_t(limit) + 1);
      ASSERT_EQ(ZSpectralUtils::DetectPeaks(s.data(), int(s.size()), few.data(), fewBounds.data(), limit), limit);
      EXPECT_EQ(few, std::vector<int>(want.begin(), want.begin() + limit)) << limit;
    }
  }
}

// Few distinct levels, so that equal smallest bins meet in most gaps; a
// NaN first in a gap and one within a gap (no comparison with it holds), a
// valley of twenty bins and a last gap that ends three bins before the
// spectrum does.
TEST(ZSpectralUtils, DetectPeaksBoundsAreTheFirstSmallestBinBetweenPeaks) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> d(0, 5);
  std::vector<float> s(2000);
  for (float& v : s) v = float(d(rng));
  std::vector<int> peaks(s.size()), bounds(s.size() + 1);
  int count = ZSpectralUtils::DetectPeaks(s.data(), int(s.size()), peaks.data(), bounds.data(), int(s.size()));
  ASSERT_GT(count, 100);
  s[size_t(peaks[40] + 1)] = std::numeric_limits<float>::quiet_NaN();
  s[size_t(peaks[60] + 2)] = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 20; ++i) s[size_t(1000 + i)] = 0.25f * float(std::abs(i - 9)) + 0.5f;
  const float end[10] = {0, 1, 5, 0, 0, 1, 2, 5, 0, 0};
  std::copy(end, end + 10, s.end() - 10);
  count = ZSpectralUtils::DetectPeaks(s.data(), int(s.size()), peaks.data(), bounds.data(), int(s.size()));
  ASSERT_GT(count, 100);
  EXPECT_EQ(bounds[0], 1);
  ASSERT_EQ(peaks[size_t(count - 1)], 1997);
  bool longGap = false;
  for (int k = 1; k < count; ++k) {
    longGap = longGap || peaks[size_t(k)] - peaks[size_t(k - 1)] > 12;
    int lowest = peaks[size_t(k - 1)] + 1;
    for (int j = lowest + 1; j < peaks[size_t(k)]; ++j)
      if (s[size_t(j)] < s[size_t(lowest)]) lowest = j;
    ASSERT_EQ(bounds[size_t(k)], lowest) << k;
  }
  EXPECT_TRUE(longGap);
  EXPECT_EQ(bounds[size_t(count)], int(s.size()));
}

// The branch-free place of a short gap's smallest bin against the scan it
// stands for, over every count: ties, zeros of both signs, infinities and
// NaN anywhere (bins past the count hold values that would win).
TEST(ZSpectralUtils, FirstSmallestOfEightIsTheScansPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float levels[] = {0.0f, -0.0f, 1.0f, 2.0f, inf, nan};
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(0, 5);
  for (int round = 0; round < 20000; ++round) {
    float s[8];
    for (float& v : s) v = levels[pick(rng)];
    const int count = 1 + round % 8;
    for (int j = count; j < 8; ++j) s[j] = -inf;
    int lowest = 0;
    for (int j = 1; j < count; ++j)
      if (s[j] < s[lowest]) lowest = j;
    ASSERT_EQ(ZSpectralUtils::FirstSmallestOfEight(s, count), lowest) << "round " << round;
  }
}

TEST(ZSpectralUtils, TwoEnvelopesAtOnceAreEachTheEnvelopeToTheBit) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> d(0.0f, 10.0f);
  for (int n : {1, 7, 1024}) {
    const size_t size = static_cast<size_t>(n);
    std::vector<float> a(size), b(size), ea(size), eb(size), wantA(size), wantB(size);
    for (int i = 0; i < n; ++i) {
      a[size_t(i)] = d(rng);
      b[size_t(i)] = d(rng) * d(rng);
    }
    ZSpectralUtils::GenerateSpectralEnvelope(a.data(), wantA.data(), n, 44100.0);
    ZSpectralUtils::GenerateSpectralEnvelope(b.data(), wantB.data(), n, 44100.0);
    ZSpectralUtils::GenerateSpectralEnvelopes(a.data(), b.data(), ea.data(), eb.data(), n, 44100.0);
    EXPECT_EQ(0, std::memcmp(ea.data(), wantA.data(), sizeof(float) * size_t(n))) << n;
    EXPECT_EQ(0, std::memcmp(eb.data(), wantB.data(), sizeof(float) * size_t(n))) << n;
  }
}

// The split passes against the serial ones, bit for bit: smooth spectra,
// steep falls of 200 dB (the early chains have not forgotten their start
// and are redone), silence, subnormals, signed zeros, infinities and NaN;
// sizes in 16 and in 8 columns (pieces of a multiple of four bins and
// not), with pieces left over and too short to split.
TEST(ZSpectralUtils, SplitEnvelopeIsTheSerialEnvelopeToTheBit) {
  // Bit for bit, except that a NaN matches any NaN: which operand's NaN an
  // addition passes on is the compiler's choice (it may swap them).
  const auto SameEnvelope = [](const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]) && !(std::isnan(a[i]) && std::isnan(b[i])))
        return false;
    return true;
  };
  struct Case {
    const char* name;
    int n;
    double rate;
  };
  const Case cases[] = {{"1024 at 44.1k", 1024, 44100.0}, {"1000 at 96k", 1000, 96000.0},
                        {"4093 at 44.1k", 4093, 44100.0}, {"2048 at 192k", 2048, 192000.0},
                        {"64 at 44.1k", 64, 44100.0},     {"512 at 8k", 512, 8000.0},
                        {"3 at 48k", 3, 48000.0},         {"1024 at 22.05k", 1024, 22050.0},
                        {"1008 at 44.1k", 1008, 44100.0}};
  std::mt19937 rng(21);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : cases) {
    const size_t size = static_cast<size_t>(c.n);
    for (int shape = 0; shape < 6; ++shape) {
      std::vector<float> s(size);
      for (size_t i = 0; i < size; ++i) {
        const float x = unit(rng);
        switch (shape) {
          case 0: s[i] = 10 * x; break;                                   // noise
          case 1: s[i] = std::pow(10.0f, 8 * x - 6); break;               // 140 dB of spread
          case 2: s[i] = (i / 97) % 2 ? 1e-10f * x : 1e3f * x; break;     // steep steps
          case 3: s[i] = (i % 331) < 40 ? 0.0f : 1e-39f * x; break;       // silence and subnormals
          case 4: s[i] = (i % 7) ? x : -0.0f; break;                      // signed zeros
          default: s[i] = i == size / 3 ? inf : (i == size / 2 ? std::nanf("") : x); break;
        }
      }
      std::vector<float> want(size), got(size, 5.0f), inPlace = s;
      std::vector<float> scratch(static_cast<size_t>(ZSpectralUtils::EnvelopeScratchSize(c.n)), 7.0f);
      ZSpectralUtils::GenerateSpectralEnvelope(s.data(), want.data(), c.n, c.rate);
      ZSpectralUtils::GenerateSpectralEnvelope(s.data(), got.data(), c.n, c.rate, scratch.data());
      EXPECT_TRUE(SameEnvelope(got, want)) << c.name << " shape " << shape;
      ZSpectralUtils::GenerateSpectralEnvelope(inPlace.data(), inPlace.data(), c.n, c.rate, scratch.data());
      EXPECT_TRUE(SameEnvelope(inPlace, want)) << c.name << " shape " << shape;
      // Without work room: the serial passes.
      ZSpectralUtils::GenerateSpectralEnvelope(s.data(), got.data(), c.n, c.rate, nullptr);
      EXPECT_TRUE(SameEnvelope(got, want)) << c.name << " shape " << shape;
      // Two spectra at once, the second the first reversed (its falls and
      // its NaN elsewhere), each with its own room.
      std::vector<float> r(s.rbegin(), s.rend()), wantR(size), gotR(size, 5.0f);
      std::vector<float> scratchR(scratch.size(), 7.0f);
      ZSpectralUtils::GenerateSpectralEnvelope(r.data(), wantR.data(), c.n, c.rate);
      std::fill(got.begin(), got.end(), 5.0f);
      ZSpectralUtils::GenerateSpectralEnvelopes(s.data(), r.data(), got.data(), gotR.data(), c.n, c.rate,
                                                scratch.data(), scratchR.data());
      EXPECT_TRUE(SameEnvelope(got, want)) << c.name << " shape " << shape;
      EXPECT_TRUE(SameEnvelope(gotR, wantR)) << c.name << " shape " << shape;
    }
  }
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
  EXPECT_EQ(t.OutputPhases.size(), 1024u);
  EXPECT_EQ(t.GetAnalysisSize(), 2048);
  EXPECT_EQ(ZFrequencyTransformer::SilentLimit, 1.0f);
  ZFrequencyTransformer::Voice voice;
  voice.Silent = true;
  voice.Clear(512);
  EXPECT_EQ(voice.Phases.size(), 256u);
  EXPECT_FALSE(voice.Silent);
}

// The frame's largest magnitude against the magnitudes themselves: the
// first and the last bins count, a NaN in a later bin is passed over and a
// NaN in the first one is the answer.
TEST(ZFrequencyTransformer, LargestMagnitudeIsTheLargestOfTheBins) {
  ZFrequencyTransformer t;
  t.Initialize(0.75, 48000, 2048);
  const int half = 1024;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> spectrum(2 * size_t(half));
  for (float& v : spectrum) v = d(rng);
  auto largest = [&] {
    t.ProcessFFTBinAnalysis(spectrum.data(), 1, half);
    float most = -1.0f;
    for (int k = 0; k < half; ++k)
      if (!std::isnan(t.GetMagnitudes()[k])) most = std::max(most, t.GetMagnitudes()[k]);
    return most;
  };
  for (int at : {0, 5, half - 1}) {
    spectrum[2 * size_t(at)] = 50.0f;
    const float want = largest();
    EXPECT_EQ(t.GetMaximumMagnitude(), want) << at;
    EXPECT_GE(t.GetMaximumMagnitude(), 50.0f);
    spectrum[2 * size_t(at)] = 0.0f;
  }
  spectrum[2 * 7] = std::numeric_limits<float>::quiet_NaN();
  const float want = largest();
  EXPECT_EQ(t.GetMaximumMagnitude(), want);
  spectrum[0] = std::numeric_limits<float>::quiet_NaN();
  t.ProcessFFTBinAnalysis(spectrum.data(), 1, half);
  EXPECT_TRUE(std::isnan(t.GetMaximumMagnitude()));
}

}  // namespace ZSpectralUtilsTests
