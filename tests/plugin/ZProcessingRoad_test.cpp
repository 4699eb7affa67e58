// The block road through the recording host at 48 kHz, stereo: transport,
// bypass crossfade and dry path, limiter and ceiling, the event-split
// sub-blocks and the channel modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <memory>
#include <numbers>
#include <vector>

#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZParameterBool.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZAudioThreadCount.h"
#include "support/ZRecordingHost.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace {

// Scales its input by Gain (or writes Level without inputs) and delays it by
// its latency; records sub-blocks, the transport they see and the MIDI it
// is handed, and can send a note at an offset of its second sub-block.
class RoadPlugin : public TestAudioPlugin {
public:
  // Sleeping on silence is switched off so that silent passages cannot stop processing in these
  // tests. FallingAsleepAndWakingMarkTheSleepChange sets it back to 1 in its configure step.
  RoadPlugin() : TestAudioPlugin("Road") { Settings.SleepOnSilence = 0; }

  void SetupBasicPlugin() override {
    TestAudioPlugin::SetupBasicPlugin();
    // Eight delay lines are kept, indexed by bus * 2 + channel modulo 8. Each is Latency samples
    // long, or one sample when there is no latency so the vectors are never empty. Positions
    // restart at zero on every set-up, so a re-setup restarts the delay.
    Lines.assign(8, std::vector<float>(size_t(Latency > 0 ? Latency : 1), 0.0f));
    Positions.assign(8, 0);
  }
  // Each call is one sub-block. Its length and the sample position the transport reports for it
  // are recorded, so tests can see how the host split a block.
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    SubBlocks.push_back(samples);
    SamplePositions.push_back(GetMIDIState().SamplePosition);
    // The note-on is sent only during the second sub-block, with EmitAt relative to that
    // sub-block. With 256-sample sub-blocks and EmitAt 10, the host receives it at block offset
    // 266.
    if (EmitAt >= 0 && SubBlocks.size() == 2) {
      char note[4] = {char(0x90), 60, 100, 0};
      GenerateMIDIEvent(EmitAt, note);
    }
    // The pointer for bus b, channel c sits at b * stride + c in the flat arrays.
    const int stride = GetBusStride();
    for (int b = 0; b < GetOutputBusCount(); ++b)
      for (int c = 0; c < GetProcessingChannels(); ++c) {
        float* out = outputs[b * stride + c];
        // Without a host input array, or for a bus beyond the input buses, in stays null and the
        // output is the constant Level.
        const float* in = inputs && b < GetInputBusCount() ? inputs[b * stride + c] : nullptr;
        if (!out) continue;
        for (int i = 0; i < samples; ++i) {
          float x = in ? in[i] * Gain : Level;
          if (Latency > 0) {
            // Each channel's line is a ring buffer. The swap stores the new sample and takes out
            // the one stored Latency calls earlier. With Latency 10, the sample written at
            // position 3 comes out when p wraps back to 3, ten samples later. The first Latency
            // outputs are zeros.
            std::vector<float>& line = Lines[size_t(b * 2 + c) % Lines.size()];
            int& p = Positions[size_t(b * 2 + c) % Positions.size()];
            std::swap(x, line[size_t(p)]);
            p = (p + 1) % Latency;
          }
          out[i] = x;
        }
      }
  }
  bool ProcessMIDIEvent(int offset, char* bytes) override {
    (void)offset;
    // The event's position is the count of samples already processed when it is dispatched. An
    // event at offset 100 arrives after the first 100-sample sub-block, so At is 100. The offset
    // argument is not used.
    Dispatched.push_back({Processed(), uint8(bytes[0])});
    return true;
  }
  // Sums the sub-blocks since the last ClearRecords, so the count keeps growing across blocks
  // until it is cleared.
  int Processed() const {
    int n = 0;
    for (int s : SubBlocks) n += s;
    return n;
  }
  // Only the records are cleared; the delay lines and their positions carry on.
  void ClearRecords() {
    SubBlocks.clear();
    SamplePositions.clear();
    Dispatched.clear();
  }

  struct Dispatch {
    int At;
    uint8 Status;
  };
  float Gain = 1.0f;
  float Level = 0.0f;
  // A negative value turns the emitted note off.
  int EmitAt = -1;
  std::vector<int> SubBlocks;
  std::vector<int64> SamplePositions;
  std::vector<Dispatch> Dispatched;
  std::vector<std::vector<float>> Lines;
  std::vector<int> Positions;
};

class ProcessingRoadTest : public AudioPluginFixture {
protected:
  // A plug-in set up by the host; configure runs before the set-up.
  template <class Configure>
  RoadPlugin& Open(Configure&& configure, int inputs = 2) {
    // configure runs before Host.Open, so fields such as Latency and Settings are in place when
    // the host sets the plug-in up. The plug-in runs at 48 kHz with inputs input channels and two
    // outputs.
    auto owned = std::make_unique<RoadPlugin>();
    configure(*owned);
    return Host.Open(std::move(owned), 48000.0, inputs, 2);
  }
  RoadPlugin& Open() {
    return Open([](RoadPlugin&) {});
  }
  // Runs total samples in blocks of block, the input of sample k being
  // input(k) on the left and -input(k) / 2 on the right; returns both
  // output channels.
  template <class Input>
  std::vector<std::vector<float>> Run(int total, int block, Input&& input, bool withInputs = true) {
    std::vector<std::vector<float>> result(2);
    // One bus of two channels, block samples long, for both input and output.
    ZHostBuffers in(1, 2, block), out(1, 2, block);
    // A total that is not a multiple of block still runs a whole last block, so the result holds
    // every processed sample.
    for (int done = 0; done < total; done += block) {
      for (int i = 0; i < block; ++i) {
        // The input is indexed by the absolute sample number, so the signal runs on without a
        // break across block edges.
        in.Channel(0, 0)[i] = input(done + i);
        in.Channel(0, 1)[i] = -input(done + i) * 0.5f;
      }
      // With withInputs false the host gets a null input array, as for a plug-in without inputs.
      Host.ProcessBlock(withInputs ? in.Get() : nullptr, out.Get(), block);
      for (int c = 0; c < 2; ++c) result[size_t(c)].insert(result[size_t(c)].end(), out.Channel(0, c), out.Channel(0, c) + block);
    }
    return result;
  }

  ZRecordingHost Host;
};

// A sine of amplitude 0.5 and period about 628 samples, plus a seven-step staircase of up to 0.06.
// Its magnitude stays at or below 0.56.
float Wave(int k) { return float(std::sin(k * 0.01) * 0.5 + (k % 7) * 0.01); }

// --- Transport -----------------------------------------------------------------------------------

TEST_F(ProcessingRoadTest, MissingTransportValuesAreFilledIn) {
  RoadPlugin& plugin = Open();
  // Resets the transport before writing invalid values: a negative tempo and a zero time
  // signature.
  Host.Transport = ZMIDIState();
  Host.Transport.Tempo = -1.0;
  Host.Transport.SongPosition = 9.5;
  Host.Transport.Numerator = 0;
  Host.Transport.Denominator = 0;
  Run(512, 512, Wave);
  EXPECT_EQ(plugin.GetMIDIState().Tempo, 120.0);
  // With the filled-in four beats per bar, position 9.5 lies in the bar starting at 8.
  EXPECT_EQ(plugin.GetMIDIState().BarStart, 8.0);
  EXPECT_EQ(plugin.GetMIDIState().Numerator, 4);
}

// Given values are taken as they are, each on its own: a block that gives
// some and leaves out others keeps or fills in only the missing ones.
TEST_F(ProcessingRoadTest, GivenTransportValuesAreTakenAsTheyAreFieldByField) {
  RoadPlugin& plugin = Open();
  constexpr uint32 Playing = ZMIDIState::Playing, Jumped = ZMIDIState::PositionJumped,
                   Changed = ZMIDIState::TransportChanged;
  struct Block {
    ZMIDIState Given;
    ZMIDIState Expected;
  };
  auto record = [](double tempo, double song, double bar, int64 sample, int32 numerator, int32 denominator,
                   uint32 flags) {
    ZMIDIState r;
    r.Tempo = tempo;
    r.SongPosition = song;
    r.BarStart = bar;
    r.SamplePosition = sample;
    r.Numerator = numerator;
    r.Denominator = denominator;
    r.CycleStart = song - 1.0;
    r.CycleEnd = song + 3.0;
    r.Flags = flags;
    return r;
  };
  const Block blocks[] = {
      // Everything given, the transport starting far from where it was.
      {record(97.0, 13.25, 12.0, 4800, 3, 8, Playing), record(97.0, 13.25, 12.0, 4800, 3, 8, Playing | Jumped | Changed)},
      // The same again: nothing jumped or changed.
      {record(97.0, 13.25, 12.0, 4800, 3, 8, Playing), record(97.0, 13.25, 12.0, 4800, 3, 8, Playing)},
      // Zero is given too; a bar start without a time signature keeps the
      // stored one.
      {record(0.0, 13.5, 0.0, 4864, 0, 0, Playing), record(0.0, 13.5, 0.0, 4864, 3, 8, Playing)},
      {record(97.0, 13.5, 10.0, 4928, 0, 0, Playing), record(97.0, 13.5, 10.0, 4928, 3, 8, Playing)},
      // Only the tempo and the positions left out; the stop changes the
      // transport.
      {record(-1.0, -1.0, 11.0, -1, 5, 2, 0),
       record(97.0, 13.5 + 97.0 * 64 / (48000.0 * 60.0), 11.0, 4992, 5, 2, Changed)},
      // Only the bar start left out: counted from the given position with
      // the given numerator.
      {record(150.0, 23.75, -1.0, 9000, 7, 4, 0), record(150.0, 23.75, 21.0, 9000, 7, 4, Jumped)},
  };
  for (const Block& b : blocks) {
    Host.Transport = b.Given;
    Run(64, 64, Wave);
    const ZMIDIState& state = plugin.GetMIDIState();
    const ZMIDIState& e = b.Expected;
    const double song = b.Given.SongPosition;
    EXPECT_EQ(state.Tempo, e.Tempo) << song;
    EXPECT_EQ(state.SongPosition, e.SongPosition) << song;
    EXPECT_EQ(state.BarStart, e.BarStart) << song;
    EXPECT_EQ(state.SamplePosition, e.SamplePosition) << song;
    EXPECT_EQ(state.Numerator, e.Numerator) << song;
    EXPECT_EQ(state.Denominator, e.Denominator) << song;
    EXPECT_EQ(state.CycleStart, b.Given.CycleStart) << song;
    EXPECT_EQ(state.CycleEnd, b.Given.CycleEnd) << song;
    EXPECT_EQ(state.Flags & (Playing | Jumped | Changed), e.Flags) << song;
  }
}

// A sample position the host stops giving advances by the last block's
// length and stops at the largest position instead of wrapping.
TEST_F(ProcessingRoadTest, AMissingSamplePositionAdvancesAndStopsAtTheLargest) {
  RoadPlugin& plugin = Open();
  constexpr int64 Largest = std::numeric_limits<int64>::max();
  struct Case {
    int64 Given, Next, After;
  };
  const Case cases[] = {{4800, 4864, 4928},
                        {Largest - 128, Largest - 64, Largest},
                        {Largest - 100, Largest - 36, Largest},
                        {Largest, Largest, Largest}};
  for (const Case& c : cases) {
    Host.Transport = ZMIDIState();
    Host.Transport.SamplePosition = c.Given;
    Run(64, 64, Wave);
    EXPECT_EQ(plugin.GetMIDIState().SamplePosition, c.Given);
    Host.Transport.SamplePosition = -1;
    Run(64, 64, Wave);
    EXPECT_EQ(plugin.GetMIDIState().SamplePosition, c.Next) << c.Given;
    Run(64, 64, Wave);
    EXPECT_EQ(plugin.GetMIDIState().SamplePosition, c.After) << c.Given;
  }
}

TEST_F(ProcessingRoadTest, TheBarStartIsThePositionLessItsRemainderAtEveryMagnitude) {
  RoadPlugin& plugin = Open();
  struct Case {
    double Position;
    int Numerator;
  };
  // Small, beyond 32 bits, near and beyond 2^53 (where only the library's
  // remainder is exact).
  const Case cases[] = {{0.0, 4},         {9.5, 3},         {7.99, 7},         {2147483646.5, 5},
                        {3.5e9, 7},       {1.0e15 + 3.0, 6}, {9.5e15, 7},      {1.0e300, 3}};
  for (const Case& c : cases) {
    Host.Transport = ZMIDIState();
    Host.Transport.SongPosition = c.Position;
    Host.Transport.Numerator = c.Numerator;
    Run(64, 64, Wave);
    const double position = std::trunc(c.Position);
    EXPECT_EQ(plugin.GetMIDIState().BarStart, position - std::fmod(position, double(c.Numerator))) << c.Position;
  }
}

// The song position a host leaves out moves on by the tempo and the
// previous block's length, and the bar start follows it, also when tempo,
// block length and numerator change from one block to the next.
TEST_F(ProcessingRoadTest, WithoutASongPositionItAdvancesByEachBlocksTempoAndLength) {
  RoadPlugin& plugin = Open();
  struct Step {
    double Tempo;
    int Block;
    int Numerator;
  };
  const Step steps[] = {{120.0, 512, 4}, {120.0, 512, 4}, {90.0, 512, 4},  {90.0, 64, 3},   {90.0, 64, 3},
                        {-1.0, 64, 3},   {133.7, 256, 3}, {133.7, 256, 7}, {60.0, 4096, 7}, {60.0, 4096, 5}};
  Host.Transport = ZMIDIState();
  Host.Transport.SongPosition = 7.99;  // whole quarters change from 7 to 8 on the way
  Run(64, 64, Wave);
  double position = 7.99, tempo = 120.0;
  int previous = 64;
  // A block longer than the room set-up made goes in pieces of its length,
  // each advancing from the one before.
  const int room = plugin.GetRequestedMaxBlockSize();
  for (const Step& s : steps) {
    Host.Transport = ZMIDIState();
    Host.Transport.Tempo = s.Tempo;
    Host.Transport.Numerator = s.Numerator;
    Run(s.Block, s.Block, Wave);
    if (s.Tempo >= 0.0) tempo = s.Tempo;
    for (int piece = 0; piece < s.Block; piece += room) {
      position = std::max(position, 0.0) + tempo * previous / (48000.0 * 60.0);
      previous = std::min(room, s.Block - piece);
    }
    const double whole = std::trunc(position);
    EXPECT_EQ(plugin.GetMIDIState().SongPosition, position) << s.Tempo << " " << s.Block;
    EXPECT_EQ(plugin.GetMIDIState().BarStart, whole - std::fmod(whole, double(s.Numerator))) << position;
  }
  EXPECT_GT(position, 8.0);
}

TEST_F(ProcessingRoadTest, WithoutPositionsTheSamplePositionAdvancesOneBlockPerBlock) {
  RoadPlugin& plugin = Open();
  Host.Transport = ZMIDIState();
  std::vector<int64> starts;
  for (int block = 0; block < 4; ++block) {
    plugin.ClearRecords();
    // Both events are queued again before every block. Each block therefore splits into 100, 200
    // and 512 - 300 = 212 samples.
    Host.QueueMIDI(100, 0x90, 60, 100);  // splits every block at 100
    Host.QueueMIDI(300, 0x80, 60, 0);
    Run(512, 512, Wave);
    ASSERT_EQ(plugin.SubBlocks, (std::vector<int>{100, 200, 212}));
    // Each sub-block sees the block's start advanced by what came before.
    EXPECT_EQ(plugin.SamplePositions[1], plugin.SamplePositions[0] + 100);
    EXPECT_EQ(plugin.SamplePositions[2], plugin.SamplePositions[0] + 300);
    starts.push_back(plugin.SamplePositions[0]);
    // After the block, the plug-in's state still holds the position of the block's first
    // sub-block.
    EXPECT_EQ(plugin.GetMIDIState().SamplePosition, starts.back());
  }
  EXPECT_EQ(starts, (std::vector<int64>{0, 512, 1024, 1536}));
}

// --- Bypass --------------------------------------------------------------------------------------

// Both ways: each sample's weight follows from the fade's own sample count,
// so every block size gives the same bits (a fade towards the bypass once
// rounded its progress by where the blocks fell).
TEST_F(ProcessingRoadTest, ABypassAndAnUnbypassFadeOverFiftyMillisecondsAtAnyBlockSize) {
  for (const int block : {32, 512, 4096, 333}) {
    ZRecordingHost host;
    auto owned = std::make_unique<RoadPlugin>();
    owned->Gain = 0.0f;  // the processed signal is silence: the output is the dry share
    RoadPlugin& plugin = host.Open(std::move(owned), 48000.0, 2, 2);
    ZHostBuffers in(1, 2, block), out(1, 2, block);
    in.FillAll(1.0f);
    const float t = float(20.0 / 48000.0);
    for (const bool bypass : {true, false}) {
      plugin.SetBypass(bypass);
      int k = 0;
      for (int done = 0; done < 4800; done += block) {
        host.ProcessBlock(in.Get(), out.Get(), block);
        for (int i = 0; i < block && k < 4800; ++i, ++k) {
          const float p = std::min(float(k) * t, 1.0f);
          const float w = bypass ? 1.0f - p : p;
          ASSERT_EQ(out.Channel(0, 0)[i], (0.0f - 1.0f) * w + 1.0f)
              << (bypass ? "bypass" : "unbypass") << " block " << block << " sample " << k;
          if (k >= 2400) {
            ASSERT_EQ(out.Channel(0, 0)[i], bypass ? 1.0f : 0.0f) << block << " " << k;
          }
        }
      }
    }
  }
}

TEST_F(ProcessingRoadTest, BypassedWithLatencyTheOutputIsTheInputDelayedByTheLatency) {
  RoadPlugin& plugin = Open([](RoadPlugin& p) {
    // Gain 3 would make any processed share visible; the bypassed output must be the plain input.
    p.Latency = 100;
    p.Gain = 3.0f;
  });
  // One dry delay line for each of the two channels.
  ASSERT_EQ(plugin.GetDryDelays().GetCount(), 2);
  plugin.SetBypass(true);
  const std::vector<std::vector<float>> out = Run(9600, 480, Wave);
  // Checks begin at 2500: the 2400-sample fade into bypass, then 100 samples of delay.
  for (int k = 2400 + 100; k < 9600; ++k) {
    ASSERT_EQ(out[0][size_t(k)], Wave(k - 100)) << k;
    ASSERT_EQ(out[1][size_t(k)], -Wave(k - 100) * 0.5f) << k;
  }
}

// The dry lines keep the latest input while the plug-in is not bypassed:
// blocks shorter than the latency (writes that wrap around the line at
// changing places) give a bypass fade sample for sample as blocks longer
// than the line do.
TEST_F(ProcessingRoadTest, BlocksShorterThanTheLatencyKeepTheDryLinesAlignedForABypass) {
  auto render = [](int block) {
    ZRecordingHost host;
    auto owned = std::make_unique<RoadPlugin>();
    owned->Latency = 100;
    owned->Gain = 3.0f;
    RoadPlugin& plugin = host.Open(std::move(owned), 48000.0, 2, 2);
    std::vector<float> left;
    ZHostBuffers in(1, 2, block), out(1, 2, block);
    for (int done = 0; done < 4800; done += block) {
      if (done == 2400) plugin.SetBypass(true);
      for (int i = 0; i < block; ++i) {
        in.Channel(0, 0)[i] = Wave(done + i);
        in.Channel(0, 1)[i] = -Wave(done + i) * 0.5f;
      }
      host.ProcessBlock(in.Get(), out.Get(), block);
      left.insert(left.end(), out.Channel(0, 0), out.Channel(0, 0) + block);
    }
    return left;
  };
  const std::vector<float> reference = render(480);
  ASSERT_EQ(reference[2399], 3.0f * Wave(2299));  // processed before the bypass
  for (const int block : {30, 32, 48}) {
    const std::vector<float> left = render(block);
    for (int k = 2400; k < 2600; ++k) ASSERT_EQ(left[size_t(k)], reference[size_t(k)]) << "block " << block << " sample " << k;
  }
}

TEST_F(ProcessingRoadTest, APlugInWithoutInputsSoundsAgainOnceItsFadeHasRun) {
  auto owned = std::make_unique<RoadPlugin>();
  // No input bus and one output bus; the plug-in writes the constant Level.
  owned->SetBusCounts(0, 1);
  owned->Level = 0.5f;
  RoadPlugin& plugin = Host.Open(std::move(owned), 48000.0, 0, 2);
  plugin.SetBypass(true);
  Run(4800, 32, Wave, false);
  plugin.SetBypass(false);
  // Unlike a plug-in with inputs, the output stays silent through the 2400-sample fade and then is
  // the full Level at once.
  const std::vector<std::vector<float>> out = Run(4800, 32, Wave, false);
  int first = -1;
  for (int k = 0; k < 4800 && first < 0; ++k)
    if (out[0][size_t(k)] != 0.0f) first = k;
  EXPECT_EQ(first, 2400);
  EXPECT_EQ(out[0][4799], 0.5f);
}

// --- Output stages ----------------------------------------------------------------------------

TEST_F(ProcessingRoadTest, TheLimiterHoldsTheFirstBusBelowItsThreshold) {
  RoadPlugin& plugin = Open([](RoadPlugin& p) {
    // Gain 4 drives the left channel to about 4 × 0.56 = 2.24 before the limiter.
    p.Settings.Limiter = 1;
    p.Gain = 4.0f;
  });
  ASSERT_TRUE(plugin.GetLimiter().Active);
  const std::vector<std::vector<float>> out = Run(4800, 256, Wave);
  float peak = 0.0f;
  for (const auto& channel : out)
    for (float x : channel) peak = std::max(peak, std::fabs(x));
  EXPECT_LE(double(peak), 0.9942600727081299);
  // The lower bound shows the limiter holds the level down rather than muting it.
  EXPECT_GT(double(peak), 0.9);
}

TEST_F(ProcessingRoadTest, ACeilingOfZeroSilencesTheFirstBusWhenOversampling) {
  RoadPlugin& plugin = Open([](RoadPlugin& p) {
    p.SetOption(ZAudioPlugin::OptionCeilingDeclared, true);
    p.SetCeiling(0.0);
  });
  // The new factor is checked only after draining the UI queue, which is where it takes effect in
  // this test.
  plugin.SetOversamplingFactor(2);
  ZTestDrainUi();
  ASSERT_EQ(plugin.GetOversamplingFactor(), 2);
  const std::vector<std::vector<float>> out = Run(2048, 512, Wave);
  for (const auto& channel : out)
    for (float x : channel) ASSERT_EQ(x, 0.0f);
}

TEST_F(ProcessingRoadTest, OversamplingPassesTheSignalDelayedByTheReportedLatency) {
  RoadPlugin& plugin = Open();
  plugin.SetOversamplingFactor(2);
  ZTestDrainUi();
  ASSERT_EQ(plugin.GetOversamplingFactor(), 2);
  // The reported latency covers the oversampling filters as well.
  const int latency = plugin.GetFull_Latency();
  ASSERT_GT(latency, 0);
  // A slow sine of about 1257 samples per period, which the oversampling filters pass nearly
  // unchanged.
  auto slow = [](int k) { return float(std::sin(k * 0.005) * 0.5); };
  const std::vector<std::vector<float>> out = Run(4096, 512, slow);
  // The first 1000 samples are skipped while the filters settle. After that each sample matches
  // the input latency samples earlier, within 2e-3.
  for (int k = 1000; k < 4096; ++k) ASSERT_NEAR(out[0][size_t(k)], slow(k - latency), 2e-3) << k;
}

// A block longer than the room set-up prepared (the usual length, nothing
// announced) is processed in pieces of that length, through the host and
// when a parent calls the plug-in itself: the same sub-blocks, positions
// and output as the same audio sent in those pieces, and not one
// allocation on the audio thread, with oversampling too.
TEST_F(ProcessingRoadTest, ABlockLongerThanTheRoomGoesInPiecesAndAllocatesNothing) {
  struct Case {
    const char* Name;
    int Factor;
    bool Direct;
  };
  const Case cases[] = {{"host", 1, false}, {"host, oversampling", 2, false}, {"direct", 1, true},
                        {"direct, oversampling", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    struct Run {
      ZRecordingHost Host;
      RoadPlugin* Plugin = nullptr;
      std::vector<float> Output[2];
    } runs[2];
    for (Run& r : runs) {
      r.Plugin = &r.Host.Open(std::make_unique<RoadPlugin>(), 48000.0, 2, 2);
      if (c.Factor > 1) {
        r.Plugin->SetOversamplingFactor(c.Factor);
        ZTestDrainUi();
        ASSERT_EQ(r.Plugin->GetOversamplingFactor(), c.Factor);
      }
      r.Plugin->SubBlocks.reserve(1 << 12);
      r.Plugin->SamplePositions.reserve(1 << 12);
    }
    const int room = runs[0].Plugin->GetRequestedMaxBlockSize();
    const int block = 4 * room + 37, blocks = 4;
    ZHostBuffers in(1, 2, block), out(1, 2, block);
    int done = 0;
    // One block from done on: the host's transport for its first sample.
    auto send = [&](Run& r, int offset, int n) {
      for (int i = 0; i < n; ++i) {
        in.Channel(0, 0)[offset + i] = Wave(done + i);
        in.Channel(0, 1)[offset + i] = -Wave(done + i) * 0.5f;
      }
      ZMIDIState& t = r.Host.Transport;
      t.Tempo = 120.0;
      t.SamplePosition = done;
      t.SongPosition = done / 24000.0;
      t.Flags = ZMIDIState::Playing;
      float* ins[2] = {in.Channel(0, 0) + offset, in.Channel(0, 1) + offset};
      float* outs[2] = {out.Channel(0, 0) + offset, out.Channel(0, 1) + offset};
      if (c.Direct)
        r.Plugin->Full_Process(ins, outs, n, t);
      else
        r.Host.ProcessBlock(ins, outs, n);
      done += n;
    };
    auto keep = [&](Run& r, int n) {
      for (int ch = 0; ch < 2; ++ch) r.Output[ch].insert(r.Output[ch].end(), out.Channel(0, ch), out.Channel(0, ch) + n);
    };
    // A first block of the room's length, the thread's own first work and
    // not counted; then the long ones.
    send(runs[0], 0, room);
    keep(runs[0], room);
    for (int k = 0; k < blocks; ++k) {
      for (int offset = 0; offset < block; offset += room) send(runs[0], offset, std::min(room, block - offset));
      keep(runs[0], block);
    }
    done = 0;
    // Each block's output is kept before the next one, as the host's work.
    const ZAudioThreadCount count = ZCountOnAudioThread(
        blocks, [&] { if (done > 0) keep(runs[1], done > room ? block : room); },
        [&] { send(runs[1], 0, done > 0 ? block : room); });
    keep(runs[1], block);
    EXPECT_EQ(count.Allocations, 0) << count.Watch.Describe();
    EXPECT_EQ(count.Waits, 0);
    EXPECT_EQ(runs[1].Plugin->SubBlocks, runs[0].Plugin->SubBlocks);
    EXPECT_EQ(runs[1].Plugin->SamplePositions, runs[0].Plugin->SamplePositions);
    for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(runs[1].Output[ch], runs[0].Output[ch]);
    EXPECT_GT(std::fabs(runs[1].Output[0][size_t(3 * block)]), 0.0f);
    EXPECT_EQ(runs[1].Output[0].size(), size_t(room + blocks * block));
  }
}

// --- Sub-blocks ---------------------------------------------------------------------------------

TEST_F(ProcessingRoadTest, EventsSplitTheBlockAndLaterOnesWaitForTheirBlock) {
  RoadPlugin& plugin = Open();
  Host.QueueMIDI(100, 0x90, 60, 100);
  // Offset 600 lies beyond this 512-sample block. The event waits and lands at 600 - 512 = 88 in
  // the next block.
  Host.QueueMIDI(600, 0x91, 62, 100);
  Run(512, 512, Wave);
  EXPECT_EQ(plugin.SubBlocks, (std::vector<int>{100, 412}));
  ASSERT_EQ(plugin.Dispatched.size(), 1u);
  EXPECT_EQ(plugin.Dispatched[0].At, 100);
  plugin.ClearRecords();
  Run(512, 512, Wave);
  EXPECT_EQ(plugin.SubBlocks, (std::vector<int>{88, 424}));
  ASSERT_EQ(plugin.Dispatched.size(), 1u);
  EXPECT_EQ(plugin.Dispatched[0].At, 88);
  EXPECT_EQ(plugin.Dispatched[0].Status, 0x91);
}

TEST_F(ProcessingRoadTest, ARunningLFOCutsTheBlockAndMIDIKeepsItsPosition) {
  RoadPlugin& plugin = Open([](RoadPlugin& p) {
    p.SetLFOCount(1);
    // The note is sent 10 samples into the second sub-block.
    p.EmitAt = 10;
  });
  ASSERT_EQ(plugin.GetLFOs().GetCount(), 1);
  ZAudioPlugin::ZLFO& lfo = *plugin.GetLFOs()[0];
  // A modulator runs while it is on and has a target (here one that is off).
  auto* binding = new ZAudioPlugin::ZLFOParameter(plugin);
  binding->Enabled = false;
  lfo.Bindings.Add(binding);
  lfo.Enabled.SetOn(true);
  // A second set-up picks up the LFO and its binding.
  plugin.Setup();
  EXPECT_EQ(lfo.Phase, 1.0);  // the set-up call writes without moving it
  Run(1024, 1024, Wave);
  // The running LFO cuts the 1024-sample block into 256-sample sub-blocks.
  EXPECT_EQ(plugin.SubBlocks, (std::vector<int>{256, 256, 256, 256}));
  // Phase advances by processed samples divided by the sample rate: 1024 / 48000.
  EXPECT_NEAR(lfo.Phase, 1.0 + 1024 / plugin.GetSampleRate(), 1e-12);
  const std::vector<ZHostCall> midi = Host.GetCalls(ZHostCall::MIDI);
  ASSERT_EQ(midi.size(), 1u);
  // 256 samples of the first sub-block plus EmitAt 10.
  EXPECT_EQ(midi[0].Offset, 266);
}

// --- Channel modes --------------------------------------------------------------------------------

TEST_F(ProcessingRoadTest, EveryChannelModeOnAnIdentityPlugInWithLatency) {
  constexpr int Latency = 10;
  // Zero for negative k matches the zeros the delay line puts out first.
  auto l = [](int k) { return k < 0 ? 0.0f : Wave(k); };
  auto r = [&](int k) { return k < 0 ? 0.0f : -Wave(k) * 0.5f; };
  auto mid = [&](int k) { return (l(k) + r(k)) * 0.5f; };
  auto side = [&](int k) { return (l(k) - r(k)) * 0.5f; };
  struct Case {
    int Mode;
    bool Difference;
    float (*Left)(float l, float r, float m, float s);
    float (*Right)(float l, float r, float m, float s);
  };
  // Modes 0 to 5, 11 and 12 pass both channels through. Mode 6 inverts the right channel, 7 mutes
  // the right, 8 mutes the left, 9 puts mid on both, and 10 puts side and -side. With the
  // difference audition on, modes 0 and 5 give silence on this identity plug-in.
  const Case cases[] = {
      {0, false, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
      {1, false, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
      {2, false, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
      {3, false, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
      {4, false, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
      {5, false, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
      {6, false, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return -r; }},
      {7, false, [](float l, float, float, float) { return l; }, [](float, float, float, float) { return 0.0f; }},
      {8, false, [](float, float, float, float) { return 0.0f; }, [](float, float r, float, float) { return r; }},
      {9, false, [](float, float, float m, float) { return m; }, [](float, float, float m, float) { return m; }},
      {10, false, [](float, float, float, float s) { return s; }, [](float, float, float, float s) { return -s; }},
      {11, false, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
      {12, false, [](float l, float, float, float) { return l; }, [](float, float r, float, float) { return r; }},
      {0, true, [](float, float, float, float) { return 0.0f; }, [](float, float, float, float) { return 0.0f; }},
      {5, true, [](float, float, float, float) { return 0.0f; }, [](float, float, float, float) { return 0.0f; }},
  };
  for (const Case& c : cases) {
    ZRecordingHost host;
    auto owned = std::make_unique<RoadPlugin>();
    owned->Latency = Latency;
    owned->Settings.ChannelMode = c.Mode;
    owned->Settings.AuditionDifference = c.Difference ? 1 : 0;
    RoadPlugin& plugin = host.Open(std::move(owned), 48000.0, 2, 2);
    ASSERT_EQ(plugin.GetEffectiveChannelMode(), c.Mode);
    ZHostBuffers in(1, 2, 256), out(1, 2, 256);
    for (int done = 0; done < 1024; done += 256) {
      for (int i = 0; i < 256; ++i) {
        in.Channel(0, 0)[i] = l(done + i);
        in.Channel(0, 1)[i] = r(done + i);
      }
      host.ProcessBlock(in.Get(), out.Get(), 256);
      for (int i = 0; i < 256; ++i) {
        // Expected values come from the input Latency samples earlier.
        const int k = done + i - Latency;
        ASSERT_NEAR(out.Channel(0, 0)[i], c.Left(l(k), r(k), mid(k), side(k)), 1e-6)
            << ZChannelMode::Names[c.Mode] << (c.Difference ? " difference" : "") << " left " << done + i;
        ASSERT_NEAR(out.Channel(0, 1)[i], c.Right(l(k), r(k), mid(k), side(k)), 1e-6)
            << ZChannelMode::Names[c.Mode] << (c.Difference ? " difference" : "") << " right " << done + i;
      }
    }
  }
}

// --- The plain road -----------------------------------------------------------------------------

// A plain set-up (no latency, gain control, limiter, oversampling or channel
// mode) takes the direct road; whatever leaves that set-up takes the
// general road in the block it arrives with, and every block gives what the
// general road gives, to the bit, in place and apart.
TEST_F(ProcessingRoadTest, ThePlainRoadGivesTheGeneralRoadsBlocksAndLeavesWhenTheSetUpDoes) {
  struct Case {
    const char* Name;
    void (*Arrive)(RoadPlugin& plugin, ZRecordingHost& host);
    bool Plain;  // the road of the block it arrives with
    bool Busy = false;  // the state lock is held through that block
  };
  const Case cases[] = {
      {"nothing", [](RoadPlugin&, ZRecordingHost&) {}, true},
      {"bypass fade", [](RoadPlugin& p, ZRecordingHost&) { p.SetBypass(true); }, false},
      {"channel mode", [](RoadPlugin& p, ZRecordingHost&) { p.Settings.ChannelMode = ZChannelMode::Left; p.Setup(); }, false},
      {"gain control", [](RoadPlugin& p, ZRecordingHost&) { p.Settings.AGC = 1; p.Setup(); }, false},
      {"limiter", [](RoadPlugin& p, ZRecordingHost&) { p.Settings.Limiter = 1; p.Setup(); }, false},
      {"oversampling", [](RoadPlugin& p, ZRecordingHost&) { p.SetOversamplingFactor(2); ZTestDrainUi(); }, false},
      {"latency", [](RoadPlugin& p, ZRecordingHost&) { p.Latency = 16; p.Setup(); }, false},
      {"extra channel", [](RoadPlugin& p, ZRecordingHost&) { p.SetCurrentChannels(3); }, false},
      {"note", [](RoadPlugin&, ZRecordingHost& h) { h.QueueMIDI(20, 0x90, 60, 100); }, true},
      {"transport jump", [](RoadPlugin&, ZRecordingHost& h) { h.Transport.SongPosition = 500.0; }, true},
      {"state request", [](RoadPlugin&, ZRecordingHost&) {}, true, true},
  };
  // At 512 samples in place, the plain road writes into its own room and
  // copies back.
  for (const int N : {64, 512})
    for (const bool inPlace : {false, true})
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (inPlace ? " in place, " : " apart, ") + std::to_string(N));
        ZRecordingHost hosts[2];
        RoadPlugin* plugins[2];
        std::vector<std::unique_ptr<ZHostBuffers>> ins, outs;
        for (int k = 0; k < 2; ++k) {
          auto owned = std::make_unique<RoadPlugin>();
          owned->Gain = 0.75f;
          hosts[k].Transport = ZMIDIState();
          hosts[k].Transport.SongPosition = 4.0;
          plugins[k] = &hosts[k].Open(std::move(owned), 48000.0, 2, 2);
          ins.push_back(std::make_unique<ZHostBuffers>(1, 2, N));
          outs.push_back(std::make_unique<ZHostBuffers>(1, 2, N));
        }
        plugins[1]->AllowPlainRoad(false);
        for (int block = 0; block < 4; ++block) {
          if (block == 2)
            for (int k = 0; k < 2; ++k) c.Arrive(*plugins[k], hosts[k]);
          for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < N; ++i) {
              ins[size_t(k)]->Channel(0, 0)[i] = Wave(block * N + i);
              ins[size_t(k)]->Channel(0, 1)[i] = -Wave(block * N + i) * 0.5f;
            }
            plugins[k]->ClearRecords();
            float** out = inPlace ? ins[size_t(k)]->Get() : outs[size_t(k)]->Get();
            std::unique_ptr<ZBusyLock> busy;
            if (c.Busy && block == 2) busy = std::make_unique<ZBusyLock>(plugins[k]->GetStateLock());
            hosts[k].ProcessBlock(ins[size_t(k)]->Get(), out, N);
          }
          if (!c.Busy || block != 2) {
            EXPECT_EQ(plugins[0]->LastBlockTookPlainRoad(), block < 2 || c.Plain) << block;
            EXPECT_FALSE(plugins[1]->LastBlockTookPlainRoad()) << block;
          }
          EXPECT_EQ(plugins[0]->SubBlocks, plugins[1]->SubBlocks) << block;
          const auto& a = plugins[0]->GetMIDIState();
          const auto& b = plugins[1]->GetMIDIState();
          EXPECT_EQ(a.SongPosition, b.SongPosition) << block;
          EXPECT_EQ(a.SamplePosition, b.SamplePosition) << block;
          EXPECT_EQ(a.Flags, b.Flags) << block;
          for (int ch = 0; ch < 2; ++ch) {
            const float* x = inPlace ? ins[0]->Channel(0, ch) : outs[0]->Channel(0, ch);
            const float* y = inPlace ? ins[1]->Channel(0, ch) : outs[1]->Channel(0, ch);
            ASSERT_EQ(std::memcmp(x, y, N * sizeof(float)), 0) << "block " << block << " channel " << ch;
          }
        }
      }
}

// --- In place ------------------------------------------------------------------------------------

// Writes all of its output before it reads any input, and reads the input
// last sample first, at its own gain per channel: processing in place, only
// a whole copy of each channel's input, taken before the plug-in runs and
// handed over in the channel's own slot, gives the input back.
class OverwritingPlugin : public RoadPlugin {
public:
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    for (int c = 0; c < 2; ++c) std::fill(outputs[c], outputs[c] + samples, 99.0f);
    for (int c = 0; c < 2; ++c)
      for (int i = samples - 1; i >= 0; --i) outputs[c][i] = inputs[c][i] * (c == 0 ? 2.0f : -0.5f);
  }
};

TEST_F(ProcessingRoadTest, InPlaceThePlugInReadsItsInputAfterWritingItsOutput) {
  for (const bool plain : {true, false})
    for (const int block : {1, 37, 64, 255, 256, 1024}) {
      SCOPED_TRACE(std::string(plain ? "plain road, " : "general road, ") + std::to_string(block));
      ZRecordingHost host;
      OverwritingPlugin& plugin = host.Open(std::make_unique<OverwritingPlugin>(), 48000.0, 2, 2);
      plugin.AllowPlainRoad(plain);
      ZHostBuffers buffers(1, 2, block);
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < block; ++i) {
          buffers.Channel(0, 0)[i] = Wave(round * block + i);
          buffers.Channel(0, 1)[i] = -Wave(round * block + i) * 0.25f;
        }
        host.ProcessBlock(buffers.Get(), buffers.Get(), block);
        EXPECT_EQ(plugin.LastBlockTookPlainRoad(), plain);
        for (int i = 0; i < block; ++i) {
          ASSERT_EQ(buffers.Channel(0, 0)[i], Wave(round * block + i) * 2.0f) << "round " << round << " sample " << i;
          ASSERT_EQ(buffers.Channel(0, 1)[i], -Wave(round * block + i) * 0.25f * -0.5f)
              << "round " << round << " sample " << i;
        }
      }
    }
}

// --- Phase groups -------------------------------------------------------------------------------

// Synchronises phase group 1 at a rate of 0.001 in the blocks whose phase
// is listed (negative: not), recording what each block found of the group
// before it.
class PhasePlugin : public RoadPlugin {
public:
  struct Group {
    double StartPhase;
    int32 CallCounter;
    bool Update;
  };
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    const ZPluginPhaseGroup& g = GetShared().PhaseGroups[1];
    Seen.push_back({g.StartPhase, g.CallCounter, g.Update});
    const size_t block = Seen.size() - 1;
    if (block < Phases.size() && Phases[block] >= 0.0) {
      double phase = Phases[block], rate = 0.001;
      SynchronizePhase(GetShared(), 1, phase, rate, samples);
    }
    RoadPlugin::ProcessBasicPlugin(inputs, outputs, samples);
  }
  std::vector<double> Phases;
  std::vector<Group> Seen;
};

TEST_F(ProcessingRoadTest, PhaseGroupsMoveOnAfterEveryBlockThatSynchronisedThemAndStayOtherwise) {
  auto owned = std::make_unique<PhasePlugin>();
  owned->Phases = {0.25, -1.0, -1.0, 0.5, -1.0};
  PhasePlugin& plugin = Host.Open(std::move(owned), 48000.0, 2, 2);
  Run(5 * 64, 64, Wave);
  // The first member sets the group (next phase 0.25 + 64 x 0.001); the
  // later one follows at its rate and ends the update.
  const PhasePlugin::Group expected[] = {
      {0.0, 0, false}, {0.314, 0, true}, {0.314, 0, true}, {0.314, 0, true}, {0.564, 0, false},
  };
  ASSERT_EQ(plugin.Seen.size(), std::size(expected));
  for (size_t b = 0; b < std::size(expected); ++b) {
    EXPECT_NEAR(plugin.Seen[b].StartPhase, expected[b].StartPhase, 1e-12) << "block " << b;
    EXPECT_EQ(plugin.Seen[b].CallCounter, expected[b].CallCounter) << "block " << b;
    EXPECT_EQ(plugin.Seen[b].Update, expected[b].Update) << "block " << b;
  }
}

// --- Analysers and sleep ------------------------------------------------------------------------

TEST_F(ProcessingRoadTest, AnalysersTakeTheirFeedbackChannelsUnlessTheirLockIsBusy) {
  RoadPlugin& plugin = Open();
  auto data = std::make_unique<ZAudioPlugin::ZCustomPluginData>();
  data->AnalyzersActive = true;
  // Only slot 2 gets an analyser and a tuner.
  data->Analyzers[2] = std::make_unique<ZAudioPlugin::ZCustomPluginData::SpectralAnalyzer>();
  data->Tuners[2] = std::make_unique<ZTunerProcessors>();
  // The reference is taken before the data is moved into the plug-in.
  ZAudioPlugin::ZCustomPluginData& analysers = *data;
  plugin.SetCustomPluginData(std::move(data));
  plugin.InitializeCustomAnalyzers(true);
  plugin.InitFeedback();
  ZPluginFeedbackState& feedback = *plugin.GetShared().Feedback;
  // Long enough a 440 Hz tone for the mono tuner to settle on it.
  constexpr int Count = 16384;
  // Slots 2 and 3 are loaded with 16384 stereo samples of a 440 Hz sine at amplitude 0.5.
  for (int slot : {2, 3}) {
    for (auto& buffer : feedback.Channels[slot].Buffers) {
      buffer.SetCountZeroIfChanged(Count);
      for (int i = 0; i < Count; ++i) buffer.GetData()[i] = 0.5f * float(std::sin(2 * std::numbers::pi * 440.0 * i / 48000.0));
    }
    feedback.Channels[slot].Count = Count;
    feedback.Channels[slot].ChannelCount = 2;
  }
  {
    // While the lock is held busy, the block leaves the feedback samples untouched.
    ZBusyLock busy(analysers.Lock);
    Run(64, 64, Wave);
    EXPECT_EQ(feedback.Channels[2].Count, Count);  // kept for the next block
  }
  // With the lock free, the slot 2 analyser takes all 16384 samples and the slot is emptied.
  Run(64, 64, Wave);
  EXPECT_EQ(analysers.Analyzers[2]->GetProcessedSamples(), Count);
  double frequency = 0, deviation = 1;
  ZStringT<60> note;
  // GetState returning 1 with the note A4 shows the tuner settled on the tone.
  EXPECT_EQ(analysers.Tuners[2]->Mono.GetState(frequency, deviation, note), 1);
  EXPECT_EQ(Narrow(note), "A4");
  EXPECT_EQ(feedback.Channels[2].Count, 0);
  EXPECT_EQ(feedback.Channels[2].ChannelCount, 0);
  EXPECT_EQ(feedback.Channels[3].Count, Count);  // no viewer: the samples stay
}

TEST_F(ProcessingRoadTest, FallingAsleepAndWakingMarkTheSleepChange) {
  RoadPlugin& plugin = Open([](RoadPlugin& p) { p.Settings.SleepOnSilence = 1; });
  Run(480, 480, Wave);  // sound wakes the plug-in
  EXPECT_FALSE(plugin.IsSleeping());
  EXPECT_TRUE(plugin.HasFlag(ZPlugin::FlagSleepChange));
  // The flag is cleared so the next change can be seen.
  plugin.SetFlag(ZPlugin::FlagSleepChange, false);
  // Two seconds of silence plus one block is enough for the plug-in to fall asleep.
  Run(96000 + 480, 480, [](int) { return 0.0f; });
  EXPECT_TRUE(plugin.IsSleeping());
  EXPECT_TRUE(plugin.HasFlag(ZPlugin::FlagSleepChange));
  plugin.SetFlag(ZPlugin::FlagSleepChange, false);
  // Sound again wakes the plug-in and sets the flag once more.
  Run(480, 480, Wave);
  EXPECT_FALSE(plugin.IsSleeping());
  EXPECT_TRUE(plugin.HasFlag(ZPlugin::FlagSleepChange));
}

}  // namespace
