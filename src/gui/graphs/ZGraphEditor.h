#pragma once
// ZGraphEditor: the zoomable graph control; the data its graphs read and
// the settings its owners make. It paints its shown graphs in list order
// over its background, each into the plot field, which follows the
// control's size. Zooming, mouse handling and the axes' drawing are not
// here yet. User-interface thread only; AddGraph and the callbacks
// allocate, painting may (the graphs' point buffers).
#include <cmath>
#include <functional>

#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"

#include "core/ZList.h"
#include "graphics/ZColor.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/ZControl.h"
#include "gui/graphs/ZGraph.h"
#include "gui/graphs/ZZoomState.h"

class ZGraphEditor : public ZControl {
public:
  // Option bits.
  enum : uint32 {
    SecondYAxisShown = 0x01,
    SecondYAxisFollowsZoom = 0x02,
    CursorPositionText = 0x04,
    CursorVerticalLine = 0x08,
    CursorHorizontalLine = 0x10,
    Interactive = 0x20,  // zoomers and the decorations that invite editing
  };
  using PositionCallback = std::function<ZStringT<60>(double x, double y)>;
  using UnitCallback = std::function<ZStringT<60>(double value)>;

  ZGraphEditor() = default;
  ZGraphEditor(ZControl& parent, const ZStringT<60>& id) : ZControl(parent, id) {}
  ~ZGraphEditor() override = default;
  ZGraphEditor(const ZGraphEditor&) = delete;
  ZGraphEditor& operator=(const ZGraphEditor&) = delete;

  // Appends the graph (not owned) and becomes its owner; with setRange the
  // first graph also gives the editor its X and Y range. The graph is told
  // the current field (Zoomed).
  void AddGraph(ZGraph& graph, bool setRange) {
    graph.Owner = this;
    Graphs.Add(&graph);
    if (setRange && Graphs.GetCount() == 1) graph.GetRange(MinX, MaxX, MinY, MaxY);
    graph.Zoomed(*this);
  }

  // The background, then every shown graph's Paint in list order. A size
  // change first lays the field out again.
  void Paint(ZDrawer& drawer) override;
  // Repaints the graph's rectangle (the field unless the graph names a
  // smaller one) now: the request goes to the window system at once
  // instead of waiting for the next pass. Every graph over that rectangle
  // is painted again, so layers stay in order.
  void InvalidateGraphImmediately(ZGraph& graph);
  // The field and clips from the control's size: the whole client area
  // while no axis takes room. Graphs are told (Zoomed) when it moved.
  void LayoutField();

  void SetPositionCallback(PositionCallback callback) { PositionText = std::move(callback); }
  void SetXUnitCallback(UnitCallback callback) { XUnitText = std::move(callback); }
  void SetYUnitCallback(UnitCallback callback) { YUnitText = std::move(callback); }
  void SetY2UnitCallback(UnitCallback callback) { Y2UnitText = std::move(callback); }

  // Unit texts through the callbacks; empty without one.
  ZStringT<60> GetXUnitText(double value) const { return XUnitText ? XUnitText(value) : ZStringT<60>(); }
  ZStringT<60> GetYUnitText(double value) const { return YUnitText ? YUnitText(value) : ZStringT<60>(); }
  ZStringT<60> GetY2UnitText(double value) const { return Y2UnitText ? Y2UnitText(value) : ZStringT<60>(); }
  ZStringT<60> GetPositionText(double x, double y) const {
    return PositionText ? PositionText(x, y) : ZStringT<60>();
  }

  // Unit texts of analyser editors, whose horizontal unit is log10 of the
  // frequency: the frequency of 10^x; a gain "+3.00 dB" (no sign at 0).
  static ZStringT<60> LogFrequencyUnitNameCallback(ZGraphEditor& editor, double x) {
    (void)editor;
    return ZFREQUENCYTOSTRING(std::pow(10.0, x));
  }
  static ZStringT<60> GainUnitNameCallback(ZGraphEditor& editor, double x) {
    (void)editor;
    return ZStringFormatter("{+0.2} dB").arg(x).GetString();
  }
  // Plain axes: x with 2 decimals; a root gain as the decibels of x²; a
  // fraction as percent; milliseconds as the time axes' labels.
  static ZStringT<60> NumberUnitNameCallback(ZGraphEditor& editor, double x);
  static ZStringT<60> VolumeUnitNameCallback(ZGraphEditor& editor, double x);
  static ZStringT<60> PercentsUnitNameCallback(ZGraphEditor& editor, double x);
  static ZStringT<60> TimeMSUnitNameCallback(ZGraphEditor& editor, double milliseconds);
  // The cursor text of analyser editors: frequency, note with cents and the
  // vertical unit text, one per line.
  static ZStringT<60> LogFrequencyWithNotePositionNameCallback(ZGraphEditor& editor, ZVector2DT<double> position) {
    const double hertz = std::pow(10.0, position.x);
    ZStringT<60> text = ZFREQUENCYTOSTRING(hertz);
    text << ZStringT<60>("\n") << ZFREQUENCYTOSTRINGASNOTEWITHCENTS(hertz) << ZStringT<60>("\n")
         << editor.GetYUnitText(position.y);
    return text;
  }

  // Hides the zoomers and the interactive decorations.
  void MakePlain() {
    ZoomersShown = false;
    Options &= ~uint32(Interactive);
  }
  // Both zoomers read and write the zoom state (not owned).
  void SetZoomState(ZZoomState& state) { Zoom = &state; }

  // Paints text at the cursor-text position; the control draws it (nothing
  // until the control exists).
  virtual void PaintCursorText(ZDrawer& drawer, const ZStringT<60>& text, ZColor colour) {
    (void)drawer;
    (void)text;
    (void)colour;
  }

  // Tells every graph the zoom or size changed.
  void NotifyZoomed() {
    for (int i = 0; i < Graphs.GetCount(); ++i) Graphs[i]->Zoomed(*this);
  }

  ZListT<ZGraph, ZItemType::Borrowed, 0, 0> Graphs;

  // Data ranges of the axes.
  double MinX = 0, MaxX = 1;
  double MinY = 0, MaxY = 1;
  double MinY2 = 0, MaxY2 = 1;
  // Axis renderers (not owned; null: no axis).
  ZAxisRenderer* XAxis = nullptr;
  ZAxisRenderer* YAxis = nullptr;
  ZAxisRenderer* Y2Axis = nullptr;
  ZColor AxisColor;
  ZColor GridColor;
  uint32 Options = Interactive;
  bool ZoomersShown = true;
  ZZoomState* Zoom = nullptr;

  // Geometry, in the editor's pixels: its position, its client rectangle
  // and the plot field the graphs paint into (inclusive edges).
  ZVector2DT<int> Position;
  ZRectT<int> Client = EmptyRect();
  ZRectT<int> Field;
  // Where graphs may paint (the field, or the field with the axes).
  ZRectT<int> GraphClip;
  ZRectT<int> GraphClipWithAxes;
  ZVector2DT<int> CursorTextPosition;
  // The visible part of each axis as fractions of its range.
  double ZoomStartX = 0, ZoomEndX = 1;
  double ZoomStartY = 0, ZoomEndY = 1;

  PositionCallback PositionText;
  UnitCallback XUnitText;
  UnitCallback YUnitText;
  UnitCallback Y2UnitText;
};
