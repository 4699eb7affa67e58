// The editor's picture: gathered from the view's drawing, written as PNG
// with zlib.
#include "ZHostEditorPicture.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "ZHostFormat.h"
#include "data/ZFileReplacement.h"
#include "appkit/NSApplication.h"
#include "appkit/NSView.h"

namespace vhost {

// The module's AppKit makes them: its views take only its own as parents.
NSView* NewHostView(double width, double height) { return ModuleSystem().NewWindowView(width, height); }

void ReleaseHostView(NSView* parent) { ModuleSystem().ReleaseWindowView(parent); }

NSView* EditorViewIn(NSView& parent) {
  return parent.subviews().empty() ? nullptr : parent.subviews().front();
}

bool ParseGesture(Gesture::Kind kind, const std::string& text, Gesture& gesture) {
  gesture = Gesture{};
  gesture.Type = kind;
  int used = 0;
  bool ok = false;
  switch (kind) {
    case Gesture::Press:
    case Gesture::Click:
    case Gesture::Menu: ok = std::sscanf(text.c_str(), "%d,%d%n", &gesture.X, &gesture.Y, &used) == 2; break;
    case Gesture::Drag:
      ok = std::sscanf(text.c_str(), "%d,%d:%d,%d%n", &gesture.X, &gesture.Y, &gesture.ToX, &gesture.ToY, &used) == 4;
      break;
    case Gesture::Wheel:
      ok = std::sscanf(text.c_str(), "%d,%d,%lf%n", &gesture.X, &gesture.Y, &gesture.Delta, &used) == 3 &&
           std::isfinite(gesture.Delta);
      break;
  }
  return ok && size_t(used) == text.size();
}

namespace {

bool TakeFrame(NSView& view, Picture& picture, std::string& error);

// Mouse events for a view as its window delivers them: the location in
// window points (origin at the bottom left), the buttons held and the
// pointer on the screen set as the system reports them meanwhile.
class Pointer {
public:
  explicit Pointer(NSView& view) : View(view) {
    NSWindow* window = view.window();
    Scale = window && window->backingScaleFactor() > 0 ? window->backingScaleFactor() : 1.0;
    if (window) Screen = window->frame().origin;
  }
  void Move(int x, int y) { Send(NSEventTypeMouseMoved, x, y, 0); }
  void Down(int x, int y) { Send(NSEventTypeLeftMouseDown, x, y, 1); }
  void DragTo(int x, int y) { Send(NSEventTypeLeftMouseDragged, x, y, 1); }
  void Up(int x, int y) { Send(NSEventTypeLeftMouseUp, x, y, 0); }
  void RightDown(int x, int y) { Send(NSEventTypeRightMouseDown, x, y, 2); }
  void RightUp(int x, int y) { Send(NSEventTypeRightMouseUp, x, y, 0); }
  void Wheel(int x, int y, double delta) { Send(NSEventTypeScrollWheel, x, y, 0, delta); }
  // Over the editor's corner, where the product has no control.
  void Away() { Move(2, 2); }

private:
  void Send(NSEventType type, int x, int y, unsigned buttons, double delta = 0) {
    NSEvent event;
    event.type = type;
    event.view = &View;
    // Pixels from the top-left to view points from the bottom-left (the
    // view counts a pixel row from the point above it), then to the
    // window's points.
    NSPoint p{(x + 0.5) / Scale, View.bounds().size.height - y / Scale};
    for (const NSView* v = &View; v; v = v->superview()) {
      p.x += v->frame().origin.x;
      p.y += v->frame().origin.y;
    }
    event.locationInWindow = p;
    event.deltaY = delta;
    // Through the module's system, which its view reads the pointer from.
    ModuleSystem().SendEvent(&event, NSPoint{Screen.x + p.x, Screen.y + p.y}, buttons);
    // What the event queued (repaints, commands) runs before the next.
    RunSharedLoop(0.05);
  }
  NSView& View;
  double Scale = 1.0;
  NSPoint Screen{0, 0};
};

// The menu a right click opens runs its own loop: its frame is taken from
// within it, then the loop ended. Looked for a few times, as the click
// reaches the editor on a tick; shared, as a look may still be pending
// when the gesture gives up. The look stays until the gesture is over, so
// a loop opened later (a second menu, one too late) is ended as well and
// said: the host's thread is never left inside it.
struct MenuLook {
  int Looks = 0;
  bool Taken = false;
  // The gesture returned: no loop of ours can hold the thread any more.
  bool Over = false;
  std::string Error = "no menu window opened";
  Picture Frame;
  // The editor's own window, key before a pop-up opens: not a menu.
  const NSView* Host = nullptr;
  // The menu taken: a pop-up without a loop stays key until it closes.
  const NSView* Menu = nullptr;
};

// Looks for a menu in the first this many rounds.
constexpr int MenuLooks = 50;

// In the module's loop, where the menu's modal loop runs.
void LookForMenu(std::shared_ptr<MenuLook> look) {
  auto* held = new std::shared_ptr<MenuLook>(std::move(look));
  ModuleSystem().AfterDelay(
      0.1,
      [](void* context) {
        std::unique_ptr<std::shared_ptr<MenuLook>> owned(static_cast<std::shared_ptr<MenuLook>*>(context));
        MenuLook& look = **owned;
        if (look.Over) return;
        NSView* view = ModuleSystem().ModalView();
        const bool found = view && view != look.Host && view != look.Menu;
        if (found && !look.Taken && look.Looks < MenuLooks) {
          look.Error.clear();
          look.Taken = TakeFrame(*view, look.Frame, look.Error);
          look.Menu = view;
        } else if (found) {
          look.Taken = false;
          look.Error = look.Menu ? "a second menu window opened after the first" : "the menu window opened too late";
        }
        if (found) ModuleSystem().StopModal();
        ++look.Looks;
        LookForMenu(*owned);
      },
      held);
}

}  // namespace

namespace {
std::function<void()> AfterGesture;
}  // namespace

void SetAfterGesture(std::function<void()> run) { AfterGesture = std::move(run); }

bool CaptureView(NSView& view, const std::vector<Gesture>& input, Picture& picture, std::string& error) {
  // The tick lays the window out and paints what it marked.
  RunSharedLoop(0.25);
  Pointer pointer(view);
  const Gesture* held = nullptr;
  bool menu = false, menuTaken = false;
  for (const Gesture& g : input) {
    pointer.Move(g.X, g.Y);
    switch (g.Type) {
      case Gesture::Menu: {
        auto look = std::make_shared<MenuLook>();
        if (NSWindow* window = view.window()) look->Host = window->contentView();
        LookForMenu(look);
        if (g.Left) {
          pointer.Down(g.X, g.Y);
          pointer.Up(g.X, g.Y);
        } else {
          pointer.RightDown(g.X, g.Y);
          pointer.RightUp(g.X, g.Y);
        }
        RunSharedLoop(0.35);
        look->Over = true;
        menu = true;
        menuTaken = look->Taken;
        error = look->Error;
        if (menuTaken) picture = look->Frame;
        continue;
      }
      case Gesture::Press:
        pointer.Down(g.X, g.Y);
        held = &g;
        continue;
      case Gesture::Click:
        pointer.Down(g.X, g.Y);
        pointer.Up(g.X, g.Y);
        break;
      case Gesture::Drag:
        pointer.Down(g.X, g.Y);
        pointer.DragTo(g.ToX, g.ToY);
        pointer.Up(g.ToX, g.ToY);
        break;
      case Gesture::Wheel: pointer.Wheel(g.X, g.Y, g.Delta); break;
    }
    pointer.Away();
    if (AfterGesture) AfterGesture();
  }
  if (!input.empty()) RunSharedLoop(0.25);
  const bool taken = menu ? menuTaken : TakeFrame(view, picture, error);
  // The user lets go once the frame is taken.
  if (held) pointer.Up(held->X, held->Y);
  return taken;
}

namespace {

bool TakeFrame(NSView& view, Picture& picture, std::string& error) {
  if (CALayer* layer = view.layer()) {
    // The OpenGL road: the layer paints into its context's surface, which
    // stays current on this thread; its pixels are read back.
    layer->bounds = view.frame().size;
    layer->display();
    if (!eglGetCurrentContext()) {
      error = "the editor's layer left no OpenGL context to read";
      return false;
    }
    const double scale = layer->contentsScale() > 0 ? layer->contentsScale() : 1.0;
    picture.Width = int(std::lround(view.bounds().size.width * scale));
    picture.Height = int(std::lround(view.bounds().size.height * scale));
    if (picture.Width < 1 || picture.Height < 1) {
      error = "the editor's view is empty";
      return false;
    }
    std::vector<uint8_t> rows(size_t(picture.Width) * size_t(picture.Height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture.Width, picture.Height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (glGetError() != GL_NO_ERROR) {
      error = "the editor's OpenGL frame could not be read";
      return false;
    }
    // OpenGL rows run bottom up.
    picture.Rgba.resize(rows.size());
    const size_t line = size_t(picture.Width) * 4;
    for (int y = 0; y < picture.Height; ++y)
      std::copy(&rows[size_t(picture.Height - 1 - y) * line], &rows[size_t(picture.Height - 1 - y) * line] + line,
                &picture.Rgba[size_t(y) * line]);
    picture.OpenGL = true;
    return true;
  }
  // Drawn by the module's AppKit, whose drawing context the view reads.
  ModuleSystem().DisplayView(&view);
  const NSRect bounds = view.bounds();
  const CGContext& drawn = view.LastDrawn;
  if (drawn.Draws.empty() || bounds.size.width < 1 || bounds.size.height < 1) {
    error = "the editor drew nothing";
    return false;
  }
  // Pixels per point: the draws carry the backing scale.
  const CGContext::Draw& first = drawn.Draws.front();
  const double scale = first.Rect.size.width > 0 ? first.Width / first.Rect.size.width : 1.0;
  picture.Width = int(std::lround(bounds.size.width * scale));
  picture.Height = int(std::lround(bounds.size.height * scale));
  picture.Rgba.assign(size_t(picture.Width) * size_t(picture.Height) * 4, 0);
  for (const CGContext::Draw& d : drawn.Draws) {
    // View points have their origin at the bottom left.
    const int left = int(std::lround(d.Rect.origin.x * scale));
    const int top = int(std::lround((bounds.size.height - d.Rect.origin.y - d.Rect.size.height) * scale));
    for (int y = 0; y < d.Height; ++y) {
      const int ty = top + y;
      if (ty < 0 || ty >= picture.Height) continue;
      for (int x = 0; x < d.Width; ++x) {
        const int tx = left + x;
        if (tx < 0 || tx >= picture.Width) continue;
        const uint8_t* from = &d.Pixels[(size_t(y) * size_t(d.Width) + size_t(x)) * 4];
        std::copy(from, from + 4, &picture.Rgba[(size_t(ty) * size_t(picture.Width) + size_t(tx)) * 4]);
      }
    }
  }
  return true;
}


void PutBig(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig(out, uint32_t(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  PutBig(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

bool WritePNG(const std::string& path, const Picture& picture, std::string& error) {
  std::string raw;
  raw.reserve(size_t(picture.Height) * (size_t(picture.Width) * 4 + 1));
  for (int y = 0; y < picture.Height; ++y) {
    raw.push_back(0);  // no filter
    raw.append(reinterpret_cast<const char*>(&picture.Rgba[size_t(y) * size_t(picture.Width) * 4]),
               size_t(picture.Width) * 4);
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 9) != Z_OK) {
    error = "the picture could not be compressed";
    return false;
  }
  packed.resize(packedSize);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBig(header, uint32_t(picture.Width));
  PutBig(header, uint32_t(picture.Height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", std::string());
  const ZFileReplacement::Result result = ZFileReplacement::WriteWhole(path, png.data(), png.size());
  if (result != ZFileReplacement::Done) {
    error = "cannot write " + path + (result == ZFileReplacement::ReadOnly ? ": the file is read-only" : "");
    return false;
  }
  return true;
}

}  // namespace vhost
