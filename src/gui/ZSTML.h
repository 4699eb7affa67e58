#pragma once
// ZSTML: a document of the styled-text help mark-up. Until the styled-text
// subsystem brings its items, a document keeps the text it was loaded from,
// has no items, measures 0 and paints nothing. User-interface thread.
#include "core/ZString.h"
#include "graphics/ZColor.h"
#include "graphics/ZRect.h"
#include "gui/style/ZStyle.h"

class ZDrawer;

class ZSTML {
public:
  // Parses help mark-up text (here: keeps it).
  void Load(const ZStringT<60>& text) { mText = text; }
  const ZStringT<60>& GetText() const { return mText; }

  // Paints the items from the top of rect down; invert asks for the
  // highlight. A colour of alpha 0 means the drawer's text colour.
  void Paint(ZDrawer& drawer, ZRectT<int> rect, char invert, ZStdFont::Enum font, ZColor colour);
  // The narrowest width at which the document fits into height (0 without
  // items).
  int GetWidth(ZDrawer& drawer, int height, ZStdFont::Enum font);
  // Sums and maxima over the items, as contents measure documents.
  int GetTotallyMinimalHeight(ZDrawer& drawer, ZStdFont::Enum font);
  int GetTotallyMinimalWidth(ZDrawer& drawer, ZStdFont::Enum font);
  // The height at width; the widest item's used width goes to usedWidth.
  int GetMinimalHeight(ZDrawer& drawer, int width, int* usedWidth, ZStdFont::Enum font);

  // Laid out on one line.
  char OneLine = 0;

private:
  ZStringT<60> mText;
};
