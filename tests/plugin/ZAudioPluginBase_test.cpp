// The plug-in base object: construction, bus names, set-up, meters, shared
// data, notification handlers and the parameter-set change road.
#include "plugin/ZAudioPluginBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gui/ZControl.h"
#include "plugin/ZParameter.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

namespace {

// Parameter stub whose values are plain fields. InitializeByEdited copies Edited into Processing,
// and the two counters show how often the plug-in copied values to previous and set up the
// interface.
class BaseParam : public ZParameterWithGUI {
public:
  BaseParam(ZPlugin* plugin, const char* name) { Initialize(plugin, ZStringT<4>(name), ZStringT<4>(), ZStringT<60>()); }
  double GetParameterEdited() override { return Edited; }
  double GetParameterProcessing() override { return Processing; }
  void InitializeByEdited() override { Processing = Edited; }
  void CopyValueToPrevious() override { ++Copies; }
  void SetupGUI() override { ++SetupGUIs; }
  double Edited = 0;
  double Processing = 0;
  int Copies = 0;
  int SetupGUIs = 0;
};

// Plug-in stub that counts PrepareGUI and DestroyVoices calls and records each ProgramChange pair,
// so tests can see which hooks the base ran.
class BasePlugin : public ZAudioPluginBase {
public:
  explicit BasePlugin(const ZPluginCreateParams& params = ZPluginCreateParams()) : ZAudioPluginBase(params) {}
  void LoadUpdate() override {}
  void LoadUpdateGUI() override {}
  void PrepareGUI() override { ++PrepareGUIs; }
  void DestroyVoices() override { ++VoicesDestroyed; }
  void ProgramChange(int low, int high) override { Programs.push_back({low, high}); }
  // Forwards to the base unchanged so the test can call it directly.
  void ProcessProgramChange(int offset, double position, char channel, char program) override {
    ZAudioPluginBase::ProcessProgramChange(offset, position, channel, program);
  }
  int PrepareGUIs = 0;
  int VoicesDestroyed = 0;
  std::vector<std::pair<int, int>> Programs;
};

// A bare control whose enabled state the undo set-up writes.
class ButtonControl : public ZControl {};

class AudioPluginBaseTest : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
};

TEST_F(AudioPluginBaseTest, ConstructionTakesTheCreationParameters) {
  ZPluginCreateParams params;
  params.Name = "Vandrell";
  params.Text = "Second";
  BasePlugin plugin(params);
  EXPECT_EQ(U16(plugin.GetPluginID()), u"Vandrell");
  EXPECT_EQ(U16(plugin.GetPluginNameVisual()), u"Vandrell");
  EXPECT_EQ(U16(plugin.GetPluginText()), u"Second");
  // No preset is chosen at first, so the preset name is empty.
  EXPECT_EQ(U16(plugin.GetCurrentPresetName()), u"");
  // Setting the identifier later replaces both the identifier and the text.
  plugin.InitializePluginID(ZStringT<60>("Other"), ZStringT<60>("Text"));
  EXPECT_EQ(U16(plugin.GetPluginID()), u"Other");
  EXPECT_EQ(U16(plugin.GetPluginText()), u"Text");

  EXPECT_EQ(plugin.GetFlags(), ZPlugin::InitialFlags);
  // A fresh plug-in has only the parameter-list bit and bit 1 set.
  EXPECT_EQ(plugin.GetStatus(), ZAudioPluginBase::StatusParameterListEnabled | ZAudioPluginBase::StatusBit1);
  EXPECT_EQ(plugin.GetChannelCount(), 1);
  EXPECT_EQ(plugin.GetInputBusCount(), 1);
  EXPECT_EQ(plugin.GetCurrentOutputBusCount(), 1);
  // The shared data starts as the plug-in's own, with the plug-in itself as its MIDI output.
  EXPECT_EQ(plugin.GetShared().MIDIOut, static_cast<ZMIDIOutBase*>(&plugin));
  EXPECT_EQ(&plugin.GetShared(), &plugin.GetOwnShared());
  EXPECT_EQ(plugin.GetLatency(), 0);
  EXPECT_EQ(plugin.GetTailSamples(), -1);
  // The meter coefficients stay zero until Setup_Locked derives them from the sample rate.
  EXPECT_EQ(plugin.GetMeterDecay(), 0.0);
  EXPECT_EQ(plugin.GetMeterFall(), 0.0);
  EXPECT_FALSE(plugin.IsUndoEnabled());
  EXPECT_EQ(plugin.GetPluginInterface(), nullptr);
  EXPECT_EQ(plugin.GetAutomatonCount(), 0);
  EXPECT_FALSE(plugin.TrackColor.R || plugin.TrackColor.G || plugin.TrackColor.B || plugin.TrackColor.A);
}

TEST_F(AudioPluginBaseTest, LocksCanBecomeReaderWriterLocks) {
  BasePlugin plugin;
  plugin.UseReaderWriterLocks();
  // After UseReaderWriterLocks, both the state and processing locks let an entry with second
  // argument 0 be held twice at once. An entry with 1 succeeds once both holds are left.
  for (ZSynchronizer* lock : {&plugin.GetStateLock(), &plugin.GetProcessingLock()}) {
    ASSERT_TRUE(lock->Enter(false, 0, false));
    ASSERT_TRUE(lock->Enter(false, 0, false));  // shared twice
    lock->Exit(0);
    lock->Exit(0);
    ASSERT_TRUE(lock->Enter(false, 1, false));
    lock->Exit(1);
  }
}

TEST_F(AudioPluginBaseTest, BusNames) {
  struct Case {
    int Inputs;
    int Outputs;
    int Bus;
    const char16_t* In;
    const char16_t* Out;
  };
  // A single bus of a kind gets the plain name whatever the index asked for. Two inputs are In and
  // Sidechain, three inputs are numbered, and two or more outputs are numbered from 1.
  const Case cases[] = {
      {1, 1, 0, u"In", u"Out"},       {1, 1, 1, u"In", u"Out"},     {2, 2, 0, u"In", u"Out 1"},
      {2, 2, 1, u"Sidechain", u"Out 2"}, {3, 0, 2, u"In 3", u"Out"}, {0, 3, 0, u"In 1", u"Out 1"},
  };
  for (const Case& c : cases) {
    BasePlugin plugin;
    plugin.SetBusCounts(c.Inputs, c.Outputs);
    EXPECT_EQ(U16(plugin.GetInputBusName(c.Bus)), c.In) << c.Inputs << " " << c.Bus;
    EXPECT_EQ(U16(plugin.GetOutputBusName(c.Bus)), c.Out) << c.Outputs << " " << c.Bus;
  }
}

// --- Set-up ------------------------------------------------------------------------------

TEST_F(AudioPluginBaseTest, SetupComputesMeterCoefficientsAndQueuesTheInterfaceOnce) {
  BasePlugin plugin;
  BaseParam p(&plugin, "P");
  plugin.InitializeParameters(1);
  p.Edited = 0.5;
  plugin.SetProcessingSampleRate(48000);
  // Cleared first so the later check proves that Setup_Locked marks a change.
  plugin.ClearChangePending();
  plugin.Setup_Locked();
  // Run twice: values are copied to previous on each run, yet the interface preparation runs only
  // once after draining.
  plugin.Setup_Locked();
  // Per sample, a volume meter decays by e^(-1/rate) and a gain meter falls 40/rate dB. That is a
  // factor of e and 40 dB per second at any rate.
  EXPECT_EQ(plugin.GetMeterDecay(), std::exp(-1.0 / 48000));
  EXPECT_EQ(plugin.GetMeterFall(), 40.0 / 48000);
  // Set-up fills each processing value from its edited value.
  EXPECT_EQ(p.Processing, 0.5);
  EXPECT_EQ(p.Copies, 2);
  EXPECT_TRUE(plugin.IsChangePending());
  // Set-up resets the transport cache to tempo -1 and numerator 4.
  EXPECT_EQ(plugin.GetTransportCache().Tempo, -1.0);
  EXPECT_EQ(plugin.GetTransportCache().Numerator, 4);
  // Interface preparation waits for the queue to drain, and it also sets up each parameter's
  // interface.
  EXPECT_EQ(plugin.PrepareGUIs, 0);
  ZTestDrainUi();
  EXPECT_EQ(plugin.PrepareGUIs, 1);
  EXPECT_EQ(p.SetupGUIs, 1);

  // A zero rate leaves both coefficients at 0.
  plugin.SetProcessingSampleRate(0);
  plugin.Setup_Locked();
  EXPECT_EQ(plugin.GetMeterDecay(), 0.0);
  EXPECT_EQ(plugin.GetMeterFall(), 0.0);
}

TEST_F(AudioPluginBaseTest, SetupGUIEnablesTheUndoButtons) {
  struct Case {
    int Items;
    int Position;
    bool Undo;
    bool Redo;
  };
  // Each row pairs an item count and position with the expected button states. Redo is on in
  // exactly the rows where Position is below the item count.
  const Case cases[] = {
      {0, 0, false, false}, {1, 1, true, false}, {2, 1, false, true}, {2, 2, true, false}, {3, 2, true, true},
  };
  for (const Case& c : cases) {
    BasePlugin plugin;
    ButtonControl undo, redo;
    auto& list = plugin.GetUndoList();
    for (int i = 0; i < c.Items; ++i) list.Items.Add(new ZAudioPluginBase::ZUndoItem(ZAudioPluginBase::UndoParameters));
    list.Position = c.Position;
    list.UndoControl = &undo;
    list.RedoControl = &redo;
    plugin.SetupGUI();
    EXPECT_EQ(undo.IsEnabled(), c.Undo) << c.Items << " " << c.Position;
    EXPECT_EQ(redo.IsEnabled(), c.Redo) << c.Items << " " << c.Position;
  }
}

// --- Meters -----------------------------------------------------------------------------------

TEST_F(AudioPluginBaseTest, MetersDecayFallAndRecover) {
  const double rate = 48000;
  // d is the per-sample decay factor and f the per-sample fall in dB, as set-up computes them at
  // 48 kHz.
  const double d = std::exp(-1.0 / rate), f = 40.0 / rate;
  const int second = int(rate);
  // A volume meter decays to old * d^n, never below its minimum.
  EXPECT_NEAR(ZAudioPluginBase::MeterVolume(1.0, 0.1, second, d, 0, 2), std::exp(-1.0), 1e-12);
  // One sample from 1.0 leaves exactly d, and a higher reading of 1.5 replaces the meter at once.
  EXPECT_EQ(ZAudioPluginBase::MeterVolume(1.0, 0.1, 1, d, 0, 2), d);
  EXPECT_EQ(ZAudioPluginBase::MeterVolume(1.0, 1.5, 1, d, 0, 2), 1.5);
  // Ten seconds would leave 0.5 · e^-10 ≈ 0.0000227, so the minimum 0.2 holds instead.
  EXPECT_EQ(ZAudioPluginBase::MeterVolume(0.5, 0.1, second * 10, d, 0.2, 2), 0.2);
  // A gain meter falls 40 dB per second.
  EXPECT_NEAR(ZAudioPluginBase::MeterGain(-10, -60, second, f, -100, 10), -50, 1e-9);
  EXPECT_EQ(ZAudioPluginBase::MeterGain(-10, -5, second, f, -100, 10), -5);
  EXPECT_EQ(ZAudioPluginBase::MeterGain(-10, -60, second, 0.0, -100, 10), -10);  // before set-up
  // A gain-reduction meter recovers towards 0 dB by e per second (linear).
  const double recovered = ZAudioPluginBase::MeterGainReduction(-6, 1.0, second, d, -100, 0);
  // -6 dB is about 0.501 linear, a gap of 0.499 to 1. After one second the gap shrinks by e to
  // 0.184, leaving 0.816, about -1.76 dB.
  const double expected = 20 * std::log10(1 - std::exp(-1.0) * (1 - std::pow(10, -6 / 20.0)));
  EXPECT_NEAR(recovered, expected, 1e-9);
  EXPECT_NEAR(ZAudioPluginBase::MeterGainReduction(0, 0.5, 1, d, -100, 0), 20 * std::log10(0.5), 1e-9);
  // 20 · log10(1e-10) = -200 dB, which lies above the -1000 minimum.
  EXPECT_NEAR(ZAudioPluginBase::MeterGainReduction(0, 0.0, 1, d, -1000, 0), -200, 1e-9);  // floor of 1e-10
  // An inverted range yields its minimum.
  EXPECT_EQ(ZAudioPluginBase::MeterGain(-10, -5, 1, f, 3, -3), 3);
}

// --- Shared data and notifications -----------------------------------------------------------

TEST_F(AudioPluginBaseTest, FeedbackStateIsCreatedOnceForEveryPluginSharingTheData) {
  BasePlugin parent, child;
  // The child takes the parent's shared data, so its InitFeedback creates the state there. The
  // parent's later call finds that state and keeps it, and the child's own shared data never gets
  // one.
  child.SetShared(parent.GetShared());
  child.InitFeedback();
  ZPluginFeedbackState* state = parent.GetShared().Feedback.get();
  ASSERT_NE(state, nullptr);
  parent.InitFeedback();
  EXPECT_EQ(parent.GetShared().Feedback.get(), state);
  for (const auto& channel : state->Channels) EXPECT_EQ(channel.Count, 0);
  EXPECT_EQ(child.GetOwnShared().Feedback, nullptr);
}

TEST_F(AudioPluginBaseTest, ProgramChangesSplitTheItemAndStayOffByDefault) {
  BasePlugin plugin;
  // 3 · 256 + 5 = 773 splits into low byte 5 and high part 3. -1 gives low byte 255 and high part
  // -1.
  ZOnItemParams<int> item(3 * 256 + 5);
  plugin.OnProgramChangeHandler(item);
  ZOnItemParams<int> negative(-1);
  plugin.OnProgramChangeHandler(negative);
  EXPECT_EQ(plugin.Programs, (std::vector<std::pair<int, int>>{{5, 3}, {255, -1}}));
  plugin.ProcessProgramChange(0, 0.0, 2, 7);  // the program-change switch is off
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), 0);
  // Panic asks for final values by setting a status bit.
  plugin.OnPanic.ExecuteImmediately(ZOnNotifyParams());
  EXPECT_NE(plugin.GetStatus() & ZAudioPluginBase::StatusFinalValuesRequest, 0);
}

TEST_F(AudioPluginBaseTest, DestroyPluginForgetsTheParameters) {
  BasePlugin plugin;
  BaseParam p(&plugin, "P");
  plugin.InitializeParameters(1);
  // Destroying empties the parameter list and the registry, and removes the plug-in's handler from
  // the parameter's change event.
  plugin.DestroyPlugin();
  EXPECT_EQ(plugin.GetParameterList().GetCount(), 0);
  EXPECT_EQ(plugin.GetAutomatonCount(), 0);
  EXPECT_EQ(p.OnChangeEdited.GetHandlerCount(), 0);
}

// --- Parameter-set changes ---------------------------------------------------------------------

TEST_F(AudioPluginBaseTest, ParameterSetChangesClearAndRebuildTheRegistry) {
  BasePlugin plugin;
  BaseParam a(&plugin, "A");
  plugin.InitializeParameters(1);
  // The set-change event clears the registry and destroys voices. The after event then rebuilds
  // the registry with both parameters, including the one made in between.
  plugin.OnParameterSetChange.ExecuteImmediately(ZOnNotifyParams());
  EXPECT_EQ(plugin.GetAutomatonCount(), 0);
  EXPECT_EQ(plugin.VoicesDestroyed, 1);
  BaseParam b(&plugin, "B");
  plugin.OnParameterSetChangeAfter.ExecuteImmediately(ZOnNotifyParams());
  EXPECT_EQ(plugin.GetAutomatonCount(), 2);
}

TEST_F(AudioPluginBaseTest, SuppressionGuardRebuildsOnceAtTheOutermostEnd) {
  BasePlugin plugin;
  BaseParam a(&plugin, "A");
  plugin.InitializeParameters(1);
  {
    // Nested guards defer the rebuild: the inner end leaves the plug-in still suppressing, and
    // only the outer end rebuilds, once.
    ZAudioPluginAvoidInitializeParameters outer(&plugin);
    {
      ZAudioPluginAvoidInitializeParameters inner(&plugin);
      plugin.OnParameterSetChange.ExecuteImmediately(ZOnNotifyParams());
      plugin.OnParameterSetChangeAfter.ExecuteImmediately(ZOnNotifyParams());
    }
    EXPECT_TRUE(plugin.IsAvoidingInitializeParameters());
    EXPECT_EQ(plugin.GetAutomatonCount(), 0);
  }
  EXPECT_FALSE(plugin.IsAvoidingInitializeParameters());
  EXPECT_EQ(plugin.GetAutomatonCount(), 1);
  ZAudioPluginAvoidInitializeParameters none(nullptr);  // nothing to guard
}

TEST_F(AudioPluginBaseTest, HostedPluginChangesRebuildTheParentUnlessItSuppresses) {
  BasePlugin parent, child;
  BaseParam p(&parent, "P"), c(&child, "C");
  // The parent listens for the child's after event, so a child rebuild also rebuilds the parent.
  child.OnParameterSetChangeAfter.Add(&parent, &ZAudioPluginBase::OnParameterSetChangeAfterSubPluginHandler);
  parent.InitializeParameters(1);
  child.InitializeParameters(1);
  parent.ClearParameters();
  child.ClearParameters();
  {
    ZAudioPluginAvoidInitializeParameters guard(&parent);
    // While the parent is guarded, only the child rebuilds; the parent's rebuild waits for the
    // guard's end.
    child.OnParameterSetChangeAfter.ExecuteImmediately(ZOnNotifyParams());
    EXPECT_EQ(child.GetAutomatonCount(), 1);
    EXPECT_EQ(parent.GetAutomatonCount(), 0);
  }
  EXPECT_EQ(parent.GetAutomatonCount(), 1);  // rebuilt by the guard
  parent.ClearParameters();
  child.ClearParameters();
  // Without a guard, the child's after event rebuilds the parent straight away.
  child.OnParameterSetChangeAfter.ExecuteImmediately(ZOnNotifyParams());
  EXPECT_EQ(parent.GetAutomatonCount(), 1);
}

}  // namespace
