/*
 * Checks a saturation shaper against itself. The per-sample routine ProcessSample sets the
 * reference laws: soft, clip and folder modes, a knee threshold with its Normalization, even
 * harmonics, dry/wet, and an antialiased form that needs a ZSaturationState carried from sample to
 * sample. Block kernels picked by ZGetSaturationProcessSamplesFn from flag characters and a mode
 * must follow that routine in every runnable build, for every count and in place. Ramped and
 * multichannel entry points must come back to the same per-sample results.
 */
#include "dsp/ZSaturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/kernels/ZSaturationProcess.h"
#include "gui/style/ZWindowsModule.h"
#include "support/KernelTest.h"
#include "support/ZSignalTest.h"

namespace ZSaturationTests {

using Select = ZSaturationProcessSamplesFnType (*)(char, char, char, int);

// Builds a shaper through Initialize, so flags such as Antialiasing are derived just as they are
// in use.
ZSaturation Made(int mode, double threshold = 0, bool normalize = true, bool antialiasing = false) {
  ZSaturation s;
  s.Initialize(mode, threshold, normalize, antialiasing);
  return s;
}

// Each call gets a fresh state, so antialiased modes see no earlier sample and the results of
// separate calls never depend on their order.
float One(const ZSaturation& s, float x) {
  ZSaturationState state;
  return s.ProcessSample(state, x);
}

TEST(ZSaturation, TellingValuesOfThePerSampleRoutine) {
  const ZSaturation soft = Made(ZSaturationMode::Soft1);
  // Exact equality: the Default per-sample law gives this value bit for bit, and the law is
  // odd-symmetric.
  EXPECT_EQ(One(soft, 0.5f), 0.70710677f);
  EXPECT_EQ(One(soft, -0.5f), -0.70710677f);
  EXPECT_NEAR(One(soft, 0.999f), 0.99999875f, 1e-7f);
  EXPECT_EQ(One(soft, 1.0f), 1.0f);
  EXPECT_EQ(One(soft, 2.0f), 1.0f);

  // With a threshold of 0.25, inputs below the knee are scaled linearly by Normalization. The
  // curve is continuous across the knee and reaches 1 at full scale.
  const ZSaturation knee = Made(ZSaturationMode::Soft1, 0.25);
  EXPECT_NEAR(knee.Normalization, 1.37464f, 1e-5f);
  EXPECT_NEAR(One(knee, 0.2f), 0.2f * 1.37464f, 1e-5f);
  EXPECT_NEAR(One(knee, 0.25f - 1e-6f), One(knee, 0.25f + 1e-6f), 1e-5f);
  EXPECT_NEAR(One(knee, 1.0f - 1e-6f), 1.0f, 1e-5f);
  EXPECT_EQ(One(knee, 1.0f), 1.0f);

  // A weight of 1 on the even term makes the curve asymmetric: 0.5 rises to about 0.75 and -0.5
  // only to about -0.664.
  ZSaturation even = Made(ZSaturationMode::Soft1);
  even.EvenHarmonics = 1;
  EXPECT_NEAR(One(even, 0.5f), 0.75f, 1e-4f);
  EXPECT_NEAR(One(even, -0.5f), -0.66421f, 1e-5f);
  even.DryWet = 0;
  // DryWet 0 must hand back the input exactly, even above full scale.
  for (float x : {0.3f, -0.9f, 1.7f}) EXPECT_EQ(One(even, x), x);

  // The folder maps 1.5 onto the result for 0.5, 2.0 onto 0, and is odd-symmetric. A huge input
  // must still fold to 0.
  const ZSaturation folder = Made(ZSaturationMode::Folder1);
  EXPECT_NEAR(One(folder, 1.5f), One(folder, 0.5f), 1e-7f);
  EXPECT_EQ(One(folder, 2.0f), 0.0f);
  EXPECT_EQ(One(folder, -2.5f), -One(folder, 2.5f));
  EXPECT_EQ(One(folder, 3e9f), 0.0f);  // beyond 2^31: no undefined conversion

  EXPECT_NEAR(One(Made(ZSaturationMode::Clip2), 0.5f), 0.928571f, 1e-6f);
  EXPECT_NEAR(One(Made(ZSaturationMode::Clip2), 1.0f), 1.0f, 1e-6f);
  const ZSaturation hard = Made(ZSaturationMode::Soft2, 1.0);
  EXPECT_EQ(One(hard, 0.4f), 0.4f);
  EXPECT_EQ(One(hard, 3.0f), 1.0f);

  // Modes 9, 12 and -1 are outside the known range and pass the input through untouched. That
  // holds even with dry/wet and even harmonics set, and both through the routine and through
  // ProcessSamplesFn.
  for (int mode : {9, 12, -1}) {
    ZSaturation off = Made(mode);
    off.DryWet = 0.5f;
    off.EvenHarmonics = 1;
    EXPECT_EQ(One(off, 0.7f), 0.7f);
    float buffer[3] = {1, 2, 3};
    ZSaturationState state;
    off.ProcessSamplesFn(off, state, buffer, buffer, 3);
    EXPECT_EQ(buffer[2], 3.0f);
  }
}

// Antialiasing is set only when the mode allows it, the threshold is 0 and the global
// ZWindows::SaturationAntialiasing switch is on. The switch is restored at the end so later tests
// see the default.
TEST(ZSaturation, AntialiasedFormAndItsConditions) {
  ZSaturation aa = Made(ZSaturationMode::Soft1, 0, true, true);
  EXPECT_TRUE(aa.Antialiasing);
  ZSaturationState state;
  EXPECT_EQ(aa.ProcessSample(state, 0.0f), 0.0f);
  // The state last saw 0, so 0.5 gives 0.37292, not the plain curve value. Feeding 0.5 again
  // repeats the stored LastOutput, which covers the constant-input branch.
  EXPECT_NEAR(aa.ProcessSoft1AA(state, 0.5f), 0.37292, 1e-5);
  const double value = state.LastOutput;
  EXPECT_EQ(aa.ProcessSoft1AA(state, 0.5f), float(value));  // a constant repeats the value
  EXPECT_FALSE(Made(ZSaturationMode::Soft1, 0.01, true, true).Antialiasing);
  EXPECT_FALSE(Made(ZSaturationMode::Folder1, 0, true, true).Antialiasing);
  ZWindows::SaturationAntialiasing = false;
  EXPECT_FALSE(Made(ZSaturationMode::Soft1, 0, true, true).Antialiasing);
  ZWindows::SaturationAntialiasing = true;

  // A repeated Initialize changes nothing, nor does a threshold within 1e-10.
  ZSaturation s = Made(ZSaturationMode::Clip1, 0.3);
  // InputScale is changed by hand to detect whether Initialize recomputes anything.
  s.InputScale = 7;
  s.Initialize(ZSaturationMode::Clip1, 0.3, true, false);
  // The threshold differs from the stored float by only 1e-12, within the 1e-10 tolerance, so this
  // counts as the same setup.
  s.Initialize(ZSaturationMode::Clip1, double(float(0.3)) + 1e-12, true, false);
  EXPECT_EQ(s.InputScale, 7.0f);
}

// Every build's kernel for every mode and flag set against the per-sample
// routine; counts that reach the lanes and the tails; in place.
TEST(ZSaturation, BlockKernelsOfEveryBuildFollowTheRoutine) {
  // Fifteen samples cover two groups of four plus a tail of seven, and scaling by 2.2 also reaches
  // the clipped and folded regions.
  std::vector<float> input = ZTestNoise(15, 3);
  for (float& x : input) x *= 2.2f;  // beyond full scale too
  for (const auto& build : ZRUNNABLE_MEMBERS(ZGetSaturationProcessSamplesFn)) {
    const Select select = build.fn;
    for (int mode = 0; mode <= 8; ++mode)
      for (double threshold : {0.0, 0.4})
        for (float evenHarmonics : {0.0f, 0.7f}) {
          ZSaturation s = Made(mode, threshold);
          s.EvenHarmonics = evenHarmonics;
          s.DryWet = 0.8f;
          // The flag arguments are no antialiasing, a knee flag when the threshold is positive,
          // and a fold flag for modes 7 and up.
          const ZSaturationProcessSamplesFnType kernel = select(0, threshold > 0, mode >= 7, mode);
          ASSERT_NE(kernel, nullptr);
          for (int count : {0, 1, 3, 4, 7, 8, 12, 15}) {
            SCOPED_TRACE(testing::Message() << build.name << " mode " << mode << " t " << threshold << " n " << count);
            // The output is prefilled with 9 so that any write past count shows up at out[count].
            std::vector<float> out(15, 9.0f), inPlace = input;
            ZSaturationState state;
            kernel(s, state, input.data(), out.data(), count);
            kernel(s, state, inPlace.data(), inPlace.data(), count);
            for (int i = 0; i < count; ++i) {
              // The tolerance grows with the magnitude of the output, to allow for polynomial
              // approximations in vector builds.
              EXPECT_NEAR(out[i], One(s, input[i]), 2e-5f * (1 + std::fabs(out[i]))) << i;
              EXPECT_EQ(out[i], inPlace[i]);
            }
            if (count < 15) {
              EXPECT_EQ(out[count], 9.0f);
            }
          }
        }
    // Unknown modes must give no kernel, so callers can fall back to the pass-through path.
    for (int mode : {9, 12, -1}) EXPECT_EQ(select(0, 0, 0, mode), nullptr);
    // The test expects these pairs of arguments to select the very same function pointer.
    EXPECT_EQ(select(0, 0, 0, 1), select(0, 0, 0, 7));
    EXPECT_EQ(select(1, 1, 1, 6), select(1, 0, 0, 8));
  }
}

TEST(ZSaturation, LanesTailsAndNegativeSquareWeights) {
  const float half[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (const auto& build : ZRUNNABLE_MEMBERS(ZGetSaturationProcessSamplesFn)) {
    SCOPED_TRACE(build.name);
    const ZSaturation soft = Made(ZSaturationMode::Soft1);
    // Soft1 without a knee, fold or antialiasing.
    const ZSaturationProcessSamplesFnType kernel = build.fn(0, 0, 0, 0);
    float out[9];
    ZSaturationState state;
    kernel(soft, state, half, out, 8);  // lanes
    // The vector builds' polynomial sine against sinf in the last samples.
    if (build.name == "Default") {
      // Eight samples run in lanes. Only the Default build reproduces the per-sample value
      // exactly; the vector builds differ in the last bit.
      EXPECT_EQ(out[0], 0.70710677f);
    } else {
      EXPECT_EQ(out[0], 0.70710683f);
    }
    const float lane = out[0];
    // Seven samples run as one step of four, which matches the lane value, and then three one by
    // one. So out[6] equals the Default per-sample value in every build.
    kernel(soft, state, half, out, 7);  // a step of four, then one by one
    EXPECT_EQ(out[3], lane);
    EXPECT_EQ(out[6], 0.70710677f);
    const ZSaturation clip1 = Made(ZSaturationMode::Clip1);
    // Mode 4 on 0.5 and mode 6 on -0.25 through eight lanes check the clip laws at one value each.
    build.fn(0, 0, 0, 4)(clip1, state, half, out, 8);
    EXPECT_NEAR(out[0], 0.920584f, 1e-6f);
    const float quarter[8] = {-0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f};
    build.fn(0, 0, 0, 6)(Made(ZSaturationMode::Clip3), state, quarter, out, 8);
    EXPECT_NEAR(out[0], -0.710481f, 1e-6f);

    // A negative square-term weight is left out in blocks (the per-sample
    // routine would apply it).
    ZSaturation even = Made(ZSaturationMode::Soft1);
    const float x[4] = {0.5f, -0.5f, 0.25f, 0.75f};
    float without[4], with[4];
    kernel(even, state, x, without, 4);
    even.EvenHarmonics = -0.5f;  // a negative weight is left out in blocks
    kernel(even, state, x, with, 4);
    // The two outputs are identical byte for byte, so the negative weight changed nothing.
    EXPECT_EQ(std::memcmp(without, with, sizeof(with)), 0);
  }
}

// Samples after the last group of eight but one group of four get the
// lane results, not the single-sample ones.
TEST(ZSaturation, AStepOfFourGivesTheLaneResults) {
  std::vector<float> input = ZTestNoise(16, 11);
  for (float& x : input) x *= 2.2f;
  for (const auto& build : ZRUNNABLE_MEMBERS(ZGetSaturationProcessSamplesFn))
    for (int mode = 0; mode <= 8; ++mode)
      for (double threshold : {0.0, 0.4}) {
        SCOPED_TRACE(testing::Message() << build.name << " mode " << mode << " t " << threshold);
        const ZSaturation s = Made(mode, threshold);
        // Flags follow the same threshold and mode rules as in the block-kernel test above.
        const ZSaturationProcessSamplesFnType kernel = build.fn(0, threshold > 0, mode >= 7, mode);
        float lanes[16], four[15];
        ZSaturationState state;
        // Sixteen samples run entirely in groups of eight, giving the reference lane results.
        kernel(s, state, input.data(), lanes, 16);
        for (int count : {12, 15}) {
          kernel(s, state, input.data(), four, count);
          // For 12 and for 15 the first twelve samples come from eight plus a step of four, so
          // they must equal the lane results byte for byte.
          EXPECT_EQ(std::memcmp(four, lanes, 12 * sizeof(float)), 0) << count;
        }
      }
}

TEST(ZSaturation, AntialiasedKernelsSplitAndAgreeAcrossBuilds) {
  std::vector<float> input = ZTestNoise(64, 8);
  for (float& x : input) x *= 1.5f;
  // Modes 0 to 6 are the ones whose antialiased form is enabled at threshold 0.
  for (int mode = 0; mode <= 6; ++mode) {
    ZSaturation s = Made(mode, 0, true, true);
    s.EvenHarmonics = 0.3f;
    std::vector<std::vector<float>> outputs;
    for (const auto& build : ZRUNNABLE_MEMBERS(ZGetSaturationProcessSamplesFn)) {
      const ZSaturationProcessSamplesFnType kernel = build.fn(1, 1, 1, mode);  // knee and fold are ignored
      std::vector<float> whole(64), split(64);
      ZSaturationState a, b;
      kernel(s, a, input.data(), whole.data(), 64);
      // The same input is run in pieces of 10 and 54 with one state. The output and the final
      // state bytes must equal the single-call run, so the kernel keeps nothing outside
      // ZSaturationState.
      kernel(s, b, input.data(), split.data(), 10);
      kernel(s, b, input.data() + 10, split.data() + 10, 54);
      EXPECT_EQ(whole, split) << build.name << " " << mode;
      EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
      ZSaturationState r;
      // The reference is the per-sample routine with one running state r, because each antialiased
      // output depends on the previous input.
      for (int i = 0; i < 64; ++i) EXPECT_NEAR(whole[i], s.ProcessSample(r, input[i]), 1e-5f) << mode << " " << i;
      outputs.push_back(whole);
    }
    // This check runs only when three builds are runnable, comparing the second and third outputs.
    if (outputs.size() == 3) {
      EXPECT_EQ(outputs[1], outputs[2]);  // AVX-512 = AVX2
    }
  }
}

TEST(ZSaturation, RampsGoThroughThePerSampleRoutine) {
  ZSaturation s = Made(ZSaturationMode::Soft3);
  std::vector<float> x = ZTestNoise(32, 1), a(32), b(32);
  ZSaturationState state;
  // The dry/wet ramp starts at 0.5 and rises 1e-9 per sample. Equality with the loop below shows
  // the ramp is applied per sample through ProcessSample.
  s.ProcessSamples(state, x.data(), a.data(), 32, 0.5, 1e-9);
  for (int i = 0; i < 32; ++i) {
    s.DryWet = float(0.5 + i * 1e-9);
    b[i] = s.ProcessSample(state, x[i]);
  }
  EXPECT_EQ(a, b);

  // Channels: the gain ramps in blocks; gain 1 in place copies nothing.
  float left[4] = {0.1f, 0.2f, 0.3f, 0.4f}, right[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  float* channels[2] = {left, right};
  ZSaturationState states[2];
  ZSaturation disabled = Made(ZSaturationMode::Disabled);
  // Disabled mode leaves only the gain. The expected left[3] is 0.4 × 2 = 0.8, and the call also
  // stores 0.25 in EvenHarmonics.
  disabled.ProcessChannels(states, channels, channels, 4, 2, false, 1, 0.5, 2.0, 0.0, 0.25, 0.5);
  EXPECT_EQ(left[3], 0.8f);
  EXPECT_EQ(disabled.EvenHarmonics, 0.25f);
  disabled.ProcessChannels(states, channels, channels, 4, 2, false, 1, 0, 1.0, 0.25, 0, 0);
  // right[1] was 0.2, became 0.4 after the first call, and is expected at 0.4 × 1.25 = 0.5 after
  // this one.
  EXPECT_NEAR(right[1], 0.4f * 1.25f, 1e-6f);
}

}  // namespace ZSaturationTests
