#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/ZLock.h"
#include "data/ZXmlStore.h"
#include "modules/ZModulePlugins.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZUiTick.h"
#include "ZFFTModuleTestSupport.h"

namespace ZS_DelayPluginTests {

using namespace ZSpectralTestSupport;

class SpectralDelay : public ZSpectralDelayPlugin {
public:
  SpectralDelay() : ZSpectralDelayPlugin(Params()) {}
};

class SpectralDelayTest : public AudioPluginFixture {
protected:
  // 21 hops of 512 at 44.1 kHz (10752 samples), nothing beyond whole
  // frames, so that each echo is a frame of the ring as it was written.
  static constexpr double WholeHops = (21 * 512 + 0.5) / 44100;
  SpectralDelay& Open(double rate, int channels = 2) {
    SpectralDelay& plugin = Host.Open(std::make_unique<SpectralDelay>(), rate, channels, channels);
    plugin.Sync.Enabled.SetOn(false);
    plugin.Delay.SetEditedAndProcessing(rate == 44100 ? WholeHops : 0.25);
    plugin.DryWet.SetEditedAndProcessing(1.0);
    plugin.Setup();
    return plugin;
  }
  // Shorter than a hop (every frame reads the frame before it), fully wet,
  // the whole transformation on.
  static SpectralDelay& OpenTransforming(ZRecordingHost& host, double rate) {
    SpectralDelay& plugin = host.Open(std::make_unique<SpectralDelay>(), rate, 2, 2);
    plugin.Sync.Enabled.SetOn(false);
    plugin.Delay.SetEditedAndProcessing(0.01);
    plugin.DryWet.SetEditedAndProcessing(1.0);
    plugin.TransformationEnabled.SetOn(true);
    plugin.Transform.SetEditedAndProcessing(1.0);
    return plugin;
  }
  ZRecordingHost Host;
};

TEST_F(SpectralDelayTest, ANewInstanceFollowsTheHostTempoAndStartsWithoutMidSide) {
  SpectralDelay& plugin = Host.Open(std::make_unique<SpectralDelay>(), 44100, 2, 2);
  EXPECT_TRUE(plugin.Sync.Enabled.IsOn());
  EXPECT_FALSE(plugin.Spectral.MS.IsOn());
  EXPECT_EQ(plugin.GetLatency(), 2048);
  EXPECT_EQ(plugin.GetSilenceDetectionSamples(), 441000);
  EXPECT_DOUBLE_EQ(plugin.Delay.GetProcessingValue(), 0.25);
  EXPECT_DOUBLE_EQ(plugin.DryWet.GetProcessingValue(), 0.5);
  EXPECT_EQ(plugin.TransformationEnabled.GetColor(), ZColor(0x7F, 0x00, 0x32, 0xFF));
}

// 44.1 kHz, hop 512: 0.25 s is 11025 samples, 21 frames and 273 samples,
// blended from two frames; after the wrapper's 2048 each echo comes 11025
// samples after the one before, at about half its height (the blend of a
// rest near half a hop loses most, under 1 dB a repeat). The DC and
// Nyquist bins pass undelayed (through dry/wet alone), so an echo of an
// impulse lacks their 2 / N of its height.
TEST_F(SpectralDelayTest, AnImpulseReturnsAfterTheDelayThenEveryDelayHalved) {
  for (int channels : {2, 1}) {
    SCOPED_TRACE(channels);
    ZRecordingHost host;
    SpectralDelay& plugin = host.Open(std::make_unique<SpectralDelay>(), 44100, channels, channels);
    plugin.Sync.Enabled.SetOn(false);
    plugin.Delay.SetEditedAndProcessing(0.25);
    plugin.DryWet.SetEditedAndProcessing(1.0);
    plugin.Setup();
    ASSERT_EQ(plugin.SpectralHop, 512);
    const int delay = 11025;
    const int n = 2048 + 4 * delay;
    std::vector<float> impulse(static_cast<size_t>(n), 0.0f);
    impulse[100] = 1.0f;
    std::vector<std::vector<float>> inputs(static_cast<size_t>(channels), impulse);
    const auto out = RunBlocks(host, inputs, 441);
    EXPECT_EQ(plugin.GetRingSize(), 21);
    EXPECT_EQ(plugin.GetEchoSamples(plugin.GetMIDIState()), delay);
    for (int c = 0; c < channels; ++c) {
      double previous = 1.0;
      for (int repeat = 1; repeat <= 3; ++repeat) {
        const int at = 100 + 2048 + repeat * delay;
        // The largest sample of the stretch around the echo is the echo.
        int best = at - 5000;
        for (int i = at - 5000; i < at + 5000; ++i)
          if (std::fabs(out[size_t(c)][size_t(i)]) > std::fabs(out[size_t(c)][size_t(best)])) best = i;
        EXPECT_EQ(best, at);
        // 0.5 per repeat is 6.02 dB.
        const double height = out[size_t(c)][size_t(at)];
        const double step = 20 * std::log10(previous / height) - (repeat == 1 ? -6.0206 : 0.0);
        EXPECT_GT(step, 6.0206 - 0.01) << "repeat " << repeat;
        EXPECT_LT(step, 6.0206 + 1.0) << "repeat " << repeat;
        previous = height;
      }
      // Dry/wet 1: nothing before the first echo.
      for (int i = 0; i < 100 + 2048 + delay - 1024; ++i)
        ASSERT_LT(std::fabs(out[size_t(c)][size_t(i)]), 2.0f / 2048) << i;
    }
  }
}

// At "Feedback" 1 the repeats of a burst neither grow nor fade away: the
// blend of a rest near half a hop loses a little each time, whole frames
// nothing.
TEST_F(SpectralDelayTest, FullFeedbackNeitherGrowsNorFadesAway) {
  struct Case {
    double seconds, lowest;  // the delay, the 40th repeat's least energy against the first's
  };
  for (const Case& test : {Case{(21 * 512 + 0.5) / 44100, 0.999}, Case{0.25, 0.05}, Case{0.2435, 0.5}}) {
    SCOPED_TRACE(test.seconds);
    ZRecordingHost host;
    SpectralDelay& plugin = host.Open(std::make_unique<SpectralDelay>(), 44100, 2, 2);
    plugin.Sync.Enabled.SetOn(false);
    plugin.Delay.SetEditedAndProcessing(test.seconds);
    plugin.DryWet.SetEditedAndProcessing(1.0);
    plugin.Feedback.SetEditedAndProcessing(1.0);
    plugin.Setup();
    const int delay = int(44100 * test.seconds);
    std::vector<float> burst(size_t(2048 + 41 * delay), 0.0f);
    unsigned noise = 3;
    for (int i = 100; i < 600; ++i) {
      noise = noise * 1664525u + 1013904223u;
      burst[size_t(i)] = float(noise >> 8) / 16777216.0f - 0.5f;
    }
    const auto out = RunBlocks(host, {burst, burst}, 441);
    auto energy = [&](int repeat) {
      double e = 0;
      for (int i = 2048 + repeat * delay - delay / 2; i < 2048 + repeat * delay + delay / 2; ++i)
        e += double(out[0][size_t(i)]) * out[0][size_t(i)];
      return e;
    };
    const double first = energy(1);
    double previous = first;
    for (int repeat = 2; repeat <= 40; ++repeat) {
      const double e = energy(repeat);
      ASSERT_LE(e, previous * (1 + 1e-4)) << "repeat " << repeat;
      previous = e;
    }
    EXPECT_GE(previous, first * test.lowest);
  }
}

// Synchronised to a quarter note at 120 beats per minute, the echoes of a
// click come every 500 ms at every rate, not a whole number of hops (at 48
// kHz 23 hops of 1024 were 9.4 ms short, and the seventh echo 66 ms early).
TEST_F(SpectralDelayTest, ASynchronisedEchoKeepsTheBeatAtEveryRate) {
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    ZRecordingHost host;
    SpectralDelay& plugin = host.Open(std::make_unique<SpectralDelay>(), rate, 2, 2);
    plugin.DryWet.SetEditedAndProcessing(1.0);
    // "1 / 2": the delay is half the cycle, a quarter note.
    plugin.Sync.Length.Value.Storage.Set(8);
    plugin.Sync.Update();
    host.Transport.Tempo = 120;
    plugin.Setup();
    const int delay = int(rate / 2), first = 100 + plugin.GetLatency();
    std::vector<float> click(size_t(first + 5 * delay), 0.0f);
    click[100] = 1.0f;
    const auto out = RunBlocks(host, {click, click}, 512);
    EXPECT_EQ(plugin.GetEchoSamples(plugin.GetMIDIState()), delay);
    for (int repeat = 1; repeat <= 4; ++repeat) {
      const int at = first + repeat * delay;
      int best = at - delay / 2;
      for (int i = at - delay / 2; i < at + delay / 2; ++i)
        if (std::fabs(out[0][size_t(i)]) > std::fabs(out[0][size_t(best)])) best = i;
      EXPECT_EQ(best, at) << "repeat " << repeat;
    }
  }
}

// Every set-up silences the ring, also one right after another with a few
// blocks between them: what those blocks wrote goes too, and the module
// then plays what a fresh one plays.
TEST_F(SpectralDelayTest, EachSetUpSilencesWhatTheBlocksBeforeItWrote) {
  SpectralDelay& plugin = Open(44100);
  std::vector<float> impulse(4096, 0.0f);
  impulse[100] = 1.0f;
  RunBlocks(Host, {impulse, impulse}, 441);
  plugin.Setup();
  RunBlocks(Host, {impulse, impulse}, 441);
  plugin.Setup();
  std::vector<float> later(size_t(2048 + 2 * 10752), 0.0f);
  later[300] = 0.5f;
  const auto out = RunBlocks(Host, {later, later}, 441);
  ZRecordingHost fresh;
  SpectralDelay& reference = fresh.Open(std::make_unique<SpectralDelay>(), 44100, 2, 2);
  reference.Sync.Enabled.SetOn(false);
  reference.Delay.SetEditedAndProcessing(WholeHops);
  reference.DryWet.SetEditedAndProcessing(1.0);
  reference.Setup();
  const auto expected = RunBlocks(fresh, {later, later}, 441);
  for (size_t c = 0; c < out.size(); ++c)
    for (size_t i = 0; i < out[c].size(); ++i) ASSERT_EQ(out[c][i], expected[c][i]) << c << " " << i;
}

// A graph edited while the module runs takes effect at the next frame: a
// "Delay" graph at 0.5 reads the frame written 11 of 21 frames ago.
TEST_F(SpectralDelayTest, AnEditedDelayGraphTakesEffect) {
  SpectralDelay& plugin = Open(44100);
  const int n = 2048 + 2 * 10752;
  std::vector<float> impulse(static_cast<size_t>(n), 0.0f);
  RunBlocks(Host, {impulse, impulse}, 512);
  plugin.Envelopes[ZS_DelayPlugin::GraphDelay].AddEnvelopePoints(0.5, 0.5);
  impulse[100] = 1.0f;
  const auto out = RunBlocks(Host, {impulse, impulse}, 512);
  const int at = 100 + 2048 + 11 * 512;
  EXPECT_NEAR(out[0][size_t(at)], 1 - 2.0 / 2048, 2e-4);
  EXPECT_NEAR(out[1][size_t(at + 11 * 512)], 0.5 * (1 - 2.0 / 2048), 2e-4);
}

// Frame by frame, without feedback: frame f holds f + 1 in every element,
// and a rising "Delay" graph makes neighbouring bins read different ring
// frames, so that each bin's value names the frame it read.
TEST_F(SpectralDelayTest, EveryBinReadsTheFrameItsDelayGraphValueNames) {
  SpectralDelay& plugin = Open(44100);
  plugin.Feedback.SetEditedAndProcessing(0.0);
  plugin.Envelopes[ZS_DelayPlugin::GraphDelay].AddEnvelopePoints(0.0, 1.0);
  const int n = plugin.SpectralFFTSize, half = n / 2, ring = 21;
  std::vector<float> in[2], out[2];
  for (int c = 0; c < 2; ++c) {
    in[c].assign(size_t(n), 0.0f);
    out[c].assign(size_t(n), 0.0f);
  }
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  const int frames = 2 * ring + 3;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) std::fill(in[c].begin(), in[c].end(), float(f + 1));
    plugin.ZS_DelayPlugin::ProcessBasicPlugin(inputs, outputs, n);
  }
  ASSERT_EQ(plugin.GetRingSize(), ring);
  int changes = 0, previous = -1;
  for (int k = 1; k < half; ++k) {
    const double x = std::clamp(std::log10(k * 44100.0 / n), 1.3010299956639813, 4.301029995663981);
    const int i = std::clamp(int(plugin.Computers[ZS_DelayPlugin::GraphDelay].GetCached(x) * (ring - 1e-10)), 0,
                             ring - 1);
    // The frame written i + 1 frames before the last one.
    const float expected = float(frames - 1 - i);
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(out[c][size_t(2 * k)], expected) << "bin " << k << " channel " << c;
      ASSERT_EQ(out[c][size_t(2 * k + 1)], expected) << "bin " << k << " channel " << c;
    }
    changes += previous >= 0 && i != previous;
    previous = i;
  }
  EXPECT_GE(changes, ring - 2);  // the graph spans the ring
}

// The distances back, their runs and the per-bin gains are kept from frame
// to frame and made again only when the graphs, the ring's size, the
// feedback or the two switches change. Frame by frame against an instance
// whose graphs are touched before every frame (so it makes them all each
// time), through a change of each: the same bits throughout. A feedback
// graph brought to 0 then leaves nothing of the earlier frames once the
// ring has turned: the same bits as an instance whose graph was 0 all along.
TEST_F(SpectralDelayTest, KeptBinLayoutsFollowEveryChangeAsFreshOnesDo) {
  constexpr int Frames = 60, Silenced = 44;
  ZRecordingHost hosts[3];
  SpectralDelay* plugins[3];
  for (int p = 0; p < 3; ++p) {
    SpectralDelay& plugin = hosts[p].Open(std::make_unique<SpectralDelay>(), 44100, 2, 2);
    plugin.Sync.Enabled.SetOn(false);
    plugin.Delay.SetEditedAndProcessing(0.25);
    plugin.DryWet.SetEditedAndProcessing(1.0);
    plugin.Feedback.SetEditedAndProcessing(0.5);
    plugin.Envelopes[ZS_DelayPlugin::GraphDelay].AddEnvelopePoints(0.0, 1.0);
    plugin.Envelopes[ZS_DelayPlugin::GraphEQ].AddEnvelopePoints(0.3, 0.9);
    plugin.Envelopes[ZS_DelayPlugin::GraphPanorama].AddEnvelopePoints(-0.5, 0.5);
    if (p == 2) plugin.Envelopes[ZS_DelayPlugin::GraphFeedback].AddEnvelopePoints(0.0, 0.0);
    plugin.Setup();
    plugins[p] = &plugin;
  }
  const int n = plugins[0]->SpectralFFTSize;
  std::vector<float> in[2], out[3][2];
  for (int c = 0; c < 2; ++c) {
    in[c].assign(size_t(n), 0.0f);
    for (auto& o : out) o[c].assign(size_t(n), 0.0f);
  }
  unsigned noise = 7;
  for (int f = 0; f < Frames; ++f) {
    for (int c = 0; c < 2; ++c)
      for (float& v : in[c]) {
        noise = noise * 1664525u + 1013904223u;
        v = float(noise >> 8) / 16777216.0f - 0.5f;
      }
    for (int p = 0; p < 3; ++p) {
      SpectralDelay& plugin = *plugins[p];
      if (f == 8) plugin.Feedback.SetEditedAndProcessing(0.8);
      if (f == 14) plugin.EQEnabled = 1;
      if (f == 20) plugin.PanoramaEnabled = 1;
      if (f == 26) plugin.Delay.SetEditedAndProcessing(0.1);
      if (f == 32) plugin.Envelopes[ZS_DelayPlugin::GraphDelay].AddEnvelopePoints(0.5, 0.2);
      if (f == 38) plugin.EQEnabled = 0;
      if (f == Silenced && p < 2) plugin.Envelopes[ZS_DelayPlugin::GraphFeedback].AddEnvelopePoints(0.0, 0.0);
      if (p == 1) plugin.Envelopes[ZS_DelayPlugin::GraphPanorama].BumpChangeCounter();
      float* inputs[2] = {in[0].data(), in[1].data()};
      float* outputs[2] = {out[p][0].data(), out[p][1].data()};
      plugin.ZS_DelayPlugin::ProcessBasicPlugin(inputs, outputs, n);
    }
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(0, std::memcmp(out[0][c].data(), out[1][c].data(), sizeof(float) * size_t(n)))
          << "frame " << f << " channel " << c;
      if (f > Silenced + plugins[0]->GetRingSize()) {
        ASSERT_EQ(0, std::memcmp(out[0][c].data(), out[2][c].data(), sizeof(float) * size_t(n)))
            << "frame " << f << " channel " << c;
      }
    }
  }
  EXPECT_LT(plugins[0]->GetRingSize(), 21);  // the delay's change reached the ring
}

TEST_F(SpectralDelayTest, PingPongSwapsTheChannelsOfEachRepeat) {
  SpectralDelay& plugin = Open(44100);
  plugin.Mode.Value.Storage.Set(1);
  const int n = 2048 + 3 * 10752;
  std::vector<float> left(static_cast<size_t>(n), 0.0f), right(static_cast<size_t>(n), 0.0f);
  left[100] = 1.0f;
  const auto out = RunBlocks(Host, {left, right}, 512);
  const int first = 100 + 2048 + 10752, second = first + 10752;
  // The first repeat comes from the input; the fed-back one crosses over.
  EXPECT_NEAR(out[0][size_t(first)], 1.0, 2e-3);
  EXPECT_NEAR(out[1][size_t(first)], 0.0, 1e-5);
  EXPECT_NEAR(out[0][size_t(second)], 0.0, 1e-5);
  EXPECT_NEAR(out[1][size_t(second)], 0.5, 1e-3);
}

// The panorama graph moves part of one input into the other channel's
// ring (below 0 right into left, above 0 left into right); the
// equalisation graph squared scales what is read from the ring.
TEST_F(SpectralDelayTest, PanoramaAndEqualisationShapeTheRepeats) {
  struct Case {
    float panorama, eq;
    int from;  // the input channel of the impulse
    double left, right;
  };
  const Case cases[] = {{-0.25f, 1.0f, 1, 0.25, 0.75}, {0.25f, 1.0f, 0, 0.75, 0.25}, {0.0f, 0.5f, 0, 0.25, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panorama << " " << c.eq);
    ZRecordingHost host;
    SpectralDelay& plugin = host.Open(std::make_unique<SpectralDelay>(), 44100, 2, 2);
    plugin.Sync.Enabled.SetOn(false);
    plugin.Delay.SetEditedAndProcessing(WholeHops);
    plugin.DryWet.SetEditedAndProcessing(1.0);
    plugin.PanoramaEnabled = c.panorama != 0.0f;
    plugin.EQEnabled = c.eq != 1.0f;
    plugin.Envelopes[ZS_DelayPlugin::GraphPanorama].AddEnvelopePoints(c.panorama, c.panorama);
    plugin.Envelopes[ZS_DelayPlugin::GraphEQ].AddEnvelopePoints(c.eq, c.eq);
    plugin.Setup();
    const int n = 2048 + 2 * 10752;
    std::vector<float> silent(static_cast<size_t>(n), 0.0f), impulse = silent;
    impulse[100] = 1.0f;
    const auto out = RunBlocks(host, c.from == 0 ? std::vector<std::vector<float>>{impulse, silent}
                                                 : std::vector<std::vector<float>>{silent, impulse},
                               512);
    const size_t at = 100 + 2048 + 10752;
    EXPECT_NEAR(out[0][at], c.left * (1 - 2.0 / 2048), 2e-3);
    EXPECT_NEAR(out[1][at], c.right * (1 - 2.0 / 2048), 2e-3);
  }
}

// A frame of more peaks than the transformation takes at once: a comb of
// bin-centred sines every fourth bin. Variation and a pitch shift up move
// every peak's region up by a varying amount, so that a lower peak's bins
// land on the bins a higher one reads its voice phase from. Without
// formant keeping the phases are written in place; with a formant keeping
// too small to move a bin's envelope (every shift is upwards) the same
// frames take a working copy of them. Both must play the same.
TEST_F(SpectralDelayTest, ManyPeaksGiveWithPhasesInPlaceWhatAWorkingCopyGives) {
  const double rate = 44100;
  const int n = int(rate) * 2;
  std::vector<std::vector<float>> inputs(2, std::vector<float>(size_t(n), 0.0f));
  unsigned seed = 12345;
  auto random = [&] {
    seed = seed * 1103515245u + 12345u;
    return double((seed >> 8) & 0xFFFF) / 65536.0;
  };
  for (int c = 0; c < 2; ++c)
    for (int bin = 8 + 2 * c; bin < 640; bin += 4) {
      const double w = 2 * M_PI * bin / 2048.0, phase = 2 * M_PI * random(), a = 0.004 + 0.004 * random();
      for (int i = 0; i < n; ++i) inputs[size_t(c)][size_t(i)] += float(a * std::sin(w * i + phase));
    }
  std::vector<std::vector<float>> outs[2];
  for (int copy = 0; copy < 2; ++copy) {
    ZRecordingHost host;
    SpectralDelay& plugin = OpenTransforming(host, rate);
    // (1 +- 0.125) x 2^(3/12): every peak moves up by 4 to 34 %.
    plugin.Variate.SetEditedAndProcessing(0.5);
    plugin.PitchShift.SetEditedAndProcessing(3.0);
    plugin.KeepFormants.SetEditedAndProcessing(copy ? 1e-9 : 0.0);
    plugin.Setup();
    ASSERT_EQ(plugin.SpectralFFTSize, 2048);
    outs[copy] = RunBlocks(host, inputs, 512);
  }
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    double energy = 0, difference = 0;
    for (int i = n / 4; i < n; ++i) {
      const double a = outs[0][size_t(c)][size_t(i)], b = outs[1][size_t(c)][size_t(i)];
      energy += b * b;
      difference += (a - b) * (a - b);
    }
    EXPECT_GT(energy, 1e-3 * n);
    EXPECT_LT(difference, 1e-10 * energy);
  }
}

// The formant shift moved between blocks: without formant keeping the
// numerators' bins follow it from the next frame on, as the keeping path
// (which finds each numerator per bin) does; left unchanged the output
// differs.
TEST_F(SpectralDelayTest, AFormantShiftMovedBetweenBlocksActsAsInTheKeepingPath) {
  const double rate = 44100;
  const int n = int(rate) * 2, cut = n / 2 / 512 * 512;
  std::vector<std::vector<float>> first(2, std::vector<float>(size_t(cut), 0.0f));
  std::vector<std::vector<float>> second(2, std::vector<float>(size_t(n - cut), 0.0f));
  for (int c = 0; c < 2; ++c)
    for (int bin = 6 + 3 * c; bin < 600; bin += 7) {
      const double w = 2 * M_PI * bin / 2048.0, a = 0.002 + 0.00001 * bin;
      for (int i = 0; i < n; ++i) {
        const float x = float(a * std::sin(w * i + 0.1 * bin));
        if (i < cut)
          first[size_t(c)][size_t(i)] += x;
        else
          second[size_t(c)][size_t(i - cut)] += x;
      }
    }
  // Keeping 0 moved to 5 semitones, keeping 1e-9 moved alike, keeping 0
  // left at 2.
  struct Case {
    double keep, later;
  };
  const Case cases[] = {{0.0, 5.0}, {1e-9, 5.0}, {0.0, 2.0}};
  std::vector<std::vector<float>> outs[3];
  for (int i = 0; i < 3; ++i) {
    ZRecordingHost host;
    SpectralDelay& plugin = OpenTransforming(host, rate);
    plugin.KeepFormants.SetEditedAndProcessing(cases[i].keep);
    plugin.FormantShift.SetEditedAndProcessing(2.0);
    plugin.Setup();
    ASSERT_EQ(plugin.SpectralFFTSize, 2048);
    RunBlocks(host, first, 512);
    plugin.FormantShift.SetEditedAndProcessing(cases[i].later);
    outs[i] = RunBlocks(host, second, 512);
  }
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    // From the first frame made wholly after the change.
    double energy = 0, kept = 0, unchanged = 0;
    for (int i = 4096; i < n - cut; ++i) {
      const double a = outs[0][size_t(c)][size_t(i)], b = outs[1][size_t(c)][size_t(i)];
      const double d = outs[2][size_t(c)][size_t(i)];
      energy += a * a;
      kept += (a - b) * (a - b);
      unchanged += (a - d) * (a - d);
    }
    EXPECT_GT(energy, 1e-4 * (n - cut));
    EXPECT_LT(kept, 1e-6 * energy);
    EXPECT_GT(unchanged, 1e-2 * energy);
  }
}

TEST_F(SpectralDelayTest, TheWholeRingIsMadeAtSetUpSoALongerDelayIsMetAtTheNextBlock) {
  SpectralDelay& plugin = Open(48000);
  // Ten seconds and a frame more for the blend, whatever "Delay" holds.
  EXPECT_EQ(plugin.GetRingFramesHeld(), 480000 / 512 + 1);
  ZHostBuffers in(1, 2, 512), out(1, 2, 512);
  in.FillAll(0.1f);
  Host.ProcessBlock(in.Get(), out.Get(), 512);
  EXPECT_EQ(plugin.GetRingSize(), 12000 / 512);
  plugin.Delay.SetEditedAndProcessing(2.0);
  const long long before = ZTestThreadAllocations();
  Host.ProcessBlock(in.Get(), out.Get(), 512);
  EXPECT_EQ(ZTestThreadAllocations() - before, 0);
  EXPECT_EQ(plugin.GetRingSize(), 96000 / 512);
  // The host tempo may ask for more than the parameter allows: the
  // synchronised length at 2 beats per minute gives far more than 10 s.
  plugin.Sync.Enabled.SetOn(true);
  Host.Transport.Tempo = 2;
  Host.ProcessBlock(in.Get(), out.Get(), 512);
  // Beyond the ring every frame held is a whole frame of delay.
  EXPECT_EQ(plugin.GetRingSize(), 480000 / 512 + 1);
}

// Noise at 48 kHz in blocks of 512 through a delay of 0.25 s, then of
// 1.5 s (echoes from frames the set-up did not make resident), then synced
// at 2 beats per minute (past the ring), with some feedback.
std::vector<std::vector<float>> RenderGrowingDelay(ZRecordingHost& host, SpectralDelay& plugin) {
  constexpr int Block = 512, Rate = 48000;
  std::vector<std::vector<float>> out(2);
  ZHostBuffers in(1, 2, Block), buffers(1, 2, Block);
  unsigned noise = 7;
  plugin.Feedback.SetEditedAndProcessing(0.5);
  for (int b = 0; b < 5 * Rate / Block; ++b) {
    if (b == Rate / 2 / Block) plugin.Delay.SetEditedAndProcessing(1.5);
    if (b == 4 * Rate / Block) {
      plugin.Sync.Enabled.SetOn(true);
      host.Transport.Tempo = 2;
    }
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < Block; ++i) {
        noise = noise * 1664525u + 1013904223u;
        in.Channel(0, c)[i] = b < 3 * Rate / Block ? float(double(noise >> 8) / 16777216.0 - 0.5) : 0.0f;
      }
    host.ProcessBlock(in.Get(), buffers.Get(), Block);
    for (int c = 0; c < 2; ++c) out[size_t(c)].insert(out[size_t(c)].end(), buffers.Channel(0, c), buffers.Channel(0, c) + Block);
  }
  return out;
}

// FNV-1a over the bits of every sample.
uint64_t OutputHash(const std::vector<std::vector<float>>& out) {
  uint64_t hash = 14695981039346656037ull;
  for (const auto& channel : out)
    for (float v : channel) {
      uint32_t bits = 0;
      std::memcpy(&bits, &v, sizeof(bits));
      for (int k = 0; k < 4; ++k) hash = (hash ^ ((bits >> (8 * k)) & 0xFF)) * 1099511628211ull;
    }
  return hash;
}

// The ring's frames take memory as written: the sound is the one the
// whole ring made at set-up gave (the hash of that render), and a set-up
// after the long delay wrote frames clears them as a new ring.
TEST_F(SpectralDelayTest, ARingBackedAsWrittenSoundsAsTheWholeRingAndSetUpClearsIt) {
  SpectralDelay& plugin = Open(48000);
  const auto first = RenderGrowingDelay(Host, plugin);
  EXPECT_EQ(OutputHash(first), 0xc4076462b245ec2eull);
  // The echoes of the long delay sound after the input has stopped.
  double late = 0;
  for (size_t i = 3 * 48000 + 4096; i < first[0].size(); ++i) late += double(first[0][i]) * first[0][i];
  EXPECT_GT(late, 1.0);
  plugin.Sync.Enabled.SetOn(false);
  plugin.Delay.SetEditedAndProcessing(0.25);
  Host.Transport.Tempo = 120;
  plugin.Setup();
  const auto again = RenderGrowingDelay(Host, plugin);
  EXPECT_EQ(OutputHash(again), OutputHash(first));
}

// A render whose delay grows a tenth of the way in, once with the
// user-interface tick run after every block and once with none (as an
// offline export runs): the same sound, bit for bit. The delay grows by
// "Delay", and, synchronised as a new instance is, by the host's tempo
// falling. A ring grown on the tick left the render without it at the
// shorter delay.
TEST_F(SpectralDelayTest, ALongerDelaySoundsTheSameWithOrWithoutTheTick) {
  for (bool synchronised : {false, true}) {
    SCOPED_TRACE(synchronised ? "the host's tempo falls" : "\"Delay\" grows");
    std::vector<std::vector<float>> renders;
    for (bool tick : {true, false}) {
      ZRecordingHost host;
      SpectralDelay& plugin = host.Open(std::make_unique<SpectralDelay>(), 48000, 2, 2);
      plugin.Sync.Enabled.SetOn(synchronised);
      plugin.Delay.SetEditedAndProcessing(0.25);
      plugin.DryWet.SetEditedAndProcessing(1.0);
      host.Transport.Tempo = 120;
      plugin.Setup();
      ZHostBuffers in(1, 2, 512), out(1, 2, 512);
      std::vector<float> left;
      for (int block = 0; block < 400; ++block) {
        if (block == 40 && synchronised) host.Transport.Tempo = 40;
        if (block == 40 && !synchronised) plugin.Delay.SetEditedAndProcessing(1.5);
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < 512; ++i) in.Channel(0, c)[i] = float(0.3 * std::sin(0.02 * (block * 512 + i) + c));
        host.ProcessBlock(in.Get(), out.Get(), 512);
        if (tick) ZTestDrainUi();
        left.insert(left.end(), out.Channel(0, 0), out.Channel(0, 0) + 512);
      }
      renders.push_back(std::move(left));
    }
    ASSERT_EQ(renders[0].size(), renders[1].size());
    double energy = 0.0;
    size_t differing = 0;
    for (size_t i = 0; i < renders[0].size(); ++i) {
      differing += renders[0][i] != renders[1][i];
      energy += double(renders[0][i]) * renders[0][i];
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(energy, 1.0);
  }
}

TEST_F(SpectralDelayTest, EveryParameterAutomatedAllocatesNothingAndWaitsForNoLock) {
  SpectralDelay& plugin = Open(48000);
  plugin.TransformationEnabled.SetOn(true);
  plugin.PanoramaEnabled = 1;
  plugin.EQEnabled = 1;
  const std::vector<float> left = Sweep(48000, 48000, 50, 8000, 0.5);
  const std::vector<float> right = Sweep(48000, 48000, 3000, 200, 0.5);
  ZHostBuffers in(1, 2, 480), out(1, 2, 480);
  // Warm-up outside the count.
  Host.ProcessBlock(in.Get(), out.Get(), 480);
  const long long before = ZTestThreadAllocations();
  const int64 waits = ZLockWaitCount();
  for (int block = 0; block < 100; ++block) {
    for (int c = 0; c < 2; ++c)
      std::copy_n((c ? right : left).data() + block * 480, 480, in.Channel(0, c));
    const double r = (block % 10) / 9.0;
    for (ZParameter* p : {static_cast<ZParameter*>(&plugin.DryWet), static_cast<ZParameter*>(&plugin.Gain),
                          static_cast<ZParameter*>(&plugin.Delay), static_cast<ZParameter*>(&plugin.Feedback),
                          static_cast<ZParameter*>(&plugin.MicroDelay), static_cast<ZParameter*>(&plugin.Transform),
                          static_cast<ZParameter*>(&plugin.Variate), static_cast<ZParameter*>(&plugin.PitchShift),
                          static_cast<ZParameter*>(&plugin.FreqShift), static_cast<ZParameter*>(&plugin.KeepFormants),
                          static_cast<ZParameter*>(&plugin.FormantShift)})
      p->SetParameterProcessing(r);
    plugin.Mode.Value.Storage.Set(block % 2);
    plugin.KeepAbove20k.SetOn(block % 3 == 0);
    plugin.Spectral.MS.SetOn(block % 4 == 0);
    Host.ProcessBlock(in.Get(), out.Get(), 480);
  }
  EXPECT_EQ(ZTestThreadAllocations() - before, 0);
  EXPECT_EQ(ZLockWaitCount() - waits, 0);
  for (int i = 0; i < 480; ++i) ASSERT_TRUE(std::isfinite(out.Channel(0, 0)[i]));
}

TEST_F(SpectralDelayTest, TheEditorSwitchesAndGraphsAreStored) {
  SpectralDelay& plugin = Open(48000);
  plugin.PanoramaEnabled = 1;
  plugin.SelectedGraph = 3;
  plugin.Envelopes[ZS_DelayPlugin::GraphEQ].AddEnvelopePoints(0.25, 0.75);
  ZXmlStoreSave saved("Module");
  plugin.Store(saved);
  ZXmlItem& item = saved.GetItem();
  EXPECT_TRUE(item.HasAttribute("PanoramaEnabled"));
  EXPECT_FALSE(item.HasAttribute("EQEnabled"));
  EXPECT_TRUE(item.HasSubItem("EQ"));
  EXPECT_TRUE(item.HasSubItem("Analyzer"));

  ZRecordingHost otherHost;
  SpectralDelay& other = otherHost.Open(std::make_unique<SpectralDelay>(), 48000, 2, 2);
  other.EQEnabled = 1;
  ZXmlStore load(item, 0);
  other.Store(load);
  EXPECT_EQ(other.PanoramaEnabled, 1);
  EXPECT_EQ(other.EQEnabled, 0);
  EXPECT_EQ(other.SelectedGraph, 3);
  EXPECT_NEAR(other.Envelopes[ZS_DelayPlugin::GraphEQ].Get(4.301029995663981), 0.75, 1e-9);
}

// Blocks on an audio thread while the editor side changes a graph and the
// delay: the audio side only tries the graphs' lock. Between bursts of
// blocks the user-interface tick runs (the test executable runs without
// the framework's event lock, so the tick and the blocks take turns here).
TEST_F(SpectralDelayTest, GraphsAndDelayChangeWhileBlocksRun) {
  SpectralDelay& plugin = Open(48000);
  std::atomic<int> allowed{0}, done{0};
  std::thread audio([&] {
    ZHostBuffers in(1, 2, 256), out(1, 2, 256);
    in.FillAll(0.25f);
    for (int block = 0; block < 80; ++block) {
      while (allowed.load() <= block) std::this_thread::yield();
      Host.ProcessBlock(in.Get(), out.Get(), 256);
      done.store(block + 1);
    }
  });
  for (int step = 1; step <= 20; ++step) {
    allowed.store(4 * step);
    for (int i = 0; i < 50; ++i) {
      // An edit as the editor makes it: under the state lock, which is
      // also the graphs' lock.
      ZLockerT<1> lock(plugin.GetStateLock(), true, 1);
      plugin.Envelopes[ZS_DelayPlugin::GraphFeedback].AddEnvelopePoints(i / 50.0, 1 - i / 50.0);
      plugin.Delay.SetParameterProcessing(step / 20.0);
    }
    while (done.load() < 4 * step) std::this_thread::yield();
    ZTestUiTick();
  }
  audio.join();
  // Blocks that met an edit in progress passed dry; this one finds the
  // lock free and take the last delay, the longest the parameter allows,
  // from the ring set-up made.
  ZHostBuffers in(1, 2, 1024), out(1, 2, 1024);
  Host.ProcessBlock(in.Get(), out.Get(), 1024);
  EXPECT_EQ(plugin.GetRingFramesHeld(), int(48000 * 10.0) / 512 + 1);
  EXPECT_EQ(plugin.GetRingSize(), int(48000 * 10.0) / 512);
}

// The grid's form: the Basic factories' modules inside a host plug-in,
// processed as the host processes its modules.
TEST_F(SpectralDelayTest, BasicModulesInsideAHostDelayByTheirFFTSize) {
  TestAudioPlugin parent("Parent");
  parent.InitializePlugin();
  parent.SetUpAt(48000);
  using Factory = ZAudioPlugin& (*)(ZPluginCreateParams&);
  for (Factory make : {ZSpectralDelayPluginBasicInterface, ZTransformerPluginBasicInterface}) {
    SCOPED_TRACE(make == ZSpectralDelayPluginBasicInterface ? "delay" : "transformer");
    ZPluginCreateParams params = Params();
    std::unique_ptr<ZAudioPlugin> module(&make(params));
    parent.PrepareSubPlugin(*module, false);
    parent.SetupSubPlugin(*module, true);
    EXPECT_EQ(module->GetLatency(), 2048);
    const std::vector<float> x = Sine(8192, 48000, 1000, 0.5);
    ZHostBuffers in(1, 2, 8192), out(1, 2, 8192);
    for (int c = 0; c < 2; ++c) std::copy(x.begin(), x.end(), in.Channel(0, c));
    module->Full_Process(in.Get(), out.Get(), 8192, ZMIDIState());
    double late = 0;
    for (int i = 4096; i < 8192; ++i) late = std::max(late, double(std::fabs(out.Channel(0, 0)[i])));
    EXPECT_GT(late, 0.2);
    module->DestroyPlugin();
  }
  parent.DestroyPlugin();
}

// Each graph's editor gets the axes of what it shows.
TEST_F(SpectralDelayTest, EachGraphsEditorGetsItsAxes) {
  SpectralDelay& plugin = Open(44100);
  using E = ZGraphEditor;
  ZAxisRenderer* f = &plugin.FrequencyAxis;
  const std::vector<GraphAxesCase> cases = {
      {ZS_DelayPlugin::GraphDelay, f, &plugin.PercentAxis, E::LogFrequencyUnitNameCallback, E::PercentsUnitNameCallback},
      {ZS_DelayPlugin::GraphFeedback, f, &plugin.PercentAxis, E::LogFrequencyUnitNameCallback,
       E::PercentsUnitNameCallback},
      {ZS_DelayPlugin::GraphTransform, f, f, E::LogFrequencyUnitNameCallback, E::LogFrequencyUnitNameCallback},
      {ZS_DelayPlugin::GraphLevel, &plugin.PercentAxis, &plugin.PercentAxis2, E::PercentsUnitNameCallback,
       E::PercentsUnitNameCallback},
      {ZS_DelayPlugin::GraphPanorama, f, nullptr, E::LogFrequencyUnitNameCallback, E::PercentsUnitNameCallback},
      {ZS_DelayPlugin::GraphEQ, f, &plugin.VolumeAxis, E::LogFrequencyUnitNameCallback, E::VolumeUnitNameCallback},
  };
  ExpectGraphAxes(plugin, cases, ZS_DelayPlugin::GraphCount);
  // 0 ... 100 % labelled every 20, on two renderers of their own.
  for (ZAxisRendererList* r : {&plugin.PercentAxis, &plugin.PercentAxis2})
    EXPECT_EQ(MainLabels(*r), (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8, 1}));
  EXPECT_NE(&plugin.PercentAxis.Lock, &plugin.PercentAxis2.Lock);
  // The volume axis ends at 0 dB at the top; "silence" at the bottom.
  EXPECT_DOUBLE_EQ(plugin.VolumeAxis.Labels[0]->Value, 0);
  EXPECT_DOUBLE_EQ(plugin.VolumeAxis.Labels[plugin.VolumeAxis.Labels.GetCount() - 1]->Value, 1);
}

}  // namespace ZS_DelayPluginTests
