// Pixel adjustments, rotation, scaled and rotated copies, resampling and
// colourisation of bitmaps. Adjustments of a palettised bitmap rewrite its
// 256 palette entries; the copies read and write the direct form.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/ZBitmap.h"
#include "graphics/ZBitmapScaledLoops.h"
#include "graphics/ZColorizationSettings.h"
#include "graphics/ZStretchGeometry.h"

namespace {

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// round(x * 255), ties to even, kept well inside the int range.
int Scaled255(double x) {
  // Rounds x * 255 with halves to even: for example, 0.5 gives 127.5, which rounds to 128, and 1.0
  // gives 255. The clamp to plus or minus a million keeps the conversion to int defined.
  const double v = std::nearbyint(x * 255.0);
  // A NaN fails v == v, so a NaN input gives 0.
  if (!(v == v)) return 0;
  return int(std::clamp(v, -1.0e6, 1.0e6));
}


}  // namespace

// --- Pixel adjustments ----------------------------------------------------------------

void ZBitmap::Invert() {
  // Only the three colour channels are flipped (255 - c); alpha is untouched.
  ForEachColor([](ZColor& c) {
    c.R = uint8(255 - c.R);
    c.G = uint8(255 - c.G);
    c.B = uint8(255 - c.B);
  });
  SetChanged();
}

void ZBitmap::SetAlpha(uint8 a) {
  ForEachColor([a](ZColor& c) { c.A = a; });
  SetChanged();
}

void ZBitmap::InvertBrightness() {
  ForEachColor([](ZColor& c) { c.InvertBrightness(); });
  SetChanged();
}

void ZBitmap::AdjustContrastBrightness(double contrast, double brightness) {
  // Contrast 1.0 with brightness 0 gives k = 255 and b = 0, the identity, so the pixel pass is
  // skipped; SetChanged still runs.
  const int k = Scaled255(contrast), b = Scaled255(brightness);
  if (!(k == 255 && b == 0)) {
    ForEachColor([k, b](ZColor& c) {
      // Each channel is pulled toward or away from 127 by k / 255, then shifted by b and clamped.
      // The division truncates toward zero: with k = 128 and b = 0, 255 becomes 191 and 0 becomes
      // 64.
      c.R = uint8(Clamp255(int(int64(k) * (c.R - 127) / 255) + b + 127));
      c.G = uint8(Clamp255(int(int64(k) * (c.G - 127) / 255) + b + 127));
      c.B = uint8(Clamp255(int(int64(k) * (c.B - 127) / 255) + b + 127));
    });
  }
  SetChanged();
}

void ZBitmap::AdjustHSV(double hue, double saturation, double value) {
  // The hue shift wraps through & 255, so dh = 128 turns h = 200 into 72. Saturation is scaled by
  // (ds + 256) / 256, so 0.5 gives 1.5 times and -1 gives nearly 0. Value is added and clamped.
  const int dh = Scaled255(hue), ds = Scaled255(saturation), dv = Scaled255(value);
  if (dh != 0 || ds != 0 || dv != 0) {
    ForEachColor([dh, ds, dv](ZColor& c) {
      uint8 h, s, v;
      c.GetHSV(h, s, v);
      c.SetHSV(uint8((h + dh) & 255), uint8(Clamp255(int(int64(ds + 256) * s / 256))), uint8(Clamp255(v + dv)));
    });
  }
  SetChanged();
}

void ZBitmap::ChangeSaturation(int add, float factor) {
  ForEachColor([add, factor](ZColor& c) {
    uint8 h, s, v;
    c.GetHSV(h, s, v);
    // The new saturation is add + s * factor, with the product truncated: s = 101 with factor 0.5
    // gives 50. A NaN product counts as 0, and the sum is clamped into 0 ... 255.
    const float product = float(s) * factor;
    const int scaled = product == product ? int(std::clamp(product, -1.0e6f, 1.0e6f)) : 0;
    c.SetHSV(h, uint8(Clamp255(int(std::clamp<int64>(int64(add) + scaled, -1, 256)))), v);
  });
  SetChanged();
}

void ZBitmap::FixZeroAlpha() {
  // An empty bitmap has no pixels and is left alone.
  ZColor* p = GetPixels();
  if (!p) return;
  const int w = Size.x, h = Size.y;
  // Step one marks every fully transparent pixel with this colour, so that step three can tell
  // which pixels are still unfilled.
  const ZColor marker(255, 0, 0, 0);
  const int64 count = int64(w) * h;
  for (int64 i = 0; i < count; ++i)
    if (p[i].A == 0) p[i] = marker;
  std::vector<int32> work;
  static const int around[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  // Step two scans column by column. Each still-marked pixel takes the RGB of its 8-neighbour with
  // the highest alpha; on ties the first in the around order wins, because the test is strict. Its
  // own alpha stays 0. Neighbours filled earlier in the scan have alpha 0, so they never serve as
  // sources.
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      ZColor& c = p[x + int64(y) * w];
      if (c.A != 0) continue;
      int best = 0;
      const ZColor* from = nullptr;
      for (const auto& d : around) {
        const int nx = x + d[0], ny = y + d[1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const ZColor& n = p[nx + int64(ny) * w];
        if (n.A > best) {
          best = n.A;
          from = &n;
        }
      }
      if (!from) continue;
      c = ZColor(from->R, from->G, from->B, 0);
      // A pure red source would make the filled pixel equal the marker, so R drops to 254 and the
      // pixel no longer counts as unfilled.
      if (c == marker) c.R = 254;
      work.push_back(int32(x + int64(y) * w));
    }
  }
  // Step three spreads outward from the filled pixels by their four diagonal neighbours only,
  // breadth first, with work as the queue. Pixels that neither step reaches keep the marker colour
  // with alpha 0.
  static const int diagonal[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  for (size_t k = 0; k < work.size() && int64(k) < count; ++k) {
    const int x = work[k] % w, y = work[k] / w;
    const ZColor c = p[work[k]];
    for (const auto& d : diagonal) {
      const int nx = x + d[0], ny = y + d[1];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      ZColor& n = p[nx + int64(ny) * w];
      if (n == marker) {
        n = c;
        work.push_back(int32(nx + int64(ny) * w));
      }
    }
  }
}

// --- Geometry -------------------------------------------------------------------------

void ZBitmap::RotateRight() {
  if (!Storage) return;
  const int w = Size.x, h = Size.y;
  ZBitmap turned;
  if (Palletized) {
    ZPalette palette;
    std::memcpy(palette.Colors, GetPalette(), sizeof palette.Colors);
    turned.CreatePalletized(ZVector2DT<int>(h, w), palette);
    const uint8* from = GetIndexes();
    uint8* to = turned.GetIndexes();
    // New pixel (x, y) is old pixel (y, h - 1 - x), a clockwise turn. For example, a 3 x 2 bitmap
    // becomes 2 x 3, and its new top-left is the old bottom-left. Palette indexes move unchanged
    // and the palette is copied.
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < h; ++x) to[x + int64(y) * h] = from[y + int64(h - 1 - x) * w];
  } else {
    turned.Create(ZVector2DT<int>(h, w));
    const ZColor* from = GetPixels();
    ZColor* to = turned.GetPixels();
    for (int y = 0; y < w; ++y)
      for (int x = 0; x < h; ++x) to[x + int64(y) * h] = from[y + int64(h - 1 - x) * w];
  }
  ReleaseStorage();
  // The turned storage and form are swapped in. The clip rectangle then covers the whole turned
  // bitmap, so any earlier clip is dropped.
  std::swap(Storage, turned.Storage);
  std::swap(Palletized, turned.Palletized);
  Size = ZVector2DT<int>(h, w);
  ClipRect = ZRectT<int>(0, 0, h - 1, w - 1);
  SetChanged();
}

template <>
void ZBitmap::StretchBlt<ZColorOp::CopyOp, ZBitmap>(ZRectT<int> dest, const ZBitmap& source, float sx1, float sy1,
                                                    float sx2, float sy2, ZColorOp::CopyOp op, int filter) {
  // The copy colour's alpha serves as the opacity; filter 0, 1 and 2 choose nearest, bilinear and
  // bicubic sampling.
  ZScaledLoops::Stretch<ZColorOp::CopyOp>(*this, dest, source, sx1, sy1, sx2, sy2, op.Color.A, filter);
}

template <>
void ZBitmap::RotatedBlt<ZColorOp::CopyOp, ZBitmap>(ZRectT<int> dest, const ZBitmap& source, float sx1, float sy1,
                                                    float sx2, float sy2, float angle, ZColorOp::CopyOp op) {
  ZScaledLoops::Rotate<ZColorOp::CopyOp>(*this, dest, source, sx1, sy1, sx2, sy2, angle, op.Color.A);
}

// --- Resampling -----------------------------------------------------------------------

void ZBitmap::CreateHalfSized(const ZBitmap& source) {
  // Building the halves in place would replace the pixels being read, so a copy is halved instead.
  if (&source == this) {
    const ZBitmap copy(source);
    CreateHalfSized(copy);
    return;
  }
  // Odd sizes drop the last column or row: 5 x 3 becomes 2 x 1. A source under 2 x 2, or one
  // without storage, leaves this bitmap cleared.
  const ZVector2DT<int> half(source.Size.x / 2, source.Size.y / 2);
  if (half.x < 1 || half.y < 1 || !source.Storage) {
    Clear();
    SetChanged();
    return;
  }
  const int sw = source.Size.x;
  if (source.Palletized) {
    ZPalette palette;
    std::memcpy(palette.Colors, source.GetPalette(), sizeof palette.Colors);
    CreatePalletized(half, palette);
    const uint8* from = source.GetIndexes();
    uint8* to = GetIndexes();
    // Indexes cannot be averaged, so each 2 x 2 block keeps its top-left index.
    for (int y = 0; y < half.y; ++y)
      for (int x = 0; x < half.x; ++x) to[x + int64(y) * half.x] = from[2 * x + int64(2 * y) * sw];
  } else {
    Create(half);
    const ZColor* from = source.GetPixels();
    ZColor* to = GetPixels();
    for (int y = 0; y < half.y; ++y) {
      const ZColor* r0 = from + int64(2 * y) * sw;
      const ZColor* r1 = r0 + sw;
      for (int x = 0; x < half.x; ++x) {
        const ZColor q[4] = {r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]};
        const int total = q[0].A + q[1].A + q[2].A + q[3].A;
        ZColor& out = to[x + int64(y) * half.x];
        // Fully opaque blocks take the plain truncated average. Mixed blocks weight RGB by alpha
        // and keep the mean alpha: two pixels (200, 0, 0, 255) with two transparent ones give
        // (200, 0, 0, 127). Fully transparent blocks keep the top-left RGB.
        if (total == 4 * 255) {
          out = ZColor(uint8((q[0].R + q[1].R + q[2].R + q[3].R) >> 2), uint8((q[0].G + q[1].G + q[2].G + q[3].G) >> 2),
                       uint8((q[0].B + q[1].B + q[2].B + q[3].B) >> 2), 255);
        } else if (total > 0) {
          int r = 0, g = 0, b = 0;
          for (const ZColor& p : q) {
            r += p.R * p.A;
            g += p.G * p.A;
            b += p.B * p.A;
          }
          out = ZColor(uint8(r / total), uint8(g / total), uint8(b / total), uint8(total >> 2));
        } else {
          out = ZColor(q[0].R, q[0].G, q[0].B, 0);
        }
      }
    }
  }
  SetChanged();
}

void ZBitmap::CreateSized(const ZBitmap& source, const ZVector2DT<int>& size, int filter) {
  if (&source == this) {
    const ZBitmap copy(source);
    CreateSized(copy, size, filter);
    return;
  }
  // An equal size copies the source, and an exact half uses the 2 x 2 averaging whatever the
  // filter. Otherwise a palettised source is first turned into a direct copy, since the stretch
  // reads direct pixels.
  if (size == source.Size) {
    *this = source;
  } else if (size == ZVector2DT<int>(source.Size.x / 2, source.Size.y / 2)) {
    CreateHalfSized(source);
  } else {
    Create(size);
    const ZBitmap* from = &source;
    ZBitmap direct;
    if (source.Palletized) {
      direct = source;
      direct.MakeNonpalletized();
      from = &direct;
    }
    // Nearest becomes bilinear when the width grows; the height is not checked. The span 0 ... w -
    // 1 of the source maps onto the whole target at full opacity.
    if (filter == 0 && source.Size.x < size.x) filter = 1;
    StretchBlt<ZColorOp::CopyOp, ZBitmap>(ZRectT<int>(0, 0, size.x - 1, size.y - 1), *from, 0, 0,
                                          float(source.Size.x - 1), float(source.Size.y - 1),
                                          ZColorOp::CopyOp{ZColor(0, 0, 0, 255)}, filter);
  }
  SetChanged();
}

void ZBitmap::ChangeSize(const ZVector2DT<int>& size, int filter) {
  // An equal size returns at once, without SetChanged.
  if (size == Size) return;
  ZBitmap resized;
  resized.CreateSized(*this, size, filter);
  ReleaseStorage();
  std::swap(Storage, resized.Storage);
  std::swap(Palletized, resized.Palletized);
  Size = resized.Size;
  // The resize may leave no storage, for example when a halving is under 1 pixel; the clip is then
  // empty.
  ClipRect = Storage ? ZRectT<int>(0, 0, Size.x - 1, Size.y - 1) : ZRectT<int>::Empty();
  SetChanged();
}

// --- Colourisation --------------------------------------------------------------------

void ZBitmap::Colorize(const ZColorizationSettings& settings) {
  // An inactive setting changes nothing and does not call SetChanged.
  if (!settings.IsActive()) return;
  const ZColor colour = settings.Colorize;
  // With no saturation or brightness taken from the colour, only the hue is replaced. The result
  // is mixed with the old RGB by the colour's alpha: a = 128 with old R 200 and new R 100 gives
  // (200 * 127 + 100 * 128) >> 8 = 149. Pixel alpha is kept.
  if (settings.ColorizeSaturation || settings.ColorizeBrightness) {
    ForEachColor([&settings, colour](ZColor& p) {
      p.Colorize(colour, settings.ColorizeSaturation, settings.ColorizeBrightness, settings.ColorizeAlgorithm);
    });
  } else {
    uint8 hC, sC, vC;
    colour.GetHSV(hC, sC, vC);
    const int a = colour.A;
    ForEachColor([hC, a](ZColor& p) {
      if (a == 0) return;
      uint8 h, s, v;
      p.GetHSV(h, s, v);
      ZColor n = p;
      n.SetHSV(hC, s, v);
      if (a == 255) {
        p.R = n.R, p.G = n.G, p.B = n.B;
        return;
      }
      p.R = uint8((p.R * (255 - a) + n.R * a) >> 8);
      p.G = uint8((p.G * (255 - a) + n.G * a) >> 8);
      p.B = uint8((p.B * (255 - a) + n.B * a) >> 8);
    });
  }
  // Contrast and brightness go first, then the hue and saturation shift, with the value left
  // unchanged.
  AdjustContrastBrightness(settings.AdjustContrast, settings.AdjustBrightness);
  AdjustHSV(settings.AdjustHue, settings.AdjustSaturation, 0);
  SetChanged();
}
