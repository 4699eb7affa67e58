// The equalizer's graphs in a graph editor of the default skin, compared
// with their committed pictures (tests/dsp/equalizer/snapshots/): four
// bands of four types with their response, one band selected and one
// disabled, over two named areas; a band dragged with its text; the rubber
// band mid-drag; the auto-listen band-pass while Shift-dragging.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dsp/equalizer/ZEqualizerProcessor.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZEqualizerPicturesTests {
namespace {

using P = ZVector2DT<int>;
using Ev = ZSystemEventParams;
using Processor = ZEqualizerProcessor<(char)0>;

// Window size in pixels, which is also the editor's size. The gestures place their points from the
// band and field positions, so a new size moves them and changes the pictures.
constexpr int W = 300, H = 180;

class EqualizerPictures : public ZSkinnedStyleTest {
protected:
  // A fresh equalizer in an editor filling the window, then gesture run on
  // it before the paint.
  ZBitmap Picture(const std::function<P(Processor&, ZGraphEditor&)>& gesture) {
    UseDefaultSkin();
    Frame.Create(P(W, H));
    Processor eq;
    eq.Create(nullptr, 4, 0);
    eq.Setup(2, 48000.0);
    const int types[4] = {ZFilterType::LowShelf, ZFilterType::Peak, ZFilterType::HighShelf, ZFilterType::Notch};
    const double hz[4] = {80, 700, 4000, 9000}, gain[4] = {9, -6, 4, 0};
    const double q[4] = {0.87, 0.6, 0.95, 0.3};
    for (int i = 0; i < 4; ++i) {
      ZEqualizerBandPoint& b = eq.GetBand(i);
      b.type = types[i];
      b.X = std::log10(hz[i]);
      b.Y = gain[i];
      b.q = q[i];
      b.Enabled = i != 3;
      // The loop writes the band's fields directly, and this call carries them to the processing
      // copy.
      b.RefreshProcessing();
    }
    eq.GetBand(1).Selected = true;
    for (const auto& [lo, hi, row, name] :
         {std::tuple{25.0, 120.0, 0, "Low end"}, std::tuple{2000.0, 6000.0, 0, "Presence"}}) {
      auto* area = new ZAreasGraphT<ZValueFrequencyLog>::Item;
      // Area bounds are log10 of hertz like a band's X, so 25 Hz is stored as about 1.398 and 120
      // Hz as about 2.079.
      area->Min.Storage.Set(std::log10(lo));
      area->Max.Storage.Set(std::log10(hi));
      area->Row = row;
      area->Name = ZStringT<60>(name);
      area->Color = ZColor(90, 160, 255, 110);
      eq.AreasGraph.Items.Add(area);
    }
    eq.AreasGraph.MaximizeRows = false;
    eq.AreasGraph.Alpha = 0.35;
    auto* editor = new ZGraphEditor(*Window, ZStringT<60>("graph"));
    Window->SetClientLayout(editor);
    Window->Size = P(W, H);
    editor->XAxisRenderer = &eq.FrequencyAxis;
    editor->YAxisRenderer = &eq.LevelAxis;
    editor->SetYUnitCallback(ZGraphEditor::GainUnitNameCallback);
    editor->SetPositionCallback(ZGraphEditor::LogFrequencyWithNotePositionNameCallback);
    editor->AddGraph(eq.BandGraph, 1);
    editor->AddGraph(eq.AutoListenGraph, 0);
    editor->AddGraph(eq.ResponseGraphs[0], 0);
    editor->AddGraph(eq.AreasGraph, 0);
    Window->Initialized = false;
    Window->FirstInitialize();
    editor->Actualise();
    eq.Initialize();
    // The gesture has to run after the layout, because Pixel and Field depend on the editor's
    // final size. It returns a point relative to the editor, and the window and editor offsets
    // turn that into the pointer position seen by the paint.
    System->Pointer = Window->Pos + editor->TotalPos + gesture(eq, *editor);
    // A gesture can move a band or start listening, so any pending rebuild is done before the
    // picture is taken.
    eq.TryInitialize();
    return PaintWindowCut(*Window);
  }
  // Maps the band's log frequency and gain through the graph to editor pixels, cutting fractions
  // off towards zero.
  static P Pixel(Processor& eq, int band) {
    const auto& g = eq.BandGraph;
    return P(int(g.XToPixel(eq.GetBand(band).X)), int(g.YToPixel(eq.GetBand(band).Y)));
  }
  // Takes a point relative to the editor and adds TotalPos, the same offset that Picture adds for
  // the pointer.
  static void Send(ZGraphEditor& editor, int32 type, P at, int flags) {
    Ev e;
    e.type = type;
    e.position = editor.TotalPos + at;
    e.flags = uint8(flags);
    editor.Event(e);
  }
};

TEST_F(EqualizerPictures, TheBandGraphMatchesItsPictures) {
  std::vector<ZBitmap> cells;
  // A pointer at (-100, -100) lies outside the editor, so nothing is drawn as hovered.
  cells.push_back(Picture([](Processor&, ZGraphEditor&) { return P(-100, -100); }));
  cells.push_back(Picture([](Processor& eq, ZGraphEditor& e) {
    const P at = Pixel(eq, 2);
    // No button-up event follows, so the paint catches the drag still in progress, 12 pixels right
    // and 18 up from the band at 4 kHz.
    Send(e, Ev::LeftButtonDown, at, Ev::ButtonLeft);
    Send(e, Ev::MouseMove, at + P(12, -18), Ev::ButtonLeft);
    return at + P(12, -18);
  }));
  cells.push_back(Picture([](Processor& eq, ZGraphEditor& e) {
    // Starting near the top of the field, left of the 700 Hz band, makes the press land on empty
    // graph rather than on a point. The drag ends right of the 4 kHz band near the bottom, so the
    // rectangle encloses both.
    const P from(Pixel(eq, 1).x - 20, e.Field.top + 8);
    Send(e, Ev::LeftButtonDown, from, Ev::ButtonLeft);
    const P to(Pixel(eq, 2).x + 20, e.Field.bottom - 10);
    Send(e, Ev::MouseMove, to, Ev::ButtonLeft);
    return to;
  }));
  cells.push_back(Picture([](Processor& eq, ZGraphEditor& e) {
    const P at((e.Field.left + e.Field.right) / 2 + 30, e.Field.top + 30);
    Send(e, Ev::LeftButtonDown, at, Ev::ButtonLeft | Ev::ModifierShift);
    Send(e, Ev::MouseMove, at + P(4, 2), Ev::ButtonLeft | Ev::ModifierShift);
    // Checked before the paint, so a gesture that fails to start listening shows up here and not
    // just as a picture difference.
    EXPECT_TRUE(eq.Listening);
    return at + P(4, 2);
  }));
  // The order of the cells must match the order of the labels below.
  ZBitmap strip = PictureStrip(cells);
  ZExpectSnapshot(strip, std::filesystem::path(VANDRELL_TESTS_DIR) / "dsp/equalizer/snapshots/band_graph.png",
                  {"four bands", "band dragged", "rubber band", "auto-listen"}, 2);
}

}  // namespace
}  // namespace ZEqualizerPicturesTests
