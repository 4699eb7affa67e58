// ZTexturedStyle: the background of every control from its control type's
// painter or descriptor, the inversion set up before painting, and the
// geometry the control base asks for (client area, size for a client size,
// collapsed size); the caption bar instance is attached and removed here.
#include <algorithm>

#include "graphics/ZColorOp.h"
#include "gui/ZCaptionButton.h"
#include "gui/ZControl.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZValueControls.h"
#include "gui/style/ZTexturedStyle.h"

namespace {

using ControlPainter = ZTexturedStyle::ControlPainter;

// Guards every index into ControlTypes: negative values and anything at or above
// ZControlType::Count are rejected, so callers fall back to defaults instead of indexing.
bool ValidType(ZControlType::Enum type) { return int(type) >= 0 && int(type) < ZControlType::Count; }

// (0, 0, width - 1, height - 1) of the control's current extent.
ZRectT<int> Area(const ZControl& control) {
  // For a 100×20 control this gives (0, 0, 99, 19); a zero-sized control gives (0, 0, -1, -1), an
  // inverted rectangle.
  const ZVector2DT<int> size = control.GetEffectiveSize();
  return ZRectT<int>(0, 0, size.x - 1, size.y - 1);
}

// Each edge is widened to int64 before adding and then clamped, so an edge near the int limits
// saturates instead of wrapping; for example, right = INT_MAX - 1 moved by 5 stays at INT_MAX.
void Move(ZRectT<int>& rect, ZVector2DT<int> by) {
  rect.left = ZClampToInt(int64(rect.left) + by.x);
  rect.right = ZClampToInt(int64(rect.right) + by.x);
  rect.top = ZClampToInt(int64(rect.top) + by.y);
  rect.bottom = ZClampToInt(int64(rect.bottom) + by.y);
}

int Max3(int a, int b, int c) { return std::max(a, std::max(b, c)); }

// The normal painter's ("width", "height"); the height is the width for a
// painter that shows a value (its frames are square).
ZVector2DT<int> NormalPainterSize(ControlPainter& painter) {
  const ZTexturedStyle::Painter& normal = painter.Painters[ControlPainter::Normal];
  const int width = normal.PainterDefaults.Width;
  return ZVector2DT<int>(width, normal.ValueSource ? width : normal.PainterDefaults.Height);
}

}  // namespace

// --- Painting

bool ZTexturedStyle::PaintBackground(ZControl& control, ZDrawer& drawer) {
  // Returns true for every type it does not draw, and for most it does; only trackers and the
  // progress bar pass on their descriptor's own result.
  const ZControlState::Set state = control.GetControlState();
  const ZRectT<int> area = Area(control);
  const ZControlType::Enum type = control.ControlType;
  switch (type) {
    case ZControlType::Window: {
      WindowPainter.Paint(control, drawer, *this, area, state);
      // Only a top-level window that is resizable and has ResizeGrip set gets the grip triangle;
      // every other window stops after its background.
      if (!control.IsTopLevel() || !control.IsResizable(0) || !control.ResizeGrip) return true;
      const int lineWidth = WindowPainter.Painters[ControlPainter::Normal].PainterDefaults.LineWidth;
      // A line width of 0 or 1, or a negative one, still leaves a one-pixel inset.
      const int v = lineWidth >= 2 ? lineWidth : 1;
      const ControlTypeEntry& entry = ControlTypes[ZControlType::Window];
      // The grip is 1.5 times the smaller window border, but at least v + 5; with BorderX 8,
      // BorderY 6 and v 1 this is max(90 / 10, 6) = 9. The int64 product keeps a large border from
      // overflowing.
      const int w = std::max(int(15 * int64(std::min(entry.BorderX, entry.BorderY)) / 10), v + 5);
      const int W = area.right + 1, H = area.bottom + 1;
      // A right-angled triangle with its square corner at the bottom right, inset by v + 2. For a
      // 100×100 window with w 9 and v 1 its corners are (90, 97), (97, 97) and (97, 90), blended
      // in opaque black.
      drawer.FillTriangle(ZVector2DT<int>(W - 1 - w, H - v - 2), ZVector2DT<int>(W - v - 2, H - v - 2),
                          ZVector2DT<int>(W - v - 2, H - 1 - w), ZColor(0, 0, 0, 255), ZColorOp::AlphaBlend);
      return true;
    }
    case ZControlType::Panel:
    case ZControlType::Control:
    case ZControlType::Edit:
    case ZControlType::Menu:
    case ZControlType::Display:
    // These container-like types share one captioned painter, which is looked up by type.
    case ZControlType::Editor: GetCaptionedPainter(type)->Paint(control, drawer, *this, area, state); return true;
    case ZControlType::Button: Button.Image.Paint(control, drawer, area, state, 1); return true;
    case ZControlType::CaptionButton: CaptionButton.Image.Paint(control, drawer, area, state, 1); return true;
    case ZControlType::Switcher:
    case ZControlType::Value: ValuePainter->Paint(control, drawer, area, state, 1); return true;
    case ZControlType::Selector: SelectorPainter->Paint(control, drawer, area, state, 1); return true;
    case ZControlType::TabSet: TabSet.Image.Paint(control, drawer, area, state, 1); return true;
    case ZControlType::MenuBar: MenuBar.Image.Paint(control, drawer, area, state, 1); return true;
    case ZControlType::CheckBox: PaintCheckBoxBackground(control, drawer, area, state); return true;
    case ZControlType::Tracker:
    case ZControlType::VTracker: {
      double value1, value2;
      GetTrackerValues(control, value1, value2);
      const auto* value = dynamic_cast<ZControlValue*>(&control);
      // The same StyleDescriptor flag decides whether SetupControlClientArea reserves the value
      // button's area.
      const char withButton = value && (value->ValueFlags & ZControlValue::StyleDescriptor) ? 1 : 0;
      TrackerDescriptor& descriptor = type == ZControlType::Tracker ? Tracker : VTracker;
      return descriptor.Paint(control, drawer, value1, value2, area, state, withButton) != 0;
    }
    case ZControlType::ProgressBar: {
      const auto* bar = dynamic_cast<ZProgressBar*>(&control);
      // A control that is not a ZProgressBar paints an empty bar, a range from 0 to 0.
      const double ratio = bar ? bar->GetRatio(bar->Value) : 0.0;
      return ProgressBar.Paint(control, drawer, 0.0, ratio, area, state, 0) != 0;
    }
    case ZControlType::Rotator:
    case ZControlType::Knob:
      // Only a ZKnob is drawn, with the descriptor chosen by its container; any other control of
      // these types paints nothing but still reports success.
      if (auto* knob = dynamic_cast<ZKnob*>(&control)) GetRotatorDescriptor(control).Paint(*this, drawer, *knob, 0, state);
      return true;
    case ZControlType::HScrollBar:
    case ZControlType::VScrollBar: PaintScrollBarBackground(control, drawer, area, state); return true;
    default: return true;
  }
}

void ZTexturedStyle::PaintCheckBoxBackground(ZControl& control, ZDrawer& drawer, const ZRectT<int>& area,
                                             ZControlState::Set state) {
  auto* box = dynamic_cast<ZCheckBox*>(&control);
  // A box in a group is drawn as a radio button even without the RadioButton option; a control
  // that is not a ZCheckBox gets the plain check box look.
  const bool radio = box && (box->Group || (box->Options & ZCheckBox::RadioButton));
  CheckBoxDescriptor& descriptor = radio ? RadioButton : CheckBox;
  descriptor.Image.Paint(control, drawer, area, state, 1);
  const int bx = descriptor.Image.BorderX;
  // The check box's mark width places radio marks too.
  const int m = CheckBox.On.Painters[ControlPainter::Normal].PainterDefaults.Width;
  // After normalising, 0 selects the Off mark, 2 selects Grayed and any other value selects On.
  const int check = box ? ZCheckBox::Normalise(box->GetCheck()) : 0;
  // A custom image for the current state replaces the mark entirely. It fills from bx to bx +
  // max(image width, m) at full height, and nothing else is drawn.
  if (ZContent* image = box ? box->GetImage(check) : nullptr) {
    int width = 0, height = 0;
    image->GetSize(drawer, width, height);
    image->Paint(drawer, ZRectT<int>(bx, 0, ZClampToInt(int64(bx) + std::max(width, m)), area.bottom), nullptr, 255);
    return;
  }
  ControlPainter& mark = check == 0 ? descriptor.Off : (check == 2 ? descriptor.Grayed : descriptor.On);
  const ZVector2DT<int> size = NormalPainterSize(mark);
  const int k = size.x, l = size.y;
  // Centres the mark of width k within the slot of width m that starts at bx. With m 16, k 12 and
  // bx 4: (16 - 12 + 8 + 1) / 2 = 6, so the mark spans 6..17 inside the 4..19 slot.
  const int left = int((int64(m) - k + 2 * int64(bx) + 1) / 2);
  // Vertical centring in the full height: a 24-pixel box with a 12-pixel mark gives top 6.
  const int top = int((int64(area.bottom) + 1 - l) / 2);
  mark.Paint(control, drawer, ZRectT<int>(left, top, ZClampToInt(int64(left) + k - 1), ZClampToInt(int64(top) + l - 1)),
             state, 0);
}

void ZTexturedStyle::PaintScrollBarBackground(ZControl& control, ZDrawer& drawer, const ZRectT<int>& area,
                                              ZControlState::Set state) {
  const bool horizontal = control.ControlType == ZControlType::HScrollBar;
  ScrollBarDescriptor& descriptor = horizontal ? HScrollBar : VScrollBar;
  // A dark parent gets the bar made for dark backgrounds.
  const bool dark = control.Parent && ZColorOp::Max3(control.Parent->GetColor(ZStdColor::Shape)) < 128;
  (dark ? descriptor.ImageDark : descriptor.Image).Paint(control, drawer, area, state, 1);
  auto* bar = dynamic_cast<ZScrollBar*>(&control);
  // Anything that is not a ZScrollBar gets only the trough.
  if (!bar) return;
  // The locator's position depends on the arrow size and the minimal locator size along the bar's
  // own axis. It has to be recalculated before LocatorStart and LocatorEnd are read below.
  bar->CalculateLocatorPosition(horizontal ? descriptor.ArrowSize.x : descriptor.ArrowSize.y,
                                horizontal ? descriptor.MinimalLocatorSize.x : descriptor.MinimalLocatorSize.y);
  const ZRectT<int> locator = horizontal ? ZRectT<int>(bar->LocatorStart, 0, bar->LocatorEnd, area.bottom)
                                         : ZRectT<int>(0, bar->LocatorStart, area.right, bar->LocatorEnd);
  (dark ? descriptor.LocatorDark : descriptor.Locator).Paint(control, drawer, locator, state, 1);
}

void ZTexturedStyle::GetTrackerValues(ZControl& tracker, double& value1, double& value2) {
  // Both start as NoTrackerValue. A single value fills only value2, leaving value1 unset, while a
  // MaxValue turns the pair into a range from Value to MaxValue.
  value1 = value2 = NoTrackerValue;
  const auto* control = dynamic_cast<ZControlValue*>(&tracker);
  if (!control || !control->Value) return;
  if (control->MaxValue) {
    value1 = control->Value->GetRatioVisual();
    value2 = control->MaxValue->GetRatioVisual();
  } else {
    value2 = control->Value->GetRatioVisual();
  }
}

ZTexturedStyle::RotatorDescriptor& ZTexturedStyle::GetRotatorDescriptor(ZControl& control) {
  const bool rotator = control.ControlType == ZControlType::Rotator;
  // Per-container variants, indexed by InControl and InDisplay.
  RotatorDescriptor* const* in = rotator ? RotatorIn : KnobIn;
  // The container type passes over editors; a knob whose nearest container
  // is an editor keeps the plain descriptor rather than one of the editor's
  // own container.
  for (const ZControl* c = control.Parent; c; c = c->Parent) {
    // The walk stops at the first ancestor of a container-like type. An editor reached before any
    // of them returns the plain descriptor at once.
    const ZControlType::Enum type = c->ControlType;
    if (type == ZControlType::Editor) return rotator ? Rotator : Knob;
    if (type == ZControlType::Window || type == ZControlType::Panel || type == ZControlType::Control ||
        type == ZControlType::Display || type == ZControlType::Edit || type == ZControlType::Menu)
      break;
  }
  // Only Control and Display containers select a variant; any other container, or none, gets the
  // plain descriptor.
  switch (control.GetContainerType()) {
    case ZControlType::Control: return *in[InControl];
    case ZControlType::Display: return *in[InDisplay];
    default: return rotator ? Rotator : Knob;
  }
}

// --- Inversion

void ZTexturedStyle::SetupControlInversion(ZControl& control) {
  // KeepInversion freezes whatever Inverted already holds.
  if (control.KeepInversion) return;
  const ZControlType::Enum type = control.ControlType;
  ControlPainter* painter = nullptr;
  if (type == ZControlType::Rotator || type == ZControlType::Knob)
    painter = &GetRotatorDescriptor(control).ValueButton;
  else if (ValidType(type))
    painter = ControlTypes[type].Painter;
  if (!painter) {
    // Without a painter the control inherits its parent's inversion, and one with no parent
    // becomes non-inverted.
    control.Inverted = control.Parent && control.Parent->Inverted;
    return;
  }
  uint8 alpha = 255;
  // The painter for the current state sets the inversion; the alpha that Choose reports is not
  // used here.
  painter->Choose(control.GetControlState(), alpha).SetupInversion(control);
}

bool ZTexturedStyle::IsInverted(ZControl& control, ZControlState::Set state) {
  // Inverted and PaintInverted cancel when equal. A push on a type with InvertClicked flips the
  // result again, so Inverted true, PaintInverted false and pushed gives false.
  bool inverted = control.Inverted != control.PaintInverted;
  if ((state.GetBits() & ZControlState::Pushed) && ValidType(control.ControlType) &&
      ControlTypes[control.ControlType].InvertClicked)
    inverted = !inverted;
  return inverted;
}

// --- Geometry

void ZTexturedStyle::SetupControlClientArea(ZControl& control, ZRectT<int>& outer, ZRectT<int>& inner) {
  const ZControlType::Enum type = control.ControlType;
  const auto* value = dynamic_cast<ZControlValue*>(&control);
  // The value controls' style-descriptor flag is a tracker's show-value-button
  // flag.
  const bool buttonFlag = value && (value->ValueFlags & ZControlValue::StyleDescriptor);
  // An empty rectangle marks "no button area yet".
  ZRectT<int> button(0, 0, -1, -1);
  bool placed = false;
  // placed is set even when the cast fails. The empty button then fails the check below, so the
  // tracker falls back to the base layout.
  if (type == ZControlType::Tracker && Tracker.EnableValueButton && buttonFlag) {
    if (auto* tracker = dynamic_cast<ZTracker*>(&control)) button = GetTrackerButtonArea(*tracker);
    placed = true;
  } else if (type == ZControlType::VTracker && VTracker.EnableValueButton && buttonFlag) {
    if (auto* tracker = dynamic_cast<ZVTracker*>(&control)) button = GetVTrackerButtonArea(*tracker);
    placed = true;
  } else if (type == ZControlType::Rotator || type == ZControlType::Knob) {
    button = (type == ZControlType::Rotator ? Rotator : Knob).GetClientRect(*this, control);
    outer = inner = button;
  }
  if (placed && !button.IsEmpty())
    outer = inner = button;
  else if (type != ZControlType::Rotator && type != ZControlType::Knob)
    ZBaseStyle::SetupControlClientArea(control, outer, inner);
  if (!ValidType(type)) return;
  ZVector2DT<int> offset(ControlTypes[type].ContentOffsetX, ControlTypes[type].ContentOffsetY);
  // While pushed, a button's content moves by its descriptor's ContentMove on top of the type's
  // ContentOffset, with the sum clamped.
  if ((type == ZControlType::Button || type == ZControlType::CaptionButton) &&
      (control.GetControlState().GetBits() & ZControlState::Pushed)) {
    const ButtonDescriptor& descriptor = type == ZControlType::Button ? Button : CaptionButton;
    offset.x = ZClampToInt(int64(offset.x) + descriptor.ContentMoveX);
    offset.y = ZClampToInt(int64(offset.y) + descriptor.ContentMoveY);
  }
  // Both rectangles shift by the same offset, so their relation is kept.
  Move(outer, offset);
  Move(inner, offset);
}

ZVector2DT<int> ZTexturedStyle::ClientAreaSizeToSize(ZControl& control, ZVector2DT<int> clientSize, char flag) {
  const int64 w = clientSize.x, h = clientSize.y;
  switch (control.ControlType) {
    case ZControlType::Rotator:
    case ZControlType::Knob: {
      RotatorDescriptor& descriptor = control.ControlType == ZControlType::Rotator ? Rotator : Knob;
      const ZVector2DT<int> border = GetBorderSize(control.ControlType, false);
      // The border is converted to the same standard units as the image size.
      const int64 cx = ConvertStandardX(border.x), cy = ConvertStandardY(border.y);
      const Painter& image = descriptor.Image.Painters[ControlPainter::Normal];
      int64 s = 0;
      if (image.Images.GetCount() > 0) {
        // A painter that shows a value measures its frame by width (its frames are square), others
        // by height. The size is divided by the first image's oversampling, taken as at least 1,
        // so 64 at oversampling 2 becomes 32 before conversion.
        const int c = image.ValueSource ? image.FirstImageSize.x : image.FirstImageSize.y;
        s = ConvertStandardY(c / std::max(1, int(image.Images[0]->Oversampling)));
      }
      // With a value button the knob sits beside the client area, so widths add; otherwise they
      // overlap. With w 40, cx 3 and s 32 this is 78 with the button and max(46, 32) = 46 without
      // it.
      const int64 width = descriptor.EnableValueButton ? w + 2 * cx + s : std::max(w + 2 * cx, s);
      return ZVector2DT<int>(ZClampToInt(width), ZClampToInt(std::max(h + 2 * cy, s)));
    }
    case ZControlType::HScrollBar:
    case ZControlType::VScrollBar: {
      ScrollBarDescriptor& descriptor =
          control.ControlType == ZControlType::HScrollBar ? HScrollBar : VScrollBar;
      const ZVector2DT<int> p = NormalPainterSize(descriptor.Image);
      const int z = descriptor.ScrollBarSize;
      // On each axis the bar is at least the client size, the normal painter's size and
      // ScrollBarSize.
      return ZVector2DT<int>(Max3(clientSize.x, p.x, z), Max3(clientSize.y, p.y, z));
    }
    case ZControlType::ProgressBar: {
      // The base size is raised to at least the normal painter's size on each axis.
      const ZVector2DT<int> size = ZBaseStyle::ClientAreaSizeToSize(control, clientSize, flag);
      const ZVector2DT<int> p = NormalPainterSize(ProgressBar.Image);
      return ZVector2DT<int>(std::max(size.x, p.x), std::max(size.y, p.y));
    }
    default: return ZBaseStyle::ClientAreaSizeToSize(control, clientSize, flag);
  }
}

ZVector2DT<int> ZTexturedStyle::GetCollapsedControlSize(ZControl& control) {
  const ZVector2DT<int> border = GetBorderSize(control.ControlType, true);
  const CaptionDescriptor* descriptor = GetCaptionDescriptor(control.ControlType, control.CaptionType);
  // Without a caption a collapsed control is zero wide and two borders high.
  if (!descriptor) return ZVector2DT<int>(0, ZClampToInt(2 * int64(border.y)));
  // The border is added below the caption unless the background already extends under it.
  const int height =
      ZClampToInt(int64(descriptor->CaptionHeight) + (descriptor->BackgroundUnderCaption ? 0 : border.y));
  int width = 0;
  // The width is the caption panel's freshly detected minimal width, or 0 when there is no
  // instance or panel.
  auto* instance = static_cast<ControlCaptionInstance*>(control.Tags.Get(CaptionInstanceTag));
  if (instance && instance->CaptionPanel) {
    instance->CaptionPanel->DetectMinimalSize();
    width = instance->CaptionPanel->MinSize.x;
  }
  return ZVector2DT<int>(width, height);
}

// --- The caption bar instance

void ZTexturedStyle::InitControl(ZControl& control) {
  CaptionDescriptor* descriptor = GetCaptionDescriptor(control.ControlType, control.CaptionType);
  auto* instance = static_cast<ControlCaptionInstance*>(control.Tags.Get(CaptionInstanceTag));
  if (!descriptor) {
    // Updating hides the bar of a control whose caption went away.
    if (instance) instance->Update(*this, control);
    return;
  }
  if (!instance) {
    // Every tag slot taken: no caption bar rather than a bar nobody owns.
    if (!control.Tags.CanPut(CaptionInstanceTag)) return;
    // The new instance is stored in the tags with ownership; if that store fails, the method
    // returns without updating.
    instance = ControlCaptionInstance::Create(*this, control, *descriptor);
    if (!control.Tags.SetOwned(CaptionInstanceTag, instance)) return;
  }
  // Runs for new and existing instances alike, so a changed descriptor is applied each time
  // InitControl is called.
  instance->Update(*this, control);
}

void ZTexturedStyle::DestroyControl(ZControl& control) {
  auto* instance = static_cast<ControlCaptionInstance*>(control.Tags.Get(CaptionInstanceTag));
  if (!instance) return;
  // The user buttons' tags own the button controls inside the panel: they
  // go before the panel does.
  for (int i = control.CaptionButtons.GetCount() - 1; i >= 0; --i)
    control.CaptionButtons[i]->Tags.Remove(CaptionButtonSlotTag);
  // The panel goes first and the pointer is cleared, so the instance no longer refers to it when
  // its tag is removed.
  delete instance->CaptionPanel;
  instance->CaptionPanel = nullptr;
  control.Tags.Remove(CaptionInstanceTag);
}
