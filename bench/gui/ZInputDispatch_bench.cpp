// Input dispatch on a 1280 x 800 window of 1000 controls: a mouse move at
// random points through the dispatcher (hit tests at each level, hover
// tracking, PreEvent, Event and the tail) beside the same hit test written
// as a plain loop over the tree's rectangles; and a key down carried along
// the focus path to a control four levels deep.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"

namespace ZInputDispatchBench {
namespace {

// 40 panels of 160 x 160 (8 x 5), each holding 24 controls of 40 x 26
// (4 x 6): 1000 controls.
constexpr int PanelColumns = 8, PanelRows = 5, PanelSize = 160;
constexpr int TileColumns = 4, TileRows = 6, TileW = 40, TileH = 26;

void Place(ZControl& c, int x, int y, int w, int h) {
  c.Pos = ZVector2DT<int>(x, y);
  c.Size = ZVector2DT<int>(w, h);
  c.TotalPos = c.Parent ? c.Parent->TotalPos + c.Pos : ZVector2DT<int>();
  c.VisibleRect = c.ContentRect = c.ClientRect = ZRectT<int>(0, 0, w - 1, h - 1);
}

struct Scene {
  ZWindowsModule Module;
  std::unique_ptr<ZControl> Window;
  std::vector<ZVector2DT<int>> Points;
  // Points inside one control: the hover path stays.
  std::vector<ZVector2DT<int>> InsidePoints;
  ZControl* Deep = nullptr;

  Scene() {
    Window = std::make_unique<ZControl>(Module.GetRootControl(), ZStringT<60>("W"));
    Place(*Window, 0, 0, 1280, 800);
    for (int py = 0; py < PanelRows; ++py)
      for (int px = 0; px < PanelColumns; ++px) {
        auto* panel = new ZControl(*Window, ZStringT<60>("P"));
        Place(*panel, px * PanelSize, py * PanelSize, PanelSize, PanelSize);
        for (int ty = 0; ty < TileRows; ++ty)
          for (int tx = 0; tx < TileColumns; ++tx) {
            auto* tile = new ZControl(*panel, ZStringT<60>("T"));
            Place(*tile, tx * TileW, ty * TileH, TileW - 2, TileH - 2);
          }
      }
    // A focused control four levels below the window, in a small panel of
    // its own.
    ZControl* parent = Window.get();
    for (int level = 0; level < 4; ++level) {
      auto* c = new ZControl(*parent, ZStringT<60>("D"));
      Place(*c, 1, 1, 8 - level, 8 - level);
      parent = c;
    }
    Deep = parent;
    Window->ActualiseControlChain();
    Deep->SetFocus();
    std::mt19937 random(50);
    for (int i = 0; i < 4096; ++i)
      Points.emplace_back(int(random() % 1280), int(random() % 800));
    for (int i = 0; i < 4096; ++i)
      InsidePoints.emplace_back(int(200 + random() % (TileW - 2)), int(30 + random() % (TileH - 2)));
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Mouse moves through the dispatcher at the given points, in turn.
void MoveThrough(benchmark::State& state, const std::vector<ZVector2DT<int>>& points) {
  Scene& s = TheScene();
  size_t i = 0;
  for (auto _ : state) {
    ZSystemEventParams e;
    e.control = s.Window.get();
    e.type = ZSystemEventParams::MouseMove;
    e.position = points[i++ & 4095];
    benchmark::DoNotOptimize(s.Window->EventDispatcher(e));
  }
}

void BM_MouseMove_Dispatch(benchmark::State& state) { MoveThrough(state, TheScene().Points); }
BENCHMARK(BM_MouseMove_Dispatch);

// Moves that stay over one control: no leave or enter on the way.
void BM_MouseMove_DispatchWithinOneControl(benchmark::State& state) { MoveThrough(state, TheScene().InsidePoints); }
BENCHMARK(BM_MouseMove_DispatchWithinOneControl);

// The anchor: the deepest control at the point, children tried in list
// order, by their rectangles in window coordinates.
void BM_MouseMove_PlainHitTest(benchmark::State& state) {
  Scene& s = TheScene();
  size_t i = 0;
  for (auto _ : state) {
    const ZVector2DT<int> p = s.Points[i++ & 4095];
    ZControl* c = s.Window.get();
    for (bool deeper = true; deeper;) {
      deeper = false;
      for (int k = 0; k < c->Children.GetCount(); ++k) {
        ZControl* child = c->Children[k];
        const int x = p.x - child->TotalPos.x, y = p.y - child->TotalPos.y;
        if (x >= 0 && y >= 0 && x < child->Size.x && y < child->Size.y) {
          c = child;
          deeper = true;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_MouseMove_PlainHitTest);

void BM_KeyDown_FourLevelsDeep(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    ZSystemEventParams e;
    e.control = s.Window.get();
    e.type = ZSystemEventParams::KeyDown;
    e.key = 'A';
    benchmark::DoNotOptimize(s.Window->EventDispatcher(e));
  }
}
BENCHMARK(BM_KeyDown_FourLevelsDeep);

}  // namespace
}  // namespace ZInputDispatchBench
