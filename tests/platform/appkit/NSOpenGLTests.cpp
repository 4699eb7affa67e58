// Off-screen OpenGL contexts: shared objects, surface sizes, current context.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <stdexcept>

#include "appkit/NSOpenGL.h"

namespace NSOpenGLTests {

TEST(NSOpenGL, SharedContextsSeeEachOthersTexturesAndSurfacesResize) {
  std::unique_ptr<NSOpenGLContext> shared, layer;
  try {
    shared = std::make_unique<NSOpenGLContext>();
    layer = std::make_unique<NSOpenGLContext>(shared.get());
  } catch (const std::runtime_error& e) {
    // Under CI a machine without OpenGL is a fault, not a reason to skip.
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "no OpenGL context under CI: " << e.what();
    GTEST_SKIP() << "no OpenGL context on this machine: " << e.what();
  }
  shared->makeCurrentContext();
  EXPECT_EQ(NSOpenGLContext::currentContext(), shared.get());
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glBindTexture(GL_TEXTURE_2D, 0);

  layer->setPixelSize(301, 17);
  layer->makeCurrentContext();
  EXPECT_EQ(layer->pixelWidth(), 301);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 301);
  EXPECT_EQ(viewport[3], 17);
  EXPECT_TRUE(glIsTexture(name));
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  layer->flushBuffer();
  unsigned char pixel[4] = {};
  glReadPixels(300, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[3], 255);
  glDeleteTextures(1, &name);
  NSOpenGLContext::clearCurrentContext();
  EXPECT_EQ(NSOpenGLContext::currentContext(), nullptr);
}

}  // namespace NSOpenGLTests
