/*
 * Runs storages that own their value and storages bound to an outside variable, then the numeric
 * values built over both. The variable and the storage's changed mark are followed while values
 * are typed, clamped, saved to an XML item and loaded again. The content test swaps a hook shared
 * by the whole program and puts it back at its end.
 */
#include "gui/values/ZValue.h"

#include <gtest/gtest.h>

#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/values/ZTypeStorage.h"
#include "gui/values/ZValueNumber.h"
#include "support/ZStringTest.h"

namespace {

using ZValueDouble = ZValueNumber<double, double, 0, 0>;
using ZValueInt = ZValueNumber<int, int, 1, 0>;

TEST(ZTypeStorage, StandaloneCopiesGetTheirOwnSlot) {
  ZTypeStorage<double> a(2.5, 1);
  EXPECT_FALSE(a.IsBound());
  ZTypeStorage<double> b(a);
  b.Set(3);
  EXPECT_EQ(a.Get(), 2.5);
  EXPECT_EQ(b.Get(), 3);
  EXPECT_FALSE(b.IsBound());
  ZTypeStorage<double> c;
  c = b;
  c.Write(4);
  EXPECT_EQ(b.Get(), 3);
  EXPECT_FALSE(ZTypeStorage<double>().IsChanged());
}

TEST(ZTypeStorage, BoundCopiesShareTheOutsideVariable) {
  double variable = 1;
  ZTypeStorage<double> a = ZTypeStorage<double>::Bind(variable, 0);
  EXPECT_FALSE(a.IsChanged());
  ZTypeStorage<double> b(a);
  EXPECT_TRUE(b.IsBound());
  // Write stores into the variable and leaves the changed mark alone, while Set, used below,
  // stores and marks.
  b.Write(7);
  EXPECT_EQ(variable, 7);
  EXPECT_FALSE(b.IsChanged());
  b.Set(8);
  EXPECT_EQ(a.Get(), 8);
  EXPECT_TRUE(b.IsChanged());
}

TEST(ZValue, ValueOverABoundStorageWritesTheVariable) {
  double field = 5;
  ZValueDouble value(ZTypeStorage<double>::Bind(field, 0), 0, 10);
  EXPECT_FALSE(value.Storage.IsChanged());
  value.SetText_("7");
  EXPECT_EQ(field, 7);
  EXPECT_TRUE(value.Storage.IsChanged());
  // Out of range at construction: pulled in and marked.
  int outside = 50;
  ZValueInt clamped(ZTypeStorage<int>::Bind(outside, 0), 0, 9);
  EXPECT_EQ(outside, 9);
  // Default keeps the 50 found in the variable, since it is not clamped to the range 0 to 9 as the
  // value is.
  EXPECT_EQ(clamped.Default, 50);
  EXPECT_TRUE(clamped.Storage.IsChanged());
}

TEST(ZValue, StoreWritesOnlyNonDefaultValuesAndRestoresDefaults) {
  // The constructor's 0.25 is the default as well as the value, so the first Store writes nothing
  // and loading an item without the attribute gives 0.25 again.
  ZValueDouble value(ZTypeStorage<double>(0.25, 1), 0, 1);
  value.SetId("gain");

  ZXmlItem saved("x");
  ZXmlStore save(saved, ZXmlStore::Saving);
  value.Store(save);
  EXPECT_FALSE(saved.HasAttribute("gain"));

  value.SetText_("0.75");
  value.Store(save);
  ASSERT_TRUE(saved.HasAttribute("gain"));
  EXPECT_EQ(U16(saved.GetAttribute().GetString()), u"0.75");

  // Loading the attribute, then loading an item without it.
  value.SetDefault();
  // SetDefault has just put the value back to 0.25, so the 0.75 expected below can only come from
  // the attribute.
  ZXmlStore load(saved, 0);
  value.Store(load);
  EXPECT_EQ(value.GetValue(), 0.75);
  ZXmlItem empty("x");
  ZXmlStore loadEmpty(empty, 0);
  value.Store(loadEmpty);
  EXPECT_EQ(value.GetValue(), 0.25);

  // A stored value outside the range is pulled back after loading.
  ZXmlItem wide("x");
  wide.SetAttribute("gain", ZVariant(ZStringT<60>("3")));
  ZXmlStore loadWide(wide, 0);
  value.Store(loadWide);
  EXPECT_EQ(value.GetValue(), 1);
}

TEST(ZValue, LoadDefinitionReadsTheId) {
  ZValueInt value;
  EXPECT_EQ(U16(value.GetId()), u"value");
  ZXmlItem item("int");
  item.SetAttribute("id", ZVariant(ZStringT<60>("count")));
  value.LoadDefinition(item);
  EXPECT_EQ(U16(value.GetId()), u"count");
}

TEST(ZValue, DefaultsOfTheBase) {
  ZValueDouble value;
  EXPECT_FALSE(value.SetTime(1));
  EXPECT_EQ(value.GetValue(), 0);
  EXPECT_EQ(value.GetOptimalColumnCount(), 0);
  EXPECT_EQ(value.GetCharFilter(), &ZCharFilter::Float);
  EXPECT_EQ(ZValueInt().GetCharFilter(), &ZCharFilter::Integer);
  EXPECT_EQ(U16(value.GetString()), u"0");
}

// A stand-in for the widget layer's content: the hook only receives a
// reference it hands back to the test.
struct ContentRecord {
  std::u16string text;
  // Stays -1 until the hook runs, which is how the test sees that a null hook did nothing.
  int alignment = -1;
};

void RecordContent(ZContent& content, const ZStringT<60>& text, int alignment) {
  // Valid only because the test passed a ContentRecord under the type ZContent; a real ZContent
  // must not reach this function.
  ContentRecord& record = reinterpret_cast<ContentRecord&>(content);
  record.text = U16(text);
  record.alignment = alignment;
}

TEST(ZValue, ContentsGoThroughTheHook) {
  ContentRecord record;
  ZContent& content = reinterpret_cast<ZContent&>(record);
  ZValueInt value(ZTypeStorage<int>(2, 1), 0, 3);
  // Up to the line that restores the hook only EXPECT is used: a failing ASSERT would return early
  // and leave RecordContent installed for later tests.
  auto* const installed = ZValueHooks::MakeTextContent;
  ZValueHooks::MakeTextContent = nullptr;

  value.GetContent(content);  // no hook: nothing happens
  EXPECT_EQ(record.alignment, -1);

  ZValueHooks::MakeTextContent = RecordContent;
  value.GetContent(content);
  EXPECT_EQ(record.text, u"2");
  EXPECT_EQ(record.alignment, 24);
  // Ratio 1 is the top of the range 0 to 3 and gives "3"; position 1 of the available values is 0
  // + 1 and gives "1".
  value.GetRatioContent(1, content);
  EXPECT_EQ(record.text, u"3");
  value.GetAvailableValueContent(1, content);
  EXPECT_EQ(record.text, u"1");
  ZValueHooks::MakeTextContent = installed;
}

TEST(ZValue, FewerThanTwoAvailableValuesUsePositionZero) {
  ZValueInt single(ZTypeStorage<int>(4, 1), 4, 4);
  EXPECT_EQ(single.GetAvailableValueCount(), 1);
  EXPECT_EQ(U16(single.GetAvailableValueText(3)), u"4");
  EXPECT_FALSE(single.SetAvailableValue(3));
  EXPECT_EQ(single.GetValue(), 4);

  ZValueDouble continuous(ZTypeStorage<double>(0.5, 1), 0, 1);
  EXPECT_EQ(continuous.GetAvailableValueCount(), 0);
  // A continuous value has no list of positions, so 7 counts as position 0, the low end of the
  // range: 0.5 becomes 0 and the change is reported.
  EXPECT_TRUE(continuous.SetAvailableValue(7));
  EXPECT_EQ(continuous.GetValue(), 0);
}

}  // namespace
