#include "plugin/ZDryShare.h"

#include <gtest/gtest.h>

#include <vector>

namespace ZDryShareTests {

// Stand-ins for modules: the share only compares their addresses.
char Modules[3];
const ZAudioPlugin* Module(int index) { return reinterpret_cast<const ZAudioPlugin*>(&Modules[index]); }

// However the pieces and a module's calls within them fall, each module's
// samples land at their oversampled index; the source's weights multiply
// the members' gains, samples the source left out of a piece are silent,
// and each host sample reads the probe the hold earlier than its first
// oversampled sample, the previous block's values across the boundary.
TEST(ZDryShare, WeighsEveryHostSampleByTheProbeTheHoldEarlier) {
  const ZAudioPlugin* source = Module(0);
  const ZAudioPlugin* members[] = {Module(1)};
  for (int factor : {2, 4}) {
    for (const std::vector<int>& pieces : {std::vector<int>{40}, {1, 2, 3, 5, 7, 22}, {3, 37}}) {
      for (int hold : {0, 3, 50}) {
        SCOPED_TRACE(testing::Message() << "factor " << factor << " pieces " << pieces.size() << " hold " << hold);
        const int n = 40 / factor;
        ZDryShare share;
        share.Reserve(n, factor, 1);
        share.SetHold(hold, 1);
        // Two blocks: the second reads the first's last values.
        std::vector<float> expected;  // the probe of both blocks in a row
        for (int block = 0; block < 2; ++block) {
          share.Begin(source, members, 1, factor, n, 1);
          ASSERT_TRUE(share.IsFor(source));
          ASSERT_TRUE(share.IsMember(members[0]));
          int base = 0;
          for (size_t p = 0; p < pieces.size(); ++p) {
            const int k = pieces[p];
            // The member in two calls, gain 2 then 3; the source skips the
            // third piece and weighs the rest by their index.
            const int first = k / 2;
            for (auto [count, gain] : {std::pair{first, 2.0f}, {k - first, 3.0f}}) {
              const int at = share.Take(members[0], count);
              if (count <= 0) continue;
              ASSERT_GE(at, 0);
              for (int i = 0; i < count; ++i) *share.Probe(0, at + i) *= gain;
            }
            if (p != 2) {
              const int at = share.Take(source, k);
              ASSERT_EQ(at, base);
              ASSERT_TRUE(share.SourceTook());
              ASSERT_FALSE(share.SourceRan());
              share.ShareLive(at);
              ASSERT_TRUE(share.SourceRan());
              for (int i = 0; i < k; ++i) *share.Probe(0, at + i) *= float(block * 1000 + at + i);
            }
            for (int i = 0; i < k; ++i) {
              const float gain = i < first ? 2.0f : 3.0f;
              expected.push_back(p == 2 ? 0.0f : gain * float(block * 1000 + base + i));
            }
            share.EndPiece(k);
            base += k;
          }
          share.SetAlign(1);
          for (int i = 0; i < n; ++i) {
            const int at = block * n * factor + i * factor - (hold + 1);
            EXPECT_EQ(share.Weight(0, i), at >= 0 ? expected[size_t(at)] : 0.0f) << block << " " << i;
          }
          share.End();
        }
      }
    }
  }
}

// A block without a source, below the factor of 2 or beyond the room takes
// no part: no module is its source or member, none takes samples; calls
// beyond the block take none, and End closes it. A closed block silences
// the held weights.
TEST(ZDryShare, OpensOnlyForItsSourceWithRoom) {
  const ZAudioPlugin* source = Module(0);
  const ZAudioPlugin* members[] = {Module(1)};
  const ZAudioPlugin* other = Module(2);
  ZDryShare share;
  share.Reserve(16, 2, 2);
  share.SetHold(4, 2);
  share.Begin(source, members, 1, 2, 16, 2);
  EXPECT_FALSE(share.IsFor(other));
  EXPECT_FALSE(share.IsMember(other));
  EXPECT_FALSE(share.IsFor(nullptr));
  EXPECT_FALSE(share.SourceRan());
  EXPECT_EQ(share.Take(other, 4), -1);
  EXPECT_EQ(share.Take(members[0], 30), 0);
  EXPECT_EQ(share.Take(members[0], 3), -1);
  // The member's gains alone, no weight from the source: nothing to mix.
  EXPECT_FALSE(share.HasWeights());
  share.End();
  EXPECT_FALSE(share.IsFor(source));
  EXPECT_FALSE(share.IsMember(members[0]));
  EXPECT_EQ(share.Take(source, 4), -1);
  for (auto [factor, n, channels] : {std::tuple{1, 16, 2}, {2, 17, 2}, {2, 0, 2}, {4, 16, 2}, {2, 16, 3}}) {
    share.Begin(source, members, 1, factor, n, channels);
    EXPECT_FALSE(share.IsFor(source)) << factor << " " << n << " " << channels;
    EXPECT_FALSE(share.IsMember(members[0]));
  }
  share.Begin(source, members, 1, 2, 16, 2);
  share.SetAlign(0);
  EXPECT_EQ(share.Weight(0, 0), 0.0f);
  EXPECT_EQ(share.Weight(1, 1), 0.0f);
}

}  // namespace ZDryShareTests
