// The OpenGL drawer's lines, polygons, graphs and rounded shapes.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "dsp/ZGraphColors.h"
#include "graphics/opengl/ZDrawerOpenGL.h"
#include "graphics/opengl/ZGLRecorder.h"

namespace ZDrawerOpenGLShapesTests {

class DrawerOpenGLShapes : public ::testing::Test {
protected:
  void SetUp() override {
    ZGL_MAKE_CURRENT_OR_END(200, 200)
    Drawer.StartPainting(ZVector2DT<int>(200, 200), ZVector2DT<double>(1.0, 1.0));
  }
  void TearDown() override { ZGLRecorder::Stop(); }
  unsigned Pixel(int x, int y) { return ZGLRecorder::ReadPixel(x, y, 200); }
  int InkedPixels(int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) count += (Pixel(x, y) & 0xFFFFFF) != 0;
    return count;
  }
  ZDrawerOpenGL Drawer;
  const ZColor White{255, 255, 255, 255};
};

TEST_F(DrawerOpenGLShapes, PolylinesFromTwoPointsPolygonsFromThree) {
  ZPolygonT<ZVector2DT<int> > line;
  line.Add(ZVector2DT<int>(10, 10));
  ZGLRecorder::Start();
  Drawer.PolyLine(line, ZLineParams{White, 1, ZColorOp::Copy}, ZVector2DT<int>(0, 0));
  EXPECT_TRUE(ZGLRecorder::Log().empty());
  line.Add(ZVector2DT<int>(30, 10));
  Drawer.PolyLine(line, ZLineParams{White, 1, ZColorOp::Copy}, ZVector2DT<int>(0, 0));
  EXPECT_EQ(ZGLRecorder::Calls("glBegin").size(), 1u);
  ZGLRecorder::Stop();
  EXPECT_NE(Pixel(20, 10) & 0xFF, 0u);

  ZPolygonT<ZVector2DT<int> > triangle;
  for (auto p : {ZVector2DT<int>(50, 50), ZVector2DT<int>(90, 50), ZVector2DT<int>(50, 90)}) triangle.Add(p);
  Drawer.FillPolygon(triangle, White, ZColorOp::Copy, ZVector2DT<int>(0, 0));
  EXPECT_EQ(Pixel(60, 60), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(85, 85), 0xFF000000u);
}

// Concave outlines fill by the non-zero rule: a star's centre is inside.
TEST_F(DrawerOpenGLShapes, ConcavePolygonsFillByNonZeroWinding) {
  ZPolygonT<ZVector2DT<double> > star;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star.Add(ZVector2DT<double>(100 + 80 * std::cos(a), 100 + 80 * std::sin(a)));
  }
  Drawer.FillPolygonF(star, White, ZColorOp::Copy, ZVector2DT<int>(0, 0));
  EXPECT_EQ(Pixel(100, 100), 0xFFFFFFFFu);  // wound twice
  EXPECT_EQ(Pixel(100, 40), 0xFFFFFFFFu);   // in the top point
  EXPECT_EQ(Pixel(40, 160), 0xFF000000u);   // between two points
}

TEST_F(DrawerOpenGLShapes, BlendingOverAnOpaqueFrameKeepsItOpaque) {
  // A compositing host shows its own background through any alpha below 255.
  Drawer.FillRectangle(ZRectT<int>(0, 0, 99, 99), ZColor(0, 0, 0, 255), ZColorOp::Copy);
  Drawer.FillRectangle(ZRectT<int>(10, 10, 59, 59), ZColor(255, 255, 255, 128), ZColorOp::AlphaBlend);
  const unsigned p = Pixel(30, 30);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(double(p & 0xFF), 128.0, 2.0);
}

TEST_F(DrawerOpenGLShapes, LineStripStaysOpenUntilFinished) {
  ZGLRecorder::Start();
  Drawer.LineTo(ZVector2DT<int>(10, 10), ZLineParams{White, 1, ZColorOp::AlphaBlend});
  Drawer.LineTo(ZVector2DT<int>(40, 10), ZLineParams{ZColor(255, 0, 0, 255), 3, ZColorOp::Copy});
  EXPECT_EQ(Drawer.StripVertexCount, 2);
  EXPECT_TRUE(ZGLRecorder::Calls("glEnd").empty());
  EXPECT_EQ(ZGLRecorder::Calls("glBlendFunc").size(), 1u);  // later operators are ignored
  Drawer.LineFinish();
  Drawer.LineFinish();  // nothing open: no stray glEnd, no OpenGL error left behind
  EXPECT_EQ(ZGLRecorder::Calls("glEnd").size(), 1u);
  EXPECT_EQ(Drawer.StripVertexCount, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawerOpenGLShapes, ThickPolylineCoversItsWidthWithSoftEdges) {
  ZPolygonT<ZVector2DT<double> > line;
  for (int x : {20, 100, 180}) line.Add(ZVector2DT<double>(x, 100));
  Drawer.PolyLineF(line, ZLineParams{White, 5, ZColorOp::AlphaBlend}, ZVector2DT<int>(0, 0));
  // Body 4 pixels wide around the centre line, fringes fading outside.
  for (int y = 98; y <= 101; ++y) EXPECT_GE(Pixel(60, y) & 0xFF, 0xC0u) << y;
  EXPECT_EQ(Pixel(60, 94), 0xFF000000u);
  EXPECT_EQ(Pixel(60, 106), 0xFF000000u);
}

TEST_F(DrawerOpenGLShapes, GraphFillsDownToTheBaseline) {
  ZPolygonT<ZVector2DT<double> > graph;
  for (int x = 10; x <= 50; ++x) graph.Add(ZVector2DT<double>(x, 20));
  ZGraphColorsConstant colours(ZColor(0, 255, 0, 255), ZColor(0, 255, 0, 255));
  Drawer.PaintHorizontalGraph(graph, 60, colours, ZColorOp::Copy, ZVector2DT<int>(0, 0));
  EXPECT_EQ(Pixel(30, 40), 0xFF00FF00u);
  EXPECT_EQ(Pixel(30, 70), 0xFF000000u);
}

TEST_F(DrawerOpenGLShapes, RoundShapeGeometry) {
  Drawer.RoundRectangle(ZRectT<int>(10, 10, 60, 40), 4, White, ZColorOp::AlphaBlend);
  EXPECT_EQ(Drawer.Vertices.size(), 2u * 24);
  Drawer.Circle(ZVector2DT<int>(100, 100), 3, White, ZColorOp::AlphaBlend);
  ASSERT_EQ(Drawer.Vertices.size(), 2u * 16);
  EXPECT_EQ(Drawer.Vertices[0], 100.0f);
  EXPECT_EQ(Drawer.Vertices[1], 97.0f);
  Drawer.FillRoundRectangle(ZRectT<int>(0, 0, 150, 150), 65, White, ZColorOp::AlphaBlend);
  EXPECT_EQ(Drawer.Vertices.size(), 2u * 264);
  Drawer.FillCircle(ZVector2DT<int>(100, 100), 65, White, ZColorOp::AlphaBlend);
  EXPECT_EQ(Drawer.Vertices.size(), 2u * 530);
  Drawer.FillCircle(ZVector2DT<int>(100, 100), 64, White, ZColorOp::AlphaBlend);
  EXPECT_EQ(Drawer.CircleMasks[63].GetWidth(), 129);
}

TEST_F(DrawerOpenGLShapes, FilledRoundRectangleRadiusIsLimitedAndMasksKept) {
  Drawer.FillRoundRectangle(ZRectT<int>(10, 10, 39, 14), 10, White, ZColorOp::AlphaBlend);
  EXPECT_EQ(Drawer.CornerMasks[1].GetWidth(), 4);  // p = 2, limited by the height of 5
  for (int i = 0; i < 64; ++i) {
    if (i == 1) continue;
    EXPECT_EQ(Drawer.CornerMasks[i].GetWidth(), 0) << i;
  }
  EXPECT_EQ(Pixel(20, 12), 0xFFFFFFFFu);
  EXPECT_LT(Pixel(10, 10) & 0xFF, 0xFFu);  // the corner is rounded
  EXPECT_EQ(Pixel(10, 12), 0xFFFFFFFFu);

  Drawer.FillRoundRectangle(ZRectT<int>(100, 100, 100, 100), 5, White, ZColorOp::AlphaBlend);
  EXPECT_EQ(InkedPixels(98, 98, 102, 102), 1);

  // A 6 x 6 corner mask of corner radius 2, reused in any colour.
  Drawer.FillRoundRectangle(ZRectT<int>(50, 50, 80, 80), 3, White, ZColorOp::AlphaBlend);
  const ZAlphaMask& m = Drawer.CornerMasks[2];
  ASSERT_EQ(m.GetWidth(), 6);
  const uint8* c = m.GetCoverage();
  EXPECT_LT(c[0], 64);  // 2.83 from the corner centre (2, 2): 17 % covered
  EXPECT_EQ(c[5 * 6 + 5], c[0]);
  EXPECT_EQ(c[2 * 6 + 2], 255);
  EXPECT_EQ(c[0 * 6 + 2], 255);
  ZGLRecorder::Start();
  Drawer.FillRoundRectangle(ZRectT<int>(50, 50, 80, 80), 3, ZColor(255, 0, 0, 255), ZColorOp::AlphaBlend);
  EXPECT_TRUE(ZGLRecorder::Calls("glTexImage2D").empty());
}

TEST_F(DrawerOpenGLShapes, FillCircleOfRadiusZeroSetsTheCentre) {
  Drawer.FillCircle(ZVector2DT<int>(20, 20), 0, White, ZColorOp::Copy);
  // A smoothed one-pixel point on the centre (its edge may tint a neighbour).
  EXPECT_GE(Pixel(20, 20) & 0xFF, 0xC0u);
  EXPECT_EQ(InkedPixels(17, 17, 23, 23), InkedPixels(19, 19, 21, 21));
}

}  // namespace ZDrawerOpenGLShapesTests
