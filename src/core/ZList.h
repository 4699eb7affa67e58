#pragma once
// The framework's one growable array, its named forms, the number wrapper
// used for sorting and the binary searches.
//
// Elements of every kind are relocated as bytes (realloc, memmove), so an
// element type must hold no pointer into itself. The one exception is an
// element that is itself a list with inline storage (hash buckets, lists of
// small lists): the list re-points such elements at their own inline buffer
// after every move.
//
// No container locks anything; the owner guards a shared list. Adding may
// allocate (never below the inline count); allocation failure throws
// std::bad_alloc. Delete and DeleteFast throw ZException "Index out of
// range." (code 0) for an index outside [0, count); everything else clamps.
#include "core/ZTypes.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// How a list holds its elements.
struct ZItemType {
  enum Enum {
    Value = 0,     // the value itself, copied as bytes
    Object = 1,    // an object constructed in place
    Owned = 2,     // a pointer to a heap object the list deletes
    Borrowed = 3,  // a pointer the list does not own
  };
};

namespace ZPrivate {

[[noreturn]] void ThrowIndexOutOfRange();

// realloc that throws on failure; size 0 frees and returns null.
void* ListRealloc(void* block, std::size_t bytes);

// Capacity that holds n elements: n itself up to max(inline, 2), else the
// least power of two at or above n.
constexpr int ListFit(int n, int inlineCount) {
  const int small = inlineCount > 2 ? inlineCount : 2;
  if (n <= small) return n < 0 ? 0 : n;
  uint32 p = 1;
  while (p < uint32(n)) p <<= 1;
  return int(p);
}

// n with every bit below its highest set bit also set.
constexpr int ListSmear(int n) {
  uint32 m = uint32(n);
  m |= m >> 1;
  m |= m >> 2;
  m |= m >> 4;
  m |= m >> 8;
  m |= m >> 16;
  return int(m);
}

template <class E, int N>
struct ListInlineSlots {
  alignas(E) unsigned char bytes[N * sizeof(E)];
  E* Get() { return reinterpret_cast<E*>(bytes); }
};
template <class E>
struct ListInlineSlots<E, 0> {
  E* Get() { return nullptr; }
};

// Re-points elements that are inline-storage lists after a byte move.
template <class E>
inline void ListRelocated(E* elements, int n) {
  if constexpr (requires(E& e) { e.ZListRelocated(); }) {
    for (int i = 0; i < n; ++i) elements[i].ZListRelocated();
  } else {
    (void)elements;
    (void)n;
  }
}

template <class T>
inline const T& Deref(const T& v) { return v; }
template <class T>
inline const T& Deref(T* const& p) { return *p; }

}  // namespace ZPrivate

// Three-way comparison used by ComparatorMethod: the element type's own
// Compare member. Specialise for types that compare otherwise.
template <class T>
struct ZComparison {
  static int Compare(const T& a, const T& b) { return a.Compare(b); }
};

// A plain number that can be sorted, searched and used as a hash key.
template <class T>
struct ZExtendedType {
  T Value{};
  ZExtendedType() = default;
  ZExtendedType(T value) : Value(value) {}
  operator T() const { return Value; }
  int Compare(const ZExtendedType& other) const {
    if constexpr (std::is_floating_point_v<T>) {
      // Values closer than 1e-10 sort as equal.
      if (Value - other.Value > 1e-10) return 1;
      if (other.Value - Value > 1e-10) return -1;
      return 0;
    } else {
      return Value < other.Value ? -1 : (other.Value < Value ? 1 : 0);
    }
  }
};

// Binary searches over anything indexable through a comparator called as
// comparator(index, value), returning the sign of element[index] - value.
struct ZAlgorithms {
  // exact = 1: the index of an element equal to value, or -1.
  // exact = 0: the nearest position in [first, last]; when value lies
  // strictly between two neighbours, the upper one with forInsert set,
  // else the lower one; -1 for an empty range.
  template <int exact, class Comparator, class V>
  static int BinarySearch(int first, int last, Comparator& comparator, const V& value, char forInsert) {
    if (last < first) return -1;
    if constexpr (exact != 0) {
      (void)forInsert;
      while (first <= last) {
        if (first == last) return comparator(first, value) == 0 ? first : -1;
        const int mid = first + (last - first) / 2;
        const int c = comparator(mid, value);
        if (c == 0) return mid;
        if (c < 0)
          first = mid + 1;
        else
          last = mid - 1;
      }
      return -1;
    } else {
      if (first == last) return first;
      if (comparator(first, value) >= 0) return first;
      if (comparator(last, value) <= 0) return last;
      for (;;) {
        if (last == first + 1) return forInsert ? last : first;
        const int mid = first + (last - first) / 2;
        const int c = comparator(mid, value);
        if (c == 0) return mid;
        if (c < 0)
          first = mid;
        else
          last = mid;
      }
    }
  }

  // Where value goes in a sorted range: after every element equal to it
  // when it is not below the last one.
  template <class Comparator, class V>
  static int BinarySearchForInsert(int first, int last, Comparator& comparator, const V& value) {
    if (last < first) return first;
    if (comparator(last, value) <= 0) return last + 1;
    return BinarySearch<0>(first, last, comparator, value, 1);
  }

  // Bisection for where a monotone function reaches target; returns low.
  template <class F>
  static double BinarySearchFunction(double target, double low, double high, F& function, double tolerance,
                                     double minimumWidth) {
    double atLow = function(low);
    (void)function(high);
    while (!(std::abs(atLow - target) <= tolerance) && low < high - minimumWidth) {
      const double mid = (low + high) / 2;
      const double atMid = function(mid);
      if ((target < atMid) == (target <= atLow)) {
        low = mid;
        atLow = atMid;
      } else {
        high = mid;
      }
    }
    return low;
  }
};

// The array list. kind says how elements are held; pod is 1 exactly for
// ZItemType::Value; N elements live inside the object before any heap block
// is used. Layout: element pointer, capacity, count, inline slots.
template <class T, ZItemType::Enum kind, int pod, int N>
class ZListT {
  static_assert(pod == (kind == ZItemType::Value ? 1 : 0), "the plain-copy flag is 1 exactly for plain values");
  static_assert(N >= 0, "inline count");

public:
  using Element = std::conditional_t<(kind >= ZItemType::Owned), T*, T>;
  static constexpr bool IsPointerList = kind >= ZItemType::Owned;
  static constexpr int InlineCount = N;

  // Element-to-element comparators (pointer lists compare the objects).
  struct ComparatorMethod {
    int operator()(const T& a, const T& b) const { return ZComparison<T>::Compare(a, b); }
  };
  struct ComparatorUserFunction {
    using Function = int (*)(const T&, const T&);
    Function function;
    explicit ComparatorUserFunction(Function f) : function(f) {}
    int operator()(const T& a, const T& b) const { return function(a, b); }
  };
  // Index comparators for ZAlgorithms over this list.
  struct ComparatorMethodWithIndex {
    const ZListT& list;
    explicit ComparatorMethodWithIndex(const ZListT& l) : list(l) {}
    int operator()(int index, const T& value) const { return ZComparison<T>::Compare(list.Get(index), value); }
  };
  template <class K>
  struct KeyComparatorMethod {
    const ZListT& list;
    explicit KeyComparatorMethod(const ZListT& l) : list(l) {}
    int operator()(int index, const K& key) const { return list.Get(index).Compare(key); }
  };

  ZListT() : mData(nullptr), mCapacity(0), mCount(0) {}

  ZListT(const ZListT& other) : mData(nullptr), mCapacity(0), mCount(0) {
    SetCapacity(ZPrivate::ListFit(other.mCount, N));
    CopyElementsFrom(other);
  }

  ZListT& operator=(const ZListT& other) {
    if (this == &other) return *this;
    DestroyRange(0, mCount);
    mCount = 0;
    SetCapacity(ZPrivate::ListFit(other.mCount, N));
    CopyElementsFrom(other);
    return *this;
  }

  // Takes the other's elements (moved as bytes out of its inline slots, or
  // its heap block as it is); the other is left empty without storage.
  ZListT(ZListT&& other) noexcept : mData(nullptr), mCapacity(0), mCount(0) { TakeStorage(other); }
  ZListT& operator=(ZListT&& other) noexcept {
    if (this != &other) {
      Clear(0, 1);
      TakeStorage(other);
    }
    return *this;
  }

  ~ZListT() { Clear(0, 1); }

  // Reading. Indexes must lie in [0, count).
  int GetCount() const { return mCount; }
  int GetCapacity() const { return mCapacity; }
  bool IsEmpty() const { return mCount == 0; }
  Element* GetData() { return mData; }
  const Element* GetData() const { return mData; }
  Element& operator[](int index) { return mData[index]; }
  const Element& operator[](int index) const { return mData[index]; }
  // The element itself (the pointed-to object for pointer lists).
  const T& Get(int index) const { return ZPrivate::Deref(mData[index]); }
  Element* begin() { return mData; }
  Element* end() { return mData + mCount; }
  const Element* begin() const { return mData; }
  const Element* end() const { return mData + mCount; }

  // Storage.

  // Capacity becomes exactly capacity: inline slots up to N, a heap block
  // above, nothing at 0. Elements beyond a smaller capacity are removed.
  void AllocateSpecific(int capacity) {
    if (capacity < 0) capacity = 0;
    if (capacity < mCount) {
      DestroyRange(capacity, mCount);
      mCount = capacity;
    }
    SetCapacity(capacity);
  }
  // Raises the capacity to fit(capacity); never lowers it.
  void AllocateUp(int capacity) {
    const int c = ZPrivate::ListFit(capacity, N);
    if (mCapacity < c) SetCapacity(c);
  }
  // Capacity becomes fit(count).
  void AllocateUpOrDown() { ShrinkToFit(); }

  // Adding.

  T& Add(const T& value)
    requires(!IsPointerList)
  {
    if (Aliases(&value)) {
      T copy(value);
      return Add(std::move(copy));
    }
    Grow();
    Element* slot = mData + mCount;
    ConstructFrom(slot, value);
    ++mCount;
    return *slot;
  }
  T& Add(T&& value)
    requires(!IsPointerList)
  {
    if (Aliases(&value)) {
      T copy(std::move(value));
      return Add(std::move(copy));
    }
    Grow();
    Element* slot = mData + mCount;
    ConstructFrom(slot, std::move(value));
    ++mCount;
    return *slot;
  }
  // Appends a pointer; an owning list takes the object over.
  T* Add(T* object)
    requires(IsPointerList)
  {
    Grow();
    mData[mCount++] = object;
    return object;
  }

  // Appends one uninitialised element and returns it.
  T* AddEmpty()
    requires(kind == ZItemType::Value)
  {
    Grow();
    return mData + mCount++;
  }

  // Appends n copies of value; returns the new count.
  int AddMultiple(int n, const T& value)
    requires(!IsPointerList)
  {
    if (n <= 0) return mCount;
    if (Aliases(&value)) {
      T copy(value);
      return AddMultiple(n, copy);
    }
    AllocateUp(mCount + n);
    for (int i = 0; i < n; ++i) ConstructFrom(mData + mCount++, value);
    return mCount;
  }

  // Inserts at index clamped to [0, count]; returns the index used.
  int Insert(int index, const T& value)
    requires(!IsPointerList)
  {
    if (Aliases(&value)) {
      T copy(value);
      return Insert(index, std::move(copy));
    }
    index = OpenGap(index);
    ConstructFrom(mData + index, value);
    ++mCount;
    return index;
  }
  int Insert(int index, T&& value)
    requires(!IsPointerList)
  {
    if (Aliases(&value)) {
      T copy(std::move(value));
      return Insert(index, std::move(copy));
    }
    index = OpenGap(index);
    ConstructFrom(mData + index, std::move(value));
    ++mCount;
    return index;
  }
  int Insert(int index, T* object)
    requires(IsPointerList)
  {
    index = OpenGap(index);
    mData[index] = object;
    ++mCount;
    return index;
  }

  // Inserts at the sorted position that comparator (element, element)
  // gives: after equal elements when not below the last one, else before
  // the first element found not below it. Returns the index.
  template <class Comparator>
  int InsertSorted(const T& value, Comparator& comparator)
    requires(!IsPointerList)
  {
    return Insert(SortedPosition(value, comparator), value);
  }
  template <class Comparator>
  int InsertSorted(T&& value, Comparator& comparator)
    requires(!IsPointerList)
  {
    return Insert(SortedPosition(value, comparator), std::move(value));
  }
  template <class Comparator>
  int InsertSorted(T* object, Comparator& comparator)
    requires(IsPointerList)
  {
    return Insert(SortedPosition(*object, comparator), object);
  }

  // Removing. keep spares the removed objects (kinds 1 and 2: the caller
  // takes an owned object back); shrink resizes the storage to fit(count).

  void Delete(int index, char keep, char shrink) {
    if (index < 0 || index >= mCount) ZPrivate::ThrowIndexOutOfRange();
    if (!keep) DestroyRange(index, index + 1);
    MoveElements(mData + index, mData + index + 1, mCount - index - 1);
    --mCount;
    if (shrink) ShrinkToFit();
  }

  // Removes by moving the last element into the gap (order not kept).
  void DeleteFast(int index, char keep, char shrink) {
    if (index < 0 || index >= mCount) ZPrivate::ThrowIndexOutOfRange();
    if (!keep) DestroyRange(index, index + 1);
    if (index != mCount - 1) MoveElements(mData + index, mData + mCount - 1, 1);
    --mCount;
    if (shrink) ShrinkToFit();
  }

  // Removes first..last inclusive, last clamped to count - 1.
  void DeleteRange(int first, int last, char keep, char shrink) {
    if (mCount == 0 || first < 0) return;
    if (last > mCount - 1) last = mCount - 1;
    if (last < first) return;
    if (!keep) DestroyRange(first, last + 1);
    MoveElements(mData + first, mData + last + 1, mCount - last - 1);
    mCount -= last - first + 1;
    if (shrink) ShrinkToFit();
  }

  // Removes everything from index on and resizes the storage to fit.
  void DeleteAllFrom(int index, char keep) {
    if (index > mCount) return;
    if (index < 0) index = 0;
    if (!keep) DestroyRange(index, mCount);
    mCount = index;
    ShrinkToFit();
  }

  // Removes every element; release frees the storage as well.
  void Clear(char keep, char release) {
    if (!keep) DestroyRange(0, mCount);
    mCount = 0;
    if (release) SetCapacity(0);
  }

  // Moving.

  // Takes the element at from out and puts it at to (both clamped).
  void Move(int from, int to) {
    if (from == to || mCount == 0) return;
    from = Clamp(from, 0, mCount - 1);
    to = Clamp(to, 0, mCount - 1);
    if (from == to) return;
    alignas(Element) unsigned char held[sizeof(Element)];
    std::memcpy(held, static_cast<void*>(mData + from), sizeof(Element));
    if (from < to)
      MoveElements(mData + from, mData + from + 1, to - from);
    else
      MoveElements(mData + to + 1, mData + to, from - to);
    std::memcpy(static_cast<void*>(mData + to), held, sizeof(Element));
    ZPrivate::ListRelocated(mData + to, 1);
  }

  // Appends every element to destination and leaves this list empty with
  // no storage.
  void MoveTo(ZListT& destination)
    requires(N == 0)
  {
    if (&destination == this) return;
    if (destination.mCount == 0) {
      destination.SetCapacity(0);
      destination.mData = mData;
      destination.mCapacity = mCapacity;
      destination.mCount = mCount;
    } else {
      destination.AllocateUp(destination.mCount + mCount);
      MoveElements(destination.mData + destination.mCount, mData, mCount);
      destination.mCount += mCount;
      SetCapacity(0);
    }
    mData = nullptr;
    mCapacity = 0;
    mCount = 0;
  }

  // Searching and sorting.

  // Index of the first element whose Compare(key) is 0, or -1.
  template <class K>
  int Search(const K& key) const
    requires(IsPointerList)
  {
    for (int i = 0; i < mCount; ++i)
      if (mData[i]->Compare(key) == 0) return i;
    return -1;
  }

  // Stable bottom-up merge sort; comparator(a, b) > 0 puts b first.
  template <class Comparator>
  void MergeSort(Comparator& comparator) {
    if (mCount < 2) return;
    const std::size_t bytes = std::size_t(mCount) * sizeof(Element);
    const bool onStack = bytes < 204800;
    Element* scratch = static_cast<Element*>(onStack ? __builtin_alloca(bytes) : ZPrivate::ListRealloc(nullptr, bytes));
    Element* from = mData;
    Element* to = scratch;
    for (int width = 1; width < mCount; width *= 2) {
      for (int start = 0; start < mCount; start += 2 * width) {
        const int middle = start + width < mCount ? start + width : mCount;
        const int stop = start + 2 * width < mCount ? start + 2 * width : mCount;
        int left = start, right = middle, out = start;
        while (out < stop) {
          const bool takeRight =
              left >= middle ||
              (right < stop && comparator(ZPrivate::Deref(from[left]), ZPrivate::Deref(from[right])) > 0);
          MoveElements(to + out++, from + (takeRight ? right++ : left++), 1);
        }
      }
      std::swap(from, to);
    }
    if (from != mData) MoveElements(mData, from, mCount);
    if (!onStack) ZPrivate::ListRealloc(scratch, 0);
  }

  // Re-points an inline-storage list after its bytes were moved.
  void ZListRelocated() {
    if constexpr (N > 0) {
      if (mCapacity >= 1 && mCapacity <= N) mData = mInline.Get();
    }
  }

protected:
  // Storage becomes exactly capacity slots (the caller keeps count within).
  void SetCapacity(int capacity) {
    if (capacity == mCapacity) {
      if (capacity == 0) mData = nullptr;
      return;
    }
    if constexpr (N > 0) {
      Element* inlineSlots = mInline.Get();
      if (capacity == 0) {
        if (mCapacity > N) ZPrivate::ListRealloc(mData, 0);
        mData = nullptr;
      } else if (capacity <= N) {
        if (mCapacity > N) {
          Element* block = mData;
          MoveElements(inlineSlots, block, mCount);
          ZPrivate::ListRealloc(block, 0);
        }
        mData = inlineSlots;
      } else if (mCapacity >= 1 && mCapacity <= N) {
        Element* block = static_cast<Element*>(ZPrivate::ListRealloc(nullptr, std::size_t(capacity) * sizeof(Element)));
        MoveElements(block, inlineSlots, mCount);
        mData = block;
      } else {
        Reallocate(capacity);
      }
    } else {
      if (capacity == 0) {
        ZPrivate::ListRealloc(mData, 0);
        mData = nullptr;
      } else {
        Reallocate(capacity);
      }
    }
    mCapacity = capacity;
  }

  void ShrinkToFit() {
    const int c = ZPrivate::ListFit(mCount, N);
    if (c != mCapacity) SetCapacity(c);
  }

  // The growth step before one more element.
  void Grow() {
    const int m = mCount < N ? mCount : ZPrivate::ListSmear(mCount);
    if (m >= mCapacity) SetCapacity(m + 1);
  }

  Element* mData;
  int32 mCapacity;
  int32 mCount;
  [[no_unique_address]] ZPrivate::ListInlineSlots<Element, N> mInline;

private:
  static int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

  bool Aliases(const void* p) const {
    const auto b = reinterpret_cast<std::uintptr_t>(mData);
    const auto q = reinterpret_cast<std::uintptr_t>(p);
    return mData && q >= b && q < b + std::size_t(mCount) * sizeof(Element);
  }

  void TakeStorage(ZListT& other) {
    if constexpr (N > 0) {
      if (other.mData == other.mInline.Get() && other.mData) {
        MoveElements(mInline.Get(), other.mData, other.mCount);
        mData = mInline.Get();
      } else {
        mData = other.mData;
      }
    } else {
      mData = other.mData;
    }
    mCapacity = other.mCapacity;
    mCount = other.mCount;
    other.mData = nullptr;
    other.mCapacity = 0;
    other.mCount = 0;
  }

  void Reallocate(int capacity) {
    mData = static_cast<Element*>(ZPrivate::ListRealloc(mData, std::size_t(capacity) * sizeof(Element)));
    ZPrivate::ListRelocated(mData, mCount);
  }

  static void MoveElements(Element* to, const Element* from, int n) {
    if (n <= 0 || to == from) return;
    std::memmove(static_cast<void*>(to), static_cast<const void*>(from), std::size_t(n) * sizeof(Element));
    ZPrivate::ListRelocated(to, n);
  }

  // Growth step, then the tail from the clamped index moves up one slot.
  int OpenGap(int index) {
    Grow();
    index = Clamp(index, 0, mCount);
    MoveElements(mData + index + 1, mData + index, mCount - index);
    return index;
  }

  template <class V>
  static void ConstructFrom(Element* slot, V&& value) {
    if constexpr (kind == ZItemType::Value) {
      new (slot) T(std::forward<V>(value));
    } else {
      new (slot) T();
      *slot = std::forward<V>(value);
    }
  }

  void DestroyRange(int first, int last) {
    if constexpr (kind == ZItemType::Object) {
      for (int i = first; i < last; ++i) mData[i].~T();
    } else if constexpr (kind == ZItemType::Owned) {
      for (int i = first; i < last; ++i) delete mData[i];
    } else {
      (void)first;
      (void)last;
    }
  }

  // Appends copies of other's elements into storage already large enough.
  void CopyElementsFrom(const ZListT& other) {
    for (int i = 0; i < other.mCount; ++i) {
      if constexpr (kind == ZItemType::Value || kind == ZItemType::Borrowed) {
        std::memcpy(static_cast<void*>(mData + i), static_cast<const void*>(other.mData + i), sizeof(Element));
      } else if constexpr (kind == ZItemType::Object) {
        new (mData + i) T(other.mData[i]);
      } else {
        mData[i] = new T(*other.mData[i]);
      }
      ++mCount;
    }
  }

  template <class Comparator>
  int SortedPosition(const T& value, Comparator& comparator) const {
    if (mCount >= 8) {
      if (comparator(Get(mCount - 1), value) <= 0) return mCount;
      auto atIndex = [&](int index, const T& v) { return comparator(Get(index), v); };
      return ZAlgorithms::BinarySearch<0>(0, mCount - 1, atIndex, value, 1);
    }
    for (int i = 0; i < mCount; ++i)
      if (comparator(Get(i), value) >= 0) return i;
    return mCount;
  }
};

// Plain values: the destructor frees the storage.
template <class T, int N>
class ZStaticList : public ZListT<T, ZItemType::Value, 1, N> {
  using Base = ZListT<T, ZItemType::Value, 1, N>;

public:
  using Base::Base;
  // Nothing when n equals the count; growing zero-fills the new elements;
  // shrinking resizes the storage to fit.
  void SetCountZeroIfChanged(int n) {
    if (n == this->mCount) return;
    if (n > this->mCount) {
      this->AllocateUp(n);
      std::memset(static_cast<void*>(this->mData + this->mCount), 0, std::size_t(n - this->mCount) * sizeof(T));
      this->mCount = n;
    } else {
      this->mCount = n < 0 ? 0 : n;
      this->ShrinkToFit();
    }
  }
};

// Constructed objects: the destructor destroys them.
template <class T, int N>
class ZStaticListC : public ZListT<T, ZItemType::Object, 0, N> {
public:
  using ZListT<T, ZItemType::Object, 0, N>::ZListT;
};

// Owned objects: the destructor deletes them.
template <class T, int N>
class ZList : public ZListT<T, ZItemType::Owned, 0, N> {
  using Base = ZListT<T, ZItemType::Owned, 0, N>;

public:
  using Base::Base;
  // Growing appends value-initialised objects (plain structures zeroed);
  // shrinking deletes the objects from n on, only when shrink is set.
  void SetCount(int n, char shrink) {
    if (n >= this->mCount) {
      while (this->mCount < n) this->Add(new T());
    } else if (shrink) {
      this->DeleteAllFrom(n, 0);
    }
  }
};

// Borrowed pointers: the destructor frees the storage only.
template <class T, int N>
class ZPointerList : public ZListT<T, ZItemType::Borrowed, 0, N> {
public:
  using ZListT<T, ZItemType::Borrowed, 0, N>::ZListT;
};
