#include "core/ZTagSet.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
  explicit Counted(int* deaths) : Deaths(deaths) {}
  ~Counted() { ++*Deaths; }
  int* Deaths;
};

TEST(ZTagSet, FourCharacterCodesPutTheFirstCharacterHigh) {
  EXPECT_EQ(ZFourCC("PARA"), 0x50415241);
  EXPECT_EQ(ZFourCC("abcd"), 0x61626364);
}

TEST(ZTagSet, ReferencesAreFoundByTagAcrossCollisions) {
  ZTagSet<4> set;
  int a = 0, b = 0, c = 0;
  // 1, 5 and 9 select the same entry; lookups probe onward.
  EXPECT_TRUE(set.SetReference(1, &a));
  EXPECT_TRUE(set.SetReference(5, &b));
  EXPECT_TRUE(set.SetReference(9, &c));
  EXPECT_EQ(set.Get(1), &a);
  EXPECT_EQ(set.Get(5), &b);
  EXPECT_EQ(set.Get(9), &c);
  EXPECT_TRUE(set.Remove(5));
  EXPECT_EQ(set.Get(5), nullptr);
  EXPECT_EQ(set.Get(9), &c);  // still found past the freed entry
  EXPECT_FALSE(set.Remove(5));
  EXPECT_TRUE(set.SetReference(9, &a));  // replaces
  EXPECT_EQ(set.Get(9), &a);
}

TEST(ZTagSet, FullSetAndTheFreeMarkAreRefused) {
  ZTagSet<2> set;
  int x = 0;
  EXPECT_FALSE(set.SetReference(ZTagSet<2>::FreeTag, &x));
  EXPECT_EQ(set.Get(ZTagSet<2>::FreeTag), nullptr);
  EXPECT_TRUE(set.SetReference(10, &x));
  EXPECT_TRUE(set.SetReference(11, &x));
  EXPECT_FALSE(set.SetReference(12, &x));
  int deaths = 0;
  EXPECT_FALSE(set.SetOwned(13, new Counted(&deaths)));
  EXPECT_EQ(deaths, 1);  // refused objects are not leaked
}

TEST(ZTagSet, OwnedObjectsDieWithTheirEntry) {
  int deaths = 0;
  {
    ZTagSet<8> set;
    set.SetOwned(1, new Counted(&deaths));
    set.SetOwned(1, new Counted(&deaths));  // replacing deletes the old one
    EXPECT_EQ(deaths, 1);
    set.SetOwned(2, new Counted(&deaths));
    set.Remove(2);
    EXPECT_EQ(deaths, 2);
    set.SetOwned(3, new Counted(&deaths));
    int plain = 0;
    set.SetReference(4, &plain);
  }
  EXPECT_EQ(deaths, 4);
}

TEST(ZTagSet, CopiedReferencesOwnNothing) {
  int deaths = 0;
  int plain = 0;
  {
    ZTagSet<16> source;
    source.SetOwned(ZFourCC("OBJ1"), new Counted(&deaths));
    source.SetReference(ZFourCC("REF1"), &plain);
    {
      ZTagSet<4> copy;
      copy.SetOwned(7, new Counted(&deaths));  // its own object goes at the copy
      copy.CopyReferencesFrom(source);
      EXPECT_EQ(deaths, 1);
      EXPECT_EQ(copy.Get(ZFourCC("OBJ1")), source.Get(ZFourCC("OBJ1")));
      EXPECT_EQ(copy.Get(ZFourCC("REF1")), &plain);
      EXPECT_EQ(copy.Get(7), nullptr);
      EXPECT_TRUE(copy.Remove(ZFourCC("OBJ1")));
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_NE(source.Get(ZFourCC("OBJ1")), nullptr);
  }
  EXPECT_EQ(deaths, 2);
}

}  // namespace
