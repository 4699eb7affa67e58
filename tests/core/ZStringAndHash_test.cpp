#include "core/ZStringAndHash.h"

#include "core/ZString.h"

#include <gtest/gtest.h>

// Own namespace: the file shares a unity batch with other tests.
namespace ZStringAndHashTests {

namespace {

using Key = ZStringAndHashT<24>;

// A text of units held in a string's own storage (not a literal).
ZStringT<60> Units(const char16_t* text) { return ZStringT<60>(reinterpret_cast<const ZChar*>(text)); }

TEST(ZStringAndHash, HashesFoldAsciiCaseOnly) {
  struct Case {
    const char* name;
    uint32 got, want;
  } cases[] = {
      {"name", Key("name").GetHash(), 0xE6E17F14u},
      {"Name", Key("Name").GetHash(), 0xE6E17F14u},
      {"filestart", Key("filestart").GetHash(), 0x398E1AA6u},
      {"units of Name", Key(Units(u"Name")).GetHash(), 0xE6E17F14u},
      {"empty", Key("").GetHash(), 0u},
      {"default", Key().GetHash(), 0u},
      {"e", Key("e").GetHash(), 0x11162210u},
      {"unit e acute", Key(Units(u"\u00e9")).GetHash(), 0x7D4B7A55u},
      // An 8-bit byte E9 is widened with sign extension to U+FFE9.
      {"byte E9", Key::ComputeHash("\xE9", 1), 0xC3A2BE23u},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  static_assert(Key::ComputeHash("name", 4) == 0xE6E17F14u, "literal keys can be hashed when building");
}

TEST(ZStringAndHash, CompareByHashThenInsensitiveText) {
  EXPECT_EQ(Key("filestart").Compare(Key("FileStart")), 0);
  EXPECT_EQ(Key("name").Compare(Key(Units(u"NAME"))), 0);
  // The texts alone match ignoring diacritics, the hashes do not.
  EXPECT_EQ(Units(u"\u00e9").Compare(ZStringT<60>("e")), 0);
  EXPECT_NE(Key(Units(u"\u00e9")).Compare(Key("e")), 0);
  EXPECT_NE(Key("name").Compare(Key("names")), 0);
  EXPECT_EQ(Key("").Compare(Key()), 0);
}

TEST(ZStringAndHash, SetStringRehashesAndSharesLongText) {
  Key key("name");
  ZStringT<60> thirty = Units(u"abcdefghijklmnopqrstuvwxyz0123");  // inline in the source
  key.SetString(thirty);
  EXPECT_EQ(key.GetHash(), Key::ComputeHash(thirty));
  EXPECT_EQ(key.GetString().GetMode(), ZStringT<24>::Shared);
  EXPECT_NE(key.GetString().GetUnits(), thirty.GetUnits());  // a new block

  ZStringT<60> onHeap = Units(u"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz");
  key.SetString(onHeap);
  EXPECT_EQ(key.GetString().GetUnits(), onHeap.GetUnits());  // the block is shared
  EXPECT_EQ(key.GetHash(), Key::ComputeHash(onHeap));

  key.SetString(ZStringT<24>("ab"));
  EXPECT_EQ(key.GetHash(), Key("AB").GetHash());
  Key copy = key;
  EXPECT_EQ(copy.Compare(key), 0);
}

}  // namespace

}  // namespace ZStringAndHashTests
