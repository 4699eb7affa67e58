// The custom editor's construction, loading and layout switch: one skinned
// control per "control" element, bound to its macro control, value or
// command.
#include <memory>

#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZLock.h"
#include "core/ZStringFormatter.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlStore.h"
#include "dsp/ZPolyTunerViewWithProcessors.h"
#include "editor/ZCustomButton.h"
#include "editor/ZCustomEditor.h"
#include "editor/ZCustomImage.h"
#include "editor/ZCustomKnob.h"
#include "editor/ZCustomMenu.h"
#include "editor/ZCustomOrderEditor.h"
#include "editor/ZCustomPresetName.h"
#include "editor/ZCustomSlider.h"
#include "editor/ZCustomSwitch.h"
#include "editor/ZCustomText.h"
#include "editor/ZCustomUnitDisplay.h"
#include "editor/ZCustomXYPad.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/meters/ZBarMeter.h"
#include "plugin/ZMultiParameter.h"

namespace {

using ZMulti = ZAudioPlugin::ZMultiParameter;
using ZFlagValue = ZValueNumber<char, char, 1, 0>;

ZException ZEditorError(const ZStringT<60>& message) { return ZException(ZStringT<60>(), message); }

ZStringT<60> ZAttributeText(const ZXmlItem& element, const char* key) {
  return element.GetAttribute(ZStringAndHashT<24>(key), ZStringT<60>());
}

// A flag byte shown through a two-state value the caller's control owns.
// The byte may be a switch the host's threads write, so it is read and
// written whole.
ZFlagValue* ZMakeFlagValue(char& flag) {
  auto* value = new ZFlagValue(ZTypeStorage<char>::Bind(flag, 0), char(0), char(1));
  const char now = ZPrivate::ZLoadStored(flag);
  if (now < 0 || now > 1) ZPrivate::ZStoreStored(flag, char(now < 0 ? 0 : 1));
  return value;
}

// Frees the analysers and tuners of every slot, under the slots' lock.
void ZDeleteAnalyzers(ZAudioPlugin::ZCustomPluginData& data) {
  ZLockerT<1> lock(&data.Lock, true, 1);
  data.AnalyzersActive = false;
  for (int i = 0; i < ZAudioPlugin::ZCustomPluginData::AnalyzerSlotCount; ++i) {
    data.Analyzers[i].reset();
    data.Tuners[i].reset();
  }
}

}  // namespace

// What one "control" element has made so far.
struct ZAudioPlugin::ZCustomEditor::ZLoadState {
  ZEditorControlKeys Keys;
  ZCustomPluginData* Data = nullptr;
  ZControl* Control = nullptr;
  ZMulti* Multi = nullptr;
  ZControl* Placed = nullptr;
  ZVector2DT<double>* GuiScale = nullptr;
  // Kept from element to element: an element without "size" is placed at
  // the size its control gave itself.
  ZVector2DT<int> PlaceSize;
  ZCustomControlWithFollow* PreviousFollow = nullptr;
  bool MadeAnalyzer = false;
  bool Skip = false;
};

ZAudioPlugin::ZCustomEditor::ZCustomEditor(ZControl& parent, const ZStringT<60>& name, ZAudioPlugin& plugin,
                                           bool flag)
    : ZPluginWindow(parent, name, plugin), Flag(flag), Repository(&ZGlobalsInstance.BitmapRepository) {
  SetCaptionType(ZCaptionType::None);
  // The editor is the whole view: no state file, no centring on a screen.
  AutoSaveState = false;
  MoveToScreenCenter = false;
  // The event of the control; the name in this class is the handler.
  ZControl::OnRightClick.Add(this, static_cast<void (ZCustomEditor::*)(ZOnClickParams&)>(&ZCustomEditor::OnRightClick));
  OnSwitchGUI.Add(this, &ZCustomEditor::OnSwitchGUIPerform);
}

ZAudioPlugin::ZCustomEditor::~ZCustomEditor() {
  for (ZMulti* multi : Plugin->GetMultiParameters()) multi->DestroyActiveControlsCustom();
  PlacedControls.clear();
}

void ZAudioPlugin::ZCustomEditor::DeInitializeStyle() { ZControl::DeInitializeStyle(); }

void ZAudioPlugin::ZCustomEditor::Load(ZXmlItem* item) {
  if (LoadCount >= 1) return;
  ++LoadCount;
  struct Counter {
    int& Count;
    ~Counter() {
      if (Count > 0) --Count;
    }
  } counter{LoadCount};

  if (!Plugin->GetCustomPluginData()) Plugin->SetCustomPluginData(std::make_unique<ZCustomPluginData>());
  ZCustomPluginData& data = *Plugin->GetCustomPluginData();
  {
    ZXmlItem configuration(ZStringT<60>("Configuration"));
    Plugin->LoadGlobalConfiguration(configuration, 0);
    data.LayoutNumber = ZDefinitionInt(configuration, "GUI", 0);
  }
  ZXmlItem& root = item ? *item : data.Definition;
  const ZEditorDefinition definition(root);
  data.LayoutNumber = definition.ReduceLayoutNumber(data.LayoutNumber);
  ZXmlItem& layout = definition.GetLayout(data.LayoutNumber);

  Background.Clear();
  const ZEditorLayoutKeys keys = ZEditorDefinition::ReadLayoutKeys(layout);
  Background.LoadGlobal(keys.Background, Repository, ZColorizationSettings(), ZStringT<60>());
  if (Background.Members.empty()) throw ZEditorError(ZStringT<60>("Main image is not available."));
  BottomStretch = keys.BottomStretch;
  Height = keys.Height;
  BottomColor = keys.BottomColor;
  AllowEnlarging = keys.AllowEnlarging;
  AllowCentering = keys.AllowCentering;
  if (definition.GetRootKeys().HasResizingBorderSize) ResizingBorderSize = definition.GetRootKeys().ResizingBorderSize;
  ControlType = ZControlType::NoBackground;
  AutoSaveState = false;

  const bool first = BaseScale.x == 0;
  if (first) {
    ZWindowSystem* system = GetWindowSystem();
    const double dpi = system ? system->GetDPIFactor(*this) : 1.0;
    BaseScale = ZVector2DT<double>(DefaultScalePerDPI * dpi, DefaultScalePerDPI * dpi);
  }
  Plugin->UpdateTitleEnableButtonAssociations(Plugin->GetMultiParameters());

  ZLoadState state;
  state.Data = &data;
  for (ZXmlItem* element : ZEditorDefinition::GetControls(layout)) {
    try {
      LoadControl(*element, state);
    } catch (const ZException& e) {
      throw ZEditorError(ZStringFormatter(ZStringT<60>("Error loading control {0} of type {1}.\n\nError: {2}"))
                             .arg(state.Keys.Target)
                             .arg(state.Keys.Type)
                             .arg(e.GetMessage())
                             .GetString());
    }
  }
  SortBySortIndex();
  if (first && Plugin->IsEditorResizable()) SizeOnFirstLoad();
  if (state.MadeAnalyzer) {
    Plugin->InitializeCustomAnalyzers(true);
    ZLockerT<1> lock(&data.Lock, true, 1);
    data.AnalyzersActive = true;
  }
  ++FinishedLoads;
}

void ZAudioPlugin::ZCustomEditor::LoadControl(ZXmlItem& element, ZLoadState& state) {
  state.Keys = ZEditorDefinition::ReadControl(element);
  state.Control = nullptr;
  state.Multi = nullptr;
  state.Placed = nullptr;
  state.GuiScale = nullptr;
  state.Skip = false;
  ZEditorControlKeys& keys = state.Keys;
  ZCustomPluginData& data = *state.Data;

  if (keys.Kind == ZEditorControlKind::Analyzer || keys.Kind == ZEditorControlKind::Tuner) {
    const bool analyzer = keys.Kind == ZEditorControlKind::Analyzer;
    if (!ZHasDefinitionKey(element, "source"))
      throw ZEditorError(ZStringFormatter(ZStringT<60>("Could not find required attribute ({0}).")).arg(ZStringT<60>("source")).GetString());
    const int source = ZDefinitionInt(element, "source", 0);
    if (source < 1 || source > ZCustomPluginData::AnalyzerSlotCount)
      throw ZEditorError(ZStringT<60>(analyzer ? "Analyzer has invalid source." : "Tuner has invalid source."));
    if (analyzer) {
      auto made = std::make_unique<ZCustomPluginData::SpectralAnalyzer>();
      made->Source = 2;
      made->Alpha = made->DefaultAlpha = 0.75f;
      made->Options = uint8((made->Options | 0x04 | 0x20) & ~(0x02 | 0x10));
      const ZStringT<60> text = element.Value.GetString();
      if (!text.IsEmpty()) {
        ZMemoryStream memory;
        memory.WriteBinarizedBASE64String(text, false);
        memory.Seek(0, ZStream::Begin);
        ZXmlItem settings;
        settings.Load(memory);
        ZXmlStore store(settings, 0);
        made->Store(store);
      }
      ZControl* view = made->CreatePlainEditor(*this);
      view->IgnoresMouse = true;
      state.Placed = view;
      ZLockerT<1> lock(&data.Lock, true, 1);
      data.Analyzers[source - 1] = std::move(made);
    } else {
      auto made = std::make_unique<ZTunerProcessors>();
      auto* view = new ZPolyTunerViewWithProcessors(*this, ZStringT<60>(), *made);
      if (ZHasDefinitionKey(element, "notes")) {
        const std::vector<int> notes =
            ZReadDefinitionNumberList(ZAttributeText(element, "notes"), false, 6);
        // The listed notes replace the strings; the others stay empty.
        for (size_t i = 0; i < size_t(ZPolyTuner::StringCount); ++i)
          made->Poly.Notes[i] = i < notes.size() ? notes[i] : -1;
        made->Poly.UpdateFrequencies();
      }
      uint8 flags = view->Flags;
      if (ZHasDefinitionKey(element, "polytuner") && ZDefinitionInt(element, "polytuner", 1) == 0)
        flags |= 0x20;
      else
        flags &= uint8(~0x20);
      view->Flags = uint8((flags & ~0x07) | 0x06);
      view->ControlType = ZControlType::NoBackground;
      state.Placed = view;
      ZLockerT<1> lock(&data.Lock, true, 1);
      data.Tuners[source - 1] = std::move(made);
    }
    state.MadeAnalyzer = true;
  } else {
    if (keys.Target.IsEmpty() && keys.Kind != ZEditorControlKind::Text)
      throw ZEditorError(ZStringFormatter(ZStringT<60>("Control at position {0} has no target."))
                             .arg(ZStringFormatter(ZStringT<60>("{0.6},{1.6}")).arg(keys.Pos.x).arg(keys.Pos.y).GetString())
                             .GetString());
    if (keys.Kind == ZEditorControlKind::Lock) {
      element.SetAttribute(ZStringAndHashT<24>("count"), ZVariant(ZStringT<60>("2")));
      const std::vector<int> targets = ZReadDefinitionNumberList(keys.Target, false);
      if (targets.empty()) throw ZEditorError(ZStringT<60>("Lock doesn't have any targets."));
      ZList<ZMulti, 0>& multis = Plugin->GetMultiParameters();
      for (int n : targets)
        if (n < 1 || n > multis.GetCount())
          throw ZEditorError(ZStringFormatter(ZStringT<60>("Invalid lock multiparameter number {0}.")).arg(n).GetString());
      ZMulti& owner = *multis[targets[0] - 1];
      for (int n : targets) multis[n - 1]->LockFlag = &owner.LockState;
      auto* value = ZMakeFlagValue(reinterpret_cast<char&>(owner.LockState));
      auto* control = new ZCustomSwitch(*this, keys.Target, value, 1);
      state.Control = control;
      control->LoadCustomDefinition(element, Repository);
      state.PlaceSize = control->GetEffectiveSize();
      state.Placed = control;
      state.GuiScale = &control->GuiScale;
      state.PreviousFollow = nullptr;
    } else if (ZIsNumericTarget(keys.Target)) {
      BindMultiParameter(state);
      if (state.Skip) return;
    } else {
      BindCommand(state);
    }
    // Settings every made control shares.
    if (ZControl* control = state.Control) {
      if (keys.Static) control->IgnoresMouse = true;
      if (keys.HasSortIndex) control->SortIndex = keys.SortIndex;
      if (state.Multi && state.Multi->EditorMode == ZMultiParameterEditorMode::TitleEnableButton)
        state.Multi->ValueParameter.OnChangeGUI.Add(this, &ZCustomEditor::OnUpdateGUIAllMultiParameters);
    }
  }

  // Placement.
  if (keys.HasSize) state.PlaceSize = keys.Size;
  if (!state.Placed) return;
  if (state.Multi) {
    state.Multi->LiveControls.Add(state.Placed);
    state.Multi->UpdateGUI(false);
  }
  ZPlacedControl placed;
  placed.Control = state.Placed;
  placed.GuiScale = state.GuiScale;
  placed.Rect = ZRectT<int>(keys.Pos.x, keys.Pos.y, keys.Pos.x + state.PlaceSize.x - 1, keys.Pos.y + state.PlaceSize.y - 1);
  PlacedControls.push_back(placed);
}

void ZAudioPlugin::ZCustomEditor::BindMultiParameter(ZLoadState& state) {
  ZEditorControlKeys& keys = state.Keys;
  ZXmlItem& element = *keys.Item;
  ZList<ZMulti, 0>& multis = Plugin->GetMultiParameters();
  const int count = multis.GetCount();
  const int n = ZReadDefinitionInt(keys.Target);
  bool showHelp = keys.ShowHelp;
  if (keys.Kind == ZEditorControlKind::Skip) {
    state.Skip = true;
    return;
  }
  const bool bound = !(keys.Kind == ZEditorControlKind::Text && (keys.Target.IsEmpty() || n < 1 || n > count));
  if (keys.Kind != ZEditorControlKind::Text && (n < 1 || n > count))
    throw ZEditorError(ZStringFormatter(ZStringT<60>("Control attached to multiparameter {0} by specifying '{2}' (mp count is {1})."))
                           .arg(n - 1)
                           .arg(count)
                           .arg(keys.Target)
                           .GetString());
  ZMulti* multi = bound ? multis[n - 1] : nullptr;
  // The pad's second macro control, whose help the pad shows too.
  ZMulti* second = nullptr;
  state.Multi = multi;
  ZParameter* parameter = multi ? &multi->ValueParameter : nullptr;
  ZValue* value = parameter ? parameter->GetValue() : nullptr;
  if (parameter) parameter->SetPartner(nullptr);

  // The common sequence of most kinds: load, measure, register.
  auto common = [&](ZControl& control, ZVector2DT<double>* scale, auto&& load, bool registerEditor) {
    state.Control = &control;
    load();
    state.PlaceSize = control.GetEffectiveSize();
    state.Placed = &control;
    state.GuiScale = scale;
    if (registerEditor && parameter) parameter->RegisterEditor(control);
  };
  ZCustomControlWithFollow* follow = nullptr;

  switch (keys.Kind) {
    case ZEditorControlKind::Knob: {
      auto* knob = new ZCustomKnob(*this, keys.Target, value, 0);
      knob->UnitsParameter = parameter;
      common(*knob, &knob->GuiScale, [&] { knob->LoadCustomDefinition(element, Repository); }, true);
      if (multi->EditorMode == ZMultiParameterEditorMode::MeterDownHorizontal ||
          multi->EditorMode == ZMultiParameterEditorMode::MeterDown)
        knob->FillerInverted = 1;
      if (!multi->IsAllowTextEdit()) knob->ValueFlags &= uint16(~ZControlValue::EditAsText);
      if (multi->Mode == ZMulti::ModeMeter || keys.Static) knob->IgnoresMouse = true;
      if (keys.FollowPreviousControl) {
        knob->FollowedControl = state.PreviousFollow;
        if (state.PreviousFollow) state.PreviousFollow->FollowingControl = knob;
        showHelp = false;
      }
      follow = knob;
      break;
    }
    case ZEditorControlKind::Slider: {
      auto* slider = new ZCustomSlider(*this, keys.Target, value, 0);
      common(*slider, &slider->GuiScale, [&] { slider->LoadCustomDefinition(element, Repository); }, true);
      if (!multi->IsAllowTextEdit()) slider->ValueFlags &= uint16(~ZControlValue::EditAsText);
      if (multi->Mode == ZMulti::ModeMeter) slider->IgnoresMouse = true;
      follow = slider;
      break;
    }
    case ZEditorControlKind::Switch: {
      auto* control = new ZCustomSwitch(*this, keys.Target, value, 0);
      common(*control, &control->GuiScale, [&] { control->LoadCustomDefinition(element, Repository); }, true);
      if (multi->Mode == ZMulti::ModeTrigger) control->ShowControlState = true;
      break;
    }
    case ZEditorControlKind::Menu: {
      const bool had = multi->SwitcherValue != nullptr;
      ZValueContentList* list = multi->InitializeSwitcherList(multi->SwitcherEntries, multi->SwitcherValue);
      auto* menu = new ZCustomMenu(*this, keys.Target, list, had ? 0 : 1);
      common(*menu, &menu->GuiScale, [&] { menu->LoadCustomDefinition(element, Repository); }, true);
      menu->OnChange.Add(multi, &ZMulti::OnMultiParameterBankSwitcherChanged);
      break;
    }
    case ZEditorControlKind::XYPad: {
      const ZStringT<60> target2 = ZAttributeText(element, "target2");
      const int m = ZHasDefinitionKey(element, "target2") ? ZReadDefinitionInt(target2) : 0;
      if (m < 1 || m > count)
        throw ZEditorError(ZStringFormatter(ZStringT<60>("XY pad attached to multiparameter {0} by specifying '{2}' (mp count is {1})."))
                               .arg(m - 1)
                               .arg(count)
                               .arg(target2)
                               .GetString());
      ZMulti* vertical = multis[m - 1];
      second = vertical;
      auto* pad = new ZCustomXYPad(*this, keys.Target, value, vertical->ValueParameter.GetValue());
      pad->UnitsNames[0] = multi->Name;
      pad->UnitsNames[1] = vertical->Name;
      pad->UnitsParameters[0] = parameter;
      pad->UnitsParameters[1] = &vertical->ValueParameter;
      const int banks = multi->BankCount;
      if (multi->Mode == ZMulti::ModeBanks && banks >= 3 && multi->XYPad4Banks && n < count) {
        pad->ConfigureCircularPad(banks);
        pad->SetCircleRatioPower(ZTypeStorage<double, double>::Bind(multi->XYRatioPower, 0));
        for (int i = 0; i < banks && i < pad->GetCornerCount(); ++i) {
          ZStringT<60> name = i < multi->BankNames.GetCount() ? multi->BankNames[i] : ZStringT<60>();
          if (name.IsEmpty()) {
            char letter[2] = {char('A' + i), 0};
            name = ZStringT<60>(letter);
          }
          if (ZContent* corner = pad->CornerContents[i]) *corner = ZContent(name, 8 | 16);
        }
      }
      common(*pad, &pad->GuiScale, [&] { pad->LoadCustomDefinition(element, Repository); }, true);
      vertical->ValueParameter.RegisterEditor(*pad);
      multi->ValueParameter.SetPartner(&vertical->ValueParameter);
      vertical->ValueParameter.SetPartner(&multi->ValueParameter);
      break;
    }
    case ZEditorControlKind::Order: {
      auto* order = new ZCustomOrderEditor(*this, keys.Target, value);
      order->Plugin = Plugin;
      multi->InitializeOrder(*order);
      common(*order, &order->GuiScale, [&] { order->LoadCustomDefinition(element, Repository); }, true);
      const ZStringT<60> enables = ZAttributeText(element, "enableparams");
      if (!enables.IsEmpty()) {
        const std::vector<int> list = ZReadDefinitionNumberList(enables, true);
        if (int(list.size()) != order->Items.GetCount())
          throw ZEditorError(ZStringT<60>("Order has incorrect number of enableparams."));
        for (int k : list)
          if (k < 1 || k > count)
            throw ZEditorError(ZStringFormatter(ZStringT<60>("Control attached to multiparameter {0} (mp count is {1})."))
                                   .arg(k - 1)
                                   .arg(count)
                                   .GetString());
        for (int k : list) {
          ZParameter& enabling = multis[k - 1]->ValueParameter;
          order->EnablingParameters.Add(&enabling);
          enabling.OnChangeGUI.AddAvoidDuplicates(order, &ZControl::OnPerformInvalidate);
        }
      }
      break;
    }
    case ZEditorControlKind::Image: {
      auto* image = new ZCustomImage(*this, keys.Target);
      common(*image, nullptr, [&] { image->LoadCustomDefinition(element, Repository); }, true);
      showHelp = false;
      break;
    }
    case ZEditorControlKind::Needle: {
      auto* needle = new ZNeedle(*this, keys.Target, *value);
      needle->Pos = keys.Pos;
      common(*needle, &needle->GuiScale, [&] { needle->LoadCustomDefinition(element, Repository); }, true);
      parameter->OnChangeGUI.Add(needle, &ZControl::OnPerformActualise);
      break;
    }
    case ZEditorControlKind::Meter: {
      auto* meter = new ZBarMeter(*this, keys.Target, false, false, ZStdFont::Small, 40, 16);
      state.Control = meter;
      parameter->OnChangeGUI.Add(meter, &ZControl::OnPerformActualise);
      const ZColor color1 = ZDefinitionColor(element, "color1", ZColor(0, 0, 0, 0xFF));
      const ZColor color2 = ZDefinitionColor(element, "color2", ZColor(0, 0, 0, 0xFF));
      meter->LineSize = ZDefinitionInt(element, "linesize", 0);
      if (!ZHasDefinitionKey(element, "size"))
        throw ZEditorError(ZStringFormatter(ZStringT<60>("Could not find required attribute ({0}).")).arg(ZStringT<60>("size")).GetString());
      const bool down = multi->EditorMode == ZMultiParameterEditorMode::MeterDownHorizontal ||
                        multi->EditorMode == ZMultiParameterEditorMode::MeterDown;
      ZBarMeter::Range2Colors& range = multi->MeterRanges[down ? 1 : 0];
      range.CustomColor1 = color1;
      range.CustomColor2 = color2;
      meter->Ranges.Add(&range);
      state.PlaceSize = keys.Size;
      state.Placed = meter;
      break;
    }
    case ZEditorControlKind::Units: {
      auto* units = new ZCustomUnitDisplay(*this, keys.Target, *parameter);
      common(*units, &units->GuiScale, [&] { units->LoadCustomDefinition(element, Repository); }, true);
      break;
    }
    case ZEditorControlKind::Text: {
      auto* text = new ZCustomText(*this, keys.Target);
      common(*text, &text->GuiScale, [&] { text->LoadCustomDefinition(element, Repository); }, true);
      showHelp = false;
      break;
    }
    case ZEditorControlKind::Set: {
      auto* set = new ZCustomSet(*this, keys.Target);
      set->Parameter = parameter;
      common(*set, &set->GuiScale, [&] { set->LoadCustomDefinition(element, Repository); }, false);
      showHelp = false;
      break;
    }
    default:
      state.Skip = true;
      return;
  }
  state.PreviousFollow = follow;

  // Help and bypass.
  if (multi) {
    if (showHelp) {
      ZStringT<60> help = multi->GetHelpMessage();
      if (second && second != multi) {
        const ZStringT<60> more = second->GetHelpMessage();
        if (!help.IsEmpty() && !more.IsEmpty()) {
          ZStringT<60> both("Across the pad: ");
          both << help << ZStringT<60>(". Up the pad: ") << more << ZStringT<60>(".");
          help = both;
        } else if (help.IsEmpty()) {
          help = more;
        }
      }
      state.Control->SetHelpMessage(help);
      // A static control is a picture under the control that takes the
      // input: the manual shows the multiparameter once, at that one.
      state.Control->Documented = multi->GenerateDoc && !keys.Static;
    }
    if (keys.HideOnBypass) {
      multi->HideOnBypass = true;
      if (ZParameterBool* bypass = Plugin->GetBypassParameter())
        bypass->OnChangeGUI.Add(multi, &ZMulti::OnBypassChange);
    }
  }
}

void ZAudioPlugin::ZCustomEditor::BindCommand(ZLoadState& state) {
  ZEditorControlKeys& keys = state.Keys;
  ZXmlItem& element = *keys.Item;
  ZCustomPluginData& data = *state.Data;
  ZControl* control = nullptr;
  ZCustomSwitch* button = nullptr;
  if (keys.Command == ZEditorCommand::Presets) {
    control = new ZCustomPresetName(*this, keys.Target, *Plugin);
  } else {
    control = button = new ZCustomSwitch(*this, keys.Target, nullptr, 0);
    button->Command = true;
  }
  state.Control = control;
  if (auto* knob = dynamic_cast<ZCustomKnob*>(control)) {
    knob->LoadCustomDefinition(element, Repository);
    state.GuiScale = &knob->GuiScale;
  }
  state.PlaceSize = control->GetEffectiveSize();
  state.Placed = control;
  state.PreviousFollow = nullptr;
  if (!button) return;

  switch (keys.Command) {
    case ZEditorCommand::A:
      button->OnClick.Add(this, &ZCustomEditor::OnAB);
      button->SetValue(&data.SelectorA, 0);
      break;
    case ZEditorCommand::B:
      button->OnClick.Add(this, &ZCustomEditor::OnAB);
      button->SetValue(&data.SelectorB, 0);
      break;
    case ZEditorCommand::CopyAB: button->OnClick.Add(this, &ZCustomEditor::OnCopyAB); break;
    case ZEditorCommand::Undo: button->OnClick.Add(this, &ZCustomEditor::OnUndo); break;
    case ZEditorCommand::Redo: button->OnClick.Add(this, &ZCustomEditor::OnRedo); break;
    case ZEditorCommand::Www: button->OnClick.Add(this, &ZCustomEditor::OnWWW); break;
    case ZEditorCommand::Help: button->OnClick.Add(this, &ZCustomEditor::OnWWWHelp); break;
    case ZEditorCommand::Email: button->OnClick.Add(this, &ZCustomEditor::OnEmail); break;
    case ZEditorCommand::Random: button->OnClick.Add(this, &ZCustomEditor::OnRandom); break;
    case ZEditorCommand::PresetPrev:
    case ZEditorCommand::PresetNext: {
      const int index = data.GetPresetIDIndex(ZAttributeText(element, "presetid"));
      button->Tags.SetReferenceFrom(ZAudioPlugin::PresetIDTag, reinterpret_cast<void*>(intptr_t(index)), 0);
      if (keys.Command == ZEditorCommand::PresetPrev)
        button->OnClick.Add(this, &ZCustomEditor::OnPresetPrev);
      else
        button->OnClick.Add(this, &ZCustomEditor::OnPresetNext);
      break;
    }
    case ZEditorCommand::Panic: button->OnClick.Add(this, &ZCustomEditor::OnPanic); break;
    case ZEditorCommand::Bypass: {
      ZParameterBool* bypass = Plugin->GetBypassParameter();
      if (bypass) {
        button->SetValue(ZMakeFlagValue(*bypass->GetValueReference()), 1);
      } else {
        // Without a bypass flag the switch keeps its own.
        button->SetValue(new ZFlagValue(ZTypeStorage<char>(char(0), 0), char(0), char(1)), 1);
      }
      button->OnChange.Add(Plugin, &ZAudioPlugin::OnBypassChange);
      // The whole face repaints, whoever turns bypass: bypassed, the
      // background dims. The editor's handlers go with it.
      button->OnChange.Add(static_cast<ZControl*>(this), &ZControl::OnPerformInvalidate);
      if (bypass) {
        bypass->OnChangeGUI.AddAvoidDuplicates(static_cast<ZControl*>(this), &ZControl::OnPerformInvalidate);
        bypass->RegisterEditor(*button);
        bypass->UpdateEditorState();
      }
      break;
    }
    case ZEditorCommand::Oversampling:
      button->OnChange.Add(this, &ZCustomEditor::OnOversamplingChange);
      button->SetValue(&data.Oversampling, 0);
      break;
    case ZEditorCommand::Menu:
      button->OnClick.Add(this, static_cast<void (ZCustomEditor::*)(ZOnClickParams&)>(&ZCustomEditor::OnRightClick));
      break;
    case ZEditorCommand::Gui: button->OnClick.Add(this, &ZCustomEditor::OnSwitchGUIHandler); break;
    default: break;
  }
}

void ZAudioPlugin::ZCustomEditor::OnUpdateGUIAllMultiParameters(ZOnNotifyParams&) {
  for (ZMulti* multi : Plugin->GetMultiParameters()) multi->UpdateGUI(false);
  Plugin->InitializeEditor();
}

// --- The layout switch ------------------------------------------------------------------

void ZAudioPlugin::ZCustomEditor::OnSwitchGUIHandler(ZOnClickParams&) {
  OnSwitchGUI.Execute(ZEventProcessor::Global, ZOnNotifyParams(this));
}

void ZAudioPlugin::ZCustomEditor::OnSwitchGUIPerform(ZOnNotifyParams&) {
  ZCustomPluginData* data = Plugin->GetCustomPluginData();
  if (!data) return;
  ++data->LayoutNumber;
  {
    ZXmlItem configuration(ZStringT<60>("Configuration"));
    Plugin->LoadGlobalConfiguration(configuration, 0);
    configuration.SetAttribute(ZStringAndHashT<24>("GUI"), ZVariant(int32(data->LayoutNumber)));
    Plugin->SaveGlobalConfiguration(configuration);
  }
  PlacedControls.clear();
  for (ZMulti* multi : Plugin->GetMultiParameters()) multi->DestroyActiveControlsCustom();
  ZDeleteAnalyzers(*data);
  DestroyControls(0);
  Load(nullptr);
  Initialize();
}
