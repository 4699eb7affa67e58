/*
 * Exercises a moving-average window over a ring of samples. Output is the running sum divided by
 * the window length, so it rises while the ring fills. Lengths are truncated from a double, kept
 * at one or more, and capped at ZRMS::MaxLength, until Clear leaves no window at all. A block at
 * least as long as the window replaces the ring with its last values.
 */
#include "dsp/ZRMS.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ZRMS, MovingAverageFillsUpOverTheWindow) {
  ZRMS rms;
  rms.SetWindowSize(4.0);
  const float ones[5] = {1, 1, 1, 1, 1};
  float out[5];
  rms.ProcessSamplesLinear(ones, out, 5);
  // With length 4 each output is sum/4: 1/4, 2/4, 3/4, then 4/4, and the fifth stays at 1 because
  // a 1 leaves the ring as a 1 enters.
  const float expected[5] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected[i]);
}

TEST(ZRMS, WindowSizeRules) {
  ZRMS rms;
  // A size below one still gives length 1, so each output is its own input.
  rms.SetWindowSize(0.5);
  EXPECT_EQ(rms.GetLength(), 1);
  float in[3] = {2.0f, -1.0f, 3.0f}, out[3];
  rms.ProcessSamplesLinear(in, out, 3);
  EXPECT_EQ(out[0], 2.0f);
  EXPECT_EQ(out[1], 0.0f);  // clamped at 0
  EXPECT_EQ(out[2], 3.0f);

  rms.SetWindowSize(4.9);
  // 4.9 is truncated to 4, not rounded.
  EXPECT_EQ(rms.GetLength(), 4);
  const float values[2] = {1, 2};
  rms.WriteSamplesLinear(values, 2);
  rms.SetWindowSize(4.0);  // same length: contents kept
  EXPECT_EQ(rms.GetSum(), 3.0);
  rms.SetWindowSize(-3.0);
  EXPECT_EQ(rms.GetLength(), 1);
  rms.SetWindowSize(1e300);
  EXPECT_EQ(rms.GetLength(), ZRMS::MaxLength);
  rms.Clear();
  EXPECT_EQ(rms.GetLength(), 0);
  rms.WriteSamplesLinear(values, 2);  // no window: nothing happens
  EXPECT_EQ(rms.GetSum(), 0.0);
}

TEST(ZRMS, LongBlockReplacesTheWindowWhole) {
  ZRMS rms;
  rms.SetWindowSize(4.0);
  std::vector<float> values;
  for (int i = 1; i <= 10; ++i) values.push_back(float(i));
  rms.WriteSamplesLinear(values.data(), 3);
  rms.WriteSamplesLinear(values.data(), 10);
  // Ten values into a ring of four keep only the last four, 7 to 10, with the write position back
  // at 0.
  EXPECT_EQ(rms.GetPosition(), 0);
  EXPECT_EQ(rms.GetSum(), 7.0 + 8.0 + 9.0 + 10.0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rms.GetRing()[i], float(7 + i));
  // Then value by value again: 11 replaces 7.
  const float next = 11.0f;
  rms.WriteSamplesLinear(&next, 1);
  EXPECT_EQ(rms.GetSum(), 8.0 + 9.0 + 10.0 + 11.0);
  rms.Reset();
  EXPECT_EQ(rms.GetSum(), 0.0);
  EXPECT_EQ(rms.GetLength(), 4);
}

}  // namespace
