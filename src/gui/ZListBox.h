#pragma once
// ZListBoxT: the list box over a list type of owned items; ZListBox the
// list box of plain items. For now the least the definition loader and
// the file list need: the control and its design item height (0: the
// style's); items, scrolling, painting and input come with the item views.
// User-interface thread.
#include "core/ZList.h"
#include "gui/ZControl.h"

class ZListBoxItem;

template <class L>
class ZListBoxT : public ZControl {
public:
  ZListBoxT(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {}

  int32 ItemHeight = 0;
};

class ZListBox : public ZListBoxT<ZList<ZListBoxItem, 0>> {
public:
  using ZListBoxT::ZListBoxT;
};
