#pragma once
// The geometry initialisation of a test tree, plain: whole-control client
// areas, origins summed from the window, nothing clipped.
#include "gui/ZControl.h"

inline void ZPlaceTestTree(ZControl& c) {
  const ZVector2DT<int> s = c.GetEffectiveSize();
  c.ClientRect = c.ContentRect = c.FullClientRect = ZRectT<int>(0, 0, s.x - 1, s.y - 1);
  c.VisibleRect = c.ClientRect;
  c.TotalPos = c.Parent ? ZVector2DT<int>(c.Parent->TotalPos.x + c.Pos.x, c.Parent->TotalPos.y + c.Pos.y)
                        : ZVector2DT<int>();
  for (int i = 0; i < c.GetChildCount(); ++i) ZPlaceTestTree(*c.GetChild(i));
}
