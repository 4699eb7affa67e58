#include "modules/ZVolumePanoramaPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "modules/ZModuleParameters.h"

// The ranges given here, -1 to 1 and -1 to 2, are the same ones these two parameters are
// registered with below.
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

// A parameter that does not ramp in this block: its value reached, a gain's
// glide ended.
template <class P>
bool ZVolumePanoramaSteady(const P& parameter) {
  if constexpr (requires { parameter.IsGainGliding(); })
    if (parameter.IsGainGliding()) return false;
  return !ZPrivate::ZDoubleDiffers(parameter.GetProcessingValue(), parameter.GetPreviousValue());
}

// The same, holding value.
template <class P>
bool ZVolumePanoramaSteadyAt(const P& parameter, double value) {
  return ZVolumePanoramaSteady(parameter) && !ZPrivate::ZDoubleDiffers(parameter.GetProcessingValue(), value);
}

using ZVolumePanoramaLanes = float __attribute__((vector_size(16)));

// memcpy puts no alignment requirement on p and avoids type-punning through a pointer cast.
ZVolumePanoramaLanes ZVolumePanoramaLoad(const float* p) {
  ZVolumePanoramaLanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void ZVolumePanoramaStore(float* p, ZVolumePanoramaLanes v) { std::memcpy(p, &v, sizeof v); }

// left = ll l + rl r, right = lr l + rr r in one pass. Every group of lanes
// reads both channels before it writes either, so outputs that are the
// very inputs (either way round) give the out-of-place result; the lanes
// and the tail round alike (no contraction).
void ZVolumePanoramaMix(const float* inL, const float* inR, float* outL, float* outR, int n, float ll, float rl,
                        float lr, float rr) {
  int i = 0;
  // Each round handles eight samples as two four-lane groups. All four loads come before the first
  // store, which is what keeps in-place and swapped buffers correct. For n = 13, this loop covers
  // samples 0 to 7 and the scalar loop covers 8 to 12.
  for (; i + 8 <= n; i += 8) {
    const ZVolumePanoramaLanes l0 = ZVolumePanoramaLoad(inL + i), l1 = ZVolumePanoramaLoad(inL + i + 4);
    const ZVolumePanoramaLanes r0 = ZVolumePanoramaLoad(inR + i), r1 = ZVolumePanoramaLoad(inR + i + 4);
    ZVolumePanoramaStore(outL + i, ll * l0 + rl * r0);
    ZVolumePanoramaStore(outL + i + 4, ll * l1 + rl * r1);
    ZVolumePanoramaStore(outR + i, lr * l0 + rr * r0);
    ZVolumePanoramaStore(outR + i + 4, lr * l1 + rr * r1);
  }
  // This handles the remaining n % 8 samples. Each one reads l and r before writing, just like the
  // vector rounds.
  for (; i < n; ++i) {
    const float l = inL[i], r = inR[i];
    outL[i] = ll * l + rl * r;
    outR[i] = lr * l + rr * r;
  }
}

// Each channel times its own gain; no channel reaches the other (a
// non-finite sample stays in its channel).
void ZVolumePanoramaScale(const float* inL, const float* inR, float* outL, float* outR, int n, float gl, float gr) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const ZVolumePanoramaLanes l0 = ZVolumePanoramaLoad(inL + i), l1 = ZVolumePanoramaLoad(inL + i + 4);
    const ZVolumePanoramaLanes r0 = ZVolumePanoramaLoad(inR + i), r1 = ZVolumePanoramaLoad(inR + i + 4);
    ZVolumePanoramaStore(outL + i, gl * l0);
    ZVolumePanoramaStore(outL + i + 4, gl * l1);
    ZVolumePanoramaStore(outR + i, gr * r0);
    ZVolumePanoramaStore(outR + i + 4, gr * r1);
  }
  for (; i < n; ++i) {
    const float l = inL[i], r = inR[i];
    outL[i] = gl * l;
    outR[i] = gr * r;
  }
}

}  // namespace

// PanoramaLaw is not part of the steadiness checks. Its value is part of the cache key, though, so
// a new law value still causes the matrix to be rebuilt.
bool ZVolumePanoramaPlugin::ProcessSettled(float** inputs, float** outputs, int samples) {
  if (!ZVolumePanoramaSteady(Gain) || !ZVolumePanoramaSteady(Volume) || !ZVolumePanoramaSteady(GainLeft) ||
      !ZVolumePanoramaSteady(GainRight) || !ZVolumePanoramaSteady(Panorama) || !ZVolumePanoramaSteady(Widening))
    return false;
  const double values[7] = {Gain.GetProcessingValue(),      Volume.GetProcessingValue(),
                            GainLeft.GetProcessingValue(),  GainRight.GetProcessingValue(),
                            Panorama.GetProcessingValue(),  PanoramaLaw.GetProcessingValue(),
                            Widening.GetProcessingValue()};
  ZSettledMatrix& m = mSettled;
  // The matrix is rebuilt on the first settled block, or when any of the seven values differs
  // exactly from those it was built with. Otherwise the previous Form and coefficients are reused.
  if (!m.Made || !std::equal(values, values + 7, m.Values)) {
    // The stages in their order: gain, volume, the channel trims, the
    // panorama with its law, the widening; each skips where the staged
    // form skips (and so passes a channel's non-finite samples alone).
    const double g = ZPrivate::ZDecibelGainForm::Gain(values[0]) * values[1] * values[1];
    // The left trim ends up on everything taken from the left input (ll, lr) and the right trim on
    // everything from the right input (rl, rr). This matches the staged order, where the trims act
    // before the panorama.
    const double gl = g * ZPrivate::ZDecibelGainForm::Gain(values[2]), gr = g * ZPrivate::ZDecibelGainForm::Gain(values[3]);
    const double p = ZPrivate::ZLimitDoubleToRange(values[4], -1.0, 1.0);
    double ll = 1, rl = 0, lr = 0, rr = 1;
    // A pan below 1e-10 counts as centred and skips the law. Panning right (p > 0) sends part of
    // the left input to the right output: p = 0.5 gives ll = 0.5, lr = 0.5, rl = 0, rr = 1.
    // Panning left mirrors this on the right input.
    if (std::fabs(p) >= 1e-10) {
      if (p >= 0)
        ll = 1 - p, lr = p;
      else
        rl = -p, rr = 1 + p;
      const double law = ZPrivate::ZDecibelGainForm::Gain(values[5] - 6.0);
      if (std::fabs(law - 1.0) >= 1e-5) {
        // The law factor grows linearly with the pan distance. With law = 2 and p = 0.5, o = 1.5,
        // and all four coefficients are scaled by it.
        const double o = 1 + (law - 1) * std::fabs(p);
        ll *= o, rl *= o, lr *= o, rr *= o;
      }
    }
    ll *= gl, lr *= gl, rl *= gr, rr *= gr;
    if (std::fabs(values[6]) >= 1e-10) {
      // The width as the staged kernel receives it, normalised to constant power.
      const double w = float(1.0 + values[6]);
      if (std::fabs(w - 1.0) >= 1e-10) {
        // a and b cross-feed the channels. w = 1 gives a = 1, b = 0 (identity). w = 0 (widening
        // -1) gives a = b ≈ 0.707, so both outputs become 0.707 (l + r). w = 2 gives a ≈ 0.949, b
        // ≈ -0.316.
        const double k = 0.5 / std::sqrt(0.5 * w * w + 0.5), a = (w + 1) * k, b = (1 - w) * k;
        // Widening acts after the pan, so each new coefficient combines the already panned left
        // and right output rows.
        const double LL = a * ll + b * lr, RL = a * rl + b * rr, LR = b * ll + a * lr, RR = b * rl + a * rr;
        ll = LL, rl = RL, lr = LR, rr = RR;
      }
    }
    // Form is chosen from the rounded float coefficients: any non-zero cross term forces Mix, a
    // unit diagonal gives Copy, and anything else gives the per-channel Scale.
    m.LL = float(ll), m.RL = float(rl), m.LR = float(lr), m.RR = float(rr);
    if (m.RL != 0.0f || m.LR != 0.0f)
      m.Form = ZSettledMatrix::Mix;
    else
      m.Form = m.LL == 1.0f && m.RR == 1.0f ? ZSettledMatrix::Copy : ZSettledMatrix::Scale;
    std::copy(values, values + 7, m.Values);
    m.Made = true;
  }
  const float* inL = inputs[0];
  const float* inR = inputs[1];
  float* outL = outputs[0];
  float* outR = outputs[1];
  switch (m.Form) {
    case ZSettledMatrix::Copy:
      // memmove tolerates overlapping buffers, and identical pointers are skipped altogether.
      if (outL != inL) std::memmove(outL, inL, sizeof(float) * size_t(samples));
      if (outR != inR) std::memmove(outR, inR, sizeof(float) * size_t(samples));
      break;
    case ZSettledMatrix::Scale:
      ZVolumePanoramaScale(inL, inR, outL, outR, samples, m.LL, m.RR);
      break;
    case ZSettledMatrix::Mix:
      ZVolumePanoramaMix(inL, inR, outL, outR, samples, m.LL, m.RL, m.LR, m.RR);
      break;
  }
  return true;
}

void ZVolumePanoramaPlugin::ProcessBasicPlugin(float** inputs, float** outputs, int samples) {
  if (!inputs || !outputs || samples <= 0) return;
  ZDryShare& share = GetTopDryShare();
  if (!share.IsMember(this)) {
    ProcessBlock(inputs, outputs, samples);
    return;
  }
  // On the oversampled dry path: the same ramps again over the share's
  // probe and, after its source, over its dry share. Each pass starts
  // from the block's previous values and glides and ends where the first
  // did.
  struct Start {
    double Previous;
    ZSampleGlide Glide;
  };
  Start starts[7];
  const auto each = [&](auto f) {
    int i = 0;
    f(Volume, starts[i++]);
    f(Gain, starts[i++]);
    f(Panorama, starts[i++]);
    f(PanoramaLaw, starts[i++]);
    f(GainLeft, starts[i++]);
    f(GainRight, starts[i++]);
    f(Widening, starts[i++]);
  };
  each([](auto& p, Start& s) {
    s.Previous = double(p.GetPreviousValue());
    if constexpr (requires { p.GetGainGlide(); }) s.Glide = p.GetGainGlide();
  });
  ProcessBlock(inputs, outputs, samples);
  const int at = share.Take(this, samples);
  const int channels = GetChannelCount();
  if (at < 0 || channels > share.GetChannels()) return;
  // After a source whose weights were all 0 the probe is 0: nothing to do.
  const bool after = share.SourceTook();
  if (after && !share.SourceRan()) return;
  float* lanes[ZDryShare::MaxChannels];
  for (int pass = 0; pass < (after ? 2 : 1); ++pass) {
    for (int c = 0; c < channels; ++c) lanes[c] = pass == 0 ? share.Probe(c, at) : share.Over(c, at);
    each([](auto& p, const Start& s) {
      p.SetPreviousValue(s.Previous);
      if constexpr (requires { p.SetGainGlide(s.Glide); }) p.SetGainGlide(s.Glide);
    });
    ProcessBlock(lanes, lanes, samples);
  }
}

void ZVolumePanoramaPlugin::ProcessBlock(float** inputs, float** outputs, int samples) {
  if (GetChannelCount() == 2) {
    // Settled values: every stage folded into one matrix, one pass.
    if (ProcessSettled(inputs, outputs, samples)) return;
    // Ramps with unit volume and channel gains under the plain pan law: the
    // gain and the panorama in one pass, then the widening.
    if (ZVolumePanoramaSteadyAt(Volume, 1.0) && ZVolumePanoramaSteadyAt(GainLeft, 0.0) &&
        ZVolumePanoramaSteadyAt(GainRight, 0.0) &&
        std::fabs(ZPrivate::ZDecibelGainForm::Gain(PanoramaLaw.GetProcessingValue() - 6.0) - 1.0) < 1e-5) {
      ProcessGainPan(Gain, Panorama, inputs, outputs, samples, 1.0, 0.0, 0);
      ProcessWidening(Widening, outputs, samples, 1);
      return;
    }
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
  // Only parameters that have a modulation processor need per-block voice preparation. The base
  // call first delivers any pending change notification.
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
  // Unlike the block path, the panorama comes before the trims here.
  ProcessVoiceGain(info, Gain, inputs, outputs, samples, 1.0f, GetChannelCount());
  ProcessVoiceVolume(info, Volume, outputs, outputs, samples, false);
  ProcessVoicePanorama(info, Panorama, PanoramaLaw, outputs, outputs, samples, false);
  ProcessGainSingleChannel(GainLeft, outputs[0], outputs[0], samples, 1.0, 0);
  if (GetChannelCount() >= 2) ProcessGainSingleChannel(GainRight, outputs[1], outputs[1], samples, 1.0, 0);
  ProcessVoiceWidening(info, Widening, outputs, samples);
  return 0;
}
