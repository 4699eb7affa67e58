// libFuzzer target of the styled-text mark-up: the bytes are a document
// (UTF-8) that is loaded, measured at a few widths and heights and painted
// into a small bitmap, plain and inverted. A fault in the mark-up may throw
// ZException; nothing may crash, hang, grow without bound or draw outside the
// bitmap (the sanitizers watch).
#include <cstdint>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "gui/stml/ZSTML.h"

namespace {

// Letters 5 pixels wide, blanks 3, lines 10 high, glyphs of a 4 x 7 block;
// one 8 x 6 icon; standard units doubled horizontally.
class FuzzDrawer : public ZDrawerToZBitmap {
public:
  explicit FuzzDrawer(ZBitmap* target) : ZDrawerToZBitmap(target) {
    auto* p = new ZFontProcessor;
    p->LineHeight = 10;
    p->Ascender = 8;
    p->Descender = 2;
    for (int c = 0; c < 256; ++c) {
      ZFontCharacter& g = p->Characters[c];
      g.Loaded = 1;
      g.GlyphIndex = c;
      g.AdvanceX = 64 * (c == 9 || c == 32 ? 3 : c < 32 ? 0 : 5);
      if (c > 32) {
        g.Mask = new ZAlphaMask;
        g.Mask->Create({4, 7});
        g.Mask->Fill(200);
        g.Top = 7;
      }
    }
    Font.Processor = p;
    Icon.Create({8, 6});
    Icon.Fill(255);
  }
  ZFont* GetFont(ZStdFont::Enum) override { return &Font; }
  ZAlphaMask* GetIcon(ZStdIcon::Enum) override { return &Icon; }
  ZColor GetColor(ZStdColor::Enum colour) override {
    return colour == ZStdColor::Text ? ZColor(10, 20, 30, 255) : ZColor(200, 100, 0, 160);
  }
  int GetMetrics(ZStyleMetrics::Enum metric) override { return int(metric) * 3 - 20; }
  int ConvertStandardX(int v) override { return v * 2; }
  int ConvertStandardY(int v) override { return v; }

  ZFont Font;
  ZAlphaMask Icon;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  ZBuffer bytes;
  bytes.Attach(const_cast<uint8_t*>(data), static_cast<long long>(size));
  ZStringT<60> text;
  text.SetUTF8(bytes);
  ZBitmap bitmap;
  bitmap.Create({64, 48});
  FuzzDrawer drawer(&bitmap);
  ZSTML document;
  try {
    document.Load(text);
  } catch (const ZException&) {
    // What was read before the fault is measured and painted below.
  }
  for (int width : {0, 1, 40, 1000}) document.GetMinimalHeight(drawer, width, nullptr, ZStdFont::Normal);
  const int height = document.GetTotallyMinimalHeight(drawer, ZStdFont::Normal);
  document.GetWidth(drawer, height, ZStdFont::Normal);
  document.GetWidth(drawer, 5, ZStdFont::Normal);
  document.GetTotallyMinimalWidth(drawer, ZStdFont::Normal);
  document.Paint(drawer, ZRectT<int>(-5, 3, 70, 40), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  document.Paint(drawer, ZRectT<int>(10, 10, 30, 20), 1, ZStdFont::Bold, ZColor(1, 2, 3, 128));
  ZSTML copy(document);
  return 0;
}
