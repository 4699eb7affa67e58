// The engine settings of a plug-in in its settings document: the global
// settings (host states only), the main controllers, the surround settings
// and the advanced settings. Each value is written only when it differs
// from its default, and an absent one restores the default.
#include <algorithm>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZController.h"
#include "plugin/ZParameter.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterInt.h"

namespace {

// An int8 switch: written when it differs from its default; loading takes
// any non-zero number as on, the default without the attribute.
template <class T>
void StoreSwitch(ZXmlStore& store, const char* key, T& value, T defaultValue) {
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    // Only the on or off state is compared, so a value of 2 against a default of 1 writes nothing.
    // A written value is always 1 or 0.
    if ((value != 0) != (defaultValue != 0)) item.SetAttribute(name, ZVariant(char(value != 0 ? 1 : 0)));
    return;
  }
  // Any non-zero stored byte loads as 1, so after loading the value is 0, 1 or the default itself.
  value = item.HasAttribute(name) ? T(item.GetAttribute().GetInt8() != 0 ? 1 : 0) : defaultValue;
}

// An int32: written when it differs from its default.
void StoreInt(ZXmlStore& store, const ZStringAndHashT<24>& name, int32& value, int32 defaultValue) {
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    if (value != defaultValue) item.SetAttribute(name, ZVariant(int(value)));
    return;
  }
  // No range check is made here: whatever int32 the attribute holds becomes the value.
  value = item.HasAttribute(name) ? item.GetAttribute().GetInt32() : defaultValue;
}

// A switch parameter's state as an int8 switch.
void StoreSwitchParameter(ZXmlStore& store, const char* key, ZParameterBool* parameter) {
  if (!parameter) return;
  char on = parameter->IsOn() ? 1 : 0;
  StoreSwitch(store, key, on, char(parameter->GetDefault() ? 1 : 0));
  // Only a loaded state that differs from the current one reaches SetOn.
  if (store.IsLoading() && (on != 0) != parameter->IsOn()) parameter->SetOn(on != 0);
}

// An oversampling parameter as its factor ("1x" is the default).
void StoreFactor(ZXmlStore& store, const char* key, ZParameterEnumT<ZAudioPlugin::ZOversamplingFactor>* parameter) {
  if (!parameter) return;
  using Factor = ZAudioPlugin::ZOversamplingFactor;
  const ZStringAndHashT<24> name(key);
  ZXmlItem& item = store.GetItem();
  const int index = parameter->GetIndex();
  if (store.IsSaving()) {
    // Index 0 and any index outside the table write nothing. Other indices write the factor from
    // Values, not the index itself.
    if (index > 0 && index < Factor::Count) item.SetAttribute(name, ZVariant(int(Factor::Values[index])));
    return;
  }
  // An absent attribute reads as factor 1, so it loads the index that IndexOf gives for 1.
  const int loaded = Factor::IndexOf(item.HasAttribute(name) ? item.GetAttribute().GetInt32() : 1);
  // The index is written only when it changes, but it is marked changed in any case and
  // EnsureRange runs after it.
  if (loaded != index) parameter->Value.Storage.Write(loaded);
  parameter->Value.Storage.SetChanged();
  parameter->Value.EnsureRange();
}

}  // namespace

void ZAudioPlugin::ZSurroundSettings::Store(ZXmlStore& store) {
  static const ZStringAndHashT<24> enableKey("SurroundChannelsEnable");
  static const ZStringAndHashT<24> orderKey("AmbisonicsOrder");
  ZXmlItem& item = store.GetItem();
  if (store.IsSaving()) {
    ZStringT<60> text;
    bool anyOff = false;
    // Each channel adds one character, "1" for on and "0" for off. For example, four channels with
    // the third off give "1101". The attribute is written only when at least one channel is off.
    for (uint8 on : Channels) {
      text << ZStringT<60>(on ? "1" : "0");
      anyOff = anyOff || !on;
    }
    if (anyOff) item.SetAttribute(enableKey, ZVariant(text));
  } else if (!item.HasAttribute(enableKey)) {
    // No attribute means every channel is on, which is the case saving leaves out.
    for (uint8& on : Channels) on = 1;
  } else {
    const ZStringT<60> text = item.GetAttribute().GetString();
    // Only as many channels as both the list and the string hold are read. A character other than
    // '0' counts as on, and channels past the string's end keep their values.
    const int count = std::min(Channels.GetCount(), text.GetLength());
    for (int i = 0; i < count; ++i) Channels[i] = text[i] != u'0';
  }
  StoreInt(store, orderKey, AmbisonicsOrder, 0);
  ZXmlItem& volumes = item.GetSubItem(ZStringT<60>("SurroundVolume"));
  ZXmlStore sub(store, volumes);
  sub.StoreArrayOfTypes(Volumes, ZStringT<60>("Channel"), 0, 1.0);
  // This runs when loading as well as saving: a volume item left with neither attributes nor
  // children is deleted, so no empty SurroundVolume item stays in the document.
  if (volumes.GetAttributes().IsEmpty() && volumes.GetChildren().IsEmpty()) volumes.Delete();
}

void ZAudioPlugin::StoreGlobal(ZXmlStore& store) {
  static const ZStringAndHashT<24> modeKey("ChannelMode");
  static const ZStringAndHashT<24> surroundKey("EnableSurroundProcessing");
  static const ZStringAndHashT<24> offlineBlockKey("MaxLFOBlockSizeOffline");
  ZXmlItem& item = store.GetItem();
  // A sub-plug-in defaults to Surround and any other plug-in to LeftRight. Saving leaves out the
  // default, and an absent ChannelMode loads it.
  const bool subPlugin = HasFlag(FlagSubPlugin);
  const int32 defaultMode = subPlugin ? ZChannelMode::Surround : ZChannelMode::LeftRight;
  int32& mode = Settings.ChannelMode;
  if (store.IsSaving()) {
    // An invalid mode is not written either, so it reloads as the default.
    if (mode != defaultMode && ZChannelMode::IsValid(mode))
      item.SetAttribute(modeKey, ZVariant(ZStringT<60>(ZChannelMode::Names[mode])));
  } else if (item.HasAttribute(modeKey)) {
    // A negative parse result becomes 0.
    mode = std::max(ZChannelMode::ParseString(item.GetAttribute().GetString()), 0);
  } else {
    mode = defaultMode;
  }
  // The surround settings are stored only for a multichannel mode, which is decided before the
  // override below.
  if (ZChannelMode::IsMultichannel(mode)) mSurroundSettings.Store(store);
  // When present, EnableSurroundProcessing overrides the loaded ChannelMode: non-zero gives
  // Surround and zero gives LeftRight.
  if (store.IsLoading() && item.HasAttribute(surroundKey))
    mode = item.GetAttribute().GetInt32() != 0 ? ZChannelMode::Surround : ZChannelMode::LeftRight;
  // This also runs when saving, after the mode was written: a plug-in that is not a sub-plug-in
  // and has at most two channels falls back to LeftRight.
  if (!subPlugin && ZChannelMode::IsMultichannel(mode) && GetMaximumChannels() <= 2) mode = ZChannelMode::LeftRight;

  if (HasOption(OptionBypassParameter)) {
    StoreSwitchParameter(store, "Bypass", mBypass.get());
    StoreSwitch(store, "SmartBypass", Settings.SmartBypass, uint8(1));
  }
  StoreInt(store, offlineBlockKey, GetShared().MaxLFOBlockSizeOffline, 2048);
  StoreSwitch(store, "RandomizerCompensation", Settings.RandomizerCompensation, uint8(1));
  if (HasOption(OptionAGCAvailable)) StoreSwitch(store, "AGC", Settings.AGC, uint8(0));
  if (HasOption(OptionLimiterAvailable)) StoreSwitch(store, "Limiter", Settings.Limiter, uint8(0));
  if (HasOption(OptionAuditionDifferenceAvailable))
    StoreSwitch(store, "AuditionDifference", Settings.AuditionDifference, uint8(0));
  StoreSwitch(store, "EnableLatencyReporting", Settings.EnableLatencyReporting, uint8(1));
  StoreSwitch(store, "SleepOnSilence", Settings.SleepOnSilence, uint8(1));
  StoreSwitch(store, "HighResolutionAutomation", Settings.HighResolutionAutomation, uint8(0));
  StoreFactor(store, "Upsampling", mOversampling.get());
  StoreFactor(store, "UpsamplingOffline", mOversamplingOffline.get());
  StoreSwitchParameter(store, "HQUpsampling", mHQOversampling.get());
  // The effective factor is recomputed once, after both factors and the HQ switch are loaded.
  if (store.IsLoading()) UpdateOversamplingFactor();
  StoreMainControllers(store);
}

void ZAudioPlugin::StoreMainControllers(ZXmlStore& store) {
  for (int i = 0; i < ZMIDIControllerID::MainControllerCount; ++i) {
    ZStringT<60> digits;
    // Names start at MC1. For example, i = 0 gives "MC1", paired with MainControllerDefaults[0].
    digits.InitializeInt(i + 1, 10);
    ZStringT<60> name("MC");
    name << digits;
    StoreInt(store, ZStringAndHashT<24>(name), mMainControllers[i], ZMIDIControllerID::MainControllerDefaults[i]);
  }
}

void ZAudioPlugin::StoreAdvancedSettings(ZXmlStore& store) {
  static const ZStringAndHashT<24> blockKey("MaxLFOBlockSize");
  // Saving always writes MaxLFOBlockSize, but loading skips it for a preset document, so a preset
  // leaves the shared block size as it is.
  if (store.IsSaving() || !ZParameterWithGUI::IsPresetDocument(store.GetItem()))
    StoreInt(store, blockKey, GetShared().MaxLFOBlockSize, 256);
  if (HasOption(OptionParallelizationOffered))
    StoreSwitch(store, "Parallelization", AdvancedSettings.Parallelization, uint8(1));
  StoreSwitch(store, "SampleAccurateEvents", AdvancedSettings.SampleAccurateEvents, uint8(1));
  // MIDIThru is stored only for a plug-in that is not a sub-plug-in and that either has no input
  // buses or offers MIDI input.
  if (!HasFlag(FlagSubPlugin) && (GetInputBusCount() <= 0 || HasOption(OptionMIDIInput)))
    StoreSwitch(store, "MIDIThru", AdvancedSettings.MIDIThru, uint8(0));
  if (HasOption(OptionSincAvailable)) StoreSwitch(store, "Sinc", GetShared().Sinc, uint8(0));
}
