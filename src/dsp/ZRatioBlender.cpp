/*
 * Computes a pair of mixing weights from a ratio, either one value at a time in double or over
 * arrays in float, switching on BlendType. Both paths apply the same laws: the scalar path writes
 * the four sine laws out, and the array path folds them into one helper.
 */
#include "dsp/ZRatioBlender.h"

#include <algorithm>
#include <cmath>

// The names follow the Type order and end with nullptr for callers that walk the list.
const char* const ZRatioBlender::TypeNames[] = {"Squared", "Linear",      "Constant power", "Transition",
                                                "Fade",    "Fade smooth", "Cut",            "Cut smooth", nullptr};

void ZRatioBlender::GetRatioValue(double r, float& a, float& b) const {
  constexpr double Pi = 3.141592653589793;
  constexpr double HalfPi = Pi / 2;
  double x, y;
  switch (BlendType) {
    case Squared:
      x = r * r;
      y = (1 - r) * (1 - r);
      break;
    case Linear:
      x = r;
      y = 1 - r;
      break;
    // At r 0.5 both weights are sin(pi/4), about 0.707, so their squares sum to 1.
    case ConstantPower:
      x = std::sin(r * HalfPi);
      y = std::cos(r * HalfPi);
      break;
    case Transition:
      // Both weights are 1 at the middle; r 0.25 gives a 0.5 and b 1.
      x = std::min(2 * r, 1.0);
      y = std::min(2 - 2 * r, 1.0);
      break;
    case Fade:
      // The min caps each argument at pi/2, so a reaches 1 at r 0.5 and b stays 1 until then; at r
      // 0.25, a is about 0.707.
      x = std::sin(std::min(Pi * r, HalfPi));
      y = std::sin(std::min(Pi - Pi * r, HalfPi));
      break;
    case FadeSmooth:
      // 4.71238898038469 is 2 pi minus pi/2, the batch form p - p * x - pi/2 with p 2 pi. r 0
      // gives a 0 and b 1; r 0.5 gives both 1.
      x = 0.5 + 0.5 * std::sin(std::min(2 * Pi * r - HalfPi, HalfPi));
      y = 0.5 + 0.5 * std::sin(std::min(4.71238898038469 - 2 * Pi * r, HalfPi));
      break;
    case Cut:
      x = std::sin(std::min(2 * Pi * r, HalfPi));
      y = std::sin(std::min(2 * Pi - 2 * Pi * r, HalfPi));
      break;
    case CutSmooth:
      x = 0.5 + 0.5 * std::sin(std::min(4 * Pi * r - HalfPi, HalfPi));
      // Likewise 10.995574287564276 is 4 pi minus pi/2; both weights are 1 while r lies between
      // 0.25 and 0.75.
      y = 0.5 + 0.5 * std::sin(std::min(10.995574287564276 - 4 * Pi * r, HalfPi));
      break;
    default:
      // An unknown type returns before the writes, leaving a and b as the caller had them.
      return;
  }
  a = float(x);
  b = float(y);
}

void ZRatioBlender::GetRatioValues(double start, double step, int count, float* a, float* b) const {
  if (count <= 0) return;
  // The ramp goes into a and is read back from there.
  double x = start;
  // Each ratio comes from the double accumulator before it is rounded to float, so rounding does
  // not build up along the ramp.
  for (int i = 0; i < count; ++i, x += step) a[i] = float(x);
  // Working in place is fine, since every law reads ratios[i] before it writes a[i].
  GetRatioValues(a, count, a, b);
}

void ZRatioBlender::GetRatioValues(float* ratios, int count, float* a, float* b) const {
  constexpr float Pi = 3.1415927f, TwoPi = 6.2831855f, FourPi = 12.566371f, HalfPi = 1.5707964f;
  // The range check lets an unknown type leave a and b untouched, as in the scalar form.
  if (count <= 0 || BlendType < Squared || BlendType > CutSmooth) return;
  // Sine laws: the arguments p * x for a and p - p * x for b, lowered by
  // pi/2 for the smooth forms, clamped from above at pi/2, then their sines
  // (halved and raised for the smooth forms).
  auto sines = [&](float p, bool smooth) {
    for (int i = 0; i < count; ++i) {
      float u = p * ratios[i], v = p - p * ratios[i];
      if (smooth) {
        u -= HalfPi;
        v -= HalfPi;
      }
      float sa = std::sin(std::min(u, HalfPi)), sb = std::sin(std::min(v, HalfPi));
      if (smooth) {
        sa = sa * 0.5f + 0.5f;
        sb = sb * 0.5f + 0.5f;
      }
      a[i] = sa;
      b[i] = sb;
    }
  };
  switch (BlendType) {
    case Squared:
      for (int i = 0; i < count; ++i) {
        const float x = ratios[i], y = 1.0f - x;
        a[i] = x * x;
        b[i] = y * y;
      }
      break;
    case Linear:
      for (int i = 0; i < count; ++i) {
        const float x = ratios[i];
        a[i] = x;
        b[i] = 1.0f - x;
      }
      break;
    case ConstantPower:
      for (int i = 0; i < count; ++i) {
        const float x = ratios[i] * HalfPi;
        a[i] = std::sin(x);
        b[i] = std::cos(x);
      }
      break;
    case Transition:
      for (int i = 0; i < count; ++i) {
        const float x = ratios[i];
        a[i] = std::min(2.0f * x, 1.0f);
        b[i] = std::min(2.0f - 2.0f * x, 1.0f);
      }
      break;
    case Fade:
      sines(Pi, false);
      break;
    case Cut:
      sines(TwoPi, false);
      break;
    case FadeSmooth:
      sines(TwoPi, true);
      break;
    case CutSmooth:
      sines(FourPi, true);
      break;
    default:
      break;
  }
}
