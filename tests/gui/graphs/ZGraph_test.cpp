/*
 * Tests a graph editor, the graphs attached to it, the saved zoom window and a meter panel, by
 * setting fields and reading back results without painting. Most editor tests share a fixture
 * whose window owns one editor; they give it a size, add graphs or move the view, and read the
 * derived rectangles, mappings and zoomers. View coordinates run from 0 to 1, the ranges turn them
 * into values, and the field turns them into pixels. Layout results are fresh only after a call
 * that actualises the editor, so a test that changes options or sizes makes that call before it
 * looks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/ZStringTest.h"
#include "gui/graphs/ZAxisRenderer.h"
#include "gui/graphs/ZGraphEditor.h"
#include "gui/graphs/ZGraphWithRanges.h"
#include "gui/graphs/ZLineGraph.h"
#include "gui/meters/ZMeters.h"
#include "gui/graphs/ZZoomState.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZZoomer.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"

namespace ZGraphTests {

// A window of the flat test style holding one editor.
class GraphEditorModel : public ::testing::Test {
protected:
  // The window becomes the editor's parent, so the fixture needs no delete of its own. No size is
  // set here: tests that read pixel positions call Place or set the field themselves.
  GraphEditorModel() {
    Window.Style = &Style;
    Editor = new ZGraphEditor(Window, ZStringT<60>("G"));
  }
  // Lays the editor out as w x h pixels with its client area at the origin.
  void Place(int w, int h) {
    // Rectangles here include their right and bottom edges, hence the minus one: 200 x 100 pixels
    // give (0, 0, 199, 99). ActualiseState then derives the field from the client area, so it has
    // to come last.
    Editor->Size = ZVector2DT<int>(w, h);
    Editor->ClientRect = ZRectT<int>(0, 0, w - 1, h - 1);
    Editor->ActualiseState();
  }

  // The order of these members matters. The window is built from the module's root control, and
  // since members are destroyed in reverse, the window and its editor go before the style and the
  // module they use.
  ZWindowsModule Module;
  ZFlatTestStyle Style;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};
  ZGraphEditor* Editor;  // owned by the window
};

TEST(ZGraph, DefaultsAndColourRule) {
  ZGraph graph;
  // The odd starting value 9 shows that GetRange writes each of the four results instead of
  // leaving one alone.
  double a = 9, b = 9, c = 9, d = 9;
  graph.GetRange(a, b, c, d);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(graph.GraphFlags, 0x73);
  EXPECT_TRUE(graph.IsVisible());
  EXPECT_EQ(graph.Color, ZColor(255, 255, 255, 0));
  EXPECT_EQ(graph.Editor, nullptr);
  EXPECT_EQ(graph.OverlayPainter, nullptr);

  // Style colour with the opacity applied to its alpha.
  graph.Opacity = 0.5f;
  // Color still has alpha 0 here, which selects the style colour passed in; 200 x 0.5 gives 100.
  EXPECT_EQ(graph.ColorFrom(ZColor(10, 20, 30, 200)), ZColor(10, 20, 30, 100));
  // Own colour: ((trunc(0.5 x 255) + 1) x 200) / 256 = 100.
  graph.Color = ZColor(1, 2, 3, 255);
  // With a non-zero alpha the red, green and blue come from the graph, while the alpha is still
  // scaled from the colour passed in.
  EXPECT_EQ(graph.ColorFrom(ZColor(10, 20, 30, 200)), ZColor(1, 2, 3, 100));
  graph.Opacity = 9;  // held at 255
  // The same formula at the upper limit: ((255 + 1) x 200) / 256 = 200, so full opacity loses
  // nothing to rounding.
  EXPECT_EQ(graph.ColorFrom(ZColor(10, 20, 30, 200)).A, 200);
  // Never fully transparent, whatever the standard colour.
  graph.Color = ZColor(255, 255, 255, 0);
  graph.Opacity = 0;
  // The floor of 1 holds even where both the opacity and the standard alpha are 0.
  for (ZColor base : {ZColor(10, 20, 30, 200), ZColor(0, 0, 0, 0), ZColor(9, 9, 9, 255)})
    EXPECT_EQ(graph.ColorFrom(base).A, 1);
  // An opacity that is not a number ends at the same floor as an opacity of 0.
  graph.Opacity = std::nanf("");
  EXPECT_EQ(graph.ColorFrom(ZColor(10, 20, 30, 200)).A, 1);
}

TEST(ZGraph, OwnedAuxiliaryObjectGoesWithTheGraph) {
  struct Counted : ZGraph::Auxiliary {
    explicit Counted(int& n) : N(n) {}
    ~Counted() override { ++N; }
    int& N;
  };
  // Locals go in reverse order: kept counts itself first, borrowing then has to leave its pointer
  // alone, and owning deletes its object last. That makes 2; a borrowed object deleted by its
  // graph would raise the count.
  int deleted = 0;
  {
    ZGraph owning;
    owning.AuxiliaryKind = ZGraph::AuxiliaryOwned;
    owning.AuxiliaryObject = new Counted(deleted);
    ZGraph borrowing;
    Counted kept(deleted);
    borrowing.AuxiliaryKind = 1;
    borrowing.AuxiliaryObject = &kept;
  }
  EXPECT_EQ(deleted, 2);  // the owned one, then the borrowed one at its own end
}

TEST_F(GraphEditorModel, ANewEditorsDefaults) {
  EXPECT_EQ(Editor->Options, 4028u);
  EXPECT_EQ(Editor->ControlType, ZControlType::Display);
  EXPECT_FALSE(Editor->UpperCaseAllowed);
  ASSERT_NE(Editor->ZoomerX, nullptr);
  ASSERT_NE(Editor->ZoomerY, nullptr);
  EXPECT_EQ(U16(Editor->ZoomerX->ID), u"ZoomerX");
  EXPECT_EQ(U16(Editor->ZoomerY->ID), u"ZoomerY");
  EXPECT_EQ(Editor->ZoomerX->Parent, Editor);
  EXPECT_EQ(Editor->ZoomerX->MinimalPage, 1e-8);
  EXPECT_NE(Editor->ZoomerX->LockButton, nullptr);
  EXPECT_EQ(Editor->Layouts.GetCount(), 1);
  EXPECT_EQ(Editor->XLabelSpacing, 60);
  EXPECT_EQ(Editor->YLabelSpacing, 30);
  EXPECT_EQ(Editor->XGridSubdivision, 4);
  EXPECT_EQ(Editor->CursorTextColor, ZColor(255, 255, 255, 255));
  EXPECT_EQ(Editor->UnitsColor.A, 0);
  EXPECT_EQ(Editor->XUnitCallback, &ZGraphEditor::PercentsUnitNameCallback);
  EXPECT_EQ(Editor->PositionCallback, &ZGraphEditor::DefaultPositionNameCallback);
  EXPECT_EQ(Editor->DetectResizability().GetBits(), 3);
  EXPECT_TRUE(Editor->HasHelpInfo());
  // Null callbacks fall back to the defaults.
  Editor->SetYUnitCallback(ZGraphEditor::GainUnitNameCallback);
  // The default position text joins the X and Y unit texts with a line break. X still uses
  // percents, so 0.5 reads 50.0%, while Y goes through the gain callback just set.
  EXPECT_EQ(U16(Editor->GetPositionText(ZVector2DT<double>(0.5, -6))), u"50.0%\n-6.00 dB");
  Editor->SetYUnitCallback(nullptr);
  EXPECT_EQ(Editor->YUnitCallback, &ZGraphEditor::PercentsUnitNameCallback);
}

TEST_F(GraphEditorModel, TheFirstGraphAloneGivesTheRanges) {
  ZGraphWithRangesBase first, second;
  first.MinX = 20;
  first.MaxX = 20000;
  // The second graph's 7 must not reach the editor: RangeMaxY stays at 1, the default of the first
  // graph. The ranges are set before AddGraph because the editor takes them over during that call.
  second.MaxY = 7;
  Editor->AddGraph(first, 1);
  Editor->AddGraph(second, 1);
  EXPECT_EQ(first.Editor, Editor);
  EXPECT_EQ(Editor->RangeMinX, 20);
  EXPECT_EQ(Editor->RangeMaxX, 20000);
  EXPECT_EQ(Editor->RangeMaxY, 1);
  EXPECT_EQ(Editor->Graphs.GetCount(), 2);
}

TEST_F(GraphEditorModel, GraphsAndEditorLetGoOfEachOther) {
  // One graph lives on the heap so that it can die before the editor, the other on the stack so
  // that it outlives it. Both orders must leave no pointer to a dead object.
  auto* early = new ZGraphWithRangesBase;
  ZGraphWithRangesBase late;
  Editor->AddGraph(*early, 0);
  Editor->AddGraph(late, 0);
  delete early;
  ASSERT_EQ(Editor->Graphs.GetCount(), 1);
  EXPECT_EQ(Editor->Graphs[0], &late);
  // Deleting the editor by hand also has to detach it from the window, which is destroyed later
  // with the fixture. The Editor member must not be used after this line.
  delete Editor;
  EXPECT_EQ(late.Editor, nullptr);
}

TEST_F(GraphEditorModel, MarginsFieldAndMinimalSize) {
  // The client area is (0, 0, 199, 99), so the right edge is 199 - 5 = 194 and the bottom edge 99
  // - 17 = 82.
  Place(200, 100);
  // Y labels 5 + 36, top 5, right 5, X labels 5 + 12 at scale 1.
  EXPECT_EQ(Editor->Field, ZRectT<int>(41, 5, 194, 82));
  EXPECT_EQ(Editor->FieldFrame, ZRectT<int>(39, 3, 196, 84));
  // The overlay shares the left and bottom edges of the frame but reaches to the top and right
  // edges of the client area.
  EXPECT_EQ(Editor->OverlayRect, ZRectT<int>(39, 0, 199, 84));
  int w = 0, h = 0;
  // The minimum is the margins plus one label spacing on each axis: 60 across and 30 down.
  Editor->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 41 + 5 + 60);
  EXPECT_EQ(h, 5 + 17 + 30);

  // Labels of the second Y axis take their 36 pixels on the right: 199 - 5 - 36 = 158. The other
  // sides keep just the margin of 5, as their labels are now off.
  Editor->Options = ZGraphEditor::ShowFrame | ZGraphEditor::ShowY2Labels;
  Editor->ActualiseState();
  EXPECT_EQ(Editor->Field, ZRectT<int>(5, 5, 158, 94));
  Editor->Options = ZGraphEditor::ShowFrame;
  Editor->ActualiseState();
  EXPECT_EQ(Editor->Field, ZRectT<int>(5, 5, 194, 94));

  // MakePlain hides the X zoomer at once, but the field grows to the whole client area only after
  // the next ActualiseState.
  Editor->MakePlain();
  EXPECT_FALSE(Editor->ZoomerX->Visible);
  Editor->ActualiseState();
  EXPECT_EQ(Editor->Field, ZRectT<int>(0, 0, 199, 99));
  EXPECT_FALSE(Editor->ZoomerY->Visible);
  // A graph asking for more than the spacing.
  struct Wide : ZGraph {
    ZVector2DT<int> GetMinClientSize(ZGraphEditor&) override { return ZVector2DT<int>(90, 44); }
  } wide;
  // With no margins left, the graph's 90 x 44 beats the spacings of 60 and 30 and becomes the
  // minimum itself.
  Editor->AddGraph(wide, 0);
  Editor->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 90);
  EXPECT_EQ(h, 44);
}

TEST_F(GraphEditorModel, MappingsBetweenPixelsViewAndValues) {
  // Without margins the field equals the client area, so the distances between its edges are the
  // round numbers 100 and 50.
  Editor->MakePlain();
  Place(101, 51);  // W 100, H 50
  Editor->RangeMinX = 20;
  Editor->RangeMaxX = 220;
  Editor->RangeMinY = -1;
  Editor->RangeMaxY = 1;
  Editor->MinX.Set(0.5);
  Editor->MaxX.Set(1);
  Editor->MinY.Set(0);
  Editor->MaxY.Set(0.5);
  EXPECT_DOUBLE_EQ(Editor->PixelToViewX(0), 0.5);
  // The view shows 0.5 to 1 across 100 pixels, so pixel 50 is 0.5 + 0.5 x 0.5 = 0.75.
  EXPECT_DOUBLE_EQ(Editor->PixelToViewX(50), 0.75);
  // Y runs upwards: the bottom pixel 50 gives MinY and the top pixel 0 gives MaxY.
  EXPECT_DOUBLE_EQ(Editor->PixelToViewY(50), 0);
  EXPECT_DOUBLE_EQ(Editor->PixelToViewY(0), 0.5);
  EXPECT_DOUBLE_EQ(Editor->ViewToPixelX(0.75), 50);
  EXPECT_DOUBLE_EQ(Editor->ViewToPixelY(0.25), 25);
  // Values come from the full range, not the zoomed part: 20 + 0.75 x 200 = 170, and for Y -1 +
  // 0.25 x 2 = -0.5.
  EXPECT_DOUBLE_EQ(Editor->ViewToValueX(0.75), 170);
  EXPECT_DOUBLE_EQ(Editor->ViewToValueY(0.25), -0.5);
  // A field one pixel wide or high counts as one pixel.
  Place(1, 1);
  // The field's edges coincide here, and the substitute width of 1 prevents a division by zero:
  // 0.5 + 1 x 0.5 = 1.
  EXPECT_DOUBLE_EQ(Editor->PixelToViewX(1), 1);
  EXPECT_TRUE(std::isfinite(Editor->PixelToViewY(0)));
}

TEST_F(GraphEditorModel, ZoomingAboutAPointAndOverTheLabelAreas) {
  Place(200, 100);
  const ZRectT<int> f = Editor->Field;
  const ZVector2DT<int> centre((f.left + f.right) / 2, (f.top + f.bottom) / 2);
  const double vx = Editor->PixelToViewX(centre.x);
  // The second argument selects the axes: 1 is X, 2 is Y, 3 is both. One step in scales the
  // visible span by 0.8, and one step out divides by it again.
  Editor->ZoomIn(centre, 1);
  EXPECT_NEAR(Editor->MaxX.Get() - Editor->MinX.Get(), 0.8, 1e-12);
  EXPECT_NEAR(Editor->PixelToViewX(centre.x), vx, 1e-9);  // the point stays put
  EXPECT_EQ(Editor->MaxY.Get() - Editor->MinY.Get(), 1);
  EXPECT_TRUE(Editor->MinX.IsChanged());
  Editor->ZoomOut(centre, 1);
  EXPECT_NEAR(Editor->MaxX.Get() - Editor->MinX.Get(), 1, 1e-12);

  // Left of the field: Y alone, even with axes 1, the Y zoomer off and locked.
  Editor->Options &= ~ZGraphEditor::ShowZoomerY;
  Editor->ZoomerY->SetLocked(ZTypeStorage<char, char>(1, 1), 0);
  Editor->ZoomIn(ZVector2DT<int>(f.left - 3, centre.y), 1);
  EXPECT_NEAR(Editor->MaxY.Get() - Editor->MinY.Get(), 0.8, 1e-12);
  EXPECT_NEAR(Editor->MaxX.Get() - Editor->MinX.Get(), 1, 1e-12);
  // Inside the field a locked or hidden zoomer does not move.
  Editor->ZoomIn(centre, 3);
  // Both axes were asked for, but Y keeps the 0.8 from the step before because its zoomer is
  // locked and hidden. X goes from 1 to 0.8.
  EXPECT_NEAR(Editor->MaxY.Get() - Editor->MinY.Get(), 0.8, 1e-12);
  EXPECT_NEAR(Editor->MaxX.Get() - Editor->MinX.Get(), 0.8, 1e-12);
  // Below the field: X alone, whatever the lock.
  Editor->ZoomerX->SetLocked(ZTypeStorage<char, char>(1, 1), 0);
  // The axes argument 2 names Y, yet the place below the field wins and X shrinks again, 0.8 x 0.8
  // = 0.64.
  Editor->ZoomIn(ZVector2DT<int>(centre.x, f.bottom + 3), 2);
  EXPECT_NEAR(Editor->MaxX.Get() - Editor->MinX.Get(), 0.64, 1e-12);
}

TEST_F(GraphEditorModel, TheZoomersAreReadBackAndWrittenBack) {
  struct Counting : ZGraph {
    void Zoomed(ZGraphEditor&) override { ++Calls; }
    int Calls = 0;
  } graph;
  Place(200, 100);
  Editor->AddGraph(graph, 0);
  // Starts the count afresh, so calls made while the graph was being added do not matter.
  graph.Calls = 0;
  // The vertical zoomer runs from the top.
  Editor->ZoomerY->SetAll(0, 1, 0.25, 0.5, 1);
  EXPECT_DOUBLE_EQ(Editor->MinY.Get(), 0.25);
  EXPECT_DOUBLE_EQ(Editor->MaxY.Get(), 0.75);
  EXPECT_EQ(graph.Calls, 2);  // in ActualiseState, then once more
  Editor->MinX.Set(0.1);
  Editor->MaxX.Set(0.3);
  // This is the opposite direction: the view window becomes the zoomer's position 0.1 and its page
  // size 0.3 - 0.1 = 0.2.
  Editor->ActualiseState();
  EXPECT_DOUBLE_EQ(Editor->ZoomerX->GetPosition(), 0.1);
  EXPECT_DOUBLE_EQ(Editor->ZoomerX->GetPageSize(), 0.2);
}

TEST_F(GraphEditorModel, TheZoomStateHoldsTheViewWindow) {
  ZZoomState state;
  state.MinX = 0.2;
  state.MaxX = 0.6;
  state.LY = 1;
  Editor->SetZoomState(state);
  // The editor's view limits now refer to the fields of the state itself, so later zooming changes
  // the state with no copying back.
  EXPECT_EQ(Editor->MinX.GetTarget(), &state.MinX);
  EXPECT_EQ(Editor->MaxY.GetTarget(), &state.MaxY);
  EXPECT_TRUE(Editor->ZoomerY->IsLocked());
  EXPECT_DOUBLE_EQ(Editor->ZoomerX->GetPosition(), 0.2);
  EXPECT_DOUBLE_EQ(Editor->ZoomerX->GetPageSize(), 0.4);
  Place(200, 100);
  Editor->ZoomIn(ZVector2DT<int>(100, 40), 1);
  // The span was 0.6 - 0.2 = 0.4, and one step in leaves 0.4 x 0.8 = 0.32.
  EXPECT_NEAR(state.MaxX - state.MinX, 0.32, 1e-12);
  EXPECT_EQ(state.MinY, 0);  // locked
  // The lock is linked as well: switching the button writes straight into the state.
  Editor->ZoomerX->LockButton->Switched.Set(1);
  EXPECT_EQ(state.LX, 1);
}

TEST_F(GraphEditorModel, SnappingToThePaintedGrid) {
  // Nothing painted: the argument.
  EXPECT_EQ(Editor->SnapToGridX(0.37), 0.37);
  // The first snap also completes the list with the ends 0 and 1, which is why one added value
  // becomes three below.
  Editor->XGridValues.Add(0.5);
  EXPECT_EQ(Editor->SnapToGridX(0.25), 0.5);  // a tie goes up
  ASSERT_EQ(Editor->XGridValues.GetCount(), 3);
  EXPECT_EQ(Editor->XGridValues[0], 0);
  EXPECT_EQ(Editor->XGridValues[2], 1);
  EXPECT_EQ(Editor->SnapToGridX(0.2), 0);
  // Arguments outside 0 to 1 snap to the nearer end.
  EXPECT_EQ(Editor->SnapToGridX(-3), 0);
  EXPECT_EQ(Editor->SnapToGridX(7), 1);
  // An argument a hair off a grid value returns the grid value exactly, not the argument.
  EXPECT_EQ(Editor->SnapToGridX(0.5 + 1e-11), 0.5);
  EXPECT_EQ(Editor->SnapToGridX(0.8), 1);
  // A longer list through the binary search.
  for (double v : {0.9, 0.1, 0.3, 0.7}) Editor->YGridValues.Add(v);
  const struct {
    double In, Out;
  } cases[] = {{0.12, 0.1}, {0.29, 0.3}, {0.69, 0.7}, {0.5, 0.7}, {0.96, 1}, {0.04, 0}, {0.7, 0.7}, {0.3, 0.3}};
  for (const auto& c : cases) EXPECT_EQ(Editor->SnapToGridY(c.In), c.Out) << c.In;
}

TEST_F(GraphEditorModel, OverlayGraphsGetAPainterOnlyWithoutGPUDrawing) {
  // EnableGPU is shared by the whole process, so the old value is kept. It is put back before the
  // ASSERT below, which would leave the test early on failure.
  const int gpu = ZWindows::EnableGPU;
  ZGraphWithRangesBase onGpu;
  auto* onSoftware = new ZGraphWithRangesBase;
  // The overlay flag has to be set before AddGraph, since that call decides whether a painter is
  // made.
  onGpu.GraphFlags |= ZGraph::Overlay;
  onSoftware->GraphFlags |= ZGraph::Overlay;
  ZWindows::EnableGPU = 2;
  Editor->AddGraph(onGpu, 0);
  EXPECT_EQ(onGpu.OverlayPainter, nullptr);
  ZWindows::EnableGPU = 0;
  Editor->AddGraph(*onSoftware, 0);
  ZWindows::EnableGPU = gpu;
  ASSERT_NE(onSoftware->OverlayPainter, nullptr);
  ZGraph::ZOverlayPainter& painter = *onSoftware->OverlayPainter;
  EXPECT_EQ(painter.Parent, Editor);
  EXPECT_EQ(painter.ControlType, ZControlType::NoBackground);
  EXPECT_TRUE(painter.IgnoresMouse);
  Place(200, 100);
  // The painter covers the overlay rectangle (39, 0, 199, 84); with both edges included that is
  // 161 x 85 pixels.
  EXPECT_EQ(painter.Pos, ZVector2DT<int>(39, 0));
  EXPECT_EQ(painter.Size, ZVector2DT<int>(161, 85));
  // The graph leaving the editor takes its painter along.
  const int children = Editor->GetChildCount();
  delete onSoftware;
  EXPECT_EQ(Editor->GetChildCount(), children - 1);
  EXPECT_EQ(Editor->Graphs.GetCount(), 1);
}

TEST(ZGraph, PixelTransformFollowsZoomOnlyWhereFlagged) {
  ZWindowsModule module;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  ZGraphEditor& editor = *new ZGraphEditor(window, ZStringT<60>("G"));
  // The field is set directly, without a layout, to get a plain 100 x 50 with an offset of 10 in
  // X.
  editor.Field = ZRectT<int>(10, 0, 110, 50);
  editor.MinX.Set(0.5);
  editor.MaxX.Set(1);
  editor.MinY.Set(0.5);
  ZGraphWithRanges<ZGraphWithRangesBase> graph;
  graph.MaxX = 2;
  graph.GraphFlags = ZGraph::Visible | ZGraph::FollowZoomX;
  // The graph spans 0 to 2 and the view shows its upper half, so pixel 60 lies halfway between 1
  // and 2. The editor's MinY of 0.5 has no effect, as the graph lacks the flag for Y.
  editor.AddGraph(graph, 0);
  // X shows 1 ... 2 over 100 pixels; Y ignores the zoom: 0 at the bottom.
  EXPECT_DOUBLE_EQ(graph.XToPixel(1), 10);
  EXPECT_DOUBLE_EQ(graph.XToPixel(2), 110);
  EXPECT_DOUBLE_EQ(graph.PixelToX(60), 1.5);
  EXPECT_DOUBLE_EQ(graph.YToPixel(0), 50);
  EXPECT_DOUBLE_EQ(graph.YToPixel(1), 0);
  EXPECT_DOUBLE_EQ(graph.InverseRangeX, 0.5);

  // A degenerate range gives a finite transform.
  graph.MaxX = 0;
  // Changing a range does not update the transform by itself; Actualise recomputes it, here for a
  // range of zero width.
  graph.Actualise(editor);
  EXPECT_TRUE(std::isfinite(graph.ScaleX));
}

TEST_F(GraphEditorModel, LineGraphsNameValuesThroughTheEditor) {
  ZGraphEditor& editor = *Editor;
  // The callback names just the sign, so the texts below show which axis each line asks: the
  // horizontal line uses Y, the vertical one the default percents of X.
  editor.SetYUnitCallback([](ZGraphEditor*, double v) { return v > 0 ? ZStringT<60>("up") : ZStringT<60>("down"); });
  ZLineGraphHorizontal line;
  EXPECT_EQ(line.PutValueInto01(0.25), 0.25);
  EXPECT_EQ(line.GetValueFrom01(0.75), 0.75);
  EXPECT_EQ(U16(line.GetValueText(editor, 1)), u"up");
  ZLineGraphVertical vertical;
  EXPECT_EQ(U16(vertical.GetValueText(editor, 1)), u"100.0%");

  // The decibel line: -80 dB at the bottom, 0 dB at the top, unclamped.
  ZLineGraphHorizontaldBLR1 level;
  EXPECT_EQ(level.PutValueInto01(-80), 0.0);
  // The mapping is (value + 80) / 80, so -40 gives 0.5 and -120 gives -0.5; back again, 0.25 gives
  // -80 + 20 = -60.
  EXPECT_EQ(level.PutValueInto01(-40), 0.5);
  EXPECT_EQ(level.PutValueInto01(0), 1.0);
  EXPECT_EQ(level.PutValueInto01(-120), -0.5);
  EXPECT_EQ(level.GetValueFrom01(0.25), -60.0);
  EXPECT_EQ(U16(level.GetValueText(editor, -3)), u"down");
}

TEST(ZZoomState, StoresOnlyWhatDiffersAndRemovesAnEmptyItem) {
  ZXmlItem root("root");
  {
    // The block closes the store before the item is looked up.
    ZZoomState zoom;
    ZXmlStore store(root, ZXmlStore::Saving);
    zoom.Store(store, "Zoom");
  }
  EXPECT_EQ(root.GetExistingSubItem("Zoom"), nullptr);

  ZZoomState zoom;
  zoom.MinX = 0.25;
  zoom.LY = 1;
  {
    ZXmlStore store(root, ZXmlStore::Saving);
    zoom.Store(store, "Zoom");
  }
  const ZXmlItem* item = root.GetExistingSubItem("Zoom");
  ASSERT_NE(item, nullptr);
  // MinX and LY differ from their defaults, hence two attributes.
  EXPECT_EQ(item->GetAttributes().GetCount(), 2);
  ZZoomState loaded;
  // Loading must overwrite this 5 with the default, as the item has no MaxY; otherwise the
  // comparison at the end would fail.
  loaded.MaxY = 5;
  ZXmlStore store(root, 0);
  loaded.Store(store, "Zoom");
  EXPECT_EQ(loaded, zoom);
}

TEST(ZZoomState, LoadingMakesTheWindowConsistent) {
  // Builds an item from the given attributes and loads it into a state, so each case below starts
  // afresh.
  const auto load = [](std::initializer_list<std::pair<const char*, double>> attributes) {
    ZXmlItem root("root");
    ZXmlItem& item = root.GetSubItem("Zoom");
    for (const auto& [key, value] : attributes) item.SetAttribute(ZStringT<60>(key), ZVariant(value));
    ZZoomState state;
    state.MinY = 0.3;  // replaced by the default
    ZXmlStore store(root, 0);
    state.Store(store, "Zoom");
    return state;
  };
  ZZoomState s = load({{"MinX", 0.5}, {"MaxX", 0.2}});
  EXPECT_EQ(s.MinX, 0.5);
  // MaxX may not lie below MinX: it is lifted to MinX plus the smallest span, 1e-10.
  EXPECT_EQ(s.MaxX, 0.5 + 1e-10);
  EXPECT_EQ(s.MinY, 0);
  s = load({{"MinX", 1.5}});
  // The lower limit stops at 1 - 1e-10, which leaves room for that smallest span below 1.
  EXPECT_EQ(s.MinX, 0.9999999999);
  EXPECT_EQ(s.MaxX, 1);
  s = load({{"MaxY", 4}, {"MinY", -0.5}});
  EXPECT_EQ(s.MaxY, 1);
  // The lower limit is not held at 0, unlike the upper one, which is cut to 1.
  EXPECT_EQ(s.MinY, -0.5);
  // Values that are not finite count as absent.
  s = load({{"MinX", std::nan("")}, {"MaxX", INFINITY}, {"MinY", -INFINITY}});
  EXPECT_EQ(s, ZZoomState());
}

class CountingSource : public ZMeters::ZSource {
public:
  // Records what the panel passes on. The -1 in Channels and Synced means that no call has come
  // yet.
  void Initialize(int channelCount, double) override { Channels = channelCount; }
  void Reset() override { ++Resets; }
  void SyncTimeGraphCounter(int position) override { Synced = position; }
  int Channels = -1;
  int Resets = 0;
  int Synced = -1;
};

class PlainTimeGraph : public ZMeters::ZTimeGraph {
public:
  void InitializeGUI() override {}
};

TEST(ZMeters, BlockSizeChannelsAndVisibility) {
  // 0.005 x 44100 is 220.5 and comes out as 220; a rate of 0 still gives a block of one sample.
  EXPECT_EQ(ZMeters::BlockSizeFor(0.005, 44100), 220);
  EXPECT_EQ(ZMeters::BlockSizeFor(0.005, 48000), 240);
  EXPECT_EQ(ZMeters::BlockSizeFor(0.005, 0), 1);

  ZMeters panel;
  auto* source = new CountingSource;
  auto* graph = new PlainTimeGraph;
  panel.AddSource(*source);
  panel.AddTimeGraph(*graph);
  EXPECT_EQ(source->Panel, &panel);
  EXPECT_EQ(graph->Panel, &panel);
  // The request must precede Initialize, which limits 12 to 8 and gives that number to the source
  // and the time graph alike.
  panel.RequestedChannelCount = 12;
  panel.Initialize(44100);
  EXPECT_EQ(panel.BlockSize, 220);
  EXPECT_EQ(source->Channels, 8);
  EXPECT_EQ(graph->ChannelCount, 8);

  panel.Reset();
  EXPECT_EQ(source->Resets, 1);

  EXPECT_FALSE(panel.IsTimeGraphVisible(*graph));
  panel.Shown = true;  // an editor shows the panel
  panel.TimeGraphPosition = 17;
  panel.TimeGraphMode = true;
  // UpdateMode hands the panel's position to its source, so that both continue from the same
  // column.
  panel.UpdateMode();
  EXPECT_EQ(source->Synced, 17);
  EXPECT_TRUE(panel.IsTimeGraphVisible(*graph));
  graph->Visible = false;
  EXPECT_FALSE(panel.IsTimeGraphVisible(*graph));
  // This setting overrides the graph's own Visible flag, but a disabled panel overrides both, as
  // the last check shows.
  panel.ProcessHiddenGraphs = true;
  EXPECT_TRUE(panel.IsTimeGraphVisible(*graph));
  panel.Enabled = false;
  EXPECT_FALSE(panel.IsTimeGraphVisible(*graph));
}

}  // namespace ZGraphTests

namespace ZGraphTests {

TEST_F(GraphEditorModel, AnalyserUnitTexts) {
  ZGraphEditor* editor = Editor;
  // A plus sign is written for positive gains but not for zero.
  EXPECT_EQ(U16(ZGraphEditor::GainUnitNameCallback(editor, 3)), u"+3.00 dB");
  EXPECT_EQ(U16(ZGraphEditor::GainUnitNameCallback(editor, 0)), u"0.00 dB");
  EXPECT_EQ(U16(ZGraphEditor::GainUnitNameCallback(editor, -6)), u"-6.00 dB");
  // The argument is the decimal logarithm of the frequency: 3 stands for 10^3 = 1000 Hz.
  EXPECT_EQ(U16(ZGraphEditor::LogFrequencyUnitNameCallback(editor, 3)), U16(ZFREQUENCYTOSTRING(1000)));
  EXPECT_EQ(U16(ZGraphEditor::VolumeLUUnitNameCallback(editor, -23)), u"-23.00 LU");
  // The position text takes its last line from the Y callback, so the gain callback has to be set
  // first for -6 to read as decibels.
  editor->SetYUnitCallback(ZGraphEditor::GainUnitNameCallback);
  const auto text = U16(ZGraphEditor::LogFrequencyWithNotePositionNameCallback(editor, ZVector2DT<double>(3, -6)));
  EXPECT_EQ(text, U16(ZFREQUENCYTOSTRING(1000)) + u"\n" + U16(ZFREQUENCYTOSTRINGASNOTEWITHCENTS(1000)) + u"\n-6.00 dB");
}

}  // namespace ZGraphTests
