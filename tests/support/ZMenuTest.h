#pragma once
// Drives real pop-up menus in tests: the texts their rows show, and mouse
// clicks and keys injected into a shown menu window (inside a modal turn
// of the recording window system, or after ShowModal).
#include <string>
#include <vector>

#include "gui/views/ZMenu.h"
#include "gui/stml/ZSTML.h"
#include "gui/ZSystemEventParams.h"
#include "support/ZSTMLDump.h"

// A menu row's document as the rows of GetMenuSTML build it: one table row
// of an icon cell and a text cell. Null for other contents.
inline const ZSTMLTableRow* ZMenuRowTable(const ZMenuItem& row) {
  const ZSTML* document = row.Content.GetData().GetSTML();
  if (!document || document->Items.empty()) return nullptr;
  auto* table = dynamic_cast<const ZSTMLTableRow*>(document->Items[0].get());
  return table && table->Cells.size() == 2 ? table : nullptr;
}

// The standard icon a row shows ("" without one).
inline std::string ZMenuRowIcon(const ZMenuItem& row) {
  const ZSTMLTableRow* table = ZMenuRowTable(row);
  if (!table) return "";
  for (const auto& item : table->Cells[0]->Items)
    if (auto* p = dynamic_cast<const ZSTMLParagraph*>(item.get()))
      for (const ZSTMLWord& w : p->Words)
        if (auto* image = dynamic_cast<const ZSTMLImage*>(w.Object.get()))
          if (image->SourceKind == ZSTMLImage::FromIcon) return ZStdIcon::Names[image->Id];
  return "";
}

// The text a row shows: a plain-text row's text, the first paragraph of a
// menu row's text cell, or the words of any other document.
inline std::string ZMenuRowText(const ZMenuItem& row) {
  const ZSTML* document = row.Content.GetData().GetSTML();
  if (!document) return ZSTMLNarrow(row.Content.GetText());
  const ZSTMLTableRow* table = ZMenuRowTable(row);
  if (!table) return ZSTMLPlainText(*document);
  const auto& items = table->Cells[1]->Items;
  return items.empty() ? "" : ZSTMLPlainText(*items[0]);
}

// The dimmed description under a menu row's text ("" without one).
inline std::string ZMenuRowDescription(const ZMenuItem& row) {
  const ZSTMLTableRow* table = ZMenuRowTable(row);
  if (!table) return "";
  std::string s;
  const auto& items = table->Cells[1]->Items;
  for (size_t i = 1; i < items.size(); ++i) s += ZSTMLPlainText(*items[i]);
  return s;
}

template <class L>
std::vector<std::string> ZMenuTexts(ZMenuT<L>& menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < menu.GetCount(); ++i) texts.push_back(ZMenuRowText(menu.GetItem(i)));
  return texts;
}

// The first row with the id, or -1.
template <class L>
int ZMenuRowOfId(ZMenuT<L>& menu, long long id) {
  for (int i = 0; i < menu.GetCount(); ++i)
    if (menu.GetItem(i).Id == id) return i;
  return -1;
}

// One mouse event at a menu point (control coordinates).
inline int ZMenuMouse(ZControl& menu, int32 type, ZVector2DT<int> at) {
  ZSystemEventParams e;
  e.control = &menu;
  e.type = type;
  e.position = at + menu.TotalPos;
  return menu.EventDispatcher(e);
}

// The middle of a visible row (control coordinates).
template <class L>
ZVector2DT<int> ZMenuRowPoint(ZMenuT<L>& menu, int index) {
  const ZRectT<int> r = menu.GetItemRect(index);
  return ZVector2DT<int>((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A left press and release over the row (the menu must be shown).
template <class L>
void ZMenuClickRow(ZMenuT<L>& menu, int index) {
  const ZVector2DT<int> at = ZMenuRowPoint(menu, index);
  ZMenuMouse(menu, ZSystemEventParams::LeftButtonDown, at);
  ZMenuMouse(menu, ZSystemEventParams::LeftButtonUp, at);
}

// A key pressed and released in the menu.
inline void ZMenuKey(ZControl& menu, int32 key) {
  ZSystemEventParams e;
  e.control = &menu;
  e.key = key;
  e.type = ZSystemEventParams::KeyDown;
  menu.EventDispatcher(e);
  e.type = ZSystemEventParams::KeyUp;
  menu.EventDispatcher(e);
}
