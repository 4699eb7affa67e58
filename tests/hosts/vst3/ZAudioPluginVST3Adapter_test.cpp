// The VST 3 adapter object: set-up, buses and arrangements, processing
// states, latency, channel context, parameters and the state stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include "hosts/vst3/ZVST3TestHost.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace ZAudioPluginVST3AdapterTests {
namespace {

// The test effect without audio inputs (an instrument's layout).
class NoInputEffect : public ZTestEffect {
public:
  NoInputEffect() : ZTestEffect(ZVST3TestParams()) {}
  void InitializePlugin() override {
    ZTestEffect::InitializePlugin();
    // Set after the base call, so these counts win over any the base class sets.
    SetBusCounts(0, 1);
  }
};

// Counts set-ups and records host information changes.
class CountingEffect : public ZTestEffect {
public:
  CountingEffect() : ZTestEffect(ZVST3TestParams()) {}
  // Counts first and then runs the real set-up, so the effect stays usable. HostInfoChanged below
  // replaces the base method and does nothing but count.
  void Setup() override {
    ++Setups;
    ZTestEffect::Setup();
  }
  void HostInfoChanged() override { ++HostInfoChanges; }
  int Setups = 0;
  int HostInfoChanges = 0;
};

// Three input buses and an endless tail.
class SideChainEffect : public ZTestEffect {
public:
  SideChainEffect() : ZTestEffect(ZVST3TestParams()) {}
  void InitializePlugin() override {
    ZTestEffect::InitializePlugin();
    SetBusCounts(3, 1);
  }
  // A negative tail stands for endless; the adapter has to turn it into the unsigned value that
  // VST 3 reads as infinite.
  int GetTailSamples() override { return -1; }
};

// Reads the title through the adapter's own getParameterInfo, by list index and not by parameter
// id. The result code is dropped, so pass an index below getParameterCount().
std::string Title(ZAudioPluginVST3Adapter& adapter, int32 index) {
  ParameterInfo info{};
  adapter.getParameterInfo(index, info);
  return Narrow(info.title);
}

class VST3AdapterTest : public AudioPluginFixture {};

TEST_F(VST3AdapterTest, InitializeBuildsBusesAndParametersOnce) {
  ZVST3TestHost host;
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  EXPECT_EQ(U16(a.HostName), u"Test Host");
  ASSERT_EQ(a.getBusCount(kAudio, kInput), 1);
  ASSERT_EQ(a.getBusCount(kAudio, kOutput), 1);
  BusInfo bus{};
  ASSERT_EQ(a.getBusInfo(kAudio, kInput, 0, bus), kResultOk);
  EXPECT_EQ(bus.mediaType, kAudio);
  EXPECT_EQ(bus.channelCount, 2);
  EXPECT_EQ(bus.busType, kMain);
  EXPECT_EQ(Narrow(bus.name), "In");
  ASSERT_EQ(a.getBusInfo(kEvent, kInput, 0, bus), kResultOk);
  EXPECT_EQ(Narrow(bus.name), "Midi In");
  EXPECT_EQ(bus.channelCount, 16);
  // One event bus exists, so index 1 is past the end. Media type 2 in the next calls is neither
  // kAudio (0) nor kEvent (1): it has no buses and no bus info.
  EXPECT_EQ(a.getBusInfo(kEvent, kInput, 1, bus), kResultFalse);
  EXPECT_EQ(a.getBusInfo(2, kInput, 0, bus), kResultFalse);
  EXPECT_EQ(a.getBusCount(2, kInput), 0);
  EXPECT_EQ(a.activateBus(kAudio, kOutput, 3, true), kResultFalse);

  const int32 count = a.getParameterCount();
  const int hostParameters = host.Plugin->GetParameterCount();
  // The list is the plug-in's own parameters, then one bypass, then 130 MIDI controllers: the 128
  // control changes plus aftertouch and pitch bend, as VST 3 numbers them. Bypass therefore sits
  // at index hostParameters.
  EXPECT_EQ(count, hostParameters + 1 + 130);
  EXPECT_EQ(Title(a, hostParameters), "Bypass");
  ParameterInfo mode{};
  // The position of "Mode" is not fixed here, so it is searched by title; the break leaves its
  // info in mode for the checks below. A stepCount of 2 means three values, since VST 3 counts the
  // steps between values.
  for (int32 i = 0; i < hostParameters; ++i) {
    a.getParameterInfo(i, mode);
    if (Narrow(mode.title) == "Mode") break;
  }
  EXPECT_EQ(mode.stepCount, 2);
  EXPECT_EQ(mode.flags, ParameterInfo::kCanAutomate);

  // The test host has already initialised the adapter. A second call must succeed without
  // appending the parameters or buses again, which the two unchanged counts show.
  EXPECT_EQ(a.initialize(&host.Application), kResultOk);
  EXPECT_EQ(a.getParameterCount(), count);
  EXPECT_EQ(a.getBusCount(kEvent, kInput), 1);
}

TEST_F(VST3AdapterTest, TheSecondInputBusIsTheSideChain) {
  ZVST3TestHost host(new SideChainEffect);
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  ASSERT_EQ(a.getBusCount(kAudio, kInput), 3);
  // Only index 1 is auxiliary: the third bus is a main bus again, so the type does not follow from
  // "any bus after the first".
  const BusType expected[3] = {kMain, kAux, kMain};
  for (int32 i = 0; i < 3; ++i) {
    BusInfo bus{};
    ASSERT_EQ(a.getBusInfo(kAudio, kInput, i, bus), kResultOk);
    EXPECT_EQ(bus.busType, expected[i]) << i;
    EXPECT_EQ(bus.flags, uint32(BusInfo::kDefaultActive));
  }
  // The effect's -1 arrives as the largest uint32, the VST 3 value for an infinite tail.
  EXPECT_EQ(a.getTailSamples(), 0xFFFFFFFFu);
}

TEST_F(VST3AdapterTest, MIDIControllersFollowTheInputBuses) {
  struct Case {
    bool inputs;
    int32 objects;
    const char* title;
    ParamID assignment;
  };
  // With audio inputs there is one object per controller, 130 in all. Without them there is one
  // per controller and channel: 130 * 16 = 2080. The last field is the id expected for channel
  // index 5, controller 1: 10000 + 1 = 10001 in the first case, 10000 + 5 * 130 + 1 = 10651 in the
  // second, so assigned ids run through all controllers of a channel first.
  for (const Case& c : {Case{true, 130, "MIDI CC 7", 10001}, Case{false, 2080, "MIDI CC 7 channel 16", 10651}}) {
    ZVST3TestHost host(c.inputs ? new ZTestEffect(ZVST3TestParams()) : new NoInputEffect);
    ZAudioPluginVST3Adapter& a = *host.Adapter;
    const int32 first = host.Plugin->GetParameterCount() + 1;
    EXPECT_EQ(a.getParameterCount() - first, c.objects);
    // The list runs the other way round from the assigned ids: all 16 channels of a controller lie
    // together. Controller 7 on the last channel is 7 * 16 + 15 = 127 places after the first, and
    // its title counts channels from 1.
    const int32 probe = c.inputs ? first + 7 : first + 7 * 16 + 15;
    EXPECT_EQ(Title(a, probe), c.title);
    ParameterInfo last{};
    a.getParameterInfo(a.getParameterCount() - 1, last);
    // Ids are contiguous from 10000, so the last is 10129 with inputs and 12079 without. Both
    // orders agree on this one: 129 * 16 + 15 and 15 * 130 + 129 are both 2079.
    EXPECT_EQ(last.id, ParamID(10000 + c.objects - 1));
    ParamID id = 0;
    EXPECT_EQ(a.getMidiControllerAssignment(0, 5, 1, id), kResultOk);
    EXPECT_EQ(id, c.assignment);
  }
}

TEST_F(VST3AdapterTest, ArrangementsBeyondThePlugInAreRefused) {
  ZVST3TestHost host;
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  // Arrangements are bit masks with one bit per speaker: 3 is two channels, 0x3F is six. The
  // six-channel output is what gets the pair refused.
  SpeakerArrangement in = 3, out = 0x3F;
  EXPECT_EQ(a.setBusArrangements(&in, 1, &out, 1), kResultFalse);
  // Starts at 0 so that the 3 read back must come from the adapter: a refused request leaves the
  // earlier stereo output in place.
  SpeakerArrangement kept = 0;
  a.getBusArrangement(kOutput, 0, kept);
  EXPECT_EQ(kept, 3u);
  // An empty mask is no channels at all, which an effect with an input bus must refuse. The output
  // passed along is the stereo mask, so the input alone is at fault.
  SpeakerArrangement none = 0;
  EXPECT_EQ(a.setBusArrangements(&none, 1, &in, 1), kResultFalse);

  SpeakerArrangement mono = 1;
  EXPECT_EQ(a.setBusArrangements(&mono, 1, &mono, 1), kResultOk);
  EXPECT_EQ(a.GetInputChannels(), 1);
  EXPECT_EQ(a.GetOutputChannels(), 1);
  a.getBusArrangement(kInput, 0, kept);
  EXPECT_EQ(kept, 1u);
  EXPECT_EQ(a.getBusArrangement(kInput, 1, kept), kResultFalse);

  // Without input buses an empty input mask is accepted.
  ZVST3TestHost instrument(new NoInputEffect);
  EXPECT_EQ(instrument.Adapter->setBusArrangements(&none, 1, &in, 1), kResultOk);
}

TEST_F(VST3AdapterTest, ProcessingStatesSetUpOncePerSwitch) {
  CountingEffect* plugin = new CountingEffect;
  ZVST3TestHost host(plugin);
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  // Taken after the host's own start-up, so set-ups run there do not count. Activating adds none,
  // and switching processing off and on adds one for the pair, not one per call.
  int before = plugin->Setups;
  a.setActive(true);
  EXPECT_EQ(plugin->Setups, before);
  a.setProcessing(false);
  a.setProcessing(true);
  EXPECT_EQ(plugin->Setups, before + 1);

  before = plugin->Setups;
  // The 100 Hz set-up is accepted and its offline mode taken at once, yet no Setup runs. The count
  // is still unchanged before the next two calls, so the single set-up expected at the end belongs
  // to them.
  ProcessSetup low{kOffline, kSample32, 512, 100.0};
  EXPECT_EQ(a.setupProcessing(low), kResultOk);
  EXPECT_TRUE(plugin->IsOffline());
  EXPECT_EQ(plugin->Setups, before);
  // 64-bit samples are refused as a whole: the realtime mode in the same request must not be taken
  // over, so the plug-in stays offline.
  ProcessSetup wide{kRealtime, kSample64, 512, 44100.0};
  EXPECT_EQ(a.setupProcessing(wide), kResultFalse);
  EXPECT_TRUE(plugin->IsOffline());
  ProcessSetup normal{kRealtime, kSample32, 512, 44100.0};
  EXPECT_EQ(a.setupProcessing(normal), kResultOk);
  EXPECT_FALSE(plugin->IsOffline());
  EXPECT_EQ(plugin->Setups, before + 1);
}

// The format lets a host switch processing on its processing thread while
// the main thread reports a latency change: each call's re-entrance guard
// is its own thread's, the switch still sets up, the report still reaches
// the handler.
TEST_F(VST3AdapterTest, AProcessingSwitchOnTheAudioThreadBesideALatencyReport) {
  ZVST3TestHost host;
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  ZTestEffect* plugin = host.Plugin;
  constexpr int Rounds = 40;
  // The lambda holds references to locals of this test, and destroying a thread that was not
  // joined ends the program. Keep ASSERT macros, which return early, out of the stretch up to
  // join().
  std::thread audio([&] {
    for (int i = 0; i < Rounds; ++i) {
      a.setProcessing(false);
      a.setProcessing(true);
    }
  });
  for (int i = 0; i < Rounds; ++i) {
    // Alternates between 1 and 2 samples, given as a fraction of MaxLatency, so that every round
    // differs from the one before and there is a change to report.
    plugin->Latency.SetParameterEdited(double(1 + i % 2) / ZTestEffect::MaxLatency);
    plugin->SetupAndUpdateLatency();
  }
  audio.join();
  // Read after join(), when the other thread's last call was setProcessing(true); the result does
  // not depend on how the two loops interleaved.
  EXPECT_TRUE(a.IsProcessing());
  int restarts = 0;
  for (const auto& call : host.Handler.Calls())
    restarts += call.Type == RecordingHandler::Call::Restart && call.Flags == kLatencyChanged;
  // At least one report is required and no exact number.
  EXPECT_GT(restarts, 0);
}

TEST_F(VST3AdapterTest, SetupRefusesRatesOutsideOneHertzToTenMegahertz) {
  CountingEffect* plugin = new CountingEffect;
  ZVST3TestHost host(plugin);
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  // The baseline is offline while the refused requests below ask for realtime, so a mode taken
  // over before the rate is checked would show.
  ProcessSetup normal{kOffline, kSample32, 512, 48000.0};
  ASSERT_EQ(a.setupProcessing(normal), kResultOk);
  const int before = plugin->Setups;
  const double rate = plugin->GetSampleRate();
  struct Case {
    double Rate;
    tresult Result;
  };
  // NaN needs a case of its own because every ordered comparison with it is false: a test of the
  // form "below 1 or above 10e6" would let it pass. 4294967296 is 2^32, which becomes 0 when
  // reduced to 32 bits.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{0.0, kResultFalse}, Case{-48000.0, kResultFalse}, Case{0.999, kResultFalse},
                        Case{10e6 + 1.0, kResultFalse}, Case{4294967296.0, kResultFalse}, Case{nan, kResultFalse},
                        Case{inf, kResultFalse}}) {
    SCOPED_TRACE(c.Rate);
    ProcessSetup setup{kRealtime, kSample32, 512, c.Rate};
    EXPECT_EQ(a.setupProcessing(setup), c.Result);
    // Nothing changed: neither the mode, nor the rate, nor a set-up ran.
    EXPECT_TRUE(plugin->IsOffline());
    EXPECT_EQ(plugin->GetSampleRate(), rate);
    EXPECT_EQ(plugin->Setups, before);
  }
  // Both limits belong to the accepted range: 10e6 and 1.0 pass, while 10e6 + 1 and 0.999 above do
  // not.
  ProcessSetup top{kOffline, kSample32, 512, 10e6};
  EXPECT_EQ(a.setupProcessing(top), kResultOk);
  EXPECT_EQ(plugin->GetSampleRate(), 10e6);
  ProcessSetup bottom{kOffline, kSample32, 512, 1.0};
  EXPECT_EQ(a.setupProcessing(bottom), kResultOk);
}

TEST_F(VST3AdapterTest, LatencyAndTailReachTheHost) {
  ZVST3TestHost host;
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  host.Plugin->Latency.SetParameterEdited(100.0 / ZTestEffect::MaxLatency);
  host.Plugin->SetupAndUpdateLatency();
  EXPECT_EQ(a.getLatencySamples(), 100u);
  bool restarted = false;
  for (const auto& call : host.Handler.Calls())
    restarted |= call.Type == RecordingHandler::Call::Restart && call.Flags == kLatencyChanged;
  EXPECT_TRUE(restarted);
  EXPECT_EQ(a.getTailSamples(), 100u);
}

TEST_F(VST3AdapterTest, ChannelContextReachesThePlugIn) {
  CountingEffect* plugin = new CountingEffect;
  ZVST3TestHost host(plugin);
  EXPECT_EQ(host.Adapter->setChannelContextInfos(nullptr), kResultFalse);
  AttributeList list;
  list.SetString(ChannelContext::kChannelNameKey, u"Drums");
  list.SetInt(ChannelContext::kChannelColorKey, 0xFF102030);
  list.SetInt(ChannelContext::kChannelPluginLocationKey, ChannelContext::kPostVolumeFader);
  EXPECT_EQ(host.Adapter->setChannelContextInfos(&list), kResultOk);
  EXPECT_EQ(U16(plugin->TrackName), u"Drums");
  // The host's colour is packed as alpha, red, green, blue from the top byte down, and ZColor is
  // given alpha last: 0xFF102030 becomes 0x10, 0x20, 0x30, 0xFF.
  EXPECT_EQ(plugin->TrackColor, ZColor(0x10, 0x20, 0x30, 0xFF));
  EXPECT_TRUE(plugin->PostFader);
  // Three attributes in one call make one notification. Sending the same list again makes none, so
  // the count stays at 1.
  EXPECT_EQ(plugin->HostInfoChanges, 1);
  EXPECT_EQ(host.Adapter->setChannelContextInfos(&list), kResultOk);
  EXPECT_EQ(plugin->HostInfoChanges, 1);
}

// --- Parameters ---------------------------------------------------------------------------

TEST_F(VST3AdapterTest, HostSetValuesAnswerUntilTheNextBlock) {
  ZVST3TestHost host;
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  const int gain = host.Plugin->GetParameterIndex(host.Plugin->Gain);
  // Two values for the same id share one entry and the later one wins, so three calls leave a
  // count of 2. The controller's value is listed as well, but reading it back still gives 0.
  a.setParamNormalized(ParamID(gain), 0.25);
  a.setParamNormalized(ParamID(gain), 0.3);
  a.setParamNormalized(10007, 0.5);
  EXPECT_EQ(a.GetHostSetValueCount(), 2);
  EXPECT_DOUBLE_EQ(a.getParamNormalized(ParamID(gain)), 0.3);
  EXPECT_DOUBLE_EQ(a.getParamNormalized(10007), 0.0);
  // A block of 0 samples reads nothing and keeps the list.
  host.Process(0);
  EXPECT_EQ(a.GetHostSetValueCount(), 2);
  host.Process(64);
  EXPECT_EQ(a.GetHostSetValueCount(), 0);
  // The block has emptied the list, so the answer no longer comes from the 0.3 the host set.
  EXPECT_DOUBLE_EQ(a.getParamNormalized(ParamID(gain)), 0.5);
}

TEST_F(VST3AdapterTest, ValueTextsAndProgramsAnswerAsTheHostExpects) {
  ZVST3TestHost host;
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  String128 text;
  ASSERT_EQ(a.getParamStringByValue(ZAudioPluginVST3Adapter::BypassID, 1.0, text), kResultOk);
  EXPECT_EQ(Narrow(text), "Off");
  ASSERT_EQ(a.getParamStringByValue(10005, 0.5, text), kResultOk);
  EXPECT_EQ(Narrow(text), "0.5000");
  const int gain = host.Plugin->GetParameterIndex(host.Plugin->Gain);
  ASSERT_EQ(a.getParamStringByValue(ParamID(gain), 0.25, text), kResultOk);
  EXPECT_FALSE(Narrow(text).empty());
  // Lies outside 0 .. 1, so a call that reports success without writing a value would fail the
  // checks below.
  ParamValue value = -1;
  TChar typed[] = u"50";
  EXPECT_EQ(a.getParamValueByString(ParamID(gain), typed, value), kResultOk);
  EXPECT_EQ(value, host.Plugin->Gain.ParseParameterValueText(ZStringT<60>("50")));
  EXPECT_GT(value, 0.0);
  // Typed text is accepted for a MIDI controller but yields 0. The value was above 0 just before,
  // so the 0 must have been written by this call.
  EXPECT_EQ(a.getParamValueByString(10005, typed, value), kResultOk);
  EXPECT_EQ(value, 0.0);
  // Whatever is typed, the value comes back normalised, 0 .. 1.
  for (const char16_t* t : {u"500", u"-500", u"1e300", u"nan", u"99999999999999999999", u""})
    for (int index = 0; index < host.Plugin->GetParameterCount(); ++index) {
      // Zeroed first because the copy below leaves out the terminator. The longest text has 20
      // characters, well within the 128.
      String128 buffer{};
      for (int i = 0; t[i]; ++i) buffer[i] = TChar(t[i]);
      ASSERT_EQ(a.getParamValueByString(ParamID(index), buffer, value), kResultOk);
      // Written as two comparisons joined by "and", so a NaN fails too.
      EXPECT_TRUE(value >= 0.0 && value <= 1.0) << index << " " << value;
    }
  {
    // A block holding the state lock changes no answer.
    const ParamValue held = a.getParamNormalized(ParamID(gain));
    ParamValue parsed = -1;
    ASSERT_EQ(a.getParamValueByString(ParamID(gain), typed, parsed), kResultOk);
    String128 shown{};
    ASSERT_EQ(a.getParamStringByValue(ParamID(gain), held, shown), kResultOk);
    // Declared after the reference answers were collected: those come from the free lock, and
    // everything down to the end of this block is asked while it is held.
    ZBusyLock busy(host.Plugin->GetStateLock());
    EXPECT_EQ(a.getParamValueByString(ParamID(gain), typed, value), kResultOk);
    EXPECT_EQ(value, parsed);
    EXPECT_EQ(a.getParamNormalized(ParamID(gain)), held);
    String128 again{};
    ASSERT_EQ(a.getParamStringByValue(ParamID(gain), held, again), kResultOk);
    EXPECT_EQ(Narrow(again), Narrow(shown));
  }

  // A program's name is its index as text, also for an index beyond the 128 programs the list
  // reports. An unknown list id, as in the call after it, is refused.
  ASSERT_EQ(a.getProgramName(ZAudioPluginVST3Adapter::ProgramChangeID, 200, text), kResultOk);
  EXPECT_EQ(Narrow(text), "200");
  EXPECT_EQ(a.getProgramName(0, 1, text), kResultFalse);
  UnitInfo unit{};
  ASSERT_EQ(a.getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.programListId, ZAudioPluginVST3Adapter::ProgramChangeID);
  EXPECT_EQ(Narrow(unit.name), "Root");
  EXPECT_EQ(a.getUnitInfo(1, unit), kResultFalse);
  ProgramListInfo list{};
  ASSERT_EQ(a.getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.programCount, 128);
  EXPECT_EQ(a.hasProgramPitchNames(ZAudioPluginVST3Adapter::ProgramChangeID, 0), kResultFalse);
}

TEST_F(VST3AdapterTest, AutomationAndNamesGoToTheHandler) {
  ZVST3TestHost host;
  ZAudioPluginVST3Adapter& a = *host.Adapter;
  // Drops what start-up reported, because the checks below address the calls by position: start,
  // perform, finish, bypass, then the restart for the names.
  host.Handler.ClearCalls();
  a.StartAutomation(2);
  a.PerformAutomation(2, 0.75);
  a.FinishAutomation(2);
  a.SendBypassAutomation(true);
  // The bypass report must leave no suppression of sends behind.
  EXPECT_EQ(host.Plugin->GetSendSuppression(), 0);
  a.UpdateParameterNames();
  const auto calls = host.Handler.Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].Value, 0.75);
  EXPECT_EQ(calls[3].Id, ParamID(ZAudioPluginVST3Adapter::BypassID));
  EXPECT_EQ(calls[3].Value, 1.0);
  EXPECT_EQ(calls[4].Flags, kParamValuesChanged | kParamTitlesChanged);
  EXPECT_EQ(Title(a, host.Plugin->GetParameterIndex(host.Plugin->Gain)), "Gain");

  // After terminate no handler is left for the plug-in's reports.
  a.terminate();
  host.Handler.ClearCalls();
  a.PerformAutomation(2, 0.5);
  a.UpdateParameterNames();
  EXPECT_TRUE(host.Handler.Calls().empty());
}

// --- State --------------------------------------------------------------------------------

TEST_F(VST3AdapterTest, StateRoundTripsInSmallReadsAndDamageChangesNothing) {
  // Lives outside the inner block so that the bytes outlast the adapter that wrote them; the
  // target is a fresh adapter and plug-in.
  std::vector<uint8> saved;
  {
    ZVST3TestHost source;
    source.Plugin->Gain.SetParameterEdited(0.125);
    source.Plugin->Swap.SetParameterEdited(1.0);
    MemoryStream stream;
    ASSERT_EQ(source.Adapter->getState(&stream), kResultOk);
    EXPECT_EQ(stream.WriteCalls(), 1);
    saved = stream.Bytes();
  }
  ZVST3TestHost target;
  MemoryStream input(saved);
  // Makes the stream hand out the state in pieces, so setState has to keep reading after a short
  // read instead of taking it for the end.
  input.SetChunkLimit(1000);
  ASSERT_EQ(target.Adapter->setState(&input), kResultOk);
  EXPECT_DOUBLE_EQ(target.Plugin->Gain.GetParameterEdited(), 0.125);
  EXPECT_TRUE(target.Plugin->Swap.IsOn());

  ZMessageBoxRecorder boxes;
  // A cut of 0 leaves a single stray byte, the other cut half a state followed by one. Gain and
  // Swap still hold the values loaded above, so a load that applied a part or fell back to
  // defaults before failing would show.
  for (size_t cut : {size_t(0), saved.size() / 2}) {
    std::vector<uint8> damaged(saved.begin(), saved.begin() + std::ptrdiff_t(cut));
    damaged.push_back(0x5A);
    MemoryStream broken(damaged);
    EXPECT_EQ(target.Adapter->setState(&broken), kInternalError);
    EXPECT_DOUBLE_EQ(target.Plugin->Gain.GetParameterEdited(), 0.125);
    EXPECT_TRUE(target.Plugin->Swap.IsOn());
  }
}

// A host stream that never ends.
class EndlessStream : public IBStream {
public:
  tresult queryInterface(const TUID, void**) override { return kNoInterface; }
  // The stream lives on the test's stack, so the reference count is a constant and release never
  // deletes.
  uint32 addRef() override { return 1; }
  uint32 release() override { return 1; }
  // Fills the whole request and reports success, so a reader finds no end. As seek and tell fail
  // as well, the size cannot be asked for beforehand and the reader must keep its own limit.
  tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    std::memset(buffer, 'x', size_t(numBytes));
    *numBytesRead = numBytes;
    ++Reads;
    return kResultOk;
  }
  tresult write(void*, int32, int32*) override { return kResultFalse; }
  tresult seek(int64, int32, int64*) override { return kResultFalse; }
  tresult tell(int64*) override { return kResultFalse; }
  int64 Reads = 0;
};

TEST_F(VST3AdapterTest, AStateBeyondTheDocumentLimitIsRefused) {
  ZVST3TestHost host;
  // Lowers the limit to 1 MiB, so the refusal comes after few reads.
  host.Adapter->SetStateLimitForTesting(1 << 20);
  EndlessStream stream;
  EXPECT_EQ(host.Adapter->setState(&stream), kInternalError);
  // The state is read in pieces of 4096 bytes: 1048576 / 4096 = 256 reads fill the limit exactly,
  // and the 257th goes past it and ends the load.
  EXPECT_EQ(stream.Reads, (1 << 20) / 4096 + 1);
}

}  // namespace
}  // namespace ZAudioPluginVST3AdapterTests
