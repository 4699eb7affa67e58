// The textured style's painter drawing a nine-slice image (a 64 x 64 frame
// with 12-pixel corners into a 300 x 60 area) beside the same
// StretchBltWithCorners called directly on the bitmap drawer; and the same
// painter recolouring the image towards the control's colour (its variant
// made on the first paint, then reused) beside the plain paint. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N and
// compare the medians.
#include <benchmark/benchmark.h>

#include <string>

#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZTestPainterStyle.h"

namespace ZTexturedStylePaintersBench {
namespace {

const ZRectT<int> Area(10, 10, 309, 69);

struct Scene {
  ZWindowsModule Module;
  ZControl Control{Module.GetRootControl(), ZStringT<60>("c")};
  ZTestPainterStyle Style;
  ZTexturedStyle::Painter Plain;
  ZTexturedStyle::Painter Colorized;
  ZBitmap Frame;
  ZDrawerToZBitmap Drawer{&Frame};

  Scene() {
    ZBitmap& image = Style.Bitmaps["frame"];
    image.Create({64, 64});
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) image.At(x, y) = ZColor(uint8(4 * x), uint8(4 * y), 90, uint8(128 + x + y));
    Frame.Create({320, 80});
    Load(Plain, R"(<normal hcorner="12" vcorner="12"><image id="frame"/></normal>)");
    Load(Colorized, R"(<normal hcorner="12" vcorner="12" changecolorbycolorize="255"><image id="frame"/></normal>)");
  }

  void Load(ZTexturedStyle::Painter& painter, const char* xml) {
    ZMemoryStream stream;
    const std::string text(xml);
    stream.Write(text.data(), int64(text.size()));
    stream.Seek(0, ZStream::Begin);
    ZXmlItem element;
    element.Load(stream);
    painter.Load(element, Style, ZTexturedStyle::LoadingDefaults(), 0);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_PainterNineSlice(benchmark::State& state) {
  Scene& s = TheScene();
  s.Control.ColorizeValue = ZColor(0, 0, 0, 0);
  for (auto _ : state) {
    s.Plain.Paint(s.Control, s.Drawer, Area, 255, 1);
    benchmark::DoNotOptimize(s.Frame.GetPixels());
  }
}
BENCHMARK(BM_PainterNineSlice)->Unit(benchmark::kMicrosecond);

void BM_StretchBltWithCornersDirect(benchmark::State& state) {
  Scene& s = TheScene();
  ZBitmap& image = s.Plain.Images[0]->Bitmap;
  for (auto _ : state) {
    s.Drawer.StretchBltWithCorners(Area, image, ZRectT<int>(0, 0, 63, 63), ZVector2DT<int>(12, 12), ZSet<char>(0),
                                   ZSet<char>(0), ZSet<char>(0), 255, ZColorOp::AlphaBlend, 1.0);
    benchmark::DoNotOptimize(s.Frame.GetPixels());
  }
}
BENCHMARK(BM_StretchBltWithCornersDirect)->Unit(benchmark::kMicrosecond);

void BM_PainterColorizedAfterFirst(benchmark::State& state) {
  Scene& s = TheScene();
  s.Control.ColorizeValue = ZColor(200, 40, 30, 255);
  s.Colorized.Paint(s.Control, s.Drawer, Area, 255, 1);  // makes the variant
  for (auto _ : state) {
    s.Colorized.Paint(s.Control, s.Drawer, Area, 255, 1);
    benchmark::DoNotOptimize(s.Frame.GetPixels());
  }
  s.Control.ColorizeValue = ZColor(0, 0, 0, 0);
}
BENCHMARK(BM_PainterColorizedAfterFirst)->Unit(benchmark::kMicrosecond);

void BM_PainterColorizablePlain(benchmark::State& state) {
  Scene& s = TheScene();
  s.Control.ColorizeValue = ZColor(0, 0, 0, 0);
  for (auto _ : state) {
    s.Colorized.Paint(s.Control, s.Drawer, Area, 255, 1);
    benchmark::DoNotOptimize(s.Frame.GetPixels());
  }
}
BENCHMARK(BM_PainterColorizablePlain)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ZTexturedStylePaintersBench
