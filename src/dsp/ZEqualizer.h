#pragma once
// ZEqualizerBase: what the equalizers share, so far their constants: the
// frequency range of the bands as decimal logarithms (20 Hz to 20 kHz) and
// the ten band colours of the editor. Both variants (the plain and the
// dynamic equalizer) hold the same values; the filters come with the DSP
// building blocks. Constants only: any thread.
#include "graphics/ZColor.h"

// The filter types the two variants are instantiated over (defined with
// the filters).
struct ZFilterType;
struct ZEqualizerProcessorFilter {
  struct Filter;
};
struct ZDynamicEqProcessorFilters {
  struct Filter;
  struct FilterType;
};

template <char Variant, char Dynamic, class Filter, class FilterType>
class ZEqualizerBase {
public:
  static constexpr int BandColorCount = 10;
  // log10(20) and log10(20000).
  static constexpr double MINEQFREQUENCYLOG = 1.3010299956639813;
  static constexpr double MAXEQFREQUENCYLOG = 4.301029995663981;

  // Opaque colours of alternating value around the hue circle; the ninth
  // and tenth repeat the first two. Built once, when the module loads.
  struct BandColors {
    ZColor Colors[BandColorCount];
    BandColors() {
      static constexpr uint8 hsv[BandColorCount][3] = {{192, 255, 120}, {160, 255, 60}, {128, 255, 120}, {96, 255, 60},
                                                {64, 255, 120},  {32, 255, 60},  {255, 255, 120}, {224, 255, 60},
                                                {192, 255, 120}, {160, 255, 60}};
      for (int i = 0; i < BandColorCount; ++i) {
        ZColor color(255, 255, 255, 255);
        color.SetHSV(hsv[i][0], hsv[i][1], hsv[i][2]);
        color.A = 255;
        Colors[i] = color;
      }
    }
    const ZColor& operator[](int i) const { return Colors[i]; }
  };
  static inline const BandColors ZEqualizerBandColors{};
};

using ZEqualizer = ZEqualizerBase<(char)0, (char)0, ZEqualizerProcessorFilter::Filter, ZFilterType>;
using ZDynamicEqualizer =
    ZEqualizerBase<(char)0, (char)1, ZDynamicEqProcessorFilters::Filter, ZDynamicEqProcessorFilters::FilterType>;
