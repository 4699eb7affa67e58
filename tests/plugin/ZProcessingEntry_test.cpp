#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include <xmmintrin.h>

#include "gui/style/ZWindowsModule.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAllocationCount.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"
#include "support/ZUiTick.h"
#include "support/ZThreadTest.h"

// Allocations of this executable, counted per thread.
#include "support/ZAllocationCounter.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;

// An effect that doubles its input (every processed channel of every bus),
// counts its sub-blocks and can send a note at an offset of each block.
class EntryPlugin : public TestAudioPlugin {
public:
  EntryPlugin() {
    SetOption(OptionArpeggiator, true);
    Mix.SetD(this, "Mix", "Mix", "");
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    ++Processed;
    const int stride = GetBusStride();
    for (int b = 0; b < GetOutputBusCount(); ++b)
      for (int c = 0; c < GetProcessingChannels(); ++c) {
        float* out = outputs[b * stride + c];
        const float* in = inputs && b < GetInputBusCount() ? inputs[b * stride + c] : nullptr;
        // A gain of 1 passes the bits, denormals included.
        for (int i = 0; i < samples; ++i) out[i] = in ? (Gain == 1.0f ? in[i] : in[i] * Gain) : 0.0f;
      }
    for (Planted& p : Plant) {
      if (p.Channel >= 0 && p.At >= 0 && p.At < samples) outputs[p.Channel][p.At] = p.Value;
      p.At -= samples;
    }
    if (EmitAt >= 0 && EmitPending) {
      EmitPending = false;
      char note[4] = {char(0x90), 60, 100, 0};
      GenerateMIDIEvent(EmitAt, note);
    }
  }
  int PreProcessAudioInitial(int samples) override {
    EmitPending = true;
    return TestAudioPlugin::PreProcessAudioInitial(samples);
  }

  // A value the plug-in itself writes once over its output (bus 0), At
  // samples on from the next sub-block's start, where the road's output
  // clamp meets it (the input check would silence it first).
  struct Planted {
    int Channel = -1;
    int At = 0;
    float Value = 0.0f;
  };
  Planted Plant[2];
  // A percent parameter ranging from 0 to 100; it is the target of the automation tests.
  Percent Mix{0.0, 100.0};
  float Gain = 2.0f;
  int Processed = 0;
  int EmitAt = -1;
  bool EmitPending = false;
};

class ProcessingEntryTest : public AudioPluginFixture {
protected:
  ~ProcessingEntryTest() override {
    // Both globals are process-wide, so tests that change them are put back here.
    ZWindows::PluginSleepOnSilence = true;
    ZWindows::SilenceWhenBusy = false;
  }
  EntryPlugin& Open(int inputs = 2, int outputs = 2) {
    return Host.Open(std::make_unique<EntryPlugin>(), 48000.0, inputs, outputs);
  }
  void Process(ZHostBuffers& in, ZHostBuffers& out) { Host.ProcessBlock(in.Get(), out.Get(), out.GetSamples()); }

  ZRecordingHost Host;
};

// --- Buffer repair -----------------------------------------------------------------------------

TEST_F(ProcessingEntryTest, MissingChannelsReadTheChannelBeforeThemOrTheScratchBuffer) {
  EntryPlugin& plugin = Open(4, 4);
  ASSERT_EQ(plugin.GetCurrentChannels(), 4);
  ZHostBuffers host(1, 4, 64);

  // Three of four channels, the second missing.
  host.SetNull(0, 1);
  // The arguments are three channels on one input bus. Slot 1 is null and copies slot 0, the
  // channel before it. Slot 3, past the given count, reads a zeroed scratch buffer. The host's own
  // array is left with its null.
  float** in = Host.FixAudioBuffers(host.Get(), 3, 1, true, 64);
  EXPECT_NE(in, host.Get());  // repaired in the facade's own array
  EXPECT_EQ(host.Pointer(0, 1), nullptr);
  EXPECT_EQ(in[0], host.Channel(0, 0));
  EXPECT_EQ(in[1], host.Channel(0, 0));
  EXPECT_EQ(in[2], host.Channel(0, 2));
  const float* silence = in[3];
  EXPECT_NE(silence, host.Channel(0, 3));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(silence[i], 0.0f);

  // Outputs the host lacks go to a discard buffer, never the silent one.
  ZHostBuffers outputs(2, 4, 64);
  outputs.SetNull(1, 0);
  // Two output buses with two given channels each. Every slot past those, and every slot of the
  // bus whose first channel is null, shares one discard buffer that is distinct from the silent
  // one, so writes never dirty the silence inputs read.
  float** out = Host.FixAudioBuffers(outputs.Get(), 2, 2, false, 64);
  EXPECT_EQ(out[0], outputs.Channel(0, 0));
  EXPECT_EQ(out[1], outputs.Channel(0, 1));
  EXPECT_NE(out[2], silence);
  EXPECT_EQ(out[3], out[2]);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(out[4 + c], out[2]) << c;

  // No channels, or no array: every slot reads silence.
  in = Host.FixAudioBuffers(nullptr, 2, 1, true, 64);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(in[c], silence);
  in = Host.FixAudioBuffers(host.Get(), 0, 1, true, 64);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(in[c], silence);

  // A longer block than ever before grows the silent buffer.
  in = Host.FixAudioBuffers(nullptr, 2, 1, true, 8192);
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(in[0][i], 0.0f);
}

// Each block starts with denormal inputs read as zero and denormal results
// flushed, whichever of the two the host left off; the rest of the
// thread's mode (rounding, exception masks) stays the host's.
TEST_F(ProcessingEntryTest, EveryBlockTurnsOnWhicheverDenormalModeTheHostLeftOff) {
  constexpr unsigned DenormalsAreZero = 0x0040, FlushToZero = 0x8000, RoundTowardZero = 0x6000;
  const unsigned saved = _mm_getcsr();
  Open();
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  in.Fill(0, 0, 0.25f);
  in.Fill(0, 1, -0.25f);
  const unsigned modes[] = {0, DenormalsAreZero, FlushToZero, DenormalsAreZero | FlushToZero};
  for (const unsigned rounding : {0u, RoundTowardZero})
    for (const unsigned mode : modes) {
      const unsigned before = (saved & ~(DenormalsAreZero | FlushToZero | RoundTowardZero)) | mode | rounding;
      _mm_setcsr(before);
      Process(in, out);
      const unsigned after = _mm_getcsr();
      _mm_setcsr(saved);
      EXPECT_EQ(after & (DenormalsAreZero | FlushToZero), DenormalsAreZero | FlushToZero) << mode << " " << rounding;
      // Control bits only: the status bits are sticky flags of the work.
      EXPECT_EQ(after & 0xffc0 & ~(DenormalsAreZero | FlushToZero), before & 0xffc0 & ~(DenormalsAreZero | FlushToZero));
      EXPECT_EQ(out.Channel(0, 0)[63], 0.5f);
      EXPECT_EQ(out.Channel(0, 1)[0], -0.5f);
    }
}

TEST_F(ProcessingEntryTest, AMonoInputFeedsBothChannelsOfAStereoPlugIn) {
  EntryPlugin& plugin = Open(1, 2);
  ASSERT_EQ(plugin.GetCurrentChannels(), 2);
  ZHostBuffers in(1, 2, 32), out(1, 2, 32);
  // The host's one input channel feeds both plug-in channels. 0.25 doubled gives 0.5 on each
  // output, and the 9.0 placed in the null slot is never seen.
  in.SetNull(0, 1);
  in.Fill(0, 0, 0.25f);
  in.Fill(0, 1, 9.0f);  // not the host's channel: never read
  Process(in, out);
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(out.Channel(0, 0)[i], 0.5f);
    ASSERT_EQ(out.Channel(0, 1)[i], 0.5f);
  }
}

TEST_F(ProcessingEntryTest, ANullFirstOutputGetsNothing) {
  EntryPlugin& plugin = Open();
  // The countdown starts at 0 so the checks show that it is neither restarted nor decremented when
  // the block is refused.
  plugin.SetLatencyCountdown(0);
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  out.SetNull(0, 0);
  Process(in, out);
  EXPECT_EQ(plugin.Processed, 0);
  EXPECT_EQ(plugin.GetLatencyCountdown(), 0);
  // Nor does a busy plug-in count down for it.
  ZBusyLock busy(plugin.GetProcessingLock());
  // Full_Process is called directly while the processing lock is busy, showing that the busy path
  // also leaves the countdown alone.
  plugin.Full_Process(in.Get(), out.Get(), 64, ZMIDIState());
  EXPECT_EQ(plugin.GetLatencyCountdown(), 0);
}

// --- Invalid input, clamp -------------------------------------------------------------------

TEST_F(ProcessingEntryTest, AnInputWhoseFirstSampleIsDamagedIsSilencedForTheBlock) {
  struct Case {
    float First;
    bool Silenced;
  };
  // The limit is a magnitude of 100000. Exactly 100000 passes, while 100001, NaN and infinity
  // silence the whole channel for the block.
  const Case cases[] = {{100001.0f, true},
                        {-100001.0f, true},
                        {100000.0f, false},
                        {-100000.0f, false},
                        {std::numeric_limits<float>::quiet_NaN(), true},
                        {std::numeric_limits<float>::infinity(), true}};
  EntryPlugin& plugin = Open();
  plugin.Gain = 1.0f;
  for (const Case& c : cases) {
    ZHostBuffers in(1, 2, 16), out(1, 2, 16);
    in.FillAll(0.5f);
    in.Channel(0, 0)[0] = c.First;
    Process(in, out);
    const float* left = out.Channel(0, 0);
    EXPECT_EQ(left[1], c.Silenced ? 0.0f : 0.5f) << c.First;
    if (!c.Silenced) {
      EXPECT_EQ(left[0], c.First);
    }
    EXPECT_EQ(out.Channel(0, 1)[1], 0.5f) << c.First;  // the other channel is untouched
    // The check runs on the facade's copy, so the host's sample is still the damaged value.
    EXPECT_TRUE(std::isnan(in.Channel(0, 0)[0]) || in.Channel(0, 0)[0] == c.First);  // host memory kept
  }
}

// One damaged sample anywhere in a block silences its channel for that
// block, as a damaged first sample does: in short blocks, vector-length
// ones and long ones, at the start, in the middle and at the end, in either
// channel, apart and in place, on one stereo bus and on two. The block
// after it passes again, and the host's memory keeps what it held.
TEST_F(ProcessingEntryTest, ADamagedSampleAnywhereSilencesItsChannelForTheBlock) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int Samples;
    int At;
    float Value;
    bool Silenced;
  };
  const Case cases[] = {{64, 32, inf, true},        {64, 63, -inf, true},     {64, 31, nan, true},
                        {64, 17, 1e6f, true},       {64, 40, -100001.0f, true}, {64, 5, 100000.0f, false},
                        {7, 6, nan, true},          {7, 3, -1e6f, true},      {1, 0, inf, true},
                        {9, 8, -100000.0f, false},  {1024, 517, inf, true},   {1031, 1030, 1e6f, true},
                        {1031, 1029, nan, true},    {4096, 2048, 3e38f, true}, {4096, 4095, 100000.0f, false},
                        {4096, 3, nan, true},       {2048, 1023, -inf, true},  {2048, 1024, 1e6f, true}};
  for (const int buses : {1, 2}) {
    ZRecordingHost host;
    auto owned = std::make_unique<EntryPlugin>();
    owned->SetBusCounts(buses, buses);
    EntryPlugin& plugin = host.Open(std::move(owned), 48000.0);
    host.SetMaximumBlockSize(4096);  // every block in one piece
    plugin.Gain = 1.0f;
    auto process = [&](ZHostBuffers& in, ZHostBuffers& out) { host.ProcessBlock(in.Get(), out.Get(), out.GetSamples()); };
    for (const bool inPlace : {false, true})
      for (const Case& c : cases)
        for (const int bus : {0, buses - 1})
          for (const int channel : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << (inPlace ? "in place, " : "apart, ") << c.Samples << " samples, "
                                              << c.Value << " at " << c.At << ", bus " << bus << " channel "
                                              << channel << " of " << buses);
            ZHostBuffers in(buses, 2, c.Samples), apart(buses, 2, c.Samples);
            ZHostBuffers& out = inPlace ? in : apart;
            in.FillAll(0.5f);
            in.Channel(bus, channel)[c.At] = c.Value;
            process(in, out);
            for (int b = 0; b < buses; ++b)
              for (int k = 0; k < 2; ++k) {
                const bool damaged = c.Silenced && b == bus && k == channel;
                for (int i = 0; i < c.Samples; ++i) {
                  const float expected = damaged ? 0.0f : (b == bus && k == channel && i == c.At ? c.Value : 0.5f);
                  ASSERT_EQ(out.Channel(b, k)[i], expected) << "bus " << b << " channel " << k << " at " << i;
                }
              }
            if (!inPlace) {
              const float kept = in.Channel(bus, channel)[c.At];
              EXPECT_TRUE(std::isnan(c.Value) ? std::isnan(kept) : kept == c.Value);
            }
            // The next block is sound again.
            ZHostBuffers next(buses, 2, c.Samples), nextOut(buses, 2, c.Samples);
            next.FillAll(0.25f);
            process(next, nextOut);
            ASSERT_EQ(nextOut.Channel(bus, channel)[c.At], 0.25f);
          }
  }
}

TEST_F(ProcessingEntryTest, OutputsAreClampedToOneHundredThousandAndANaNBecomesSilence) {
  struct Case {
    float Output;
    float Expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {{2e5f, 1e5f},  {-2e5f, -1e5f}, {inf, 1e5f},
                        {-inf, -1e5f}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  EntryPlugin& plugin = Open();
  plugin.Gain = 1.0f;
  for (const Case& c : cases) {
    ZHostBuffers in(1, 2, 8), out(1, 2, 8);
    in.FillAll(0.5f);
    plugin.Plant[0] = {0, 3, c.Output};
    plugin.Plant[1] = {1, 5, -c.Output};
    Process(in, out);
    EXPECT_EQ(out.Channel(0, 0)[3], c.Expected) << c.Output;
    EXPECT_EQ(out.Channel(0, 1)[5], c.Expected == 0.0f ? 0.0f : -c.Expected) << c.Output;
    EXPECT_EQ(out.Channel(0, 0)[4], 0.5f) << c.Output;  // its neighbours pass
  }
}

// A value out of limit in one channel alone, in short blocks, vector-length
// ones and long ones (whose in-place outputs the road copies back and
// checks in one pass), is found and clamped there, apart and in place, and
// the other channel passes as it is.
TEST_F(ProcessingEntryTest, OneChannelOutOfLimitIsClampedAndTheOtherPasses) {
  struct Case {
    int Channel;
    int Samples;
    int At;
    float Output;
    float Expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {{0, 64, 63, 3e5f, 1e5f},     {1, 64, 1, -3e5f, -1e5f},   {1, 64, 37, nan, 0.0f},
                        {0, 7, 6, nan, 0.0f},         {1, 7, 2, 2e5f, 1e5f},      {0, 100, 99, -2e5f, -1e5f},
                        {0, 256, 255, nan, 0.0f},     {1, 256, 1, 2e5f, 1e5f},    {1, 301, 300, -inf, -1e5f},
                        {0, 1024, 517, -3e5f, -1e5f}, {1, 1024, 1023, nan, 0.0f}, {0, 1031, 1030, inf, 1e5f}};
  EntryPlugin& plugin = Open();
  plugin.Gain = 1.0f;
  for (const bool inPlace : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(inPlace ? "in place, " : "apart, ") + std::to_string(c.Samples) + " samples");
      ZHostBuffers in(1, 2, c.Samples), apart(1, 2, c.Samples);
      ZHostBuffers& out = inPlace ? in : apart;
      in.FillAll(0.5f);
      plugin.Plant[0] = {c.Channel, c.At, c.Output};
      Process(in, out);
      EXPECT_TRUE(plugin.LastBlockTookPlainRoad());
      EXPECT_EQ(out.Channel(0, c.Channel)[c.At], c.Expected) << c.Channel << " " << c.Output;
      for (int i = 0; i < c.Samples; ++i) {
        if (i != c.At) {
          EXPECT_EQ(out.Channel(0, c.Channel)[i], 0.5f) << c.Channel << " at " << i;
        }
        EXPECT_EQ(out.Channel(0, 1 - c.Channel)[i], 0.5f) << c.Channel << " other at " << i;
      }
    }
}

// Denormals lie within the limit: the host's own, passed through, come out
// as they went in, at every length, apart and in place.
TEST_F(ProcessingEntryTest, DenormalsPassTheOutputCheckAsTheyCame) {
  const float denormal = std::numeric_limits<float>::denorm_min(), small = std::numeric_limits<float>::min() / 4.0f;
  EntryPlugin& plugin = Open();
  plugin.Gain = 1.0f;
  for (const bool inPlace : {false, true})
    for (const int samples : {7, 64, 256, 1031}) {
      SCOPED_TRACE(std::string(inPlace ? "in place, " : "apart, ") + std::to_string(samples) + " samples");
      ZHostBuffers in(1, 2, samples), apart(1, 2, samples);
      ZHostBuffers& out = inPlace ? in : apart;
      in.FillAll(0.5f);
      in.Channel(0, 0)[samples - 1] = denormal;
      in.Channel(0, 1)[1] = -small;
      Process(in, out);
      EXPECT_TRUE(plugin.LastBlockTookPlainRoad());
      EXPECT_EQ(std::bit_cast<uint32_t>(out.Channel(0, 0)[samples - 1]), std::bit_cast<uint32_t>(denormal));
      EXPECT_EQ(std::bit_cast<uint32_t>(out.Channel(0, 1)[1]), std::bit_cast<uint32_t>(-small));
      EXPECT_EQ(out.Channel(0, 0)[0], 0.5f);
    }
}

TEST_F(ProcessingEntryTest, TheCeilingOfAnOversampledPlugInClampsAndSilencesANaN) {
  EntryPlugin& plugin = Open();
  plugin.Gain = 1.0f;
  plugin.SetOption(ZAudioPlugin::OptionCeilingDeclared, true);
  plugin.SetCeiling(0.5);
  plugin.SetOversamplingFactor(2);
  ZTestDrainUi();
  Host.Setup(false);
  ASSERT_EQ(plugin.GetOversamplingFactor(), 2);
  ZHostBuffers in(1, 2, 512), out(1, 2, 512);
  in.FillAll(2.0f);
  for (int block = 0; block < 3; ++block) Process(in, out);  // past the filters' delay
  EXPECT_EQ(out.Channel(0, 0)[511], 0.5f);
  // The filters spread a NaN the plug-in makes over what follows; none of
  // it comes out loud.
  plugin.Plant[0] = {0, 20, std::numeric_limits<float>::quiet_NaN()};
  int silenced = 0;
  for (int block = 0; block < 3; ++block) {
    Process(in, out);
    plugin.Plant[0] = {};
    for (int i = 0; i < 512; ++i) {
      const float s = out.Channel(0, 0)[i];
      EXPECT_TRUE(s == 0.5f || s == 0.0f) << block << ": " << i << " " << s;
      silenced += s == 0.0f;
    }
  }
  EXPECT_GT(silenced, 0);
  EXPECT_EQ(out.Channel(0, 1)[511], 0.5f);  // the other channel carries on
}

// --- Sleep on silence ----------------------------------------------------------------------

TEST_F(ProcessingEntryTest, ASleepingPlugInStaysSilentButKeepsItsModulatorsInStep) {
  EntryPlugin& plugin = Open();
  ASSERT_TRUE(plugin.IsSleeping());  // a set-up counts as silence
  ASSERT_NE(plugin.GetArp(), nullptr);
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  in.FillAll(5e-9f);
  out.FillAll(7.0f);
  Host.Transport.SongPosition = 3.5;
  Process(in, out);
  EXPECT_EQ(plugin.Processed, 0);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(out.Channel(0, c)[i], 0.0f);
  EXPECT_EQ(plugin.GetArp()->GetPosition(), 256);
  EXPECT_EQ(plugin.GetMIDIState().SongPosition, 3.5);

  // One sample of 2e-8 wakes it, and this block is processed.
  in.Channel(0, 1)[100] = 2e-8f;
  Process(in, out);
  EXPECT_GT(plugin.Processed, 0);
  EXPECT_FALSE(plugin.IsSleeping());
  EXPECT_EQ(out.Channel(0, 1)[100], 4e-8f);
  EXPECT_EQ(plugin.GetSilenceCountdown(), 96000);  // two seconds from this sound on

  // At a new rate, two seconds of that rate.
  Host.SetSampleRate(44100.0);
  Process(in, out);
  EXPECT_EQ(plugin.GetSilenceCountdown(), 88200);
}

// A generator: each processed sample writes the count of samples it has
// made so far, so the output shows where processing began.
class CountingPlugin : public TestAudioPlugin {
public:
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    (void)inputs;
    for (int i = 0; i < samples; ++i) {
      ++Made;
      for (int c = 0; c < GetProcessingChannels(); ++c) outputs[c][i] = float(Made);
    }
  }
  int Made = 0;
};

TEST_F(ProcessingEntryTest, ASleepingPlugInWakesAtItsFirstSoundingSampleWhereverTheBlocksBegin) {
  // Near-silence first, as a host's pre-roll may end: processing starts
  // at the fourth sample in every split of the blocks (a one-sample first
  // block as Ardour's command-line exporter sends it).
  const float input[8] = {1e-9f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f};
  const float expected[8] = {0, 0, 0, 1, 2, 3, 4, 5};
  const std::vector<std::vector<int>> splits = {{8}, {1, 7}, {2, 6}, {3, 1, 4}, {4, 4}};
  for (const std::vector<int>& split : splits) {
    SCOPED_TRACE(testing::Message() << "first block " << split[0]);
    ZRecordingHost host;
    CountingPlugin& plugin = host.Open(std::make_unique<CountingPlugin>(), 48000.0, 2, 2);
    ASSERT_TRUE(plugin.IsSleeping());
    int at = 0;
    for (int n : split) {
      ZHostBuffers in(1, 2, n), out(1, 2, n);
      for (int c = 0; c < 2; ++c) std::copy_n(input + at, n, in.Channel(0, c));
      out.FillAll(7.0f);
      host.ProcessBlock(in.Get(), out.Get(), n);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i) EXPECT_EQ(out.Channel(0, c)[i], expected[at + i]) << "sample " << at + i;
      at += n;
    }
    EXPECT_FALSE(plugin.IsSleeping());
  }
}

TEST_F(ProcessingEntryTest, ASetUpPutsThePlugInToSleepAsANewOneIs) {
  // The set-up clears every tail: after it the plug-in renders as a new
  // one, which starts at its first sounding sample.
  ZRecordingHost host;
  CountingPlugin& plugin = host.Open(std::make_unique<CountingPlugin>(), 48000.0, 2, 2);
  ZHostBuffers in(1, 2, 4), out(1, 2, 4);
  in.FillAll(0.5f);
  host.ProcessBlock(in.Get(), out.Get(), 4);
  ASSERT_FALSE(plugin.IsSleeping());
  plugin.Setup();
  EXPECT_TRUE(plugin.IsSleeping());
  plugin.Made = 0;
  in.Channel(0, 0)[0] = in.Channel(0, 1)[0] = 0.0f;
  host.ProcessBlock(in.Get(), out.Get(), 4);
  const float expected[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.Channel(0, 0)[i], expected[i]) << i;

  // Without sleeping on silence a set-up leaves it awake.
  plugin.Settings.SleepOnSilence = 0;
  plugin.Setup();
  EXPECT_FALSE(plugin.IsSleeping());
}

TEST_F(ProcessingEntryTest, TwoSecondsOfSilencePutThePlugInToSleep) {
  EntryPlugin& plugin = Open();
  ZHostBuffers in(1, 2, 480), out(1, 2, 480);
  in.Channel(0, 0)[0] = 0.5f;
  Process(in, out);  // wakes: two seconds from here
  ASSERT_FALSE(plugin.IsSleeping());
  in.FillAll(0.0f);
  // Blocks of 480 samples: 200 blocks are 96000 samples, but block 0 held the sound at its first
  // sample.
  for (int block = 1; block < 200; ++block) Process(in, out);
  EXPECT_FALSE(plugin.IsSleeping());  // one block short of 96000 silent samples
  Process(in, out);
  EXPECT_TRUE(plugin.IsSleeping());
  const int processed = plugin.Processed;
  Process(in, out);
  EXPECT_EQ(plugin.Processed, processed);

  // A queued MIDI event wakes it.
  Host.QueueMIDI(10, 0x90, 64, 90);
  Process(in, out);
  EXPECT_GT(plugin.Processed, processed);
  EXPECT_FALSE(plugin.IsSleeping());
  EXPECT_EQ(plugin.GetScheduledMIDIEventCount(), 0);
}

TEST_F(ProcessingEntryTest, WithoutSleepOnSilenceThePlugInNeverSleeps) {
  ZWindows::PluginSleepOnSilence = false;
  EntryPlugin& plugin = Open();
  ASSERT_TRUE(plugin.IsSleeping());  // the flag from construction
  // Each block is one second of silence at 48000 Hz, and four of them are far past the two-second
  // limit, yet each is processed.
  ZHostBuffers in(1, 2, 48000), out(1, 2, 48000);
  for (int i = 0; i < 4; ++i) {
    const int processed = plugin.Processed;
    Process(in, out);
    EXPECT_GT(plugin.Processed, processed);
  }
  EXPECT_FALSE(plugin.IsSleeping());
}

// --- Busy plug-in ----------------------------------------------------------------------------------

TEST_F(ProcessingEntryTest, ABusyPlugInPassesItsInputDryOrSilence) {
  EntryPlugin& plugin = Open();
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  in.Fill(0, 0, 0.25f);
  in.Fill(0, 1, -0.5f);
  Process(in, out);  // awake, and the layout of a locked block is known
  const int processed = plugin.Processed;
  ASSERT_GT(processed, 0);
  for (ZSynchronizer* lock : {&plugin.GetProcessingLock(), &plugin.GetStateLock()}) {
    ZBusyLock busy(*lock);
    out.FillAll(3.0f);
    Process(in, out);
    EXPECT_EQ(plugin.Processed, processed);
    // Under either busy lock the plug-in code is skipped and the input is passed dry: 0.25 and
    // -0.5 come out as they are, not doubled.
    EXPECT_EQ(out.Channel(0, 0)[10], 0.25f);
    EXPECT_EQ(out.Channel(0, 1)[10], -0.5f);

    // With SilenceWhenBusy set, the busy path writes zeros instead of the dry input.
    ZWindows::SilenceWhenBusy = true;
    Process(in, out);
    EXPECT_EQ(out.Channel(0, 0)[10], 0.0f);
    ZWindows::SilenceWhenBusy = false;
  }
  Process(in, out);
  EXPECT_GT(plugin.Processed, processed);
}

// Plain locks are re-entered by the thread that holds them (a host that
// processes from inside its own locked call); either kind is free again
// after the block.
TEST_F(ProcessingEntryTest, ABlockReentersLocksItsThreadHoldsAndLeavesEitherKindFree) {
  for (bool readerWriter : {false, true}) {
    ZRecordingHost host;
    auto owned = std::make_unique<EntryPlugin>();
    if (readerWriter) owned->UseReaderWriterLocks();
    EntryPlugin& plugin = host.Open(std::move(owned), 48000.0, 2, 2);
    ZHostBuffers in(1, 2, 64), out(1, 2, 64);
    in.Fill(0, 0, 0.25f);
    in.Fill(0, 1, -0.5f);
    host.ProcessBlock(in.Get(), out.Get(), 64);
    const int processed = plugin.Processed;
    ASSERT_GT(processed, 0) << readerWriter;
    if (!readerWriter) {
      ZLockerT<1> processing(plugin.GetProcessingLock(), true, 1);
      ZLockerT<1> state(plugin.GetStateLock(), true, 1);
      out.FillAll(3.0f);
      host.ProcessBlock(in.Get(), out.Get(), 64);
      EXPECT_EQ(plugin.Processed, processed + 1);
      EXPECT_EQ(out.Channel(0, 0)[10], 0.5f);
      EXPECT_EQ(out.Channel(0, 1)[10], -1.0f);
    }
    for (ZSynchronizer* lock : {&plugin.GetProcessingLock(), &plugin.GetStateLock()}) {
      bool taken = false;
      std::thread other([&] {
        taken = lock->Enter(false, 1, false);
        if (taken) lock->Exit(1);
      });
      other.join();
      EXPECT_TRUE(taken) << readerWriter;
    }
  }
}

TEST_F(ProcessingEntryTest, ABusyPlugInWithoutInputsIsSilent) {
  auto owned = std::make_unique<EntryPlugin>();
  // No input buses: the busy path has no input to pass and must write silence over the 3.0 fill.
  owned->SetBusCounts(0, 1);
  owned->Settings.SleepOnSilence = 0;  // else silence without inputs sleeps
  EntryPlugin& plugin = Host.Open(std::move(owned), 48000.0, 0, 2);
  ZHostBuffers out(1, 2, 64);
  Host.ProcessBlock(nullptr, out.Get(), 64);
  EXPECT_GT(plugin.Processed, 0);
  ZBusyLock busy(plugin.GetProcessingLock());
  out.FillAll(3.0f);
  Host.ProcessBlock(nullptr, out.Get(), 64);
  EXPECT_EQ(out.Channel(0, 0)[5], 0.0f);
  EXPECT_EQ(out.Channel(0, 1)[5], 0.0f);
}

// --- Transport ------------------------------------------------------------------------------------

TEST_F(ProcessingEntryTest, TheSongPositionMovesBackByTheReportedLatency) {
  auto owned = std::make_unique<EntryPlugin>();
  owned->Latency = 480;
  EntryPlugin& plugin = Host.Open(std::move(owned), 48000.0);
  ASSERT_EQ(Host.GetRecordedLatency(), 480);
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  in.FillAll(0.1f);
  Host.Transport.Tempo = 120.0;
  Host.Transport.SongPosition = 8.0;
  Host.Transport.Numerator = 0;
  Process(in, out);
  // A latency of 480 samples at 48000 Hz is 0.01 s, and at 120 beats per minute (2 per second)
  // that is 0.02 beats, so 8.0 becomes 7.98. The bar start of 4.0 and the numerator of 4 are what
  // the plug-in reports when the host gives a numerator of 0.
  EXPECT_DOUBLE_EQ(plugin.GetMIDIState().SongPosition, 7.98);
  EXPECT_EQ(plugin.GetMIDIState().BarStart, 4.0);
  EXPECT_EQ(plugin.GetMIDIState().Numerator, 4);
  EXPECT_EQ(Host.Transport.SongPosition, 8.0);  // the adapter's record stays

  // No song position: nothing to move; the plug-in carries its own on.
  Host.Transport.SongPosition = -1.0;
  Host.Transport.BarStart = -1.0;
  Process(in, out);
  // Without a host position, the plug-in advances its own by one block: 120 * 64 / (48000 * 60),
  // about 0.00267 beats.
  EXPECT_DOUBLE_EQ(plugin.GetMIDIState().SongPosition, 7.98 + 120.0 * 64 / (48000.0 * 60.0));
}

// --- Host traffic ------------------------------------------------------------------------------

TEST_F(ProcessingEntryTest, TheHostReceivesOutgoingMIDIAndGivesAutomation) {
  EntryPlugin& plugin = Open();
  plugin.EmitAt = 10;
  ZHostBuffers in(1, 2, 64), out(1, 2, 64);
  in.FillAll(0.1f);
  const int index = plugin.GetParameterIndex(plugin.Mix);
  ASSERT_GE(index, 0);
  ASSERT_LT(index, plugin.GetParameterCount());
  // The value 0.75 is queued at offset 0 of the block and is expected in both the edited and the
  // processing copy of the parameter.
  Host.QueueAutomation(0, index, 0.75);
  Process(in, out);
  const std::vector<ZHostCall> midi = Host.GetCalls(ZHostCall::MIDI);
  ASSERT_EQ(midi.size(), 1u);
  EXPECT_EQ(midi[0].Offset, 10);
  EXPECT_EQ(midi[0].Bytes[0], 0x90);
  EXPECT_EQ(midi[0].Bytes[1], 60);
  EXPECT_EQ(midi[0].Bytes[2], 100);
  EXPECT_DOUBLE_EQ(plugin.Mix.GetParameterEdited(), 0.75);
  EXPECT_DOUBLE_EQ(plugin.Mix.GetParameterProcessing(), 0.75);
}

// --- The audio thread neither allocates nor waits ------------------------------------------

TEST_F(ProcessingEntryTest, TheAudioThreadNeitherAllocatesNorWaitsWhileSetUpRaces) {
  EntryPlugin& plugin = Open();
  ZHostBuffers in(1, 2, 512), out(1, 2, 512);
  in.FillAll(0.25f);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  long long allocations = -1;
  int processed = 0;
  // The transport is rebuilt each block and the song position steps by 0.02 per block. Allocations
  // are counted on this thread only, from its first block to its last.
  std::thread audio([&] {
    const long long before = ZTestThreadAllocations();
    while (!stop.load()) {
      Host.Transport = ZMIDIState();
      Host.Transport.Tempo = 120.0;
      Host.Transport.SongPosition = blocks.load() * 0.02;
      Host.ProcessBlock(in.Get(), out.Get(), 512);
      blocks.fetch_add(1);
    }
    allocations = ZTestThreadAllocations() - before;
    processed = plugin.Processed;
  });

  // Set-up races the blocks.
  for (int i = 0; i < 100; ++i) {
    // Each round alternates the sample rate between 48000 and 44100 and the channel count between
    // 1 and 2, then runs both forms of set-up while blocks are running.
    Host.SetSampleRate(i % 2 ? 44100.0 : 48000.0);
    Host.SetChannels(1 + i % 2, 1 + i % 2);
    Host.Setup(false);
    Host.Setup(true);
  }
  // While another thread holds either lock, blocks keep coming: the audio
  // thread never waits for them.
  for (ZSynchronizer* lock : {&plugin.GetProcessingLock(), &plugin.GetStateLock()}) {
    ZLockerT<1> held(*lock, true, 1);
    const int seen = blocks.load();
    EXPECT_TRUE(ZTestWaitUntil([&] { return blocks.load() >= seen + 20; }));
  }
  const int seen = blocks.load();
  EXPECT_TRUE(ZTestWaitUntil([&] { return blocks.load() >= seen + 20; }));
  stop = true;
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(processed, 0);
}

// The audio thread tries the state lock by a claim riding on the
// processing lock's exchange: a thread that waits for either lock gets in
// while blocks keep coming, and no block runs while it holds it.
TEST_F(ProcessingEntryTest, NoBlockRunsWhileAnotherThreadHoldsEitherLock) {
  EntryPlugin& plugin = Open();
  for (const bool processingLock : {false, true}) {
    SCOPED_TRACE(processingLock ? "processing lock" : "state lock");
    ZSynchronizer& lock = processingLock ? plugin.GetProcessingLock() : plugin.GetStateLock();
    ZHostBuffers in(1, 2, 64), out(1, 2, 64);
    in.FillAll(0.25f);
    // Each round's blocks process between the holds, not only the first's.
    const int processedBefore = plugin.Processed;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
      while (!stop.load()) {
        Host.ProcessBlock(in.Get(), out.Get(), 64);
        blocks.fetch_add(1);
      }
    });
    ASSERT_TRUE(ZTestWaitUntil([&] { return blocks.load() >= 10; }));
    int changedWhileHeld = 0, held = 0;
    for (int i = 0; i < 200; ++i) {
      {
        ZLockerT<1> holder(lock, true, 1);
        ++held;
        const int before = plugin.Processed;  // written by blocks under the lock
        const int seen = blocks.load();
        // Blocks go on, dry, while the lock is held here.
        ZTestWaitUntil([&] { return blocks.load() >= seen + 2; }, std::chrono::milliseconds(200));
        if (plugin.Processed != before) ++changedWhileHeld;
      }
      const int seen = blocks.load();
      ZTestWaitUntil([&] { return blocks.load() >= seen + 2; }, std::chrono::milliseconds(200));
    }
    stop = true;
    audio.join();
    EXPECT_EQ(held, 200);
    EXPECT_EQ(changedWhileHeld, 0);
    EXPECT_GT(plugin.Processed, 0);
    EXPECT_GT(plugin.Processed, processedBefore);
  }
}

TEST_F(ProcessingEntryTest, AutomationAndMIDIOnTheAudioThreadAllocateNothing) {
  EntryPlugin& plugin = Open();
  plugin.EmitAt = 3;
  const int index = plugin.GetParameterIndex(plugin.Mix);
  // An editor listens, so every automated value queues the interface event.
  struct Editor : ZEventTarget {
    void OnNotify(ZOnNotifyParams&) { ++Updates; }
    int Updates = 0;
  } editor;
  plugin.Mix.OnChangeGUI.Add(&editor, &Editor::OnNotify);
  ZHostBuffers in(1, 2, 256), out(1, 2, 256);
  in.FillAll(0.25f);
  long long allocations = -1;
  std::thread audio([&] {
    const long long before = ZTestThreadAllocations();
    for (int block = 0; block < 200; ++block) {
      Host.QueueAutomation(block % 256, index, (block % 10) / 10.0);
      // Each block gets a note-on at an offset that moves with the block number and a note-off on
      // the last sample, 255.
      Host.QueueMIDI(block % 256, 0x90, 60, 100);
      Host.QueueMIDI(255, 0x80, 60, 0);
      Host.ProcessBlock(in.Get(), out.Get(), 256);
    }
    allocations = ZTestThreadAllocations() - before;
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(Host.Count(ZHostCall::MIDI), 200);
  // 200 automated blocks leave one pending event, delivered as a single update once the UI queue
  // drains.
  EXPECT_EQ(plugin.Mix.OnChangeGUI.GetPendingCount(), 1);  // queued once, reused
  ZTestDrainUi();
  EXPECT_EQ(editor.Updates, 1);
}

TEST_F(ProcessingEntryTest, TheWholeRoadNeitherAllocatesNorWaitsWhileHandlersAndSetUpChange) {
  // Two threads use events here: the event lock must be in use, as it is
  // once a module has initialised the globals.
  ZTestGlobalsScope globals;
  auto owned = std::make_unique<EntryPlugin>();
  // The LFO, limiter, automatic gain control, latency and oversampling are all turned on, so each
  // of those stages runs in the checked blocks. Sleep is off so that no block is skipped.
  owned->SetLFOCount(1);
  owned->Settings.SleepOnSilence = 0;
  owned->Settings.Limiter = 1;
  owned->Settings.AGC = 1;
  owned->Latency = 64;
  EntryPlugin& plugin = Host.Open(std::move(owned), 48000.0);
  {
    // On, with a target that is off: the modulator runs and writes nothing.
    auto* binding = new ZAudioPlugin::ZLFOParameter(plugin);
    binding->Enabled = false;
    plugin.GetLFOs()[0]->Bindings.Add(binding);
    plugin.GetLFOs()[0]->Enabled.SetOn(true);
  }
  plugin.SetOversamplingFactor(2);
  ZTestDrainUi();
  ASSERT_EQ(plugin.GetOversamplingFactor(), 2);
  // An analyser fed from the first feedback channel, which the blocks fill.
  auto data = std::make_unique<ZAudioPlugin::ZCustomPluginData>();
  data->AnalyzersActive = true;
  data->Analyzers[0] = std::make_unique<ZAudioPlugin::ZCustomPluginData::SpectralAnalyzer>();
  plugin.SetCustomPluginData(std::move(data));
  plugin.InitFeedback();
  ZPluginFeedbackState::Channel& feedback = plugin.GetShared().Feedback->Channels[0];
  // The feedback buffers are sized to 2048 on this thread before the audio thread starts. The
  // blocks then set Count to 256, inside that size.
  for (auto& buffer : feedback.Buffers) buffer.SetCountZeroIfChanged(2048);
  const int index = plugin.GetParameterIndex(plugin.Mix);

  struct Listener : ZEventTarget {
    void OnNotify(ZOnNotifyParams&) { Calls.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> Calls{0};
  } listener;
  ZHostBuffers in(1, 2, 512), out(1, 2, 512);
  in.FillAll(0.25f);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  long long allocations = -1;
  int64 waits = -1;
  std::thread audio([&] {
    const long long before = ZTestThreadAllocations();
    const int64 waitsBefore = ZLockWaitCount();
    // After the churn a tail of blocks with the bypass off, so that the road
    // is seen processing whatever the threads' timing was.
    int tail = 0;
    // At least 200 blocks run, plus 60 more after stop is set. Until stop, the bypass switches
    // every 50 blocks, on at multiples of 100 and off in between. On the first tail block it is
    // turned off for good.
    for (int block = 0; tail < 60 || block < 200; ++block) {
      if (stop.load()) ++tail;
      Host.QueueAutomation(block % 512, index, (block % 10) / 10.0);
      Host.QueueMIDI(block % 512, 0x90, 60, 100);
      Host.QueueMIDI(511, 0x80, 60, 0);
      if (tail == 1)
        plugin.GetBypassParameter()->SetParameterProcessing(0.0);
      else if (tail == 0 && block % 50 == 0)
        plugin.GetBypassParameter()->SetParameterProcessing(block % 100 == 0 ? 1.0 : 0.0);
      // Count and ChannelCount are set again before every block, so the analyser is fed in each
      // one.
      feedback.Count = 256;
      feedback.ChannelCount = 2;
      Host.ProcessBlock(in.Get(), out.Get(), 512);
      blocks.fetch_add(1);
    }
    allocations = ZTestThreadAllocations() - before;
    // ZLockWaitCount gives the waits counted over the loop, and the test expects none on the audio
    // thread.
    waits = ZLockWaitCount() - waitsBefore;
  });
  // Handlers come and go and set-ups run while the blocks change values.
  for (int i = 0; i < 300; ++i) {
    plugin.Mix.OnChangeProcessing.Add(&listener, &Listener::OnNotify);
    plugin.Mix.OnChangeGUI.Add(&listener, &Listener::OnNotify);
    ZTestDrainUi();
    plugin.Mix.OnChangeProcessing.Delete(&listener);
    plugin.Mix.OnChangeGUI.Delete(&listener);
    if (i % 30 == 0) Host.Setup(false);
  }
  stop = true;
  audio.join();
  ZTestDrainUi();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(waits, 0);
  EXPECT_GE(blocks.load(), 200);
  EXPECT_GT(plugin.Processed, 0);
}

}  // namespace
