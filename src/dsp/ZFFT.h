#pragma once
// ZFFT<float>: one real FFT of a power-of-two length N (2 ... 65536), on the
// engine chosen when the project is configured (FFTW single precision, or
// KissFFT for builds without GPL code).
//
// Spectra use one packed layout: element 0 holds DC, element 1 the Nyquist
// value, then the real and imaginary parts of bins 1 ... N/2 - 1. The
// forward transform is the plain DFT (sum of x[n] exp(-2 pi i k n / N)). The
// inverse of a plain DFT yields N x, multiplied by the inverse scale and,
// with the reciprocal flag (the default), by 1/N: x itself.
//
// Threads: SetSize is the set-up path. It allocates, and the first sizing
// of any ZFFT in the process makes the plans of every supported length
// under one process-wide planner lock (ZFFTPlannerLock). The transforms
// allocate nothing, take no lock and never throw; they may run on any
// thread, one thread per object at a time.
#include "core/ZTypes.h"

#include <mutex>

namespace ZPrivate {
struct ZFFTEngineState;
}

// The lock under which every planner of the process runs (FFTW's planner
// is not thread-safe). Only set-up paths take it.
std::mutex& ZFFTPlannerLock();
// Plans and engine set-ups made by the process so far (tests watch it).
long long ZFFTPlanCount();
// "FFTW" or "KissFFT".
const char* ZFFTEngineName();

template <class T>
class ZFFT;

template <>
class ZFFT<float> {
public:
  static constexpr int MaxSize = 65536;

  ZFFT() = default;
  ~ZFFT();
  ZFFT(const ZFFT&) = delete;
  ZFFT& operator=(const ZFFT&) = delete;

  // Returns 1/N. A different N releases the old work memory and engine
  // set-up and makes the new ones; an unchanged N does nothing. N = 0
  // releases everything (returns 0). Throws ZException "Unsupported FFT
  // size." (code 2) for any other N that is not a power of two in
  // 2 ... MaxSize, leaving the object as it was.
  float SetSize(int n);
  int GetSize() const { return mSize; }
  int GetLog2Size() const { return mLog2Size; }
  float GetReciprocalSize() const { return mReciprocalSize; }

  // The inverse multiplies by scale x (1/N when the flag is set).
  void SetInverseScale(float scale) { mInverseScale = scale; }
  float GetInverseScale() const { return mInverseScale; }
  void SetApplyReciprocal(bool apply) { mApplyReciprocal = apply; }
  bool GetApplyReciprocal() const { return mApplyReciprocal; }

  // In place over N floats. Do nothing before a size is set.
  void Forward(float* data) noexcept;
  // The forward transform of data's N floats left in the object's own
  // array, for a caller that reads the spectrum once (one copy fewer than
  // Forward): N/2 + 1 interleaved complex values, the imaginary parts of
  // DC and the Nyquist value 0, valid until the next transform. data may
  // be overwritten. Null before a size is set.
  const float* ForwardSpectrum(float* data) noexcept;
  void Inverse(float* data) noexcept;

private:
  void Release() noexcept;

  int32 mSize = 0;
  int32 mLog2Size = 0;
  bool mApplyReciprocal = true;
  float mInverseScale = 1.0f;
  float mReciprocalSize = 0.0f;
  // N/2 + 1 interleaved complex values, then N real values; both aligned for
  // the engine's vector code.
  float* mComplex = nullptr;
  float* mReal = nullptr;
  void* mBlock = nullptr;
  ZPrivate::ZFFTEngineState* mEngine = nullptr;
};
