#pragma once
// ZPhaseShifter: two chains of four all-pass sections whose outputs stay a
// quarter period apart over most of the audio band (branch A lags branch B
// by 90 degrees). Owners run the sections themselves with the filter
// kernels, one ZFilterState per section and channel.
//
// ZHarmonicGenerator<N>: a waveshaper giving a weighted sum of the Chebyshev
// polynomials of orders 1 to N, so that a full-scale cosine yields the chosen
// mix of its harmonics; even orders are shifted so that silence stays silent.
//
// Threads: Initialize is the set-up path (throws ZException for an unknown
// character). Process runs on the processing thread, allocates nothing and
// never throws.
#include "dsp/ZFilter.h"

struct ZPhaseShifterCharacter {
  enum Enum : int32 { Character0 = 0, Character1, Character2, Character3 };
  static constexpr int Count = 4;
};

class ZPhaseShifter {
public:
  // Designs the eight sections at a fixed 44100 Hz, whatever the host rate.
  void Initialize(ZPhaseShifterCharacter::Enum character);

  // Section k of branch A (branch 0) or B (branch 1).
  ZFilter& GetFilter(int section, int branch) { return mPairs[section][branch]; }
  const ZFilter& GetFilter(int section, int branch) const { return mPairs[section][branch]; }

  static constexpr int Sections = 4;

private:
  ZFilter mPairs[Sections][2];
};

template <int N>
class ZHarmonicGenerator {
public:
  struct Settings {
    double Drive = 1.0;
    double Weights[N] = {};  // orders 1 .. N
  };

  // Shapes count samples in place; float arithmetic throughout.
  template <class T>
  static void Process(const Settings& settings, T* samples, int count);
};

extern template void ZHarmonicGenerator<5>::Process<float>(const Settings&, float*, int);
