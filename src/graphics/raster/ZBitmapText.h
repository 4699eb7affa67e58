#pragma once
// Text into bitmaps: the layout places the glyphs, each glyph mask is blitted
// whole with the operator's mask loop, limited only by the clip rectangle.
// One instance per operator type; they differ only in the mask blit.
#include "graphics/ZFont.h"
#include "graphics/fonts/ZRenderingDrawer.h"
#include "graphics/raster/ZBitmapRaster.h"

template <class Op>
void ZBitmap::AlignedTextOut(ZRectT<int> rect, const ZStringT<60>& text, ZFont& font, ZSet<char> flags, Op op) {
  if (!font.Processor) return;
  ZRenderingStringSource source(text, &font);
  ZRenderingDrawer layout(rect, source, flags);
  ZRenderingNextParams item;
  while (layout.GetNext(item)) {
    if (!item.Mask) continue;
    const ZAlphaMask& glyph = *item.Mask;
    AlphaMask(ZRectT<int>(item.X, item.Y, item.X + glyph.GetWidth() - 1, item.Y + glyph.GetHeight() - 1), glyph,
              ZVector2DT<int>(0, 0), op, 0);
  }
}
