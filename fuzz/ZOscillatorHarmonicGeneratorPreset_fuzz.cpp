// Arbitrary documents as presets of the oscillator's harmonics generator
// window: each child (with the preset mark, as the preset manager loads it)
// goes through the window's LoadPreset into an oscillator, which reloads a
// named sample and generates. Only ZException may come out; nothing may
// fault or hang, and every loaded setting and harmonic stays inside its
// range and finite. What loaded saves and loads again.
#include <cmath>
#include <cstdint>

#include "FuzzOscillatorWindowPreset.h"
#include "FuzzTempHome.h"
#include "dsp/ZOscillator.h"
#include "gui/shapes/ZOscillatorEditorHarmonicsGenerator.h"

namespace {

void ZFuzzCheckRange(double v, double lo, double hi) {
  if (!std::isfinite(v) || v < lo || v > hi) __builtin_trap();
}

void ZFuzzCheck(const ZOscillator& o) {
  const ZOscillator::ParameterSetHarmonics& h = o.EditedHarmonics;
  for (double v : {h.Harmonicity, h.Slope, h.Sharpen}) ZFuzzCheckRange(v, -1, 1);
  for (double v : {h.Fullness, h.FundamentalMinimum, h.SampleRatio, h.Noise, h.Clean, h.Compress, h.Harmonize})
    ZFuzzCheckRange(v, 0, 1);
  ZFuzzCheckRange(o.SamplePosition, 0, 1);
  ZFuzzCheckRange(o.SampleAveraging, 1, 256);
  if (o.DetectionMode < 0 || o.DetectionMode > 2) __builtin_trap();
  for (int i = 0; i < ZOscillator::HarmonicCount; ++i)
    if (!std::isfinite(h.Magnitudes[i]) || !std::isfinite(h.Phases[i])) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = ZFuzzTempHome("/tmp/zfuzzoscharmXXXXXX");
  FuzzOscillatorWindowPresets<ZOscillatorEditorHarmonicsGenerator>(data, size, ZFuzzCheck);
  return 0;
}
