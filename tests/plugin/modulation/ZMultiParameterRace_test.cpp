// A state load racing host automation of macro controls whose bindings
// reach other macro controls (an expression reading mp1, a binding onto
// macro control 1's value): the load rebuilds the dependents while the
// audio thread processes them (meant for the ThreadSanitizer build). And
// automated blocks with smoothing, switching, banks and dependents neither
// allocate nor wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"
#include "core/ZStringFormatter.h"
#include "data/ZMemoryStream.h"
#include "plugin/ZMultiParameter.h"
#include "support/ZAllocationCount.h"
#include "support/ZRaceTest.h"
#include "support/ZThreadTest.h"
#include "support/ZThreadWatch.h"

namespace ZMultiParameterRaceTests {

class MacroPlugin : public ZRacePlugin {
public:
  // Three macro controls are configured before the host opens the plugin.
  MacroPlugin() : ZRacePlugin("Macros") { SetMultiParameterCount(3); }
};

class MultiParameterRaceTest : public AudioPluginFixture {};

// Binds the macro control to a target identifier, optionally through an expression. It then adds
// the binding under the macro control's lock and runs PrepareParameters while the lock is held.
void Bind(ZAudioPlugin& plugin, ZAudioPlugin::ZMultiParameter& multi, const ZStringT<60>& target,
          const char* expression) {
  auto* binding = new ZAudioPlugin::ZMultiParameterItem(plugin);
  binding->TargetID = target;
  binding->UpdateParameterAssociation();
  if (expression) {
    binding->ExpressionText = expression;
    binding->ExpressionEnabled = true;
    binding->ParseParameterExpression();
  }
  ZLockerT<1> lock(multi.Lock, true, 1);
  multi.Bindings.Add(binding);
  multi.PrepareParameters();
}

TEST_F(MultiParameterRaceTest, StateLoadsRaceAutomationThroughDependents) {
  ZRecordingHost host;
  MacroPlugin& plugin = host.Open(std::make_unique<MacroPlugin>(), 48000.0);
  ASSERT_EQ(plugin.GetMultiParameters().GetCount(), 3);
  ZAudioPlugin::ZMultiParameter& first = *plugin.GetMultiParameters()[0];
  ZAudioPlugin::ZMultiParameter& second = *plugin.GetMultiParameters()[1];
  ZAudioPlugin::ZMultiParameter& third = *plugin.GetMultiParameters()[2];
  Bind(plugin, first, ZStringT<60>("Mix"), nullptr);
  // The second binding's expression reads the first macro control (mp1), and the third binding
  // drives the first's value parameter. Both make the first macro control have dependents.
  Bind(plugin, second, ZStringT<60>("Drive"), "x*mp1");
  Bind(plugin, third, ZStringT<60>(first.ValueParameter.GetIdentifier()), nullptr);
  first.Speed.SetParameterEdited(0.05);  // smooths per sub-block
  // A save and load builds the dependents lists before the race starts.
  ASSERT_TRUE(ZSaveAndLoad(host));  // the load lists the dependents
  EXPECT_FALSE(first.Dependents.IsEmpty());
  const int a = plugin.GetParameterIndex(first.ValueParameter);
  const int b = plugin.GetParameterIndex(third.ValueParameter);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // One callback queues automation of both value parameters for each block, with the first at
  // varying sample offsets. The other reloads the state, sometimes runs a setup and ticks the host
  // while blocks are processed.
  const int blocks = ZRunRace(
      host,
      [&](int n) {
        host.QueueAutomation(n % 256, a, (n % 10) / 10.0);
        host.QueueAutomation(0, b, (n % 3) / 3.0);
      },
      [&](int round) {
        EXPECT_TRUE(ZSaveAndLoad(host));
        if (round % 4 == 0) host.Setup(false);
        host.Tick();
      });
  EXPECT_GT(blocks, 0);
  // The dependents lists must still be filled after all the reloads.
  EXPECT_FALSE(first.Dependents.IsEmpty());
}

TEST_F(MultiParameterRaceTest, AutomatedBlocksNeitherAllocateNorWait) {
  ZRecordingHost host;
  MacroPlugin& plugin = host.Open(std::make_unique<MacroPlugin>(), 48000.0);
  ZAudioPlugin::ZMultiParameter& first = *plugin.GetMultiParameters()[0];
  ZAudioPlugin::ZMultiParameter& second = *plugin.GetMultiParameters()[1];
  ZAudioPlugin::ZMultiParameter& third = *plugin.GetMultiParameters()[2];
  Bind(plugin, first, ZStringT<60>("Mix"), nullptr);
  Bind(plugin, second, ZStringT<60>("Drive"), "x*mp1");
  Bind(plugin, third, ZStringT<60>("Drive"), nullptr);
  first.Speed.SetParameterEdited(0.05);
  second.Mode = ZAudioPlugin::ZMultiParameter::ModeBanks;
  third.Mode = ZAudioPlugin::ZMultiParameter::ModeSwitch;
  third.SwitchTime.SetParameterEdited(0.001);
  ASSERT_TRUE(ZSaveAndLoad(host));
  const int a = plugin.GetParameterIndex(first.ValueParameter);
  const int b = plugin.GetParameterIndex(second.ValueParameter);
  const int c = plugin.GetParameterIndex(third.ValueParameter);
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  in.FillAll(0.5f);
  for (int n = 0; n < 4; ++n) host.ProcessBlock(in.Get(), out.Get(), 256);  // settles the first blocks
  long long allocations = 0;
  int64 waits = 0;
  for (int n = 0; n < 64; ++n) {
    host.QueueAutomation(n % 256, a, (n % 10) / 10.0);
    host.QueueAutomation(7, b, (n % 5) / 4.0);
    host.QueueAutomation(0, c, n % 8 < 4 ? 1.0 : 0.0);
    const ZThreadWatchCount before = ZThreadWatchRead();
    host.ProcessBlock(in.Get(), out.Get(), 256);
    const ZThreadWatchCount during = ZThreadWatchRead() - before;
    allocations += during.Allocations();
    waits += during.Waits();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(waits, 0);
  EXPECT_GT(first.AppliedValue, 0.0);
}

// Host automation of a switching macro control on the audio thread (its
// transitions write the edited value) against the user-interface side: the
// queued change events report the value to the host, edits hold the state
// lock around the setters, loads rebuild the registry the reports count.
TEST_F(MultiParameterRaceTest, SwitchTransitionsRaceTheReportsToTheHost) {
  ZRecordingHost host;
  MacroPlugin& plugin = host.Open(std::make_unique<MacroPlugin>(), 48000.0);
  ZAudioPlugin::ZMultiParameter& macro = *plugin.GetMultiParameters()[0];
  Bind(plugin, macro, ZStringT<60>("Drive"), nullptr);
  macro.Mode = ZAudioPlugin::ZMultiParameter::ModeSwitch;
  macro.SwitchTime.SetParameterEdited(0.001);
  ASSERT_TRUE(ZSaveAndLoad(host));
  const int index = plugin.GetParameterIndex(macro.ValueParameter);
  ASSERT_GE(index, 0);
  const int blocks = ZRunRace(
      host, [&](int n) { host.QueueAutomation(n % 256, index, n % 6 < 3 ? 1.0 : 0.0); },
      [&](int round) {
        {
          ZLockerT<1> state(plugin.GetStateLock(), true, 1);
          if (plugin.Mix.SetParameterEdited((round % 7) / 7.0)) plugin.Mix.NotifyChanged(true, false, true);
        }
        if (round % 5 == 0) {
          EXPECT_TRUE(ZSaveAndLoad(host));
        }
        host.Tick();
      });
  EXPECT_GT(blocks, 0);
}

// A trigger and a meter written on the audio thread while the
// user-interface thread runs their queued refreshes over an open editor's
// live controls and switchers.
TEST_F(MultiParameterRaceTest, AudioSideWritesRaceTheEditorsRefresh) {
  ZTestGlobalsScope globals;  // the event lock in use
  ZRecordingHost host;
  MacroPlugin& plugin = host.Open(std::make_unique<MacroPlugin>(), 48000.0);
  ZAudioPlugin::ZMultiParameter& trigger = *plugin.GetMultiParameters()[0];
  ZAudioPlugin::ZMultiParameter& meter = *plugin.GetMultiParameters()[1];
  Bind(plugin, trigger, ZStringT<60>("Mix"), nullptr);
  Bind(plugin, meter, ZStringT<60>("Drive"), nullptr);
  trigger.Mode = ZAudioPlugin::ZMultiParameter::ModeTrigger;
  trigger.SwitchTime.SetEditedAndProcessing(0.002);
  meter.Mode = ZAudioPlugin::ZMultiParameter::ModeMeter;
  meter.StepCount.Value.Storage.Set(5);
  plugin.UpdateAnyMultiParameterProcessing();
  struct Widget : ZControl {};
  Widget controls[2];
  for (int i = 0; i < 2; ++i) {
    ZAudioPlugin::ZMultiParameter& multi = *plugin.GetMultiParameters()[i];
    multi.LiveControls.Add(&controls[i]);
    multi.InitializeSwitcherList(multi.SwitcherEntries, multi.SwitcherValue);
    multi.UpdateGUI();
  }
  const int press = plugin.GetParameterIndex(trigger.ValueParameter);
  const int drive = plugin.GetParameterIndex(plugin.Drive);
  int shown = 0;
  const int blocks = ZRunRace(
      host,
      [&](int n) {
        if (n % 8 == 0) host.QueueAutomation(0, press, 1.0);
        host.QueueAutomation(0, drive, (n % 7) / 6.0);
      },
      [&](int) {
        ZTestUiTick();
        shown += trigger.SwitcherValue->GetIndex() + meter.SwitcherValue->GetIndex();
      });
  EXPECT_GT(blocks, 0);
  EXPECT_GE(shown, 0);
  ZTestDrainUi();
  for (ZAudioPlugin::ZMultiParameter* multi : plugin.GetMultiParameters()) {
    delete multi->SwitcherValue;
    multi->DestroyActiveControls();
  }
}

// A macro control of a hosting plug-in bound to a parameter its hosted
// plug-in owns: host automation of the macro control writes that parameter
// on the audio thread while the user-interface side edits and reads it
// under its owner's state lock, as an editor, a menu or undo does.
class HostedPlugin : public ZRacePlugin {
public:
  HostedPlugin() : ZRacePlugin("Hosted") {}
};

class MacroHostPlugin : public ZRacePlugin {
public:
  MacroHostPlugin() : ZRacePlugin("Macro host") { SetMultiParameterCount(1); }
  void FinalizePluginFeatures() override {
    ZRacePlugin::FinalizePluginFeatures();
    PrepareSubPlugin(Sub, false);
  }
  void AddParameters() override {
    ZRacePlugin::AddParameters();
    AddSubPluginParameters(Sub, ZStringT<60>("Band 2"), 0);
  }
  // Both registries go before either plug-in.
  void DestroyPlugin() override {
    ZRacePlugin::DestroyPlugin();
    Sub.DestroyPlugin();
  }
  HostedPlugin Sub;
};

TEST_F(MultiParameterRaceTest, MacroTargetsOfAHostedPlugInRaceTheirOwnersEdits) {
  ZRecordingHost host;
  MacroHostPlugin& plugin = host.Open(std::make_unique<MacroHostPlugin>(), 48000.0);
  ZAudioPlugin::ZMultiParameter& macro = *plugin.GetMultiParameters()[0];
  const int drive = plugin.GetParameterByIDIfExists(ZStringT<60>("Band 2 - Drive"));
  ASSERT_GE(drive, 0);
  ASSERT_EQ(plugin.GetParameter(drive), &plugin.Sub.Drive);
  ASSERT_EQ(plugin.Sub.Drive.GetPlugin(), &plugin.Sub);
  Bind(plugin, macro, ZStringT<60>("Band 2 - Drive"), nullptr);
  ASSERT_EQ(macro.Bindings[0]->GetTarget(), &plugin.Sub.Drive);
  const int index = plugin.GetParameterIndex(macro.ValueParameter);
  ASSERT_GE(index, 0);
  double sum = 0;
  const int blocks = ZRunRace(
      host, [&](int n) { host.QueueAutomation(n % 256, index, (n % 9) / 8.0); },
      [&](int round) {
        ZLockerT<1> state(plugin.Sub.GetStateLock(), true, 1);
        if (plugin.Sub.Drive.SetParameterEdited((round % 5) / 4.0))
          plugin.Sub.Drive.SetParameterProcessing(plugin.Sub.Drive.GetParameterEdited());
        sum += plugin.Sub.Drive.GetParameterEdited();
      });
  EXPECT_GT(blocks, 0);
  EXPECT_GE(sum, 0.0);
  // Quiet, the macro control drives its target again. The race may have
  // left the macro at 0.25 already, when a second 0.25 changes nothing: a
  // block at another value first makes the last one a change.
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  host.QueueAutomation(0, index, 1.0);
  host.ProcessBlock(in.Get(), out.Get(), 256);
  host.QueueAutomation(0, index, 0.25);
  host.ProcessBlock(in.Get(), out.Get(), 256);
  EXPECT_NEAR(plugin.Sub.Drive.GetParameterEdited(), 0.25, 1e-9);
}

// Host threads read every parameter's name, short name and value text and
// the names digest while the main thread loads, in turn, two states whose
// macro controls differ in names, groups, modes, value modes and bindings,
// and blocks roll: each read is the answer of one of the two states at
// rest, never an empty one; a no-wait reader's names too.
struct MacroSetting {
  const char* Name;
  const char* Group;
  ZAudioPlugin::ZMultiParameter::ModeType Mode;
  ZMultiParameterValueMode::Enum ValueMode;
  const char* Target;  // none: no binding
  bool Invert;
  double Value;
};

struct HostAnswers {
  std::vector<std::string> Reads;
  std::string Digest;
};

std::string Utf8(const ZStringT<60>& text) {
  const ZBuffer bytes = text.GetUTF8(0);
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), size_t(std::max<long long>(bytes.GetSize(), 0)));
}

// Per parameter: its short name, full name and value text.
HostAnswers ReadHost(ZAudioPlugin& plugin, int count) {
  HostAnswers answers;
  for (int i = 0; i < count; ++i) {
    answers.Reads.push_back(Utf8(plugin.ReadHostName(i, false)));
    answers.Reads.push_back(Utf8(plugin.ReadHostName(i, true)));
    answers.Reads.push_back(Utf8(plugin.ReadHostValueText(i)));
  }
  answers.Digest = Utf8(plugin.GetParameterNamesHash());
  return answers;
}

std::string SaveBytes(ZRecordingHost& host) {
  ZMemoryStream saved;
  host.SaveSettings(saved);
  return std::string(reinterpret_cast<const char*>(saved.GetData()), size_t(saved.GetSize()));
}

bool LoadBytes(ZRecordingHost& host, std::string bytes) {
  ZBuffer buffer;
  buffer.Attach(bytes.data(), (long long)bytes.size());
  return host.LoadSettings(buffer);
}

TEST_F(MultiParameterRaceTest, HostReadsOfNamesAndTextsRaceStateLoads) {
  using Multi = ZAudioPlugin::ZMultiParameter;
  using VM = ZMultiParameterValueMode;
  ZRecordingHost host;
  MacroPlugin& plugin = host.Open(std::make_unique<MacroPlugin>(), 48000.0);
  const MacroSetting settings[2][3] = {
      {{"Blend", "Tone", Multi::ModeNormal, VM::ByFirstParameter, "Mix", false, 0.25},
       {"Push", "", Multi::ModeNormal, VM::ByFirstParameter, "Drive", false, 0.6},
       {"", "", Multi::ModeNormal, VM::Percents, nullptr, false, 0.5}},
      {{"Wet", "", Multi::ModeNormal, VM::Percents, "Drive", false, 0.75},
       {"Edge", "Drive", Multi::ModeNormal, VM::ByFirstParameter, "Mix", true, 0.6},
       {"Third", "Banks", Multi::ModeBanks, VM::ByBankName, "Drive", false, 1.0 / 3}}};
  std::string states[2];
  HostAnswers answers[2];
  int count = 0;
  for (int s = 0; s < 2; ++s) {
    for (int m = 0; m < 3; ++m) {
      const MacroSetting& setting = settings[s][m];
      Multi& multi = *plugin.GetMultiParameters()[m];
      multi.SetUndefined();
      multi.Name = setting.Name;
      multi.Group = setting.Group;
      multi.Mode = setting.Mode;
      multi.ValueMode = setting.ValueMode;
      multi.UpdateBankNames();
      for (int b = 0; b < multi.BankNames.GetCount(); ++b)
        multi.BankNames[b] = ZStringFormatter("Bank {0}").arg(b + 1).GetString();
      multi.Speed.SetParameterEdited(0.0);  // no trailing: the targets settle at once
      if (setting.Target) {
        Bind(plugin, multi, ZStringT<60>(setting.Target), nullptr);
        multi.Bindings[0]->Invert = setting.Invert;
      }
      multi.SetValueAndEdited(setting.Value);
    }
    ASSERT_TRUE(ZSaveAndLoad(host));
    host.Tick();
    states[s] = SaveBytes(host);
    count = plugin.GetParameterCount();
    answers[s] = ReadHost(plugin, count);
    for (const std::string& read : answers[s].Reads) EXPECT_FALSE(read.empty()) << "state " << s;
  }
  ASSERT_EQ(answers[0].Reads.size(), answers[1].Reads.size()) << "the states keep the parameter set";
  EXPECT_NE(answers[0].Reads, answers[1].Reads);
  EXPECT_NE(answers[0].Digest, answers[1].Digest);

  std::atomic<bool> reading{true};
  std::atomic<int> passes{0}, strays{0};
  std::string stray;  // the reader's alone until it is joined
  std::thread reader([&] {
    while (reading.load(std::memory_order_relaxed)) {
      const HostAnswers now = ReadHost(plugin, count);
      for (size_t k = 0; k < now.Reads.size(); ++k) {
        if (now.Reads[k] == answers[0].Reads[k] || now.Reads[k] == answers[1].Reads[k]) continue;
        if (strays.fetch_add(1) == 0) stray = "read " + std::to_string(k) + ": \"" + now.Reads[k] + "\"";
      }
      if (now.Digest != answers[0].Digest && now.Digest != answers[1].Digest && strays.fetch_add(1) == 0)
        stray = "digest " + now.Digest;
      passes.fetch_add(1, std::memory_order_relaxed);
    }
  });
  std::atomic<int> noWaitPasses{0}, noWaitStrays{0};
  std::thread noWaitReader([&] {
    const ZNoWaitScope noWait;
    while (reading.load(std::memory_order_relaxed)) {
      for (int i = 0; i < count; ++i)
        for (const bool full : {false, true}) {
          const size_t k = size_t(3 * i + (full ? 1 : 0));
          const std::string name = Utf8(plugin.ReadHostName(i, full));
          noWaitStrays += name != answers[0].Reads[k] && name != answers[1].Reads[k];
        }
      noWaitPasses.fetch_add(1, std::memory_order_relaxed);
    }
  });
  int last = 0, loads = 0;
  const int blocks = ZRunRace(host, [](int) {}, [&](int round) {
    last = round % 2;
    ++loads;
    EXPECT_TRUE(LoadBytes(host, states[last]));
    host.Tick();
  });
  reading = false;
  reader.join();
  noWaitReader.join();
  EXPECT_GT(blocks, 0);
  EXPECT_GT(passes.load(), 0);
  EXPECT_EQ(strays.load(), 0) << stray;
  EXPECT_GT(noWaitPasses.load(), 0);
  EXPECT_EQ(noWaitStrays.load(), 0);
  std::printf("%d loads, %d blocks, %d passes (no-wait %d) over %d parameters\n", loads, blocks, passes.load(),
              noWaitPasses.load(), count);
  EXPECT_EQ(ReadHost(plugin, count).Reads, answers[last].Reads);
}

}  // namespace ZMultiParameterRaceTests
