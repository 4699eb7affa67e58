// Arbitrary documents as presets of the oscillator's advanced settings
// window: each child (with the preset mark, as the preset manager loads it)
// goes through the window's LoadPreset into an oscillator, custom samples
// in "flac" included. Only ZException may come out; nothing may fault, and
// every loaded setting, sample value and transformation point stays inside
// its range and finite. What loaded saves and loads again.
#include <cmath>
#include <cstdint>

#include "FuzzOscillatorWindowPreset.h"
#include "FuzzTempHome.h"
#include "dsp/ZOscillator.h"
#include "gui/shapes/ZOscillatorEditorAdvanced.h"

namespace {

void ZFuzzCheckRange(double v, double lo, double hi) {
  if (!std::isfinite(v) || v < lo || v > hi) __builtin_trap();
}

void ZFuzzCheckEnvelope(const ZEnvelope& e) {
  constexpr double Slack = 1e-9;
  for (int i = 0; i < e.GetCount(); ++i) {
    const ZEnvelopeItem& p = e.GetItem(i);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
    if (p.x < e.MinX - Slack || p.x > e.MaxX + Slack || p.y < e.MinY - Slack || p.y > e.MaxY + Slack)
      __builtin_trap();
  }
}

void ZFuzzCheck(const ZOscillator& o) {
  const ZOscillator::ParameterSetNormal& e = o.EditedNormal;
  for (double v : {e.Phase, e.Skew, e.FullSkew, e.Halve, e.PostAdd, o.Normal.Fundamental}) ZFuzzCheckRange(v, -1, 1);
  for (int k = 0; k < ZOscillator::ShapeHarmonicCount; ++k) {
    ZFuzzCheckRange(e.Harmonic[k], -1, 1);
    ZFuzzCheckRange(e.HarmonicPhase[k], 0, 1);
  }
  ZFuzzCheckRange(e.CustomSampleDepth, 0, 1);
  ZFuzzCheckRange(e.PostScale, 0, 10);
  for (float v : o.Normal.CustomSample)
    if (!std::isfinite(v)) __builtin_trap();
  ZFuzzCheckEnvelope(o.Normal.Transform);
  ZFuzzCheckEnvelope(o.Normal.AmplitudeTransform);
  for (float v : o.TableData)
    if (!std::isfinite(v)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = ZFuzzTempHome("/tmp/zfuzzoscadvXXXXXX");
  FuzzOscillatorWindowPresets<ZOscillatorEditorAdvanced>(data, size, ZFuzzCheck);
  return 0;
}
