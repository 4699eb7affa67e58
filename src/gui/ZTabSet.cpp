#include "gui/ZTabSet.h"

ZTabSet::ZTabSet(ZControl& parent, const ZStringT<60>& id, int options)
    : ZControl(parent, id), Options(uint8(options & FitAllButtons)) {
  ControlType = ZControlType::TabSet;
  LayoutRatio.y = 0;
}

ZTabSet::Button* ZTabSet::AddButton(const ZContent& content, ZControl* page, int) {
  auto* button = new Button;
  button->Content = content;
  button->Page = page;
  if (page) page->Visible = Tabs.GetCount() == 0;
  Tabs.Add(button);
  return button;
}

void ZTabSet::SetSelected(const ZTypeStorage<int, int>& value, char notify) {
  Selected = value;
  if (notify) ExecuteOnChange();
}

ZControl* ZTabSet::GetSelectedPage() const {
  const int selected = Selected.Get();
  return selected >= 0 && selected < Tabs.GetCount() ? Tabs[selected]->Page : nullptr;
}

int ZTabSet::PreEvent(ZControl* target, const ZSystemEventParams& event) {
  if (const int taken = ZControl::PreEvent(target, event)) return taken;
  if (event.type != ZSystemEventParams::KeyDown && event.type != ZSystemEventParams::KeyUp) return 0;
  ZControl* page = GetSelectedPage();
  return page ? RaiseKeyboardShortcut(page->OnKeyboardShortcut, event, 0) : 0;
}
