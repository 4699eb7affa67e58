/*
 * Lets styled text be measured and painted with made-up fonts, pictures and metrics, so that its
 * layout does not depend on installed fonts or a real style. A target turns its bytes into text,
 * builds a document from it and passes that with a canvas's drawer to the exercise round, which
 * measures first and then paints into the canvas's bitmap.
 */
#pragma once
// The drawer and the measuring and painting round of the styled-text fuzz
// targets.
#include <algorithm>
#include <cstdint>

#include "data/ZBuffer.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
#include "gui/stml/ZSTML.h"

// Letters 5 pixels wide, blanks 3, lines 10 high, glyphs of a 4 x 7 block;
// one 8 x 6 icon, one 5 x 4 bitmap; standard units doubled horizontally.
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
      // Advances are in 1/64 pixel: a letter gets 320, a tab or blank 192, and the other control
      // codes 0, so text can hold characters without width.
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
    Picture.Create({5, 4});
  }
  ZFont* GetFont(ZStdFont::Enum) override { return &Font; }
  ZAlphaMask* GetIcon(ZStdIcon::Enum) override { return &Icon; }
  ZBitmap* GetBitmap(ZStdBitmap::Enum) override { return &Picture; }
  ZColor GetColor(ZStdColor::Enum colour) override {
    return colour == ZStdColor::Text ? ZColor(10, 20, 30, 255) : ZColor(200, 100, 0, 160);
  }
  // Small enum values give negative metrics (6 gives -2, 7 gives 1), so layout meets both signs.
  int GetMetrics(ZStyleMetrics::Enum metric) override { return int(metric) * 3 - 20; }
  // Doubling in 64 bits avoids signed overflow: 2000000000 becomes 4000000000 and is clamped to
  // 2147483647.
  int ConvertStandardX(int v) override { return int(std::clamp<int64_t>(int64_t(v) * 2, INT32_MIN, INT32_MAX)); }
  int ConvertStandardY(int v) override { return v; }

  ZFont Font;
  ZAlphaMask Icon;
  ZBitmap Picture;
};

inline void Exercise(ZSTML& document, FuzzDrawer& drawer) {
  for (int width : {0, 1, 40, 1000}) document.GetMinimalHeight(drawer, width, nullptr, ZStdFont::Normal);
  const int height = document.GetTotallyMinimalHeight(drawer, ZStdFont::Normal);
  document.GetWidth(drawer, height, ZStdFont::Normal);
  document.GetTotallyMinimalWidth(drawer, ZStdFont::Normal);
  // On the 64 x 48 canvas this rectangle sticks out on the left and right, so painting has to
  // clip; the next one lies wholly inside.
  document.Paint(drawer, ZRectT<int>(-5, 3, 70, 40), 0, ZStdFont::Normal, ZColor(0, 0, 0, 0));
  document.Paint(drawer, ZRectT<int>(10, 10, 30, 20), 1, ZStdFont::Bold, ZColor(1, 2, 3, 128));
}


// The bytes as UTF-8 text.
inline ZStringT<60> FuzzText(const uint8_t* data, size_t size) {
  ZBuffer bytes;
  bytes.Attach(const_cast<uint8_t*>(data), static_cast<long long>(size));
  ZStringT<60> text;
  text.SetUTF8(bytes);
  return text;
}

// A 64 x 48 bitmap and the drawer over it.
struct FuzzSTMLCanvas {
  FuzzSTMLCanvas() { Bitmap.Create({64, 48}); }
  // Must stay declared before Drawer, which holds its address and is destroyed first.
  ZBitmap Bitmap;
  FuzzDrawer Drawer{&Bitmap};
};
