// Layout and painting of styled-text items: highlights, containers,
// paragraphs through the text layout engine, objects and table rows.
// Lengths are added and multiplied in 64 bits and saturated into int, as
// mark-up may give any number.
#include <algorithm>
#include <climits>
#include <cmath>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"
#include "graphics/ZOrientation.h"
#include "gui/stml/ZSTML.h"

namespace {

int ZSTMLSat(long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Toward zero, NaN as 0, saturated.
long long ZSTMLTrunc(double v) {
  if (!(v == v)) return 0;
  return (long long)std::clamp(v, -4.0e18, 4.0e18);
}

ZColor ZSTMLAlphaTimes(ZColor c, int a) {
  c.A = uint8(((c.A + 1) * a) >> 8);
  return c;
}

ZColor ZSTMLInverted(ZColor c) { return ZColor(uint8(255 - c.R), uint8(255 - c.G), uint8(255 - c.B), c.A); }

int ZSTMLBrightest(ZColor c) { return std::max<int>(c.R, std::max<int>(c.G, c.B)); }

// Bright colours to black, dark ones to their hue at full brightness.
ZColor ZSTMLContrast(ZColor c) {
  const int m = ZSTMLBrightest(c);
  if (m == 0) return ZColor(255, 255, 255, c.A);
  const int t = m >= 128 ? 0 : 255;
  return ZColor(uint8(c.R * t / m), uint8(c.G * t / m), uint8(c.B * t / m), c.A);
}

// Slightly darker (bright colours) or lighter toward the middle row.
void ZSTMLBevel(ZDrawer& drawer, ZRectT<int> r, ZColor c) {
  if (r.right < r.left || r.bottom < r.top) return;
  const int m = ZSTMLBrightest(c);
  const int k = m >= 128 ? m - 16 : m + 16;
  const ZColor c2 = m == 0 ? ZColor(16, 16, 16, c.A)
                           : ZColor(uint8(c.R * k / m), uint8(c.G * k / m), uint8(c.B * k / m), c.A);
  const int mid = int((static_cast<long long>(r.top) + r.bottom) / 2);
  drawer.FillRectangleGradient(ZRectT<int>(r.left, r.top, r.right, mid), c, c2, ZOrientation::Vertical,
                               ZColorOp::AlphaBlend);
  if (mid < r.bottom)
    drawer.FillRectangleGradient(ZRectT<int>(r.left, mid + 1, r.right, r.bottom), c2, c, ZOrientation::Vertical,
                                 ZColorOp::AlphaBlend);
}

ZColor ZSTMLTextColor(ZDrawer& drawer, char inverted) {
  const ZColor c = drawer.GetColor(ZStdColor::Text);
  return inverted ? ZSTMLInverted(c) : c;
}

int ZSTMLLineHeight(ZFont* font) { return font && font->Processor ? font->Processor->LineHeight : 0; }

ZSet<char> ZSTMLEngineFlags(uint8 flags) { return ZSet<char>(char(flags & 0x13)); }

// The pixels an object or row wants of available, or -1 when its size
// asks nothing.
long long ZSTMLWanted(ZDrawer& drawer, const ZSTMLSize& size, long long available, char horizontal) {
  if (size.Value == 0 && size.Kind != ZSTMLSize::StyleMetric) return -1;
  switch (size.Kind) {
    case ZSTMLSize::StyleMetric: return std::min<long long>(available, drawer.GetMetrics(ZStyleMetrics::Enum(size.Metric)));
    case ZSTMLSize::Percent: return static_cast<long long>(size.Value) * available / 100;
    default:
      return std::min<long long>(available,
                                 horizontal ? drawer.ConvertStandardX(size.Value) : drawer.ConvertStandardY(size.Value));
  }
}

}  // namespace

int ZSTMLSize::GetFixed(ZDrawer& drawer, char horizontal) const {
  switch (Kind) {
    case StyleMetric: return drawer.GetMetrics(ZStyleMetrics::Enum(Metric));
    case Pixels: return horizontal ? drawer.ConvertStandardX(Value) : drawer.ConvertStandardY(Value);
    default: return 0;
  }
}

// --- Items ------------------------------------------------------------------------------

int ZSTMLItem::Prepare(ZSTMLState&, ZVector2DT<int>) {
  Height = 0;
  return 0;
}
int ZSTMLItem::ComputeMinimalHeight(ZSTMLState&, int, int&) { return 0; }
int ZSTMLItem::ComputeTotallyMinimalWidth(ZSTMLState&) { return 0; }
int ZSTMLItem::ComputeTotallyMinimalHeight(ZSTMLState&) { return 0; }
void ZSTMLItem::Paint(ZSTMLState&, ZRectT<int>, char) {}

char ZSTMLItem::InvertRect(ZSTMLState& state, ZRectT<int> rect, char inverted, int border, unsigned char borderAlpha) {
  ZDrawer& drawer = *state.Drawer;
  if (Invert) {
    ZSTMLBevel(drawer, rect, ZSTMLAlphaTimes(ZSTMLTextColor(drawer, inverted), 255));
    return char(inverted ? 0 : 1);
  }
  if (border > 0) {
    const ZColor c = ZSTMLAlphaTimes(ZSTMLTextColor(drawer, inverted), borderAlpha);
    // Outlines stop once nothing is left inside them.
    for (int i = 0; i < border && rect.right >= rect.left && rect.bottom >= rect.top; ++i) {
      drawer.Rectangle(rect, c, ZColorOp::AlphaBlend);
      rect = ZRectT<int>(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    }
  }
  if (FillAlpha) {
    ZSTMLBevel(drawer, rect, ZSTMLAlphaTimes(ZSTMLTextColor(drawer, inverted), FillAlpha));
    return inverted;
  }
  if (Fill.A) {
    ZSTMLBevel(drawer, rect, inverted ? ZSTMLContrast(Fill) : Fill);
    return 0;
  }
  return inverted;
}

// --- Containers -------------------------------------------------------------------------

int ZSTMLContainer::Prepare(ZSTMLState& state, ZVector2DT<int> size) {
  long long sum = 0;
  for (auto& item : Items) sum += item->Prepare(state, ZVector2DT<int>(size.x, ZSTMLSat(size.y - sum)));
  Height = ZSTMLSat(std::min<long long>(size.y, sum));
  return Height;
}

int ZSTMLContainer::ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth) {
  long long sum = 0;
  int used = 0;
  for (auto& item : Items) {
    int u = 0;
    sum += item->ComputeMinimalHeight(state, width, u);
    used = std::max(used, u);
  }
  usedWidth = used;
  return ZSTMLSat(sum);
}

int ZSTMLContainer::ComputeTotallyMinimalWidth(ZSTMLState& state) {
  int w = 0;
  for (auto& item : Items) w = std::max(w, item->ComputeTotallyMinimalWidth(state));
  return w;
}

int ZSTMLContainer::ComputeTotallyMinimalHeight(ZSTMLState& state) {
  long long sum = 0;
  for (auto& item : Items) sum += item->ComputeTotallyMinimalHeight(state);
  return ZSTMLSat(sum);
}

void ZSTMLContainer::Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) {
  const char inv = InvertRect(state, rect, inverted, 0, 255);
  PaintItems(state, rect.left, rect.right, rect.top, rect.bottom, inv);
}

void ZSTMLContainer::PaintItems(ZSTMLState& state, int left, int right, long long top, int bottom, char inverted) {
  long long y = top;
  for (auto& item : Items) {
    // Items below the rectangle are not painted.
    if (y > bottom) break;
    const int h = item->Height;
    if (h > 0) item->Paint(state, ZRectT<int>(left, int(y), right, ZSTMLSat(y + h - 1)), inverted);
    y += std::max(h, 0);
  }
}

bool ZSTMLContainer::IsPlastic() const {
  for (const auto& item : Items)
    if (item->IsPlastic()) return true;
  return false;
}

// --- Paragraphs -------------------------------------------------------------------------

ZSTMLParagraph::ZSTMLParagraphDataSource::ZSTMLParagraphDataSource(ZSTMLParagraph& paragraph, ZSTMLState& state)
    : Paragraph(paragraph), State(state) {
  FillState();
}

void ZSTMLParagraph::ZSTMLParagraphDataSource::FillState() {
  const ZSTMLWord& w = Paragraph.Words[size_t(Word)];
  Current = &w;
  Inverse = w.Inverse;
  if (w.Object) return;
  ZDrawer& drawer = *State.Drawer;
  const ZColor base = w.StdColor == -1 ? State.Color : drawer.GetColor(ZStdColor::Enum(w.StdColor));
  Color = ZSTMLAlphaTimes(base, w.Alpha);
  if (w.Color.A) {
    // A custom colour keeps its hue and takes the brightness of the
    // standard colour it replaces.
    const ZColor c = ZSTMLAlphaTimes(drawer.AdjustColor(w.Color), w.Alpha);
    const int b = ZSTMLBrightest(Color), m = ZSTMLBrightest(c);
    if (m == 0)
      Color = ZColor(uint8(b), uint8(b), uint8(b), c.A);
    else
      Color = ZColor(uint8(c.R * b / m), uint8(c.G * b / m), uint8(c.B * b / m), c.A);
  }
  Font = drawer.GetFont(ZStdFont::Enum(w.Font == -1 ? int32(State.Font) : w.Font));
}

char ZSTMLParagraph::ZSTMLParagraphDataSource::IsFinished() {
  if (Character < Current->Text.GetLength()) return 0;
  const std::vector<ZSTMLWord>& words = Paragraph.Words;
  for (size_t k = size_t(Word) + 1; k < words.size(); ++k)
    if (!words[k].Text.IsEmpty()) {
      Word = int(k);
      Character = 0;
      FillState();
      return 0;
    }
  Character = INT_MAX;
  return 1;
}

char ZSTMLParagraph::ZSTMLParagraphDataSource::IsCharacter() { return Current->Object ? 0 : 1; }

ZFont* ZSTMLParagraph::ZSTMLParagraphDataSource::GetNextCharacter(ZChar* code) {
  const ZStringT<60>& text = Current->Text;
  ElementWord = Word;
  ElementColor = Color;
  ElementInverse = Inverse;
  if (Character >= text.GetLength()) {
    *code = 0;
    return nullptr;
  }
  *code = text[Character++];
  return Font;
}

ZVector2DT<int> ZSTMLParagraph::ZSTMLParagraphDataSource::GetNextObjectSize() {
  ElementWord = Word;
  ElementInverse = Inverse;
  ++Character;
  ZSTMLObject* object = Current->Object.get();
  return object ? object->GetObjectSize(State) : ZVector2DT<int>(0, 0);
}

void ZSTMLParagraph::ZSTMLParagraphDataSource::SeekToCharacter(int index) {
  // The first word whose end the index does not pass (the last word at
  // most), found from the word of the last seek: the layout seeks near
  // where it was, so a paragraph of many words is not walked from its start
  // for every line.
  const std::vector<ZSTMLWord>& words = Paragraph.Words;
  const int position = std::max(index, 0);
  size_t k = size_t(SeekWord);
  int start = SeekStart;
  while (k > 0 && position <= start) {
    --k;
    start -= words[k].Text.GetLength();
  }
  while (k + 1 < words.size() && position - start > words[k].Text.GetLength()) {
    start += words[k].Text.GetLength();
    ++k;
  }
  SeekWord = int(k);
  SeekStart = start;
  Word = int(k);
  Character = position - start;
  FillState();
}

int ZSTMLParagraph::GetEmptyHeight(ZSTMLState& state) {
  return ZSTMLLineHeight(state.Drawer->GetFont(ZStdFont::Enum(Words[0].Font)));
}

int ZSTMLParagraph::Prepare(ZSTMLState& state, ZVector2DT<int> size) {
  ZSTMLParagraphDataSource source(*this, state);
  const int w = std::max(size.x, 0);
  Measured = ZRenderingDrawer::Measure(source, w, ZSTMLEngineFlags(Flags));
  MeasuredWidth = w;
  MeasuredPass = state.Pass;
  Height = Measured.TextHeight ? Measured.TextHeight : GetEmptyHeight(state);
  return Height;
}

int ZSTMLParagraph::ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth) {
  ZSTMLParagraphDataSource source(*this, state);
  int used = 0;
  const int h = ZRenderingDrawer::ComputeMinimalHeight(source, std::max(width, 0), &used, ZSTMLEngineFlags(Flags));
  usedWidth = used;
  return h ? h : GetEmptyHeight(state);
}

int ZSTMLParagraph::ComputeTotallyMinimalWidth(ZSTMLState& state) {
  ZSTMLParagraphDataSource source(*this, state);
  return ZRenderingDrawer::ComputeTotallyMinimalWidth(source, ZSTMLEngineFlags(Flags));
}

int ZSTMLParagraph::ComputeTotallyMinimalHeight(ZSTMLState& state) {
  int h = 0;
  for (const ZSTMLWord& w : Words) h = std::max(h, ZSTMLLineHeight(state.Drawer->GetFont(ZStdFont::Enum(w.Font))));
  return h ? h : GetEmptyHeight(state);
}

void ZSTMLParagraph::Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) {
  ZDrawer& drawer = *state.Drawer;
  ZSTMLParagraphDataSource source(*this, state);
  const bool measured = state.Pass && MeasuredPass == state.Pass &&
                        static_cast<long long>(rect.right) - rect.left + 1 == MeasuredWidth;
  ZRenderingDrawer engine = measured ? ZRenderingDrawer(rect, source, ZSTMLEngineFlags(Flags), Measured)
                                     : ZRenderingDrawer(rect, source, ZSTMLEngineFlags(Flags));
  const ZColor box = ZSTMLTextColor(drawer, inverted);
  const char inv = InvertRect(state, rect, inverted, 0, 255);
  ZRenderingNextParams element;
  element.Cell = ZRectT<int>(0, 0, -1, -1);
  while (engine.GetNext(element)) {
    const bool inverse = source.ElementInverse;
    if (inverse) drawer.FillRectangle(element.Cell, box, ZColorOp::AlphaBlend);
    if (element.Mask) {
      const ZColor c = inverse != (inv != 0) ? ZSTMLContrast(source.ElementColor) : source.ElementColor;
      ZAlphaMask& mask = *element.Mask;
      drawer.AlphaMask(ZRectT<int>(element.X, element.Y, element.X + mask.GetWidth() - 1, element.Y + mask.GetHeight() - 1),
                       mask, ZVector2DT<int>(0, 0), c, ZColorOp::AlphaBlend);
    } else if (element.IsObject) {
      if (ZSTMLObject* object = Words[size_t(source.ElementWord)].Object.get())
        object->Paint(state, element.Cell, char((inverse ? 1 : 0) ^ (inv ? 1 : 0)));
    }
  }
}

// --- Objects ----------------------------------------------------------------------------

ZVector2DT<int> ZSTMLObject::GetObjectSize(ZSTMLState&) { return ZVector2DT<int>(1, 1); }

int ZSTMLObject::Prepare(ZSTMLState& state, ZVector2DT<int>) {
  int h = GetObjectSize(state).y;
  if (HeightSize.Kind != ZSTMLSize::Percent) h = std::max(h, HeightSize.GetFixed(*state.Drawer, 0));
  Height = h;
  return h;
}

int ZSTMLObject::ComputeMinimalHeight(ZSTMLState& state, int, int& usedWidth) {
  const ZVector2DT<int> size = GetObjectSize(state);
  usedWidth = size.x;
  return size.y;
}

int ZSTMLObject::ComputeTotallyMinimalWidth(ZSTMLState& state) { return GetObjectSize(state).x; }
int ZSTMLObject::ComputeTotallyMinimalHeight(ZSTMLState& state) { return GetObjectSize(state).y; }

ZRectT<int> ZSTMLObject::GetBox(ZSTMLState& state, ZRectT<int> rect) {
  ZDrawer& drawer = *state.Drawer;
  const ZVector2DT<int> natural = GetObjectSize(state);
  const long long A = static_cast<long long>(rect.right) - rect.left + 1;
  const long long B = static_cast<long long>(rect.bottom) - rect.top + 1;
  const long long W = std::max<long long>(natural.x, ZSTMLWanted(drawer, Width, A, 1));
  const long long H = std::max<long long>(natural.y, ZSTMLWanted(drawer, HeightSize, B, 0));
  auto place = [](int low, int high, long long extent, long long size, int layout) -> long long {
    if (size >= extent) return low;
    if (layout == 2) return static_cast<long long>(high) + 1 - size;
    if (layout == 1) return (static_cast<long long>(high) + 1 + low - size) / 2;
    return low;
  };
  const long long x = place(rect.left, rect.right, A, W, HorizontalLayout);
  const long long y = place(rect.top, rect.bottom, B, H, VerticalLayout);
  return ZRectT<int>(ZSTMLSat(std::max<long long>(rect.left, x)), ZSTMLSat(std::max<long long>(rect.top, y)),
                     ZSTMLSat(std::min<long long>(rect.right, x + W - 1)),
                     ZSTMLSat(std::min<long long>(rect.bottom, y + H - 1)));
}

void ZSTMLObject::Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) {
  const ZRectT<int> box = GetBox(state, rect);
  if (box.right < box.left || box.bottom < box.top) return;
  PaintObject(state, box, inverted);
}

namespace {

struct ZSTMLImageSource {
  ZBitmap* Bitmap = nullptr;
  ZAlphaMask* Mask = nullptr;
};

ZSTMLImageSource ZSTMLImageOf(ZSTMLState& state, int32 kind, int32 id) {
  ZSTMLImageSource s;
  ZDrawer& drawer = *state.Drawer;
  if (kind == ZSTMLImage::FromBitmap) {
    if (id >= 0 && id < ZStdBitmap::Count) s.Bitmap = drawer.GetBitmap(ZStdBitmap::Enum(id));
  } else if (kind == ZSTMLImage::FromIcon) {
    if (id >= 0 && id < ZStdIcon::Count) s.Mask = drawer.GetIcon(ZStdIcon::Enum(id));
  } else if (kind == ZSTMLImage::FromTable && state.Document) {
    if (const ZSTML::Image* entry = state.Document->Images.Find(uint32(id))) {
      s.Bitmap = entry->Bitmap;
      if (!s.Bitmap) s.Mask = entry->Mask;
    }
  }
  return s;
}

}  // namespace

ZVector2DT<int> ZSTMLImage::GetObjectSize(ZSTMLState& state) {
  const ZSTMLImageSource s = ZSTMLImageOf(state, SourceKind, Id);
  const ZBaseBitmap* image = s.Bitmap ? static_cast<ZBaseBitmap*>(s.Bitmap) : s.Mask;
  if (!image) return ZVector2DT<int>(0, 0);
  if (SourceKind == FromTable && (image->Flags & ZBaseBitmap::FlagStandardSize)) {
    const int scale = std::max<int>(image->PixelScale, 1);
    return ZVector2DT<int>(state.Drawer->ConvertStandardX(image->GetWidth()) / scale,
                           state.Drawer->ConvertStandardY(image->GetHeight()) / scale);
  }
  return image->Size;
}

void ZSTMLImage::PaintObject(ZSTMLState& state, ZRectT<int> box, char inverted) {
  ZDrawer& drawer = *state.Drawer;
  const ZSTMLImageSource s = ZSTMLImageOf(state, SourceKind, Id);
  if (s.Bitmap) {
    if (s.Bitmap->GetWidth() < 1 || s.Bitmap->GetHeight() < 1) return;
    drawer.StretchBlt(box, *s.Bitmap, ZRectT<int>(0, 0, s.Bitmap->GetWidth() - 1, s.Bitmap->GetHeight() - 1),
                      drawer.GetColor(ZStdColor::Shape).A, ZColorOp::AlphaBlend);
  } else if (s.Mask) {
    const ZColor c = inverted ? ZSTMLContrast(state.Color) : state.Color;
    drawer.AlignedBlt(box, *s.Mask, ZRectT<int>(0, 0, s.Mask->GetWidth() - 1, s.Mask->GetHeight() - 1),
                      ZSet<unsigned char>(0), c, ZColorOp::AlphaBlend, ZVector2DT<int>(-1, -1));
  }
}

ZVector2DT<int> ZSTMLLine::GetObjectSize(ZSTMLState&) {
  return ZVector2DT<int>(ZSTMLSat(2LL * HorizontalSpace + 1), ZSTMLSat(2LL * VerticalSpace + Thickness));
}

void ZSTMLLine::PaintObject(ZSTMLState& state, ZRectT<int> box, char inverted) {
  ZDrawer& drawer = *state.Drawer;
  ZColor c = ZSTMLAlphaTimes(drawer.GetColor(ZStdColor::Enum(std::clamp<int32>(Color, 0, ZStdColor::Count - 1))), Alpha);
  if (c.A == 0) return;
  if (inverted) c = ZSTMLInverted(c);
  const long long y = (static_cast<long long>(box.top) + box.bottom - Thickness + 1) / 2;
  drawer.FillRectangle(ZRectT<int>(ZSTMLSat(static_cast<long long>(box.left) + HorizontalSpace), ZSTMLSat(y),
                                   ZSTMLSat(static_cast<long long>(box.right) - HorizontalSpace),
                                   ZSTMLSat(y + Thickness - 1)),
                       c, ZColorOp::AlphaBlend);
}

void ZSTMLRectangle::PaintObject(ZSTMLState& state, ZRectT<int> box, char) {
  ZDrawer& drawer = *state.Drawer;
  if (BorderColor.A) {
    drawer.Rectangle(box, drawer.AdjustColor(BorderColor), ZColorOp::AlphaBlend);
    box = ZRectT<int>(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
  }
  if (Color.A && box.right >= box.left && box.bottom >= box.top)
    drawer.FillRectangle(box, drawer.AdjustColor(Color), ZColorOp::AlphaBlend);
}

void ZSTMLIndicator::PaintObject(ZSTMLState& state, ZRectT<int> box, char) {
  ZDrawer& drawer = *state.Drawer;
  const double W = double(box.right) - box.left;
  const double S = Max - Min;
  // Without a range there is no place for the bar and the marker.
  const bool ranged = S != 0 && std::isfinite(S);
  const long long mx = ranged ? box.left + ZSTMLTrunc((Middle - Min) * W / S) : 0;
  if (ranged && BarColor.A) {
    double v = std::min(Value, Max);
    v = std::max(v, Min);
    const long long vx = box.left + ZSTMLTrunc((v - Min) * W / S);
    const int top = std::min(box.top + 1, box.bottom - 1), bottom = std::max(box.top + 1, box.bottom - 1);
    ZSTMLBevel(drawer, ZRectT<int>(ZSTMLSat(std::min(mx, vx)), top, ZSTMLSat(std::max(mx, vx)), bottom), BarColor);
  }
  if (BorderColor.A) {
    const ZColor c = drawer.AdjustColor(BorderColor);
    drawer.Rectangle(ZRectT<int>(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), c, ZColorOp::AlphaBlend);
    if (ranged)
      drawer.FillRectangle(ZRectT<int>(ZSTMLSat(mx - 1), box.top + 2, ZSTMLSat(mx + 1), box.bottom - 2), c,
                           ZColorOp::AlphaBlend);
  }
}

// --- Tables -----------------------------------------------------------------------------

namespace {

// Padding and border, both converted horizontally (for either direction).
int ZSTMLFrame(ZSTMLState& state, int16 padding, int16 border) {
  return ZSTMLSat(static_cast<long long>(state.Drawer->ConvertStandardX(padding)) + state.Drawer->ConvertStandardX(border));
}

}  // namespace

int ZSTMLTableCell::GetFrame(ZSTMLState& state) { return ZSTMLFrame(state, Padding, Border); }
int ZSTMLTableRow::GetFrame(ZSTMLState& state) { return ZSTMLFrame(state, Padding, Border); }

int ZSTMLTableRow::GetConstantWidthCellSum(ZSTMLState& state) {
  long long sum = 0, shares = 0;
  int unset = 0;
  for (auto& cell : Cells) {
    const long long frame = 2LL * cell->GetFrame(state);
    if (cell->AutoSize) {
      int used = 0;
      cell->ComputeMinimalHeight(state, INT_MAX, used);
      cell->ComputedWidth = std::max(ZSTMLSat(used + frame), 0);
      sum += cell->ComputedWidth;
    } else if (cell->Width.Kind == ZSTMLSize::Percent) {
      if (cell->Width.Value == 0)
        ++unset;
      else
        shares += cell->Width.Value;
    } else {
      cell->ComputedWidth = std::max(ZSTMLSat(cell->Width.GetFixed(*state.Drawer, 1) + frame), 0);
      sum += cell->ComputedWidth;
    }
  }
  if (unset) {
    // Dealt shares stay, so the next layout takes them as given.
    long long rest = 100 - shares;
    for (auto& cell : Cells)
      if (cell->IsPercentage() && cell->Width.Value == 0) {
        const int share = ZSTMLSat(rest / unset);
        cell->Width.Value = share;
        rest -= share;
        --unset;
      }
  }
  return ZSTMLSat(sum);
}

void ZSTMLTableRow::SetPercentageWidths(long long remainder) {
  for (auto& cell : Cells)
    if (cell->IsPercentage())
      cell->ComputedWidth = std::max(ZSTMLSat(static_cast<long long>(cell->Width.Value) * remainder / 100), 0);
}

int ZSTMLTableRow::Prepare(ZSTMLState& state, ZVector2DT<int> size) {
  const long long fixed = GetConstantWidthCellSum(state);
  const long long frame = GetFrame(state);
  const long long n = static_cast<long long>(Cells.size());
  SetPercentageWidths(size.x - fixed - 2 * frame - (n - 1) * CellSpaces);
  long long H = 0;
  for (auto& cell : Cells)
    H = std::max<long long>(H, cell->Prepare(state, ZVector2DT<int>(cell->ComputedWidth, ZSTMLSat(size.y - 2 * frame))));
  H += 2 * frame;
  H = std::max(H, ZSTMLWanted(*state.Drawer, HeightSize, size.y, 0));
  Height = ZSTMLSat(H);
  return Height;
}

int ZSTMLTableRow::ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth) {
  if (HeightSize.Kind == ZSTMLSize::StyleMetric || (HeightSize.Kind == ZSTMLSize::Pixels && HeightSize.Value)) {
    usedWidth = ComputeTotallyMinimalWidth(state);
    return HeightSize.GetFixed(*state.Drawer, 0);
  }
  const long long frame = GetFrame(state);
  const long long n = static_cast<long long>(Cells.size());
  long long used = (n - 1) * CellSpaces + 2 * frame;
  const long long fixed = GetConstantWidthCellSum(state);
  SetPercentageWidths(width - fixed - used);
  long long tallest = 0, need = 0;
  for (auto& cell : Cells) {
    int cw = 0;
    tallest = std::max<long long>(tallest, cell->ComputeMinimalHeight(state, cell->ComputedWidth, cw));
    if (cell->IsPercentage()) {
      const long long share = cell->Width.Value;
      if (share > 0) need = std::max(need, (static_cast<long long>(cw) * 100 + share - 1) / share);
    } else {
      used += cell->ComputedWidth;
    }
  }
  usedWidth = ZSTMLSat(used + need);
  return ZSTMLSat(tallest + 2 * frame);
}

int ZSTMLTableRow::ComputeTotallyMinimalWidth(ZSTMLState& state) {
  const long long fixed = GetConstantWidthCellSum(state);
  long long need = 0;
  for (auto& cell : Cells) {
    if (!cell->IsPercentage() || cell->Width.Value <= 0) continue;
    const long long share = cell->Width.Value;
    need = std::max(need, (static_cast<long long>(cell->ComputeTotallyMinimalWidth(state)) * 100 + share - 1) / share);
  }
  return ZSTMLSat((static_cast<long long>(Cells.size()) - 1) * CellSpaces + need + fixed + 2LL * GetFrame(state));
}

int ZSTMLTableRow::ComputeTotallyMinimalHeight(ZSTMLState& state) {
  if (HeightSize.Kind == ZSTMLSize::StyleMetric || (HeightSize.Kind == ZSTMLSize::Pixels && HeightSize.Value))
    return HeightSize.GetFixed(*state.Drawer, 0);
  long long h = 0;
  for (auto& cell : Cells) h = std::max<long long>(h, cell->ComputeTotallyMinimalHeight(state));
  return ZSTMLSat(h + 2LL * GetFrame(state));
}

void ZSTMLTableRow::Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) {
  const char inv = InvertRect(state, rect, inverted, state.Drawer->ConvertStandardX(Border), BorderAlpha);
  const long long fixed = GetConstantWidthCellSum(state);
  const long long frame = GetFrame(state);
  const long long n = static_cast<long long>(Cells.size());
  SetPercentageWidths((static_cast<long long>(rect.right) - rect.left + 1) - 2 * frame - fixed - (n - 1) * CellSpaces);
  long long x = rect.left + frame;
  const long long right = rect.right;
  for (auto& cell : Cells) {
    // Cells reaching past the row are cut at its edge.
    if (x > right) break;
    const long long w = cell->ComputedWidth;
    if (w > 0)
      cell->Paint(state,
                  ZRectT<int>(int(x), ZSTMLSat(rect.top + frame), ZSTMLSat(std::min(right, x + w - 1)),
                              ZSTMLSat(rect.bottom - frame)),
                  inv);
    x += w + CellSpaces;
  }
}

bool ZSTMLTableRow::IsPlastic() const {
  for (const auto& cell : Cells)
    if (cell->IsPlastic()) return true;
  return false;
}

int ZSTMLTableCell::Prepare(ZSTMLState& state, ZVector2DT<int> size) {
  const long long frame = GetFrame(state);
  const long long inner = size.y - 2 * frame;
  const int width = ZSTMLSat(size.x - 2 * frame);
  long long sum = 0;
  for (auto& item : Items) sum += item->Prepare(state, ZVector2DT<int>(width, ZSTMLSat(inner - sum)));
  Height = ZSTMLSat(std::min(inner, sum) + 2 * frame);
  return Height;
}

// Within one pass the drawer, the fonts and the cell's contents stay as
// they are, so a measure at a width it already took is that measure.
int ZSTMLTableCell::ComputeMinimalHeight(ZSTMLState& state, int width, int& usedWidth) {
  if (state.Pass)
    for (const Measure& m : Measures)
      if (m.Pass == state.Pass && m.Width == width) {
        usedWidth = m.Used;
        return m.Height;
      }
  const long long frame = GetFrame(state);
  int used = 0;
  const long long h = ZSTMLContainer::ComputeMinimalHeight(state, ZSTMLSat(width - 2 * frame), used);
  usedWidth = ZSTMLSat(used + 2 * frame);
  const int height = ZSTMLSat(h + 2 * frame);
  if (state.Pass) {
    Measures[NextMeasure] = Measure{state.Pass, width, height, usedWidth};
    NextMeasure = (NextMeasure + 1) % MeasureSlots;
  }
  return height;
}

int ZSTMLTableCell::ComputeTotallyMinimalWidth(ZSTMLState& state) {
  if (state.Pass && TotallyMinimalPass[0] == state.Pass) return TotallyMinimal[0];
  int m = ZSTMLContainer::ComputeTotallyMinimalWidth(state);
  if (Width.Kind != ZSTMLSize::Percent) m = std::max(m, Width.GetFixed(*state.Drawer, 1));
  TotallyMinimal[0] = ZSTMLSat(m + 2LL * GetFrame(state));
  TotallyMinimalPass[0] = state.Pass;
  return TotallyMinimal[0];
}

int ZSTMLTableCell::ComputeTotallyMinimalHeight(ZSTMLState& state) {
  if (state.Pass && TotallyMinimalPass[1] == state.Pass) return TotallyMinimal[1];
  TotallyMinimal[1] = ZSTMLSat(ZSTMLContainer::ComputeTotallyMinimalHeight(state) + 2LL * GetFrame(state));
  TotallyMinimalPass[1] = state.Pass;
  return TotallyMinimal[1];
}

void ZSTMLTableCell::Paint(ZSTMLState& state, ZRectT<int> rect, char inverted) {
  const char inv = InvertRect(state, rect, inverted, state.Drawer->ConvertStandardX(Border), BorderAlpha);
  const long long frame = GetFrame(state);
  const long long content = Height - 2 * frame;
  const long long y0 = rect.top + frame;
  long long y = y0;
  if (VerticalAlignment == ZVerticalObjectLayout::Center)
    y = std::max(y0, (static_cast<long long>(rect.top) + rect.bottom - content + 2) / 2);
  else if (VerticalAlignment == ZVerticalObjectLayout::Bottom)
    y = std::max(y0, rect.bottom - frame - content + 1);
  PaintItems(state, ZSTMLSat(rect.left + frame), ZSTMLSat(rect.right - frame), y, rect.bottom, inv);
}

// --- The document's entry points ---------------------------------------------------------

namespace {

ZSTMLState ZSTMLMakeState(ZSTML& document, ZDrawer& drawer, ZStdFont::Enum font) {
  // User-interface thread only, as the documents are.
  static unsigned long long passes = 0;
  ZSTMLState state;
  state.Pass = ++passes;
  state.Document = &document;
  state.Drawer = &drawer;
  state.Font = int(font) == -1 ? ZStdFont::Normal : font;
  state.Color = drawer.GetColor(ZStdColor::Text);
  return state;
}

}  // namespace

void ZSTML::Paint(ZDrawer& drawer, ZRectT<int> rect, char inverted, ZStdFont::Enum font, ZColor colour) {
  ZSTMLState state = ZSTMLMakeState(*this, drawer, font);
  if (colour.A) state.Color = colour;
  Prepare(state, ZVector2DT<int>(ZSTMLSat(static_cast<long long>(rect.right) - rect.left + 1),
                                 ZSTMLSat(static_cast<long long>(rect.bottom) - rect.top + 1)));
  ZSTMLContainer::Paint(state, rect, inverted);
}

int ZSTML::GetWidth(ZDrawer& drawer, int height, ZStdFont::Enum font) {
  if (Items.empty()) return 0;
  ZSTMLState state = ZSTMLMakeState(*this, drawer, font);
  int lo = 0, hi = 0;
  for (auto& item : Items) {
    lo = std::max(lo, item->ComputeTotallyMinimalWidth(state));
    int used = 0;
    item->ComputeMinimalHeight(state, INT_MAX, used);
    hi = std::max(hi, used);
  }
  while (static_cast<long long>(hi) - lo > 1) {
    const int mid = int((static_cast<long long>(lo) + hi) / 2);
    long long sum = 0;
    for (auto& item : Items) {
      int used = 0;
      sum += item->ComputeMinimalHeight(state, mid, used);
    }
    if (height < sum)
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

int ZSTML::GetTotallyMinimalHeight(ZDrawer& drawer, ZStdFont::Enum font) {
  ZSTMLState state = ZSTMLMakeState(*this, drawer, font);
  return ComputeTotallyMinimalHeight(state);
}

int ZSTML::GetTotallyMinimalWidth(ZDrawer& drawer, ZStdFont::Enum font) {
  ZSTMLState state = ZSTMLMakeState(*this, drawer, font);
  return ComputeTotallyMinimalWidth(state);
}

int ZSTML::GetMinimalHeight(ZDrawer& drawer, int width, int* usedWidth, ZStdFont::Enum font) {
  ZSTMLState state = ZSTMLMakeState(*this, drawer, font);
  int used = 0;
  const int h = ComputeMinimalHeight(state, width, used);
  if (usedWidth) *usedWidth = used;
  return h;
}
