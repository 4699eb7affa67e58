#pragma once
// The spectral delay module ("Quenlar"): a stand-in until its processing is built.
#include "modules/ZModuleStandIn.h"

class ZSpectralDelayPlugin : public ZModulePluginStandIn {
public:
  explicit ZSpectralDelayPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "Quenlar", "Delay", 1) {}
};

class ZSpectralDelayPluginBasic : public ZSpectralDelayPlugin {
public:
  using ZSpectralDelayPlugin::ZSpectralDelayPlugin;
  ~ZSpectralDelayPluginBasic() override = default;
};
