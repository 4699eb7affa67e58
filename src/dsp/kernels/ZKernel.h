#pragma once
// The kernel mechanism.
//
// Every kernel K has four members with K's exact parameter list and one
// global pointer:
//   K_Dispatch  selector; the initial value of KPtr
//   K_Default   portable build (SSE3 at most)
//   K_AVX2      AVX2 + FMA build
//   K_AVX512    the AVX2 source compiled again under these names
//   KPtr        what callers call through
//
// A family of kernels is written once as an X-macro list:
//   #define ZMYFAMILY_KERNELS(X)
//     X(void, ZArray_Foo_Float, (float* dst, const float* src, int count), (dst, src, count))
// Its header expands the list with ZKERNEL_DECLARE, its dispatch source
// (baseline options) with ZKERNEL_DEFINE_DISPATCH, and its build sources
// (<family>_Default.cpp, <family>_AVX2.cpp) define the members as ZK(name).
//
// KPtr is constant-initialised to K_Dispatch, so it is valid before any static
// initialiser runs. The first call stores the member for the processor level
// and tail-calls it; the store is a plain pointer store because every thread
// computes the same choice from the cached level. Kernels never allocate
// (unless their contract says so), take no lock and may run on any thread.

#include "core/ZSystemInformation.h"
#include "core/ZTypes.h"

#define ZKERNEL_DECLARE(Ret, Name, Params, Args) \
  Ret Name##_Dispatch Params;                    \
  Ret Name##_Default Params;                     \
  Ret Name##_AVX2 Params;                        \
  Ret Name##_AVX512 Params;                      \
  extern Ret(*Name##Ptr) Params;

// Selection by processor level: above 8 the AVX-512 member, exactly 8 the
// AVX2 member, below 8 the portable member.
template <class F>
inline F ZKernelSelect(int level, F portable, F avx2, F avx512) {
  if (level > 8) return avx512;
  if (level < 8) return portable;
  return avx2;
}

#define ZKERNEL_DEFINE_DISPATCH(Ret, Name, Params, Args)                                      \
  Ret(*Name##Ptr) Params = Name##_Dispatch;                                                   \
  Ret Name##_Dispatch Params {                                                                \
    Name##Ptr = ZKernelSelect(ZSystemInformationBase::GetInstructionSet(), &Name##_Default, \
                              &Name##_AVX2, &Name##_AVX512);                                  \
    return Name##Ptr Args;                                                                    \
  }

// Test support: every member of a kernel in a fixed order, so a test can run
// each build the processor supports against the portable one.
#define ZKERNEL_MEMBERS(Name) \
  { &Name##_Default, &Name##_AVX2, &Name##_AVX512 }
