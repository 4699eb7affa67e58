// Seeded random grids against a plain reference that runs the modules in
// stage order on whole signals: every lane starts with the input, a module
// reads its input lanes as they were before its stage and writes its
// lanes, and the output sums lane 0 and every other enabled lane a module
// wrote. Latencies only delay the whole output by the plan latency.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "support/ZAllocationCount.h"

#include "support/ZGridTestModules.h"
#include "support/ZSingleThreadedTest.h"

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


// Where a lane buffer pointer lies in the grid's current buffers.
struct BufferPlace {
  int Lane = -1, Channel = -1, Selector = -1;
};
BufferPlace Locate(GridTestHost& host, const float* p) {
  auto& buffers = host.GetTempBuffers();
  const int P = buffers.GetStride();
  for (int e = 0; e < buffers.GetEntryCount(); ++e)
    for (int s = 0; s < 2; ++s)
      if (p && buffers.Get(e, s) == p) return {e / P, e % P, s};
  return {};
}

// Walks the plan as blocks run it. Every buffer a step or compensation uses
// lies in the current buffers; a step of stage s reads a lane buffer last
// written by that lane's producer before stage s (a module, or a
// compensation copying the host input), never by its own stage or a later
// one, so routing forms no cycle; compensations delay the buffer their
// lane's producer wrote; the mix reads buffers written by the plan.
void WalkPlan(GridTestHost& host) {
  struct Write {
    int Step, Stage;
  };
  const int C = host.GetChannelCount();
  const int B = std::max(2, host.GetBusStride());
  std::map<const float*, Write> lastWrite;
  std::vector<std::vector<Write>> laneWrites(size_t(host.GetLaneCount()));
  for (int i = 0; i < host.GetProcessorCount(); ++i) {
    auto& step = host.GetStep(i);
    const int stage = host.StepCell(i).second;
    ASSERT_GE(stage, 0) << "step " << i;
    for (int k = 0; k < step.InputCount; ++k)
      for (int c = 0; c < C && c < B; ++c) {
        if (step.InputHost[k * B + c] >= 0) continue;
        const float* p = step.InputPointers[k * B + c];
        const BufferPlace place = Locate(host, p);
        ASSERT_GE(place.Lane, 0) << "step " << i << " input " << k << " channel " << c;
        const auto written = lastWrite.find(p);
        ASSERT_NE(written, lastWrite.end()) << "step " << i << " reads a buffer nothing wrote";
        ASSERT_LT(written->second.Stage, stage) << "step " << i << " reads its own stage's or a later write";
        // The lane's producer: its last writer before this stage.
        const std::vector<Write>& writes = laneWrites[size_t(place.Lane)];
        const Write* producer = nullptr;
        for (const Write& w : writes)
          if (w.Stage < stage) producer = &w;
        ASSERT_NE(producer, nullptr);
        ASSERT_EQ(written->second.Step, producer->Step) << "step " << i << " reads an overwritten buffer";
      }
    for (int j = 0; j < step.OutputCount; ++j) {
      bool any = false;
      int lane = -1;
      for (int c = 0; c < C && c < B; ++c) {
        if (step.OutputHost[j * B + c] >= 0) continue;
        const float* p = step.OutputPointers[j * B + c];
        const BufferPlace place = Locate(host, p);
        ASSERT_GE(place.Lane, 0) << "step " << i << " output " << j << " channel " << c;
        lastWrite[p] = {i, stage};
        lane = place.Lane;
        any = true;
      }
      if (any) laneWrites[size_t(lane)].push_back({i, stage});
    }
    if (!step.Compensation) continue;
    for (int l = 0; l < step.Compensation->Lanes.GetCount(); ++l) {
      const auto& lane = *step.Compensation->Lanes[l];
      bool any = false;
      for (int c = 0; c < lane.Buffers.GetCount(); ++c) {
        const float* p = lane.Buffers[c];
        const BufferPlace place = Locate(host, p);
        ASSERT_EQ(place.Lane, l) << "compensation of step " << i << " channel " << c;
        if (lane.HostBus >= 0) {
          lastWrite[p] = {i, stage};
          any = true;
        } else {
          const auto written = lastWrite.find(p);
          ASSERT_NE(written, lastWrite.end()) << "compensation of step " << i << " delays a stale buffer";
          ASSERT_EQ(written->second.Step, laneWrites[size_t(l)].back().Step);
        }
      }
      if (any) laneWrites[size_t(l)].push_back({i, stage});
    }
  }
  const auto& mix = host.GetMixList();
  for (int m = 0; m < mix.GetCount(); ++m)
    for (int c = 0; c < C; ++c) {
      const float* p = host.GetTempBuffers().Get(mix[m].Slot + c, mix[m].Selector);
      ASSERT_GE(Locate(host, p).Lane, 0);
      ASSERT_NE(lastWrite.find(p), lastWrite.end()) << "mix entry " << m << " reads a buffer nothing wrote";
    }
}

TEST(GridReference, RandomGridsMatchTheSignalModel) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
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
    ASSERT_NO_FATAL_FAILURE(WalkPlan(host));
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

TEST(GridReference, AnImpulseThroughParallelLanesArrivesOnceAtThePlanLatency) {
  struct Case {
    const char* Name;
    int Latencies[3][3];  // [stage 1..3][lane 0..2]; -1: empty cell
    bool StealingMixer;   // a mixer at stage 4 of lane 0 taking lane 1
    int PlanLatency;
    float Amplitude;
  };
  const Case cases[] = {
      {"three lanes over three stages", {{0, 64, 128}, {32, -1, 5}, {-1, 7, 0}}, false, 128 + 32 + 7, 3.0f},
      {"lanes merged by a mixer after them", {{0, 64, 128}, {32, -1, 5}, {-1, 7, 0}}, true, 128 + 32 + 7, 3.0f},
      {"latency only in the last stage", {{0, 0, 0}, {0, -1, 0}, {-1, 9, 0}}, false, 9, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZTestUiQueueScope queue;
    GridTestHost host;
    host.SetUpAt(48000.0, 2);
    for (int s = 0; s < 3; ++s)
      for (int l = 0; l < 3; ++l) {
        if (c.Latencies[s][l] < 0) continue;
        Slot& slot = host.Place(l, 1 + s, "Gain", false);
        // The first stage fans the input out to the three lanes.
        slot.InputLanes[0] = s == 0 ? 0 : l;
        GridTestHost::Module(slot).Latency = c.Latencies[s][l];
      }
    if (c.StealingMixer) {
      Slot& mixer = host.Place(0, 4, "Mixer", false);
      mixer.InputLanes[0] = 0;
      mixer.InputLanes[1] = 1;
      mixer.InputSteal[1] = 1;
    }
    host.Setup();
    ASSERT_NO_FATAL_FAILURE(WalkPlan(host));
    ASSERT_EQ(host.GetPlanLatency(), c.PlanLatency);
    // Blocks of 100 samples, so lines carry the impulse across blocks.
    constexpr int Block = 100, Blocks = 4;
    std::vector<float> output;
    for (int b = 0; b < Blocks; ++b) {
      std::vector<float> in(Block, 0.0f), out(2 * Block, 5.0f);
      if (b == 0) in[0] = 1.0f;
      float* ins[2] = {in.data(), in.data()};
      float* outs[2] = {out.data(), out.data() + Block};
      host.ProcessBasicPlugin(ins, outs, Block);
      for (int i = 0; i < Block; ++i) ASSERT_EQ(out[size_t(i)], out[size_t(Block + i)]);
      output.insert(output.end(), out.begin(), out.begin() + Block);
    }
    for (int i = 0; i < Block * Blocks; ++i)
      ASSERT_FLOAT_EQ(output[size_t(i)], i == c.PlanLatency ? c.Amplitude : 0.0f) << "at " << i;
  }
}

TEST(GridReference, SetUpsChangingChannelsAndBlockSizeKeepEveryPointerInTheCurrentBuffers) {
  ZTestUiQueueScope queue;
  GridTestHost host;
  host.SetUpAt(48000.0, 1);
  Slot& fan = host.Place(1, 0, "Gain", false);
  fan.InputLanes[0] = 0;
  GridTestHost::Module(fan).Latency = 3;
  host.Place(0, 1, "Gain", false);
  Slot& mixer = host.Place(0, 2, "Mixer", false);
  mixer.InputLanes[1] = 1;
  host.Place(2, 2, "Generator", false);
  host.Setup();
  struct Change {
    int Channels, MaxBlock;
  };
  const Change changes[] = {{2, 64}, {2, 4096}, {1, 4096}, {2, 512}, {1, 32}, {2, 2048}};
  for (const Change& change : changes) {
    SCOPED_TRACE(::testing::Message() << change.Channels << " channels, blocks of " << change.MaxBlock);
    host.SetCurrentChannels(change.Channels);
    host.SetRequestedMaxBlockSize(change.MaxBlock);
    host.Setup();
    // The modules' own limit (1024) caps the grid's; longer blocks run in pieces.
    ASSERT_GE(host.GetTempBuffers().GetLength(), host.GetMaxBlockSize());
    ASSERT_NO_FATAL_FAILURE(WalkPlan(host));
    // A block of the size asked for runs on what the set-up made.
    std::vector<float> in(size_t(2 * change.MaxBlock), 0.25f), out(size_t(2 * change.MaxBlock), 9.0f);
    float* ins[2] = {in.data(), in.data() + change.MaxBlock};
    float* outs[2] = {out.data(), out.data() + change.MaxBlock};
    const long long before = ZTestThreadAllocations();
    host.ProcessBasicPlugin(ins, outs, change.MaxBlock);
    EXPECT_EQ(ZTestThreadAllocations() - before, 0);
    // Lane 0 (the mixer's x + x, both aligned to the fan's 3 samples),
    // lane 1 (x) and the generator's lane 2 (1).
    EXPECT_FLOAT_EQ(out[size_t(change.MaxBlock - 1)], 3 * 0.25f + 1.0f);
  }
}

}  // namespace ZGridReferenceTests
