#pragma once
// ZOscillatorEditorAdvanced: the window "Advanced settings" of one
// oscillator: its global switches, the custom sample, the shape operations,
// the added harmonics 2 to 8, the post-processing and the two
// transformation graphs. Every control writes straight into the
// oscillator's edited settings (changes are live: no OK, no Cancel, only
// "Close"); the window keeps a preset library of its own,
// "ShapeAdvancedSettings", whose presets hold what
// ZOscillator::StoreAdvancedSettings writes.
//
// User-interface thread only. Construction allocates and throws what making
// the system window and the controls throws. The oscillator and the editor
// belong to the caller and must outlive the window; the window registers on
// the oscillator's events and unregisters when it goes.
#include "core/ZEvent.h"
#include "core/ZOnItemParams.h"
#include "core/ZTagSet.h"
#include "gui/ZControl.h"
#include "gui/presets/ZPresetManager.h"

class ZCaptionButton;
class ZEnvelopeEditorControl;
class ZOscillator;
class ZOscillatorEditor;
class ZPanel;

class ZOscillatorEditorAdvanced : public ZWindow {
public:
  // The tag under which a harmonic's level and phase buttons carry their
  // number: 2 (n - 2) for the level of harmonic n, one more for its phase.
  static constexpr int32 HarmonicTag = ZFourCC("OSHT");

  ZOscillatorEditorAdvanced(ZOscillator& oscillator, ZOscillatorEditor& editor);
  // The preset manager goes before the controls.
  ~ZOscillatorEditorAdvanced() override;

  // The base's naming step (false when cancelled), then the advanced
  // settings into item. Throws what the naming dialog throws.
  bool SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags, const ZStringT<60>& name) override;
  // The advanced settings from item, then a render, the custom-sample
  // controls' state, the window initialised again and its change queued.
  // Throws what the oscillator's loading throws (a damaged sample).
  bool LoadPreset(ZXmlItem& item, ZControl* control) override;
  // Every value control of the window reads its setting again.
  void Actualise() override;

  // Renders the edited settings at once.
  void OnActualiseImmediate(ZOnNotifyParams& params);
  // The file dialog, then the chosen file as the custom sample; errors are
  // shown, and then nothing changed.
  void OnLoadCustomSample(ZOnClickParams& params);
  void OnClearCustomSample(ZOnClickParams& params);
  // A harmonic's level or phase button changed: the oscillator's item event
  // of that harmonic (index 0 for harmonic 2 ... 6 for harmonic 8).
  void OnShapeHarmonicChangeHandler(ZOnNotifyParams& params);

  ZOscillator* Oscillator;
  // Children of the window's "Transformations" panel.
  ZEnvelopeEditorControl* Transform = nullptr;
  ZEnvelopeEditorControl* AmplitudeTransform = nullptr;
  // "Depth" and "Clear": enabled only while the oscillator holds a sample.
  ZControlList CustomSampleControls;
  ZPresetManager PresetManager;

private:
  void BuildSettings(ZControl& left);
  void BuildCustomSample(ZControl& left);
  void BuildShape(ZControl& left);
  void BuildHarmonics(ZControl& right);
  void BuildPostProcessing(ZControl& right);
  void BuildTransformations();
  ZPanel& AddPanel(ZControl& column, const char* id, const char* caption, int columns, const char* help);
  // A caption switch or "Enable" button was clicked: the window's change,
  // then a render.
  void OnCaptionSwitch(ZOnItemParams<ZCaptionButton*>& params);
  // The custom-sample controls follow the oscillator, the window lays out
  // again and tells its change.
  void AfterCustomSampleChange();
};
