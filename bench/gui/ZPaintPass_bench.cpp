// The paint pass of a whole window on the bitmap road (1280 x 800, 1000
// controls, every frame whole) beside the same drawing calls, recorded from
// one frame, sent straight to the bitmap drawer: what walking the tree,
// the per-control drawers, clipping and style calls cost over the drawing
// itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"

namespace ZPaintPassBench {
namespace {

constexpr int Columns = 40, Rows = 25, Cell = 32;  // 1000 controls on 1280 x 800

// A control that draws a frame and a mark over its background.
class Tile : public ZControl {
public:
  using ZControl::ZControl;
  void Paint(ZDrawer& drawer) override {
    drawer.Rectangle(ZRectT<int>(1, 1, Cell - 2, Cell - 2), ZColor(200, 200, 200, 255), ZColorOp::Copy);
    drawer.FillRectangle(ZRectT<int>(8, 8, 15, 15), ZColor(250, 120, 0, 255), ZColorOp::Copy);
  }
};

// One drawing call as it reached the window's drawer.
struct Call {
  enum Kind { Clip, Fill, Frame } What;
  ZRectT<int> Rect;
  ZColor Colour;
  ZColorOp::Enum Op;
};

// The window's bitmap drawer, writing down what it is asked to do.
class RecordingDrawer : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  void SetClipRect(const ZRectT<int>& r) override {
    if (Into) Into->push_back({Call::Clip, r, ZColor(), ZColorOp::Copy});
    ZDrawerToZBitmap::SetClipRect(r);
  }
  void FillRectangle(ZRectT<int> r, ZColor c, ZColorOp::Enum op) override {
    if (Into) Into->push_back({Call::Fill, r, c, op});
    ZDrawerToZBitmap::FillRectangle(r, c, op);
  }
  void Rectangle(ZRectT<int> r, ZColor c, ZColorOp::Enum op) override {
    if (Into) Into->push_back({Call::Frame, r, c, op});
    ZDrawerToZBitmap::Rectangle(r, c, op);
  }
  std::vector<Call>* Into = nullptr;
};

// The window with its tree, painted through the recording drawer.
struct Scene {
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZBitmap Frame;
  RecordingDrawer Drawer{&Frame};
  ZControl* Window;
  std::vector<Call> Calls;

  Scene() {
    Frame.Create(ZVector2DT<int>(Columns * Cell, Rows * Cell));
    System.Drawer = &Drawer;
    Window = new Tile(Module.GetRootControl(), ZStringT<60>("Window"));
    Window->Style = &Style;
    Window->AutoResizability = false;
    for (int i = 0; i < Columns * Rows; ++i) {
      auto* tile = new Tile(*Window, ZStringT<60>("Tile"));
      tile->Pos = ZVector2DT<int>(i % Columns * Cell, i / Columns * Cell);
      tile->Size = ZVector2DT<int>(Cell, Cell);
    }
    Window->MakeWindow(nullptr, ZStringT<60>("Window"), 1, ZVector2DT<int>(), ZVector2DT<int>(), 0);
    Window->Size = ZVector2DT<int>(Columns * Cell, Rows * Cell);
    Window->Show();
    Drawer.Into = &Calls;
    Window->PerformPaintDispatch();
    Drawer.Into = nullptr;
  }
  ~Scene() { delete Window; }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_WholeFramePaintPass(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    scene.Window->PerformPaintDispatch();
    benchmark::DoNotOptimize(scene.Frame.GetPixels());
  }
  state.counters["controls"] = double(scene.Window->GetSubControlTotalCount());
  state.counters["calls"] = double(scene.Calls.size());
}
BENCHMARK(BM_WholeFramePaintPass)->Unit(benchmark::kMillisecond);

void BM_SameCallsStraightToTheBitmapDrawer(benchmark::State& state) {
  Scene& scene = TheScene();
  ZDrawerToZBitmap drawer(&scene.Frame);
  for (auto _ : state) {
    for (const Call& c : scene.Calls) {
      switch (c.What) {
        case Call::Clip:
          drawer.SetClipRect(c.Rect);
          break;
        case Call::Fill:
          drawer.FillRectangle(c.Rect, c.Colour, c.Op);
          break;
        case Call::Frame:
          drawer.Rectangle(c.Rect, c.Colour, c.Op);
          break;
      }
    }
    benchmark::DoNotOptimize(scene.Frame.GetPixels());
  }
  state.counters["calls"] = double(scene.Calls.size());
}
BENCHMARK(BM_SameCallsStraightToTheBitmapDrawer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZPaintPassBench
