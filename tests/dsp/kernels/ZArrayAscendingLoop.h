#pragma once
// Overlap checks of the element-wise kernels: whatever the overlap, a call
// must give the plain ascending loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Runs call(memory, 0, n) over a memory block and, on a copy of it,
// call(memory, i, 1) for each i in turn: the plain ascending loop, provided
// call(memory, i, c) sets up the arrays of elements i .. i + c - 1 (and, for a
// ramp, the ramp's value at i). Both must agree to the bit.
template <class Call>
void ExpectAscendingLoop(std::vector<float> mem, int n, Call call, const std::string& what) {
  std::vector<float> ref = mem;
  call(mem.data(), 0, n);
  for (int i = 0; i < n; ++i) call(ref.data(), i, 1);
  ASSERT_EQ(0, std::memcmp(mem.data(), ref.data(), mem.size() * sizeof(float))) << what;
}
