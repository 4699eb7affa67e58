#pragma once
// The spectral transformer module ("Brastel"): the transformer core in the
// spectral wrapper, mid/side processing on by default.
#include "modules/ZS_TransformerPlugin.h"

class ZTransformerPlugin : public ZAudioPluginSpectralT<ZS_TransformerPlugin, 1> {
public:
  explicit ZTransformerPlugin(const ZPluginCreateParams& params) : ZAudioPluginSpectralT(params) {}
};

class ZTransformerPluginBasic : public ZTransformerPlugin {
public:
  using ZTransformerPlugin::ZTransformerPlugin;
  ~ZTransformerPluginBasic() override = default;
};
