/*
 * Tests ZStaticList, ZStaticListC, ZList (which owns its elements) and ZPointerList, along with
 * the ZAlgorithms searches. Capacity grows one slot at a time through the inline slots, then by
 * powers of two on the heap, and moves back inline when the elements fit. Delete-style calls take
 * a keep flag, where 1 leaves the element alive, and most also take a shrink flag. Bad indexes
 * either throw or are clamped, as the cases show. MergeSort must be stable, including for lists
 * whose elements are themselves lists with inline slots.
 */
#include "core/ZList.h"

#include "core/ZException.h"
#include "core/ZString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// True while the list's elements live in its inline slots.
template <class L>
bool IsInline(const L& list) {
  // Compares raw addresses: if the data lies inside the list object's own bytes, the inline slots
  // are in use.
  const auto* data = reinterpret_cast<const unsigned char*>(list.GetData());
  const auto* self = reinterpret_cast<const unsigned char*>(&list);
  return data >= self && data < self + sizeof(list);
}

template <int N>
std::vector<int> CapacitiesWhileAdding(int adds) {
  ZStaticList<int, N> list;
  std::vector<int> caps;
  for (int i = 0; i < adds; ++i) {
    list.Add(i);
    caps.push_back(list.GetCapacity());
  }
  for (int i = 0; i < adds; ++i) EXPECT_EQ(list[i], i);
  return caps;
}

// With N inline slots, capacity grows by one up to N and then jumps to the next power of two.
// Inline 5 gives 1..5, then 8 and 16, and inline 12 reaches 16 on the 13th Add. With no inline
// slots, capacity doubles from 1.
TEST(ZList, CapacityGrowthByInlineCount) {
  struct Case {
    const char* name;
    std::vector<int> got, want;
  } cases[] = {
      {"no inline", CapacitiesWhileAdding<0>(9), {1, 2, 4, 4, 8, 8, 8, 8, 16}},
      {"inline 1", CapacitiesWhileAdding<1>(5), {1, 2, 4, 4, 8}},
      {"inline 2", CapacitiesWhileAdding<2>(5), {1, 2, 4, 4, 8}},
      {"inline 5", CapacitiesWhileAdding<5>(9), {1, 2, 3, 4, 5, 8, 8, 8, 16}},
      {"inline 8", CapacitiesWhileAdding<8>(10), {1, 2, 3, 4, 5, 6, 7, 8, 16, 16}},
      {"inline 12", CapacitiesWhileAdding<12>(13), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ZList, InlineSlotsUntilFullThenHeapAndBack) {
  ZStaticList<int, 8> list;
  // A new list has no data pointer, not even one to its inline slots.
  EXPECT_EQ(list.GetData(), nullptr);
  for (int i = 0; i < 8; ++i) {
    list.Add(i * 10);
    EXPECT_TRUE(IsInline(list)) << i;
  }
  // The ninth Add leaves the 8 inline slots for a heap block of 16.
  list.Add(80);
  EXPECT_FALSE(IsInline(list));
  EXPECT_EQ(list.GetCapacity(), 16);
  // Deleting with shrink set to 1 moves the eight remaining elements back inline, with capacity 8.
  list.Delete(8, 0, 1);
  EXPECT_TRUE(IsInline(list));
  EXPECT_EQ(list.GetCapacity(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list[i], i * 10);
  // Clear with shrink set releases storage altogether.
  list.Clear(0, 1);
  EXPECT_EQ(list.GetData(), nullptr);
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(ZList, AllocateSpecificMovesBetweenInlineAndHeap) {
  ZStaticList<int, 4> list;
  for (int i = 0; i < 3; ++i) list.Add(i);
  // AllocateSpecific sets the capacity exactly. It moves to the heap for 20 and back inline for 3,
  // since 3 fits in 4 slots.
  list.AllocateSpecific(20);
  EXPECT_FALSE(IsInline(list));
  EXPECT_EQ(list.GetCapacity(), 20);
  list.AllocateSpecific(3);
  EXPECT_TRUE(IsInline(list));
  EXPECT_EQ(list.GetCapacity(), 3);
  EXPECT_EQ((std::vector<int>(list.begin(), list.end())), (std::vector<int>{0, 1, 2}));
  // A capacity below the count drops the elements beyond it.
  list.AllocateSpecific(1);
  EXPECT_EQ(list.GetCount(), 1);
  // A capacity of zero releases storage and empties the list.
  list.AllocateSpecific(0);
  EXPECT_EQ(list.GetData(), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(ZList, StorageResizing) {
  ZStaticList<int, 0> list;
  // AllocateUp rounds up to a power of two: 5 becomes 8.
  list.AllocateUp(5);
  EXPECT_EQ(list.GetCapacity(), 8);
  list.AllocateUp(3);  // never lowers
  EXPECT_EQ(list.GetCapacity(), 8);
  list.Add(1);
  list.Add(2);
  // With two elements, AllocateUpOrDown brings the capacity down from 8 to 2.
  list.AllocateUpOrDown();
  EXPECT_EQ(list.GetCapacity(), 2);
  // Three copies of 7 make 5 elements, which need capacity 8.
  list.AddMultiple(3, 7);
  EXPECT_EQ(list.GetCapacity(), 8);
  EXPECT_EQ((std::vector<int>(list.begin(), list.end())), (std::vector<int>{1, 2, 7, 7, 7}));
  // A negative count adds nothing and returns 5, the current element count.
  EXPECT_EQ(list.AddMultiple(-2, 9), 5);
}

TEST(ZList, CopyTakesFittedCapacity) {
  struct Case {
    int count, want;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {9, 16}};
  for (const auto& c : cases) {
    ZStaticList<int, 0> source;
    for (int i = 0; i < c.count; ++i) source.Add(i);
    ZStaticList<int, 0> copy(source);
    EXPECT_EQ(copy.GetCapacity(), c.want) << c.count;
    EXPECT_EQ(copy.GetCount(), c.count);
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(copy[i], i);
  }
  ZStaticList<int, 8> inlineSource;
  for (int i = 0; i < 5; ++i) inlineSource.Add(i);
  ZStaticList<int, 8> inlineCopy(inlineSource);
  // With inline slots the copy takes exactly the count, 5, and stays inline.
  EXPECT_EQ(inlineCopy.GetCapacity(), 5);
  EXPECT_TRUE(IsInline(inlineCopy));
}

TEST(ZList, MoveConstructionTakesElementsOver) {
  // 3 elements fit the 4 inline slots; 6 need the heap.
  for (int count : {3, 6}) {  // inline, then on the heap
    ZStaticListC<ZStringT<60>, 4> source;
    for (int i = 0; i < count; ++i) source.Add(ZStringT<60>("x"));
    const ZStringT<60>* storage = source.GetData();
    ZStaticListC<ZStringT<60>, 4> moved(std::move(source));
    EXPECT_EQ(moved.GetCount(), count);
    EXPECT_EQ(IsInline(moved), count <= 4);
    if (count > 4) {
      // A heap block is handed over as it is, while inline elements end up in the new list's own
      // slots.
      EXPECT_EQ(moved.GetData(), storage);
    }
    // The moved-from list is left empty and without storage.
    EXPECT_EQ(source.GetCount(), 0);
    EXPECT_EQ(source.GetData(), nullptr);
    // Moving back by assignment must restore the same layout.
    source = std::move(moved);
    EXPECT_EQ(source.GetCount(), count);
    EXPECT_EQ(IsInline(source), count <= 4);
  }
}

TEST(ZList, DeleteOutOfRangeThrowsAndKeepsList) {
  ZStaticList<int, 0> list;
  for (int i = 0; i < 5; ++i) list.Add(i);
  for (int index : {-1, 5, 100}) {
    for (bool fast : {false, true}) {
      try {
        // Both delete forms must throw for -1, 5 and 100 on a five-element list.
        fast ? list.DeleteFast(index, 0, 0) : list.Delete(index, 0, 0);
        ADD_FAILURE() << "no exception for " << index;
      } catch (const ZException& e) {
        EXPECT_EQ(e.GetMessage().CompareCS(ZStringT<60>("Index out of range.")), 0);
        EXPECT_EQ(e.GetCode(), 0);
        EXPECT_TRUE(e.GetTitle().IsEmpty());
      }
      // A delete that throws leaves all five elements in place.
      EXPECT_EQ(list.GetCount(), 5);
    }
  }
}

TEST(ZList, RemovalForms) {
  // Each case edits a fresh list holding 0..4.
  auto make = [] {
    ZStaticList<int, 0> list;
    for (int i = 0; i < 5; ++i) list.Add(i);
    return list;
  };
  auto contents = [](const ZStaticList<int, 0>& list) { return std::vector<int>(list.begin(), list.end()); };
  // DeleteFast fills the gap with the last element: deleting index 1 gives 0,4,2,3. DeleteRange
  // clamps a last index that is too large, and ignores a negative first index, a reversed range or
  // a range past the end. Move clamps its from index, so 7 becomes 4 and -3 becomes 0. Insert
  // clamps its position into 0..count and returns the index it used.
  struct Case {
    const char* name;
    void (*edit)(ZStaticList<int, 0>&);
    std::vector<int> want;
  } cases[] = {
      {"Delete middle", [](ZStaticList<int, 0>& l) { l.Delete(1, 0, 0); }, {0, 2, 3, 4}},
      {"DeleteFast middle", [](ZStaticList<int, 0>& l) { l.DeleteFast(1, 0, 0); }, {0, 4, 2, 3}},
      {"DeleteFast last", [](ZStaticList<int, 0>& l) { l.DeleteFast(4, 0, 0); }, {0, 1, 2, 3}},
      {"DeleteRange clamps last", [](ZStaticList<int, 0>& l) { l.DeleteRange(2, 100, 0, 0); }, {0, 1}},
      {"DeleteRange negative first", [](ZStaticList<int, 0>& l) { l.DeleteRange(-1, 3, 0, 0); }, {0, 1, 2, 3, 4}},
      {"DeleteRange last below first", [](ZStaticList<int, 0>& l) { l.DeleteRange(3, 2, 0, 0); }, {0, 1, 2, 3, 4}},
      {"DeleteRange first beyond", [](ZStaticList<int, 0>& l) { l.DeleteRange(7, 9, 0, 0); }, {0, 1, 2, 3, 4}},
      {"DeleteAllFrom", [](ZStaticList<int, 0>& l) { l.DeleteAllFrom(3, 0); }, {0, 1, 2}},
      {"DeleteAllFrom negative", [](ZStaticList<int, 0>& l) { l.DeleteAllFrom(-4, 0); }, {}},
      {"DeleteAllFrom beyond", [](ZStaticList<int, 0>& l) { l.DeleteAllFrom(6, 0); }, {0, 1, 2, 3, 4}},
      {"Move last to front", [](ZStaticList<int, 0>& l) { l.Move(7, 0); }, {4, 0, 1, 2, 3}},
      {"Move front to middle", [](ZStaticList<int, 0>& l) { l.Move(0, 2); }, {1, 2, 0, 3, 4}},
      {"Move negative from", [](ZStaticList<int, 0>& l) { l.Move(-3, 1); }, {1, 0, 2, 3, 4}},
      {"Insert clamps high", [](ZStaticList<int, 0>& l) { EXPECT_EQ(l.Insert(99, 9), 5); }, {0, 1, 2, 3, 4, 9}},
      {"Insert clamps low", [](ZStaticList<int, 0>& l) { EXPECT_EQ(l.Insert(-2, 9), 0); }, {9, 0, 1, 2, 3, 4}},
      {"Insert middle", [](ZStaticList<int, 0>& l) { EXPECT_EQ(l.Insert(2, 9), 2); }, {0, 1, 9, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    auto list = make();
    c.edit(list);
    EXPECT_EQ(contents(list), c.want) << c.name;
  }
}

TEST(ZList, ShrinkFlagAndDeleteAllFromResizeStorage) {
  ZStaticList<int, 0> list;
  // Nine adds give capacity 16.
  for (int i = 0; i < 9; ++i) list.Add(i);
  EXPECT_EQ(list.GetCapacity(), 16);
  list.Delete(0, 0, 0);
  EXPECT_EQ(list.GetCapacity(), 16);
  // Only the shrink flag lowers the capacity, to 8 for the seven remaining elements.
  list.Delete(0, 0, 1);
  EXPECT_EQ(list.GetCapacity(), 8);
  // DeleteAllFrom resizes storage without a flag: three elements keep 4 slots, and no elements
  // keep no storage.
  list.DeleteAllFrom(3, 0);
  EXPECT_EQ(list.GetCapacity(), 4);
  list.DeleteAllFrom(0, 0);
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.GetData(), nullptr);
}

// Counts live instances so tests can see constructions and deletions.
struct Tracked {
  // Both constructors increment live and the destructor decrements it, so live equals the number
  // of instances alive.
  static int live;
  int value;
  explicit Tracked(int v = 0) : value(v) { ++live; }
  Tracked(const Tracked& other) : value(other.value) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  virtual ~Tracked() { --live; }
  int Compare(const Tracked& other) const { return value - other.value; }
  // Comparing against a plain int key lets Search look elements up by value.
  int Compare(int key) const { return value - key; }
};
int Tracked::live = 0;

struct TrackedChild : Tracked {
  static int destroyed;
  explicit TrackedChild(int v) : Tracked(v) {}
  // Counts child destructions, showing that the list deleted through the virtual destructor.
  ~TrackedChild() override { ++destroyed; }
};
int TrackedChild::destroyed = 0;

TEST(ZList, OwnedPointersAreDeletedUnlessKept) {
  Tracked::live = 0;
  TrackedChild::destroyed = 0;
  {
    ZList<Tracked, 0> list;
    Tracked* kept = list.Add(new Tracked(1));
    list.Add(new TrackedChild(2));
    list.Add(new Tracked(3));
    // Keep flag 1 removes the pointer without deleting the object, so the test deletes kept
    // itself.
    list.Delete(0, 1, 0);
    EXPECT_EQ(Tracked::live, 3);
    delete kept;
    list.Delete(0, 0, 0);  // through the virtual destructor
    EXPECT_EQ(TrackedChild::destroyed, 1);
    EXPECT_EQ(Tracked::live, 1);

    // Copying a ZList creates a new object for each element, with the same value.
    ZList<Tracked, 0> copy(list);  // deep copy
    EXPECT_EQ(Tracked::live, 2);
    EXPECT_NE(copy[0], list[0]);
    EXPECT_EQ(copy[0]->value, 3);

    list.Add(new Tracked(4));
    // Assignment replaces copy's single clone with clones of both elements: live is 4, two in list
    // and two in copy.
    copy = list;
    EXPECT_EQ(Tracked::live, 4);
    auto& same = copy;
    // Self-assignment must leave both elements in place.
    copy = same;
    EXPECT_EQ(copy.GetCount(), 2);

    Tracked* a = list[0];
    Tracked* b = list[1];
    // Clear with keep set to 1 releases the pointers without deleting the objects.
    list.Clear(1, 1);
    EXPECT_EQ(Tracked::live, 4);
    delete a;
    delete b;
  }
  // copy deletes its two clones when it goes out of scope.
  EXPECT_EQ(Tracked::live, 0);
}

TEST(ZList, SetCountOfOwnedList) {
  struct Plain {
    int a;
    double b;
  };
  ZList<Plain, 0> list;
  // SetCount on a ZList creates zero-initialized objects.
  list.SetCount(3, 0);
  ASSERT_EQ(list.GetCount(), 3);
  for (auto* p : list) {
    EXPECT_EQ(p->a, 0);
    EXPECT_EQ(p->b, 0.0);
  }
  // With a second argument of 0 the count is not lowered. With 1 it drops to 1 and the capacity
  // follows.
  list.SetCount(1, 0);
  EXPECT_EQ(list.GetCount(), 3);
  list.SetCount(1, 1);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetCapacity(), 1);
}

TEST(ZList, SetCountZeroIfChanged) {
  ZStaticList<int, 0> list;
  list.Add(5);
  // New elements are filled with zero, and the capacity fits the count of 4.
  list.SetCountZeroIfChanged(4);
  EXPECT_EQ((std::vector<int>(list.begin(), list.end())), (std::vector<int>{5, 0, 0, 0}));
  EXPECT_EQ(list.GetCapacity(), 4);
  list.SetCountZeroIfChanged(4);
  EXPECT_EQ(list.GetCount(), 4);
  // A negative count empties the list and releases its storage.
  list.SetCountZeroIfChanged(-1);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(ZList, ObjectsAreConstructedAndDestroyedInPlace) {
  // Strings on the heap catch lost or doubled references under the sanitizer.
  const ZStringT<60> longText("a text long enough to need a heap block of its own, more than sixty units");
  ZStringT<60> heap = longText;
  heap << ZStringT<60>("!");
  {
    ZStaticListC<ZStringT<60>, 2> list;
    for (int i = 0; i < 6; ++i) list.Add(heap);
    list.Insert(1, ZStringT<60>("short"));
    list.Delete(0, 0, 1);
    list.DeleteFast(2, 0, 0);
    list.DeleteRange(1, 2, 0, 1);
    ZStaticListC<ZStringT<60>, 2> copy(list);
    copy = list;
    // copy[0] refers into copy's own storage, which may move while Add grows it, yet the appended
    // element must still equal it.
    copy.Add(copy[0]);  // the argument lives in the list while it grows
    list.Move(0, 3);
    EXPECT_EQ(copy.GetCount(), list.GetCount() + 1);
    EXPECT_EQ(copy[copy.GetCount() - 1].CompareCS(copy[0]), 0);
  }
  Tracked::live = 0;
  {
    ZStaticListC<Tracked, 0> list;
    list.Add(Tracked(1));
    list.AddMultiple(3, Tracked(2));
    // Live count: Tracked(1) plus three copies of Tracked(2) leaves 4 alive after the temporaries
    // die. Keeping element 1 does not destroy it, so live stays 4, and Clear then destroys the
    // other 3.
    list.Delete(1, 1, 0);  // kept: not destroyed
    EXPECT_EQ(Tracked::live, 4);
    list.Clear(0, 0);
    EXPECT_EQ(Tracked::live, 1);
  }
  EXPECT_EQ(Tracked::live, 1);  // the one Delete kept
}

TEST(ZList, MoveToTakesStorageOrAppends) {
  ZStaticList<int, 0> source, empty, filled;
  for (int i = 0; i < 3; ++i) source.Add(i);
  const int* storage = source.GetData();
  empty.AllocateUp(10);
  // An empty target takes the source's storage block itself, not a copy of its elements.
  source.MoveTo(empty);
  EXPECT_EQ(empty.GetData(), storage);
  EXPECT_EQ(empty.GetCount(), 3);
  EXPECT_EQ(source.GetCount(), 0);
  EXPECT_EQ(source.GetData(), nullptr);
  filled.Add(9);
  // A non-empty target gets the elements appended after its own, and the source ends with no
  // storage.
  empty.MoveTo(filled);
  EXPECT_EQ((std::vector<int>(filled.begin(), filled.end())), (std::vector<int>{9, 0, 1, 2}));
  EXPECT_EQ(empty.GetCapacity(), 0);
}

TEST(ZList, SearchOfPointerList) {
  Tracked a(1), b(2), c(2);
  ZPointerList<Tracked, 0> list;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  // Search compares the pointed-to objects with the key and returns the first match, index 1 (b),
  // not c.
  EXPECT_EQ(list.Search(2), 1);
  EXPECT_EQ(list.Search(5), -1);
}

struct Keyed {
  int key, tag;
  int Compare(const Keyed& o) const { return key - o.key; }
};

std::vector<int> Tags(const ZStaticList<Keyed, 0>& list) {
  std::vector<int> tags;
  for (const auto& k : list) tags.push_back(k.tag);
  return tags;
}

TEST(ZList, InsertSortedLinearAndBinary) {
  // ComparatorMethod orders elements through their own Compare method.
  ZStaticList<Keyed, 0>::ComparatorMethod byKey;
  // Short lists insert before the first equal element. With 8 elements, 8 into 1..8 goes to the
  // end, while 30 into 10..80 goes to index 2, before its equal.
  struct Case {
    const char* name;
    std::vector<int> keys;
    int key;
    int want;
  } cases[] = {
      {"empty", {}, 5, 0},
      {"short: before first equal", {1, 3, 3, 5}, 3, 1},
      {"short: largest appended", {1, 3, 5}, 9, 3},
      {"short: equal to last goes before it", {1, 3, 5}, 5, 2},
      {"long: equal to last appended", {1, 2, 3, 4, 5, 6, 7, 8}, 8, 8},
      {"long: smallest first", {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0},
      {"long: between", {10, 20, 30, 40, 50, 60, 70, 80}, 35, 3},
      {"long: at an equal element", {10, 20, 30, 40, 50, 60, 70, 80}, 30, 2},
  };
  for (const auto& c : cases) {
    ZStaticList<Keyed, 0> list;
    for (int k : c.keys) list.Add({k, 0});
    EXPECT_EQ(list.InsertSorted(Keyed{c.key, 1}, byKey), c.want) << c.name;
    // The new element is the only one tagged 1, which shows where it landed.
    EXPECT_EQ(list[c.want].tag, 1) << c.name;
    EXPECT_EQ(list.GetCount(), int(c.keys.size()) + 1);
  }
}

TEST(ZList, MergeSortIsStable) {
  ZStaticList<Keyed, 0> list;
  const int keys[] = {3, 1, 3, 2, 1, 3, 0, 2, 2};
  for (int i = 0; i < 9; ++i) list.Add({keys[i], i});
  ZStaticList<Keyed, 0>::ComparatorMethod byKey;
  list.MergeSort(byKey);
  // A stable sort keeps equal keys in their original order, so key 1 yields tags 1 then 4.
  EXPECT_EQ(Tags(list), (std::vector<int>{6, 1, 4, 3, 7, 8, 0, 2, 5}));

  // In the descending sort, ties keep the order left by the previous sort: key 3 gives tags 0, 2,
  // 5.
  ZStaticList<Keyed, 0>::ComparatorUserFunction descending([](const Keyed& a, const Keyed& b) { return b.key - a.key; });
  list.MergeSort(descending);
  EXPECT_EQ(Tags(list), (std::vector<int>{0, 2, 5, 3, 7, 8, 1, 4, 6}));
}

TEST(ZList, MergeSortOfNearlyEqualDoubles) {
  ZStaticList<ZExtendedType<double>, 0> list;
  const double values[] = {1.0 + 4e-11, 0.5, 1.0, 1.0 - 4e-11, 0.25};
  for (double v : values) list.Add(v);
  ZStaticList<ZExtendedType<double>, 0>::ComparatorMethod cmp;
  list.MergeSort(cmp);
  // The three values near 1 compare as equal and keep their input order, while 0.25 and 0.5 sort
  // ahead of them.
  const double want[] = {0.25, 0.5, 1.0 + 4e-11, 1.0, 1.0 - 4e-11};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].Value, want[i]) << i;
  // A gap of 2e-10 is large enough for the values to be ordered.
  EXPECT_EQ(ZExtendedType<double>(1.0).Compare(1.0 + 2e-10), -1);
  // Integers compare by sign: -5 against 3 gives -1 rather than the difference.
  EXPECT_EQ(ZExtendedType<int>(-5).Compare(3), -1);
}

TEST(ZList, MergeSortLargeListUsesHeapScratch) {
  // 40000 eight-byte elements are beyond the stack scratch limit.
  ZStaticList<Keyed, 0> list;
  std::vector<std::pair<int, int>> reference;
  uint32 seed = 12345;
  for (int i = 0; i < 40000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte gives only 256 distinct keys for 40000 elements, so duplicates test stability
    // against std::stable_sort.
    const int key = int(seed >> 24);
    list.Add({key, i});
    reference.push_back({key, i});
  }
  ZStaticList<Keyed, 0>::ComparatorMethod cmp;
  list.MergeSort(cmp);
  std::stable_sort(reference.begin(), reference.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (int i = 0; i < 40000; ++i) ASSERT_EQ(list[i].tag, reference[i].second) << i;
}

TEST(ZList, MergeSortOfOwnedPointersComparesObjects) {
  ZList<Tracked, 0> list;
  for (int v : {5, 2, 8, 1}) list.Add(new Tracked(v));
  ZList<Tracked, 0>::ComparatorMethod cmp;
  // For a ZList the comparator compares the objects, not the pointer values.
  list.MergeSort(cmp);
  std::vector<int> values;
  for (auto* t : list) values.push_back(t->value);
  EXPECT_EQ(values, (std::vector<int>{1, 2, 5, 8}));
}

TEST(ZList, ListsOfInlineListsFollowTheirElementsAround) {
  using Inner = ZStaticList<int, 4>;
  ZStaticListC<Inner, 0> outer;
  for (int i = 0; i < 20; ++i) {
    Inner inner;
    // Inner sizes cycle through 1..6, so some inner lists are inline and others are on the heap.
    for (int j = 0; j <= i % 6; ++j) inner.Add(i * 100 + j);
    outer.Add(inner);
  }
  outer.Delete(3, 0, 1);
  outer.Insert(0, Inner());
  outer.Move(5, 15);
  outer.DeleteFast(1, 0, 0);
  struct BySize {
    int operator()(const Inner& a, const Inner& b) const { return a.GetCount() - b.GetCount(); }
  } bySize;
  // Sorting moves the inner lists around, and each one must keep its data pointing at its own
  // slots.
  outer.MergeSort(bySize);
  for (int i = 0; i < outer.GetCount(); ++i) {
    const Inner& inner = outer[i];
    // A capacity of 1..4 means inline storage, so the data must lie inside the element at its new
    // position.
    if (inner.GetCapacity() >= 1 && inner.GetCapacity() <= 4) {
      EXPECT_TRUE(IsInline(inner)) << i;
    }
    for (int j = 1; j < inner.GetCount(); ++j) EXPECT_EQ(inner[j], inner[0] + j);
    if (i > 0) {
      EXPECT_LE(outer[i - 1].GetCount(), inner.GetCount());
    }
  }
}

// Index comparator over a plain array, for the searches.
struct ArrayComparator {
  const std::vector<int>& values;
  // Returns the difference between the element at index and the searched value, for the searches
  // to read as an ordering.
  int operator()(int index, int value) const { return values[index] - value; }
};

TEST(ZAlgorithms, BinarySearches) {
  const std::vector<int> v = {10, 20, 20, 30, 40};
  ArrayComparator cmp{v};
  // BinarySearch<1> returns an exact match or -1. BinarySearch<0> returns the nearest index, and
  // its last argument picks the insertion side (35 gives 4) or the lower side (35 gives 3).
  // BinarySearchForInsert returns the position after any equal elements, in first..last+1.
  struct Case {
    const char* name;
    int got, want;
  } cases[] = {
      {"exact found", ZAlgorithms::BinarySearch<1>(0, 4, cmp, 30, 0), 3},
      {"exact first", ZAlgorithms::BinarySearch<1>(0, 4, cmp, 10, 0), 0},
      {"exact last", ZAlgorithms::BinarySearch<1>(0, 4, cmp, 40, 0), 4},
      {"exact missing", ZAlgorithms::BinarySearch<1>(0, 4, cmp, 25, 0), -1},
      {"exact empty", ZAlgorithms::BinarySearch<1>(0, -1, cmp, 10, 0), -1},
      {"exact one element miss", ZAlgorithms::BinarySearch<1>(4, 4, cmp, 10, 0), -1},
      {"nearest below all", ZAlgorithms::BinarySearch<0>(0, 4, cmp, 5, 1), 0},
      {"nearest above all", ZAlgorithms::BinarySearch<0>(0, 4, cmp, 50, 1), 4},
      {"nearest between, insert", ZAlgorithms::BinarySearch<0>(0, 4, cmp, 35, 1), 4},
      {"nearest between, lower", ZAlgorithms::BinarySearch<0>(0, 4, cmp, 35, 0), 3},
      {"nearest one element", ZAlgorithms::BinarySearch<0>(2, 2, cmp, 99, 1), 2},
      {"nearest empty", ZAlgorithms::BinarySearch<0>(0, -1, cmp, 1, 1), -1},
      {"insert after equals of last", ZAlgorithms::BinarySearchForInsert(0, 4, cmp, 40), 5},
      {"insert above all", ZAlgorithms::BinarySearchForInsert(0, 4, cmp, 45), 5},
      {"insert between", ZAlgorithms::BinarySearchForInsert(0, 4, cmp, 25), 3},
      {"insert empty", ZAlgorithms::BinarySearchForInsert(0, -1, cmp, 25), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ZAlgorithms, BinarySearchFunctionBisects) {
  int calls = 0;
  auto square = [&](double x) {
    ++calls;
    return x * x;
  };
  // Bisects 0..2 for the x where square(x) reaches 2, stopping once the interval is narrower than
  // 1e-9.
  const double root = ZAlgorithms::BinarySearchFunction(2.0, 0.0, 2.0, square, 1e-9, 0.0);
  EXPECT_NEAR(root, std::sqrt(2.0), 1e-9);
  // A falling function is followed the same way.
  auto falling = [](double x) { return 10.0 - x; };
  EXPECT_NEAR(ZAlgorithms::BinarySearchFunction(3.0, 0.0, 10.0, falling, 1e-6, 0.0), 7.0, 1e-6);
  // The minimum width stops the search early.
  calls = 0;
  // A minimum width of 0.5 stops bisection of the width-2 interval after a few halvings, with at
  // most 5 calls.
  const double coarse = ZAlgorithms::BinarySearchFunction(2.0, 0.0, 2.0, square, 0.0, 0.5);
  EXPECT_LE(calls, 5);
  // The coarse result lies below the root by less than 0.5.
  EXPECT_LE(coarse, std::sqrt(2.0));
  EXPECT_GT(coarse, std::sqrt(2.0) - 0.5);
}

}  // namespace
