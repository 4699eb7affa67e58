/*
 * Runs the transformer module inside a recording host and checks what comes out: pitch shifting,
 * frozen and cleared history, peaks below a detected pitch, allocation-free automation, state
 * loading and graph axes. The tests open the plugin in a host first, then set parameters, then
 * push blocks through and measure the output or the plugin's fields. Settings made between two
 * runs act on history the earlier run left behind, so the order of edits, set-up and blocks is
 * part of what several tests check. Tests that compare cases open a fresh host for each one, so no
 * history carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/ZLock.h"
#include "data/ZXmlStore.h"
#include "modules/ZTransformerPlugin.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZUiTick.h"
#include "ZFFTModuleTestSupport.h"

namespace ZS_TransformerPluginTests {

using namespace ZSpectralTestSupport;

// Supplies the base class with default-constructed parameters, so that the tests can create the
// plugin without arguments.
class Transformer : public ZTransformerPlugin {
public:
  Transformer() : ZTransformerPlugin(Params()) {}
};

class TransformerTest : public AudioPluginFixture {
protected:
  // Hands a new plugin to the fixture's host and returns the reference the host gives back. The
  // channel count is passed twice, for input and output alike.
  Transformer& Open(double rate, int channels = 2) {
    return Host.Open(std::make_unique<Transformer>(), rate, channels, channels);
  }
  ZRecordingHost Host;
};

TEST_F(TransformerTest, DefaultsResynthesiseWithMidSideOn) {
  Transformer& plugin = Open(48000);
  EXPECT_TRUE(plugin.Spectral.MS.IsOn());
  EXPECT_DOUBLE_EQ(plugin.DryWet.GetProcessingValue(), 1.0);
  EXPECT_FALSE(plugin.KeepBelowPitch.IsOn());
  EXPECT_FALSE(plugin.KillBelowPitch.IsOn());
  EXPECT_EQ(plugin.SpectralEnvelopeEnabled, 0);
  EXPECT_EQ(plugin.GetLatency(), 2048);
  const std::pair<ZParameterWithGUI*, ZColor> colours[] = {
      {&plugin.Transform, ZColor(0x7F, 0x00, 0x00, 0xFF)},     {&plugin.Feedback, ZColor(0x7F, 0x00, 0x00, 0xFF)},
      {&plugin.KeepFormants, ZColor(0x00, 0x7F, 0x1B, 0xFF)},  {&plugin.SpectralEnvelopeDepth, ZColor(0x00, 0x7F, 0x1B, 0xFF)},
      {&plugin.DryWet, ZColor(0x80, 0x80, 0x80, 0x00)},        {&plugin.Spectral.SpectralSettings, ZColor(0x7F, 0x00, 0x32, 0xFF)}};
  for (size_t i = 0; i < std::size(colours); ++i) EXPECT_EQ(colours[i].first->GetColor(), colours[i].second) << i;
}

// A 1 kHz sine keeps its frequency at the defaults and moves an octave up
// with "Pitch shift" +12, mid/side on and off.
TEST_F(TransformerTest, PitchShiftMovesASinesPeak) {
  struct Case {
    double Semitones;
    bool MidSide;
    double Expected;
  };
  // Twelve semitones double or halve the frequency: 1000 Hz becomes 2000 at +12 and 500 at -12.
  // The first case shifts by nothing, so it checks plain resynthesis.
  const Case cases[] = {{0, true, 1000}, {12, true, 2000}, {12, false, 2000}, {-12, false, 500}};
  const double rate = 48000;
  const std::vector<float> sine = Sine(24000, rate, 1000, 0.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Semitones << " semitones, M/S " << c.MidSide);
    ZRecordingHost host;
    Transformer& plugin = host.Open(std::make_unique<Transformer>(), rate, 2, 2);
    plugin.PitchShift.SetEditedAndProcessing(c.Semitones);
    plugin.Spectral.MS.SetOn(c.MidSide);
    const auto out = RunBlocks(host, {sine, sine}, 500);
    for (int channel = 0; channel < 2; ++channel) {
      const double peak = PeakFrequency(out[size_t(channel)], 12000, 4096, rate, 4000);
      // The tolerance is 0.2 percent of the target: 4 Hz at 2000, 1 Hz at 500.
      EXPECT_NEAR(peak, c.Expected, c.Expected * 0.002);
    }
    // The shifted sine keeps the input's level.
    double sum = 0;
    // Measures the level over 8000 samples from 12000 on, leaving out the start, where latency and
    // the first frames still shape the output. A sine of amplitude 0.5 has an RMS of 0.5 /
    // sqrt(2), about 0.354.
    for (int i = 12000; i < 20000; ++i) sum += double(out[0][size_t(i)]) * out[0][size_t(i)];
    EXPECT_NEAR(std::sqrt(sum / 8000), 0.5 / std::sqrt(2.0), 0.05);
  }
}

TEST_F(TransformerTest, ThePitchSwitchesExcludeEachOther) {
  Transformer& plugin = Open(48000);
  plugin.KillBelowPitch.SetParameterEdited(1);
  EXPECT_TRUE(plugin.KillBelowPitch.IsOn());
  plugin.KeepBelowPitch.SetParameterEdited(1);
  EXPECT_TRUE(plugin.KeepBelowPitch.IsOn());
  EXPECT_FALSE(plugin.KillBelowPitch.IsOn());
  plugin.KillBelowPitch.SetParameterEdited(1);
  EXPECT_TRUE(plugin.KillBelowPitch.IsOn());
  EXPECT_FALSE(plugin.KeepBelowPitch.IsOn());
  // Switching one off must not bring the other back, so both may be off together although both may
  // not be on.
  plugin.KillBelowPitch.SetParameterEdited(0);
  EXPECT_FALSE(plugin.KillBelowPitch.IsOn());
  EXPECT_FALSE(plugin.KeepBelowPitch.IsOn());
  ZTestDrainUi();
}

// Full smearing over one frame of history freezes the spectrum: the input
// no longer enters. The repeated frame's true frequencies come from its
// phases against themselves, so the frozen tone lies on the hop's grid of
// bins (every fourth bin at a hop of N / 4: 1031 Hz here).
TEST_F(TransformerTest, FullSmearingFreezesTheSpectrum) {
  Transformer& plugin = Open(48000);
  // A length of 0.001 s is 48 samples, less than one hop of 512. The history still holds one
  // frame, never zero, as the size check below confirms.
  plugin.Length.SetEditedAndProcessing(0.001);
  const double rate = 48000;
  const std::vector<float> before = Sine(24000, rate, 1000, 0.5);
  const std::vector<float> later = Sine(24000, rate, 3000, 0.5);
  // Half a second of 1 kHz, then freeze, then 3 kHz at the input.
  RunBlocks(Host, {before, before}, 480);
  // Smearing goes up only after the first run has filled the history; set earlier, it would freeze
  // whatever frame was there before the tone.
  plugin.Smearing.SetEditedAndProcessing(1.0);
  const auto second = RunBlocks(Host, {later, later}, 480);
  EXPECT_EQ(plugin.GetHistorySize(), 1);
  // The allowance is four bins of 48000 / 2048, 93.75 Hz in all. The frozen tone at about 1031 Hz
  // fits within it, while the new 3000 Hz input would miss by far.
  EXPECT_NEAR(PeakFrequency(second[0], 8000, 4096, rate, 6000), 1000, 4 * rate / 2048);
}

// A set-up clears the history: frozen by full smearing, what the module
// then plays is the cleared frame, silence, not the tone before.
TEST_F(TransformerTest, ASetUpClearsTheFrozenHistory) {
  Transformer& plugin = Open(48000);
  plugin.Length.SetEditedAndProcessing(0.001);
  const double rate = 48000;
  const std::vector<float> tone = Sine(24000, rate, 1000, 0.5);
  RunBlocks(Host, {tone, tone}, 480);
  plugin.Smearing.SetEditedAndProcessing(1.0);
  // Set up after the tone has been played and the freeze switched on, so the history has something
  // to lose. The same tone keeps arriving afterwards, so silence also shows that the input stays
  // out.
  plugin.Setup();
  const auto after = RunBlocks(Host, {tone, tone}, 480);
  for (const auto& channel : after)
    for (size_t i = 0; i < channel.size(); ++i) ASSERT_LT(std::fabs(channel[i]), 1e-6f) << i;
}

// Below a detected pitch of 400 Hz a quiet 100 Hz rumble is dropped ("Kill
// below pitch") or kept where it is ("Keep below pitch") while the tone
// moves an octave up; without either it moves up too.
TEST_F(TransformerTest, PeaksBelowTheDetectedPitchAreKeptOrKilled) {
  const double rate = 48000;
  const int n = 48000;
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    x[size_t(i)] = float(0.3 * std::sin(2 * M_PI * 400 * i / rate) + 0.2 * std::sin(2 * M_PI * 800 * i / rate) +
                         0.1 * std::sin(2 * M_PI * 1200 * i / rate) + 0.05 * std::sin(2 * M_PI * 100 * i / rate));
  // Amplitude of y at frequency f, found by correlating with a cosine and a sine over the last
  // 9600 samples. That is 0.2 s, which holds whole cycles of every multiple of 5 Hz, so the tones
  // at 100, 200, 400 Hz and so on don't leak into each other's reading.
  auto level = [&](const std::vector<float>& y, double f) {
    double re = 0, im = 0;
    for (int i = n - 9600; i < n; ++i) {
      re += y[size_t(i)] * std::cos(2 * M_PI * f * i / rate);
      im += y[size_t(i)] * std::sin(2 * M_PI * f * i / rate);
    }
    return 2 * std::sqrt(re * re + im * im) / 9600;
  };
  struct Case {
    const char* Name;
    // A pointer to member lets one loop body drive either switch; null leaves both as they are.
    ZParameterBool Transformer::*Switch;
    bool At100, At200;
  };
  const Case cases[] = {{"kill", &Transformer::KillBelowPitch, false, false},
                        {"keep", &Transformer::KeepBelowPitch, true, false},
                        {"neither", nullptr, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZRecordingHost host;
    Transformer& plugin = host.Open(std::make_unique<Transformer>(), rate, 2, 2);
    plugin.PitchShift.SetEditedAndProcessing(12);
    if (c.Switch) (plugin.*c.Switch).SetParameterEdited(1);
    const auto out = RunBlocks(host, {x, x}, 512);
    EXPECT_GT(level(out[0], 800), 0.1);
    // The rumble enters at 0.05, so 0.02 separates present from absent. Kept, it stays at 100 Hz;
    // shifted with the rest, it shows at 200 Hz; killed, it shows at neither.
    EXPECT_EQ(level(out[0], 100) > 0.02, c.At100);
    EXPECT_EQ(level(out[0], 200) > 0.02, c.At200);
    // In each case at least one of the two places must be nearly empty, below a tenth of the
    // rumble's input level. This catches a rumble that is both kept and shifted.
    EXPECT_LT(std::min(level(out[0], 100), level(out[0], 200)), 0.005);
  }
}

TEST_F(TransformerTest, EveryParameterAutomatedAllocatesNothingAndWaitsForNoLock) {
  Transformer& plugin = Open(48000);
  // The envelope is off by default, so it is switched on here to have its processing run while the
  // depth is automated.
  plugin.SpectralEnvelopeEnabled = 1;
  const std::vector<float> left = Sweep(48000, 48000, 50, 8000, 0.5);
  const std::vector<float> right = Sweep(48000, 48000, 3000, 200, 0.5);
  ZHostBuffers in(1, 2, 480), out(1, 2, 480);
  // One block runs before the counters are read, so work done only on the first block is not
  // counted.
  Host.ProcessBlock(in.Get(), out.Get(), 480);
  const long long before = ZTestThreadAllocations();
  const int64 waits = ZLockWaitCount();
  for (int block = 0; block < 100; ++block) {
    // The 100 blocks of 480 use up the 48000 samples exactly; more or longer blocks would read
    // past the end of the sweeps.
    for (int c = 0; c < 2; ++c) std::copy_n((c ? right : left).data() + block * 480, 480, in.Channel(0, c));
    // Steps through 0, 1/9, 2/9 up to 1 and starts again every ten blocks, so the parameters reach
    // both ends of their range and also jump from top to bottom.
    const double r = (block % 10) / 9.0;
    // The casts give the braced list a single element type, which the range-based loop needs to
    // deduce it from members of different classes.
    for (ZParameter* p :
         {static_cast<ZParameter*>(&plugin.DryWet), static_cast<ZParameter*>(&plugin.Gain),
          static_cast<ZParameter*>(&plugin.Transform), static_cast<ZParameter*>(&plugin.TransformLevel),
          static_cast<ZParameter*>(&plugin.Variate), static_cast<ZParameter*>(&plugin.Smearing),
          static_cast<ZParameter*>(&plugin.Feedback), static_cast<ZParameter*>(&plugin.PitchShift),
          static_cast<ZParameter*>(&plugin.FreqShift), static_cast<ZParameter*>(&plugin.KeepFormants),
          static_cast<ZParameter*>(&plugin.FormantShift), static_cast<ZParameter*>(&plugin.SpectralEnvelopeDepth),
          static_cast<ZParameter*>(&plugin.Blur)})
      p->SetParameterProcessing(r);
    // The remainder by three gives neither, keep, then kill, so the two exclusive switches are
    // never left on together. The other two switches have periods of two and four blocks, so the
    // combinations vary.
    plugin.KeepBelowPitch.SetOn(block % 3 == 1);
    plugin.KillBelowPitch.SetOn(block % 3 == 2);
    plugin.KeepAbove20k.SetOn(block % 2 == 0);
    plugin.KeepPhase.SetOn(block % 4 < 2);
    Host.ProcessBlock(in.Get(), out.Get(), 480);
  }
  EXPECT_EQ(ZTestThreadAllocations() - before, 0);
  EXPECT_EQ(ZLockWaitCount() - waits, 0);
  for (int i = 0; i < 480; ++i) ASSERT_TRUE(std::isfinite(out.Channel(0, 1)[i]));
}

// The whole second of history is made at set-up: a longer "Length" is
// met at the next block, with no user-interface tick between.
TEST_F(TransformerTest, ALongerHistoryIsMetAtTheNextBlockUpToOneSecond) {
  Transformer& plugin = Open(48000);
  // Whole frames only: 48000 / 512 is 93.75, which truncates to 93.
  EXPECT_EQ(plugin.GetHistoryFramesHeld(), 48000 / 512);
  ZHostBuffers in(1, 2, 512), out(1, 2, 512);
  in.FillAll(0.1f);
  Host.ProcessBlock(in.Get(), out.Get(), 512);
  // The default length is 0.1 s, 4800 samples, which makes 9 whole frames.
  EXPECT_EQ(plugin.GetHistorySize(), 4800 / 512);
  plugin.Length.SetEditedAndProcessing(1.0);
  // Read after the parameter edit, so only allocations made by the block itself count.
  const long long before = ZTestThreadAllocations();
  Host.ProcessBlock(in.Get(), out.Get(), 512);
  EXPECT_EQ(ZTestThreadAllocations() - before, 0);
  EXPECT_EQ(plugin.GetHistorySize(), 48000 / 512);
}

TEST_F(TransformerTest, AStateWithoutTheSpectralEnvelopeLoadsItFlatAndOff) {
  Transformer& plugin = Open(48000);
  plugin.SpectralEnvelopeEnabled = 1;
  // Switches the envelope on and bends it first, so that the load has something to reset; a fresh
  // plugin would pass without loading anything.
  plugin.Envelopes[ZS_TransformerPlugin::GraphSpectralEnvelope].AddEnvelopePoints(0.5, -0.5);
  ZXmlStoreSave empty("Module");
  ZXmlStore load(empty.GetItem(), 0);
  plugin.Store(load);
  EXPECT_EQ(plugin.SpectralEnvelopeEnabled, 0);
  ZEnvelope& e = plugin.Envelopes[ZS_TransformerPlugin::GraphSpectralEnvelope];
  // The added point is gone and two remain.
  EXPECT_EQ(e.GetCount(), 2);
  EXPECT_TRUE(e.IsUndefined(0));
}

TEST_F(TransformerTest, EachGraphsEditorGetsItsAxes) {
  Transformer& plugin = Open(48000);
  using E = ZGraphEditor;
  ZAxisRenderer* f = &plugin.FrequencyAxis;
  const std::vector<GraphAxesCase> cases = {
      {ZS_TransformerPlugin::GraphTransform, f, f, E::LogFrequencyUnitNameCallback, E::LogFrequencyUnitNameCallback},
      {ZS_TransformerPlugin::GraphLevel, &plugin.VolumeAxis, &plugin.VolumeAxis, E::VolumeUnitNameCallback,
       E::VolumeUnitNameCallback},
      {ZS_TransformerPlugin::GraphSpectralEnvelope, f, &plugin.PercentAxis, E::LogFrequencyUnitNameCallback,
       E::PercentsUnitNameCallback},
  };
  ExpectGraphAxes(plugin, cases, -1);
  // -100 ... 100 % over the graph's -1 ... 1, labelled every 20.
  std::vector<double> expected;
  // Maps percent to a position along the axis: -100 gives 0, 0 gives 0.5 and 100 gives 1, eleven
  // labels in all.
  for (int a = -100; a <= 100; a += 20) expected.push_back((a + 100) / 200.0);
  const std::vector<double> labels = MainLabels(plugin.PercentAxis);
  // Stops the test on a mismatch, since the loop below indexes both vectors by the length of one.
  ASSERT_EQ(labels.size(), expected.size());
  for (size_t i = 0; i < labels.size(); ++i) EXPECT_NEAR(labels[i], expected[i], 1e-12) << i;
}

}  // namespace ZS_TransformerPluginTests
