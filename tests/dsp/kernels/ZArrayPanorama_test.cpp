#include "dsp/kernels/ZArrayPanorama.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ZArrayAscendingLoop.h"
#include "support/KernelTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZArrayPanoramaTests {

namespace {

// One kernel with its scalars bound: (dstL, dstR, srcL, srcR, first sample,
// count, add, gains). The first sample moves the ramps' starts, so a call at
// sample i with count 1 is sample i of the whole call.
using Call = std::function<void(float*, float*, const float*, const float*, int, int, char, const float*)>;

struct Params {
  double gain = 1, gainStep = 0, pan = 0, panStep = 0, law = 1, lawStep = 0, width = 1;
  bool hasLaw = false, hasWidth = false;
};

struct Case {
  std::string name;
  Params p;
  double ulps;  // the power width stage adds its reciprocal square root
  std::vector<ZKernelMember<Call>> members;
};

// The ramps use steps that are powers of two, so every build forms the same
// exact gains, pans and laws and the cases compare tightly.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto add = [&](std::string name, Params p, double ulps, auto members, auto bind) {
    Case c{std::move(name), p, ulps, {}};
    for (auto& m : members) c.members.push_back({m.name, bind(m.fn)});
    cases.push_back(std::move(c));
  };
  for (double pan : {0.3, -0.6, 0.0, -1.0}) {
    Params p;
    p.gain = 0.8;
    p.pan = pan;
    add("Panorama pan=" + std::to_string(pan), p, 4, ZRUNNABLE_MEMBERS(ZArray_Panorama_Float), [p](auto fn) {
      return Call([fn, p](float* dl, float* dr, const float* sl, const float* sr, int, int n, char a, const float* g) {
        fn(dl, dr, sl, sr, n, float(p.gain), float(p.pan), a, g);
      });
    });
  }
  {
    Params p;
    p.gain = 0.5;
    p.gainStep = 1.0 / 1024;
    p.pan = -0.25;
    p.panStep = 1.0 / 2048;
    add("PanoramaIncreasing", p, 4, ZRUNNABLE_MEMBERS(ZArray_PanoramaIncreasing_Float), [p](auto fn) {
      return Call([fn, p](float* dl, float* dr, const float* sl, const float* sr, int i, int n, char a, const float* g) {
        fn(dl, dr, sl, sr, n, float(p.gain + i * p.gainStep), float(p.gainStep), float(p.pan + i * p.panStep),
           float(p.panStep), a, g);
      });
    });
  }
  for (double pan : {-0.7, 0.5}) {
    Params p;
    p.gain = 0.9;
    p.pan = pan;
    p.law = 0.5;
    p.hasLaw = true;
    add("PanoramaLaw pan=" + std::to_string(pan), p, 6, ZRUNNABLE_MEMBERS(ZArray_PanoramaLaw_Float), [p](auto fn) {
      return Call([fn, p](float* dl, float* dr, const float* sl, const float* sr, int, int n, char a, const float* g) {
        fn(dl, dr, sl, sr, n, float(p.gain), float(p.pan), float(p.law), a, g);
      });
    });
  }
  {
    Params p;
    p.gain = 1;
    p.gainStep = -1.0 / 4096;
    p.pan = 0.5;
    p.panStep = -1.0 / 1024;
    p.law = 0.25;
    p.lawStep = 1.0 / 2048;
    p.hasLaw = true;
    add("PanoramaLawIncreasing", p, 6, ZRUNNABLE_MEMBERS(ZArray_PanoramaLawIncreasing_Float), [p](auto fn) {
      return Call([fn, p](float* dl, float* dr, const float* sl, const float* sr, int i, int n, char a, const float* g) {
        fn(dl, dr, sl, sr, n, float(p.gain + i * p.gainStep), float(p.gainStep), float(p.pan + i * p.panStep),
           float(p.panStep), float(p.law + i * p.lawStep), float(p.lawStep), a, g);
      });
    });
  }
  for (double width : {1.6, 0.0, -0.5}) {
    Params p;
    p.gain = 0.7;
    p.pan = 0.4;
    p.width = width;
    p.hasWidth = true;
    add("PanoramaWidening width=" + std::to_string(width), p, 16, ZRUNNABLE_MEMBERS(ZArray_PanoramaWidening_Float),
        [p](auto fn) {
          return Call([fn, p](float* dl, float* dr, const float* sl, const float* sr, int, int n, char a, const float* g) {
            fn(dl, dr, sl, sr, n, float(p.gain), float(p.pan), float(p.width), a, g);
          });
        });
  }
  return cases;
}

// The exact matrix of sample i: {left to left, right to left, left to right,
// right to right}.
void Matrix(const Params& p, int i, double m[4]) {
  const double g = p.gain + i * p.gainStep, pan = p.pan + i * p.panStep;
  if (pan >= 0) {
    m[0] = (1 - pan) * g, m[1] = 0, m[2] = pan * g, m[3] = g;
  } else {
    m[0] = g, m[1] = -pan * g, m[2] = 0, m[3] = (1 + pan) * g;
  }
  if (p.hasLaw) {
    const double o = 1 + (p.law + i * p.lawStep - 1) * std::fabs(pan);
    for (int k = 0; k < 4; ++k) m[k] *= o;
  }
  if (p.hasWidth) {
    const double w = p.width, k = 0.5 / std::sqrt(0.5 * w * w + 0.5), a = (1 + w) * k, b = (1 - w) * k;
    const double ll = a * m[0] + b * m[1], rl = b * m[0] + a * m[1], lr = a * m[2] + b * m[3], rr = b * m[2] + a * m[3];
    m[0] = ll, m[1] = rl, m[2] = lr, m[3] = rr;
  }
}

struct Stereo {
  std::vector<float> l, r;
};

class ZArrayPanoramaTest : public ::testing::Test {
protected:
  std::mt19937 rng{7};
  Stereo RandomStereo(int n) { return {ZRandomVector<float>(rng, size_t(n)), ZRandomVector<float>(rng, size_t(n))}; }
};

TEST_F(ZArrayPanoramaTest, EveryKernelMatchesReference) {
  for (const Case& c : Cases()) {
    for (auto& m : c.members) {
      for (char add : {0, 1}) {
        for (bool withGains : {false, true}) {
          for (int n : ZKernelTestSizes()) {
            const int off = n % 2;  // unaligned for odd sizes
            const Stereo src = RandomStereo(n + 1), before = RandomStereo(n + 1);
            const std::vector<float> gains = ZRandomVector<float>(rng, size_t(n) + 1, 0.0, 2.0);
            const float* g = withGains ? gains.data() + off : nullptr;
            Stereo dst = before, portable = before;
            m.fn(dst.l.data() + off, dst.r.data() + off, src.l.data() + off, src.r.data() + off, 0, n, add, g);
            c.members[0].fn(portable.l.data() + off, portable.r.data() + off, src.l.data() + off,
                            src.r.data() + off, 0, n, add, g);
            for (int i = 0; i < n; ++i) {
              const int k = off + i;
              double mat[4];
              Matrix(c.p, i, mat);
              const double gain = g ? double(g[i]) : 1.0, L = src.l[k] * gain, R = src.r[k] * gain;
              const double oldL = add ? before.l[k] : 0.0, oldR = add ? before.r[k] : 0.0;
              const double tolL = c.ulps * FLT_EPSILON * (std::fabs(mat[0] * L) + std::fabs(mat[1] * R) + std::fabs(oldL));
              const double tolR = c.ulps * FLT_EPSILON * (std::fabs(mat[2] * L) + std::fabs(mat[3] * R) + std::fabs(oldR));
              const std::string what = c.name + " " + m.name + " add=" + std::to_string(add) +
                                       " gains=" + std::to_string(withGains) + " n=" + std::to_string(n) +
                                       " i=" + std::to_string(i);
              ASSERT_NEAR(portable.l[k], oldL + mat[0] * L + mat[1] * R, tolL + 1e-37) << what;
              ASSERT_NEAR(portable.r[k], oldR + mat[2] * L + mat[3] * R, tolR + 1e-37) << what;
              ASSERT_NEAR(dst.l[k], portable.l[k], tolL + 1e-37) << what;
              ASSERT_NEAR(dst.r[k], portable.r[k], tolR + 1e-37) << what;
            }
            ASSERT_EQ(dst.l[off ? 0 : n], before.l[off ? 0 : n]) << c.name << " wrote outside the range";
          }
        }
      }
    }
  }
}

// In place, swapped, and destinations within or beyond one vector of a
// source, the gains or the other destination, writing and adding: every call
// gives the ascending loop.
TEST_F(ZArrayPanoramaTest, OverlapGivesTheAscendingLoop) {
  const int n = 100;
  const std::vector<float> mem = ZRandomVector<float>(rng, 800);
  struct Layout {
    const char* name;
    int dl, dr, sl, sr, g;
  };
  const Layout layouts[] = {
      {"in place", 100, 300, 100, 300, 500},   {"swapped", 300, 100, 100, 300, 500},
      {"left on right", 300, 650, 100, 300, 500}, {"apart", 100, 300, 650, 500, 0},
  };
  for (const Case& c : Cases()) {
    for (auto& m : c.members) {
      for (char add : {0, 1}) {
        for (const Layout& lay : layouts) {
          ExpectAscendingLoop(
              mem, n,
              [&](float* p, int i, int cnt) {
                m.fn(p + lay.dl + i, p + lay.dr + i, p + lay.sl + i, p + lay.sr + i, i, cnt, add, p + lay.g + i);
              },
              c.name + " " + m.name + " " + lay.name + " add=" + std::to_string(add));
        }
        for (int shift : {-1, 1, 3, 4, 7, 8, 9}) {
          const int dl = 200, dr = 400;
          const std::string at = " add=" + std::to_string(add) + " shift=" + std::to_string(shift);
          ExpectAscendingLoop(
              mem, n,
              [&](float* p, int i, int cnt) {
                m.fn(p + dl + i, p + dr + i, p + dl - shift + i, p + 600 + i, i, cnt, add, nullptr);
              },
              c.name + " " + m.name + " left source" + at);
          ExpectAscendingLoop(
              mem, n,
              [&](float* p, int i, int cnt) {
                m.fn(p + dl + i, p + dr + i, p + 600 + i, p + 650 + i, i, cnt, add, p + dr - shift + i);
              },
              c.name + " " + m.name + " gains" + at);
          ExpectAscendingLoop(
              mem, n,
              [&](float* p, int i, int cnt) {
                m.fn(p + dl + i, p + dl - shift + i, p + 600 + i, p + 650 + i, i, cnt, add, nullptr);
              },
              c.name + " " + m.name + " other destination" + at);
        }
      }
    }
  }
}

// The one-matrix kernels with the destinations 0..7 floats past a 64-byte
// boundary (so every head before the vector boundary and every tail),
// writing and adding, with and without gains: every sample is the one a
// call over that sample alone gives, to the bit, and nothing around the
// range is written.
TEST_F(ZArrayPanoramaTest, HeadTailAndVectorsAgreeToTheBit) {
  const int most = 200, span = most + 16;
  const Stereo src = RandomStereo(span), before = RandomStereo(span);
  const std::vector<float> gains = ZRandomVector<float>(rng, size_t(span), 0.0, 2.0);
  std::vector<float> storage(4 * span + 64);
  float* const base = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t(63));
  float *const wholeL = base, *const wholeR = base + span, *const oneL = base + 2 * span, *const oneR = base + 3 * span;
  for (const Case& c : Cases()) {
    if (c.name.find("Increasing") != std::string::npos) continue;
    for (auto& m : c.members) {
      for (char add : {0, 1}) {
        for (bool withGains : {false, true}) {
          for (int n : {8, 9, 15, 16, 17, 31, 63, 64, 65, 127, 128, 129, 135, most}) {
            for (int off = 0; off < 8; ++off) {
              std::copy(before.l.begin(), before.l.end(), wholeL);
              std::copy(before.r.begin(), before.r.end(), wholeR);
              std::copy(before.l.begin(), before.l.end(), oneL);
              std::copy(before.r.begin(), before.r.end(), oneR);
              const float* g = withGains ? gains.data() : nullptr;
              m.fn(wholeL + off, wholeR + off, src.l.data() + off, src.r.data() + off, 0, n, add, g ? g + off : nullptr);
              for (int i = off; i < off + n; ++i)
                m.fn(oneL + i, oneR + i, src.l.data() + i, src.r.data() + i, 0, 1, add, g ? g + i : nullptr);
              for (int i = 0; i < span; ++i) {
                if (std::memcmp(&wholeL[i], &oneL[i], sizeof(float)) != 0 ||
                    std::memcmp(&wholeR[i], &oneR[i], sizeof(float)) != 0)
                  FAIL() << c.name << " " << m.name << " add=" << int(add) << " gains=" << withGains << " n=" << n
                         << " offset=" << off << " at " << i;
              }
            }
          }
        }
      }
    }
  }
}

// Long one-matrix calls take their own loop on some processors (from 131072
// samples on Zen 5): as on each processor that picks its own forms, a long
// call gives what the same member gives in calls short enough for the usual
// loop, at offsets with and without a head, adding or not, with gains or not.
TEST_F(ZArrayPanoramaTest, LongCallsGiveWhatShortCallsGive) {
  const int most = 131077, piece = 4096, span = most + 8;
  const Stereo src = RandomStereo(span), before = RandomStereo(span);
  const std::vector<float> gains = ZRandomVector<float>(rng, size_t(span), 0.0, 2.0);
  std::vector<float> longL(span), longR(span), shortL(span), shortR(span);
  std::vector<Case> cases;
  for (Case& c : Cases())
    if (c.name.find("Increasing") == std::string::npos && c.name.find("-0.6") == std::string::npos &&
        c.name.find("0.0") == std::string::npos)
      cases.push_back(std::move(c));
  ZForEachProcessor([&](const char* processor) {
    for (const Case& c : cases)
      for (auto& m : c.members)
        for (const auto& [add, withGains] : {std::pair{char(0), false}, std::pair{char(1), true}})
          for (int n : {131071, 131072, most})
            for (int off : {0, 1, 4}) {
              std::copy(before.l.begin(), before.l.end(), longL.begin());
              std::copy(before.r.begin(), before.r.end(), longR.begin());
              std::copy(before.l.begin(), before.l.end(), shortL.begin());
              std::copy(before.r.begin(), before.r.end(), shortR.begin());
              const float* g = withGains ? gains.data() + off : nullptr;
              m.fn(longL.data() + off, longR.data() + off, src.l.data() + off, src.r.data() + off, 0, n, add, g);
              for (int i = 0; i < n; i += piece)
                m.fn(shortL.data() + off + i, shortR.data() + off + i, src.l.data() + off + i, src.r.data() + off + i,
                     i, std::min(piece, n - i), add, g ? g + i : nullptr);
              ASSERT_EQ(std::memcmp(longL.data(), shortL.data(), span * sizeof(float)), 0)
                  << c.name << " " << m.name << " (" << processor << ") add=" << int(add) << " n=" << n << " off=" << off;
              ASSERT_EQ(std::memcmp(longR.data(), shortR.data(), span * sizeof(float)), 0)
                  << c.name << " " << m.name << " (" << processor << ") add=" << int(add) << " n=" << n << " off=" << off;
            }
  });
}

TEST_F(ZArrayPanoramaTest, DocumentedPans) {
  const Stereo src = RandomStereo(21);
  const int n = 21;
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_Panorama_Float)) {
    Stereo out = RandomStereo(n);
    m.fn(out.l.data(), out.r.data(), src.l.data(), src.r.data(), n, 1.0f, 0.0f, 0, nullptr);
    EXPECT_EQ(out.l, src.l) << m.name;
    EXPECT_EQ(out.r, src.r) << m.name;
    m.fn(out.l.data(), out.r.data(), src.l.data(), src.r.data(), n, 1.0f, 1.0f, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out.l[i], 0.0f) << m.name;
      EXPECT_EQ(out.r[i], src.l[i] + src.r[i]) << m.name;
    }
    m.fn(out.l.data(), out.r.data(), src.l.data(), src.r.data(), n, 1.0f, -1.0f, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out.l[i], src.l[i] + src.r[i]) << m.name;
      EXPECT_EQ(out.r[i], 0.0f) << m.name;
    }
    m.fn(out.l.data(), out.r.data(), src.l.data(), src.r.data(), n, 1.0f, 0.5f, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out.l[i], 0.5f * src.l[i]) << m.name;
      EXPECT_FLOAT_EQ(out.r[i], 0.5f * src.l[i] + src.r[i]) << m.name;
    }
  }
}

TEST_F(ZArrayPanoramaTest, DocumentedLaws) {
  const int n = 19;
  const Stereo src = RandomStereo(n);
  const auto basics = ZRUNNABLE_MEMBERS(ZArray_Panorama_Float);
  const auto laws = ZRUNNABLE_MEMBERS(ZArray_PanoramaLaw_Float);
  for (size_t k = 0; k < laws.size(); ++k) {
    const std::string name = laws[k].name;
    for (float pan : {-1.0f, -0.5f, 0.0f, 0.3f, 0.5f, 1.0f}) {
      Stereo basic = RandomStereo(n), withLaw = RandomStereo(n), unity = RandomStereo(n);
      basics[k].fn(basic.l.data(), basic.r.data(), src.l.data(), src.r.data(), n, 0.8f, pan, 0, nullptr);
      laws[k].fn(unity.l.data(), unity.r.data(), src.l.data(), src.r.data(), n, 0.8f, pan, 1.0f, 0, nullptr);
      EXPECT_EQ(unity.l, basic.l) << name << " pan " << pan;
      EXPECT_EQ(unity.r, basic.r) << name << " pan " << pan;
      const float law = 0.25f;
      laws[k].fn(withLaw.l.data(), withLaw.r.data(), src.l.data(), src.r.data(), n, 0.8f, pan, law, 0, nullptr);
      if (pan == 0) {
        EXPECT_EQ(withLaw.l, basic.l) << name;
        EXPECT_EQ(withLaw.r, basic.r) << name;
      }
      const double scale = std::fabs(pan) == 1 ? law : std::fabs(pan) == 0.5f ? (1 + law) / 2 : 0;
      if (scale == 0) continue;
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(withLaw.l[i], basic.l[i] * scale, 4 * FLT_EPSILON) << name << " pan " << pan;
        EXPECT_NEAR(withLaw.r[i], basic.r[i] * scale, 4 * FLT_EPSILON) << name << " pan " << pan;
      }
    }
  }
}

TEST_F(ZArrayPanoramaTest, DocumentedWidths) {
  const int n = 23;
  const Stereo src = RandomStereo(n);
  const auto basics = ZRUNNABLE_MEMBERS(ZArray_Panorama_Float);
  const auto widenings = ZRUNNABLE_MEMBERS(ZArray_PanoramaWidening_Float);
  for (size_t k = 0; k < widenings.size(); ++k) {
    const auto& m = widenings[k];
    for (float pan : {-0.4f, 0.0f, 0.7f}) {
      Stereo basic = RandomStereo(n), swappedBasic = RandomStereo(n), wide = RandomStereo(n);
      basics[k].fn(basic.l.data(), basic.r.data(), src.l.data(), src.r.data(), n, 0.9f, pan, 0, nullptr);
      m.fn(wide.l.data(), wide.r.data(), src.l.data(), src.r.data(), n, 0.9f, pan, 1.0f, 0, nullptr);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(wide.l[i], basic.l[i], 4 * FLT_EPSILON) << m.name;
        EXPECT_NEAR(wide.r[i], basic.r[i], 4 * FLT_EPSILON) << m.name;
      }
      basics[k].fn(swappedBasic.l.data(), swappedBasic.r.data(), src.r.data(), src.l.data(), n, 0.9f, pan, 0,
                   nullptr);
      m.fn(wide.l.data(), wide.r.data(), src.l.data(), src.r.data(), n, 0.9f, pan, -1.0f, 0, nullptr);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(wide.l[i], swappedBasic.l[i], 4 * FLT_EPSILON) << m.name;
        EXPECT_NEAR(wide.r[i], swappedBasic.r[i], 4 * FLT_EPSILON) << m.name;
      }
      // Width 0: (L + R) / sqrt(2) into both channels of the panorama.
      std::vector<float> mono(n);
      for (int i = 0; i < n; ++i) mono[i] = float((double(src.l[i]) + src.r[i]) / std::sqrt(2.0));
      basics[k].fn(basic.l.data(), basic.r.data(), mono.data(), mono.data(), n, 0.9f, pan, 0, nullptr);
      m.fn(wide.l.data(), wide.r.data(), src.l.data(), src.r.data(), n, 0.9f, pan, 0.0f, 0, nullptr);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(wide.l[i], basic.l[i], 8 * FLT_EPSILON) << m.name;
        EXPECT_NEAR(wide.r[i], basic.r[i], 8 * FLT_EPSILON) << m.name;
      }
    }
  }
}

TEST_F(ZArrayPanoramaTest, RampsWithStepZeroGiveTheConstantKernels) {
  const int n = 45;
  const Stereo src = RandomStereo(n);
  for (size_t k = 0; k < ZRUNNABLE_MEMBERS(ZArray_Panorama_Float).size(); ++k) {
    auto basic = ZRUNNABLE_MEMBERS(ZArray_Panorama_Float)[k];
    auto ramp = ZRUNNABLE_MEMBERS(ZArray_PanoramaIncreasing_Float)[k];
    auto law = ZRUNNABLE_MEMBERS(ZArray_PanoramaLaw_Float)[k];
    auto lawRamp = ZRUNNABLE_MEMBERS(ZArray_PanoramaLawIncreasing_Float)[k];
    Stereo a = RandomStereo(n), b = RandomStereo(n);
    basic.fn(a.l.data(), a.r.data(), src.l.data(), src.r.data(), n, 0.7f, -0.3f, 0, nullptr);
    ramp.fn(b.l.data(), b.r.data(), src.l.data(), src.r.data(), n, 0.7f, 0.0f, -0.3f, 0.0f, 0, nullptr);
    EXPECT_EQ(a.l, b.l) << basic.name;
    EXPECT_EQ(a.r, b.r) << basic.name;
    law.fn(a.l.data(), a.r.data(), src.l.data(), src.r.data(), n, 0.7f, -0.3f, 0.4f, 0, nullptr);
    lawRamp.fn(b.l.data(), b.r.data(), src.l.data(), src.r.data(), n, 0.7f, 0.0f, -0.3f, 0.0f, 0.4f, 0.0f, 0, nullptr);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(a.l[i], b.l[i], 4 * FLT_EPSILON) << law.name;
      EXPECT_NEAR(a.r[i], b.r[i], 4 * FLT_EPSILON) << law.name;
    }
  }
}

TEST_F(ZArrayPanoramaTest, PanRampRunsFromStartAndSwitchesRowAtFirstNegativePan) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_PanoramaIncreasing_Float)) {
    for (int n : {5, 40}) {
      // Left source only, gain 1: the right output is the pan while it is >= 0.
      std::vector<float> one(n, 1.0f), zero(n, 0.0f), l(n), r(n);
      const float start = 0.9f, step = (0.1f - start) / n;
      m.fn(l.data(), r.data(), one.data(), zero.data(), n, 1.0f, 0.0f, start, step, 0, nullptr);
      EXPECT_EQ(r[0], start) << m.name;
      EXPECT_NEAR(r[n - 1], start + (n - 1) * double(step), 1e-6) << m.name;
    }
    // Right source only: the left output is -pan once the pan is negative.
    const float one[] = {1, 1, 1, 1, 1}, zero[] = {0, 0, 0, 0, 0};
    float l[5], r[5];
    m.fn(l, r, zero, one, 5, 1.0f, 0.0f, 0.5f, -0.25f, 0, nullptr);
    const float expectL[] = {0, 0, 0, 0.25f, 0.5f}, expectR[] = {1, 1, 1, 0.75f, 0.5f};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(l[i], expectL[i]) << m.name << " " << i;
      EXPECT_EQ(r[i], expectR[i]) << m.name << " " << i;
    }
  }
}

TEST_F(ZArrayPanoramaTest, AddingTwiceDoublesAndUnitGainsChangeNothing) {
  const int n = 37;
  const Stereo src = RandomStereo(n);
  const std::vector<float> ones(n, 1.0f);
  for (const Case& c : Cases()) {
    for (auto& m : c.members) {
      Stereo once{std::vector<float>(n), std::vector<float>(n)}, twice = once, plain = RandomStereo(n),
             unit = RandomStereo(n);
      m.fn(once.l.data(), once.r.data(), src.l.data(), src.r.data(), 0, n, 1, nullptr);
      m.fn(twice.l.data(), twice.r.data(), src.l.data(), src.r.data(), 0, n, 1, nullptr);
      m.fn(twice.l.data(), twice.r.data(), src.l.data(), src.r.data(), 0, n, 1, nullptr);
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(twice.l[i], 2 * once.l[i]) << c.name << " " << m.name;
        EXPECT_EQ(twice.r[i], 2 * once.r[i]) << c.name << " " << m.name;
      }
      m.fn(plain.l.data(), plain.r.data(), src.l.data(), src.r.data(), 0, n, 0, nullptr);
      m.fn(unit.l.data(), unit.r.data(), src.l.data(), src.r.data(), 0, n, 0, ones.data());
      EXPECT_EQ(plain.l, unit.l) << c.name << " " << m.name;
      EXPECT_EQ(plain.r, unit.r) << c.name << " " << m.name;
      EXPECT_EQ(plain.l, once.l) << c.name << " " << m.name;
    }
  }
}

TEST_F(ZArrayPanoramaTest, NonPositiveCountTouchesNothing) {
  for (const Case& c : Cases())
    for (auto& m : c.members)
      for (int n : {0, -1, -30})
        for (char add : {0, 1}) m.fn(nullptr, nullptr, nullptr, nullptr, 0, n, add, nullptr);
}

} // namespace

}  // namespace ZArrayPanoramaTests
