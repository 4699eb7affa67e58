#pragma once
// Stand-in for the Intel IPP signal functions the framework calls.
using Ipp32f = float;
using Ipp64f = double;
using Ipp32s = int;
struct Ipp32fc {
  Ipp32f re;
  Ipp32f im;
};
using IppStatus = int;
constexpr IppStatus ippStsNoErr = 0;
constexpr IppStatus ippStsNullPtrErr = -8;
constexpr IppStatus ippStsSizeErr = -6;

// pDst[n] = pSrc[n]; the ranges may overlap.
IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
// pSrcDst[n] = max(pSrcDst[n], level)
IppStatus ippsThreshold_LT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level);

// Every function below returns ippStsNullPtrErr for a null array and
// ippStsSizeErr for a length below 1 (the windows: below 1), touching
// nothing then.

// pDst[n] = pSrc[n]; the ranges may overlap.
IppStatus ippsMove_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
IppStatus ippsCopy_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len);
// pSrcDst[n] *= pSrc[n]
IppStatus ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len);
// pSrcDst[n] = pSrcDst[n] - pSrc[n]
IppStatus ippsSub_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len);
// pDst[n] = max(pSrc[n], level)
IppStatus ippsThreshold_LT_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f level);
// Smallest and largest value.
IppStatus ippsMinMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMin, Ipp32f* pMax);
// pDst[n] = |pSrc[n]|
IppStatus ippsMagnitude_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len);
// Magnitude and phase (atan2) of each value, and back. A packed real
// spectrum read as pairs makes its first pair (DC, Nyquist) one value.
IppStatus ippsCartToPolar_32fc(const Ipp32fc* pSrc, Ipp32f* pDstMagn, Ipp32f* pDstPhase, int len);
IppStatus ippsPolarToCart_32fc(const Ipp32f* pSrcMagn, const Ipp32f* pSrcPhase, Ipp32fc* pDst, int len);
// pDst[n] = pSrc1[n] * pSrc2[n], complex
IppStatus ippsMul_32fc(const Ipp32fc* pSrc1, const Ipp32fc* pSrc2, Ipp32fc* pDst, int len);
// pDst[n] = pSrc1[n] ^ value
IppStatus ippsPowx_32f_A24(const Ipp32f* pSrc1, Ipp32f value, Ipp32f* pDst, Ipp32s len);
// Multiply in place by a window with M = len - 1 (i = 0 .. len - 1); a
// single value is left as it is:
//   Hann 0.5 - 0.5 cos(2 pi i / M)
//   Blackman 0.42 - 0.5 cos(2 pi i / M) + 0.08 cos(4 pi i / M)
//   Bartlett 2i / M up to the middle, 2 - 2i / M after it
IppStatus ippsWinHann_32f_I(Ipp32f* pSrcDst, int len);
IppStatus ippsWinBlackmanStd_32f_I(Ipp32f* pSrcDst, int len);
IppStatus ippsWinBartlett_32f_I(Ipp32f* pSrcDst, int len);

// One-time selection of the library's code for this processor; may be called
// any number of times. Always succeeds here.
IppStatus ippInit();
// Non-zero: the calling thread's SSE unit takes denormal inputs as zero
// (MXCSR DAZ bit); zero clears the mode.
IppStatus ippSetDenormAreZeros(int value);
// Non-zero: the calling thread's SSE unit flushes denormal results to zero
// (MXCSR FTZ bit); zero clears the mode. The status pointer, when given,
// receives ippStsNoErr.
IppStatus ippSetFlushToZero(int value, unsigned int* pUMask);
