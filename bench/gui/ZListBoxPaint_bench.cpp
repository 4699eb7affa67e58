// A page of 40 rows of a list box with a fixed item height, painted
// through the style's item operations onto the bitmap drawer: from lists of
// 1 000 and of 100 000 items (the page should cost the same), and beside
// the same drawing calls, recorded from one page, sent straight to the
// drawer (what the list box adds over the drawing). Each pair alternates
// its two sides in one run and reports their medians in microseconds.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ZBenchPairs.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZListBox.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"

namespace ZListBoxPaintBench {
namespace {

using namespace ZBenchPairs;
constexpr int Width = 200, RowPixels = 10, Rows = 40;

struct Call {
  bool Clip;
  ZRectT<int> Rect;
  ZColor Colour;
};

class RecordingDrawer : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  void SetClipRect(const ZRectT<int>& r) override {
    if (Into) Into->push_back({true, r, ZColor()});
    ZDrawerToZBitmap::SetClipRect(r);
  }
  void FillRectangle(ZRectT<int> r, ZColor c, ZColorOp::Enum op) override {
    if (Into) Into->push_back({false, r, c});
    ZDrawerToZBitmap::FillRectangle(r, c, op);
  }
  std::vector<Call>* Into = nullptr;
};

// Rows in two greys, the selected one light.
class RowStyle : public ZFlatTestStyle {
public:
  void PaintControlItem(ZControl&, ZDrawer& drawer, const ZRectT<int>& row, ZListItemState::Set s, bool) override {
    const bool selected = (s.GetBits() & ZListItemState::Selected) != 0;
    drawer.FillRectangle(row, selected ? ZColor(230, 230, 230, 255) : ZColor(60, 60, 60, 255), ZColorOp::Copy);
  }
};

struct Scene {
  ZWindowsModule Module;
  RowStyle Style;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
  ZBitmap Frame;
  RecordingDrawer Drawer{&Frame};
  ZListBox* Box;

  // Without texts the rows carry empty contents: the list box's own work
  // over the drawing, without the text layout of a style without fonts.
  explicit Scene(int count, bool texts = true) {
    Module.DefaultStyle = &Style;
    Window.Style = &Style;
    Frame.Create(ZVector2DT<int>(Width + 10, Rows * RowPixels));
    Box = new ZListBox(Window, ZStringT<60>("L"));
    Box->ItemHeight = RowPixels;
    for (int i = 0; i < count; ++i) {
      auto* item = new ZListBoxItem;
      if (texts) item->Content = ZContent(ZStringT<60>(("Item " + std::to_string(i)).c_str()));
      Box->GetItems().Add(item);
    }
    Box->Size = ZVector2DT<int>(Width + 10, Rows * RowPixels);
    Box->ClientRect = ZRectT<int>(0, 0, Width - 1, Rows * RowPixels - 1);
    Box->VScrollBar->Pos = ZVector2DT<int>(Width, 0);
    Box->VScrollBar->Size = ZVector2DT<int>(10, Rows * RowPixels);
    Box->InitializeControl();
    Box->SetSelected(count / 2, 0);
  }
  ~Scene() { Module.DefaultStyle = nullptr; }
  void PaintPage() {
    Drawer.SetClipRect(ZRectT<int>(0, 0, Width + 9, Rows * RowPixels - 1));
    Box->Paint(Drawer);
  }
};

template <class F>
double Time(F&& f) {
  const auto start = Clock::now();
  f();
  return Milliseconds(Clock::now() - start) * 1000.0;
}

void BM_ListBoxPageFrom1000And100000Items(benchmark::State& state) {
  Scene small(1000), large(100000);
  std::vector<double> a, b;
  for (auto _ : state) {
    a.push_back(Time([&] { small.PaintPage(); }));
    b.push_back(Time([&] { large.PaintPage(); }));
    benchmark::DoNotOptimize(large.Frame.GetPixels());
  }
  state.counters["items1000_us"] = Median(a);
  state.counters["items100000_us"] = Median(b);
  state.counters["ratio"] = Median(b) / Median(a);
}
BENCHMARK(BM_ListBoxPageFrom1000And100000Items)->Iterations(2000);

void BM_ListBoxPageAgainstItsDrawingCalls(benchmark::State& state) {
  Scene scene(1000, state.range(0) != 0);
  std::vector<Call> calls;
  scene.Drawer.Into = &calls;
  scene.PaintPage();
  scene.Drawer.Into = nullptr;
  ZDrawerToZBitmap direct(&scene.Frame);
  std::vector<double> a, b;
  for (auto _ : state) {
    a.push_back(Time([&] { scene.PaintPage(); }));
    b.push_back(Time([&] {
      for (const Call& c : calls) {
        if (c.Clip)
          direct.SetClipRect(c.Rect);
        else
          direct.FillRectangle(c.Rect, c.Colour, ZColorOp::Copy);
      }
    }));
    benchmark::DoNotOptimize(scene.Frame.GetPixels());
  }
  state.counters["page_us"] = Median(a);
  state.counters["calls_us"] = Median(b);
  state.counters["ratio"] = Median(a) / Median(b);
  state.counters["calls"] = double(calls.size());
}
BENCHMARK(BM_ListBoxPageAgainstItsDrawingCalls)->ArgName("texts")->Arg(1)->Arg(0)->Iterations(2000);

}  // namespace
}  // namespace ZListBoxPaintBench
