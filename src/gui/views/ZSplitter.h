#pragma once
// ZSplitter: a grid of cells separated by bars the user drags. Column and
// row sizes are weights until the first layout, then pixel sizes that each
// layout scales to the space available while keeping every row and column
// at its minimum where the space allows; dragging a bar moves space
// between its two neighbours only. The sizes are saved with the window's
// state. User-interface thread only; nothing here throws except
// LoadDefinition (a bad grid size, or what the control base throws).
#include <vector>

#include "gui/ZControl.h"

class ZSplitter : public ZControl {
public:
  // One cell: the control shown there (a child of the splitter), or none.
  struct Cell {
    ZControl* Control = nullptr;
  };
  // A row or a column. Size is in pixels after a layout (a weight before);
  // Changed marks a size that was set. A record that is not resizable
  // always takes exactly its minimal size.
  struct RowCol {
    double Size = 0.0;
    bool Changed = false;
    int MinimalSize = 1;
    bool Resizable = true;
  };
  // The most rows or columns a definition may ask for.
  static constexpr int MaxCount = 1024;

  // With background a panel, else a transparent container; never a tab stop.
  ZSplitter(ZControl& parent, const ZStringT<60>& id, char background);

  // "background", "columns" and "rows" (at most MaxCount each, else
  // ZException "Invalid splitter size."); the child controls then fill the
  // cells row by row.
  void LoadDefinition(ZXmlItem& item) override;
  // Resizes the grid (columns, rows), keeping the cells inside both sizes,
  // and lays the splitter out again. Negative counts count as 0.
  void SetCount(const ZVector2DT<int>& count);
  // Puts control (or none) into the cell (column, row); unset sizes take the
  // control's layout ratios as weights. A cell outside the grid is ignored.
  void SetCell(const ZVector2DT<int>& cell, ZControl* control);
  // The bars under (x, y) in own coordinates, -1 for none; with remember
  // the grab offset inside the bar is kept for dragging.
  void GetSplitterIndices(int x, int y, int& column, int& row, char remember);
  void ComputeMinimalSizes();
  // Shares space (pixels) among the records by their sizes as weights,
  // then restores minimums from the records that have room to spare.
  void DistributeSpace(int space, std::vector<RowCol>& records);

  void InitializeControl() override;
  void GetMinimalClientAreaSize(int& x, int& y) override;
  ZSet<char> DetectResizability() override;
  void Paint(ZDrawer& drawer) override;
  int Event(const ZSystemEventParams& event) override;
  int GetCursor(ZVector2DT<int> pos, ZCursor** cursor) override;
  void GetHelpInfo(ZXmlItem& item) override { ZControl::GetHelpInfo(item); }
  bool HasHelpInfo() const override { return true; }
  // "row0", "row1", ... then "columns0", "columns1", ...: every size.
  bool SaveState(ZXmlItem& item) override;
  // Takes the sizes present; a size that is not a finite number within
  // 0 .. 2^31 - 1 is ignored.
  void LoadState(ZXmlItem& item) override;

  ZVector2DT<int> GetCount() const { return mCount; }
  Cell& GetCell(int column, int row) { return mCells[size_t(row) * size_t(mCount.x) + size_t(column)]; }
  // Start of column j (row i) and its truncated extent, in own coordinates.
  int GetColumnStart(int j) const;
  int GetRowStart(int i) const;

  std::vector<RowCol> Rows;
  std::vector<RowCol> Columns;
  int DraggedColumn = -1;
  int DraggedRow = -1;
  ZVector2DT<int> DragOffset;
  int BarMargin = 2;
  // Resizable records gain or lose the same amount instead of keeping
  // their proportions.
  bool AdditiveDistribution = false;

private:
  // Bar thicknesses from the style: between columns and between rows.
  int GetVS() const;
  int GetHS() const;
  // Free area: what the splitter's own layouts leave.
  ZRectT<int> GetFreeArea() const { return ClientRect; }
  void Relayout();

  std::vector<Cell> mCells;  // row-major
  ZVector2DT<int> mCount;
};
