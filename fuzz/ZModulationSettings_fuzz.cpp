// libFuzzer target of the modulation settings: any document loads into a
// modulated parameter's processor (or gives a ZException), and what loaded
// computes both value forms without a crash, a hang or an allocation that
// grows with the input.
#include <vector>

#include "FuzzDocument.h"
#include "data/ZXmlStore.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/modulation/ZModulationProcessorData.h"

namespace {

class FuzzSource : public ZModulationSource {
public:
  FuzzSource(const char* name, bool constant) : Constant(constant) { Name = name; }
  bool IsConstantInBlock(const ZVoiceInfo&, void*, int) override { return Constant; }
  bool IsStreamOutdated(const ZVoiceInfo&, void*) override { return true; }
  double GetValue(const ZVoiceInfo&, void*, ZParameter*, int, int) override { return 0.3; }
  void GenerateStream(const ZVoiceInfo&, void*, ZParameter*, float* out, int count) override {
    for (int i = 0; i < count; ++i) out[i] = float(i) / float(count);
  }
  bool Constant;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadDocument(root, data, size)) return 0;
  static ZAudioPlugin plugin;
  static ZAudioPlugin::ZInstrumentSettings settings;
  static FuzzSource velocity("Velocity", true), env("Env 1", false);
  static ZModulationManager manager(&plugin);
  static bool ready = false;
  if (!ready) {
    settings.AnalogDrift = true;
    plugin.SetInstrumentSettings(&settings);
    plugin.SetSampleRate(48000);
    manager.AddSource(velocity);
    manager.AddSource(env);
    ready = true;
  }
  ZParameterDoubleT<ZValuePercents, double> target;
  target.SetD(nullptr, "Time", "", "");
  target.EnableModulation(manager);
  ZModulationProcessor& processor = *target.GetModulationProcessor();
  ZModulationManagerVoice voiceState;
  voiceState.Prepare(manager.GetSourceCount(), 600);
  ZVoiceInfo voice;
  voice.Modulation = &voiceState;
  std::vector<float> out(600, 0.5f);
  for (ZXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext()) {
    try {
      ZXmlStore store(*child, 0);
      processor.Store(store);
    } catch (const ZException&) {
      continue;
    }
    voiceState.BeginBlock();
    (void)processor.GetModulationValue(0.5, voice, 600);
    processor.GenerateModulation<float>(voice, out.data(), 600);
    ZXmlItem saved("MOD");
    ZXmlStore save(saved, ZXmlStore::Saving);
    processor.Store(save);
  }
  return 0;
}
