// The oscillator editor's shape menu: its first opening (the 16 shape
// pictures drawn) and a reopening (pictures kept), each beside drawing the
// 16 pictures' polylines straight through the bitmap drawer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "../ZAlternated.h"
#include "dsp/ZOscillator.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZPolygon.h"
#include "gui/ZControl.h"
#include "gui/shapes/ZOscillatorEditor.h"
#include "gui/shapes/ZOscillatorViewer.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/views/ZMenu.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"

namespace {

using S = ZStringT<60>;

// A fixed 100 passes keeps this bounded even if handling one event queues another.
void Drain() {
  for (int i = 0; i < 100; ++i) ZEventProcessor::Global.ExecuteEvents();
}

struct ShapeMenuScene {
  ShapeMenuScene() {
    Module.DefaultStyle = &Style;
    Main = new ZControl(Module.GetRootControl(), S("Main"));
    Main->MakeWindow(nullptr, S("Main"), 1, ZVector2DT<int>(10, 10), ZVector2DT<int>(460, 300), 0);
    Editor = new ZOscillatorEditor(*Main, S("Editor"));
    Main->SetClientLayout(Editor);
    Main->Show();
    Drain();
    Picture.Create(ZVector2DT<int>(61, 41));
  }
  // The window goes first, and the events its deletion leaves are run while the style is still
  // installed. Style is declared after Module and so is destroyed before it, which is why the
  // pointer is cleared here.
  ~ShapeMenuScene() {
    delete Main;
    Drain();
    Module.DefaultStyle = nullptr;
  }
  void Open(bool fresh) {
    // Dropping the kept pictures makes the coming OnContextMenu draw them anew; without this it is
    // a reopening.
    if (fresh)
      for (auto& p : Editor->MenuPictures) p.reset();
    ZOnClickParams click(Editor->Viewer, ZVector2DT<int>(5, 5));
    Editor->OnContextMenu(click);
    // Hiding the menu is part of the timed work and lets the next call open it again.
    Editor->ShapeMenu->Hide();
  }
  // The 16 polylines of the pictures, 61 x 41, straight into one bitmap.
  void Polylines() {
    ZDrawerToZBitmap drawer(&Picture);
    ZLineParams line;
    line.Color = ZColor(200, 200, 200, 255);
    line.Op = ZColorOp::Overlay;
    for (int i = 0; i < ZOscillator::TypeCount; ++i) {
      ZPolygonT<ZVector2DT<double> > poly;
      const float* s = ZOscillator::Essentials[i];
      // Both ends are included, so a picture has 62 points. Column 1 reads sample 134 (8192 / 61 =
      // 134.3); column 61 gives 8192, which the modulo wraps to sample 0, closing the cycle. A
      // sample of 1 lands on row 0 and -1 on row 40.
      for (int x = 0; x <= 61; ++x)
        poly.Add(ZVector2DT<double>(x, 20 - 20 * s[int(std::lrint(x * 8192.0 / 61)) % 8192]));
      drawer.PolyLineF(poly, line, ZVector2DT<int>(0, 0));
    }
  }
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZControl* Main = nullptr;
  ZOscillatorEditor* Editor = nullptr;
  ZBitmap Picture;
};

void BM_ShapeMenuFirstOpeningVsPolylines(benchmark::State& state) {
  ShapeMenuScene s;
  ZAlternatedRun(state, [&] { s.Open(true); }, [&] { s.Polylines(); }, 5, "polylines");
}
BENCHMARK(BM_ShapeMenuFirstOpeningVsPolylines)->Iterations(20);

void BM_ShapeMenuReopeningVsPolylines(benchmark::State& state) {
  ShapeMenuScene s;
  // This untimed opening fills the pictures, so that the first timed one already finds them.
  s.Open(true);
  ZAlternatedRun(state, [&] { s.Open(false); }, [&] { s.Polylines(); }, 5, "polylines");
}
BENCHMARK(BM_ShapeMenuReopeningVsPolylines)->Iterations(20);

}  // namespace
