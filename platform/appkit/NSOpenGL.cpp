// Off-screen OpenGL contexts on Mesa's surfaceless EGL platform.
#include "appkit/NSOpenGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <mutex>
#include <stdexcept>

namespace {

// Built once on first call, under C++ static initialisation. A missing extension or a failed
// eglInitialize yields EGL_NO_DISPLAY, and that result is kept without retrying.
EGLDisplay NSOpenGLDisplay() {
  static EGLDisplay display = [] {
    EGLDisplay d = EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) return d;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
    return d;
  }();
  return display;
}

// The context this code last made current on this thread; used to unbind before a surface or
// context is destroyed.
thread_local NSOpenGLContext* NSOpenGLCurrent = nullptr;

}  // namespace

NSOpenGLContext::NSOpenGLContext(NSOpenGLContext* share) {
  EGLDisplay display = NSOpenGLDisplay();
  if (display == EGL_NO_DISPLAY) throw std::runtime_error("no EGL display");
  if (!eglBindAPI(EGL_OPENGL_API)) throw std::runtime_error("no desktop OpenGL through EGL");
  // Asks for a pbuffer-capable desktop OpenGL configuration with 8 bits per RGBA channel and uses
  // only the first match.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
    throw std::runtime_error("no EGL configuration for off-screen RGBA");
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  // With share, the new context shares GL objects with the other one, as EGL defines.
  EGLContext c = eglCreateContext(display, config, share ? static_cast<EGLContext>(share->Context) : EGL_NO_CONTEXT,
                                  contextAttributes);
  if (c == EGL_NO_CONTEXT) throw std::runtime_error("no OpenGL context");
  Context = c;
  Config = config;
  // A 1 × 1 pbuffer lets makeCurrentContext work before any real size is set.
  setPixelSize(1, 1);
}

NSOpenGLContext::~NSOpenGLContext() {
  EGLDisplay display = NSOpenGLDisplay();
  // Unbinds first so EGL is not left holding a current context whose surface is being destroyed.
  if (NSOpenGLCurrent == this) clearCurrentContext();
  if (Surface) eglDestroySurface(display, static_cast<EGLSurface>(Surface));
  if (Context) eglDestroyContext(display, static_cast<EGLContext>(Context));
}

void NSOpenGLContext::setPixelSize(int width, int height) {
  // Sizes below 1 become 1, so 0 × 0 gives a 1 × 1 surface.
  width = width < 1 ? 1 : width;
  height = height < 1 ? 1 : height;
  if (Surface && width == Width && height == Height) return;
  EGLDisplay display = NSOpenGLDisplay();
  const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  // The new surface is made before the old one goes, so a failure throws and leaves the context
  // with its old surface.
  EGLSurface s = eglCreatePbufferSurface(display, static_cast<EGLConfig>(Config), attributes);
  if (s == EGL_NO_SURFACE) throw std::runtime_error("no pbuffer surface");
  if (Surface) {
    // A current context loses its binding here. The caller must call makeCurrentContext again
    // before drawing to the new surface.
    if (NSOpenGLCurrent == this) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display, static_cast<EGLSurface>(Surface));
    if (NSOpenGLCurrent == this) NSOpenGLCurrent = nullptr;
  }
  Surface = s;
  Width = width;
  Height = height;
}

void NSOpenGLContext::makeCurrentContext() {
  EGLSurface s = static_cast<EGLSurface>(Surface);
  // On failure this throws, and the recorded current context stays as it was.
  if (!eglMakeCurrent(NSOpenGLDisplay(), s, s, static_cast<EGLContext>(Context)))
    throw std::runtime_error("cannot make the OpenGL context current");
  NSOpenGLCurrent = this;
}

void NSOpenGLContext::clearCurrentContext() {
  eglMakeCurrent(NSOpenGLDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  NSOpenGLCurrent = nullptr;
}

NSOpenGLContext* NSOpenGLContext::currentContext() { return NSOpenGLCurrent; }

// With no window buffer to swap, this only waits for all queued GL work to finish.
void NSOpenGLContext::flushBuffer() { glFinish(); }

void NSOpenGLContext::release() {
  // Deletes at zero or below; the destructor unbinds and frees the EGL objects.
  if (--RetainCount <= 0) delete this;
}

const char* NSOpenGLVersionString() {
  // glGetString needs a current context, so without one this returns an empty string.
  if (!NSOpenGLCurrent) return "";
  const GLubyte* v = glGetString(GL_VERSION);
  return v ? reinterpret_cast<const char*>(v) : "";
}
