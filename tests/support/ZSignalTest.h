#pragma once
// Test signals for the DSP tests.
#include <cstddef>
#include <random>
#include <vector>

// n values uniform in [-1, 1), the same for the same seed.
inline std::vector<float> ZTestNoise(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> x(static_cast<std::size_t>(n));
  for (float& v : x) v = value(random);
  return x;
}
