#include "gui/ZSTML.h"

// Until the styled-text items exist a document has none: each sum over
// them is 0 and painting lays out nothing.

void ZSTML::Paint(ZDrawer&, ZRectT<int>, char, ZStdFont::Enum, ZColor) {}

int ZSTML::GetWidth(ZDrawer&, int, ZStdFont::Enum) { return 0; }

int ZSTML::GetTotallyMinimalHeight(ZDrawer&, ZStdFont::Enum) { return 0; }

int ZSTML::GetTotallyMinimalWidth(ZDrawer&, ZStdFont::Enum) { return 0; }

int ZSTML::GetMinimalHeight(ZDrawer&, int, int* usedWidth, ZStdFont::Enum) {
  if (usedWidth) *usedWidth = 0;
  return 0;
}
