#pragma once
// The multiband ratio module ("GavrunMB"): a stand-in until its processing is built.
#include "modules/ZModuleStandIn.h"

class ZRatioMBPlugin : public ZModulePluginStandIn {
public:
  explicit ZRatioMBPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "GavrunMB", "Tools", 2) {}
};
