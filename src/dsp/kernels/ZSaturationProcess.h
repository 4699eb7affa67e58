#pragma once
// The saturation block kernels and their selection. ZGetSaturationProcess-
// SamplesFn gives, for the effective antialiasing flag, knee (a threshold),
// fold and mode, the build's kernel: the antialiased kernel of the mode's
// curve when antialiasing is set, else the block kernel over knee and fold;
// null for a mode outside 0..8.
//
// Kernels: (saturation, state, in, out, count); in may be out, count <= 0
// does nothing. Block kernels read the saturation's fields and never the
// state; they run groups of lanes (4 portable, 8 AVX2) and the last samples
// one by one, folding in groups always and in single samples above 1 only,
// and leave the square term out when EvenHarmonics is not above 1e-8. The
// antialiased kernels run sample by sample in double precision and carry
// the state, so any split of a block gives the same output. Any thread;
// nothing allocates.
#include "dsp/ZSaturation.h"
#include "dsp/kernels/ZKernel.h"

#define ZSATURATION_PROCESS_KERNELS(X)                                                                         \
  X(ZSaturationProcessSamplesFnType, ZGetSaturationProcessSamplesFn, (char antialiasing, char knee, char fold, int mode), \
    (antialiasing, knee, fold, mode))

ZSATURATION_PROCESS_KERNELS(ZKERNEL_DECLARE)
