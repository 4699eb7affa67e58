#pragma once
// The volume and panorama module ("Hestrel"): a stand-in until its processing is built.
#include "modules/ZModuleStandIn.h"

class ZVolumePanoramaPlugin : public ZModulePluginStandIn {
public:
  explicit ZVolumePanoramaPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "Hestrel", "Filter", 1) {}
};

class ZVolumePanoramaPluginBasic : public ZVolumePanoramaPlugin {
public:
  using ZVolumePanoramaPlugin::ZVolumePanoramaPlugin;
  ~ZVolumePanoramaPluginBasic() override = default;
};
