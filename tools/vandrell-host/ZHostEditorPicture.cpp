// The editor's picture: gathered from the view's drawing, written as PNG
// with zlib.
#include "ZHostEditorPicture.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "ZHostFormat.h"
#include "appkit/NSView.h"

namespace vhost {

NSView* NewHostView(double width, double height) {
  auto* window = new NSWindow;
  window->initWithContentRect(NSRect{{0, 0}, {width, height}}, 0, 2, false);
  auto* parent = new NSView;
  parent->initWithFrame(NSRect{{0, 0}, {width, height}});
  window->setContentView(parent);
  return parent;
}

void ReleaseHostView(NSView* parent) {
  if (NSWindow* window = parent->window()) {
    window->setContentView(nullptr);
    window->release();
  }
  parent->release();
}

NSView* EditorViewIn(NSView& parent) {
  return parent.subviews().empty() ? nullptr : parent.subviews().front();
}

bool CaptureView(NSView& view, Picture& picture, std::string& error) {
  // The tick lays the window out and paints what it marked.
  RunMainLoop(0.25);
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
  view.setNeedsDisplay(true);
  view.displayIfNeeded();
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

namespace {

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
  // Replaced whole: written beside it, then renamed over it.
  const std::string temporary = path + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(png.data(), std::streamsize(png.size()));
    if (!file.good()) {
      error = "cannot write " + path;
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace vhost
