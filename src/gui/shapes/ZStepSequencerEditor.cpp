/*
 * Opens a window over the caller's step count and values and edits them in place, so no copy has
 * to be carried back when it closes. The constructor binds the knobs and the graph to that memory,
 * and Build then connects the events, takes the Cancel backup and makes the controls. A step drawn
 * in the graph is written by the graph and reported through OnStepChange. Presets, random fills,
 * Cancel and the base button write the data themselves and then call FullUpdate, which has the
 * oscillator take over the edited data. ActualiseAxisRenderer must follow a change of count,
 * quantization or base flag, because it also hands the quantization to the graph.
 */
#include "gui/shapes/ZStepSequencerEditor.h"

#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "dsp/ZOscillator.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControlValue.h"
#include "gui/ZLayout.h"
#include "gui/ZLayoutClient.h"
#include "gui/ZLayoutGrid.h"
#include "gui/ZSpacer.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZPanel.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/graphs/ZGraphEditor.h"

namespace {

using ZRand = ZRandT<ZRandBase, unsigned int>;

// Centred both ways.
constexpr int ZCentred = 24;

// A run of doubles or ints as the store's arrays see them.
template <class T>
struct ZStepArray {
  T* Data;
  int Count;
  int GetCount() const { return Count; }
  T& operator[](int i) { return Data[i]; }
};

// Clamps the caller's own variable and returns it, so the constructor can do this inside its
// initializer list, before the knob is bound to it: 0 becomes 2 and 50 becomes 32.
int& ZLimitedCount(int& count) {
  count = std::clamp(count, 2, 32);
  return count;
}

ZStringT<60> ZNumbered(const char* name, int number) {
  ZStringT<60> digits;
  digits.InitializeInt(number, 10);
  ZStringT<60> text(name);
  text << digits;
  return text;
}

// Shared by SavePreset and LoadPreset, so both look for the same attribute names.
const ZStringAndHashT<24> ZCountKey{ZStringT<60>("Count")};
const ZStringAndHashT<24> ZQuantizationKey{ZStringT<60>("Quantization")};

}  // namespace

// A null array is passed on as a null pointer, which the constructor below turns into an
// exception.
ZStepSequencerEditor::ZStepSequencerEditor(ZControl& parent, const ZStringT<60>& name, const ZStringT<60>& caption,
                                           int& count, ZArray<double, 32>* values, ZOscillator* oscillator,
                                           ZOscillatorEditor* oscillatorEditor)
    : ZStepSequencerEditor(parent, name, caption, count, values ? values->GetData() : nullptr, oscillator,
                           oscillatorEditor) {}

// CountValue is bound to count rather than to StepCount because StepCount is declared last in the
// class and is not yet a valid reference at that point. OwnQuantization is declared before
// QuantizationValue for the same reason: it has its value 1 by the time it is bound.
ZStepSequencerEditor::ZStepSequencerEditor(ZControl& parent, const ZStringT<60>& name, const ZStringT<60>& caption,
                                           int& count, double* values, ZOscillator* oscillator,
                                           ZOscillatorEditor* oscillatorEditor)
    : ZWindow(ZDialogRoot(parent), name),
      CountValue(ZTypeStorage<int>::Bind(ZLimitedCount(count), 0), 2, 32),
      QuantizationValue(oscillator ? ZTypeStorage<int>::Bind(oscillator->Normal.StepQuantization, 0)
                                   : ZTypeStorage<int>::Bind(OwnQuantization, 0),
                        1, ZStringT<60>("Off"), 1, 100),
      StepCount(count),
      StepValues(values) {
  // Tested before the system window is made. The caller's count has already been limited by then.
  if (!values) throw ZException(ZStringT<60>(), ZStringT<60>("The step sequencer has no values."));
  MakeWindow(parent.IsModuleRoot ? nullptr : &parent, caption, 1, ZVector2DT<int>(0, 0), ZVector2DT<int>(1, 1), 0);
  CountValue.Inc = 1;
  CountValue.MaxInc = 10;
  QuantizationValue.Default = 1;
  Graph.Values = values;
  // StepCount is a reference, so this is the address of the caller's int; the knob, the graph and
  // the presets all work on that one variable.
  Graph.Count = &StepCount;
  Graph.Oscillator = oscillator;
  Graph.OwnerEditor = oscillatorEditor;
  Build(caption);
}

// Closing saves the window's state, which reads the knobs' values: it must
// happen while the members live.
ZStepSequencerEditor::~ZStepSequencerEditor() { CloseWindow(); }

void ZStepSequencerEditor::Build(const ZStringT<60>&) {
  SetCaptionType(ZCaptionType::Normal);
  ZOscillator* oscillator = Graph.Oscillator;
  // Starting ranges for the renderers; the ActualiseAxisRenderer call at the end of Build sets
  // those that fit the sequence.
  HorizontalRenderer.Initialize(0, 10, 1);
  PercentRenderer.Initialize(0, 100, 20);

  if (oscillator) {
    // Passes a step drawn in the graph on to the oscillator's listeners. The graph fires the type
    // event itself, so that one is not connected here.
    Graph.OnStepChange.Add(&oscillator->OnItemChange, &ZEvent<ZOnItemParams<int> >::OnEvent);
    oscillator->OnStepSequencerNotify.Add(static_cast<ZControl*>(this), &ZControl::OnPerformActualise);
  }
  // Taken before any control can edit, and over all 32 steps rather than the current count:
  // raising the count exposes further steps, and Cancel has to put those back too.
  BackupCount = StepCount;
  for (int i = 0; i < MaxSteps; ++i) BackupValues[i] = StepValues[i];
  if (oscillator)
    for (int i = 0; i < MaxSteps; ++i) BackupTypes[i] = oscillator->Normal.Types[i];
  Graph.OnStepChange.Add(this, &ZStepSequencerEditor::OnGraphChange);

  if (oscillator) {
    // The caption button switches a char, so the oscillator's flag is mirrored here and
    // OnStepBaseLowest writes it back.
    BaseLowest = char(oscillator->Normal.StepBaseLowest ? 1 : 0);
    BaseButton = new ZCaptionButton(ZStringT<60>("StepBaseLowest"), ZContent(ZStringT<60>("Base on 0%"), ZCentred), 1,
                                    ZTypeStorage<char, char>::Bind(BaseLowest, 0));
    AddUserCaptionButton(BaseButton);
    BaseButton->OnClick.Add(this, &ZStepSequencerEditor::OnStepBaseLowest);
  }

  Editor = new ZGraphEditor(*this, ZStringT<60>("graph"));
  Editor->AddGraph(Graph, 1);
  Editor->MinClientSize = ZVector2DT<int>(300, 200);
  // Room for the caption's title beside its buttons.
  MinClientSize.x = 540;
  Editor->Options &= ~uint32(ZGraphEditor::ShowZoomerX | ZGraphEditor::ShowZoomerY);
  SetClientLayout(Editor);

  // Ok gets no handler here because the edits are already in the caller's memory; Cancel is the
  // one with something to undo.
  CancelButton = CreateOkCancelButtons(0, &OkButton, ZContent(), ZContent());
  CancelButton->OnButtonClick.Add(this, &ZStepSequencerEditor::OnCancel);

  PresetManager.Initialize(*this, ZStringT<60>("StepPatterns"), this, ZStringT<60>());
  PresetManager.CreateCaptionButtonRandom(*this, true, true);
  PresetManager.CreateCaptionButton(*this, 1, false, true, true);
  PresetManager.CreateCaptionButtonsCopyPaste(*this);

  if (oscillator) BuildTypes();
  BuildSettings();
  ActualiseAxisRenderer();
}

// All type buttons share Graph.SelectedType. Switching button i on stores i, and switching it off
// stores -1, which means that drawing leaves the types alone. Type 0 stands by itself at the top
// and the other 36 fill the grid.
void ZStepSequencerEditor::BuildTypes() {
  auto* panel = new ZPanel(*this, ZStringT<60>("Types"), 1);
  (new ZLayoutLeft(*this))->Add(*panel);
  auto* top = new ZLayoutTop(*panel);
  auto* grid = new ZLayoutGrid(*panel, 4);
  for (int i = 0; i < TypeCount; ++i) {
    auto* button = new ZButton(*panel, ZNumbered("Type", i), ZContent(GetThumbnail(i)));
    button->ButtonFlags |= ZButton::Switchable | ZButton::Unswitchable;
    button->SetSwitchedValue(i);
    button->SetUnswitchedValue(-1);
    button->SetValueStorage(&Graph.SelectedType);
    button->SetHelpMessage(ZStringT<60>(ZOscillator::StepSequencerTypeNames[i]));
    // The selection starts empty on every opening.
    button->EnableSaveState = false;
    button->OnButtonClick.Add(this, &ZStepSequencerEditor::OnTypeClick);
    if (i == 0)
      top->Add(*button);
    else
      grid->Add(*button);
    TypeButtons[i] = button;
  }
  Graph.SelectedType = -1;
}

void ZStepSequencerEditor::BuildSettings() {
  const bool withOscillator = Graph.Oscillator != nullptr;
  auto* settings = new ZContainer(*this, ZStringT<60>("Settings"));
  (new ZLayoutBottom(*this))->Add(*settings);
  auto* row = new ZLayoutHorizontal(*settings);
  auto* knobs = new ZContainer(*settings, ZStringT<60>("Knobs"));
  row->Add(*knobs);
  new ZLayoutGrid(*knobs, withOscillator ? 4 : 2);
  CountKnob = &knobs->CreateLabelKnob(ZContent("Number of steps"), ZStringT<60>("Count"), &CountValue, 0);
  CountKnob->OnChange.Add(this, &ZStepSequencerEditor::OnCountChange);
  // The count and the quantization belong to the sequence, not to the
  // window's state.
  CountKnob->EnableSaveState = false;
  // Without an oscillator the quantization knob and the random buttons are not made.
  // QuantizationKnob then stays null, which is why LoadPreset tests it.
  if (!withOscillator) return;
  QuantizationKnob =
      &knobs->CreateLabelKnob(ZContent("Quantization"), ZStringT<60>("Quantization"), &QuantizationValue, 0);
  QuantizationKnob->OnChange.Add(this, &ZStepSequencerEditor::OnQuantizationChange);
  QuantizationKnob->EnableSaveState = false;

  auto* spacer = new ZSpacer(*settings, ZStringT<60>("Spacer"));
  spacer->MinClientSize = ZVector2DT<int>(8, 0);
  // The knobs take what the row has left; the spacer and the buttons keep
  // their own width.
  spacer->LayoutRatio.x = 0;
  spacer->ControlType = ZControlType::Empty;
  row->Add(*spacer);
  auto* column = new ZContainer(*settings, ZStringT<60>("Random"));
  row->Add(*column);
  column->LayoutRatio.x = 0;
  auto* stack = new ZLayoutVertical(*column);
  auto* values = new ZButton(*column, ZStringT<60>("RandomValues"), ZContent("Random values"));
  values->SetHelpMessage(ZStringT<60>("<name><img icon=randomize> Random values</name> button generates random "
                                      "sequence of values, but keeps the shape of each step."));
  values->OnButtonClick.Add(this, &ZStepSequencerEditor::OnRandomValues);
  auto* shapes = new ZButton(*column, ZStringT<60>("RandomShapes"), ZContent("Random shapes"));
  shapes->SetHelpMessage(ZStringT<60>("<name><img icon=randomize> Random shapes</name> button generates random "
                                      "sequence of shapes, but keeps the values of each step."));
  shapes->OnButtonClick.Add(this, &ZStepSequencerEditor::OnRandomTypes);
  stack->Add(*values);
  stack->Add(*shapes);
}

// Draws the picture on the first request and keeps it, so the reference stays valid as long as the
// window. The index is limited first: 40 gives the picture of type 36.
ZBitmap& ZStepSequencerEditor::GetThumbnail(int type) {
  type = std::clamp(type, 0, TypeCount - 1);
  if (Thumbnails[type]) return *Thumbnails[type];
  auto bitmap = std::make_unique<ZBitmap>();
  constexpr int n = ThumbnailSize, last = ThumbnailSize - 1;
  bitmap->Create(ZVector2DT<int>(n, n));
  ZColor shape = GetColor(ZStdColor::Shape);
  const ZColor contrast = ZGraphEditor::GetContrastColor(shape);
  ZColor clear = shape;
  clear.A = 0;
  bitmap->Fill(clear);
  ZDrawerToZBitmap drawer(bitmap.get());
  ZPolygonT<ZVector2DT<double> > outline;
  const float* table = ZOscillator::StepSequencerShapes[type];
  for (int x = 0; x < n; ++x) {
    // Takes one table entry per pixel column, StepShapeSize / 32 entries apart. The value 1 lands
    // on row 0 and 0 on row 31; 0.5 gives 15.5, which the outline keeps while the filled column
    // starts at row 16.
    const double v = std::clamp(double(table[x * (ZOscillator::StepShapeSize / n)]), 0.0, 1.0);
    const double row = last - last * v;
    drawer.FillRectangle(ZRectT<int>(x, int(std::lround(row)), x, last), contrast, ZColorOp::Copy);
    outline.Add(ZVector2DT<double>(x, row));
  }
  // Brings the line down to the bottom right corner, so a shape that ends high is closed at its
  // right side.
  outline.Add(ZVector2DT<double>(last, last));
  ZLineParams line;
  line.Color = shape;
  line.Width = 1;
  line.Op = ZColorOp::AlphaBlend;
  drawer.PolyLineF(outline, line, ZVector2DT<int>(0, 0));
  // Stored once the drawing is complete: if something above throws, the slot stays empty and the
  // next call starts afresh.
  Thumbnails[type] = std::move(bitmap);
  return *Thumbnails[type];
}

// The bound int may belong to the oscillator and hold any number, so it is limited on every read.
// Callers divide by the result minus 1 after testing for 1, and rely on it never being below 1.
int ZStepSequencerEditor::GetQuantization() const { return std::clamp(QuantizationValue.GetValue(), 1, 100); }

// --- Presets ------------------------------------------------------------------------

bool ZStepSequencerEditor::SavePreset(ZXmlItem& item, int index, ZControl& control, char silent,
                                      const ZStringT<60>& name) {
  if (!ZPresetBase::SavePreset(item, index, control, silent, name)) return false;
  item.SetAttribute(ZCountKey, ZVariant(int32(StepCount)));
  const int quantization = GetQuantization();
  // The value 1 is left out, and LoadPreset assumes 1 when the attribute is missing; the two
  // defaults must stay the same.
  if (quantization != 1) item.SetAttribute(ZQuantizationKey, ZVariant(int32(quantization)));
  ZXmlStore store(item, ZXmlStore::Saving);
  // Writes all 32 values whatever the count, so steps beyond it survive a save and come back when
  // the count is raised.
  ZStepArray<double> values{StepValues, MaxSteps};
  store.StoreArrayOfTypes(values, ZStringT<60>("Item"), 0);
  if (ZOscillator* oscillator = Graph.Oscillator) {
    ZStepArray<int> types{reinterpret_cast<int*>(oscillator->Normal.Types), MaxSteps};
    store.StoreArrayOfTypesWithCount(types, StepCount, ZStringT<60>("Types"), 0, 0);
  }
  return true;
}

bool ZStepSequencerEditor::LoadPreset(ZXmlItem& item, ZControl*) {
  ZOscillator* oscillator = Graph.Oscillator;
  // A preset without a count keeps the present one, whereas a missing quantization means 1.
  int count = StepCount;
  // GetAttribute takes no key: it returns the attribute HasAttribute has just found, so no other
  // lookup may come between the two.
  if (item.HasAttribute(ZCountKey)) count = std::clamp(int(item.GetAttribute().GetInt32()), 2, 32);
  int quantization = 1;
  if (item.HasAttribute(ZQuantizationKey)) quantization = std::clamp(int(item.GetAttribute().GetInt32()), 1, 100);
  double values[MaxSteps];
  int types[MaxSteps];
  ZXmlStore store(item, 0);
  ZStepArray<double> valueView{values, MaxSteps};
  store.StoreArrayOfTypes(valueView, ZStringT<60>("Item"), 0);
  // The finite test has to come before the limits, since std::clamp would let a NaN through. With
  // a range of -1 to 1, 1.7 becomes 1 and NaN becomes 0.
  for (double& v : values) v = std::clamp(std::isfinite(v) ? v : 0.0, Graph.Minimum, Graph.Maximum);
  if (oscillator) {
    // Starts from the present types, so an entry the store does not touch keeps its type.
    for (int i = 0; i < MaxSteps; ++i) types[i] = oscillator->Normal.Types[i];
    ZStepArray<int> typeView{types, MaxSteps};
    store.StoreArrayOfTypesWithCount(typeView, count, ZStringT<60>("Types"), 0, 0);
    for (int& t : types)
      if (t < 0 || t >= TypeCount) t = 0;
  }

  // From here on the item is no longer read. The locals are complete and limited, so the sequence
  // is replaced as a whole.
  StepCount = count;
  for (int i = 0; i < MaxSteps; ++i) StepValues[i] = values[i];
  if (oscillator) {
    oscillator->Normal.StepQuantization = quantization;
    for (int i = 0; i < MaxSteps; ++i) oscillator->Normal.Types[i] = types[i];
  } else {
    OwnQuantization = quantization;
  }
  FullUpdate();
  ActualiseAxisRenderer();
  // The ints under the knobs were changed directly, so the knobs have to be told to show the new
  // values.
  if (CountKnob) CountKnob->Actualise();
  if (QuantizationKnob) QuantizationKnob->Actualise();
  return true;
}

// --- Updates ------------------------------------------------------------------------

void ZStepSequencerEditor::ActualiseAxisRenderer() {
  // The graph editor does not exist until Build has made it.
  if (!Editor) return;
  ZOscillator* oscillator = Graph.Oscillator;
  const bool base = oscillator && oscillator->Normal.StepBaseLowest;
  // Steps are numbered from 1 and the axis ends one past the last, at that step's right edge: 16
  // steps give an axis from 1 to 17.
  HorizontalRenderer.Initialize(1, StepCount + 1, 1);
  Editor->XAxisRenderer = &HorizontalRenderer;
  // The axis spans the graph's own value range (a caller may narrow it to
  // 0..1), so a bar drawn from the value 0 starts at the label 0%.
  const double low = base ? 0 : Graph.Minimum, high = base ? 1 : Graph.Maximum;
  Editor->RangeMinY = low;
  Editor->RangeMaxY = high;
  Graph.DefaultValue = 0;
  const int q = GetQuantization();
  Graph.QuantizationLevels = q;
  // One label per level, spread evenly over the height: with q = 5 the labels 0 to 4 stand at 0,
  // 0.25, 0.5, 0.75 and 1. Testing q > 1 keeps the divisor above zero. The list is reused between
  // calls and must be cleared first.
  if (q > 1) {
    LevelRenderer.Clear();
    for (int i = 0; i < q; ++i) {
      ZStringT<60> text;
      text.InitializeInt(i, 10);
      LevelRenderer.Add(double(i) / (q - 1), ZContent(text, ZCentred));
    }
    Editor->YAxisRenderer = &LevelRenderer;
  } else {
    // Held in int whatever range a caller set.
    auto percent = [](double v) { return int(std::lround(std::clamp(v * 100, -1e9, 1e9))); };
    PercentRenderer.Initialize(percent(low), percent(high), 20);
    Editor->YAxisRenderer = &PercentRenderer;
  }
  Editor->Invalidate();
}

// The oscillator takes over the edited settings and is initialized before the events go out, so
// that listeners find it up to date. The item and type events run for the first StepCount steps;
// the window's own change event fires with or without an oscillator.
void ZStepSequencerEditor::FullUpdate() {
  if (ZOscillator* oscillator = Graph.Oscillator) {
    oscillator->InitializeByEdited();
    oscillator->Initialize();
    for (int i = 0; i < StepCount; ++i) {
      oscillator->OnItemChange.ExecuteImmediately(ZOnItemParams<int>(i, this));
      oscillator->OnTypeChange.ExecuteImmediately(ZOnItemParams<int>(i, this));
    }
  }
  ExecuteOnChangeImmediately();
  if (Editor) Editor->Invalidate();
}

void ZStepSequencerEditor::LoadState(ZXmlItem& item) {
  ZWindow::LoadState(item);
  // The oscillator's flag, not the window's last state, says what "Base
  // on 0%" shows.
  if (Graph.Oscillator) BaseLowest = char(Graph.Oscillator->Normal.StepBaseLowest ? 1 : 0);
}

void ZStepSequencerEditor::Actualise() {
  // Refreshed before the base class updates the controls, so the caption button shows the
  // oscillator's present flag.
  if (Graph.Oscillator) BaseLowest = char(Graph.Oscillator->Normal.StepBaseLowest ? 1 : 0);
  ZWindow::Actualise();
}

// --- Handlers -----------------------------------------------------------------------

void ZStepSequencerEditor::OnGraphChange(ZOnItemParams<int>&) { ExecuteOnChangeImmediately(); }

void ZStepSequencerEditor::OnStepBaseLowest(ZOnItemParams<ZCaptionButton*>&) {
  ZGuard("ZStepSequencerEditor::OnStepBaseLowest", [&] {
    if (Graph.Oscillator) Graph.Oscillator->Normal.StepBaseLowest = BaseLowest != 0;
    ActualiseAxisRenderer();
    FullUpdate();
  });
}

// The knob has already written the new count through CountValue; what remains is to fit the axis
// and pass the change on.
void ZStepSequencerEditor::OnCountChange(ZOnNotifyParams&) {
  ZGuard("ZStepSequencerEditor::OnCountChange", [&] {
    ActualiseAxisRenderer();
    FullUpdate();
  });
}

// Stored steps keep their values. The new levels apply to the axis and to what is drawn
// afterwards, so there is no FullUpdate.
void ZStepSequencerEditor::OnQuantizationChange(ZOnNotifyParams&) {
  ZGuard("ZStepSequencerEditor::OnQuantizationChange", [&] {
    ActualiseAxisRenderer();
    if (Editor) Editor->Invalidate();
  });
}

// The buttons share one selection, so a click can also change the look of the button that was on
// before; hence the whole window is repainted.
void ZStepSequencerEditor::OnTypeClick(ZOnClickParams&) { Invalidate(); }

void ZStepSequencerEditor::OnRandomValues(ZOnClickParams&) {
  ZGuard("ZStepSequencerEditor::OnRandomValues", [&] {
    const int q = GetQuantization();
    for (int i = 0; i < StepCount; ++i) {
      uint32 u = ZRand::Next();
      // Folding the largest number to 0 keeps the scaled value in the unquantized case below 1
      // until it is rounded to float.
      if (u == 0xFFFFFFFFu) u = 0;
      float value;
      if (q == 1) {
        value = float(double(u) * (2.0 / 4294967295.0) - 1.0);
      } else {
        // Picks a level from 0 to q - 1 and maps it to -1 to 1. With q = 5, a u at a quarter of
        // the range gives k = 1 and the value -0.5. Because of the rounding, the two end levels
        // come up about half as often as the inner ones.
        const double k = std::nearbyint(double(u) * (q - 1) / 4294967295.0);
        value = float(2.0 * k) * float(1.0 / (q - 1)) - 1.0f;
      }
      StepValues[i] = double(value);
    }
    FullUpdate();
  });
}

void ZStepSequencerEditor::OnRandomTypes(ZOnClickParams&) {
  ZGuard("ZStepSequencerEditor::OnRandomTypes", [&] {
    ZOscillator* oscillator = Graph.Oscillator;
    if (!oscillator) return;
    for (int i = 0; i < StepCount; ++i) oscillator->Normal.Types[i] = int32(ZRand::Next() % uint32(TypeCount));
    FullUpdate();
  });
}

// Writes the whole backup through to the caller's data, then lets FullUpdate tell the oscillator
// and the listeners, who have already followed the edits being undone.
void ZStepSequencerEditor::OnCancel(ZOnClickParams&) {
  ZGuard("ZStepSequencerEditor::OnCancel", [&] {
    for (int i = 0; i < MaxSteps; ++i) StepValues[i] = BackupValues[i];
    StepCount = BackupCount;
    if (ZOscillator* oscillator = Graph.Oscillator)
      for (int i = 0; i < MaxSteps; ++i) oscillator->Normal.Types[i] = BackupTypes[i];
    FullUpdate();
  });
}

// --- The oscillator's editor --------------------------------------------------------

ZOscillatorStepSequencerEditor::ZOscillatorStepSequencerEditor(ZControl& parent, ZOscillator& oscillator,
                                                               ZOscillatorEditor* oscillatorEditor)
    : ZStepSequencerEditor(parent, ZStringT<60>("SignalGenerator_StepSequencer"), ZStringT<60>("Step sequencer"),
                           oscillator.Normal.StepItemCount, oscillator.EditedNormal.Item, &oscillator,
                           oscillatorEditor) {
  SetHelpMessage(ZStringT<60>(Help));
}
