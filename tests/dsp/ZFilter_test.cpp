/*
 * Checks biquad design, cascaded processing, fusion of neighbouring sections and output limiting.
 * Designs are judged from their coefficients through the transfer function. Kernels are judged
 * from measured impulse responses, a second run in another mode, or a scalar model that repeats
 * their arithmetic. Most kernel tests loop over the runnable builds, so a failure names the build
 * through its trace. Filters hold coefficients and a changed flag, while states hold the running
 * history; a stream continues across calls as long as the same states are passed again.
 */
#include "dsp/ZFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <thread>
#include <vector>

#include "core/ZException.h"
#include "core/ZString.h"
#include "support/KernelTest.h"
#include "support/ZAllocationCount.h"
#include "support/ZSignalTest.h"
#include "support/ZStringTest.h"

namespace ZFilterTests {

using Cascade = void (*)(ZFilter*, ZFilterState*, int, const float*, float*, int, char);

// The cascade kernel's runnable builds, each with a name for traces and a function pointer fn;
// tests branch on the name "Default" where the portable build behaves differently.
std::vector<ZKernelMember<Cascade>> Builds() { return ZRUNNABLE_MEMBERS(ZFilterMultiProcessSamples); }

// |H| in dB of the coefficient formulas at f Hz.
double DesignDb(const ZFilter& f, double hz) {
  // Radians per sample: 1000 Hz at 48000 gives about 0.1309. At 0 Hz both z1 and z2 become 1, so
  // the response reduces to sums of coefficients.
  const double w = 2 * M_PI * hz / f.sampleRate;
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  // The feedback terms are subtracted because p1 and p2 are stored with the sign used in the
  // recursion, y = b0 x + ... + p1 y1 + p2 y2.
  const std::complex<double> h = (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 - f.p1 * z1 - f.p2 * z2);
  return 20 * std::log10(std::abs(h));
}

// |H| in dB at f Hz of a float impulse response.
double ResponseDb(const std::vector<float>& impulse, double hz, double rate) {
  // One DFT bin at an arbitrary frequency. The response must have died away within the buffer,
  // since a cut-off tail would shift the result.
  std::complex<double> sum = 0;
  for (size_t n = 0; n < impulse.size(); ++n) sum += double(impulse[n]) * std::polar(1.0, -2 * M_PI * hz / rate * n);
  return 20 * std::log10(std::abs(sum));
}

// Starts from fresh states and filters in place, so the kernel has to cope with input and output
// being the same buffer. The length must be at least 1 because x[0] is written.
std::vector<float> ImpulseResponse(Cascade run, ZFilter* filters, int count, int length, char fuse = 0) {
  std::vector<ZFilterState> states(count);
  std::vector<float> x(length, 0.0f);
  x[0] = 1.0f;
  run(filters, states.data(), count, x.data(), x.data(), length, fuse);
  return x;
}

TEST(ZFilter, UnknownTypesThrow) {
  for (int type : {16, -1}) {
    ZFilter f;
    try {
      f.Initialize(ZFilterType::Enum(type), 0, 1000, 48000, 0.7);
      FAIL() << type;
    } catch (const ZException& e) {
      EXPECT_EQ(e.GetCode(), 2);
      EXPECT_EQ(U16(e.GetMessage()), u"Invalid filter type.");
    }
  }
  // These types have a design but refuse a multiplier. b0 is saved first to show that the throwing
  // call leaves it as it was.
  for (ZFilterType::Enum type : {ZFilterType::LowPass6, ZFilterType::AllPass6}) {
    ZFilter f;
    f.Initialize(type, 0, 1000, 48000, 0.7);
    const double b0 = f.b0;
    EXPECT_THROW(f.InitializeWithMultiplier(2.0), ZException);
    EXPECT_EQ(f.b0, b0);
  }
}

// Parsing ignores case, and a listed name need not parse: "AllPass" fills two slots of the table
// yet gives -1, as does "LowPass6B".
TEST(ZFilter, NamesAndParsing) {
  EXPECT_STREQ(ZFilterType::Names[10], "AllPass");
  EXPECT_STREQ(ZFilterType::Names[11], "AllPass");
  EXPECT_EQ(ZFilterType::ParseString(ZStringT<60>("NOTCH")), 9);
  EXPECT_EQ(ZFilterType::ParseString(ZStringT<60>("peakanalog")), 1);
  EXPECT_EQ(ZFilterType::ParseString(ZStringT<60>("AllPass")), -1);
  EXPECT_EQ(ZFilterType::ParseString(ZStringT<60>("LowPass6B")), -1);
}

TEST(ZFilter, DesignsAtTheirTellingPoints) {
  // 0 dB peaks and shelves pass; numerator equals denominator.
  for (ZFilterType::Enum type :
       {ZFilterType::Peak, ZFilterType::PeakAnalog, ZFilterType::LowShelf, ZFilterType::HighShelf}) {
    ZFilter f;
    f.Initialize(type, 0.0, 3000, 44100, 2.0);
    EXPECT_TRUE(f.changed);
    // The denominator is 1 - p1 z1 - p2 z2, so b0 = 1, b1 = -p1 and b2 = -p2 make the two
    // polynomials identical and H exactly 1 at every frequency.
    EXPECT_NEAR(f.b1, -f.p1, 1e-15) << type;
    EXPECT_NEAR(f.b2, -f.p2, 1e-15) << type;
    EXPECT_NEAR(f.b0, 1.0, 1e-15) << type;
  }
  // Near A = 1 the analog-matched peak is the plain one.
  ZFilter peak, analog;
  peak.Initialize(ZFilterType::Peak, 1e-5, 2000, 48000, 1.0);
  analog.Initialize(ZFilterType::PeakAnalog, 1e-5, 2000, 48000, 1.0);
  // Compares five consecutive doubles starting at b0, so it depends on the coefficients lying
  // together in ZFilter. A gain of 1e-5 dB is a factor of about 1.00000115, and the results must
  // still agree in every bit.
  EXPECT_EQ(std::memcmp(&peak.b0, &analog.b0, 5 * sizeof(double)), 0);
  // Away from A = 1 it keeps its gain at the centre.
  analog.Initialize(ZFilterType::PeakAnalog, 9.0, 2000, 48000, 1.0);
  EXPECT_NEAR(DesignDb(analog, 2000), 9.0, 0.05);

  struct Gain {
    ZFilterType::Enum type;
    double hz, db;
  };
  // At its corner a second-order low-pass or high-pass has magnitude Q, here 0.7071, and 20
  // log10(0.7071) is -3.0103 dB. The all-passes are probed at 300 Hz, away from their 1000 Hz
  // setting, because their magnitude is flat everywhere.
  const Gain gains[] = {{ZFilterType::Peak, 1000, 6.0},        {ZFilterType::LowPass, 1000, -3.0103},
                        {ZFilterType::HighPass, 1000, -3.0103}, {ZFilterType::BandPass, 1000, 0.0},
                        {ZFilterType::AllPass, 300, 0.0},       {ZFilterType::AllPass6, 300, 0.0},
                        {ZFilterType::LowPass6B, 0, 0.0}};
  for (const Gain& g : gains) {
    ZFilter f;
    // The 6 dB gain goes to every type, so the rows expecting 0 or -3.0103 dB also show that those
    // types ignore it.
    f.Initialize(g.type, 6.0, 1000, 48000, M_SQRT1_2);
    EXPECT_NEAR(DesignDb(f, g.hz), g.db, 1e-4) << g.type;
  }
  // Complements of the one-pole low-passes have nothing at 0 Hz.
  for (ZFilterType::Enum type : {ZFilterType::HighPass6B, ZFilterType::HighPass6A, ZFilterType::HighPass6}) {
    ZFilter f;
    f.Initialize(type, 0, 500, 48000, 0.5);
    // At 0 Hz z1 is 1, so a one-pole numerator is b0 + b1; a zero sum removes a constant input.
    EXPECT_NEAR(f.b0 + f.b1, 0.0, 1e-15) << type;
  }
}

TEST(ZFilter, EveryBuildMatchesTheFormulas) {
  ZFilter peak[1], lowPass[1];
  peak[0].Initialize(ZFilterType::Peak, 6.0, 1000, 48000, 1.0);
  lowPass[0].Initialize(ZFilterType::LowPass, 0, 5000, 48000, M_SQRT1_2);
  // The cascade below runs all ten array elements, so this definition's count has to be 10: fewer
  // would leave sections undesigned, more would write past the array.
  const ZHigherOrderFilterDefinition& def = ZHigherOrderFilterDefinitions[9];
  ZFilter butterworth[10];
  for (int i = 0; i < def.count; ++i) butterworth[i].Initialize(ZFilterType::LowPass, 0, 4000, 48000, def.q[i]);
  for (const auto& build : Builds()) {
    SCOPED_TRACE(build.name);
    EXPECT_NEAR(ResponseDb(ImpulseResponse(build.fn, peak, 1, 4096), 1000, 48000), 6.0, 1e-3);
    EXPECT_NEAR(ResponseDb(ImpulseResponse(build.fn, lowPass, 1, 4096), 5000, 48000), -3.0103, 1e-3);
    const std::vector<float> h = ImpulseResponse(build.fn, butterworth, 10, 8192);
    // Each section contributes its own Q at the shared 4000 Hz corner. In a Butterworth set those
    // Qs multiply to 0.7071, so ten sections together still give -3.0103 dB.
    EXPECT_NEAR(ResponseDb(h, 4000, 48000), -3.0103, 1e-3);
    EXPECT_NEAR(ResponseDb(h, 1000, 48000), 0.0, 1e-3);
  }
}

// A cascade of n designed sections.
struct Chain {
  // Types repeat after five sections while frequency and Q keep rising: section 5 is a low-pass
  // again, at 5200 Hz with Q 1.6. At least one section is needed, because the first one carries
  // the permission to fuse.
  explicit Chain(int n, bool allow) : filters(n), states(n) {
    const ZFilterType::Enum types[] = {ZFilterType::LowPass, ZFilterType::Peak, ZFilterType::HighShelf,
                                       ZFilterType::Notch, ZFilterType::HighPass};
    for (int i = 0; i < n; ++i) filters[i].Initialize(types[i % 5], 4.0, 700.0 + 900 * i, 44100, 0.6 + 0.2 * i);
    filters[0].allowOrder4 = allow;
  }
  std::vector<ZFilter> filters;
  std::vector<ZFilterState> states;
  // The states belong to the chain and outlive the call, so successive calls filter one continuous
  // signal.
  void Run(Cascade run, const float* in, float* out, int n, bool fuse) {
    run(filters.data(), states.data(), int(filters.size()), in, out, n, fuse);
  }
};

// The length 1027 is 128 blocks of eight plus three samples, which exercises the remainder code.
// Odd section counts leave a section without a partner, and a count of 1 has nothing to fuse.
// Results are compared within a tolerance because fusing changes the rounding.
TEST(ZFilter, FusedEqualsUnfusedAndSplitsAgree) {
  const std::vector<float> input = ZTestNoise(1027, 5);
  for (const auto& build : Builds()) {
    for (int sections : {1, 2, 3, 4, 5, 10}) {
      SCOPED_TRACE(testing::Message() << build.name << " sections " << sections);
      Chain plain(sections, false), fused(sections, true);
      std::vector<float> a(input.size()), b(input.size());
      plain.Run(build.fn, input.data(), a.data(), int(input.size()), true);  // not allowed: unfused
      fused.Run(build.fn, input.data(), b.data(), int(input.size()), true);
      for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 2e-5f * (1 + std::fabs(a[i]))) << i;
      for (int split : {7, 8, 1, 300}) {
        Chain pieces(sections, true);
        std::vector<float> c = input;  // in place
        // Pieces share one chain, so any history lost at a boundary shows up in later samples.
        // With a split of 300 the last piece has 127 samples, hence the min.
        for (int i = 0; i < int(c.size()); i += split)
          pieces.Run(build.fn, c.data() + i, c.data() + i, std::min(split, int(c.size()) - i), true);
        for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], c[i], 2e-5f * (1 + std::fabs(a[i]))) << split;
      }
    }
  }
}

TEST(ZFilter, FirstFusionClearsTheStatesARefreshKeepsThem) {
  ZFilter pair[2];
  pair[0].Initialize(ZFilterType::LowPass, 0, 1000, 48000, 0.7);
  pair[1].Initialize(ZFilterType::LowPass, 0, 1000, 48000, 0.7);
  ZFilterState a{1, 2, 3, 4}, b{5, 6, 7, 8};
  ZFilterOrder4* section = pair[0].InitializeFilterOrder4Optimization(pair[1], &a, &b);
  ASSERT_NE(section, nullptr);
  // The eight values summed to 36 beforehand and are all positive, so a zero sum means the first
  // fusion reset both histories.
  EXPECT_EQ(a.y1 + a.x1 + a.y2 + a.x2 + b.y1 + b.x1 + b.y2 + b.x2, 0.0);
  // The fused section multiplies the two numerators, so its leading coefficient is the product of
  // the two b0 values.
  EXPECT_EQ(section->c0, pair[0].b0 * pair[1].b0);
  a = {1, 2, 3, 4};
  EXPECT_EQ(pair[0].InitializeFilterOrder4Optimization(pair[1], &a, &b), section);  // nothing changed
  // Initialize sets the changed flag, which makes the next fusion call recompute the section. That
  // call must return the same pointer, leave a.y1 at 1 and clear the flag again.
  pair[1].Initialize(ZFilterType::HighPass, 0, 2000, 48000, 0.7);
  EXPECT_EQ(pair[0].InitializeFilterOrder4Optimization(pair[1], &a, &b), section);
  EXPECT_EQ(a.y1, 1.0);
  EXPECT_FALSE(pair[1].changed);
  EXPECT_NEAR(section->c0, pair[0].b0 * pair[1].b0, 1e-17);
}

TEST(ZFilter, OutputLimits) {
  // A resonant peak driven by a large step: the vector builds clamp every
  // output at exactly 100000 and carry on from there; the portable build
  // limits only an odd last sample.
  std::vector<float> input(64, 90000.0f);
  for (const auto& build : Builds()) {
    ZFilter f[1];
    f[0].Initialize(ZFilterType::Peak, 24.0, 100, 48000, 8.0);
    std::vector<float> out(input.size());
    ZFilterState s[1];
    // 63 samples leave an odd last one at index 62, the sample that even the portable build
    // limits. out[63] is not processed, so the maximum stops before it.
    build.fn(f, s, 1, input.data(), out.data(), 63, 0);
    const float top = *std::max_element(out.begin(), out.begin() + 63);
    if (build.name == "Default") {
      EXPECT_GT(top, 100000.0f);
    } else {
      EXPECT_EQ(top, 100000.0f) << build.name;
    }
    EXPECT_LE(out[62], 100000.0f);
  }
}

// The vector biquad is the block arithmetic to the bit: u from the inputs,
// steps of eight outputs, the second four and the carry straight from
// y[n-1] and y[n-2]; a step in which some output needs the limit is redone as
// two groups of four, each limited and carrying its limited values; a last
// group of four alone, then the plain equation for the rest.
TEST(ZFilter, VectorBiquadIsTheBlockArithmetic) {
  // 70 samples split into eight steps of eight, one group of four (64 to 67) and two single
  // samples (68 and 69), so each path of the kernel is used.
  std::vector<float> input = ZTestNoise(70, 4);
  for (int i = 16; i < 40; ++i) input[i] = 90000.0f;  // drives the peak into the limit
  // The NaN spoils more than its own output. The group starting at 52 reads x(50) as its x(at - 2)
  // term for all four outputs, so 52 to 55 become NaN and then the limit.
  input[50] = NAN;
  // NaN needs its own test: std::max and std::min return their first argument when the comparison
  // is false, so a NaN would pass straight through.
  const auto limit = [](double v) {
    return std::isnan(v) ? ZFilterOutputLimit : std::min(std::max(v, -ZFilterOutputLimit), ZFilterOutputLimit);
  };
  for (const auto& build : ZRUNNABLE_MEMBERS(ZFilterProcessSamplesFloat)) {
    if (build.name == "Default") continue;
    SCOPED_TRACE(build.name);
    ZFilter f;
    f.Initialize(ZFilterType::Peak, 24.0, 100, 48000, 8.0);
    ZFilterState s;
    std::vector<float> out(input.size());
    build.fn(f, s, input.data(), out.data(), int(input.size()));
    // Rows of four doubles, as used below: 0 to 7 weight y2 and y1 for the first four outputs, 8
    // to 15 do the same for the second four, and 16 to 39 weight the inputs.
    const double* m = f.matrices;
    ASSERT_NE(m, nullptr);
    double y1 = 0, y2 = 0;
    // x at n - 2 .. n + 3 around a group starting at n; the state's history
    // is zero.
    const auto x = [&](long i) { return i < 0 ? 0.0 : double(input[size_t(i)]); };
    // The part of four outputs that depends on inputs alone. The order of the fused multiply-adds
    // matters, since each rounds once and the results are compared for equality.
    const auto forward = [&](size_t n, double* p) {
      const long at = long(n);
      for (int j = 0; j < 4; ++j) {
        double v = m[36 + j] * x(at - 2);
        v = std::fma(m[32 + j], x(at - 1), v);
        v = std::fma(m[28 + j], x(at), v);
        v = std::fma(m[24 + j], x(at + j - 2), v);
        v = std::fma(m[20 + j], x(at + j - 1), v);
        p[j] = std::fma(m[16 + j], x(at + j), v);
      }
    };
    // A group of four from its own part, limited, carrying its outputs.
    const auto group = [&](const double* p, double* y) {
      // All four outputs use the carry from before the group; y1 and y2 move on only after the
      // loop.
      for (int j = 0; j < 4; ++j) y[j] = limit(std::fma(m[4 + j], y1, std::fma(m[j], y2, p[j])));
      y2 = y[2];
      y1 = y[3];
    };
    int limitedSteps = 0, plainSteps = 0;
    size_t n = 0;
    for (; n + 8 <= 64; n += 8) {
      double p[4], q[4], y[8];
      forward(n, p);
      forward(n + 4, q);
      bool beyond = false;
      for (int j = 0; j < 4; ++j) {
        // Folds the first four's own parts p[2] and p[3] into the second four. What remains
        // depends on the old y1 and y2, so the second half need not wait for the first half's
        // outputs.
        const double pb = std::fma(m[4 + j], p[3], std::fma(m[j], p[2], q[j]));
        y[j] = std::fma(m[4 + j], y1, std::fma(m[j], y2, p[j]));
        y[4 + j] = std::fma(m[12 + j], y1, std::fma(m[8 + j], y2, pb));
      }
      // Written as a negated <= so that NaN counts as beyond the limit; a plain > would be false
      // for it.
      for (double v : y) beyond = beyond || !(std::fabs(v) <= ZFilterOutputLimit);
      if (beyond) {
        // y1 and y2 still hold the carry from before the step, so the redo starts clean. The
        // second group then continues from the first group's limited outputs.
        group(p, y);
        group(q, y + 4);
        ++limitedSteps;
      } else {
        y2 = y[6];
        y1 = y[7];
        ++plainSteps;
      }
      for (int j = 0; j < 8; ++j) EXPECT_EQ(out[n + j], float(y[j])) << n + j;
    }
    double p[4], y[4];
    forward(n, p);
    group(p, y);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(out[n + j], float(y[j])) << n + j;
    for (n += 4; n < input.size(); ++n) {
      const double v = limit(f.b0 * x(long(n)) + f.b1 * x(long(n) - 1) + f.b2 * x(long(n) - 2) + f.p1 * y1 + f.p2 * y2);
      y2 = y1;
      y1 = v;
      EXPECT_EQ(out[n], float(v)) << n;
    }
    // Guards the test itself: the input must drive both the limited and the plain path, or one of
    // them would go unchecked.
    EXPECT_GT(limitedSteps, 0);
    EXPECT_GT(plainSteps, 0);
    // The state keeps the limited outputs in double, not the floats written out, and the last two
    // raw inputs, newest first.
    EXPECT_EQ(s.y1, y1);
    EXPECT_EQ(s.y2, y2);
    EXPECT_EQ(s.x1, double(input[69]));
    EXPECT_EQ(s.x2, double(input[68]));
    // In place: the same outputs.
    ZFilterState t;
    // Writing over the input would corrupt the x history if the kernel reread samples it had
    // already replaced.
    std::vector<float> data = input;
    build.fn(f, t, data.data(), data.data(), int(data.size()));
    for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i], out[i]) << i;
  }
}

TEST(ZFilter, OnePoleAndEmptyCascade) {
  using OnePole = double (*)(float*, const float*, int, double, double, double);
  const std::vector<float> input = ZTestNoise(37, 9);
  std::vector<float> expected(input.size());
  double y = 0.25;
  // The assignment inside the cast keeps the recursion in double; only the stored sample is
  // rounded to float. After the loop y is the final state the kernels must return.
  for (size_t i = 0; i < input.size(); ++i) expected[i] = float(y = 0.1 * input[i] + 0.9 * y);
  for (const auto& build : ZRUNNABLE_MEMBERS(ZFilterOrder1ProcessSamples)) {
    OnePole run = build.fn;
    std::vector<float> out(input.size());
    // With no samples the kernel returns the state it was given.
    EXPECT_EQ(run(out.data(), input.data(), 0, 0.1, 0.9, 0.25), 0.25);
    const double last = run(out.data(), input.data(), int(input.size()), 0.1, 0.9, 0.25);
    EXPECT_NEAR(last, y, 1e-12) << build.name;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6) << build.name;
  }
  std::vector<float> out(input.size(), 0.0f);
  // With zero sections the cascade reduces to a copy, and the null filter and state pointers are
  // not needed. out starts as zeros, so equality shows that the copy happened.
  ZFilterMultiProcessSamplesPtr(nullptr, nullptr, 0, input.data(), out.data(), int(input.size()), 1);
  EXPECT_EQ(out, input);
}

// A fused section whose matrices another thread is rebuilding (its spin word
// held): the vector builds process with matrices of their own instead of
// waiting, and give what the portable build gives.
TEST(ZFilter, FusedSectionBeingRebuiltElsewhereDoesNotWait) {
  using Section = void (*)(ZFilterOrder4&, ZFilterOrder4State&, double*, int);
  const std::vector<float> noise = ZTestNoise(64, 9);
  // Passes null states, as no history exists yet that the first fusion would have to clear.
  const auto fresh = [](ZFilter* pair) {
    pair[0].Initialize(ZFilterType::LowPass, 0, 3000, 48000, 0.7);
    pair[1].Initialize(ZFilterType::Peak, 6, 500, 48000, 1.2);
    return pair[0].InitializeFilterOrder4Optimization(pair[1], nullptr, nullptr);
  };
  ZFilter reference[2];
  ZFilterOrder4State referenceState;
  alignas(32) double expected[64];
  for (int i = 0; i < 64; ++i) expected[i] = noise[size_t(i)];
  ZFilterOrder4ProcessSamplesBlock4_Default(*fresh(reference), referenceState, expected, 64);
  for (const auto& build : ZRunnableMembers<Section>(nullptr, &ZFilterOrder4ProcessSamplesBlock4_AVX2,
                                                     &ZFilterOrder4ProcessSamplesBlock4_AVX512)) {
    if (!build.fn) continue;
    SCOPED_TRACE(build.name);
    ZFilter pair[2];
    ZFilterOrder4* section = fresh(pair);
    // Without a pending change the kernel would have no matrices to rebuild, and the held lock
    // would prove nothing.
    ASSERT_TRUE(section->changed);
    alignas(32) double data[64];
    for (int i = 0; i < 64; ++i) data[i] = noise[size_t(i)];
    ZFilterOrder4State state;
    std::atomic<bool> done{false};
    // Held by this thread until the polling ends, standing in for another thread in the middle of
    // a rebuild.
    OSSpinLockLock(&section->lock);
    std::thread audio([&] {
      build.fn(*section, state, data, 64);
      done.store(true);
    });
    bool finished = false;
    // Polling is bounded, so a kernel that waits for the lock ends in a failed expectation rather
    // than a hang. The unlock has to come before the join for the same reason.
    for (int i = 0; i < 2000000 && !(finished = done.load()); ++i) std::this_thread::yield();
    OSSpinLockUnlock(&section->lock);  // lets a waiting build end
    audio.join();
    EXPECT_TRUE(finished) << "the block waited for the held spin word";
    for (int i = 0; i < 64; ++i) ASSERT_NEAR(data[i], expected[i], 1e-9 * (1 + std::fabs(expected[i]))) << i;
    EXPECT_EQ(state.y1, data[63]);
  }
}

TEST(ZFilter, PreparedFusedCascadeProcessesWithoutAllocating) {
  Chain chain(6, true);
  // Set-up path: the owner creates the fused sections.
  for (int i = 0; i + 1 < 6; i += 2)
    chain.filters[i].InitializeFilterOrder4Optimization(chain.filters[i + 1], &chain.states[i], &chain.states[i + 1]);
  std::vector<float> block = ZTestNoise(1024, 4);
  // Read after the vectors and fused sections exist, so the difference covers just the processing
  // loop.
  const long long before = ZTestThreadAllocations();
  for (int n : {1024, 7, 300, 8, 1}) {
    // Section 3 is the second half of the pair 2 and 3. Redesigning it marks that pair for a
    // refresh, which must reuse the existing storage; n = 300 gives a gain of 3 dB.
    chain.filters[3].Initialize(ZFilterType::Peak, n * 0.01, 1000, 44100, 1.0);  // a refresh between blocks
    chain.Run(ZFilterMultiProcessSamplesPtr, block.data(), block.data(), n, true);
  }
  EXPECT_EQ(ZTestThreadAllocations() - before, 0);
}

}  // namespace ZFilterTests
