// The VST 3 adapter's process: parameter points, MIDI messages, transport,
// channel tables, outgoing MIDI, real-time behaviour and equality with the
// recording host.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "core/ZLock.h"
#include "hosts/vst3/ZVST3TestHost.h"
#include "support/ZAllocationCount.h"
#include "support/ZAllocationCounter.h"
#include "support/ZAudioThreadCount.h"
#include "support/ZHostComparison.h"
#include "support/ZRecordingHost.h"
#include "support/ZUiTick.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZAudioPluginVST3ProcessTests {
namespace {

class VST3ProcessTest : public AudioPluginFixture {};

struct Bytes {
  uint8 b[4];
  bool operator==(const Bytes&) const = default;
};

// The last message the plug-in queued.
Bytes LastScheduled(ZAudioPlugin& plugin) {
  const int n = plugin.GetScheduledMIDIEventCount();
  if (n == 0) return Bytes{{0, 0, 0, 0}};
  const auto& e = plugin.GetScheduledMIDIEvent(n - 1);
  return Bytes{{e.Status, e.Data1, e.Data2, e.Extra}};
}

TEST_F(VST3ProcessTest, MIDIControllerPointsBecomeMessages) {
  struct Case {
    ParamID id;
    double value;
    bool sent;
    Bytes bytes;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {10397, 1.0, true, {{0xB3, 0x07, 0x7F, 0x01}}},
      {10129, 0.5, true, {{0xE0, 0x00, 0x40, 0x01}}},
      {10128, 1.0, true, {{0xD0, 0x7F, 0x00, 0x01}}},
      {10007, 0.0, true, {{0xB0, 0x07, 0x00, 0x01}}},
      // Clamped to 0..1; channels beyond 15 and values that are not finite
      // are ignored.
      {10007, 2.0, true, {{0xB0, 0x07, 0x7F, 0x01}}},
      {10007, -1.0, true, {{0xB0, 0x07, 0x00, 0x01}}},
      {10000 + 5 + 130 * 16, 1.0, false, {}},
      {10007, nan, false, {}},
  };
  for (const Case& c : cases) {
    ZVST3TestHost host(new ZTestEffect(ZVST3TestParams()));
    ZAudioPlugin& plugin = *host.Plugin;
    const int before = plugin.GetScheduledMIDIEventCount();
    host.Adapter->ProcessParameterChangeNoGUI(c.id, 5, c.value);
    SCOPED_TRACE(c.id);
    ASSERT_EQ(plugin.GetScheduledMIDIEventCount(), before + (c.sent ? 1 : 0));
    if (c.sent) {
      EXPECT_EQ(LastScheduled(plugin), c.bytes);
    }
  }
}

// Records the programs the plug-in is asked for.
class ProgramEffect : public ZTestEffect {
public:
  ProgramEffect() : ZTestEffect(ZVST3TestParams()) { SetProgramChangeSwitch(true); }
  void ProgramChange(int low, int high) override {
    (void)high;
    Programs.push_back(low);
  }
  std::vector<int> Programs;
};

TEST_F(VST3ProcessTest, ProgramAndBypassPointsAct) {
  ProgramEffect* plugin = new ProgramEffect;
  ZVST3TestHost host(plugin);
  for (double v : {0.5, 1.0, 0.999, -3.0}) host.Adapter->ProcessParameterChangeNoGUI(32766, 0, v);
  ZTestDrainUi();
  EXPECT_EQ(plugin->Programs, (std::vector<int>{64, 127, 127, 0}));

  struct Case {
    double value;
    bool bypassed;
  };
  for (Case c : {Case{0.51, true}, Case{0.5, false}, Case{1.0, true}, Case{0.0, false}}) {
    host.Adapter->ProcessParameterChangeNoGUI(32767, 0, c.value);
    EXPECT_EQ(plugin->GetBypassParameter()->IsOn(), c.bypassed) << c.value;
    EXPECT_EQ(host.Adapter->getParamNormalized(32767), c.bypassed ? 1.0 : 0.0);
  }
}

// Every point keeps its own sample, the block's last one too (moved to the
// block's end, it would land by where the host's blocks end).
TEST_F(VST3ProcessTest, PointsKeepTheirSample_TheLastOneToo) {
  ZVST3TestHost host;
  host.Changes.AddPoint(10007, 63, 1.0);
  host.Changes.AddPoint(10008, 62, 1.0);
  host.Process(64);
  // MIDI thru echoes the messages with the offsets they were given.
  ASSERT_EQ(host.Outgoing.getEventCount(), 2);
  EXPECT_EQ(host.Outgoing.At(0).sampleOffset, 63);
  EXPECT_EQ(host.Outgoing.At(1).sampleOffset, 62);
}

TEST_F(VST3ProcessTest, EveryPointApplies_EvenBeyondAHundredParameters) {
  ZVST3TestHost host;
  for (ParamID id = 0; id < 101; ++id) host.Changes.AddPoint(10000 + id, 1, 0.5);
  host.Process(64);
  EXPECT_EQ(host.Outgoing.getEventCount(), 101);
}

// Send suppression (a save, the plug-in's own report) stops reports to the
// host, never the host's values.
TEST_F(VST3ProcessTest, HostPointsApplyWhileThePlugInReports) {
  ZVST3TestHost host;
  const int gain = host.Plugin->GetParameterIndex(host.Plugin->Gain);
  host.Plugin->RaiseSendSuppression();
  host.Adapter->ProcessParameterChangeNoGUI(ParamID(gain), 0, 0.0);
  EXPECT_DOUBLE_EQ(host.Plugin->Gain.GetParameterEdited(), 0.0);
  host.Plugin->LowerSendSuppression();
  host.Adapter->ProcessParameterChangeNoGUI(ParamID(gain), 0, 7.0);
  EXPECT_DOUBLE_EQ(host.Plugin->Gain.GetParameterEdited(), 1.0);
}

TEST_F(VST3ProcessTest, HostEventsBecomeMessages) {
  struct Case {
    Event event;
    Bytes bytes;
  };
  static const uint8 shortData[2] = {0xB2, 0x0A};
  static const uint8 longData[6] = {0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7};
  auto make = [](uint16 type) {
    Event e{};
    e.type = type;
    e.sampleOffset = 3;
    return e;
  };
  Event on = make(Event::kNoteOnEvent);
  on.noteOn = {2, 60, 0.0f, 1.0f, 0, -1};
  Event silentOn = make(Event::kNoteOnEvent);
  silentOn.noteOn = {2, 61, 0.0f, 0.0f, 0, -1};
  Event off = make(Event::kNoteOffEvent);
  off.noteOff = {1, 62, 0.5f, -1, 0.0f};
  Event pressure = make(Event::kPolyPressureEvent);
  pressure.polyPressure = {0, 63, 0.25f, -1};
  Event shortEvent = make(Event::kDataEvent);
  shortEvent.data = {2, 0, shortData};
  Event longEvent = make(Event::kDataEvent);
  longEvent.data = {6, 0, longData};
  Event nullData = make(Event::kDataEvent);
  nullData.data = {4, 0, nullptr};
  const Case cases[] = {
      {on, {{0x92, 60, 127, 1}}},
      {silentOn, {{0x82, 61, 0, 1}}},
      {off, {{0x81, 62, 64, 1}}},
      {pressure, {{0xA0, 63, 32, 1}}},
      // Data events give at most their size, zero-padded.
      {shortEvent, {{0xB2, 0x0A, 0, 0}}},
      {longEvent, {{0xF0, 0x01, 0x02, 0x03}}},
      {nullData, {{0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    ZVST3TestHost host;
    Event e = c.event;
    host.Events.addEvent(e);
    host.Process(16);
    ASSERT_EQ(host.Outgoing.getEventCount(), 1);
    const Event& echo = host.Outgoing.At(0);
    EXPECT_EQ(echo.sampleOffset, 3);
    Bytes seen{};
    switch (echo.type) {
      case Event::kNoteOnEvent:
        seen = {{uint8(0x90 + echo.noteOn.channel), uint8(echo.noteOn.pitch),
                 uint8(std::lround(echo.noteOn.velocity * 127)), 1}};
        break;
      case Event::kNoteOffEvent:
        seen = {{uint8(0x80 + echo.noteOff.channel), uint8(echo.noteOff.pitch),
                 uint8(std::lround(echo.noteOff.velocity * 127)), 1}};
        break;
      case Event::kLegacyMIDICCOutEvent:
        seen = {{uint8(0xB0 + echo.midiCCOut.channel), echo.midiCCOut.controlNumber, uint8(echo.midiCCOut.value),
                 uint8(echo.midiCCOut.value2)}};
        break;
      case Event::kDataEvent:
        ASSERT_EQ(echo.data.size, 4u);
        std::memcpy(seen.b, echo.data.bytes, 4);
        break;
    }
    EXPECT_EQ(seen, c.bytes) << int(c.event.type);
  }
}

TEST_F(VST3ProcessTest, OutgoingMIDIIsHandedOverWithLivingBytes) {
  ZVST3TestHost host;
  char program[4] = {char(0xC5), 10, 0, 0};
  char note[4] = {char(0x90), 60, 127, 0};
  host.Adapter->GenerateMIDIEvent(7, program);
  host.Adapter->GenerateMIDIEvent(8, note);
  host.WithOutput = false;
  host.Process(32);
  EXPECT_EQ(host.Adapter->GetPendingMIDIOutCount(), 2);
  host.WithOutput = true;
  host.Process(32);
  ASSERT_EQ(host.Outgoing.getEventCount(), 2);
  const Event& data = host.Outgoing.At(0);
  EXPECT_EQ(data.type, Event::kDataEvent);
  EXPECT_EQ(data.sampleOffset, 7);
  ASSERT_EQ(data.data.size, 4u);
  EXPECT_EQ(data.data.type, DataEvent::kMidiSysEx);
  EXPECT_EQ(data.data.bytes[0], 0xC5);
  EXPECT_EQ(data.data.bytes[1], 10);
  EXPECT_EQ(host.Outgoing.At(1).noteOn.velocity, 1.0f);
  EXPECT_EQ(host.Adapter->GetPendingMIDIOutCount(), 0);

  // Overflow is dropped: at most one list's room goes out.
  for (int i = 0; i < 3000; ++i) host.Adapter->GenerateMIDIEvent(0, note);
  host.Outgoing.Clear();
  host.Process(32);
  EXPECT_EQ(host.Outgoing.getEventCount(), ZAudioPluginVST3Adapter::MIDIOutCapacity);
}

TEST_F(VST3ProcessTest, BlocksWithoutBusesRunNoAudio) {
  ZVST3TestHost host;
  char note[4] = {char(0x90), 60, 100, 0};
  host.Adapter->GenerateMIDIEvent(0, note);
  host.Out[0][0] = 0.75f;
  host.In[0][0] = 0.5f;
  host.Process(32, nullptr, 0);
  EXPECT_EQ(host.Out[0][0], 0.75f);
  EXPECT_EQ(host.Adapter->GetPendingMIDIOutCount(), 1);
  EXPECT_EQ(host.Outgoing.getEventCount(), 0);
}

TEST_F(VST3ProcessTest, ChannelTablesStayWithinThePlugInsLayout) {
  ZVST3TestHost host;
  std::vector<float> wide[6];
  float* pointers[6];
  for (int c = 0; c < 6; ++c) {
    wide[c].assign(64, 0.25f);
    pointers[c] = wide[c].data();
  }
  AudioBusBuffers ins[3], outs[3];
  for (int b = 0; b < 3; ++b) {
    ins[b].numChannels = 6;
    ins[b].channelBuffers32 = pointers;
    outs[b].numChannels = b == 0 ? 2 : 6;
    outs[b].channelBuffers32 = b == 0 ? host.OutPointers : nullptr;
  }
  ProcessData data;
  data.numSamples = 64;
  data.numInputs = 3;
  data.numOutputs = 3;
  data.inputs = ins;
  data.outputs = outs;
  EXPECT_EQ(host.Adapter->process(data), kResultOk);
  EXPECT_FLOAT_EQ(host.Out[0][10], 0.25f);
  EXPECT_FLOAT_EQ(host.Out[1][10], 0.25f);
  // Channels the host leaves out are repaired by the facade.
  ins[0].channelBuffers32 = nullptr;
  EXPECT_EQ(host.Adapter->process(data), kResultOk);
  EXPECT_FLOAT_EQ(host.Out[0][10], 0.0f);
}

TEST_F(VST3ProcessTest, TransportFollowsTheContext) {
  struct Case {
    const char* what;
    ProcessContext context;
    double tempo, bar, cycleStart, cycleEnd;
    int numerator, denominator;
  };
  auto context = [](uint32 state, double tempo, int num, int den, double bar, double c0, double c1) {
    ProcessContext c;
    c.state = state;
    c.tempo = tempo;
    c.timeSigNumerator = num;
    c.timeSigDenominator = den;
    c.barPositionMusic = bar;
    c.cycleStartMusic = c0;
    c.cycleEndMusic = c1;
    c.projectTimeSamples = 4800;
    return c;
  };
  const uint32 all = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid | ProcessContext::kBarPositionValid |
                     ProcessContext::kCycleActive | ProcessContext::kPlaying;
  const Case cases[] = {
      {"4/4", context(all, 120, 4, 4, 3.4, 1, 5), 120, 3.0, 1, 5, 4, 4},
      {"6/8", context(all, 90, 6, 8, 3.4, 1, 5), 90, 3.5, 1, 5, 6, 8},
      {"slow, 0/0, empty cycle", context(all, 1.0, 0, 0, 3.4, 2, 2), -1, 3.0, -1, -1, 1, 1},
      {"nothing valid", context(0, 120, 3, 4, 3.4, 1, 5), -1, -1, -1, -1, 4, 4},
  };
  for (const Case& c : cases) {
    ZVST3TestHost host;
    ProcessContext ctx = c.context;
    host.Process(32, &ctx);
    const ZMIDIState& t = host.Adapter->Transport;
    SCOPED_TRACE(c.what);
    EXPECT_EQ(t.Tempo, c.tempo);
    EXPECT_EQ(t.BarStart, c.bar);
    EXPECT_EQ(t.CycleStart, c.cycleStart);
    EXPECT_EQ(t.CycleEnd, c.cycleEnd);
    EXPECT_EQ(t.Numerator, c.numerator);
    EXPECT_EQ(t.Denominator, c.denominator);
    EXPECT_EQ(t.SamplePosition, 4800);
    EXPECT_EQ((t.Flags & ZMIDIState::Playing) != 0, c.context.state != 0);
  }
}

// Fills the host's changes and events with a block's worth of work.
void Script(ZVST3TestHost& host, int gain, int block) {
  for (int i = 0; i < 100; ++i)
    host.Changes.AddPoint(i % 2 ? ParamID(gain) : ParamID(10000 + i % 130), (i * 5) % (block - 1),
                          0.2 + 0.005 * i);
  for (int i = 0; i < 50; ++i) host.Events.AddNoteOn((i * 9) % block, 0, int16(40 + i), 0.5f);
}

TEST_F(VST3ProcessTest, TheAudioThreadNeitherAllocatesNorWaits) {
  ZVST3TestHost host(nullptr, "Test Host", 512);
  const int gain = host.Plugin->GetParameterIndex(host.Plugin->Gain);
  for (int i = 0; i < 3; ++i) {
    Script(host, gain, 512);
    host.Process(512);
    host.Changes.Clear();
    host.Events.Clear();
    host.Outgoing.Clear();
  }
  Script(host, gain, 512);
  const ZAudioThreadCount count =
      ZCountOnAudioThread(4, [&] { host.Outgoing.Clear(); }, [&] { host.Process(512); });
  EXPECT_EQ(count.Allocations, 0);
  EXPECT_EQ(count.Waits, 0);
}

// A state load sets the plug-in up again on the main thread while the audio
// thread reads the plug-in's channel layout for each block (the
// ThreadSanitizer pass checks that the two meet safely).
TEST_F(VST3ProcessTest, BlocksGoOnWhileTheMainThreadLoadsStates) {
  ZVST3TestHost host(nullptr, "Test Host", 512);
  host.Plugin->Gain.SetParameterEdited(0.25);
  MemoryStream saved;
  ASSERT_EQ(host.Adapter->getState(&saved), kResultOk);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    while (!stop.load(std::memory_order_acquire)) {
      host.Process(512);
      host.Outgoing.Clear();
      blocks.fetch_add(1, std::memory_order_release);
    }
  });
  // The loads begin once blocks roll (a loaded machine may start the
  // thread late).
  while (blocks.load(std::memory_order_acquire) == 0) std::this_thread::yield();
  int loaded = 0;
  for (int i = 0; i < 20; ++i) {
    MemoryStream input(saved.Bytes());
    loaded += host.Adapter->setState(&input) == kResultOk ? 1 : 0;
  }
  stop.store(true, std::memory_order_release);
  audio.join();
  EXPECT_EQ(loaded, 20);
  EXPECT_DOUBLE_EQ(host.Plugin->Gain.GetParameterEdited(), 0.25);
}

TEST_F(VST3ProcessTest, OutputEqualsTheRecordingHostsBitForBit) {
  constexpr int block = 512;
  ZVST3TestHost host(nullptr, "Test Host", block);
  ZRecordingHost recording;
  ZTestEffect& reference = recording.Open(std::make_unique<ZTestEffect>(ZVST3TestParams()), 48000.0, 2, 2);
  const int gain = host.Plugin->GetParameterIndex(host.Plugin->Gain);
  ASSERT_EQ(gain, reference.GetParameterIndex(reference.Gain));
  ZHostBuffers in(1, 2, block), out(1, 2, block);
  for (int b = 0; b < 4; ++b) {
    ZComparisonTone(b, block, host.In, in);
    for (int p = 0; p < 20; ++p) {
      const int offset = (p * 23 + b) % (block - 1);
      const double value = 0.1 + 0.04 * p;
      host.Changes.AddPoint(ParamID(gain), offset, value);
      recording.QueueAutomation(offset, gain, value);
    }
    host.Events.AddNoteOn(b * 7, 0, 60, 0.5f);
    recording.QueueMIDI(b * 7, 0x90, 60, 64, 1);
    host.Process(block);
    recording.ProcessBlock(in.Get(), out.Get(), block);
    ASSERT_TRUE(ZSameOutput(host.Out, out, block)) << "block " << b;
    host.Changes.Clear();
    host.Events.Clear();
    host.Outgoing.Clear();
  }
}

}  // namespace
}  // namespace ZAudioPluginVST3ProcessTests
