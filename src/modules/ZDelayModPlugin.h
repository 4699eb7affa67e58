#pragma once
// The delay with modulation module ("Tervask"): a stand-in until its processing is built.
#include "modules/ZModuleStandIn.h"

class ZDelayModPlugin : public ZModulePluginStandIn {
public:
  explicit ZDelayModPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "Tervask", "Modulation", 2) {
    SetOption(OptionSincAvailable, true);
  }
};

class ZDelayModPluginBasic : public ZDelayModPlugin {
public:
  using ZDelayModPlugin::ZDelayModPlugin;
  ~ZDelayModPluginBasic() override = default;
};
