#pragma once
// The segment shapes' fields and scalar forms, written once for both build
// sources; each build derives its shapes from these and adds its vector
// forms. The including source defines MulAdd(a, b, c) for floats and
// doubles as its build rounds a * b + c (after ZKernelBuild.h).
#include <math.h>

namespace {

// Truncation to a 32-bit integer as the vector conversion does it (out of
// range gives INT32_MIN), so scalar and vector lanes agree.
inline int TruncToInt(float x) { return _mm_cvttss_si32(_mm_set_ss(x)); }
inline int TruncToInt(double x) { return _mm_cvttsd_si32(_mm_set_sd(x)); }

// The fields a shape reads: the record's values for the double kernels, and
// rounded to float for the float kernels.
struct ShapeFields {
  float s1f, s2f, s3f, s4f;
  double s1, s2, s3, s4;
  ShapeFields(double a, double b, double c, double d)
      : s1f(float(a)), s2f(float(b)), s3f(float(c)), s4f(float(d)), s1(a), s2(b), s3(c), s4(d) {}
};

// k * Param5 + Param2 with k = (p - Param1) * Param4 truncated.
struct StairsScalar : ShapeFields {
  explicit StairsScalar(const ZEnvelopeComputerItemData& s) : ShapeFields(s.Param1, s.Param4, s.Param5, s.Param2) {}
  float operator()(float x) const { return MulAdd(float(TruncToInt((x - s1f) * s2f)), s3f, s4f); }
  double operator()(double x) const { return MulAdd(double(TruncToInt((x - s1) * s2)), s3, s4); }
};

// Param2 for even k, Param3 for odd k, k = (p - Param1) * Param5 truncated.
struct PulsesScalar : ShapeFields {
  explicit PulsesScalar(const ZEnvelopeComputerItemData& s) : ShapeFields(s.Param1, s.Param5, s.Param2, s.Param3) {}
  float operator()(float x) const { return (TruncToInt((x - s1f) * s2f) & 1) ? s4f : s3f; }
  double operator()(double x) const { return (TruncToInt((x - s1) * s2) & 1) ? s4 : s3; }
};

// (t - floor t) * Param3 + Param2, t = (p - Param1) * Param4.
struct SawScalar : ShapeFields {
  explicit SawScalar(const ZEnvelopeComputerItemData& s) : ShapeFields(s.Param1, s.Param4, s.Param3, s.Param2) {}
  float operator()(float x) const {
    const float t = (x - s1f) * s2f;
    return MulAdd(t - floorf(t), s3f, s4f);
  }
  double operator()(double x) const {
    const double t = (x - s1) * s2;
    return MulAdd(t - floor(t), s3, s4);
  }
};

// (1 - |2 (t - floor t) - 1|) * Param3 + Param2, t = (p - Param1) * Param5.
struct TrianglesScalar : ShapeFields {
  explicit TrianglesScalar(const ZEnvelopeComputerItemData& s) : ShapeFields(s.Param1, s.Param5, s.Param3, s.Param2) {}
  float operator()(float x) const {
    const float t = (x - s1f) * s2f;
    return MulAdd(1.0f - fabsf(2.0f * (t - floorf(t)) - 1.0f), s3f, s4f);
  }
  double operator()(double x) const {
    const double t = (x - s1) * s2;
    return MulAdd(1.0 - fabs(2.0 * (t - floor(t)) - 1.0), s3, s4);
  }
};

// sin((p - Param1) * Param5 - pi/2) * Param3 + Param2, the library sine.
struct SinesScalar : ShapeFields {
  explicit SinesScalar(const ZEnvelopeComputerItemData& s) : ShapeFields(s.Param1, s.Param5, s.Param3, s.Param2) {}
  float operator()(float x) const { return MulAdd(sinf(MulAdd(x - s1f, s2f, -1.5707964f)), s3f, s4f); }
  double operator()(double x) const { return MulAdd(sin(MulAdd(x - s1, s2, -1.5707963267948966)), s3, s4); }
};

} // namespace
