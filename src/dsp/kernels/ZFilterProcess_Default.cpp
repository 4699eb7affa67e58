// Portable members: biquads in pairs of samples by look-ahead (the odd last
// sample limited), the one-pole in pairs, the fused section one sample at a
// time; multiply and add rounded separately.
#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZFilterProcess.h"
#include "dsp/ZFilter.h"

namespace {

inline double Fma(double a, double b, double c) { return a * b + c; }

}  // namespace

#include "dsp/kernels/ZFilterProcess.inc"

namespace {

// Two outputs per step: y[n+1] is written out in terms of x and the outputs
// before y[n], so the two do not wait for each other.
template <class T>
void BiquadPairs(const ZFilter& f, ZFilterState& s, const T* in, T* out, int count) {
  if (count <= 0) return;
  const double b0 = f.b0, b1 = f.b1, b2 = f.b2, p1 = f.p1, p2 = f.p2;
  const double k1 = p1 * b0 + b1, k2 = p1 * b1 + b2, k3 = p1 * b2, k4 = p1 * p1 + p2, k5 = p1 * p2;
  double x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
  const int pairs = count & ~1;
  for (int n = 0; n < pairs; n += 2) {
    const double xa = double(in[n]), xb = double(in[n + 1]);
    const double ya = b0 * xa + b1 * x1 + b2 * x2 + p1 * y1 + p2 * y2;
    const double yb = b0 * xb + k1 * xa + k2 * x1 + k3 * x2 + k4 * y1 + k5 * y2;
    out[n] = T(ya);
    out[n + 1] = T(yb);
    x2 = xa;
    x1 = xb;
    y2 = ya;
    y1 = yb;
  }
  s.x1 = x1;
  s.x2 = x2;
  s.y1 = y1;
  s.y2 = y2;
  if (count & 1) out[count - 1] = T(BiquadStep(f, s, double(in[count - 1])));
}

}  // namespace

void ZK(ZFilterProcessSamplesBlock4)(ZFilter& filter, ZFilterState& state, double* in, double* out, int count) {
  BiquadPairs<double>(filter, state, in, out, count);
}

void ZK(ZFilterProcessSamplesFloat)(ZFilter& filter, ZFilterState& state, const float* in, float* out, int count) {
  BiquadPairs<float>(filter, state, in, out, count);
}

double ZK(ZFilterOrder1ProcessSamples)(float* out, const float* in, int count, double b, double a, double previous) {
  const double ab = a * b, aa = a * a;
  double y = previous;
  int n = 0;
  for (; n + 2 <= count; n += 2) {
    const double xa = double(in[n]), xb = double(in[n + 1]);
    const double ya = b * xa + a * y;
    y = b * xb + ab * xa + aa * y;
    out[n] = float(ya);
    out[n + 1] = float(y);
  }
  if (n < count) {
    y = b * double(in[n]) + a * y;
    out[n] = float(y);
  }
  return y;
}

void ZK(ZFilterOrder4ProcessSamplesBlock4)(ZFilterOrder4& section, ZFilterOrder4State& state, double* data,
                                           int count) {
  ZFilterOrder4State s = state;
  for (int n = 0; n < count; ++n) data[n] = Order4Step(section, s, data[n]);
  state = s;
}
