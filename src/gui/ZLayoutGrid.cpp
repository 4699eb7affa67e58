/*
 * Places controls in a table of ColumnCount columns, filled row by row. Add takes the cell at the
 * insertion point, horizontal spans skip the cells they cover, and rows appear lazily when the
 * insertion point passes the last one. Both spans are packed as signed 16-bit halves of each
 * control's LayoutSpace. Measuring derives row heights and column widths, spreads spanning
 * controls over their columns and keeps weighted columns in ratio. Placing repeats this against
 * the real rectangle, may share height among weighted rows and stores the heights in Rows; it
 * first reads Rows' plastic flags and heights as the previous measure or placement left them.
 */
#include "gui/ZLayoutGrid.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "core/ZException.h"
#include "data/ZVariant.h"
#include "data/ZXmlItem.h"

namespace {
constexpr int ZGridMaxSpan = 32767;

int ZGridClampSpan(int64 span) { return int(std::clamp<int64>(span, 1, ZGridMaxSpan)); }
// A ratio below 0 counts as 0.
int64 ZGridRatio(const ZControl& c, int axis) {
  const int r = axis == 0 ? c.LayoutRatio.x : c.LayoutRatio.y;
  return r > 0 ? r : 0;
}
}  // namespace

// The count is checked before the layout joins its owner.
ZLayoutGrid::ZLayoutGrid(ZControl& owner, int columns, int)
    : ZLayout((CheckColumns(columns), owner)), ColumnCount(columns) {
  AddRow();
}

void ZLayoutGrid::CheckColumns(int64 columns) {
  if (columns < 1 || columns > ZGridMaxSpan) throw ZException(ZStringT<60>(), ZStringT<60>("Invalid number of grid columns."), ZException::CodeInvalidArgument);
}

// E.g. LayoutSpace 0x00020003 gives hspan 3 and vspan 2; LayoutSpace 0 gives 1 and 1.
int ZLayoutGrid::GetHSpan(const ZControl& c) { return ZGridClampSpan(int16(uint32(c.LayoutSpace) & 0xffff)); }
int ZLayoutGrid::GetVSpan(const ZControl& c) { return ZGridClampSpan(int16(uint32(c.LayoutSpace) >> 16)); }
void ZLayoutGrid::SetVSpan(ZControl& c, int span) {
  c.LayoutSpace = int32((uint32(c.LayoutSpace) & 0xffffu) | (uint32(ZGridClampSpan(span)) << 16));
}

// Spans are cut at the table's edge: with 4 columns, span 5 at column 2 covers 2.
int ZLayoutGrid::SpanH(const ZControl& c, int column) const { return std::min(GetHSpan(c), ColumnCount - column); }
int ZLayoutGrid::SpanV(const ZControl& c, int row) const { return std::min(GetVSpan(c), GetRowCount() - row); }

ZControl* ZLayoutGrid::GetCell(int row, int column) const {
  if (row < 0 || column < 0 || column >= ColumnCount) return nullptr;
  const size_t i = size_t(row) * size_t(ColumnCount) + size_t(column);
  return i < Cells.size() ? Cells[i] : nullptr;
}

void ZLayoutGrid::AddRow() {
  Rows.push_back(Row());
  Cells.resize(Cells.size() + size_t(ColumnCount), nullptr);
  CurrentColumn = 0;
  CurrentRow = GetRowCount() - 1;
}

void ZLayoutGrid::Advance() {
  if (++CurrentColumn >= ColumnCount) {
    CurrentColumn = 0;
    ++CurrentRow;
  }
}

void ZLayoutGrid::OmitOneField() {
  if (CurrentRow >= GetRowCount()) AddRow();
  Advance();
}

void ZLayoutGrid::LoadDefinition(ZXmlItem& item) {
  ZLayout::LoadDefinition(item);
  if (item.HasAttribute("columns")) {
    const int64 columns = item.GetAttribute().GetInt32();
    CheckColumns(columns);
    ColumnCount = int32(columns);
    // Every cell is emptied while the rows are kept; placed controls stay registered.
    Cells.assign(Rows.size() * size_t(ColumnCount), nullptr);
    // The insertion point stays inside the new table.
    if (CurrentColumn >= ColumnCount) {
      CurrentColumn = 0;
      ++CurrentRow;
    }
  }
  if (item.HasAttribute("verticalfill")) VerticalFill = (item.GetAttribute().GetInt32() & 1) != 0;
}

void ZLayoutGrid::LoadControlDefinition(ZControl& control, ZXmlItem& item) {
  if (item.HasAttribute("hspan")) {
    const int span = ZGridClampSpan(item.GetAttribute().GetInt32());
    SetHSpan(control, span, 0);
    // Span minus 1 cells after the insertion point are skipped; vspan reserves no cells below.
    for (int i = 1; i < span; ++i) OmitOneField();
  }
  if (item.HasAttribute("vspan")) SetVSpan(control, item.GetAttribute().GetInt32());
}

void ZLayoutGrid::UnregisterControl(ZControl& control) {
  ZLayout::UnregisterControl(control);
  const auto it = std::find(Cells.begin(), Cells.end(), &control);
  if (it != Cells.end()) *it = nullptr;
}

void ZLayoutGrid::Add(ZControl& control) {
  if (CurrentRow >= GetRowCount()) AddRow();
  ZControl*& cell = Cells[size_t(CurrentRow) * size_t(ColumnCount) + size_t(CurrentColumn)];
  // A previous occupant is unregistered, which also empties the first cell holding it, before the
  // new control takes the cell.
  if (cell) UnregisterControl(*cell);
  cell = &control;
  RegisterControl(control);
  SetHSpan(control, 1, 0);
  SetVSpan(control, 1);
  Advance();
}

void ZLayoutGrid::SetHSpan(ZControl& control, int span, char advance) {
  const int n = ZGridClampSpan(span);
  control.LayoutSpace = int32((uint32(control.LayoutSpace) & 0xffff0000u) | uint32(n));
  if (advance)
    for (int i = 1; i < n; ++i) OmitOneField();
}

// --- Measuring

void ZLayoutGrid::GetSizeOrMinSize(ZControl&, int& usedW, int& usedH, int& freeW, int& freeH, int& gapLeft,
                                   int& gapTop, int& gapRight, int& gapBottom, const SizeComputer& computer) {
  (void)gapBottom;
  // GetSpace draws its style from the first registered control, so without one both spaces are 0.
  // sr separates rows and sc separates columns.
  const bool styled = Controls.GetCount() > 0;
  const int64 sr = styled ? GetSpace(ZStyleMetrics::DefLayoutSpace) : 0;
  const int64 sc = styled ? GetSpace(ZStyleMetrics::DefGridLayoutSpace) : 0;
  const int rows = GetRowCount(), cols = ColumnCount;

  // An empty row, or one whose single-row controls are all plastic, is flagged AllPlastic; its
  // height is settled later from the column widths.
  for (int r = 0; r < rows; ++r) {
    int h = 0;
    bool plastic = true;
    for (int j = 0; j < cols; ++j) {
      ZControl* c = GetCell(r, j);
      if (!c || !c->Visible || GetVSpan(*c) > 1) continue;
      h = std::max(h, computer.GetH(*c));
      plastic = plastic && c->Plastic;
    }
    Rows[size_t(r)].Height = h;
    Rows[size_t(r)].AllPlastic = plastic;
  }

  std::vector<int64> w(size_t(cols), 0), q(size_t(cols), 0);
  std::vector<bool> occupied(size_t(cols), false);
  // Spanning controls by span size, then column, then row.
  std::vector<std::tuple<int, int, int>> spans;
  bool counted = false;
  for (int r = 0; r < rows; ++r) {
    if (Rows[size_t(r)].AllPlastic) continue;
    for (int j = 0; j < cols; ++j) {
      ZControl* c = GetCell(r, j);
      if (!c || !c->Visible) continue;
      counted = true;
      occupied[size_t(j)] = true;
      const int hs = SpanH(*c, j);
      if (hs >= 2) {
        spans.emplace_back(hs, j, r);
      } else if (c->Plastic) {
        // A plastic control's width follows from its row's height; its ratio is not recorded.
        w[size_t(j)] = std::max<int64>(w[size_t(j)], GetPlasticWidth(*c, Rows[size_t(r)].Height));
      } else {
        w[size_t(j)] = std::max<int64>(w[size_t(j)], computer.GetW(*c));
        q[size_t(j)] = std::max(q[size_t(j)], ZGridRatio(*c, 0));
      }
    }
  }
  // With no visible control outside all-plastic rows, the running sizes stay as they were.
  if (!counted) return;

  // Narrow spans are settled first, then by column and row, so wider spans see the widths that
  // narrower ones have already forced.
  std::sort(spans.begin(), spans.end());
  for (const auto& [s, j, r] : spans) {
    ZControl& c = *GetCell(r, j);
    const int64 k = computer.GetW(c);
    int64 partial = 0;
    bool weighted = false;
    // partial sums widths up to and including the first weighted column, where it stops.
    for (int i = j; i < j + s; ++i) {
      partial += w[size_t(i)];
      if (q[size_t(i)] > 0) {
        weighted = true;
        break;
      }
    }
    if (!weighted) {
      int64 extra = k - partial;
      if (extra <= 0) continue;
      // Over columns with no width yet, the first column takes the whole need and the spanning
      // control's ratio.
      if (partial == 0) {
        w[size_t(j)] = k;
        q[size_t(j)] = std::max(q[size_t(j)], ZGridRatio(c, 0));
        continue;
      }
      // The shortfall spreads in proportion to the existing widths: widths 20 and 60 with need 120
      // grow by 10 and 30, to 30 and 90.
      int64 running = partial;
      for (int i = j; i < j + s && running > 0; ++i) {
        const int64 old = w[size_t(i)];
        const int64 grow = ZMulDivClamped(old, extra, running);
        w[size_t(i)] = old + grow;
        running -= old;
        extra -= grow;
      }
    } else if (k > partial) {
      // kk is the need left after the unweighted columns; each weighted column gets at least its
      // ratio's share of kk.
      int64 kk = k, sumQ = 0;
      for (int i = j; i < j + s; ++i) {
        if (q[size_t(i)] == 0) kk -= w[size_t(i)];
        sumQ += q[size_t(i)];
      }
      for (int i = j; i < j + s; ++i)
        if (q[size_t(i)] > 0) w[size_t(i)] = std::max(w[size_t(i)], ZMulDivClamped(q[size_t(i)], kk, sumQ));
    }
  }

  // e is the least weighted total that gives every weighted column its width; each column then
  // takes its share of e. Ratios 1 and 3 with widths 50 and 90 give e = max(200,120) = 200 and
  // widths 50 and 150.
  int64 sumQ = 0, e = 0;
  for (int j = 0; j < cols; ++j) sumQ += q[size_t(j)];
  for (int j = 0; j < cols; ++j)
    if (q[size_t(j)] > 0) e = std::max(e, ZMulDivClamped(w[size_t(j)], sumQ, q[size_t(j)]));
  for (int j = 0; j < cols; ++j)
    if (q[size_t(j)] > 0) w[size_t(j)] = ZMulDivClamped(q[size_t(j)], e, sumQ);

  for (int r = 0; r < rows; ++r) {
    if (!Rows[size_t(r)].AllPlastic) continue;
    int h = 0;
    for (int j = 0; j < cols; ++j) {
      ZControl* c = GetCell(r, j);
      if (c && c->Visible && c->Plastic && GetVSpan(*c) <= 1)
        h = std::max(h, GetPlasticHeight(*c, ZClampToInt(w[size_t(j)])));
    }
    Rows[size_t(r)].Height = h;
  }

  int64 width = 0, band = 0, occupiedCount = 0;
  for (int j = 0; j < cols; ++j) {
    width += w[size_t(j)];
    occupiedCount += occupied[size_t(j)] ? 1 : 0;
  }
  width += (occupiedCount - 1) * sc;
  for (const Row& row : Rows)
    if (row.Height > 0) band += row.Height + sr;
  // band is the sum of the nonzero row heights plus sr per such row, or sr alone when no row has
  // height: heights 20 and 30 with sr 4 give 58.
  band = std::max<int64>(0, band - sr) + sr;

  usedH = ZClampToInt(usedH + band);
  const int64 free = int64(freeH) - band;
  gapLeft = gapRight = 0;
  // gapTop takes the overshoot of band over freeH, at most sr: freeH 50, band 58 and sr 4 give
  // gapTop 4 and freeH 0.
  gapTop = ZClampToInt(std::max<int64>(0, std::min<int64>(-free, sr)));
  freeH = free < 0 ? 0 : ZClampToInt(free);
  freeW = std::max(freeW, ZClampToInt(width));
  (void)usedW;
}

// --- Placing

ZRectT<int> ZLayoutGrid::ExecuteLayout(ZControl&, ZRectT<int> rect) {
  const bool styled = Controls.GetCount() > 0;
  const int64 sr = styled ? GetSpace(ZStyleMetrics::DefLayoutSpace) : 0;
  const int64 sc = styled ? GetSpace(ZStyleMetrics::DefGridLayoutSpace) : 0;
  const int rows = GetRowCount(), cols = ColumnCount;
  if (rows == 0) return rect;

  std::vector<int64> w(size_t(cols), 0), q(size_t(cols), 0), n(size_t(cols), 0);
  for (int r = 0; r < rows; ++r) {
    if (Rows[size_t(r)].AllPlastic) continue;
    for (int j = 0; j < cols; ++j) {
      ZControl* c = GetCell(r, j);
      if (!c || !c->Visible) continue;
      const int hs = SpanH(*c, j);
      if (hs <= 1) {
        if (c->Plastic)
          w[size_t(j)] = std::max<int64>(w[size_t(j)], GetPlasticWidth(*c, Rows[size_t(r)].Height));
        else if (ZGridRatio(*c, 0) != 0)
          q[size_t(j)] = std::max(q[size_t(j)], ZGridRatio(*c, 0));
        else
          w[size_t(j)] = std::max<int64>(w[size_t(j)], int64(c->GetEffectiveSize().x) + 2 * int64(c->EffectiveLayoutBorder.x));
      }
      // n counts the controls covering each column, spans included, which decides which columns
      // get a gap.
      for (int i = j; i < j + hs; ++i) ++n[size_t(i)];
    }
  }

  for (int j = 0; j < cols; ++j) {
    for (int r = 0; r < rows; ++r) {
      if (Rows[size_t(r)].AllPlastic) continue;
      ZControl* c = GetCell(r, j);
      if (!c || !c->Visible) continue;
      const int hs = SpanH(*c, j);
      if (hs < 2) continue;
      const int64 f = c->Plastic ? GetPlasticWidth(*c, Rows[size_t(r)].Height) : c->MinSize.x;
      int64 sumW = 0, sumQ = 0, maxQ = 0;
      for (int i = j; i < j + hs; ++i) {
        sumW += w[size_t(i)];
        sumQ += q[size_t(i)];
        maxQ = std::max(maxQ, q[size_t(i)]);
      }
      const int64 ratio = ZGridRatio(*c, 0);
      // A weighted spanning control only lends its ratio to its first column, and only when it
      // exceeds every ratio the span holds.
      if (ratio > 0) {
        if (maxQ < ratio) q[size_t(j)] = ratio;
        continue;
      }
      const int64 d = f - sumW;
      if (d <= 0) continue;
      if (maxQ > 0) {
        int64 ff = f;
        for (int i = j; i < j + hs; ++i)
          if (q[size_t(i)] == 0) ff -= w[size_t(i)];
        for (int i = j; i < j + hs; ++i)
          if (q[size_t(i)] > 0) w[size_t(i)] = std::max(w[size_t(i)], ZMulDivClamped(q[size_t(i)], ff, sumQ));
      } else {
        // Unweighted spans share the shortfall evenly, with the remainder going to the first
        // column: 10 over 3 columns gives 4, 3 and 3.
        const int64 a = d / hs;
        for (int i = j + 1; i < j + hs; ++i) w[size_t(i)] += a;
        w[size_t(j)] += d - (hs - 1) * a;
      }
    }
  }

  int64 used = 0, totalQ = 0;
  for (int j = 0; j < cols; ++j) {
    used += n[size_t(j)] > 0 ? 1 : 0;
    totalQ += q[size_t(j)];
  }

  std::vector<int64> h(size_t(rows), 0), v(size_t(rows), 0);
  for (int r = 0; r < rows; ++r) {
    bool plastic = true;
    for (int j = 0; j < cols; ++j) {
      ZControl* c = GetCell(r, j);
      if (!c || !c->Visible || GetVSpan(*c) > 1) continue;
      h[size_t(r)] = std::max<int64>(h[size_t(r)], int64(c->GetEffectiveSize().y) + 2 * int64(c->EffectiveLayoutBorder.y));
      v[size_t(r)] = std::max(v[size_t(r)], ZGridRatio(*c, 1));
      plastic = plastic && c->Plastic;
    }
    Rows[size_t(r)].AllPlastic = plastic;
  }

  // Weighted rows share what fixed rows and gaps leave. Each takes its ratio's part of what
  // remains, so rounding lands on the last: height 100, a fixed row of 20, ratios 1 and 3 and sr 0
  // give 20 and 60.
  if (VerticalFill) {
    int64 space = int64(rect.bottom) - rect.top + 1, weights = 0, count = 0;
    for (int r = 0; r < rows; ++r) {
      if (v[size_t(r)] != 0) {
        weights += v[size_t(r)];
        ++count;
      } else if (h[size_t(r)] > 0) {
        space -= h[size_t(r)];
        ++count;
      }
    }
    space -= (count - 1) * sr;
    for (int r = 0; r < rows; ++r) {
      if (v[size_t(r)] == 0) continue;
      h[size_t(r)] = ZMulDivClamped(v[size_t(r)], space, weights);
      space -= h[size_t(r)];
      weights -= v[size_t(r)];
    }
  }

  // t is the width left for weighted columns after the gaps between used columns and the
  // unweighted widths.
  int64 t = int64(rect.right) - rect.left + 1 - (std::max<int64>(1, used) - 1) * sc;
  for (int j = 0; j < cols; ++j)
    if (q[size_t(j)] == 0) t -= w[size_t(j)];
  for (int j = 0; j < cols; ++j) {
    if (q[size_t(j)] == 0) continue;
    // A weighted column never drops below its minimal width; whatever it takes beyond its share
    // reduces the later columns.
    w[size_t(j)] = std::max(w[size_t(j)], ZMulDivClamped(q[size_t(j)], t, totalQ));
    t -= w[size_t(j)];
    totalQ -= q[size_t(j)];
  }

  for (int r = 0; r < rows; ++r) {
    if (!Rows[size_t(r)].AllPlastic) continue;
    int64 best = 0;
    for (int j = 0; j < cols; ++j) {
      ZControl* c = GetCell(r, j);
      if (c && c->Visible && c->Plastic && GetVSpan(*c) <= 1)
        best = std::max<int64>(best, GetPlasticHeight(*c, ZClampToInt(w[size_t(j)])));
    }
    h[size_t(r)] = best;
  }
  for (int r = 0; r < rows; ++r) Rows[size_t(r)].Height = ZClampToInt(h[size_t(r)]);

  std::vector<int64> x(size_t(cols), 0);
  // x[j] is where the column after j starts: left 0, widths 30 and 40, sc 5 and both used give x
  // 35 and 80, so the cells span 0..29 and 35..74.
  int64 edge = rect.left;
  for (int j = 0; j < cols; ++j) {
    edge += w[size_t(j)] + (n[size_t(j)] > 0 ? sc : 0);
    x[size_t(j)] = edge;
  }

  int64 y = rect.top;
  for (int r = 0; r < rows; ++r) {
    // Rows without height are skipped with no gap, and their controls are not placed.
    if (h[size_t(r)] <= 0) continue;
    for (int j = 0; j < cols; ++j) {
      ZControl* c = GetCell(r, j);
      if (!c || !c->Visible) continue;
      const int hs = SpanH(*c, j), vs = SpanV(*c, r);
      // A row-spanning control's bottom adds the covered rows' heights and the sr between them.
      int64 bottom = y - 1 + int64(vs - 1) * sr;
      for (int i = r; i < r + vs; ++i) bottom += h[size_t(i)];
      const ZRectT<int> cell(ZClampToInt(j == 0 ? rect.left : x[size_t(j - 1)]), ZClampToInt(y),
                             ZClampToInt(x[size_t(j + hs - 1)] - sc - 1), ZClampToInt(bottom));
      c->LayoutItself(cell);
    }
    y += sr + h[size_t(r)];
  }
  return ZRectT<int>(rect.left, ZClampToInt(y), rect.right, rect.bottom);
}

ZSet<char> ZLayoutGrid::DetectResizability() {
  char bits = 0;
  for (ZControl* c : Cells) {
    if (!c || !c->Visible) continue;
    const char own = char(c->DetectResizability().GetBits());
    if (ZGridRatio(*c, 0) > 0) bits |= char(own & 1);
    // Vertical resizability counts only with VerticalFill and a positive vertical ratio.
    if (VerticalFill && ZGridRatio(*c, 1) > 0) bits |= char(own & 2);
  }
  return ZSet<char>(bits);
}
