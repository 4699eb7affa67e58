#include "core/ZZeroedPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

size_t ZZeroedPageSize() {
  static const size_t size = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? size_t(page) : size_t(4096);
  }();
  return size;
}

}  // namespace

ZZeroedPages::~ZZeroedPages() { Release(); }

void ZZeroedPages::Release() noexcept {
  if (mData) munmap(mData, mMapped);
  mData = nullptr;
  mSize = mMapped = 0;
}

void ZZeroedPages::Reset(size_t bytes) {
  Release();
  if (bytes == 0) return;
  const size_t page = ZZeroedPageSize();
  if (bytes > SIZE_MAX - page) throw std::bad_alloc();
  const size_t mapped = (bytes + page - 1) / page * page;
  // No swap reserved up front: most of a long ring is never written.
  void* data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  mData = data;
  mSize = bytes;
  mMapped = mapped;
}

void ZZeroedPages::Zero(size_t offset, size_t bytes) noexcept {
  if (offset >= mSize) return;
  bytes = std::min(bytes, mSize - offset);
  char* const base = static_cast<char*>(mData);
  const size_t page = ZZeroedPageSize();
  // The whole pages inside go back (they read as zeros again); the
  // partial pages at either end are cleared in place.
  size_t first = (offset + page - 1) / page * page;
  size_t last = (offset + bytes) / page * page;
  if (offset + bytes == mSize) last = mMapped;
  if (first >= last) {
    std::memset(base + offset, 0, bytes);
    return;
  }
  std::memset(base + offset, 0, first - offset);
#if defined(__linux__)
  const bool released = madvise(base + first, last - first, MADV_DONTNEED) == 0;
#else
  const bool released = mmap(base + first, last - first, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) != MAP_FAILED;
#endif
  if (!released) std::memset(base + first, 0, std::min(last, mSize) - first);
  if (last < offset + bytes) std::memset(base + last, 0, offset + bytes - last);
}

void ZZeroedPages::Populate(size_t offset, size_t bytes) noexcept {
  if (offset >= mSize) return;
  bytes = std::min(bytes, mSize - offset);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const size_t page = ZZeroedPageSize();
  const size_t first = offset / page * page;
  const size_t last = std::min((offset + bytes + page - 1) / page * page, mMapped);
  // Refused on kernels before 5.14: the pages then fault in as written.
  if (last > first) madvise(static_cast<char*>(mData) + first, last - first, MADV_POPULATE_WRITE);
#endif
}
