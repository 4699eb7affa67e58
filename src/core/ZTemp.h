#pragma once
// ZTemp: scoped scratch memory lent from process-wide caches, for code (the
// audio path among it) that needs a block whose size is known only per call.
// The constructor borrows a block of at least the requested size; the
// destructor returns it for the next borrower. Once a cache holds a
// suitable block, borrowing and returning take one lock for a few pointer
// updates and never touch the heap.
//
// Blocks of up to 65536 bytes come from five size classes of exactly
// 256 x 4^n bytes (256, 1024, 4096, 16384, 65536); larger ones from one
// unlimited cache, searched by size, whose blocks only ever grow. Each
// cache lends the block returned last first.
//
// Any thread may borrow and return. Each cache has its own spin lock,
// entered with waiting, so a borrower may wait for another thread's few
// pointer updates (or, when the cache is cold, its allocation). The memory
// is uninitialised. A cold borrow allocates and throws ZException "Out of
// memory." (code 0) when the heap is exhausted; nothing is borrowed then.
#include "core/ZArray.h"
#include "core/ZChainList.h"
#include "core/ZLock.h"
#include "core/ZTypes.h"

class ZTemp {
public:
  static constexpr int ClassCount = 5;
  static constexpr int LargestClassSize = 65536;

  // One cached block.
  struct Buffer : ZChainElementT<Buffer> {
    Buffer(int sizeClass, int size, void* data) : Data(data), Class(sizeClass), Size(size) {}
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    void* Data;
    int32 Class;  // 0..4, or -1 for the unlimited cache
    int32 Size;   // bytes of the block
  };

  // A cache: the blocks not lent out, the one returned last at the end.
  struct ZPipeline {
    ZChainListT<Buffer, (char)1> Free;
    ZLock Lock;
  };

  static ZArray<ZPipeline, ClassCount, 0> Pipelines;
  static ZPipeline PipelineUnlimited;

  explicit ZTemp(int size) : mBuffer(GetBuffer(size)) {
    mEnd = static_cast<char*>(mBuffer->Data) + (size > 0 ? size : 0);
  }
  ~ZTemp();
  ZTemp(const ZTemp&) = delete;
  ZTemp& operator=(const ZTemp&) = delete;

  // At least the requested number of bytes.
  void* GetData() const { return mBuffer->Data; }
  template <class T>
  T* GetDataAs() const {
    return static_cast<T*>(mBuffer->Data);
  }
  // Just past the requested bytes.
  void* GetEnd() const { return mEnd; }
  const Buffer& GetBufferRecord() const { return *mBuffer; }

  // The size class of a request of up to 65536 bytes (0 for 0 and negative
  // sizes).
  static int GetClass(int size);
  // Borrows a block of at least size bytes.
  static Buffer* GetBuffer(int size);
  // Frees every cached block of all six caches. Blocks lent out meanwhile
  // are not affected and join the emptied caches when returned.
  static void Close();

private:
  Buffer* mBuffer;
  void* mEnd;
};
