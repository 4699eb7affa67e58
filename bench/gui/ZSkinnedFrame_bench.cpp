// A 1024 x 640 window of 300 controls of the default skin (buttons, check
// boxes, knobs, trackers, captioned panels, scroll bars, value buttons),
// painted whole through the software drawer, beside the same frame's drawer
// calls, recorded once, replayed straight on a drawer of the same bitmap:
// what the tree, the style's descriptors and painters cost over the drawing
// itself. The two sides alternate in one run; medians in ms per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZBenchPairs.h"
#include "core/ZGlobals.h"
#include "data/ZFile.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "graphics/ZFont.h"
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
#include "support/ZScopedEnvironment.h"
#include "support/ZTestControlTree.h"

namespace ZSkinnedFrameBench {
namespace {

using namespace ZBenchPairs;
using V = ZVector2DT<int>;
using R = ZRectT<int>;
using FloatValue = ZValueNumber<double, double, 0, 0>;
using Call = std::function<void(ZDrawer&)>;

constexpr int Width = 1024, Height = 640, Columns = 20, Rows = 15, CellX = 51, CellY = 42;

// The bitmap drawer writing down every drawing call it is asked to do, as a
// call on another drawer. Images are held by address: the style keeps them.
class RecordingDrawer : public ZDrawerToZBitmap {
public:
  using ZDrawerToZBitmap::ZDrawerToZBitmap;
  std::vector<Call>* Into = nullptr;
  bool Unrecorded = false;

#define Z_RECORD(call)                                                  \
  do {                                                                  \
    if (Into) Into->push_back([=](ZDrawer& d) { d.call; });             \
    ZDrawerToZBitmap::call;                                             \
  } while (0)
  void SetControlState(ZControlState::Set s) override { Z_RECORD(SetControlState(s)); }
  void SetClipRect(const R& r) override { Z_RECORD(SetClipRect(r)); }
  void PatBltFromRect(R dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.PatBltFromRect(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::PatBltFromRect(dest, bitmap, src, alpha, op);
  }
  void BitBlt(R dest, ZBitmap& bitmap, V pos, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.BitBlt(dest, *b, pos, alpha, op); });
    ZDrawerToZBitmap::BitBlt(dest, bitmap, pos, alpha, op);
  }
  void AlphaMask(R dest, ZAlphaMask& mask, V pos, ZColor colour, ZColorOp::Enum op) override {
    ZAlphaMask* m = &mask;
    if (Into) Into->push_back([=](ZDrawer& d) { d.AlphaMask(dest, *m, pos, colour, op); });
    ZDrawerToZBitmap::AlphaMask(dest, mask, pos, colour, op);
  }
  void StretchBlt(R dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBlt(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::StretchBlt(dest, bitmap, src, alpha, op);
  }
  void StretchBltF(ZRectT<double> dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBltF(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::StretchBltF(dest, bitmap, src, alpha, op);
  }
  void BitBltImage(R dest, ZBitmap& bitmap, V pos, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.BitBltImage(dest, *b, pos, alpha, op); });
    ZDrawerToZBitmap::BitBltImage(dest, bitmap, pos, alpha, op);
  }
  void BitBltImage(R dest, ZAlphaMask& mask, V pos, ZColor colour, ZColorOp::Enum op) override {
    ZAlphaMask* m = &mask;
    if (Into) Into->push_back([=](ZDrawer& d) { d.BitBltImage(dest, *m, pos, colour, op); });
    ZDrawerToZBitmap::BitBltImage(dest, mask, pos, colour, op);
  }
  void StretchBltH(R dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBltH(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::StretchBltH(dest, bitmap, src, alpha, op);
  }
  void StretchBltV(R dest, ZBitmap& bitmap, R src, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBltV(dest, *b, src, alpha, op); });
    ZDrawerToZBitmap::StretchBltV(dest, bitmap, src, alpha, op);
  }
  void RotatedBlt(R dest, ZBitmap& bitmap, R src, float angle, uint8 alpha, ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.RotatedBlt(dest, *b, src, angle, alpha, op); });
    ZDrawerToZBitmap::RotatedBlt(dest, bitmap, src, angle, alpha, op);
  }
  void StretchBltArc(R dest, ZBitmap& bitmap, R src, double a1, double a2, uint8 alpha,
                     ZColorOp::Enum op) override {
    ZBitmap* b = &bitmap;
    if (Into) Into->push_back([=](ZDrawer& d) { d.StretchBltArc(dest, *b, src, a1, a2, alpha, op); });
    ZDrawerToZBitmap::StretchBltArc(dest, bitmap, src, a1, a2, alpha, op);
  }
  void AlignedTextOutCore(ZFont& font, R rect, const ZStringT<60>& text, ZSet<char> flags, ZColor colour,
                          ZColorOp::Enum op) override {
    ZFont* f = &font;
    if (Into) Into->push_back([=](ZDrawer& d) { d.AlignedTextOutCore(*f, rect, text, flags, colour, op); });
    ZDrawerToZBitmap::AlignedTextOutCore(font, rect, text, flags, colour, op);
  }
  void LineTo(const V& p, const ZLineParams& params) override { Z_RECORD(LineTo(p, params)); }
  void Line(const V& a, const V& b, const ZLineParams& params) override { Z_RECORD(Line(a, b, params)); }
  void LineToF(const ZVector2DT<double>& p, const ZLineParams& params) override { Z_RECORD(LineToF(p, params)); }
  void LineF(const ZVector2DT<double>& a, const ZVector2DT<double>& b, const ZLineParams& params) override {
    Z_RECORD(LineF(a, b, params));
  }
  void LineFinish() override { Z_RECORD(LineFinish()); }
  void Rectangle(R r, ZColor c, ZColorOp::Enum op) override { Z_RECORD(Rectangle(r, c, op)); }
  void FillRectangle(R r, ZColor c, ZColorOp::Enum op) override { Z_RECORD(FillRectangle(r, c, op)); }
  void FillRectangleGradient(R r, ZColor a, ZColor b, ZOrientation::Enum o, ZColorOp::Enum op) override {
    Z_RECORD(FillRectangleGradient(r, a, b, o, op));
  }
  void RoundRectangle(R r, int radius, ZColor c, ZColorOp::Enum op) override {
    Z_RECORD(RoundRectangle(r, radius, c, op));
  }
  void FillRoundRectangle(R r, int radius, ZColor c, ZColorOp::Enum op) override {
    Z_RECORD(FillRoundRectangle(r, radius, c, op));
  }
  void Circle(V centre, int radius, ZColor c, ZColorOp::Enum op) override { Z_RECORD(Circle(centre, radius, c, op)); }
  void FillCircle(V centre, int radius, ZColor c, ZColorOp::Enum op) override {
    Z_RECORD(FillCircle(centre, radius, c, op));
  }
  void FillTriangle(V a, V b, V c, ZColor colour, ZColorOp::Enum op) override {
    Z_RECORD(FillTriangle(a, b, c, colour, op));
  }
  void PolyLine(ZPolygonT<V>& polygon, const ZLineParams& params, const V& offset) override {
    if (Into) Into->push_back([p = polygon, params, offset](ZDrawer& d) mutable { d.PolyLine(p, params, offset); });
    ZDrawerToZBitmap::PolyLine(polygon, params, offset);
  }
  void PolyLineF(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params, const V& offset) override {
    if (Into) Into->push_back([p = polygon, params, offset](ZDrawer& d) mutable { d.PolyLineF(p, params, offset); });
    ZDrawerToZBitmap::PolyLineF(polygon, params, offset);
  }
  void FillPolygon(ZPolygonT<V>& polygon, ZColor c, ZColorOp::Enum op, const V& offset) override {
    if (Into) Into->push_back([p = polygon, c, op, offset](ZDrawer& d) mutable { d.FillPolygon(p, c, op, offset); });
    ZDrawerToZBitmap::FillPolygon(polygon, c, op, offset);
  }
  void FillPolygonF(ZPolygonT<ZVector2DT<double> >& polygon, ZColor c, ZColorOp::Enum op, const V& offset) override {
    if (Into)
      Into->push_back([p = polygon, c, op, offset](ZDrawer& d) mutable { d.FillPolygonF(p, c, op, offset); });
    ZDrawerToZBitmap::FillPolygonF(polygon, c, op, offset);
  }
  void PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double> >& polygon, const ZLineParams& params,
                               const V& offset) override {
    if (Into)
      Into->push_back([p = polygon, params, offset](ZDrawer& d) mutable { d.PaintHorizontalPolyLine(p, params, offset); });
    ZDrawerToZBitmap::PaintHorizontalPolyLine(polygon, params, offset);
  }
  // Graphs are no skin's: a frame using them is reported, not replayed.
  void PaintHorizontalGraph(ZPolygonT<ZVector2DT<double> >& polygon, int baseY, ZGraphColors& colours,
                            ZColorOp::Enum op, const V& offset) override {
    Unrecorded = Unrecorded || Into;
    ZDrawerToZBitmap::PaintHorizontalGraph(polygon, baseY, colours, op, offset);
  }
  void PaintHorizontalIntervalGraph(ZPolygonT<ZVector2DT<double> >& upper, ZPolygonT<ZVector2DT<double> >& lower,
                                    ZColor c, ZColorOp::Enum op, const V& offset) override {
    Unrecorded = Unrecorded || Into;
    ZDrawerToZBitmap::PaintHorizontalIntervalGraph(upper, lower, c, op, offset);
  }
  void SetPixel(const V& p, ZColor c) override { Z_RECORD(SetPixel(p, c)); }
#undef Z_RECORD
};

FloatValue* Ratio(double ratio) {
  auto* v = new FloatValue(ZTypeStorage<double>(0, 1), 0, 1);
  v->SetRatio(ratio);
  return v;
}

// The font system over a private folder holding Roboto and DejaVu Sans, so
// the skin's texts draw with the faces the tests use.
struct Fonts {
  ZScopedEnvironment Env;
  std::filesystem::path Root;
  Fonts() {
    char pattern[] = "/tmp/zskinbenchXXXXXX";
    Root = mkdtemp(pattern);
    Env.Set("XDG_DATA_DIRS", (Root / "global").string());
    Env.Set("XDG_DATA_HOME", (Root / "user").string());
    Env.Set("HOME", (Root / "home").string());
    ZFile::SystemPath::ResetForTesting();
    const std::filesystem::path fonts = Root / "global/Pellwick/Fonts";
    std::filesystem::create_directories(fonts);
    std::filesystem::create_directories(Root / "home");
    const std::string roboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-";
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"})
      std::filesystem::copy_file(roboto + style + ".ttf", fonts / (std::string("Roboto-") + style + ".ttf"));
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts / "DejaVuSans.ttf");
    ZFont::Init();
  }
  ~Fonts() {
    ZFont::Close();
    ZFile::SystemPath::ResetForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }
};

struct Scene {
  Fonts Faces;
  std::unique_ptr<ZWindowsModule> Module;
  std::unique_ptr<ZRecordingWindowSystem> System;
  std::unique_ptr<ZTexturedStyle> Style;
  ZBitmap Frame;
  RecordingDrawer Drawer{&Frame};
  std::unique_ptr<ZControl> Window;
  std::vector<Call> Calls;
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
    Window->HasSystemWindow = true;
    Window->Initialized = true;
    Window->Renderer = new ZRenderer_ToWindow;
    std::vector<ZControl*> controls;
    for (int i = 0; i < Columns * Rows; ++i) {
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
          c = new ZScrollBar(*Window, ZStringT<60>("S"), i % 2 ? ZOrientation::Vertical : ZOrientation::Horizontal, 0,
                             100, i % 70, 20);
          break;
        default:
          c = new ZValueButton(*Window, ZStringT<60>("N"), Ratio(ratio), 1);
          break;
      }
      c->Pos = V(i % Columns * CellX + 1, i / Columns * CellY + 1);
      c->Size = V(CellX - 2, CellY - 2);
      controls.push_back(c);
    }
    ZPlaceTestTree(*Window);
    for (ZControl* c : controls) {
      Style->InitControl(*c);
      // A caption bar is laid out as its window's layout pass would.
      using Instance = ZTexturedStyle::ControlCaptionInstance;
      if (auto* bar = static_cast<Instance*>(c->Tags.Get(ZTexturedStyle::CaptionInstanceTag))) {
        bar->CaptionPanel->DetectMinimalSize();
        bar->Update(*Style, *c);
        bar->CaptionPanel->ExecuteLayout();
        bar->CaptionPanel->Dummy->ExecuteLayout();
      }
    }
    ZPlaceTestTree(*Window);
    // The first frame makes what painters keep (colourised variants, glyphs);
    // the second is the one recorded.
    PaintWhole();
    Drawer.Into = &Calls;
    PaintWhole();
    Drawer.Into = nullptr;
    Painted = Frame;
  }
  ~Scene() {
    Window.reset();
    Module->DefaultStyle = nullptr;
    Style.reset();
    System.reset();
    Module.reset();
  }

  void PaintWhole() {
    Frame.Fill(ZColor(40, 40, 40, 255));
    Window->WholeFramePainting = true;
    Window->PerformPaintDispatch();
    Window->WholeFramePainting = false;
  }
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

template <class F>
double Time(F&& f) {
  const auto start = Clock::now();
  f();
  return Milliseconds(Clock::now() - start);
}

void BM_SkinnedFrameAgainstItsDrawerCalls(benchmark::State& state) {
  Scene scene;
  ZDrawerToZBitmap direct(&scene.Frame);
  scene.Replay(direct);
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
  state.counters["ratio"] = Median(ratios);
  state.counters["controls"] = double(scene.Window->GetSubControlTotalCount());
  state.counters["calls"] = double(scene.Calls.size());
}
BENCHMARK(BM_SkinnedFrameAgainstItsDrawerCalls)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZSkinnedFrameBench
