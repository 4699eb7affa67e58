#pragma once
// ZAudioPlugin: the plug-in object that modules, the product class and
// sub-plug-ins derive from. The processing road, set-up and the nested
// modulation objects come with the plug-in core; parameters only name it.
#include "plugin/ZAudioPluginBase.h"

class ZAudioPlugin : public ZAudioPluginBase {
public:
  // A macro control (multiparameter) driving other parameters.
  class ZMultiParameter;

  ZAudioPlugin() = default;
  ~ZAudioPlugin() override;
};
