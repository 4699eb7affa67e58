// The harmonics bar graph: painting 256 bars into a 1024-pixel field once
// its labels are cached, against the same fills and label blits sent to
// the drawer directly (recorded from one paint and replayed under the same
// clip rectangle).
#include <benchmark/benchmark.h>

#include <vector>

#include "../ZAlternated.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/shapes/ZBarGraphHarmonics.h"
#include "support/ZFontTest.h"
#include "support/ZGraphEditorTest.h"

namespace ZBarGraphHarmonicsBench {
namespace {

constexpr int Bars = 256, InnerWidth = 1024, InnerHeight = 300;

// Fixed colours and a synthetic font with glyphs; records the drawing
// calls while Recording is set.
class Drawer : public ZDrawerToZBitmap {
public:
  // A fill, a label mask blitted at its size, or a label shrunk to fit
  // (its coloured bitmap stretched).
  struct Call {
    ZRectT<int> Rect;
    ZColor Colour;
    ZAlphaMask* Mask = nullptr;
    ZBitmap* Bitmap = nullptr;
    ZVector2DT<int> Pos;
    ZRectT<int> Source;
  };

  explicit Drawer(ZBitmap* target) : ZDrawerToZBitmap(target) {
    for (int c = 33; c < 127; ++c) Text.SetMask(c, 4, 7, 0, 7, 220);
  }
  using ZDrawerToZBitmap::BitBltImage;

  ZColor GetColor(ZStdColor::Enum colour) override {
    return colour == ZStdColor::Blue ? ZColor(60, 120, 255, 255) : ZColor(250, 200, 0, 255);
  }
  ZFont* GetFont(ZStdFont::Enum) override { return &Text.Font; }
  void FillRectangle(ZRectT<int> rect, ZColor colour, ZColorOp::Enum op) override {
    if (Recording) Calls.push_back({rect, colour, nullptr, nullptr, {}, {}});
    ZDrawerToZBitmap::FillRectangle(rect, colour, op);
  }
  void BitBltImage(ZRectT<int> dest, ZAlphaMask& mask, ZVector2DT<int> pos, ZColor colour,
                   ZColorOp::Enum op) override {
    if (Recording) Calls.push_back({dest, colour, &mask, nullptr, pos, {}});
    ZDrawerToZBitmap::BitBltImage(dest, mask, pos, colour, op);
  }
  void StretchBlt(ZRectT<int> dest, ZBitmap& bitmap, ZRectT<int> src, uint8 alpha, ZColorOp::Enum op) override {
    if (Recording) Calls.push_back({dest, ZColor(0, 0, 0, alpha), nullptr, &bitmap, {}, src});
    ZDrawerToZBitmap::StretchBlt(dest, bitmap, src, alpha, op);
  }

  ZSyntheticFont Text;
  bool Recording = false;
  std::vector<Call> Calls;
};

struct Scene {
  Scene() {
    Frame.Create({InnerWidth + 20, InnerHeight + 20});
    ZGraphEditor& editor = Host.Editor;
    editor.Field = ZRectT<int>(10, 10, 10 + InnerWidth + 1, 10 + InnerHeight + 1);
    editor.FieldFrame = ZRectT<int>(8, 8, 12 + InnerWidth + 1, 12 + InnerHeight + 1);
    editor.OverlayRect = editor.FieldFrame;
    for (int i = 0; i < Bars; ++i) Values[i] = float(1.0 / (1 + 0.05 * i));
    Graph.Values = Values;
    Graph.Count = &Count;
    editor.AddGraph(Graph, 0);
    // The first paint renders the labels; the second records the calls.
    Graph.Paint(editor, Paint);
    Paint.Recording = true;
    Graph.Paint(editor, Paint);
    Paint.Recording = false;
  }
  void Direct() {
    const ZRectT<int> saved = Paint.GetClipRect();
    const ZRectT<int>& f = Host.Editor.Field;
    Paint.SetClipRect(saved.Intersect(ZRectT<int>(f.left + 1, f.top + 1, f.right - 1, f.bottom - 1)));
    for (const Drawer::Call& call : Paint.Calls) {
      if (call.Mask)
        Paint.BitBltImage(call.Rect, *call.Mask, call.Pos, call.Colour, ZColorOp::AlphaBlend);
      else if (call.Bitmap)
        Paint.StretchBlt(call.Rect, *call.Bitmap, call.Source, call.Colour.A, ZColorOp::AlphaBlend);
      else
        Paint.FillRectangle(call.Rect, call.Colour, ZColorOp::AlphaBlend);
    }
    Paint.SetClipRect(saved);
  }

  ZGraphEditorHost Host;
  ZBarGraphHarmonics Graph;
  float Values[Bars] = {};
  int Count = Bars;
  ZBitmap Frame;
  Drawer Paint{&Frame};
};

void BM_HarmonicsBarGraphPaintVsDirectFills(benchmark::State& state) {
  Scene s;
  if (s.Paint.Calls.size() != Bars + 9 + 9) {
    state.SkipWithError("the recorded paint is not 256 bars, 9 octave columns and 9 labels");
    return;
  }
  // Both sides must draw the same picture, or the ratio means nothing.
  const auto picture = [&](auto draw) {
    s.Frame.Fill(ZColor(0, 0, 0, 255));
    draw();
    return std::vector<ZColor>(s.Frame.GetPixels(), s.Frame.GetPixels() + s.Frame.GetWidth() * s.Frame.GetHeight());
  };
  if (picture([&] { s.Graph.Paint(s.Host.Editor, s.Paint); }) != picture([&] { s.Direct(); })) {
    state.SkipWithError("the two sides draw different pictures");
    return;
  }
  ZAlternatedRun(
      state, [&] { s.Graph.Paint(s.Host.Editor, s.Paint); }, [&] { s.Direct(); }, 20, "direct");
}
BENCHMARK(BM_HarmonicsBarGraphPaintVsDirectFills)->Iterations(60);

}  // namespace
}  // namespace ZBarGraphHarmonicsBench
