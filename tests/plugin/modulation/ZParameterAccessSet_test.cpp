/*
 * Exercises a set of parameter bindings that a host reaches through a fixed row of proxy
 * parameters, as well as loading and saving those bindings as presets. The proxies exist while
 * compatibility mode or the set's own range switch asks for them, and UpdateParameterSet is the
 * call that builds or destroys them. Three proxies in a row serve one binding: its value, its
 * maximum and its range. Bindings come and go under the proxies, so the last test drives both
 * sides from two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZParamLock.h"
#include "plugin/ZParameterAccess.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
using MultiSet = ZAudioPlugin::ZParameterAccessSetT<ZAudioPlugin::ZMultiParameterItem>;

// One percent parameter is enough: the bindings below target "Gain".
class GainPlugin : public TestAudioPlugin {
public:
  GainPlugin() {
    Gain.SetD(this, "Gain", "", "");
    InitializeParameters(1);
  }
  Percent Gain;
};

class ParameterAccessSetTest : public AudioPluginFixture {};

TEST_F(ParameterAccessSetTest, LockBuildsItsProxiesOnlyInCompatibilityMode) {
  GainPlugin plugin;
  ZAudioPlugin::ZParamLock lock(plugin);
  EXPECT_EQ(lock.RangeProxies, nullptr);
  EXPECT_FALSE(lock.UpdateParameterSet());
  // The flag is static and thus shared by the plugins in the process. Setting it changes nothing
  // until UpdateParameterSet runs, whose result tells whether the proxies were built or destroyed.
  // It is put back to 0 before the test ends.
  ZAudioPluginBase::AutomationCompatibilityMode = 1;
  EXPECT_TRUE(lock.UpdateParameterSet());
  ASSERT_NE(lock.RangeProxies, nullptr);
  // With three proxies to a binding, index 0 is the value of the first and index 23 = 7 * 3 + 2
  // the range of the eighth.
  EXPECT_EQ(U16(lock.RangeProxies->Get(0).GetParameterName(false)), u"Parameter 1 Value");
  EXPECT_EQ(U16(lock.RangeProxies->Get(23).GetParameterName(false)), u"Parameter 8 Range");
  // The version changes between bindings four and five: index 11 is the range of the fourth, index
  // 12 the value of the fifth.
  EXPECT_EQ(lock.RangeProxies->Get(11).GetVersion(), 0);
  EXPECT_EQ(lock.RangeProxies->Get(12).GetVersion(), 120000);
  // Nothing changed since the last call, so there is nothing to rebuild.
  EXPECT_FALSE(lock.UpdateParameterSet());

  // A lock made in compatibility mode has its proxies at once, and starts
  // empty, off and not running.
  ZAudioPlugin::ZParamLock fresh(plugin);
  EXPECT_NE(fresh.RangeProxies, nullptr);
  EXPECT_TRUE(fresh.Bindings.IsEmpty());
  EXPECT_FALSE(fresh.Enabled);
  EXPECT_FALSE(fresh.Running);
  ZAudioPluginBase::AutomationCompatibilityMode = 0;
  EXPECT_TRUE(fresh.UpdateParameterSet());  // destroyed again
  EXPECT_EQ(fresh.RangeProxies, nullptr);
}

TEST_F(ParameterAccessSetTest, ProxiesReachTheBindingsRangeValuesInTheTargetsUnits) {
  GainPlugin plugin;
  MultiSet set(plugin);
  // Asks for the proxies without the global compatibility mode.
  set.ParameterRangesEnabled = true;
  ASSERT_TRUE(set.UpdateParameterSet());
  auto* binding = new ZAudioPlugin::ZMultiParameterItem(plugin);
  binding->TargetID = ZStringT<60>("Gain");
  binding->UpdateParameterAssociation();
  set.Bindings.Add(binding);
  set.PrepareParameters();
  // Index 1 is the maximum of the first binding. Writing it changes the binding, and its text is
  // the one "Gain" gives for 0.25.
  ZParameterProxy& maxValue = set.RangeProxies->Get(1);
  EXPECT_TRUE(maxValue.SetParameterEdited(0.25));
  EXPECT_DOUBLE_EQ(binding->MaxValue.GetEditedValue(), 0.25);
  EXPECT_EQ(U16(maxValue.GetParameterValueText()), U16(plugin.Gain.GetParameterValueTextFrom01(0.25)));
  EXPECT_DOUBLE_EQ(set.RangeProxies->Get(2).GetParameterEdited(), 1);  // "Range" starts at 1
  // Past the bindings: neutral.
  ZParameterProxy& past = set.RangeProxies->Get(3);
  // Index 3 is the value of a second binding, which this set doesn't have.
  EXPECT_EQ(past.GetParameterEdited(), 0);
  EXPECT_EQ(past.GetParameterDefaultValue(), 0.5);
  EXPECT_TRUE(past.GetParameterValueText().IsEmpty());
  // Empties the queue first, so that the count below speaks for the refused write alone.
  ZTestDrainUi();
  EXPECT_FALSE(past.SetParameterEdited(0.5));
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), 0);
}

// A set whose load ends in a ZException after the targets were translated.
class FailingSet : public MultiSet {
public:
  using MultiSet::MultiSet;
  void PrepareParameters() override {
    // Keeps the log as the load found it, then leaves a new entry and throws, so that both the
    // emptying before and the showing after can be checked.
    LogAtLoad = U16(Owner->GetShared().ParameterReplacementLog);
    Owner->GetShared().ParameterReplacementLog = ZStringT<60>("Old >>>> New\n");
    throw ZException(ZStringT<60>(), ZStringT<60>("Damaged preset."));
  }
  // Differs from an empty log, so a load that never got here is noticed.
  std::u16string LogAtLoad = u"(not loaded)";
};

TEST_F(ParameterAccessSetTest, FailedPresetLoadReleasesTheStateLockAndShowsTheLog) {
  GainPlugin plugin;
  FailingSet set(plugin);
  ZXmlItem preset("Preset");
  preset.GetSubItem(ZStringT<60>("Parameter")).SetAttribute("ParameterName", ZVariant(ZStringT<60>("Gain")));
  plugin.GetShared().ParameterReplacementLog = ZStringT<60>("stale\n");
  // The exception doesn't leave LoadPreset, and the binding read before it stays in the list.
  EXPECT_TRUE(set.LoadPreset(preset, nullptr));
  EXPECT_EQ(set.LogAtLoad, u"");  // emptied before the load
  EXPECT_EQ(set.Bindings.GetCount(), 1);
  EXPECT_TRUE(plugin.GetShared().ParameterReplacementLog.IsEmpty());  // shown (and emptied)
  bool free = false;
  // Tried from another thread, since a lock that its owner may enter again would let this thread
  // in even while held.
  std::thread([&] {
    ZTryLocker state(plugin.GetStateLock(), 1);
    free = state.IsHeld();
  }).join();
  EXPECT_TRUE(free);
}

TEST_F(ParameterAccessSetTest, PresetSavingWritesTheBindingsAfterTheName) {
  GainPlugin plugin;
  MultiSet set(plugin);
  auto* binding = new ZAudioPlugin::ZMultiParameterItem(plugin);
  // The ID is left unresolved here: saving needs the ID alone.
  binding->TargetID = ZStringT<60>("Gain");
  set.Bindings.Add(binding);
  struct Owner : ZControl {} control;
  ZXmlItem item("Preset");
  // The naming window cancelled (no system window): nothing is written.
  EXPECT_FALSE(set.SavePreset(item, 0, control, 0, ZStringT<60>("Mine")));
  EXPECT_FALSE(item.HasSubItem(ZStringT<60>("Parameter")));
  // Silent: no name asked, the bindings written.
  EXPECT_TRUE(set.SavePreset(item, 0, control, 1, ZStringT<60>("Mine")));
  EXPECT_FALSE(item.HasAttribute("name"));
  ASSERT_TRUE(item.HasSubItem(ZStringT<60>("Parameter")));

  MultiSet loaded(plugin);
  EXPECT_TRUE(loaded.LoadPreset(item, nullptr));
  ASSERT_EQ(loaded.Bindings.GetCount(), 1);
  EXPECT_EQ(U16(loaded.Bindings[0]->TargetID), u"Gain");
  // Loading resolves the ID to an index itself.
  EXPECT_EQ(loaded.Bindings[0]->TargetIndex, plugin.GetParameterByID(ZStringT<60>("Gain")));
}

// Host automation through the proxies while the bindings are reloaded and
// cleared (also run under ThreadSanitizer).
TEST_F(ParameterAccessSetTest, ProxiesRaceLoadsAndClears) {
  GainPlugin plugin;
  MultiSet set(plugin);
  set.ParameterRangesEnabled = true;
  ASSERT_TRUE(set.UpdateParameterSet());
  ZXmlItem stored("MultiParameter");
  for (int i = 0; i < 3; ++i) {
    auto* binding = new ZXmlItem(ZStringT<60>("Parameter"));
    stored.AddChild(binding);
    binding->SetAttribute("ParameterName", ZVariant(ZStringT<60>("Gain")));
    binding->SetAttribute("Value", ZVariant(0.1 * (i + 1)));
  }

  std::atomic<bool> done{false};
  std::thread host([&] {
    double x = 0;
    while (!done) {
      // Twelve proxies over three bindings: indices 9 to 11 lie past the end even when the list is
      // full.
      for (int i = 0; i < 12; ++i) {
        ZParameterProxy& proxy = set.RangeProxies->Get(i);
        proxy.SetParameterEdited(x);
        proxy.SetParameterProcessing(1 - x);
        // Keeps x between 0 and 1 and makes use of the value read.
        x += proxy.GetParameterEdited() >= 0 ? 0.01 : 0.0;
        if (x > 1) x = 0;
        (void)proxy.GetParameterProcessing();
      }
    }
  });
  for (int round = 0; round < 200; ++round) {
    ZXmlStore load(stored, 0);
    set.StoreParameterList(load);
    // Every third round leaves the list empty until the next load, so proxies 0 to 8 lose and
    // regain their bindings while the host thread writes.
    if (round % 3 == 0) set.SetUndefined();
  }
  done = true;
  host.join();
  // After 200 loads the count is still three: a load replaces the list and doesn't add to it.
  ZXmlStore load(stored, 0);
  set.StoreParameterList(load);
  EXPECT_EQ(set.Bindings.GetCount(), 3);
}

}  // namespace
