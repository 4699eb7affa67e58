#include "dsp/ZDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/ZSignalTest.h"

namespace ZDelayTests {

// A line of the given length whose ring holds values, oldest first.
ZDelay<float> LineHolding(const std::vector<float>& values) {
  ZDelay<float> line;
  line.SetCount(int(values.size()));
  for (size_t i = 0; i < values.size(); ++i) line.GetBuffer()[i] = values[i];
  return line;
}

std::vector<float> Ring(ZDelay<float>& line) {
  line.EnsureBeginning();
  return std::vector<float>(line.GetBuffer(), line.GetBuffer() + line.GetCount());
}

TEST(ZDelay, LengthChangeResamplesTheHistory) {
  struct Case {
    std::vector<float> before;
    int count;
    std::vector<float> after;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, 7, {1, 1.5f, 2, 2.5f, 3, 3.5f, 4}},
      {{1, 2, 3, 4, 5}, 3, {1, 3, 5}},
      {{7}, 3, {7, 7, 7}},
      {{1, 2, 3}, 2, {1, 3}},
  };
  for (const Case& c : cases) {
    ZDelay<float> line = LineHolding(c.before);
    EXPECT_TRUE(line.SetCount(c.count));
    EXPECT_EQ(Ring(line), c.after);
    EXPECT_FALSE(line.SetCount(c.count));
  }
}

TEST(ZDelay, LengthChangeKeepsTheOrderFromAnyPosition) {
  // After 6 samples through a line of 4 the ring starts mid-way; a resize
  // sees the history oldest first all the same.
  ZDelay<float> line;
  line.SetCount(4);
  for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) line.Process(v);
  EXPECT_EQ(line.GetPosition(), 2);
  line.SetCount(7);
  EXPECT_EQ(Ring(line), (std::vector<float>{3, 3.5f, 4, 4.5f, 5, 5.5f, 6}));
  EXPECT_EQ(line.Process(0), 3.0f);
}

TEST(ZDelay, ZeroAndOneAreBothOneSampleButZeroBypasses) {
  ZDelay<float> fresh;
  EXPECT_EQ(fresh.Process(5.0f), 5.0f);  // a new line is in bypass
  ZDelay<float> line;
  EXPECT_TRUE(line.SetCount(1));
  EXPECT_EQ(line.Process(2.0f), 0.0f);
  EXPECT_EQ(line.Process(3.0f), 2.0f);
  EXPECT_FALSE(line.SetCount(0));
  EXPECT_EQ(line.GetCount(), 1);
  EXPECT_FALSE(line.IsActive());
  float block[3] = {1, 2, 3};
  line.ProcessSamples(block, 3);
  EXPECT_EQ(block[2], 3.0f);
  float out[3];
  line.ProcessSamples(block, out, 3);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(line.Process(9.0f), 9.0f);
}

// Every block split, in place, into a second array, and read by Peek before
// Write takes the block in (the road's dry share), is the input delayed by
// L samples.
TEST(ZDelay, BlockSplitsAndFormsAgree) {
  const std::vector<float> input = ZTestNoise(1000, 7);
  // Lines below 16 samples too, and blocks alternating between shorter and
  // longer than such a line (block -1: 3, 17, 3, ...).
  for (int L : {300, 5, 20, 128, 1000, 1, 3, 15}) {
    std::vector<float> expected(input.size());
    for (size_t i = 0; i < input.size(); ++i) expected[i] = int(i) >= L ? input[i - L] : 0.0f;
    for (int block : {1, 7, 16, 128, 129, 301, 1000, -1}) {
      SCOPED_TRACE(testing::Message() << "L " << L << " block " << block);
      ZDelay<float> inPlace, twoArrays, peeked;
      inPlace.SetCount(L);
      twoArrays.SetCount(L);
      peeked.SetCount(L);
      std::vector<float> a = input, b(input.size()), c(input.size());
      bool shorter = true;
      for (int i = 0, step = 0; i < int(input.size()); i += step) {
        step = block > 0 ? block : (shorter ? 3 : 17);
        shorter = !shorter;
        const int n = std::min(step, int(input.size()) - i);
        inPlace.ProcessSamples(a.data() + i, n);
        twoArrays.ProcessSamples(input.data() + i, b.data() + i, n);
        peeked.Peek(input.data() + i, c.data() + i, n);
        peeked.Write(input.data() + i, n);
      }
      EXPECT_EQ(a, expected);
      EXPECT_EQ(b, expected);
      EXPECT_EQ(c, expected);
    }
  }
}

// Written in blocks shorter and longer than the line, wrapping at changing
// places, the line holds the latest samples, oldest first, after every
// block; a delayed read then continues from them.
TEST(ZDelay, WriteKeepsTheLatestSamplesAtAnyBlockSize) {
  const std::vector<float> input = ZTestNoise(700, 3);
  for (int L : {1, 5, 20, 300}) {
    for (int block : {1, 7, 19, 301, 700}) {
      SCOPED_TRACE(testing::Message() << "L " << L << " block " << block);
      ZDelay<float> line;
      line.SetCount(L);
      for (int i = 0; i < int(input.size()); i += block) {
        const int n = std::min(block, int(input.size()) - i);
        line.Write(input.data() + i, n);
        // Read where they lie (rotating the ring would undo the wraps).
        std::vector<float> expected(size_t(L), 0.0f), held(size_t(L), 0.0f);
        for (int j = 0; j < L; ++j) {
          if (i + n - L + j >= 0) expected[size_t(j)] = input[size_t(i + n - L + j)];
          held[size_t(j)] = line.GetBuffer()[(line.GetPosition() + j) % L];
        }
        ASSERT_EQ(held, expected) << "after " << i + n;
      }
      EXPECT_EQ(line.Process(1.0f), input[input.size() - size_t(L)]);
    }
  }
}

TEST(ZDelay, NoInterpolationSizingLeavesTheRingToTheCaller) {
  ZDelay<float> line;
  EXPECT_TRUE(line.SetCountNoInterpolation(300));
  EXPECT_FALSE(line.SetCountNoInterpolation(300));
  EXPECT_EQ(line.GetCount(), 300);
  EXPECT_EQ(line.GetPosition(), 0);
  line.Clear();
  EXPECT_EQ(line.Process(1.0f), 0.0f);
}

// A ring of 64 holding f(i) at the slot written i samples ago (1 = newest).
ZDelayInterpolated<float> RingOf(bool sinc, double (*f)(int)) {
  ZDelayInterpolated<float> d;
  d.SetMargin(sinc ? ZDelayInterpolated<float>::SincMargin : ZDelayInterpolated<float>::CubicMargin);
  d.SetCountNoInterpolation(64);
  d.Clear();
  d.SetReadout(sinc);
  for (int age = 64 + 17; age >= 1; --age) d.Write(float(f(age)));
  return d;
}

TEST(ZDelayInterpolated, CubicReadIsExactOnLinesAndAtWholeSamples) {
  // The read at t = -w lies w + 3 samples back for the cubic margin.
  ZDelayInterpolated<float> line = RingOf(false, [](int age) { return 2.0 * age; });
  EXPECT_EQ(line.Get(-10.0), float(2 * 13));
  EXPECT_NEAR(line.Get(-10.25), 2 * 13.25, 1e-5);
  EXPECT_NEAR(line.Get(-0.5), 2 * 3.5, 1e-5);
  ZDelayInterpolated<float> bumpy = RingOf(false, [](int age) { return std::sin(age * 1.3); });
  for (int w = 0; w < 50; ++w) EXPECT_EQ(bumpy.Get(-w), float(std::sin((w + 3) * 1.3)));
}

TEST(ZDelayInterpolated, SincReadFollowsASlowSineAndWeightsTheCentreByTheCutoff) {
  ZDelayInterpolated<float> line = RingOf(true, [](int age) { return std::sin(age * 0.2); });
  EXPECT_EQ(line.GetMargin(), 39);
  EXPECT_EQ(line.GetRange(), 64 - 39);
  // t = -w reads w + 20 samples back; this covers reads whose taps wrap.
  for (double w : {0.0, 0.3, 4.75, 10.5, 24.0})
    EXPECT_NEAR(line.GetSinc(-w), std::sin((w + 20) * 0.2), 2e-4) << w;

  ZDelayInterpolated<float> impulse = RingOf(true, [](int age) { return age == 30 ? 1.0 : 0.0; });
  // Ring index of the sample 30 writes back: the position minus 30.
  const int centre = (impulse.GetPosition() - 30) & 63;
  EXPECT_EQ(impulse.GetSincValue(centre, 0.0), float(ZInterpolation::SincCutoff));
  EXPECT_EQ(impulse.GetSincValue(centre + 64, 0.0), float(ZInterpolation::SincCutoff));
  EXPECT_NEAR(impulse.GetSincValue(centre + 1, 0.0), ZInterpolation::SincCoefficients[128], 1e-7);
  EXPECT_NEAR(impulse.GetSincValue(centre, 0.5), ZInterpolation::SincCoefficients[64], 1e-7);
}

TEST(ZDelayInterpolated, StraightAndGatheredTapsAgree) {
  // Reads near the ring's ends gather their taps, the others read in place:
  // both equal the masked-index sum.
  ZDelayInterpolated<float> line = RingOf(true, [](int age) { return std::cos(age * 0.7) + 0.01 * age; });
  const float* ring = line.GetBuffer();
  for (int i = 0; i < 64; ++i) {
    double sum = 0.0;
    for (int j = 0; j <= 18; ++j) sum += double(ring[(i - j) & 63]) * ZInterpolation::Sinc(j + 0.375);
    for (int j = 1; j <= 18; ++j) sum += double(ring[(i + j) & 63]) * ZInterpolation::Sinc(j - 0.375);
    EXPECT_EQ(line.GetSincValue(i, 0.375), float(sum)) << i;
    EXPECT_EQ(line.GetSincValue(i + 192, 0.375), float(sum)) << i;
  }
}

}  // namespace ZDelayTests
