// The product's VST 2 editor in a real X11 window, opened as Ardour's and
// Carla's code opens one: a top-level window of the host's connection, the
// rectangle asked for, effEditOpen with the window's number, the window
// sized to the rectangle, effEditIdle pumped with the host's X events. Input
// goes through the server (XTest). Needs a display (the Xvfb pass of
// scripts/test); without one only the "no editor" case runs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ZStandardErrorCapture.h"
#include "support/ZX11TestHost.h"
#include "vst2/vst2host.h"
#include "vst3/vst3host.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define ZX11_HEAP_SANITIZER 1
#endif
#endif
#ifdef ZX11_HEAP_SANITIZER
// The module's OpenGL road runs Mesa in this process: as for the host
// tool's OpenGL runs, the leak check leaves thread-local blocks out.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
// The C library's scope list of a library Mesa opens globally lives where
// the leak check does not look.
extern "C" const char* __lsan_default_suppressions() { return "leak:add_to_global_resize\n"; }
#endif
#ifdef ZX11_HEAP_SANITIZER
// The sanitizer's allocator counts exactly what is held (the C library's
// own counts include what its bins keep).
#define ZX11_HEAP_COUNTED 1
#endif

namespace ZX11EditorTests {
namespace {

using namespace Vst2;
using MainEntry = AEffect* (*)(audioMasterCallback);

// The module, loaded once with a home of its own: the editor's layout
// does not follow what other runs saved.
void* Library() {
  static void* library = [] {
    // The display at scale 1 whatever an earlier test left (Xft.dpi).
    if (Display* display = XOpenDisplay(nullptr)) {
      ZSetTestDisplayDpi(display, 96);
      XCloseDisplay(display);
    }
    static char home[] = "/tmp/zx11_homeXXXXXX";
    if (mkdtemp(home)) {
      setenv("HOME", home, 1);
      std::atexit([] { std::filesystem::remove_all(home); });
    }
    unsetenv("XDG_DATA_HOME");
    return dlopen(VANDRELL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  }();
  return library;
}

MainEntry Entry() {
  void* library = Library();
  return library ? reinterpret_cast<MainEntry>(dlsym(library, "VSTPluginMain")) : nullptr;
}

// The host: its connection and top-level window.
class HostWindow {
public:
  explicit HostWindow(RecordingHost& host) : Host(host) {
    Display = XOpenDisplay(nullptr);
    if (!Display) return;
    Window = ZCreateTestHostWindow(Display);
  }
  ~HostWindow() {
    if (!Display) return;
    XDestroyWindow(Display, Window);
    XCloseDisplay(Display);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // As Ardour's and Carla's code: size, open, size again, resize.
  bool Open() {
    ERect* rect = nullptr;
    if (Host.Dispatch(effEditGetRect, 0, 0, &rect) != 1 || !rect) return false;
    Before = {rect->right - rect->left, rect->bottom - rect->top};
    if (Host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(Window))) != 1) return false;
    rect = nullptr;
    if (Host.Dispatch(effEditGetRect, 0, 0, &rect) != 1 || !rect) return false;
    After = {rect->right - rect->left, rect->bottom - rect->top};
    XResizeWindow(Display, Window, unsigned(After.first), unsigned(After.second));
    Pump(10);
    return true;
  }
  void Close() {
    Host.Dispatch(effEditClose);
    XSync(Display, False);
  }
  // The host's loop: its events, the editor's idle, a short sleep.
  void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      XSync(Display, False);
      while (XPending(Display) > 0) {
        XEvent event;
        XNextEvent(Display, &event);
      }
      Host.Dispatch(effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Pumps until the editor has drawn at the point (the child starts black),
  // at most about five seconds.
  bool WaitPainted(int x, int y) {
    for (int i = 0; i < 500; ++i) {
      Pump(1);
      XImage* image = XGetImage(Display, Window, x, y, 1, 1, AllPlanes, ZPixmap);
      const unsigned long pixel = image ? XGetPixel(image, 0, 0) : 0;
      if (image) XDestroyImage(image);
      if (pixel != 0) return true;
    }
    return false;
  }
  int Children() {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(Display, Window, &root, &parent, &children, &count);
    if (children) XFree(children);
    return int(count);
  }
  void Move(int x, int y) {
    XTestFakeMotionEvent(Display, -1, x, y, 0);
    Pump(12);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(Display, button, down ? True : False, 0);
    Pump(12);
  }

  RecordingHost& Host;
  ::Display* Display = nullptr;
  ::Window Window = 0;
  std::pair<int, int> Before{0, 0}, After{0, 0};
};

// A second client of the server: the user's hands and eyes while the
// host's thread is held by the editor's modal loop (as a user's would be).
class User {
public:
  User() : Display(XOpenDisplay(nullptr)) {}
  ~User() {
    if (Display) XCloseDisplay(Display);
  }
  User(const User&) = delete;
  User& operator=(const User&) = delete;

  void Move(int x, int y) {
    XTestFakeMotionEvent(Display, -1, x, y, 0);
    Settle();
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(Display, button, down ? True : False, 0);
    Settle();
  }
  void Click(unsigned button) {
    Button(button, true);
    Button(button, false);
  }
  void Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(Display, sym);
    XTestFakeKeyEvent(Display, code, True, 0);
    XTestFakeKeyEvent(Display, code, False, 0);
    Settle();
  }
  // The viewable children of the root now.
  std::vector<::Window> TopLevels() {
    std::vector<::Window> shown;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(Display, DefaultRootWindow(Display), &root, &parent, &children, &count)) return shown;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(Display, children[i], &attributes) && attributes.map_state == IsViewable)
        shown.push_back(children[i]);
    }
    if (children) XFree(children);
    return shown;
  }
  // A viewable top-level window not among those given, once it has drawn
  // its middle (windows start black); 0 after about five seconds.
  ::Window WaitForNew(const std::vector<::Window>& before) {
    for (int i = 0; i < 250; ++i) {
      for (::Window w : TopLevels()) {
        if (std::find(before.begin(), before.end(), w) != before.end()) continue;
        XWindowAttributes a{};
        XGetWindowAttributes(Display, w, &a);
        XImage* image = XGetImage(Display, w, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image ? XGetPixel(image, 0, 0) : 0;
        if (image) XDestroyImage(image);
        if (pixel != 0) {
          Settle();
          return w;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }
  // Whether the window left the screen within about five seconds.
  bool WaitGone(::Window window) {
    for (int i = 0; i < 250; ++i) {
      const std::vector<::Window> shown = TopLevels();
      if (std::find(shown.begin(), shown.end(), window) == shown.end()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  XWindowAttributes Attributes(::Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(Display, window, &a);
    return a;
  }
  ::Display* Display;

private:
  void Settle() {
    XSync(Display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
};

// Runs the user's part on a thread of its own while the host's thread
// pumps (and is held by any modal loop the part opens); the host pumps on
// a little after the part ends.
void WhileHostPumps(HostWindow& host, const std::function<void(User&)>& part) {
  std::atomic<bool> done{false};
  std::thread user([&] {
    User hands;
    if (hands.Display) part(hands);
    done = true;
  });
  for (int i = 0; i < 3000 && !done; ++i) host.Pump(1);
  user.join();
  host.Pump(10);
}

// A pop-up window as the user met it: opened by a click of the button at
// (x, y) of the host's window, a row at (rowX, rowY) of it clicked.
struct PopUp {
  ::Window Handle = 0;
  XWindowAttributes Where{};
  bool Gone = false;
};

PopUp OpenAndPick(HostWindow& host, int x, int y, unsigned button, int rowX, int rowY) {
  PopUp shown;
  WhileHostPumps(host, [&](User& user) {
    const std::vector<::Window> before = user.TopLevels();
    user.Move(x, y);
    user.Click(button);
    shown.Handle = user.WaitForNew(before);
    if (!shown.Handle) return;
    shown.Where = user.Attributes(shown.Handle);
    user.Move(shown.Where.x + rowX, shown.Where.y + rowY);
    user.Click(1);
    shown.Gone = user.WaitGone(shown.Handle);
  });
  return shown;
}

// Whether a client of the server belongs to this process.
bool OwnClient(Display* display, XID base) {
  XResClientIdSpec spec{base, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(display, 1, &spec, &count, &ids) != Success) return false;
  bool own = false;
  for (long i = 0; i < count; ++i)
    if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID && XResGetClientPid(&ids[i]) == getpid()) own = true;
  XResClientIdsDestroy(count, ids);
  return own;
}

// Windows, pixmaps, GCs and shared-memory segments this process's clients
// hold now (other tests may share the server).
std::map<std::string, long> ServerResources(Display* display) {
  std::map<std::string, long> totals;
  int count = 0;
  XResClient* clients = nullptr;
  if (!XResQueryClients(display, &count, &clients)) return totals;
  for (int i = 0; i < count; ++i) {
    if (!OwnClient(display, clients[i].resource_base)) continue;
    int types = 0;
    XResType* kinds = nullptr;
    if (!XResQueryClientResources(display, clients[i].resource_base, &types, &kinds)) continue;
    for (int k = 0; k < types; ++k) {
      char* name = XGetAtomName(display, kinds[k].resource_type);
      const std::string text = name ? name : "";
      if (name) XFree(name);
      if (text == "WINDOW" || text == "PIXMAP" || text == "GC" || text == "ShmSeg") totals[text] += kinds[k].count;
    }
    XFree(kinds);
  }
  XFree(clients);
  return totals;
}

// Whether Mesa's EGL offers OpenGL windows on this display (the editor's
// OpenGL road then); asked on a connection of the test's own.
bool DisplayOffersOpenGL() {
  static const bool offered = [] {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    bool yes = false;
    if (extensions && std::strstr(extensions, "EGL_KHR_platform_x11") && get) {
      EGLDisplay egl = get(EGL_PLATFORM_X11_KHR, display, nullptr);
      EGLint major = 0, minor = 0;
      if (egl != EGL_NO_DISPLAY && eglInitialize(egl, &major, &minor)) {
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        yes = eglChooseConfig(egl, wanted, &config, 1, &count) && count > 0;
        // Kept for the process, as the module keeps its own: ending it
        // would unload Mesa's driver with what the driver keeps.
        return yes;
      }
    }
    XCloseDisplay(display);
    return yes;
  }();
  return offered;
}

// The threads of Mesa's software renderer (llvmpipe, what EGL on Xvfb
// draws with) now.
int RendererThreads() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(entry.path() / "comm"), name);
    if (name.rfind("llvmpipe", 0) == 0) ++n;
  }
  return n;
}

// The process's threads and open files now.
std::pair<int, int> ThreadsAndFiles() {
  auto count = [](const char* folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
  };
  return {count("/proc/self/task"), count("/proc/self/fd")};
}

#ifdef ZX11_HEAP_COUNTED
// The bytes the process's allocations hold now.
size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#endif

class X11Editor : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_NE(Entry(), nullptr) << dlerror();
    StartPlugIn();
  }
  // Set up as a host does before showing the editor (the user interface's
  // settings are read here).
  void StartPlugIn() {
    ASSERT_NE(Host.Load(Entry()), nullptr);
    Host.Dispatch(effOpen);
    Host.Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Host.Dispatch(effSetBlockSize, 0, 512);
    Host.Dispatch(effMainsChanged, 0, 1);
    Host.Dispatch(effStartProcess);
    Window = std::make_unique<HostWindow>(Host);
    ASSERT_NE(Window->Display, nullptr);
  }
  void RestartPlugIn() {
    Window.reset();
    Host.Close();
    StartPlugIn();
  }
  void TearDown() override {
    Window.reset();
    if (Host.Effect()) Host.Close();
  }
  RecordingHost Host;
  std::unique_ptr<HostWindow> Window;
};

TEST_F(X11Editor, OpensAsAChildOfTheHostsWindowSizedAsItsRectangleAndCloses) {
  ASSERT_TRUE(Host.Effect()->flags & effFlagsHasEditor);
  ASSERT_TRUE(Window->Open());
  // Linux hosts count pixels: the same size before and after opening.
  EXPECT_EQ(Window->Before, Window->After);
  EXPECT_GT(Window->After.first, 4);
  EXPECT_GT(Window->After.second, 4);
  EXPECT_EQ(Window->Children(), 1);
  Window->Close();
  EXPECT_EQ(Window->Children(), 0);
}

TEST_F(X11Editor, AParentThatIsNoWindowOnTheDisplayIsRefused) {
  EXPECT_EQ(Host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x1fffff07))), 0);
  EXPECT_EQ(Window->Children(), 0);
}

// A drag on the delay's pad and a wheel turn over the header's switch
// menu: each change reaches the host as automation, the drag's between
// begin and end of one parameter's edit.
TEST_F(X11Editor, InputThroughTheServerChangesParametersAndTellsTheHost) {
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  Window->Pump(10);
  Host.ClearRecords();
  Window->Move(297, 310);
  Window->Button(1, true);
  Window->Move(297, 250);
  Window->Button(1, false);
  Window->Move(2, 2);
  Window->Pump(10);
  // The pad moves two parameters: each one's automation lies between its
  // begin and its end.
  const std::vector<HostCall> drag = Host.Calls();
  std::map<VstInt32, std::vector<VstInt32>> edits;
  for (const HostCall& call : drag)
    if (call.Opcode == audioMasterBeginEdit || call.Opcode == audioMasterAutomate || call.Opcode == audioMasterEndEdit)
      edits[call.Index].push_back(call.Opcode);
  bool automated = false;
  for (const auto& [index, sequence] : edits) {
    if (std::find(sequence.begin(), sequence.end(), audioMasterAutomate) == sequence.end()) continue;
    automated = true;
    ASSERT_GE(sequence.size(), 3u) << index;
    EXPECT_EQ(sequence.front(), audioMasterBeginEdit) << index;
    EXPECT_EQ(sequence.back(), audioMasterEndEdit) << index;
    EXPECT_EQ(std::count(sequence.begin(), sequence.end(), audioMasterBeginEdit), 1) << index;
  }
  EXPECT_TRUE(automated) << [&] {
    std::string text;
    for (const HostCall& call : drag) text += std::to_string(call.Opcode) + ":" + std::to_string(call.Index) + " ";
    return text;
  }();

  Host.ClearRecords();
  Window->Move(171, 63);
  Window->Button(5, true);
  Window->Button(5, false);
  Window->Move(2, 2);
  Window->Pump(10);
  EXPECT_GE(Host.CountOf(audioMasterAutomate), 1u);
  Window->Close();
}

// The editor's OpenGL setting as the user's GPU.xml gives it (read when the
// plug-in starts); the file goes again with the scope.
class GPUSetting {
public:
  explicit GPUSetting(bool on) {
    const char* home = std::getenv("HOME");
    Path = std::filesystem::path(home ? home : "/tmp") / ".local" / "share" / "Pellwick" / "GPU.xml";
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path) << (on ? "<GPU Enable=\"1\"/>" : "<GPU Enable=\"0\"/>");
  }
  ~GPUSetting() { std::filesystem::remove(Path); }
  GPUSetting(const GPUSetting&) = delete;
  GPUSetting& operator=(const GPUSetting&) = delete;

private:
  std::filesystem::path Path;
};

// Opened and closed 20 times on the road asked for: no X error, the
// server's resources of every client, the process's threads and files and
// the heap as after the second cycle; on the OpenGL road its renderer drew
// the open editor.
void CheckTwentyCycles(HostWindow& window, bool openGL) {
  ZStandardErrorCapture errors;
  std::map<std::string, long> second;
  std::pair<int, int> secondCounts;
  int renderer = 0;
  [[maybe_unused]] size_t heap = 0;
  for (int cycle = 1; cycle <= 20; ++cycle) {
    ASSERT_TRUE(window.Open()) << cycle;
    window.Pump(3);
    if (cycle == 2) renderer = RendererThreads();
    window.Close();
    if (cycle == 2) {
      second = ServerResources(window.Display);
      secondCounts = ThreadsAndFiles();
#ifdef ZX11_HEAP_COUNTED
      heap = HeapInUse();
#endif
    }
  }
  const std::map<std::string, long> last = ServerResources(window.Display);
  const std::pair<int, int> lastCounts = ThreadsAndFiles();
#ifdef ZX11_HEAP_COUNTED
  const size_t heapLast = HeapInUse();
  EXPECT_LE(heapLast, heap + 4096) << "the heap grew from " << heap << " to " << heapLast << " bytes";
  std::printf("heap after cycle 2: %zu bytes, after cycle 20: %zu bytes\n", heap, heapLast);
#endif
  const std::string said = errors.Text();
  EXPECT_EQ(said.find("X error"), std::string::npos) << said;
  EXPECT_EQ(said.find("no OpenGL on the X window"), std::string::npos) << said;
  // The open editor drew through Mesa's renderer on the OpenGL road.
  if (openGL) {
    EXPECT_GT(renderer, 0);
  }
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(last, second);
  EXPECT_EQ(lastCounts.first, secondCounts.first) << "threads";
  EXPECT_EQ(lastCounts.second, secondCounts.second) << "open files";
  EXPECT_EQ(window.Children(), 0);
}

TEST_F(X11Editor, TwentyOpenCloseCyclesLeaveNoResourceAndNoError) {
  GPUSetting software(false);
  RestartPlugIn();
  CheckTwentyCycles(*Window, false);
}

TEST_F(X11Editor, TwentyOpenCloseCyclesThroughOpenGLLeaveNoResourceNoContextAndNoError) {
  if (!DisplayOffersOpenGL()) GTEST_SKIP() << "the display offers no OpenGL through EGL";
  GPUSetting openGL(true);
  RestartPlugIn();
  CheckTwentyCycles(*Window, true);
}

// The cursor the server shows now: its size, hot spot and how many of its
// pixels are partly covered (a colour image's soft edges; a glyph of the
// cursor font has none).
struct ShownCursor {
  int Width = 0, Height = 0, HotX = 0, HotY = 0, Soft = 0;
  unsigned long Serial = 0;
};

ShownCursor CursorNow(Display* display) {
  ShownCursor shown;
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return shown;
  shown = {image->width, image->height, image->xhot, image->yhot, 0, image->cursor_serial};
  for (int i = 0; i < image->width * image->height; ++i) {
    const unsigned long alpha = (image->pixels[i] >> 24) & 0xFF;
    if (alpha > 0 && alpha < 255) ++shown.Soft;
  }
  XFree(image);
  return shown;
}

// Over the editor the style's own cursor images show (drawn at twice the
// size, shown at the display's scale), the hot spot where the style puts
// it; off the editor the host's cursor again.
TEST_F(X11Editor, TheStylesCursorImagesShowOverTheEditor) {
  int event = 0, error = 0;
  if (!XFixesQueryExtension(Window->Display, &event, &error)) GTEST_SKIP() << "no XFIXES on the server";
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  Window->Move(Window->After.first + 40, 40);
  const ShownCursor outside = CursorNow(Window->Display);
  // The editor's background: the arrow, hot spot (1, 1) of 2x art.
  Window->Move(40, 200);
  const ShownCursor arrow = CursorNow(Window->Display);
  EXPECT_GT(arrow.Soft, 0) << arrow.Width << " x " << arrow.Height;
  EXPECT_NE(arrow.Serial, outside.Serial);
  EXPECT_EQ(arrow.HotX, 0);
  EXPECT_EQ(arrow.HotY, 0);
  // The style's 64-pixel art at scale 1.
  EXPECT_EQ(arrow.Width, 32);
  EXPECT_EQ(arrow.Height, 32);
  std::printf("arrow cursor %d x %d, hot spot (%d, %d), %d soft pixels\n", arrow.Width, arrow.Height, arrow.HotX,
              arrow.HotY, arrow.Soft);
  Window->Move(Window->After.first + 40, 40);
  EXPECT_EQ(CursorNow(Window->Display).Serial, outside.Serial);
  Window->Close();
}

// At scale 2 (Xft.dpi 192) the cursors show the style's art at its own 64
// pixels, not a blown-up 32-pixel one, the hot spot where the art puts it:
// the arrow's tip over the background, the hand's finger over a button. The
// scale is the display's when the editor's user interface starts, even when
// an editor shown before at scale 1 kept the connection (the OpenGL road).
TEST_F(X11Editor, AtScaleTwoTheCursorsShowTheirArtAtItsOwnSize) {
  int event = 0, error = 0;
  if (!XFixesQueryExtension(Window->Display, &event, &error)) GTEST_SKIP() << "no XFIXES on the server";
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  Window->Close();
  struct Scale1Again {
    ~Scale1Again() {
      if (Display* display = XOpenDisplay(nullptr)) {
        ZSetTestDisplayDpi(display, 96);
        XCloseDisplay(display);
      }
    }
  } again;
  ZSetTestDisplayDpi(Window->Display, 192);
  RestartPlugIn();
  ASSERT_TRUE(Window->Open());
  ASSERT_EQ(Window->After, (std::pair<int, int>(1188, 1292)));
  ASSERT_TRUE(Window->WaitPainted(594, 620));
  const struct {
    int X, Y, HotX, HotY;
    const char* Name;
  } spots[] = {{80, 400, 1, 1, "arrow"}, {60, 244, 19, 1, "hand"}};
  for (const auto& spot : spots) {
    SCOPED_TRACE(spot.Name);
    Window->Move(Window->After.first + 40, 40);
    Window->Move(spot.X, spot.Y);
    const ShownCursor shown = CursorNow(Window->Display);
    EXPECT_GT(shown.Soft, 0);
    EXPECT_EQ(shown.Width, 64);
    EXPECT_EQ(shown.Height, 64);
    EXPECT_EQ(shown.HotX, spot.HotX);
    EXPECT_EQ(shown.HotY, spot.HotY);
  }
  Window->Close();
}

// A right click on the editor opens its menu as a pop-up window of its own
// at the pointer while the host's idle call is held by the menu's loop; a
// row picked there changes the plug-in (the host hears of the latency
// change) and the menu goes.
TEST_F(X11Editor, ARightClickOpensTheMenuWindowAndAPickedRowReachesThePlugIn) {
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  Host.ClearRecords();
  // "Oversampling 2x", the second row.
  const PopUp menu = OpenAndPick(*Window, 150, 120, 3, 60, 34);
  ASSERT_NE(menu.Handle, 0u) << "no menu window";
  EXPECT_TRUE(menu.Where.override_redirect);
  EXPECT_EQ(menu.Where.x, 150);
  EXPECT_EQ(menu.Where.y, 120);
  EXPECT_GT(menu.Where.width, 100);
  EXPECT_GT(menu.Where.height, 300);
  EXPECT_TRUE(menu.Gone);
  EXPECT_GE(Host.CountOf(audioMasterIOChanged), 1u);
  Window->Close();
}

// A click on the limiter's field opens its values as a pop-up window
// without a loop of its own (the host's idle drives it); the value picked
// there reaches the host as an edit of the parameter.
TEST_F(X11Editor, TheLimitersPopUpOpensAtItsFieldAndAPickedValueReachesTheHost) {
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  Host.ClearRecords();
  // "Off", the first row (the limiter starts on).
  const PopUp menu = OpenAndPick(*Window, 171, 63, 1, 53, 12);
  ASSERT_NE(menu.Handle, 0u) << "no pop-up window";
  EXPECT_TRUE(menu.Where.override_redirect);
  EXPECT_EQ(menu.Where.x, 171);
  EXPECT_EQ(menu.Where.y, 63);
  EXPECT_TRUE(menu.Gone);
  // The edit's end follows on a tick.
  Window->Pump(200);
  // Each of the field's edits (the click that opened the pop-up, the value
  // picked) lies between a begin and an end: the press's release reached
  // the field, not the pop-up.
  std::vector<VstInt32> sequence;
  for (const HostCall& call : Host.Calls())
    if (call.Opcode == audioMasterBeginEdit || call.Opcode == audioMasterAutomate || call.Opcode == audioMasterEndEdit)
      sequence.push_back(call.Opcode);
  EXPECT_EQ(std::count(sequence.begin(), sequence.end(), audioMasterAutomate), 1);
  bool open = false, ordered = true;
  for (VstInt32 opcode : sequence) {
    if (opcode == audioMasterBeginEdit) ordered &= !open, open = true;
    else if (opcode == audioMasterEndEdit) ordered &= open, open = false;
    else ordered &= open;
  }
  EXPECT_TRUE(ordered && !open);
  Window->Close();
}

// A zoom picked in the editor's menu zooms the pop-ups that open after it:
// the limiter's values open half as large again at 150 %.
TEST_F(X11Editor, ThePopUpsOfAZoomedEditorOpenAtItsZoom) {
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  const PopUp plain = OpenAndPick(*Window, 171, 63, 1, 53, 12);
  ASSERT_NE(plain.Handle, 0u) << "no pop-up window";
  // "150%", the eighth row.
  const PopUp menu = OpenAndPick(*Window, 150, 120, 3, 60, 160);
  ASSERT_NE(menu.Handle, 0u) << "no menu window";
  Window->Pump(200);
  // The limiter's field where the zoom put it.
  const PopUp zoomed = OpenAndPick(*Window, 256, 94, 1, 80, 18);
  ASSERT_NE(zoomed.Handle, 0u) << "no pop-up window at 150 %";
  EXPECT_TRUE(zoomed.Gone);
  std::printf("limiter pop-up %d x %d at 100 %%, %d x %d at 150 %%\n", plain.Where.width, plain.Where.height,
              zoomed.Where.width, zoomed.Where.height);
  EXPECT_NEAR(zoomed.Where.width, plain.Where.width * 1.5, plain.Where.width * 0.15);
  EXPECT_NEAR(zoomed.Where.height, plain.Where.height * 1.5, plain.Where.height * 0.15);
  Window->Close();
}

// Escape, and a click outside every window of ours, end the menu with
// nothing picked: the host's idle call returns, the plug-in is untouched.
TEST_F(X11Editor, EscapeOrAClickElsewhereEndsTheMenuWithNothingPicked) {
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "a click elsewhere");
    Host.ClearRecords();
    ::Window menu = 0;
    bool gone = false;
    WhileHostPumps(*Window, [&](User& user) {
      const std::vector<::Window> before = user.TopLevels();
      user.Move(150, 120);
      user.Click(3);
      menu = user.WaitForNew(before);
      if (!menu) return;
      if (escape) {
        user.Key(XK_Escape);
      } else {
        // Beyond the host's window (600 by 650 pixels at the origin).
        user.Move(900, 800);
        user.Click(1);
      }
      gone = user.WaitGone(menu);
    });
    ASSERT_NE(menu, 0u);
    EXPECT_TRUE(gone);
    EXPECT_EQ(Host.CountOf(audioMasterIOChanged), 0u);
    EXPECT_EQ(Host.CountOf(audioMasterAutomate), 0u);
  }
  Window->Close();
}

// The user's click on the preset name; the preset window it opens, or 0.
::Window OpenPresetWindow(User& user) {
  const std::vector<::Window> before = user.TopLevels();
  user.Move(297, 62);
  user.Click(1);
  return user.WaitForNew(before);
}

// A click on the preset name opens the preset window: a top-level window,
// transient for the host's, named by its caption; the window manager's
// close request ends it.
TEST_F(X11Editor, ThePresetWindowOpensTransientForTheHostsWindowAndCloses) {
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  ::Window presets = 0, owner = 0;
  XWindowAttributes where{};
  std::string name;
  bool gone = false;
  WhileHostPumps(*Window, [&](User& user) {
    presets = OpenPresetWindow(user);
    if (!presets) return;
    where = user.Attributes(presets);
    XGetTransientForHint(user.Display, presets, &owner);
    char* text = nullptr;
    if (XFetchName(user.Display, presets, &text) && text) {
      name = text;
      XFree(text);
    }
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = presets;
    close.xclient.message_type = XInternAtom(user.Display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(user.Display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(user.Display, presets, False, NoEventMask, &close);
    XSync(user.Display, False);
    gone = user.WaitGone(presets);
  });
  ASSERT_NE(presets, 0u) << "no preset window";
  EXPECT_FALSE(where.override_redirect);
  EXPECT_EQ(owner, Window->Window);
  EXPECT_GT(where.width, 100);
  EXPECT_GT(where.height, 100);
  EXPECT_EQ(name, "Presets");
  EXPECT_TRUE(gone);
  Window->Close();
}

// The preset window moves by its own caption, as a user drags a window:
// pressed on the caption, dragged, let go; the window follows the pointer
// and stays where it was let go.
TEST_F(X11Editor, ThePresetWindowMovesByADragOnItsCaption) {
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  ::Window presets = 0;
  XWindowAttributes start{}, dragged{}, released{};
  bool gone = false;
  WhileHostPumps(*Window, [&](User& user) {
    presets = OpenPresetWindow(user);
    if (!presets) return;
    start = user.Attributes(presets);
    // Left of the caption's buttons, in its middle row.
    const int x = start.x + start.width / 3, y = start.y + 10;
    user.Move(x, y);
    user.Button(1, true);
    for (int step = 1; step <= 4; ++step) user.Move(x + 15 * step, y + 10 * step);
    dragged = user.Attributes(presets);
    user.Button(1, false);
    user.Move(x + 100, y + 100);
    released = user.Attributes(presets);
    user.Key(XK_Escape);
    gone = user.WaitGone(presets);
  });
  ASSERT_NE(presets, 0u) << "no preset window";
  EXPECT_EQ(dragged.x - start.x, 60);
  EXPECT_EQ(dragged.y - start.y, 40);
  EXPECT_EQ(released.x, dragged.x);
  EXPECT_EQ(released.y, dragged.y);
  EXPECT_TRUE(gone);
  Window->Close();
}

// Menus opened and ended ten times, then the editor closed with the preset
// window open: no X error, the server's resources as after the second
// menu, no window of ours left on the screen.
TEST_F(X11Editor, MenusAndThePresetWindowLeaveNoResourceAndNoError) {
  ZStandardErrorCapture errors;
  ASSERT_TRUE(Window->Open());
  ASSERT_TRUE(Window->WaitPainted(297, 310));
  std::map<std::string, long> second;
  int menus = 0;
  for (int cycle = 1; cycle <= 10; ++cycle) {
    WhileHostPumps(*Window, [&](User& user) {
      const std::vector<::Window> before = user.TopLevels();
      user.Move(150, 120);
      user.Click(3);
      const ::Window menu = user.WaitForNew(before);
      if (!menu) return;
      user.Key(XK_Escape);
      if (user.WaitGone(menu)) ++menus;
    });
    if (cycle == 2) second = ServerResources(Window->Display);
  }
  const std::map<std::string, long> last = ServerResources(Window->Display);
  std::vector<::Window> before, after;
  ::Window presets = 0;
  WhileHostPumps(*Window, [&](User& user) {
    before = user.TopLevels();
    user.Move(297, 62);
    user.Click(1);
    presets = user.WaitForNew(before);
  });
  Window->Close();
  Window->Pump(5);
  {
    User eyes;
    after = eyes.TopLevels();
  }
  const std::string said = errors.Text();
  EXPECT_EQ(menus, 10);
  EXPECT_NE(presets, 0u);
  EXPECT_EQ(said.find("X error"), std::string::npos) << said;
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(last, second);
  EXPECT_EQ(after, before);
}

// Without a display the record claims no editor, so hosts show their own
// controls instead of an empty window.
TEST(X11EditorWithoutDisplay, TheRecordClaimsNoEditor) {
  ASSERT_NE(Entry(), nullptr) << dlerror();
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  unsetenv("DISPLAY");
  {
    RecordingHost host;
    AEffect* effect = host.Load(Entry());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x3a00007))), 0);
  }
  if (display) setenv("DISPLAY", kept.c_str(), 1);
}

// The VST 3 controller of the module's first class, initialised; null on
// failure. The component goes with it (the caller releases both).
Steinberg::Vst::IEditController* VST3Controller(Steinberg::Vst::IComponent*& component,
                                                Steinberg::Vst::HostApplication& application) {
  using namespace Steinberg;
  void* library = Library();
  if (!library) return nullptr;
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
  auto factory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
  if (!entry || !factory || !entry(library) || !factory()) return nullptr;
  PClassInfo info{};
  if (factory()->getClassInfo(0, &info) != kResultOk) return nullptr;
  component = nullptr;
  if (factory()->createInstance(info.cid, Vst::IComponent::iid.Bytes, reinterpret_cast<void**>(&component)) !=
          kResultOk ||
      !component)
    return nullptr;
  Vst::IEditController* controller = nullptr;
  component->queryInterface(Vst::IEditController::iid.Bytes, reinterpret_cast<void**>(&controller));
  if (controller) component->initialize(&application);
  return controller;
}

TEST(X11EditorWithoutDisplay, TheVST3ControllerMakesNoView) {
  const char* display = std::getenv("DISPLAY");
  const std::string kept = display ? display : "";
  unsetenv("DISPLAY");
  Steinberg::Vst::HostApplication application("zx11_tests");
  Steinberg::Vst::IComponent* component = nullptr;
  Steinberg::Vst::IEditController* controller = VST3Controller(component, application);
  ASSERT_NE(controller, nullptr);
  Steinberg::IPlugView* view = controller->createView("editor");
  EXPECT_EQ(view, nullptr);
  if (view) view->release();
  component->terminate();
  controller->release();
  component->release();
  if (display) setenv("DISPLAY", kept.c_str(), 1);
}

}  // namespace
}  // namespace ZX11EditorTests
