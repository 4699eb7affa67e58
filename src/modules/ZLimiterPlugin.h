#pragma once
// The look-ahead limiter module ("Faldren", shown as "Corvath"): the
// advanced dynamics processor with a flat transfer curve above the
// threshold, a saturation stage and, stand-alone, a hard ceiling. Inside
// the multiband limiter ("FaldrenMB") it registers the band parameter set:
// a relative threshold, an output gain and one saturation amount
// normalised to the limit level.
//
// Construction, registration, set-up and Store on the main thread.
// AnyChangeNotify and the processing run on the audio thread.
#include "dsp/ZSaturation.h"
#include "dsp/equalizer/ZDynamicsProcessorAdvanced.h"
#include "gui/ZValueScale.h"
#include "gui/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterGain.h"

class ZLimiterPlugin : public ZAudioPlugin {
public:
  explicit ZLimiterPlugin(const ZPluginCreateParams& params);
  ~ZLimiterPlugin() override;

  // Rebuilds the dynamics settings: threshold, transfer curve, shape mode
  // and look-ahead delay.
  void AnyChangeNotify() override;
  void Store(ZXmlStore& store) override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  // The look-ahead delay in samples.
  int GetLatency() override { return Dynamics.LookAheadDelay; }
  int GetTailSamples() override { return 0; }
  // Advances the detectors over count samples of silence.
  void ProcessSpace(int count) override;
  void InitializePluginFeatures() override;
  void SetupBasicPlugin() override;

  // The parameters; which exist depends on BandMode.
  ZParameterGainT<ZValueGainCO> Threshold;
  ZParameterGainT<ZValueGainCO> OutputGain;
  ZParameterGainT<ZValueGainCO> InputGain;
  ZParameterGainT<ZValueGainCO> Ceiling;
  ZParameterVolumeSqrT<ZValueVolumeSqr> ThresholdLevel;
  ZParameterDoubleT<ZValuePercents, double> KneeSize;
  ZParameterGroup Advanced;
  ZParameterDoubleT<ZValueScalePowerT<ZValueTimeMS, 4>, double> Attack;
  ZParameterDoubleT<ZValueScalePowerT<ZValueTimeMS, 4>, double> Release;
  ZParameterDoubleT<ZValueScalePowerT<ZValueTimeMS, 4>, double> PeakHold;
  ZParameterDoubleT<ZValuePercents, double> LookAhead;
  ZParameterStringList ShapeMode;
  ZParameterStringList Character;
  ZParameterDoubleT<ZValuePercents, double> Saturation;
  ZParameterGroup SaturationPanel;
  ZParameterVolumeSqrT<ZValueVolumeSqr> SaturationThreshold;
  ZParameterStringList SaturationMode;

  ZDynamicsProcessorAdvanced Dynamics;
  uint8 BandMode = 0;
  uint8 TrueHold = 1;
  int32 AttackMode = 3;
  int32 ReleaseMode = 3;
  // Band mode: the multiband limiter's shared threshold factor (may be
  // null) and this band's offset in dB.
  const double* BandThresholdLink = nullptr;
  double BandThresholdOffset = 0.0;
  // The limit level (linear) of the last change notification.
  double ThresholdLevelValue = 1.0;

  // Channel c's dynamics state of the block path (meters, tests).
  const ZDynamicsProcessorAdvanced::State& GetChannelState(int c) const { return mVoice.States[c]; }

  // Look-ahead, saturation and (stand-alone) ceiling over one block.
  void ProcessLimiter(float** inputs, float** outputs, int samples, bool meters) noexcept;

private:
  // The per-channel states and the saturation of the block path.
  struct ZVoice {
    ZDynamicsProcessorAdvanced::State States[8];
    ZDynamicsProcessorAdvanced::State* Pointers[8] = {};
    ZSaturation Saturation;
    ZSaturationState SaturationStates[8];
    int Count = 0;
  };
  // Sizes the states for this plug-in's channels and the longest block.
  void SetupVoice(ZVoice& voice);
  ZVoice mVoice;
  // Reused by every change notification, so its curves keep their points.
  ZDynamicsProcessor::Settings mSettings;
  double mPreviousSaturation = 0.0;
};

class ZLimiterPluginBasic : public ZLimiterPlugin {
public:
  using ZLimiterPlugin::ZLimiterPlugin;
  ~ZLimiterPluginBasic() override;
};
