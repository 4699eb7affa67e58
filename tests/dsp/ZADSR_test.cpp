/*
 * Checks an envelope generator from its settings to the levels a voice gets. Initialize turns the
 * times in Current, with sample rate, tempo and sync choice, into stage ends in samples and a
 * shape of points; voices set up by PrepareState then run over it with Start, GetT and Stop. Since
 * Initialize also runs on the processing thread, two tests cover allocation, waiting and a busy
 * lock. The last group stores the settings in an XML item and loads them again.
 */
#include "dsp/ZADSR.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/ZVoiceInfo.h"

// Allocations of this executable, counted per thread.
#include "support/ZAllocationCounter.h"

namespace {

// A lock that counts the entries that were allowed to wait.
class CountingLock : public ZSynchronizer {
public:
  bool Enter(bool wait, int mode, bool flag) override {
    if (wait) ++Waits;
    return Lock.Enter(wait, mode, flag);
  }
  void Exit(int mode) override { Lock.Exit(mode); }
  ZLock Lock;
  std::atomic<int> Waits{0};
};

struct Made {
  ZADSR adsr;
  explicit Made(double rate = 48000) {
    // The rate must be set before Initialize, which uses it to convert seconds to samples.
    adsr.SampleRate = rate;
    EXPECT_TRUE(adsr.Initialize());
  }
};

std::vector<std::pair<double, double>> ShapePoints(const ZADSR& adsr) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < adsr.Shape.GetCount(); ++i) out.emplace_back(adsr.Shape.GetItem(i).x, adsr.Shape.GetItem(i).y);
  return out;
}

TEST(ZADSR, DefaultShapeAt48kHz) {
  Made m;
  // The default attack of 0.01 s ends at 480, no hold follows, and the decay of 480 samples ends
  // at 960. Sustain and release take 2400 samples each, giving 3360 and 5760. The last sustain
  // point lies 1e-10 before the release starts.
  const double ends[] = {0, 480, 480, 960, 3360, 5760};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(m.adsr.Shared.StageEnd[i], ends[i]) << i;
  const std::vector<std::pair<double, double>> points = {
      {0, 0}, {480, 1}, {960, 0.5}, {3360 - 1e-10, 0.5}, {5760, 0}};
  EXPECT_EQ(ShapePoints(m.adsr), points);
  EXPECT_EQ(m.adsr.Shape.GetItem(0).flags, 0x80);
  EXPECT_DOUBLE_EQ(m.adsr.Shared.Computer.Get(240), 0.5);
  EXPECT_DOUBLE_EQ(m.adsr.Shared.ReleaseStep, 1);  // no tremolo
}

TEST(ZADSR, ShapeVariants) {
  Made m(1000);
  m.adsr.Current.Sustain = 1;
  m.adsr.Current.Attack = 1;
  m.adsr.Current.Hold = 0.0005;
  ASSERT_TRUE(m.adsr.Initialize());
  // 0.0005 s at 1000 Hz is half a sample, yet the hold takes a full one.
  EXPECT_DOUBLE_EQ(m.adsr.Shared.StageEnd[2] - m.adsr.Shared.StageEnd[1], 1);
  // Sustain and hold level 1: no point at the decay end.
  EXPECT_EQ(m.adsr.Shape.GetCount(), 5);
  for (int i = 0; i < m.adsr.Shape.GetCount(); ++i) EXPECT_NE(m.adsr.Shape.GetItem(i).x, m.adsr.Shared.StageEnd[3]);

  m.adsr.Current.Sustain = 0;
  m.adsr.Current.Hold = 0;
  ASSERT_TRUE(m.adsr.Initialize());
  const double e4 = m.adsr.Shared.StageEnd[4];
  EXPECT_EQ(m.adsr.Shape.GetItem(m.adsr.Shape.GetCount() - 2).x, e4);
  // Even with a sustain of 0 the release starts from 0.5. An early release is scaled by the
  // current level over this start level, so it must not be 0.
  EXPECT_EQ(m.adsr.Shape.GetItem(m.adsr.Shape.GetCount() - 2).y, 0.5);

  // The custom shape: attack stretched to the attack, release scaled to
  // start where the attack ends.
  Made c;
  c.adsr.CustomShape = 1;
  ASSERT_TRUE(c.adsr.Initialize());
  // The attack envelope, with its peak in the middle, fills the 480 attack samples, and no
  // separate decay follows. Sustain then ends at 480 + 2400 = 2880 and release at 5280.
  const std::vector<std::pair<double, double>> points = {{0, 0}, {240, 1}, {480, 0.5}, {2880, 0.5}, {5280, 0}};
  EXPECT_EQ(ShapePoints(c.adsr), points);
}

TEST(ZADSR, TempoSyncedTimes) {
  const struct {
    int sync;
    double attack, expected;
  } cases[] = {
      {1, 0.3, 0.5},  {1, 0.5, 0.5},   {1, 0.6, 1},        {1, 0.1, 0.125}, {5, 0.2, 0.25},
      {7, 0.6, 1},    {2, 0.5, 2.0 / 3}, {2, 0.25, 1.0 / 3}, {0, 0.3, 0.3},   {1, -0.1, 0},
  };
  for (const auto& c : cases) {
    // At a rate of 1 a stage end in samples reads as seconds.
    Made m(1);
    m.adsr.ADSRTempoSync = c.sync;
    m.adsr.Current.Attack = c.attack;
    ASSERT_TRUE(m.adsr.Initialize());
    EXPECT_NEAR(m.adsr.Shared.StageEnd[1], c.expected, 1e-12) << c.sync << " " << c.attack;
  }
}

// A host tempo of 0, NaN or infinity builds as without sync; negative
// times count as none.
TEST(ZADSR, UnusableTempoBuildsUnsynced) {
  for (double tempo : {0.0, -120.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    Made m;
    m.adsr.ADSRTempoSync = 1;
    m.adsr.Current.Attack = -0.1;
    m.adsr.Current.Tremolo = 0.5;
    m.adsr.TempoSync = 15;
    // The tempo is set before Initialize, so the build itself has to cope with it. The tremolo
    // falls back to its free rate of 6 cycles a second although TempoSync is 15, and Tempo keeps
    // the value it was given.
    m.adsr.SetTempo(m.adsr.Shared, tempo);
    ASSERT_TRUE(m.adsr.Initialize());
    const double* end = m.adsr.Shared.StageEnd;
    EXPECT_EQ(end[1], 0) << tempo;
    EXPECT_DOUBLE_EQ(end[3], 480) << tempo;
    EXPECT_DOUBLE_EQ(end[4], 480 + 2400) << tempo;
    EXPECT_DOUBLE_EQ(m.adsr.Shared.TremoloStep, 6.0 / 48000) << tempo;
    EXPECT_TRUE(std::isnan(m.adsr.Tempo) || m.adsr.Tempo == tempo);
  }
}

TEST(ZADSR, TremoloValues) {
  const struct {
    int sync;
    double cycles;
  } cases[] = {{15, 2}, {16, 3}, {0, 6}, {1, 0.015625}};
  for (const auto& c : cases) {
    Made m;
    m.adsr.Current.Tremolo = 0.5;
    m.adsr.TempoSync = c.sync;
    ASSERT_TRUE(m.adsr.Initialize());
    // SetTempo changes the tremolo step without a new Initialize. At 120 beats a minute, 15 gives
    // one cycle per beat, 2 a second, and 16 its triplet, 3 a second; 0 ignores the tempo.
    m.adsr.SetTempo(m.adsr.Shared, 120);
    EXPECT_NEAR(m.adsr.Shared.TremoloStep * 48000, c.cycles, 1e-9) << c.sync;
    EXPECT_DOUBLE_EQ(m.adsr.Shared.TremoloDepth, 0.5);
    EXPECT_DOUBLE_EQ(m.adsr.Shared.FadeInStep, 1);
  }
  Made m;
  m.adsr.Current.Tremolo = 0.5;
  m.adsr.TremoloRandomPhase = 1;
  m.adsr.TremoloBySustain = 1;
  ASSERT_TRUE(m.adsr.Initialize());
  // With both switches on, the tremolo fades in over 960 samples, where the decay ends, and its
  // depth is 0.5 times the sustain level 0.5.
  EXPECT_DOUBLE_EQ(m.adsr.Shared.FadeInStep, 1.0 / 960);
  EXPECT_DOUBLE_EQ(m.adsr.Shared.TremoloDepth, 0.25);
}

TEST(ZADSR, VoiceStartsRetriggersAndReleases) {
  Made m;
  ZADSR& a = m.adsr;
  ZADSR::State voice;
  a.PrepareState(voice);
  a.Start(voice, 64, nullptr);
  // The start offset of 64 samples is used up by 64 calls of one sample, which return 0. GetT
  // returns the level at the current position and moves on afterwards, so the step of 240 still
  // returns 0 and the next call reads 0.5.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(a.GetT(voice, 1), 0.0) << i;
  EXPECT_DOUBLE_EQ(a.GetT(voice, 240), 0);
  EXPECT_DOUBLE_EQ(a.GetT(voice, 0), 0.5);

  // Retriggering during the attack continues; at the sustain level 0.5 it
  // restarts where the linear attack reaches 0.5.
  a.Start(voice, 0, nullptr);
  EXPECT_DOUBLE_EQ(voice.Position, 240);
  // A step that begins before the sustain is applied in full, 240 + 2000 = 2240; a step that
  // begins within it leaves the position alone.
  a.GetT(voice, 2000);
  EXPECT_DOUBLE_EQ(voice.Position, 2240);
  a.GetT(voice, 1);
  EXPECT_DOUBLE_EQ(voice.Position, 2240);  // sustain holds
  a.Start(voice, 0, nullptr);
  EXPECT_NEAR(voice.Position, 240, 1e-9);

  // An immediate release from the attack at level 0.8 scales the release
  // (0.5 at its start) by 1.6.
  a.Start(voice, 0, nullptr);
  voice.Position = 384;
  a.Stop(voice, 0, 1, nullptr);
  // Position 384 of 480 attack samples is level 0.8. After this call the voice is in its release,
  // where 0.5 times the scale 0.8 / 0.5 = 1.6 is 0.8 again, so the level does not jump.
  EXPECT_NEAR(a.GetT(voice, 1), 0.8, 1e-12);
  EXPECT_TRUE(voice.Released);
  EXPECT_NEAR(voice.ReleaseScale, 1.6, 1e-9);
  EXPECT_NEAR(a.GetT(voice, 1), 0.8, 1e-9);
  a.Stop(voice, 0, 1, nullptr);  // a second stop changes nothing
  EXPECT_TRUE(voice.Released);

  // Without immediate release attack and decay finish first.
  a.ImmediateRelease = 0;
  ZADSR::State late;
  a.PrepareState(late);
  a.Start(late, 0, nullptr);
  a.GetT(late, 100);
  a.Stop(late, 10, 1, nullptr);
  // From position 100 there are 860 samples left to the decay end at 960; the stop offset of 10 is
  // added.
  EXPECT_DOUBLE_EQ(late.ReleaseCountdown, 10 + 860);

  // Past the release end a stop only marks the voice finished.
  late.Position = 6000;
  late.ReleaseRequested = 0;
  a.Stop(late, 0, 1, nullptr);
  EXPECT_TRUE(late.Finished);
}

TEST(ZADSR, TremoloPhaseStaysWithinOneCycle) {
  Made m;
  ZADSR& a = m.adsr;
  a.Current.Tremolo = 0.3;
  a.Current.TremoloRate = 2;  // 100 Hz
  a.TremoloRandomPhase = 1;
  ASSERT_TRUE(a.Initialize());
  ZADSR::State voice;
  a.PrepareState(voice);
  ZVoiceInfo info;
  info.RandomState = 99;
  // Start draws from the voice info's random state, so stepping a copy of the same seed predicts
  // the draw that sets the phase.
  uint64 expected = 99;
  a.Start(voice, 0, &info);
  const unsigned r = unsigned(ZRandT<ZRandBase, unsigned int>::Step(expected) >> 16);
  EXPECT_DOUBLE_EQ(voice.TremoloPhase, r * 2.3283064370807974e-10);
  double lowest = 1;
  for (int i = 0; i < 20000; ++i) {
    // Tested before GetT, because the returned value belongs to the position before the step.
    const bool sustaining = voice.Position >= voice.StageEnd[3];
    const double v = a.GetT(voice, 7);
    if (sustaining) lowest = std::min(lowest, v);
    ASSERT_GE(voice.TremoloPhase, 0);
    ASSERT_LT(voice.TremoloPhase, 1);
  }
  EXPECT_NEAR(lowest, 0.2, 1e-3);  // sustain 0.5 minus the full depth
}

TEST(ZADSR, RandomizeKeepsTremoloInOneDrawOfThree) {
  using Rand = ZRandT<ZRandBase, unsigned int>;
  for (uint64 seed = 1; seed < 12; ++seed) {
    Made m;
    m.adsr.Settings.Tremolo = m.adsr.Current.Tremolo = 0.4;
    Rand::Global = seed;
    uint64 state = seed;
    // The decision has to come from the first draw of Rand::Global; another draw placed before it
    // could break this prediction from a copy of the seed.
    const bool keep = unsigned(Rand::Step(state) >> 16) % 3 == 0;
    m.adsr.RandomizeUsingPresets();
    EXPECT_EQ(m.adsr.Settings.Tremolo, keep ? 0.4 : 0) << seed;
    EXPECT_EQ(m.adsr.Current.Tremolo, keep ? 0.4 : 0) << seed;
  }
}

// --- The processing thread neither allocates nor waits ------------------------------------

TEST(ZADSR, ProcessingThreadNeitherAllocatesNorWaits) {
  for (uint8 custom : {0, 1}) {
    CountingLock lock;
    ZADSR a;
    a.SampleRate = 48000;
    a.Synchronizer = &lock;
    a.CustomShape = custom;
    a.Current.Tremolo = 0.3;
    a.Current.Smoothing = 0.4;
    a.Current.Sustain = 0;
    a.Current.Delay = 0.001;
    a.Current.Hold = 0.01;
    a.ADSRTempoSync = 3;
    a.TremoloRandomPhase = 1;
    ASSERT_TRUE(a.Initialize());
    std::vector<ZADSR::State> voices(3);
    for (ZADSR::State& v : voices) a.PrepareState(v);
    const int waitsBefore = lock.Waits.load();

    long long allocations = -1;
    std::thread processing([&] {
      // The counter is per thread, so it is read inside the thread, after the cost of starting it.
      const long long before = ZTestThreadAllocations();
      ZVoiceInfo info;
      for (int block = 0; block < 400; ++block) {
        if (block % 7 == 0) {
          a.Current.Sustain = (block % 3) * 0.4;
          a.Current.Attack = 0.001 * (block % 11);
          a.Changed = 1;
        }
        if (a.Changed) {
          // Cleared before the call because a failed Initialize sets Changed back to 1; clearing
          // it afterwards would lose the pending rebuild.
          a.Changed = 0;
          a.Initialize();
        }
        a.SetTempo(a.Shared, 90.0 + block % 5);
        ZADSR::State& v = voices[block % 3];
        if (block % 5 == 0) a.Start(v, block % 4, block % 2 ? &info : nullptr);
        if (block % 5 == 3) a.Stop(v, 2, block % 2, nullptr);
        for (ZADSR::State& each : voices) a.GetT(each, 64);
      }
      allocations = ZTestThreadAllocations() - before;
    });
    processing.join();
    EXPECT_EQ(allocations, 0) << int(custom);
    EXPECT_EQ(lock.Waits.load(), waitsBefore) << int(custom);
  }
}

// A busy lock leaves the old shape playing and the rebuild pending.
TEST(ZADSR, BusyLockKeepsTheOldShape) {
  ZLock lock;
  // Made builds before the lock is attached, so a shape with a 480-sample attack exists to be
  // kept.
  Made m;
  m.adsr.Synchronizer = &lock;
  std::atomic<bool> held{false}, release{false};
  std::thread owner([&] {
    ZLockerT<1> guard(lock, true, 1);
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  m.adsr.Current.Attack = 1;
  EXPECT_FALSE(m.adsr.Initialize());
  EXPECT_EQ(m.adsr.Changed, 1);
  EXPECT_DOUBLE_EQ(m.adsr.Shared.StageEnd[1], 480);
  release = true;
  // The join makes sure the guard is gone before the retry, which then builds the attack of 1 s.
  owner.join();
  EXPECT_TRUE(m.adsr.Initialize());
  EXPECT_DOUBLE_EQ(m.adsr.Shared.StageEnd[1], 48000);
}

// --- The document form -----------------------------------------------------------------------

void SaveADSR(ZADSR& a, ZXmlItem& item) {
  ZXmlStore store(item, ZXmlStore::Saving);
  a.Store(store);
}
void LoadADSR(ZADSR& a, ZXmlItem& item) {
  ZXmlStore store(item, 0);
  a.Store(store);
}

TEST(ZADSRStore, DefaultsWriteNothing) {
  ZADSR a;
  ZXmlItem item(ZStringT<60>("ADSR"));
  SaveADSR(a, item);
  EXPECT_EQ(item.GetAttributes().GetCount(), 0);
  // Only the tremolo shape's mark of its default steps.
  ASSERT_EQ(item.GetChildren().GetCount(), 1);
  ZXmlItem* shape = item.GetExistingSubItem(ZStringT<60>("TremoloShape"));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetAttributes().GetCount(), 1);
  EXPECT_TRUE(shape->HasAttribute("STEPPRESET"));
  EXPECT_EQ(shape->GetChildren().GetCount(), 0);
  a.ImmediateRelease = 0;
  SaveADSR(a, item);
  ASSERT_TRUE(item.HasAttribute("ImmediateRelease"));
  EXPECT_EQ(item.GetAttribute().GetInt8(), 0);
  EXPECT_EQ(item.GetAttributes().GetCount(), 1);
}

TEST(ZADSRStore, RoundTrip) {
  ZADSR a;
  a.Settings.Attack = 0.2;
  a.Settings.Sustain = 0.25;
  a.Settings.Tremolo = 0.1;
  a.TempoSync = 16;
  a.ADSRTempoSync = 1;
  a.TremoloBySustain = 1;
  a.PresetManager.State->CurrentPresetID = ZStringT<60>("Factory~Pad");
  ZXmlItem item(ZStringT<60>("ADSR"));
  SaveADSR(a, item);
  ASSERT_TRUE(item.HasAttribute("TempoSync"));
  EXPECT_EQ(item.GetAttribute().GetString().Compare(ZStringT<60>("1/4 T")), 0);

  ZADSR b;
  b.SampleRate = 48000;
  LoadADSR(b, item);
  EXPECT_EQ(b.Settings.Attack, 0.2);
  // Loading fills Current as well as Settings, though the saved object had the value set in
  // Settings alone.
  EXPECT_EQ(b.Current.Sustain, 0.25);
  EXPECT_EQ(b.TempoSync, 16);
  EXPECT_EQ(b.ADSRTempoSync, 1);
  EXPECT_EQ(b.TremoloBySustain, 1);
  EXPECT_EQ(b.PresetManager.State->CurrentPresetName.Compare(ZStringT<60>("Pad")), 0);
  EXPECT_EQ(b.Changed, 1);
  // The attack of 0.2 s goes up to the note length 0.25 s, 12000 samples. Loading rebuilds the
  // shape by itself, so SampleRate has to be set before it.
  EXPECT_DOUBLE_EQ(b.Shared.StageEnd[1], 0.25 * 48000);  // rebuilt, synced
}

TEST(ZADSRStore, BadAndLegacyValues) {
  // Note names match without regard to case and unknown ones count as no sync. A NaN attack gives
  // the default 0.01, while numeric text is parsed.
  const struct {
    const char* key;
    ZVariant value;
    int tempoSync, adsrSync;
    double attack;
  } cases[] = {
      {"TempoSync", ZVariant("1/4 t"), 16, 0, 0.01},   {"TempoSync", ZVariant("1/5"), 0, 0, 0.01},
      {"TempoSync", ZVariant("Off"), 0, 0, 0.01},      {"ADSRTempoSync", ZVariant("Straight"), 0, 1, 0.01},
      {"Attack", ZVariant(std::nan("")), 0, 0, 0.01},  {"Attack", ZVariant("0.5"), 0, 0, 0.5},
  };
  for (const auto& c : cases) {
    ZXmlItem item(ZStringT<60>("ADSR"));
    item.SetAttribute(ZStringT<60>(c.key), c.value);
    ZADSR a;
    LoadADSR(a, item);
    EXPECT_EQ(a.TempoSync, c.tempoSync) << c.key;
    EXPECT_EQ(a.ADSRTempoSync, c.adsrSync) << c.key;
    EXPECT_EQ(a.Settings.Attack, c.attack) << c.key;
  }
}

TEST(ZADSRStore, CustomShapeKeepsTheStandardSettings) {
  ZADSR a;
  a.Settings.Delay = 0.3;
  a.EnvelopeRelease.GetItem(0).y = 0.7;
  ZXmlItem item(ZStringT<60>("ADSR"));
  item.SetAttribute("CustomShape", ZVariant(char(1)));
  LoadADSR(a, item);
  EXPECT_EQ(a.CustomShape, 1);
  // With CustomShape in the item the standard settings are not reset, so Delay stays 0.3, and the
  // attack envelope, which the item does not contain, becomes empty.
  EXPECT_EQ(a.EnvelopeAttack.GetCount(), 0);
  EXPECT_EQ(a.Settings.Delay, 0.3);

  // Without "CustomShape" the custom envelopes return to their defaults.
  ZXmlItem plain(ZStringT<60>("ADSR"));
  LoadADSR(a, plain);
  EXPECT_EQ(a.CustomShape, 0);
  EXPECT_EQ(a.Settings.Delay, 0);
  ASSERT_EQ(a.EnvelopeAttack.GetCount(), 3);
  EXPECT_EQ(a.EnvelopeAttack.GetItem(1).y, 1);
  EXPECT_EQ(a.EnvelopeRelease.GetItem(0).y, 1);
}

}  // namespace
