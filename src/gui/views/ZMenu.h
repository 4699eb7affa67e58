#pragma once
// Pop-up menus: a list box in a caption-less window of its own whose rows
// are ZMenuItems. A menu sizes itself into columns that fit the screen,
// opens a row's sub-menu as soon as the row is selected (mouse hover or
// Up/Down), executes a row on a left release, Enter or Space, and closes
// its whole chain (root and open sub-menus) with a modal value: "ok" after
// an execution, "cancel" after Escape, a click elsewhere or "Close". The
// root keeps the executed row's id in Result (-1 for none) and the row in
// ExecutedItem until it is shown again. A chain shown for an owner (the
// menu bar) tells the owner instead of ending a modal run: a PopupClosed
// event with the root as control and context, the modal value as value.
// The rows' execute events are queued: they run on the next tick, after
// the menu has closed. User-interface thread only.
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZString.h"
#include "gui/ZContent.h"
#include "gui/views/ZListBox.h"
#include "gui/ZStdIcon.h"

class ZButton;

// One row of a menu. A row with a sub-menu opens it instead of being
// executed; a disabled row is never executed and never opens anything.
class ZMenuItem : public ZEventTarget {
public:
  // Bold text over the description (mark-up, not escaped) with an icon
  // (-1: none) in the icon column. Throws the mark-up reader's ZException
  // when the description is damaged mark-up; no item is made then.
  ZMenuItem(const ZStringT<60>& text, const ZStringT<60>& description, ZStdIcon::Enum icon, long long id);
  // The text (shown literally, bold on request) with an icon (-1: none).
  ZMenuItem(const ZStringT<60>& text, ZStdIcon::Enum icon, long long id, char bold);
  // A row showing content as it stands (separators, combo choices, value
  // menus with pictures).
  ZMenuItem(const ZContent& content, long long id) : Id(id), Content(content) {}
  ZMenuItem(const ZMenuItem&) = delete;
  ZMenuItem& operator=(const ZMenuItem&) = delete;
  // Deletes an owned sub-menu; pending execute notifications are withdrawn.
  ~ZMenuItem() override;

  // The content's minimal height measured for the menu; the width and the
  // state do not matter.
  int GetItemHeight(ZControl* menu, int width, ZListItemState::Set state) const;
  // Queues OnExecute (sender: this row) when it has handlers; the id
  // either way.
  long long ExecuteMenuItem(ZControl* menu);

  uint8 Check = 0;
  uint8 Enabled = 1;
  uint8 Selected = 0;
  uint8 Open = 0;
  uint8 HasCheckBox = 1;
  int64 Id = 0;
  // A menu of the same kind as the one holding the row, or null.
  ZControl* SubMenu = nullptr;
  bool OwnsSubMenu = false;
  ZContent Content;
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnExecute;
};

// Menu rows save nothing in window states.
template <>
inline constexpr bool ZListBoxItemSavesState<ZMenuItem> = false;
int ZListBoxItemHeight(const ZMenuItem& item, ZListBoxBase& box, ZDrawer& drawer, int width, bool current);

template <class L>
class ZMenuT : public ZListBoxT<L> {
public:
  using Base = ZListBoxT<L>;
  using Item = typename Base::Item;

  // A hidden menu window owned by parent's window (no window without a
  // module). Throws what making the system window throws.
  ZMenuT(ZControl& parent, const ZStringT<60>& id);
  // Leaves the chain it is in: no other menu keeps pointing here.
  ~ZMenuT() override;

  // Appends a row; the menu owns it.
  void AddItem(Item* row) { this->GetItems().Add(row); }

  // Shows the menu at the screen point (kept on the screen) for owner,
  // which hears of the chain's end instead of a modal run ending.
  void ShowMenu(int x, int y, ZControl* owner);
  // Hides this menu and every menu below it, clearing their sub-menu links.
  void HideMenuChain();
  // Makes sub (null: none) this menu's open sub-menu, beside row index.
  void ShowSubMenu(ZMenuT* sub, int index);
  // The row's sub-menu when the row is enabled, else none.
  void ShowSubMenuByIndex(int index);
  // Executes the selected row, or opens its sub-menu.
  void ExecuteSelected();
  void OnSelectMenuItem(ZOnNotifyParams&);
  // The common first part of DoModal and ShowModal: takes styleSource's
  // style (when given), places the menu at the mouse and resets the chain.
  void PrepareForDisplay(ZControl* styleSource);
  // Hides the menus below this one, then tells the owner or ends the modal
  // state with value.
  void CloseMenuWindows(ZModalValue value);
  // The first menu of the chain.
  ZMenuT* GetRootMenu();

  void GetMinimalClientAreaSize(int& x, int& y) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  // Runs the menu at the mouse: ok when a row was executed, else cancel.
  ZModalValue DoModal() override;
  // Shows the menu at the mouse and returns at once; OnClose follows.
  void ShowModal() override;
  void PaintItemContent(ZDrawer& drawer, ZContent& content, ZRectT<int> rect, ZControlState::Set state,
                        int index) override;
  void OnItemClick(const ZSystemEventParams& event, int index) override;

  Item* ExecutedItem = nullptr;
  int64 Result = -1;
  bool HasSubMenus = false;
  ZMenuT* OpenSubMenu = nullptr;
  ZMenuT* ParentMenu = nullptr;
  ZControl* Owner = nullptr;
  int ArrowGap = 12;
  ZButton* CloseButton = nullptr;  // a child

protected:
  static ZMenuT* SubMenuOf(Item& item) { return dynamic_cast<ZMenuT*>(item.SubMenu); }
  // Hides the chain below this menu and clears the link.
  void HideSubMenus();
  void NotifyOwner(ZModalValue value);
  // The window's height beyond its rows: the layouts' part and the frame.
  int NonRowHeight(ZStyle* style);
};

class ZMenu : public ZMenuT<ZList<ZMenuItem, 0>> {
public:
  ZMenu(ZControl& parent, const ZStringT<60>& id) : ZMenuT(parent, id) {}

  // The list-box keys, then one row per "item" child ("text", "icon",
  // "id"); an "item" with "item" children gets a sub-menu of its own.
  void LoadDefinition(ZXmlItem& item) override;
  // A disabled rule; nothing on a menu without rows.
  void AddSeparator();
};

// The menu a value-holding control offers on its default gesture: "Default
// value" (id 1) and, when the control has help text, "Help" (id 2), whose
// choice shows the control's help here. The chosen id; 0 for none.
long long ZRunDefaultValueMenu(ZControl& control);

#include "gui/views/ZMenuT.inl"

extern template class ZListBoxT<ZList<ZMenuItem, 0>>;
extern template class ZMenuT<ZList<ZMenuItem, 0>>;
