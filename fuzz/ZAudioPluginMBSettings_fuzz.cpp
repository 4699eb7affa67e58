// libFuzzer target of the multiband settings section: any document loads
// into a multiband plug-in of three identity bands (or gives a ZException),
// and the plug-in then saves, loads what it saved and processes blocks
// with whatever band count, crossover and limits it took, without a crash,
// a hang or an unbounded allocation.
#include <cmath>
#include <vector>

#include "FuzzDocument.h"
#include "FuzzPluginState.h"
#include "data/ZXmlStore.h"
#include "dsp/multiband/ZAudioPluginMB.h"

namespace {

class FuzzBand : public ZAudioPlugin {
public:
  explicit FuzzBand(const ZPluginCreateParams& params) : ZAudioPlugin(params) {}
  int GetLatency() override { return 32 * GetSubPluginIndex(); }
  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    for (int c = 0; c < 2; ++c)
      if (inputs[c] && outputs[c])
        for (int i = 0; i < samples; ++i) outputs[c][i] = inputs[c][i] * 0.5f;
  }
};

class FuzzMultiband : public ZAudioPluginMB {
public:
  FuzzMultiband() : ZAudioPluginMB(MakeParams()) {
    SetMBOptions(0x4168 | MBLatencyAlignment | MBDry | MBTemporaryGain);
    CreateBandPlugins<FuzzBand>(3, false);
  }
  static ZPluginCreateParams MakeParams() {
    ZPluginCreateParams params;
    params.Name = "Multiband";
    return params;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (FuzzStateQuiet(), true);
  (void)quiet;
  ZXmlItem root;
  if (!FuzzLoadBytes(root, data, size)) return 0;
  FuzzMultiband* plugin = new FuzzMultiband();
  FuzzStateHost host(*plugin);
  {
    ZXmlStore load(root, 0);
    plugin->PerformStoreAndUpdate(load, true, false);
    ZXmlItem saved;
    ZXmlStore save(saved, ZXmlStore::Saving);
    plugin->PerformStoreAndUpdate(save, false, false);
    ZXmlStore again(saved, 0);
    plugin->PerformStoreAndUpdate(again, true, false);
  }
  plugin->ReInitializeCrossover(0, 1);
  plugin->Setup();
  std::vector<float> audio(4 * 300);
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = float(std::sin(0.05 * double(i)));
  float* in[2] = {audio.data(), audio.data() + 300};
  float* out[2] = {audio.data() + 600, audio.data() + 900};
  for (int block = 0; block < 3; ++block) host.ProcessAudio(in, out, 300);
  return 0;
}
