#pragma once
// ZVector2DEditor: a round control that edits a direction. For now the
// control with its settings and the vector, held in the editor or in an
// owner's variable; reading, painting, dragging and state come with the
// vector editor. User-interface thread.
#include "graphics/ZVector2D.h"
#include "gui/ZControl.h"
#include "gui/values/ZTypeStorage.h"

using ZVector2DStorage = ZTypeStorage<ZVector2DT<double>, const ZVector2DT<double>&>;

class ZVector2DEditor : public ZControl {
public:
  // A storage bound to a variable binds the editor to it; an own one gives
  // its vector only when its changed flag is set, else (0, 0). The changed
  // flag is copied; the vector is taken as it is (not normalised). Centred
  // at its own size in layouts.
  ZVector2DEditor(ZControl& parent, const ZStringT<60>& id, ZVector2DStorage vector)
      : ZControl(parent, id), Vector(ZVector2DT<double>(0, 0), vector.IsChanged() ? 1 : 0) {
    if (vector.IsBound())
      Vector.Rebind(*vector.GetTarget());
    else if (vector.IsChanged())
      Vector.Write(vector.Get());
    TabStop = true;
    ControlType = ZControlType::Display;
    LayoutRatio = ZVector2DT<int>(0, 0);
    LayoutPlacement = ZAlignment::Center;
  }

  ZVector2DStorage Vector;
};
