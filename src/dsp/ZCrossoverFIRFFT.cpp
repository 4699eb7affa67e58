#include "dsp/ZCrossoverFIRFFT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

int FIRCrossoverPowerOfTwo(int length) {
  if (length < 3) return length;
  int p = 1;
  while (p < length) p <<= 1;
  return p;
}

}  // namespace

void ZCrossoverFIRFFT<float>::SizeFilters(int bands) {
  while (Filters.GetCount() < bands) Filters.Add(new ZFIRFFT<float>());
  while (Filters.GetCount() > bands) Filters.Delete(Filters.GetCount() - 1, 0, 0);
  BandCount = bands;
}

void ZCrossoverFIRFFT<float>::InitializeByCrossover(int bands, ZCrossoverGeneralized& analog, int length) {
  if (bands < 2) return;
  SizeFilters(bands);
  const int taps = FIRCrossoverPowerOfTwo(length);
  ZCrossoverGeneralized::State* state = &mDesignState;
  mBuiltForm = 2;
  for (int b = 0; b < bands; ++b) {
    ZFIRFFT<float>& filter = *Filters[b];
    filter.SetTapCount(taps);
    filter.SetEffectiveLength(taps | 1);
    const int m = taps;
    float* h = filter.GetTaps();
    std::memset(h, 0, sizeof(float) * size_t(m));
    h[0] = 1.0f;
    state->Clear();
    analog.ProcessNoAP(*state, b, h, h, m);
    mDesign.SetSize(m);
    mDesign.Forward(h);
    // Zero phase: every complex bin becomes its magnitude; DC and Nyquist
    // keep their signed values.
    if (m >= 4)
      for (int k = 2; k < m; k += 2) {
        h[k] = float(std::sqrt(double(h[k]) * h[k] + double(h[k + 1]) * h[k + 1]));
        h[k + 1] = 0.0f;
      }
    mDesign.Inverse(h);
    // Causal, centred on tap m / 2.
    for (int i = 0; i < m / 2; ++i) std::swap(h[i], h[i + m / 2]);
    filter.InitializeFFT();
  }
}

void ZCrossoverFIRFFT<float>::Initialize(int bands, const double* frequencies, double rate, int length, bool hybrid) {
  if (bands < 2) return;
  SizeFilters(bands);
  mBuiltForm = 1;
  const int half = length / 2;
  const double fs = double(float(rate));
  for (int e = 0; e + 1 < bands; ++e) {
    const double f = double(float(frequencies[e]));
    Filters[e]->InitializeLowPass(f, fs, half, hybrid ? f : -1.0, 1);
  }
  ZFIRFFT<float>& last = *Filters[bands - 1];
  last.CopyFrom(*Filters[bands - 2]);
  last.Invert();
  // Middle bands, highest first while the lower neighbour still holds its
  // low-pass: LP_b times the complement of LP_(b-1), centred on length / 2.
  for (int b = bands - 2; b >= 1; --b) {
    Filters[b]->SetTapCount(length);
    Filters[b]->InitializeFFT();
    Filters[b]->MultiplyFFTWithInverse(*Filters[b - 1]);
  }
  // The outer bands move up by a quarter of the length to the same centre.
  for (ZFIRFFT<float>* filter : {&last, Filters[0]}) {
    const int designed = filter->GetTapCount();
    filter->SetTapCount(length);
    float* h = filter->GetTaps();
    const int shift = length / 4;
    std::memmove(h + shift, h, sizeof(float) * size_t(std::min(designed, length - shift)));
    std::memset(h, 0, sizeof(float) * size_t(shift));
    filter->InitializeFFT();
  }
}

bool ZCrossoverFIRFFT<float>::FitsWithoutAllocation(int bands, int length, bool byCrossover) const {
  if (bands < 2) return true;  // the builders do nothing
  if (mBuiltForm != (byCrossover ? 2 : 1) || BandCount != bands || Filters.GetCount() != bands) return false;
  for (const ZFIRFFT<float>* filter : Filters)
    if (filter->GetTapCount() != FIRCrossoverPowerOfTwo(length) || filter->GetFFTSize() != 2 * filter->GetTapCount())
      return false;
  return true;
}

int ZCrossoverFIRFFT<float>::GetLatency() const {
  if (Filters.GetCount() == 0) return 0;
  return (Filters[0]->GetTapCount() + Filters[0]->GetFFTSize()) / 2;
}

void ZCrossoverFIRFFT<float>::State::Prepare(const ZCrossoverFIRFFT& crossover, int count, bool reset) {
  const int bands = crossover.Filters.GetCount();
  Bands.SetCount(bands, 0);
  while (BlockSizes.GetCount() < Bands.GetCount()) BlockSizes.Add(-1);
  for (int b = 0; b < bands; ++b) {
    const int block = crossover.Filters[b]->GetBlockSize();
    if (reset || BlockSizes[b] != block) {
      Bands[b]->Prepare(*crossover.Filters[b], count);
      BlockSizes[b] = block;
    }
  }
}

void ZCrossoverFIRFFT<float>::State::Reset() {
  for (ZFIRFFT<float>::StateFFT* state : Bands) state->Reset();
}
