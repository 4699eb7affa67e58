#include "gui/ZLayoutGrid.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZLayoutTestBox.h"
#include "support/ZStringTest.h"

namespace ZLayoutGridTests {
namespace {

using V = ZVector2DT<int>;
using R = ZRectT<int>;

using Box = ZLayoutTestBox;

class Grid : public ::testing::Test {
protected:
  void SetUp() override { Module.DefaultStyle = &Style; }

  R Cell(const Box& b) const { return R(b.Pos.x, b.Pos.y, b.Pos.x + b.Size.x - 1, b.Pos.y + b.Size.y - 1); }

  ZWindowsModule Module;
  ZFlatTestStyle Style;
  Box Window{Module.GetRootControl(), V(300, 200)};
};

TEST_F(Grid, InsertionPointRowsAndSpans) {
  auto* grid = new ZLayoutGrid(Window, 2);
  std::vector<Box*> boxes;
  for (int i = 0; i < 5; ++i) {
    boxes.push_back(new Box(Window, V(10, 10)));
    grid->Add(*boxes.back());
  }
  EXPECT_EQ(grid->GetCell(0, 0), boxes[0]);
  EXPECT_EQ(grid->GetCell(0, 1), boxes[1]);
  EXPECT_EQ(grid->GetCell(1, 0), boxes[2]);
  EXPECT_EQ(grid->GetCell(1, 1), boxes[3]);
  EXPECT_EQ(grid->GetRowCount(), 3);  // the fifth made a third row
  EXPECT_EQ(grid->GetCell(2, 0), boxes[4]);

  // "hspan" 2 leaves the rest of the row empty; the next control starts
  // the following row.
  ZXmlItem span;
  span.SetAttribute("hspan", ZVariant(int32(2)));
  auto* wide = new Box(Window, V(10, 10));
  auto* next = new Box(Window, V(10, 10));
  grid->OmitOneField();  // finish row 2
  grid->Add(*wide);
  grid->LoadControlDefinition(*wide, span);
  grid->Add(*next);
  EXPECT_EQ(grid->GetCell(3, 0), wide);
  EXPECT_EQ(grid->GetCell(3, 1), nullptr);
  EXPECT_EQ(grid->GetCell(4, 0), next);
  EXPECT_EQ(ZLayoutGrid::GetHSpan(*wide), 2);
  EXPECT_EQ(Window.Layouts.GetCount(), 1);

  // Spans stay within a 16-bit field: 0 or less and huge values are held
  // to 1..32767, so no span reads left of column 0 or adds rows without end.
  const struct {
    int32 In;
    int Out;
  } spans[] = {{0, 1}, {-5, 1}, {2147483647, 32767}, {40000, 32767}};
  for (const auto& s : spans) {
    ZXmlItem item;
    item.SetAttribute("vspan", ZVariant(s.In));
    grid->LoadControlDefinition(*next, item);
    EXPECT_EQ(ZLayoutGrid::GetVSpan(*next), s.Out) << s.In;
  }
  const int rows = grid->GetRowCount();
  grid->SetHSpan(*next, 2147483647, 1);
  EXPECT_LE(grid->GetRowCount(), rows + 32767 / 2 + 1);

  // Unregistering empties the cell without moving anything.
  grid->UnregisterControl(*boxes[1]);
  EXPECT_EQ(grid->GetCell(0, 1), nullptr);
  EXPECT_EQ(boxes[1]->PlacingLayout, nullptr);
}

TEST_F(Grid, ColumnCountsOutsideTheRangeAreRefused) {
  for (int columns : {0, -1, 32768}) {
    EXPECT_THROW(
        {
          try {
            new ZLayoutGrid(Window, columns);
          } catch (const ZException& e) {
            EXPECT_EQ(U16(e.GetMessage()), u"Invalid number of grid columns.");
            throw;
          }
        },
        ZException);
  }
  auto* grid = new ZLayoutGrid(Window, 1);
  ZXmlItem item;
  item.SetAttribute("columns", ZVariant(int32(0)));
  EXPECT_THROW(grid->LoadDefinition(item), ZException);
  EXPECT_EQ(grid->GetColumnCount(), 1);
  item.SetAttribute("columns", ZVariant(int32(3)));
  item.SetAttribute("verticalfill", ZVariant(int32(3)));
  grid->LoadDefinition(item);
  EXPECT_EQ(grid->GetColumnCount(), 3);
  EXPECT_TRUE(grid->VerticalFill);
}

TEST_F(Grid, AFixedAndAWeightedColumnShareTheWidth) {
  Style.GridSpace = 8;
  auto* grid = new ZLayoutGrid(Window, 2);
  auto* fixed = new Box(Window, V(80, 20));
  auto* weighted = new Box(Window, V(30, 20), V(100, 0));
  grid->Add(*fixed);
  grid->Add(*weighted);
  EXPECT_EQ(grid->ExecuteLayout(Window, R(0, 0, 299, 199)), R(0, 20, 299, 199));
  EXPECT_EQ(Cell(*fixed), R(0, 0, 79, 19));
  EXPECT_EQ(Cell(*weighted), R(88, 0, 299, 19));  // 300 - 8 - 80 = 212 wide

  // Measured: both columns and one gap; a band of the row and a row gap.
  Style.Space = 3;
  int usedW = 0, usedH = 0, freeW = 0, freeH = 100, gl = 0, gt = 0, gr = 0, gb = 0;
  grid->GetMinSize(Window, usedW, usedH, freeW, freeH, gl, gt, gr, gb);
  EXPECT_EQ(freeW, 80 + 8 + 30);
  EXPECT_EQ(usedH, 20 + 3);
  EXPECT_EQ(freeH, 100 - 23);
  EXPECT_EQ(gt, 0);
}

TEST_F(Grid, ASpanOverUnweightedColumnsGrowsThemEvenly) {
  auto* grid = new ZLayoutGrid(Window, 2);
  auto* first = new Box(Window, V(30, 10));
  auto* second = new Box(Window, V(0, 10));
  grid->Add(*first);
  grid->Add(*second);
  second->Visible = false;  // column 1 stays 0 wide
  auto* span = new Box(Window, V(60, 10));
  grid->Add(*span);
  grid->SetHSpan(*span, 2, 1);
  grid->ExecuteLayout(Window, R(0, 0, 299, 199));
  // Columns 45 and 15: the span covers both.
  EXPECT_EQ(Cell(*first), R(0, 0, 29, 9));
  EXPECT_EQ(span->Pos.x, 0);
  EXPECT_EQ(span->Size.x, 60);
  EXPECT_EQ(span->Pos.y, 10);
  // Two cell-filling boxes below show the column widths.
  auto* below = new Box(Window, V(1, 1));
  auto* right = new Box(Window, V(1, 1));
  below->LayoutSaveRatioX = right->LayoutSaveRatioX = true;
  grid->Add(*below);
  grid->Add(*right);
  grid->ExecuteLayout(Window, R(0, 0, 299, 199));
  EXPECT_EQ(below->Size.x, 45);
  EXPECT_EQ(right->Pos.x, 45);
  EXPECT_EQ(right->Size.x, 15);
}

TEST_F(Grid, VerticalFillSharesTheHeightByWeight) {
  auto* grid = new ZLayoutGrid(Window, 1);
  grid->VerticalFill = true;
  auto* a = new Box(Window, V(10, 5), V(0, 100));
  auto* b = new Box(Window, V(10, 5), V(0, 300));
  grid->Add(*a);
  grid->Add(*b);
  EXPECT_EQ(grid->ExecuteLayout(Window, R(0, 0, 99, 199)), R(0, 200, 99, 199));
  EXPECT_EQ(Cell(*a), R(0, 0, 9, 49));
  EXPECT_EQ(a->Size.y, 50);
  EXPECT_EQ(b->Pos.y, 50);
  EXPECT_EQ(b->Size.y, 150);
  EXPECT_EQ(grid->DetectResizability().GetBits(), 2);
}

TEST_F(Grid, PlasticRowsAndHiddenControls) {
  auto* grid = new ZLayoutGrid(Window, 2);
  auto* fixed = new Box(Window, V(40, 10));
  auto* weighted = new Box(Window, V(10, 10), V(100, 0));
  grid->Add(*fixed);
  grid->Add(*weighted);
  auto* plastic = new Box(Window, V(0, 0));
  plastic->Plastic = true;
  plastic->Area = 400;  // 40 wide -> 10 high
  grid->Add(*plastic);
  auto* empty = new Box(Window, V(0, 0));
  empty->Plastic = true;  // area 0: its row ends up 0 high
  grid->OmitOneField();
  grid->Add(*empty);
  // Row 1 is all plastic: measured from its column (40 wide).
  grid->ExecuteLayout(Window, R(0, 0, 199, 99));
  grid->ExecuteLayout(Window, R(0, 0, 199, 99));
  EXPECT_EQ(Cell(*plastic), R(0, 10, 39, 19));
  // The 0-high row is skipped with its gap: the band ends at 20.
  EXPECT_EQ(grid->ExecuteLayout(Window, R(0, 0, 199, 99)), R(0, 20, 199, 99));

  // All hidden: no band, no running size changed.
  for (Box* b : {fixed, weighted, plastic, empty}) b->Visible = false;
  EXPECT_EQ(grid->ExecuteLayout(Window, R(0, 0, 199, 99)), R(0, 0, 199, 99));
  int usedW = 1, usedH = 2, freeW = 3, freeH = 4, gl = 5, gt = 6, gr = 7, gb = 8;
  grid->GetMinSize(Window, usedW, usedH, freeW, freeH, gl, gt, gr, gb);
  EXPECT_EQ(std::vector<int>({usedW, usedH, freeW, freeH, gl, gt, gr, gb}),
            std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace ZLayoutGridTests
