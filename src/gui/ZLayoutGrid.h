#pragma once
// ZLayoutGrid: places the owner's controls in the cells of a table with a
// fixed number of columns, added left to right and row by row; rows come
// into being as the insertion point reaches them. A control may cover
// several columns (HSpan) and rows (VSpan), both 1..32767, kept in the two
// halves of its LayoutSpace. Columns take the width of their widest fixed
// control, weighted columns share the rest; rows take their tallest
// control, and with vertical fill weighted rows share the height. Among the
// owner's layouts a grid takes a band at the top and answers the rest.
// User-interface thread only. Building allocates (std::bad_alloc).
#include <vector>

#include "gui/ZLayout.h"

class ZLayoutGrid : public ZLayout {
public:
  // Throws "Invalid number of grid columns." for a count outside 1..32767.
  ZLayoutGrid(ZControl& owner, int columns, int unused = 0);

  // The layout keys, then "columns" (throws as the constructor; the cells
  // are emptied) and "verticalfill".
  void LoadDefinition(ZXmlItem& item) override;
  // "hspan" (the insertion point skips the covered cells) and "vspan".
  void LoadControlDefinition(ZControl& control, ZXmlItem& item) override;
  void UnregisterControl(ZControl& control) override;
  // Into the cell at the insertion point (replacing what was there).
  void Add(ZControl& control) override;
  // With advance, the insertion point then skips span - 1 cells.
  void SetHSpan(ZControl& control, int span, char advance) override;
  ZRectT<int> ExecuteLayout(ZControl& owner, ZRectT<int> rect) override;
  void GetSizeOrMinSize(ZControl& owner, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft, int& gapTop,
                        int& gapRight, int& gapBottom, const SizeComputer& computer) override;
  ZSet<char> DetectResizability() override;

  void AddRow();
  // Leaves the cell at the insertion point empty.
  void OmitOneField();

  static int GetHSpan(const ZControl& control);
  static int GetVSpan(const ZControl& control);
  static void SetVSpan(ZControl& control, int span);

  int GetColumnCount() const { return ColumnCount; }
  int GetRowCount() const { return int(Rows.size()); }
  // The control starting in a cell, or null (also outside the table).
  ZControl* GetCell(int row, int column) const;

  struct Row {
    int32 Height = 0;
    bool AllPlastic = false;
  };

  int32 ColumnCount;
  int32 CurrentRow = 0;
  int32 CurrentColumn = 0;
  std::vector<Row> Rows;
  // Row-major, ColumnCount per row; borrowed.
  std::vector<ZControl*> Cells;
  bool VerticalFill = false;

private:
  void Advance();
  static void CheckColumns(int64 columns);
  // The effective spans of a control starting at (row, column).
  int SpanH(const ZControl& c, int column) const;
  int SpanV(const ZControl& c, int row) const;
};
