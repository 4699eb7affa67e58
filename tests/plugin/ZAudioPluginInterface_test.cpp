/*
 * Plays the host's side against a facade and its plug-in, with a recording host that logs what the
 * facade tells it. A test opens or binds a plug-in, often clears the log of what opening caused,
 * and then sends rates, channel counts, blocks, mouse events or timer ticks. Set-ups, automation
 * gestures and latency reports are judged by the logged calls and by the plug-in's own counters.
 * Time comes from a test clock and ticks are made by hand, so a test picks the moment at which a
 * gesture expires or a delayed report goes out.
 */
#include "plugin/ZAudioPluginInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/ZControl.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"
#include "support/ZTestClock.h"
#include "support/ZThreadWatch.h"

namespace {

// One host parameter; counts its set-ups; its latency compensation can be
// made unavailable and its initialisation can fail.
class FacadePlugin : public TestAudioPlugin {
public:
  FacadePlugin() { Level.SetD(this, "Level", "Level", ""); }
  // The throw comes before the base call, so with FailInitialize set none of the base
  // initialisation runs.
  void InitializePlugin() override {
    if (FailInitialize) throw ZException("", "Broken features.", 0);
    TestAudioPlugin::InitializePlugin();
  }
  void Setup() override {
    ++Setups;
    TestAudioPlugin::Setup();
  }
  // False means "not yet": the timer then arms the latency report again instead of sending it.
  bool UpdateLatencyCompensation() override { return CompensationReady; }

  ZParameterDoubleT<ZValuePercents, double> Level{0.0, 100.0};
  int Setups = 0;
  bool CompensationReady = true;
  bool FailInitialize = false;
};

class FacadeTest : public AudioPluginFixture {
protected:
  // The latency goes in before the host opens the plug-in, because opening already runs one set-up
  // that reports it. Ownership moves to the host, so the reference is good only while the host
  // keeps the plug-in.
  FacadePlugin& Open(int latency = 0) {
    auto plugin = std::make_unique<FacadePlugin>();
    plugin->Latency = latency;
    return Host.Open(std::move(plugin), 48000.0, 2, 2);
  }
  // Drives one block of silence with sound on nothing.
  void Block(int samples = 256) {
    ZHostBuffers in(1, 2, samples), out(1, 2, samples);
    Host.ProcessBlock(in.Get(), out.Get(), samples);
  }

  // Members are built in this order and destroyed in reverse, so test time is in force for the
  // host's whole life.
  ZTestClock Clock{10.0};
  ZRecordingHost Host;
};

ZSystemEventParams Mouse(int type) {
  ZSystemEventParams event;
  event.type = type;
  return event;
}

// --- Binding and set-up ------------------------------------------------------------------

TEST_F(FacadeTest, BindingTakesTheMaximumChannelsThenTheAdapterSetsUp) {
  auto owned = std::make_unique<FacadePlugin>();
  FacadePlugin& plugin = *owned;
  // release() ends the test's ownership: a bound plug-in belongs to its facade, and a unique_ptr
  // kept here would delete it a second time.
  Host.SetPlugin(*owned.release(), ZStringT<60>("AU"));
  EXPECT_EQ(Host.GetPlugin(), &plugin);
  EXPECT_EQ(plugin.GetPluginInterface(), &Host);
  EXPECT_EQ(U16(Host.GetInterfaceName()), u"AU");
  EXPECT_TRUE(plugin.HasOption(ZAudioPlugin::OptionInitialized));
  // No channel count has been announced yet, so both sides show the plug-in's maximum of 8.
  // Binding alone runs no set-up.
  EXPECT_EQ(Host.GetInputChannels(), 8);
  EXPECT_EQ(Host.GetOutputChannels(), 8);
  EXPECT_EQ(plugin.GetCurrentChannels(), 8);
  EXPECT_EQ(plugin.Setups, 0);

  plugin.Latency = 64;
  // Rate and channels come first, so that the one set-up sees them. Of 1 input and 2 outputs the
  // larger count, 2, is used, and InterfaceInitialized adds neither a second set-up nor a second
  // report.
  EXPECT_TRUE(Host.SetSampleRate(44100.0));
  EXPECT_TRUE(Host.SetChannels(1, 2));
  Host.Setup(false);
  Host.InterfaceInitialized();
  EXPECT_EQ(plugin.Setups, 1);
  EXPECT_EQ(plugin.GetSampleRate(), 44100.0);
  EXPECT_EQ(plugin.GetCurrentChannels(), 2);
  EXPECT_EQ(Host.GetLatencyReports(), std::vector<int>{64});
  EXPECT_EQ(Host.GetRecordedLatency(), 64);
  EXPECT_EQ(plugin.GetLastReportedLatency(), 64);
  // The set-up leaves a plain check for the next timer tick, which reports again only if the
  // latency has changed since.
  EXPECT_EQ(Host.GetLatencyCheckRequest(), 1);
}

// A block longer than the room the facade made (the usual length, or the
// longest the host announced, at most the limit) goes in pieces of the
// room: the audio thread never grows it.
TEST_F(FacadeTest, ABlockLongerThanTheRoomIsProcessedWithoutGrowingIt) {
  struct Case {
    const char* Name;
    int Announced;
    int Block;
  };
  // The last row announces 1 << 30, which is cut to the limit, and then sends 64 samples more than
  // the limit, so that block cannot fit the room in one piece.
  const Case cases[] = {
      {"nothing announced", 0, 4096},
      {"announced", 4096, 4096},
      {"announced longer", 8192, 3000},
      {"longer than announced", 512, 3000},
      {"beyond the limit", 1 << 30, ZAudioPluginInterface::MaxAnnouncedBlock + 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZRecordingHost host;
    host.Open(std::make_unique<FacadePlugin>(), 48000.0, 2, 2);
    host.SetMaximumBlockSize(c.Announced);
    // Both buffers get their full length before the counter is read, so the test's own memory is
    // not counted.
    ZHostBuffers in(1, 2, c.Block), out(1, 2, c.Block);
    host.ProcessBlock(in.Get(), out.Get(), 64);  // the first block's own work
    // The difference of two readings covers the long block alone; a single allocation in it fails
    // the case.
    const ZThreadWatchCount before = ZThreadWatchRead();
    host.ProcessBlock(in.Get(), out.Get(), c.Block);
    EXPECT_EQ((ZThreadWatchRead() - before).Allocations(), 0);
  }
}

TEST_F(FacadeTest, AFailedInitialisationIsShownAndTheBindingCompletes) {
  // The recorder must exist before SetPlugin, because the message appears while the binding is
  // still running.
  ZMessageBoxRecorder boxes;
  auto owned = std::make_unique<FacadePlugin>();
  owned->FailInitialize = true;
  FacadePlugin& plugin = *owned;
  Host.SetPlugin(*owned.release(), ZStringT<60>("VST"));
  // The exception stops at the facade: its text becomes exactly one box, and the plug-in ends up
  // bound with its 8 channels all the same.
  EXPECT_EQ(boxes.GetTexts(), std::vector<std::string>{"Broken features."});
  EXPECT_EQ(plugin.GetPluginInterface(), &Host);
  EXPECT_EQ(Host.GetOutputChannels(), 8);
}

TEST_F(FacadeTest, SetupOnlyIfChangedSkipsAnUnchangedChannelCount) {
  FacadePlugin& plugin = Open(32);
  Host.ClearCalls();
  // Opening at 2 channels has already made one set-up, so the same count asks for no other.
  Host.Setup(true);
  EXPECT_EQ(plugin.Setups, 1);
  EXPECT_EQ(Host.Count(ZHostCall::Latency), 0);
  // The larger of both counts decides.
  Host.SetChannels(1, 2);
  Host.Setup(true);
  EXPECT_EQ(plugin.Setups, 1);

  Host.SetChannels(4, 4);
  Host.Setup(true);
  EXPECT_EQ(plugin.Setups, 2);
  EXPECT_EQ(plugin.GetCurrentChannels(), 4);
  // With false the counts are not compared, and the set-up runs again at 4 channels. Both set-ups
  // since ClearCalls report 32, although the value is the same.
  Host.Setup(false);
  EXPECT_EQ(plugin.Setups, 3);
  EXPECT_EQ(Host.GetLatencyReports(), (std::vector<int>{32, 32}));

  // The plug-in raises the count to its minimum.
  plugin.SetMinimumChannels(2);
  Host.SetChannels(1, 1);
  Host.Setup(false);
  EXPECT_EQ(plugin.GetCurrentChannels(), 2);
}

TEST_F(FacadeTest, WithReportingOffTheHostHearsZero) {
  FacadePlugin& plugin = Open(100);
  plugin.Settings.EnableLatencyReporting = 0;
  Host.ClearCalls();
  Host.Setup(false);
  EXPECT_EQ(Host.GetLatencyReports(), std::vector<int>{0});
  EXPECT_EQ(Host.GetRecordedLatency(), 0);
  // The plug-in notes its real latency of 100 even though the host was told 0.
  EXPECT_EQ(plugin.GetLastReportedLatency(), 100);
}

TEST_F(FacadeTest, SettersReportOnlyChanges) {
  FacadePlugin& plugin = Open();
  // Doubles near 48000 are about 7e-12 apart, so 5e-11 is a real difference that the setter
  // ignores, while 2e-10 counts as a change. The tolerance lies between the two.
  EXPECT_FALSE(Host.SetSampleRate(48000.0 + 5e-11));
  EXPECT_TRUE(Host.SetSampleRate(48000.0 + 2e-10));
  // Zero, negative, not-a-number and infinite rates are refused and leave the stored rate as it
  // was.
  for (double bad : {0.0, -44100.0, std::nan(""), HUGE_VAL}) EXPECT_FALSE(Host.SetSampleRate(bad)) << bad;
  EXPECT_EQ(plugin.GetSampleRate(), 48000.0 + 2e-10);

  EXPECT_FALSE(Host.SetChannels(2, 2));
  EXPECT_TRUE(Host.SetChannels(2, 1));
  // A negative count is stored as 0, which is a change from 2.
  EXPECT_TRUE(Host.SetChannels(-3, 1));
  EXPECT_EQ(Host.GetInputChannels(), 0);

  EXPECT_FALSE(Host.SetOffline(false));
  const int setups = plugin.Setups;
  Host.SetOfflineAndInitialize(true);
  EXPECT_TRUE(plugin.IsOffline());
  EXPECT_EQ(plugin.Setups, setups + 1);
  // The mode is already offline, so the second call runs no set-up.
  Host.SetOfflineAndInitialize(true);
  EXPECT_EQ(plugin.Setups, setups + 1);

  EXPECT_FALSE(Host.ChangeEditorSize(ZVector2DT<int>(640, 480)));
}

TEST_F(FacadeTest, HostInformationIsStoredWhenItChanges) {
  FacadePlugin& plugin = Open();
  EXPECT_TRUE(Host.SetHostInfo_TrackName(ZStringT<60>("Drums")));
  // Names are compared without regard to case, so this is no change and the first spelling stays
  // stored.
  EXPECT_FALSE(Host.SetHostInfo_TrackName(ZStringT<60>("DRUMS")));
  EXPECT_EQ(U16(plugin.TrackName), u"Drums");
  EXPECT_TRUE(Host.SetHostInfo_TrackName(ZStringT<60>("Bass")));

  EXPECT_TRUE(Host.SetHostInfo_TrackColor(ZColor(10, 20, 30)));
  EXPECT_FALSE(Host.SetHostInfo_TrackColor(ZColor(10, 20, 30)));
  // Alpha takes part in the comparison: the same red, green and blue with alpha 0 is a new colour.
  EXPECT_TRUE(Host.SetHostInfo_TrackColor(ZColor(10, 20, 30, 0)));
  EXPECT_EQ(plugin.TrackColor.A, 0);

  EXPECT_TRUE(Host.SetHostInfo_PostFader(true));
  EXPECT_FALSE(Host.SetHostInfo_PostFader(true));
  EXPECT_TRUE(plugin.PostFader);
}

TEST_F(FacadeTest, AFacadeWithoutPlugInIsDestroyedSafely) {
  auto facade = std::make_unique<ZRecordingHost>();
  // With no plug-in to pass the value to, the setters answer false; set-up, tick and destruction
  // have to cope with the null as well.
  EXPECT_FALSE(facade->SetSampleRate(44100.0));
  facade->Setup(false);
  facade->Tick();
  EXPECT_FALSE(facade->SetOffline(true));
  facade.reset();

  // A plug-in that only points at a facade stays its owner's.
  TestAudioPlugin plugin;
  {
    // This facade dies while the plug-in on the stack still points at it. It must not delete a
    // plug-in that was never bound with SetPlugin.
    TestFacade borrowed;
    plugin.SetPluginInterface(&borrowed);
  }
  plugin.SetPluginInterface(nullptr);
  // The fixture's host has no plug-in in this test, yet its timer already runs at 100 ms.
  EXPECT_TRUE(Host.IsRunning());
  EXPECT_EQ(Host.GetInterval(), 100);
}

// --- Gestures ------------------------------------------------------------------------------------

TEST_F(FacadeTest, MouseGesturesOpenAndCloseOnce) {
  Open();
  ZSystemEventParams down = Mouse(ZSystemEventParams::LeftButtonDown);
  ZSystemEventParams up = Mouse(ZSystemEventParams::LeftButtonUp);
  ZSystemEventParams right = Mouse(ZSystemEventParams::RightButtonUp);
  Host.ClearCalls();
  // A second press on an open gesture sends no second Start, and the release of the right button
  // does not close it.
  Host.TouchAutomation(3, down);
  Host.TouchAutomation(3, down);
  Host.TouchAutomation(3, right);
  EXPECT_EQ(Host.Count(ZHostCall::Start), 1);
  EXPECT_EQ(Host.GetOpenGestureCount(), 1);
  Host.TouchAutomation(3, up);
  // A release with nothing to close is ignored, whether the gesture has just finished (3) or was
  // never opened (5). The log therefore holds one Start and one Finish.
  Host.TouchAutomation(3, up);
  Host.TouchAutomation(5, up);
  const std::vector<ZHostCall> calls = Host.GetCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Type, ZHostCall::Start);
  EXPECT_EQ(calls[1].Type, ZHostCall::Finish);
  EXPECT_EQ(calls[1].Parameter, 3);
  EXPECT_EQ(Host.GetOpenGestureCount(), 0);

  Host.ChangeParameterValue(4, 0.25);
  ASSERT_EQ(Host.Count(ZHostCall::Perform), 1);
  EXPECT_EQ(Host.GetCalls(ZHostCall::Perform)[0].Value, 0.25);
}

TEST_F(FacadeTest, AGestureClosesWhenUntouchedForMoreThanASecond) {
  Open();
  Host.ClearCalls();
  // Times whose milliseconds truncate the same way on every machine.
  Clock.Set(10.0005);
  Host.AddAutomationParameter(1);
  Host.AddAutomationParameter(2);
  Clock.Set(10.5005);
  Host.AddAutomationParameter(2);  // a touch keeps it open longer
  Clock.Set(11.0005);
  Host.Tick();
  EXPECT_EQ(Host.Count(ZHostCall::Finish), 0);  // 1000 ms: still open
  // Parameter 1 is now past the limit, 11001 - 10000 = 1001 ms. Parameter 2 was touched again at
  // 10500, so it stands at 501 ms and stays open until 11501.
  Clock.Set(11.0015);
  Host.Tick();
  ASSERT_EQ(Host.Count(ZHostCall::Finish), 1);  // 1001 ms
  EXPECT_EQ(Host.GetCalls(ZHostCall::Finish)[0].Parameter, 1);
  EXPECT_EQ(Host.GetOpenGestureCount(), 1);
  Clock.Set(11.5015);
  Host.Tick();
  EXPECT_EQ(Host.Count(ZHostCall::Finish), 2);
  EXPECT_EQ(Host.GetOpenGestureCount(), 0);
}

TEST_F(FacadeTest, ReportedValuesKeepTheirGestureOpen) {
  FacadePlugin& plugin = Open();
  const int count = plugin.GetParameterCount();
  ASSERT_GT(count, 0);
  Host.ClearCalls();
  Clock.Set(20.0005);
  // The first value opens the gesture and the second only refreshes it, which gives Start,
  // Perform, Perform.
  Host.SendAutomation(0, 0.25);
  Clock.Set(20.9005);
  Host.SendAutomation(0, 0.5);
  Host.SendAutomation(count, 0.5);  // not a host parameter
  EXPECT_EQ(plugin.GetSendSuppression(), 0);
  std::vector<ZHostCall> calls = Host.GetCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Type, ZHostCall::Start);
  EXPECT_EQ(calls[1].Type, ZHostCall::Perform);
  EXPECT_EQ(calls[2].Value, 0.5);
  // 1800 ms have passed since the first value but 900 since the last, and the age runs from the
  // last one. At 21901 - 20900 = 1001 ms the gesture closes.
  Clock.Set(21.8005);
  Host.Tick();  // 900 ms after the last value
  EXPECT_EQ(Host.Count(ZHostCall::Finish), 0);
  Clock.Set(21.9015);
  Host.Tick();
  EXPECT_EQ(Host.Count(ZHostCall::Finish), 1);
}

// --- Latency on the timer ----------------------------------------------------------------------

TEST_F(FacadeTest, TheTimerReportsChangesAndForcedRequests) {
  FacadePlugin& plugin = Open(0);
  Host.ClearCalls();
  Host.Tick();  // request 1, unchanged
  EXPECT_EQ(Host.Count(ZHostCall::Latency), 0);
  EXPECT_EQ(Host.GetLatencyCheckRequest(), 0);

  Host.SetLatencyCheckRequest(2);  // as after loading a state
  // Request 2 reports even an unchanged latency, 1 reports only a change, and 0 checks nothing. A
  // tick puts the request back to 0.
  Host.Tick();
  EXPECT_EQ(Host.GetLatencyReports(), std::vector<int>{0});
  EXPECT_EQ(Host.GetLatencyCheckRequest(), 0);

  plugin.Latency = 48;
  Host.Tick();  // no request: nothing
  Host.SetLatencyCheckRequest(1);
  Host.Tick();
  EXPECT_EQ(Host.GetLatencyReports(), (std::vector<int>{0, 48}));
  EXPECT_EQ(plugin.GetLastReportedLatency(), 48);
  Host.SetLatencyCheckRequest(1);
  Host.Tick();
  EXPECT_EQ(Host.Count(ZHostCall::Latency), 2);
}

TEST_F(FacadeTest, ADelayedLatencyReportRunsOnTheTimerAndIsRetried) {
  FacadePlugin& plugin = Open(0);
  // Uses up the check that opening left behind; otherwise the next tick could report the new
  // latency by that route instead of by the countdown.
  Host.Tick();
  Host.ClearCalls();
  plugin.Latency = 100;
  plugin.CompensationReady = false;
  // The countdown is in samples: 0 is due with the next block, -1 means that none is running.
  plugin.OnLatencyChange.ExecuteImmediately(ZOnNotifyParams(nullptr));
  EXPECT_EQ(plugin.GetLatencyCountdown(), 0);

  Block();
  EXPECT_EQ(plugin.GetLatencyCountdown(), -1);
  EXPECT_EQ(Host.Count(ZHostCall::Latency), 0);  // not on the audio thread
  Host.Tick();
  EXPECT_EQ(Host.Count(ZHostCall::Latency), 0);
  EXPECT_EQ(plugin.GetLatencyCountdown(), 0);  // retried after the next block

  plugin.CompensationReady = true;
  Host.Tick();  // nothing due before a block
  EXPECT_EQ(Host.Count(ZHostCall::Latency), 0);
  Block();
  Host.Tick();
  EXPECT_EQ(Host.GetLatencyReports(), std::vector<int>{100});
  EXPECT_EQ(plugin.GetLatencyCountdown(), -1);
  EXPECT_EQ(Host.GetLatencyCheckRequest(), 1);
  EXPECT_EQ(plugin.GetOwnLatency(), 100);  // the latency delays were rebuilt

  // A continuous change waits a quarter second of samples.
  plugin.OnNotifyLatencyChangeContinuous();
  EXPECT_EQ(plugin.GetLatencyCountdown(), 12000);
  // 46 blocks of 256 take 11776 of the 12000 samples and leave 224. The next block is longer than
  // that, so the countdown ends and goes to -1.
  for (int i = 0; i < 46; ++i) Block();
  EXPECT_EQ(plugin.GetLatencyCountdown(), 12000 - 46 * 256);
  Block();
  EXPECT_EQ(plugin.GetLatencyCountdown(), -1);
}

}  // namespace
