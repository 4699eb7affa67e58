/*
 * Paints a tuner display that shows either every string of the polyphonic tuner at once or the
 * single note of the mono tuner, switched off to a faded "Disabled" label. Paint picks the display
 * through ShowsPolyphonicDisplay on each repaint. PaintPolyphonic splits the client area into one
 * cell per string that has a note and draws a coloured deviation bar beside each label. PaintMono
 * reads the mono tuner's state and draws a meter with a needle, the note in a deviation colour,
 * the cents and the frequency. When ScalableFonts is set, the member fonts are loaded again on
 * every paint, sized from the current client area.
 */
#include "gui/controls/ZPolyTunerView.h"

#include <algorithm>
#include <cmath>

#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "graphics/ZDrawer.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Flat, in-tune and sharp colours of the mono display; the note colour blends between them.
const ZColor TunerFlat(127, 64, 64, 255);
const ZColor TunerInTune(63, 127, 75, 255);
const ZColor TunerSharp(63, 100, 127, 255);

const ZSet<char> TunerCentred(char(25));

// Replaces the alpha outright; values above 255 are cut to their low 8 bits.
ZColor TunerAlpha(ZColor c, int alpha) {
  c.A = uint8(alpha);
  return c;
}

// The shape colour with its alpha scaled by share / 256.
ZColor TunerFaded(ZColor c, int share) { return TunerAlpha(c, ((c.A + 1) * share) >> 8); }

int TunerRound(double v) { return int(std::nearbyint(v)); }

}  // namespace

ZPolyTunerView::ZPolyTunerView(ZControl& parent, const ZStringT<60>& id, ZPolyTuner* poly, ZTuner* mono)
    : ZControl(parent, id), MonoTuner(mono), PolyTuner(poly) {
  ControlType = ZControlType::Display;
  MinClientSize = ZVector2DT<int>(300, 100);
  Font = ZStdFont::Large1;
}

// Fills the caller's font object; a load that throws, or one that leaves no processor, yields
// fallback, which may itself be null.
ZFont* ZPolyTunerView::LoadScalable(ZFont& font, double width, double height, ZFont* fallback) {
  ZFontStyle style;
  style.Family = ZStringT<60>("Roboto");
  style.AcceptOtherStyle = 1;
  style.Width = width;
  style.Height = height;
  try {
    font.Load(style);
  } catch (ZException&) {
    return fallback;
  }
  return font.Processor ? &font : fallback;
}

// In automatic mode with a mono tuner, five or more found strings that have a note switch to the
// polyphonic display; with four found, the mono display stays.
bool ZPolyTunerView::ShowsPolyphonicDisplay() const {
  if (!PolyTuner || (Flags & PolyOff)) return false;
  if (!(Flags & Automatic) || !MonoTuner) return true;
  int found = 0;
  for (int s = 0; s < ZPolyTuner::StringCount; ++s)
    if (PolyTuner->Notes[s] >= 0 && PolyTuner->IsFound(s)) ++found;
  return found >= 5;
}

void ZPolyTunerView::Paint(ZDrawer& drawer) {
  if (!(Flags & On)) {
    if (ZFont* font = drawer.GetFont(ZStdFont::Normal))
      drawer.AlignedTextOut(*font, ClientRect, ZStringT<60>("Disabled"), TunerCentred,
                            TunerFaded(drawer.GetColor(ZStdColor::Shape), 80), ZColorOp::AlphaBlend);
    return;
  }
  if (ShowsPolyphonicDisplay())
    PaintPolyphonic(drawer);
  else if (MonoTuner)
    PaintMono(drawer);
}

void ZPolyTunerView::PaintPolyphonic(ZDrawer& drawer) {
  const int x0 = ClientRect.left, y0 = ClientRect.top, x1 = ClientRect.right, y1 = ClientRect.bottom;
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  int n = 0;
  for (int s = 0; s < ZPolyTuner::StringCount; ++s)
    if (PolyTuner->Notes[s] >= 0) ++n;
  // No string has a note, so nothing is drawn at all, not even labels.
  if (n == 0) return;
  const bool columns = Flags & Columns;
  ZFont* font = GetFontObject();
  if (Flags & ScalableFonts) {
    ZFont* scaled = columns ? LoadScalable(StringFont, -(w / n), 0, font)
                            : LoadScalable(StringFont, 0, -std::nearbyint((h / n) * 0.8), font);
    if (scaled == &StringFont) StringFont.VerticalShift = 2;
    font = scaled;
  }
  if (!font) return;
  // Room kept clear around the label's centre so bars start beside it: 1.5 line heights across
  // columns, the width of "XX" along rows.
  const int extent = columns ? (font->Processor ? font->Processor->LineHeight * 3 / 2 : 0)
                             : font->GetTextWidth(ZStringT<60>("XX"));
  ZStyle* style = GetWindowStyle();
  const int gap = style ? style->ConvertStandardX(2) : 2;
  const ZColor shape = drawer.GetColor(ZStdColor::Shape);

  // Each cell takes span / remaining, so the remainder goes to the later cells: w = 302 and n = 4
  // give 75, 75, 76, 76, summing exactly to 302.
  int span = columns ? w : h, remaining = n;
  int left = x0, bottom = y1;
  for (int s = 0; s < ZPolyTuner::StringCount; ++s) {
    const int note = PolyTuner->Notes[s];
    if (note < 0) continue;
    const int cell = span / remaining;
    span -= cell;
    --remaining;
    ZRectT<int> r;
    if (columns) {
      r = ZRectT<int>(left + gap, y0, left + cell - gap, y1);
      left += cell;
    } else {
      r = ZRectT<int>(x0, bottom - cell + gap, x1, bottom - gap);
      bottom -= cell;
    }
    const ZStringT<60> label = ZNoteToString(note);
    // A string that is not found gets a faint label and no bar.
    if (!PolyTuner->IsFound(s)) {
      drawer.AlignedTextOut(*font, r, label, TunerCentred, TunerFaded(shape, 30), ZColorOp::AlphaBlend);
      continue;
    }
    // Empty slots keep their hue: a string's colour follows its slot.
    const ZColor c = drawer.AdjustColor(ZWindows::GetColorList(s, 128, 128));
    const double d = PolyTuner->GetDeviation(s);
    // Deviations under 0.01 draw no bar; v reaches full length at |d| = 0.25, so d = 0.1 fills 40%
    // of the bar's space.
    if (std::fabs(d) >= 0.01) {
      const double v = std::clamp(4.0 * d, -1.0, 1.0);
      // Bars grow from beside the label towards the edge, reaching it at
      // |v| = 1.
      if (columns) {
        if (v >= 0) {
          // In columns sharp bars grow upward from just above the label: with top 0, bottom 199
          // and extent 30, mid is 84, and v = 0.5 gives 42 rows, 43 to 84.
          const int mid = (r.top + r.bottom - extent) / 2;
          const int length = TunerRound(v * (mid - r.top + 1));
          if (length > 0) drawer.FillRectangle(ZRectT<int>(r.left, mid - length + 1, r.right, mid), c, ZColorOp::AlphaBlend);
        } else {
          // Flat bars start just below the label and grow downward.
          const int mid = (r.top + r.bottom + extent) / 2;
          const int length = TunerRound(-v * (r.bottom - mid + 1));
          if (length > 0) drawer.FillRectangle(ZRectT<int>(r.left, mid, r.right, mid + length - 1), c, ZColorOp::AlphaBlend);
        }
      } else {
        // In rows sharp bars grow to the right and flat bars to the left.
        if (v >= 0) {
          const int mid = (r.left + r.right + extent) / 2;
          const int length = TunerRound(v * (r.right - mid + 1));
          if (length > 0) drawer.FillRectangle(ZRectT<int>(mid, r.top, mid + length - 1, r.bottom), c, ZColorOp::AlphaBlend);
        } else {
          const int mid = (r.left + r.right - extent) / 2;
          const int length = TunerRound(-v * (mid - r.left + 1));
          if (length > 0) drawer.FillRectangle(ZRectT<int>(mid - length + 1, r.top, mid, r.bottom), c, ZColorOp::AlphaBlend);
        }
      }
    }
    // The label is drawn after the bar, so it lies on top of it.
    drawer.AlignedTextOut(*font, r, label, TunerCentred, c, ZColorOp::AlphaBlend);
  }
}

void ZPolyTunerView::PaintMono(ZDrawer& drawer) {
  double f = 0, dev = 0;
  ZStringT<60> note;
  // A false state from the tuner leaves the area unpainted.
  if (!MonoTuner->GetState(f, dev, note)) return;
  const int x0 = ClientRect.left, y0 = ClientRect.top, x1 = ClientRect.right, y1 = ClientRect.bottom;
  const int w = x1 - x0 + 1;
  ZFont* noteFont = drawer.GetFont(ZStdFont::Large4);
  ZFont* detailFont = drawer.GetFont(ZStdFont::Large3);
  if (Flags & ScalableFonts) {
    noteFont = LoadScalable(MonoNoteFont, -(w / 4), 0, noteFont);
    detailFont = LoadScalable(MonoDetailFont, -(w / 8), 0, detailFont);
  }
  if (!noteFont || !detailFont) return;
  const int ym = (y0 + y1) / 2, xm = (x0 + x1) / 2;
  // Half-width of the needle, never below one pixel.
  const int l = std::max(drawer.ConvertStandardX(5), 1);
  // Alpha of the tinted cents and frequency boxes: dev = 0.1 gives 100, and the value is capped at
  // 255 from dev = 0.255 on.
  const int k1 = std::clamp(TunerRound(1000.0 * dev), -255, 255);

  // The meter: a bar from the needle by the deviation, then the needle.
  drawer.Rectangle(ZRectT<int>(x0, ym, x1, y1), ZColor(0, 0, 0, 100), ZColorOp::AlphaBlend);
  // Bar length in pixels beside the needle: with w = 300 and l = 5, dev = 0.1 gives 29. The bar
  // takes the flat or sharp colour only beyond ±0.02.
  const int o = TunerRound((w - 2 * l) * dev);
  if (o != 0) {
    const ZColor bar = TunerAlpha(dev < -0.02 ? TunerFlat : (dev > 0.02 ? TunerSharp : TunerInTune), 240);
    const ZRectT<int> r = o > 0 ? ZRectT<int>(xm + l, ym, xm + l + o - 1, y1) : ZRectT<int>(xm - l + o + 1, ym, xm - l, y1);
    drawer.FillRectangle(r, bar, ZColorOp::AlphaBlend);
  }
  // The needle is filled after the bar so it covers the bar's inner end.
  drawer.FillRectangle(ZRectT<int>(xm - l + 1, ym, xm + l - 1, y1), ZColor(0, 0, 0, 255), ZColorOp::AlphaBlend);

  // Green in tune, blending towards red (flat) or blue (sharp).
  const ZColor base = dev >= 0 ? TunerSharp : TunerFlat;
  // Blend weight: |dev| = 0.0625 gives 128, an even mix; from 0.125 on, t is 255 and the pure flat
  // or sharp colour stays.
  const int t = TunerRound(std::min(std::fabs(dev) * 8.0, 1.0) * 255.0);
  ZColor noteColour = base;
  if (t == 0) {
    noteColour = TunerInTune;
  } else if (t < 255) {
    const auto mix = [t](int a, int b) { return uint8((a * t + b * (255 - t)) >> 8); };
    noteColour = ZColor(mix(base.R, TunerInTune.R), mix(base.G, TunerInTune.G), mix(base.B, TunerInTune.B), mix(base.A, TunerInTune.A));
  }

  // The cents count is dev times 100, rounded. Zero reads "ok"; dev = -0.034 reads "-3".
  const int cents = TunerRound(dev * 100.0);
  ZStringT<60> centsText("ok");
  if (cents != 0) {
    centsText = ZStringT<60>(cents > 0 ? "+" : "-");
    ZStringT<60> number;
    number.InitializeInt(std::abs(cents));
    centsText << number;
  }
  const ZStringT<60> frequencyText = ZStringFormatter("{0.1} Hz").arg(f).GetString();
  const ZColor shape = drawer.GetColor(ZStdColor::Shape);

  const int limit = (2 * w) / 5;
  // When the note or the frequency is too wide for two fifths of the width, only the note and
  // cents are drawn, each in half of the top area.
  if (noteFont->GetTextWidth(note) > limit || detailFont->GetTextWidth(frequencyText) >= limit) {
    drawer.AlignedTextOut(*noteFont, ZRectT<int>(x0, y0, xm, ym), note, TunerCentred, noteColour, ZColorOp::AlphaBlend);
    drawer.AlignedTextOut(*noteFont, ZRectT<int>(xm, y0, x1, ym), centsText, TunerCentred, noteColour, ZColorOp::AlphaBlend);
    return;
  }
  // The normal layout puts the note across the top half, the cents in the left third and the
  // frequency in the right third. A third is tinted flat or sharp only when the cents are nonzero.
  const int third = w / 3;
  const ZRectT<int> leftThird(x0, y0, x0 + third - 1, ym), rightThird(x1 - third + 1, y0, x1, ym);
  drawer.AlignedTextOut(*noteFont, ZRectT<int>(x0, y0, x1, ym), note, TunerCentred, noteColour, ZColorOp::AlphaBlend);
  if (cents < 0) drawer.FillRectangle(leftThird, TunerAlpha(TunerFlat, std::max(-k1, 0)), ZColorOp::AlphaBlend);
  drawer.AlignedTextOut(*detailFont, leftThird, centsText, TunerCentred, shape, ZColorOp::AlphaBlend);
  if (cents > 0) drawer.FillRectangle(rightThird, TunerAlpha(TunerSharp, std::max(k1, 0)), ZColorOp::AlphaBlend);
  drawer.AlignedTextOut(*detailFont, rightThird, frequencyText, ZSet<char>(char(9)), shape, ZColorOp::AlphaBlend);
}

// With ClickToggles set, a left press or double click flips On, repaints and is consumed without
// reaching the base control.
int ZPolyTunerView::Event(const ZSystemEventParams& event) {
  if ((Flags & ClickToggles) &&
      (event.type == ZSystemEventParams::LeftButtonDown || event.type == ZSystemEventParams::LeftDoubleClick)) {
    Flags ^= On;
    Invalidate();
    return 1;
  }
  return ZControl::Event(event);
}
