// Meter parameters written from the audio side: both values move, the
// change is marked and the interface hears of it once per tick.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/ZParameterGain.h"
#include "support/ZTestRegistryPlugin.h"
#include "support/ZUiTick.h"

namespace {

class MeterPluginTest : public ::testing::Test {
protected:
  MeterPluginTest() {
    // A rate of 1000 makes 1000 samples one second. The volume meter then decays by a factor of e
    // per 1000 samples, and the gain meter falls 40 dB per 1000 samples.
    plugin.SetProcessingSampleRate(1000);
    plugin.Setup_Locked();
  }
  ZTestUiQueueScope Queue;
  ZTestRegistryPlugin plugin;
};

}  // namespace

TEST_F(MeterPluginTest, VolumeMeterDecaysFromItsEditedValue) {
  ZParameterVolumeSqrT<ZValueVolumeSqr> meter;
  meter.Value.Min = 0;
  meter.Value.Max = 2;
  meter.SetEditedAndProcessing(1.0);
  ZTestNotifyCounter gui;
  meter.OnChangeGUI.Add(&gui, &ZTestNotifyCounter::OnNotify);
  // A lower reading held for one second leaves 1.0 · e^-1 ≈ 0.368. The edited and processing
  // values agree, and the change is marked.
  plugin.UpdateMeterParameter(meter, 0.1, 1000);
  EXPECT_NEAR(meter.GetEditedValue(), std::exp(-1.0), 1e-12);
  EXPECT_EQ(meter.GetProcessingValue(), meter.GetEditedValue());
  EXPECT_TRUE(meter.IsProcessingChanged());
  // A reading above the meter replaces it at once.
  plugin.UpdateMeterParameter(meter, 1.5, 10);
  EXPECT_EQ(meter.GetEditedValue(), 1.5);
  // Both updates reach the interface as a single notification once the queue drains.
  ZTestDrainUi();
  EXPECT_EQ(gui.Count, 1);
}

TEST_F(MeterPluginTest, GainMetersFallAndReductionRecovers) {
  ZParameterGainT<ZValueGainCO> meter, reduction;
  meter.Value.Min = reduction.Value.Min = -100;
  meter.Value.Max = reduction.Value.Max = 0;
  meter.SetEditedAndProcessing(-10);
  // 500 samples is half a second, so -10 falls 20 dB to -30 and stays above the -60 reading.
  plugin.UpdateMeterParameter(meter, -60, 500);
  EXPECT_NEAR(meter.GetEditedValue(), -30, 1e-9);
  reduction.SetEditedAndProcessing(0);
  // From 0 dB, a deeper linear reduction of 0.5 is taken at once, which is about -6.02 dB.
  plugin.UpdateMeterGRParameter(reduction, 0.5, 1);
  EXPECT_NEAR(reduction.GetProcessingValue(), 20 * std::log10(0.5), 1e-9);
}
