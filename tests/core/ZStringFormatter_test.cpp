#include "core/ZStringFormatter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "support/ZCommaLocale.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;
using F = ZStringFormatter;

struct Case {
  const char* pattern;
  std::function<void(F&)> args;
  std::u16string expected;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    F f{S(c.pattern)};
    c.args(f);
    EXPECT_EQ(U16(f.GetString()), c.expected) << "pattern " << c.pattern;
  }
}

TEST(ZStringFormatter, ArgumentsFillSlotsInIndexOrder) {
  ExpectCases({
      {"Incorrect image size {1} not vertically divisible by ImageHeight {0}.",
       [](F& f) { f.arg(100).arg(333); },
       u"Incorrect image size 333 not vertically divisible by ImageHeight 100."},
      // Adjacent placeholders keep the pattern order whichever index is first.
      {"{0}{1}", [](F& f) { f.arg("a").arg("b"); }, u"ab"},
      {"{1}{0}", [](F& f) { f.arg("a").arg("b"); }, u"ba"},
      {"{2}{0}{1}", [](F& f) { f.arg("a").arg("bb").arg("ccc"); }, u"cccabb"},
      {"<{1}{2}{0}>", [](F& f) { f.arg("x").arg("yy").arg(""); }, u"<yyx>"},
      {"{0}{1} ({2+} cents)", [](F& f) { f.arg("A").arg(4).arg(39); }, u"A4 (+39 cents)"},
      {"{0}{1} ({2+} cents)", [](F& f) { f.arg("A#").arg(-1).arg(-12); }, u"A#-1 (-12 cents)"},
      // A placeholder without argument leaves its literal text alone.
      {"x{0}y", [](F&) {}, u"xy"},
      // Only the last occurrence of an index receives the text.
      {"{0}-{0}", [](F& f) { f.arg(7); }, u"-7"},
      // Argument texts are never parsed.
      {"[{0}]", [](F& f) { f.arg("{1}}{{"); }, u"[{1}}{{]"},
      {"SYSTEM EXCEPTION! {0}", [](F& f) { f.arg("ZModuleDecRef"); }, u"SYSTEM EXCEPTION! ZModuleDecRef"},
  });
}

TEST(ZStringFormatter, BracesOutsidePlaceholders) {
  ExpectCases({
      {"{{0}} and }}", [](F& f) { f.arg(1); }, u"{0} and }"},
      {"a}b", [](F&) {}, u"ab"},
      // The '}' makes the '{' literal, so no placeholder follows.
      {"}{0}", [](F& f) { f.arg(1); }, u"{0"},
      {"{}", [](F& f) { f.arg(9); }, u"9"},      // empty braces are index 0
      {"plain text", [](F&) {}, u"plain text"},
  });
}

TEST(ZStringFormatter, IntegerModifiers) {
  ExpectCases({
      {"{+0}", [](F& f) { f.arg(5); }, u"+5"},
      {"{+0}", [](F& f) { f.arg(0); }, u"0"},
      {"{+0}", [](F& f) { f.arg(-5); }, u"-5"},
      {"{0x;02}{1x;02}{2x;02}{3x;02}", [](F& f) { f.arg(255).arg(0).arg(16).arg(10); }, u"FF00100A"},
      {"{0:04}-{1:02}-{2:02}", [](F& f) { f.arg(2024).arg(3).arg(7); }, u"2024-03-07"},
      {"{0}.{1;03}", [](F& f) { f.arg(12).arg(5); }, u"12.005"},
      {"[{0 5}]", [](F& f) { f.arg(42); }, u"[   42]"},
      {"{0:05}", [](F& f) { f.arg(-42); }, u"-00042"},  // the sign stands outside the width
      {"{0: 5}", [](F& f) { f.arg(-42); }, u"-   42"},
      {"{0:2}", [](F& f) { f.arg(7); }, u"7"},  // a width needs '0' or a blank
      {"{0x}", [](F& f) { f.arg(-255); }, u"-FF"},
      {"{0}", [](F& f) { f.arg(true).arg(false); }, u"1"},
      {"{0}", [](F& f) { f.arg(-9223372036854775807LL - 1); }, u"-9223372036854775808"},
      // Unsigned: the full 64-bit value.
      {"{0}", [](F& f) { f.arg(18446744073709551615ULL); }, u"18446744073709551615"},
      {"{0x}", [](F& f) { f.arg(18446744073709551615ULL); }, u"FFFFFFFFFFFFFFFF"},
      {"{0x:04}", [](F& f) { f.arg(uint8(171)); }, u"00AB"},
      {"{0+}{1+}", [](F& f) { f.arg(0ULL).arg(3ULL); }, u"0+3"},
      // A leading '+' ends the index: "{+1}" is index 0 too.
      {"{+1}|{0}", [](F& f) { f.arg(4).arg(5); }, u"|+4"},
      {"{0 3}", [](F& f) { f.arg(5U); }, u"  5"},
  });
}

TEST(ZStringFormatter, FloatingPointModifiers) {
  ExpectCases({
      {"{0.2}", [](F& f) { f.arg(1.5); }, u"1.50"},
      {"{0}", [](F& f) { f.arg(1.5); }, u"1.5000"},
      {"{+0.1}", [](F& f) { f.arg(0.0); }, u"0.0"},
      {"{+0.1}", [](F& f) { f.arg(2.0); }, u"+2.0"},
      {"{+0.1}", [](F& f) { f.arg(1e-11); }, u"0.0"},
      {"{0.}", [](F& f) { f.arg(2.5); }, u"2"},  // no digits: the rounded integer
      {"{0.}", [](F& f) { f.arg(3.5); }, u"4"},
      {"{0+.2}%", [](F& f) { f.arg(50.0); }, u"+50.00%"},
      {"{0;+.02}", [](F& f) { f.arg(1.234); }, u"+1.23"},
      {"{0.2} dB", [](F& f) { f.arg(-6.0206); }, u"-6.02 dB"},
      {"{0.12}", [](F& f) { f.arg(1234.5678); }, u"1234.5678"},
      {"{0x:08.1}", [](F& f) { f.arg(2.25f); }, u"2.2"},  // width and hex do not apply
  });
}

TEST(ZStringFormatter, PatternEndingInsidePlaceholderThrows) {
  for (const char* pattern : {"abc{", "abc{0", "abc{0:02", "{1x;", "{0.1"}) {
    try {
      F f{S(pattern)};
      ADD_FAILURE() << pattern << " did not throw";
    } catch (const ZException& e) {
      EXPECT_EQ(U16(e.GetMessage()), u"Formatting string ends in an argument specification.");
      EXPECT_EQ(e.GetCode(), 0);
      EXPECT_TRUE(e.GetTitle().IsEmpty());
    }
  }
}

// Broken contracts change nothing outside the formatter (the sanitizers watch
// the memory).
TEST(ZStringFormatter, OutOfContractUseStaysInside) {
  ExpectCases({
      // More calls than placeholders.
      {"a{0}b", [](F& f) { f.arg(1).arg(2).arg(3); }, u"a1b"},
      {"{0}", [](F& f) {
         for (int i = 0; i < 100; ++i) f.arg(i);
       },
       u"0"},
      {"{31}|{0}", [](F& f) {
         for (int i = 0; i < 40; ++i) f.arg(i);
       },
       u"31|0"},
      // A gap: the argument of the missing index goes nowhere.
      {"{0}{2}", [](F& f) { f.arg("a").arg("b").arg("c"); }, u"ac"},
      // Indices outside 0..31 are ignored.
      {"{-1}x", [](F& f) { f.arg(5); }, u"x"},
      {"{32}{0}", [](F& f) { f.arg(5).arg(6); }, u"5"},
      {"{999:05}y", [](F& f) { f.arg(5); }, u"y"},
      // Negative widths count as 0, widths above 62 as 62.
      {"{0 -5}", [](F& f) { f.arg(42); }, u"42"},
      {"{0:099}", [](F& f) { f.arg(1); }, std::u16string(61, u'0') + u"1"},
      {"{0x:099}", [](F& f) { f.arg(~0ULL); }, std::u16string(46, u'0') + u"FFFFFFFFFFFFFFFF"},
      // A negative precision counts as 0.
      {"{0.-3}", [](F& f) { f.arg(2.5); }, u"2"},
      // A single '}' at the end is dropped.
      {"abc}", [](F&) {}, u"abc"},
      {"{0}}", [](F& f) { f.arg(1); }, u"1"},
  });
}

TEST(ZStringFormatter, CopiesShareTheResultUntilFilledApart) {
  F f{S("{0}-{1}")};
  f.arg(1);
  F g = f;
  g.arg(2);
  f.arg(3);
  EXPECT_EQ(U16(f.GetString()), u"1-3");
  EXPECT_EQ(U16(g.GetString()), u"1-2");
}

TEST(ZStringFormatter, StringsAndExceptionsTakeTheResult) {
  S s;
  s = F(S("{0} items")).arg(3);
  EXPECT_EQ(U16(s), u"3 items");
  EXPECT_EQ(s.GetMode(), S::Inline);

  const std::u16string longText(100, u'w');
  const S lengthy = F(S("<{0}>")).arg(S(longText.data(), 100));
  EXPECT_EQ(U16(lengthy), u"<" + longText + u">");
  EXPECT_EQ(lengthy.GetMode(), S::Shared);

  try {
    throw ZException("", F(S("File \"{0}\" could not be opened. Make sure that it exists.")).arg("a.txt"), 257);
  } catch (const ZException& e) {
    EXPECT_EQ(U16(e.GetMessage()), u"File \"a.txt\" could not be opened. Make sure that it exists.");
    EXPECT_EQ(e.GetCode(), 257);
  }
}

// An object whose text comes from GetString is inserted like a string.
struct Named {
  S GetString() const { return "named"; }
};

TEST(ZStringFormatter, TypesWithGetString) {
  EXPECT_EQ(U16(F(S("[{0}]")).arg(Named()).GetString()), u"[named]");
  EXPECT_EQ(U16(F(S("{1}{0}")).arg(F(S("a{0}")).arg(1)).arg("b").GetString()), u"ba1");
}

TEST(ZStringFormatter, PatternsOf16BitText) {
  const S pattern(u"\u00E9{0.1}\u00B0", -1);
  EXPECT_EQ(U16(F(pattern).arg(90.0).GetString()), u"\u00E990.0\u00B0");
}

// Documents and displays read '.' whatever locale the host set.
TEST(ZStringFormatter, DecimalPointIgnoresTheLocale) {
  const ZCommaLocale comma;
  if (!comma.IsActive()) GTEST_SKIP() << "no comma locale installed";
  EXPECT_EQ(U16(F(S("{0.2}|{1}")).arg(1.5).arg(-0.25).GetString()), u"1.50|-0.2500");
}

}  // namespace

TEST(ZStringFormatter, FormatIsTheUsualWayIn) {
  const ZStringT<60> text = ZStringT<60>::Format("{0} of {1}").arg(3).arg(7);
  EXPECT_EQ(0, text.CompareCS("3 of 7"));
}
