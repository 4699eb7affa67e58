/*
 * Tests the window tables that ZSignalWindow builds. It checks the end and centre values for each
 * shape, that the stored sum and sum of squares match the table, the complementary Hann form,
 * Kaiser attenuation handling, and the length 0 and 1 edges. An unknown type must throw and leave
 * the current table in place. ParseString maps names without regard to case, and Actualise
 * rebuilds only for a new type or length.
 */
#include "dsp/ZSignalWindow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/ZException.h"
#include "support/ZStringTest.h"

namespace {

TEST(ZSignalWindow, LanczosHasNoFactorPi) {
  ZSignalWindow<float> w;
  w.Initialize(5, ZSignalWindowType::Lanczos, false);
  // The argument runs from -1 to 1 across the five points without a factor π, so the ends are
  // sin(1)/1 and the centre is 1.
  const double expected[] = {std::sin(1.0), std::sin(0.5) / 0.5, 1.0, std::sin(0.5) / 0.5, std::sin(1.0)};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(w.GetData()[i], float(expected[i]));
}

TEST(ZSignalWindow, ComplementaryHannHalvesAddUpToOne) {
  for (int n : {8, 9, 1024}) {
    ZSignalWindow<float> w;
    w.Initialize(n, ZSignalWindowType::Hann, true);
    // For odd n = 9 the pairs are j and j+4, and the sum must still be exactly 1.0f.
    for (int j = 0; j < n / 2; ++j) EXPECT_EQ(w.GetData()[j] + w.GetData()[j + n / 2], 1.0f) << n << " " << j;
  }
}

TEST(ZSignalWindow, ShapesSumsAndEnds) {
  struct Case {
    int type;
    float first, middle;  // w[0] and w[4] of a length-9 window
  };
  const Case cases[] = {
      {ZSignalWindowType::Rectangular, 1.0f, 1.0f}, {ZSignalWindowType::Hamming, 0.53836f - 0.46164f, 1.0f},
      {ZSignalWindowType::Hann, 0.0f, 1.0f},        {ZSignalWindowType::Blackman, 0.0f, 1.0f},
      {ZSignalWindowType::Cosine, 0.0f, 1.0f},      {ZSignalWindowType::Bartlett, 0.0f, 1.0f},
      {ZSignalWindowType::Gauss, float(std::exp(-3.125)), 1.0f},
  };
  for (const Case& c : cases) {
    ZSignalWindow<float> w;
    w.Initialize(9, c.type, false);
    ASSERT_EQ(w.GetLength(), 9);
    EXPECT_NEAR(w.GetData()[0], c.first, 1e-6f) << c.type;
    EXPECT_NEAR(w.GetData()[8], c.first, 1e-6f) << c.type;
    EXPECT_NEAR(w.GetData()[4], c.middle, 1e-6f) << c.type;
    float sum = 0.0f, squares = 0.0f;
    for (int i = 0; i < 9; ++i) {
      sum += w.GetData()[i];
      squares += w.GetData()[i] * w.GetData()[i];
    }
    // Exact equality: the stored sums must match float accumulation in index order.
    EXPECT_EQ(w.GetSum(), sum);
    EXPECT_EQ(w.GetSumOfSquares(), squares);
  }
}

TEST(ZSignalWindow, KaiserBelowTwentyDecibelsIsFlatAndCentredOnHalfTheLength) {
  ZSignalWindow<float> w;
  w.SetAttenuation(19.0);
  w.Initialize(16, ZSignalWindowType::Kaiser, false);
  // Below 20 dB the Kaiser window is expected to be all ones.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(w.GetData()[i], 1.0f);
  w.SetAttenuation(60.0);
  w.Initialize(16, ZSignalWindowType::Kaiser, false);
  EXPECT_EQ(w.GetData()[8], 1.0f);  // the centre is N/2, not M/2
  // The series is I0(2x); its end value is 1 / I0(2g).
  const double g = 0.0551 * 60.0 - 0.47937;
  EXPECT_NEAR(w.GetData()[0], 1.0 / std::cyl_bessel_i(0.0, 2.0 * g), 1e-6);
  // The window is symmetric about index 8, so neighbours 7 and 9 match.
  EXPECT_FLOAT_EQ(w.GetData()[7], w.GetData()[9]);
}

TEST(ZSignalWindow, LengthOneIsOneAndLengthZeroIsEmpty) {
  for (int type = 0; type < ZSignalWindowType::Count; ++type) {
    ZSignalWindow<float> w;
    // A single point is 1 for every type, even with the complementary flag set.
    w.Initialize(1, type, true);
    ASSERT_EQ(w.GetLength(), 1);
    EXPECT_EQ(w.GetData()[0], 1.0f) << type;
    w.Initialize(0, type, false);
    EXPECT_EQ(w.GetLength(), 0);
    EXPECT_EQ(w.GetSum(), 0.0f);
  }
}

TEST(ZSignalWindow, UnknownTypeThrowsAndKeepsTheTable) {
  ZSignalWindow<float> w;
  w.Initialize(4, ZSignalWindowType::Hann, false);
  for (int type : {-1, 9}) {
    try {
      w.Initialize(8, type, false);
      ADD_FAILURE() << type;
    } catch (ZException const& e) {
      // The message is compared as UTF-16, and the error code is expected to be 0.
      EXPECT_EQ(U16(e.GetMessage()), u"Unknown signal window type.");
      EXPECT_EQ(e.GetCode(), 0);
    }
    // The failed Initialize leaves the earlier length-4 Hann table in place.
    EXPECT_EQ(w.GetLength(), 4);
  }
  EXPECT_EQ(ZSignalWindowType::ParseString("kaiser"), ZSignalWindowType::Kaiser);
  EXPECT_EQ(ZSignalWindowType::ParseString("HANN"), ZSignalWindowType::Hann);
  EXPECT_EQ(ZSignalWindowType::ParseString("Welch"), -1);
}

TEST(ZSignalWindow, ActualiseRebuildsOnlyForANewTypeOrLength) {
  ZSignalWindow<float> w;
  w.Initialize(8, ZSignalWindowType::Hann, true);
  const float complementaryFirst = w.GetData()[0];
  w.Actualise(8, ZSignalWindowType::Hann, false);  // flag not compared
  EXPECT_EQ(w.GetData()[0], complementaryFirst);
  w.Actualise(8, ZSignalWindowType::Rectangular, false);
  EXPECT_EQ(w.GetData()[0], 1.0f);
}

}  // namespace
