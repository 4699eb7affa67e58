// Transfer curves of the dynamics processor: the points are worked out in
// decibels as a chain, then written into the envelope as linear levels.
#include <algorithm>
#include <cmath>

#include "dsp/ZDynamicsProcessor.h"

namespace {
constexpr double ShapeFloorDb = -140.0;
constexpr double ShapeInfiniteRatio = 1.7e308;
constexpr double ShapeUnlimitedRange = 96.0;

using ShapePoint = ZDynamicsProcessor::ShapePoint;
// Inline room for the curves the processors build, so that rebuilding one
// on the audio thread takes no heap.
using ShapeChain = ZListT<ShapePoint, ZItemType::Value, 1, 16>;
using ShapeItems = ZListT<ZEnvelopeItem, ZItemType::Value, 1, 16>;

double ShapeToDb(double linear) { return std::log(linear) * 8.685889638065037; }
double ShapeFromDb(double db) { return std::exp(db * 0.11512925464970228); }
double ShapeRatio(double ratio) { return std::fabs(ratio - 20.0) < 1e-10 ? ShapeInfiniteRatio : ratio; }

struct ShapePointOrder {
  int operator()(const ShapePoint& a, const ShapePoint& b) const {
    if (std::fabs(a.x - b.x) <= 1e-10) return 0;
    return a.x < b.x ? -1 : 1;
  }
};

// Removes the points from first to last (inclusive), when any.
void ShapeDelete(ShapeChain& chain, int first, int last) {
  if (last >= first) chain.DeleteRange(first, last, 0, 0);
}
}  // namespace

double ZDynamicsProcessor::CreateShape(ItemSettings* items, int count, GateSettings* gate, ZEnvelope& shape,
                                       double topLevel, char extend, ZEnvelope* spare) {
  ShapeItems points;
  points.Add(ZEnvelopeItem(0.0, 0.0, 0.0));
  ShapeChain chain;
  chain.Add(ShapePoint{ShapeFloorDb, -1.0, 1.0, 0.0, ShapeUnlimitedRange, ShapeFloorDb});
  double lowest = ShapeInfiniteRatio;
  for (int i = 0; i < count; ++i) {
    const ItemSettings& item = items[i];
    const double ratio = ShapeRatio(item.ratio);
    ShapePoint p{ShapeToDb(item.threshold), -1.0, 1.0, item.knee, item.range, 0.0};
    if (item.above)
      p.ratioAbove = ratio;
    else
      p.ratioBelow = ratio;
    chain.Add(p);
    lowest = std::min(lowest, item.threshold);
  }
  chain.Add(ShapePoint{topLevel, -1.0, 1.0, 0.0, ShapeUnlimitedRange, 0.0});
  ShapePointOrder order;
  chain.MergeSort(order);

  // Walk up the chain, computing each point's level from the one below.
  int i = 1;
  while (i < chain.GetCount()) {
    ShapePoint prev = chain[i - 1];
    ShapePoint& cur = chain[i];
    cur.y = prev.y + (cur.x - prev.x) / prev.ratioAbove;
    if (cur.ratioBelow <= 0.0) {
      // An unlimited range keeps the ratio to the top, as for expanders.
      const bool limited = std::fabs(cur.range - ShapeUnlimitedRange) >= 1e-10;
      if (limited && cur.ratioAbove > 0.0 && i != chain.GetCount() - 1) {
        const double xe = cur.x + cur.range;
        if (xe < chain[i + 1].x - 1e-10) {
          const ShapePoint after{xe, -1.0, prev.ratioAbove, cur.knee, ShapeUnlimitedRange, cur.y};
          chain.Insert(i + 1, after);
        }
      }
      ++i;
      continue;
    }
    const ShapePoint c = cur;
    const double r = c.ratioBelow;
    const double low = std::fabs(c.range - ShapeUnlimitedRange) < 1e-10 ? ShapeFloorDb : c.x - c.range;
    if (prev.x < low - 1e-10 || std::fabs(prev.ratioAbove - 1.0) >= 1e-10) {
      // The expansion covers the upper part of the segment below.
      const double xm = std::max(low, (prev.x + c.x) / 2.0);
      const double ym = c.y + (xm - c.x) * r;
      if (ym > ShapeFloorDb) {
        cur.ratioAbove = prev.ratioAbove;
        const double shift = std::min(0.0, ym - prev.y - (c.x - prev.x) / (2.0 * prev.ratioAbove));
        chain.Insert(i, ShapePoint{xm, r, r, c.knee, ShapeUnlimitedRange, ym});
        for (int k = 0; k < i; ++k) chain[k].y += shift;
        i += 2;
      } else {
        ShapeDelete(chain, 1, i - 1);
        chain.Insert(1, ShapePoint{c.x + (ShapeFloorDb - c.y) / r, r, c.ratioAbove, c.knee, ShapeUnlimitedRange,
                                   ShapeFloorDb});
        i = 3;
      }
    } else {
      // The expansion covers the whole segment below.
      const double y0 = c.y - (c.x - prev.x) * r;
      if (y0 >= ShapeFloorDb) {
        chain[i - 1].ratioAbove = r;
        const double shift = y0 - prev.y;
        for (int k = 0; k < i; ++k) chain[k].y += shift;
        ++i;
      } else {
        chain.Insert(i, ShapePoint{c.x + (ShapeFloorDb - c.y) / r, r, r, c.knee, c.range, ShapeFloorDb});
        ShapeDelete(chain, 1, i - 1);
        i = 3;
      }
    }
  }

  // Nothing below the floor: the lowest point moves up its segment to it.
  const int n = chain.GetCount();
  int k = 0;
  while (k < n && !(chain[k].y + 1e-10 >= ShapeFloorDb)) ++k;
  if (k > 0 && k < n) {
    ShapePoint& a = chain[k - 1];
    const ShapePoint& b = chain[k];
    a.x += (b.x - a.x) * (ShapeFloorDb - a.y) / (b.y - a.y);
  }
  for (int j = 0; j < k && j < n; ++j) chain[j].y = ShapeFloorDb;

  if (gate && chain.GetCount() >= 2) {
    const int m = chain.GetCount();
    const double gT = ShapeToDb(gate->threshold);
    int j = m - 1;
    for (int q = 1; q <= m - 2; ++q) {
      if (chain[q].x + 1e-10 >= gT) {
        j = q;
        break;
      }
    }
    const ShapePoint a = chain[j - 1];
    const ShapePoint b = chain[j];
    const double yG = a.y + (b.y - a.y) * (gT - a.x) / (b.x - a.x);
    ShapeDelete(chain, 1, j - 1);
    const double floorDb = ShapeToDb(std::max(gate->floor, 1e-40));
    chain.Insert(1, ShapePoint{gT, -1.0, 1.0, gate->knee, ShapeUnlimitedRange, yG});
    chain.Insert(1, ShapePoint{gT - gate->range, -1.0, 1.0, gate->knee, ShapeUnlimitedRange, floorDb});
    chain[0].y = std::min(chain[0].y, floorDb);
  }

  auto linear = [](double db) { return db <= -139.9999999999 ? 0.0 : ShapeFromDb(db); };
  for (const ShapePoint& p : chain) {
    ZEnvelopeItem& item = points.Add(ZEnvelopeItem(linear(p.x), linear(p.y), 0.0));
    item.SmoothX1 = item.SmoothX2 = p.knee;
  }
  const int m = chain.GetCount();
  if (extend && m >= 2 && std::fabs(chain[m - 1].x - chain[m - 2].x) >= 1e-10) {
    const ShapePoint& a = chain[m - 2];
    const ShapePoint& b = chain[m - 1];
    const double y64 = b.y + (64.0 - b.x) * (b.y - a.y) / (b.x - a.x);
    points.Add(ZEnvelopeItem(1584.893192461113, ShapeFromDb(y64), 0.0));
  }
  ZEnvelopeItemOrder itemOrder;
  points.MergeSort(itemOrder);
  // The envelope's items are overwritten in place and only the missing
  // ones made, so a curve no longer than the last allocates nothing.
  int written = 0;
  for (int i = 0; i < points.GetCount(); ++i) {
    const ZEnvelopeItem& p = points[i];
    if (written > 0) {
      const ZEnvelopeItem& last = shape.GetItem(written - 1);
      if (std::fabs(p.x - last.x) <= 1e-10 && std::fabs(p.y - last.y) <= 1e-10) continue;
    }
    if (written < shape.GetCount()) {
      shape.GetItem(written) = p;
    } else if (spare && spare->GetCount() > 0) {
      ZEnvelopeItem* item = spare->Points[spare->GetCount() - 1];
      spare->Points.Delete(spare->GetCount() - 1, 1, 0);
      *item = p;
      shape.AddItem(item);
    } else {
      shape.AddItem(new ZEnvelopeItem(p));
    }
    ++written;
  }
  while (shape.GetCount() > written) {
    const int last = shape.GetCount() - 1;
    if (spare) {
      spare->AddItem(shape.Points[last]);
      shape.Points.Delete(last, 1, 0);
    } else {
      shape.Points.Delete(last, 0, 0);
    }
  }
  if (shape.GetCount() > 0) {
    shape.GetItem(0).flags |= ZEnvelopeItem::FixedX;
    shape.GetItem(shape.GetCount() - 1).flags |= ZEnvelopeItem::FixedX;
  }
  return lowest;
}
