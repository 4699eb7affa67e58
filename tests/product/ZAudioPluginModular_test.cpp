// The module grid: placement, the processing plan and block processing.
#include <gtest/gtest.h>

#include <vector>

#include "support/ZGridTestModules.h"

namespace ZAudioPluginModularTests {

using namespace ZGridTestSupport;
using Slot = GridTestHost::Slot;

class GridTest : public AudioPluginFixture {
protected:
  GridTest() { Host.SetUpAt(48000.0, 2); }

  // Runs one block of n samples through the grid: input channel c holds
  // inValue[c] (or an impulse), returns the output.
  std::vector<std::vector<float>> Run(int n, float left, float right, bool impulse = false) {
    In.assign(2, std::vector<float>(size_t(n), 0.0f));
    Out.assign(2, std::vector<float>(size_t(n), 123.0f));
    for (int i = 0; i < n; ++i) {
      if (!impulse || i == 0) {
        In[0][size_t(i)] = left;
        In[1][size_t(i)] = right;
      }
    }
    float* in[2] = {In[0].data(), In[1].data()};
    float* out[2] = {Out[0].data(), Out[1].data()};
    Host.ProcessBasicPlugin(in, out, n);
    return Out;
  }

  GridTestHost Host;
  std::vector<std::vector<float>> In, Out;
};

TEST_F(GridTest, ReplacingTheOnlyModuleKeepsNumberOne) {
  Slot& first = Host.Place(0, 0, "Gain");
  EXPECT_EQ(first.GetFullName().Compare(ZStringT<60>("Gain 1")), 0);
  Slot& second = Host.Place(0, 1, "Gain");
  EXPECT_EQ(second.GetFullName().Compare(ZStringT<60>("Gain 2")), 0);
  Slot& replaced = Host.Place(0, 0, "Gain");
  EXPECT_EQ(replaced.GetFullName().Compare(ZStringT<60>("Gain 1")), 0);
  EXPECT_EQ(Host.GetSubPluginCount(), 2);
  EXPECT_EQ(&Host.GetPluginByID("gain 2"), &second);
  EXPECT_THROW(Host.GetPluginByID("Gain 3"), ZException);
  EXPECT_EQ(Host.GetTailSamples(), -1);
}

TEST_F(GridTest, OutsideTheGridThrowsAndWritesNothing) {
  for (auto [x, y] : {std::pair{-1, 0}, {6, 0}, {0, -1}, {0, 16}}) {
    try {
      Host.Place(x, y, "Gain");
      ADD_FAILURE() << "no exception";
    } catch (const ZException& e) {
      EXPECT_NE(e.GetMessage().SearchT<60>(ZStringT<60>("lies outside the grid"), 0), -1);
    }
  }
  EXPECT_EQ(Host.GetSubPluginCount(), 0);
}

TEST_F(GridTest, FactoryExamplePlansOnlyLaneZero) {
  Host.Place(0, 0, "Gain");
  Host.Place(0, 1, "Gain");
  Slot& disabled = Host.Place(0, 3, "Gain");
  Host.Place(0, 9, "Mixer");
  Host.Place(0, 13, "Mixer");
  Host.Place(0, 14, "Gain");
  Host.Place(0, 15, "Gain");
  Slot& generator = Host.Place(1, 5, "Gain");
  Slot& dry = Host.Place(5, 1, "Gain");
  generator.InputLanes[0] = 0;
  dry.InputLanes[0] = 0;
  Slot& delay = *Host.GetCell(0, 9);
  delay.InputLanes[1] = 1;
  delay.InputSteal[1] = 1;
  Slot& blender = *Host.GetCell(0, 13);
  blender.InputLanes[1] = 5;
  blender.InputSteal[1] = 1;
  disabled.Enabled.SetOn(false);
  Host.ProcessGridAndUpdate();

  const std::pair<int, int> expected[] = {{0, 0}, {0, 1}, {5, 1}, {1, 5}, {0, 9}, {0, 13}, {0, 14}, {0, 15}};
  ASSERT_EQ(Host.GetProcessorCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Host.StepCell(i), expected[i]) << "step " << i;
  EXPECT_EQ(Host.GetPlanLatency(), 0);
  // Only lane 0 reaches the output: straight into the host buffers.
  EXPECT_TRUE(Host.GetMixList().IsEmpty());
  // Lane 0 = x + (x + x), since both mixers add their second lane.
  auto out = Run(64, 0.25f, -0.5f);
  EXPECT_FLOAT_EQ(out[0][10], 0.75f);
  EXPECT_FLOAT_EQ(out[1][63], -1.5f);
}

}  // namespace ZAudioPluginModularTests
