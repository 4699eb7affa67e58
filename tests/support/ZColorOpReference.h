#pragma once
// A plain per-pixel model of the blend operators, written from their rules
// apart from the drawing code: one switch, channel by channel, no shared
// helpers with graphics/ZColorOp.h. Tests compare every loop against it.
#include <algorithm>

#include "graphics/ZColor.h"
#include "graphics/ZColorOp.h"

namespace ZColorOpReference {

inline int Blend(int d, int x, int w) {
  if (w == 0) return d;
  if (w == 255) return x;
  return (d * (255 - w) + x * w) / 256;
}

inline int Largest(const ZColor& c) { return std::max({int(c.R), int(c.G), int(c.B)}); }

// Destination d after operator op with colour s (red, green, blue) at weight w.
inline ZColor Reference(int op, ZColor d, ZColor s, int w) {
  const int dc[3] = {d.R, d.G, d.B}, sc[3] = {s.R, s.G, s.B};
  int out[3] = {d.R, d.G, d.B};
  int alpha = d.A;
  const auto perChannel = [&](auto rule) {
    for (int i = 0; i < 3; ++i) out[i] = Blend(dc[i], rule(dc[i], sc[i]), w);
  };
  const auto hsv = [&](int which) {
    uint8 hs, ss, vs, hd, sd, vd;
    ZColor c(s.R, s.G, s.B, uint8(w));
    c.GetHSV(hs, ss, vs);
    d.GetHSV(hd, sd, vd);
    switch (which) {
      case ZColorOp::Color: c.SetHSV(hs, sd, vd); break;
      case ZColorOp::ColorWithSaturation: c.SetHSV(hs, ss, uint8(Largest(d))); break;
      case ZColorOp::ColorMulSaturation: c.SetHSV(hs, uint8((ss + 1) * sd / 256), uint8(Largest(d))); break;
      case ZColorOp::CopyS: c.SetHSV(hd, ss, vd); break;
      default: c.SetHSV(hd, sd, vs); break;
    }
    const int cc[3] = {c.R, c.G, c.B};
    for (int i = 0; i < 3; ++i) out[i] = Blend(dc[i], cc[i], w);
  };
  const auto modulate = [](int a, int b) { return (a + 1) * b / 256; };
  const auto screen = [](int a, int b) { return 255 - (256 - a) * (255 - b) / 256; };
  switch (op) {
    case ZColorOp::AlphaBlend: perChannel([](int, int b) { return b; }); break;
    case ZColorOp::Combine:
      perChannel([](int a, int b) { return a < 128 ? 2 * ((a + 1) * b / 256) : 255 - (255 - b) * (512 - 2 * a) / 256; });
      break;
    case ZColorOp::Modulate: perChannel(modulate); break;
    case ZColorOp::Screen: perChannel(screen); break;
    case ZColorOp::ModulateScreen:
      perChannel([&](int a, int b) {
        if (a == 0) return modulate(a, b);
        if (a == 255) return screen(a, b);
        return (modulate(a, b) * (255 - a) + screen(a, b) * a) / 256;
      });
      break;
    case ZColorOp::ScreenModulate:
      perChannel([&](int a, int b) {
        if (a == 0) return screen(a, b);
        if (a == 255) return modulate(a, b);
        return (modulate(a, b) * a + screen(a, b) * (255 - a)) / 256;
      });
      break;
    case ZColorOp::Color:
    case ZColorOp::ColorWithSaturation:
    case ZColorOp::ColorMulSaturation:
    case ZColorOp::CopyS:
    case ZColorOp::CopyV: hsv(op); break;
    case ZColorOp::Copy: return ZColor(s.R, s.G, s.B, uint8(w));
    case ZColorOp::Overlay:
      if (d.A == 0) return ZColor(s.R, s.G, s.B, uint8(w));
      perChannel([](int, int b) { return b; });
      alpha = std::min(255, d.A + w);
      break;
    case ZColorOp::Invert: perChannel([](int a, int) { return 255 - a; }); break;
    case ZColorOp::Add:
      for (int i = 0; i < 3; ++i) out[i] = std::min(255, dc[i] + (sc[i] + 1) * w / 256);
      break;
    case ZColorOp::Subtract:
      for (int i = 0; i < 3; ++i) out[i] = std::max(0, dc[i] - (sc[i] + 1) * w / 256);
      break;
    case ZColorOp::Average:
      if (d.A == 0) return ZColor(s.R, s.G, s.B, uint8(w));
      perChannel([](int a, int b) { return (a + b) / 2; });
      break;
    case ZColorOp::Min: perChannel([](int a, int b) { return std::min(a, b); }); break;
    case ZColorOp::Max: perChannel([](int a, int b) { return std::max(a, b); }); break;
    case ZColorOp::Lighten:
    case ZColorOp::Darken: {
      const int v = Largest(d);
      const int nv = op == ZColorOp::Lighten ? std::min(255, v + (Largest(s) + 1) * w / 256)
                                             : std::max(0, v - (256 - Largest(s)) * w / 256);
      for (int i = 0; i < 3; ++i) out[i] = v == 0 ? nv : dc[i] * nv / v;
      break;
    }
    case ZColorOp::Difference: perChannel([](int a, int b) { return std::max(0, b - a); }); break;
    case ZColorOp::IncContrast:
      perChannel([](int a, int b) { return std::clamp(127 + (a - 127) * (4335 - 16 * b) / 255, 0, 255); });
      break;
    case ZColorOp::DecContrast: perChannel([](int a, int b) { return 127 + (a - 127) * b / 255; }); break;
    case ZColorOp::LightenByContrast:
      for (int i = 0; i < 3; ++i) {
        const int g = (sc[i] + 1) * w / 256;
        out[i] = g == 255 ? 255 : std::min(255, dc[i] * 255 / (255 - g));
      }
      break;
    case ZColorOp::DarkenByContrast:
      for (int i = 0; i < 3; ++i) {
        const int g = (256 - sc[i]) * w / 256;
        out[i] = g == 255 ? 0 : std::clamp((dc[i] - g) * 255 / (255 - g), 0, 255);
      }
      break;
    default: break;
  }
  return ZColor(uint8(out[0]), uint8(out[1]), uint8(out[2]), uint8(alpha));
}

}  // namespace ZColorOpReference
