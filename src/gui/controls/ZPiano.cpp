// The on-screen piano: key geometry, painting, hit areas, scrolling aids,
// zoom, marks and the mouse.
#include "gui/controls/ZPiano.h"

#include <algorithm>
#include <cmath>

#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"
#include "gui/ZLayout.h"
#include "gui/ZSystemEventParams.h"
#include "gui/ZWindowSystem.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZZoomer.h"

namespace {

// One row per semitone, in standard units of a 112-unit octave: the right
// end of the key's upper part and of a white key's lower part.
struct ZPianoKeyShape {
  int Upper;
  int Lower;
  bool Black;
};
constexpr ZPianoKeyShape ZPianoKeys[12] = {{9, 15, false},   {19, 15, true},  {27, 31, false}, {37, 31, true},
                                           {46, 46, false},  {55, 62, false}, {65, 62, true},  {73, 78, false},
                                           {83, 78, true},   {91, 94, false}, {101, 94, true}, {110, 110, false}};

// The scroll buttons carry their step (standard units) under this tag.
constexpr int32 ZPianoStepTag = 0x53746570;  // "Step"
constexpr int ZPianoButtonStep = 55;
// Unzoomed pixels per wheel step.
constexpr int ZPianoWheelStep = 20;
// Standard units of the label strip below the keys.
constexpr int ZPianoLabelHeight = 14;
// Standard units of the keys' least height.
constexpr int ZPianoKeysHeight = 56;

ZColor ZPianoWithAlpha(ZColor c, int alpha) {
  c.A = uint8(alpha);
  return c;
}

// Every channel times v / (the largest channel); all v for black.
ZColor ZPianoScaleTo(ZColor c, int v) {
  const int m = std::max({int(c.R), int(c.G), int(c.B)});
  if (m == 0) return ZColor(uint8(v), uint8(v), uint8(v), c.A);
  return ZColor(uint8(c.R * v / m), uint8(c.G * v / m), uint8(c.B * v / m), c.A);
}

int ZPianoLargest(ZColor c) { return std::max({int(c.R), int(c.G), int(c.B)}); }

ZColor ZPianoBrighter(ZColor c) { return ZPianoScaleTo(c, std::min(ZPianoLargest(c), 235) + 20); }
ZColor ZPianoDarker(ZColor c) { return ZPianoScaleTo(c, std::max(ZPianoLargest(c) - 40, 0)); }

// The black-key variant of a colour: 0.6 of every channel.
ZColor ZPianoBlackVariant(ZColor c) {
  auto k = [](uint8 v) { return uint8(std::min(int(v * 0.6), 255)); };
  return ZColor(k(c.R), k(c.G), k(c.B), c.A);
}

}  // namespace

ZPiano::ZPiano(ZControl& parent, const ZStringT<60>& id, ZPianoScrollMode mode) : ZControl(parent, id) {
  ControlType = ZControlType::NoBackground;
  TabStop = true;
  PianoFlags |= OctaveLabels;
  if (mode == ZPianoScrollMode::Fit) PianoFlags |= Fit;
  if (mode == ZPianoScrollMode::Zoomer || mode == ZPianoScrollMode::ZoomerWithButtons) {
    PianoFlags |= HasZoomer;
    const ZSet<char> buttons(char(mode == ZPianoScrollMode::ZoomerWithButtons
                                      ? ZZoomer::ButtonZoomIn | ZZoomer::ButtonZoomOut
                                      : 0));
    Zoomer = new ZZoomer(*this, ZStringT<60>("Zoomer"), ZOrientation::Horizontal, 0, 1, buttons, 1e-8);
    Zoomer->Options |= ZZoomer::CustomZoom;
    Zoomer->OnChange.Add(this, &ZControl::OnPerformInvalidate);
    Zoomer->OnZoomIn.Add(this, &ZPiano::OnZoomIn);
    Zoomer->OnZoomOut.Add(this, &ZPiano::OnZoomOut);
    (new ZLayoutBottom(*this))->Add(*Zoomer);
  } else if (mode == ZPianoScrollMode::Buttons) {
    auto make = [this](ZStdIcon::Enum icon, int step) {
      auto* button = new ZRepeaterButton(*this, ZStringT<60>(), ZContent(icon));
      button->FirstDelay = 500;
      button->MinimalInterval = 40;
      button->OnButtonClick.Add(this, &ZPiano::OnButtonClick);
      button->UseParentHelp = true;
      button->Tags.SetReference(ZPianoStepTag, reinterpret_cast<void*>(intptr_t(step)));
      return button;
    };
    LeftButton = make(ZStdIcon::lefttriangle, -ZPianoButtonStep);
    RightButton = make(ZStdIcon::righttriangle, ZPianoButtonStep);
    (new ZLayoutLeft(*this))->Add(*LeftButton);
    (new ZLayoutRight(*this))->Add(*RightButton);
  }
}

ZPiano::~ZPiano() {
  if (PianoFlags & OwnsMarks) delete[] Marks;
  if (PianoFlags & OwnsHighlights) delete[] Highlights;
}

void ZPiano::SetMarks(uint8* marks, char owns) {
  if (marks != Marks && (PianoFlags & OwnsMarks)) delete[] Marks;
  Marks = marks;
  PianoFlags = uint8(owns && marks ? PianoFlags | OwnsMarks : PianoFlags & ~OwnsMarks);
  Invalidate();
}

void ZPiano::SetHighlights(uint8* highlights, char owns) {
  if (highlights != Highlights && (PianoFlags & OwnsHighlights)) delete[] Highlights;
  Highlights = highlights;
  PianoFlags = uint8(owns && highlights ? PianoFlags | OwnsHighlights : PianoFlags & ~OwnsHighlights);
  Invalidate();
}

void ZPiano::SetSelected(const ZTypeStorage<int, int>& storage, char ensureVisible) {
  bool changed = false;
  if (!storage.IsBound()) {
    if (storage.IsChanged()) {
      changed = SelectedKey.Get() != storage.Get();
      if (changed) SelectedKey.Set(storage.Get());
    } else if (SelectedKey.IsBound()) {
      SelectedKey.Unbind();
      changed = true;
    }
  } else if (SelectedKey.GetTarget() != storage.GetTarget()) {
    SelectedKey.Rebind(*storage.GetTarget());
    SelectedKey.SetChanged();
    changed = true;
  }
  if (!changed) return;
  Invalidate();
  if (ensureVisible) EnsureVisible(storage.Get());
}

int ZPiano::StandardX(int v) const {
  ZStyle* style = GetWindowStyle();
  return style ? style->ConvertStandardX(v) : v;
}

int ZPiano::StandardY(int v) const {
  ZStyle* style = GetWindowStyle();
  return style ? style->ConvertStandardY(v) : v;
}

int ZPiano::FullWidth() const { return StandardX(OctaveUnits) * std::max(KeyCount, 0) / 12; }

int ZPiano::GetScrollPosition() {
  if (PianoFlags & Fit) return 0;
  if (!Zoomer) return ScrollPosition.Get();
  const double p = std::clamp(std::nearbyint(Zoomer->GetPosition()), -1e9, 1e9);
  ScrollPosition.Set(std::isnan(p) ? 0 : int(p));
  return ScrollPosition.Get();
}

void ZPiano::UpdateZoomer(double position) {
  Zoomer->SetAll(0, FullWidth(), position, double(ClientWidth()) / Zoom.Get(), 0);
}

void ZPiano::SetScrollBarPosition(int position) {
  if (PianoFlags & Fit) return;
  if (Zoomer) {
    UpdateZoomer(position);
  } else {
    const int full = FullWidth(), width = ClientWidth();
    const int q = width <= full - position ? position : full - width;
    ScrollPosition.Set(std::max(q, 0));
  }
  Invalidate();
}

void ZPiano::EnsureVisible(int key) {
  const int width = ClientWidth();
  if ((PianoFlags & Fit) || width <= 0) return;
  const int zoom = Zoom.Get();
  const int o = GetScrollPosition() * zoom;
  const int x = int(StandardX(zoom * OctaveUnits) * key * (1.0 / 12));
  if (x < o || x >= o + width) SetScrollBarPosition((x - width / 2) / zoom);
  Invalidate();
}

void ZPiano::InitializeControl() {
  ZControl::InitializeControl();
  if (Zoomer && !(PianoFlags & Fit)) UpdateZoomer(Zoomer->GetPosition());
  if ((PianoFlags & ScrollToSelected) && !Marks) EnsureVisible(SelectedKey.Get());
}

void ZPiano::OnZoomIn(ZOnNotifyParams&) {
  Zoom.Set(std::min(Zoom.Get(), 15) + 1);
  if (Zoomer && !(PianoFlags & Fit)) UpdateZoomer(Zoomer->GetPosition());
}

void ZPiano::OnZoomOut(ZOnNotifyParams&) {
  Zoom.Set(std::max(Zoom.Get(), 2) - 1);
  if (Zoomer && !(PianoFlags & Fit)) UpdateZoomer(Zoomer->GetPosition());
}

void ZPiano::OnButtonClick(ZOnClickParams& params) {
  if (!params.Control) return;
  const int step = StandardX(int(reinterpret_cast<intptr_t>(params.Control->Tags.Get(ZPianoStepTag))));
  SetScrollBarPosition(ScrollPosition.Get() + step);
  Invalidate();
}

void ZPiano::GetMinimalClientAreaSize(int& x, int& y) {
  x = (PianoFlags & HasZoomer) ? 1 : StandardX(Zoom.Get() * OctaveUnits) * std::max(KeyCount, 0) / 12;
  y = StandardY(ZPianoKeysHeight + KeyHeight);
}

int ZPiano::KeyAt(ZVector2DT<int> p) const {
  auto holds = [p](const ZRectT<int>& r) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; };
  const int n = int(std::min(UpperRects.size(), LowerRects.size()));
  for (int k = 0; k < n; ++k)
    if (holds(UpperRects[size_t(k)]) || holds(LowerRects[size_t(k)])) return k;
  return -1;
}

void ZPiano::ProcessClick(ZVector2DT<int> position) {
  const int key = KeyAt(position);
  if (key >= 0) {
    if (Marks) {
      Marks[key] = Marks[key] ? 0 : 1;
      ExecuteOnChange();
      Invalidate();
    } else if (key != SelectedKey.Get()) {
      SelectedKey.Set(key);
      ExecuteOnChange();
      Invalidate();
    }
  }
  OnClick.Execute(ZEventProcessor::Global, ZOnNotifyParams(this));
}

void ZPiano::Paint(ZDrawer& drawer) {
  const int x0 = ClientRect.left, y0 = ClientRect.top, x1 = ClientRect.right, y1 = ClientRect.bottom;
  const bool labels = PianoFlags & OctaveLabels;
  const int top = KeyHeight > 0 ? y1 - StandardY(KeyHeight) : y0;
  const int bottom = labels ? y1 - StandardY(ZPianoLabelHeight) : y1;
  const int m = top + (2 * (bottom - top)) / 3;

  const ZColor shape = drawer.GetColor(ZStdColor::Shape);
  const int as = shape.A;
  auto pick = [&drawer](ZColor custom, ZStdColor::Enum standard) {
    return custom.A != 0 ? custom : drawer.GetColor(standard);
  };
  const ZColor marked = pick(MarkedColor, MarkedStdColor);
  const ZColor highlighted = pick(HighlightedColor, HighlightedStdColor);
  const ZColor both = pick(MarkedHighlightedColor, MarkedHighlightedStdColor);
  const ZColor white(240, 240, 240, uint8(as)), grey(180, 180, 180, uint8(as)), dark(20, 20, 20, uint8(as));

  ZClipRect clip(drawer, ClientRect, 1);
  const bool draw = !clip.Empty;
  const int count = std::max(KeyCount, 0);
  UpperRects.assign(size_t(count), ZRectT<int>::Empty());
  LowerRects.assign(size_t(count), ZRectT<int>::Empty());

  // Where octave n starts and where a table edge e of it lies.
  const bool fit = PianoFlags & Fit;
  const int zoom = Zoom.Get();
  const int octave = StandardX(zoom * OctaveUnits);
  const int base = fit ? x0 : x0 - GetScrollPosition() * zoom;
  const double scale = fit && count > 0 ? double(x1 - x0 + 1) / (count * OctaveUnits / 12.0) : 1.0;
  auto octaveStart = [&](int n) {
    return fit ? base + int(std::rint(n * OctaveUnits * scale)) : base + n * octave;
  };
  auto edge = [&](int n, int e) {
    return fit ? base + int(std::rint((n * OctaveUnits + e) * scale)) : octaveStart(n) + StandardX(e) * zoom;
  };

  ZFont* font = labels ? GetFontObject() : nullptr;
  int start = octaveStart(0), previousU = start, previousL = start;
  for (int k = 0; k < count; ++k) {
    const int s = k % 12, n = k / 12;
    const ZPianoKeyShape& shapeOf = ZPianoKeys[s];
    if (s == 0) start = octaveStart(n);
    const int u = edge(n, shapeOf.Upper), l = edge(n, shapeOf.Lower) - 1;
    const ZRectT<int> upper(s == 0 ? start : previousU + 1, top, s == 4 || s == 11 ? u - 1 : u, m);
    UpperRects[size_t(k)] = upper;
    if (!shapeOf.Black) LowerRects[size_t(k)] = ZRectT<int>(s == 0 ? start : previousL + 2, m + 1, l, bottom);
    previousU = u;
    previousL = l;

    if (draw) {
      const bool isMarked = Marks ? Marks[k] != 0 : k == SelectedKey.Get();
      const bool isHighlighted = Highlights && Highlights[k] != 0;
      ZColor c;
      if (isMarked && isHighlighted)
        c = both;
      else if (isMarked)
        c = marked;
      else if (isHighlighted)
        c = highlighted;
      else
        c = shapeOf.Black ? dark : (s == 0 && count >= 13 ? grey : white);
      if (shapeOf.Black && (isMarked || isHighlighted)) c = ZPianoBlackVariant(c);
      if (k == HoverKey) c = ZPianoWithAlpha(ZPianoBrighter(c), std::min(int(c.A), 235) + 20);
      c.A = uint8((c.A + 1) * as / 256);
      drawer.FillRectangleGradient(upper, ZPianoBrighter(c), c, ZOrientation::Vertical, ZColorOp::AlphaBlend);
      if (!shapeOf.Black)
        drawer.FillRectangleGradient(LowerRects[size_t(k)], c, ZPianoDarker(c), ZOrientation::Vertical,
                                     ZColorOp::AlphaBlend);
    }

    if (draw && labels && (s == 11 || k == count - 1)) {
      const ZRectT<int> strip(start, y1 - StandardY(ZPianoLabelHeight) + 1, l, y1);
      drawer.FillRectangle(strip, dark, ZColorOp::AlphaBlend);
      if (font) {
        ZStringT<60> text;
        if (LabelTexts) {
          text = ZStringT<60>(LabelTexts[n]);
        } else {
          ZStringT<60> number;
          number.InitializeInt(FirstOctave + n);
          text = ZStringT<60>("C");
          text << number;
        }
        drawer.AlignedTextOut(*font, strip, text, ZSet<char>(char(LabelTexts ? 9 : 8)),
                              ZColor(240, 240, 240, uint8(as)), ZColorOp::AlphaBlend);
      }
    }
  }
}

int ZPiano::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const ZVector2DT<int> p = event.position - TotalPos;
  switch (event.type) {
    case Ev::LeftButtonDown: ProcessClick(p); return 1;
    case Ev::MouseMove: {
      const int key = KeyAt(p);
      if (key != HoverKey) {
        HoverKey = key;
        Invalidate();
      }
      return 1;
    }
    case Ev::MouseLeave:
      if (HoverKey != -1) {
        HoverKey = -1;
        Invalidate();
      }
      return 1;
    case Ev::MouseWheel: {
      if (event.flags & Ev::ModifierOption) return ZControl::Event(event);
      const int steps = Ev::WheelSteps(event.wheelDelta);
      ZWindowSystem* system = GetWindowSystem();
      if (Zoomer && system && (system->GetButtons() & Ev::ModifierCommand)) {
        if (steps > 0)
          Zoomer->ZoomIn(1, 0);
        else
          Zoomer->ZoomOut(1, 0);
        Invalidate();
      } else {
        SetScrollBarPosition(GetScrollPosition() + steps * ZPianoWheelStep);
      }
      return 1;
    }
    default: return ZControl::Event(event);
  }
}

void ZPiano::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, ZStringT<60>("Piano"));
  item.SetAttribute(HelpInfoControlAttribute,
                    ZStringT<60>("Piano provides an easy way to mark a set of keys for some purpose."));
  static const char* const kItems[] = {
      "<control>Left mouse button</control> marks or unmarks a particular key.",
      "<control>Mouse-wheel</control> or <control>border buttons</control> scroll the piano if the display does not "
      "fit in the available space."};
  for (const char* text : kItems) {
    auto* child = new ZXmlItem(ZStringT<60>(HelpInfoControlItemElement));
    child->Value = ZVariant(ZStringT<60>(text));
    item.AddChild(child);
  }
}
