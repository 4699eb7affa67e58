#include "dsp/ZAutoGainControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/ZAllocationCount.h"

namespace ZAutoGainControlTests {

// A stereo sine at the given amplitude, continuing its phase across blocks.
struct Sine {
  double phase = 0;
  void Fill(std::vector<float>& x, double amplitude) {
    for (float& v : x) {
      v = float(amplitude * std::sin(phase));
      phase += 2 * M_PI * 1000 / 48000;
    }
  }
};

// Runs blocks of a plug-in that scales its input by factor; returns the
// last block's output peak over the input peak.
struct Rig {
  explicit Rig(int block) : in(block), left(block), right(block) {}
  ZAutoGainControl agc;
  Sine sine;
  std::vector<float> in, left, right;
  double Block(double factor) {
    sine.Fill(in, 0.5);
    float* inputs[2] = {in.data(), in.data()};
    agc.ProcessIn(inputs, int(in.size()), 2);
    for (size_t i = 0; i < in.size(); ++i) left[i] = right[i] = float(in[i] * factor);
    float* outputs[2] = {left.data(), right.data()};
    agc.ProcessOut(outputs, int(in.size()), 2);
    return agc.GetGain();
  }
};

TEST(ZAutoGainControl, FadesInThenHoldsThenLevels) {
  Rig rig(480);
  rig.agc.Initialize(2, 48000);
  EXPECT_EQ(rig.agc.GetDelayCount(), 0);
  EXPECT_EQ(rig.agc.GetHoldSamples(), 96000);
  // The first block ramps from 0: output = input x i / n.
  rig.sine.Fill(rig.in, 0.5);
  std::vector<float> out = rig.in;
  float* inputs[1] = {rig.in.data()};
  float* outputs[1] = {out.data()};
  rig.agc.ProcessIn(inputs, 480, 1);
  rig.agc.ProcessOut(outputs, 480, 1);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_NEAR(out[240], rig.in[240] * 0.5f, 1e-6f);
  EXPECT_EQ(rig.agc.GetGain(), 1.0);

  // A plug-in at half level: held at 1 for two seconds, then brought to 2.
  rig.agc.Initialize(2, 48000);
  for (int b = 0; b < 199; ++b) EXPECT_LE(rig.Block(0.5), 1.0) << b;
  double gain = 0;
  for (int b = 0; b < 100; ++b) gain = rig.Block(0.5);
  EXPECT_NEAR(gain, 2.0, 0.01);
  EXPECT_NEAR(*std::max_element(rig.left.begin(), rig.left.end()), 0.5, 0.01);
}

TEST(ZAutoGainControl, RatioLimitsAndSilence) {
  struct Case {
    double factor, gain;
  };
  // 60 dB louder or quieter: at most 40 dB either way; silence keeps 1.
  const Case cases[] = {{1000.0, 0.01}, {0.001, 100.0}, {0.0, 1.0}};
  for (const Case& c : cases) {
    Rig rig(480);
    rig.agc.Initialize(2, 48000);
    double gain = 0;
    for (int b = 0; b < 300; ++b) gain = rig.Block(c.factor);
    EXPECT_NEAR(gain, c.gain, c.gain * 1e-9) << c.factor;
  }
  // Without input the owner pins the input level.
  ZAutoGainControl agc;
  agc.Initialize(1, 48000);
  std::vector<float> out(480);
  float* outputs[1] = {out.data()};
  Sine sine;
  for (int b = 0; b < 300; ++b) {
    agc.PinInputLevel(0.05, 1.0);
    sine.Fill(out, 0.1);  // mean square 0.005, raised towards 0.05
    agc.ProcessOut(outputs, 480, 1);
  }
  EXPECT_GT(agc.GetGain(), 2.5);
  agc.Initialize(1, 48000);  // a new set-up forgets the pin
  EXPECT_NEAR(agc.GetInputLevel().GetInverseLength(), 1.0 / 19200, 1e-12);
}

TEST(ZAutoGainControl, LatencyLinesAndNoAllocationAtLongBlocks) {
  Rig rig(4096);
  rig.agc.DelaySamples = 1000;
  rig.agc.Initialize(2, 48000);
  EXPECT_EQ(rig.agc.GetDelayCount(), 2);
  rig.Block(1.0);
  const long long before = ZTestThreadAllocations();
  for (int b = 0; b < 30; ++b) rig.Block(1.0);
  EXPECT_EQ(ZTestThreadAllocations() - before, 0);
  EXPECT_NEAR(rig.agc.GetGain(), 1.0, 1e-3);  // a unity plug-in stays at unity once both windows are full
}

}  // namespace ZAutoGainControlTests
