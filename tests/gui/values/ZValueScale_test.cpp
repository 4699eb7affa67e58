/*
 * Tests the scale wrappers that bend the mapping between a 0..1 ratio and a unit type's value:
 * power, square, centred power and logarithmic laws, plus the off, auto and widening wrappers. The
 * wrappers are templates over a base value type and can be stacked. Formatting and parsing stay
 * with the base, while ratio conversions, wheel Increase and block conversion go through the bent
 * mapping. The tests compare the scalar and block paths and check that one wheel unit is a fixed
 * share of the ratio under every law.
 */
#include "gui/values/ZValueScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/ZStringTest.h"

namespace {

ZTypeStorage<double> Own(double value) { return ZTypeStorage<double>(value, 1); }

using ZValueDouble = ZValueNumber<double, double, 0, 0>;
using ZFrequencyLog = ZValueScaleLogT<ZValueFrequencyLinear>;

TEST(ZValueScale, PowerOfFour) {
  // Power 4 on 0..1 turns ratio 0.5 into 0.5⁴ = 0.0625 s. A typed 62.5, read in milliseconds, maps
  // back to ratio 0.5.
  ZValueScalePowerT<ZValueTimeMS, 4> value(Own(0), 0, 1);
  EXPECT_EQ(value.RatioToValue(0.5), 0.0625);
  EXPECT_EQ(value.ValueToRatio(0.0625), 0.5);
  EXPECT_EQ(U16(value.GetRatioText(0.5)), u"62 ms");  // 62.5 ms, halves to even
  EXPECT_TRUE(value.SetRatio(0.5));
  EXPECT_EQ(value.GetRatio(), 0.5);
  EXPECT_DOUBLE_EQ(value.ParseRatioText("62.5"), 0.5);
}

TEST(ZValueScale, SquareLaws) {
  // The power-2 and square wrappers both give 0.25 at ratio 0.5, and ConvertRatio clamps a
  // negative ratio to 0.
  ZValueScalePowerT<ZValueVolumeSqr, 2> power(Own(0), 0, 1);
  EXPECT_EQ(power.RatioToValue(0.5), 0.25);
  EXPECT_EQ(power.ValueToRatio(0.25), 0.5);
  ZValueScaleSqrT<ZValuePercents> sqr(Own(0), 0, 1);
  EXPECT_EQ(sqr.RatioToValue(0.5), 0.25);
  EXPECT_EQ(sqr.ConvertRatio(-0.5), 0);
  EXPECT_EQ(U16(sqr.GetRatioText(0.5)), u"25.0%");
}

TEST(ZValueScale, CentredSquareLaw) {
  // The law bends each half around the centre. Ratio 0.25 is 0.25 below 0.5; doubled that is 0.5,
  // squared 0.25 and halved 0.125, so the linear ratio is 0.375 and the value -1 + 2 × 0.375 =
  // -0.25. ConvertRatio undoes the bend.
  ZValueScalePower11T<ZValuePercents, 2> value(Own(0), -1, 1);
  const struct {
    double ratio, linear, value;
  } cases[] = {{0, 0, -1}, {0.25, 0.375, -0.25}, {0.5, 0.5, 0}, {0.75, 0.625, 0.25}, {1, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(value.ConvertRatioBack(c.ratio), c.linear) << c.ratio;
    EXPECT_DOUBLE_EQ(value.RatioToValue(c.ratio), c.value) << c.ratio;
    EXPECT_DOUBLE_EQ(value.ConvertRatio(c.linear), c.ratio) << c.ratio;
  }
  EXPECT_EQ(value.GetOrigin(), 0);  // the percents keep origin 0, bent to 0
}

TEST(ZValueScale, Logarithmic) {
  // On 20..20000 ratio 0.5 is the geometric mean √(20 × 20000) ≈ 632.46. Inc still follows the
  // linear inc rule on the width.
  ZFrequencyLog value(Own(1000), 20, 20000);
  EXPECT_NEAR(value.RatioToValue(0.5), std::sqrt(20.0 * 20000), 1e-9);
  EXPECT_NEAR(value.ValueToRatio(632.4555320336759), 0.5, 1e-12);
  EXPECT_EQ(value.Inc, 20000 * 0.00025 - 20 * 0.00025);
  EXPECT_EQ(U16(value.GetRatioText(0.5)), u"632.5 Hz");
  EXPECT_NEAR(value.ParseRatioText("20 kHz"), 1, 1e-12);
  // Not limited to 0..1 ...
  EXPECT_LT(value.ParseRatioText("10 Hz"), 0);
  // ... but nothing at or below 0 reaches the logarithm.
  EXPECT_EQ(value.ParseRatioText("0 Hz"), 0);
  EXPECT_EQ(value.ParseRatioText("-40"), 0);
  // A NaN value maps to ratio 0 as well.
  EXPECT_EQ(value.ValueToRatio(std::nan("")), 0);
  // A typed 0 Hz lands on Min 20.
  value.SetText_("0 Hz");
  EXPECT_EQ(value.GetValue(), 20);

  // A zero-width range gives ratio 0, and every ratio maps to 100.
  ZFrequencyLog flat(Own(100), 100, 100);
  EXPECT_EQ(flat.ValueToRatio(50), 0);
  EXPECT_EQ(flat.GetRatio(), 0);
  EXPECT_NEAR(flat.RatioToValue(0.7), 100, 1e-12);

  // A range reaching 0 has no logarithm: the linear road serves it.
  ZFrequencyLog zero(Own(100), 0, 1000);
  EXPECT_EQ(zero.ValueToRatio(500), 0.5);
  EXPECT_EQ(zero.RatioToValue(0.25), 250);

  // The range follows OnRangeChanged.
  value.Min = 10;
  value.Max = 1000;
  value.OnRangeChanged();
  EXPECT_NEAR(value.RatioToValue(0.5), 100, 1e-9);
}

TEST(ZValueScale, OneWheelUnitIsAFourThousandthOfTheTravel) {
  // Each value starts at the stored value that sits at ratio 0.5 under its law. Every law moves
  // the ratio by 0.00025 per unit: 4 units add 0.001, ±4000 units cross the whole travel and
  // clamp, and a step past the top reports false.
  std::vector<std::unique_ptr<ZValueDouble>> doubles;
  doubles.emplace_back(new ZValueScalePowerT<ZValueTimeMS, 4>(Own(0.0625), 0, 1));
  doubles.emplace_back(new ZValueScalePowerT<ZValueDouble4, 4>(Own(0.0625), 0, 1));
  doubles.emplace_back(new ZValueScalePowerT<ZValueVolumeSqr, 2>(Own(0.25), 0, 1));
  doubles.emplace_back(new ZValueScalePower11T<ZValuePercents, 2>(Own(0), -1, 1));
  doubles.emplace_back(new ZValueScaleSqrT<ZValuePercents>(Own(0.25), 0, 1));
  for (auto& value : doubles) {
    const double before = value->GetRatio();
    EXPECT_DOUBLE_EQ(before, 0.5);
    EXPECT_TRUE(value->Increase(4));
    EXPECT_NEAR(value->GetRatio(), before + 0.001, 1e-12);
    EXPECT_TRUE(value->Increase(-4000));
    EXPECT_EQ(value->GetRatio(), 0);
    EXPECT_TRUE(value->Increase(4000));
    EXPECT_EQ(value->GetRatio(), 1);
    EXPECT_FALSE(value->Increase(1));
  }
  // On the log scale 2000 units are half the travel, landing on 632.46 Hz.
  ZFrequencyLog frequency(Own(20), 20, 20000);
  frequency.Increase(2000);
  EXPECT_NEAR(frequency.GetValue(), 632.4555320336759, 1e-9);
  frequency.Increase(4000);
  EXPECT_NEAR(frequency.GetValue(), 20000, 1e-9);
  // UpDown keeps the base's increments.
  ZValueScalePowerT<ZValueTimeMS, 4> time(Own(0.5), 0, 1);
  // At level 0, UpDown adds the base Inc 0.00025 to the value, not to the ratio.
  time.UpDown(1, 0);
  EXPECT_DOUBLE_EQ(time.GetValue(), 0.50025);
}

// Converts the 17 ratios 0, 1/16, …, 1 as one block and compares each result with the scalar
// RatioToValue, cast to the same element type.
template <class V, class T>
void ExpectBlockMatchesScalar(const V& value, double tolerance) {
  std::vector<T> block;
  for (int i = 0; i <= 16; ++i) block.push_back(T(i / 16.0));
  std::vector<T> values = block;
  value.RatioToValueArray(values.data(), int(values.size()));
  for (size_t i = 0; i < block.size(); ++i)
    EXPECT_NEAR(double(values[i]), double(T(value.RatioToValue(block[i]))), tolerance) << i;
}

TEST(ZValueScale, BlocksMatchTheScalarRoad) {
  // Tolerances are exact for the pure powers, 1e-15 for the centred law and 1e-9 for the log law.
  // Float blocks allow 1e-6, and 0.01 for frequencies up to 20000 Hz, where float resolution is
  // coarser.
  const ZValueScalePowerT<ZValueTimeMS, 4> power4(Own(0), 0.5, 2);
  const ZValueScalePowerT<ZValueVolumeSqr, 2> power2(Own(0), 0, 2);
  const ZValueScaleSqrT<ZValuePercents> sqr(Own(0), 0, 1);
  const ZValueScalePower11T<ZValuePercents, 2> centred(Own(0), -1, 1);
  const ZFrequencyLog frequency(Own(1000), 20, 20000);
  ExpectBlockMatchesScalar<decltype(power4), double>(power4, 0);
  ExpectBlockMatchesScalar<decltype(power2), double>(power2, 0);
  ExpectBlockMatchesScalar<decltype(sqr), double>(sqr, 0);
  ExpectBlockMatchesScalar<decltype(centred), double>(centred, 1e-15);
  ExpectBlockMatchesScalar<decltype(frequency), double>(frequency, 1e-9);
  ExpectBlockMatchesScalar<decltype(power4), float>(power4, 1e-6);
  ExpectBlockMatchesScalar<decltype(power2), float>(power2, 1e-6);
  ExpectBlockMatchesScalar<decltype(sqr), float>(sqr, 1e-6);
  ExpectBlockMatchesScalar<decltype(centred), float>(centred, 1e-6);
  ExpectBlockMatchesScalar<decltype(frequency), float>(frequency, 0.01);
}

TEST(ZValueScale, OffAtTheMinimum) {
  // The off wrapper shows OffText, Off by default, at the minimum. A ratio just above the minimum
  // shows the base text.
  ZValueMinOffT<ZValuePercents> value(Own(0), 0, 1);
  EXPECT_EQ(U16(value.GetText_()), u"Off");
  EXPECT_EQ(U16(value.GetRatioText(0)), u"Off");
  EXPECT_EQ(U16(value.GetRatioText(0.001)), u"0.10%");
  value.SetText_("50");
  EXPECT_EQ(U16(value.GetText_()), u"50.0%");
  value.SetText_("Off");  // not parsed: reads 0, which is the off position
  EXPECT_EQ(U16(value.GetText_()), u"Off");

  // Wrapping an integer keeps the base integer text away from the minimum.
  ZValueMinOffT<ZValueNumber<int, int, 1, 0>> integer(ZTypeStorage<int>(0, 1), 0, 5);
  EXPECT_EQ(U16(integer.GetText_()), u"Off");
  integer.SetText_("1");
  EXPECT_EQ(U16(integer.GetText_()), u"1");

  ZValueMinOffT<ZValueScalePowerT<ZValueTimeMS, 4>> time(Own(0), 0, 1);
  time.OffText = "None";
  EXPECT_EQ(U16(time.GetText_()), u"None");
  EXPECT_EQ(U16(time.GetRatioText(0.5)), u"62 ms");

  // Built from storage alone, the auto wrapper takes the range 0..1 and Inc 0.00025, and it shows
  // Auto at ratio 0.
  ZValueMinAutoT<ZValueScalePowerT<ZValueTimeMS, 4>> automatic(Own(0.5));
  EXPECT_EQ(automatic.Max, 1);
  EXPECT_EQ(automatic.Inc, 0.00025);
  EXPECT_EQ(U16(automatic.GetRatioText(0)), u"Auto");
  EXPECT_EQ(U16(automatic.GetText_()), u"500 ms");

  // With the stacking reversed, the off text still shows at 0 and the tempo format shows at ratio
  // 1.
  ZValueScalePowerT<ZValueMinOffT<ZValueTempo>, 4> tempo(Own(0), 0, 200);
  EXPECT_EQ(U16(tempo.GetText_()), u"Off");
  EXPECT_EQ(U16(tempo.GetRatioText(1)), u"200.0000 bpm");
}

TEST(ZValueScale, OffAtTheMaximum) {
  // Here the off text sits at Max. A typed 1 kHz is shown in Hz.
  ZValueMaxOffT<ZFrequencyLog> value(Own(20000), 20, 20000);
  EXPECT_EQ(U16(value.GetText_()), u"Off");
  EXPECT_EQ(U16(value.GetRatioText(1)), u"Off");
  EXPECT_EQ(U16(value.GetRatioText(0.5)), u"632.5 Hz");
  value.SetText_("1 kHz");
  EXPECT_EQ(U16(value.GetText_()), u"1000 Hz");
  ZValueMinOffT<ZFrequencyLog> low(Own(20), 20, 20000);
  EXPECT_EQ(U16(low.GetText_()), u"Off");
}

TEST(ZValueScale, Widening) {
  // The origin is the ratio of 0 within the range: 0.5 on -1..1, 1/4 on -1..3, and 0 for a
  // zero-width range. The minimum -1 shows Mono.
  ZValueWidening value(Own(-1), -1, 1);
  EXPECT_EQ(value.GetOrigin(), 0.5);
  EXPECT_EQ(U16(value.GetText_()), u"Mono");
  value.SetText_("0");
  EXPECT_EQ(U16(value.GetText_()), u"0.00%");
  EXPECT_DOUBLE_EQ(ZValueWidening(Own(0), -1, 3).GetOrigin(), 0.25);
  EXPECT_EQ(ZValueWidening(Own(0), 0, 0).GetOrigin(), 0);
}

TEST(ZValueScale, RatioTextsThroughAScale) {
  ZValueScalePowerT<ZValueRatioT<20>, 4> value(Own(1), 1, 20);
  EXPECT_EQ(U16(value.GetText_()), u"1.00 : 1");
  EXPECT_FALSE(value.SetText_("Infinity"));  // no number: ratio of 0, the minimum
  EXPECT_EQ(value.GetValue(), 1);
  // 20, the top, shows Infinity and sits at ratio 1.
  value.SetText_("20");
  EXPECT_EQ(U16(value.GetText_()), u"Infinity");
  EXPECT_EQ(value.GetRatio(), 1);
  EXPECT_EQ(U16(value.GetRatioText(0.5)), u"2.19 : 1");  // 1 + 19 / 16
}

}  // namespace
