/*
 * Tests the phase shifter's two all-pass branches and the harmonic generator's Chebyshev mixing.
 * The branches are checked by evaluating their sections' transfer functions directly: character 0
 * must give unit gain in both and a 90-degree difference, and characters outside 0..3 must throw
 * ZException. The generator is compared sample by sample with closed-form cosine sums and on edge
 * inputs.
 */
#include "dsp/ZPhaseShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "core/ZException.h"

namespace ZPhaseShifterTests {

// Response of one branch's four sections at f Hz (44.1 kHz).
std::complex<double> Branch(const ZPhaseShifter& shifter, int branch, double hz) {
  // z1 is e^(−jω) at 44.1 kHz and z2 is z1². Each section contributes (b0 + b1·z1 + b2·z2)/(1 −
  // p1·z1 − p2·z2), and the branch response is the product over all sections.
  const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * hz / 44100), z2 = z1 * z1;
  std::complex<double> h = 1;
  for (int k = 0; k < ZPhaseShifter::Sections; ++k) {
    const ZFilter& f = shifter.GetFilter(k, branch);
    h *= (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 - f.p1 * z1 - f.p2 * z2);
  }
  return h;
}

TEST(ZPhaseShifter, CharacterZeroHoldsAQuarterPeriod) {
  ZPhaseShifter shifter;
  shifter.Initialize(ZPhaseShifterCharacter::Character0);
  // Frequencies rise by 5 % per step from 50 Hz to 15 kHz. The lag is folded into 0..360 so a wrap
  // at ±180 degrees does not fail the comparison.
  for (double hz = 50; hz <= 15000; hz *= 1.05) {
    const std::complex<double> a = Branch(shifter, 0, hz), b = Branch(shifter, 1, hz);
    EXPECT_NEAR(std::abs(a), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(b), 1.0, 1e-12);
    double lag = std::arg(b / a) * 180 / M_PI;  // how far A lags B
    if (lag < 0) lag += 360;
    EXPECT_NEAR(lag, 90.0, 1.5) << hz;
  }
  // Characters 1 to 3 are only checked for all-pass sections at 44.1 kHz.
  for (int c = 1; c < 4; ++c) {
    shifter.Initialize(ZPhaseShifterCharacter::Enum(c));
    EXPECT_EQ(shifter.GetFilter(3, 1).type, ZFilterType::AllPass);
    EXPECT_EQ(shifter.GetFilter(0, 0).sampleRate, 44100.0);
  }
  EXPECT_THROW(shifter.Initialize(ZPhaseShifterCharacter::Enum(4)), ZException);
  EXPECT_THROW(shifter.Initialize(ZPhaseShifterCharacter::Enum(-1)), ZException);
}

using Generator = ZHarmonicGenerator<5>;

std::vector<float> Shape(const Generator::Settings& s, std::vector<float> x) {
  Generator::Process(s, x.data(), int(x.size()));
  return x;
}

TEST(ZHarmonicGenerator, ChebyshevMixes) {
  // A full-scale cosine longer than one stack piece.
  std::vector<float> cosine(3000);
  // A cosine at 0.01 rad per sample, so the expected harmonics are simply cos(k·0.01·i).
  for (size_t i = 0; i < cosine.size(); ++i) cosine[i] = float(std::cos(0.01 * double(i)));

  Generator::Settings second;
  second.Weights[1] = 1;
  const std::vector<float> y = Shape(second, cosine);
  // With weight only on order 2 the output is 1 + cos(0.02·i), which is T2 raised by 1.
  for (size_t i = 0; i < y.size(); ++i) ASSERT_NEAR(y[i], 1 + std::cos(0.02 * double(i)), 2e-6) << i;

  // Every order from a pure cosine: w_k T_k(cos t) = w_k cos(k t), even orders shifted.
  Generator::Settings all;
  const double w[5] = {0.5, -0.25, 0.3, 0.2, -0.1};
  for (int k = 0; k < 5; ++k) all.Weights[k] = w[k];
  const std::vector<float> z = Shape(all, cosine);
  for (size_t i = 0; i < z.size(); i += 7) {
    const double t = 0.01 * double(i);
    const double e = 0.5 * std::cos(t) - 0.25 * (std::cos(2 * t) + 1) + 0.3 * std::cos(3 * t) +
                     0.2 * (std::cos(4 * t) - 1) - 0.1 * std::cos(5 * t);
    ASSERT_NEAR(z[i], e, 1e-5) << i;
  }
}

TEST(ZHarmonicGenerator, EdgeCases) {
  const std::vector<float> x = {0.0f, 2.0f, -3.0f, 0.5f};
  Generator::Settings none;
  none.Weights[4] = 1e-9;  // at most 1e-8 counts as nothing
  EXPECT_EQ(Shape(none, x), std::vector<float>(4, 0.0f));

  Generator::Settings linear;
  linear.Drive = 2;
  linear.Weights[0] = 1.5;
  // Drive 2 with an order-1 weight of 1.5 scales each sample by 3, so 2 becomes 6 and -3 becomes
  // -9.
  EXPECT_EQ(Shape(linear, x), (std::vector<float>{0, 6, -9, 1.5f}));  // unclipped

  // Order 3 from the clipped input, order 1 from the unclipped one.
  Generator::Settings third;
  third.Weights[0] = 1;
  third.Weights[2] = 1;
  const std::vector<float> y = Shape(third, x);
  EXPECT_EQ(y[0], 0.0f);
  // Input 2 clips to 1 for order 3, and T3(1) = 1, so 2 + 1 = 3. Input -3 clips to -1, and T3(-1)
  // = -1, so the result is -4.
  EXPECT_EQ(y[1], 2.0f + 1.0f);
  EXPECT_EQ(y[2], -3.0f - 1.0f);
  Generator::Settings even;
  even.Weights[1] = 0.7;
  even.Weights[3] = 0.4;
  // A zero input gives T2(0) + 1 = 0 and T4(0) − 1 = 0, so even orders leave silence at 0.
  EXPECT_EQ(Shape(even, {0.0f})[0], 0.0f);  // silence stays silent
}

}  // namespace ZPhaseShifterTests
