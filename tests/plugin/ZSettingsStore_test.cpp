#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZController.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParamLock.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/ZParameterInt.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
using Key = ZStringAndHashT<24>;

// A plug-in with one stored parameter and four macro controls; counts its
// post-load updates and stores a hosted plug-in in the child "Sub".
class StorePlugin : public TestAudioPlugin {
public:
  explicit StorePlugin(const char* name = "Store") : TestAudioPlugin(name) {
    Mix.SetD(this, "Mix", "Mix", "");
    SetMultiParameterCount(4);
  }
  void LoadUpdate() override {
    ++LoadUpdates;
    TestAudioPlugin::LoadUpdate();
  }
  void Store(ZXmlStore& store) override {
    ZAudioPlugin::Store(store);
    if (!Sub) return;
    ZXmlItem& child = store.GetItem().GetSubItem(ZStringT<60>("Sub"));
    ZXmlStore sub(store, child);
    Sub->StoreAndUpdateSubPlugin(sub);
  }
  // Adds a binding of the macro control to Mix.
  void Define(int macro) {
    auto* binding = new ZAudioPlugin::ZMultiParameterItem(*this);
    binding->TargetID = ZStringT<60>("Mix");
    GetMultiParameters()[macro]->Bindings.Add(binding);
  }

  Percent Mix{0.0, 1.0};
  StorePlugin* Sub = nullptr;
  int LoadUpdates = 0;
};

class SettingsStoreTest : public AudioPluginFixture {
protected:
  SettingsStoreTest() { Plugin.InitializePlugin(); }
  ~SettingsStoreTest() override { Plugin.DestroyPlugin(); }

  static ZXmlItem Save(StorePlugin& plugin) {
    ZXmlStoreSave store(ZStringT<60>("Doc"));
    plugin.PerformStoreAndUpdate(store, true, true);
    return ZXmlItem(store.GetItem());
  }
  static bool Load(StorePlugin& plugin, ZXmlItem& item, bool preset = false) {
    item.SetFlags(preset ? 1 : 0);
    ZXmlStore store(item, 0);
    return plugin.PerformStoreAndUpdate(store, true, true);
  }
  static ZXmlItem Doc(std::initializer_list<std::pair<const char*, ZVariant>> attributes) {
    ZXmlItem item(ZStringT<60>("Doc"));
    for (const auto& [name, value] : attributes) item.SetAttribute(Key(name), value);
    return item;
  }

  StorePlugin Plugin;
};

const char* const GlobalKeys[] = {"ChannelMode", "SurroundChannelsEnable", "AmbisonicsOrder", "Bypass",
                                  "SmartBypass", "MaxLFOBlockSizeOffline", "RandomizerCompensation", "AGC",
                                  "Limiter", "AuditionDifference", "EnableLatencyReporting", "SleepOnSilence",
                                  "HighResolutionAutomation", "Upsampling", "UpsamplingOffline", "HQUpsampling",
                                  "MC1", "MC3", "MC16", "MaxLFOBlockSize", "SampleAccurateEvents", "MIDIThru",
                                  "Parallelization", "Sinc"};

TEST_F(SettingsStoreTest, ADefaultStateHoldsNoSettingsAndRestoresEveryDefault) {
  ZXmlItem defaults = Save(Plugin);
  for (const char* key : GlobalKeys) EXPECT_FALSE(defaults.HasAttribute(Key(key))) << key;
  EXPECT_EQ(defaults.GetExistingAttribute(Key("Version")).GetInt32(), 65536);
  EXPECT_EQ(defaults.GetExistingAttribute(Key("#")).GetInt8(), 1);
  for (const char* section : {"MultiParameters", "LFOs", "Arp", "ParamLock", "Controllers", "NoteControllers"})
    EXPECT_FALSE(defaults.HasSubItem(ZStringT<60>(section))) << section;

  // Every setting changed, saved with its key, and back to default.
  Plugin.SetOption(ZAudioPlugin::OptionAuditionDifferenceAvailable, true);
  Plugin.SetOption(ZAudioPlugin::OptionSincAvailable, true);
  Plugin.SetOption(ZAudioPlugin::OptionParallelizationOffered, true);
  ZAudioPlugin::ZGlobalSettings& s = Plugin.Settings;
  s.ChannelMode = ZChannelMode::Mono;
  s.SmartBypass = s.RandomizerCompensation = s.EnableLatencyReporting = s.SleepOnSilence = 0;
  s.AGC = s.Limiter = s.AuditionDifference = s.HighResolutionAutomation = 1;
  Plugin.GetBypassParameter()->SetOn(true);
  Plugin.GetHQOversamplingParameter()->SetOn(false);
  Plugin.SetOversamplingFactor(4);
  Plugin.GetOversamplingOfflineParameter()->Value.Storage.Write(3);
  Plugin.SetMainController(2, 7);
  Plugin.GetShared().MaxLFOBlockSize = 64;
  Plugin.GetShared().MaxLFOBlockSizeOffline = 512;
  Plugin.GetShared().Sinc = 1;
  Plugin.AdvancedSettings.SampleAccurateEvents = 0;
  Plugin.AdvancedSettings.Parallelization = 0;
  ZXmlItem changed = Save(Plugin);
  EXPECT_EQ(U16(changed.GetAttribute(Key("ChannelMode"), ZStringT<60>())), u"Mono");
  EXPECT_EQ(changed.GetExistingAttribute(Key("Upsampling")).GetInt32(), 4);
  EXPECT_EQ(changed.GetExistingAttribute(Key("UpsamplingOffline")).GetInt32(), 4);
  EXPECT_EQ(changed.GetExistingAttribute(Key("MC3")).GetInt32(), 7);
  EXPECT_EQ(changed.GetExistingAttribute(Key("Parallelization")).GetInt8(), 0);
  for (const char* key : {"Bypass", "SmartBypass", "MaxLFOBlockSizeOffline", "RandomizerCompensation", "AGC",
                          "Limiter", "AuditionDifference", "EnableLatencyReporting", "SleepOnSilence",
                          "HighResolutionAutomation", "HQUpsampling", "MaxLFOBlockSize", "SampleAccurateEvents",
                          "Sinc"})
    EXPECT_TRUE(changed.HasAttribute(Key(key))) << key;

  EXPECT_TRUE(Load(Plugin, defaults));
  ZXmlItem again = Save(Plugin);
  for (const char* key : GlobalKeys) EXPECT_FALSE(again.HasAttribute(Key(key))) << key;
  EXPECT_EQ(Plugin.Settings.ChannelMode, ZChannelMode::LeftRight);
  EXPECT_FALSE(Plugin.GetBypassParameter()->IsOn());
  EXPECT_EQ(Plugin.GetMainController(2), 11);
  EXPECT_EQ(Plugin.GetShared().MaxLFOBlockSize, 256);
  EXPECT_EQ(Plugin.GetOversamplingFactor(), 1);
}

TEST_F(SettingsStoreTest, ChannelModesAndOversamplingFactorsLoad) {
  struct Case {
    ZXmlItem Document;
    int Mode;
  };
  Case modes[] = {
      {Doc({{"ChannelMode", ZVariant("surround")}}), ZChannelMode::Surround},
      {Doc({{"ChannelMode", ZVariant("Surround")}, {"EnableSurroundProcessing", ZVariant(0)}}),
       ZChannelMode::LeftRight},
      {Doc({{"ChannelMode", ZVariant("Mono")}, {"EnableSurroundProcessing", ZVariant(1)}}), ZChannelMode::Surround},
      {Doc({{"ChannelMode", ZVariant("no such mode")}}), ZChannelMode::LeftRight},
      {Doc({{"ChannelMode", ZVariant("mono + STEREO")}}), ZChannelMode::MonoStereo},
  };
  for (Case& c : modes) {
    Load(Plugin, c.Document);
    EXPECT_EQ(Plugin.Settings.ChannelMode, c.Mode) << testing::PrintToString(U16(c.Document.GetAttribute(Key("ChannelMode"), ZStringT<60>())));
  }
  // The surround entries were read under "Surround" although the mode ended
  // "Left + Right".
  ZXmlItem surround = Doc({{"ChannelMode", ZVariant("Surround")},
                           {"EnableSurroundProcessing", ZVariant(0)},
                           {"SurroundChannelsEnable", ZVariant("10")}});
  Load(Plugin, surround);
  EXPECT_EQ(Plugin.GetSurroundSettings().Channels[1], 0);

  struct Factor {
    int Stored;
    int Factor;
  } factors[] = {{12, 16}, {2048, 1}, {0, 1}, {3, 3}, {1024, 1024}};
  for (const Factor& f : factors) {
    ZXmlItem document = Doc({{"Upsampling", ZVariant(f.Stored)}});
    Load(Plugin, document);
    EXPECT_EQ(ZAudioPlugin::ZOversamplingFactor::Values[Plugin.GetOversamplingParameter()->GetIndex()], f.Factor)
        << f.Stored;
  }
}

TEST_F(SettingsStoreTest, APresetKeepsGlobalSettingsBlockSizeAndLock) {
  Plugin.Settings.AGC = 1;
  ZAudioPlugin::ZParamLock& lock = *Plugin.GetParamLock();
  lock.Enabled = true;
  auto* binding = new ZAudioPlugin::ZParamLockParameter(Plugin);
  binding->TargetID = ZStringT<60>("Mix");
  lock.Bindings.Add(binding);
  ZXmlItem document = Doc({{"MaxLFOBlockSize", ZVariant(64)}, {"AGC", ZVariant(char(0))}});
  document.GetSubItem(ZStringT<60>("ParamLock"));  // an empty lock

  Load(Plugin, document, true);
  EXPECT_EQ(Plugin.GetShared().MaxLFOBlockSize, 256);
  EXPECT_EQ(Plugin.Settings.AGC, 1);
  EXPECT_TRUE(lock.Enabled);
  EXPECT_EQ(lock.Bindings.GetCount(), 1);
  EXPECT_EQ(binding->TargetIndex, Plugin.GetParameterIndex(Plugin.Mix));

  Load(Plugin, document);
  EXPECT_EQ(Plugin.GetShared().MaxLFOBlockSize, 64);
  EXPECT_EQ(Plugin.Settings.AGC, 0);
  EXPECT_FALSE(lock.Enabled);
  EXPECT_EQ(lock.Bindings.GetCount(), 0);
}

TEST_F(SettingsStoreTest, OnlyDefinedMacroControlsAreSaved) {
  Plugin.Define(1);
  ZXmlItem document = Save(Plugin);
  ZXmlItem* section = document.GetExistingSubItem(ZStringT<60>("MultiParameters"));
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->GetChildren().GetCount(), 1);
  EXPECT_EQ(U16(section->GetChildren().GetFirst()->Name), u"MultiParameter1");

  StorePlugin target;
  target.InitializePlugin();
  for (int i = 0; i < 4; ++i) target.Define(i);
  Load(target, document);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(target.GetMultiParameters()[i]->IsDefined(), i == 1) << i;
  const ZAudioPlugin::ZMultiParameterItem& loaded = *target.GetMultiParameters()[1]->Bindings[0];
  EXPECT_EQ(loaded.TargetIndex, target.GetParameterIndex(target.Mix));
  target.DestroyPlugin();
}

TEST_F(SettingsStoreTest, SurroundVolumesEnablesAndMainControllers) {
  ZAudioPlugin::ZSurroundSettings& surround = Plugin.GetSurroundSettings();
  Plugin.Settings.ChannelMode = ZChannelMode::Surround;
  surround.Volumes[2] = 0.99999999999;
  surround.Volumes[3] = 0.9999;
  ZXmlItem document = Save(Plugin);
  ZXmlItem* volumes = document.GetExistingSubItem(ZStringT<60>("SurroundVolume"));
  ASSERT_NE(volumes, nullptr);
  EXPECT_EQ(volumes->GetAttributes().GetCount(), 1);
  EXPECT_EQ(volumes->GetExistingAttribute(Key("Channel3")).GetDouble(), 0.9999);
  EXPECT_FALSE(document.HasAttribute(Key("SurroundChannelsEnable")));

  // Four channels; the text covers two of them.
  surround.Channels.Clear(0, 0);
  surround.Channels.AddMultiple(4, uint8(1));
  surround.Channels[2] = 0;
  ZXmlItem enables = Doc({{"ChannelMode", ZVariant("Surround")}, {"SurroundChannelsEnable", ZVariant("10")}});
  Load(Plugin, enables);
  EXPECT_EQ(surround.Channels[0], 1);
  EXPECT_EQ(surround.Channels[1], 0);
  EXPECT_EQ(surround.Channels[2], 0);
  EXPECT_EQ(surround.Channels[3], 1);
  EXPECT_EQ(surround.Volumes[3], 1.0);  // absent: the default

  Plugin.SetMainController(2, 4);
  ZXmlItem without = Doc({});
  Load(Plugin, without);
  EXPECT_EQ(Plugin.GetMainController(2), 11);
  EXPECT_FALSE(Save(Plugin).HasAttribute(Key("MC3")));
}

TEST_F(SettingsStoreTest, AHostedPlugInRunsItsPostLoadUpdateOnlyWhenAlone) {
  StorePlugin sub("Sub");
  Plugin.PrepareSubPlugin(sub, false);
  Plugin.Sub = &sub;
  sub.Mix.SetParameterEdited(0.25);
  ZXmlItem document = Save(Plugin);
  sub.Mix.SetParameterEdited(0.75);

  Load(Plugin, document);
  EXPECT_EQ(Plugin.LoadUpdates, 1);
  EXPECT_EQ(sub.LoadUpdates, 0);
  EXPECT_DOUBLE_EQ(sub.Mix.GetEditedValue(), 0.25);
  EXPECT_FALSE(Plugin.HasFlag(ZPlugin::FlagStoreInProgress));

  ZXmlItem* child = document.GetExistingSubItem(ZStringT<60>("Sub"));
  ASSERT_NE(child, nullptr);
  document.SetFlags(1);  // a preset: the hosted plug-in still loads in full
  sub.Settings.AGC = 1;
  ZXmlStore store(*child, 0);
  sub.StoreAndUpdateSubPlugin(store);
  EXPECT_EQ(sub.LoadUpdates, 1);
  EXPECT_EQ(sub.Settings.AGC, 0);
  EXPECT_EQ(document.GetFlags(), 1);
  Plugin.Sub = nullptr;
  sub.DestroyPlugin();
}

TEST_F(SettingsStoreTest, ALoadEmptiesTheUndoHistoryAndKeepsLockedValues) {
  Plugin.GetUndoList().AddUndo(std::make_unique<ZAudioPluginBase::ZUndoItem>(ZAudioPluginBase::UndoSettings), 0,
                               32);
  ASSERT_EQ(Plugin.GetUndoList().Items.GetCount(), 1);
  ZXmlItem document = Save(Plugin);
  Load(Plugin, document);
  EXPECT_EQ(Plugin.GetUndoList().Items.GetCount(), 0);
  EXPECT_EQ(Plugin.GetUndoList().Position, 0);

  // A lock that is on, loading a "ParamLock" without "Enabled": off after
  // the load, yet the value captured before it is back.
  ZAudioPlugin::ZParamLock& lock = *Plugin.GetParamLock();
  lock.Enabled = true;
  auto* binding = new ZAudioPlugin::ZParamLockParameter(Plugin);
  binding->TargetID = ZStringT<60>("Mix");
  binding->UpdateParameterAssociation();
  lock.Bindings.Add(binding);
  Plugin.Mix.SetParameterEdited(0.4);
  ZXmlItem other = Doc({{"#Mix", ZVariant(0.9)}, {"#", ZVariant(char(1))}});
  ZXmlItem& section = other.GetSubItem(ZStringT<60>("ParamLock"));
  ZXmlItem* parameter = new ZXmlItem(ZStringT<60>("Parameter"));
  parameter->SetAttribute(Key("ParameterName"), ZVariant("Mix"));
  parameter->SetAttribute(Key("Value"), ZVariant(0.1));
  section.AddChild(parameter);
  Load(Plugin, other);
  EXPECT_FALSE(lock.Enabled);
  EXPECT_EQ(lock.Nesting, 0);
  // The bindings present at the restore are the loaded ones: their own
  // value goes back, not the document's 0.9.
  EXPECT_DOUBLE_EQ(Plugin.Mix.GetEditedValue(), 0.1);
}

TEST_F(SettingsStoreTest, ABasicPlugInStoresNoVersion) {
  StorePlugin basic("Basic");
  basic.SetOption(ZAudioPlugin::OptionBasic, true);
  basic.InitializePlugin();
  basic.Define(0);
  basic.Settings.AGC = 1;
  ZXmlItem document = Save(basic);
  EXPECT_FALSE(document.HasAttribute(Key("Version")));
  EXPECT_TRUE(document.HasAttribute(Key("AGC")));
  EXPECT_FALSE(document.HasSubItem(ZStringT<60>("MultiParameters")));
  ZXmlItem none = Doc({});
  Load(Plugin, none);
  EXPECT_EQ(Plugin.GetShared().LoadedVersion, 0);
  basic.DestroyPlugin();
}

// A surround volume kept in a child item without "value": the load stops in
// the global settings, the host is told, the state the plug-in had is put
// back (a second post-load update), and the plug-in is still set up.
TEST_F(SettingsStoreTest, ADamagedGlobalSectionFailsTheLoadButSetsThePlugInUp) {
  ZRecordingHost host;
  StorePlugin& plugin = host.Open(std::make_unique<StorePlugin>("Damaged"), 48000.0);
  ZXmlItem document = Doc({{"ChannelMode", ZVariant("Surround")}});
  document.GetSubItem(ZStringT<60>("SurroundVolume")).GetSubItem(ZStringT<60>("Channel0"));
  ZMemoryStream stream;
  document.SaveZBX(stream, 1);
  ZBuffer bytes = stream.GetZBufferAndDetach();
  ZMessageBoxRecorder boxes;
  const int32 mode = plugin.Settings.ChannelMode;
  EXPECT_FALSE(host.LoadSettings(bytes));
  EXPECT_EQ(boxes.GetTexts(), std::vector<std::string>{"Error loading plugin settings for Damaged.\n\n"
                                                        "Could not find required attribute (value)."});
  EXPECT_EQ(plugin.Settings.ChannelMode, mode);
  EXPECT_NE(mode, int32(ZChannelMode::Surround));
  EXPECT_EQ(plugin.LoadUpdates, 2);
  EXPECT_EQ(plugin.GetSendSuppression(), 0);
  EXPECT_FALSE(plugin.HasFlag(ZPlugin::FlagStoreInProgress));
}

}  // namespace
