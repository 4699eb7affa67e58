#include "dsp/kernels/ZArrayStereo.h"

#include "ipp/ipps.h"

ZARRAY_STEREO_KERNELS(ZKERNEL_DEFINE_DISPATCH)

void ZArrayStereoCopyThrough(float* dst1, float* dst2, const float* src1, const float* src2, int count) {
  if (count <= 0) return;
  // With the first destination on the second source, the first copy would
  // overwrite samples the second copy still has to read (swapped channels);
  // copy sample by sample instead, reading both before writing.
  if (dst1 == src2 && src1 != src2) {
    for (int i = 0; i < count; ++i) {
      const float x1 = src1[i], x2 = src2[i];
      dst1[i] = x1;
      dst2[i] = x2;
    }
    return;
  }
  if (dst1 != src1) ippsCopy_32f(src1, dst1, count);
  if (dst2 != src2) ippsCopy_32f(src2, dst2, count);
}
