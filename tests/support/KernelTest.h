#pragma once
// Helpers for kernel tests: the members this processor can run, random
// inputs and unaligned views.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "core/ZSystemInformation.h"

template <class F>
struct ZKernelMember {
  std::string name;
  F fn;
};

// The portable member always; the AVX2 and AVX-512 members (both AVX2 code)
// when the processor has AVX2.
template <class F>
std::vector<ZKernelMember<F>> ZRunnableMembers(F portable, F avx2, F avx512) {
  std::vector<ZKernelMember<F>> out{{"Default", portable}};
  if (ZSystemInformationBase::GetInstructionSet() >= 8) {
    out.push_back({"AVX2", avx2});
    out.push_back({"AVX512", avx512});
  }
  return out;
}

#define ZRUNNABLE_MEMBERS(Name) ZRunnableMembers(&Name##_Default, &Name##_AVX2, &Name##_AVX512)

// body(amd) as on an AMD processor and as on another: a few long loops of
// the vector members differ by vendor (they ask for lines ahead on AMD's).
// The real answer holds again afterwards.
template <class F>
void ZForEachVendor(F body) {
  for (bool amd : {false, true}) {
    ZSystemInformationBase::SetAMDForTesting(amd);
    body(amd);
  }
  ZSystemInformationBase::SetAMDForTesting(-1);
}

// body(name) as on each processor for which a vector member picks its own
// loop forms: another vendor's, AMD's before family 26 (Zen 3) and AMD's
// from 26 on (Zen 5). The real answers hold again afterwards.
template <class F>
void ZForEachProcessor(F body) {
  const struct {
    bool amd;
    int family;
    const char* name;
  } processors[] = {{false, 6, "other vendor"}, {true, 25, "AMD family 25"}, {true, 26, "AMD family 26"}};
  for (const auto& p : processors) {
    ZSystemInformationBase::SetAMDForTesting(p.amd);
    ZSystemInformationBase::SetFamilyForTesting(p.family);
    body(p.name);
  }
  ZSystemInformationBase::SetAMDForTesting(-1);
  ZSystemInformationBase::SetFamilyForTesting(-1);
}

// Sizes that reach the scalar loop, one vector, blocks and tails.
inline const std::vector<int>& ZKernelTestSizes() {
  static const std::vector<int> sizes{0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 255, 1000, 1027};
  return sizes;
}

template <class T>
std::vector<T> ZRandomVector(std::mt19937& rng, size_t n, double lo = -1.0, double hi = 1.0) {
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<T> v(n);
  for (auto& x : v) x = static_cast<T>(d(rng));
  return v;
}
