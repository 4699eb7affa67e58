// The modulator: rate and phase, the range rules of its writes, the reset
// switch, the random curve, the MIDI envelope, the "Enabled" save and
// restore, the settings document and the host parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"
#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/arp/ZArp.h"
#include "plugin/lfo/ZLFO.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZStringTest.h"
#include "plugin/lfo/ZLFOTestPlugin.h"

namespace ZLFOTests {
namespace {

using AP = ZAudioPlugin;
using ZLFOTestSupport::Percent;

using ZLFOTestSupport::LFOPlugin;

// Fills the modulator's table with one value: the shape reads x everywhere.
void FlatShape(AP::ZLFO& lfo, float x) {
  // With a flat table the phase no longer matters, so a target's expected value follows from x and
  // its range rule alone.
  for (float& sample : lfo.Signal.TableData) sample = x;
}

class LFOTest : public AudioPluginFixture {};

// --- Rate, phase and writes ---------------------------------------------------------------------

TEST_F(LFOTest, OneHertzMovesThePhaseByTheBlockAndWritesTheShapeAtTheBlockStart) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  // The default rule 4 runs from base 0 to maximum 1, so a shape value x in -1 to 1 lands at x / 2
  // + 0.5; for example x = -0.5 writes 0.25.
  plugin.Bind(plugin.Gain);
  lfo.Enabled.SetOn(true);
  // The set-up call writes without moving the phase.
  lfo.Process(nullptr, 0, 2);
  // Zero frames advance the phase by 0 / 48000, so it still has its starting value of one whole
  // cycle, which reads the shape at 0.0.
  EXPECT_EQ(lfo.Phase, 1.0);
  EXPECT_NEAR(plugin.Gain.GetEditedValue(), lfo.ReadShape(0.0) / 2 + 0.5, 1e-12);
  double shapeMin = 1, shapeMax = -1;
  for (int block = 0; block < 40; ++block) {
    // The phase is taken before the call because the write uses the shape at the start of the
    // block, while Process leaves the phase at its end.
    const double start = lfo.Phase;
    lfo.Process(nullptr, 256, 2);
    EXPECT_NEAR(lfo.Phase - start, 256.0 / 48000.0, 1e-15);
    // The phase keeps counting whole cycles, so only its fraction is a table position: 1.0053
    // reads the shape at 0.0053.
    const double shape = lfo.ReadShape(start - std::floor(start));
    EXPECT_NEAR(plugin.Gain.GetEditedValue(), shape / 2 + 0.5, 1e-12) << block;
    // A modulator's write has to reach the edited and the processing value alike, or the display
    // and the sound would differ.
    EXPECT_EQ(plugin.Gain.GetProcessingValue(), plugin.Gain.GetEditedValue());
    // The 40 blocks cover 40 * 256 / 48000, about 0.21 of a cycle, which is enough for the
    // extremes to lie clearly apart.
    shapeMin = std::fmin(shapeMin, shape);
    shapeMax = std::fmax(shapeMax, shape);
  }
  // The rendered shape moves (a flat table would pass the above).
  EXPECT_GT(shapeMax - shapeMin, 0.1);
}

TEST_F(LFOTest, RangeRulesSwingAsSpecified) {
  struct Case {
    int Mode;
    double Base, Range, Max;
    float X;
    double Want;
  };
  // Mode 0 has a half width of 0.5, but only 0.1 is free above 0.9, so it swings from 0.8 to 1.0.
  // Mode 1 keeps its half width of 0.2 and moves the centre to 0.8, giving 0.6 to 1.0. Modes 2 and
  // 3 would reach 1.2 and -0.3 and are clamped. Mode 4 at x = 0 is halfway from 0.2 to 0.6. Mode 9
  // writes the base.
  const Case cases[] = {
      {0, 0.9, 1.0, 1.0, -1.0f, 0.8}, {0, 0.9, 1.0, 1.0, 1.0f, 1.0},  // around the base, narrowed
      {1, 0.9, 0.4, 1.0, -1.0f, 0.6}, {1, 0.9, 0.4, 1.0, 1.0f, 1.0},  // full width, centre moved in
      {2, 0.7, 0.5, 1.0, 1.0f, 1.0},  {3, 0.2, 0.5, 1.0, 1.0f, 0.0},  // up and down from the base
      {4, 0.2, 1.0, 0.6, 0.0f, 0.4},  {9, 0.3, 1.0, 1.0, 1.0f, 0.3},  // to the maximum; unknown mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " x " << c.X);
    // A new plug-in for each case keeps the bindings of earlier cases from writing to the same
    // target.
    LFOPlugin plugin;
    AP::ZLFO& lfo = plugin.LFO();
    plugin.Bind(plugin.Gain, c.Mode, c.Base, c.Range, c.Max);
    lfo.Enabled.SetOn(true);
    FlatShape(lfo, c.X);
    lfo.Process(nullptr, 256, 2);
    EXPECT_NEAR(plugin.Gain.GetEditedValue(), c.Want, 1e-9);
  }
}

TEST_F(LFOTest, InvertUseFirstRangeAndDisabledBindings) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  // Rule 2 goes up from 0.2 by at most 0.5, so the shape value 1 gives 0.7 and -1 gives 0.2.
  plugin.Bind(plugin.Gain, 2, 0.2, 0.5);
  // The second binding's own rule would run from 0 to 1. Inverted at x = 1 it would write 0.0, so
  // the 0.2 expected below can only come from the first binding's base.
  AP::ZLFOParameter& second = plugin.Bind(plugin.Mix, 4, 0.0, 1.0, 1.0);
  second.UseFirstRange = true;
  second.Invert = true;
  lfo.Enabled.SetOn(true);
  FlatShape(lfo, 1.0f);
  lfo.Process(nullptr, 64, 2);
  EXPECT_NEAR(plugin.Gain.GetEditedValue(), 0.7, 1e-12);
  // The first binding's rule and base, its own inversion: u = 0.
  EXPECT_NEAR(plugin.Mix.GetEditedValue(), 0.2, 1e-12);
  // Were it still enabled, the inverted binding would now take u = 1 and write 0.7; the target has
  // to keep its 0.2 instead.
  second.Enabled = false;
  FlatShape(lfo, -1.0f);
  lfo.Process(nullptr, 64, 2);
  EXPECT_NEAR(plugin.Gain.GetEditedValue(), 0.2, 1e-12);
  EXPECT_NEAR(plugin.Mix.GetEditedValue(), 0.2, 1e-12);
}

TEST_F(LFOTest, HeldResetSwitchResetsOnceAndSingleShotStopsAtTheEnd) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  lfo.Enabled.SetOn(true);
  // The modulator has an "Enabled" and a "Phase" of its own which hide those of the reset
  // processor. The cast reaches the base members: the switch of the reset and the phase it resets
  // to.
  static_cast<ZMIDIResetProcessor&>(lfo).Enabled = true;
  static_cast<ZMIDIResetProcessor&>(lfo).Phase = 0.25;
  // A phase far from 0.25 makes the reset visible.
  lfo.Phase = 3.5;
  lfo.MIDIResetParameter.SetOn(true);
  lfo.Process(nullptr, 256, 2);
  // The reset comes before the block's advance, so the phase ends one block, about 0.00533, past
  // 0.25.
  EXPECT_NEAR(lfo.Phase, 0.25 + 256.0 / 48000.0, 1e-15);
  lfo.Process(nullptr, 256, 2);
  // The switch is still on. A reset repeated in each block would leave the phase at 0.25 plus one
  // block instead of two.
  EXPECT_NEAR(lfo.Phase, 0.25 + 512.0 / 48000.0, 1e-15);

  // Single shot without the end flag reads the last table position beyond
  // the end and the first before the start.
  lfo.SingleShot = true;
  // With the end flag on, the phase past the end would be a different case; off, the position is
  // held at the table's edge.
  lfo.SingleShotReset = false;
  for (const double phase : {3.7, -0.2}) {
    lfo.Phase = phase;
    lfo.Process(nullptr, 0, 2);
    // The table has 8192 positions, so the last is 1 - 1/8192. A wrapped phase would give 0.7 and
    // 0.8 instead. Zero frames keep the phase where the test put it.
    EXPECT_EQ(lfo.Signal.HighlightPosition.load(), phase > 0 ? 1.0 - 1.0 / 8192 : 0.0) << phase;
  }
}

TEST_F(LFOTest, TheArpeggiatorsPatternStartResetsFollowingModulators) {
  LFOPlugin plugin(1, true);
  ASSERT_NE(plugin.GetArp(), nullptr);
  plugin.GetArp()->Enabled.SetOn(true);
  for (int i = 0; i < 2; ++i) {
    // Both modulators get the same reset phase, so only "ArpReset" can make their results differ.
    static_cast<ZMIDIResetProcessor&>(plugin.LFO(i)).Phase = 0.3;
    plugin.LFO(i).Phase = 5.5;
  }
  plugin.LFO(0).ArpReset = true;
  // Only the arpeggiator runs. The modulators are not processed, so the phase is exactly the reset
  // value with no block added.
  plugin.GetArp()->Process(256);
  EXPECT_EQ(plugin.LFO(0).Phase, 0.3);  // the trigger is off: reset all the same
  EXPECT_EQ(plugin.LFO(1).Phase, 5.5);
}

TEST_F(LFOTest, PhaseGroupsNumberedOutsideOneToFourActAsNone) {
  LFOPlugin plugin;
  for (int i = 0; i < 2; ++i) {
    plugin.LFO(i).Enabled.SetOn(true);
    plugin.LFO(i).Phase = 0.1 * (i + 1);
  }
  // The first modulator stays at 1 Hz. The differing rates show whether the second one runs on its
  // own rate or on a shared one.
  plugin.LFO(1).Frequency.SetFrequency(2.0);
  for (const int group : {7, -3, 0}) {
    SCOPED_TRACE(group);
    // Both get the same number on purpose: if 7 or -3 counted as a group, the second would take
    // over 1 Hz and its increment would halve.
    plugin.LFO(0).PhaseSyncGroup = plugin.LFO(1).PhaseSyncGroup = group;
    plugin.LFO(0).Process(nullptr, 256, 2);
    plugin.LFO(1).Process(nullptr, 256, 2);
    EXPECT_NEAR(plugin.LFO(1).PhaseIncrement, 2.0 / 48000.0, 1e-15);
  }
  // In group 2 the second takes over the first one's rate.
  plugin.LFO(0).PhaseSyncGroup = plugin.LFO(1).PhaseSyncGroup = 2;
  // The first modulator is processed before the second, which then reports 1 / 48000 although its
  // own frequency is still 2 Hz.
  plugin.LFO(0).Process(nullptr, 256, 2);
  plugin.LFO(1).Process(nullptr, 256, 2);
  EXPECT_NEAR(plugin.LFO(1).PhaseIncrement, 1.0 / 48000.0, 1e-15);
}

// --- Random ---------------------------------------------------------------------------------------

TEST_F(LFOTest, SteppedRandomValuesAreMultiplesOfTheQuantisation) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  lfo.Enabled.SetOn(true);
  lfo.Mode = ZLFOMode::Random;
  lfo.RandomSettings.Mode = ZLFORandomMode::Steps;
  lfo.RandomSettings.Project = false;
  struct Case {
    double Smoothness;
    double Q;  // 0: no quantisation
  };
  // A quantisation of 49 allows the values 0/49 to 49/49, one of 1 only the two ends 0 and 1, and
  // full smoothness leaves the values free.
  for (const Case c : {Case{0.5, 49}, Case{0.02, 1}, Case{1.0, 0}}) {
    lfo.RandomSettings.Smoothness.SetEditedAndProcessing(c.Smoothness);
    bool fractions = false;
    for (int block = 0; block < 200; ++block) {
      // A block of 4800 frames is a tenth of a second, so 200 blocks give the random steps 20
      // seconds to change.
      lfo.Process(nullptr, 4800, 2);
      const double slot = (lfo.GetRandomSlots()[0] + 1) / 2;  // back from 2v - 1
      if (c.Q > 0) {
        // On the grid, slot * Q is a whole number up to rounding: the value 10/49 is held in the
        // slot as -0.5918 and comes back as 10.
        EXPECT_NEAR(slot * c.Q, std::nearbyint(slot * c.Q), 1e-9) << c.Smoothness;
      } else {
        // A free value can fall close to a multiple of 1/49 by chance, so a single value off the
        // grid among the 200 is enough.
        fractions = fractions || std::fabs(slot * 49 - std::nearbyint(slot * 49)) > 1e-3;
      }
    }
    if (c.Q == 0) {
      EXPECT_TRUE(fractions);
    }
  }
}

TEST_F(LFOTest, RandomCurveIsAFunctionOfTheTimeUnlessTrueRandom) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  lfo.Enabled.SetOn(true);
  lfo.Mode = ZLFOMode::Random;
  // Synchronised to the modulator, the curve is read at its phase, so setting the phase back
  // replays the same values.
  lfo.RandomSettings.SyncToLFO = true;
  // Negative phases (before the song start) step as well: floor modulo 2^64.
  std::vector<double> first;
  for (int pass = 0; pass < 2; ++pass) {
    // At 1 Hz each block moves the phase by 0.1, so the 50 blocks run from -3.3 to 1.7 and cross
    // zero, where rounding toward zero instead of down would show.
    lfo.Phase = -3.3;
    for (int block = 0; block < 50; ++block) {
      lfo.Process(nullptr, 4800, 2);
      if (pass == 0)
        first.push_back(lfo.GetRandomSlots()[0]);
      else
        EXPECT_EQ(lfo.GetRandomSlots()[0], first[size_t(block)]) << block;
    }
  }
  // Huge times wrap instead of overflowing the conversion.
  lfo.Phase = -1e30;
  // 1e30 is far beyond the 2^64 range of the step number, about 1.8e19. No value is expected here;
  // the calls only have to get through the conversion in both directions.
  lfo.Process(nullptr, 1, 2);
  lfo.Phase = 1e30;
  lfo.Process(nullptr, 1, 2);

  lfo.TrueRandom = true;
  // The same start phase as in the repeatable passes, so any difference comes from the true random
  // source and not from the time.
  lfo.Phase = -3.3;
  bool differs = false;
  for (int block = 0; block < 50; ++block) {
    lfo.Process(nullptr, 4800, 2);
    differs = differs || lfo.GetRandomSlots()[0] != first[size_t(block)];
  }
  EXPECT_TRUE(differs);
}

TEST_F(LFOTest, EachTargetDifferentRepeatsEvery64Targets) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  // Seventy bindings go past the 64 different slots, so the block also handles targets whose slots
  // repeat. They may all share one target, as the slots belong to bindings.
  for (int i = 0; i < 70; ++i) plugin.Bind(plugin.Gain);
  lfo.Enabled.SetOn(true);
  lfo.Mode = ZLFOMode::Random;
  lfo.RandomSettings.EachTargetDifferent = true;
  lfo.Process(nullptr, 256, 2);
  const double* slots = lfo.GetRandomSlots();
  EXPECT_NE(slots[0], slots[1]);
  EXPECT_NE(slots[5], slots[63]);
  // The hash keeps no state between calls; the repeatable curve depends on equal inputs giving
  // equal values.
  EXPECT_EQ(AP::ZLFO::RandomHash(7), AP::ZLFO::RandomHash(7));
}

// --- MIDI envelope ------------------------------------------------------------------------------

TEST_F(LFOTest, MIDIEnvelopeStartsOnTheFirstNoteAndReleasesAfterTheLast) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  lfo.Enabled.SetOn(true);
  lfo.Mode = ZLFOMode::MIDIEnvelope;
  lfo.EnvelopeSettings.Mode = ZLFOEnvelopeMode::MIDI;
  // The last argument is the number of notes still sounding after the event. It rises to 2 with
  // the second key and reaches 0 only when the last key is released, which is what ends the
  // envelope.
  const auto note = [&](int key, int state, int channelCount) {
    ZMIDINoteParams params;
    params.Key = int8(key);
    params.State = int8(state);
    params.Velocity = 1;
    params.ChannelCount = channelCount;
    lfo.ProcessNote(params);
  };
  // A block lasts 256 / 48000, or 5.33 ms. Twenty blocks are about 107 ms, well past the attack of
  // 20 ms, and 200 blocks are about 1.07 s, well past the release of 200 ms.
  const auto run = [&](int blocks) {
    for (int i = 0; i < blocks; ++i) lfo.Process(nullptr, 256, 2);
    return lfo.EnvelopeValue;
  };
  // Without a note the envelope rests at exactly zero.
  EXPECT_EQ(run(4), 0.0);
  note(60, 1, 1);
  EXPECT_GT(run(20), 0.9);  // attack 20 ms
  note(64, 1, 2);           // a second note while the first sounds: nothing
  note(60, 0, 1);           // the first ends, the second sounds: nothing
  // The value must stay high although a note-off arrived: one key is still sounding.
  EXPECT_GT(run(20), 0.9);
  note(64, 0, 0);
  EXPECT_LT(run(200), 0.01);  // released (200 ms)

  // The "Trigger" switch held on starts once; off stops once.
  lfo.EnvelopeSettings.Trigger.SetOn(true);
  EXPECT_GT(run(20), 0.9);
  lfo.EnvelopeSettings.Trigger.SetOn(false);
  EXPECT_LT(run(200), 0.01);
}

// --- Pitch --------------------------------------------------------------------------------------

TEST_F(LFOTest, PitchDetectorSizeFollowsTheRateWithinItsFrames) {
  struct Case {
    int Exponent;
    double Rate;
    int Want;
  };
  // The results match 2^exponent * rate / 48000 taken to the nearest power of two by exponent:
  // 4096 at 44100 Hz is 3763 and gives 4096, at 32000 Hz it is 2731 and gives 2048. At 384 kHz the
  // exponent 14 would need 131072 but stops at 32768, and a rate of zero ends at the lower limit
  // of 2.
  for (const Case c : {Case{12, 48000, 4096}, Case{12, 44100, 4096}, Case{12, 88200, 8192}, Case{12, 96000, 8192},
                       Case{12, 32000, 2048}, Case{14, 384000, 32768}, Case{8, 8000, 32}, Case{14, 0, 2}})
    EXPECT_EQ(AP::ZLFOPitchSettings::GetWantedFFTSize(c.Exponent, c.Rate), c.Want) << c.Exponent << " " << c.Rate;
  LFOPlugin plugin;
  AP::ZLFOPitchSettings& pitch = plugin.LFO().PitchSettings;
  // Typed sizes land on the exponent below.
  for (const auto& [text, exponent] : {std::pair{"5000", 12}, std::pair{"16384", 14}, std::pair{"4096", 12}}) {
    // Going to the smallest size first makes each typed text a real change. The setter's result
    // says only whether the value changed, which does not matter here.
    ASSERT_TRUE(pitch.FFTSize.SetParameterEdited(0) || true);
    // The parser returns a host ratio and not a size, so it goes through the same setter as
    // automation: "5000" gives 4/6, which is exponent 12.
    pitch.FFTSize.SetParameterEdited(pitch.FFTSize.ParseParameterValueText(ZStringT<60>(text)));
    EXPECT_EQ(pitch.FFTSize.GetInt(), exponent) << text;
  }
  // The detector of a "Pitch" modulator is made on the set-up path.
  plugin.LFO().SetMode(ZLFOMode::Pitch);
  ASSERT_NE(pitch.Detector, nullptr);
  // The last text of the loop left the exponent at 12, which at 48 kHz is a detector of 4096
  // samples.
  EXPECT_EQ(pitch.Detector->Size, 4096);
  ZTestDrainUi();
}

TEST_F(LFOTest, PitchMapsLogarithmicallyBetweenItsFrequencies) {
  LFOPlugin plugin;
  AP::ZLFOPitchSettings& pitch = plugin.LFO().PitchSettings;
  // The scale is logarithmic, so the middle of 20 Hz to 20 kHz is the geometric mean, sqrt(20 *
  // 20000) = 632.46 Hz, and not 10010 Hz.
  EXPECT_NEAR(pitch.MapPitch(20.0, false), -1.0, 1e-12);
  EXPECT_NEAR(pitch.MapPitch(20000.0, false), 1.0, 1e-12);
  EXPECT_NEAR(pitch.MapPitch(632.46, false), 0.0, 1e-5);
  // With the second argument true the ends come out as 0.0001 and 1, so the result stays above
  // zero.
  EXPECT_NEAR(pitch.MapPitch(20.0, true), 0.0001, 1e-9);
  EXPECT_NEAR(pitch.MapPitch(20000.0, true), 1.0, 1e-6);
  // Taken before the shift is set, as the value to compare with: one octave up, 440 Hz has to map
  // like 880 Hz.
  const double at880 = pitch.MapPitch(880.0, false);
  pitch.ShiftOctaves.SetParameterEdited(pitch.ShiftOctaves.ParseParameterValueText(ZStringT<60>("1")));
  EXPECT_EQ(pitch.ShiftOctaves.GetInt(), 1);
  EXPECT_NEAR(pitch.MapPitch(440.0, false), at880, 1e-12);
  // An empty range maps over 20 Hz to 20 kHz.
  pitch.ShiftOctaves.SetParameterEdited(0.5);
  // Equal limits make the logarithmic width zero, and dividing by it would give no usable value.
  pitch.MinFrequency.SetEditedAndProcessing(3.0);
  pitch.MaxFrequency.SetEditedAndProcessing(3.0);
  EXPECT_NEAR(pitch.MapPitch(632.46, false), 0.0, 1e-5);
  ZTestDrainUi();
}

TEST_F(LFOTest, PitchModeFollowsASineAndHoldsThroughSilence) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  lfo.Enabled.SetOn(true);
  lfo.SetMode(ZLFOMode::Pitch);
  std::vector<float> tone(256), silence(256, 0.0f);
  // The time runs on across the blocks. Restarting the sine in each one would add jumps at 187.5
  // Hz, which the detector could take for a pitch.
  double t = 0;
  float* channels[1];
  // 200 blocks are 51200 samples, over twelve detector windows of 4096, so the value has settled
  // before it is compared.
  for (int block = 0; block < 200; ++block) {
    for (float& sample : tone) {
      sample = float(0.5 * std::sin(6.283185307179586 * 440.0 * t));
      t += 1.0 / 48000.0;
    }
    channels[0] = tone.data();
    lfo.Process(channels, 256, 1);
  }
  const double want = lfo.PitchSettings.MapPitch(440.0, false);
  EXPECT_NEAR(lfo.PitchSettings.LastPitch, want, 0.01);
  channels[0] = silence.data();
  // 50 blocks are 12800 samples, about three windows, so the detector sees windows of pure silence
  // and still has to keep the last pitch.
  for (int block = 0; block < 50; ++block) lfo.Process(channels, 256, 1);
  EXPECT_NEAR(lfo.PitchSettings.LastPitch, want, 0.01);
}

// --- Enabled ------------------------------------------------------------------------------------

TEST_F(LFOTest, SwitchingOffRestoresTheTargetsOnlyWhenAsked) {
  for (const bool restore : {true, false}) {
    SCOPED_TRACE(restore);
    LFOPlugin plugin;
    AP::ZLFO& lfo = plugin.LFO();
    plugin.Gain.SetEditedAndProcessing(0.3);
    plugin.Bind(plugin.Gain);
    lfo.RestoreWhenDisabled = restore;
    // The binding exists before the switch goes on, so switching on can store the target's 0.3 in
    // its "ValueBackup".
    lfo.Enabled.SetParameterEdited(1);
    FlatShape(lfo, 1.0f);
    lfo.Process(nullptr, 256, 2);
    EXPECT_EQ(plugin.Gain.GetEditedValue(), 1.0);
    // A binding added while on has nothing to restore.
    plugin.Bind(plugin.Mix, 4, 0.6, 1, 0.6);
    lfo.Enabled.SetParameterEdited(0);
    // Without the restore option the target keeps the last modulated value, 1.0 from the flat
    // shape.
    EXPECT_EQ(plugin.Gain.GetEditedValue(), restore ? 0.3 : 1.0);
    lfo.Enabled.SetParameterEdited(0);  // no change, nothing happens
    // A backup of -1.0 means none, as values lie in 0 to 1. It is taken only with the option on,
    // and the restore leaves it in place.
    EXPECT_EQ(plugin.LFO().Bindings[0]->ValueBackup, restore ? 0.3 : -1.0);
  }
}

TEST_F(LFOTest, ABusyTargetLockSkipsOneBlockAndARestoreLandsABlockLater) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  plugin.Gain.SetEditedAndProcessing(0.3);
  plugin.Bind(plugin.Gain);
  lfo.RestoreWhenDisabled = true;
  lfo.Enabled.SetParameterEdited(1);
  FlatShape(lfo, 1.0f);

  // The stages order the two threads: 1 says that the holder has the lock, 2 lets it go. Without
  // the first wait, Process could run before the lock is taken and write as usual.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    ZLockerT<1> lock(lfo.Lock, true, 1);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
  });
  while (stage != 1) std::this_thread::yield();
  {
    // The scope makes this thread act as the audio thread, so Process must give up on a busy lock
    // instead of waiting; waiting would hang, since the holder lets go only later.
    ZNoWaitScope audio;
    const double phase = lfo.Phase;
    lfo.Process(nullptr, 256, 2);
    // The flat shape would have written 1.0.
    EXPECT_EQ(plugin.Gain.GetEditedValue(), 0.3);  // skipped
    EXPECT_GT(lfo.Phase, phase);                   // the phase moved
    EXPECT_EQ(lfo.GetSkippedWrites(), 1);
    // Host automation switches it off on the audio thread: no restore yet.
    lfo.Enabled.SetParameterEdited(0);
  }
  stage = 2;
  // After the join the lock is certainly free, so the pending change can get it at its first try.
  holder.join();
  EXPECT_EQ(plugin.Gain.GetEditedValue(), 0.3);
  // The target still has 0.3, the same value a restore would write. Moving it to 0.9 makes the
  // later restore visible.
  plugin.Gain.SetEditedAndProcessing(0.9);
  {
    ZNoWaitScope audio;
    lfo.RunPendingEnableChange();  // the next block
  }
  EXPECT_EQ(plugin.Gain.GetEditedValue(), 0.3);
}

// --- Settings document --------------------------------------------------------------------------

ZXmlItem SaveSettings(AP::ZLFO& lfo) {
  // Saving and loading go through the same two Store calls in the same order; only the "Saving"
  // flag of the store decides the direction.
  ZXmlItem item(ZStringT<60>("LFO0"));
  ZXmlStore store(item, ZXmlStore::Saving | ZXmlStore::NewParameterIDs);
  lfo.StoreSettings(store);
  lfo.StoreParameters(store);
  return item;
}
void LoadSettings(AP::ZLFO& lfo, ZXmlItem& item) {
  ZXmlStore store(item, ZXmlStore::NewParameterIDs);
  lfo.StoreSettings(store);
  lfo.StoreParameters(store);
}

TEST_F(LFOTest, DocumentDefaultsAndLoadingRules) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  // 0.1 Hz is the value the document assumes for a missing "Frequency", so it is left out on
  // saving. A new modulator's 1 Hz is not that default.
  lfo.Frequency.SetFrequency(0.1);
  ZXmlItem saved = SaveSettings(lfo);
  EXPECT_FALSE(saved.HasAttribute(ZStringAndHashT<24>("Frequency")));
  EXPECT_EQ(U16(saved.GetAttribute(ZStringAndHashT<24>("Mode"), ZStringT<60>())), u"Normal");
  // Moving away from 0.1 first shows that loading writes the default for a missing attribute and
  // does not just leave the old value.
  lfo.Frequency.SetFrequency(3);
  LoadSettings(lfo, saved);
  EXPECT_EQ(lfo.Frequency.GetFrequency(), 0.1);  // the document's default, not 1 Hz
  EXPECT_EQ(lfo.Frequency.GetProcessingValue(), 0.1);

  struct Case {
    const char* Key;
    ZVariant Stored;
    double WantFrequency;
    int WantMode;
  };
  const double nan = std::nan("");
  // Not-a-number falls back to the default, while finite values are clamped to 0.001 to 100 Hz.
  // Mode names ignore case, and an empty or unknown name gives "Normal".
  const Case cases[] = {
      {"Frequency", ZVariant(nan), 0.1, 0},   {"Frequency", ZVariant(1e9), 100, 0},
      {"Frequency", ZVariant(-5.0), 0.001, 0}, {"Mode", ZVariant(ZStringT<60>("random")), 0.1, 3},
      {"Mode", ZVariant(ZStringT<60>("")), 0.1, 0}, {"Mode", ZVariant(ZStringT<60>("Sine")), 0.1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    // Each item has a single attribute, so the other setting must return to its default whatever
    // the case before left behind.
    ZXmlItem item(ZStringT<60>("LFO0"));
    item.SetAttribute(ZStringAndHashT<24>(c.Key), c.Stored);
    LoadSettings(lfo, item);
    EXPECT_EQ(lfo.Frequency.GetFrequency(), c.WantFrequency);
    EXPECT_EQ(lfo.Mode, c.WantMode);
  }

  // A legacy follower switch overrides the mode (the plug-in has an input).
  ZXmlItem legacy(ZStringT<60>("LFO0"));
  legacy.SetAttribute(ZStringAndHashT<24>("Mode"), ZVariant(ZStringT<60>("Random")));
  // The old switch sits in the "Envelope" sub-item and wins over the "Random" written beside it.
  legacy.GetSubItem(ZStringT<60>("Envelope")).SetAttribute(ZStringAndHashT<24>("Enabled"), ZVariant(char(1)));
  LoadSettings(lfo, legacy);
  EXPECT_EQ(lfo.Mode, ZLFOMode::Envelope);
}

TEST_F(LFOTest, OutOfRangeGroupsAndSlotsRoundTripAndRangesNeedTargets) {
  LFOPlugin plugin;
  plugin.SetOption(AP::OptionFeedbackBus, true);
  AP::ZLFO& lfo = plugin.LFO();
  // The raw numbers are kept through saving and loading, while the index getters turn them into
  // -1, so code that indexes by group or channel never gets 7 or 16.
  lfo.PhaseSyncGroup = 7;
  lfo.FeedbackChannel = 16;
  plugin.Bind(plugin.Gain).ValueBackup = 0.25;
  lfo.Enabled.SetOn(true);
  lfo.ParameterRangesEnabled = true;
  ZXmlItem saved = SaveSettings(lfo);
  // Clearing the modulator first means that what is checked after loading can only come from the
  // document.
  lfo.SetUndefined();
  EXPECT_EQ(lfo.PhaseSyncGroup, 0);
  LoadSettings(lfo, saved);
  EXPECT_EQ(lfo.PhaseSyncGroup, 7);
  EXPECT_EQ(lfo.FeedbackChannel, 16);
  EXPECT_EQ(lfo.GetPhaseSyncGroupIndex(), -1);
  EXPECT_EQ(lfo.GetFeedbackChannelIndex(), -1);
  EXPECT_TRUE(lfo.IsEnabled());
  ASSERT_EQ(lfo.Bindings.GetCount(), 1);
  EXPECT_EQ(lfo.Bindings[0]->ValueBackup, 0.25);
  EXPECT_EQ(lfo.Bindings[0]->TargetIndex, plugin.GetParameterIndex(plugin.Gain));
  EXPECT_TRUE(lfo.ParameterRangesEnabled);

  // "ParameterRangesEnabled" on without targets loads off; damaged
  // backups load as none.
  ZXmlItem item(ZStringT<60>("LFO0"));
  // The item has no "Parameter" entry, so the loaded modulator has no target for the ranges to
  // apply to.
  item.SetAttribute(ZStringAndHashT<24>("ParameterRangesEnabled"), ZVariant(char(1)));
  LoadSettings(lfo, item);
  EXPECT_FALSE(lfo.ParameterRangesEnabled);
  for (const double stored : {std::nan(""), HUGE_VAL}) {
    ZXmlItem withBinding = saved;
    ZXmlItem* child = withBinding.GetExistingSubItem(ZStringT<60>("Parameter"));
    ASSERT_NE(child, nullptr);
    // Only the backup is damaged. The binding itself still has to load, with -1.0 standing for no
    // backup.
    child->SetAttribute(ZStringAndHashT<24>("ValueBackup"), ZVariant(stored));
    LoadSettings(lfo, withBinding);
    ASSERT_EQ(lfo.Bindings.GetCount(), 1);
    EXPECT_EQ(lfo.Bindings[0]->ValueBackup, -1.0);
  }
}

TEST_F(LFOTest, PluginStoresOnlyModulatorsWithAnEnabledTarget) {
  LFOPlugin plugin;
  // This modulator differs from the defaults but has no binding, which alone keeps it out of the
  // document.
  plugin.LFO(0).Frequency.SetFrequency(5);
  AP::ZLFOParameter& binding = plugin.Bind(plugin.Gain, 4, 0, 1, 1, 1);
  plugin.LFO(1).Mode = ZLFOMode::Random;
  plugin.LFO(1).RandomSettings.Mode = ZLFORandomMode::Steps;
  ZXmlItem root(ZStringT<60>("Root"));
  {
    ZXmlStore store(root, ZXmlStore::Saving | ZXmlStore::NewParameterIDs);
    plugin.Store(store);
  }
  ZXmlItem* section = root.GetExistingSubItem(ZStringT<60>("LFOs"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->GetExistingSubItem(ZStringT<60>("LFO0")), nullptr);
  ASSERT_NE(section->GetExistingSubItem(ZStringT<60>("LFO1")), nullptr);
  // Changed after saving, together with the mode, so that loading has to bring both back.
  binding.Enabled = false;

  plugin.LFO(1).Mode = ZLFOMode::Normal;
  {
    ZXmlStore store(root, ZXmlStore::NewParameterIDs);
    plugin.Store(store);
  }
  // The first loads as undefined, the second as saved.
  EXPECT_EQ(plugin.LFO(0).Frequency.GetFrequency(), 1.0);
  EXPECT_EQ(plugin.LFO(1).Mode, ZLFOMode::Random);
  EXPECT_EQ(plugin.LFO(1).RandomSettings.Mode, ZLFORandomMode::Steps);
  // Exactly one binding shows that loading replaces the list and does not add to it.
  ASSERT_EQ(plugin.LFO(1).Bindings.GetCount(), 1);
  EXPECT_TRUE(plugin.LFO(1).Bindings[0]->Enabled);
}

// --- Host parameters ----------------------------------------------------------------------------

std::vector<std::u16string> ModulatorIDs(AP& plugin, const char16_t* prefix) {
  std::vector<std::u16string> ids;
  // The loop runs over all registered parameters, as the modulators' lie beyond the range that the
  // host's count covers.
  for (int i = 0; i < plugin.GetAutomatonCount(); ++i) {
    std::u16string id = U16(plugin.GetParameterID(i));
    // A reverse search limited to position 0 matches only at the start, so this is a test for the
    // prefix.
    if (id.rfind(prefix, 0) == 0) ids.push_back(id);
  }
  return ids;
}

// The identifiers one AddAutomation of modulator i registers, in order (on
// an emptied registry, built again afterwards).
std::vector<std::u16string> Registration(AP& plugin, int i) {
  plugin.UpdateParameterSet();
  // Only identifiers from this count on belong to the call below, whatever was registered before.
  const int start = plugin.GetAutomatonCount();
  plugin.GetLFOs()[i]->AddAutomation();
  std::vector<std::u16string> ids;
  for (int k = start; k < plugin.GetAutomatonCount(); ++k) ids.push_back(U16(plugin.GetParameterID(k)));
  // The explicit call has put one modulator into the registry by itself; the set is emptied and
  // registered again so that the plug-in goes on with a regular one.
  plugin.UpdateParameterSet();
  plugin.InitializeParameters(0);
  return ids;
}

TEST_F(LFOTest, HostParametersAreNumberedPerModulatorWithProxiesOnlyWhileTheyExist) {
  LFOPlugin plugin;
  // Registered with the plug-in, all off the host's count.
  const int enabled = plugin.GetParameterByIDIfExists(ZStringT<60>("Modulators - Mod 2 - Enabled"));
  EXPECT_GE(enabled, plugin.GetParameterCount());
  EXPECT_GE(plugin.GetParameterByIDIfExists(ZStringT<60>("Modulators - Mod 1 - Pitch - FFT size")),
            plugin.GetParameterCount());

  // Indices count from 0 and the names from 1, so modulator 1 is "Mod 2".
  std::vector<std::u16string> ids = Registration(plugin, 1);
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[0], u"Modulators - Mod 2 - Enabled");
  EXPECT_EQ(ids[1], u"Modulators - Mod 2 - Frequency");
  for (const char16_t* id : {u"Modulators - Mod 2 - Side-chain", u"Modulators - Mod 2 - Randomizer - Speed",
                             u"Modulators - Mod 2 - Envelope - Trigger", u"Modulators - Mod 2 - MIDI reset parameter",
                             u"Modulators - Mod 2 - Shape - Shape", u"Modulators - Mod 2 - Pitch - FFT size"})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), u"Modulators - Mod 2 - Modify"), ids.end());
  EXPECT_EQ(plugin.LFO(1).MIDIResetParameter.GetVersion(), 120000);
  EXPECT_EQ(plugin.LFO(1).PitchSettings.DetectionMode.GetVersion(), 160500);
  EXPECT_EQ(plugin.LFO(1).Sync.Count.GetVersion(), 100200);

  // With the proxies, 24 of them between "Enabled" and "Frequency".
  ZAudioPluginBase::AutomationCompatibilityMode = 1;
  ids = Registration(plugin, 1);
  // 26 is "Enabled", the 24 proxies and "Frequency". The proxies are three for each of eight
  // parameters, from "Parameter 1 Value" at 1 to "Parameter 8 Range" at 24.
  ASSERT_GE(ids.size(), 26u);
  EXPECT_EQ(ids[1], u"Modulators - Mod 2 - Parameter 1 Value");
  EXPECT_EQ(ids[24], u"Modulators - Mod 2 - Parameter 8 Range");
  EXPECT_EQ(ids[25], u"Modulators - Mod 2 - Frequency");
  EXPECT_EQ(plugin.LFO(1).RangeProxies->Proxies[1][0].GetVersion(), 71);
  EXPECT_EQ(plugin.LFO(1).RangeProxies->Proxies[0][1].GetVersion(), 3);
  // The mode is static and shared by all plug-ins, so it has to go back to 0 or later tests would
  // register proxies too. The proxies disappear with the next update of the set, not with the
  // switch itself.
  ZAudioPluginBase::AutomationCompatibilityMode = 0;
  plugin.UpdateParameterSet();
  EXPECT_EQ(plugin.LFO(1).RangeProxies, nullptr);
  plugin.InitializeParameters(0);
}

TEST_F(LFOTest, WithoutInputsEnvelopeAndPitchModesTurnNormal) {
  LFOPlugin plugin(0);
  AP::ZLFO& lfo = plugin.LFO();
  // Without an audio input the envelope cannot follow a signal, so notes are its starting source.
  EXPECT_EQ(lfo.EnvelopeSettings.Mode, ZLFOEnvelopeMode::MIDI);
  EXPECT_TRUE(ModulatorIDs(plugin, u"Modulators - Mod 1 - Side-chain").empty());
  lfo.Enabled.SetOn(true);
  for (const int mode : {int(ZLFOMode::Envelope), int(ZLFOMode::Pitch)}) {
    // The mode is assigned directly, past SetMode, so the correction to "Normal" has to come from
    // Process.
    lfo.Mode = mode;
    lfo.Process(nullptr, 64, 2);
    EXPECT_EQ(lfo.Mode, ZLFOMode::Normal);
  }
}

// --- The audio thread ---------------------------------------------------------------------------

TEST_F(LFOTest, NoModeAllocatesOrWaitsOnTheAudioThread) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  // Eight bindings share two targets, so each block makes several writes under the target lock.
  for (int i = 0; i < 8; ++i) plugin.Bind(i % 2 ? plugin.Gain : plugin.Mix);
  lfo.Enabled.SetOn(true);
  lfo.RandomSettings.EachTargetDifferent = true;
  lfo.PitchModulation.SetEditedAndProcessing(0.5);
  lfo.TransientModulation.SetEditedAndProcessing(0.5);
  lfo.Sync.Enabled.SetParameterEdited(1);
  lfo.PhaseSyncGroup = 1;
  ZTestDrainUi();
  std::vector<float> left(256), right(256);
  for (int i = 0; i < 256; ++i) left[size_t(i)] = right[size_t(i)] = float(std::sin(i * 0.05));
  float* inputs[2] = {left.data(), right.data()};
  // Every mode, the envelope by notes and by the audio gate.
  for (int run = 0; run <= ZLFOMode::Pitch + 2; ++run) {
    const int mode = run <= ZLFOMode::Pitch + 1 ? run : int(ZLFOMode::MIDIEnvelope);
    SCOPED_TRACE(run);
    lfo.EnvelopeSettings.Mode = run <= ZLFOMode::Pitch + 1 ? ZLFOEnvelopeMode::MIDI : ZLFOEnvelopeMode::Audio;
    // Changing the mode may allocate, for example the pitch detector, so it stays outside the
    // counted part.
    lfo.SetMode(mode);
    lfo.Process(inputs, 256, 2);  // first use outside the count
    // Both counters keep running, so the test compares differences and ignores what the set-up
    // used.
    const long long before = ZTestThreadAllocations();
    const int64 waits = ZLockWaitCount();
    {
      ZNoWaitScope audio;
      for (int block = 0; block < 16; ++block) {
        ZMIDINoteParams note;
        // Notes alternate between off and on, starting with an off that has no matching on.
        note.State = int8(block % 2);
        note.Key = 60;
        lfo.ProcessNote(note);
        lfo.Process(inputs, 256, 2);
      }
    }
    EXPECT_EQ(ZTestThreadAllocations() - before, 0);
    EXPECT_EQ(ZLockWaitCount() - waits, 0);
    ZTestDrainUi();
  }
}

TEST_F(LFOTest, TrueRandomInstancesOnTwoThreads) {
  LFOPlugin first, second;
  for (LFOPlugin* plugin : {&first, &second}) {
    AP::ZLFO& lfo = plugin->LFO();
    lfo.Enabled.SetOn(true);
    lfo.Mode = ZLFOMode::Random;
    lfo.TrueRandom = true;
    lfo.RandomSettings.SyncToLFO = true;
    // At 100 Hz the 2000 blocks of 256 frames run through about 1067 cycles, so both threads draw
    // new random values often.
    lfo.Frequency.SetFrequency(100);
  }
  // Each thread uses only its own modulator, so whatever they could still collide on lies in the
  // random source behind them.
  const auto run = [](AP::ZLFO& lfo) {
    ZNoWaitScope audio;
    for (int block = 0; block < 2000; ++block) lfo.Process(nullptr, 256, 2);
  };
  std::thread a([&] { run(first.LFO()); });
  std::thread b([&] { run(second.LFO()); });
  a.join();
  b.join();
  // Read only after both joins, when no thread writes the seeds any more. Two instances must not
  // draw the same sequence.
  EXPECT_NE(first.LFO().StoredSeeds[3], second.LFO().StoredSeeds[3]);
}

}  // namespace
}  // namespace ZLFOTests
