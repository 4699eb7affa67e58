// The analyser's graphs painted: value strips, curve and bars through a
// recording drawer, the sonogram's strips oldest first, and the editor set
// up by ConfigureGraphEditor and CreatePlainEditor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dsp/ZAnalyzer.h"
#include "support/ZDrawerLogText.h"
#include "support/ZGraphEditorTest.h"

namespace ZAnalyzerGraphsTests {
namespace {

using Advanced = ZSpectralAnalyzerAdvancedT<float, 1024>;

class Recorder : public ZDrawer {
public:
  ZColor GetColor(ZStdColor::Enum) override { return ZColor(100, 100, 100, 200); }
  int ConvertStandardX(int v) override { return v; }
  int ConvertStandardY(int v) override { return v; }
  ZRectT<int> GetClipRect() const override { return Clip; }
  void SetClipRect(const ZRectT<int>& r) override { Clip = r; }
  void FillRectangle(ZRectT<int> r, ZColor c, ZColorOp::Enum) override {
    Strip.push_back(ZLogText(r) + " " + ZLogText(c));
  }
  void FillRectangleGradient(ZRectT<int> r, ZColor top, ZColor bottom, ZOrientation::Enum, ZColorOp::Enum) override {
    Log.push_back("bar " + ZLogText(r) + " " + ZLogText(top) + " " + ZLogText(bottom));
  }
  void PaintHorizontalGraph(ZPolygonT<ZVector2DT<double>>& p, int baseY, ZGraphColors& colours, ZColorOp::Enum,
                            const ZVector2DT<int>&) override {
    Log.push_back("fill " + std::to_string(p.GetCount()) + " to " + std::to_string(baseY) + " " +
                  ZLogText(colours.GetColor(0)));
  }
  void PaintHorizontalPolyLine(ZPolygonT<ZVector2DT<double>>& p, const ZLineParams& params,
                               const ZVector2DT<int>&) override {
    Log.push_back("line " + std::to_string(p.GetCount()) + " w" + std::to_string(params.Width) + " " +
                  ZLogText(params.Color));
  }
  void BitBlt(ZRectT<int> dest, ZBitmap& bitmap, ZVector2DT<int> from, uint8 alpha, ZColorOp::Enum) override {
    Log.push_back("blit " + ZLogText(dest) + " " + std::to_string(reinterpret_cast<uintptr_t>(&bitmap)) + " " +
                  std::to_string(from.x) + "," + std::to_string(from.y) + " a" + std::to_string(alpha));
  }
  ZRectT<int> Clip = ZRectT<int>(-1000, -1000, 1000, 1000);
  std::vector<std::string> Log;
  std::vector<std::string> Strip;
};

// An analyser at 48 kHz whose comparison curve shows -60 dB below bin 512
// and 0 dB from there on, over a -60 dB floor, unsmoothed and untilted.
struct ComparisonFixture {
  ComparisonFixture() {
    a.Slope = 0;
    a.Smoothness = 0;
    a.UpdateSmoothness();
    a.Normalize = false;
    a.ComparisonEnable = true;
    a.ComparisonAppearance.ShowColorValues = true;
    for (int i = 0; i < 1024; ++i) a.ComparisonSpectrum[i] = i < 512 ? 1e-3f : 1.0f;
    a.EnableWhenHidden = true;
    a.FFTSizePow = 11;
    a.Initialize(48000, true);
    a.DisplayFloor = -60;
    host.Editor.Field = ZRectT<int>(0, 0, 99, 49);
    host.Editor.MinX.Set(0);
    host.Editor.MaxX.Set(1);
    a.ComputePeakMax();
  }
  Advanced a;
  ZGraphEditorHost host;
  Recorder d;
};

TEST(ZAnalyzerGraphs, TheValueStripLiesInItsRowInTheMapsColours) {
  ComparisonFixture f;
  // The first live curve shows its strip too, so the comparison's is the
  // second row.
  EXPECT_EQ(f.a.Comparison.ColorStripRow, 1);
  f.a.Comparison.Paint(f.host.Editor, f.d);
  ASSERT_EQ(f.d.Strip.size(), 100u);
  // Rows 30 ... 39: the quiet half in the map's transparent first colour,
  // the loud half in its white, at the graph's alpha (0.75 x 255, then
  // through the style colour's 200: 150).
  EXPECT_EQ(f.d.Strip[0], "(0,30,0,39) 00000000");
  EXPECT_EQ(f.d.Strip[99], "(99,30,99,39) ffffff96");
  // Then the curve: fill at 0.3, line at full alpha.
  EXPECT_EQ(f.d.Log, (std::vector<std::string>{"fill 100 to 49 bf00002d", "line 100 w2 bf000096"}));

  // A filling strip covers the plot from above its top down to its row at
  // half the alpha.
  f.a.ComparisonAppearance.ShowColorValuesFill = true;
  f.a.UpdateGraphEditorSettings();
  f.d.Strip.clear();
  f.d.Log.clear();
  f.a.Comparison.Paint(f.host.Editor, f.d);
  ASSERT_EQ(f.d.Strip.size(), 100u);
  EXPECT_EQ(f.d.Strip[99], "(99,-1,99,39) ffffff4b");
}

TEST(ZAnalyzerGraphs, ViewTypesDrawBarsAndNothingElse) {
  ComparisonFixture f;
  struct Case {
    int viewType;
    size_t bars;
  };
  for (const Case c : {Case{1, 30}, Case{2, 10}}) {
    f.a.ViewType = c.viewType;
    f.d.Log.clear();
    f.d.Strip.clear();
    f.a.Comparison.Paint(f.host.Editor, f.d);
    ASSERT_EQ(f.d.Log.size(), c.bars) << c.viewType;
    EXPECT_TRUE(f.d.Strip.empty());
    for (const std::string& bar : f.d.Log) EXPECT_EQ(bar.substr(0, 4), "bar ");
  }
  // Ten bars: the first quiet (down at the base line), the last loud (up to
  // the top), 2 pixels apart.
  EXPECT_EQ(f.d.Log.front(), "bar (0,49,9,49) bf000096 bf00003a");
  EXPECT_EQ(f.d.Log[1].substr(0, 12), "bar (11,49,1");
  EXPECT_EQ(f.d.Log.back(), "bar (91,0,99,49) bf000096 bf00003a");
}

TEST(ZAnalyzerGraphs, TheRainbowColoursBarsByTheirPlace) {
  ComparisonFixture f;
  f.a.RainbowEnabled = true;
  f.a.ViewType = 2;
  f.a.Comparison.Paint(f.host.Editor, f.d);
  ASSERT_EQ(f.d.Log.size(), 10u);
  // The first bar in the rainbow's dark red, the last (from 0.9) in its
  // last stop, at the analyser's opacity.
  EXPECT_EQ(f.d.Log.front(), "bar (0,49,9,49) 500000bf 5000004b");
  EXPECT_EQ(f.d.Log.back().substr(f.d.Log.back().size() - 18), " b40aeebf b40aee4b");
}

// An analyser at 48 kHz whose sonogram runs without an editor, frames of
// 2048 samples.
void StartSonogram(Advanced& a) {
  a.SonogramEnabled = true;
  a.EnableWhenHidden = true;
  a.FFTSizePow = 11;
  a.Initialize(48000, true);
}

TEST(ZAnalyzerGraphs, TheSonogramBlitsTheOldestRowFirst) {
  Advanced a;
  StartSonogram(a);
  ZGraphEditorHost host;
  host.Editor.Field = ZRectT<int>(0, 0, 99, 99);
  Recorder d;
  Advanced::Sonogram& s = a.SonogramGraph;
  s.Paint(host.Editor, d);
  ASSERT_EQ(s.RingSize, 100);
  ASSERT_EQ(s.Strips.size(), 2u);
  const std::string first = std::to_string(reinterpret_cast<uintptr_t>(s.Strips[0]));
  const std::string second = std::to_string(reinterpret_cast<uintptr_t>(s.Strips[1]));
  // Opacity 0.75 x sonogram alpha 1: 191, through the style alpha 200.
  EXPECT_EQ(d.Log, (std::vector<std::string>{"blit (0,0,99,63) " + first + " 0,0 a150",
                                             "blit (0,64,99,99) " + second + " 0,0 a150"}));
  // With the next row at 30, rows 30 ... 99 come first, each run within its
  // strip, then 0 ... 29 at the bottom.
  s.WritePosition = s.RenderedPosition = 30;
  d.Log.clear();
  s.Paint(host.Editor, d);
  EXPECT_EQ(d.Log, (std::vector<std::string>{"blit (0,0,99,33) " + first + " 0,30 a150",
                                             "blit (0,34,99,69) " + second + " 0,0 a150",
                                             "blit (0,70,99,99) " + first + " 0,0 a150"}));
  // Nothing to show for an empty plot.
  host.Editor.Field = ZRectT<int>(0, 0, -1, -1);
  d.Log.clear();
  s.Paint(host.Editor, d);
  EXPECT_TRUE(d.Log.empty());
}

// The newest rows at the bottom of the software drawer's picture.
TEST(ZAnalyzerGraphs, TheSonogramShowsNewRowsAtTheBottom) {
  ZGraphEditorTestWindow w;
  ZControl window(w.Module.GetRootControl(), ZStringT<60>("W"));
  w.Attach(window);
  Advanced a;
  a.Enabled = false;
  StartSonogram(a);
  w.Editor->AddGraph(a.SonogramGraph, true);
  w.PaintWhole();  // sizes the ring: 100 rows
  std::vector<float> tone(2048 * 3);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.5 * std::sin(2 * M_PI * 1000 * double(i) / 48000));
  float* mono[1] = {tone.data()};
  a.Process(mono, mono, mono, int(tone.size()), 1);
  const int queued = a.SonogramGraph.QueueCount;
  ASSERT_GT(queued, 3);
  w.PaintWhole();
  // 1 kHz lies at column (log10 1000 - log10 20) / 3 x 199.
  const int x = int(std::lround((3 - std::log10(20.0)) / 3 * 199));
  const ZColor bg = ZGraphEditorTestWindow::Background();
  EXPECT_NE(w.At(x, 99), bg);
  EXPECT_NE(w.At(x, 100 - queued + 1), bg);
  EXPECT_EQ(w.At(x, 100 - queued - 2), bg);  // rows from before: silent, transparent
  EXPECT_EQ(w.At(x, 0), bg);
}

TEST(ZAnalyzerEditor, ConfiguringAnEditorSetsItUpForTheAnalyser) {
  ZGraphEditorHost host;
  ZGraphEditor& e = host.Editor;
  Advanced a;
  a.Options |= Advanced::SecondGainAxis;
  a.AxisColor = ZColor(1, 2, 3, 4);
  a.GridColor = ZColor(5, 6, 7, 8);
  a.ConfigureGraphEditor(&e);
  ASSERT_EQ(e.Graphs.GetCount(), 12);
  EXPECT_EQ(e.Graphs[0], &a.Comparison);
  EXPECT_EQ(e.Graphs[1], &a.Curves[0][0]);
  EXPECT_EQ(e.Graphs[2], &a.Curves[0][1]);
  EXPECT_EQ(e.Graphs[10], &a.Curves[4][1]);
  EXPECT_EQ(e.Graphs[11], &a.SonogramGraph);
  const uint32 readOut = ZGraphEditor::ShowPositionText | ZGraphEditor::ShowCursorXLine | ZGraphEditor::ShowCursorYLine;
  EXPECT_EQ(e.Options & readOut, readOut);
  EXPECT_TRUE(e.Options & ZGraphEditor::ShowY2Labels);
  EXPECT_FALSE(e.Options & ZGraphEditor::Y2LabelsFollowZoom);
  EXPECT_EQ(e.PositionCallback, &ZGraphEditor::LogFrequencyWithNotePositionNameCallback);
  EXPECT_EQ(e.XUnitCallback, &ZGraphEditor::LogFrequencyUnitNameCallback);
  EXPECT_EQ(e.YUnitCallback, &ZGraphEditor::GainUnitNameCallback);
  EXPECT_EQ(e.Y2UnitCallback, &ZGraphEditor::GainUnitNameCallback);
  EXPECT_DOUBLE_EQ(e.RangeMinX, std::log10(20.0));
  EXPECT_DOUBLE_EQ(e.RangeMaxX, std::log10(20000.0));
  EXPECT_EQ(e.XAxisRenderer, &a.FrequencyAxisRenderer);
  EXPECT_EQ(e.YAxisRenderer, &a.GainAxisRenderer);
  EXPECT_EQ(e.Y2AxisRenderer, &a.GainAxisRenderer);
  EXPECT_EQ(e.UnitsColor, a.AxisColor);
  EXPECT_EQ(e.GridColor, a.GridColor);
  // The dB scale: the constructed -60 ... 0 dB, its labels rebuilt from
  // -30 ... 0 dB.
  const auto sameLabels = [](ZAxisRendererList& r, double low) {
    ZAxisRendererVolumedBValues expected(low, 0, 10, ZStringT<60>("dB"));
    if (r.Labels.GetCount() != expected.Labels.GetCount()) return false;
    for (int i = 0; i < r.Labels.GetCount(); ++i)
      if (r.Labels[i]->Value != expected.Labels[i]->Value) return false;
    return true;
  };
  EXPECT_DOUBLE_EQ(e.RangeMinY, -60);
  EXPECT_DOUBLE_EQ(e.RangeMaxY, 0);
  EXPECT_DOUBLE_EQ(e.RangeMinY2, -60);
  EXPECT_EQ(a.DisplayFloor, -60);
  EXPECT_EQ(a.AppliedResolutiondB, -60);
  EXPECT_TRUE(sameLabels(a.GainAxisRenderer, -60));
  a.ResolutiondB = -90;
  a.UpdateGraphEditorSettings();
  EXPECT_DOUBLE_EQ(e.RangeMinY2, -90);
  EXPECT_EQ(a.DisplayFloor, -90);
  EXPECT_TRUE(sameLabels(a.GainAxisRenderer, -90));
  // The same floor again keeps the labels as they are.
  a.GainAxisRenderer.Add(5, ZContent());
  const int labels = a.GainAxisRenderer.Labels.GetCount();
  a.UpdateGraphEditorSettings();
  EXPECT_EQ(a.GainAxisRenderer.Labels.GetCount(), labels);

  // The view follows the analyser's zoom state.
  a.Zoom.MinX = 0.25;
  EXPECT_DOUBLE_EQ(e.MinX.Get(), 0.25);
  // Each paint notification computes the common peak first.
  a.NormalisationReference = 123;
  e.OnPaint.ExecuteImmediately(ZOnNotifyParams(&e));
  EXPECT_EQ(a.NormalisationReference, 0);
}

TEST(ZAnalyzerEditor, WithoutItsOptionsTheEditorKeepsItsOwnAxes) {
  ZGraphEditorHost host;
  ZGraphEditor& e = host.Editor;
  const uint32 before = e.Options;
  Advanced a;
  a.Options = 0;
  a.ConfigureGraphEditor(&e);
  EXPECT_EQ(e.Options, before);
  EXPECT_EQ(e.XAxisRenderer, nullptr);
  EXPECT_EQ(e.YAxisRenderer, nullptr);
  EXPECT_EQ(e.PositionCallback, &ZGraphEditor::DefaultPositionNameCallback);
  EXPECT_DOUBLE_EQ(e.RangeMinY, 0);
  a.ConfigureGraphEditor(nullptr);  // nothing
  EXPECT_EQ(a.AttachedEditors.size(), 1u);
}

TEST(ZAnalyzerEditor, ThePlainEditorAndWhoeverGoesFirst) {
  ZGraphEditorHost host;
  auto a = std::make_unique<Advanced>();
  ZGraphEditor* plain = a->CreatePlainEditor(host.Window);
  EXPECT_EQ(plain->ID.CompareCS(ZStringT<60>("Graph")), 0);
  EXPECT_EQ(plain->ControlType, ZControlType::NoBackground);
  EXPECT_EQ(plain->Parent, &host.Window);
  EXPECT_FALSE(a->Options & Advanced::NoteNames);
  EXPECT_FALSE(plain->Options & (ZGraphEditor::ShowPositionText | ZGraphEditor::ShowXLabels | ZGraphEditor::ShowFrame));
  EXPECT_EQ(plain->XAxisRenderer, &a->FrequencyAxisRenderer);
  ASSERT_EQ(a->AttachedEditors.size(), 1u);
  a->Zoom.MaxX = 0.5;
  EXPECT_DOUBLE_EQ(plain->MaxX.Get(), 0.5);
  // The editor goes first: the analyser forgets it.
  delete plain;
  EXPECT_TRUE(a->AttachedEditors.empty());
  a->UpdateGraphEditorSettings();
  a->InvalidateListeners();
  // The analyser goes first: the editors keep neither graphs nor zoom.
  a->ConfigureGraphEditor(&host.Editor);
  ZGraphEditor* second = a->CreatePlainEditor(host.Window);
  a.reset();
  for (ZGraphEditor* e : {&host.Editor, second}) {
    EXPECT_EQ(e->Graphs.GetCount(), 0);
    EXPECT_FALSE(e->MinX.IsBound());
    EXPECT_FALSE(e->MaxX.IsBound());
    EXPECT_DOUBLE_EQ(e->MaxX.Get(), 1);
  }
}

// Every setting a row's look depends on renders all rows again; a paint
// with nothing changed renders only new rows.
TEST(ZAnalyzerGraphs, TheSonogramRendersEveryRowAgainWhenItsLookChanges) {
  Advanced a;
  StartSonogram(a);
  ZGraphEditorHost host;
  host.Editor.Field = ZRectT<int>(0, 0, 99, 9);
  host.Editor.MinX.Set(0);
  host.Editor.MaxX.Set(1);
  Advanced::Sonogram& s = a.SonogramGraph;
  s.Update(host.Editor);
  const ZColor marker(1, 2, 3, 4);
  struct Case {
    const char* what;
    void (*change)(Advanced&, ZGraphEditor&);
  };
  const Case cases[] = {
      {"nothing", [](Advanced&, ZGraphEditor&) {}},
      {"slope", [](Advanced& x, ZGraphEditor&) { x.Slope += 1; }},
      {"gain", [](Advanced& x, ZGraphEditor&) { x.Gain += 1; }},
      // The analyser's sonogram reads no smoother; one that does follows it.
      {"smoothing", [](Advanced& x, ZGraphEditor&) {
         x.SonogramGraph.Smoother = &x.Smoother;
         x.Smoothness = 0.1;
         x.UpdateSmoothness();
       }},
      {"zoom", [](Advanced&, ZGraphEditor& e) { e.MinX.Set(e.MinX.Get() + 0.01); }},
      {"floor", [](Advanced& x, ZGraphEditor&) { x.DisplayFloor -= 1; }},
      {"colour map", [](Advanced& x, ZGraphEditor&) { x.Colors.Colors[2].R ^= 1; }},
      {"plot width", [](Advanced&, ZGraphEditor& e) { e.Field.right -= 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.Strips[0]->At(5, 3) = marker;
    c.change(a, host.Editor);
    s.Update(host.Editor);
    if (std::string(c.what) == "nothing")
      EXPECT_EQ(s.Strips[0]->At(5, 3), marker);
    else
      EXPECT_NE(s.Strips[0]->At(5, 3), marker);
  }
}

// Without an analyser a curve has no floor, colour map or frequencies: it
// paints the curve alone.
TEST(ZAnalyzerGraphs, ACurveWithoutAnAnalyserPaintsOnlyTheCurve) {
  Advanced::ComparisonCurve curve;
  ZFFTState<1024, float, -200> spectrum;
  for (float& v : spectrum.Values) v = 0.5f;
  curve.Spectrum = &spectrum;
  bool peaks = true;
  curve.PeakLabels = &peaks;
  curve.ProcessSource();
  ZGraphEditorHost host;
  host.Editor.Field = ZRectT<int>(0, 0, 99, 49);
  Recorder d;
  curve.Paint(host.Editor, d);
  EXPECT_TRUE(d.Strip.empty());
  ASSERT_EQ(d.Log.size(), 2u);
  EXPECT_EQ(d.Log[0].substr(0, 9), "fill 100 ");
}

}  // namespace
}  // namespace ZAnalyzerGraphsTests
