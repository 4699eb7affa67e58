#pragma once
// ZEqualizerProcessor: the audio side of the parametric equalizer. It turns
// the bands into filter sections (Initialize) and runs one channel's block
// through them and the engine's cut cascades (ProcessSamples).
//
// Threads: only the owner rebuilds the sections: Initialize on its set-up
// path (waits for the equalizer lock), TryInitialize on its processing
// path (tries the lock; when busy the current sections play on and the
// re-initialise flag stays set). ProcessSamples runs on the audio thread,
// takes no lock, allocates nothing once the state was initialised
// (InitializeState) and throws nothing. Other threads never rebuild: the
// response graphs build copies of their own.
#include "dsp/ZEqualizer.h"

template <char Variant>
class ZEqualizerProcessor : public ZEqualizerBase<Variant, (char)0, ZEqualizerProcessorFilter::Filter, ZFilterType> {
public:
  using Base = ZEqualizerBase<Variant, (char)0, ZEqualizerProcessorFilter::Filter, ZFilterType>;
  using State = typename Base::State;

  // Rebuilds the sections and cascades under the equalizer lock (waiting).
  // Nothing below a sample rate of 1. Throws "Could not acquire lock.".
  void Initialize() override;
  // When the re-initialise flag is set and the lock is free: clears the
  // flag and rebuilds. True when the sections are current. Never waits,
  // never throws, never allocates.
  bool TryInitialize() noexcept;
  // One block of one channel (even channels: left flags, odd: right);
  // input may be output.
  void ProcessSamples(int channel, State& state, const float* input, float* output, int count) noexcept;

private:
  // The rebuild itself; the caller holds the lock.
  void Rebuild();
};

extern template class ZEqualizerProcessor<(char)0>;
