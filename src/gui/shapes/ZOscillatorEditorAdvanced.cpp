/*
 * Builds the controls of one oscillator's advanced window and ties them to the oscillator's own
 * fields, so an edit takes effect without a confirming step. The constructor makes the window,
 * attaches the presets, then fills two columns and a full-width panel from the Build methods.
 * Edits travel by two routes: the switches, the fundamental and the graphs render through
 * OnActualiseImmediate, while the knobs and the harmonics 2 to 8 raise the oscillator's event for
 * that parameter. Loading a preset and loading or clearing a sample replace settings behind the
 * controls, so these paths end in AfterCustomSampleChange, which brings the window back in step.
 */
#include "gui/shapes/ZOscillatorEditorAdvanced.h"

#include <cstdint>

#include "audiofiles/ZAudioBuffer.h"
#include "core/ZException.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControlContent.h"
#include "gui/ZControlValue.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZLayoutGrid.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZPanel.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/shapes/ZActualiseTree.h"
#include "gui/shapes/ZEnvelopeEditorControl.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/values/ZValueUnits.h"

namespace {

using S = ZStringT<60>;

// The oscillator's flags are bools and chars of one byte; the controls bind
// one-byte storages and write only 0 and 1 into them.
ZTypeStorage<char, char> ZAdvancedFlag(bool& flag) { return ZTypeStorage<char, char>::Bind(reinterpret_cast<char&>(flag), 0); }
// Overload resolution picks this version for char fields, which need no cast, so callers pass a
// flag without caring which of the two types it has.
ZTypeStorage<char, char> ZAdvancedFlag(char& flag) { return ZTypeStorage<char, char>::Bind(flag, 0); }

// A number of the oscillator with its range and default, the knob's arc
// starting at origin (a ratio of the range).
template <class V>
V* ZAdvancedValue(double& setting, double min, double max, double defaultValue, double origin) {
  // The value is bound to the caller's double, not to a copy. The setting must therefore outlive
  // the control; passing a local variable would leave the knob writing into dead stack memory.
  auto* value = new V(ZTypeStorage<double>::Bind(setting, 0), min, max);
  // Default is in the setting's own units, Origin is not: on a range of -1..1 an origin of 0.5
  // starts the arc at -1 + 0.5 * 2 = 0, the middle of a bipolar knob.
  value->Default = defaultValue;
  value->Origin = origin;
  return value;
}

// Makes the ids of the harmonic buttons. For harmonic 3 an empty suffix gives "3" and the suffix
// "phase" gives "3phase", so the two buttons of a harmonic stay distinct within their panel.
S ZAdvancedNumbered(int n, const char* suffix) {
  S text;
  text.InitializeInt(n);
  text << S(suffix);
  return text;
}

}  // namespace

ZOscillatorEditorAdvanced::ZOscillatorEditorAdvanced(ZOscillator& oscillator, ZOscillatorEditor& editor)
    : ZWindow(ZDialogRoot(editor), S("SignalGenerator_AdvancedSettings")), Oscillator(&oscillator) {
  // An editor that is the module's root is not passed on here; the window then gets null in place
  // of the editor.
  MakeWindow(editor.IsModuleRoot ? nullptr : &editor, S("Advanced settings"), 1, ZVector2DT<int>(0, 0),
             ZVector2DT<int>(1, 1), 0);
  SetCaptionType(ZCaptionType::Normal);
  // The controls show the oscillator's settings: a window state of another
  // time or oscillator must not write into them. Only the place is kept.
  SaveSubControlState = false;
  MinClientSize.x = 300;
  CreateCloseButton(ZContent());

  // The window is also passed as the object that handles the presets, so saving and recalling run
  // through SavePreset and LoadPreset below, which exchange oscillator settings instead of control
  // states.
  PresetManager.Initialize(*this, S("ShapeAdvancedSettings"), this, S());
  PresetManager.CreateCaptionButtonRandom(*this, true, true);
  PresetManager.CreateCaptionButton(*this, 1, false, true, true);
  PresetManager.CreateCaptionButtonsCopyPaste(*this);

  // Children: the window's base deletes them when a later step throws.
  auto* left = new ZContainer(*this, S("Left"));
  auto* right = new ZContainer(*this, S("Right"));
  ZLayoutSide* columns = new ZLayoutTop(*this);
  columns->Add(*left);
  columns->Add(*right);
  // The order of these calls is the order of the panels within a column, because AddPanel appends
  // one top layout per panel. BuildTransformations comes last and takes the client area that the
  // columns leave.
  BuildSettings(*left);
  BuildCustomSample(*left);
  BuildShape(*left);
  BuildHarmonics(*right);
  BuildPostProcessing(*right);
  BuildTransformations();

  // Registered once the controls exist, since the reaction to this event refreshes them. The
  // duplicate check keeps one notification from refreshing the window twice.
  oscillator.OnShapeOperationsNotify.AddAvoidDuplicates(this, &ZControl::OnPerformActualise);
  // Has to follow BuildCustomSample, which fills this list; on an empty list the call would have
  // no control to switch, and "Depth" and "Clear" would start enabled without a sample.
  CustomSampleControls.SetEnabled(oscillator.Normal.CustomSampleAvailable);
}

// PresetManager is a member, while the controls are children held by the ZWindow base. Members are
// destroyed before base classes, which gives the order the header promises without any code here.
ZOscillatorEditorAdvanced::~ZOscillatorEditorAdvanced() = default;

// Adds a captioned panel below the earlier ones of a column. With columns 0 the panel gets no grid
// and the caller arranges it, as BuildCustomSample does.
ZPanel& ZOscillatorEditorAdvanced::AddPanel(ZControl& column, const char* id, const char* caption, int columns,
                                            const char* help) {
  auto* panel = new ZPanel(column, S(id), 1);
  (new ZLayoutTop(column))->Add(*panel);
  panel->SetCaption(S(caption), ZCaptionType::Normal);
  panel->SetHelpMessage(S(help));
  // The grid attaches itself to the panel, so no pointer is kept. BuildSettings and BuildHarmonics
  // fetch it as the last entry of panel.Layouts; another layout added after it here would make
  // them pick the wrong one.
  if (columns > 0) new ZLayoutGrid(*panel, columns);
  return *panel;
}

void ZOscillatorEditorAdvanced::BuildSettings(ZControl& left) {
  ZOscillator& o = *Oscillator;
  ZPanel& panel = AddPanel(left, "Settings", "Settings", 2,
                           "<name>Settings panel</name> contains some global settings of the oscillator.");
  ZLayout& grid = *panel.Layouts[panel.Layouts.GetCount() - 1];
  // The check boxes are created directly, so they must be put into the grid by hand. The helper
  // connects no event: a caller that wants a render on change has to attach it to the returned
  // box.
  auto box = [&](const char* id, const char* text, ZTypeStorage<char, char> state, const char* help) {
    auto* check = new ZCheckBox(panel, S(id), ZContent(text), state);
    check->SetHelpMessage(S(help));
    grid.Add(*check);
    return check;
  };
  ZCheckBox* normalize =
      box("Normalize", "Normalize", ZAdvancedFlag(o.Normalize),
          "<name>Normalize</name> switch enables normalization to -1..+1. It is generally desirable since even if "
          "you draw a custom shape, you usually want it to have the full range. You may want to disable it if you "
          "want to create some custom shapes, where the level actually matters.");
  ZCheckBox* invert = box("Invert", "Invert", ZAdvancedFlag(o.Invert),
                          "<name>Invert</name> switch simply inverts the output shape vertically.");
  ZCheckBox* crossfading =
      box("Crossfading", "Enable crossfading", ZAdvancedFlag(o.InterpolateShapeChanges),
          "<name>Enable crossfading</name> enables interpolation between shapes when the shape is changing. This "
          "requires more CPU, but can avoid zipper noise when the shape is being modulated for example.");
  // The box is made only if a position is known when the window opens; a position that appears
  // later does not add it. A relaxed load is enough because no other data is read on the strength
  // of this value. The flag is a static member, so the switch applies to all oscillators at once,
  // and it is left out of the render loop below.
  if (o.HighlightPosition.load(std::memory_order_relaxed) >= 0)
    box("Position", "Show position", ZAdvancedFlag(ZOscillator::ShowHighlightPosition),
        "<name>Show position</name> makes the editor display a position indicator.");
  ZCheckBox* interpolate10 =
      box("Interpolate10", "Interpolate between 1 and 0", ZAdvancedFlag(o.Interpolate10),
          "<name>Interpolate between 1 and 0</name> smoothens the discontinuity between 1 and 0 values, which is "
          "inevitable for shapes such as saw or rect for example. However when this is a high frequency oscillator "
          "(HFO), this discontinuity is what creates the highest frequencies, so it is actually desirable. When "
          "using it as an LFO, you may also want the discontinuity in some extreme cases.");
  // These four alter the rendered shape, so a click renders at once.
  for (ZCheckBox* check : {normalize, invert, crossfading, interpolate10})
    check->OnChange.Add(this, &ZOscillatorEditorAdvanced::OnActualiseImmediate);
  // Invert additionally raises an oscillator event. Its target is the event's own OnEvent, which
  // passes the notification on to whoever listens there.
  invert->OnChange.Add(&o.OnInvertChange, &ZEvent<ZOnNotifyParams>::OnEvent);
}

void ZOscillatorEditorAdvanced::BuildCustomSample(ZControl& left) {
  ZOscillator& o = *Oscillator;
  ZPanel& panel = AddPanel(
      left, "CustomSample", "Custom sample", 0,
      "<name>Custom sample panel</name> contains parameters of the custom sample that you can load and mix with "
      "the other sources. Do NOT confuse this with a sampler, the custom sample is taken as one period of the "
      "waveform. It can be used for creative effects and it can be used to import a custom waveform. The custom "
      "sample is then stored with limited precision within the settings, so the sample does not need to be kept "
      "on the system, but note that these settings may be quite large. To limit the space required by the "
      "settings, the sample is stored only if the depth is not 0%, meaning only if the sample is actually used.");
  // The setting runs from 0 to 1 and is shown as 0% to 100%; the arc starts at the lower end
  // because the range has no negative half.
  ZKnob& depth =
      panel.CreateLabelKnob(ZContent(S("Depth"), ZValue::TextContentFlags), S("Depth"),
                            ZAdvancedValue<ZValuePercents>(o.EditedNormal.CustomSampleDepth, 0, 1, 0, 0), 1);
  depth.SetHelpMessage(
      S("<name>Depth</name> controls the amount of custom sample mix. 0% means the sample is not used even if "
        "there actually is one loaded. 100% means the sample completely overrides the basic shape, custom shape, "
        "step sequencer... However, transformations are still performed on the sample."));
  // Two listeners: the window forwards the change as its own, and the oscillator's depth event
  // fires. OnActualiseImmediate is not attached, so a reaction in the oscillator depends on the
  // listeners of that event.
  depth.OnChange.Add(this, &ZControl::OnChangeForward);
  depth.OnChange.Add(&o.OnCustomSampleDepthChange, &ZEvent<ZOnNotifyParams>::OnEvent);

  ZLayout* row = new ZLayoutBottom(panel);
  auto* load = new ZButton(panel, S("Load"), ZContent("Load sample"));
  load->SetHelpMessage(S("<name>Load sample</name> button displays a file selection window, which lets you select "
                         "the custom sample file."));
  load->OnButtonClick.Add(this, &ZOscillatorEditorAdvanced::OnLoadCustomSample);
  auto* clear = new ZButton(panel, S("Clear"), ZContent("Clear sample"));
  clear->SetHelpMessage(S("<name>Clear sample</name> button removes the custom sample if it has been loaded."));
  clear->OnButtonClick.Add(this, &ZOscillatorEditorAdvanced::OnClearCustomSample);
  row->Add(*load);
  row->Add(*clear);
  // "Load sample" is deliberately absent from this list: it has to stay usable when there is no
  // sample, or none could ever be loaded.
  CustomSampleControls.Add(&depth);
  CustomSampleControls.Add(clear);
}

void ZOscillatorEditorAdvanced::BuildShape(ZControl& left) {
  ZOscillator::ParameterSetNormal& set = Oscillator->EditedNormal;
  ZPanel& panel = AddPanel(
      left, "Shape", "Shape", 4,
      "<name>Shape panel</name> contains parameters performing various transformations on the signal shape. "
      "Please note that most transformation require a significant amount of CPU resources, so you should not "
      "automate or modulate the signal shape if you are using them.");
  // One row ties a setting to the event that announces it, so a knob cannot report under another
  // parameter's event as long as its row is right.
  struct Knob {
    const char* Id;
    const char* Label;
    double* Setting;
    ZEvent<ZOnNotifyParams>* Event;
  };
  // The table holds addresses inside this window's oscillator, so it is built on each call and
  // cannot be static: a second window would otherwise edit the first one's oscillator.
  const Knob knobs[] = {{"Phase", "Phase", &set.Phase, &Oscillator->OnPhaseChange},
                        {"Skew", "Skew", &set.Skew, &Oscillator->OnSkewChange},
                        {"FullSkew", "Full skew", &set.FullSkew, &Oscillator->OnFullSkewChange},
                        {"Halve", "Halve", &set.Halve, &Oscillator->OnHalveChange}};
  for (const Knob& k : knobs) {
    // Phase is recognised by its address and is the one shown in degrees. The cast is needed
    // because the two branches yield unrelated pointer types, and the conditional operator needs
    // one of them to be the common base. All four ranges are -1..1 with the arc starting at 0.
    ZValue* value = k.Setting == &set.Phase
                        ? static_cast<ZValue*>(ZAdvancedValue<ZValueDegrees01>(*k.Setting, -1, 1, 0, 0.5))
                        : ZAdvancedValue<ZValuePercentsCO>(*k.Setting, -1, 1, 0, 0.5);
    ZKnob& knob = panel.CreateLabelKnob(ZContent(S(k.Label), ZValue::TextContentFlags), S(k.Id), value, 1);
    knob.OnChange.Add(this, &ZControl::OnChangeForward);
    knob.OnChange.Add(k.Event, &ZEvent<ZOnNotifyParams>::OnEvent);
  }
}

void ZOscillatorEditorAdvanced::BuildHarmonics(ZControl& right) {
  ZOscillator& o = *Oscillator;
  ZPanel& panel = AddPanel(right, "Harmonics", "Harmonics", 3,
                           "<name>Harmonics panel</name> lets you add separate harmonics of the original signal.");
  auto& grid = static_cast<ZLayoutGrid&>(*panel.Layouts[panel.Layouts.GetCount() - 1]);
  // n is the harmonic's number as shown to the user. The arrays begin with harmonic 2, hence the
  // index n - 2: harmonic 2 is element 0, and the last pass, n = ShapeHarmonicCount + 1, reaches
  // element ShapeHarmonicCount - 1.
  for (int n = 1; n <= ZOscillator::ShapeHarmonicCount + 1; ++n) {
    const S number = ZAdvancedNumbered(n, "");
    // The fundamental is a field of its own in Normal, whereas the added harmonics are in
    // EditedNormal. It defaults to 1, the others to 0, so by default only the original signal
    // sounds.
    double& level = n == 1 ? o.Normal.Fundamental : o.EditedNormal.Harmonic[n - 2];
    auto* levelButton =
        new ZValueButton(panel, number, ZAdvancedValue<ZValuePercentsCO>(level, -1, 1, n == 1 ? 1 : 0, 0.5), 1);
    panel.CreateLabelForControl<ZLabel>(ZContent(number), *levelButton);
    levelButton->OnChange.Add(this, &ZControl::OnChangeForward);
    // The fundamental has no phase button. Skipping one field fills its place in the three-column
    // grid, so that the next label starts a new row. It also gets no tag, because the harmonic
    // events count from harmonic 2, and renders directly instead.
    if (n == 1) {
      levelButton->OnChange.Add(this, &ZOscillatorEditorAdvanced::OnActualiseImmediate);
      grid.OmitOneField();
      continue;
    }
    auto* phaseButton = new ZValueButton(
        panel, ZAdvancedNumbered(n, "phase"),
        ZAdvancedValue<ZValueDegrees01>(o.EditedNormal.HarmonicPhase[n - 2], 0, 1, 0, 0), 1);
    grid.Add(*phaseButton);
    // Level and phase share one number: harmonic 5 gives 2 * 3 = 6 for its level and 7 for its
    // phase. OnShapeHarmonicChangeHandler splits it again, so both places must change together.
    const intptr_t tag = 2 * (n - 2);
    // The pointer-sized tag carries the number itself, not an address; it must never be
    // dereferenced.
    levelButton->Tags.SetReference(HarmonicTag, reinterpret_cast<void*>(tag));
    phaseButton->Tags.SetReference(HarmonicTag, reinterpret_cast<void*>(tag + 1));
    phaseButton->OnChange.Add(this, &ZControl::OnChangeForward);
    for (ZValueButton* button : {levelButton, phaseButton})
      button->OnChange.Add(this, &ZOscillatorEditorAdvanced::OnShapeHarmonicChangeHandler);
  }
}

void ZOscillatorEditorAdvanced::BuildPostProcessing(ZControl& right) {
  ZOscillator& o = *Oscillator;
  ZOscillator::ParameterSetNormal& set = o.EditedNormal;
  ZPanel& panel = AddPanel(right, "PostProcessing", "Post-processing", 4,
                           "<name>Post-processing panel</name> lets you post-process the shape after all the "
                           "previous generator items.");
  auto* wrap = new ZCaptionButton(S("Wrap"), ZContent("Wrap"), 1, ZAdvancedFlag(set.PostWrap));
  panel.AddUserCaptionButton(wrap);
  auto* enable = new ZCaptionButtonEnable(ZAdvancedFlag(set.PostEnable), &panel, 1, ZContent("Enable"));
  panel.AddUserCaptionButton(enable);
  // A braced list in a range-for needs elements of one type, so the derived button is cast to its
  // base. Both switches share OnCaptionSwitch, which announces the change and renders.
  for (ZCaptionButton* button : {wrap, static_cast<ZCaptionButton*>(enable)})
    button->OnClick.Add(this, &ZOscillatorEditorAdvanced::OnCaptionSwitch);

  ZKnob& offset = panel.CreateLabelKnob(ZContent(S("Offset"), ZValue::TextContentFlags), S("Offset"),
                                        ZAdvancedValue<ZValuePercentsCO>(set.PostAdd, -1, 1, 0, 0.5), 1);
  // Unlike Offset, which is bipolar and rests at 0, Scale runs from 0 to 10 and defaults to 1,
  // that is 100%, a tenth of the way up its range.
  ZKnob& scale = panel.CreateLabelKnob(ZContent(S("Scale"), ZValue::TextContentFlags), S("Scale"),
                                       ZAdvancedValue<ZValuePercents>(set.PostScale, 0, 10, 1, 0), 1);
  offset.OnChange.Add(this, &ZControl::OnChangeForward);
  offset.OnChange.Add(&o.OnPostAddChange, &ZEvent<ZOnNotifyParams>::OnEvent);
  scale.OnChange.Add(this, &ZControl::OnChangeForward);
  scale.OnChange.Add(&o.OnPostScaleChange, &ZEvent<ZOnNotifyParams>::OnEvent);
}

void ZOscillatorEditorAdvanced::BuildTransformations() {
  ZOscillator& o = *Oscillator;
  auto* panel = new ZPanel(*this, S("Transformations"), 1);
  panel->SetCaption(S("Transformations"), ZCaptionType::Normal);
  panel->Collapsable = true;
  SetClientLayout(panel);
  ZLayout* row = new ZLayoutHorizontal(*panel);
  struct Graph {
    const char* Id;
    const char* Caption;
    ZEnvelope* Envelope;
    bool* Enabled;
    const char* Help;
  };
  // Both the curves and their flags are taken from Normal, not from EditedNormal as in the other
  // panels, so these edits do not pass through the edited set.
  const Graph graphs[] = {
      {"Transform", "Shape", &o.Normal.Transform, &o.Normal.TransformEnable,
       "<name>Shape transformation graph</name> lets you perform arbitrary modification of the graph shape. "
       "Basically this graph lets you modify the shape \"in time\". The Y axis represents the position in the "
       "source signal related to the position in the target signal. The best way to check what it does is simply "
       "to try it."},
      {"AmplitudeTransform", "Amplitude", &o.Normal.AmplitudeTransform, &o.Normal.AmplitudeTransformEnable,
       "<name>Amplitude transformation graph</name> lets you perform arbitrary modification of the graph "
       "amplitude. Basically this graph lets you modify the shape's level, vertical axis. The X axis represents "
       "the original values, the Y axis defines the resulting values. The best way to check what it does is "
       "simply to try it."}};
  // The end of the loop body chooses the member to fill by comparing the envelope's address, not
  // the row number, so the rows may be reordered freely.
  for (const Graph& g : graphs) {
    auto* control = new ZEnvelopeEditorControl(*panel, S(g.Id), g.Envelope, 220, 0);
    control->SetCaption(S(g.Caption), ZCaptionType::Small);
    control->SetHelpMessage(S(g.Help));
    auto* enable = new ZCaptionButtonEnable(ZAdvancedFlag(*g.Enabled), control, 1, ZContent("Enable"));
    control->AddUserCaptionButton(enable);
    enable->OnClick.Add(this, &ZOscillatorEditorAdvanced::OnCaptionSwitch);
    // The window's own change is announced and the curve is rendered; with the first listener
    // alone the shape would stay as it was.
    control->OnChange.Add(this, &ZControl::OnChangeForward);
    control->OnChange.Add(this, &ZOscillatorEditorAdvanced::OnActualiseImmediate);
    row->Add(*control);
    (g.Envelope == &o.Normal.Transform ? Transform : AmplitudeTransform) = control;
  }
  // Nothing to edit while both are off: the panel starts folded.
  if (!o.Normal.TransformEnable && !o.Normal.AmplitudeTransformEnable)
    panel->SetCollapsed(ZTypeStorage<char, char>(1, 1));
}

// When the base step is cancelled, the function returns before the oscillator has written anything
// into item.
bool ZOscillatorEditorAdvanced::SavePreset(ZXmlItem& item, int kind, ZControl& control, char flags,
                                           const ZStringT<60>& name) {
  if (!ZPresetBase::SavePreset(item, kind, control, flags, name)) return false;
  ZXmlStore store(item, ZXmlStore::Saving);
  // The same function stores and loads; the mode given to the ZXmlStore decides the direction.
  // Here it must be Saving, or the current settings would be read from the item.
  Oscillator->StoreAdvancedSettings(store);
  return true;
}

// There is no false result: a failure leaves as an exception, and then neither the render nor the
// refresh below takes place.
bool ZOscillatorEditorAdvanced::LoadPreset(ZXmlItem& item, ZControl*) {
  ZXmlStore store(item, 0);
  Oscillator->StoreAdvancedSettings(store);
  // The same pair as in OnActualiseImmediate, in the same order: the edited settings are taken
  // over first and then rendered.
  Oscillator->InitializeByEdited();
  Oscillator->Initialize();
  // A preset may bring a custom sample or remove it, so the sample controls are refreshed after
  // the oscillator has settled.
  AfterCustomSampleChange();
  return true;
}

void ZOscillatorEditorAdvanced::Actualise() {
  ZControl::Actualise();
  ZActualiseTree(*this);
}

// The parameter is not used, which lets the sample handlers call this directly with a notification
// made on the spot.
void ZOscillatorEditorAdvanced::OnActualiseImmediate(ZOnNotifyParams&) {
  Oscillator->InitializeByEdited();
  Oscillator->Initialize();
}

void ZOscillatorEditorAdvanced::AfterCustomSampleChange() {
  // Reads the flag from the oscillator, so callers must have finished loading or clearing before
  // they come here.
  CustomSampleControls.SetEnabled(Oscillator->Normal.CustomSampleAvailable);
  Initialize();
  ExecuteOnChange();
}

void ZOscillatorEditorAdvanced::OnLoadCustomSample(ZOnClickParams&) {
  ZGuard(
      "ZOscillatorEditorAdvanced::OnLoadCustomSample",
      [&] {
        // The file is read into a local buffer. On cancel or a failed read the oscillator has not
        // been touched yet.
        ZAudioBuffer buffer;
        if (!ZFileDialog::BrowseForAudioFile(*this, buffer, S("Load a custom sample"), S("AudioFileAnalysis"),
                                             nullptr, S("/")))
          return;
        Oscillator->LoadCustomSample(buffer);
        ZOnNotifyParams params(this);
        // Render first, refresh second: AfterCustomSampleChange then shows the state that belongs
        // to the new sample.
        OnActualiseImmediate(params);
        AfterCustomSampleChange();
      },
      [&](const ZException& e) { ZShowError(*this, ZContent(e.GetMessage()), S()); });
}

void ZOscillatorEditorAdvanced::OnClearCustomSample(ZOnClickParams&) {
  ZGuard(
      "ZOscillatorEditorAdvanced::OnClearCustomSample",
      [&] {
        // Same sequence as after loading; at its end "Depth" and "Clear" are disabled if the
        // oscillator no longer holds a sample.
        Oscillator->ClearCustomSample();
        ZOnNotifyParams params(this);
        OnActualiseImmediate(params);
        AfterCustomSampleChange();
      },
      [&](const ZException& e) { ZShowError(*this, ZContent(e.GetMessage()), S()); });
}

void ZOscillatorEditorAdvanced::OnShapeHarmonicChangeHandler(ZOnNotifyParams& params) {
  ZControl* control = params.GetControl();
  // A notification without a control carries no tag, so there is no harmonic to report.
  if (!control) return;
  // Undoes the numbering of BuildHarmonics: tag 7 gives item 7 / 2 = 3, which is harmonic 5, and
  // the remainder 1 selects the phase event. Tag 6 gives the same item with the level event.
  const int tag = int(reinterpret_cast<intptr_t>(control->Tags.Get(HarmonicTag)));
  ZOnItemParams<int> item(tag / 2, control);
  if (tag % 2)
    Oscillator->OnHarmonicPhaseChange.ExecuteImmediately(item);
  else
    Oscillator->OnHarmonicChange.ExecuteImmediately(item);
}

// The click's parameters are accepted by OnActualiseImmediate as a plain notification, so no new
// object is needed.
void ZOscillatorEditorAdvanced::OnCaptionSwitch(ZOnItemParams<ZCaptionButton*>& params) {
  ExecuteOnChange();
  OnActualiseImmediate(params);
}
