// The modulator's level detector: the follower of mode "Envelope" with its
// mapping, delay, maximize, midpoint and blends; the audio gate of mode
// "MIDI Envelope"; the analysed channels; the side-chain filter hook; the
// follower's document keys and host parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "plugin/lfo/ZLFODynamics.h"
#include "plugin/lfo/ZLFOFollower.h"
#include "plugin/lfo/ZLFOTestPlugin.h"
#include "support/ZStringTest.h"

namespace ZLFOEnvelopeTests {
namespace {

using AP = ZAudioPlugin;
using ZLFOTestSupport::LFOPlugin;

double FromDb(double dB) { return std::pow(10.0, dB / 20.0); }

// Stereo blocks of a constant (or a sine of that peak).
struct Signal {
  explicit Signal(int n = 256) : Left(size_t(n)), Right(size_t(n)) {}
  float** Set(double value) {
    std::fill(Left.begin(), Left.end(), float(value));
    std::fill(Right.begin(), Right.end(), float(value));
    return Pointers();
  }
  float** Sine(double peak, double hertz, int& start) {
    for (size_t i = 0; i < Left.size(); ++i, ++start)
      Left[i] = Right[i] = float(peak * std::sin(2 * 3.141592653589793 * hertz * start / 48000.0));
    return Pointers();
  }
  float** Pointers() {
    P[0] = Left.data();
    P[1] = Right.data();
    return P;
  }
  std::vector<float> Left, Right;
  float* P[2] = {};
};

// A modulator in mode "Envelope" driving Gain over its whole range.
AP::ZLFO& Follower(LFOPlugin& plugin) {
  AP::ZLFO& lfo = plugin.LFO();
  plugin.Bind(plugin.Gain);
  lfo.Enabled.SetOn(true);
  lfo.SetMode(ZLFOMode::Envelope);
  return lfo;
}

class LFOEnvelopeTest : public AudioPluginFixture {};

TEST_F(LFOEnvelopeTest, MinusTwentyFiveDecibelsMapToTheMiddleOneBlockLate) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = Follower(plugin);
  ASSERT_NE(lfo.GetDynamics(), nullptr);
  Signal signal;
  for (int block = 0; block < 200; ++block) lfo.Process(signal.Set(FromDb(-25)), 256, 2);
  EXPECT_NEAR(lfo.DetectorValue, 0.5, 1e-4);
  EXPECT_NEAR(plugin.Gain.GetEditedValue(), 0.5, 1e-3);

  // Silence: the detector falls at once, the targets a block later.
  const double steady = plugin.Gain.GetEditedValue();
  lfo.Process(signal.Set(0), 256, 2);
  const double fallen = lfo.DetectorValue;
  EXPECT_LT(fallen, 0.499);
  EXPECT_EQ(plugin.Gain.GetEditedValue(), steady);
  lfo.Process(signal.Set(0), 256, 2);
  EXPECT_NEAR(plugin.Gain.GetEditedValue(), fallen, 1e-12);

  // "LFO modulation" 1 writes exactly the oscillator.
  lfo.FollowerSettings.LFOModulation.SetEditedAndProcessing(1.0);
  const double start = lfo.Phase;
  lfo.Process(signal.Set(0), 256, 2);
  EXPECT_NEAR(plugin.Gain.GetEditedValue(), lfo.ReadShape(start - std::floor(start)) / 2 + 0.5, 1e-12);
}

TEST_F(LFOEnvelopeTest, DelayOfHalfASecondDelaysTheFollowedLevelBy24000Samples) {
  // The first sample at which the followed level of a step passes 0.01.
  const auto rise = [](double delay) {
    LFOPlugin plugin;
    AP::ZLFO& lfo = Follower(plugin);
    lfo.FollowerSettings.Delay.SetEditedAndProcessing(delay);
    lfo.InitializeDetector();
    Signal signal;
    for (long long block = 0, index = 0; block < 110; ++block) {
      int count = 0;
      const float* levels =
          lfo.ProcessDetector(signal.Set(block < 4 ? 0.0 : 0.5), 256, 2, false, 20, 20000, 0.7, false, &count);
      for (int i = 0; levels && i < count; ++i)
        if (levels[i] > 0.01f) return index + i;
      index += count;
    }
    return -1ll;
  };
  const long long undelayed = rise(0);
  EXPECT_GE(undelayed, 4 * 256);
  EXPECT_EQ(rise(0.5), undelayed + 24000);
}

TEST_F(LFOEnvelopeTest, MaximizeMidpointAndTheEmptyBlock) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = Follower(plugin);
  Signal signal;
  // Every sample above the threshold counts 1, over two channels 0.5.
  for (int block = 0; block < 200; ++block) lfo.ProcessDetector(signal.Set(0.2), 256, 2, false, 20, 20000, 0.7, true);
  EXPECT_NEAR(lfo.DetectorValue, std::sqrt(0.5), 1e-4);
  for (int block = 0; block < 200; ++block) lfo.ProcessDetector(signal.Set(0.01), 256, 2, false, 20, 20000, 0.7, true);
  EXPECT_NEAR(lfo.DetectorValue, 0.0, 1e-4);

  // Midpoint of a symmetric signal: 0, which "Direct" maps to lo / (hi + lo).
  int t = 0;
  EXPECT_EQ(lfo.ProcessDetector(signal.Sine(0.5, 375, t), 256, 2, true, 20, 20000, 0.7, false), nullptr);
  EXPECT_NEAR(lfo.DetectorValue, 0.0, 1e-6);
  lfo.FollowerSettings.FollowerMode = ZLFOFollowerMode::Direct;
  lfo.Process(signal.Sine(0.5, 375, t), 256, 2);
  const double lo = FromDb(-50);
  EXPECT_NEAR(lfo.DetectorValue, lo / (1 + lo), 1e-6);

  // No samples: nothing changes; the mapping runs once more in the mode.
  lfo.FollowerSettings.FollowerMode = ZLFOFollowerMode::Logarithmic;
  lfo.DetectorValue = 0.5;
  EXPECT_EQ(lfo.ProcessDetector(signal.Pointers(), 0, 2, false, 20, 20000, 0.7, false), nullptr);
  EXPECT_EQ(lfo.DetectorValue, 0.5);
  lfo.Process(nullptr, 0, 2);
  EXPECT_NEAR(lfo.DetectorValue, (20 * std::log10(0.5) + 50) / 50, 1e-12);
}

TEST_F(LFOEnvelopeTest, PitchAndTransientBlends) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = Follower(plugin);
  Signal signal;
  float** silent = signal.Set(0);
  std::vector<float> level(256, 0.25f);

  // Neither blend: the levels stay and are not squared afterwards.
  EXPECT_FALSE(lfo.PerformLevelModulation(silent, 256, level.data()));
  EXPECT_EQ(level[100], 0.25f);

  // A held pitch value f: at full pitch modulation every level is f².
  ASSERT_NE(lfo.PitchSettings.Detector, nullptr);
  lfo.PitchSettings.LastPitch = 0.3;
  lfo.PitchModulation.SetEditedAndProcessing(1.0);
  EXPECT_FALSE(lfo.PerformLevelModulation(silent, 256, level.data()));
  EXPECT_FLOAT_EQ(level[7], 0.09f);
  // Half of it: the geometric blend.
  std::fill(level.begin(), level.end(), 0.25f);
  lfo.PitchModulation.SetEditedAndProcessing(0.5);
  lfo.PerformLevelModulation(silent, 256, level.data());
  EXPECT_NEAR(level[7], std::sqrt(0.25 * 0.09), 1e-5);
  lfo.PitchModulation.SetEditedAndProcessing(0.0);

  // Full transient modulation: a steady level shows no transient once both
  // windows are full (0.1 s), floored at 0.0001; a step a burst of at most 1.
  lfo.TransientModulation.SetEditedAndProcessing(1.0);
  for (int block = 0; block < 24; ++block) {
    std::fill(level.begin(), level.end(), 0.25f);
    EXPECT_TRUE(lfo.PerformLevelModulation(silent, 256, level.data()));
  }
  EXPECT_FLOAT_EQ(level[255], 0.0001f);
  float burst = 0;
  for (int block = 0; block < 8; ++block) {
    std::fill(level.begin(), level.end(), 1.0f);
    lfo.PerformLevelModulation(silent, 256, level.data());
    for (float x : level) burst = std::max(burst, x);
  }
  EXPECT_GT(burst, 0.01f);
  EXPECT_LE(burst, 1.0f);
}

TEST_F(LFOEnvelopeTest, AudioGateOpensAboveOnAndClosesBelowOff) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  plugin.Bind(plugin.Gain);
  lfo.Enabled.SetOn(true);
  lfo.SetMode(ZLFOMode::MIDIEnvelope);
  ASSERT_EQ(lfo.EnvelopeSettings.Mode, ZLFOEnvelopeMode::Audio);
  Signal signal;
  struct Step {
    double Level;  // dB
    int Blocks;
    int Open;
    double Low, High;  // bounds of the envelope value
  };
  const Step steps[] = {
      {-70, 20, 0, 0.0, 0.0},     // below "Threshold on": closed
      {-30, 20, 1, 0.9, 1.0},     // above it: open, the envelope started
      {-50, 40, 1, 0.9, 1.0},     // between the two: still open
      {-75, 200, 0, 0.0, 0.01},  // below "Threshold off": closed, released
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Level);
    for (int block = 0; block < step.Blocks; ++block) lfo.Process(signal.Set(FromDb(step.Level)), 256, 2);
    EXPECT_EQ(lfo.EnvelopeSettings.NoteCounter, step.Open);
    EXPECT_GE(lfo.EnvelopeValue, step.Low);
    EXPECT_LE(lfo.EnvelopeValue, step.High);
  }
}

TEST_F(LFOEnvelopeTest, SideChainAndFeedbackChannelsAreAnalysed) {
  // Main input silent, side-chain loud: only a modulator on the side-chain
  // of a plug-in with two input buses hears it.
  for (const int buses : {1, 2}) {
    SCOPED_TRACE(buses);
    LFOPlugin plugin(buses);
    AP::ZLFO& lfo = Follower(plugin);
    lfo.SideChain.SetOn(true);
    std::vector<float> silence(256, 0.0f), loud(256, 0.5f);
    float* inputs[4] = {silence.data(), silence.data(), loud.data(), loud.data()};
    ASSERT_EQ(plugin.GetBusStride(), 2);
    for (int block = 0; block < 20; ++block) lfo.Process(inputs, 256, 2);
    EXPECT_EQ(lfo.DetectorValue > 0.5, buses == 2);
  }

  // A feedback record replaces the input and is consumed; an empty one
  // analyses nothing.
  LFOPlugin plugin;
  plugin.SetOption(ZAudioPlugin::OptionFeedbackBus, true);
  plugin.InitFeedback();
  ZPluginFeedbackState& feedback = *plugin.GetShared().Feedback;
  feedback.Channels[2].Reserve(4096, 2);
  AP::ZLFO& lfo = Follower(plugin);
  lfo.FeedbackChannel = 3;
  Signal signal;
  for (int block = 0; block < 20; ++block) {
    ZPluginFeedbackState::Channel& record = feedback.Channels[2];
    ASSERT_TRUE(record.Initialize(1000, 2));
    std::fill_n(record.Buffers[0].GetData(), 1000, 0.5f);
    std::fill_n(record.Buffers[1].GetData(), 1000, 0.5f);
    lfo.Process(signal.Set(0), 256, 2);
    EXPECT_EQ(record.Count, 0);
  }
  const double heard = lfo.DetectorValue;
  EXPECT_GT(heard, 0.8);
  lfo.Process(signal.Set(0), 256, 2);
  // Nothing analysed: the mapped value is only mapped once more.
  EXPECT_EQ(lfo.DetectorValue, ZLFOFollowerLevel::Map(heard, ZLFOFollowerMode::Logarithmic, -50, 0));
}

// A side-chain filter that halves channel 0 and silences the others, and
// records its band-pass.
class HalvingFilter : public ZLFOSideChainFilter {
public:
  static inline int Made = 0;
  static inline double Low = 0, High = 0, Q = 0;
  static ZLFOSideChainFilter* Make(ZAudioPlugin&) {
    ++Made;
    return new HalvingFilter;
  }
  void Reset(double, int) override {}
  void Initialize(double, int) override {}
  void SetBandPass(double low, double high, double q, int) override {
    Low = low;
    High = high;
    Q = q;
  }
  bool IsEnabled() const override { return true; }
  void ProcessSamples(int channel, const float* source, float* destination, int count) noexcept override {
    for (int i = 0; i < count; ++i) destination[i] = channel == 0 ? source[i] / 2 : 0.0f;
  }
  void InitDefaults() override {}
  void Store(ZXmlStore&) override {}
  void InitializeSideChainEq() override {}
};

TEST_F(LFOEnvelopeTest, TheSideChainFilterComesThroughTheHookWhenInstalled) {
  Signal signal;
  // Without a hook the inputs are analysed as they are.
  {
    LFOPlugin plugin;
    AP::ZLFO& lfo = Follower(plugin);
    EXPECT_EQ(lfo.GetDynamics()->Preprocessor, nullptr);
    for (int block = 0; block < 100; ++block) lfo.ProcessDetector(signal.Set(0.4), 256, 2, false, 20, 20000, 1, false);
    EXPECT_NEAR(lfo.DetectorValue, 0.4, 1e-4);
  }
  ZLFOSideChainFilter::Factory.store(&HalvingFilter::Make);
  {
    LFOPlugin plugin;
    AP::ZLFO& lfo = Follower(plugin);
    EXPECT_EQ(HalvingFilter::Made, 1);
    for (int block = 0; block < 100; ++block)
      lfo.ProcessDetector(signal.Set(0.4), 256, 2, false, 100, 5000, 2, false);
    // Channel 0 at 0.2, channel 1 silent: sqrt(0.04 / 2).
    EXPECT_NEAR(lfo.DetectorValue, std::sqrt(0.02), 1e-4);
    EXPECT_EQ(HalvingFilter::Low, 100);
    EXPECT_EQ(HalvingFilter::High, 5000);
    EXPECT_EQ(HalvingFilter::Q, 2);
  }
  ZLFOSideChainFilter::Factory.store(nullptr);
}

TEST_F(LFOEnvelopeTest, MetersAreFedOnlyOnceAnEditorMadeTheirViews) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = Follower(plugin);
  ZLFOMeterPanel& panel = lfo.FollowerSettings.MeterPanel;
  Signal signal;
  lfo.Process(signal.Set(0.5), 256, 2);  // no views: nothing to feed
  panel.LevelView.CreateObjects("Level", "Level graph");
  panel.LevelView.AddObjects(panel.Meters);
  panel.OutputView.CreateObjects("Output", "Output graph");
  panel.OutputView.AddObjects(panel.Meters);
  panel.WaveformView.CreateObjects("", "Waveform");
  panel.WaveformView.AddObjects(panel.Meters);
  panel.Meters.Initialize(48000);
  lfo.Process(signal.Set(0.5), 256, 2);  // made but off screen: still nothing
  EXPECT_EQ(panel.LevelView.SourceObject->GetChannelValue(0), 0.0);
  panel.Meters.Shown = true;
  for (int block = 0; block < 100; ++block) lfo.Process(signal.Set(0.5), 256, 2);
  // The level view shows the square root of the detected level, the output
  // view the written value; the waveform view feeds only while its graph is
  // shown.
  ZMeters::ZSource& level = *panel.LevelView.SourceObject;
  EXPECT_NEAR(level.GetChannelValue(0), std::sqrt(0.5), 1e-3);
  EXPECT_NEAR(panel.OutputView.SourceObject->GetChannelValue(0), plugin.Gain.GetEditedValue(), 1e-3);
  EXPECT_EQ(panel.WaveformView.SourceObject->GetTopValue(), 0.0);
  panel.Meters.TimeGraphMode = true;
  lfo.Process(signal.Set(0.5), 256, 2);
  EXPECT_NEAR(panel.WaveformView.SourceObject->GetTopValue(), 0.5, 1e-7);

  // The tick brings the shown meters up to date and the level lines to
  // their parameters.
  panel.Meters.TimeGraphMode = false;
  EXPECT_TRUE(panel.LevelView.MeterObject->ValueText.IsEmpty());
  lfo.ProcessUpdate();
  EXPECT_FALSE(panel.LevelView.MeterObject->ValueText.IsEmpty());
  EXPECT_EQ(*panel.Lines[0].ValuePointer, -50.0);
  EXPECT_EQ(panel.Lines[0].ValuePointer, &panel.LineValues[0]);
  EXPECT_EQ(U16(panel.Lines[1].Name), u"Level Max");
}

// --- Document and host parameters --------------------------------------------------------------

double Number(ZXmlItem& item, const char* key) {
  return item.HasAttribute(ZStringAndHashT<24>(key)) ? item.GetAttribute().GetDouble() : std::nan("");
}

ZXmlItem SaveSettings(AP::ZLFO& lfo) {
  ZXmlItem item(ZStringT<60>("LFO0"));
  ZXmlStore store(item, ZXmlStore::Saving | ZXmlStore::NewParameterIDs);
  lfo.StoreSettings(store);
  return item;
}
void LoadSettings(AP::ZLFO& lfo, ZXmlItem& item) {
  ZXmlStore store(item, ZXmlStore::NewParameterIDs);
  lfo.StoreSettings(store);
}

TEST_F(LFOEnvelopeTest, FollowerKeysRoundTripAndResetInOtherModes) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = Follower(plugin);
  AP::ZLFOFollowerSettings& f = lfo.FollowerSettings;
  f.Attack.SetEditedAndProcessing(0.2);
  f.Delay.SetEditedAndProcessing(1.5);
  f.ReleaseTimeMode = 4;
  f.Maximize = true;
  f.FollowerMode = ZLFOFollowerMode::Squared;
  f.LevelMin.SetEditedAndProcessing(-70);
  f.BandPassMin.SetEditedAndProcessing(1000);
  lfo.TransientModulation.SetEditedAndProcessing(0.3);
  ZXmlItem saved = SaveSettings(lfo);
  ZXmlItem& envelope = saved.GetSubItem(ZStringT<60>("Envelope"));
  EXPECT_EQ(U16(envelope.GetAttribute(ZStringAndHashT<24>("FollowerMode"), ZStringT<60>())), u"Squared");
  EXPECT_EQ(U16(envelope.GetAttribute(ZStringAndHashT<24>("ReleaseTimeMode"), ZStringT<60>())), u"Linear 2");
  EXPECT_NEAR(Number(envelope, "BandPassMin"), 3.0, 1e-12);
  EXPECT_TRUE(envelope.HasSubItem(ZStringT<60>("Advanced")));
  EXPECT_FALSE(envelope.HasAttribute(ZStringAndHashT<24>("Hold")));

  lfo.SetUndefined();
  lfo.SetMode(ZLFOMode::Normal);
  LoadSettings(lfo, saved);
  EXPECT_EQ(lfo.Mode, ZLFOMode::Envelope);
  EXPECT_NEAR(f.Attack.GetProcessingValue(), 0.2, 1e-12);
  EXPECT_NEAR(f.Delay.GetProcessingValue(), 1.5, 1e-12);
  EXPECT_EQ(f.ReleaseTimeMode, 4);
  EXPECT_TRUE(f.Maximize);
  EXPECT_EQ(f.FollowerMode, ZLFOFollowerMode::Squared);
  EXPECT_NEAR(f.LevelMin.GetProcessingValue(), -70, 1e-12);
  EXPECT_NEAR(f.BandPassMin.GetProcessingValue(), 1000, 1e-9);
  EXPECT_NEAR(lfo.TransientModulation.GetProcessingValue(), 0.3, 1e-12);
  // The detector follows the loaded settings.
  EXPECT_EQ(lfo.GetDynamics()->Delay.GetCount(), 72000);
  EXPECT_EQ(lfo.GetDynamics()->FollowerSettings.ReleaseTimeMode, 4);

  // Another mode resets the follower to the document's defaults.
  ZXmlItem normal(ZStringT<60>("LFO0"));
  LoadSettings(lfo, normal);
  EXPECT_EQ(f.FollowerMode, ZLFOFollowerMode::Linear);
  EXPECT_TRUE(f.Project);
  EXPECT_FALSE(f.Maximize);
  EXPECT_EQ(f.ReleaseTimeMode, 0);
  EXPECT_NEAR(f.Attack.GetProcessingValue(), 0.01, 1e-12);
  EXPECT_EQ(lfo.TransientModulation.GetProcessingValue(), 0.0);
}

TEST_F(LFOEnvelopeTest, GateKeysRoundTripInTheAudioEnvelope) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = plugin.LFO();
  lfo.SetMode(ZLFOMode::MIDIEnvelope);
  lfo.EnvelopeSettings.ThresholdOn.SetEditedAndProcessing(-20);
  lfo.EnvelopeSettings.Hold.SetEditedAndProcessing(0.5);
  ZXmlItem saved = SaveSettings(lfo);
  ZXmlItem& audio = saved.GetSubItem(ZStringT<60>("AudioEnvelope"));
  EXPECT_EQ(Number(audio, "ThresholdOn"), -20.0);
  EXPECT_FALSE(audio.HasAttribute(ZStringAndHashT<24>("ThresholdOff")));
  lfo.EnvelopeSettings.ThresholdOn.SetEditedAndProcessing(-40);
  lfo.EnvelopeSettings.Hold.SetEditedAndProcessing(0.02);
  LoadSettings(lfo, saved);
  EXPECT_EQ(lfo.EnvelopeSettings.ThresholdOn.GetProcessingValue(), -20.0);
  EXPECT_NEAR(lfo.EnvelopeSettings.Hold.GetProcessingValue(), 0.5, 1e-12);
  // The gate's detector follows the envelope's settings, without delay.
  EXPECT_NEAR(lfo.GetDynamics()->FollowerSettings.PeakHold, 0.5, 1e-12);
  EXPECT_EQ(lfo.GetDynamics()->Delay.IsActive(), false);
}

TEST_F(LFOEnvelopeTest, MeterPanelsTravelInMeters2OfTheirModesChild) {
  // The follower's panel sits in "Envelope" (mode "Envelope"), the gate's in
  // "AudioEnvelope" (mode "MIDI Envelope", also without inputs); a panel
  // with nothing to keep leaves no child.
  struct Case {
    int Inputs;
    int32 Mode;
    const char* Child;
  };
  const Case cases[] = {{1, ZLFOMode::Envelope, "Envelope"},
                        {1, ZLFOMode::MIDIEnvelope, "AudioEnvelope"},
                        {0, ZLFOMode::MIDIEnvelope, "AudioEnvelope"}};
  const ZStringT<60> meters("Meters2");
  for (const Case& c : cases) {
    LFOPlugin plugin(c.Inputs);
    AP::ZLFO& lfo = plugin.LFO();
    lfo.SetMode(c.Mode);
    ZXmlItem fresh = SaveSettings(lfo);
    EXPECT_FALSE(fresh.GetSubItem(ZStringT<60>(c.Child)).HasSubItem(meters)) << c.Child;

    ZXmlItem document = SaveSettings(lfo);
    ZXmlItem& panel = document.GetSubItem(ZStringT<60>(c.Child)).GetSubItem(meters);
    panel.SetAttribute(ZStringAndHashT<24>("TimeGraphStatic"), ZVariant(char(0)));
    panel.GetSubItem(ZStringT<60>("OutM")).SetAttribute(ZStringAndHashT<24>("DisplayMaximum"), ZVariant(char(1)));
    const ZXmlItem expected(panel);
    LoadSettings(lfo, document);
    ASSERT_EQ(lfo.Mode, c.Mode);
    ZXmlItem again = SaveSettings(lfo);
    ZXmlItem& child = again.GetSubItem(ZStringT<60>(c.Child));
    ASSERT_TRUE(child.HasSubItem(meters)) << c.Child;
    EXPECT_EQ(child.GetSubItem(meters).CompareTheEntireXML(expected), 0) << c.Child;
    // The other mode's panel was not in the document and stays empty.
    ZLFOMeterPanel& other =
        c.Mode == ZLFOMode::Envelope ? lfo.EnvelopeSettings.MeterPanel : lfo.FollowerSettings.MeterPanel;
    ZXmlItem probe(meters);
    ZXmlStore store(probe, ZXmlStore::Saving);
    other.Meters.Store(store);
    EXPECT_TRUE(probe.GetAttributes().IsEmpty()) << c.Child;
  }
}

TEST_F(LFOEnvelopeTest, FollowerHostParametersNeedInputs) {
  LFOPlugin plugin;
  EXPECT_GE(plugin.GetParameterByIDIfExists(ZStringT<60>("Modulators - Mod 2 - Follower - Attack")), 0);
  EXPECT_GE(plugin.GetParameterByIDIfExists(ZStringT<60>("Modulators - Mod 1 - Follower - Transient modulation")), 0);
  EXPECT_GE(plugin.GetParameterByIDIfExists(ZStringT<60>("Modulators - Mod 1 - Envelope - Threshold on")), 0);
  EXPECT_EQ(plugin.LFO(1).FollowerSettings.Delay.GetVersion(), 100300);
  LFOPlugin without(0);
  EXPECT_LT(without.GetParameterByIDIfExists(ZStringT<60>("Modulators - Mod 1 - Follower - Attack")), 0);
  EXPECT_LT(without.GetParameterByIDIfExists(ZStringT<60>("Modulators - Mod 1 - Envelope - Threshold on")), 0);
  EXPECT_EQ(without.LFO().GetDynamics(), nullptr);
}

TEST_F(LFOEnvelopeTest, ChangingAFollowerTimeReconfiguresTheDetectorOnTheTick) {
  LFOPlugin plugin;
  AP::ZLFO& lfo = Follower(plugin);
  lfo.FollowerSettings.Delay.SetParameterEdited(0.5);
  lfo.FollowerSettings.Delay.InitializeByEdited();
  ZTestDrainUi();
  EXPECT_FALSE(lfo.IsDetectorInitializationPending());
  EXPECT_EQ(lfo.GetDynamics()->Delay.GetCount(), int(lfo.FollowerSettings.Delay.GetProcessingValue() * 48000));
}

}  // namespace
}  // namespace ZLFOEnvelopeTests
