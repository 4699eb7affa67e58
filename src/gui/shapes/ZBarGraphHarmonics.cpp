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

// The field's inner rectangle and the scales of the visible part:
//   bar i covers columns left + 1 + trunc(i p - h) ... left + trunc((i + 1) p - h);
//   value v lies on row (bottom - 1) - trunc((v - Minimum) s - o).
struct ZBarGraphHarmonics::Geometry {
  int Left, Top, Right, Bottom;
  double InnerWidth, InnerHeight;
  double P, H, S, O;
  double ViewMinX, ViewWidth, ViewMinY, ViewHeight;

  int BarStart(int i) const { return Left + 1 + TruncatedPixels(i * P - H); }
  int BarEnd(int i) const { return Left + TruncatedPixels((i + 1) * P - H); }
  int Row(double v, double minimum) const {
    const int row = (Bottom - 1) - TruncatedPixels((v - minimum) * S - O);
    return std::clamp(row, Top + 1, Bottom - 1);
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
  if (count <= 0 || f.IsEmpty() || !(g.ViewWidth > 0) || !(g.ViewHeight > 0)) return false;
  g.P = g.InnerWidth / g.ViewWidth / count;
  g.H = g.ViewMinX * g.InnerWidth / g.ViewWidth;
  const double range = Maximum - Minimum;
  g.S = range > 0 ? g.InnerHeight / g.ViewHeight / range : 0;
  g.O = g.ViewMinY * g.InnerHeight / g.ViewHeight;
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
                                                                const ZStringT<60>& text) {
  AlphaMask* mask = LabelCache.Get(index);
  bool fresh = false;
  if (!mask) {
    if (LabelCache.GetBucketCount() == 0) LabelCache.Initialize(32);
    mask = new AlphaMask;
    LabelCache.Add(index, mask);
    fresh = true;
  }
  if (fresh || mask->Text.CompareCS<60>(text) != 0) {
    ZFont* font = drawer.GetFont(ZStdFont::Normal);
    if (!font || !font->Processor) return nullptr;
    try {
      font->GetVerticalTextAlphaMask(text, *mask, 1);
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
  const int base = g.Row(DefaultValue, Minimum);
  const ZVector2DT<int> ownSize(-1, -1);

  for (int i = 0; i < count; ++i) {
    const int x0 = g.BarStart(i), x1 = g.BarEnd(i);
    if (x1 < visible.left) continue;
    if (x0 > visible.right) break;
    const bool isOctave = IsOctaveBar(i);
    if (isOctave) drawer.FillRectangle(ZRectT<int>(x0, g.Top, x1, g.Bottom), column, ZColorOp::AlphaBlend);
    ZColor colour = isOctave ? octave : bar;
    if (!(Flags & PlainColors)) {
      const int shade = std::min(255, 100 * int(isOctave) + 20 * int(i % 2 == 0) + 80);
      colour.A = uint8((colour.A * shade) >> 8);
    }
    const int row = g.Row(double(Values[i]), Minimum);
    const int b0 = x1 - x0 + 1 >= 3 ? x0 + 1 : x0, b1 = x1 - x0 + 1 >= 3 ? x1 - 1 : x1;
    drawer.FillRectangle(ZRectT<int>(b0, std::min(row, base), b1, std::max(row, base)), colour, ZColorOp::AlphaBlend);
    if (!isOctave) continue;
    const ZRectT<int> place(x0, g.Top + 1 + gap, x1, g.Bottom - 1 - gap);
    if (place.IsEmpty()) continue;
    AlphaMask* mask = GetLabelMask(drawer, i, GetLabel(i));
    if (!mask || mask->GetWidth() <= 0 || mask->GetHeight() <= 0) continue;
    const bool dark = colour.R * 19595 + colour.G * 38469 + colour.B * 7471 < (1 << 23);
    const uint8 grey = dark ? 255 : 0;
    drawer.AlignedBlt(place, static_cast<ZAlphaMask&>(*mask), ZRectT<int>(0, 0, mask->GetWidth() - 1, mask->GetHeight() - 1),
                      ZSet<unsigned char>((unsigned char)0x10), ZColor(grey, grey, grey, colour.A),
                      ZColorOp::AlphaBlend, ownSize);
  }
}

int ZBarGraphHarmonics::BarAt(ZGraphEditor& editor, ZVector2DT<int> point) {
  const int count = GetBarCount();
  Geometry g;
  if (!GetGeometry(editor, count, g) || g.InnerWidth <= 0) return -1;
  // The ratio of the pixel's middle along the visible range.
  const double r = g.ViewMinX + g.ViewWidth * (point.x - (g.Left + 1) + 0.5) / g.InnerWidth;
  const double bar = std::floor(count * r);
  return bar >= 0 && bar < count ? int(bar) : -1;
}

double ZBarGraphHarmonics::ValueAt(ZGraphEditor& editor, int row) {
  const ZRectT<int>& f = editor.Field;
  const double height = double(f.bottom) - (f.top + 1);
  const double viewMin = editor.MinY.Get(), viewHeight = editor.MaxY.Get() - viewMin;
  const double rv = height > 0 ? viewMin + viewHeight * ((f.bottom - 1) - row) / height : viewMin;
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
    double v = ValueAt(editor, point.y);
    if (Quantization >= 2 && range > 0) {
      const double levels = Quantization - 1;
      v = Minimum + std::rint((v - Minimum) * levels / range) * range / levels;
    }
    Store(editor, index, v);
    return 1;
  }
  if (state.Locked < 0) state.Locked = BarAt(editor, point);
  if (state.Locked < 0 || state.Locked >= GetBarCount()) return 1;
  const int moved = Anchor.y - point.y;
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
