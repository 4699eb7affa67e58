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

void ZCaptionButtonEnable::OnClickHandler(ZOnItemParams<ZCaptionButton*>&) {
  if (!Owner) return;
  if (SubControlsOnly)
    Owner->EnabledSubControls = IsSwitched();
  else
    Owner->SetEnabled(IsSwitched());
  Owner->Initialize();
}
