#pragma once
// A recorder of the OpenGL calls the drawer makes: the test executable
// defines the recorded GL entry points itself, logs each call as text while
// recording is on and forwards it to the real library. Also gives each test
// a current off-screen context of a chosen size.
#include <string>
#include <vector>

#include <GL/gl.h>

namespace ZGLRecorder {

// Calls logged as "glScissor(10, 59, 21, 21)"; cleared by Start.
std::vector<std::string>& Log();
void Start();
void Stop();
// Calls whose text begins with prefix, in order.
std::vector<std::string> Calls(const std::string& prefix);
// The next glGetError answers error (once), as if the last call had failed.
void InjectError(GLenum error);

// Makes the shared test context current with a surface of width x height;
// false when no OpenGL context can be made on this machine.
bool MakeCurrent(int width, int height);
// True under CI=true, where a machine without OpenGL is a fault: the
// tests then fail instead of skipping.
bool ContextRequired();
// The surface's pixel (x, y), y counted from the top, as R, G, B, A.
unsigned ReadPixel(int x, int y, int height);

}  // namespace ZGLRecorder

// Makes the context current for a test, or ends the test: skipped where no
// context can be made, failed where one is required.
#define ZGL_MAKE_CURRENT_OR_END(width, height)                                  \
  if (!ZGLRecorder::MakeCurrent(width, height)) {                               \
    if (ZGLRecorder::ContextRequired()) FAIL() << "no OpenGL context under CI"; \
    GTEST_SKIP() << "no OpenGL context on this machine";                        \
  }
