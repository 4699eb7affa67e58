/*
 * Checks a level follower, the gain computer built on it and the transfer curves that the gain
 * computer reads. Signal powers enter the follower and are replaced in place by envelope levels,
 * which the curve turns into gains; CreateShape builds such a curve from thresholds and ratios.
 * Settings go through Initialize into the processor, while what changes from sample to sample
 * lives in a State, which is reset and initialized after that and then carried from call to call.
 * Expected values come from closed formulas, from a plain step-by-step follower, or from the same
 * samples cut into other blocks.
 */
#include "dsp/ZDynamicsProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "support/ZAllocationCount.h"
#include "support/ZFollowerSteps.h"

namespace ZDynamicsProcessorTests {
namespace {

using Follower = ZDynamicsProcessorFollower;

// Bundles a follower with its settings and state for one channel at 44100 Hz. A test edits
// settings, calls Start to make them count, and may then overwrite fields of state, because Start
// resets them.
struct FollowerFixture {
  Follower follower;
  Follower::Settings settings;
  Follower::State state;
  FollowerFixture() {
    settings.InitDefaults();
    settings.SampleRate = 44100.0;
  }
  void Start() {
    follower.Initialize(settings);
    follower.ResetState(state);
    follower.InitializeState(state);
  }
  // The vector is taken by value, so the caller's powers stay intact. What comes back are levels,
  // not powers: a power of 0.25 is a level of 0.5.
  std::vector<float> Run(std::vector<float> powers) {
    follower.ProcessFollower(state, powers.data(), int(powers.size()));
    return powers;
  }
};

// The default times are read off the curves. The attack constant is 44.1 samples, 1 ms at this
// rate, so after 44 samples the envelope is near 0.63; the release constant is 441 samples, or 10
// ms.
TEST(ZDynamicsProcessorFollower, DefaultAttackAndLogarithmicRelease) {
  FollowerFixture f;
  f.Start();
  const std::vector<float> up = f.Run(std::vector<float>(3000, 1.0f));
  for (int n : {1, 10, 44, 200, 2999}) EXPECT_NEAR(up[n - 1], 1.0 - std::exp(-n / 44.1), 1e-6) << n;
  // From an envelope of 1.0 the release runs in logarithms toward 1e-15.
  f.state.envelope = 1.0;
  const std::vector<float> down = f.Run(std::vector<float>(2000, 0.0f));
  for (int n : {1, 100, 441, 1500}) {
    const double expected = std::pow(10.0, -15.0 * (1.0 - std::exp(-n / 441.0)));
    // Logarithms are compared because the release spans many decades: after 441 samples the level
    // is already about 10 to the power -9.5, where an absolute tolerance would accept anything
    // small.
    EXPECT_NEAR(std::log(down[n - 1]), std::log(expected), 1e-4) << n;
  }
}

TEST(ZDynamicsProcessorFollower, EqualLevelReleasesAndLimitFollowsTheFloor) {
  FollowerFixture f;
  f.settings.AttackMode = Follower::ZAttackReleaseProcessor::Mode::Fast;
  f.settings.ReleaseMode = Follower::ZAttackReleaseProcessor::Mode::Slow;  // Linear release
  f.Start();
  f.state.envelope = 0.5;
  f.state.releaseCoefficient = 0.25;  // an equal level releases: x + rc (e - x) = e
  EXPECT_FLOAT_EQ(f.Run({0.25f})[0], 0.5f);

  struct Case {
    double floor;
    uint8 limit;
    double expectedMax;
  } cases[] = {{0.0, 1, 1.0}, {0.0, 0, 4.0}, {0.5, 1, 4.0}};
  // Power 16 is level 4. The limit brings it down to 1 only while the floor is zero: with a floor
  // of 0.5 the level stays at 4 although LimitLevel is set.
  for (const Case& c : cases) {
    FollowerFixture g;
    g.settings.Attack = 0.0;  // the envelope jumps to the level
    g.settings.FloorLevel = c.floor;
    g.settings.LimitLevel = c.limit;
    g.Start();
    EXPECT_FLOAT_EQ(g.Run({16.0f})[0], float(c.expectedMax)) << c.floor << " " << int(c.limit);
    if (c.floor > 1e-5) {
      // After 500 silent samples the release rests on the floor itself and goes no lower.
      EXPECT_FLOAT_EQ(g.Run(std::vector<float>(500, 0.0f)).back(), float(c.floor));
    }
  }
}

TEST(ZDynamicsProcessorFollower, HoldFallsBackAndAutomaticReleaseSteps) {
  FollowerFixture f;
  f.settings.PeakHold = 1.0 / 44100.0;  // one sample: no sliding window
  f.Start();
  // This reads the follower's own flag, which Initialize derives from the settings: a hold of one
  // sample turns the sliding window off, one of three turns it on.
  EXPECT_FALSE(f.follower.trueHold);
  f.settings.PeakHold = 3.0 / 44100.0;
  f.Start();
  EXPECT_TRUE(f.follower.trueHold);
  EXPECT_EQ(f.follower.peakHoldSamples, 3);

  FollowerFixture a;
  a.settings.ReleaseTimeMode = Follower::ZReleaseTimeProcessor::Mode::AutomaticFast;
  a.settings.Release = 0.1;
  a.settings.AutoReleaseSpeed = 0.5;  // 8 samples per update
  a.settings.Threshold = 0.3;
  a.settings.Attack = 0.0;
  a.Start();
  a.Run(std::vector<float>(16, 1.0f));  // above the threshold: 0 + 8
  EXPECT_DOUBLE_EQ(a.state.autoReleaseTime, 8.0);
  // The time grows with the samples and not with the calls: 32 samples in one call bring two
  // updates, 8 + 2 x 8 = 24.
  a.Run(std::vector<float>(32, 1.0f));
  EXPECT_DOUBLE_EQ(a.state.autoReleaseTime, 24.0);
  // Set just below the cap of 0.1 x 44100 = 4410, so that the next step would reach 4413 and has
  // to be cut.
  a.state.autoReleaseTime = 4405.0;
  a.Run(std::vector<float>(16, 1.0f));
  EXPECT_DOUBLE_EQ(a.state.autoReleaseTime, 4410.0);  // capped at Release x rate
}

// Store serves both directions. Saving writes just the attributes that differ from the store
// defaults, and loading puts the store default wherever an attribute is absent. These defaults are
// not quite those of InitDefaults, as TrueHold shows.
TEST(ZDynamicsProcessorFollower, SettingsDocument) {
  Follower::Settings s;
  s.InitDefaults();
  {
    ZXmlItem item("F");
    ZXmlStore save(item, ZXmlStore::Saving);
    s.Store(save);
    // Only "TrueHold" differs from its store default.
    ASSERT_EQ(item.GetAttributes().GetCount(), 1);
    EXPECT_TRUE(item.HasAttribute(ZStringAndHashT<24>(ZStringT<60>("TrueHold"))));
  }
  ZXmlItem empty("F");
  ZXmlStore load(empty, 0);
  // The settings still hold the nonzero TrueHold of InitDefaults here, so the 0 below proves that
  // loading an empty document overwrites a value and does not leave it standing.
  s.Store(load);
  EXPECT_EQ(s.TrueHold, 0);

  ZXmlItem item("F");
  // Out-of-range and unknown values must still load to something usable: the length is cut to 10,
  // the unknown attack name ends as mode 3, and the release name is recognised in mixed case.
  item.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("RMSLength")), ZVariant(1e6));
  item.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("AttackMode")), ZVariant("nonsense"));
  item.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("ReleaseMode")), ZVariant("custom (LOGARITHMIC)"));
  item.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("ReleaseTimeMode")), ZVariant("Opto"));
  ZXmlStore load2(item, 0);
  s.Store(load2);
  EXPECT_EQ(s.RMSLength, 10.0);
  EXPECT_EQ(s.AttackMode, 3);
  EXPECT_EQ(s.ReleaseMode, 7);
  EXPECT_EQ(s.ReleaseTimeMode, 5);
}

TEST(ZDynamicsFollowerSettings, ReleaseTimeModeNamesParseInAnyCaseAndOtherTextsAsManual) {
  using RT = Follower::ZReleaseTimeProcessor::Mode;
  struct Case {
    const char* Text;
    int Mode;
  };
  // The whole text has to match apart from case. A trailing blank, a bare "Linear" or a longer
  // word that begins like a known name falls back to Manual.
  const Case cases[] = {
      {"Manual", RT::Manual},       {"Automatic", RT::Automatic}, {"automatic FAST", RT::AutomaticFast},
      {"Linear 1", RT::Linear1},    {"LINEAR 2", RT::Linear2},    {"Opto", RT::Opto},
      {"OPTO", RT::Opto},           {"", RT::Manual},             {"Unknown", RT::Manual},
      {"Linear", RT::Manual},       {"Opto ", RT::Manual},        {"Automatic fastest", RT::Manual},
  };
  for (const Case& c : cases) EXPECT_EQ(RT::ParseString(ZStringT<60>(c.Text)), c.Mode) << '"' << c.Text << '"';
  // Each name must parse back to its own index, so the order of Names and the mode constants have
  // to be changed together.
  for (int i = 0; i < RT::Count; ++i) EXPECT_EQ(RT::ParseString(ZStringT<60>(RT::Names[i])), i) << RT::Names[i];
}

// --- Gain computer -------------------------------------------------------------------------

ZDynamicsProcessor::Settings CurveSettings(double from, double to) {
  ZDynamicsProcessor::Settings s;
  s.SampleRate = 48000.0;
  // With no attack or release time the gain settles at once, so the tests below see the static
  // curve alone.
  s.Attack = 0.0;
  s.Release = 0.0;
  s.Shape.MaxX = s.Shape.MaxY = 10.0;
  // The two values are the curve's outputs at its ends, on axes that run to 10: (0, 10) is unity,
  // while (0, 5) maps a level of 0.5 to 0.25, a gain of 0.5.
  s.Shape.AddEnvelopePoints(from, to);
  return s;
}

// Feeds 64 equal powers through a fresh state and returns the last gain. ProcessSamples overwrites
// the powers with gains, so the array serves as input and output.
float OneGain(ZDynamicsProcessor& p, ZDynamicsProcessor::Settings& s, float power) {
  ZDynamicsProcessor::State state;
  p.Initialize(s);
  p.ResetState(state);
  p.InitializeState(state);
  float x[64];
  for (float& v : x) v = power;
  p.ProcessSamples(state, x, 64);
  return x[63];
}

// Power 0.25 is level 0.5 throughout. The halving curve gives gain 0.5; Mix at 0 leaves the signal
// at gain 1, and Invert only flips the sign, to -0.5.
TEST(ZDynamicsProcessor, MixInvertUnityAndAutoGain) {
  for (int mode = 0; mode < 3; ++mode) {
    ZDynamicsProcessor p;
    ZDynamicsProcessor::Settings s = CurveSettings(0.0, 10.0);  // unity
    s.ShapeMode = mode;
    EXPECT_NEAR(OneGain(p, s, 0.25f), 1.0f, 1e-5) << mode;
  }
  ZDynamicsProcessor p;
  ZDynamicsProcessor::Settings half = CurveSettings(0.0, 5.0);  // output half the input
  half.ShapeMode = 0;
  EXPECT_NEAR(OneGain(p, half, 0.25f), 0.5f, 1e-5);
  ZDynamicsProcessor::Settings dry = CurveSettings(0.0, 5.0);
  dry.ShapeMode = 0;
  dry.Mix = 0.0;
  EXPECT_FLOAT_EQ(OneGain(p, dry, 0.25f), 1.0f);
  ZDynamicsProcessor::Settings inverted = CurveSettings(0.0, 5.0);
  inverted.ShapeMode = 0;
  inverted.Invert = 1;
  EXPECT_NEAR(OneGain(p, inverted, 0.25f), -0.5f, 1e-5);
  ZDynamicsProcessor::Settings automatic = CurveSettings(0.0, 5.0);
  automatic.ShapeMode = 0;
  automatic.AutoGain = 0.5;
  p.Initialize(automatic);
  // Initialize alone works this out, with no sample processed. 1.5 lies halfway between no
  // correction, 1, and the 2 that would fully make up for a curve that halves.
  EXPECT_DOUBLE_EQ(p.outputGain, 1.5);
}

TEST(ZDynamicsProcessor, LinkWeightsAndReports) {
  ZDynamicsProcessor p;
  ZDynamicsProcessor::Settings s = CurveSettings(0.0, 10.0);
  s.ShapeMode = 0;
  p.followerEnabled = 0;  // the detector values reach the curve as they are
  p.reportLevel = p.reportGain = 1;
  p.Initialize(s);
  ZDynamicsProcessor::State a, b;
  for (auto* st : {&a, &b}) {
    p.ResetState(*st);
    p.InitializeState(*st);
    st->Reserve(8);
  }
  ZDynamicsProcessor::State* states[2] = {&a, &b};
  std::vector<float> d0(8, 1.0f), d1(8, 0.0f), o0(8), o1(8);
  float* detector[2] = {d0.data(), d1.data()};
  float* audio[2] = {o0.data(), o1.data()};
  // Linking pulls each detector towards the mean of both, here 0.5. At half link the 1 moves to
  // 0.75 and the 0 to 0.25; at full link both stand at 0.5 and one report channel is enough.
  p.ProcessChannels(detector, audio, 8, 2, states, 0.5, 1);
  EXPECT_EQ(p.reportChannels, 2);
  EXPECT_FLOAT_EQ(a.levelReport.GetData()[7], 0.75f);
  EXPECT_NEAR(b.levelReport.GetData()[7], 0.25f, 1e-7);
  p.ProcessChannels(detector, audio, 8, 2, states, 1.0, 1);
  EXPECT_EQ(p.reportChannels, 1);
  EXPECT_FLOAT_EQ(a.levelReport.GetData()[7], 0.5f);
  // Without the follower a zero detector is raised to 1e-15 first.
  std::vector<float> z(4, 0.0f);
  p.ProcessSamples(a, z.data(), 4);
  EXPECT_FLOAT_EQ(a.levelReport.GetData()[0], 1e-15f);
  p.followerEnabled = 1;
  const long long before = ZTestThreadAllocations();
  // The block fits the eight samples reserved above, and the count is read just before the call,
  // so one allocation would show. Silence on a unity curve reports gain 1.
  p.ProcessSamplesSilence(a, 8);
  EXPECT_EQ(ZTestThreadAllocations(), before);
  EXPECT_FLOAT_EQ(a.gainReport.GetData()[5], 1.0f);
}

TEST(ZDynamicsProcessorFollower, AveragingAndHoldPaths) {
  // A one-sample power burst through each averaging and hold path, with an
  // instant attack and release so the envelope shows the detector.
  struct Case {
    double rms, hold;
    uint8 trueRMS, trueHold;
    float at0, at10;  // level at samples 0 and 10
  };
  const double rate = 1000.0;
  const Case cases[] = {
      {0.0, 0.0, 1, 1, 1.0f, 0.0f},                                               // plain square root
      {0.004, 0.0, 1, 1, 0.5f, 0.0f},                                             // 4-sample window
      {0.0, 0.005, 1, 1, 1.0f, 0.0f},                                             // 5-sample sliding hold
      {0.0, 0.005, 1, 0, 1.0f, float(std::exp(-10.0 / 5.0 / 2.0))},               // exponential hold
      {0.004, 0.0, 0, 1, float(std::sqrt(1.0 - std::exp(-0.25))), 0.0f},          // one-pole average
  };
  // At 1000 Hz a millisecond is one sample. Averaging and hold work on powers before the root: a
  // burst of 1 in a 4-sample window averages to 0.25, level 0.5. The exponential hold decays in
  // power by exp(-10/5) over ten samples, so the level falls by exp(-1), to about 0.37.
  for (const Case& c : cases) {
    FollowerFixture f;
    f.settings.SampleRate = rate;
    f.settings.Attack = f.settings.Release = 0.0;
    f.settings.RMSLength = c.rms;
    f.settings.PeakHold = c.hold;
    f.settings.TrueRMS = c.trueRMS;
    f.settings.TrueHold = c.trueHold;
    f.settings.ReleaseMode = Follower::ZAttackReleaseProcessor::Mode::Slow;  // linear release
    f.Start();
    std::vector<float> x(16, 0.0f);
    x[0] = 1.0f;
    const std::vector<float> out = f.Run(x);
    EXPECT_NEAR(out[0], c.at0, 1e-6) << c.rms << " " << c.hold << " " << int(c.trueRMS) << int(c.trueHold);
    if (c.hold > 0 && c.trueHold) {
      // The burst at sample 0 still counts at sample 5 and is gone at 6, so a hold of five samples
      // covers the peak and the five after it.
      EXPECT_FLOAT_EQ(out[5], 1.0f);  // held for the window
      EXPECT_FLOAT_EQ(out[6], 0.0f);
    } else if (c.hold > 0) {
      EXPECT_NEAR(out[10], c.at10, 1e-6);
    } else if (c.trueRMS) {
      EXPECT_NEAR(out[10], c.at10, 1e-6);
    } else {
      // A one-pole average fades without ending, so here the level has only to be above zero; the
      // 0 in this row's last column is not compared.
      EXPECT_GT(out[10], 0.0f);
    }
  }
}

// A beating chord's powers with bursts above full scale, silences and exact
// repeats, and blocks of uneven lengths over them (one sample, past the
// internal piece sizes).
std::vector<float> ChordPowers() {
  std::vector<float> powers(6000);
  // A fixed seed makes the noise the same on each run, and unsigned arithmetic wraps by
  // definition. The top 24 bits become a number from 0 up to 1, giving noise of at most 0.025
  // either way.
  unsigned noise = 7;
  for (size_t i = 0; i < powers.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double t = double(i) / 44100.0;
    double v = 0.6 * std::sin(6.283 * 220.0 * t) + 0.4 * std::sin(6.283 * 331.0 * t) +
               0.05 * (double(noise >> 8) / 16777216.0 - 0.5);
    // The next three lines shape the awkward spots: silences of 199 samples, bursts of 40 at three
    // times the level, and runs of 19 samples at exactly 0.5, where the level equals its
    // predecessor.
    if (i % 1700 > 1500) v = 0.0;
    if (i % 2300 < 40) v *= 3.0;
    if (i % 900 > 880) v = 0.5;
    powers[i] = float(v * v);
  }
  return powers;
}
// The sizes add up to 6000, the length of ChordPowers, and must keep doing so, as one of the tests
// asserts.
constexpr int UnevenBlocks[] = {1, 37, 512, 1500, 2049, 1901};

// Every attack and release curve pair, the first pass with the release
// coefficient fixed throughout, the second with each release-time mode.
template <typename F>
void ForEveryCurvePair(F&& check) {
  using AR = Follower::ZAttackReleaseProcessor::Mode;
  using RT = Follower::ZReleaseTimeProcessor::Mode;
  for (int pass = 0; pass < 2; ++pass)
    for (int attack = 0; attack < AR::Count; ++attack)
      for (int release = 0; release < AR::Count; ++release) {
        // Both fixtures are new for each combination and are set up alike, so no envelope carries
        // over from one pair to the next and the check may treat them in two different ways.
        FollowerFixture a, b;
        for (FollowerFixture* f : {&a, &b}) {
          f->settings.AttackMode = attack;
          f->settings.ReleaseMode = release;
          // The sum of both curve numbers picks the release-time mode, and similar remainders pick
          // times, limit, floor and hold. This spreads the options over the pairs without running
          // each combination of them.
          f->settings.ReleaseTimeMode = pass == 0 ? 0 : (attack + release) % RT::Count;
          f->settings.Attack = 0.0005 * (1 + attack % 3);
          f->settings.Release = 0.003 * (1 + release % 4);
          f->settings.LimitLevel = uint8(attack % 2);
          f->settings.FloorLevel = (attack + release) % 3 == 2 ? 0.01 : 0.0;
          // 0.0002 s is about nine samples at 44100 Hz, more than the single sample at which the
          // sliding window is dropped.
          f->settings.PeakHold = (attack + release) % 4 == 1 ? 0.0002 : 0.0;
          f->settings.TrueHold = 1;
          f->Start();
        }
        SCOPED_TRACE(::testing::Message() << "attack " << attack << ", release " << release << ", pass " << pass);
        check(a, b);
      }
}

TEST(ZDynamicsProcessorFollower, EveryCurvePairMatchesTheStepsWithinAFewUlp) {
  // The follower's logarithms and exponentials run through the vector
  // kernels (a few ulp from the C library the steps call): each level and
  // the final envelope and release coefficient within 4 float ulp of the
  // steps'. A wrong curve, coefficient or order misses by far more.
  const std::vector<float> powers = ChordPowers();
  ForEveryCurvePair([&](FollowerFixture& ours, FollowerFixture& steps) {
    // Two copies are needed because both followers write their levels over the powers they read.
    std::vector<float> a = powers, b = powers;
    int at = 0;
    for (int k : UnevenBlocks) {
      ours.follower.ProcessFollower(ours.state, a.data() + at, k);
      ZFollowerByTheSteps(steps.follower, steps.state, b.data() + at, k);
      at += k;
    }
    ASSERT_EQ(at, int(powers.size()));
    int differ = 0;
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
      // One ulp is taken as the reference level times 2 to the -23, about 1.2e-7 at level 1, so
      // 4.8e-7 is allowed there. The lower bound of 1e-30 avoids dividing by zero.
      const double ulp = std::max(double(std::fabs(b[i])), 1e-30) * 0x1p-23;
      const double off = std::fabs(double(a[i]) - double(b[i])) / ulp;
      worst = std::max(worst, off);
      // Written as a negation so that a NaN counts as a difference; off > 4.0 would be false for
      // it. The maximum above ignores a NaN, so worst would not show it.
      differ += !(off <= 4.0);
    }
    EXPECT_EQ(differ, 0) << "worst " << worst << " ulp";
    EXPECT_NEAR(ours.state.envelope, steps.state.envelope, 4 * 0x1p-23 * std::fabs(steps.state.envelope));
    EXPECT_NEAR(ours.state.releaseCoefficient, steps.state.releaseCoefficient, 4 * 0x1p-23);
    EXPECT_NEAR(ours.state.blockPeak, steps.state.blockPeak, 4 * 0x1p-23 * steps.state.blockPeak);
  });
}

TEST(ZDynamicsProcessorFollower, EveryCurvePairGivesTheSameBitsInAnyBlocks) {
  // Where the blocks fall changes no step: a release run and the running
  // logarithm go on from block to block (a host's block size or a cut at
  // an automation point never moves the envelope by an ulp).
  const std::vector<float> powers = ChordPowers();
  ForEveryCurvePair([&](FollowerFixture& whole, FollowerFixture& cut) {
    std::vector<float> a = powers, b = powers;
    whole.follower.ProcessFollower(whole.state, a.data(), int(a.size()));
    int at = 0;
    for (int k : UnevenBlocks) {
      cut.follower.ProcessFollower(cut.state, b.data() + at, k);
      at += k;
    }
    int differ = 0;
    // Bytes are compared, not values, so even 0 against -0 would count as a difference.
    for (size_t i = 0; i < a.size(); ++i) differ += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(whole.state.envelope, cut.state.envelope);
  });
}

TEST(ZDynamicsProcessor, LongBlocksEqualShortOnes) {
  // Blocks beyond the 1024-sample pieces give the same gains and reports as
  // the same samples in short blocks.
  auto run = [](int blockLength) {
    ZDynamicsProcessor p;
    ZDynamicsProcessor::Settings s;
    s.SampleRate = 48000.0;
    s.AttackMode = ZDynamicsProcessorFollower::ZAttackReleaseProcessor::Mode::Medium;
    ZDynamicsProcessor::ItemSettings item{0.1, 4.0, 0.2, 96.0, 1};
    ZDynamicsProcessor::CreateShape(&item, 1, nullptr, s.Shape, 20.0, 0);
    p.reportLevel = p.reportGain = 1;
    p.Initialize(s);
    ZDynamicsProcessor::State a, b;
    ZDynamicsProcessor::State* states[2] = {&a, &b};
    for (auto* st : states) {
      p.ResetState(*st);
      p.InitializeState(*st);
    }
    // 3000 samples in one call are more than two pieces of 1024, whereas calls of 500 stay below
    // one, and their borders fall at different samples.
    const int n = 3000;
    std::vector<float> l(n), r(n), gl(n), gr(n), level(n);
    for (int i = 0; i < n; ++i) {
      l[i] = float(0.8 * std::sin(0.01 * i));
      r[i] = float(0.3 * std::sin(0.023 * i));
    }
    for (int start = 0; start < n; start += blockLength) {
      const int k = std::min(blockLength, n - start);
      float* det[2] = {l.data() + start, r.data() + start};
      float* out[2] = {gl.data() + start, gr.data() + start};
      p.ProcessChannels(det, out, k, 2, states, 0.3, 1);
      // The report starts at index 0 again with each call, so it has to be copied out before the
      // next block replaces it.
      for (int i = 0; i < k; ++i) level[start + i] = a.levelReport.GetData()[i];
    }
    // Both gains and the level report are joined into one vector, so a single exact comparison
    // covers them.
    gl.insert(gl.end(), gr.begin(), gr.end());
    gl.insert(gl.end(), level.begin(), level.end());
    return gl;
  };
  EXPECT_EQ(run(3000), run(500));
}

// --- Transfer curves --------------------------------------------------------------------

std::vector<std::pair<double, double>> Points(const ZEnvelope& e) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < e.GetCount(); ++i) out.emplace_back(e.GetItem(i).x, e.GetItem(i).y);
  return out;
}
// Decibels to amplitude: -20 gives 0.1 and 20 gives 10, the top of the curves below.
double Lin(double db) { return std::pow(10.0, db / 20.0); }

TEST(ZDynamicsProcessorCreateShape, CompressorExpanderAndInfiniteRatio) {
  {
    ZEnvelope shape;
    ZDynamicsProcessor::ItemSettings item{Lin(-20), 4.0, 0.0, 96.0, 1};
    EXPECT_DOUBLE_EQ(ZDynamicsProcessor::CreateShape(&item, 1, nullptr, shape, 20.0, 0), Lin(-20));
    const auto p = Points(shape);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], std::make_pair(0.0, 0.0));
    EXPECT_NEAR(p[1].first, 0.1, 1e-12);
    EXPECT_NEAR(p[1].second, 0.1, 1e-12);
    EXPECT_NEAR(p[2].first, 10.0, 1e-12);
    // 40 dB above the threshold at ratio 4 leave 10 dB: -20 + 40 / 4 = -10.
    EXPECT_NEAR(p[2].second, Lin(-10), 1e-12);
    EXPECT_TRUE(shape.GetItem(0).flags & ZEnvelopeItem::FixedX);
    EXPECT_TRUE(shape.GetItem(2).flags & ZEnvelopeItem::FixedX);
  }
  {
    ZEnvelope shape;
    ZDynamicsProcessor::ItemSettings items[2] = {{Lin(-40), 2.0, 0.0, 96.0, 1}, {Lin(-20), 3.0, 0.0, 96.0, 0}};
    ZDynamicsProcessor::CreateShape(items, 2, nullptr, shape, 20.0, 0);
    // Input and output in dB, lowest first. From the top down the slopes are 1/2 above -20, 3 down
    // to -30, 1/2 down to -40 and 1 below that. An output of -140 stands for zero, as the loop
    // below treats it.
    const double expected[][2] = {{-115, -140}, {-40, -65}, {-30, -60}, {-20, -30}, {20, -10}};
    const auto p = Points(shape);
    ASSERT_EQ(p.size(), 6u);  // (0, 0) first
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(p[i + 1].first, Lin(expected[i][0]), 1e-9 * Lin(expected[i][0])) << i;
      const double y = expected[i][1] <= -140 ? 0.0 : Lin(expected[i][1]);
      EXPECT_NEAR(p[i + 1].second, y, 1e-9 * Lin(expected[i][1])) << i;
    }
  }
  {
    ZEnvelope shape;
    ZDynamicsProcessor::ItemSettings item{Lin(-40), 2.0, 0.0, 96.0, 0};  // expander
    ZDynamicsProcessor::CreateShape(&item, 1, nullptr, shape, 20.0, 0);
    // Below the threshold each input dB costs two: 50 dB down from -40 is -90 in and -140 out,
    // where the curve ends. Above it the output equals the input.
    const double expected[][2] = {{-90, -140}, {-40, -40}, {20, 20}};
    const auto p = Points(shape);
    ASSERT_EQ(p.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i + 1].first, Lin(expected[i][0]), 1e-12) << i;
    EXPECT_NEAR(p[3].second, 10.0, 1e-9);
  }
  {
    ZEnvelope shape;
    // Ratio 20 counts as infinite. Taken literally it would give -20 + 40 / 20 = -18 dB at the
    // top, but the expected output stays at the threshold's -20.
    ZDynamicsProcessor::ItemSettings item{Lin(-20), 20.0, 0.0, 96.0, 1};
    ZDynamicsProcessor::CreateShape(&item, 1, nullptr, shape, 20.0, 0);
    const auto p = Points(shape);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[2].second, Lin(-20), 1e-12);  // flat above the threshold
  }
  {
    ZEnvelope shape;
    // With a count of zero the items pointer may be null. The huge result stands in for a
    // threshold when there is none, and the curve is a straight unity line.
    EXPECT_EQ(ZDynamicsProcessor::CreateShape(nullptr, 0, nullptr, shape, 20.0, 0), 1.7e308);
    const auto p = Points(shape);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[1].second, 10.0, 1e-12);
  }
}

// A curve rebuilt over the points of another (as a change notification on
// the audio thread does) equals a fresh one and takes no heap: without a
// spare while it needs no more points than it held, with one always.
TEST(ZDynamicsProcessorCreateShape, RebuildInPlaceEqualsAFreshCurveWithoutAllocating) {
  struct Case {
    double threshold, ratio, knee;
    int above;
  };
  const Case cases[] = {{Lin(-20), 4.0, 0.0, 1}, {Lin(-40), 2.0, 6.0, 0}, {Lin(-6), 20.0, 0.0, 1},
                        {Lin(-30), 1.7e308, 3.0, 1}, {Lin(-40), 2.0, 0.0, 0}};
  for (const bool useSpare : {false, true}) {
    SCOPED_TRACE(useSpare);
    ZEnvelope reused, spare;
    if (useSpare)
      for (int i = 0; i < 4; ++i) spare.AddItem(new ZEnvelopeItem());
    // Gives the reused envelope points of its own first, so that each case below rebuilds over an
    // older curve.
    ZDynamicsProcessor::ItemSettings first{Lin(-10), 3.0, 0.0, 96.0, 1};
    ZDynamicsProcessor::CreateShape(&first, 1, nullptr, reused, 20.0, 0, useSpare ? &spare : nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.threshold);
      ZDynamicsProcessor::ItemSettings item{c.threshold, c.ratio, c.knee, 96.0, uint8(c.above)};
      ZEnvelope fresh;
      ZDynamicsProcessor::CreateShape(&item, 1, nullptr, fresh, 20.0, 0);
      // Read before the rebuild, which changes the count. The fresh curve is built before the
      // allocation count is taken, so its own memory is not included.
      const int held = reused.GetCount();
      const long long before = ZTestThreadAllocations();
      ZDynamicsProcessor::CreateShape(&item, 1, nullptr, reused, 20.0, 0, useSpare ? &spare : nullptr);
      if (useSpare || fresh.GetCount() <= held) {
        EXPECT_EQ(ZTestThreadAllocations() - before, 0);
      }
      ASSERT_EQ(reused.GetCount(), fresh.GetCount());
      for (int i = 0; i < fresh.GetCount(); ++i) {
        EXPECT_EQ(reused.GetItem(i).x, fresh.GetItem(i).x) << i;
        EXPECT_EQ(reused.GetItem(i).y, fresh.GetItem(i).y) << i;
        EXPECT_EQ(reused.GetItem(i).flags, fresh.GetItem(i).flags) << i;
        // The cases alternate between knees and none, so a smoothing value left behind by the
        // curve before would show up here.
        EXPECT_EQ(reused.GetItem(i).SmoothX1, fresh.GetItem(i).SmoothX1) << i;
      }
    }
  }
}

TEST(ZDynamicsProcessorCreateShape, RangeEndsTheRatio) {
  ZEnvelope shape;
  // The range of 10 is measured in input dB above the threshold: the ratio applies from -30 to
  // -20, and the remaining 40 dB run at 1:1.
  ZDynamicsProcessor::ItemSettings item{Lin(-30), 4.0, 0.0, 10.0, 1};
  ZDynamicsProcessor::CreateShape(&item, 1, nullptr, shape, 20.0, 0);
  // -30 -> -30, -20 -> -27.5, then ratio 1 again: 20 -> 12.5.
  const auto p = Points(shape);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[2].first, Lin(-20), 1e-12);
  EXPECT_NEAR(p[2].second, Lin(-27.5), 1e-12);
  EXPECT_NEAR(p[3].second, Lin(12.5), 1e-9);
}

// A range of 96 means unlimited for compressors too: a threshold far down
// keeps its ratio to the top level, with no 1:1 point 96 dB above it.
TEST(ZDynamicsProcessorCreateShape, UnlimitedRangeKeepsTheRatioToTheTop) {
  for (const double ratio : {4.0, 20.0}) {
    SCOPED_TRACE(ratio);
    ZEnvelope shape;
    ZDynamicsProcessor::ItemSettings item{Lin(-80), ratio, 0.0, 96.0, 1};
    ZDynamicsProcessor::CreateShape(&item, 1, nullptr, shape, 20.0, 0);
    const auto p = Points(shape);
    ASSERT_EQ(p.size(), 3u);  // (0, 0), the threshold, the top
    EXPECT_NEAR(p[1].first, Lin(-80), 1e-15);
    EXPECT_NEAR(p[1].second, Lin(-80), 1e-15);
    EXPECT_NEAR(p[2].first, 10.0, 1e-12);
    // Ratio 20 is flat at the threshold's -80 dB; ratio 4 turns the 100 dB up to the top level
    // into 25, which ends at -55.
    const double top = ratio == 20.0 ? -80.0 : -80.0 + 100.0 / ratio;
    EXPECT_NEAR(p[2].second, Lin(top), 1e-12 * Lin(top));
  }
  // Just short of 96 the range still ends the ratio.
  ZEnvelope shape;
  ZDynamicsProcessor::ItemSettings item{Lin(-80), 4.0, 0.0, 95.0, 1};
  ZDynamicsProcessor::CreateShape(&item, 1, nullptr, shape, 20.0, 0);
  const auto p = Points(shape);
  ASSERT_EQ(p.size(), 4u);
  // The ratio ends at -80 + 95 = 15 dB in, -56.25 out. The last 5 dB up to 20 pass unchanged and
  // end at -51.25.
  EXPECT_NEAR(p[2].first, Lin(15), 1e-12);
  EXPECT_NEAR(p[2].second, Lin(-80 + 95.0 / 4), 1e-12);
  EXPECT_NEAR(p[3].second, Lin(-80 + 95.0 / 4 + 5), 1e-12);
}

}  // namespace
}  // namespace ZDynamicsProcessorTests
