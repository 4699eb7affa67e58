/*
 * Builds the controls for one oscillator and keeps them, the oscillator and its rendered cycle in
 * step. Knobs, count and bar graphs are bound straight to the oscillator's edited fields, so a new
 * value is already there when a handler runs. The handler then renders, either through
 * RequestRender or by InitializeByEdited followed by Initialize, repaints and reports the editor's
 * own change; a second handler passes the change on to the oscillator's matching event. Events
 * coming from the oscillator lead back to Actualise, which makes the controls read their values
 * again. The value objects and the harmonics part have to exist before the controls are built and
 * outlive them.
 */
#include "gui/shapes/ZOscillatorEditor.h"

#include <algorithm>
#include <cmath>

#include "core/ZGlobals.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "graphics/ZPolygon.h"
#include "gui/ZControlContent.h"
#include "gui/ZControlValue.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZSpacer.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZPanel.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/presets/ZPresetManager.h"
#include "gui/shapes/ZOscillatorEditorAdvanced.h"
#include "gui/shapes/ZOscillatorEditorHarmonicsGenerator.h"
#include "gui/shapes/ZOscillatorEnvelopeEditor.h"
#include "gui/shapes/ZOscillatorViewer.h"
#include "gui/shapes/ZStepSequencerEditor.h"
#include "gui/stml/ZDocumentation.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/values/ZValueNumber.h"
#include "gui/values/ZValueUnits.h"
#include "gui/views/ZMenu.h"
#include "plugin/ZParameterExtOscillator.h"
#include "plugin/ZParameterExtOscillatorAdvanced.h"

namespace {

using S = ZStringT<60>;

#include "gui/shapes/ZOscShapeIcons.inc"

// The control modifier among ZControl::GetButtons' bits.
constexpr int ControlModifier = 0x10;

ZStringT<60> Doc(const char* key) { return ZGlobalsInstance.LoadDocumentation(S(key)); }

}  // namespace

ZOscillatorEditor::ZOscillatorEditor(ZControl& parent, const ZStringT<60>& id)
    : ZOscillatorEditor(parent, id, nullptr) {}

ZOscillatorEditor::ZOscillatorEditor(ZControl& parent, const ZStringT<60>& id, ZOscillator& oscillator)
    : ZOscillatorEditor(parent, id, &oscillator) {}

// Both public constructors end here. The order matters: the oscillator first, then the values
// bound to its fields, then the harmonics part, and the controls that use all of these last.
ZOscillatorEditor::ZOscillatorEditor(ZControl& parent, const ZStringT<60>& id, ZOscillator* oscillator)
    : ZControl(parent, id) {
  ControlType = ZControlType::Display;
  // OwnedOscillator stays null when the caller brings an oscillator. SaveState and LoadState test
  // exactly that to decide whether the settings are theirs to handle.
  if (!oscillator) {
    OwnedOscillator = std::make_unique<ZOscillator>();
    oscillator = OwnedOscillator.get();
  }
  Oscillator = oscillator;
  ZOscillator& o = *Oscillator;
  ShapeValue = std::make_unique<ZValueSignalGeneratorShape>(ZTypeStorage<double>::Bind(o.EditedNormal.Value, 0));
  // The same position LoadState falls back to when a stored shape is not a number, so keep the two
  // equal.
  ShapeValue->Default = 5;
  // Binds a 0 to 1 setting to a percent value that edits it in place. The setting is taken by
  // reference, so it has to be a field that lives as long as the value does.
  auto percent = [](double& setting) {
    auto value = std::make_unique<ZValuePercents>(ZTypeStorage<double>::Bind(setting, 0), 0.0, 1.0);
    value->Default = 0;
    return value;
  };
  CustomDepthValue = percent(o.EditedNormal.EnvelopeDepth);
  StepDepthValue = percent(o.EditedNormal.StepDepth);
  SmoothnessValue = percent(o.EditedNormal.Smoothness);
  // CreateHarmonicsPage writes its graph editors and bar settings into this object, so it has to
  // be made before the controls.
  Harmonics = std::make_unique<HarmonicsPart>();
  CreateGeneratorEditor(parent, 0);
}

ZOscillatorEditor::~ZOscillatorEditor() {
  // The menu and the secondary windows were built over this editor and its oscillator, so they go
  // first, while both are still whole.
  ShapeMenu.reset();
  HarmonicsGenerator.reset();
  StepSequencerEditor.reset();
  CustomShapeEditor.reset();
  AdvancedWindow.reset();
  // The graph editors read their graphs while they go: the controls go
  // before the harmonics part.
  DestroyControls(0);
}

// Builds both pages and all wiring. With singleRow 0 the depth, smoothing and advanced boxes go
// into a nested container beside the shape box; any other value puts them directly into the same
// row as the shape.
void ZOscillatorEditor::CreateGeneratorEditor(ZControl&, char singleRow) {
  ZOscillator& o = *Oscillator;
  TabStop = false;
  IconSine.Load(OscShapeSine, int(sizeof OscShapeSine), true);
  IconRect.Load(OscShapeRect, int(sizeof OscShapeRect), true);
  IconTriangle.Load(OscShapeTriangle, int(sizeof OscShapeTriangle), true);
  IconSaw.Load(OscShapeSaw, int(sizeof OscShapeSaw), true);

  ZPresetManager& presets = o.PresetManager;
  presets.CreateCaptionButtonRandom(*this, true, true);
  presets.CreateCaptionButton(*this, 1, false, true, true);
  presets.CreateCaptionButtonsCopyPaste(*this);
  presets.OnChange.Add(this, &ZOscillatorEditor::OnPresetLoad);

  // When this is false the documentation handlers of the window buttons are not attached; the
  // buttons themselves work the same.
  const bool documented = ZWindows::EnableDocumentation != 2;

  // Mode buttons along the left edge.
  ZLayout* left = new ZLayoutLeft(*this);
  // The mode buttons share ModeButtonValue as their group value, and each carries its own number:
  // 0 for the normal page, 1 for the harmonics page. OnModeChange reads that number from the
  // clicked button, so a new button needs a value handled there and in UpdateMode.
  auto modeButton = [&](const char* id, int value, const char* text, const char* help) {
    auto* button = new ZButton(*this, S(id), ZContent());
    button->SetVerticalText(S(text), 1);
    button->SetFont(ZStdFont::Bold);
    button->SetValueStorage(&ModeButtonValue);
    button->SetSwitchedValue(value);
    button->SetHelpMessage(S(help));
    button->OnButtonClick.Add(this, &ZOscillatorEditor::OnModeChange);
    return button;
  };
  ModeShapeButton = modeButton(
      "ModeShape", 0, ZOscillatorMode::Names[0],
      "<name>Normal</name> button switches the generator into the normal mode, which lets you edit the shape of the "
      "oscillator. This is especially advantageous for low-frequency oscillators, where the shape matters even "
      "though it doesn't have any physical meaning.");
  left->Add(*ModeShapeButton);
  ConvertToHarmonics = new ZButton(*this, S("ConvertToHarmonics"), ZContent(ZStdIcon::down));
  ConvertToHarmonics->LayoutRatio.y = 0;
  ConvertToHarmonics->SetHelpMessage(
      S("<name><img icon=downthick> Convert</name> button converts the current shape into harmonic-based "
        "representation. Please note that since the number of harmonics is limited, the result will not perfectly "
        "resemble the original shape."));
  ConvertToHarmonics->OnButtonClick.Add(this, &ZOscillatorEditor::OnConvertShapeToHarmonics);
  left->Add(*ConvertToHarmonics);
  ModeHarmonicsButton = modeButton(
      "ModeHarmonics", 1, ZOscillatorMode::Names[1],
      "<name>Harmonics</name> button switches the generator into the harmonics mode, which lets you edit the levels "
      "and phases of individual harmonics. This is especially advantageous for high-frequency oscillators, hence "
      "sound generators.");
  left->Add(*ModeHarmonicsButton);

  Pages = new ZLayoutSwitch(*this);
  ModeNormal = new ZContainer(*this, S("ModeNormal"));
  ModeNormal->SetHelpMessage(Doc("F_SignalGenerator_Normal"));
  Pages->Add(*ModeNormal);

  auto* trackers = new ZContainer(*ModeNormal, S("Trackers"));
  ZLayout* trackersTop = new ZLayoutTop(*ModeNormal);
  trackersTop->Add(*trackers);
  ZLayout* trackersRow = new ZLayoutTop(*trackers);

  // Shape knob and the quick shapes.
  auto* shapeBox = new ZContainer(*trackers, S("Shape"));
  trackersRow->Add(*shapeBox);
  Shape = &shapeBox->CreateKnob(S("Shape"), S("Shape"), ShapeValue.get(), 0);
  Shape->LayoutPlacement = ZAlignment::Top;
  shapeBox->SetClientLayout(Shape);
  Shape->SetHelpMessage(
      S("<name>Shape</name> controls the main shape used by the signal generator. There are several predefined "
        "shapes: exponential, triangle, sine power 8, sine power 4, sine square, sine, harmonics, more harmonics, "
        "disharmonics, sine square root, sine 4 root, rectangle, rect-saw, saw, noise and mess. You can choose any "
        "of them or interpolate between any 2 adjacent shapes using this control."));
  // The first handler renders and repaints; the second hands the same notification to the
  // oscillator's event for listeners outside the editor. The other knobs are wired in the same
  // pair.
  Shape->OnChange.Add(this, &ZOscillatorEditor::OnMainShapeChange);
  Shape->OnChange.Add(&o.OnValueChange, &ZEvent<ZOnNotifyParams>::OnEvent);
  Shape->OnDoubleClick.Add(this, &ZOscillatorEditor::OnContextMenu);
  ZLayout* quick = new ZLayoutBottom(*shapeBox);
  const struct {
    const char* Id;
    double Position;
    ZAlphaMask* Icon;
  } shapes[] = {{"sin", ZOscillator::Sine, &IconSine},
                {"tri", ZOscillator::Triangle, &IconTriangle},
                {"rect", ZOscillator::Rectangle, &IconRect},
                {"saw", ZOscillator::Saw, &IconSaw}};
  // A button's switched value is its shape position rounded to a whole number, and OnSetShape
  // writes that number back as the shape. Only whole positions can be reached this way; the ones
  // between two shapes need the knob.
  for (const auto& s : shapes) {
    auto* button = new ZButton(*shapeBox, S(s.Id), ZContent(*s.Icon, ZStdColor::Shape));
    button->SetSwitchedValue(int32(std::lrint(s.Position)));
    button->OnButtonClick.Add(this, &ZOscillatorEditor::OnSetShape);
    quick->Add(*button);
  }

  ZControl* row = trackers;
  ZLayout* rowLayout = trackersRow;
  // row and rowLayout change together: the boxes below are created in row and placed by rowLayout,
  // so both have to refer to the same container.
  if (!singleRow) {
    auto* second = new ZContainer(*trackers, S());
    second->LayoutRatio.x = 0;
    trackersRow->Add(*second);
    row = second;
    rowLayout = new ZLayoutTop(*second);
  }

  // Builds one box with a depth knob and an Edit button under it, and returns the knob. The
  // forward argument is the oscillator event that hears of the knob's changes, click opens the
  // editing window and doc writes that window's documentation.
  auto depthBox = [&](const char* id, const char* knobId, const char* label, ZValue* value, const char* help,
                      ZEvent<ZOnNotifyParams>& forward, ZStdIcon::Enum icon, const char* editHelp,
                      void (ZOscillatorEditor::*click)(ZOnClickParams&),
                      void (ZOscillatorEditor::*doc)(ZOnItemParams<ZDocumentationContext*>&)) -> ZKnob* {
    auto* box = new ZContainer(*row, S(id));
    rowLayout->Add(*box);
    ZKnob* knob = &box->CreateKnob(S(knobId), S(label), value, 0);
    box->SetClientLayout(knob);
    knob->SetHelpMessage(S(help));
    knob->OnChange.Add(this, &ZOscillatorEditor::OnMainShapeChange);
    knob->OnChange.Add(&forward, &ZEvent<ZOnNotifyParams>::OnEvent);
    auto* edit = new ZButton(*box, S("edit"), ZContent(S("Edit"), icon, ZSide::Right));
    edit->SetHelpMessage(S(editHelp));
    edit->OnButtonClick.Add(this, click);
    if (documented) edit->OnForwardGenerateDoc.Add(this, doc);
    (new ZLayoutBottom(*box))->Add(*edit);
    return knob;
  };
  CustomShapeDepth = depthBox(
      "Custom", "CustomShapeDepth", "Custom", CustomDepthValue.get(),
      "<name>Custom</name> controls the amount of the custom shape that is blended into the main shape.",
      o.OnEnvelopeDepthChange, ZStdIcon::graph, "<name><img icon=graph> Edit</name> button shows the custom shape editor.",
      &ZOscillatorEditor::OnEditEnvelope, &ZOscillatorEditor::OnEditEnvelopeDocumentation);
  StepDepth = depthBox(
      "Step", "StepDepth", "Step", StepDepthValue.get(),
      "<name>Step</name> controls the amount of the step sequencer shape that is blended into the main shape "
      "(which has already been blended with the custom shape).",
      o.OnStepDepthChange, ZStdIcon::stepsequencer,
      "<name><img icon=analyse> Edit</name> button shows the step sequencer editor.", &ZOscillatorEditor::OnEditStep,
      &ZOscillatorEditor::OnEditStepDocumentation);

  Smooth = &row->CreateKnob(S("Smooth"), S("Smooth"), SmoothnessValue.get(), 0);
  Smooth->LayoutPlacement = ZAlignment::Top;
  rowLayout->Add(*Smooth);
  Smooth->SetHelpMessage(
      S("<name>Smooth</name> controls the amount of smoothing. Many shapes, especially those produced by the step "
        "sequencer, have rough jagged edges, which may be advantageous, but when used to modulate certain "
        "parameters, the output may be clicking or causing other artifacts. Smoothness helps it by smoothing the "
        "whole signal shape out and removing these rough edges."));
  Smooth->OnChange.Add(this, &ZOscillatorEditor::OnMainShapeChange);
  Smooth->OnChange.Add(&o.OnSmoothnessChange, &ZEvent<ZOnNotifyParams>::OnEvent);

  auto* advancedBox = new ZContainer(*row, S("Advanced"));
  rowLayout->Add(*advancedBox);
  auto* advanced = new ZButton(*advancedBox, S("Advanced"), ZContent(S("Advanced"), 24));
  advancedBox->SetClientLayout(advanced);
  advanced->SetHelpMessage(
      S("<name>Advanced</name> button displays an additional window with more advanced settings for "
        "post-processing the signal shape, such as harmonics or custom transformations."));
  advanced->OnButtonClick.Add(this, &ZOscillatorEditor::OnAdvancedSettings);
  if (documented) advanced->OnForwardGenerateDoc.Add(this, &ZOscillatorEditor::OnAdvancedSettingsDocumentation);
  ZLayout* advancedRow = new ZLayoutBottom(*advancedBox);
  auto* presetsButton = new ZButton(*advancedBox, S("Presets"), ZContent(ZStdIcon::presets));
  presetsButton->OnButtonClick.Add(&presets, static_cast<void (ZPresetManager::*)(ZOnClickParams&)>(
                                                 &ZPresetManager::OnSelectPreset));
  advancedRow->Add(*presetsButton);
  auto* randomize = new ZButton(*advancedBox, S("Randomize"), ZContent(ZStdIcon::randomize));
  randomize->OnButtonClick.Add(&presets, static_cast<void (ZPresetManager::*)(ZOnClickParams&)>(
                                             &ZPresetManager::OnRandomizeHandler));
  advancedRow->Add(*randomize);

  Viewer = new ZOscillatorViewer(*ModeNormal, S("Viewer"), o);
  Viewer->ControlType = ZControlType::NoBackground;
  Viewer->TabStop = false;
  Viewer->MinClientSize.y = 170;
  ModeNormal->SetClientLayout(Viewer);
  Viewer->OnChange.Add(this, &ZOscillatorEditor::OnMainShapeChange);
  Viewer->OnChange.Add(&o.OnPhaseChange, &ZEvent<ZOnNotifyParams>::OnEvent);
  Viewer->OnRightClick.Add(this, &ZOscillatorEditor::OnContextMenu);
  // The picture repaints when the oscillator reports a finished rendering or a moved position.
  // This is what shows the result when RequestRender only queued the work, since its own repaint
  // may come before the new cycle exists.
  o.OnRendered.AddAvoidDuplicates(Viewer, &ZControl::OnPerformInvalidate);
  o.OnPositionChange.AddAvoidDuplicates(Viewer, &ZControl::OnPerformInvalidate);

  for (ZKnob* knob : {Shape, CustomShapeDepth, StepDepth, Smooth}) knob->TabStop = false;
  // With a parameter set, each knob is registered as an editor of its matching parameter and then
  // brought to that parameter's present state. Without one the knobs edit the oscillator's fields
  // alone.
  if (ZParameterExtOscillator* set = o.ParameterSet) {
    auto bind = [](ZKnob& knob, auto& parameter) {
      parameter.RegisterEditor(knob);
      parameter.UpdateEditorState();
    };
    bind(*Shape, set->Shape);
    bind(*CustomShapeDepth, set->CustomMorph);
    bind(*StepDepth, set->StepSequencer);
    bind(*Smooth, set->Smoothness);
  }

  // The axis update and UpdateMode below use the graph editors and the ModeHarmonics page without
  // a null test, so the page has to be built before either runs.
  CreateHarmonicsPage();
  ActualiseHarmonicsAxisRenderer();

  // Changes made elsewhere, for example in a secondary window or by a parameter, reach the knobs
  // through these events. The editor's own forwarded events come back this way too, which is
  // harmless repetition because Actualise only reads values and repaints.
  ZEvent<ZOnNotifyParams>* changes[] = {&o.OnShapeNotify,     &o.OnShapeOperationsNotify, &o.OnStepSequencerNotify,
                                        &o.OnGeneratorNotify, &o.OnHarmonicsNotify,       &o.OnInvertChange,
                                        &o.OnPhaseChange,     &o.OnCustomSampleDepthChange,
                                        &o.Normal.CustomShape.OnChanged};
  for (ZEvent<ZOnNotifyParams>* event : changes) event->AddAvoidDuplicates(this, &ZControl::OnPerformActualise);
  UpdateMode();
}

void ZOscillatorEditor::CreateHarmonicsPage() {
  ZOscillator& o = *Oscillator;
  ModeHarmonics = new ZContainer(*this, S("ModeHarmonics"));
  ModeHarmonics->SetHelpMessage(Doc("F_SignalGenerator_Harmonics"));
  Pages->Add(*ModeHarmonics);
  ZLayout* left = new ZLayoutLeft(*ModeHarmonics);
  // The count is brought into 1 .. HarmonicCount before the value with that same range is bound to
  // it; a stored 0, for instance, becomes 1.
  o.Count = std::clamp(o.Count, int32(1), int32(ZOscillator::HarmonicCount));
  auto* count = new ZValueNumber<int, int, 1, 0>(ZTypeStorage<int>::Bind(o.Count, 0), 1, ZOscillator::HarmonicCount);
  count->Default = 32;
  count->Inc = 1;
  count->MaxInc = 10;
  HarmonicsCount = new ZValueButton(*ModeHarmonics, S("Harmonics"), count, 1);
  HarmonicsCount->LayoutBorder.x = 8;
  ModeHarmonics->CreateLabelForControl<ZLabel>(ZContent(S("Harmonics"), 24), *HarmonicsCount)->SetCenteredLabel();
  HarmonicsCount->OnChange.Add(this, &ZOscillatorEditor::OnHarmonicsCountChange);

  auto* spacer = new ZSpacer(*ModeHarmonics, S());
  spacer->ControlType = ZControlType::Empty;
  spacer->MinClientSize = ZVector2DT<int>(8, 8);
  left->Add(*spacer);

  const bool documented = ZWindows::EnableDocumentation != 2;
  auto* generator = new ZButton(*ModeHarmonics, S("Generator"), ZContent(S("Generator"), 24));
  generator->MinClientSize.x = 32;
  generator->SetHelpMessage(
      S("<name>Generator</name> button shows a powerful harmonics generator, which can create unlimited number of "
        "various timbres and even analyze a sample and extract harmonics from it."));
  generator->OnButtonClick.Add(this, &ZOscillatorEditor::OnHarmonicsRandomizer);
  if (documented) generator->OnForwardGenerateDoc.Add(this, &ZOscillatorEditor::OnHarmonicsRandomizerDocumentation);
  left->Add(*generator);
  auto* random = new ZButton(*ModeHarmonics, S("Random"), ZContent(ZStdIcon::randomize));
  random->SetHelpMessage(
      S("<name><img icon=randomize> Randomize</name> button selects random parameters for the harmonics generator, "
        "so you can use it to get a random sound character instantly. Hold <control>Ctrl</control> to slightly "
        "modify existing generator settings instead of completely changing them."));
  random->OnButtonClick.Add(this, &ZOscillatorEditor::OnHarmonicsRandomizerRandom);
  left->Add(*random);

  ZLayout* graphs = new ZLayoutVertical(*ModeHarmonics);
  // Sets up one bar graph over an array of the oscillator and returns its editor. The bars keep
  // pointers to the array and to the shared count, so values written there by the generator or a
  // conversion need only a repaint, and both graphs follow one count.
  auto graph = [&](const char* id, ZBarGraphHarmonics& bars, float* values, const char* name, const char* help,
                   ZEvent<ZOnItemParams<int>>& forward) {
    auto* editor = new ZGraphEditor(*ModeHarmonics, S(id));
    bars.Values = values;
    bars.Count = &o.Count;
    editor->AddGraph(bars, 1);
    editor->SetHelpMessage(S(help));
    bars.OnChange.Add(this, &ZOscillatorEditor::OnHarmonicsChange);
    bars.OnChange.Add(&forward, &ZEvent<ZOnItemParams<int>>::OnEvent);
    auto* label = new ZStatic(*editor, S("GraphName"), ZContent());
    label->SetVerticalText(S(name), 1);
    (new ZLayoutLeft(*editor))->Add(*label);
    graphs->Add(*editor);
    return editor;
  };
  Harmonics->Magnitudes = graph(
      "Magnitudes", Harmonics->MagnitudesGraph, o.EditedHarmonics.Magnitudes, "Level",
      "<name>Magnitudes graph</name> contains the levels of the individual harmonics. The highlighted bars are "
      "octaves, thus the 1st, 2nd, 4th, 8th harmonic etc.",
      o.OnMagnitudeChange);
  Harmonics->Phases = graph(
      "Phases", Harmonics->PhasesGraph, o.EditedHarmonics.Phases, "Phase",
      "<name>Phases graph</name> contains the phases of the individual harmonics. The highlighted bars are "
      "octaves, thus the 1st, 2nd, 4th, 8th harmonic etc.",
      o.OnMagnitudePhaseChange);
}

// --- Mode and rendering

void ZOscillatorEditor::UpdateMode() {
  // Any mode other than 0 marks the harmonics button, but the harmonics page is shown only for
  // exactly 1. Conversion is enabled in the normal mode alone, since it starts from the normal
  // shape.
  const int m = Oscillator->Mode;
  ModeButtonValue = m == 0 ? 0 : 1;
  ModeNormal->SetVisible(m == 0);
  ModeHarmonics->SetVisible(m == 1);
  ConvertToHarmonics->SetEnabled(m == 0);
  // ModeButtonValue was written directly, not through a click, so both buttons have to be told to
  // repaint: one loses its mark and the other gains it.
  ModeShapeButton->Invalidate();
  ModeHarmonicsButton->Invalidate();
}

void ZOscillatorEditor::RequestRender() {
  ZOscillator& o = *Oscillator;
  // Both conditions are needed for the deferred way; a parameter set that does not ask for it
  // still gets the immediate rendering. In the deferred case the cycle may still be the old one
  // when the change is reported below.
  if (o.ParameterSet && o.DeferredRender) {
    o.RequestRender(false);
  } else {
    o.InitializeByEdited();
    o.Initialize();
  }
  Invalidate();
  ExecuteOnChangeImmediately();
}

void ZOscillatorEditor::ActualiseHarmonicsAxisRenderer() {
  HarmonicsPart& h = *Harmonics;
  // The graphs let go of the label list while it is rebuilt and get it back when it is complete,
  // so neither can draw from a half-filled list.
  h.Magnitudes->XAxisRenderer = nullptr;
  h.Phases->XAxisRenderer = nullptr;
  // The count is limited again here because a preset or a conversion can set it without passing
  // through the bound value. The limit affects the labels only and leaves the oscillator's count
  // as it is.
  ZFillHarmonicsAxis(h.Axis, std::clamp(int(Oscillator->Count), 1, ZOscillator::HarmonicCount));
  h.Magnitudes->XAxisRenderer = &h.Axis;
  h.Phases->XAxisRenderer = &h.Axis;
  Invalidate();
}

// --- Handlers

void ZOscillatorEditor::OnPresetLoad(ZOnNotifyParams&) {
  // A preset may bring another harmonic count, so the labels are rebuilt before the controls are
  // refreshed. The Initialize that follows is the editor's own, not the oscillator's, so no
  // rendering is asked for here.
  ActualiseHarmonicsAxisRenderer();
  Initialize();
  ExecuteOnChangeImmediately();
}

void ZOscillatorEditor::OnModeChange(ZOnClickParams& params) {
  // A sender that is not a button has no switched value to read, so the click is ignored and the
  // mode stays.
  auto* button = dynamic_cast<ZButton*>(params.Control);
  if (!button) return;
  ZOscillator& o = *Oscillator;
  o.Mode = button->SwitchedValue == 1 ? ZOscillatorMode::Harmonics : ZOscillatorMode::Normal;
  // Renders at once, without regard to deferred rendering, because the oscillator now takes its
  // cycle from the other set of settings and the page about to appear should match it.
  o.InitializeByEdited();
  o.Initialize();
  UpdateMode();
  Initialize();
  ExecuteOnChangeImmediately();
}

void ZOscillatorEditor::OnConvertShapeToHarmonics(ZOnClickParams&) {
  Oscillator->ConvertShapeToHarmonics();
  // The analysis may change the harmonic count.
  ActualiseHarmonicsAxisRenderer();
  UpdateMode();
  Initialize();
  ExecuteOnChangeImmediately();
}

void ZOscillatorEditor::OnSetShape(ZOnClickParams& params) {
  auto* button = dynamic_cast<ZButton*>(params.Control);
  if (!button) return;
  ZOscillator& o = *Oscillator;
  // The switched value is the shape position itself: a button made for position 5 stores 5.0. This
  // bypasses the knob, which is why it is told to read its value again below.
  o.EditedNormal.Value = button->SwitchedValue;
  // With a parameter set nothing is rendered here, and the OnValueChange event below carries the
  // change to its listeners. Without one the cycle is rendered first, so listeners already find
  // the new shape.
  if (!o.ParameterSet) {
    o.InitializeByEdited();
    o.Initialize();
  }
  Shape->Actualise();
  Invalidate();
  o.OnValueChange.ExecuteImmediately(ZOnNotifyParams(params.Control));
  ExecuteOnChangeImmediately();
}

void ZOscillatorEditor::OnMainShapeChange(ZOnNotifyParams&) { RequestRender(); }

void ZOscillatorEditor::OnAdvancedShapeChange(ZOnNotifyParams&) { RequestRender(); }

void ZOscillatorEditor::OnHarmonicsChange(ZOnItemParams<int>&) { RequestRender(); }

void ZOscillatorEditor::OnHarmonicsCountChange(ZOnNotifyParams&) {
  ZOscillator& o = *Oscillator;
  // Unlike RequestRender this renders at once even when deferred rendering is asked for. The
  // labels are rebuilt afterwards because their number depends on the count just edited.
  o.InitializeByEdited();
  o.Initialize();
  ActualiseHarmonicsAxisRenderer();
  Invalidate();
  ExecuteOnChangeImmediately();
}

void ZOscillatorEditor::OnHarmonicsRandomizerRandom(ZOnClickParams& params) {
  ZOscillator& o = *Oscillator;
  // Holding Ctrl changes the generator's settings by an amount of 0.1 instead of 1.0. A click
  // without a sender counts as a plain one and gets 1.0.
  const bool fine = params.Control && (params.Control->GetButtons() & ControlModifier) != 0;
  o.RandomizeHarmonicGenerator(fine ? 0.1 : 1.0);
  // The generator writes into the same harmonic arrays the two bar graphs point to, so the repaint
  // below is enough to show the new bars. It has to run before InitializeByEdited, which would
  // otherwise take over the previous harmonics.
  o.HarmonicGenerator(o.EditedHarmonics);
  o.InitializeByEdited();
  o.RequestRender(true);
  Invalidate();
  ExecuteOnChangeImmediately();
}

// --- Secondary windows

template <class W>
void ZOscillatorEditor::Adopt(std::unique_ptr<W>& slot, W* window) {
  // Ownership is taken before anything else can throw, so a failure while wiring deletes the
  // window and leaves the slot as it was. Once stored, any change in the window comes back through
  // OnAdvancedShapeChange and renders the oscillator.
  std::unique_ptr<W> made(window);
  made->OnChange.Add(this, &ZOscillatorEditor::OnAdvancedShapeChange);
  slot = std::move(made);
  slot->Show();
}

template <class W>
void ZOscillatorEditor::Toggle(std::unique_ptr<W>& slot, W* (*make)(ZOscillatorEditor&)) {
  // The window is made on the first press and kept from then on, so hiding and showing it again
  // preserves its contents. This suits windows that stay valid while the oscillator changes;
  // compare Recreate.
  if (slot) {
    // The visibility test may also hold for a window with no area, so the size is checked as well.
    // A window 0 pixels wide counts as hidden, and the press shows it.
    if (slot->Size.x > 0 && slot->Size.y > 0 && slot->IsVisibleButMayBeEmpty())
      slot->Hide();
    else
      slot->Show();
    return;
  }
  Adopt(slot, make(*this));
}

template <class W>
void ZOscillatorEditor::Recreate(std::unique_ptr<W>& slot, W* (*make)(ZOscillatorEditor&)) {
  // Never reuses a window: the first press builds one, a second while it is showing destroys it,
  // and a third builds another. If the window was closed in the meantime, one press both drops the
  // old one and opens a fresh one.
  if (slot) {
    // Has to be read before Hide, after which the answer would be no and the press could never
    // just close the window.
    const bool showing = slot->Size.x > 0 && slot->Size.y > 0 && slot->IsVisibleButMayBeEmpty();
    slot->Hide();
    slot.reset();
    if (showing) return;
  }
  Adopt(slot, make(*this));
}

namespace {

// The Make functions return a new window that nobody owns yet. The caller must pass it on at once
// to Adopt or Document, which take the ownership.
ZOscillatorEditorAdvanced* MakeAdvanced(ZOscillatorEditor& e) {
  return new ZOscillatorEditorAdvanced(*e.Oscillator, e);
}
ZOscillatorEnvelopeEditor* MakeEnvelope(ZOscillatorEditor& e) { return new ZOscillatorEnvelopeEditor(e, *e.Oscillator); }
ZOscillatorStepSequencerEditor* MakeStep(ZOscillatorEditor& e) {
  return new ZOscillatorStepSequencerEditor(e, *e.Oscillator, &e);
}
ZOscillatorEditorHarmonicsGenerator* MakeGenerator(ZOscillatorEditor& e) {
  return new ZOscillatorEditorHarmonicsGenerator(*e.Oscillator, e);
}

}  // namespace

void ZOscillatorEditor::OnAdvancedSettings(ZOnClickParams&) { Toggle(AdvancedWindow, &MakeAdvanced); }

void ZOscillatorEditor::OnHarmonicsRandomizer(ZOnClickParams&) { Toggle(HarmonicsGenerator, &MakeGenerator); }

void ZOscillatorEditor::OnEditEnvelope(ZOnClickParams&) { Recreate(CustomShapeEditor, &MakeEnvelope); }

void ZOscillatorEditor::OnEditStep(ZOnClickParams&) { Recreate(StepSequencerEditor, &MakeStep); }

// Works on a window of its own, apart from the slots, so one the user has open is not disturbed.
// It is not wired to the editor's change handler and is deleted on leaving, also when the
// generation throws.
void ZOscillatorEditor::Document(ZWindow* window, ZDocumentationContext& context) {
  std::unique_ptr<ZWindow> temporary(window);
  temporary->GenerateDocWindow(context, S(), -1);
}

void ZOscillatorEditor::OnEditEnvelopeDocumentation(ZOnItemParams<ZDocumentationContext*>& params) {
  // Without a context there is nothing to write into, so the window is not even built; the three
  // handlers below do the same.
  if (params.Item) Document(MakeEnvelope(*this), *params.Item);
}

void ZOscillatorEditor::OnEditStepDocumentation(ZOnItemParams<ZDocumentationContext*>& params) {
  if (params.Item) Document(MakeStep(*this), *params.Item);
}

void ZOscillatorEditor::OnAdvancedSettingsDocumentation(ZOnItemParams<ZDocumentationContext*>& params) {
  if (params.Item) Document(MakeAdvanced(*this), *params.Item);
}

void ZOscillatorEditor::OnHarmonicsRandomizerDocumentation(ZOnItemParams<ZDocumentationContext*>& params) {
  if (params.Item) Document(MakeGenerator(*this), *params.Item);
}

// --- Shape menu

ZBitmap* ZOscillatorEditor::DrawMenuPicture(int i) {
  ZStyle* style = GetWindowStyle();
  // Width and height are made odd so that there is a true middle row. A height of 40 gives h 41,
  // mid 20 and amp 20: a sample of 1 lands on row 0 and one of -1 on row 40, the last. A height of
  // 41 gives the same numbers.
  const int w = (style ? style->ConvertStandardX(60) : 60) | 1;
  const int hPlain = style ? style->ConvertStandardY(40) : 40;
  const int h = hPlain | 1;
  const int mid = h / 2;
  const double amp = double(hPlain & ~1) / 2;
  auto bitmap = std::make_unique<ZBitmap>();
  bitmap->Create(ZVector2DT<int>(w, h));
  ZColor c = GetColor(ZStdColor::Shape);
  // Starts with the shape colour at zero alpha, so the picture is transparent wherever nothing is
  // drawn.
  bitmap->Fill(ZColor(c.R, c.G, c.B, 0));
  ZDrawerUsingStyle<ZDrawerToZBitmap> styled(this, GetControlState(), style);
  ZDrawerToZBitmap plain;
  // The styled drawer is used only when the window has a style; otherwise a plain one draws. Both
  // exist either way, so the reference stays valid to the end of the function.
  ZDrawerToZBitmap& drawer = style ? static_cast<ZDrawerToZBitmap&>(styled) : plain;
  drawer.Target = bitmap.get();
  const float* s = ZOscillator::Essentials[i];
  constexpr int n = ZOscillator::TableSize;
  // About a quarter of the colour's own opacity for the area under the curve: an alpha of 255
  // gives 256 / 4 = 64. The line on top is fully opaque.
  const ZColor fill(c.R, c.G, c.B, uint8((c.A + 1) / 4));
  ZPolygonT<ZVector2DT<double> > line;
  // The curve is one period of a repeating signal. It starts from the last sample at x 0 and
  // closes with the first sample at x w, so a jump at the seam, as in a saw, shows as an edge at
  // the border.
  line.Add(ZVector2DT<double>(0, mid - s[n - 1] * amp));
  for (int x = 0; x < w; ++x) {
    // Picks the nearest table sample for the column; the remainder wraps an index that rounds up
    // to n back to 0, so it never leaves the table.
    const double v = s[int(std::lrint(double(x) * n / w)) % n];
    const double y = mid - v * amp;
    line.Add(ZVector2DT<double>(x, y));
    const int ry = int(std::lrint(y));
    // Fills one column between the middle row and the curve. With mid and amp 20, a sample of 0.5
    // covers rows 10 to 20 and one of -0.5 rows 20 to 30; min and max keep the rectangle's top
    // above its bottom in both cases.
    drawer.FillRectangle(ZRectT<int>(x, std::min(mid, ry), x, std::max(mid, ry)), fill, ZColorOp::Overlay);
  }
  line.Add(ZVector2DT<double>(w, mid - s[0] * amp));
  ZLineParams params;
  params.Color = ZColor(c.R, c.G, c.B, 255);
  params.Width = 1;
  params.Op = ZColorOp::Overlay;
  drawer.PolyLineF(line, params, ZVector2DT<int>(0, 0));
  // The caller becomes the owner. Until here the bitmap is held by the unique_ptr, so it is freed
  // if drawing throws.
  return bitmap.release();
}

void ZOscillatorEditor::OnContextMenu(ZOnClickParams&) {
  ZOscillator& o = *Oscillator;
  // Serves both a double click on the shape knob and a right click on the picture. The phase is
  // written directly, so its event is raised by hand before rendering.
  if (GetButtons() & ControlModifier) {
    o.EditedNormal.Phase = 0;
    o.OnPhaseChange.ExecuteImmediately(ZOnNotifyParams(this));
    RequestRender();
    return;
  }
  ShapeMenu.reset();
  auto menu = std::make_unique<ZMenu>(*this, S("SignalTypeMenu"));
  menu->ColumnCount = 4;
  for (int i = 0; i < MenuPictureCount; ++i) {
    // Pictures are drawn when the menu first opens and kept for later openings, as each needs a
    // pass over a whole shape. The content refers to the kept bitmap, which therefore has to
    // outlive the menu.
    if (!MenuPictures[i]) MenuPictures[i].reset(DrawMenuPicture(i));
    ZContent content(S(ZOscillator::TypeNames[i]), *MenuPictures[i], ZSide::Bottom);
    content.GetData().SetBorderSize(ZVector2DT<int>(8, 8));
    content.GetData().Alignment = 25;
    // The item's number is the index of the shape, and OnContextMenuHandler takes the menu's
    // result as the shape position.
    menu->AddItem(new ZMenuItem(content, i));
  }
  menu->OnClose.Add(this, &ZOscillatorEditor::OnContextMenuHandler);
  // The close handler reads the result through ShapeMenu, so the menu has to be stored there
  // before it is shown.
  ShapeMenu = std::move(menu);
  ShapeMenu->ShowModal();
}

void ZOscillatorEditor::OnContextMenuHandler(ZOnNotifyParams&) {
  if (!ShapeMenu) return;
  const long long k = ShapeMenu->Result;
  // Results outside 0 .. 99 leave the oscillator untouched, with no event and no rendering.
  if (k < 0 || k > 99) return;
  ZOscillator& o = *Oscillator;
  // The highest position is TypeCount - 1, so a larger accepted result selects the last shape.
  // Choosing the current shape again writes nothing but still raises the event and renders.
  const double position = std::min(double(k), double(ZOscillator::TypeCount - 1));
  if (o.EditedNormal.Value != position) o.EditedNormal.Value = position;
  Shape->Actualise();
  o.OnValueChange.ExecuteImmediately(ZOnNotifyParams(this));
  RequestRender();
}

// --- Control operations

void ZOscillatorEditor::InitializeControl() {
  UpdateMode();
  Oscillator->PresetManager.UpdatePresetName();
  ZControl::InitializeControl();
  Actualise();
}

void ZOscillatorEditor::Actualise() {
  Invalidate();
  // The values may have been changed behind the knobs, by a preset, a menu or a loaded state, so
  // each reads its bound field again. Rendering is not asked for here; callers that changed
  // settings do that themselves.
  for (ZKnob* knob : {Shape, CustomShapeDepth, StepDepth, Smooth}) knob->Actualise();
  if (HarmonicsCount) HarmonicsCount->Actualise();
  Invalidate();
  UpdateMode();
}

void ZOscillatorEditor::GetHelpInfo(ZXmlItem& item) {
  S text(HelpMessage);
  // The general entry is added only to a help text that exists; without one the attribute is
  // written empty.
  if (text.GetLength() > 0) text << Doc("F_SignalGenerator");
  item.SetAttribute(HelpInfoInstanceAttribute, text);
}

void ZOscillatorEditor::PrepareGenerateDoc() {
  ZControl::PrepareGenerateDoc();
  ZOscillator& o = *Oscillator;
  // Puts the oscillator into a fixed demonstration state, so that the documented pictures do not
  // depend on what was being edited. The present settings are overwritten and not kept here. The
  // nonzero depths and smoothing make all three blends take part in the picture.
  o.SetDefault();
  o.EditedNormal.EnvelopeDepth = 0.25;
  o.EditedNormal.StepDepth = 0.25;
  o.EditedNormal.Smoothness = 0.5;
  o.InitializeByEdited();
  o.Initialize();
}

void ZOscillatorEditor::ForwardGenerateDoc(ZDocumentationContext& context) {
  ZOscillator& o = *Oscillator;
  // The conversion fills the harmonic graphs with the demonstration shape. The labels and the
  // visible page have to follow before the page is documented, and Actualise switches the page
  // through UpdateMode.
  o.ConvertShapeToHarmonics();
  ActualiseHarmonicsAxisRenderer();
  Actualise();
  ModeHarmonics->GenerateDoc(context, S("#"), 1);
  o.Mode = ZOscillatorMode::Normal;
  o.InitializeByEdited();
  o.Initialize();
  Actualise();
}

// --- Saved state

bool ZOscillatorEditor::SaveState(ZXmlItem& item) {
  const bool wrote = ZControl::SaveState(item);
  // Without an oscillator of its own, or as a top-level window that keeps no content state, the
  // editor adds nothing and returns the base's answer. Otherwise the result is true, because the
  // sub-item was written. LoadState has to keep the same condition.
  if ((IsTopLevel() && !SaveSubControlState) || !OwnedOscillator) return wrote;
  ZXmlStore store(item.GetSubItem(S("value")), ZXmlStore::Saving);
  Oscillator->Store(store);
  return true;
}

void ZOscillatorEditor::LoadState(ZXmlItem& item) {
  ZControl::LoadState(item);
  // An owner's oscillator is the owner's to store and load.
  if ((IsTopLevel() && !SaveSubControlState) || !OwnedOscillator) return;
  ZOscillator& o = *Oscillator;
  // The same Store function serves both directions; the mode given to the store decides whether it
  // reads or writes.
  ZXmlStore store(item.GetSubItem(S("value")), 0);
  o.Store(store);
  // A damaged state may name anything: the editor's four values and the
  // harmonic count come back inside their ranges (not a number: default).
  const auto into = [](double& v, double lo, double hi, double fallback) {
    // The test for not a number has to come first: clamp compares with less-than, which is false
    // for such a value, and would hand it back unchanged. A depth of 3.5 becomes 1, and a shape
    // that is not a number becomes 5.
    v = std::isnan(v) ? fallback : std::clamp(v, lo, hi);
  };
  into(o.EditedNormal.Value, 0, ZOscillator::TypeCount - 1, 5);
  into(o.EditedNormal.EnvelopeDepth, 0, 1, 0);
  into(o.EditedNormal.StepDepth, 0, 1, 0);
  into(o.EditedNormal.Smoothness, 0, 1, 0);
  o.Count = std::clamp(o.Count, int32(1), int32(ZOscillator::HarmonicCount));
  // Rendering waits until all values are back in range, so the oscillator never builds a cycle
  // from the raw ones. The labels and knobs follow last, since they read the corrected count and
  // settings.
  o.InitializeByEdited();
  o.Initialize();
  ActualiseHarmonicsAxisRenderer();
  Actualise();
}
