#pragma once
// ZTreeControlT: the tree control over an item type; ZTreeControl the tree
// of plain items. For now the least the definition loader and the
// directory tree need: the control and its design item height (0: the
// style's); items, scrolling, painting and input come with the item views.
// User-interface thread.
#include "gui/ZControl.h"

class ZTreeControlItem;

template <class Item>
class ZTreeControlT : public ZControl {
public:
  ZTreeControlT(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {}

  int32 ItemHeight = 0;
};

class ZTreeControl : public ZTreeControlT<ZTreeControlItem> {
public:
  using ZTreeControlT::ZTreeControlT;
};
