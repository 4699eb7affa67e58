#include "dsp/kernels/ZArraySplit.h"

#include "ZArrayBench.h"

namespace {

// Kernels that accumulate use tiny gains so repeated runs stay finite.
const bool arraySplitRegistered = ZBenchRegister({
    ZBENCH_KERNEL(ZArray_Split_Float, 8, x.d1, x.d2, x.a, 2 * n),
    ZBENCH_KERNEL(ZArray_Unpad_Float, 8, x.d1, x.a, n, 2),
    ZBENCH_KERNEL(ZArray_UnpadAdd_Float, 12, x.d1, x.a, n, 4),
    ZBENCH_KERNEL(ZArray_Multiply2Dst_Float, 12, x.d1, x.d2, x.a, n, 0.5f),
    ZBENCH_KERNEL(ZArray_Multiply2DstAdd_Float, 20, x.d1, x.d2, x.a, n, 1e-3f),
    ZBENCH_KERNEL(ZArray_MultiplyArrays2Dst_Float, 16, x.d1, x.d2, x.a, x.b, n),
    ZBENCH_KERNEL(ZArray_MultiplyArrays2DstAdd_Float, 24, x.d1, x.d2, x.a, x.b, n),
    ZBENCH_KERNEL(ZArray_MultiplyArraysMul_Float, 12, x.d1, x.a, x.b, n, 0.5f),
    ZBENCH_KERNEL(ZArray_MultiplyArraysMulAdd_Float, 16, x.d1, x.a, x.b, n, 1e-3f),
    // n floats: n / 2 complex pairs.
    ZBENCH_KERNEL(ZArray_MultiplyComplex_Float, 12, x.d1, x.a, x.b, n / 2),
});

} // namespace
