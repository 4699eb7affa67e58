#pragma once
// ZTagSet: up to N tagged references kept inside an object (controls,
// plug-ins), each under a 32-bit tag, usually a four-character code. An
// entry is a plain reference or an owned object, which the set deletes when
// the entry is replaced or removed and in its destructor. Lookups start at
// the entry the tag selects and probe onward cyclically.
//
// No locking: the owner guards the set. Nothing allocates or throws.
#include <cstring>

#include "core/ZTypes.h"

// A four-character code, first character in the high byte.
constexpr int32 ZFourCC(const char (&code)[5]) {
  return int32((uint32(uint8(code[0])) << 24) | (uint32(uint8(code[1])) << 16) | (uint32(uint8(code[2])) << 8) |
               uint32(uint8(code[3])));
}

template <int N>
class ZTagSet {
  static_assert(N > 0, "a tag set holds at least one entry");

public:
  static constexpr int32 FreeTag = -1;
  enum Kind : uint8 { PlainReference = 0, OwnedObject = 1 };

  ZTagSet() = default;
  ZTagSet(const ZTagSet&) = delete;
  ZTagSet& operator=(const ZTagSet&) = delete;
  ~ZTagSet() {
    for (Entry& e : mEntries) Free(e);
  }

  // Stores a plain reference under the tag (replacing what it held). False
  // when the set is full or the tag is the free mark.
  bool SetReference(int32 tag, void* reference) { return Put(tag, PlainReference, reference, nullptr); }
  // As SetReference, but a new entry takes the first free slot from start
  // on (cyclically) rather than from the slot the tag selects.
  bool SetReferenceFrom(int32 tag, void* reference, int start) {
    return Put(tag, PlainReference, reference, nullptr, start);
  }
  // Stores an object the set deletes. False (the object is deleted at
  // once) when the set is full or the tag is the free mark.
  template <class T>
  bool SetOwned(int32 tag, T* object) {
    if (Put(tag, OwnedObject, object, [](void* p) { delete static_cast<T*>(p); })) return true;
    delete object;
    return false;
  }
  // True when Set* would store under the tag (it is present or a slot is
  // free).
  bool CanPut(int32 tag) const {
    if (tag == FreeTag) return false;
    if (Find(tag) >= 0) return true;
    for (const Entry& e : mEntries)
      if (e.Tag == FreeTag) return true;
    return false;
  }
  // The reference or object under the tag, or null.
  void* Get(int32 tag) const {
    const int i = Find(tag);
    return i < 0 ? nullptr : mEntries[i].Target;
  }
  // Takes other's tags and targets, every entry as a plain reference: what
  // other owns stays other's. Own owned objects are deleted first.
  template <int M>
  void CopyReferencesFrom(const ZTagSet<M>& other) {
    for (Entry& e : mEntries) Free(e);
    for (const auto& e : other.mEntries)
      if (e.Tag != FreeTag) Put(e.Tag, PlainReference, e.Target, nullptr);
  }
  // Removes the entry (deleting an owned object); false when absent.
  bool Remove(int32 tag) {
    const int i = Find(tag);
    if (i < 0) return false;
    Free(mEntries[i]);
    return true;
  }

private:
  template <int>
  friend class ZTagSet;
  struct Entry {
    int32 Tag = FreeTag;
    Kind EntryKind = PlainReference;
    void* Target = nullptr;
    void (*Deleter)(void*) = nullptr;
  };

  static int Start(int32 tag) { return int(uint32(tag) % uint32(N)); }

  int Find(int32 tag) const {
    if (tag == FreeTag) return -1;
    for (int k = 0, i = Start(tag); k < N; ++k, i = (i + 1) % N)
      if (mEntries[i].Tag == tag) return i;
    return -1;
  }

  bool Put(int32 tag, Kind kind, void* reference, void (*deleter)(void*), int start = -1) {
    if (tag == FreeTag) return false;
    int slot = Find(tag);
    if (slot >= 0) {
      Free(mEntries[slot]);
    } else {
      const int first = start < 0 ? Start(tag) : start % N;
      for (int k = 0, i = first; k < N && slot < 0; ++k, i = (i + 1) % N)
        if (mEntries[i].Tag == FreeTag) slot = i;
      if (slot < 0) return false;
    }
    mEntries[slot] = Entry{tag, kind, reference, deleter};
    return true;
  }

  static void Free(Entry& e) {
    if (e.Tag != FreeTag && e.EntryKind == OwnedObject && e.Deleter) e.Deleter(e.Target);
    e = Entry();
  }

  Entry mEntries[N];
};
