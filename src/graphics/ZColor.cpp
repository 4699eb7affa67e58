/*
 * Holds the colour-level helpers of ZColor. These are the names of the colourisation brightness
 * algorithms and their parsing, HSV built from float fractions, and the colourising of one pixel
 * toward a colour's hue and saturation. A fixed colour lookup for plug-in category names completes
 * the set.
 */
#include "graphics/ZColor.h"

#include <cmath>

#include "core/ZKeywordResolver.h"
#include "core/ZStringFormatter.h"

const char* const ZColorizationBrightnessAlgorithm::Names[Count] = {"Full brightness", "Linear brightness",
                                                                    "Brightness only saturated"};

int ZColorizationBrightnessAlgorithm::ParseString(const ZStringT<60>& text) {
  static ZKeywordResolver<Count, 2, int> resolver(Names);
  return resolver.Get(text);
}

namespace {

uint8 Channel(float value) {
  // A fraction becomes a byte, rounded in the current mode and clamped into 0 ... 255.
  const float scaled = std::nearbyint(value * 255.0f);
  return uint8(scaled < 0 ? 0 : (scaled > 255 ? 255 : scaled));
}

int ClampToByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

void ZColor::SetHSVFractions(float h, float s, float v) {
  if (s == 0) {
    const float grey = v * 255.0f;
    // Truncated, as the grey of the byte form.
    R = G = B = uint8(grey > 0 ? (grey < 255 ? grey : 255) : 0);
    return;
  }
  // A hue outside 0 ... 1 (NaN included) leaves the colour unchanged. The sector check covers an h
  // * 6 that rounds up to 6.
  if (!(h >= 0.0f && h < 1.0f)) return;
  const int sector = int(h * 6.0f);
  if (sector > 5) return;
  const float f = h * 6.0f - float(sector);
  const float p = (1 - s) * v, q = (1 - f * s) * v, t = (1 - s * (1 - f)) * v;
  SetSector(sector, Channel(v), Channel(p), Channel(q), Channel(t));
}

void ZColor::Colorize(ZColor colour, bool takeSaturation, bool adjustBrightness,
                      ZColorizationBrightnessAlgorithm::Enum algorithm) {
  uint8 hP, sP, vP, hC, sC, vC;
  GetHSV(hP, sP, vP);
  colour.GetHSV(hC, sC, vC);
  int nv = vP;
  if (adjustBrightness) {
    const int mC = vC;
    switch (algorithm) {
      case ZColorizationBrightnessAlgorithm::FullBrightness:
        // Below 128 the value is scaled by (2m + 1) / 256; above, the distance to 255 shrinks. For
        // example, m = 64 takes v = 200 to 101, and m = 128 leaves v = 200 at 200.
        nv = mC < 128 ? ((vP + 1) * (2 * mC + 1)) >> 8 : 255 - (((256 - vP) * (511 - 2 * mC)) >> 8);
        break;
      case ZColorizationBrightnessAlgorithm::LinearBrightness:
        nv = ClampToByte(vP + mC - 128);
        break;
      case ZColorizationBrightnessAlgorithm::BrightnessOnlySaturated:
        // The shift grows with saturation squared, so grey pixels keep their value and s = 255
        // roughly doubles the shift m - 128.
        nv = ClampToByte(vP + (mC - 128) * sP * sP / 32768);
        break;
    }
  }
  // The saturation is either the colour's own, or the pixel's scaled by the colour's: sP = 255
  // with sC = 128 gives 128.
  const int ns = takeSaturation ? sC : ((sP + 1) * sC) >> 8;
  ZColor n = colour;
  n.SetHSV(hC, uint8(ns), uint8(nv));
  n.A = colour.A;
  BlendRGB(n);
}

ZColor ZColor::GetColorByPluginCategory(const ZStringT<60>& category) {
  struct Entry {
    const char* Name;
    uint8 R, G, B;
  };
  static const Entry exact[] = {
      {"Dynamics", 127, 93, 0},     {"Distortion", 127, 0, 0},  {"Modulation", 0, 73, 127},
      {"Stereo", 0, 127, 125},      {"Spectral", 127, 0, 50},   {"Special", 127, 0, 0},
      {"Synthesis", 127, 42, 110},  {"Instrument", 127, 42, 110}, {"Tambrel", 0, 73, 127},
      {"Studio", 0, 73, 127},       {"Guitar", 127, 0, 0},      {"Stomps Main", 0, 127, 27},
      {"Stomps FX", 127, 93, 0},
  };
  static const Entry parts[] = {
      {"Reverb", 114, 127, 0}, {"Delay", 114, 127, 0}, {"EQ", 0, 127, 27},  {"Generator", 127, 42, 110},
      {"Filter", 0, 127, 27},  {"Saturation", 127, 0, 0}, {"Limit", 127, 0, 0}, {"Time", 127, 42, 110},
      {"Pitch", 127, 0, 50},   {"FX", 127, 0, 0},
  };
  // Exact names are tried first, so "Stomps FX" gets (127, 93, 0) rather than the "FX" entry. Then
  // the first part found anywhere in the name wins, in list order. Anything else gets the default
  // below.
  for (const Entry& e : exact)
    if (category.Compare(ZStringT<60>(e.Name)) == 0) return ZColor(e.R, e.G, e.B, 255);
  for (const Entry& e : parts)
    if (category.SearchT(ZStringT<60>(e.Name), 0) >= 0) return ZColor(e.R, e.G, e.B, 255);
  return ZColor(79, 108, 127, 255);
}
