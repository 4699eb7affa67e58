/*
 * Tests ZStringScanner, which matches a text against a pattern of literal characters and {index}
 * placeholders when it is constructed. Each later arg call then stores the field of the next index
 * into the variable passed. GetFieldCount reports how many fields matched. The tests cover
 * separators, whitespace, widths, integer and floating targets of several sizes, escaped braces,
 * 16-bit text, the exception for a pattern ending inside a placeholder, and out-of-range indices.
 */
#include "core/ZStringScanner.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ZException.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

TEST(ZStringScanner, PairsWithFallback) {
  int x = -1, y = -1;
  ZStringScanner comma("{0},{1}", "3,4");
  comma.arg(x).arg(y);
  EXPECT_EQ(comma.GetFieldCount(), 2);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);

  // No comma: the first field runs to the end of the text.
  x = y = -1;
  // Without the ',' the second placeholder is never reached, so y keeps -1, and arg calls do not
  // change the count.
  ZStringScanner wrong("{0},{1}", "3;4");
  EXPECT_EQ(wrong.GetFieldCount(), 1);
  wrong.arg(x).arg(y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(wrong.GetFieldCount(), 1);
  ZStringScanner semicolon("{0};{1}", "3;4");
  semicolon.arg(x).arg(y);
  EXPECT_EQ(semicolon.GetFieldCount(), 2);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
}

// The values land in short and char targets, so each width converts into a narrow integer.
TEST(ZStringScanner, DateFieldsInEveryWidth) {
  short year = 0;
  char month = 0, day = 0;
  ZStringScanner scan("{0:04}-{1:02}-{2:02}", "2024-03-07");
  scan.arg(year).arg(month).arg(day);
  EXPECT_EQ(scan.GetFieldCount(), 3);
  EXPECT_EQ(year, 2024);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 7);
}

// The first arg call receives index 0, which in this pattern is the text after the '/'.
TEST(ZStringScanner, FieldsAreReadInIndexOrder) {
  int first = 0, second = 0;
  ZStringScanner("{1}/{0}", "3/4").arg(first).arg(second);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 3);
}

// A pattern blank needs at least one whitespace character but takes any run of them; "xy7" and "x"
// match no field, so value stays -1.
TEST(ZStringScanner, BlankMatchesAnyRunOfWhiteSpace) {
  struct Case {
    const char* text;
    int fields;
  };
  for (const Case c : {Case{"x 7", 1}, Case{"x   7", 1}, Case{"x\t\n7", 1}, Case{"xy7", 0}, Case{"x", 0}}) {
    int value = -1;
    ZStringScanner scan("x {0}", c.text);
    EXPECT_EQ(scan.GetFieldCount(), c.fields) << c.text;
    scan.arg(value);
    EXPECT_EQ(value, c.fields ? 7 : -1) << c.text;
  }
  // A field before a blank ends at the first white space of the text.
  int a = 0, b = 0;
  // The field before a blank ends at the first whitespace of the text.
  ZStringScanner("{0} {1}", "12\t 34").arg(a).arg(b);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
}

// With empty text no field matches, and every target keeps its prior value.
TEST(ZStringScanner, EmptyTextReadsNothing) {
  long long big = 5;
  double real = 2.5;
  int small = 9;
  ZStringScanner scan("{0},{1},{2}", "");
  scan.arg(big).arg(real).arg(small);
  EXPECT_EQ(scan.GetFieldCount(), 0);
  EXPECT_EQ(big, 5);
  EXPECT_EQ(real, 2.5);
  EXPECT_EQ(small, 9);
}

TEST(ZStringScanner, FieldWithoutNumber) {
  // Narrow integers stop the reading at such a field.
  int a = -1, b = -1;
  ZStringScanner narrow("{0},{1}", "abc,5");
  narrow.arg(a).arg(b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, -1);
  // Reading stopped at the first field, so the count drops to 0 as well.
  EXPECT_EQ(narrow.GetFieldCount(), 0);

  // long long stores 0 and goes on.
  long long c = -1, d = -1;
  ZStringScanner wide("{0},{1}", "abc,5");
  wide.arg(c).arg(d);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(wide.GetFieldCount(), 2);

  // A lone '-' is a number: 0.
  short e = -1, f = -1;
  ZStringScanner dash("{0},{1}", "-,8");
  dash.arg(e).arg(f);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(f, 8);
  EXPECT_EQ(dash.GetFieldCount(), 2);
}

TEST(ZStringScanner, IntegerDigitsAndWidths) {
  int hex = 0, decimal = 0;
  // Only with 'x' is "1F" read as hex; in decimal, reading stops at 'F'.
  ZStringScanner("{0x}", "1F").arg(hex);
  ZStringScanner("{0}", "1F").arg(decimal);
  EXPECT_EQ(hex, 31);
  EXPECT_EQ(decimal, 1);

  int negativeHex = 0;
  ZStringScanner("{0x}", "-ff").arg(negativeHex);
  EXPECT_EQ(negativeHex, -255);

  // Arithmetic in the target's width wraps.
  char c = 0;
  short s = 0;
  int i = 0;
  long long l = 0;
  // Wrapping in each target's width: 300 - 256 = 44, 70000 - 65536 = 4464, 4294967297 - 2^32 = 1,
  // and -(2^64 + 1) wraps to -1.
  ZStringScanner("{0} {1} {2} {3}", "300 70000 4294967297 -18446744073709551617").arg(c).arg(s).arg(i).arg(l);
  EXPECT_EQ(c, char(44));
  EXPECT_EQ(s, short(4464));
  EXPECT_EQ(i, 1);
  EXPECT_EQ(l, -1);
}

TEST(ZStringScanner, FloatingPointFields) {
  double a = 0;
  float b = 0;
  // "1,5" shows that a comma is read as the decimal point here as well.
  ZStringScanner scan("{0};{1}", "1,5;-2.25e1");
  scan.arg(a).arg(b);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -22.5f);
  EXPECT_EQ(scan.GetFieldCount(), 2);
}

TEST(ZStringScanner, TrailingMismatchKeepsFields) {
  int a = 0, b = 0;
  // A mismatch after the last field keeps the fields already matched.
  ZStringScanner scan("{0}-{1}!", "1-2?");
  scan.arg(a).arg(b);
  EXPECT_EQ(scan.GetFieldCount(), 2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

TEST(ZStringScanner, EscapedBraces) {
  int value = 0;
  // "{{" and "}}" match literal braces around the field.
  ZStringScanner scan("{{{0}}}", "{42}");
  scan.arg(value);
  EXPECT_EQ(scan.GetFieldCount(), 1);
  EXPECT_EQ(value, 42);
}

TEST(ZStringScanner, SixteenBitTexts) {
  int a = 0, b = 0;
  ZStringScanner(S(u"{0}\u00D7{1}", -1), S(u"640\u00D7480", -1)).arg(a).arg(b);
  EXPECT_EQ(a, 640);
  EXPECT_EQ(b, 480);
}

TEST(ZStringScanner, PatternEndingInsidePlaceholderThrows) {
  for (const char* pattern : {"{", "{0", "a{0:02"}) {
    try {
      // The constructor throws ZException with code 0 before any arg call.
      ZStringScanner scan(pattern, "a1");
      ADD_FAILURE() << pattern << " did not throw";
    } catch (const ZException& e) {
      EXPECT_EQ(U16(e.GetMessage()), u"Formatting string ends in an argument specification.");
      EXPECT_EQ(e.GetCode(), 0);
    }
  }
}

// Broken contracts stay inside the scanner (the sanitizers watch the memory).
TEST(ZStringScanner, OutOfContractPatterns) {
  // Indices outside 0..31 consume their field of text and count nothing.
  int a = -1, b = -1;
  // {40} consumes "7" and counts nothing, so the first arg call, index 0, receives 8.
  ZStringScanner high("{40},{0}", "7,8");
  high.arg(a).arg(b);
  EXPECT_EQ(high.GetFieldCount(), 1);
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, -1);
  ZStringScanner negative("{-1},{0}", "7,8");
  EXPECT_EQ(negative.GetFieldCount(), 1);

  // More than 32 placeholders: the count stops at 32 and reading at field 31.
  std::string pattern, text;
  // The indices repeat k % 32 over the text values 0..39, so a later field overwrites an earlier
  // one of the same index: index 0 gets 32 and index 7 gets 39. Only 32 indices exist, so
  // values[32] onward stay -1.
  for (int k = 0; k < 40; ++k) {
    pattern += "{" + std::to_string(k % 32) + "} ";
    text += std::to_string(k) + " ";
  }
  ZStringScanner many(S(pattern.c_str()), S(text.c_str()));
  EXPECT_EQ(many.GetFieldCount(), 32);
  long long values[40];
  for (long long& v : values) v = -1;
  for (long long& v : values) many.arg(v);
  EXPECT_EQ(values[0], 32);  // repeated indices take the later field
  EXPECT_EQ(values[7], 39);
  EXPECT_EQ(values[8], 8);
  EXPECT_EQ(values[31], 31);
  EXPECT_EQ(values[32], -1);
  EXPECT_EQ(values[39], -1);

  // A single '}' at the end of the pattern ends the match.
  int c = -1;
  // The lone trailing '}' ends the match, but the field before it is still read.
  ZStringScanner brace("{0}}", "5");
  brace.arg(c);
  EXPECT_EQ(c, 5);
  ZStringScanner tail("a}", "ab");
  EXPECT_EQ(tail.GetFieldCount(), 0);
}

}  // namespace
