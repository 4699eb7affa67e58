#pragma once
// The limiter module ("Faldren"): a stand-in until its processing is built.
#include "modules/ZModuleStandIn.h"

class ZLimiterPlugin : public ZModulePluginStandIn {
public:
  explicit ZLimiterPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "Faldren", "Dynamics", 1) {
    SetOption(OptionGainReductionReport, true);
    SetOption(OptionLevelDetector, true);
  }
};

class ZLimiterPluginBasic : public ZLimiterPlugin {
public:
  using ZLimiterPlugin::ZLimiterPlugin;
  ~ZLimiterPluginBasic() override = default;
};
