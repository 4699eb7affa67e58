// The macro control's share of the settings document: its own attributes,
// its bindings with their bank values.
#include <algorithm>
#include <cmath>

#include "data/ZXmlStore.h"
#include "dsp/kernels/ZArrayDouble.h"
#include "plugin/ZMultiParameter.h"

using ZMultiParameter = ZAudioPlugin::ZMultiParameter;

namespace {

// A text written when not empty; absent loads empty. Trimmed both ways.
void ZStoreMultiText(ZXmlStore& store, const char* key, ZStringT<60>& field, bool trim) {
  // Saving trims the field itself, not a copy, so the live text changes with the save; a text of
  // blanks alone becomes empty and is then not written.
  const ZStringAndHashT<24> name(key);
  if (store.IsSaving()) {
    if (trim) {
      field.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
      field.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
    }
    if (!field.IsEmpty()) store.GetItem().SetAttribute(name, ZVariant(field));
    return;
  }
  field = store.GetItem().GetAttribute(name, ZStringT<60>());
  if (trim) {
    field.CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
    field.CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
  }
}

// A number written when it differs from its default by 1e-10 or more.
void ZStoreMultiNumber(ZXmlStore& store, const char* key, double& field, double defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    // Written as a negated "less than" so that a NaN, which fails each comparison, counts as
    // different and is written rather than silently dropped.
    if (!(std::fabs(field - defaultValue) < 1e-10)) item.SetAttribute(name, ZVariant(field));
  } else {
    // GetAttribute() without a name reads the attribute that the HasAttribute just before it
    // found, so no other lookup on the item may come between the two. The same pairing is used
    // throughout these methods.
    field = item.HasAttribute(name) ? item.GetAttribute().GetDouble() : defaultValue;
  }
}

// An enumeration by its name, always written; empty, absent or unknown
// names load the first enumerator.
template <class E, class F>
void ZStoreMultiEnum(ZXmlStore& store, const char* key, F& field) {
  const ZStringAndHashT<24> name(key);
  // The names go into the document as they stand in E::Names, indexed by the enumerator's number.
  // Renaming one makes saved documents load as the first enumerator, and the list must keep the
  // order of the enumeration.
  if (store.IsSaving())
    store.GetItem().SetAttribute(name, ZVariant(ZStringT<60>(E::Names[int(field)])));
  else
    field = F(store.GetItem().GetAttributeEnum<E>(name, typename E::Enum(0)));
}

// The editor mode of documents older than "GUIEditorMode2".
ZMultiParameterEditorMode::Enum ZLegacyMultiEditorMode(const ZXmlItem& item, bool sameRow) {
  static const ZStringAndHashT<24> modeKey("GUIEditorMode"), sizeKey("GUISize"), boxesKey("GUICheckBoxes");
  if (item.HasAttribute(modeKey)) {
    const ZStringT<60> text = item.GetAttribute().GetString();
    if (text.IsEmpty()) return ZMultiParameterEditorMode::Normal;
    if (text.GetLength() >= 2 && text[0] == u'X' && text[1] == u'Y') {
      // "XY-pad big" has ten characters, so a longer text is compared by its first ten: "XY-pad
      // small" differs within them and gives XYPad1.
      const int n = std::min(text.GetLength(), 10);
      return ZStringT<60>::CompareStringsCS(text, 0, ZStringT<60>("XY-pad big"), 0, n) == 0
                 ? ZMultiParameterEditorMode::XYPad3
                 : ZMultiParameterEditorMode::XYPad1;
    }
    return ZMultiParameterEditorMode::ParseString(text);
  }
  // Without a stored size the plugin's row setting decides: controls sharing one row are Normal,
  // others Big. Check boxes win over either size.
  const bool big = item.HasAttribute(sizeKey) ? item.GetAttribute().GetInt8() != 0 : !sameRow;
  const bool boxes = item.HasAttribute(boxesKey) && item.GetAttribute().GetInt8() != 0;
  if (boxes) return ZMultiParameterEditorMode::CheckBoxes;
  return big ? ZMultiParameterEditorMode::Big : ZMultiParameterEditorMode::Normal;
}

}  // namespace

void ZMultiParameter::StoreRandomSeed(ZXmlItem& item, const ZStringAndHashT<24>& key, bool saving) {
  if (saving) {
    const uint64 seed = RandomSeed.load(std::memory_order_relaxed);
    // The seed matters just to a randomizing trigger, so Mode and Randomizer must already hold
    // their final values when this method runs, for loading as well as saving.
    if (Mode == ModeTrigger && Randomizer && seed != DefaultRandomSeed)
      item.SetAttribute(key, ZVariant((long long)int64(seed)));
    return;
  }
  // Saved before the seed was: the default, so that old projects draw alike too.
  const bool stored = Mode == ModeTrigger && Randomizer && item.HasAttribute(key);
  // The seed travels as a signed number and is cast back, which keeps its bits: 2^64 - 1 is
  // written as -1 and loads as 2^64 - 1 again.
  RandomSeed.store(stored ? uint64(item.GetAttribute().GetInt64()) : DefaultRandomSeed, std::memory_order_relaxed);
}

void ZMultiParameter::StoreSettings(ZXmlStore& store) {
  // One body serves both directions, each helper reading or writing by store.IsSaving(). The order
  // of the steps matters mainly on loading, where later steps choose their keys by fields loaded
  // earlier, such as Mode, ValueMode, Group and BankCount.
  ZXmlItem& item = store.GetItem();
  const bool saving = store.IsSaving();
  // The numbers and texts left out of the document are restored from the defaults given here, so
  // changing a default changes what existing documents load.
  ZStoreMultiText(store, "Name", Name, true);
  Enabled.StoreValue(store, ZStringT<60>("GUIEnabled"), true);
  ZStoreMultiText(store, "Group", Group, true);
  ZStoreMultiText(store, "Info", Info, true);
  // Mode comes before Randomizer, the seed, the bank settings and the bank names, since each of
  // them is stored or reset according to it.
  ZStoreMultiEnum<ZMode>(store, "Mode", Mode);
  if (Mode == ModeTrigger)
    ZParameterAccess::StoreFlag(store, "Randomizer", Randomizer, false);
  else
    Randomizer = false;
  static const ZStringAndHashT<24> seedKey("RandomSeed");
  StoreRandomSeed(item, seedKey, saving);
  if (Mode == ModeBanks) {
    ZParameterAccess::StoreFlag(store, "XYPad4Banks", XYPad4Banks, false);
    ZStoreMultiNumber(store, "BankValuePower", BankValuePower, 1.0);
    ZStoreMultiNumber(store, "XYRatioPower", XYRatioPower, 3.0);
  } else {
    // These resets run on saving too, not just on loading: after this method a control outside the
    // bank mode holds the three defaults, whatever it held before.
    XYPad4Banks = false;
    XYRatioPower = 3.0;
    BankValuePower = 1.0;
  }
  ZStoreMultiEnum<ZMultiParameterValueMode>(store, "ValueMode", ValueMode);
  ZParameterAccess::StoreFlag(store, "MinIsOff", MinIsOff, false);
  ZParameterAccess::StoreFlag(store, "MaxIsOff", MaxIsOff, false);
  if (ValueMode == ZMultiParameterValueMode::Expression) {
    // Not trimmed, because blanks outside the braces of VMExpression are part of the text it
    // displays.
    ZStoreMultiText(store, "VMExpression", VMExpression, false);
    ZStoreMultiText(store, "VMExpressionToValue", VMExpressionToValue, false);
  }
  SwitchTime.StoreValue(store, ZStringT<60>("SwitchTime"), 0.0);
  StepCount.StoreValue(store, ZStringT<60>("StepCount"), 1);
  Speed.StoreValue(store, ZStringT<60>("Speed"), 0.2);

  ZValueMultiParameter& value = ValueParameter.Value;
  // The number goes through a local so that a loaded value can be checked before it reaches
  // value.Default; saving writes it unchanged and skips the checks below.
  double fallback = value.Default;
  ZStoreMultiNumber(store, "DefaultValue", fallback, 0.5);
  double origin = value.Origin;
  ZStoreMultiNumber(store, "Origin", origin, 0.0);
  if (!saving) {
    // The default is a value of the range; one that is no number is the
    // usual middle.
    value.Default = std::isfinite(fallback) ? std::clamp(fallback, value.Min, value.Max) : 0.5;
    value.Origin = std::isfinite(origin) ? origin : 0.0;
  }
  // Must follow the handling of the default, which serves here as the value's own fallback. Read
  // earlier, an absent "Value" would fall back to the default held before loading.
  ValueParameter.StoreValue(store, ZStringT<60>("Value"), value.Default);

  // Saving writes the newer key in any case, so the legacy reading applies to loaded items that
  // lack it.
  static const ZStringAndHashT<24> editorKey("GUIEditorMode2");
  if (saving || item.HasAttribute(editorKey))
    ZStoreMultiEnum<ZMultiParameterEditorMode>(store, "GUIEditorMode2", EditorMode);
  else
    EditorMode = ZLegacyMultiEditorMode(item, Owner && Owner->MultiParametersSameRow);
  static const ZStringAndHashT<24> rowKey("GUISameRow");
  // An item without the key takes the plugin's common row setting, or false when there is no
  // Owner.
  if (saving)
    item.SetAttribute(rowKey, ZVariant(char(SameRow ? 1 : 0)));
  else
    SameRow = item.HasAttribute(rowKey) ? item.GetAttribute().GetInt8() != 0 : Owner && Owner->MultiParametersSameRow;

  struct Flag {
    const char* Key;
    bool* Field;
    bool Default;
  };
  // The tables point at this object's own members, so one loop can both save and load them. A new
  // flag needs a row with its key and the default that an absent attribute stands for.
  const Flag layout[] = {{"GUICollapsed", &Collapsed, false},
                         {"GUIResizable", &Resizable, true},
                         {"GUIResizableY", &ResizableY, false},
                         {"GUIShowName", &ShowName, true},
                         {"GUIAllowSteppedContinous", &AllowSteppedContinuous, false},
                         {"GUIFineControl", &FineControl, false},
                         {"GUIAdvanced", &Advanced, false}};
  const Flag behaviour[] = {{"GUIRandomizable", &Randomizable, true},
                            {"GUIFuncDisabled", &FunctionalWhenDisabled, false},
                            {"MachineLearningEnable", &MachineLearning, true},
                            {"Storable", &Storable, true},
                            {"StorableInPresets", &StorableInPresets, true},
                            {"ControlsMPs", &ControlsMPs, false},
                            {"GenerateDoc", &GenerateDoc, true}};
  ZParameterAccess::StoreFlag(store, "GUISeparateCollapse", SeparateCollapse, false);
  Visible.StoreValue(store, ZStringT<60>("GUIVisible"), true);
  for (const Flag& flag : layout) ZParameterAccess::StoreFlag(store, flag.Key, *flag.Field, flag.Default);
  // Placed after StepCount and AllowSteppedContinuous have been stored, so that it works with the
  // loaded values; it runs on saving as well.
  UpdateSteps();
  for (const Flag& flag : behaviour) ZParameterAccess::StoreFlag(store, flag.Key, *flag.Field, flag.Default);

  const ZColor unset(0x80, 0x80, 0x80, 0);
  static const ZStringAndHashT<24> colorKey("GUIColor"), groupColorKey("GUIGroupColor");
  for (auto [key, color] : {std::pair{&colorKey, &Color}, {&groupColorKey, &GroupColor}}) {
    if (saving) {
      // Any fully transparent colour counts as unset, whatever its other channels: a red with
      // alpha 0 becomes the transparent grey and is not written. Loading gives that same grey for
      // an absent attribute, so both ways agree.
      if (color->A == 0) *color = unset;
      if (!(*color == unset)) item.SetAttribute(*key, ZVariant(color->GetString()));
    } else {
      *color = item.GetAttributeAsString<ZColor>(*key, unset);
    }
  }

  int hash = 0;
  while (hash < Group.GetLength() && Group[hash] != u'#') ++hash;
  static const ZStringAndHashT<24> tabKey("GUISelectedTab");
  // A selected tab belongs to groups with text before a '#': "Main#A" stops at index 4 and
  // qualifies, while "#A" (index 0) and "Main" (no '#') do not. For those SelectedTab is neither
  // written nor changed.
  if (hash > 0 && hash < Group.GetLength()) {
    if (saving) {
      if (SelectedTab != 0) item.SetAttribute(tabKey, ZVariant(int32(SelectedTab)));
    } else {
      SelectedTab = item.HasAttribute(tabKey) ? item.GetAttribute().GetInt32() : 0;
    }
  }
  static const ZStringAndHashT<24> panelKey("GUIPanelType");
  if (saving) {
    if (PanelType != ZMultiParameterPanelType::Panel1)
      item.SetAttribute(panelKey, ZVariant(ZStringT<60>(ZMultiParameterPanelType::Names[PanelType])));
  } else {
    PanelType = item.GetAttributeEnum<ZMultiParameterPanelType>(panelKey, ZMultiParameterPanelType::Panel1);
  }

  if (Mode == ModeBanks || Mode == ModeMeter) {
    static const ZStringAndHashT<24> banksKey("BankCount");
    if (saving) {
      if (BankCount != 4) item.SetAttribute(banksKey, ZVariant(int32(BankCount)));
    } else {
      // Bank values have room for MaxBankCount banks; a count of 0 divides.
      BankCount = item.HasAttribute(banksKey) ? std::clamp(item.GetAttribute().GetInt32(), 1, MaxBankCount) : 4;
    }
    // Needs the final BankCount and must come before the loop, which indexes both name lists up to
    // that count.
    UpdateBankNames();
    ZParameterAccess::StoreFlag(store, "CyclicMode", CyclicMode, false);
    // Keys carry the index from 0, so three banks use "BankName0" to "BankName2" and the matching
    // "BankNameCheck" keys. Empty names are left out and load empty.
    for (int i = 0; i < BankCount; ++i) {
      ZStringT<60> number;
      number.InitializeInt(i);
      ZStringT<60> nameKey("BankName"), checkKey("BankNameCheck");
      nameKey << number;
      checkKey << number;
      for (auto [key, names] : {std::pair{&nameKey, &BankNames}, {&checkKey, &BankNamesCheck}}) {
        const ZStringAndHashT<24> name(*key);
        if (saving) {
          if (!(*names)[i].IsEmpty()) item.SetAttribute(name, ZVariant((*names)[i]));
        } else {
          (*names)[i] = item.GetAttribute(name, ZStringT<60>());
        }
      }
    }
  } else if (!saving) {
    // Reached on loading alone, so saving a control without banks leaves its bank data as it is.
    SetUndefinedBanks();
  }

  static const ZStringAndHashT<24> rangesKey("ParameterRangesEnabled");
  if (saving) {
    if (!ParameterRangesEnabled) item.SetAttribute(rangesKey, ZVariant(char(0)));
  } else {
    ParameterRangesEnabled = !item.HasAttribute(rangesKey) || item.GetAttribute().GetInt8() != 0;
    // An absent attribute means enabled, but ranges without a single "Parameter" sub-item have
    // nothing to act on and are switched off.
    if (ParameterRangesEnabled && !item.GetExistingSubItem(ZStringT<60>("Parameter"))) ParameterRangesEnabled = false;
    // Comes last, when all settings are in place; StoreParameters calls it again once the bindings
    // are loaded.
    UpdateAfterLoading();
  }
}

bool ZMultiParameter::UpdateParameterSet() {
  const bool changed = ZParameterAccessSetT::UpdateParameterSet();
  // The handlers are added just when the base reports a change, so a call that changes nothing
  // does not subscribe a second time. RangeProxies may be null.
  if (changed && RangeProxies)
    for (int i = 0; i < Proxies::Count; ++i)
      RangeProxies->Get(i).OnChangeProcessing.Add(this, &ZMultiParameter::OnPerformProcess);
  return changed;
}

void ZMultiParameter::StoreParameters(ZXmlStore& store) {
  // On loading, StoreSettings has to come first: each binding reads Mode and BankCount to know
  // whether it has bank values and how many.
  StoreParameterList(store);
  if (!store.IsSaving()) UpdateAfterLoading();
}

void ZAudioPlugin::ZMultiParameterItem::Store(ZXmlStore& store, ZParameterAccessSetT<ZMultiParameterItem>& set) {
  ZParameterAccess::Store(store, set.Owner ? *set.Owner : *Plugin);
  const auto* multi = dynamic_cast<const ZMultiParameter*>(&set);
  // Tests the order of the modes: those numbered below ModeBanks have no bank values, so a new
  // mode's place in the enumeration decides whether its bindings store them. A set that is not a
  // macro control stops here as well.
  if (!multi || multi->Mode < ZMultiParameter::ModeBanks) return;
  ZParameterAccess::StoreFlag(store, "Interpolate", Interpolate, true);
  ZXmlItem& item = store.GetItem();
  static const ZStringAndHashT<24> resolutionKey("ExtRes");
  // The loaded count is within 1..MaxBankCount.
  const int count = std::clamp(multi->BankCount, 1, ZMultiParameter::MaxBankCount);
  if (store.IsSaving()) {
    // Marks the values as doubles. Items without the mark, or with 0, are read as floats below:
    // four banks take 32 bytes as doubles and 16 as floats.
    item.SetAttribute(resolutionKey, ZVariant(char(1)));
    item.SetValue(BankValues, static_cast<long long>(count) * 8, 0);
    return;
  }
  const bool doubles = item.HasAttribute(resolutionKey) && item.GetAttribute().GetInt8() != 0;
  if (doubles) {
    item.GetValue(BankValues, count * int(sizeof(double)), 0, 2);
  } else {
    // Zeroed first, so that entries the stored data does not fill load as 0.
    float floats[ZMultiParameter::MaxBankCount] = {};
    item.GetValue(floats, count * int(sizeof(float)), 0, 2);
    for (int i = 0; i < count; ++i) BankValues[i] = floats[i];
  }
  // NaN is replaced before the limiting, because it compares false with both bounds and cannot be
  // relied on to be clamped. Entries from count on are left untouched.
  for (int i = 0; i < count; ++i)
    if (std::isnan(BankValues[i])) BankValues[i] = 0;
  ZArray_Limit_DoublePtr(BankValues, BankValues, count, 0.0, 1.0);
}
