/*
 * Conditions one channel's detector signal for the dynamics stage. Reset designs the weighting,
 * K-weighting, phase-shifter, equalizer and corner filters for a rate. Initialize redesigns only
 * the high-pass and low-pass corners. InitializeState allocates the per-channel equalizer state
 * once, and ResetState and ClearFilterHistories clear histories. ProcessSamples chains the enabled
 * stages through one pointer, so each stage reads the previous stage's output and rewrites
 * destination in place. The last step applies the gain or copies the result.
 */
#include "dsp/equalizer/ZDynamicsProcessorPreprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ZModule.h"
#include "dsp/ZDspStoreAttributes.h"
#include "dsp/kernels/ZFilterProcess.h"

namespace {
// The rectifier works in pieces of this many samples on two stack arrays, so any block length runs
// without allocation; for example, n = 2500 gives pieces of 1024, 1024 and 452.
constexpr int PreprocessorPiece = 1024;
constexpr double ItuHighPassScale = 1.0049859725991726;

// b0 = 1, every other coefficient 0.
void PreprocessorPassThrough(ZFilter& f) {
  f.b0 = 1.0;
  f.b1 = f.b2 = f.p1 = f.p2 = 0.0;
  f.changed = true;
}
}  // namespace

// Fields in order are Q, type, exponent and gain, with frequency 10^exponent. The last row sits
// near 6.4 kHz, so Reset makes it a pass-through at rates below about 12.8 kHz.
const ZPsychoAcousticFilter::FilterDefinition ZPsychoAcousticFilter::FilterDefinitions[4] = {
    {0.273167, ZFilterType::HighPass, 1.973123, 0.0},
    {0.457839, ZFilterType::LowShelf, 1.347759, -17.494531},
    {2.248291, ZFilterType::Peak, 3.137128, -3.0},
    {0.41, ZFilterType::HighShelf, 3.805944, 13.152},
};

// Without a module the equalizer has no bands, so its stage stays out of ProcessSamples until
// Create runs.
ZDynamicsProcessorPreprocessor::ZDynamicsProcessorPreprocessor() { InitDefaults(); }

ZDynamicsProcessorPreprocessor::ZDynamicsProcessorPreprocessor(ZModule& module) { Create(module); }

ZDynamicsProcessorPreprocessor::~ZDynamicsProcessorPreprocessor() = default;

void ZDynamicsProcessorPreprocessor::InitDefaults() {
  EnabledSideChain = 0;
  SideChainMinF = 20.0;
  SideChainMaxF = 20000.0;
  SideChainResonance = 0.7071067811865476;
  SideChainMaxQ = 0.5;
  SideChainGain = 1.0;
  DynamicsPsychoAcousticPrefiltering = 0;
  DynamicsPsychoAcousticPrefilteringITU1770 = 0;
  ThreePhaseFiltering = 0;
  SideChainEqEnabled = 0;
}

void ZDynamicsProcessorPreprocessor::Create(ZModule& module) {
  InitDefaults();
  // A zero rate means nothing is designed until Reset or Initialize supplies one.
  sampleRate = 0.0;
  SideChainEq.Create(&module, 6, 0);
}

void ZDynamicsProcessorPreprocessor::Store(ZXmlStore& store, char withSideChainFilter) {
  ZDspStore::Flag(store, "EnabledSideChain", EnabledSideChain, false);
  // Without withSideChainFilter the corner settings are neither written nor read, so loading keeps
  // the current values.
  if (withSideChainFilter) {
    ZDspStore::Double(store, "SideChainMinF", SideChainMinF, 20.0);
    ZDspStore::Double(store, "SideChainMaxF", SideChainMaxF, 20000.0);
    ZDspStore::Double(store, "SideChainResonance", SideChainResonance, 0.7071067811865476);
    ZDspStore::Double(store, "SideChainMaxQ", SideChainMaxQ, 0.5);
    ZDspStore::Double(store, "SideChainGain", SideChainGain, 1.0);
  }
  ZDspStore::Flag(store, "DynamicsPsychoAcousticPrefiltering", DynamicsPsychoAcousticPrefiltering, false);
  ZDspStore::Flag(store, "DynamicsPsychoAcousticPrefilteringITU1770", DynamicsPsychoAcousticPrefilteringITU1770,
                  false);
  ZDspStore::Flag(store, "ThreePhaseFiltering", ThreePhaseFiltering, false);
  ZDspStore::Flag(store, "SideChainEqEnabled", SideChainEqEnabled, false);
  // On load the flag has just been read, so the equalizer sub-item is read only when the loaded
  // document turns the equalizer on.
  if (SideChainEqEnabled && SideChainEq.BandCount > 0) {
    ZXmlStore sub(store, store.GetItem().GetSubItem(ZStringT<60>("SideChainEq")));
    SideChainEq.Store(sub);
  }
}

void ZDynamicsProcessorPreprocessor::DesignSideChainFilters() {
  lowPassOn = highPassOn = 0;
  if (!EnabledSideChain) return;
  // Example at 44100 Hz: the limit is 22005.9 Hz, so a corner of 15000 enables the low-pass, while
  // 20000.4 leaves it off because it is within 1 Hz of 20000. The high-pass is tested the same way
  // against 20 Hz.
  lowPassOn = std::fabs(SideChainMaxF - 20000.0) >= 1.0 && SideChainMaxF <= 0.499 * sampleRate;
  // The low-pass takes SideChainResonance as its Q and the high-pass takes SideChainMaxQ.
  if (lowPassOn) lowPass.Initialize(ZFilterType::LowPass, 0.0, SideChainMaxF, sampleRate, SideChainResonance);
  highPassOn = std::fabs(20.0 - SideChainMinF) >= 1.0 && SideChainMinF <= 0.499 * sampleRate;
  if (highPassOn) highPass.Initialize(ZFilterType::HighPass, 0.0, SideChainMinF, sampleRate, SideChainMaxQ);
}

void ZDynamicsProcessorPreprocessor::Reset(double rate) {
  sampleRate = rate;
  // A rate below 1 is stored, but every previous design is kept and the corners are not
  // redesigned.
  if (rate < 1.0) return;
  for (int i = 0; i < 4; ++i) {
    const ZPsychoAcousticFilter::FilterDefinition& d = ZPsychoAcousticFilter::FilterDefinitions[i];
    const double f = std::pow(10.0, d.Exponent);
    // A section whose frequency lies above half the rate becomes a pass-through instead of being
    // designed.
    if (f > 0.5 * rate)
      PreprocessorPassThrough(psycho.Filters[i]);
    else
      psycho.Filters[i].Initialize(ZFilterType::Enum(d.Type), d.Gain, f, rate, d.Q);
  }
  itu.Filters[0].Initialize(ZFilterType::HighShelf, 4.0, 1501.5, rate, 0.7072);
  ZFilter& hp = itu.Filters[1];
  hp.Initialize(ZFilterType::HighPass, 0.0, 38.05, rate, 0.5);
  hp.b0 *= ItuHighPassScale;
  hp.b1 *= ItuHighPassScale;
  hp.b2 *= ItuHighPassScale;
  phaseShifter.Initialize(ZPhaseShifterCharacter::Character0);
  // The side-chain equalizer is set up for a single channel, since each channel has its own
  // preprocessor state.
  if (SideChainEq.BandCount > 0) SideChainEq.Setup(1, rate);
  DesignSideChainFilters();
}

void ZDynamicsProcessorPreprocessor::Initialize(double rate) {
  // Only the corners follow the new rate here; the weighting, K-weighting and phase-shifter
  // designs stay as Reset made them.
  sampleRate = rate;
  DesignSideChainFilters();
}

void ZDynamicsProcessorPreprocessor::InitializeSideChainEq() { SideChainEq.Initialize(); }

void ZDynamicsProcessorPreprocessor::ClearFilterHistories(State& state) {
  // The equalizer's history is untouched here; ResetState adds it.
  state.LowPass = state.HighPass = ZFilterState();
  for (ZFilterState& s : state.Psycho) s = ZFilterState();
  for (ZFilterState& s : state.ITU) s = ZFilterState();
  for (ZFilterState& s : state.Phase) s = ZFilterState();
}

void ZDynamicsProcessorPreprocessor::ResetState(State& state) {
  ClearFilterHistories(state);
  if (state.Equalizer) SideChainEq.ResetState(*state.Equalizer);
}

void ZDynamicsProcessorPreprocessor::InitializeState(State& state) {
  // Allocated once and reused on later calls; the State destructor frees it.
  if (!state.Equalizer) state.Equalizer = new Equalizer::State();
  SideChainEq.InitializeState(*state.Equalizer);
}

bool ZDynamicsProcessorPreprocessor::IsEnabled() const {
  return DynamicsPsychoAcousticPrefiltering || DynamicsPsychoAcousticPrefilteringITU1770 || ThreePhaseFiltering ||
         lowPassOn || highPassOn || SideChainEqEnabled || std::fabs(SideChainGain) >= 1e-10;
}

void ZDynamicsProcessorPreprocessor::ProcessSamples(State& state, const float* source, float* destination, int n,
                                                    char threePhaseAllowed) noexcept {
  if (n <= 0) return;
  // While no stage has run, current is source; after the first stage every later stage reads and
  // writes destination.
  const float* current = source;
  if (DynamicsPsychoAcousticPrefiltering) {
    ZFilterMultiProcessSamplesPtr(psycho.Filters, state.Psycho, psycho.Count, current, destination, n, 1);
    current = destination;
  }
  if (DynamicsPsychoAcousticPrefilteringITU1770) {
    ZFilterMultiProcessSamplesPtr(itu.Filters, state.ITU, itu.Count, current, destination, n, 1);
    current = destination;
  }
  if (lowPassOn) {
    ZFilterProcessSamplesFloatPtr(lowPass, state.LowPass, current, destination, n);
    current = destination;
  }
  if (highPassOn) {
    ZFilterProcessSamplesFloatPtr(highPass, state.HighPass, current, destination, n);
    current = destination;
  }
  // The equalizer state is made on the set-up path; without it the stage
  // is left out rather than allocated here.
  if (SideChainEqEnabled && state.Equalizer && SideChainEq.BandCount > 0) {
    // TryInitialize only tries the lock, so a busy lock leaves the current sections playing.
    SideChainEq.TryInitialize();
    SideChainEq.ProcessSamples(0, *state.Equalizer, current, destination, n);
    current = destination;
  }
  if (threePhaseAllowed && ThreePhaseFiltering) {
    float a[PreprocessorPiece], b[PreprocessorPiece];
    const float half = 0.70710677f;
    for (int start = 0; start < n; start += PreprocessorPiece) {
      const int k = std::min(PreprocessorPiece, n - start);
      for (int branch = 0; branch < 2; ++branch) {
        float* out = branch == 0 ? a : b;
        // Section 0 reads the chain's signal and later sections rework their branch array in
        // place; each section and branch pair keeps its own history at index 2s + branch.
        for (int s = 0; s < ZPhaseShifter::Sections; ++s)
          ZFilterProcessSamplesFloatPtr(phaseShifter.GetFilter(s, branch), state.Phase[2 * s + branch],
                                        s == 0 ? current + start : out, out, k);
      }
      float* d = destination + start;
      // Each output sample combines the magnitudes of both branches and of their scaled sum and
      // difference into one level.
      for (int i = 0; i < k; ++i) {
        const float sum = (a[i] + b[i]) * half;
        const float difference = (a[i] - b[i]) * half;
        d[i] = (std::fabs(sum) + std::fabs(difference) + std::fabs(a[i]) + std::fabs(b[i])) * 0.35355339f;
      }
    }
    current = destination;
  }
  // The gain comes last. When it is 1 and no stage ran, memmove copies source over, which is valid
  // even when the two arrays overlap.
  if (std::fabs(SideChainGain - 1.0) >= 1e-10) {
    const float g = float(SideChainGain);
    for (int i = 0; i < n; ++i) destination[i] = current[i] * g;
  } else if (current != destination) {
    std::memmove(destination, current, size_t(n) * sizeof(float));
  }
}
