// A control painter element of a style document from arbitrary bytes
// (three leading bytes choose the resize factor, the invert flag and the
// shown value; the rest is the document), loaded in each rescale mode,
// then every state painted straight, through a value strip, rotated, as an
// arc, unstretched, turned a quarter and downsampled: nothing faults (the
// sanitizers watch) and bad documents only throw ZException.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Three pictures: "a" a square, "b" a strip of five frames, "c" one pixel;
// any other id is unknown.
class ZPainterFuzzStyle : public ZPainterStyle {
public:
  double Resize = 1.0;
  bool Invert = false;
  ZBitmap Pictures[3];

  ZPainterFuzzStyle() {
    const int sizes[3][2] = {{12, 12}, {6, 30}, {1, 1}};
    for (int i = 0; i < 3; ++i) {
      Pictures[i].Create({sizes[i][0], sizes[i][1]});
      for (int p = 0; p < sizes[i][0] * sizes[i][1]; ++p)
        Pictures[i].GetPixels()[p] = ZColor(uint8(p * 37), uint8(p * 11 + i), uint8(200 - p), uint8(p * 53));
    }
  }
  int ConvertStandardX(int v) override { return Convert(v); }
  int ConvertStandardY(int v) override { return Convert(v); }
  double GetResizeFactor() override { return Resize; }
  ZColor GetMainColor(int index) override { return ZColor(uint8(40 * index), 120, uint8(250 - 30 * index), 200); }
  bool GetInvertColors() override { return Invert; }
  void LoadStyleBitmap(ZBitmap& bitmap, const ZStringT<60>& id, char) override {
    if (id.GetLength() == 1 && id[0] >= u'a' && id[0] <= u'c') {
      bitmap = Pictures[id[0] - u'a'];
      return;
    }
    throw ZException(ZStringT<60>(), ZStringT<60>("Cannot find requested resource."));
  }
  ZResourceLibrary* GetResources() override {
    throw ZException(ZStringT<60>(), ZStringT<60>("Style resources have not been loaded."));
  }

private:
  int Convert(int v) const {
    if (std::fabs(Resize - 1) <= 0.01) return v;
    const double scaled = std::nearbyint(v * Resize);
    return int(std::fmax(-2147483648.0, std::fmin(2147483647.0, scaled)));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const double resizes[4] = {1.0, 0.5, 1.5, 2.0};
  ZPainterFuzzStyle style;
  style.Resize = resizes[data[0] % 4];
  style.Invert = data[1] & 1;
  double value = data[2] / 200.0, start = (data[2] & 15) / 16.0;

  ZXmlItem element;
  try {
    ZMemoryStream stream;
    stream.Write(data + 3, int64(size - 3));
    stream.Seek(0, ZStream::Begin);
    element.Load(stream);
  } catch (const ZException&) {
    return 0;
  }

  ZWindowsModule module;
  ZControl control(module.GetRootControl(), ZStringT<60>("c"));
  control.ColorizeValue = ZColor(30, 200, 90, uint8(data[1] & 0xF0));
  ZBitmap target;
  target.Create({64, 48});
  ZDrawerToZBitmap drawer(&target);
  const ZRectT<int> area(2, 3, 57, 41);

  for (int mode = 0; mode < 3; ++mode) {
    ZTexturedStyle::ControlPainter painter;
    try {
      painter.Load(element, style, mode);
    } catch (const ZException&) {
      continue;
    }
    for (int pass = 0; pass < 3; ++pass) {
      for (ZTexturedStyle::Painter& p : painter.Painters) {
        p.ValueSource = pass == 0 ? nullptr : &value;
        p.StartSource = &start;
        p.Arc = pass == 2;
        p.Rotation = pass == 1 && (data[0] & 4);
        p.BaseAngle = 0.3;
      }
      for (int state = 0; state < 16; ++state) {
        try {
          painter.Paint(control, drawer, area, ZControlState::Set(uint8(state)), char(state != 3));
          uint8 alpha = 0;
          painter.Choose(ZControlState::Set(uint8(state)), alpha).SetupInversion(control);
        } catch (const ZException&) {
        }
      }
    }
    painter.Rotate();
    for (ZTexturedStyle::Painter& p : painter.Painters) p.Downsample();
    try {
      painter.Paint(control, drawer, area, ZControlState::Set(ZControlState::Enabled), 1);
    } catch (const ZException&) {
    }
  }
  return 0;
}
