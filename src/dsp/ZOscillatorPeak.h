#pragma once
// The largest magnitude of an array, with independent partial maxima so the
// comparisons pipeline (a single running maximum waits on every compare).
// NaN elements are passed over. No allocation; any thread.
#include <cmath>

inline float ZOscillatorPeak(const float* data, int count) {
  float m[8] = {};
  int i = 0;
  for (; i + 8 <= count; i += 8)
    for (int k = 0; k < 8; ++k) {
      const float a = std::fabs(data[i + k]);
      m[k] = a > m[k] ? a : m[k];
    }
  for (; i < count; ++i) {
    const float a = std::fabs(data[i]);
    m[0] = a > m[0] ? a : m[0];
  }
  float peak = 0;
  for (float v : m) peak = v > peak ? v : peak;
  return peak;
}
