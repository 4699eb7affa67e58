// libFuzzer target of the host state: any bytes handed to LoadSettings must
// load, or be refused with the error message, and leave a plug-in that saves
// and loads again (never a crash, hang or unbounded allocation).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzPluginState.h"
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

FuzzPlugin& NewPlugin() {
  FuzzStateQuiet();
  return *new FuzzPlugin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzStateHost host(NewPlugin());
  host.LoadSaveLoad(data, size);
  return 0;
}
