// The graph editor in the default skin, compared with its committed
// pictures (tests/data/fixtures/skin/grapheditor/editor.png): simple axes,
// renderer axes with a second Y axis, the diagonals with cursor lines and
// position text, and a zoom selection over a zoomed view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZGraphEditorPicturesTests {
namespace {

using P = ZVector2DT<int>;

class GraphEditorPictures : public ZSkinnedStyleTest {
protected:
  // A fresh editor filling a 220 x 150 window, set up by prepare, painted
  // with the pointer at pointer (window coordinates).
  template <class Prepare>
  ZBitmap Picture(Prepare prepare, P pointer) {
    UseDefaultSkin();
    Frame.Create(P(220, 150));
    auto* editor = new ZGraphEditor(*Window, ZStringT<60>("graph"));
    Window->SetClientLayout(editor);
    Window->Size = P(220, 150);
    prepare(*editor);
    Window->Initialized = false;
    Window->FirstInitialize();
    editor->Actualise();
    System->Pointer = Window->Pos + pointer;
    return PaintWindowCut(*Window);
  }
};

TEST_F(GraphEditorPictures, TheEditorMatchesItsPictures) {
  ZAxisRendererFrequencyLn frequencies(20, 20000);
  ZAxisRendererVolumedBValues gains(-48, 0, 6, ZStringT<60>("dB"));
  ZAxisRendererPercents percents;
  percents.Initialize(0, 100, 20);
  std::vector<ZBitmap> cells;
  cells.push_back(Picture([](ZGraphEditor&) {}, P(-100, -100)));
  cells.push_back(Picture(
      [&](ZGraphEditor& e) {
        e.XAxisRenderer = &frequencies;
        e.YAxisRenderer = &gains;
        e.Y2AxisRenderer = &percents;
        e.Options |= ZGraphEditor::ShowY2Labels;
      },
      P(-100, -100)));
  cells.push_back(Picture(
      [](ZGraphEditor& e) {
        e.Options |= ZGraphEditor::ShowDiagonal | ZGraphEditor::ShowAntiDiagonal | ZGraphEditor::ShowCursorXLine |
                     ZGraphEditor::ShowCursorYLine | ZGraphEditor::ShowPositionText;
      },
      P(80, 50)));
  cells.push_back(Picture(
      [](ZGraphEditor& e) {
        e.MinX.Set(0.2);
        e.MaxX.Set(0.7);
        e.Options |= ZGraphEditor::Selecting;
        e.Selection[0] = 0.3;
        e.Selection[1] = 0.8;
        e.Selection[2] = 0.55;
        e.Selection[3] = 0.35;
      },
      P(-100, -100)));
  ZBitmap strip = PictureStrip(cells);
  ZExpectSnapshot(strip, std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/grapheditor/editor.png",
                  {"simple axes", "renderers and second Y", "diagonals and cursor", "selection"}, 2);
}

}  // namespace
}  // namespace ZGraphEditorPicturesTests
