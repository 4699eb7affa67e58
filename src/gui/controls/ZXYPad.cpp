#include "gui/controls/ZXYPad.h"

#include <algorithm>

#include "core/ZStringFormatter.h"
#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/ZWindowSystem.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZWindowsModule.h"

ZXYPad::ZXYPad(ZControl& parent, const ZStringT<60>& id, const ZStringT<60>& xName, ZValue* xValue,
               const ZStringT<60>& yName, ZValue* yValue, char ownsX, char ownsY, int cornerCount)
    : ZControlValue(parent, id, xValue, ownsX), XName(xName), YName(yName) {
  if (ValueFlags & OwnsMaxValue) delete MaxValue;
  MaxValue = yValue;
  ValueFlags = uint16((ValueFlags & ~OwnsMaxValue) | IndependentValues | (ownsY ? OwnsMaxValue : 0));
  ControlType = ZControlType::Display;
  LayoutPlacement = ZAlignment::Center;
  LayoutSaveRatioX = true;
  LayoutSaveRatioY = true;
  Actualise();
  SetCornerCount(cornerCount);
}

ZXYPad::~ZXYPad() = default;

void ZXYPad::SetCornerCount(int n) {
  if (n == CornerContents.GetCount()) return;
  if (n != 4)
    PadFlags |= Circular;
  else
    PadFlags &= uint16(~Circular);
  const int count = std::max(n, 0);
  CornerContents.SetCount(count, 1);
  CornerColors.SetCountZeroIfChanged(count);
  for (int i = 0; i < count; ++i) {
    ZColor c(0, 0, 0, 255);
    c.SetHSV(double(i) / count, 0.5, 0.5);
    CornerColors[i] = c;
  }
}

void ZXYPad::ConfigureCircularPad(int n) {
  SetCornerCount(n);
  PadFlags &= uint16(~(ValueText | NamedValueText | NameLabels | Axes));
}

void ZXYPad::SetCircleRatioPower(const ZTypeStorage<double, double>& power) {
  if (power.IsBound()) {
    CirclePower.Rebind(*power.GetTarget());
    CirclePower.SetChanged();
  } else if (power.IsChanged()) {
    if (CirclePower.Get() != power.Get()) CirclePower.Write(power.Get());
    CirclePower.SetChanged();
  } else {
    CirclePower.Unbind();
  }
}

ZRectT<int> ZXYPad::GetFieldRect() { return ClientRect; }

int ZXYPad::ScaleX(int n) {
  ZStyle* style = GetWindowStyle();
  return style ? style->ConvertStandardX(n) : n;
}

ZVector2DT<double> ZXYPad::KeepInCircle(double rx, double ry) const {
  if (!(PadFlags & Circular)) return ZVector2DT<double>(rx, ry);
  double ux = 2 * rx - 1, uy = 2 * ry - 1;
  const double square = ux * ux + uy * uy;
  if (square > 1) {
    const double length = std::sqrt(square);
    ux /= length;
    uy /= length;
  }
  return ZVector2DT<double>(ux * 0.5 + 0.5, uy * 0.5 + 0.5);
}

ZVector2DT<double> ZXYPad::PadPoint() {
  const double rx = Value->GetRatio();
  double ry = MaxValue->GetRatio();
  if (PadFlags & YUpwards) ry = 1 - ry;
  return KeepInCircle(rx, ry);
}

ZVector2DT<double> ZXYPad::GetPointPos() {
  if (!Value || !MaxValue) return ZVector2DT<double>(-1, -1);
  const ZVector2DT<double> r = PadPoint();
  const ZRectT<int> f = GetFieldRect();
  const int w = f.right - f.left + 1, h = f.bottom - f.top + 1;
  return ZVector2DT<double>(f.left + int(w * r.x), f.top + int(h * r.y));
}

ZStringT<60> ZXYPad::GetValueName(char second) { return second ? YName : XName; }

void ZXYPad::DeInitializeStyle() {
  ZControlValue::DeInitializeStyle();
  YLabelMask.Clear();
}

void ZXYPad::Paint(ZDrawer& drawer) { PaintXYPad(drawer, drawer.GetColor(ZStdColor::Shape), 1, 1); }

namespace {
ZColor WithAlpha(ZColor c, int alpha) {
  c.A = uint8(alpha);
  return c;
}
}  // namespace

ZVector2DT<int> ZXYPad::PaintXYPad(ZDrawer& drawer, ZColor colour, char colouredLines, char paintHandle) {
  const int n = CornerContents.GetCount();
  if (!Value || !MaxValue || n < 3) return ZVector2DT<int>(0, 0);
  const ZVector2DT<double> point = GetPointPos();
  const ZVector2DT<int> h(int(point.x), int(point.y));

  // Up to four corners in place; more only on the user-interface thread.
  ZStaticList<double, 4> weights;
  ZStaticList<ZVector2DT<double>, 4> positions;
  weights.SetCountZeroIfChanged(n);
  positions.SetCountZeroIfChanged(n);
  GetCornerWeights(n, PadPoint(), weights.GetData(), positions.GetData(), CirclePower.Get());
  double m = 0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(weights[i]));
  if (m > 1.000000013351432e-10)
    for (int i = 0; i < n; ++i) weights[i] /= m;

  const ZRectT<int> f = GetFieldRect();
  const int x0 = f.left, y0 = f.top, x1 = f.right, y1 = f.bottom;
  const int W = x1 - x0 + 1, H = y1 - y0 + 1;
  const int r = std::min(W, H) / 2;
  auto corner = [&](int i) {
    return ZVector2DT<int>(int(std::lround(positions[i].x * W + x0)), int(std::lround(positions[i].y * H + y0)));
  };
  const ZLineParams line{colour, 1, ZColorOp::AlphaBlend};

  if (!(PadFlags & Circular)) {
    if (PadFlags & Axes) {
      drawer.FillRectangle(ZRectT<int>(x0, y0, x0, y1), colour, ZColorOp::AlphaBlend);
      drawer.FillRectangle(ZRectT<int>(x0, y1, x1, y1), colour, ZColorOp::AlphaBlend);
      const int s = ScaleX(2);
      drawer.Line({x0 - s, y0 + s}, {x0, y0}, line);
      drawer.Line({x0 + s, y0 + s}, {x0, y0}, line);
      drawer.Line({x1 - s, y1 - s}, {x1, y1}, line);
      drawer.Line({x1 - s, y1 + s}, {x1, y1}, line);
    }
    PaintSubAxes(drawer, colour, f);
    if (PadFlags & NameLabels) {
      if (ZFont* font = GetFontObject()) {
        if (!YName.IsEmpty() && (YLabelMask.Size.x == 0 || YLabelMask.Size.y == 0))
          font->GetVerticalTextAlphaMask(YName, YLabelMask, 0);
        const ZRectT<int> label(x0 + 2, y0 + 2, x1 - 2, y1 - 2);
        if (!XName.IsEmpty())
          drawer.AlignedTextOut(*font, label, XName, ZSet<char>(char(22)), colour, ZColorOp::AlphaBlend);
        if (!YName.IsEmpty() && YLabelMask.Size.x > 0 && YLabelMask.Size.y > 0)
          drawer.AlignedBlt(label, YLabelMask, ZRectT<int>(0, 0, YLabelMask.Size.x - 1, YLabelMask.Size.y - 1),
                            ZSet<unsigned char>(uint8(9)), colour, ZColorOp::AlphaBlend, ZVector2DT<int>(-1, -1));
      }
    }
  }
  if (n != 4)
    drawer.Circle({(x0 + x1) / 2, (y0 + y1) / 2}, r, WithAlpha(colour, ((colour.A + 1) * 50) >> 8),
                  ZColorOp::AlphaBlend);

  for (int i = 0; i < n; ++i) {
    ZColor c = colouredLines ? CornerColors[i] : colour;
    if (c.A == 0) c = colour;
    const ZVector2DT<int> q = corner(i);
    if (n != 4) drawer.FillCircle(q, ScaleX(6), c, ZColorOp::AlphaBlend);
    else if (weights[i] < 1e-5) continue;
    const int alpha = int(std::clamp(c.A * weights[i], 0.0, 255.0));
    if (alpha == 0) continue;
    drawer.Line(q, h, ZLineParams{WithAlpha(c, alpha), 1, ZColorOp::AlphaBlend});
  }
  if (paintHandle) drawer.FillCircle(h, ScaleX(4), colour, ZColorOp::AlphaBlend);

  if (PadFlags & ValueText) {
    if (ZFont* font = GetFontObject()) {
      const ZStringT<60> text =
          (PadFlags & NamedValueText)
              ? ZStringFormatter("{0} = {1}\n{2} = {3}")
                    .arg(XName)
                    .arg(Value->GetText())
                    .arg(YName)
                    .arg(MaxValue->GetText())
                    .GetString()
              : ZStringFormatter("{0}\n{1}").arg(Value->GetText()).arg(MaxValue->GetText()).GetString();
      const int th = font->GetTextSize(text).y;
      const int k = ScaleX(4);
      const int mid = (y0 + y1) / 2;
      const ZColor tc = WithAlpha(colour, ((colour.A + 1) * 150) >> 8);
      if (h.y < mid)
        drawer.AlignedTextOut(*font, ZRectT<int>(x0, std::min(mid + 4 * k, y1 - (5 * th) / 4), x1, y1), text,
                              ZSet<char>(char(1)), tc, ZColorOp::AlphaBlend);
      else
        drawer.AlignedTextOut(*font, ZRectT<int>(x0, y0, x1, std::max(mid - 4 * k, y0 + (5 * th) / 4)), text,
                              ZSet<char>(char(5)), tc, ZColorOp::AlphaBlend);
    }
  }
  return h;
}

void ZXYPad::PaintSubAxes(ZDrawer& drawer, ZColor colour, ZRectT<int> f) {
  const int W = f.right - f.left + 1, H = f.bottom - f.top + 1;
  const ZColor c = WithAlpha(colour, ((5 * (colour.A + 1)) >> 5) & 0x7f);
  for (int x : {f.left, f.left + W / 4, f.left + W / 2, f.left + (3 * W) / 4, f.right + 1})
    drawer.FillRectangle(ZRectT<int>(x, f.top, x, f.bottom), c, ZColorOp::AlphaBlend);
  for (int y : {f.bottom, f.bottom - H / 4, f.bottom - H / 2, f.bottom - (3 * H) / 4, f.top - 1})
    drawer.FillRectangle(ZRectT<int>(f.left, y, f.right, y), c, ZColorOp::AlphaBlend);
}

bool ZXYPad::InUpperLeftHalf(ZVector2DT<int> p) {
  const ZRectT<int> f = GetFieldRect();
  return p.y - f.top < f.right - p.x;
}

int ZXYPad::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  if (!Value || !MaxValue) return ZControl::Event(event);
  const ZVector2DT<int> p = event.position - TotalPos;
  const bool command = event.flags & Ev::ModifierCommand, option = event.flags & Ev::ModifierOption,
             shift = event.flags & Ev::ModifierShift;
  const char half = InUpperLeftHalf(p) ? 1 : 0;
  switch (event.type) {
    case Ev::LeftButtonDown:
      PadFlags &= uint16(~Dragging);
      if ((ValueFlags & EditAsText) && shift) return 1;
      PadFlags = uint16((PadFlags | Dragging) & ~(XHeld | YHeld));
      ReferencePoint = p;
      SavedXRatio = Value->GetRatio();
      SavedYRatio = MaxValue->GetRatio();
      if (option) PadFlags |= half ? XHeld : YHeld;
      return 1;
    case Ev::RightButtonDown:
    case Ev::RightDoubleClick: return 1;
    case Ev::MouseMove: {
      if (!(PadFlags & Dragging)) return ZControl::Event(event);
      const ZRectT<int> f = GetFieldRect();
      const double wd = std::max(f.right - f.left + 1, 200), hd = std::max(f.bottom - f.top + 1, 200);
      double dx = double(ReferencePoint.x) - p.x, dy = double(ReferencePoint.y) - p.y;
      if (command || (event.flags & Ev::ButtonOther)) {
        dx *= 0.2;
        dy *= 0.2;
      }
      double rx = Value->GetRatio(), ry = MaxValue->GetRatio();
      if (!(PadFlags & XHeld)) rx -= dx / wd;
      if (!(PadFlags & YHeld)) ry += (PadFlags & YUpwards) ? dy / hd : -dy / hd;
      if (PadFlags & Circular) {
        // The circle is in screen terms: Y upwards turns round for it.
        const bool up = PadFlags & YUpwards;
        const ZVector2DT<double> k = KeepInCircle(rx, up ? 1 - ry : ry);
        rx = k.x;
        ry = up ? 1 - k.y : k.y;
      }
      SetRatio(rx, 0);
      SetRatio(ry, 1);
      KeepDragReference(ReferencePoint, p, event);
      return 1;
    }
    case Ev::LeftButtonUp:
      if (!LeftPressed) return 1;
      if (event.pointerDevice <= 0 && !ZWindows::EnableTabletMode && Window && Window->HasSystemWindow)
        if (ZWindowSystem* system = GetWindowSystem()) system->SetWindowMouseCursorPos(*Window, p + TotalPos);
      if (PadFlags & Dragging)
        PadFlags &= uint16(~Dragging);
      else if ((ValueFlags & EditAsText) && shift)
        ShowEditText(half);
      return 1;
    case Ev::RightButtonUp:
      PadFlags &= uint16(~Dragging);
      if (ZWindows::RightClickDefault != command) {
        if (!option || !half) Value->SetDefault();
        if (!option || half) MaxValue->SetDefault();
      }
      ExecuteOnChangeImmediately();
      Actualise();
      return 1;
    case Ev::LeftDoubleClick:
      PadFlags &= uint16(~Dragging);
      if (!(ValueFlags & EditAsText)) return ZControl::Event(event);
      ShowEditText(half);
      return 1;
    case Ev::MouseWheel: {
      if (command || option || shift) return ZControl::Event(event);
      IncreaseMouseWheel(WheelSteps(event.wheelDelta) * 4, half);
      return 1;
    }
    case Ev::KeyDown: return KeyDown(event);
    case Ev::KeyUp: return DragKeyUp(event, (PadFlags & Dragging) != 0);
    case Ev::FocusLost:
      PadFlags &= uint16(~Dragging);
      return ZControl::Event(event);
    default: return ZControl::Event(event);
  }
}

int ZXYPad::KeyDown(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const bool command = event.flags & Ev::ModifierCommand;
  const int step = command ? 1 : 10;
  switch (event.key) {
    case Ev::KeyHome: SetRatio(0, InUpperLeftHalf(event.position - TotalPos)); return 1;
    case Ev::KeyEnd: SetRatio(1, InUpperLeftHalf(event.position - TotalPos)); return 1;
    case Ev::KeyArrowLeft: Increase(-step, 0); return 1;
    case Ev::KeyArrowRight: Increase(step, 0); return 1;
    case Ev::KeyArrowUp: Increase(step, 1); return 1;
    case Ev::KeyArrowDown: Increase(-step, 1); return 1;
    case Ev::KeyEscape:
    case Ev::KeyBackspace:
      if (!(PadFlags & Dragging)) return ZControl::Event(event);
      Value->SetRatio(SavedXRatio);
      MaxValue->SetRatio(SavedYRatio);
      ExecuteOnChangeImmediately();
      Actualise();
      return 1;
    default: return ZControl::Event(event);
  }
}

int ZXYPad::GetCursor(ZVector2DT<int>, ZCursor**) {
  if (ValueFlags & EditAsText) {
    ZWindowSystem* system = GetWindowSystem();
    if (Window && Window->HasSystemWindow && system && (system->GetButtons() & ZSystemEventParams::ModifierShift))
      return ZStdCursor::Link;
  }
  return (PadFlags & Dragging) ? ZStdCursor::Hollow : ZStdCursor::Move;
}

void ZXYPad::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlAttribute,
                    ZStringT<60>("XY pad lets you edit 2 values at once using the 2 dimensions of the screen."));
  static const char* const kHalf =
      "If the mouse cursor is in the lower/right half of the XY pad, only X value will be edited. If it is in the "
      "upper/left half, only Y value will be edited.";
  struct Line {
    const char* Text;
    bool Half;
  };
  static const Line kLines[] = {
      {"<control>Click and drag using the left mouse button</control> to change the values.", false},
      {"<control>Hold Alt and click and drag using the left mouse button</control> to change only one of the "
       "values. ",
       true},
      {"<control>Hold Ctrl and click and drag using the left mouse button</control>, or use <control>arrow "
       "keys</control> or <control>mouse wheel</control> to modify the values more precisely.",
       false},
      {"<control>Click using the right mouse button</control> to select the default values.", false},
      {"<control>Hold Alt and click using the right mouse button</control> to select the default value for one of "
       "the coordinates. ",
       true},
      {"<control>Home key</control> sets the minimal possible value, conversely <control>end key</control> sets the "
       "maximal one. ",
       true},
      {"<control>Esc or Backspace keys</control> restore the original value when either one is pressed during "
       "dragging.",
       false},
      {"<control>Shift + left mouse button</control> or <control>double-click using left mouse button</control> lets "
       "you edit the values as text. You can use the virtual keyboard or type on your computer keyboard. ",
       true},
  };
  constexpr int editAsTextLine = 7;
  for (int i = 0; i < int(sizeof(kLines) / sizeof(kLines[0])); ++i) {
    if (i == editAsTextLine && !(ValueFlags & EditAsText)) continue;
    ZStringT<60> text(kLines[i].Text);
    if (kLines[i].Half) text << ZStringT<60>(kHalf);
    auto* line = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
    line->Value = ZVariant(text);
    item.AddChild(line);
  }
}
