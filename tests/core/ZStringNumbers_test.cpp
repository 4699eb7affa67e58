/*
 * Tests how ZStringT turns numbers into text and text into numbers. The conversions checked are
 * InitializeInt with base, minimum digits and fill; InitializeFloat and double assignment;
 * GetDouble; and GetInt32, which also reports where reading ended. Small helpers wrap
 * initialization so each case compares plain UTF-16 text. One test repeats the conversions while a
 * comma-decimal locale is active, to show the results do not follow the process locale.
 */
#include "core/ZString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/ZCommaLocale.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

// Base and digit count are narrowed to char because InitializeInt takes them that way.
std::u16string IntText(long long value, int base, int minDigits, ZChar fill) {
  S s;
  s.InitializeInt(value, char(base), char(minDigits), fill);
  return U16(s);
}

// Starting from non-empty text shows that the number replaces the old content instead of being
// appended.
std::u16string FloatText(double value, int decimals) {
  S s("old text that is replaced");
  s.InitializeFloat(value, char(decimals));
  return U16(s);
}

// The fill goes between the sign and the digits (-5 with 3 digits gives "-005" or "-  5"), and the
// most negative long long converts in full in both base 10 and base 2.
TEST(ZStringNumbers, InitializeInt) {
  struct Case {
    long long value;
    int base, minDigits;
    ZChar fill;
    const char16_t* text;
  } cases[] = {
      {255, 16, 4, u'0', u"00FF"},
      {-7, 10, 0, u' ', u"-7"},
      {0, 10, 0, u' ', u"0"},
      {-5, 10, 3, u'0', u"-005"},
      {-5, 10, 3, u' ', u"-  5"},
      {5, 2, 0, u' ', u"101"},
      {1234567890123LL, 10, 0, u' ', u"1234567890123"},
      {std::numeric_limits<long long>::max(), 16, 0, u' ', u"7FFFFFFFFFFFFFFF"},
      {std::numeric_limits<long long>::min(), 10, 0, u' ', u"-9223372036854775808"},
      {std::numeric_limits<long long>::min(), 2, 0, u' ',
       u"-1000000000000000000000000000000000000000000000000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(IntText(c.value, c.base, c.minDigits, c.fill), c.text) << c.value;
}

// "7" stays inline in a ZStringT<4>, but "1234" already goes to shared storage. The 62 zero-filled
// digits likewise exceed the 60-character inline size.
TEST(ZStringNumbers, InitializeIntChoosesStorageByLength) {
  ZStringT<4> small;
  small.InitializeInt(7, 10, 0, u' ');
  EXPECT_EQ(small.GetMode(), ZStringT<4>::Inline);
  small.InitializeInt(1234, 10, 0, u' ');
  EXPECT_EQ(small.GetMode(), ZStringT<4>::Shared);
  EXPECT_EQ(U16(small), u"1234");
  S wide;
  wide.InitializeInt(1, 10, 62, u'0');
  EXPECT_EQ(wide.GetMode(), S::Shared);
  EXPECT_EQ(wide.GetLength(), 62);
}

// Halves round to even (2.5 gives 2, 3.5 gives 4, -12.125 gives -12.12). A large decimal count
// does not pad past the value's digits (1234.5678 with 12), while very small or very large values
// switch to exponent form.
TEST(ZStringNumbers, InitializeFloat) {
  struct Case {
    double value;
    int decimals;
    const char16_t* text;
  } cases[] = {
      {2.5, 0, u"2"},
      {3.5, 0, u"4"},
      {-2.5, 0, u"-2"},
      {-0.4, 0, u"0"},
      {1e12, 0, u"-2147483648"},  // beyond 32 bits
      {0.0000004, 3, u"0.000"},
      {-0.0000004, 3, u"0.000"},
      {-0.0004, 3, u"-0.000"},
      {1234.5678, 2, u"1234.57"},
      {1234.5678, 12, u"1234.5678"},
      {0.1, 4, u"0.1000"},
      {-12.125, 2, u"-12.12"},  // exact binary half: to even
      {1e20, 1, u"100000000000000000000.0"},
      {1.0 / 3.0, 10, u"0.3333333333"},
      {1e-20, 10, u"1e-20"},
      {123456789012.0, 10, u"1.23456789e+11"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatText(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(ZStringNumbers, AssigningADoubleWritesFourDecimals) {
  S s;
  s = 1.5;
  EXPECT_EQ(U16(s), u"1.5000");
  ZStringT<24> compact;
  compact = -0.25;
  EXPECT_EQ(U16(compact), u"-0.2500");
}

// Parse returns the value from GetDouble so the table loop reads plainly.
double Parse(const S& s) { return s.GetDouble(); }

// A comma counts as the decimal point, so in "1,234.5" reading stops at '.' and yields 1.234.
// Leading C whitespace is skipped. Hex, inf and nan read as 0, overflow gives HUGE_VAL, and
// underflow gives 0.
TEST(ZStringNumbers, GetDouble) {
  struct Case {
    const char16_t* text;
    double value;
  } cases[] = {
      {u"1,5", 1.5},
      {u"abc", 0.0},
      {u"", 0.0},
      {u"  \t\n-2.5e3xyz", -2500.0},
      {u"+.5", 0.5},
      {u"5.", 5.0},
      {u"1e", 1.0},
      {u"1e+", 1.0},
      {u"2E-2", 0.02},
      {u".", 0.0},
      {u"-", 0.0},
      {u"1,234.5", 1.234},
      {u"0x1A", 0.0},
      {u"inf", 0.0},
      {u"-infinity", 0.0},
      {u"nan", 0.0},
      {u"12 34", 12.0},
      {u"\u00a0" u"5", 0.0},      // no-break space is not C whitespace
      {u"\u0001" u"5", 0.0},      // nor are other control characters
      {u"0.1", 0.1},
      {u"123456789012345678901234567890", 123456789012345678901234567890.0},
      {u"4.9e-324", 4.9e-324},
      {u"1e400", HUGE_VAL},
      {u"-1e400", -HUGE_VAL},
      {u"1e-400", 0.0},
      {u"0.000000000000000000000000000000001e-300", 0.0},
      {u"1e99999999999999999999", HUGE_VAL},
      {u"1e-99999999999999999999", 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(Z16(c.text)), c.value) << testing::PrintToString(std::u16string(c.text));
  // signbit shows that a negative zero, typed directly or reached by underflow, keeps its sign.
  EXPECT_TRUE(std::signbit(Parse(Z16(u"-0"))));
  EXPECT_TRUE(std::signbit(Parse(Z16(u"-1e-400"))));
  // Literal 8-bit text reads the same way.
  EXPECT_EQ(S("3,25").GetDouble(), 3.25);
  EXPECT_EQ(ZStringT<24>(" 7e1").GetDouble(), 70.0);
  // Characters are reduced as 8-bit text is: U+0131 keeps its low byte '1'.
  EXPECT_EQ(Parse(Z16(u"\u0131\u0032")), 12.0);
}

// The number texts must not follow a host's comma locale.
TEST(ZStringNumbers, IgnoreTheProcessLocale) {
  // The test is skipped when IsActive reports that no comma locale could be set.
  const ZCommaLocale comma;
  if (!comma.IsActive()) GTEST_SKIP() << "no comma locale installed";
  EXPECT_EQ(FloatText(1234.5678, 2), u"1234.57");
  EXPECT_EQ(FloatText(0.5, 12), u"0.5");
  EXPECT_EQ(Parse(Z16(u"2.75")), 2.75);
  EXPECT_EQ(Parse(Z16(u"2,75")), 2.75);
}

// end receives the index just past the last character read. A leading '+' or blank reads nothing
// (end 0), a lone '-' consumes one character and gives 0, reading stops at a digit outside the
// base ("789" in base 8 gives 7), and overflow wraps (4294967297 gives 1).
TEST(ZStringNumbers, GetInt32) {
  struct Case {
    const char16_t* text;
    int base, value, end;
  } cases[] = {
      {u"-12x", 10, -12, 3},  {u"ff", 16, 255, 2},     {u"FF", 16, 255, 2},    {u"1f", 10, 1, 1},
      {u"+5", 10, 0, 0},      {u" 5", 10, 0, 0},       {u"-", 10, 0, 1},       {u"", 10, 0, 0},
      {u"789", 8, 7, 1},      {u"101", 2, 5, 3},       {u"4294967297", 10, 1, 10},
      {u"-2147483648", 10, INT32_MIN, 11},
  };
  for (const Case& c : cases) {
    int end = -1;
    EXPECT_EQ(Z16(c.text).GetInt32(c.base, &end), c.value);
    EXPECT_EQ(end, c.end);
  }
  // A null end pointer is accepted.
  EXPECT_EQ(S("-42").GetInt32(10, nullptr), -42);
}

}  // namespace
