// libFuzzer target of the software drawer with the geometry, operators and
// names that skin documents hand it: the bytes are a list of operations
// (one byte: which, then 16-bit little-endian coordinates and bytes for
// colours and alphas) drawn into a small bitmap under a fuzzed clip
// rectangle, with an operator named by a fuzzed text. Any input must draw
// inside the bitmap (the sanitizers watch) and return.
#include <cstdint>
#include <cstring>

#include "FuzzDocument.h"
#include "dsp/ZGraphColors.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"

namespace {

struct Reader {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  int Int() {
    const int lo = Byte(), hi = Byte();
    return int(int16_t(uint16_t(lo | hi << 8)));
  }
  ZRectT<int> Rect() {
    const int l = Int(), t = Int(), r = Int();
    return ZRectT<int>(l, t, r, Int());
  }
  ZVector2DT<int> Point() {
    const int x = Int();
    return ZVector2DT<int>(x, Int());
  }
  ZVector2DT<double> PointF() {
    const int x = Int(), y = Int();
    return ZVector2DT<double>(x / 8.0, y / 8.0);
  }
  ZColor Colour() {
    const uint8_t r = Byte(), g = Byte(), b = Byte();
    return ZColor(r, g, b, Byte());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  ZBitmap target({40, 30});
  ZBitmap source({7, 5});
  for (int i = 0; i < 35; ++i) source.GetPixels()[i] = ZColor(uint8_t(i * 7), 0, uint8_t(255 - i), uint8_t(i * 9));
  ZAlphaMask mask;
  mask.Create({6, 4});
  for (int i = 0; i < 24; ++i) mask.GetCoverage()[i] = uint8_t(i * 11);
  ZDrawerToZBitmap drawer(&target);
  drawer.SetClipRect(in.Rect());
  // The operator by name: any text gives an operator.
  const size_t nameLength = in.Byte() % 24;
  char name[25] = {};
  for (size_t i = 0; i < nameLength; ++i) name[i] = char(in.Byte());
  const ZColorOp::Enum named = ZColorOp::ParseString(ZStringT<60>(name));
  while (in.At < size) {
    const uint8_t which = in.Byte();
    const ZColorOp::Enum op = (which & 0x80) ? named : ZColorOp::Enum(in.Byte() % 30);
    const ZLineParams line{in.Colour(), 1, op};
    switch (which % 24) {
      case 0: drawer.BitBlt(in.Rect(), source, in.Point(), in.Byte(), op); break;
      case 1: drawer.PatBltFromRect(in.Rect(), source, in.Rect(), in.Byte(), op); break;
      case 2: drawer.AlphaMask(in.Rect(), mask, in.Point(), in.Colour(), op); break;
      case 3: drawer.Line(in.Point(), in.Point(), line); break;
      case 4: drawer.LineF(in.PointF(), in.PointF(), line); break;
      case 5: drawer.LineTo(in.Point(), line); break;
      case 6: drawer.LineToF(in.PointF(), line); break;
      case 7: drawer.Rectangle(in.Rect(), in.Colour(), op); break;
      case 8: drawer.FillRectangle(in.Rect(), in.Colour(), op); break;
      case 10: drawer.StretchBlt(in.Rect(), source, in.Rect(), in.Byte(), op); break;
      case 11: drawer.StretchBltH(in.Rect(), source, in.Rect(), in.Byte(), op); break;
      case 12: drawer.StretchBltV(in.Rect(), source, in.Rect(), in.Byte(), op); break;
      case 13: drawer.RotatedBlt(in.Rect(), source, in.Rect(), float(in.Int()) / 64, in.Byte(), op); break;
      case 14: drawer.StretchBltArc(in.Rect(), source, in.Rect(), in.Int() / 64.0, in.Int() / 64.0, in.Byte(), op); break;
      case 15: drawer.RoundRectangle(in.Rect(), in.Int(), in.Colour(), op); break;
      case 16: drawer.FillRoundRectangle(in.Rect(), in.Int(), in.Colour(), op); break;
      case 17: drawer.Circle(in.Point(), in.Int(), in.Colour(), op); break;
      case 18: drawer.FillCircle(in.Point(), in.Int(), in.Colour(), op); break;
      case 19: drawer.FillTriangle(in.Point(), in.Point(), in.Point(), in.Colour(), op); break;
      case 20:
      case 21: {
        // A polygon of up to 15 points, int or fractional.
        const int count = in.Byte() % 16;
        ZPolygonT<ZVector2DT<int> > polygon;
        ZPolygonT<ZVector2DT<double> > polygonF;
        for (int i = 0; i < count; ++i) {
          polygon.Add(in.Point());
          polygonF.Add(in.PointF());
        }
        const ZVector2DT<int> offset = in.Point();
        if (which % 24 == 20)
          drawer.FillPolygon(polygon, in.Colour(), op, offset);
        else
          drawer.FillPolygonF(polygonF, in.Colour(), op, offset);
        break;
      }
      case 22: {
        ZPolygonT<ZVector2DT<double> > curve, lower;
        const int count = in.Byte() % 8;
        for (int i = 0; i < count; ++i) {
          curve.Add(in.PointF());
          lower.Add(in.PointF());
        }
        ZGraphColorsConstant colours(in.Colour(), in.Colour());
        drawer.PaintHorizontalGraph(curve, in.Int(), colours, op, in.Point());
        drawer.PaintHorizontalIntervalGraph(curve, lower, in.Colour(), op, in.Point());
        break;
      }
      case 23: drawer.SetPixel(in.Point(), in.Colour()); break;
      default: {
        const ZRectT<int> r = in.Rect();
        const ZColor a = in.Colour();
        drawer.FillRectangleGradient(r, a, in.Colour(), ZOrientation::Enum(in.Byte() & 3), op);
        break;
      }
    }
  }
  return 0;
}
