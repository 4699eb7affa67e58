#pragma once
// The spectral delay module ("Quenlar"): the delay core in the spectral
// wrapper, mid/side processing off by default.
#include "modules/ZS_DelayPlugin.h"

class ZSpectralDelayPlugin : public ZAudioPluginSpectralT<ZS_DelayPlugin, 1> {
public:
  explicit ZSpectralDelayPlugin(const ZPluginCreateParams& params) : ZAudioPluginSpectralT(params) {
    Spectral.MidSideDefault = false;
  }
};

class ZSpectralDelayPluginBasic : public ZSpectralDelayPlugin {
public:
  using ZSpectralDelayPlugin::ZSpectralDelayPlugin;
  ~ZSpectralDelayPluginBasic() override = default;
};
