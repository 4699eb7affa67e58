// A 1024 x 640 window of 300 controls of the default skin (buttons, check
// boxes, knobs, trackers, captioned panels, scroll bars, value buttons),
// painted whole through the software drawer, beside the same frame's drawer
// calls, recorded once, replayed straight on a drawer of the same bitmap:
// what the tree, the style's descriptors and painters cost over the drawing
// itself. The two sides alternate in one run; medians in ms per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ZBenchDrawing.h"
#include "ZBenchPairs.h"
#include "core/ZGlobals.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/ZControlValue.h"
#include "gui/ZRenderer.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZScrollBar.h"
#include "gui/controls/ZValueControls.h"
#include "gui/style/ZTexturedStyle.h"
#include "gui/style/ZWindowsModule.h"
#include "gui/values/ZValueNumber.h"
#include "support/ZDefaultSkin.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZTestControlTree.h"

namespace ZSkinnedFrameBench {
namespace {

using namespace ZBenchPairs;
using V = ZVector2DT<int>;
using R = ZRectT<int>;
using FloatValue = ZValueNumber<double, double, 0, 0>;
using ZBenchDrawing::Call;
using ZBenchDrawing::Fonts;
using ZBenchDrawing::RecordingDrawer;

// The grid fits the window: 20 columns of 51 take 1020 of 1024 pixels, 15 rows of 42 take 630 of
// 640.
constexpr int Width = 1024, Height = 640, Columns = 20, Rows = 15, CellX = 51, CellY = 42;

FloatValue* Ratio(double ratio) {
  auto* v = new FloatValue(ZTypeStorage<double>(0, 1), 0, 1);
  v->SetRatio(ratio);
  return v;
}

struct Scene {
  Fonts Faces;
  std::unique_ptr<ZWindowsModule> Module;
  std::unique_ptr<ZRecordingWindowSystem> System;
  std::unique_ptr<ZTexturedStyle> Style;
  ZBitmap Frame;
  // Takes Frame's address, so Frame is declared above it; the bitmap gets its size only in the
  // constructor body.
  RecordingDrawer Drawer{&Frame};
  std::unique_ptr<ZControl> Window;
  std::vector<Call> Calls;
  // Copy of Frame after the recorded paint, the reference for SameAsPainted().
  ZBitmap Painted;

  Scene() {
    ZGlobalsInstance.Initialize();
    Module = std::make_unique<ZWindowsModule>();
    System = std::make_unique<ZRecordingWindowSystem>();
    Frame.Create({Width, Height});
    System->Drawer = &Drawer;
    Style = ZMakeDefaultSkinStyle(*Module);
    Module->DefaultStyle = Style.get();
    Window = std::make_unique<ZControl>(Module->GetRootControl(), ZStringT<60>("W"));
    Window->Size = V(Width, Height);
    Window->Style = Style.get();
    // Set by hand, since this window goes through neither MakeWindow nor FirstInitialize here.
    Window->HasSystemWindow = true;
    Window->Initialized = true;
    Window->Renderer = new ZRenderer_ToWindow;
    std::vector<ZControl*> controls;
    for (int i = 0; i < Columns * Rows; ++i) {
      // Steps through 0.0 to 1.0 in tenths: i = 10 gives 1.0 and i = 11 starts again at 0.0. As 11
      // and 7 share no factor, each kind of value control below meets all eleven ratios.
      const double ratio = (i % 11) / 10.0;
      ZControl* c = nullptr;
      switch (i % 7) {
        case 0:
          c = new ZButton(*Window, ZStringT<60>("B"), ZContent("OK"));
          break;
        case 1:
          c = new ZCheckBox(*Window, ZStringT<60>("X"), ZContent("Box"));
          break;
        case 2:
          c = new ZKnob(*Window, ZStringT<60>("K"), Ratio(ratio), 1);
          break;
        case 3:
          c = new ZTracker(*Window, ZStringT<60>("T"), Ratio(ratio), 1);
          break;
        case 4: {
          auto* panel = new ZPanel(*Window, ZStringT<60>("P"), 1);
          panel->SetCaption(ZStringT<60>("Panel"), ZCaptionType::Normal);
          c = panel;
          break;
        }
        case 5:
          // Odd i stands upright, even i lies flat: i = 5 is vertical at 5, i = 82 horizontal at
          // 12. For these i the remainder is at most 68, so even with the 20 added it stays below
          // 100.
          c = new ZScrollBar(*Window, ZStringT<60>("S"), i % 2 ? ZOrientation::Vertical : ZOrientation::Horizontal, 0,
                             100, i % 70, 20);
          break;
        default:
          c = new ZValueButton(*Window, ZStringT<60>("N"), Ratio(ratio), 1);
          break;
      }
      // Row by row, with a one-pixel margin inside the cell: i = 23 is column 3, row 1, so it sits
      // at (154, 43) and measures 49 x 40.
      c->Pos = V(i % Columns * CellX + 1, i / Columns * CellY + 1);
      c->Size = V(CellX - 2, CellY - 2);
      controls.push_back(c);
    }
    ZPlaceTestTree(*Window);
    for (ZControl* c : controls) {
      Style->InitControl(*c);
      // A caption bar is laid out as its window's layout pass would.
      using Instance = ZTexturedStyle::ControlCaptionInstance;
      // Null for a control without a caption bar, which is then skipped. The cast is unchecked and
      // relies on this tag holding nothing but a ControlCaptionInstance.
      if (auto* bar = static_cast<Instance*>(c->Tags.Get(ZTexturedStyle::CaptionInstanceTag))) {
        bar->CaptionPanel->DetectMinimalSize();
        bar->Update(*Style, *c);
        bar->CaptionPanel->ExecuteLayout();
        bar->CaptionPanel->Dummy->ExecuteLayout();
      }
    }
    // Placed again because InitControl and the caption layouts ran after the first placing.
    ZPlaceTestTree(*Window);
    // The first frame makes what painters keep (colourised variants, glyphs);
    // the second is the one recorded.
    PaintWhole();
    Drawer.Into = &Calls;
    PaintWhole();
    // Stops the recording; otherwise each timed PaintWhole() would append to Calls and the replay
    // would grow.
    Drawer.Into = nullptr;
    Painted = Frame;
  }
  // The window goes first, while its style and module still exist. DefaultStyle is cleared before
  // the style it points to is freed, and the module goes last.
  ~Scene() {
    Window.reset();
    Module->DefaultStyle = nullptr;
    Style.reset();
    System.reset();
    Module.reset();
  }

  void PaintWhole() {
    // Translucent parts blend with what lies beneath, so each frame starts from the same opaque
    // grey. Replay() fills alike, which keeps the pixels comparable and the cost equal on both
    // sides.
    Frame.Fill(ZColor(40, 40, 40, 255));
    Window->WholeFramePainting = true;
    Window->PerformPaintDispatch();
    Window->WholeFramePainting = false;
  }
  // The fill goes to Frame whatever drawer is passed, so the drawer must draw on Frame too.
  void Replay(ZDrawer& drawer) {
    Frame.Fill(ZColor(40, 40, 40, 255));
    for (const Call& c : Calls) c(drawer);
  }
  bool SameAsPainted() const {
    const int n = Width * Height;
    for (int i = 0; i < n; ++i)
      if (!(Frame.GetPixels()[i] == Painted.GetPixels()[i])) return false;
    return true;
  }
};

void BM_SkinnedFrameAgainstItsDrawerCalls(benchmark::State& state) {
  Scene scene;
  ZDrawerToZBitmap direct(&scene.Frame);
  scene.Replay(direct);
  // Checked before timing: a call that was not recorded or a single differing pixel would mean the
  // two sides do unequal work, and the ratio would say nothing.
  if (scene.Drawer.Unrecorded || !scene.SameAsPainted()) {
    state.SkipWithError("the replayed frame differs from the painted one");
    return;
  }
  std::vector<double> painted, replayed, ratios;
  for (auto _ : state) {
    const double a = Time([&] { scene.PaintWhole(); });
    const double b = Time([&] { scene.Replay(direct); });
    painted.push_back(a);
    replayed.push_back(b);
    ratios.push_back(a / b);
    benchmark::DoNotOptimize(scene.Frame.GetPixels());
  }
  state.counters["painted_ms"] = Median(painted);
  state.counters["replayed_ms"] = Median(replayed);
  // Median of the per-pair ratios, not the quotient of the two medians: pairs (2, 1), (3, 2), (9,
  // 3) give 2, while the medians 3 and 2 would give 1.5.
  state.counters["ratio"] = Median(ratios);
  state.counters["controls"] = double(scene.Window->GetSubControlTotalCount());
  state.counters["calls"] = double(scene.Calls.size());
}
// Fixed at 200 pairs; the time column covers both sides together, so read the counters.
BENCHMARK(BM_SkinnedFrameAgainstItsDrawerCalls)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZSkinnedFrameBench
