/*
 * Checks that ZArray builds its fixed number of elements in index order, destroys them all at
 * scope exit in reverse order, and, when a constructor throws, destroys only those already built.
 */
#include "core/ZArray.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

std::vector<int> events;  // +i constructed, -i destroyed
int nextIndex = 0;
int failAt = -1;

// Each instance takes the next index, throws when it equals failAt, and logs index + 1 when built
// and -(index + 1) when destroyed.
struct Recorded {
  int index;
  Recorded() : index(nextIndex++) {
    if (index == failAt) throw std::runtime_error("construction failed");
    events.push_back(index + 1);
  }
  ~Recorded() { events.push_back(-(index + 1)); }
};

void Reset(int fail) {
  events.clear();
  nextIndex = 0;
  failAt = fail;
}

TEST(ZArray, ConstructsInIndexOrderAndDestroysAll) {
  Reset(-1);
  {
    ZArray<Recorded, 3> array;
    EXPECT_EQ(array.GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(array[i].index, i);
    EXPECT_EQ(events, (std::vector<int>{1, 2, 3}));
  }
  EXPECT_EQ(events, (std::vector<int>{1, 2, 3, -3, -2, -1}));
}

TEST(ZArray, FailingConstructorDestroysThoseAlreadyMade) {
  Reset(2);
  EXPECT_THROW((ZArray<Recorded, 4>()), std::runtime_error);
  EXPECT_EQ(events, (std::vector<int>{1, 2, -2, -1}));
}

}  // namespace
