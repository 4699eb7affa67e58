// The same scenes through the software drawer and the OpenGL drawer (read
// back with glReadPixels): blits at 1:1, fills, masks and shapes agree.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "data/ZFileStream.h"
#include "graphics/opengl/ZDrawerOpenGL.h"
#include "graphics/opengl/ZGLRecorder.h"

namespace ZDrawerComparisonTests {

// Width and height of the canvas in pixels. Rectangles in these tests include their right and
// bottom edges, so (0, 0, Side - 1, Side - 1) covers the whole canvas and (10, 10, 49, 39) is 40 x
// 30.
constexpr int Side = 160;

// Draws a scene with both drawers and offers three measures of agreement: the largest channel
// difference, the total ink, and the position of lines. Paint() overwrites Soft and Hard each
// time, both with the top row first, so a measure describes the latest scene and must be taken
// before the next Paint().
class DrawerComparison : public ::testing::Test {
protected:
  void SetUp() override {
    // Drawing and reading back need a current OpenGL context, so this comes before the rest of the
    // setup.
    ZGL_MAKE_CURRENT_OR_END(Side, Side)
    Source.Create(ZVector2DT<int>(40, 30));
    // No channel wraps: red ends at 234, green at 232, and alpha runs from 60 to 216. Every texel
    // is partly transparent, so each pixel of a blended blit really mixes source and background.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) Source.At(x, y) = ZColor(uint8(x * 6), uint8(y * 8), 90, uint8(60 + x * 4));
    Mask.Create(ZVector2DT<int>(30, 20));
    // The sum reaches 29 * 9 + 19 * 5 = 356 and wraps at 256, so the mask has smooth ramps as well
    // as sudden drops from nearly full coverage to nearly none.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) Mask.GetCoverage()[y * 30 + x] = uint8((x * 9 + y * 5) % 256);
  }

  // Paints the scene both ways; software pixels in Soft, OpenGL in Hard.
  void Paint(const std::function<void(ZDrawer&)>& scene) {
    // The scene runs once for each drawer, so it must draw the same thing both times and not
    // depend on state that it changes itself.
    ZBitmap target(ZVector2DT<int>(Side, Side));
    target.Fill(ZColor(0, 0, 0, 255));
    ZDrawerToZBitmap soft(&target);
    scene(soft);
    Soft.assign(target.GetPixels(), target.GetPixels() + Side * Side);
    ZDrawerOpenGL hard;
    // Several scenes leave part of the canvas unpainted. They agree only if the OpenGL picture
    // starts out black, like the software target above.
    hard.StartPainting(ZVector2DT<int>(Side, Side), ZVector2DT<double>(1.0, 1.0));
    scene(hard);
    hard.FinishPainting();
    std::vector<ZColor> rows(Side * Side);
    // The bytes land directly in the ZColor array, which relies on ZColor being four bytes in the
    // order red, green, blue, alpha.
    glReadPixels(0, 0, Side, Side, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    Hard.resize(Side * Side);
    // OpenGL returns the bottom row first. Row y of Hard comes from row Side - 1 - y, so that
    // equal indexes in Soft and Hard mean the same pixel.
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x) Hard[size_t(y * Side + x)] = rows[size_t((Side - 1 - y) * Side + x)];
  }
  // Alpha takes no part in this: two pictures that differ only in alpha count as equal. The
  // subtraction is done in int, so it cannot wrap for byte channels.
  int LargestRGBDifference() const {
    int largest = 0;
    for (size_t i = 0; i < Soft.size(); ++i)
      largest = std::max({largest, std::abs(Soft[i].R - Hard[i].R), std::abs(Soft[i].G - Hard[i].G),
                          std::abs(Soft[i].B - Hard[i].B)});
    return largest;
  }
  // Sums the red channel only, so it measures covered area just for white shapes on black. It says
  // how much was painted, not where.
  static double Ink(const std::vector<ZColor>& pixels) {
    double sum = 0;
    for (const ZColor& c : pixels) sum += c.R;
    return sum;
  }

  // The ink-weighted centre (in y for each column, or in x for each row) of
  // the band (l, t)-(r, b); NaN where the band holds almost no ink.
  static std::vector<double> Centres(const std::vector<ZColor>& pixels, ZRectT<int> band, bool columns) {
    std::vector<double> out;
    const int lines = columns ? band.GetWidth() : band.GetHeight();
    const int across = columns ? band.GetHeight() : band.GetWidth();
    for (int i = 0; i < lines; ++i) {
      // The centre is the mean position weighted by red and counted from the start of the band.
      // Values of 128 at j = 4 and at j = 5 give 1152 / 256 = 4.5, so an antialiased edge is
      // located to a fraction of a pixel.
      double ink = 0, moment = 0;
      for (int j = 0; j < across; ++j) {
        const int x = columns ? band.left + i : band.left + j, y = columns ? band.top + j : band.top + i;
        const double v = pixels[size_t(y * Side + x)].R;
        ink += v;
        moment += v * j;
      }
      // Below 64, a quarter of one full pixel, a centre would be mostly noise, and with no ink at
      // all it would divide by zero.
      out.push_back(ink < 64 ? std::nan("") : moment / ink);
    }
    return out;
  }
  // Every centre of Hard within limit of Soft's; both must find ink alike.
  void ExpectSamePlace(ZRectT<int> band, bool columns, const char* what) {
    const std::vector<double> soft = Centres(Soft, band, columns), hard = Centres(Hard, band, columns);
    int compared = 0;
    for (size_t i = 0; i < soft.size(); ++i) {
      // A line without ink in either picture has no centre to compare; EXPECT_NEAR would fail on
      // NaN.
      if (std::isnan(soft[i]) || std::isnan(hard[i])) continue;
      ++compared;
      EXPECT_NEAR(hard[i], soft[i], 0.5) << what << (columns ? " column " : " row ") << i;
    }
    // Without this, a drawer that painted nothing would pass, because every line would have been
    // skipped.
    EXPECT_GT(compared, int(soft.size()) / 2) << what;
  }

  ZBitmap Source;
  ZAlphaMask Mask;
  std::vector<ZColor> Soft, Hard;
};

TEST_F(DrawerComparison, BlitsFillsAndMasksAgreeWithinThree) {
  for (ZColorOp::Enum op : {ZColorOp::AlphaBlend, ZColorOp::Copy, ZColorOp::Add}) {
    Paint([&](ZDrawer& d) {
      // An opaque, coloured background makes a wrong weight for the destination visible; over
      // black it would not show.
      d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), ZColor(30, 60, 90, 255), ZColorOp::Copy);
      d.BitBlt(ZRectT<int>(10, 10, 49, 39), Source, ZVector2DT<int>(0, 0), 255, op);
      d.BitBlt(ZRectT<int>(60, 10, 99, 39), Source, ZVector2DT<int>(0, 0), 200, op);
    });
    EXPECT_LE(LargestRGBDifference(), 3) << ZColorOp::Names[op];
  }
  Paint([&](ZDrawer& d) {
    d.FillRectangle(ZRectT<int>(5, 5, 120, 90), ZColor(200, 100, 50, 255), ZColorOp::AlphaBlend);
    // Overlaps the first rectangle and also reaches beyond it, so the half-transparent colour is
    // blended over both orange and black.
    d.FillRectangle(ZRectT<int>(40, 30, 150, 150), ZColor(20, 200, 250, 128), ZColorOp::AlphaBlend);
    // Straddles the left edge of the second rectangle at x = 40: part of the mask lies over black
    // and part over the fill.
    d.AlphaMask(ZRectT<int>(20, 100, 49, 119), Mask, ZVector2DT<int>(0, 0), ZColor(255, 255, 0, 255),
                ZColorOp::AlphaBlend);
    d.AlphaMask(ZRectT<int>(60, 100, 89, 119), Mask, ZVector2DT<int>(0, 0), ZColor(0, 255, 128, 100),
                ZColorOp::AlphaBlend);
  });
  EXPECT_LE(LargestRGBDifference(), 3);
}

TEST_F(DrawerComparison, FilledCirclesAgreeWithinThree) {
  // The largest radius still fits the canvas: 80 - 64 = 16 and 80 + 64 = 144.
  for (int radius : {1, 5, 20, 64}) {
    Paint([&](ZDrawer& d) { d.FillCircle(ZVector2DT<int>(80, 80), radius, ZColor(255, 255, 255, 255), ZColorOp::AlphaBlend); });
    EXPECT_LE(LargestRGBDifference(), 3) << radius;
  }
}

TEST_F(DrawerComparison, RoundRectanglesAndLargeCirclesAgreeInInk) {
  for (int radius : {3, 10, 30}) {
    Paint([&](ZDrawer& d) {
      d.FillRoundRectangle(ZRectT<int>(10, 20, 140, 120), radius, ZColor(255, 255, 255, 255), ZColorOp::AlphaBlend);
    });
    // The tolerance is 5 % of the software drawer's ink, so it grows with the shape. Since only
    // totals are compared, small differences along the edges can cancel out.
    EXPECT_NEAR(Ink(Hard), Ink(Soft), 0.05 * Ink(Soft)) << radius;
  }
  Paint([&](ZDrawer& d) { d.FillCircle(ZVector2DT<int>(80, 80), 70, ZColor(255, 255, 255, 255), ZColorOp::AlphaBlend); });
  EXPECT_NEAR(Ink(Hard), Ink(Soft), 0.05 * Ink(Soft));
}

TEST_F(DrawerComparison, PatternAndQuarterTurnBlitsAgreeWithinThree) {
  Paint([&](ZDrawer& d) {
    d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), ZColor(30, 60, 90, 255), ZColorOp::Copy);
    // The tile is 10 x 8 and the target 70 x 50: seven whole tiles across, but 6.25 down, so the
    // last row of tiles is cut. The second call repeats a 40 x 30 tile, which is cut in both
    // directions.
    d.PatBltFromRect(ZRectT<int>(5, 5, 74, 54), Source, ZRectT<int>(3, 2, 12, 9), 255, ZColorOp::AlphaBlend);
    d.PatBltFromRect(ZRectT<int>(80, 5, 149, 54), Source, ZRectT<int>(0, 0, 39, 29), 180, ZColorOp::AlphaBlend);
  });
  EXPECT_LE(LargestRGBDifference(), 3) << "pattern";
  // A square turned by quarter turns lands texel centres on pixel centres.
  ZBitmap square(ZVector2DT<int>(24, 24));
  // Red grows only with x and green only with y, so a turn in the wrong direction or a mirrored
  // picture cannot pass as the right one.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) square.At(x, y) = ZColor(uint8(x * 10), uint8(y * 10), uint8(x * y % 256), 255);
  for (double turns : {0.0, 1.0, 2.0, 3.0}) {
    Paint([&](ZDrawer& d) {
      d.RotatedBlt(ZRectT<int>(50, 60, 73, 83), square, ZRectT<int>(0, 0, 23, 23), float(turns * std::numbers::pi / 2),
                   255, ZColorOp::AlphaBlend);
    });
    EXPECT_LE(LargestRGBDifference(), 3) << turns << " quarter turns";
  }
}

// Scaled and turned blits filter differently (the texture unit samples
// bilinearly, the software drawer its own filter), so they agree in
// measure rather than to 3: a scaled blit within 8 in every pixel; a
// turned one within 2 on average, with at most 2 % of the pixels more than
// 8 apart, all on its slanted edges, where the two weigh the outermost
// texels against the background differently.
struct Spread {
  // Mean over the whole canvas of each pixel's largest channel difference, including the
  // background that the blit does not touch.
  double Mean = 0;
  double FarShare = 0;  // pixels more than 8 apart
  int Largest = 0;
};

TEST_F(DrawerComparison, ScaledAndTurnedBlitsAgreeWithinTheirTolerances) {
  // Reads Soft and Hard at the time of the call, so it has to run after the Paint() it is meant to
  // judge.
  const auto spread = [&] {
    Spread out;
    int far = 0;
    double sum = 0;
    for (size_t i = 0; i < Soft.size(); ++i) {
      const int d = std::max({std::abs(Soft[i].R - Hard[i].R), std::abs(Soft[i].G - Hard[i].G),
                              std::abs(Soft[i].B - Hard[i].B)});
      sum += d;
      far += d > 8;
      out.Largest = std::max(out.Largest, d);
    }
    out.Mean = sum / double(Soft.size());
    out.FarShare = double(far) / double(Soft.size());
    return out;
  };
  // The scale factors differ by axis in some scenes: "bar" stretches 20 x 14 texels to 150 x 14
  // pixels, so only its width changes, while "shrunk row" widens 40 texels to 121 pixels and
  // squeezes 24 rows into 7. The turned scenes keep the 40 x 30 size, so only the angle matters
  // there.
  const struct {
    const char* Name;
    bool Turned;
    std::function<void(ZDrawer&)> Scene;
  } scenes[] = {
      {"twice", false, [&](ZDrawer& d) { d.StretchBlt(ZRectT<int>(10, 10, 89, 69), Source, ZRectT<int>(0, 0, 39, 29), 255, ZColorOp::AlphaBlend); }},
      {"half", false, [&](ZDrawer& d) { d.StretchBlt(ZRectT<int>(10, 10, 29, 24), Source, ZRectT<int>(0, 0, 39, 29), 255, ZColorOp::AlphaBlend); }},
      {"one and a half", false, [&](ZDrawer& d) { d.StretchBlt(ZRectT<int>(20, 20, 79, 64), Source, ZRectT<int>(0, 0, 39, 29), 200, ZColorOp::AlphaBlend); }},
      {"bar", false, [&](ZDrawer& d) { d.StretchBlt(ZRectT<int>(5, 100, 154, 113), Source, ZRectT<int>(10, 5, 29, 18), 255, ZColorOp::AlphaBlend); }},
      // Shrunk by neither 1 nor 2: the drawers sample at the same points.
      {"a third", false, [&](ZDrawer& d) { d.StretchBlt(ZRectT<int>(10, 10, 22, 19), Source, ZRectT<int>(0, 0, 39, 29), 255, ZColorOp::AlphaBlend); }},
      {"shrunk row", false, [&](ZDrawer& d) { d.StretchBlt(ZRectT<int>(10, 120, 130, 126), Source, ZRectT<int>(0, 3, 39, 26), 255, ZColorOp::AlphaBlend); }},
      {"turned 30", true, [&](ZDrawer& d) { d.RotatedBlt(ZRectT<int>(40, 40, 79, 69), Source, ZRectT<int>(0, 0, 39, 29), float(std::numbers::pi / 6), 255, ZColorOp::AlphaBlend); }},
      {"turned 100", true, [&](ZDrawer& d) { d.RotatedBlt(ZRectT<int>(40, 40, 79, 69), Source, ZRectT<int>(0, 0, 39, 29), float(100 * std::numbers::pi / 180), 255, ZColorOp::AlphaBlend); }},
  };
  for (const auto& scene : scenes) {
    Paint([&](ZDrawer& d) {
      d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), ZColor(30, 60, 90, 255), ZColorOp::Copy);
      scene.Scene(d);
    });
    const Spread s = spread();
    if (scene.Turned) {
      EXPECT_LE(s.Mean, 2.0) << scene.Name;
      // 2 % of the 160 x 160 canvas is 512 pixels. Largest is not checked for turned blits, as
      // single edge pixels may differ by more.
      EXPECT_LE(s.FarShare, 0.02) << scene.Name;
    } else {
      EXPECT_LE(s.Largest, 8) << scene.Name;
    }
  }
}

// Fixed-function blending has no form for most operators: the OpenGL
// drawer draws them as alpha blending. Subtract is d * (1 - s) there.
TEST_F(DrawerComparison, OperatorsWithoutABlendFunctionDrawAsAlphaBlending) {
  const ZColorOp::Enum alphaBlended[] = {
      ZColorOp::None,           ZColorOp::AlphaBlend,          ZColorOp::Combine,
      ZColorOp::Screen,         ZColorOp::ModulateScreen,      ZColorOp::ScreenModulate,
      ZColorOp::Color,          ZColorOp::ColorWithSaturation, ZColorOp::ColorMulSaturation,
      ZColorOp::CopyS,          ZColorOp::CopyV,               ZColorOp::Overlay,
      ZColorOp::Average,        ZColorOp::Min,                 ZColorOp::Max,
      ZColorOp::Lighten,        ZColorOp::Darken,              ZColorOp::Difference,
      ZColorOp::IncContrast,    ZColorOp::DecContrast,         ZColorOp::LightenByContrast,
      ZColorOp::DarkenByContrast};
  // Covers the three ways a colour reaches the canvas: a plain fill, a bitmap and a mask. Each
  // uses partial alpha, so that op really has to blend. The background is a Copy for both drawers,
  // which gives them the same start.
  const auto scene = [&](ZDrawer& d, ZColorOp::Enum op) {
    d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), ZColor(30, 60, 90, 255), ZColorOp::Copy);
    d.FillRectangle(ZRectT<int>(5, 5, 60, 60), ZColor(200, 100, 50, 150), op);
    d.BitBlt(ZRectT<int>(70, 10, 109, 39), Source, ZVector2DT<int>(0, 0), 200, op);
    d.AlphaMask(ZRectT<int>(20, 100, 49, 119), Mask, ZVector2DT<int>(0, 0), ZColor(255, 255, 0, 200), op);
  };
  for (ZColorOp::Enum op : alphaBlended) {
    Paint([&](ZDrawer& d) {
      // The software side draws plain alpha blending, the OpenGL side op.
      scene(d, dynamic_cast<ZDrawerOpenGL*>(&d) ? op : ZColorOp::AlphaBlend);
    });
    EXPECT_LE(LargestRGBDifference(), 3) << ZColorOp::Names[op];
  }
  Paint([&](ZDrawer& d) {
    d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), ZColor(200, 150, 100, 255), ZColorOp::Copy);
    d.FillRectangle(ZRectT<int>(10, 10, 50, 50), ZColor(255, 128, 0, 90), ZColorOp::Subtract);
  });
  // A pixel inside the subtracted rectangle, read from the OpenGL picture alone. Red is 200 * (1 -
  // 255 / 255) = 0, green 150 * 127 / 255 = 74.7, and blue stays 100 because its source is 0. The
  // colour's alpha of 90 does not weaken the effect, or red would not reach 0.
  const ZColor subtracted = Hard[size_t(30 * Side + 30)];
  EXPECT_EQ(subtracted.R, 0);
  EXPECT_NEAR(subtracted.G, 150 * (255 - 128) / 255.0, 1.0);
  EXPECT_EQ(subtracted.B, 100);
}

TEST_F(DrawerComparison, ArcBlitsCoverTheSameSector) {
  ZBitmap white(ZVector2DT<int>(40, 40));
  // With an opaque white source, the ink is simply the covered area of the sector, whatever texel
  // is sampled where. Angles are in radians.
  white.Fill(ZColor(255, 255, 255, 255));
  const struct {
    double From, To;
  } sectors[] = {{0.0, std::numbers::pi}, {0.5, 5.0}, {1.0, 2.0 * std::numbers::pi}};
  for (const auto& sector : sectors) {
    Paint([&](ZDrawer& d) {
      d.StretchBltArc(ZRectT<int>(40, 40, 79, 79), white, ZRectT<int>(0, 0, 39, 39), sector.From, sector.To, 255,
                      ZColorOp::AlphaBlend);
    });
    EXPECT_NEAR(Ink(Hard), Ink(Soft), 0.05 * Ink(Soft)) << sector.From << " to " << sector.To;
  }
}

TEST_F(DrawerComparison, AntiAliasedLinesLieInTheSamePlace) {
  const ZColor white(255, 255, 255, 255);
  // Shallow and steep lines, rising and falling, for both calls. The whole-number ends convert to
  // int without loss; the fractional ones test placement between pixels, with the last line lying
  // at y = 80.5 all along.
  const struct {
    ZVector2DT<double> From, To;
    bool Integer;
  } lines[] = {
      {{10, 20}, {150, 60}, true},    {{10, 140}, {150, 100}, true}, {{20, 10}, {60, 150}, true},
      {{10.3, 30.7}, {149.6, 90.2}, false}, {{130.5, 10.25}, {100.75, 150.5}, false}, {{10, 80.5}, {150, 80.5}, false},
  };
  for (const auto& c : lines) {
    Paint([&](ZDrawer& d) {
      ZLineParams params{white};
      if (c.Integer)
        d.Line(ZVector2DT<int>(int(c.From.x), int(c.From.y)), ZVector2DT<int>(int(c.To.x), int(c.To.y)), params);
      else
        d.LineF(c.From, c.To, params);
    });
    // A shallow line is measured column by column and a steep one row by row, so each measured
    // line crosses the stroke once over a short stretch. For x from 10 to 150, the band covers
    // columns 13 to 147.
    const bool shallow = std::abs(c.To.x - c.From.x) >= std::abs(c.To.y - c.From.y);
    // The band leaves out a few pixels at each end, where caps may differ.
    const ZRectT<int> band = shallow ? ZRectT<int>(int(std::min(c.From.x, c.To.x)) + 3, 0,
                                                   int(std::max(c.From.x, c.To.x)) - 3, Side - 1)
                                     : ZRectT<int>(0, int(std::min(c.From.y, c.To.y)) + 3, Side - 1,
                                                   int(std::max(c.From.y, c.To.y)) - 3);
    ExpectSamePlace(band, shallow, c.Integer ? "Line" : "LineF");
  }
}

TEST_F(DrawerComparison, OutlinesLieInTheSamePlace) {
  const ZColor white(255, 255, 255, 255);
  Paint([&](ZDrawer& d) { d.Circle(ZVector2DT<int>(80, 80), 50, white, ZColorOp::AlphaBlend); });
  // Each band holds one side of the outline. A column through the whole circle would meet it
  // twice, and the centre would fall near the middle whatever the radius. The columns 60 to 100
  // stay close to the top, where the curve is flat enough to be measured by column.
  ExpectSamePlace(ZRectT<int>(60, 0, 100, 79), true, "circle top");
  ExpectSamePlace(ZRectT<int>(60, 81, 100, Side - 1), true, "circle bottom");
  ExpectSamePlace(ZRectT<int>(0, 60, 79, 100), false, "circle left");
  ExpectSamePlace(ZRectT<int>(81, 60, Side - 1, 100), false, "circle right");
  for (int radius : {0, 8, 25}) {
    Paint([&](ZDrawer& d) { d.RoundRectangle(ZRectT<int>(20, 30, 139, 129), radius, white, ZColorOp::AlphaBlend); });
    // Columns 50 to 110 lie within the straight part of the edge even at radius 25, where the
    // corners take up x = 20 to 45 and 114 to 139. The vertical sides stay outside the band and
    // add no ink.
    ExpectSamePlace(ZRectT<int>(50, 0, 110, 79), true, "round rectangle top");
    ExpectSamePlace(ZRectT<int>(50, 81, 110, Side - 1), true, "round rectangle bottom");
    ExpectSamePlace(ZRectT<int>(0, 55, 79, 105), false, "round rectangle left");
    ExpectSamePlace(ZRectT<int>(81, 55, Side - 1, 105), false, "round rectangle right");
  }
  Paint([&](ZDrawer& d) { d.Rectangle(ZRectT<int>(20, 30, 139, 129), white, ZColorOp::AlphaBlend); });
  ExpectSamePlace(ZRectT<int>(30, 0, 130, 79), true, "rectangle top");
  ExpectSamePlace(ZRectT<int>(0, 40, 79, 120), false, "rectangle left");
  ExpectSamePlace(ZRectT<int>(81, 40, Side - 1, 120), false, "rectangle right");
  ExpectSamePlace(ZRectT<int>(30, 81, 130, Side - 1), true, "rectangle bottom");
}

class TextComparison : public DrawerComparison {
protected:
  void SetUp() override {
    DrawerComparison::SetUp();
    // A skip or fatal failure in the base SetUp() only returns from that function, so this one
    // would carry on without the check.
    if (IsSkipped() || HasFatalFailure()) return;
    ZFont::Init();
  }
  void TearDown() override {
    if (!IsSkipped() && !HasFatalFailure()) ZFont::Close();
  }
};

TEST_F(TextComparison, GlyphsAgreeWithinThree) {
  const struct {
    const char* File;
    double PixelHeight;
    ZColorOp::Enum Op;
    ZColor Background, Text;
  } scenes[] = {
      {"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", 13, ZColorOp::AlphaBlend,
       ZColor(232, 228, 220, 255), ZColor(20, 40, 120, 230)},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11, ZColorOp::AlphaBlend, ZColor(232, 228, 220, 255),
       ZColor(120, 20, 30, 255)},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20, ZColorOp::Add, ZColor(30, 30, 40, 255),
       ZColor(60, 150, 110, 200)},
      // The skin's light text on its dark faces.
      {"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", 15, ZColorOp::AlphaBlend,
       ZColor(43, 49, 54, 255), ZColor(230, 235, 238, 255)},
      {"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", 15, ZColorOp::AlphaBlend,
       ZColor(43, 49, 54, 255), ZColor(230, 235, 238, 180)},
  };
  // Every printable ASCII character, a line of 24 each.
  std::string printable;
  // Gives 95 characters. The four lines take 24 each, and the last gets the remaining 23, as
  // substr() stops at the end of the string.
  for (char c = ' '; c <= '~'; ++c) printable += c;
  for (const auto& scene : scenes) {
    ZFileStream file(ZStringT<60>(scene.File), ZFileStream::ModeRead);
    ZFont font;
    font.LoadFile(file, 0, 0, -scene.PixelHeight, 0);
    Paint([&](ZDrawer& d) {
      d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), scene.Background, ZColorOp::Copy);
      // The panel number also serves as the char argument, so the values 0 to 3 are each drawn
      // once. Panels are 40 pixels apart and 32 high, which keeps the lines from overlapping.
      for (int panel = 0; panel < 4; ++panel)
        d.AlignedTextOutCore(font, ZRectT<int>(6, panel * 40 + 4, 153, panel * 40 + 35),
                             ZStringT<60>(printable.substr(size_t(panel) * 24, 24).c_str()), char(panel), scene.Text,
                             scene.Op);
    });
    EXPECT_LE(LargestRGBDifference(), 3) << scene.File << " " << scene.PixelHeight;
  }
}

// Each punctuation glyph on its own, at three horizontal offsets, in the
// skin's light text at full and partial alpha and at the sizes the skin
// uses: no glyph shares a pixel with another, so every difference is that
// of one blend.
TEST_F(TextComparison, EachPunctuationGlyphAgreesWithinThree) {
  std::string punctuation;
  for (char c = '!'; c <= '~'; ++c)
    if (!std::isalnum(static_cast<unsigned char>(c))) punctuation += c;
  // The grid below is made for four rows of eight. The count also guards against a locale in which
  // isalnum() sorts characters differently.
  ASSERT_EQ(punctuation.size(), 32u);
  ASSERT_NE(punctuation.find('%'), std::string::npos);
  for (const double pixelHeight : {11.0, 13.0, 15.0, 20.0}) {
    ZFileStream file(ZStringT<60>("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"),
                     ZFileStream::ModeRead);
    ZFont font;
    font.LoadFile(file, 0, 0, -pixelHeight, 0);
    for (const int alpha : {255, 180}) {
      Paint([&](ZDrawer& d) {
        d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), ZColor(43, 49, 54, 255), ZColorOp::Copy);
        for (size_t k = 0; k < punctuation.size(); ++k) {
          // Cells are 19 pixels apart and 18 wide, rows 26 apart and 25 high, so neighbouring
          // boxes never touch. The row number modulo 3 shifts the rows by 0, 1, 2 and 0 pixels.
          // The rightmost box ends at 4 + 133 + 2 + 17 = 156, still on the canvas.
          const int x = 4 + int(k % 8) * 19 + int(k / 8) % 3, y = 2 + int(k / 8) * 26;
          d.AlignedTextOutCore(font, ZRectT<int>(x, y, x + 17, y + 24), ZStringT<60>(punctuation.substr(k, 1).c_str()),
                               char(0), ZColor(230, 235, 238, uint8(alpha)), ZColorOp::AlphaBlend);
        }
      });
      EXPECT_LE(LargestRGBDifference(), 3) << pixelHeight << " px, alpha " << alpha;
    }
  }
}

// A glyph mask reaches the screen texel for texel: a hard-edged mask at 1:1
// paints the same bytes as the software drawer at any position, and every
// partial coverage at most 1 brighter (the software rule truncates).
TEST_F(DrawerComparison, MasksArePaintedTexelForTexel) {
  ZAlphaMask edges, ramp;
  edges.Create(ZVector2DT<int>(13, 11));
  ramp.Create(ZVector2DT<int>(16, 16));
  // Coverage is either 0 or 255, so no rounding can excuse a difference. The pattern changes when
  // shifted by one texel in x or y, so a mask that is off by one shows up.
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 13; ++x) edges.GetCoverage()[y * 13 + x] = ((x * 7 + y * 3) % 5 < 2) ? 255 : 0;
  // Holds each coverage value exactly once: value i sits at column i % 16, row i / 16.
  for (int i = 0; i < 256; ++i) ramp.GetCoverage()[i] = uint8(i);
  Paint([&](ZDrawer& d) {
    d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), ZColor(0, 0, 0, 255), ZColorOp::Copy);
    for (int k = 0; k < 6; ++k)
      d.AlphaMask(ZRectT<int>(5 + k * 23, 5 + k * 7, 17 + k * 23, 15 + k * 7), edges, ZVector2DT<int>(0, 0),
                  ZColor(255, 255, 255, 255), ZColorOp::AlphaBlend);
  });
  EXPECT_EQ(LargestRGBDifference(), 0);
  Paint([&](ZDrawer& d) {
    d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), ZColor(0, 0, 0, 255), ZColorOp::Copy);
    d.AlphaMask(ZRectT<int>(10, 10, 25, 25), ramp, ZVector2DT<int>(0, 0), ZColor(255, 255, 255, 255),
                ZColorOp::AlphaBlend);
  });
  for (int m = 0; m < 256; ++m) {
    // Finds the pixel painted with coverage m. For m = 37 that is column 10 + 5 = 15 and row 10 +
    // 2 = 12.
    const size_t at = size_t((10 + m / 16) * Side + 10 + m % 16);
    // White over black should give the coverage itself. Truncation costs the software drawer one
    // step for partial values, so 128 becomes 127, while 0 and 255 stay exact.
    EXPECT_EQ(Soft[at].R, m == 0 || m == 255 ? m : m - 1) << m;
    EXPECT_EQ(Hard[at].R, m) << m;
  }
}

}  // namespace ZDrawerComparisonTests
