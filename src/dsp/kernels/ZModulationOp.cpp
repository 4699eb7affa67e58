#include "dsp/kernels/ZModulationOp.h"

ZMODULATION_OP_KERNELS(ZKERNEL_DEFINE_DISPATCH)
