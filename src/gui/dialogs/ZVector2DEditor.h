#pragma once
// ZVector2DEditor: a round control that edits a direction, a vector of
// doubles kept at unit length (or (0, 0)), set by pressing and dragging
// from the centre; x grows to the right, y downwards. The vector lives in
// the editor or in a variable of its owner. Definitions give it as "value"
// ("x,y" or "x;y"), states as "x" and "y". User-interface thread; nothing
// here throws but std::bad_alloc.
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
  ZVector2DEditor(ZControl& parent, const ZStringT<60>& id, ZVector2DStorage vector);

  // The unit vector of v: v / |v|, with both components first divided by
  // the larger magnitude when |v|² is not a finite non-zero number, so a
  // finite vector never becomes infinite or NaN; (0, 0) stays (0, 0).
  // Callers pass finite components.
  static ZVector2DT<double> Normalise(ZVector2DT<double> v);
  // Marks the vector set; a vector that differs from the current one by at
  // least 1e-10 in x or y is stored normalised and repainted. No change
  // event.
  void SetVector(const ZVector2DT<double>& vector);

  // The control's keys, then "value" read as "x,y" or else "x;y"; fields
  // that are not read, or not finite, count 0.
  void LoadDefinition(ZXmlItem& item) override;
  // 64 x 64 units.
  void GetMinimalClientAreaSize(int& x, int& y) override;
  // A faint dot and circle around the centre and a line from the centre
  // along the vector, the radius long for a unit vector.
  void Paint(ZDrawer& drawer) override;
  void GetHelpInfo(ZXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  // A left press or a move: repaints; with the left button held the vector
  // points from the centre to the pointer and the change event is queued.
  // Both kinds are consumed.
  int Event(const ZSystemEventParams& event) override;
  // "x" and "y" as doubles; always written.
  bool SaveState(ZXmlItem& item) override;
  // "x" and "y" when present and finite, else the current components.
  void LoadState(ZXmlItem& item) override;

  ZVector2DStorage Vector;

private:
  ZVector2DT<int> GetCentre() const;
  int GetRadius() const;
};
