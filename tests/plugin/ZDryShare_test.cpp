#include "plugin/ZDryShare.h"

#include <gtest/gtest.h>

#include <vector>

namespace ZDryShareTests {

// Stand-ins for modules: the share only compares their addresses.
char Modules[2];
const ZAudioPlugin* Module(int index) { return reinterpret_cast<const ZAudioPlugin*>(&Modules[index]); }

// However the source's sub-blocks fall, each host sample keeps the weight of
// the first oversampled sample of its span; nothing is kept past the block.
TEST(ZDryShare, KeepsTheFirstWeightOfEveryHostSample) {
  const ZAudioPlugin* source = Module(0);
  for (int factor : {2, 4}) {
    for (const std::vector<int>& calls : {std::vector<int>{40}, {1, 2, 3, 5, 7, 22}, {3, 37}, {1, 1, 1, 37}}) {
      SCOPED_TRACE(testing::Message() << "factor " << factor << " calls " << calls.size());
      const int n = 10;
      ZDryShare share;
      share.Reserve(n);
      share.Begin(source, factor, n);
      ASSERT_TRUE(share.IsFor(source));
      std::vector<float> weights(size_t(factor) * n + 8);
      for (size_t j = 0; j < weights.size(); ++j) weights[j] = float(j + 1);
      int position = 0;
      for (int count : calls) {
        // Past the block too: the last call runs beyond n x factor.
        share.Add(weights.data() + position, count);
        position += count;
      }
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(share.GetWeights()[i], i * factor < position ? float(i * factor + 1) : 0.0f) << i;
      EXPECT_TRUE(share.HasWeights());
    }
  }
}

// A constant weight of 0 is no share; a block without a source, below the
// factor of 2 or beyond the room takes none, and End closes it.
TEST(ZDryShare, OpensOnlyForItsSourceWithRoom) {
  const ZAudioPlugin* source = Module(0);
  const ZAudioPlugin* other = Module(1);
  ZDryShare share;
  share.Reserve(16);
  share.Begin(source, 2, 16);
  EXPECT_FALSE(share.IsFor(other));
  EXPECT_FALSE(share.IsFor(nullptr));
  share.AddConstant(0.0f, 32);
  EXPECT_FALSE(share.HasWeights());
  share.End();
  EXPECT_FALSE(share.IsFor(source));
  share.AddConstant(1.0f, 32);
  EXPECT_FALSE(share.HasWeights());
  for (auto [factor, n] : {std::pair{1, 16}, {2, 17}, {2, 0}}) {
    share.Begin(source, factor, n);
    EXPECT_FALSE(share.IsFor(source)) << factor << " " << n;
  }
}

}  // namespace ZDryShareTests
