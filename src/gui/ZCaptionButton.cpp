#include "gui/ZCaptionButton.h"

#include "data/ZXmlItem.h"
#include "gui/ZControl.h"

bool ZCaptionButton::SaveState(ZXmlItem& item) {
  if (!(Flags & Switchable)) return false;
  item.SetAttribute(Name, char(IsSwitched() ? 1 : 0));
  return true;
}

void ZCaptionButton::LoadState(ZXmlItem& item) {
  if (!(Flags & Switchable)) return;
  const char value = item.HasAttribute(Name) ? char(item.GetAttribute().GetInt32() & 0xFF) : Switched.Get();
  SetSwitched(value);
}

ZCaptionButtonEnable::ZCaptionButtonEnable(ZTypeStorage<char, char> state, ZControl* control, char contentsOnly,
                                           const ZContent& content)
    : ZCaptionButton(ZStringT<60>("Enable"), content, 1, state), Control(control), ContentsOnly(contentsOnly) {
  Flags = uint16((Flags & ~EnabledWithSubControls) | FullOpacity);
  SortOrder = 10;
  ApplyState();
  OnClick.Add(this, &ZCaptionButtonEnable::OnClickHandler);
}

void ZCaptionButtonEnable::ApplyState() {
  if (!Control) return;
  if (ContentsOnly)
    Control->EnabledSubControls = IsSwitched();
  else
    Control->SetEnabled(IsSwitched());
}

void ZCaptionButtonEnable::InitializeControl() { ApplyState(); }

void ZCaptionButtonEnable::OnClickHandler(ZOnItemParams<ZCaptionButton*>&) {
  if (!Control) return;
  ApplyState();
  Control->Initialize();
}
