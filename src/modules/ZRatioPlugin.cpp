/*
 * Blends the main input with the side-chain by a pair of weights that the blender derives from
 * Ratio and Mode. Both the block path and the voice path first put the main input through volume,
 * panorama and gain into the outputs, then look for a connected side-chain and weight the two in
 * place; without one the main signal stays as it is. The block path smooths Ratio with a glide and
 * can hand the side-chain to the oversampled dry share, while the voice path reads modulated
 * ratios and uses neither.
 */
#include "modules/ZRatioPlugin.h"

#include <algorithm>

#include "modules/ZModuleParameters.h"

ZRatioPlugin::ZRatioPlugin(const ZPluginCreateParams& params) : ZAudioPlugin(params), Panorama(-1.0, 1.0) {
  Blender.BlendType = ZRatioBlender::ConstantPower;
  InitializePluginID(ZStringT<60>("Gavrun"), ZStringT<60>("Tools"));
  // The second bus is the side-chain; with fewer than two SideChainOffset reports none.
  SetInputBusCount(2);
  SetMultiParameterCount(2);
  SetLFOCount(2);
  SetOption(OptionOversamplingParameters, false);
}

ZRatioPlugin::~ZRatioPlugin() = default;
ZRatioPluginBasic::~ZRatioPluginBasic() = default;

void ZRatioPlugin::InitializePluginFeatures() {
  ZAudioPlugin::InitializePluginFeatures();
  ZModuleRegister(*this, Ratio, 0.0, 1.0, 0.5, "Ratio", "Ratio",
                  "<name>Ratio</name> defines ratio between the 2 inputs, the main one and side-chain. It is the main "
                  "feature of this plugin. It is often handy when having 2 different signals to mix them in requested "
                  "ratio.");
  // Ratio is read afresh in every block, so a move needs no notification. Mode keeps its
  // notification, which makes AnyChangeNotify ask for a redraw of the editor.
  Ratio.SetSetting(ZParameter::NotifyPlugin, false);
  // Decides only whether the three controls are registered and open to modulation; the processing
  // applies their values either way. ProcessVoicesBefore tests the same flag, so it has to be
  // settled before this runs.
  if (FullControls) {
    ZModuleRegister(*this, Gain, -24.0, 24.0, 0.0, "Gain", "Gain",
                    "<name>Input gain</name> defines the input gain applied to the input only, not the side-chain. It "
                    "serves as compensation for volume differences between input and side-chain.");
    Gain.SetShortName("Input");
    ZModuleRegister(*this, Volume, 0.0, 1.0, 1.0, "Volume", "Volume",
                    "<name>Volume</name> defines the input volume adjustment applied to the input only, not the "
                    "side-chain. It is basically only alternative to gain with different range.");
    ZModuleRegister(*this, Panorama, -1.0, 1.0, 0.0, "Panorama", "panorama",
                    "<name>Panorama</name> defines the panorama applied to the input.");
    Gain.SetSetting(ZParameter::NotifyPlugin, false);
    Volume.SetSetting(ZParameter::NotifyPlugin, false);
    Panorama.SetSetting(ZParameter::NotifyPlugin, false);
    Panorama.SetColor(ZColor(0x00, 0x7F, 0x7D, 0xFF));
  }
  // The count matches the limit of 0 to 7 that both processing paths put on the mode index.
  Mode.SetNames(ZRatioBlender::TypeNames, 8);
  Mode.SetE(this, "Mode", "Mode",
            "<name>Mode</name> defines how the 2 signals are merged. You can see the profile in the bottom of the "
            "plugin.",
            ZRatioBlender::ConstantPower);
  if (ZInstrumentSettings* settings = GetInstrumentSettings(); settings && settings->ModulationManager) {
    Ratio.EnableModulation(*settings->ModulationManager);
    if (FullControls) {
      Gain.EnableModulation(*settings->ModulationManager);
      Volume.EnableModulation(*settings->ModulationManager);
      Panorama.EnableModulation(*settings->ModulationManager);
    }
  }
}

void ZRatioPlugin::AnyChangeNotify() { SetFlag(FlagEditorInvalidateRequest, true); }

// Returns the index in inputs of the side-chain's first channel, or -1 when there is none. With a
// bus stride of 2 and two channels the side-chain is at inputs[2] and inputs[3]. Only its first
// channel is tested here; Blend tests the others.
int ZRatioPlugin::SideChainOffset(float** inputs) const {
  if (!inputs || GetInputBusCount() < 2) return -1;
  const int side = std::max(GetBusStride(), GetChannelCount());
  // The same buffers on both buses: nothing is connected to the side-chain.
  if (!inputs[side] || inputs[side] == inputs[0]) return -1;
  return side;
}

// The outputs must already hold the main signal, which is weighted in place: b is the main weight
// and a the side-chain's. With b = 0.75 and a = 0.25, a main sample of 0.4 and a side-chain sample
// of 0.8 give 0.3 + 0.2 = 0.5. When arrays is false only a[0] and b[0] are read.
void ZRatioPlugin::Blend(float** outputs, float** inputs, int side, int first, int length, const float* a,
                         const float* b, bool arrays) {
  for (int c = 0; c < GetChannelCount(); ++c) {
    float* out = outputs[c] + first;
    if (side < 0) {
      // The side-chain mixed in elsewhere: the main input's weight only.
      if (arrays) {
        for (int i = 0; i < length; ++i) out[i] = out[i] * b[i];
      } else {
        const float wb = b[0];
        for (int i = 0; i < length; ++i) out[i] = out[i] * wb;
      }
      continue;
    }
    const float* in = inputs[side + c];
    // Tested before first is added, as a shifted null pointer would no longer compare equal to
    // null. Such a channel keeps the main signal unweighted.
    if (!in) continue;
    in += first;
    if (arrays) {
      for (int i = 0; i < length; ++i) out[i] = out[i] * b[i] + in[i] * a[i];
    } else {
      const float wa = a[0], wb = b[0];
      for (int i = 0; i < length; ++i) out[i] = out[i] * wb + in[i] * wa;
    }
  }
}

void ZRatioPlugin::SetupBasicPlugin() {
  ZAudioPlugin::SetupBasicPlugin();
  // Processing starts at the current ratio instead of gliding there from an older one.
  mRatioGlide.Reset(Ratio.GetProcessingValue());
}

void ZRatioPlugin::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  if (samples <= 0) return;
  // The plug-in's dry share (oversampled): the side-chain's weights go
  // into its probe, the side-chain itself joins at the host rate. Samples
  // this call leaves out of the probe count as silent there.
  ZDryShare& share = GetTopDryShare();
  // Taken ahead of the early returns, so that every way out of this method accounts for the block
  // in the share.
  const int at = share.IsFor(this) ? share.Take(this, samples) : -1;
  if (!inputs || !outputs) {
    if (at >= 0) ShareWeights(share, nullptr, at, 0, samples, nullptr, false);
    return;
  }
  // Fills the outputs from the main input; the gain and the blend then work on them in place.
  ProcessGainPan(Volume, Panorama, inputs, outputs, samples, 1.0, 0.0, 0);
  ProcessGain(Gain, outputs, samples, 1.0);
  const int side = SideChainOffset(inputs);
  // Nothing to blend with: the main signal goes out without a ratio weight, and the glide does not
  // move.
  if (side < 0) {
    if (at >= 0) ShareWeights(share, nullptr, at, 0, samples, nullptr, false);
    return;
  }
  Blender.BlendType = std::clamp(Mode.GetIndex(), 0, 7);
  double previous = Ratio.GetPreviousValue();
  mRatioGlide.Follow(previous, Ratio.GetProcessingValue());
  Ratio.SetPreviousValue(previous);
  float a[Piece], b[Piece];
  // The glide's samples with weights each, the rest with the target's.
  const int gliding = std::min(mRatioGlide.Remaining(), samples);
  // With 64 glide samples left in a block of 256, the first 64 get their own weights and the other
  // 192 share one pair. With none left the whole block takes the constant path below.
  if (gliding > 0) {
    float ratios[Piece];
    mRatioGlide.Fill(ratios, gliding);
    Blender.GetRatioValues(ratios, gliding, a, b);
    if (at >= 0) ShareWeights(share, inputs + side, at, 0, gliding, a, true);
    // With a place in the share the side-chain has gone in there, so the blend gets -1 and applies
    // the main weight alone; adding the side-chain here too would double it.
    Blend(outputs, inputs, at >= 0 ? -1 : side, 0, gliding, a, b, true);
  }
  if (gliding < samples) {
    // Reached once the glide has run out within this block, so the target is the ratio for all
    // remaining samples.
    Blender.GetRatioValue(mRatioGlide.Target(), a[0], b[0]);
    if (at >= 0) ShareWeights(share, inputs + side, at, gliding, samples - gliding, a, false);
    Blend(outputs, inputs, at >= 0 ? -1 : side, gliding, samples - gliding, a, b, false);
  }
}

// Takes the side-chain's weights for one stretch of the block into the share. side already points
// at the side-chain's first channel. first counts from the block start in side and from at in the
// share: at 128 and first 64 mean share index 192.
void ZRatioPlugin::ShareWeights(ZDryShare& share, float** side, int at, int first, int length, const float* a,
                                bool arrays) {
  const int channels = std::min(GetChannelCount(), share.GetChannels());
  bool silent = !side || !a;
  // One missing channel makes the whole stretch silent, so the loop below can read every side[c].
  for (int c = 0; c < channels && !silent; ++c) silent = !side[c];
  // A constant weight of 0 lets nothing of the side-chain through. Weight arrays are not searched
  // for zeros.
  if (!silent && !arrays) silent = a[0] == 0.0f;
  if (silent) {
    share.ShareSilent(at + first, length);
    return;
  }
  share.ShareLive(at + first);
  for (int c = 0; c < channels; ++c) {
    float* p = share.Probe(c, at + first);
    float* d = share.Over(c, at + first);
    const float* in = side[c] + first;
    // The same products the blend would add: the members after it see them.
    if (arrays) {
      for (int i = 0; i < length; ++i) {
        // The probe is multiplied, so a gain already in it is kept: 0.5 there and a weight of 0.5
        // leave 0.25. The weighted side-chain replaces what Over held.
        p[i] *= a[i];
        d[i] = in[i] * a[i];
      }
    } else {
      const float wa = a[0];
      for (int i = 0; i < length; ++i) {
        p[i] *= wa;
        d[i] = in[i] * wa;
      }
    }
  }
}

void ZRatioPlugin::ProcessVoicesBefore(int samples) {
  ZAudioPlugin::ProcessVoicesBefore(samples);
  // Parameters without a modulation processor are left out; ProcessVoice makes the same test on
  // Ratio before reading modulated values.
  auto prepare = [](auto& parameter) {
    if (parameter.GetModulationProcessor()) parameter.PrepareVoicedBlock();
  };
  prepare(Ratio);
  if (FullControls) {
    prepare(Gain);
    prepare(Volume);
    prepare(Panorama);
  }
}

// Keeps the block path's order of volume and panorama, gain, then blend, so a voice is weighted
// the same way. Nothing is kept in the voice's data.
int ZRatioPlugin::ProcessVoice(const ZVoiceInfo& info, ZVoiceData* voice, float** inputs, float** outputs,
                               int samples, bool first) {
  (void)voice;
  (void)first;
  if (!inputs || !outputs || samples <= 0) return 0;
  ProcessVoiceVolumePanorama(info, Volume, Panorama, inputs, outputs, samples, false);
  ProcessVoiceGain(info, Gain, outputs, outputs, samples, 1.0f, GetChannelCount());
  const int side = SideChainOffset(inputs);
  if (side < 0) return 0;
  Blender.BlendType = std::clamp(Mode.GetIndex(), 0, 7);
  float a[Piece], b[Piece];
  if (Ratio.GetModulationProcessor() && !Ratio.ConstantBlock) {
    float ratios[Piece];
    // Cut into pieces because the ratio and weight arrays hold Piece values; a block of two and a
    // half pieces takes three passes, the last one half full. The modulation gets the full block
    // length along with each piece's start.
    for (int start = 0; start < samples; start += Piece) {
      const int length = std::min(Piece, samples - start);
      Ratio.GetDVoicedModulated(info, samples, ratios, start, length);
      Blender.GetRatioValues(ratios, length, a, b);
      Blend(outputs, inputs, side, start, length, a, b, true);
    }
  } else {
    // One ratio for the whole block needs a single pair of weights, so no cutting is required.
    Blender.GetRatioValue(float(Ratio.GetDVoicedConstant(info, samples)), a[0], b[0]);
    Blend(outputs, inputs, side, 0, samples, a, b, false);
  }
  return 0;
}
