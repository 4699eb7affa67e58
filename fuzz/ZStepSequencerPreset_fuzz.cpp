// Arbitrary documents as step-sequencer presets: each child of the document
// is loaded into the step sequencer of an oscillator and into one over an
// envelope's value range, saved again and reloaded. Only ZException may
// come out, nothing may fault, and what was loaded stays inside its ranges:
// 2 to 32 steps, types 0 to 36, quantization 1 to 100, finite values inside
// the graph's range.
#include <cmath>
#include <cstdint>

#include "FuzzDocument.h"
#include "FuzzStyle.h"
#include "dsp/ZOscillator.h"
#include "gui/ZControl.h"
#include "gui/shapes/ZStepSequencerEditor.h"
#include "gui/style/ZWindowsModule.h"

namespace {

void ZFuzzCheck(ZStepSequencerEditor& editor, ZOscillator* oscillator) {
  const int count = *editor.Graph.Count;
  if (count < 2 || count > 32) __builtin_trap();
  for (int i = 0; i < 32; ++i) {
    const double v = editor.Graph.Values[i];
    if (!std::isfinite(v) || v < editor.Graph.Minimum || v > editor.Graph.Maximum) __builtin_trap();
  }
  const int q = editor.Graph.QuantizationLevels;
  if (q < 1 || q > 100) __builtin_trap();
  if (!oscillator) return;
  if (oscillator->Normal.StepQuantization < 1 || oscillator->Normal.StepQuantization > 100) __builtin_trap();
  for (int t : oscillator->Normal.Types)
    if (t < 0 || t > 36) __builtin_trap();
}

// Loads, checks, saves, loads the saved form again (which must not fail)
// and checks once more.
void ZFuzzRun(ZStepSequencerEditor& editor, ZOscillator* oscillator, ZXmlItem& preset, ZControl& window) {
  try {
    editor.LoadPreset(preset, &window);
  } catch (const ZException&) {
    ZFuzzCheck(editor, oscillator);
    return;
  }
  ZFuzzCheck(editor, oscillator);
  ZXmlItem again(ZStringT<60>("preset"));
  editor.SavePreset(again, 0, window, 1, ZStringT<60>());
  try {
    editor.LoadPreset(again, &window);
  } catch (const ZException&) {
    __builtin_trap();
  }
  ZFuzzCheck(editor, oscillator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadDocument(root, data, size)) return 0;
  static ZWindowsModule* module = new ZWindowsModule;
  static ZFuzzFlatStyle* style = new ZFuzzFlatStyle;
  module->DefaultStyle = style;
  static ZControl* window = new ZControl(module->GetRootControl(), ZStringT<60>("Window"));
  static ZOscillator* oscillator = new ZOscillator;
  static ZStepSequencerEditor* withOscillator = new ZOscillatorStepSequencerEditor(*window, *oscillator, nullptr);
  static int count = 8;
  static ZArray<double, 32>* values = new ZArray<double, 32>;
  static ZStepSequencerEditor* overEnvelope = [] {
    auto* editor = new ZStepSequencerEditor(*window, ZStringT<60>("EnvelopeStepSequencerEditor"),
                                            ZStringT<60>("Step sequencer"), count, values, nullptr, nullptr);
    editor->Graph.Minimum = 100;
    editor->Graph.Maximum = 100.5;
    return editor;
  }();
  oscillator->Normal.StepItemCount = 8;
  oscillator->Normal.StepQuantization = 1;
  for (int i = 0; i < 32; ++i) {
    oscillator->Normal.Types[i] = 0;
    oscillator->EditedNormal.Item[i] = 0;
    (*values)[i] = 100;
  }
  int n = 0;
  for (ZXmlItem* preset = root.GetChildren().GetFirst(); preset && n < 8; preset = preset->GetNext(), ++n) {
    ZFuzzRun(*withOscillator, oscillator, *preset, *window);
    ZFuzzRun(*overEnvelope, nullptr, *preset, *window);
  }
  return 0;
}
