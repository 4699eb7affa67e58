// The arpeggiator's MIDI part (held keys) and its lock on the audio thread.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core/ZLock.h"
#include "plugin/arp/ZArp.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"

namespace ZArpTests {

class ArpPlugin : public TestAudioPlugin {
public:
  ArpPlugin() : TestAudioPlugin("Arp") { SetOption(OptionArpeggiator, true); }
};

class ArpTest : public AudioPluginFixture {
protected:
  ArpTest() : Plugin(Host.Open(std::make_unique<ArpPlugin>(), 48000.0)), Arp(*Plugin.GetArp()) {}
  void Note(int key, int state) {
    ZMIDINoteParams n;
    n.Key = int8(key);
    n.State = int8(state);
    n.Velocity = 0.5;
    Arp.ProcessNotePerformCore(n, true);
  }
  ZRecordingHost Host;
  ArpPlugin& Plugin;
  ZAudioPlugin::ZArp& Arp;
};

TEST_F(ArpTest, ABusyLockSkipsTheBlockWithoutThrowingOrAllocating) {
  const int64 before = Arp.GetPosition();
  ZBusyLock busy(Arp.Lock);
  long long allocations = -1;
  bool threw = false;
  std::thread audio([&] {
    const long long start = ZTestThreadAllocations();
    try {
      Arp.Process(256);
    } catch (...) {
      threw = true;
    }
    allocations = ZTestThreadAllocations() - start;
  });
  audio.join();
  EXPECT_FALSE(threw);
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(Arp.GetPosition(), before);
}

TEST_F(ArpTest, HeldKeysCountPressesOrLatchWithHold) {
  Note(60, 1);
  Note(60, 1);
  Note(60, 0);
  EXPECT_EQ(Arp.GetHeldCount(60), 1);
  Note(60, 0);
  Note(60, 0);  // never below 0
  EXPECT_EQ(Arp.GetHeldCount(60), 0);
  Arp.Hold = true;
  Note(62, 1);
  Note(62, 0);  // ignored
  EXPECT_EQ(Arp.GetHeldCount(62), 1);
  Note(62, 1);  // the second press lets it go
  EXPECT_EQ(Arp.GetHeldCount(62), 0);
  Arp.Initialize();
  EXPECT_FALSE(Arp.HasNewNote());
  EXPECT_EQ(U16(Arp.GetMIDIName()), u"ARP");
}

}  // namespace ZArpTests
