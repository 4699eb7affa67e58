#pragma once
// Drives real pop-up menus in tests: the texts their rows show, and mouse
// clicks and keys injected into a shown menu window (inside a modal turn
// of the recording window system, or after ShowModal).
#include <string>
#include <vector>

#include "gui/views/ZMenu.h"
#include "gui/stml/ZSTML.h"
#include "gui/ZSystemEventParams.h"

// A row's mark-up, or its plain text.
inline std::string ZMenuRowMarkup(const ZMenuItem& row) {
  const ZSTML* document = row.Content.GetData().GetSTML();
  const ZStringT<60> source = document ? document->GetText() : row.Content.GetText();
  std::string markup;
  for (int i = 0; i < source.GetLength(); ++i) markup += char(source[i]);
  return markup;
}

// The text a row shows: a plain-text row's text, or the row's mark-up up to
// its description without tags, the entities decoded.
inline std::string ZMenuRowText(const ZMenuItem& row) {
  std::string markup = ZMenuRowMarkup(row);
  if (!row.Content.GetData().GetSTML()) return markup;
  if (const size_t p = markup.find("<p>"); p != std::string::npos) markup.resize(p);
  std::string text;
  bool inTag = false;
  for (char c : markup) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) text += c;
  }
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#10;", "\n"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) text.replace(at, std::string(from).size(), to);
  return text;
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
