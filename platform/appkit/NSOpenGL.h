#pragma once
// NSOpenGLContext: the OpenGL context of a view's layer, on this platform an
// off-screen Mesa context through EGL (surfaceless display, one pbuffer per
// context at the layer's pixel size, desktop compatibility profile). Every
// context made with a share context shares its textures. Painting thread
// only; nothing here is shown on a screen.
#include <cstdint>

class NSOpenGLContext {
public:
  // A context sharing objects with share (null: none). Throws
  // std::runtime_error when no display or context can be made.
  explicit NSOpenGLContext(NSOpenGLContext* share = nullptr);
  ~NSOpenGLContext();
  NSOpenGLContext(const NSOpenGLContext&) = delete;
  NSOpenGLContext& operator=(const NSOpenGLContext&) = delete;

  // (Re)makes the drawing surface at width x height pixels (at least 1 x 1);
  // the context must be made current again afterwards.
  void setPixelSize(int width, int height);
  int pixelWidth() const { return Width; }
  int pixelHeight() const { return Height; }
  // Makes this context current on the calling thread (with its surface).
  void makeCurrentContext();
  static void clearCurrentContext();
  static NSOpenGLContext* currentContext();
  // Ends the frame: waits until the surface holds every command sent.
  void flushBuffer();
  // Reference counting of the platform objects: release deletes at zero.
  void retain() { ++RetainCount; }
  void release();

  // Lock of the context (the CGL lock of the platform), plain here: one
  // painting thread.
  void lock() {}
  void unlock() {}

private:
  void* Context = nullptr;  // EGLContext
  void* Surface = nullptr;  // EGLSurface
  void* Config = nullptr;   // EGLConfig
  int Width = 0, Height = 0;
  int RetainCount = 1;
};

// The renderer's description ("<version> (Compatibility Profile) Mesa ...")
// of the current context; empty without one.
const char* NSOpenGLVersionString();
