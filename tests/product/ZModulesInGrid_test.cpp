#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "modules/ZModulePlugins.h"
#include "modules/ZS_DelayPlugin.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRecordingHost.h"

namespace ZModulesInGridTests {
namespace {

class ModulesInGridTest : public AudioPluginFixture {
protected:
  ZCustomPlugin& Open(ZRecordingHost& host) {
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    return host.Open(std::make_unique<ZCustomPlugin>(params), 48000.0, 2, 2);
  }
};

// The factory grid runs the built modules (volume and panorama, generator,
// delay with modulation, ratio); its output is linear in the "Out" cell's
// gain, so two instances fed alike differ by that gain alone.
TEST_F(ModulesInGridTest, TheOutCellsGainScalesTheGridsOutput) {
  ZRecordingHost plainHost, quieterHost;
  Open(plainHost);
  ZCustomPlugin& quieter = Open(quieterHost);
  ZAudioPluginModular::ZModularSubPlugin* out = quieter.GetCell(0, 14);
  ASSERT_NE(out, nullptr);
  auto* volume = dynamic_cast<ZVolumePanoramaPlugin*>(&out->GetModule());
  ASSERT_NE(volume, nullptr);
  volume->Gain.SetEditedAndProcessing(-6.0);
  const double g = std::exp(-6.0 * 0.11512925464970228);
  ZHostBuffers in(1, 2, 256), a(1, 2, 256), b(1, 2, 256);
  double peak = 0;
  for (int block = 0; block < 16; ++block) {
    for (int i = 0; i < 256; ++i) {
      in.Channel(0, 0)[i] = float(0.5 * std::sin((block * 256 + i) * 0.031));
      in.Channel(0, 1)[i] = float(0.5 * std::cos((block * 256 + i) * 0.017));
    }
    plainHost.ProcessBlock(in.Get(), a.Get(), 256);
    quieterHost.ProcessBlock(in.Get(), b.Get(), 256);
    // The first block carries the gain's ramp.
    if (block == 0) continue;
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 256; ++i) {
        peak = std::max(peak, double(std::fabs(a.Channel(0, c)[i])));
        ASSERT_NEAR(b.Channel(0, c)[i], a.Channel(0, c)[i] * g, 1e-5) << block << " " << c << " " << i;
      }
  }
  EXPECT_GT(peak, 0.01);
}

// Every module of the grid runs with the host's transport, so that the
// synchronised delay follows the host's tempo: at 90 beats a minute the
// factory's quarter note is 32000 samples at 48 kHz (at 120, 24000). The
// modules saw no host tempo before and ran at 120 whatever the host did.
TEST_F(ModulesInGridTest, EveryModuleRunsWithTheHostsTempo) {
  for (double tempo : {90.0, 120.0}) {
    SCOPED_TRACE(tempo);
    ZRecordingHost host;
    ZCustomPlugin& plugin = Open(host);
    // "Delay Enable", as the editor sets it: the spectral delay runs.
    ZParameter& enable = plugin.GetMultiParameters()[7]->ValueParameter;
    enable.SetParameterEdited(1.0);
    enable.NotifyChanged(true, false, true);
    host.Transport.Tempo = tempo;
    ZHostBuffers in(1, 2, 512), out(1, 2, 512);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 512; ++i) in.Channel(0, c)[i] = float(0.3 * std::sin(0.05 * i));
    host.ProcessBlock(in.Get(), out.Get(), 512);
    int delays = 0, running = 0;
    for (int i = 0; i < plugin.GetSubPluginCount(); ++i) {
      ZAudioPlugin& module = plugin.GetSubPlugin(i).GetModule();
      if (!static_cast<ZAudioPluginModular::ZModularSubPlugin&>(plugin.GetSubPlugin(i)).Enabled.IsOn()) continue;
      ++running;
      EXPECT_EQ(module.GetMIDIState().Tempo, tempo) << i;
      if (auto* delay = dynamic_cast<ZS_DelayPlugin*>(&module)) {
        ++delays;
        EXPECT_EQ(delay->GetEchoSamples(module.GetMIDIState()), int(48000 * 60 / tempo));
      }
    }
    EXPECT_GT(running, 2);
    EXPECT_EQ(delays, 1);
  }
}

}  // namespace
}  // namespace ZModulesInGridTests
