#pragma once
// ZMenuBar: a strip of rows, each of which may open a pop-up menu. For now
// the bar's state at construction: no rows, none selected, not in open
// mode, the menu event without handlers; its rows, menus, painting and
// input come with the item views. User-interface thread.
#include "core/ZEvent.h"
#include "gui/ZControl.h"

class ZMenu;
class ZMenuItem;

// A menu row was executed (the chain's root menu and the row) or a bar row
// without a menu was clicked.
struct ZOnMenuParams : ZOnNotifyParams {
  ZMenu* Menu = nullptr;
  ZMenuItem* Item = nullptr;

  ZOnMenuParams() = default;
  bool operator==(const ZOnMenuParams&) const = default;
};

class ZMenuBar : public ZControl {
public:
  // Does not grow vertically in a layout and shows the hover state.
  ZMenuBar(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {
    ControlType = ZControlType::MenuBar;
    LayoutRatio.y = 0;
    ShowHoverState = true;
  }

  // The highlighted row; -1 for none.
  int SelectedRow = -1;
  // While set, selecting a row also opens its menu.
  bool OpenMode = false;
  ZEvent<ZOnMenuParams> OnMenu;
};
