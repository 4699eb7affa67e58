#pragma once
// ZChainListT: an intrusive doubly linked chain. The element type T derives
// (publicly) from ZChainElementT<T>, which holds its previous and next links,
// so the chain itself never allocates. Small elements made by the million
// may derive from ZForwardChainElementT<T> instead: one link, a chain walked
// forwards only, whose Delete finds the element's predecessor by walking
// from the first (such chains offer neither MoveItem nor BubbleSort).
// Elements are made by the caller with new; the chain destroys them with
// delete, which element classes with a pool (attributes, XML items) route
// to that pool. The flag F tells pooled
// element types (0) from ordinary heap ones (1); the code is the same.
//
// ZTreeChainedT: a tree node whose children form such a chain, each child
// linked to its parent. Destroying a node destroys its subtree without
// recursion, so trees of any depth (damaged documents) cannot overflow the
// stack.
//
// Nothing here locks: a chain or tree is used by one thread at a time.
// Nothing throws except where an element's own code does.
#include <type_traits>

#include "core/ZTypes.h"

template <class T, char F>
class ZChainListT;
template <class T, char F>
class ZTreeChainedT;

// Tag of the element constructors that leave the links unset, for an
// element linked (both links written) right after it is made.
struct ZUnlinkedElement {};

template <class T>
class ZChainElementT {
public:
  T* GetPrevious() const { return mPrevious; }
  T* GetNext() const { return mNext; }

protected:
  ZChainElementT() : mPrevious(nullptr), mNext(nullptr) {}
  // The links are written when the element is linked, not twice.
  explicit ZChainElementT(ZUnlinkedElement) {}
  // A copy is a new, unlinked element; assignment leaves the links alone.
  ZChainElementT(const ZChainElementT&) : mPrevious(nullptr), mNext(nullptr) {}
  ZChainElementT& operator=(const ZChainElementT&) { return *this; }
  ~ZChainElementT() = default;

private:
  template <class, char>
  friend class ZChainListT;

  T* mPrevious;
  T* mNext;
};

// The one-link element of a chain walked forwards only: eight bytes fewer
// per element than ZChainElementT.
template <class T>
class ZForwardChainElementT {
public:
  T* GetNext() const { return mNext; }

protected:
  ZForwardChainElementT() : mNext(nullptr) {}
  explicit ZForwardChainElementT(ZUnlinkedElement) {}
  ZForwardChainElementT(const ZForwardChainElementT&) : mNext(nullptr) {}
  ZForwardChainElementT& operator=(const ZForwardChainElementT&) { return *this; }
  ~ZForwardChainElementT() = default;

private:
  template <class, char>
  friend class ZChainListT;

  T* mNext;
};

template <class T, char F>
class ZChainListT {
  // Asked only inside member functions: T is still incomplete where a tree
  // node holds the chain of its own type.
  static constexpr bool Backward() { return !std::is_base_of_v<ZForwardChainElementT<T>, T>; }

public:
  // A position in a chain of T, itself chainable (the level stack of a
  // recursive walk is a chain of these).
  struct Iterator : ZChainElementT<Iterator> {
    explicit Iterator(T* position = nullptr) : Position(position) {}
    T* Position;
  };

  ZChainListT() = default;
  // Appends a copy (new T(element)) of each element of other, in order.
  ZChainListT(const ZChainListT& other) { AppendCopies(other); }
  // Destroys this chain's elements first, then copies as above.
  ZChainListT& operator=(const ZChainListT& other) {
    if (this != &other) {
      Clear(0);
      AppendCopies(other);
    }
    return *this;
  }
  ~ZChainListT() { Clear(0); }

  T* GetFirst() const { return mFirst; }
  T* GetLast() const { return mLast; }
  int GetCount() const { return mCount; }
  bool IsEmpty() const { return mCount == 0; }

  // Appends an unlinked element; the chain owns it from now on.
  void AddLast(T* element) { LinkBefore(element, nullptr); }

  // Elements linked one after another as they are made, for a loop that
  // makes many in a row, then appended to a chain together (Append): each
  // link is written once. The elements belong to no chain until then.
  class Sequence {
  public:
    void Add(T* element) {
      SetPrevious(element, mLast);
      if (mLast)
        L(mLast).mNext = element;
      else
        mFirst = element;
      mLast = element;
    }

  private:
    friend class ZChainListT;
    T* mFirst = nullptr;
    T* mLast = nullptr;
  };

  // The same for elements made one right after another in memory, from
  // first on, in a chain walked forwards only: each is linked to the place
  // of the next as it comes (one store, no test, no wait for the one
  // before); Append cuts the last link.
  class AdjacentSequence {
  public:
    explicit AdjacentSequence(T* first) : mFirst(first) {}
    void Add(T* element) {
      static_assert(!Backward(), "adjacent elements are linked forwards only");
      L(element).mNext = element + 1;
    }

  private:
    friend class ZChainListT;
    T* mFirst;
  };

  // Moves the count elements of the sequence after this chain's last, in
  // order; the sequence becomes empty.
  void Append(Sequence& sequence, int count) {
    if (!sequence.mFirst) return;
    L(sequence.mLast).mNext = nullptr;
    SetPrevious(sequence.mFirst, mLast);
    if (mLast)
      L(mLast).mNext = sequence.mFirst;
    else
      mFirst = sequence.mFirst;
    mLast = sequence.mLast;
    mCount += count;
    sequence.mFirst = sequence.mLast = nullptr;
  }

  // The count elements added to the sequence, lying from its first on.
  void Append(AdjacentSequence& sequence, int count) {
    if (count <= 0) return;
    T* const last = sequence.mFirst + (count - 1);
    L(last).mNext = nullptr;
    if (mLast)
      L(mLast).mNext = sequence.mFirst;
    else
      mFirst = sequence.mFirst;
    mLast = last;
    mCount += count;
  }

  // Moves every element of other (another chain) after this chain's last,
  // in order; other becomes empty.
  void TakeAll(ZChainListT& other) {
    if (&other == this || !other.mFirst) return;
    if (mLast) {
      L(mLast).mNext = other.mFirst;
      SetPrevious(other.mFirst, mLast);
    } else {
      mFirst = other.mFirst;
    }
    mLast = other.mLast;
    mCount += other.mCount;
    other.mFirst = other.mLast = nullptr;
    other.mCount = 0;
  }

  // Unlinks the element (which must belong to this chain) and clears its
  // links; destroys it unless keep is set.
  void Delete(T& element, char keep) {
    Unlink(&element);
    if (!keep) delete &element;
  }

  // Empties the chain; with keep set the elements are only unlinked.
  void Clear(char keep) {
    T* element = mFirst;
    mFirst = mLast = nullptr;
    mCount = 0;
    while (element) {
      T* next = L(element).mNext;
      SetPrevious(element, nullptr);
      L(element).mNext = nullptr;
      if (!keep) delete element;
      element = next;
    }
  }

  // Empties the list and hands every element, in order, to destroy, which
  // ends it (their links are not reset first).
  template <class Destroy>
  void DestroyAll(Destroy&& destroy) {
    T* element = mFirst;
    mFirst = mLast = nullptr;
    mCount = 0;
    while (element) {
      T* next = L(element).mNext;
      destroy(element);
      element = next;
    }
  }

  // Moves the element at index from (clamped) to become the first element
  // when to < 1, the element before the one then at index to when to is
  // below the remaining count, else the last one.
  void MoveItem(int from, int to) {
    static_assert(Backward(), "a chain walked forwards only does not move its elements");
    if (from == to || mCount < 2) return;
    T* element = At(from < 0 ? 0 : (from >= mCount ? mCount - 1 : from));
    Unlink(element);
    if (to < 1)
      LinkBefore(element, mFirst);
    else if (to < mCount)
      LinkBefore(element, At(to));
    else
      LinkBefore(element, nullptr);
  }

  // Stable in-place sort by swapping neighbours; comparator.Compare(a, b) > 0
  // puts b before a. Forward and backward passes alternate while they swap.
  template <class Comparator>
  void BubbleSort(Comparator& comparator) {
    static_assert(Backward(), "a chain walked forwards only is not sorted");
    if (mCount < 2) return;
    for (;;) {
      bool swapped = false;
      for (T* e = L(mFirst).mNext; e; e = L(e).mNext) {
        T* previous = L(e).mPrevious;
        if (comparator.Compare(*previous, *e) > 0) {
          SwapWithNext(previous);  // e now stands before previous
          swapped = true;
          e = previous;
        }
      }
      if (!swapped) return;
      swapped = false;
      for (T* e = L(mLast).mPrevious; e; e = L(e).mPrevious) {
        T* next = L(e).mNext;
        if (comparator.Compare(*e, *next) > 0) {
          SwapWithNext(e);  // next now stands before e
          swapped = true;
          e = next;
        }
      }
      if (!swapped) return;
    }
  }

private:
  friend class ZTreeChainedT<T, F>;

  static auto& L(T* element) {
    if constexpr (Backward())
      return *static_cast<ZChainElementT<T>*>(element);
    else
      return *static_cast<ZForwardChainElementT<T>*>(element);
  }
  static void SetPrevious(T* element, T* previous) {
    if constexpr (Backward()) L(element).mPrevious = previous;
  }
  // The element before element (one of this chain), null for the first.
  T* PreviousOf(T* element) const {
    if constexpr (Backward()) {
      return L(element).mPrevious;
    } else {
      T* previous = nullptr;
      for (T* e = mFirst; e != element; e = L(e).mNext) previous = e;
      return previous;
    }
  }

  // Empties the chain without touching its elements: they died with it.
  void Forget() {
    mFirst = mLast = nullptr;
    mCount = 0;
  }

  T* At(int index) const {
    T* element = mFirst;
    while (index-- > 0) element = L(element).mNext;
    return element;
  }

  // Links element before before (at the end for null).
  void LinkBefore(T* element, T* before) {
    T* previous = before ? PreviousOf(before) : mLast;
    SetPrevious(element, previous);
    L(element).mNext = before;
    if (previous)
      L(previous).mNext = element;
    else
      mFirst = element;
    if (before)
      SetPrevious(before, element);
    else
      mLast = element;
    ++mCount;
  }

  void Unlink(T* element) {
    T* previous = PreviousOf(element);
    T* next = L(element).mNext;
    if (previous)
      L(previous).mNext = next;
    else
      mFirst = next;
    if (next)
      SetPrevious(next, previous);
    else
      mLast = previous;
    SetPrevious(element, nullptr);
    L(element).mNext = nullptr;
    --mCount;
  }

  // Exchanges a and the element after it.
  void SwapWithNext(T* a) {
    T* b = L(a).mNext;
    Unlink(b);
    LinkBefore(b, a);
  }

  void AppendCopies(const ZChainListT& other) {
    for (T* e = other.mFirst; e; e = L(e).mNext) AddLast(new T(*e));
  }

  T* mFirst = nullptr;
  T* mLast = nullptr;
  int32 mCount = 0;
};

template <class T, char F>
class ZTreeChainedT : public ZChainElementT<T> {
public:
  T* GetParent() const { return mParent; }
  // The children, in order. Elements added through the chain itself get no
  // parent link: add children with AddChild.
  ZChainListT<T, F>& GetChildren() { return mChildren; }
  const ZChainListT<T, F>& GetChildren() const { return mChildren; }

  // Appends an unlinked node as the last child.
  void AddChild(T* child) {
    child->mParent = Self();
    mChildren.AddLast(child);
  }

  // Unlinks this node from its parent and destroys it with its subtree. A
  // node without parent must live on the heap: it deletes itself.
  void Delete() {
    if (mParent)
      mParent->mChildren.Delete(*Self(), 0);
    else
      delete Self();
  }

  // Destroys every child with its subtree, deepest first, without recursion.
  // The whole subtree dies, so nothing in it is unlinked or recounted: a
  // node is destroyed after its children, its own chain forgotten, and each
  // node's destructor meets no children. A destroyed node's element
  // destructor must not reach its parent or siblings.
  void DeleteChildren() {
    EndChildren([](T* node) {
      if (node->mChildren.mFirst) node->mChildren.Forget();
      delete node;
    });
  }

protected:
  // Ends every child with its subtree, deepest first, without recursion:
  // end(node) gets each node once its children are gone, and ends it
  // without reading its links (they are read before). Nothing below this
  // node is written here, not even to forget a chain, as its memory is
  // about to go; this node's chain is left empty.
  template <class End>
  void EndChildren(End&& end) {
    T* node = mChildren.mFirst;
    if (!node) return;
    mChildren.Forget();
    while (T* child = node->mChildren.mFirst) node = child;
    for (;;) {
      T* next = node->GetNext();
      T* parent = node->mParent;
      end(node);
      if (next) {
        node = next;
        while (T* child = node->mChildren.mFirst) node = child;
      } else if (parent == Self()) {
        return;
      } else {
        node = parent;
      }
    }
  }

  ZTreeChainedT() : mParent(nullptr) {}
  // Links and parent left unset, for a node added with AddChild at once.
  explicit ZTreeChainedT(ZUnlinkedElement unlinked) : ZChainElementT<T>(unlinked) {}
  // A copy is a new root without children; assignment keeps links and
  // children.
  ZTreeChainedT(const ZTreeChainedT& other) : ZChainElementT<T>(other), mParent(nullptr) {}
  ZTreeChainedT& operator=(const ZTreeChainedT&) { return *this; }
  ~ZTreeChainedT() { DeleteChildren(); }

  void SetParent(T* parent) { mParent = parent; }

private:
  T* Self() { return static_cast<T*>(this); }

  T* mParent;
  ZChainListT<T, F> mChildren;
};
