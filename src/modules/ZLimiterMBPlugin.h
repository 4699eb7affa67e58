#pragma once
// The multiband limiter module ("FaldrenMB"): a stand-in until its processing is built.
#include "modules/ZModuleStandIn.h"

class ZLimiterMBPlugin : public ZModulePluginStandIn {
public:
  explicit ZLimiterMBPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "FaldrenMB", "Dynamics", 1) {}
};
