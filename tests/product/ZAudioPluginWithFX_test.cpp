// The sub-plug-in host and its slots: unique names, construction that
// fails, meters, reports, the sleep-on-silence fan-outs and the slot's
// part of the document.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/ZXmlStore.h"
#include "product/ZAudioPluginWithFX.h"
#include "support/ZAllocationCounter.h"
#include "support/ZXmlDocumentTest.h"
#include "ZProductTestModules.h"

namespace ZAudioPluginWithFXTests {

using namespace ZProductTestSupport;
using Slot = ZAudioPluginWithFX::ZSubPlugin;

// A host whose Setup_AfterSubPlugins hook only counts its calls, so a test can check that Setup
// runs the hook once, after the slots are set up.
class TestHost : public ZAudioPluginWithFX {
public:
  // Meters start on here. The meter test switches the flag per case; every other test keeps it on.
  TestHost() : ZAudioPluginWithFX(TestAudioPlugin::Params("Host")) { SetHostFlag(HostFlagMeters, true); }
  void Setup_AfterSubPlugins() override { ++AfterSubPluginsCalls; }

  // The plain slot leaves "Enabled" to its derived classes; these are on.
  Slot& Add(const char* fullName, ZPluginDescriptor::Factory factory = MakeTestModule) {
    // The slot is created on the heap and the caller owns it. The tests below show that
    // constructing a slot lists it in the host and deleting it unlists it, so `delete &slot` is
    // the way to remove one.
    Slot& slot = *new Slot(*this, "Mono", fullName, "Mono", factory);
    // The IsFinishedReady test needs slots that start on, so that switching Enabled off visibly
    // changes the result.
    slot.Enabled.SetOn(true);
    return slot;
  }
  // The cast holds only for slots whose module came from MakeTestModule, the default factory of
  // Add.
  TestModule& Module(int index) { return static_cast<TestModule&>(GetSubPlugin(index).GetModule()); }

  int AfterSubPluginsCalls = 0;
};

// A slot whose own construction fails after the base part listed it.
class FailingSlot : public Slot {
public:
  // The base Slot constructor finishes and lists the slot, then this body throws. The language
  // then runs the base destructor, and the test expects that destructor to unlist the slot again.
  explicit FailingSlot(ZAudioPluginWithFX& host) : Slot(host, "Mono", "Failing 1", "Mono", MakeTestModule) {
    throw ZException("Slot", "Could not finish the slot.");
  }
};

class SubPluginHostTest : public AudioPluginFixture {
protected:
  // A member of the fixture, so each test starts with an empty host.
  TestHost Host;
};

// The number chosen is the lowest one not taken, starting at 1. With "Limiter 1" and "limiter 3"
// present the answer is 2, and a different base name starts again at 1.
TEST_F(SubPluginHostTest, FullNamesTakeTheFirstFreeNumber) {
  EXPECT_EQ(U16(Host.GetUniqueSubPluginFullName("Limiter")), u"Limiter 1");
  Host.Add("Limiter 1");
  Host.Add("limiter 3");
  EXPECT_EQ(U16(Host.GetUniqueSubPluginFullName("Limiter")), u"Limiter 2");
  EXPECT_EQ(U16(Host.GetUniqueSubPluginFullName("Delay")), u"Delay 1");
}

// Covers two failures: a module factory that throws inside the slot constructor, and a derived
// slot that throws after the base part has listed it. Both must leave only the kept slot behind.
TEST_F(SubPluginHostTest, AFailedConstructionLeavesTheListAsItWas) {
  Slot& kept = Host.Add("Kept 1");
  EXPECT_THROW(Host.Add("Broken 1", MakeFailingModule), ZException);
  // A throwing new-expression frees its own memory, so nothing has to be deleted here.
  EXPECT_THROW(new FailingSlot(Host), ZException);
  ASSERT_EQ(Host.GetSubPluginCount(), 1);
  EXPECT_EQ(&Host.GetSubPlugin(0), &kept);
  // The listed module is still the host's only MIDI child.
  EXPECT_EQ(Host.GetChildProcessorCount(), 1);
  // Deleting the slot also takes its module out of the host's child processors, so both counts
  // drop to zero.
  delete &kept;
  EXPECT_EQ(Host.GetSubPluginCount(), 0);
  EXPECT_EQ(Host.GetChildProcessorCount(), 0);
}

// Setup gives each module its slot index, its parent and the host's processing rate, and then
// calls the hook. GetAudioPluginList puts the host first and then the modules in slot order: 1 + 2
// = 3 entries.
TEST_F(SubPluginHostTest, SetUpNumbersTheModulesAndListsThem) {
  Host.Add("A 1");
  Host.Add("B 1");
  Host.SetSampleRate(48000);
  Host.Setup();
  EXPECT_EQ(Host.Module(0).GetSubPluginIndex(), 0);
  EXPECT_EQ(Host.Module(1).GetSubPluginIndex(), 1);
  EXPECT_EQ(Host.Module(1).GetParentPlugin(), &Host);
  // The module follows the host's processing rate, which is what is compared here, not the value
  // passed to SetSampleRate.
  EXPECT_EQ(Host.Module(1).GetSampleRate(), Host.GetProcessingSampleRate());
  EXPECT_EQ(Host.AfterSubPluginsCalls, 1);
  ZPointerList<ZAudioPlugin, 0> list;
  Host.GetAudioPluginList(list);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0], &Host);
  EXPECT_EQ(list[2], &Host.Module(1));
}

TEST_F(SubPluginHostTest, BlockLimitAndLatencyReportsReachTheModules) {
  Host.Add("A 1");
  Host.Add("B 1");
  Host.Module(1).SetRequestedMaxBlockSize(200);
  // UpdateMaxBlockSize reads the modules' requests. Module 1 asks for 200, so the host's limit
  // becomes 200.
  Host.UpdateMaxBlockSize();
  EXPECT_EQ(Host.GetMaxBlockSize(), 200);
  Host.Module(1).SetRequestedMaxBlockSize(0);
  Host.UpdateMaxBlockSize();
  // A request of 0 does not leave the host at zero: the result is 1.
  EXPECT_EQ(Host.GetMaxBlockSize(), 1);

  Host.SetLatencyCountdown(100);
  Host.Module(0).SetLatencyCountdown(50);
  Host.DisableNeedReportLatency();
  // Both host and module read -1 afterwards, so the call reaches the modules and not only the
  // host.
  EXPECT_EQ(Host.GetLatencyCountdown(), -1);
  EXPECT_EQ(Host.Module(0).GetLatencyCountdown(), -1);
}

// --- Meters ---------------------------------------------------------------------------------

struct MeterCase {
  // Name is printed by SCOPED_TRACE. In and InDB are the expected linear and dB readings of the
  // input meters.
  const char* Name;
  float Peak;
  bool MetersOn;
  // When set, the first channel pointer is null while the second still holds the peak.
  bool NullFirst;
  double In;
  double InDB;
};

// For a peak of 0.5 the linear meter expects sqrt(0.5) ≈ 0.7071, while the dB meter expects
// 20·log10(0.5) ≈ -6.02. The two meters therefore read on different scales.
TEST_F(SubPluginHostTest, InputMetersFromTheirFloor) {
  const MeterCase cases[] = {
      {"half", 0.5f, true, false, std::sqrt(0.5), 20 * std::log10(0.5)},
      // -200 dB meets the meter's bound.
      {"silent", 0.0f, true, false, 0.0, -80.0},
      {"meters off", 0.5f, false, false, 0.0, -80.0},
      {"null first channel", 0.5f, true, true, 0.0, -80.0},
  };
  for (const MeterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Host.SetHostFlag(ZAudioPluginWithFX::HostFlagMeters, c.MetersOn);
    // Each case adds its own slot and deletes it at the end, so no meter value carries over into
    // the next case.
    Slot& slot = Host.Add("Meter 1");
    std::vector<float> left(256, 0.0f), right(256, 0.0f);
    // The only non-zero sample is negative and sits in the second channel. The meter must
    // therefore use magnitudes and read past the first channel.
    right[100] = -c.Peak;
    // With a null first channel the expected readings are the floor, even though the second
    // channel has a peak: the slot then meters nothing.
    float* channels[2] = {c.NullFirst ? nullptr : left.data(), right.data()};
    const long long before = ZTestThreadAllocations();
    slot.ProcessMetersSrc(channels, 256, 2);
    // An unchanged allocation count shows that metering allocates nothing on the calling thread.
    EXPECT_EQ(ZTestThreadAllocations(), before);
    EXPECT_NEAR(slot.MeterIn.GetEditedValue(), c.In, 1e-5);
    EXPECT_NEAR(slot.MeterInDB.GetEditedValue(), c.InDB, 1e-4);
    // Only the input meters are fed by ProcessMetersSrc; the output meter stays at 0.
    EXPECT_EQ(slot.MeterOut.GetEditedValue(), 0.0);
    delete &slot;
  }
  Slot& slot = Host.Add("Meter 1");
  // A null channel array also leaves the dB meter at its -80 floor.
  slot.ProcessMetersSrc(nullptr, 256, 2);
  EXPECT_EQ(slot.MeterInDB.GetEditedValue(), -80.0);
}

TEST_F(SubPluginHostTest, ReportsReachTheReportingModulesSlot) {
  Host.Add("A 1");
  Slot& second = Host.Add("B 1");
  // Setup_Locked runs before any report, and again once "C 1" has been added, so that the new
  // module is set up before it reports.
  Host.Setup_Locked();
  std::vector<float> gain{1.0f, 0.5f, 0.75f}, level{0.1f, -0.4f, 0.2f};
  // The gain report ignores the null first channel. From {1, 0.5, 0.75} it takes 0.5, which gives
  // 20·log10(0.5) ≈ -6.02 dB.
  float* gains[2] = {nullptr, gain.data()};
  // The level report takes the largest magnitude of {0.1, -0.4, 0.2}, which is 0.4. The null
  // second channel is skipped.
  float* levels[2] = {level.data(), nullptr};
  const long long before = ZTestThreadAllocations();
  Host.ProcessGainReport(Host.Module(1), gains, 3, 2);
  Host.ProcessLevelDetectorReport(Host.Module(1), levels, 3, 2);
  EXPECT_EQ(ZTestThreadAllocations(), before);
  EXPECT_NEAR(second.MeterGainReduction.GetEditedValue(), 20 * std::log10(0.5), 1e-6);
  EXPECT_NEAR(second.MeterLevelDetector.GetEditedValue(), 0.4, 1e-6);
  // Only the slot of the reporting module changes; the first slot keeps 0.
  EXPECT_EQ(Host.GetSubPlugin(0).MeterGainReduction.GetEditedValue(), 0.0);

  // Without buffers: a gain of 1 (no reduction) and a level of 0.
  Slot& third = Host.Add("C 1");
  Host.Setup_Locked();
  Host.ProcessGainReport(Host.Module(2), nullptr, 3, 2);
  // A channel count of 0 reads no samples, so the level stays 0 even though a buffer is passed.
  Host.ProcessLevelDetectorReport(Host.Module(2), levels, 3, 0);
  EXPECT_EQ(third.MeterGainReduction.GetEditedValue(), 0.0);
  EXPECT_EQ(third.MeterLevelDetector.GetEditedValue(), 0.0);
}

// --- Sleep on silence and the tail -------------------------------------------------------

TEST_F(SubPluginHostTest, SilenceAndTailOverTheCountingModules) {
  // With no slots the host asks for no silence samples and is ready to finish.
  EXPECT_EQ(Host.GetSilenceDetectionSamples(), 0);
  EXPECT_TRUE(Host.IsFinishedReady());

  Host.Add("A 1");
  Host.Add("B 1");
  Host.Module(0).SilenceSamples = 300;
  Host.Module(1).SilenceSamples = 700;
  // The host takes the largest request of its counting modules: max(300, 700) = 700.
  EXPECT_EQ(Host.GetSilenceDetectionSamples(), 700);

  Host.Module(1).FinishedReady = false;
  EXPECT_FALSE(Host.IsFinishedReady());
  // A bypassed module does not hold the tail, nor a disabled slot.
  Host.Module(1).GetBypassParameter()->SetOn(true);
  EXPECT_TRUE(Host.IsFinishedReady());
  Host.Module(1).GetBypassParameter()->SetOn(false);
  Host.GetSubPlugin(1).Enabled.SetOn(false);
  EXPECT_TRUE(Host.IsFinishedReady());
  Host.GetSubPlugin(1).Enabled.SetOn(true);

  // A module that processes voice by voice does not count.
  Host.Module(1).SetOption(ZAudioPlugin::OptionVoiceMode, true);
  EXPECT_TRUE(Host.IsFinishedReady());
  // The voice-mode module now counts for neither: readiness ignores its false flag, and the
  // maximum falls to module 0's 300.
  EXPECT_EQ(Host.GetSilenceDetectionSamples(), 300);
}

TEST_F(SubPluginHostTest, AModuleWithoutSleepSwitchesItOffForTheHost) {
  Host.Add("A 1");
  Host.Module(0).SetOption(ZAudioPlugin::OptionSleepOnSilenceSupported, false);
  // One module without sleep support switches availability off for the whole host.
  Host.PerformDetectSleepOnSilenceAvailable();
  EXPECT_FALSE(Host.HasOption(ZAudioPlugin::OptionSleepOnSilenceAvailable));
  Host.Module(0).SetOption(ZAudioPlugin::OptionSleepOnSilenceSupported, true);
  // Running the detection again after the module supports sleep turns the option back on. The
  // result is worked out on each call.
  Host.PerformDetectSleepOnSilenceAvailable();
  EXPECT_TRUE(Host.HasOption(ZAudioPlugin::OptionSleepOnSilenceAvailable));
}

// --- Parameters and the document ------------------------------------------------------------

TEST_F(SubPluginHostTest, MetersAreOfferedUnderTheSlotsName) {
  Host.Add("Comp 1");
  Host.Module(0).SetOption(ZAudioPlugin::OptionGainReductionReport, true);
  Host.AddParameters();
  // A negative index means no parameter has that ID.
  auto index = [&](const char* id) { return Host.GetParameterByIDIfExists(ZStringT<60>(id)); };
  EXPECT_GE(index("Comp 1 - Meters - In"), 0);
  EXPECT_GE(index("Comp 1 - Meters - Out dB"), 0);
  // The gain-reduction meter is offered only because the module set OptionGainReductionReport. The
  // level-detector option was never set, so that meter is absent.
  EXPECT_GE(index("Comp 1 - Meters - Gain reduction"), 0);
  EXPECT_LT(index("Comp 1 - Meters - Level detector"), 0);
}

TEST_F(SubPluginHostTest, SlotStoreKeepsRenamedAndDropsAnEmptySettingsItem) {
  Slot& slot = Host.Add("A 1");
  // OnRename marks the slot as renamed, and Store writes this as the "Renamed" attribute.
  slot.OnRename();
  ZXmlStoreSave save("Plugin");
  slot.Store(save);
  ZXmlItem& saved = save.GetItem();
  // The "0" default applies only when the attribute is missing, so reading 1 proves it was
  // written.
  EXPECT_EQ(saved.GetAttribute("Renamed", "0").GetInt32(), 1);
  ASSERT_TRUE(saved.GetExistingSubItem("PluginSettings"));

  for (ZDocForm form : AllForms) {
    SCOPED_TRACE(FormName(form));
    ZXmlItem loaded;
    // Each document form is written out and read back, so loading is checked in every encoding.
    LoadBytes(loaded, Save(saved, form));
    Slot& other = Host.Add("B 1");
    // ZXmlStore with flags 0 reads the item, where ZXmlStoreSave writes one. The same Store call
    // serves both directions.
    ZXmlStore load(loaded, 0);
    other.Store(load);
    EXPECT_TRUE(other.IsRenamed());
    delete &other;
  }

  ZXmlItem bare("Plugin");
  ZXmlStore load(bare, 0);
  // Loading an item with no "Renamed" attribute clears the flag set by OnRename.
  slot.Store(load);
  EXPECT_FALSE(slot.IsRenamed());
  // Loading adds no children to the item, not even an empty settings item.
  EXPECT_EQ(bare.GetChildren().GetCount(), 0);
}

}  // namespace ZAudioPluginWithFXTests
