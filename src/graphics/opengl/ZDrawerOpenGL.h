#pragma once
// ZDrawerOpenGL: the painter of a window on screen through fixed-function
// OpenGL (immediate mode and client arrays, no shaders). The window system
// keeps one per window and runs StartPainting, the control tree's paint
// dispatch and FinishPainting each frame, with the window's context current.
// Integer coordinates name pixel centres: the frame's model-view shift of
// (0.5, 0.5) puts a filled (l, t, r, b) exactly on its pixels.
//
// Painting thread only, no locks (but the texture queue's, in
// ReleaseTextures). Every drawing operation catches its exceptions: a
// ZException is dropped, any other is reported as "SYSTEM EXCEPTION!
// <operation>". Operators that fixed-function blending cannot express are
// drawn as alpha blending (see ZSetGLOp).
#include "graphics/ZDrawer.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"

class ZControl;
class NSOpenGLContext;
class ZOpenGLTexture;

// Sets glBlendFunc for op: Modulate (ZERO, SRC_COLOR), Copy (ONE, ZERO),
// Invert (ONE_MINUS_DST_COLOR, ZERO), Add (SRC_ALPHA, ONE), Subtract (ZERO,
// ONE_MINUS_SRC_COLOR, that is d * (1 - s)); every other operator (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA).
void ZSetGLOp(ZColorOp::Enum op);

class ZDrawerOpenGL : public ZDrawer {
public:
  ZDrawerOpenGL() = default;
  ~ZDrawerOpenGL() override;

  // Forgets the surface (sizes and frame buffer names 0); no GL call.
  void Clear();
  // Begins a frame of size logical units at scale device pixels per unit:
  // deletes queued textures, resets every state this drawer relies on and
  // clears the surface to opaque black (without a frame buffer).
  void StartPainting(ZVector2DT<int> size, ZVector2DT<double> scale);
  void FinishPainting();
  // 0 no frame buffer, 1 its texture kept, 2 (re)allocated.
  int UpdateFrameBuffer();
  // Applies a pending clip change to the scissor box.
  void UpdateBeforeDrawing();

  int GetWidth() override { return PixelWidth; }
  int GetHeight() override { return PixelHeight; }
  ZRectT<int> GetClipRect() const override { return Clip; }
  void SetClipRect(const ZRectT<int>& rect) override;

  void PatBltFromRect(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  void BitBlt(ZRectT<int> dest, ZBitmap& bitmap, ZVector2DT<int> sourcePos, uint8 alpha,
              ZColorOp::Enum op) override;
  void AlphaMask(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> maskPos, ZColor colour,
                 ZColorOp::Enum op) override;
  void StretchBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  void StretchBltF(ZRectT<double> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  void StretchBltH(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  void StretchBltV(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override;
  void RotatedBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, float angle, uint8 alpha,
                  ZColorOp::Enum op) override;
  void StretchBltArc(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, double angle1, double angle2, uint8 alpha,
                     ZColorOp::Enum op) override;
  void AlignedTextOutCore(ZFont& font, ZRectT<int> rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override;
  void Rectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) override;
  void FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) override;
  void FillRectangleGradient(ZRectT<int> rect, ZColor first, ZColor second, ZOrientation::Enum orientation,
                             ZColorOp::Enum op) override;
  void SetPixel(const ZVector2DT<int>& point, ZColor colour) override;

  // Draws source (texture pixels) of texture onto dest with the current
  // colour; nothing, and no GL call, for a null texture.
  void PaintGLTexture(const ZRectT<int>& dest, const ZRectT<int>& source, ZOpenGLTexture* texture,
                      ZColorOp::Enum op);
  void PaintGLTexture(const ZRectT<double>& dest, const ZRectT<int>& source, ZOpenGLTexture* texture,
                      ZColorOp::Enum op);

  // Deletes the queued texture names in one call (a context current).
  static void ReleaseTextures();
  // Deletes every texture (loaded repository bitmaps' and all live ones),
  // then ReleaseCocoaGlobals.
  static void ReleaseGlobals();
  // With the shared context: makes it current, ReleaseTextures, releases it.
  static void ReleaseCocoaGlobals();

  // Textures may have any size; cleared for the process when an exact-size
  // upload fails.
  static inline bool NPOTTexturesSupported = true;
  static inline int MaxTextureSize = 2147483647;
  // The window system's shared context (every layer's share context).
  static inline NSOpenGLContext* GlobalNSOpenGLContext = nullptr;

  int PixelWidth = 0;
  int PixelHeight = 0;
  ZVector2DT<int> LogicalSize;
  ZVector2DT<double> Scale{1.0, 1.0};
  bool Scaled = false;
  ZControl* Control = nullptr;
  ZRectT<int> Clip = ZRectT<int>::Empty();
  bool ClipChanged = false;
  int StripVertexCount = 0;
  unsigned int FrameBufferObject = 0;
  unsigned int FrameBufferTexture = 0;
  ZVector2DT<int> FrameBufferTextureSize;

private:
  void SetColor(ZColor c);
  // A bitmap blit: white at alpha, the texture of src, drawn from the
  // texture rectangle textureRect(src) into dest.
  template <class Rect, class TextureRect>
  void BlitTexture(const Rect& dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, char repeat, ZColorOp::Enum op,
                   TextureRect textureRect);
  // The quad (x0, y0)-(x1, y1) textured with source; nearest sampling when
  // the texture asks for it and the draw enlarges both ways.
  void DrawTexturedQuad(double x0, double y0, double x1, double y1, const ZRectT<int>& source,
                        ZOpenGLTexture& texture, ZColorOp::Enum op, bool enlarged);
};
