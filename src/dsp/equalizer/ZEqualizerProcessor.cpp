/*
 * Builds the equalizer's filter sections and runs audio blocks through them. Initialize waits for
 * the lock and TryInitialize only tries it; both end in Rebuild, which re-initialises the base,
 * shares the lock with the band graph, builds the sections and records how many are active.
 * ProcessSamples reads that count and the sections without locking, and keeps per-channel section
 * states in step with the count.
 */
#include "dsp/equalizer/ZEqualizerProcessor.h"

#include <algorithm>
#include <cstring>

#include "dsp/kernels/ZFilterProcess.h"

namespace {
// Parallel sums work in pieces of this many samples on the stack.
constexpr int EqualizerPiece = 1024;
}  // namespace

template <char V>
void ZEqualizerProcessor<V>::Rebuild() {
  Base::Initialize();
  this->BandGraph.Lock = this->Lock;
  // The returned count, not the list size, says how many sections ProcessSamples runs.
  this->ActiveSectionCount = this->BuildSections(this->Sections);
  this->RepaintFlag = true;
}

template <char V>
void ZEqualizerProcessor<V>::Initialize() {
  if (this->SampleRate < 1.0) return;
  ZLockerT<1> lock(this->Lock, true, 1);
  // The list only grows here, to MaxSections entries, before the sections are built.
  if ((int)this->Sections.GetCount() < this->MaxSections()) this->Sections.SetCount(this->MaxSections(), 0);
  Rebuild();
}

template <char V>
bool ZEqualizerProcessor<V>::TryInitialize() noexcept {
  if (!this->NeedsInitialize()) return true;
  if (this->SampleRate < 1.0) return false;
  ZTryLocker lock(this->Lock, 1);
  if (!lock.IsHeld()) return false;
  // The flag is cleared before the rebuild, so a change that sets it again meanwhile brings
  // another rebuild; a throw puts it back.
  this->ReinitializeFlag.store(false, std::memory_order_release);
  try {
    Rebuild();
  } catch (...) {
    // A section design that fails leaves the sections for the next try.
    this->ReinitializeFlag.store(true, std::memory_order_release);
    return false;
  }
  return true;
}

template <char V>
void ZEqualizerProcessor<V>::ProcessSamples(int channel, State& state, const float* input, float* output,
                                           int count) noexcept {
  if (count <= 0) return;
  // Exactly one state per active section: new ones start silent, dropped
  // ones are silenced for when they come back.
  int active = this->ActiveSectionCount;
  // Example: active going from 5 to 3, or from 3 to 5, resets states 3 and 4.
  if (state.Sections.GetCount() < active) active = state.Sections.GetCount();
  if (active != state.ActiveStates) {
    const int from = std::min(active, int(state.ActiveStates));
    const int to = std::max(active, int(state.ActiveStates));
    for (int i = from; i < to; ++i) state.Sections[i] = ZFilterState();
    state.ActiveStates = active;
  }
  const bool right = (channel & 1) != 0;
  auto on = [right](const ZEqualizerProcessorFilter::Filter& f) { return right ? f.Right : f.Left; };
  const float* current = input;
  if (active > 0 && this->BandsEnabled) {
    // Serial: section 0 reads input and the rest filter output in place. A section that is off for
    // this channel copies only when source differs from output, which happens only for section 0.
    if (!this->Parallel || this->CombinationMode == 0) {
      for (int i = 0; i < active; ++i) {
        ZEqualizerProcessorFilter::Filter& f = *this->Sections[i];
        const float* source = i == 0 ? input : output;
        if (on(f))
          ZFilterProcessSamplesFloatPtr(f.Section, state.Sections[i], source, output, count);
        else if (source != output)
          std::memcpy(output, source, size_t(count) * sizeof(float));
      }
    } else {
      // Parallel: each section filters the same input and the results are summed; mode 2 keeps the
      // plain sum, otherwise it is averaged, so 4 active sections scale by 0.25.
      const float scale = this->CombinationMode == 2 ? 1.0f : 1.0f / float(active);
      float sum[EqualizerPiece], work[EqualizerPiece];
      // Pieces of at most EqualizerPiece samples let the two stack buffers serve any count.
      for (int start = 0; start < count; start += EqualizerPiece) {
        const int k = std::min(EqualizerPiece, count - start);
        const float* in = input + start;
        for (int i = 0; i < active; ++i) {
          ZEqualizerProcessorFilter::Filter& f = *this->Sections[i];
          float* target = i == 0 ? sum : work;
          if (on(f))
            ZFilterProcessSamplesFloatPtr(f.Section, state.Sections[i], in, target, k);
          else
            std::memcpy(target, in, size_t(k) * sizeof(float));
          if (i > 0)
            for (int j = 0; j < k; ++j) sum[j] += work[j];
        }
        float* out = output + start;
        if (scale != 1.0f)
          for (int j = 0; j < k; ++j) out[j] = sum[j] * scale;
        else
          std::memcpy(out, sum, size_t(k) * sizeof(float));
      }
    }
    current = output;
  }
  if (this->HighPassOn) {
    ZFilterMultiProcessSamplesPtr(this->HighPass, state.HighPass, this->HighPassCount, current, output, count, 1);
    current = output;
  }
  // When neither the bands nor the cut filters wrote output, the input is copied through, so
  // output always holds the block.
  if (this->LowPassOn)
    ZFilterMultiProcessSamplesPtr(this->LowPass, state.LowPass, this->LowPassCount, current, output, count, 1);
  else if (current != output)
    std::memcpy(output, current, size_t(count) * sizeof(float));
}

template class ZEqualizerProcessor<(char)0>;
