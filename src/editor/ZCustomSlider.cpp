/*
 * Loads a slider's pictures and metrics and paints them in layers: fill, background, value span,
 * highlight, shadow and handle. The order matters beyond looks, since painting the background
 * yields the corner scale from which the span is computed, and the span in turn clips the
 * highlight. The handle's place comes from a separate calculation, along a straight track or a
 * path through three points. Both read the value's visual ratio, so handle and span move together.
 */
#include "editor/ZCustomSlider.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/ZException.h"
#include "editor/ZCustomKnob.h"
#include "graphics/ZColorizationSettings.h"
#include "graphics/ZDrawer.h"
#include "gui/values/ZValue.h"

namespace {

// Limits a ratio to 0..1 and turns NaN into 0; std::clamp alone would let NaN through.
double ZSliderRatio(double r) { return r == r ? std::clamp(r, 0.0, 1.0) : 0.0; }

ZRectT<int> ZWholeBitmap(const ZBitmap& bitmap) {
  return ZRectT<int>(0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1);
}

ZVector2DT<double> ZReadPoint(const ZXmlItem& item, const char* key) {
  ZVector2DT<int> p;
  ZReadVector2D(item, key, p);
  return ZVector2DT<double>(p.x, p.y);
}

}  // namespace

ZCustomSlider::ZCustomSlider(ZControl& parent, const ZStringT<60>& id, ZValue* value, char ownsValue)
    : ZCustomControlWithFollow(parent, id, value, ownsValue) {
  ControlType = ZControlType::NoBackground;
  ShowHoverState = true;
  DragFlags |= HalfCoarse;
}

void ZCustomSlider::LoadCustomDefinition(ZXmlItem& item, ZBitmapRepository* repository) {
  ZColorizationSettings handleColours, bgColours;
  ZXmlItem* colorize = item.GetExistingSubItem(ZStringT<60>("colorize"));
  ZXmlItem* colorizeBg = item.GetExistingSubItem(ZStringT<60>("colorizebg"));
  // One colouring sub-item is enough to stop the item's own colouring keys from being read; the
  // part without a sub-item then keeps default settings. With neither, the item's keys colour
  // handle and background alike.
  if (colorize || colorizeBg) {
    if (colorize) handleColours = ZReadColorization(*colorize);
    if (colorizeBg) bgColours = ZReadColorization(*colorizeBg);
  } else {
    handleColours = bgColours = ZReadColorization(item);
  }
  // The current colours serve as defaults further down, so with alpha 0 a missing "color" or
  // "colorbg" means no fill, also on a repeated load.
  SpanColor.A = 0;
  BgColor.A = 0;
  ZVector2DT<int> size;
  const bool hasSize = ZReadVector2D(item, "size", size);
  if (hasSize) Size = size;
  // Without the key the longer side decides, and a square such as 20 x 20 counts as vertical.
  Vertical = ZDefinitionFlag(item, "vertical", hasSize ? size.y >= size.x : true);
  const auto load = [&](ZBitmapSet& set, const char* key, const ZColorizationSettings& colours) {
    ZLoadCustomSet(set, item.GetAttribute(ZStringAndHashT<24>(key), ZStringT<60>()), repository, colours);
  };
  load(Image, "image", handleColours);
  load(ImageDisabled, "imagedisabled", handleColours);
  load(ImageShadow, "imageshadow", handleColours);
  load(ImageShadowDisabled, "imageshadowdisabled", handleColours);
  load(ImageBg, "imagebg", bgColours);
  load(ImageBgDisabled, "imagebgdisabled", bgColours);
  load(ImageHighlight, "imagehighlight", bgColours);
  load(ImageHighlightDisabled, "imagehighlightdisabled", bgColours);
  // The track's insets, border, corners and start are read only when a background or highlight
  // picture exists.
  if (!ImageBg.Members.empty() || !ImageHighlight.Members.empty()) {
    BgInset = BgShift = BgCorner = ZVector2DT<int>(0, 0);
    ZReadVector2D(item, "bgsmaller", BgInset);
    ZReadVector2D(item, "bgshift", BgShift);
    Border = ZDefinitionInt(item, "border", 0);
    ZReadVector2D(item, "bgcorner", BgCorner);
    Start = ZDefinitionInt(item, "start", 0);
    if (!ImageHighlight.Members.empty()) HighlightAlpha = uint8(ZDefinitionInt(item, "highlightalpha", 255));
  }
  Subpixel = ZDefinitionFlag(item, "subpixel", true);
  ShadowAlpha = uint8(ZDefinitionInt(item, "shadowalpha", 128));
  DisabledAlpha = ZLoadDisabledAlpha(item);
  BitmapAlpha = uint8(ZDefinitionInt(item, "bitmapalpha", 255));
  BitmapAlphaBg = uint8(ZDefinitionInt(item, "bitmapalphabg", 255));
  SpanColor = ZDefinitionColor(item, "color", SpanColor);
  BgColor = ZDefinitionColor(item, "colorbg", BgColor);

  // Needs Image to be loaded already; the handle's nominal size supplies the path offset and any
  // missing slider size.
  const ZVector2DT<int> handle = ZNominalSize(Image);
  if (hasSize) {
    if (ZHasDefinitionKey(item, "pos0")) {
      PathMode = true;
      PathPoints[0] = ZReadPoint(item, "pos0");
      PathPoints[1] = ZReadPoint(item, "pos1");
      PathPoints[2] = ZReadPoint(item, "pos2");
    }
    // Whole-number division: a handle 15 wide gets a half size of 7.
    HandleHalfSize = ZVector2DT<double>(handle.x / 2, handle.y / 2);
  } else {
    // Without "size" the pictures must supply it: the background's whole size if there is one,
    // else the handle's for the side across the track, with "height" or "width" giving the length.
    if (Image.Members.empty())
      throw ZException(ZStringT<60>(), ZStringT<60>("Slider requires size if there are no images."));
    if (!ImageBg.Members.empty())
      Size = ZNominalSize(ImageBg);
    else if (Vertical)
      Size = ZVector2DT<int>(handle.x, item.GetExistingAttribute(ZStringAndHashT<24>("height")).GetInt32());
    else
      Size = ZVector2DT<int>(ZReadDefinitionInt(item.GetAttribute(ZStringAndHashT<24>("width"), ZStringT<60>())),
                             handle.y);
  }
  // Only an explicit 0 switches to horizontal dragging; a missing key clears the flag.
  if (ZHasDefinitionKey(item, "verticaldragging") && ZDefinitionInt(item, "verticaldragging", 1) == 0)
    DragFlags |= HorizontalDrag;
  else
    DragFlags &= uint8(~HorizontalDrag);
}

bool ZCustomSlider::HasHandle() const {
  const ZVector2DT<int> n = ZNominalSize(Image);
  return n.x > 0 && n.y > 0;
}

ZRectT<double> ZCustomSlider::GetSliderRect() const {
  const double w = Size.x, h = Size.y;
  const double t = Value ? ZSliderRatio(Value->GetRatioVisual()) : 0.0;
  const ZVector2DT<int> n = ZNominalSize(Image);
  const double sx = GuiScale.x, sy = GuiScale.y;
  if (PathMode) {
    // u runs from 0 to 2 over the two segments, each taking half of the ratio: t = 0.25 lies
    // midway between points 0 and 1, t = 0.75 midway between points 1 and 2.
    const double u = 2 * t;
    ZVector2DT<double> p;
    if (u > 1) {
      p.x = PathPoints[1].x * (2 - u) + PathPoints[2].x * (u - 1);
      p.y = PathPoints[1].y * (2 - u) + PathPoints[2].y * (u - 1);
    } else {
      p.x = PathPoints[0].x * (1 - u) + PathPoints[1].x * u;
      p.y = PathPoints[0].y * (1 - u) + PathPoints[1].y * u;
    }
    // Path points mark the handle's centre in definition units, so the half size comes off before
    // scaling.
    const double left = (p.x - HandleHalfSize.x) * sx, top = (p.y - HandleHalfSize.y) * sy;
    return ZRectT<double>(left, top, left + ZCustomRound(n.x * sx), top + ZCustomRound(n.y * sy));
  }
  // A picture of no width or height has no proportion: no handle.
  if (n.x <= 0 || n.y <= 0) return ZRectT<double>(0, 0, -1, -1);
  if (Vertical) {
    const int b = ZCustomRound(Border * sy);
    // The handle fills the slider's width and keeps its picture's proportion: a 20 x 10 picture in
    // a slider 40 wide becomes 20 high. The product is made in 64 bits against overflow.
    const double hh = double(int64(Size.x) * n.y / n.x);
    // Pixel rows count downwards, so a larger ratio lifts the handle. With h = 100, no border and
    // a handle 20 high, t = 0 gives bottom 99 and t = 1 gives bottom 19, hence top 0.
    const double bottom = (h - 1) - (t * (h - 2.0 * b - hh) + b);
    return ZRectT<double>(0, bottom - hh + 1, w - 1, bottom);
  }
  const int b = ZCustomRound(Border * sx);
  const double hw = double(int64(Size.y) * n.x / n.y);
  // The handle's own width is taken off the travel so that it stays between the borders: w = 100,
  // no border and a width of 20 put it at left 40 for t = 0.5.
  const double left = b + t * (w - 2.0 * b - hw);
  return ZRectT<double>(left, 0, left + hw - 1, h - 1);
}

// Callers must multiply state into their own alpha, because it carries the dimming when no
// disabled picture exists.
ZBitmapSet& ZCustomSlider::Choose(ZBitmapSet& normal, ZBitmapSet& disabled, uint8& state) const {
  state = 255;
  if (IsEnabled()) return normal;
  if (!disabled.Members.empty()) return disabled;
  state = DisabledAlpha;
  return normal;
}

ZRectT<int> ZCustomSlider::GetBackgroundRect() const {
  const double sx = GuiScale.x, sy = GuiScale.y;
  const int ix = ZCustomRound(BgInset.x * sx), iy = ZCustomRound(BgInset.y * sy);
  const int shx = ZCustomRound(BgShift.x * sx), shy = ZCustomRound(BgShift.y * sy);
  // The inset shrinks the rectangle on both sides, then the shift moves it whole: width 100, inset
  // 5 and shift 2 give 7 to 96.
  return ZRectT<int>(ZClampToInt(int64(shx) + ix), ZClampToInt(int64(shy) + iy),
                     ZClampToInt(int64(Size.x) - 1 - ix + shx), ZClampToInt(int64(Size.y) - 1 - iy + shy));
}

ZRectT<int> ZCustomSlider::GetSpan(const ZRectT<int>& r, double lo, double hi, double scale) const {
  // Start trims both ends of the track by the scale the background's corners got. From 0 to 100
  // with s = 10, the ratios 0.25 and 0.75 give 30 to 70.
  const int64 s = ZCustomRound(Start * scale);
  if (!Vertical) {
    const int64 L = int64(r.right) - r.left - 2 * s;
    return ZRectT<int>(ZClampToInt(r.left + s + ZCustomRound(lo * double(L))), r.top,
                       ZClampToInt(r.left + s + ZCustomRound(hi * double(L))), r.bottom);
  }
  const int64 L = int64(r.bottom) - r.top - 2 * s;
  // The higher ratio becomes the top edge, as ratios grow upwards and rows downwards.
  return ZRectT<int>(r.left, ZClampToInt(r.bottom - s - ZCustomRound(hi * double(L))), r.right,
                     ZClampToInt(r.bottom - s - ZCustomRound(lo * double(L))));
}

bool ZCustomSlider::PaintBackground(ZDrawer& drawer) {
  const int w = Size.x, h = Size.y;
  if (w < 1 || h < 1 || !IsVisibleButMayBeEmpty()) return false;
  const double r = Value ? ZSliderRatio(Value->GetRatioVisual()) : 0.5;
  const double o = Value ? ZSliderRatio(Value->GetOrigin()) : 0.0;
  // Sorted, so the span is valid on either side of the origin.
  const double lo = std::min(r, o), hi = std::max(r, o);
  const uint8 a = IsEnabled() ? 255 : DisabledAlpha;
  const double sx = GuiScale.x;
  if (BgColor.A != 0) {
    ZColor c = BgColor;
    // Adding 1 before the shift keeps full values exact: alpha 255 stays 255 at a = 255 and
    // becomes 30 at a = 30.
    c.A = uint8(((c.A + 1) * a) >> 8);
    drawer.FillRectangle(ZRectT<int>(0, 0, w - 1, h - 1), c, ZColorOp::AlphaBlend);
  }
  const ZRectT<int> R = GetBackgroundRect();
  // Background and highlight members: for the width, or for the scaled
  // picture when the corners keep their own size.
  const auto member = [&](ZBitmapSet& set) {
    return BgCorner.x == 0 ? set.GetBitmap(w, 1) : set.GetBitmap(ZCustomRound(ZNominalSize(set).x * sx), 0);
  };
  // Stays 1 when no background is drawn, so Start then counts in plain pixels.
  double f = 1;
  if (!ImageBg.Members.empty()) {
    uint8 state;
    ZBitmapSet& set = Choose(ImageBg, ImageBgDisabled, state);
    if (ZBitmap* bitmap = member(set))
      f = drawer.StretchBltWithCornersSubSampled(R, *bitmap, ZNominalSize(set), BgCorner,
                                                 uint8(((BitmapAlphaBg + 1) * state) >> 8), ZColorOp::AlphaBlend, sx);
  }
  const ZRectT<int> span = GetSpan(R, lo, hi, f);
  if (SpanColor.A != 0) {
    ZColor c = SpanColor;
    c.A = uint8(((c.A + 1) * a) >> 8);
    drawer.FillRectangle(span, c, ZColorOp::AlphaBlend);
  }
  // Close to the origin there is nothing worth revealing, so the highlight is skipped.
  if (!ImageHighlight.Members.empty() && std::fabs(r - o) >= 0.001) {
    // The highlight is laid out over all of R and clipped to the span, so it is uncovered rather
    // than squeezed as the value moves. The clip object ends with this block, before shadow and
    // handle are drawn.
    ZClipRect clip(drawer, span, 1);
    uint8 state;
    ZBitmapSet& set = Choose(ImageHighlight, ImageHighlightDisabled, state);
    ZBitmap* bitmap = member(set);
    if (!clip.Empty && bitmap)
      drawer.StretchBltWithCornersSubSampled(
          R, *bitmap, ZNominalSize(set), BgCorner,
          uint8(((BitmapAlphaBg + 1) * (((state + 1) * HighlightAlpha) >> 8)) >> 8), ZColorOp::AlphaBlend, sx);
  }
  if (Image.Members.empty() || !HasHandle()) return false;
  const ZRectT<double> H = GetSliderRect();
  const int width = ZCustomRound(H.right - H.left);
  const auto blit = [&](ZBitmap& bitmap, uint8 alpha) {
    // With Subpixel the handle keeps its fractional position and glides; otherwise its edges are
    // rounded to whole pixels.
    if (Subpixel)
      drawer.StretchBltF(H, bitmap, ZWholeBitmap(bitmap), alpha, ZColorOp::AlphaBlend);
    else
      drawer.StretchBlt(ZRectT<int>(ZCustomRound(H.left), ZCustomRound(H.top), ZCustomRound(H.right),
                                    ZCustomRound(H.bottom)),
                        bitmap, ZWholeBitmap(bitmap), alpha, ZColorOp::AlphaBlend);
  };
  // The shadow goes under the handle and uses the same rectangle, so any offset has to be part of
  // its picture. At ShadowAlpha 128 it is drawn at 128 while enabled, and at (31 * 128) >> 8 = 15
  // when dimmed by a disabled alpha of 30.
  if (!ImageShadow.Members.empty()) {
    uint8 state;
    if (ZBitmap* bitmap = Choose(ImageShadow, ImageShadowDisabled, state).GetBitmap(width, 1))
      blit(*bitmap, uint8(((BitmapAlpha + 1) * (((state + 1) * ShadowAlpha) >> 8)) >> 8));
  }
  uint8 state;
  if (ZBitmap* bitmap = Choose(Image, ImageDisabled, state).GetBitmap(width, 1))
    blit(*bitmap, uint8((state * (BitmapAlpha + 1)) >> 8));
  return false;
}
