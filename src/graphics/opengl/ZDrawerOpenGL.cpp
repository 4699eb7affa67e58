// The OpenGL drawer: the painting frame, clipping, blend mapping, textured
// quads, blits, text and rectangles.
#include "graphics/opengl/ZDrawerOpenGL.h"

// glBlendFuncSeparate is OpenGL 1.4, declared only with the prototypes.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "appkit/NSOpenGL.h"
#include "core/ZException.h"
#include "core/ZGlobals.h"
#include "core/ZLock.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZFont.h"
#include "graphics/fonts/ZRenderingDrawer.h"
#include "graphics/opengl/ZOpenGLTexture.h"
#include "gui/ZControl.h"

void ZSetGLOp(ZColorOp::Enum op) {
  switch (op) {
    case ZColorOp::Modulate: glBlendFunc(GL_ZERO, GL_SRC_COLOR); break;
    case ZColorOp::Copy: glBlendFunc(GL_ONE, GL_ZERO); break;
    case ZColorOp::Invert: glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO); break;
    case ZColorOp::Add: glBlendFunc(GL_SRC_ALPHA, GL_ONE); break;
    case ZColorOp::Subtract: glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR); break;
    // Blending over an opaque frame leaves it opaque: the alpha channel
    // adds the source's coverage instead of weighting itself by it.
    default: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
  }
}

ZDrawerOpenGL::~ZDrawerOpenGL() { Clear(); }

void ZDrawerOpenGL::Clear() {
  PixelWidth = PixelHeight = 0;
  StripVertexCount = 0;
  FrameBufferObject = FrameBufferTexture = 0;
  FrameBufferTextureSize = ZVector2DT<int>(0, 0);
}

void ZDrawerOpenGL::PrepareForWindow(ZControl& window) {
  Control = &window;
  ReleaseTextures();
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (largest > 0) MaxTextureSize = largest;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version && version[0] >= '0' && version[0] < '2' && version[1] == '.') NPOTTexturesSupported = false;
  if (FrameBufferObject) glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ZDrawerOpenGL::SetColor(ZColor c) { glColor4ub(c.R, c.G, c.B, c.A); }

void ZDrawerOpenGL::StartPainting(ZVector2DT<int> size, ZVector2DT<double> scale) {
  ReleaseTextures();
  LogicalSize = size;
  Scale = scale;
  Scaled = std::fabs(scale.x - 1.0) >= 1e-10 || std::fabs(scale.y - 1.0) >= 1e-10;
  PixelWidth = int(std::nearbyint(size.x * scale.x));
  PixelHeight = int(std::nearbyint(size.y * scale.y));
  const int frameBuffer = UpdateFrameBuffer();
  if (Control) Control->WholeFramePainting = frameBuffer != 1;
  Clip = ZRectT<int>(0, 0, size.x - 1, size.y - 1);
  ClipChanged = true;
  UpdateBeforeDrawing();
  const int w = FrameBufferObject ? size.x : PixelWidth, h = FrameBufferObject ? size.y : PixelHeight;
  glViewport(0, 0, w, h);
  glScissor(0, 0, w, h);
  if (!FrameBufferObject) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, size.x, size.y, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.5f, 0.5f, 0.0f);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  ClipChanged = false;
}

int ZDrawerOpenGL::UpdateFrameBuffer() {
  if (!FrameBufferObject) return 0;
  glBindFramebuffer(GL_FRAMEBUFFER, FrameBufferObject);
  ZVector2DT<int> size = LogicalSize;
  if (!NPOTTexturesSupported) {
    auto side = [](int v) {
      int p = 1;
      while (p < v) p <<= 1;
      return std::max(p, 64);
    };
    size = ZVector2DT<int>(side(size.x), side(size.y));
  }
  if (size == FrameBufferTextureSize) return 1;
  FrameBufferTextureSize = size;
  glBindTexture(GL_TEXTURE_2D, FrameBufferTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size.x, size.y, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FrameBufferTexture, 0);
  const GLenum buffers[] = {GL_COLOR_ATTACHMENT0};
  glDrawBuffers(1, buffers);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return 2;
  FrameBufferObject = FrameBufferTexture = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return 0;
}

void ZDrawerOpenGL::FinishPainting() {
  if (FrameBufferObject) ShowFrameBuffer();
  PaintInactiveVeil();
}

void ZDrawerOpenGL::PaintInactiveVeil() {
  if (!Control) return;
  ZControl& window = *Control->GetTopWindow();
  // A plug-in window counts as active while plug-in keyboard input is off;
  // a window with a modal child open is always veiled.
  const bool active = window.WindowActive || (!ZWindows::EnablePluginKeyboardInput && window.PluginWindow);
  if (active && !window.GetModalChild()) return;
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  ZStyle* style = window.GetMainStyle();
  if (!style) return;
  const ZColor veil = style->GetStyleForWindow(window)->GetInactiveColor(Control);
  if (veil.A != 0) FillRectangle(ZRectT<int>(0, 0, PixelWidth - 1, PixelHeight - 1), veil, ZColorOp::AlphaBlend);
}

void ZDrawerOpenGL::ShowFrameBuffer() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, PixelWidth, PixelHeight);
  Clip = ZRectT<int>(0, 0, PixelWidth - 1, PixelHeight - 1);
  ClipChanged = true;
  UpdateBeforeDrawing();
  glLoadIdentity();
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glColor4ub(255, 255, 255, 255);
  glBindTexture(GL_TEXTURE_2D, FrameBufferTexture);
  const GLint filter = Scaled ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  const float u = float(LogicalSize.x) / float(FrameBufferTextureSize.x);
  const float v = float(LogicalSize.y) / float(FrameBufferTextureSize.y);
  const float w = float(LogicalSize.x), h = float(LogicalSize.y);
  glBegin(GL_QUADS);
  glTexCoord2f(0, v);
  glVertex2f(0, 0);
  glTexCoord2f(u, v);
  glVertex2f(w, 0);
  glTexCoord2f(u, 0);
  glVertex2f(w, h);
  glTexCoord2f(0, 0);
  glVertex2f(0, h);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
}

void ZDrawerOpenGL::UpdateBeforeDrawing() {
  if (!ClipChanged) return;
  ClipChanged = false;
  const ZRectT<int>& c = Clip;
  if (Scaled && !FrameBufferObject) {
    const int l = int(std::nearbyint(c.left * Scale.x)), r = int(std::nearbyint(c.right * Scale.x));
    const int t = int(std::nearbyint(c.top * Scale.y)), b = int(std::nearbyint(c.bottom * Scale.y));
    glScissor(l, PixelHeight - b - 1, r - l + 1, b - t + 1);
    return;
  }
  // The box covers exactly the inclusive clip, scaled or not.
  const int height = FrameBufferObject ? LogicalSize.y : PixelHeight;
  glScissor(c.left, height - c.bottom - 1, c.right - c.left + 1, c.bottom - c.top + 1);
}

void ZDrawerOpenGL::SetClipRect(const ZRectT<int>& rect) {
  if (rect == Clip) return;
  Clip = rect;
  ClipChanged = true;
}

void ZDrawerOpenGL::PaintGLTexture(const ZRectT<int>& dest, const ZRectT<int>& source, ZOpenGLTexture* texture,
                                   ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::PaintGLTexture", [&] {
    if (!texture) return;
    const bool enlarged = source.right - source.left + 1 < dest.right - dest.left + 1 &&
                          source.bottom - source.top + 1 < dest.bottom - dest.top + 1;
    DrawTexturedQuad(dest.left - 0.5, dest.top - 0.5, dest.right + 0.5, dest.bottom + 0.5, source, *texture, op,
                     enlarged);
  });
}

void ZDrawerOpenGL::PaintGLTexture(const ZRectT<double>& dest, const ZRectT<int>& source, ZOpenGLTexture* texture,
                                   ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::PaintGLTexture", [&] {
    if (!texture) return;
    const bool enlarged = dest.right - dest.left > source.right - source.left + 1 &&
                          dest.bottom - dest.top > source.bottom - source.top + 1;
    DrawTexturedQuad(dest.left - 0.5, dest.top - 0.5, dest.right + 0.5, dest.bottom + 0.5, source, *texture, op,
                     enlarged);
  });
}

namespace {

// The texel coordinates at the two edges of a quad `pixels` wide that draws
// texels first..last scaled: the first and last pixel centres sample the
// first and last texel centres, as the software drawer's stretching does
// (at 1:1 these are the source's own edges).
void ZDrawerOpenGLSpan(double pixels, int first, int last, double& e0, double& e1) {
  const double texels = double(last) - first + 1;
  const double k = pixels > 1 ? (texels - 1) / (pixels - 1) : 0.0;
  e0 = first + 0.5 - 0.5 * k;
  e1 = last + 0.5 + 0.5 * k;
}

}  // namespace

void ZDrawerOpenGL::DrawTexturedQuad(double x0, double y0, double x1, double y1, const ZRectT<int>& source,
                                     ZOpenGLTexture& texture, ZColorOp::Enum op, bool enlarged) {
  UpdateBeforeDrawing();
  ZSetGLOp(op);
  const double su = texture.Extents.x / texture.ImageSize.x, sv = texture.Extents.y / texture.ImageSize.y;
  glBindTexture(GL_TEXTURE_2D, texture.Name);
  const GLint filter = (texture.Flags & ZOpenGLTexture::FlagNoSmoothing) && enlarged ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  double u0, u1, v0, v1;
  ZDrawerOpenGLSpan(x1 - x0, source.left, source.right, u0, u1);
  ZDrawerOpenGLSpan(y1 - y0, source.top, source.bottom, v0, v1);
  glBegin(GL_QUADS);
  glTexCoord2f(float(u0 * su), float(v0 * sv));
  glVertex2f(float(x0), float(y0));
  glTexCoord2f(float(u1 * su), float(v0 * sv));
  glVertex2f(float(x1), float(y0));
  glTexCoord2f(float(u1 * su), float(v1 * sv));
  glVertex2f(float(x1), float(y1));
  glTexCoord2f(float(u0 * su), float(v1 * sv));
  glVertex2f(float(x0), float(y1));
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
}

template <class Rect, class TextureRect>
void ZDrawerOpenGL::BlitTexture(const Rect& dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, char repeat,
                                ZColorOp::Enum op, TextureRect textureRect) {
  glColor4ub(255, 255, 255, alpha);
  const bool scaled = double(dest.right) - dest.left != double(src.right) - src.left ||
                      double(dest.bottom) - dest.top != double(src.bottom) - src.top;
  ZOpenGLTexture* texture = ZOpenGLTexture::Get(bitmap, src, *this, repeat, scaled);
  PaintGLTexture(dest, textureRect(src), texture, op);
}

void ZDrawerOpenGL::PatBltFromRect(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                   ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::PatBlt", [&] {
    BlitTexture(dest, bitmap, src, alpha, 1, op,
                [&](const ZRectT<int>&) { return ZRectT<int>(0, 0, dest.right - dest.left, dest.bottom - dest.top); });
  });
}

void ZDrawerOpenGL::BitBlt(ZRectT<int> dest, ZBitmap& bitmap, ZVector2DT<int> sourcePos, uint8 alpha,
                           ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::BitBlt", [&] {
    dest.right = std::min(dest.right, dest.left + bitmap.GetWidth() - 1 - sourcePos.x);
    dest.bottom = std::min(dest.bottom, dest.top + bitmap.GetHeight() - 1 - sourcePos.y);
    ZRectT<int> src(sourcePos.x, sourcePos.y, sourcePos.x + dest.right - dest.left,
                    sourcePos.y + dest.bottom - dest.top);
    BlitTexture(dest, bitmap, src, alpha, 0, op, [](const ZRectT<int>& s) { return s; });
  });
}

void ZDrawerOpenGL::AlphaMask(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> maskPos, ZColor colour,
                              ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::AlphaMask", [&] {
    if (std::min(dest.right, Clip.right) < std::max(dest.left, Clip.left) ||
        std::min(dest.bottom, Clip.bottom) < std::max(dest.top, Clip.top))
      return;
    dest.right = std::min(dest.right, dest.left + mask.GetWidth() - 1 - maskPos.x);
    dest.bottom = std::min(dest.bottom, dest.top + mask.GetHeight() - 1 - maskPos.y);
    ZRectT<int> src(maskPos.x, maskPos.y, maskPos.x + dest.right - dest.left, maskPos.y + dest.bottom - dest.top);
    SetColor(colour);
    PaintGLTexture(dest, src, ZOpenGLTexture::Get(mask, *this), op);
  });
}

void ZDrawerOpenGL::StretchBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::StretchBlt",
         [&] { BlitTexture(dest, bitmap, src, alpha, 0, op, [](const ZRectT<int>& s) { return s; }); });
}

void ZDrawerOpenGL::StretchBltF(ZRectT<double> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::StretchBlt",
         [&] { BlitTexture(dest, bitmap, src, alpha, 0, op, [](const ZRectT<int>& s) { return s; }); });
}

void ZDrawerOpenGL::StretchBltH(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::StretchBltH", [&] {
    BlitTexture(dest, bitmap, src, alpha, 1, op, [&](const ZRectT<int>& s) {
      return ZRectT<int>(0, 0, s.right - s.left, dest.bottom - dest.top);
    });
  });
}

void ZDrawerOpenGL::StretchBltV(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha,
                                ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::StretchBltV", [&] {
    BlitTexture(dest, bitmap, src, alpha, 1, op, [&](const ZRectT<int>& s) {
      return ZRectT<int>(0, 0, dest.right - dest.left, s.bottom - s.top);
    });
  });
}

namespace {

// Binds texture with the filter of the textured quad's rule for a source
// drawn into dest.
void ZDrawerOpenGLBindFiltered(ZOpenGLTexture& texture, const ZRectT<int>& source, const ZRectT<int>& dest) {
  glBindTexture(GL_TEXTURE_2D, texture.Name);
  const bool nearest = (texture.Flags & ZOpenGLTexture::FlagNoSmoothing) &&
                       source.right - source.left + 1 < dest.right - dest.left + 1 &&
                       source.bottom - source.top + 1 < dest.bottom - dest.top + 1;
  const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

}  // namespace

void ZDrawerOpenGL::RotatedBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, float angle, uint8 alpha,
                               ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::RotatedBlt", [&] {
    glColor4ub(255, 255, 255, alpha);
    ZOpenGLTexture* texture = ZOpenGLTexture::Get(bitmap, src, *this, 0, true);
    if (!texture) return;
    UpdateBeforeDrawing();
    ZSetGLOp(op);
    ZDrawerOpenGLBindFiltered(*texture, src, dest);
    const double su = texture->Extents.x / texture->ImageSize.x, sv = texture->Extents.y / texture->ImageSize.y;
    const double s = std::sin(double(angle)), c = std::cos(double(angle));
    const double cx = (dest.left + dest.right) / 2.0, cy = (dest.top + dest.bottom) / 2.0;
    const double hw = (dest.right - dest.left + 1) / 2.0, hh = (dest.bottom - dest.top + 1) / 2.0;
    const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    double l, r, t, b;
    ZDrawerOpenGLSpan(2 * hw, src.left, src.right, l, r);
    ZDrawerOpenGLSpan(2 * hh, src.top, src.bottom, t, b);
    const double texels[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
      const double dx = corners[i][0], dy = corners[i][1];
      glTexCoord2f(float(texels[i][0] * su), float(texels[i][1] * sv));
      glVertex2f(float(cx + dx * c + dy * s), float(cy - dx * s + dy * c));
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
  });
}

void ZDrawerOpenGL::StretchBltArc(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, double angle1, double angle2,
                                  uint8 alpha, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::StretchBltArc", [&] {
    glColor4ub(255, 255, 255, alpha);
    const bool scaled = dest.right - dest.left != src.right - src.left || dest.bottom - dest.top != src.bottom - src.top;
    ZOpenGLTexture* texture = ZOpenGLTexture::Get(bitmap, src, *this, 0, scaled);
    if (!texture) return;
    UpdateBeforeDrawing();
    ZSetGLOp(op);
    const double a0 = std::min(angle1, angle2), a1 = std::max(angle1, angle2);
    if (std::fabs(a0 - a1) < 1e-10) return;
    const double su = texture->Extents.x / texture->ImageSize.x, sv = texture->Extents.y / texture->ImageSize.y;
    const double uL = src.left * su, uR = (src.right + 1) * su, vT = src.top * sv, vB = (src.bottom + 1) * sv;
    const double W = dest.right - dest.left, H = dest.bottom - dest.top;
    static constexpr double vx[8] = {0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0, 0.5};
    static constexpr double vy[8] = {1.0, 0.5, 0.0, 0.0, 0.0, 0.5, 1.0, 1.0};
    static constexpr double addx[8] = {-0.5, -0.5, -0.5, 0.0, 0.5, 0.5, 0.5, 0.0};
    static constexpr double addy[8] = {0.5, 0.0, -0.5, -0.5, -0.5, 0.0, 0.5, 0.5};
    // The point where the ray at angle a meets the rectangle's border.
    auto edgePoint = [&](double a, int& octant) {
      double s = std::sin(a), c = std::cos(a);
      if (std::fabs(std::fabs(s) - std::fabs(c)) < 1e-8) {
        s = double((s > 0) - (s < 0));
        c = double((c > 0) - (c < 0));
      } else if (std::fabs(s) < std::fabs(c)) {
        s /= std::max(std::fabs(c), 1e-10);
      } else {
        c /= std::max(std::fabs(s), 1e-10);
      }
      octant = std::clamp(int(std::floor(a * 4.0 / M_PI)), 0, 7);
      switch (octant) {
        case 0:
        case 7: {
          const double f = 0.5 - s / 2;
          glTexCoord2f(float(uL + f * (uR - uL)), float(vB));
          glVertex2f(float(dest.left + f * W + 0.5), float(dest.bottom + 0.5));
          break;
        }
        case 1:
        case 2: {
          const double f = 0.5 + c / 2;
          glTexCoord2f(float(uL), float(vT + f * (vB - vT)));
          glVertex2f(float(dest.left - 0.5), float(dest.top + f * H + 0.5));
          break;
        }
        case 3:
        case 4: {
          const double f = 0.5 - s / 2;
          glTexCoord2f(float(uL + f * (uR - uL)), float(vT));
          glVertex2f(float(dest.left + f * W - 0.5), float(dest.top - 0.5));
          break;
        }
        default: {
          const double f = 0.5 + c / 2;
          glTexCoord2f(float(uR), float(vT + f * (vB - vT)));
          glVertex2f(float(dest.right + 0.5), float(dest.top + f * H - 0.5));
          break;
        }
      }
    };
    ZDrawerOpenGLBindFiltered(*texture, src, dest);
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(float((uL + uR) / 2), float((vT + vB) / 2));
    glVertex2f(float(dest.left + W / 2), float(dest.top + H / 2));
    int k0 = 0, k1 = 0;
    edgePoint(a0, k0);
    k1 = std::clamp(int(std::floor(a1 * 4.0 / M_PI)), 0, 7);
    for (int k = k0; k < k1; ++k) {
      glTexCoord2f(float(uL + vx[k] * (uR - uL)), float(vT + vy[k] * (vB - vT)));
      glVertex2f(float(dest.left + vx[k] * W + addx[k]), float(dest.top + vy[k] * H + addy[k]));
    }
    edgePoint(a1, k1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
  });
}

void ZDrawerOpenGL::AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags,
                                       ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::AlignedTextOut", [&] {
    if (!font.Processor) return;
    ZRenderingStringSource source(text, &font);
    ZRenderingDrawer layout(rect, source, flags);
    ZRenderingNextParams item;
    while (layout.GetNext(item)) {
      if (!item.Mask) continue;
      ZAlphaMask& glyph = *item.Mask;
      AlphaMask(ZRectT<int>(item.X, item.Y, item.X + glyph.GetWidth() - 1, item.Y + glyph.GetHeight() - 1), glyph,
                ZVector2DT<int>(0, 0), colour, op);
    }
  });
}

void ZDrawerOpenGL::Rectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::Rectangle", [&] {
    UpdateBeforeDrawing();
    SetColor(colour);
    ZSetGLOp(op);
    glLineWidth(1.0f);
    const int x0 = std::min(rect.left, rect.right), x1 = std::max(rect.left, rect.right);
    const int y0 = std::min(rect.top, rect.bottom), y1 = std::max(rect.top, rect.bottom);
    glBegin(GL_LINE_LOOP);
    glVertex2i(x0, y0);
    glVertex2i(x1, y0);
    glVertex2i(x1, y1);
    glVertex2i(x0, y1);
    glEnd();
  });
}

void ZDrawerOpenGL::FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::FillRectangle", [&] {
    UpdateBeforeDrawing();
    SetColor(colour);
    ZSetGLOp(op);
    const float x0 = float(std::min(rect.left, rect.right) - 0.5), x1 = float(std::max(rect.left, rect.right) + 0.5);
    const float y0 = float(std::min(rect.top, rect.bottom) - 0.5), y1 = float(std::max(rect.top, rect.bottom) + 0.5);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
  });
}

void ZDrawerOpenGL::FillRectangleGradient(ZRectT<int> rect, ZColor first, ZColor second,
                                          ZOrientation::Enum orientation, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::FillRectangleGradient", [&] {
    if (rect.right < rect.left || rect.bottom < rect.top) return;
    UpdateBeforeDrawing();
    ZSetGLOp(op);
    const float x0 = float(rect.left - 0.5), x1 = float(rect.right + 0.5);
    const float y0 = float(rect.top - 0.5), y1 = float(rect.bottom + 0.5);
    glBegin(GL_QUADS);
    if (orientation == ZOrientation::Horizontal) {
      SetColor(first);
      glVertex2f(x0, y0);
      glVertex2f(x0, y1);
      SetColor(second);
      glVertex2f(x1, y1);
      glVertex2f(x1, y0);
    } else {
      SetColor(first);
      glVertex2f(x0, y0);
      glVertex2f(x1, y0);
      SetColor(second);
      glVertex2f(x1, y1);
      glVertex2f(x0, y1);
    }
    glEnd();
  });
}

void ZDrawerOpenGL::SetPixel(const ZVector2DT<int>& point, ZColor colour) {
  ZGuard("ZDrawerOpenGL::SetPixel", [&] {
    UpdateBeforeDrawing();
    SetColor(colour);
    ZSetGLOp(ZColorOp::AlphaBlend);
    glBegin(GL_POINTS);
    glVertex2i(point.x, point.y);
    glEnd();
  });
}

void ZDrawerOpenGL::ReleaseTextures() {
  ZLockerT<1> guard(ZGlobalsInstance.TextureLock, true, 1);
  auto& queue = ZGlobalsInstance.TextureReleaseList;
  if (queue.GetCount() == 0) return;
  std::vector<GLuint> names(queue.GetCount());
  for (int i = 0; i < queue.GetCount(); ++i) names[size_t(i)] = queue[i];
  glDeleteTextures(GLsizei(names.size()), names.data());
  queue.Clear(0, 1);
}

void ZDrawerOpenGL::ReleaseGlobals() {
  // Every loaded repository bitmap's texture is a live texture with that
  // bitmap as owner, so one pass over the live list releases them all.
  auto& live = ZGlobalsInstance.Textures;
  while (live.GetCount() > 0) {
    ZOpenGLTexture* t = live[live.GetCount() - 1];
    ZBaseBitmap* owner = t->OwnerBitmap ? static_cast<ZBaseBitmap*>(t->OwnerBitmap)
                                        : static_cast<ZBaseBitmap*>(t->OwnerMask);
    if (owner && owner->Texture) {
      auto* cached = static_cast<ZOpenGLTexture*>(owner->Texture);
      owner->Texture = nullptr;
      delete cached;
    } else {
      delete t;
    }
  }
  ReleaseCocoaGlobals();
}

void ZDrawerOpenGL::ReleaseCocoaGlobals() {
  if (!GlobalNSOpenGLContext) return;
  GlobalNSOpenGLContext->makeCurrentContext();
  ReleaseTextures();
  GlobalNSOpenGLContext->release();
  GlobalNSOpenGLContext = nullptr;
}
