#pragma once
// Pop-up menus: rows of a text, a description, an icon and the id reported
// when the row is chosen, or separators. Until the item views exist, a menu
// holds its rows and DoModal hands it to a hook that the window system (or
// a test) sets; without one nothing is chosen. User-interface thread.
#include "core/ZList.h"
#include "core/ZString.h"
#include "gui/ZControl.h"
#include "gui/ZStdIcon.h"

class ZMenuItem {
public:
  ZMenuItem(const ZStringT<60>& text, const ZStringT<60>& description, ZStdIcon::Enum icon, long long id)
      : Text(text), Description(description), Icon(icon), Id(id) {}
  static ZMenuItem* NewSeparator() {
    auto* row = new ZMenuItem(ZStringT<60>(), ZStringT<60>(), ZStdIcon::Enum(0), -1);
    row->Separator = true;
    return row;
  }

  ZStringT<60> Text;
  ZStringT<60> Description;
  ZStdIcon::Enum Icon;
  long long Id;
  bool Separator = false;
};

class ZMenu : public ZControl {
public:
  // The result of a menu closed without a choice.
  static constexpr long long NoChoice = -1;

  // A pop-up menu on the parent's window.
  ZMenu(ZControl& parent, const ZStringT<60>& title) : mParent(&parent), mTitle(title) {}

  virtual void AddSeparator() = 0;
  virtual int GetRowCount() const = 0;
  virtual const ZMenuItem& GetRow(int index) const = 0;

  // Shows the menu until it closes: the id of the chosen row, or NoChoice
  // (apart from the window's DoModal, which answers a modal value).
  long long DoModalChoice() { return RunModal ? RunModal(*this) : NoChoice; }
  // The window system's modal run of a menu.
  static inline long long (*RunModal)(ZMenu& menu) = nullptr;

  ZControl& GetParent() const { return *mParent; }
  const ZStringT<60>& GetTitle() const { return mTitle; }

private:
  ZControl* mParent;
  ZStringT<60> mTitle;
};

// A menu over a list type of owned rows (ZList<ZMenuItem, 0>).
template <class L>
class ZMenuT : public ZMenu {
public:
  using ZMenu::ZMenu;

  // Appends a row; the menu takes it over.
  void Add(ZMenuItem* row) { mRows.Add(row); }
  void AddSeparator() override { mRows.Add(ZMenuItem::NewSeparator()); }
  int GetRowCount() const override { return mRows.GetCount(); }
  const ZMenuItem& GetRow(int index) const override { return *mRows[index]; }

private:
  L mRows;
};
