/*
 * Tests each member of the envelope segment kernels for six shapes, in float and double, against
 * levels computed in long double. Record turns a random geometry into a segment record, Value
 * gives the exact level at a position, and Judge accepts an output matching that level within a
 * shape-dependent rounding bound. Near a step or half-period edge, Judge also accepts a
 * neighbouring position's level. CheckIncreasing and CheckByIndices drive the two entry points
 * over the shared sizes, with sentinels around the output, and compare every member with the first
 * listed one. Further tests cover counts of zero or below, a long float ramp, hand-worked examples
 * and zero steps.
 */
#include "dsp/kernels/ZEnvelopeSegments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "support/KernelTest.h"

namespace {

using LD = long double;
using Segment = ZEnvelopeComputerItemData;

// The order must match the names table in Name, which indexes it by the enum's value.
enum class Shape { Linear, Stairs, Pulses, Saw, Triangles, Sines };

const char* Name(Shape s) {
  static const char* names[] = {"Linear", "Stairs", "Pulses", "Saw", "Triangles", "Sines"};
  return names[int(s)];
}

// ---- exact values ------------------------------------------------------------

// The record's fields as the kernel of element type T reads them: the float
// kernels round them to float (except the linear GetIncreasing).
template <class T>
LD Field(double v) {
  // Float kernels are judged on float-rounded parameters, so the reference starts from the same
  // inputs.
  return std::is_same_v<T, float> ? LD(float(v)) : LD(v);
}

template <class T>
LD Value(Shape shape, const Segment& s, LD p) {
  // Param1 is the start position (for Linear, the intercept), and Param4 or Param5 scales the
  // offset p − Param1 into a step or cycle count, as Record sets them up. Linear reads the raw
  // doubles rather than Field.
  switch (shape) {
    case Shape::Linear:
      return LD(s.Param2) * p + s.Param1;
    case Shape::Stairs: {
      // trunc rounds toward zero, so positions just before Param1 still land on step 0. With
      // Param4 = 4, an offset of −0.1 gives trunc(−0.4) = 0.
      const LD k = std::trunc((p - Field<T>(s.Param1)) * Field<T>(s.Param4));
      return k * Field<T>(s.Param5) + Field<T>(s.Param2);
    }
    case Shape::Pulses: {
      // k counts half-periods: odd ones take Param3, even ones Param2. An offset of −1.2
      // half-periods truncates to −1, which is odd.
      const long long k = (long long)std::trunc((p - Field<T>(s.Param1)) * Field<T>(s.Param5));
      return (k & 1) ? Field<T>(s.Param3) : Field<T>(s.Param2);
    }
    case Shape::Saw: {
      const LD t = (p - Field<T>(s.Param1)) * Field<T>(s.Param4);
      // floor keeps the fraction in [0, 1) for negative t: t = −0.5 gives 0.5.
      return (t - std::floor(t)) * Field<T>(s.Param3) + Field<T>(s.Param2);
    }
    case Shape::Triangles: {
      const LD t = (p - Field<T>(s.Param1)) * Field<T>(s.Param5);
      const LD f = t - std::floor(t);
      // 1 − |2f − 1| rises from 0 at f = 0 to 1 at f = 0.5 and falls back. Each cycle the level
      // goes Param2, then Param2 + Param3, then back to Param2.
      return (1 - std::fabs(2 * f - 1)) * Field<T>(s.Param3) + Field<T>(s.Param2);
    }
    case Shape::Sines:
      // The −π/2 phase starts each cycle at the bottom: at p = Param1 the level is Param2 −
      // Param3.
      return std::sin((p - Field<T>(s.Param1)) * Field<T>(s.Param5) - LD(M_PI) / 2) * Field<T>(s.Param3) +
             Field<T>(s.Param2);
  }
  return 0;
}

// Size of the rounding errors at p: the levels involved plus the slope times
// the position's magnitude (positions and phases are rounded to the element
// type).
LD ErrorScale(Shape shape, const Segment& s, LD p) {
  // reach bounds the magnitude of the rounded positions. A shape's slope times reach estimates the
  // error a position's rounding causes; for Saw the slope is Param3·Param4.
  const LD reach = std::fabs(p) + std::fabs(s.Param1) + 1;
  const LD a2 = std::fabs(s.Param2), a3 = std::fabs(s.Param3);
  switch (shape) {
    case Shape::Linear:
      return std::fabs(s.Param2) * reach + std::fabs(s.Param1);
    case Shape::Stairs:
      return a2 + std::fabs(s.Param5) * (1 + std::fabs((p - s.Param1) * s.Param4));
    case Shape::Pulses:
      return a2 + a3;
    case Shape::Saw:
      return a2 + a3 + a3 * std::fabs(s.Param4) * reach;
    case Shape::Triangles:
      return a2 + a3 + 2 * a3 * std::fabs(s.Param5) * reach;
    case Shape::Sines:
      return a2 + a3 + a3 * std::fabs(s.Param5) * reach;
  }
  return 0;
}

// A value is accepted when it is the exact value at p, or, where p lies
// within rounding distance of a step or half-period boundary, at a neighbour
// of p on either side.
template <class T>
struct Judge {
  Shape shape;
  // Held by reference, so a Judge must not outlive the Segment it was built on.
  const Segment& s;

  LD Reach(LD p) const {
    // A nudge of about one rounding of the position. For float, with p = 2 and Param1 = 0.5, it is
    // 1e-6 · 3.5 = 3.5e-6.
    return (std::is_same_v<T, float> ? 1e-6L : 1e-12L) * (std::fabs(p) + std::fabs(s.Param1) + 1);
  }
  LD Tolerance(LD p) const { return (std::is_same_v<T, float> ? 2e-6L : 1e-12L) * ErrorScale(shape, s, p); }
  bool Accepts(LD got, LD p) const {
    const LD d = Reach(p), tol = Tolerance(p);
    // Trying p ± d lets a level from either side of an edge pass when the position's rounding
    // could have put it there.
    for (LD q : {p, p - d, p + d})
      if (std::fabs(got - Value<T>(shape, s, q)) <= tol) return true;
    return false;
  }
  // Two members may differ beyond rounding only where a boundary is near.
  bool Agree(LD a, LD b, LD p) const {
    // Values within twice the bound agree. Otherwise both must be acceptable and the exact levels
    // at p − d and p + d must differ by more than the bound, which means a jump lies between them.
    if (std::fabs(a - b) <= 2 * Tolerance(p)) return true;
    const LD d = Reach(p);
    return Accepts(a, p) && Accepts(b, p) &&
           std::fabs(Value<T>(shape, s, p - d) - Value<T>(shape, s, p + d)) > Tolerance(p);
  }
};

// ---- records as the evaluator builds them ----------------------------------

double Uniform(std::mt19937& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

struct Geometry {
  // x0..x1 is the span, y0 and y1 the start and end levels, and n the count of steps or cycles.
  double x0, x1, y0, y1, n;
};

Geometry RandomGeometry(std::mt19937& rng, Shape shape) {
  Geometry g;
  g.x0 = Uniform(rng, -1, 1);
  g.x1 = g.x0 + Uniform(rng, 0.1, 2);
  g.y0 = Uniform(rng, -1, 1), g.y1 = Uniform(rng, -1, 1);
  // Stairs needs at least 1.5 steps. Half the draws round n up, so both whole and fractional
  // counts are covered.
  g.n = Uniform(rng, shape == Shape::Stairs ? 1.5 : 0.5, 8);
  if (rng() % 2) g.n = std::ceil(g.n);
  return g;
}

Segment Record(Shape shape, const Geometry& g) {
  const double w = g.x1 - g.x0;
  // The first field is x1 for every shape. Param1 to Param5 are filled per shape below and stay 0
  // where unused.
  Segment s{g.x1, 0, 0, 0, 0, 0};
  switch (shape) {
    case Shape::Linear:
      // Param2 is the slope and Param1 the intercept at 0, so the line passes through (x0, y0) and
      // (x1, y1).
      s.Param2 = (g.y1 - g.y0) / w, s.Param1 = g.y0 - s.Param2 * g.x0;
      break;
    case Shape::Stairs:
      // For x0 = 0, w = 1, n = 4, y0 = 0, y1 = 1 this gives Param4 = 4 steps per unit and Param5 =
      // 0.25 per step. The position p = 0.6 is then on step trunc(2.4) = 2, at level 0.5.
      s.Param1 = g.x0, s.Param2 = g.y0, s.Param3 = w / g.n, s.Param4 = g.n / w, s.Param5 = (g.y1 - g.y0) / g.n;
      break;
    case Shape::Pulses:
      // Param4 is the half-period width and Param5 its inverse, 2n/w half-periods per unit.
      s.Param1 = g.x0, s.Param2 = g.y0, s.Param3 = g.y1, s.Param4 = w / (2 * g.n), s.Param5 = 2 * g.n / w;
      break;
    case Shape::Saw:
      s.Param1 = g.x0, s.Param2 = g.y0, s.Param3 = g.y1 - g.y0, s.Param4 = g.n / w;
      break;
    case Shape::Triangles:
      // n − 0.5 cycles make the span end on a peak: at x1, t = n − 0.5 has fraction 0.5, so the
      // level is y1.
      s.Param1 = g.x0, s.Param2 = g.y0, s.Param3 = g.y1 - g.y0, s.Param5 = (g.n - 0.5) / w;
      break;
    case Shape::Sines:
      s.Param1 = g.x0, s.Param2 = (g.y0 + g.y1) / 2, s.Param3 = (g.y1 - g.y0) / 2;
      // At x0 the phase is −π/2, giving level y0. At x1 it is 2πn − 3π/2, where sin is 1, giving
      // level y1.
      s.Param5 = (2 * M_PI * g.n - M_PI) / w;
      break;
  }
  return s;
}

// ---- the kernels by shape ----------------------------------------------------

template <class T>
using IncreasingFn = void (*)(const Segment&, T*, double, double, int);
// GetByIndices reads one position per output element, where GetIncreasing takes a start position
// and a step.
template <class T>
using ByIndicesFn = void (*)(const Segment&, T*, const T*, int);

template <class T>
struct Kernels {
  std::vector<ZKernelMember<IncreasingFn<T>>> increasing;
  std::vector<ZKernelMember<ByIndicesFn<T>>> byIndices;
};

// Builds one shape's two member lists from its kernel names, for example
// ZEnvelope_ItemSaw_GetIncreasing_Float.
#define ZSEGMENT_KERNELS(Item, T, Suffix)                           \
  Kernels<T> {                                                      \
    ZRUNNABLE_MEMBERS(ZEnvelope_##Item##_GetIncreasing_##Suffix),   \
        ZRUNNABLE_MEMBERS(ZEnvelope_##Item##_GetByIndices_##Suffix) \
  }

template <class T>
Kernels<T> Pick(const Kernels<float>& f, const Kernels<double>& d) {
  if constexpr (std::is_same_v<T, float>)
    return f;
  else
    return d;
}

// Expands inside KernelsOf and uses its T.
#define ZSEGMENT_CASE(Name) \
  case Shape::Name:         \
    return Pick<T>(ZSEGMENT_KERNELS(Item##Name, float, Float), ZSEGMENT_KERNELS(Item##Name, double, Double));

template <class T>
Kernels<T> KernelsOf(Shape shape) {
  switch (shape) {
    ZSEGMENT_CASE(Linear)
    ZSEGMENT_CASE(Stairs)
    ZSEGMENT_CASE(Pulses)
    ZSEGMENT_CASE(Saw)
    ZSEGMENT_CASE(Triangles)
    ZSEGMENT_CASE(Sines)
  }
  // Reached only for a value outside the enum, and returns empty lists.
  return {};
}

const Shape kShapes[] = {Shape::Linear, Shape::Stairs, Shape::Pulses, Shape::Saw, Shape::Triangles, Shape::Sines};

// Guard value placed around each output run; a member writing before or after its n elements
// changes it.
constexpr float kSentinel = -12345.0f;

// The position of element i as a float kernel sees it: rounded to float,
// except in the linear GetIncreasing, which rounds only the value.
template <class T>
LD SeenPosition(Shape shape, LD p) {
  // A float kernel's position is start + i·step rounded once to float. The linear GetIncreasing is
  // judged at the unrounded position.
  if (std::is_same_v<T, float> && shape != Shape::Linear) return float(double(p));
  return p;
}

// Every member against the exact values and against the portable member,
// over all sizes, with the output offset by one element and the elements
// around the run left untouched.
template <class T>
void CheckIncreasing(Shape shape, uint32_t seed) {
  std::mt19937 rng(seed);
  const Kernels<T> k = KernelsOf<T>(shape);
  for (int n : ZKernelTestSizes()) {
    const Geometry g = RandomGeometry(rng, shape);
    const Segment s = Record(shape, g);
    const Judge<T> judge{shape, s};
    // A run across the segment and a little beyond its ends.
    const double w = g.x1 - g.x0, start = g.x0 - 0.1 * w, step = n ? 1.2 * w / n : 0.1;
    std::vector<std::vector<T>> outs;
    for (const auto& m : k.increasing) {
      std::vector<T> out(n + 2, T(kSentinel));
      m.fn(s, out.data() + 1, start, step, n);
      // A failing ASSERT returns only from this helper, so the calling test goes on to the next
      // shape and type.
      ASSERT_EQ(out[0], T(kSentinel)) << Name(shape) << " " << m.name;
      ASSERT_EQ(out[n + 1], T(kSentinel)) << Name(shape) << " " << m.name << " n=" << n;
      for (int i = 0; i < n; ++i) {
        // Positions are formed as start + i·step in long double, so a member that accumulates the
        // step must stay within Judge's bounds over the whole run.
        const LD p = SeenPosition<T>(shape, LD(start) + LD(i) * step);
        ASSERT_TRUE(judge.Accepts(out[i + 1], p))
            << Name(shape) << " " << m.name << " n=" << n << " i=" << i << " p=" << double(p) << " got "
            << double(out[i + 1]) << " exact " << double(Value<T>(shape, s, p));
        // outs[0] is the first listed member, named Default in the messages. Later members must
        // agree with it except near a jump.
        if (!outs.empty()) {
          ASSERT_TRUE(judge.Agree(out[i + 1], outs[0][i + 1], p))
              << Name(shape) << " " << m.name << " vs Default n=" << n << " i=" << i;
        }
      }
      outs.push_back(out);
    }
  }
}

template <class T>
void CheckByIndices(Shape shape, uint32_t seed) {
  std::mt19937 rng(seed);
  const Kernels<T> k = KernelsOf<T>(shape);
  for (int n : ZKernelTestSizes()) {
    const Geometry g = RandomGeometry(rng, shape);
    const Segment s = Record(shape, g);
    const Judge<T> judge{shape, s};
    const double w = g.x1 - g.x0;
    std::vector<T> positions(n + 1);
    for (auto& p : positions) p = T(Uniform(rng, g.x0 - 0.1 * w, g.x1 + 0.1 * w));
    // The extra leading element puts the input one element off alignment. Positions are already
    // rounded to T, so the reference sees exactly what the kernel reads.
    const T* in = positions.data() + 1;
    std::vector<T> portable;
    for (const auto& m : k.byIndices) {
      std::vector<T> out(n + 2, T(kSentinel));
      m.fn(s, out.data() + 1, in, n);
      ASSERT_EQ(out[0], T(kSentinel));
      ASSERT_EQ(out[n + 1], T(kSentinel)) << Name(shape) << " " << m.name << " n=" << n;
      for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(judge.Accepts(out[i + 1], in[i]))
            << Name(shape) << " " << m.name << " n=" << n << " i=" << i << " p=" << in[i] << " got " << out[i + 1]
            << " exact " << double(Value<T>(shape, s, in[i]));
        if (!portable.empty()) {
          ASSERT_TRUE(judge.Agree(out[i + 1], portable[i + 1], in[i]))
              << Name(shape) << " " << m.name << " vs Default n=" << n << " i=" << i;
        }
      }
      // In place: the same values as out of place.
      std::vector<T> inPlace(positions);
      // Run in place, the member must reproduce its out-of-place output to the bit.
      m.fn(s, inPlace.data() + 1, inPlace.data() + 1, n);
      for (int i = 0; i < n; ++i) ASSERT_EQ(inPlace[i + 1], out[i + 1]) << Name(shape) << " " << m.name << " in place";
      // The first member's output becomes the reference for the rest.
      if (portable.empty()) portable = out;
    }
  }
}

TEST(ZEnvelopeSegments, GetIncreasingMatchesExactValuesInEveryMember) {
  // Each shape and element type gets its own seed, so each run draws fixed data.
  uint32_t seed = 1;
  for (Shape shape : kShapes) {
    CheckIncreasing<float>(shape, seed++);
    CheckIncreasing<double>(shape, seed++);
  }
}

TEST(ZEnvelopeSegments, GetByIndicesMatchesExactValuesInEveryMemberAndInPlace) {
  uint32_t seed = 101;
  for (Shape shape : kShapes) {
    CheckByIndices<float>(shape, seed++);
    CheckByIndices<double>(shape, seed++);
  }
}

TEST(ZEnvelopeSegments, NonPositiveCountWritesNothing) {
  const Segment s{1, 0.5, 0.25, 0.5, 4, 0.25};
  for (Shape shape : kShapes) {
    const Kernels<float> kf = KernelsOf<float>(shape);
    const Kernels<double> kd = KernelsOf<double>(shape);
    for (int n : {0, -1, -9}) {
      // m indexes all four lists, which relies on float and double, and GetIncreasing and
      // GetByIndices, listing the same number of members.
      for (size_t m = 0; m < kf.increasing.size(); ++m) {
        float of[3] = {7, 7, 7};
        double od[3] = {7, 7, 7};
        const float pf[3] = {0, 0, 0};
        const double pd[3] = {0, 0, 0};
        kf.increasing[m].fn(s, of, 0.0, 0.1, n);
        kd.increasing[m].fn(s, od, 0.0, 0.1, n);
        kf.increasing[m].fn(s, of, 0.0, 0.0, n); // the fill path
        kd.increasing[m].fn(s, od, 0.0, 0.0, n);
        // GetByIndices writes into the same guarded arrays, so the checks below cover it too.
        kf.byIndices[m].fn(s, of, pf, n);
        kd.byIndices[m].fn(s, od, pd, n);
        for (int i = 0; i < 3; ++i) {
          EXPECT_EQ(of[i], 7.0f) << Name(shape) << " " << kf.increasing[m].name << " n=" << n;
          EXPECT_EQ(od[i], 7.0) << Name(shape) << " " << kd.increasing[m].name << " n=" << n;
        }
      }
    }
  }
}

// The values are formed in double: a float running sum would drift by
// hundreds over this run.
TEST(ZEnvelopeSegments, LinearFloatRampEndsExactly) {
  // Param1 = 0 and Param2 = 1 make the level equal the position. Element i must be i·0.1 rounded
  // once to float: 1.0 at i = 10 and 100000 at the last element.
  const Segment s{0, 0.0, 1.0, 0, 0, 0};
  const int n = 1000001;
  std::vector<float> out(n);
  for (auto& m : ZRUNNABLE_MEMBERS(ZEnvelope_ItemLinear_GetIncreasing_Float)) {
    m.fn(s, out.data(), 0.0, 0.1, n);
    EXPECT_EQ(out[n - 1], 100000.0f) << m.name;
    EXPECT_EQ(out[10], 1.0f) << m.name;
  }
}

// A table of the shapes' examples: record, positions, expected values.
struct Example {
  Shape shape;
  Segment segment;
  std::vector<double> positions, expected;
};

template <class T>
void RunByIndices(const Example& e, const ZKernelMember<ByIndicesFn<T>>& m, LD tolerance) {
  std::vector<T> in(e.positions.begin(), e.positions.end()), out(in.size());
  m.fn(e.segment, out.data(), in.data(), int(in.size()));
  for (size_t i = 0; i < in.size(); ++i)
    EXPECT_NEAR(out[i], e.expected[i], tolerance) << Name(e.shape) << " " << m.name << " at " << e.positions[i];
}

TEST(ZEnvelopeSegments, ShapeExamples) {
  const double third = 1.0 / 3.0;
  // Records list the first field, then Param1 to Param5. The Pulses case is level 1 on even and −1
  // on odd half-periods, at four half-periods per unit. The second Triangles case, with Param5 =
  // 0, stays at its base level 0.3.
  const std::vector<Example> examples{
      // A position on a step boundary belongs to the upper step; truncation
      // toward zero puts -0.1 on the first step.
      {Shape::Stairs, {1, 0, 0, 0.25, 4, 0.25}, {0, 0.2499, 0.25, 0.5, 0.99, -0.1}, {0, 0, 0.25, 0.5, 0.75, 0}},
      // Truncation toward zero: k = -1 is odd.
      {Shape::Pulses, {1, 0, 1, -1, 0.125, 4}, {0, 0.2, 0.25, 0.6, 0.9, -0.3}, {1, 1, -1, 1, -1, -1}},
      // floor, not truncation: -0.25 is half-way through a cycle.
      {Shape::Saw, {1, 0, 0, 1, 2, 0}, {0, 0.25, 0.5, 0.75, -0.25}, {0, 0.5, 0, 0.5, 0.5}},
      {Shape::Triangles, {1, 0, 0, 1, 0, 1.5}, {0, third, 2 * third, 1}, {0, 1, 0, 1}},
      {Shape::Triangles, {1, 0, 0.3, 1, 0, 0}, {-1, 0, 0.7, 5}, {0.3, 0.3, 0.3, 0.3}},
      {Shape::Sines, {1, 0, 0.5, 0.5, 0, M_PI}, {0, 0.5, 1}, {0, 0.5, 1}},
      {Shape::Linear, {1, 0.5, -2, 0, 0, 0}, {0, 0.25, 1}, {0.5, 0, -1.5}},
  };
  for (const Example& e : examples) {
    // The bounds are about one rounding of the result in float and a few in double.
    for (const auto& m : KernelsOf<float>(e.shape).byIndices) RunByIndices<float>(e, m, 2e-7);
    for (const auto& m : KernelsOf<double>(e.shape).byIndices) RunByIndices<double>(e, m, 1e-15);
  }
}

// Step 0 repeats value(start); the shapes that write their positions first
// fill them for any step below 1e-10 in magnitude.
TEST(ZEnvelopeSegments, ZeroStepRepeatsTheStartValue) {
  for (Shape shape : kShapes) {
    // Reseeded for each shape, so every shape builds its segment from the same draws.
    std::mt19937 rng(7);
    const Segment s = Record(shape, RandomGeometry(rng, shape));
    const bool fills = shape == Shape::Stairs || shape == Shape::Sines;
    for (double step : {0.0, 1e-11, -1e-11}) {
      // Tiny nonzero steps are tried only on Stairs and Sines; the other shapes are checked at
      // step 0 only.
      if (step != 0.0 && !fills) continue;
      for (const auto& m : KernelsOf<float>(shape).increasing) {
        std::vector<float> out(13), one(1);
        m.fn(s, out.data(), 0.3, step, 13);
        // The reference is one element at step 0, and all 13 outputs must equal it to the bit.
        m.fn(s, one.data(), 0.3, 0.0, 1);
        for (float v : out) EXPECT_EQ(v, one[0]) << Name(shape) << " " << m.name << " step " << step;
      }
      for (const auto& m : KernelsOf<double>(shape).increasing) {
        std::vector<double> out(13), one(1);
        m.fn(s, out.data(), 0.3, step, 13);
        m.fn(s, one.data(), 0.3, 0.0, 1);
        for (double v : out) EXPECT_EQ(v, one[0]) << Name(shape) << " " << m.name << " step " << step;
      }
    }
  }
}

} // namespace
