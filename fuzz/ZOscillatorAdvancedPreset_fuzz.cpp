// Arbitrary documents as presets of the oscillator's advanced settings
// window: each child (with the preset mark, as the preset manager loads it)
// goes through the window's LoadPreset into an oscillator, custom samples
// in "flac" included. Only ZException may come out; nothing may fault, and
// every loaded setting, sample value and transformation point stays inside
// its range and finite. What loaded saves and loads again.
#include <cmath>
#include <cstdint>

#include "FuzzDocument.h"
#include "FuzzStyle.h"
#include "FuzzTempHome.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"
#include "gui/ZControl.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/shapes/ZOscillatorEditorAdvanced.h"
#include "gui/style/ZWindowsModule.h"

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
    ZOscillatorEditorAdvanced window(oscillator, *editor);
    try {
      window.LoadPreset(*preset, &window);
    } catch (const ZException&) {
      continue;
    }
    ZFuzzCheck(oscillator);
    // What was saved loads again, into a fresh oscillator.
    ZXmlItem again(ZStringT<60>("preset"));
    window.SavePreset(again, 0, window, 1, ZStringT<60>());
    again.SetFlags(1);
    ZOscillator copy;
    ZOscillatorEditorAdvanced second(copy, *editor);
    try {
      second.LoadPreset(again, &second);
    } catch (const ZException&) {
      __builtin_trap();
    }
    ZFuzzCheck(copy);
  }
  return 0;
}
