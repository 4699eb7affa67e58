#pragma once
// ZCrossoverFIRFFT: the linear-phase crossover. One FIR filter per band, all
// of the same length and centre, run by FFT block convolution, so every
// band is delayed alike and the bands add up to a delayed copy of the input.
// Built from the analog crossover's band magnitudes ("Analog LP") or from
// windowed-sinc low-passes at the crossover frequencies ("Linear-phase", and
// "Hybrid" with lengths that shrink as the frequency rises).
//
// Threads: the builders and State::Prepare are the set-up path. They
// allocate when the band count or the filter length changes; a rebuild with
// the same band count and length (other crossover frequencies) recomputes
// into the storage already made and allocates nothing (see
// FitsWithoutAllocation). Processing is each band filter's ProcessSamplesFFT
// with the channel's state of that band, on one thread at a time.
#include <memory>

#include "core/ZList.h"
#include "core/ZTypes.h"
#include "dsp/ZCrossoverGeneralized.h"
#include "dsp/ZFFT.h"
#include "dsp/ZFIR.h"

template <class T>
class ZCrossoverFIRFFT;

template <>
class ZCrossoverFIRFFT<float> {
public:
  // One channel's convolution states, one per band.
  class State {
  public:
    // States for the crossover's bands, each with room for blocks of up to
    // count samples; the states of a band whose filter kept its block size
    // keep their memory unless reset is asked.
    void Prepare(const ZCrossoverFIRFFT& crossover, int count, bool reset);
    void Reset();
    ZList<ZFIRFFT<float>::StateFFT, 0> Bands;
    ZStaticList<int32, 8> BlockSizes;
  };

  // Band filters with the magnitude responses of the analog bank's bands
  // (designed for bands), length rounded up to a power of two.
  void InitializeByCrossover(int bands, ZCrossoverGeneralized& analog, int length);
  // Windowed-sinc band filters at the bands - 1 frequencies (Hz), length a
  // power of two; hybrid shortens each low-pass by its frequency.
  void Initialize(int bands, const double* frequencies, double rate, int length, bool hybrid);
  // (taps + FFT size) / 2 of band 0: every band's delay.
  int GetLatency() const;
  // Whether a build for bands of length taps (a power of two) reuses the
  // filters made by the last build of the same form (byCrossover for
  // InitializeByCrossover) without allocating.
  bool FitsWithoutAllocation(int bands, int length, bool byCrossover) const;

  int32 BandCount = 0;
  ZList<ZFIRFFT<float>, 0> Filters;

private:
  void SizeFilters(int bands);
  ZFFT<float> mDesign;
  // The analog bank's memory while its band responses are measured.
  ZCrossoverGeneralized::State mDesignState;
  // The form of the last build: 0 none, 1 windowed sinc, 2 from the analog
  // bank.
  int32 mBuiltForm = 0;
};
