#include "core/ZStringList.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "support/ZStringTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZStringListTests {

namespace {

using S = ZStringT<60>;

ZStringList ListOf(std::initializer_list<const char16_t*> texts) {
  ZStringList list;
  for (const char16_t* t : texts) list.Add(Z16(t));
  return list;
}

std::vector<std::u16string> Texts(const ZStringList& list) {
  std::vector<std::u16string> out;
  for (const S& s : list) out.push_back(U16(s));
  return out;
}

TEST(ZStringList, GetString) {
  const ZStringList list = ListOf({u"a", u"", u"b"});
  EXPECT_EQ(U16(list.GetString()), u"ab");
  EXPECT_EQ(U16(list.GetString(S(","))), u"a,,b");
  const ZStringList empty;
  EXPECT_EQ(U16(empty.GetString()), u"");
  EXPECT_EQ(U16(empty.GetString(S(","))), u"");
  ZStringList mixed;
  mixed.Add(S("literal"));
  mixed.Add(Z16(u"\u00E9"));
  mixed.Add(Z16(std::u16string(300, u'x').c_str()));
  const S joined = mixed.GetString(S(" - "));
  EXPECT_EQ(U16(joined), u"literal - \u00E9 - " + std::u16string(300, u'x'));
}

TEST(ZStringList, Sorting) {
  ZStringList natural = ListOf({u"Preset 10", u"Preset 9", u"Preset 1"});
  ZStringList insensitive = natural;
  natural.SortAlphaNum();
  EXPECT_EQ(Texts(natural), (std::vector<std::u16string>{u"Preset 1", u"Preset 9", u"Preset 10"}));
  insensitive.Sort();
  EXPECT_EQ(Texts(insensitive), (std::vector<std::u16string>{u"Preset 1", u"Preset 10", u"Preset 9"}));
  // Stable: equal keys keep their order.
  ZStringList equal = ListOf({u"b", u"A", u"B", u"a", u"\u00C1"});
  equal.Sort();
  EXPECT_EQ(Texts(equal), (std::vector<std::u16string>{u"A", u"a", u"\u00C1", u"b", u"B"}));
}

TEST(ZStringList, SortedInsertionAndSearch) {
  ZStringList list;
  const char16_t* names[] = {u"kick", u"Snare", u"hat", u"Clap", u"tom", u"ride", u"crash", u"Perc", u"bass", u"Lead"};
  for (const char16_t* name : names) list.InsertSorted(Z16(name));
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"bass", u"Clap", u"crash", u"hat", u"kick", u"Lead", u"Perc",
                                                     u"ride", u"Snare", u"tom"}));
  EXPECT_EQ(list.BinarySearch(S("SNARE")), 8);
  EXPECT_EQ(list.BinarySearch(S("bass")), 0);
  EXPECT_EQ(list.BinarySearch(S("organ")), -1);
  EXPECT_EQ(ZStringList().BinarySearch(S("x")), -1);
  EXPECT_EQ(list.Insert(100, S("end")), 10);
}

TEST(ZStringList, SimilarityOfWords) {
  struct Case {
    ZStringList a, b;
    int score;
  } cases[] = {
      {ListOf({u"Gain"}), ListOf({u"Gain"}), 2147483647},
      {ListOf({u"Gain", u"Left"}), ListOf({u"Gain"}), 2147483646},
      {ListOf({u"Band", u"Gain", u"Low"}), ListOf({u"Low", u"Band", u"Gain", u"Level"}), 2147483646},
      {ListOf({u"Band", u"Gainx"}), ListOf({u"band", u"Level"}), 16384},
      {ListOf({u"B\u00E4nd", u"Gain"}), ListOf({u"Band"}), 2147483646},  // diacritics ignored
      {ListOf({u"Mid", u"Band", u"Gainx"}), ListOf({u"band", u"gain"}), 16384},  // prefixes compare exactly
      // A run of two from Band, then Gain alone again.
      {ListOf({u"x", u"Band", u"Gain"}), ListOf({u"band", u"gain", u"q"}), 4 * 16384 + 16384},
      {ListOf({u"Gainer", u"y"}), ListOf({u"Gaia", u"z"}), 3},                           // common prefix Gai
      {ListOf({}), ListOf({u"a", u"b"}), 2147483645},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a.GetSimilarity_Words(c.b), c.score) << testing::PrintToString(Texts(c.a));
}

TEST(ZStringList, SimilarityOfSubStrings) {
  EXPECT_EQ((S::MaxSubString<60, 60>(S("Gain"), 0, S("MainGAIN"), 4)), 4);
  EXPECT_EQ((S::MaxSubString<60, 60>(S("Gain"), 0, S("Garden"), 4)), 2);
  EXPECT_EQ((S::MaxSubString<60, 60>(S("Gain"), 0, S("Garden"), 0)), 0);
  EXPECT_EQ((S::MaxSubString<60, 60>(S("Gain"), 1, S("rain"), 10)), 3);
  // Occurrences: Gain occurs once in "Band Gain" (4), the other way not.
  EXPECT_EQ(S("Band Gain").GetSimilarity_SubStringsT(S("gain")), 4 * 1000 - 9 - 4);
  EXPECT_EQ(S("ab").GetSimilarity_SubStringsT(S("xabyab")), 2 * 2 * 1000 - 2 - 6);
  // No occurrence: runs of letters and digits matched inside the other.
  EXPECT_EQ(S("Low-Gain 2").GetSimilarity_SubStringsT(S("gainlow2")), 3 + 4 + 1);
  EXPECT_EQ(S("abc").GetSimilarity_SubStringsT(S("xyz")), 0);
}

// Bank names (first) scored against typed text (second).
TEST(ZStringList, SimilarityOfNamesToTypedText) {
  struct Case {
    const char* name;
    const char* typed;
    int score;
  } cases[] = {
      {"Lead", "lead", 7992},          // one occurrence each way
      {"Lead Synth", "synth", 4985},   // containment weighs most
      {"Warm Strings", "str", 2985},
      {"Lead 2", "le", 1992},
      {"Piano", "Pianos", 4989},
      {"Bank 1", "bank 12", 5987},
      {"aaa", "aa", 3995},             // overlapping occurrences count
      {"Soft Pad", "pads", 4},         // word beginnings: S of Soft, Pad
      {"Bass", "lead", 0},
      {"", "lead", 0},                 // an empty text on either side
      {"Lead", "", 0},
      {"", "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S(c.name).GetSimilarity_SubStringsT(S(c.typed)), c.score) << c.name << " / " << c.typed;
}

TEST(ZStringSet, AddsStableCopies) {
  ZStringSet set;
  static const char literal[] = "Literal";
  EXPECT_EQ(set.Add(S(literal)), literal);
  const char* umlaut = set.Add(Z16(u"\u00C4"));
  EXPECT_STREQ(umlaut, "A");
  const char* name = set.Add(Z16(u"Gain \u00E9"));
  EXPECT_STREQ(name, "Gain e");
  EXPECT_EQ(name, umlaut + 2);  // same page, after the first copy and its terminator
  EXPECT_STREQ(umlaut, "A");
}

TEST(ZStringSet, PageLimits) {
  ZStringSet set;
  const char* small = set.Add(S("x").GetSubString(0, 1) << S(""));
  const S longest = Z16(std::u16string(8191, u'n').c_str());
  const char* page = set.Add(longest);  // fits only in a fresh page
  EXPECT_NE(page, small + 2);
  EXPECT_EQ(std::string(page).size(), 8191u);
  EXPECT_STREQ(small, "x");
  const char* next = set.Add(Z16(u"y"));  // the full page takes nothing more
  // A fresh page may well be allocated right behind the full one.
  EXPECT_TRUE(next < page || next >= page + 8192);
  try {
    set.Add(Z16(std::u16string(8192, u'n').c_str()));
    FAIL() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), u"ZStringSet failure");
    EXPECT_EQ(e.GetCode(), 0);
  }
  set.Clear();
  EXPECT_STREQ(set.Add(Z16(u"again")), "again");
}

}  // namespace

}  // namespace ZStringListTests
