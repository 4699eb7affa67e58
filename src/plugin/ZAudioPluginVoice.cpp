// Voice processing: the guarded entry that runs one voice of a plug-in, and
// the per-voice parameter operations that modules apply inside it.
//
// Per-sample values live on the stack in pieces of VoicePiece samples; a
// longer block is walked piece by piece with the values one pass over the
// whole block gives.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "accelerate/vDSP.h"
#include "dsp/kernels/ZArrayCombine.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayPanorama.h"
#include "dsp/kernels/ZArrayStereo.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterGain.h"
#include "plugin/ZVoice.h"

namespace {
// This sets the size of the per-piece arrays on the stack in the modulated paths below.
constexpr int VoicePiece = 256;
// ln(10) / 20: decibels to a natural exponent.
constexpr double DecibelExponent = 0.11512925464970228;
// This threshold treats a widening, pan or unity deviation below it as none.
constexpr double Tiny = 1e-10;

// Whether a parameter's values are taken per sample.
bool PerSample(ZParameterDoubleBase& parameter) {
  // Per-sample values are taken only when a modulation processor exists and its modulation is not
  // marked constant.
  return parameter.GetModulationProcessor() && !parameter.ConstantModulation;
}

// A null buffer does nothing. The same buffer without adding needs no copy, and memmove tolerates
// buffers that overlap.
void CopyOrAdd(const float* in, float* out, int n, bool add) {
  if (!in || !out) return;
  if (add)
    ZArray_MultiplyAdd_FloatPtr(out, in, n, 1.0f);
  else if (in != out)
    std::memmove(out, in, size_t(n) * sizeof(float));
}

// Calls f(first, length) for the pieces of a block of n samples.
template <class F>
void ForEachPiece(int n, F&& f) {
  // Example: n = 600 gives pieces (0, 256), (256, 256) and (512, 88).
  for (int first = 0; first < n; first += VoicePiece) f(first, std::min(VoicePiece, n - first));
}

// The widening w over a run: mid kept, side times 1 + w, then the loudness
// compensation.
void Widen(float* left, float* right, int n, double w) {
  ZArray_StereoControl_FloatPtr(left, right, left, right, n, float(1.0 + w), 0);
  // The compensation in decibels is 0.55w^2 - 4.85w for w >= 0, and -2.3w below 0. Example: w = 1
  // gives -4.3 dB, about 0.61 linear; w = -0.5 gives +1.15 dB.
  const double g = w >= 0.0 ? 0.55 * w * w - 4.85 * w : -2.3 * w;
  const float k = float(std::exp(g * DecibelExponent));
  vDSP_vsmul(left, 1, &k, left, 1, vDSP_Length(n));
  vDSP_vsmul(right, 1, &k, right, 1, vDSP_Length(n));
}

// Values first ... first + length - 1 of a block of n: per sample, or the
// block value repeated.
template <class P>
void PieceValues(P& parameter, const ZVoiceInfo& voice, int n, float* out, int first, int length) {
  // Modulated values come out per sample. Otherwise the block's single value fills the piece.
  if (PerSample(parameter)) {
    parameter.GetDVoicedModulated(voice, n, out, first, length);
  } else {
    const float value = float(parameter.GetDVoicedConstant(voice, n));
    std::fill(out, out + length, value);
  }
}

// Every channel times k, written or added; copied (or added) as it is with
// unity.
void ApplyGain(float** inputs, float** outputs, int channels, int n, float k, bool unity, bool add) {
  // Channels with a null input or output are skipped. Unity only copies or adds; otherwise the
  // samples are scaled by k, or multiplied and added when add is set.
  for (int ch = 0; ch < channels; ++ch) {
    if (!inputs[ch] || !outputs[ch]) continue;
    if (unity)
      CopyOrAdd(inputs[ch], outputs[ch], n, add);
    else if (add)
      ZArray_MultiplyAdd_FloatPtr(outputs[ch], inputs[ch], n, k);
    else
      vDSP_vsmul(inputs[ch], 1, &k, outputs[ch], 1, vDSP_Length(n));
  }
}

// Samples first ... first + length - 1 of every channel times g[i] and
// factor, written or added.
void ApplyGains(float** inputs, float** outputs, int channels, int first, int length, const float* g, float factor,
                bool add) {
  // A factor of exactly 1 skips the extra multiply for each sample.
  const bool unity = factor == 1.0f;
  for (int ch = 0; ch < channels; ++ch) {
    if (!inputs[ch] || !outputs[ch]) continue;
    const float* in = inputs[ch] + first;
    float* out = outputs[ch] + first;
    for (int i = 0; i < length; ++i) {
      const float x = unity ? in[i] * g[i] : in[i] * g[i] * factor;
      out[i] = add ? out[i] + x : x;
    }
  }
}

// The panorama law on one sample pair.
inline void Pan(float l, float r, float p, float g, float o, float& outL, float& outR) {
  // A positive p keeps (1 - p) of the left in the left and moves p of the left into the right; a
  // negative p mirrors this. Example: p = 0.5 with l = 1, r = 0 gives 0.5 on each side before g
  // and o.
  if (p >= 0.0f) {
    outL = l * (1.0f - p) * g * o;
    outR = (r + l * p) * g * o;
  } else {
    outL = (l + r * -p) * g * o;
    outR = r * (1.0f + p) * g * o;
  }
}

// Pans a piece sample by sample; gainOf(i) gives the gain and compensation
// of sample i.
template <class GainOf>
void PanPiece(float** inputs, float** outputs, int first, int length, const float* p, bool add, GainOf&& gainOf) {
  // Only channels 0 and 1 are read, so callers check for stereo and for non-null pointers first.
  const float* inL = inputs[0] + first;
  const float* inR = inputs[1] + first;
  float* outL = outputs[0] + first;
  float* outR = outputs[1] + first;
  for (int i = 0; i < length; ++i) {
    float g = 1.0f, o = 1.0f, l, r;
    // The gain and compensation start at 1, and gainOf overwrites the one it supplies.
    gainOf(i, g, o);
    Pan(inL[i], inR[i], p[i], g, o, l, r);
    outL[i] = add ? outL[i] + l : l;
    outR[i] = add ? outR[i] + r : r;
  }
}
}  // namespace

int ZAudioPlugin::Full_ProcessVoice(const ZVoiceInfo& voice, ZVoiceData* data, float** inputs, float** outputs,
                                    int samples, bool reader) {
  auto silence = [&] {
    if (!outputs || samples <= 0) return;
    for (int b = 0; b < mOutputBusCount; ++b)
      for (int c = 0; c < mProcessingChannels; ++c)
        if (float* out = outputs[b * GetBusStride() + c]) vDSP_vclr(out, 1, vDSP_Length(samples));
  };
  // Neither lock is waited for. A busy processing lock silences the outputs and returns 0.
  ZTryLocker processing(GetProcessingLock(), 0);
  if (!processing.IsHeld()) {
    silence();
    return 0;
  }
  // Reader calls count themselves in the shared counter while they try the state lock and process,
  // and they leave it after the lock is released.
  std::atomic<int32>* readers = reader ? &GetStateLockReaders() : nullptr;
  if (readers) readers->fetch_add(1);
  int result = 0;
  {
    // Waiting here could stall the audio thread behind a load: a busy state
    // lock counts as a busy processing lock.
    ZTryLocker state(GetStateLock(), 0);
    if (!state.IsHeld())
      silence();
    else
      ZGuard("ZAudioPlugin::Full_ProcessVoice",
             [&] { result = ProcessVoice(voice, data, inputs, outputs, samples, reader); });
  }
  if (readers) readers->fetch_sub(1);
  return result;
}

void ZAudioPlugin::ProcessVoiceWidening(const ZVoiceInfo& voice, ZParameterDoubleT<ZValueWidening, double>& widening,
                                        float** channels, int samples) {
  // This needs at least two channels and both buffers; otherwise it leaves the audio unchanged.
  if (GetChannelCount() < 2 || samples <= 0 || !channels || !channels[0] || !channels[1]) return;
  float* left = channels[0];
  float* right = channels[1];
  if (!PerSample(widening)) {
    const double w = widening.GetDVoicedConstant(voice, samples);
    if (std::fabs(w) >= Tiny) Widen(left, right, samples, w);
    return;
  }
  // Modulated: one value per chunk, that of the chunk's first sample.
  const int chunk = std::max(GetInstrumentSettings() ? GetInstrumentSettings()->StepCount : 16, 1);
  for (int first = 0; first < samples; first += chunk) {
    float w = 0.0f;
    widening.GetDVoicedModulated(voice, samples, &w, first, 1);
    const int length = std::min(chunk, samples - first);
    if (std::fabs(double(w)) >= Tiny) Widen(left + first, right + first, length, double(w));
  }
}

void ZAudioPlugin::ProcessVoiceGain(const ZVoiceInfo& voice, ZParameterGainT<ZValueGainCO>& gain, float** inputs,
                                    float** outputs, int samples, float factor, int channels) {
  if (samples <= 0 || !inputs || !outputs) return;
  // Only as many channels as both the caller and the plug-in have are processed.
  const int count = std::min(channels, GetChannelCount());
  const bool unity = std::fabs(double(factor) - 1.0) < Tiny;
  if (!PerSample(gain)) {
    const float c = float(gain.GetDVoicedConstant(voice, samples));
    // The gain is in decibels, so k = 10^(c/20) * factor. Example: c = -6 with factor 1 gives
    // about 0.501. Only c exactly 0 with a unity factor copies.
    const float k = float(std::exp(double(c) * DecibelExponent) * double(factor));
    ApplyGain(inputs, outputs, count, samples, k, c == 0.0f && unity, false);
    return;
  }
  ForEachPiece(samples, [&](int first, int length) {
    float g[VoicePiece];
    gain.GetDVoicedModulated(voice, samples, g, first, length);
    // This is the same decibel conversion in float, applied per sample.
    for (int i = 0; i < length; ++i) g[i] = std::exp(g[i] * 0.115129254758358f);
    ApplyGains(inputs, outputs, count, first, length, g, unity ? 1.0f : factor, false);
  });
}

void ZAudioPlugin::ProcessVoiceVolume(const ZVoiceInfo& voice, ZParameterVolumeSqrT<ZValueVolumeSqr>& volume,
                                      float** inputs, float** outputs, int samples, bool add) {
  if (samples <= 0 || !inputs || !outputs) return;
  const int count = GetChannelCount();
  if (!PerSample(volume)) {
    const double v = volume.GetDVoicedConstant(voice, samples);
    // The gain is the volume squared. Example: v = 0.5 gives 0.25.
    const float v2 = float(v * v);
    ApplyGain(inputs, outputs, count, samples, v2, std::fabs(v - 1.0) < Tiny, add);
    return;
  }
  ForEachPiece(samples, [&](int first, int length) {
    float v[VoicePiece];
    volume.GetDVoicedModulated(voice, samples, v, first, length);
    for (int i = 0; i < length; ++i) v[i] *= v[i];
    ApplyGains(inputs, outputs, count, first, length, v, 1.0f, add);
  });
}

void ZAudioPlugin::ProcessVoicePanorama(const ZVoiceInfo& voice, ZParameterDoubleT<ZValuePanorama, double>& panorama,
                                        ZParameterGainT<ZValueGainCO>& law, float** inputs, float** outputs,
                                        int samples, bool add) {
  if (samples <= 0 || !inputs || !outputs) return;
  // Without exactly two channels there is no panning, and each channel is copied or added
  // unchanged.
  if (GetChannelCount() != 2) {
    for (int ch = 0; ch < GetChannelCount(); ++ch) CopyOrAdd(inputs[ch], outputs[ch], samples, add);
    return;
  }
  if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;
  if (!PerSample(panorama) && !PerSample(law)) {
    const double p = panorama.GetDVoicedConstant(voice, samples);
    // The law value is in decibels relative to 6. Example: 6 gives 1 and 3 gives about 0.708.
    const double k = std::pow(10.0, (law.GetDVoicedConstant(voice, samples) - 6.0) / 20.0);
    if (std::fabs(p) < Tiny) {
      CopyOrAdd(inputs[0], outputs[0], samples, add);
      CopyOrAdd(inputs[1], outputs[1], samples, add);
    } else {
      ZArray_PanoramaLaw_FloatPtr(outputs[0], outputs[1], inputs[0], inputs[1], samples, 1.0f, float(p), float(k),
                                  add ? 1 : 0, nullptr);
    }
    return;
  }
  ForEachPiece(samples, [&](int first, int length) {
    float p[VoicePiece];
    float k[VoicePiece];
    PieceValues(panorama, voice, samples, p, first, length);
    PieceValues(law, voice, samples, k, first, length);
    for (int i = 0; i < length; ++i) k[i] = std::exp((k[i] - 6.0f) * 0.115129255f);
    PanPiece(inputs, outputs, first, length, p, add,
             [&](int i, float&, float& o) { o = (k[i] - 1.0f) * std::fabs(p[i]) + 1.0f; });
  });
}

void ZAudioPlugin::ProcessVoiceVolumePanorama(const ZVoiceInfo& voice, ZParameterVolumeSqrT<ZValueVolumeSqr>& volume,
                                              ZParameterDoubleT<ZValuePanorama, double>& panorama, float** inputs,
                                              float** outputs, int samples, bool add) {
  if (samples <= 0 || !inputs || !outputs) return;
  // Without stereo, only the volume is applied.
  if (GetChannelCount() != 2) {
    ProcessVoiceVolume(voice, volume, inputs, outputs, samples, add);
    return;
  }
  if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;
  if (!PerSample(volume) && !PerSample(panorama)) {
    const double v = volume.GetDVoicedConstant(voice, samples);
    const double p = panorama.GetDVoicedConstant(voice, samples);
    const float v2 = float(v * v);
    if (std::fabs(p) >= Tiny) {
      ZArray_Panorama_FloatPtr(outputs[0], outputs[1], inputs[0], inputs[1], samples, v2, float(p), add ? 1 : 0,
                               nullptr);
    } else {
      // At the centre the volume alone applies, and a volume of 1 only copies or adds.
      ApplyGain(inputs, outputs, 2, samples, v2, std::fabs(v - 1.0) < Tiny, add);
    }
    return;
  }
  ForEachPiece(samples, [&](int first, int length) {
    float v[VoicePiece];
    float p[VoicePiece];
    PieceValues(volume, voice, samples, v, first, length);
    PieceValues(panorama, voice, samples, p, first, length);
    // The volume is squared per sample and used as the gain; no law compensation is applied here.
    PanPiece(inputs, outputs, first, length, p, add, [&](int i, float& g, float&) { g = v[i] * v[i]; });
  });
}

void ZAudioPlugin::ProcessVoiceDryWet(const ZVoiceInfo& voice, ZParameterDoubleT<ZValuePercents, double>& mix,
                                      float** dry, float** wet, int samples, bool constantPower) {
  if (samples <= 0 || !dry || !wet) return;
  const int count = GetChannelCount();
  if (!PerSample(mix)) {
    const double m = mix.GetDVoicedConstant(voice, samples);
    // A mix of effectively 1 leaves the wet buffers unchanged.
    if (m >= 0.9999999999) return;
    constexpr float HalfPi = 1.57079632679489661923f;
    // The linear mix weights dry by 1 - m and wet by m, for example 0.75 and 0.25 at m = 0.25.
    // Constant power uses cos and sin of m * pi / 2, about 0.707 each at m = 0.5.
    const float wd = constantPower ? std::cos(float(m) * HalfPi) : float(1.0 - m);
    const float ws = constantPower ? std::sin(float(m) * HalfPi) : float(m);
    for (int ch = 0; ch < count; ++ch)
      if (dry[ch] && wet[ch]) ZArray_CombineI_FloatPtr(wet[ch], dry[ch], samples, ws, wd);
    return;
  }
  ForEachPiece(samples, [&](int first, int length) {
    float m[VoicePiece];
    float wd[VoicePiece];
    float ws[VoicePiece];
    mix.GetDVoicedModulated(voice, samples, m, first, length);
    // Per-sample weights are computed only for constant power; the linear kernel takes the mix
    // values directly.
    if (constantPower) {
      constexpr float HalfPi = 1.57079632679489661923f;
      for (int i = 0; i < length; ++i) {
        wd[i] = std::cos(m[i] * HalfPi);
        ws[i] = std::sin(m[i] * HalfPi);
      }
    }
    for (int ch = 0; ch < count; ++ch) {
      if (!dry[ch] || !wet[ch]) continue;
      if (constantPower)
        ZArray_CombineByArraysI_FloatPtr(wet[ch] + first, dry[ch] + first, length, ws, wd);
      else
        ZArray_DryWet_FloatPtr(wet[ch] + first, dry[ch] + first, wet[ch] + first, length, m);
    }
  });
}
