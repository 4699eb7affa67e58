// The equalizer's frequency range and band colours, shared by every
// equalizer variant.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/ZEqualizer.h"

namespace ZEqualizerConstantsTests {

TEST(ZEqualizerConstants, FrequencyRangeAndBandColours) {
  EXPECT_EQ(ZEqualizer::MINEQFREQUENCYLOG, std::log10(20.0));
  EXPECT_EQ(ZEqualizer::MAXEQFREQUENCYLOG, std::log10(20000.0));
  EXPECT_EQ(ZDynamicEqualizer::MINEQFREQUENCYLOG, ZEqualizer::MINEQFREQUENCYLOG);
  EXPECT_EQ(ZDynamicEqualizer::MAXEQFREQUENCYLOG, ZEqualizer::MAXEQFREQUENCYLOG);
  // Hue 192 (sector 4) and hue 255 (sector 5) at full saturation: the
  // value's channel, a zero and the sector's ramp.
  struct Case {
    int index;
    ZColor color;
  } cases[] = {
      {0, ZColor(60, 0, 120)},   // hue 192, value 120
      {6, ZColor(120, 0, 2)},    // hue 255, value 120
      {1, ZColor(0, 15, 60)},    // hue 160, value 60: sector 3
      {4, ZColor(60, 120, 0)},   // hue 64, value 120: sector 1
  };
  for (const Case& c : cases) {
    const ZColor& color = ZEqualizer::ZEqualizerBandColors[c.index];
    EXPECT_EQ(color.R, c.color.R) << c.index;
    EXPECT_EQ(color.G, c.color.G) << c.index;
    EXPECT_EQ(color.B, c.color.B) << c.index;
    EXPECT_EQ(color.A, 255) << c.index;
  }
  for (int i = 0; i < 2; ++i) {
    const ZColor& repeat = ZEqualizer::ZEqualizerBandColors[8 + i];
    const ZColor& first = ZEqualizer::ZEqualizerBandColors[i];
    EXPECT_TRUE(repeat.R == first.R && repeat.G == first.G && repeat.B == first.B);
    const ZColor& dynamic = ZDynamicEqualizer::ZEqualizerBandColors[i];
    EXPECT_TRUE(dynamic.R == first.R && dynamic.G == first.G && dynamic.B == first.B);
  }
}

}  // namespace ZEqualizerConstantsTests
