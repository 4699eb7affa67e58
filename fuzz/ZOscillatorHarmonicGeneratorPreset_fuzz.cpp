// Arbitrary documents as presets of the oscillator's harmonics generator
// window: each child (with the preset mark, as the preset manager loads it)
// goes through the window's LoadPreset into an oscillator, which reloads a
// named sample and generates. Only ZException may come out; nothing may
// fault or hang, and every loaded setting and harmonic stays inside its
// range and finite. What loaded saves and loads again.
#include <cmath>
#include <cstdint>

#include "FuzzDocument.h"
#include "FuzzStyle.h"
#include "FuzzTempHome.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"
#include "gui/ZControl.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/shapes/ZOscillatorEditorHarmonicsGenerator.h"
#include "gui/style/ZWindowsModule.h"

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
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data, size)) return 0;
  static ZWindowsModule* module = new ZWindowsModule;
  static ZFuzzFlatStyle* style = new ZFuzzFlatStyle;
  module->DefaultStyle = style;
  root.SetFlags(uint8(root.GetFlags() | 1));
  int n = 0;
  for (ZXmlItem* preset = root.GetChildren().GetFirst(); preset && n < 4; preset = preset->GetNext(), ++n) {
    ZOscillator oscillator;
    ZControl owner(module->GetRootControl(), ZStringT<60>("Owner"));
    auto* editor = new ZOscillatorEditor(owner, ZStringT<60>("Editor"));
    ZOscillatorEditorHarmonicsGenerator window(oscillator, *editor);
    try {
      window.LoadPreset(*preset, &window);
    } catch (const ZException&) {
      continue;
    }
    ZFuzzCheck(oscillator);
    ZXmlItem again(ZStringT<60>("preset"));
    window.SavePreset(again, 0, window, 1, ZStringT<60>());
    again.SetFlags(1);
    ZOscillator copy;
    ZOscillatorEditorHarmonicsGenerator second(copy, *editor);
    try {
      second.LoadPreset(again, &second);
    } catch (const ZException&) {
      __builtin_trap();
    }
    ZFuzzCheck(copy);
  }
  return 0;
}
