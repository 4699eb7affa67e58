#pragma once
// ZArrayQueue: a first-in first-out queue of samples over one list. Reserve
// is the set-up path (it allocates); Push, Pop and Clear move samples only
// and allocate nothing while the reserved room suffices (a push beyond it
// grows the storage). Single thread; nothing thrown but by a growth.
#include <cstring>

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

  void Push(const T* values, int n) {
    if (n <= 0) return;
    if (mHead + mCount + n > mStorage.GetCount()) {
      Compact();
      if (mCount + n > mStorage.GetCount()) mStorage.SetCountZeroIfChanged(mCount + n);
    }
    std::memcpy(mStorage.GetData() + mHead + mCount, values, size_t(n) * sizeof(T));
    mCount += n;
  }
  void PushZeros(int n) {
    if (n <= 0) return;
    if (mHead + mCount + n > mStorage.GetCount()) {
      Compact();
      if (mCount + n > mStorage.GetCount()) mStorage.SetCountZeroIfChanged(mCount + n);
    }
    std::memset(static_cast<void*>(mStorage.GetData() + mHead + mCount), 0, size_t(n) * sizeof(T));
    mCount += n;
  }
  // Takes the n oldest samples (n at most the count) into out.
  void Pop(T* out, int n) {
    std::memcpy(out, mStorage.GetData() + mHead, size_t(n) * sizeof(T));
    mHead += n;
    mCount -= n;
    if (mCount == 0) mHead = 0;
  }

private:
  void Compact() {
    if (mHead == 0) return;
    std::memmove(mStorage.GetData(), mStorage.GetData() + mHead, size_t(mCount) * sizeof(T));
    mHead = 0;
  }

  ZStaticList<T, 0> mStorage;
  int32 mHead = 0;
  int32 mCount = 0;
};
