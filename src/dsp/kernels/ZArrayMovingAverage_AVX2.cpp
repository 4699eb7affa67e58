#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayMovingAverage.h"

#include "accelerate/vDSP.h"
#include "ipp/ipps.h"

// Scalar like the portable build, with the per-sample loops unrolled by two;
// the operations and their order are the portable build's, so the results
// are identical.
namespace {

struct Sums {
  double behind = 0.0, ahead = 0.0;
};

// One output; Lose: behind drops sample j - h, Gain: ahead takes j + f.
template <bool Lose, bool Gain>
inline void Step(float* dst, const float* src, int j, int h, int f, Sums& s) {
  dst[j] = float(s.behind + s.ahead);
  s.behind += src[j];
  if (Lose) s.behind -= src[j - h];
  s.ahead -= src[j];
  if (Gain) s.ahead += src[j + f];
}

template <bool Lose, bool Gain>
void Stretch(float* dst, const float* src, int from, int to, int h, int f, Sums& s) {
  int j = from;
  for (; j + 2 <= to; j += 2) {
    Step<Lose, Gain>(dst, src, j, h, f, s);
    Step<Lose, Gain>(dst, src, j + 1, h, f, s);
  }
  if (j < to) Step<Lose, Gain>(dst, src, j, h, f, s);
}

// Window longer than the array: both conditions tested per sample.
inline void TestedStep(float* dst, const float* src, int count, int j, int h, int f, Sums& s) {
  dst[j] = float(s.behind + s.ahead);
  s.behind += src[j];
  if (j >= h) s.behind -= src[j - h];
  s.ahead -= src[j];
  if (f < count - j) s.ahead += src[j + f];
}

} // namespace

void ZK(ZArray_MovingAverage_Float)(float* dst, const float* src, int count, int window, char clamp) {
  if (count <= 0) return;
  if (window < 1) window = 1;
  const int h = window / 2, f = window - h;

  float first = 0.0f;
  vDSP_sve(src, 1, &first, vDSP_Length(f < count ? f : count));
  Sums s;
  s.ahead = first;

  if (window <= count) {
    Stretch<false, true>(dst, src, 0, h, h, f, s);
    Stretch<true, true>(dst, src, h, count - f, h, f, s);
    Stretch<true, false>(dst, src, count - f, count, h, f, s);
  } else {
    int j = 0;
    for (; j + 2 <= count; j += 2) {
      TestedStep(dst, src, count, j, h, f, s);
      TestedStep(dst, src, count, j + 1, h, f, s);
    }
    if (j < count) TestedStep(dst, src, count, j, h, f, s);
  }

  const float scale = float(1.0 / window);
  vDSP_vsmul(dst, 1, &scale, dst, 1, vDSP_Length(count));
  if (clamp) ippsThreshold_LT_32f_I(dst, count, 0.0f);
}
