// The grid module slot: routing over the lanes, the MIDI filter, banks and
// its document, including damaged documents.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/ZRand.h"
#include "data/ZXmlStore.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "gui/values/ZValueUnits.h"
#include "support/ZAllocationCount.h"
#include "support/ZTestClock.h"
#include "support/ZThreadTest.h"
#include "support/ZUiTick.h"
#include "support/ZXmlDocumentTest.h"
#include "ZProductTestModules.h"

namespace ZModularSubPluginTests {

using namespace ZProductTestSupport;
using Slot = ZAudioPluginModular::ZModularSubPlugin;

class ModularSlotTest : public AudioPluginFixture {
protected:
  // Attributes of a loaded "Plugin" item, then the item stored into slot.
  void Load(Slot& slot, std::initializer_list<std::pair<const char*, ZVariant>> attributes) {
    ZXmlItem item("Plugin");
    for (const auto& [key, value] : attributes) item.SetAttribute(ZStringAndHashT<24>(key), value);
    ZXmlStore store(item, 0);
    slot.Store(store);
  }

  TestModularHost Host;
};

// --- Routing ------------------------------------------------------------------------------

TEST_F(ModularSlotTest, RoutingFromTheSlotsLane) {
  struct Case {
    const char* Name;
    const char* Type;
    int Lane;
    int In0, In1;
    uint8 Steal0, Steal1;
    uint64 InputMask, StolenMask, OutputMask;
    int Out0, Out1;
  };
  const Case cases[] = {
      {"one output at lane 3", "Mono", 3, -1, -1, 0, 0, 8, 0, 8, 3, -1},
      {"two outputs wrap", "Split", 5, -1, -1, 0, 0, 32, 0, 33, 5, 0},
      {"two inputs on the own lane", "Duo", 2, -1, -1, 0, 0, 4, 0, 4, 2, -1},
      {"second input elsewhere, stolen", "Duo", 2, -1, 4, 0, 1, 20, 16, 4, 2, -1},
      {"second input follows the first", "Duo", 2, 1, -1, 1, 0, 2, 2, 4, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Slot& slot = Host.Put(c.Type);
    slot.InputLanes[0] = c.In0;
    slot.InputLanes[1] = c.In1;
    slot.InputSteal[0] = c.Steal0;
    slot.InputSteal[1] = c.Steal1;
    slot.Initialize(c.Lane);
    EXPECT_EQ(slot.InputMask, c.InputMask);
    EXPECT_EQ(slot.StolenInputMask, c.StolenMask);
    EXPECT_EQ(slot.OutputMask, c.OutputMask);
    EXPECT_EQ(slot.OutputLanes[0], c.Out0);
    if (c.Out1 >= 0) {
      EXPECT_EQ(slot.OutputLanes[1], c.Out1);
    }
    EXPECT_EQ(slot.GetModule().GetOutputBusCount(), slot.OutputCount);
    delete &slot;
  }
}

TEST_F(ModularSlotTest, VariableInputsComeFromTheMask) {
  Slot& slot = Host.Put("Any");
  slot.InputMask = 0b101001 | (uint64(1) << 40);  // a bit beyond the lanes
  slot.StolenInputMask = 0b100000;
  slot.Initialize(0);
  ASSERT_EQ(slot.InputCount, 3);
  EXPECT_EQ(slot.InputLanes[0], 0);
  EXPECT_EQ(slot.InputLanes[1], 3);
  EXPECT_EQ(slot.InputLanes[2], 5);
  EXPECT_EQ(slot.InputSteal[2], 1);
  EXPECT_EQ(slot.GetModule().GetInputBusCount(), 3);
}

// --- MIDI filter -----------------------------------------------------------------------------

ZMIDINoteParams Note(int key, int state, double velocity, int channel = 0) {
  ZMIDINoteParams note;
  note.Key = int8(key);
  note.State = int8(state);
  note.Velocity = velocity;
  note.Channel = int8(channel);
  return note;
}

TEST_F(ModularSlotTest, ProbabilityDropsNotes) {
  Slot& slot = Host.Put("Mono");
  const long long before = ZTestThreadAllocations();
  for (double probability : {0.0, 1.0}) {
    slot.NoteProbability = probability;
    int passed = 0;
    for (int i = 0; i < 200; ++i) {
      ZMIDINoteParams on = Note(60, 1, 0.5);
      passed += slot.ProcessNote(on) ? 1 : 0;
    }
    EXPECT_EQ(passed, probability > 0.5 ? 200 : 0);
  }
  EXPECT_EQ(ZTestThreadAllocations(), before);
  slot.PassNoteOn = 0;
  ZMIDINoteParams on = Note(60, 1, 0.5);
  EXPECT_FALSE(slot.ProcessNote(on));
  ZMIDINoteParams off = Note(60, 0, 0.0);
  EXPECT_TRUE(slot.ProcessNote(off));
}

TEST_F(ModularSlotTest, ANoteOffTriggersANoteWhoseVelocityFollowsTheSource) {
  ZTestClock clock;
  Slot& slot = Host.Put("Mono");
  TestModule& module = Host.Module(0);
  slot.NoteOnNoteOff = 1;
  const struct {
    const char* Name;
    ZVelocityOffBy::Enum By;
    double ReleaseVelocity;
    int Wanted;  // the scheduled note-off's velocity byte
  } cases[] = {
      {"length, held 2 s", ZVelocityOffBy::Length, 0.0, 102},  // 1 - 0.2 = 0.8
      {"note-on velocity", ZVelocityOffBy::NoteOnVelocity, 0.0, 64},
      {"constant", ZVelocityOffBy::Constant, 0.0, 127},
      {"release velocity given", ZVelocityOffBy::Constant, 0.25, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    slot.VelocityOffBy = c.By;
    ZMIDINoteParams on = Note(62, 1, 64.0 / 127.0, 2);
    EXPECT_TRUE(slot.ProcessNote(on));
    clock.AdvanceSeconds(2.0);
    const int queued = module.GetScheduledMIDIEventCount();
    ZMIDINoteParams off = Note(62, 0, c.ReleaseVelocity, 2);
    EXPECT_FALSE(slot.ProcessNote(off));
    ASSERT_EQ(module.GetScheduledMIDIEventCount(), queued + 1);
    const auto& event = module.GetScheduledMIDIEvent(queued);
    EXPECT_EQ(event.Status, 0x82);
    EXPECT_EQ(event.Data1, 62);
    EXPECT_EQ(event.Data2, c.Wanted);
    EXPECT_EQ(event.Extra, 1);
  }
  // Each trigger was played in the module as a note-on.
  EXPECT_EQ(module.GetSoundingCount(2, 62), 4);
}

TEST_F(ModularSlotTest, TheHostsForwardingAsksTheSlotsFilter) {
  Slot& passing = Host.Put("Mono");
  Slot& blocking = Host.Put("Mono");
  blocking.PassNoteOn = 0;
  passing.MIDIInputEnabled = 1;
  blocking.MIDIInputEnabled = 1;
  Host.ProcessGrid(false);
  ZMIDINoteParams on = Note(70, 1, 0.5);
  const long long before = ZTestThreadAllocations();
  Host.ProcessNotePerform(on, true);
  EXPECT_EQ(ZTestThreadAllocations(), before);
  EXPECT_EQ(passing.GetModule().GetSoundingCount(0, 70), 1);
  EXPECT_EQ(blocking.GetModule().GetSoundingCount(0, 70), 0);
  EXPECT_FLOAT_EQ(Host.GetNoteVelocity(70), 0.5f);
}

// The plan hands each planned slot's MIDI input settings to its module, so
// the host's forwarding reaches only the modules that take MIDI, on their
// channel and within their note bounds.
TEST_F(ModularSlotTest, ThePlanSetsEachModulesMIDIInput) {
  struct Case {
    const char* Name;
    uint8 Enabled;
    int Channel, Lowest, Highest;
    int NoteChannel, Key;  // NoteChannel 0-based, as the bytes carry it
    bool Reaches;
  };
  const Case cases[] = {
      {"MIDI input off", 0, 0, 0, 127, 0, 60, false},
      {"any channel", 1, 0, 0, 127, 9, 60, true},
      {"its own channel", 1, 3, 0, 127, 2, 60, true},
      {"another channel", 1, 3, 0, 127, 3, 60, false},
      {"channel 16", 1, 16, 0, 127, 15, 60, true},
      {"lowest note", 1, 0, 40, 60, 0, 40, true},
      {"highest note", 1, 0, 40, 60, 0, 60, true},
      {"below the bounds", 1, 0, 40, 60, 0, 39, false},
      {"above the bounds", 1, 0, 40, 60, 0, 61, false},
      {"a stored channel out of range listens to all", 1, 40, 0, 127, 5, 60, true},
  };
  Slot& slot = Host.Put("Mono");
  ZAudioPlugin& module = slot.GetModule();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    slot.MIDIInputEnabled = c.Enabled;
    slot.MIDIChannel = c.Channel;
    slot.NoteMin = c.Lowest;
    slot.NoteMax = c.Highest;
    Host.ProcessGrid(false);
    EXPECT_EQ(module.IsMIDIEnabled(), c.Enabled != 0);
    ZMIDINoteParams on = Note(c.Key, 1, 0.5, c.NoteChannel);
    Host.ProcessNotePerform(on, true);
    EXPECT_EQ(module.GetSoundingCount(c.NoteChannel, c.Key), c.Reaches ? 1 : 0);
    ZMIDINoteParams off = Note(c.Key, 0, 0.0, c.NoteChannel);
    Host.ProcessNotePerform(off, true);
    EXPECT_EQ(module.GetSoundingCount(c.NoteChannel, c.Key), 0);
  }
}

TEST_F(ModularSlotTest, PedalAndControllerChangesTriggerOnce) {
  Slot& slot = Host.Put("Mono");
  TestModule& module = Host.Module(0);
  slot.NoteOnSustainDown = 1;
  EXPECT_TRUE(slot.ProcessSustain(0, 0.0, 0, 1, 1.0));
  EXPECT_TRUE(slot.ProcessSustain(0, 0.0, 0, 1, 1.0));
  EXPECT_EQ(module.GetSoundingCount(0, 60), 1);
  EXPECT_TRUE(slot.ProcessSustain(0, 0.0, 0, 0, 0.0));
  EXPECT_EQ(module.GetSoundingCount(0, 60), 0);

  slot.NoteOnControllerDown = 1;
  EXPECT_TRUE(slot.ProcessMIDIController(0, 0.0, 1, 66, 0.9));  // up: note off for "down"
  EXPECT_TRUE(slot.ProcessMIDIController(0, 0.0, 1, 66, 0.2));
  EXPECT_TRUE(slot.ProcessMIDIController(0, 0.0, 1, 66, 0.1));
  EXPECT_EQ(module.GetSoundingCount(1, 60), 1);
  EXPECT_TRUE(slot.ProcessMIDIController(0, 0.0, 1, 7, 0.9));  // another controller passes
  EXPECT_EQ(module.GetSoundingCount(1, 60), 1);
}

// --- Document ---------------------------------------------------------------------------------

TEST_F(ModularSlotTest, StoreRoundTripInEveryDocumentForm) {
  Slot& slot = Host.Put("Any");
  slot.Mute = 1;
  slot.InputCount = 3;
  slot.InputLanes[2] = 4;
  slot.InputSteal[1] = 1;
  slot.InputMask = 0b11010;
  slot.FeedbackLane = 7;
  slot.FeedbackGain = 0.5;
  slot.MIDIChannel = 4;
  slot.NoteMax = 100;
  slot.NoteProbability = 0.25;
  slot.VelocityOffBy = ZVelocityOffBy::Length;
  slot.TriggerController = 64;
  slot.Notes = "Side chain";
  slot.BankUpdateMultiParameters = "1,3";
  slot.SetBankCount(3);
  slot.UpdateBanks(true);
  slot.GetBankItem(1).SetAttribute(ZStringAndHashT<24>("Marker"), ZVariant(5));
  slot.Enabled.SetOn(false);
  slot.SetFullName("My slot");
  slot.GetModule().SetSynchronizePhaseIndex(2);

  ZXmlStoreSave save("Plugin");
  slot.Store(save);
  EXPECT_EQ(U16(save.GetItem().GetAttribute("Name", "")), u"Any");
  EXPECT_EQ(U16(save.GetItem().GetAttribute("TVOBy", "")), u"Length");
  for (ZDocForm form : AllForms) {
    SCOPED_TRACE(FormName(form));
    ZXmlItem loaded;
    LoadBytes(loaded, Save(save.GetItem(), form));
    Slot& other = Host.Put("Any");
    ZXmlStore load(loaded, 0);
    other.Store(load);
    EXPECT_EQ(U16(other.GetFullName()), u"My slot");
    EXPECT_EQ(other.Mute, 1);
    EXPECT_EQ(other.InputCount, 3);
    EXPECT_EQ(other.InputLanes[2], 4);
    EXPECT_EQ(other.InputSteal[1], 1);
    EXPECT_EQ(other.InputMask, 0b11010u);
    EXPECT_EQ(other.FeedbackLane, 7);
    EXPECT_EQ(other.FeedbackGain, 0.5);
    EXPECT_EQ(other.MIDIChannel, 4);
    EXPECT_EQ(other.NoteMax, 100);
    EXPECT_EQ(other.NoteProbability, 0.25);
    EXPECT_EQ(other.VelocityOffBy, ZVelocityOffBy::Length);
    EXPECT_EQ(other.TriggerController, 64);
    EXPECT_EQ(U16(other.Notes), u"Side chain");
    EXPECT_EQ(U16(other.BankUpdateMultiParameters), u"1,3");
    EXPECT_EQ(other.GetBankCount(), 3);
    EXPECT_EQ(other.GetBankItem(1).GetAttribute("Marker", "0").GetInt32(), 5);
    EXPECT_EQ(U16(other.GetBankItem(1).Name), u"Bank");
    EXPECT_FALSE(other.Enabled.IsOn());
    EXPECT_EQ(other.GetModule().GetSynchronizePhaseIndex(), 2);
    ZXmlStoreSave again("Plugin");
    other.Store(again);
    // Bank items are kept as the document gave them (text forms: text).
    ExpectSameTree(save.GetItem(), again.GetItem(), !IsTextForm(form));
    delete &other;
  }
}

TEST_F(ModularSlotTest, AnOlderBypassAttributeSetsTheSwitchAndMarksItLoaded) {
  Slot& plain = Host.Put("Any");
  Load(plain, {{"Mute", ZVariant(1)}});
  EXPECT_FALSE(plain.GetModule().IsBypassLoaded());
  for (int value : {1, 0}) {
    Slot& slot = Host.Put("Any");
    ZParameterBool* bypass = slot.GetModule().GetBypassParameter();
    ASSERT_NE(bypass, nullptr);
    bypass->SetOn(value == 0);
    Load(slot, {{"Bypass", ZVariant(value)}});
    EXPECT_EQ(bypass->IsOn(), value == 1) << value;
    EXPECT_TRUE(slot.GetModule().IsBypassLoaded()) << value;
  }
}

TEST_F(ModularSlotTest, LoadedCountsAndIndexesStayInRange) {
  Slot& slot = Host.Put("Duo");
  const struct {
    const char* Key;
    ZVariant Value;
    int (*Read)(Slot&);
    int Wanted;
  } cases[] = {
      {"BankCount", ZVariant(100), [](Slot& s) { return s.GetBankCount(); }, 64},
      {"BankCount", ZVariant(0), [](Slot& s) { return s.GetBankCount(); }, 1},
      {"BankCount", ZVariant(-5), [](Slot& s) { return s.GetBankCount(); }, 1},
      {"InputIndex1", ZVariant(9), [](Slot& s) { return s.InputLanes[1]; }, -1},
      {"InputIndex0", ZVariant(-7), [](Slot& s) { return s.InputLanes[0]; }, -1},
      {"InputIndex1", ZVariant(5), [](Slot& s) { return s.InputLanes[1]; }, 5},
      {"FeedbackChannel", ZVariant(16), [](Slot& s) { return s.FeedbackLane; }, -1},
      {"FeedbackChannel", ZVariant(15), [](Slot& s) { return s.FeedbackLane; }, 15},
      {"MaskIn", ZVariant((long long)-1), [](Slot& s) { return int(s.InputMask); }, 63},
      {"TVOBy", ZVariant(ZStringT<60>("Sideways")), [](Slot& s) { return int(s.VelocityOffBy); }, 0},
      {"TVOBy", ZVariant(ZStringT<60>("constant")), [](Slot& s) { return int(s.VelocityOffBy); }, 1},
      {"BankUpdateRoot", ZVariant(char(1)), [](Slot& s) { return s.BankUpdateLevel; }, 2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    Load(slot, {{c.Key, c.Value}});
    EXPECT_EQ(c.Read(slot), c.Wanted);
  }
  // A count of 64 items after trimming a larger list.
  Load(slot, {{"BankCount", ZVariant(64)}});
  Load(slot, {{"BankCount", ZVariant(2)}});
  EXPECT_EQ(slot.GetBankCount(), 2);
  EXPECT_EQ(slot.Bank.Value.Max, 1);

  Slot& any = Host.Put("Any");
  Load(any, {{"InputCount", ZVariant(40)}, {"OutputCount", ZVariant(-3)}});
  EXPECT_EQ(any.InputCount, 6);
  EXPECT_EQ(any.OutputCount, 0);
  any.Initialize(1);
}

TEST_F(ModularSlotTest, BanksLoadTheModuleAndNameTheirMacroControls) {
  Slot& slot = Host.Put("Mono");
  slot.SetBankCount(3);
  slot.UpdateBanks(true);
  EXPECT_EQ(slot.Bank.Value.Max, 2);
  ZXmlStoreSave bypassed("Bank");
  slot.GetModule().GetBypassParameter()->SetOn(true);
  slot.GetModule().StoreAndUpdateSubPlugin(bypassed);
  slot.GetModule().GetBypassParameter()->SetOn(false);
  slot.GetBankItem(2) = bypassed.GetItem();
  slot.Bank.SetParameterEdited(1.0);  // bank 3 of 3
  ZOnNotifyParams params;
  slot.OnChangeBankAndLoad(params);
  EXPECT_EQ(slot.GetCurrentBank(), 2);
  EXPECT_TRUE(slot.GetModule().GetBypassParameter()->IsOn());

  Host.SetMultiParameterCount(4);
  slot.BankUpdateMultiParameters = "2, 9,x,-1,4";
  ZStaticList<int32, 0> numbers;
  slot.GetBankUpdateMultiParameters(numbers);
  ASSERT_EQ(numbers.GetCount(), 2);
  EXPECT_EQ(numbers[0], 2);
  EXPECT_EQ(numbers[1], 4);
  slot.BankUpdateLevel = 2147483647;
  EXPECT_EQ(&slot.GetBankUpdatePlugin(), &Host);
}

TEST_F(ModularSlotTest, BankLoadProcessesTheNamedMacroControlsAgainUnlessTheyControlMacroControls) {
  Slot& slot = Host.Put("Mono");
  slot.SetBankCount(2);
  slot.UpdateBanks(true);
  // Macro control 2 holds a host parameter at 1; "BankUpdateMP" names it.
  ZParameterDoubleT<ZValuePercents, double> probe{0.0, 1.0};
  probe.SetD(&Host, "Probe", "", "");
  Host.CreateMultiParameters(2);
  Host.SetMultiParameterCount(2);
  Host.RequestUpdateParameterSet(0);
  auto* binding = new ZAudioPlugin::ZMultiParameterItem(Host);
  binding->TargetIndex = Host.GetParameterByIDIfExists(ZStringT<60>("Probe"));
  ASSERT_GE(binding->TargetIndex, 0);
  ZAudioPlugin::ZMultiParameter& macro = *Host.GetMultiParameters()[1];
  macro.Bindings.Add(binding);
  macro.SetValueAndEdited(1.0);
  slot.BankUpdateMultiParameters = "2";
  struct Case {
    bool ControlsMPs;
    double Probe;
  };
  for (const Case& c : {Case{false, 1.0}, Case{true, 0.0}}) {
    SCOPED_TRACE(c.ControlsMPs);
    macro.ControlsMPs = c.ControlsMPs;
    slot.Bank.SetParameterEdited(0.0);
    ZOnNotifyParams params;
    slot.OnChangeBankAndLoad(params);
    probe.SetEditedAndProcessing(0.0);
    slot.Bank.SetParameterEdited(1.0);  // bank 2, then the macro control again
    slot.OnChangeBankAndLoad(params);
    ASSERT_EQ(slot.GetCurrentBank(), 1);
    EXPECT_EQ(probe.GetParameterEdited(), c.Probe);
  }
}

TEST_F(ModularSlotTest, BankActsOnTheUserInterfaceTickAndEnabledNeverThere) {
  Slot& slot = Host.Put("Mono");
  slot.SetBankCount(2);
  slot.UpdateBanks(true);
  const int generation = Host.GetPlanGeneration();
  // As host automation sets them, on the audio thread: nothing rebuilt or
  // loaded there.
  slot.Enabled.SetParameterEdited(0.0);
  slot.Bank.SetParameterEdited(1.0);
  EXPECT_EQ(Host.GetPlanGeneration(), generation);
  EXPECT_EQ(slot.GetCurrentBank(), 0);
  // The tick loads the bank but rebuilds nothing: a switch is followed on
  // the audio thread (or by the facade's latency check), never by the tick.
  ZTestDrainUi();
  EXPECT_EQ(Host.GetPlanGeneration(), generation);
  EXPECT_EQ(slot.GetCurrentBank(), 1);
}

// The bank count changing on the user-interface side (the bank's range and
// the value it clamps) while host automation moves the bank on the audio
// thread; the queued bank change reads the value while the automation
// writes it (meant for the ThreadSanitizer build).
TEST_F(ModularSlotTest, BankRangeChangesRaceHostAutomation) {
  // The event lock guards the queue the audio thread posts the change to.
  ZTestGlobalsScope globals;
  Slot& slot = Host.Put("Mono");
  slot.SetBankCount(4);
  slot.UpdateBanks(true);
  Host.RequestUpdateParameterSet(0);
  const int index = Host.GetParameterIndex(slot.Bank);
  ASSERT_GE(index, 0);
  std::atomic<bool> done{false};
  std::atomic<int> requests{0};
  std::thread audio([&] {
    for (int n = 0; !done.load(std::memory_order_relaxed); ++n) {
      Host.ProcessHostAutomationRequest(0, index, (n % 5) / 4.0);
      requests.fetch_add(1, std::memory_order_relaxed);
    }
  });
  const char* text = std::getenv("VANDRELL_STRESS_SECONDS");
  const double seconds = text && std::atof(text) > 0 ? std::atof(text) : 0.5;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  ZOnNotifyParams params;
  for (int round = 0; std::chrono::steady_clock::now() < end || round < 40 || requests.load() < 40; ++round) {
    slot.SetBankCount(2 + round % 5);
    slot.UpdateBanks(round % 3 == 0);
    if (round % 2)
      slot.OnChangeBankAndLoad(params);
    else
      ZTestUiTick();
  }
  done = true;
  audio.join();
  ZTestDrainUi();
  EXPECT_GE(slot.GetCurrentBank(), 0);
  EXPECT_LT(slot.GetCurrentBank(), slot.GetBankCount());
  EXPECT_LE(slot.Bank.Value.Max, slot.GetBankCount() < 3 ? 1 : slot.GetBankCount() - 1);
}

}  // namespace ZModularSubPluginTests
