#pragma once
// ZColorOp: the blend operators of painting calls, each an operator type
// holding the operator colour. The unblended copy and the overlay rule of the
// bitmap's own scaled, rotated and line copies are here so far.
#include "graphics/ZColor.h"

struct ZColorOp {
  // Writes the sample; the colour's alpha scales the sample's alpha.
  struct CopyOp {
    ZColor Color;
  };
  // Lays the colour over the pixel by its alpha, adding the alphas.
  struct OverlayOp {
    ZColor Color;
  };
};
