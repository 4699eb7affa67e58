/*
 * Draws a borrowed value as a straight line across the graph field, with an optional name label,
 * and turns pointer drags back into new values. Painting and hit tests go from value to ratio to
 * pixel; a drag runs the inverse way and writes through ValuePointer. Both directions rest on the
 * transform last set by Actualise. Painting leaves the label's box for later presses and cursor
 * tests, and a press leaves the pointer, its position and its offset for the moves that follow
 * until the release.
 */
#include "gui/graphs/ZLineGraph.h"

#include <cstdlib>

#include "graphics/ZFont.h"
#include "graphics/ZPolygon.h"
#include "gui/ZCursor.h"
#include "gui/ZSystemEventParams.h"
#include "gui/style/ZStyle.h"

namespace {

constexpr double LineFineStep = 0.0002;
constexpr int LineTolerance = 8;

// Pixel coordinates come from owner values: NaN and far-off values are
// held to the int range before any conversion.
int LineNearest(double v) {
  if (!(v == v)) return 0;
  // The 4e9 limits fit int64 but exceed int, so the cast is defined and ZClampToInt does the final
  // saturation. Halves go up: 2.5 gives 3, -2.5 gives -2.
  return ZClampToInt(int64(std::floor(std::fmax(-4e9, std::fmin(4e9, v)) + 0.5)));
}
// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2; the hit test uses this,
// painting the label uses LineNearest.
int LineTruncated(double v) {
  if (!(v == v)) return 0;
  return ZClampToInt(int64(std::fmax(-4e9, std::fmin(4e9, v))));
}

double LineLimited(double v, double low, double high) {
  if (v < low) v = low;
  if (v > high) v = high;
  return v;
}

}  // namespace

ZLineGraphBase::ZLineGraphBase() {
  StdColor = ZStdColor::Shape;
  Color = ZColor(255, 255, 255, 0);
  Opacity = 0.9f;
  GraphFlags = 0x73;
}

// Dereferences ValuePointer unchecked, so callers must have tested it for null. The result may be
// fractional, outside the field or not finite.
double ZLineGraphBase::LinePixel(bool vertical) {
  const double ratio = PutValueInto01(*ValuePointer);
  return vertical ? XToPixel(ratio) : YToPixel(ratio);
}

int ZLineGraphBase::Tolerance(ZGraphEditor& editor, bool vertical) {
  ZStyle* style = editor.GetWindowStyle();
  if (!style) return LineTolerance;
  return vertical ? style->ConvertStandardX(LineTolerance) : style->ConvertStandardY(LineTolerance);
}

bool ZLineGraphBase::NearLine(ZGraphEditor& editor, ZVector2DT<int> point, bool vertical) {
  const double pixel = LinePixel(vertical);
  // Without this test a NaN would become pixel 0 in LineTruncated, and an invisible line could be
  // grabbed there.
  if (!std::isfinite(pixel)) return false;
  const int64 line = LineTruncated(pixel);
  // The subtraction runs in int64, since a line held at an int limit could overflow an int
  // difference.
  const int64 distance = std::llabs((vertical ? point.x : point.y) - line);
  // The comparison is strict: with a tolerance of 8, a pointer 7 pixels away still grabs the line
  // and one 8 away does not.
  return distance < Tolerance(editor, vertical);
}

void ZLineGraphBase::PaintLine(ZGraphEditor& editor, ZDrawer& drawer, bool vertical) {
  if (!ValuePointer) return;
  ZClipRect clip(drawer, editor.Field, 1);
  // Leaving here keeps LabelRect from the previous paint, so the label stays grabbable when
  // nothing needs drawing.
  if (clip.Empty) return;
  const ZRectT<int>& field = editor.Field;
  ZLineParams line;
  line.Color = GetColorValue(editor, drawer);
  line.Width = ThickLine ? drawer.ConvertStandardX(3) : 1;
  line.Op = ZColorOp::AlphaBlend;
  const double p = LinePixel(vertical);
  // A value that maps nowhere shows neither line nor label.
  if (!std::isfinite(p)) {
    // PaintName is not reached on this path, so the old box must be cleared here or it would go on
    // catching presses.
    LabelRect = ZRectT<int>::Empty();
    return;
  }
  if (vertical)
    drawer.LineF(ZVector2DT<double>(p, field.top), ZVector2DT<double>(p, field.bottom), line);
  else
    drawer.LineF(ZVector2DT<double>(field.left, p), ZVector2DT<double>(field.right, p), line);
  if (DraggingPointer >= 0 && ShowValueWhileDragging) {
    ZStringT<60> text = GetValueText(editor, *ValuePointer);
    editor.PaintCursorText(drawer, text, ZColor(0, 0, 0, 0));
  }
  const int at = LineNearest(p);
  PaintName(editor, drawer,
            vertical ? ZRectT<int>(at, field.top, at, field.bottom) : ZRectT<int>(field.left, at, field.right, at),
            char(vertical));
}

void ZLineGraphBase::PaintName(ZGraphEditor& editor, ZDrawer& drawer, ZRectT<int> line, char vertical) {
  // Cleared before the early returns, so a hidden or empty name leaves no grab area behind.
  LabelRect = ZRectT<int>::Empty();
  if (!(GraphFlags & ShowName) || Name.IsEmpty()) return;
  ZFont* font = drawer.GetFont(ZStdFont::Enum(-1));
  if (!font) return;
  const ZColor colour = GetColorValue(editor, drawer);
  const ZVector2DT<int> size = font->GetTextSize(Name);
  const int w = size.x, h = size.y;
  // Any other LabelSide is laid out as centred, but its text is drawn without a background.
  const bool knownSide = LabelSide >= -1 && LabelSide <= 1;
  ZRectT<int> box;
  if (vertical) {
    const int x = line.left, top = line.top, bottom = line.bottom;
    if (LabelSide == -1) {
      box.left = x - (w + 2);
      box.right = x;
    } else if (LabelSide == 1) {
      box.left = x;
      box.right = x + w + 2;
    } else {
      box.left = x - (w + 2) / 2;
      box.right = box.left + w + 1;
    }
    if (LabelPosition == 0) {
      box.top = top;
    } else if (LabelPosition == 1) {
      box.top = bottom - h - 7;
    } else {
      // Centres the label on the fraction: with top 0, bottom 99, h 12 and position 0.5 this is 50
      // - 10 = 40, and the box ends at 59.
      box.top = top + LineNearest(LabelPosition * (double(bottom) - top + 1)) - (h + 8) / 2;
    }
    box.bottom = box.top + h + 7;
    if (knownSide)
      drawer.FillRectangle(ZRectT<int>(box.left - 2, box.top - 1, box.right + 2, box.bottom + 1), colour,
                           ZColorOp::AlphaBlend);
  } else {
    const int y = line.top, left = line.left, right = line.right;
    if (LabelSide == -1) {
      box.top = y;
      box.bottom = y + h + 2;
    } else if (LabelSide == 1) {
      box.top = y - (h + 2);
      box.bottom = y;
    } else {
      box.top = y - (h + 2) / 2;
      box.bottom = box.top + h + 1;
    }
    const int top = box.top, bottom = box.bottom, middle = (top + bottom) / 2;
    // W is the text width plus 8; d, half the label's height, is how far a slanted or pointed end
    // reaches beyond the box.
    const int W = w + 8, d = (bottom - top + 1) / 2;
    ZPolygonT<ZVector2DT<int> > shape;
    // Corners are added in order around the outline. A label beside the line is widest on the edge
    // touching it; a centred one comes to a point at mid-height.
    const auto add = [&shape](int px, int py) { shape.Add(ZVector2DT<int>(px, py)); };
    if (LabelPosition == 0) {
      const int end = left + W - 1;
      box.left = left;
      box.right = end;
      add(left, top);
      add(left, bottom);
      if (LabelSide == 1) {
        add(end + d, bottom);
        add(end, top);
      } else if (LabelSide == -1) {
        add(end, bottom);
        add(end + d, top);
      } else {
        add(end, bottom);
        add(end + d, middle);
        add(end, top);
      }
    } else if (LabelPosition == 1) {
      const int start = right - W + 1;
      box.left = start;
      box.right = right;
      add(right, top);
      add(right, bottom);
      if (LabelSide == 1) {
        add(start - d, bottom);
        add(start, top);
      } else if (LabelSide == -1) {
        add(start, bottom);
        add(start - d, top);
      } else {
        add(start, bottom);
        add(start - d, middle);
        add(start, top);
      }
    } else {
      // With left 0, right 199, w 40 and position 0.5, W is 48 and s is 100 - 24 = 76, so the box
      // spans 76 to 124.
      const int s = left + LineNearest(LabelPosition * (double(right) - left + 1)) - W / 2;
      box.left = s;
      box.right = s + W;
      if (LabelSide == 1) {
        add(s, top);
        add(s + W, top);
        add(s + W + d, bottom);
        add(s - d, bottom);
      } else if (LabelSide == -1) {
        add(s, bottom);
        add(s + W, bottom);
        add(s + W + d, top);
        add(s - d, top);
      } else {
        add(s, bottom);
        add(s + W, bottom);
        add(s + W + d, middle);
        add(s + W, top);
        add(s, top);
        add(s - d, middle);
      }
    }
    if (knownSide) drawer.FillPolygon(shape, colour, ZColorOp::AlphaBlend, ZVector2DT<int>(0, 0));
  }
  // Only the text box is kept; the slanted ends and the fill's margin do not take presses.
  LabelRect = box;
  // White on a dark label, black on a light one.
  const uint8 c = uint8(((colour.R * 19595 + colour.G * 38469 + colour.B * 7471) >> 23) + 255);
  // The weights sum to 65535, so the shifted brightness is 0 or 1, and adding 255 gives 255 or
  // wraps to 0.
  drawer.AlignedTextOut(*font, box, Name, ZSet<char>(char(25)), ZColor(c, c, c, colour.A), ZColorOp::AlphaBlend);
}

int ZLineGraphBase::LineEvent(ZGraphEditor& editor, const ZSystemEventParams& params, bool vertical) {
  if (!ValuePointer) return 0;
  const ZVector2DT<int> p = params.position - editor.TotalPos;
  const int along = vertical ? p.x : p.y;
  switch (params.type) {
    case ZSystemEventParams::LeftButtonDown:
      if (!LabelRect.Contains(p) && !NearLine(editor, p, vertical)) return 0;
      LastPointerPos = p;
      // Keeps the line from jumping to the pointer: with the line at 100 and a press at 103 the
      // offset is -3, so moving to 110 puts the line at 107.
      DragOffset = ZClampToInt(int64(LineNearest(LinePixel(vertical))) - along);
      DraggingPointer = params.pointerDevice;
      return 1;
    case ZSystemEventParams::MouseMove: {
      if (DraggingPointer < 0 || params.pointerDevice != DraggingPointer) return 0;
      if (params.flags & ZSystemEventParams::ModifierCommand) {
        // Screen y grows downward, so the horizontal line's difference is reversed to make an
        // upward move raise the ratio.
        const int moved = vertical ? p.x - LastPointerPos.x : LastPointerPos.y - p.y;
        // Each pixel adds 0.0002 to the current ratio, so 10 pixels change it by 0.002, whatever
        // the zoom.
        const double ratio = LineLimited(PutValueInto01(*ValuePointer) + LineFineStep * moved, 0, 1);
        *ValuePointer = GetValueFrom01(ratio);
        // Endless drag: the pointer goes back to where the step began.
        if (p != LastPointerPos) LastPointerPos = editor.SetCursorPos(LastPointerPos, p, params.pointerDevice > 0);
      } else {
        const double pixel = double(along) + DragOffset;
        // The pixel is mapped back through the zoomed transform and held to the graph's range, so
        // dragging past the field cannot push the ratio outside it.
        const double ratio = vertical ? LineLimited(PixelToX(pixel), ActualMinX, ActualMaxX)
                                      : LineLimited(PixelToY(pixel), ActualMinY, ActualMaxY);
        *ValuePointer = GetValueFrom01(ratio);
        LastPointerPos = p;
      }
      editor.Invalidate();
      OnChange.ExecuteImmediately(ZOnNotifyParams(&editor, reinterpret_cast<intptr_t>(this)));
      return 1;
    }
    case ZSystemEventParams::LeftButtonUp:
      if (DraggingPointer < 0 || params.pointerDevice != DraggingPointer) return 0;
      DraggingPointer = -1;
      // The value hint goes with the next paint.
      editor.Invalidate();
      return 1;
    default: return 0;
  }
}

int ZLineGraphBase::LineCursor(ZGraphEditor& editor, ZVector2DT<int> point, bool vertical) {
  if (!ValuePointer) return -1;
  const int arrows = vertical ? ZStdCursor::ArrowLR : ZStdCursor::ArrowUD;
  // During a drag the arrows stay even when the pointer is off the line, for instance once the
  // value has reached its limit.
  if (DraggingPointer >= 0)
    return (editor.GetButtons() & ZSystemEventParams::ModifierCommand) ? int(ZStdCursor::Hollow) : arrows;
  if (LabelRect.Contains(point) || NearLine(editor, point, vertical)) return arrows;
  return -1;
}
