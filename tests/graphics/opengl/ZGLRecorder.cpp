// GL entry points of the recorder: each logs itself and forwards to the
// library's own (found with RTLD_NEXT).
#include "graphics/opengl/ZGLRecorder.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appkit/NSOpenGL.h"

namespace ZGLRecorder {
namespace {
bool Recording = false;
GLenum PendingError = GL_NO_ERROR;

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...) {
  if (!Recording) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log().emplace_back(text);
}
}  // namespace

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
void Start() {
  Log().clear();
  Recording = true;
}
void Stop() { Recording = false; }
std::vector<std::string> Calls(const std::string& prefix) {
  std::vector<std::string> result;
  for (const std::string& call : Log())
    if (call.compare(0, prefix.size(), prefix) == 0) result.push_back(call);
  return result;
}
void InjectError(GLenum error) { PendingError = error; }

bool ContextRequired() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

bool MakeCurrent(int width, int height) {
  // Never destroyed: at exit Mesa's compiler may be gone before a static
  // destructor would unbind the context (which still compiles).
  static NSOpenGLContext* context = nullptr;
  static bool failed = false;
  if (failed) return false;
  try {
    if (!context) context = new NSOpenGLContext();
    context->setPixelSize(width, height);
    context->makeCurrentContext();
  } catch (...) {
    failed = true;
    return false;
  }
  return true;
}

unsigned ReadPixel(int x, int y, int height) {
  unsigned char p[4] = {};
  glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

}  // namespace ZGLRecorder

using namespace ZGLRecorder;

// The recorded entry points (names and signatures are OpenGL's).
extern "C" {
void glScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  Record("glScissor(%d, %d, %d, %d)", x, y, w, h);
  Real<void (*)(GLint, GLint, GLsizei, GLsizei)>("glScissor")(x, y, w, h);
}
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  Record("glViewport(%d, %d, %d, %d)", x, y, w, h);
  Real<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport")(x, y, w, h);
}
void glBlendFunc(GLenum s, GLenum d) {
  Record("glBlendFunc(0x%x, 0x%x)", s, d);
  Real<void (*)(GLenum, GLenum)>("glBlendFunc")(s, d);
}
void glBlendFuncSeparate(GLenum s, GLenum d, GLenum sa, GLenum da) {
  Record("glBlendFunc(0x%x, 0x%x, 0x%x, 0x%x)", s, d, sa, da);
  Real<void (*)(GLenum, GLenum, GLenum, GLenum)>("glBlendFuncSeparate")(s, d, sa, da);
}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  Record("glClearColor(%g, %g, %g, %g)", double(r), double(g), double(b), double(a));
  Real<void (*)(GLclampf, GLclampf, GLclampf, GLclampf)>("glClearColor")(r, g, b, a);
}
void glClear(GLbitfield mask) {
  Record("glClear(0x%x)", mask);
  Real<void (*)(GLbitfield)>("glClear")(mask);
}
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  Record("glOrtho(%g, %g, %g, %g, %g, %g)", l, r, b, t, n, f);
  Real<void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)>("glOrtho")(l, r, b, t, n, f);
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  Record("glTranslatef(%g, %g, %g)", double(x), double(y), double(z));
  Real<void (*)(GLfloat, GLfloat, GLfloat)>("glTranslatef")(x, y, z);
}
void glEnable(GLenum cap) {
  Record("glEnable(0x%x)", cap);
  Real<void (*)(GLenum)>("glEnable")(cap);
}
void glDisable(GLenum cap) {
  Record("glDisable(0x%x)", cap);
  Real<void (*)(GLenum)>("glDisable")(cap);
}
void glBindTexture(GLenum target, GLuint name) {
  Record("glBindTexture(0x%x, %u)", target, name);
  Real<void (*)(GLenum, GLuint)>("glBindTexture")(target, name);
}
void glTexParameteri(GLenum target, GLenum name, GLint value) {
  Record("glTexParameteri(0x%x, 0x%x, 0x%x)", target, name, unsigned(value));
  Real<void (*)(GLenum, GLenum, GLint)>("glTexParameteri")(target, name, value);
}
void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                  GLenum type, const GLvoid* pixels) {
  Record("glTexImage2D(%d, 0x%x, 0x%x, %d, %d)", level, unsigned(internal), format, w, h);
  Real<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*)>("glTexImage2D")(
      target, level, internal, w, h, border, format, type, pixels);
}
void glDeleteTextures(GLsizei n, const GLuint* names) {
  std::string list;
  for (GLsizei i = 0; i < n; ++i) list += (i ? " " : "") + std::to_string(names[i]);
  Record("glDeleteTextures(%d: %s)", n, list.c_str());
  Real<void (*)(GLsizei, const GLuint*)>("glDeleteTextures")(n, names);
}
GLenum glGetError() {
  const GLenum real = Real<GLenum (*)()>("glGetError")();
  if (PendingError != GL_NO_ERROR) {
    const GLenum e = PendingError;
    PendingError = GL_NO_ERROR;
    return e;
  }
  return real;
}
void glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  Record("glColor4ub(%d, %d, %d, %d)", r, g, b, a);
  Real<void (*)(GLubyte, GLubyte, GLubyte, GLubyte)>("glColor4ub")(r, g, b, a);
}
void glBegin(GLenum mode) {
  Record("glBegin(%u)", mode);
  Real<void (*)(GLenum)>("glBegin")(mode);
}
void glEnd() {
  Record("glEnd()");
  Real<void (*)()>("glEnd")();
}
void glTexCoord2f(GLfloat u, GLfloat v) {
  Record("glTexCoord2f(%g, %g)", double(u), double(v));
  Real<void (*)(GLfloat, GLfloat)>("glTexCoord2f")(u, v);
}
void glVertex2f(GLfloat x, GLfloat y) {
  Record("glVertex2f(%g, %g)", double(x), double(y));
  Real<void (*)(GLfloat, GLfloat)>("glVertex2f")(x, y);
}
}
