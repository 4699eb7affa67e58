#pragma once
// ZDynamicsProcessorPreprocessor: conditions one channel's side-chain
// (detector) signal before level detection, in this fixed order: a
// psychoacoustic weighting, a loudness (K-weighting) prefilter, a high-pass
// and a low-pass, a six-band side-chain equalizer, a three-phase rectifier
// over the phase shifter, and a gain. Every stage is optional.
//
// Threads: Create, Store, Reset, Initialize, InitializeSideChainEq and
// InitializeState are the set-up path (they allocate; InitializeState
// makes the channel's equalizer state); the owner does not process
// meanwhile. ProcessSamples runs on the audio thread: it allocates
// nothing, throws nothing and only tries the equalizer lock (to rebuild
// the equalizer's sections when they are stale; when the lock is busy the
// current sections play on). Store throws the store's document errors.
#include "core/ZEvent.h"
#include "dsp/ZFilter.h"
#include "dsp/ZPhaseShifter.h"
#include "dsp/equalizer/ZEqualizerProcessor.h"

class ZModule;
class ZXmlStore;

// A fixed weighting curve of four sections.
struct ZPsychoAcousticFilter {
  struct FilterDefinition {
    double Q;
    int32 Type;
    double Exponent;  // frequency = 10^exponent
    double Gain;
  };
  static const FilterDefinition FilterDefinitions[4];
  ZFilter Filters[4];
  int32 Count = 4;
};

// K-weighting after ITU-R BS.1770: a high shelf, then a high-pass.
struct ZPsychoAcousticFilterITU1770 {
  ZFilter Filters[2];
  int32 Count = 2;
};

class ZDynamicsProcessorPreprocessor : public ZEventTarget {
public:
  using Equalizer = ZEqualizerProcessor<(char)0>;

  struct State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() { delete Equalizer; }
    ZFilterState LowPass;
    ZFilterState HighPass;
    // The channel's equalizer state (made by InitializeState).
    ZDynamicsProcessorPreprocessor::Equalizer::State* Equalizer = nullptr;
    ZFilterState Psycho[4];
    ZFilterState ITU[2];
    ZFilterState Phase[8];  // filter order: section k, branch b at 2k + b
  };

  // The defaults; the equalizer exists without bands until Create.
  ZDynamicsProcessorPreprocessor();
  // The same, then Create with the module.
  explicit ZDynamicsProcessorPreprocessor(ZModule& module);
  ~ZDynamicsProcessorPreprocessor() override;

  // The defaults and a side-chain equalizer of six serial bands.
  void Create(ZModule& module);
  void InitDefaults();
  // Saves or loads the settings (the side-chain filter corners only with
  // withSideChainFilter), then, while the equalizer is on, the equalizer
  // in the sub-item "SideChainEq".
  void Store(ZXmlStore& store, char withSideChainFilter);
  // Designs every stage for the rate (nothing below 1 Hz).
  void Reset(double sampleRate);
  // Stores the rate and designs the side-chain high-pass and low-pass.
  void Initialize(double sampleRate);
  // Rebuilds the equalizer's sections (waiting for its lock).
  void InitializeSideChainEq();
  // Clears every history, the equalizer's too.
  void ResetState(State& state);
  // Makes the channel's equalizer state, sized for the most sections.
  void InitializeState(State& state);
  // Clears the histories of the filter stages (not the equalizer).
  void ClearFilterHistories(State& state);
  bool IsEnabled() const;
  // count samples of source into destination (may be the same array); the
  // rectifier runs only when threePhaseAllowed.
  void ProcessSamples(State& state, const float* source, float* destination, int count,
                      char threePhaseAllowed) noexcept;

  uint8 EnabledSideChain = 0;
  double SideChainMinF = 20.0;
  double SideChainMaxF = 20000.0;
  double SideChainResonance = 0.7071067811865476;
  double SideChainMaxQ = 0.5;
  double SideChainGain = 1.0;
  uint8 DynamicsPsychoAcousticPrefiltering = 0;
  uint8 DynamicsPsychoAcousticPrefilteringITU1770 = 0;
  uint8 ThreePhaseFiltering = 0;
  uint8 SideChainEqEnabled = 0;
  Equalizer SideChainEq;
  double sampleRate = 0.0;
  ZFilter lowPass;
  ZFilter highPass;
  uint8 lowPassOn = 0;
  uint8 highPassOn = 0;
  ZPsychoAcousticFilter psycho;
  ZPsychoAcousticFilterITU1770 itu;
  ZPhaseShifter phaseShifter;

private:
  void DesignSideChainFilters();
};
