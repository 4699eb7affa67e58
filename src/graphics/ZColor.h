#pragma once
// ZColor: a 32-bit colour of four 8-bit channels in memory order red, green,
// blue, alpha (straight alpha, 255 opaque), the pixel format of bitmaps. In
// documents a colour is eight hexadecimal digits, red first, alpha last.
// Its HSV model is integer, each of hue, saturation and value on 0 ... 255
// (red at hue 0, green at 85, blue at 170).
// A plain value: any thread, nothing throws; only the text forms allocate.
#include <type_traits>

#include "core/ZString.h"
#include "core/ZStringFormatter.h"
#include "core/ZTypes.h"

// How Colorize adjusts brightness; stored by name.
struct ZColorizationBrightnessAlgorithm {
  enum Enum : int { FullBrightness = 0, LinearBrightness = 1, BrightnessOnlySaturated = 2 };
  static constexpr int Count = 3;
  static const char* const Names[Count];
  // The algorithm named by text (case and diacritics ignored); -1 when none.
  static int ParseString(const ZStringT<60>& text);
};

struct ZColor {
  uint8 R = 0;
  uint8 G = 0;
  uint8 B = 0;
  uint8 A = 0;

  constexpr ZColor() = default;
  constexpr ZColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) : R(r), G(g), B(b), A(a) {}

  constexpr bool operator==(const ZColor&) const = default;

  // The colour as the little-endian word: red in bits 0-7, alpha in 24-31.
  constexpr uint32 GetWord() const { return uint32(R) | uint32(G) << 8 | uint32(B) << 16 | uint32(A) << 24; }
  static constexpr ZColor FromWord(uint32 w) { return ZColor(uint8(w), uint8(w >> 8), uint8(w >> 16), uint8(w >> 24)); }

  // Eight hexadecimal digits, red first, alpha last. Inline, so layers that
  // do not link the graphics library can store colours.
  ZStringT<60> GetString() const {
    return ZStringFormatter("{0x;02}{1x;02}{2x;02}{3x;02}").arg(R).arg(G).arg(B).arg(A).GetString();
  }

  // Reads the leading hexadecimal digits of text (stopping at the first other
  // character) into a number: a text of exactly 8 characters gives red,
  // green, blue and alpha from the most significant byte down, any other
  // text red, green and blue with alpha 255. Never fails.
  void ParseString(const ZStringT<60>& text) {
    uint32 n = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
      const ZChar c = text[i];
      uint32 digit;
      if (c >= u'0' && c <= u'9')
        digit = c - u'0';
      else if (c >= u'A' && c <= u'F')
        digit = c - u'A' + 10;
      else if (c >= u'a' && c <= u'f')
        digit = c - u'a' + 10;
      else
        break;
      n = n * 16 + digit;
    }
    if (text.GetLength() == 8) {
      *this = ZColor(uint8(n >> 24), uint8(n >> 16), uint8(n >> 8), uint8(n));
    } else {
      *this = ZColor(uint8(n >> 16), uint8(n >> 8), uint8(n), 255);
    }
  }

  // Integer HSV: v = max channel, s = (max - min) * 255 / max, hue by sector
  // taken modulo 256; grey gives hue and saturation 0.
  void GetHSV(uint8& h, uint8& s, uint8& v) const {
    const int r = R, g = G, b = B;
    const int max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    v = uint8(max);
    if (max == min) {
      h = 0;
      s = 0;
      return;
    }
    const int d = max - min;
    s = uint8(d * 255 / max);
    int hue;
    if (r == max)
      hue = (g - b) * 255 / (6 * d);
    else if (g == max)
      hue = 85 + (b - r) * 255 / (6 * d);
    else
      hue = 170 + (r - g) * 255 / (6 * d);
    h = uint8(hue & 255);
  }

  // Sets red, green and blue from byte HSV; alpha is kept.
  void SetHSV(uint8 h, uint8 s, uint8 v) {
    if (s == 0) {
      R = G = B = v;
      return;
    }
    const int sector = (6 * h) >> 8, f = (6 * h) & 255;
    const int p = ((v + 1) * (255 - s)) >> 8;
    const int q = ((v + 1) * (255 - (((s + 1) * f) >> 8))) >> 8;
    const int t = ((v + 1) * (255 - (((s + 1) * (255 - f)) >> 8))) >> 8;
    SetSector(sector, int(v), p, q, t);
  }

  // The same from fractions on 0 ... 1; a hue of 1 or more, below 0 or not a
  // number leaves the colour unchanged. Integer arguments take the byte form.
  template <class F>
    requires std::is_floating_point_v<F>
  void SetHSV(F h, F s, F v) {
    SetHSVFractions(float(h), float(s), float(v));
  }

  // Brightness mirrored, hue kept: with m the largest channel, each of red,
  // green and blue becomes channel * (255 - m) / m; black becomes white.
  // Alpha kept.
  void InvertBrightness() {
    const int m = R > G ? (R > B ? R : B) : (G > B ? G : B);
    if (m == 0) {
      R = G = B = 255;
      return;
    }
    R = uint8(R * (255 - m) / m);
    G = uint8(G * (255 - m) / m);
    B = uint8(B * (255 - m) / m);
  }

  // This colour (a destination pixel) toward c: c's saturation (CopyS) or
  // value (CopyV) with this colour's other two HSV values, blended into red,
  // green and blue by c's alpha (0 keeps them, 255 replaces them); alpha
  // kept.
  void CopyS(ZColor c) { CopyHSV(c, false); }
  void CopyV(ZColor c) { CopyHSV(c, true); }

  // Recolours this colour toward colour: colour's hue, saturation taken or
  // scaled, value kept or adjusted by the algorithm, blended in by colour's
  // alpha. This colour's alpha never changes.
  void Colorize(ZColor colour, bool takeSaturation, bool adjustBrightness,
                ZColorizationBrightnessAlgorithm::Enum algorithm);

  // The fixed display colour of a plug-in category (opaque).
  static ZColor GetColorByPluginCategory(const ZStringT<60>& category);

private:
  void CopyHSV(ZColor c, bool value) {
    uint8 hd, sd, vd, hc, sc, vc;
    GetHSV(hd, sd, vd);
    c.GetHSV(hc, sc, vc);
    c.SetHSV(hd, value ? sd : sc, value ? vc : vd);
    BlendRGB(c);
  }
  // Red, green and blue toward c's by c's alpha (0 keeps, 255 replaces).
  void BlendRGB(const ZColor& c) {
    const int a = c.A;
    if (a == 0) return;
    if (a == 255) {
      R = c.R, G = c.G, B = c.B;
      return;
    }
    R = uint8((R * (255 - a) + c.R * a) >> 8);
    G = uint8((G * (255 - a) + c.G * a) >> 8);
    B = uint8((B * (255 - a) + c.B * a) >> 8);
  }
  void SetHSVFractions(float h, float s, float v);
  template <class V>
  void SetSector(int sector, V v, V p, V q, V t) {
    switch (sector) {
      case 0: R = uint8(v), G = uint8(t), B = uint8(p); break;
      case 1: R = uint8(q), G = uint8(v), B = uint8(p); break;
      case 2: R = uint8(p), G = uint8(v), B = uint8(t); break;
      case 3: R = uint8(p), G = uint8(q), B = uint8(v); break;
      case 4: R = uint8(t), G = uint8(p), B = uint8(v); break;
      default: R = uint8(v), G = uint8(p), B = uint8(q); break;
    }
  }
};
static_assert(sizeof(ZColor) == 4, "a colour is one pixel word");
