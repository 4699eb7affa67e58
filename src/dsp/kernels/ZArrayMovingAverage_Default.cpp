#include "dsp/kernels/ZKernelBuild.h"
#include "dsp/kernels/ZArrayMovingAverage.h"

#include "accelerate/vDSP.h"
#include "ipp/ipps.h"

// Scalar in every build: the running sums make each output depend on the
// one before.
void ZK(ZArray_MovingAverage_Float)(float* dst, const float* src, int count, int window, char clamp) {
  if (count <= 0) return;
  if (window < 1) window = 1;
  const int h = window / 2, f = window - h;

  // behind: samples j - h .. j - 1; ahead: samples j .. j + f - 1 (in range).
  float first = 0.0f;
  vDSP_sve(src, 1, &first, vDSP_Length(f < count ? f : count));
  double behind = 0.0, ahead = first;

  if (window <= count) {
    // Three stretches without tests: behind still growing from the array
    // start, both sums sliding, ahead shrinking towards the array end.
    int j = 0;
    for (; j < h; ++j) {
      dst[j] = float(behind + ahead);
      behind += src[j];
      ahead -= src[j];
      ahead += src[j + f];
    }
    for (; j < count - f; ++j) {
      dst[j] = float(behind + ahead);
      behind += src[j];
      behind -= src[j - h];
      ahead -= src[j];
      ahead += src[j + f];
    }
    for (; j < count; ++j) {
      dst[j] = float(behind + ahead);
      behind += src[j];
      behind -= src[j - h];
      ahead -= src[j];
    }
  } else {
    for (int j = 0; j < count; ++j) {
      dst[j] = float(behind + ahead);
      behind += src[j];
      if (j >= h) behind -= src[j - h];
      ahead -= src[j];
      if (f < count - j) ahead += src[j + f];
    }
  }

  const float scale = float(1.0 / window);
  vDSP_vsmul(dst, 1, &scale, dst, 1, vDSP_Length(count));
  if (clamp) ippsThreshold_LT_32f_I(dst, count, 0.0f);
}
