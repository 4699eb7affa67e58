/*
 * Checks the oscillator kernels: each dispatch pointer settles on the build for a forced
 * instruction level, running-phase reads convert, interpolate and continue across calls, reads by
 * position wrap and take guards or neighbours modulo 8192 depending on the lane kind, and every
 * transformation kind gives known values and matching bits across builds. Tables come from
 * ZOscillatorKernelsSupport: a ramp, whose read returns its own position so a transform's output
 * is the position it reads at, a smooth periodic shape, and constants. Each build of one kernel is
 * reached through ZRUNNABLE_MEMBERS, and where builds are compared the first member serves as the
 * reference.
 */
#include "dsp/kernels/ZOscillatorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ZOscillatorKernelsSupport.h"
#include "support/KernelTest.h"

namespace ZOscillatorKernelsTests {

using namespace ZOscillatorKernelsSupport;

using ByIndicesFn = void (*)(const ZOscillatorInterpolator&, float*, const float*, int);
using PositionsFn = double (*)(float*, double, double, int);
using RunningFn = double (*)(const ZOscillatorInterpolator&, float*, double, double, int);

// ---- Dispatch ------------------------------------------------------------------

// One call of any kernel on fixed inputs; the result and out as numbers.
struct DispatchInputs {
  // Filled with the smooth shape, so reads give varied non-trivial values for the comparison
  // between pointer and member.
  Table table;
  // 21 samples, a multiple of neither 4 nor 8, so every build also runs its one-sample tail.
  std::vector<float> positions = std::vector<float>(21), amounts = std::vector<float>(21);
  DispatchInputs() {
    FillSmooth(table);
    for (int i = 0; i < 21; ++i) {
      positions[i] = static_cast<float>(i) / 21.0f;
      // (i*7) % 21 takes each value 0..20 once, so the amounts cover 0 to 1 in steps of 1/20 in a
      // scrambled order: i = 3 gives 21 % 21 = 0, and i = 4 gives 28 % 21 = 7, which is 0.35.
      amounts[i] = static_cast<float>((i * 7) % 21) / 20.0f;
    }
  }
  // The overload is chosen by the pointer type; kernels that return nothing report 0, so only out
  // is compared for them.
  double Call(ByIndicesFn f, float* out) {
    f(table.Interpolator, out, positions.data(), 21);
    return 0;
  }
  // Start phase 0.3, increment 0.01, 21 samples, the same for every build.
  double Call(PositionsFn f, float* out) { return f(out, 0.3, 0.01, 21); }
  double Call(RunningFn f, float* out) { return f(table.Interpolator, out, 0.3, 0.01, 21); }
  double Call(ZOscTransformFn f, float* out) {
    f(table.Interpolator, out, positions.data(), amounts.data(), 0, 21, 1);
    return 0;
  }
};

// Forces each level in turn, re-arms ptr with the dispatch entry and calls through it; the call
// must leave ptr at ZKernelSelect's member for that level, and calling that member directly must
// give the same return value and the same bytes in out.
template <class F>
void CheckDispatch(const char* name, F& ptr, F dispatch, F portable, F avx2, F avx512) {
  DispatchInputs in;
  const int real = ZSystemInformationBase::GetInstructionSet();
  for (int level : {7, 8, 9}) {
    if (level >= 8 && real < 8) continue;  // AVX2 code cannot run here
    ZSystemInformationBase::SetInstructionSetForTesting(level);
    // Re-arming before each level makes the call below select again instead of keeping the
    // previous level's member.
    ptr = dispatch;
    std::vector<float> first(21), direct(21);
    const double r1 = in.Call(ptr, first.data());
    const F expected = ZKernelSelect(level, portable, avx2, avx512);
    EXPECT_EQ(ptr, expected) << name << " at level " << level;
    const double r2 = in.Call(expected, direct.data());
    EXPECT_EQ(r1, r2) << name;
    // Compared by bytes, so NaN or signed zeros count as equal only when their bits are identical.
    EXPECT_EQ(0, std::memcmp(first.data(), direct.data(), sizeof(float) * 21)) << name;
  }
  // Sets the level to -1 and puts the dispatch entry back in the pointer, so later tests start
  // from the dispatch entry again.
  ZSystemInformationBase::SetInstructionSetForTesting(-1);
  ptr = dispatch;
}

TEST(ZOscillatorKernels, EveryPointerEndsAtTheMemberOfItsLevel) {
// Expanded once per kernel by the ZOSCILLATOR_KERNELS list; only the name is used, to form the
// pointer, the dispatch entry and the three build members.
#define ZOSC_CHECK_DISPATCH(Ret, Name, Params, Args) \
  CheckDispatch(#Name, Name##Ptr, &Name##_Dispatch, &Name##_Default, &Name##_AVX2, &Name##_AVX512);
  ZOSCILLATOR_KERNELS(ZOSC_CHECK_DISPATCH)
#undef ZOSC_CHECK_DISPATCH
}

TEST(ZOscillatorKernels, TransformationSlotsFollowTheTypes) {
  // Kind::Type counts from 1, so type 1 (PWM) sits in slot 0; each slot must hold that kind's
  // dispatch entry.
  for (const Kind& kind : Kinds()) EXPECT_EQ(*ZOscTransformPtrs[kind.Type - 1], kind.Dispatch) << kind.Name;
}

// ---- Running reads -------------------------------------------------------------

struct RunningReads : ::testing::Test {
  Table ramp;
  // The ramp's guards continue it: t[-1] = -1/8192 and t[8192] = 1.
  void SetUp() override { FillRamp(ramp); }
};

TEST_F(RunningReads, AccumulatorConversionAndInterpolation) {
  const float* t = ramp.Samples();
  for (const auto& m : ZRUNNABLE_MEMBERS(ZOsc_GetFrom01)) {
    SCOPED_TRACE(m.name);
    float out[2];
    // The increment 1/8192 converts to 4294967295/8192, truncated to 524287 per step, one unit
    // short of a whole sample (2^19). So out[1] sits at fraction 524287/524288 = 0.99999809 of the
    // first interval, and the returned phase is 2 × 524287 × 2^-32.
    const double end = m.fn(ramp.Interpolator, out, 0.0, 1.0 / 8192, 2);
    EXPECT_EQ(out[0], t[0]);
    EXPECT_FLOAT_EQ(out[1], t[0] + (t[1] - t[0]) * 0.99999809f);
    EXPECT_EQ(end, 1048574 * 2.3283064370807974e-10);

    // 0.25 gives p = 1073741823: index 2047, fraction 524287 / 2^19.
    m.fn(ramp.Interpolator, out, 0.25, 0.0, 1);
    EXPECT_FLOAT_EQ(out[0], (2047.0f + 524287.0f / 524288.0f) / 8192.0f);
    float again[1];
    // 1.25 must wrap to the same phase as 0.25 and give the same float.
    m.fn(ramp.Interpolator, again, 1.25, 0.0, 1);
    EXPECT_EQ(out[0], again[0]);

    // A negative phase wraps: 2^32 - 1073741823.
    EXPECT_EQ(m.fn(ramp.Interpolator, out, -0.25, 0.0, 0), 3221225473.0 * 2.3283064370807974e-10);

    // count 0 writes nothing and returns the converted start.
    float untouched = 7.0f;
    // 0.5 × 4294967295 = 2147483647.5, truncated to 2147483647.
    EXPECT_EQ(m.fn(ramp.Interpolator, &untouched, 0.5, 0.1, 0), 2147483647.0 * 2.3283064370807974e-10);
    EXPECT_EQ(untouched, 7.0f);

    // An increment of one period repeats the first sample.
    std::vector<float> rep(19);
    // An increment of 1.0 converts to 2^32 - 1, which moves the 32-bit phase back by one unit per
    // sample.
    m.fn(ramp.Interpolator, rep.data(), 0.3, 1.0, 19);
    for (float v : rep) EXPECT_EQ(v, rep[0]);
  }
}

// Each build runs the same 123 samples in four pieces (5, 13, 40 and 65 samples), handing on the
// returned phase, and then in one call; the pieces allow 1e-5 and the whole run 1e-6.
TEST_F(RunningReads, EveryBuildAndBlockAgreesAndContinues) {
  Table smooth;
  FillSmooth(smooth);
  for (auto members : {ZRUNNABLE_MEMBERS(ZOsc_GetFrom01), ZRUNNABLE_MEMBERS(ZOsc_GetFrom01Cubic)}) {
    std::vector<float> want(123);
    // The reference is the first member, the portable build, run in one call.
    const double wantEnd = members[0].fn(smooth.Interpolator, want.data(), 0.71, 0.0123, 123);
    for (const auto& m : members) {
      SCOPED_TRACE(m.name);
      std::vector<float> got(123);
      // In pieces: the returned phase continues the run.
      double phase = 0.71;
      const int cuts[] = {0, 5, 18, 58, 123};
      for (int c = 0; c + 1 < 5; ++c)
        phase = m.fn(smooth.Interpolator, got.data() + cuts[c], phase, 0.0123, cuts[c + 1] - cuts[c]);
      EXPECT_NEAR(phase, wantEnd, 1e-9);
      for (int i = 0; i < 123; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
      // Whole: agrees with the portable member to rounding.
      m.fn(smooth.Interpolator, got.data(), 0.71, 0.0123, 123);
      for (int i = 0; i < 123; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
    }
  }
}

// Positions are the 32-bit phase times 2^-32, rounded to float; the phase adds up in uint32, so it
// wraps past 1. A start of 0.25 gives 1073741823, and 0.1 gives a step of 429496729 after
// truncating 429496729.5.
TEST_F(RunningReads, GeneratedPositions) {
  for (const auto& m : ZRUNNABLE_MEMBERS(ZOsc_GeneratePositions)) {
    SCOPED_TRACE(m.name);
    std::vector<float> out(21);
    const double end = m.fn(out.data(), 0.25, 0.1, 21);
    uint32_t p = 1073741823u;
    const uint32_t d = static_cast<uint32_t>(0.1 * 4294967295.0);
    for (int i = 0; i < 21; ++i, p += d) EXPECT_EQ(out[i], static_cast<float>(p * 2.3283064370807974e-10)) << i;
    // The returned phase is formed through float, unlike the positions, which are formed in double
    // and then rounded.
    EXPECT_EQ(end, static_cast<double>(static_cast<float>(p) * (1.0f / 4294967296.0f)));
  }
}

// ---- Reads by positions -----------------------------------------------------------

TEST(ZOscillatorKernelsByIndices, WholeSamplesWrapAndGuards) {
  Table ramp;
  FillRamp(ramp);
  const float* t = ramp.Samples();
  for (bool cubic : {false, true}) {
    for (const auto& m : PlainReads(cubic)) {
      SCOPED_TRACE(m.name + (cubic ? " cubic" : " linear"));
      // 13 samples: vector lanes and the one-sample tail in every build.
      std::vector<float> pos(13, 0.5f), out(13);
      m.fn(ramp.Interpolator, out.data(), pos.data(), 13);
      // 0.5 lands exactly on sample 4096 with fraction 0, so linear and cubic reads both return
      // the sample itself.
      for (float v : out) EXPECT_EQ(v, t[4096]);
      std::fill(pos.begin(), pos.end(), 1.0f);
      m.fn(ramp.Interpolator, out.data(), pos.data(), 13);
      // Position 1.0 wraps to sample 0.
      for (float v : out) EXPECT_EQ(v, t[0]);
      // The cubic read skips the last-interval check; its ends are covered by
      // CubicNeighboursAtTheEnds.
      if (cubic) continue;
      // The last interval: the guard in one-sample lanes, sample 0 in
      // vector lanes.
      std::fill(pos.begin(), pos.end(), 8191.5f / 8192.0f);
      m.fn(ramp.Interpolator, out.data(), pos.data(), 13);
      // On the ramp t[0] = 0 but the guard t[8192] = 1, so the two lane kinds differ: about
      // 0.49994 in the vector lanes and 0.99994 in the tail.
      const int vectorLanes = 12;
      for (int i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ(out[i], i < vectorLanes ? (t[8191] + t[0]) / 2 : (t[8191] + t[8192]) / 2) << i;
      // In place.
      std::vector<float> inPlace(13, 0.375f);
      // Output may overwrite its own positions; 0.375 is 3072/8192, a whole sample whose ramp
      // value equals the position.
      m.fn(ramp.Interpolator, inPlace.data(), inPlace.data(), 13);
      for (float v : inPlace) EXPECT_EQ(v, 0.375f);
    }
  }
}

// Catmull-Rom cubic through b (f = 0) and c (f = 1), with outer neighbours a and d, in Horner
// form; f = 0.5 gives (-a + 9b + 9c - d)/16.
double CatmullRom(double a, double b, double c, double d, double f) {
  return b + f * (0.5 * (c - a) + f * ((a - 2.5 * b + 2 * c - 0.5 * d) + f * (1.5 * (b - c) + 0.5 * (d - a))));
}

// A table whose guards do not continue it cyclically: vector lanes take the
// neighbours modulo 8192, one-sample lanes the guards.
TEST(ZOscillatorKernelsByIndices, CubicNeighboursAtTheEnds) {
  Table ramp;
  FillRamp(ramp);
  const float* t = ramp.Samples();
  // & 8191 wraps the indices into 0..8191, so k = 0 takes t[8191] as its left neighbour and k =
  // 8191 takes t[0] and t[1] on its right.
  auto modulo = [&](int k, double f) {
    return CatmullRom(t[(k + 8191) & 8191], t[k], t[(k + 1) & 8191], t[(k + 2) & 8191], f);
  };
  // Reads straight through the guards, so for k = 8191 it uses t[8192] = 1 and t[8193] = 8193/8192
  // on the ramp.
  auto guards = [&](int k, double f) { return CatmullRom(t[k - 1], t[k], t[k + 1], t[k + 2], f); };
  for (int k : {0, 8190, 8191}) {
    std::vector<float> pos(13, (k + 0.5f) / 8192.0f), out(13);
    for (const auto& m : PlainReads(true)) {
      m.fn(ramp.Interpolator, out.data(), pos.data(), 13);
      for (int i = 0; i < 13; ++i)
        EXPECT_NEAR(out[i], i < 12 ? modulo(k, 0.5) : guards(k, 0.5), 1e-6) << m.name << " k " << k << " " << i;
    }
    // Along a running phase: the portable build's lanes are four wide, the
    // AVX2 build's eight, and the rest go one at a time.
    for (const auto& m : ZRUNNABLE_MEMBERS(ZOsc_GetFrom01Cubic)) {
      const double start = (k + 0.5) / 8192.0;
      m.fn(ramp.Interpolator, out.data(), start, 0.0, 13);
      // The conversion truncates start × (2^32 - 1); the low 19 bits are the fraction within a
      // sample, since 2^32 / 8192 = 2^19.
      const uint32_t p = static_cast<uint32_t>(start * 4294967295.0);
      const double f = (p & 0x7FFFF) / 524288.0;
      const int vectorLanes = m.name == "Default" ? 12 : 8;
      for (int i = 0; i < 13; ++i)
        EXPECT_NEAR(out[i], i < vectorLanes ? modulo(k, f) : guards(k, f), 1e-6) << m.name << " k " << k << " " << i;
    }
  }
  // The linear running read: the portable build always through the guard,
  // the AVX2 build's eight-lane blocks modulo 8192.
  for (const auto& m : ZRUNNABLE_MEMBERS(ZOsc_GetFrom01)) {
    std::vector<float> out(13);
    m.fn(ramp.Interpolator, out.data(), 8191.5 / 8192.0, 0.0, 13);
    // With 0 vector lanes every portable sample interpolates toward the guard t[8192].
    const int vectorLanes = m.name == "Default" ? 0 : 8;
    const double f = (static_cast<uint32_t>(8191.5 / 8192.0 * 4294967295.0) & 0x7FFFF) / 524288.0;
    for (int i = 0; i < 13; ++i)
      EXPECT_NEAR(out[i], t[8191] + ((i < vectorLanes ? t[0] : t[8192]) - t[8191]) * f, 1e-6) << m.name << i;
  }
}

// ---- Transformation values through a ramp -----------------------------------------

struct Case {
  // Looked up with KindNamed, which falls back to the first kind (PWM) for an unknown name.
  const char* kind;
  // Position and amount shared by all 13 samples of the call.
  float x, a;
  float want;
  // Absolute tolerance for EXPECT_NEAR; 0 demands the exact value.
  float tolerance;
};

// Every sample of a 13-sample call (eight- and four-lane blocks and the
// one-sample tail) with the same position and amount.
std::vector<float> Run13(ZOscTransformFn fn, const Table& table, float x, float a, char cubic = 0) {
  std::vector<float> pos(13, x), out(13);
  fn(table.Interpolator, out.data(), pos.data(), &a, 30, 13, cubic);
  return out;
}

TEST(ZOscillatorTransformValues, WarpsThroughARamp) {
  Table ramp, ones;
  FillRamp(ramp);
  FillConstant(ones, 1.0f);
  // A ramp read returns its position, so each want is the position the kind reads at for x and a:
  // for example Phase with x 0.75 and a 0.5 gives 0.25, and Reverse with x 0.25 and a 0 gives
  // 0.75.
  const Case cases[] = {
      {"PWM", 0.005f, 0.0f, 0.25f, 1e-6f},
      {"PWM", 0.3f, 0.5f, 0.3f, 1e-6f},
      {"PWMSmooth", 0.5f, 1.0f, 0.00390625f, 2e-7f},
      {"PWMSmooth", 0.5f, 0.0f, 0.99609375f, 2e-6f},
      {"PWMSmooth", 0.3f, 0.5f, 0.3f, 1e-6f},
      {"PWMPadded", 0.25f, 0.5f, 0.25f / 0.505f, 1e-6f},
      {"PWMPadded", 0.75f, 0.5f, 0.0f, 0.0f},
      {"Bend", 0.25f, 0.0f, 0.4936924f, 2e-6f},
      {"Bend", 0.25f, 0.75f, 0.0029829f, 2e-6f},
      {"Bend", 0.5f, 0.3f, 0.5f, 1e-6f},
      {"Phase", 0.75f, 0.5f, 0.25f, 0.0f},
      {"Sync", 0.5f, 1.0f, 0.0f, 0.0f},
      {"Sync", 0.25f, 0.0f, 0.25f, 0.0f},
      {"ASync", 0.25f, 1.0f, 0.1875f, 1e-6f},
      {"ASync", 0.5f, 1.0f, 0.25f, 1e-6f},
      {"MirrorDouble", 0.25f, 0.5f, 0.5f, 1e-6f},
      {"MirrorPWM", 0.25f, 0.5f, 0.5f, 1e-6f},
      {"MirrorSmooth", 0.25f, 1.0f, 0.00390625f, 2e-7f},
      {"Reverse", 0.25f, 0.0f, 0.75f, 0.0f},
      {"Reverse", 0.25f, 0.25f, 0.75f, 0.0f},
      {"Reverse", 0.2f, 0.25f, 0.2f, 0.0f},
      {"Power", 0.5f, 0.0f, 0.9659363f, 2e-6f},
      {"Power", 0.5f, 0.5f, 0.5f, 1e-6f},
      {"Quantize", 0.49f, 0.0f, 0.0f, 0.0f},
      {"Quantize", 0.5f, 0.0f, 0.5f, 1e-6f},
      {"Quantize", 0.99f, 0.0f, 0.5f, 1e-6f},
      {"Maximize", 0.25f, 0.75f, 0.5f, 0.0f},
      {"ZeroUnder", 0.25f, 0.3f, 0.0f, 0.0f},
      {"ZeroUnder", 0.25f, 0.25f, 0.25f, 0.0f},
      {"InvertVertical", 0.25f, 0.5f, 0.75f, 0.0f},
      {"SelfAM", 0.75f, 0.5f, 0.75f * 0.25f, 1e-6f},
  };
  for (const Case& c : cases) {
    for (const auto& m : KindNamed(c.kind).Members) {
      for (float v : Run13(m.fn, ramp, c.x, c.a))
        EXPECT_NEAR(v, c.want, c.tolerance) << c.kind << " " << m.name << " x " << c.x << " a " << c.a;
    }
  }
  // The windows of a constant table: W at 0, 0.125, 0.25, 0.875 and F at
  // 0.5 and 0.25; the window takes the unwarped position.
  const Case windows[] = {
      {"SyncWindow", 0.0f, 0.0f, 0.0f, 1e-6f},       {"SyncWindow", 0.125f, 0.0f, 0.5f, 1e-6f},
      {"SyncWindow", 0.25f, 1.0f, 1.0f, 1e-6f},      {"SyncWindow", 0.875f, 0.3f, 0.5f, 1e-6f},
      {"ASyncWindow", 0.125f, 1.0f, 0.5f, 1e-6f},    {"ASyncWindow", 0.6f, 1.0f, 1.0f, 0.0f},
      {"SyncWindowFull", 0.5f, 1.0f, 1.0f, 1e-6f},   {"SyncWindowFull", 0.25f, 0.0f, 0.5f, 1e-6f},
      {"ASyncWindowFull", 0.0f, 0.5f, 0.0f, 1e-6f},  {"SyncAM", 0.25f, 0.0f, 1.0f, 1e-6f},
      {"SyncAM", 0.75f, 0.0f, -1.0f, 1e-6f},         {"SyncAM", 0.5f, 0.0f, 0.0f, 1e-6f},
  };
  for (const Case& c : windows)
    for (const auto& m : KindNamed(c.kind).Members)
      for (float v : Run13(m.fn, ones, c.x, c.a))
        EXPECT_NEAR(v, c.want, c.tolerance) << c.kind << " " << m.name << " x " << c.x;
}

TEST(ZOscillatorTransformValues, InvertAndExactIdentities) {
  Table smooth;
  FillSmooth(smooth);
  // 600 positions spread evenly over [0, 1).
  std::vector<float> pos(600);
  for (int i = 0; i < 600; ++i) pos[i] = static_cast<float>(i) / 600.0f;
  for (bool cubic : {false, true}) {
    const auto reads = PlainReads(cubic);
    // Index b pairs each plain read with the same build of each kind, which relies on both lists
    // following the order of the runnable members.
    for (size_t b = 0; b < reads.size(); ++b) {
      SCOPED_TRACE(reads[b].name + (cubic ? " cubic" : " linear"));
      std::vector<float> plain(600), out(600), again(600);
      reads[b].fn(smooth.Interpolator, plain.data(), pos.data(), 600);
      const float zero = 0.0f;
      // Invert at amount 0: negated beyond position 0, by the sign bit.
      KindNamed("Invert").Members[b].fn(smooth.Interpolator, out.data(), pos.data(), &zero, 30, 600, cubic);
      // Position 0 keeps the plain value and its sign.
      EXPECT_EQ(out[0], plain[0]);
      for (int i = 1; i < 600; ++i) ASSERT_EQ(out[i], -plain[i]) << i;
      // Amount 0 leaves ReversedAM and Recurse1 at the plain read, exactly.
      for (const char* kind : {"ReversedAM", "Recurse1", "Recurse2"}) {
        KindNamed(kind).Members[b].fn(smooth.Interpolator, out.data(), pos.data(), &zero, 30, 600, cubic);
        EXPECT_EQ(0, std::memcmp(out.data(), plain.data(), sizeof(float) * 600)) << kind;
      }
      // RecurseSynced1 at amount 0 reads at clamp(0.5 T(x) + 0.5, 0, 1).
      std::vector<float> mapped(600);
      for (int i = 0; i < 600; ++i) mapped[i] = std::fmax(std::fmin(0.5f * plain[i] + 0.5f, 1.0f), 0.0f);
      reads[b].fn(smooth.Interpolator, again.data(), mapped.data(), 600);
      KindNamed("RecurseSynced1").Members[b].fn(smooth.Interpolator, out.data(), pos.data(), &zero, 30, 600, cubic);
      // Compared by bytes, so RecurseSynced1 must equal, bit for bit, a second plain read at the
      // mapped positions.
      EXPECT_EQ(0, std::memcmp(out.data(), again.data(), sizeof(float) * 600));
    }
  }
  // +0 beyond the amount becomes -0.
  Table zeros;
  // An all-zero table, so every plain read is +0 and only the sign bit can change.
  FillConstant(zeros, 0.0f);
  for (const auto& m : KindNamed("Invert").Members)
    for (float v : Run13(m.fn, zeros, 0.5f, 0.0f)) EXPECT_TRUE(std::signbit(v)) << m.name;
}

// Reads at whole sample positions are exact in every build, so these steps
// give the same bits everywhere.
TEST(ZOscillatorTransformValues, ExactStepsGiveTheSameBitsInEveryBuild) {
  Table smooth;
  FillSmooth(smooth);
  const int n = 301;
  std::vector<float> pos(n), amounts(n), phaseAmounts(n);
  for (int i = 0; i < n; ++i) {
    // Positions are whole multiples of 1/8192, index (i*97) mod 8192, so every read lands on a
    // sample.
    pos[i] = static_cast<float>((i * 97) % 8192) / 8192.0f;
    amounts[i] = static_cast<float>((i * 37) % 101) / 100.0f;
    // Phase amounts are also whole multiples of 1/8192, so the shifted position stays on a sample;
    // the other kinds take hundredths from 0 to 1.
    phaseAmounts[i] = static_cast<float>((i * 509) % 8192) / 8192.0f;
  }
  for (const char* name : {"Phase", "Reverse", "InvertVertical", "Maximize"}) {
    const Kind& kind = KindNamed(name);
    const float* a = std::string(name) == "Phase" ? phaseAmounts.data() : amounts.data();
    for (char cubic : {0, 1}) {
      std::vector<float> want(n);
      // The reference comes from the first member; every build, the first included, must match it
      // byte for byte.
      kind.Members[0].fn(smooth.Interpolator, want.data(), pos.data(), a, 0, n, cubic);
      for (const auto& m : kind.Members) {
        std::vector<float> got(n);
        m.fn(smooth.Interpolator, got.data(), pos.data(), a, 0, n, cubic);
        EXPECT_EQ(0, std::memcmp(got.data(), want.data(), sizeof(float) * n)) << name << " " << m.name;
      }
    }
  }
}

// Negative counts are included; every kind, build and interpolation must leave the sentinel 9s as
// they are.
TEST(ZOscillatorTransformValues, CountZeroOrLessWritesNothing) {
  Table smooth;
  FillSmooth(smooth);
  const float pos[4] = {0.1f, 0.2f, 0.3f, 0.4f}, a = 0.5f;
  for (const Kind& kind : Kinds())
    for (const auto& m : kind.Members)
      for (int count : {0, -1})
        for (char cubic : {0, 1}) {
          float out[4] = {9, 9, 9, 9};
          m.fn(smooth.Interpolator, out, pos, &a, 30, count, cubic);
          for (float v : out) EXPECT_EQ(v, 9.0f) << kind.Name << " " << m.name;
        }
  for (bool cubic : {false, true})
    for (const auto& m : PlainReads(cubic)) {
      float out[4] = {9, 9, 9, 9};
      // The plain reads at count 0.
      m.fn(smooth.Interpolator, out, pos, 0);
      for (float v : out) EXPECT_EQ(v, 9.0f) << m.name;
    }
}

}  // namespace ZOscillatorKernelsTests
