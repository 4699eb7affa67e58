/*
 * Tests a transient detector that compares two moving windows of the signal. SetupWindows sizes
 * both windows from a time and a sample rate, and derives RiseScale from the rate relative to
 * 44100. ProcessSamples<1> responds to rises and falls, while ProcessSamples<0> responds to rises
 * only; the last argument selects the enhanced form. State such as LastRMS carries over between
 * calls, so block size and in-place processing must not change the output.
 */
#include "dsp/ZTransientDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace ZTransientDetectorTests {
namespace {

std::vector<float> StepSignal(int before, float low, int after, float high) {
  std::vector<float> v(size_t(before), low);
  v.insert(v.end(), size_t(after), high);
  return v;
}

TEST(ZTransientDetector, SetupSizesWindowsForTheRate) {
  ZTransientDetector d;
  // Before setup both windows have length 1.
  EXPECT_EQ(d.FirstWindow.GetLength(), 1);
  EXPECT_EQ(d.SecondWindow.GetLength(), 1);
  d.SetupWindows(0.05, 44100.0);
  // 0.05 s × 44100 = 2205 samples, and at 48000 it is 2400.
  EXPECT_EQ(d.FirstWindow.GetLength(), 2205);
  EXPECT_EQ(d.SecondWindow.GetLength(), 2205);
  d.SetupWindows(0.05, 48000.0);
  EXPECT_EQ(d.FirstWindow.GetLength(), 2400);
  EXPECT_EQ(d.SecondWindow.GetLength(), 2400);
  EXPECT_DOUBLE_EQ(d.RiseScale, 48000.0 / 44100.0);
  EXPECT_NEAR(d.RiseLimit, 0.003914884068869563, 1e-15);
  // Short window times keep the first window at 0.01 s.
  d.SetupWindows(0.001, 48000.0);
  // The first window is held at 0.01 s, 480 samples, while the second follows the 0.001 s time, 48
  // samples.
  EXPECT_EQ(d.FirstWindow.GetLength(), 480);
  EXPECT_EQ(d.SecondWindow.GetLength(), 48);
}

TEST(ZTransientDetector, SteadyInputSettlesToNoDetection) {
  ZTransientDetector d;
  d.SetupWindows(0.05, 48000.0);
  std::vector<float> in(9600, 0.3f), out(in.size());
  d.ProcessSamples<1>(in.data(), out.data(), int(in.size()), 0);
  // After 4800 samples, two windows at 0.05 s, a constant input must give no detection.
  for (size_t i = 4800; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.0f, 1e-6f) << i;
}

TEST(ZTransientDetector, StepGivesABoundedBurst) {
  struct Case {
    bool risesAndFalls;
    bool enhanced;
  };
  for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
    ZTransientDetector d;
    d.SetupWindows(0.05, 48000.0);
    // 0.2 s at 0.01 followed by 0.1 s at 0.8, sampled at 48000.
    std::vector<float> in = StepSignal(9600, 0.01f, 4800, 0.8f), out(in.size());
    if (c.risesAndFalls)
      d.ProcessSamples<1>(in.data(), out.data(), int(in.size()), c.enhanced);
    else
      d.ProcessSamples<0>(in.data(), out.data(), int(in.size()), c.enhanced);
    const float peak = *std::max_element(out.begin() + 9600, out.end());
    // The enhanced form is expected to peak no higher than 0.8, the plain form no higher than 1.
    EXPECT_LE(peak, c.enhanced ? 0.8f : 1.0f);
    EXPECT_GT(peak, 0.1f);  // a clear burst
    for (float v : out) ASSERT_GE(v, 0.0f);
  }
}

TEST(ZTransientDetector, FallsCountOnlyInTheRisesAndFallsForm) {
  for (int form = 0; form < 2; ++form) {
    ZTransientDetector d;
    d.SetupWindows(0.05, 44100.0);
    // A falling step from 0.8 to 0.01 at 44100.
    std::vector<float> in = StepSignal(8820, 0.8f, 4410, 0.01f), out(in.size());
    if (form == 1)
      d.ProcessSamples<1>(in.data(), out.data(), int(in.size()), 0);
    else
      d.ProcessSamples<0>(in.data(), out.data(), int(in.size()), 0);
    const float peak = *std::max_element(out.begin() + 8820, out.end());
    if (form == 1)
      EXPECT_GT(peak, 0.1f);
    else
      EXPECT_EQ(peak, 0.0f);
  }
}

TEST(ZTransientDetector, DetectionContinuesAcrossBlocksAndInPlace) {
  ZTransientDetector whole, pieces;
  whole.SetupWindows(0.05, 48000.0);
  pieces.SetupWindows(0.05, 48000.0);
  std::vector<float> in = StepSignal(3000, 0.1f, 3000, 0.6f), expected(in.size());
  whole.ProcessSamples<1>(in.data(), expected.data(), int(in.size()), 1);
  std::vector<float> inPlace = in;
  for (size_t done = 0; done < in.size();) {
    // Blocks of 257 samples do not divide 6000, so the last block is shorter.
    const int k = int(std::min<size_t>(257, in.size() - done));
    pieces.ProcessSamples<1>(inPlace.data() + done, inPlace.data() + done, k, 1);
    done += size_t(k);
  }
  EXPECT_EQ(inPlace, expected);
  // LastRMS must also end equal, so the detector carries its state fully between blocks.
  EXPECT_DOUBLE_EQ(pieces.LastRMS, whole.LastRMS);
}

}  // namespace
}  // namespace ZTransientDetectorTests
