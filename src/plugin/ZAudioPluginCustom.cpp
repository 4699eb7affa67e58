// The product's definition data and the plug-in operations around it: the
// product set-up read from the definition, preset IDs, the A/B slots and
// the modules stored with the state.
#include <algorithm>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "core/ZStringFormatter.h"
#include "data/ZXmlStore.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameter.h"
#include "plugin/ZParameterBool.h"

// --- ZCustomPluginData -------------------------------------------------------------

ZAudioPlugin::ZCustomPluginData::ZCustomPluginData() { AddPresetID(ZStringT<60>()); }

// Returns the fallback only when the attribute is absent. The GetAttribute call without arguments
// reads what the HasAttribute call just before it found, so the two must stay together and in this
// order.
int ZAudioPlugin::ZCustomPluginData::GetInt(const ZXmlItem& item, const char* name, int fallback) {
  const ZStringAndHashT<24> key{ZStringT<60>(name)};
  return item.HasAttribute(key) ? item.GetAttribute().GetInt32() : fallback;
}

// Reads an optional minus and then digits up to the first other character: "12, x" gives 12, "-3"
// gives -3, and text that starts with neither, or is empty, gives 0. Leading spaces and a plus
// sign are not skipped, so callers trim first.
int ZAudioPlugin::ZCustomPluginData::GetLeadingInteger(const ZStringT<60>& text) {
  int i = 0;
  const bool negative = text.GetLength() > 0 && text[0] == u'-';
  if (negative) ++i;
  int64 value = 0;
  for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Capping after each digit keeps the next multiplication far inside int64, however long the
    // text. "99999999999" ends as 2147483647, and with a minus as -2147483647, so the final cast
    // to int fits.
    if (value > 2147483647) value = 2147483647;
  }
  return int(negative ? -value : value);
}

// Throws at the first count outside 0 to MaxDefinitionCount, with its name and value in the
// message. A count the definition leaves out reads as 0 and passes.
void ZAudioPlugin::ZCustomPluginData::CheckDefinitionCounts() const {
  for (const char* name : {"multi", "publicmulti", "mod", "midi"}) {
    const int count = GetDefinitionInt(name, 0);
    if (count >= 0 && count <= MaxDefinitionCount) continue;
    throw ZException("CustomPlugin", ZStringFormatter(ZStringT<60>("The definition's \"{0}\" is {1}: it must be 0 to {2}."))
                                         .arg(ZStringT<60>(name))
                                         .arg(int64(count))
                                         .arg(int64(MaxDefinitionCount))
                                         .GetString());
  }
}

int ZAudioPlugin::ZCustomPluginData::IsEnablePresetFolders() const { return GetDefinitionInt("presetfolders", 1); }
int ZAudioPlugin::ZCustomPluginData::GetPublicMulti() const { return GetDefinitionInt("publicmulti", 0); }
int ZAudioPlugin::ZCustomPluginData::IsShowPresetFolders() const { return GetDefinitionInt("presetfoldersshow", 0); }

// Keeps the parallel lists in step: entry i of the names and folders of both slots belongs to ID
// i, so an ID must be added here and not to PresetIDs directly. Both slots start out with the name
// "INIT".
void ZAudioPlugin::ZCustomPluginData::AddPresetID(const ZStringT<60>& id) {
  PresetIDs.Add(id);
  PresetFolders[0].Add(ZStringT<60>());
  PresetNames[0].Add(ZStringT<60>("INIT"));
  PresetFolders[1].Add(ZStringT<60>());
  PresetNames[1].Add(ZStringT<60>("INIT"));
  // The first ID, added by the constructor, gets no group or module list of its own. These two
  // lists therefore run one behind: the ID at index 2 uses PresetGroups[1] and PresetModules[1].
  if (PresetIDs.GetCount() > 1) {
    PresetGroups.Add(new ZStaticList<int32, 0>());
    PresetModules.Add(new ZList<ZModuleToStore, 0>());
  }
}

// Returns the first match, so of two equal IDs the later one is never found. An unknown ID throws
// instead of giving -1, which lets callers use the result as an index unchecked.
int ZAudioPlugin::ZCustomPluginData::GetPresetIDIndex(const ZStringT<60>& id) const {
  for (int i = 0; i < PresetIDs.GetCount(); ++i)
    if (PresetIDs[i].Compare(id) == 0) return i;
  throw ZException("", "Unknown preset ID.");
}

// --- Product set-up -----------------------------------------------------------------

void ZAudioPlugin::InitializeCustomPlugin() {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  // A negative count is treated as none, so AddMultiple never receives it.
  const int count = data->GetPublicMulti() > 0 ? data->GetPublicMulti() : 0;
  for (ZStaticList<double, 0>& values : data->Values) {
    // Clearing first leaves exactly count zeros in each slot, even when this runs again on a
    // filled list.
    values.Clear(0, 0);
    values.AddMultiple(count, 0.0);
  }
  // The largest exponent whose power of two does not exceed the bound.
  const int bound = data->GetDefinitionInt("maxoversampling", 8);
  // A bound of 8 gives 3, a bound of 6 gives 2 because 8 would exceed it, and 1 or less gives 0.
  // The stop at 30 matters to CustomUpdateOversampling, which shifts an int by this exponent.
  int exponent = 0;
  while (exponent < 30 && (int64(1) << (exponent + 1)) <= bound) ++exponent;
  data->Oversampling.Min = 0;
  data->Oversampling.Max = exponent;
  // Called once both ends are set, so the range is never announced half changed.
  data->Oversampling.OnRangeChanged();
  SetFeatureBit(1, FeatureEditorResizable, data->GetDefinitionInt("resizable", 1) != 0);
}

namespace {

// The pieces of a comma-separated definition text, each trimmed of
// whitespace at both ends.
ZStringList ZTrimmedPieces(const ZStringT<60>& text) {
  ZStringList pieces;
  text.Split(u',', pieces);
  for (int i = 0; i < pieces.GetCount(); ++i) {
    pieces[i].CutOffFromBeginningT(ZStringT<60>::CutOffClassificators::Whitespace());
    pieces[i].CutOffFromEndT(ZStringT<60>::CutOffClassificators::Whitespace());
  }
  return pieces;
}

}  // namespace

// Adds one preset ID for each "presetid" item of the definition, then fills the group of macro
// controls and the module list that belong to it. The macro controls must exist by now, since the
// numbers are checked against their count. Each run appends, so it is meant to run once per
// definition.
void ZAudioPlugin::FinalizeCustomPlugin() {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  ZXmlItem::IteratorName it;
  it.Reset(data->Definition, ZStringT<60>("presetid"));
  while (++it) {
    ZXmlItem& item = *it;
    const ZStringT<60> id = item.GetExistingAttribute(ZStringAndHashT<24>("name")).GetString();
    data->AddPresetID(id);
    const int index = data->PresetIDs.GetCount() - 1;
    // The lists below are indexed with index - 1, so the constructor's ID at index 0 must not get
    // past this point.
    if (index < 1) continue;
    for (const ZStringT<60>& piece : ZTrimmedPieces(item.Value.GetString())) {
      if (piece.IsEmpty()) continue;
      // A number naming no macro control would index past the list on the
      // first save or load.
      const int number = ZCustomPluginData::GetLeadingInteger(piece);
      // Numbers in the definition count from 1. Text without leading digits reads as 0 and is
      // refused here too.
      if (number < 1 || number > mMultiParameters.GetCount())
        throw ZException("", ZStringFormatter("Preset ID {0}: multiparameter {1} does not exist.")
                                 .arg(id)
                                 .arg(piece)
                                 .GetString());
      // Stored counting from 0, as ZForPresetMultis uses it: the text "1, 3" becomes the entries 0
      // and 2.
      data->PresetGroups[index - 1]->Add(number - 1);
    }
    const ZStringT<60> modules = item.GetAttribute(ZStringAndHashT<24>("Modules"), ZStringT<60>());
    for (const ZStringT<60>& moduleID : ZTrimmedPieces(modules)) {
      ZAudioPlugin& module = GetStoredModuleByID(moduleID);
      // Only the module's address is kept, so the module has to outlive this list.
      data->PresetModules[index - 1]->Add(new ZModuleToStore{moduleID, &module, 1});
    }
  }
}

// Throws for every ID, so with this implementation a definition that names a module makes
// FinalizeCustomPlugin fail.
ZAudioPlugin& ZAudioPlugin::GetStoredModuleByID(const ZStringT<60>& id) {
  throw ZException("", ZStringFormatter("Module with id {0} has not been found.").arg(id).GetString());
}

// --- A/B slots, oversampling and stored modules -------------------------------------------

void ZAudioPlugin::CustomUpdateSelectedBValues() {
  // Derives both selector states from CurrentSlot, so that one of the two is on at a time. Whoever
  // changes CurrentSlot has to call this afterwards, as CustomPerformAB does.
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  data->SelectorA.Storage.Set(char(data->CurrentSlot == 0 ? 1 : 0));
  data->SelectorB.Storage.Set(char(data->CurrentSlot == 1 ? 1 : 0));
}

void ZAudioPlugin::CustomUpdateOversampling(char updateLatency) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  // The range is enforced before the shift, because the value is an exponent: 3 sets a factor of
  // 8. A value left outside the range would give a wrong or undefined shift.
  data->Oversampling.EnsureRange();
  SetOversamplingFactor(1 << data->Oversampling.GetValue());
  if (updateLatency) SetupAndUpdateLatency();
}

// Serves saving and loading alike: the direction comes from the store that is passed in, and each
// module gets a sub-item named by its ID. Entries with StoreInPresets 0 are left out of preset
// documents but still go into other stored states.
void ZAudioPlugin::CustomStoreModules(ZXmlStore& store, ZList<ZModuleToStore, 0>& modules) {
  const bool preset = ZParameterWithGUI::IsPresetDocument(store.GetItem());
  for (ZModuleToStore* entry : modules) {
    if (!entry->Module || (entry->StoreInPresets == 0 && preset)) continue;
    ZXmlItem& child = store.GetItem().GetSubItem(entry->ID);
    ZXmlStore sub(store, child);
    entry->Module->Store(sub);
  }
}

namespace {

// The number of slot entries that have a macro control.
int ZCustomSlotCount(ZAudioPlugin& plugin, const ZAudioPlugin::ZCustomPluginData& data) {
  // The smallest of the four counts wins, so a loop up to it can index both slots and the macro
  // controls without further checks. With 8 public controls, 8 values in each slot and 6 macro
  // controls the result is 6.
  int n = data.GetPublicMulti();
  if (n > data.Values[0].GetCount()) n = data.Values[0].GetCount();
  if (n > data.Values[1].GetCount()) n = data.Values[1].GetCount();
  if (n > plugin.GetMultiParameters().GetCount()) n = plugin.GetMultiParameters().GetCount();
  return n < 0 ? 0 : n;
}

}  // namespace

// Writes the edited values of the macro controls into the current slot. It covers those that are
// not Storable as well, although CustomCopyABToMulti does not bring them back.
void ZAudioPlugin::CustomCopyMultiToAB() {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  const int slot = data->CurrentSlot & 1;
  const int n = ZCustomSlotCount(*this, *data);
  for (int i = 0; i < n; ++i) data->Values[slot][i] = mMultiParameters[i]->GetEditedValue();
  // Only the first capture also fills the other slot, so the first switch to it finds the present
  // values and not the zeros from the set-up. Later captures leave the other slot alone.
  if (data->Copied) return;
  data->Values[slot ^ 1] = data->Values[slot];
  data->Copied = 1;
}

namespace {

// A slot's value into a macro control: set, updated and, unless it
// randomises or drives other macro controls, reported and processed.
void ZCustomApplyMulti(ZAudioPlugin::ZMultiParameter& multi, double value, char process) {
  // A value that is no number keeps the macro control where it is.
  if (!(value == value)) value = multi.GetEditedValue();
  // NaN fails both comparisons and would come through this clamp unchanged, which is why it is
  // replaced first.
  value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
  multi.SetValueAndEdited(value);
  multi.UpdateAfterLoading();
  // The value is already set at this point; only the notification and the processing are left out.
  // A recalled slot thus neither presses a randomiser nor runs over macro controls that get their
  // own value from the slot.
  if ((multi.Mode == ZAudioPlugin::ZMultiParameter::ModeTrigger && multi.Randomizer) || multi.ControlsMPs) return;
  multi.ValueParameter.NotifyChanged(true, true, true);
  multi.Process(process != 0, true);
}

}  // namespace

void ZAudioPlugin::CustomCopyABToMulti(char process) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  // A value load still waiting would otherwise be applied after the slot's values and replace
  // them.
  WithdrawValueLoad();
  const int slot = data->CurrentSlot & 1;
  const int n = ZCustomSlotCount(*this, *data);
  for (int i = 0; i < n; ++i)
    if (mMultiParameters[i]->Storable) ZCustomApplyMulti(*mMultiParameters[i], data->Values[slot][i], process);
}

namespace {

// The macro control's value as a step of load; false when it is no host
// parameter of plugin's own (a load then goes through the store chain).
bool ZAddValueLoadStep(ZAudioPlugin& plugin, ZAudioPlugin::ZValueLoad& load, ZAudioPlugin::ZMultiParameter& multi,
                       double value) {
  // The index must lie in the host's parameter range and the parameter must belong to this very
  // plug-in, since the load addresses its values by index alone.
  const int index = plugin.GetParameterIndex(multi.ValueParameter);
  if (index < 0 || index >= plugin.GetParameterCount() || multi.ValueParameter.IsHostReadOnly() ||
      multi.ValueParameter.GetPlugin() != static_cast<ZPlugin*>(&plugin))
    return false;
  // The two lists are parallel: entry i of Values belongs to entry i of Indices, so they only ever
  // grow together.
  load.Indices.push_back(index);
  load.Values.push_back(value);
  return true;
}

}  // namespace

// Prepares the slot's values as one load without changing any macro control. A null result means
// the slot can't be expressed this way and has to be applied by other means; a load without
// entries is still a valid result.
std::unique_ptr<ZAudioPlugin::ZValueLoad> ZAudioPlugin::CustomSlotValueLoad(const ZStaticList<double, 0>& values) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return nullptr;
  const int n = ZCustomSlotCount(*this, *data);
  if (values.GetCount() < n) return nullptr;
  auto load = std::make_unique<ZValueLoad>();
  for (int i = 0; i < n; ++i) {
    ZMultiParameter& multi = *mMultiParameters[i];
    if (!multi.Storable) continue;
    // NaN is the one value unequal to itself, and it keeps the control where it is. Both this and
    // the clamp match ZCustomApplyMulti, so a slot gives the same values either way.
    const double value = values[i] == values[i] ? std::clamp(values[i], 0.0, 1.0) : multi.GetEditedValue();
    // A slot sets these without processing them (a randomiser's press,
    // what drives other macro controls): only where they stay as they are.
    if ((multi.Mode == ZMultiParameter::ModeTrigger && multi.Randomizer) || multi.ControlsMPs) {
      if (value != multi.GetEditedValue()) return nullptr;
      continue;
    }
    if (!ZAddValueLoadStep(*this, *load, multi, value)) return nullptr;
  }
  return load;
}

// Sets every storable macro control to the value it already has, for the sake of the updates that
// follow from it. The slots are neither read nor written.
void ZAudioPlugin::CustomApplyMultiToTargets() {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  const int n = ZCustomSlotCount(*this, *data);
  for (int i = 0; i < n; ++i) {
    ZMultiParameter& multi = *mMultiParameters[i];
    if (multi.Storable) ZCustomApplyMulti(multi, multi.GetEditedValue(), 0);
  }
}

void ZAudioPlugin::CustomPerformAB() {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  // A save meanwhile reads one slot or the other whole.
  ZLockerT<1> main(GetMainLock(), true, 1);
  // The order matters. With slot 0 current, the present values go to Values[0], the slot flips to
  // 1 and Values[1] is applied. Flipping first would write the present values over the slot about
  // to be recalled.
  CustomCopyMultiToAB();
  data->CurrentSlot = uint8(data->CurrentSlot ^ 1);
  CustomUpdateSelectedBValues();
  CustomCopyABToMulti(1);
}

// Makes the other slot equal to the current one, including preset names and folders for every ID.
// CurrentSlot and the macro controls stay as they are, so nothing audible changes.
void ZAudioPlugin::CustomPerformCopyAB() {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  CustomCopyMultiToAB();
  const int slot = data->CurrentSlot & 1;
  // Needed although CustomCopyMultiToAB was just called, as that fills the other slot on its first
  // run only.
  data->Values[slot ^ 1] = data->Values[slot];
  data->PresetNames[slot ^ 1] = data->PresetNames[slot];
  data->PresetFolders[slot ^ 1] = data->PresetFolders[slot];
}

// --- Presets of the definition's preset IDs ------------------------------------------

namespace {

// The macro controls a preset ID covers: the public ones for the main ID,
// the ID's numbers otherwise (numbers outside the list are skipped).
template <class Body>
void ZForPresetMultis(ZAudioPlugin& plugin, const ZAudioPlugin::ZCustomPluginData& data, int index, Body&& body) {
  // Index 0 is handled apart because it has no entry in PresetGroups. A negative public count
  // simply runs the loop zero times.
  auto& multis = plugin.GetMultiParameters();
  if (index == 0) {
    int n = data.GetPublicMulti();
    if (n > multis.GetCount()) n = multis.GetCount();
    for (int i = 0; i < n; ++i) body(*multis[i]);
    return;
  }
  for (int32 number : *data.PresetGroups[index - 1])
    if (number >= 0 && number < multis.GetCount()) body(*multis[number]);
}

ZList<ZAudioPlugin::ZModuleToStore, 0>& ZPresetModules(ZAudioPlugin::ZCustomPluginData& data, int index) {
  return index == 0 ? data.ModulesToStore : *data.PresetModules[index - 1];
}

}  // namespace

// The name of an ID's child in the "Presets" sub-item: its letters alone.
ZStringT<60> ZAudioPlugin::ZCustomPluginData::GetPresetsChildName(int index) const {
  const ZStringT<60>& id = PresetIDs[index];
  ZStringT<60> name;
  for (int i = 0; i < id.GetLength(); ++i) {
    const ZChar c = id[i];
    // Digits, spaces and signs are dropped, as are letters outside A to Z: "Bass-FX 2" becomes
    // "BassFX". Loading and saving must both go through this function to meet at the same child.
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) name << ZStringT<60>(id.GetSubString(i, 1));
  }
  return name;
}

void ZAudioPlugin::CustomSavePreset(ZXmlItem& item, const ZStringT<60>& presetID) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  // An unknown ID throws here, before anything has been written to the item.
  const int index = data->GetPresetIDIndex(presetID);
  ZForPresetMultis(*this, *data, index, [&](ZMultiParameter& multi) { multi.SaveValue(item, true); });
  ZXmlStore store(item, ZXmlStore::Saving);
  CustomStoreModules(store, ZPresetModules(*data, index));
  // Only the main preset goes on to record which preset each other ID has in the current slot: the
  // folder as the child's value, the preset name as its attribute.
  if (index != 0) return;
  ZXmlItem& presets = item.GetSubItem(ZStringT<60>("Presets"));
  const int slot = data->CurrentSlot & 1;
  for (int i = 1; i < data->PresetIDs.GetCount(); ++i) {
    ZXmlItem& child = presets.GetSubItem(data->GetPresetsChildName(i));
    child.Value = ZVariant(data->PresetFolders[slot][i]);
    child.SetAttribute(ZStringAndHashT<24>("name"), ZVariant(data->PresetNames[slot][i]));
  }
}

// Tries to express the preset as plain parameter values; null sends CustomLoadPreset down the road
// that takes it through the store. Nothing is changed here in either case.
std::unique_ptr<ZAudioPlugin::ZValueLoad> ZAudioPlugin::CustomPresetValueLoad(ZXmlItem& item, int index) {
  ZCustomPluginData* data = mCustomData.get();
  // A reset clears the tails, which takes the road's locks.
  if (!data || HasFeatureBit(1, FeatureResetOnPreset)) return nullptr;
  const bool preset = ZParameterWithGUI::IsPresetDocument(item);
  // The same test by which CustomStoreModules picks its entries: as soon as one module would be
  // read from this item, values alone don't suffice.
  for (const ZModuleToStore* entry : ZPresetModules(*data, index))
    if (entry->Module && (entry->StoreInPresets != 0 || !preset)) return nullptr;
  auto load = std::make_unique<ZValueLoad>();
  bool carried = true;
  ZForPresetMultis(*this, *data, index, [&](ZMultiParameter& multi) {
    // The loop can't be left from inside the body, so after a failure the remaining controls are
    // passed over here. Controls that presets don't load are no obstacle.
    if (!carried || !multi.IsLoadedFromPreset(true)) return;
    // As LoadValue reads it: the attribute, else the default.
    const auto& range = multi.ValueParameter.Value;
    // The default is in the parameter's own range and the attribute is a ratio, so the default is
    // converted. With a range of 0 to 10 mapped evenly, a default of 5 would give 0.5.
    double value = range.ValueToRatio(std::clamp(range.Default, range.Min, range.Max));
    if (item.HasAttribute(ZMultiParameter::GetPresetKey(multi.Index)))
      value = item.GetAttribute().GetString().GetDouble();
    if (!(value == value)) {
      carried = false;
      return;
    }
    const double ratio = std::clamp(value, 0.0, 1.0);
    // Its run drives other macro controls' values, which the steps do not.
    if (multi.ControlsMPs && ratio != multi.ValueParameter.GetParameterEdited()) {
      carried = false;
      return;
    }
    // A randomiser's value is set unprocessed, as a host's step sets it:
    // the block that meets it presses or releases.
    carried = ZAddValueLoadStep(*this, *load, multi, ratio);
  });
  return carried ? std::move(load) : nullptr;
}

void ZAudioPlugin::CustomLoadPreset(ZXmlItem& item, const ZStringT<60>& presetID) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  const int index = data->GetPresetIDIndex(presetID);
  // Taken before anything changes, so one undo returns to the state before the preset. The 0 lets
  // the undo list drop the step when its newest one already holds the same state.
  UndoStoreSettings(0);
  {
    const bool reset = HasFeatureBit(1, FeatureResetOnPreset);
    ZLockerT<1> main(GetMainLock(), true, 1);
    // The loaded values are also written to the current slot, which keeps it in line with the
    // macro controls.
    ZStaticList<double, 0>* values = &data->Values[data->CurrentSlot & 1];
    if (std::unique_ptr<ZValueLoad> load = CustomPresetValueLoad(item, index)) {
      HandOverValueLoad(std::move(load), false);
      // The values as the macro controls now hold them, as LoadValue records them.
      ZForPresetMultis(*this, *data, index, [&](ZMultiParameter& multi) {
        if (!multi.IsLoadedFromPreset(true)) return;
        if (multi.Index >= 0 && multi.Index < values->GetCount()) (*values)[multi.Index] = multi.GetPresetRatio();
      });
    } else {
      // The values load at once: one handed over before would follow them.
      WithdrawValueLoad();
      // Panic takes the processing lock before the state lock: held in that
      // order here too, so no other thread can hold one and wait for the other.
      ZLockerT<1> processing(reset ? &GetProcessingLock() : nullptr, true, 1);
      // Without a reset both lockers receive null and only the main lock is held.
      ZLockerT<1> lock(reset ? &GetStateLock() : nullptr, true, 1);
      ZXmlStore store(item, 0);
      CustomStoreModules(store, ZPresetModules(*data, index));
      ZForPresetMultis(*this, *data, index, [&](ZMultiParameter& multi) { multi.LoadValue(item, values, true); });
      // Runs after the new values are in, while the processing and state locks are still held.
      if (reset) Panic();
    }
  }
  // Sent after the block above has released its locks, and for both roads. Only a plug-in without
  // a parent then tells the host that the preset changed.
  SendAllAutomation();
  if (!GetParentPlugin())
    if (ZAudioPluginInterface* host = GetPluginInterface()) host->NotifyPresetChanged();
}

void ZAudioPlugin::CustomPerformRandom(const ZStringT<60>& presetID, char mild) {
  ZCustomPluginData* data = mCustomData.get();
  if (!data) return;
  // Recorded before the first value moves, so a single undo takes back the whole randomisation.
  UndoStoreSettings(0);
  const int index = data->GetPresetIDIndex(presetID);
  // Randomize leaves out what may not be randomised and reports the rest.
  ZForPresetMultis(*this, *data, index, [&](ZMultiParameter& multi) { multi.Randomize(mild != 0); });
}

// Passes the new bypass state on to the host. Without an interface or a bypass parameter there is
// nothing to report.
void ZAudioPlugin::OnBypassChange(ZOnNotifyParams& params) {
  (void)params;
  ZAudioPluginInterface* host = GetPluginInterface();
  if (host && mBypass) host->SendBypassAutomation(mBypass->IsOn());
}

// --- Definition switches -------------------------------------------------------------

namespace {

template <class T>
void ZLoadDefinitionSwitch(const ZXmlItem& definition, const char* name, T& member, T fallback) {
  // A missing attribute writes the fallback, so the member doesn't keep what an earlier definition
  // set.
  member = T(ZAudioPlugin::ZCustomPluginData::GetInt(definition, name, int(fallback)));
}

}  // namespace

// The quoted names are the attributes looked up in the definition. A misspelt or renamed one
// raises no error: the switch just takes its fallback.
void ZPluginShared::LoadDefinitionSwitches(const ZXmlItem& definition) {
  // The type is spelled out because a literal 0 is an int and would conflict with the uint8 member
  // when the compiler deduces T.
  ZLoadDefinitionSwitch<uint8>(definition, "OscAutomateStepSequencer", OscAutomateStepSequencer, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "OscAutomateCustomShape", OscAutomateCustomShape, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "OscAutomateTransform", OscAutomateTransform, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "OscAutomateShapeHarmonics", OscAutomateShapeHarmonics, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "OscAutomateHarmonics", OscAutomateHarmonics, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "ModulatorAutomateShape", ModulatorAutomateShape, 0);
  // The one switch whose fallback is 1; the others are 0 when the definition doesn't mention them.
  ZLoadDefinitionSwitch<int32>(definition, "ModularExMods", ModularExMods, 1);
  ZLoadDefinitionSwitch<int32>(definition, "ModularExMPs", ModularExMPs, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "FreeformEqAutomateShape", FreeformEqAutomateShape, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "DynamicsAutomateCustomShape", DynamicsAutomateCustomShape, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "DynamicsAutomateEq", DynamicsAutomateEq, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "TurboReverbAutomateTaps", TurboReverbAutomateTaps, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "TurboReverbAutomateMPRanges", TurboReverbAutomateMPRanges, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "TurboCompAutomateMPRanges", TurboCompAutomateMPRanges, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "TurboCompAutomateFollowerEq", TurboCompAutomateFollowerEq, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "TurboCompAutomateFollowerTransform", TurboCompAutomateFollowerTransform,
                               0);
  ZLoadDefinitionSwitch<int32>(definition, "TurboCompModulators", TurboCompModulators, 0);
  ZLoadDefinitionSwitch<int32>(definition, "TurboReverbModulators", TurboReverbModulators, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "SpectralDynamicsAutomateShapes", SpectralDynamicsAutomateShapes, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "TransientAutomateShapes", TransientAutomateShapes, 0);
  ZLoadDefinitionSwitch<uint8>(definition, "TransformerAutomateShapes", TransformerAutomateShapes, 0);
}
