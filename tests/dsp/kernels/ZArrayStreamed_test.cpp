// Long arrays take the vector members' own streamed loops (on AMD's
// processors, loads asking for their lines ahead; elsewhere, stores whose
// lines are asked for ahead). An element-wise kernel gives the same result
// however a call is cut, so a long call must equal the same call in pieces
// short of those loops, to the bit, and write nothing outside its arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dsp/kernels/ZArrayCombine.h"
#include "dsp/kernels/ZArrayPanorama.h"
#include "dsp/kernels/ZArraySplit.h"
#include "dsp/kernels/ZArrayStereo.h"
#include "support/KernelTest.h"

namespace {

constexpr int kStreamedLong = 131072 + 37;  // past the longest call kept in the cache's loops
constexpr int kStreamedPiece = 4000;         // every piece short of all streamed loops (even: pairs)
constexpr int kStreamedGuard = 64;
constexpr float kStreamedUntouched = 0.375f;

// Two destinations and three sources, each placed `offset` floats past a
// 64-byte boundary with guards around it.
struct StreamedArrays {
  StreamedArrays(int offset, std::mt19937& rng) {
    start = kStreamedGuard + offset;
    for (auto* v : {&out1, &out2, &in1, &in2, &in3})
      v->assign(size_t(kStreamedLong + 2 * kStreamedGuard + 16), kStreamedUntouched);
    // The sources by their placed elements, so that every placement reads
    // the same values.
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (auto* v : {&in1, &in2, &in3}) {
      float* p = Placed(*v);
      for (int i = -kStreamedGuard; i < kStreamedLong + kStreamedGuard; ++i) p[i] = value(rng);
    }
  }
  float* O1() { return Placed(out1); }
  float* O2() { return Placed(out2); }
  const float* I1() { return Placed(in1); }
  const float* I2() { return Placed(in2); }
  const float* I3() { return Placed(in3); }

  std::vector<float> out1, out2, in1, in2, in3;
  size_t start = 0;

private:
  float* Placed(std::vector<float>& v) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(v.data());
    return v.data() + (64 - at % 64) % 64 / sizeof(float) + start;
  }
};

// One member called on elements [from, from + n) of the arrays.
using StreamedCall = std::function<void(StreamedArrays&, ptrdiff_t from, int n)>;
struct StreamedCase {
  std::string name;
  StreamedCall call;
};

template <class F, class G>
void AddStreamed(std::vector<StreamedCase>& cases, const char* kernel, const std::vector<ZKernelMember<F>>& members, G bind) {
  for (const auto& m : members) cases.push_back({std::string(kernel) + " " + m.name, bind(m.fn)});
}

std::vector<StreamedCase> StreamedCases() {
  std::vector<StreamedCase> cases;
  using Stereo = void (*)(float*, float*, const float*, const float*, int);
  const auto stereo = [](Stereo f) {
    return [f](StreamedArrays& a, ptrdiff_t k, int n) { f(a.O1() + k, a.O2() + k, a.I1() + k, a.I2() + k, n); };
  };
  AddStreamed(cases, "LRtoMS", ZRUNNABLE_MEMBERS(ZArray_LRtoMS_Float), stereo);
  AddStreamed(cases, "MStoLR", ZRUNNABLE_MEMBERS(ZArray_MStoLR_Float), stereo);
  AddStreamed(cases, "MultiplyArrays2Dst", ZRUNNABLE_MEMBERS(ZArray_MultiplyArrays2Dst_Float), stereo);
  AddStreamed(cases, "StereoControl", ZRUNNABLE_MEMBERS(ZArray_StereoControl_Float), [](auto f) {
    return [f](StreamedArrays& a, ptrdiff_t k, int n) { f(a.O1() + k, a.O2() + k, a.I1() + k, a.I2() + k, n, 0.7f, 1); };
  });
  AddStreamed(cases, "MultiplyArraysMul", ZRUNNABLE_MEMBERS(ZArray_MultiplyArraysMul_Float), [](auto f) {
    return [f](StreamedArrays& a, ptrdiff_t k, int n) { f(a.O1() + k, a.I1() + k, a.I2() + k, n, 0.5f); };
  });
  AddStreamed(cases, "Combine", ZRUNNABLE_MEMBERS(ZArray_Combine_Float), [](auto f) {
    return [f](StreamedArrays& a, ptrdiff_t k, int n) { f(a.O1() + k, a.I1() + k, a.I2() + k, n, 0.5f, -0.25f); };
  });
  // Mixes into its destination: both calls start from the same one.
  AddStreamed(cases, "CombineI", ZRUNNABLE_MEMBERS(ZArray_CombineI_Float), [](auto f) {
    return [f](StreamedArrays& a, ptrdiff_t k, int n) { f(a.O1() + k, a.I1() + k, n, 0.5f, 0.5f); };
  });
  AddStreamed(cases, "DryWet", ZRUNNABLE_MEMBERS(ZArray_DryWet_Float), [](auto f) {
    return [f](StreamedArrays& a, ptrdiff_t k, int n) { f(a.O1() + k, a.I1() + k, a.I2() + k, n, a.I3() + k); };
  });
  AddStreamed(cases, "Panorama", ZRUNNABLE_MEMBERS(ZArray_Panorama_Float), [](auto f) {
    return [f](StreamedArrays& a, ptrdiff_t k, int n) {
      f(a.O1() + k, a.O2() + k, a.I1() + k, a.I2() + k, n, 0.8f, 0.3f, 0, nullptr);
    };
  });
  AddStreamed(cases, "Multiply2Dst", ZRUNNABLE_MEMBERS(ZArray_Multiply2Dst_Float), [](auto f) {
    return [f](StreamedArrays& a, ptrdiff_t k, int n) { f(a.O1() + k, a.O2() + k, a.I1() + k, n, 0.75f); };
  });
  // Pairs from the source: piece k writes from pair k / 2 (pieces start at
  // even elements).
  AddStreamed(cases, "Split", ZRUNNABLE_MEMBERS(ZArray_Split_Float), [](auto f) {
    return [f](StreamedArrays& a, ptrdiff_t k, int n) { f(a.O1() + k / 2, a.O2() + k / 2, a.I1() + k, n); };
  });
  return cases;
}

TEST(ZArrayStreamed, LongCallsEqualTheSameCallsInPieces) {
  ZForEachVendor([](bool amd) {
    const char* const vendor = amd ? " (AMD)" : "";
    for (const StreamedCase& c : StreamedCases()) {
      for (int offset : {0, 1, 4}) {
        std::mt19937 rng(7);
        StreamedArrays whole(offset, rng);
        rng.seed(7);
        StreamedArrays pieces(offset, rng);
        c.call(whole, 0, kStreamedLong);
        for (int k = 0; k < kStreamedLong; k += kStreamedPiece)
          c.call(pieces, k, std::min(kStreamedPiece, kStreamedLong - k));
        for (auto [got, want] : {std::pair(whole.O1(), pieces.O1()), std::pair(whole.O2(), pieces.O2())}) {
          EXPECT_EQ(std::memcmp(got, want, size_t(kStreamedLong) * sizeof(float)), 0) << c.name << vendor << " offset " << offset;
          // Nothing outside the arrays.
          for (int i = 1; i <= kStreamedGuard; ++i) {
            ASSERT_EQ(got[-i], kStreamedUntouched) << c.name << vendor << " offset " << offset << " before";
            ASSERT_EQ(got[kStreamedLong - 1 + i], kStreamedUntouched) << c.name << vendor << " offset " << offset << " after";
          }
        }
      }
    }
  });
}

} // namespace
