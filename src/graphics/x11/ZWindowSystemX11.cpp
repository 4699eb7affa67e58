// The X11 peer: the shared connection, child windows of a host's parent,
// their images, events and cursors.
#include "graphics/x11/ZWindowSystemX11.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "appkit/NSApplication.h"
#include "appkit/NSView.h"
#include "core/ZException.h"
#include "graphics/cocoa/ZCocoaView.h"
#include "gui/ZKeyDelivery.h"
#include "gui/style/ZWindowsModule.h"
#include "graphics/opengl/ZDrawerOpenGL.h"

// Xlib last: its macros (None, Bool, Status) would reach the framework's
// headers otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
// EGL's X11 platform header includes Xlib's own.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

class ZX11View {
public:
  ZControl* Control = nullptr;
  Window Handle = 0;
  Window Parent = 0;
  Visual* VisualUsed = nullptr;
  int Depth = 0;
  Colormap OwnColormap = 0;
  GC Context = nullptr;
  XImage* Image = nullptr;
  XShmSegmentInfo Segment{};
  bool Shared = false;
  ::Cursor ShownCursor = 0;
  int ShownStandard = -1;
  // The OpenGL road: the window's EGL surface, none on the software road.
  EGLSurface Surface = EGL_NO_SURFACE;
  // Rectangles to put, in window pixels (inclusive); more than a few are
  // merged into their union.
  std::vector<ZRectT<int>> Dirty;
  bool PaintPending = false;
  Time LastPress = 0;
  unsigned LastButton = 0;
  int LastX = 0, LastY = 0;
  bool DoubleArmed = false;
  // A free-standing window (a child of the root) rather than a host's
  // child; a pop-up of them is override-redirect and holds the pointer
  // and keyboard while mapped.
  bool Free = false;
  bool Popup = false;
  bool Mapped = false;
  bool Grabbed = false;
  // Shown while a button was held: the press's window keeps the pointer
  // until the release (its control ends what the press began), then the
  // pop-up takes it.
  bool GrabPending = false;
  // The free window's screen position (root pixels).
  int X = 0, Y = 0;
  bool ActivationPending = false;
};

namespace {

// --- The connection

// OpenGL through EGL on the connection: one context for every view's window
// surface (their visual is one), so the bitmaps' textures are one set.
struct ZX11GL {
  bool Tried = false;
  EGLDisplay Display = EGL_NO_DISPLAY;
  EGLConfig Config = nullptr;
  EGLContext Context = EGL_NO_CONTEXT;
  VisualID Visual = 0;
};

struct ZX11Connection {
  std::mutex Lock;  // the open and close, from any thread; Users under it
  std::atomic<Display*> Handle{nullptr};
  int Users = 0;
  std::atomic<bool> SharedMemory{false};
  // Counts the opens: an image cursor made on an earlier connection is gone.
  unsigned Generation = 0;
  // Whether the server makes cursors of colour images (RENDER 0.5 on).
  bool ImageCursors = false;
  ZX11GL GL;
  std::vector<::Cursor> FontCursors;
  std::vector<int> FontCursorShapes;
  // Atoms of the window manager's protocol, asked for once per connection.
  Atom Protocols = 0, DeleteWindow = 0, WindowType = 0, TypeDialog = 0, TypePopupMenu = 0;
};

// Never destroyed: views and connection outlive the exit handlers that
// may still end a module's user interface.
ZX11Connection& ZX11Shared() {
  static ZX11Connection* connection = new ZX11Connection;
  return *connection;
}

std::atomic<int> ZX11Errors{0};

bool ZX11OffscreenAsked() {
  const char* text = std::getenv("VANDRELL_OFFSCREEN_EDITOR");
  return text && std::strcmp(text, "1") == 0;
}

// Catches the errors of our connection while our calls run (logged once
// per error code unless the call asks whether something exists); errors of
// any other connection (the host's) go to the host's handler. Nests.
class ZX11Trap {
public:
  static inline bool Probing = false;
  explicit ZX11Trap(Display* display) : Handle(display) {
    if (Depth++ == 0) Previous = XSetErrorHandler(&ZX11Trap::Handler);
  }
  ~ZX11Trap() {
    if (Handle) XSync(Handle, False);
    if (--Depth == 0) XSetErrorHandler(Previous);
  }
  ZX11Trap(const ZX11Trap&) = delete;
  ZX11Trap& operator=(const ZX11Trap&) = delete;

private:
  static int Handler(Display* display, XErrorEvent* event) {
    if (display == ZX11Shared().Handle || !Previous) {
      ZX11Errors.fetch_add(1, std::memory_order_relaxed);
      const int code = event ? event->error_code : -1;
      if (!Probing && code >= 0 && code < 256 && !Logged[code]) {
        Logged[code] = true;
        std::fprintf(stderr, "Vandrell: X error %d (request %d)\n", code, event ? int(event->request_code) : -1);
      }
      return 0;
    }
    return Previous(display, event);
  }
  Display* Handle;
  static inline bool Logged[256] = {};
  static inline int Depth = 0;
  static inline XErrorHandler Previous = nullptr;
};

void ZX11SayOnce(const std::string& text);

// The calling thread's EGL binding (the host's, if any), put back when the
// scope ends; ours is released then.
class ZX11GLScope {
public:
  explicit ZX11GLScope(EGLDisplay ours)
      : Ours(ours), Display(eglGetCurrentDisplay()), Context(eglGetCurrentContext()),
        Draw(eglGetCurrentSurface(EGL_DRAW)), Read(eglGetCurrentSurface(EGL_READ)), Api(eglQueryAPI()) {
    eglBindAPI(EGL_OPENGL_API);
  }
  ~ZX11GLScope() {
    eglMakeCurrent(Ours, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (Api != EGL_NONE) eglBindAPI(Api);
    if (Context != EGL_NO_CONTEXT && Display != EGL_NO_DISPLAY) eglMakeCurrent(Display, Draw, Read, Context);
  }
  ZX11GLScope(const ZX11GLScope&) = delete;
  ZX11GLScope& operator=(const ZX11GLScope&) = delete;

private:
  EGLDisplay Ours, Display;
  EGLContext Context;
  EGLSurface Draw, Read;
  EGLenum Api;
};

// Sets up the connection's OpenGL once: Mesa's X11 platform on our own
// connection, a window configuration of the visual and a compatibility
// context; false (said once why) when any step fails.
bool ZX11StartOpenGL(Display* display, ZX11GL& gl, VisualID visual) {
  if (gl.Tried) return gl.Context != EGL_NO_CONTEXT && gl.Visual == visual;
  gl.Tried = true;
  const char* why = nullptr;
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLint major = 0, minor = 0;
  // The off-screen context's textures would be mixed with ours.
  if (ZDrawerOpenGL::GlobalNSOpenGLContext) {
    why = "the off-screen OpenGL context is in use";
  } else if (!extensions || (!std::strstr(extensions, "EGL_KHR_platform_x11") &&
                             !std::strstr(extensions, "EGL_EXT_platform_x11")) || !getPlatformDisplay) {
    why = "EGL offers no X11 platform";
  } else if ((gl.Display = getPlatformDisplay(EGL_PLATFORM_X11_KHR, display, nullptr)) == EGL_NO_DISPLAY ||
             !eglInitialize(gl.Display, &major, &minor)) {
    gl.Display = EGL_NO_DISPLAY;
    why = "EGL cannot open the X display";
  } else if (!eglBindAPI(EGL_OPENGL_API)) {
    why = "EGL offers no desktop OpenGL";
  } else {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                             EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(gl.Display, wanted, configs, 64, &count)) count = 0;
    // The window's own visual; one without alpha first (the window has none).
    for (int pass = 0; pass < 2 && !gl.Config; ++pass)
      for (EGLint i = 0; i < count && !gl.Config; ++i) {
        EGLint id = 0, alpha = 0;
        eglGetConfigAttrib(gl.Display, configs[i], EGL_NATIVE_VISUAL_ID, &id);
        eglGetConfigAttrib(gl.Display, configs[i], EGL_ALPHA_SIZE, &alpha);
        if (VisualID(id) == visual && (pass == 1 || alpha == 0)) gl.Config = configs[i];
      }
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    if (!gl.Config)
      why = "EGL has no configuration of the window's visual";
    else if ((gl.Context = eglCreateContext(gl.Display, gl.Config, EGL_NO_CONTEXT, attributes)) == EGL_NO_CONTEXT)
      why = "EGL made no OpenGL context";
  }
  if (why) {
    if (gl.Display != EGL_NO_DISPLAY) eglTerminate(gl.Display);
    gl = ZX11GL{};
    gl.Tried = true;
    ZX11SayOnce(std::string("no OpenGL on the X window (") + why + "): software drawing");
    return false;
  }
  gl.Visual = visual;
  // Ending Mesa's display unloads its driver with what the driver keeps of
  // each initialisation: the connection, its display and context stay from
  // here on instead, one more user that never leaves.
  ZX11Connection& c = ZX11Shared();
  std::lock_guard<std::mutex> guard(c.Lock);
  ++c.Users;
  return true;
}

// The bitmaps' textures are the context's: they go while it is current,
// once no view paints through it, so a context made later starts clean.
void ZX11ReleaseTextures(ZX11GL& gl) {
  if (gl.Context == EGL_NO_CONTEXT) return;
  ZX11GLScope scope(gl.Display);
  // Never another context's names: none current when ours cannot be.
  if (!eglMakeCurrent(gl.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.Context))
    eglMakeCurrent(gl.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  ZDrawerOpenGL::ReleaseGlobals();
  ZDrawerOpenGL::ReleaseTextures();
}

// Ends the connection's OpenGL: only one whose setting-up failed closes
// (the next connection tries again).
void ZX11EndOpenGL(ZX11GL& gl) {
  if (gl.Context != EGL_NO_CONTEXT) eglDestroyContext(gl.Display, gl.Context);
  if (gl.Display != EGL_NO_DISPLAY) eglTerminate(gl.Display);
  gl = ZX11GL{};
}

// One more user of the connection: opened on the first.
Display* ZX11Acquire() {
  ZX11Connection& c = ZX11Shared();
  std::lock_guard<std::mutex> guard(c.Lock);
  if (!c.Handle) {
    if (ZX11OffscreenAsked()) return nullptr;
    c.Handle = XOpenDisplay(nullptr);
    if (!c.Handle) return nullptr;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    c.SharedMemory = XShmQueryVersion(c.Handle.load(), &major, &minor, &pixmaps) == True;
    int event = 0, error = 0;
    major = minor = 0;
    c.ImageCursors = XRenderQueryExtension(c.Handle.load(), &event, &error) &&
                     XRenderQueryVersion(c.Handle.load(), &major, &minor) && (major > 0 || minor >= 5);
    ++c.Generation;
  }
  ++c.Users;
  return c.Handle;
}

// One user fewer: the last closes the connection and its cursors.
void ZX11Release() {
  ZX11Connection& c = ZX11Shared();
  std::lock_guard<std::mutex> guard(c.Lock);
  if (!c.Handle || --c.Users > 0) return;
  // Cursors exist only after views (user-interface thread); a display
  // check from another thread closes a connection without any.
  if (!c.FontCursors.empty()) {
    ZX11Trap trap(c.Handle);
    for (::Cursor cursor : c.FontCursors) XFreeCursor(c.Handle, cursor);
  }
  c.FontCursors.clear();
  c.FontCursorShapes.clear();
  ZX11EndOpenGL(c.GL);
  c.Protocols = c.DeleteWindow = c.WindowType = c.TypeDialog = c.TypePopupMenu = 0;
  XCloseDisplay(c.Handle.load());
  c.Handle = nullptr;
  c.Users = 0;
}

// Whether the environment's display opens now: asked on a connection of
// its own, as the shared one may be kept from an earlier OpenGL run.
bool ZX11DisplayCheck() {
  ZX11Connection& c = ZX11Shared();
  std::lock_guard<std::mutex> guard(c.Lock);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

// Says a text once per process.
void ZX11SayOnce(const std::string& text) {
  static std::mutex lock;
  static std::vector<std::string> said;
  std::lock_guard<std::mutex> guard(lock);
  if (std::find(said.begin(), said.end(), text) != said.end()) return;
  said.push_back(text);
  std::fprintf(stderr, "Vandrell: %s\n", text.c_str());
}

// Reports a refused parent once per reason.
void ZX11LogOnce(const char* reason) { ZX11SayOnce(std::string("the editor cannot open: ") + reason); }

// A window number as a host hands it: a small integer, never a pointer.
bool ZX11LooksLikeWindow(void* handle, Window& window) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value > 0x1FFFFFFFu) return false;
  window = Window(value);
  return true;
}

// Whether the number is a window on the display (asked, never assumed).
bool ZX11IsWindow(Display* display, Window window, XWindowAttributes& attributes) {
  const int before = ZX11Errors.load(std::memory_order_relaxed);
  Status ok = 0;
  {
    ZX11Trap trap(display);
    ZX11Trap::Probing = true;
    ok = XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    ZX11Trap::Probing = false;
  }
  return ok != 0 && ZX11Errors.load(std::memory_order_relaxed) == before;
}

ZWindowSystem* ZX11MakeWindowSystem() { return new ZWindowSystemX11; }

std::vector<ZX11View*>& ZX11Views() {
  static std::vector<ZX11View*>* views = new std::vector<ZX11View*>;
  return *views;
}

ZX11View* ZX11ViewOf(Window window) {
  for (ZX11View* v : ZX11Views())
    if (v->Handle == window) return v;
  return nullptr;
}

// The first view in a host's window, or null.
ZX11View* ZX11HostView() {
  for (ZX11View* v : ZX11Views())
    if (!v->Free) return v;
  return nullptr;
}

// The default visual when it is 24-bit true colour, else such a visual of
// the screen; false without one.
bool ZX11ChooseVisual(Display* display, int screen, ZX11View& v) {
  Visual* fallback = DefaultVisual(display, screen);
  XVisualInfo info{};
  if (DefaultDepth(display, screen) == 24 && fallback->c_class == TrueColor) {
    v.VisualUsed = fallback;
  } else if (XMatchVisualInfo(display, screen, 24, TrueColor, &info)) {
    v.VisualUsed = info.visual;
    v.OwnColormap = XCreateColormap(display, RootWindow(display, screen), info.visual, AllocNone);
  } else {
    return false;
  }
  v.Depth = 24;
  return true;
}

// The view's window (unmapped) and its drawing context; override-redirect
// for a pop-up.
void ZX11MakeWindow(Display* display, ZX11View& v, Window parent, int x, int y, int w, int h, bool popup) {
  XSetWindowAttributes set{};
  unsigned long mask = CWEventMask | CWBorderPixel | CWBackPixel | CWColormap | CWOverrideRedirect;
  set.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;
  set.border_pixel = 0;
  set.background_pixel = 0;
  set.override_redirect = popup ? True : False;
  set.colormap = v.OwnColormap ? v.OwnColormap : DefaultColormap(display, DefaultScreen(display));
  v.Handle = XCreateWindow(display, parent, x, y, unsigned(w), unsigned(h), 0, v.Depth, InputOutput, v.VisualUsed,
                           mask, &set);
  v.Context = XCreateGC(display, v.Handle, 0, nullptr);
}

// The host's top-level window holding a view (the child of the root on
// its parent chain), or none.
// The OpenGL road for a new view's window when the editor's setting asks
// for it and EGL offers it; the software road otherwise.
void ZX11MakeSurface(Display* display, ZX11View& v) {
  ZX11GL& gl = ZX11Shared().GL;
  if (ZWindows::EnableGPU == 0 || !ZX11StartOpenGL(display, gl, XVisualIDFromVisual(v.VisualUsed))) return;
  v.Surface = eglCreateWindowSurface(gl.Display, gl.Config, EGLNativeWindowType(v.Handle), nullptr);
  if (v.Surface == EGL_NO_SURFACE) ZX11SayOnce("no OpenGL surface on the X window: software drawing");
}

// Ends a view's OpenGL road: its drawer's frame buffer (the context's) and
// its surface; the drawer starts afresh on whichever road comes next.
void ZX11EndSurface(ZX11View& v, ZCocoaWindowDescriptor* d) {
  if (v.Surface == EGL_NO_SURFACE) return;
  ZX11GL& gl = ZX11Shared().GL;
  {
    ZX11GLScope scope(gl.Display);
    if (d && eglMakeCurrent(gl.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl.Context)) {
      GLuint buffer = d->OpenGLDrawer.FrameBufferObject, texture = d->OpenGLDrawer.FrameBufferTexture;
      if (buffer) glDeleteFramebuffers(1, &buffer);
      if (texture) glDeleteTextures(1, &texture);
    }
  }
  if (d) {
    d->OpenGLDrawer.Clear();
    d->OpenGLInitialized = false;
  }
  eglDestroySurface(gl.Display, v.Surface);
  v.Surface = EGL_NO_SURFACE;
}

Window ZX11TopLevelOf(Display* display, Window window) {
  for (int steps = 0; window && steps < 64; ++steps) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
  return 0;
}

// The window manager's title of a window: the caption's UTF-8 text.
void ZX11SetTitle(Display* display, Window window, const ZStringT<60>& caption) {
  const ZBuffer text = caption.GetUTF8(1);
  XStoreName(display, window, reinterpret_cast<const char*>(text.GetData()));
}

Atom ZX11Atom(Display* display, Atom& slot, const char* name) {
  if (!slot) slot = XInternAtom(display, name, False);
  return slot;
}

// A pop-up takes the pointer and keyboard: a click anywhere reaches us,
// outside our windows as an event of the pop-up beyond its bounds. While a
// button is held the grab waits for its release.
void ZX11Grab(Display* display, ZX11View& v) {
  Window root = 0, child = 0;
  int rx = 0, ry = 0, x = 0, y = 0;
  unsigned held = 0;
  XQueryPointer(display, v.Handle, &root, &child, &rx, &ry, &x, &y, &held);
  v.GrabPending = (held & (Button1Mask | Button2Mask | Button3Mask)) != 0;
  if (v.GrabPending) return;
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
  v.Grabbed = XGrabPointer(display, v.Handle, True, mask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) ==
              GrabSuccess;
  if (v.Grabbed) XGrabKeyboard(display, v.Handle, True, GrabModeAsync, GrabModeAsync, CurrentTime);
}

// After the last held button's release: the pop-ups waiting take the grab.
void ZX11GrabAfterRelease(Display* display, const XEvent& e) {
  if (e.type != ButtonRelease) return;
  static const unsigned masks[] = {0, Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
  const unsigned own = e.xbutton.button < 6 ? masks[e.xbutton.button] : 0;
  if ((e.xbutton.state & ~own) & (Button1Mask | Button2Mask | Button3Mask)) return;
  for (ZX11View* v : ZX11Views())
    if (v->GrabPending && v->Mapped) ZX11Grab(display, *v);
}

// Gives the grab to the pop-up shown last of those still mapped, or lets
// it go.
void ZX11Ungrab(Display* display, ZX11View& v) {
  v.GrabPending = false;
  if (!v.Grabbed) return;
  v.Grabbed = false;
  XUngrabPointer(display, CurrentTime);
  XUngrabKeyboard(display, CurrentTime);
  for (auto i = ZX11Views().rbegin(); i != ZX11Views().rend(); ++i)
    if (*i != &v && (*i)->Popup && (*i)->Mapped) {
      ZX11Grab(display, **i);
      break;
    }
}

// --- Images

void ZX11FreeImage(Display* display, ZX11View& v) {
  if (!v.Image) return;
  if (v.Shared) {
    XShmDetach(display, &v.Segment);
    XSync(display, False);
    v.Image->data = nullptr;
    XDestroyImage(v.Image);
    shmdt(v.Segment.shmaddr);
    v.Segment = XShmSegmentInfo{};
  } else {
    XDestroyImage(v.Image);  // frees the pixels (malloc'd)
  }
  v.Image = nullptr;
  v.Shared = false;
}

// An image of the window's size: shared memory where the server takes it.
bool ZX11MakeImage(Display* display, ZX11View& v, int w, int h) {
  ZX11FreeImage(display, v);
  if (w <= 0 || h <= 0) return false;
  if (ZX11Shared().SharedMemory) {
    XImage* image = XShmCreateImage(display, v.VisualUsed, unsigned(v.Depth), ZPixmap, nullptr, &v.Segment,
                                    unsigned(w), unsigned(h));
    if (image) {
      const size_t bytes = size_t(image->bytes_per_line) * size_t(h);
      v.Segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      void* at = v.Segment.shmid >= 0 ? shmat(v.Segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (at != reinterpret_cast<void*>(-1)) {
        v.Segment.shmaddr = image->data = static_cast<char*>(at);
        v.Segment.readOnly = False;
        const int before = ZX11Errors.load(std::memory_order_relaxed);
        {
          // A remote server refuses: expected, so not logged.
          ZX11Trap trap(display);
          ZX11Trap::Probing = true;
          XShmAttach(display, &v.Segment);
          XSync(display, False);
          ZX11Trap::Probing = false;
        }
        // Marked for removal now: it goes once both sides detach.
        shmctl(v.Segment.shmid, IPC_RMID, nullptr);
        if (ZX11Errors.load(std::memory_order_relaxed) == before) {
          v.Image = image;
          v.Shared = true;
          return true;
        }
        // A remote server: plain images from here on.
        ZX11Shared().SharedMemory = false;
        shmdt(at);
      } else if (v.Segment.shmid >= 0) {
        shmctl(v.Segment.shmid, IPC_RMID, nullptr);
      }
      image->data = nullptr;
      XDestroyImage(image);
      v.Segment = XShmSegmentInfo{};
    }
  }
  char* pixels = static_cast<char*>(std::calloc(size_t(w) * size_t(h), 4));
  if (!pixels) return false;
  v.Image = XCreateImage(display, v.VisualUsed, unsigned(v.Depth), ZPixmap, 0, pixels, unsigned(w), unsigned(h), 32, 0);
  if (!v.Image) {
    std::free(pixels);
    return false;
  }
  return true;
}

// Copies a rectangle of the frame (RGBA) into the image (the visual's
// 0xRRGGBB words, in the image's byte order).
void ZX11CopyRect(const ZBitmap& frame, XImage& image, const ZRectT<int>& r) {
  const ZColor* pixels = frame.GetPixels();
  if (!pixels) return;
  const int W = frame.GetWidth();
  for (int y = r.top; y <= r.bottom; ++y) {
    const ZColor* from = pixels + ptrdiff_t(y) * W;
    auto* to = reinterpret_cast<uint32*>(image.data + ptrdiff_t(y) * image.bytes_per_line);
    for (int x = r.left; x <= r.right; ++x)
      to[x] = (uint32(from[x].R) << 16) | (uint32(from[x].G) << 8) | uint32(from[x].B);
  }
  if (image.byte_order != LSBFirst) {
    for (int y = r.top; y <= r.bottom; ++y) {
      auto* to = reinterpret_cast<uint32*>(image.data + ptrdiff_t(y) * image.bytes_per_line);
      for (int x = r.left; x <= r.right; ++x) to[x] = __builtin_bswap32(to[x]);
    }
  }
}

void ZX11AddDirty(ZX11View& v, ZRectT<int> r) {
  if (r.right < r.left || r.bottom < r.top) return;
  for (ZRectT<int>& d : v.Dirty) {
    if (r.left >= d.left && r.right <= d.right && r.top >= d.top && r.bottom <= d.bottom) return;
  }
  if (v.Dirty.size() < 8) {
    v.Dirty.push_back(r);
    return;
  }
  ZRectT<int>& u = v.Dirty.front();
  for (const ZRectT<int>& d : v.Dirty) {
    u.left = std::min(u.left, d.left);
    u.top = std::min(u.top, d.top);
    u.right = std::max(u.right, d.right);
    u.bottom = std::max(u.bottom, d.bottom);
  }
  u.left = std::min(u.left, r.left);
  u.top = std::min(u.top, r.top);
  u.right = std::max(u.right, r.right);
  u.bottom = std::max(u.bottom, r.bottom);
  v.Dirty.resize(1);
}

// --- Input

// The record's button and modifier bits of an X state word; the event's own
// button counts as held for a press and as let go for a release.
uint8 ZX11StateByte(unsigned state, int pressed, int released) {
  int bits = 0;
  if ((state & Button1Mask) || pressed == 1) bits |= ZSystemEventParams::ButtonLeft;
  if ((state & Button2Mask) || pressed == 2) bits |= ZSystemEventParams::ButtonOther;
  if ((state & Button3Mask) || pressed == 3) bits |= ZSystemEventParams::ButtonRight;
  if (released == 1) bits &= ~ZSystemEventParams::ButtonLeft;
  if (released == 2) bits &= ~ZSystemEventParams::ButtonOther;
  if (released == 3) bits &= ~ZSystemEventParams::ButtonRight;
  if (state & ControlMask) bits |= ZSystemEventParams::ModifierCommand;
  if (state & Mod1Mask) bits |= ZSystemEventParams::ModifierOption;
  if (state & ShiftMask) bits |= ZSystemEventParams::ModifierShift;
  return uint8(bits);
}

struct ZX11Key {
  int32 Code;
  bool CharacterFirst;
};

// The record's key code of a key symbol (0: an ordinary character key).
ZX11Key ZX11SpecialKey(KeySym sym) {
  switch (sym) {
    case XK_BackSpace: return {ZSystemEventParams::KeyBackspace, false};
    case XK_Tab: case XK_ISO_Left_Tab: return {ZSystemEventParams::KeyTab, true};
    case XK_Return: case XK_KP_Enter: return {ZSystemEventParams::KeyReturn, true};
    case XK_Escape: return {ZSystemEventParams::KeyEscape, false};
    case XK_space: return {ZSystemEventParams::KeySpace, true};
    case XK_Up: return {ZSystemEventParams::KeyArrowUp, false};
    case XK_Down: return {ZSystemEventParams::KeyArrowDown, false};
    case XK_Left: return {ZSystemEventParams::KeyArrowLeft, false};
    case XK_Right: return {ZSystemEventParams::KeyArrowRight, false};
    case XK_Insert: return {ZSystemEventParams::KeyInsert, false};
    case XK_Delete: return {ZSystemEventParams::KeyDelete, false};
    case XK_Home: case XK_Begin: return {ZSystemEventParams::KeyHome, false};
    case XK_End: return {ZSystemEventParams::KeyEnd, false};
    case XK_Prior: return {ZSystemEventParams::KeyPageUp, false};
    case XK_Next: return {ZSystemEventParams::KeyPageDown, false};
    case XK_Print: return {ZSystemEventParams::KeyPrint, false};
    case XK_Help: return {ZSystemEventParams::KeyHelp, false};
    case XK_KP_Multiply: return {ZSystemEventParams::KeyPadMultiply, true};
    case XK_KP_Add: return {ZSystemEventParams::KeyPadPlus, true};
    case XK_KP_Subtract: return {ZSystemEventParams::KeyPadMinus, true};
    case XK_KP_Decimal: return {ZSystemEventParams::KeyPadDecimal, true};
    case XK_KP_Divide: return {ZSystemEventParams::KeyPadDivide, true};
    default: break;
  }
  if (sym >= XK_F1 && sym <= XK_F12) return {ZSystemEventParams::KeyF1 + int32(sym - XK_F1), false};
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return {ZSystemEventParams::KeyPad0 + int32(sym - XK_KP_0), true};
  return {0, false};
}

// The character a key symbol types (Latin-1 and the Unicode symbols), or 0.
char16_t ZX11Character(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return char16_t(sym);
  if (sym >= 0x01000100 && sym <= 0x0100FFFF) return char16_t(sym - 0x01000000);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return char16_t('0' + (sym - XK_KP_0));
  switch (sym) {
    case XK_KP_Multiply: return u'*';
    case XK_KP_Add: return u'+';
    case XK_KP_Subtract: return u'-';
    case XK_KP_Decimal: return u'.';
    case XK_KP_Divide: return u'/';
    case XK_Return: case XK_KP_Enter: return u'\r';
    case XK_Tab: return u'\t';
    default: return 0;
  }
}

// The font cursor standing in for a standard cursor.
unsigned ZX11CursorShape(int standard) {
  switch (standard) {
    case ZStdCursor::Wait: return XC_watch;
    case ZStdCursor::Cross: return XC_crosshair;
    case ZStdCursor::IBeam: return XC_xterm;
    case ZStdCursor::Link: return XC_hand2;
    case ZStdCursor::No: case ZStdCursor::DropRefused: return XC_X_cursor;
    case ZStdCursor::Pen: return XC_pencil;
    case ZStdCursor::Eraser: return XC_dotbox;
    case ZStdCursor::Selection: return XC_tcross;
    case ZStdCursor::Move: return XC_fleur;
    case ZStdCursor::Size: return XC_sizing;
    case ZStdCursor::ArrowUD: return XC_sb_v_double_arrow;
    case ZStdCursor::ArrowLR: return XC_sb_h_double_arrow;
    case ZStdCursor::DropAllowed: return XC_plus;
    default: return XC_left_ptr;
  }
}

// The X cursor made of a control-tree cursor's image, kept in its tag set;
// freed with the cursor, or with the connection it was made on.
class ZX11ImageCursor {
public:
  static constexpr int32 Tag = 0x43313158;  // "X11C" in memory order
  ZX11ImageCursor() = default;
  ZX11ImageCursor(const ZX11ImageCursor&) = delete;
  ZX11ImageCursor& operator=(const ZX11ImageCursor&) = delete;
  ~ZX11ImageCursor() { Free(); }
  void Free() {
    ZX11Connection& c = ZX11Shared();
    Display* display = c.Handle;
    if (Handle && display && Generation == c.Generation) {
      ZX11Trap trap(display);
      XFreeCursor(display, Handle);
    }
    Handle = 0;
  }
  ::Cursor Handle = 0;  // 0: the image gave none
  unsigned Generation = 0;
  int Scale = 0;
};

// The image at the window's scale (pixels * scale / the image's pixel
// scale; whole-block averages when shrinking), premultiplied 0xAARRGGBB.
std::vector<uint32> ZX11CursorPixels(const ZBitmap& image, int scale, int& w, int& h) {
  const int k = image.PixelScale > 0 ? image.PixelScale : 1;
  const int W = image.GetWidth(), H = image.GetHeight();
  w = std::max(1, W * scale / k);
  h = std::max(1, H * scale / k);
  std::vector<uint32> out(size_t(w) * size_t(h));
  const ZColor* pixels = image.GetPixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int x0 = std::min(W - 1, x * k / scale), y0 = std::min(H - 1, y * k / scale);
      const int x1 = std::max(x0 + 1, std::min(W, (x + 1) * k / scale));
      const int y1 = std::max(y0 + 1, std::min(H, (y + 1) * k / scale));
      uint32 r = 0, g = 0, b = 0, a = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const ZColor p = pixels[ptrdiff_t(sy) * W + sx];
          r += uint32(p.R) * p.A;
          g += uint32(p.G) * p.A;
          b += uint32(p.B) * p.A;
          a += p.A;
        }
      const uint32 n = uint32((x1 - x0) * (y1 - y0));
      const uint32 half = n * 255 / 2;
      out[size_t(y) * size_t(w) + size_t(x)] = ((a + n / 2) / n) << 24 | ((r + half) / (n * 255)) << 16 |
                                               ((g + half) / (n * 255)) << 8 | ((b + half) / (n * 255));
    }
  return out;
}

// A colour cursor of the image with its hot spot at the scale; 0 when the
// server cannot make one.
::Cursor ZX11MakeImageCursor(Display* display, const ZCursor& cursor, int scale) {
  const ZBitmap& image = *cursor.Image;
  int w = 0, h = 0;
  std::vector<uint32> argb = ZX11CursorPixels(image, scale, w, h);
  XRenderPictFormat* format = XRenderFindStandardFormat(display, PictStandardARGB32);
  if (!format) return 0;
  const int k = image.PixelScale > 0 ? image.PixelScale : 1;
  const int hx = std::clamp(cursor.HotSpotX * scale / k, 0, w - 1), hy = std::clamp(cursor.HotSpotY * scale / k, 0, h - 1);
  ZX11Trap trap(display);
  const int before = ZX11Errors.load(std::memory_order_relaxed);
  XImage frame{};
  frame.width = w;
  frame.height = h;
  frame.format = ZPixmap;
  frame.data = reinterpret_cast<char*>(argb.data());
  frame.byte_order = LSBFirst;
  frame.bitmap_unit = 32;
  frame.bitmap_bit_order = LSBFirst;
  frame.bitmap_pad = 32;
  frame.depth = 32;
  frame.bytes_per_line = w * 4;
  frame.bits_per_pixel = 32;
  if (!XInitImage(&frame)) return 0;
  // The image's words are the machine's: little-endian here.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
  Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display), unsigned(w), unsigned(h), 32);
  GC context = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, context, &frame, 0, 0, 0, 0, unsigned(w), unsigned(h));
  Picture picture = XRenderCreatePicture(display, pixmap, format, 0, nullptr);
  ::Cursor made = XRenderCreateCursor(display, picture, unsigned(hx), unsigned(hy));
  XRenderFreePicture(display, picture);
  XFreeGC(display, context);
  XFreePixmap(display, pixmap);
  XSync(display, False);
  if (ZX11Errors.load(std::memory_order_relaxed) != before) {
    if (made) XFreeCursor(display, made);
    return 0;
  }
  return made;
}

// The X cursor of a cursor's own image at the scale, made once per
// connection and scale; 0 for a cursor without an image or when none can
// be made (the standard shape shows then).
::Cursor ZX11ImageCursorFor(ZCursor& cursor, int scale) {
  ZX11Connection& c = ZX11Shared();
  if (!cursor.Image || !cursor.Image->GetPixels() || cursor.Image->GetWidth() <= 0 ||
      cursor.Image->GetHeight() <= 0 || !c.Handle)
    return 0;
  if (!c.ImageCursors) {
    ZX11SayOnce("the X server makes no colour cursors: standard shapes show");
    return 0;
  }
  auto* own = static_cast<ZX11ImageCursor*>(cursor.Tags.Get(ZX11ImageCursor::Tag));
  if (own && own->Generation == c.Generation && own->Scale == scale) return own->Handle;
  if (!own) {
    own = new ZX11ImageCursor;
    // A full tag set: the standard shape.
    if (!cursor.Tags.SetOwned(ZX11ImageCursor::Tag, own)) return 0;
  }
  own->Free();
  own->Handle = ZX11MakeImageCursor(c.Handle, cursor, scale);
  own->Generation = c.Generation;
  own->Scale = scale;
  return own->Handle;
}

}  // namespace

// --- The peer

bool ZWindowSystemX11::Register() {
  ZWindowSystemCocoa::Register(true);
  ZWindows::MakeWindowSystem = &ZX11MakeWindowSystem;
  ZWindowSystem::EditorDisplay = &ZWindowSystemX11::DisplayAvailable;
  ZWindowSystem::HostUnitsArePixels = [] { return !ZX11OffscreenAsked(); };
  return true;
}

// Registered at start-up wherever the peer is linked.
static const bool ZWindowSystemX11Registered = ZWindowSystemX11::Register();

bool ZWindowSystemX11::DisplayAvailable() { return ZX11OffscreenAsked() || ZX11DisplayCheck(); }

int ZWindowSystemX11::GetErrorCount() { return ZX11Errors.load(std::memory_order_relaxed); }

double ZWindowSystemX11::ScaleFromResources(const char* resources) {
  if (!resources) return 1.0;
  const char* key = "Xft.dpi:";
  for (const char* line = resources; *line;) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end ? size_t(end - line) : std::strlen(line);
    if (length > std::strlen(key) && std::strncmp(line, key, std::strlen(key)) == 0) {
      char text[32] = {};
      const size_t n = std::min(length - std::strlen(key), sizeof(text) - 1);
      std::memcpy(text, line + std::strlen(key), n);
      char* stop = nullptr;
      const double dpi = std::strtod(text, &stop);
      if (stop == text || !std::isfinite(dpi) || dpi <= 0) return 1.0;
      return std::clamp(std::nearbyint(dpi / 96.0), 1.0, 4.0);
    }
    if (!end) break;
    line = end + 1;
  }
  return 1.0;
}

ZWindowSystemX11::~ZWindowSystemX11() {
  // Views still attached when the module's user interface ends.
  std::vector<ZX11View*> left;
  for (ZX11View* v : ZX11Views())
    if (v) left.push_back(v);
  for (ZX11View* v : left) DestroyView(v);
}

void ZWindowSystemX11::GetInfo(ZStringT<60>& platform, ZStringT<60>& maker) {
  platform = ZStringT<60>("X11 window-system");
  maker = ZStringT<60>("Vandrell window system for X11");
}

namespace {
// The display's resources as they stand now. Xlib's own copy is the one
// read when the connection opened, and the connection can outlive a change
// of the display's scale (the OpenGL road keeps it for the process).
std::string ZX11CurrentResources(Display* display) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  ZX11Trap trap(display);
  // At most 1 MiB of resources (the length counts 32-bit units).
  if (XGetWindowProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, 0, 1L << 18, False, XA_STRING,
                         &type, &format, &count, &after, &data) == Success &&
      data && type == XA_STRING && format == 8)
    text.assign(reinterpret_cast<const char*>(data), size_t(count));
  if (data) XFree(data);
  return text;
}
}  // namespace

void ZWindowSystemX11::Initialize(ZWindows& windows) {
  ZWindowSystemCocoa::Initialize(windows);
  if (!ZWindows::EnableHDPI) return;
  Display* display = ZX11Acquire();
  if (!display) return;
  const double s = ScaleFromResources(ZX11CurrentResources(display).c_str());
  ZX11Release();
  Scale = s;
  ZWindows::DPIFactor = s;
  windows.SizeGranularity = int32(s);
}

ZX11View* ZWindowSystemX11::FindView(const ZControl& window) const {
  for (ZX11View* v : ZX11Views())
    if (v->Control == &window) return v;
  return nullptr;
}

void* ZWindowSystemX11::GetSystemHandle(ZControl& window) {
  if (ZX11View* view = FindView(window)) return reinterpret_cast<void*>(uintptr_t(view->Handle));
  return ZWindowSystemCocoa::GetSystemHandle(window);
}

double ZWindowSystemX11::GetDPIFactor(ZControl& window) {
  if (FindView(window) && HostScale > 0) return HostScale;
  return ZWindowSystemCocoa::GetDPIFactor(window);
}

bool ZWindowSystemX11::IsSystemView(void* view) {
  if (ZWindowSystemCocoa::IsSystemView(view)) return true;
  Window window = 0;
  if (!ZX11LooksLikeWindow(view, window)) return false;
  Display* display = ZX11Acquire();
  if (!display) {
    ZX11LogOnce("no X display can be opened");
    return false;
  }
  XWindowAttributes attributes;
  const bool found = ZX11IsWindow(display, window, attributes);
  ZX11Release();
  if (!found) ZX11LogOnce("the host's parent is not a window on the X display");
  return found;
}

void ZWindowSystemX11::SetSystemParent(ZControl& window, void* parentView, void* unused) {
  Window parent = 0;
  if (ZX11View* old = FindView(window)) DestroyView(old);
  if (!parentView || ZWindowSystemCocoa::IsSystemView(parentView) || !ZX11LooksLikeWindow(parentView, parent)) {
    ZWindowSystemCocoa::SetSystemParent(window, parentView, unused);
    return;
  }
  Display* display = ZX11Acquire();
  if (!display) throw ZException(ZStringT<60>(), ZStringT<60>("No X display can be opened."), 0);
  XWindowAttributes attributes;
  if (!ZX11IsWindow(display, parent, attributes)) {
    ZX11Release();
    throw ZException(ZStringT<60>(), ZStringT<60>("The host's parent is not an X window."), 0);
  }
  auto* v = new ZX11View;
  v->Control = &window;
  v->Parent = parent;
  if (!ZX11ChooseVisual(display, XScreenNumberOfScreen(attributes.screen), *v)) {
    delete v;
    ZX11Release();
    throw ZException(ZStringT<60>(), ZStringT<60>("The X display has no 24-bit true colour visual."), 0);
  }
  if (ZWindows::EnableHDPI) {
    const double s = HostScale > 0 ? HostScale : Scale;
    if (ZCocoaWindowDescriptor* d = FindDescriptor(window); d && std::fabs(d->Scale - s) > 1e-10) {
      const double before = d->Scale;
      d->Scale = s;
      window.DPIFactor = s;
      window.DPIChanged(before, s);
    }
  }
  const int w = std::max(1, window.Size.x), h = std::max(1, window.Size.y);
  {
    ZX11Trap trap(display);
    ZX11MakeWindow(display, *v, parent, 0, 0, w, h, false);
    ZX11MakeSurface(display, *v);
    XMapWindow(display, v->Handle);
  }
  ZX11Views().push_back(v);
  ZX11AddDirty(*v, ZRectT<int>(0, 0, w - 1, h - 1));
  v->PaintPending = true;
  window.InvalidateControl();
}

void ZWindowSystemX11::DestroyView(ZX11View* v) {
  auto& views = ZX11Views();
  views.erase(std::remove(views.begin(), views.end(), v), views.end());
  Display* display = ZX11Shared().Handle;
  if (display) {
    ZX11Trap trap(display);
    ZX11Ungrab(display, *v);
    // Free windows left without a view in a host's window get no more of
    // the host's idle calls: they leave the screen.
    if (!v->Free && !ZX11HostView()) {
      for (ZX11View* free : ZX11Views()) {
        ZX11Ungrab(display, *free);
        if (free->Mapped) XUnmapWindow(display, free->Handle);
        free->Mapped = false;
      }
    }
    ZX11FreeImage(display, *v);
    ZX11EndSurface(*v, FindDescriptor(*v->Control));
    if (v->Context) XFreeGC(display, v->Context);
    if (v->Handle) XDestroyWindow(display, v->Handle);
    if (v->OwnColormap) XFreeColormap(display, v->OwnColormap);
    // Font cursors are shared and freed with the connection.
    XSync(display, False);
    // No event of the closed window stays queued.
    XEvent event;
    while (v->Handle && XCheckWindowEvent(display, v->Handle, ~0L, &event)) {
    }
    const Window gone = v->Handle;
    while (gone && XCheckTypedWindowEvent(display, gone, DestroyNotify, &event)) {
    }
  }
  delete v;
  if (ZX11Views().empty()) ZX11ReleaseTextures(ZX11Shared().GL);
  ZX11Release();
}

void ZWindowSystemX11::DestroyWindowControl(ZControl& window) {
  if (ZX11View* v = FindView(window)) DestroyView(v);
  ZWindowSystemCocoa::DestroyWindowControl(window);
}

void ZWindowSystemX11::SetPositionAndSize(ZControl& window, ZRectT<int> rect) {
  ZWindowSystemCocoa::SetPositionAndSize(window, rect);
  ZX11View* v = FindView(window);
  if (!v) return;
  const int w = std::max(1, rect.right - rect.left + 1), h = std::max(1, rect.bottom - rect.top + 1);
  Display* display = ZX11Shared().Handle;
  ZX11Trap trap(display);
  if (v->Free) {
    v->X = rect.left;
    v->Y = rect.top;
    XMoveResizeWindow(display, v->Handle, v->X, v->Y, unsigned(w), unsigned(h));
  } else {
    XResizeWindow(display, v->Handle, unsigned(w), unsigned(h));
  }
}

void ZWindowSystemX11::CreateWindowControl(ZControl& control, const ZStringT<60>& caption, char unused,
                                           ZVector2DT<int> position, ZVector2DT<int> size, char embedded) {
  ZWindowSystemCocoa::CreateWindowControl(control, caption, unused, position, size, embedded);
  if (!embedded && ZX11HostView()) MakeFreeView(control, caption, position, size);
}

void ZWindowSystemX11::MakeFreeView(ZControl& window, const ZStringT<60>& caption, ZVector2DT<int> position,
                                    ZVector2DT<int> size) {
  ZX11View* host = ZX11HostView();
  Display* display = ZX11Acquire();
  if (!display || !host) {
    if (display) ZX11Release();
    return;
  }
  auto* v = new ZX11View;
  v->Control = &window;
  v->Free = true;
  v->Parent = DefaultRootWindow(display);
  v->X = position.x;
  v->Y = position.y;
  // The host view's visual serves its free windows too.
  v->VisualUsed = host->VisualUsed;
  v->Depth = host->Depth;
  ZX11Trap trap(display);
  if (host->OwnColormap)
    v->OwnColormap = XCreateColormap(display, v->Parent, v->VisualUsed, AllocNone);
  ZX11MakeWindow(display, *v, v->Parent, v->X, v->Y, std::max(1, size.x), std::max(1, size.y), false);
  ZX11MakeSurface(display, *v);
  ZX11Connection& c = ZX11Shared();
  Atom protocols[] = {ZX11Atom(display, c.DeleteWindow, "WM_DELETE_WINDOW")};
  XSetWMProtocols(display, v->Handle, protocols, 1);
  if (const Window top = ZX11TopLevelOf(display, host->Handle)) XSetTransientForHint(display, v->Handle, top);
  XClassHint hint{const_cast<char*>("vandrell"), const_cast<char*>("Vandrell")};
  XSetClassHint(display, v->Handle, &hint);
  ZX11SetTitle(display, v->Handle, caption);
  ZX11Views().push_back(v);
}

void ZWindowSystemX11::SetPosition(ZControl& window, ZVector2DT<int> position) {
  ZWindowSystemCocoa::SetPosition(window, position);
  ZX11View* v = FindView(window);
  if (!v || !v->Free) return;
  v->X = position.x;
  v->Y = position.y;
  ZX11Trap trap(ZX11Shared().Handle);
  XMoveWindow(ZX11Shared().Handle, v->Handle, v->X, v->Y);
}

bool ZWindowSystemX11::StartWindowMoving(ZControl& window) {
  const ZX11View* v = FindView(window);
  if (v && v->Free) return false;
  return ZWindowSystemCocoa::StartWindowMoving(window);
}

void ZWindowSystemX11::SetCaption(ZControl& window) {
  ZWindowSystemCocoa::SetCaption(window);
  ZX11View* v = FindView(window);
  if (!v || !v->Free) return;
  ZX11Trap trap(ZX11Shared().Handle);
  ZX11SetTitle(ZX11Shared().Handle, v->Handle, window.GetCaptionText());
}

void ZWindowSystemX11::Show(ZControl& window) {
  ZWindowSystemCocoa::Show(window);
  ZX11View* v = FindView(window);
  if (!v || !v->Free) return;
  Display* display = ZX11Shared().Handle;
  ZX11Trap trap(display);
  // Menus are pop-ups; the kind is known only now (the toolkit sets it
  // after making the window).
  v->Popup = window.ControlType == ZControlType::Menu;
  XSetWindowAttributes set{};
  set.override_redirect = v->Popup ? True : False;
  XChangeWindowAttributes(display, v->Handle, CWOverrideRedirect, &set);
  ZX11Connection& c = ZX11Shared();
  Atom type = v->Popup ? ZX11Atom(display, c.TypePopupMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU")
                       : ZX11Atom(display, c.TypeDialog, "_NET_WM_WINDOW_TYPE_DIALOG");
  XChangeProperty(display, v->Handle, ZX11Atom(display, c.WindowType, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
  const int w = std::max(1, window.Size.x), h = std::max(1, window.Size.y);
  XMoveResizeWindow(display, v->Handle, v->X, v->Y, unsigned(w), unsigned(h));
  XMapRaised(display, v->Handle);
  v->Mapped = true;
  ZX11AddDirty(*v, ZRectT<int>(0, 0, w - 1, h - 1));
  v->PaintPending = true;
  // The grab and the focus need the window viewable: mapped on the
  // server first.
  XSync(display, False);
  if (v->Popup)
    ZX11Grab(display, *v);
  else
    XSetInputFocus(display, v->Handle, RevertToParent, CurrentTime);
  // The shown window is the key window, told so once the off-screen
  // peer's own key changes (queued notifications) have been delivered.
  v->ActivationPending = true;
}

void ZWindowSystemX11::Hide(ZControl& window) {
  ZWindowSystemCocoa::Hide(window);
  ZX11View* v = FindView(window);
  if (!v || !v->Free || !v->Mapped) return;
  Display* display = ZX11Shared().Handle;
  ZX11Trap trap(display);
  v->Mapped = false;
  ZX11Ungrab(display, *v);
  XUnmapWindow(display, v->Handle);
}

void ZWindowSystemX11::Activate(ZControl& window) {
  if (ZX11View* v = FindView(window); v && v->Free && v->Mapped) {
    ZX11Trap trap(ZX11Shared().Handle);
    XRaiseWindow(ZX11Shared().Handle, v->Handle);
  }
  ZWindowSystemCocoa::Activate(window);
}

ZRectT<int> ZWindowSystemX11::GetScreenRect(const ZVector2DT<int>* point) {
  Display* display = ZX11Shared().Handle;
  if (!display || !ZX11HostView()) return ZWindowSystemCocoa::GetScreenRect(point);
  const int screen = DefaultScreen(display);
  return ZRectT<int>(0, 0, DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1);
}

ZRectT<int> ZWindowSystemX11::GetControlScreenRect(ZControl& window) {
  // A view in a host's window keeps the size the host gives it, as before
  // free windows: only those are kept on the X screen.
  ZX11View* v = FindView(window);
  if (!v || !v->Free) return ZWindowSystemCocoa::GetControlScreenRect(window);
  return GetScreenRect(nullptr);
}

ZVector2DT<int> ZWindowSystemX11::GetMouseCursorPos() {
  Display* display = ZX11Shared().Handle;
  if (!display || !ZX11HostView()) return ZWindowSystemCocoa::GetMouseCursorPos();
  Window root = 0, child = 0;
  int rx = 0, ry = 0, x = 0, y = 0;
  unsigned mask = 0;
  ZX11Trap trap(display);
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &x, &y, &mask))
    return ZVector2DT<int>(0, 0);
  return ZVector2DT<int>(rx, ry);
}

void ZWindowSystemX11::Invalidate(ZControl& window, ZRectT<int> rect) {
  ZX11View* v = FindView(*window.GetTopWindow());
  if (!v) {
    ZWindowSystemCocoa::Invalidate(window, rect);
    return;
  }
  ZControl& top = *v->Control;
  if (top.WholeFramePainting) rect = ZRectT<int>(0, 0, top.Size.x - 1, top.Size.y - 1);
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, top.Size.x - 1);
  rect.bottom = std::min(rect.bottom, top.Size.y - 1);
  ZX11AddDirty(*v, rect);
  v->PaintPending = true;
}

void ZWindowSystemX11::Update(ZControl& window) {
  ZX11View* v = FindView(window);
  if (!v) {
    ZWindowSystemCocoa::Update(window);
    return;
  }
  if (v->PaintPending) Paint(*v);
}

void ZWindowSystemX11::Paint(ZX11View& v) {
  ZControl& window = *v.Control;
  ZCocoaWindowDescriptor* d = FindDescriptor(window);
  Display* display = ZX11Shared().Handle;
  if (!d || !display) return;
  const int W = window.Size.x, H = window.Size.y;
  v.PaintPending = false;
  if (W <= 0 || H <= 0) return;
  if (v.Surface != EGL_NO_SURFACE) {
    if (PaintOpenGL(v)) return;
    // The software road from here on, the whole window first.
    ZX11EndSurface(v, d);
    ZX11SayOnce("OpenGL on the X window failed: software drawing");
    window.InvalidateControl();
    v.PaintPending = false;
    v.Dirty.assign(1, ZRectT<int>(0, 0, W - 1, H - 1));
  }
  if (d->Bitmap.GetWidth() != W || d->Bitmap.GetHeight() != H) {
    d->Bitmap.Create(ZVector2DT<int>(W, H));
    d->SoftwareDrawer.Target = &d->Bitmap;
    window.InvalidateControl();
    v.PaintPending = false;
    v.Dirty.assign(1, ZRectT<int>(0, 0, W - 1, H - 1));
  }
  if (!v.Image || v.Image->width != W || v.Image->height != H) {
    ZX11Trap trap(display);
    if (!ZX11MakeImage(display, v, W, H)) return;
    v.Dirty.assign(1, ZRectT<int>(0, 0, W - 1, H - 1));
  }
  d->SoftwareDrawer.Target = &d->Bitmap;
  // Each paint starts from a fresh bitmap's pixels, as the off-screen
  // peer's does.
  for (const ZRectT<int>& r : v.Dirty) ResetPixels(d->Bitmap, r);
  window.PerformPaintDispatch();
  // What the paint itself invalidated waits for the next round.
  v.PaintPending = false;
  std::vector<ZRectT<int>> rects;
  rects.swap(v.Dirty);
  ZX11Trap trap(display);
  for (ZRectT<int> r : rects) {
    r.right = std::min(r.right, W - 1);
    r.bottom = std::min(r.bottom, H - 1);
    if (r.right < r.left || r.bottom < r.top) continue;
    ZX11CopyRect(d->Bitmap, *v.Image, r);
    const unsigned w = unsigned(r.right - r.left + 1), h = unsigned(r.bottom - r.top + 1);
    if (v.Shared)
      XShmPutImage(display, v.Handle, v.Context, v.Image, r.left, r.top, r.left, r.top, w, h, False);
    else
      XPutImage(display, v.Handle, v.Context, v.Image, r.left, r.top, r.left, r.top, w, h);
  }
}

bool ZWindowSystemX11::PaintOpenGL(ZX11View& v) {
  ZControl& window = *v.Control;
  ZX11GL& gl = ZX11Shared().GL;
  ZX11GLScope scope(gl.Display);
  if (!eglMakeCurrent(gl.Display, v.Surface, v.Surface, gl.Context)) return false;
  // The whole window each frame, as the layer of the off-screen peer.
  v.Dirty.clear();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  PaintWindow(window, ZRectT<int>(0, 0, window.Size.x - 1, window.Size.y - 1), nullptr);
  v.PaintPending = false;
  return eglSwapBuffers(gl.Display, v.Surface) == EGL_TRUE;
}

ZDrawer* ZWindowSystemX11::GetDrawer(ZControl& window) {
  ZX11View* v = FindView(window);
  ZCocoaWindowDescriptor* d = v && v->Surface != EGL_NO_SURFACE ? FindDescriptor(window) : nullptr;
  if (!d || d->Capturing) return ZWindowSystemCocoa::GetDrawer(window);
  ZDrawerOpenGL& drawer = d->OpenGLDrawer;
  drawer.SetClipRect(ZRectT<int>(0, 0, drawer.GetWidth() - 1, drawer.GetHeight() - 1));
  return &drawer;
}

void ZWindowSystemX11::SetMouseCursor(ZControl& window, ZCursor& cursor, ZStdCursor::Enum standard) {
  ZX11View* v = FindView(*window.GetTopWindow());
  if (!v) {
    ZWindowSystemCocoa::SetMouseCursor(window, cursor, standard);
    return;
  }
  ZX11Connection& c = ZX11Shared();
  const int scale = std::clamp(int(std::lround(GetDPIFactor(*v->Control))), 1, 4);
  if (const ::Cursor image = ZX11ImageCursorFor(cursor, scale)) {
    if (image != v->ShownCursor) {
      ZX11Trap trap(c.Handle);
      XDefineCursor(c.Handle, v->Handle, image);
    }
    v->ShownCursor = image;
    v->ShownStandard = -1;
    return;
  }
  const int shape = int(ZX11CursorShape(int(standard)));
  if (shape == v->ShownStandard) return;
  ZX11Trap trap(c.Handle);
  ::Cursor made = 0;
  for (size_t i = 0; i < c.FontCursorShapes.size(); ++i)
    if (c.FontCursorShapes[i] == shape) made = c.FontCursors[i];
  if (!made) {
    made = XCreateFontCursor(c.Handle, unsigned(shape));
    c.FontCursors.push_back(made);
    c.FontCursorShapes.push_back(shape);
  }
  XDefineCursor(c.Handle, v->Handle, made);
  v->ShownCursor = made;
  v->ShownStandard = shape;
}

ZVector2DT<int> ZWindowSystemX11::GetWindowMouseCursorPos(ZControl& window) {
  ZX11View* v = FindView(window);
  if (!v) return ZWindowSystemCocoa::GetWindowMouseCursorPos(window);
  Window root = 0, child = 0;
  int rx = 0, ry = 0, x = 0, y = 0;
  unsigned mask = 0;
  ZX11Trap trap(ZX11Shared().Handle);
  if (!XQueryPointer(ZX11Shared().Handle, v->Handle, &root, &child, &rx, &ry, &x, &y, &mask))
    return ZVector2DT<int>(0, 0);
  return ZVector2DT<int>(x, y);
}

int ZWindowSystemX11::GetEventFileDescriptor() {
  Display* display = ZX11Shared().Handle;
  return display && !ZX11Views().empty() ? ConnectionNumber(display) : -1;
}

void ZWindowSystemX11::SetHostScale(ZControl& window, double scale) {
  HostScale = scale > 0 && std::isfinite(scale) ? std::clamp(scale, 1.0, 4.0) : 0;
  ZCocoaWindowDescriptor* d = FindDescriptor(window);
  if (!d || !ZWindows::EnableHDPI) return;
  const double s = HostScale > 0 ? HostScale : Scale;
  if (std::fabs(d->Scale - s) < 1e-10) return;
  const double before = d->Scale;
  d->Scale = s;
  window.DPIFactor = s;
  window.DPIChanged(before, s);
}

namespace {

// One event of a view to its control tree, as the platform kit's view
// turns its events into records.
void ZX11Dispatch(ZX11View& v, XEvent& e) {
  ZControl* control = v.Control;
  if (!control) return;
  switch (e.type) {
    case ClientMessage:
      // The window manager's close box of a free window: as the caption's.
      if (v.Free && e.xclient.format == 32 && ZX11Shared().DeleteWindow &&
          Atom(e.xclient.data.l[0]) == ZX11Shared().DeleteWindow) {
        ZOnNotifyParams params(control);
        control->OnCloseHandler(params);
      }
      return;
    case FocusIn:
    case FocusOut:
      // A free top-level window's focus, given or taken by the user (the
      // window manager's); a grab's passing changes say nothing of it.
      if (v.Free && !v.Popup && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior) {
        ZSystemEventParams record;
        record.control = control;
        record.type = ZSystemEventParams::Activation;
        record.SetActive(char(e.type == FocusIn ? 1 : 0));
        control->EventDispatcher(record);
      }
      return;
    case Expose:
      ZX11AddDirty(v, ZRectT<int>(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width - 1,
                                  e.xexpose.y + e.xexpose.height - 1));
      v.PaintPending = true;
      return;
    case ConfigureNotify: {
      const int w = e.xconfigure.width, h = e.xconfigure.height;
      if (w != control->Size.x || h != control->Size.y) control->AcceptResize(ZVector2DT<int>(w, h));
      return;
    }
    case EnterNotify:
      if (!control->GetTopLevelModalChild()) control->UpdateCursor();
      return;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify: break;
    case KeyPress:
    case KeyRelease: {
      char text[16];
      KeySym sym = 0;
      XLookupString(&e.xkey, text, sizeof(text), &sym, nullptr);
      ZX11Key key = ZX11SpecialKey(sym);
      const char16_t ch = ZX11Character(sym);
      if (key.Code == 0) {
        if (!ch) return;
        key = {ch >= 'a' && ch <= 'z' ? int32(ch - 'a' + 'A') : int32(ch), true};
      }
      ZDeliverKey(*control, e.type == KeyPress ? ZSystemEventParams::KeyDown : ZSystemEventParams::KeyUp, key.Code,
                  ch, key.CharacterFirst, ZX11StateByte(e.xkey.state, 0, 0), ZVector2DT<int>(e.xkey.x, e.xkey.y));
      return;
    }
    default: return;
  }
  ZSystemEventParams record;
  record.control = control;
  if (e.type == MotionNotify) {
    record.type = ZSystemEventParams::MouseMove;
    record.position = ZVector2DT<int>(e.xmotion.x, e.xmotion.y);
    record.flags = ZX11StateByte(e.xmotion.state, 0, 0);
  } else {
    const unsigned button = e.xbutton.button;
    record.position = ZVector2DT<int>(e.xbutton.x, e.xbutton.y);
    const bool press = e.type == ButtonPress;
    // A press beyond a holding pop-up's bounds fell outside our windows:
    // the pop-up loses the focus, as a click elsewhere takes it.
    if (press && v.Grabbed &&
        (record.position.x < 0 || record.position.y < 0 || record.position.x >= control->Size.x ||
         record.position.y >= control->Size.y)) {
      ZSystemEventParams lost;
      lost.control = control;
      lost.type = ZSystemEventParams::Activation;
      lost.SetActive(char(0));
      control->EventDispatcher(lost);
      return;
    }
    if (button >= 4 && button <= 7) {
      if (!press) return;
      // 6 and 7 scroll sideways: a turn with Shift held, as the kits give it.
      record.type = ZSystemEventParams::MouseWheel;
      record.wheelDelta = (button == 4 || button == 6) ? ZSystemEventParams::WheelStep : -ZSystemEventParams::WheelStep;
      record.flags = ZX11StateByte(e.xbutton.state | (button >= 6 ? ShiftMask : 0), 0, 0);
    } else if (button >= 1 && button <= 3) {
      const int index = button == 1 ? 0 : button == 3 ? 1 : 2;  // left, right, other
      record.flags = ZX11StateByte(e.xbutton.state, press ? int(button) : 0, press ? 0 : int(button));
      if (press) {
        const bool twice = v.DoubleArmed && v.LastButton == button && e.xbutton.time - v.LastPress <= 400 &&
                           std::abs(e.xbutton.x - v.LastX) <= 4 && std::abs(e.xbutton.y - v.LastY) <= 4;
        v.DoubleArmed = !twice;
        v.LastButton = button;
        v.LastPress = e.xbutton.time;
        v.LastX = e.xbutton.x;
        v.LastY = e.xbutton.y;
        record.type = ZSystemEventParams::LeftButtonDown + index;
        if (twice) {
          ZSystemEventParams doubled = record;
          doubled.type = ZSystemEventParams::LeftDoubleClick + index;
          if (ZControl* modal = control->GetTopLevelModalChild(); !modal && control->EventDispatcher(doubled))
            return;
          if (ZX11ViewOf(e.xbutton.window) != &v) return;
        }
      } else {
        record.type = ZSystemEventParams::LeftButtonUp + index;
      }
    } else {
      return;
    }
  }
  // A modal child (an open pop-up) takes the click instead, as on the kit.
  if (ZControl* modal = control->GetTopLevelModalChild();
      modal && (record.type < ZSystemEventParams::LeftButtonUp || record.type > ZSystemEventParams::OtherButtonUp)) {
    if (record.type == ZSystemEventParams::MouseMove) return;
    if (modal->CloseOnDeactivation) {
      modal->EndModal(ZModalCancel);
      modal = control->GetTopLevelModalChild();
      if (!modal) return;
    }
    modal->Activate();
    return;
  }
  control->EventDispatcher(record);
}

}  // namespace

void ZWindowSystemX11::DoModal(ZControl& window) {
  ZX11View* v = FindView(window);
  if (!v || !v->Free) {
    if (ZX11Views().empty()) {
      ZWindowSystemCocoa::DoModal(window);
      return;
    }
    if (window.ModalValue == ZModalNone) window.ModalValue = ZModalCancel;
    return;
  }
  Display* display = ZX11Shared().Handle;
  const int tick = ZWindows::GetTickInterval();
  while (window.ModalValue == ZModalNone) {
    // Nothing could end the run any more: cancelled.
    v = FindView(window);
    if (!v || !v->Mapped || !ZX11HostView() || (v->Popup && !v->Grabbed && !v->GrabPending)) {
      window.ModalValue = ZModalCancel;
      break;
    }
    if (XPending(display) == 0) {
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      poll(&wait, 1, tick);
    }
    RunHostIdle();
  }
}

void ZWindowSystemX11::RunHostIdle() {
  Display* display = ZX11Shared().Handle;
  if (!display || ZX11Views().empty()) return;
  ZGuard("ZWindowSystemX11::RunHostIdle", [&] {
    ZX11Trap trap(display);
    // Bounded: a flood of events never holds the host's thread for long.
    for (int n = 0; n < 256 && XPending(display) > 0; ++n) {
      XEvent event;
      XNextEvent(display, &event);
      if (ZX11View* v = ZX11ViewOf(event.xany.window)) ZX11Dispatch(*v, event);
      ZX11GrabAfterRelease(display, event);
    }
    // The user-interface loop's due timers (the framework's tick).
    NSApplication* app = NSApplication::sharedApplication();
    for (int n = 0; n < 64 && app->runOnce(); ++n) {
    }
    for (size_t i = 0; i < ZX11Views().size(); ++i) {
      ZX11View* v = ZX11Views()[i];
      if (!v->ActivationPending) continue;
      v->ActivationPending = false;
      ZSystemEventParams record;
      record.control = v->Control;
      record.type = ZSystemEventParams::Activation;
      record.SetActive(char(v->Mapped ? 1 : 0));
      if (!v->Mapped) continue;
      v->Control->EventDispatcher(record);
      // It holds the keyboard: its keys are its own.
      if (!v->Control->FocusedControl) v->Control->SetFocus();
    }
    std::vector<ZX11View*> views = ZX11Views();
    for (ZX11View* v : views)
      if (std::find(ZX11Views().begin(), ZX11Views().end(), v) != ZX11Views().end() && v->PaintPending) Paint(*v);
    XFlush(display);
  });
}
