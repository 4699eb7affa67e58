#pragma once
// A style as the textured painters see it, for tests and benchmarks: bitmaps
// from a table by id, settable main colours, resize factor and invert flag.
#include <cmath>
#include <map>
#include <string>

#include "core/ZException.h"
#include "data/ZResourceLibrary.h"
#include "graphics/ZBitmap.h"
#include "gui/style/ZTexturedStyle.h"

inline std::string ZTestPainterStyleName(const ZStringT<60>& id) {
  std::string out;
  for (int i = 0; i < id.GetLength(); ++i) out += char(id[i]);
  return out;
}

// Answers the painters from a table of bitmaps, with settable main colours,
// resize factor and invert flag.
class ZTestPainterStyle : public ZPainterStyle {
public:
  double Resize = 1.0;
  bool Invert = false;
  ZColor Main[5] = {ZColor(0x61, 0x7C, 0x8A, 255), ZColor(0x17, 0x17, 0x17, 255), ZColor(255, 255, 255, 255),
                    ZColor(0, 0x7F, 0x7D, 255), ZColor(0x7F, 0, 0, 0)};
  std::map<std::string, ZBitmap> Bitmaps;
  // Further resources (not owned); none by default.
  ZResourceLibrary* Library = nullptr;

  int ConvertStandardX(int v) override { return Convert(v); }
  int ConvertStandardY(int v) override { return Convert(v); }
  double GetResizeFactor() override { return Resize; }
  ZColor GetMainColor(int index) override { return Main[index]; }
  bool GetInvertColors() override { return Invert; }
  void LoadStyleBitmap(ZBitmap& bitmap, const ZStringT<60>& id, char) override {
    const auto found = Bitmaps.find(ZTestPainterStyleName(id));
    if (found == Bitmaps.end()) throw ZException(ZStringT<60>(), ZStringT<60>("Cannot find requested resource (x)."));
    bitmap = found->second;
  }
  ZResourceLibrary* GetResources() override {
    if (!Library) throw ZException(ZStringT<60>(), ZStringT<60>("Style resources have not been loaded."));
    return Library;
  }

  // A bitmap whose pixel (x, y) is (y, x, 7) (coordinates mod 256), so
  // every painted pixel tells where it came from.
  ZBitmap& AddCoordinates(const std::string& id, int width, int height) {
    ZBitmap& b = Bitmaps[id];
    b.Create({width, height});
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) b.At(x, y) = ZColor(uint8(y), uint8(x), 7, 255);
    return b;
  }
  ZBitmap& AddFilled(const std::string& id, int width, int height, ZColor colour) {
    ZBitmap& b = Bitmaps[id];
    b.Create({width, height});
    b.Fill(colour);
    return b;
  }

private:
  int Convert(int v) const { return std::fabs(Resize - 1) <= 0.01 ? v : int(std::lround(v * Resize)); }
};
