// The harmonics bar graph: geometry, painting with the label cache, and
// editing.
#include "gui/shapes/ZBarGraphHarmonics.h"

#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "graphics/ZFont.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/views/ZMenu.h"

namespace {

using Ev = ZSystemEventParams;

// Truncation towards zero of a pixel offset, kept far inside the int range
// (a value of no number counts as 0).
int TruncatedPixels(double v) {
  if (!(v == v)) return 0;
  return int(std::clamp(v, -1e8, 1e8));
}

}  // namespace

// The field's inner rectangle and the scales of the visible part. Along
// the bars: p pixels per bar scrolled by h pixels; along the values: s
// pixels per unit scrolled by o pixels. Bars run right from the left edge
// and values up from the bottom edge; transposed, bars run up from the
// bottom edge and values right from the left edge:
//   bar i covers columns left + 1 + trunc(i p - h) ... left + trunc((i + 1) p - h),
//     transposed rows bottom - trunc((i + 1) p - h) ... (bottom - 1) - trunc(i p - h);
//   value v lies on row (bottom - 1) - trunc((v - Minimum) s - o),
//     transposed on column left + 1 + trunc((v - Minimum) s - o).
struct ZBarGraphHarmonics::Geometry {
  int Left, Top, Right, Bottom;
  double InnerWidth, InnerHeight;
  double P, H, S, O;
  double ViewMinX, ViewWidth, ViewMinY, ViewHeight;
  bool Transposed;

  // The first and last pixel of bar i across the screen (columns, or rows
  // from the top down).
  void Bar(int i, int& from, int& to) const {
    const int a = TruncatedPixels(i * P - H), b = TruncatedPixels((i + 1) * P - H);
    if (Transposed) {
      from = Bottom - b;
      to = (Bottom - 1) - a;
    } else {
      from = Left + 1 + a;
      to = Left + b;
    }
  }
  // The pixel of value v along the value axis, kept inside the field.
  int Level(double v, double minimum) const {
    const int d = TruncatedPixels((v - minimum) * S - O);
    return Transposed ? std::clamp(Left + 1 + d, Left + 1, Right - 1) : std::clamp((Bottom - 1) - d, Top + 1, Bottom - 1);
  }
  // The rectangle of a span along the bars and a span along the values.
  ZRectT<int> Rect(int barFrom, int barTo, int valueFrom, int valueTo) const {
    return Transposed ? ZRectT<int>(valueFrom, barFrom, valueTo, barTo) : ZRectT<int>(barFrom, valueFrom, barTo, valueTo);
  }
};

ZBarGraphHarmonics::~ZBarGraph() {
  OnChange.Clear();
  LabelCache.Clear();
}

bool ZBarGraphHarmonics::GetGeometry(ZGraphEditor& editor, int count, Geometry& g) const {
  const ZRectT<int>& f = editor.Field;
  g.Left = f.left;
  g.Top = f.top;
  g.Right = f.right;
  g.Bottom = f.bottom;
  g.InnerWidth = double(f.right) - (f.left + 1);
  g.InnerHeight = double(f.bottom) - (f.top + 1);
  g.ViewMinX = editor.MinX.Get();
  g.ViewWidth = editor.MaxX.Get() - g.ViewMinX;
  g.ViewMinY = editor.MinY.Get();
  g.ViewHeight = editor.MaxY.Get() - g.ViewMinY;
  g.Transposed = !(Flags & BarsHorizontal);
  if (count <= 0 || f.IsEmpty() || !(g.ViewWidth > 0) || !(g.ViewHeight > 0)) return false;
  // Along the bars and along the values: the field's extent, visible start
  // and visible range on that axis.
  const double barExtent = g.Transposed ? g.InnerHeight : g.InnerWidth;
  const double barMin = g.Transposed ? g.ViewMinY : g.ViewMinX;
  const double barView = g.Transposed ? g.ViewHeight : g.ViewWidth;
  const double valueExtent = g.Transposed ? g.InnerWidth : g.InnerHeight;
  const double valueMin = g.Transposed ? g.ViewMinX : g.ViewMinY;
  const double valueView = g.Transposed ? g.ViewWidth : g.ViewHeight;
  g.P = barExtent / barView / count;
  g.H = barMin * barExtent / barView;
  const double range = Maximum - Minimum;
  g.S = range > 0 ? valueExtent / valueView / range : 0;
  g.O = valueMin * valueExtent / valueView;
  return std::isfinite(g.P) && std::isfinite(g.H) && std::isfinite(g.S) && std::isfinite(g.O);
}

ZStringT<60> ZBarGraphHarmonics::GetLabel(int index) {
  if (index == 0) return ZStringT<60>("Fundamental");
  if (!IsOctaveBar(index)) return ZStringT<60>();
  long long octave = 0;
  for (int n = index + 1; n > 1; n >>= 1) ++octave;
  return ZStringFormatter("{0+} oct").arg(octave).GetString();
}

ZBarGraphHarmonics::AlphaMask* ZBarGraphHarmonics::GetLabelMask(ZDrawer& drawer, int index,
                                                                const ZStringT<60>& text, bool vertical) {
  // Horizontal labels live under -1 - index, so that a change of layout
  // never blits a mask of the other orientation.
  const int key = vertical ? index : -1 - index;
  AlphaMask* mask = LabelCache.Get(key);
  bool fresh = false;
  if (!mask) {
    if (LabelCache.GetBucketCount() == 0) LabelCache.Initialize(32);
    mask = new AlphaMask;
    LabelCache.Add(key, mask);
    fresh = true;
  }
  if (fresh || mask->Text.CompareCS<60>(text) != 0) {
    ZFont* font = drawer.GetFont(ZStdFont::Normal);
    if (!font || !font->Processor) return nullptr;
    try {
      if (vertical) {
        font->GetVerticalTextAlphaMask(text, *mask, 1);
      } else {
        const ZVector2DT<int> size = font->GetTextSize(text);
        mask->Create(size);
        mask->AlignedTextOut(ZRectT<int>(0, 0, size.x - 1, size.y - 1), text, *font, 1 | 8 | 16,
                             ZAlphaOp::Add{255});
      }
    } catch (ZException&) {
      // A label that cannot be rendered is left out; the next paint tries
      // again.
      mask->Clear();
      mask->Text = ZStringT<60>();
      return nullptr;
    }
    mask->Text = text;
  }
  return mask;
}

void ZBarGraphHarmonics::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  const int count = GetBarCount();
  Geometry g;
  if (!GetGeometry(editor, count, g) || g.P < 1) return;
  const ZRectT<int> inner(g.Left + 1, g.Top + 1, g.Right - 1, g.Bottom - 1);
  ZClipRect clip(drawer, inner, 1);
  if (clip.Empty || inner.IsEmpty()) return;
  const ZRectT<int> visible = drawer.GetClipRect();

  ZColor bar = drawer.GetColor(BarColor);
  bar.A = uint8(((bar.A + 1) * BarOpacity) >> 8);
  const ZColor c4 = drawer.GetColor(OctaveColor);
  ZColor octave = bar;
  if (c4.A >= 3) {
    const int w = ((c4.A + 1) * 70) >> 8;
    octave.R = uint8(((255 - w) * bar.R + w * c4.R) >> 8);
    octave.G = uint8(((255 - w) * bar.G + w * c4.G) >> 8);
    octave.B = uint8(((255 - w) * bar.B + w * c4.B) >> 8);
  }
  const ZColor column(c4.R, c4.G, c4.B, uint8((((c4.A + 1) * 100) >> 8) & 0x7f));
  const int gap = drawer.ConvertStandardX(5);
  const int base = g.Level(DefaultValue, Minimum);
  const ZVector2DT<int> ownSize(-1, -1);
  // The field across the bars (the whole height, or transposed the whole
  // width), and the visible pixels along them.
  const int acrossFrom = g.Transposed ? g.Left : g.Top, acrossTo = g.Transposed ? g.Right : g.Bottom;
  const int visibleFrom = g.Transposed ? visible.top : visible.left;
  const int visibleTo = g.Transposed ? visible.bottom : visible.right;
  // Labels stand at the bars' base: the bottom, or transposed the left.
  const ZSet<unsigned char> labelAlignment((unsigned char)(g.Transposed ? 0x01 : 0x10));

  for (int i = 0; i < count; ++i) {
    int first, last;
    g.Bar(i, first, last);
    // Bars advance rightwards, or transposed upwards.
    if (g.Transposed ? first > visibleTo : last < visibleFrom) continue;
    if (g.Transposed ? last < visibleFrom : first > visibleTo) break;
    const bool isOctave = IsOctaveBar(i);
    if (isOctave) drawer.FillRectangle(g.Rect(first, last, acrossFrom, acrossTo), column, ZColorOp::AlphaBlend);
    ZColor colour = isOctave ? octave : bar;
    if (!(Flags & PlainColors)) {
      const int shade = std::min(255, 100 * int(isOctave) + 20 * int(i % 2 == 0) + 80);
      colour.A = uint8((colour.A * shade) >> 8);
    }
    const int level = g.Level(double(Values[i]), Minimum);
    const int b0 = last - first + 1 >= 3 ? first + 1 : first, b1 = last - first + 1 >= 3 ? last - 1 : last;
    drawer.FillRectangle(g.Rect(b0, b1, std::min(level, base), std::max(level, base)), colour, ZColorOp::AlphaBlend);
    if (!isOctave) continue;
    const ZRectT<int> place = g.Rect(first, last, acrossFrom + 1 + gap, acrossTo - 1 - gap);
    if (place.IsEmpty()) continue;
    AlphaMask* mask = GetLabelMask(drawer, i, GetLabel(i), !g.Transposed);
    if (!mask || mask->GetWidth() <= 0 || mask->GetHeight() <= 0) continue;
    const bool dark = colour.R * 19595 + colour.G * 38469 + colour.B * 7471 < (1 << 23);
    const uint8 grey = dark ? 255 : 0;
    drawer.AlignedBlt(place, static_cast<ZAlphaMask&>(*mask), ZRectT<int>(0, 0, mask->GetWidth() - 1, mask->GetHeight() - 1),
                      labelAlignment, ZColor(grey, grey, grey, colour.A), ZColorOp::AlphaBlend, ownSize);
  }
}

int ZBarGraphHarmonics::BarAt(ZGraphEditor& editor, ZVector2DT<int> point) {
  const int count = GetBarCount();
  Geometry g;
  if (!GetGeometry(editor, count, g)) return -1;
  // The ratio of the pixel's middle along the visible range of the bars.
  double r;
  if (g.Transposed) {
    if (g.InnerHeight <= 0) return -1;
    r = g.ViewMinY + g.ViewHeight * ((g.Bottom - 1) - point.y + 0.5) / g.InnerHeight;
  } else {
    if (g.InnerWidth <= 0) return -1;
    r = g.ViewMinX + g.ViewWidth * (point.x - (g.Left + 1) + 0.5) / g.InnerWidth;
  }
  const double bar = std::floor(count * r);
  return bar >= 0 && bar < count ? int(bar) : -1;
}

double ZBarGraphHarmonics::ValueAt(ZGraphEditor& editor, ZVector2DT<int> point) {
  const ZRectT<int>& f = editor.Field;
  double rv;
  if (Flags & BarsHorizontal) {
    const double height = double(f.bottom) - (f.top + 1);
    const double viewMin = editor.MinY.Get(), viewHeight = editor.MaxY.Get() - viewMin;
    rv = height > 0 ? viewMin + viewHeight * ((f.bottom - 1) - point.y) / height : viewMin;
  } else {
    const double width = double(f.right) - (f.left + 1);
    const double viewMin = editor.MinX.Get(), viewWidth = editor.MaxX.Get() - viewMin;
    rv = width > 0 ? viewMin + viewWidth * (point.x - (f.left + 1)) / width : viewMin;
  }
  const double v = Minimum + rv * (Maximum - Minimum);
  return std::isfinite(v) ? std::clamp(v, Minimum, Maximum) : Minimum;
}

void ZBarGraphHarmonics::Store(ZGraphEditor& editor, int index, double value) {
  Values[index] = float(value);
  OnChange.ExecuteImmediately(ZOnItemParams<int>(index, &editor, reinterpret_cast<intptr_t>(this)));
  editor.Invalidate();
}

void ZBarGraphHarmonics::Default(ZGraphEditor& editor, int index) {
  if (index < 0 || index >= GetBarCount()) return;
  Store(editor, index, DefaultValue);
}

int ZBarGraphHarmonics::Move(ZGraphEditor& editor, const ZSystemEventParams& params, ZVector2DT<int> point,
                             PointerState& state) {
  const double range = Maximum - Minimum;
  if (!(params.flags & Ev::ModifierCommand)) {
    const int index = BarAt(editor, point);
    if (index < 0) return 1;
    double v = ValueAt(editor, point);
    if (Quantization >= 2 && range > 0) {
      const double levels = Quantization - 1;
      v = Minimum + std::rint((v - Minimum) * levels / range) * range / levels;
    }
    Store(editor, index, v);
    return 1;
  }
  if (state.Locked < 0) state.Locked = BarAt(editor, point);
  if (state.Locked < 0 || state.Locked >= GetBarCount()) return 1;
  // Upwards, or transposed rightwards, increases.
  const int moved = (Flags & BarsHorizontal) ? Anchor.y - point.y : point.x - Anchor.x;
  if (moved == 0) return 1;
  const double v = double(Values[state.Locked]) + moved * FineStep * range;
  Store(editor, state.Locked, std::isfinite(v) ? std::clamp(v, Minimum, Maximum) : DefaultValue);
  // Endless: the pointer goes back to where the step began.
  if (point != Anchor) Anchor = editor.SetCursorPos(Anchor, point, char(params.pointerDevice > 0));
  return 1;
}

void ZBarGraphHarmonics::RightClickAction(ZGraphEditor& editor, const ZSystemEventParams& params, int index,
                                          PointerState& state) {
  if (index < 0) return;
  const bool commandOnly =
      (params.flags & (Ev::ModifierCommand | Ev::ModifierOption | Ev::ModifierShift)) == Ev::ModifierCommand;
  if (commandOnly != ZWindows::RightClickDefault) {
    Default(editor, index);
    return;
  }
  // The release of this press ends inside the menu: without this a right
  // drag would open the menu again on every move.
  state.Right = 0;
  if (ZRunDefaultValueMenu(editor) == 1) Default(editor, index);
}

int ZBarGraphHarmonics::Event(ZGraphEditor& editor, const ZSystemEventParams& params) {
  if (params.type == Ev::FocusLost) {
    for (PointerState& s : Pointers) s = PointerState();
    return 0;
  }
  if (GetBarCount() <= 0 || params.pointerDevice < 0 || params.pointerDevice >= PointerCount) return 0;
  PointerState& state = Pointers[params.pointerDevice];
  const ZVector2DT<int> point = params.position - editor.TotalPos;
  switch (params.type) {
    case Ev::LeftButtonDown:
      state.Editing = 1;
      state.Locked = -1;
      Anchor = point;
      return Move(editor, params, point, state);
    case Ev::MouseMove:
      if (state.Editing) return Move(editor, params, point, state);
      if (!state.Right) return 0;
      RightClickAction(editor, params, BarAt(editor, point), state);
      return 1;
    case Ev::RightButtonDown:
      state.Right = 1;
      RightClickAction(editor, params, BarAt(editor, point), state);
      return 1;
    case Ev::RightDoubleClick:
      if (!state.Right) return 0;
      RightClickAction(editor, params, BarAt(editor, point), state);
      return 1;
    case Ev::LeftButtonUp:
      if (!state.Editing) return 0;
      state.Editing = 0;
      state.Locked = -1;
      return 1;
    case Ev::RightButtonUp:
      if (!state.Right) return 0;
      state.Right = 0;
      return 1;
    default: return 0;
  }
}

int ZBarGraphHarmonics::GetCursor(ZGraphEditor& editor, ZVector2DT<int> point, ZCursor** cursor) {
  (void)point;
  (void)cursor;
  const PointerState& mouse = Pointers[0];
  if (!mouse.Editing && !mouse.Right) return ZStdCursor::Arrow;
  return (editor.GetButtons() & Ev::ModifierCommand) ? ZStdCursor::Hollow : ZStdCursor::Pen;
}

void ZFillHarmonicsAxis(ZAxisRendererList& axis, int count) {
  axis.Clear();
  if (count < 1) return;
  int step = 1;
  for (int decade = 1, m = 0; count > 8 * step; m = (m + 1) % 3) {
    if (m == 0 && step > 1) decade *= 10;
    step = (m == 0 ? 2 : m == 1 ? 5 : 10) * decade;
  }
  // Each finer level the next of 1, 2, 5, 10 ... below that divides the
  // coarser step (50: 10, 5, 1), so every level fills its gaps evenly.
  auto finer = [](int coarse) {
    int best = 1;
    for (int decade = 1; decade < coarse; decade *= 10)
      for (int m : {1, 2, 5})
        if (const int v = m * decade; v < coarse && coarse % v == 0) best = v;
    return best;
  };
  const int s1 = finer(step), s2 = finer(s1);
  for (int i = 0; i <= count; ++i) {
    ZStringT<60> text;
    text.InitializeInt(i);
    // The two ends always show.
    const int level = i % step == 0 || i == count ? 0 : i % s1 == 0 ? 1 : i % s2 == 0 ? 2 : 3;
    axis.Add(double(i) / count, ZContent(text, 24), level);
  }
}
