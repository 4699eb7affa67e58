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
#include <vector>

#include "graphics/ZAlphaMask.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"

class ZControl;
class ZGraphColors;
class NSOpenGLContext;
class ZOpenGLTexture;

// Sets glBlendFunc for op: Modulate (ZERO, SRC_COLOR), Copy (ONE, ZERO),
// Invert (ONE_MINUS_DST_COLOR, ZERO), Add (SRC_ALPHA, ONE), Subtract (ZERO,
// ONE_MINUS_SRC_COLOR, that is d * (1 - s)); every other operator (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA) on colour and (ONE, ONE_MINUS_SRC_ALPHA) on alpha.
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
  // Ends a frame: shows the frame buffer's texture (when one is in use),
  // then veils an inactive window with its style's inactive colour.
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

  // Lines and strips: a LineTo/LineToF strip stays open (inside glBegin)
  // until LineFinish; no other operation may run in between.
  void LineTo(const ZVector2DT<int>& point, const ZLineParams& params) override;
  void Line(const ZVector2DT<int>& from, const ZVector2DT<int>& to, const ZLineParams& params) override;
  void LineToF(const ZVector2DT<double>& point, const ZLineParams& params) override;
  void LineF(const ZVector2DT<double>& from, const ZVector2DT<double>& to, const ZLineParams& params) override;
  void LineFinish() override;
  void FillTriangle(ZVector2DT<int> a, ZVector2DT<int> b, ZVector2DT<int> c, ZColor colour,
                    ZColorOp::Enum op) override;
  // Polylines draw from 2 points, polygons from 3; polygons are tessellated
  // with the non-zero winding rule, so concave outlines fill as the
  // software drawer fills them.
  void PolyLine(ZPolygonT<ZVector2DT<int> >& polygon, const ZLineParams& params,
                const ZVector2DT<int>& offset) override;
  void PolyLineF(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                 const ZVector2DT<int>& offset) override;
  void FillPolygon(ZPolygonT<ZVector2DT<int> >& polygon, ZColor colour, ZColorOp::Enum op,
                   const ZVector2DT<int>& offset) override;
  void FillPolygonF(ZPolygonT<ZVector2DT<double> >& polygon, ZColor colour, ZColorOp::Enum op,
                    const ZVector2DT<int>& offset) override;
  void PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                               const ZVector2DT<int>& offset) override;
  void PaintHorizontalGraph(ZPolygonT<ZVector2DT<double> >& polygon, int baseY, ZGraphColors& colours,
                            ZColorOp::Enum op, const ZVector2DT<int>& offset) override;
  void PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double> >& upper, ZPolygonT<ZVector2DT<double> >& lower,
                                    ZColor colour, ZColorOp::Enum op, const ZVector2DT<int>& offset) override;
  // Rounded shapes: fills up to radius 64 come from masks built once per
  // radius and kept; larger ones are geometry.
  void RoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) override;
  void FillRoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) override;
  void Circle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) override;
  void FillCircle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) override;
  // AngleA, AngleB = r sin, r cos of count angles strictly inside a quarter
  // turn; inverted: r - r cos, r - r sin.
  void ComputeTempSinCos(double radius, int count, char inverted);

  // Draws source (texture pixels) of texture onto dest with the current
  // colour; nothing, and no GL call, for a null texture.
  void PaintGLTexture(const ZRectT<int>& dest, const ZRectT<int>& source, ZOpenGLTexture* texture,
                      ZColorOp::Enum op);
  void PaintGLTexture(const ZRectT<double>& dest, const ZRectT<int>& source, ZOpenGLTexture* texture,
                      ZColorOp::Enum op);

  // Deletes the queued texture names in one call (a context current).
  static void ReleaseTextures();
  // Before the first frame of window (its context current): paints window,
  // releases the queued textures, reads the largest texture edge, keeps
  // textures of any size only from OpenGL 2 on, and leaves the default
  // frame buffer bound.
  void PrepareForWindow(ZControl& window);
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
  std::vector<double> AngleA, AngleB;
  std::vector<double> PointOffsets;  // x, y pairs
  std::vector<float> Vertices, SecondVertices;
  std::vector<ZColor> Colors;
  ZAlphaMask CornerMasks[64];
  ZAlphaMask CircleMasks[64];

private:
  void ShowFrameBuffer();
  void PaintInactiveVeil();
  void SetColor(ZColor c);
  // One vertex of the open line strip (opening it with params' state).
  template <class Point>
  void StripVertex(const Point& point, const ZLineParams& params);
  // One GL_LINES segment (integer points are exact as floats).
  template <class Point>
  void Segment(const Point& from, const Point& to, const ZLineParams& params);
  // The fringe strips in Vertices and SecondVertices (colours from Colors)
  // and the body strip, each of 2n vertices.
  void DrawFringedStrips(int n, ZColor colour, const float* body);
  // Fills the polygon (from 3 points) with the non-zero winding rule.
  template <class Point>
  void TessellatePolygon(ZPolygonT<Point>& polygon, ZColor colour, ZColorOp::Enum op,
                         const ZVector2DT<int>& offset);
  // The 4 count + 4 points of a circle of radius q from the angle arrays,
  // clockwise on screen from the top.
  void CirclePoints(double cx, double cy, double q, std::vector<float>& out);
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
