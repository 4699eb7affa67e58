// One drag step in the colour editor's field (a mouse move with the left
// button held: the two components taken from the pointer, the strip
// refilled, the control invalidated, the change raised) beside
// ZBitmap::Fill of a bitmap of the strip's 24 x 256 pixels. The step
// refills only the strip, so it should cost a small multiple of that fill.
// The field stands alone in a window without a system window, and nothing
// listens to its change event, so nothing is queued.
#include <benchmark/benchmark.h>

#include "../ZAlternated.h"
#include "graphics/ZBitmap.h"
#include "gui/ZControl.h"
#include "gui/dialogs/ZColorEditor.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"

namespace ZColorEditorFieldBench {
namespace {

struct Scene {
  ZWindowsModule Module;
  ZFlatTestStyle Style;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
  ZColorEditorField* Field = new ZColorEditorField(Window, ZStringT<60>("field"));
  ZBitmap Strip;
  ZSystemEventParams Move;
  int Step = 0;

  Scene() {
    Module.DefaultStyle = &Style;
    Field->LeftPressed = true;
    Strip.Create(ZVector2DT<int>(ZColorEditorField::StripWidth, ZColorEditorField::FieldSize));
    Move.control = &Window;
    Move.type = ZSystemEventParams::MouseMove;
    Move.flags = ZSystemEventParams::ButtonLeft;
  }
  ~Scene() { Module.DefaultStyle = nullptr; }

  // The pointer walks a diagonal of the field, so every step is a change.
  void DragStep() {
    Step = (Step + 1) & 255;
    Move.position = Field->TotalPos + ZVector2DT<int>(Step, 255 - Step);
    benchmark::DoNotOptimize(Field->Event(Move));
  }
  void FillStrip() {
    Strip.Fill(ZColor(uint8(Step), 0, 0, 255));
    Step = (Step + 1) & 255;
    benchmark::DoNotOptimize(Strip.GetPixels());
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_FieldDragStep(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) scene.DragStep();
}
BENCHMARK(BM_FieldDragStep)->Unit(benchmark::kMicrosecond);

void BM_StripFill(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) scene.FillStrip();
}
BENCHMARK(BM_StripFill)->Unit(benchmark::kMicrosecond);

// Rounds of 200 calls per side, alternating which goes first.
void BM_FieldDragStepBesideStripFill(benchmark::State& state) {
  Scene& scene = TheScene();
  ZAlternatedRun(state, [&] { scene.DragStep(); }, [&] { scene.FillStrip(); }, 200, "fill");
}
BENCHMARK(BM_FieldDragStepBesideStripFill)->Iterations(101)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ZColorEditorFieldBench
