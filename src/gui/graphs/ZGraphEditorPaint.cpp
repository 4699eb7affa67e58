// Painting of the graph editor: frame, axes with labels and grid, the
// diagonals, the graphs, the cursor decorations and the zoom selection.
#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "core/ZLock.h"
#include "core/ZStringFormatter.h"
#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/style/ZStyle.h"

namespace {

// One evenly spaced label of a simple axis. Percent labels take one number
// of decimals for the whole axis, enough for its step (the percent text
// alone writes zero with two and the rest with one).
ZStringT<60> ZSimpleAxisText(ZGraphEditor::UnitCallbackType callback, ZGraphEditor* editor, double value,
                             double step) {
  // Labels from other callbacks are used as they come. Just the percent callback is replaced,
  // because it sees a single value and not the step between labels.
  if (callback != &ZGraphEditor::PercentsUnitNameCallback) return callback(editor, value);
  const double percents = std::fabs(step) * 100;
  int decimals = 1;
  // A step of 0.0025 is 0.25 percent, its logarithm rounds down to -1, and two decimals result. A
  // step of 10 percent would give 0 and is raised to 1. The upper limit of 6 matches the number of
  // patterns.
  if (percents > 0 && std::isfinite(percents)) decimals = std::clamp(1 - int(std::floor(std::log10(percents))), 1, 6);
  const char patterns[6][8] = {"{0.1}%", "{0.2}%", "{0.3}%", "{0.4}%", "{0.5}%", "{0.6}%"};
  // No negative zero.
  const double shown = std::fabs(value) * 100 < 0.5 * std::pow(10.0, -decimals) ? 0.0 : value * 100;
  return ZStringFormatter(patterns[decimals - 1]).arg(shown);
}

constexpr ZColorOp::Enum GraphBlend = ZColorOp::AlphaBlend;

// Labels and grids are sized by the style; a spacing below one pixel
// would leave no room for any label.
int GraphSpacing(int v) { return v < 1 ? 1 : v; }

ZColor GraphWithAlpha(ZColor c, int alpha) {
  c.A = uint8(std::clamp(alpha, 0, 255));
  return c;
}

ZRectT<int> GraphBoxShrunk(const ZRectT<int>& r, int by) {
  return ZRectT<int>(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

// Converting a double beyond the integer range is undefined, and a strong zoom can push pixel
// positions that far. NaN becomes 0, the rest is limited to 9e18 either way, which fits int64, and
// then to int. Fractions are cut towards zero, so 12.9 gives 12.
int GraphTruncated(double v) {
  if (!(v == v)) return 0;
  return ZClampToInt(int64(std::fmax(-9e18, std::fmin(9e18, v))));
}

}  // namespace

// Worked out once in Paint and handed to the axis methods, so that labels, frame and grid agree
// within one paint.
struct ZGraphEditor::PaintColours {
  ZColor Units;
  ZColor Grid;
  ZColor FineGrid;
};

// Gives white for black, black for a colour with a channel of 128 or more, and otherwise the same
// hue at full brightness: (50, 100, 25) is scaled by 255/100 to (127, 255, 63). Alpha is kept.
ZColor ZGraphEditor::GetContrastColor(ZColor c) {
  const int m = std::max({int(c.R), int(c.G), int(c.B)});
  if (m == 0) return ZColor(255, 255, 255, c.A);
  if (m >= 128) return ZColor(0, 0, 0, c.A);
  return ZColor(uint8(c.R * 255 / m), uint8(c.G * 255 / m), uint8(c.B * 255 / m), c.A);
}

void ZGraphEditor::Paint(ZDrawer& drawer) {
  // The layout is renewed when the client rectangle has changed since it was last computed. This
  // must happen before Field is read below.
  if (ClientRect.left != LaidOutClient.left || ClientRect.top != LaidOutClient.top ||
      ClientRect.right != LaidOutClient.right || ClientRect.bottom != LaidOutClient.bottom)
    ActualiseState();
  const int L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  if (R < L || B < T) return;
  OnPaint.ExecuteImmediately(ZOnNotifyParams(this));

  ZFont* font = drawer.GetFont(ZStdFont::Small);
  PaintColours colours;
  const ZColor shape = GetColor(ZStdColor::Shape);
  // An alpha of 0 means that no colour was set, and the style's shape colour is used. Adding 1
  // before dividing by 256 makes a full alpha neutral: 255 with a metric of 100 gives 100, while
  // 127 gives 50.
  colours.Units = UnitsColor.A != 0
                      ? UnitsColor
                      : GraphWithAlpha(shape, (shape.A + 1) * drawer.GetMetrics(ZStyleMetrics::GraphUnitsAlpha) / 256);
  if (GridColor.A != 0) {
    colours.Grid = GridColor;
    // A grid colour set by the user gets fine lines of half its alpha, so 255 becomes 128.
    colours.FineGrid = GraphWithAlpha(GridColor, (GridColor.A + 1) / 2);
  } else {
    const ZColor contrast = GetContrastColor(shape);
    colours.Grid = GraphWithAlpha(contrast, (shape.A + 1) * drawer.GetMetrics(ZStyleMetrics::GraphGridAlpha) / 256);
    colours.FineGrid =
        GraphWithAlpha(contrast, (shape.A + 1) * drawer.GetMetrics(ZStyleMetrics::GraphGridSmallAlpha) / 256);
  }
  ZStyle* style = GetWindowStyle();
  // GraphSpacing keeps both at 1 or more, which the simple axes rely on, since they divide by
  // them.
  const int sx = GraphSpacing(style ? style->ConvertStandardX(XLabelSpacing) : XLabelSpacing);
  const int sy = GraphSpacing(style ? style->ConvertStandardY(YLabelSpacing) : YLabelSpacing);
  // Upper case is switched off while axis labels are drawn and restored after the diagonals. Code
  // added in between must not return early, or the setting stays off.
  const bool upperCase = UpperCaseAllowed;
  UpperCaseAllowed = false;

  if (Options & ShowFrame) {
    ZLineParams line;
    line.Color = colours.Units;
    line.Op = GraphBlend;
    drawer.Line(ZVector2DT<int>(L, B), ZVector2DT<int>(R, B), line);
    drawer.Line(ZVector2DT<int>(L, T), ZVector2DT<int>(L, B), line);
  }
  // PaintRendererAxis fills these lists again while drawing its grid. Axes painted the simple way
  // leave them empty.
  XGridValues.Clear(1, 0);
  YGridValues.Clear(1, 0);
  XGridPrepared = YGridPrepared = false;

  // The lock is taken inside the guarded block, so it is released when the block is left. If
  // painting the axes fails, the diagonals are skipped but the graphs are still painted.
  const bool axesPainted = ZGuard("ZGraphEditor::Paint axes", [&] {
    ZLockerT<1> locker(AxisLock, true, 1);
    PaintAxes(drawer, colours, font, sx, sy);
  });
  if (axesPainted) {
    const auto diagonal = [&](double x1, double y1, double x2, double y2) {
      // The clip ends with the lambda, so it does not affect what is painted afterwards. It is
      // needed because the end points can lie far outside the field when zoomed in.
      ZClipRect clip(drawer, Field, 1);
      if (clip.Empty) return;
      ZLineParams line;
      line.Color = colours.Grid;
      line.Op = GraphBlend;
      drawer.Line(ZVector2DT<int>(GraphTruncated(ViewToPixelX(x1)), GraphTruncated(ViewToPixelY(y1))),
                  ZVector2DT<int>(GraphTruncated(ViewToPixelX(x2)), GraphTruncated(ViewToPixelY(y2))), line);
    };
    if (Options & ShowDiagonal) diagonal(RangeMinX, RangeMinY, RangeMaxX, RangeMaxY);
    if (Options & ShowAntiDiagonal) diagonal(RangeMinX, RangeMaxY, RangeMaxX, RangeMinY);
  }
  UpperCaseAllowed = upperCase;

  // Cleared before the graphs are painted, because they can leave a text here through
  // PaintCursorText. It is drawn further down, above the graphs.
  CursorText = ZStringT<60>();
  CursorPos = GetLocalCursorPos();
  // The first graph added is painted last and lies on top; graphs with a
  // painter are painted by it.
  bool anyOnTop = false;
  for (int i = Graphs.GetCount() - 1; i >= 0; --i) {
    ZGraph& graph = *Graphs[i];
    // Graphs marked OnTop are held back for a second pass in the same order, so they cover the
    // others wherever they stand in the list.
    if (graph.GraphFlags & ZGraph::OnTop) {
      anyOnTop = true;
      continue;
    }
    if (graph.IsVisible() && !graph.OverlayPainter) graph.Paint(*this, drawer);
  }
  if (anyOnTop) {
    for (int i = Graphs.GetCount() - 1; i >= 0; --i) {
      ZGraph& graph = *Graphs[i];
      if ((graph.GraphFlags & ZGraph::OnTop) && graph.IsVisible() && !graph.OverlayPainter)
        graph.Paint(*this, drawer);
    }
  }

  const bool cursorInside = InsideField(CursorPos);
  if ((Options & (ShowCursorXLine | ShowCursorYLine)) && cursorInside) {
    ZColor c = drawer.GetColor(ZStdColor::Shape);
    // A full alpha of 255 becomes 80, so the graphs stay visible under the cursor lines.
    c.A = uint8((c.A + 1) * 80 / 256);
    // Rectangles include their right and bottom edges, so equal coordinates draw a line one pixel
    // thick. The Y line marks a Y value and therefore runs horizontally.
    if (Options & ShowCursorYLine)
      drawer.FillRectangle(ZRectT<int>(std::min(L, R), CursorPos.y, std::max(L, R), CursorPos.y), c, GraphBlend);
    if (Options & ShowCursorXLine)
      drawer.FillRectangle(ZRectT<int>(CursorPos.x, std::min(T, B), CursorPos.x, std::max(T, B)), c, GraphBlend);
  }
  // A text left by a graph takes precedence over the position text, so the two are not drawn over
  // each other.
  if (CursorText.GetLength() > 0) {
    ZStringT<60> text = CursorText;
    PaintCursorTextImmediately(drawer, text, CursorTextColor, CursorTextPos);
  } else if ((Options & ShowPositionText) && cursorInside) {
    // Pixels are first turned into view coordinates and those into values on the axes, which is
    // what the position callback expects.
    const ZVector2DT<double> value(ViewToValueX(PixelToViewX(CursorPos.x)), ViewToValueY(PixelToViewY(CursorPos.y)));
    ZStringT<60> text = PositionCallback(this, value);
    // Alpha 0 asks for a colour that contrasts with the style, and the largest int as position
    // means next to the cursor.
    PaintCursorTextImmediately(drawer, text, ZColor(0, 0, 0, 0), ZVector2DT<int>(2147483647, 2147483647));
  }
  if (Options & Selecting) {
    // Limits the value before rounding, as llround has no defined result outside its range.
    // Infinite and NaN corners are sorted out below.
    const auto px = [](double v) { return ZClampToInt(int64(std::llround(std::fmax(-9e18, std::fmin(9e18, v))))); };
    const double x1 = ViewToPixelX(Selection[0]), y1 = ViewToPixelY(Selection[1]);
    const double x2 = ViewToPixelX(Selection[2]), y2 = ViewToPixelY(Selection[3]);
    if (std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))
      drawer.DrawSelection(ZRectT<int>(px(x1), px(y1), px(x2), px(y2)), ZStdColor::Blue);
  }
}

// Handles the axes one after another in the same way: a renderer supplied for the graph goes
// before the editor's own, and without one, or when Process returns false, the simple axis is
// drawn. Paint calls this while holding AxisLock.
void ZGraphEditor::PaintAxes(ZDrawer& drawer, const PaintColours& colours, ZFont* font, int sx, int sy) {
  const int L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  const ZRectT<int> client = ClientRect;
  ZAxisRenderer::Params params;
  params.Gap = 4;

  // X axis.
  ZAxisRenderer* renderer = XGraphAxisRenderer ? XGraphAxisRenderer : XAxisRenderer;
  bool done = false;
  if (renderer) {
    ZAxisRenderer::Result result;
    params.Measure = (Options & ShowXLabels) ? 1 : 0;
    // B is the last row of the field, so the label area starts at B + 1.
    if (renderer->Process(drawer, ZRectT<int>(L, B + 1, R, client.bottom), ZOrientation::Horizontal, result, params,
                          MinX.Get(), MaxX.Get(), ZStdFont::Small)) {
      // Set before the clip is tested: an axis whose clip is empty counts as done and does not
      // fall back to the simple one.
      done = true;
      // The clip spans field and label band together, because the grid lines and the labels are
      // painted in one go.
      ZClipRect clip(drawer, ZRectT<int>(L, T, R, client.bottom), 1);
      if (!clip.Empty) PaintRendererAxis(drawer, colours, result, 0);
    }
  }
  if (!done) PaintSimpleAxisX(drawer, colours, font, sx, sy);

  // Y axis.
  renderer = YGraphAxisRenderer ? YGraphAxisRenderer : YAxisRenderer;
  // Without this option the labels keep describing the full range 0 to 1, whatever part of it the
  // view shows.
  const bool yFollow = (Options & YLabelsFollowZoom) != 0;
  done = false;
  if (renderer) {
    ZAxisRenderer::Result result;
    params.Measure = (Options & ShowYLabels) ? 1 : 0;
    if (renderer->Process(drawer, ZRectT<int>(client.left, T, L - 4, B), ZOrientation::Vertical, result, params,
                          yFollow ? MinY.Get() : 0.0, yFollow ? MaxY.Get() : 1.0, ZStdFont::Small)) {
      done = true;
      ZClipRect clip(drawer, ZRectT<int>(client.left, T, R, B), 1);
      if (!clip.Empty) PaintRendererAxis(drawer, colours, result, 1);
    }
  }
  if (!done) PaintSimpleAxisY(drawer, colours, font, sx, sy, false);

  // Second Y axis: labels only.
  renderer = Y2GraphAxisRenderer ? Y2GraphAxisRenderer : Y2AxisRenderer;
  const bool y2Follow = (Options & Y2LabelsFollowZoom) != 0;
  done = false;
  if (renderer) {
    ZAxisRenderer::Result result;
    params.Measure = 1;
    if (renderer->Process(drawer, ZRectT<int>(R + 4, T, client.right, B), ZOrientation::Vertical, result, params,
                          y2Follow ? MinY.Get() : 0.0, y2Follow ? MaxY.Get() : 1.0, ZStdFont::Enum(-1))) {
      done = true;
      // No part of the field beyond its right edge is needed here, as the second axis draws no
      // grid.
      ZClipRect clip(drawer, ZRectT<int>(R, T, client.right, B), 1);
      if (!clip.Empty) PaintRendererAxis(drawer, colours, result, 2);
    }
  }
  // The option is tested just for the simple axis. A renderer for the second axis paints its
  // labels regardless of it.
  if (!done && (Options & ShowY2Labels)) PaintSimpleAxisY(drawer, colours, font, sx, sy, true);
}

// axis 0 X, 1 Y, 2 the second Y (every label, no grid).
void ZGraphEditor::PaintRendererAxis(ZDrawer& drawer, const PaintColours& colours, ZAxisRenderer::Result& result,
                                     int axis) {
  const int L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  const int count = result.Items.GetCount();
  const bool labels = axis == 2 || (Options & (axis == 0 ? ShowXLabels : ShowYLabels));
  if (labels) {
    // Labels of the left axis are pushed right, towards the field, and those of the second axis
    // left, also towards the field. The X axis passes no alignment at all.
    const uint8 alignment = axis == 1 ? uint8(ZAlignment::Right) : uint8(ZAlignment::Left);
    for (int i = 0; i < count; ++i) {
      ZAxisRenderer::Item& item = result.Items[i];
      // The item shares its content with the renderer's list: copy it
      // before colouring it.
      ZContentData& data = item.Content.GetData();
      data.TextColor = ZStdColor::Enum(-1);
      data.ImageColor = ZStdColor::Enum(-1);
      data.Color = colours.Units;
      if (axis == 2) data.Font = ZStdFont::Small;
      item.Content.Paint(drawer, item.Box, axis == 0 ? nullptr : &alignment, 255);
    }
  }
  if (axis == 2 || !(Options & (axis == 0 ? ShowXGrid : ShowYGrid))) return;
  auto& values = axis == 0 ? XGridValues : YGridValues;
  const int subdivision = axis == 0 ? XGridSubdivision : YGridSubdivision;
  const auto line = [&](int at, ZColor c) {
    if (axis == 0)
      drawer.FillRectangle(ZRectT<int>(at, std::min(T, B), at, std::max(T, B)), c, GraphBlend);
    else
      drawer.FillRectangle(ZRectT<int>(std::min(L, R), at, std::max(L, R), at), c, GraphBlend);
  };
  // With a frame, the first and last item get neither a grid line nor an entry in the values. Of
  // five items, 1 to 3 remain.
  const int s = (Options & ShowFrame) ? 1 : 0;
  for (int i = s; i < count - s; ++i) {
    line(GraphTruncated(result.Items[i].Position), colours.Grid);
    values.Add(result.Items[i].Value);
  }
  // Fine lines delivered by the renderer win. The gaps between labels are divided evenly just when
  // it delivered none.
  if (result.GridLines.GetCount() > 0) {
    for (int i = 0; i < result.GridLines.GetCount(); ++i) {
      line(GraphTruncated(result.GridLines[i].Position), colours.FineGrid);
      values.Add(result.GridLines[i].Value);
    }
  } else if (subdivision > 1 && count >= 2) {
    // Runs over all items, including the outer two skipped above with a frame, so the outermost
    // gaps are divided as well.
    for (int i = 0; i + 1 < count; ++i) {
      const ZAxisRenderer::Item& a = result.Items[i];
      const ZAxisRenderer::Item& b = result.Items[i + 1];
      // Kept in int64, since the difference of two int positions times k can exceed int. Positions
      // 100 and 200 with a subdivision of 4 give fine lines at 125, 150 and 175.
      const int64 pa = GraphTruncated(a.Position), pb = GraphTruncated(b.Position);
      for (int k = 1; k < subdivision; ++k) {
        line(ZClampToInt(pa + (k * (pb - pa)) / subdivision), colours.FineGrid);
        values.Add(a.Value + k * (b.Value - a.Value) / subdivision);
      }
    }
  }
}

void ZGraphEditor::PaintSimpleAxisX(ZDrawer& drawer, const PaintColours& colours, ZFont* font, int sx, int sy) {
  const int L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  // Both edges belong to the field, hence the 1. The type is int64 so that the products with the
  // label index below cannot overflow.
  const int64 width = int64(R) - L + 1;
  if ((Options & ShowXLabels) && font) {
    const ZRectT<int> band(L, B + 1, R, ClientRect.bottom);
    // The view is a part of 0 to 1 and is mapped to the range here: with a range of 0 to 10 and a
    // view starting at 0.2, the first label is 2.
    const double vlow = RangeMinX + (RangeMaxX - RangeMinX) * MinX.Get();
    const double vhigh = RangeMinX + (RangeMaxX - RangeMinX) * MaxX.Get();
    // This is the number of gaps between labels, not of labels. A width of 400 with a spacing of
    // 100 gives 4 gaps, so 3 inner labels beside the two at the ends. In a field narrower than one
    // spacing n is 0, and the ends are still labelled.
    const int64 n = width / sx;
    const double step = (vhigh - vlow) / double(std::max<int64>(n, 1));
    drawer.AlignedTextOut(*font, band, ZSimpleAxisText(XUnitCallback, this, vlow, step), ZSet<char>(char(24)),
                          colours.Units, GraphBlend);
    drawer.AlignedTextOut(*font, band, ZSimpleAxisText(XUnitCallback, this, vhigh, step), ZSet<char>(char(26)),
                          colours.Units, GraphBlend);
    for (int64 i = 1; i < n; ++i) {
      const int x = ZClampToInt(L + (i * width) / n);
      drawer.AlignedTextOut(*font, ZRectT<int>(x - XLabelSpacing, B + 1, x + XLabelSpacing, ClientRect.bottom),
                            ZSimpleAxisText(XUnitCallback, this, vlow + double(i) * (vhigh - vlow) / double(n), step),
                            ZSet<char>(char(25)), colours.Units, GraphBlend);
    }
  }
  if (Options & ShowXGrid) {
    // When labels are much wider apart than on the other axis, more grid lines are put between
    // them to keep the cells from becoming long strips. Spacings of 120 and 40 give f = 3.
    const int f = sx / sy >= 2 ? sx / sy : 1;
    const int64 lines = int64(f) * XGridSubdivision * (width / sx);
    // With f = 3, a subdivision of 2 and 4 label gaps there are 24 steps, and every second line is
    // a strong one. The field's edges get no line, and with 0 lines the loop does not run, so
    // nothing is divided by zero.
    for (int64 j = 1; j < lines; ++j) {
      const int x = ZClampToInt(L + (j * width) / lines);
      drawer.FillRectangle(ZRectT<int>(x, std::min(T, B), x, std::max(T, B)),
                           j % std::max(XGridSubdivision, 1) == 0 ? colours.Grid : colours.FineGrid, GraphBlend);
    }
  }
}

// Draws the left axis or, with second set, the right one, which has its own range, callback and
// follow option but shares the view MinY to MaxY.
void ZGraphEditor::PaintSimpleAxisY(ZDrawer& drawer, const PaintColours& colours, ZFont* font, int sx, int sy,
                                    bool second) {
  const int L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  const int64 height = int64(B) - T + 1;
  const bool labels = second ? (Options & ShowY2Labels) != 0 : (Options & ShowYLabels) != 0;
  if (labels && font) {
    const bool follow = second ? (Options & Y2LabelsFollowZoom) != 0 : (Options & YLabelsFollowZoom) != 0;
    const double low = second ? RangeMinY2 : RangeMinY, high = second ? RangeMaxY2 : RangeMaxY;
    // Without following, the labels show the whole range even while the view is zoomed, just as
    // PaintAxes does for a renderer.
    const double vlow = follow ? low + (high - low) * MinY.Get() : low;
    const double vhigh = follow ? low + (high - low) * MaxY.Get() : high;
    UnitCallbackType callback = second ? Y2UnitCallback : YUnitCallback;
    // The second axis writes left-aligned right of the field.
    const int left = second ? R + 4 : ClientRect.left, right = second ? ClientRect.right : L - 4;
    // Combined with the vertical part of the alignment in the calls below, so the labels of one
    // axis line up on the same side.
    const char side = second ? 0 : 2;
    const ZRectT<int> band(left, T, right, B);
    const int64 n = height / sy;
    const double step = (vhigh - vlow) / double(std::max<int64>(n, 1));
    drawer.AlignedTextOut(*font, band, ZSimpleAxisText(callback, this, vlow, step), ZSet<char>(char(20 | side)),
                          colours.Units, GraphBlend);
    drawer.AlignedTextOut(*font, band, ZSimpleAxisText(callback, this, vhigh, step), ZSet<char>(char(16 | side)),
                          colours.Units, GraphBlend);
    for (int64 i = 1; i < n; ++i) {
      // Pixels grow downwards and values upwards, so the position is counted back from the bottom
      // edge.
      const int y = ZClampToInt(B - (i * height) / n);
      drawer.AlignedTextOut(*font, ZRectT<int>(left, y - 10, right, y + 10),
                            ZSimpleAxisText(callback, this, vlow + double(i) * (vhigh - vlow) / double(n), step),
                            ZSet<char>(char(24 | side)), colours.Units, GraphBlend);
    }
  }
  if (second || !(Options & ShowYGrid)) return;
  // The same balancing as on the X axis with the spacings swapped, so at most one of the two axes
  // gets extra lines.
  const int f = sy / sx >= 2 ? sy / sx : 1;
  const int64 lines = int64(f) * YGridSubdivision * (height / sy);
  for (int64 j = 1; j < lines; ++j) {
    const int y = ZClampToInt(B - (j * height) / lines);
    drawer.FillRectangle(ZRectT<int>(std::min(L, R), y, std::max(L, R), y),
                         j % std::max(YGridSubdivision, 1) == 0 ? colours.Grid : colours.FineGrid, GraphBlend);
  }
}

// --- Text boxes

void ZGraphEditor::PaintCursorText(ZDrawer&, ZStringT<60>& text, ZColor colour) {
  // Nothing is drawn yet. Paint draws the stored text after the graphs, so graphs painted later
  // cannot cover it, and if several graphs call this in one paint, the last text remains.
  CursorText = text;
  CursorTextColor = colour;
  CursorTextPos = ZVector2DT<int>(2147483647, 2147483647);
}

// Places a box for the text inside the field, at the given position or next to the cursor, and
// leaves the drawing to PaintText.
void ZGraphEditor::PaintCursorTextImmediately(ZDrawer& drawer, ZStringT<60>& text, ZColor colour,
                                              const ZVector2DT<int>& position) {
  ZFont* font = GetFontObject();
  if (!font) return;
  const int L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  const ZVector2DT<int> size = font->GetTextSize(text);
  // Two pixels on each side, the same margin by which PaintText shrinks the box for the text.
  const int tw = size.x, th = size.y, bw = tw + 4, bh = th + 4;
  int x, y;
  if (position.x == 2147483647) {
    const ZVector2DT<int> p = GetLocalCursorPos();
    ZStyle* style = GetWindowStyle();
    const int d = style ? style->ConvertStandardX(20) : 20;
    y = std::max(p.y, T) + d;
    // If the box would leave the field at the bottom, it flips above the cursor. With B = 300, the
    // cursor at 290, a text height of 14 and d = 20, y changes from 310 to 251, and the box ends
    // at 268. It does not go above T, even if it then reaches over the bottom.
    if (y + bh > B) y = std::max(T, std::min(p.y, B) - (th + d) - 5);
    x = std::max(p.x, L) + d;
    if (x + bw > R) x = std::max(L, std::min(p.x, R) - (tw + d) - 5);
  } else {
    y = std::max(position.y, T);
    if (y + bh > B) y = std::max(T, std::min(position.y, B) - th - 5);
    x = std::max(position.x, L);
    if (x + bw > R) x = std::max(L, std::min(position.x, R) - tw - 5);
  }
  if (colour.A == 0) {
    const ZColor shape = drawer.GetColor(ZStdColor::Shape);
    colour = GetContrastColor(shape);
  }
  const ZColor contrast = GetContrastColor(colour);
  // A weighted grey of the contrast colour. The weights add up to 65535, so the result is 254 at
  // most and fits uint8.
  const uint8 g = uint8((19595 * contrast.R + 38469 * contrast.G + 7471 * contrast.B) / 65536);
  PaintText(drawer, text, colour, ZColor(g, g, g, colour.A), *font, ZRectT<int>(x, y, x + bw - 1, y + bh - 1));
}

void ZGraphEditor::PaintText(ZDrawer& drawer, ZStringT<60>& text, ZColor colour, ZColor shadow, ZFont& font,
                             ZRectT<int> box) {
  if (colour.A == 0) colour = GetContrastColor(drawer.GetColor(ZStdColor::Shape));
  drawer.Rectangle(box, shadow, GraphBlend);
  // The inside is fainter than the border: a shadow alpha of 255 gives 25600 / 256 = 100. The text
  // comes last, on top of both.
  drawer.FillRectangle(GraphBoxShrunk(box, 1), GraphWithAlpha(shadow, (shadow.A * 100 + 100) / 256), GraphBlend);
  drawer.AlignedTextOut(font, GraphBoxShrunk(box, 2), text, ZSet<char>(char(0)), colour, GraphBlend);
}

// Finds a place for a box of the given size near a point, right of and below it if possible and
// otherwise on the opposite side. The offsets act as switches: any nonzero value keeps the style's
// margin on that axis.
ZRectT<int> ZGraphEditor::GetRectInField(const ZVector2DT<int>& point, const ZVector2DT<int>& size, char offsetX,
                                         char offsetY) {
  ZStyle* style = GetWindowStyle();
  const int m = style ? style->ConvertStandardX(20) : 20;
  const int L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  const int my = offsetY ? m : 0, mx = offsetX ? m : 0;
  int y = std::max(point.y, T) + my;
  if (y + size.y > B) y = std::max(T, std::min(point.y, B) - size.y - 1 - my);
  int x = std::max(point.x, L) + mx;
  // With R = 400, a point at 390, a width of 50 and a margin of 20, the box would start at 410, so
  // it moves to 319 and ends at 368. A box wider than the field starts at L and sticks out on the
  // right.
  if (x + size.x > R) x = std::max(L, std::min(point.x, R) - size.x - 1 - mx);
  return ZRectT<int>(x, y, x + size.x - 1, y + size.y - 1);
}
