#include "data/ZBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/ZException.h"

namespace {

// malloc/realloc that throw instead of returning null; size 0 frees.
uint8* Reallocate(uint8* block, long long size) {
  if (size <= 0) {
    std::free(block);
    return nullptr;
  }
  if (static_cast<unsigned long long>(size) > SIZE_MAX) throw std::bad_alloc();
  void* grown = std::realloc(block, std::size_t(size));
  if (!grown) throw std::bad_alloc();
  return static_cast<uint8*>(grown);
}

}  // namespace

ZBuffer::ZBuffer(const ZBuffer& other) {
  if (other.mSize > 0) {
    mData = Reallocate(nullptr, other.mSize);
    std::memcpy(mData, other.mData, std::size_t(other.mSize));
    mSize = other.mSize;
  }
}

ZBuffer::ZBuffer(ZBuffer&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)),
      mSize(std::exchange(other.mSize, 0)),
      mAttached(std::exchange(other.mAttached, 0)) {}

ZBuffer& ZBuffer::operator=(const ZBuffer& other) {
  if (this != &other) {
    ZBuffer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ZBuffer& ZBuffer::operator=(ZBuffer&& other) noexcept {
  if (this != &other) {
    Clear();
    mData = std::exchange(other.mData, nullptr);
    mSize = std::exchange(other.mSize, 0);
    mAttached = std::exchange(other.mAttached, 0);
  }
  return *this;
}

ZBuffer::~ZBuffer() { Clear(); }

void ZBuffer::Clear() {
  if (!mAttached) std::free(mData);
  mData = nullptr;
  mSize = 0;
  mAttached = 0;
}

void ZBuffer::Attach(void* memory, long long size) {
  Clear();
  mData = static_cast<uint8*>(memory);
  mSize = size;
  mAttached = 1;
}

void ZBuffer::Allocate(long long size) {
  if (size < 0) throw std::bad_alloc();
  if (mAttached) {
    // Resizing foreign memory would corrupt its owner's heap: copy instead.
    uint8* block = Reallocate(nullptr, size);
    const long long keep = size < mSize ? size : mSize;
    if (keep > 0) std::memcpy(block, mData, std::size_t(keep));
    mData = block;
    mAttached = 0;
  } else {
    mData = Reallocate(mData, size);
  }
  mSize = size;
}

void ZBuffer::ThrowNotAvailable() { throw ZException("", "Data range not available.", ZException::CodeGeneral); }

long long ZBuffer::GetStringLength(long long position) const {
  if (position < 0 || position >= mSize)
    throw ZException("", "Invalid buffer GetStringLength call.", ZException::CodeGeneral);
  const void* end = std::memchr(mData + position, 0, std::size_t(mSize - position));
  if (!end) throw ZException("", "Not a terminated string for GetStringLength.", ZException::CodeGeneral);
  return static_cast<const uint8*>(end) - (mData + position);
}

ZBuffer::Pool& ZBuffer::GetPool() {
  // Never destroyed: buffers may still be released during static teardown.
  static Pool* const pool = new Pool;
  return *pool;
}

void* ZBuffer::operator new(std::size_t size) {
  // A derived class of another size cannot live in the pool's slots.
  if (size != sizeof(ZBuffer)) return ::operator new(size);
  return GetPool().Alloc();
}

void ZBuffer::operator delete(void* object, std::size_t size) {
  if (size != sizeof(ZBuffer))
    ::operator delete(object);
  else
    GetPool().Release(object);
}
