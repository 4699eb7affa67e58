// The product's output with the limiter ending the plan: within the
// limiter's ceiling at every oversampling factor, for a loud sine and loud
// noise through the demo's state, and the "Limit" macro control switching
// the limiter on.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZSingleThreadedTest.h"

namespace ZProductOutputCeilingTests {
namespace {

using Slot = ZAudioPluginModular::ZModularSubPlugin;

std::string DemoState(int oversampling) {
  std::ifstream file(std::string(VANDRELL_TESTS_DIR) + "/../tools/demo/demo_state.xml", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string key = "Oversampling=\"1\"";
  const size_t at = text.find(key);
  if (at != std::string::npos) text.replace(at, key.size(), "Oversampling=\"" + std::to_string(oversampling) + "\"");
  return text;
}

class ProductCeilingTest : public AudioPluginFixture {
protected:
  ZCustomPlugin& Open(ZRecordingHost& host) {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    return host.Open(std::make_unique<ZCustomPlugin>(params), 48000.0, 2, 2);
  }
  static bool Load(ZRecordingHost& host, std::string text) {
    ZBuffer buffer;
    buffer.Attach(text.data(), (long long)text.size());
    return host.LoadSettings(buffer);
  }
  static ZAudioPlugin& Limiter(ZCustomPlugin& plugin) {
    for (int i = 0; i < plugin.GetProcessorCount(); ++i)
      if (plugin.GetStep(i).Slot.GetFullName().Compare(ZStringT<60>("Limiter 1")) == 0)
        return plugin.GetStep(i).Slot.GetModule();
    ADD_FAILURE() << "no limiter in the plan";
    return plugin;
  }
};

// The largest output sample of seconds of a signal (1 kHz sine at -1 dBFS,
// or full-scale noise with the sine over it).
float Peak(ZRecordingHost& host, bool noise, double seconds) {
  ZHostBuffers in(1, 2, 512), out(1, 2, 512);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  const double amplitude = std::pow(10.0, -1.0 / 20.0);
  float peak = 0.0f;
  long long n = 0;
  for (int block = 0; block < int(seconds * 48000.0 / 512.0); ++block) {
    for (int i = 0; i < 512; ++i, ++n) {
      const float sine = float(amplitude * std::sin(2.0 * M_PI * 1000.0 * double(n) / 48000.0));
      for (int c = 0; c < 2; ++c) in.Channel(0, c)[i] = noise ? 0.5f * uniform(random) + 0.5f * sine : sine;
    }
    host.ProcessBlock(in.Get(), out.Get(), 512);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 512; ++i) peak = std::max(peak, std::fabs(out.Channel(0, c)[i]));
  }
  return peak;
}

TEST_F(ProductCeilingTest, DemoStateStaysWithinTheLimitersCeilingAtEveryOversampling) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  for (int oversampling : {0, 1, 2})
    for (bool noise : {false, true}) {
      SCOPED_TRACE(testing::Message() << (1 << oversampling) << "x, " << (noise ? "noise" : "sine"));
      ZRecordingHost host;
      ZCustomPlugin& plugin = Open(host);
      ASSERT_TRUE(Load(host, DemoState(oversampling)));
      ZParameterBool* bypass = Limiter(plugin).GetBypassParameter();
      ASSERT_NE(bypass, nullptr);
      EXPECT_FALSE(bypass->IsOn());
      // The echoes of the spectral delay build up past full scale within
      // the first second.
      const float peak = Peak(host, noise, 1.5);
      EXPECT_LE(peak, 1.0f);
      EXPECT_GT(peak, 0.5f);
    }
}

TEST_F(ProductCeilingTest, LimitMacroControlSwitchesTheLimiterOn) {
  ZRecordingHost host;
  ZCustomPlugin& plugin = Open(host);
  ZAudioPlugin::ZMultiParameter& limit = *plugin.GetMultiParameters()[10];
  ASSERT_EQ(limit.Name.Compare(ZStringT<60>("Limit")), 0);
  ZParameterBool* bypass = Limiter(plugin).GetBypassParameter();
  ASSERT_NE(bypass, nullptr);
  // A fresh instance's limiter follows the macro control, on by default.
  EXPECT_FALSE(bypass->IsOn());
  limit.SetValueAndEdited(0.0);
  EXPECT_TRUE(bypass->IsOn());
  limit.SetValueAndEdited(1.0);
  EXPECT_FALSE(bypass->IsOn());
}

}  // namespace
}  // namespace ZProductOutputCeilingTests
