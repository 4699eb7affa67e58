/*
 * Exercises the ZValueNumber template through aliases that pair a stored type with a working type.
 * It covers start states, the inc rule that derives Inc and MaxInc from the range, loading from
 * definition elements, stored and display texts, stepping, the mapping between values and 0..1
 * ratios, and range enforcement. Each value either owns its storage through ZTypeStorage(value, 1)
 * or is bound to a local field with Bind, so writes can be read back from the field and the
 * changed flag can be checked. The expected numbers pin each rule by example.
 */
#include "gui/values/ZValueNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "support/ZStringTest.h"

namespace {

using ZValueInt = ZValueNumber<int, int, 1, 0>;
using ZValueInt64 = ZValueNumber<long long, long long, 1, 0>;
using ZValueInt16 = ZValueNumber<short, int, 1, 0>;
using ZValueByte = ZValueNumber<char, char, 1, 0>;
using ZValueFloat = ZValueNumber<float, double, 0, 0>;
using ZValueDouble = ZValueNumber<double, double, 0, 0>;
using ZValueDoubleRatioStep = ZValueNumber<double, double, 0, 1>;

// A definition element with text attributes, as documents give them.
ZXmlItem Definition(std::initializer_list<std::pair<const char*, const char*>> attributes) {
  ZXmlItem item("value");
  for (const auto& [name, text] : attributes) item.SetAttribute(ZStringT<60>(name), ZVariant(ZStringT<60>(text)));
  return item;
}

// Default-constructed values start on the range 0..1 with the changed flag set. Integers take Inc
// 1 and MaxInc 10. Doubles take Inc 0.00025 and MaxInc 0.0025, a four-thousandth of the width and
// ten times that.
TEST(ZValueNumber, LoaderStartStates) {
  ZValueInt integer;
  EXPECT_EQ(integer.Min, 0);
  EXPECT_EQ(integer.Max, 1);
  EXPECT_EQ(integer.Inc, 1);
  EXPECT_EQ(integer.MaxInc, 10);
  EXPECT_TRUE(integer.IsDiscrete());
  EXPECT_TRUE(integer.Storage.IsChanged());
  ZValueInt64 wide;
  ZValueInt16 narrow;
  EXPECT_EQ(wide.Inc, 1);
  EXPECT_EQ(narrow.MaxInc, 10);
  ZValueDouble real;
  EXPECT_EQ(real.Inc, 0.00025);
  EXPECT_EQ(real.MaxInc, 0.0025);
  EXPECT_FALSE(real.IsDiscrete());
  ZValueFloat single;
  EXPECT_EQ(single.Inc, 0.00025f);
}

TEST(ZValueNumber, RangeConstructorAppliesTheIncRule) {
  // Width 100000 gives Inc 100000 × 0.00025 = 25 and MaxInc 10 × 25 = 250, and such a wide integer
  // range is not discrete.
  ZValueInt big(ZTypeStorage<int>(0, 1), 0, 100000);
  EXPECT_EQ(big.Inc, 25);
  EXPECT_EQ(big.MaxInc, 250);
  EXPECT_FALSE(big.IsDiscrete());
  // Width 32 gives 0.008, raised to the integer minimum of 1. Discreteness holds at width 32 and
  // is lost at 33 while Inc is 1 in both, so it follows the width and not Inc.
  ZValueInt small(ZTypeStorage<int>(0, 1), 0, 32);
  EXPECT_EQ(small.Inc, 1);
  EXPECT_TRUE(small.IsDiscrete());
  EXPECT_FALSE(ZValueInt(ZTypeStorage<int>(0, 1), 0, 33).IsDiscrete());
  // A zero width would give Inc 0, so Inc falls back to 1 and MaxInc to 10.
  ZValueDouble zero(ZTypeStorage<double>(0, 1), 3, 3);
  EXPECT_EQ(zero.Inc, 1);
  EXPECT_EQ(zero.MaxInc, 10);
}

TEST(ZValueNumber, DefinitionKeys) {
  // "inc" and "maxinc" give way to the inc rule.
  ZValueInt integer;
  // Width 1000 gives 0.25 under the rule, raised to 1, and the 5 from the attribute is not used.
  ZXmlItem a = Definition({{"min", "0"}, {"max", "1000"}, {"inc", "5"}});
  integer.LoadDefinition(a);
  EXPECT_EQ(integer.Inc, 1);
  EXPECT_EQ(integer.MaxInc, 10);

  ZValueDouble real;
  // max comes before min here, yet the range is 0..100 and Inc is 100 × 0.00025 = 0.025.
  ZXmlItem b = Definition({{"max", "100"}, {"min", "0"}});
  real.LoadDefinition(b);
  EXPECT_DOUBLE_EQ(real.Inc, 0.025);
  EXPECT_DOUBLE_EQ(real.MaxInc, 0.25);

  // "value" without "default" becomes the default too.
  ZValueDouble valued;
  ZXmlItem c = Definition({{"max", "10"}, {"value", "3"}});
  valued.LoadDefinition(c);
  EXPECT_EQ(valued.GetValue(), 3);
  EXPECT_EQ(valued.Default, 3);
  EXPECT_TRUE(valued.IsDefault());

  ZValueDouble both;
  // With both keys, value sets the current value and default sets the default. Format {0.1} shows
  // one decimal.
  ZXmlItem d = Definition({{"max", "10"}, {"default", "2"}, {"value", "3"}, {"format", "{0.1}"}});
  both.LoadDefinition(d);
  EXPECT_EQ(both.GetValue(), 3);
  EXPECT_EQ(both.Default, 2);
  EXPECT_EQ(U16(both.GetText_()), u"3.0");

  // The value ends inside the range.
  ZValueInt clamped;
  ZXmlItem e = Definition({{"min", "-5"}, {"max", "5"}, {"value", "9"}});
  clamped.LoadDefinition(e);
  EXPECT_EQ(clamped.GetValue(), 5);
}

TEST(ZValueNumber, StoredTexts) {
  // A float is stored with eight fixed decimals while a double keeps its shortest text, so the
  // same 0.1 reads differently.
  ZValueFloat single(ZTypeStorage<float>(0.1f, 1), 0, 1);
  EXPECT_EQ(U16(single.GetString()), u"0.10000000");
  ZValueDouble real(ZTypeStorage<double>(0.1, 1), 0, 1);
  EXPECT_EQ(U16(real.GetString()), u"0.1");
  // A comma is taken as the decimal point when parsing.
  real.ParseString("0,5");
  EXPECT_EQ(real.GetValue(), 0.5);
  ZValueInt integer(ZTypeStorage<int>(-12, 1), -100, 100);
  EXPECT_EQ(U16(integer.GetString()), u"-12");
  // The 64-bit alias round-trips a value beyond the 32-bit range.
  ZValueInt64 wide(ZTypeStorage<long long>(0, 1), 0, 1LL << 40);
  wide.ParseString("1000000000000");
  EXPECT_EQ(wide.GetValue(), 1000000000000LL);
  EXPECT_EQ(U16(wide.GetString()), u"1000000000000");
}

TEST(ZValueNumber, IntegerParsing) {
  // Each case starts from 3, and unreadable texts give 0 rather than keeping 3. Parsing stops at
  // the first non-digit (12abc reads 12), rejects a leading plus or blank, and reads 07 as decimal
  // 7.
  const struct {
    const char* text;
    int value;
  } cases[] = {{"-12", -12}, {"12abc", 12}, {"+5", 0}, {" 5", 0}, {"-", 0}, {"", 0}, {"07", 7}};
  for (const auto& c : cases) {
    ZValueInt value(ZTypeStorage<int>(3, 1), -100, 100);
    value.ParseString(c.text);
    EXPECT_EQ(value.GetValue(), c.value) << c.text;
  }
}

TEST(ZValueNumber, ParseStringLeavesTheChangedFlag) {
  // Bind writes straight into field. The changed flag stays clear when ParseString stores an
  // in-range value and is set when the value has to be moved, here 7 clamped to 1.
  double field = 0.5;
  ZValueDouble value(ZTypeStorage<double>::Bind(field, 0), 0, 1);
  value.ParseString("0.25");
  EXPECT_EQ(field, 0.25);
  EXPECT_FALSE(value.Storage.IsChanged());
  value.ParseString("7");  // moved by EnsureRange
  EXPECT_EQ(field, 1);
  EXPECT_TRUE(value.Storage.IsChanged());
}

TEST(ZValueNumber, NotANumberBecomesTheMinimum) {
  // NaN lands on Min, 0.25 here. Infinities are clamped like any out-of-range number, so -inf also
  // gives 0.25 and inf gives Max 1.
  ZValueDouble value(ZTypeStorage<double>(0.5, 1), 0.25, 1);
  value.ParseString("nan");
  EXPECT_EQ(value.GetValue(), 0.25);
  value.ParseString("-inf");
  EXPECT_EQ(value.GetValue(), 0.25);
  value.ParseString("inf");
  EXPECT_EQ(value.GetValue(), 1);
  // Writing NaN directly skips parsing, so EnsureRange alone has to map it to Min.
  value.Storage.Write(std::numeric_limits<double>::quiet_NaN());
  value.EnsureRange();
  EXPECT_EQ(value.GetValue(), 0.25);
  value.Storage.Write(0.5);
  // SetRatio with a NaN ratio also ends at Min, for integers too.
  value.SetRatio(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(value.GetValue(), 0.25);
  ZValueInt integer(ZTypeStorage<int>(3, 1), 2, 9);
  integer.SetRatio(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(integer.GetValue(), 2);
}

TEST(ZValueNumber, DisplayTexts) {
  // Without a format a double shows four decimals, so 1e-7 rounds to 0.0000.
  ZValueDouble real(ZTypeStorage<double>(0.5, 1), -10, 10);
  EXPECT_EQ(U16(real.GetText_()), u"0.5000");
  real.Storage.Write(1e-7);
  EXPECT_EQ(U16(real.GetText_()), u"0.0000");

  // The format's number field sets the decimals, and the text around the field must be typed back.
  // 4 dB is read, while a bare 4 is refused and leaves the value as it was.
  real.Format = "{0.2} dB";
  real.Storage.Write(3.5);
  EXPECT_EQ(U16(real.GetText_()), u"3.50 dB");
  EXPECT_TRUE(real.SetText_("4 dB"));
  EXPECT_EQ(real.GetValue(), 4);
  EXPECT_FALSE(real.SetText_("4"));
  EXPECT_EQ(real.GetValue(), 4);

  // An empty text finds no field: nothing changes, the flag included.
  double field = 1;
  ZValueDouble gain(ZTypeStorage<double>::Bind(field, 0), -10, 10);
  gain.Format = "{+0.2} dB";
  EXPECT_FALSE(gain.SetText_(""));
  EXPECT_FALSE(gain.Storage.IsChanged());
  EXPECT_TRUE(gain.SetText_("-4.5 dB"));
  EXPECT_EQ(field, -4.5);
  EXPECT_TRUE(gain.SetText_("x"));  // a field without a number reads 0
  EXPECT_EQ(field, 0);
  // Ratios are taken on -10..10, so 5 maps to (5 + 10) / 20 = 0.75 and an empty text maps to 0.
  EXPECT_EQ(gain.ParseRatioText(""), 0);
  EXPECT_DOUBLE_EQ(gain.ParseRatioText("5"), 0.75);

  ZValueInt integer(ZTypeStorage<int>(2, 1), -10, 10);
  // A plus sign in the field shows positive values signed. SetText_ still refuses a typed +5, as
  // ParseString does, and refuses text with no number.
  integer.Format = "{+0}";
  EXPECT_EQ(U16(integer.GetText_()), u"+2");
  EXPECT_FALSE(integer.SetText_("abc"));
  EXPECT_FALSE(integer.SetText_("+5"));
  EXPECT_TRUE(integer.SetText_("-5"));
  EXPECT_EQ(integer.GetValue(), -5);

  // A damaged format from a definition neither throws nor reads.
  integer.Format = "{0";
  // The broken format falls back to the plain number for display.
  EXPECT_EQ(U16(integer.GetText_()), u"-5");
  EXPECT_FALSE(integer.SetText_("3"));
}

TEST(ZValueNumber, UpDownDoublesTheStepPerAcceleration) {
  // Each acceleration level doubles Inc, capped at MaxInc. Level 3 gives 1 × 2³ = 8, while level 4
  // would give 16 and is capped at 10, as is level 40.
  ZValueInt value(ZTypeStorage<int>(0, 1), 0, 1000);
  value.Inc = 1;
  value.MaxInc = 10;
  EXPECT_TRUE(value.UpDown(1, 3));
  EXPECT_EQ(value.GetValue(), 8);
  value.UpDown(1, 4);
  EXPECT_EQ(value.GetValue(), 18);
  value.UpDown(-1, 40);
  EXPECT_EQ(value.GetValue(), 8);

  // Here Inc is 25 and MaxInc 250: level 2 gives 100, and level 5 gives 800, capped to 250.
  ZValueInt big(ZTypeStorage<int>(0, 1), 0, 100000);
  big.UpDown(1, 2);
  EXPECT_EQ(big.GetValue(), 100);
  big.UpDown(1, 5);
  EXPECT_EQ(big.GetValue(), 350);
  // Increase moves whole Incs: 9 units give two Incs (50) and -3 units give one (-25).
  big.Increase(9);
  EXPECT_EQ(big.GetValue(), 400);
  big.Increase(-3);
  EXPECT_EQ(big.GetValue(), 375);

  // Level 2 gives Inc 0.00025 × 4 = 0.001. The next step down is capped at MaxInc 0.0025 and
  // clamped to 0, and it still reports a change.
  ZValueDouble real(ZTypeStorage<double>(0, 1), 0, 1);
  real.UpDown(1, 2);
  EXPECT_DOUBLE_EQ(real.GetValue(), 0.001);
  EXPECT_TRUE(real.UpDown(-1, 20));  // 0.0025 down, limited to the range
  EXPECT_EQ(real.GetValue(), 0);
}

TEST(ZValueNumber, IncreaseUnits) {
  // For integers a unit count moves units / 4 Incs, truncated toward zero, with at least one Inc
  // for any nonzero count. So 7 gives 1, 8 gives 2 and -12 gives -3, while 0 moves nothing and
  // reports false.
  ZValueInt integer(ZTypeStorage<int>(50, 1), 0, 100);
  const struct {
    int units, moved;
  } cases[] = {{3, 1}, {1, 1}, {7, 1}, {8, 2}, {12, 3}, {-12, -3}, {-1, -1}, {0, 0}};
  for (const auto& c : cases) {
    integer.Storage.Write(50);
    EXPECT_EQ(integer.Increase(c.units), c.moved != 0) << c.units;
    EXPECT_EQ(integer.GetValue(), 50 + c.moved) << c.units;
  }
  // For a double each unit moves one full Inc, 3 × 0.00025 here.
  ZValueDouble real(ZTypeStorage<double>(0.5, 1), 0, 1);
  real.Increase(3);
  EXPECT_DOUBLE_EQ(real.GetValue(), 0.5 + 3 * 0.00025);
  // Saturates instead of wrapping.
  ZValueInt top(ZTypeStorage<int>(2147483600, 1), 0, 2147483647);
  // Inc is large for this width, so the requested move goes far past 2147483647, and the result
  // stops at Max.
  top.Increase(40000000);
  EXPECT_EQ(top.GetValue(), 2147483647);
}

TEST(ZValueNumber, RatioStepIncreaseStartsFromTheExactRatio) {
  // On 0..100 Inc is 0.025, and each unit adds that to the exact ratio, so two steps reach 0.05.
  ZValueDoubleRatioStep value(ZTypeStorage<double>(0, 1), 0, 100);
  value.VisualSteps = 5;  // a snapped visual ratio would swallow small steps
  EXPECT_TRUE(value.Increase(1));
  EXPECT_DOUBLE_EQ(value.GetValue(), 0.025);
  EXPECT_TRUE(value.Increase(1));
  EXPECT_DOUBLE_EQ(value.GetValue(), 0.05);
  // -8000 units overshoot and clamp to 0, which still counts as a change. The next step down finds
  // nothing to move.
  EXPECT_TRUE(value.Increase(-8000));
  EXPECT_EQ(value.GetValue(), 0);
  EXPECT_FALSE(value.Increase(-1));
}

TEST(ZValueNumber, RatioRoad) {
  // For integers on 0..3, ratio 0.5 gives 1.5, rounded to 2. There are four available values, 0
  // through 3, and the text 2 parses to ratio 2 / 3.
  ZValueInt integer(ZTypeStorage<int>(0, 1), 0, 3);
  EXPECT_EQ(integer.RatioToValue(0.5), 2);
  EXPECT_EQ(integer.GetAvailableValueCount(), 4);
  EXPECT_EQ(U16(integer.GetRatioText(0.5)), u"2");
  EXPECT_EQ(U16(integer.GetAvailableValueText(1)), u"1");
  EXPECT_TRUE(integer.SetAvailableValue(3));
  EXPECT_EQ(integer.GetValue(), 3);
  EXPECT_DOUBLE_EQ(integer.ParseRatioText("2"), 2.0 / 3);

  // On 0..10 the ratio is value / 10, clamped to 0..1 for values outside the range. SetRatio
  // reports false when the value does not change.
  ZValueDouble real(ZTypeStorage<double>(5, 1), 0, 10);
  EXPECT_DOUBLE_EQ(real.GetRatio(), 0.5);
  EXPECT_EQ(real.ValueToRatio(-3), 0);
  EXPECT_EQ(real.ValueToRatio(30), 1);
  EXPECT_TRUE(real.SetRatio(0.25));
  EXPECT_EQ(real.GetValue(), 2.5);
  EXPECT_FALSE(real.SetRatio(0.25));
  EXPECT_EQ(U16(real.GetRatioText(0.75)), u"7.5000");

  // Zero width: ratio 0, never NaN.
  ZValueDouble flat(ZTypeStorage<double>(2, 1), 2, 2);
  EXPECT_EQ(flat.GetRatio(), 0);
  EXPECT_EQ(flat.ValueToRatio(5), 0);
  EXPECT_EQ(flat.ParseRatioText("7"), 0);
}

TEST(ZValueNumber, VisualRatioRoundsHalvesToEven) {
  // With five visual steps the ratio snaps to quarters, and ties go to the even step. So 0.375
  // (1.5 quarters) becomes 0.5, 0.625 (2.5 quarters) also becomes 0.5, and 0.125 (0.5 quarters)
  // becomes 0.
  ZValueDouble value(ZTypeStorage<double>(0, 1), 0, 1);
  value.VisualSteps = 5;
  const struct {
    double ratio, visual;
  } cases[] = {{0.3, 0.25}, {0.375, 0.5}, {0.625, 0.5}, {0.125, 0}, {1, 1}};
  for (const auto& c : cases) {
    value.Storage.Write(c.ratio);
    EXPECT_EQ(value.GetRatioVisual(), c.visual) << c.ratio;
  }
  // A single visual step turns the snapping off.
  value.VisualSteps = 1;
  value.Storage.Write(0.3);
  EXPECT_EQ(value.GetRatioVisual(), 0.3);
  // The integer's ratio 1/3 comes back unsnapped with two visual steps.
  ZValueInt integer(ZTypeStorage<int>(1, 1), 0, 3);
  integer.VisualSteps = 2;
  EXPECT_DOUBLE_EQ(integer.GetRatioVisual(), 1.0 / 3);
}

TEST(ZValueNumber, RatioBlocks) {
  // Blocks convert in place with value = 2 + 4 × ratio on 2..6, for double and float buffers
  // alike.
  ZValueDouble real(ZTypeStorage<double>(2, 1), 2, 6);
  std::vector<double> d = {0, 0.5, 1, 0.25};
  real.RatioToValueArray(d.data(), int(d.size()));
  EXPECT_EQ(d, (std::vector<double>{2, 4, 6, 3}));
  std::vector<float> f = {0, 0.5f, 1};
  real.RatioToValueArray(f.data(), int(f.size()));
  EXPECT_EQ(f, (std::vector<float>{2, 4, 6}));
  ZValueInt integer(ZTypeStorage<int>(0, 1), 0, 3);
  std::vector<double> i = {0.5};
  integer.RatioToValueArray(i.data(), 1);
  EXPECT_EQ(i[0], 1.5);  // blocks are not rounded
}

TEST(ZValueNumber, EnsureRangeAndDefaults) {
  double field = 5;
  // With Min above Max the value ends at Min, 8. The negative width gives Inc 1, as a zero width
  // does.
  ZValueDouble value(ZTypeStorage<double>::Bind(field, 0), 0, 10);
  value.Min = 8;
  value.Max = 4;  // minimum above maximum: ends at the minimum
  value.OnRangeChanged();
  EXPECT_EQ(field, 8);
  EXPECT_EQ(value.Inc, 1);

  // A value already in range leaves the flag clear.
  ZValueDouble quiet(ZTypeStorage<double>::Bind(field, 0), 0, 10);
  quiet.EnsureRange();
  EXPECT_FALSE(quiet.Storage.IsChanged());

  // IsDefault allows a small tolerance around the default 1: 5e-11 off still counts, but 2e-10 off
  // does not. SetDefault reports true only when it changed the value.
  ZValueDouble near(ZTypeStorage<double>(1, 1), 0, 2);
  near.Storage.Write(1 + 5e-11);
  EXPECT_TRUE(near.IsDefault());
  near.Storage.Write(1 + 2e-10);
  EXPECT_FALSE(near.IsDefault());
  EXPECT_TRUE(near.SetDefault());
  EXPECT_FALSE(near.SetDefault());
  EXPECT_EQ(near.GetValue(), 1);

  // The char alias works as a number: 5 clamps to 1, and the text is the digit 1, not a character.
  ZValueByte byte(ZTypeStorage<char>(1, 1), 0, 1);
  byte.ParseString("0");
  EXPECT_EQ(byte.GetValue(), 0);
  byte.ParseString("5");
  EXPECT_EQ(byte.GetValue(), 1);
  EXPECT_EQ(U16(byte.GetText_()), u"1");
}

}  // namespace
