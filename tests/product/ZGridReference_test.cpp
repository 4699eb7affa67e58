// Seeded random grids against a plain reference that runs the modules in
// stage order on whole signals: every lane starts with the input, a module
// reads its input lanes as they were before its stage and writes its
// lanes, and the output sums lane 0 and every other enabled lane a module
// wrote. Latencies only delay the whole output by the plan latency.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/ZGridTestModules.h"

namespace ZGridReferenceTests {

using namespace ZGridTestSupport;
using Slot = GridTestHost::Slot;
using Signal = std::vector<float>;

struct Module {
  int Lane, Stage;
  bool Mixer, Enabled;
  int In0, In1;
  float Gain;
  int Latency;
};

struct Grid {
  std::vector<Module> Modules;
  bool Outputs[6];
};

Grid RandomGrid(std::mt19937& random) {
  Grid grid;
  std::uniform_int_distribution<int> lane(0, 5), stage(0, 15), count(1, 9), coin(0, 3), latency(0, 40);
  bool used[6][16] = {};
  const int n = count(random);
  for (int i = 0; i < n; ++i) {
    Module m{lane(random), stage(random), coin(random) == 0, coin(random) != 0, -1, -1, 0.0f, 0};
    if (used[m.Lane][m.Stage]) continue;
    used[m.Lane][m.Stage] = true;
    m.In0 = coin(random) == 0 ? -1 : lane(random);
    m.In1 = coin(random) == 0 ? -1 : lane(random);
    m.Gain = float(1 + coin(random)) * (coin(random) == 0 ? -0.5f : 0.25f);
    m.Latency = coin(random) == 0 ? latency(random) : 0;
    grid.Modules.push_back(m);
  }
  for (bool& output : grid.Outputs) output = coin(random) != 0;
  return grid;
}

// Channel c of the output, by the signal model.
Signal Reference(const Grid& grid, const Signal& input) {
  // A grid with nothing switched on passes its input, whatever the outputs.
  bool any = false;
  for (const Module& m : grid.Modules) any = any || m.Enabled;
  if (!any) return input;
  std::vector<Signal> lanes(6, input);
  bool written[6] = {};
  for (int s = 0; s < 16; ++s) {
    std::vector<Signal> next = lanes;
    for (int l = 0; l < 6; ++l) {
      for (const Module& m : grid.Modules) {
        if (m.Lane != l || m.Stage != s || !m.Enabled) continue;
        const int first = m.In0 >= 0 ? m.In0 : l;
        Signal out(input.size(), 0.0f);
        for (size_t i = 0; i < out.size(); ++i) {
          float x = lanes[size_t(first)][i];
          if (m.Mixer) x += lanes[size_t(m.In1 >= 0 ? m.In1 : first)][i];
          out[i] = x * m.Gain;
        }
        next[size_t(l)] = out;
        written[l] = true;
      }
    }
    lanes = next;
  }
  Signal result(input.size(), 0.0f);
  for (int l = 0; l < 6; ++l) {
    if (!grid.Outputs[l] || (l != 0 && !written[l])) continue;
    for (size_t i = 0; i < result.size(); ++i) result[i] += lanes[size_t(l)][i];
  }
  return result;
}

TEST(GridReference, RandomGridsMatchTheSignalModel) {
  ZTestUiQueueScope queue;
  std::mt19937 random(36);
  constexpr int Blocks = 3, Block = 200, Length = Blocks * Block;
  for (int round = 0; round < 2000; ++round) {
    const Grid grid = RandomGrid(random);
    const int channels = 1 + round % 2;
    const bool shared = (round / 2) % 2 == 1;
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << channels << " channels"
                                      << (shared ? ", shared buffers" : ""));
    GridTestHost host;
    host.SetUpAt(48000.0, channels);
    for (const Module& m : grid.Modules) {
      Slot& slot = host.Place(m.Lane, m.Stage, m.Mixer ? "Mixer" : "Gain", false);
      slot.InputLanes[0] = m.In0;
      if (m.Mixer) slot.InputLanes[1] = m.In1;
      slot.Enabled.SetOn(m.Enabled);
      GridTestHost::Module(slot).Gain = m.Gain;
      GridTestHost::Module(slot).Latency = m.Latency;
    }
    for (int l = 0; l < 6; ++l) host.GetOutputSettings(l).Enabled = grid.Outputs[l] ? 1 : 0;
    host.Setup();
    const int latency = host.GetPlanLatency();

    std::vector<Signal> input(2, Signal(Length));
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (Signal& channel : input)
      for (float& x : channel) x = sample(random);
    std::vector<Signal> output(2, Signal(Length, 7.0f));
    for (int b = 0; b < Blocks; ++b) {
      std::vector<Signal> in(2), out(2);
      for (int c = 0; c < 2; ++c) {
        in[size_t(c)].assign(input[size_t(c)].begin() + b * Block, input[size_t(c)].begin() + (b + 1) * Block);
        out[size_t(c)].assign(Block, 7.0f);
      }
      float* ins[2] = {in[0].data(), in[1].data()};
      float* outs[2] = {out[0].data(), out[1].data()};
      host.ProcessBasicPlugin(ins, shared ? ins : outs, Block);
      for (int c = 0; c < 2; ++c)
        std::copy((shared ? in : out)[size_t(c)].begin(), (shared ? in : out)[size_t(c)].end(),
                  output[size_t(c)].begin() + b * Block);
    }
    for (int c = 0; c < channels; ++c) {
      const Signal expected = Reference(grid, input[size_t(c)]);
      for (int i = latency; i < Length; ++i)
        ASSERT_NEAR(output[size_t(c)][size_t(i)], expected[size_t(i - latency)], 1e-6) << "channel " << c << " at " << i;
    }
  }
}

}  // namespace ZGridReferenceTests
