#include "product/ZTesselPlugin.h"

#include "modules/ZModulePlugins.h"

void ZAddProductModuleTypes(ZAudioPluginModularBase& modular) {
  static const char* const aliases[][2] = {
      {"AutoDynamicEq", "DynamicEq"},      {"ChannelMatrix", "ChannelMtx"},  {"FreeformAnalogEq", "FreeformAEq"},
      {"NoiseGenerator", "NoiseGen"},      {"EqualizerLinearPhase", "EqualizerLP"},
      {"AutoEqualizer", "Equalizer"},      {"AutoEq", "Equalizer"},
      {"AutoEqualizerLinearPhase", "EqualizerLP"}, {"AutoEqLP", "EqualizerLP"}};
  for (const auto& alias : aliases) modular.AddAlias(ZStringT<60>(alias[0]), ZStringT<60>(alias[1]));
  modular.AddLegacyAlias(ZStringT<60>("Limiter"), ZStringT<60>("Saturator"));
  modular.AddLegacyAlias(ZStringT<60>("Filter"), ZStringT<60>("Equalizer"));

  struct Type {
    const char* Category;
    const char* Name;
    const char* DisplayName;
    const char* LongName;
    ZPluginDescriptor::Factory Factory;
    int Inputs;
  };
  static const Type types[] = {
      {"Dynamics", "Limiter", "", "", ZLimiterPluginBasicInterface, 1},
      {"Dynamics", "LimiterMB", "", "", ZLimiterMBPluginInterface, 2},
      {"Reverb & delay", "DelayMod", "", "", ZDelayModPluginBasicInterface, 2},
      {"Reverb & delay", "SpDelay", "SpectralDelay", "", ZSpectralDelayPluginBasicInterface, 1},
      {"Reverb & delay", "SpDelayEq", "SpectralDelayEx", "", ZSpectralDelayPluginInterface, 2},
      {"Spectral", "Transform", "Transformer", "", ZTransformerPluginBasicInterface, 1},
      {"Spectral", "TransfEx", "TransformerEx", "", ZTransformerPluginInterface, 2},
      {"Building blocks", "Ratio", "", "", ZRatioPluginBasicInterface, 2},
      {"Building blocks", "RatioMB", "", "", ZRatioMBPluginInterface, 2},
      {"Synthesis", "Osc", "Oscillator", "", ZOscillatorPluginBasicInterface, 1},
      {"Utility", "VolPan", "", "Volume & Panorama", ZVolumePanoramaPluginBasicInterface, 1},
  };
  for (const Type& type : types)
    modular.AddPluginDescriptor(new ZPluginDescriptor(ZStringT<60>(type.Name), ZStringT<60>(type.DisplayName),
                                                      ZStringT<60>(type.LongName), ZStringT<60>(type.Category),
                                                      type.Factory, ZStringT<60>(), type.Inputs, 1, false));
}

ZTesselPlugin::ZTesselPlugin(ZPluginCreateParams& params, bool flag, int lanes)
    : ZTesselPluginBaseT<ZAudioPluginModular>(params, flag, false), SideChainName("Sidechain") {
  InitializePluginID(GetPluginID(), ZStringT<60>());
  SetLaneCount(lanes);
  SetMultiParameterCount(32);
  SetLFOCount(4);
  SetFeatureBit(0, 13, true);
  SetHostFlag(HostFlagMeters, true);
  SetInputBusCount(2);
}

void ZTesselPlugin::InitializePluginFeatures() {
  if (HasFlag(FlagSubPlugin)) {
    SetLFOCount(GetShared().ModularExMods);
    SetMultiParameterCount(GetShared().ModularExMPs);
  }
  ZAudioPluginModular::InitializePluginFeatures();
}

void ZTesselPlugin::FinalizePluginFeatures() {
  InputNames.Clear(0, 1);
  InputNames.Add(ZStringT<60>("Input"));
  if (GetInputBusCount() >= 2) InputNames.Add(SideChainName);
  ZAudioPlugin::FinalizePluginFeatures();
}

ZTessel1Plugin::ZTessel1Plugin(ZPluginCreateParams& params) : ZTesselPluginWithCategorizerBase(params, true, 6) {
  SetFeatureBit(0, 13, true);
  SetFeatureBit(0, 26, true);
  InitializePluginID(GetPluginID(), ZStringT<60>());
  SetControllerCount(128);
  SetMultiParameterCount(100);
  SetMultiParameterCountOverride(128);
  SetLFOCount(16);
  for (int bit : {7, 18, 22, 23, 27}) SetFeatureBit(1, bit, true);
  for (int bit : {3, 6, 7}) SetFeatureBit(0, bit, true);
  SetFeatureBit(0, 25, false);
}
