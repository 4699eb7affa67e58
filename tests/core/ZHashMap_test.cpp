/*
 * Tests ZHashMapT and its string-keyed form: case-insensitive string lookup, duplicate keys,
 * deletion, rehashing through Initialize, what happens to Owned values, and pointer, character and
 * constant-string keys. Buckets are created lazily. Lookups create none, while the first Add or
 * Delete creates 32. Initialize rounds a requested bucket count up to a power of two and keeps
 * every stored item.
 */
#include "core/ZHashMap.h"

#include "core/ZString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns a std::string into a map key so keys can be built with to_string.
ZStringT<60> Text(const std::string& s) { return ZStringT<60>(s.c_str()); }

TEST(ZHashMap, StringKeysIgnoreCase) {
  ZHashMapStringT<int, ZItemType::Value> map;
  EXPECT_EQ(map.Get("Name"), nullptr);
  EXPECT_FALSE(map.Exists("Name"));
  EXPECT_EQ(map.GetBucketCount(), 0);  // lookups create no buckets

  map.Add("NAME", 7);
  EXPECT_EQ(map.GetBucketCount(), 32);
  ASSERT_NE(map.Get("Name"), nullptr);
  EXPECT_EQ(*map.Get("Name"), 7);
  *map.Get("name") = 8;  // the value lives in the map
  EXPECT_EQ(*map.Get("NAME"), 8);
  EXPECT_FALSE(map.Exists("Names"));

  // The same key twice is stored twice.
  map.Add("name", 9);
  EXPECT_EQ(map.GetCount(), 2);
  // Each Delete removes only one matching entry, so the second copy of the key survives until the
  // next call.
  map.Delete("Name", 0);
  EXPECT_EQ(map.GetCount(), 1);
  EXPECT_TRUE(map.Exists("NAME"));
  map.Delete("Name", 0);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_FALSE(map.Exists("NAME"));
  // Deleting a key that is absent leaves the count unchanged.
  map.Delete("absent", 0);
  EXPECT_EQ(map.GetCount(), 0);
}

TEST(ZHashMap, DeleteOnAMapWithoutBucketsCreatesThem) {
  ZHashMapStringT<int, ZItemType::Value> map;
  map.Delete("x", 0);
  EXPECT_EQ(map.GetBucketCount(), 32);
  EXPECT_EQ(map.GetCount(), 0);
}

TEST(ZHashMap, ManyKeysAllFoundAndRemoved) {
  ZHashMapStringT<ZStringT<60>, ZItemType::Object> map;
  // Lookups below use upper case and deletions use lower case, so both hashing and comparison must
  // fold case.
  for (int i = 0; i < 300; ++i) map.Add(Text("Key number " + std::to_string(i)), Text("value " + std::to_string(i)));
  EXPECT_EQ(map.GetCount(), 300);
  for (int i = 0; i < 300; ++i) {
    const ZStringT<60>* v = map.Get(Text("KEY NUMBER " + std::to_string(i)));
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(v->CompareCS(Text("value " + std::to_string(i))), 0);
  }
  // Only even keys are deleted, so Exists must be true exactly for odd i.
  for (int i = 0; i < 300; i += 2) map.Delete(Text("key number " + std::to_string(i)), 0);
  EXPECT_EQ(map.GetCount(), 150);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(map.Exists(Text("Key number " + std::to_string(i))), i % 2 == 1) << i;
}

TEST(ZHashMap, InitializeChoosesThePowerOfTwoAndKeepsItems) {
  struct Case {
    int asked, want;
  } cases[] = {{1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {100, 128}, {0, 1}};
  for (const auto& c : cases) {
    ZHashMapStringT<int, ZItemType::Value> map;
    map.Initialize(c.asked);
    EXPECT_EQ(map.GetBucketCount(), c.want) << c.asked;
  }
  ZHashMapStringT<int, ZItemType::Value> map;
  for (int i = 0; i < 40; ++i) map.Add(Text("k" + std::to_string(i)), i);
  // Growing the table, shrinking it to a single bucket and growing it again must rehash all 40
  // items without losing any. The lookups use an upper-case K.
  for (int buckets : {128, 4, 1, 32}) {
    map.Initialize(buckets);
    EXPECT_EQ(map.GetCount(), 40);
    for (int i = 0; i < 40; ++i) {
      const int* v = map.Get(Text("K" + std::to_string(i)));
      ASSERT_NE(v, nullptr) << buckets << " " << i;
      EXPECT_EQ(*v, i);
    }
  }
}

struct Counted {
  static int live;
  int value;
  explicit Counted(int v) : value(v) { ++live; }
  // The virtual destructor decrements live, so the test can tell which values the map destroyed.
  virtual ~Counted() { --live; }
};
int Counted::live = 0;

TEST(ZHashMap, OwnedValuesAreDeletedUnlessKept) {
  Counted::live = 0;
  Counted* kept = nullptr;
  {
    ZHashMapStringT<Counted, ZItemType::Owned> map;
    map.Add("a", new Counted(1));
    map.Add("b", new Counted(2));
    map.Add("c", new Counted(3));
    EXPECT_EQ(map.Get("B")->value, 2);
    kept = map.Get("a");
    // A second argument of 1 removes the entry but keeps its value alive, so live stays at 3 and
    // the test deletes kept itself.
    map.Delete("a", 1);
    EXPECT_EQ(Counted::live, 3);
    map.Delete("b", 0);
    EXPECT_EQ(Counted::live, 2);
    map.Initialize(4);  // moving items between buckets keeps their values
    EXPECT_EQ(Counted::live, 2);
    EXPECT_EQ(map.Get("c")->value, 3);
  }
  // Leaving the scope destroys "c", the last owned value, so only kept is still alive.
  EXPECT_EQ(Counted::live, 1);
  delete kept;
}

TEST(ZHashMap, OtherKeyKinds) {
  Counted a(1), b(2);
  // Borrowed keys are looked up by address; a null pointer finds nothing.
  ZHashMapT<Counted, ZItemType::Borrowed, int, ZItemType::Value> byAddress;
  byAddress.Add(&a, 10);
  byAddress.Add(&b, 20);
  EXPECT_EQ(*byAddress.Get(&b), 20);
  EXPECT_EQ(byAddress.Get(nullptr), nullptr);

  ZHashMapT<ZChar, ZItemType::Value, Counted, ZItemType::Borrowed> byChar;
  // Character keys compare exactly, so 'x' and 'X' are two separate entries.
  byChar.Add(u'x', &a);
  byChar.Add(u'X', &b);
  EXPECT_EQ(byChar.Get(u'x'), &a);
  EXPECT_EQ(byChar.Get(u'X'), &b);
  EXPECT_EQ(byChar.Get(u'y'), nullptr);

  // Constant strings hash with case folded but compare by exact bytes.
  ZHashMapT<ZConstString, ZItemType::Value, int, ZItemType::Value> byConst;
  byConst.Add(ZConstString("Alpha"), 1);
  EXPECT_NE(byConst.Get(ZConstString("Alpha")), nullptr);
  EXPECT_EQ(byConst.Get(ZConstString("alpha")), nullptr);
  // Equal hashes put both strings in the same bucket, so only the exact byte comparison tells them
  // apart.
  EXPECT_EQ(ZConstString("alpha").Hash, ZConstString("Alpha").Hash);
}

}  // namespace
