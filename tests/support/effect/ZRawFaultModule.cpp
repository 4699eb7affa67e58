// A VST 2 module written on the kit alone, without the framework, whose
// output carries a planted fault chosen by ZTEST_RAW_FAULT when it is
// built: 1 a NaN, 2 a denormal, as the last sample of every block. It
// proves that the offline host's output checks catch what a plug-in on
// the framework does not emit (its processing road limits every sample, and
// its processing flushes denormal results).
#include <limits>

#include "vst2/vst2plugin.h"

#ifndef ZTEST_RAW_FAULT
#error "ZTEST_RAW_FAULT selects the planted fault"
#endif

namespace {

class ZRawFaultEffect final : public Vst2::AudioEffectX {
public:
  explicit ZRawFaultEffect(Vst2::audioMasterCallback master) : AudioEffectX(master, 1, 0) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(0x52617746);  // "RawF"
    canProcessReplacing();
  }

  void processReplacing(float** inputs, float** outputs, Vst2::VstInt32 frames) override {
    for (int c = 0; c < 2; ++c)
      for (Vst2::VstInt32 i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i];
    if (frames < 1) return;
    outputs[0][frames - 1] = ZTEST_RAW_FAULT == 1 ? std::numeric_limits<float>::quiet_NaN() : 1e-40f;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Vst2::AEffect* VSTPluginMain(Vst2::audioMasterCallback master) {
  if (!master) return nullptr;
  return (new ZRawFaultEffect(master))->getAeffect();
}
