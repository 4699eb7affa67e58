/*
 * Shows the current choice of a value as text over an image and changes it by click, wheel or key;
 * a second, smaller control sets a parameter to one fixed value when clicked. For the menu, the
 * definition supplies unscaled geometry, and painting and hit testing apply GuiScale to it on each
 * call. Input enters through Event, which hands clicks to Step, Cycle or the value list and deals
 * with the wheel and arrow keys itself. After a change made here, Actualise runs first and the
 * change callback follows at once.
 */
#include "editor/ZCustomMenu.h"

#include <algorithm>
#include <cmath>

#include "editor/ZCustomKnob.h"
#include "graphics/ZColorizationSettings.h"
#include "graphics/ZDrawer.h"
#include "gui/ZCursor.h"
#include "gui/values/ZValue.h"
#include "plugin/ZParameter.h"

namespace {

using Ev = ZSystemEventParams;
// With any of these held, left clicks and the wheel go to the base class.
constexpr uint8 ZModifiers = Ev::ModifierCommand | Ev::ModifierOption | Ev::ModifierShift;

}  // namespace

// --- ZCustomMenu -----------------------------------------------------------------------

ZCustomMenu::ZCustomMenu(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
    : ZControlValue(parent, id, value, ownsValue) {}

void ZCustomMenu::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  LoadFontDefinition(item);
  const ZColorizationSettings colours = ZReadColorization(item);
  ZLoadCustomSet(Image, item.GetAttribute(ZStringAndHashT<24>("image"), ZStringT<60>()), repository, colours);
  ZLoadCustomSet(ImageDisabled, item.GetAttribute(ZStringAndHashT<24>("imagedisabled"), ZStringT<60>()), repository,
                 colours);
  // "size" is read only when there is no image; otherwise the image's nominal size wins, even if
  // the key is present.
  if (Image.Members.empty())
    Size = ZReadVector2D(item.GetExistingAttribute(ZStringAndHashT<24>("size")).GetString());
  else
    Size = ZNominalSize(Image);
  BgColor = ZDefinitionColor(item, "colorbg", BgColor);
  ZReadVector2D(item, "corner", Corner);
  ZReadVector2D(item, "contentcorner", ContentCorner);
  // These two size the click zones at the edges. ArrowX, ArrowW and ArrowH only shape the drawn
  // triangles, so zones work without visible arrows.
  ArrowWidth = ZDefinitionInt(item, "arrowwidth", 0);
  ArrowHeight = ZDefinitionInt(item, "arrowheight", 0);
  DisabledAlpha = ZLoadDisabledAlpha(item);
  BitmapAlpha = uint8(ZDefinitionInt(item, "bitmapalpha", 255));
  ShowArrows = ZDefinitionFlag(item, "showarrows", false);
  if (ShowArrows) {
    ArrowColor = ZDefinitionColor(item, "arrowcolor", ZColor(0, 0, 0, 0));
    ArrowFillColor = ZDefinitionColor(item, "arrowfillcolor", ZColor(0, 0, 0, 0));
    ArrowX = ZDefinitionInt(item, "arrowx", 0);
    ArrowW = ZDefinitionInt(item, "arroww", 0);
    ArrowH = ZDefinitionInt(item, "arrowh", 0);
  }
  ClickSwitch = ZDefinitionFlag(item, "clickswitch", false);
  HideCategory = ZDefinitionFlag(item, "hidecategory", false);
  Resize = ZDefinitionDouble(item, "resize", 1);
}

ZStringT<60> ZCustomMenu::GetShownText(const ZStringT<60>& text) const {
  if (!HideCategory) return text;
  // Drops the category and the three characters of the separator: "Filter # Low pass" is shown as
  // "Low pass". A text without the separator is shown whole.
  const int at = text.SearchCST(ZStringT<60>(" # "), 0);
  return at < 0 ? text : text.GetSubString(at + 3, text.GetLength() - at - 3);
}

void ZCustomMenu::GetArrows(int w, int h, ZVector2DT<int> left[3], ZVector2DT<int> right[3]) const {
  const int x = ZCustomRound(ArrowX * GuiScale.x), l = ZCustomRound(ArrowW * GuiScale.x);
  const int t = ZCustomRound(ArrowH * GuiScale.y), yc = (h - 1) / 2;
  // Sums are made in 64 bits and then clamped, so extreme definition values cannot overflow an
  // int.
  const auto at = [](int64 px, int64 py) { return ZVector2DT<int>(ZClampToInt(px), ZClampToInt(py)); };
  // The first point is the tip, pointing outwards, and t is half the height. With w = 100, h = 21,
  // x = 4, l = 6 and t = 5, the left triangle is (4, 10), (10, 5), (10, 15); the right one has its
  // tip at 95 and its base at 89.
  left[0] = at(x, yc);
  left[1] = at(int64(x) + l, int64(yc) - t);
  left[2] = at(int64(x) + l, int64(yc) + t);
  right[0] = at(int64(w) - 1 - x, yc);
  right[1] = at(int64(w) - 1 - x - l, int64(yc) - t);
  right[2] = at(int64(w) - 1 - x - l, int64(yc) + t);
}

bool ZCustomMenu::PaintBackground(ZDrawer& drawer) {
  const int w = Size.x, h = Size.y;
  if (w < 1 || h < 1 || !IsVisibleButMayBeEmpty()) return false;
  const double sx = GuiScale.x, sy = GuiScale.y;
  const bool enabled = IsEnabled();
  const uint8 a = enabled ? 255 : DisabledAlpha;
  if (BgColor.A != 0) {
    ZColor c = BgColor;
    // Adding 1 lets a = 255 leave the alpha unchanged without a division by 255: 200 stays 200,
    // and with a = 30 it becomes 23.
    c.A = uint8(((c.A + 1) * a) >> 8);
    drawer.FillRectangle(ZRectT<int>(0, 0, w - 1, h - 1), c, ZColorOp::AlphaBlend);
  }
  if (!Image.Members.empty()) {
    uint8 state = 255;
    ZBitmapSet* set = ZImageForState(Image, ImageDisabled, enabled, DisabledAlpha, state);
    // Without corners the control's width picks the bitmap. With them the middle is stretched to
    // any width, so the choice follows the scale the corners are drawn at: nominal width 40,
    // Resize 1 and scale 1.5 ask for 60.
    ZBitmap* bitmap =
        Corner.x == 0 ? set->GetBitmap(w, 1) : set->GetBitmap(ZCustomRound(ZNominalSize(*set).x * Resize * sx), 0);
    if (bitmap)
      drawer.StretchBltWithCornersSubSampled(ZRectT<int>(0, 0, w - 1, h - 1), *bitmap, ZNominalSize(*set), Corner,
                                             uint8(((BitmapAlpha + 1) * state) >> 8), ZColorOp::AlphaBlend,
                                             Resize * sx);
  }
  if (!Value) return false;
  const ZStringT<60> text = Value->GetText();
  // Ends the painting, so the arrows are left out along with the text.
  if (text.IsEmpty()) return false;
  UpdateFont(GuiScale);
  ZColor colour = Color;
  if (!enabled) colour.A = uint8(((colour.A + 1) * DisabledAlpha) >> 8);
  const int m = ZCustomRound(ContentCorner.x * sx * Resize);
  const int shx = ZCustomRound(FontShift.x * sx), shy = ZCustomRound(FontShift.y * sy);
  drawer.AlignedTextOut(TextFont,
                        ZRectT<int>(ZClampToInt(int64(m) + shx), shy, ZClampToInt(int64(w) - 1 - m + shx),
                                    ZClampToInt(int64(h) - 1 + shy)),
                        ProcessText(GetShownText(text)), FontLayout, colour, ZColorOp::AlphaBlend);
  if (!ShowArrows) return false;
  ZVector2DT<int> arrows[2][3];
  GetArrows(w, h, arrows[0], arrows[1]);
  const uint8 fill = uint8(((ArrowFillColor.A + 1) * a) >> 8), outline = uint8(((ArrowColor.A + 1) * a) >> 8);
  for (const auto& t : arrows) {
    if (fill != 0) {
      ZColor c = ArrowFillColor;
      c.A = fill;
      drawer.FillTriangle(t[0], t[1], t[2], c, ZColorOp::AlphaBlend);
    }
    if (outline != 0) {
      ZLineParams line;
      line.Color = ArrowColor;
      line.Color.A = outline;
      drawer.Line(t[0], t[1], line);
      drawer.Line(t[1], t[2], line);
      drawer.Line(t[2], t[0], line);
    }
  }
  return false;
}

void ZCustomMenu::Step(int d) {
  // Only Actualise depends on the result of UpDown; the callback runs on every step, unlike for
  // the wheel and arrow keys.
  if (Value->UpDown(d, 0)) Actualise();
  ExecuteOnChangeImmediately();
}

void ZCustomMenu::Cycle(int d) {
  const int n = Value->GetAvailableValueCount();
  // Turns the ratio into an index: with 5 choices, 0.75 gives 3. Fewer than two choices give 0.
  const int i = n < 2 ? 0 : ZCustomRound((n - 1) * Value->GetRatio());
  const int m = std::max(1, n);
  // The remainder of a negative number is negative in C++, so m is added and the remainder taken
  // again: from index 0 of 5, a step of -1 gives 4, the last choice. m is at least 1, which avoids
  // a division by zero when there are no choices.
  Value->SetAvailableValue(((i + d) % m + m) % m);
  Actualise();
  ExecuteOnChangeImmediately();
}

int ZCustomMenu::Event(const ZSystemEventParams& event) {
  // Step and Cycle use Value without a test of their own and rely on this one.
  if (!Value) return ZControl::Event(event);
  const int w = Size.x, h = Size.y;
  const ZVector2DT<int> p = event.position - TotalPos;
  switch (event.type) {
    case Ev::LeftButtonDown:
    case Ev::LeftDoubleClick: {
      if (event.flags & ZModifiers) return ZControl::Event(event);
      if (ClickSwitch) {
        Cycle(+1);
        return 1;
      }
      int d, extent, z;
      if (ArrowHeight < 1) {
        d = p.x, extent = w, z = ZCustomRound(ArrowWidth * GuiScale.x);
      } else {
        // Measured from the bottom, so that the lower zone steps down and the upper one up.
        d = ZClampToInt(int64(h) - p.y), extent = h, z = ZCustomRound(ArrowHeight * GuiScale.y);
      }
      // With a height of 40 and a zone of 10, y = 35 gives d = 5 and steps back, y = 5 gives 35
      // and steps on, and y = 20 opens the list. A zone of 0 leaves the whole area to the list.
      if (d < z)
        Step(-1);
      else if (d > int64(extent) - z)
        Step(+1);
      else
        ShowValueSetMenu();
      return 1;
    }
    case Ev::RightButtonDown:
      if (ClickSwitch)
        Cycle(-1);
      else
        Default(&event);
      return 1;
    case Ev::RightButtonUp: return 1;
    case Ev::MouseWheel: {
      if (event.flags & ZModifiers) return ZControl::Event(event);
      if (Value->Increase(WheelSteps(event.wheelDelta))) {
        Actualise();
        ExecuteOnChangeImmediately();
      }
      return 1;
    }
    case Ev::KeyDown:
    case Ev::KeyUp: {
      const bool down = event.type == Ev::KeyDown;
      // Only the press acts, but the release is taken as well, so the base class does not receive
      // it on its own.
      if (event.key == Ev::KeyReturn && Value->GetAvailableValueCount() > 0 && !MaxValue) {
        if (down) ShowValueSetMenu();
        return 1;
      }
      if (event.key == Ev::KeyArrowUp || event.key == Ev::KeyArrowDown) {
        if (down && Value->UpDown(event.key == Ev::KeyArrowUp ? 1 : -1, 0)) {
          Actualise();
          ExecuteOnChangeImmediately();
        }
        return 1;
      }
      return ZControl::Event(event);
    }
    default: return ZControl::Event(event);
  }
}

// The zones must be computed as in Event, or the link cursor would appear where a click opens the
// list.
int ZCustomMenu::GetCursor(ZVector2DT<int> pos, ZCursor**) {
  int z, d, extent;
  if (ArrowHeight < 1) {
    z = ZCustomRound(ArrowWidth * GuiScale.x), d = pos.x, extent = Size.x;
  } else {
    z = ZCustomRound(ArrowHeight * GuiScale.y), d = ZClampToInt(int64(Size.y) - pos.y), extent = Size.y;
  }
  return z > 0 && (d < z || d > int64(extent) - z) ? ZStdCursor::Link : ZStdCursor::Arrow;
}

// --- ZCustomSet ------------------------------------------------------------------------

void ZCustomSet::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository*) {
  ValueText = item.GetExistingAttribute(ZStringAndHashT<24>("value")).GetString();
  // A negative ratio marks the key as not given; Event then parses ValueText instead.
  Ratio = ZDefinitionDouble(item, "ratio", -1);
  Size = ZReadVector2D(item.GetExistingAttribute(ZStringAndHashT<24>("size")).GetString());
}

int ZCustomSet::Event(const ZSystemEventParams& event) {
  if (event.type != Ev::LeftButtonDown || !Parameter) return ZControl::Event(event);
  // The text is parsed at each click, when Parameter is known to be set, and not while loading.
  const double value = Ratio >= 0 ? Ratio : Parameter->ParseParameterValueText(ValueText);
  // The order counts: the edited value is set first, InitializeByEdited works from it, and the
  // notification goes out last.
  Parameter->SetParameterEdited(value);
  Parameter->InitializeByEdited();
  Parameter->NotifyChanged(true, false, true);
  return 1;
}

int ZCustomSet::GetCursor(ZVector2DT<int>, ZCursor**) { return ZStdCursor::Link; }

void ZCustomMenu::GetHelpInfo(ZXmlItem& item) {
  ZControlValue::GetHelpInfo(item);
  SetHelpNames(item, "Menu", "Menus show the current choice of a macro control that has named settings.");
  AddHelpLine(item, "<control>Click using the left mouse button</control> opens the list of all choices.");
  AddHelpLine(item, "<control>Mouse wheel</control> steps through the choices.");
  AddHelpLine(item, "<control>Right mouse button</control> restores the default choice.");
}
