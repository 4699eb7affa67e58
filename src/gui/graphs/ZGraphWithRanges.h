#pragma once
// ZGraphWithRanges: the pixel transform of a graph with data ranges.
// Base provides its ranges through ReadRanges; Actualise (run by Zoomed)
// copies them and maps them onto the editor's field, following the
// editor's zoom on the axes whose graph flag asks for it:
//   pixel x = (X + OffsetX) * ScaleX + Left
//   pixel y = (Y + OffsetY) * ScaleY + Bottom   (ScaleY < 0: y grows down)
// User-interface thread; nothing allocates or throws.
#include "gui/graphs/ZGraph.h"
#include "gui/graphs/ZGraphEditor.h"

// A graph with data ranges of its own, 0 ... 1 on both axes by default.
class ZGraphWithRangesBase : public ZGraph {
public:
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override {
    minX = MinX;
    maxX = MaxX;
    minY = MinY;
    maxY = MaxY;
  }
  // The ranges the pixel transform maps (not virtual: read while mapping).
  void ReadRanges(double& minX, double& maxX, double& minY, double& maxY) const {
    minX = MinX;
    maxX = MaxX;
    minY = MinY;
    maxY = MaxY;
  }

  double MinX = 0;
  double MaxX = 1;
  double MinY = 0;
  double MaxY = 1;
};

template <class Base>
class ZGraphWithRanges : public Base {
public:
  using Base::Base;

  void Zoomed(ZGraphEditor& editor) override { Actualise(editor); }

  void Actualise(ZGraphEditor& editor) {
    this->ReadRanges(ActualMinX, ActualMaxX, ActualMinY, ActualMaxY);
    const ZRectT<int>& field = editor.Field;
    Axis(ActualMinX, ActualMaxX, (this->GraphFlags & ZGraph::FollowZoomX) != 0, editor.MinX.Get(),
         editor.MaxX.Get(), field.left, field.right - field.left, OffsetX, ScaleX, InverseScaleX, Left);
    Axis(ActualMinY, ActualMaxY, (this->GraphFlags & ZGraph::FollowZoomY) != 0, editor.MinY.Get(),
         editor.MaxY.Get(), field.bottom, field.top - field.bottom, OffsetY, ScaleY, InverseScaleY, Bottom);
    const double spanX = ActualMaxX - ActualMinX;
    const double spanY = ActualMaxY - ActualMinY;
    InverseRangeX = spanX != 0 ? 1 / spanX : 0;
    InverseRangeY = spanY != 0 ? 1 / spanY : 0;
  }

  // Both ranges at least 1e-10 wide (and finite): only then do the pixel
  // mapping and its inverse mean anything.
  bool HasUsableRanges() const {
    const double w = ActualMaxX - ActualMinX, h = ActualMaxY - ActualMinY;
    return w >= 1e-10 && h >= 1e-10 && w <= 1.7e308 && h <= 1.7e308;
  }

  double XToPixel(double x) const { return (x + OffsetX) * ScaleX + Left; }
  double YToPixel(double y) const { return (y + OffsetY) * ScaleY + Bottom; }
  double PixelToX(double px) const { return (px - Left) * InverseScaleX - OffsetX; }
  double PixelToY(double py) const { return (py - Bottom) * InverseScaleY - OffsetY; }

  double OffsetX = 0, ScaleX = 1, InverseScaleX = 1, Left = 0;
  double OffsetY = 0, ScaleY = -1, InverseScaleY = -1, Bottom = 0;
  double InverseRangeX = 1, InverseRangeY = 1;
  double ActualMinX = 0, ActualMaxX = 1, ActualMinY = 0, ActualMaxY = 1;

private:
  // A zero divisor (an empty span, a zoom range of zero, a field one pixel
  // across) gives scale and inverse scale 0: every value then maps to the
  // field's left or bottom edge, never to an infinity.
  static void Axis(double min, double max, bool followZoom, double zoomStart, double zoomEnd, int origin,
                   int pixelSpan, double& offset, double& scale, double& inverseScale, double& originOut) {
    const double span = max - min;
    double start = min;
    double endFraction = 1;
    if (followZoom) {
      start = min + span * zoomStart;
      endFraction = zoomEnd;
    }
    const double visible = (min - start) + span * endFraction;
    offset = -start;
    originOut = origin;
    scale = visible != 0 ? pixelSpan / visible : 0;
    inverseScale = pixelSpan != 0 ? visible / pixelSpan : 0;
  }
};
