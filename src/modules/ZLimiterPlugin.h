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
#include <memory>

#include "dsp/ZSaturation.h"
#include "dsp/equalizer/ZDynamicsProcessorAdvanced.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterGain.h"
#include "plugin/ZVoice.h"

class ZLimiterPlugin : public ZAudioPlugin {
public:
  // A voice's per-channel dynamics and saturation states (the module keeps
  // one for the block path).
  class ZVoice : public ZVoiceData {
  public:
    ZVoice();
    // Room for channels states, their reports and the longest look-ahead
    // and peak hold the parameters reach (main thread; allocates).
    void Reserve(ZLimiterPlugin& plugin, int channels);
    // The plug-in's channel count of states (within the room), reset and
    // pointed at; saturation states cleared. No allocation.
    void Setup(ZLimiterPlugin& plugin) noexcept;

    std::unique_ptr<ZDynamicsProcessorAdvanced::State[]> States;
    std::unique_ptr<ZDynamicsProcessorAdvanced::State*[]> Pointers;
    std::unique_ptr<ZSaturationState[]> SaturationStates;
    ZSaturation Saturation;
    int Capacity = 0;
    int Count = 0;
  };

  explicit ZLimiterPlugin(const ZPluginCreateParams& params);
  ~ZLimiterPlugin() override;

  // Rebuilds the dynamics settings: threshold, transfer curve, shape mode
  // and look-ahead delay.
  void AnyChangeNotify() override;
  // The processor's keys, "TrueHold", the attack and release modes by
  // name and, for the custom modes, their shapes under "CustomShapes".
  void Store(ZXmlStore& store) override;
  // The base's, never letting an exception out.
  void ProcessUpdate() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  // The look-ahead delay in samples.
  int GetLatency() override { return Dynamics.LookAheadDelay; }
  int GetTailSamples() override { return 0; }
  // Advances the detectors over count samples of silence.
  void ProcessSpace(int count) override;
  void InitializePluginFeatures() override;
  void SetupBasicPlugin() override;
  int AllocateVoice(ZVoiceData* voice) override;
  bool CreateVoice(const ZVoiceInfo& info, ZVoiceData* voice) override;
  // The limiter without meter reports. Returns 0: the voice goes on.
  int ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs, int samples,
                   bool first) override;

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

  // Look-ahead, saturation and (stand-alone) ceiling over one block. On
  // the plug-in's oversampled dry path (ZDryShare) its detector hears the
  // share's dry too and its gains go into the share.
  void ProcessLimiter(ZVoice& voice, float** inputs, float** outputs, int samples, bool meters) noexcept;

private:
  // As a member of the plug-in's oversampled dry share (ZDryShare): the
  // gains from the wet input plus the share's dry, applied to the wet
  // input into outputs and to the share's probe from index at.
  void ProcessSharedGains(ZVoice& voice, ZDryShare& share, int at, float** inputs, float** outputs, int n,
                          int channels) noexcept;
  // "CustomShapes": the custom attack and release curves of the custom
  // modes, in the store's direction.
  void StoreCustomShapes(ZXmlStore& store);
  // A latency parameter moved: the host hears of it.
  void OnLatencyParameterChange(ZOnNotifyParams& params);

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
