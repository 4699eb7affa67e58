#include "ipp/ippi.h"

#include <cstddef>
#include <cstring>

IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  if (!pSrc || !pDst) return ippStsNullPtrErr;
  if (roiSize.width <= 0 || roiSize.height <= 0) return ippStsSizeErr;
  const size_t rowBytes = size_t(roiSize.width) * 4;
  for (int y = 0; y < roiSize.height; ++y)
    std::memmove(pDst + std::ptrdiff_t(y) * dstStep, pSrc + std::ptrdiff_t(y) * srcStep, rowBytes);
  return ippStsNoErr;
}

IppStatus ippiSet_8u_C4R(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roiSize) {
  if (!value || !pDst) return ippStsNullPtrErr;
  if (roiSize.width <= 0 || roiSize.height <= 0) return ippStsSizeErr;
  unsigned int word;
  std::memcpy(&word, value, 4);
  for (int y = 0; y < roiSize.height; ++y) {
    Ipp8u* row = pDst + std::ptrdiff_t(y) * dstStep;
    for (int x = 0; x < roiSize.width; ++x) std::memcpy(row + size_t(x) * 4, &word, 4);
  }
  return ippStsNoErr;
}
