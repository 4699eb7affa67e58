// Captions of controls: text, type, user caption buttons and the handlers
// through which the caption bar acts on its control.
#include <algorithm>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZModuleDataFolders.h"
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

void ZControl::GenerateScreenshot(ZBitmap& bitmap) {
  ZWaitCursor wait;
  ZWindowSystem* system = GetWindowSystem();
  ZControl* window = GetTopWindow();
  if (system && window && window->HasSystemWindow) system->GetScreenshot(*window, bitmap);
}

void ZControl::GenerateScreenshot() {
  ZWaitCursor wait;
  try {
    ZStringT<60> folder = ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>("SCREENSHOTS"), 0);
    ZBitmap picture;
    GenerateScreenshot(picture);
    ZStringT<60> product = Module ? Module->GetName() : ZStringT<60>();
    product.ReplaceAllT(ZStringT<60>("Quorvane "), ZStringT<60>(), 0);
    folder << ZStringT<60>("/") << product;
    ZFile::CreatePath(folder);
    ZStringT<60> stem = folder;
    stem << ZStringT<60>("/") << product;
    ZStringT<60> name;
    for (int n = 0; n < 100; ++n) {
      name = ZStringFormatter("{0}{1:02}.png").arg(stem).arg(n).GetString();
      if (!ZFile::Exists(name)) break;
    }
    picture.SavePNG(name);
  } catch (const ZException& e) {
    wait.SetNormal();
    ZShowError(*this, ZContent(e.GetMessage()), ZStringT<60>());
  }
}
