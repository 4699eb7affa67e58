// The same scenes through the software drawer and the OpenGL drawer (read
// back with glReadPixels): blits at 1:1, fills, masks and shapes agree.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/opengl/ZDrawerOpenGL.h"
#include "graphics/opengl/ZGLRecorder.h"

namespace ZDrawerComparisonTests {

constexpr int Side = 160;

class DrawerComparison : public ::testing::Test {
protected:
  void SetUp() override {
    if (!ZGLRecorder::MakeCurrent(Side, Side)) GTEST_SKIP() << "no OpenGL context on this machine";
    Source.Create(ZVector2DT<int>(40, 30));
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) Source.At(x, y) = ZColor(uint8(x * 6), uint8(y * 8), 90, uint8(60 + x * 4));
    Mask.Create(ZVector2DT<int>(30, 20));
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) Mask.GetCoverage()[y * 30 + x] = uint8((x * 9 + y * 5) % 256);
  }

  // Paints the scene both ways; software pixels in Soft, OpenGL in Hard.
  void Paint(const std::function<void(ZDrawer&)>& scene) {
    ZBitmap target(ZVector2DT<int>(Side, Side));
    target.Fill(ZColor(0, 0, 0, 255));
    ZDrawerToZBitmap soft(&target);
    scene(soft);
    Soft.assign(target.GetPixels(), target.GetPixels() + Side * Side);
    ZDrawerOpenGL hard;
    hard.StartPainting(ZVector2DT<int>(Side, Side), ZVector2DT<double>(1.0, 1.0));
    scene(hard);
    hard.FinishPainting();
    std::vector<ZColor> rows(Side * Side);
    glReadPixels(0, 0, Side, Side, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    Hard.resize(Side * Side);
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x) Hard[size_t(y * Side + x)] = rows[size_t((Side - 1 - y) * Side + x)];
  }
  int LargestRGBDifference() const {
    int largest = 0;
    for (size_t i = 0; i < Soft.size(); ++i)
      largest = std::max({largest, std::abs(Soft[i].R - Hard[i].R), std::abs(Soft[i].G - Hard[i].G),
                          std::abs(Soft[i].B - Hard[i].B)});
    return largest;
  }
  static double Ink(const std::vector<ZColor>& pixels) {
    double sum = 0;
    for (const ZColor& c : pixels) sum += c.R;
    return sum;
  }

  ZBitmap Source;
  ZAlphaMask Mask;
  std::vector<ZColor> Soft, Hard;
};

TEST_F(DrawerComparison, BlitsFillsAndMasksAgreeWithinThree) {
  for (ZColorOp::Enum op : {ZColorOp::AlphaBlend, ZColorOp::Copy, ZColorOp::Add}) {
    Paint([&](ZDrawer& d) {
      d.FillRectangle(ZRectT<int>(0, 0, Side - 1, Side - 1), ZColor(30, 60, 90, 255), ZColorOp::Copy);
      d.BitBlt(ZRectT<int>(10, 10, 49, 39), Source, ZVector2DT<int>(0, 0), 255, op);
      d.BitBlt(ZRectT<int>(60, 10, 99, 39), Source, ZVector2DT<int>(0, 0), 200, op);
    });
    EXPECT_LE(LargestRGBDifference(), 3) << ZColorOp::Names[op];
  }
  Paint([&](ZDrawer& d) {
    d.FillRectangle(ZRectT<int>(5, 5, 120, 90), ZColor(200, 100, 50, 255), ZColorOp::AlphaBlend);
    d.FillRectangle(ZRectT<int>(40, 30, 150, 150), ZColor(20, 200, 250, 128), ZColorOp::AlphaBlend);
    d.AlphaMask(ZRectT<int>(20, 100, 49, 119), Mask, ZVector2DT<int>(0, 0), ZColor(255, 255, 0, 255),
                ZColorOp::AlphaBlend);
    d.AlphaMask(ZRectT<int>(60, 100, 89, 119), Mask, ZVector2DT<int>(0, 0), ZColor(0, 255, 128, 100),
                ZColorOp::AlphaBlend);
  });
  EXPECT_LE(LargestRGBDifference(), 3);
}

TEST_F(DrawerComparison, FilledCirclesAgreeWithinThree) {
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
    EXPECT_NEAR(Ink(Hard), Ink(Soft), 0.05 * Ink(Soft)) << radius;
  }
  Paint([&](ZDrawer& d) { d.FillCircle(ZVector2DT<int>(80, 80), 70, ZColor(255, 255, 255, 255), ZColorOp::AlphaBlend); });
  EXPECT_NEAR(Ink(Hard), Ink(Soft), 0.05 * Ink(Soft));
}

}  // namespace ZDrawerComparisonTests
