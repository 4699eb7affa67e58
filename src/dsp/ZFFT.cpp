#include "dsp/ZFFT.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/ZException.h"
#include "dsp/ZFFTEngine.h"
#include "dsp/kernels/ZArrayGain.h"

using namespace ZPrivate;

ZFFT<float>::~ZFFT() { Release(); }

void ZFFT<float>::Release() noexcept {
  if (mEngine) ZFFTEngineDestroy(mEngine);
  mEngine = nullptr;
  delete[] static_cast<char*>(mBlock);
  mBlock = nullptr;
  mComplex = mReal = nullptr;
  mSize = mLog2Size = 0;
  mReciprocalSize = 0.0f;
}

float ZFFT<float>::SetSize(int n) {
  if (n == mSize) return mReciprocalSize;
  if (n == 0) {
    Release();
    return 0.0f;
  }
  if (n < 2 || n > MaxSize || (n & (n - 1)) != 0)
    throw ZException("", "Unsupported FFT size.", ZException::CodeInvalidArgument);
  int log2n = 0;
  for (int m = n; m > 1; m >>= 1) ++log2n;

  // Both arrays in one block from new[], aligned by hand: the complex part
  // holds N/2 + 1 values, rounded up so the real part stays aligned.
  constexpr std::size_t align = ZFFTAlignment;
  const std::size_t complexBytes = ((std::size_t(n + 2) * sizeof(float) + align - 1) / align) * align;
  const std::size_t bytes = complexBytes + std::size_t(n) * sizeof(float) + align;
  char* block = new char[bytes];
  ZFFTEngineState* engine = nullptr;
  try {
    engine = ZFFTEngineCreate(log2n);
  } catch (...) {
    delete[] block;
    throw;
  }
  Release();
  mBlock = block;
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(block) + align - 1) & ~std::uintptr_t(align - 1);
  mComplex = reinterpret_cast<float*>(at);
  mReal = reinterpret_cast<float*>(at + complexBytes);
  mEngine = engine;
  mSize = n;
  mLog2Size = log2n;
  mReciprocalSize = 1.0f / float(n);
  return mReciprocalSize;
}

const float* ZFFT<float>::ForwardSpectrum(float* data) noexcept {
  if (!mEngine) return nullptr;
  float* source = data;
  if (!ZFFTEngineAccepts(mEngine, data)) {
    std::memcpy(mReal, data, sizeof(float) * std::size_t(mSize));
    source = mReal;
  }
  ZFFTEngineForward(mEngine, source, mComplex);
  return mComplex;
}

void ZFFT<float>::Forward(float* data) noexcept {
  const float* c = ForwardSpectrum(data);
  if (!c) return;
  const int n = mSize;
  // One copy from element 0, so that both arrays start on a vector boundary
  // when the caller's is aligned; the Nyquist value then replaces DC's zero
  // imaginary part.
  std::memcpy(data, c, sizeof(float) * std::size_t(n));
  data[1] = c[n];
}

void ZFFT<float>::Inverse(float* data) noexcept {
  if (!mEngine) return;
  const int n = mSize;
  const float s = mInverseScale * (mApplyReciprocal ? mReciprocalSize : 1.0f);
  float* c = mComplex;
  // The scale goes onto the spectrum (the transform is linear), in the copy
  // the engine's layout needs anyway. The work array never overlaps the
  // caller's; x * s + 0 is x * s apart from the sign of a zero. The copy
  // runs over all N values from element 0 (aligned with an aligned caller,
  // no scalar tail); the Nyquist value then moves to its own bin.
  if (std::fabs(s - 1.0f) < 1e-10f)
    std::memcpy(c, data, sizeof(float) * std::size_t(n));
  else
    ZArray_MultiplyThenAdd_FloatPtr(c, data, n, s, 0.0f);
  c[n] = c[1];
  c[1] = 0.0f;
  c[n + 1] = 0.0f;
  if (ZFFTEngineAccepts(mEngine, data)) {
    ZFFTEngineInverse(mEngine, c, data);
  } else {
    ZFFTEngineInverse(mEngine, c, mReal);
    std::memcpy(data, mReal, sizeof(float) * std::size_t(n));
  }
}
