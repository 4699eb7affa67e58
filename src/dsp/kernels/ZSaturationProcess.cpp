#include "dsp/kernels/ZSaturationProcess.h"

ZSATURATION_PROCESS_KERNELS(ZKERNEL_DEFINE_DISPATCH)
