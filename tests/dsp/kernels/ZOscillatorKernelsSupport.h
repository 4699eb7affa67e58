#pragma once
// Tables and the list of transformation kernels for the oscillator kernel
// tests.
#include <cmath>
#include <string>
#include <vector>

#include "dsp/kernels/ZOscillatorKernels.h"
#include "support/KernelTest.h"

namespace ZOscillatorKernelsSupport {

// A table with its guard samples: Table points at sample 0.
struct Table {
  std::vector<float> Data = std::vector<float>(ZOscillatorInterpolator::TableSize + 3);
  ZOscillatorInterpolator Interpolator;
  Table() { Interpolator.Table = Data.data() + 1; }
  Table(const Table&) = delete;
  float* Samples() { return Data.data() + 1; }
  // Guards continuing the table cyclically.
  void Periodic() {
    float* t = Samples();
    t[-1] = t[8191];
    t[8192] = t[0];
    t[8193] = t[1];
  }
};

// t[k] = k / 8192, the guards continuing the ramp: a read in [0, 8191/8192]
// returns its position.
inline void FillRamp(Table& table) {
  for (int k = -1; k <= 8193; ++k) table.Samples()[k] = static_cast<float>(k) / 8192.0f;
}

// A smooth periodic shape of amplitude below 1.
inline void FillSmooth(Table& table) {
  for (int k = 0; k < 8192; ++k) {
    const double x = 2.0 * M_PI * k / 8192.0;
    table.Samples()[k] = static_cast<float>(0.55 * std::sin(x) + 0.25 * std::sin(2 * x + 0.3) + 0.1 * std::cos(3 * x));
  }
  table.Periodic();
}

inline void FillConstant(Table& table, float v) {
  for (float& s : table.Data) s = v;
}

struct Kind {
  const char* Name;
  int Type;
  std::vector<ZKernelMember<ZOscTransformFn>> Members;
  ZOscTransformFn Dispatch;
};

#define ZOSC_TEST_KIND(Name, Type) \
  Kind{#Name, Type, ZRUNNABLE_MEMBERS(ZOscTransform_##Name), &ZOscTransform_##Name##_Dispatch}

inline const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds{
      ZOSC_TEST_KIND(PWM, 1),           ZOSC_TEST_KIND(PWMSmooth, 2),       ZOSC_TEST_KIND(PWMPadded, 3),
      ZOSC_TEST_KIND(Sync, 4),          ZOSC_TEST_KIND(SyncWindow, 5),      ZOSC_TEST_KIND(SyncWindowFull, 6),
      ZOSC_TEST_KIND(SyncAM, 7),        ZOSC_TEST_KIND(ASync, 8),           ZOSC_TEST_KIND(ASyncWindow, 9),
      ZOSC_TEST_KIND(ASyncWindowFull, 10), ZOSC_TEST_KIND(Bend, 11),        ZOSC_TEST_KIND(Phase, 12),
      ZOSC_TEST_KIND(MirrorDouble, 13), ZOSC_TEST_KIND(MirrorPWM, 14),      ZOSC_TEST_KIND(MirrorSmooth, 15),
      ZOSC_TEST_KIND(Reverse, 16),      ZOSC_TEST_KIND(ReverseBlend, 17),   ZOSC_TEST_KIND(Invert, 18),
      ZOSC_TEST_KIND(InvertVertical, 19), ZOSC_TEST_KIND(Maximize, 20),     ZOSC_TEST_KIND(ZeroUnder, 21),
      ZOSC_TEST_KIND(Power, 22),        ZOSC_TEST_KIND(Quantize, 23),       ZOSC_TEST_KIND(SelfAM, 24),
      ZOSC_TEST_KIND(ReversedAM, 25),   ZOSC_TEST_KIND(Recurse1, 26),       ZOSC_TEST_KIND(Recurse2, 27),
      ZOSC_TEST_KIND(RecurseSynced1, 28), ZOSC_TEST_KIND(RecurseSynced2, 29),
  };
  return kinds;
}
#undef ZOSC_TEST_KIND

inline const Kind& KindNamed(const std::string& name) {
  for (const Kind& k : Kinds())
    if (name == k.Name) return k;
  return Kinds().front();
}

// The plain reads of one build, in the order of the runnable members.
inline std::vector<ZKernelMember<decltype(&ZOsc_GetFrom01ByIndices_Default)>> PlainReads(bool cubic) {
  return cubic ? ZRUNNABLE_MEMBERS(ZOsc_GetFrom01CubicByIndices) : ZRUNNABLE_MEMBERS(ZOsc_GetFrom01ByIndices);
}

}  // namespace ZOscillatorKernelsSupport
