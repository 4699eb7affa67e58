// Controller and note bindings: their value mapping on a target, the
// routing of host MIDI through queue and road to them (channels, trigger
// releases, the arpeggiator's channel Off), their stored form and their
// host parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZController.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/arp/ZArp.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"

namespace ZMIDIBindingsTests {

// Plug-in under test with two percent parameters, Cutoff and Resonance, and the arpeggiator option
// set; for each MIDI event it records the sample position and the status byte, plus Cutoff's
// value, before handing the event to the base handler.
class BindingPlugin : public TestAudioPlugin {
public:
  BindingPlugin() : TestAudioPlugin("Bindings") {
    Cutoff.SetD(this, "Cutoff", "Cutoff", "");
    Resonance.SetD(this, "Resonance", "Resonance", "");
    SetOption(OptionArpeggiator, true);
  }
  // Processed adds up the samples rendered since Block reset it; the trigger test expects
  // positions such as 1124 here, so each event is seen once the samples before it have been
  // rendered.
  void ProcessBasicPlugin(float**, float**, int samples) override { Processed += samples; }
  bool ProcessMIDIEvent(int offset, char* bytes) override {
    Seen.push_back({Processed, uint8(bytes[0])});
    // Read before the base handler runs, so each entry shows Cutoff as the earlier events left it:
    // at the trigger's release at 1124 it still holds the pressed 0.75.
    Values.push_back(Cutoff.GetParameterEdited());
    return ZAudioPlugin::ProcessMIDIEvent(offset, bytes);
  }
  ZParameterDoubleT<ZValuePercents, double> Cutoff{0.0, 1.0};
  ZParameterDoubleT<ZValuePercents, double> Resonance{0.0, 1.0};
  struct Event {
    int At;
    int Status;
    // Defaulted equality lets whole vectors of events be compared with EXPECT_EQ.
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> Seen;
  std::vector<double> Values;
  int Processed = 0;
};

// A modulator trigger as a child of the plug-in.
class Trigger : public ZMIDIProcessorBase {
public:
  // Clears the MIDI bookkeeping before the processor is attached as a child; Notes counts the
  // notes that reach it.
  Trigger() { ClearMIDI(); }
  void ProcessNote(ZMIDINoteParams&) override { ++Notes; }
  int Notes = 0;
};

class MIDIBindingsTest : public AudioPluginFixture {
protected:
  MIDIBindingsTest()
      : Plugin(Host.Open(std::make_unique<BindingPlugin>(), 48000.0)), In(1, 2, 4096), Out(1, 2, 4096) {
    // Both kinds of binding are switched on for every test of the fixture.
    Plugin.ControllerSettings.ControllersEnabled = true;
    Plugin.ControllerSettings.NoteControllersEnabled = true;
  }
  // Points binding n at Cutoff by both name and parameter index, reads it from source, maps it
  // onto value..maxValue, and clears Interpolated so the tests can read the target straight after
  // each call; the reference is returned for further settings.
  ZAudioPlugin::ZController& Bind(int n, int source, double value, double maxValue) {
    ZAudioPlugin::ZController& b = *Plugin.GetControllers()[n];
    b.Enabled.SetOn(true);
    b.TargetID = ZStringT<60>("Cutoff");
    b.TargetIndex = Plugin.GetParameterIndex(Plugin.Cutoff);
    b.SetSource(source);
    b.Value.Value.Storage.Set(value);
    b.MaxValue.Value.Storage.Set(maxValue);
    b.Interpolated = false;
    return b;
  }
  double Cutoff() { return Plugin.Cutoff.GetParameterEdited(); }
  void Block(int samples) {
    // Positions recorded in Seen count from the start of this block.
    Plugin.Processed = 0;
    Host.ProcessBlock(In.Get(), Out.Get(), samples);
  }

  ZRecordingHost Host;
  BindingPlugin& Plugin;
  ZHostBuffers In, Out;
};

TEST_F(MIDIBindingsTest, ContinuousValuesFollowTheMode) {
  struct Case {
    int Mode;
    double Value, MaxValue, Range;
    bool Invert;
    double Source, Expected;
  };
  // Each case rebinds controller 0 and feeds one source value. Mode 4 maps linearly: 0.5 gives 0.2
  // + 0.5 × (0.8 − 0.2) = 0.5, and Invert swaps the ends so 0.0 gives 0.8; mode 9 yields Value
  // itself, 0.3.
  const Case cases[] = {
      {4, 0.2, 0.8, 1.0, false, 0.0, 0.2}, {4, 0.2, 0.8, 1.0, false, 1.0, 0.8}, {4, 0.2, 0.8, 1.0, false, 0.5, 0.5},
      {4, 0.2, 0.8, 1.0, true, 0.0, 0.8},  {0, 0.9, 1.0, 1.0, false, 1.0, 1.0}, {0, 0.9, 1.0, 1.0, false, 0.0, 0.8},
      {1, 0.9, 1.0, 0.4, false, 0.5, 0.8}, {2, 0.3, 1.0, 0.5, false, 1.0, 0.8}, {3, 0.3, 1.0, 0.5, false, 1.0, 0.0},
      {9, 0.3, 1.0, 0.5, false, 1.0, 0.3},
  };
  for (const Case& c : cases) {
    ZAudioPlugin::ZController& b = Bind(0, 1, c.Value, c.MaxValue);
    b.Mode = c.Mode;
    b.Range.Value.Storage.Set(c.Range);
    b.Invert.SetOn(c.Invert);
    Plugin.ProcessMIDIController(b, c.Source, 0, 1);
    EXPECT_NEAR(Cutoff(), c.Expected, 1e-9) << c.Mode << " " << c.Source;
  }
}

TEST_F(MIDIBindingsTest, ToggleFlipsOnPresses) {
  ZAudioPlugin::ZController& b = Bind(0, 1, 0.0, 1.0);
  b.Toggle = true;
  Plugin.Cutoff.SetParameterEdited(0.0);
  std::vector<double> seen;
  // A flip needs a rise from released to pressed: 0.7 flips 0 to 1, 0.9 is still pressed, 0.2
  // releases, and 0.6 presses again and flips back to 0.
  for (double v : {0.7, 0.9, 0.2, 0.6}) {
    Plugin.ProcessMIDIController(b, v, 0, 1);
    seen.push_back(Cutoff());
  }
  EXPECT_EQ(seen, (std::vector<double>{1.0, 1.0, 1.0, 0.0}));
}

TEST_F(MIDIBindingsTest, ATriggerReleasesItself1024SamplesLater) {
  ZAudioPlugin::ZController& b = Bind(0, 1, 0.25, 0.75);
  b.Trigger = true;
  // Value 127 presses the trigger at sample 100, setting Cutoff to MaxValue 0.75; its release is
  // expected at 100 + 1024 = 1124, inside the block and ahead of the events queued for 3000 and
  // 3500.
  Host.QueueMIDI(100, 0xB0, 1, 127);
  Host.QueueMIDI(3000, 0xB0, 2, 5);  // later events of the block stay in order
  Host.QueueMIDI(3500, 0x90, 60, 100);
  Block(4096);
  using E = BindingPlugin::Event;
  EXPECT_EQ(Plugin.Seen, (std::vector<E>{{100, 0xB0}, {1124, 0xB0}, {3000, 0xB0}, {3500, 0x90}}));
  // Pressed at MaxValue until the release, which brings Value back.
  EXPECT_EQ(Plugin.Values[1], 0.75);
  EXPECT_EQ(Cutoff(), 0.25);

  // A pitch-bend source has no controller byte: the release is internal and
  // nothing extra goes out with MIDI thru.
  Plugin.Seen.clear();
  b.SetSource(ZMIDIControllerID::PitchBend);
  Plugin.SetMIDIThru(true);
  // Counts from here on cover only the pitch-bend block.
  Host.ClearCalls();
  Host.QueueMIDI(0, 0xE0, 0x7F, 0x7F);
  Block(2048);
  // The release reaches the plug-in as status 0xF9 at 1024, and only the bend itself counts as a
  // MIDI call to the host.
  EXPECT_EQ(Plugin.Seen, (std::vector<E>{{0, 0xE0}, {1024, 0xF9}}));
  EXPECT_EQ(Host.Count(ZHostCall::MIDI), 1);
  EXPECT_EQ(Cutoff(), 0.25);
}

TEST_F(MIDIBindingsTest, SingleChannelFollowsTheLastNoteOn) {
  ZAudioPlugin::ZController& b = Bind(0, 7, 0.0, 1.0);
  // Before any note-on every channel acts.
  Plugin.ProcessMIDIController(0, 0.0, 5, 7, 1.0);
  EXPECT_EQ(Cutoff(), 1.0);
  ZMIDINoteParams on;
  on.Channel = 3;
  on.Key = 60;
  on.State = 1;
  on.Velocity = 1.0;
  // A performed note-on on channel 3 makes channel 3 the one the binding listens to.
  Plugin.ProcessNotePerform(on, true);
  EXPECT_EQ(Plugin.GetLastNoteOnChannel(), 3);
  // Channel 5 is now ignored, so Cutoff keeps 1.0.
  Plugin.ProcessMIDIController(0, 0.0, 5, 7, 0.0);
  EXPECT_EQ(Cutoff(), 1.0);
  Plugin.ProcessMIDIController(0, 0.0, 3, 7, 0.0);
  EXPECT_EQ(Cutoff(), 0.0);
  // A centred bend gives 0.5 to a pitch-bend binding.
  b.SetSource(ZMIDIControllerID::PitchBend);
  // Bend 0.0 on channel 3 is the centre.
  Plugin.ProcessPitchBend(0, 0.0, 3, 0.0);
  EXPECT_EQ(Cutoff(), 0.5);
  // A main controller left unassigned (135) never reacts.
  b.SetSource(ZMIDIControllerID::Main1 + 4);
  Plugin.ProcessMIDIController(0, 0.0, 3, 7, 1.0);
  EXPECT_EQ(Cutoff(), 0.5);
}

TEST_F(MIDIBindingsTest, NoteBindingsAndHeldNotesUnderThePedal) {
  ZAudioPlugin::ZNoteController& n = *Plugin.GetNoteControllers()[0];
  n.Enabled.SetOn(true);
  n.TargetIndex = Plugin.GetParameterIndex(Plugin.Resonance);
  n.Mode = ZNoteControllerMode::OnOffAllOctaves;
  // Sends a channel 0 note-on or note-off of velocity 100; the qualified call goes straight to
  // ZMIDIProcessor's handler, past BindingPlugin's recording override.
  auto note = [&](int key, int state) {
    char bytes[4] = {char(state ? 0x90 : 0x80), char(key), 100, 0};
    Plugin.ZMIDIProcessor::ProcessMIDIEvent(0, bytes);
  };
  // In OnOffAllOctaves each of these keys sets Resonance to 1 on its note-on and to 0 on its
  // note-off, whatever value it had before.
  for (int key : {36, 60, 72}) {
    Plugin.Resonance.SetParameterEdited(0.5);
    note(key, 1);
    EXPECT_EQ(Plugin.Resonance.GetParameterEdited(), 1.0) << key;
    note(key, 0);
    EXPECT_EQ(Plugin.Resonance.GetParameterEdited(), 0.0) << key;
  }
  // A held note-off is counted when the pedal lets it go, never twice.
  n.Mode = ZNoteControllerMode::Logarithmic;
  EXPECT_EQ(Plugin.GetHeldNoteCount(), 0);
  note(69, 1);
  // Controller 64 at 127 puts the sustain pedal down, so the following note-off of 69 is held
  // rather than counted.
  char pedal[4] = {char(0xB0), 64, 127, 0};
  Plugin.ZMIDIProcessor::ProcessMIDIEvent(0, pedal);
  note(69, 0);
  EXPECT_EQ(Plugin.GetHeldNoteCount(), 1);
  // Value 0 lifts the pedal, and the held count drops back to 0.
  pedal[2] = 0;
  Plugin.ZMIDIProcessor::ProcessMIDIEvent(0, pedal);
  EXPECT_EQ(Plugin.GetHeldNoteCount(), 0);
  // Held: a bend moves the pitch binding.
  note(69, 1);
  const double before = Plugin.Resonance.GetParameterEdited();
  // A full upward bend on channel 0 while 69 sounds.
  Plugin.ProcessPitchBend(0, 0.0, 0, 1.0);
  EXPECT_GT(Plugin.Resonance.GetParameterEdited(), before);
}

TEST_F(MIDIBindingsTest, TheArpeggiatorWithChannelOffTakesHostNotesAlone) {
  ZAudioPlugin::ZArp& arp = *Plugin.GetArp();
  Trigger trigger;
  Plugin.AddChildProcessor(trigger);
  // Velocity source: a note of velocity 127 that reaches the bindings sets Cutoff to 1.0, as the
  // second half checks.
  ZAudioPlugin::ZController& b = Bind(0, ZMIDIControllerID::Velocity, 0.0, 1.0);
  Plugin.Cutoff.SetParameterEdited(0.0);
  arp.Enabled.SetOn(true);
  char on[4] = {char(0x90), 60, 127, 0};
  // With the channel left Off, the note goes to the arpeggiator alone: neither the child trigger
  // nor the velocity binding sees it.
  Plugin.ZMIDIProcessor::ProcessMIDIEvent(0, on);
  EXPECT_EQ(trigger.Notes, 0);
  EXPECT_EQ(Cutoff(), 0.0);
  EXPECT_EQ(arp.GetHeldCount(60), 1);
  // With a channel, host notes pass through as well.
  arp.Channel.Value.Storage.Set(2);
  on[1] = 62;
  Plugin.ZMIDIProcessor::ProcessMIDIEvent(0, on);
  EXPECT_EQ(trigger.Notes, 1);
  EXPECT_EQ(Cutoff(), 1.0);
  EXPECT_EQ(arp.GetHeldCount(62), 1);
  (void)b;
  // Detaches the child before the local trigger is destroyed at the end of the test.
  Plugin.RemoveChildProcessor(trigger);
}

TEST(MIDIBindingsStore, ControllerBindingsRoundTripAndClampTheirSource) {
  ZRecordingHost host;
  BindingPlugin& plugin = host.Open(std::make_unique<BindingPlugin>(), 48000.0);
  ZAudioPlugin::ZController& b = *plugin.GetControllers()[2];
  // Parameter names number the bindings from 1, so binding 2 is "3 Range".
  EXPECT_EQ(U16(b.Range.GetParameterName(false)), u"3 Range");
  ZXmlItem item(ZStringT<60>("Controller2"));
  {
    ZXmlStore save(item, ZXmlStore::Saving);
    b.Enabled.SetOn(true);
    b.Store(save);  // undefined: only "Enabled"
    EXPECT_EQ(item.GetAttributes().GetCount(), 1);
    b.TargetID = ZStringT<60>("Resonance");
    b.SetSource(ZMIDIControllerID::Main1 + 1);
    // The second Store into the same item adds the target, source, mode and trigger.
    b.Mode = 2;
    b.Trigger = true;
    b.Store(save);
  }
  // Loading into a different binding shows that the values come from the item.
  ZAudioPlugin::ZController& back = *plugin.GetControllers()[3];
  ZXmlStore load(item, 0);
  back.Store(load);
  // TargetIndex is looked up from the stored target name, Resonance.
  EXPECT_EQ(back.TargetIndex, plugin.GetParameterIndex(plugin.Resonance));
  EXPECT_EQ(back.GetSource(), ZMIDIControllerID::Main1 + 1);
  EXPECT_EQ(back.Mode, 2);
  EXPECT_TRUE(back.Trigger);
  EXPECT_TRUE(back.Interpolated);
  // A stored source outside the accepted range, too high or negative, loads as source 1.
  for (int bad : {151, -1, 1000}) {
    item.SetAttribute(ZStringAndHashT<24>("Controller"), ZVariant(bad));
    back.Store(load);
    EXPECT_EQ(back.GetSource(), 1) << bad;
  }
}

TEST(MIDIBindingsStore, NoteBindingModesAndPitchMapping) {
  ZRecordingHost host;
  BindingPlugin& plugin = host.Open(std::make_unique<BindingPlugin>(), 48000.0);
  ZAudioPlugin::ZNoteController& n = *plugin.GetNoteControllers()[0];
  ZXmlItem item(ZStringT<60>("NoteController0"));
  item.SetAttribute(ZStringAndHashT<24>("ParameterName"), ZVariant(ZStringT<60>("Cutoff")));
  struct Case {
    const char* Mode;  // null: absent
    int Logarithmic;   // -1: absent
    int Expected;
  };
  // Mode text is matched without regard to case, and unknown text gives 0; without a Mode, the
  // Logarithmic attribute decides: absent gives 2 and 0 gives 1.
  const Case cases[] = {{"Velocity (on)", -1, 8}, {"velocity (ON)", -1, 8}, {"Nonsense", -1, 0},
                        {nullptr, -1, 2},         {nullptr, 0, 1},          {"Key", 1, 2}};
  for (const Case& c : cases) {
    // A fresh item per case, so no attribute of an earlier case carries over.
    ZXmlItem copy(ZStringT<60>("NoteController0"));
    copy.SetAttribute(ZStringAndHashT<24>("ParameterName"), ZVariant(ZStringT<60>("Cutoff")));
    if (c.Mode) copy.SetAttribute(ZStringAndHashT<24>("Mode"), ZVariant(ZStringT<60>(c.Mode)));
    if (c.Logarithmic >= 0) copy.SetAttribute(ZStringAndHashT<24>("Logarithmic"), ZVariant(c.Logarithmic));
    ZXmlStore load(copy, 0);
    n.Store(load);
    EXPECT_EQ(n.Mode, c.Expected) << (c.Mode ? c.Mode : "-");
  }
  // Back to the undefined settings before GetValue is checked.
  n.SetUndefined();
  double v = -1;
  // Logarithmic, full range: A 440 Hz sits at log10(22) / 3.
  ASSERT_TRUE(n.GetValue(69, 0.0, v));
  EXPECT_NEAR(v, std::log10(22.0) / 3.0, 1e-12);
  n.Mode = ZNoteControllerMode::Key;
  n.NoteMin = 36;
  n.NoteMax = 84;
  // Key mode over 36..84: key 60 gives (60 − 36) / (84 − 36) = 24 / 48 = 0.5.
  ASSERT_TRUE(n.GetValue(60, 0.0, v));
  EXPECT_DOUBLE_EQ(v, 0.5);
  // Key 30 lies below NoteMin and is refused unless OutsideRangeAllowed is set, which then gives
  // the bottom end, 0.
  EXPECT_FALSE(n.GetValue(30, 0.0, v));
  n.OutsideRangeAllowed = true;
  ASSERT_TRUE(n.GetValue(30, 0.0, v));
  EXPECT_EQ(v, 0.0);
  // Equal ends: 0 at or below, 1 above, never NaN.
  n.NoteMin = n.NoteMax = 60;
  for (int mode : {0, 1, 2}) {
    n.Mode = mode;
    ASSERT_TRUE(n.GetValue(60, 0.0, v));
    EXPECT_EQ(v, 0.0) << mode;
    ASSERT_TRUE(n.GetValue(61, 0.0, v));
    EXPECT_EQ(v, 1.0) << mode;
  }
}

TEST(MIDIBindingsHost, OnlyTheFirst32OfEachKindBecomeHostParameters) {
  struct Many : BindingPlugin {
    // Forty of each kind: controllers and note controllers share the count, as the asserts below
    // show.
    Many() { SetControllerCount(40); }
  };
  ZRecordingHost host;
  Many& plugin = host.Open(std::make_unique<Many>(), 48000.0);
  ASSERT_EQ(plugin.GetControllers().GetCount(), 40);
  ASSERT_EQ(plugin.GetNoteControllers().GetCount(), 40);
  // Index 31, the 32nd, has a host parameter; index 32 gets a negative index.
  EXPECT_GE(plugin.GetParameterIndex(plugin.GetControllers()[31]->Controller), 0);
  EXPECT_LT(plugin.GetParameterIndex(plugin.GetControllers()[32]->Enabled), 0);
  EXPECT_GE(plugin.GetParameterIndex(plugin.GetNoteControllers()[31]->Shift), 0);
  EXPECT_LT(plugin.GetParameterIndex(plugin.GetNoteControllers()[32]->Shift), 0);
  // Host parameter names keep the numbering from 1: controller 0 is "1 Range".
  EXPECT_EQ(U16(plugin.GetParameter(plugin.GetParameterIndex(plugin.GetControllers()[0]->Range))->GetParameterName(false)),
            u"1 Range");
}

}  // namespace ZMIDIBindingsTests
