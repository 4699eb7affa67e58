/*
 * Checks the host tempo sync, which turns a note length index, a note type and optional count and
 * modify settings into NoteLengthValue, the number of such notes per whole note. From the host
 * tempo it derives a cycle rate per sample, a cycle length in samples and, while playing with a
 * known song position, a phase. Update has to run after the settings change for NoteLengthValue to
 * follow them. The options decide which of the phase, count and modify parameters InitParameters
 * creates, how many columns the group uses, and which attributes Store writes and reads, with
 * defaults left out and loaded values clamped.
 */
#include "plugin/ZAudioPluginHostSync.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "support/ZStringTest.h"
#include "support/ZXmlDocumentTest.h"
#include "support/ZTestRegistryPlugin.h"

namespace {

using TestPlugin = ZTestRegistryPlugin;

// Builds a host transport state; only playing sets the Playing flag, and the tests pass -1 as the
// position when no song position is known.
ZMIDIState Transport(double tempo, double position = -1, bool playing = false) {
  ZMIDIState state;
  state.Tempo = tempo;
  state.SongPosition = position;
  state.Flags = playing ? uint32(ZMIDIState::Playing) : 0u;
  return state;
}

// Index of a length name.
int LengthIndex(const char* name) {
  // Linear search of the length names, returning -1 when none matches.
  for (int i = 0; i < ZAudioPluginHostSync::NoteLengthCount; ++i)
    if (std::string(ZAudioPluginHostSync::NoteLengthNames[i]) == name) return i;
  return -1;
}

// A sync with its parameters set up, switched on, at the given length, type
// and options.
struct Sync : ZAudioPluginHostSync {
  // Sets up the parameters without a plug-in. Update then runs after the direct storage writes so
  // that NoteLengthValue reflects them.
  explicit Sync(uint8 options = OptionPhase, const char* length = "1 / 4", int type = 0) {
    Options = options;
    InitParameters(nullptr);
    Enabled.SetOn(true);
    Length.Value.Storage.Set(LengthIndex(length));
    Type.Value.Storage.Set(type);
    Update();
  }
};

// The cycle length in seconds that Process reports.
double CycleSeconds(const ZAudioPluginHostSync& sync, double tempo) {
  double phase = 0, rate = 0;
  sync.Process(Transport(tempo), phase, rate, 44100);
  // The rate is cycles per sample, so 1 / (rate · 44100) is seconds per cycle. For a quarter at
  // 120 bpm that is 22050 / 44100 = 0.5 s.
  return 1 / (rate * 44100);
}

}  // namespace

TEST(HostSync, NoteLengthTables) {
  for (int i = 0; i < ZAudioPluginHostSync::NoteLengthCount; ++i)
    EXPECT_EQ(ZAudioPluginHostSync::NoteLengthValues[i], std::ldexp(1.0, i - 7)) << i;
  EXPECT_STREQ(ZAudioPluginHostSync::NoteLengthNames[9], "1 / 4");
  EXPECT_STREQ(ZAudioPluginHostSync::NoteLengthNamesDoubleSpeed[9], "1 / 8");
  EXPECT_STREQ(ZAudioPluginHostSync::NoteLengthNamesDoubleSpeed[14], "1 / 256");
  EXPECT_STREQ(ZAudioPluginHostSync::NoteTypeNames[2], "Dotted");
}

TEST(HostSync, QuarterStraightAt120) {
  Sync sync;
  EXPECT_EQ(sync.NoteLengthValue, 4);
  // 44100 · 240 / (tempo · NoteLengthValue) = 44100 · 240 / 480 = 22050 samples, where 240 is four
  // quarters of 60 seconds.
  EXPECT_EQ(sync.ProcessNoPhase(Transport(120), 44100), 22050);
  double phase = 7, rate = 0;
  sync.Process(Transport(120), phase, rate, 44100);
  EXPECT_DOUBLE_EQ(rate, 1.0 / 22050);
  EXPECT_EQ(phase, 7);  // not playing: the phase stays
}

TEST(HostSync, NoteTypesCountAndModify) {
  struct Case {
    const char* what;
    uint8 options;
    int type;
    int count;
    double modify;
    double value;
    double secondsAt160;
  };
  // Cycle seconds are 240 / (tempo · value); triplets give 240 / (160 · 6) = 0.25. Dotted makes
  // the value 16/3 and tuplets 5. A count of 3 divides the value by 3, and modify 1.5 divides it
  // by 1.5.
  const Case cases[] = {
      {"triplets", 0, 1, 1, 1, 6, 0.25},
      {"dotted", 0, 2, 1, 1, 16.0 / 3, 0.28125},
      {"tuplets", 0, 3, 1, 1, 5, 0.3},
      {"three quarters", ZAudioPluginHostSync::OptionCount, 0, 3, 1, 4.0 / 3, 1.125},
      {"modify 1.5", ZAudioPluginHostSync::OptionModify, 0, 1, 1.5, 4 / 1.5, 0.5625},
  };
  for (const Case& c : cases) {
    Sync sync(c.options, "1 / 4", c.type);
    sync.Count.Value.Storage.Set(c.count);
    // Modify is set through its normalised ratio, so the stored value comes back through the range
    // mapping.
    sync.Modify.SetParameterProcessing(sync.Modify.Value.ValueToRatio(c.modify));
    sync.Update();
    EXPECT_NEAR(sync.NoteLengthValue, c.value, 1e-12) << c.what;
    EXPECT_NEAR(CycleSeconds(sync, 160), c.secondsAt160, 1e-12) << c.what;
  }
  // Without their options the count and modify settings do nothing.
  Sync plain(0);
  plain.Count.Value.Storage.Set(3);
  plain.Update();
  EXPECT_EQ(plain.NoteLengthValue, 4);
  // Dotted at 160 bpm in samples at 44.1 kHz: 12403.125 truncated.
  EXPECT_EQ(Sync(0, "1 / 4", 2).ProcessNoPhase(Transport(160), 44100), 12403);
}

TEST(HostSync, PhaseFollowsTheSongPositionWhilePlaying) {
  Sync sync(ZAudioPluginHostSync::OptionPhase, "1 / 8");
  // The phase parameter starts at 0.25, which Process adds as an offset.
  EXPECT_EQ(sync.GetPhase(), 0.25);
  double phase = -1, rate = 0;
  // Song position 6 at an eighth note gives 6 · 8 / 4 = 12 cycles, plus the 0.25 offset.
  sync.Process(Transport(120, 6, true), phase, rate, 48000);
  EXPECT_DOUBLE_EQ(phase, 12.25);
  EXPECT_DOUBLE_EQ(rate, 120.0 * 8 / (48000 * 240));

  // No song position: the rate is set, the phase stays.
  phase = -1;
  rate = 0;
  sync.Process(Transport(90, -1, true), phase, rate, 48000);
  EXPECT_EQ(phase, -1);
  EXPECT_DOUBLE_EQ(rate, 90.0 * 8 / (48000 * 240));

  // Without the phase option no offset is added.
  Sync noPhase(0, "1 / 8");
  EXPECT_EQ(noPhase.GetPhase(), 0);
  noPhase.Process(Transport(120, 6, true), phase, rate, 48000);
  EXPECT_DOUBLE_EQ(phase, 12);
}

TEST(HostSync, NothingWithoutSwitchOrTempo) {
  Sync sync;
  // A tempo of -1 or 0 counts as no tempo: no length, and Process leaves phase and rate alone.
  for (double tempo : {-1.0, 0.0}) EXPECT_EQ(sync.ProcessNoPhase(Transport(tempo), 44100), 0) << tempo;
  double phase = 3, rate = 5;
  sync.Process(Transport(-1, 4, true), phase, rate, 44100);
  EXPECT_EQ(phase, 3);
  EXPECT_EQ(rate, 5);

  sync.Enabled.SetOn(false);
  EXPECT_EQ(sync.ProcessNoPhase(Transport(120), 44100), 0);
  sync.Process(Transport(120, 4, true), phase, rate, 44100);
  EXPECT_EQ(phase, 3);
  EXPECT_EQ(rate, 5);

  // A tempo so small that the length leaves the int range saturates.
  sync.Enabled.SetOn(true);
  EXPECT_EQ(sync.ProcessNoPhase(Transport(1e-300), 44100), INT_MAX);
}

TEST(HostSync, ParametersAndTexts) {
  TestPlugin plugin;
  ZAudioPluginHostSync sync;
  sync.Options = ZAudioPluginHostSync::OptionPhase | ZAudioPluginHostSync::OptionCount;
  // With a plug-in, InitParameters adds its parameters to the plug-in's list; modify is absent
  // because its option is off.
  sync.InitParameters(&plugin);

  // Group, length, type, phase, count, in this order.
  ASSERT_EQ(plugin.GetParameterList().GetCount(), 5);
  EXPECT_EQ(plugin.GetParameterList()[0], &sync.Enabled);
  EXPECT_EQ(plugin.GetParameterList()[4], &sync.Count);

  EXPECT_EQ(U16(sync.Enabled.GetName()), u"Synchronization");
  EXPECT_EQ(U16(sync.Enabled.GetShortName()), u"Sync");
  EXPECT_EQ(U16(sync.Enabled.GetIdentifier()), u"sync");
  EXPECT_FALSE(sync.Enabled.IsOn());
  EXPECT_TRUE(sync.Enabled.GetGroupSetting(ZParameterGroup::HasSwitch));
  EXPECT_EQ(sync.Enabled.GetColumns(), 2);  // two options: an even count

  EXPECT_EQ(U16(sync.Length.GetIdentifier()), u"synclength__");
  // A fresh length sits at index 9, "1 / 4", and offers 15 values spanning 2^-7 to 2^7.
  EXPECT_EQ(sync.Length.GetIndex(), 9);
  EXPECT_EQ(U16(sync.Length.GetParameterValueText()), u"1 / 4");
  EXPECT_EQ(sync.Length.GetParameterValueCount(), 15);
  EXPECT_EQ(U16(sync.Type.GetIdentifier()), u"synctype");
  EXPECT_EQ(U16(sync.Type.GetParameterValueText()), u"Straight");
  EXPECT_EQ(U16(sync.Type.GetHelpMessage()),
            u"<name>Type</name> defines the note type, such as straight notes or triplets, to be used. Together "
            u"the <reference>Length</reference> and <reference>Type</reference> determine the actual time/delay. "
            u"<p><example>Example: '1/4 Straight' at 120 bpm = a delay of 500 ms, '1/4 Triplet' at 160 bpm = a "
            u"delay of 281.25 ms.</example>");

  EXPECT_EQ(U16(sync.Phase.GetIdentifier()), u"syncphase");
  // Phase starts at 0.25 in both the edited and the processing value.
  EXPECT_EQ(sync.Phase.GetEditedValue(), 0.25);
  EXPECT_EQ(sync.Phase.GetProcessingValue(), 0.25);
  EXPECT_EQ(U16(sync.Count.GetIdentifier()), u"synccount");
  EXPECT_EQ(sync.Count.GetInt(), 1);
  EXPECT_EQ(sync.Count.Value.Max, 64);
  EXPECT_EQ(sync.Count.GetVersion(), 110300);
  EXPECT_EQ(U16(sync.Count.GetHelpMessage()),
            u"<name>Count</name> defines the number of the units, hence multiplies of the sync length.");
}

TEST(HostSync, SuffixModifyAndDoubleSpeedNames) {
  ZAudioPluginHostSync sync;
  // The suffix joins the name after a space and every identifier directly.
  sync.Suffix = "2";
  sync.Options = ZAudioPluginHostSync::OptionCount | ZAudioPluginHostSync::OptionModify |
                 ZAudioPluginHostSync::OptionDoubleSpeedNames;
  sync.InitParameters(nullptr);
  EXPECT_EQ(U16(sync.Enabled.GetName()), u"Synchronization 2");
  EXPECT_EQ(U16(sync.Enabled.GetIdentifier()), u"sync2");
  EXPECT_EQ(U16(sync.Length.GetIdentifier()), u"synclength__2");
  EXPECT_EQ(U16(sync.Modify.GetIdentifier()), u"syncmodify2");
  // With double-speed names, index 9 reads "1 / 8".
  EXPECT_EQ(U16(sync.Length.GetParameterValueText()), u"1 / 8");
  EXPECT_EQ(sync.Enabled.GetColumns(), 2);
  EXPECT_EQ(sync.Modify.GetEditedValue(), 1);
  // Modify ranges from 0.5 to 1.5, with its origin at the low end, and starts at 1.
  EXPECT_EQ(sync.Modify.Value.Min, 0.5);
  EXPECT_EQ(sync.Modify.Value.Max, 1.5);
  EXPECT_EQ(sync.Modify.Value.Origin, 0.5);
  EXPECT_EQ(sync.Modify.GetVersion(), 110300);
  // The phase was not asked for: it was never set up.
  EXPECT_TRUE(sync.Phase.GetIdentifier().IsEmpty());

  ZAudioPluginHostSync three;
  three.Options = ZAudioPluginHostSync::OptionPhase | ZAudioPluginHostSync::OptionCount |
                  ZAudioPluginHostSync::OptionModify;
  three.InitParameters(nullptr);
  // Three option parameters give three columns, where two gave two.
  EXPECT_EQ(three.Enabled.GetColumns(), 3);
}

TEST(HostSync, StoresItsAttributes) {
  const uint8 all =
      ZAudioPluginHostSync::OptionPhase | ZAudioPluginHostSync::OptionCount | ZAudioPluginHostSync::OptionModify;
  Sync sync(all, "1 / 4", 2);  // switched on, index 9
  sync.Phase.SetParameterEdited(0.5);
  sync.Count.Value.Storage.Set(3);
  sync.Modify.Value.Storage.Set(1.25);

  ZXmlStoreSave saved("Sync");
  sync.Store(saved);
  ZXmlItem& item = saved.GetItem();
  // Only values away from their defaults are written, in this order. The length is stored as its
  // index minus 7, so index 9 becomes 2.
  EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"Enabled", "Length", "Type", "Phase", "Count", "Modify"}));
  ASSERT_TRUE(item.HasAttribute("Length"));
  EXPECT_EQ(item.GetAttribute().GetKind(), ZVariant::KindInt32);
  EXPECT_EQ(item.GetAttribute().GetInt32(), 2);  // a quarter note
  ASSERT_TRUE(item.HasAttribute("Enabled"));
  EXPECT_EQ(item.GetAttribute().GetKind(), ZVariant::KindInt8);
  ASSERT_TRUE(item.HasAttribute("Phase"));
  EXPECT_EQ(item.GetAttribute().GetKind(), ZVariant::KindDouble);

  // The target starts at "1", straight, so every loaded value differs from where it began.
  Sync loaded(all, "1", 0);
  ZXmlStore load(item, false);
  // The same Store call reads when given a loading store, and sets the edited, processing and
  // previous values alike.
  loaded.Store(load);
  EXPECT_TRUE(loaded.Enabled.IsOn());
  EXPECT_EQ(loaded.Length.GetIndex(), 9);
  EXPECT_EQ(loaded.Type.GetIndex(), 2);
  EXPECT_EQ(loaded.Phase.GetEditedValue(), 0.5);
  EXPECT_EQ(loaded.Phase.GetProcessingValue(), 0.5);
  EXPECT_EQ(loaded.Phase.GetPreviousValue(), 0.5);
  EXPECT_EQ(loaded.Count.GetInt(), 3);
  EXPECT_EQ(loaded.Modify.GetProcessingValue(), 1.25);
  EXPECT_EQ(loaded.Modify.GetPreviousValue(), 1.25);
  // Loading ran Update.
  EXPECT_NEAR(loaded.NoteLengthValue, 4 * (4.0 / 3) / 3 / 1.25, 1e-12);
}

TEST(HostSync, DefaultsWriteNothingAndAbsentValuesLoadTheirDefaults) {
  const uint8 all =
      ZAudioPluginHostSync::OptionPhase | ZAudioPluginHostSync::OptionCount | ZAudioPluginHostSync::OptionModify;
  Sync sync(all, "1", 0);
  // Switched off, at "1", straight, and with phase, count and modify at their starting values,
  // nothing differs from its default.
  sync.Enabled.SetOn(false);
  ZXmlStoreSave saved("Sync");
  sync.Store(saved);
  EXPECT_TRUE(AttributeNames(saved.GetItem()).empty());

  // A stored state without any value: off, "1", straight, the defaults.
  Sync loaded(all, "1 / 16", 3);
  // The empty load must also reset this count of 5 along with the other non-default settings.
  loaded.Count.Value.Storage.Set(5);
  ZXmlItem empty("Sync");
  ZXmlStore load(empty, false);
  loaded.Store(load);
  EXPECT_FALSE(loaded.Enabled.IsOn());
  EXPECT_EQ(loaded.Length.GetIndex(), 7);
  EXPECT_EQ(loaded.Type.GetIndex(), 0);
  EXPECT_EQ(loaded.Phase.GetEditedValue(), 0.25);
  EXPECT_EQ(loaded.Count.GetInt(), 1);
  EXPECT_EQ(loaded.Modify.GetEditedValue(), 1);
  EXPECT_EQ(loaded.NoteLengthValue, 1);
}

TEST(HostSync, LoadedValuesAreBroughtIntoRange) {
  struct Case {
    const char* attribute;
    ZVariant stored;
    int length, type, count;
    double modify;
  };
  // Stored lengths are offsets from index 7, clamped to 0..14: -7 and -100 give 0, while 9 and
  // INT_MAX give 14 without wrapping. Type clamps to 0..3, count to 1..64 and modify to 0.5..1.5,
  // and NaN falls back to 1.
  const Case cases[] = {
      {"Length", ZVariant(-7), 0, 0, 1, 1},
      {"Length", ZVariant(9), 14, 0, 1, 1},
      {"Length", ZVariant(INT_MAX), 14, 0, 1, 1},
      {"Length", ZVariant(-100), 0, 0, 1, 1},
      {"Type", ZVariant(7), 7, 3, 1, 1},
      {"Type", ZVariant(-1), 7, 0, 1, 1},
      {"Count", ZVariant(0), 7, 0, 1, 1},
      {"Count", ZVariant(100), 7, 0, 64, 1},
      {"Modify", ZVariant(0.0), 7, 0, 1, 0.5},
      {"Modify", ZVariant(5.0), 7, 0, 1, 1.5},
      {"Modify", ZVariant(std::nan("")), 7, 0, 1, 1},
      {"Modify", ZVariant("x"), 7, 0, 1, 0.5},  // a text without a number reads as 0
  };
  const uint8 all =
      ZAudioPluginHostSync::OptionPhase | ZAudioPluginHostSync::OptionCount | ZAudioPluginHostSync::OptionModify;
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case& c = cases[i];
    ZXmlItem item("Sync");
    item.SetAttribute(ZStringT<60>(c.attribute), c.stored);
    Sync sync(all);
    ZXmlStore load(item, false);
    sync.Store(load);
    const std::string what = std::string(c.attribute) + " case " + std::to_string(i);
    EXPECT_EQ(sync.Length.GetIndex(), c.length) << what;
    EXPECT_EQ(sync.Type.GetIndex(), c.type) << what;
    EXPECT_EQ(sync.Count.GetInt(), c.count) << what;
    EXPECT_EQ(sync.Modify.GetProcessingValue(), c.modify) << what;
    // Whatever was loaded, Update leaves a finite, positive note length.
    EXPECT_TRUE(std::isfinite(sync.NoteLengthValue) && sync.NoteLengthValue > 0) << what;
  }
  // Any non-zero number switches on.
  ZXmlItem item("Sync");
  item.SetAttribute("Enabled", ZVariant(0.5));
  Sync sync;
  sync.Enabled.SetOn(false);
  ZXmlStore load(item, false);
  sync.Store(load);
  EXPECT_TRUE(sync.Enabled.IsOn());
}

TEST(HostSync, WithAPluginThePluginsStoreSavesTheParameters) {
  TestPlugin plugin;
  ZAudioPluginHostSync sync;
  sync.Options = ZAudioPluginHostSync::OptionPhase | ZAudioPluginHostSync::OptionCount;
  sync.InitParameters(&plugin);
  sync.Enabled.SetOn(true);
  // Index 10 is the eighth note, "1 / 8".
  sync.Length.Value.Storage.Set(10);
  sync.Count.Value.Storage.Set(2);

  ZXmlStoreSave saved("State");
  plugin.Store(saved);
  // The plug-in's store writes a "#" attribute of its own, then each non-default parameter under
  // "#" plus its identifier. Type and phase stay at their starting values and so are absent.
  EXPECT_EQ(AttributeNames(saved.GetItem()), (std::vector<std::string>{"#", "#sync", "#synclength__", "#synccount"}));
  // The length list is saved as its value text, not its index.
  EXPECT_EQ(U16(saved.GetItem().GetAttribute("#synclength__", "")), u"1 / 8");
}
