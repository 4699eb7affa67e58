#include "core/ZString.h"

#include "core/ZStringFormatter.h"  // so the instantiations below include Format

#include <atomic>
#include <cstdlib>

namespace ZPrivate {

namespace {

constexpr int HeaderBytes = 8;

int32* Header(const ZChar* units) {
  return reinterpret_cast<int32*>(const_cast<char*>(reinterpret_cast<const char*>(units) - HeaderBytes));
}

std::atomic_ref<int32> Count(const ZChar* units) { return std::atomic_ref<int32>(Header(units)[1]); }

ZChar* UnitsOf(void* block) { return reinterpret_cast<ZChar*>(static_cast<char*>(block) + HeaderBytes); }

}  // namespace

int32 ZStringHeap::BlockSizeFor(int n) {
  // Two bytes per unit plus 10, rounded up to a power of two from 16. For n = 20 this gives needed
  // = 50 and a size of 64.
  const int64 needed = 2 * int64(n < 0 ? 0 : n) + 10;
  int64 size = 16;
  while (size < needed) size <<= 1;
  if (size > INT32_MAX) throw std::bad_alloc();
  return int32(size);
}

ZChar* ZStringHeap::Allocate(int n) {
  const int32 size = BlockSizeFor(n);
  void* block = std::malloc(size_t(size));
  if (!block) throw std::bad_alloc();
  ZChar* units = UnitsOf(block);
  Header(units)[0] = size;
  Count(units).exchange(1);
  return units;
}

ZChar* ZStringHeap::Grow(ZChar* units, int n) {
  const int32 size = BlockSizeFor(n);
  // Enough capacity keeps the block. realloc may move it, so callers must use the returned
  // pointer.
  if (Header(units)[0] >= size) return units;
  void* block = std::realloc(Header(units), size_t(size));
  if (!block) throw std::bad_alloc();
  units = UnitsOf(block);
  Header(units)[0] = size;
  return units;
}

void ZStringHeap::AddRef(ZChar* units) { Count(units).fetch_add(1); }

void ZStringHeap::Release(ZChar* units) {
  // A sole owner frees without the locked decrement: with one reference no
  // other thread can take another. The acquire pairs with earlier owners'
  // releasing decrements, so their reads happen before the free.
  if (Count(units).load(std::memory_order_acquire) == 1 || Count(units).fetch_sub(1) == 1) std::free(Header(units));
}

int32 ZStringHeap::GetReferenceCount(const ZChar* units) { return Count(units).load(); }

int32 ZStringHeap::GetCapacity(const ZChar* units) { return Header(units)[0]; }

}  // namespace ZPrivate

template class ZStringT<4>;
template class ZStringT<12>;
template class ZStringT<24>;
template class ZStringT<60>;
