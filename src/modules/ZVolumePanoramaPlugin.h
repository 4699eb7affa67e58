#pragma once
// The volume and panorama module ("Hestrel"): output gain, volume, per-
// channel trims, panorama with an adjustable pan law, and stereo widening.
// No latency, no tail, no state beyond the parameters (whose previous
// values carry the ramps); block and voice paths.
//
// Construction and registration on the main thread; the processing
// operations on the audio thread, allocating nothing and never waiting.
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterGain.h"

class ZVolumePanoramaPlugin : public ZAudioPlugin {
public:
  explicit ZVolumePanoramaPlugin(const ZPluginCreateParams& params);
  ~ZVolumePanoramaPlugin() override;

  void InitializePluginFeatures() override;
  // Gain, volume, left gain, then (two channels or more) right gain,
  // panorama with its law and widening, each ramping on a change. On the
  // plug-in's oversampled dry path (ZDryShare) the same gains go into the
  // share.
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  int GetTailSamples() override { return 0; }
  void ProcessVoicesBefore(int samples) override;
  // The voice path applies the panorama before the left and right gains.
  // Returns 0: the voice goes on.
  int ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs, int samples,
                   bool first) override;

  ZParameterVolumeSqrT<ZValueVolumeSqr> Volume;
  ZParameterGainT<ZValueGainCO> Gain;
  ZParameterDoubleT<ZValuePanorama, double> Panorama;
  ZParameterGainT<ZValueGainCO> PanoramaLaw;
  ZParameterGainT<ZValueGainCO> GainLeft;
  ZParameterGainT<ZValueGainCO> GainRight;
  ZParameterDoubleT<ZValueWidening, double> Widening;

private:
  // Settled stereo stages as one matrix (left = LL l + RL r, right = LR l +
  // RR r), remade only when a value it was made from moves.
  struct ZSettledMatrix {
    enum Kind { Copy, Scale, Mix };
    double Values[7] = {};
    float LL = 1, RL = 0, LR = 0, RR = 1;
    Kind Form = Copy;
    bool Made = false;
  };
  // The block's stages over inputs into outputs (ProcessBasicPlugin's
  // work; as a member of the plug-in's dry share it runs again over the
  // share's channels).
  void ProcessBlock(float** inputs, float** outputs, int samples);
  // True when no stage ramps in this block: then the block went through
  // the matrix. Stereo only.
  bool ProcessSettled(float** inputs, float** outputs, int samples);

  ZSettledMatrix mSettled;
};

class ZVolumePanoramaPluginBasic : public ZVolumePanoramaPlugin {
public:
  using ZVolumePanoramaPlugin::ZVolumePanoramaPlugin;
  ~ZVolumePanoramaPluginBasic() override;
};
