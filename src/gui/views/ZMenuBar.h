#pragma once
// ZMenuBar: a horizontal strip of rows, each showing a content and possibly
// opening a pop-up menu directly below it. Neighbouring rows overlap by the
// style's "MenuBarOverlapSize"; the selected row is painted last, on top.
// A press on a row toggles open mode: while it is on, selecting a row (by
// mouse or by Left and Right) also opens its menu. A row without a menu is
// a plain button: its press queues the row's click event and the bar's
// menu event with no menu. The rows' menus tell the bar when their chain
// closes (a PopupClosed event: the root menu, ok or cancel). The open menu
// may take the activation (a click into it) and stays open; another window
// taking it, or the focus moving to another control, closes the menu and
// ends open mode.
//
// User-interface thread only; the click, change and menu events are queued
// on the global processor. Nothing here reports an error: indexes that are
// not rows are ignored.
#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZTagSet.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"

class ZMenu;
class ZMenuItem;

// A menu row was executed (the chain's root menu and its executed
// ZMenuItem) or a bar row without a menu was pressed (no menu, the bar's
// row: a ZMenuBarT<ZMenu>::Item).
struct ZOnMenuParams : ZOnNotifyParams {
  ZMenu* Menu = nullptr;
  void* Item = nullptr;

  ZOnMenuParams() = default;
  ZOnMenuParams(ZControl* sender, ZMenu* menu, void* item) : ZOnNotifyParams(sender), Menu(menu), Item(item) {}
  bool operator==(const ZOnMenuParams&) const = default;
};

template <class M>
class ZMenuBarT : public ZControl {
public:
  // Tag under which a row's corrector sits in its menu's tag set.
  static constexpr int32 CorrectorTag = ZFourCC("MBAR");

  // One row: its content, its menu (or none) and the row's click event.
  class Item : public ZEventTarget {
  public:
    enum : uint8 { OwnsMenu = 1, Enabled = 2 };

    // Shares content's record. A menu gets a corrector attached, so that
    // destroying the menu first clears this row's link to it; a menu that
    // cannot take one (its tag set full, or already another row's) is not
    // kept, and deleted when the row was to own it.
    Item(const ZContent& content, M* menu, char ownsMenu, char enabled);
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    // Deletes an owned menu; an unowned one loses its corrector.
    ~Item() override;

    bool IsEnabled() const { return (Flags & Enabled) != 0; }

    ZContent Content;
    M* Menu = nullptr;
    uint8 Flags = 0;
    // The content's size in pixels (ComputeItemSizes).
    int32 Width = 0;
    int32 Height = 0;
    // The owner's own value: kind 1 and null at first; kind 2 (an owned
    // object) is deleted with the row. The bar never reads it.
    ZHandlerData UserValue = ZHandlerData::Plain(1, 0);
    // Queued when the row, having no menu, is pressed: the bar as sender,
    // the row in the data word.
    ZEvent<ZOnNotifyParams> OnClick;
  };

  // Owned by a row's menu; clears the row's link when the menu goes first.
  class ItemCorrector {
  public:
    explicit ItemCorrector(Item& row) : Row(&row) {}
    ItemCorrector(const ItemCorrector&) = delete;
    ItemCorrector& operator=(const ItemCorrector&) = delete;
    ~ItemCorrector() { Row->Menu = nullptr; }

    Item* Row;
  };

  // Does not grow vertically in a layout and shows the hover state.
  ZMenuBarT(ZControl& parent, const ZStringT<60>& id);
  ZMenuBarT(const ZMenuBarT&) = delete;
  ZMenuBarT& operator=(const ZMenuBarT&) = delete;
  // Destroys the menu event, then the rows with their owned menus.
  ~ZMenuBarT() override;

  // Appends a row (the bar takes it over); lays nothing out.
  Item* AddItem(const ZContent& content, M* menu, char ownsMenu = 1, char enabled = 1);
  int GetCount() const { return Rows.GetCount(); }
  bool IsRow(int index) const { return index >= 0 && index < Rows.GetCount(); }

  // Measures every row's content; a content that may wrap and is lower than
  // height takes the whole height.
  void ComputeItemSizes(int height);
  // Left and right edges of a row in client coordinates (inclusive).
  void GetItemSpan(int index, int& left, int& right) const;
  // The first row holding the client point, or -1 (the earlier row wins in
  // an overlap).
  int GetItemAtPos(int x, int y) const;
  // Selects a row (any index is stored; -1 for none), closing the previous
  // row's menu and opening the new one's in open mode.
  void SetSelected(int index);
  // In open mode, opens the row's menu below it with the bar as owner.
  void ShowSubMenu(int index);
  // Hides the row's menu chain when the row is valid, enabled and has one.
  void CloseSubMenu(int index);

  // Width from the rows and their overlaps, height of the tallest row; 0 by
  // 0 without rows. The incoming values are replaced (the height is the one
  // a wrapping content may take).
  void GetMinimalClientAreaSize(int& x, int& y) override;
  void InitializeControl() override;
  void Paint(ZDrawer& drawer) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  // One row's content in rect, painted in state.
  virtual void PaintItemContent(ZDrawer& drawer, int index, ZRectT<int> rect, ZControlState::Set state);

  ZList<Item, 0> Rows;
  // The highlighted row; -1 for none.
  int SelectedRow = -1;
  // While set, selecting a row also opens its menu.
  bool OpenMode = false;
  ZEvent<ZOnMenuParams> OnMenu;

private:
  struct Metrics {
    int L = 0, R = 0, O = 0;
  };
  Metrics GetBarMetrics() const;
  // Moves the selection, closing the old row's menu and opening the new
  // one's in open mode; with the same row its menu is shown or closed.
  void MoveSelection(int row);
  // Closes the selected row's menu and clears the selection.
  void ClearSelection();
  void SelectAndNotify(int index);
  // Open mode off, the selected row's menu closed, no selection.
  void CloseAll();
  // True when window is the selected row's menu or a menu open below it.
  bool InOpenChain(const ZControl* window) const;
  // True when menu is the menu of one of the rows.
  bool IsRowMenu(const ZControl* menu) const;
  int OnPressOrMove(const ZSystemEventParams& event, bool press);
  int OnPopupClosed(const ZSystemEventParams& event);
};

// The bar the "menubar" definition element makes.
class ZMenuBar : public ZMenuBarT<ZMenu> {
public:
  using ZMenuBarT<ZMenu>::ZMenuBarT;

  // Control attributes, then one row per "item" child: its content from
  // the child's attributes and, when the child has "item" children, a menu
  // loaded from the child. What the menu's loading throws passes on.
  void LoadDefinition(ZXmlItem& item) override;
};

extern template class ZMenuBarT<ZMenu>;
