#pragma once
// The bilinear sampler of ZBitmap::GetItemf, inline so that the scaled
// blits' loops can take it without a call: the 2 x 2 cell is kept inside the
// bitmap (the index clamped, the fraction's 8-bit weight kept on 0 ... 255),
// and each of the four channels, alpha included, is mixed with the 8-bit
// rule (second * w + first * (255 - w)) >> 8, exact at w = 0 and w = 255.
// Plain arithmetic: any thread, nothing throws.
#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "graphics/ZColor.h"

namespace ZBitmapSampling {

// v rounded to the nearest int in the current rounding mode (halves to
// even by default), as nearbyint does, without a library call; v must lie
// well inside the int range.
inline int RoundedToInt(float v) {
#if defined(__SSE__)
  return _mm_cvtss_si32(_mm_set_ss(v));
#else
  return int(std::nearbyint(v));
#endif
}

// The cell index of a coordinate: truncated, within 0 ... last (with the
// coordinate clamped first, so no conversion leaves the int range).
inline int CellIndex(float v, int last) {
  if (!(v > 0.0f)) return 0;
  if (v >= float(last)) return last;
  return int(v);
}

// 8-bit weight of the fraction v - index, kept on 0 ... 255 so that samples
// past the last cell repeat the edge.
inline int Weight(float v, int index) {
  float f = v - float(index);
  if (!(f > 0.0f)) return 0;
  if (f > 1.0f) f = 1.0f;
  return RoundedToInt(255.0f * f);
}

inline ZColor Mix(ZColor first, ZColor second, int w) {
  if (w == 255) return second;
  if (w == 0) return first;
  const int iw = 255 - w;
  return ZColor(uint8((second.R * w + first.R * iw) >> 8), uint8((second.G * w + first.G * iw) >> 8),
                uint8((second.B * w + first.B * iw) >> 8), uint8((second.A * w + first.A * iw) >> 8));
}

// The two source rows of one sampling row y, for samples along it.
struct BilinearRow {
  BilinearRow(const ZColor* pixels, int w, int h, float y) : Width(w), Single(h < 2) {
    const int iy = CellIndex(y, h >= 2 ? h - 2 : 0);
    WeightY = Weight(y, iy);
    Row = pixels + ptrdiff_t(iy) * w;
    Next = Single ? Row : Row + w;
  }
  ZColor Sample(float x) const {
    const int ix = CellIndex(x, Width >= 2 ? Width - 2 : 0);
    const int wx = Weight(x, ix);
    const ZColor top = Width >= 2 ? Mix(Row[ix], Row[ix + 1], wx) : Row[ix];
    if (Single) return Mix(top, Row[ix], WeightY);
    const ZColor bottom = Width >= 2 ? Mix(Next[ix], Next[ix + 1], wx) : Next[ix];
    return Mix(top, bottom, WeightY);
  }
  const ZColor* Row;
  const ZColor* Next;
  int Width;
  int WeightY;
  bool Single;
};

// The sample at (x, y) of the w x h pixels (not empty).
inline ZColor Bilinear(const ZColor* pixels, int w, int h, float x, float y) {
  return BilinearRow(pixels, w, h, y).Sample(x);
}

}  // namespace ZBitmapSampling
