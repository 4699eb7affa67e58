// One module slot of the grid: routing over the lanes, banks, its part of
// the grid document and the MIDI filter in front of its module.
#include <algorithm>
#include <cmath>

#include "core/ZLock.h"
#include "core/ZRand.h"
#include "data/ZXmlStore.h"
#include "product/ZAudioPluginModular.h"
#include "plugin/ZMultiParameter.h"

namespace {

using Slot = ZAudioPluginModular::ZModularSubPlugin;

// Store helpers: a value is written when it differs from its default and
// loads as the default when absent.
void SlotStoreInt(ZXmlStore& store, const ZStringT<60>& key, int32& value, int32 defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (value != defaultValue) item.SetAttribute(name, ZVariant(int(value)));
    return;
  }
  value = item.HasAttribute(name) ? item.GetAttribute().GetInt32() : defaultValue;
}

void SlotStoreByte(ZXmlStore& store, const ZStringT<60>& key, uint8& value, uint8 defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (value != defaultValue) item.SetAttribute(name, ZVariant(char(value)));
    return;
  }
  value = item.HasAttribute(name) ? uint8(item.GetAttribute().GetInt8()) : defaultValue;
}

// Written when it differs from the default by 1e-10 or more.
void SlotStoreDouble(ZXmlStore& store, const ZStringT<60>& key, double& value, double defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (!(std::fabs(value - defaultValue) < 1e-10)) item.SetAttribute(name, ZVariant(value));
    return;
  }
  value = item.HasAttribute(name) ? item.GetAttribute().GetDouble() : defaultValue;
  if (std::isnan(value)) value = defaultValue;
}

void SlotStoreMask(ZXmlStore& store, const ZStringT<60>& key, uint64& value, uint64 defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (value != defaultValue) item.SetAttribute(name, ZVariant((long long)value));
    return;
  }
  value = item.HasAttribute(name) ? uint64(item.GetAttribute().GetInt64()) : defaultValue;
}

// Empty by default.
void SlotStoreText(ZXmlStore& store, const ZStringT<60>& key, ZStringT<60>& value) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (!value.IsEmpty()) item.SetAttribute(name, ZVariant(value));
    return;
  }
  value = item.HasAttribute(name) ? item.GetAttribute().GetString() : ZStringT<60>();
}

// key followed by the decimal index.
ZStringT<60> SlotNumbered(const char* key, int index) {
  ZStringT<60> digits;
  digits.InitializeInt(index, 10);
  ZStringT<60> name(key);
  name << digits;
  return name;
}

// Bits 0 .. lanes - 1 of mask.
uint64 SlotLaneBits(uint64 mask, int lanes) { return lanes >= 64 ? mask : mask & ((uint64(1) << lanes) - 1); }

// A loaded lane or channel index in 0 .. limit - 1, else -1.
int32 SlotIndexOrOwn(int32 index, int limit) { return index >= 0 && index < limit ? index : -1; }

}  // namespace

Slot::ZModularSubPlugin(ZAudioPluginModular& modular, ZPluginDescriptor& descriptor, const ZStringT<60>& fullName)
    : ZSubPlugin(modular, descriptor.Name, fullName, descriptor.DisplayName, descriptor.Create),
      mModular(modular),
      mDescriptor(descriptor) {
  const int lanes = modular.GetLaneCount();
  DescriptorInputCount = descriptor.InputCount;
  InputCount = std::min(std::abs(descriptor.InputCount), lanes);
  DescriptorOutputCount = descriptor.OutputCount;
  OutputCount = std::min(std::abs(descriptor.OutputCount), lanes);
  MIDIInputEnabled = descriptor.MIDIInput;
  InputLanes.SetCountZeroIfChanged(lanes);
  InputSteal.SetCountZeroIfChanged(lanes);
  OutputLanes.SetCountZeroIfChanged(lanes);
  for (int i = 0; i < lanes; ++i) {
    InputLanes[i] = -1;
    InputSteal[i] = 0;
    OutputLanes[i] = -1;
  }

  Enabled.SetB(nullptr, "Enabled", "~", "", true);
  // No user-interface handler: the audio thread turns to the plan built
  // for the new switches at the next sub-block (or the facade's timer
  // rebuilds for switches no plan was built for).
  Bank.SetI(nullptr, "Bank", "~", "", 0);
  Bank.Value.Min = 0;
  Bank.Value.Max = 1;
  Bank.OnChangeGUI.Add(this, &ZModularSubPlugin::OnChangeBankAndLoad);
  Enabled.SetSetting(ZParameter::SwitchedByProduct, true);
  Bank.SetSetting(ZParameter::SwitchedByProduct, true);
  UpdateBanks(false);

  ZAudioPlugin& module = GetModule();
  if (descriptor.InputCount == 0) module.SetInputBusCount(0);
  module.OnLatencyChange.Add(&modular, &ZAudioPlugin::OnLatencyChangeHandler);
  module.SetMIDIFilter(this);
}

Slot::~ZModularSubPlugin() {
  // The module outlives this part by a little: it must not ask a filter
  // that is gone.
  GetModule().SetMIDIFilter(nullptr);
  mModular.ForgetSlot(*this);
}

// --- Routing ------------------------------------------------------------------------------

void Slot::Initialize(int lane) {
  const int lanes = mModular.GetLaneCount();
  lane = lane >= 0 && lane < lanes ? lane : 0;
  OutputMask = 0;
  LastSustain = 0;
  LastController = 0;
  InputMask = SlotLaneBits(InputMask, lanes);
  StolenInputMask = SlotLaneBits(StolenInputMask, lanes);

  if (DescriptorInputCount < 0) {
    InputCount = 0;
    for (int j = 0; j < lanes; ++j) {
      if (!(InputMask & (uint64(1) << j))) continue;
      InputLanes[InputCount] = j;
      InputSteal[InputCount] = (StolenInputMask & (uint64(1) << j)) ? 1 : 0;
      ++InputCount;
    }
    GetModule().SetInputBusCount(InputCount);
  } else {
    InputMask = 0;
    StolenInputMask = 0;
    int first = lane;
    for (int i = 0; i < InputCount; ++i) {
      int at = InputLanes[i];
      if (at < 0 || at >= lanes) at = (DescriptorInputCount == 2 && i == 1 && InputLanes[i] == -1) ? first : lane;
      if (i == 0) first = at;
      InputMask |= uint64(1) << at;
      if (InputSteal[i]) StolenInputMask |= uint64(1) << at;
    }
  }

  int current = lane;
  for (int j = 0; j < OutputCount; ++j) {
    OutputLanes[j] = current;
    OutputMask |= uint64(1) << current;
    current = current + 1 < lanes ? current + 1 : 0;
  }
  GetModule().SetBusCounts(GetModule().GetInputBusCount(), OutputCount);
}

// --- Banks ----------------------------------------------------------------------------------

void Slot::UpdateBanks(bool trim) {
  {
    // Host automation writes the bank's value under the plug-in's
    // processing and state locks (it only tries them): the range, and the
    // value it clamps, change under both too.
    ZLockerT<1> processing(mModular.GetProcessingLock(), true, 1);
    ZLockerT<1> state(mModular.GetStateLock(), true, 1);
    Bank.Value.Min = 0;
    Bank.Value.Max = mBankCount < 3 ? 1 : mBankCount - 1;
    Bank.Value.EnsureRange();
  }
  mCurrentBank = std::clamp(mCurrentBank, 0, mBankCount - 1);
  while (mBanks.GetCount() < mBankCount) mBanks.Add(new ZXmlItem(ZStringT<60>("Bank")));
  if (trim)
    while (mBanks.GetCount() > mBankCount) mBanks.Delete(mBanks.GetCount() - 1, 0, 0);
}

void Slot::OnChangeBankAndLoad(ZOnNotifyParams&) {
  UpdateBanks(false);
  if (mBankCount < 2) return;
  int chosen;
  {
    ZLockerT<1> processing(mModular.GetProcessingLock(), true, 1);
    ZLockerT<1> state(mModular.GetStateLock(), true, 1);
    chosen = Bank.GetInt();
  }
  if (chosen == mCurrentBank || chosen < 0 || chosen >= mBankCount) return;
  mCurrentBank = chosen;
  LoadBank();
}

void Slot::LoadBank() {
  UpdateBanks(false);
  ZXmlStore store(*mBanks[mCurrentBank], 0);
  GetModule().StoreAndUpdateSubPlugin(store);
  // The named macro controls write their targets again over what the bank
  // loaded; one that drives other macro controls is left alone.
  ZStaticList<int32, 0> numbers;
  GetBankUpdateMultiParameters(numbers);
  ZAudioPlugin& plugin = GetBankUpdatePlugin();
  for (int i = 0; i < numbers.GetCount(); ++i) {
    if (numbers[i] > plugin.GetMultiParameters().GetCount()) continue;
    ZAudioPlugin::ZMultiParameter& multi = *plugin.GetMultiParameters()[numbers[i] - 1];
    if (!multi.ControlsMPs) multi.Process(true, true);
  }
}

ZAudioPlugin& Slot::GetBankUpdatePlugin() const {
  ZAudioPlugin* plugin = &mModular;
  for (int level = 0; level < BankUpdateLevel && plugin->GetParentPlugin(); ++level)
    plugin = plugin->GetParentPlugin();
  return *plugin;
}

void Slot::GetBankUpdateMultiParameters(ZStaticList<int32, 0>& numbers) const {
  if (BankUpdateMultiParameters.IsEmpty()) return;
  const int count = GetBankUpdatePlugin().GetMultiParameterCount();
  ZStringList entries;
  BankUpdateMultiParameters.Split(u',', entries);
  for (int i = 0; i < entries.GetCount(); ++i) {
    const int number = entries[i].GetInt32(10);
    if (number >= 1 && number <= count) numbers.Add(number);
  }
}

// --- Slot virtuals --------------------------------------------------------------------------

void Slot::AddParameters(ZAudioPluginWithFX& host, const ZStringT<60>& section) {
  ZSubPlugin::AddParameters(host, section);
  host.AddParameter(Enabled, section);
  host.AddParameter(Bank, section);
}

bool Slot::IsRelevantForSleepOnSilence() {
  if (!Enabled.IsOn()) return false;
  return !GetModule().HasOption(OptionVoiceMode);
}

void Slot::OnRename() {
  SetRenamed(true);
  mHost.InvalidateEditor();
  mModular.SetupGUI();
}

// --- MIDI filter -----------------------------------------------------------------------------

void Slot::PerformTriggerNote(int offset, double position, char channel, bool on) {
  ZMIDINoteParams note;
  note.Offset = offset;
  note.Time = position;
  note.Channel = int8(channel);
  note.Key = 60;
  note.State = on ? 1 : 0;
  note.Velocity = 1.0;
  GetModule().ProcessNotePerformCore(note, true);
}

bool Slot::ProcessNote(ZMIDINoteParams& note) {
  if (NoteProbability < 0.9999999999) {
    const uint32 bits = ZRandT<ZRandBase, unsigned int>::Next();
    const double draw = bits == 0xFFFFFFFFu ? 0.0 : double(bits) / 4294967295.0;
    if (draw > NoteProbability) return false;
  }
  if (note.State == 1) {
    mModular.SetNoteOn(note.Key, float(note.Velocity), ZAudioPluginBase::GetTimeMilliseconds());
    return PassNoteOn != 0;
  }
  if (note.State != 0 || !NoteOnNoteOff) return true;

  ZMIDINoteParams on = note;
  on.State = 1;
  on.KeyCount = 0;
  on.ChannelCount = 0;
  on.Held = false;
  double velocity = note.Velocity;
  if (OverrideReleaseVelocity || velocity < 1e-5) {
    switch (VelocityOffBy) {
      case ZVelocityOffBy::Constant: velocity = 1.0; break;
      case ZVelocityOffBy::Length: {
        const double held = double(ZAudioPluginBase::GetTimeMilliseconds() - mModular.GetNoteTime(note.Key));
        double r = VelocityChangePerSecond * 0.001 * held;
        if (r < 0) r += 1.0;
        velocity = std::clamp(r, 0.0, 1.0);
        break;
      }
      default: velocity = mModular.GetNoteVelocity(note.Key); break;
    }
  }
  on.Velocity = velocity;
  ZAudioPlugin& module = GetModule();
  module.ProcessNotePerformCore(on, true);
  char bytes[4] = {char(0x80 | (note.Channel & 0x0F)), char(note.Key & 0x7F),
                   char(int(std::lround(velocity * 127.0)) & 0x7F), 1};
  module.ScheduleMIDIEvent(module.GetEventOffset(), bytes);
  return false;
}

bool Slot::ProcessMIDIController(int offset, double position, char channel, char controller, double value) {
  if (controller != TriggerController) return true;
  const uint8 state = value >= 0.5 ? 1 : 0;
  if (state == LastController) return true;
  LastController = state;
  if (NoteOnControllerUp) PerformTriggerNote(offset, position, channel, state != 0);
  if (NoteOnControllerDown) PerformTriggerNote(offset, position, channel, state == 0);
  return true;
}

bool Slot::ProcessSustain(int offset, double position, char channel, char down, double value) {
  (void)value;
  const uint8 state = down ? 1 : 0;
  if (state == LastSustain) return true;
  LastSustain = state;
  if (NoteOnSustainDown) PerformTriggerNote(offset, position, channel, state != 0);
  if (NoteOnSustainUp) PerformTriggerNote(offset, position, channel, state == 0);
  return true;
}

// --- Store -------------------------------------------------------------------------------------

void Slot::Store(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  static const ZStringAndHashT<24> nameKey("Name"), fullNameKey("FullName");
  if (store.IsSaving()) {
    item.SetAttribute(nameKey, ZVariant(GetName()));
    item.SetAttribute(fullNameKey, ZVariant(GetFullName()));
  } else {
    if (item.HasAttribute(nameKey)) SetID(item.GetAttribute().GetString());
    if (item.HasAttribute(fullNameKey)) SetFullName(item.GetAttribute().GetString());
  }
  Enabled.StoreValue(store, "Enabled", true);
  SlotStoreByte(store, "Mute", Mute, 0);
  SlotStoreByte(store, "DWB", DWB, 0);
  StoreBanks(store);
  StoreRouting(store);
  SlotStoreByte(store, "EnableMIDIInput", MIDIInputEnabled, 0);
  SlotStoreInt(store, "MIDIChannel", MIDIChannel, 0);
  SlotStoreInt(store, "NoteMin", NoteMin, 0);
  SlotStoreInt(store, "NoteMax", NoteMax, 127);
  int32 phase = GetModule().GetSynchronizePhaseIndex();
  SlotStoreInt(store, "SynchronizePhaseIndex", phase, -1);
  GetModule().SetSynchronizePhaseIndex(phase);
  SlotStoreText(store, "Notes", Notes);
  StoreTransforms(store);

  ZSubPlugin::Store(store);
  static const ZStringAndHashT<24> bypassKey("Bypass");
  if (store.IsLoading() && item.HasAttribute(bypassKey)) {
    ZAudioPlugin& module = GetModule();
    if (ZParameterBool* bypass = module.GetBypassParameter()) bypass->SetOn(item.GetAttribute().GetInt8() != 0);
    module.SetStatus(ZAudioPlugin::StatusBypassLoaded, true);
  }
}

void Slot::StoreBanks(ZXmlStore& store) {
  ZXmlItem& item = store.GetItem();
  int32 count = mBankCount;
  SlotStoreInt(store, "BankCount", count, 1);
  SetBankCount(count);
  SlotStoreInt(store, "CurrentBank", mCurrentBank, 0);
  SlotStoreText(store, "BankUpdateMP", BankUpdateMultiParameters);
  SlotStoreInt(store, "BankUpdateLevel", BankUpdateLevel, 0);
  static const ZStringAndHashT<24> rootKey("BankUpdateRoot");
  if (store.IsLoading() && item.HasAttribute(rootKey))
    BankUpdateLevel = item.GetAttribute().GetInt8() != 0 ? 2147483647 : 0;
  UpdateBanks(true);
  Bank.StoreValue(store, "Bank", 0);
  for (int i = 0; i < mBankCount; ++i) {
    const ZStringT<60> name = SlotNumbered("Bank", i);
    if (store.IsSaving()) {
      auto* copy = new ZXmlItem(*mBanks[i]);
      copy->Name = name;
      item.AddChild(copy);
    } else {
      ZXmlItem& bank = *mBanks[i];
      bank = item.GetSubItem(name);
      bank.Name = ZStringT<60>("Bank");
    }
  }
}

void Slot::StoreRouting(ZXmlStore& store) {
  const int lanes = mModular.GetLaneCount();
  if (DescriptorInputCount < 0) {
    SlotStoreInt(store, "InputCount", InputCount, 2);
    InputCount = std::clamp(InputCount, 0, lanes);
  }
  SlotStoreMask(store, "MaskIn", InputMask, 1);
  SlotStoreMask(store, "MaskInSteal", StolenInputMask, 0);
  InputMask = SlotLaneBits(InputMask, lanes);
  StolenInputMask = SlotLaneBits(StolenInputMask, lanes);
  for (int i = 0; i < InputCount; ++i) {
    SlotStoreInt(store, SlotNumbered("InputIndex", i), InputLanes[i], -1);
    InputLanes[i] = SlotIndexOrOwn(InputLanes[i], lanes);
    SlotStoreByte(store, SlotNumbered("InputSteal", i), InputSteal[i], 0);
  }
  if (DescriptorOutputCount < 0) {
    SlotStoreInt(store, "OutputCount", OutputCount, 2);
    OutputCount = std::clamp(OutputCount, 0, lanes);
  }
  SlotStoreMask(store, "MaskOut", OutputMask, 1);
  OutputMask = SlotLaneBits(OutputMask, lanes);
  // As many output entries as inputs: what documents have always held.
  for (int i = 0; i < InputCount; ++i) {
    SlotStoreInt(store, SlotNumbered("OutputIndex", i), OutputLanes[i], 0);
    OutputLanes[i] = SlotIndexOrOwn(OutputLanes[i], lanes);
  }
  SlotStoreInt(store, "FeedbackChannel", FeedbackLane, -1);
  if (FeedbackLane < -1 || FeedbackLane >= ZPluginFeedbackState::ChannelCount) FeedbackLane = -1;
  SlotStoreDouble(store, "FeedbackGain", FeedbackGain, 1.0);
}

void Slot::StoreTransforms(ZXmlStore& store) {
  if (mModular.HasOption(OptionVoiceMode)) {
    SlotStoreInt(store, "TVelocityOn", VoiceVelocityMin, 0);
    SlotStoreInt(store, "TVelocityMax", VoiceVelocityMax, 127);
    SlotStoreByte(store, "TSustainOn", VoiceSustainOn, 1);
    SlotStoreByte(store, "TSustainOff", VoiceSustainOff, 1);
    return;
  }
  SlotStoreByte(store, "TNoteOn", PassNoteOn, 1);
  SlotStoreByte(store, "TNoteOff", NoteOnNoteOff, 0);
  SlotStoreByte(store, "TSustainOn", NoteOnSustainDown, 0);
  SlotStoreByte(store, "TSustainOff", NoteOnSustainUp, 0);
  SlotStoreByte(store, "TCCOn", NoteOnControllerUp, 0);
  SlotStoreByte(store, "TCCOff", NoteOnControllerDown, 0);
  SlotStoreInt(store, "TCC", TriggerController, 66);
  SlotStoreDouble(store, "TProbability", NoteProbability, 1.0);
  SlotStoreDouble(store, "TVOIncPerSec", VelocityChangePerSecond, -0.1);
  SlotStoreByte(store, "TVOOverride", OverrideReleaseVelocity, 0);
  static const ZStringAndHashT<24> byKey("TVOBy");
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (VelocityOffBy != ZVelocityOffBy::NoteOnVelocity)
      item.SetAttribute(byKey, ZVariant(ZStringT<60>(ZVelocityOffBy::Names[VelocityOffBy])));
  } else {
    VelocityOffBy = item.HasAttribute(byKey) ? ZVelocityOffBy::ParseString(item.GetAttribute().GetString())
                                             : ZVelocityOffBy::NoteOnVelocity;
  }
}
