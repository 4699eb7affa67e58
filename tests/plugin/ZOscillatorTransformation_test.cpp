/*
 * Checks how ZOscillatorTransformation::ProcessSamplesByIndices picks a kernel for a
 * transformation type, and that the real kernels allocate nothing. The fixture saves every pointer
 * in ZOscTransformPtrs and both table-read pointers, then points them at spies that write the slot
 * they stand for and their arguments into the shared `seen` record. TearDown puts the saved
 * pointers back, so tests outside the fixture run the real kernels again. Types 1 to 29 should
 * reach the transformation slots unchanged, type 0 one of the two reads, and any other type
 * nothing.
 */
#include "plugin/ZOscillatorTransformation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "dsp/kernels/ZOscillatorKernels.h"
#include "support/ZAllocationCount.h"

namespace ZOscillatorTransformationTests {

// Each transformation slot replaced by a spy that records its slot and
// arguments; the reads by positions too.
struct Seen {
  int slot = -1;
  int calls = 0;
  const float* out = nullptr;
  const float* positions = nullptr;
  const float* amounts = nullptr;
  int shift = 0, count = 0;
  char cubic = 0;
};
// Each spy overwrites this whole record and keeps only the running call count, so after a call it
// shows the last kernel reached; SetUp resets it to a slot of -1 and zero calls.
Seen seen;

// The slot is a template argument, so every pointer gets its own function and the record tells
// which pointer was followed.
template <int Slot>
void Spy(const ZOscillatorInterpolator&, float* out, const float* positions, const float* amounts, int shift,
         int count, char cubic) {
  seen = {Slot, seen.calls + 1, out, positions, amounts, shift, count, cubic};
}
template <int Slot>
void ReadSpy(const ZOscillatorInterpolator&, float* out, const float* positions, int count) {
  // Reads take no amounts or shift, so those fields are recorded as null and zero.
  seen = {Slot, seen.calls + 1, out, positions, nullptr, 0, count, 0};
}

struct ZOscillatorTransformationSpies : ::testing::Test {
  std::vector<ZOscTransformFn> saved;
  decltype(ZOsc_GetFrom01ByIndicesPtr) savedLinear = ZOsc_GetFrom01ByIndicesPtr;
  decltype(ZOsc_GetFrom01CubicByIndicesPtr) savedCubic = ZOsc_GetFrom01CubicByIndicesPtr;

  template <size_t... I>
  void Install(std::index_sequence<I...>) {
    ((*ZOscTransformPtrs[I] = &Spy<int(I) + 5>), ...);
  }
  void SetUp() override {
    // The originals are saved before any pointer is replaced; TearDown restores them by index from
    // this vector.
    for (ZOscTransformFn* p : ZOscTransformPtrs) saved.push_back(*p);
    Install(std::make_index_sequence<ZOscTransformTypeCount>());
    ZOsc_GetFrom01ByIndicesPtr = &ReadSpy<0>;
    ZOsc_GetFrom01CubicByIndicesPtr = &ReadSpy<1>;
    seen = {};
  }
  void TearDown() override {
    for (int i = 0; i < ZOscTransformTypeCount; ++i) *ZOscTransformPtrs[i] = saved[i];
    ZOsc_GetFrom01ByIndicesPtr = savedLinear;
    ZOsc_GetFrom01CubicByIndicesPtr = savedCubic;
  }
};

TEST_F(ZOscillatorTransformationSpies, TypesReachTheirSlotsWithTheArgumentsUnchanged) {
  ZOscillatorInterpolator interpolator;
  float out[3], positions[3], amounts[1];
  for (int type = 1; type <= 29; ++type) {
    ZOscillatorTransformation::ProcessSamplesByIndices(interpolator, type, out, positions, amounts, 30, 3, 1);
    // Type t uses transformation slot t - 1; for example type 1 reaches slot 0, which records 5,
    // and type 29 records 33.
    EXPECT_EQ(seen.slot, 5 + type - 1);
    EXPECT_EQ(seen.out, out);
    EXPECT_EQ(seen.positions, positions);
    EXPECT_EQ(seen.amounts, amounts);
    EXPECT_EQ(seen.shift, 30);
    EXPECT_EQ(seen.count, 3);
    EXPECT_EQ(seen.cubic, 1);
  }
  // 29 calls in all means every type from 1 to 29 called exactly one kernel.
  EXPECT_EQ(seen.calls, 29);
  for (char cubic : {0, 1}) {
    // Type 0 with cubic 0 takes the linear read (recorded 0) and with cubic 1 the cubic read
    // (recorded 1); amounts and shift are not passed on.
    ZOscillatorTransformation::ProcessSamplesByIndices(interpolator, 0, out, positions, amounts, 0, 3, cubic);
    EXPECT_EQ(seen.slot, cubic ? 1 : 0);
    EXPECT_EQ(seen.positions, positions);
  }
}

TEST_F(ZOscillatorTransformationSpies, OtherTypesCallNothing) {
  ZOscillatorInterpolator interpolator;
  float out[3] = {4, 4, 4}, positions[3] = {0, 0.5f, 0.75f}, amounts[1] = {0.5f};
  // Types past 29 and negative ones reach no kernel and leave the output as it was: all three
  // samples stay 4.
  for (int type : {30, -1, 1000, -1000}) {
    ZOscillatorTransformation::ProcessSamplesByIndices(interpolator, type, out, positions, amounts, 30, 3, 1);
  }
  EXPECT_EQ(seen.calls, 0);
  for (float v : out) EXPECT_EQ(v, 4.0f);
}

// The real kernels: type 0 with cubic is the cubic read.
TEST(ZOscillatorTransformation, PlainCubicReadIsTheCubicKernel) {
  std::vector<float> table(8195);
  // The table holds fixed values between -1 and 1, so both runs read the same data.
  for (int k = 0; k < 8195; ++k) table[k] = static_cast<float>((k * 37) % 101) / 50.0f - 1.0f;
  ZOscillatorInterpolator interpolator;
  interpolator.Table = table.data() + 1;
  std::vector<float> positions(77), want(77), got(77);
  for (int i = 0; i < 77; ++i) positions[i] = static_cast<float>(i) / 77.0f;
  ZOsc_GetFrom01CubicByIndicesPtr(interpolator, want.data(), positions.data(), 77);
  ZOscillatorTransformation::ProcessSamplesByIndices(interpolator, 0, got.data(), positions.data(), nullptr, 0, 77,
                                                     1);
  // memcmp asks for identical bits, not values within a tolerance.
  EXPECT_EQ(0, std::memcmp(want.data(), got.data(), sizeof(float) * 77));
}

// Every type through the real kernels, chosen on a first call: the
// transformations allocate nothing, as on the audio thread.
TEST(ZOscillatorTransformation, EveryTypeRunsWithoutAllocating) {
  std::vector<float> table(8195, 0.25f), positions(600), amounts(600, 0.4f), out(600);
  for (int i = 0; i < 600; ++i) positions[i] = static_cast<float>(i) / 600.0f;
  ZOscillatorInterpolator interpolator;
  interpolator.Table = table.data() + 1;
  // The first pass lets any first-call choice of kernels happen; only the second pass is measured
  // for allocations.
  for (int pass = 0; pass < 2; ++pass) {
    const long long before = ZTestThreadAllocations();
    // Runs type 0 and each type up to ZOscTransformTypeCount, with both the linear and the cubic
    // read.
    for (int type = 0; type <= ZOscTransformTypeCount; ++type)
      for (char cubic : {0, 1})
        ZOscillatorTransformation::ProcessSamplesByIndices(interpolator, type, out.data(), positions.data(),
                                                           amounts.data(), 0, 600, cubic);
    if (pass == 1) {
      EXPECT_EQ(ZTestThreadAllocations(), before);
    }
  }
}

}  // namespace ZOscillatorTransformationTests
