#pragma once
// ZColor: a 32-bit colour of four 8-bit channels in memory order red, green,
// blue, alpha (straight alpha, 255 opaque), the pixel format of bitmaps. In
// documents a colour is eight hexadecimal digits, red first, alpha last.
// A plain value: any thread, no allocation, nothing throws.
#include "core/ZString.h"
#include "core/ZTypes.h"

struct ZColor {
  uint8 R = 0;
  uint8 G = 0;
  uint8 B = 0;
  uint8 A = 0;

  constexpr ZColor() = default;
  constexpr ZColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) : R(r), G(g), B(b), A(a) {}

  // Red, green and blue from hue, saturation and value, each 0..255 (six
  // hue sectors, integer arithmetic); alpha stays.
  void SetHSV(uint8 h, uint8 s, uint8 v) {
    if (s == 0) {
      R = G = B = v;
      return;
    }
    const int sector = (6 * h) >> 8;
    const int f = (6 * h) & 255;
    const uint8 p = uint8(((v + 1) * (255 - s)) >> 8);
    const uint8 q = uint8(((v + 1) * (255 - (((s + 1) * f) >> 8))) >> 8);
    const uint8 t = uint8(((v + 1) * (255 - (((s + 1) * (255 - f)) >> 8))) >> 8);
    switch (sector) {
      case 0: R = v, G = t, B = p; break;
      case 1: R = q, G = v, B = p; break;
      case 2: R = p, G = v, B = t; break;
      case 3: R = p, G = q, B = v; break;
      case 4: R = t, G = p, B = v; break;
      default: R = v, G = p, B = q; break;
    }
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
};
