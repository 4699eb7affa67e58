/*
 * Fills lists of axis labels and lays them out in a pixel rectangle for a visible window. The
 * Initialize methods and constructors turn a range into entries on the 0 ... 1 scale, mostly
 * through AppendIntegers and Append, and every change to the list drops the level order. Process
 * rebuilds that order when needed, pins the first and last entries to the axis ends, fits the
 * middle ones in level by level, and turns those without room into grid lines.
 * ZAxisRendererLevelGeneralized holds no labels itself: it creates one of these lists on demand
 * and forwards Process to it.
 */
#include "gui/graphs/ZAxisRenderer.h"

#include <algorithm>
#include <cmath>

#include "core/ZLocale.h"
#include "graphics/ZDrawer.h"
#include "gui/graphs/ZGraphEditor.h"

namespace {

// Pixel coordinates stay far inside int, whatever window a caller passes.
int PixelPart(double position) {
  // The negated comparison also catches NaN, which would be undefined in the cast to int; it ends
  // up at the lower bound.
  if (!(position > -1e9)) return -1000000000;
  if (position > 1e9) return 1000000000;
  return int(position);
}

// Working state of one label while Process places it: start and end along
// the (unflipped) axis.
struct Placed {
  // End is the last pixel covered, so a label of size 0 has End = Start - 1.
  double Position;
  int Start;
  int End;
};

ZStringT<60> IntegerText(long long value) {
  ZStringT<60> text;
  text.InitializeInt(value);
  return text;
}

// Saturates instead of overflowing, with NaN going to the lower bound. The range is symmetric, so
// the result can be negated without overflow.
int ClampToInt(double value) {
  if (!(value > -2147483647.0)) return -2147483647;
  if (value > 2147483647.0) return 2147483647;
  return int(value);
}

}  // namespace

// Each step divides the one before it, which the level test in AppendIntegers relies on. Below 10
// all three are 1; common values come from the switch, the rest from repeated division. For 1000
// the divisor is 5 each time, giving 200, 40 and 8.
void GetNiceSubsteps(int n, int& s1, int& s2, int& s3) {
  s1 = s2 = s3 = 1;
  if (n < 10) return;
  switch (n) {
    case 10:
    case 12: s1 = 2; return;
    case 20:
    case 25: s1 = 5; return;
    case 50: s1 = 10, s2 = 2; return;
    case 60:
    case 100: s1 = 20, s2 = 5; return;
    case 180: s1 = 60, s2 = 10, s3 = 2; return;
    default: break;
  }
  // Tried in this order, so the first match wins and not the largest: 30 is split by 5 into steps
  // of 6, although 10 and 6 divide it too.
  static constexpr int optimalsubdivs[] = {5, 10, 6, 8, 4, 9, 3, 2};
  const auto divisor = [](int x) {
    for (int d : optimalsubdivs)
      if (x % d == 0) return d;
    return 0;
  };
  int d = divisor(n);
  // No listed divisor fits, as with 11 or 77, so the major step stays whole and no finer labels
  // arise.
  if (d == 0) {
    s1 = s2 = s3 = n;
    return;
  }
  s1 = n / d;
  d = divisor(s1);
  if (d == 0) {
    s2 = s3 = s1;
    return;
  }
  s2 = s1 / d;
  // A step of 1, or one such as 11, cannot be split further and is repeated, so s3 is at least 1
  // and can serve as a divisor and loop step.
  d = divisor(s2);
  s3 = d == 0 ? s2 : s2 / d;
}

// --- The list -----------------------------------------------------------

void ZAxisRendererList::Clear() {
  ZLockerT<1> locker(Lock, true, 1);
  Labels.Clear(0, 1);
  OrderedCount = -1;
}

// Entries must come in increasing value, since Process treats the first and last as the axis ends
// by index, whatever their values are.
void ZAxisRendererList::Add(double value, const ZContent& content, int zoomLevel) {
  ZLockerT<1> locker(Lock, true, 1);
  Labels.Add(new ListItem(value, content, (signed char)zoomLevel));
  OrderedCount = -1;
}

void ZAxisRendererList::Append(double value, const ZStringT<60>& text, int zoomLevel) {
  ZContent content(text, ZContentData::OneLine | ZContentData::DefaultTextFlags);
  Labels.Add(new ListItem(value, content, (signed char)zoomLevel));
  // Resetting the count makes the next Process rebuild the order, even if the list is refilled to
  // the same length as before.
  OrderedCount = -1;
}

// A counting sort of the middle entries by level. It is stable, so within a level the indices keep
// rising. With levels 0, 2, 0, 1, 0 the middle entries 1, 2, 3 come out as 2, 3, 1, and LevelStart
// becomes 0, 0, 1, 2, 3, 3, 3.
void ZAxisRendererList::OrderByLevel() {
  const int n = Labels.GetCount();
  // Bucket 0 takes the negative levels and bucket level + 1 the levels 0 to 4. Hence the level + 1
  // and level + 2 indices into LevelStart in Process.
  const auto bucket = [](int level) { return level < 0 ? 0 : level < LevelBuckets - 1 ? level + 1 : -1; };
  int counts[LevelBuckets] = {};
  for (int i = 1; i < n - 1; ++i)
    if (const int b = bucket(Labels[i]->ZoomLevel); b >= 0) ++counts[b];
  LevelStart[0] = 0;
  for (int b = 0; b < LevelBuckets; ++b) LevelStart[b + 1] = LevelStart[b] + counts[b];
  LevelOrder.Clear(1, 0);
  LevelOrder.AddMultiple(LevelStart[LevelBuckets], 0);
  int next[LevelBuckets];
  for (int b = 0; b < LevelBuckets; ++b) next[b] = LevelStart[b];
  for (int i = 1; i < n - 1; ++i)
    if (const int b = bucket(Labels[i]->ZoomLevel); b >= 0) LevelOrder[next[b]++] = i;
  LevelValues.Clear(1, 0);
  LevelValues.AddMultiple(LevelOrder.GetCount(), 0.0);
  for (int k = 0; k < LevelOrder.GetCount(); ++k) LevelValues[k] = Labels[LevelOrder[k]]->Value;
  // Set last: if an allocation above throws, the count still differs and the next Process builds
  // the order again.
  OrderedCount = n;
}

template <class MakeText>
void ZAxisRendererList::AppendIntegers(long long first, long long last, int n, double origin, double span,
                                       MakeText makeText) {
  if (n < 1) n = 1;
  int s1, s2, s3;
  GetNiceSubsteps(n, s1, s2, s3);
  if (last < first) return;
  const long long count = (last - first) / s3 + 1;
  // Thinning multiplies the finest step. A run of 3000000 steps exceeds MaxEntries, so
  // ThinningStep gives 3 and about a million entries remain.
  const long long step = s3 * ZAxisRendererList::ThinningStep(count);
  for (long long a = first; a <= last; a += step) {
    // The coarsest step that divides a decides. With n = 100 the steps are 20, 5 and 1: 200 gets
    // level 0, 40 level 1, 45 level 2 and 47 level 3. The remainder of a negative multiple is also
    // 0, so negative values work alike.
    const int level = a % n == 0 ? 0 : a % s1 == 0 ? 1 : a % s2 == 0 ? 2 : 3;
    Append(span != 0 ? (double(a) - origin) / span : 0.0, makeText(a), level);
    // Leaves before a would step past last, so the addition cannot overflow either.
    if (last - a < step) break;
  }
}

// Returns false with result untouched for an empty list or an unusable window. The false at the
// very end is different: result has been filled by then and the caller decides what to do with it.
bool ZAxisRendererList::Process(ZDrawer& drawer, ZRectT<int> rect, ZOrientation::Enum orientation, Result& result,
                                const Params& params, double from, double to, ZStdFont::Enum font) {
  ZLockerT<1> locker(Lock, true, 1);
  const int n = Labels.GetCount();
  if (n == 0) return false;
  // The window. A window of no width (or none at all) leaves nothing to lay out.
  double w;
  int limit;
  // Treats tiny rounding differences as the full axis, so the simpler mapping can be used and the
  // range checks on grid lines skipped.
  const bool unzoomed = std::fabs(from) < 1e-10 && std::fabs(to - 1) < 1e-10;
  if (unzoomed) {
    from = 0;
    w = 1;
    limit = 0;
  } else {
    w = to - from;
    if (!(w > 0) || !std::isfinite(w) || !std::isfinite(from)) return false;
    // The highest level that gets text; level limit + 1 supplies grid lines only. A window of
    // width 0.4 labels levels 0 and 1 and draws level 2 as grid.
    limit = w > 0.5 ? 0 : w > 0.25 ? 1 : w > 0.1 ? 2 : 3;
  }
  const bool horizontal = orientation == ZOrientation::Horizontal;

  // Comparing with the count also notices entries added to or removed from Labels directly, though
  // not an exchange that keeps the count.
  if (OrderedCount != n) OrderByLevel();
  // Measuring: the ends and the middle entries of the levels laid out.
  const auto measure = [&](int i) {
    ListItem& entry = *Labels[i];
    if (entry.ZoomLevel > limit) return;
    if (params.Measure) {
      // The entry's own copy of shared content data takes the font.
      if (font != ZStdFont::Enum(-1) && static_cast<const ZContent&>(entry.Content).GetData().Font != font)
        entry.Content.GetData().Font = font;
      int width = 0, height = 0;
      entry.Content.GetSize(drawer, width, height);
      entry.Size = horizontal ? width : height;
    } else {
      entry.Size = 0;
    }
  };
  measure(0);
  if (n >= 2) measure(n - 1);
  for (int k = LevelStart[0]; k < LevelStart[limit + 2]; ++k) measure(LevelOrder[k]);

  // Converted to double before subtracting, so extreme rectangle edges cannot overflow int. A
  // vertical axis is laid out from 0 upwards and flipped only at the end.
  const double span = horizontal ? double(rect.right) - rect.left : double(rect.bottom) - rect.top;
  const double origin = horizontal ? rect.left : 0;
  const double farEnd = horizontal ? rect.right : span;
  const double nearEnd = horizontal ? rect.left : 0;
  const auto positionOf = [&](double r) { return origin + r * span; };
  // The + 1 is there because end is inclusive: a label whose last pixel is the near edge still
  // counts as visible.
  const auto visible = [&](int start, int end) { return start <= farEnd && double(end) + 1 > nearEnd; };

  // At most every entry of the levels taken part is placed or gridded.
  const int candidates = LevelStart[limit + 3 <= LevelBuckets ? limit + 3 : LevelBuckets] - LevelStart[1] + 2;
  ZListT<Placed, ZItemType::Value, 1, 0> placed;
  placed.AllocateUp(candidates);
  result.Items.AllocateUp(result.Items.GetCount() + candidates);
  result.GridLines.AllocateUp(result.GridLines.GetCount() + candidates);
  int visibleCount = 0;
  // A grid line in the editor's coordinates (the unzoomed window maps
  // without dividing: from 0 and a width of 1 give the same values).
  const auto addGrid = [&](double v) {
    const double p = unzoomed ? v * span : (v - from) / w * span;
    result.GridLines.Add(GridLine{horizontal ? origin + p : rect.bottom - p, v});
  };

  // Inserts a copy of the entry into the result, sorted by position.
  const auto addResult = [&](ListItem& entry, int start, int end) {
    // Finds the slot after all items at or before this position, so items at equal positions keep
    // the order in which they were placed.
    int lo = 0, hi = result.Items.GetCount();
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (result.Items[mid].Position <= entry.Position)
        lo = mid + 1;
      else
        hi = mid;
    }
    Item& item = result.Items[result.Items.Insert(lo, static_cast<const Item&>(entry))];
    // Until the final loop the box only carries start and end along the axis in left and right;
    // top and bottom are placeholders.
    item.Box = ZRectT<int>(start, 0, end, 0);
  };
  // End labels extend inwards from their tick instead of being centred. They are placed without a
  // gap test and even when outside the window: with from = 0.5 and w = 0.25 the first gets ratio
  // -2. The search below needs both as neighbours.
  const auto placeEnd = [&](ListItem& entry, double value, bool atStart) {
    entry.Ratio = (value - from) / w;
    entry.Position = positionOf(entry.Ratio);
    int start, end;
    if (atStart) {
      start = PixelPart(entry.Position);
      end = start + entry.Size - 1;
    } else {
      end = PixelPart(entry.Position);
      start = end - entry.Size + 1;
    }
    placed.Add(Placed{entry.Position, start, end});
    addResult(entry, start, end);
    if (visible(start, end)) ++visibleCount;
  };

  placeEnd(*Labels[0], 0, true);
  if (n >= 2) placeEnd(*Labels[n - 1], 1, false);

  if (n >= 3) {
    // Coarser levels go first and claim the space, so a finer label can never push out a coarser
    // one.
    for (int level = 0; level <= limit + 1; ++level) {
      if (level > limit) {
        // The bulk of the grid: kept in the loop rather than a call each.
        const double* values = &LevelValues[0];
        const double bottom = rect.bottom;
        // LevelValues runs parallel to LevelOrder, so the same LevelStart bounds apply to both.
        for (int o = LevelStart[level + 1], end = LevelStart[level + 2]; o < end; ++o) {
          const double v = values[o];
          double p;
          if (unzoomed) {
            p = v * span;
          } else {
            const double r = (v - from) / w;
            // Grid lines outside the window are dropped; the far edge itself is excluded.
            if (!(r >= 0 && r < 1)) continue;
            p = (v - from) / w * span;
          }
          result.GridLines.Add(GridLine{horizontal ? origin + p : bottom - p, v});
        }
        continue;
      }
      for (int o = LevelStart[level + 1]; o < LevelStart[level + 2]; ++o) {
        ListItem& entry = *Labels[LevelOrder[o]];
        const double r = (entry.Value - from) / w;
        entry.Ratio = r;
        entry.Position = positionOf(r);
        // Centred on the tick: a size of 21 at pixel 200 covers 190 to 210.
        const int start = PixelPart(entry.Position) - entry.Size / 2;
        const int end = start + entry.Size - 1;
        if (!visible(start, end)) continue;
        // Counted before the gap test, so labels that turn into grid lines count for the return
        // value too.
        ++visibleCount;
        // The placed labels around this position.
        int k = 0, hi = placed.GetCount();
        while (k < hi) {
          const int mid = k + (hi - k) / 2;
          if (placed[mid].Position <= entry.Position + 1e-10)
            k = mid + 1;
          else
            hi = mid;
        }
        const int count = placed.GetCount();
        // placed holds at least the two end labels here. A position before the first or after the
        // last is tested against the nearest pair, which keeps prev and prev + 1 valid indices.
        const int prev = k == 0 ? 0 : k == count ? count - 2 : k - 1;
        const Placed& before = placed[prev];
        const Placed& after = placed[prev + 1];
        // With Gap 4, a neighbour ending at 100 and the next starting at 150, the label must lie
        // within 104 to 146. Doubles keep a large gap from overflowing.
        if (double(start) >= double(before.End) + params.Gap && double(end) <= double(after.Start) - params.Gap) {
          placed.Insert(k, Placed{entry.Position, start, end});
          addResult(entry, start, end);
        } else if (unzoomed || (r >= 0 && r < 1)) {
          addGrid(entry.Value);
        }
      }
    }
  }

  // Boxes and grid lines in the editor's coordinates.
  for (int i = 0; i < result.Items.GetCount(); ++i) {
    Item& item = result.Items[i];
    const int start = item.Box.left, end = item.Box.right;
    if (horizontal) {
      item.Box = ZRectT<int>(start, rect.top, end, rect.bottom);
    } else {
      item.Position = rect.bottom - item.Position;
      const auto flip = [&rect](int v) { return ClampToInt(double(rect.bottom) - v); };
      // Flipping swaps the ends: with bottom at 300, a label from 10 to 29 gets top 271 and bottom
      // 290.
      item.Box = ZRectT<int>(rect.left, flip(end), rect.right, flip(start));
    }
  }
  // A window narrower than 0.2 needs at least four visible labels to count as dense enough; wider
  // ones pass regardless.
  return to - from >= 0.2 || visibleCount > 3;
}

// --- Filling ------------------------------------------------------------

void ZAxisRendererPercents::Initialize(int from, int to, int n) {
  // Clear takes and releases the lock itself; the appending after it runs unlocked.
  Clear();
  AppendIntegers(from, to, n, from, double(to) - from, [](long long a) {
    ZStringT<60> text = IntegerText(a);
    text << ZStringT<60>("%");
    return text;
  });
}

void ZAxisRendererIntegers::Initialize(int from, int to, int n) {
  Clear();
  AppendIntegers(from, to, n, from, double(to) - from, IntegerText);
}

void ZAxisRendererIntegersLastOneEmpty::Initialize(int from, int to, int n) {
  Clear();
  if (to > from) AppendIntegers(from, (long long)to - 1, n, from, double(to) - from, IntegerText);
  // The empty entry takes the last slot, which Process pins to the axis end, so the last integer
  // is laid out as a middle label. From 0 to 4 the numbers sit at 0, 0.25, 0.5 and 0.75. With to
  // <= from only the empty entry exists.
  Append(1.0, ZStringT<60>(), 0);
}

ZAxisRendererVolumedB::ZAxisRendererVolumedB(int maxdB) {
  // Indexed by the distance from 0 dB modulo 6: multiples of 6 get level 0, other multiples of 3
  // level 1, the rest level 2.
  static constexpr int zooms[6] = {0, 2, 2, 1, 2, 2};
  Append(0.0, ZStringT<60>("silence"), 0);
  if (maxdB < -120) return;
  const long long count = (long long)maxdB + 121;
  const long long step = ZAxisRendererList::ThinningStep(count);
  for (long long i = -120; i <= maxdB; i += step) {
    ZStringT<60> text = IntegerText(i);
    text << ZStringT<60>(" dB");
    // maxdB lands at exactly 1. At 20 dB below it the exponential is 0.1 and the root about 0.316;
    // at 40 dB below, the root is 0.1.
    Append(std::sqrt(std::exp(double(i - maxdB) * 0.11512925464970228)), text, zooms[(i < 0 ? -i : i) % 6]);
  }
}

ZAxisRendererVolumedBLinear::ZAxisRendererVolumedBLinear(int maxdB) {
  Append(0.0, ZStringT<60>("silence"), 0);
  if (maxdB < -90) return;
  const long long count = (long long)maxdB + 91;
  const long long step = ZAxisRendererList::ThinningStep(count);
  for (long long a = -90; a <= maxdB; a += step) {
    ZStringT<60> text = IntegerText(a);
    text << ZStringT<60>(" dB");
    // Quiet levels crowd together near 0, so each further 24 dB below maxdB raises the level by
    // one: -90 with maxdB 0 gets 3. The cap keeps the number within the signed char ZoomLevel.
    Append(std::exp(double(a - maxdB) * 0.11512925464970228), text, int(std::min<long long>((maxdB - a) / 24, 100)));
  }
}

void ZAxisRendererVolumedBValues::Initialize(double min, double max, int n, const ZStringT<60>& unit) {
  ZLockerT<1> locker(Lock, true, 1);
  // Clears in place rather than through Clear, since the lock is already held. An unusable range
  // therefore leaves the list empty and Process returns false.
  Labels.Clear(0, 1);
  OrderedCount = -1;
  if (!std::isfinite(min) || !std::isfinite(max) || min >= max - 1e-10) return;
  // Levels beyond 2^53 have no integer steps left.
  const double limit = 9007199254740992.0;
  if (std::fabs(min) > limit || std::fabs(max) > limit) return;
  if (n < 1) n = 1;
  long long start = std::llround(min);
  const long long end = std::llround(max);
  // Moves a negative start towards zero onto a multiple of n, so that the steps meet 0 and the
  // other major values: -50 with n = 20 becomes -40. Positions are still measured from min.
  if (start < 0 && end >= 0) start -= start % n;
  AppendIntegers(start, end, n, min, max - min, [&unit](long long a) {
    ZStringT<60> text = IntegerText(a);
    if (!unit.IsEmpty()) text << ZStringT<60>(" ") << unit;
    return text;
  });
}

namespace {

// The cast is needed because braces do not allow narrowing an int parameter. Being constexpr, it
// lets the table be initialized at compile time, before any constructor of a static object reads
// it.
constexpr ZAxisRendererFrequencyLn::Row MakeRow(double f, int level, const char* text) {
  return ZAxisRendererFrequencyLn::Row{f, (signed char)level, text};
}

}  // namespace

// 1, 1.5 ... 9.5 times each decade from 1 to 1000, then the top of the
// audible range. Level 0 at 1, 2 and 5, 1 at the other whole steps, 2 at
// the half steps.
const ZAxisRendererFrequencyLn::Row ZAxisRendererFrequencyLn::Frequencies[RowCount] = {
    MakeRow(1, 0, "1"), MakeRow(1.5, 2, "1.5"), MakeRow(2, 0, "2"), MakeRow(2.5, 2, "2.5"), MakeRow(3, 1, "3"), MakeRow(3.5, 2, "3.5"),
    MakeRow(4, 1, "4"), MakeRow(4.5, 2, "4.5"), MakeRow(5, 0, "5"), MakeRow(5.5, 2, "5.5"), MakeRow(6, 1, "6"), MakeRow(6.5, 2, "6.5"),
    MakeRow(7, 1, "7"), MakeRow(7.5, 2, "7.5"), MakeRow(8, 1, "8"), MakeRow(8.5, 2, "8.5"), MakeRow(9, 1, "9"), MakeRow(9.5, 2, "9.5"),
    MakeRow(10, 0, "10"), MakeRow(15, 2, "15"), MakeRow(20, 0, "20"), MakeRow(25, 2, "25"), MakeRow(30, 1, "30"), MakeRow(35, 2, "35"),
    MakeRow(40, 1, "40"), MakeRow(45, 2, "45"), MakeRow(50, 0, "50"), MakeRow(55, 2, "55"), MakeRow(60, 1, "60"), MakeRow(65, 2, "65"),
    MakeRow(70, 1, "70"), MakeRow(75, 2, "75"), MakeRow(80, 1, "80"), MakeRow(85, 2, "85"), MakeRow(90, 1, "90"), MakeRow(95, 2, "95"),
    MakeRow(100, 0, "100"), MakeRow(150, 2, "150"), MakeRow(200, 0, "200"), MakeRow(250, 2, "250"), MakeRow(300, 1, "300"),
    MakeRow(350, 2, "350"), MakeRow(400, 1, "400"), MakeRow(450, 2, "450"), MakeRow(500, 0, "500"), MakeRow(550, 2, "550"),
    MakeRow(600, 1, "600"), MakeRow(650, 2, "650"), MakeRow(700, 1, "700"), MakeRow(750, 2, "750"), MakeRow(800, 1, "800"),
    MakeRow(850, 2, "850"), MakeRow(900, 1, "900"), MakeRow(950, 2, "950"), MakeRow(1000, 0, "1k"), MakeRow(1500, 2, "1.5k"),
    MakeRow(2000, 0, "2k"), MakeRow(2500, 2, "2.5k"), MakeRow(3000, 1, "3k"), MakeRow(3500, 2, "3.5k"), MakeRow(4000, 1, "4k"),
    MakeRow(4500, 2, "4.5k"), MakeRow(5000, 0, "5k"), MakeRow(5500, 2, "5.5k"), MakeRow(6000, 1, "6k"), MakeRow(6500, 2, "6.5k"),
    MakeRow(7000, 1, "7k"), MakeRow(7500, 2, "7.5k"), MakeRow(8000, 1, "8k"), MakeRow(8500, 2, "8.5k"), MakeRow(9000, 1, "9k"),
    MakeRow(9500, 2, "9.5k"), MakeRow(10000, 0, "10k"), MakeRow(12000, 2, "12k"), MakeRow(15000, 2, "15k"), MakeRow(18000, 2, "18k"),
    MakeRow(20000, 0, "20k"),
};

ZAxisRendererFrequencyLn::ZAxisRendererFrequencyLn(int fmin, int fmax) {
  if (fmin < 1 || fmax <= fmin) return;
  const double lnMin = std::log(double(fmin));
  // Positions are ratios of logarithms: from 20 to 20000, the 200 entry lands at ln 10 / ln 1000,
  // one third of the way. The check above keeps both logarithms defined and this span positive.
  const double lnSpan = std::log(double(fmax)) - lnMin;
  int i = 0;
  while (i < RowCount && std::nearbyint(Frequencies[i].Frequency) < fmin) ++i;
  // Continues from the first row in range and stops at the first beyond fmax, which requires the
  // table to stay in ascending order.
  for (; i < RowCount && std::nearbyint(Frequencies[i].Frequency) <= fmax; ++i) {
    const Row& row = Frequencies[i];
    Append((std::log(row.Frequency) - lnMin) / lnSpan, ZStringT<60>(row.Text), row.ZoomLevel);
  }
}

void ZAxisRendererTimeMS::Initialize(double from, double to, double step, double end) {
  Clear();
  if (!(to > from) || !std::isfinite(from) || !std::isfinite(to)) return;
  if (!(step > 0) || !std::isfinite(step)) return;
  const auto whole = [](double x) { return std::fabs(x - std::nearbyint(x)) <= 1e-10; };
  const auto text = [](double ms, char inMilliseconds) {
    return Locale.TimeToStringMSInt(ClampToInt(std::nearbyint(ms)), inMilliseconds);
  };
  // If all three are whole milliseconds, the integer scale gives exact steps and zoom levels. For
  // 0 to 2 s in steps of 0.5 s, n is 500 with substeps 100, 20 and 4, so there is an entry every 4
  // ms.
  if (whole(to * 1000) && whole(from * 1000) && whole(step * 1000)) {
    const double effectiveEnd = end == UseTo ? to : end;
    const double limit = 9007199254740992.0;
    if (!std::isfinite(effectiveEnd) || std::fabs(effectiveEnd * 1000) > limit || std::fabs(from * 1000) > limit)
      return;
    const long long F = std::llround(from * 1000);
    // Capped because AppendIntegers takes the step as an int. A tiny step that rounds to 0 is
    // rejected below, leaving the list empty.
    const long long S = std::llround(std::min(step * 1000, 2147483647.0));
    const long long E = std::llround(effectiveEnd * 1000);
    if (F > E || S < 1) return;
    // Chosen by to, not by end: the flag is set for ranges up to 10 seconds.
    const char flag = std::nearbyint(to * 1000) < 10001 ? 1 : 0;
    const double span = effectiveEnd * 1000 - double(F);
    AppendIntegers(F, E, int(S), double(F), span, [&](long long v) { return text(double(v), flag); });
    return;
  }
  // Steps with fractions of a millisecond get plain entries, all at level 0. The end argument
  // plays no part on this path; the scale runs to to.
  const double count = std::floor((to - from) / step) + 1;
  if (count <= MaxEntries) {
    // A step lost in the rounding of x ends the list.
    for (double x = from; x <= to;) {
      Append((x - from) / (to - from), text(x * 1000, 1), 0);
      const double next = x + step;
      if (!(next > x)) break;
      x = next;
    }
    return;
  }
  // Too many entries: keep every k-th. Each x is computed from its index rather than accumulated,
  // so rounding errors do not add up.
  const double k = std::ceil(count / MaxEntries);
  for (long long i = 0; i <= MaxEntries; ++i) {
    const double x = from + double(i) * k * step;
    if (!(x <= to)) break;
    Append((x - from) / (to - from), text(x * 1000, 1), 0);
  }
}

ZAxisRendererMusical::ZAxisRendererMusical() {
  for (int b = 1; b <= 4; ++b) {
    const ZStringT<60> bar = IntegerText(b);
    Append((b - 1) * 4 / 16.0, bar, 0);
    for (int beat = 2; beat <= 4; ++beat) {
      ZStringT<60> text = bar;
      text << ZStringT<60>(".") << IntegerText(beat);
      // Sixteen beats make up the axis: the label 2.3 is at (4 + 2) / 16 = 0.375.
      Append(((b - 1) * 4 + beat - 1) / 16.0, text, 1);
    }
  }
  Append(1.0, ZStringT<60>(), 0);
}

// --- Level scales -------------------------------------------------------

const ZAxisRendererLevelGeneralized::Setting ZAxisRendererLevelGeneralized::Settings[TypeCount] = {
    {ZGraphEditor::PercentsUnitNameCallback, 0, 1},     {ZGraphEditor::PercentsUnitNameCallback, -1, 1},
    {ZGraphEditor::VolumeUnitNameCallback, 0, 1},       {ZGraphEditor::GainUnitNameCallback, -48, 48},
    {ZGraphEditor::GainUnitNameCallback, -80, 0},       {ZGraphEditor::GainUnitNameCallback, -40, 0},
    {ZGraphEditor::VolumeLUUnitNameCallback, -18, 9},   {ZGraphEditor::VolumeLUUnitNameCallback, -36, 18},
    {ZGraphEditor::VolumeLUUnitNameCallback, -54, 27},
};

ZAxisRendererLevelGeneralized::~ZAxisRendererLevelGeneralized() {
  // Each pointer is deleted through its exact class because the renderers have no virtual
  // destructor. Slots never used are null, which delete accepts.
  for (auto* p : Percents) delete p;
  delete Volume;
  for (auto* v : Values) delete v;
}

// The returned renderer stays owned by this object and is reused on later calls, so callers must
// not delete it.
ZAxisRendererList* ZAxisRendererLevelGeneralized::GetRenderer(int type) {
  struct ValuesScale {
    double Min, Max;
    int N;
    const char* Unit;
  };
  static constexpr ValuesScale scales[6] = {{-48, 48, 6, "dB"},  {-80, 0, 10, "dB"},  {-40, 0, 10, "dB"},
                                            {-18, 9, 3, "LU"},   {-36, 18, 6, "LU"},  {-54, 27, 9, "LU"}};
  switch (type) {
    case 1:
    case 2: {
      ZAxisRendererPercents*& p = Percents[type - 1];
      if (!p) {
        auto* made = new ZAxisRendererPercents;
        try {
          made->Initialize(type == 1 ? 0 : -100, 100, 20);
        } catch (...) {
          // Stored only once it is filled; a failed attempt leaves the slot null and the next call
          // tries again.
          delete made;
          throw;
        }
        p = made;
      }
      return p;
    }
    case 3:
      if (!Volume) Volume = new ZAxisRendererVolumedB(0);
      return Volume;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: {
      ZAxisRendererVolumedBValues*& v = Values[type - 4];
      const ValuesScale& s = scales[type - 4];
      // The constructor does the filling, so if it throws, new frees the memory and v stays null.
      // For type 4, n = 6 has substeps of 1: multiples of 6 get level 0, every other dB level 1.
      if (!v) v = new ZAxisRendererVolumedBValues(s.Min, s.Max, s.N, ZStringT<60>(s.Unit));
      return v;
    }
    default: return nullptr;
  }
}

bool ZAxisRendererLevelGeneralized::Process(ZDrawer& drawer, ZRectT<int> rect, ZOrientation::Enum orientation,
                                            Result& result, const Params& params, double from, double to,
                                            ZStdFont::Enum font) {
  // Type is read on each call, so a change takes effect at once here, whereas the editor's range
  // and unit follow only after UpdateEditor.
  ZAxisRendererList* renderer = GetRenderer(Type);
  return renderer ? renderer->Process(drawer, rect, orientation, result, params, from, to, font) : false;
}

void ZAxisRendererLevelGeneralized::UpdateEditor(ZGraphEditor& editor, char second) {
  const uint32 labels = second ? ZGraphEditor::ShowY2Labels : ZGraphEditor::ShowYLabels;
  if (Type < 1 || Type > TypeCount) {
    // Only the label option is switched off; the editor's renderer pointer, range and unit
    // callback stay as they were.
    editor.Options &= ~labels;
    return;
  }
  const Setting& s = Settings[Type - 1];
  editor.Options |= labels;
  if (second) {
    // The editor keeps a plain pointer to this object, so it must outlive the editor's use of it.
    editor.Y2AxisRenderer = this;
    editor.RangeMinY2 = s.Min;
    editor.RangeMaxY2 = s.Max;
    editor.SetY2UnitCallback(s.Callback);
  } else {
    editor.YAxisRenderer = this;
    editor.RangeMinY = s.Min;
    editor.RangeMaxY = s.Max;
    editor.SetYUnitCallback(s.Callback);
  }
}
