#pragma once
// ZMemoryPoolT: a fixed-type object pool for small objects that are created
// and destroyed in large numbers (buffer headers, XML items, attributes).
//
// Objects are carved from blocks of BlockSize bytes taken with new[]; a
// released object goes on a free list and is handed out again, last freed
// first. Blocks are never given back while the pool lives. The pool hands
// out raw, unzeroed memory; the caller constructs and destroys the object.
//
// Any thread may allocate and release: each call holds the pool's spin word
// for a few pointer operations (one atomic exchange when nobody else holds
// it) and spins, then yields, while another thread holds it; a new block
// comes from the heap. Allocation may throw std::bad_alloc. Callers that
// free many objects in a row give them back in batches (ReleaseChain), one
// hold per batch.
#include <cstddef>
#include <cstring>
#include <new>

#include "mach/sync.h"

template <class T, char Flag, int BlockSize>
class ZMemoryPoolT {
  // A block's first 8 bytes link it to the block before it; a freed
  // object's first 8 bytes link it to the object freed before it.
  static constexpr std::size_t ObjectSize = sizeof(T);
  static_assert(ObjectSize >= sizeof(void*), "a pooled object must hold a link");
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "pooled objects use the default alignment");
  static_assert(std::size_t(BlockSize) >= 9 * ObjectSize, "a block must hold at least one object");

public:
  ZMemoryPoolT() = default;
  // Frees every block; objects still alive then point into freed memory, so
  // the program's global pools are never destroyed.
  ~ZMemoryPoolT() {
    while (mBlocks) {
      char* previous = GetLink(mBlocks);
      delete[] mBlocks;
      mBlocks = previous;
    }
  }
  ZMemoryPoolT(const ZMemoryPoolT&) = delete;
  ZMemoryPoolT& operator=(const ZMemoryPoolT&) = delete;

  // Memory for one T.
  void* Alloc() {
    {
      Holder holder(mWord);
      if (mFree) {
        char* object = mFree;
        mFree = GetLink(object);
        return object;
      }
      if (mNext < mEnd) {
        char* object = mNext;
        mNext += ObjectSize;
        return object;
      }
    }
    // A new block is taken without holding the word; a thread that got
    // one meanwhile makes this one's remainder unused, never lost.
    char* block = new char[BlockSize];
    Holder holder(mWord);
    SetLink(block, mBlocks);
    mBlocks = block;
    // The first object sits eight object sizes into the block.
    char* object = block + 8 * ObjectSize;
    mNext = object + ObjectSize;
    mEnd = block + BlockSize - ObjectSize + 1;
    return object;
  }

  // At least one object under one hold: a freed one, or up to count fresh
  // ones, linked from the returned first to *last through their first
  // bytes (LinkOf), the last linked to null; *taken tells how many.
  void* AllocChain(int count, void** last, int* taken) {
    {
      Holder holder(mWord);
      char* first = nullptr;
      char* tail = nullptr;
      int n = 0;
      const auto append = [&](char* object) {
        if (tail)
          SetLink(tail, object);
        else
          first = object;
        tail = object;
        ++n;
      };
      if (mFree) {
        // A freed object alone: walking its list is a chain of dependent
        // cache misses. The next one is fetched while the caller works.
        char* object = mFree;
        mFree = GetLink(object);
        if (mFree) __builtin_prefetch(mFree, 1);
        SetLink(object, nullptr);
        *last = object;
        *taken = 1;
        return object;
      }
      // Fresh objects from the current block, in address order.
      for (; n < count && mNext < mEnd; mNext += ObjectSize) append(mNext);
      if (n > 0) {
        SetLink(tail, nullptr);
        *last = tail;
        *taken = n;
        return first;
      }
    }
    void* object = Alloc();
    SetLink(static_cast<char*>(object), nullptr);
    *last = object;
    *taken = 1;
    return object;
  }

  // Gives memory from Alloc back (null is ignored).
  void Release(void* object) {
    if (!object) return;
    Holder holder(mWord);
    SetLink(static_cast<char*>(object), mFree);
    mFree = static_cast<char*>(object);
  }

  // A chain of objects from Alloc, each linked to the next through its first
  // bytes (LinkForRelease) from first to last, given back under one hold.
  void ReleaseChain(void* first, void* last) {
    if (!first) return;
    Holder holder(mWord);
    SetLink(static_cast<char*>(last), mFree);
    mFree = static_cast<char*>(first);
  }
  // Links a released object (its memory no longer an object) to the next
  // one of a chain.
  static void LinkForRelease(void* object, void* next) { SetLink(static_cast<char*>(object), static_cast<char*>(next)); }
  static void* LinkOf(void* object) { return GetLink(static_cast<char*>(object)); }

private:
  // Holds the spin word: the uncontended case is one inline exchange.
  class Holder {
  public:
    explicit Holder(volatile OSSpinLock& word) : Word(&word) {
      if (__atomic_exchange_n(Word, 1, __ATOMIC_ACQUIRE) != 0) OSSpinLockLock(Word);
    }
    ~Holder() { __atomic_store_n(Word, 0, __ATOMIC_RELEASE); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

  private:
    volatile OSSpinLock* Word;
  };

  static char* GetLink(const char* p) {
    char* link;
    std::memcpy(&link, p, sizeof(link));
    return link;
  }
  static void SetLink(char* p, char* link) { std::memcpy(p, &link, sizeof(link)); }

  char* mBlocks = nullptr;
  char* mNext = nullptr;
  char* mEnd = nullptr;
  char* mFree = nullptr;
  volatile OSSpinLock mWord = OS_SPINLOCK_INIT;
};
