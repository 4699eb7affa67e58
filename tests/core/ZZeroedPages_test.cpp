#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/ZZeroedPages.h"

namespace {

// Zero of a range clears exactly that range, whole pages inside or not;
// the rest keeps its bytes, and populating changes none.
TEST(ZeroedPages, ZeroClearsExactlyTheRangeWhereverItsEndsFall) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t size = 5 * page + 100;
  struct Case {
    size_t offset, bytes;
  } cases[] = {
      {10, 20},                   // inside one page
      {page - 8, 16},             // across one page boundary
      {100, 3 * page},            // whole pages with partial ends
      {page, 2 * page},           // page-aligned both ends
      {2 * page + 1, size},       // to the end (clipped), the tail page partial
      {0, size},                  // everything
      {size - 1, 1},              // the last byte
      {size, 10},                 // past the end: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " + " << c.bytes);
    ZZeroedPages pages;
    pages.Reset(size);
    ASSERT_EQ(pages.GetSize(), size);
    unsigned char* data = static_cast<unsigned char*>(pages.GetData());
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(data[i], 0);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(1 + i % 251);
    pages.Populate(0, size);
    pages.Zero(c.offset, c.bytes);
    const size_t end = c.offset + c.bytes;
    for (size_t i = 0; i < size; ++i) {
      const bool cleared = i >= c.offset && i < end;
      if (data[i] != (cleared ? 0 : 1 + i % 251)) {
        ADD_FAILURE() << "byte " << i;
        break;
      }
    }
  }
}

TEST(ZeroedPages, ResetToNothingHoldsNoRange) {
  ZZeroedPages pages;
  pages.Reset(3);
  EXPECT_NE(pages.GetData(), nullptr);
  pages.Reset(0);
  EXPECT_EQ(pages.GetData(), nullptr);
  EXPECT_EQ(pages.GetSize(), 0u);
  pages.Zero(0, 10);
  pages.Populate(0, 10);
}

}  // namespace
