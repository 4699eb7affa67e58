#pragma once
// Pop-up menus: rows of a content (a text with a standard icon, or any
// content) with a description and the value reported when the row is
// chosen, or separators. A menu is a caption-less window owned by its
// parent's window; its rows become buttons in a grid of Columns columns,
// filled column by column, when it is shown. DoModal waits for the choice;
// ShowModal returns at once and OnClose fires (queued) when the menu
// closes. Either way Result is then the chosen row's value, or NoChoice.
// User-interface thread; building the rows throws std::bad_alloc only.
#include <type_traits>

#include "core/ZList.h"
#include "core/ZString.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/ZStdIcon.h"

class ZMenuItem {
public:
  ZMenuItem(const ZStringT<60>& text, const ZStringT<60>& description, ZStdIcon::Enum icon, long long id)
      : Text(text), Description(description), Icon(icon), Id(id) {}
  // A row with text, icon and value that can be shown disabled.
  ZMenuItem(const ZStringT<60>& text, ZStdIcon::Enum icon, long long id, bool enabled)
      : Text(text), Icon(icon), Id(id), Enabled(enabled) {}
  // A row showing content as it stands.
  ZMenuItem(const ZContent& content, long long id) : Text(content.GetText()), Id(id), Content(content) {
    HasContent = true;
  }
  static ZMenuItem* NewSeparator() {
    auto* row = new ZMenuItem(ZStringT<60>(), ZStringT<60>(), ZStdIcon::Enum(0), -1);
    row->Separator = true;
    return row;
  }

  ZStringT<60> Text;
  ZStringT<60> Description;
  ZStdIcon::Enum Icon = ZStdIcon::Enum(0);
  long long Id;
  bool Separator = false;
  bool HasContent = false;
  // A disabled row is shown but cannot be chosen.
  bool Enabled = true;
  ZContent Content;
};

class ZMenu : public ZControl {
public:
  // The result of a menu closed without a choice.
  static constexpr long long NoChoice = -1;

  // A pop-up menu on the parent's window; without a module (no window
  // system to reach) it has no window and never shows.
  ZMenu(ZControl& parent, const ZStringT<60>& id);

  virtual void AddSeparator() {}
  virtual int GetRowCount() const { return 0; }
  // index must lie in 0 .. GetRowCount() - 1.
  virtual const ZMenuItem& GetRow(int index) const;

  // --- Shown for an owner (the menu bar), which hears of the close.
  // Places the menu at a screen point (kept on the screen) and shows it.
  void ShowMenu(int x, int y, ZControl* owner);
  // Hides the menu and the menus opened from it.
  void HideMenuChain();
  // The row executed last (set on the chain's root).
  ZMenuItem* ExecutedItem = nullptr;
  ZControl* Owner = nullptr;

  // Shows the menu at the mouse and waits until it closes: ok with a
  // choice, else cancel. Exceptions of the window system pass on.
  ZModalValue DoModal() override;
  // Shows the menu at the mouse and returns at once.
  void ShowModal() override;
  // Sets Result from the closing run, then fires OnClose.
  void ExecuteOnClose() override;
  // DoModal, then the chosen value or NoChoice.
  long long DoModalChoice() {
    DoModal();
    return Result;
  }
  // When set, runs a menu in place of the window system (a host's own menu,
  // or a test): it answers the chosen value or NoChoice.
  static inline long long (*RunModal)(ZMenu& menu) = nullptr;

  ZControl& GetParent() const { return *mParent; }
  const ZStringT<60>& GetTitle() const { return ID; }
  // The button of a row once the menu was shown (null for a separator).
  ZControl* GetRowControl(int index) const;

  // Columns the rows are spread over (below 1 counts as 1).
  int Columns = 1;
  long long Result = NoChoice;

private:
  // Rebuilds the buttons from the rows.
  void BuildRows();
  // Result from the modal value the rows' buttons end the run with.
  void TakeResult();

  ZControl* mParent;
  ZPointerList<ZControl, 0> mRowControls;  // children: the tree owns them
};

// A menu over a list type of owned rows: ZList<ZMenuItem, 0>, or a list of
// a row type derived from ZMenuItem that is made from its text.
template <class L>
class ZMenuT : public ZMenu {
public:
  using Item = std::remove_pointer_t<typename L::Element>;
  using ZMenu::ZMenu;

  // Appends a row; the menu takes it over.
  void Add(Item* row) { mRows.Add(row); }
  void AddSeparator() override {
    if constexpr (std::is_same_v<Item, ZMenuItem>) {
      mRows.Add(ZMenuItem::NewSeparator());
    } else {
      auto* row = new Item(ZStringT<60>());
      row->Id = -1;
      row->Separator = true;
      mRows.Add(row);
    }
  }
  // Deletes every row.
  void DeleteRows() { mRows.Clear(0, 1); }
  int GetRowCount() const override { return mRows.GetCount(); }
  const ZMenuItem& GetRow(int index) const override { return *mRows[index]; }
  // The row chosen when the menu last closed (the first row holding the
  // chosen value), or null.
  Item* GetChosenItem() const {
    if (Result < 0) return nullptr;
    for (Item* row : mRows)
      if (!row->Separator && row->Id == Result) return row;
    return nullptr;
  }

private:
  L mRows;
};

// The menu a value-holding control offers on its default gesture: "Default
// value" (id 1) and, when the control has help text, "Help" (id 2), whose
// choice shows the control's help here. The chosen id; 0 for none.
long long ZRunDefaultValueMenu(ZControl& control);
