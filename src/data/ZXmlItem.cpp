#include "data/ZXmlItem.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ZException.h"
#include "core/ZKeywordFilter.h"
#include "core/ZRand.h"
#include "core/ZStringFormatter.h"
#include "data/ZStream.h"
#include "data/ZXmlItemWalk.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZXML_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZXML_POISONING 1
#endif
#endif
#if ZXML_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Freed objects and uncarved room are marked for the address checker, so a
// use after free is caught although the memory stays with its block.
inline void ZPoison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#if ZXML_POISONING
  ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
inline void ZUnpoison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) {
#if ZXML_POISONING
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

// The most bytes GetValue inflates into a stream.
constexpr long long MaxInflatedValue = (long long)(256) << 20;

// Item names and searched names have different capacities: compared where
// they lie, without a converted copy.
template <int A, int B>
bool SameName(const ZStringT<A>& a, const ZStringT<B>& b) {
  return a.template Compare<B>(b) == 0;
}

// Whether node is root or lies below it.
bool IsWithin(const ZXmlItem* node, const ZXmlItem* root) {
  // Climbs parent links, so the cost grows with the depth of node.
  for (; node; node = node->GetParent())
    if (node == root) return true;
  return false;
}

// The item after node in a pre-order walk of root's subtree, or null.
template <class Item>
Item* NextBelow(Item* node, const ZXmlItem* root) {
  if (Item* child = node->GetChildren().GetFirst()) return child;
  // With no child, the walk takes the next sibling of the nearest ancestor still below root; it
  // stops at root, so root's own siblings are never visited.
  for (; node != root; node = node->GetParent())
    if (Item* next = node->GetNext()) return next;
  return nullptr;
}

// A stream that writes into a fixed block of caller memory.
class ZRegionStream : public ZStream {
public:
  ZRegionStream(void* data, int64 size) : Data(static_cast<uint8*>(data)), Size(size) {}
  void Write(const void* data, int64 count) override {
    // Callers never ask for more than the block; anything beyond is cut.
    const int64 n = std::max<int64>(0, std::min(count, Size - Position));
    if (n > 0) std::memcpy(Data + Position, data, size_t(n));
    Position += n;
  }
  int64 GetPosition() const override { return Position; }

private:
  uint8* Data;
  int64 Size;
  int64 Position = 0;
};

using ZGlobalRand = ZRandT<ZRandBase, unsigned int>;
// Bit 16 of one random step serves as a coin flip.
constexpr uint64 Bit16 = uint64(1) << 16;

uint64 StepRandom() { return ZGlobalRand::Step(ZGlobalRand::Global); }

}  // namespace

// --- Memory ----------------------------------------------------------------------

namespace {

// Items and attributes live in blocks of BlockBytes, each aligned to its own
// size, so an object finds its block's header from its address alone. A
// thread carves the objects it makes from its current block in order, so a
// loaded document lies in a few blocks of its own and its neighbours sit
// side by side. A block counts its living objects and goes back to the heap
// with the last of them, whichever tree or thread that object ended in: an
// item moved to another document keeps its block alive, nothing else does.
// Blocks are large because the heap touches a page on either side of every
// aligned block it hands out.
constexpr std::size_t BlockBytes = std::size_t(1) << 18;
constexpr std::size_t HeaderBytes = 64;
// Added to the count while a thread still carves from the block, so that
// releases from other threads never bring it to zero meanwhile.
constexpr int64 CarvingBias = int64(1) << 40;

}  // namespace

struct ZPrivate::ZObjectBlock {
  std::atomic<int64> Live;
};

namespace {

using ZPrivate::ZObjectBlock;

ZObjectBlock* BlockOf(const void* object) {
  return reinterpret_cast<ZObjectBlock*>(reinterpret_cast<std::uintptr_t>(object) & ~std::uintptr_t(BlockBytes - 1));
}

// Empty blocks kept for the next carving: a load and destroy cycle would
// otherwise map and unmap a fresh block each time (the heap maps blocks this
// large on their own), and touch fresh pages. Slots are taken and filled by
// exchange, so no thread ever waits here. Trivially destructible, so threads
// that end after static teardown still find it.
constexpr int SpareBlockSlots = 32;
constinit std::atomic<void*> SpareBlocks[SpareBlockSlots] = {};

void* TakeSpareBlock() {
  for (std::atomic<void*>& slot : SpareBlocks)
    if (slot.load(std::memory_order_relaxed))
      if (void* block = slot.exchange(nullptr, std::memory_order_acquire)) return block;
  return nullptr;
}

void FreeBlock(ZObjectBlock* block) {
  block->~ZObjectBlock();
  ZPoison(block, BlockBytes);
  for (std::atomic<void*>& slot : SpareBlocks) {
    void* empty = nullptr;
    if (!slot.load(std::memory_order_relaxed) &&
        slot.compare_exchange_strong(empty, block, std::memory_order_release, std::memory_order_relaxed))
      return;
  }
  ZUnpoison(block, BlockBytes);
  std::free(block);
}

// Gives up count objects of a block.
void ReleaseFromBlock(ZObjectBlock* block, int64 count) {
  if (count > 0 && block->Live.fetch_sub(count, std::memory_order_acq_rel) == count) FreeBlock(block);
}

using ZPrivate::ZBlockThreadState;

}  // namespace

constinit thread_local ZBlockThreadState ZPrivate::ZXmlBlockState;

namespace {

ZBlockThreadState& BlockStateOfThread() { return ZPrivate::ZXmlBlockState; }

// Stops carving from the current block: its count becomes its living
// objects.
void RetireCurrentBlock() {
  ZBlockThreadState& state = BlockStateOfThread();
  if (!state.Block) return;
  ZObjectBlock* block = state.Block;
  const int64 carved = state.Carved;
  state.Block = nullptr;
  state.Next = state.End = nullptr;
  state.Carved = 0;
  if (block->Live.fetch_add(carved - CarvingBias, std::memory_order_acq_rel) + carved - CarvingBias == 0)
    FreeBlock(block);
}

struct ZBlockRetirer {
  bool Armed = false;
  ~ZBlockRetirer() {
    BlockStateOfThread().Ended = true;
    RetireCurrentBlock();
  }
};

thread_local ZBlockRetirer BlockRetirer;

}  // namespace

// Retires the current block and carves from a new one (a spare block when
// there is one).
void ZPrivate::ZStartNewItemBlock() {
  ZBlockThreadState& state = BlockStateOfThread();
  void* memory = TakeSpareBlock();
  if (memory)
    ZUnpoison(memory, HeaderBytes);
  else
    memory = std::aligned_alloc(BlockBytes, BlockBytes);
  if (!memory) throw std::bad_alloc();
  RetireCurrentBlock();
  state.Block = new (memory) ZObjectBlock{CarvingBias};
  state.Next = static_cast<char*>(memory) + HeaderBytes;
  state.End = static_cast<char*>(memory) + BlockBytes;
  ZPoison(state.Next, std::size_t(state.End - state.Next));
  // A thread that is ending makes no retirer again; its block stays with
  // the objects it carved.
  if (!state.Ended) BlockRetirer.Armed = true;
}

void ZPrivate::ZRefillCarving(ZBlockThreadState& state, char* next, int64 carved) {
  state.Next = next;
  state.Carved += carved;
  ZStartNewItemBlock();
}

namespace {

inline void* Carve(std::size_t size) {
  ZBlockThreadState& state = BlockStateOfThread();
  if (std::size_t(state.End - state.Next) < size) [[unlikely]]
    ZPrivate::ZStartNewItemBlock();
  char* object = state.Next;
  state.Next += size;
  ++state.Carved;
  ZUnpoison(object, size);
  return object;
}

void GiveBackReleased(ZBlockThreadState& state) {
  ReleaseFromBlock(state.Releasing, state.Released);
  state.Releasing = nullptr;
  state.Released = 0;
}

// Objects of exactly the block classes live in blocks; a derived class of
// another size comes from the heap.
template <class T>
void* AllocateObject(std::size_t size) {
  if (size != sizeof(T)) return ::operator new(size);
  return Carve(size);
}

template <class T>
[[gnu::always_inline]] inline void ReleaseObject(void* object, std::size_t size) {
  if (!object) return;
  if (size != sizeof(T)) {
    ::operator delete(object);
    return;
  }
  ZPoison(object, size);
  ZBlockThreadState& state = BlockStateOfThread();
  ZObjectBlock* block = BlockOf(object);
  if (block == state.Block) {
    // The last object carved is handed out again next.
    if (static_cast<char*>(object) + size == state.Next) state.Next = static_cast<char*>(object);
    // A block emptied while still carved from starts over: a document
    // loaded and dropped again and again reuses the same memory.
    if (--state.Carved == 0 && block->Live.load(std::memory_order_acquire) == CarvingBias)
      state.Next = reinterpret_cast<char*>(block) + HeaderBytes;
    return;
  }
  if (state.Depth > 0) {
    if (block != state.Releasing) {
      GiveBackReleased(state);
      state.Releasing = block;
    }
    ++state.Released;
    return;
  }
  ReleaseFromBlock(block, 1);
}

}  // namespace

ZPrivate::ZXmlPoolBatch::ZXmlPoolBatch() noexcept { ++BlockStateOfThread().Depth; }

ZPrivate::ZXmlPoolBatch::~ZXmlPoolBatch() {
  ZBlockThreadState& state = BlockStateOfThread();
  if (--state.Depth == 0) GiveBackReleased(state);
}

namespace {

// Gives back the objects of a dying tree in runs of one block: one count
// update per run, the run kept in registers rather than in the thread's
// state. A block's count only falls by objects already ended, so the
// memory of those not yet ended stays while the walk reads it.
class ZRunRelease {
public:
  ZRunRelease() = default;
  ZRunRelease(const ZRunRelease&) = delete;
  ZRunRelease& operator=(const ZRunRelease&) = delete;
  ~ZRunRelease() { Flush(); }

  template <class T>
  [[gnu::always_inline]] void Release(T* object) {
    ZPoison(object, sizeof(T));
    ZObjectBlock* block = BlockOf(object);
    if (block != mBlock) [[unlikely]] {
      Flush();
      mBlock = block;
    }
    ++mCount;
  }

private:
  void Flush() {
    if (!mCount) return;
    ZBlockThreadState& state = BlockStateOfThread();
    if (mBlock == state.Block) {
      // The block still carved from starts over once emptied, as
      // ReleaseObject has it.
      state.Carved -= mCount;
      if (state.Carved == 0 && mBlock->Live.load(std::memory_order_acquire) == CarvingBias)
        state.Next = reinterpret_cast<char*>(mBlock) + HeaderBytes;
    } else {
      ReleaseFromBlock(mBlock, mCount);
    }
    mCount = 0;
  }

  ZObjectBlock* mBlock = nullptr;
  int64 mCount = 0;
};

// How far ahead of the object being ended the walk asks for memory: a
// loaded tree lies in its blocks in the order it is ended, and a line asked
// for this far ahead comes from main memory in time (half as far was
// slower, twice as far no faster).
constexpr std::size_t DropAhead = 4096;

// Asks for as many lines as the object takes, DropAhead bytes after it: a
// walk through objects that lie in order then asks for every line ahead
// once (a single line per object left the tail of each item to be read
// from main memory on the spot).
template <class T>
[[gnu::always_inline]] inline void AskAhead(const T* object) {
  const char* ahead = reinterpret_cast<const char*>(object) + DropAhead;
  for (std::size_t line = 0; line < sizeof(T); line += 64) __builtin_prefetch(ahead + line);
}

// The attribute after one whose link is next: the one lying right after it
// when the link says so (a loaded item's attributes lie in order), so that
// the walk goes on from an address known without waiting for the link's
// load and the chain's loads overlap; a wrong guess costs one branch. The
// link is compared in assembly: a compiler that knew the two equal would go
// on from the loaded one again.
[[gnu::always_inline]] inline ZAttribute* FollowingAttribute(ZAttribute* attribute, ZAttribute* next) {
#if defined(__x86_64__)
  ZAttribute* const adjacent = attribute + 1;
  asm goto("cmp %0, %1\n\tjne %l[apart]" : : "r"(next), "r"(adjacent) : "cc" : apart);
  return adjacent;
apart:
#else
  (void)attribute;
#endif
  return next;
}

// Ends an attribute whose chain dies with it: its texts and value let go,
// its links neither read nor written.
[[gnu::always_inline]] inline void EndAttribute(ZAttribute* attribute, ZRunRelease& release) {
  attribute->~ZAttribute();
  release.Release(attribute);
}

// The values' long heap texts lie apart from their items: each block is
// asked for when its item ends and let go Ahead such texts later, when its
// header (the reference count, the allocator's size) and the allocator's
// header of the block after it have come in. Out of the walk's loop, which
// items without such a text go through as before (holding short texts back
// as well made the benchmark document's drop slower).
class ZPendingTexts {
public:
  ~ZPendingTexts() {
    for (ZChar* text : Texts)
      if (text) ZPrivate::ZStringHeap::Release(text);
  }

  // Takes over one reference to a heap text of length units.
  [[gnu::noinline]] void Take(ZChar* text, int length) noexcept {
    if (length < LongText) {
      ZPrivate::ZStringHeap::Release(text);
      return;
    }
    // A block is mostly of the size made for its text; a wrong guess costs
    // a line.
    const char* const at = reinterpret_cast<const char*>(text);
    __builtin_prefetch(at - 16);
    __builtin_prefetch(at + ZPrivate::ZStringHeap::BlockSizeFor(length));
    if (ZChar* const due = std::exchange(Texts[Slot], text)) ZPrivate::ZStringHeap::Release(due);
    Slot = (Slot + 1) % Ahead;
  }

private:
  static constexpr unsigned Ahead = 8;
  static constexpr int LongText = 60;
  ZChar* Texts[Ahead] = {};
  unsigned Slot = 0;
};

}  // namespace

// A million attributes in a large document: nothing but the one link, the
// name and the value.
static_assert(sizeof(ZAttribute) == sizeof(void*) + sizeof(ZStringAndHashT<12>) + sizeof(ZVariant));

void* ZAttribute::operator new(std::size_t size) { return AllocateObject<ZAttribute>(size); }

void ZAttribute::operator delete(void* object, std::size_t size) { ReleaseObject<ZAttribute>(object, size); }

void* ZXmlItem::operator new(std::size_t size) { return AllocateObject<ZXmlItem>(size); }

void ZXmlItem::operator delete(void* object, std::size_t size) { ReleaseObject<ZXmlItem>(object, size); }

// --- Whole items ---------------------------------------------------------------

ZXmlItem::ZXmlItem(const ZXmlItem& other) : ZTreeChainedT(other) {
  // The copy is a root: DuplicateHierarchy gets a null parent.
  CopyNode(other);
  DuplicateHierarchy(other, nullptr);
}

ZXmlItem::~ZXmlItem() { EndContents(true); }

void ZXmlItem::EndContents(bool attributes) {
  ZRunRelease release;
  const auto endAttribute = [&release](ZAttribute* attribute) {
    AskAhead(attribute);
    EndAttribute(attribute, release);
  };
  ZPendingTexts pending;
  // The nodes below die whole: their own destructors would only forget
  // chains (writing memory that is about to go), so each ends its name,
  // value and attributes here and its memory goes back without them.
  EndChildren([&](ZXmlItem* node) {
    for (ZAttribute* attribute = node->mAttributes.GetFirst(); attribute;) {
      ZAttribute* next = attribute->GetNext();
      endAttribute(attribute);
      attribute = FollowingAttribute(attribute, next);
    }
    AskAhead(node);
    node->Name.~ZStringT();
    int length = 0;
    if (ZChar* const text = node->Value.EndKeepingTextBlock(length)) pending.Take(text, length);
    release.Release(node);
  });
  if (attributes) mAttributes.DestroyAll(endAttribute);
}

void ZXmlItem::CopyNode(const ZXmlItem& source) {
  Name = source.Name;
  Value = source.Value;
  mAttributes = source.mAttributes;
}

void ZXmlItem::Clear() {
  Value.Clear();
  EndContents(true);
  mAttributeCache = nullptr;
  mSubItemCache = nullptr;
  mFlags &= uint8(~3);
}

ZXmlItem& ZXmlItem::operator=(const ZXmlItem& other) {
  if (&other == this) return *this;
  // Assigning a parent to its own child, for example, would delete the source during Clear.
  if (IsWithin(&other, this) || IsWithin(this, &other)) {
    // Copying would read what it writes: go through a separate copy.
    const ZXmlItem copy(other);
    return *this = copy;
  }
  Clear();
  CopyNode(other);
  // The current parent is passed on, so the item keeps its place in its tree.
  DuplicateHierarchy(other, GetParent());
  return *this;
}

ZXmlItem& ZXmlItem::operator+=(const ZXmlItem& other) {
  if (IsWithin(&other, this) || IsWithin(this, &other)) {
    const ZXmlItem copy(other);
    return *this += copy;
  }
  // Attributes merge by name, with existing ones overwritten in place; the source's children are
  // appended after this item's own.
  for (const ZAttribute* a = other.mAttributes.GetFirst(); a; a = a->GetNext()) SetAttribute(a->Name, a->Value);
  DuplicateHierarchy(other, GetParent());
  return *this;
}

void ZXmlItem::DuplicateHierarchy(const ZXmlItem& source, ZXmlItem* parent) {
  // A source inside this would receive the new children while being walked.
  if (IsWithin(&source, this)) {
    const ZXmlItem copy(source);
    DuplicateHierarchy(copy, parent);
    return;
  }
  SetParent(parent);
  // Pre-order over source; target is always the copy of s's parent.
  const ZXmlItem* s = source.GetChildren().GetFirst();
  ZXmlItem* target = this;
  while (s) {
    ZXmlItem* copy = new ZXmlItem;
    target->AddChild(copy);
    copy->CopyNode(*s);
    if (const ZXmlItem* child = s->GetChildren().GetFirst()) {
      target = copy;
      s = child;
      continue;
    }
    for (;;) {
      if (const ZXmlItem* next = s->GetNext()) {
        s = next;
        break;
      }
      // Each step up in the source moves target up one level as well, keeping target the copy of
      // s's parent.
      s = s->GetParent();
      if (s == &source) {
        s = nullptr;
        break;
      }
      target = target->GetParent();
    }
  }
}

void ZXmlItem::Delete() {
  // A root may live anywhere (on the stack, inside another object): it is
  // never destroyed from here.
  if (ZXmlItem* parent = GetParent()) parent->DeleteSubItem(*this);
}

void ZXmlItem::DeleteSubItem(ZXmlItem& child) {
  // The cache is cleared when it points at child or anything below it, so GetSubItem cannot return
  // a deleted item.
  if (mSubItemCache && IsWithin(mSubItemCache, &child)) mSubItemCache = nullptr;
  GetChildren().Delete(child, 0);
}

namespace {

// One node against another, without their children.
int CompareNode(const ZXmlItem& a, const ZXmlItem& b) {
  if (a.GetAttributes().GetCount() != b.GetAttributes().GetCount() ||
      a.GetChildren().GetCount() != b.GetChildren().GetCount())
    return 1;
  if (const int order = a.Name.Compare<12>(b.Name)) return order;
  if (const int order = a.Value.Compare(b.Value)) return order;
  for (const ZAttribute* attribute = a.GetAttributes().GetFirst(); attribute; attribute = attribute->GetNext()) {
    if (!b.HasAttribute(attribute->Name)) return 1;
    if (const int order = attribute->Value.Compare(b.GetAttribute())) return order;
  }
  return 0;
}

}  // namespace

int ZXmlItem::CompareTheEntireXML(const ZXmlItem& other) const {
  // Both trees in step, pre-order: equal child counts keep them aligned.
  const ZXmlItem* a = this;
  const ZXmlItem* b = &other;
  for (;;) {
    if (const int order = CompareNode(*a, *b)) return order;
    if (a->GetChildren().GetFirst()) {
      a = a->GetChildren().GetFirst();
      b = b->GetChildren().GetFirst();
      continue;
    }
    for (;;) {
      // Climbing back to this means every node has been compared; a childless this ends here at
      // once.
      if (a == this) return 0;
      if (a->GetNext()) {
        a = a->GetNext();
        b = b->GetNext();
        break;
      }
      a = a->GetParent();
      b = b->GetParent();
    }
  }
}

void ZXmlItem::RandomMerge(ZXmlItem& other, char recursive) {
  // Overlapping trees would lose items while being walked, so the merge works from a copy.
  if (&other == this || IsWithin(&other, this) || IsWithin(this, &other)) {
    ZXmlItem copy(other);
    RandomMerge(copy, recursive);
    return;
  }
  // The nested merges run on an explicit stack. A frame with a match is
  // waiting for the merge of its child with that match.
  struct Frame {
    ZXmlItem* Self;
    ZXmlItem* Other;
    ZXmlItem* Child;
    ZXmlItem* Match;
  };
  std::vector<Frame> frames;
  auto begin = [&frames](ZXmlItem* self, ZXmlItem* from) {
    // Takes the other's value with an even chance.
    if (StepRandom() & Bit16) self->Value = from->Value;
    frames.push_back({self, from, self->GetChildren().GetFirst(), nullptr});
  };
  auto finish = [](ZXmlItem* self, ZXmlItem* from) {
    // The children still left in from are copied (node only, without their own children) with an
    // even chance each; each attribute is set with a one-in-three chance.
    for (const ZXmlItem* left = from->GetChildren().GetFirst(); left; left = left->GetNext()) {
      if (!(StepRandom() & Bit16)) continue;
      std::unique_ptr<ZXmlItem> copy(new ZXmlItem);
      copy->CopyNode(*left);
      self->AddChild(copy.release());
    }
    for (const ZAttribute* a = from->mAttributes.GetFirst(); a; a = a->GetNext())
      if (uint32(StepRandom() >> 16) % 3 == 0) self->SetAttribute(a->Name, a->Value);
  };

  begin(this, &other);
  while (!frames.empty()) {
    // f is a reference into the vector, so it dangles once begin pushes a frame; every path that
    // pushes continues at once.
    Frame& f = frames.back();
    if (f.Match) {
      f.Other->DeleteSubItem(*f.Match);
      f.Match = nullptr;
      f.Child = f.Child->GetNext();
      continue;
    }
    if (!f.Child) {
      finish(f.Self, f.Other);
      frames.pop_back();
      continue;
    }
    ZXmlItem* child = f.Child;
    const bool twin = child->GetNext() && SameName(child->GetNext()->Name, child->Name);
    ZXmlItem* match = f.Other->FindSubItem(child->Name);
    if (!match) {
      f.Child = child->GetNext();
      continue;
    }
    // choice is 0 to 7: 1 copies match over child; 2 with a twin deletes child or appends a copy
    // of match; any other nonzero choice with recursive merges child with match; all remaining
    // cases just remove match.
    const int choice = int((StepRandom() >> 16) & 7);
    ZXmlItem* next = nullptr;
    bool deleted = false;
    if (choice == 1) {
      *child = *match;
    } else if (choice == 2 && twin) {
      if (StepRandom() & Bit16) {
        next = child->GetNext();
        f.Self->DeleteSubItem(*child);
        deleted = true;
      } else {
        f.Self->AddChild(new ZXmlItem(*match));  // visited later by this walk
      }
    } else if (choice != 0 && recursive) {
      f.Match = match;
      begin(child, match);  // f is not used after this
      continue;
    }
    // Removing match lets the next child of the same name find the next candidate, and leaves
    // finish only unmatched children to copy.
    f.Other->DeleteSubItem(*match);
    f.Child = deleted ? next : child->GetNext();
  }
}

// --- Attributes --------------------------------------------------------------------

ZAttribute* ZXmlItem::FindAttribute(const ZStringAndHashT<24>& name) const {
  for (ZAttribute* a = mAttributes.GetFirst(); a; a = a->GetNext())
    if (a->Name.Compare(name) == 0) return a;
  return nullptr;
}

void ZXmlItem::SetAttribute(const ZStringAndHashT<24>& name, const ZVariant& value) {
  // An existing attribute keeps its position; a new one is appended last.
  if (ZAttribute* a = FindAttribute(name))
    a->Value = value;
  else
    mAttributes.AddLast(new ZAttribute(name, value));
}

bool ZXmlItem::HasAttribute(const ZStringAndHashT<24>& name) const {
  // The cache is overwritten even by a miss, so a later GetAttribute throws instead of returning
  // an older hit.
  mAttributeCache = FindAttribute(name);
  return mAttributeCache != nullptr;
}

const ZVariant& ZXmlItem::GetAttribute() const {
  if (!mAttributeCache)
    throw ZException("", "There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.");
  return mAttributeCache->Value;
}

ZStringT<60> ZXmlItem::GetAttribute(const ZStringAndHashT<24>& name, const ZStringT<60>& defaultText) const {
  const ZAttribute* a = FindAttribute(name);
  return a ? a->Value.GetString() : defaultText;
}

const ZVariant& ZXmlItem::GetExistingAttribute(const ZStringAndHashT<24>& name) const {
  const ZAttribute* a = FindAttribute(name);
  if (!a)
    throw ZException("", ZStringFormatter("Could not find required attribute ({0}).").arg(name.GetString()));
  return a->Value;
}

void ZXmlItem::DeleteAttribute(const ZStringAndHashT<24>& name) {
  ZAttribute* a = FindAttribute(name);
  if (!a) return;
  // A cache pointing at the deleted attribute is cleared.
  if (mAttributeCache == a) mAttributeCache = nullptr;
  mAttributes.Delete(*a, 0);
}

// --- Values ----------------------------------------------------------------------

void ZXmlItem::SetValue(const void* data, long long size, char compress) { Value.SetBuffer(data, size, compress); }

void ZXmlItem::GetValue(ZStream& output, char decompress) const {
  if (Value.IsEmpty()) return;
  // Inflated data is bounded: a small damaged or hostile value could
  // otherwise expand without limit.
  const bool inflates = Value.GetKind() == ZVariant::KindBuffer ? Value.IsCompressed() : decompress != 0;
  // One byte beyond the limit is requested, so a got of MaxInflatedValue + 1 shows that the limit
  // was exceeded.
  const long long got = Value.GetBuffer(output, decompress, 1, inflates ? MaxInflatedValue + 1 : INT64_MAX);
  if (inflates && got > MaxInflatedValue) throw ZException("", "The value is too large.");
  try {
    // Rewinds output so that the caller reads the value from its start.
    output.Seek(0, ZStream::Begin);
  } catch (const ZException&) {
    // Streams that cannot go back are left where they are.
  }
}

int ZXmlItem::GetValue(void* destination, int size, char decompress, int mode) const {
  if (size < 0) size = 0;
  uint8* bytes = static_cast<uint8*>(destination);
  if (Value.IsEmpty()) {
    // mode 0 throws on a short value, 1 leaves the rest untouched, any other mode zero-fills it;
    // an empty value never throws.
    if (size > 0 && mode != 0) std::memset(bytes, 0, size_t(size));
    return 0;
  }
  ZRegionStream region(destination, size);
  // With size 8, a 5-byte value and mode 2, bytes 5 to 7 are zeroed and 5 is returned.
  const int count = int(Value.GetBuffer(region, decompress, 1, size));
  if (count < size) {
    if (mode == 0) throw ZException("", "Value doesn't have correct format.");
    if (mode != 1) std::memset(bytes + count, 0, size_t(size - count));
  }
  return count;
}

// --- Sub-items -------------------------------------------------------------------

ZXmlItem* ZXmlItem::FindSubItem(const ZStringT<60>& name) const {
  for (ZXmlItem* child = GetChildren().GetFirst(); child; child = child->GetNext())
    if (SameName(child->Name, name)) return child;
  return nullptr;
}

bool ZXmlItem::HasSubItem(const ZStringT<60>& name) const {
  // Also caches a miss as null.
  mSubItemCache = FindSubItem(name);
  return mSubItemCache != nullptr;
}

bool ZXmlItem::HasSubItemRecursive(const ZStringT<60>& name) const {
  // Each child that does not match is searched below; a child whose search
  // ends without a hit caches null, as its own recursive search would.
  ZXmlItem* found = nullptr;
  ZXmlItem* node = GetChildren().GetFirst();
  while (node) {
    if (SameName(node->Name, name)) {
      found = node;
      break;
    }
    if (ZXmlItem* child = node->GetChildren().GetFirst()) {
      node = child;
      continue;
    }
    // A leaf that does not match has nothing below it, so it caches null.
    node->mSubItemCache = nullptr;
    for (;;) {
      if (ZXmlItem* next = node->GetNext()) {
        node = next;
        break;
      }
      node = node->GetParent();
      if (node == this) {
        node = nullptr;
        break;
      }
      // The walk leaves this ancestor only after searching its whole subtree, so it caches null.
      node->mSubItemCache = nullptr;
    }
  }
  if (found)
    for (ZXmlItem* p = found->GetParent(); p != this; p = p->GetParent()) p->mSubItemCache = found;
  mSubItemCache = found;
  return found != nullptr;
}

ZXmlItem& ZXmlItem::GetSubItem() const {
  if (!mSubItemCache)
    throw ZException("", "There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.");
  return *mSubItemCache;
}

ZXmlItem& ZXmlItem::GetSubItem(const ZStringT<60>& name) {
  if (ZXmlItem* child = FindSubItem(name)) return *child;
  // A missing child is created with that name and appended last.
  ZXmlItem* child = new ZXmlItem(name);
  AddChild(child);
  return *child;
}

ZXmlItem* ZXmlItem::GetExistingSubItem(const ZStringT<60>& name) const { return FindSubItem(name); }

ZXmlItem& ZXmlItem::GetExistingSubItemOrException(const ZStringT<60>& name) const {
  ZXmlItem* child = FindSubItem(name);
  if (!child) throw ZException("", ZStringFormatter("Could not find required subitem ({0}).").arg(name));
  return *child;
}

ZXmlItem* ZXmlItem::GetExistingSubItem(const ZStringT<60>& name, const ZStringT<60>& attributeName,
                                       const ZVariant& value) const {
  const ZStringAndHashT<24> key(attributeName);
  for (ZXmlItem* child = GetChildren().GetFirst(); child; child = child->GetNext())
    if (SameName(child->Name, name) && child->HasAttribute(key) && child->GetAttribute().Compare(value) == 0)
      return child;
  return nullptr;
}

ZXmlItem& ZXmlItem::GetSubItem(const ZStringT<60>& name, const ZStringT<60>& attributeName,
                               const ZVariant& value) {
  if (ZXmlItem* child = GetExistingSubItem(name, attributeName, value)) return *child;
  // The unique_ptr frees the new item if SetAttribute throws; ownership passes to the tree only
  // after AddChild.
  std::unique_ptr<ZXmlItem> child(new ZXmlItem(name));
  child->SetAttribute(attributeName, value);
  AddChild(child.get());
  return *child.release();
}

ZXmlItem* ZXmlItem::GetExistingSubItemWithValue(const ZStringT<60>& name, const ZStringT<60>& text) const {
  // Wrapping text as a variant lets Compare match a value of any kind through its text form.
  const ZVariant value(text);
  for (ZXmlItem* child = GetChildren().GetFirst(); child; child = child->GetNext())
    if (SameName(child->Name, name) && child->Value.Compare(value) == 0) return child;
  return nullptr;
}

void ZXmlItem::DeleteAllSubItems() {
  mSubItemCache = nullptr;
  EndContents(false);
}

void ZXmlItem::DeleteSubItems(const ZStringT<60>& name) {
  for (ZXmlItem* child = GetChildren().GetFirst(); child;) {
    // The next sibling is read before the deletion frees child.
    ZXmlItem* next = child->GetNext();
    if (SameName(child->Name, name)) DeleteSubItem(*child);
    child = next;
  }
}

int ZXmlItem::GetSubItemCountRecursive(const ZStringT<60>& name) const {
  int count = 0;
  for (const ZXmlItem* node = NextBelow(this, this); node; node = NextBelow(node, this))
    if (SameName(node->Name, name)) ++count;
  return count;
}

int ZXmlItem::GetSubItemCountRecursiveSearch(const ZStringT<60>& name, const ZStringT<60>& firstAttribute,
                                             const ZStringT<60>& secondAttribute, ZKeywordFilter& filter) const {
  const ZStringAndHashT<24> first(firstAttribute), second(secondAttribute);
  int count = 0;
  for (const ZXmlItem* node = NextBelow(this, this); node; node = NextBelow(node, this)) {
    if (!SameName(node->Name, name)) continue;
    // The two attribute texts are joined by one space, a missing attribute counting as empty text.
    ZStringT<60> text = node->GetAttribute(first, "");
    text << " " << node->GetAttribute(second, "");
    if (filter.Is(text)) ++count;
  }
  return count;
}

void ZXmlItem::SortByAttribute(const ZStringT<60>& attributeName) {
  ItemList& children = GetChildren();
  if (children.GetCount() < 2) return;
  // Each text is read once; a stable sort gives the order the neighbour
  // swapping sort of the chain would.
  const ZStringAndHashT<24> key(attributeName);
  struct Entry {
    ZStringT<60> Text;
    ZXmlItem* Item;
  };
  std::vector<Entry> entries;
  entries.reserve(size_t(children.GetCount()));
  for (ZXmlItem* child = children.GetFirst(); child; child = child->GetNext())
    entries.push_back({child->GetAttribute(key, ""), child});
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.Text.Compare(b.Text) < 0; });
  // The same items are linked again below in sorted order.
  children.Clear(1);
  for (const Entry& entry : entries) children.AddLast(entry.Item);
}

// --- Iterators -------------------------------------------------------------------

void ZXmlItem::IteratorName::Reset(ZXmlItem& item, const ZStringT<60>& name) {
  mParent = &item;
  mCurrent = nullptr;
  mName = name;
}

bool ZXmlItem::IteratorName::operator++() {
  if (!mParent) return false;
  // The first step starts at the first child, each later one after the current child.
  ZXmlItem* child = mCurrent ? mCurrent->GetNext() : mParent->GetChildren().GetFirst();
  while (child && !Matches(*child)) child = child->GetNext();
  mCurrent = child;
  // Clearing the parent makes further steps return false without scanning again.
  if (!child) mParent = nullptr;  // stays at the end
  return child != nullptr;
}

bool ZXmlItem::IteratorName::Matches(const ZXmlItem& child) const { return SameName(child.Name, mName); }

bool ZXmlItem::IteratorPrefix::Matches(const ZXmlItem& child) const {
  // Compares only the first mName.GetLength() units of the child's name.
  return ZStringT<60>::CompareStrings(child.Name, 0, mName, 0, mName.GetLength()) == 0;
}

void ZXmlItem::IteratorRecursive::Reset(ZXmlItem& item) {
  mLevels.Clear(0);
  mStart = &item;
  mCurrent = nullptr;
  mStarted = false;
}

bool ZXmlItem::IteratorRecursive::operator++() {
  // The first step yields the start item itself.
  if (!mStarted) {
    mStarted = true;
    mCurrent = mStart;
    return mCurrent != nullptr;
  }
  if (!mCurrent) return false;
  if (ZXmlItem* child = mCurrent->GetChildren().GetFirst()) {
    // One heap-allocated level iterator for each depth below the start, pushed on each descent.
    mLevels.AddLast(new ItemList::Iterator(child));
    mCurrent = child;
    return true;
  }
  // The deepest level advances to its next sibling; exhausted levels are deleted. The start has no
  // level, so its siblings are never visited.
  while (ItemList::Iterator* level = mLevels.GetLast()) {
    level->Position = level->Position->GetNext();
    if (level->Position) {
      mCurrent = level->Position;
      return true;
    }
    mLevels.Delete(*level, 0);
  }
  mCurrent = nullptr;
  return false;
}
