#pragma once
// The transform engine behind ZFFT<float>: one source per engine, chosen by
// the build. Internal to the DSP library.
#include <cstddef>

namespace ZPrivate {

// Byte alignment of the arrays an engine set-up runs on fastest.
constexpr std::size_t ZFFTAlignment = 64;

// A set-up for one length 2^log2n. Created on the set-up path (may allocate
// and plan, under ZFFTPlannerLock); throws only std::bad_alloc.
ZFFTEngineState* ZFFTEngineCreate(int log2n);
void ZFFTEngineDestroy(ZFFTEngineState* state) noexcept;
// Whether the transforms may read or write this real array directly
// (otherwise the caller passes an aligned copy).
bool ZFFTEngineAccepts(const ZFFTEngineState* state, const float* real) noexcept;
// Real input of N values to N/2 + 1 interleaved complex values (the plain
// DFT), and the unnormalised inverse (N x); the inverse may overwrite its
// input. Arrays other than accepted real ones are aligned to ZFFTAlignment.
void ZFFTEngineForward(ZFFTEngineState* state, float* real, float* complex) noexcept;
void ZFFTEngineInverse(ZFFTEngineState* state, float* complex, float* real) noexcept;

}  // namespace ZPrivate
