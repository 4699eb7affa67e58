// The OpenGL drawer against the same work sent straight to OpenGL: cached
// blits and glyph masks, and re-uploading a changed bitmap. Off-screen on
// Mesa (llvmpipe here); each iteration ends with glFinish, so the figures
// include the rasterising. Run with --benchmark_enable_random_interleaving
// and repetitions to alternate the sides.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "appkit/NSOpenGL.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/opengl/ZDrawerOpenGL.h"
#include "graphics/opengl/ZOpenGLTexture.h"

namespace ZDrawerOpenGLBench {

struct Scene {
  std::unique_ptr<NSOpenGLContext> Context;
  ZDrawerOpenGL Drawer;
  std::vector<ZBitmap> Bitmaps;
  std::vector<ZAlphaMask> Glyphs;
  ZBitmap Big;

  Scene() : Bitmaps(16), Glyphs(64) {
    Context = std::make_unique<NSOpenGLContext>();
    Context->setPixelSize(800, 600);
    Context->makeCurrentContext();
    for (size_t i = 0; i < Bitmaps.size(); ++i) {
      Bitmaps[i].Create(ZVector2DT<int>(64, 64));
      Bitmaps[i].Fill(ZColor(uint8(i * 16), 100, 200, 180));
    }
    for (size_t i = 0; i < Glyphs.size(); ++i) {
      Glyphs[i].Create(ZVector2DT<int>(9, 13));
      Glyphs[i].Fill(uint8(64 + i));
    }
    Big.Create(ZVector2DT<int>(512, 512));
    Drawer.StartPainting(ZVector2DT<int>(800, 600), ZVector2DT<double>(1.0, 1.0));
    // Upload everything once: the figures are of cached textures.
    for (ZBitmap& b : Bitmaps) ZOpenGLTexture::Get(b, Drawer, 0);
    for (ZAlphaMask& g : Glyphs) ZOpenGLTexture::Get(g, Drawer);
    ZOpenGLTexture::Get(Big, Drawer, 0);
  }
};

// Never destroyed: at exit Mesa's compiler may be gone before the context
// would be unbound.
Scene& TheScene() {
  static Scene* scene = new Scene();
  return *scene;
}

void BM_DrawerBlitsAndGlyphs(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int x = (i * 37) % 736, y = (i * 53) % 536;
      s.Drawer.BitBlt(ZRectT<int>(x, y, x + 63, y + 63), s.Bitmaps[size_t(i) % s.Bitmaps.size()],
                      ZVector2DT<int>(0, 0), 255, ZColorOp::AlphaBlend);
    }
    for (int i = 0; i < 2000; ++i) {
      const int x = (i * 11) % 790, y = (i * 7) % 586;
      s.Drawer.AlphaMask(ZRectT<int>(x, y, x + 8, y + 12), s.Glyphs[size_t(i) % s.Glyphs.size()],
                         ZVector2DT<int>(0, 0), ZColor(255, 255, 255, 255), ZColorOp::AlphaBlend);
    }
    glFinish();
  }
}

// The same quads, textures and blend state sent straight to OpenGL.
void BM_DirectBlitsAndGlyphs(benchmark::State& state) {
  Scene& s = TheScene();
  auto quad = [](unsigned name, float x0, float y0, float x1, float y1, float u1, float v1) {
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(u1, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(u1, v1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, v1);
    glVertex2f(x0, y1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
  };
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const float x = float((i * 37) % 736), y = float((i * 53) % 536);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glColor4ub(255, 255, 255, 255);
      quad(static_cast<ZOpenGLTexture*>(s.Bitmaps[size_t(i) % s.Bitmaps.size()].Texture)->Name, x - 0.5f, y - 0.5f, x + 63.5f, y + 63.5f, 1, 1);
    }
    for (int i = 0; i < 2000; ++i) {
      const float x = float((i * 11) % 790), y = float((i * 7) % 586);
      const ZOpenGLTexture& t = *static_cast<ZOpenGLTexture*>(s.Glyphs[size_t(i) % s.Glyphs.size()].Texture);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glColor4ub(255, 255, 255, 255);
      quad(t.Name, x - 0.5f, y - 0.5f, x + 8.5f, y + 12.5f, float(t.Extents.x), float(t.Extents.y));
    }
    glFinish();
  }
}

void BM_DrawerReupload512(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    s.Big.At(0, 0).R++;
    s.Big.SetChanged();
    ZOpenGLTexture::Get(s.Big, s.Drawer, 0);
    glFinish();
  }
}

void BM_DirectTexImage512(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    s.Big.At(0, 0).R++;
    glBindTexture(GL_TEXTURE_2D, static_cast<ZOpenGLTexture*>(s.Big.Texture)->Name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE, s.Big.GetPixels());
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
  }
}

BENCHMARK(BM_DrawerBlitsAndGlyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectBlitsAndGlyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerReupload512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectTexImage512)->Unit(benchmark::kMicrosecond);

}  // namespace ZDrawerOpenGLBench
