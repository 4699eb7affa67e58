#include "gui/stml/ZSTML.h"

#include <algorithm>
#include <climits>

#include "core/ZException.h"
#include "core/ZKeywordResolver.h"
#include "core/ZStringFormatter.h"
#include "data/ZEscapeConvertor.h"
#include "data/ZMLParser.h"
#include "data/ZWordParser.h"
#include "data/ZXmlItem.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"
#include "gui/ZObjectLayout.h"
#include "gui/ZStdIcon.h"

// Named, as the parser (a member class) keeps pointers to these items.
namespace ZSTMLParts {

// Sizes from mark-up stay far from the int range, so sums of a row's cells
// and paddings cannot overflow.
constexpr int MaxExtent = 1 << 24;

int Clamp(long long v) { return int(std::clamp<long long>(v, 0, MaxExtent)); }

// The leading decimal digits of text, saturated.
int LeadingNumber(const ZStringT<60>& text) {
  long long n = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    n = std::min<long long>(n * 10 + (text[i] - u'0'), MaxExtent);
  return int(n);
}

// Hexadecimal digits, saturated at 255.
int HexNumber(const ZStringT<60>& text) {
  int n = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const ZChar c = text[i];
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    n = std::min(n * 16 + d, 0x10000);
  }
  return std::min(n, 255);
}

bool Is(const ZStringT<60>& name, const char* keyword) { return name.Compare(ZStringT<60>(keyword)) == 0; }

// Keywords of the object layouts; anything unknown is the centre.
template <class E>
int LayoutKeyword(const ZStringT<60>& text) {
  static ZKeywordResolver<int(E::Count), 2, int> resolver(E::Names);
  return resolver.Parse(text, 1);
}

ZColor Inverted(ZColor c) { return ZColor(uint8(255 - c.R), uint8(255 - c.G), uint8(255 - c.B), c.A); }

uint8 ScaledAlpha(int alpha, int factor) { return uint8(((alpha + 1) * factor) >> 8); }

using Attributes = std::vector<std::pair<ZStringT<60>, ZStringT<60>>>;

const ZStringT<60>* Find(const Attributes& attributes, const char* name) {
  for (const auto& a : attributes)
    if (Is(a.first, name)) return &a.second;
  return nullptr;
}

int Decimal(const Attributes& attributes, const char* name, int fallback) {
  const ZStringT<60>* v = Find(attributes, name);
  return v ? LeadingNumber(*v) : fallback;
}

void ReadItemAttributes(ZSTMLItem& item, const Attributes& attributes) {
  if (const ZStringT<60>* v = Find(attributes, "fillalpha")) item.FillAlpha = HexNumber(*v);
  if (const ZStringT<60>* v = Find(attributes, "fill")) item.Fill.ParseString(*v);
  if (const ZStringT<60>* v = Find(attributes, "invert")) item.Invert = LeadingNumber(*v) ? 1 : 0;
}

ZFont* FontOf(ZSTMLState& state, char bold) {
  ZStdFont::Enum font = state.Font;
  if (bold && font == ZStdFont::Normal) font = ZStdFont::Bold;
  ZFont* f = state.Drawer->GetFont(font);
  return f && f->Processor ? f : nullptr;
}

// A paragraph: runs of text and inline images laid out in lines broken
// after blanks.
class ZSTMLParagraph : public ZSTMLItem {
public:
  struct Piece {
    char IsImage = 0;
    ZStringT<60> Text;
    char Bold = 0;
    uint8 Alpha = 255;
    ZStdIcon::Enum Icon = ZStdIcon::Enum(0);
    char HasWidth = 0, HasHeight = 0;
    ZSTMLSize Width, Height;
    int Align = 1, VAlign = 1;
  };

  // Centre (1) or left (0) for every line, from the alignment the first run
  // was given.
  char Alignment = 0;
  char OneLine = 0;
  std::vector<Piece> Pieces;

  int ComputeMinimalHeight(ZSTMLState& state, int width, int* usedWidth) override {
    Layout layout(*this, state, OneLine ? INT_MAX : width);
    if (usedWidth) *usedWidth = layout.Width;
    return layout.Height;
  }
  int ComputeTotallyMinimalWidth(ZSTMLState& state) override {
    if (OneLine) return Layout(*this, state, INT_MAX).Width;
    int widest = 0;
    for (const Token& t : Tokens(state)) widest = std::max(widest, t.Width);
    return widest;
  }
  int ComputeTotallyMinimalHeight(ZSTMLState& state) override { return Layout(*this, state, INT_MAX).Height; }

  void Paint(ZSTMLState& state, ZRectT<int> rect, char invert) override {
    const char inverted = PaintFill(state, rect, invert);
    const int width = rect.right - rect.left + 1;
    Layout layout(*this, state, OneLine ? INT_MAX : width);
    ZDrawer& drawer = *state.Drawer;
    const ZColor colour = inverted ? Inverted(state.Color) : state.Color;
    int top = rect.top;
    for (const Line& line : layout.Lines) {
      if (top > rect.bottom) break;
      int x = rect.left + (Alignment == 1 ? std::max(0, (width - line.Width) / 2) : 0);
      // Words of one run on one line are drawn as one text.
      for (size_t i = line.First; i < line.Last;) {
        const Token& t = layout.All[i];
        const Piece& p = Pieces[size_t(t.Piece)];
        if (p.IsImage) {
          PaintImage(state, p, ZRectT<int>(x, top, x + t.Width - 1, top + line.Height - 1), t, colour);
          x += t.Width + t.Space;
          ++i;
          continue;
        }
        ZStringT<60> text = t.Text;
        int w = t.Width;
        size_t j = i + 1;
        for (; j < line.Last && layout.All[j].Piece == t.Piece; ++j) {
          text << ZStringT<60>(" ") << layout.All[j].Text;
          w += layout.All[j - 1].Space + layout.All[j].Width;
        }
        if (ZFont* font = FontOf(state, p.Bold)) {
          ZColor c = colour;
          c.A = ScaledAlpha(colour.A, p.Alpha);
          drawer.AlignedTextOut(*font, ZRectT<int>(x, top, x + w, top + line.Height - 1), text, ZSet<char>(16), c,
                                ZColorOp::AlphaBlend);
        }
        x += w + layout.All[j - 1].Space;
        i = j;
      }
      top += line.Height;
    }
  }

private:
  struct Token {
    int Piece = 0;
    ZStringT<60> Text;
    int Width = 0;
    int Height = 0;
    // The blank after it, when the next token may follow on the line.
    int Space = 0;
  };
  struct Line {
    size_t First = 0, Last = 0;
    int Width = 0, Height = 0;
  };
  struct Layout {
    Layout(ZSTMLParagraph& paragraph, ZSTMLState& state, int width) : All(paragraph.Tokens(state)) {
      Line line;
      long long x = 0;
      for (size_t i = 0; i < All.size(); ++i) {
        const Token& t = All[i];
        const long long gap = i > line.First ? All[i - 1].Space : 0;
        if (i > line.First && x + gap + t.Width > width) {
          line.Last = i;
          Lines.push_back(line);
          line = Line();
          line.First = i;
          x = 0;
        } else {
          x += gap;
        }
        x += t.Width;
        line.Width = Clamp(x);
        line.Height = std::max(line.Height, t.Height);
      }
      if (!All.empty()) {
        line.Last = All.size();
        Lines.push_back(line);
      }
      long long h = 0;
      for (const Line& l : Lines) {
        Width = std::max(Width, l.Width);
        h += l.Height;
      }
      Height = Clamp(h);
    }
    std::vector<Token> All;
    std::vector<Line> Lines;
    int Width = 0;
    int Height = 0;
  };

  std::vector<Token> Tokens(ZSTMLState& state) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < Pieces.size(); ++i) {
      const Piece& p = Pieces[i];
      if (p.IsImage) {
        const ZVector2DT<int> size = ImageSize(state, p);
        Token t;
        t.Piece = int(i);
        t.Width = size.x;
        t.Height = size.y;
        tokens.push_back(t);
        continue;
      }
      ZFont* font = FontOf(state, p.Bold);
      const int blank = font ? font->GetTextWidth(ZStringT<60>(" ")) : 0;
      const int height = font ? font->GetTextSize(ZStringT<60>(" ")).y : 0;
      // A blank at a run's edge separates it from its neighbours.
      if (!tokens.empty() && p.Text.GetLength() && p.Text[0] == u' ') tokens.back().Space = std::max(tokens.back().Space, blank);
      int start = 0;
      const int n = p.Text.GetLength();
      while (start < n) {
        while (start < n && p.Text[start] == u' ') ++start;
        int end = start;
        while (end < n && p.Text[end] != u' ') ++end;
        if (end == start) break;
        Token t;
        t.Piece = int(i);
        t.Text = p.Text.GetSubString(start, end - start);
        t.Width = font ? font->GetTextWidth(t.Text) : 0;
        t.Height = height;
        t.Space = end < n ? blank : 0;
        tokens.push_back(t);
        start = end;
      }
    }
    return tokens;
  }

  static ZVector2DT<int> ImageSize(ZSTMLState& state, const Piece& p) {
    ZAlphaMask* mask = state.Drawer->GetIcon(p.Icon);
    const ZVector2DT<int> own = mask ? ZVector2DT<int>(mask->GetWidth(), mask->GetHeight()) : ZVector2DT<int>(0, 0);
    return ZVector2DT<int>(p.HasWidth ? Clamp(p.Width.GetPixels(*state.Drawer, 1, 0)) : own.x,
                           p.HasHeight ? Clamp(p.Height.GetPixels(*state.Drawer, 0, 0)) : own.y);
  }

  static void PaintImage(ZSTMLState& state, const Piece& p, ZRectT<int> box, const Token& t, ZColor colour) {
    ZAlphaMask* mask = state.Drawer->GetIcon(p.Icon);
    if (!mask || t.Width <= 0 || box.bottom < box.top) return;
    const ZVector2DT<int> own(mask->GetWidth(), mask->GetHeight());
    ZColor c = colour;
    c.A = ScaledAlpha(colour.A, p.Alpha);
    const unsigned char layout = (p.Align == 0 ? 1 : p.Align == 2 ? 2 : 0) | (p.VAlign == 0 ? 8 : p.VAlign == 2 ? 0x10 : 0);
    state.Drawer->AlignedBlt(box, *mask, ZRectT<int>(0, 0, own.x - 1, own.y - 1), ZSet<unsigned char>(layout), c,
                             ZColorOp::AlphaBlend, ZVector2DT<int>(std::min(own.x, t.Width), std::min(own.y, t.Height)));
  }
};

// A horizontal bar across the available width.
class ZSTMLLine : public ZSTMLItem {
public:
  int Size = 1, HSpace = 0, VSpace = 0;
  int Color = -1;
  int Alpha = 255;

  int ComputeMinimalHeight(ZSTMLState& state, int, int* usedWidth) override {
    if (usedWidth) *usedWidth = ComputeTotallyMinimalWidth(state);
    return ComputeTotallyMinimalHeight(state);
  }
  int ComputeTotallyMinimalWidth(ZSTMLState& state) override {
    return Clamp(2LL * state.Drawer->ConvertStandardX(HSpace));
  }
  int ComputeTotallyMinimalHeight(ZSTMLState& state) override {
    return Clamp(state.Drawer->ConvertStandardY(Size) + 2LL * state.Drawer->ConvertStandardY(VSpace));
  }
  void Paint(ZSTMLState& state, ZRectT<int> rect, char invert) override {
    const char inverted = PaintFill(state, rect, invert);
    ZDrawer& drawer = *state.Drawer;
    ZColor c = Color < 0 ? state.Color : drawer.GetColor(ZStdColor::Enum(Color));
    c.A = ScaledAlpha(c.A, Alpha);
    if (!c.A) return;
    if (inverted) c = Inverted(c);
    const int size = Clamp(drawer.ConvertStandardY(Size));
    const int hs = Clamp(drawer.ConvertStandardX(HSpace));
    const int top = rect.top + (rect.bottom - rect.top + 1 - size) / 2;
    if (size > 0) drawer.FillRectangle(ZRectT<int>(rect.left + hs, top, rect.right - hs, top + size - 1), c, ZColorOp::AlphaBlend);
  }
};

// A table cell: items of its own inside padding and border.
class ZSTMLCell : public ZSTMLItem {
public:
  ZSTMLContainer Content;
  char HasWidth = 0;
  ZSTMLSize Width;
  int VAlign = 0;
  int Padding = 2;
  char AutoSize = 0;
  int Border = 0;
  int BorderAlpha = 255;

  // Padding and border on one side, in pixels.
  int Frame(ZSTMLState& state) const {
    return Clamp(static_cast<long long>(state.Drawer->ConvertStandardX(Padding)) + state.Drawer->ConvertStandardX(Border));
  }
  int BorderY(ZSTMLState& state) const { return Clamp(state.Drawer->ConvertStandardY(Border)); }
  // The width the cell claims before percentages share the rest; -1 for a
  // cell of percentage width.
  int FixedWidth(ZSTMLState& state) {
    if (AutoSize) {
      int used = 0;
      Content.ComputeMinimalHeight(state, INT_MAX, &used);
      return Clamp(used + 2LL * Frame(state));
    }
    if (HasWidth && Width.Type != ZSTMLSize::Percent)
      return Clamp(Width.GetPixels(*state.Drawer, 1, 0) + 2LL * Frame(state));
    return -1;
  }
  int Percent() const { return HasWidth && Width.Type == ZSTMLSize::Percent ? Width.Value : 0; }

  int ContentWidth(ZSTMLState& state, int width) const { return std::max(0, width - 2 * Frame(state)); }

  int ComputeMinimalHeight(ZSTMLState& state, int width, int* usedWidth) override {
    int used = 0;
    const int h = Content.ComputeMinimalHeight(state, ContentWidth(state, width), &used);
    if (usedWidth) *usedWidth = Clamp(used + 2LL * Frame(state));
    return Clamp(h + 2LL * BorderY(state));
  }
  int ComputeTotallyMinimalWidth(ZSTMLState& state) override {
    return Clamp(Content.ComputeTotallyMinimalWidth(state) + 2LL * Frame(state));
  }
  int ComputeTotallyMinimalHeight(ZSTMLState& state) override {
    return Clamp(Content.ComputeTotallyMinimalHeight(state) + 2LL * BorderY(state));
  }
  void Paint(ZSTMLState& state, ZRectT<int> rect, char invert) override {
    const char inverted = PaintFill(state, rect, invert);
    PaintBorder(state, rect, Clamp(state.Drawer->ConvertStandardX(Border)), BorderY(state), BorderAlpha, inverted);
    const int frame = Frame(state);
    const int by = BorderY(state);
    const int width = rect.right - rect.left + 1 - 2 * frame;
    if (width <= 0) return;
    const int h = Content.ComputeMinimalHeight(state, width, nullptr);
    const int room = rect.bottom - rect.top + 1 - 2 * by;
    const int offset = VAlign == 0 ? 0 : VAlign == 1 ? std::max(0, (room - h) / 2) : std::max(0, room - h);
    const int top = rect.top + by + offset;
    Content.PaintItems(state, ZRectT<int>(rect.left + frame, top, rect.right - frame, top + h - 1), inverted);
  }

  // A frame of the text colour at alpha ((text alpha + 1) * alpha) >> 8.
  static void PaintBorder(ZSTMLState& state, ZRectT<int> r, int bx, int by, int alpha, char inverted) {
    if (bx <= 0 && by <= 0) return;
    ZColor c = inverted ? Inverted(state.Color) : state.Color;
    c.A = ScaledAlpha(c.A, alpha);
    if (!c.A) return;
    ZDrawer& d = *state.Drawer;
    const ZColorOp::Enum op = ZColorOp::AlphaBlend;
    if (by > 0) {
      d.FillRectangle(ZRectT<int>(r.left, r.top, r.right, std::min(r.bottom, r.top + by - 1)), c, op);
      d.FillRectangle(ZRectT<int>(r.left, std::max(r.top + by, r.bottom - by + 1), r.right, r.bottom), c, op);
    }
    if (bx > 0) {
      const int top = r.top + std::max(by, 0), bottom = r.bottom - std::max(by, 0);
      d.FillRectangle(ZRectT<int>(r.left, top, std::min(r.right, r.left + bx - 1), bottom), c, op);
      d.FillRectangle(ZRectT<int>(std::max(r.left + bx, r.right - bx + 1), top, r.right, bottom), c, op);
    }
  }
};

// A table row: cells side by side.
class ZSTMLRow : public ZSTMLItem {
public:
  std::vector<std::unique_ptr<ZSTMLCell>> Cells;
  char HasHeight = 0;
  ZSTMLSize Height;
  int Padding = 2;
  int CellSpaces = 2;
  int Border = 0;
  int BorderAlpha = 255;
  // The height the document is painted in; 0 while measuring alone.
  int Available = 0;

  void Prepare(ZSTMLState& state, ZVector2DT<int> size) override {
    Available = std::max(0, size.y);
    for (auto& c : Cells) c->Content.Prepare(state, size);
  }

  int Frame(ZSTMLState& state) const {
    return Clamp(static_cast<long long>(state.Drawer->ConvertStandardX(Padding)) + state.Drawer->ConvertStandardX(Border));
  }
  int Spaces() const { return Cells.empty() ? 0 : Clamp(static_cast<long long>(CellSpaces) * (long long)(Cells.size() - 1)); }

  // The cells' widths in a row of width; fixed marks the cells that claimed
  // theirs before the percentages (an autosize cell measures once).
  struct Widths {
    std::vector<int> Of;
    std::vector<char> Fixed;
  };
  Widths CellWidths(ZSTMLState& state, int width) {
    Widths w{std::vector<int>(Cells.size(), 0), std::vector<char>(Cells.size(), 0)};
    long long rest = static_cast<long long>(width) - 2LL * Frame(state) - Spaces();
    int percent = 0, zero = 0;
    for (size_t i = 0; i < Cells.size(); ++i) {
      const int fixed = Cells[i]->FixedWidth(state);
      if (fixed >= 0) {
        w.Of[i] = fixed;
        w.Fixed[i] = 1;
        rest -= fixed;
      } else if (Cells[i]->Percent() > 0) {
        percent += std::min(Cells[i]->Percent(), MaxExtent);
      } else {
        ++zero;
      }
    }
    rest = std::max(rest, 0LL);
    const long long share = zero ? std::max(0, 100 - percent) : 0;
    for (size_t i = 0; i < Cells.size(); ++i) {
      if (w.Fixed[i]) continue;
      const int p = Cells[i]->Percent();
      w.Of[i] = Clamp(p > 0 ? rest * p / 100 : rest * share / (100LL * zero));
    }
    return w;
  }

  int MinimalHeight(ZSTMLState& state) const {
    if (!HasHeight) return 0;
    if (Height.Type == ZSTMLSize::Percent) return Clamp(static_cast<long long>(Available) * Height.Value / 100);
    const int h = Clamp(Height.GetPixels(*state.Drawer, 0, Available));
    return Available > 0 ? std::min(h, Available) : h;
  }

  int ComputeMinimalHeight(ZSTMLState& state, int width, int* usedWidth) override {
    const Widths widths = CellWidths(state, width);
    int h = 0;
    long long used = 2LL * Frame(state) + Spaces();
    for (size_t i = 0; i < Cells.size(); ++i) {
      int u = 0;
      h = std::max(h, Cells[i]->ComputeMinimalHeight(state, widths.Of[i], &u));
      used += widths.Fixed[i] ? widths.Of[i] : u;
    }
    if (usedWidth) *usedWidth = Clamp(used);
    return Clamp(std::max(h, MinimalHeight(state)) + 2LL * BorderY(state));
  }
  int ComputeTotallyMinimalWidth(ZSTMLState& state) override {
    long long w = 2LL * Frame(state) + Spaces();
    for (auto& c : Cells) {
      const int fixed = c->FixedWidth(state);
      w += fixed >= 0 ? fixed : c->ComputeTotallyMinimalWidth(state);
    }
    return Clamp(w);
  }
  int ComputeTotallyMinimalHeight(ZSTMLState& state) override {
    int h = 0;
    for (auto& c : Cells) h = std::max(h, c->ComputeTotallyMinimalHeight(state));
    return Clamp(std::max(h, MinimalHeight(state)) + 2LL * BorderY(state));
  }
  void Paint(ZSTMLState& state, ZRectT<int> rect, char invert) override {
    const char inverted = PaintFill(state, rect, invert);
    const int by = BorderY(state);
    ZSTMLCell::PaintBorder(state, rect, Clamp(state.Drawer->ConvertStandardX(Border)), by, BorderAlpha, inverted);
    const std::vector<int> widths = CellWidths(state, rect.right - rect.left + 1).Of;
    long long x = rect.left + Frame(state);
    for (size_t i = 0; i < Cells.size(); ++i) {
      if (x > rect.right) break;
      if (widths[i] > 0)
        Cells[i]->Paint(state, ZRectT<int>(int(x), rect.top + by, int(std::min<long long>(x + widths[i] - 1, rect.right)), rect.bottom - by),
                        inverted);
      x += widths[i] + CellSpaces;
    }
  }

private:
  int BorderY(ZSTMLState& state) const { return Clamp(state.Drawer->ConvertStandardY(Border)); }
};

}  // namespace ZSTMLParts

// --- Sizes

void ZSTMLSize::ParseString(const ZStringT<60>& text) {
  Type = Length;
  Value = 0;
  if (text.IsEmpty()) return;
  if (text[0] >= u'0' && text[0] <= u'9') {
    Value = ZSTMLParts::LeadingNumber(text);
    if (text.SearchCST(ZStringT<60>("%"), 0) >= 0) Type = Percent;
    return;
  }
  Type = Metric;
  for (int i = 0; i < ZStyleMetrics::Count; ++i)
    if (ZSTMLParts::Is(text, ZStyleMetrics::Names[i])) {
      Value = i;
      return;
    }
}

int ZSTMLSize::GetPixels(ZDrawer& drawer, char horizontal, int whole) const {
  switch (Type) {
    case Percent: return ZSTMLParts::Clamp(static_cast<long long>(whole) * Value / 100);
    case Metric: return drawer.GetMetrics(ZStyleMetrics::Enum(Value));
    default: return horizontal ? drawer.ConvertStandardX(Value) : drawer.ConvertStandardY(Value);
  }
}

// --- Items

char ZSTMLItem::InvertRect(ZSTMLState& state, ZRectT<int> rect, char invert, int value, int alpha) {
  if (invert && value) {
    ZColor c = state.Color;
    c.A = ZSTMLParts::ScaledAlpha(c.A, alpha);
    if (c.A) state.Drawer->FillRectangle(rect, c, ZColorOp::AlphaBlend);
  }
  return invert;
}

char ZSTMLItem::PaintFill(ZSTMLState& state, ZRectT<int> rect, char invert) const {
  const char inverted = char((invert ? 1 : 0) ^ (Invert ? 1 : 0));
  ZColor c;
  if (FillAlpha) {
    c = state.Drawer->GetColor(ZStdColor::Text);
    c.A = uint8(((c.A + 1) * FillAlpha) / 256);
  } else {
    c = Fill;
  }
  if (c.A && rect.right >= rect.left && rect.bottom >= rect.top)
    state.Drawer->FillRectangle(rect, inverted ? ZSTMLParts::Inverted(c) : c, ZColorOp::AlphaBlend);
  return inverted;
}

int ZSTMLContainer::ComputeMinimalHeight(ZSTMLState& state, int width, int* usedWidth) {
  long long h = 0;
  int used = 0;
  for (auto& item : Items) {
    int u = 0;
    h += item->ComputeMinimalHeight(state, width, &u);
    used = std::max(used, u);
  }
  if (usedWidth) *usedWidth = used;
  return ZSTMLParts::Clamp(h);
}

int ZSTMLContainer::ComputeTotallyMinimalWidth(ZSTMLState& state) {
  int w = 0;
  for (auto& item : Items) w = std::max(w, item->ComputeTotallyMinimalWidth(state));
  return w;
}

int ZSTMLContainer::ComputeTotallyMinimalHeight(ZSTMLState& state) {
  long long h = 0;
  for (auto& item : Items) h += item->ComputeTotallyMinimalHeight(state);
  return ZSTMLParts::Clamp(h);
}

void ZSTMLContainer::Prepare(ZSTMLState& state, ZVector2DT<int> size) {
  for (auto& item : Items) item->Prepare(state, size);
}

void ZSTMLContainer::PaintItems(ZSTMLState& state, ZRectT<int> rect, char invert) {
  const int width = rect.right - rect.left + 1;
  if (width <= 0) return;
  long long top = rect.top;
  for (auto& item : Items) {
    if (top > rect.bottom) break;
    const int h = item->ComputeMinimalHeight(state, width, nullptr);
    if (h > 0) item->Paint(state, ZRectT<int>(rect.left, int(top), rect.right, int(top + h - 1)), invert);
    top += h;
  }
}

// --- Parsing

class ZSTML::Builder : public ZMLParser<ZAttribute, ZXmlItem::AttributeList> {
public:
  explicit Builder(ZSTML& document) : Document(document) { Containers.push_back(&document); }

  bool ProcessTag(ZStringT<60> name, ZXmlItem::AttributeList& list, char closing) override {
    ZSTMLParts::Attributes attributes;
    for (ZAttribute* a = list.GetFirst(); a; a = a->GetNext())
      attributes.emplace_back(a->Name.GetString(), a->Value.GetString());
    if (Declaring) {
      if (closing && ZSTMLParts::Is(name, "tagset")) {
        Declaring = 0;
      } else if (!closing) {
        Document.mTagSets.back().Tags.push_back({name, attributes});
      }
      return false;
    }
    if (!closing && ZSTMLParts::Is(name, "tagset")) {
      const ZStringT<60>* n = ZSTMLParts::Find(attributes, "name");
      Document.mTagSets.push_back({n ? *n : ZStringT<60>(), {}});
      Declaring = 1;
      return false;
    }
    for (const TagSet& set : Document.mTagSets)
      if (!set.Name.IsEmpty() && name.Compare(set.Name) == 0) {
        // A set stands for its tags; they open in order and close in reverse.
        if (!closing)
          for (const TagSet::Tag& tag : set.Tags) Tag(tag.Name, tag.Attributes, 0);
        else
          for (auto t = set.Tags.rbegin(); t != set.Tags.rend(); ++t) Tag(t->Name, {}, 1);
        return false;
      }
    Tag(name, attributes, closing);
    return false;
  }

  bool ProcessText(ZStringT<60> text) override {
    if (Declaring) return false;
    ZSTMLParts::ZSTMLParagraph::Piece piece;
    piece.Text = text;
    Paragraph().Pieces.push_back(piece);
    Stamp(Paragraph().Pieces.back());
    return false;
  }

private:
  void Tag(const ZStringT<60>& name, const ZSTMLParts::Attributes& attributes, char closing) {
    if (ZSTMLParts::Is(name, "p")) {
      if (!closing) Current = nullptr;
    } else if (ZSTMLParts::Is(name, "b")) {
      Push(Bold, closing, 1);
    } else if (ZSTMLParts::Is(name, "alpha")) {
      const ZStringT<60>* v = ZSTMLParts::Find(attributes, "value");
      Push(Alpha, closing, v ? std::min(ZSTMLParts::LeadingNumber(*v), 255) : 255);
    } else if (ZSTMLParts::Is(name, "center") || ZSTMLParts::Is(name, "left")) {
      Push(Align, closing, ZSTMLParts::Is(name, "center") ? 1 : 0);
    } else if (ZSTMLParts::Is(name, "tr")) {
      Current = nullptr;
      if (closing) {
        CloseRow();
        return;
      }
      CloseRow();
      auto row = std::make_unique<ZSTMLParts::ZSTMLRow>();
      ZSTMLParts::ReadItemAttributes(*row, attributes);
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "height")) {
        row->HasHeight = 1;
        row->Height.ParseString(*v);
      }
      row->Padding = ZSTMLParts::Decimal(attributes, "padding", row->Padding);
      row->CellSpaces = ZSTMLParts::Decimal(attributes, "cellspaces", row->CellSpaces);
      row->Border = ZSTMLParts::Decimal(attributes, "border", row->Border);
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "borderalpha")) row->BorderAlpha = ZSTMLParts::HexNumber(*v);
      Row = row.get();
      Containers.back()->Items.push_back(std::move(row));
    } else if (ZSTMLParts::Is(name, "td")) {
      Current = nullptr;
      if (closing) {
        if (Containers.size() > RowDepth && Cell) Containers.pop_back();
        Cell = nullptr;
        return;
      }
      if (!Row) return;
      if (Cell && Containers.size() > RowDepth) Containers.pop_back();
      auto cell = std::make_unique<ZSTMLParts::ZSTMLCell>();
      ZSTMLParts::ReadItemAttributes(*cell, attributes);
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "width")) {
        cell->HasWidth = 1;
        cell->Width.ParseString(*v);
      }
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "valign")) cell->VAlign = ZSTMLParts::LayoutKeyword<ZVerticalObjectLayout>(*v);
      cell->Padding = ZSTMLParts::Decimal(attributes, "padding", cell->Padding);
      cell->AutoSize = ZSTMLParts::Decimal(attributes, "autosize", 0) ? 1 : 0;
      cell->Border = ZSTMLParts::Decimal(attributes, "border", cell->Border);
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "borderalpha")) cell->BorderAlpha = ZSTMLParts::HexNumber(*v);
      Cell = cell.get();
      RowDepth = Containers.size();
      Containers.push_back(&cell->Content);
      Row->Cells.push_back(std::move(cell));
    } else if (ZSTMLParts::Is(name, "hline")) {
      if (closing) return;
      Current = nullptr;
      auto line = std::make_unique<ZSTMLParts::ZSTMLLine>();
      ZSTMLParts::ReadItemAttributes(*line, attributes);
      line->Size = ZSTMLParts::Decimal(attributes, "size", line->Size);
      line->HSpace = ZSTMLParts::Decimal(attributes, "hspace", 0);
      line->VSpace = ZSTMLParts::Decimal(attributes, "vspace", 0);
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "color")) line->Color = ZStdColor::ParseString(*v);
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "alpha")) line->Alpha = std::min(ZSTMLParts::LeadingNumber(*v), 255);
      Containers.back()->Items.push_back(std::move(line));
    } else if (ZSTMLParts::Is(name, "img")) {
      if (closing) return;
      ZSTMLParts::ZSTMLParagraph::Piece piece;
      piece.IsImage = 1;
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "icon")) piece.Icon = ZStdIcon::ParseString(*v);
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "width")) {
        piece.HasWidth = 1;
        piece.Width.ParseString(*v);
      }
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "height")) {
        piece.HasHeight = 1;
        piece.Height.ParseString(*v);
      }
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "align")) piece.Align = ZSTMLParts::LayoutKeyword<ZHorizontalObjectLayout>(*v);
      if (const ZStringT<60>* v = ZSTMLParts::Find(attributes, "valign")) piece.VAlign = ZSTMLParts::LayoutKeyword<ZVerticalObjectLayout>(*v);
      Paragraph().Pieces.push_back(piece);
      Stamp(Paragraph().Pieces.back());
    }
    // Other tags are not this document's to show.
  }

  // Opening pushes, closing pops; the bottom entry stays.
  static void Push(std::vector<int>& stack, char closing, int value) {
    if (closing) {
      if (stack.size() > 1) stack.pop_back();
    } else {
      stack.push_back(value);
    }
  }

  void CloseRow() {
    if (Cell && Containers.size() > RowDepth) Containers.pop_back();
    Cell = nullptr;
    Row = nullptr;
  }

  ZSTMLParts::ZSTMLParagraph& Paragraph() {
    if (!Current) {
      auto p = std::make_unique<ZSTMLParts::ZSTMLParagraph>();
      p->Alignment = char(Align.back());
      p->OneLine = Document.OneLine;
      Current = p.get();
      Containers.back()->Items.push_back(std::move(p));
    }
    return *Current;
  }

  void Stamp(ZSTMLParts::ZSTMLParagraph::Piece& piece) const {
    piece.Bold = char(Bold.back());
    piece.Alpha = uint8(Alpha.back());
  }

  ZSTML& Document;
  std::vector<ZSTMLContainer*> Containers;
  ZSTMLParts::ZSTMLParagraph* Current = nullptr;
  ZSTMLParts::ZSTMLRow* Row = nullptr;
  ZSTMLParts::ZSTMLCell* Cell = nullptr;
  size_t RowDepth = 0;
  char Declaring = 0;

public:
  std::vector<int> Bold{0};
  std::vector<int> Alpha{255};
  std::vector<int> Align{0};
};

// --- The document

ZSTML::ZSTML() = default;

ZSTML::ZSTML(const ZSTML& other) : ZSTMLContainer(), OneLine(other.OneLine) {
  try {
    Load(other.mText);
  } catch (const ZException&) {
    // The copy keeps what the original kept: the items before the fault.
  }
}

ZSTML::~ZSTML() = default;

void ZSTML::InitializeState() { mTagSets.clear(); }

void ZSTML::Load(const ZStringT<60>& text) {
  mText = text;
  Items.clear();
  InitializeState();
  ZWordParser parser;
  parser.SetText(text);
  Builder builder(*this);
  builder.Process(parser);
}

namespace {
ZSTMLState MakeState(ZSTML& document, ZDrawer& drawer, ZStdFont::Enum font) {
  ZSTMLState state;
  state.Document = &document;
  state.Drawer = &drawer;
  state.Font = font == ZStdFont::Enum(-1) ? ZStdFont::Normal : font;
  state.Color = drawer.GetColor(ZStdColor::Text);
  return state;
}
}  // namespace

void ZSTML::Paint(ZDrawer& drawer, ZRectT<int> rect, char invert, ZStdFont::Enum font, ZColor colour) {
  ZSTMLState state = MakeState(*this, drawer, font);
  if (colour.A) state.Color = colour;
  Prepare(state, ZVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1));
  const char inverted = ZSTMLItem::InvertRect(state, rect, invert, 0, 255);
  PaintItems(state, rect, inverted);
  // Measuring alone knows no available height.
  Prepare(state, ZVector2DT<int>(0, 0));
}

int ZSTML::GetWidth(ZDrawer& drawer, int height, ZStdFont::Enum font) {
  if (Items.empty()) return 0;
  ZSTMLState state = MakeState(*this, drawer, font);
  int lo = ComputeTotallyMinimalWidth(state);
  int hi = 0;
  ComputeMinimalHeight(state, INT_MAX, &hi);
  if (hi - lo <= 1) return hi;
  while (hi - lo > 1) {
    const int m = lo + (hi - lo) / 2;
    if (ComputeMinimalHeight(state, m, nullptr) > height)
      lo = m;
    else
      hi = m;
  }
  return hi;
}

int ZSTML::GetTotallyMinimalHeight(ZDrawer& drawer, ZStdFont::Enum font) {
  ZSTMLState state = MakeState(*this, drawer, font);
  return ComputeTotallyMinimalHeight(state);
}

int ZSTML::GetTotallyMinimalWidth(ZDrawer& drawer, ZStdFont::Enum font) {
  ZSTMLState state = MakeState(*this, drawer, font);
  return ComputeTotallyMinimalWidth(state);
}

int ZSTML::GetMinimalHeight(ZDrawer& drawer, int width, int* usedWidth, ZStdFont::Enum font) {
  ZSTMLState state = MakeState(*this, drawer, font);
  return ComputeMinimalHeight(state, width, usedWidth);
}

// --- Menu rows

namespace {

// The text escaped and, on request, bold; the icon's image tag.
ZStringT<60> ZMenuSTMLText(const ZStringT<60>& text, char bold) {
  const ZStringT<60> escaped = ZEscapeConvertor::ConvertToXML(text);
  if (!bold) return escaped;
  ZStringT<60> wrapped("<b>");
  wrapped << escaped << ZStringT<60>("</b>");
  return wrapped;
}

ZStringT<60> ZMenuSTMLIcon(ZStdIcon::Enum icon) {
  if (int(icon) < 0 || int(icon) >= ZStdIcon::Count) return ZStringT<60>();
  return ZStringFormatter(ZStringT<60>("<img icon={0} align=center valign=center>"))
      .arg(ZStringT<60>(ZStdIcon::Names[icon]))
      .GetString();
}

}  // namespace

ZStringT<60> ZSTML::GetMenuSTML(ZStringT<60> text, const ZStringT<60>& description, ZStdIcon::Enum icon, char bold) {
  return ZStringFormatter(ZStringT<60>(
                              "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
                              "fillalpha=50 padding=3><center>{0}</center></td><td valign=center autosize=1><left><b>{1}"
                              "</b><p><alpha value=128>{2}</td></tr>"))
      .arg(ZMenuSTMLIcon(icon))
      .arg(ZMenuSTMLText(text, bold))
      .arg(description)
      .GetString();
}

ZStringT<60> ZSTML::GetMenuSTML(ZStringT<60> text, ZStdIcon::Enum icon, char bold) {
  return ZStringFormatter(ZStringT<60>(
                              "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
                              "fillalpha=50 padding=3><center>{0}</center></td><td valign=center><left>{1}</td></tr>"))
      .arg(ZMenuSTMLIcon(icon))
      .arg(ZMenuSTMLText(text, bold))
      .GetString();
}
