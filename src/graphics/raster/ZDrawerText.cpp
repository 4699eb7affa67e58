// The software drawer's text.
#include "core/ZException.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/raster/ZBitmapText.h"

// The text call follows the drawer's pattern: a missing target or font processor draws nothing,
// otherwise the operator enum becomes a typed operator for the bitmap's layout-and-mask loop.
void ZDrawerToZBitmap::AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags,
                                          ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerToZBitmap::AlignedTextOut", [&] {
    if (!Target || !font.Processor) return;
    ZColorOp::Dispatch(op, colour, [&](auto o) { Target->AlignedTextOut(rect, text, font, flags, o); });
  });
}
