// Value controls: shown content, value bar, stepping, defaults, tempo tap,
// cycling, and the dragged value control with its mouse, wheel and keys.
#include "gui/ZControlValue.h"

#include <cmath>

#include "corefoundation/CFDate.h"
#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "gui/ZControlXmlLoader.h"
#include "gui/ZLayoutGrid.h"
#include "gui/ZMenu.h"
#include "gui/style/ZWindowsModule.h"

namespace {

constexpr uint8 ZValueModifiers =
    ZSystemEventParams::ModifierCommand | ZSystemEventParams::ModifierOption | ZSystemEventParams::ModifierShift;

int64 ZValueNowMilliseconds() { return int64(CFAbsoluteTimeGetCurrent() * 1000.0); }

}  // namespace

ZControlValue::ZControlValue(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue,
                             ZValue* maxValue, char ownsMaxValue)
    : ZControlContent(parent, id), Value(value), MaxValue(maxValue) {
  ValueFlags = uint16(0x1B9 | (ownsValue ? OwnsValue : 0) | (ownsMaxValue ? OwnsMaxValue : 0));
  Content.GetData().TextFlags = ZValue::TextContentFlags;
  if (Value) {
    Invalidate(VisibleRect);
    ActualiseContent();
  }
}

ZControlValue::~ZControlValue() {
  if (ValueFlags & OwnsValue) delete Value;
  if (ValueFlags & OwnsMaxValue) delete MaxValue;
  DestroyEditDialog();
  delete ValueSetMenu;
}

void ZControlValue::LoadDefinition(ZXmlItem& item) {
  ZControlContent::LoadDefinition(item);
  // A value the element names replaces the old one (an owned one is
  // deleted); the others stay with their ownership.
  if (ZXmlItem* element = item.GetExistingSubItem(ZStringT<60>("value"))) {
    ZValue* value = ZGetControlXmlLoader().CreateValue(*element);
    if (ValueFlags & OwnsValue) delete Value;
    Value = value;
    ValueFlags |= OwnsValue;
  }
  if (ZXmlItem* element = item.GetExistingSubItem(ZStringT<60>("maxvalue"))) {
    ZValue* value = ZGetControlXmlLoader().CreateValue(*element);
    if (ValueFlags & OwnsMaxValue) delete MaxValue;
    MaxValue = value;
    ValueFlags |= OwnsMaxValue;
  }
  Actualise();
}

void ZControlValue::SetValue(ZValue* value, char owns) {
  if (value != Value && (ValueFlags & OwnsValue)) delete Value;
  Value = value;
  ValueFlags = uint16(owns ? ValueFlags | OwnsValue : ValueFlags & ~OwnsValue);
  Actualise();
}

ZContent ZControlValue::GetLabelContent() {
  ZContent label;
  label.GetData().TextFlags = ZValue::TextContentFlags;
  return label;
}

ZStringT<60> ZControlValue::GetValueName(char) {
  ZStringT<60> name;
  if (auto* label = dynamic_cast<ZControlContent*>(Label)) name = label->GetContent(nullptr, ZVector2DT<int>(0, 0)).GetText();
  if (name.GetLength() == 0) name = GetLabelContent().GetText();
  return name;
}

void ZControlValue::Actualise() {
  Invalidate();
  ActualiseContent();
}

void ZControlValue::ActualiseContent() {
  if (!Value) {
    Content = ZContent();
    Content.GetData().TextFlags = ZValue::TextContentFlags;
    return;
  }
  if (!MaxValue) {
    Value->GetContent(Content);
  } else {
    if (!(ValueFlags & IndependentValues) && Value->GetRatio() > MaxValue->GetRatio()) {
      const double low = MaxValue->GetRatio(), high = Value->GetRatio();
      Value->SetRatio(low);
      MaxValue->SetRatio(high);
      ExecuteOnChangeImmediately();
    }
    ZContentData& data = Content.GetData();
    data.SetDefaults();
    ZStringT<60> text = Value->GetText();
    text << ZStringT<60>(" .. ") << MaxValue->GetText();
    data.Set(text);
  }
  Content.GetData().TextFlags = 1 | 8 | 16;
}

void ZControlValue::InitializeControl() {
  ZControl::InitializeControl();
  Actualise();
}

void ZControlValue::GetMinimalClientAreaSize(int& x, int& y) {
  ActualiseContent();
  ZControlContent::GetMinimalClientAreaSize(x, y);
}

void ZControlValue::Paint(ZDrawer& drawer) {
  ActualiseContent();
  if (!Value || ShowValueBar == 0) return;
  ZStyle* style = GetWindowStyle();
  if (!style) return;
  const ZRectT<int> r = ContentRect;
  auto clamp = [](long long v, long long lo, long long hi) { return int(v < lo ? lo : (v > hi ? hi : v)); };
  const double origin = Value->GetOrigin(), ratio = Value->GetRatioVisual();
  ZRectT<int> bar = r;
  if (ValueFlags & HorizontalBar) {
    const double w = double(r.right) - r.left;
    const int x1 = clamp(r.left + std::llround(origin * w), r.left, r.right);
    const int x2 = clamp(r.left + std::llround(ratio * w), r.left, r.right);
    bar.left = x1 < x2 ? x1 : x2;
    bar.right = x1 < x2 ? x2 : x1;
  } else {
    const double h = double(r.bottom) - r.top;
    const int y1 = clamp(r.bottom - std::llround(origin * h), r.top, r.bottom);
    const int y2 = clamp(r.bottom - std::llround(ratio * h), r.top, r.bottom);
    bar.top = y1 < y2 ? y1 : y2;
    bar.bottom = y1 < y2 ? y2 : y1;
  }
  drawer.FillRectangle(bar, style->GetValueButtonColor(*this), ZColorOp::AlphaBlend);
}

void ZControlValue::Increase(int steps, char second) {
  ZValue* value = second ? MaxValue : Value;
  if (steps == 0 || !value) return;
  if (value->Increase(steps)) Actualise();
  ExecuteOnChangeImmediately();
}

void ZControlValue::SetRatio(double ratio, char second) {
  ZValue* value = second ? MaxValue : Value;
  if (!value) return;
  // NaN goes to 0 with the lower limit.
  if (!(ratio <= 1)) ratio = ratio > 1 ? 1 : 0;
  if (ratio < 0) ratio = 0;
  if (value->SetRatio(ratio)) Actualise();
  ExecuteOnChangeImmediately();
}

char ZControlValue::Default(const ZSystemEventParams* params) {
  if (params && Value) {
    const bool commandOnly = (params->flags & ZValueModifiers) == ZSystemEventParams::ModifierCommand;
    if (commandOnly == ZWindows::RightClickDefault) {
      DefaultMenu();
      return 1;
    }
  }
  bool changed = false;
  if (Value && Value->SetDefault()) changed = true;
  if (MaxValue && MaxValue->SetDefault()) changed = true;
  ExecuteOnChangeImmediately();
  if (changed) Actualise();
  return changed;
}

char ZControlValue::DefaultMenu() {
  ZMenuT<ZList<ZMenuItem, 0>> menu(*this, ZStringT<60>());
  menu.Add(new ZMenuItem(ZStringT<60>("Default value"), ZStringT<60>("Resets the parameter to its default value."),
                         ZStdIcon::reset, 1));
  if (!HelpMessage.IsEmpty())
    menu.Add(new ZMenuItem(ZStringT<60>("Help"), ZStringT<60>("Displays information about the parameter."),
                           ZStdIcon::help, 2));
  const long long chosen = menu.DoModalChoice();
  if (chosen == 1) {
    Default(nullptr);
    return 1;
  }
  if (chosen == 2) {
    ZControl* top = this;
    for (int steps = 0; top->Window && top->Window != top && steps < 1024; ++steps) top = top->Window;
    if (top->Module) top->Module->DoHelp(ZHelpOnControl, this);
    return 1;
  }
  return 0;
}

void ZControlValue::ProcessTempoTap(char press, char second) {
  ZValue* value = second ? MaxValue : Value;
  if (!value) return;
  if (press) {
    TempoTapLast = ZValueNowMilliseconds();
    return;
  }
  if (TempoTapLast <= 0) return;
  const double seconds = double(ZValueNowMilliseconds() - TempoTapLast) * 0.001;
  TempoTapLast = 0;
  if (value->SetTime(seconds)) Actualise();
  ExecuteOnChangeImmediately();
}

void ZControlValue::CycleValue(int direction) {
  if (!Value || MaxValue || !Value->IsDiscrete()) return;
  const int n = Value->GetAvailableValueCount();
  if (n < 1) return;
  const int current = n >= 2 ? int(std::lround((n - 1) * Value->GetRatio())) : 0;
  const int next = int((int64(direction) + int64(n) * 100 + current) % n);
  Value->SetAvailableValue(next < 0 ? next + n : next);
  ExecuteOnChangeImmediately();
  ReInitializeAfterChange();
}

void ZControlValue::ReInitializeAfterChange() {
  if (Window && Window->Initialized) Initialize();
}

// --- Dragging

ZControlValueVerticalDragging::ZControlValueVerticalDragging(ZControl& parent, const ZStringT<60>& id, ZValue* value,
                                                             char ownsValue)
    : ZControlValue(parent, id, value, ownsValue) {
  DragFlags = 0;
  ValueFlags |= HorizontalBar;
  const int n = value ? value->GetAvailableValueCount() : 0;
  const unsigned quotient = n > 0 ? 1000u / unsigned(n) : 0u;
  UnitsPerStep = n > 0 && quotient >= 2 ? int32(quotient) : 1;
  DragRemainder = 0;
}

char ZControlValueVerticalDragging::IsTextArea(ZVector2DT<int>) { return 0; }

int ZControlValueVerticalDragging::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const ZVector2DT<int> at = event.position - TotalPos;
  const uint8 mods = event.flags & ZValueModifiers;
  const bool command = mods & Ev::ModifierCommand, option = mods & Ev::ModifierOption, shift = mods & Ev::ModifierShift;
  auto startDrag = [&] {
    DragFlags |= Dragging;
    DragAnchor = at;
    DragRemainder = 0;
    if (Value) StartRatio = Value->GetRatio();
  };
  switch (event.type) {
    case Ev::LeftButtonDown:
      DragFlags &= uint8(~Dragging);
      if (option) {
        if (Value) ProcessTempoTap(1, 0);
      } else if (DragFlags & (MenuOnClick | CycleOnClick)) {
      } else if ((ValueFlags & EditAsText) && (shift || IsTextArea(at))) {
      } else {
        startDrag();
      }
      return 1;
    case Ev::OtherButtonDown:
      DragFlags |= Dragging;
      DragAnchor = at;
      return 1;
    case Ev::RightButtonDown:
    case Ev::RightDoubleClick:
      FinishDragging();
      if (mods == Ev::ModifierCommand) {
        if (!(DragFlags & CycleOnClick)) return ZControl::Event(event);
        CycleValue(-1);
        return 1;
      }
      if (mods == Ev::ModifierOption) {
        if (MaxValue) ProcessTempoTap(1, 1);
        return 1;
      }
      return ZControl::Event(event);
    case Ev::LeftButtonUp:
      if (!LeftPressed) return 1;
      if (DragFlags & Dragging)
        FinishDragging();
      else if (option)
        ProcessTempoTap(0, 0);
      else if ((DragFlags & CycleOnClick) && !command)
        CycleValue(1);
      return 1;
    case Ev::RightButtonUp:
      if (option) {
        if (MaxValue && TempoTapLast > 0) ProcessTempoTap(0, 1);
        return 1;
      }
      Default(&event);
      return 1;
    case Ev::OtherButtonUp:
      FinishDragging();
      return 1;
    case Ev::LeftDoubleClick:
      FinishDragging();
      if (option)
        ProcessTempoTap(1, 0);
      else if (!(DragFlags & MenuOnClick) && !(ValueFlags & EditAsText))
        startDrag();
      return 1;
    case Ev::MouseMove:
      if (!(DragFlags & Dragging)) return ZControl::Event(event);
      return Drag(event, at);
    case Ev::MouseWheel:
      if (mods) return ZControl::Event(event);
      return Wheel(event);
    case Ev::MouseLeave:
    case Ev::FocusLost:
      FinishDragging();
      return ZControl::Event(event);
    case Ev::KeyDown: return KeyDown(event);
    case Ev::KeyUp:
      switch (event.key) {
        case Ev::KeyHome:
        case Ev::KeyEnd:
        case Ev::KeyArrowLeft:
        case Ev::KeyArrowRight:
        case Ev::KeyArrowUp:
        case Ev::KeyArrowDown: return 1;
        case Ev::KeyEscape:
        case Ev::KeyBackspace:
          if (DragFlags & Dragging) return 1;
          return ZControl::Event(event);
        default: return ZControl::Event(event);
      }
    default: return ZControl::Event(event);
  }
}

int ZControlValueVerticalDragging::Drag(const ZSystemEventParams& event, ZVector2DT<int> position) {
  const int64 distance =
      (DragFlags & HorizontalDrag) ? int64(position.x) - DragAnchor.x : int64(DragAnchor.y) - position.y;
  ZWindowSystem* system = GetWindowSystem();
  double dpi = system && Window && Window->HasSystemWindow ? system->GetDPIFactor(*Window) : 1.0;
  if (!(dpi > 0)) dpi = 1.0;
  const int64 units = std::llround(4.0 * double(distance) / dpi) + DragRemainder;
  const int64 per = UnitsPerStep > 0 ? UnitsPerStep : 1;
  int64 steps = units / per;
  DragRemainder = int32(units % per);
  if (!(event.flags & ZSystemEventParams::ModifierCommand) && !MiddlePressed && UnitsPerStep <= 1)
    steps *= (DragFlags & HalfCoarse) ? 2 : 4;
  if (steps != 0 && Value) {
    const int clamped = int(steps > 1000000000 ? 1000000000 : (steps < -1000000000 ? -1000000000 : steps));
    if (Value->Increase(clamped)) Actualise();
    ExecuteOnChangeImmediately();
  }
  if (position.x != DragAnchor.x || position.y != DragAnchor.y) {
    if (event.pointerDevice > 0 || ZWindows::EnableTabletMode) {
      DragAnchor = position;
    } else if (Window && Window->HasSystemWindow && system) {
      if (!system->SetWindowMouseCursorPos(*Window, DragAnchor + TotalPos)) DragAnchor = position;
    } else {
      DragAnchor = position;
    }
  }
  return 1;
}

int ZControlValueVerticalDragging::Wheel(const ZSystemEventParams& event) {
  const int w = event.wheelDelta;
  if (w == 0 || !Value) return 1;
  const int notches = (w >= ZSystemEventParams::WheelStep || w <= -ZSystemEventParams::WheelStep)
                          ? w / ZSystemEventParams::WheelStep
                          : (w > 0 ? 1 : -1);
  if (Value->Increase(4 * notches)) Actualise();
  ExecuteOnChangeImmediately();
  return 1;
}

int ZControlValueVerticalDragging::KeyDown(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const bool command = event.flags & Ev::ModifierCommand;
  switch (event.key) {
    case Ev::KeyHome: SetRatio(0, 0); return 1;
    case Ev::KeyEnd: SetRatio(1, 0); return 1;
    case Ev::KeyEscape:
    case Ev::KeyBackspace:
      if (!(DragFlags & Dragging)) return ZControl::Event(event);
      // The drag goes on from the restored value.
      if (Value) Value->SetRatio(StartRatio);
      ExecuteOnChangeImmediately();
      Actualise();
      return 1;
    case Ev::KeyArrowLeft:
    case Ev::KeyArrowDown: Increase(command ? -1 : -10, 0); return 1;
    case Ev::KeyArrowRight:
    case Ev::KeyArrowUp: Increase(command ? 1 : 10, 0); return 1;
    default: return ZControl::Event(event);
  }
}

int ZControlValueVerticalDragging::GetCursor(ZVector2DT<int> pos, ZCursor**) {
  if (DragFlags & (MenuOnClick | CycleOnClick)) return ZStdCursor::Link;
  if (ValueFlags & EditAsText) {
    ZWindowSystem* system = GetWindowSystem();
    if (Window && Window->HasSystemWindow && system && (system->GetButtons() & ZSystemEventParams::ModifierShift))
      return ZStdCursor::Link;
    if (IsTextArea(pos)) return ZStdCursor::Link;
  }
  if (DragFlags & Dragging) return ZStdCursor::Hollow;
  return (DragFlags & HorizontalDrag) ? ZStdCursor::ArrowLR : ZStdCursor::ArrowUD;
}

ZColor ZStyle::GetValueButtonColor(ZControl& control) {
  return GetColor(ZStdColor::Shape, &control, control.GetControlState());
}

// --- Value button

ZValueButton::ZValueButton(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
    : ZControlValueVerticalDragging(parent, id, value, ownsValue) {
  ControlType = ZControlType::Value;
  ShowHoverState = true;
  LayoutRatio.y = 0;
  ShowValueBar = int16(0xFFFF);
  UnitAlphaMetric = 43;
  UnitColorizeMetric = 47;
  ContentAlpha = 180;
}

// --- Knobs

ZKnob::ZKnob(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
    : ZControlValueVerticalDragging(parent, id, value, ownsValue) {
  ControlType = ZControlType::Knob;
  LabelContent.GetData().TextFlags = ZValue::TextContentFlags;
}

void ZKnob::SetLabelContent(const ZContent& content) {
  LabelContent = content;
  InitContent(LabelContent);
  LabelContent.GetData().TextFlags = 1 | 8 | 16;
  Invalidate();
}

ZKnob& ZControl::CreateKnob(const ZStringT<60>& id, const ZStringT<60>& label, ZValue* value, char ownsValue) {
  auto* knob = new ZKnob(*this, id, value, ownsValue);
  knob->SetLabelContent(ZContent(label, ZValue::TextContentFlags));
  return *knob;
}

ZKnob& ZControl::CreateLabelKnob(const ZContent& label, const ZStringT<60>& id, ZValue* value, char ownsValue) {
  auto* knob = new ZKnob(*this, id, value, ownsValue);
  knob->SetLabelContent(label);
  ZLayout* layout = Layouts.GetCount() > 0 ? Layouts[Layouts.GetCount() - 1] : new ZLayoutGrid(*this, 2);
  layout->Add(*knob);
  // A whole row of a two-column grid; other layouts ignore spans.
  layout->SetHSpan(*knob, 2, 1);
  return *knob;
}
