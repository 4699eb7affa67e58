#pragma once
// ZHashSet: a fixed table of N slots (a power of two) keyed by a 32-bit
// key. T has a public uint32 Key, EmptyKey marks a free slot, and a
// default-constructed T is empty. A key starts at the slot its bytes XORed
// together select and probes onward, wrapping round; free slots do not end
// a search, so removing nothing ever breaks a chain and a missing key costs
// N probes.
//
// No locking: the owner guards the table. Nothing allocates or throws.
#include "core/ZTypes.h"

template <class T, int N>
class ZHashSet {
  static_assert(N > 0 && (N & (N - 1)) == 0, "the slot count is a power of two");

public:
  static constexpr uint32 EmptyKey = 0xFFFFFFFFu;

  ZHashSet() {
    for (T& slot : mSlots) slot.Key = EmptyKey;
  }

  static int StartSlot(uint32 key) { return int((key ^ (key >> 8) ^ (key >> 16) ^ (key >> 24)) & uint32(N - 1)); }

  // The slot holding key, or null.
  T* Find(uint32 key) {
    if (key == EmptyKey) return nullptr;
    for (int i = 0, s = StartSlot(key); i < N; ++i, s = (s + 1) & (N - 1))
      if (mSlots[s].Key == key) return &mSlots[s];
    return nullptr;
  }
  const T* Find(uint32 key) const { return const_cast<ZHashSet*>(this)->Find(key); }

  // Stores value under its key (replacing an entry of that key). False
  // when the table is full or the key is the free mark.
  bool Add(const T& value) {
    if (value.Key == EmptyKey) return false;
    if (T* existing = Find(value.Key)) {
      *existing = value;
      return true;
    }
    for (int i = 0, s = StartSlot(value.Key); i < N; ++i, s = (s + 1) & (N - 1))
      if (mSlots[s].Key == EmptyKey) {
        mSlots[s] = value;
        return true;
      }
    return false;
  }

  T& GetSlot(int index) { return mSlots[index]; }
  const T& GetSlot(int index) const { return mSlots[index]; }
  static constexpr int GetSlotCount() { return N; }

private:
  T mSlots[N];
};
