#pragma once
// ZRefCountedObject<T>: a handle to a block {reference count, T} shared by
// its copies. Copying increments the count atomically, destruction
// decrements it and the handle that drops it to zero destroys the block, so
// handles may be copied and dropped on any thread. The pointer may be null
// (no record yet). MakeExclusive gives the handle a record of its own before
// a change: a default one when it has none, a copy when the record is
// shared. Changing a record is for one thread at a time. MakeExclusive
// allocates (std::bad_alloc, the handle unchanged).
#include <atomic>
#include <utility>

#include "core/ZTypes.h"

template <class T>
class ZRefCountedObject {
public:
  ZRefCountedObject() noexcept = default;
  ZRefCountedObject(const ZRefCountedObject& other) noexcept : mBlock(other.mBlock) {
    if (mBlock) mBlock->Count.fetch_add(1, std::memory_order_relaxed);
  }
  ZRefCountedObject(ZRefCountedObject&& other) noexcept : mBlock(std::exchange(other.mBlock, nullptr)) {}
  ZRefCountedObject& operator=(const ZRefCountedObject& other) noexcept {
    ZRefCountedObject copy(other);
    std::swap(mBlock, copy.mBlock);
    return *this;
  }
  ZRefCountedObject& operator=(ZRefCountedObject&& other) noexcept {
    ZRefCountedObject taken(std::move(other));
    std::swap(mBlock, taken.mBlock);
    return *this;
  }
  ~ZRefCountedObject() { Release(); }

  // The shared record, or null.
  const T* GetObject() const noexcept { return mBlock ? &mBlock->Data : nullptr; }
  // The record, made exclusive first.
  T& MakeExclusive() {
    if (!mBlock) {
      mBlock = new Block();
    } else if (mBlock->Count.load(std::memory_order_acquire) > 1) {
      Block* copy = new Block(mBlock->Data);
      Release();
      mBlock = copy;
    }
    return mBlock->Data;
  }
  // Drops the record (the handle becomes null).
  void Reset() noexcept { Release(); }
  // Handles sharing the record; 0 without one.
  int GetReferenceCount() const noexcept { return mBlock ? mBlock->Count.load(std::memory_order_relaxed) : 0; }

private:
  struct Block {
    Block() = default;
    explicit Block(const T& data) : Data(data) {}
    std::atomic<int32> Count{1};
    T Data;
  };
  void Release() noexcept {
    Block* block = std::exchange(mBlock, nullptr);
    if (block && block->Count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
  }

  Block* mBlock = nullptr;
};
