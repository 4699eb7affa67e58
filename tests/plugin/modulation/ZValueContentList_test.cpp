/*
 * Tests ZValueContentList, a value that selects one entry of an external list of contents by
 * index, through a list pointer and a count set apart from the list. Ratios map to entries, and
 * entries map back to the ratio index / (Count - 1), which is 0 when there is a single entry. Text
 * selects an entry by name, ignoring case. Reads check the index against both the count and the
 * list, so out-of-range indices and counts give empty results.
 */
#include "plugin/modulation/ZValueContentList.h"

#include <gtest/gtest.h>

#include "support/ZStringTest.h"

namespace {

// Fills a list with the named contents and points the value at it, with Count equal to the list
// size.
struct Banks {
  ZList<ZContent, 0> contents;
  ZValueContentList value;
  explicit Banks(std::initializer_list<const char*> names) {
    for (const char* name : names) contents.Add(new ZContent(ZStringT<60>(name)));
    value.Contents = &contents;
    value.Count = contents.GetCount();
  }
};

TEST(ZValueContentList, RatiosSelectContents) {
  Banks banks({"Soft", "Warm", "Bright", "Dark"});
  // Ratios outside 0 to 1 select the first or last entry; 0.25 still selects Soft, while 0.3
  // already selects Warm.
  struct Case {
    double ratio;
    const char16_t* text;
  } cases[] = {{0, u"Soft"}, {0.25, u"Soft"}, {0.3, u"Warm"}, {0.625, u"Bright"}, {1, u"Dark"}, {1.5, u"Dark"}, {-1, u"Soft"}};
  for (const Case& c : cases) {
    ZContent content;
    banks.value.GetRatioContent(c.ratio, content);
    EXPECT_EQ(U16(content.GetText()), c.text) << c.ratio;
    EXPECT_EQ(U16(banks.value.GetRatioText(c.ratio)), c.text) << c.ratio;
    EXPECT_EQ(content.GetReferenceCount(), 2);  // shares the listed content
  }
  // Parsing ignores case and returns index / (Count - 1): Bright is index 2, so 2/3. An unknown
  // name gives 0.
  EXPECT_DOUBLE_EQ(banks.value.ParseRatioText(ZStringT<60>("bright")), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(banks.value.ParseRatioText(ZStringT<60>("None")), 0);
  EXPECT_EQ(banks.value.GetAvailableValueCount(), 4);
  EXPECT_EQ(U16(banks.value.GetAvailableValueText(3)), u"Dark");
  ZContent third;
  banks.value.GetAvailableValueContent(2, third);
  EXPECT_EQ(U16(third.GetText()), u"Bright");
}

TEST(ZValueContentList, TextSelectsIgnoringCase) {
  Banks banks({"Soft", "Warm", "Bright", "Dark"});
  banks.value.Storage.ClearChanged();
  // An unknown name keeps index 0 and does not mark the storage changed.
  EXPECT_FALSE(banks.value.SetText_(ZStringT<60>("Loud")));
  EXPECT_EQ(banks.value.GetIndex(), 0);
  EXPECT_FALSE(banks.value.Storage.IsChanged());
  EXPECT_TRUE(banks.value.SetText_(ZStringT<60>("WARM")));
  EXPECT_EQ(banks.value.GetIndex(), 1);
  EXPECT_TRUE(banks.value.Storage.IsChanged());
  banks.value.Storage.ClearChanged();
  EXPECT_FALSE(banks.value.SetText_(ZStringT<60>("warm")));  // already selected, still touched
  EXPECT_TRUE(banks.value.Storage.IsChanged());
  EXPECT_EQ(U16(banks.value.GetText_()), u"Warm");
  EXPECT_EQ(U16(banks.value.GetString()), u"Warm");
  banks.value.ParseString(ZStringT<60>("dark"));
  EXPECT_EQ(banks.value.GetIndex(), 3);
  ZContent current;
  banks.value.GetContent(current);
  EXPECT_EQ(U16(current.GetText()), u"Dark");
}

TEST(ZValueContentList, ReadsStayInsideTheList) {
  Banks banks({"Soft", "Warm", "Bright", "Dark"});
  banks.value.Storage.Set(7);  // a stale index
  EXPECT_TRUE(banks.value.GetText_().IsEmpty());
  ZContent content(ZStringT<60>("old"));
  banks.value.GetContent(content);
  EXPECT_TRUE(content.GetText().IsEmpty());
  EXPECT_EQ(content.GetReferenceCount(), 0);  // an empty content: no record shared
  banks.value.GetAvailableValueContent(-1, content);
  EXPECT_TRUE(content.GetText().IsEmpty());

  banks.value.Count = 9;  // a stale count
  // With Count 9, ratio 1 points at index 8, outside the list, so the text is empty.
  EXPECT_TRUE(banks.value.GetRatioText(1).IsEmpty());
  // Parsing still divides by the count that was set: Dark is index 3, so 3/8.
  EXPECT_DOUBLE_EQ(banks.value.ParseRatioText(ZStringT<60>("dark")), 3.0 / 8.0);

  Banks none({});
  EXPECT_TRUE(none.value.GetText_().IsEmpty());
  EXPECT_TRUE(none.value.GetRatioText(0.5).IsEmpty());
  // A null list with a nonzero count reads empty, and setting a text fails.
  none.value.Contents = nullptr;
  none.value.Count = 2;
  EXPECT_TRUE(none.value.GetText_().IsEmpty());
  EXPECT_FALSE(none.value.SetText_(ZStringT<60>("")));

  Banks one({"Only"});
  // A single entry parses to 0, and every ratio shows it.
  EXPECT_DOUBLE_EQ(one.value.ParseRatioText(ZStringT<60>("only")), 0);
  EXPECT_EQ(U16(one.value.GetRatioText(0.7)), u"Only");
}

}  // namespace
