#pragma once
// ZRatioBlender: the weights with which a ratio 0..1 mixes two inputs (the
// main input and the side-chain), by one of eight laws. Plain value: any
// thread; never allocates.
#include "core/ZTypes.h"

class ZRatioBlender {
public:
  enum Type : int32 {
    Squared = 0,
    Linear,
    ConstantPower,
    Transition,
    Fade,
    FadeSmooth,
    Cut,
    CutSmooth,
  };
  // The names of the types, in order, as the ratio module lists them.
  static const char* const TypeNames[];

  int32 BlendType = Squared;

  // a (first input) and b (second) for ratio r; a type outside 0..7 leaves
  // both unchanged.
  void GetRatioValue(double r, float& a, float& b) const;
  // The same laws in single precision over count ratios: the ramp
  // start + i * step (accumulated in double), or the given ratios, which
  // serve as scratch and are overwritten. A type outside 0..7 leaves a and
  // b unchanged.
  void GetRatioValues(double start, double step, int count, float* a, float* b) const;
  void GetRatioValues(float* ratios, int count, float* a, float* b) const;
};
