/*
 * Exercises how ZBuffer holds bytes: an owned block from Allocate, foreign memory taken with
 * Attach, and the copy and move rules that decide which of the two a buffer holds afterwards.
 * Range checks are driven with edge and overflowing pairs, and each failure is compared by the
 * exact message of the ZException it throws. BufferOf builds owned fixtures by allocating and
 * copying raw bytes. MessageOf turns a throwing call into text, so each rejected call is one
 * comparison. The pool tests rely on freed headers and slots being handed out again in reverse
 * order of release.
 */
#include "data/ZBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ZException.h"

namespace {

// Runs f and returns the ZException message, narrowed one UTF-16 unit at a time to char, so only
// ASCII messages compare reliably; it also checks that the code is 0. A call that does not throw
// yields "(no exception)", so it shows up as a mismatch rather than a skipped check. Other
// exception types pass through.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ZException& e) {
    EXPECT_EQ(e.GetCode(), 0);
    std::string text;
    for (int i = 0; i < e.GetMessage().GetLength(); ++i) text += char(e.GetMessage()[i]);
    return text;
  }
  return "(no exception)";
}

// Copies exactly size bytes, so size may include the terminating zero of a literal:
// BufferOf("abc", 4) holds a terminated string and BufferOf("abc", 3) does not.
ZBuffer BufferOf(const char* bytes, long long size) {
  ZBuffer buffer;
  buffer.Allocate(size);
  std::memcpy(buffer.GetData(), bytes, size_t(size));
  return buffer;
}

TEST(ZBuffer, NewBufferIsEmptyAndOwning) {
  ZBuffer buffer;
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0);
  EXPECT_FALSE(buffer.IsAttached());
}

TEST(ZBuffer, GetStringLength) {
  const ZBuffer terminated = BufferOf("abc", 4);
  EXPECT_EQ(terminated.GetStringLength(0), 3);
  // Position 3 is the zero byte itself, so the length is 0; position 4 equals the size and is
  // rejected like -1.
  EXPECT_EQ(terminated.GetStringLength(3), 0);
  EXPECT_EQ(MessageOf([&] { terminated.GetStringLength(4); }), "Invalid buffer GetStringLength call.");
  EXPECT_EQ(MessageOf([&] { terminated.GetStringLength(-1); }), "Invalid buffer GetStringLength call.");
  const ZBuffer open = BufferOf("abc", 3);
  // With no zero byte before the end, the scan is reported as an error instead of reading past the
  // buffer.
  EXPECT_EQ(MessageOf([&] { open.GetStringLength(0); }), "Not a terminated string for GetStringLength.");
}

TEST(ZBuffer, EnsureAvailable) {
  const ZBuffer buffer = BufferOf("abcdefgh", 8);
  const long long passing[][2] = {{8, 0}, {0, 8}, {3, 5}, {0, 0}};
  // A range may end exactly at the size: position 8 with count 0 is still accepted.
  for (auto [position, count] : passing) EXPECT_NO_THROW(buffer.EnsureAvailable(position, count));
  // Sizes read from a document may be negative or reach past any size.
  const long long failing[][2] = {{-1, 0}, {0, 9}, {9, 0}, {4, -1}, {1, LLONG_MAX}, {LLONG_MAX, 1}, {-5, 10}};
  // {1, LLONG_MAX} and {LLONG_MAX, 1} have sums beyond LLONG_MAX, and {-5, 10} ends inside the
  // buffer though it starts before it; each must still be rejected.
  for (const auto& range : failing)
    EXPECT_EQ(MessageOf([&] { buffer.EnsureAvailable(range[0], range[1]); }), "Data range not available.")
        << range[0] << " " << range[1];
}

TEST(ZBuffer, CopiesOwnTheirBytes) {
  char foreign[4] = {'w', 'x', 'y', 'z'};
  {
    auto attached = std::make_unique<ZBuffer>();
    attached->Attach(foreign, 4);
    EXPECT_TRUE(attached->IsAttached());
    {
      // Copying an attached buffer gives an owning copy with its own block, so the write through
      // it below must leave foreign unchanged, as checked at the end.
      ZBuffer copy(*attached);
      EXPECT_FALSE(copy.IsAttached());
      EXPECT_NE(copy.GetData(), reinterpret_cast<uint8*>(foreign));
      EXPECT_EQ(std::memcmp(copy.GetData(), foreign, 4), 0);
      copy.GetData()[0] = 'A';
    }
    ZBuffer assigned;
    // Copy assignment follows the same rule and also copies the size.
    assigned = *attached;
    EXPECT_FALSE(assigned.IsAttached());
    EXPECT_EQ(assigned.GetSize(), 4);
  }  // destroying the attached buffer frees nothing (the sanitizer would object)
  EXPECT_EQ(foreign[0], 'w');
}

TEST(ZBuffer, MoveTakesEverything) {
  char foreign[2] = {1, 2};
  ZBuffer source;
  source.Attach(foreign, 2);
  // The move carries pointer, size and the attached flag, and leaves the source in the same state
  // as a new buffer.
  ZBuffer moved(std::move(source));
  EXPECT_TRUE(moved.IsAttached());
  EXPECT_EQ(moved.GetData(), reinterpret_cast<uint8*>(foreign));
  EXPECT_EQ(source.GetData(), nullptr);
  EXPECT_EQ(source.GetSize(), 0);
  EXPECT_FALSE(source.IsAttached());

  ZBuffer owned = BufferOf("xy", 2);
  owned = std::move(moved);  // frees the owned block first
  // The attached flag moved with the data, so destroying owned must not free foreign.
  EXPECT_TRUE(owned.IsAttached());
}

TEST(ZBuffer, AttachAndClear) {
  ZBuffer buffer = BufferOf("abc", 3);  // owned block, freed by Attach
  char foreign[3] = {'x', 'y', 'z'};
  buffer.Attach(foreign, 3);
  EXPECT_TRUE(buffer.IsAttached());
  EXPECT_EQ(buffer.GetSize(), 3);
  // Clear drops the attachment without touching the foreign bytes.
  buffer.Clear();
  EXPECT_FALSE(buffer.IsAttached());
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0);
  EXPECT_EQ(foreign[0], 'x');
}

TEST(ZBuffer, AllocateKeepsLeadingBytes) {
  ZBuffer buffer = BufferOf("abcdef", 6);
  // Shrinking keeps the leading bytes, growing to 5000 keeps them too, and Allocate(0) releases
  // the block and leaves a null pointer.
  buffer.Allocate(3);
  EXPECT_EQ(buffer.GetSize(), 3);
  EXPECT_EQ(std::memcmp(buffer.GetData(), "abc", 3), 0);
  buffer.Allocate(5000);
  EXPECT_EQ(std::memcmp(buffer.GetData(), "abc", 3), 0);
  buffer.Allocate(0);
  EXPECT_EQ(buffer.GetData(), nullptr);
}

TEST(ZBuffer, AllocateOnAttachedMemoryCopiesInstead) {
  char foreign[4] = {'a', 'b', 'c', 'd'};
  ZBuffer buffer;
  buffer.Attach(foreign, 4);
  // The foreign block cannot be resized in place, so its 4 bytes are copied into a new owned block
  // of 6.
  buffer.Allocate(6);
  EXPECT_FALSE(buffer.IsAttached());
  EXPECT_NE(buffer.GetData(), reinterpret_cast<uint8*>(foreign));
  EXPECT_EQ(std::memcmp(buffer.GetData(), "abcd", 4), 0);
}

TEST(ZBuffer, HeadersComeFromThePool) {
  // new and delete on ZBuffer go through a pool, so the returned addresses can be predicted.
  ZBuffer* first = new ZBuffer;
  ZBuffer* second = new ZBuffer;
  delete first;
  delete second;
  // Last freed, first reused.
  ZBuffer* again = new ZBuffer;
  ZBuffer* later = new ZBuffer;
  EXPECT_EQ(again, second);
  EXPECT_EQ(later, first);
  delete again;
  delete later;
}

// A 24-byte slot makes the per-block arithmetic exact with 4096-byte blocks.
struct Slot {
  char bytes[24];
};
using TestPool = ZMemoryPoolT<Slot, (char)1, 4096>;

TEST(ZMemoryPool, FillsABlockThenStartsAnother) {
  TestPool pool;
  // The first object sits eight object sizes into the block; an object fits
  // while it starts below BlockSize - size + 1.
  const int perBlock = (4096 - 24 + 1 - 8 * 24 + 23) / 24;
  // Worked through: perBlock = (4096 - 24 + 1 - 192 + 23) / 24 = 3904 / 24 = 162, since starts run
  // 192, 216, ... up to 192 + 161 * 24 = 4056, the last below 4073. The +23 rounds the count of
  // starts up, and one extra Alloc forces a second block.
  std::vector<char*> objects;
  for (int i = 0; i < perBlock + 1; ++i) objects.push_back(static_cast<char*>(pool.Alloc()));
  for (int i = 1; i < perBlock; ++i) ASSERT_EQ(objects[i], objects[i - 1] + 24) << i;
  // The last object in the first block ends 4056 + 24 = 4080 bytes past the block start, within
  // 4096.
  EXPECT_LE(objects[perBlock - 1] + 24 - (objects[0] - 8 * 24), 4096);
  EXPECT_NE(objects[perBlock], objects[perBlock - 1] + 24);  // a new block
  // The old block stays in use: its objects are released and reused.
  pool.Release(objects[5]);
  pool.Release(objects[perBlock]);
  pool.Release(objects[7]);
  // Released slots return last-in first-out across both blocks; only when none remain does the
  // pool continue after the newest object in the second block.
  EXPECT_EQ(pool.Alloc(), objects[7]);
  EXPECT_EQ(pool.Alloc(), objects[perBlock]);
  EXPECT_EQ(pool.Alloc(), objects[5]);
  EXPECT_EQ(pool.Alloc(), objects[perBlock] + 24);
}

}  // namespace
