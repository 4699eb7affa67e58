/*
 * Tests a byte kernel that transforms a buffer in place and advances a key passed by reference. It
 * checks golden output for one start key, that every member matches the portable version, that a
 * second pass from the same start key restores the input, and that split calls equal one call.
 */
#include "dsp/kernels/ZArrayCypher.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/KernelTest.h"

namespace {

// Fills bytes 7, 8, 9 and so on, wrapping after 255.
std::vector<unsigned char> Bytes(size_t n) {
  std::vector<unsigned char> v(n);
  std::iota(v.begin(), v.end(), static_cast<unsigned char>(7));
  return v;
}

TEST(ZArrayCypher, GoldenBytesPinTheConstants) {
  // Stored scrambled data reads back only with these exact key streams.
  std::vector<unsigned char> data(8, 0);
  unsigned char key = 0x00;
  // The key passed in is updated; afterwards it must hold the end value.
  ZArray_ZCypherPtr(data.data(), 8, key);
  const std::vector<unsigned char> expected{0x00, 0xC7, 0x3E, 0x81, 0x44, 0xBB, 0x02, 0xC5};
  EXPECT_EQ(data, expected);
  EXPECT_EQ(key, 0x38);
}

TEST(ZArrayCypher, EveryMemberMatchesPortableAndRestores) {
  for (auto& m : ZRUNNABLE_MEMBERS(ZArray_ZCypher)) {
    for (int n : ZKernelTestSizes()) {
      for (unsigned char start : {0x00, 0x01, 0x7F, 0xFF}) {
        auto ref = Bytes(n), got = Bytes(n);
        unsigned char kr = start, kg = start;
        ZArray_ZCypher_Default(ref.data(), n, kr);
        m.fn(got.data(), n, kg);
        ASSERT_EQ(ref, got) << m.name << " n=" << n;
        ASSERT_EQ(kr, kg) << m.name << " n=" << n;
        unsigned char again = start;
        // A second pass from the same start key must undo the first.
        m.fn(got.data(), n, again);
        ASSERT_EQ(got, Bytes(n)) << m.name << " n=" << n;
      }
    }
  }
}

TEST(ZArrayCypher, PiecesEqualOneCallAndKeyDependsOnlyOnStart) {
  auto whole = Bytes(37), pieces = Bytes(37);
  unsigned char k1 = 0x42, k2 = 0x42;
  // The key carries between calls: 5 + 13 + 19 = 37 bytes must equal one call, end key included.
  ZArray_ZCypherPtr(whole.data(), 37, k1);
  ZArray_ZCypherPtr(pieces.data(), 5, k2);
  ZArray_ZCypherPtr(pieces.data() + 5, 13, k2);
  ZArray_ZCypherPtr(pieces.data() + 18, 19, k2);
  EXPECT_EQ(whole, pieces);
  EXPECT_EQ(k1, k2);

  auto other = Bytes(37);
  unsigned char k3 = 0x43;
  ZArray_ZCypherPtr(other.data(), 37, k3);
  EXPECT_NE(whole, other);
}

// Data and key must both stay unchanged.
TEST(ZArrayCypher, NonPositiveCountTouchesNothing) {
  for (int n : {0, -1, -100}) {
    auto data = Bytes(4);
    unsigned char key = 0x55;
    ZArray_ZCypherPtr(data.data(), n, key);
    EXPECT_EQ(data, Bytes(4));
    EXPECT_EQ(key, 0x55);
  }
}

} // namespace
