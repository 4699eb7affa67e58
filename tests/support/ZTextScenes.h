#pragma once
// The golden text scenes: a two-line paragraph laid out left, centred, right
// and justified, one panel under the other, in one bitmap per font and
// operator. The tests compare them with the PNGs that tools/gen_text_goldens
// wrote from the same scenes (tests/data/fixtures/text). The fonts are
// Debian's (fonts-roboto-unhinted, fonts-dejavu-core), loaded as private
// faces; the font system must be running.
#include <string>
#include <vector>

#include "data/ZFileStream.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"

struct ZTextScene {
  const char* Name;
  const char* FontFile;
  double PixelHeight;
  ZColorOp::Enum Op;
  ZColor Background;
  ZColor Text;
};

inline const std::vector<ZTextScene>& ZTextScenes() {
  static const std::vector<ZTextScene> scenes{
      {"roboto13_alphablend", "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", 13,
       ZColorOp::AlphaBlend, ZColor(232, 228, 220, 255), ZColor(20, 40, 120, 230)},
      {"roboto13_add", "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", 13, ZColorOp::Add,
       ZColor(30, 30, 40, 255), ZColor(150, 110, 60, 255)},
      {"dejavusans11_alphablend", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11, ZColorOp::AlphaBlend,
       ZColor(232, 228, 220, 255), ZColor(120, 20, 30, 255)},
      {"dejavusans11_add", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11, ZColorOp::Add,
       ZColor(30, 30, 40, 255), ZColor(60, 150, 110, 200)},
  };
  return scenes;
}

// Draws a scene into out (160 x 4 panels of 40 pixels). Throws what loading
// the font throws.
inline void ZRenderTextScene(const ZTextScene& scene, ZBitmap& out) {
  ZFileStream file(ZStringT<60>(scene.FontFile), ZFileStream::ModeRead);
  ZFont font;
  font.LoadFile(file, 0, 0, -scene.PixelHeight, 0);
  out.Create({160, 160});
  out.Fill(scene.Background);
  ZDrawerToZBitmap drawer(&out);
  const ZStringT<60> text("Quick brown foxes jump over the lazy dogs.");
  for (int panel = 0; panel < 4; ++panel) {
    const int top = panel * 40;
    drawer.AlignedTextOutCore(font, ZRectT<int>(6, top + 4, 153, top + 35), text, char(panel), scene.Text, scene.Op);
  }
}
