/*
 * Turns clicks into steps between a value's few states and paints those states as picture frames
 * or as rounded segments. State k of n stands for the ratio k / (n - 1); clicks and segment
 * painting both convert through that rule. A left press tries click areas, arrow halves, stepping
 * and direct choice in that order, and the first mode that is set handles it. Presses on pixels
 * too transparent to count go on to the control below.
 */
#include "editor/ZCustomSwitch.h"

#include <algorithm>
#include <cmath>

#include "editor/ZCustomButton.h"
#include "graphics/ZDrawer.h"
#include "gui/ZCursor.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/values/ZValue.h"

namespace {

using Ev = ZSystemEventParams;

// Command must be the only one of these three modifiers; other flag bits are ignored.
bool ZCommandOnly(const ZSystemEventParams& event) {
  return (event.flags & (Ev::ModifierCommand | Ev::ModifierOption | Ev::ModifierShift)) == Ev::ModifierCommand;
}

}  // namespace

ZCustomSwitch::ZCustomSwitch(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
    : ZCustomKnob(parent, id, value, ownsValue) {
  SquareFrames = false;
}

void ZCustomSwitch::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  ZCustomKnob::LoadCustomDefinition(item, repository);
  const int n = std::max(1, int(FrameCount));
  // Relies on the base load having set Image and FrameCount: a strip 120 high with 4 frames gives
  // a default height of 30. "size" is read afterwards, so it overrides the height taken here.
  FrameHeight = ZDefinitionInt(item, "height", ZNominalSize(Image).y / n);
  Size.y = FrameHeight;
  ZReadVector2D(item, "size", Size);
  RectMode = ZDefinitionFlag(item, "rectenable", false);
  if (RectMode) {
    RectColor[0] = ZDefinitionColor(item, "rectcolor0", ZColor(0, 0, 0, 255));
    RectColor[1] = ZDefinitionColor(item, "rectcolor1", ZColor(0, 0, 0, 255));
    RectFilled[0] = uint8(ZDefinitionInt(item, "rectfilled0", 255));
    RectFilled[1] = uint8(ZDefinitionInt(item, "rectfilled1", 255));
    RectRound = ZDefinitionInt(item, "rectround", 0);
  }
  LoadFontDefinition(item);
  Spacing = ZDefinitionInt(item, "spacing", 0);
  Blend = uint8(ZDefinitionInt(item, "blend", 0));
  BitmapAlpha = uint8(ZDefinitionInt(item, "bitmapalpha", 255));
  ClickSwitch = ZDefinitionFlag(item, "clickswitch", true);
  Arrows = ZDefinitionFlag(item, "arrows", false);
  Vertical = ZDefinitionFlag(item, "vertical", false);
  StateAlpha[0] = uint8(ZDefinitionInt(item, "alpha0", 255));
  StateAlpha[1] = uint8(ZDefinitionInt(item, "alpha1", 255));
  MinClickAlpha = uint8(ZDefinitionInt(item, "minclickalpha", 0));
  // Cleared first, so a repeated load replaces the areas instead of adding to them.
  ClickAreas.clear();
  for (ZXmlItem* child = item.GetChildren().GetFirst(); child; child = child->GetNext()) {
    if (child->Name.Compare(ZStringT<60>("item")) != 0) continue;
    ClickArea area;
    area.Value = child->GetExistingAttribute(ZStringAndHashT<24>("value")).GetDouble();
    const ZVector2DT<int> pos = ZReadVector2D(child->GetExistingAttribute(ZStringAndHashT<24>("pos")).GetString());
    const ZVector2DT<int> size = ZReadVector2D(child->GetExistingAttribute(ZStringAndHashT<24>("size")).GetString());
    // Right and bottom are inclusive, as AreaAt tests them: pos 10 with size 5 ends at 14. The sum
    // is clamped in 64 bits.
    area.Area = ZRectT<int>(pos.x, pos.y, int(std::clamp(int64(pos.x) + size.x - 1, int64(INT32_MIN), int64(INT32_MAX))),
                            int(std::clamp(int64(pos.y) + size.y - 1, int64(INT32_MIN), int64(INT32_MAX))));
    ClickAreas.push_back(area);
  }
}

void ZCustomSwitch::OnTimer() {
  ZTimer::OnTimer();
  Invalidate();
}

bool ZCustomSwitch::IsClickable(ZVector2DT<int> p) {
  // Without a threshold, in rectangle mode or without a picture, the whole control takes clicks.
  if (MinClickAlpha == 0 || RectMode || Image.Members.empty()) return true;
  const int w = Size.x, h = Size.y;
  if (w < 1 || h < 1) return false;
  ZBitmap* bitmap = Image.GetBitmap(w, 0);
  if (!bitmap || bitmap->GetWidth() < 1 || bitmap->GetHeight() < 1) return true;
  const int n = std::max(1, int(FrameCount));
  const int bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
  const int fh = bh / n;
  // Tests the second frame whatever the current state, so the clickable shape does not change when
  // the switch moves.
  const int frame = n >= 2 ? 1 : 0;
  // Maps the control's pixel to the picture's: with a picture 101 wide in a control 50 wide, x =
  // 25 reads column 50. The clamps keep positions outside the control within the bitmap.
  const int x = std::clamp(ZCustomRound(double(bw - 1) * p.x / w), 0, bw - 1);
  const int y = std::clamp(frame * fh + ZCustomRound(double(std::max(fh - 1, 0)) * p.y / h), 0, bh - 1);
  return bitmap->At(x, y).A >= MinClickAlpha;
}

void ZCustomSwitch::SetState(int k) {
  const int n = std::max(1, int(FrameCount));
  // k must lie in 0 to n - 1, and Value must be set. For 4 states, k = 2 sets the ratio 2/3; the
  // inner maximum avoids dividing by zero with a single state.
  Value->SetRatio(double(k) / std::max(1, n - 1));
  Actualise();
  ExecuteOnChangeImmediately();
}

int ZCustomSwitch::AreaAt(ZVector2DT<int> p) const {
  // Areas are kept in definition units, so the pixel is scaled back first: at scale 2, pixel 50 is
  // tested as 25. Where areas overlap, the first one in the definition wins.
  const int x = ZCustomRound(p.x / GuiScale.x), y = ZCustomRound(p.y / GuiScale.y);
  for (size_t i = 0; i < ClickAreas.size(); ++i) {
    const ZRectT<int>& a = ClickAreas[i].Area;
    if (x >= a.left && x <= a.right && y >= a.top && y <= a.bottom) return int(i);
  }
  return -1;
}

int ZCustomSwitch::PassOn(const ZSystemEventParams& event) {
  // Hands the unchanged event to the next control at this position, so see-through parts of the
  // picture do not block what lies beneath.
  if (ZControl* next = NextControlAtPos(event.position, 1)) return next->PerformEvent(event, 0);
  return ZControl::Event(event);
}

int ZCustomSwitch::Event(const ZSystemEventParams& event) {
  const ZVector2DT<int> p = event.position - TotalPos;
  if (!Value) {
    if (event.type == Ev::LeftButtonDown || event.type == Ev::RightButtonDown) return 1;
    return ZControl::Event(event);
  }
  const int n = FrameCount;
  const double r = Value->GetRatio();
  // With fewer than two frames the switch is a plain toggle: from 0.5 upwards it goes to 0, below
  // that to 1.
  if (n < 2) {
    switch (event.type) {
      case Ev::LeftButtonDown:
        if (!IsClickable(p)) return PassOn(event);
        Value->SetRatio(r >= 0.5 ? 0 : 1);
        Actualise();
        ExecuteOnChangeImmediately();
        return 1;
      case Ev::LeftButtonUp: return 1;
      case Ev::RightButtonDown:
        // Every right press is answered here, but only one with Command alone restores the
        // default.
        if (ZCommandOnly(event)) {
          Value->SetDefault();
          Actualise();
          ExecuteOnChangeImmediately();
        }
        return 1;
      default: return ZControl::Event(event);
    }
  }
  const int i = ZCustomRound((n - 1) * r);
  // Both directions wrap: with n = 4, the state after 3 is 0 and the one before 0 is 3. The second
  // remainder keeps previous from going negative.
  const int next = (i + 1) % n, previous = ((i + n - 1) % n + n) % n;
  if (event.type == Ev::LeftButtonDown) {
    if (!ClickAreas.empty()) {
      const int area = AreaAt(p);
      if (area >= 0) {
        // An area's value counts in states, not as a ratio: 2 with 5 frames sets 0.5. A press
        // outside all areas changes nothing but is still answered.
        Value->SetRatio(ClickAreas[size_t(area)].Value / std::max(1, n - 1));
        Actualise();
        ExecuteOnChangeImmediately();
      }
      return 1;
    }
    if (Arrows) {
      SetState(p.x < Size.x / 2.0 ? previous : next);
      return 1;
    }
    if (ClickSwitch) {
      if (!IsClickable(p)) return PassOn(event);
      SetState(next);
      return 1;
    }
    const double d = Vertical ? double(p.y) / std::max(1, int(Size.y)) : double(p.x) / std::max(1, int(Size.x));
    const double clamped = std::clamp(d, 0.0, 1.0);
    // Picks the state under the pointer: x = 60 of 100 with 4 states gives 2.4, hence state 2. The
    // minimum keeps a press at the very end, where the product reaches n, in the last state.
    SetState(std::min(n - 1, int(std::trunc(n * clamped))));
    return 1;
  }
  if (event.type == Ev::RightButtonUp) {
    // Stepping back mirrors the left click, so it applies only in the plain stepping mode.
    if (!Arrows && ClickSwitch && ClickAreas.empty()) {
      SetState(previous);
      return 1;
    }
    // The inequality acts as an exclusive or: with RightClickDefault set, Command alone suppresses
    // the reset; without it, Command alone is what triggers it.
    if (ZWindows::RightClickDefault != ZCommandOnly(event)) {
      Value->SetDefault();
      Actualise();
      ExecuteOnChangeImmediately();
      return 1;
    }
    return ZControl::Event(event);
  }
  return ZControl::Event(event);
}

int ZCustomSwitch::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  if (!IsClickable(pos)) return -1;
  if (ClickAreas.empty() || AreaAt(pos) >= 0) return ZStdCursor::Link;
  return ZControl::GetCursor(pos, cursor);
}

ZRectT<int> ZCustomSwitch::GetSegment(int j, int n) const {
  const int w = Size.x, h = Size.y;
  if (n <= 1) return ZRectT<int>(0, 0, w - 1, h - 1);
  const int s = ZCustomRound(Spacing * GuiScale.x);
  // One extra spacing is added so that every segment carries a gap behind it and the last still
  // ends at the edge. Width 100, spacing 4 and n = 4 give L = 104, a first segment of 0 to 21 and
  // a last one of 78 to 99.
  const int64 L = int64(Vertical ? h : w) + s;
  const int from = int(L * j / n), to = int(L * (j + 1) / n - s - 1);
  return Vertical ? ZRectT<int>(0, from, w - 1, to) : ZRectT<int>(from, 0, to, h - 1);
}

bool ZCustomSwitch::PaintBackground(ZDrawer& drawer) {
  if (!RectMode) return ZCustomKnob::PaintBackground(drawer);
  const int n = std::max(1, int(FrameCount));
  double ratio;
  if (Value && !ShowControlState)
    ratio = Value->GetRatioVisual();
  else
    ratio = GetControlState().Contains(ZControlState::Pushed) ? 1 : 0;
  const int radius = ZCustomRound(RectRound * GuiScale.x);
  const int on = ZCustomRound((n - 1) * ratio);
  const auto paint = [&](int j) {
    const int k = (n == 1 ? ratio >= 0.5 : j == on) ? 1 : 0;
    const ZRectT<int> segment = GetSegment(j, n);
    // A spacing wider than a segment's share turns the rectangle inside out; it is then skipped.
    if (segment.right < segment.left || segment.bottom < segment.top) return;
    ZColor c = RectColor[k];
    const uint8 a = uint8(((c.A + 1) * StateAlpha[k]) >> 8);
    // RectFilled sets the fill's strength: 0 draws only the outline, 255 only the fill, and values
    // between draw both, with the outline at the full state alpha.
    if (RectFilled[k] != 0) {
      c.A = uint8(((a + 1) * RectFilled[k]) >> 8);
      drawer.FillRoundRectangle(segment, radius, c, ZColorOp::AlphaBlend);
    }
    if (RectFilled[k] != 255) {
      c.A = a;
      drawer.RoundRectangle(segment, radius, c, ZColorOp::AlphaBlend);
    }
  };
  const int extent = std::max(1, int(Vertical ? Size.y : Size.x));
  const int64 L = int64(Vertical ? Size.y : Size.x) + ZCustomRound(Spacing * GuiScale.x);
  if (n <= extent + 1 || L <= 0) {
    for (int j = 0; j < n && j <= extent + 1; ++j) paint(j);
  } else {
    // More states than pixels: the first segment starting at each pixel,
    // so a definition's count cannot make the paint run without bound.
    int last = -1;
    for (int64 c = 0; c < std::min<int64>(L, extent); ++c) {
      // Rounds up to the first segment starting at pixel c: with L = 100 and n = 250, c = 1 gives
      // j = 3, and 100 * 3 / 250 is 1 again.
      const int j = int((c * n + L - 1) / L);
      if (j != last && j < n) paint(last = j);
    }
  }
  // Stepping by pixels can miss the active state, so it is painted once more, on top of the
  // others.
  if (n > extent + 1 && on >= 0 && on < n) paint(on);
  return false;
}

void ZCustomSwitch::GetHelpInfo(ZXmlItem& item) {
  ZControl::GetHelpInfo(item);
  // A switch bound to a command gets the command's help instead of the macro control text.
  if (Command) {
    ZCustomButton::SetCommandHelp(item);
    return;
  }
  SetHelpNames(item, "Switch", "Switches turn a macro control on and off, or step through its few states.");
  AddHelpLine(item, "<control>Click using the left mouse button</control> switches to the next state.");
}
