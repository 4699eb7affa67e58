#pragma once
// ZGraphColors: the colour source of a graph fill, asked per position along
// the graph (0 at its first point, towards 1 at its last).
// ZGraphColorsConstant: one line colour and one base colour everywhere.
// ZGraphColorsValueToColorT<N>: N colours blended over 0 ... 1 (the
// rainbow of the curve painters is the nine-colour one) and a base colour.
// ZValueToColor<N>: a colour map of N stops over the values 0 ... 1.
// Plain objects of the painting thread; nothing allocates or throws.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/ZXmlStore.h"
#include "graphics/ZColor.h"

class ZGraphColors {
public:
  virtual ~ZGraphColors() = default;
  virtual bool IsConstant() const = 0;
  virtual ZColor GetColor(float position) const = 0;
  virtual ZColor GetColorBase(float position) const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

class ZGraphColorsConstant : public ZGraphColors {
public:
  ZGraphColorsConstant(ZColor line, ZColor base) : Line(line), Base(base) {}
  bool IsConstant() const override { return Line == Base; }
  ZColor GetColor(float) const override { return Line; }
  ZColor GetColorBase(float) const override { return Base; }
  // Multiplies both colours' alphas by factor, limited to 0 ... 255 and
  // truncated.
  void SetAlpha(float factor) override {
    const auto scale = [factor](ZColor& c) {
      const float a = float(c.A) * factor;
      c.A = uint8(a < 0 ? 0.0f : (a > 255 ? 255.0f : a));
    };
    scale(Line);
    scale(Base);
  }

  ZColor Line;
  ZColor Base;
};

template <int N>
class ZGraphColorsValueToColorT : public ZGraphColors {
  static_assert(N >= 2);

public:
  ZGraphColorsValueToColorT() = default;
  ZGraphColorsValueToColorT(const ZColor (&colours)[N], ZColor base) : Base(base) {
    for (int i = 0; i < N; ++i) Colors[i] = colours[i];
  }

  // Every blend is between two stops, so a blended colour is one too.
  bool IsConstant() const override { return true; }
  // a = clamp(N x, 0, N - 1) blends stops i = min(int a, N - 2) and i + 1
  // by g = rint((a - i) 255), each channel (next g + this (255 - g)) >> 8.
  ZColor GetColor(float position) const override {
    float a = position * float(N);
    a = !(a > 0) ? 0.0f : (a > float(N - 1) ? float(N - 1) : a);
    const int i = std::min(int(a), N - 2);
    const int g = int(std::lrint((a - float(i)) * 255));
    if (g <= 0) return Colors[i];
    if (g >= 255) return Colors[i + 1];
    const ZColor c = Colors[i], n = Colors[i + 1];
    const auto mix = [g](int x, int y) { return uint8((y * g + x * (255 - g)) >> 8); };
    return ZColor(mix(c.R, n.R), mix(c.G, n.G), mix(c.B, n.B), mix(c.A, n.A));
  }
  ZColor GetColorBase(float) const override { return Base; }
  // Scales every alpha, the base colour's too (a fill painted in the base
  // colour fades like the constant source's), limited to 0 ... 255.
  void SetAlpha(float factor) override {
    const auto scale = [factor](ZColor& c) {
      const float a = float(c.A) * factor;
      c.A = uint8(!(a > 0) ? 0.0f : (a > 255 ? 255.0f : a));
    };
    for (ZColor& c : Colors) scale(c);
    scale(Base);
  }

  ZColor Colors[N];
  ZColor Base;
};

// The graphs' rainbow from dark red through yellow, green and blue to
// violet, each stop at alpha opacity x 255 (limited); base is the graph
// colour.
inline ZGraphColorsValueToColorT<9> ZGraphRainbow(float opacity, ZColor base) {
  const float a = opacity * 255;
  const uint8 alpha = uint8(!(a > 0) ? 0.0f : (a > 255 ? 255.0f : a));
  const ZColor stops[9] = {ZColor(80, 0, 0, alpha),     ZColor(255, 0, 0, alpha),    ZColor(255, 118, 0, alpha),
                           ZColor(255, 230, 0, alpha),  ZColor(23, 184, 47, alpha),  ZColor(2, 220, 248, alpha),
                           ZColor(29, 2, 152, alpha),   ZColor(143, 47, 230, alpha), ZColor(180, 10, 238, alpha)};
  return ZGraphColorsValueToColorT<9>(stops, base);
}

// N colours from the lowest value to the highest. Store saves all N as
// "Color0" ... and loads each one present, keeping the others.
template <int N>
struct ZValueToColor {
  // The stop colour for v: F = clamp(5 v, 0, N - 1) blends stops i and i + 1
  // by t = rint((F - i) 255), each channel (c1 t + c0 (255 - t)) / 256.
  ZColor GetColor(float v) const {
    float f = v * float(N);
    f = f < 0 ? 0 : (f > float(N - 1) ? float(N - 1) : f);
    int i = int(f);
    if (i > N - 2) i = N - 2;
    const int t = int(std::lrint((f - float(i)) * 255));
    if (t <= 0) return Colors[i];
    if (t >= 255) return Colors[i + 1];
    const ZColor a = Colors[i], b = Colors[i + 1];
    const auto mix = [t](int x, int y) { return uint8((y * t + x * (255 - t)) / 256); };
    return ZColor(mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B), mix(a.A, b.A));
  }

  void Store(ZXmlStore& store) {
    ZXmlItem& item = store.GetItem();
    for (int i = 0; i < N; ++i) {
      ZStringT<60> name("Color");
      char digits[16];
      std::snprintf(digits, sizeof digits, "%d", i);
      name << ZStringT<60>(static_cast<const char*>(digits));
      if (store.IsSaving()) {
        item.SetAttribute(name, ZVariant(Colors[i].GetString()));
      } else if (item.HasAttribute(name)) {
        Colors[i].ParseString(item.GetAttribute().GetString());
      }
    }
  }

  bool operator==(const ZValueToColor&) const = default;

  ZColor Colors[N];
};
