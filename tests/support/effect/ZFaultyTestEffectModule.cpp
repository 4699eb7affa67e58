// A loadable module of the test effect with one planted fault, chosen by
// ZTEST_FAULT when the module is built, for proving that the offline host's
// checks catch it:
//   1 a state that changes on every reload ("Gain" grows by 1 %),
//   2 an allocation in every processed block.
// (A NaN or a denormal written here never reaches a host: the processing
// road limits every output sample and flushes denormals.)
#include <cmath>
#include <vector>

#include "support/effect/ZTestEffect.h"

#ifndef ZTEST_FAULT
#error "ZTEST_FAULT selects the planted fault"
#endif

namespace {

class ZFaultyTestEffect final : public ZTestEffect {
public:
  using ZTestEffect::ZTestEffect;

  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    ZTestEffect::ProcessBasicPlugin(inputs, outputs, samples);
    // Replacing the vector frees the old block and allocates a new one.
    if constexpr (ZTEST_FAULT == 2) mScratch = std::vector<float>(size_t(samples > 0 ? samples : 1), 0.0f);
  }

  void LoadUpdate() override {
    ZTestEffect::LoadUpdate();
    if constexpr (ZTEST_FAULT == 1) Gain.SetParameterEdited(std::fmin(Gain.GetParameterEdited() + 0.01, 1.0));
  }

private:
  std::vector<float> mScratch;
};

ZAudioPlugin* ZCreateFaultyTestEffect(const ZPluginCreateParams& params) { return new ZFaultyTestEffect(params); }

const bool gZFaultyTestEffectFactoryInstalled = (ZSetPluginFactory(&ZCreateFaultyTestEffect), true);

}  // namespace
