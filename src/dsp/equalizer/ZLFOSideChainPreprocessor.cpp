// The modulators' side-chain filter: the dynamics preprocessor with one
// channel state per analysed channel.
#include "dsp/equalizer/ZLFOSideChainPreprocessor.h"

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/equalizer/ZDynamicsProcessorPreprocessor.h"
#include "plugin/lfo/ZLFODynamics.h"

namespace {
// Keeps one shared preprocessor, which holds the settings, and one State per channel; every call
// that processes or refreshes a channel passes that channel's State to the shared object.
class ZLFOSideChainPreprocessorFilter final : public ZLFOSideChainFilter {
public:
  explicit ZLFOSideChainPreprocessorFilter(ZAudioPlugin& plugin) {
    // Without a module in the create parameters the preprocessor stays default-constructed and
    // Create is never called.
    if (ZModule* module = plugin.GetCreateParams().Module) mPreprocessor.Create(*module);
  }

  // Reset and Initialize both switch the side-chain on before touching the preprocessor. They then
  // size the state list to the channel count, so each state is reset or initialized at the new
  // rate.
  void Reset(double sampleRate, int channels) override {
    mPreprocessor.EnabledSideChain = 1;
    mPreprocessor.Reset(sampleRate);
    Resize(channels);
    for (auto& state : mStates) mPreprocessor.ResetState(*state);
  }
  void Initialize(double sampleRate, int channels) override {
    mPreprocessor.EnabledSideChain = 1;
    mPreprocessor.Initialize(sampleRate);
    Resize(channels);
    for (auto& state : mStates) mPreprocessor.InitializeState(*state);
  }
  void SetBandPass(double low, double high, double q, int channels) override {
    ZDynamicsProcessorPreprocessor& p = mPreprocessor;
    bool changed = false;
    const auto take = [&](double& field, double value) {
      // Differences under 1e-10 count as no change, so repeating the same band costs no
      // re-initialization.
      if (std::fabs(field - value) >= 1e-10) {
        field = value;
        changed = true;
      }
    };
    take(p.SideChainMinF, low);
    take(p.SideChainMaxF, high);
    // One q sets both the resonance and the maximum Q.
    take(p.SideChainResonance, q);
    take(p.SideChainMaxQ, q);
    if (!changed) return;
    p.Initialize(p.sampleRate);
    // The states were made on set-up: this only refreshes them.
    for (int k = 0; k < channels && k < int(mStates.size()); ++k) p.InitializeState(*mStates[size_t(k)]);
  }
  bool IsEnabled() const override { return mPreprocessor.IsEnabled(); }
  void ProcessSamples(int channel, const float* source, float* destination, int count) noexcept override {
    // An out-of-range channel returns without writing destination.
    if (channel < 0 || channel >= int(mStates.size())) return;
    mPreprocessor.ProcessSamples(*mStates[size_t(channel)], source, destination, count, 1);
  }
  void InitDefaults() override { mPreprocessor.InitDefaults(); }
  void Store(ZXmlStore& store) override { mPreprocessor.Store(store, 1); }
  void InitializeSideChainEq() override { mPreprocessor.InitializeSideChainEq(); }

private:
  void Resize(int channels) {
    // A negative count empties the list; shrinking pops from the end, so the remaining states keep
    // their contents.
    const size_t n = size_t(channels > 0 ? channels : 0);
    while (mStates.size() > n) mStates.pop_back();
    while (mStates.size() < n) mStates.push_back(std::make_unique<ZDynamicsProcessorPreprocessor::State>());
  }

  ZDynamicsProcessorPreprocessor mPreprocessor;
  std::vector<std::unique_ptr<ZDynamicsProcessorPreprocessor::State>> mStates;
};

ZLFOSideChainFilter* ZMakeLFOSideChainPreprocessor(ZAudioPlugin& plugin) {
  return new ZLFOSideChainPreprocessorFilter(plugin);
}
}  // namespace

void ZInstallLFOSideChainPreprocessor() {
  ZLFOSideChainFilter::Factory.store(&ZMakeLFOSideChainPreprocessor, std::memory_order_release);
}
