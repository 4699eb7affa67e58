#pragma once
// The mapping of the scaled copies: destination pixels first ... last of
// one axis take the source coordinate Start + (i - First) * Step, so that
// the unclipped destination's first and last pixels map onto the source
// points s1 and s2. Clipping moves the start; columns that would map below
// 0 or past the source's last pixel are not drawn (a zero step samples the
// start, raised to 0). Shared by the bitmap and mask copies and the blend
// templates. Plain arithmetic: any thread, nothing throws.
#include "core/ZTypes.h"
#include "graphics/ZRect.h"

struct ZStretchAxis {
  int First = 0;
  int Last = -1;
  float Start = 0;
  float Step = 0;

  // Sets the axis for destination lo ... hi inside clip clipLo ... clipHi
  // from source s1 ... s2 of a source sourceSize pixels long; false when
  // nothing is drawn.
  bool Setup(int lo, int hi, int clipLo, int clipHi, float s1, float s2, int sourceSize);
};

// Both axes of a scaled copy of (sx1, sy1) - (sx2, sy2) of a source of
// sourceWidth x sourceHeight into dest clipped to clip. filter (0 nearest, 1
// bilinear, 2 bicubic) becomes 0 for a source under 2 pixels wide or high;
// false when nothing is drawn (also for any other filter).
bool ZStretchSetup(const ZRectT<int>& dest, const ZRectT<int>& clip, float sx1, float sy1, float sx2, float sy2,
                   int sourceWidth, int sourceHeight, int& filter, ZStretchAxis& ax, ZStretchAxis& ay);
