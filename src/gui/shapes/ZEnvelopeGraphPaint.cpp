// The envelope graph's painting, context menu and documentation.
#include <algorithm>
#include <climits>
#include <optional>

#include "core/ZLocale.h"
#include "core/ZStringFormatter.h"
#include "dsp/ZGraphColors.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZEnvelopeGraphMenu.h"
#include "gui/shapes/ZEnvelopePixels.h"
#include "gui/style/ZStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Only the low eight bits of alpha survive the cast, so callers must pass 0 to 255.
ZColor WithAlpha(ZColor c, int alpha) {
  c.A = uint8(alpha);
  return c;
}

}  // namespace

// A ValueTextCallback takes precedence. Without one the text comes from the point's rounded pixel
// position, so it shows the value of that pixel and may differ slightly from the stored x and y.
ZStringT<60> ZEnvelopeGraph::PointText(ZGraphEditor& editor, const ZEnvelopeItem& point) {
  if (ValueTextCallback) return ValueTextCallback(*this, point);
  return editor.GetUnitTextPos(
      ZVector2DT<int>(ZEnvelopePixels::Round(XToPixel(point.x)), ZEnvelopePixels::Round(YToPixel(point.y))));
}

// Paints in layers from one private copy of the envelope: the optional fill, the curve, then, for
// an interactive graph outside drawing mode, the rubber band, smoothing bars, dots, curvature
// handles and cursor text. Computer and Samples are members refilled on each call, and the later
// steps rely on them matching the copy.
void ZEnvelopeGraph::Paint(ZGraphEditor& editor, ZDrawer& drawer) {
  if (!Envelope || Envelope->GetCount() == 0 || !CanMap()) return;
  ZClipRect clip(drawer, editor.FieldFrame, 1);
  if (clip.Empty) return;
  const ZRectT<int> field = editor.Field.Intersect(drawer.GetClipRect());
  if (field.IsEmpty()) return;

  // Everything after the copy works on it: the lock is held only here.
  std::optional<ZEnvelope> held;
  {
    ZLockerT<0> lock(Envelope->Synchronizer, true, 0);
    held.emplace(*Envelope);
    // Cleared before Computer sees the copy, so that work on the copy cannot reach the original's
    // lock through it.
    held->Synchronizer = nullptr;
    Computer.Initialize(*held, 1, 1);
  }
  ZEnvelope& copy = *held;
  const int count = copy.GetCount();

  // Sizes below are in standard units; without a window style they are taken as pixels one to one.
  ZStyle* style = editor.GetWindowStyle();
  const auto sx = [style](int v) { return style ? style->ConvertStandardX(v) : v; };
  const auto sy = [style](int v) { return style ? style->ConvertStandardY(v) : v; };

  // One sample per pixel column, batch by batch along the segments.
  const int n = field.right - field.left + 1;
  // field.right is inclusive: a field from 10 to 19 needs 10 samples, and column 10 is sample 0.
  Samples.SetCountZeroIfChanged(n);
  const double left = PixelToX(field.left), right = PixelToX(field.right);
  Computer.GetIncreasing(Samples.GetData(), left, (right - left) / n, n);
  // Valid only for columns from field.left to field.right; the segment loop clamps its columns to
  // that range before calling it.
  const auto sampleY = [&](int column) { return YToPixel(Samples[column - field.left]); };

  const ZColor g = GetColorValue(editor, drawer);
  // Scales the graph colour's own alpha: 255 gives 256 * 200 / 256 = 200, and 0 stays 0. The fill
  // below uses 100 in the same way, about half as strong.
  const ZColor curve = WithAlpha(g, ((g.A + 1) * 200) / 256);
  const ZColorOp::Enum op = ZColorOp::AlphaBlend;

  if (Flags & FillCurve) {
    FillPolygon.Clear();
    for (int i = 0; i < n; ++i) {
      // Holds the fill inside the Y range even where the sampled curve leaves it; the line drawn
      // later uses the samples unclamped.
      const double v = std::clamp(Samples[i], copy.MinY, copy.MaxY);
      FillPolygon.Add(ZVector2DT<double>(field.left + i, YToPixel(v)));
    }
    const ZColor fill = WithAlpha(g, ((g.A + 1) * 100) / 256);
    ZGraphColorsConstant colours(fill, fill);
    // The fill spans from the curve to the DefaultY level. A default outside the range counts as
    // the nearer edge.
    const double base = std::clamp(copy.DefaultY, copy.MinY, copy.MaxY);
    drawer.PaintHorizontalGraph(FillPolygon, ZEnvelopePixels::Round(YToPixel(base)), colours, op,
                                ZVector2DT<int>(0, 0));
  }

  const bool interactive = (GraphFlags & Interactive) != 0;
  ZLineParams line;
  line.Color = curve;
  line.Width = drawer.ConvertStandardX(2);
  line.Op = op;
  // Each segment between neighbouring points is a polyline of its own, ended by LineFinish, so
  // segments outside the field can be skipped without joining their neighbours.
  for (int i = 0; i + 1 < count; ++i) {
    const ZEnvelopeItem& a = copy.GetItem(i);
    const ZEnvelopeItem& b = copy.GetItem(i + 1);
    const int xs = ZEnvelopePixels::Round(XToPixel(a.x)), xe = ZEnvelopePixels::Round(XToPixel(b.x));
    if (xe < field.left || xs >= field.right) continue;
    const int from = std::clamp(xs, field.left, field.right), to = std::clamp(xe, field.left, field.right);
    // Interactive graphs start and end a segment at the exact points, so the line meets the dots
    // even when a point falls between samples. With a field from 0 to 99, a segment from pixel -20
    // to 30 starts at column 0 from the samples, runs through column 30 and ends at the point
    // itself.
    if (from == xs && interactive)
      drawer.LineToF(ZVector2DT<double>(xs, YToPixel(a.y)), line);
    else
      drawer.LineToF(ZVector2DT<double>(from, sampleY(from)), line);
    for (int x = from + 1; x <= to; ++x) drawer.LineToF(ZVector2DT<double>(x, sampleY(x)), line);
    if (interactive) drawer.LineToF(ZVector2DT<double>(XToPixel(b.x), YToPixel(b.y)), line);
    drawer.LineFinish();
  }

  if (!interactive || copy.DrawingMode) return;

  bool banding = false;
  for (const Contact& c : Contacts)
    if (c.Index >= 0 && c.Mode == ModeRubberBand) banding = true;
  // An empty band by default: no x is both at least 0 and at most -1, so without a rubber band no
  // point counts as inside.
  double band[4] = {0, 0, -1, -1};
  if (banding) {
    drawer.DrawSelection(ZRectT<int>(ZEnvelopePixels::Round(XToPixel(RubberBand[0])),
                                     ZEnvelopePixels::Round(YToPixel(RubberBand[1])),
                                     ZEnvelopePixels::Round(XToPixel(RubberBand[2])),
                                     ZEnvelopePixels::Round(YToPixel(RubberBand[3]))),
                         ZStdColor::Green);
    // The band can be dragged in any direction, so its corners are sorted first. The 1e-10 margin
    // lets a point lying exactly on an edge count as inside.
    band[0] = std::min(RubberBand[0], RubberBand[2]) - 1e-10;
    band[1] = std::min(RubberBand[1], RubberBand[3]) - 1e-10;
    band[2] = std::max(RubberBand[0], RubberBand[2]) + 1e-10;
    band[3] = std::max(RubberBand[1], RubberBand[3]) + 1e-10;
  }

  // Dots may reach a little beyond the field.
  clip.Set(editor.OverlayRect, 1);
  if (clip.Empty) return;
  const int dot = sx(3), handle = sx(4), barHalf = sx(3) / 2, tickHalf = sy(10) / 2, barMin = sx(8);
  const ZColor selected(0, 255, 0, 255), locked(255, 0, 0, 255);
  for (int i = 0; i < count; ++i) {
    const ZEnvelopeItem& p = copy.GetItem(i);
    const int px = ZEnvelopePixels::Round(XToPixel(p.x)), py = ZEnvelopePixels::Round(YToPixel(p.y));
    // Smoothing widths are measured towards neighbouring points, so a lone point gets no bar.
    if (count >= 2) {
      double low, high;
      copy.GetSmoothWidthExtremes(i, low, high);
      const double w1 = p.SmoothX1;
      // With locked sides the left width governs both sides, and SmoothX2 is ignored.
      const double w2 = (p.flags & ZEnvelopeItem::LockSides) ? p.SmoothX1 : p.SmoothX2;
      // The bar's end lies the fraction w1 of the way to the low extreme, but at least barMin
      // pixels from the point. On a linear axis with the point at 100, the extreme at 60 and
      // barMin 8, a width of 0.5 gives 80, while 0.1 gives 96 and is moved out to 92. The
      // subtraction is done in 64 bits because px may already be INT_MIN.
      const int a = std::min(ZEnvelopePixels::Round(XToPixel(p.x + (low - p.x) * w1)),
                             ZEnvelopePixels::Clamp(int64(px) - barMin));
      const int b = std::max(ZEnvelopePixels::Round(XToPixel(p.x + (high - p.x) * w2)),
                             ZEnvelopePixels::Clamp(int64(px) + barMin));
      drawer.FillRectangle(ZRectT<int>(a, py - barHalf, b, py + barHalf), curve, op);
      drawer.FillRectangle(ZRectT<int>(a - barHalf, py - tickHalf, a + barHalf, py + tickHalf), curve, op);
      drawer.FillRectangle(ZRectT<int>(b - barHalf, py - tickHalf, b + barHalf, py + tickHalf), curve, op);
    }
    const bool inBand = p.x >= band[0] && p.x <= band[2] && p.y >= band[1] && p.y <= band[3];
    const uint8 both = ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY;
    ZColor colour = curve;
    // Selection wins over the locked colour, and points inside a rubber band are shown as selected
    // while it is still being dragged. A point fixed on both axes looks locked; one fixed on a
    // single axis keeps the curve colour.
    if ((p.flags & ZEnvelopeItem::Selected) || inBand)
      colour = selected;
    else if ((p.flags & ZEnvelopeItem::Locked) || (p.flags & both) == both)
      colour = locked;
    drawer.FillCircle(ZVector2DT<int>(px, py), dot, colour, op);
  }
  const ZColor inside = ZGraphEditor::GetContrastColor(curve);
  for (int i = 0; i + 1 < count; ++i) {
    // A segment's shape belongs to its left point, so the last point has no curvature handle.
    const uint8 f = ZEnvelopeItemType::GetFlags(copy.GetItem(i).type);
    if (!(f & (ZEnvelopeItemType::AdjustableCx | ZEnvelopeItemType::AdjustableC))) continue;
    double hx, hy;
    // Needs Computer as initialised from this same copy.
    GetCurvaturePos(copy, Computer, i, hx, hy);
    const ZVector2DT<int> at(ZEnvelopePixels::Trunc(XToPixel(hx)), ZEnvelopePixels::Trunc(YToPixel(hy)));
    drawer.FillCircle(at, handle, inside, op);
    drawer.Circle(at, handle, curve, op);
  }

  // The text at the cursor, for the mouse.
  const Contact& mouse = Contacts[0];
  // The contact's index was stored earlier and the envelope may have shrunk since, so it is
  // checked against the copy before use.
  const bool valid = mouse.Index >= 0 && mouse.Index < count;
  ZStringT<60> text;
  // No drag in progress: the text describes the point under the cursor, if there is one.
  if (mouse.Index < 0) {
    const int hit = PointAtPos(editor, 0, editor.CursorPos.x, editor.CursorPos.y);
    if (hit >= 0 && hit < count) text = PointText(editor, copy.GetItem(hit));
  } else if (mouse.Mode == ModeRubberBand) {
    text = ZStringFormatter("{0}, {1}\n{2}, {3}")
               .arg(editor.GetXUnitText(RubberBand[0]))
               .arg(editor.GetYUnitText(RubberBand[1]))
               .arg(editor.GetXUnitText(RubberBand[2]))
               .arg(editor.GetYUnitText(RubberBand[3]))
               .GetString();
  } else if (valid) {
    const ZEnvelopeItem& p = copy.GetItem(mouse.Index);
    switch (mouse.Mode) {
      case ModeMovePoint:
      case ModeMoveSelection:
        text = PointText(editor, p);
        break;
      case ModeCurvature:
        text = p.GetCurvatureString();
        break;
      case ModeLine:
        // The last point starts no segment, so there is no B to show.
        if (mouse.Index + 1 < count)
          text = ZStringFormatter("A = {0}\nB = {1}")
                     .arg(PointText(editor, p))
                     .arg(PointText(editor, copy.GetItem(mouse.Index + 1)))
                     .GetString();
        break;
      case ModeWidthLeft:
        text = Locale.PercentsToString(p.SmoothX1);
        break;
      case ModeWidthRight:
        text = Locale.PercentsToString(p.SmoothX2);
        break;
      default:
        break;
    }
  }
  if (!text.IsEmpty()) editor.PaintCursorText(drawer, text, ZColor(0, 0, 0, 0));
}

void ZEnvelopeGraph::ExecuteMenu(ZGraphEditor& editor, ZVector2DT<int> position,
                                 ZPointerList<ZEnvelopeItem, 8>& points, char insert) {
  // The menu keeps a reference to points, so the list must outlive the modal run.
  ZEnvelopeGraphMenu menu(editor, *this, position, points, insert);
  menu.ExecuteMenu();
}

void ZEnvelopeGraph::ForwardGenerateDoc(ZGraphEditor& editor, ZDocumentationContext& context) {
  if (ZWindows::EnableDocumentation == 2) return;
  // Declared before the menu, which refers to it, so it is destroyed after the menu. The menu here
  // is built only to be documented and is never run.
  ZPointerList<ZEnvelopeItem, 8> points;
  GetSelectedItems(points);
  ZEnvelopeGraphMenu menu(editor, *this, ZVector2DT<int>(0, 0), points, 1);
  menu.GenerateDocWindow(context, ZStringT<60>(), 1);
}
