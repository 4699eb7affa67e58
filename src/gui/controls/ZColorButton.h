#pragma once
// ZColorButton: a button showing a colour that lives in a bound ZColor
// variable (or in the button); ZColorSelectButton opens a colour editor on
// a click, and an accepted edit writes the colour and queues OnChange.
// The editor is the text dialog holding the colour's eight hexadecimal
// digits (red first, alpha last). User-interface thread.
#include "core/ZOnStringParams.h"
#include "graphics/ZColor.h"
#include "gui/values/ZTypeStorage.h"
#include "gui/controls/ZButton.h"

class ZEditTextDialog;

using ZColorStorage = ZTypeStorage<ZColor, const ZColor&>;

class ZColorButton : public ZButton {
public:
  // Shows no text. A storage bound to a variable binds the button to it
  // (the variable must outlive the button); an own one gives its colour
  // only when its changed flag is set, else the button starts opaque white.
  // The changed flag is copied.
  ZColorButton(ZControl& parent, const ZStringT<60>& id, ZColorStorage color);

  ZColor GetColor() const { return Color.Get(); }
  // Stores colour and repaints; with byUser and a different colour also
  // queues OnChange.
  void SetColor(const ZColor& colour, char byUser);
  // The colour over the client area less Margin pixels on each side,
  // blended over the background, so the button's states show around it.
  void Paint(ZDrawer& drawer) override;

  ZColorStorage Color = ZColorStorage(ZColor(255, 255, 255, 255), 0);
  int32 Margin = 4;
};

class ZColorSelectButton : public ZColorButton {
public:
  using ZColorButton::ZColorButton;
  ~ZColorSelectButton() override;

  // Opens the editor (shown without waiting, owned by the button), then
  // queues OnButtonClick. No OnChange until an edit is accepted.
  void Click(const ZVector2DT<int>& position) override;
  // The accepted text: its leading hexadecimal digits, as colours are read
  // from documents; a text with no digit leaves the colour alone.
  void OnEditorText(ZOnStringParams& params);

  ZEditTextDialog* Editor = nullptr;
};
