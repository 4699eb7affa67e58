/*
 * Implements the index handling of list values and the name lookup of named lists. Every mutator
 * goes through WriteIndex, which sets the changed flag and writes only on a difference; steps go
 * through Stepped. Every mutator except SetAvailableValue then calls EnsureRange. Ratio and index
 * convert both ways, with each item owning an equal share of 0..1. ZValueList finds items by name
 * through the owner's table reference. The explicit instantiations at the end pair with the extern
 * declarations in the header.
 */
#include "gui/values/ZValueList.h"

#include <cmath>
#include <limits>

// --- ZValueListBaseT ------------------------------------------------------------

template <class I>
ZValueListBaseT<I>::ZValueListBaseT() : Storage(I(0), 1) {
  // The discrete flag lets controls cycle through the items or offer the item menu.
  Discrete = 1;
}

template <class I>
bool ZValueListBaseT<I>::WriteIndex(I index) {
  // The flag is set before the comparison, so even a write of the same index marks the storage
  // changed; only the write itself is skipped.
  Storage.SetChanged();
  if (Storage.Get() == index) return false;
  Storage.Write(index);
  return true;
}

template <class I>
I ZValueListBaseT<I>::Stepped(long long delta) const {
  // The sum is taken in long long so an int index plus delta cannot overflow; at the int maximum,
  // a step of +1 stays at the maximum.
  const long long next = (long long)Storage.Get() + delta;
  if (next < (long long)std::numeric_limits<I>::min()) return std::numeric_limits<I>::min();
  if (next > (long long)std::numeric_limits<I>::max()) return std::numeric_limits<I>::max();
  return I(next);
}

template <class I>
bool ZValueListBaseT<I>::SetDefault() {
  // The result records only this write; a later correction by EnsureRange does not count.
  const bool wrote = WriteIndex(Default);
  EnsureRange();
  return wrote;
}

template <class I>
void ZValueListBaseT<I>::EnsureRange() {
  const I index = Storage.Get();
  // The count is tested first, so an empty list holds index 0 even though no item exists.
  if (Count <= 0) {
    Storage.Set(0);
  } else if (index < 0) {
    Storage.Set(0);
  } else if (index >= Count) {
    Storage.Set(I(Count - 1));
  }
}

template <class I>
bool ZValueListBaseT<I>::UpDown(int direction, int acceleration) {
  (void)acceleration;
  const I before = Storage.Get();
  Storage.SetChanged();
  // direction counts items, so -3 moves back three. Because the result compares after EnsureRange,
  // stepping past the last item reports false.
  if (direction != 0) Storage.Write(Stepped(direction));
  EnsureRange();
  return Storage.Get() != before;
}

template <class I>
bool ZValueListBaseT<I>::Increase(int steps) {
  const I before = Storage.Get();
  if (steps != 0) {
    // Truncated quarter of steps: 10 steps move 2 items, 3 steps move 1 (raised from 0). The
    // negation is done in long long so the int minimum cannot overflow.
    long long items = (steps < 0 ? -(long long)steps : (long long)steps) / 4;
    if (items < 1) items = 1;
    Storage.Write(Stepped(steps < 0 ? -items : items));
  }
  Storage.SetChanged();
  EnsureRange();
  return Storage.Get() != before;
}

template <class I>
double ZValueListBaseT<I>::IndexToRatio(I index) const {
  const I last = I(Count - 1);
  // When count is 1 or less, last is at most 0, so every index returns 0 here; negative indices
  // also return 0.
  const I i = index < last ? index : last;
  if (i <= 0) return 0;
  return double(i) / double(last);
}

template <class I>
double ZValueListBaseT<I>::GetRatio() const {
  return IndexToRatio(Storage.Get());
}

template <class I>
I ZValueListBaseT<I>::RatioToIndex(double ratio) const {
  // The self-comparison is false only for NaN.
  if (!(ratio == ratio)) return 0;
  const double last = double(Count) - 1;
  // With count 4, ratio 0.3 gives 1.2 - 0.5 = 0.7, rounded to item 1; ratio 1 gives 3.5, rounded
  // to 4 and limited to 3.
  double i = std::nearbyint(double(Count) * ratio - 0.5);
  if (i > last) i = last;
  // This also turns negative ratios into item 0.
  if (i < 1) i = 0;
  return I(i);
}

template <class I>
bool ZValueListBaseT<I>::SetRatio(double ratio) {
  const bool wrote = WriteIndex(RatioToIndex(ratio));
  EnsureRange();
  return wrote;
}

template <class I>
bool ZValueListBaseT<I>::SetAvailableValue(int index) {
  // No EnsureRange here, so an index outside the list stays until a later call corrects it.
  return WriteIndex(I(index));
}

// --- ZValueList -----------------------------------------------------------------

template <class Item, class Table, class I>
ZStringT<60> ZValueList<Item, Table, I>::GetItemName(I index) const {
  // Both the reference and the table pointer it refers to must be non-null.
  if (!Names || !*Names || index < 0 || index >= this->Count) return ZStringT<60>();
  return ZStringT<60>((*Names)[index]);
}

template <class Item, class Table, class I>
I ZValueList<Item, Table, I>::FindItem(const ZStringT<60>& text) const {
  if (!Names || !*Names) return -1;
  for (I i = 0; i < this->Count; ++i)
    if (GetItemName(i).Compare(text) == 0) return i;
  return -1;
}

template <class Item, class Table, class I>
bool ZValueList<Item, Table, I>::SetText_(const ZStringT<60>& text) {
  const I index = FindItem(text);
  // Without a match the changed flag stays as it was.
  if (index < 0) return false;
  return this->WriteIndex(index);
}

template <class Item, class Table, class I>
double ZValueList<Item, Table, I>::ParseRatioText(const ZStringT<60>& text) const {
  const I index = FindItem(text);
  // A failed match (-1) and item 0 both give 0; a count below 2 avoids a division by zero.
  if (index <= 0 || this->Count < 2) return 0;
  return double(index) / double(this->Count - 1);
}

// --- ZValueStaticStringList -------------------------------------------------------

ZValueStaticStringList::~ZValueStaticStringList() = default;

template class ZValueListBaseT<int>;
template class ZValueList<const char*, const char* const*, int>;
