#pragma once
// The text layout engine: places a run of characters and inline objects in
// a rectangle, breaking lines at newlines and after blanks, aligning each
// line and the block, and hands out the placed items one by one. Every text
// path draws through it, and the measures ask it for sizes.
//
// Layout flags (a ZSet<char>): 1 centre, 2 right, 1 + 2 justify, 4 bottom,
// 8 vertical centre (before 4), 16 single line (no wrapping, the run ends at
// the first newline).
//
// A drawer and its source belong to one thread for one drawing or
// measurement. The constructor measures the block; GetNext measures each line
// again as it hands it out, so nothing is stored and nothing allocated (but
// the first use of a glyph, which the font processor renders and caches).
// The layout throws nothing of its own; the glyph cache's exceptions pass.
#include "core/ZSet.h"
#include "core/ZString.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"

class ZAlphaMask;
class ZFont;
struct ZFontCharacter;

// Where the items come from.
class ZRenderingSource {
public:
  virtual ~ZRenderingSource() = default;
  // No item left.
  virtual char IsFinished() = 0;
  // The next item is a character (not an inline object).
  virtual char IsCharacter() { return 1; }
  // Takes the next character: its code goes to code; returns its font.
  virtual ZFont* GetNextCharacter(ZChar* code) = 0;
  // Takes the next inline object and returns its size.
  virtual ZVector2DT<int> GetNextObjectSize() { return ZVector2DT<int>(0, 0); }
  // Moves to the item of that index (0 = first).
  virtual void SeekToCharacter(int index) = 0;
};

// The characters of one text in one font.
class ZRenderingStringSource : public ZRenderingSource {
public:
  ZRenderingStringSource(const ZStringT<60>& text, ZFont* font) : Text(text), Font(font) {}
  char IsFinished() override { return Position >= Text.GetLength(); }
  ZFont* GetNextCharacter(ZChar* code) override {
    *code = Text[Position++];
    return Font;
  }
  void SeekToCharacter(int index) override { Position = index; }

  ZStringT<60> Text;
  ZFont* Font;
  int Position = 0;
};

// One placed item.
struct ZRenderingNextParams {
  char IsObject = 0;
  // Top-left corner of the glyph mask (set only for a glyph with a mask).
  int X = 0;
  int Y = 0;
  // The glyph's coverage; null for blanks and objects.
  ZAlphaMask* Mask = nullptr;
  // The box the item occupies: one advance wide, one line high.
  ZRectT<int> Cell;
};

// What measuring a line finds of it.
struct ZRenderingLineMeasure {
  // From the line top to the baseline.
  int Ascent = 0;
  // Width of the items that are drawn.
  int LineWidth = 0;
  int LineHeight = 0;
  // From this line's top to the next one's.
  int LineAdvance = 0;
  // The largest font line height of the line's characters.
  int GlyphHeight = 0;
  // Items still to hand out.
  int Items = 0;
  // Items the line takes from the source (with a breaking blank or newline).
  int Consumed = 0;
  // Blanks still to take a share of BlankExtra.
  int Blanks = 0;
  char EndedByNewline = 0;
  char EndOfSource = 0;
};

// The current line.
class ZRenderingLineDrawer : public ZRenderingLineMeasure {
public:
  // The measure the last PreCompute made, and setting it back (in place of
  // measuring the same line again).
  ZRenderingLineMeasure GetLineMeasure() const { return *this; }
  void SetLineMeasure(const ZRenderingLineMeasure& measure) {
    ResetLine();
    static_cast<ZRenderingLineMeasure&>(*this) = measure;
  }
  // Measures the next line from the source's position, breaking at
  // maxWidth.
  void PreCompute(int maxWidth);
  // Measures the one line of single-line mode (no width limit).
  void PreCompute();
  // The next item of the line; false when the line is done.
  bool GetNext(ZRenderingNextParams& item);

  int PenX = 0;
  // The top of the line.
  int PenY = 0;
  ZFontCharacter* Current = nullptr;
  ZRenderingSource* Source = nullptr;
  // Justification pixels not yet given to blanks.
  int BlankExtra = 0;
  // Justification pixels after every item.
  int ItemExtra = 0;

protected:
  void ResetLine();
};

// What a block's layout measures: every line laid out at one width, so it
// holds for any rectangle of that width.
struct ZRenderingBlock {
  int LineCount = 0;
  int TextWidth = 0;
  int TextHeight = 0;
  // The first line as measured (when HasFirstLine): drawing the block
  // starts with it without measuring it again.
  char HasFirstLine = 0;
  ZRenderingLineMeasure FirstLine;
};

// The whole block.
class ZRenderingDrawer : public ZRenderingLineDrawer {
public:
  // Measures the block in rect (inclusive) and prepares the first line.
  ZRenderingDrawer(ZRectT<int> rect, ZRenderingSource& source, ZSet<char> flags);
  // The same with the block already measured (by Measure, at the
  // rectangle's width, from the same source and flags): one pass less.
  ZRenderingDrawer(ZRectT<int> rect, ZRenderingSource& source, ZSet<char> flags, const ZRenderingBlock& block);
  // The block as the constructor measures it at width.
  static ZRenderingBlock Measure(ZRenderingSource& source, int width, ZSet<char> flags);

  // The next placed item; false when none is left. Lines whose top lies
  // below the rectangle are not handed out; the others whole.
  bool GetNext(ZRenderingNextParams& item);
  // Measures and aligns the next line.
  void InitNextLine();

  // The size of the text laid out at width with flags, as the constructor
  // measures it, without preparing a line to hand out.
  static ZVector2DT<int> MeasureText(ZRenderingSource& source, int width, ZSet<char> flags);
  // The widest word (advances summed between codes up to 32; objects count
  // as part of a word).
  static int ComputeLongestWordWidth(ZRenderingSource& source);
  // With flag 16 the width of the single line, otherwise the widest word.
  static int ComputeTotallyMinimalWidth(ZRenderingSource& source, ZSet<char> flags);
  // The narrowest width at which the text needs no more than height.
  static int ComputeMinimalWidth(ZRenderingSource& source, int height, ZSet<char> flags);
  // The height the text needs at width; the width it then uses goes to
  // usedWidth when given.
  static int ComputeMinimalHeight(ZRenderingSource& source, int width, int* usedWidth, ZSet<char> flags);

  ZRectT<int> Rect;
  int NextLineTop = 0;
  int RectWidth = 0;
  int RectHeight = 0;
  // The first item after the prepared lines.
  int Position = 0;
  int TextHeight = 0;
  int TextWidth = 0;
  int LineCount = 0;
  int LineIndex = 0;
  ZSet<char> Flags;

private:
  // The block's first line, until it is prepared.
  const ZRenderingLineMeasure* FirstLine = nullptr;

  void Begin(ZRenderingSource& source);
  void Start(const ZRenderingBlock& block);
};
