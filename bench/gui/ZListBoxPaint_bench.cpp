// A page of 40 rows of a list box with a fixed item height, painted with
// the default skin (its row pictures and real fonts, so the row texts are
// drawn) onto the bitmap drawer: from lists of 1 000 and of 100 000 items
// (the page should cost the same), and beside the same page's drawing
// calls, recorded once, replayed straight on a drawer of the same bitmap
// (what the list box and the style add over the drawing). Each pair
// alternates its two sides in one run and reports their medians in
// microseconds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ZBenchDrawing.h"
#include "ZBenchPairs.h"
#include "core/ZGlobals.h"
#include "graphics/ZDrawerUsingStyle.h"
#include "gui/views/ZListBox.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZDefaultSkin.h"
#include "support/ZRecordingWindowSystem.h"

namespace ZListBoxPaintBench {
namespace {

using namespace ZBenchPairs;
using namespace ZBenchDrawing;
constexpr int Width = 200, ScrollBar = 12, RowPixels = 16, Rows = 40;

// The skin, its window and list boxes placed by hand, each showing the
// middle of its items with the middle one current.
struct World {
  Fonts Faces;
  std::unique_ptr<ZWindowsModule> Module;
  std::unique_ptr<ZRecordingWindowSystem> System;
  std::unique_ptr<ZTexturedStyle> Style;
  std::unique_ptr<ZControl> Window;
  ZBitmap Frame;
  RecordingDrawer Drawer{&Frame};

  World() {
    ZGlobalsInstance.Initialize();
    Module = std::make_unique<ZWindowsModule>();
    System = std::make_unique<ZRecordingWindowSystem>();
    Frame.Create(V(Width + 100, Rows * RowPixels + 100));
    System->Drawer = &Drawer;
    Style = ZMakeDefaultSkinStyle(*Module);
    Module->DefaultStyle = Style.get();
    Window = std::make_unique<ZControl>(Module->GetRootControl(), ZStringT<60>("W"));
    Window->Size = V(Frame.GetWidth(), Frame.GetHeight());
    Window->Style = Style.get();
    Window->HasSystemWindow = true;
    Window->Initialized = true;
    Window->Renderer = new ZRenderer_ToWindow;
  }
  ~World() {
    Window.reset();
    Module->DefaultStyle = nullptr;
    Style.reset();
    System.reset();
    Module.reset();
  }

  ZListBox* MakeBox(int count) {
    auto* box = new ZListBox(*Window, ZStringT<60>("L"));
    box->ItemHeight = RowPixels;
    box->ListFlags |= ZListBoxBase::PixelItemHeight;
    for (int i = 0; i < count; ++i) {
      auto* item = new ZListBoxItem;
      // The same texts on both pages: only the list sizes differ.
      item->Content = ZContent(ZStringT<60>(("Item " + std::to_string(i % 1000)).c_str()));
      box->GetItems().Add(item);
    }
    box->Size = V(Width + ScrollBar, Rows * RowPixels);
    box->InitializeControl();
    // The skin's frame and the scroll bar take their room off the client
    // area: the box grows by it, so the client area holds the 40 rows.
    const R client = box->ClientRect;
    box->Size = V(box->Size.x + Width - (client.right - client.left + 1),
                  box->Size.y + Rows * RowPixels - (client.bottom - client.top + 1));
    box->InitializeControl();
    box->SetSelected(count / 2, 0);
    // The first page makes what the painters keep (glyphs, colourised
    // pictures).
    PaintPage(*box);
    return box;
  }
  // The rows as the window's renderer has the box paint them: through a
  // drawer of the box's state and style over the bitmap drawer.
  void PaintPage(ZListBox& box) {
    Drawer.SetClipRect(R(0, 0, box.Size.x - 1, box.Size.y - 1));
    ZDrawerUsingStyle<ZDrawer> drawer(&box, box.GetControlState(), Style.get());
    drawer.Parent = &Drawer;
    drawer.Width = box.Size.x;
    drawer.Height = box.Size.y;
    box.Paint(drawer);
  }
};

template <class F>
double Time(F&& f) {
  const auto start = Clock::now();
  f();
  return Milliseconds(Clock::now() - start) * 1000.0;
}

// Times both sides each iteration, the side going first changing every
// time, so neither gains from the other's warming the caches.
template <class A, class B>
void Alternate(benchmark::State& state, std::vector<double>& a, A&& sideA, std::vector<double>& b, B&& sideB) {
  bool aFirst = true;
  for (auto _ : state) {
    if (aFirst) a.push_back(Time(sideA));
    b.push_back(Time(sideB));
    if (!aFirst) a.push_back(Time(sideA));
    aFirst = !aFirst;
  }
}

bool WholePage(benchmark::State& state, const ZListBox& box) {
  if (box.RowHeight == RowPixels && box.FullyVisibleCount == Rows) return true;
  const std::string why = "the page is not 40 rows of the fixed height: rows of " + std::to_string(box.RowHeight) +
                          ", " + std::to_string(box.FullyVisibleCount) + " whole";
  state.SkipWithError(why.c_str());
  return false;
}

void BM_ListBoxPageFrom1000And100000Items(benchmark::State& state) {
  World world;
  ZListBox* small = world.MakeBox(1000);
  ZListBox* large = world.MakeBox(100000);
  if (!WholePage(state, *small) || !WholePage(state, *large)) return;
  std::vector<double> a, b;
  Alternate(state, a, [&] { world.PaintPage(*small); }, b, [&] { world.PaintPage(*large); });
  benchmark::DoNotOptimize(world.Frame.GetPixels());
  state.counters["items1000_us"] = Median(a);
  state.counters["items100000_us"] = Median(b);
  state.counters["ratio"] = Median(b) / Median(a);
}
BENCHMARK(BM_ListBoxPageFrom1000And100000Items)->Iterations(2000);

void BM_ListBoxPageAgainstItsDrawingCalls(benchmark::State& state) {
  World world;
  ZListBox* box = world.MakeBox(1000);
  if (!WholePage(state, *box)) return;
  // Recorded over an opaque grey, and replayed over it to show that the
  // calls make the same page.
  const ZColor grey(40, 40, 40, 255);
  std::vector<Call> calls;
  world.Frame.Fill(grey);
  world.Drawer.Into = &calls;
  world.PaintPage(*box);
  world.Drawer.Into = nullptr;
  ZBitmap painted = world.Frame;
  if (std::getenv("ZLISTBOX_BENCH_PNG")) painted.SavePNG(ZStringT<60>(std::getenv("ZLISTBOX_BENCH_PNG")));
  ZDrawerToZBitmap direct(&world.Frame);
  world.Frame.Fill(grey);
  for (const Call& c : calls) c(direct);
  const int pixels = world.Frame.GetWidth() * world.Frame.GetHeight();
  for (int i = 0; i < pixels; ++i)
    if (!(world.Frame.GetPixels()[i] == painted.GetPixels()[i])) {
      state.SkipWithError("the replayed page differs from the painted one");
      return;
    }
  std::vector<double> a, b;
  Alternate(state, a, [&] { world.PaintPage(*box); }, b, [&] {
    for (const Call& c : calls) c(direct);
  });
  benchmark::DoNotOptimize(world.Frame.GetPixels());
  state.counters["page_us"] = Median(a);
  state.counters["calls_us"] = Median(b);
  state.counters["ratio"] = Median(a) / Median(b);
  state.counters["calls"] = double(calls.size());
}
BENCHMARK(BM_ListBoxPageAgainstItsDrawingCalls)->Iterations(2000);

}  // namespace
}  // namespace ZListBoxPaintBench
