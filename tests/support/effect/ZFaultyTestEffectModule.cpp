// A loadable module of the test effect with one planted fault, chosen by
// ZTEST_FAULT when the module is built, for proving that the offline host's
// checks catch it:
//   1 a state that changes on every reload ("Gain" grows by 1 %),
//   2 an allocation in every processed block,
//   3 silence for 16384 samples after each restart (a set-up once it has
//     processed), so a check that waits for the reported latency finds
//     nothing after a restart where a fresh instance sounds at once,
//   4 a meter ("Level", an output that follows the audio) beside a state
//     that loses half its "Gain" when it is loaded through VST 2, so the
//     checks that skip outputs must still see the lost value,
//   5 a latency reported through the Audio Unit at half the delay.
// (A NaN or a denormal written here never reaches a host: the processing
// road limits every output sample and flushes denormals.)
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameterGain.h"
#include "support/effect/ZTestEffect.h"

#ifndef ZTEST_FAULT
#error "ZTEST_FAULT selects the planted fault"
#endif

namespace {

class ZFaultyTestEffect final : public ZTestEffect {
public:
  explicit ZFaultyTestEffect(const ZPluginCreateParams& params) : ZTestEffect(params) {
    if constexpr (ZTEST_FAULT == 4) {
      Level.SetD(this, "Level", "Level", "");
      Level.SetSetting(ZParameter::Stored, false);
      Level.SetEditedAndProcessing(0);
    }
  }

  int GetLatency() override {
    if constexpr (ZTEST_FAULT == 5) {
      const ZAudioPluginInterface* facade = GetPluginInterface();
      if (facade && facade->GetInterfaceName().Compare(ZStringT<60>("AU")) == 0) return ZTestEffect::GetLatency() / 2;
    }
    return ZTestEffect::GetLatency();
  }

  void Setup() override {
    ZTestEffect::Setup();
    if constexpr (ZTEST_FAULT == 3)
      if (mProcessed.load(std::memory_order_relaxed)) mSilent.store(LateSamples, std::memory_order_relaxed);
  }

  void ProcessBasicPlugin(float** inputs, float** outputs, int samples) override {
    ZTestEffect::ProcessBasicPlugin(inputs, outputs, samples);
    // Replacing the vector frees the old block and allocates a new one.
    if constexpr (ZTEST_FAULT == 2) mScratch = std::vector<float>(size_t(samples > 0 ? samples : 1), 0.0f);
    if constexpr (ZTEST_FAULT == 3) {
      mProcessed.store(true, std::memory_order_relaxed);
      const int silent = std::min(mSilent.load(std::memory_order_relaxed), samples);
      for (int c = 0; c < 2 && outputs; ++c)
        if (outputs[c]) std::fill_n(outputs[c], silent, 0.0f);
      mSilent.fetch_sub(silent, std::memory_order_relaxed);
    }
    if constexpr (ZTEST_FAULT == 4) {
      float peak = 0.0f;
      if (inputs && inputs[0])
        for (int i = 0; i < samples; ++i) peak = std::fmax(peak, std::fabs(inputs[0][i]));
      UpdateMeterParameter(Level, double(peak), samples);
    }
  }

  void LoadUpdate() override {
    ZTestEffect::LoadUpdate();
    if constexpr (ZTEST_FAULT == 1) Gain.SetParameterEdited(std::fmin(Gain.GetParameterEdited() + 0.01, 1.0));
    if constexpr (ZTEST_FAULT == 4) {
      const ZAudioPluginInterface* facade = GetPluginInterface();
      if (facade && facade->GetInterfaceName().Compare(ZStringT<60>("VST")) == 0)
        Gain.SetEditedAndProcessing(Gain.GetEditedValue() * 0.5);
    }
  }

private:
  static constexpr int LateSamples = 16384;
  std::vector<float> mScratch;
  // Set on the audio thread, read by a restart's set-up on the main thread.
  std::atomic<bool> mProcessed{false};
  std::atomic<int> mSilent{0};
  ZParameterVolumeSqrT<ZValueVolumeSqr> Level;
};

ZAudioPlugin* ZCreateFaultyTestEffect(const ZPluginCreateParams& params) { return new ZFaultyTestEffect(params); }

const bool gZFaultyTestEffectFactoryInstalled = (ZSetPluginFactory(&ZCreateFaultyTestEffect), true);

}  // namespace
