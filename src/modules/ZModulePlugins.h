#pragma once
// The effect modules of the product's catalogue, as the grid creates them
// through their factories. For now each module is a stand-in: its class,
// module identifier and category, the Basic flag of the Basic forms and
// its input buses, no parameters, and the main input copied to the output.
// The modules' own processing replaces these classes in place.
//
// Factories and constructors run on the main thread and may allocate;
// ProcessBasicPlugin runs on the audio thread and neither allocates nor
// waits.
#include "plugin/ZAudioPlugin.h"

// What every stand-in module shares: identity, bus count, pass-through.
class ZModulePluginStandIn : public ZAudioPlugin {
public:
  // id and category name the module; inputBuses is 2 for modules with a
  // side-chain input.
  ZModulePluginStandIn(const ZPluginCreateParams& params, const char* id, const char* category, int inputBuses);

  // The main input's channels copied to the output (silence without input).
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  int GetLatency() override { return 0; }
  int GetTailSamples() override { return 0; }

  // What a Basic factory does besides constructing: the Basic flag, with no
  // built-in subsystems of its own.
  void MakeBasic();
};

class ZLimiterPlugin : public ZModulePluginStandIn {
public:
  explicit ZLimiterPlugin(const ZPluginCreateParams& params);
};
class ZLimiterPluginBasic : public ZLimiterPlugin {
public:
  using ZLimiterPlugin::ZLimiterPlugin;
  ~ZLimiterPluginBasic() override;
};

class ZLimiterMBPlugin : public ZModulePluginStandIn {
public:
  explicit ZLimiterMBPlugin(const ZPluginCreateParams& params);
};

class ZDelayModPlugin : public ZModulePluginStandIn {
public:
  explicit ZDelayModPlugin(const ZPluginCreateParams& params);
};
class ZDelayModPluginBasic : public ZDelayModPlugin {
public:
  using ZDelayModPlugin::ZDelayModPlugin;
  ~ZDelayModPluginBasic() override;
};

class ZSpectralDelayPlugin : public ZModulePluginStandIn {
public:
  explicit ZSpectralDelayPlugin(const ZPluginCreateParams& params);
};
class ZSpectralDelayPluginBasic : public ZSpectralDelayPlugin {
public:
  using ZSpectralDelayPlugin::ZSpectralDelayPlugin;
  ~ZSpectralDelayPluginBasic() override;
};

class ZTransformerPlugin : public ZModulePluginStandIn {
public:
  explicit ZTransformerPlugin(const ZPluginCreateParams& params);
};
class ZTransformerPluginBasic : public ZTransformerPlugin {
public:
  using ZTransformerPlugin::ZTransformerPlugin;
  ~ZTransformerPluginBasic() override;
};

class ZRatioPlugin : public ZModulePluginStandIn {
public:
  explicit ZRatioPlugin(const ZPluginCreateParams& params);
};
class ZRatioPluginBasic : public ZRatioPlugin {
public:
  using ZRatioPlugin::ZRatioPlugin;
  ~ZRatioPluginBasic() override;
};

class ZRatioMBPlugin : public ZModulePluginStandIn {
public:
  explicit ZRatioMBPlugin(const ZPluginCreateParams& params);
};

class ZOscillatorPlugin : public ZModulePluginStandIn {
public:
  explicit ZOscillatorPlugin(const ZPluginCreateParams& params);
};
class ZOscillatorPluginBasic : public ZOscillatorPlugin {
public:
  using ZOscillatorPlugin::ZOscillatorPlugin;
  ~ZOscillatorPluginBasic() override;
};

class ZVolumePanoramaPlugin : public ZModulePluginStandIn {
public:
  explicit ZVolumePanoramaPlugin(const ZPluginCreateParams& params);
};
class ZVolumePanoramaPluginBasic : public ZVolumePanoramaPlugin {
public:
  using ZVolumePanoramaPlugin::ZVolumePanoramaPlugin;
  ~ZVolumePanoramaPluginBasic() override;
};

// The catalogue's factories: each returns a new module the caller owns;
// what the constructor throws passes on.
ZAudioPlugin& ZLimiterPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZLimiterMBPluginInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZDelayModPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZSpectralDelayPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZSpectralDelayPluginInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZTransformerPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZTransformerPluginInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZRatioPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZRatioMBPluginInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZOscillatorPluginBasicInterface(ZPluginCreateParams& params);
ZAudioPlugin& ZVolumePanoramaPluginBasicInterface(ZPluginCreateParams& params);
