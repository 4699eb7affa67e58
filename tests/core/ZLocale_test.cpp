/*
 * Table-driven checks of the ZLocale helpers that format volume, frequency, note names, pan,
 * phase, times and percents as UTF-16 text, and that parse frequencies and language or country
 * keywords. Most tests hand ExpectTexts a list of input and expected-text pairs. One test runs
 * with a comma-decimal host locale active to show the formatters do not follow it.
 */
#include "core/ZLocale.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ZCommaLocale.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

// One table row: an input and the exact UTF-16 text the function under test must return.
template <class A>
struct Case {
  A input;
  std::u16string expected;
};

// U16 lets results of any string type be compared with a u16string. The failure message names the
// function and the input, so a bad row in a long table can be found. EXPECT_EQ does not stop the
// loop, so every row is checked.
template <class A, class Function>
void ExpectTexts(const char* name, Function f, std::initializer_list<Case<A>> cases) {
  for (const Case<A>& c : cases) EXPECT_EQ(U16(f(c.input)), c.expected) << name << "(" << c.input << ")";
}

TEST(ZLocale, Decibels) {
  // Amplitude ratios become 20*log10 decibels, so 0.5 gives -6.02 and 10 gives 20.0. Two decimals
  // are used below 10 dB and one from 20 dB up. 1e-10 (-200 dB) is the smallest value printed;
  // anything below it, zero or negative reads "silence".
  ExpectTexts<double>("ZVOLUMETOSTRING", ZVOLUMETOSTRING,
                      {{1, u"0.00 dB"},
                       {0.5, u"-6.02 dB"},
                       {0.1, u"-20.0 dB"},
                       {2, u"6.02 dB"},
                       {10, u"20.0 dB"},
                       {1e-10, u"-200.0 dB"},
                       {0.99e-10, u"silence"},
                       {0, u"silence"},
                       {-1, u"silence"}});
  // The NODB form drops the unit and prints "-inf" where the full form says silence.
  ExpectTexts<double>("ZVOLUMETOSTRING_NODB", ZVOLUMETOSTRING_NODB,
                      {{1, u"0.00"}, {0.5, u"-6.02"}, {10, u"20.0"}, {0.99e-10, u"-inf"}, {0, u"-inf"}});
}

TEST(ZLocale, Frequencies) {
  // Decimals shrink as the value grows: 0.5 gets four, 5 three, 50 two, 440 one, and 1000 none.
  // From 10000 up the value switches to kHz with one decimal. 9999.9 is still under that switch,
  // so it rounds to "10000 Hz". Magnitudes below 1e-5 print as plain "0 Hz".
  ExpectTexts<double>("ZFREQUENCYTOSTRING", ZFREQUENCYTOSTRING,
                      {{440, u"440.0 Hz"},
                       {2500, u"2500 Hz"},
                       {12345, u"12.3 kHz"},
                       {0.5, u"0.5000 Hz"},
                       {5, u"5.000 Hz"},
                       {50, u"50.00 Hz"},
                       {999.9, u"999.9 Hz"},
                       {1000, u"1000 Hz"},
                       {9999.9, u"10000 Hz"},
                       {10000, u"10.0 kHz"},
                       {-440, u"-440.0 Hz"},
                       {0, u"0 Hz"},
                       {9.99e-6, u"0 Hz"},
                       {1e-5, u"0.0000 Hz"}});

  struct Read {
    const char* text;
    double hertz;
  };
  // Either comma or dot is accepted as the decimal mark, and "kHz" in any case multiplies by 1000.
  // A bare number is taken as Hz, and unparseable text gives 0.
  for (const Read r : {Read{"1,5 kHz", 1500}, Read{"440 Hz", 440}, Read{"2.5KHZ", 2500}, Read{"100", 100},
                       Read{"abc", 0}})
    EXPECT_DOUBLE_EQ(ZSTRINGTOFREQUENCY(r.text), r.hertz) << r.text;
}

TEST(ZLocale, Notes) {
  // Names come from the equal-tempered note nearest to the frequency, with A4 at 440 Hz: 261.63
  // rounds to C4 and 8.1758 to C-1. Zero and negative input give an empty string.
  ExpectTexts<double>("ZFREQUENCYTOSTRINGASNOTE", ZFREQUENCYTOSTRINGASNOTE,
                      {{440, u"A4"},
                       {261.63, u"C4"},
                       {27.5, u"A0"},
                       {466.16, u"A#4"},
                       {8.1758, u"C-1"},
                       {0, u""},
                       {-5, u""}});
  // Cents are 1200*log2(f/440). 450 gives +38.9, shown as +39, and 430 gives -39.8, shown as -40.
  // Positive offsets carry a plus sign.
  ExpectTexts<double>("ZFREQUENCYTOSTRINGASNOTEWITHCENTS", ZFREQUENCYTOSTRINGASNOTEWITHCENTS,
                      {{440, u"A4 (0 cents)"}, {450, u"A4 (+39 cents)"}, {430, u"A4 (-40 cents)"}, {0, u""}});
  // The input is a MIDI note number, with 60 as C4. The octave uses floor division, so -1 lands on
  // B-2 and -12 on C-2 rather than staying in octave -1.
  ExpectTexts<int>("ZNoteToString", ZNoteToString,
                   {{60, u"C4"}, {61, u"C#4"}, {69, u"A4"}, {0, u"C-1"}, {127, u"G9"}, {-1, u"B-2"}, {-12, u"C-2"}});
}

TEST(ZLocale, PanoramaAndPhase) {
  // The sign picks the side and the magnitude becomes a percent. Only a tiny band around zero,
  // such as -1e-11, reads "center"; 0.004 lies outside it and prints as "0% right".
  ExpectTexts<double>("ZPANTOSTRING", ZPANTOSTRING,
                      {{0.5, u"50% right"},
                       {-0.25, u"25% left"},
                       {0.004, u"0% right"},
                       {1, u"100% right"},
                       {-1, u"100% left"},
                       {0, u"center"},
                       {-1e-11, u"center"}});
  // Phase is a fraction of a cycle: 0.25 is 90 degrees and 25.0%. Zero prints without decimals.
  ExpectTexts<double>("ZPHASETOSTRING", ZPHASETOSTRING,
                      {{0, u"0\u00B0 (0%)"}, {0.25, u"90\u00B0 (25.0%)"}, {-0.5, u"-180\u00B0 (-50.0%)"}});
}

TEST(ZLocale, Times) {
  // Seconds become milliseconds with fewer decimals as the value grows: 0.00005 gives 0.050 ms,
  // 0.0005 gives 0.50, 0.005 gives 5.0, and from 10 ms up no decimals.
  ExpectTexts<double>("TimeToStringMS", [](double s) { return Locale.TimeToStringMS(s); },
                      {{0.00005, u"0.050 ms"},
                       {0.0005, u"0.50 ms"},
                       {0.005, u"5.0 ms"},
                       {0.0099, u"9.9 ms"},
                       {0.01, u"10 ms"},
                       {0.25, u"250 ms"},
                       {-0.005, u"-5.0 ms"},
                       {0, u"0 ms"}});
  // With 1 as the second argument, values that are not whole seconds print as milliseconds with no
  // space, while whole seconds, zero included, switch to " s".
  ExpectTexts<int>("TimeToStringMSInt(ms)", [](int ms) { return Locale.TimeToStringMSInt(ms, 1); },
                   {{1500, u"1500ms"}, {500, u"500ms"}, {2000, u"2 s"}, {0, u"0 s"}, {-1500, u"-1500ms"}});
  // With 0, values that are not whole seconds print as seconds with a comma and no trailing zeros,
  // so 1050 gives 1,05 and 1005 gives 1,005. The INT_MIN row expects -2147483,648.
  ExpectTexts<int>("TimeToStringMSInt(s)", [](int ms) { return Locale.TimeToStringMSInt(ms, 0); },
                   {{1500, u"1,5"},
                    {1050, u"1,05"},
                    {1005, u"1,005"},
                    {1510, u"1,51"},
                    {500, u"0,5"},
                    {2000, u"2 s"},
                    {-1500, u"-1,5"},
                    {-2147483647 - 1, u"-2147483,648"}});
}

TEST(ZLocale, Percents) {
  // The ratio is scaled by 100, with one decimal from 1% up and two below it, so 0.0099 gives
  // 0.99% and 0.01 gives 1.0%.
  ExpectTexts<double>("PercentsToString", [](double r) { return Locale.PercentsToString(r); },
                      {{0.5, u"50.0%"}, {0.005, u"0.50%"}, {0.01, u"1.0%"}, {0.0099, u"0.99%"}, {-0.5, u"-50.0%"}});
  // The Plus form marks positive values with '+'; zero gets no sign and two decimals.
  ExpectTexts<double>("PercentsToStringPlus", [](double r) { return LocaleC.PercentsToStringPlus(r); },
                      {{0, u"0.00%"}, {0.5, u"+50.0%"}, {0.005, u"+0.50%"}, {-0.5, u"-50.0%"}});
}

// Displays read '.' whatever locale the host set (the axis labels keep their
// comma).
TEST(ZLocale, DecimalPointIgnoresTheLocale) {
  const ZCommaLocale comma;
  // Without a comma locale the checks below could not tell the two behaviours apart, so the test
  // is skipped.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma locale installed";
  EXPECT_EQ(U16(ZVOLUMETOSTRING(0.5)), u"-6.02 dB");
  EXPECT_EQ(U16(Locale.TimeToStringMSInt(1500, 0)), u"1,5");
  EXPECT_EQ(ZSTRINGTOFREQUENCY("2.5 kHz"), 2500);
}

TEST(ZLocale, LanguageAndCountryKeywords) {
  // The numbers are the values the parsers return. Matching ignores case but not spaces, so
  // "United Kingdom" fails. Country keywords also set a language, and text that matches neither
  // parser, including "" and "Englisch", yields language 31, the value "english" gives, with
  // country 0.
  struct KeywordCase {
    const char* text;
    int language, country;
  } cases[] = {
      {"english", 31, 0},          {"ENGLISH", 31, 0},        {"Nynorsk", 141, 0},
      {"unitedkingdom", 31, 224},  {"UnitedStates", 31, 225}, {"Zimbabwe", 31, 240},
      {"Default", 0, 0},           {"c", 1, 0},               {"", 31, 0},
      {"United Kingdom", 31, 0},   {"Englisch", 31, 0},       {"Georgia", 31, 81},
      {"Georgian", 41, 0},         {"Fiji", 35, 72},          {"Tonga", 123, 214},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZLocale::Language::ParseString(c.text), c.language) << c.text;
    EXPECT_EQ(ZLocale::Country::ParseString(c.text), c.country) << c.text;
  }
  // Names is indexed by the enum value and holds the spelling that ParseString accepts.
  EXPECT_STREQ(ZLocale::Language::Names[ZLocale::Language::English], "English");
  EXPECT_STREQ(ZLocale::Country::Names[ZLocale::Country::UnitedKingdom], "UnitedKingdom");
}

}  // namespace
