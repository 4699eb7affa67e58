// The tuners on synthetic tones: the mono tuner's note, deviation and
// sizes, the polyphonic tuner's strings, and the feed on an audio thread.
#include "dsp/ZPolyTuner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "support/ZAudioThreadCount.h"
#include "support/ZLockHolder.h"
#include "support/ZStreamTest.h"

namespace ZPolyTunerTests {
namespace {

// Plays computed harmonic tones through the mono and polyphonic tuners and checks what they
// report. Tone makes the samples and keeps its position, Feed passes them on in blocks to the
// Process of one tuner or of ZTunerProcessors, which drives both, and the results are read with
// GetState, IsFound and GetDeviation. Initialize has to come before the feed, since nothing is
// analysed without it. Later tests count the allocations and lock waits of Process, or read
// results while another thread feeds.
constexpr double Rate = 48000.0;
constexpr double E2 = 82.40688922821748;

// A tone of the first harmonics of each fundamental (amplitude 0.3 / k),
// continuous across calls.
class Tone {
public:
  Tone(std::vector<double> fundamentals, int harmonics) : mFundamentals(std::move(fundamentals)), mHarmonics(harmonics) {}
  // The phase comes from the running sample index, not from an accumulated angle, so two calls of
  // 256 give the same samples as one of 512 and rounding errors do not build up.
  std::vector<float> Next(int n) {
    std::vector<float> out(std::size_t(n), 0.0f);
    for (int i = 0; i < n; ++i, ++mPosition) {
      double x = 0.0;
      for (double f : mFundamentals)
        for (int k = 1; k <= mHarmonics; ++k) x += 0.3 / k * std::sin(2 * std::numbers::pi * f * k * double(mPosition) / Rate);
      out[std::size_t(i)] = float(x);
    }
    return out;
  }
  std::vector<double> mFundamentals;
  int mHarmonics;
  long long mPosition = 0;
};

// The count is rounded up to whole blocks: 48000 samples at 512 become 94 blocks, or 48128
// samples.
template <class T>
void Feed(T& reader, Tone& tone, int samples, int block = 512) {
  for (int done = 0; done < samples; done += block) {
    const std::vector<float> x = tone.Next(block);
    reader.Process(x.data(), block);
  }
}

double Semitones(double f, double ratio) { return f * std::pow(2.0, ratio / 12.0); }

// A mono tuner whose detector reports a chosen pitch.
class FixedPitch : public ZTuner {
public:
  // Writes the inherited mPitch directly, so GetState can be tested without audio, Initialize or
  // detection error.
  void Set(double f) { mPitch = f; }
};

// The deviation is measured in semitones from the named note, so it changes sign where the name
// changes: 454 Hz lies 0.542 above A4 and is reported as A#4 with -0.458.
TEST(Tuner, StateNamesTheNearestNoteAndItsDeviation) {
  const struct {
    double Pitch, Reference;
    const char* Note;
    double Deviation;
  } cases[] = {
      {440.0, 440.0, "A4", 0.0},
      {445.0, 440.0, "A4", 12 * std::log2(445.0 / 440.0)},  // +0.196
      {82.41, 440.0, "E2", 12 * std::log2(82.41 / E2)},
      {261.63, 440.0, "C4", 12 * std::log2(261.63 / 261.6255653005986)},
      {432.0, 432.0, "A4", 0.0},
      {27.5, 440.0, "A0", 0.0},
      {454.0, 440.0, "A#4", 12 * std::log2(454.0 / 440.0) - 1},  // over half a semitone: the next note
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pitch);
    FixedPitch tuner;
    tuner.ReferencePitch = c.Reference;
    tuner.Set(c.Pitch);
    double frequency = 0, deviation = 9;
    ZStringT<60> note;
    EXPECT_EQ(tuner.GetState(frequency, deviation, note), 1);
    EXPECT_EQ(frequency, c.Pitch);
    EXPECT_EQ(Narrow(note), c.Note);
    EXPECT_NEAR(deviation, c.Deviation, 1e-9);
  }
  // No pitch: the frequency is reported, the rest left alone.
  for (double none : {0.0, -1.0}) {
    FixedPitch tuner;
    tuner.Set(none);
    double frequency = 5, deviation = 9;
    ZStringT<60> note("x");
    EXPECT_EQ(tuner.GetState(frequency, deviation, note), 0);
    EXPECT_EQ(frequency, none);
    EXPECT_EQ(deviation, 9);
    EXPECT_EQ(Narrow(note), "x");
  }
}

TEST(Tuner, SizesAreThePowersOfTwoNearestTheScaledRequest) {
  const struct {
    int N, Want;
  } nearest[] = {{-4, -4}, {0, 0}, {2, 2}, {3, 2}, {5, 4}, {6, 4}, {7, 8}, {12, 8}, {13, 16}, {3763, 4096}, {16384, 16384}};
  // Ties go to the smaller power: 3 gives 2, 6 gives 4 and 12 gives 8. Zero and negative values
  // come back unchanged.
  for (const auto& c : nearest) EXPECT_EQ(ZTunerNearestPowerOfTwo(c.N), c.Want) << c.N;

  const struct {
    double Rate;
    int Mono, Poly;
  } sizes[] = {{44100, 4096, 16384}, {48000, 4096, 16384}, {96000, 8192, 32768}, {22050, 2048, 8192},
               // Beyond the largest FFT the sizes stop there rather than fail the set-up.
               {384000, 32768, 65536}, {768000, 65536, 65536}};
  // Sizes grow with the rate: from 48000 to 96000 the mono size doubles from 4096 to 8192. By the
  // same scaling the polyphonic size at 384000 would be 131072, but it is held at 65536.
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.Rate);
    ZTunerProcessors tuners;
    tuners.Initialize(c.Rate);
    EXPECT_EQ(tuners.Mono.Size, c.Mono);
    EXPECT_EQ(tuners.Mono.GetAnalysisSize(), c.Mono);
    EXPECT_EQ(tuners.Poly.Size, c.Poly);
    EXPECT_EQ(tuners.Poly.Transformer.GetAnalysisSize(), c.Poly);
    EXPECT_EQ(tuners.Poly.Transformer.MaximumFrequency, 20000.0);
  }
  // Size 0 keeps the size; a rate below 1 changes nothing.
  ZTuner mono;
  mono.Initialize(96000, 4096);
  mono.Initialize(44100, 0);
  EXPECT_EQ(mono.Size, 8192);
  EXPECT_EQ(mono.SampleRate, 44100.0);
  mono.Initialize(0.5, 4096);
  EXPECT_EQ(mono.SampleRate, 44100.0);
  ZPolyTuner poly;
  // NaN compares false with everything, so a plain test for a rate below 1 would let it pass; the
  // size still being 0 shows it was refused.
  poly.Initialize(std::nan(""));
  EXPECT_EQ(poly.Size, 0);
}

TEST(Tuner, NothingIsAnalysedBeforeInitialize) {
  ZTunerProcessors tuners;
  Tone tone({E2}, 8);
  Feed(tuners, tone, 48000);
  double frequency = 0, deviation = 0;
  ZStringT<60> note;
  EXPECT_EQ(tuners.Mono.GetState(frequency, deviation, note), 0);
  for (int s = 0; s < ZPolyTuner::StringCount; ++s) EXPECT_FALSE(tuners.Poly.IsFound(s));
}

TEST(Tuner, TheMonoTunerNamesSyntheticTones) {
  const struct {
    double Frequency;
    const char* Note;
    double Deviation;
  } cases[] = {
      {440.0, "A4", 0.0},
      {445.0, "A4", 0.1956},
      {82.41, "E2", 0.0},
      {261.63, "C4", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Frequency);
    ZTuner tuner;
    tuner.Initialize(Rate, 4096);
    Tone tone({c.Frequency}, 1);
    Feed(tuner, tone, 72000);
    double frequency = 0, deviation = 9;
    ZStringT<60> note;
    // ASSERT, because without a pitch GetState leaves note and deviation as they were, and the
    // checks below would test leftovers.
    ASSERT_EQ(tuner.GetState(frequency, deviation, note), 1);
    EXPECT_NEAR(frequency, c.Frequency, c.Frequency * 0.001);
    EXPECT_EQ(Narrow(note), c.Note);
    EXPECT_NEAR(deviation, c.Deviation, 0.01);
  }
}

// Poly tuner fed a tone; found flags and deviations of all eight slots.
struct PolyResult {
  std::vector<bool> Found;
  std::vector<double> Deviations;
};
PolyResult RunPoly(ZPolyTuner& tuner, Tone& tone, int samples) {
  Feed(tuner, tone, samples);
  PolyResult r;
  for (int s = 0; s < ZPolyTuner::StringCount; ++s) {
    r.Found.push_back(tuner.IsFound(s));
    r.Deviations.push_back(tuner.GetDeviation(s));
  }
  return r;
}

TEST(PolyTuner, FindsAStringWithEightHarmonicsInItsSlotOnly) {
  const struct {
    double Detune;  // semitones
  } cases[] = {{0.0}, {0.2}, {-0.3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Detune);
    ZPolyTuner tuner;
    tuner.Initialize(Rate);
    Tone tone({Semitones(E2, c.Detune)}, 8);
    const PolyResult r = RunPoly(tuner, tone, 48000);
    for (int s = 0; s < ZPolyTuner::StringCount; ++s) EXPECT_EQ(r.Found[std::size_t(s)], s == 1) << s;
    EXPECT_NEAR(r.Deviations[1], c.Detune, 0.02);
    // Seven harmonics are too few for a search, as a later test shows, so this tone must yield at
    // least eight peaks.
    EXPECT_GT(tuner.Transformer.PeakCount, 7);
  }
}

TEST(PolyTuner, SetUpClearsTheVoicesAndAFrameOnlyHonoursAPitchRequestOfItsOwnAnalysis) {
  ZPolyTuner tuner;
  tuner.Transformer.VoiceCount = 3;
  tuner.Initialize(Rate);
  EXPECT_EQ(tuner.Transformer.VoiceCount, 0);
  // A request left from before the frame is cleared, not acted on.
  tuner.Transformer.PitchRequest = 1;
  Tone tone({E2}, 8);
  const PolyResult r = RunPoly(tuner, tone, 48000);
  EXPECT_TRUE(r.Found[1]);
  EXPECT_EQ(tuner.Transformer.PitchRequest, 0);
  EXPECT_EQ(tuner.Transformer.GetPitch(), -1.0);
}

TEST(PolyTuner, FindsEveryStringOfAChord) {
  ZPolyTuner tuner;
  tuner.Initialize(Rate);
  const double a2 = 110.0, g3 = 195.99771799087463;
  Tone tone({Semitones(E2, 0.1), Semitones(a2, -0.15), Semitones(g3, 0.25)}, 8);
  const PolyResult r = RunPoly(tuner, tone, 48000);
  // Overtones must not count as strings: the third harmonic of the E string, about 249 Hz here,
  // lies close to B3, yet only slots 1, 2 and 4 may report.
  const std::vector<bool> want = {false, true, true, false, true, false, false, false};
  EXPECT_EQ(r.Found, want);
  EXPECT_NEAR(r.Deviations[1], 0.1, 0.03);
  EXPECT_NEAR(r.Deviations[2], -0.15, 0.03);
  EXPECT_NEAR(r.Deviations[4], 0.25, 0.03);
}

TEST(PolyTuner, TooFewPeaksOrTooQuietAFrameFindsNothing) {
  const struct {
    const char* Name;
    int Harmonics;
    double Gain;
  } cases[] = {
      {"seven harmonics", 7, 1.0},
      {"silence", 8, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZPolyTuner tuner;
    tuner.Initialize(Rate);
    // Slot 1 is found first, so that a later false means its flag was cleared, not that it was
    // never set.
    Tone found({E2}, 8);
    RunPoly(tuner, found, 32768);
    ASSERT_TRUE(tuner.IsFound(1));
    // An empty slot's flag is not the search's: only the early exits clear it.
    tuner.Found[7].store(1);
    Tone tone({E2}, c.Harmonics);
    std::vector<float> x;
    // Integer division gives 93 blocks, or 47616 samples, nearly three windows of 16384, so the
    // earlier tone has left the analysis before the flags are read.
    for (int i = 0; i < 48000 / 512; ++i) {
      x = tone.Next(512);
      for (float& v : x) v *= float(c.Gain);
      tuner.Process(x.data(), 512);
    }
    for (int s = 0; s < ZPolyTuner::StringCount; ++s) EXPECT_FALSE(tuner.IsFound(s)) << s;
  }
  // With enough candidates the empty slot keeps its flag.
  ZPolyTuner tuner;
  tuner.Initialize(Rate);
  tuner.Found[7].store(1);
  Tone tone({E2}, 8);
  RunPoly(tuner, tone, 32768);
  EXPECT_TRUE(tuner.IsFound(1));
  EXPECT_TRUE(tuner.IsFound(7));
}

TEST(PolyTuner, AJumpOfATenthOfASemitoneWaitsForTwoFramesToAgree) {
  ZPolyTuner tuner;
  tuner.Initialize(Rate);
  Tone tone({E2}, 8);
  RunPoly(tuner, tone, 32768);
  ASSERT_TRUE(tuner.IsFound(1));
  ASSERT_NEAR(tuner.GetDeviation(1), 0.0, 0.02);
  // One frame per hop from here on.
  const int hop = tuner.Size - tuner.GetOverlapSamples();
  tone.mFundamentals = {Semitones(E2, 0.3)};
  int held = 0;
  for (int frame = 0; frame < 16; ++frame) {
    const double raw = tuner.LastRawDeviations[1], published = tuner.GetDeviation(1);
    const std::vector<float> x = tone.Next(hop);
    tuner.Process(x.data(), hop);
    if (!tuner.IsFound(1)) continue;
    const double now = tuner.LastRawDeviations[1];
    // A raw value 0.1 or more away from the previous frame's is held back, but the next frame is
    // compared with it. Raw values 0.0, 0.3, 0.3 publish 0.0, 0.0, 0.3, because the second 0.3
    // differs by 0.
    if (std::fabs(now - raw) >= 0.1) {
      EXPECT_EQ(tuner.GetDeviation(1), published) << frame;
      ++held;
    } else {
      EXPECT_EQ(tuner.GetDeviation(1), now) << frame;
    }
  }
  EXPECT_GE(held, 1);
  EXPECT_NEAR(tuner.GetDeviation(1), 0.3, 0.02);
}

TEST(PolyTuner, EmptySlotsAreNeverSearched) {
  ZPolyTuner tuner;
  tuner.Notes[1] = -1;  // the E2 string removed
  // Frequencies is derived from Notes and has to be refreshed after a change; a note of -1 gives
  // the frequency -1, and the other slots keep theirs.
  tuner.UpdateFrequencies();
  EXPECT_EQ(tuner.Frequencies[1], -1.0);
  EXPECT_DOUBLE_EQ(tuner.Frequencies[2], 110.0);
  tuner.Initialize(Rate);
  Tone tone({E2}, 8);
  const PolyResult r = RunPoly(tuner, tone, 48000);
  for (int s = 0; s < ZPolyTuner::StringCount; ++s) EXPECT_FALSE(r.Found[std::size_t(s)]) << s;
  EXPECT_EQ(r.Deviations[1], 0.0);
}

// --- The feed -------------------------------------------------------------------------------

TEST(TunerFeed, BlocksAllocateAndWaitForNothing) {
  ZTunerProcessors tuners;
  tuners.Initialize(Rate);
  Tone tone({E2, 110.0}, 8);
  std::vector<float> block;
  // Tone::Next allocates a vector on each call, so it runs in its own callback, apart from the
  // Process call whose counts must be 0.
  const ZAudioThreadCount count = ZCountOnAudioThread(
      300, [&] { block = tone.Next(512); }, [&] { tuners.Process(block.data(), 512); });
  EXPECT_EQ(count.Allocations, 0);
  EXPECT_EQ(count.Waits, 0);
  EXPECT_TRUE(tuners.Poly.IsFound(1));
  EXPECT_TRUE(tuners.Poly.IsFound(2));
}

TEST(TunerFeed, AHeldMonoLockSkipsOnlyTheMonoTunersBlock) {
  ZTunerProcessors tuners;
  tuners.Initialize(Rate);
  Tone tone({E2}, 8);
  std::vector<float> block;
  {
    // Held for this scope only. The 120 blocks are 61440 samples, more than the 48000 that are
    // enough once the lock is free, so the mono tuner's 0 below comes from skipped blocks.
    ZTestLockHolder holder(tuners.Mono.Lock);
    const ZAudioThreadCount count = ZCountOnAudioThread(
        120, [&] { block = tone.Next(512); }, [&] { tuners.Process(block.data(), 512); });
    EXPECT_EQ(count.Waits, 0);
  }
  double frequency = 0, deviation = 0;
  ZStringT<60> note;
  EXPECT_EQ(tuners.Mono.GetState(frequency, deviation, note), 0);
  EXPECT_TRUE(tuners.Poly.IsFound(1));
  // Free again, the mono tuner takes the tone.
  Feed(tuners, tone, 48000);
  EXPECT_EQ(tuners.Mono.GetState(frequency, deviation, note), 1);
  EXPECT_EQ(Narrow(note), "E2");
}

TEST(TunerFeed, TheSwitchesStopTheFeed) {
  const struct {
    bool On, PolyOff, Mono, Poly;
  } cases[] = {{true, false, true, true}, {true, true, true, false}, {false, false, false, false}};
  // PolyOff has the opposite sense to On: true stops the polyphonic tuner alone, while On at false
  // stops both even with PolyOff false.
  for (const auto& c : cases) {
    ZTunerProcessors tuners;
    tuners.Initialize(Rate);
    tuners.On = c.On;
    tuners.PolyOff = c.PolyOff;
    Tone tone({E2}, 8);
    Feed(tuners, tone, 48000);
    double frequency = 0, deviation = 0;
    ZStringT<60> note;
    EXPECT_EQ(tuners.Mono.GetState(frequency, deviation, note) == 1, c.Mono);
    EXPECT_EQ(tuners.Poly.IsFound(1), c.Poly);
  }
}

// Meant for the ThreadSanitizer build: the view's reads against the feed.
TEST(TunerFeed, ReadingRacesTheFeed) {
  ZTunerProcessors tuners;
  tuners.Initialize(Rate);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    Tone tone({E2, 440.0}, 8);
    while (!stop.load()) {
      const std::vector<float> x = tone.Next(512);
      tuners.Process(x.data(), 512);
      ++blocks;
    }
  });
  int states = 0;
  double sum = 0;
  // Until a state was read, bounded by the audio fed rather than by reads
  // (the feed's thread may be slow to start under a loaded sanitizer run).
  for (int round = 0; round < 2000 || (states == 0 && blocks.load() < 4000); ++round) {
    double frequency = 0, deviation = 0;
    ZStringT<60> note;
    states += tuners.Mono.GetState(frequency, deviation, note);
    // IsFound and GetDeviation are separate reads and a frame may land between them, so the sum is
    // only checked for being finite.
    for (int s = 0; s < ZPolyTuner::StringCount; ++s)
      if (tuners.Poly.IsFound(s)) sum += tuners.Poly.GetDeviation(s);
    std::this_thread::yield();
  }
  stop = true;
  // The thread uses tuners, stop and blocks by reference, so it has to end before they go out of
  // scope; destroying a joinable std::thread would also terminate the program.
  audio.join();
  EXPECT_GT(states, 0);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
}  // namespace ZPolyTunerTests
