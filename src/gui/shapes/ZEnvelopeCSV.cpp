#include "gui/shapes/ZEnvelopeCSV.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <map>
#include <set>
#include <unordered_map>

#include "core/ZStringFormatter.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "data/ZStream.h"
#include "dsp/ZEnvelope.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZCheckBox.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"

namespace {

// The tolerance within which the envelope's order takes two x as equal.
constexpr double ZCSVOrderTolerance = 1e-10;

double ZCSVField(const ZStringT<60>& field) {
  const double value = field.GetDouble();
  return std::isnan(value) ? 0.0 : value;
}

// The Part's limit (upper first), then the envelope repair's own, which a
// placed point no longer passes through (it also turns -0 into a range's
// +0 the same way).
double ZCSVLimitedX(double x, double low, double high) {
  if (x > high) x = high;
  if (x < low) x = low;
  return std::max(low, std::min(x, high));
}
double ZCSVLimitedY(double y, double low, double high) {
  if (y > high) y = high;
  if (y < low) y = low;
  return std::max(low, std::min(high, y));
}

// Where an imported x lands among the distinct x already present: before
// the first value the envelope's order puts after it (more than the
// tolerance above, with the order's own subtraction).
struct ZCSVAfter {
  double X;
};
struct ZCSVXOrder {
  using is_transparent = void;
  bool operator()(double a, double b) const { return a < b; }
  bool operator()(double v, ZCSVAfter probe) const { return !(v - probe.X > ZCSVOrderTolerance); }
  bool operator()(ZCSVAfter probe, double v) const { return v - probe.X > ZCSVOrderTolerance; }
};

struct ZCSVExactX {
  int operator()(const ZEnvelopeItem& a, const ZEnvelopeItem& b) const { return a.x < b.x ? -1 : a.x > b.x ? 1 : 0; }
};

// Exact x, then the pile ranks (points without one rank 0: after the new
// points at a pile's head, before those at its tail).
struct ZCSVPileOrder {
  const std::unordered_map<const ZEnvelopeItem*, int64>& Ranks;
  int64 Rank(const ZEnvelopeItem& p) const {
    const auto found = Ranks.find(&p);
    return found == Ranks.end() ? 0 : found->second;
  }
  int operator()(const ZEnvelopeItem& a, const ZEnvelopeItem& b) const {
    if (a.x != b.x) return a.x < b.x ? -1 : 1;
    const int64 ra = Rank(a), rb = Rank(b);
    return ra < rb ? -1 : ra > rb ? 1 : 0;
  }
};

int64 ZCSVLog2(int n) {
  int64 bits = 1;
  while (n > 1) {
    n >>= 1;
    ++bits;
  }
  return bits;
}

// Points the repair leaves where they are.
bool ZCSVFixedInX(const ZEnvelopeItem& p) { return (p.flags & (ZEnvelopeItem::FixedX | ZEnvelopeItem::Locked)) != 0; }
// Points the order puts first among equals.
bool ZCSVFixedBoth(const ZEnvelopeItem& p) {
  return (p.flags & (ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY)) == (ZEnvelopeItem::FixedX | ZEnvelopeItem::FixedY);
}

// Whether sorting and repairing leave the envelope as it is and keep doing
// so for a new plain point placed away from the fixed ones: finite x in
// non-decreasing order, every point already where the repair's two passes
// would put it, and no point the order would move behind a fixed one.
bool ZCSVSteady(const ZEnvelope& envelope) {
  const int n = envelope.GetCount();
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(envelope.GetItem(i).x)) return false;
  for (int i = 1; i < n; ++i) {
    const ZEnvelopeItem& prev = envelope.GetItem(i - 1);
    const ZEnvelopeItem& p = envelope.GetItem(i);
    if (p.x < prev.x) return false;
    if (!ZCSVFixedInX(p) && p.x < (ZCSVFixedInX(prev) ? prev.x + ZCSVOrderTolerance : prev.x)) return false;
    if (!ZCSVFixedInX(prev) && (ZCSVFixedInX(p) ? p.x - ZCSVOrderTolerance : p.x) < prev.x) return false;
    if (ZCSVFixedBoth(p) && !ZCSVFixedBoth(prev) && !(prev.x - p.x < -ZCSVOrderTolerance)) return false;
  }
  return true;
}

// Nearer than this to a fixed point, a new point is placed by the full
// sort and repair.
constexpr double ZCSVFixedMargin = 3 * ZCSVOrderTolerance;

// A fixed point that new points exactly on its x join as a pile, which
// the repair keeps at Pile = x + tolerance. Where Pile lies more than the
// tolerance above x, the sort puts such a point right after the fixed one
// (equal to it, below the pile) and the repair moves it to Pile at the
// pile's head; where it does not (near 0, say), the sort finds the fixed
// point and the pile all equal and the point stays last, at the pile's
// tail. That holds while the point before the fixed one and the point
// after the pile lie beyond the margin and the pile holds only plain
// points at Pile.
struct ZCSVPile {
  double Pile = 0;
  bool Head = false, Open = false;
};

// The points the per-line steps may visit after so many lines: enough for
// any file of a few thousand lines to take them all.
int64 ZCSVPerLineBudget(int64 lines) { return 16 * lines * ZCSVLog2(int(std::min<int64>(lines, 1 << 30))) + 65536; }

}  // namespace

ZStringT<60> ZEnvelopeCSV::ChooseFile(ZControl& parent, char save, bool* replace) {
  ZFileFilter filter;
  filter.Add(ZStringT<60>("CSV files"), ZStringT<60>(save ? "csv" : "csv;txt"));
  std::unique_ptr<ZFileDialog> dialog(new ZFileDialog(parent, ZStringT<60>("ImportCSV"), save,
                                                      ZStringT<60>(save ? "Export a CSV file" : "Import a CSV file"),
                                                      filter, ZStringT<60>("/"), ZSet<short>(0x3E)));
  struct Destroy {
    ZFileDialog& D;
    ~Destroy() { D.DestroySystemWindow(); }
  } destroy{*dialog};
  ZCheckBox* replaceBox = nullptr;
  if (replace && dialog->CustomPanel) {
    replaceBox = new ZCheckBox(*dialog->CustomPanel, ZStringT<60>("Replace"), ZContent("Replace existing points"),
                               ZTypeStorage<char, char>(char(1), 1));
    replaceBox->SetHelpMessage(ZStringT<60>(
        "<name>Replace existing points</name> option makes the import replace the existing points. If you switch "
        "this off, the new points will be added to the current set of points."));
    (new ZLayoutTop(*dialog->CustomPanel))->Add(*replaceBox);
  }
  if (dialog->DoModal() != ZModalOk) return ZStringT<60>();
  const ZStringT<60> name = dialog->GetFileName();
  if (name.IsEmpty()) return name;
  if (replaceBox) *replace = replaceBox->GetCheck() != 0;
  return ZPathFormat<0>::AppendPath(dialog->FileSelector->GetCurrentPath(), name);
}

void ZEnvelopeCSV::Export(const ZEnvelope& envelope, ZStream& stream) {
  for (int i = 0; i < envelope.GetCount(); ++i) {
    const ZEnvelopeItem& p = envelope.GetItem(i);
    stream.WriteLine(ZStringFormatter("{0.6};{1.6}").arg(p.x).arg(p.y).GetString());
  }
}

bool ZEnvelopeCSV::ParseLine(const ZStringT<60>& line, double& x, double& y) {
  const int n = line.GetLength();
  int semicolon = -1, comma = -1, tab = -1;
  for (int i = 0; i < n && semicolon < 0; ++i) {
    const ZChar c = line[i];
    if (c == u';')
      semicolon = i;
    else if (c == u',' && comma < 0)
      comma = i;
    else if (c == u'\t' && tab < 0)
      tab = i;
  }
  const int separator = semicolon >= 0 ? semicolon : comma >= 0 ? comma : tab;
  if (separator < 0) return false;
  x = ZCSVField(line.GetSubString(0, separator));
  y = ZCSVField(line.GetSubString(separator + 1, n - separator - 1));
  return true;
}

// Sorting and repairing the whole envelope after every line is quadratic.
// While the envelope is steady (see ZCSVSteady) the sort and repair after a
// new plain point only place that point: after every point the order does
// not put after it, at the x of the last of those when that one lies above
// (within the tolerance); a point away from the fixed ones moves nothing
// else and leaves the envelope steady. Such points are appended with those
// x and the whole is sorted once, stably by exact x, before anything reads
// it. A point near a fixed one, and every line while the envelope is not
// steady, takes the full per-line steps, until those have cost more than
// ZCSVPerLineBudget allows for the lines read: the remaining points are
// then appended and sorted and repaired once at the end, which keeps every
// input near n log n (such an envelope differs from the per-line result
// only by where points within a few tolerances of a fixed one settle).
int ZEnvelopeCSV::Import(ZEnvelope& envelope, ZStream& stream, bool replace, Work* work) {
  Work none;
  Work& cost = work ? *work : none;
  if (replace) {
    envelope.DeleteAll();
    envelope.BumpChangeCounter();
  }
  enum { PerLine, Placed, Batch } mode = PerLine;
  int64 lines = 0;
  bool steadyChecked = false;
  std::set<double, ZCSVXOrder> present;
  std::set<double> fixed;
  std::map<double, ZCSVPile> piles;
  bool unordered = false;
  double lastX = 0;
  // Points joining a pile go to its head (the later the nearer the fixed
  // point) or its tail. They are placed by the order key (exact x, then
  // these ranks: negative at heads, positive at tails).
  std::unordered_map<const ZEnvelopeItem*, int64> pileRank;
  int64 headJoins = 0, tailJoins = 0;
  auto materialise = [&] {
    if (!unordered) return;
    cost.Insertions += int64(envelope.GetCount()) * ZCSVLog2(envelope.GetCount());
    if (pileRank.empty()) {
      ZCSVExactX order;
      envelope.Points.MergeSort(order);
    } else {
      ZCSVPileOrder order{pileRank};
      envelope.Points.MergeSort(order);
      pileRank.clear();
    }
    unordered = false;
  };
  auto enterPlaced = [&] {
    mode = PerLine;
    cost.Repairs += envelope.GetCount();
    if (!ZCSVSteady(envelope)) return;
    present.clear();
    fixed.clear();
    piles.clear();
    const int n = envelope.GetCount();
    for (int i = 0; i < n; ++i) {
      const ZEnvelopeItem& p = envelope.GetItem(i);
      present.insert(p.x);
      if (!ZCSVFixedInX(p)) continue;
      fixed.insert(p.x);
      ZCSVPile pile;
      pile.Pile = p.x + ZCSVOrderTolerance;
      int j = i + 1;
      while (j < n && !ZCSVFixedInX(envelope.GetItem(j)) && !ZCSVFixedBoth(envelope.GetItem(j)) &&
             envelope.GetItem(j).x == pile.Pile)
        ++j;
      pile.Head = pile.Pile - p.x > ZCSVOrderTolerance;
      pile.Open = std::isfinite(p.x) && pile.Pile >= p.x &&
                  (i == 0 || envelope.GetItem(i - 1).x < p.x - ZCSVFixedMargin) &&
                  (j == n || envelope.GetItem(j).x > pile.Pile + ZCSVFixedMargin) && piles.count(p.x) == 0;
      // Two fixed points on one x: neither gets a pile.
      if (piles.count(p.x)) piles[p.x].Open = false;
      else piles[p.x] = pile;
    }
    lastX = envelope.GetCount() > 0 ? envelope.GetItem(envelope.GetCount() - 1).x : 0;
    mode = Placed;
  };
  auto append = [&](double x, double y) {
    std::unique_ptr<ZEnvelopeItem> item(new ZEnvelopeItem(x, y, 0));
    envelope.AddItem(item.get());
    item.release();
  };
  auto finish = [&] {
    if (mode == PerLine) return;
    materialise();
    if (mode == Batch) {
      envelope.Sort();
      envelope.RepairFull();
      cost.Repairs += envelope.GetCount();
    }
    envelope.RefreshFastCopy();
  };
  int count = 0;
  ZStringT<60> line;
  try {
    while (stream.ReadLine(line)) {
      double x = 0, y = 0;
      const bool point = ParseLine(line, x, y);
      if (point) {
        x = ZCSVLimitedX(x, envelope.MinX, envelope.MaxX);
        y = ZCSVLimitedY(y, envelope.MinY, envelope.MaxY);
      }
      ++lines;
      if (mode == Batch) {
        if (point) {
          append(x, y);
          ++count;
          cost.Insertions += ZCSVLog2(envelope.GetCount());
        }
        envelope.BumpChangeCounter();
        envelope.BumpChangeCounter();
        continue;
      }
      bool placed = mode == Placed;
      bool joins = false;
      if (placed && point) {
        const auto near = fixed.lower_bound(x - ZCSVFixedMargin);
        placed = near == fixed.end() || *near > x + ZCSVFixedMargin;
        if (!placed && *near == x) {
          const auto pile = piles.find(x);
          joins = placed = pile != piles.end() && pile->second.Open;
        }
        // A plain point beside a pile ends its rule.
        if (placed && !joins) {
          const auto pile = piles.upper_bound(x + ZCSVFixedMargin);
          if (pile != piles.begin() && x <= std::prev(pile)->second.Pile + ZCSVFixedMargin)
            std::prev(pile)->second.Open = false;
        }
      }
      if (!placed && cost.Repairs > ZCSVPerLineBudget(lines)) {
        // Too many per-line steps: the rest is sorted once at the end.
        materialise();
        mode = Batch;
        if (point) {
          append(x, y);
          ++count;
        }
        envelope.BumpChangeCounter();
        envelope.BumpChangeCounter();
        continue;
      }
      if (!placed) {
        const bool wasPlaced = mode == Placed;
        materialise();
        if (point) {
          append(x, y);
          ++count;
        }
        envelope.Sort();
        envelope.RepairFull();
        envelope.BumpChangeCounter();
        cost.Repairs += envelope.GetCount();
        if (wasPlaced || !steadyChecked) enterPlaced();
        steadyChecked = true;
        continue;
      }
      if (point && joins) {
        const ZCSVPile& pile = piles[x];
        append(pile.Pile, y);
        pileRank[&envelope.GetItem(envelope.GetCount() - 1)] = pile.Head ? --headJoins : ++tailJoins;
        unordered = true;
        present.insert(pile.Pile);
        cost.Insertions += ZCSVLog2(envelope.GetCount());
        ++count;
      } else if (point) {
        cost.Insertions += ZCSVLog2(envelope.GetCount());
        const auto after = present.lower_bound(ZCSVAfter{x});
        if (after != present.begin()) {
          const double below = *std::prev(after);
          if (below > x) x = below;
        }
        present.insert(after, x);
        if (x < lastX) unordered = true;
        if (!(x < lastX)) lastX = x;
        append(x, y);
        ++count;
      }
      // The repair's change and the line's own.
      envelope.BumpChangeCounter();
      envelope.BumpChangeCounter();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return count;
}
