// The text layout engine.
#include "graphics/fonts/ZRenderingDrawer.h"

#include <algorithm>

#include "graphics/ZFont.h"

namespace {

// The glyph of a character in its font, or null for a font without a face.
ZFontCharacter* LayoutGlyph(ZFont* font, ZChar code) {
  // A missing font or processor gives null; callers then treat the character as having no glyph.
  if (!font || !font->Processor) return nullptr;
  return font->Processor->GetCharacter(font->MapCharacter(code));
}

// The advance every measure and drawing uses: whole pixels, truncated per
// character.
int LayoutAdvance(const ZFont& font, const ZFontCharacter& glyph) {
  // Truncates per character; for example, AdvanceX 650 with no spacing gives 10, not 10.16.
  return int((int64(glyph.AdvanceX) + font.SpaceBetweenChars) / 64);
}

// Running measures of a line.
struct LayoutMeasures {
  int Width = 0;
  int Height = 0;
  // Raised only through Raise, so a line of objects alone keeps it 0.
  int Glyph = 0;
  // The step to the next line's top: the line height plus the font's VerticalSpace.
  int Advance = 0;
  int Ascent = 0;

  // For example, LineHeight 15 and VerticalSpace 2 lift Height and Glyph to at least 15 and
  // Advance to at least 17.
  void Raise(const ZFont& font) {
    const int lineHeight = font.Processor->LineHeight;
    Height = std::max(Height, lineHeight);
    Glyph = std::max(Glyph, lineHeight);
    Advance = std::max(Advance, lineHeight + font.VerticalSpace);
    Ascent = std::max(Ascent, font.Processor->Ascender);
  }
};

// The layout width of the measures: wide enough that only newlines break.
constexpr int LayoutUnbounded = 0x7ffffffe;

}  // namespace

// --- One line -----------------------------------------------------------------------------

void ZRenderingLineDrawer::ResetLine() {
  // Clears per-line state only; PenX, PenY and Source are left to the drawer.
  Ascent = LineWidth = LineHeight = LineAdvance = GlyphHeight = 0;
  Items = Consumed = 0;
  EndedByNewline = EndOfSource = 0;
  Blanks = BlankExtra = ItemExtra = 0;
}

// Measures one line from the source's current position without drawing it. Reading stops at a
// newline, at the end, or at a character that would pass maxWidth. Blanks and control codes mark
// break points, and committed holds the measures at the last one.
void ZRenderingLineDrawer::PreCompute(int maxWidth) {
  ResetLine();
  // An exhausted source gives an empty line with Consumed 0, which ends MeasureBlock's loop;
  // Ascent becomes -1.
  if (Source->IsFinished()) {
    EndedByNewline = EndOfSource = 1;
    Ascent = LineHeight - 1;
    return;
  }
  LayoutMeasures running, committed;
  int count = 0, blanks = 0, breakPosition = 0;
  for (;;) {
    if (Source->IsCharacter()) {
      ZChar code = 0;
      ZFont* font = Source->GetNextCharacter(&code);
      ZFontCharacter* glyph = LayoutGlyph(font, code);
      if (glyph) {
        // Codes up to 32 never overflow. A blank's width is added after the break point is taken,
        // so the committed width excludes it.
        if (code <= 32) {
          running.Raise(*font);
          committed = running;
          breakPosition = count + 1;
          ++count;
          if (code == 10) {
            EndedByNewline = 1;
            if (Source->IsFinished()) EndOfSource = 1;
            break;
          }
          if (code == 9 || code == 32) {
            ++blanks;
            running.Width += LayoutAdvance(*font, *glyph);
          }
        } else {
          const int advance = LayoutAdvance(*font, *glyph);
          // The overflowing character is not counted; it starts the next line.
          if (int64(running.Width) + advance > maxWidth) break;
          running.Raise(*font);
          running.Width += advance;
          ++count;
        }
      } else {
        ++count;  // no face: no room, no break
      }
    } else {
      const ZVector2DT<int> size = Source->GetNextObjectSize();
      // An object that does not fit breaks the line, unless the line is still empty; then it takes
      // the full width alone.
      if (int64(running.Width) + size.x <= maxWidth) {
        running.Width += size.x;
      } else if (running.Width > 0) {
        break;
      } else {
        running.Width = maxWidth;
      }
      running.Height = std::max(running.Height, size.y);
      ++count;
    }
    if (Source->IsFinished()) {
      EndOfSource = EndedByNewline = 1;
      break;
    }
  }
  const LayoutMeasures* line = &running;
  // With no break point, or at the end, the line ends where reading stopped, so a word longer than
  // the line is cut mid-word. For example, "abc def" with 10-pixel characters at width 45 gives
  // Consumed 4, Items 3 and width 30.
  if (EndOfSource || breakPosition == 0) {
    Items = Consumed = count;
    Blanks = blanks;
  } else {
    // The breaking blank or newline is taken but not drawn.
    Consumed = breakPosition;
    Items = breakPosition - 1;
    Blanks = std::max(blanks - 1, 0);
    line = &committed;
  }
  LineWidth = line->Width;
  LineHeight = line->Height;
  GlyphHeight = line->Glyph;
  LineAdvance = line->Advance;
  Ascent = line->Ascent;
  // A line without any font glyph puts Ascent on its last row.
  if (GlyphHeight == 0) Ascent = LineHeight - 1;
}

// The single-line form: no width limit, and it stops only at a newline, which it neither counts
// nor consumes, or at the end.
void ZRenderingLineDrawer::PreCompute() {
  ResetLine();
  LayoutMeasures running;
  int count = 0, blanks = 0;
  ZChar last = 0;
  bool lastWasCharacter = false;
  while (!Source->IsFinished()) {
    if (Source->IsCharacter()) {
      ZChar code = 0;
      ZFont* font = Source->GetNextCharacter(&code);
      last = code;
      lastWasCharacter = true;
      if (ZFontCharacter* glyph = LayoutGlyph(font, code)) {
        running.Raise(*font);
        if (code == 10) {
          EndedByNewline = 1;
          break;
        }
        if (code == 9 || code == 32) ++blanks;
        if (code > 32 || code == 9 || code == 32) running.Width += LayoutAdvance(*font, *glyph);
      }
    } else {
      const ZVector2DT<int> size = Source->GetNextObjectSize();
      running.Width += size.x;
      running.Height = std::max(running.Height, size.y);
      // Here an object's height also raises the line advance, unlike in the wrapping form.
      running.Advance = std::max(running.Advance, size.y);
      lastWasCharacter = false;
    }
    ++count;
  }
  if (!EndedByNewline) {
    EndOfSource = 1;
    // A trailing blank or control code is measured but not handed out.
    if (lastWasCharacter && last >= 1 && last <= 32) --count;
  }
  Items = Consumed = count;
  Blanks = blanks;
  LineWidth = running.Width;
  LineHeight = running.Height;
  GlyphHeight = running.Glyph;
  LineAdvance = running.Advance;
  Ascent = running.Ascent;
  if (GlyphHeight == 0) Ascent = LineHeight - 1;
}

// Hands out the line's items in source order and places each at the pen. A control code other than
// tab uses up an item but not the pen. On a justified line each blank takes BlankExtra / Blanks of
// what remains, so 7 extra pixels over 3 blanks give 2, 2 and 3.
bool ZRenderingLineDrawer::GetNext(ZRenderingNextParams& item) {
  for (;;) {
    if (Source->IsFinished() || Items <= 0) return false;
    --Items;
    int width;
    if (Source->IsCharacter()) {
      ZChar code = 0;
      ZFont* font = Source->GetNextCharacter(&code);
      ZFontCharacter* glyph = LayoutGlyph(font, code);
      if (code < 32 && code != 9 && glyph) {
        Current = nullptr;
        if (Source->IsFinished()) return false;
        continue;
      }
      item.IsObject = 0;
      Current = glyph;
      item.Mask = nullptr;
      width = 0;
      if (glyph) {
        if (glyph->Mask) {
          item.X = PenX + glyph->Left;
          // The glyph's top sits Top pixels above the line's ascent row, raised further by
          // VerticalShift.
          item.Y = PenY + Ascent - glyph->Top - font->VerticalShift;
          item.Mask = glyph->Mask;
        }
        width = LayoutAdvance(*font, *glyph);
        if ((code == 9 || code == 32) && Blanks > 0) {
          const int share = BlankExtra / Blanks;
          width += share;
          BlankExtra -= share;
          --Blanks;
        }
      }
    } else {
      item.IsObject = 1;
      item.Mask = nullptr;
      Current = nullptr;
      width = Source->GetNextObjectSize().x;
    }
    // Each cell spans the full line height; ItemExtra follows every item.
    item.Cell = ZRectT<int>(PenX, PenY, PenX + width - 1, PenY + LineHeight - 1);
    PenX += width + ItemExtra;
    if (Current) PenY += Current->AdvanceY;
    return true;
  }
}

// --- The block ----------------------------------------------------------------------------

namespace {

ZRenderingBlock MeasureBlock(ZRenderingLineDrawer& lines, int width, ZSet<char> flags) {
  ZRenderingBlock block;
  lines.Source->SeekToCharacter(0);
  if (flags.Contains(16)) {
    block.LineCount = 1;
    lines.PreCompute();
    block.TextHeight = lines.LineHeight;
    block.TextWidth = lines.LineWidth;
    return block;
  }
  int consumed = 0, advances = 0, lastAdvance = 0, lastHeight = 0;
  for (;;) {
    lines.PreCompute(width);
    if (block.LineCount == 0) {
      block.HasFirstLine = 1;
      block.FirstLine = lines.GetLineMeasure();
    }
    if (lines.Consumed <= 0) break;
    ++block.LineCount;
    block.TextWidth = std::max(block.TextWidth, lines.LineWidth);
    advances += lines.LineAdvance;
    lastAdvance = lines.LineAdvance;
    lastHeight = lines.LineHeight;
    consumed += lines.Consumed;
    lines.Source->SeekToCharacter(consumed);
  }
  block.TextHeight = block.LineCount > 0 ? advances - lastAdvance + lastHeight : 0;
  return block;
}

}  // namespace

ZRenderingDrawer::ZRenderingDrawer(ZRectT<int> rect, ZRenderingSource& source, ZSet<char> flags)
    : Rect(rect), Flags(flags) {
  Begin(source);
  Start(MeasureBlock(*this, RectWidth, flags));
}

ZRenderingDrawer::ZRenderingDrawer(ZRectT<int> rect, ZRenderingSource& source, ZSet<char> flags,
                                   const ZRenderingBlock& block)
    : Rect(rect), Flags(flags) {
  Begin(source);
  // The single line is handed out as its measure leaves it.
  if (flags.Contains(16)) {
    source.SeekToCharacter(0);
    PreCompute();
  } else if (block.HasFirstLine) {
    FirstLine = &block.FirstLine;
  }
  Start(block);
}

void ZRenderingDrawer::Begin(ZRenderingSource& source) {
  RectWidth = Rect.right - Rect.left + 1;
  RectHeight = Rect.bottom - Rect.top + 1;
  Source = &source;
  Ascent = -1;
  Items = -1;
}

void ZRenderingDrawer::Start(const ZRenderingBlock& block) {
  LineCount = block.LineCount;
  TextWidth = block.TextWidth;
  TextHeight = block.TextHeight;
  int offset = 0;
  if (Flags.Contains(8))
    offset = std::max((RectHeight - TextHeight) / 2, 0);
  else if (Flags.Contains(4))
    offset = std::max(RectHeight - TextHeight, 0);
  NextLineTop = Rect.top + offset;
  Position = 0;
  LineIndex = 0;
  InitNextLine();
}

ZRenderingBlock ZRenderingDrawer::Measure(ZRenderingSource& source, int width, ZSet<char> flags) {
  ZRenderingLineDrawer lines;
  lines.Source = &source;
  return MeasureBlock(lines, width, flags);
}

ZVector2DT<int> ZRenderingDrawer::MeasureText(ZRenderingSource& source, int width, ZSet<char> flags) {
  ZRenderingLineDrawer lines;
  lines.Source = &source;
  const ZRenderingBlock block = MeasureBlock(lines, width, flags);
  return ZVector2DT<int>(block.TextWidth, block.TextHeight);
}

void ZRenderingDrawer::InitNextLine() {
  Source->SeekToCharacter(Position);
  if (FirstLine) {
    SetLineMeasure(*FirstLine);
    FirstLine = nullptr;
  } else if (!Flags.Contains(16)) {
    PreCompute(RectWidth);
  }
  if (Consumed <= 0) return;
  const int first = Position;
  Position += Consumed;
  PenY = NextLineTop;
  const int free = RectWidth - LineWidth;
  if (Flags.Contains(1 | 2)) {
    PenX = Rect.left;
    if (!EndOfSource && !EndedByNewline) {
      ItemExtra = Consumed >= 2 ? free / (Consumed - 1) : 0;
      BlankExtra = free - (Consumed - 1) * ItemExtra;
    }
  } else if (Flags.Contains(1)) {
    const int half = free + 1;
    PenX = Rect.left + (half >= 0 ? half / 2 : -((1 - half) / 2));
  } else if (Flags.Contains(2)) {
    PenX = Rect.left + free;
  } else {
    PenX = Rect.left;
  }
  Source->SeekToCharacter(first);
  NextLineTop += LineAdvance;
}

// Drains the current line, then prepares the next one while the next line's top is inside the
// rect. LineCount from the measure caps how many lines are drawn.
bool ZRenderingDrawer::GetNext(ZRenderingNextParams& item) {
  while (LineIndex < LineCount) {
    if (ZRenderingLineDrawer::GetNext(item)) return true;
    if (NextLineTop > Rect.bottom) return false;
    InitNextLine();
    ++LineIndex;
  }
  return false;
}

// --- Measures -----------------------------------------------------------------------------

int ZRenderingDrawer::ComputeLongestWordWidth(ZRenderingSource& source) {
  // Returns the widest run of glyphs and objects between codes up to 32, capped at int max;
  // faceless characters are skipped.
  source.SeekToCharacter(0);
  int64 sum = 0, longest = 0;
  while (!source.IsFinished()) {
    if (source.IsCharacter()) {
      ZChar code = 0;
      ZFont* font = source.GetNextCharacter(&code);
      ZFontCharacter* glyph = LayoutGlyph(font, code);
      if (!glyph) continue;
      if (code <= 32) {
        longest = std::max(longest, sum);
        sum = 0;
      } else {
        sum += LayoutAdvance(*font, *glyph);
      }
    } else {
      sum += source.GetNextObjectSize().x;
    }
  }
  return int(std::min<int64>(std::max(longest, sum), 0x7fffffff));
}

int ZRenderingDrawer::ComputeTotallyMinimalWidth(ZRenderingSource& source, ZSet<char> flags) {
  if (flags.Contains(16))
    return MeasureText(source, LayoutUnbounded, flags).x;
  return ComputeLongestWordWidth(source);
}

// Binary-searches between the longest word and the unwrapped width for a narrow width whose layout
// fits within height. hi always holds a width whose layout fitted and narrows to the measured
// width. Only flag 16 is honoured; the searches pass no flags.
int ZRenderingDrawer::ComputeMinimalWidth(ZRenderingSource& source, int height, ZSet<char> flags) {
  if (flags.Contains(16))
    return MeasureText(source, LayoutUnbounded, 0).x;
  int lo = ComputeLongestWordWidth(source);
  int hi = MeasureText(source, LayoutUnbounded, 0).x;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    const ZVector2DT<int> layout = MeasureText(source, mid, 0);
    if (layout.y > height)
      lo = mid;
    else
      hi = std::min(layout.x, mid);
  }
  return hi;
}

int ZRenderingDrawer::ComputeMinimalHeight(ZRenderingSource& source, int width, int* usedWidth, ZSet<char> flags) {
  // The height is the laid-out block's height at width; usedWidth gets its widest line.
  const ZVector2DT<int> layout = MeasureText(source, width, flags);
  if (usedWidth) *usedWidth = layout.x;
  return layout.y;
}
