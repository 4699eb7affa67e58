/*
 * Designs a fixed phase-shifting pair of all-pass chains from one row of a coefficient table, and
 * shapes samples with a weighted sum of Chebyshev polynomials. Initialize must run before the
 * owner reads the sections through GetFilter. ZHarmonicGenerator::Process works in fixed-size
 * pieces on stack scratch arrays and writes its result back over the input.
 */
#include "dsp/ZPhaseShifter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "core/ZString.h"
#include "dsp/kernels/ZArrayGain.h"

void ZPhaseShifter::Initialize(ZPhaseShifterCharacter::Enum character) {
  // Per character: (frequency, Q) of branch A's four sections, then branch B's.
  static const double coefs[ZPhaseShifterCharacter::Count][16] = {
      {11629.519168, 0.089854, 13678.52373, 0.282245, 10391.091572, 0.365443, 72.411621, 0.289566, 14284.124297,
       0.186869, 16529.744963, 0.106929, 15265.468762, 0.432385, 222.787805, 0.342432},
      {3653.41648, 0.581283, 14245.116716, 0.410442, 90.659485, 0.26767, 3269.131597, 0.781633, 5442.672761,
       0.558864, 18588.652068, 0.356319, 313.151032, 0.308785, 3217.662235, 0.936966},
      {3586.494248, 0.576997, 13956.144219, 0.407778, 88.003961, 0.278659, 3450.337761, 0.764502, 5114.922844,
       0.549216, 18717.670741, 0.344937, 296.397423, 0.332946, 3492.548474, 0.966604},
      {3841.563842, 0.573919, 13864.172427, 0.427956, 202.512405, 0.237361, 3045.122682, 0.791918, 4423.872157,
       0.555974, 18558.467804, 0.348683, 592.129864, 0.440726, 3797.800371, 0.986079},
  };
  // Checked before indexing coefs, so an out-of-range value throws instead of reading past the
  // table.
  if (int(character) < 0 || int(character) >= ZPhaseShifterCharacter::Count)
    throw ZException(ZStringT<60>(), ZStringT<60>("Invalid phase shifter character."),
                     ZException::CodeInvalidArgument);
  const double* row = coefs[character];
  // Section k of branch A takes row[2k] and row[2k+1]; branch B starts 8 floats later. For k = 3,
  // A reads row[6], row[7] and B reads row[14], row[15].
  for (int k = 0; k < Sections; ++k) {
    mPairs[k][0].Initialize(ZFilterType::AllPass, 0, row[2 * k], 44100, row[2 * k + 1]);
    mPairs[k][1].Initialize(ZFilterType::AllPass, 0, row[8 + 2 * k], 44100, row[8 + 2 * k + 1]);
  }
}

template <int N>
template <class T>
void ZHarmonicGenerator<N>::Process(const Settings& settings, T* samples, int count) {
  // The order is the highest index whose weight exceeds 1e-8 in magnitude, so trailing near-zero
  // weights cost no recurrence steps.
  int order = 0;
  for (int n = N; n >= 1; --n)
    if (std::fabs(settings.Weights[n - 1]) > 0.00000001) {
      order = n;
      break;
    }
  if (count <= 0) return;
  if (order == 0) {
    // With every weight treated as zero, the output is silence.
    std::memset(samples, 0, size_t(count) * sizeof(T));
    return;
  }
  const T drive = T(settings.Drive);
  // Order 1 is a plain gain and skips the clamp, so the input can exceed ±1 here.
  if (order == 1) {
    const T g = T(drive * T(settings.Weights[0]));
    for (int i = 0; i < count; ++i) samples[i] *= g;
    return;
  }
  // Pieces of at most Piece samples keep the stack bounded.
  constexpr int Piece = 1024;
  alignas(32) T x[Piece], out[Piece], previous[Piece], current[Piece];
  // For count = 2500, the pieces are 1024, 1024 and 452 samples.
  for (int done = 0; done < count; done += Piece) {
    const int n = std::min(Piece, count - done);
    T* s = samples + done;
    for (int i = 0; i < n; ++i) x[i] = drive * s[i];
    const T w1 = T(settings.Weights[0]);
    // The linear term uses the unclamped driven input; only the higher orders see the clamped
    // value.
    for (int i = 0; i < n; ++i) out[i] = w1 * x[i];
    ZArray_Limit_FloatPtr(x, x, n, T(-1), T(1));  // c
    // T1 = c, T2 = 2c c - 1, then T(k+1) = 2c T(k) - T(k-1).
    for (int i = 0; i < n; ++i) {
      previous[i] = x[i];
      current[i] = (x[i] + x[i]) * x[i] - T(1);
    }
    // At k = 2, current already holds T2; each later k takes one recurrence step.
    for (int k = 2; k <= order; ++k) {
      if (k > 2)
        for (int i = 0; i < n; ++i) {
          const T next = (x[i] + x[i]) * current[i] - previous[i];
          previous[i] = current[i];
          current[i] = next;
        }
      const T w = T(settings.Weights[k - 1]);
      if (k % 2 == 0) {
        // Shifted by the even order's value at 0 (T2(0) = -1, T4(0) = 1 ...).
        const T offset = (k / 2) % 2 ? T(1) : T(-1);
        // The input slice is free once x holds it: scratch for the shifted order.
        T* shifted = s;
        for (int i = 0; i < n; ++i) shifted[i] = current[i] + offset;
        ZArray_MultiplyAdd_FloatPtr(out, shifted, n, w);
      } else {
        ZArray_MultiplyAdd_FloatPtr(out, current, n, w);
      }
    }
    // The piece's result replaces the input slice.
    std::memcpy(s, out, size_t(n) * sizeof(T));
  }
}

// Explicit instantiation for five orders on float, matching the extern declaration.
template void ZHarmonicGenerator<5>::Process<float>(const ZHarmonicGenerator<5>::Settings&, float*, int);
