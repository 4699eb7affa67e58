// Text measures of ZFont and text into alpha masks.
#include "graphics/ZAlphaMask.h"
#include "graphics/ZFont.h"
#include "graphics/fonts/ZRenderingDrawer.h"

namespace {

// The advance of one character as every measure and drawing takes it.
int MeasuredAdvance(ZFont& font, ZChar code) {
  // AdvanceX is in 1/64 pixel, and the spacing is added in that unit before truncating. For
  // example, AdvanceX 600 with spacing 64 gives (600 + 64) / 64 = 10 pixels.
  return int((int64(font.Processor->GetCharacter(font.MapCharacter(code))->AdvanceX) + font.SpaceBetweenChars) / 64);
}

}  // namespace

int ZFont::GetTextWidth(const ZStringT<60>& text) {
  // A font without a processor measures 0 wide.
  if (!Processor) return 0;
  int64 width = 0;
  // Newlines and control codes are summed like any character here, unlike in the fit functions
  // below.
  for (int i = 0; i < text.GetLength(); ++i) width += MeasuredAdvance(*this, text[i]);
  return int(width);
}

ZVector2DT<int> ZFont::GetTextSize(const ZStringT<60>& text) {
  if (!Processor) return ZVector2DT<int>(0, 0);
  ZRenderingStringSource source(text, this);
  // Laid out with no flags and a near-int-max width, so only newlines break lines; the result is
  // the widest line and the block's height.
  return ZRenderingDrawer::MeasureText(source, 0x7ffffffe, 0);
}

// Returns how many characters fit in width, cutting after the last blank or control code when it
// can; a newline ends the text and is counted. With 10-pixel characters and width 35, "ab cd"
// stops at c (40 > 35), so it returns 3 with usedWidth 20.
int ZFont::GetTextLengthToFit(const ZStringT<60>& text, int width, int* usedWidth) {
  int64 running = 0, breakWidth = 0;
  int breakPosition = -1, i = 0;
  const int length = Processor ? text.GetLength() : 0;
  for (; i < length; ++i) {
    const ZChar code = text[i];
    if (code == 10) {
      if (usedWidth) *usedWidth = int(running);
      return i + 1;
    }
    // Control codes other than tab take no width but still mark a break. Tab and space mark one,
    // recording the width before them, and then take their advance.
    if (code < 32 || code == 32) {
      breakPosition = i + 1;
      breakWidth = running;
      if (code != 9 && code != 32) continue;
    }
    const int advance = MeasuredAdvance(*this, code);
    if (running + advance > width) break;
    running += advance;
  }
  // Stopped early with a break seen: cut just after that blank and report the width in front of
  // it.
  if (i < length && breakPosition >= 0) {
    if (usedWidth) *usedWidth = int(breakWidth);
    return breakPosition;
  }
  // No break seen, or everything fit: the cut falls at the first character that overflowed.
  if (usedWidth) *usedWidth = int(running);
  return i;
}

// Fits without word breaking: it cuts at the first overflowing character and stops before a
// newline without counting it. Control codes other than tab take no width.
int ZFont::GetTextLengthToFitNWA(const ZStringT<60>& text, int width, int* usedWidth) {
  int64 running = 0;
  int i = 0;
  const int length = Processor ? text.GetLength() : 0;
  for (; i < length; ++i) {
    const ZChar code = text[i];
    if (code == 10) break;
    if (code < 32 && code != 9) continue;
    const int advance = MeasuredAdvance(*this, code);
    if (running + advance > width) break;
    running += advance;
  }
  if (usedWidth) *usedWidth = int(running);
  return i;
}

void ZFont::GetVerticalTextAlphaMask(ZStringT<60> text, ZAlphaMask& out, char left) {
  // The text is drawn into a mask of its measured size, then turned a quarter turn into out, to
  // the left or right as the flag says.
  const ZVector2DT<int> size = GetTextSize(text);
  ZAlphaMask mask;
  mask.Create(size);
  mask.AlignedTextOut(ZRectT<int>(0, 0, size.x - 1, size.y - 1), text, *this, 1 | 8 | 16, ZAlphaOp::Add{255});
  if (left)
    mask.GetRotatedL(out);
  else
    mask.GetRotatedR(out);
}

template <>
void ZAlphaMask::AlignedTextOut<ZAlphaOp::Add>(ZRectT<int> rect, const ZStringT<60>& text, ZFont& font,
                                               ZSet<char> alignment, ZAlphaOp::Add op) {
  // A font without a processor draws nothing.
  if (!font.Processor) return;
  ZRenderingStringSource source(text, &font);
  TextOut(ZRenderingDrawer(rect, source, alignment), op);
}

template <>
void ZAlphaMask::TextOut<ZAlphaOp::Add, ZRenderingDrawer>(ZRenderingDrawer drawer, ZAlphaOp::Add& op) {
  ZRenderingNextParams item;
  while (drawer.GetNext(item)) {
    // Blanks, objects and faceless characters have no mask; they only move the drawer's pen.
    if (!item.Mask) continue;
    const ZAlphaMask& glyph = *item.Mask;
    AlphaMask(ZRectT<int>(item.X, item.Y, item.X + glyph.GetWidth() - 1, item.Y + glyph.GetHeight() - 1), glyph,
              ZVector2DT<int>(0, 0), op, 0);
  }
}
