// The rows a VST 2 host lists for the product: the whole host parameter
// list (the format's parameter count is the plug-in's), of which only the
// twelve macro controls may be automated, the rows a VST 3 host shows; the
// modules' meters, switches and banks are there but offered for nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "plugin/ZAudioPlugin.h"
#include "product/ZAudioPluginModule.h"
#include "vst2/vst2host.h"

namespace ZProductHostRowsTests {
namespace {

using namespace Vst2;

TEST(ZProductHostRows, VST2OffersOnlyTheMacroControlsForAutomation) {
  ZInstallProduct();
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  ZAudioPlugin& plugin = ZAudioPlugin::CreatePlugin(params);
  RecordingHost host;
  ZAudioPluginVSTAdapter* adapter = nullptr;
  {
    RecordingHost::CreationScope scope(host);
    adapter = new ZAudioPluginVSTAdapter(&RecordingHost::Callback, plugin, ZVST2UniqueID);
  }
  host.Attach(adapter->getAeffect());
  EXPECT_EQ(host.Effect()->numParams, plugin.GetParameterCount());
  std::vector<std::string> automatable;
  int internal = 0;
  for (int i = 0; i < host.Effect()->numParams; ++i) {
    VstParameterProperties properties{};
    ASSERT_EQ(host.Dispatch(effGetParameterProperties, i, 0, &properties), 1) << i;
    if (host.Dispatch(effCanBeAutomated, i) == 1)
      automatable.push_back(properties.label);
    else
      ++internal;
  }
  const std::vector<std::string> macros = {"Mix (Fire)",    "FREQ (Fire)",  "HYPE (Fire)",
                                           "Time (Delay)",  "Sync (Delay)", "Mode (Delay)",
                                           "Feedback (Delay)", "Delay Enable (Delay)", "In",
                                           "Out",           "Limit",        "Random"};
  EXPECT_EQ(automatable, macros);
  // Meters, "Enabled" and "Bank" of each of the nine modules.
  EXPECT_GE(internal, 9 * 6);
  host.Close();
}

}  // namespace
}  // namespace ZProductHostRowsTests
