#pragma once
// The ratio module ("Gavrun"): mixes its main input, after the main
// input's own volume, panorama and gain, with its side-chain by "Ratio"
// along one of eight blend curves ("Mode"). No latency, no tail, no audio
// state. Without a side-chain (a missing bus, or the side-chain buffers
// being the main ones) the output is the processed main input. As the
// source of the plug-in's dry share (ZDryShare) it multiplies its
// side-chain weights into the share's probe, leaves its weighted
// side-chain there and weighs its main input only.
//
// Construction and registration on the main thread; processing on the
// audio thread, allocating nothing and never waiting.
#include "dsp/ZRatioBlender.h"
#include "dsp/ZSampleGlide.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterGain.h"

class ZRatioPlugin : public ZAudioPlugin {
public:
  explicit ZRatioPlugin(const ZPluginCreateParams& params);
  ~ZRatioPlugin() override;

  // A mode change repaints the curve in the editor.
  void AnyChangeNotify() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override;
  int GetTailSamples() override { return 0; }
  void InitializePluginFeatures() override;
  // A set-up ends a ratio glide under way.
  void SetupBasicPlugin() override;
  void ProcessVoicesBefore(int samples) override;
  // Returns 0: the voice goes on.
  int ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs, int samples,
                   bool first) override;

  ZParameterDoubleT<ZValuePercents, double> Ratio;
  ZParameterGainT<ZValueGainCO> Gain;
  ZParameterVolumeSqrT<ZValueVolumeSqr> Volume;
  ZParameterDoubleT<ZValuePanorama, double> Panorama;
  ZParameterStringList Mode;
  // Gain, volume and panorama exist (always, for this module).
  bool FullControls = true;
  ZRatioBlender Blender;

private:
  // The side-chain channels' first index, or -1 without a side-chain.
  int SideChainOffset(float** inputs) const;
  // out = out * b + side * a over samples first .. first + length - 1 of
  // every channel, with weights per sample (arrays) or one pair; a side
  // below 0 gives out * b (the side-chain mixed in by the plug-in).
  void Blend(float** outputs, float** inputs, int side, int first, int length, const float* a, const float* b,
             bool arrays);
  // The share's probe times a and its dry share side * a over samples
  // first .. first + length - 1 from index at; no side or no a silences
  // the probe there.
  void ShareWeights(ZDryShare& share, float** side, int at, int first, int length, const float* a, bool arrays);
  // Samples per pass of the blend; the weights live on the stack.
  static constexpr int Piece = ZSampleGlide::Length;
  // A new ratio glides over a fixed count of samples (the sub-blocks do not
  // decide where it is). Audio thread.
  ZSampleGlide mRatioGlide;
};

class ZRatioPluginBasic : public ZRatioPlugin {
public:
  using ZRatioPlugin::ZRatioPlugin;
  ~ZRatioPluginBasic() override;
};
