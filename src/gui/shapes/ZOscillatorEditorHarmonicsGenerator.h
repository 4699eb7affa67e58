#pragma once
// ZOscillatorEditorHarmonicsGenerator: the window "Harmonics generator" of
// one oscillator in its harmonics form. Its "Generator" knobs and seed build
// a series of harmonics, its "SampleAnalyzer" extracts the harmonics of one
// period of an audio file, and its "PostProcessor" shapes the mix of both.
// Every change recomputes the oscillator's harmonics at once. The window
// keeps a preset library of its own, "ShapeHarmonicGenerator", whose
// presets hold what ZOscillator::StoreHarmonicGenerator writes (the sample
// audio itself is never stored, only its path and the analysis results).
//
// User-interface thread only. Construction allocates and throws what making
// the system window and the controls throws. The oscillator and the editor
// belong to the caller and must outlive the window; the analysis buffer is
// the oscillator's and survives the window. Handlers let no exception out.
// The analysis buffer is reloaded only from an existing regular file: any
// other path (a FIFO, a device) counts as a sample that cannot be reloaded.
#include "core/ZEvent.h"
#include "gui/ZControl.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZLineGraph.h"
#include "gui/presets/ZPresetManager.h"
#include "gui/shapes/ZAudioImageGraph.h"

class ZAudioBuffer;
class ZEditMultiLine;
class ZGraphEditor;
class ZKnob;
class ZOscillator;
class ZOscillatorEditor;
class ZSwitcher;

class ZOscillatorEditorHarmonicsGenerator : public ZWindow {
public:
  ZOscillatorEditorHarmonicsGenerator(ZOscillator& oscillator, ZOscillatorEditor& editor);
  // The preset manager goes before the controls.
  ~ZOscillatorEditorHarmonicsGenerator() override;

  // The harmonics from the generator, the analysed sample and the
  // post-processor, a render request, with copy the edited settings copied
  // for processing; then the log, the period image and the editor's change.
  void Generate(bool copy);
  // Shows the analyser's parts the buffers allow, refreshes both images and
  // lays the window out again.
  void ActualiseSample();

  // The base's naming step (false when cancelled), then the generator
  // settings into item. Throws what the naming dialog throws.
  bool SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) override;
  // The generator settings from item, the sample reloaded from its path
  // (failures ignored: the stored analysis stays in use), then Generate.
  bool LoadPreset(ZXmlItem& item, ZControl* control) override;
  // Fully random generator settings and no sample.
  void RandomizeUsingPresets() override;

  // Every control reads its setting again (an automated parameter moved).
  void Actualise() override;

  // A generator, post-processor or "Sample ratio" knob changed.
  void OnChangeSettings(ZOnNotifyParams& params);
  // The position mark, "Averaging" or "Detection mode" changed: analyse.
  void OnChangeSampleSettings(ZOnNotifyParams& params);
  // "Random seed": a new seed from the global generator.
  void OnGenerate(ZOnClickParams& params);
  // "Load file": the file dialog into the analysis buffer.
  void OnLoadSample(ZOnClickParams& params);

  // Loads path into buffer when it names an existing regular file; else,
  // or when reading fails, leaves buffer empty. False when nothing loaded.
  static bool ReloadSample(ZAudioBuffer& buffer, const ZStringT<60>& path);

  ZOscillator* Oscillator;
  ZOscillatorEditor* Editor;
  ZAudioImageGraph SampleImage;
  ZAudioImageGraph PeriodImage;
  // Children of the window, kept to show and hide them.
  ZGraphEditor* SampleEditor = nullptr;
  ZGraphEditor* PeriodEditor = nullptr;
  ZEditMultiLine* Log = nullptr;
  ZKnob* SampleRatio = nullptr;
  ZKnob* Averaging = nullptr;
  ZSwitcher* DetectionMode = nullptr;
  // The oscillator's.
  ZAudioBuffer* SampleBuffer;
  ZAudioBuffer* PeriodBuffer;
  ZLineGraphVertical PositionMark;
  ZAxisRendererPercents PercentRenderer;
  ZPresetManager PresetManager;

private:
  // A knob of one generator setting: its index in the harmonics settings
  // (and of its change event), control name, label, range, default, help.
  struct GeneratorKnob {
    int Setting;
    const char* Id;
    const char* Label;
    double Min, Max, Default;
    const char* Help;
  };
  ZKnob& AddGeneratorKnob(ZControl& panel, const GeneratorKnob& knob);
  void BuildGenerator(ZControl& panel);
  void BuildPostProcessor(ZControl& panel);
  void BuildSampleAnalyzer(ZControl& panel);
  ZGraphEditor* AddGraphEditor(ZControl& panel, const char* id, const char* caption, const char* help);
};
