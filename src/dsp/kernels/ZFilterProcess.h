#pragma once
// Kernels that run the filter sections of dsp/ZFilter.h: one biquad over
// double or float blocks, the one-pole smoother, a fused fourth-order
// section, whole cascades, and the builders of their block matrices.
//
// Call through the pointers (ZFilterMultiProcessSamplesPtr, ...). They run on
// the thread that owns the filters and states; nothing allocates except the
// cascades' first fusion of a pair (owners that fuse set up the pair first,
// see ZFilter::InitializeFilterOrder4Optimization); the one lock is the
// fused section's spin word around its matrix rebuild in the vector builds,
// only tried: a thread that finds it taken uses matrices of its own.
// All arithmetic is double; a count of 0 or less does nothing.
//
//   ProcessSamplesBlock4  biquad, double blocks: count a multiple of four,
//                         input and output distinct, in[-2] and in[-1]
//                         writable scratch
//   ProcessSamplesFloat   biquad, any count, in place allowed
//   Order1ProcessSamples  y[n] = b x[n] + a y[n-1] from the previous output;
//                         returns the last output (count 0: previous)
//   Order4ProcessSamplesBlock4  fused section in place over a 32-byte
//                         aligned double block, count a multiple of four
//   Order4Initialize      fuses first and second into the section
//   UpdateArrays, Order4UpdateArrays  build the block-of-four matrices and
//                         clear the changed flag
//   MultiProcessSamples   a cascade in array order; any count, in place
//                         allowed; fuse pairs when fuse is set and the first
//                         filter allows it
//
// Output limits to [-100000, 100000]: the portable biquad kernels limit an
// odd last sample only, the vector builds every output of the biquad and
// fourth-order kernels; every unfused step of the sample-by-sample cascade
// is limited in all builds, fused steps never. Builds may differ in the last
// bits (fused multiply-adds, look-ahead order).
#include "dsp/kernels/ZKernel.h"

class ZFilter;
struct ZFilterState;
struct ZFilterOrder4;
struct ZFilterOrder4State;

#define ZFILTER_PROCESS_KERNELS(X)                                                                                   \
  X(void, ZFilterProcessSamplesBlock4, (ZFilter & filter, ZFilterState & state, double* in, double* out, int count), \
    (filter, state, in, out, count))                                                                                 \
  X(void, ZFilterProcessSamplesFloat,                                                                                \
    (ZFilter & filter, ZFilterState & state, const float* in, float* out, int count), (filter, state, in, out, count)) \
  X(double, ZFilterOrder1ProcessSamples, (float* out, const float* in, int count, double b, double a, double previous), \
    (out, in, count, b, a, previous))                                                                                \
  X(void, ZFilterOrder4ProcessSamplesBlock4,                                                                         \
    (ZFilterOrder4 & section, ZFilterOrder4State & state, double* data, int count), (section, state, data, count))   \
  X(void, ZFilterOrder4Initialize, (ZFilterOrder4 & section, const ZFilter& first, const ZFilter& second),          \
    (section, first, second))                                                                                        \
  X(void, ZFilterUpdateArrays, (ZFilter & filter), (filter))                                                         \
  X(void, ZFilterOrder4UpdateArrays, (ZFilterOrder4 & section), (section))                                          \
  X(void, ZFilterMultiProcessSamples,                                                                                \
    (ZFilter * filters, ZFilterState * states, int filterCount, const float* in, float* out, int count, char fuse),  \
    (filters, states, filterCount, in, out, count, fuse))                                                            \
  X(void, ZFilterMultiProcessSamples_Pointers,                                                                       \
    (ZFilter * *filters, ZFilterState * *states, int filterCount, const float* in, float* out, int count, char fuse), \
    (filters, states, filterCount, in, out, count, fuse))

ZFILTER_PROCESS_KERNELS(ZKERNEL_DECLARE)

// The output limit of the vector builds and of unfused cascade steps.
inline constexpr double ZFilterOutputLimit = 100000.0;
