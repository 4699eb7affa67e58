// The vector row loops give the bytes of the plain per-pixel rules.
#include "graphics/raster/ZRasterRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Blend = ZColorOp::AlphaBlendOp;

TEST(ZRasterRows, FillMatchesThePlainRuleAtEveryAlpha) {
  // Every destination byte pattern mixes with every colour alpha; 11 and 15
  // pixels cover the eight- and four-pixel loops and their tails.
  for (const size_t length : {size_t(11), size_t(15)})
  for (int a = 0; a < 256; ++a) {
    std::vector<ZColor> ground(length);
    const ZColor colour(uint8(a * 7), uint8(255 - a), uint8(a / 3), uint8(a));
    for (int seed = 0; seed < 256; seed += 15) {
      for (size_t i = 0; i < ground.size(); ++i)
        ground[i] = ZColor(uint8(seed + 31 * i), uint8(seed * 3 + i), uint8(255 - seed), uint8(seed ^ (17 * i)));
      std::vector<ZColor> plain = ground, vector = ground;
      ZRasterRows::FillPlain<Blend>(plain.data(), int(plain.size()), colour);
      ZRasterRows::Fill<Blend>(vector.data(), int(vector.size()), colour);
      for (size_t i = 0; i < ground.size(); ++i)
        ASSERT_EQ(plain[i].GetWord(), vector[i].GetWord()) << "alpha " << a << " seed " << seed << " pixel " << i;
    }
  }
}

}  // namespace
