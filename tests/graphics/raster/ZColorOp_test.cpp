#include "graphics/ZColorOp.h"

#include <gtest/gtest.h>

#include <random>

#include "graphics/ZBitmap.h"
#include "support/ZColorOpReference.h"

namespace ZColorOpTests {
namespace {

using ZColorOpReference::Reference;

constexpr int Weights[] = {0, 1, 127, 128, 254, 255};

// Runs f with each operator type and its enumerator.
template <class F>
void ForEachOperator(F f) {
  for (int e = 1; e < ZColorOp::Count; ++e) ZColorOp::Dispatch(e, ZColor(), [&](auto op) { f(op, e); });
}

// Destination and colour pairs covering the rules' branches: black, white,
// grey, the 127/128 boundaries, transparent destinations, random pixels.
std::vector<std::pair<ZColor, ZColor>> Pairs() {
  std::vector<std::pair<ZColor, ZColor>> pairs;
  const ZColor fixed[] = {ZColor(0, 0, 0, 0),       ZColor(255, 255, 255, 255), ZColor(127, 128, 126, 10),
                          ZColor(200, 100, 0, 255), ZColor(185, 235, 36, 0),    ZColor(1, 254, 64, 200)};
  for (const ZColor& d : fixed)
    for (const ZColor& s : fixed) pairs.emplace_back(d, s);
  std::mt19937 random(46);
  for (int i = 0; i < 400; ++i) {
    const uint32 a = random(), b = random();
    pairs.emplace_back(ZColor::FromWord(a), ZColor::FromWord(b));
  }
  return pairs;
}

// Both pixel rules of every operator against the reference, at the weights
// whose shortcuts and rounding matter and on random pixels: the coverage
// form with an opaque colour and coverage w, the source-pixel form with a
// source alpha of w at opacity 255 (both give weight w), and the general
// weights of random alphas.
TEST(ZColorOpTest, EveryOperatorMatchesTheReferenceInBothForms) {
  const auto pairs = Pairs();
  ForEachOperator([&](auto op, int e) {
    using Op = decltype(op);
    ZBitmap bitmap({1, 1});
    for (const auto& [d, s] : pairs) {
      for (int w : Weights) {
        bitmap.At(0, 0) = d;
        Op{ZColor(s.R, s.G, s.B, 255)}.ProcessShapePixel(bitmap, 0, 0, uint8(w), 0);
        ASSERT_EQ(bitmap.At(0, 0), Reference(e, d, s, w)) << ZColorOp::Names[e] << " coverage form, w " << w;

        bitmap.At(0, 0) = d;
        Op{ZColor(255, 255, 255, 255)}.ProcessPixel(bitmap, 0, 0, ZColor(s.R, s.G, s.B, uint8(w)), bitmap, 0, 0);
        ASSERT_EQ(bitmap.At(0, 0), Reference(e, d, s, w)) << ZColorOp::Names[e] << " source form, w " << w;
      }
      // Any colour alpha and coverage.
      const int coverage = (s.R * 7 + d.G) & 255;
      bitmap.At(0, 0) = d;
      Op{s}.ProcessShapePixel(bitmap, 0, 0, uint8(coverage), 0);
      ASSERT_EQ(bitmap.At(0, 0), Reference(e, d, s, ((s.A + 1) * coverage) >> 8)) << ZColorOp::Names[e];
      bitmap.At(0, 0) = d;
      Op{ZColor(0, 0, 0, uint8(coverage))}.ProcessPixel(bitmap, 0, 0, s, bitmap, 0, 0);
      ASSERT_EQ(bitmap.At(0, 0), Reference(e, d, s, ((s.A + 1) * coverage) >> 8)) << ZColorOp::Names[e];
    }
  });
}

struct Example {
  ZColorOp::Enum Op;
  ZColor Destination;
  ZColor Colour;
  int Weight;
  ZColor Expected;
};

// The documented examples, through the coverage form at full coverage.
TEST(ZColorOpTest, DocumentedExamples) {
  const Example examples[] = {
      {ZColorOp::Combine, ZColor(64, 192, 255, 9), ZColor(200, 100, 0), 255, ZColor(100, 178, 254, 9)},
      {ZColorOp::Screen, ZColor(100, 0, 0), ZColor(100, 0, 0), 255, ZColor(161, 0, 0)},
      {ZColorOp::Modulate, ZColor(100, 255, 0), ZColor(100, 255, 0), 255, ZColor(39, 255, 0)},
      {ZColorOp::ModulateScreen, ZColor(200, 0, 0), ZColor(100, 0, 0), 255, ZColor(190, 0, 0)},
      {ZColorOp::ScreenModulate, ZColor(200, 0, 0), ZColor(100, 0, 0), 255, ZColor(108, 0, 0)},
      {ZColorOp::IncContrast, ZColor(127, 130, 120), ZColor(0, 0, 0), 255, ZColor(127, 178, 8)},
      {ZColorOp::IncContrast, ZColor(200, 0, 135), ZColor(0, 0, 0), 255, ZColor(255, 0, 255)},
      {ZColorOp::DecContrast, ZColor(255, 0, 9), ZColor(128, 128, 0), 255, ZColor(191, 64, 127)},
      {ZColorOp::LightenByContrast, ZColor(100, 100, 7), ZColor(127, 255, 0), 255, ZColor(199, 255, 7)},
      {ZColorOp::DarkenByContrast, ZColor(100, 100, 200), ZColor(127, 0, 255), 255, ZColor(0, 0, 200)},
      {ZColorOp::Lighten, ZColor(100, 50, 0), ZColor(255, 0, 0), 255, ZColor(255, 127, 0)},
      {ZColorOp::Lighten, ZColor(0, 0, 0), ZColor(100, 0, 0), 255, ZColor(100, 100, 100)},
      {ZColorOp::Darken, ZColor(200, 100, 0), ZColor(128, 0, 0), 255, ZColor(73, 36, 0)},
      {ZColorOp::Difference, ZColor(80, 50, 150), ZColor(50, 80, 100), 255, ZColor(0, 30, 0)},
      {ZColorOp::Overlay, ZColor(1, 2, 3, 10), ZColor(9, 8, 7), 255, ZColor(9, 8, 7, 255)},
      {ZColorOp::Overlay, ZColor(1, 2, 3, 200), ZColor(9, 8, 7), 100, ZColor(4, 4, 4, 255)},
      {ZColorOp::Overlay, ZColor(1, 2, 3, 100), ZColor(9, 8, 7), 100, ZColor(4, 4, 4, 200)},
      {ZColorOp::AlphaBlend, ZColor(200, 200, 200, 7), ZColor(200, 200, 200), 128, ZColor(199, 199, 199, 7)},
      {ZColorOp::Color, ZColor(185, 235, 36), ZColor(185, 235, 36), 255, ZColor(182, 235, 36)},
      {ZColorOp::Copy, ZColor(1, 2, 3, 4), ZColor(9, 8, 7), 0, ZColor(9, 8, 7, 0)},
  };
  for (const Example& x : examples) {
    ZBitmap bitmap({1, 1});
    bitmap.At(0, 0) = x.Destination;
    ZColorOp::Dispatch(x.Op, ZColor(x.Colour.R, x.Colour.G, x.Colour.B, 255),
                       [&](auto op) { op.ProcessShapePixel(bitmap, 0, 0, uint8(x.Weight), 0); });
    EXPECT_EQ(bitmap.At(0, 0), x.Expected) << ZColorOp::Names[x.Op];
  }
}

TEST(ZColorOpTest, NamesAndParsing) {
  EXPECT_STREQ(ZColorOp::Names[0], "None");
  EXPECT_STREQ(ZColorOp::Names[26], "DarkenByContrast");
  EXPECT_EQ(ZColorOp::Names[27], nullptr);
  for (int e = 0; e < ZColorOp::Count; ++e) EXPECT_EQ(ZColorOp::ParseString(ZColorOp::Names[e]), e);
  EXPECT_EQ(ZColorOp::ParseString("copy"), ZColorOp::Copy);
  EXPECT_EQ(ZColorOp::ParseString("difference"), ZColorOp::Difference);
  EXPECT_EQ(ZColorOp::ParseString("none"), ZColorOp::None);
  EXPECT_EQ(ZColorOp::ParseString("bogus"), ZColorOp::AlphaBlend);
  EXPECT_EQ(ZColorOp::ParseString(""), ZColorOp::AlphaBlend);
  int dispatched = -1;
  EXPECT_FALSE(ZColorOp::Dispatch(ZColorOp::None, ZColor(), [&](auto op) { dispatched = decltype(op)::Value; }));
  EXPECT_FALSE(ZColorOp::Dispatch(27, ZColor(), [&](auto op) { dispatched = decltype(op)::Value; }));
  EXPECT_EQ(dispatched, -1);
  for (int e = 1; e < ZColorOp::Count; ++e) {
    EXPECT_TRUE(ZColorOp::Dispatch(e, ZColor(), [&](auto op) { dispatched = decltype(op)::Value; }));
    EXPECT_EQ(dispatched, e);
  }
}

// CopyS and CopyV of a colour blend the rebuilt colour in by the argument's
// alpha and keep this colour's alpha.
TEST(ZColorOpTest, CopySAndCopyVOfTheColour) {
  for (const auto& [d, s] : Pairs()) {
    ZColor a = d, b = d;
    a.CopyS(s);
    b.CopyV(s);
    EXPECT_EQ(a, Reference(ZColorOp::CopyS, d, s, s.A));
    EXPECT_EQ(b, Reference(ZColorOp::CopyV, d, s, s.A));
  }
}

}  // namespace
}  // namespace ZColorOpTests
