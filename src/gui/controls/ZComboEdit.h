#pragma once
// ZComboEdit: an edit field with a "Menu" button at its right edge that
// drops down a menu of predefined values; choosing one replaces the text
// (without the change notification, as any SetText). Up and Down open the
// menu as well. Definitions name the choices as "item" children (attribute
// "text") of an "items" child. User-interface thread.
#include "core/ZStringList.h"
#include "gui/views/ZMenu.h"
#include "gui/controls/ZEdit.h"

class ZButton;

class ZComboEdit : public ZEdit {
public:
  // A menu row showing one choice text.
  // A menu row showing one choice as plain text (id 0); the text is kept
  // as given.
  class MenuItem : public ZMenuItem {
  public:
    explicit MenuItem(const ZStringT<60>& text) : ZMenuItem(ZContent(text, 24), 0), Text(text) {}

    ZStringT<60> Text;
  };

  // The edit with its key button, the menu (a window under parent) and the
  // "Menu" button. Throws std::bad_alloc only.
  ZComboEdit(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& text);

  // The menu's rows become the strings, in order.
  void SetList(const ZStringList& list);

  // The edit's keys, then the choices; an "item" without "text" throws
  // ZException "Could not find required attribute (text).".
  void LoadDefinition(ZXmlItem& item) override;
  // The edit's help, named and described as the combo, plus the menu line.
  void GetHelpInfo(ZXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  // Up and Down open the menu (their releases are taken too); the rest is
  // the edit's.
  int Event(const ZSystemEventParams& event) override;

  void OnMenuButtonClick(ZOnClickParams& params);
  // The menu closed: an executed row's text becomes the text.
  void OnShowMenuHandler(ZOnNotifyParams& params);

  ZMenuT<ZList<MenuItem, 0>> Menu;
  ZButton* MenuButton = nullptr;  // a child

private:
  void InitMenuButton();
};

template <>
inline constexpr bool ZListBoxItemSavesState<ZComboEdit::MenuItem> = false;
extern template class ZListBoxT<ZList<ZComboEdit::MenuItem, 0>>;
extern template class ZMenuT<ZList<ZComboEdit::MenuItem, 0>>;
