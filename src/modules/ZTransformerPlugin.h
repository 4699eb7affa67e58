#pragma once
// The spectral transformer module ("Brastel"): a stand-in until its processing is built.
#include "modules/ZModuleStandIn.h"

class ZTransformerPlugin : public ZModulePluginStandIn {
public:
  explicit ZTransformerPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "Brastel", "Pitch Shift", 1) {}
};

class ZTransformerPluginBasic : public ZTransformerPlugin {
public:
  using ZTransformerPlugin::ZTransformerPlugin;
  ~ZTransformerPluginBasic() override = default;
};
