// The OpenGL drawer's vector operations: lines, strips, triangles,
// polylines, polygons, graph fills, rounded rectangles and circles.
#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>
#include <deque>
#include <type_traits>

#include "accelerate/vDSP.h"
#include "accelerate/vForce.h"
#include "core/ZException.h"
#include "dsp/ZGraphColors.h"
#include "dsp/kernels/ZArrayDouble.h"
#include "graphics/opengl/ZDrawerOpenGL.h"

namespace {

// One offset per point, of the given length: the segment normal at the ends
// and the unit bisector of the two segment normals at inner points (a near
// reversal keeps the single normal). Normals point down the screen for a
// segment running right.
void ZDrawerOpenGLGenerateLineShift(std::vector<double>& offsets, const ZPolygonT<ZVector2DT<double> >& points,
                                    double length) {
  const int n = points.GetCount();
  offsets.resize(size_t(2 * n));
  double* d = offsets.data();
  // Slot i (i from 1) holds the step from point i - 1 to point i. After the perpendicular pass,
  // slot i is therefore the normal of the segment ending at point i. Callers pass at least 2
  // points.
  for (int i = 1; i < n; ++i) {
    d[2 * i] = points[i].x - points[i - 1].x;
    d[2 * i + 1] = points[i].y - points[i - 1].y;
  }
  ZArray_Normalize_DoublePtr(d + 2, d + 2, n - 1);
  // The first point has no incoming segment, so it copies the first segment's unit direction.
  d[0] = d[2];
  d[1] = d[3];
  ZArray_Perpendicular_DoublePtr(d, d, n);
  // Inner points: the sum of the normals of both segments (before this
  // step), taken from i + 1 backwards so each sum reads original values.
  double nextX = d[2 * (n - 1)], nextY = d[2 * (n - 1) + 1];
  for (int i = n - 2; i >= 1; --i) {
    const double x = d[2 * i], y = d[2 * i + 1];
    const double sx = x + nextX, sy = y + nextY;
    // Two unit normals that nearly cancel give a sum with L1 length of at most 0.5, and the point
    // then keeps its incoming segment's normal. Example: normals (0, 1) and (1, 0) sum to (1, 1),
    // L1 length 2, and become the bisector; (0, 1) and (0, -1) sum to (0, 0), so (0, 1) stays.
    if (std::fabs(sx) + std::fabs(sy) > 0.5) {
      d[2 * i] = sx;
      d[2 * i + 1] = sy;
    }
    nextX = x;
    nextY = y;
  }
  // Only the inner slots 1 to n - 2 need rescaling, because the end slots are already unit
  // normals. The bisector stays at unit length and is not lengthened for the corner angle. With 2
  // points the count would be 0, so the call is skipped.
  if (n > 2) ZArray_Normalize_DoublePtr(d + 2, d + 2, n - 2);
  // Scaling by 1 is skipped; any other length multiplies all 2n values.
  if (std::fabs(length - 1.0) >= 1e-10) vDSP_vsmulD(d, 1, &length, d, 1, vDSP_Length(2 * n));
}

// Keeps the colour's RGB with alpha 0, so fringe vertices fade from the full colour to nothing
// without a shift of hue.
ZColor ZDrawerOpenGLTransparent(ZColor c) {
  c.A = 0;
  return c;
}

// The polygon tessellator (one per process; painting thread only).
GLUtesselator* ZDrawerOpenGLTessellator() {
  // Built once by a static initialiser on the first call and kept for the process. The begin, end
  // and vertex callbacks feed immediate-mode GL directly, so a tessellation draws as it runs.
  static GLUtesselator* tess = [] {
    GLUtesselator* t = gluNewTess();
    using Callback = void (*)();
    gluTessCallback(t, GLU_TESS_BEGIN, reinterpret_cast<Callback>(+[](GLenum mode) { glBegin(mode); }));
    gluTessCallback(t, GLU_TESS_END, reinterpret_cast<Callback>(+[]() { glEnd(); }));
    // The vertex data is the pointer passed to gluTessVertex: three doubles that must stay valid
    // until gluTessEndPolygon.
    gluTessCallback(t, GLU_TESS_VERTEX,
                    reinterpret_cast<Callback>(+[](void* v) { glVertex2dv(static_cast<const GLdouble*>(v)); }));
    // Where edges cross, the tessellator asks for a new vertex, which is appended to the deque
    // passed as polygon data. A deque's push_back keeps earlier elements in place, so pointers
    // already handed out stay valid.
    gluTessCallback(t, GLU_TESS_COMBINE_DATA,
                    reinterpret_cast<Callback>(+[](GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
                      auto& extra = *static_cast<std::deque<std::array<GLdouble, 3> >*>(data);
                      extra.push_back({coords[0], coords[1], coords[2]});
                      *out = extra.back().data();
                    }));
    // With non-zero winding, self-overlapping parts of an outline are filled rather than cut out,
    // as even-odd would do.
    gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // A fixed normal along +z spares the tessellator from working out the plane from the points.
    gluTessNormal(t, 0, 0, 1);
    return t;
  }();
  return tess;
}

}  // namespace

template <class Point>
void ZDrawerOpenGL::StripVertex(const Point& point, const ZLineParams& params) {
  // The first vertex opens the strip and sets clip, blend and width once. Later vertices only
  // change the colour, which is allowed inside glBegin, so the first call's operator and width
  // apply to the whole strip.
  if (StripVertexCount == 0) {
    UpdateBeforeDrawing();
    SetColor(params.Color);
    ZSetGLOp(params.Op);
    glLineWidth(float(params.Width));
    glBegin(GL_LINE_STRIP);
  } else {
    SetColor(params.Color);
  }
  // Integer points go in exactly; double points are narrowed to float.
  if constexpr (std::is_same_v<Point, ZVector2DT<int> >)
    glVertex2i(point.x, point.y);
  else
    glVertex2f(float(point.x), float(point.y));
  ++StripVertexCount;
}

void ZDrawerOpenGL::LineTo(const ZVector2DT<int>& point, const ZLineParams& params) {
  ZGuard("ZDrawerOpenGL::LineTo", [&] { StripVertex(point, params); });
}

void ZDrawerOpenGL::LineToF(const ZVector2DT<double>& point, const ZLineParams& params) {
  ZGuard("ZDrawerOpenGL::LineToF", [&] { StripVertex(point, params); });
}

void ZDrawerOpenGL::LineFinish() {
  ZGuard("ZDrawerOpenGL::LineToF", [&] {
    // Closing a strip that was never opened would be an OpenGL error.
    if (StripVertexCount == 0) return;
    // The count is reset so that the next LineTo opens a new strip with its own state.
    StripVertexCount = 0;
    glEnd();
  });
}

template <class Point>
void ZDrawerOpenGL::Segment(const Point& from, const Point& to, const ZLineParams& params) {
  // Each segment is its own glBegin/glEnd pair, so it must not run while a LineTo strip is open.
  UpdateBeforeDrawing();
  SetColor(params.Color);
  ZSetGLOp(params.Op);
  glLineWidth(float(params.Width));
  glBegin(GL_LINES);
  glVertex2f(float(from.x), float(from.y));
  glVertex2f(float(to.x), float(to.y));
  glEnd();
}

void ZDrawerOpenGL::Line(const ZVector2DT<int>& from, const ZVector2DT<int>& to, const ZLineParams& params) {
  ZGuard("ZDrawerOpenGL::Line", [&] { Segment(from, to, params); });
}

void ZDrawerOpenGL::LineF(const ZVector2DT<double>& from, const ZVector2DT<double>& to, const ZLineParams& params) {
  ZGuard("ZDrawerOpenGL::LineToF", [&] { Segment(from, to, params); });
}

void ZDrawerOpenGL::FillTriangle(ZVector2DT<int> a, ZVector2DT<int> b, ZVector2DT<int> c, ZColor colour,
                                 ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::FillTriangle", [&] {
    UpdateBeforeDrawing();
    SetColor(colour);
    ZSetGLOp(op);
    // Gives the unit direction of an edge; a zero-length edge gives (0, 0) and so adds no shift.
    auto unit = [](ZVector2DT<int> from, ZVector2DT<int> to) {
      const double x = to.x - from.x, y = to.y - from.y, length = std::sqrt(x * x + y * y);
      return length > 0 ? ZVector2DT<double>(x / length, y / length) : ZVector2DT<double>(0, 0);
    };
    const ZVector2DT<double> d12 = unit(a, b), d23 = unit(b, c), d31 = unit(c, a);
    glBegin(GL_TRIANGLES);
    // Each corner moves half a unit forward along its incoming edge and back along its outgoing
    // edge, pushing it outward so the pixel centres on the edges are covered. Example: a = (0, 0),
    // b = (10, 0), c = (0, 10) give d12 = (1, 0) and d31 = (0, -1), so a becomes (-0.5, -0.5).
    glVertex2f(float(a.x + (d31.x - d12.x) / 2), float(a.y + (d31.y - d12.y) / 2));
    glVertex2f(float(b.x + (d12.x - d23.x) / 2), float(b.y + (d12.y - d23.y) / 2));
    glVertex2f(float(c.x + (d23.x - d31.x) / 2), float(c.y + (d23.y - d31.y) / 2));
    glEnd();
  });
}

void ZDrawerOpenGL::PolyLine(ZPolygonT<ZVector2DT<int> >& polygon, const ZLineParams& params,
                             const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerOpenGL::PolyLine", [&] {
    // Fewer than 2 points draw nothing. Integer polylines get no fringes, whatever the width.
    if (polygon.GetCount() < 2) return;
    UpdateBeforeDrawing();
    SetColor(params.Color);
    ZSetGLOp(params.Op);
    glLineWidth(float(params.Width));
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < polygon.GetCount(); ++i) glVertex2i(polygon[i].x + offset.x, polygon[i].y + offset.y);
    glEnd();
  });
}

void ZDrawerOpenGL::DrawFringedStrips(int n, ZColor colour, const float* body) {
  // The fringes: vertex pairs of (transparent, full) and (full,
  // transparent) from the colour array; then the body in the plain colour.
  Colors.resize(size_t(2 * n));
  // Both fringe strips share one colour array. Callers must therefore order each vertex pair of
  // both strips to match the colours at 2i and 2i + 1.
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, Colors.data());
  glVertexPointer(2, GL_FLOAT, 0, Vertices.data());
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * n);
  glVertexPointer(2, GL_FLOAT, 0, SecondVertices.data());
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * n);
  glDisableClientState(GL_COLOR_ARRAY);
  // The body draws after the colour array is disabled, with the plain colour set again for it.
  SetColor(colour);
  glVertexPointer(2, GL_FLOAT, 0, body);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * n);
}

void ZDrawerOpenGL::PolyLineF(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                              const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerOpenGL::PolyLineF", [&] {
    const int n = polygon.GetCount();
    if (n < 2) return;
    UpdateBeforeDrawing();
    ZSetGLOp(params.Op);
    // Widths up to 1 draw a plain aliased line strip from the vertex array, with no fringes.
    if (params.Width <= 1) {
      SetColor(params.Color);
      glLineWidth(float(params.Width));
      Vertices.resize(size_t(2 * n));
      for (int i = 0; i < n; ++i) {
        Vertices[size_t(2 * i)] = float(polygon[i].x + offset.x);
        Vertices[size_t(2 * i + 1)] = float(polygon[i].y + offset.y);
      }
      glVertexPointer(2, GL_FLOAT, 0, Vertices.data());
      glDrawArrays(GL_LINE_STRIP, 0, n);
      return;
    }
    // The body edge lies h - 0.5 from the centre line and the fringe's outer edge lies at h + 0.5,
    // reached by scaling the same offset by k. Example: width 4 gives h = 2, body edges at 1.5, k
    // = 2.5 / 1.5 and outer edges at 2.5. Widths above 1 keep h - 0.5 above 0, so k is finite.
    const double h = params.Width / 2.0, k = (h + 0.5) / (h - 0.5);
    ZDrawerOpenGLGenerateLineShift(PointOffsets, polygon, h - 0.5);
    Vertices.resize(size_t(4 * n));
    SecondVertices.resize(size_t(4 * n));
    // A local buffer is allocated on each call for the body strip, while Vertices and
    // SecondVertices hold the two fringes.
    std::vector<float> body(size_t(4 * n));
    Colors.resize(size_t(2 * n));
    for (int i = 0; i < n; ++i) {
      const double qx = polygon[i].x + offset.x, qy = polygon[i].y + offset.y;
      const double nx = PointOffsets[size_t(2 * i)], ny = PointOffsets[size_t(2 * i + 1)];
      float* plus = &Vertices[size_t(4 * i)];
      float* minus = &SecondVertices[size_t(4 * i)];
      float* inner = &body[size_t(4 * i)];
      // Each side's pair is (outer, body edge), matching the Colors pair (transparent, full). The
      // body strip pairs the two body edges.
      plus[0] = float(qx + k * nx), plus[1] = float(qy + k * ny), plus[2] = float(qx + nx), plus[3] = float(qy + ny);
      minus[0] = float(qx - k * nx), minus[1] = float(qy - k * ny), minus[2] = float(qx - nx),
      minus[3] = float(qy - ny);
      inner[0] = plus[2], inner[1] = plus[3], inner[2] = minus[2], inner[3] = minus[3];
      Colors[size_t(2 * i)] = ZDrawerOpenGLTransparent(params.Color);
      Colors[size_t(2 * i + 1)] = params.Color;
    }
    DrawFringedStrips(n, params.Color, body.data());
  });
}

template <class Point>
void ZDrawerOpenGL::TessellatePolygon(ZPolygonT<Point>& polygon, ZColor colour, ZColorOp::Enum op,
                                      const ZVector2DT<int>& offset) {
  // Fewer than 3 points fill nothing.
  if (polygon.GetCount() < 3) return;
  // The tessellator needs three doubles per vertex (z = 0) and keeps pointers to them until
  // gluTessEndPolygon. The vector is reserved and filled before any pointer is taken, so it never
  // reallocates under them.
  std::vector<double> points;
  points.reserve(size_t(3 * polygon.GetCount()));
  for (int i = 0; i < polygon.GetCount(); ++i)
    points.insert(points.end(), {double(polygon[i].x) + offset.x, double(polygon[i].y) + offset.y, 0.0});
  UpdateBeforeDrawing();
  SetColor(colour);
  ZSetGLOp(op);
  // Receives the vertices created at crossings; it must outlive gluTessEndPolygon, where drawing
  // ends.
  std::deque<std::array<GLdouble, 3> > extra;
  GLUtesselator* tess = ZDrawerOpenGLTessellator();
  gluTessBeginPolygon(tess, &extra);
  gluTessBeginContour(tess);
  // The same pointer serves as the location and as the data the vertex callback draws.
  for (size_t i = 0; i < points.size(); i += 3) gluTessVertex(tess, &points[i], &points[i]);
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
}

void ZDrawerOpenGL::FillPolygon(ZPolygonT<ZVector2DT<int> >& polygon, ZColor colour, ZColorOp::Enum op,
                                const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerOpenGL::FillPolygon", [&] { TessellatePolygon(polygon, colour, op, offset); });
}

void ZDrawerOpenGL::FillPolygonF(ZPolygonT<ZVector2DT<double> >& polygon, ZColor colour, ZColorOp::Enum op,
                                 const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerOpenGL::FillPolygon", [&] { TessellatePolygon(polygon, colour, op, offset); });
}

void ZDrawerOpenGL::PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                                            const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerOpenGL::PaintHorizontalPolyLine", [&] {
    const int n = polygon.GetCount();
    if (n < 2) return;
    // Thin lines go through PolyLineF, which does no vertical widening.
    if (params.Width <= 1) {
      PolyLineF(polygon, params, offset);
      return;
    }
    UpdateBeforeDrawing();
    SetColor(params.Color);
    ZSetGLOp(params.Op);
    // The top and bottom body edges sit half the width, less half a pixel, above and below each
    // point.
    const float hv = float(params.Width / 2.0 - 0.5);
    std::vector<float> top(size_t(2 * n)), bottom(size_t(2 * n));
    for (int i = 0; i < n; ++i) {
      top[size_t(2 * i)] = bottom[size_t(2 * i)] = float(polygon[i].x + offset.x);
      top[size_t(2 * i + 1)] = float(polygon[i].y + offset.y - hv);
      bottom[size_t(2 * i + 1)] = float(polygon[i].y + offset.y + hv);
    }
    // When the points are one unit apart (judged from the first two only), Width - 1 passes widen
    // each point's span over its neighbours. Even passes take the left neighbour and odd passes
    // the right. Example: width 3 runs passes 2 and 3, so each point's top becomes the least top
    // of itself and both neighbours.
    if (polygon[1].x == polygon[0].x + 1.0) {
      for (int pass = 2; pass <= params.Width; ++pass) {
        if (pass % 2 == 0) {
          // j descends, so each point reads its left neighbour before that neighbour changes.
          for (int j = n - 2; j >= 0; --j) {
            top[size_t(2 * j + 3)] = std::min(top[size_t(2 * j + 1)], top[size_t(2 * j + 3)]);
            bottom[size_t(2 * j + 3)] = std::max(bottom[size_t(2 * j + 1)], bottom[size_t(2 * j + 3)]);
          }
        } else {
          // j ascends, so each point reads its right neighbour before that one changes.
          for (int j = 1; j < n; ++j) {
            top[size_t(2 * j - 1)] = std::min(top[size_t(2 * j + 1)], top[size_t(2 * j - 1)]);
            bottom[size_t(2 * j - 1)] = std::max(bottom[size_t(2 * j + 1)], bottom[size_t(2 * j - 1)]);
          }
        }
      }
    }
    // The normals have unit length, so each fringe is one unit wide, outside the top and bottom
    // edges.
    ZDrawerOpenGLGenerateLineShift(PointOffsets, polygon, 1.0);
    Vertices.resize(size_t(4 * n));
    SecondVertices.resize(size_t(4 * n));
    std::vector<float> body(size_t(4 * n));
    Colors.resize(size_t(2 * n));
    for (int i = 0; i < n; ++i) {
      const float nx = float(PointOffsets[size_t(2 * i)]), ny = float(PointOffsets[size_t(2 * i + 1)]);
      const float tx = top[size_t(2 * i)], ty = top[size_t(2 * i + 1)];
      const float bx = bottom[size_t(2 * i)], by = bottom[size_t(2 * i + 1)];
      float* upper = &Vertices[size_t(4 * i)];
      float* lower = &SecondVertices[size_t(4 * i)];
      float* inner = &body[size_t(4 * i)];
      // The upper fringe runs from the top edge against the normal (upwards for a rightward
      // segment), and the lower one runs from the bottom edge along it. Both pairs are (edge,
      // outer), matching Colors (full, transparent).
      upper[0] = tx, upper[1] = ty, upper[2] = tx - nx, upper[3] = ty - ny;
      lower[0] = bx, lower[1] = by, lower[2] = bx + nx, lower[3] = by + ny;
      inner[0] = tx, inner[1] = ty, inner[2] = bx, inner[3] = by;
      Colors[size_t(2 * i)] = params.Color;
      Colors[size_t(2 * i + 1)] = ZDrawerOpenGLTransparent(params.Color);
    }
    DrawFringedStrips(n, params.Color, body.data());
  });
}

void ZDrawerOpenGL::PaintHorizontalGraph(ZPolygonT<ZVector2DT<double> >& polygon, int baseY, ZGraphColors& colours,
                                         ZColorOp::Enum op, const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerOpenGL::PaintHorizontalGraph", [&] {
    const int n = polygon.GetCount();
    if (n < 2) return;
    UpdateBeforeDrawing();
    SetColor(colours.GetColorBase(0));
    ZSetGLOp(op);
    Vertices.resize(size_t(4 * n));
    Colors.resize(size_t(2 * n));
    const bool constant = colours.IsConstant();
    // Each point gives a pair: the curve point and the point below it at offset.y + baseY. The
    // strip therefore fills the area between the curve and the baseline.
    for (int j = 0; j < n; ++j) {
      const float x = float(polygon[j].x + offset.x);
      Vertices[size_t(4 * j)] = x;
      Vertices[size_t(4 * j + 1)] = float(polygon[j].y + offset.y);
      Vertices[size_t(4 * j + 2)] = x;
      Vertices[size_t(4 * j + 3)] = float(offset.y + baseY);
      // t = j / n, so it stays below 1: with 4 points, t is 0, 0.25, 0.5 and 0.75.
      const float t = float(j) * (1.0f / float(n));
      Colors[size_t(2 * j)] = colours.GetColor(t);
      // A two-colour source fades to its base colour at the baseline.
      Colors[size_t(2 * j + 1)] = constant ? colours.GetColor(t) : colours.GetColorBase(t);
    }
    // While the array is enabled, the per-vertex colours override the colour set above.
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, Colors.data());
    glVertexPointer(2, GL_FLOAT, 0, Vertices.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * n);
    glDisableClientState(GL_COLOR_ARRAY);
  });
}

void ZDrawerOpenGL::PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double> >& upper,
                                                 ZPolygonT<ZVector2DT<double> >& lower, ZColor colour,
                                                 ZColorOp::Enum op, const ZVector2DT<int>& offset) {
  ZGuard("ZDrawerOpenGL::PaintHorizontalIntervalGraph", [&] {
    // Only the common length is drawn; extra points of the longer outline are ignored.
    const int n = std::min(upper.GetCount(), lower.GetCount());
    if (n < 2) return;
    UpdateBeforeDrawing();
    SetColor(colour);
    ZSetGLOp(op);
    Vertices.resize(size_t(4 * n));
    // Pairs of (upper[i], lower[i]) make the strip fill the band between the two outlines.
    for (int i = 0; i < n; ++i) {
      Vertices[size_t(4 * i)] = float(upper[i].x + offset.x);
      Vertices[size_t(4 * i + 1)] = float(upper[i].y + offset.y);
      Vertices[size_t(4 * i + 2)] = float(lower[i].x + offset.x);
      Vertices[size_t(4 * i + 3)] = float(lower[i].y + offset.y);
    }
    glVertexPointer(2, GL_FLOAT, 0, Vertices.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * n);
  });
}

void ZDrawerOpenGL::ComputeTempSinCos(double radius, int count, char inverted) {
  AngleA.resize(size_t(count));
  AngleB.resize(size_t(count));
  // The count angles are spread evenly inside the quarter turn, excluding 0 and 90 degrees. Angle
  // i is (i + 1) * 90 / (count + 1) degrees, so count 3 gives 22.5, 45 and 67.5.
  for (int i = 0; i < count; ++i) AngleA[size_t(i)] = (i + 1) * (M_PI / 2) / (count + 1);
  // Inverted swaps the outputs, so AngleA receives the cosines and AngleB the sines.
  std::vector<double>& sines = inverted ? AngleB : AngleA;
  std::vector<double>& cosines = inverted ? AngleA : AngleB;
  // The angles are copied because AngleA is also an output of vvsincos.
  std::vector<double> angles(AngleA);
  vvsincos(sines.data(), cosines.data(), angles.data(), &count);
  vDSP_vsmulD(AngleA.data(), 1, &radius, AngleA.data(), 1, vDSP_Length(count));
  vDSP_vsmulD(AngleB.data(), 1, &radius, AngleB.data(), 1, vDSP_Length(count));
  if (inverted)
    for (int i = 0; i < count; ++i) {
      AngleA[size_t(i)] = radius - AngleA[size_t(i)];
      AngleB[size_t(i)] = radius - AngleB[size_t(i)];
    }
}

void ZDrawerOpenGL::RoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::RoundRectangle", [&] {
    // A radius of 0 or less draws the plain rectangle outline.
    if (radius <= 0) {
      Rectangle(rect, colour, op);
      return;
    }
    UpdateBeforeDrawing();
    SetColor(colour);
    ZSetGLOp(op);
    glLineWidth(1.0f);
    const int p = radius;
    // Builds p points per corner from the inverted tables: A = p - p cos and B = p - p sin, the
    // distances from the corner's straight edges.
    ComputeTempSinCos(p, p, 1);
    const double l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    Vertices.clear();
    auto add = [&](double x, double y) {
      Vertices.push_back(float(x));
      Vertices.push_back(float(y));
    };
    const std::vector<double>& A = AngleA;
    const std::vector<double>& B = AngleB;
    // Runs clockwise from the top edge, with each side's two ends and p arc points per corner: 4p
    // + 8 vertices, closed by the loop. In the top-right corner the first angle gives A near 0 and
    // B near p, so the arc starts next to (r - p, t).
    add(l + p, t), add(r - p, t);
    for (int i = 0; i < p; ++i) add(r - B[size_t(i)], t + A[size_t(i)]);
    add(r, t + p), add(r, b - p);
    for (int i = 0; i < p; ++i) add(r - A[size_t(i)], b - B[size_t(i)]);
    add(r - p, b), add(l + p, b);
    for (int i = 0; i < p; ++i) add(l + B[size_t(i)], b - A[size_t(i)]);
    add(l, b - p), add(l, t + p);
    for (int i = 0; i < p; ++i) add(l + A[size_t(i)], t + B[size_t(i)]);
    glVertexPointer(2, GL_FLOAT, 0, Vertices.data());
    glDrawArrays(GL_LINE_LOOP, 0, 4 * p + 8);
  });
}

void ZDrawerOpenGL::FillRoundRectangle(ZRectT<int> rect, int radius, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::FillRoundRectangle", [&] {
    // The corners are sorted, so reversed rectangles fill the same; w and h are inclusive pixel
    // counts.
    const int x0 = std::min(rect.left, rect.right), x1 = std::max(rect.left, rect.right);
    const int y0 = std::min(rect.top, rect.bottom), y1 = std::max(rect.top, rect.bottom);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // The radius is capped so the corners leave at least one row and one column between them.
    // Example: w = 10, h = 5 and radius 8 give p = min(8, 2) = 2.
    const int p = std::min(radius, (std::min(w, h) - 1) / 2);
    if (p < 1) {
      FillRectangle(ZRectT<int>(x0, y0, x1, y1), colour, op);
      return;
    }
    // Up to radius 64, the corners are the four p-by-p quarters of a 2p-by-2p mask, built on first
    // use and cached in CornerMasks[p - 1]. An empty mask marks one not yet built.
    if (p <= 64) {
      ZAlphaMask& m = CornerMasks[p - 1];
      if (m.GetWidth() == 0 || m.GetHeight() == 0) {
        m.Create(ZVector2DT<int>(2 * p, 2 * p));
        m.Fill(0);
        m.FillRoundRectangle(ZRectT<int>(0, 0, 2 * p - 1, 2 * p - 1), p, ZAlphaOp::Set{255});
      }
      AlphaMask(ZRectT<int>(x0, y0, x0 + p - 1, y0 + p - 1), m, ZVector2DT<int>(0, 0), colour, op);
      AlphaMask(ZRectT<int>(x0, y1 - p + 1, x0 + p - 1, y1), m, ZVector2DT<int>(0, p), colour, op);
      AlphaMask(ZRectT<int>(x1 - p + 1, y0, x1, y0 + p - 1), m, ZVector2DT<int>(p, 0), colour, op);
      AlphaMask(ZRectT<int>(x1 - p + 1, y1 - p + 1, x1, y1), m, ZVector2DT<int>(p, p), colour, op);
      // Two strips fill between the corners on the top and bottom p rows, then a full-width band
      // fills the rows between them. The cap on p keeps each at least 1 pixel wide with no
      // overlap.
      FillRectangle(ZRectT<int>(x0 + p, y0, x1 - p, y0 + p - 1), colour, op);
      FillRectangle(ZRectT<int>(x0 + p, y1 - p + 1, x1 - p, y1), colour, op);
      FillRectangle(ZRectT<int>(x0, y0 + p, x1, y1 - p), colour, op);
      return;
    }
    UpdateBeforeDrawing();
    SetColor(colour);
    ZSetGLOp(op);
    ComputeTempSinCos(p, p, 1);
    // Larger radii use one unantialiased triangle strip on the pixel edges, half a unit outside
    // the corner pixel centres.
    const double X0 = x0 - 0.5, X1 = x1 + 0.5, Y0 = y0 - 0.5, Y1 = y1 + 0.5;
    Vertices.clear();
    auto add = [&](double x, double y) {
      Vertices.push_back(float(x));
      Vertices.push_back(float(y));
    };
    // The strip pairs a top and a bottom point at each x, running through the left edge, the left
    // arcs (x = X0 + A), the right arcs (x = X1 - B) and the right edge: 4p + 4 vertices.
    add(X0, Y0 + p), add(X0, Y1 - p);
    for (int i = 0; i < p; ++i) add(X0 + AngleA[size_t(i)], Y0 + AngleB[size_t(i)]), add(X0 + AngleA[size_t(i)], Y1 - AngleB[size_t(i)]);
    for (int i = 0; i < p; ++i) add(X1 - AngleB[size_t(i)], Y0 + AngleA[size_t(i)]), add(X1 - AngleB[size_t(i)], Y1 - AngleA[size_t(i)]);
    add(X1, Y0 + p), add(X1, Y1 - p);
    glVertexPointer(2, GL_FLOAT, 0, Vertices.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4 * p + 4);
  });
}

void ZDrawerOpenGL::CirclePoints(double cx, double cy, double q, std::vector<float>& out) {
  out.clear();
  auto add = [&](double x, double y) {
    out.push_back(float(x));
    out.push_back(float(y));
  };
  // A and B must come from ComputeTempSinCos(q, count, 0), giving A = q sin and B = q cos. From
  // the top, the first arc point is (cx + q sin a, cy - q cos a) with a small angle a, moving
  // right and down. That gives 4 axis points plus count points per quarter.
  const std::vector<double>& A = AngleA;
  const std::vector<double>& B = AngleB;
  const size_t count = A.size();
  add(cx, cy - q);
  for (size_t i = 0; i < count; ++i) add(cx + A[i], cy - B[i]);
  add(cx + q, cy);
  for (size_t i = 0; i < count; ++i) add(cx + B[i], cy + A[i]);
  add(cx, cy + q);
  for (size_t i = 0; i < count; ++i) add(cx - A[i], cy + B[i]);
  add(cx - q, cy);
  for (size_t i = 0; i < count; ++i) add(cx - B[i], cy - A[i]);
}

void ZDrawerOpenGL::Circle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::Circle", [&] {
    // A radius of 0 or less sets only the centre pixel.
    if (radius <= 0) {
      SetPixel(centre, colour);
      return;
    }
    UpdateBeforeDrawing();
    SetColor(colour);
    ZSetGLOp(op);
    glLineWidth(1.0f);
    // Uses radius points per quarter, giving 4 * radius + 4 vertices (16 for radius 3).
    ComputeTempSinCos(radius, radius, 0);
    CirclePoints(centre.x, centre.y, radius, Vertices);
    glVertexPointer(2, GL_FLOAT, 0, Vertices.data());
    glDrawArrays(GL_LINE_LOOP, 0, 4 * radius + 4);
  });
}

void ZDrawerOpenGL::FillCircle(ZVector2DT<int> centre, int radius, ZColor colour, ZColorOp::Enum op) {
  ZGuard("ZDrawerOpenGL::FillCircle", [&] {
    const int q = radius;
    if (q < 1) {
      SetPixel(centre, colour);
      return;
    }
    // Up to radius 64, the disc is a square mask of side 2q + 1 centred on (q, q), built on first
    // use and kept in CircleMasks[q - 1]. It is laid over the 2q + 1 pixels around the centre.
    if (q <= 64) {
      ZAlphaMask& d = CircleMasks[q - 1];
      if (d.GetWidth() == 0 || d.GetHeight() == 0) {
        d.Create(ZVector2DT<int>(2 * q + 1, 2 * q + 1));
        d.Fill(0);
        d.FillCircle(ZVector2DT<int>(q, q), q, ZAlphaOp::Set{255});
      }
      AlphaMask(ZRectT<int>(centre.x - q, centre.y - q, centre.x + q, centre.y + q), d, ZVector2DT<int>(0, 0), colour,
                op);
      return;
    }
    UpdateBeforeDrawing();
    SetColor(colour);
    ZSetGLOp(op);
    // Larger discs take their inner edge at radius q - 0.5 (positive, as q > 64 here), computed
    // around the origin so it can be scaled.
    ComputeTempSinCos(q - 0.5, q, 0);
    CirclePoints(0, 0, q - 0.5, SecondVertices);
    // Scaling the inner points by outer gives a ring at q + 0.5, a one-pixel rim. Example: q = 100
    // gives 404 points, each paired with its point on radius 100.5.
    const double outer = (q + 0.5) / (q - 0.5);
    const size_t points = size_t(4 * q + 4);
    // Holds interleaved (inner, outer) pairs for each point, plus one repeated pair that closes
    // the strip.
    Vertices.resize(2 * (2 * points + 2));
    for (size_t i = 0; i < points; ++i) {
      const double x = SecondVertices[2 * i], y = SecondVertices[2 * i + 1];
      Vertices[4 * i] = float(centre.x + x);
      Vertices[4 * i + 1] = float(centre.y + y);
      Vertices[4 * i + 2] = float(centre.x + x * outer);
      Vertices[4 * i + 3] = float(centre.y + y * outer);
    }
    // The first pair's four floats are copied to the end.
    for (size_t k = 0; k < 4; ++k) Vertices[4 * points + k] = Vertices[k];
    // A stride of four floats reads only the inner points, drawn as one convex polygon for the
    // solid body.
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), Vertices.data());
    glDrawArrays(GL_POLYGON, 0, GLsizei(points));
    Colors.resize(2 * points + 2);
    // Even (inner) vertices get the full colour and odd (outer) ones are transparent, so the rim
    // fades out across the last pixel.
    for (size_t i = 0; i < Colors.size(); ++i) Colors[i] = i % 2 ? ZDrawerOpenGLTransparent(colour) : colour;
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, Colors.data());
    // Stride 0 now reads inner and outer vertices in turn for the rim strip.
    glVertexPointer(2, GL_FLOAT, 0, Vertices.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(2 * points + 2));
    glDisableClientState(GL_COLOR_ARRAY);
  });
}
