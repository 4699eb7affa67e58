#include "dsp/kernels/ZArrayCombine.h"

#include "accelerate/vDSP.h"
#include "dsp/kernels/ZArrayBlockCheck.h"

ZARRAY_COMBINE_KERNELS(ZKERNEL_DEFINE_DISPATCH)

void ZArraySumSquaresByPlatform(float* dst, float** channels, int channelCount, int count, const float* scale) {
  if (count <= 0) return;
  const vDSP_Length n = static_cast<vDSP_Length>(count);
  if (channelCount < 1) {
    vDSP_vclr(dst, 1, n);
    return;
  }
  // The platform calls square the first channel into the destination before
  // they read the others, so a destination that overlaps a later channel (or
  // only part of the first) would feed squares back in; such calls take the
  // ascending element loop, with the same two roundings per channel.
  bool elementwise = dst != channels[0] && ZArrayRangesOverlap(dst, channels[0], count);
  for (int c = 1; c < channelCount && !elementwise; ++c)
    elementwise = ZArrayRangesOverlap(dst, channels[c], count);
  if (elementwise) {
    for (int i = 0; i < count; ++i) {
      float sum = channels[0][i] * channels[0][i];
      for (int c = 1; c < channelCount; ++c) sum = channels[c][i] * channels[c][i] + sum;
      dst[i] = scale ? sum * *scale : sum;
    }
    return;
  }
  vDSP_vsq(channels[0], 1, dst, 1, n);
  for (int c = 1; c < channelCount; ++c) vDSP_vma(channels[c], 1, channels[c], 1, dst, 1, dst, 1, n);
  if (scale) vDSP_vsmul(dst, 1, scale, dst, 1, n);
}
