#include "gui/shapes/ZEnvelopeCSV.h"

#include <cmath>
#include <memory>
#include <set>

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

double ZCSVLimited(double value, double low, double high) {
  if (value > high) value = high;
  if (value < low) value = low;
  return value;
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

// Points that the order or the repair treat specially (fixed in x, locked)
// or that cannot be ordered by value; while the envelope has none, sorting
// and repairing after a new point only moves that point.
bool ZCSVPlain(const ZEnvelope& envelope) {
  for (int i = 0; i < envelope.GetCount(); ++i) {
    const ZEnvelopeItem& p = envelope.GetItem(i);
    if ((p.flags & (ZEnvelopeItem::FixedX | ZEnvelopeItem::Locked)) || !std::isfinite(p.x)) return false;
  }
  return true;
}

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
// Once the envelope holds only plain points (after the first line's full
// sort and repair, done as such), it stays sorted by x, and the sort and
// repair after a new point only place that point: after every point the
// order does not put after it, at the x of the last of those when that one
// lies above (within the tolerance). The points are appended with those x
// and sorted once, stably by exact x, at the end. Envelopes holding fixed
// or locked points keep the per-line sort and repair.
int ZEnvelopeCSV::Import(ZEnvelope& envelope, ZStream& stream, bool replace) {
  if (replace) {
    envelope.DeleteAll();
    envelope.BumpChangeCounter();
  }
  enum { First, PerLine, Placed } mode = First;
  std::set<double, ZCSVXOrder> present;
  bool unordered = false;
  double lastX = 0;
  auto finish = [&] {
    if (mode != Placed) return;
    if (unordered) {
      ZCSVExactX order;
      envelope.Points.MergeSort(order);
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
        x = ZCSVLimited(x, envelope.MinX, envelope.MaxX);
        y = ZCSVLimited(y, envelope.MinY, envelope.MaxY);
      }
      if (mode != Placed) {
        if (point) {
          std::unique_ptr<ZEnvelopeItem> item(new ZEnvelopeItem(x, y, 0));
          envelope.AddItem(item.get());
          item.release();
          ++count;
        }
        envelope.Sort();
        envelope.RepairFull();
        envelope.BumpChangeCounter();
        if (mode == First) {
          mode = PerLine;
          if (ZCSVPlain(envelope)) {
            for (int i = 0; i < envelope.GetCount(); ++i) present.insert(envelope.GetItem(i).x);
            if (envelope.GetCount() > 0) lastX = envelope.GetItem(envelope.GetCount() - 1).x;
            mode = Placed;
          }
        }
        continue;
      }
      if (point) {
        const auto after = present.lower_bound(ZCSVAfter{x});
        if (after != present.begin()) {
          const double below = *std::prev(after);
          if (below > x) x = below;
        }
        present.insert(after, x);
        if (envelope.GetCount() > 0 && x < lastX) unordered = true;
        if (!(x < lastX)) lastX = x;
        std::unique_ptr<ZEnvelopeItem> item(new ZEnvelopeItem(x, y, 0));
        envelope.AddItem(item.get());
        item.release();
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
