#pragma once
// Helpers shared by the float array kernel tests: members wrapped into one
// uniform call, and buffer comparison to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
