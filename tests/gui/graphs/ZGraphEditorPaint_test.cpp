#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ZLocale.h"
#include "gui/graphs/ZFunctionGraph.h"
#include "gui/graphs/ZLineGraph.h"
#include "support/ZGraphEditorTest.h"
#include "support/ZStringTest.h"

namespace ZGraphEditorPaintTests {
namespace {

const ZColor CurveColour(250, 250, 0, 255);
const ZColor LineColour(0, 250, 250, 255);

// y = x², counting its own Paint calls and whether they came before the
// function was asked.
class Square : public ZGraphWithRangesBase {
public:
  void Paint(ZGraphEditor&, ZDrawer&) override {
    ++Painted;
    Evaluated = false;
  }
  void Evaluate(const double* x, double* y, int count) {
    EXPECT_EQ(Painted, 1 + Rounds);
    ++Rounds;
    Evaluated = true;
    for (int i = 0; i < count; ++i) y[i] = x[i] * x[i];
  }
  int Painted = 0;
  int Rounds = 0;
  bool Evaluated = false;
};

class GraphEditorPainting : public ::testing::Test {
protected:
  GraphEditorPainting() {
    W.Attach(Window);
    Curve.Color = CurveColour;
    // A thin line alone: the fill has tests of its own.
    Curve.FillAlpha = 0;
    Curve.LineWidth = 1;
    Indicator.Color = LineColour;
  }
  // In each column of the editor the pixel nearest y(x) has the colour and
  // nothing two or more pixels away does.
  template <class F>
  void ExpectCurve(F y, double fromX, double toX) {
    for (int px = 0; px < 200; ++px) {
      const double x = fromX + (toX - fromX) * px / 199.0;
      const double py = 99 - 99 * y(x);
      const int nearest = int(std::lround(py));
      SCOPED_TRACE(px);
      EXPECT_NE(W.At(px, nearest), ZGraphEditorTestWindow::Background());
      for (int row = 0; row < 100; ++row) {
        if (std::abs(row - py) >= 2) { ASSERT_EQ(W.At(px, row), ZGraphEditorTestWindow::Background()) << row; }
      }
    }
  }

  ZGraphEditorTestWindow W;
  ZControl Window{W.Module.GetRootControl(), ZStringT<60>("W")};
  ZFunctionGraphT<Square> Curve;
  ZLineGraphIndicatorVertical<1> Indicator;
};

TEST_F(GraphEditorPainting, TheFieldMapsTheRangesOntoTheEditorsPixels) {
  W.Editor->AddGraph(Curve, true);
  W.PaintWhole();
  EXPECT_EQ(W.Editor->Field.left, 0);
  EXPECT_EQ(W.Editor->Field.right, 199);
  EXPECT_EQ(W.Editor->Field.bottom, 99);
  EXPECT_DOUBLE_EQ(Curve.XToPixel(0), 0);
  EXPECT_DOUBLE_EQ(Curve.XToPixel(1), 199);
  EXPECT_DOUBLE_EQ(Curve.YToPixel(0), 99);
  EXPECT_DOUBLE_EQ(Curve.YToPixel(1), 0);
  EXPECT_DOUBLE_EQ(Curve.PixelToX(99.5), 0.5);
  EXPECT_DOUBLE_EQ(Curve.PixelToY(49.5), 0.5);
  // A new size lays the field out again and tells the graphs.
  W.Editor->Size = ZVector2DT<int>(101, 51);
  W.Editor->ClientRect = W.Editor->VisibleRect = ZRectT<int>(0, 0, 100, 50);
  W.PaintWhole();
  EXPECT_DOUBLE_EQ(Curve.XToPixel(1), 100);
  EXPECT_DOUBLE_EQ(Curve.YToPixel(0), 50);
}

TEST_F(GraphEditorPainting, AFunctionGraphPlotsItsFunctionAfterItsTypesPaint) {
  W.Editor->AddGraph(Curve, true);
  W.PaintWhole();
  EXPECT_EQ(Curve.Painted, 1);
  EXPECT_TRUE(Curve.Evaluated);
  ExpectCurve([](double x) { return x * x; }, 0, 1);

  // Following the horizontal zoom it plots only the visible half, spread
  // over the whole field; a hidden graph paints nothing.
  W.Frame.Fill(ZColor(0, 0, 0, 0));
  Curve.GraphFlags = ZGraph::Visible | ZGraph::FollowZoomX;
  W.Editor->MinX.Set(0.5);
  W.Editor->ActualiseState();
  W.PaintWhole();
  ExpectCurve([](double x) { return x * x; }, 0.5, 1);
  Curve.SetVisible(false);
  W.PaintWhole();
  EXPECT_EQ(Curve.Painted, 2);
  for (int px = 0; px < 200; px += 7) EXPECT_EQ(W.At(px, 99 - px / 4), ZGraphEditorTestWindow::Background());
}

TEST_F(GraphEditorPainting, TheIndicatorDrawsItsLineOnlyWhileItHasOne) {
  W.Editor->AddGraph(Indicator, false);
  Indicator.Values[0] = 0.25;  // column 49.75
  W.PaintWhole();
  const std::vector<ZColor> none = W.Pixels();
  for (int row = 0; row < 100; row += 11) EXPECT_EQ(W.At(50, row), ZGraphEditorTestWindow::Background());

  Indicator.LineCount = 1;
  W.PaintWhole();
  for (int row = 0; row < 100; ++row) {
    ASSERT_EQ(W.At(50, row), LineColour) << row;
    ASSERT_EQ(W.At(49, row), ZGraphEditorTestWindow::Background()) << row;
    ASSERT_EQ(W.At(51, row), ZGraphEditorTestWindow::Background()) << row;
  }
  // Outside the range, or not a number: no line.
  for (double v : {-0.01, 1.01, std::nan("")}) {
    Indicator.Values[0] = v;
    W.PaintWhole();
    EXPECT_EQ(W.Pixels(), none) << v;
  }
}

TEST_F(GraphEditorPainting, AnOverlayGraphPaintsThroughItsPainter) {
  const int gpu = ZWindows::EnableGPU;
  ZWindows::EnableGPU = 0;
  Indicator.GraphFlags |= ZGraph::Overlay;
  W.Editor->AddGraph(Curve, true);
  W.Editor->AddGraph(Indicator, false);
  ZWindows::EnableGPU = gpu;
  ASSERT_NE(Indicator.OverlayPainter, nullptr);
  Indicator.LineCount = 1;
  Indicator.Values[0] = 0.5;  // column 99.5: 100
  W.Editor->ActualiseState();
  ZPlaceTestTree(*W.Window);
  W.PaintWhole();
  // The painter draws it in the editor's coordinates; the editor painted
  // the curve alone (the flat test style fills every control's background,
  // the painter's too, so the curve is not seen beneath it).
  for (int row = 0; row < 100; row += 9) ASSERT_EQ(W.At(100, row), LineColour) << row;
  EXPECT_EQ(W.At(99, 50), ZGraphEditorTestWindow::Background());
  EXPECT_EQ(Curve.Painted, 1);
  W.System.Take();

  // Invalidating it names the painter's rectangle (the overlay area right
  // of the Y labels), not the editor's.
  W.Editor->Options = ZGraphEditor::DefaultOptions & ~(ZGraphEditor::ShowZoomerX | ZGraphEditor::ShowZoomerY);
  W.Editor->ActualiseState();
  const ZRectT<int> o = W.Editor->OverlayRect;
  EXPECT_EQ(o, ZRectT<int>(39, 0, 199, 84));
  ZPlaceTestTree(*W.Window);
  W.Editor->Update();
  W.System.Take();
  W.Editor->InvalidateGraphImmediately(Indicator);
  W.Editor->Update();
  const int x0 = ZGraphEditorTestWindow::EditorX, y0 = ZGraphEditorTestWindow::EditorY;
  EXPECT_EQ(W.System.Take(), (std::vector<std::string>{"Invalidate W " + std::to_string(x0 + o.left) + "," +
                                                           std::to_string(y0 + o.top) + "," +
                                                           std::to_string(x0 + o.right + 1) + "," +
                                                           std::to_string(y0 + o.bottom + 1),
                                                       "Update W"}));
  // A graph without a painter invalidates the editor.
  W.Editor->InvalidateGraphImmediately(Curve);
  W.Editor->Update();
  EXPECT_EQ(W.System.Take(), (std::vector<std::string>{"Invalidate W " + std::to_string(x0) + "," +
                                                           std::to_string(y0) + "," + std::to_string(x0 + 200) + "," +
                                                           std::to_string(y0 + 100),
                                                       "Update W"}));
}

TEST(ZGraphEditorUnits, UnitNameCallbacks) {
  ZGraphEditor* editor = nullptr;  // the plain texts need no editor
  EXPECT_EQ(U16(ZGraphEditor::NumberUnitNameCallback(editor, 0.5)), u"0.50");
  EXPECT_EQ(U16(ZGraphEditor::NumberUnitNameCallback(editor, -12.345)), u"-12.35");
  EXPECT_EQ(U16(ZGraphEditor::VolumeUnitNameCallback(editor, 0.5)), U16(ZVOLUMETOSTRING(0.25)));
  EXPECT_EQ(U16(ZGraphEditor::PercentsUnitNameCallback(editor, 0.5)), u"50.0%");
  EXPECT_EQ(U16(ZGraphEditor::TimeMSUnitNameCallback(editor, 1500)), U16(Locale.TimeToStringMSInt(1500, 0)));
  EXPECT_EQ(U16(ZGraphEditor::TimeMSUnitNameCallback(editor, 2000.4)), U16(Locale.TimeToStringMSInt(2000, 0)));
  EXPECT_EQ(U16(ZGraphEditor::TimeMSUnitNameCallback(editor, std::nan(""))), U16(Locale.TimeToStringMSInt(0, 0)));
}

}  // namespace
}  // namespace ZGraphEditorPaintTests
