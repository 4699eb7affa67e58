// The VST 2 adapter's audio side: transport, offline, MIDI both ways, the
// channel tables, rate and latency, real-time behaviour and equality with
// the recording host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "appkit/NSApplication.h"
#include "core/ZLock.h"
#include "corefoundation/CFDate.h"
#include "hosts/vst2/ZVST2TestHost.h"
#include "support/ZAllocationCount.h"
#include "support/ZAllocationCounter.h"
#include "support/ZAudioThreadCount.h"
#include "support/ZHostComparison.h"
#include "support/ZRecordingHost.h"

using namespace Vst2;

namespace ZAudioPluginVSTProcessTests {
namespace {

// Runs the adapter inside a test host and checks both ends: what the plug-in sees and what the
// host gets back. A test usually sets the host's time or process level, queues events, then runs a
// block with Process, during which the adapter takes in the time and the queued input and sends
// the outgoing events. Settings and events therefore have to be in place before the block that
// should see them. Queues, transport and received events live on in the host object, so expected
// counts add up over the blocks of one test.
class VST2ProcessTest : public AudioPluginFixture {};

// Also holds the playing flag, so a time made with it describes a running transport; Time(0, ...)
// is the stopped counterpart.
constexpr VstInt32 AllValid = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                              kVstTimeSigValid | kVstCyclePosValid;

// The fields are filled whatever the flags say, so a value that comes through without its flag
// shows up in the test. The sample position 4800.4 has to arrive as the whole number 4800.
VstTimeInfo Time(VstInt32 flags, double tempo, int numerator, int denominator, double bar) {
  VstTimeInfo t{};
  t.flags = flags;
  t.samplePos = 4800.4;
  t.ppqPos = 9.5;
  t.tempo = tempo;
  t.timeSigNumerator = numerator;
  t.timeSigDenominator = denominator;
  t.barStartPos = bar;
  t.cycleStartPos = 1.0;
  t.cycleEndPos = 5.0;
  return t;
}

// In the expected columns -1 means "not known": the adapter gives it for a tempo, song position,
// bar start or cycle it cannot use. A signature it cannot use becomes 4/4 instead.
TEST_F(VST2ProcessTest, TransportFollowsTheTimeInformation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    VstTimeInfo time;
    double tempo, song, bar, cycleStart, cycleEnd;
    int numerator, denominator;
    bool playing;
  };
  VstTimeInfo emptyCycle = Time(AllValid, 120, 4, 4, 3.4);
  // A cycle that ends where it starts counts as no cycle, so both ends become -1.
  emptyCycle.cycleEndPos = emptyCycle.cycleStartPos;
  VstTimeInfo broken = Time(AllValid, nan, 4, 4, nan);
  broken.ppqPos = std::numeric_limits<double>::infinity();
  // The bar start snaps to a beat grid. In 6/8 the step is half a quarter: 3.4 / 0.5 = 6.8,
  // rounded to 7, gives 3.5. In 3/2 a step of two quarters would give 4.0, but 3.0 is expected, so
  // the step is never wider than a quarter. Numerator 0 with denominator 8 also gives 3.0, not
  // 3.5: the grid follows the 4/4 put in its place. With no flags set the cycle still reads 1 to
  // 5, unlike tempo, song position and bar start.
  const Case cases[] = {
      {"6/8", Time(AllValid, 120, 6, 8, 3.4), 120, 9.5, 3.5, 1, 5, 6, 8, true},
      {"4/4", Time(AllValid, 90, 4, 4, 3.4), 90, 9.5, 3.0, 1, 5, 4, 4, true},
      {"3/2", Time(AllValid, 90, 3, 2, 3.4), 90, 9.5, 3.0, 1, 5, 3, 2, true},
      {"slow, numerator 0", Time(AllValid, 1.0, 0, 8, 3.4), -1, 9.5, 3.0, 1, 5, 4, 4, true},
      {"empty cycle", emptyCycle, 120, 9.5, 3.0, -1, -1, 4, 4, true},
      {"nothing valid", Time(0, 120, 6, 8, 3.4), -1, -1, -1, 1, 5, 4, 4, false},
      {"not finite", broken, -1, -1, -1, 1, 5, 4, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host for each case keeps the transport of one row from leaking into the next.
    ZVST2TestHost host;
    host.Host.HasTime = true;
    host.Host.Time = c.time;
    host.Process(32);
    // The adapter asks for the same set of fields in each case, whatever the host then answers.
    EXPECT_EQ(host.Host.LastTimeMask(), 0x3EC7);
    const ZMIDIState& t = host.Adapter->Transport;
    EXPECT_EQ(t.Tempo, c.tempo);
    EXPECT_EQ(t.SongPosition, c.song);
    EXPECT_EQ(t.BarStart, c.bar);
    EXPECT_EQ(t.CycleStart, c.cycleStart);
    EXPECT_EQ(t.CycleEnd, c.cycleEnd);
    EXPECT_EQ(t.Numerator, c.numerator);
    EXPECT_EQ(t.Denominator, c.denominator);
    EXPECT_EQ(t.SamplePosition, 4800);
    EXPECT_EQ((t.Flags & ZMIDIState::Playing) != 0, c.playing);
  }
}

TEST_F(VST2ProcessTest, OfflineBlocks) {
  {
    ZVST2TestHost host;
    host.Host.HasTime = true;
    host.Host.Time = Time(kVstPpqPosValid, 120, 4, 4, 0);
    host.Host.Time.samplePos = 0.0;
    host.Host.Time.ppqPos = 0.0;
    host.Host.ProcessLevel = kVstProcessLevelOffline;
    host.Process(32);
    EXPECT_TRUE(host.Plugin->IsOffline());
    // Offline at position 0 with the host not marked as playing, the positions are reported as
    // unknown rather than 0, and the transport counts as playing. The same time in a real-time
    // block gives sample position 0 again.
    const ZMIDIState& t = host.Adapter->Transport;
    EXPECT_EQ(t.SamplePosition, -1);
    EXPECT_EQ(t.SongPosition, -1.0);
    EXPECT_TRUE(t.Flags & ZMIDIState::Playing);
    host.Host.ProcessLevel = kVstProcessLevelRealtime;
    host.Process(32);
    EXPECT_FALSE(host.Plugin->IsOffline());
    EXPECT_EQ(host.Adapter->Transport.SamplePosition, 0);
  }
  ZVST2TestHost::Options dream;
  dream.Product = "Dream II";
  // With this product string the offline level is not taken over: after a block, a resume and a
  // rate change the plug-in is still not offline.
  ZVST2TestHost host(nullptr, dream);
  host.Host.ProcessLevel = kVstProcessLevelOffline;
  host.Process(32);
  host.Host.Dispatch(effMainsChanged, 0, 1);
  host.Host.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
  EXPECT_FALSE(host.Plugin->IsOffline());
}

TEST_F(VST2ProcessTest, PositionsAtTheEndOfTheRangeSaturate) {
  ZVST2TestHost host;
  host.Host.HasTime = true;
  // Converting a double beyond the integer's range is undefined in C++, so the values must be
  // capped first: the sample position at the 64-bit maximum, the bar start at the 32-bit one.
  host.Host.Time = Time(AllValid, 120, 4, 4, 1e300);
  host.Host.Time.samplePos = 1e300;
  host.Process(32);
  EXPECT_EQ(host.Adapter->Transport.SamplePosition, INT64_MAX);
  EXPECT_EQ(host.Adapter->Transport.BarStart, double(INT32_MAX));
  // The next block without a position goes on from there without wrapping.
  host.Host.HasTime = false;
  // Without host time the position advances by the block length. Adding 32 to INT64_MAX would
  // overflow, so it has to stay there, also on the second block.
  host.Process(32);
  host.Process(32);
  EXPECT_EQ(host.Plugin->GetMIDIState().SamplePosition, INT64_MAX);
}

TEST_F(VST2ProcessTest, EmptyCallsDoNothing) {
  ZVST2TestHost host;
  char note[4] = {char(0x90), 60, 100, 0};
  // One event waits in each direction before the empty calls, so a call that wrongly drained a
  // queue would leave 0 instead of 1.
  host.Adapter->GenerateMIDIEvent(3, note);
  host.SendNotes({1});
  host.Effect()->processReplacing(host.Effect(), host.InPointers, host.OutPointers, 0);
  host.Effect()->processReplacing(host.Effect(), host.InPointers, nullptr, 32);
  // -1 here means the host was never asked for its time.
  EXPECT_EQ(host.Host.LastTimeMask(), -1);
  EXPECT_EQ(host.Adapter->GetIncomingCount(), 1);
  EXPECT_EQ(host.Adapter->GetOutgoingCount(), 1);
  EXPECT_TRUE(host.Host.ReceivedBlocks().empty());
}

TEST_F(VST2ProcessTest, EventsMadeInOneBlockReachTheHostAsOneBlock) {
  ZVST2TestHost host;
  // MIDI thru sends the three notes back as they are scheduled.
  host.SendNotes({5, 2, 9});
  host.Process(64);
  EXPECT_EQ(host.Host.ReceivedBlocks(), (std::vector<int>{3}));
  const std::vector<VstMidiEvent> sent = host.Host.ReceivedEvents();
  ASSERT_EQ(sent.size(), 3u);
  // The order is that of sending, not of the offsets: 5, 2, 9 stay unsorted, and the rising note
  // numbers 60, 61, 62 prove which is which.
  const int offsets[3] = {5, 2, 9};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[size_t(i)].deltaFrames, offsets[i]);
    EXPECT_EQ(sent[size_t(i)].type, 1);
    EXPECT_EQ(sent[size_t(i)].byteSize, 32);
    // midiData is plain char, which may be signed; without the cast 0x90 could compare as -112.
    EXPECT_EQ(uint8_t(sent[size_t(i)].midiData[0]), 0x90);
    EXPECT_EQ(sent[size_t(i)].midiData[1], 60 + i);
  }
  // Events made outside a block go with the next one, before its own.
  char cc[4] = {char(0xB0), 7, 100, 0};
  host.Adapter->GenerateMIDIEvent(0, cc);
  host.SendNotes({1});
  host.Process(64);
  EXPECT_EQ(host.Host.ReceivedBlocks(), (std::vector<int>{3, 2}));
  // Received events pile up over the blocks: indices 0 to 2 are the first three notes, so 3 is the
  // first event of the second block.
  EXPECT_EQ(uint8_t(host.Host.ReceivedEvents()[3].midiData[0]), 0xB0);
  // A block with nothing to send makes no call to the host, not even an empty one.
  host.Process(64);
  EXPECT_EQ(host.Host.ReceivedBlocks().size(), 2u);
}

TEST_F(VST2ProcessTest, OnlyMIDIEventsAreQueued_AndOverflowIsDropped) {
  ZVST2TestHost host;
  VstMidiEvent notes[2] = {};
  notes[0].type = kVstMidiType;
  notes[0].deltaFrames = 4;
  notes[1].type = kVstMidiType;
  notes[1].deltaFrames = 8;
  VstMidiSysexEvent sysex{};
  sysex.type = kVstSysExType;
  // Lays out the head of VstEvents with room for four pointers, as the SDK's struct declares only
  // two. The second note stands after the sysex and null entries, so skipping them must not end
  // the scan.
  struct {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[4];
  } block{4, 0, {reinterpret_cast<VstEvent*>(&notes[0]), reinterpret_cast<VstEvent*>(&sysex), nullptr,
                 reinterpret_cast<VstEvent*>(&notes[1])}};
  EXPECT_EQ(host.Host.Dispatch(effProcessEvents, 0, 0, &block), 1);
  EXPECT_EQ(host.Adapter->GetIncomingCount(), 2);
  host.Process(16);
  EXPECT_EQ(host.Adapter->GetIncomingCount(), 0);

  // 100 more than the queue holds: the surplus is dropped and the count stops exactly at the
  // capacity.
  std::vector<int> many(ZAudioPluginVSTAdapter::MIDIQueueCapacity + 100, 3);
  host.SendNotes(many);
  EXPECT_EQ(host.Adapter->GetIncomingCount(), ZAudioPluginVSTAdapter::MIDIQueueCapacity);
}

TEST_F(VST2ProcessTest, ChannelTablesFollowTheConnectedPins) {
  // The input arrangement travels as an integer in the value argument, the output one as the
  // pointer. A failed ASSERT leaves only this lambda, so the test itself would run on.
  auto arrange = [](ZVST2TestHost& host, int inputs, int outputs) {
    VstSpeakerArrangement in{}, out{};
    in.numChannels = inputs;
    out.numChannels = outputs;
    ASSERT_EQ(host.Host.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
    host.Host.Dispatch(effMainsChanged, 0, 1);
  };
  {
    // One input pin feeds both channels of the stereo plug-in.
    ZVST2TestHost host;
    arrange(host, 1, 2);
    std::fill(host.In[0].begin(), host.In[0].end(), 0.5f);
    // A different level on the unconnected pin: reading it by mistake would give 0.25 in the right
    // output.
    std::fill(host.In[1].begin(), host.In[1].end(), 0.25f);
    host.Process(32);
    EXPECT_FLOAT_EQ(host.Out[0][10], 0.5f);
    EXPECT_FLOAT_EQ(host.Out[1][10], 0.5f);
  }
  {
    // An output pin the host does not connect is not written.
    ZVST2TestHost host;
    arrange(host, 2, 1);
    std::fill(host.In[0].begin(), host.In[0].end(), 0.5f);
    // 7.0 is a marker that must survive the block; even writing silence there would fail.
    std::fill(host.Out[1].begin(), host.Out[1].end(), 7.0f);
    host.Process(32);
    EXPECT_FLOAT_EQ(host.Out[0][10], 0.5f);
    EXPECT_FLOAT_EQ(host.Out[1][10], 7.0f);
  }
}

TEST_F(VST2ProcessTest, RateResumeAndLatency) {
  ZVST2TestHost host;
  // The effect keeps the 96 it was told, but the plug-in does not take so low a rate and stays at
  // 48000.
  host.Host.Dispatch(effSetSampleRate, 0, 0, nullptr, 96.0f);
  EXPECT_EQ(host.Adapter->getSampleRate(), 96.0f);
  EXPECT_EQ(host.Plugin->GetSampleRate(), 48000.0);
  host.Host.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
  EXPECT_EQ(host.Plugin->GetSampleRate(), 44100.0);
  // The test effect takes MIDI: resume asks the host for events.
  host.Host.ClearRecords();
  host.Host.Dispatch(effMainsChanged, 0, 1);
  ASSERT_EQ(host.Host.CountOf(audioMasterWantMidi), 1u);
  EXPECT_EQ(host.Host.Calls()[0].Value, 1);
  host.Host.ClearRecords();
  host.Adapter->ReportLatency(321);
  EXPECT_EQ(host.Effect()->initialDelay, 321);
  EXPECT_EQ(host.Adapter->GetRecordedLatency(), 321);
  EXPECT_EQ(host.Host.CountOf(audioMasterIOChanged), 1u);
}

// The module's own main loop runs only from the host's idle calls: the
// facade's 100 ms latency timer reports once its period passed and the host
// sends effIdle or effEditIdle (with no editor open), never before either.
TEST_F(VST2ProcessTest, TheHostsIdleCallsRunTheModulesTimers) {
  for (const VstInt32 idle : {effIdle, effEditIdle}) {
    SCOPED_TRACE(idle);
    NSApplication::sharedApplication()->resetForTesting();
    const CFAbsoluteTime start = 1000.0;
    // The clock stands still from before the host exists, so the 100 ms period runs from exactly
    // 1000.0 and is over at 1000.15.
    ZSetAbsoluteTimeForTesting(start);
    {
      ZVST2TestHost host;
      host.Host.ClearRecords();
      // Opened, the plug-in asks for the idle calls.
      host.Host.Dispatch(effOpen);
      EXPECT_EQ(host.Host.CountOf(audioMasterNeedIdle), 1u);
      EXPECT_TRUE(host.Host.WantsIdle);
      host.Adapter->SetLatencyCheckRequest(2);
      // Before the period an idle call reports nothing.
      EXPECT_EQ(host.Host.Dispatch(idle), idle == effIdle ? 1 : 0);
      EXPECT_EQ(host.Host.CountOf(audioMasterIOChanged), 0u);
      // The period passes: still nothing until the host idles.
      ZSetAbsoluteTimeForTesting(start + 0.15);
      EXPECT_EQ(host.Host.CountOf(audioMasterIOChanged), 0u);
      host.Host.Dispatch(idle);
      EXPECT_EQ(host.Host.CountOf(audioMasterIOChanged), 1u);
      EXPECT_EQ(host.Adapter->GetLatencyCheckRequest(), 0);
      // A tick with no request reports nothing more.
      ZSetAbsoluteTimeForTesting(start + 0.3);
      host.Host.Dispatch(idle);
      EXPECT_EQ(host.Host.CountOf(audioMasterIOChanged), 1u);
    }
    // The host is gone by now, so its timers never see the real clock or the reset application.
    ZReleaseAbsoluteTimeForTesting();
    NSApplication::sharedApplication()->resetForTesting();
  }
}

// A block's worth of work: the host's notes and parameter changes.
void Script(ZVST2TestHost& host, int gain, int block) {
  // With a block of 512 the offsets run from 0 to 441 in steps of 9; the modulo keeps them inside
  // shorter blocks.
  std::vector<int> offsets;
  for (int i = 0; i < 50; ++i) offsets.push_back((i * 9) % block);
  host.SendNotes(offsets, 40);
  host.Effect()->setParameter(host.Effect(), gain, 0.3f);
}

TEST_F(VST2ProcessTest, TheAudioThreadNeitherAllocatesNorWaits) {
  ZVST2TestHost::Options options;
  options.Block = 512;
  ZVST2TestHost host(nullptr, options);
  host.Host.HasTime = true;
  host.Host.Time = Time(AllValid, 120, 4, 4, 0);
  const int gain = host.Plugin->GetParameterIndex(host.Plugin->Gain);
  // Warm-up: whatever the first blocks set up once stays out of the count.
  for (int i = 0; i < 3; ++i) {
    Script(host, gain, 512);
    host.Process(512);
  }
  // Only the blocks count: the host's own delivery allocates.
  const ZAudioThreadCount count =
      ZCountOnAudioThread(4, [&] { Script(host, gain, 512); }, [&] { host.Process(512); });
  EXPECT_EQ(count.Allocations, 0);
  EXPECT_EQ(count.Waits, 0);
  // Shows that the counted blocks did real work: the warm-up sends back at most 3 * 50 = 150
  // notes, so 200 needs the later rounds.
  EXPECT_GE(host.Host.ReceivedEvents().size(), 200u);
}

TEST_F(VST2ProcessTest, EventsFromAnotherThreadMeetTheBlocks) {
  ZVST2TestHost host;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    char note[4] = {char(0x90), 61, 100, 0};
    for (int i = 0; i < 300; ++i) {
      host.SendNotes({1, 2});
      host.Adapter->GenerateMIDIEvent(0, note);
    }
    // Set after the last event is queued, but the loop may see it with events still waiting, hence
    // the blocks after the join.
    done = true;
  });
  while (!done.load()) host.Process(32);
  sender.join();
  host.Process(32);
  host.Process(32);
  EXPECT_EQ(host.Adapter->GetIncomingCount(), 0);
  EXPECT_EQ(host.Adapter->GetOutgoingCount(), 0);
  // Each note comes back through MIDI thru, with the generated ones.
  EXPECT_EQ(host.Host.ReceivedEvents().size(), 900u);
}

TEST_F(VST2ProcessTest, OutputEqualsTheRecordingHostsBitForBit) {
  constexpr int block = 512;
  ZVST2TestHost::Options options;
  options.Block = block;
  ZVST2TestHost host(nullptr, options);
  ZRecordingHost recording;
  ZTestEffect& reference = recording.Open(std::make_unique<ZTestEffect>(ZVST2TestParams()), 48000.0, 2, 2, "VST");
  const int gain = host.Plugin->GetParameterIndex(host.Plugin->Gain);
  // The recording host addresses the parameter by index, so both effects must number it alike.
  ASSERT_EQ(gain, reference.GetParameterIndex(reference.Gain));
  ZHostBuffers in(1, 2, block), out(1, 2, block);
  for (int b = 0; b < 4; ++b) {
    ZComparisonTone(b, block, host.In, in);
    // Gives 0.1, 0.3, 0.5 and 0.7. The other host gets this same float widened to double;
    // computing it in double would differ in the last bits and break the exact comparison.
    const float value = 0.1f + 0.2f * float(b);
    host.Effect()->setParameter(host.Effect(), gain, value);
    // VST 2 gives no offset: the value holds from the block's start.
    recording.QueueAutomation(0, gain, double(value));
    host.SendNotes({b * 7});
    recording.QueueMIDI(b * 7, 0x90, 60, 100, 0);
    host.Process(block);
    recording.ProcessBlock(in.Get(), out.Get(), block);
    ASSERT_TRUE(ZSameOutput(host.Out, out, block)) << "block " << b;
  }
}

}  // namespace
}  // namespace ZAudioPluginVSTProcessTests
