// The combo edit: its menu of choices, the menu button and keys, the
// definition's choices and the help.
#include "gui/controls/ZComboEdit.h"

#include "data/ZXmlItem.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"

template class ZListBoxT<ZList<ZComboEdit::MenuItem, 0>>;
template class ZMenuT<ZList<ZComboEdit::MenuItem, 0>>;

ZComboEdit::ZComboEdit(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text)
    : ZEdit(parent, id, text, 1), Menu(parent, ZStringT<60>()) {
  InitMenuButton();
}

void ZComboEdit::InitMenuButton() {
  MenuButton = new ZButton(*this, ZStringT<60>("Menu"), ZContent(ZStdIcon::downtriangle));
  MenuButton->OnButtonClick.Add(this, &ZComboEdit::OnMenuButtonClick);
  MenuButton->UseParentHelp = true;
  Menu.OnClose.Add(this, &ZComboEdit::OnShowMenuHandler);
  (new ZLayoutRight(*this))->Add(*MenuButton);
}

void ZComboEdit::OnMenuButtonClick(ZOnClickParams&) { Menu.ShowModal(); }

void ZComboEdit::OnShowMenuHandler(ZOnNotifyParams&) {
  if (const MenuItem* chosen = Menu.ExecutedItem) SetText(chosen->Text);
}

void ZComboEdit::SetList(const ZStringList& list) {
  Menu.ExecutedItem = nullptr;
  Menu.GetItems().Clear(0, 1);
  for (int i = 0; i < list.GetCount(); ++i) Menu.AddItem(new MenuItem(list[i]));
}

void ZComboEdit::LoadDefinition(ZXmlItem& item) {
  ZEdit::LoadDefinition(item);
  ZStringList choices;
  // Reading leaves the document as it is: no "items" is added to it.
  if (const ZXmlItem* items = item.GetExistingSubItem(ZStringT<60>("items")))
    for (const ZXmlItem* child = items->GetChildren().GetFirst(); child; child = child->GetNext())
      if (child->Name.Compare(ZStringT<60>("item")) == 0)
        choices.Add(child->GetExistingAttribute(ZStringAndHashT<24>("text")).GetString());
  SetList(choices);
}

void ZComboEdit::GetHelpInfo(ZXmlItem& item) {
  ZEdit::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZStringT<60>("Combo-edit"));
  item.SetAttribute(HelpInfoControlAttribute,
                    ZStringT<60>("Combo-edit control is editable like a normal editor, however you can use button "
                                 "located on the right-hand side to show a menu containing the predefined values."));
  auto* line = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
  line->Value = ZVariant(ZStringT<60>("<control>Up, Down or Space key</control> or a click on the button shows the menu."));
  item.AddChild(line);
}

int ZComboEdit::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  if (event.key == Ev::KeyArrowUp || event.key == Ev::KeyArrowDown) {
    if (event.type == Ev::KeyDown) {
      Menu.ShowModal();
      return 1;
    }
    if (event.type == Ev::KeyUp) return 1;
  }
  return ZEdit::Event(event);
}
