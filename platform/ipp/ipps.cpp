#include "ipp/ipps.h"

#include <cstring>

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
