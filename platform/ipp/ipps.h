#pragma once
// Stand-in for the Intel IPP signal functions the framework calls.
using Ipp32f = float;
using IppStatus = int;
constexpr IppStatus ippStsNoErr = 0;
constexpr IppStatus ippStsNullPtrErr = -8;
constexpr IppStatus ippStsSizeErr = -6;

// pDst[n] = pSrc[n]; the ranges may overlap.
IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
// pSrcDst[n] = max(pSrcDst[n], level)
IppStatus ippsThreshold_LT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level);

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
