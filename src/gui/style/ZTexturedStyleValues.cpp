// The textured style's value controls: knobs and rotators (image, pointer,
// value button and the two text lines), the track geometry and painting of
// trackers and progress bars, and the scroll-bar queries.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ZLock.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "graphics/ZFont.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZValueControls.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZTexturedStyleReading.h"

namespace {

using ControlPainter = ZTexturedStyle::ControlPainter;
using Painter = ZTexturedStyle::Painter;

// Geometry is read from the Normal-state painter of a control painter, whatever the control's
// current state.
Painter& ZValNormal(ControlPainter& painter) { return painter.Painters[ControlPainter::Normal]; }

// Inclusive rects, so (0, 0, -1, -1) is empty; that rect marks "no value button".
bool ZValEmpty(const ZRectT<int>& r) { return r.right < r.left || r.bottom < r.top; }

// Document sizes may be anything an int holds: sums are taken wide and
// saturated.
int ZValSum(int64 v) { return ZPaintSaturatedInt(v); }

// Callers pass coordinates summed in 64 bits; each is saturated separately, so a huge document
// size cannot wrap into a negative coordinate.
ZRectT<int> ZValRect(int64 left, int64 top, int64 right, int64 bottom) {
  return ZRectT<int>(ZValSum(left), ZValSum(top), ZValSum(right), ZValSum(bottom));
}

// p0 + trunc(n × v), held to a range an int keeps (a ratio far outside
// 0 ... 1 or not a number must not overflow the conversion).
int ZValTrackPosition(int p0, int n, double v) {
  // Example: p0 = 10, n = 99, v = 0.5 gives trunc(49.5) = 49 and position 59. A NaN product, such
  // as 0 times infinity, becomes 0, so the result is p0.
  double d = std::trunc(double(n) * v);
  if (!(d == d)) d = 0;
  d = std::clamp(d + p0, -1073741824.0, 1073741823.0);
  return int(d);
}

// Restores a control flag when the scope ends, also on exceptions.
class ZValUpperCaseGuard {
public:
  // Saved is also read by the knob painting and measuring code: uppercase is allowed there only if
  // it was allowed when the guard was made.
  explicit ZValUpperCaseGuard(ZControl& control) : Control(control), Saved(control.UpperCaseAllowed) {}
  ~ZValUpperCaseGuard() { Control.UpperCaseAllowed = Saved; }
  ZValUpperCaseGuard(const ZValUpperCaseGuard&) = delete;
  ZValUpperCaseGuard& operator=(const ZValUpperCaseGuard&) = delete;
  ZControl& Control;
  const bool Saved;
};

// The sizes a knob's image, text and value button are placed by.
struct ZKnobGeometry {
  // The control's effective width and height.
  int W = 0, H = 0;
  // Unscaled image side and width, scaled side, top margin, image bottom,
  // vertical centre.
  int S0 = 0, W0 = 0, L = 0, M = 0, O = 0, T = 0;
};

// S0 and W0 are the first image's default width divided by its oversampling (at least 1); they
// stay 0 without images. With H = 100 and L = 60: M = 20, O = 79, T = 49.
ZKnobGeometry ZKnobMeasure(ZTexturedStyle& style, ZTexturedStyle::RotatorDescriptor& d, ZControl& control) {
  ZKnobGeometry g;
  const ZVector2DT<int> size = control.GetEffectiveSize();
  g.W = size.x;
  g.H = size.y;
  Painter& image = ZValNormal(d.Image);
  if (image.Images.GetCount() > 0) {
    const int o = std::max(1, int(image.Images[0]->Oversampling));
    g.S0 = g.W0 = image.PainterDefaults.Width / o;
  }
  g.L = style.ConvertStandardY(g.S0);
  g.M = ZValSum((int64(g.H) - g.L) / 2);
  g.O = ZValSum(int64(g.L) + g.M - 1);
  g.T = ZValSum((int64(g.O) + g.M) / 2);
  return g;
}

// A colour recoloured by one of the knob's text colourisations.
ZColor ZKnobRecolor(ZColor colour, const ZTexturedStyle::ColorizationSettings& setting, ZControl& knob,
                    ZTexturedStyle& style) {
  // Colourising by the knob's value applies only when the setting asks for it and the colorize
  // colour has alpha. With 128 and alpha 255 the mix alpha is (128 × 256) >> 8 = 128. Otherwise
  // the setting's own colourisation is used.
  const ZColor z = knob.GetColorizeValue();
  if (setting.ChangeColorByColorize > 0 && z.A != 0) {
    const int alpha = ((setting.ChangeColorByColorize % 256) * (z.A + 1)) >> 8;
    colour.Colorize(ZColor(z.R, z.G, z.B, uint8(alpha)), setting.ColorizeWithSaturationControl != 0,
                    setting.ColorizeWithBrightness != 0, setting.Algorithm);
    return colour;
  }
  return setting.Colorize(colour, style, 0);
}

}  // namespace

// --- Knobs and rotators ------------------------------------------------------------------

ZRectT<int> ZTexturedStyle::RotatorDescriptor::GetClientRect(ZTexturedStyle& style, ZControl& control) {
  // The client rect spans the rows of the image square, inset by the converted border. With a
  // value button it starts at column L − 1, where the button begins, instead of column 0.
  const ZKnobGeometry g = ZKnobMeasure(style, *this, control);
  const ZVector2DT<int> border = style.GetBorderSize(control.ControlType, false);
  const int bx = style.ConvertStandardX(border.x), by = style.ConvertStandardY(border.y);
  return ZValRect((EnableValueButton ? int64(g.L) - 1 : 0) + bx, int64(g.M) + by, int64(g.W) - 1 - bx,
                  int64(g.M) + g.L - 1 - by);
}

void ZTexturedStyle::RotatorDescriptor::Paint(ZTexturedStyle& style, ZDrawer& drawer, ZKnob& knob, char,
                                              ZControlState::Set state) {
  // A knob without a value paints at ratio 0.
  const double r = knob.Value ? knob.Value->GetRatioVisual() : 0.0;
  const ZKnobGeometry g = ZKnobMeasure(style, *this, knob);

  ZRectT<int> area;
  // The image takes the left L columns. The button runs from column L − 1 (plus its offset) to the
  // right edge, j rows high, centred on T plus its offset.
  if (EnableValueButton) {
    area = ZValRect(0, g.M, int64(g.L) - 1, g.O);
    const int j = style.ConvertStandardY(ZValNormal(ValueButton).PainterDefaults.Height);
    const int64 top = int64(g.T) - j / 2 + ValueButtonOffsetY;
    ValueButton.Paint(knob, drawer, ZValRect(int64(g.L) - 1 + ValueButtonOffsetX, top, int64(g.W) - 1, top + j - 1),
                      state, 1);
  } else {
    // Without a button the image square is centred: W = 100, L = 60 gives v = 20 and columns 20
    // ... 79.
    const int64 v = (int64(g.W) - g.L) / 2;
    area = ZValRect(v, g.M, v + g.L - 1, g.O);
  }
  if (HasBackground) Background.Paint(knob, drawer, area, state, 1);

  // The image is scaled by one factor so it fits both L rows and the area width. Example: S0 = W0
  // = 30, L = 60, width 60 gives k = 2 and a 60×60 image. Zero sizes keep the unscaled values and
  // avoid division by 0.
  const int64 areaWidth = int64(area.right) - area.left + 1;
  int imageHeight = g.S0, imageWidth = g.W0;
  if (g.S0 != 0 && areaWidth > 0 && g.L > 0 && g.W0 != 0) {
    const double k = 1.0 / std::max(double(g.S0) / g.L, double(g.W0) / double(areaWidth));
    imageHeight = int(std::trunc(k * g.S0));
    imageWidth = int(std::trunc(k * g.W0));
  }
  // The image is centred on T but never starts above the top margin M.
  const int64 y0 = std::max<int64>(g.M, int64(g.T) - imageHeight / 2);
  const ZRectT<int> imageRect = ZValRect(area.left, y0, area.right, y0 + imageHeight - 1);

  // Ratio and origin are stored on the descriptor before the image, arc and pointer painters run.
  CurrentRatio = r;
  CurrentOrigin = knob.Value ? knob.Value->GetOrigin() : 0.0;
  // The centre image is used only when the origin is 0.5 within 0.00001.
  if (HasCenterImage && std::fabs(CurrentOrigin - 0.5) < 0.00001)
    CenterImage.Paint(knob, drawer, imageRect, state, 1);
  else
    Image.Paint(knob, drawer, imageRect, state, 1);
  if (HasArc) Arc.Paint(knob, drawer, imageRect, state, 1);

  if (EnablePointer) {
    // The angle runs from BaseAngle − π/2 at ratio 0 over 2π − 2·BaseAngle at ratio 1. With
    // BaseAngle = π/4 it goes from −π/4 to 5π/4.
    const double a = BaseAngle - std::numbers::pi / 2 + (2 * std::numbers::pi - 2 * BaseAngle) * r;
    Painter& selector = ZValNormal(Selector);
    const bool sized = selector.Images.GetCount() > 0;
    const int pw = sized ? selector.PainterDefaults.Width : 0, ph = sized ? selector.PainterDefaults.Height : 0;
    // The offset is half the image size times −cos or −sin, truncated, scaled by SelectorRatio,
    // rounded, and saturated to int.
    const int dx = ZPaintSaturatedInt(std::nearbyint(std::trunc(-std::cos(a) * (imageWidth / 2)) * SelectorRatio));
    const int dy = ZPaintSaturatedInt(std::nearbyint(std::trunc(-std::sin(a) * (imageHeight / 2)) * SelectorRatio));
    // The pointer centres on the image square's middle column, which starts at area.left and is L
    // wide.
    const int64 cx = (2 * int64(area.left) + g.L - 1) / 2;
    const int64 left = cx - pw / 2 + dx, top = int64(g.T) - ph / 2 + dy;
    // Without selector images pw and ph are 0, so no pointer is drawn.
    if (pw > 0 && ph > 0) Selector.Paint(knob, drawer, ZValRect(left, top, left + pw - 1, top + ph - 1), state, 1);
  }

  // The two text lines, read under the content lock: other threads update
  // the value's content.
  knob.ActualiseContent();
  // The lock is held until the function returns. The guard, declared after it, is destroyed first,
  // so the flag is restored while the lock is still held.
  ZLockerT<1> lock(knob.ContentLock, true, 1);
  ZValUpperCaseGuard upperCase(knob);
  const ZRectT<int> c = knob.ClientRect;
  // The same horizontal inset is used for both text lines.
  const int bx = knob.GetLabelContentRef().GetData().GetBorderSizeX(drawer);
  const ZColor base = drawer.GetColor(ZStdColor::Shape);
  // Bits 8 and 16 are always set; bit 1 is added only for CenterText.
  const ZSet<char> flags(char(CenterText ? 1 | 8 | 16 : 8 | 16));

  // The label is uppercased only if the knob allowed it before painting and UpperCaseName is set.
  knob.UpperCaseAllowed = upperCase.Saved && UpperCaseName;
  // The label takes the upper half of the client rect. Without a label font it is skipped, but the
  // value line is still drawn.
  if (ZFont* font = style.GetFont(FontLabel, &knob, state))
    drawer.AlignedTextOut(*font, ZValRect(int64(c.left) + bx, c.top, int64(c.right) - bx, (int64(c.top) + c.bottom) / 2),
                          knob.GetLabelContentRef().GetText(), flags, ZKnobRecolor(base, LabelColorization, knob, style),
                          ZColorOp::AlphaBlend);

  // The value line is never uppercased; the guard restores the flag afterwards.
  knob.UpperCaseAllowed = false;
  ZColor units = base;
  units.A = uint8(((units.A + 1) * std::clamp(ValueAlpha, 0, 255)) >> 8);
  // Lightness shifts only the HSV value, clamped to 0 ... 255; hue and saturation are kept.
  if (ValueLightness != 0) {
    uint8 h = 0, s = 0, v = 0;
    units.GetHSV(h, s, v);
    units.SetHSV(h, s, uint8(std::clamp(int64(v) + ValueLightness, int64(0), int64(255))));
  }
  units.A = uint8((units.A * 180 + 180) >> 8);
  units = ZKnobRecolor(units, UnitsColorization, knob, style);
  // The value text takes the lower half of the client rect, sharing the middle row with the label.
  const ZRectT<int> valueRect = ZValRect(int64(c.left) + bx, (int64(c.top) + c.bottom) / 2, int64(c.right) - bx, c.bottom);
  ZFont* font = style.GetFont(FontUnits, &knob, state);
  if (!font) return;
  const ZStringT<60> text = knob.GetContentRef().GetText();
  // With ValueText the text is drawn without extra clipping. Otherwise it is clipped to its half
  // and skipped when that clip is empty.
  if (knob.KnobFlags & ZKnob::ValueText) {
    drawer.AlignedTextOut(*font, valueRect, text, flags, units, ZColorOp::AlphaBlend);
  } else {
    ZClipRect clip(drawer, valueRect, 1);
    if (!clip.Empty) drawer.AlignedTextOut(*font, valueRect, text, flags, units, ZColorOp::AlphaBlend);
  }
}

// Width and height start from the caller's values and only grow. With ValueText they first take
// the value control's size in FontUnits; then the label, measured in FontLabel, can widen or
// heighten them. Without a window style nothing changes.
void ZTexturedStyle::RotatorDescriptor::GetKnobMinimalClientAreaSize(ZKnob& knob, int& width, int& height) {
  ZLockerT<1> lock(knob.ContentLock, true, 1);
  ZStyle* style = knob.GetWindowStyle();
  if (!style) return;
  ZDrawerUsingStyle<ZDrawerToZBitmap> drawer(&knob, knob.GetControlState(), style);
  ZValUpperCaseGuard upperCase(knob);
  const ZStdFont::Enum savedFont = knob.Font;
  // knob.Font is swapped during measuring, so it is put back on both the normal and the
  // exceptional exit.
  try {
    knob.Actualise();
    if (knob.KnobFlags & ZKnob::ValueText) {
      knob.Font = FontUnits;
      knob.ZControlValue::GetMinimalClientAreaSize(width, height);
    }
    knob.UpperCaseAllowed = upperCase.Saved && UpperCaseName;
    knob.Font = FontLabel;
    const ZContent label = knob.GetLabelContent();
    int w = 0, h = 0;
    label.GetSize(drawer, w, h);
    width = std::max(width, w);
    height = std::max(height, h);
  } catch (...) {
    knob.Font = savedFont;
    throw;
  }
  knob.Font = savedFont;
}

// Rotator controls use the Rotator descriptor; every other type uses Knob.
void ZTexturedStyle::GetKnobMinimalClientAreaSize(ZKnob& knob, int& x, int& y) {
  (knob.ControlType == ZControlType::Rotator ? Rotator : Knob).GetKnobMinimalClientAreaSize(knob, x, y);
}

// --- Trackers and progress bars ----------------------------------------------------------

void ZTexturedStyle::TrackerDescriptor::GetValuePositionRange(ZControl& control, ZRectT<int>& rect,
                                                              ZVector2DT<int>& pointerSize, ZRectT<int>& buttonArea,
                                                              int& position0, int& position1, char withValueButton) {
  buttonArea = ZRectT<int>(0, 0, -1, -1);
  // A vertical button takes the bottom h rows, where h is at least ConvertStandardY(16), or 16
  // without a style. A horizontal button is placed only if 1.3 × its width fits the rect: width
  // 100 with button 80 gives 104, so no button; button 70 gives 91, so it takes the right 70
  // columns.
  if (withValueButton && EnableValueButton) {
    const PainterLoadingDefaults& button = ZValNormal(ValueButton).PainterDefaults;
    if (Vertical) {
      ZStyle* style = control.GetWindowStyle();
      const int h = std::max(style ? style->ConvertStandardY(16) : 16, button.Height);
      buttonArea = rect;
      buttonArea.top = ZValSum(int64(rect.bottom) - h);
      rect.bottom = ZValSum(int64(buttonArea.top) - 1);
    } else if (!(double(button.Width) * 1.3 > double(rect.right) - rect.left + 1)) {
      buttonArea = rect;
      buttonArea.left = ZValSum(int64(rect.right) - button.Width);
      rect.right = ZValSum(int64(buttonArea.left) - 1);
    }
  }

  // These are references into rect, so the border inset changes the caller's rect too.
  int& first = Vertical ? rect.top : rect.left;
  int& last = Vertical ? rect.bottom : rect.right;
  first = ZValSum(int64(first) + BorderSize);
  last = ZValSum(int64(last) - BorderSize);
  // Vertical tracks grow upwards: ratio 0 at the bottom.
  int64 p0 = Vertical ? last : first, p1 = Vertical ? first : last;
  // Vertical positions move inwards by decreasing y, because p0 sits at the bottom.
  const int64 inwards = Vertical ? -1 : 1;

  pointerSize = ZVector2DT<int>(0, 0);
  if (EnablePointer) {
    const PainterLoadingDefaults& p = ZValNormal(Pointer).PainterDefaults;
    int64 w = p.Width, h = p.Height;
    // A pointer without size stays without: scaling it would divide by 0.
    if (w <= 0 || h <= 0) w = h = 0;
    if (Vertical) {
      const int64 tw = int64(rect.right) - rect.left + 1;
      if (w > 0 && ResizePointerX && w < tw) {
        // The proportional height is (h·tw + tw − 1) / w: w = 10, h = 6, tw = 20 gives 139 / 10 =
        // 13.
        if (ResizePointerY) h = (h * tw + tw - 1) / w;
        w = tw;
      }
      // Both ends are pulled in by half the pointer length, so a pointer at ratio 0 or 1 stays
      // inside the track.
      p0 -= h / 2;
      p1 += h / 2;
    } else {
      const int64 th = int64(rect.bottom) - rect.top + 1;
      if (h > 0 && ResizePointerY && h < th) {
        if (ResizePointerX) w = (w * th + th - 1) / h;
        h = th;
      }
      p0 += w / 2;
      p1 -= w / 2;
    }
    // Both sides are capped so they fit an int.
    pointerSize = ZVector2DT<int>(int(std::min<int64>(w, 1073741823)), int(std::min<int64>(h, 1073741823)));
  }

  // Example: horizontal rect 0 ... 199, BorderSize 2, pointer width 10, ValueBorderSize 1 gives 2
  // → 7 → 8 and 197 → 192 → 191.
  p0 += inwards * ValueBorderSize;
  p1 -= inwards * ValueBorderSize;
  position0 = ZValSum(p0);
  position1 = ZValSum(p1);
}

char ZTexturedStyle::TrackerDescriptor::Paint(ZControl& control, ZDrawer& drawer, double value1, double value2,
                                              ZRectT<int> rect, ZControlState::Set state, char withValueButton) {
  // A value equal to None leaves that end of the span at the rect's edge.
  constexpr double None = 1.7e308;
  ZVector2DT<int> pointer;
  ZRectT<int> button;
  int p0 = 0, p1 = 0;
  {
    // Every piece narrows the clip; the guard gives the caller's back.
    ZClipRect saved(drawer, drawer.GetClipRect(), 0);
    GetValuePositionRange(control, rect, pointer, button, p0, p1, withValueButton);
    if (!ZValEmpty(button)) ValueButton.Paint(control, drawer, button, state, 1);

    // For a vertical track p1 < p0, so n is negative and higher ratios move up. With p0 = 8, p1 =
    // 191, n = 182, value 0.5 lands at 8 + 91 = 99.
    const int n = ZValSum(int64(p1) - p0 - 1);
    int start = Vertical ? rect.top : rect.left, end = Vertical ? rect.bottom : rect.right;
    if (Vertical) {
      // On a vertical track value1 sets the lower edge of the span (larger y) and value2 the upper
      // edge.
      if (value1 != None) end = ZValTrackPosition(p0, n, value1);
      if (value2 != None) start = ZValTrackPosition(p0, n, value2);
    } else {
      if (value1 != None) start = ZValTrackPosition(p0, n, value1);
      if (value2 != None) end = ZValTrackPosition(p0, n, value2);
    }

    // The rect is narrowed across the track to the image thickness, centred. Rows 0 ... 19 with
    // thickness 8 give 6 ... 13.
    if (EnablePointer && !ResizePointerY) {
      Painter& image = ZValNormal(Image);
      const int thickness = Vertical || image.ValueSource ? image.PainterDefaults.Width : image.PainterDefaults.Height;
      int& a = Vertical ? rect.left : rect.top;
      int& b = Vertical ? rect.right : rect.bottom;
      a = ZValSum((int64(a) + b + 1 - thickness) / 2);
      b = ZValSum(int64(a) + thickness - 1);
    }

    const ZRectT<int> clip = saved.Saved;
    // A piece from first to last along the track.
    const auto piece = [&](ControlPainter& painter, int64 first, int64 last) {
      if (last < first) return;
      const ZRectT<int> r = Vertical ? ZValRect(clip.left, first, clip.right, last)
                                     : ZValRect(first, clip.top, last, clip.bottom);
      ZClipRect limited(drawer, r, 1);
      // Each piece paints the painter over the whole rect, clipped to its span, so the slices of
      // the image line up with each other.
      if (!limited.Empty) painter.Paint(control, drawer, rect, state, 1);
    };
    // In overlay mode the full image is drawn under the selector. Otherwise the image is drawn
    // only outside the span and the selector inside it, so nothing is painted twice.
    if (SelectorOverlay) {
      Image.Paint(control, drawer, rect, state, 1);
      piece(Selector, start, end);
    } else if (Vertical) {
      piece(Image, int64(end) + 1, rect.bottom);
      piece(Image, rect.top, int64(start) - 1);
      piece(Selector, start, end);
    } else {
      piece(Image, rect.left, int64(start) - 1);
      piece(Image, int64(end) + 1, rect.right);
      piece(Selector, start, end);
    }

    // Progress bars and trackers without a pointer return 1 before the control's own painting and
    // the pointers; the other paths return 0.
    if (!EnablePointer || control.ControlType == ZControlType::ProgressBar || dynamic_cast<ZProgressBar*>(&control))
      return 1;
    // The control paints itself between the track and the pointers, so the pointers end up on top.
    control.Paint(drawer);

    // value2 is the span's end (horizontal) or start (vertical); value1 the other.
    auto* valued = dynamic_cast<ZControlValue*>(&control);
    const int at2 = Vertical ? start : end, at1 = Vertical ? end : start;
    const auto paintPointer = [&](int along) {
      if (pointer.x <= 0 || pointer.y <= 0) return;
      const int64 left = Vertical ? (int64(rect.left) + rect.right + 1 - pointer.x) / 2 : int64(along) - pointer.x / 2;
      const int64 top = Vertical ? int64(along) - pointer.y / 2 : (int64(rect.top) + rect.bottom + 1 - pointer.y) / 2;
      Pointer.Paint(control, drawer, ZValRect(left, top, left + pointer.x - 1, top + pointer.y - 1), state, 1);
    };
    // The pointer for Value goes at at2 and the pointer for MaxValue at at1; each is drawn only if
    // that value exists.
    if (valued && valued->Value) paintPointer(at2);
    if (valued && valued->MaxValue) paintPointer(at1);
  }
  return 0;
}

namespace {

// The tracker's show-value-button flag: the value controls' style-descriptor
// flag.
char ZValShowsValueButton(ZControlValue& control) {
  // Yields 1 only when the StyleDescriptor flag is set.
  return (control.ValueFlags & ZControlValue::StyleDescriptor) ? 1 : 0;
}

ZRectT<int> ZValWhole(ZControl& control) {
  const ZVector2DT<int> size = control.GetEffectiveSize();
  return ZRectT<int>(0, 0, size.x - 1, size.y - 1);
}

// The whole position range is computed just for its button area; the other outputs are discarded.
ZRectT<int> ZValButtonArea(ZTexturedStyle::TrackerDescriptor& descriptor, ZControlValue& control) {
  ZRectT<int> rect = ZValWhole(control), button;
  ZVector2DT<int> pointer;
  int p0 = 0, p1 = 0;
  descriptor.GetValuePositionRange(control, rect, pointer, button, p0, p1, ZValShowsValueButton(control));
  return button;
}

}  // namespace

// The ratio is (position − p0) / (p1 − p0): p0 = 8, p1 = 191, position 99 gives 91/183 ≈ 0.497.
// Whenever p1 is not above p0, the result is 0.
double ZTexturedStyle::GetTrackerRatio(ZTracker& tracker, int position) {
  ZRectT<int> rect = ZValWhole(tracker), button;
  ZVector2DT<int> pointer;
  int p0 = 0, p1 = 0;
  Tracker.GetValuePositionRange(tracker, rect, pointer, button, p0, p1, ZValShowsValueButton(tracker));
  // A track without length has no ratio to give.
  if (p1 <= p0) return 0;
  return (double(position) - p0) / (double(p1) - p0);
}

ZRectT<int> ZTexturedStyle::GetTrackerButtonArea(ZTracker& tracker) { return ZValButtonArea(Tracker, tracker); }

ZRectT<int> ZTexturedStyle::GetVTrackerButtonArea(ZVTracker& tracker) { return ZValButtonArea(VTracker, tracker); }

// --- Scroll bars -------------------------------------------------------------------------

int ZTexturedStyle::GetScrollBarArrowSize(ZScrollBar& bar) {
  // Horizontal bars use the x of their arrow size, vertical bars the y.
  return bar.IsHorizontal() ? HScrollBar.ArrowSize.x : VScrollBar.ArrowSize.y;
}

namespace {

// The locator where painting puts it, so the mouse meets what is shown
// even before the first paint.
int ZValPlaceLocator(ZTexturedStyle& style, ZScrollBar& bar) {
  // The locator is computed from the arrow size and the minimal locator length along the bar's
  // axis.
  const int arrow = style.GetScrollBarArrowSize(bar);
  bar.CalculateLocatorPosition(arrow, bar.IsHorizontal() ? style.HScrollBar.MinimalLocatorSize.x
                                                         : style.VScrollBar.MinimalLocatorSize.y);
  return arrow;
}

}  // namespace

int ZTexturedStyle::ProcessScrollBarMouseEvent(ZScrollBar& bar, const ZSystemEventParams& event) {
  // The locator is placed before the default handling runs, so hit tests use the painted layout.
  return bar.DefaultProcessScrollBarMouseEvent(ZValPlaceLocator(*this, bar), event);
}

int ZTexturedStyle::GetScrollBarCursor(ZScrollBar& bar, const ZVector2DT<int>& position, ZCursor** cursor) {
  // The locator is placed the same way before the default cursor lookup runs.
  return bar.DefaultGetScrollBarCursor(ZValPlaceLocator(*this, bar), position, cursor);
}
