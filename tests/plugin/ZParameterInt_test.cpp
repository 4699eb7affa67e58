/*
 * Tests the integer and enumeration parameters: how a value maps to and from the 0..1 ratio the
 * host uses, where texts and random settings come from, and how Store and StoreValue write and
 * read XML attributes in the three store modes. Each test builds a parameter with SetUpInt or
 * SetUpEnum, which set the range or the names before SetI or SetE is called, and then drives it
 * through Value.Storage or the ratio setters. Loads are checked case by case against out-of-range,
 * NaN, textual and absent attributes. The event-log test drains the UI queue with ZTestDrainUi
 * before resetting the log and again before reading it.
 */
#include "plugin/ZParameterInt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "gui/values/ZValueUnits.h"
#include "plugin/ZPlugin.h"
#include "support/ZParameterEventLog.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"

namespace {

using ZParameterInt = ZParameterIntT<ZValueNumber<int, int, 1, 0>>;

// An owner with empty load hooks, so the first test can count the parameters registered with a
// plug-in.
class TestPlugin : public ZPlugin {
  void LoadUpdate() override {}
  void LoadUpdateGUI() override {}
};

// An integer parameter over min..max with the given default.
void SetUpInt(ZParameterInt& p, ZPlugin* plugin, const char* name, int min, int max, int defaultValue) {
  // The range is set first because SetI is given only the default, and the default ratio is taken
  // against Min and Max.
  p.Value.Min = min;
  p.Value.Max = max;
  p.SetI(plugin, ZStringT<4>(name), ZStringT<4>(), ZStringT<4>(), defaultValue);
}

// Tests pass a count and use only the first three or four names, so "Noise" lies outside the list
// in most of them.
const char* const Shapes[] = {"Sine", "Triangle", "Saw", "Square", "Noise"};

// An enumeration over the first count names of table.
void SetUpEnum(ZParameterEnumBaseT<ZValueStaticStringList>& p, ZPlugin* plugin, const char* name,
               const char* const* table, int count, int defaultIndex) {
  // The names come before SetE so that the default index refers to this list.
  p.SetNames(table, count);
  p.SetE(plugin, ZStringT<4>(name), ZStringT<4>(), ZStringT<4>(), defaultIndex);
}

// Saving writes; NewParameterIDs reads attributes named "#" plus the parameter name; mode 0 reads
// the older attribute forms (see OldDocumentsPreferTheNameForm).
ZXmlStore Saving(ZXmlItem& item) { return ZXmlStore(item, ZXmlStore::Saving); }
ZXmlStore LoadingNew(ZXmlItem& item) { return ZXmlStore(item, ZXmlStore::NewParameterIDs); }
ZXmlStore LoadingOld(ZXmlItem& item) { return ZXmlStore(item, 0); }

class ParameterIntTest : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
};

// --- Integers --------------------------------------------------------------------------

TEST_F(ParameterIntTest, IntegerSetUpAndRatios) {
  TestPlugin plugin;
  ZParameterInt p;
  SetUpInt(p, &plugin, "Steps", 0, 10, 4);
  EXPECT_EQ(p.GetParameterType(), 2);
  EXPECT_TRUE(p.GetSetting(ZParameter::Stepped));
  EXPECT_EQ(p.GetInt(), 4);
  // SetI marks the storage changed, even though the value is only the default.
  EXPECT_TRUE(p.Value.Storage.IsChanged());
  EXPECT_EQ(p.GetValue(), &p.Value);
  // 0..10 holds 11 integers.
  EXPECT_EQ(p.GetParameterValueCount(), 11);
  // (4 - 0) / (10 - 0) = 0.4; the edited, processing and default ratios all agree.
  EXPECT_DOUBLE_EQ(p.GetParameterEdited(), 0.4);
  EXPECT_DOUBLE_EQ(p.GetParameterProcessing(), 0.4);
  EXPECT_DOUBLE_EQ(p.GetParameterDefaultValue(), 0.4);
  EXPECT_EQ(plugin.GetParameterList().GetCount(), 1);

  // An empty range gives ratio 0; a value outside the range is clamped.
  ZParameterInt flat;
  SetUpInt(flat, nullptr, "Flat", 3, 3, 3);
  EXPECT_EQ(flat.GetParameterEdited(), 0);
  // Write stores -7 below Min; the ratio read back is clamped to 0.
  p.Value.Storage.Write(-7);
  EXPECT_EQ(p.GetParameterEdited(), 0);
}

TEST_F(ParameterIntTest, IntegerRatiosRoundHalvesToEven) {
  ZParameterInt p;
  SetUpInt(p, nullptr, "Steps", 0, 10, 0);
  ZParameterEventLog log;
  log.Attach(p);
  struct Case {
    double Ratio;
    int Value;
  };
  // Over 0..10: 0.25 gives 2.5 and 0.75 gives 7.5, which go to the even neighbours 2 and 8; 0.36
  // gives 3.6 → 4, 0.34 gives 3.4 → 3, 0.96 gives 9.6 → 10; 1.5 and -2 clamp to the ends.
  const Case cases[] = {{0.25, 2}, {0.75, 8}, {0.36, 4}, {0.34, 3}, {1.5, 10}, {-2, 0}, {0.96, 10}};
  for (const Case& c : cases) {
    p.SetParameterEdited(c.Ratio);
    EXPECT_EQ(p.GetInt(), c.Value) << c.Ratio;
  }
  p.Value.Storage.Write(5);
  // True only when the integer changes: 5 becomes 2, the repeat stays 2 and returns false, and NaN
  // is refused, leaving 2.
  EXPECT_TRUE(p.SetParameterEdited(0.25));
  EXPECT_FALSE(p.SetParameterEdited(0.25));
  EXPECT_FALSE(p.SetParameterEdited(std::nan("")));
  EXPECT_EQ(p.GetInt(), 2);
  ZTestDrainUi();
  log.Reset();
  // Two equal sets yield a single "GUI" event, because the repeated 0.75 changes nothing.
  p.SetParameterEdited(0.75);
  p.SetParameterEdited(0.75);
  ZTestDrainUi();
  // No processing steps: the value is one for both sides.
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"GUI"}));
}

TEST_F(ParameterIntTest, IntegerTextsComeFromTheValueType) {
  // A different value type: the parameter's text, ratio text and parsing must match what Value
  // itself gives.
  ZParameterIntT<ZValueIntSigned> p;
  p.Value.Min = -12;
  p.Value.Max = 12;
  p.SetI(nullptr, "Semitones", "", "", 0);
  p.Value.Storage.Write(5);
  EXPECT_EQ(U16(p.GetParameterValueText()), U16(p.Value.GetText_()));
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0)), U16(p.Value.GetRatioText(0)));
  EXPECT_DOUBLE_EQ(p.ParseParameterValueText("6"), p.Value.ParseRatioText("6"));
}

TEST_F(ParameterIntTest, RandomSettingsOnlyWhenAllowed) {
  ZParameterInt p;
  SetUpInt(p, nullptr, "Steps", -3, 9, 2);
  using Rand = ZRandT<ZRandBase, unsigned int>;
  // With RandomAllowed clear, GenerateRandomSettings keeps the value and does not advance the
  // global generator.
  Rand::Global = 12345;
  p.GenerateRandomSettings();
  EXPECT_EQ(p.GetInt(), 2);
  EXPECT_EQ(Rand::Global, 12345u);

  p.Options |= ZParameterInt::RandomAllowed;
  p.Value.Storage.ClearChanged();
  // Reproduces the generator: a 48-bit linear congruential step from the same seed, then bits 16
  // upward modulo the 13 integers of -3..9, shifted by Min.
  uint64 state = 12345;
  for (int i = 0; i < 20; ++i) {
    state = (state * 25214903917ull + 11) & ((uint64(1) << 48) - 1);
    const int expected = -3 + int(uint32(state >> 16) % 13u);
    p.GenerateRandomSettings();
    EXPECT_EQ(p.GetInt(), expected);
  }
  EXPECT_TRUE(p.Value.Storage.IsChanged());
}

TEST_F(ParameterIntTest, IntegerStoreWritesOnlyChangedValuesUnlessGeneric) {
  ZParameterInt p;
  SetUpInt(p, nullptr, "Steps 2", 0, 10, 4);
  ZXmlItem item("State");
  ZXmlStore save = Saving(item);
  // In the non-generic form a value equal to its default is not written.
  p.Store(save, false);
  EXPECT_TRUE(item.GetAttributes().IsEmpty());
  // The generic form writes even the default, as a 32-bit integer under "#Steps" and not under
  // "#Steps 2".
  p.Store(save, true);
  ASSERT_TRUE(item.HasAttribute("#Steps"));
  EXPECT_EQ(item.GetAttribute().GetKind(), ZVariant::KindInt32);

  p.Value.Storage.Write(7);
  ZXmlItem changed("State");
  ZXmlStore saveChanged = Saving(changed);
  p.Store(saveChanged, false);
  ASSERT_TRUE(changed.HasAttribute("#Steps 2"));
  EXPECT_EQ(changed.GetAttribute().GetInt32(), 7);

  p.Value.Storage.Write(0);
  p.Value.Storage.ClearChanged();
  // Loading restores 7 and sets the changed flag that was just cleared.
  ZXmlStore load = LoadingNew(changed);
  p.Store(load, false);
  EXPECT_EQ(p.GetInt(), 7);
  EXPECT_TRUE(p.Value.Storage.IsChanged());
  // Absent: the default.
  ZXmlItem empty("State");
  ZXmlStore loadEmpty = LoadingNew(empty);
  // With no attribute the load gives the default 4; it does not keep 7.
  p.Store(loadEmpty, false);
  EXPECT_EQ(p.GetInt(), 4);
}

TEST_F(ParameterIntTest, IntegerLoadingClampsAndRejectsNaN) {
  ZParameterInt p;
  SetUpInt(p, nullptr, "Steps", -5, 10, 3);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    ZVariant Stored;
    int Expected;
  };
  // Over -5..10 with default 3: the huge integers and ±infinity clamp to the ends, NaN gives the
  // default, 2.5 loads as 2, numeric text is parsed and then clamped, and unparsable text gives 0,
  // which lies inside the range.
  const Case cases[] = {{ZVariant(int(1000000000)), 10},
                        {ZVariant(int(-6)), -5},
                        {ZVariant(int64(1) << 40), 10},
                        {ZVariant(inf), 10},
                        {ZVariant(-inf), -5},
                        {ZVariant(std::nan("")), 3},
                        {ZVariant(2.5), 2},
                        {ZVariant("8"), 8},
                        {ZVariant("-20"), -5},
                        {ZVariant("text"), 0}};
  for (const Case& c : cases) {
    ZXmlItem item("State");
    item.SetAttribute("#Steps", c.Stored);
    // A fresh 1 before each load, so every result comes from the attribute and not from the
    // previous case.
    p.Value.Storage.Write(1);
    ZXmlStore load = LoadingNew(item);
    p.Store(load, false);
    EXPECT_EQ(p.GetInt(), c.Expected) << Narrow(c.Stored.GetString());
  }
}

TEST_F(ParameterIntTest, IntegerStoreValueUsesTheCallersNameAndDefault) {
  ZParameterInt p;
  SetUpInt(p, nullptr, "Steps", 0, 10, 4);
  ZXmlItem item("LFO");
  ZXmlStore save = Saving(item);
  // Nothing is written because the value 4 equals the caller's default; with 6 the 4 is written
  // under the caller's plain name, with no "#".
  p.StoreValue(save, "Count", 4);
  EXPECT_TRUE(item.GetAttributes().IsEmpty());
  p.StoreValue(save, "Count", 6);
  ASSERT_TRUE(item.HasAttribute("Count"));
  EXPECT_EQ(item.GetAttribute().GetInt32(), 4);

  // Loading clamps (a damaged document cannot put the value out of range)
  // and leaves the changed flag alone.
  item.SetAttribute("Count", ZVariant(int(99)));
  p.Value.Storage.ClearChanged();
  ZXmlStore load = LoadingOld(item);
  // 99 is clamped to Max 10.
  p.StoreValue(load, "Count", 1);
  EXPECT_EQ(p.GetInt(), 10);
  EXPECT_FALSE(p.Value.Storage.IsChanged());
  // An absent name or NaN gives the caller's default (1, then 2), not the parameter's own.
  p.StoreValue(load, "Missing", 1);
  EXPECT_EQ(p.GetInt(), 1);
  item.SetAttribute("Count", ZVariant(std::nan("")));
  p.StoreValue(load, "Count", 2);
  EXPECT_EQ(p.GetInt(), 2);
}

// --- Enumerations ----------------------------------------------------------------------

TEST_F(ParameterIntTest, EnumerationSetUpAndRatios) {
  ZParameterEnumBaseT<ZValueStaticStringList> p;
  SetUpEnum(p, nullptr, "Shape", Shapes, 4, 1);
  // Type 3 where integers report 2; SetE also sets StoreByName.
  EXPECT_EQ(p.GetParameterType(), 3);
  EXPECT_TRUE(p.GetSetting(ZParameter::Stepped));
  EXPECT_TRUE(p.Options & p.StoreByName);
  EXPECT_EQ(p.GetIndex(), 1);
  EXPECT_EQ(p.Value.Default, 1);
  EXPECT_EQ(p.GetParameterValueCount(), 4);
  // The ratio is index / (count - 1): 1 / 3 for index 1 of four.
  EXPECT_DOUBLE_EQ(p.GetParameterDefaultValue(), 1.0 / 3);

  // 0.5 selects index 2, which reads back as 2/3; 0.55 stays at index 2 and returns false; 1
  // selects the last index, 3.
  EXPECT_TRUE(p.SetParameterEdited(0.5));
  EXPECT_EQ(p.GetIndex(), 2);
  EXPECT_DOUBLE_EQ(p.GetParameterEdited(), 2.0 / 3);
  EXPECT_FALSE(p.SetParameterEdited(0.55));
  EXPECT_TRUE(p.SetParameterEdited(1));
  EXPECT_EQ(p.GetIndex(), 3);
  EXPECT_EQ(U16(p.GetParameterValueText()), u"Square");
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.3)), u"Triangle");
  // Parsing ignores case, so "saw" gives 2/3; "Noise" lies beyond the four names and gives 0, and
  // ParseEName gives -1 for it.
  EXPECT_DOUBLE_EQ(p.ParseParameterValueText("saw"), 2.0 / 3);
  EXPECT_EQ(p.ParseParameterValueText("Noise"), 0);
  EXPECT_EQ(p.ParseEName("NOISE"), -1);
  EXPECT_EQ(p.ParseEName("sine"), 0);

  // Three items: a third rounds down to the first, two thirds up to the last.
  ZParameterEnumBaseT<ZValueStaticStringList> three;
  SetUpEnum(three, nullptr, "Three", Shapes, 3, 1);
  three.SetParameterEdited(1.0 / 3);
  EXPECT_EQ(three.GetIndex(), 0);
  three.SetParameterEdited(2.0 / 3);
  EXPECT_EQ(three.GetIndex(), 2);
}

TEST_F(ParameterIntTest, EnumerationsStoredByNameSurviveNewItems) {
  ZParameterEnumBaseT<ZValueStaticStringList> p;
  SetUpEnum(p, nullptr, "Shape", Shapes, 4, 0);
  p.SetParameterEdited(1);  // Square
  ZXmlItem item("State");
  ZXmlStore save = Saving(item);
  // With StoreByName the name "Square" is written, not its index.
  p.Store(save, false);
  ASSERT_TRUE(item.HasAttribute("#Shape"));
  EXPECT_EQ(U16(item.GetAttribute().GetString()), u"Square");

  const char* const extended[] = {"Sine", "Pulse", "Triangle", "Ramp", "Saw", "Square"};
  ZParameterEnumBaseT<ZValueStaticStringList> later;
  SetUpEnum(later, nullptr, "Shape", extended, 6, 0);
  ZXmlStore load = LoadingNew(item);
  // In the longer list "Square" is index 5, so the name keeps its meaning while indices shift.
  later.Store(load, false);
  EXPECT_EQ(later.GetIndex(), 5);

  // A name that no longer exists loads the first item; an absent one the
  // default.
  item.SetAttribute("#Shape", ZVariant("Wobble"));
  // An unknown name gives index 0; an absent attribute gives the default, 2 here.
  later.Store(load, false);
  EXPECT_EQ(later.GetIndex(), 0);
  later.Value.Default = 2;
  item.DeleteAttribute("#Shape");
  later.Store(load, false);
  EXPECT_EQ(later.GetIndex(), 2);
}

TEST_F(ParameterIntTest, EnumerationsStoredByIndex) {
  ZParameterEnumBaseT<ZValueStaticStringList> p;
  SetUpEnum(p, nullptr, "Shape", Shapes, 4, 1);
  // Clears every option, StoreByName included, so the index form is written.
  p.Options = 0;
  // Saving first brings the index inside the list.
  p.Value.Storage.Write(9);
  ZXmlItem item("State");
  ZXmlStore save = Saving(item);
  // Saving first clamps 9 to 3, the last of four, and writes it as Int32.
  p.Store(save, false);
  ASSERT_TRUE(item.HasAttribute("#Shape"));
  EXPECT_EQ(item.GetAttribute().GetKind(), ZVariant::KindInt32);
  EXPECT_EQ(item.GetAttribute().GetInt32(), 3);

  struct Case {
    ZVariant Stored;
    int Expected;
  };
  // 40 and 1e300 clamp to 3, -3 to 0, NaN gives the default 1, and the text "2" is read as 2.
  const Case cases[] = {{ZVariant(int(2)), 2},     {ZVariant(int(40)), 3},  {ZVariant(int(-3)), 0},
                        {ZVariant(std::nan("")), 1}, {ZVariant("2"), 2}, {ZVariant(1e300), 3}};
  for (const Case& c : cases) {
    item.SetAttribute("#Shape", c.Stored);
    ZXmlStore load = LoadingNew(item);
    p.Store(load, false);
    EXPECT_EQ(p.GetIndex(), c.Expected) << Narrow(c.Stored.GetString());
  }
}

TEST_F(ParameterIntTest, OldDocumentsPreferTheNameForm) {
  ZParameterEnumBaseT<ZValueStaticStringList> p;
  SetUpEnum(p, nullptr, "Shape", Shapes, 4, 0);
  ZXmlItem item("State");
  item.SetAttribute("parameterShapeEnum", ZVariant("Saw"));
  item.SetAttribute("parameterShape", ZVariant(int(1)));
  item.SetAttribute("#Shape", ZVariant("Square"));
  // Mode 0 reads "parameterShapeEnum" before "parameterShape" and ignores "#Shape", so "Saw" gives
  // index 2, not Square.
  ZXmlStore load = LoadingOld(item);
  p.Store(load, false);
  EXPECT_EQ(p.GetIndex(), 2);
  // Without the name form the index form applies.
  item.DeleteAttribute("parameterShapeEnum");
  p.Store(load, false);
  EXPECT_EQ(p.GetIndex(), 1);
  // Without store by name the name form is not read.
  item.SetAttribute("parameterShapeEnum", ZVariant("Saw"));
  // Without StoreByName only the index attribute counts: 3, despite "Saw".
  p.Options = 0;
  item.SetAttribute("parameterShape", ZVariant(int(3)));
  p.Store(load, false);
  EXPECT_EQ(p.GetIndex(), 3);
}

TEST_F(ParameterIntTest, EnumerationStoreValue) {
  ZParameterEnumBaseT<ZValueStaticStringList> p;
  SetUpEnum(p, nullptr, "Shape", Shapes, 4, 1);
  ZXmlItem item("Modulation");
  ZXmlStore save = Saving(item);
  // The index equals the default 1, so nothing is written.
  p.StoreValue(save, "Shape");
  EXPECT_TRUE(item.GetAttributes().IsEmpty());
  p.SetParameterEdited(0);
  p.StoreValue(save, "Shape");
  ASSERT_TRUE(item.HasAttribute("Shape"));
  EXPECT_EQ(U16(item.GetAttribute().GetString()), u"Sine");
  // An index outside the list has no name to write.
  p.Value.Storage.Write(7);
  // Index 7 has no name, so an empty string is written.
  p.StoreValue(save, "Broken");
  ASSERT_TRUE(item.HasAttribute("Broken"));
  EXPECT_EQ(U16(item.GetAttribute().GetString()), u"");

  p.Value.Storage.ClearChanged();
  ZXmlStore load = LoadingOld(item);
  // Loading by name sets the changed flag, unlike the integer StoreValue above.
  p.StoreValue(load, "Shape");
  EXPECT_EQ(p.GetIndex(), 0);
  EXPECT_TRUE(p.Value.Storage.IsChanged());
  // The empty stored name leaves the index at 0.
  p.StoreValue(load, "Broken");
  EXPECT_EQ(p.GetIndex(), 0);
  // An absent name gives the default index 1.
  p.StoreValue(load, "Missing");
  EXPECT_EQ(p.GetIndex(), 1);
}

TEST_F(ParameterIntTest, EnumerationOfOneOrNoItems) {
  ZParameterEnumBaseT<ZValueStaticStringList> one;
  // One item: the ratio is always 0 and setting 1 changes nothing.
  SetUpEnum(one, nullptr, "One", Shapes, 1, 0);
  EXPECT_EQ(one.GetParameterEdited(), 0);
  EXPECT_FALSE(one.SetParameterEdited(1));
  EXPECT_EQ(one.ParseParameterValueText("Sine"), 0);

  ZParameterEnumBaseT<ZValueStaticStringList> none;
  // No table and no names: the default 3 cannot be reached, so the index is 0 and the text is
  // empty.
  SetUpEnum(none, nullptr, "None", nullptr, 0, 3);
  EXPECT_EQ(none.GetIndex(), 0);
  EXPECT_EQ(U16(none.GetParameterValueText()), u"");
  ZXmlItem item("State");
  item.SetAttribute("#None", ZVariant("Sine"));
  ZXmlStore load = LoadingNew(item);
  // "Sine" is not in the empty list; the index stays 0.
  none.Store(load, false);
  EXPECT_EQ(none.GetIndex(), 0);
}

}  // namespace
