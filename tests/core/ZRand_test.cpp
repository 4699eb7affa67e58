/*
 * Checks that the shared generator state moves by its Step recurrence and that Next returns the
 * upper bits of the new state. It then runs two threads that each take a million steps from the
 * one atomic state. The union of their results must equal the first two million steps from the
 * seed, so no step is lost or taken twice.
 */
#include "core/ZRand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using ZGlobalRand = ZRandT<ZRandBase, unsigned int>;

TEST(ZRand, DrawsFollowTheRecurrence) {
  ZGlobalRand::Global = 1;
  // s1 = 25214903917 + 11; the draw is s1 >> 16.
  EXPECT_EQ(ZGlobalRand::Next(), unsigned(25214903928ull >> 16));
  EXPECT_EQ(ZGlobalRand::Global.load(), 25214903928ull);
  uint64 state = 25214903928ull;
  // Stepping a local copy gives the expected next state without touching Global.
  ZGlobalRand::Step(state);
  EXPECT_EQ(ZGlobalRand::Next(), unsigned(state >> 16));
  EXPECT_EQ(ZGlobalRand::Global.load(), state);
}

// Two threads drawing at once take each step of the one sequence exactly
// once between them.
TEST(ZRand, ConcurrentDrawsShareOneSequence) {
  constexpr int PerThread = 1000000;
  const uint64 seed = 0x123456789ABull;
  ZGlobalRand::Global = seed;
  std::vector<uint64> a(PerThread), b(PerThread);
  auto draw = [](std::vector<uint64>& out) {
    for (uint64& s : out) s = ZGlobalRand::Step(ZGlobalRand::Global);
  };
  std::thread ta(draw, std::ref(a)), tb(draw, std::ref(b));
  ta.join();
  tb.join();

  std::vector<uint64> all(a);
  all.insert(all.end(), b.begin(), b.end());
  std::vector<uint64> expected;
  expected.reserve(all.size());
  uint64 state = seed;
  for (size_t i = 0; i < all.size(); ++i) expected.push_back(ZGlobalRand::Step(state));
  EXPECT_EQ(ZGlobalRand::Global.load(), state);
  // The interleaving of the two threads is arbitrary, so only the sorted multisets can be
  // compared.
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

}  // namespace
