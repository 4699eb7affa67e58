#pragma once
// ZArrayOfBussesT: a multichannel sample block with a pointer per
// bus-and-channel slot (bus x stride + channel; slots at or beyond the
// channel count are null). Resizing allocates (set-up path, or a longer
// block than any before); unchanged or shorter sizes never do.
#include <cstddef>
#include <cstring>

#include "core/ZList.h"
#include "core/ZTypes.h"

template <class T, int N>
class ZArrayOfBussesT {
public:
  ZArrayOfBussesT() = default;
  ~ZArrayOfBussesT() { delete[] mBlock; }
  ZArrayOfBussesT(const ZArrayOfBussesT&) = delete;
  ZArrayOfBussesT& operator=(const ZArrayOfBussesT&) = delete;

  // count channels of length samples, slot k at block + k x length. The
  // contents are not cleared.
  void SetCount(int count, int length) {
    count = count < 0 ? 0 : count;
    length = length < 0 ? 0 : length;
    if (count == mTotalChannels && length == mLength && mPointers.GetCount() == count) return;
    Reallocate(std::size_t(count) * std::size_t(length));
    mTotalChannels = count;
    mLength = mAllocatedLength = length;
    mBusses = 1;
    mChannels = mStride = count;
    mPointers.SetCountZeroIfChanged(count);
    for (int k = 0; k < count; ++k) mPointers[k] = mBlock + std::size_t(k) * std::size_t(length);
  }

  // busses x channels blocks of length samples; the block is reallocated
  // only for more channels or a longer length than it holds.
  void SetBusCountIfLower(int busses, int channels, int stride, int length) {
    busses = busses < 0 ? 0 : busses;
    channels = channels < 0 ? 0 : channels;
    stride = stride < channels ? channels : stride;
    length = length < 0 ? 0 : length;
    const int total = busses * channels;
    if (total == mTotalChannels) {
      if (length == mLength && busses == mBusses && channels == mChannels && stride == mStride) return;
      if (mAllocatedLength < length) {
        Reallocate(std::size_t(total) * std::size_t(length));
        mAllocatedLength = length;
      }
    } else {
      Reallocate(std::size_t(total) * std::size_t(length));
      mAllocatedLength = length;
    }
    mTotalChannels = total;
    mLength = length;
    mBusses = busses;
    mChannels = channels;
    mStride = stride;
    mPointers.SetCountZeroIfChanged(busses * stride);
    for (int b = 0; b < busses; ++b)
      for (int j = 0; j < stride; ++j)
        mPointers[b * stride + j] =
            j < channels ? mBlock + std::size_t(b * channels + j) * std::size_t(length) : nullptr;
  }

  T** GetPointers() { return mPointers.GetData(); }
  T* GetChannel(int slot) { return mPointers[slot]; }
  int GetLength() const { return mLength; }
  int GetAllocatedLength() const { return mAllocatedLength; }
  int GetTotalChannels() const { return mTotalChannels; }
  int GetStride() const { return mStride; }

private:
  void Reallocate(std::size_t count) {
    T* block = count ? new T[count] : nullptr;
    delete[] mBlock;
    mBlock = block;
  }

  T* mBlock = nullptr;
  ZStaticList<T*, N> mPointers;
  int32 mTotalChannels = 0;
  int32 mLength = 0;
  int32 mBusses = 0;
  int32 mChannels = 0;
  int32 mStride = 0;
  int32 mAllocatedLength = 0;
};
