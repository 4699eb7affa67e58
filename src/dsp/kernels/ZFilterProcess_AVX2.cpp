// AVX2 and AVX-512 members: biquads eight outputs and fused sections four
// outputs at a time through their block matrices, every output limited; the one-pole in
// groups of four by its coefficient powers; products fused.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZFilterProcess.h"
#include "dsp/ZFilter.h"

namespace {

inline double Fma(double a, double b, double c) { return __builtin_fma(a, b, c); }

}  // namespace

#include "dsp/kernels/ZFilterProcess.inc"

namespace {

inline __m256d Broadcast0(__m256d v) { return _mm256_permute4x64_pd(v, 0x00); }
inline __m256d Broadcast1(__m256d v) { return _mm256_permute4x64_pd(v, 0x55); }
inline __m256d Broadcast2(__m256d v) { return _mm256_permute4x64_pd(v, 0xAA); }
inline __m256d Broadcast3(__m256d v) { return _mm256_permute4x64_pd(v, 0xFF); }
inline __m256d LimitLanes(__m256d v) {
  const __m256d limit = _mm256_set1_pd(ZFilterOutputLimit);
  return _mm256_max_pd(_mm256_min_pd(v, limit), _mm256_sub_pd(_mm256_setzero_pd(), limit));
}

// All ones in the lanes that lie beyond the output limit or are NaN.
inline __m256d BeyondLimitMask(__m256d v) {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
  return _mm256_cmp_pd(magnitude, _mm256_set1_pd(ZFilterOutputLimit), _CMP_NLE_UQ);
}
inline bool BeyondLimit(__m256d mask) { return _mm256_movemask_pd(mask) != 0; }
inline bool BeyondLimitLanes(__m256d v) { return BeyondLimit(BeyondLimitMask(v)); }

// The block coefficients of one biquad (layout: ZFilterUpdateArrays) in
// registers, or spilled: the products take them from memory without waiting.
struct BiquadRows {
  explicit BiquadRows(const ZFilter& f) {
    const double* m = f.matrices;
    r1 = _mm256_load_pd(m), r2 = _mm256_load_pd(m + 4), s1 = _mm256_load_pd(m + 8), s2 = _mm256_load_pd(m + 12);
    for (int t = 0; t < 6; ++t) c[t] = _mm256_load_pd(m + 16 + 4 * t);
    r1Before = Broadcast2(r1), r2Before = Broadcast2(r2), r1Last = Broadcast3(r1), r2Last = Broadcast3(r2);
  }
  __m256d r1, r2, s1, s2, c[6];
  __m256d r1Before, r2Before, r1Last, r2Last;

  // What the four outputs from x[n] owe to x[n-2] .. x[n+3] beyond the two
  // outputs before them: products with the shifted inputs, and with x[n-2],
  // x[n-1] and x[n] in every lane for what the shifts do not reach (every
  // lane depends on those three, so no value outside the lane's reach ever
  // counts, not even a NaN).
  __m256d Forward(const double* x) const {
    __m256d p = _mm256_mul_pd(c[5], _mm256_broadcast_sd(x - 2));
    p = _mm256_fmadd_pd(c[4], _mm256_broadcast_sd(x - 1), p);
    p = _mm256_fmadd_pd(c[3], _mm256_broadcast_sd(x), p);
    p = _mm256_fmadd_pd(c[2], _mm256_loadu_pd(x - 2), p);
    p = _mm256_fmadd_pd(c[1], _mm256_loadu_pd(x - 1), p);
    return _mm256_fmadd_pd(c[0], _mm256_loadu_pd(x), p);
  }
  // Four outputs and the next group's y[n-1], y[n-2] (as broadcasts) from
  // their own part p, each output limited and the carry taken from the
  // limited values when some output needs the limit.
  __m256d Group(__m256d p, __m256d& last, __m256d& before) const {
    __m256d v = _mm256_fmadd_pd(r2, last, _mm256_fmadd_pd(r1, before, p));
    __m256d nextBefore = _mm256_fmadd_pd(r2Before, last, _mm256_fmadd_pd(r1Before, before, Broadcast2(p)));
    __m256d nextLast = _mm256_fmadd_pd(r2Last, last, _mm256_fmadd_pd(r1Last, before, Broadcast3(p)));
    if (__builtin_expect(BeyondLimitLanes(v), 0)) {
      v = LimitLanes(v);
      nextBefore = Broadcast2(v);
      nextLast = Broadcast3(v);
    }
    before = nextBefore;
    last = nextLast;
    return v;
  }
};

struct DoubleOutput {
  double* y;
  void Store(int n, __m256d v) { _mm256_storeu_pd(y + n, v); }
};
struct FloatOutput {
  float* y;
  void Store(int n, __m256d v) { _mm_storeu_ps(y + n, _mm256_cvtpd_ps(v)); }
};

// Groups of four outputs from x (x[-2] and x[-1] the two inputs before), count a multiple of four; y1 and y2 carry the last
// two outputs.
//
// Eight outputs a step, the second four straight from the previous step's
// last two outputs, so the recursion waits for two fused steps and a lane
// move every eight outputs; the inputs' part comes from shifted loads rather
// than lane moves. The limit rarely bites and is tested behind a branch: a step in
// which some output needs it is redone as two groups of four, each limited
// and carrying its limited values.
template <class Output>
void BiquadGroups(const ZFilter& f, const double* x, Output out, int count, double& y1, double& y2) {
  const BiquadRows k(f);
  __m256d last = _mm256_set1_pd(y1), before = _mm256_set1_pd(y2);
  int n = 0;
  for (; n + 8 <= count; n += 8) {
    const __m256d p = k.Forward(x + n);
    const __m256d q = k.Forward(x + n + 4);
    // The second group's own part: its inputs' and what the first group's
    // own part passes on through y[n+3] and y[n+2].
    const __m256d pb = _mm256_fmadd_pd(k.r2, Broadcast3(p), _mm256_fmadd_pd(k.r1, Broadcast2(p), q));
    __m256d v = _mm256_fmadd_pd(k.r2, last, _mm256_fmadd_pd(k.r1, before, p));
    __m256d w = _mm256_fmadd_pd(k.s2, last, _mm256_fmadd_pd(k.s1, before, pb));
    if (__builtin_expect(BeyondLimit(_mm256_or_pd(BeyondLimitMask(v), BeyondLimitMask(w))), 0)) {
      v = k.Group(p, last, before);
      w = k.Group(q, last, before);
    } else {
      before = Broadcast2(w);
      last = Broadcast3(w);
    }
    out.Store(n, v);
    out.Store(n + 4, w);
  }
  if (n < count) out.Store(n, k.Group(k.Forward(x + n), last, before));
  y1 = _mm256_cvtsd_f64(last);
  y2 = _mm256_cvtsd_f64(before);
}

inline void EnsureMatrices(ZFilter& f) {
  if (!f.matrices || f.changed) ZK(ZFilterUpdateArrays)(f);
}

}  // namespace

void ZK(ZFilterProcessSamplesBlock4)(ZFilter& filter, ZFilterState& state, double* in, double* out, int count) {
  if (count <= 0) return;
  EnsureMatrices(filter);
  in[-2] = state.x2;
  in[-1] = state.x1;
  BiquadGroups(filter, in, DoubleOutput{out}, count, state.y1, state.y2);
  state.x2 = in[count - 2];
  state.x1 = in[count - 1];
}

void ZK(ZFilterProcessSamplesFloat)(ZFilter& filter, ZFilterState& state, const float* in, float* out, int count) {
  if (count <= 0) return;
  int done = 0;
  if (count >= 8) {
    EnsureMatrices(filter);
    alignas(32) double x[CascadeChunk + 4];
    double* data = x + 4;
    const int block = count & ~3;
    for (; done < block;) {
      const int k = block - done < CascadeChunk ? block - done : CascadeChunk;
      data[-2] = state.x2;
      data[-1] = state.x1;
      for (int i = 0; i < k; ++i) data[i] = double(in[done + i]);
      BiquadGroups(filter, data, FloatOutput{out + done}, k, state.y1, state.y2);
      state.x2 = data[k - 2];
      state.x1 = data[k - 1];
      done += k;
    }
  }
  for (; done < count; ++done) out[done] = float(BiquadStep(filter, state, double(in[done])));
}

double ZK(ZFilterOrder1ProcessSamples)(float* out, const float* in, int count, double b, double a, double previous) {
  double y = previous;
  int n = 0;
  if (count >= 4) {
    const double a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
    const __m256d powers = _mm256_setr_pd(a, a2, a3, a4);
    const __m256d w0 = _mm256_setr_pd(1, a, a2, a3), w1 = _mm256_setr_pd(0, 1, a, a2);
    const __m256d w2 = _mm256_setr_pd(0, 0, 1, a), w3 = _mm256_setr_pd(0, 0, 0, 1);
    const __m256d gain = _mm256_set1_pd(b);
    __m256d last = _mm256_set1_pd(y);
    for (; n + 4 <= count; n += 4) {
      const __m256d v = _mm256_mul_pd(gain, _mm256_cvtps_pd(_mm_loadu_ps(in + n)));
      __m256d r = _mm256_mul_pd(w3, Broadcast3(v));
      r = _mm256_fmadd_pd(w2, Broadcast2(v), r);
      r = _mm256_fmadd_pd(w1, Broadcast1(v), r);
      r = _mm256_fmadd_pd(w0, Broadcast0(v), r);
      r = _mm256_fmadd_pd(powers, last, r);
      _mm_storeu_ps(out + n, _mm256_cvtpd_ps(r));
      last = Broadcast3(r);
    }
    y = _mm256_cvtsd_f64(last);
  }
  const double ab = a * b, aa = a * a;
  for (; n + 2 <= count; n += 2) {
    const double xa = double(in[n]), xb = double(in[n + 1]);
    const double ya = Fma(b, xa, a * y);
    y = Fma(b, xb, Fma(ab, xa, aa * y));
    out[n] = float(ya);
    out[n + 1] = float(y);
  }
  if (n < count) {
    y = Fma(b, double(in[n]), a * y);
    out[n] = float(y);
  }
  return y;
}

void ZK(ZFilterOrder4ProcessSamplesBlock4)(ZFilterOrder4& section, ZFilterOrder4State& state, double* data,
                                           int count) {
  if (count <= 0) return;
  const double* m = section.matrices;
  // A thread that finds the word taken (another is rebuilding) builds a
  // private copy instead of waiting: the audio thread never waits here.
  ZFilterOrder4 own;
  if (section.changed || !m) {
    if (OSSpinLockTry(&section.lock)) {
      if (section.changed || !section.matrices) ZK(ZFilterOrder4UpdateArrays)(section);
      m = section.matrices;
      OSSpinLockUnlock(&section.lock);
    } else {
      own.c0 = section.c0, own.c1 = section.c1, own.c2 = section.c2, own.c3 = section.c3, own.c4 = section.c4;
      own.d1 = section.d1, own.d2 = section.d2, own.d3 = section.d3, own.d4 = section.d4;
      ZK(ZFilterOrder4UpdateArrays)(own);
      m = own.matrices;
    }
  }
  __m256d r[12];
  for (int i = 0; i < 12; ++i) r[i] = _mm256_load_pd(m + 4 * i);
  // History as broadcasts: x[n-1..n-4] and y[n-1..n-4].
  __m256d x1 = _mm256_set1_pd(state.x1), x2 = _mm256_set1_pd(state.x2), x3 = _mm256_set1_pd(state.x3),
          x4 = _mm256_set1_pd(state.x4);
  __m256d y1 = _mm256_set1_pd(state.y1), y2 = _mm256_set1_pd(state.y2), y3 = _mm256_set1_pd(state.y3),
          y4 = _mm256_set1_pd(state.y4);
  for (int n = 0; n < count; n += 4) {
    const __m256d in = _mm256_load_pd(data + n);
    // Inputs first: only the output terms wait for the previous group.
    __m256d v = _mm256_mul_pd(r[7], Broadcast3(in));
    v = _mm256_fmadd_pd(r[6], Broadcast2(in), v);
    v = _mm256_fmadd_pd(r[5], Broadcast1(in), v);
    v = _mm256_fmadd_pd(r[4], Broadcast0(in), v);
    v = _mm256_fmadd_pd(r[3], x4, v);
    v = _mm256_fmadd_pd(r[2], x3, v);
    v = _mm256_fmadd_pd(r[1], x2, v);
    v = _mm256_fmadd_pd(r[0], x1, v);
    v = _mm256_fmadd_pd(r[11], y4, v);
    v = _mm256_fmadd_pd(r[10], y3, v);
    v = _mm256_fmadd_pd(r[9], y2, v);
    v = _mm256_fmadd_pd(r[8], y1, v);
    v = LimitLanes(v);
    _mm256_store_pd(data + n, v);
    x1 = Broadcast3(in);
    x2 = Broadcast2(in);
    x3 = Broadcast1(in);
    x4 = Broadcast0(in);
    y1 = Broadcast3(v);
    y2 = Broadcast2(v);
    y3 = Broadcast1(v);
    y4 = Broadcast0(v);
  }
  state.x1 = _mm256_cvtsd_f64(x1);
  state.x2 = _mm256_cvtsd_f64(x2);
  state.x3 = _mm256_cvtsd_f64(x3);
  state.x4 = _mm256_cvtsd_f64(x4);
  state.y1 = _mm256_cvtsd_f64(y1);
  state.y2 = _mm256_cvtsd_f64(y2);
  state.y3 = _mm256_cvtsd_f64(y3);
  state.y4 = _mm256_cvtsd_f64(y4);
}
