#pragma once
// The ratio module ("Gavrun"): a stand-in until its processing is built.
#include "modules/ZModuleStandIn.h"

class ZRatioPlugin : public ZModulePluginStandIn {
public:
  explicit ZRatioPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "Gavrun", "Tools", 2) {}
};

class ZRatioPluginBasic : public ZRatioPlugin {
public:
  using ZRatioPlugin::ZRatioPlugin;
  ~ZRatioPluginBasic() override = default;
};
