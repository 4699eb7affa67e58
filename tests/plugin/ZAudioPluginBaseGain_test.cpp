// The block helpers of the plug-in base (gain, pan and widening) against
// plain scalar loops of their formulas, in every instruction-set build the
// kernels have on this processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/ZSystemInformation.h"
#include "dsp/ZSampleGlide.h"
#include "dsp/kernels/ZArrayGain.h"
#include "dsp/kernels/ZArrayPanorama.h"
#include "dsp/kernels/ZArrayStereo.h"
#include "gui/values/ZValueScale.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZParameterGain.h"
#include "support/ZUiTick.h"

namespace {

class GainPlugin : public ZAudioPluginBase {
public:
  void LoadUpdate() override {}
  void LoadUpdateGUI() override {}
};

// Parameters whose remembered (previous) and processing values a test sets.
template <class P>
class Settable : public P {
public:
  using P::P;
  void Set(double previous, double processing) {
    this->Previous = previous;
    *this->Processing = processing;
  }
};
using GainParam = Settable<ZParameterGainT<ZValueGainCO>>;
using PanParam = Settable<ZParameterDoubleT<ZValuePanorama, double>>;
using WideningParam = Settable<ZParameterDoubleT<ZValueWidening, double>>;

// --- The instruction-set builds -----------------------------------------------

struct Build {
  int level;
  const char* name;
};

// The portable build always; the AVX2 and AVX-512 builds where they run.
std::vector<Build> Builds() {
  std::vector<Build> out{{7, "Default"}};
  if (ZSystemInformationBase::GetInstructionSet() >= 8) {
    out.push_back({8, "AVX2"});
    out.push_back({9, "AVX512"});
  }
  return out;
}

void ResetKernelPointers() {
  ZArray_MultiplyIncreasing_FloatPtr = &ZArray_MultiplyIncreasing_Float_Dispatch;
  ZArray_MultiplyAddIncreasing_FloatPtr = &ZArray_MultiplyAddIncreasing_Float_Dispatch;
  ZArray_MultiplyAdd_FloatPtr = &ZArray_MultiplyAdd_Float_Dispatch;
  ZArray_Panorama_FloatPtr = &ZArray_Panorama_Float_Dispatch;
  ZArray_PanoramaIncreasing_FloatPtr = &ZArray_PanoramaIncreasing_Float_Dispatch;
  ZArray_PanoramaLaw_FloatPtr = &ZArray_PanoramaLaw_Float_Dispatch;
  ZArray_PanoramaLawIncreasing_FloatPtr = &ZArray_PanoramaLawIncreasing_Float_Dispatch;
  ZArray_StereoControl_FloatPtr = &ZArray_StereoControl_Float_Dispatch;
  ZArray_StereoControlInterpolated_FloatPtr = &ZArray_StereoControlInterpolated_Float_Dispatch;
}

// Runs the kernels' build of one level for its lifetime.
class ForcedBuild {
public:
  explicit ForcedBuild(int level) {
    ZSystemInformationBase::SetInstructionSetForTesting(level);
    ResetKernelPointers();
  }
  ~ForcedBuild() {
    ZSystemInformationBase::SetInstructionSetForTesting(-1);
    ResetKernelPointers();
  }
  ForcedBuild(const ForcedBuild&) = delete;
  ForcedBuild& operator=(const ForcedBuild&) = delete;
};

// Block sizes: single samples, vector tails and a long block.
const int kSizes[] = {1, 3, 8, 17, 64, 203};

// --- Signals and comparison -------------------------------------------------------

struct Stereo {
  std::vector<float> l, r;
};

Stereo Noise(std::mt19937& rng, int n) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  Stereo s{std::vector<float>(n), std::vector<float>(n)};
  for (int i = 0; i < n; ++i) {
    s.l[i] = d(rng);
    s.r[i] = d(rng);
  }
  return s;
}

// tolerance 0: the same floats.
void ExpectBlock(const std::vector<float>& got, const std::vector<float>& want, float tolerance,
                 const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    if (tolerance == 0.0f)
      ASSERT_EQ(got[i], want[i]) << what << " sample " << i;
    else
      ASSERT_NEAR(got[i], want[i], tolerance) << what << " sample " << i;
  }
}

// --- Scalar references from the formulas ---------------------------------------

// A gain of start + i * step (start and step rounded to float, each
// sample's factor formed in double and rounded to float), with the 1e-10
// rules.
void RefGain(const float* src, float* dst, int n, double start, double step, bool add) {
  const double s = float(start), d = float(step);
  for (int i = 0; i < n; ++i) {
    if (std::fabs(d) >= 1e-10) {
      const float g = float(s + i * d);
      dst[i] = add ? dst[i] + src[i] * g : src[i] * g;
    } else if (add) {
      if (std::fabs(s) >= 1e-10) dst[i] = dst[i] + src[i] * float(s);
    } else {
      dst[i] = std::fabs(s - 1.0) >= 1e-10 ? src[i] * float(s) : src[i];
    }
  }
}

// The pan law for gain g and position p.
void PanLaw(float g, float p, float l, float r, float& outL, float& outR) {
  if (p >= 0) {
    outL = g * (1 - p) * l;
    outR = g * (r + p * l);
  } else {
    outL = g * (l + -p * r);
    outR = g * (1 + p) * r;
  }
}

// The law with gain and position accumulating in float from their starts,
// each output times 1 + (law - 1) |p|.
void RefPan(const Stereo& src, Stereo& dst, int n, float gain, float gainStep, float pan, float panStep, float law,
            bool add) {
  for (int i = 0; i < n; ++i) {
    float l, r;
    PanLaw(gain, pan, src.l[i], src.r[i], l, r);
    const float k = 1 + (law - 1) * std::fabs(pan);
    dst.l[i] = add ? dst.l[i] + l * k : l * k;
    dst.r[i] = add ? dst.r[i] + r * k : r * k;
    gain += gainStep;
    pan += panStep;
  }
}

// Widening with width start + i * step (in double).
void RefWiden(Stereo& s, int n, double start, double step, bool normalise) {
  for (int i = 0; i < n; ++i) {
    const double w = start + i * step;
    const double h = normalise ? 0.5 / std::sqrt((1 + w * w) / 2) : 0.5;
    const double c1 = (1 + w) * h, c2 = (1 - w) * h;
    const double l = s.l[i], r = s.r[i];
    s.l[i] = float(c1 * l + c2 * r);
    s.r[i] = float(c2 * l + c1 * r);
  }
}

// The gain parameter's glide, from a twin in the same state: the gains of
// the samples that glide (how many returned) and the settled gain after.
int TwinGlide(double previous, double processing, int n, double factor, std::vector<float>& gains,
              double& constant) {
  GainParam twin;
  twin.Set(previous, processing);
  gains.assign(ZSampleGlide::Length, 0.0f);
  return twin.ProcessGainGlide(n, gains.data(), constant, factor);
}

// The gain of the parameter's glide on one channel: the gliding samples
// times their gains, the rest by RefGain's constant rules.
void RefGlideGain(const float* src, float* dst, int n, double previous, double processing, double factor,
                  bool add) {
  std::vector<float> gains;
  double constant;
  const int gliding = TwinGlide(previous, processing, n, factor, gains, constant);
  for (int i = 0; i < gliding; ++i) dst[i] = add ? dst[i] + src[i] * gains[size_t(i)] : src[i] * gains[size_t(i)];
  RefGain(src + gliding, dst + gliding, n - gliding, constant, 0.0, add);
}

class GainPanTest : public ::testing::Test {
protected:
  GainPanTest() { Plugin.SetChannelCount(2); }

  ZTestUiQueueScope Queue;
  GainPlugin Plugin;
  std::mt19937 Rng{20240611};
};

// --- Copy and clear -----------------------------------------------------------------

TEST_F(GainPanTest, CopyAndClearWalkTheChannelCount) {
  const int n = 9;
  Stereo a = Noise(Rng, n);
  std::vector<float> third = Noise(Rng, n).l;
  const std::vector<float> thirdBefore = third;
  std::vector<float> left(n), right(n);
  float* src[3] = {a.l.data(), a.r.data(), third.data()};
  float* dst[3] = {left.data(), right.data(), third.data()};  // the third in place
  Plugin.SetChannelCount(3);
  Plugin.CopySourceToDestination(src, dst, n);
  ExpectBlock(left, a.l, 0, "copied");
  ExpectBlock(right, a.r, 0, "copied");
  ExpectBlock(third, thirdBefore, 0, "in place");

  // Two channels: the third is beyond the count.
  Plugin.SetChannelCount(2);
  Plugin.ZeroDestination(dst, n);
  ExpectBlock(left, std::vector<float>(n, 0.0f), 0, "cleared");
  ExpectBlock(right, std::vector<float>(n, 0.0f), 0, "cleared");
  ExpectBlock(third, thirdBefore, 0, "beyond the channel count");
}

// --- Gain -----------------------------------------------------------------------------

struct GainCase {
  const char* name;
  double previous, processing;  // decibels
  double factor;
};
// A ramp, a constant gain, unity, and a factor that makes the gain 0.
const GainCase kGainCases[] = {
    {"ramp", -6.0, 3.0, 1.0},      {"ramp with factor", 2.0, -12.0, 0.5}, {"constant", 4.5, 4.5, 1.0},
    {"unity", 0.0, 0.0, 1.0},      {"unity by factor", 6.0, 6.0, 1.0 / std::exp(6.0 * 0.11512925464970228)},
    {"silent", -3.0, -3.0, 0.0},
};

TEST_F(GainPanTest, GainMatchesTheScalarLoopInEveryBuild) {
  for (const Build& build : Builds()) {
    ForcedBuild forced(build.level);
    // The portable build's gain is exact; the AVX2 builds fuse the adds
    // and form the ramp with a fused multiply-add.
    const float tolerance = build.level < 8 ? 0.0f : 4e-7f;
    for (const GainCase& c : kGainCases) {
      for (int n : kSizes) {
        for (int mode = 0; mode < 3; ++mode) {  // in place, write, add
          const std::string what =
              std::string(build.name) + " " + c.name + " n=" + std::to_string(n) + " mode " + std::to_string(mode);
          Stereo src = Noise(Rng, n), dst = Noise(Rng, n);
          Stereo want = mode == 0 ? src : dst;
          RefGlideGain(src.l.data(), want.l.data(), n, c.previous, c.processing, c.factor, mode == 2);
          RefGlideGain(src.r.data(), want.r.data(), n, c.previous, c.processing, c.factor, mode == 2);

          GainParam gain;
          gain.Set(c.previous, c.processing);
          float* s[2] = {src.l.data(), src.r.data()};
          float* d[2] = {dst.l.data(), dst.r.data()};
          if (mode == 0) {
            Plugin.ProcessGain(gain, s, n, c.factor);
            ExpectBlock(src.l, want.l, tolerance, what);
            ExpectBlock(src.r, want.r, tolerance, what);
          } else {
            Plugin.ProcessGain(gain, s, d, n, c.factor, char(mode == 2));
            ExpectBlock(dst.l, want.l, tolerance, what);
            ExpectBlock(dst.r, want.r, tolerance, what);
          }
          // The block moved the remembered value once, not once per channel.
          EXPECT_EQ(gain.GetPreviousValue(), c.processing) << what;
        }
      }
    }
  }
}

// A new gain glides from the one before over a fixed count of samples: to
// the bit the same whether the samples come in one block or in blocks of
// any lengths, empty ones between them included.
TEST_F(GainPanTest, AGainGlidesOverAFixedCountOfSamplesHoweverTheBlocksFall) {
  constexpr int n = 203;
  const Stereo src = Noise(Rng, n);
  auto render = [&](const std::vector<int>& blocks) {
    GainParam gain;
    gain.Set(-12.0, 6.0);
    Stereo out = src;
    for (int done = 0, b = 0; done < n; ++b) {
      const int k = std::min(blocks[size_t(b) % blocks.size()], n - done);
      float* ch[2] = {out.l.data() + done, out.r.data() + done};
      Plugin.ProcessGain(gain, ch, 0, 1.0);
      Plugin.ProcessGain(gain, ch, k, 1.0);
      done += k;
    }
    return out;
  };
  const Stereo whole = render({n});
  for (const std::vector<int>& blocks : {std::vector<int>{1}, std::vector<int>{7, 1, 33}, std::vector<int>{63, 2}}) {
    const Stereo cut = render(blocks);
    ExpectBlock(cut.l, whole.l, 0, "cut");
    ExpectBlock(cut.r, whole.r, 0, "cut");
  }
  // The old gain on the first sample, the new one from the glide's end on.
  const double from = std::pow(10.0, -12.0 / 20), to = std::pow(10.0, 6.0 / 20);
  EXPECT_NEAR(whole.l[0], src.l[0] * from, 1e-6);
  EXPECT_GT(std::fabs(whole.l[ZSampleGlide::Length - 1] - src.l[ZSampleGlide::Length - 1] * to), 0.0);
  for (int i = ZSampleGlide::Length; i < n; ++i) ASSERT_NEAR(whole.l[size_t(i)], src.l[size_t(i)] * to, 1e-6) << i;
}

// A set-up in the middle of a glide starts from the edited value with no
// glide under way, as a new parameter holding that value: a glide toward
// the value the set-up keeps does not go on from where it was.
TEST_F(GainPanTest, ASetUpEndsAGlideUnderWay) {
  constexpr int n = 96;
  const Stereo src = Noise(Rng, n);
  auto render = [&](GainParam& gain) {
    Stereo out = src;
    float* ch[2] = {out.l.data(), out.r.data()};
    Plugin.ProcessGain(gain, ch, n, 1.0);
    return out;
  };
  for (const bool everything : {false, true}) {
    SCOPED_TRACE(everything ? "InitializeByEdited" : "CopyValueToPrevious");
    GainParam gliding;
    gliding.SetEditedAndProcessing(6.0);
    gliding.Set(-12.0, 6.0);
    Stereo first = src;
    float* ch[2] = {first.l.data(), first.r.data()};
    Plugin.ProcessGain(gliding, ch, 10, 1.0);  // 10 samples into the glide
    if (everything)
      gliding.InitializeByEdited();
    else
      gliding.CopyValueToPrevious();
    GainParam fresh;
    fresh.SetEditedAndProcessing(6.0);
    fresh.Set(6.0, 6.0);
    const Stereo a = render(gliding), b = render(fresh);
    ExpectBlock(a.l, b.l, 0, "after the set-up");
    ExpectBlock(a.r, b.r, 0, "after the set-up");
  }
}

TEST_F(GainPanTest, UnityAndSilenceLeaveTheDestinationAlone) {
  const int n = 33;
  Stereo src = Noise(Rng, n), dst = Noise(Rng, n);
  const Stereo before = src, dstBefore = dst;
  float* s[2] = {src.l.data(), src.r.data()};
  float* d[2] = {dst.l.data(), dst.r.data()};

  GainParam unity;  // 0 dB, no change
  Plugin.ProcessGain(unity, s, n, 1.0);
  ExpectBlock(src.l, before.l, 0, "in place at unity");
  Plugin.ProcessGain(unity, s, d, n, 1.0, 0);
  ExpectBlock(dst.l, before.l, 0, "copied at unity");
  ExpectBlock(dst.r, before.r, 0, "copied at unity");

  dst = dstBefore;
  Plugin.ProcessGain(unity, s, d, n, 0.0, 1);  // a gain of exactly 0 to add
  ExpectBlock(dst.l, dstBefore.l, 0, "added nothing");
  // Below 1e-10 counts as nothing too, also for the explicit form (into
  // silence, where even such a gain would show).
  std::vector<float> silence(n, 0.0f);
  Plugin.ProcessGainSingleChannel(src.l.data(), silence.data(), n, 5e-11, 5e-11, 1);
  ExpectBlock(silence, std::vector<float>(n, 0.0f), 0, "added nothing");
}

TEST_F(GainPanTest, SingleChannelFormsMatchTheScalarLoop) {
  for (const Build& build : Builds()) {
    ForcedBuild forced(build.level);
    const float tolerance = build.level < 8 ? 0.0f : 4e-7f;
    struct Explicit {
      double start, step;
    };
    // Ramp, a step below 1e-10 (constant), unity, a tiny ramp just above it.
    const Explicit cases[] = {{0.25, 0.01}, {1.5, 5e-11}, {1.0, 0.0}, {0.0, 2e-10}, {-0.75, -0.003}};
    for (const Explicit& c : cases) {
      for (int n : kSizes) {
        for (int add = 0; add < 2; ++add) {
          const std::string what = std::string(build.name) + " start " + std::to_string(c.start) + " step " +
                                   std::to_string(c.step) + " n=" + std::to_string(n) + " add " + std::to_string(add);
          Stereo sig = Noise(Rng, n);
          std::vector<float> want = sig.r;
          RefGain(sig.l.data(), want.data(), n, c.start, c.step, add);
          Plugin.ProcessGainSingleChannel(sig.l.data(), sig.r.data(), n, c.start, c.step, char(add));
          ExpectBlock(sig.r, want, tolerance, what);
        }
      }
    }
    for (const GainCase& c : kGainCases) {
      const int n = 64;
      Stereo sig = Noise(Rng, n);
      std::vector<float> want = sig.l;
      RefGlideGain(sig.l.data(), want.data(), n, c.previous, c.processing, c.factor, false);
      GainParam gain;
      gain.Set(c.previous, c.processing);
      Plugin.ProcessGainSingleChannel(gain, sig.l.data(), sig.l.data(), n, c.factor, 0);
      ExpectBlock(sig.l, want, tolerance, std::string(build.name) + " " + c.name);
      EXPECT_EQ(gain.GetPreviousValue(), c.processing);
    }
  }
}

// --- Panorama -------------------------------------------------------------------------

struct PanCase {
  const char* name;
  double previous, processing, offset;
  double start, delta;  // the law's position over the block: start, start + delta
};
const PanCase kPanCases[] = {
    {"constant right", 0.4, 0.4, 0.0, 0.4, 0.0},
    {"constant left", -0.7, -0.7, 0.0, -0.7, 0.0},
    {"offset past the edge", 0.6, 0.6, 0.5, 1.0, 0.0},
    {"ramp right", -0.5, 0.5, 0.0, -0.5, 1.0},
    {"ramp left", 0.3, -0.9, 0.0, 0.3, -1.2},
    // The ramp starts at the limited 1.0 and may not leave the range.
    {"ramp held at the edge", 0.8, 1.0, 0.5, 1.0, 0.0},
    // From the limited -1 the ramp may rise by the full change.
    {"ramp from the left edge", -0.9, -0.4, -0.3, -1.0, 0.5},
    // Towards the edge, the ramp stops there.
    {"ramp cut at the edge", -0.2, 0.6, 0.5, 0.3, 0.7},
};

// Panorama ramps accumulate in float and the kernels form their lanes from
// the start, so they agree with the loop to within the rounding that
// accumulates over a block of n samples (a few float steps of the outputs'
// size at 1; about 5e-6 for 64 samples).
float PanTolerance(int n) { return 2.4e-7f * (4.0f + float(n) / 4.0f); }

TEST_F(GainPanTest, PanMatchesTheScalarLoopInEveryBuild) {
  for (const Build& build : Builds()) {
    ForcedBuild forced(build.level);
    for (const PanCase& c : kPanCases) {
      if (c.offset != 0.0) continue;  // ProcessPan has no offset
      for (int n : kSizes) {
        for (int add = 0; add < 2; ++add) {
          const std::string what =
              std::string(build.name) + " " + c.name + " n=" + std::to_string(n) + " add " + std::to_string(add);
          Stereo src = Noise(Rng, n), dst = Noise(Rng, n), want = dst;
          RefPan(src, want, n, 1, 0, float(c.start), float(c.delta / n), 1, add);
          PanParam pan;
          pan.Set(c.previous, c.processing);
          Plugin.ProcessPan(pan, src.l.data(), src.r.data(), dst.l.data(), dst.r.data(), n, char(add));
          ExpectBlock(dst.l, want.l, PanTolerance(n), what);
          ExpectBlock(dst.r, want.r, PanTolerance(n), what);
          EXPECT_EQ(pan.GetPreviousValue(), c.processing) << what;
        }
      }
    }
  }
}

TEST_F(GainPanTest, GainPanMatchesTheScalarLoopInEveryBuild) {
  const int n = 64;
  struct Gains {
    double previous, processing;
  };
  // A gain ramp, a constant gain and unity.
  const Gains gains[] = {{-6.0, 2.0}, {3.0, 3.0}, {0.0, 0.0}};
  for (const Build& build : Builds()) {
    ForcedBuild forced(build.level);
    for (const PanCase& c : kPanCases) {
      for (const Gains& g : gains) {
        for (int add = 0; add < 2; ++add) {
          const std::string what = std::string(build.name) + " " + c.name + " gain " + std::to_string(g.previous) +
                                   " add " + std::to_string(add);
          Stereo src = Noise(Rng, n), dst = Noise(Rng, n), want = dst;
          // The gliding samples take their gains before the panorama; the
          // rest the settled gain in it.
          std::vector<float> glide;
          double constant;
          const int gliding = TwinGlide(g.previous, g.processing, n, 0.5, glide, constant);
          const float panStep = float(c.delta / n);
          Stereo head{std::vector<float>(src.l.begin(), src.l.begin() + gliding),
                      std::vector<float>(src.r.begin(), src.r.begin() + gliding)};
          for (int i = 0; i < gliding; ++i) {
            head.l[size_t(i)] *= glide[size_t(i)];
            head.r[size_t(i)] *= glide[size_t(i)];
          }
          Stereo wantHead{std::vector<float>(want.l.begin(), want.l.begin() + gliding),
                          std::vector<float>(want.r.begin(), want.r.begin() + gliding)};
          RefPan(head, wantHead, gliding, 1, 0, float(c.start), panStep, 1, add);
          Stereo tail{std::vector<float>(src.l.begin() + gliding, src.l.end()),
                      std::vector<float>(src.r.begin() + gliding, src.r.end())};
          Stereo wantTail{std::vector<float>(want.l.begin() + gliding, want.l.end()),
                          std::vector<float>(want.r.begin() + gliding, want.r.end())};
          RefPan(tail, wantTail, n - gliding, float(constant), 0, float(c.start + gliding * (c.delta / n)), panStep, 1,
                 add);
          std::copy(wantHead.l.begin(), wantHead.l.end(), want.l.begin());
          std::copy(wantHead.r.begin(), wantHead.r.end(), want.r.begin());
          std::copy(wantTail.l.begin(), wantTail.l.end(), want.l.begin() + gliding);
          std::copy(wantTail.r.begin(), wantTail.r.end(), want.r.begin() + gliding);
          GainParam gain;
          gain.Set(g.previous, g.processing);
          PanParam pan;
          pan.Set(c.previous, c.processing);
          float* s[2] = {src.l.data(), src.r.data()};
          float* d[2] = {dst.l.data(), dst.r.data()};
          Plugin.ProcessGainPan(gain, pan, s, d, n, 0.5, c.offset, char(add));
          ExpectBlock(dst.l, want.l, PanTolerance(n), what);
          ExpectBlock(dst.r, want.r, PanTolerance(n), what);
          EXPECT_EQ(pan.GetPreviousValue(), c.processing) << what;
          EXPECT_EQ(gain.GetPreviousValue(), g.processing) << what;
        }
      }
    }
  }
}

TEST_F(GainPanTest, GainPanAtTheCentreOrOnOtherChannelCountsIsTheGain) {
  const int n = 40;
  for (int channels : {1, 2, 3}) {
    Plugin.SetChannelCount(channels);
    // Centre (an offset cancelling the position) for stereo, a side
    // position for the others, which it must not touch.
    const double position = channels == 2 ? 0.25 : 0.8;
    const double offset = channels == 2 ? -0.25 : 0.0;
    Stereo src = Noise(Rng, n), dst = Noise(Rng, n), third = Noise(Rng, n);
    std::vector<float> thirdOut = third.r;
    std::vector<float> wantL = dst.l, wantR = dst.r, wantThird = thirdOut;
    RefGlideGain(src.l.data(), wantL.data(), n, -4.0, 1.0, 1.0, true);
    if (channels >= 2) RefGlideGain(src.r.data(), wantR.data(), n, -4.0, 1.0, 1.0, true);
    if (channels >= 3) RefGlideGain(third.l.data(), wantThird.data(), n, -4.0, 1.0, 1.0, true);
    GainParam gain;
    gain.Set(-4.0, 1.0);
    PanParam pan;
    pan.Set(position, position);
    float* s[3] = {src.l.data(), src.r.data(), third.l.data()};
    float* d[3] = {dst.l.data(), dst.r.data(), thirdOut.data()};
    Plugin.ProcessGainPan(gain, pan, s, d, n, 1.0, offset, 1);
    const float tolerance = 4e-7f;  // the machine's build
    const std::string what = std::to_string(channels) + " channels";
    ExpectBlock(dst.l, wantL, tolerance, what);
    ExpectBlock(dst.r, wantR, tolerance, what);
    ExpectBlock(thirdOut, wantThird, tolerance, what);
  }
}

TEST_F(GainPanTest, PanAtTheCentrePassesTheSources) {
  const int n = 21;
  Stereo src = Noise(Rng, n), dst = Noise(Rng, n);
  const Stereo dstBefore = dst;
  PanParam pan;  // 0, unchanged
  Plugin.ProcessPan(pan, src.l.data(), src.r.data(), dst.l.data(), dst.r.data(), n, 0);
  ExpectBlock(dst.l, src.l, 0, "copied");
  ExpectBlock(dst.r, src.r, 0, "copied");
  const Stereo srcBefore = src;
  Plugin.ProcessPan(pan, src.l.data(), src.r.data(), src.l.data(), src.r.data(), n, 0);
  ExpectBlock(src.l, srcBefore.l, 0, "in place");
  dst = dstBefore;
  Plugin.ProcessPan(pan, src.l.data(), src.r.data(), dst.l.data(), dst.r.data(), n, 1);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(dst.l[i], dstBefore.l[i] + src.l[i]);
    ASSERT_EQ(dst.r[i], dstBefore.r[i] + src.r[i]);
  }
}

TEST_F(GainPanTest, PanLawScalesBothSidesByItsFactor) {
  const int n = 64;
  for (const Build& build : Builds()) {
    ForcedBuild forced(build.level);
    for (double lawDb : {0.0, 3.0, 6.0, 9.5}) {
      const double law = std::exp((lawDb - 6.0) * 0.11512925464970228);
      for (const PanCase& c : kPanCases) {
        if (c.offset != 0.0) continue;
        for (int add = 0; add < 2; ++add) {
          const std::string what = std::string(build.name) + " " + c.name + " law " + std::to_string(lawDb) +
                                   " dB add " + std::to_string(add);
          Stereo src = Noise(Rng, n), dst = Noise(Rng, n), want = dst;
          RefPan(src, want, n, 1, 0, float(c.start), float(c.delta / n), float(law), add);
          PanParam pan;
          pan.Set(c.previous, c.processing);
          GainParam lawParam;
          lawParam.Set(lawDb, lawDb);
          Plugin.ProcessPan(pan, lawParam, src.l.data(), src.r.data(), dst.l.data(), dst.r.data(), n, char(add));
          ExpectBlock(dst.l, want.l, PanTolerance(n), what);
          ExpectBlock(dst.r, want.r, PanTolerance(n), what);
          EXPECT_EQ(pan.GetPreviousValue(), c.processing) << what;
          // The law is held over the block: its own ramp is not consumed.
          EXPECT_EQ(lawParam.GetPreviousValue(), lawDb) << what;
        }
      }
    }
  }
}

TEST_F(GainPanTest, PanLawAtSixDecibelsIsTheLinearPan) {
  const int n = 50;
  for (const PanCase& c : kPanCases) {
    if (c.offset != 0.0) continue;
    Stereo src = Noise(Rng, n), a = Noise(Rng, n), b = a;
    PanParam panA, panB;
    panA.Set(c.previous, c.processing);
    panB.Set(c.previous, c.processing);
    GainParam law;
    law.Set(6.0, 6.0);
    Plugin.ProcessPan(panA, law, src.l.data(), src.r.data(), a.l.data(), a.r.data(), n, 1);
    Plugin.ProcessPan(panB, src.l.data(), src.r.data(), b.l.data(), b.r.data(), n, 1);
    ExpectBlock(a.l, b.l, 0, c.name);
    ExpectBlock(a.r, b.r, 0, c.name);
  }
}

TEST_F(GainPanTest, PanHeldAtTheRightEdgeMovesLeftIntoRight) {
  const int n = 16;
  Stereo src = Noise(Rng, n), dst = Noise(Rng, n);
  PanParam pan;
  pan.Set(0.8, 1.0);
  GainParam gain;
  float* s[2] = {src.l.data(), src.r.data()};
  float* d[2] = {dst.l.data(), dst.r.data()};
  Plugin.ProcessGainPan(gain, pan, s, d, n, 1.0, 0.5, 0);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(dst.l[i], 0.0f) << i;
    ASSERT_EQ(dst.r[i], src.r[i] + src.l[i]) << i;
  }
}

// --- Widening -------------------------------------------------------------------------

TEST_F(GainPanTest, WideningMatchesTheScalarLoopInEveryBuild) {
  struct WideningCase {
    const char* name;
    double previous, processing;
  };
  const WideningCase cases[] = {{"mono", -1.0, -1.0}, {"wider", 1.0, 1.0}, {"narrower", -0.4, -0.4},
                                {"ramp", 0.0, 1.0},   {"ramp down", 0.5, -1.0}};
  // The kernels' power coefficient comes from the processor's estimate and
  // a Newton step, or in float; the loop's in double.
  const float tolerance = 2e-6f;
  for (const Build& build : Builds()) {
    ForcedBuild forced(build.level);
    for (const WideningCase& c : cases) {
      for (int n : kSizes) {
        for (int normalise = 0; normalise < 2; ++normalise) {
          const std::string what = std::string(build.name) + " " + c.name + " n=" + std::to_string(n) +
                                   " normalise " + std::to_string(normalise);
          Stereo sig = Noise(Rng, n), want = sig;
          const bool ramp = c.previous != c.processing;
          RefWiden(want, n, 1 + c.previous, ramp ? (c.processing - c.previous) / n : 0.0, normalise);
          WideningParam widening(-1.0, 1.0);
          widening.Set(c.previous, c.processing);
          float* ch[2] = {sig.l.data(), sig.r.data()};
          Plugin.ProcessWidening(widening, ch, n, char(normalise));
          ExpectBlock(sig.l, want.l, tolerance, what);
          ExpectBlock(sig.r, want.r, tolerance, what);
          EXPECT_EQ(widening.GetPreviousValue(), c.processing) << what;
        }
      }
    }
  }
}

TEST_F(GainPanTest, WideningEdgeCases) {
  const int n = 24;
  Stereo sig = Noise(Rng, n);
  const Stereo before = sig;
  float* ch[2] = {sig.l.data(), sig.r.data()};

  // No widening: the block stays as it is, with or without normalising.
  WideningParam none(-1.0, 1.0);
  Plugin.ProcessWidening(none, ch, n, 1);
  ExpectBlock(sig.l, before.l, 0, "no widening");
  ExpectBlock(sig.r, before.r, 0, "no widening");

  // One channel: nothing, also for a width of 0.
  WideningParam mono(-1.0, 1.0);
  mono.Set(-1.0, -1.0);
  Plugin.SetChannelCount(1);
  Plugin.ProcessWidening(mono, ch, n, 0);
  ExpectBlock(sig.r, before.r, 0, "one channel");

  // Width 0: both channels (L + R) / 2, normalised divided by sqrt(1/2).
  Plugin.SetChannelCount(2);
  for (int normalise = 0; normalise < 2; ++normalise) {
    sig = before;
    Plugin.ProcessWidening(mono, ch, n, char(normalise));
    for (int i = 0; i < n; ++i) {
      const double m = (double(before.l[i]) + before.r[i]) / 2 / (normalise ? std::sqrt(0.5) : 1.0);
      ASSERT_NEAR(sig.l[i], m, 2e-6) << i;
      ASSERT_NEAR(sig.r[i], m, 2e-6) << i;
    }
  }
}

TEST_F(GainPanTest, EmptyBlocksKeepTheParametersRamps) {
  Stereo sig = Noise(Rng, 4);
  const Stereo before = sig;
  float* ch[2] = {sig.l.data(), sig.r.data()};
  GainParam gain;
  gain.Set(-6.0, 0.0);
  PanParam pan;
  pan.Set(-0.5, 0.5);
  WideningParam widening(-1.0, 1.0);
  widening.Set(0.0, 1.0);
  GainParam law;
  law.Set(0.0, 0.0);
  for (int n : {0, -3}) {
    Plugin.ProcessGain(gain, ch, n, 1.0);
    Plugin.ProcessGainPan(gain, pan, ch, ch, n, 1.0, 0.0, 1);
    Plugin.ProcessPan(pan, law, ch[0], ch[1], ch[0], ch[1], n, 0);
    Plugin.ProcessWidening(widening, ch, n, 1);
  }
  EXPECT_EQ(gain.GetPreviousValue(), -6.0);
  EXPECT_EQ(pan.GetPreviousValue(), -0.5);
  EXPECT_EQ(widening.GetPreviousValue(), 0.0);
  ExpectBlock(sig.l, before.l, 0, "untouched");
}

}  // namespace
