/*
 * Keeps a grid of child controls whose column and row sizes are doubles, and turns them into pixel
 * rectangles, bar positions and cursors. A layout first collects the minimal sizes from the cells,
 * then distributes the space left between the bars, then places the controls. Layout, painting and
 * hit testing derive positions from the same truncated sizes, so a bar is drawn where it can be
 * grabbed. A press stores the grabbed bars and the grab offset, mouse moves shift space between
 * the two neighbours and lay out again, and the release clears the bars. Saved sizes are read into
 * the records and take effect at the next layout.
 */
#include "gui/views/ZSplitter.h"

#include <algorithm>
#include <cmath>

#include "core/ZException.h"
#include "core/ZStringAndHash.h"
#include "core/ZStringFormatter.h"
#include "data/ZXmlItem.h"
#include "graphics/ZDrawer.h"

namespace {

// Truncates toward zero and saturates: converting a double outside the range of int is undefined
// in C++, and NaN compares unequal to itself, so it is caught first and gives 0.
int SplitterTrunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(v);
}

// Position sums run in 64 bits and pass through here, so oversized grids stop at the limits of int
// instead of overflowing.
int SplitterClampInt(int64 v) { return int(std::clamp<int64>(v, -2147483647LL - 1, 2147483647LL)); }

// The start of every record (and one past the last) from origin, bars of
// thickness bar between them: one pass, so large grids stay linear.
std::vector<int> SplitterStarts(const std::vector<ZSplitter::RowCol>& records, int origin, int bar) {
  // The extra last entry is the end of the last record plus one bar. From origin 0 with sizes
  // 100.7 and 50 and a bar of 8 the result is 0, 108, 166: the fraction is dropped per record, not
  // carried along.
  std::vector<int> starts(records.size() + 1);
  int64 at = origin;
  for (size_t k = 0; k < records.size(); ++k) {
    starts[k] = SplitterClampInt(at);
    at += int64(SplitterTrunc(records[k].Size)) + bar;
  }
  starts[records.size()] = SplitterClampInt(at);
  return starts;
}

}  // namespace

ZSplitter::ZSplitter(ZControl& parent, const ZStringT<60>& id, char background) : ZControl(parent, id) {
  ControlType = background ? ZControlType::Panel : ZControlType::NoBackground;
  TabStop = false;
  DefersToParent = true;
  if (!background) {
    UseParentHelp = true;
    HelpRoot = true;
  }
}

void ZSplitter::LoadDefinition(ZXmlItem& item) {
  ZControl::LoadDefinition(item);
  // GetAttribute reads the attribute that the preceding HasAttribute found, so the two calls must
  // stay paired.
  if (item.HasAttribute("background"))
    ControlType = item.GetAttribute().GetInt8() != 0 ? ZControlType::Control : ZControlType::NoBackground;
  int columns = 1, rows = 1;
  if (item.HasAttribute("columns")) columns = item.GetAttribute().GetInt32();
  if (item.HasAttribute("rows")) rows = item.GetAttribute().GetInt32();
  // A damaged definition must not ask for a negative or a gigantic grid.
  if (columns < 0 || columns > MaxCount || rows < 0 || rows > MaxCount)
    throw ZException(ZStringT<60>(), ZStringT<60>("Invalid splitter size."), ZException::CodeReadWrite);
  SetCount(ZVector2DT<int>(columns, rows));
  if (mCount.x < 1) return;
  int child = 0;
  for (int row = 0; row < mCount.y; ++row)
    for (int column = 0; column < mCount.x; ++column) {
      // Fewer children than cells leave the remaining cells empty; children beyond the last cell
      // get no cell.
      if (child >= Children.GetCount()) return;
      SetCell(ZVector2DT<int>(column, row), Children[child++]);
    }
}

void ZSplitter::SetCount(const ZVector2DT<int>& count) {
  const int columns = std::max(count.x, 0), rows = std::max(count.y, 0);
  // Built beside the old grid because the row stride changes with the column count. GetCell still
  // indexes with the old mCount here, so mCount may change only after the copy.
  std::vector<Cell> cells(size_t(columns) * size_t(rows));
  for (int row = 0; row < std::min(rows, mCount.y); ++row)
    for (int column = 0; column < std::min(columns, mCount.x); ++column)
      cells[size_t(row) * size_t(columns) + size_t(column)] = GetCell(column, row);
  mCells.swap(cells);
  mCount = ZVector2DT<int>(columns, rows);
  // Surviving records keep their sizes and flags; added ones start at size 0, which SetCell treats
  // as unset.
  Rows.resize(size_t(rows));
  Columns.resize(size_t(columns));
  Relayout();
}

void ZSplitter::SetCell(const ZVector2DT<int>& cell, ZControl* control) {
  if (cell.x < 0 || cell.y < 0 || cell.x >= mCount.x || cell.y >= mCount.y) return;
  GetCell(cell.x, cell.y).Control = control;
  if (!control) return;
  RowCol& column = Columns[size_t(cell.x)];
  RowCol& row = Rows[size_t(cell.y)];
  // The first control with a non-zero ratio decides the weight of its column; later controls in it
  // change nothing. After a layout the size is in pixels, so a control put in then does not
  // disturb it either. No layout is started here.
  if (column.Size == 0.0) {
    column.Size = control->LayoutRatio.x;
    column.Changed = true;
  }
  if (row.Size == 0.0) {
    row.Size = control->LayoutRatio.y;
    row.Changed = true;
  }
}

void ZSplitter::Relayout() {
  // Before the window's first initialization there is nothing to lay out; the sizes wait in the
  // records until then.
  if (!Window || !Window->Initialized) return;
  // A splitter that is its own window initializes itself as a whole; otherwise a repaint and a
  // layout of its own subtree do, and a hidden one is left alone.
  if (Window == this) {
    FirstInitialize();
  } else if (IsShownUpToWindow()) {
    Invalidate();
    InitializeAllControls();
  }
}

int ZSplitter::GetVS() const {
  ZStyle* style = GetWindowStyle();
  return style ? style->GetMetrics(ZStyleMetrics::VSplitterSize) : 0;
}

int ZSplitter::GetHS() const {
  ZStyle* style = GetWindowStyle();
  return style ? style->GetMetrics(ZStyleMetrics::HSplitterSize) : 0;
}

int ZSplitter::GetColumnStart(int j) const {
  // A bar occupies its style thickness plus BarMargin on both sides. The sum must match
  // SplitterStarts, or a dragged bar would jump away from the mouse.
  const int v = GetVS() + 2 * BarMargin;
  int64 x = GetFreeArea().left;
  // Reads the sizes before column j, so j may go up to the number of columns.
  for (int k = 0; k < j; ++k) x += int64(SplitterTrunc(Columns[size_t(k)].Size)) + v;
  return SplitterClampInt(x);
}

int ZSplitter::GetRowStart(int i) const {
  const int h = GetHS() + 2 * BarMargin;
  int64 y = GetFreeArea().top;
  for (int k = 0; k < i; ++k) y += int64(SplitterTrunc(Rows[size_t(k)].Size)) + h;
  return SplitterClampInt(y);
}

// Columns and rows are searched independently, so at a crossing both indexes are set and both bars
// are dragged together.
void ZSplitter::GetSplitterIndices(int x, int y, int& column, int& row, char remember) {
  column = row = -1;
  const ZRectT<int> free = GetFreeArea();
  if (x < free.left || x > free.right || y < free.top || y > free.bottom) return;
  const std::vector<int> xs = SplitterStarts(Columns, free.left, GetVS() + 2 * BarMargin);
  const std::vector<int> ys = SplitterStarts(Rows, free.top, GetHS() + 2 * BarMargin);
  for (int i = 0; i + 1 < mCount.x; ++i) {
    const int start = xs[size_t(i)] + SplitterTrunc(Columns[size_t(i)].Size);
    // The grab zone is half-open and includes the margins: with a style thickness of 4 and
    // BarMargin 2, a column of 100 pixels starting at 0 has its bar at 100 to 107, and 108 belongs
    // to the next column.
    if (start <= x && x < xs[size_t(i) + 1]) {
      column = i;
      // DragOffset is written just for the axis that was hit.
      if (remember) DragOffset.x = x - start;
      break;
    }
  }
  for (int i = 0; i + 1 < mCount.y; ++i) {
    const int start = ys[size_t(i)] + SplitterTrunc(Rows[size_t(i)].Size);
    if (start <= y && y < ys[size_t(i) + 1]) {
      row = i;
      if (remember) DragOffset.y = y - start;
      break;
    }
  }
}

void ZSplitter::ComputeMinimalSizes() {
  // Start over from 1, since the maxima below would otherwise keep the demands of controls that
  // have since shrunk or left.
  for (RowCol& column : Columns) column.MinimalSize = 1;
  for (RowCol& row : Rows) row.MinimalSize = 1;
  for (int row = 0; row < mCount.y; ++row)
    for (int column = 0; column < mCount.x; ++column) {
      ZControl* c = GetCell(column, row).Control;
      int w = 1, h = 1;
      if (c) {
        w = SplitterClampInt(int64(c->MinSize.x) + 2 * int64(c->EffectiveLayoutBorder.x));
        h = SplitterClampInt(int64(c->MinSize.y) + 2 * int64(c->EffectiveLayoutBorder.y));
      }
      // The widest cell decides for its column, with one pixel added: a minimal width of 50 and a
      // border of 3 give 56, stored as 57. An empty cell asks for 2.
      Columns[size_t(column)].MinimalSize = std::max(Columns[size_t(column)].MinimalSize, SplitterClampInt(int64(w) + 1));
      Rows[size_t(row)].MinimalSize = std::max(Rows[size_t(row)].MinimalSize, SplitterClampInt(int64(h) + 1));
    }
}

void ZSplitter::DistributeSpace(int space, std::vector<RowCol>& records) {
  if (space < 1) return;
  double weight = 0.0, fixed = 0.0;
  for (RowCol& r : records) {
    // Sizes are raised to their minimum before they serve as weights, so a start weight of 1 in a
    // column with minimum 57 counts as 57.
    r.Size = std::max(r.Size, double(r.MinimalSize));
    r.Changed = true;
    if (!r.Resizable) {
      r.Size = r.MinimalSize;
      fixed += std::max(r.MinimalSize, 1);
    } else if (AdditiveDistribution) {
      weight += 1.0;
      fixed += r.Size;
    } else {
      weight += std::max(r.Size, 1.0);
    }
  }
  double free = double(space) - fixed;
  if (!AdditiveDistribution && free < 0.0) free = 0.0;
  // The weight stays below 1 just when no record is resizable. The space is then split evenly, and
  // dividing by the records still to come hands the rounding on: 10 over three records gives 3, 3,
  // 4.
  if (weight < 1.0) {
    int remaining = space;
    const int n = int(records.size());
    for (int k = 0; k < n; ++k) {
      const int share = remaining / (n - k);
      records[size_t(k)].Size = share;
      remaining -= share;
    }
  } else if (weight != free) {
    // In proportional mode sizes 100 and 50 in a space of 300 get factor 2 and become 200 and 100.
    // In additive mode the same sizes in 170 pixels have 20 left over, so both gain 10.
    const double factor = free / weight;
    for (RowCol& r : records) {
      if (!r.Resizable) continue;
      r.Size = AdditiveDistribution ? std::max(r.Size + factor, 0.0) : std::max(std::min(r.Size * factor, free), 1.0);
      r.Changed = true;
    }
  }
  // Restore minimums from the records that have more than they need.
  int64 deficit = 0, surplus = 0;
  for (const RowCol& r : records) {
    // Differences are truncated, so a record short by less than a pixel counts as satisfied.
    const int64 d = SplitterTrunc(r.Size - r.MinimalSize);
    if (d < 0) deficit -= d;
    if (d > 0) surplus += d;
  }
  // When the spare room cannot cover the shortage, the scaled sizes stand and some records remain
  // below their minimum.
  if (deficit <= 0 || surplus < deficit) return;
  for (RowCol& r : records) {
    const int64 d = SplitterTrunc(r.Size - r.MinimalSize);
    if (d < 0) {
      r.Size = r.MinimalSize;
      r.Changed = true;
    } else if (r.Resizable && deficit > 0) {
      const int64 t = std::min(d, deficit);
      r.Size -= double(t);
      deficit -= t;
    }
  }
}

void ZSplitter::InitializeControl() {
  // The base call comes first because the free area is what the splitter's own layouts leave, and
  // everything below is measured from it.
  ZControl::InitializeControl();
  ComputeMinimalSizes();
  const ZRectT<int> free = GetFreeArea();
  const int v = GetVS() + 2 * BarMargin, h = GetHS() + 2 * BarMargin;
  // Edges are inclusive, hence the + 1; the bars come off before sharing. A free area of 0 to 299
  // with three columns and 8-pixel bars leaves 300 - 16 = 284.
  DistributeSpace(SplitterClampInt(int64(free.right) - free.left + 1 - int64(std::max(mCount.x - 1, 0)) * v), Columns);
  DistributeSpace(SplitterClampInt(int64(free.bottom) - free.top + 1 - int64(std::max(mCount.y - 1, 0)) * h), Rows);
  if (mCount.x < 1 || mCount.y < 1) return;
  const std::vector<int> xs = SplitterStarts(Columns, free.left, v), ys = SplitterStarts(Rows, free.top, h);
  for (int column = 0; column < mCount.x; ++column) {
    const int x = xs[size_t(column)];
    const int w = SplitterTrunc(Columns[size_t(column)].Size);
    for (int row = 0; row < mCount.y; ++row) {
      ZControl* c = GetCell(column, row).Control;
      if (!c) continue;
      const int y = ys[size_t(row)];
      // The right and bottom edges are inclusive, so a size of 100 at 0 ends at 99.
      c->LayoutItself(ZRectT<int>(x, y, SplitterClampInt(int64(x) + w - 1),
                                  SplitterClampInt(int64(y) + SplitterTrunc(Rows[size_t(row)].Size) - 1)));
    }
  }
}

// The incoming values are ignored and replaced by the minimal sizes plus the bars between them; an
// empty grid has no bars to add.
void ZSplitter::GetMinimalClientAreaSize(int& x, int& y) {
  ComputeMinimalSizes();
  int64 w = 0, h = 0;
  for (const RowCol& c : Columns) w += c.MinimalSize;
  for (const RowCol& r : Rows) h += r.MinimalSize;
  w += int64(std::max(mCount.x - 1, 0)) * (GetVS() + 2 * BarMargin);
  h += int64(std::max(mCount.y - 1, 0)) * (GetHS() + 2 * BarMargin);
  x = SplitterClampInt(std::max<int64>(w, 0));
  y = SplitterClampInt(std::max<int64>(h, 0));
}

ZSet<char> ZSplitter::DetectResizability() {
  if (mCount.x < 1 || mCount.y < 1) return ZSet<char>();
  char bits = 0;
  for (const Cell& cell : mCells) {
    // Empty and hidden cells have no say. One visible control with a positive ratio is enough to
    // make the whole grid stretch along that axis: bit 1 is horizontal, bit 2 vertical.
    if (!cell.Control || !cell.Control->Visible) continue;
    if (cell.Control->LayoutRatio.x > 0) bits |= 1;
    if (cell.Control->LayoutRatio.y > 0) bits |= 2;
  }
  return ZSet<char>(bits);
}

void ZSplitter::Paint(ZDrawer& drawer) {
  ZStyle* style = GetWindowStyle();
  if (!style) return;
  const ZRectT<int> free = GetFreeArea();
  const int vs = GetVS(), hs = GetHS();
  const std::vector<int> xs = SplitterStarts(Columns, free.left, vs + 2 * BarMargin);
  const std::vector<int> ys = SplitterStarts(Rows, free.top, hs + 2 * BarMargin);
  for (int i = 0; i + 1 < mCount.x; ++i) {
    // Skips the leading margin: the bar is painted in its style thickness alone, while its grab
    // zone also covers the margins.
    const int start = xs[size_t(i)] + SplitterTrunc(Columns[size_t(i)].Size) + BarMargin;
    style->PaintSplitter(*this, drawer, ZRectT<int>(start, free.top, start + vs - 1, free.bottom),
                         ZOrientation::Vertical, i == DraggedColumn);
  }
  // Row bars are painted after the column bars and so cover them at the crossings.
  for (int i = 0; i + 1 < mCount.y; ++i) {
    const int start = ys[size_t(i)] + SplitterTrunc(Rows[size_t(i)].Size) + BarMargin;
    style->PaintSplitter(*this, drawer, ZRectT<int>(free.left, start, free.right, start + hs - 1),
                         ZOrientation::Horizontal, i == DraggedRow);
  }
}

int ZSplitter::Event(const ZSystemEventParams& event) {
  // Event positions become own coordinates here; the hit test and the column and row starts work
  // in those.
  const int x = event.position.x - TotalPos.x, y = event.position.y - TotalPos.y;
  switch (event.type) {
    case ZSystemEventParams::LeftButtonDown: {
      int column, row;
      GetSplitterIndices(x, y, column, row, 1);
      // A press beside the bars is consumed too, without starting a drag.
      if (column < 0 && row < 0) return 1;
      DraggedColumn = column;
      DraggedRow = row;
      Invalidate();
      return 1;
    }
    case ZSystemEventParams::LeftButtonUp:
      DraggedColumn = DraggedRow = -1;
      Invalidate();
      return 1;
    case ZSystemEventParams::MouseMove: {
      if (!LeftPressed || (DraggedColumn < 0 && DraggedRow < 0)) return 1;
      // The two neighbours of the bar exchange space; the bar start follows
      // the mouse where it was grabbed.
      auto move = [](std::vector<RowCol>& records, int bar, int w) {
        RowCol& a = records[size_t(bar)];
        RowCol& b = records[size_t(bar) + 1];
        // The pair's sum is held constant, so the records outside the pair keep their sizes and
        // the following layout has next to nothing to rescale.
        const int pair = SplitterTrunc(a.Size + b.Size);
        // The upper limit is applied first, so the first record's minimum wins when the pair is
        // too small for both. With a pair of 200 and minimums of 57, a wish of 180 becomes 143 and
        // leaves 57.
        w = std::min(w, pair - b.MinimalSize);
        w = std::max(w, a.MinimalSize);
        a.Size = w;
        b.Size = double(pair) - w;
        a.Changed = b.Changed = true;
      };
      // SetCount does not end a drag, so the grid may have shrunk since the press; the check keeps
      // the second neighbour inside the records.
      if (DraggedColumn >= 0 && DraggedColumn + 1 < mCount.x)
        move(Columns, DraggedColumn, SplitterClampInt(int64(x) - DragOffset.x - GetColumnStart(DraggedColumn)));
      if (DraggedRow >= 0 && DraggedRow + 1 < mCount.y)
        move(Rows, DraggedRow, SplitterClampInt(int64(y) - DragOffset.y - GetRowStart(DraggedRow)));
      Relayout();
      return 1;
    }
    default:
      return ZControl::Event(event);
  }
}

int ZSplitter::GetCursor(ZVector2DT<int> pos, ZCursor** cursor) {
  int column = DraggedColumn, row = DraggedRow;
  // During a drag the grabbed bars decide the cursor even when the mouse has left them. The hover
  // test passes 0 so that it does not overwrite the grab offset.
  if (column < 0 && row < 0) GetSplitterIndices(pos.x, pos.y, column, row, 0);
  if (column >= 0) {
    if (cursor) *cursor = nullptr;
    return row >= 0 ? ZStdCursor::Size : ZStdCursor::ArrowLR;
  }
  if (row >= 0) {
    if (cursor) *cursor = nullptr;
    return ZStdCursor::ArrowUD;
  }
  return ZControl::GetCursor(pos, cursor);
}

bool ZSplitter::SaveState(ZXmlItem& item) {
  ZControl::SaveState(item);
  // LoadState builds the same names; changing them in one place alone would lose the saved sizes.
  ZStringAndHashT<24> name;
  for (size_t i = 0; i < Rows.size(); ++i) {
    name.SetString(ZStringFormatter(ZStringT<60>("row{0}")).arg(int(i)).GetString());
    item.SetAttribute(name, ZVariant(Rows[i].Size));
  }
  for (size_t j = 0; j < Columns.size(); ++j) {
    name.SetString(ZStringFormatter(ZStringT<60>("columns{0}")).arg(int(j)).GetString());
    item.SetAttribute(name, ZVariant(Columns[j].Size));
  }
  return true;
}

void ZSplitter::LoadState(ZXmlItem& item) {
  // The names come from the current row and column counts, so the grid must have its size before
  // the state is loaded. No layout is started here.
  ZControl::LoadState(item);
  ZStringAndHashT<24> name;
  // A damaged state file must not reach the truncated positions with a
  // size that has no integer value.
  auto take = [&](RowCol& record) {
    if (item.HasAttribute(name)) {
      const double size = item.GetAttribute().GetDouble();
      if (std::isfinite(size) && size >= 0.0 && size <= 2147483647.0) record.Size = size;
    }
    // Set even when the attribute is absent or rejected; the record then keeps the size it had.
    record.Changed = true;
  };
  for (size_t i = 0; i < Rows.size(); ++i) {
    name.SetString(ZStringFormatter(ZStringT<60>("row{0}")).arg(int(i)).GetString());
    take(Rows[i]);
  }
  for (size_t j = 0; j < Columns.size(); ++j) {
    name.SetString(ZStringFormatter(ZStringT<60>("columns{0}")).arg(int(j)).GetString());
    take(Columns[j]);
  }
}
