/*
 * Builds the multiband ratio module: ratio plugins as its bands, four LFOs, two input buses, 64
 * multi-parameters and no oversampling parameters.
 */
#include "modules/ZRatioMBPlugin.h"

ZRatioMBPlugin::ZRatioMBPlugin(const ZPluginCreateParams& params) : ZAudioPluginMB(params) {
  InitializePluginID(ZStringT<60>("GavrunMB"), ZStringT<60>("Tools"));
  CreateBandPlugins<ZRatioPluginBasic>(BandCount, false);
  SetLFOCount(4);
  // The main input and the side-chain.
  SetInputBusCount(2);
  SetMultiParameterCountOverride(64);
  SetOption(OptionOversamplingParameters, false);
}

ZRatioMBPlugin::~ZRatioMBPlugin() = default;
