// The tuner slots: set-ups and the view's reads from the user-interface
// side racing the audio thread's feed. Meant for the ThreadSanitizer build.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "plugin/ZCustomPluginData.h"
#include "support/ZRaceTest.h"

namespace ZTunerRaceTests {

class TunerRaceTest : public AudioPluginFixture {};

TEST_F(TunerRaceTest, SetUpsAndReadsRaceTheFeed) {
  ZRecordingHost host;
  ZRacePlugin& plugin = host.Open(std::make_unique<ZRacePlugin>("Race"), 48000.0);
  auto data = std::make_unique<ZAudioPlugin::ZCustomPluginData>();
  data->AnalyzersActive = true;
  data->Tuners[0] = std::make_unique<ZTunerProcessors>();
  ZTunerProcessors& tuner = *data->Tuners[0];
  plugin.SetCustomPluginData(std::move(data));
  plugin.InitFeedback();
  ZPluginFeedbackState::Channel& feed = plugin.GetShared().Feedback->Channels[0];
  feed.Reserve(256, 2);
  plugin.InitializeCustomAnalyzers(true);
  long long position = 0;
  const int blocks = ZRunRace(
      host,
      [&](int) {
        // What a module's capture would leave for the analysers: an E2
        // with its harmonics.
        feed.Initialize(256, 2);
        float* x = feed.Buffers[0].GetData();
        for (int i = 0; i < 256; ++i, ++position) {
          double v = 0;
          for (int k = 1; k <= 8; ++k) v += 0.3 / k * std::sin(2 * std::numbers::pi * 82.41 * k * double(position) / 48000.0);
          x[i] = float(v);
        }
        feed.Count = 256;
      },
      [&](int round) {
        double frequency = 0, deviation = 0;
        ZStringT<60> note;
        tuner.Mono.GetState(frequency, deviation, note);
        (void)tuner.Poly.IsFound(1);
        (void)tuner.Poly.GetDeviation(1);
        if (round % 8 == 0) {
          tuner.ReferencePitch = round % 16 == 0 ? 440.0 : 442.0;
          plugin.InitializeCustomAnalyzers(true);
        }
      });
  EXPECT_GT(blocks, 0);
}

}  // namespace ZTunerRaceTests
