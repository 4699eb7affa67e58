#pragma once
// ZStepSequencerEditor: the window in which a sequence of 2 to 32 steps is
// drawn. Without an oscillator it holds the step graph, the step count
// knob, Ok and Cancel and its "StepPatterns" presets (the envelope menu
// runs it modally and takes the steps over on Ok); with one it also edits
// the oscillator's step types, quantization and "Base on 0%" flag, live:
// every change re-renders the oscillator and fires its events.
//
// The count, the values and the oscillator belong to the caller and must
// outlive the window; the count is limited to 2 ... 32 when the window is
// built. User-interface thread only. Construction allocates and throws
// what making the system window and the controls throws. Handlers let no
// exception out.
#include <memory>

#include "core/ZArray.h"
#include "graphics/ZBitmap.h"
#include "gui/ZControl.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/presets/ZPresetManager.h"
#include "gui/shapes/ZStepSequencerGraph.h"
#include "gui/values/ZValueNumber.h"
#include "gui/values/ZValueUnits.h"

class ZButton;
class ZCaptionButton;
class ZGraphEditor;
class ZKnob;
class ZOscillator;
class ZOscillatorEditor;

class ZStepSequencerEditor : public ZWindow {
public:
  static constexpr int MaxSteps = ZStepSequencerGraphBase::MaxSteps;
  static constexpr int TypeCount = 37;
  static constexpr int ThumbnailSize = 32;

  ZStepSequencerEditor(ZControl& parent, const ZStringT<60>& name, const ZStringT<60>& caption, int& count,
                       ZArray<double, 32>* values, ZOscillator* oscillator, ZOscillatorEditor* oscillatorEditor);
  ~ZStepSequencerEditor() override;

  // The base preset's name and information, then "Count", "Quantization"
  // (when not 1), all 32 "Item" values and, with an oscillator, the types
  // of the steps that are not flat. False when the base declines.
  bool SavePreset(ZXmlItem& item, int index, ZControl& control, char silent, const ZStringT<60>& name) override;
  // Everything is read before anything changes: a count outside 2 ... 32,
  // a type outside 0 ... 36 (read as 0), a quantization outside 1 ... 100
  // and a value outside the graph's range (a non-finite one read as 0) are
  // limited. Throws the item model's ZException for an older-form value
  // without its "value", leaving the sequence as it was.
  bool LoadPreset(ZXmlItem& item, ZControl* control) override;

  // The step-number axis for the count, the vertical range and the value
  // or level axis for the quantization and the base flag.
  void ActualiseAxisRenderer();
  // Re-renders the oscillator and fires its events for every step, then
  // the window's change event; repaints the graph.
  void FullUpdate();
  void Actualise() override;
  void LoadState(ZXmlItem& item) override;

  void OnStepBaseLowest(ZOnItemParams<ZCaptionButton*>& params);
  void OnCountChange(ZOnNotifyParams& params);
  void OnQuantizationChange(ZOnNotifyParams& params);
  void OnTypeClick(ZOnClickParams& params);
  // New values for the first count steps (on the quantization levels).
  void OnRandomValues(ZOnClickParams& params);
  // New types for the first count steps, every type equally likely.
  void OnRandomTypes(ZOnClickParams& params);
  // Puts back the count, values and types of the time the window was built.
  void OnCancel(ZOnClickParams& params);

  // The 32 x 32 picture of a step type (0 ... 36), made on first use.
  ZBitmap& GetThumbnail(int type);
  // The quantization in use, 1 ... 100.
  int GetQuantization() const;

  ZPresetManager PresetManager;
  // The Cancel backup.
  double BackupValues[MaxSteps] = {};
  int32 BackupTypes[MaxSteps] = {};
  int BackupCount = 2;
  ZGraphEditor* Editor = nullptr;
  ZButton* OkButton = nullptr;
  ZButton* CancelButton = nullptr;
  ZKnob* CountKnob = nullptr;
  ZValueNumber<int, int, 1, 0> CountValue;
  ZAxisRendererIntegersLastOneEmpty HorizontalRenderer;
  ZAxisRendererPercents PercentRenderer;
  ZAxisRendererList LevelRenderer;
  std::unique_ptr<ZBitmap> Thumbnails[TypeCount];
  // The quantization without an oscillator.
  int OwnQuantization = 1;
  ZValueIntWithSpecialValue0 QuantizationValue;
  ZKnob* QuantizationKnob = nullptr;
  ZCaptionButton* BaseButton = nullptr;
  // The "Base on 0%" state the caption button switches.
  char BaseLowest = 0;
  ZButton* TypeButtons[TypeCount] = {};
  ZStepSequencerGraph Graph;

protected:
  ZStepSequencerEditor(ZControl& parent, const ZStringT<60>& name, const ZStringT<60>& caption, int& count,
                       double* values, ZOscillator* oscillator, ZOscillatorEditor* oscillatorEditor);

private:
  void Build(const ZStringT<60>& caption);
  void BuildTypes();
  void BuildSettings();
  // The graph's change of a step: the window's change.
  void OnGraphChange(ZOnItemParams<int>& params);

  int& StepCount;
  double* StepValues;
};

// The step sequencer of an oscillator: its count, its edited step values,
// its types and quantization.
class ZOscillatorStepSequencerEditor : public ZStepSequencerEditor {
public:
  static constexpr const char* Help =
      "<name>Signal generator step sequencer editor</name> controls the step sequencer shape. You can have "
      "various numbers of steps each with a different value and shape. Note that for classic rectangular shapes "
      "the output can be very rough, hence it may be worth considering using <reference>Smoothness</reference> "
      "parameter to smooth out the resulting shape. This will use additional CPU power of course, but that should "
      "be negligible unless you modulate any of the signal generator parameters.";

  // Over the oscillator of an oscillator editor (null when opened without
  // one), as a window of parent's window.
  ZOscillatorStepSequencerEditor(ZControl& parent, ZOscillator& oscillator, ZOscillatorEditor* oscillatorEditor);
};
