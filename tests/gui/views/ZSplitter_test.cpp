/*
 * Checks how a splitter shares its area between columns and rows, lets its bars be dragged, paints
 * them, and saves and loads its sizes. The tests build a small grid under the fixture's Window and
 * then read Columns, Rows and the dragged indices. Layout is run by hand: cells and sizes are set
 * first, then the tree is placed, the splitter initialised and the tree placed again. Input goes
 * either through Window's dispatcher or straight to the splitter's Event. BarStyle fixes the bar
 * thickness, so expected widths follow from the free width less 10 for a bar.
 */
#include "gui/views/ZSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZTestControlTree.h"
#include "support/ZUiTick.h"

namespace ZSplitterTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;
using Ev = ZSystemEventParams;

// Bars 6 pixels thick (10 with their margins); records the bars painted.
class BarStyle : public ZFlatTestStyle {
public:
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    // The margins add 2 pixels on either side of these 6, so a bar covering x 100..109 is painted
    // at 102..107.
    if (metric == ZStyleMetrics::VSplitterSize || metric == ZStyleMetrics::HSplitterSize) return 6;
    return ZFlatTestStyle::GetMetrics(metric);
  }
  void PaintSplitter(ZControl&, ZDrawer&, R rect, ZOrientation::Enum orientation, bool dragging) override {
    // Nothing is drawn. The order of the entries is the order of painting, which the crossing test
    // compares as well.
    Bars.push_back({rect, orientation, dragging});
  }
  struct Bar {
    R Rect;
    ZOrientation::Enum Orientation;
    bool Dragging;
    bool operator==(const Bar&) const = default;
  };
  std::vector<Bar> Bars;
};

// A cell control with a fixed minimal size.
ZControl* Cell(ZControl& parent, V minimum, V ratio = V(100, 100)) {
  auto* c = new ZControl(parent, ZStringT<60>("Cell"));
  c->MinSize = minimum;
  c->LayoutRatio = ratio;
  return c;
}

// The order of the members matters: Window needs Module's root control when it is built, and as
// the last member it is destroyed first, while Style and System still exist.
class Splitters : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  BarStyle Style;
  ZControl Window{Module.GetRootControl(), ZStringT<60>("W")};

  void SetUp() override {
    Module.DefaultStyle = &Style;
    Window.Size = V(900, 200);
    Window.Style = &Style;
    Window.HasSystemWindow = true;
    Window.Renderer = new ZRenderer_ToWindow;
  }
  void TearDown() override {
    // The controls go while the style they were given is still in place.
    Window.DestroyControls(0);
    // Style is declared after Module and so dies before it; the pointer is cleared while Style
    // still exists.
    Module.DefaultStyle = nullptr;
  }

  // Two columns of widths 100 and 300 with minimums 20 and 30, one row,
  // in a free width that also holds the bar of 10.
  ZSplitter& TwoColumns(int freeWidth) {
    auto* s = new ZSplitter(Window, ZStringT<60>("S"), 0);
    s->SetCount(V(2, 1));
    s->SetCell(V(0, 0), Cell(*s, V(19, 10)));
    s->SetCell(V(1, 0), Cell(*s, V(29, 10)));
    // The sizes act as weights for the layout. In a free width of 410 they fit as they are, in 810
    // they double.
    s->Columns[0].Size = 100;
    s->Columns[1].Size = 300;
    s->Size = V(freeWidth, 100);
    ZPlaceTestTree(Window);
    s->InitializeControl();
    ZPlaceTestTree(Window);
    // The reference holds until Window.DestroyControls, which the looping tests call before they
    // build the next splitter.
    return *s;
  }
  static Ev Mouse(int32 type, V at, uint8 flags = 0) {
    Ev e;
    e.type = type;
    e.position = at;
    e.flags = flags;
    return e;
  }
  void Send(Ev e) { Window.EventDispatcher(e); }
};

TEST_F(Splitters, ColumnsScaleToTheFreeWidthKeepingTheirProportions) {
  struct Case {
    int FreeWidth;
    // 810 less the bar of 10 leaves 800, shared 1 to 3 as 200 and 600. 210 leaves 200, giving 50
    // and 150, which are still above the minimums.
    double First, Second;
  } cases[] = {{810, 200, 600}, {410, 100, 300}, {210, 50, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FreeWidth);
    ZSplitter& s = TwoColumns(c.FreeWidth);
    EXPECT_DOUBLE_EQ(s.Columns[0].Size, c.First);
    EXPECT_DOUBLE_EQ(s.Columns[1].Size, c.Second);
    // The minimal size of a column is one more than the MinSize of its cell: 19 gives 20 and 29
    // gives 30.
    EXPECT_EQ(s.Columns[0].MinimalSize, 20);
    EXPECT_EQ(s.Columns[1].MinimalSize, 30);
    // The cells' controls fill their columns, the bar between them.
    EXPECT_EQ(s.GetCell(0, 0).Control->Size.x, int(c.First));
    EXPECT_EQ(s.GetCell(1, 0).Control->Pos.x, int(c.First) + 10);
    Window.DestroyControls(0);
  }
}

TEST_F(Splitters, DistributionRaisesWeightsToMinimumsAndRepairsWhereTheSpaceAllows) {
  // DistributeSpace works on the records passed to it, so this splitter needs no cells.
  ZSplitter s(Window, ZStringT<60>("S"), 0);
  using RC = ZSplitter::RowCol;
  auto make = [](double size, int minimum, bool resizable = true) {
    RC r;
    r.Size = size;
    r.MinimalSize = minimum;
    r.Resizable = resizable;
    return r;
  };
  struct Case {
    const char* Name;
    std::vector<RC> Records;
    int Space;
    // In the first case the weights become 50 and 60, 110 together, and double to fill 220. In the
    // fixed case 100 / 3 gives 33, 33 and 34; the middle one is then raised to 40 and the sum
    // becomes 107. With no space the sizes stay as they were.
    std::vector<double> Expected;
  } cases[] = {
      // Fresh weights 1 and 3 first become their minimums 50 and 60.
      {"weights below minimums", {make(1, 50), make(3, 60)}, 220, {100, 120}},
      // Too little space: the repair cannot cover the deficit.
      {"below the minimums", {make(100, 50), make(300, 60)}, 40, {10, 30}},
      // Nothing resizable: equal shares (remainder later), then the repair,
      // which takes nothing from records that are not resizable.
      {"fixed records", {make(0, 10, false), make(0, 40, false), make(0, 5, false)}, 100, {33, 40, 34}},
      {"no space", {make(100, 50), make(300, 60)}, 0, {100, 300}},
  };
  // The sizes are rewritten in place, so the cases are taken by non-const reference.
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    s.DistributeSpace(c.Space, c.Records);
    for (size_t i = 0; i < c.Expected.size(); ++i) EXPECT_DOUBLE_EQ(c.Records[i].Size, c.Expected[i]) << i;
  }
  // Additive mode: each resizable record gains the same amount.
  std::vector<RC> records = {make(100, 1), make(300, 1)};
  // The records hold 400 of the 500, so the spare 100 is split into 50 and 50. Sharing in
  // proportion would give 125 and 375.
  s.AdditiveDistribution = true;
  s.DistributeSpace(500, records);
  EXPECT_DOUBLE_EQ(records[0].Size, 150);
  EXPECT_DOUBLE_EQ(records[1].Size, 350);
}

TEST_F(Splitters, DraggingABarMovesSpaceBetweenItsNeighboursWithinTheirMinimums) {
  struct Case {
    int Dx;
    // The two columns keep their sum of 400. A move of 1000 stops when the second reaches its
    // minimum of 30, leaving 370; a move of -1000 stops at 20, leaving 380.
    double First, Second;
  } cases[] = {{50, 150, 250}, {1000, 370, 30}, {-1000, 20, 380}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Dx);
    ZSplitter& s = TwoColumns(410);
    Window.Initialized = true;
    // The bar spans x 100..109; grab it 3 pixels in.
    const V grab(s.TotalPos.x + 103, s.TotalPos.y + 50);
    Send(Mouse(Ev::LeftButtonDown, grab, Ev::ButtonLeft));
    EXPECT_EQ(s.DraggedColumn, 0);
    EXPECT_EQ(s.DraggedRow, -1);
    // With a Dx of 1000 the pointer ends beyond Window's 900 pixels, and the drag still follows
    // it.
    Send(Mouse(Ev::MouseMove, V(grab.x + c.Dx, grab.y), Ev::ButtonLeft));
    EXPECT_DOUBLE_EQ(s.Columns[0].Size, c.First);
    EXPECT_DOUBLE_EQ(s.Columns[1].Size, c.Second);
    // The release carries no button flag. It puts DraggedColumn back to -1, the value for no drag.
    Send(Mouse(Ev::LeftButtonUp, V(grab.x + c.Dx, grab.y)));
    EXPECT_EQ(s.DraggedColumn, -1);
    Window.Initialized = false;
    Window.DestroyControls(0);
  }
}

TEST_F(Splitters, APressBesideTheBarsChangesNothingAndTheCrossingDragsBoth) {
  auto* s = new ZSplitter(Window, ZStringT<60>("S"), 0);
  s->SetCount(V(2, 2));
  for (int i = 0; i < 4; ++i) s->SetCell(V(i % 2, i / 2), Cell(*s, V(9, 9)));
  // One bar of 10 each way leaves 200 by 100, so columns of 100 and rows of 50. The bars cover x
  // 100..109 and y 50..59, and the points used below are picked from that.
  s->Size = V(210, 110);
  ZPlaceTestTree(Window);
  s->InitializeControl();
  ZPlaceTestTree(Window);
  ASSERT_DOUBLE_EQ(s->Columns[0].Size, 100);
  ASSERT_DOUBLE_EQ(s->Rows[0].Size, 50);
  // The press is answered with 1 although it hits no bar; the indices staying at -1 show that no
  // drag began.
  EXPECT_EQ(s->Event(Mouse(Ev::LeftButtonDown, V(20, 20))), 1);
  EXPECT_EQ(s->DraggedColumn, -1);
  EXPECT_EQ(s->DraggedRow, -1);
  EXPECT_EQ(s->GetCursor(V(20, 20), nullptr), s->Parent->GetCursor(V(20, 20), nullptr));
  struct Case {
    V At;
    int Cursor;
  } cursors[] = {{V(105, 20), ZStdCursor::ArrowLR}, {V(20, 55), ZStdCursor::ArrowUD}, {V(105, 55), ZStdCursor::Size}};
  for (const Case& c : cursors) EXPECT_EQ(s->GetCursor(c.At, nullptr), c.Cursor) << c.At.x << "," << c.At.y;
  s->Event(Mouse(Ev::LeftButtonDown, V(105, 55)));
  EXPECT_EQ(s->DraggedColumn, 0);
  EXPECT_EQ(s->DraggedRow, 0);
  // During a drag the cursor no longer depends on the position: (0, 0) lies on neither bar.
  EXPECT_EQ(s->GetCursor(V(0, 0), nullptr), ZStdCursor::Size);
  // Bars are painted inside their margins; the dragged ones as dragged.
  ZDrawer drawer;
  s->Paint(drawer);
  // Rectangles include their right and bottom pixels, so 0..109 is the whole height of 110 and
  // 0..209 the whole width of 210.
  const std::vector<BarStyle::Bar> expected = {{R(102, 0, 107, 109), ZOrientation::Vertical, true},
                                               {R(0, 52, 209, 57), ZOrientation::Horizontal, true}};
  EXPECT_EQ(Style.Bars, expected);
}

TEST_F(Splitters, MinimalSizeAndResizabilityFollowTheCells) {
  ZSplitter& s = TwoColumns(410);
  // Starting values that differ from the expected results, so an output left unwritten would show.
  int w = 99, h = 99;
  s.GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 20 + 30 + 10);
  // A single row has no bar, so the height is the cell's 10 plus 1.
  EXPECT_EQ(h, 11);
  // Bit 0 stands for the width and bit 1 for the height. Below, one cell with a ratio of 50 in x
  // is enough to keep bit 0, while bit 1 goes when both y ratios are 0.
  EXPECT_EQ(s.DetectResizability().GetBits(), 3);
  s.GetCell(0, 0).Control->LayoutRatio = V(0, 0);
  s.GetCell(1, 0).Control->LayoutRatio = V(50, 0);
  EXPECT_EQ(s.DetectResizability().GetBits(), 1);
  ZSplitter empty(Window, ZStringT<60>("E"), 0);
  empty.GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(empty.DetectResizability().GetBits(), 0);
}

TEST_F(Splitters, StateKeepsEverySizeAndIgnoresDamagedOnes) {
  ZSplitter& s = TwoColumns(410);
  ZXmlItem state(ZStringT<60>("state"));
  EXPECT_TRUE(s.SaveState(state));
  // The names are not alike: row0 is singular, columns0 plural. States already saved can be read
  // only while both spellings stay.
  for (const char* name : {"row0", "columns0", "columns1"}) EXPECT_TRUE(state.HasAttribute(ZStringAndHashT<24>(ZStringT<60>(name)))) << name;
  EXPECT_FALSE(state.HasAttribute("columns2"));
  EXPECT_FALSE(state.HasAttribute("row1"));
  ASSERT_TRUE(state.HasAttribute("columns1"));
  // GetAttribute takes no name and returns what the last successful HasAttribute found, so
  // columns1 is looked up again right before it.
  EXPECT_DOUBLE_EQ(state.GetAttribute().GetDouble(), 300);

  struct Case {
    double Value;
    double Expected;
  } cases[] = {{250.5, 250.5},
               {std::numeric_limits<double>::quiet_NaN(), 100},
               {std::numeric_limits<double>::infinity(), 100},
               {-5, 100},
               {1e12, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    // Set back for each case, so a refused value is recognised by the 100 that remains.
    s.Columns[0].Size = 100;
    ZXmlItem loaded(ZStringT<60>("state"));
    loaded.SetAttribute("columns0", ZVariant(c.Value));
    s.LoadState(loaded);
    EXPECT_DOUBLE_EQ(s.Columns[0].Size, c.Expected);
    EXPECT_DOUBLE_EQ(s.Columns[1].Size, 300);  // absent: kept
  }
}

TEST_F(Splitters, DefinitionsFillTheCellsRowByRowAndRejectBadSizes) {
  auto load = [&](const char* columns, const char* rows, int children) {
    ZXmlItem item(ZStringT<60>("splitter"));
    // A null text leaves the attribute out, which lets the caller test the default of one column
    // and one row.
    if (columns) item.SetAttribute("columns", ZVariant(ZStringT<60>(columns)));
    if (rows) item.SetAttribute("rows", ZVariant(ZStringT<60>(rows)));
    for (int i = 0; i < children; ++i) {
      auto* child = new ZXmlItem(ZStringT<60>("control"));
      child->SetAttribute("id", ZVariant(ZStringT<60>(std::to_string(i).c_str())));
      item.AddChild(child);
    }
    auto* s = new ZSplitter(Window, ZStringT<60>("S"), 0);
    s->LoadDefinition(item);
    return s;
  };
  // Three children for two cells: the third stays a child of the splitter, and the count remains 2
  // by 1.
  ZSplitter* s = load("2", "1", 3);
  EXPECT_EQ(s->GetCount(), V(2, 1));
  ASSERT_EQ(s->GetChildCount(), 3);
  EXPECT_EQ(s->GetCell(0, 0).Control, s->GetChild(0));
  EXPECT_EQ(s->GetCell(1, 0).Control, s->GetChild(1));
  EXPECT_EQ(s->ControlType, ZControlType::NoBackground);
  EXPECT_FALSE(s->TabStop);
  EXPECT_EQ(load(nullptr, nullptr, 0)->GetCount(), V(1, 1));
  // 1024 is the largest count accepted, and 0 is accepted too; -1 and 1025 below lie just outside
  // that range.
  EXPECT_EQ(load("1024", "0", 0)->GetCount(), V(1024, 0));
  for (const char* bad : {"-1", "1025", "2147483647"}) {
    SCOPED_TRACE(bad);
    // The splitter is already a child of Window when LoadDefinition throws, so TearDown still
    // destroys it.
    try {
      load(bad, "1", 0);
      ADD_FAILURE() << "no exception";
    } catch (const ZException& e) {
      EXPECT_EQ(Narrow(e.GetMessage()), "Invalid splitter size.");
    }
  }
}

}  // namespace
}  // namespace ZSplitterTests
