/*
 * Tests ZKeywordFilter. It splits a filter text on '|' into groups and on '&' into keywords. It
 * accepts a text when it finds every keyword of at least one group, ignoring A..Z case and
 * diacritics. The case table covers separators, spacing, empty groups and keywords beyond Latin-1,
 * and a second test counts the keywords in each group. A filter with no groups accepts every text,
 * whether it was never initialized or was initialized with an empty text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZKeywordFilter.h"
#include "core/ZString.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

TEST(ZKeywordFilter, Matches) {
  struct Case {
    const char16_t* filter;
    const char16_t* text;
    bool expected;
  };
  const Case cases[] = {
      // '|' is or, '&' is and; case of A..Z and diacritics ignored.
      {u"bass|lead&soft", u"Soft Lead", true},
      {u"bass|lead&soft", u"Bass 1", true},
      {u"bass|lead&soft", u"Lead Hard", false},
      {u"bass|lead&soft", u"", false},
      {u"BASS", u"deep bass", true},
      {u"\u00E9", u"CAF\u00C9", true},
      {u"\u00E9", u"Cafe", true},
      // Spaces around the separators belong to the keywords.
      {u"bass & lead", u"Bass Lead", true},
      {u"bass & lead", u"Bass & Lead", true},
      {u"bass & lead", u"BassLead", false},
      {u"bass &lead", u"Bass Lead", true},
      {u" lead", u"Lead", false},
      // Empty groups are dropped; an empty keyword matches every text.
      {u"", u"anything", true},
      {u"|", u"anything", true},
      {u"a||b", u"b", true},
      {u"a||b", u"c", false},
      {u"bass|", u"lead", false},
      {u"a&&b", u"ab", true},
      {u"a&&b", u"a", false},
      {u"&", u"x", true},
      // Keywords beyond Latin-1.
      {u"\u0431\u0430\u0441|lead", u"\u0413\u043B\u0443\u0431\u043E\u043A\u0438\u0439 \u0431\u0430\u0441", true},
      {u"\u4E2D", u"a-b", false},
  };
  for (const Case& c : cases) {
    // Failures are identified by case index because the UTF-16 texts may not print readably.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    ZKeywordFilter filter;
    // A fresh filter for each case, so no groups carry over from earlier cases.
    filter.Initialize(Z16(c.filter));
    EXPECT_EQ(filter.Is(Z16(c.text)), c.expected);
  }
}

TEST(ZKeywordFilter, GroupsAndKeywords) {
  struct Case {
    const char* filter;
    std::vector<int> keywordsPerGroup;
  };
  const Case cases[] = {
      {"", {}},
      {"|", {}},
      {"||", {}},
      {"a", {1}},
      {"a||b", {1, 1}},
      {"|a|", {1}},
      {"a&&b", {3}},
      {"&x", {2}},
      {"x&", {1}},
      {"&", {1}},
      {"bass|lead&soft", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    ZKeywordFilter filter;
    // A leading '&' keeps an empty keyword ("&x" gives 2), while a trailing one does not ("x&"
    // gives 1).
    filter.Initialize(S(c.filter));
    std::vector<int> counts;
    for (const ZKeywordFilter::Item* item : filter.GetGroups()) counts.push_back(item->GetCount());
    EXPECT_EQ(counts, c.keywordsPerGroup);
  }
  ZKeywordFilter filter;
  filter.Initialize("bass & lead");
  ASSERT_EQ(filter.GetGroups().GetCount(), 1);
  // Each keyword keeps its neighbouring space ("bass " and " lead"), which gives a length of 5.
  EXPECT_EQ(filter.GetGroups()[0]->Get(0).GetPatternLength(), 5);
  EXPECT_EQ(filter.GetGroups()[0]->Get(1).GetPatternLength(), 5);
  EXPECT_FALSE(filter.GetGroups()[0]->Get(1).IsCaseSensitive());
}

TEST(ZKeywordFilter, LifeCycle) {
  ZKeywordFilter filter;
  // An uninitialized filter has no groups, so every text passes.
  EXPECT_TRUE(filter.Is("anything"));
  filter.Initialize("pad|lead");
  EXPECT_TRUE(filter.Is("Warm Pad"));
  // Initialize replaces the earlier groups instead of adding to them, so "Warm Pad" no longer
  // matches.
  filter.Initialize("bass");
  EXPECT_FALSE(filter.Is("Warm Pad"));
  EXPECT_TRUE(filter.Is("Sub Bass"));
  filter.Initialize("");
  EXPECT_TRUE(filter.Is("Warm Pad"));
  EXPECT_TRUE(filter.GetGroups().IsEmpty());
}

}  // namespace
