#pragma once
// ZPolyTunerView: the display of a polyphonic and a monophonic tuner. The
// polyphonic display shows every string's deviation at once, the mono
// display the note, cents and frequency of the mono tuner; in automatic
// mode the mono display stands in until five strings are found.
//
// User-interface thread. The tuners belong to the owner and are fed on the
// audio thread; painting reads the mono tuner under its lock and the
// polyphonic tuner's results without one (a torn frame shows for one
// repaint at most).
//
// Header only: zgui sits below the DSP library and does not link it, so
// the view is compiled where the tuners are (the editor, the tests).
#include <algorithm>
#include <cmath>

#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "dsp/ZPolyTuner.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"
#include "gui/ZControl.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZWindowsModule.h"

class ZPolyTunerView : public ZControl {
public:
  // Bits of Flags.
  enum : uint8 {
    // Strings side by side; clear: in rows from the bottom up.
    Columns = 0x01,
    // "Roboto" sized from the control instead of the standard fonts.
    ScalableFonts = 0x02,
    // A left click switches the view on and off.
    ClickToggles = 0x04,
    On = 0x08,
    // The mono display unless at least five strings are found.
    Automatic = 0x10,
    // Mono display only; the owner does not feed the polyphonic tuner.
    PolyOff = 0x20,
  };

  static_assert(On == ZTunerProcessors::ViewOn && PolyOff == ZTunerProcessors::ViewPolyOff);

  // A setting of the view that every write also hands to the feed when the
  // view shows tuners a plug-in feeds (Follow runs on the writer's thread).
  template <class T, void (ZTunerProcessors::*Follow)(T)>
  class FedValue {
  public:
    explicit FedValue(T value) : mValue(value) {}
    FedValue(const FedValue&) = delete;
    FedValue& operator=(const FedValue&) = delete;
    operator T() const { return mValue; }
    FedValue& operator=(T value) {
      mValue = value;
      if (mFeed) (mFeed->*Follow)(value);
      return *this;
    }
    FedValue& operator^=(T bits) { return *this = T(mValue ^ bits); }
    // The feed to keep in step (borrowed; null for none); it takes the
    // current value at once.
    void SetFeed(ZTunerProcessors* feed) {
      mFeed = feed;
      if (feed) (feed->*Follow)(mValue);
    }

  private:
    T mValue;
    ZTunerProcessors* mFeed = nullptr;
  };
  // The flag byte: switching the view off or to mono stops the feed on the
  // next block.
  using FlagsValue = FedValue<uint8, &ZTunerProcessors::FollowView>;
  // The reference pitch, Hz: the feed's next set-up tunes both tuners to it.
  using ReferenceValue = FedValue<double, &ZTunerProcessors::FollowReference>;

  // Either tuner may be null.
  ZPolyTunerView(ZControl& parent, const ZStringT<60>& id, ZPolyTuner* poly, ZTuner* mono);

  void Paint(ZDrawer& drawer) override;
  // With ClickToggles, a left press or double click switches On.
  int Event(const ZSystemEventParams& event) override;

  // Whether Paint shows the polyphonic display now.
  bool ShowsPolyphonicDisplay() const;

  ZTuner* MonoTuner;
  ZPolyTuner* PolyTuner;
  ZFont MonoNoteFont;
  ZFont MonoDetailFont;
  ZFont StringFont;
  // The frequency of MIDI note 69; the owner's set-up copies it into both
  // tuners.
  ReferenceValue ReferencePitch{440.0};
  FlagsValue Flags{Columns | On | Automatic};

private:
  void PaintPolyphonic(ZDrawer& drawer);
  void PaintMono(ZDrawer& drawer);
  // The font loaded as "Roboto" at the pixel size (a negative width or
  // height), or fallback when it cannot be loaded.
  static ZFont* LoadScalable(ZFont& font, double width, double height, ZFont* fallback);

  static constexpr ZColor FlatColour{127, 64, 64, 255};
  static constexpr ZColor InTuneColour{63, 127, 75, 255};
  static constexpr ZColor SharpColour{63, 100, 127, 255};
  static ZSet<char> Centred() { return ZSet<char>(char(25)); }
  static ZColor AtAlpha(ZColor c, int alpha) {
    c.A = uint8(alpha);
    return c;
  }
  // The colour with its alpha scaled by share / 256.
  static ZColor Faded(ZColor c, int share) { return AtAlpha(c, ((c.A + 1) * share) >> 8); }
  static int RoundToInt(double v) { return int(std::nearbyint(v)); }
};

inline ZPolyTunerView::ZPolyTunerView(ZControl& parent, const ZStringT<60>& id, ZPolyTuner* poly, ZTuner* mono)
    : ZControl(parent, id), MonoTuner(mono), PolyTuner(poly) {
  ControlType = ZControlType::Display;
  MinClientSize = ZVector2DT<int>(300, 100);
  Font = ZStdFont::Large1;
}

inline ZFont* ZPolyTunerView::LoadScalable(ZFont& font, double width, double height, ZFont* fallback) {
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

inline bool ZPolyTunerView::ShowsPolyphonicDisplay() const {
  if (!PolyTuner || (Flags & PolyOff)) return false;
  if (!(Flags & Automatic) || !MonoTuner) return true;
  int found = 0;
  for (int s = 0; s < ZPolyTuner::StringCount; ++s)
    if (PolyTuner->Notes[s] >= 0 && PolyTuner->IsFound(s)) ++found;
  return found >= 5;
}

inline void ZPolyTunerView::Paint(ZDrawer& drawer) {
  if (!(Flags & On)) {
    if (ZFont* font = drawer.GetFont(ZStdFont::Normal))
      drawer.AlignedTextOut(*font, ClientRect, ZStringT<60>("Disabled"), Centred(),
                            Faded(drawer.GetColor(ZStdColor::Shape), 80), ZColorOp::AlphaBlend);
    return;
  }
  if (ShowsPolyphonicDisplay())
    PaintPolyphonic(drawer);
  else if (MonoTuner)
    PaintMono(drawer);
}

inline void ZPolyTunerView::PaintPolyphonic(ZDrawer& drawer) {
  const int x0 = ClientRect.left, y0 = ClientRect.top, x1 = ClientRect.right, y1 = ClientRect.bottom;
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  int n = 0;
  for (int s = 0; s < ZPolyTuner::StringCount; ++s)
    if (PolyTuner->Notes[s] >= 0) ++n;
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
  const int extent = columns ? (font->Processor ? font->Processor->LineHeight * 3 / 2 : 0)
                             : font->GetTextWidth(ZStringT<60>("XX"));
  ZStyle* style = GetWindowStyle();
  const int gap = style ? style->ConvertStandardX(2) : 2;
  const ZColor shape = drawer.GetColor(ZStdColor::Shape);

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
    if (!PolyTuner->IsFound(s)) {
      drawer.AlignedTextOut(*font, r, label, Centred(), Faded(shape, 30), ZColorOp::AlphaBlend);
      continue;
    }
    // Empty slots keep their hue: a string's colour follows its slot.
    const ZColor c = drawer.AdjustColor(ZWindows::GetColorList(s, 128, 128));
    const double d = PolyTuner->GetDeviation(s);
    if (std::fabs(d) >= 0.01) {
      const double v = std::clamp(4.0 * d, -1.0, 1.0);
      // Bars grow from beside the label towards the edge, reaching it at
      // |v| = 1.
      if (columns) {
        if (v >= 0) {
          const int mid = (r.top + r.bottom - extent) / 2;
          const int length = RoundToInt(v * (mid - r.top + 1));
          if (length > 0) drawer.FillRectangle(ZRectT<int>(r.left, mid - length + 1, r.right, mid), c, ZColorOp::AlphaBlend);
        } else {
          const int mid = (r.top + r.bottom + extent) / 2;
          const int length = RoundToInt(-v * (r.bottom - mid + 1));
          if (length > 0) drawer.FillRectangle(ZRectT<int>(r.left, mid, r.right, mid + length - 1), c, ZColorOp::AlphaBlend);
        }
      } else {
        if (v >= 0) {
          const int mid = (r.left + r.right + extent) / 2;
          const int length = RoundToInt(v * (r.right - mid + 1));
          if (length > 0) drawer.FillRectangle(ZRectT<int>(mid, r.top, mid + length - 1, r.bottom), c, ZColorOp::AlphaBlend);
        } else {
          const int mid = (r.left + r.right - extent) / 2;
          const int length = RoundToInt(-v * (mid - r.left + 1));
          if (length > 0) drawer.FillRectangle(ZRectT<int>(mid - length + 1, r.top, mid, r.bottom), c, ZColorOp::AlphaBlend);
        }
      }
    }
    drawer.AlignedTextOut(*font, r, label, Centred(), c, ZColorOp::AlphaBlend);
  }
}

inline void ZPolyTunerView::PaintMono(ZDrawer& drawer) {
  double f = 0, dev = 0;
  ZStringT<60> note;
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
  const int l = std::max(drawer.ConvertStandardX(5), 1);
  const int k1 = std::clamp(RoundToInt(1000.0 * dev), -255, 255);

  // The meter: a bar from the needle by the deviation, then the needle.
  drawer.Rectangle(ZRectT<int>(x0, ym, x1, y1), ZColor(0, 0, 0, 100), ZColorOp::AlphaBlend);
  const int o = RoundToInt((w - 2 * l) * dev);
  if (o != 0) {
    const ZColor bar = AtAlpha(dev < -0.02 ? FlatColour : (dev > 0.02 ? SharpColour : InTuneColour), 240);
    const ZRectT<int> r = o > 0 ? ZRectT<int>(xm + l, ym, xm + l + o - 1, y1) : ZRectT<int>(xm - l + o + 1, ym, xm - l, y1);
    drawer.FillRectangle(r, bar, ZColorOp::AlphaBlend);
  }
  drawer.FillRectangle(ZRectT<int>(xm - l + 1, ym, xm + l - 1, y1), ZColor(0, 0, 0, 255), ZColorOp::AlphaBlend);

  // Green in tune, blending towards red (flat) or blue (sharp).
  const ZColor base = dev >= 0 ? SharpColour : FlatColour;
  const int t = RoundToInt(std::min(std::fabs(dev) * 8.0, 1.0) * 255.0);
  ZColor noteColour = base;
  if (t == 0) {
    noteColour = InTuneColour;
  } else if (t < 255) {
    const auto mix = [t](int a, int b) { return uint8((a * t + b * (255 - t)) >> 8); };
    noteColour = ZColor(mix(base.R, InTuneColour.R), mix(base.G, InTuneColour.G), mix(base.B, InTuneColour.B), mix(base.A, InTuneColour.A));
  }

  const int cents = RoundToInt(dev * 100.0);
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
  if (noteFont->GetTextWidth(note) > limit || detailFont->GetTextWidth(frequencyText) >= limit) {
    drawer.AlignedTextOut(*noteFont, ZRectT<int>(x0, y0, xm, ym), note, Centred(), noteColour, ZColorOp::AlphaBlend);
    drawer.AlignedTextOut(*noteFont, ZRectT<int>(xm, y0, x1, ym), centsText, Centred(), noteColour, ZColorOp::AlphaBlend);
    return;
  }
  const int third = w / 3;
  const ZRectT<int> leftThird(x0, y0, x0 + third - 1, ym), rightThird(x1 - third + 1, y0, x1, ym);
  drawer.AlignedTextOut(*noteFont, ZRectT<int>(x0, y0, x1, ym), note, Centred(), noteColour, ZColorOp::AlphaBlend);
  if (cents < 0) drawer.FillRectangle(leftThird, AtAlpha(FlatColour, std::max(-k1, 0)), ZColorOp::AlphaBlend);
  drawer.AlignedTextOut(*detailFont, leftThird, centsText, Centred(), shape, ZColorOp::AlphaBlend);
  if (cents > 0) drawer.FillRectangle(rightThird, AtAlpha(SharpColour, std::max(k1, 0)), ZColorOp::AlphaBlend);
  drawer.AlignedTextOut(*detailFont, rightThird, frequencyText, ZSet<char>(char(9)), shape, ZColorOp::AlphaBlend);
}

inline int ZPolyTunerView::Event(const ZSystemEventParams& event) {
  if ((Flags & ClickToggles) &&
      (event.type == ZSystemEventParams::LeftButtonDown || event.type == ZSystemEventParams::LeftDoubleClick)) {
    Flags ^= On;
    Invalidate();
    return 1;
  }
  return ZControl::Event(event);
}
