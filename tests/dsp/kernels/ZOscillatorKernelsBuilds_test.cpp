// Every build of every transformation against a double-precision evaluation
// of its formula, and every build against the portable one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ZOscillatorKernelsSupport.h"
#include "dsp/kernels/ZOscillatorKernels.h"
#include "support/KernelTest.h"

namespace ZOscillatorKernelsBuildsTests {

using namespace ZOscillatorKernelsSupport;

// The read in double precision on a periodic table.
double Read(const float* t, double p, bool cubic) {
  const double x = p * 8192.0;
  const double k = std::floor(x);
  const double f = x - k;
  const int j = static_cast<int>(static_cast<long long>(k) & 8191);
  const double a = t[(j - 1) & 8191], b = t[j], c = t[(j + 1) & 8191], d = t[(j + 2) & 8191];
  if (!cubic) return b + (c - b) * f;
  return b + f * (0.5 * (c - a) + f * ((a - 2.5 * b + 2 * c - 0.5 * d) + f * (1.5 * (b - c) + 0.5 * (d - a))));
}

double Clamp(double v, double lo, double hi) { return std::max(std::min(v, hi), lo); }

double Window(double m) {
  if (m < 0.25) return 0.5 - 0.5 * std::cos(4 * M_PI * m);
  if (m > 0.75) return 0.5 - 0.5 * std::cos(4 * M_PI * m - 2 * M_PI);
  return 1.0;
}
double FullWindow(double m) { return 0.5 - 0.5 * std::cos(2 * M_PI * m); }

// Sample value of a kind at position x, amount a; v is the build's own
// plain read at x (the value steps take it, so the test sees the step and
// not the read's rounding).
double Reference(const std::string& k, const float* t, double x, double a, double v, bool cubic) {
  auto R = [&](double p) { return Read(t, p, cubic); };
  const double w98 = 0.98 * a + 0.01;
  if (k == "PWM") return R(x <= w98 ? 0.5 * x / w98 : 0.5 + 0.5 * (x - w98) / (1 - w98));
  if (k == "PWMSmooth")
    return R(a >= 0.5 ? std::pow(x, std::exp2(6 * a - 3)) : std::max(1 - std::pow(1 - x, std::exp2(3 - 6 * a)), 0.0));
  if (k == "PWMPadded") {
    const double w = 0.99 * a + 0.01;
    return R(x <= w ? x / w : 0.0);
  }
  const double sync = (1 + 15 * a) * x, async = x + 15 * a * x * x;
  if (k == "Sync") return R(sync);
  if (k == "SyncWindow") return R(sync) * Window(x);
  if (k == "SyncWindowFull") return R(sync) * FullWindow(x);
  if (k == "SyncAM") return R(x) * std::sin(2 * M_PI * x * (1 + 15 * a));
  if (k == "ASync") return R(async);
  if (k == "ASyncWindow") return R(async) * Window(x);
  if (k == "ASyncWindowFull") return R(async) * FullWindow(x);
  if (k == "Bend") {
    const double e = std::exp(8 * a - 4);
    return R(x <= 0.5 ? 0.5 * std::pow(x + x, e) : std::min(1 - 0.5 * std::pow(2 - (x + x), e), 1.0));
  }
  if (k == "Phase") return R(x + a);
  if (k == "MirrorDouble") return R(x < w98 ? x / w98 : (x - 1) / (1 - w98) + 1);
  const double d = std::fabs(2 * x - 1);
  if (k == "MirrorPWM") return R(d <= w98 ? 0.5 * d / w98 : 0.5 + 0.5 * (d - w98) / (1 - w98));
  if (k == "MirrorSmooth")
    return R(a >= 0.5 ? std::min(std::pow(d, std::exp2(6 * a - 3)), 1.0)
                      : std::max(1 - std::pow(1 - d, std::exp2(3 - 6 * a)), 0.0));
  if (k == "Reverse") return R(x < a ? x : std::max(1 - x, 0.0));
  if (k == "ReverseBlend") {
    const double fwd = R(x), back = R(std::max(1 - x, 0.0));
    return fwd + (back - fwd) * a;
  }
  if (k == "Invert") return a >= x ? v : -v;
  if (k == "InvertVertical") return v < 2 * a - 1 ? v : 2 * a - v;
  if (k == "Maximize") return std::max(2 * a - 1, v);
  if (k == "ZeroUnder") return std::fabs(v) >= a ? v : 0.0;
  if (k == "Power") return std::copysign(std::pow(std::fabs(v), std::pow(20.0, 2 * a - 1)), v);
  if (k == "Quantize") {
    const double q = 100 * a * a + 2;
    return R(std::floor(x * q) / q);
  }
  if (k == "SelfAM") return R(x) * R(x + a);
  if (k == "ReversedAM") return R(x) * ((1 - a) + a * R(std::max(1 - x, 0.0)));
  const double y1 = R(x);
  auto map = [](double y) { return Clamp(0.5 * y + 0.5, 0, 1); };
  if (k == "Recurse1") return y1 + a * (R(map(y1)) - y1);
  if (k == "Recurse2") return y1 + a * (R(map(R(map(y1)))) - y1);
  auto synced = [](double y, double m) { return (Clamp(y, -1, 1) + 1) * m; };
  if (k == "RecurseSynced1") return R(synced(y1, 8 * a * a + 0.5));
  if (k == "RecurseSynced2") {
    const double m = 2 * a * a + 0.5;
    return R(synced(R(synced(y1, m)), m));
  }
  ADD_FAILURE() << "no reference for " << k;
  return 0;
}

// Allowed distance from the reference: single-precision rounding scaled by
// what the kind does with it (positions up to 16 or 17, reads of reads, the
// AVX2 lanes' powers).
double Tolerance(const std::string& k, double want) {
  if (k == "RecurseSynced1" || k == "RecurseSynced2") return 1e-4;
  if (k.find("Sync") != std::string::npos) return 3e-5;
  if (k == "PWMSmooth" || k == "Bend" || k == "MirrorSmooth") return 1e-5;
  if (k == "Power") return 2e-5 * (1e-6 + std::fabs(want));
  return 5e-6;
}

// Quantize's step boundaries: the builds round x q apart, so a sample on a
// boundary may take either step.
bool OnStepBoundary(const std::string& k, float x, float a) {
  if (k != "Quantize") return false;
  const double xq = x * (100.0 * a * a + 2);
  return std::fabs(xq - std::round(xq)) < 1e-4;
}

// Kinds whose out may be the positions array.
bool InPlaceAllowed(const std::string& k) {
  return k != "SyncWindow" && k != "SyncWindowFull" && k != "ASyncWindow" && k != "ASyncWindowFull" &&
         k != "SyncAM" && k != "Invert";
}

TEST(ZOscillatorKernelBuilds, EveryKindAgainstItsFormulaAndThePortableBuild) {
  Table table;
  FillSmooth(table);
  std::mt19937 rng(30);
  const int counts[] = {0, 1, 3, 4, 5, 7, 8, 11, 13, 255, 256, 257, 600};
  std::vector<float> positions = ZRandomVector<float>(rng, 600, 0.0, 1.0);
  std::vector<float> amounts = ZRandomVector<float>(rng, 600, 0.0, 1.0);
  // The ends of the ranges too.
  positions[0] = 0.0f, positions[1] = 1.0f, positions[2] = 0.5f, positions[300] = 0.25f;
  amounts[0] = 0.0f, amounts[1] = 1.0f, amounts[2] = 0.5f, amounts[17] = 1.0f;
  for (const Kind& kind : Kinds()) {
    const std::string k = kind.Name;
    for (char cubic : {0, 1}) {
      const auto reads = PlainReads(cubic);
      for (int shift : {0, 2, 4, 30}) {
        for (int count : counts) {
          std::vector<float> portable(count + 1, 5.0f);
          for (size_t b = 0; b < kind.Members.size(); ++b) {
            const auto& m = kind.Members[b];
            std::vector<float> out(count + 1, 5.0f), plain(count + 1);
            m.fn(table.Interpolator, out.data(), positions.data(), amounts.data(), shift, count, cubic);
            reads[b].fn(table.Interpolator, plain.data(), positions.data(), count);
            ASSERT_EQ(out[count], 5.0f) << k << " writes past count";
            int misses = 0;
            for (int i = 0; i < count; ++i) {
              const float x = positions[i], a = amounts[static_cast<unsigned>(i) >> shift];
              if (OnStepBoundary(k, x, a)) continue;
              const double want = Reference(k, table.Samples(), x, a, plain[i], cubic);
              if (std::fabs(out[i] - want) > Tolerance(k, want) && misses++ < 3)
                ADD_FAILURE() << k << " " << m.name << (cubic ? " cubic" : " linear") << " shift " << shift
                              << " count " << count << " sample " << i << ": " << out[i] << " vs " << want;
            }
            if (b == 0) {
              portable = out;
            } else {
              // AVX-512 runs the AVX2 code: the same bits.
              if (m.name == "AVX512") {
                std::vector<float> avx2(count + 1, 5.0f);
                kind.Members[1].fn(table.Interpolator, avx2.data(), positions.data(), amounts.data(), shift, count,
                                   cubic);
                EXPECT_EQ(0, std::memcmp(avx2.data(), out.data(), sizeof(float) * count)) << k;
              }
              for (int i = 0; i < count && k != "Power"; ++i) {
                const float a = amounts[static_cast<unsigned>(i) >> shift];
                if (OnStepBoundary(k, positions[i], a)) continue;
                if (std::fabs(out[i] - portable[i]) > Tolerance(k, portable[i]) && misses++ < 3)
                  ADD_FAILURE() << k << " " << m.name << " against the portable build, count " << count
                                << " sample " << i << ": " << out[i] << " vs " << portable[i];
              }
            }
            if (count == 600 && InPlaceAllowed(k)) {
              std::vector<float> inPlace(positions.begin(), positions.begin() + count);
              m.fn(table.Interpolator, inPlace.data(), inPlace.data(), amounts.data(), shift, count, cubic);
              EXPECT_EQ(0, std::memcmp(inPlace.data(), out.data(), sizeof(float) * count))
                  << k << " " << m.name << " in place";
            }
          }
        }
      }
    }
  }
}

// Sample 256 with shift 4 takes amounts[16], block kinds included; a single
// amount with shift 30 serves every sample.
TEST(ZOscillatorKernelBuilds, AmountIndexCountsFromTheStartOfTheCall) {
  Table table;
  FillSmooth(table);
  std::vector<float> positions(300, 0.3f), amounts(19, 0.0f), single{0.7f};
  amounts[16] = 0.7f;
  for (const Kind& kind : Kinds()) {
    for (const auto& m : kind.Members) {
      std::vector<float> bySixteen(300), whole(300);
      m.fn(table.Interpolator, bySixteen.data(), positions.data(), amounts.data(), 4, 300, 1);
      m.fn(table.Interpolator, whole.data(), positions.data(), single.data(), 30, 300, 1);
      for (int i = 256; i < 272; ++i) EXPECT_EQ(bySixteen[i], whole[i]) << kind.Name << " " << m.name << " " << i;
    }
  }
}

// Block lanes read the neighbours modulo 8192 whatever the guards hold: the
// kinds that read inside their blocks give the same bits on a table whose
// guards continue the cycle and on one whose guards do not, at the ends of
// the table too.
TEST(ZOscillatorKernelBuilds, BlockReadsIgnoreTheGuards) {
  Table cyclic, broken;
  FillSmooth(cyclic);
  FillSmooth(broken);
  broken.Samples()[-1] = 0.75f;
  broken.Samples()[8192] = -0.5f;
  broken.Samples()[8193] = 0.875f;
  constexpr int kCount = 36;  // whole blocks in every build, a four-lane one last in the vector builds
  std::vector<float> positions(kCount), still(kCount, 0.0f), moving(kCount);
  const int ends[] = {0, 1, 8190, 8191};
  for (int i = 0; i < kCount; ++i) {
    positions[i] = (ends[i % 4] + 0.125f + 0.0625f * static_cast<float>(i / 4)) / 8192.0f;
    moving[i] = static_cast<float>(i) / kCount;
  }
  for (const char* name : {"SyncWindow", "SyncWindowFull", "ASyncWindow", "ASyncWindowFull", "SyncAM"}) {
    for (const auto& m : KindNamed(name).Members) {
      for (const std::vector<float>* amounts : {&still, &moving}) {
        for (int shift : {0, 2}) {
          for (char cubic : {0, 1}) {
            std::vector<float> a(kCount), b(kCount);
            m.fn(cyclic.Interpolator, a.data(), positions.data(), amounts->data(), shift, kCount, cubic);
            m.fn(broken.Interpolator, b.data(), positions.data(), amounts->data(), shift, kCount, cubic);
            EXPECT_EQ(0, std::memcmp(a.data(), b.data(), sizeof(float) * kCount))
                << name << " " << m.name << " cubic " << int(cubic) << " shift " << shift
                << (amounts == &still ? " still" : " moving");
          }
        }
      }
    }
  }
}

}  // namespace ZOscillatorKernelsBuildsTests
