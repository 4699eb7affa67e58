#include "modules/ZModulePlugins.h"

#include <cstring>
#include <memory>

ZModulePluginStandIn::ZModulePluginStandIn(const ZPluginCreateParams& params, const char* id, const char* category,
                                           int inputBuses)
    : ZAudioPlugin(params) {
  InitializePluginID(ZStringT<60>(id), ZStringT<60>(category));
  SetInputBusCount(inputBuses);
}

void ZModulePluginStandIn::MakeBasic() {
  SetOption(OptionBasic, true);
  SetOption(OptionNoBuiltInSubsystems, true);
}

void ZModulePluginStandIn::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  if (!outputs || samples <= 0) return;
  const int channels = GetChannelCount();
  for (int c = 0; c < channels; ++c) {
    float* out = outputs[c];
    if (!out) continue;
    const float* in = inputs ? inputs[c] : nullptr;
    if (!in)
      std::memset(out, 0, sizeof(float) * size_t(samples));
    else if (in != out)
      std::memmove(out, in, sizeof(float) * size_t(samples));
  }
}

ZLimiterPlugin::ZLimiterPlugin(const ZPluginCreateParams& params)
    : ZModulePluginStandIn(params, "Faldren", "Dynamics", 1) {}
ZLimiterPluginBasic::~ZLimiterPluginBasic() = default;
ZLimiterMBPlugin::ZLimiterMBPlugin(const ZPluginCreateParams& params)
    : ZModulePluginStandIn(params, "FaldrenMB", "Dynamics", 1) {}
ZDelayModPlugin::ZDelayModPlugin(const ZPluginCreateParams& params)
    : ZModulePluginStandIn(params, "Tervask", "Modulation", 2) {}
ZDelayModPluginBasic::~ZDelayModPluginBasic() = default;
ZSpectralDelayPlugin::ZSpectralDelayPlugin(const ZPluginCreateParams& params)
    : ZModulePluginStandIn(params, "Quenlar", "Delay", 1) {}
ZSpectralDelayPluginBasic::~ZSpectralDelayPluginBasic() = default;
ZTransformerPlugin::ZTransformerPlugin(const ZPluginCreateParams& params)
    : ZModulePluginStandIn(params, "Brastel", "Pitch Shift", 1) {}
ZTransformerPluginBasic::~ZTransformerPluginBasic() = default;
ZRatioPlugin::ZRatioPlugin(const ZPluginCreateParams& params) : ZModulePluginStandIn(params, "Gavrun", "Tools", 2) {}
ZRatioPluginBasic::~ZRatioPluginBasic() = default;
ZRatioMBPlugin::ZRatioMBPlugin(const ZPluginCreateParams& params)
    : ZModulePluginStandIn(params, "GavrunMB", "Tools", 2) {}
ZOscillatorPlugin::ZOscillatorPlugin(const ZPluginCreateParams& params)
    : ZModulePluginStandIn(params, "Pollind", "Tools", 1) {}
ZOscillatorPluginBasic::~ZOscillatorPluginBasic() = default;
ZVolumePanoramaPlugin::ZVolumePanoramaPlugin(const ZPluginCreateParams& params)
    : ZModulePluginStandIn(params, "Hestrel", "Filter", 1) {}
ZVolumePanoramaPluginBasic::~ZVolumePanoramaPluginBasic() = default;

namespace {

// Constructs T; a Basic form also gets the Basic flag. The memory is freed
// when the constructor throws.
template <class T>
ZAudioPlugin& ZMakeModulePlugin(ZPluginCreateParams& params, bool basic) {
  std::unique_ptr<T> module(new T(params));
  if (basic) module->MakeBasic();
  return *module.release();
}

}  // namespace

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
