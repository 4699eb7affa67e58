// Rotator, vertical tracker, tracker and switcher.
#include "gui/controls/ZValueControls.h"

#include <cmath>

#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/ZLayout.h"
#include "gui/ZWindowSystem.h"

namespace {

using Ev = ZSystemEventParams;
// Only these three modifiers count when a handler compares against a single one, so mods ==
// ModifierOption holds for Alt alone and not for Alt with Shift, whatever other flag bits the
// event carries.
constexpr uint8 ZModifierKeys = Ev::ModifierCommand | Ev::ModifierOption | Ev::ModifierShift;

// Both edges count as inside. This matches the rectangles here, whose right and bottom are the
// last pixel, as in left + side - 1 for the handle areas.
bool ZInsideInclusive(ZRectT<int> r, ZVector2DT<int> p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int ZRoundToInt(double v) { return int(std::lround(v)); }

}  // namespace

// --- Style geometry of the plain style

namespace {

// The square handle's side across a track of the given lengths.
int ZHandleSide(int across, int along) {
  // The handle is square, taking the shorter of the two lengths and never less than one pixel, so
  // a 200 by 20 track gets a 20-pixel handle.
  const int side = across < along ? across : along;
  return side > 1 ? side : 1;
}

}  // namespace

// Inverse of GetTrackerButtonArea: returns the ratio at which the handle's centre would sit at x.
// With a track starting at 0, length 200 and side 20, a ratio-0 handle has its centre at 9.5 and
// the travel is 180, so x 99 gives 89.5 / 180, about 0.497. Points near the ends give ratios
// slightly below 0 or above 1, and nothing clamps them here.
double ZStyle::GetTrackerRatio(ZTracker& tracker, int x) {
  const ZRectT<int> r = tracker.ClientRect;
  const int length = r.right - r.left + 1, side = ZHandleSide(r.bottom - r.top + 1, length);
  // A handle as long as the track leaves no travel, and returning 0 also avoids dividing by zero.
  if (length <= side) return 0;
  return (double(x) - r.left - (side - 1) / 2.0) / double(length - side);
}

// The handle travels over length - side pixels: with length 200, side 20 and ratio 0.5 its left
// edge is at 90 and it spans 90 to 109. An unbound tracker shows the handle at the left end.
ZRectT<int> ZStyle::GetTrackerButtonArea(ZTracker& tracker) {
  const ZRectT<int> r = tracker.ClientRect;
  const int length = r.right - r.left + 1, side = ZHandleSide(r.bottom - r.top + 1, length);
  const double ratio = tracker.Value ? tracker.Value->GetRatio() : 0;
  const int left = r.left + (length > side ? ZRoundToInt(ratio * (length - side)) : 0);
  return ZRectT<int>(left, r.top, left + side - 1, r.bottom);
}

// The vertical handle is placed from the bottom, hence 1 - ratio: ratio 1 puts it at the top and
// ratio 0 at the bottom.
ZRectT<int> ZStyle::GetVTrackerButtonArea(ZVTracker& tracker) {
  const ZRectT<int> r = tracker.ClientRect;
  const int length = r.bottom - r.top + 1, side = ZHandleSide(r.right - r.left + 1, length);
  const double ratio = tracker.Value ? tracker.Value->GetRatio() : 0;
  const int top = r.top + (length > side ? ZRoundToInt((1 - ratio) * (length - side)) : 0);
  return ZRectT<int>(r.left, top, r.right, top + side - 1);
}

// --- Rotator

ZRotator::ZRotator(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
    : ZKnob(parent, id, value, ownsValue) {
  // Only the control type and the larger font set here differ from the knob it derives from.
  ControlType = ZControlType::Rotator;
  Font = ZStdFont::Large1;
}

// --- Vertical tracker

ZVTracker::ZVTracker(ZControl& parent, const ZStringT<60>& id)
    : ZControlValueVerticalDragging(parent, id, nullptr, 0) {
  ControlType = ZControlType::VTracker;
  ShowHoverState = true;
  LayoutRatio.x = 0;
  UnitsPerStep = 1;
  MinClientSize.y = 80;
}

void ZVTracker::GetHelpInfo(ZXmlItem& item) {
  ZControlValueVerticalDragging::GetHelpInfo(item);
  SetHelpNames(item, "Value button",
               "Vertical slider is used in special cases, where the value has vertical meaning. It's operated the same "
               "way as knobs and value buttons, mainly using vertical dragging.");
}

// The style's handle rectangle doubles as the text area, so text interaction starts only over the
// handle; without a window style no point is a text area.
char ZVTracker::IsTextArea(ZVector2DT<int> position) {
  ZStyle* style = GetWindowStyle();
  return style && ZInsideInclusive(style->GetVTrackerButtonArea(*this), position);
}

// --- Tracker

ZTracker::ZTracker(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue, ZValue* maxValue,
                   char ownsMaxValue)
    : ZControlValue(parent, id, value, ownsValue, maxValue, ownsMaxValue) {
  ControlType = ZControlType::Tracker;
  LayoutRatio.y = 0;
  UnitAlphaMetric = 45;
  UnitColorizeMetric = 49;
  ShowHoverState = true;
  // No drag is in progress and no ratio is saved yet.
  DragMarks = 0;
}

// Returns false without a window style, so an edit gesture then needs Shift.
bool ZTracker::InButtonArea(ZVector2DT<int> position) {
  ZStyle* style = GetWindowStyle();
  return style && ZInsideInclusive(style->GetTrackerButtonArea(*this), position);
}

// Without a style every pointer position yields ratio 0.
double ZTracker::RatioOf(int x) {
  ZStyle* style = GetWindowStyle();
  return style ? style->GetTrackerRatio(*this, x) : 0;
}

// Records in SavedSecond which value was saved, so Escape restores that same value even if Alt
// changes afterwards. A missing value leaves SavedRatio and the marks as they were.
void ZTracker::SaveRatio(bool second) {
  ZValue* value = second ? MaxValue : Value;
  if (!value) return;
  SavedRatio = value->GetRatio();
  DragMarks = uint8(second ? DragMarks | SavedSecond : DragMarks & ~SavedSecond);
}

// A fresh press first drops any fine mode left from before. Alt starts a tempo tap instead of a
// drag, and the matching release in Event ends it.
int ZTracker::LeftDown(const ZSystemEventParams& event, ZVector2DT<int> position, bool option) {
  DragMarks &= uint8(~Fine);
  if (option) {
    if (Value) ProcessTempoTap(1, 0);
    return 1;
  }
  // The ratio is saved before any change, so Escape during the drag can bring it back.
  SaveRatio(false);
  // Command starts a fine drag measured vertically from Reference, and the value does not jump to
  // the pointer.
  if (event.flags & Ev::ModifierCommand) {
    DragMarks |= Fine;
    Reference = position;
    return 1;
  }
  // The release edits the text.
  if ((ValueFlags & EditAsText) && ((event.flags & Ev::ModifierShift) || InButtonArea(position))) return 1;
  // Otherwise the value jumps to the pointer at once and then follows it in Move while RatioDrag
  // is set.
  DragMarks |= RatioDrag;
  SetRatio(RatioOf(position.x), 0);
  return 1;
}

// Mirrors LeftDown for the second value. mods == ModifierOption requires Alt alone, whereas
// LeftDown accepts the Option bit together with any other modifiers.
int ZTracker::RightDown(const ZSystemEventParams& event, ZVector2DT<int> position) {
  DragMarks &= uint8(~Fine);
  const uint8 mods = event.flags & ZModifierKeys;
  if (mods == Ev::ModifierOption) {
    if (MaxValue) ProcessTempoTap(1, 1);
    return 1;
  }
  // This is checked before the MaxValue test, so an edit gesture on a lone value neither resets it
  // nor starts a drag.
  if ((ValueFlags & EditAsText) && ((mods & Ev::ModifierShift) || InButtonArea(position))) return 1;
  // A lone value has no second value to drag, so the right press resets it through Default,
  // passing the event.
  if (!MaxValue) {
    Default(&event);
    return 1;
  }
  SaveRatio(true);
  DragMarks |= RatioDrag;
  SetRatio(RatioOf(position.x), 1);
  return 1;
}

// Fine mode takes precedence over RatioDrag. RatioDrag follows whichever button is held: left
// moves Value and right moves MaxValue. Moves with neither mark go to the base class.
int ZTracker::Move(const ZSystemEventParams& event, ZVector2DT<int> position) {
  if (DragMarks & Fine) {
    // Four steps per pixel moved up, divided by the drag DPI factor: 3 pixels up at factor 1 gives
    // 12 steps, and moving down gives negative steps.
    const long long steps = std::llround(double(int64(Reference.y) - position.y) * 4.0 / GetDragDPIFactor());
    // Alt picks MaxValue on each move, while the ratio saved for Escape was chosen at the press.
    ZValue* target = (event.flags & Ev::ModifierOption) && MaxValue ? MaxValue : Value;
    if (steps != 0 && target) {
      // Actualise runs only when Increase reports a change, but OnChange fires for every non-zero
      // step.
      if (target->Increase(ClampSteps(steps))) Actualise();
      ExecuteOnChangeImmediately();
    }
    // Reference is handed to KeepDragReference after every fine move, including moves of zero
    // steps.
    KeepDragReference(Reference, position, event);
    return 1;
  }
  if (DragMarks & RatioDrag) {
    if (LeftPressed) {
      SetRatio(RatioOf(position.x), 0);
      return 1;
    }
    if (RightPressed && MaxValue) {
      SetRatio(RatioOf(position.x), 1);
      return 1;
    }
  }
  return ZControl::Event(event);
}

int ZTracker::KeyDown(const ZSystemEventParams& event) {
  // Alt directs the keys to MaxValue only when there is one. Command makes an arrow step 1 instead
  // of 10.
  const char second = (event.flags & Ev::ModifierOption) && MaxValue ? 1 : 0;
  const int step = (event.flags & Ev::ModifierCommand) ? 1 : 10;
  switch (event.key) {
    case Ev::KeyHome: SetRatio(0, second); return 1;
    case Ev::KeyEnd: SetRatio(1, second); return 1;
    case Ev::KeyArrowLeft:
    case Ev::KeyArrowDown: Increase(-step, second); return 1;
    case Ev::KeyArrowRight:
    case Ev::KeyArrowUp: Increase(step, second); return 1;
    case Ev::KeyEscape:
    case Ev::KeyBackspace: {
      // Outside a drag these keys pass to the base class.
      if (!(DragMarks & (Fine | RatioDrag))) return ZControl::Event(event);
      // Back to what the drag's own press saved, whatever the keys' target.
      ZValue* saved = (DragMarks & SavedSecond) ? MaxValue : Value;
      if (saved) saved->SetRatio(SavedRatio);
      ExecuteOnChangeImmediately();
      Actualise();
      return 1;
    }
    default: return ZControl::Event(event);
  }
}

int ZTracker::Event(const ZSystemEventParams& event) {
  // Positions are made relative to the control's TotalPos before any hit test.
  const ZVector2DT<int> at = event.position - TotalPos;
  const uint8 mods = event.flags & ZModifierKeys;
  const bool editing = ValueFlags & EditAsText;
  // Evaluated lazily at release time, using the modifiers of that release event.
  auto editGesture = [&] { return editing && ((mods & Ev::ModifierShift) || InButtonArea(at)); };
  switch (event.type) {
    // Alt is passed on whenever the Option bit is set, whatever other modifiers are held.
    case Ev::LeftButtonDown: return LeftDown(event, at, mods & Ev::ModifierOption);
    case Ev::OtherButtonDown:
      // The middle button always drags finely; with Alt and a MaxValue it saves the second value's
      // ratio for Escape.
      DragMarks |= Fine;
      Reference = at;
      SaveRatio((mods & Ev::ModifierOption) && MaxValue);
      return 1;
    case Ev::RightButtonDown: return RightDown(event, at);
    case Ev::MouseMove: return Move(event, at);
    case Ev::LeftButtonUp:
      // Releases without a left press pass on.
      if (!LeftPressed) return ZControl::Event(event);
      // A jump drag simply ends here. Fine mode or a plain click ends without opening the editor,
      // calling ProcessTempoTap(0, 0) when Alt is held to pair with the press's (1, 0). Only an
      // edit-gesture press, which never started a drag, opens the text editor for Value.
      if (DragMarks & RatioDrag) {
        DragMarks &= uint8(~(Fine | RatioDrag));
      } else if ((DragMarks & Fine) || !editGesture()) {
        if (mods & Ev::ModifierOption) ProcessTempoTap(0, 0);
        DragMarks &= uint8(~Fine);
      } else {
        ShowEditText(0);
        DragMarks &= uint8(~Fine);
      }
      return 1;
    case Ev::RightButtonUp:
      // Without MaxValue the press already reset the value, so the release passes on.
      if (!RightPressed || !MaxValue) return ZControl::Event(event);
      DragMarks &= uint8(~Fine);
      if (DragMarks & RatioDrag)
        DragMarks &= uint8(~RatioDrag);
      else if (mods == Ev::ModifierOption)
        ProcessTempoTap(0, 1);
      else if (editGesture())
        ShowEditText(1);
      return 1;
    case Ev::OtherButtonUp: DragMarks &= uint8(~Fine); return 1;
    // A double click repeats the press logic: Alt starts a tap again, EditAsText opens the editor
    // directly, and otherwise it acts as a fresh left press.
    case Ev::LeftDoubleClick:
      DragMarks &= uint8(~Fine);
      if (mods & Ev::ModifierOption) {
        if (Value) ProcessTempoTap(1, 0);
        return 1;
      }
      if (editing) {
        ShowEditText(0);
        return 1;
      }
      return LeftDown(event, at, false);
    case Ev::RightDoubleClick:
      DragMarks &= uint8(~Fine);
      if (mods == Ev::ModifierOption) {
        if (MaxValue) ProcessTempoTap(1, 1);
        return 1;
      }
      if (editing) {
        ShowEditText(1);
        return 1;
      }
      return RightDown(event, at);
    case Ev::MouseWheel: {
      // Modified wheel events pass on. Each notch adds four increments, so one notch up adds 4. An
      // unbound tracker swallows the event.
      if (mods) return ZControl::Event(event);
      const int steps = WheelSteps(event.wheelDelta);
      if (steps == 0 || !Value) return 1;
      if (Value->Increase(steps * 4)) Actualise();
      ExecuteOnChangeImmediately();
      return 1;
    }
    case Ev::KeyDown: return KeyDown(event);
    // The fine-drag mark tells DragKeyUp whether a drag is running.
    case Ev::KeyUp: return DragKeyUp(event, DragMarks & Fine);
    case Ev::FocusLost:
      // Losing focus mid-drag clears both drag marks, so later moves no longer change the value.
      DragMarks &= uint8(~(Fine | RatioDrag));
      return ZControl::Event(event);
    default: return ZControl::Event(event);
  }
}

int ZTracker::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  // Link marks an edit gesture. That is Shift held, read from the window system and only for
  // windows with a system window, or the pointer over the handle.
  if (ValueFlags & EditAsText) {
    ZWindowSystem* system = GetWindowSystem();
    if ((Window && Window->HasSystemWindow && system && (system->GetButtons() & Ev::ModifierShift)) ||
        InButtonArea(pos))
      return ZStdCursor::Link;
  }
  if (DragMarks & Fine) return ZStdCursor::Hollow;
  if (DragMarks & RatioDrag) return ZStdCursor::Arrow;
  return ZControl::GetCursor(pos, cursor);
}

void ZTracker::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  const bool editing = ValueFlags & EditAsText;
  const char* const description =
      "Slider is an alternative to knob control, which is used by dragging the handle horizontally. This way it is "
      "quicker to set the value roughly, but fine tuning is needed to get higher accuracy.";
  if (!MaxValue) {
    SetHelpNames(item, "Tracker", description);
    AddHelpLine(item, "<control>Click and drag using the left mouse button</control> to change the value.");
    AddHelpLine(item,
                "<control>Right mouse button</control> shows a menu with additional options. Hold "
                "<control>ctrl/cmd</control> to select the default value.");
    AddHelpLine(item,
                "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle "
                "mouse button</control> or using <control>left mouse button while holding Ctrl</control> modify "
                "the value more precisely.");
    AddHelpLine(item,
                "<control>Home key</control> sets the minimal possible value, conversely <control>end "
                "key</control> sets the maximal one.");
    AddHelpLine(item,
                "<control>Esc or Backspace keys</control> restore the original value when either one is pressed "
                "during dragging.");
    if (editing)
      AddHelpLine(item,
                  "<control>Shift + left mouse button or double-click</control> lets you edit the value as text. You "
                  "can use the virtual keyboard or type on your computer keyboard.");
    AddHelpLine(item,
                "<control>Alt + press then release</control> measures the time between the press and the release "
                "and applies it as a time/frequency tap.");
    return;
  }
  SetHelpNames(item, "Interval tracker", description);
  AddHelpLine(item, "<control>Click and drag using the left mouse button</control> to change the bottom limit.");
  if (editing)
    AddHelpLine(item,
                "<control>Shift + left mouse button or double-click</control> lets you edit the bottom value as text. "
                "You can use the virtual keyboard or type on your computer keyboard.");
  AddHelpLine(item, "<control>Click and drag using the right mouse button</control> to change the top limit.");
  if (editing)
    AddHelpLine(item,
                "<control>Shift + right mouse button or double-click</control> lets you edit the top value as text. "
                "You can use the virtual keyboard or type on your computer keyboard.");
  AddHelpLine(item,
              "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle "
              "mouse button</control> or using <control>left mouse button while holding Ctrl</control> modifies the "
              "bottom limit more precisely.");
  AddHelpLine(item,
              "<control>Esc or Backspace keys</control> restore the original value when either one is pressed during "
              "dragging.");
  AddHelpLine(item,
              "<control>Home key</control> configures the minimal possible value, conversely <control>End "
              "key</control> sets the maximal one to the bottom limit. Hold <control>Alt key</control> to apply "
              "remarked tasks to the top limit.");
  AddHelpLine(item,
              "<control>Alt + press then release</control> measures the time between the press and the release and "
              "applies it as time/frequency tap.");
}

// --- Switcher

ZSwitcher::ZSwitcher(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue, char arrows)
    : ZControlValue(parent, id, value, ownsValue) {
  ControlType = ZControlType::Switcher;
  TabStop = true;
  UnitAlphaMetric = 44;
  UnitColorizeMetric = 48;
  if (arrows) {
    UpButton = MakeArrow("Right", ZStdIcon::righttriangle, &ZSwitcher::OnUpButtonClick);
    DownButton = MakeArrow("Left", ZStdIcon::lefttriangle, &ZSwitcher::OnDownButtonClick);
  }
  LayoutRatio.y = 0;
}

// Each arrow is a child repeater button with no background. It uses the switcher's help and calls
// handler on the switcher for every click it reports.
ZRepeaterButton* ZSwitcher::MakeArrow(const char* id, ZStdIcon::Enum icon,
                                      void (ZSwitcher::*handler)(ZOnClickParams&)) {
  auto* button = new ZRepeaterButton(*this, ZStringT<60>(id), ZContent(icon, 0));
  button->FirstDelay = 500;
  button->MinimalInterval = 40;
  button->ControlType = ZControlType::NoBackground;
  button->OnButtonClick.Add(this, handler);
  button->UseParentHelp = true;
  (new ZLayoutRight(*this))->Add(*button);
  return button;
}

// UpDown reports whether the value changed, and only then is the display refreshed and OnChange
// fired.
void ZSwitcher::Step(int direction) {
  if (!Value) return;
  if (Value->UpDown(direction, 0)) {
    Actualise();
    ExecuteOnChangeImmediately();
  }
}

void ZSwitcher::OnUpButtonClick(ZOnClickParams&) { Step(1); }
void ZSwitcher::OnDownButtonClick(ZOnClickParams&) { Step(-1); }

int ZSwitcher::Event(const ZSystemEventParams& event) {
  const ZVector2DT<int> at = event.position - TotalPos;
  // Clicks outside ClientRect pass on to the base class.
  const bool inside = ZInsideInclusive(ClientRect, at);
  // With the arrows shown and nothing bound, clicks are no menu request.
  const bool passClick = UpButton && UpButton->Visible && !Value;
  switch (event.type) {
    case Ev::LeftButtonDown:
    case Ev::LeftDoubleClick:
      // The press is swallowed so that its release can open the menu, which happens only on
      // LeftButtonUp.
      if (!inside || passClick) return ZControl::Event(event);
      return 1;
    case Ev::LeftButtonUp:
      if (!inside || passClick) return ZControl::Event(event);
      ShowValueSetMenu();
      return 1;
    case Ev::RightButtonUp:
      if (!inside) return ZControl::Event(event);
      // A right release inside the control resets through Default without checking Value.
      Default(&event);
      return 1;
    case Ev::MouseWheel: {
      if ((event.flags & ZModifierKeys) || !Value) return ZControl::Event(event);
      // Four per notch, as every value control: an integer value steps
      // once per four.
      const int steps = WheelSteps(event.wheelDelta);
      // Actualise and OnChange follow only an actual change, unlike the tracker, which fires
      // OnChange for every notch.
      if (steps != 0 && Value->Increase(4 * steps)) {
        Actualise();
        ExecuteOnChangeImmediately();
      }
      return 1;
    }
    case Ev::KeyDown:
      switch (event.key) {
        case Ev::KeyReturn:
          if (!Value) return ZControl::Event(event);
          ShowValueSetMenu();
          return 1;
        // Up steps by +1 and Down by -1 through the same Step the arrow buttons use.
        case Ev::KeyArrowUp:
        case Ev::KeyArrowDown:
          if (!Value) return ZControl::Event(event);
          Step(event.key == Ev::KeyArrowUp ? 1 : -1);
          return 1;
        default: return ZControl::Event(event);
      }
    case Ev::KeyUp:
      switch (event.key) {
        case Ev::KeyArrowUp:
        case Ev::KeyArrowDown:
        case Ev::KeyReturn:
          // With a bound value, releases of the handled keys are swallowed too, so they don't
          // reach the base class after their press was used.
          if (!Value) return ZControl::Event(event);
          return 1;
        default: return ZControl::Event(event);
      }
    default: return ZControl::Event(event);
  }
}

int ZSwitcher::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  // Shows Link over the whole control once a value is bound.
  if (Value) return ZStdCursor::Link;
  return ZControl::GetCursor(pos, cursor);
}

void ZSwitcher::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  SetHelpNames(item, "Switcher",
               "Switcher is an alternative to a tracker or knob control, but it has a limited set of values.");
  AddHelpLine(item,
              "<control>Left mouse button</control> shows a menu with list of all possible values. This function "
              "might be unavailable in certain cases when the number of possible values is too high.");
  AddHelpLine(item,
              "<control>Right mouse button</control> shows a menu with additional options. Hold "
              "<control>ctrl/cmd</control> to select the default value.");
  AddHelpLine(item,
              "<control>Up</control> and <control>Down</control> arrow keys, <control>buttons</control> in the control "
              "and <control>mouse-wheel</control> increase or decrease the value.");
}
