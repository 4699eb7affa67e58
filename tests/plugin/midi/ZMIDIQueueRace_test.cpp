// Set-ups and settings loads racing blocks full of MIDI on an audio thread:
// the queue is the audio thread's own, the others only ask for it to be
// emptied. Meant for the ThreadSanitizer build; VANDRELL_STRESS_SECONDS
// sets how long it runs (one second by default).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "plugin/ZController.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"

namespace ZMIDIQueueRaceTests {

class QueuePlugin : public TestAudioPlugin {
public:
  QueuePlugin() : TestAudioPlugin("Queue") { Cutoff.SetD(this, "Cutoff", "Cutoff", ""); }
  ZParameterDoubleT<ZValuePercents, double> Cutoff{0.0, 1.0};
};

double QueueRaceSeconds() {
  const char* text = std::getenv("VANDRELL_STRESS_SECONDS");
  const double seconds = text ? std::atof(text) : 1.0;
  return seconds > 0.0 ? seconds : 1.0;
}

class MIDIQueueRaceTest : public AudioPluginFixture {};

TEST_F(MIDIQueueRaceTest, SetUpsAndLoadsRaceBlocksWithMIDI) {
  ZRecordingHost host;
  QueuePlugin& plugin = host.Open(std::make_unique<QueuePlugin>(), 48000.0);
  plugin.ControllerSettings.ControllersEnabled = true;
  // A trigger binding queues its releases during dispatch.
  ZAudioPlugin::ZController& trigger = *plugin.GetControllers()[0];
  trigger.Enabled.SetOn(true);
  trigger.TargetID = ZStringT<60>("Cutoff");
  trigger.TargetIndex = plugin.GetParameterIndex(plugin.Cutoff);
  trigger.Trigger = true;
  ZAudioPlugin::ZController& bend = *plugin.GetControllers()[1];
  bend.Enabled.SetOn(true);
  bend.TargetID = trigger.TargetID;
  bend.TargetIndex = trigger.TargetIndex;
  bend.Trigger = true;
  bend.SetSource(ZMIDIControllerID::PitchBend);
  ZMemoryStream saved;
  host.SaveSettings(saved);
  ZBuffer bytes = saved.GetZBufferAndDetach();

  ZHostBuffers in(1, 2, 512), out(1, 2, 512);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    for (int n = 0; !stop.load(std::memory_order_relaxed); ++n) {
      for (int i = 0; i < 40; ++i) {
        const uint8_t channel = uint8_t((n + i) & 15);
        host.QueueMIDI((i * 13) % 512, uint8_t(0x90 | channel), uint8_t(36 + i), 100);
        host.QueueMIDI((i * 29) % 512, uint8_t(0x80 | channel), uint8_t(36 + i), 0);
      }
      host.QueueMIDI(7, 0xB0, 64, uint8_t(n % 2 ? 127 : 0));
      host.QueueMIDI(9, 0xB0, 1, 127);
      host.QueueMIDI(11, 0xE0, 0x7F, 0x7F);
      host.QueueMIDI(300, 0xF0, 0x43, 0x10);
      host.ProcessBlock(in.Get(), out.Get(), 512);
      blocks.fetch_add(1, std::memory_order_relaxed);
    }
  });

  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(QueueRaceSeconds());
  int rounds = 0;
  while (std::chrono::steady_clock::now() < end || rounds < 20) {
    if (rounds % 2 == 0)
      host.Setup(false);
    else
      EXPECT_TRUE(host.LoadSettings(bytes));
    host.Tick();
    ++rounds;
  }
  stop = true;
  audio.join();
  EXPECT_GT(blocks.load(), 0);
  // Whatever was left behind, the bookkeeping never went negative.
  for (int c = 0; c < 16; ++c) EXPECT_GE(plugin.GetChannelNoteCount(c), 0);
  EXPECT_LE(plugin.GetScheduledMIDIEventCount(), ZAudioPluginBase::MIDIQueueLimit + 2);
}

}  // namespace ZMIDIQueueRaceTests
