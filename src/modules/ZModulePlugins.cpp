/*
 * Defines the module factories. Each one calls ZMakeModulePlugin with its module class and passes
 * true for the Basic forms, which then get ZMakeModuleBasic's two options. The multiband limiter
 * and ratio modules, the full spectral delay and the full transformer are built without those
 * options.
 */
#include "modules/ZModulePlugins.h"

// Runs on the finished module after construction. It sets the Basic flag and switches off the
// module's own built-in subsystems.
void ZMakeModuleBasic(ZAudioPlugin& module) {
  module.SetOption(ZAudioPlugin::OptionBasic, true);
  module.SetOption(ZAudioPlugin::OptionNoBuiltInSubsystems, true);
}

ZAudioPlugin& ZLimiterPluginBasicInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZLimiterPluginBasic>(params, true);
}
ZAudioPlugin& ZLimiterMBPluginInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZLimiterMBPlugin>(params, false);
}
ZAudioPlugin& ZDelayModPluginBasicInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZDelayModPluginBasic>(params, true);
}
ZAudioPlugin& ZSpectralDelayPluginBasicInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZSpectralDelayPluginBasic>(params, true);
}
ZAudioPlugin& ZSpectralDelayPluginInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZSpectralDelayPlugin>(params, false);
}
ZAudioPlugin& ZTransformerPluginBasicInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZTransformerPluginBasic>(params, true);
}
ZAudioPlugin& ZTransformerPluginInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZTransformerPlugin>(params, false);
}
ZAudioPlugin& ZRatioPluginBasicInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZRatioPluginBasic>(params, true);
}
ZAudioPlugin& ZRatioMBPluginInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZRatioMBPlugin>(params, false);
}
ZAudioPlugin& ZOscillatorPluginBasicInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZOscillatorPluginBasic>(params, true);
}
ZAudioPlugin& ZVolumePanoramaPluginBasicInterface(ZPluginCreateParams& params) {
  return ZMakeModulePlugin<ZVolumePanoramaPluginBasic>(params, true);
}
