// libFuzzer target of the host state: any bytes handed to LoadSettings must
// load, or be refused with the error message, and leave a plug-in that saves
// and loads again (never a crash, hang or unbounded allocation).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "appkit/ZMessageBox.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"

namespace {

class FuzzPlugin : public ZAudioPlugin {
public:
  FuzzPlugin() : ZAudioPlugin(Params()) {
    Mix.SetD(this, "Mix", "Mix", "");
    Mode.SetB(this, "Mode", "Mode", "", false);
    SetLFOCount(2);
    SetOption(OptionArpeggiator, true);
  }
  static ZPluginCreateParams Params() {
    ZPluginCreateParams params;
    params.Name = "Fuzz";
    return params;
  }

  ZParameterDoubleT<ZValuePercents, double> Mix{0.0, 1.0};
  ZParameterBool Mode;
};

class FuzzHost : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

struct Setup {
  Setup() {
    ZAudioPluginBase::AutomationCompatibilityMode = 0;
    ZSetMessageBoxSinkForTesting([](const char*, std::size_t) {});
    Host.SetPlugin(*new FuzzPlugin, ZStringT<60>("VST3"));
    Host.SetSampleRate(48000.0);
    Host.SetChannels(2, 2);
    Host.Setup(false);
    Host.InterfaceInitialized();
  }
  FuzzHost Host;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  ZMemoryStream input;
  if (size > 0) input.Write(data, int64(size));
  ZBuffer bytes = input.GetZBufferAndDetach();
  setup.Host.LoadSettings(bytes);
  ZMemoryStream saved;
  setup.Host.SaveSettings(saved);
  ZBuffer again = saved.GetZBufferAndDetach();
  if (!setup.Host.LoadSettings(again)) __builtin_trap();
  return 0;
}
