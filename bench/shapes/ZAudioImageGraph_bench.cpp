// The audio image graph: a paint of the kept picture against the one
// stretched blit it makes, and the first paint of a long buffer, which
// renders the picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "../ZAlternated.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/shapes/ZAudioImageGraph.h"
#include "support/ZGraphEditorTest.h"

namespace {

constexpr int FieldWidth = 800, FieldHeight = 300;

void TenSecondsOfStereo(ZAudioBuffer& buffer) {
  const int length = 441000;
  buffer.Create(2, 44100, length, 0);
  for (int i = 0; i < length; ++i) {
    const double t = i / 44100.0;
    buffer.GetChannel(0)[i] = float(0.8 * std::sin(6.283185307179586 * (110 + 40 * t) * t));
    buffer.GetChannel(1)[i] = float(0.5 * std::sin(6.283185307179586 * 440 * t) * std::exp(-0.2 * t));
  }
}

struct Scene {
  Scene() {
    TenSecondsOfStereo(Buffer);
    Frame.Create({FieldWidth, FieldHeight});
    Host.Editor.Field = ZRectT<int>(0, 0, FieldWidth - 1, FieldHeight - 1);
    Graph.Buffer = &Buffer;
  }
  ZGraphEditorHost Host;
  ZAudioBuffer Buffer;
  ZAudioImageGraph Graph;
  ZBitmap Frame;
  ZDrawerToZBitmap Drawer{&Frame};
};

// Ours: Paint with the picture current; anchor: the StretchBlt it makes.
void BM_AudioImageCachedPaintVsStretchBlt(benchmark::State& state) {
  Scene s;
  s.Graph.Paint(s.Host.Editor, s.Drawer);
  const uint8 alpha = s.Graph.GetColorValue(s.Host.Editor, s.Drawer).A;
  const ZRectT<int> source(0, 0, s.Graph.Image.GetWidth() - 1, s.Graph.Image.GetHeight() - 1);
  ZAlternatedRun(
      state, [&] { s.Graph.Paint(s.Host.Editor, s.Drawer); },
      [&] { s.Drawer.StretchBlt(s.Host.Editor.Field, s.Graph.Image, source, alpha, ZColorOp::AlphaBlend); }, 20,
      "stretchblt");
}
BENCHMARK(BM_AudioImageCachedPaintVsStretchBlt)->Iterations(60);

// The first paint of ten seconds of stereo at 44.1 kHz into the field:
// waveform (0) and spectrogram (1).
void BM_AudioImageFirstPaint(benchmark::State& state) {
  Scene s;
  if (state.range(0)) s.Graph.ImageFlags |= ZAudioImageGraph::Spectrogram;
  s.Graph.Paint(s.Host.Editor, s.Drawer);  // the generator's tasks and plans
  std::vector<double> ms;
  for (auto _ : state) {
    s.Graph.ImageFlags |= ZAudioImageGraph::Dirty;
    // Wall time: the spectrogram's columns are computed on pool threads.
    const auto start = std::chrono::steady_clock::now();
    s.Graph.Paint(s.Host.Editor, s.Drawer);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::ClobberMemory();
  }
  state.counters["first_paint_ms"] = ZBenchMedian(ms);
  state.SetLabel(ZAlternatedLoad());
}
BENCHMARK(BM_AudioImageFirstPaint)->Arg(0)->Arg(1)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
