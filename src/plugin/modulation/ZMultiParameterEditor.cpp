// What a macro control gives the editor's controls and how it keeps them in
// step: switcher entries, help text, enabled and visible states, order
// editors, title-enable links.
#include <algorithm>
#include <cmath>

#include "core/ZGlobals.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZMultiParameter.h"

using ZMultiParameter = ZAudioPlugin::ZMultiParameter;

namespace ZMultiParameterEditorHooks {

// Given to plain text contents of both the switcher and the order editor; an entry built from a
// ZSTML takes no flags.
constexpr int TextContentFlags = 24;

// The edited ratio, snapped to the host steps when there are 3 or more.
double QuantisedEditedRatio(ZMultiParameter& multi) { return multi.ValueParameter.GetParameterEdited(); }

}  // namespace ZMultiParameterEditorHooks

using namespace ZMultiParameterEditorHooks;

// Entries and value are built together once: while entries is filled, the present value is
// returned unchanged, so a new bank name or step count shows only after DestroyActiveControls has
// emptied them. The list keeps a pointer to entries, which must therefore outlive it.
ZValueContentList* ZMultiParameter::InitializeSwitcherList(ZList<ZContent, 0>& entries, ZValueContentList*& value) {
  if (!entries.IsEmpty()) return value;
  auto addText = [&entries](const ZStringT<60>& text) { entries.Add(new ZContent(text, TextContentFlags)); };
  auto number = [](int i) {
    ZStringT<60> text;
    text.InitializeInt(i);
    return text;
  };
  const double fallback = ValueParameter.GetParameterDefaultValue();
  int index = 0, defaultIndex = 0;
  if (Mode == ModeBanks) {
    const int count = std::max(int(BankCount), 1);
    for (int i = 0; i < count; ++i) {
      if (ValueMode == ZMultiParameterValueMode::ByBankNumber) {
        addText(number(i + 1));
        continue;
      }
      // A non-empty BankNamesCheck entry wins over BankNames; with neither, the bank shows its
      // number counted from 1.
      ZStringT<60> label = i < BankNamesCheck.GetCount() ? BankNamesCheck[i] : ZStringT<60>();
      if (label.IsEmpty() && i < BankNames.GetCount()) label = BankNames[i];
      if (label.IsEmpty()) {
        addText(number(i + 1));
      } else if (label[0] == u'~') {
        // The leading "~" marks the label as ZSTML source and is dropped before loading.
        auto* stml = new ZSTML;
        stml->Load(label.GetSubString(1, label.GetLength() - 1));
        entries.Add(new ZContent(stml));
      } else {
        addText(label);
      }
    }
    // A cyclic control spreads its banks over a full turn, so the top of the range meets the first
    // bank again. With 4 banks and a value of 0.9, cyclic gives round(3.6) = 4, wrapped by the
    // remainder to 0; otherwise round(2.7) = 3, the last bank.
    const int n = CyclicMode ? count : count - 1;
    index = int(std::llrint(n * ValueParameter.GetEditedValue()) % count);
    defaultIndex = int(std::llrint((count - 1) * fallback));
  } else {
    int c = StepCount.GetInt();
    // Fewer than 3 steps still give two entries, for the ratios 0 and 1, which also keeps the
    // divisor c - 1 above zero. With 5 steps the entries stand at 0, 0.25, 0.5, 0.75 and 1.
    if (c < 3) c = 2;
    for (int k = 0; k < c; ++k) addText(GetRatioText(double(k) / (c - 1)));
    index = int(std::llrint(QuantisedEditedRatio(*this) * (c - 1)));
    defaultIndex = int(std::llrint((c - 1) * fallback));
  }
  auto* list = new ZValueContentList;
  list->Contents = &entries;
  list->Count = entries.GetCount();
  list->Default = defaultIndex;
  list->Storage.Set(index);
  list->EnsureRange();
  value = list;
  return list;
}

// Turns the picked entry back into a ratio with the same scale that chose the index: entry 3 of 4
// banks is 3/4 = 0.75 when cyclic and 3/3 = 1 otherwise. The notification goes out even without a
// switcher.
void ZMultiParameter::OnMultiParameterBankSwitcherChanged(ZOnNotifyParams& params) {
  (void)params;
  if (SwitcherValue) {
    const int k = SwitcherValue->GetIndex();
    int scale;
    if (Mode == ModeBanks)
      scale = CyclicMode ? BankCount : BankCount - 1;
    else
      scale = SwitcherEntries.GetCount() - 1;
    // A single bank or entry has no scale: the first is 0.
    const double r = scale > 0 ? std::clamp(double(k) / scale, 0.0, 1.0) : 0.0;
    // The processing value must be set before Process, which reads it. Process is not forced, so a
    // control with a Speed keeps its applied value here and glides to the new one in later blocks.
    ValueParameter.SetParameterProcessing(r);
    ValueParameter.Value.Storage.SetChanged();
    ValueParameter.Value.Storage.Set(ValueParameter.Value.RatioToValue(r));
    Process(false, false);
  }
  ValueParameter.NotifyChanged(true, false, true);
}

bool ZMultiParameter::IsAllowTextEdit() const {
  if (Mode == ModeSwitch || Mode == ModeTrigger) return false;
  if (Mode != ModeBanks) return true;
  // Relies on the enumerator order: CheckBoxes to SelectorBig, both included, refuse text in banks
  // mode. A mode inserted between them joins that range.
  return EditorMode < ZMultiParameterEditorMode::CheckBoxes || EditorMode > ZMultiParameterEditorMode::SelectorBig;
}

ZStringT<60> ZMultiParameter::GetHelpMessage() const {
  ZStringT<60> text = Info;
  if (EditorMode == ZMultiParameterEditorMode::Order || EditorMode == ZMultiParameterEditorMode::OrderBig) {
    const int open = text.SearchCST(ZStringT<60>("<"), 0);
    // In the order modes Info starts with the item list, and help begins at the first "<"; without
    // one there is no help. Cutting first also keeps a "#" in the list from being taken for the
    // documentation mark tested next.
    text = open < 0 ? ZStringT<60>() : text.GetSubString(open, text.GetLength() - open);
  }
  if (!text.IsEmpty() && text[0] == u'#')
    text = ZGlobalsInstance.LoadDocumentation(text.GetSubString(1, text.GetLength() - 1));
  // Text holding both "<" and ">" counts as markup and keeps its line breaks; other text gets a
  // "<p>" for each.
  if (text.SearchCST(ZStringT<60>("<"), 0) >= 0 && text.SearchCST(ZStringT<60>(">"), 0) >= 0) return text;
  text.ReplaceAllT<60>(u'\n', ZStringT<60>("<p>"));
  return text;
}

void ZMultiParameter::UpdateGUI(bool unused) {
  (void)unused;
  // An advanced control without an owner counts as switched off, so it is both disabled and
  // hidden.
  const bool advancedOff = Advanced && !(Owner && Owner->AdvancedSwitch);
  bool enabled = Enabled.IsOn() && !advancedOff;
  if (enabled && TitleEnableMultiParameter)
    enabled = QuantisedEditedRatio(*TitleEnableMultiParameter) >= 0.5;
  const bool shown = Visible.IsOn() && !advancedOff;
  const ZParameterBool* bypass = Owner ? Owner->GetBypassParameter() : nullptr;
  const bool hidden = HideOnBypass && bypass && bypass->IsOn();
  bool visibilityChanged = false;
  for (ZControl* control : LiveControls) {
    control->SetEnabled(enabled ? 1 : 0);
    if (control->SetVisible(shown && !hidden ? 1 : 0)) visibilityChanged = true;
  }
  // The index must be computed as in InitializeSwitcherList. Outside banks mode it scales by the
  // entries actually built, not by StepCount, so it fits the list on show.
  if (!LiveControls.IsEmpty() && SwitcherValue) {
    int index;
    if (Mode == ModeBanks) {
      const int count = std::max(int(BankCount), 1);
      const int n = CyclicMode ? count : count - 1;
      index = int(std::llrint(n * ValueParameter.GetEditedValue()) % count);
    } else {
      index = int(std::llrint((SwitcherEntries.GetCount() - 1) * QuantisedEditedRatio(*this)));
    }
    SwitcherValue->Storage.Set(index);
    SwitcherValue->EnsureRange();
  }
  // Laid out once after the loop, and only if some control's visibility changed.
  if (visibilityChanged && Owner) Owner->InitializeEditorAndDetectMinimalSize();
}

// Reads Info as items split by ";", each a name with an optional "#category" and "*number",
// followed by help from the first "<". "EQ#filter*3" gives the name "EQ", the category "filter"
// and the third macro control as its switch. Returns false, with the editor's items untouched,
// when Info is empty.
bool ZMultiParameter::InitializeOrder(ZOrder12Editor& editor) {
  // The editor switches the enabling parameters given here through the hooks.
  ZInstallOrderEditorHooks();
  if (Info.IsEmpty()) return false;
  const int open = Info.SearchCST(ZStringT<60>("<"), 0);
  const ZStringT<60> list = open < 0 ? Info : Info.GetSubString(0, open);
  const ZStringT<60> help = open < 0 ? ZStringT<60>() : Info.GetSubString(open, Info.GetLength() - open);
  ZStringList items;
  list.Split(u';', items);
  // An order holds at most 12 items: the first 12.
  const int count = std::min(items.GetCount(), ZOrder12::MaxCount);
  editor.Order->SetCount(count);
  const ZColor unknown(0x4f, 0x6c, 0x7f, 0xff);
  bool linking = false;
  for (int i = 0; i < count; ++i) {
    ZStringT<60> item = items[i];
    item.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
    item.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
    const int hash = item.SearchCST(ZStringT<60>("#"), 0);
    const int star = item.SearchCST(ZStringT<60>("*"), 0);
    ZColor color;
    if (hash < 0) {
      color = ZWindows::GetColorList(i, 128, 128);
    } else {
      // The category ends at a "*" only if that comes after the "#"; otherwise it runs to the
      // item's end.
      const int end = star > hash ? star : item.GetLength();
      const ZStringT<60> category = item.GetSubString(hash + 1, end - hash - 1);
      color = ZColor::GetColorByPluginCategory(category);
      // A category that yields the unknown colour is parsed as a colour text instead.
      if (color == unknown) color.ParseString(category);
    }
    // The first item alone decides whether the order has switches; without a "*" there, later
    // numbers are cut from the names but link nothing.
    if (i == 0 && star >= 0) linking = true;
    if (linking) {
      ZParameter* parameter = nullptr;
      if (star >= 0) {
        const int number = item.GetSubString(star + 1, item.GetLength() - star - 1).GetInt32();
        ZList<ZMultiParameter, 0>* multis = Owner ? &Owner->GetMultiParameters() : nullptr;
        if (multis && number >= 1 && number <= multis->GetCount()) {
          parameter = &(*multis)[number - 1]->ValueParameter;
          parameter->OnChangeEdited.AddAvoidDuplicates(&editor, &ZOrder12Editor::OnPerformInvalidate);
        }
      }
      // Null is added too, for an item without a number or with one out of range, so that the
      // indexes stay in step with the items.
      editor.EnablingParameters.Add(parameter);
    }
    int cut = item.GetLength();
    if (hash >= 0) cut = std::min(cut, hash);
    if (star >= 0) cut = std::min(cut, star);
    editor.AddItem(ZContent(item.GetSubString(0, cut), TextContentFlags), color);
  }
  editor.SetHelpMessage(help);
  editor.GetDataFromValue();
  return true;
}

void ZMultiParameter::DestroyActiveControls() {
  LiveControls.Clear(0, 1);
  // Dropped along with the entries its list points to. The emptied entries let the next
  // InitializeSwitcherList build afresh.
  SwitcherValue = nullptr;
  TitleEnableMultiParameter = nullptr;
  SwitcherEntries.Clear(0, 1);
}

// Each title button walks outwards from its neighbours, so its own walk never links it to itself.
// Titles are taken in ascending order, so where two reach the same entry the later one wins.
// UpdateGUI reads the link to disable an entry while its title is below 0.5.
void ZAudioPlugin::UpdateTitleEnableButtonAssociations(ZList<ZMultiParameter, 0>& multis) {
  for (ZMultiParameter* multi : multis) multi->TitleEnableMultiParameter = nullptr;
  const int count = multis.GetCount();
  for (int i = 0; i < count; ++i) {
    ZMultiParameter& title = *multis[i];
    if (title.EditorMode != ZMultiParameterEditorMode::TitleEnableButton) continue;
    const ZStringT<60> group = title.GetGroupWithoutTabs();
    // An entry without a name joins whatever its group; another group ends
    // the walk in that direction.
    const auto reach = [&](ZMultiParameter& entry) {
      if (!entry.Name.IsEmpty() && entry.GetGroupWithoutTabs().Compare(group) != 0) return false;
      entry.TitleEnableMultiParameter = &title;
      return true;
    };
    // The work is done in the condition: reach links the entry and tells whether to go on.
    for (int j = i - 1; j >= 0 && reach(*multis[j]); --j) {
    }
    for (int j = i + 1; j < count && reach(*multis[j]); ++j) {
    }
  }
}

// --- The order editor's switches (the editor is a widget; its parameters
// live in the plug-in layers) --------------------------------------------------

void ZInstallOrderEditorHooks() {
  // Installing again only assigns the same functions, so InitializeOrder may do it for every
  // editor.
  ZOrder12EditorHooks::GetEdited = [](ZParameter& parameter) { return parameter.GetParameterEdited(); };
  ZOrder12EditorHooks::SetEdited = [](ZParameter& parameter, double value) {
    parameter.SetParameterEdited(value);
    parameter.NotifyChanged(true, false, true);
  };
  ZOrder12EditorHooks::RefreshPlugin = [](ZAudioPlugin& plugin) {
    // Every control is refreshed, as the switch just changed may be the title button of others.
    for (ZAudioPlugin::ZMultiParameter* multi : plugin.GetMultiParameters()) multi->UpdateGUI(false);
    plugin.InitializeEditor();
  };
}
