#pragma once
// ZZeroedPages: zeroed storage of its own anonymous mapping, whose pages
// take memory only once written (or populated). For a long ring of which
// the current settings use a part: the address range covers the longest
// setting, the resident part only what was written since the last Zero.
// Reading a page never written reads zeros and takes no memory.
//
// Threads: Reset, Zero and the destructor on the main thread while no
// other thread uses the storage (Reset allocates, throws std::bad_alloc
// when the system refuses the range); Populate from any thread at any
// time (it changes no byte); GetData and GetSize from any thread. The
// first write to a page not populated takes the kernel's zero fill of
// that page on the writing thread (no lock of ours, no heap).
#include <cstddef>

class ZZeroedPages {
public:
  ZZeroedPages() = default;
  ~ZZeroedPages();
  ZZeroedPages(const ZZeroedPages&) = delete;
  ZZeroedPages& operator=(const ZZeroedPages&) = delete;

  // bytes of zeros (0: none); the previous range and its memory go.
  void Reset(size_t bytes);
  // Zeros from offset for bytes (clipped to the storage); whole pages of it
  // go back to the system.
  void Zero(size_t offset, size_t bytes) noexcept;
  // Pages from offset for bytes (clipped) made resident, so that writes
  // there never fault; contents unchanged. Without the system's support
  // (other than Linux) nothing happens.
  void Populate(size_t offset, size_t bytes) noexcept;

  void* GetData() const { return mData; }
  size_t GetSize() const { return mSize; }

private:
  void Release() noexcept;

  void* mData = nullptr;
  size_t mSize = 0;
  // The mapping's length: mSize rounded up to pages.
  size_t mMapped = 0;
};
