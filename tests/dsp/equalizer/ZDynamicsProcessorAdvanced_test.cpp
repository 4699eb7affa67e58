/*
 * Exercises the dynamics side-chain preprocessor and the advanced dynamics processor through their
 * public calls, rebuilding each one after its settings change. ModuleScope keeps a module
 * referenced for the length of a test. Stage builds a processor at 48 kHz with zero attack and
 * release and a shape that halves the level; its Start then initializes the settings and each
 * channel's state, in that order. The tests cover pass-through at unity gain, filter corner rules,
 * three-phase rectification, document loading and saving, look-ahead delay and bypass modes. They
 * also run one audio thread processing blocks while the test thread edits the side-chain
 * equalizer.
 */
#include "dsp/equalizer/ZDynamicsProcessorAdvanced.h"
#include "dsp/equalizer/ZEqualizerParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/ZLock.h"
#include "core/ZModule.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "support/ZAllocationCounter.h"
#include "support/ZUiTick.h"

namespace ZDynamicsProcessorAdvancedTests {
namespace {

using Pre = ZDynamicsProcessorPreprocessor;

// A module for the Create calls, counted while a test runs.
struct ModuleScope {
  // The module's reference count is raised for the scope's lifetime and dropped in the destructor.
  ZModule* module = ZCreateModule("Vandrell");
  ModuleScope() { ZModuleAddRef(*module); }
  ~ModuleScope() { ZModuleDecRef(*module); }
};

// Returns n samples of a sine at hz for the given rate, starting at phase zero.
std::vector<float> Sine(double hz, double rate, int n, double amplitude = 1.0) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = float(amplitude * std::sin(2 * M_PI * hz * i / rate));
  return v;
}

TEST(ZDynamicsProcessorPreprocessor, StagesGainAndCorners) {
  ModuleScope scope;
  Pre pre(*scope.module);
  EXPECT_EQ(pre.SideChainEq.GetBandCount(), 6);
  pre.Reset(44100.0);
  Pre::State state;
  pre.InitializeState(state);
  const std::vector<float> in = Sine(440.0, 44100.0, 256);
  std::vector<float> out(256);
  EXPECT_TRUE(pre.IsEnabled());  // gain 1 still counts
  pre.ProcessSamples(state, in.data(), out.data(), 256, 1);
  // Unity gain with no filters leaves the samples bit-identical.
  EXPECT_EQ(in, out);
  pre.SideChainGain = 0.0;
  EXPECT_FALSE(pre.IsEnabled());

  pre.EnabledSideChain = 1;
  // Corners of 20.5 Hz and 30 kHz (the latter above the 22.05 kHz half rate) leave both filters
  // off; 100 Hz and 5 kHz turn both on.
  pre.SideChainMinF = 20.5;
  pre.SideChainMaxF = 30000.0;
  pre.Initialize(44100.0);
  EXPECT_FALSE(pre.highPassOn);
  EXPECT_FALSE(pre.lowPassOn);
  pre.SideChainMinF = 100.0;
  pre.SideChainMaxF = 5000.0;
  pre.Initialize(44100.0);
  EXPECT_TRUE(pre.highPassOn);
  EXPECT_TRUE(pre.lowPassOn);

  // At 8 kHz the weighting's high shelf lies above half the rate.
  pre.Reset(8000.0);
  // The fourth weighting filter is left with b0 of 1 and p1 of 0 rather than a designed shelf.
  EXPECT_EQ(pre.psycho.Filters[3].b0, 1.0);
  EXPECT_EQ(pre.psycho.Filters[3].p1, 0.0);
}

TEST(ZDynamicsProcessorPreprocessor, ThreePhaseRectification) {
  Pre pre;
  pre.ThreePhaseFiltering = 1;
  pre.Reset(44100.0);
  for (double hz : {50.0, 200.0, 1000.0, 5000.0, 15000.0}) {
    Pre::State state;
    const int n = 44100;
    const std::vector<float> in = Sine(hz, 44100.0, n, 0.5);
    std::vector<float> out(n);
    pre.ProcessSamples(state, in.data(), out.data(), n, 1);
    float lo = 1e9f, hi = -1e9f;
    // Only the second half is measured, which leaves the first half second for the filters to
    // settle.
    for (int i = n / 2; i < n; ++i) {
      lo = std::min(lo, out[i]);
      hi = std::max(hi, out[i]);
    }
    // For each frequency from 50 Hz to 15 kHz, the rectified 0.5 sine must stay between 0.845 and
    // 0.931 of its amplitude.
    EXPECT_GE(lo, 0.845f * 0.5f) << hz;
    EXPECT_LE(hi, 0.931f * 0.5f) << hz;
  }
}

TEST(ZDynamicsProcessorPreprocessor, DocumentKeepsTheEqualizerOnlyWhileOn) {
  ModuleScope scope;
  Pre pre(*scope.module);
  ZXmlItem doc("P");
  {
    ZXmlStore save(doc, ZXmlStore::Saving);
    pre.Store(save, 1);
  }
  // With everything at its default, the preprocessor writes no attributes and no equalizer child.
  EXPECT_TRUE(doc.GetAttributes().IsEmpty());
  EXPECT_FALSE(doc.HasSubItem(ZStringT<60>("SideChainEq")));
  pre.SideChainEqEnabled = 1;
  pre.SideChainEq.GetBand(1).Y = 4.0;
  {
    ZXmlStore save(doc, ZXmlStore::Saving);
    pre.Store(save, 1);
  }
  Pre other(*scope.module);
  ZXmlStore load(doc, 0);
  // Loading the second document into a fresh preprocessor restores both the enable flag and the
  // band gain.
  other.Store(load, 1);
  EXPECT_TRUE(other.SideChainEqEnabled);
  EXPECT_EQ(other.SideChainEq.GetBand(1).Y, 4.0);
}

// --- Advanced processor ------------------------------------------------------------------

struct Stage {
  ModuleScope scope;
  ZDynamicsProcessorAdvanced dyn;
  ZDynamicsProcessor::Settings settings;
  ZLock lock;
  // The Stage owns the per-channel states and deletes them in its destructor.
  std::vector<ZDynamicsProcessorAdvanced::State*> states;
  explicit Stage(int channels) {
    dyn.Create(*scope.module);
    dyn.synchronizer = &lock;
    dyn.Reset(48000.0);
    settings.SampleRate = 48000.0;
    // Zero attack and release let the gain follow the detector at once, which the exact per-sample
    // checks below rely on.
    settings.Attack = 0.0;
    settings.Release = 0.0;
    settings.ShapeMode = 0;
    settings.Shape.MaxX = settings.Shape.MaxY = 10.0;
    settings.Shape.AddEnvelopePoints(0.0, 5.0);  // output half the input: gain 0.5
    for (int c = 0; c < channels; ++c) states.push_back(new ZDynamicsProcessorAdvanced::State());
  }
  ~Stage() {
    for (auto* s : states) delete s;
  }
  void Start() {
    // The settings go first; then each state is reset, initialized and given room for 4096 samples
    // before any block is processed.
    dyn.Initialize(settings);
    for (auto* s : states) {
      dyn.ResetState(*s);
      dyn.InitializeState(*s);
      s->Reserve(4096);
    }
  }
};

TEST(ZDynamicsProcessorAdvanced, LookAheadDelaysTheAudioUnderUndelayedGains) {
  Stage stage(1);
  stage.dyn.LookAheadDelay = 64;
  stage.dyn.preprocessor.SideChainGain = 0.0;  // no side-chain processing
  stage.Start();
  ASSERT_TRUE(stage.dyn.lookAheadActive);
  std::vector<float> in(512);
  // Silence up to sample 99, then a 0.5 step.
  for (int i = 0; i < 512; ++i) in[i] = i < 100 ? 0.0f : 0.5f;
  std::vector<float> out(512);
  float* ip[1] = {in.data()};
  float* op[1] = {out.data()};
  stage.dyn.ProcessChannels(ip, op, nullptr, 512, 1, stage.states.data(), 0);
  // The detector sees the step at sample 100 and reaches gain 0.5 at once, while the audio arrives
  // 64 samples later: out[164] is in[100]·0.5 = 0.25, and before sample 164 the output and the
  // delayed input are both zero.
  for (int i = 0; i < 512; ++i) {
    const float delayed = i >= 64 ? in[i - 64] : 0.0f;
    // The gain is 0.5 once the undelayed detector reached 0.5.
    ASSERT_NEAR(out[i], delayed * 0.5f, 1e-5) << i;
  }
  // In place gives the same.
  Stage again(1);
  again.dyn.LookAheadDelay = 64;
  again.dyn.preprocessor.SideChainGain = 0.0;
  again.Start();
  std::vector<float> data = in;
  float* dp[1] = {data.data()};
  again.dyn.ProcessChannels(dp, dp, nullptr, 512, 1, again.states.data(), 0);
  EXPECT_EQ(data, out);
}

TEST(ZDynamicsProcessorAdvanced, SideChainPlayDisabledAndStore) {
  Stage stage(1);
  stage.dyn.preprocessor.EnabledSideChain = 1;
  stage.dyn.preprocessor.ThreePhaseFiltering = 1;
  stage.dyn.SideChainPlay = 1;
  stage.Start();
  const std::vector<float> in = Sine(1000.0, 48000.0, 256, 0.5);
  std::vector<float> out(256);
  float* ip[1] = {const_cast<float*>(in.data())};
  float* op[1] = {out.data()};
  stage.dyn.ProcessChannels(ip, op, nullptr, 256, 1, stage.states.data(), 0);
  EXPECT_EQ(in, out);  // not rectified while listening

  Stage off(1);
  // A disabled processor passes the sine through unchanged.
  off.dyn.disabled = 1;
  off.Start();
  off.dyn.ProcessChannels(ip, op, nullptr, 256, 1, off.states.data(), 0);
  EXPECT_EQ(in, out);

  ZXmlItem old("D");
  ZXmlStore load(old, 0);
  off.dyn.LinkChannels = 0.25;
  // An empty document leaves LinkChannels at 0.25 and TrueRMS at 1 instead of resetting them.
  off.dyn.Store(load, 1);
  EXPECT_EQ(off.dyn.LinkChannels, 0.25);  // absent: kept
  EXPECT_EQ(off.dyn.TrueRMS, 1);
}

TEST(ZDynamicsProcessorAdvanced, LookAheadIsSizedWithinTenSeconds) {
  Stage stage(1);
  ZXmlItem doc("D");
  doc.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("LookAheadDelay")), ZVariant(2000000000));
  ZXmlStore load(doc, 0);
  stage.dyn.Store(load, 1);
  stage.Start();
  // A stored delay of 2,000,000,000 samples is limited to ten seconds at 48 kHz: 480,000 samples.
  EXPECT_EQ(stage.states[0]->lookAhead.GetCount(), 480000);
}

// The user-interface thread edits bands and prepares the response while the
// audio thread processes through the side-chain equalizer: no race, and the
// audio thread neither allocates nor waits.
TEST(ZDynamicsProcessorAdvanced, EditingWhileProcessing) {
  Stage stage(2);
  stage.dyn.preprocessor.SideChainEqEnabled = 1;
  stage.dyn.LookAheadDelay = 32;
  stage.dyn.LinkChannels = 0.5;
  stage.Start();
  ZEqualizer& eq = stage.dyn.preprocessor.SideChainEq;
  stage.dyn.preprocessor.InitializeSideChainEq();
  // Drained before the stage goes: the parameters queue their change events.
  ZTestUiQueueScope queue;
  std::atomic<bool> done{false};
  // Starting at -1 makes the final checks fail if the audio thread never records its counts.
  std::atomic<long long> audioAllocations{-1}, audioWaits{-1};
  std::thread audio([&] {
    std::vector<float> l = Sine(300.0, 48000.0, 512), r = Sine(700.0, 48000.0, 512);
    float* io[2] = {l.data(), r.data()};
    // Both counters are read on the audio thread, before and after the 400 blocks, so only that
    // thread's allocations and lock waits are counted.
    const long long allocations = ZTestThreadAllocations();
    const long long waits = ZLockWaitCount();
    for (int block = 0; block < 400; ++block)
      stage.dyn.ProcessChannels(io, io, nullptr, 512, 2, stage.states.data(), 0);
    audioAllocations = ZTestThreadAllocations() - allocations;
    audioWaits = ZLockWaitCount() - waits;
    done = true;
  });
  int edits = 0;
  while (!done) {
    {
      // The test thread holds the equalizer's lock while it changes a band; the zero-wait check at
      // the end requires that the audio thread never blocks on this lock.
      ZLockerT<1> guard(eq.Lock, true, 1);
      ZEqualizerBandPoint& band = eq.GetBand(edits % 6);
      band.Enabled = true;
      band.X = 2.0 + (edits % 20) * 0.1;
      band.Y = double(edits % 12) - 6.0;
      band.HarmonicsDepth = 0.5;
      band.RefreshProcessing();
    }
    eq.NotifyChanged(nullptr);
    // The band edited through the parameters is offset by 3 from the band edited directly, so each
    // pass changes two different bands.
    auto& parameters = eq.Parameters->GetBand((edits + 3) % 6);
    parameters.Gain.SetParameterEdited((edits % 10) / 10.0);
    parameters.Gain.InitializeByEdited();
    parameters.Type.SetParameterEdited((edits % 4) / 10.0);
    parameters.Enable.SetParameterEdited(1.0);
    eq.ResponseGraphs[0].Prepare();
    volatile double v = eq.ResponseGraphs[0].GetValue(3.0);
    (void)v;
    ++edits;
  }
  audio.join();
  EXPECT_EQ(audioAllocations.load(), 0);
  EXPECT_EQ(audioWaits.load(), 0);
  // At least one edit pass must have started before the audio thread finished.
  EXPECT_GT(edits, 0);
}

}  // namespace
}  // namespace ZDynamicsProcessorAdvancedTests
