#pragma once
// ZColorOp: the blend operator of every painting call, and one operator type
// per operator (AlphaBlendOp ... DarkenByContrastOp) holding the operator
// colour. The bitmap's drawing loops are templates over these types, so each
// operator's rule is compiled into its own loop.
//
// Every rule is integer arithmetic on one destination pixel d with a source
// colour s (red, green, blue) and a weight w (0 ... 255):
// - coverage form (masks, lines, shapes): s = the operator colour, w =
//   ((colour alpha + 1) * coverage) >> 8;
// - source-pixel form (blits): s = the source pixel, w = ((source alpha + 1)
//   * operator alpha) >> 8 (blits build the operator colour as white with the
//   call's alpha).
// Most rules finish a channel value x with Mix(d, x, w), whose w = 0 and
// w = 255 shortcuts are part of the result. Plain values, any thread; nothing
// allocates or throws (ParseString builds its table once, without
// allocating).
#include "core/ZString.h"
#include "core/ZTypes.h"
#include "graphics/ZColor.h"

struct ZColorOp {
  enum Enum : int32 {
    None = 0,
    AlphaBlend,
    Combine,
    Modulate,
    Screen,
    ModulateScreen,
    ScreenModulate,
    Color,
    ColorWithSaturation,
    ColorMulSaturation,
    CopyS,
    CopyV,
    Copy,
    Overlay,
    Invert,
    Add,
    Subtract,
    Average,
    Min,
    Max,
    Lighten,
    Darken,
    Difference,
    IncContrast,
    DecContrast,
    LightenByContrast,
    DarkenByContrast,
  };
  static constexpr int Count = 27;
  // The 27 names in enumerator order, then a null entry.
  static const char* const Names[Count + 1];
  // The operator named by text (case ignored); AlphaBlend for any other text.
  static Enum ParseString(const ZStringT<60>& text);

  // d at w = 0, x at w = 255, else (d * (255 - w) + x * w) >> 8.
  static constexpr uint8 Mix(int d, int x, int w) {
    return w == 0 ? uint8(d) : (w == 255 ? uint8(x) : uint8((d * (255 - w) + x * w) >> 8));
  }
  static constexpr int CoverageWeight(uint8 alpha, int coverage) { return ((alpha + 1) * coverage) >> 8; }
  static constexpr int Max3(const ZColor& c) {
    const int m = c.R > c.G ? c.R : c.G;
    return m > c.B ? m : c.B;
  }

  // Finishes red, green and blue of d toward f(d channel, s channel).
  template <class F>
  static constexpr void MixChannels(ZColor& d, const ZColor& s, int w, F f) {
    if (w == 0) return;
    d.R = Mix(d.R, f(d.R, s.R), w);
    d.G = Mix(d.G, f(d.G, s.G), w);
    d.B = Mix(d.B, f(d.B, s.B), w);
  }
  static constexpr int Modulated(int d, int s) { return ((d + 1) * s) >> 8; }
  static constexpr int Screened(int d, int s) { return 255 - (((256 - d) * (255 - s)) >> 8); }
  // The colour s rebuilt from HSV (SetHSV of s), then mixed into d by w.
  static void MixHSV(ZColor& d, ZColor t, int w, int h, int sat, int v) {
    t.SetHSV(uint8(h), uint8(sat), uint8(v));
    d.R = Mix(d.R, t.R, w);
    d.G = Mix(d.G, t.G, w);
    d.B = Mix(d.B, t.B, w);
  }

// The members every operator type shares: the colour and the two pixel
// rules. B is the bitmap type (any with At(x, y) giving a ZColor&); x and y
// must lie inside it. The last arguments of ProcessPixel are not read.
#define ZCOLOROP_MEMBERS(Name)                                                                         \
  ZColor Color;                                                                                        \
  template <class B>                                                                                   \
  void ProcessShapePixel(B& bitmap, int x, int y, uint8 coverage, int) const {                         \
    Apply(bitmap.At(x, y), Color, CoverageWeight(Color.A, coverage));                                  \
  }                                                                                                    \
  template <class B, class S>                                                                          \
  void ProcessPixel(B& bitmap, int x, int y, ZColor source, const S&, float, float) const {            \
    Apply(bitmap.At(x, y), source, CoverageWeight(source.A, Color.A));                                 \
  }                                                                                                    \
  static constexpr Enum Value = Enum::Name;

  struct AlphaBlendOp {
    ZCOLOROP_MEMBERS(AlphaBlend)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int, int sc) { return sc; });
    }
  };
  struct CombineOp {
    ZCOLOROP_MEMBERS(Combine)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int dc, int sc) {
        return dc < 128 ? 2 * (((dc + 1) * sc) >> 8) : 255 - (((255 - sc) * (512 - 2 * dc)) >> 8);
      });
    }
  };
  struct ModulateOp {
    ZCOLOROP_MEMBERS(Modulate)
    static constexpr void Apply(ZColor& d, ZColor s, int w) { MixChannels(d, s, w, Modulated); }
  };
  struct ScreenOp {
    ZCOLOROP_MEMBERS(Screen)
    static constexpr void Apply(ZColor& d, ZColor s, int w) { MixChannels(d, s, w, Screened); }
  };
  struct ModulateScreenOp {
    ZCOLOROP_MEMBERS(ModulateScreen)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int dc, int sc) {
        const int m = Modulated(dc, sc), k = Screened(dc, sc);
        return dc == 0 ? m : (dc == 255 ? k : (m * (255 - dc) + k * dc) >> 8);
      });
    }
  };
  struct ScreenModulateOp {
    ZCOLOROP_MEMBERS(ScreenModulate)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int dc, int sc) {
        const int m = Modulated(dc, sc), k = Screened(dc, sc);
        return dc == 0 ? k : (dc == 255 ? m : (m * dc + k * (255 - dc)) >> 8);
      });
    }
  };
  struct ColorOp {
    ZCOLOROP_MEMBERS(Color)
    static void Apply(ZColor& d, ZColor s, int w) {
      if (w == 0) return;
      uint8 hs, ss, vs, hd, sd, vd;
      s.GetHSV(hs, ss, vs);
      d.GetHSV(hd, sd, vd);
      MixHSV(d, s, w, hs, sd, vd);
    }
  };
  struct ColorWithSaturationOp {
    ZCOLOROP_MEMBERS(ColorWithSaturation)
    static void Apply(ZColor& d, ZColor s, int w) {
      if (w == 0) return;
      uint8 hs, ss, vs;
      s.GetHSV(hs, ss, vs);
      MixHSV(d, s, w, hs, ss, Max3(d));
    }
  };
  struct ColorMulSaturationOp {
    ZCOLOROP_MEMBERS(ColorMulSaturation)
    static void Apply(ZColor& d, ZColor s, int w) {
      if (w == 0) return;
      uint8 hs, ss, vs, hd, sd, vd;
      s.GetHSV(hs, ss, vs);
      d.GetHSV(hd, sd, vd);
      MixHSV(d, s, w, hs, ((ss + 1) * sd) >> 8, Max3(d));
    }
  };
  struct CopySOp {
    ZCOLOROP_MEMBERS(CopyS)
    static void Apply(ZColor& d, ZColor s, int w) {
      s.A = uint8(w);
      d.CopyS(s);
    }
  };
  struct CopyVOp {
    ZCOLOROP_MEMBERS(CopyV)
    static void Apply(ZColor& d, ZColor s, int w) {
      s.A = uint8(w);
      d.CopyV(s);
    }
  };
  // Replaces the whole pixel, alpha = w, whatever w is.
  struct CopyOp {
    ZCOLOROP_MEMBERS(Copy)
    static constexpr void Apply(ZColor& d, ZColor s, int w) { d = ZColor(s.R, s.G, s.B, uint8(w)); }
  };
  // Paints while building up the destination alpha; a transparent pixel
  // takes the colour outright.
  struct OverlayOp {
    ZCOLOROP_MEMBERS(Overlay)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      if (d.A == 0) {
        d = ZColor(s.R, s.G, s.B, uint8(w));
        return;
      }
      MixChannels(d, s, w, [](int, int sc) { return sc; });
      d.A = uint8(d.A + w > 255 ? 255 : d.A + w);
    }
  };
  struct InvertOp {
    ZCOLOROP_MEMBERS(Invert)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int dc, int) { return 255 - dc; });
    }
  };
  struct AddOp {
    ZCOLOROP_MEMBERS(Add)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      const auto add = [w](int dc, int sc) {
        const int v = dc + (((sc + 1) * w) >> 8);
        return uint8(v > 255 ? 255 : v);
      };
      d.R = add(d.R, s.R), d.G = add(d.G, s.G), d.B = add(d.B, s.B);
    }
  };
  struct SubtractOp {
    ZCOLOROP_MEMBERS(Subtract)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      const auto sub = [w](int dc, int sc) {
        const int v = dc - (((sc + 1) * w) >> 8);
        return uint8(v < 0 ? 0 : v);
      };
      d.R = sub(d.R, s.R), d.G = sub(d.G, s.G), d.B = sub(d.B, s.B);
    }
  };
  struct AverageOp {
    ZCOLOROP_MEMBERS(Average)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      if (d.A == 0) {
        d = ZColor(s.R, s.G, s.B, uint8(w));
        return;
      }
      MixChannels(d, s, w, [](int dc, int sc) { return (sc + dc) >> 1; });
    }
  };
  struct MinOp {
    ZCOLOROP_MEMBERS(Min)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int dc, int sc) { return dc < sc ? dc : sc; });
    }
  };
  struct MaxOp {
    ZCOLOROP_MEMBERS(Max)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int dc, int sc) { return dc > sc ? dc : sc; });
    }
  };
  // Lighten and Darken move the largest channel and scale all three by one
  // factor, keeping the channel ratios.
  struct LightenOp {
    ZCOLOROP_MEMBERS(Lighten)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      const int md = Max3(d), v = md + (((Max3(s) + 1) * w) >> 8);
      Rescale(d, md, v > 255 ? 255 : v);
    }
    static constexpr void Rescale(ZColor& d, int md, int v) {
      if (md == 0) {
        d.R = d.G = d.B = uint8(v);
        return;
      }
      d.R = uint8(d.R * v / md), d.G = uint8(d.G * v / md), d.B = uint8(d.B * v / md);
    }
  };
  struct DarkenOp {
    ZCOLOROP_MEMBERS(Darken)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      const int md = Max3(d), v = md - (((256 - Max3(s)) * w) >> 8);
      LightenOp::Rescale(d, md, v < 0 ? 0 : v);
    }
  };
  // One-sided: s - d, 0 where the destination is larger.
  struct DifferenceOp {
    ZCOLOROP_MEMBERS(Difference)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int dc, int sc) { return sc > dc ? sc - dc : 0; });
    }
  };
  struct IncContrastOp {
    ZCOLOROP_MEMBERS(IncContrast)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int dc, int sc) {
        const int v = 127 + (dc - 127) * (4335 - 16 * sc) / 255;
        return v < 0 ? 0 : (v > 255 ? 255 : v);
      });
    }
  };
  struct DecContrastOp {
    ZCOLOROP_MEMBERS(DecContrast)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      MixChannels(d, s, w, [](int dc, int sc) { return 127 + int(int16((dc - 127) * sc)) / 255; });
    }
  };
  struct LightenByContrastOp {
    ZCOLOROP_MEMBERS(LightenByContrast)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      const auto dodge = [w](int dc, int sc) {
        const int g = ((sc + 1) * w) >> 8;
        if (g == 255) return uint8(255);
        const int v = dc * 255 / (255 - g);
        return uint8(v > 255 ? 255 : v);
      };
      d.R = dodge(d.R, s.R), d.G = dodge(d.G, s.G), d.B = dodge(d.B, s.B);
    }
  };
  struct DarkenByContrastOp {
    ZCOLOROP_MEMBERS(DarkenByContrast)
    static constexpr void Apply(ZColor& d, ZColor s, int w) {
      const auto burn = [w](int dc, int sc) {
        const int g = ((256 - sc) * w) >> 8;
        if (g == 255) return uint8(0);
        const int v = (dc - g) * 255 / (255 - g);
        return uint8(v < 0 ? 0 : (v > 255 ? 255 : v));
      };
      d.R = burn(d.R, s.R), d.G = burn(d.G, s.G), d.B = burn(d.B, s.B);
    }
  };
#undef ZCOLOROP_MEMBERS

  // Calls f(op) with the operator object of e (1 ... 26) holding colour and
  // returns true; false for None and any value outside the table. The one
  // switch of a drawing call: f is instantiated once per operator type.
  template <class F>
  static bool Dispatch(int e, ZColor colour, F&& f) {
    switch (e) {
      case AlphaBlend: f(AlphaBlendOp{colour}); return true;
      case Combine: f(CombineOp{colour}); return true;
      case Modulate: f(ModulateOp{colour}); return true;
      case Screen: f(ScreenOp{colour}); return true;
      case ModulateScreen: f(ModulateScreenOp{colour}); return true;
      case ScreenModulate: f(ScreenModulateOp{colour}); return true;
      case Color: f(ColorOp{colour}); return true;
      case ColorWithSaturation: f(ColorWithSaturationOp{colour}); return true;
      case ColorMulSaturation: f(ColorMulSaturationOp{colour}); return true;
      case CopyS: f(CopySOp{colour}); return true;
      case CopyV: f(CopyVOp{colour}); return true;
      case Copy: f(CopyOp{colour}); return true;
      case Overlay: f(OverlayOp{colour}); return true;
      case Invert: f(InvertOp{colour}); return true;
      case Add: f(AddOp{colour}); return true;
      case Subtract: f(SubtractOp{colour}); return true;
      case Average: f(AverageOp{colour}); return true;
      case Min: f(MinOp{colour}); return true;
      case Max: f(MaxOp{colour}); return true;
      case Lighten: f(LightenOp{colour}); return true;
      case Darken: f(DarkenOp{colour}); return true;
      case Difference: f(DifferenceOp{colour}); return true;
      case IncContrast: f(IncContrastOp{colour}); return true;
      case DecContrast: f(DecContrastOp{colour}); return true;
      case LightenByContrast: f(LightenByContrastOp{colour}); return true;
      case DarkenByContrast: f(DarkenByContrastOp{colour}); return true;
      default: return false;
    }
  }
};
