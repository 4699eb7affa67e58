// libFuzzer target of a modulator's settings document: any document loads
// into a modulator (settings and target passes; a ZException is a refusal),
// which then runs blocks in the mode it loaded, takes notes and saves again
// without a crash, a hang or an allocation that grows with the input.
#include <cmath>
#include <vector>

#include "FuzzDocument.h"
#include "data/ZXmlStore.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/lfo/ZLFO.h"

namespace {

class FuzzPlugin : public ZAudioPlugin {
public:
  FuzzPlugin() : ZAudioPlugin(Params()) {
    Gain.SetD(this, "Gain", "", "");
    SetLFOCount(1);
    SetOption(OptionFeedbackBus, true);
    InitializePlugin();
    SetSampleRate(48000.0);
    SetCurrentChannels(2);
    Setup();
  }
  static ZPluginCreateParams Params() {
    ZPluginCreateParams params;
    params.Name = "FuzzLFO";
    return params;
  }
  ZParameterDoubleT<ZValuePercents, double> Gain{0.0, 1.0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadDocument(root, data, size)) return 0;
  static FuzzPlugin plugin;
  ZAudioPlugin::ZLFO& lfo = *plugin.GetLFOs()[0];
  try {
    ZXmlStore store(root, ZXmlStore::NewParameterIDs);
    lfo.StoreSettings(store);
    lfo.StoreParameters(store);
  } catch (const ZException&) {
    lfo.SetUndefined();
    return 0;
  }
  static std::vector<float> tone = [] {
    std::vector<float> samples(512);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(std::sin(double(i) * 0.1));
    return samples;
  }();
  float* inputs[2] = {tone.data(), tone.data()};
  lfo.Enabled.SetOn(true);
  for (int block = 0; block < 4; ++block) {
    ZMIDINoteParams note;
    note.Key = 60;
    note.State = int8(block % 2);
    note.ChannelCount = block % 2;
    lfo.ProcessNote(note);
    lfo.Process(inputs, block == 0 ? 0 : 256, 2);
  }
  lfo.ProcessUpdate();
  ZXmlItem saved("LFO0");
  ZXmlStore save(saved, ZXmlStore::Saving | ZXmlStore::NewParameterIDs);
  lfo.StoreSettings(save);
  lfo.StoreParameters(save);
  lfo.SetUndefined();
  return 0;
}
