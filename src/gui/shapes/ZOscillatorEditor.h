#pragma once
// ZOscillatorEditor: the "signalgeneratoreditor" control, the editor of one
// oscillator shape that it creates and owns. Two pages follow the
// oscillator's mode: the normal page (shape, custom, step and smoothing
// knobs over a live picture of the cycle) and the harmonics page (two bar
// graphs of up to 256 harmonics). Buttons open the secondary windows; the
// oscillator's settings are kept in the editor's saved state under the
// sub-item "value". Built over an oscillator of an owner (a modulator's
// shape) it edits that one instead, which the owner keeps and stores.
//
// User-interface thread only. Construction and every handler allocate;
// construction throws what building the controls throws (everything built
// so far goes). Handlers run inside the event machinery, which reports what
// they throw. LoadState throws what the oscillator's loading throws.
#include <memory>

#include "core/ZOnItemParams.h"
#include "dsp/ZOscillator.h"
#include "graphics/ZAlphaMask.h"
#include "gui/ZControl.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/shapes/ZBarGraphHarmonics.h"

class ZBitmap;
class ZButton;
class ZContainer;
class ZDocumentationContext;
class ZGraphEditor;
class ZKnob;
class ZLayoutSwitch;
class ZMenu;
class ZOscillatorEditorAdvanced;
class ZOscillatorEditorHarmonicsGenerator;
class ZOscillatorEnvelopeEditor;
class ZOscillatorStepSequencerEditor;
class ZOscillatorViewer;
class ZValue;
class ZValueButton;
class ZValuePercents;
class ZValueSignalGeneratorShape;

class ZOscillatorEditor : public ZControl {
public:
  static constexpr int MenuPictureCount = ZOscillator::TypeCount;

  ZOscillatorEditor(ZControl& parent, const ZStringT<60>& id);
  // Over the owner's oscillator, which must outlive the editor.
  ZOscillatorEditor(ZControl& parent, const ZStringT<60>& id, ZOscillator& oscillator);
  ~ZOscillatorEditor() override;

  ZSet<char> DetectResizability() override { return ZSet<char>(char(3)); }
  // Mode update, the preset name, the base, then Actualise.
  void InitializeControl() override;
  // The knobs read their values again; mode update.
  void Actualise() override;
  // The help text followed by the documentation entry "F_SignalGenerator".
  void GetHelpInfo(ZXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  void PrepareGenerateDoc() override;
  // Documents the harmonics page, then returns to the normal mode.
  void ForwardGenerateDoc(ZDocumentationContext& context) override;
  // The base's state, then (unless a top-level window keeps no content
  // state, or the oscillator is an owner's) the oscillator under "value".
  bool SaveState(ZXmlItem& item) override;
  void LoadState(ZXmlItem& item) override;

  // Rebuilds the harmonic number labels 0..N of both graphs.
  void ActualiseHarmonicsAxisRenderer();
  // Renders at once, or with a parameter set asking for deferred rendering
  // queues the oscillator's update event once; then repaint and change.
  void RequestRender();
  // Shows the page of the oscillator's mode and marks its button.
  void UpdateMode();

  void OnPresetLoad(ZOnNotifyParams& params);
  void OnModeChange(ZOnClickParams& params);
  void OnConvertShapeToHarmonics(ZOnClickParams& params);
  void OnSetShape(ZOnClickParams& params);
  void OnMainShapeChange(ZOnNotifyParams& params);
  void OnEditEnvelope(ZOnClickParams& params);
  void OnEditEnvelopeDocumentation(ZOnItemParams<ZDocumentationContext*>& params);
  void OnEditStep(ZOnClickParams& params);
  void OnEditStepDocumentation(ZOnItemParams<ZDocumentationContext*>& params);
  void OnAdvancedSettings(ZOnClickParams& params);
  void OnAdvancedSettingsDocumentation(ZOnItemParams<ZDocumentationContext*>& params);
  void OnHarmonicsRandomizer(ZOnClickParams& params);
  void OnHarmonicsRandomizerDocumentation(ZOnItemParams<ZDocumentationContext*>& params);
  void OnHarmonicsRandomizerRandom(ZOnClickParams& params);
  void OnAdvancedShapeChange(ZOnNotifyParams& params);
  // Control held: phase reset; otherwise the shape menu.
  void OnContextMenu(ZOnClickParams& params);
  void OnContextMenuHandler(ZOnNotifyParams& params);
  void OnHarmonicsCountChange(ZOnNotifyParams& params);
  void OnHarmonicsChange(ZOnItemParams<int>& params);

  // The 8192-sample picture of base shape i for the shape menu (owned).
  ZBitmap* DrawMenuPicture(int i);

  ZContainer* ModeNormal = nullptr;
  ZContainer* ModeHarmonics = nullptr;
  ZButton* ModeShapeButton = nullptr;
  ZButton* ModeHarmonicsButton = nullptr;
  std::unique_ptr<ZBitmap> MenuPictures[MenuPictureCount];
  ZButton* ConvertToHarmonics = nullptr;
  ZOscillatorViewer* Viewer = nullptr;
  ZAlphaMask IconSine, IconRect, IconTriangle, IconSaw;
  ZOscillator* Oscillator = nullptr;
  std::unique_ptr<ZOscillator> OwnedOscillator;
  ZKnob* Shape = nullptr;
  ZKnob* CustomShapeDepth = nullptr;
  ZKnob* StepDepth = nullptr;
  ZKnob* Smooth = nullptr;
  std::unique_ptr<ZValueSignalGeneratorShape> ShapeValue;
  std::unique_ptr<ZValuePercents> CustomDepthValue, StepDepthValue, SmoothnessValue;

  struct HarmonicsPart {
    ZBarGraphHarmonics MagnitudesGraph;
    ZBarGraphHarmonics PhasesGraph;
    ZAxisRendererList Axis;
    ZGraphEditor* Magnitudes = nullptr;
    ZGraphEditor* Phases = nullptr;
  };
  std::unique_ptr<HarmonicsPart> Harmonics;

  std::unique_ptr<ZOscillatorEditorAdvanced> AdvancedWindow;
  std::unique_ptr<ZOscillatorEnvelopeEditor> CustomShapeEditor;
  std::unique_ptr<ZOscillatorStepSequencerEditor> StepSequencerEditor;
  std::unique_ptr<ZOscillatorEditorHarmonicsGenerator> HarmonicsGenerator;
  std::unique_ptr<ZMenu> ShapeMenu;

  ZValueButton* HarmonicsCount = nullptr;
  ZLayoutSwitch* Pages = nullptr;
  // The mode buttons' group value.
  int32 ModeButtonValue = 0;

private:
  // Null: an oscillator of its own.
  ZOscillatorEditor(ZControl& parent, const ZStringT<60>& id, ZOscillator* oscillator);
  void CreateGeneratorEditor(ZControl& parent, char singleRow);
  void CreateHarmonicsPage();
  // Stores a new secondary window with the change wiring, then shows it.
  template <class W>
  void Adopt(std::unique_ptr<W>& slot, W* window);
  template <class W>
  void Toggle(std::unique_ptr<W>& slot, W* (*make)(ZOscillatorEditor&));
  template <class W>
  void Recreate(std::unique_ptr<W>& slot, W* (*make)(ZOscillatorEditor&));
  void Document(ZWindow* window, ZDocumentationContext& context);
};
