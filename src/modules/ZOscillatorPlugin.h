#pragma once
// The generator module ("Pollind"): a stand-in until its processing is built.
#include "modules/ZModuleStandIn.h"

class ZOscillatorPlugin : public ZModulePluginStandIn {
public:
  explicit ZOscillatorPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "Pollind", "Tools", 1) {
    SetOption(OptionMIDIInput, true);
  }
};

class ZOscillatorPluginBasic : public ZOscillatorPlugin {
public:
  using ZOscillatorPlugin::ZOscillatorPlugin;
  ~ZOscillatorPluginBasic() override = default;
};
