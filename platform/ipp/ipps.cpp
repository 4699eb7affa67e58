#include "ipp/ipps.h"

#include <cstring>

#include <xmmintrin.h>

IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  std::memmove(pDst, pSrc, sizeof(Ipp32f) * static_cast<size_t>(len));
  return ippStsNoErr;
}

IppStatus ippsThreshold_LT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
  if (!pSrcDst) return ippStsNullPtrErr;
  if (len <= 0) return ippStsSizeErr;
  for (int n = 0; n < len; ++n)
    if (pSrcDst[n] < level) pSrcDst[n] = level;
  return ippStsNoErr;
}

namespace {
constexpr unsigned FlushToZeroBit = 0x8000;
constexpr unsigned DenormalsAreZeroBit = 0x0040;

void SetCsrBit(unsigned bit, bool on) {
  const unsigned csr = _mm_getcsr();
  _mm_setcsr(on ? (csr | bit) : (csr & ~bit));
}
}  // namespace

IppStatus ippInit() { return ippStsNoErr; }

IppStatus ippSetDenormAreZeros(int value) {
  SetCsrBit(DenormalsAreZeroBit, value != 0);
  return ippStsNoErr;
}

IppStatus ippSetFlushToZero(int value, unsigned int* pUMask) {
  SetCsrBit(FlushToZeroBit, value != 0);
  if (pUMask) *pUMask = ippStsNoErr;
  return ippStsNoErr;
}
