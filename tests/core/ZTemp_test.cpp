#include "core/ZTemp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Every test starts and ends with empty caches.
class ZTempTest : public testing::Test {
protected:
  void SetUp() override { ZTemp::Close(); }
  void TearDown() override { ZTemp::Close(); }

  static int Cached(int sizeClass) {
    return sizeClass < 0 ? ZTemp::PipelineUnlimited.Free.GetCount() : ZTemp::Pipelines[sizeClass].Free.GetCount();
  }
};

struct ClassCase {
  int request;
  int sizeClass;
  int blockSize;
};

TEST_F(ZTempTest, RequestsGoToTheirSizeClass) {
  const ClassCase cases[] = {
      {-5, 0, 256},       {0, 0, 256},        {1, 0, 256},        {2, 0, 256},         {3, 0, 256},
      {256, 0, 256},      {257, 1, 1024},     {1000, 1, 1024},    {1024, 1, 1024},     {1025, 2, 4096},
      {4096, 2, 4096},    {4097, 3, 16384},   {16384, 3, 16384},  {16385, 4, 65536},   {65536, 4, 65536},
      {65537, -1, 65537}, {70000, -1, 70000},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.request);
    {
      ZTemp temp(c.request);
      const ZTemp::Buffer& record = temp.GetBufferRecord();
      EXPECT_EQ(record.Class, c.sizeClass);
      EXPECT_EQ(record.Size, c.blockSize);
      EXPECT_EQ(static_cast<char*>(temp.GetEnd()) - static_cast<char*>(temp.GetData()),
                c.request > 0 ? c.request : 0);
      std::memset(temp.GetData(), 0xA5, std::size_t(record.Size));  // the whole block is usable
      if (c.sizeClass >= 0) {
        EXPECT_EQ(ZTemp::GetClass(c.request), c.sizeClass);
      }
    }
    EXPECT_EQ(Cached(c.sizeClass), 1);
    ZTemp::Close();
  }
}

TEST_F(ZTempTest, TheBlockReturnedLastIsLentFirst) {
  void* first;
  void* second;
  {
    auto a = std::make_unique<ZTemp>(1000);
    auto b = std::make_unique<ZTemp>(1000);
    first = a->GetData();
    second = b->GetData();
    EXPECT_NE(first, second);
    a.reset();
    b.reset();
  }
  EXPECT_EQ(Cached(1), 2);
  ZTemp again(1000);
  EXPECT_EQ(again.GetData(), second);
  ZTemp third(600);
  EXPECT_EQ(third.GetData(), first);
  EXPECT_EQ(Cached(1), 0);
}

TEST_F(ZTempTest, WarmBorrowingReusesTheSameBlocks) {
  // Warm each class and the unlimited cache once.
  const int sizes[] = {100, 1000, 4000, 16000, 65000, 300000};
  std::vector<const ZTemp::Buffer*> records;
  std::vector<void*> blocks;
  for (int size : sizes) {
    ZTemp temp(size);
    records.push_back(&temp.GetBufferRecord());
    blocks.push_back(temp.GetData());
  }
  // From now on no request allocates: every borrow gets the cached record
  // and block back, and the caches keep exactly one entry each.
  for (int round = 0; round < 1000; ++round) {
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      ZTemp temp(sizes[i] - round % 50);
      ASSERT_EQ(&temp.GetBufferRecord(), records[i]);
      ASSERT_EQ(temp.GetData(), blocks[i]);
    }
  }
  for (int c = -1; c < ZTemp::ClassCount; ++c) EXPECT_EQ(Cached(c), 1) << c;
}

TEST_F(ZTempTest, UnlimitedCacheTakesTheFirstFitOrGrowsTheLargestBlock) {
  void* block100k;
  {
    // Returned in this order, the 100000-byte block is searched first.
    auto small = std::make_unique<ZTemp>(80000);
    auto large = std::make_unique<ZTemp>(100000);
    block100k = large->GetData();
    small.reset();
    large.reset();
  }
  {
    ZTemp fit(90000);
    EXPECT_EQ(fit.GetBufferRecord().Size, 100000);  // larger than asked, unchanged
    EXPECT_EQ(fit.GetData(), block100k);
  }
  {
    ZTemp grown(200000);
    EXPECT_EQ(grown.GetBufferRecord().Size, 200000);
    EXPECT_EQ(grown.GetBufferRecord().Class, -1);
    std::memset(grown.GetData(), 1, 200000);
    EXPECT_EQ(Cached(-1), 1);  // the 80000-byte block stays
    EXPECT_EQ(ZTemp::PipelineUnlimited.Free.GetFirst()->Size, 80000);
  }
  {
    // Of two equally large blocks that are too small, the one searched
    // first (returned last) grows.
    ZTemp::Close();
    auto a = std::make_unique<ZTemp>(70000);
    auto b = std::make_unique<ZTemp>(70000);
    const ZTemp::Buffer* second = &b->GetBufferRecord();
    a.reset();
    b.reset();
    ZTemp grown(75000);
    EXPECT_EQ(&grown.GetBufferRecord(), second);
  }
}

TEST_F(ZTempTest, CloseWhileABlockIsLent) {
  auto lent = std::make_unique<ZTemp>(3000);
  { ZTemp cached(3000); }
  EXPECT_EQ(Cached(2), 1);
  ZTemp::Close();
  EXPECT_EQ(Cached(2), 0);
  void* block = lent->GetData();
  lent.reset();
  EXPECT_EQ(Cached(2), 1);
  ZTemp again(2000);
  EXPECT_EQ(again.GetData(), block);
}

TEST_F(ZTempTest, ThreadsNeverShareABlock) {
  std::vector<std::thread> threads;
  std::vector<int> faults(3, 0);
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([t, &faults] {
      for (int i = 0; i < 2000; ++i) {
        const int size = (i % 3 == 0) ? 70000 : 200 + (i % 7) * 500;
        ZTemp temp(size);
        auto* bytes = temp.GetDataAs<unsigned char>();
        std::memset(bytes, t + 1, std::size_t(size));
        std::this_thread::yield();
        for (int k = 0; k < size; k += 97)
          if (bytes[k] != t + 1) ++faults[std::size_t(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<int>(3, 0));
}

}  // namespace
