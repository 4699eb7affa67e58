// Module types with their look-up and aliases, and the modular voices:
// layout, stale voices, busy modules and the voice gate per slot.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "support/ZAllocationCount.h"
#include "support/ZLockHolder.h"
#include "ZProductTestModules.h"

namespace ZAudioPluginModularBaseTests {

using namespace ZProductTestSupport;

// 16-byte aligned memory for one voice.
struct VoiceMemory {
  // Rounds the size up to a multiple of 16, as std::aligned_alloc wants a size that is a multiple
  // of the alignment; for 100 bytes, (100 + 15) / 16 * 16 = 112.
  explicit VoiceMemory(int size) : Bytes(static_cast<char*>(std::aligned_alloc(16, std::size_t((size + 15) / 16 * 16)))) {}
  // Frees the bytes only; the voice built in them has to be destroyed first by an explicit
  // destructor call, as each test does.
  ~VoiceMemory() { std::free(Bytes); }
  // A usable voice only after AllocateVoice has built one in these bytes.
  ZVoiceData* Get() const { return reinterpret_cast<ZVoiceData*>(Bytes); }
  char* Bytes;
};

class ModularBaseTest : public AudioPluginFixture {
protected:
  // The counters are static and shared by every test, so each test starts them from zero.
  ModularBaseTest() {
    TestVoiceData::Destroyed = 0;
    TestVoiceData::Released = 0;
  }
  using Voice = ZAudioPluginModular::ZModularVoice;
  // Sound only for memory that AllocateVoice has already filled.
  static Voice& AsVoice(ZVoiceData* data) { return *static_cast<Voice*>(data); }

  TestModularHost Host;
};

TEST_F(ModularBaseTest, DescriptorNamesFillFromEachOther) {
  const struct {
    const char* Display;
    const char* Long;
    const char* WantDisplay;
    const char* WantLong;
  } cases[] = {{"", "", "Osc", "Osc"}, {"Oscillator", "", "Oscillator", "Oscillator"}, {"", "Tone maker", "Osc", "Tone maker"}};
  for (const auto& c : cases) {
    ZPluginDescriptor descriptor("Osc", c.Display, c.Long, "Synthesis", MakeTestModule, "", 1, 1, false);
    EXPECT_EQ(U16(descriptor.DisplayName), U16(ZStringT<60>(c.WantDisplay)));
    EXPECT_EQ(U16(descriptor.LongName), U16(ZStringT<60>(c.WantLong)));
    EXPECT_EQ(descriptor.Available, 1);
  }
}

// Look-up ignores case, and a display name match wins over a name match: "shadow" finds the second
// descriptor although it is the first one's name.
TEST_F(ModularBaseTest, LookUpByDisplayNameFirstThenNamesThenAliases) {
  // "Shadow" is the earlier descriptor's name and the later one's display name.
  auto* first = new ZPluginDescriptor("Shadow", "First", "", "Tests", MakeTestModule, "", 1, 1, false);
  auto* second = new ZPluginDescriptor("Second", "Shadow", "", "Tests", MakeTestModule, "", 1, 1, false);
  Host.AddPluginDescriptor(first);
  Host.AddPluginDescriptor(second);
  EXPECT_EQ(Host.GetPluginDescriptorByID("shadow"), second);
  EXPECT_EQ(Host.GetPluginDescriptorByID("FIRST"), first);
  EXPECT_EQ(Host.GetPluginDescriptorByID("second"), second);

  // Aliases chain: "old" goes to "Older", then on to "First".
  Host.AddAlias("Old", "Older");
  Host.AddAlias("Older", "First");
  EXPECT_EQ(Host.GetPluginDescriptorByID("old"), first);
  // An alias whose target is unknown finds nothing rather than throwing.
  Host.AddAlias("Gone", "Missing");
  EXPECT_EQ(Host.GetPluginDescriptorByID("Gone"), nullptr);
  // A chain back to the id asked for stops.
  Host.AddAlias("Ping", "Pong");
  Host.AddAlias("Pong", "Ping");
  EXPECT_EQ(Host.GetPluginDescriptorByID("Ping"), nullptr);

  // Legacy aliases go one way and ignore case in the key; the target is not itself a key.
  Host.AddLegacyAlias("Filter", "Equalizer");
  ASSERT_TRUE(Host.GetLegacyAlias("filter"));
  EXPECT_EQ(U16(*Host.GetLegacyAlias("filter")), u"Equalizer");
  EXPECT_EQ(Host.GetLegacyAlias("Equalizer"), nullptr);
}

TEST_F(ModularBaseTest, VoiceBlocksAreAlignedAndEveryModuleHasOne) {
  Host.Put("Mono");
  Host.Put("Mono");
  Host.Put("Mono");
  Host.Module(0).VoiceBytes = 0;   // no voice data: a plain block
  Host.Module(1).VoiceBytes = 56;  // 64 with padding
  Host.Module(2).VoiceBytes = 100;
  const int size = Host.AllocateVoice(nullptr);
  const int header = ZAudioPluginModularBase::AlignVoiceSize(int(sizeof(ZAudioPluginModular::ZModularVoice)) + 12);
  // With a header H, the blocks sit at H, H + 48 and H + 112: a module with no voice data still
  // takes 48 bytes and 100 bytes round up to 112, so the total is H + 224.
  EXPECT_EQ(size, header + 48 + 64 + 112);

  VoiceMemory memory(size);
  // Called again with memory, it builds the voice in place and reports the same size.
  EXPECT_EQ(Host.AllocateVoice(memory.Get()), size);
  Voice& voice = AsVoice(memory.Get());
  ASSERT_EQ(voice.GetBlockCount(), 3);
  const int expected[] = {header, header + 48, header + 112};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto at = reinterpret_cast<char*>(voice.GetBlock(i)) - memory.Bytes;
    EXPECT_EQ(at, expected[i]);
    // With the base 16-aligned, each block offset must be a multiple of 16.
    EXPECT_EQ(at % 16, 0);
    EXPECT_EQ(voice.GetBlock(i)->Owner, &Host.Module(i));
  }
  // Only modules with voice data write the marker, so the plain block of module 0 lacks it.
  EXPECT_NE(voice.GetBlock(0)->Word1, TestVoiceData::Marker);
  EXPECT_EQ(voice.GetBlock(2)->Word1, TestVoiceData::Marker);
  // Release and the destructor reach only the two blocks with voice data, so each counter ends at
  // 2.
  voice.Release();
  EXPECT_EQ(TestVoiceData::Released, 2);
  voice.~Voice();
  EXPECT_EQ(TestVoiceData::Destroyed, 2);
}

TEST_F(ModularBaseTest, APlanRebuildMakesAVoiceStale) {
  Host.Put("Mono");
  Host.Put("Mono");
  VoiceMemory memory(Host.AllocateVoice(nullptr));
  Host.AllocateVoice(memory.Get());
  ZVoiceInfo info;
  info.Velocity = 1.0;
  // Rebuilding the plan after the voice was laid out leaves its generation behind, so creation
  // fails and the kill reaches no module.
  Host.ProcessGridAndUpdate();
  EXPECT_FALSE(Host.CreateVoice(info, memory.Get()));
  Host.KillVoice(info, memory.Get());
  EXPECT_EQ(Host.Module(0).Created + Host.Module(1).Created, 0);
  EXPECT_EQ(Host.Module(0).KillCalls, 0);
  // Destroyed by hand, since VoiceMemory only frees the bytes.
  AsVoice(memory.Get()).~Voice();

  VoiceMemory fresh(Host.AllocateVoice(nullptr));
  Host.AllocateVoice(fresh.Get());
  // Module 1 refuses its part; creation still succeeds because module 0 accepts.
  Host.Module(1).CreateResult = false;
  // Counting from here checks that creating, releasing and the per-block call allocate nothing on
  // this thread.
  const long long before = ZTestThreadAllocations();
  EXPECT_TRUE(Host.CreateVoice(info, fresh.Get()));
  Host.ReleaseVoice(info, fresh.Get());
  Host.ProcessVoicesBefore(64);
  EXPECT_EQ(ZTestThreadAllocations(), before);
  // Only the module whose voice was created hears of it again.
  EXPECT_EQ(Host.Module(0).ReleaseCalls, 1);
  EXPECT_EQ(Host.Module(1).ReleaseCalls, 0);
  // The per-block call still reaches module 1, whose creation failed, with the block length of 64.
  EXPECT_EQ(Host.Module(1).BeforeSamples, 64);
  AsVoice(fresh.Get()).~Voice();

  // With no modules at all, no voice can be created.
  ZAudioPluginModular empty(TestAudioPlugin::Params("Empty"));
  VoiceMemory none(empty.AllocateVoice(nullptr));
  empty.AllocateVoice(none.Get());
  EXPECT_FALSE(empty.CreateVoice(info, none.Get()));
  AsVoice(none.Get()).~Voice();
}

// Holds a module's lock on another thread while the test runs.
using LockHolder = ZTestLockHolder;

TEST_F(ModularBaseTest, ABusyModuleMakesTheVoiceStaleWithoutWaiting) {
  Host.Put("Mono");
  Host.Put("Mono");
  Host.Put("Mono");
  for (int i = 0; i < 3; ++i) Host.Module(i).VoiceBytes = 64;
  ZVoiceInfo info;
  {
    // Another thread holds module 1's processing lock; laying out the voice does not wait but
    // stops at module 1, leaving a voice whose generation does not match the plan.
    LockHolder busy(Host.Module(1).GetProcessingLock());
    VoiceMemory memory(Host.AllocateVoice(nullptr));
    Host.AllocateVoice(memory.Get());
    Voice& voice = AsVoice(memory.Get());
    EXPECT_NE(voice.GetGeneration(), Host.GetPlanGeneration());
    EXPECT_EQ(voice.GetBlock(0)->Owner, &Host.Module(0));
    // The busy module's block and those after it are placeholders.
    EXPECT_EQ(voice.GetBlock(1)->Owner, nullptr);
    EXPECT_EQ(voice.GetBlock(2)->Owner, nullptr);
    EXPECT_FALSE(Host.CreateVoice(info, memory.Get()));
    voice.Release();
    voice.~Voice();
    // Only block 0 had a real owner, so only one block is destroyed.
    EXPECT_EQ(TestVoiceData::Destroyed, 1);
  }
  // A module busy during creation: the voice is stale from then on.
  VoiceMemory memory(Host.AllocateVoice(nullptr));
  Host.AllocateVoice(memory.Get());
  {
    // Holding module 2's state lock makes creation fail after module 0 has created its part; the
    // voice stays stale, so the kill that follows reaches no module.
    LockHolder busy(Host.Module(2).GetStateLock());
    EXPECT_FALSE(Host.CreateVoice(info, memory.Get()));
  }
  EXPECT_EQ(Host.Module(0).Created, 1);
  EXPECT_EQ(Host.Module(2).Created, 0);
  Host.KillVoice(info, memory.Get());
  EXPECT_EQ(Host.Module(0).KillCalls, 0);
  AsVoice(memory.Get()).~Voice();
}

TEST_F(ModularBaseTest, TheVoiceGateFollowsEachSlotsMIDISettings) {
  Host.Put("Mono").MIDIChannel = 3;
  Host.Put("Mono").MIDIChannel = 5;
  Host.Put("Mono");  // any channel
  ZVoiceInfo info;
  info.Channel = 2;
  info.Note = 64;
  info.Velocity = 0.5;
  // Slot 0 set to 3 admits the event's channel 2, slot 1 set to 5 does not, and the slot left at
  // any channel admits it.
  EXPECT_TRUE(Host.IsVoiceEnabledForModule(0, info, nullptr));
  EXPECT_FALSE(Host.IsVoiceEnabledForModule(1, info, nullptr));
  EXPECT_TRUE(Host.IsVoiceEnabledForModule(2, info, nullptr));

  ZAudioPluginModular::ZModularSubPlugin& slot = Host.Slot(2);
  const struct {
    const char* Name;
    void (*Change)(ZAudioPluginModular::ZModularSubPlugin&);
  } gates[] = {
      {"above the key range", [](auto& s) { s.NoteMax = 63; }},
      {"below the key range", [](auto& s) { s.NoteMin = 65; }},
      {"pedal up not allowed", [](auto& s) { s.VoiceSustainOff = 0; }},
      {"velocity 64 above the range", [](auto& s) { s.VoiceVelocityMax = 63; }},
      {"velocity 64 below the range", [](auto& s) { s.VoiceVelocityMin = 65; }},
      {"bypassed", [](auto& s) { s.GetModule().GetBypassParameter()->SetOn(true); }},
  };
  // Each row closes one gate of slot 2; note 64 and velocity 0.5, which counts as 64 here, sit
  // inside the ranges of 0 to 127 that the loop restores.
  for (const auto& gate : gates) {
    SCOPED_TRACE(gate.Name);
    gate.Change(slot);
    EXPECT_FALSE(Host.IsVoiceEnabledForModule(2, info, nullptr));
    // Every field goes back after each row so the next row tests its gate alone.
    slot.NoteMin = 0;
    slot.NoteMax = 127;
    slot.VoiceSustainOff = 1;
    slot.VoiceVelocityMin = 0;
    slot.VoiceVelocityMax = 127;
    slot.GetModule().GetBypassParameter()->SetOn(false);
    EXPECT_TRUE(Host.IsVoiceEnabledForModule(2, info, nullptr));
  }

  // Created through the modular voice, only the matching slots' modules.
  VoiceMemory memory(Host.AllocateVoice(nullptr));
  Host.AllocateVoice(memory.Get());
  // Only the modules of slots whose gate is open create their part: slots 0 and 2.
  EXPECT_TRUE(Host.CreateVoice(info, memory.Get()));
  EXPECT_EQ(Host.Module(0).Created, 1);
  EXPECT_EQ(Host.Module(1).Created, 0);
  EXPECT_EQ(Host.Module(2).Created, 1);
  AsVoice(memory.Get()).~Voice();
}

}  // namespace ZAudioPluginModularBaseTests
