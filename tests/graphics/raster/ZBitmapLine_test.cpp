// The coverage walk of the integer line and the compound pen.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "graphics/ZBitmap.h"
#include "graphics/raster/ZBitmapLine.h"

namespace ZBitmapLineTests {
namespace {

using Pen = ZCompoundProcessor<ZColorOp::AverageOp, ZAlphaOp::Max>;

TEST(ZBitmapLine, WalkCoversEachStepOnceAndSkipsTheEnd) {
  const std::pair<ZVector2DT<int>, ZVector2DT<int>> lines[] = {
      {{0, 0}, {10, 3}}, {{0, 0}, {3, 10}}, {{10, 0}, {0, 7}}, {{2, 9}, {9, 2}}, {{0, 0}, {8, 0}}, {{0, 0}, {5, 5}}};
  for (const auto& line : lines) {
    const ZVector2DT<int> from = line.first, to = line.second;
    std::map<int, int> perStep;  // coverage summed per major coordinate
    const bool xMajor = std::abs(to.x - from.x) > std::abs(to.y - from.y);
    const ZVector2DT<int> last = ZBitmapLine::Walk(from, to, [&](int x, int y, int c) {
      EXPECT_FALSE(x == to.x && y == to.y);
      EXPECT_GE(c, 0);
      EXPECT_LE(c, 255);
      perStep[xMajor ? x : y] += c;
    });
    EXPECT_EQ(last.x, to.x);
    EXPECT_EQ(last.y, to.y);
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    EXPECT_EQ(int(perStep.size()), steps);
    for (const auto& [major, sum] : perStep) EXPECT_EQ(sum, 255) << major;
  }
}

TEST(ZBitmapLine, DrawClipsAndStartsFromTheSmallerX) {
  ZBitmap b({8, 8});
  b.Fill(ZColor(0, 0, 0, 0));
  const Pen pen{ZColor(255, 0, 0, 255), 240};
  // Given right to left, the walk starts at x = 0 and leaves (6, 2) undrawn.
  ZBitmapLine::Draw(b, {6, 2}, {0, 2}, pen);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(b.At(x, 2).A, x < 6 ? 255 : 0) << x;
  // Far outside the bitmap: nothing, no stray writes.
  ZBitmapLine::Draw(b, {-100, -5}, {100, -1}, pen);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(b.At(x, 0).A, 0);
}

TEST(ZBitmapLine, CompoundPenRule) {
  struct Case {
    ZColor pixel;
    int coverage;
    ZColor expected;
  };
  const ZColor pen(200, 100, 0, 255);
  const Case cases[] = {
      {ZColor(1, 2, 3, 0), 255, ZColor(200, 100, 0, 255)},      // empty pixel takes the pen
      {ZColor(0, 0, 0, 100), 255, ZColor(100, 50, 0, 240)},     // average, alpha to the floor
      {ZColor(0, 0, 0, 250), 255, ZColor(100, 50, 0, 250)},     // alpha above the floor stays
      {ZColor(0, 0, 0, 10), 128, ZColor(50, 25, 0, 120)},       // half coverage: w 128, floor 120
      {ZColor(0, 0, 0, 0), 128, ZColor(200, 100, 0, 128)},
  };
  for (const Case& c : cases) {
    ZColor p = c.pixel;
    Pen{pen, 240}.Apply(p, c.coverage);
    EXPECT_EQ(p, c.expected) << int(c.pixel.A) << " " << c.coverage;
  }
}

}  // namespace
}  // namespace ZBitmapLineTests
