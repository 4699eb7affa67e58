// Captions of controls: text, type, user caption buttons and the handlers
// through which the caption bar acts on its control.
#include <algorithm>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/ZInfoDialog.h"
#include "gui/ZLayout.h"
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

void ZControl::GenerateControlStructure_(ZXmlItem& item) const {
  item.SetAttribute("id", ID);
  item.SetAttribute("type", ZStringT<60>(ZControlType::Names[ControlType]));
  item.SetAttribute("visible", char(Visible));
  item.SetAttribute("enabled", char(Enabled));
  item.SetAttribute("collapsed", char(IsCollapsed()));
  item.SetAttribute("window", char(Window == this));
  item.SetAttribute("pos", ZVariant(Pos));
  item.SetAttribute("totalpos", ZVariant(TotalPos));
  item.SetAttribute("size", ZVariant(Size));
  item.SetAttribute("minsize", ZVariant(MinSize));
  item.SetAttribute("layoutborder", ZVariant(LayoutBorder));
  item.SetAttribute("layoutratio", ZVariant(LayoutRatio));
  item.SetAttribute("layoutspace", LayoutSpace);
  item.SetAttribute("layouts", Layouts.GetCount());
  for (int i = 0; i < Layouts.GetCount(); ++i) {
    ZXmlItem* layout = &item.GetSubItem(ZStringT<60>("Layout"), ZStringT<60>("index"), i);
    layout->SetAttribute("controls", Layouts[i]->Controls.GetCount());
    for (int j = 0; j < Layouts[i]->Controls.GetCount(); ++j)
      layout->GetSubItem(ZStringT<60>("Control"), ZStringT<60>("index"), j)
          .SetAttribute("id", Layouts[i]->Controls[j]->ID);
  }
  for (int i = 0; i < Children.GetCount(); ++i) {
    Children[i]->GenerateControlStructure_(item.GetSubItem(ZStringT<60>("Control"), ZStringT<60>("index"), i));
  }
}

void ZControl::GenerateControlStructure() {
  ZWaitCursor wait;
  try {
    const ZStringT<60> path = ZFile::GetLogPath(ZStringFormatter("ControlStructure_{0}.xml").arg(GetFileNameID(ID)).GetString());
    ZXmlItem item(ZStringT<60>("ControlStructure"));
    GenerateControlStructure_(item);
    item.SaveXML(path, 0);
  } catch (const ZException& e) {
    wait.SetNormal();
    ZShowError(*this, ZContent(e.GetMessage()), ID);
  }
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
