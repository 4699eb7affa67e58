#pragma once
// ZArrayQueue: a first-in first-out queue of samples over one list. Reserve
// is the set-up path (it allocates); Put, Get, Pop and Clear move samples
// only and allocate nothing while the reserved room suffices (a put beyond
// it grows the storage to a power of two; storage never shrinks). Single
// thread; nothing thrown but by a growth and by Get (too few samples).
#include <cstring>

#include "core/ZException.h"
#include "core/ZList.h"
#include "core/ZTypes.h"

template <class T>
class ZArrayQueue {
public:
  ZArrayQueue() = default;
  virtual ~ZArrayQueue() = default;

  int GetCount() const { return mCount; }
  // Room for count samples without allocating.
  void Reserve(int count) {
    if (mStorage.GetCount() < count) {
      Compact();
      mStorage.SetCountZeroIfChanged(count);
    }
  }
  // Empties the queue; the storage stays.
  void Clear() {
    mHead = 0;
    mCount = 0;
  }

  // Appends n samples; n copies of value.
  void Put(const T* values, int n) {
    if (n <= 0) return;
    std::memcpy(MakeRoom(n), values, size_t(n) * sizeof(T));
    mCount += n;
  }
  void Put(T value, int n) {
    if (n <= 0) return;
    T* at = MakeRoom(n);
    for (int i = 0; i < n; ++i) at[i] = value;
    mCount += n;
  }
  // Takes the n oldest samples into out; with fewer queued throws
  // ZException "Not enough data in the queue." and changes nothing.
  void Get(T* out, int n) {
    if (n > mCount) throw ZException("ZArrayQueue::Get", "Not enough data in the queue.");
    if (n > 0) Pop(out, n);
  }
  // Get without the check: n is at most the count.
  void Pop(T* out, int n) {
    std::memcpy(out, mStorage.GetData() + mHead, size_t(n) * sizeof(T));
    mHead += n;
    mCount -= n;
    if (mCount == 0) mHead = 0;
  }

private:
  // Room for n more samples at the end of the queue.
  T* MakeRoom(int n) {
    if (mHead + mCount + n > mStorage.GetCount()) {
      Compact();
      if (mCount + n > mStorage.GetCount()) mStorage.SetCountZeroIfChanged(mCount + n);
    }
    return mStorage.GetData() + mHead + mCount;
  }
  void Compact() {
    if (mHead == 0) return;
    std::memmove(mStorage.GetData(), mStorage.GetData() + mHead, size_t(mCount) * sizeof(T));
    mHead = 0;
  }

  ZStaticList<T, 0> mStorage;
  int32 mHead = 0;
  int32 mCount = 0;
};
