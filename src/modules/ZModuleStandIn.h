#pragma once
// A module whose processing is not built yet: its identity, its feature
// settings and input buses, no parameters, and the main input copied to the
// output. The module classes derive from it until their own processing
// replaces it.
//
// Constructor on the main thread (may allocate); ProcessBasicPlugin on the
// audio thread, neither allocating nor waiting.
#include "plugin/ZAudioPlugin.h"

class ZModulePluginStandIn : public ZAudioPlugin {
public:
  // id and category name the module; inputBuses is 2 for modules with a
  // side-chain input.
  ZModulePluginStandIn(const ZPluginCreateParams& params, const char* id, const char* category, int inputBuses);

  // The main input's channels copied to the output (silence without input).
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  int GetLatency() override { return 0; }
  int GetTailSamples() override { return 0; }
};
