#pragma once
// Helpers shared by the float array kernel tests: members wrapped into one
// uniform call, and buffer comparison to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "support/KernelTest.h"

// Every member of a kernel as a uniform call: adapt(fn) wraps one member
// pointer with the test's scalars bound.
template <class Call, class Fn, class Adapt>
std::vector<ZKernelMember<Call>> ZBindMembers(std::vector<ZKernelMember<Fn>> members, Adapt adapt) {
  std::vector<ZKernelMember<Call>> out;
  for (auto& m : members) out.push_back({m.name, adapt(m.fn)});
  return out;
}

// Equal to the bit (so -0 differs from 0), or with `relTolerance` > 0
// within that fraction of max(1, |want|).
inline ::testing::AssertionResult ZSameBuffer(const std::vector<float>& got, const std::vector<float>& want,
                                              float relTolerance = 0.0f) {
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::memcmp(&got[i], &want[i], sizeof(float)) == 0) continue;
    if (relTolerance > 0.0f && std::fabs(got[i] - want[i]) <= relTolerance * std::fmax(1.0f, std::fabs(want[i])))
      continue;
    return ::testing::AssertionFailure() << "element " << i << ": " << got[i] << " vs " << want[i];
  }
  return ::testing::AssertionSuccess();
}

// A kernel of up to two destinations and two sources over n elements, as
// one call (a kernel of one destination or source ignores the second).
using ZArrayPairCall = std::function<void(float* dst1, float* dst2, const float* src1, const float* src2, int n)>;

// Counts where the 8-lane members change how they load: every element of one
// call over n elements, the arrays `offset` floats past a 64-byte boundary,
// is the one a call over that element alone gives, to the bit, and nothing
// past the range is written.
inline ::testing::AssertionResult ZAgreesWithSingleElements(const ZArrayPairCall& call, int n, int offset) {
  std::mt19937 rng(static_cast<unsigned>(n * 8 + offset));
  const size_t size = size_t(n) + 32;
  std::vector<float> storage[6];
  float* arrays[6];
  for (int k = 0; k < 6; ++k) {
    storage[k] = ZRandomVector<float>(rng, size, -2.0, 2.0);
    const auto base = (reinterpret_cast<uintptr_t>(storage[k].data()) + 63) & ~uintptr_t(63);
    arrays[k] = reinterpret_cast<float*>(base) + offset;
  }
  float *whole1 = arrays[0], *whole2 = arrays[1], *single1 = arrays[2], *single2 = arrays[3];
  const float *src1 = arrays[4], *src2 = arrays[5];
  for (float* d : {whole1, whole2, single1, single2}) std::fill(d, d + n + 8, -7.0f);
  call(whole1, whole2, src1, src2, n);
  for (int i = 0; i < n; ++i) call(single1 + i, single2 + i, src1 + i, src2 + i, 1);
  for (const auto& [got, want] : {std::pair{whole1, single1}, std::pair{whole2, single2}})
    for (int i = 0; i < n + 8; ++i)
      if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0)
        return ::testing::AssertionFailure() << "n " << n << " offset " << offset << " destination "
                                             << (got == whole1 ? 1 : 2) << " element " << i << ": " << got[i]
                                             << " vs " << want[i];
  return ::testing::AssertionSuccess();
}
