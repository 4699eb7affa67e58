#include "gui/values/ZValueList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "support/ZStringTest.h"

namespace {

const char* const Modes[] = {"Soft", "Hard", "Cafe", "Tube", "Extra"};

// A list over the first count names of Modes, as an owner sets one up.
class ModeList {
public:
  explicit ModeList(int count) {
    List.SetNamesReference(&Table);
    List.Count = count;
  }
  const char* const* Table = Modes;
  ZValueStaticStringList List;
};

TEST(ZValueList, FreshListState) {
  ZValueStaticStringList list;
  EXPECT_EQ(U16(list.GetId()), u"value");
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.Default, 0);
  EXPECT_EQ(list.GetIndex(), 0);
  EXPECT_TRUE(list.Storage.IsChanged());
  EXPECT_TRUE(list.IsDiscrete());
  // No names and no items: empty texts, nothing matches.
  EXPECT_EQ(U16(list.GetText_()), u"");
  EXPECT_FALSE(list.SetText_("Soft"));
  EXPECT_EQ(list.GetRatio(), 0);
}

TEST(ZValueList, RatiosSpreadTheItemsEvenly) {
  struct Case {
    int Count;
    double Ratio;
    int Item;
  };
  // Halves round to even: 3 x 1/3 - 0.5 = 0.5 gives 0, 3 x 2/3 - 0.5 = 1.5
  // gives 2, 4 x 0.5 - 0.5 = 1.5 gives 2, 4 x 1 - 0.5 = 3.5 gives 4 -> 3.
  const Case cases[] = {{3, 0, 0},     {3, 0.5, 1}, {3, 1, 2},   {3, 1.0 / 3, 0}, {3, 2.0 / 3, 2},
                        {4, 0, 0},     {4, 0.3, 1}, {4, 0.5, 2}, {4, 1, 3},       {4, -5, 0},
                        {4, 7, 3},     {1, 0.9, 0}, {0, 0.5, 0}};
  for (const Case& c : cases) {
    ModeList m(c.Count);
    m.List.Storage.Write(c.Count > 1 ? 1 : 0);
    m.List.SetRatio(c.Ratio);
    EXPECT_EQ(m.List.GetIndex(), c.Item) << c.Count << " items, ratio " << c.Ratio;
    EXPECT_EQ(U16(m.List.GetRatioText(c.Ratio)), U16(m.List.GetText_()));
  }
  ModeList three(3);
  for (int i = 0; i < 3; ++i) {
    three.List.Storage.Write(i);
    EXPECT_EQ(three.List.GetRatio(), i * 0.5);
  }
  ModeList four(4);
  four.List.Storage.Write(2);
  EXPECT_DOUBLE_EQ(four.List.GetRatio(), 2.0 / 3);
  // An index past the list reads as the last item.
  four.List.Storage.Write(9);
  EXPECT_EQ(four.List.GetRatio(), 1);
}

TEST(ZValueList, SetRatioReportsWritesAndNaNSelectsTheFirstItem) {
  ModeList m(3);
  m.List.Storage.ClearChanged();
  EXPECT_FALSE(m.List.SetRatio(0));
  EXPECT_TRUE(m.List.Storage.IsChanged());
  EXPECT_TRUE(m.List.SetRatio(1));
  EXPECT_TRUE(m.List.SetRatio(std::nan("")));
  EXPECT_EQ(m.List.GetIndex(), 0);
}

TEST(ZValueList, TypedNamesIgnoreCaseAndAccents) {
  ModeList m(4);
  EXPECT_TRUE(m.List.SetText_(Z16(u"CAF\u00C9")));
  EXPECT_EQ(m.List.GetIndex(), 2);
  EXPECT_EQ(U16(m.List.GetText_()), u"Cafe");
  // A match on the current item writes nothing but marks the value changed.
  m.List.Storage.ClearChanged();
  EXPECT_FALSE(m.List.SetText_("cafe"));
  EXPECT_TRUE(m.List.Storage.IsChanged());
  // Unknown names, prefixes and items beyond the count change nothing.
  m.List.Storage.ClearChanged();
  for (const char* text : {"Caf", "Cafes", "Extra", ""}) {
    EXPECT_FALSE(m.List.SetText_(text)) << text;
    EXPECT_EQ(m.List.GetIndex(), 2);
  }
  EXPECT_FALSE(m.List.Storage.IsChanged());

  EXPECT_DOUBLE_EQ(m.List.ParseRatioText("tube"), 1);
  EXPECT_DOUBLE_EQ(m.List.ParseRatioText("Hard"), 1.0 / 3);
  EXPECT_EQ(m.List.ParseRatioText("Extra"), 0);
  ModeList one(1);
  EXPECT_EQ(one.List.ParseRatioText("Soft"), 0);
}

TEST(ZValueList, TheOwnerMaySwapTheTable) {
  const char* const other[] = {"Low", "High"};
  ModeList m(2);
  m.List.Storage.Write(1);
  EXPECT_EQ(U16(m.List.GetText_()), u"Hard");
  m.Table = other;
  EXPECT_EQ(U16(m.List.GetText_()), u"High");
  EXPECT_EQ(U16(m.List.GetAvailableValueText(0)), u"Low");
  EXPECT_EQ(m.List.GetAvailableValueCount(), 2);
}

TEST(ZValueList, EnsureRangeKeepsTheIndexInsideTheList) {
  struct Case {
    int Count;
    int Index;
    int Expected;
    bool Marked;
  };
  const Case cases[] = {{3, 1, 1, false}, {3, -4, 0, true}, {3, 3, 2, true}, {0, 0, 0, true}, {0, 5, 0, true}};
  for (const Case& c : cases) {
    ModeList m(c.Count);
    m.List.Storage.Write(c.Index);
    m.List.Storage.ClearChanged();
    m.List.EnsureRange();
    EXPECT_EQ(m.List.GetIndex(), c.Expected) << c.Count << "/" << c.Index;
    EXPECT_EQ(m.List.Storage.IsChanged(), c.Marked) << c.Count << "/" << c.Index;
  }
}

TEST(ZValueList, SteppingStopsAtTheEnds) {
  ModeList m(5);
  m.List.Storage.Write(4);
  EXPECT_FALSE(m.List.UpDown(1, 3));
  EXPECT_TRUE(m.List.UpDown(-2, 0));
  EXPECT_EQ(m.List.GetIndex(), 2);
  EXPECT_FALSE(m.List.UpDown(0, 0));

  struct Case {
    int Steps;
    int Expected;
  };
  // A quarter of the steps, at least one item.
  const Case cases[] = {{5, 1}, {8, 2}, {1, 1}, {-3, -1}, {-9, -2}, {0, 0}, {1000, 4}, {-2147483647 - 1, -4}};
  for (const Case& c : cases) {
    m.List.Storage.Write(2);
    m.List.Increase(c.Steps);
    EXPECT_EQ(m.List.GetIndex(), std::clamp(2 + c.Expected, 0, 4)) << c.Steps;
  }
  m.List.Storage.Write(0);
  EXPECT_FALSE(m.List.Increase(-4));
}

TEST(ZValueList, DefaultAndAvailableValues) {
  ModeList m(4);
  m.List.Default = 3;
  EXPECT_FALSE(m.List.IsDefault());
  EXPECT_TRUE(m.List.SetDefault());
  EXPECT_TRUE(m.List.IsDefault());
  EXPECT_FALSE(m.List.SetDefault());
  // A default beyond the list is corrected.
  m.List.Default = 7;
  m.List.SetDefault();
  EXPECT_EQ(m.List.GetIndex(), 3);
  // Menus set an index without a range check.
  EXPECT_TRUE(m.List.SetAvailableValue(1));
  EXPECT_FALSE(m.List.SetAvailableValue(1));
  EXPECT_TRUE(m.List.SetAvailableValue(6));
  EXPECT_EQ(m.List.GetIndex(), 6);
  EXPECT_EQ(U16(m.List.GetText_()), u"");
}

TEST(ZValueList, StoredByName) {
  ModeList m(4);
  m.List.SetId("Mode");
  m.List.Default = 0;
  m.List.Storage.Write(2);
  ZXmlItem item("Settings");
  ZXmlStore save(item, ZXmlStore::Saving);
  m.List.Store(save);
  ASSERT_TRUE(item.HasAttribute("Mode"));
  EXPECT_EQ(U16(item.GetAttribute().GetString()), u"Cafe");

  // The name survives a reordered table.
  const char* const reordered[] = {"Tube", "Cafe", "Soft", "Hard"};
  m.Table = reordered;
  m.List.Storage.Write(0);
  ZXmlStore load(item, 0);
  m.List.Store(load);
  EXPECT_EQ(m.List.GetIndex(), 1);

  // A name no longer in the list keeps the index; an absent one restores
  // the default.
  item.SetAttribute("Mode", ZVariant("Gone"));
  m.List.Store(load);
  EXPECT_EQ(m.List.GetIndex(), 1);
  item.DeleteAttribute("Mode");
  m.List.Store(load);
  EXPECT_EQ(m.List.GetIndex(), 0);

  // The default writes nothing.
  ZXmlItem empty("Settings");
  ZXmlStore saveEmpty(empty, ZXmlStore::Saving);
  m.List.Store(saveEmpty);
  EXPECT_TRUE(empty.GetAttributes().IsEmpty());
}

}  // namespace
