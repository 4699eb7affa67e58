/*
 * Block helpers for the scale wrappers square, raise to the fourth power or exponentiate float and
 * double arrays in place through vDSP, vForce and the array kernels. The widening value's
 * constructor sits here as well.
 */
#include "gui/values/ZValueScale.h"

#include "accelerate/vDSP.h"
#include "accelerate/vForce.h"
#include "dsp/kernels/ZArrayDouble.h"
#include "dsp/kernels/ZArrayGain.h"

namespace ZPrivate {

void ZSquareArray(float* data, int count) {
  // The guard matters because a negative count cast to the unsigned vDSP_Length would become a
  // huge length.
  if (count > 0) vDSP_vsq(data, 1, data, 1, vDSP_Length(count));
}

void ZSquareArray(double* data, int count) {
  if (count > 0) vDSP_vsqD(data, 1, data, 1, vDSP_Length(count));
}

void ZFourthPowerArray(float* data, int count) { ZArray_Sqr4_FloatPtr(data, data, count); }

void ZFourthPowerArray(double* data, int count) { ZArray_Sqr4_DoublePtr(data, data, count); }

void ZExpArray(float* data, int count) {
  if (count > 0) vvexpf(data, data, &count);
}

void ZExpArray(double* data, int count) {
  if (count > 0) vvexp(data, data, &count);
}

}  // namespace ZPrivate

ZValueWidening::ZValueWidening(const ZTypeStorage<double>& storage, double min, double max)
    : ZValueMinOffT(storage, min, max) {
  OffText = "Mono";
  // The ratio of the value 0.
  Origin = min == max ? 0.0 : min / (min - max);
}
