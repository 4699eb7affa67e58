/*
 * Turns a definition item into frame geometry, filler lists and units settings, and paints a value
 * from them. LoadCustomDefinition must run before painting; its steps depend on their order, as
 * later keys replace the height and count found by earlier ones. PaintBackground works out ratio
 * and origin once, sets the filler clip and then draws the layers from the frame strip up to the
 * units text. The layers share ChooseSet, so they dim or switch to disabled images by one rule.
 * The free functions that load and choose sets are also used by other editor controls.
 */
#include "editor/ZCustomKnob.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "graphics/ZDrawer.h"
#include "gui/values/ZValue.h"
#include "plugin/ZParameter.h"

namespace {

// Frames and filler lists an automatic filler may make: beyond this a
// definition asks for more entries than any strip has rows.
constexpr int ZMaxAutoFillerFrames = 65536;

double ZClampRatio(double r) {
  // Only NaN differs from itself. std::clamp would pass it through, and it would then reach the
  // rounding of frame and filler positions.
  if (!(r == r)) return 0;
  return std::clamp(r, 0.0, 1.0);
}

// Right and bottom are inclusive, as in the other rectangles here: a 64 x 32 bitmap gives (0, 0,
// 63, 31).
ZRectT<int> ZWhole(const ZBitmap& bitmap) { return ZRectT<int>(0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1); }

// A comma-separated list of definition integers.
void ZReadFillers(const ZStringT<60>& text, std::vector<int32>& out) {
  // The loop goes one step past the last character, so the final entry is stored without a closing
  // comma. "10,20" gives two entries, and an empty text still gives one.
  int start = 0;
  for (int i = 0; i <= text.GetLength(); ++i)
    if (i == text.GetLength() || text[i] == u',') {
      out.push_back(ZReadDefinitionInt(text.GetSubString(start, i - start)));
      start = i + 1;
    }
}

}  // namespace

ZVector2DT<int> ZNominalSize(const ZBitmapSet& set) {
  return set.Members.empty() ? ZVector2DT<int>(0, 0) : set.Members.back()->Bitmap.Size;
}

ZBitmapSet* ZImageForState(ZBitmapSet& image, ZBitmapSet& disabled, bool enabled, uint8 disabledAlpha,
                           uint8& state) {
  state = 255;
  if (enabled) return &image;
  if (!disabled.Members.empty()) return &disabled;
  state = disabledAlpha;
  return &image;
}

void ZLoadCustomSet(ZBitmapSet& set, const ZStringT<60>& name, ZBitmapRepository* repository,
                    const ZColorizationSettings& settings) {
  set.Members.clear();
  set.Owned.clear();
  set.LoadGlobal(name, repository, settings, ZStringT<60>());
}

ZCustomKnob::ZCustomKnob(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
    : ZCustomControlWithFollow(parent, id, value, ownsValue) {
  ControlType = ZControlType::NoBackground;
  ShowHoverState = true;
}

ZBitmapSet& ZCustomKnob::ChooseSet(ZBitmapSet& normal, ZBitmapSet& disabled, uint8& state) const {
  // Written on every path, so callers may pass an uninitialised variable.
  state = 255;
  if (IsEnabled()) return normal;
  if (!disabled.Members.empty()) return disabled;
  state = DisabledAlpha;
  return normal;
}

void ZCustomKnob::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  const ZColorizationSettings colours = ZReadColorization(item);
  // A missing key gives an empty name, which leaves the set empty rather than holding an earlier
  // image.
  const auto load = [&](ZBitmapSet& set, const char* key) {
    ZLoadCustomSet(set, item.GetAttribute(ZStringAndHashT<24>(key), ZStringT<60>()), repository, colours);
  };
  load(Image, "image");
  load(ImageDisabled, "imagedisabled");
  const auto loadPair = [&](ZBitmapSet& set, ZBitmapSet& disabled, const char* key, const char* disabledKey) {
    // The main key decides for the pair: a disabled image given without it is ignored, and both
    // sets stay as they are.
    if (!ZHasDefinitionKey(item, key)) return;
    load(set, key);
    load(disabled, disabledKey);
  };
  loadPair(ImageArc, ImageArcDisabled, "imagearc", "imagearcdisabled");
  loadPair(ImageRotated, ImageRotatedDisabled, "imagerotated", "imagerotateddisabled");
  loadPair(ImageHighlight, ImageHighlightDisabled, "imagehighlight", "imagehighlightdisabled");
  // The key is in degrees. The default 40 becomes about 0.698 radians and leaves a gap of 80
  // degrees, so the value sweeps over 280.
  BaseAngle = ZDefinitionDouble(item, "baseangle", 40) * 0.017453292519943295;
  FillerInverted = uint8(ZDefinitionInt(item, "fillerinverted", 0));
  AlwaysShowArc = uint8(ZDefinitionInt(item, "alwaysshowarc", 0));
  Blend = uint8(ZDefinitionInt(item, "blend", 0));
  DisabledAlpha = ZLoadDisabledAlpha(item);
  BitmapAlpha = uint8(ZDefinitionInt(item, "bitmapalpha", 255));

  // Frame geometry.
  const ZBitmapSet* reference = nullptr;
  // The first non-empty set in this order supplies the geometry; a later one counts only when
  // those before it are empty. With no image at all, the height has to come from "size".
  for (const ZBitmapSet* set : {&Image, &ImageRotated, &ImageArc, &ImageHighlight})
    if (!set->Members.empty()) {
      reference = set;
      break;
    }
  // "count" wins over "height" and over the square rule. Without it, the 1 or 2 chosen here is
  // only a start that the branches below may replace.
  const bool hasCount = ZHasDefinitionKey(item, "count");
  if (hasCount) {
    FrameCount = ZDefinitionInt(item, "count", 1);
    if (FrameCount < 2) FrameCount = 1;
  } else if (!ImageArc.Members.empty() || !ImageRotated.Members.empty() || !ImageHighlight.Members.empty()) {
    FrameCount = 1;
  } else {
    FrameCount = 2;
  }
  if (reference) {
    const ZVector2DT<int> nominal = ZNominalSize(*reference);
    const int W = nominal.x, H = nominal.y;
    Size.x = W;
    if (hasCount) {
      FrameHeight = H / FrameCount;
    } else if (ZHasDefinitionKey(item, "height")) {
      FrameHeight = ZDefinitionInt(item, "height", 0);
      // A height of 0 or less cannot divide the strip: "size" decides.
      if (FrameHeight > 0) {
        // A strip 640 high with height 64 has 10 frames. Height 60 leaves 40 rows over and throws,
        // since the frames would drift against the picture.
        FrameCount = H / FrameHeight;
        if (FrameCount < 2) FrameCount = 1;
        if (H % FrameHeight != 0)
          throw ZException(ZStringT<60>(),
                           ZStringFormatter("Incorrect image size {1} not vertically divisible by ImageHeight {0}.")
                               .arg(FrameHeight)
                               .arg(nominal)
                               .GetString());
      }
    } else if (SquareFrames) {
      // Frames are taken to be square: 64 x 640 gives 10. A picture of 200 x 50 gives 0, which is
      // raised to one frame of 50 rows, so the division below is defined.
      FrameCount = W > 0 ? H / W : 1;
      if (FrameCount < 2) FrameCount = 1;
      SquareFramesDerived = true;
      FrameHeight = H / FrameCount;
      if (FrameHeight < 2) FrameHeight = 1;
    } else {
      FrameHeight = H / FrameCount;
      if (FrameHeight < 2) FrameHeight = 1;
    }
  }
  ZVector2DT<int> size;
  // The width given here replaces the image's width, but the height is used only if no frame
  // height has been found yet.
  if (ZReadVector2D(item, "size", size)) {
    Size.x = size.x;
    if (FrameHeight <= 0) FrameHeight = size.y;
  }
  if (FrameHeight <= 0) throw ZException(ZStringT<60>(), ZStringT<60>("Height not available."));
  // Kept because the filler branches reset FrameCount to 1 while the automatic lists still need
  // the strip's own count. It is at least 1 on every path above, so dividing by it is defined.
  const int framesOfStrip = FrameCount;

  // Fillers.
  const int referenceHeight = reference ? ZNominalSize(*reference).y : 0;
  // A filler uncovers one whole picture instead of picking a frame, so the height returns to that
  // of the full image and the count to 1.
  if (item.HasAttribute(ZStringAndHashT<24>("fillerx"))) {
    ZReadFillers(item.GetAttribute().GetString(), FillerX);
    if (reference) FrameHeight = referenceHeight;
    FrameCount = 1;
  }
  if (item.HasAttribute(ZStringAndHashT<24>("fillery"))) {
    ZReadFillers(item.GetAttribute().GetString(), FillerY);
    if (reference) FrameHeight = ZNominalSize(Image).y;
    FrameCount = 1;
  } else {
    const auto automatic = [&](std::vector<int32>& list, bool vertical) {
      if (reference) FrameHeight = referenceHeight;
      // "count" can be any number, so the limit is checked before the list grows; it allows at
      // most 65537 entries.
      if (framesOfStrip > ZMaxAutoFillerFrames)
        throw ZException(ZStringT<60>(), ZStringT<60>("Too many frames for an automatic filler."));
      // 64-bit, because extent times the frame index can exceed 32 bits before the division brings
      // it back into range.
      const int64 n = framesOfStrip, extent = vertical ? FrameHeight : ZNominalSize(Image).x;
      // The list has n + 1 edges. For a height of 100 and 4 frames, the vertical one is 100, 75,
      // 50, 25, 0: it falls because it normally gives the top edge of the clip, so ratio 0 hides
      // the picture and ratio 1 shows all of it. The horizontal list rises, as it gives the right
      // edge.
      if (vertical)
        for (int64 k = n; k >= 0; --k) list.push_back(int32(extent * k / n));
      else
        for (int64 j = 0; j <= n; ++j) list.push_back(int32(extent * j / n));
      FrameCount = 1;
    };
    // The automatic keys are read only without "fillery", and "autofillerx" only when
    // "autofillery" is 0, so at most one automatic list is made.
    const int autoY = ZDefinitionInt(item, "autofillery", 0);
    if (autoY != 0) {
      if (autoY == 2) {
        if (reference) FrameHeight = referenceHeight;
        // A list of one entry tells PaintBackground to move the edge continuously; the entry's
        // value is not used then.
        FillerY.push_back(0);
        FrameCount = 1;
      } else {
        automatic(FillerY, true);
      }
    } else {
      const int autoX = ZDefinitionInt(item, "autofillerx", 0);
      if (autoX == 2) {
        if (reference) FrameHeight = referenceHeight;
        FillerX.push_back(0);
        FrameCount = 1;
      } else if (autoX != 0) {
        automatic(FillerX, false);
      }
    }
  }
  ZReadVector2D(item, "corner", Corner);

  UnitsInside = uint8(ZDefinitionInt(item, "unitsinside", 0));
  // The other units keys and the font are read only with this flag on, the same flag that guards
  // PaintUnitsInside.
  if (UnitsInside) {
    UnitsInsideWhenDragging = uint8(ZDefinitionInt(item, "unitsinsidewhendragging", 0));
    UnitsDepthWhenNotDragging = uint8(ZDefinitionInt(item, "unitsinsidedepthwhennotdragging", 255));
    UnitsColor = ZDefinitionColor(item, "unitsinsidecolor", ZColor(255, 255, 255, 255));
    UnitsBgColor = ZDefinitionColor(item, "unitsinsidebgcolor", ZColor(0, 0, 0, 0));
    UnitsBorder = ZVector2DT<int>(0, 0);
    ZReadVector2D(item, "unitsinsideborder", UnitsBorder);
    LoadFontDefinition(item);
  }
  if (ZHasDefinitionKey(item, "verticaldragging") && ZDefinitionInt(item, "verticaldragging", 1) == 0)
    DragFlags |= HorizontalDrag;
  else
    DragFlags &= uint8(~HorizontalDrag);
  // Set last, because the fillers may have changed FrameHeight after "size" was read.
  Size.y = FrameHeight;
}

double ZCustomKnob::GetPaintRatio() const {
  // Without a value, or with ShowControlState, the picture follows the button state: a strip shows
  // its last frame while pushed and its first otherwise.
  if (Value && !ShowControlState) return ZClampRatio(Value->GetRatioVisual());
  return GetControlState().Contains(ZControlState::Pushed) ? 1.0 : 0.0;
}

double ZCustomKnob::GetPaintOrigin() const { return Value ? ZClampRatio(Value->GetOrigin()) : 0.0; }

bool ZCustomKnob::PaintBackground(ZDrawer& drawer) {
  if (Image.Members.empty() && ImageRotated.Members.empty() && ImageArc.Members.empty() &&
      ImageHighlight.Members.empty() && !UnitsInside)
    return true;
  const int w = Size.x, h = Size.y;
  if (w <= 0 || h <= 0 || !IsVisibleButMayBeEmpty()) return false;
  const double r = GetPaintRatio(), o = GetPaintOrigin();
  const ZRectT<int> client(0, 0, w - 1, h - 1);

  // Fillers reveal the picture up to the value.
  int L = 0, T = 0, R = w - 1, B = h - 1;
  bool clip = false;
  if (const int n = int(FillerX.size()); n >= 1) {
    // The ratio picks the nearest entry: with 5 entries and r = 0.6, 2.4 rounds to index 2.
    // Entries are in unscaled pixels, hence the factor GuiScale; a single entry uses the real
    // width, which needs no scaling.
    const double v = n == 1 ? w - 1 : FillerX[size_t(std::clamp(ZCustomRound((n - 1) * r), 0, n - 1))];
    const double f = n == 1 ? 1 - r : GuiScale.x;
    (FillerInverted ? L : R) = ZCustomRound(v * f);
    clip = true;
  }
  if (const int m = int(FillerY.size()); m >= 1) {
    // In the continuous case, h = 101 and r = 0.25 put the top edge at 75, leaving the bottom
    // quarter visible.
    const double v = m == 1 ? h - 1 : FillerY[size_t(std::clamp(ZCustomRound((m - 1) * r), 0, m - 1))];
    const double f = m == 1 ? 1 - r : GuiScale.y;
    (FillerInverted ? B : T) = ZCustomRound(v * f);
    clip = true;
  }
  // An edge beyond the other side means nothing is visible: an entry of 100 in a control 100 high
  // gives T = 100 and B = 99. The units text is skipped as well.
  if (clip && (R < L || B < T)) return false;
  // The clip has to last until the function ends to cover all layers; a local inside the if block
  // would be destroyed before the first image is drawn.
  std::optional<ZClipRect> clipScope;
  if (clip) {
    clipScope.emplace(drawer, ZRectT<int>(L, T, R, B), 1);
    if (clipScope->Empty) return false;
  }

  if (!Image.Members.empty()) PaintFrames(drawer, client, r);
  if (!ImageArc.Members.empty()) {
    uint8 state;
    ZBitmapSet& set = ChooseSet(ImageArc, ImageArcDisabled, state);
    if (ZBitmap* bitmap = set.GetBitmap(w, 1)) {
      // The arc runs from origin to ratio. With a base angle of 40 degrees, origin 0 and ratio 0.5
      // it spans 40 to 180 degrees.
      const double span = 2 * std::numbers::pi - 2 * BaseAngle;
      double a0 = BaseAngle + span * o, a1 = BaseAngle + span * r;
      // When ratio and origin meet, the arc has no length. Widening both ends by d keeps a sliver:
      // at radius w / 2 the two add up to about 1.57 pixels, whatever the width.
      if (AlwaysShowArc) {
        const double d = (std::numbers::pi / 2) / w;
        const double lo = std::min(a0, a1), hi = std::max(a0, a1);
        a0 = lo - d;
        a1 = hi + d;
      }
      drawer.StretchBltArc(client, *bitmap, ZWhole(*bitmap), a0, a1, ZCustomAlpha(BitmapAlpha, state),
                           ZColorOp::AlphaBlend);
    }
  }
  // The rotation covers the same sweep as the arc but with a negative sign and from 0: at 40
  // degrees, ratio 1 turns the image by -280 degrees. The origin plays no part.
  if (!ImageRotated.Members.empty()) {
    uint8 state;
    ZBitmapSet& set = ChooseSet(ImageRotated, ImageRotatedDisabled, state);
    if (ZBitmap* bitmap = set.GetBitmap(w, 1))
      drawer.RotatedBlt(client, *bitmap, ZWhole(*bitmap), float((2 * BaseAngle - 2 * std::numbers::pi) * r),
                        ZCustomAlpha(BitmapAlpha, state), ZColorOp::AlphaBlend);
  }
  if (!ImageHighlight.Members.empty()) PaintHighlight(drawer, client, r, o);
  if (UnitsInside) PaintUnitsInside(drawer, w, h);
  return false;
}

void ZCustomKnob::PaintFrames(ZDrawer& drawer, const ZRectT<int>& client, double r) {
  uint8 state;
  ZBitmapSet& set = ChooseSet(Image, ImageDisabled, state);
  ZBitmap* bitmap = set.GetBitmap(client.right + 1, Corner.x == 0 && Corner.y == 0);
  if (!bitmap) return;
  const int bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
  // The count follows the proportions of the bitmap picked for this width, and it is stored back
  // in the member, so painting can change FrameCount.
  if (SquareFramesDerived) {
    FrameCount = bw > 0 ? bh / bw : 1;
    if (FrameCount < 2) FrameCount = 1;
  }
  const int n = FrameCount < 2 ? 1 : FrameCount;
  // Rows left over by the division stay unused at the bottom. A bitmap with fewer rows than frames
  // gives 0, and nothing is drawn.
  const int fh = bh / n;
  if (bw < 1 || fh < 1) return;
  // Steps lie between frames, so 11 frames have 10 steps and ratio 1 lands exactly on the last
  // frame.
  const double pos = (n - 1) * r;
  const auto frame = [&](int i, uint8 alpha) {
    drawer.StretchBltWithCorners(client, *bitmap, ZRectT<int>(0, i * fh, bw - 1, i * fh + fh - 1), Corner, 0, 0, 0,
                                 alpha, ZColorOp::AlphaBlend, GuiScale.x);
  };
  // Blending needs two frames: a single frame is drawn as without blend.
  if (!Blend || n < 2) {
    frame(std::clamp(ZCustomRound(pos), 0, n - 1), ZCustomAlpha(BitmapAlpha, state));
    return;
  }
  // Limited to n - 2 so that frame i + 1 exists. With 11 frames at ratio 1, pos is 10, i is 9 and
  // b is 255, so the last frame covers the one before it.
  const int i = std::min(int(std::trunc(pos)), n - 2);
  frame(i, ZCustomAlpha(BitmapAlpha, state));
  // The second frame is laid over the first with the fraction as its alpha. At pos 2.2, b is 51;
  // state 255 keeps it at 51, as state + 1 makes the factor exactly one, while state 30 gives 6.
  const int b = ZCustomRound((pos - i) * 255) & 255;
  frame(i + 1, ZCustomAlpha(BitmapAlpha, (b * (state + 1)) / 256));
}

void ZCustomKnob::PaintHighlight(ZDrawer& drawer, const ZRectT<int>& client, double r, double o) {
  uint8 state;
  ZBitmapSet& set = ChooseSet(ImageHighlight, ImageHighlightDisabled, state);
  const int w = client.right + 1, h = client.bottom + 1;
  ZBitmap* bitmap = set.GetBitmap(w, Corner.x == 0 && Corner.y == 0);
  // Inclusive edges would still draw one row or column when ratio and origin are equal, so a
  // negligible difference is left out.
  if (!bitmap || std::fabs(o - r) < 0.001) return;
  const int bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
  const double lo = std::min(r, o), hi = std::max(r, o);
  ZRectT<int> source, dest;
  // The bitmap's shape sets the direction: wider than high runs left to right, anything else,
  // square included, from the bottom up.
  if (bw > bh) {
    source = ZRectT<int>(ZCustomRound(lo * (bw - 1)), 0, ZCustomRound(hi * (bw - 1)), bh - 1);
    dest = ZRectT<int>(ZCustomRound(lo * (w - 1)), 0, ZCustomRound(hi * (w - 1)), h - 1);
  } else {
    // Both rectangles take the same share, so the picture is uncovered and not squeezed. With h =
    // 101, origin 0.5 and ratio 0.75, the target rows are 25 to 50.
    source = ZRectT<int>(0, (bh - 1) - ZCustomRound(hi * (bh - 1)), bw - 1, (bh - 1) - ZCustomRound(lo * (bh - 1)));
    dest = ZRectT<int>(0, (h - 1) - ZCustomRound(hi * (h - 1)), w - 1, (h - 1) - ZCustomRound(lo * (h - 1)));
  }
  drawer.StretchBltWithCorners(dest, *bitmap, source, Corner, 0, 0, 0, ZCustomAlpha(BitmapAlpha, state),
                               ZColorOp::AlphaBlend, GuiScale.x);
}

void ZCustomKnob::PaintUnitsInside(ZDrawer& drawer, int w, int h) {
  // A drag on the followed control counts too, so a display tied to another knob reacts while that
  // knob is moved.
  const bool dragging = (DragFlags & Dragging) || (FollowedControl && (FollowedControl->DragFlags & Dragging));
  if (UnitsInsideWhenDragging && !dragging) return;
  const ZStringT<60> text =
      UnitsParameter ? UnitsParameter->GetParameterValueText() : (Value ? Value->GetText() : ZStringT<60>());
  if (text.IsEmpty()) return;
  UpdateFont(GuiScale);
  const int depth = dragging ? 255 : UnitsDepthWhenNotDragging;
  ZColor colour = UnitsColor, background = UnitsBgColor;
  colour.A = ZCustomAlpha(colour.A, depth);
  background.A = ZCustomAlpha(background.A, depth);
  if (!IsEnabled()) {
    colour.A = ZCustomAlpha(colour.A, DisabledAlpha);
    background.A = ZCustomAlpha(background.A, DisabledAlpha);
  }
  const int bx = ZCustomRound(UnitsBorder.x * GuiScale.x), by = ZCustomRound(UnitsBorder.y * GuiScale.y);
  const int sx = ZCustomRound(FontShift.x * GuiScale.x), sy = ZCustomRound(FontShift.y * GuiScale.y);
  // The border shrinks the rectangle on both sides, while the font shift moves it without changing
  // its size. With w = 100, border 5 and shift 2, it covers 7 to 96.
  const ZRectT<int> rect(bx + sx, by + sy, w - 1 - bx + sx, h - 1 - by + sy);
  if (background.A != 0) drawer.FillRectangle(rect, background, ZColorOp::AlphaBlend);
  if (colour.A != 0) drawer.AlignedTextOut(TextFont, rect, ProcessText(text), FontLayout, colour, ZColorOp::AlphaBlend);
}

void ZCustomKnob::FinishDragging() {
  // The flag must be tested before it is cleared; a call without a running drag repaints nothing.
  if ((DragFlags & Dragging) && Window) Window->Invalidate();
  DragFlags &= uint8(~Dragging);
}

void ZCustomKnob::GetHelpInfo(ZXmlItem& item) {
  ZCustomControlWithFollow::GetHelpInfo(item);
  SetHelpNames(item, "Knob", "Knobs and bars set the value of one macro control.");
}
