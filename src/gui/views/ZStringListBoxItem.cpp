/*
 * Instantiates the text list box once and measures a row by its content.
 */
#include "gui/views/ZStringListBoxItem.h"

template class ZListBoxT<ZList<ZStringListBoxItem, 0>>;

int ZListBoxItemHeight(const ZStringListBoxItem& item, ZListBoxBase&, ZDrawer& drawer, int width, bool) {
  // Without a width there is nothing to wrap to, so the minimal height is used.
  return width < 1 ? item.Content.GetMinimalHeight(drawer) : item.Content.GetHeight(drawer, width);
}
