/*
 * Tests the unit value types through their display texts, typed-text parsing, ratio texts and
 * hooks. The types cover percents, milliseconds, tempo, linear and logarithmic frequency,
 * frequency shift, volume and gain, panorama, pitch, phase, ratio, plain formats, stepped doubles,
 * shape, plus-one, power of two and special-value integers. Two helpers either write stored values
 * and compare GetText_, or type texts and compare the stored values. The ZValueHooks members are
 * globals that tests set and then reset to nullptr, and the last test runs only when a
 * comma-decimal locale is available.
 */
#include "gui/values/ZValueUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "support/ZCommaLocale.h"
#include "support/ZStringTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZValueUnitsTests {

namespace {

ZTypeStorage<double> Own(double value) { return ZTypeStorage<double>(value, 1); }

// Display texts of stored values.
template <class V>
void ExpectTexts(V& value, std::initializer_list<std::pair<double, std::u16string>> cases) {
  // Writes each number through the stored type, then compares the display text, printing the
  // stored number on failure.
  for (const auto& [stored, text] : cases) {
    value.Storage.Write(typename V::Stored(stored));
    EXPECT_EQ(U16(value.GetText_()), text) << stored;
  }
}

// Typed texts and the values they store.
template <class V>
void ExpectTyped(V& value, std::initializer_list<std::pair<const char*, double>> cases) {
  // Types each text through SetText_ and compares the stored value within 1e-12, printing the
  // typed text on failure.
  for (const auto& [typed, stored] : cases) {
    value.SetText_(typed);
    EXPECT_NEAR(double(value.GetValue()), stored, 1e-12) << typed;
  }
}

TEST(ZValueUnits, Percents) {
  // Stored fractions show as percents, with one decimal at 50% and two below 1%. Typed numbers are
  // percents: a comma works as the point, a text without a number gives 0, and 300% clamps to 1.
  ZValuePercents value(Own(0), -1, 1);
  ExpectTexts(value, {{0.5, u"50.0%"}, {0.005, u"0.50%"}, {0.004, u"0.40%"}, {-0.5, u"-50.0%"}, {0, u"0.00%"}});
  ExpectTyped(value, {{"25", 0.25}, {"50%", 0.5}, {"12,5 %", 0.125}, {"abc", 0}, {"300", 1}});
  // On -1..1, ratio 0.75 is the value 0.5, and -50% is the value -0.5, at ratio 0.25.
  EXPECT_EQ(U16(value.GetRatioText(0.75)), u"50.0%");
  EXPECT_DOUBLE_EQ(value.ParseRatioText("-50"), 0.25);

  // Default construction gives 0..1, and the CO variant reports origin 0.5 on that range.
  ZValuePercents loader;
  EXPECT_EQ(loader.Min, 0);
  EXPECT_EQ(loader.Max, 1);
  EXPECT_EQ(ZValuePercentsCO(Own(0), 0, 1).GetOrigin(), 0.5);

  // The float variant shows the same percent text, while its stored string keeps eight decimals.
  ZValuePercentsF single(ZTypeStorage<float>(0.5f, 1), 0, 1);
  EXPECT_EQ(U16(single.GetText_()), u"50.0%");
  EXPECT_EQ(U16(single.GetString()), u"0.50000000");
  single.SetText_("25");
  EXPECT_EQ(single.GetValue(), 0.25f);
}

TEST(ZValueUnits, Milliseconds) {
  // The default is 1 s. Displayed decimals depend on size: three at 0.05 ms, two at 0.5 ms, one at
  // 2.5 and 5 ms, and none at 62.5 ms, which rounds to the even 62.
  ZValueTimeMS value;
  EXPECT_EQ(value.GetValue(), 1);
  EXPECT_EQ(value.Default, 1);
  ExpectTexts(value, {{0.25, u"250 ms"},
                      {0.00005, u"0.050 ms"},
                      {0.0005, u"0.50 ms"},
                      {0.005, u"5.0 ms"},
                      {0.0025, u"2.5 ms"},
                      {0.0625, u"62 ms"},
                      {0, u"0 ms"}});
  // Typed numbers are milliseconds, with or without the unit and with a comma as the point.
  ExpectTyped(value, {{"250", 0.25}, {"12,5", 0.0125}, {"250 ms", 0.25}});
  EXPECT_EQ(U16(value.GetRatioText(0.25)), u"250 ms");
  // SetTime takes seconds. 5 s is clamped to Max 1 and still reports a change.
  EXPECT_TRUE(value.SetTime(0.3));
  EXPECT_EQ(value.GetValue(), 0.3);
  EXPECT_TRUE(value.SetTime(5));
  EXPECT_EQ(value.GetValue(), 1);
}

TEST(ZValueUnits, Tempo) {
  // The default tempo text has four decimals. SetTime(0.5) stores 60 bpm and SetTime(2) stores 30
  // bpm, and typed numbers read as bpm with or without the unit.
  ZValueTempo value(Own(120), 20, 300);
  EXPECT_EQ(U16(value.GetText_()), u"120.0000 bpm");
  EXPECT_TRUE(value.SetTime(0.5));
  EXPECT_EQ(value.GetValue(), 60);
  value.SetTime(2);
  EXPECT_EQ(value.GetValue(), 30);
  ExpectTyped(value, {{"90 bpm", 90}, {"90", 90}});
}

TEST(ZValueUnits, FrequencyLinear) {
  // The default is 1000 Hz on 20..20000, with Inc 1 and MaxInc 100 instead of the inc rule's 19980
  // × 0.00025 = 4.995.
  ZValueFrequencyLinear value;
  EXPECT_EQ(value.GetValue(), 1000);
  EXPECT_EQ(value.Min, 20);
  EXPECT_EQ(value.Max, 20000);
  EXPECT_EQ(value.Inc, 1);
  EXPECT_EQ(value.MaxInc, 100);
  // Decimals shrink with size: two under 100 Hz, one under 1000 Hz, and none at 1000 Hz. 12500 Hz
  // switches to kHz.
  ExpectTexts(value, {{440, u"440.0 Hz"}, {1000, u"1000 Hz"}, {12500, u"12.5 kHz"}, {55.5, u"55.50 Hz"}});
  // Units are read regardless of case, and 0 Hz clamps to Min 20.
  ExpectTyped(value, {{"1.5 kHz", 1500}, {"1,5 KHZ", 1500}, {"880", 880}, {"0 Hz", 20}});
  // SetTime takes a period: 0.002 s is 500 Hz. Zero and negative periods are refused and keep the
  // value.
  EXPECT_TRUE(value.SetTime(0.002));
  EXPECT_EQ(value.GetValue(), 500);
  EXPECT_FALSE(value.SetTime(0));
  EXPECT_FALSE(value.SetTime(-1));
  EXPECT_EQ(value.GetValue(), 500);
  // 10.01 kHz is (10010 - 20) / 19980 = 0.5 of the linear travel.
  EXPECT_NEAR(value.ParseRatioText("10.01 kHz"), 0.5, 1e-12);

  // The range constructor takes the steps of the inc rule.
  ZValueFrequencyLinear ranged(Own(100), 20, 4020);
  // A width of 4000 gives Inc 4000 × 0.00025 = 1 and MaxInc 10.
  EXPECT_EQ(ranged.Inc, 1);
  EXPECT_EQ(ranged.MaxInc, 10);
}

TEST(ZValueUnits, FrequencyLog) {
  // The stored value behaves as a base-10 logarithm: 1 kHz stores 3, and a 0.01 s period (100 Hz)
  // stores 2. Inc 0.00075 is consistent with a stored width of log10(20000) - log10(20) = 3 under
  // the inc rule.
  ZValueFrequencyLog value;
  EXPECT_EQ(U16(value.GetText_()), u"440.0 Hz");
  EXPECT_NEAR(value.Inc, 0.00075, 1e-15);
  EXPECT_TRUE(value.SetText_("1 kHz"));
  EXPECT_EQ(value.GetValue(), 3);
  // Texts with no positive frequency are refused, leave the value unchanged and give ratio 0.
  for (const char* refused : {"0", "-5 Hz", "none"}) {
    EXPECT_FALSE(value.SetText_(refused)) << refused;
    EXPECT_EQ(value.GetValue(), 3);
    EXPECT_EQ(value.ParseRatioText(refused), 0) << refused;
  }
  EXPECT_TRUE(value.SetTime(0.01));
  EXPECT_DOUBLE_EQ(value.GetValue(), 2);
  EXPECT_FALSE(value.SetTime(0));
  EXPECT_EQ(U16(value.GetRatioText(1)), u"20.0 kHz");
}

TEST(ZValueUnits, FrequencyShift) {
  // The numbers fit 1000 Hz times the cube of the stored value: 0.5 shows 125 Hz, -1 shows -1000
  // Hz, and a typed -125 stores -0.5. Ratios map linearly onto -1..1, so 0.75 is 0.5. Out-of-range
  // texts clamp, and an empty text gives 0, at ratio 0.5.
  ZValueFrequencyShiftT<1000> value(Own(0.5), -1, 1);
  EXPECT_EQ(U16(value.GetText_()), u"125.0 Hz");
  EXPECT_TRUE(value.SetText_("-125"));
  EXPECT_DOUBLE_EQ(value.GetValue(), -0.5);
  EXPECT_TRUE(value.SetText_("0"));
  EXPECT_EQ(value.GetValue(), 0);
  EXPECT_EQ(U16(value.GetRatioText(0.75)), u"125.0 Hz");
  EXPECT_EQ(U16(value.GetRatioText(0)), u"-1000 Hz");
  EXPECT_DOUBLE_EQ(value.ParseRatioText("125"), 0.75);
  EXPECT_EQ(value.ParseRatioText("8000"), 1);
  EXPECT_EQ(value.ParseRatioText("-8000"), 0);
  EXPECT_EQ(value.ParseRatioText(""), 0.5);
}

TEST(ZValueUnits, Volume) {
  // Stored gain shows as 20 × log10 of the value: 0.5 is -6.02 dB, 0.1 is -20.0 dB, and 0 shows
  // silence. Typed dB go back through 10^(dB / 20), and +6 dB clamps to Max 1.
  ZValueVolume value;
  EXPECT_EQ(value.GetValue(), 1);
  ExpectTexts(value, {{1, u"0.00 dB"}, {0.5, u"-6.02 dB"}, {0.1, u"-20.0 dB"}, {0, u"silence"}});
  value.SetText_("-6");
  EXPECT_NEAR(value.GetValue(), 0.501187, 1e-6);
  value.SetText_("0 dB");
  EXPECT_DOUBLE_EQ(value.GetValue(), 1);
  value.SetText_("6");  // above the range
  EXPECT_EQ(value.GetValue(), 1);
  // Ratio 0.5 on 0..1 is a gain of 0.5.
  EXPECT_EQ(U16(value.GetRatioText(0.5)), u"-6.02 dB");

  // The squared variant squares the stored value first, so 0.5 becomes 0.25, or -12.04 dB, and a
  // typed -6 stores √0.501187.
  ZValueVolumeSqr root(Own(0.5), 0, 1);
  EXPECT_EQ(U16(root.GetText_()), u"-12.0 dB");
  root.SetText_("-6");
  EXPECT_NEAR(root.GetValue(), std::sqrt(0.501187), 1e-6);
  EXPECT_EQ(U16(root.GetRatioText(0.5)), u"-12.0 dB");
  EXPECT_NEAR(root.ParseRatioText("-12.04"), 0.5, 1e-4);
}

TEST(ZValueUnits, VolumeTextsParseBackToTheirValues) {
  // Every shown text, silence included, gives back the value that shows it.
  ZValueVolume value;
  ZValueVolumeSqr root(Own(1), 0, 1);
  // The ratio 1e-12 checks that a tiny gain's text also parses back to the same text.
  for (double ratio : {0.0, 1e-12, 0.25, 0.5, 1.0}) {
    EXPECT_EQ(U16(value.GetRatioText(value.ParseRatioText(value.GetRatioText(ratio)))), U16(value.GetRatioText(ratio)))
        << ratio;
    EXPECT_EQ(U16(root.GetRatioText(root.ParseRatioText(root.GetRatioText(ratio)))), U16(root.GetRatioText(ratio)))
        << ratio;
  }
  EXPECT_EQ(value.ParseRatioText("silence"), 0.0);
  EXPECT_EQ(root.ParseRatioText("silence"), 0.0);
  // Typed: the zero texts in any case and with blanks; other words read as
  // numbers, as before.
  ExpectTyped(value, {{"silence", 0}, {" Silence ", 0}, {"-inf", 0}, {"-INF dB", 0}, {"-6", 0.501187233627272}});
  ExpectTyped(root, {{"silence", 0}, {"-inf dB", 0}, {"0 dB", 1}});
  // A word other than the zero texts carries no number, so it reads as 0 dB, a gain of 1.
  ExpectTyped(value, {{"loud", 1}});
}

TEST(ZValueUnits, Gain) {
  // Positive gains show a plus sign, and zero does not.
  ZValueGain value(Own(0), -24, 24);
  ExpectTexts(value, {{3, u"+3.00 dB"}, {0, u"0.00 dB"}, {-6, u"-6.00 dB"}});
  ExpectTyped(value, {{"-4.5", -4.5}, {"-4.5 dB", -4.5}});
  // Built from storage alone, the CO variant takes -24..24 with origin 0.5.
  ZValueGainCO centred(Own(0));
  EXPECT_EQ(centred.Min, -24);
  EXPECT_EQ(centred.Max, 24);
  EXPECT_EQ(centred.GetOrigin(), 0.5);
}

TEST(ZValueUnits, PanoramaPitchPhase) {
  // Panorama defaults to -1..1 with origin 0.5 and Inc 2 × 0.00025. Negative values read as left
  // and 0 as center, and typed text is read for its number, so 40% right stores 0.4.
  ZValuePanorama pan;
  EXPECT_EQ(pan.Min, -1);
  EXPECT_EQ(pan.GetOrigin(), 0.5);
  EXPECT_DOUBLE_EQ(pan.Inc, 0.0005);
  ExpectTexts(pan, {{-0.25, u"25% left"}, {0, u"center"}, {1, u"100% right"}});
  ExpectTyped(pan, {{"-25", -0.25}, {"40% right", 0.4}});

  // Pitch shows signed numbers with two decimals and a bare 0 for zero. This holds for 1e-11 too,
  // and for ratio 0.5 on -12..12.
  ZValuePitch pitch(Own(0), -12, 12);
  EXPECT_EQ(pitch.GetOrigin(), 0.5);
  ExpectTexts(pitch, {{0, u"0"}, {1.5, u"+1.50"}, {-12, u"-12.00"}, {1e-11, u"0"}});
  EXPECT_EQ(U16(pitch.GetRatioText(0.5)), u"0");
  EXPECT_EQ(U16(pitch.GetRatioText(1)), u"+12.00");
  ExpectTyped(pitch, {{"+3", 3}, {"-1.5", -1.5}});

  // Phase on 0..1 shows degrees with the percent in brackets. Typed numbers are degrees, so 180
  // stores 0.5.
  ZValueDegrees01 phase(Own(0), 0, 1);
  ExpectTexts(phase, {{0.25, u"90\u00B0 (25.0%)"}, {0, u"0\u00B0 (0%)"}});
  ExpectTyped(phase, {{"180", 0.5}, {"90\u00B0", 0.25}});
}

TEST(ZValueUnits, Ratio) {
  // Values of 1 and above show x : 1, and the top, 20, shows Infinity. Below 1 the text is 1 : (2
  // - value), so 0.5 gives 1 : 1.50 and -18 gives 1 : 20.00. A typed 1 : 4 stores 2 - 4 = -2,
  // while 1:4 without blanks reads only the 1.
  ZValueRatioT<20> value(Own(1), -18, 20);
  ExpectTexts(value, {{20, u"Infinity"}, {4, u"4.00 : 1"}, {1, u"1.00 : 1"}, {0.5, u"1 : 1.50"}, {0, u"1 : 2.00"},
                      {-18, u"1 : 20.00"}});
  EXPECT_DOUBLE_EQ(value.ParseRatioText("1 : 1.5"), value.ValueToRatio(0.5));
  ExpectTyped(value, {{"1 : 4", -2}, {"3", 3}, {"1:4", 1}});
  value.SetText_("1 : 4");
  EXPECT_EQ(U16(value.GetText_()), u"1 : 4.00");
}

TEST(ZValueUnits, PlainFormats) {
  // The plain formats show two and four decimals. The signed integer starts on 0..1 as discrete,
  // and after OnRangeChanged it shows +3, 0 and -2.
  ZValueDouble2 two;
  EXPECT_EQ(U16(two.GetText_()), u"0.00");
  EXPECT_EQ(two.Inc, 0.00025);
  ZValueDouble4 four(Own(0.5), 0, 1);
  EXPECT_EQ(U16(four.GetText_()), u"0.5000");
  ZValueIntSigned sign;
  EXPECT_EQ(sign.Max, 1);
  EXPECT_TRUE(sign.IsDiscrete());
  sign.Min = -10;
  sign.Max = 10;
  sign.OnRangeChanged();
  ExpectTexts(sign, {{3, u"+3"}, {0, u"0"}, {-2, u"-2"}});
}

TEST(ZValueUnits, StepDouble) {
  // The default step is 0.01. Values snap to the nearest multiple of the step, so 0.38 goes to 0.5
  // and the tie 0.125 goes up to 0.25, and then the range clamps -3 to 0.
  ZValueStepDouble value(Own(0), 0, 1);
  EXPECT_EQ(value.GetStep(), 0.01);
  value.SetStep(0.25);
  const std::pair<double, double> cases[] = {{0.3, 0.25}, {0.38, 0.5}, {0.125, 0.25}, {0.9, 1}, {-3, 0}};
  for (const auto& [typed, stored] : cases) {
    value.Storage.Write(typed);
    value.EnsureRange();
    EXPECT_EQ(value.GetValue(), stored) << typed;
  }
  // Zero, negative and tiny steps are all ignored, so the step stays 0.25.
  value.SetStep(0);
  value.SetStep(-1);
  value.SetStep(1e-320);  // reciprocal not finite
  EXPECT_EQ(value.GetStep(), 0.25);

  ZValueStepDouble loaded;
  ZXmlItem item("stepdouble");
  item.SetAttribute("step", ZVariant(ZStringT<60>("0.5")));
  item.SetAttribute("max", ZVariant(ZStringT<60>("4")));
  item.SetAttribute("value", ZVariant(ZStringT<60>("1.3")));
  // The step attribute is read along with the range, and the value 1.3 snaps to 1.5.
  loaded.LoadDefinition(item);
  EXPECT_EQ(loaded.GetStep(), 0.5);
  EXPECT_EQ(loaded.GetValue(), 1.5);
}

// Hook used below: prints the shape number with two decimals after the word shape.
ZStringT<60> ShapeName(double shape) { return ZStringFormatter("shape {0.2}").arg(shape).GetString(); }

TEST(ZValueUnits, SignalGeneratorShape) {
  // The default is 5, with max 15 and fixed steps 0.01 and 0.1. Without a hook the text is the
  // plain four-decimal number. With GetShapeText set, texts go through the hook, and ratio 0.5
  // gives 7.5. The hook is cleared before typing, and 3.456 is stored as 3.46, on the 0.01 step.
  ZValueSignalGeneratorShape value;
  EXPECT_EQ(value.GetValue(), 5);
  EXPECT_EQ(value.Default, 5);
  EXPECT_EQ(value.Max, 15);
  EXPECT_EQ(value.Inc, 0.01);
  EXPECT_EQ(value.MaxInc, 0.1);
  EXPECT_EQ(U16(value.GetText_()), u"5.0000");  // no oscillator layer yet
  ZValueHooks::GetShapeText = ShapeName;
  EXPECT_EQ(U16(value.GetText_()), u"shape 5.00");
  EXPECT_EQ(U16(value.GetRatioText(0.5)), u"shape 7.50");
  ZValueHooks::GetShapeText = nullptr;
  value.SetText_("3.456");
  EXPECT_DOUBLE_EQ(value.GetValue(), 3.46);
}

TEST(ZValueUnits, Plus1) {
  // Stored values 0..9 show as 1..10: index i reads i + 1, and a typed 4 stores 3. Format applies
  // to the shown number.
  ZValuePlus1 value(ZTypeStorage<int>(0, 1), 0, 9);
  ASSERT_EQ(value.GetAvailableValueCount(), 10);
  for (int i = 0; i < 10; ++i) {
    const std::string digits = std::to_string(i + 1);
    EXPECT_EQ(U16(value.GetAvailableValueText(i)), std::u16string(digits.begin(), digits.end()));
  }
  EXPECT_TRUE(value.SetAvailableValue(2));
  EXPECT_EQ(value.GetValue(), 2);
  EXPECT_EQ(U16(value.GetText_()), u"3");
  EXPECT_TRUE(value.SetText_("4"));
  EXPECT_EQ(value.GetValue(), 3);
  EXPECT_EQ(U16(value.GetRatioText(1)), u"10");
  EXPECT_DOUBLE_EQ(value.ParseRatioText("10"), 1);
  value.Format = "Bank {0}";
  EXPECT_EQ(U16(value.GetText_()), u"Bank 4");
}

TEST(ZValueUnits, Pow2) {
  // The stored value is an exponent of 2. A typed text stores the largest exponent whose power
  // does not exceed it, so 1000 stores 9 (512). 4096 clamps to 10, and 0 or negatives give 0.
  ZValuePow2 value(ZTypeStorage<int>(0, 1), 0, 10);
  const std::pair<const char*, int> cases[] = {{"1000", 9}, {"1", 0}, {"0", 0}, {"-8", 0}, {"4096", 10}, {"2", 1}};
  for (const auto& [typed, exponent] : cases) {
    value.SetText_(typed);
    EXPECT_EQ(value.GetValue(), exponent) << typed;
  }
  value.SetText_("1000");
  EXPECT_EQ(U16(value.GetText_()), u"512");
  // Ratio 0.5 on 0..10 is the exponent 5, shown as 32.
  EXPECT_EQ(U16(value.GetRatioText(0.5)), u"32");
  EXPECT_DOUBLE_EQ(value.ParseRatioText("32"), 0.5);
  // Halves of the position round to even.
  ZValuePow2 pair(ZTypeStorage<int>(0, 1), 0, 1);
  // On 0..1 the position 0.5 rounds to 0, shown as 2⁰ = 1. On 0..3 the position 1.5 rounds to 2,
  // shown as 4.
  EXPECT_EQ(U16(pair.GetRatioText(0.5)), u"1");
  ZValuePow2 triple(ZTypeStorage<int>(0, 1), 0, 3);
  EXPECT_EQ(U16(triple.GetRatioText(0.5)), u"4");
}

TEST(ZValueUnits, IntWithSpecialValue) {
  // The value 1, the minimum here, shows Off, and available index i shows the value 1 + i, so
  // index 1 shows 2. As with plain integers, a width of 99 is not discrete while a width of 32 is.
  ZValueIntWithSpecialValue0 value(ZTypeStorage<int>(1, 1), 1, "Off", 1, 100);
  EXPECT_FALSE(value.IsDiscrete());
  EXPECT_EQ(U16(value.GetText_()), u"Off");
  EXPECT_EQ(U16(value.GetAvailableValueText(0)), u"Off");
  EXPECT_EQ(U16(value.GetAvailableValueText(1)), u"2");
  value.SetText_("7");
  EXPECT_EQ(U16(value.GetText_()), u"7");
  EXPECT_TRUE(ZValueIntWithSpecialValue0(ZTypeStorage<int>(1, 1), 1, "Off", 1, 33).IsDiscrete());
}

// Records the counts and arguments of the panel hooks, kept global so the capture-free lambdas can
// reach them.
struct PanelCalls {
  int tempo = 0;
  int piano = 0;
  double low = 0;
  double high = 0;
} calls;

TEST(ZValueUnits, TextEditorPanels) {
  // Time values add the tempo sync panel. Frequency values add the piano panel with their range in
  // Hz, the logarithmic type included.
  ZValueHooks::AddTempoSyncPanel = [](ZEditTextDialog&) { ++calls.tempo; };
  ZValueHooks::AddPianoPanel = [](ZEditTextDialog&, double low, double high) {
    ++calls.piano;
    calls.low = low;
    calls.high = high;
  };
  int dummy = 0;
  ZEditTextDialog& dialog = reinterpret_cast<ZEditTextDialog&>(dummy);

  ZValueTimeMS().CustomizeTextEditor(dialog);
  EXPECT_EQ(calls.tempo, 1);
  ZValueFrequencyLinear().CustomizeTextEditor(dialog);
  EXPECT_EQ(calls.piano, 1);
  EXPECT_EQ(calls.low, 20);
  EXPECT_EQ(calls.high, 20000);
  ZValueFrequencyLog().CustomizeTextEditor(dialog);
  EXPECT_EQ(calls.piano, 2);
  EXPECT_NEAR(calls.high, 20000, 1e-8);
  // Ranges outside 20..20000 Hz get no piano.
  ZValueFrequencyLinear(Own(30000), 20000, 40000).CustomizeTextEditor(dialog);
  ZValueFrequencyLinear(Own(10), 1, 20).CustomizeTextEditor(dialog);
  EXPECT_EQ(calls.piano, 2);
  // Percents add neither panel, so the two counts still total 3.
  ZValuePercents().CustomizeTextEditor(dialog);
  EXPECT_EQ(calls.tempo + calls.piano, 3);

  // With the hooks cleared, CustomizeTextEditor adds nothing and the count stays 1.
  ZValueHooks::AddTempoSyncPanel = nullptr;
  ZValueHooks::AddPianoPanel = nullptr;
  ZValueTimeMS().CustomizeTextEditor(dialog);
  EXPECT_EQ(calls.tempo, 1);
}

TEST(ZValueUnits, TextsKeepThePointInACommaLocale) {
  // Runs only where a comma-decimal locale can be switched on. Display and stored texts keep the
  // point, while a typed comma is still read.
  ZCommaLocale comma;
  if (!comma.IsActive()) GTEST_SKIP() << "no comma-decimal locale";
  ZValuePercents value(Own(0.125), 0, 1);
  EXPECT_EQ(U16(value.GetText_()), u"12.5%");
  EXPECT_EQ(U16(value.GetString()), u"0.125");
  value.SetText_("50,5");
  EXPECT_DOUBLE_EQ(value.GetValue(), 0.505);
  ZValuePercentsF single(ZTypeStorage<float>(0.5f, 1), 0, 1);
  EXPECT_EQ(U16(single.GetString()), u"0.50000000");
}

}  // namespace

}  // namespace ZValueUnitsTests
