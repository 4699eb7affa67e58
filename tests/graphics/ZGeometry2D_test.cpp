/*
 * Checks ZGeometry2D::ClipLine against a rectangle with integer and double coordinates, plus
 * polygon storage, vector text forms and rectangle width and emptiness. Each clipping case gives a
 * rectangle, two endpoints, the expected return and the endpoints expected after the call. ZRectT
 * edges are inclusive: ZRectT<int>(5, 5, 5, 5) is one pixel, and ZRectT<int>(2, 3, 2, 7) has width
 * 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/ZGeometry2D.h"
#include "graphics/ZPolygon.h"
#include "graphics/ZRect.h"
#include "support/ZStringTest.h"

namespace {

using V = ZVector2DT<int>;
using VD = ZVector2DT<double>;

TEST(ZGeometry2DTest, IntegerClipLine) {
  const ZRectT<int> box(0, 0, 100, 100);
  // Worked integer case, "truncates toward zero": from (-10,0) to (10,5) the line meets x = 0 at y
  // = 5 × 10/20 = 2.5, which comes back as 2. In "bottom edge" the slope is 2, so y reaches 100 at
  // x = 25. In "misses the corner" the line reaches x = 100 at y = -20, which is still above the
  // box.
  const struct {
    const char* Name;
    ZRectT<int> Rect;
    V A, B;
    bool Inside;
    V OutA, OutB;
  } cases[] = {
      {"truncates toward zero", box, {-10, 0}, {10, 5}, true, {0, 2}, {10, 5}},
      {"inside untouched", box, {5, 6}, {50, 60}, true, {5, 6}, {50, 60}},
      {"reversed ends come back swapped", box, {50, 60}, {5, 6}, true, {5, 6}, {50, 60}},
      {"rejected ends are swapped too", box, {-5, 200}, {-20, 10}, false, {-20, 10}, {-5, 200}},
      {"both left", box, {-20, 10}, {-5, 50}, false, {-20, 10}, {-5, 50}},
      {"both above", box, {10, -20}, {50, -5}, false, {10, -20}, {50, -5}},
      {"vertical through", box, {30, -50}, {30, 150}, true, {30, 0}, {30, 100}},
      {"horizontal through", box, {-50, 40}, {150, 40}, true, {0, 40}, {100, 40}},
      {"one-pixel rectangle", ZRectT<int>(5, 5, 5, 5), {0, 0}, {10, 10}, true, {5, 5}, {5, 5}},
      {"empty rectangle", ZRectT<int>(5, 5, 4, 5), {10, 10}, {0, 0}, false, {10, 10}, {0, 0}},
      {"bottom edge", box, {0, 50}, {100, 250}, true, {0, 50}, {25, 100}},
      {"misses the corner", box, {90, -30}, {130, 10}, false, {100, -20}, {130, 10}},
      // Coordinates whose products leave 32 bits.
      {"wide coordinates", box, {-2000000, -2000000}, {2000000, 2000000}, true, {0, 0}, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Copies are needed because ClipLine rewrites both endpoints through its reference arguments.
    V a = c.A, b = c.B;
    EXPECT_EQ(ZGeometry2D::ClipLine(c.Rect, a, b), c.Inside);
    // Endpoints are compared only for accepted lines, for cases whose name contains "swapped", and
    // for empty rectangles. Other rejected cases, such as "both left" or "misses the corner", may
    // leave the ends partly clipped, and their OutA and OutB are never checked.
    if (c.Inside || std::string(c.Name).find("swapped") != std::string::npos || c.Rect.IsEmpty()) {
      EXPECT_EQ(a, c.OutA);
      EXPECT_EQ(b, c.OutB);
    }
  }
}

// Worked double case: from (-5,0) to (15,10) the slope is 0.5, so the line crosses x = 0 at y =
// 2.5 and x = 10 at y = 7.5. Unlike the integer one-pixel rectangle, a double rectangle with left
// equal to right is rejected and leaves both ends unchanged.
TEST(ZGeometry2DTest, DoubleClipLine) {
  const ZRectT<double> box(0, 0, 10, 10);
  const struct {
    const char* Name;
    ZRectT<double> Rect;
    VD A, B;
    bool Inside;
    VD OutA, OutB;
  } cases[] = {
      {"end on an edge stays", box, {0, 5}, {10, 5}, true, {0, 5}, {10, 5}},
      {"cut left and right", box, {-5, 0}, {15, 10}, true, {0, 2.5}, {10, 7.5}},
      {"cut top and bottom", box, {5, -5}, {5, 15}, true, {5, 0}, {5, 10}},
      {"zero width rejects", ZRectT<double>(3, 0, 3, 10), {0, 5}, {10, 5}, false, {0, 5}, {10, 5}},
      {"outside", box, {11, 0}, {20, 5}, false, {11, 0}, {20, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    VD a = c.A, b = c.B;
    EXPECT_EQ(ZGeometry2D::ClipLine(c.Rect, a, b), c.Inside);
    // Here every case, rejected ones too, compares all four coordinates.
    EXPECT_DOUBLE_EQ(a.x, c.OutA.x);
    EXPECT_DOUBLE_EQ(a.y, c.OutA.y);
    EXPECT_DOUBLE_EQ(b.x, c.OutB.x);
    EXPECT_DOUBLE_EQ(b.y, c.OutB.y);
  }
}

TEST(ZGeometry2DTest, PolygonsAndTextForms) {
  ZPolygonT<V> polygon;
  // Exactly 32 points keep the polygon in its inline buffer, whose address is kept in `inside`.
  for (int i = 0; i < 32; ++i) polygon.Add(V(i, -i));
  const V* inside = polygon.GetData();
  // Taken at 32 points, the copy must keep its own 32 points after the original grows.
  ZPolygonT<V> copy = polygon;
  for (int i = 32; i < 40; ++i) polygon.Add(V(i, -i));
  EXPECT_NE(polygon.GetData(), inside);  // moved to the heap past 32 points
  ASSERT_EQ(polygon.GetCount(), 40);
  EXPECT_EQ(polygon[39], V(39, -39));
  EXPECT_EQ(copy.GetCount(), 32);
  EXPECT_EQ(copy[31], V(31, -31));

  // Integer vectors print as "x,y"; doubles print with six decimal places.
  EXPECT_EQ(U16(V(3, -4).GetString()), u"3,-4");
  EXPECT_EQ(U16(VD(0.5, 2).GetString()), u"0.500000,2.000000");
  EXPECT_TRUE(ZRectT<int>::Empty().IsEmpty());
  // Inclusive edges: a rectangle from x = 2 to x = 2 has width 1.
  EXPECT_EQ(ZRectT<int>(2, 3, 2, 7).GetWidth(), 1);
}

}  // namespace
