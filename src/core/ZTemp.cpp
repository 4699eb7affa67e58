#include "core/ZTemp.h"

#include <cstdlib>

#include "core/ZException.h"

namespace {
[[noreturn]] void ThrowOutOfMemory() { throw ZException("", "Out of memory.", ZException::CodeGeneral); }

// A new record with a block of exactly size bytes.
ZTemp::Buffer* NewBuffer(int sizeClass, int size) {
  void* data = std::malloc(size_t(size > 0 ? size : 1));
  if (!data) ThrowOutOfMemory();
  try {
    return new ZTemp::Buffer(sizeClass, size, data);
  } catch (...) {
    std::free(data);
    throw;
  }
}
}  // namespace

ZTemp::Buffer::~Buffer() { std::free(Data); }

ZTemp::~ZTemp() {
  ZPipeline& pipeline = mBuffer->Class < 0 ? PipelineUnlimited : Pipelines[mBuffer->Class];
  ZLockerT<1> guard(pipeline.Lock, true, 1);
  pipeline.Free.AddLast(mBuffer);
}

int ZTemp::GetClass(int size) {
  int sizeClass = 0;
  for (int limit = 256; size > limit && sizeClass < ClassCount - 1; limit *= 4) ++sizeClass;
  return sizeClass;
}

ZTemp::Buffer* ZTemp::GetBuffer(int size) {
  if (size > LargestClassSize) {
    ZLockerT<1> guard(PipelineUnlimited.Lock, true, 1);
    auto& free = PipelineUnlimited.Free;
    // The walk starts at the block returned last.
    Buffer* largestTooSmall = nullptr;
    for (Buffer* b = free.GetLast(); b; b = b->GetPrevious()) {
      if (b->Size >= size) {
        free.Delete(*b, 1);
        return b;
      }
      if (!largestTooSmall || b->Size > largestTooSmall->Size) largestTooSmall = b;
    }
    if (!largestTooSmall) return NewBuffer(-1, size);
    void* data = std::realloc(largestTooSmall->Data, size_t(size));
    if (!data) ThrowOutOfMemory();
    free.Delete(*largestTooSmall, 1);
    largestTooSmall->Data = data;
    largestTooSmall->Size = size;
    return largestTooSmall;
  }
  const int sizeClass = GetClass(size);
  ZPipeline& pipeline = Pipelines[sizeClass];
  ZLockerT<1> guard(pipeline.Lock, true, 1);
  if (Buffer* b = pipeline.Free.GetLast()) {
    pipeline.Free.Delete(*b, 1);
    return b;
  }
  return NewBuffer(sizeClass, 256 << (2 * sizeClass));
}

void ZTemp::Close() {
  for (ZPipeline& pipeline : Pipelines) {
    ZLockerT<1> guard(pipeline.Lock, true, 1);
    pipeline.Free.Clear(0);
  }
  ZLockerT<1> guard(PipelineUnlimited.Lock, true, 1);
  PipelineUnlimited.Free.Clear(0);
}
