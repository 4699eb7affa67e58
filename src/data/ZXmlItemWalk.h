#pragma once
// A walk over an item's subtree in document order without recursion, for
// the document writers: trees of any depth (from damaged or hostile
// documents) cannot overflow the stack.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZXmlItem.h"

class ZMemoryStream;

#if defined(__SANITIZE_ADDRESS__)
#define ZXML_LOADED_BY_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZXML_LOADED_BY_NEW 1
#endif
#endif

namespace ZPrivate {

// What one load may build: items, attributes, names and values together,
// counted in bytes as they are made. The budget grows with the document's
// stored size (Scale bytes of tree per byte, from DefaultBytes up to
// MaxBytes, reached by documents of MaxInputBytes = 128 MiB), so a large
// real library loads, while a small compressed document of millions of
// tiny items still stops at DefaultBytes with "The document is too large."
// long before it exhausts the host's memory.
class ZLoadBudget {
public:
  // Far above any real preset library's tree, far below a host's memory,
  // and small enough that a load that crosses it ends within seconds.
  static constexpr int64 DefaultBytes = int64(256) << 20;
  static constexpr int64 Scale = 16;
  static constexpr int64 MaxBytes = int64(2) << 30;
  static constexpr int64 MaxInputBytes = MaxBytes / Scale;
  // The budget of loads that start from now on, whatever their size (tests
  // lower it; DefaultBytes scales again); returns the previous one. Not to
  // be changed while loads run.
  static int64 SetLimitForTesting(int64 bytes) {
    const int64 previous = Limit;
    Limit = bytes;
    return previous;
  }
  // The budget of a load from a document of inputBytes stored bytes (below
  // 0 when unknown).
  static int64 ForInput(int64 inputBytes) {
    if (Limit != DefaultBytes || inputBytes <= 0) return Limit;
    const int64 scaled = inputBytes >= MaxInputBytes ? MaxBytes : inputBytes * Scale;
    return scaled > Limit ? scaled : Limit;
  }

  void Spend(int64 bytes) {
    Left -= bytes;
    if (Left < 0) throw ZException("", "The document is too large.");
  }
  // Spends, false once the budget is gone (the caller then throws).
  bool TrySpend(int64 bytes) noexcept {
    Left -= bytes;
    return Left >= 0;
  }
  void SpendItem(const ZXmlItem& item) { Spend(int64(sizeof(ZXmlItem)) + 2 * int64(item.Name.GetLength())); }
  void SpendAttribute(const ZAttribute& attribute) { SpendAttribute(attribute, attribute.Value.GetHeldBytes()); }
  // The same, with the value's held bytes already known.
  void SpendAttribute(const ZAttribute& attribute, int64 held) {
    Spend(int64(sizeof(ZAttribute)) + 2 * int64(attribute.Name.GetString().GetLength()) + held);
  }

  // What a compressed document of any form may inflate to.
  static constexpr int64 DefaultInflatedBytes = int64(256) << 20;
  static int64 GetInflatedLimit() { return InflatedLimit; }
  // For tests, as SetLimitForTesting.
  static int64 SetInflatedLimitForTesting(int64 bytes) {
    const int64 previous = InflatedLimit;
    InflatedLimit = bytes;
    return previous;
  }

private:
  friend class ZLoadInput;
  static inline int64 Limit = DefaultBytes;
  static inline int64 InflatedLimit = DefaultInflatedBytes;
  // The stored size of the document the calling thread loads (ZLoadInput).
  static inline thread_local int64 InputBytes = -1;
  int64 Left = ForInput(InputBytes);
};

// Held by a load's entry: the stored bytes of the document from the
// stream's position (of compressed documents the compressed bytes), which
// the budgets of that load scale with. Only the outermost entry of a thread
// counts: an inner load of inflated data keeps the stored size. A stream
// without a size leaves the budget at its least.
class ZLoadInput {
public:
  explicit ZLoadInput(const ZStream& stream) : ZLoadInput(SizeLeft(stream)) {}
  explicit ZLoadInput(int64 bytes) : mOuter(ZLoadBudget::InputBytes < 0) {
    if (mOuter) ZLoadBudget::InputBytes = bytes > 0 ? bytes : 0;
  }
  ~ZLoadInput() {
    if (mOuter) ZLoadBudget::InputBytes = -1;
  }
  ZLoadInput(const ZLoadInput&) = delete;
  ZLoadInput& operator=(const ZLoadInput&) = delete;

private:
  static int64 SizeLeft(const ZStream& stream);
  bool mOuter;
};

// The memory block items and attributes are carved from (ZXmlItem.cpp).
struct ZObjectBlock;

// A thread's carving from its current block. Trivially destructible, so it
// outlives the thread's other objects; ZXmlItem.cpp hands the current block
// over when the thread ends.
struct ZBlockThreadState {
  ZObjectBlock* Block = nullptr;
  char* Next = nullptr;
  char* End = nullptr;
  // Objects carved from Block and not released, not yet in its count.
  int64 Carved = 0;
  // While a batch scope is open: releases of one block, given up together.
  int Depth = 0;
  ZObjectBlock* Releasing = nullptr;
  int64 Released = 0;
  bool Ended = false;
};

extern constinit thread_local ZBlockThreadState ZXmlBlockState;

// Retires the thread's current block and starts carving from another one.
// Throws std::bad_alloc.
void ZStartNewItemBlock();

// A new T (ZXmlItem or ZAttribute) for the document readers, made as new T
// makes it, with the common case of carving inlined: it runs once per
// object of every loaded document. Sanitizer builds take new itself, which
// marks the memory for the address checker.
template <class T, class... A>
[[gnu::always_inline]] inline T* ZNewLoaded(A&&... args) {
#if ZXML_LOADED_BY_NEW
  return new T(static_cast<A&&>(args)...);
#else
  ZBlockThreadState& state = ZXmlBlockState;
  if (std::size_t(state.End - state.Next) < sizeof(T)) [[unlikely]]
    ZStartNewItemBlock();
  void* memory = state.Next;
  state.Next += sizeof(T);
  ++state.Carved;
  // The room carved next is asked for ahead, to be written (a hint, as an
  // address: it may lie past the block, which never faults).
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(state.Next) + 1024), 1);
  try {
    return ::new (memory) T(static_cast<A&&>(args)...);
  } catch (...) {
    T::operator delete(memory, sizeof(T));
    throw;
  }
#endif
}

// Writes a carver's next and carved count back to state and starts a new
// block (ZStartNewItemBlock). Throws std::bad_alloc, state then written.
void ZRefillCarving(ZBlockThreadState& state, char* next, int64 carved);

// The carving of one load held in locals: the thread's state is read once,
// carving then costs a compare and an add, and the state is written back
// (Flush) at the end, before any new block and before anything carved may be
// destroyed. Objects it makes must not be destroyed before a Flush: a loader
// that may throw with carved objects it owns flushes before they go (the
// destructor flushes too, for objects the tree owns). Sanitizer builds take
// new. Loading thread only; New may throw std::bad_alloc (flushed).
class ZLoadCarver {
public:
  ZLoadCarver() noexcept
#if !ZXML_LOADED_BY_NEW
      : State(ZXmlBlockState),
        Next(State.Next),
        End(State.End)
#endif
  {
  }
  ~ZLoadCarver() { Flush(); }

  // How far ahead of the room carved next the memory is asked for: a large
  // binary load carves faster than the memory answers, so the hint must
  // come several object sizes ahead (measured best at 4 KiB; 1 KiB left a
  // tenth of a 20 MB load waiting).
  static constexpr std::uintptr_t PrefetchBytes = 4096;
  ZLoadCarver(const ZLoadCarver&) = delete;
  ZLoadCarver& operator=(const ZLoadCarver&) = delete;

  template <class T, class... A>
  [[gnu::always_inline]] T* New(A&&... args) {
#if ZXML_LOADED_BY_NEW
    return new T(static_cast<A&&>(args)...);
#else
    if (std::size_t(End - Next) < sizeof(T)) [[unlikely]] {
      // Static, so that the carver's fields never leave the registers.
      const int64 carved = Carved;
      Carved = 0;
      ZRefillCarving(State, Next, carved);
      Next = State.Next;
      End = State.End;
    }
    void* memory = Next;
    Next += sizeof(T);
    ++Carved;
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(Next) + PrefetchBytes), 1);
    try {
      return ::new (memory) T(static_cast<A&&>(args)...);
    } catch (...) {
      Flush();
      T::operator delete(memory, sizeof(T));
      throw;
    }
#endif
  }

  // The same without a new block: null when the current one is full (the
  // caller then takes New). T's constructor must not throw.
  template <class T, class... A>
  [[gnu::always_inline]] T* TryNew(A&&... args) noexcept {
#if ZXML_LOADED_BY_NEW
    try {
      return new T(static_cast<A&&>(args)...);
    } catch (...) {
      return nullptr;
    }
#else
    if (std::size_t(End - Next) < sizeof(T)) [[unlikely]]
      return nullptr;
    void* memory = Next;
    Next += sizeof(T);
    ++Carved;
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(Next) + PrefetchBytes), 1);
    return ::new (memory) T(static_cast<A&&>(args)...);
#endif
  }

  // Takes the thread's state again after others carved from it.
  void Reload() noexcept {
#if !ZXML_LOADED_BY_NEW
    Next = State.Next;
    End = State.End;
#endif
  }

  void Flush() noexcept {
#if !ZXML_LOADED_BY_NEW
    State.Next = Next;
    State.Carved += Carved;
    Carved = 0;
#endif
  }

private:
  template <class>
  friend class ZLoadCarverRun;
#if !ZXML_LOADED_BY_NEW
  ZBlockThreadState& State;
  char* Next;
  char* End;
  int64 Carved = 0;
#endif
};

// One run of objects of one type carved in a tight loop's own locals: the
// carver is not touched until Finish writes the run back into it, which
// must come before the carver is used, flushed or destroyed. No new block
// is ever started (TryNew as the carver's). Sanitizer builds take new.
template <class T>
class ZLoadCarverRun {
public:
  explicit ZLoadCarverRun(ZLoadCarver& carver) noexcept
      : Carver(carver)
#if !ZXML_LOADED_BY_NEW
        ,
        Next(carver.Next),
        End(carver.End)
#endif
  {
  }
  ZLoadCarverRun(const ZLoadCarverRun&) = delete;
  ZLoadCarverRun& operator=(const ZLoadCarverRun&) = delete;

  template <class... A>
  [[gnu::always_inline]] T* TryNew(A&&... args) noexcept {
#if ZXML_LOADED_BY_NEW
    T* const made = Carver.template TryNew<T>(static_cast<A&&>(args)...);
    if (made) ++Made;
    return made;
#else
    if (std::size_t(End - Next) < sizeof(T)) [[unlikely]]
      return nullptr;
    void* memory = Next;
    Next += sizeof(T);
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(Next) + ZLoadCarver::PrefetchBytes), 1);
    return ::new (memory) T(static_cast<A&&>(args)...);
#endif
  }

#if !ZXML_LOADED_BY_NEW
  // Where TryNew makes the next object: the run's objects lie one right
  // after another from here.
  T* GetNextPlace() const noexcept { return reinterpret_cast<T*>(Next); }
#endif

  // How many objects TryNew made: worked out from the room they took, so
  // that the loop counts nothing.
  int64 GetCount() const noexcept {
#if ZXML_LOADED_BY_NEW
    return Made;
#else
    return (Next - Carver.Next) / int64(sizeof(T));
#endif
  }

  // Hands the run back.
  void Finish() noexcept {
#if !ZXML_LOADED_BY_NEW
    Carver.Carved += GetCount();
    Carver.Next = Next;
#endif
  }

private:
  ZLoadCarver& Carver;
#if ZXML_LOADED_BY_NEW
  int64 Made = 0;
#else
  char* Next;
  char* End;
#endif
};

// While one is open on a thread, the items and attributes that thread
// destroys are given back to their memory blocks in runs, one count update
// per run of one block, not per object (all of them by the time the
// outermost scope closes). Scopes nest; each belongs to the thread that
// opened it.
class ZXmlPoolBatch {
public:
  ZXmlPoolBatch() noexcept;
  ~ZXmlPoolBatch();
  ZXmlPoolBatch(const ZXmlPoolBatch&) = delete;
  ZXmlPoolBatch& operator=(const ZXmlPoolBatch&) = delete;
};

// Text XML held in a memory stream is tokenised in place when the line
// reader would read it alike; off, every load takes the line reader (tests
// compare the two). Returns the previous setting. Not to be changed while
// loads run.
bool SetInPlaceXmlReadingForTesting(bool enabled);
// The setting above; compressed text is inflated whole only while it is on.
bool IsInPlaceXmlReading();

// Whether n bytes at a and b are equal; the document readers compare the
// short names they meet as two words that may overlap.
inline bool ZSameNameBytes(const uint8* a, const uint8* b, int64 n) {
  const auto word64 = [](const uint8* p) {
    uint64 w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  const auto word32 = [](const uint8* p) {
    uint32 w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n > 16) return std::memcmp(a, b, size_t(n)) == 0;
  if (n >= 8) return word64(a) == word64(b) && word64(a + n - 8) == word64(b + n - 8);
  if (n >= 4) return word32(a) == word32(b) && word32(a + n - 4) == word32(b + n - 4);
  for (int64 i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Replaces the file at path with the whole document: written to a
// temporary file in the same folder, flushed to the disk, then renamed over
// the target, so a failure never leaves a partial or empty file (the
// temporary is removed). Throws the file stream's errors or "Could not
// rename file \"{0}\" to \"{1}\".".
void ZReplaceFile(const ZStringT<60>& path, ZMemoryStream& document);

// Throws for a name the text reader could not give back: empty, holding a
// control character, a space, one of ! " / < = > or an unpaired surrogate,
// an item name starting with '?' or the attribute name "?". Every writer checks names alike so
// that a document is refused whatever its form.
template <int N>
void ZCheckXmlName(const ZStringT<N>& name, bool attribute) {
  const int length = name.GetLength();
  if (length == 0) throw ZException("", "XML entity cannot have empty name.");
  bool valid = attribute ? !(length == 1 && name[0] == u'?') : name[0] != u'?';
  for (int i = 0; i < length && valid; ++i) {
    const ZChar c = name[i];
    valid = c > 32 && c != u'!' && c != u'"' && c != u'/' && c != u'<' && c != u'=' && c != u'>';
    // A surrogate without its partner has no UTF-8 form.
    if (c >= 0xD800 && c <= 0xDBFF) {
      valid = i + 1 < length && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      valid = false;
    }
  }
  if (!valid) throw ZException("", ZStringFormatter("XML name '{0}' cannot be written.").arg(name.GetSubString(0, 64)).GetString());
}

// Both checks for one item: its name and its attributes' names.
inline void ZCheckXmlNames(const ZXmlItem& item) {
  ZCheckXmlName(item.Name, false);
  for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext()) ZCheckXmlName(a->Name.GetString(), true);
}

// Calls open(item, depth) before an item's children and close(item, depth)
// after them, depth 0 being start. The tree must not change meanwhile.
template <class Open, class Close>
void ZWalkXmlTree(const ZXmlItem& start, Open&& open, Close&& close) {
  const ZXmlItem* item = &start;
  int depth = 0;
  for (;;) {
    open(*item, depth);
    if (const ZXmlItem* child = item->GetChildren().GetFirst()) {
      item = child;
      ++depth;
      continue;
    }
    for (;;) {
      close(*item, depth);
      if (item == &start) return;
      if (const ZXmlItem* next = item->GetNext()) {
        item = next;
        break;
      }
      item = item->GetParent();
      --depth;
    }
  }
}

}  // namespace ZPrivate
