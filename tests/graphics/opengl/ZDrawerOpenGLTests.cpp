// The OpenGL drawer's frame, clipping, blend mapping and textured quads,
// checked by its recorded GL calls and by reading the surface back.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>

#include "appkit/NSOpenGL.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/opengl/ZDrawerOpenGL.h"
#include "graphics/opengl/ZGLRecorder.h"
#include "graphics/opengl/ZOpenGLTexture.h"
#include "gui/ZControl.h"

namespace ZDrawerOpenGLTests {

class WindowControl : public ZControl {};

class DrawerOpenGL : public ::testing::Test {
protected:
  void SetUp() override {
    ZGL_MAKE_CURRENT_OR_END(100, 100)
  }
  void TearDown() override { ZGLRecorder::Stop(); }
  ZDrawerOpenGL Drawer;
};

TEST_F(DrawerOpenGL, ContextIsDesktopCompatibilityProfile) {
  const std::string version = NSOpenGLVersionString();
  EXPECT_NE(version.find("Compatibility Profile"), std::string::npos) << version;
}

TEST_F(DrawerOpenGL, BlendTable) {
  const struct {
    ZColorOp::Enum Op;
    GLenum Source, Dest;
  } cases[] = {
      {ZColorOp::Modulate, GL_ZERO, GL_SRC_COLOR},
      {ZColorOp::Copy, GL_ONE, GL_ZERO},
      {ZColorOp::Invert, GL_ONE_MINUS_DST_COLOR, GL_ZERO},
      {ZColorOp::Add, GL_SRC_ALPHA, GL_ONE},
      {ZColorOp::Subtract, GL_ZERO, GL_ONE_MINUS_SRC_COLOR},
  };
  for (int op = 0; op < ZColorOp::Count; ++op) {
    GLenum source = GL_SRC_ALPHA, dest = GL_ONE_MINUS_SRC_ALPHA;
    for (const auto& c : cases)
      if (c.Op == op) source = c.Source, dest = c.Dest;
    ZGLRecorder::Start();
    ZSetGLOp(ZColorOp::Enum(op));
    char expected[64];
    // The default operator keeps an opaque frame opaque.
    if (source == GL_SRC_ALPHA && dest == GL_ONE_MINUS_SRC_ALPHA)
      std::snprintf(expected, sizeof expected, "glBlendFunc(0x%x, 0x%x, 0x%x, 0x%x)", source, dest, GL_ONE,
                    GL_ONE_MINUS_SRC_ALPHA);
    else
      std::snprintf(expected, sizeof expected, "glBlendFunc(0x%x, 0x%x)", source, dest);
    ASSERT_EQ(ZGLRecorder::Log(), std::vector<std::string>{expected}) << ZColorOp::Names[op];
  }
}

TEST_F(DrawerOpenGL, FrameSetUp) {
  WindowControl window;
  Drawer.Control = &window;
  ZGLRecorder::Start();
  Drawer.StartPainting(ZVector2DT<int>(100, 80), ZVector2DT<double>(1.0, 1.0));
  EXPECT_FALSE(Drawer.Scaled);
  EXPECT_EQ(Drawer.GetWidth(), 100);
  EXPECT_EQ(Drawer.GetHeight(), 80);
  EXPECT_TRUE(window.WholeFramePainting);
  EXPECT_EQ(Drawer.GetClipRect(), ZRectT<int>(0, 0, 99, 79));
  const std::vector<std::string> expected = {
      "glScissor(0, 0, 100, 80)",  // the whole clip, applied at once
      "glViewport(0, 0, 100, 80)",
      "glScissor(0, 0, 100, 80)",
      "glClearColor(0, 0, 0, 1)",
      "glClear(0x4000)",
      "glOrtho(0, 100, 80, 0, 0, 1)",
      "glTranslatef(0.5, 0.5, 0)",
  };
  std::vector<std::string> frame;
  for (const std::string& call : ZGLRecorder::Log())
    if (call.rfind("glScissor", 0) == 0 || call.rfind("glViewport", 0) == 0 || call.rfind("glClear", 0) == 0 ||
        call.rfind("glOrtho", 0) == 0 || call.rfind("glTranslatef", 0) == 0)
      frame.push_back(call);
  EXPECT_EQ(frame, expected);
  char enabled[64];
  for (GLenum cap : {GL_SCISSOR_TEST, GL_BLEND, GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_TEXTURE_2D}) {
    std::snprintf(enabled, sizeof enabled, "glEnable(0x%x)", cap);
    EXPECT_EQ(ZGLRecorder::Calls(enabled).size(), 1u) << enabled;
  }
  for (GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_POLYGON_SMOOTH}) {
    std::snprintf(enabled, sizeof enabled, "glDisable(0x%x)", cap);
    EXPECT_EQ(ZGLRecorder::Calls(enabled).size(), 1u) << enabled;
  }
  ZGLRecorder::Stop();
  // The surface was cleared to opaque black.
  EXPECT_EQ(ZGLRecorder::ReadPixel(5, 5, 80), 0xFF000000u);  // the frame is the bottom 80 rows

  Drawer.StartPainting(ZVector2DT<int>(301, 200), ZVector2DT<double>(2.0, 2.0));
  EXPECT_TRUE(Drawer.Scaled);
  EXPECT_EQ(Drawer.GetWidth(), 602);
  EXPECT_EQ(Drawer.GetHeight(), 400);
}

// The scissor box covers exactly the inclusive clip rectangle.
TEST_F(DrawerOpenGL, ScissorFollowsTheClipLazily) {
  Drawer.StartPainting(ZVector2DT<int>(100, 100), ZVector2DT<double>(1.0, 1.0));
  Drawer.SetClipRect(ZRectT<int>(10, 20, 30, 40));
  ZGLRecorder::Start();
  Drawer.FillRectangle(ZRectT<int>(0, 0, 99, 99), ZColor(255, 0, 0, 255), ZColorOp::Copy);
  EXPECT_EQ(ZGLRecorder::Calls("glScissor"), std::vector<std::string>{"glScissor(10, 59, 21, 21)"});
  ZGLRecorder::Start();
  Drawer.SetClipRect(ZRectT<int>(10, 20, 30, 40));
  Drawer.FillRectangle(ZRectT<int>(0, 0, 99, 99), ZColor(255, 0, 0, 255), ZColorOp::Copy);
  EXPECT_TRUE(ZGLRecorder::Calls("glScissor").empty());
  ZGLRecorder::Stop();
  // Painted: exactly columns 10..30 and rows 20..40.
  for (int y : {19, 20, 40, 41})
    for (int x : {9, 10, 30, 31}) {
      const bool inside = x >= 10 && x <= 30 && y >= 20 && y <= 40;
      EXPECT_EQ(ZGLRecorder::ReadPixel(x, y, 100), inside ? 0xFF0000FFu : 0xFF000000u) << x << "," << y;
    }

  // Scaled by 2 on a 200-pixel surface: the clip's device pixels.
  ASSERT_TRUE(ZGLRecorder::MakeCurrent(200, 200));
  Drawer.StartPainting(ZVector2DT<int>(100, 100), ZVector2DT<double>(2.0, 2.0));
  Drawer.SetClipRect(ZRectT<int>(10, 20, 30, 40));
  ZGLRecorder::Start();
  Drawer.SetPixel(ZVector2DT<int>(15, 25), ZColor(0, 0, 0, 255));
  EXPECT_EQ(ZGLRecorder::Calls("glScissor"), std::vector<std::string>{"glScissor(20, 119, 41, 41)"});
}

TEST_F(DrawerOpenGL, FillRectangleCoversItsPixelsAndNormalises) {
  Drawer.StartPainting(ZVector2DT<int>(100, 100), ZVector2DT<double>(1.0, 1.0));
  Drawer.FillRectangle(ZRectT<int>(7, 9, 3, 4), ZColor(0, 255, 0, 255), ZColorOp::AlphaBlend);
  for (int y = 3; y <= 10; ++y)
    for (int x = 2; x <= 8; ++x) {
      const bool inside = x >= 3 && x <= 7 && y >= 4 && y <= 9;
      EXPECT_EQ(ZGLRecorder::ReadPixel(x, y, 100), inside ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
    }
}

TEST_F(DrawerOpenGL, NullTextureTouchesNoState) {
  Drawer.StartPainting(ZVector2DT<int>(100, 100), ZVector2DT<double>(1.0, 1.0));
  Drawer.SetClipRect(ZRectT<int>(1, 1, 5, 5));
  ZGLRecorder::Start();
  Drawer.PaintGLTexture(ZRectT<int>(0, 0, 9, 9), ZRectT<int>(0, 0, 3, 3), nullptr, ZColorOp::Copy);
  Drawer.PaintGLTexture(ZRectT<double>(0, 0, 9, 9), ZRectT<int>(0, 0, 3, 3), nullptr, ZColorOp::Copy);
  EXPECT_TRUE(ZGLRecorder::Log().empty());
}

// Nearest sampling only when the flag asks and both directions enlarge.
TEST_F(DrawerOpenGL, EnlargeWithoutSmoothingFilter) {
  Drawer.StartPainting(ZVector2DT<int>(100, 100), ZVector2DT<double>(1.0, 1.0));
  ZBitmap bitmap(ZVector2DT<int>(4, 4));
  bitmap.Flags |= ZBaseBitmap::FlagNoSmoothing;
  const struct {
    ZRectT<int> Dest;
    GLint Filter;
  } cases[] = {{ZRectT<int>(0, 0, 9, 2), GL_LINEAR}, {ZRectT<int>(0, 0, 9, 9), GL_NEAREST}};
  for (const auto& c : cases) {
    ZGLRecorder::Start();
    Drawer.StretchBlt(c.Dest, bitmap, ZRectT<int>(0, 0, 3, 3), 255, ZColorOp::AlphaBlend);
    char expected[80];
    std::snprintf(expected, sizeof expected, "glTexParameteri(0x%x, 0x%x, 0x%x)", GL_TEXTURE_2D,
                  GL_TEXTURE_MAG_FILTER, unsigned(c.Filter));
    // The last filter set is the draw's (the first upload sets its own).
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "glTexParameteri(0x%x, 0x%x", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER);
    EXPECT_EQ(ZGLRecorder::Calls(prefix).back(), expected);
  }
}

TEST_F(DrawerOpenGL, BitBltClipsToTheBitmapAndDrawsItsPixels) {
  Drawer.StartPainting(ZVector2DT<int>(100, 100), ZVector2DT<double>(1.0, 1.0));
  ZBitmap bitmap(ZVector2DT<int>(10, 10));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) bitmap.At(x, y) = ZColor(uint8(x * 20), uint8(y * 20), 100, 255);
  ZGLRecorder::Start();
  Drawer.BitBlt(ZRectT<int>(0, 0, 99, 99), bitmap, ZVector2DT<int>(4, 4), 255, ZColorOp::AlphaBlend);
  // Destination (0, 0, 5, 5) from source (4, 4, 9, 9).
  EXPECT_EQ(ZGLRecorder::Calls("glVertex2f"),
            (std::vector<std::string>{"glVertex2f(-0.5, -0.5)", "glVertex2f(5.5, -0.5)", "glVertex2f(5.5, 5.5)",
                                      "glVertex2f(-0.5, 5.5)"}));
  EXPECT_EQ(ZGLRecorder::Calls("glTexCoord2f")[0], "glTexCoord2f(0.4, 0.4)");
  ZGLRecorder::Stop();
  for (int y = 0; y <= 6; ++y)
    for (int x = 0; x <= 6; ++x) {
      const unsigned expected = x <= 5 && y <= 5 ? bitmap.At(x + 4, y + 4).GetWord() | 0xFF000000u : 0xFF000000u;
      EXPECT_EQ(ZGLRecorder::ReadPixel(x, y, 100), expected) << x << "," << y;
    }
}

}  // namespace ZDrawerOpenGLTests
