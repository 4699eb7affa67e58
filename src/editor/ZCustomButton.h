#pragma once
// ZCustomButton: a skinned knob that behaves as a push button. It paints as
// the knob (its strip read as two frames by default); a left click fires
// OnClick on the next user-interface tick instead of changing the value.
//
// User-interface thread.
#include "editor/ZCustomKnob.h"

class ZCustomButton : public ZCustomKnob {
public:
  ZCustomButton(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
      : ZCustomKnob(parent, id, value, ownsValue) {}
  ~ZCustomButton() override = default;

  bool PaintBackground(ZDrawer& drawer) override { return ZCustomKnob::PaintBackground(drawer); }
  // A left press is consumed; a left release clicks (wherever the pointer
  // is then); everything else is the plain control's, so the wheel and
  // keys never change the value.
  int Event(const ZSystemEventParams& event) override;
  // The manual's section of the type: its name, what it is for and how it
  // is used (main thread; allocates the item's texts).
  void GetHelpInfo(ZXmlItem& item) override;
  // The type's name, description and line, for every control that runs a
  // command.
  static void SetCommandHelp(ZXmlItem& item);
  // "link".
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  // The knob's loading, then the frame height: "height", else half the
  // normal strip's nominal height; the control is as high.
  void LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) override;
  // Queues OnClick on the global event processor with the button and the
  // position (control coordinates); nothing without handlers. Any thread.
  virtual void Click(ZVector2DT<int> position);
};
