// Captions of controls: text, type, user caption buttons and the handlers
// through which the caption bar acts on its control.
#include <algorithm>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "graphics/ZBitmap.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/ZWaitCursor.h"

void ZControl::AddUserCaptionButton(ZCaptionButton* button) {
  CaptionButtons.Add(button);
  button->Owner = this;
  if (button->ColorizeValue.A == 0) button->ColorizeValue = ColorizeValue;
}

void ZControl::SetCaption(const ZStringT<60>& text, ZCaptionType::Enum type) {
  if (type == CaptionType && text.Compare(Caption) == 0) return;
  Caption = text;
  CaptionType = type;
  ZWindowSystem* system = GetWindowSystem();
  if (Window == this && HasSystemWindow && system) system->SetCaption(*this);
  Initialize();
}

void ZControl::SetCaptionType(ZCaptionType::Enum type) {
  CaptionType = type;
  Initialize();
}

ZContent ZControl::GetCaptionContent() const { return ZContent(Caption, 24); }

ZCaptionButton* ZControl::GetCaptionButtonOfBarButton(ZControl& barButton) {
  return static_cast<ZCaptionButton*>(barButton.Tags.Get(ZCaptionButton::CaptionButtonTag));
}

bool ZControl::OnCaptionButtonClickHandler(ZOnNotifyParams& params) {
  ZControl* bar = params.GetControl();
  ZCaptionButton* button = bar ? GetCaptionButtonOfBarButton(*bar) : nullptr;
  if (!button) return false;
  const char switched = GetBarButtonSwitched ? GetBarButtonSwitched(*bar, *button)
                                             : char((button->Flags & ZCaptionButton::Switchable) && !button->IsSwitched());
  button->SetSwitched(switched);
  return button->OnClick.ExecuteImmediately(ZOnItemParams<ZCaptionButton*>(button, this));
}

void ZControl::OnCollapseHandler(ZOnNotifyParams&) {
  SetCollapsed(ZTypeStorage<char, char>(char(IsCollapsed() ? 0 : 1), 1));
}

void ZControl::OnControlCaptionRHandler(ZOnNotifyParams&) {
  if (!Window || !Window->HasSystemWindow) return;
  const int buttons = Window->GetButtons();
  constexpr int Command = 0x10, Option = 0x20, Shift = 0x40;
  if ((buttons & Command) == 0 || (buttons & Shift) == 0) return;
  if (buttons & Option)
    GenerateControlStructure();
  else
    GenerateScreenshot();
}

void ZControl::GenerateScreenshot() {
  ZWindowSystem* system = GetWindowSystem();
  ZControl* window = GetTopWindow();
  if (!system || !window->HasSystemWindow) return;
  ZWaitCursor wait;
  try {
    ZBitmap whole;
    if (!system->GetScreenshot(*window, whole) || !whole.GetPixels()) return;
    // The control's part of the window, cut to the picture.
    const int left = TotalPos.x < 0 ? 0 : TotalPos.x, top = TotalPos.y < 0 ? 0 : TotalPos.y;
    const int right = std::min(TotalPos.x + Size.x, whole.GetWidth());
    const int bottom = std::min(TotalPos.y + Size.y, whole.GetHeight());
    if (right <= left || bottom <= top) return;
    ZBitmap part;
    part.Create(ZVector2DT<int>(right - left, bottom - top));
    for (int y = top; y < bottom; ++y)
      std::copy_n(whole.GetPixels() + ptrdiff_t(y) * whole.GetWidth() + left, right - left,
                  part.GetPixels() + ptrdiff_t(y - top) * (right - left));
    part.SavePNG(ZFile::GetLogPath(ZStringFormatter("Screenshot_{0}.png").arg(GetFileNameID(ID)).GetString()));
  } catch (const ZException& e) {
    wait.SetNormal();
    ZShowError(*this, ZContent(e.GetMessage()), ID);
  }
}
