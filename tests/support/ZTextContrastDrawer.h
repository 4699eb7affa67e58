#pragma once
// The software drawer that also notes, for every text it draws, how well
// it reads: at each fully inked pixel the WCAG contrast ratio of the colour
// it took against the colour it had before the text (and its shadow) went
// down. A text counts by its worst fifth (the 20th percentile), so a text
// half over a fill and half beside it cannot hide an unreadable half
// behind the other. A text's shadow (the same text one pixel down and
// right, drawn just before it) is not a text of its own.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"

// WCAG 2 relative luminance of an sRGB colour, alpha ignored.
inline double ZRelativeLuminance(ZColor c) {
  auto channel = [](uint8 v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.R) + 0.7152 * channel(c.G) + 0.0722 * channel(c.B);
}

inline double ZContrastRatio(ZColor a, ZColor b) {
  const double la = ZRelativeLuminance(a), lb = ZRelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ZTextContrastDrawer : public ZDrawerToZBitmap {
public:
  struct Text {
    std::string String;
    ZRectT<int> Rect;   // the layout rectangle, frame pixels
    ZRectT<int> Ink;    // the inked pixels' bounds
    ZColor Foreground;  // at the pixel of the noted contrast, as drawn
    ZColor Background;  // the same pixel before
    double Contrast = 0;
  };

  explicit ZTextContrastDrawer(ZBitmap* target) : ZDrawerToZBitmap(target), Canvas(target) {}

  void AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override {
    if (!Noting || !Canvas || Canvas->GetWidth() <= 0) {
      ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, colour, op);
      return;
    }
    const int w = Canvas->GetWidth(), h = Canvas->GetHeight();
    // Only the clip can hold ink, and only rows near the text's rectangle:
    // the work stays within that band of the frame.
    const ZRectT<int> clip = GetClipRect();
    const int margin = std::max(rect.bottom - rect.top + 1, 0) + 32;
    const int top = std::max({0, clip.top, rect.top - margin});
    const int bottom = std::min({h - 1, clip.bottom, rect.bottom + margin});
    const int x0 = std::max(0, clip.left), x1 = std::min(w - 1, clip.right);
    if (top > bottom || x0 > x1) {
      ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, colour, op);
      return;
    }
    // The ink this call puts down, as coverage 0..255, the band's rows only.
    ZBitmap ink;
    ink.Create(ZVector2DT<int>(w, bottom - top + 1));
    ink.Fill(ZColor(0, 0, 0, 255));
    ZDrawerToZBitmap scratch(&ink);
    scratch.SetClipRect(ZRectT<int>(clip.left, clip.top - top, clip.right, clip.bottom - top));
    scratch.ZDrawerToZBitmap::AlignedTextOutCore(font, ZRectT<int>(rect.left, rect.top - top, rect.right, rect.bottom - top),
                                                 text, flags, ZColor(255, 255, 255, 255), ZColorOp::AlphaBlend);
    // A shadow goes down just before its text, moved by (1, 1): the text
    // is read against what lay there before the shadow.
    const ZBuffer utf8 = text.GetUTF8(0);
    const std::string string(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
    const bool afterShadow = Pending && PendingString == string && PendingRect.left == rect.left + 1 &&
                             PendingRect.top == rect.top + 1;
    if (!afterShadow) Copy(top, bottom);
    const Band& before = afterShadow ? PendingBefore : Last;
    ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, colour, op);

    struct Pixel {
      double Contrast;
      ZColor Ink, Ground;
    };
    std::vector<Pixel> inked;
    int most = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = x0; x <= x1; ++x) most = std::max<int>(most, ink.At(x, y - top).R);
    Text t{string, rect, ZRectT<int>(w, h, -1, -1), {}, {}, 0};
    for (int y = top; y <= bottom; ++y)
      for (int x = x0; x <= x1; ++x) {
        const int coverage = ink.At(x, y - top).R;
        if (coverage == 0) continue;
        t.Ink = ZRectT<int>(std::min(t.Ink.left, x), std::min(t.Ink.top, y), std::max(t.Ink.right, x),
                            std::max(t.Ink.bottom, y));
        if (coverage * 4 < most * 3 || y < before.Top || y >= before.Top + before.Rows) continue;
        const ZColor ground = before.Pixels[size_t(y - before.Top) * size_t(w) + size_t(x)], drawn = Canvas->At(x, y);
        inked.push_back({ZContrastRatio(drawn, ground), drawn, ground});
      }
    if (afterShadow) Pending = false;
    if (inked.empty()) return;  // nothing visible
    const size_t fifth = inked.size() / 5;
    std::nth_element(inked.begin(), inked.begin() + std::ptrdiff_t(fifth), inked.end(),
                     [](const Pixel& a, const Pixel& b) { return a.Contrast < b.Contrast; });
    t.Contrast = inked[fifth].Contrast;
    t.Foreground = inked[fifth].Ink;
    t.Background = inked[fifth].Ground;
    if (!afterShadow) {
      // Perhaps this was a shadow: keep what lay beneath it for the text.
      Pending = true;
      PendingString = string;
      PendingRect = rect;
      PendingBefore = Last;
      PendingIndex = Texts.size();
    } else if (PendingIndex + 1 == Texts.size()) {
      Texts.pop_back();  // the shadow was no text of its own
    }
    Texts.push_back(t);
  }

  ZBitmap* Canvas;
  bool Noting = true;
  std::vector<Text> Texts;

private:
  // Rows top .. top + rows - 1 of the frame, whole width.
  struct Band {
    int Top = 0, Rows = 0;
    std::vector<ZColor> Pixels;
  };
  void Copy(int top, int bottom) {
    const size_t w = size_t(Canvas->GetWidth());
    Last.Top = top;
    Last.Rows = bottom - top + 1;
    Last.Pixels.assign(Canvas->GetPixels() + size_t(top) * w, Canvas->GetPixels() + size_t(bottom + 1) * w);
  }
  Band Last, PendingBefore;
  bool Pending = false;
  std::string PendingString;
  ZRectT<int> PendingRect;
  size_t PendingIndex = 0;
};
