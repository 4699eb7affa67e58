#pragma once
// Stand-in for the Intel IPP image functions the graphics core calls:
// unblended copies and fills of four-channel 8-bit pixels.
#include "ipp/ipps.h"

using Ipp8u = unsigned char;
struct IppiSize {
  int width;
  int height;
};

// Copies a block of roiSize pixels of four bytes; steps are the row pitches
// in bytes. Rows are moved one by one, top to bottom.
IppStatus ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep, IppiSize roiSize);
// Sets every pixel of the block to the four bytes of value.
IppStatus ippiSet_8u_C4R(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roiSize);
