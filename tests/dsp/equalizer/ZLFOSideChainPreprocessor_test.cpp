// The modulators' side-chain band-pass through the installed preprocessor.
#include "dsp/equalizer/ZLFOSideChainPreprocessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/lfo/ZLFODynamics.h"
#include "plugin/lfo/ZLFOTestPlugin.h"
#include "support/ZAllocationCount.h"

namespace ZLFOSideChainPreprocessorTests {
namespace {

using ZLFOTestSupport::LFOPlugin;

class LFOSideChainTest : public AudioPluginFixture {
protected:
  void SetUp() override {
    AudioPluginFixture::SetUp();
    ZInstallLFOSideChainPreprocessor();
  }
  void TearDown() override {
    ZLFOSideChainFilter::Factory.store(nullptr);
    AudioPluginFixture::TearDown();
  }
};

// The followed level of a sine of peak 0.5 at hertz through a band-pass of
// the given corners; allocations counts those of the detector runs.
double Followed(ZAudioPlugin::ZLFO& lfo, double hertz, double low, double high, long long* allocations = nullptr) {
  std::vector<float> left(256), right(256);
  float* channels[2] = {left.data(), right.data()};
  const long long before = ZTestThreadAllocations();
  for (int block = 0, t = 0; block < 100; ++block) {
    for (int i = 0; i < 256; ++i, ++t) left[size_t(i)] = right[size_t(i)] = float(0.5 * std::sin(2 * M_PI * hertz * t / 48000));
    lfo.ProcessDetector(channels, 256, 2, false, low, high, 0.7071067811865476, false);
  }
  if (allocations) *allocations = ZTestThreadAllocations() - before;
  return lfo.DetectorValue;
}

TEST_F(LFOSideChainTest, TheBandPassSelectsTheAnalysedBand) {
  LFOPlugin plugin;
  ZAudioPlugin::ZLFO& lfo = plugin.LFO();
  lfo.SetMode(ZLFOMode::Envelope);
  ASSERT_NE(lfo.GetDynamics(), nullptr);
  ASSERT_NE(lfo.GetDynamics()->Preprocessor, nullptr);
  // Open: a sine of peak 0.5 follows at its RMS.
  EXPECT_NEAR(Followed(lfo, 1000, 20, 20000), 0.5 / std::sqrt(2.0), 0.02);
  // A high-pass at 4 kHz all but removes 100 Hz and keeps 10 kHz.
  EXPECT_LT(Followed(lfo, 100, 4000, 20000), 0.01);
  EXPECT_GT(Followed(lfo, 10000, 4000, 20000), 0.3);
  // A low-pass at 200 Hz removes 10 kHz; changing corners on the audio
  // thread allocates nothing.
  long long allocations = -1;
  EXPECT_LT(Followed(lfo, 10000, 20, 200, &allocations), 0.01);
  EXPECT_EQ(allocations, 0);
}

TEST_F(LFOSideChainTest, PreprocessorSettingsLiveInTheAdvancedChild) {
  LFOPlugin plugin;
  ZAudioPlugin::ZLFO& lfo = plugin.LFO();
  lfo.SetMode(ZLFOMode::Envelope);
  ZXmlItem item(ZStringT<60>("LFO0"));
  {
    ZXmlStore store(item, ZXmlStore::Saving | ZXmlStore::NewParameterIDs);
    lfo.StoreSettings(store);
  }
  // Side-chain filtering is on in the detector, so it is written.
  ZXmlItem& advanced = item.GetSubItem(ZStringT<60>("Envelope")).GetSubItem(ZStringT<60>("Advanced"));
  EXPECT_TRUE(advanced.HasAttribute(ZStringAndHashT<24>("EnabledSideChain")));
  ZXmlStore load(item, ZXmlStore::NewParameterIDs);
  lfo.StoreSettings(load);
  EXPECT_TRUE(lfo.GetDynamics()->Preprocessor->IsEnabled());
}

}  // namespace
}  // namespace ZLFOSideChainPreprocessorTests
