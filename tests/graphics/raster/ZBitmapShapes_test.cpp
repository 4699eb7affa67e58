/*
 * Tests the shape rasterisers of ZBitmap, directly and through ZDrawerToZBitmap: round rectangles,
 * circles and discs, polygons and triangles, graphs and single pixels. Most checks go through
 * Coverage, which paints the opaque Marker with Copy onto an all-zero bitmap and reads each
 * pixel's alpha back as its coverage, so whole coverage maps can be compared as flat row-major
 * vectors. Those maps then serve as the oracle for the later tests: every operator must give
 * ZColorOpReference's result at each covered pixel, and a clipped draw must match the unclipped
 * map inside the clip. CountOp, which adds one to red per visit, checks that no pixel is painted
 * twice.
 */
#include "graphics/raster/ZBitmapShapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "dsp/ZGraphColors.h"
#include "support/ZColorOpReference.h"

namespace ZBitmapShapesTests {
namespace {

using P = ZVector2DT<int>;
using PF = ZVector2DT<double>;
using R = ZRectT<int>;
using Draw = std::function<void(ZDrawerToZBitmap&, ZColor, ZColorOp::Enum)>;

// A pixel the shape never visited keeps the word 0; a visited one holds
// (1, 2, 3, coverage) after an opaque Copy.
constexpr int Unvisited = -1;
// Its colour bytes are nonzero, so even a pixel written at coverage 0 holds (1, 2, 3, 0), which
// differs from the zero word and still counts as visited.
const ZColor Marker(1, 2, 3, 255);

// Every word starts at 0, the value Coverage reads as Unvisited and from which CountOp's red
// counter starts.
ZBitmap Zeroed(int w, int h) {
  ZBitmap b({w, h});
  b.Fill(ZColor(0, 0, 0, 0));
  return b;
}

// Coverage of every pixel under an opaque Copy (Unvisited where untouched).
std::vector<int> Coverage(const Draw& draw, int w, int h, R clip = R(-1000, -1000, 1000, 1000)) {
  // The default clip of -1000 ... 1000 is far wider than any bitmap drawn here, so only an
  // explicit clip limits the shape.
  ZBitmap b = Zeroed(w, h);
  b.SetClipRect(clip);
  ZDrawerToZBitmap d(&b);
  draw(d, Marker, ZColorOp::Copy);
  // Row-major: the pixel (x, y) lands at index y * w + x, the indexing every test below uses.
  std::vector<int> map;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) map.push_back(b.At(x, y).GetWord() == 0 ? Unvisited : b.At(x, y).A);
  return map;
}

// Both ends are inclusive: Row(map, 10, 2, 0, 9) returns indices 20 ... 29, the whole third row of
// a 10-wide map.
std::vector<int> Row(const std::vector<int>& map, int w, int y, int from, int to) {
  return std::vector<int>(map.begin() + y * w + from, map.begin() + y * w + to + 1);
}

// The seed makes each start bitmap reproducible, so the per-operator test can rebuild the same
// 'before' pixels; pixels with (x + y) % 5 == 0 get alpha 0 so operators also meet transparent
// destinations.
ZBitmap RandomBitmap(int w, int h, uint32 seed) {
  ZBitmap b({w, h});
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ZColor c = ZColor::FromWord(random());
      if ((x + y) % 5 == 0) c.A = 0;
      b.At(x, y) = c;
    }
  return b;
}

// Counts the operator's visits in the red byte (the geometry is the same
// for every operator, so this shows each of them changes a pixel once).
struct CountOp {
  ZColor Color;
  static void Apply(ZColor& d, ZColor, int) { ++d.R; }
};

// The same value as Unvisited, so expected rows can be written as literals with D for unvisited
// pixels.
constexpr int D = -1;  // a dash: no pass visits the pixel

// --- Exact coverages ---------------------------------------------------------------------------

TEST(ZBitmapShapesTest, FilledRoundRectangleCoverages) {
  // The 8 x 6 rectangle with radius 2; expected7 lists its 48 coverages row by row, symmetric in
  // both axes.
  const auto seven = Coverage([](auto& d, ZColor c, auto op) { d.FillRoundRectangle(R(0, 0, 7, 5), 2, c, op); }, 8, 6);
  const std::vector<int> expected7 = {44,  195, 255, 255, 255, 255, 195, 44,  195, 255, 255, 255, 255, 255, 255, 195,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      195, 255, 255, 255, 255, 255, 255, 195, 44,  195, 255, 255, 255, 255, 195, 44};
  // The test expects reversed corners and radius 9 to yield exactly this map again, so the corners
  // are ordered and the large radius gives the same shape as 2 here.
  EXPECT_EQ(seven, expected7);
  // Corners given the other way round and a larger radius: the same shape.
  EXPECT_EQ(Coverage([](auto& d, ZColor c, auto op) { d.FillRoundRectangle(R(7, 5, 0, 0), 9, c, op); }, 8, 6),
            expected7);
  // A 10 x 9 rectangle with radius 3: the top and bottom rows leave their end pixels unvisited and
  // rows 1, 2 repeat mirrored at rows 7, 6.
  const auto nine = Coverage([](auto& d, ZColor c, auto op) { d.FillRoundRectangle(R(0, 0, 9, 8), 3, c, op); }, 10, 9);
  const std::vector<int> edge = {D, 101, 214, 255, 255, 255, 255, 214, 101, D};
  const std::vector<int> r1 = {101, 255, 255, 255, 255, 255, 255, 255, 255, 101};
  const std::vector<int> r2 = {214, 255, 255, 255, 255, 255, 255, 255, 255, 214};
  const std::vector<int> full(10, 255);
  const std::vector<std::vector<int>> rows = {edge, r1, r2, full, full, full, r2, r1, edge};
  for (int y = 0; y < 9; ++y) EXPECT_EQ(Row(nine, 10, y, 0, 9), rows[y]) << "row " << y;
  // Radius 1: the four corner pixels at 149; radius 0 or below: the plain
  // rectangle.
  const auto one = Coverage([](auto& d, ZColor c, auto op) { d.FillRoundRectangle(R(0, 0, 4, 3), 1, c, op); }, 5, 4);
  // Only the first row is checked for radius 1; each corner pixel has coverage 149 and the rest of
  // the row is full.
  EXPECT_EQ(Row(one, 5, 0, 0, 4), (std::vector<int>{149, 255, 255, 255, 149}));
  // Radius 0 and a negative radius both give all 20 pixels at full coverage, no corner rounding.
  for (int radius : {0, -4})
    EXPECT_EQ(Coverage([&](auto& d, ZColor c, auto op) { d.FillRoundRectangle(R(0, 0, 4, 3), radius, c, op); }, 5, 4),
              std::vector<int>(20, 255));
}

// The outline is checked on spot pixels of a radius-5 corner, then for mirror symmetry, then
// against a table of arc steps for several radii.
TEST(ZBitmapShapesTest, RoundRectangleOutline) {
  const auto map = Coverage([](auto& d, ZColor c, auto op) { d.RoundRectangle(R(0, 0, 20, 20), 5, c, op); }, 21, 21);
  const auto at = [&](int x, int y) { return map[y * 21 + x]; };
  // Pixel (16, 20) is the bottom edge pixel one column right of the corner centre at x = 15; its
  // inner neighbour (16, 19) gets the remaining 26, and 229 + 26 = 255.
  EXPECT_EQ(at(16, 20), 229);
  EXPECT_EQ(at(16, 19), 26);
  EXPECT_EQ(at(18, 20), 0);
  EXPECT_EQ(at(18, 19), 255);
  EXPECT_EQ(at(19, 19), 0);
  EXPECT_EQ(at(20, 15), 255);
  EXPECT_EQ(at(15, 20), 255);
  // The centre stays unvisited: an outline paints no interior.
  EXPECT_EQ(at(10, 10), Unvisited);
  // Mirror symmetry.
  for (int y = 0; y <= 20; ++y)
    for (int x = 0; x <= 20; ++x) {
      // Both mirror axes pass through column and row 10, so every coverage must equal its
      // reflection.
      EXPECT_EQ(at(x, y), at(20 - x, y));
      EXPECT_EQ(at(x, y), at(x, 20 - y));
    }

  // The arc walk (b, u, E) per radius: outer pixel (xR + b, yB + u) at E,
  // inner one row nearer at 255 - E; the last step on the diagonal paints
  // outer pixels only when u = b.
  struct Step {
    // b steps outward along x from the corner centre, u is the outer row's offset in y and e the
    // outer pixel's coverage.
    int b, u, e;
  };
  const std::vector<std::pair<int, std::vector<Step>>> walks = {
      {1, {{1, 1, 0}}},
      {2, {{1, 2, 186}}},
      {3, {{1, 3, 211}, {2, 3, 60}}},
      {4, {{1, 4, 222}, {2, 4, 118}, {3, 3, 164}}},
      {5, {{1, 5, 229}, {2, 5, 148}, {3, 5, 0}, {4, 4, 0}}},
      {8, {{1, 8, 238}, {2, 8, 190}, {3, 8, 106}, {4, 7, 236}, {5, 7, 62}, {6, 6, 74}}},
      {10, {{1, 10, 242}, {2, 10, 203}, {3, 10, 137}, {4, 10, 42}, {5, 9, 168}, {6, 9, 0}, {7, 8, 36}}},
  };
  for (const auto& [r, steps] : walks) {
    const auto m = Coverage([r = r](auto& d, ZColor c, auto op) { d.RoundRectangle(R(0, 0, 40, 40), r, c, op); }, 41, 41);
    // (xR, yB) is the lower-right corner centre of the 41 x 41 rectangle; for r = 5 it is (35, 35)
    // and step (1, 5, 229) names pixel (36, 40), matching pixel (16, 20) in the 21 x 21 case.
    const int xR = 40 - r, yB = 40 - r;
    for (const Step& s : steps) {
      EXPECT_EQ(m[(yB + s.u) * 41 + xR + s.b], s.e) << "r " << r << " b " << s.b;
      // Only when u > b is the inner pixel a separate one row nearer, carrying the complement; the
      // final diagonal step with u == b has none.
      if (s.u > s.b) {
        EXPECT_EQ(m[(yB + s.u - 1) * 41 + xR + s.b], 255 - s.e) << "r " << r << " b " << s.b;
      }
    }
  }

  // Radius 0 and one-pixel-wide rectangles: every border pixel once.
  for (const R& rect : {R(2, 2, 8, 6), R(3, 1, 3, 7), R(1, 4, 8, 4), R(5, 5, 5, 5), R(1, 1, 2, 9)}) {
    // Each rectangle includes a degenerate case: one column, one row, a single pixel or two
    // columns, where opposite borders coincide or touch and a pixel could be visited twice.
    ZBitmap b = Zeroed(12, 12);
    b.RoundRectangle(rect, 0, CountOp{Marker});
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool border = x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom &&
                            (x == rect.left || x == rect.right || y == rect.top || y == rect.bottom);
        // Exactly one visit on the border and none elsewhere, checked through CountOp's red
        // counter.
        EXPECT_EQ(b.At(x, y).R, border ? 1 : 0) << x << "," << y;
      }
  }
  // A negative radius counts as 0.
  EXPECT_EQ(Coverage([](auto& d, ZColor c, auto op) { d.RoundRectangle(R(0, 0, 6, 6), -3, c, op); }, 7, 7),
            Coverage([](auto& d, ZColor c, auto op) { d.RoundRectangle(R(0, 0, 6, 6), 0, c, op); }, 7, 7));
}

TEST(ZBitmapShapesTest, CircleOutlineCoverages) {
  // The circle is centred at (r + 1, r + 1) in a (2r + 3)-square, leaving a one-pixel margin
  // around its bounding square.
  const auto circle = [](int r) {
    return Coverage([r](auto& d, ZColor c, auto op) { d.Circle(P(r + 1, r + 1), r, c, op); }, 2 * r + 3, 2 * r + 3);
  };
  const auto rows = [&](int r) {
    const auto m = circle(r);
    std::vector<std::vector<int>> v;
    // Rows 1 ... 2r + 1 and columns 1 ... 2r + 1 cut out exactly the bounding square, dropping the
    // margin.
    for (int y = 1; y <= 2 * r + 1; ++y) v.push_back(Row(m, 2 * r + 3, y, 1, 2 * r + 1));
    return v;
  };
  EXPECT_EQ(rows(1), (std::vector<std::vector<int>>{{0, 255, 0}, {255, D, 255}, {0, 255, 0}}));
  EXPECT_EQ(rows(2), (std::vector<std::vector<int>>{{D, 186, 255, 186, D},
                                                    {186, 69, D, 69, 186},
                                                    {255, D, D, D, 255},
                                                    {186, 69, D, 69, 186},
                                                    {D, 186, 255, 186, D}}));
  const std::vector<int> a = {D, 60, 211, 255, 211, 60, D}, b = {60, 195, 44, D, 44, 195, 60},
                         c = {211, 44, D, D, D, 44, 211}, m = {255, D, D, D, D, D, 255};
  EXPECT_EQ(rows(3), (std::vector<std::vector<int>>{a, b, c, m, c, b, a}));
  const auto five = circle(5);
  // For r = 5 the bitmap is 13 wide with the centre at (6, 6), so at(dx, dy) reads the pixel at
  // that offset from the centre.
  const auto at = [&](int dx, int dy) { return five[(6 + dy) * 13 + 6 + dx]; };
  // Every check is made in all four quadrants, so the four-way mirrored plotting is covered.
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      EXPECT_EQ(at(3 * sx, 4 * sy), 255);
      EXPECT_EQ(at(3 * sx, 5 * sy), 0);
      EXPECT_EQ(at(4 * sx, 4 * sy), 0);
      EXPECT_EQ(at(1 * sx, 5 * sy), 229);
      EXPECT_EQ(at(5 * sx, 1 * sy), 229);
      EXPECT_EQ(at(1 * sx, 4 * sy), 26);
      EXPECT_EQ(at(2 * sx, 5 * sy), 148);
      EXPECT_EQ(at(2 * sx, 4 * sy), 107);
      EXPECT_EQ(at(4 * sx, 2 * sy), 107);
    }

  // Radius 0 visits the centre four times; a negative radius draws |r| only
  // when its square lies inside the clip.
  ZBitmap add({3, 3});
  // An opaque black start, so Add shows the number of visits: four adds of (10, 20, 30) give (40,
  // 80, 120).
  add.Fill(ZColor(0, 0, 0, 255));
  ZDrawerToZBitmap d(&add);
  d.Circle(P(1, 1), 0, ZColor(10, 20, 30, 255), ZColorOp::Add);
  EXPECT_EQ(add.At(1, 1), ZColor(40, 80, 120, 255));
  EXPECT_EQ(add.At(0, 1), ZColor(0, 0, 0, 255));
  // With a wide clip a radius of -3 draws the same map as 3.
  EXPECT_EQ(Coverage([](auto& dr, ZColor col, auto op) { dr.Circle(P(4, 4), -3, col, op); }, 9, 9),
            Coverage([](auto& dr, ZColor col, auto op) { dr.Circle(P(4, 4), 3, col, op); }, 9, 9));
  // The radius-3 square spans columns 1 ... 7; the clip starts at column 2, so the negative radius
  // draws nothing at all.
  EXPECT_EQ(Coverage([](auto& dr, ZColor col, auto op) { dr.Circle(P(4, 4), -3, col, op); }, 9, 9, R(2, 0, 8, 8)),
            std::vector<int>(81, Unvisited));
}

TEST(ZBitmapShapesTest, FilledCircleCoverages) {
  // The disc lives in the same (2r + 3)-square layout as the circle test, with an optional clip.
  const auto disc = [](int r, R clip = R(-1000, -1000, 1000, 1000)) {
    return Coverage([r](auto& d, ZColor c, auto op) { d.FillCircle(P(r + 1, r + 1), r, c, op); }, 2 * r + 3, 2 * r + 3,
                    clip);
  };
  const auto rows = [&](int r) {
    const auto m = disc(r);
    std::vector<std::vector<int>> v;
    for (int y = 1; y <= 2 * r + 1; ++y) v.push_back(Row(m, 2 * r + 3, y, 1, 2 * r + 1));
    return v;
  };
  EXPECT_EQ(rows(1), (std::vector<std::vector<int>>{{149, 255, 149}, {255, 255, 255}, {149, 255, 149}}));
  const std::vector<int> e2 = {D, 195, 255, 195, D}, m2 = {195, 255, 255, 255, 195}, f5(5, 255);
  EXPECT_EQ(rows(2), (std::vector<std::vector<int>>{e2, m2, f5, m2, e2}));
  const std::vector<int> a = {D, 101, 214, 255, 214, 101, D}, b = {101, 255, 255, 255, 255, 255, 101},
                         c = {214, 255, 255, 255, 255, 255, 214}, f7(7, 255);
  EXPECT_EQ(rows(3), (std::vector<std::vector<int>>{a, b, c, f7, c, b, a}));
  // Half-widths from the painted spans.
  for (const auto& [r, widths] : std::vector<std::pair<int, std::vector<int>>>{
           {5, {2, 4, 4, 5, 5, 5, 5, 5, 4, 4, 2}},
           {10, {3, 5, 7, 8, 8, 9, 9, 10, 10, 10, 10, 10, 10, 10, 9, 9, 8, 8, 7, 5, 3}}}) {
    // A row with half-width w paints 2w + 1 pixels: for r = 5 the top row has w = 2, so 5 painted
    // pixels.
    const auto m = disc(r);
    for (int y = 1; y <= 2 * r + 1; ++y) {
      int painted = 0;
      for (int x = 0; x < 2 * r + 3; ++x) painted += m[y * (2 * r + 3) + x] != Unvisited;
      EXPECT_EQ(painted, 2 * widths[y - 1] + 1) << "r " << r << " row " << y;
    }
  }
  // Radius 15: the disc's own rows -14 ... 14 keep their coverages under any
  // clip (ends at 89, 255 between).
  const auto whole = disc(15);
  // Index 2 * 33 + 9 is row 2, column 9, seven columns left of the centre column 16; row 2 lies 14
  // rows above the centre row 16.
  EXPECT_EQ(whole[2 * 33 + 16 - 7], 89);
  EXPECT_EQ(whole[2 * 33 + 16 - 6], 255);
  // The clips cut the disc at its top, keep only its bottom rows, or cut its bottom; rows inside
  // each clip must keep the unclipped coverages.
  for (const R& clip : {R(0, 2, 32, 32), R(0, 30, 32, 32), R(0, 0, 32, 30)}) {
    const auto cut = disc(15, clip);
    for (int y = clip.top; y <= clip.bottom; ++y)
      for (int x = 0; x < 33; ++x) EXPECT_EQ(cut[y * 33 + x], whole[y * 33 + x]) << x << "," << y;
  }
  // Radius 0 and below draw nothing; a one-pixel clip on the centre: 255.
  EXPECT_EQ(Coverage([](auto& d, ZColor c, auto op) { d.FillCircle(P(2, 2), 0, c, op); }, 5, 5),
            std::vector<int>(25, Unvisited));
  EXPECT_EQ(Coverage([](auto& d, ZColor c, auto op) { d.FillCircle(P(2, 2), -3, c, op); }, 5, 5),
            std::vector<int>(25, Unvisited));
  // A one-pixel clip on the centre (8, 8) of a radius-7 disc in a 17-square.
  const auto dot = disc(7, R(8, 8, 8, 8));
  EXPECT_EQ(dot[8 * 17 + 8], 255);
  // All 289 pixels but that one stay unvisited, so 288.
  EXPECT_EQ(std::count(dot.begin(), dot.end(), Unvisited), 17 * 17 - 1);
}

// --- Polygons ----------------------------------------------------------------------------------

std::vector<int> PolygonCoverage(const std::vector<P>& points, int w, int h, P offset = P(0, 0),
                                 R clip = R(-1000, -1000, 1000, 1000)) {
  // The points are added in the given order and filled with the given offset, inside the clip
  // passed on to Coverage.
  return Coverage(
      [&](auto& d, ZColor c, auto op) {
        ZPolygonT<P> polygon;
        for (const P& p : points) polygon.Add(p);
        d.FillPolygon(polygon, c, op, offset);
      },
      w, h, clip);
}

// The painted pixels as "x,y" pairs.
std::vector<P> Painted(const std::vector<int>& map, int w) {
  // Row-major scan order, the same order Box produces, so the two compare as vectors.
  std::vector<P> v;
  for (int i = 0; i < int(map.size()); ++i)
    if (map[i] != Unvisited) v.push_back(P(i % w, i / w));
  return v;
}

// All points of the inclusive box, row by row.
std::vector<P> Box(int x0, int y0, int x1, int y1) {
  std::vector<P> v;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) v.push_back(P(x, y));
  return v;
}

TEST(ZBitmapShapesTest, PolygonFill) {
  const std::vector<P> rectangle = {P(1, 1), P(10, 1), P(10, 8), P(1, 8)};
  // Vertex pixels are inclusive: the corners (1, 1) and (10, 8) give the 10 x 8 box.
  EXPECT_EQ(Painted(PolygonCoverage(rectangle, 14, 12), 14), Box(1, 1, 10, 8));
  EXPECT_EQ(Painted(PolygonCoverage(rectangle, 14, 12, P(0, 0), R(3, 2, 7, 6)), 14), Box(3, 2, 7, 6));
  EXPECT_EQ(Painted(PolygonCoverage({P(10, 8), P(1, 8), P(1, 1), P(10, 1)}, 14, 12), 14), Box(1, 1, 10, 8));
  // The offset (5, -3) moves the square to (5, -3) ... (15, 7), and rows above 0 fall outside the
  // bitmap, leaving Box(5, 0, 15, 7).
  EXPECT_EQ(Painted(PolygonCoverage({P(0, 0), P(10, 0), P(10, 10), P(0, 10)}, 20, 20, P(5, -3)), 20),
            Box(5, 0, 15, 7));
  // Two-point polygons are lines: the first column at or right of the edge.
  EXPECT_EQ(Painted(PolygonCoverage({P(2, 1), P(9, 7)}, 12, 10), 12),
            (std::vector<P>{P(2, 1), P(4, 2), P(5, 3), P(6, 4), P(7, 5), P(8, 6), P(9, 7)}));
  EXPECT_EQ(Painted(PolygonCoverage({P(5, 1), P(5, 8)}, 12, 10), 12), Box(5, 1, 5, 8));
  EXPECT_EQ(Painted(PolygonCoverage({P(0, 0), P(3, 10)}, 5, 12), 5),
            (std::vector<P>{P(0, 0), P(1, 1), P(1, 2), P(1, 3), P(2, 4), P(2, 5), P(2, 6), P(3, 7), P(3, 8), P(3, 9),
                            P(3, 10)}));
  // Nothing for one row, one point, no point.
  EXPECT_TRUE(Painted(PolygonCoverage({P(1, 3), P(8, 3), P(4, 3)}, 10, 6), 10).empty());
  EXPECT_TRUE(Painted(PolygonCoverage({P(1, 3)}, 10, 6), 10).empty());
  EXPECT_TRUE(Painted(PolygonCoverage({}, 10, 6), 10).empty());
  // The thin V: row 1 whole, then one pixel a row.
  std::vector<P> v = {P(1, 1), P(2, 1), P(3, 1)};
  for (int y = 2; y <= 8; ++y) v.push_back(P(2, y));
  // The tip reaches row 8 at column 2; below the top row each row keeps only column 2.
  EXPECT_EQ(Painted(PolygonCoverage({P(1, 1), P(2, 8), P(3, 1)}, 5, 10), 5), v);
  // The star's inner pentagon counts (non-zero winding).
  const auto star = PolygonCoverage({P(6, 0), P(10, 12), P(0, 4), P(12, 4), P(2, 12)}, 13, 13);
  // These points lie inside the pentagon where the star's edges cross; an even-odd rule would
  // leave them empty, non-zero winding fills them.
  for (const P& inside : {P(6, 6), P(5, 7), P(7, 7), P(6, 4), P(6, 8)}) EXPECT_NE(star[inside.y * 13 + inside.x], Unvisited);
  // A square with a square hole traversed the other way round.
  const auto holed = PolygonCoverage(
      {P(1, 1), P(10, 1), P(10, 10), P(1, 10), P(1, 1), P(4, 4), P(4, 7), P(7, 7), P(7, 4), P(4, 4)}, 12, 12);
  for (int y = 1; y <= 10; ++y)
    for (int x = 1; x <= 10; ++x) {
      // Only the four pixels 5 ... 6 in both axes are expected unvisited; the inner square's own
      // edge pixels are still filled.
      const bool hole = x >= 5 && x <= 6 && y >= 5 && y <= 6;
      EXPECT_EQ(holed[y * 12 + x] == Unvisited, hole) << x << "," << y;
    }
  // Triangles: any corner order, and the polygon of the same points.
  const auto triangle = [](P a, P b, P c) {
    return Coverage([=](auto& d, ZColor col, auto op) { d.FillTriangle(a, b, c, col, op); }, 12, 12);
  };
  const auto t = triangle(P(0, 0), P(10, 0), P(5, 5));
  // Row y of the triangle spans x = y ... 10 - y: row 0 covers 0 ... 10, row 5 only the tip pixel
  // (5, 5).
  for (int y = 0; y <= 5; ++y) EXPECT_EQ(Painted(std::vector<int>(t.begin() + y * 12, t.begin() + y * 12 + 12), 12), Box(y, 0, 10 - y, 0));
  // Rotating the corner order must not change a single coverage.
  EXPECT_EQ(triangle(P(5, 5), P(0, 0), P(10, 0)), t);
  EXPECT_EQ(triangle(P(10, 0), P(5, 5), P(0, 0)), t);
  EXPECT_EQ(PolygonCoverage({P(0, 0), P(10, 0), P(5, 5)}, 12, 12), t);
  EXPECT_EQ(Painted(triangle(P(0, 0), P(2, 4), P(4, 8)), 12),
            (std::vector<P>{P(0, 0), P(1, 1), P(1, 2), P(2, 3), P(2, 4), P(3, 5), P(3, 6), P(4, 7), P(4, 8)}));
  // Three equal points give a degenerate triangle with nothing to fill.
  EXPECT_TRUE(Painted(triangle(P(3, 3), P(3, 3), P(3, 3)), 12).empty());
}

// FillPolygonProcessing is called directly on a hand-built edge list to check its sort and its
// handling of an outline that never closes.
TEST(ZBitmapShapesTest, PolygonEdgesAndFarPoints) {
  // The edge list comes back sorted by yTop, xFixed, xBottom, xTop.
  ZBitmap b = Zeroed(8, 8);
  // edges is passed as the first list and comes back sorted; all is passed as the second.
  ZStaticList<ZBitmap::PolygonEdge, 0> edges, all;
  const auto edge = [](int x0, int y0, int x1, int y1, int dir) {
    // The first field is the start x in 16.16 fixed point (x0 * 65536); then the two end points
    // and a winding direction, with yTop = y0 and xBottom = x1.
    return ZBitmap::PolygonEdge{int64(x0) * 65536, x0, y0, x1, y1, dir};
  };
  edges.Add(edge(5, 2, 1, 6, 1));
  edges.Add(edge(1, 0, 5, 2, -1));
  edges.Add(edge(1, 0, 1, 6, 1));
  edges.Add(edge(1, 0, 0, 2, -1));
  b.FillPolygonProcessing(edges, all, CountOp{Marker});
  // The three edges with yTop 0 share the start x 65536 and so sort by xBottom 0, 1, 5; the edge
  // with yTop 2 comes last.
  ASSERT_EQ(edges.GetCount(), 4);
  EXPECT_EQ(edges[0].xBottom, 0);
  EXPECT_EQ(edges[1].xBottom, 1);
  EXPECT_EQ(edges[2].xBottom, 5);
  EXPECT_EQ(edges[3].yTop, 2);

  // An open outline (weights that never return to zero): each span ends at
  // the last active edge, nothing is read past the list.
  ZBitmap open = Zeroed(8, 8);
  ZStaticList<ZBitmap::PolygonEdge, 0> single, none;
  // A single edge from (2, 1) to (5, 4), with no edge to cancel its weight.
  single.Add(edge(2, 1, 5, 4, 1));
  open.FillPolygonProcessing(single, none, CountOp{Marker});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(open.At(x, y).R, y >= 1 && y <= 4 && x == y + 1 ? 1 : 0) << x << "," << y;

  // Double points: truncated toward zero after the offset; points that are
  // not finite draw nothing; far points fill as the near ones would.
  const auto filled = [](std::vector<PF> points, P offset, R clip = R(-1000, -1000, 1000, 1000)) {
    return Coverage(
        [&](auto& d, ZColor c, auto op) {
          ZPolygonT<PF> polygon;
          for (const PF& p : points) polygon.Add(p);
          d.FillPolygonF(polygon, c, op, offset);
        },
        10, 10, clip);
  };
  // Truncation toward zero: -0.5 becomes 0, 2.7 becomes 2, 4.9 becomes 4 and 6.9 becomes 6.
  EXPECT_EQ(filled({PF(-0.5, 2.7), PF(4.9, 2.2), PF(4.2, 6.9)}, P(0, 0)),
            PolygonCoverage({P(0, 2), P(4, 2), P(4, 6)}, 10, 10));
  // The offset is added before truncating: -0.5 + 1 = 0.5 gives 0, 2.7 + 1 = 3.7 gives 3, 4.9 + 1
  // = 5.9 gives 5 and 6.9 + 1 = 7.9 gives 7.
  EXPECT_EQ(filled({PF(-0.5, 2.7), PF(4.9, 2.2), PF(4.2, 6.9)}, P(1, 1)),
            PolygonCoverage({P(0, 3), P(5, 3), P(5, 7)}, 10, 10));
  // One NaN coordinate is enough for the whole polygon to draw nothing.
  EXPECT_EQ(filled({PF(0, 0), PF(std::nan(""), 5), PF(9, 9)}, P(0, 0)), std::vector<int>(100, Unvisited));
  // The test expects 1e300 to fill exactly as 2^30 does, so coordinates that large give the same
  // result.
  EXPECT_EQ(filled({PF(0, 0), PF(1e300, 5), PF(9, 9)}, P(0, 0)),
            filled({PF(0, 0), PF(1073741824.0, 5), PF(9, 9)}, P(0, 0)));
  // A tall polygon starting 2^30 rows up fills its visible rows at once.
  const auto tall = filled({PF(2, -1073741824.0), PF(7, -1073741824.0), PF(7, 9), PF(2, 9)}, P(0, 0));
  EXPECT_EQ(Painted(tall, 10), Box(2, 0, 7, 9));
  // Columns beyond the 16.16 range of 32 bits still fill correctly.
  const auto wide = PolygonCoverage({P(-100000, 0), P(100000, 0), P(100000, 9), P(-100000, 9)}, 10, 10);
  EXPECT_EQ(Painted(wide, 10), Box(0, 0, 9, 9));
  const auto slanted = PolygonCoverage({P(-60000, 0), P(4, 0), P(4, 9), P(-60000, 9)}, 10, 10);
  EXPECT_EQ(Painted(slanted, 10), Box(0, 0, 4, 9));
}

// --- Graphs and single pixels ------------------------------------------------------------------

TEST(ZBitmapShapesTest, GraphsFillTheirOutlines) {
  // Fills a closed double polygon with offset 0; it gives the reference maps for the graph
  // methods.
  const auto fillF = [](const std::vector<PF>& points) {
    return Coverage(
        [&](auto& d, ZColor c, auto op) {
          ZPolygonT<PF> polygon;
          for (const PF& p : points) polygon.Add(p);
          d.FillPolygonF(polygon, c, op, P(0, 0));
        },
        24, 24);
  };
  ZPolygonT<PF> curve;
  for (const PF& p : {PF(0, 10), PF(10, 5), PF(20, 10)}) curve.Add(p);
  ZGraphColorsConstant colours(ZColor(9, 9, 9, 255), Marker);
  const auto graph = Coverage([&](auto& d, ZColor, auto op) { d.PaintHorizontalGraph(curve, 20, colours, op, P(0, 0)); },
                              24, 24);
  // The graph with baseline 20 equals the curve closed by the two baseline points (20, 20) and (0,
  // 20).
  EXPECT_EQ(graph, fillF({PF(0, 10), PF(10, 5), PF(20, 10), PF(20, 20), PF(0, 20)}));
  // The curve still has its 3 points after the call, so any closing points the graph adds are not
  // left in it.
  EXPECT_EQ(curve.GetCount(), 3);
  // A baseline above the curve fills all the same; one point or None
  // draws nothing and leaves the curve alone.
  EXPECT_EQ(Coverage([&](auto& d, ZColor, auto op) { d.PaintHorizontalGraph(curve, 0, colours, op, P(0, 0)); }, 24, 24),
            fillF({PF(0, 10), PF(10, 5), PF(20, 10), PF(20, 0), PF(0, 0)}));
  ZBitmap untouched = Zeroed(24, 24);
  ZDrawerToZBitmap d(&untouched);
  d.PaintHorizontalGraph(curve, 20, colours, ZColorOp::None, P(0, 0));
  ZPolygonT<PF> single;
  single.Add(PF(3, 3));
  d.PaintHorizontalGraph(single, 20, colours, ZColorOp::Copy, P(0, 0));
  // A single-point graph and a call with None both leave the point counts unchanged.
  EXPECT_EQ(single.GetCount(), 1);
  EXPECT_EQ(curve.GetCount(), 3);

  ZPolygonT<PF> upper, lower, shortLower;
  upper.Add(PF(0, 0));
  upper.Add(PF(10, 0));
  lower.Add(PF(0, 10));
  lower.Add(PF(10, 10));
  shortLower.Add(PF(5, 12));
  // The interval graph fills between upper and lower, matching the quad (0, 0) ... (10, 10).
  EXPECT_EQ(Coverage([&](auto& dr, ZColor c, auto op) { dr.PaintHorizontalIntervalGraph(upper, lower, c, op, P(0, 0)); },
                     24, 24),
            fillF({PF(0, 0), PF(10, 0), PF(10, 10), PF(0, 10)}));
  EXPECT_EQ(upper.GetCount(), 2);
  EXPECT_EQ(lower.GetCount(), 2);
  // A lower curve with fewer points than the upper, and the same polygon passed as both bounds,
  // must still leave the counts unchanged.
  d.PaintHorizontalIntervalGraph(upper, shortLower, Marker, ZColorOp::Copy, P(0, 0));
  EXPECT_EQ(upper.GetCount(), 2);
  d.PaintHorizontalIntervalGraph(upper, upper, Marker, ZColorOp::Copy, P(0, 0));
  EXPECT_EQ(upper.GetCount(), 2);

  // SetPixel writes all four bytes inside the clip, nothing outside.
  ZBitmap pixels = Zeroed(4, 4);
  pixels.SetClipRect(R(1, 1, 2, 2));
  ZDrawerToZBitmap p(&pixels);
  // A colour with alpha 0 is stored as given, showing SetPixel writes all four bytes with no
  // blending.
  p.SetPixel(P(1, 2), ZColor(7, 8, 9, 0));
  p.SetPixel(P(0, 0), ZColor(7, 8, 9, 10));
  p.SetPixel(P(3, 1), ZColor(7, 8, 9, 10));
  EXPECT_EQ(pixels.At(1, 2), ZColor(7, 8, 9, 0));
  EXPECT_EQ(pixels.At(0, 0).GetWord(), 0u);
  EXPECT_EQ(pixels.At(3, 1).GetWord(), 0u);
}

// --- Every operator, once per pixel, and the clip ----------------------------------------------

struct Shape {
  const char* Name;
  Draw Paint;
};

// Six shapes of the same size in a 30 x 24 bitmap, FillRoundRectangle with reversed corners; the
// operator and clip tests reuse them.
std::vector<Shape> Shapes() {
  return {
      {"RoundRectangle", [](auto& d, ZColor c, auto op) { d.RoundRectangle(R(2, 3, 27, 21), 6, c, op); }},
      {"FillRoundRectangle", [](auto& d, ZColor c, auto op) { d.FillRoundRectangle(R(27, 21, 2, 3), 7, c, op); }},
      {"Circle", [](auto& d, ZColor c, auto op) { d.Circle(P(14, 12), 9, c, op); }},
      {"FillCircle", [](auto& d, ZColor c, auto op) { d.FillCircle(P(15, 11), 10, c, op); }},
      {"FillTriangle", [](auto& d, ZColor c, auto op) { d.FillTriangle(P(1, 2), P(28, 9), P(9, 22), c, op); }},
      {"FillPolygon",
       [](auto& d, ZColor c, auto op) {
         ZPolygonT<P> star;
         for (const P& p : {P(15, 0), P(24, 23), P(1, 8), P(29, 8), P(5, 23)}) star.Add(p);
         d.FillPolygon(star, c, op, P(0, 0));
       }},
  };
}

// For each shape, both colours and each operator from 1 to Count - 1, every pixel must match
// ZColorOpReference at its coverage and every unvisited pixel must stay as it was.
TEST(ZBitmapShapesTest, EveryOperatorPaintsTheSameCoveragesOnce) {
  const ZColor colours[] = {ZColor(200, 60, 120, 255), ZColor(20, 230, 90, 131)};
  for (const Shape& shape : Shapes()) {
    const auto coverage = Coverage(shape.Paint, 30, 24);
    for (const ZColor& colour : colours)
      for (int e = 1; e < ZColorOp::Count; ++e) {
        // The seed e gives each operator its own reproducible start, holding transparent pixels.
        const ZBitmap start = RandomBitmap(30, 24, uint32(e));
        ZBitmap target(start);
        ZDrawerToZBitmap d(&target);
        shape.Paint(d, colour, ZColorOp::Enum(e));
        int wrong = 0;
        for (int i = 0; i < 30 * 24; ++i) {
          const ZColor before = start.GetPixels()[i];
          const ZColor expected =
              coverage[i] == Unvisited
                  ? before
                  : ZColorOpReference::Reference(e, before, colour, ((colour.A + 1) * coverage[i]) >> 8);
          wrong += !(target.GetPixels()[i] == expected);
        }
        EXPECT_EQ(wrong, 0) << shape.Name << " " << ZColorOp::Names[e] << " alpha " << int(colour.A);
      }
    // None and values beyond the last operator draw nothing.
    for (int e : {0, 27, -1}) {
      const ZBitmap start = RandomBitmap(30, 24, 5);
      ZBitmap target(start);
      ZDrawerToZBitmap d(&target);
      shape.Paint(d, colours[0], ZColorOp::Enum(e));
      EXPECT_TRUE(std::equal(start.GetPixels(), start.GetPixels() + 30 * 24, target.GetPixels())) << shape.Name;
    }
  }
}

TEST(ZBitmapShapesTest, NoPixelIsPaintedTwice) {
  // Bitmaps of 2r + 5 with the centre at r + 2 leave two pixels of margin; the outline is 3 rows
  // taller and the fill 1 column wider than square, so non-square rectangles are covered too.
  for (int r = 0; r <= 70; ++r) {
    const int size = 2 * r + 5;
    const int c = r + 2;
    ZBitmap circle = Zeroed(size, size), disc = Zeroed(size, size), outline = Zeroed(size, size + 3),
            fill = Zeroed(size + 1, size);
    // Radius 0 is skipped for the circle and disc: the circle test shows it visits the centre four
    // times.
    if (r > 0) {
      circle.Circle(P(c, c), r, CountOp{Marker});
      disc.FillCircle(P(c, c), r, CountOp{Marker});
    }
    outline.RoundRectangle(R(1, 1, size - 2, size + 1), r, CountOp{Marker});
    fill.FillRoundRectangle(R(1, 1, size - 1, size - 2), r, CountOp{Marker});
    for (const ZBitmap* b : {&circle, &disc, &outline, &fill}) {
      int most = 0;
      // red counts visits, so the maximum over all pixels must not exceed one.
      for (int i = 0; i < b->GetWidth() * b->GetHeight(); ++i) most = std::max<int>(most, b->GetPixels()[i].R);
      EXPECT_LE(most, 1) << "radius " << r;
    }
  }
}

TEST(ZBitmapShapesTest, ClippingChangesNoPixelInsideTheClip) {
  std::mt19937 random(7);
  for (const Shape& shape : Shapes()) {
    const auto whole = Coverage(shape.Paint, 30, 24);
    for (int k = 0; k < 40; ++k) {
      const int x0 = int(random() % 30), y0 = int(random() % 24);
      // A clip may reach past the right or bottom edge, up to x0 + 29 and y0 + 23.
      const R clip(x0, y0, x0 + int(random() % 30), y0 + int(random() % 24));
      const auto cut = Coverage(shape.Paint, 30, 24, clip);
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x) {
          const bool inside = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
          // Inside the clip the coverage equals the unclipped map; outside it every pixel stays
          // unvisited.
          ASSERT_EQ(cut[y * 30 + x], inside ? whole[y * 30 + x] : Unvisited) << shape.Name << " " << x << "," << y;
        }
    }
  }
}

// --- The mask array ---------------------------------------------------------------------------

TEST(ZBitmapShapesTest, AlphaMaskArrayStartsEmpty) {
  // 64 default-constructed masks; each must report width and height 0, an empty clip (0, 0, -1,
  // -1) and no coverage buffer.
  ZArray<ZAlphaMask, 64> masks;
  for (const ZAlphaMask& m : masks) {
    EXPECT_EQ(m.GetWidth(), 0);
    EXPECT_EQ(m.GetHeight(), 0);
    EXPECT_EQ(m.ClipRect, R(0, 0, -1, -1));
    EXPECT_EQ(m.GetCoverage(), nullptr);
  }
  // Creating the last mask must leave its neighbour empty, so the elements do not share storage.
  masks[63].Create(P(129, 129));
  EXPECT_EQ(masks[63].GetWidth(), 129);
  EXPECT_EQ(masks[62].GetWidth(), 0);
}

}  // namespace
}  // namespace ZBitmapShapesTests
