// The Audio Unit adapter's audio side: notes and MIDI in, MIDI out as one
// packet list per cycle, and cycles that neither allocate nor wait.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/ZLock.h"
#include "hosts/au/ZAUTestHost.h"
#include "support/ZAllocationCount.h"
#include "support/ZAllocationCounter.h"
#include "support/ZAudioThreadCount.h"

namespace ZAudioPluginAUProcessTests {
namespace {

using ZAUTestSupport::Host;

struct Received {
  std::vector<std::vector<int>> Packets;  // offset, then the bytes
  static OSStatus Callback(void* user, const AudioTimeStamp*, UInt32, const MIDIPacketList* list) {
    auto* self = static_cast<Received*>(user);
    const MIDIPacket* p = list->packet;
    for (UInt32 i = 0; i < list->numPackets; ++i, p = MIDIPacketNext(p)) {
      std::vector<int> packet{int(int64_t(p->timeStamp))};
      for (UInt16 k = 0; k < p->length; ++k) packet.push_back(p->data[k]);
      self->Packets.push_back(packet);
    }
    return noErr;
  }
};

void Listen(Host& host, Received& received) {
  AUMIDIOutputCallbackStruct callback{&Received::Callback, &received};
  ASSERT_EQ(AudioUnitSetProperty(host.Unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                                 &callback, sizeof callback),
            noErr);
}

TEST(AUProcess, NotesAreTruncatedAndClampedAndComeBackAsOnePacketList) {
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  Received received;
  Listen(host, received);
  struct Case {
    float Pitch, Velocity;
    int Note, Velo;
  };
  const Case cases[] = {{60.7f, 100.9f, 60, 100}, {300.0f, -5.0f, 127, 0}, {std::nanf(""), 64.0f, 0, 64}};
  int offset = 1;
  for (const Case& c : cases) {
    MusicDeviceNoteParams params{2, c.Pitch, c.Velocity, {}};
    NoteInstanceID id = 999;
    ASSERT_EQ(MusicDeviceStartNote(host.Unit, 0, 0, &id, UInt32(offset++), &params), noErr);
    EXPECT_EQ(id, NoteInstanceID(c.Note));
  }
  ASSERT_EQ(MusicDeviceStopNote(host.Unit, 0, 60, 9), noErr);
  ASSERT_EQ(host.Render(64), noErr);
  // The test effect passes its MIDI through.
  const std::vector<std::vector<int>> expected{
      {1, 0x90, 60, 100, 0}, {2, 0x90, 127, 0, 0}, {3, 0x90, 0, 64, 0}, {9, 0x80, 60, 0, 0}};
  EXPECT_EQ(received.Packets, expected);
}

TEST(AUProcess, WithoutAnOutputCallbackNothingIsQueued) {
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  char note[4] = {char(0x90), 60, 100, 0};
  host.Adapter->GenerateMIDIEvent(0, note);
  Received received;
  Listen(host, received);
  ASSERT_EQ(host.Render(32), noErr);
  EXPECT_TRUE(received.Packets.empty());
}

TEST(AUProcess, CyclesNeitherAllocateNorWait) {
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  // A host that only counts, so that only the cycle's own work is measured.
  static int packets = 0;
  AUMIDIOutputCallbackStruct callback{[](void*, const AudioTimeStamp*, UInt32, const MIDIPacketList* list) -> OSStatus {
                                        packets += int(list->numPackets);
                                        return noErr;
                                      },
                                      nullptr};
  ASSERT_EQ(AudioUnitSetProperty(host.Unit, kAudioUnitProperty_MIDIOutputCallback, kAudioUnitScope_Global, 0,
                                 &callback, sizeof callback),
            noErr);
  auto script = [&] {
    for (int i = 0; i < 50; ++i) MusicDeviceMIDIEvent(host.Unit, 0x90, UInt32(40 + i), 100, UInt32(i * 10));
    AudioUnitSetParameter(host.Unit, 0, kAudioUnitScope_Global, 0, 0.25f, 100);
  };
  for (int i = 0; i < 3; ++i) {
    script();
    ASSERT_EQ(host.Render(512), noErr);
  }
  const ZAudioThreadCount count = ZCountOnAudioThread(4, script, [&] { host.Render(512); });
  EXPECT_EQ(count.Allocations, 0);
  EXPECT_EQ(count.Waits, 0);
  EXPECT_EQ(packets, 8 * 50);
}

TEST(AUProcess, EventsFromAnotherThreadMeetTheCycles) {
  Host host;
  ASSERT_EQ(host.Initialize(), noErr);
  Received received;
  Listen(host, received);
  std::thread sender([&] {
    for (int i = 0; i < 300; ++i) MusicDeviceMIDIEvent(host.Unit, 0x90, 61, 100, 1);
  });
  for (int i = 0; i < 50; ++i) ASSERT_EQ(host.Render(64), noErr);
  sender.join();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(host.Render(64), noErr);
  EXPECT_EQ(received.Packets.size(), 300u);
}

}  // namespace
}  // namespace ZAudioPluginAUProcessTests
