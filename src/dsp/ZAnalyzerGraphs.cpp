/*
 * Paints the analyser's two kinds of graph from data prepared by the header's classes. A function
 * graph maps its spectrum into the display array, picks how a pixel column reads it, then layers
 * peak labels, colour strip and curve. The sonogram first lets its ring and bitmap strips catch up
 * with the queued spectra, then copies the strips to the plot in time order.
 */
#include "dsp/ZAnalyzerGraphs.h"

#include <algorithm>

#include "graphics/ZDrawer.h"
#include "graphics/ZFont.h"

using ZAnalyzerEngine = ZSpectralAnalyzerT<float, 1024>;

// --- Curves ---------------------------------------------------------------------------------

void ZAnalyzerEngine::GraphFunctionBase::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  // Fills the display array that the labels and the strip read below, so it has to come first.
  MapToDisplay();
  ChooseReading(editor);
  Bars = GetPaintBarCount();
  if (Bars == 0 && Analyzer && !editor.Field.IsEmpty()) {
    const ZColor colour = GetColorValue(editor, drawer);
    if (PeakLabels && *PeakLabels) PaintPeakLabels(editor, drawer, colour);
    if (ShowColorValues || ColorValuesFill) PaintValueStrip(editor, drawer, colour);
  }
  ZFunctionGraphT<GraphBaseC>::Paint(editor, drawer);
}

void ZAnalyzerEngine::GraphFunctionBase::PaintPeakLabels(ZGraphEditor& editor, ZDrawer& drawer, ZColor colour) {
  PeakLabel labels[4];
  // At most four labels come back, which is what the array holds, and their points already lie
  // inside the plot.
  const int count = SelectPeakLabels(editor, colour, labels);
  ZFont* font = drawer.GetFont(ZStdFont::Normal);
  if (count == 0 || !font) return;
  // The smallest label last, so the largest lies on top.
  for (int rank = count - 1; rank >= 0; --rank) {
    PeakLabel& label = labels[rank];
    const ZVector2DT<int> point(int(label.PixelX), int(label.PixelY));
    const ZVector2DT<int> size = font->GetTextSize(label.Text) + ZVector2DT<int>(4, 4);
    const ZRectT<int> box = editor.GetRectInField(ZVector2DT<int>(point.x, point.y - 20), size, 1, 1);
    // The leader starts at the box edge nearer the point, at mid height, runs level for half the
    // horizontal distance, then slants to the point.
    const ZVector2DT<int> elbow(point.x < box.left ? box.left : box.right, (box.top + box.bottom) / 2);
    drawer.FillCircle(point, 2, label.Box, ZColorOp::AlphaBlend);
    ZLineParams line;
    line.Color = label.Box;
    line.Width = 1;
    line.Op = ZColorOp::AlphaBlend;
    drawer.LineTo(elbow, line);
    drawer.LineTo(ZVector2DT<int>((elbow.x + point.x) / 2, elbow.y), line);
    drawer.LineTo(point, line);
    drawer.LineFinish();
    editor.PaintText(drawer, label.Text, label.TextColor, label.Box, *font, box);
  }
}

void ZAnalyzerEngine::GraphFunctionBase::PaintValueStrip(ZGraphEditor& editor, ZDrawer& drawer, ZColor colour) {
  const ZRectT<int>& field = editor.Field;
  const int h = drawer.ConvertStandardY(10);
  const int lift = ColorStripRow * h;
  // Rows of their own for the strips; a filling strip reaches up to the
  // plot's top at half the alpha.
  const int bottom = field.bottom - lift;
  // Both edges are inclusive: with field.bottom 400, h 10 and row 1, bottom is 390 and top 381,
  // ten pixel rows.
  const int top = ColorValuesFill ? field.top - 1 : bottom - h + 1;
  const uint8 alpha = ColorValuesFill ? uint8(colour.A >> 1) : colour.A;
  for (int x = field.left; x <= field.right; ++x) {
    const ZColor c = StripColor(ReadDisplay(PixelToX(double(x))), alpha);
    drawer.FillRectangle(ZRectT<int>(x, top, x, bottom), c, ZColorOp::AlphaBlend);
  }
}

// --- Sonogram -------------------------------------------------------------------------------

void ZAnalyzerEngine::GraphSonogramBase::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  // Makes the ring as tall as the plot, so the rows blitted below fill the field exactly.
  Update(editor);
  const ZRectT<int>& field = editor.Field;
  const int n = RingSize;
  if (n <= 0 || field.IsEmpty()) return;
  ZClipRect clip(drawer, field, 1);
  if (clip.Empty) return;
  const float opacity = std::clamp(Opacity, 0.0f, 1.0f);
  const int a = int(opacity * 255) & 255;
  // Adding 1 to a keeps full opacity exact: 256 * 255 / 256 = 255, while a of 0 gives 0.
  const uint8 alpha = uint8(((a + 1) * drawer.GetColor(ZStdColor::Shape).A) / 256);
  // Rows s ... n - 1 (the oldest first), then 0 ... s - 1, each run within
  // one strip.
  int y = field.top;
  const auto blitRows = [&](int from, int to) {
    for (int r = from; r < to;) {
      // Stops at the strip's end: with n = 200, starting at row 70 gives 128 - 70 = 58 rows, then
      // 64, then 8.
      const int run = std::min(to, (r / StripRows + 1) * StripRows) - r;
      drawer.BitBlt(ZRectT<int>(field.left, y, field.right, y + run - 1), *Strips[std::size_t(r / StripRows)],
                    ZVector2DT<int>(0, r % StripRows), alpha, ZColorOp::AlphaBlend);
      y += run;
      r += run;
    }
  };
  // WritePosition is the next slot to be overwritten, hence the oldest row; at 0 the second call
  // draws nothing.
  blitRows(WritePosition, n);
  blitRows(0, WritePosition);
}
