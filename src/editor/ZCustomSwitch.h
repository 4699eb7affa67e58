#pragma once
// ZCustomSwitch: the skinned multi-state switch of the plug-in editor, a
// skinned knob whose clicks toggle or step the state instead of dragging.
// Click areas ("item" children) select states directly, "arrows" step back
// and forth by half, a click where the picture is more transparent than
// "minclickalpha" goes to the control underneath, and rectangle mode draws
// the states as a row or column of rounded rectangles in the element's
// colours.
//
// User-interface thread. LoadCustomDefinition throws what the knob's
// loading throws and the required-attribute error for an incomplete "item";
// events and painting never throw.
#include <vector>

#include "editor/ZCustomKnob.h"
#include "gui/ZTimer.h"

class ZCustomSwitch : public ZCustomKnob, public ZTimer {
public:
  // The value is owned when ownsValue is set; null for a command switch.
  ZCustomSwitch(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue);
  ~ZCustomSwitch() override = default;

  // As the knob, or the state rectangles (false) in rectangle mode.
  bool PaintBackground(ZDrawer& drawer) override;
  int Event(const ZSystemEventParams& event) override;
  // The manual's section of the type: its name, what it is for and how it
  // is used (main thread; allocates the item's texts).
  void GetHelpInfo(ZXmlItem& item) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) override;
  // The timer's own tick, then a repaint; the switch never starts it.
  void OnTimer() override;
  // Whether a click at p (client pixels) counts; a switch of no width or
  // height takes none where the picture is tested.
  bool IsClickable(ZVector2DT<int> p);

  struct ClickArea {
    double Value = 0;
    ZRectT<int> Area;  // definition pixels, inclusive
  };

  int32 Spacing = 0;
  bool ClickSwitch = true;
  bool Arrows = false;
  bool Vertical = false;
  bool RectMode = false;
  ZColor RectColor[2] = {ZColor(255, 255, 255, 255), ZColor(255, 255, 255, 255)};
  uint8 RectFilled[2] = {1, 1};
  int32 RectRound = 0;
  uint8 StateAlpha[2] = {255, 255};
  uint8 MinClickAlpha = 0;
  std::vector<ClickArea> ClickAreas;
  // Made for one of the editor's commands (the slots, copy, undo and redo,
  // the preset steps, bypass): the manual names it a button.
  bool Command = false;

  // Segment j of n in rectangle mode (tests check the edges).
  ZRectT<int> GetSegment(int j, int n) const;

private:
  void SetState(int k);
  // The index of the first click area holding a client point, or -1.
  int AreaAt(ZVector2DT<int> p) const;
  // A press outside the click test: the control underneath takes it.
  int PassOn(const ZSystemEventParams& event);
};
