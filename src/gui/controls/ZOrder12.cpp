#include "gui/controls/ZOrder12.h"

#include <algorithm>

#include "graphics/ZDrawer.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/style/ZStyle.h"

namespace {
// The ratio a code is kept as, limited to 0..1.
double CodeRatio(int code) { return std::clamp(double(code) / ZOrder12::MaxCode, 0.0, 1.0); }
}  // namespace

ZOrder12Editor::ZOrder12Editor(ZControl& parent, const ZStringT<60>& id, ZValue* value)
    : ZControlValue(parent, id, nullptr, 0), BoundValue(value) {
  ControlType = ZControlType::Display;
  ShowHoverState = true;
}

ZOrder12Editor::~ZOrder12Editor() = default;

void ZOrder12Editor::AddItem(const ZContent& content, ZColor color) {
  auto* item = new Item;
  item->Content = content;
  item->Content.GetData().Alignment = ZAlignment::Center;  // made exclusive on the way
  item->Color = color;
  Items.Add(item);
}

void ZOrder12Editor::GetDataFromValue() {
  if (!BoundValue) return;
  double ratio = BoundValue->GetRatio();
  // A value outside 0..1 (or NaN) must not make a code outside the int range.
  if (!(ratio >= 0)) ratio = 0;
  if (ratio > 1) ratio = 1;
  Order->Code = int32(ratio * ZOrder12::MaxCode + 0.5);
  Order->UpdateIndices();
}

void ZOrder12Editor::SetSelected(const ZTypeStorage<int, int>& selected, char notify) {
  if (selected.IsBound()) {
    if (Selected.GetTarget() == selected.GetTarget()) return;
    Selected.Rebind(*selected.GetTarget());
    Selected.SetChanged();
  } else if (selected.IsChanged()) {
    if (Selected.Get() == selected.Get()) return;
    Selected.Write(selected.Get());
  } else {
    if (!Selected.IsBound()) return;
    Selected.Unbind();
  }
  const int n = Order->Count;
  Selected.Set(n > 0 ? std::clamp(Selected.Get(), 0, n - 1) : 0);
  Initialize();
  if (notify) ExecuteOnChange();
}

char ZOrder12Editor::IsItemEnabled(int p) {
  if (p < 0 || p >= ZOrder12::MaxCount) return 1;
  const int i = Order->Indices[p];
  if (i < 0 || i >= EnablingParameters.GetCount() || !EnablingParameters[i]) return 1;
  if (!ZOrder12EditorHooks::GetEdited) return 1;
  return ZOrder12EditorHooks::GetEdited(*EnablingParameters[i]) >= 0.5;
}

char ZOrder12Editor::SetItemEnabled(int p, char enabled) {
  if (p < 0 || p >= ZOrder12::MaxCount) return 0;
  const int i = Order->Indices[p];
  if (i < 0 || i >= EnablingParameters.GetCount()) return 0;
  ZParameter* parameter = EnablingParameters[i];
  if (!parameter) return 1;
  if (!ZOrder12EditorHooks::GetEdited || !ZOrder12EditorHooks::SetEdited) return 0;
  if ((ZOrder12EditorHooks::GetEdited(*parameter) >= 0.5) == (enabled != 0)) return 0;
  ZOrder12EditorHooks::SetEdited(*parameter, enabled ? 1.0 : 0.0);
  if (Plugin && ZOrder12EditorHooks::RefreshPlugin) ZOrder12EditorHooks::RefreshPlugin(*Plugin);
  return 1;
}

void ZOrder12Editor::LayOut() {
  const int n = Order->Count;
  if (n <= 0) return;
  const bool vertical = OrientationFlags & Vertical;
  ZStyle* style = GetWindowStyle();
  const int g = style ? (vertical ? style->ConvertStandardY(ItemSpacing) : style->ConvertStandardX(ItemSpacing))
                      : ItemSpacing;
  const ZRectT<int> c = ClientRect;
  int free = (vertical ? c.bottom - c.top + 1 : c.right - c.left + 1) - (n - 1) * g;
  int at = vertical ? c.top : c.left;
  for (int p = 0; p < n; ++p) {
    const int s = free / (n - p);
    const int i = Order->Indices[p];
    if (i >= 0 && i < Items.GetCount())
      Items[i]->Rect = vertical ? ZRectT<int>(c.left, at, c.right, at + s - 1) : ZRectT<int>(at, c.top, at + s - 1, c.bottom);
    at += s + g;
    free -= s;
  }
}

void ZOrder12Editor::Paint(ZDrawer& drawer) {
  if (Items.IsEmpty()) return;
  if (BoundValue) GetDataFromValue();
  LayOut();
  const int n = Order->Count;
  const int selected = Selected.Get();
  auto valid = [&](int p) {
    const int i = Order->Indices[p];
    return i >= 0 && i < Items.GetCount() && !Items[i]->Rect.IsEmpty();
  };
  for (int p = 0; p < n; ++p)
    if (p != selected && valid(p)) PaintItem(drawer, p, Order->Indices[p], Items[Order->Indices[p]]->Rect, 0);
  if (selected < 0 || selected >= n || !valid(selected)) return;
  ZRectT<int> r = Items[Order->Indices[selected]]->Rect;
  if (DragPosition >= 0) {
    // The dragged item follows the pointer, kept inside the client area.
    const bool vertical = OrientationFlags & Vertical;
    int& start = vertical ? r.top : r.left;
    int& end = vertical ? r.bottom : r.right;
    const int low = vertical ? ClientRect.top : ClientRect.left;
    const int high = vertical ? ClientRect.bottom : ClientRect.right;
    const int length = end - start;
    start = DragPosition;
    end = start + length;
    if (end > high) {
      end = high;
      start = end - length;
    }
    if (start < low) {
      start = low;
      end = start + length;
    }
  }
  PaintItem(drawer, selected, Order->Indices[selected], r, 1);
}

void ZOrder12Editor::PaintItem(ZDrawer& drawer, int position, int item, ZRectT<int> rect, char highlighted) {
  if (item < 0 || item >= Items.GetCount()) return;
  Item& it = *Items[item];
  const bool enabled = IsItemEnabled(position);
  ZColor c = it.Color;
  if (c.R == c.G && c.G == c.B) {
    ZStyle* style = GetWindowStyle();
    c = style ? style->GetColor(ZStdColor::Shape, this, GetControlState()) : drawer.GetColor(ZStdColor::Shape);
  }
  if (!enabled) c.A = uint8(((c.A + 1) * 80) >> 8);
  const bool wasInverted = Inverted;
  Inverted = true;
  ZColor fill = c;
  fill.A = uint8(((c.A + 1) * (highlighted ? SelectedBackgroundAlpha : BackgroundAlpha)) >> 8);
  drawer.FillRectangle(rect, fill, ZColorOp::AlphaBlend);
  if (highlighted && (OrientationFlags & HighlightBorder)) {
    uint8 h, s, v;
    c.GetHSV(h, s, v);
    ZColor border = c;
    border.SetHSV(h, s, uint8(v >= 128 ? v - 60 : v + 60));
    ZRectangleDrawParams params;
    params.Rect = rect;
    ZStyle* style = GetWindowStyle();
    params.BorderWidth = style ? style->ConvertStandardX(4) : 4;
    params.BorderColor = border;
    params.FillColor = ZColor(0, 0, 0, 0);
    params.FillColor2 = ZColor(0, 0, 0, 0);
    params.Radius = 0;
    params.CornerType = ZCornerType::Enum(1);
    params.GradientType = ZGradientType::Enum(2);
    drawer.PaintRectangle(params);
  }
  ZContentData& data = it.Content.GetData();
  data.Alpha = enabled ? 255 : 80;
  data.ImageAlpha = enabled ? 255 : 80;
  it.Content.Paint(drawer, rect, nullptr, 255);
  Inverted = wasInverted;
}

void ZOrder12Editor::GetMinimalClientAreaSize(int& x, int& y) {
  int w = 0, h = 0;
  if (!Items.IsEmpty()) {
    Measure([&](ZDrawer& drawer) {
      for (Item* item : Items) {
        int iw = 0, ih = 0;
        item->Content.GetSize(drawer, iw, ih);
        w = std::max(w, iw);
        h = std::max(h, ih);
      }
    });
  }
  ZStyle* style = GetWindowStyle();
  auto sx = [&](int v) { return style ? style->ConvertStandardX(v) : v; };
  auto sy = [&](int v) { return style ? style->ConvertStandardY(v) : v; };
  const int pad = 3 * sx(4);
  const int n = Items.GetCount();
  // No items have no gap between them (not a negative one).
  const int gaps = std::max(n - 1, 0);
  if (OrientationFlags & Vertical) {
    x = w + pad + sx(8);
    y = (h + pad) * n + sy(8) * gaps;
  } else {
    x = (w + pad) * n + sx(8) * gaps;
    y = h + pad + sy(8);
  }
}

ZSet<char> ZOrder12Editor::DetectResizability() {
  return ZSet<char>(char((OrientationFlags & Vertical) ? 2 : 1));
}

void ZOrder12Editor::InitializeControl() {
  ZControl::InitializeControl();
  Actualise();
  Actualise();
}

int ZOrder12Editor::HitTest(ZVector2DT<int> q) const {
  const bool vertical = OrientationFlags & Vertical;
  for (int p = 0; p < Order->Count; ++p) {
    const int i = Order->Indices[p];
    if (i < 0 || i >= Items.GetCount()) continue;
    const ZRectT<int>& r = Items[i]->Rect;
    if (vertical ? (r.top <= q.y && q.y <= r.bottom) : (r.left <= q.x && q.x <= r.right)) return p;
  }
  return -1;
}

bool ZOrder12Editor::InsideWithItems(ZVector2DT<int> q) const {
  return !Items.IsEmpty() && q.x >= ClientRect.left && q.x <= ClientRect.right && q.y >= ClientRect.top &&
         q.y <= ClientRect.bottom;
}

void ZOrder12Editor::Press(ZVector2DT<int> q) {
  const int p = HitTest(q);
  SetSelected(ZTypeStorage<int, int>(p, 1), 1);
  if (DragPosition < 0) {
    const ZRectT<int>& r = Items[Order->Indices[p]]->Rect;
    const bool vertical = OrientationFlags & Vertical;
    DragPosition = vertical ? r.top : r.left;
    DragOffset = DragPosition - (vertical ? q.y : q.x);
  }
}

void ZOrder12Editor::MoveDrag(ZVector2DT<int> q) {
  const bool vertical = OrientationFlags & Vertical;
  DragPosition = (vertical ? q.y : q.x) + DragOffset;
  const int p = HitTest(q);
  if (p >= 0 && p != Selected.Get()) {
    Order->Move(Selected.Get(), p);
    SetSelected(ZTypeStorage<int, int>(p, 1), 0);
    if (BoundValue) BoundValue->SetRatio(CodeRatio(Order->Code));
    OnChange.ExecuteImmediately(ZOnNotifyParams(this));
  }
  Invalidate();
}

int ZOrder12Editor::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  if (event.type > Ev::KeyUp) return ZControl::Event(event);
  const ZVector2DT<int> q = event.position - TotalPos;
  switch (event.type) {
    case Ev::LeftDoubleClick:
      if (InsideWithItems(q)) {
        const int p = HitTest(q);
        if (p >= 0 && SetItemEnabled(p, !IsItemEnabled(p))) {
          DragOffset = 0;
          DragPosition = -1;
          ExecuteOnChange();
          Invalidate();
          return 1;
        }
      }
      [[fallthrough]];
    case Ev::LeftButtonDown:
      if (!InsideWithItems(q) || HitTest(q) < 0) return ZControl::Event(event);
      Press(q);
      return 1;
    case Ev::MouseMove:
      if (!(event.flags & Ev::ButtonLeft) || DragPosition < 0) return 1;
      MoveDrag(q);
      return 1;
    case Ev::LeftButtonUp:
      DragOffset = 0;
      DragPosition = -1;
      Invalidate();
      return ZControl::Event(event);
    case Ev::KeyDown:
      if (event.key == Ev::KeyArrowRight) {
        if (Selected.Get() < Order->Count - 1) SetSelected(ZTypeStorage<int, int>(Selected.Get() + 1, 1), 1);
        return 1;
      }
      if (event.key == Ev::KeyArrowLeft) {
        if (Selected.Get() > 0) SetSelected(ZTypeStorage<int, int>(Selected.Get() - 1, 1), 1);
        return 1;
      }
      return ZControl::Event(event);
    case Ev::KeyUp:
      if (event.key == Ev::KeyArrowLeft || event.key == Ev::KeyArrowRight) return 1;
      return ZControl::Event(event);
    default: return ZControl::Event(event);
  }
}

int ZOrder12Editor::GetCursor(ZVector2DT<int>, ZCursor**) { return ZStdCursor::Arrow; }
