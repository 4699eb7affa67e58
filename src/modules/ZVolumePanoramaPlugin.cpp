#include "modules/ZVolumePanoramaPlugin.h"

#include <cmath>

#include "modules/ZModuleParameters.h"

ZVolumePanoramaPlugin::ZVolumePanoramaPlugin(const ZPluginCreateParams& params)
    : ZAudioPlugin(params), Panorama(-1.0, 1.0), Widening(-1.0, 2.0) {
  InitializePluginID(ZStringT<60>("Hestrel"), ZStringT<60>("Filter"));
}

ZVolumePanoramaPlugin::~ZVolumePanoramaPlugin() = default;
ZVolumePanoramaPluginBasic::~ZVolumePanoramaPluginBasic() = default;

void ZVolumePanoramaPlugin::InitializePluginFeatures() {
  ZAudioPlugin::InitializePluginFeatures();
  ZModuleRegister(*this, Volume, 0.0, 1.0, 1.0, "Volume", "Volume", "<name>Volume</name> controls the output level.");
  ZModuleRegister(*this, Gain, -24.0, 24.0, 0.0, "Gain", "Gain", "<name>Output gain</name> defines the output gain.");
  Gain.SetShortName("Output");
  ZModuleRegister(*this, Panorama, -1.0, 1.0, 0.0, "Panorama", "Panorama",
                  "<name>Panorama</name> defines the output panorama.");
  ZModuleRegister(*this, PanoramaLaw, -12.0, 12.0, 6.0, "Panorama law", "PanoramaLaw",
                  ZStringT<4>(ZModuleHelp("P_PanLaw")));
  ZModuleRegister(*this, GainLeft, -24.0, 24.0, 0.0, "Gain left", "GainLeft",
                  "<name>Gain left</name> defines the output volume adjustment for the left channel.");
  ZModuleRegister(*this, GainRight, -24.0, 24.0, 0.0, "Gain right", "GainRight",
                  "<name>Gain right</name> defines the output volume adjustment for the right channel.");
  ZModuleRegister(*this, Widening, -1.0, 2.0, 0.0, "Widening", "Widening", ZStringT<4>(ZModuleHelp("P_Widening")));
  // Every value is read per block; nothing needs recomputing on a change.
  for (ZParameterWithGUI* p : {static_cast<ZParameterWithGUI*>(&Volume), static_cast<ZParameterWithGUI*>(&Gain),
                               static_cast<ZParameterWithGUI*>(&Panorama),
                               static_cast<ZParameterWithGUI*>(&PanoramaLaw),
                               static_cast<ZParameterWithGUI*>(&GainLeft), static_cast<ZParameterWithGUI*>(&GainRight),
                               static_cast<ZParameterWithGUI*>(&Widening)})
    p->SetSetting(ZParameter::NotifyPlugin, false);
}

namespace {

// A parameter that holds value and does not ramp in this block.
template <class P>
bool ZVolumePanoramaSteadyAt(const P& parameter, double value) {
  return !ZPrivate::ZDoubleDiffers(parameter.GetProcessingValue(), parameter.GetPreviousValue()) &&
         !ZPrivate::ZDoubleDiffers(parameter.GetProcessingValue(), value);
}

}  // namespace

void ZVolumePanoramaPlugin::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  if (!inputs || !outputs || samples <= 0) return;
  // Stereo with unit volume and channel gains under the plain pan law: the
  // gain and the panorama in one pass (the same stages, folded into one
  // matrix), then the widening.
  if (GetChannelCount() == 2 && ZVolumePanoramaSteadyAt(Volume, 1.0) && ZVolumePanoramaSteadyAt(GainLeft, 0.0) &&
      ZVolumePanoramaSteadyAt(GainRight, 0.0) &&
      std::fabs(std::exp((PanoramaLaw.GetProcessingValue() - 6.0) * 0.11512925464970228) - 1.0) < 1e-5) {
    ProcessGainPan(Gain, Panorama, inputs, outputs, samples, 1.0, 0.0, 0);
    ProcessWidening(Widening, outputs, samples, 1);
    return;
  }
  ProcessGain(Gain, inputs, outputs, samples, 1.0, 0);
  ProcessGain(Volume, outputs, samples, 1.0);
  ProcessGainSingleChannel(GainLeft, outputs[0], outputs[0], samples, 1.0, 0);
  if (GetChannelCount() >= 2) {
    ProcessGainSingleChannel(GainRight, outputs[1], outputs[1], samples, 1.0, 0);
    ProcessPan(Panorama, PanoramaLaw, outputs[0], outputs[1], outputs[0], outputs[1], samples, 0);
    ProcessWidening(Widening, outputs, samples, 1);
  }
}

void ZVolumePanoramaPlugin::ProcessVoicesBefore(int samples) {
  ZAudioPlugin::ProcessVoicesBefore(samples);
  auto prepare = [](auto& parameter) {
    if (parameter.GetModulationProcessor()) parameter.PrepareVoicedBlock();
  };
  prepare(Volume);
  prepare(Gain);
  prepare(Panorama);
  prepare(PanoramaLaw);
  prepare(GainLeft);
  prepare(GainRight);
  prepare(Widening);
}

int ZVolumePanoramaPlugin::ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs,
                                        int samples, bool first) {
  (void)voice;
  (void)first;
  if (!inputs || !outputs || samples <= 0) return 0;
  ProcessVoiceGain(info, Gain, inputs, outputs, samples, 1.0f, GetChannelCount());
  ProcessVoiceVolume(info, Volume, outputs, outputs, samples, false);
  ProcessVoicePanorama(info, Panorama, PanoramaLaw, outputs, outputs, samples, false);
  ProcessGainSingleChannel(GainLeft, outputs[0], outputs[0], samples, 1.0, 0);
  if (GetChannelCount() >= 2) ProcessGainSingleChannel(GainRight, outputs[1], outputs[1], samples, 1.0, 0);
  ProcessVoiceWidening(info, Widening, outputs, samples);
  return 0;
}
