#pragma once
// ZGraphEditor: the zoomable graph control. It shows its graphs in one
// field with two zoomers (ZoomerX below the field, ZoomerY right of it)
// that set the visible window, and keeps the coordinate mapping:
//   value: the graphs' units, one range per axis (RangeMinX ... RangeMaxX,
//          RangeMinY ... RangeMaxY, and RangeMinY2 ... RangeMaxY2 for a
//          second Y scale on the right);
//   view:  0 (range minimum) ... 1 (range maximum) on each axis, y upwards;
//          the visible window is MinX ... MaxX, MinY ... MaxY;
//   pixel: the editor's own coordinates, y downwards; Field is the plot
//          rectangle (inclusive).
// The graphs are borrowed: each leaves the list when destroyed. User-
// interface thread only; construction, AddGraph and painting allocate,
// construction throws what creating children throws.
#include <cmath>

#include "core/ZEvent.h"
#include "core/ZList.h"
#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "graphics/ZColor.h"
#include "graphics/ZRect.h"
#include "graphics/ZVector2D.h"
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraph.h"
#include "gui/graphs/ZZoomState.h"
#include "gui/values/ZTypeStorage.h"

class ZSynchronizer;
class ZZoomer;

class ZGraphEditor : public ZControlWithForwardGenerateDocCallback<ZControl> {
public:
  // Options bits.
  enum : uint32 {
    Selecting = 1u << 0,  // a rectangle-zoom drag is in progress
    Panning = 1u << 1,    // a scroll drag is in progress
    ShowZoomerX = 1u << 2,
    ShowZoomerY = 1u << 3,
    ShowXLabels = 1u << 4,
    ShowYLabels = 1u << 5,
    ShowY2Labels = 1u << 6,
    YLabelsFollowZoom = 1u << 7,
    Y2LabelsFollowZoom = 1u << 8,
    ShowXGrid = 1u << 9,
    ShowYGrid = 1u << 10,
    ShowFrame = 1u << 11,
    ShowDiagonal = 1u << 12,
    ShowAntiDiagonal = 1u << 13,
    ShowPositionText = 1u << 14,
    ShowCursorXLine = 1u << 15,
    ShowCursorYLine = 1u << 16,
  };
  static constexpr uint32 DefaultOptions = ShowZoomerX | ShowZoomerY | ShowXLabels | ShowYLabels | YLabelsFollowZoom |
                                           Y2LabelsFollowZoom | ShowXGrid | ShowYGrid | ShowFrame;

  using UnitCallbackType = ZStringT<60> (*)(ZGraphEditor* editor, double value);
  using PositionCallbackType = ZStringT<60> (*)(ZGraphEditor* editor, const ZVector2DT<double>& position);

  // Makes the corner layout and the two zoomers; what was made is deleted
  // again when a later step throws.
  ZGraphEditor(ZControl& parent, const ZStringT<60>& id);
  // Graphs still listed lose their editor and painter.
  ~ZGraphEditor() override;

  // Appends the graph (not owned); with takeRange the first graph gives
  // the value ranges of X and Y. An overlay graph gets its painter while
  // drawing is not on the GPU.
  void AddGraph(ZGraph& graph, char takeRange);
  // Invalidates the graph's overlay painter, else the editor.
  void InvalidateGraphImmediately(ZGraph& graph);
  // No zoomers, no labels, no frame (fields only).
  void MakePlain();

  // Null stores PercentsUnitNameCallback (DefaultPositionNameCallback).
  void SetXUnitCallback(UnitCallbackType callback) { XUnitCallback = callback ? callback : PercentsUnitNameCallback; }
  void SetYUnitCallback(UnitCallbackType callback) { YUnitCallback = callback ? callback : PercentsUnitNameCallback; }
  void SetY2UnitCallback(UnitCallbackType callback) {
    Y2UnitCallback = callback ? callback : PercentsUnitNameCallback;
  }
  void SetPositionCallback(PositionCallbackType callback) {
    PositionCallback = callback ? callback : DefaultPositionNameCallback;
  }
  ZStringT<60> GetXUnitText(double value) { return XUnitCallback(this, value); }
  ZStringT<60> GetYUnitText(double value) { return YUnitCallback(this, value); }
  ZStringT<60> GetY2UnitText(double value) { return Y2UnitCallback(this, value); }
  ZStringT<60> GetPositionText(const ZVector2DT<double>& position) { return PositionCallback(this, position); }
  // The position text of an editor pixel: its place in the view window
  // and value ranges, through PositionCallback.
  ZStringT<60> GetUnitTextPos(const ZVector2DT<int>& position);

  // The unit texts graphs install. Analyser editors' horizontal unit is
  // log10 of the frequency; a gain "+3.00 dB" (no sign at 0); a root gain
  // as the decibels of x²; a fraction as percent; milliseconds as the time
  // axes' labels; loudness "-23.00 LU".
  static ZStringT<60> PercentsUnitNameCallback(ZGraphEditor* editor, double x);
  static ZStringT<60> NumberUnitNameCallback(ZGraphEditor* editor, double x);
  static ZStringT<60> VolumeUnitNameCallback(ZGraphEditor* editor, double x);
  static ZStringT<60> TimeMSUnitNameCallback(ZGraphEditor* editor, double milliseconds);
  static ZStringT<60> GainUnitNameCallback(ZGraphEditor* editor, double x);
  static ZStringT<60> LogFrequencyUnitNameCallback(ZGraphEditor* editor, double x);
  static ZStringT<60> VolumeLUUnitNameCallback(ZGraphEditor* editor, double x);
  // The X text, a line feed, the Y text.
  static ZStringT<60> DefaultPositionNameCallback(ZGraphEditor* editor, const ZVector2DT<double>& position);
  // Frequency, note with cents and the vertical unit text, one per line.
  static ZStringT<60> LogFrequencyWithNotePositionNameCallback(ZGraphEditor* editor,
                                                               const ZVector2DT<double>& position);

  // --- View and zoom
  // Binds the view window and the zoomers' locks to state, which must
  // outlive the editor, then initialises the control.
  void SetZoomState(ZZoomState& state);
  // At a pixel point; axes bit 0 X, bit 1 Y. Over a label area only that
  // axis zooms, whatever axes and the zoomers say.
  void ZoomIn(ZVector2DT<int> point, int axes);
  void ZoomOut(ZVector2DT<int> point, int axes);
  // The nearest grid line painted last (view units); v while none.
  double SnapToGridX(double v) { return SnapToGrid(XGridValues, XGridPrepared, v); }
  double SnapToGridY(double v) { return SnapToGrid(YGridValues, YGridPrepared, v); }
  // The zoomers changed: reads them back.
  void OnZoom(ZOnNotifyParams& params);
  // The view window from the zoomers, then Actualise and every graph's
  // Zoomed once more.
  void ReadZoomersBack();

  // Margins of the field inside the client area.
  void CalculateSpaces(int& left, int& top, int& right, int& bottom);
  // Field, FieldFrame and OverlayRect from the client area, the zoomers
  // from the view window, every graph told (Zoomed), painters placed.
  void ActualiseState();

  // The mappings between pixels, view and values (a field of no width or
  // height counts as one pixel).
  double PixelToViewX(double px) const { return MinX.Get() + (MaxX.Get() - MinX.Get()) * (px - Field.left) / FieldW(); }
  double PixelToViewY(double py) const {
    return MinY.Get() + (MaxY.Get() - MinY.Get()) * (Field.bottom - py) / FieldH();
  }
  double ViewToPixelX(double vx) const { return Field.left + (vx - MinX.Get()) * FieldW() / ViewW(MinX, MaxX); }
  double ViewToPixelY(double vy) const { return Field.bottom + (MinY.Get() - vy) * FieldH() / ViewW(MinY, MaxY); }
  double ViewToValueX(double vx) const { return RangeMinX + (RangeMaxX - RangeMinX) * vx; }
  double ViewToValueY(double vy) const { return RangeMinY + (RangeMaxY - RangeMinY) * vy; }
  double ViewToValueY2(double vy) const { return RangeMinY2 + (RangeMaxY2 - RangeMinY2) * vy; }

  // --- Painting helpers for graphs (user-interface thread, inside Paint;
  // they allocate text layouts and never throw).
  // Asks for text to be shown at the cursor once every graph has painted;
  // colour alpha 0 means the default colour. The last call of a paint wins.
  void PaintCursorText(ZDrawer& drawer, ZStringT<60>& text, ZColor colour);
  // Paints a text box now, kept inside the field. position.x 2147483647
  // means next to the cursor; colour alpha 0 means the default colour.
  void PaintCursorTextImmediately(ZDrawer& drawer, ZStringT<60>& text, ZColor colour,
                                  const ZVector2DT<int>& position);
  // A shadowed box with the text written into it, top-left and wrapped.
  void PaintText(ZDrawer& drawer, ZStringT<60>& text, ZColor colour, ZColor shadow, ZFont& font, ZRectT<int> box);
  // A box of size next to point (moved by 20 standard units when the
  // offsets are set), flipped to the other side of point so as not to
  // leave the field.
  ZRectT<int> GetRectInField(const ZVector2DT<int>& point, const ZVector2DT<int>& size, char offsetX, char offsetY);
  // Full brightness of the same hue for a dark colour, white for black,
  // black for a bright one; alpha is kept.
  static ZColor GetContrastColor(ZColor colour);

  // --- Control
  void GetMinimalClientAreaSize(int& width, int& height) override;
  ZSet<char> DetectResizability() override { return ZSet<char>(char(3)); }
  void InitializeControl() override;
  // Frame, axes, grid, diagonals, the graphs (last added first, those on
  // top in a second pass, overlay graphs through their painters), cursor
  // lines, the text at the cursor and the zoom selection. Nothing at all
  // for a field narrower or lower than one pixel. A moved client area
  // first lays the field out. A ZException while the axes are drawn is
  // swallowed; painting goes on with the graphs.
  void Paint(ZDrawer& drawer) override;
  void Actualise() override;
  bool HasHelpInfo() const override { return true; }
  // The editor's and its visible graphs' help, each graph a section.
  void GetHelpInfo(ZXmlItem& item) override;
  // The base's preparation, then every graph's.
  void PrepareGenerateDoc() override;
  // The graphs document themselves one section level down (not in the
  // reduced mode), then OnForwardGenerateDoc runs.
  void ForwardGenerateDoc(ZDocumentationContext& context) override;
  // Zoom and scroll gestures, then the graphs, the wheel and the arrow
  // keys; the rest goes to ZControl. A graph's ZException passes on.
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> point, ZCursor** cursor) override;
  // Each graph in a sub-item "graph0", "graph1" ... by its index.
  bool SaveState(ZXmlItem& item) override;
  // A missing sub-item leaves its graph unchanged.
  void LoadState(ZXmlItem& item) override;

  ZListT<ZGraph, ZItemType::Borrowed, 0, 0> Graphs;
  ZRectT<int> Field = EmptyRect();
  ZRectT<int> FieldFrame = EmptyRect();
  ZRectT<int> OverlayRect = EmptyRect();
  ZTypeStorage<double, double> MinX{0.0, 0}, MaxX{1.0, 0}, MinY{0.0, 0}, MaxY{1.0, 0};
  UnitCallbackType XUnitCallback = PercentsUnitNameCallback;
  UnitCallbackType YUnitCallback = PercentsUnitNameCallback;
  UnitCallbackType Y2UnitCallback = PercentsUnitNameCallback;
  PositionCallbackType PositionCallback = DefaultPositionNameCallback;
  ZZoomer* ZoomerX = nullptr;
  ZZoomer* ZoomerY = nullptr;
  ZListT<double, ZItemType::Value, 1, 0> XGridValues, YGridValues;
  bool XGridPrepared = false, YGridPrepared = false;
  double Selection[4] = {0, 0, 0, 0};
  ZEvent<ZOnNotifyParams, ZHandlerNoAdditionals> OnPaint;
  uint32 Options = DefaultOptions;
  double RangeMinX = 0, RangeMaxX = 1;
  double RangeMinY = 0, RangeMaxY = 1;
  double RangeMinY2 = 0, RangeMaxY2 = 1;
  ZVector2DT<int> CursorPos;
  ZAxisRenderer* XAxisRenderer = nullptr;
  ZAxisRenderer* YAxisRenderer = nullptr;
  ZAxisRenderer* Y2AxisRenderer = nullptr;
  ZAxisRenderer* XGraphAxisRenderer = nullptr;
  ZAxisRenderer* YGraphAxisRenderer = nullptr;
  ZAxisRenderer* Y2GraphAxisRenderer = nullptr;
  ZSynchronizer* AxisLock = nullptr;
  int XLabelSpacing = 60;
  int YLabelSpacing = 30;
  int XGridSubdivision = 4;
  int YGridSubdivision = 4;
  ZColor UnitsColor = ZColor(0, 0, 0, 0);
  ZColor GridColor = ZColor(0, 0, 0, 0);
  ZStringT<60> CursorText;
  ZColor CursorTextColor = ZColor(255, 255, 255, 255);
  ZVector2DT<int> CursorTextPos;

private:
  double FieldW() const { return Field.right == Field.left ? 1.0 : double(Field.right) - Field.left; }
  double FieldH() const { return Field.bottom == Field.top ? 1.0 : double(Field.bottom) - Field.top; }
  static double ViewW(const ZTypeStorage<double, double>& min, const ZTypeStorage<double, double>& max) {
    const double w = max.Get() - min.Get();
    return w == 0 ? 1.0 : w;
  }
  static double SnapToGrid(ZListT<double, ZItemType::Value, 1, 0>& values, bool& prepared, double v);
  // One mouse move of a scroll drag.
  void ScrollDragStep(ZVector2DT<int> p);
  bool InsideField(ZVector2DT<int> p) const {
    return Field.left <= p.x && p.x <= Field.right && Field.top <= p.y && p.y <= Field.bottom;
  }
  // Painting steps.
  struct PaintColours;
  void PaintAxes(ZDrawer& drawer, const PaintColours& colours, ZFont* font, int sx, int sy);
  void PaintRendererAxis(ZDrawer& drawer, const PaintColours& colours, ZAxisRenderer::Result& result, int axis);
  void PaintSimpleAxisX(ZDrawer& drawer, const PaintColours& colours, ZFont* font, int sx, int sy);
  void PaintSimpleAxisY(ZDrawer& drawer, const PaintColours& colours, ZFont* font, int sx, int sy, bool second);
  void Zoom(ZVector2DT<int> point, int axes, bool in);
  // Client area the field was last laid out for.
  ZRectT<int> LaidOutClient = EmptyRect();
};
