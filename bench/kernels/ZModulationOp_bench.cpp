#include "dsp/kernels/ZModulationOp.h"

#include "ZKernelBenchPair.h"

namespace {

// Values are folded in place each iteration; with amounts below 1 they stay bounded.
const bool modulationOpRegistered = ZKERNEL_BENCH_PAIR(ZModulationOp_Add_Float, 8, b.f0.data(), n, 0.5f, 0.25f) &&
                        ZKERNEL_BENCH_PAIR(ZModulationOp_Sub_Float, 8, b.f0.data(), n, 0.5f, 0.25f) &&
                        ZKERNEL_BENCH_PAIR(ZModulationOp_Max_Float, 8, b.f0.data(), n, 0.5f, 0.25f) &&
                        ZKERNEL_BENCH_PAIR(ZModulationOp_Min_Float, 8, b.f0.data(), n, 0.5f, 0.25f) &&
                        ZKERNEL_BENCH_PAIR(ZModulationOp_Var_Mul_Float, 12, b.f0.data(), b.f1.data(), n, 0.25f) &&
                        ZKERNEL_BENCH_PAIR(ZModulationOp_Var_Add_Float, 12, b.f0.data(), b.f1.data(), n, 0.25f) &&
                        ZKERNEL_BENCH_PAIR(ZModulationOp_Var_Sub_Float, 12, b.f0.data(), b.f1.data(), n, 0.25f) &&
                        ZKERNEL_BENCH_PAIR(ZModulationOp_Var_Max_Float, 12, b.f0.data(), b.f1.data(), n, 0.25f) &&
                        ZKERNEL_BENCH_PAIR(ZModulationOp_Var_Min_Float, 12, b.f0.data(), b.f1.data(), n, 0.25f);

} // namespace
