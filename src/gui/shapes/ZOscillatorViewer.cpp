/*
 * Draws one rendered cycle of an oscillator as a filled curve and turns pointer input into changes
 * of an attached phase. Paint renders the edited settings into Table; Interpolator reads that same
 * array and resamples it to one value per column for the polygon. Event changes the phase only
 * while one is attached and passes what it does not handle to ZControl. Dragging and DragAnchor
 * carry a drag from one event to the next, and GetCursor reads Dragging too.
 */
#include "gui/shapes/ZOscillatorViewer.h"

#include <algorithm>
#include <cmath>

#include "core/ZLocale.h"
#include "dsp/ZGraphColors.h"
#include "graphics/ZDrawer.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/style/ZStyle.h"
#include "plugin/ZOscillatorTransformation.h"

namespace {

constexpr int ZViewerTableSize = ZOscillator::TableSize;

// The alpha must already lie in 0 .. 255, since the cast keeps only the low eight bits.
ZColor ZViewerWithAlpha(ZColor c, int alpha) { return ZColor(c.R, c.G, c.B, uint8(alpha)); }

double ZViewerClampPhase(double phase) { return std::clamp(phase, -1.0, 1.0); }

}  // namespace

ZOscillatorViewer::ZOscillatorViewer(ZControl& parent, const ZStringT<60>& id, ZOscillator& oscillator)
    : ZControl(parent, id), Oscillator(&oscillator) {
  // Skips the leading guard sample, so index -1 is readable through the interpolator. The pointer
  // leads into this very object, which therefore has to stay at one address.
  Interpolator.Table = Table + 1;
}

void ZOscillatorViewer::GetMinimalClientAreaSize(int& width, int& height) {
  width = 1;
  ZStyle* style = GetWindowStyle();
  if (style && Window) style = style->GetStyleForWindow(*Window);
  height = style ? style->ConvertStandardY(92) : 92;
}

void ZOscillatorViewer::Paint(ZDrawer& drawer) {
  const ZRectT<int> r = ClientRect;
  if (r.right < r.left || r.bottom < r.top) return;
  const ZColor c = drawer.GetColor(ZStdColor::Shape);
  const int a = c.A;
  // An opaque colour (a = 255) gives 200 here for the curve, and 100 for the fill further down.
  const int a2 = ((a + 1) * 200) >> 8;

  const int mid = (r.top + r.bottom) / 2;
  ZLineParams centre;
  centre.Color = ZViewerWithAlpha(c, (5 * (a + 1) / 16) & 0x7f);
  centre.Width = 1;
  centre.Op = ZColorOp::AlphaBlend;
  drawer.Line(ZVector2DT<int>(r.left + 5, mid), ZVector2DT<int>(r.right - 5, mid), centre);

  float* cycle = Table + 1;
  Oscillator->RenderEdited(cycle);
  // The cycle repeats, so the last sample is copied before the first and the first two after the
  // last. Interpolation at either edge then reads the true neighbours.
  Table[0] = cycle[ZViewerTableSize - 1];
  cycle[ZViewerTableSize] = cycle[0];
  cycle[ZViewerTableSize + 1] = cycle[1];

  const int w = r.right - 1 - r.left;
  const int h = (r.bottom - 1) - r.top;
  // A width of 8 would give no columns and a division by zero in the step; a height below 10 would
  // leave the curve no amplitude.
  if (w >= 9 && h >= 10) {
    const int n = w - 8;
    Samples.resize(std::size_t(n));
    ZOscillatorTransformation::ProcessSamples(Interpolator, Samples.data(), 0.0, 1.0 / (w - 8), n, 0);
    // With top 0 and bottom 91, h is 90, g is 41 and yc is 45, so samples of 1 and -1 land on rows
    // 4 and 86.
    const int g = (h - 8) / 2;
    const int yc = (r.bottom - 1) - g - 4;
    Points.Clear();
    for (int i = 0; i < n; ++i)
      Points.Add(ZVector2DT<double>(r.left + 5 + i, yc - double(Samples[std::size_t(i)]) * g));
    const ZColor fill = ZViewerWithAlpha(c, ((a + 1) * 100) >> 8);
    ZGraphColorsConstant colours(fill, fill);
    drawer.PaintHorizontalGraph(Points, mid, colours, ZColorOp::AlphaBlend, ZVector2DT<int>(0, 0));
    ZLineParams curve;
    curve.Color = ZViewerWithAlpha(c, a2);
    curve.Width = drawer.ConvertStandardX(3);
    curve.Op = ZColorOp::AlphaBlend;
    drawer.PaintHorizontalPolyLine(Points, curve, ZVector2DT<int>(0, 0));
  }

  // Read once, so the test and the drawing use the same value even if it changes meanwhile. A
  // negative position draws nothing; 1.25 wraps to 0.25, while exactly 1 stays at the right end.
  double p = Oscillator->HighlightPosition.load(std::memory_order_relaxed);
  if (ZOscillator::ShowHighlightPosition && p >= 0) {
    if (p > 1) p -= std::floor(p);
    const int x = r.left + 5 + int(std::rint((w - 8) * p));
    drawer.FillRectangle(ZRectT<int>(x, r.top + 1, x, r.bottom - 1),
                         ZViewerWithAlpha(c, ((a2 + 1) * 100 / 256) & 0x7f), ZColorOp::AlphaBlend);
  }

  const double depth = Oscillator->EditedNormal.CustomSampleDepth;
  if (depth > 1e-8) {
    ZFont* font = drawer.GetFont(ZStdFont::Normal);
    if (font) {
      ZStringT<60> text("Custom sample depth: ");
      text << Locale.PercentsToString(depth);
      drawer.AlignedTextOut(*font, ZRectT<int>(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), text,
                            ZSet<char>(char(4)), drawer.GetColor(ZStdColor::Red), ZColorOp::AlphaBlend);
    }
  }
}

int ZOscillatorViewer::Event(const ZSystemEventParams& event) {
  using Ev = ZSystemEventParams;
  const ZVector2DT<int> pos = event.position - TotalPos;
  switch (event.type) {
    case Ev::LeftButtonDown:
      Dragging = false;
      if (!Phase) break;
      Dragging = true;
      DragAnchor = pos;
      return 1;
    case Ev::LeftButtonUp:
      if (!Phase) break;
      Dragging = false;
      return 1;
    case Ev::LeftDoubleClick:
      if (!Phase) break;
      *Phase = 0;
      ExecuteOnChangeImmediately();
      return 1;
    case Ev::MouseMove: {
      if (!Dragging || !Phase) break;
      // A client area of no width moves by whole widths of one pixel.
      const int width = std::max(1, ClientRect.right - ClientRect.left + 1);
      *Phase = ZViewerClampPhase(*Phase + double(pos.x - DragAnchor.x) / width);
      ExecuteOnChangeImmediately();
      // The returned position becomes the anchor from which the next move is measured, so no
      // distance counts twice. At a width of 200 pixels, a step of 10 changes the phase by 0.05.
      if (pos.x != DragAnchor.x || pos.y != DragAnchor.y)
        DragAnchor = SetCursorPos(DragAnchor, pos, event.pointerDevice > 0);
      return 1;
    }
    case Ev::MouseWheel:
      if (event.flags & (Ev::ModifierCommand | Ev::ModifierOption | Ev::ModifierShift)) break;
      if (!Phase) break;
      *Phase = ZViewerClampPhase(*Phase + 0.01 * Ev::WheelSteps(event.wheelDelta));
      ExecuteOnChangeImmediately();
      return 1;
    default: break;
  }
  return ZControl::Event(event);
}

int ZOscillatorViewer::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  if (Dragging) return ZStdCursor::Hollow;
  if (Phase) return ZStdCursor::ArrowLR;
  return ZControl::GetCursor(pos, cursor);
}
