/*
 * Tests the character helpers and the string comparison, search and case routines. Each comparison
 * case runs through Forms, which pairs an 8-bit literal with a 16-bit copy, so all four storage
 * mixes must agree. Comparisons fold case and remove diacritics through RemoveDiacriticsTab, while
 * searches and case changes touch only A..Z. Natural order compares digit runs by their numeric
 * value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZChar.h"
#include "core/ZException.h"
#include "core/ZString.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

// Reduces any comparison result to -1, 0 or 1, so inexact rows check only the sign.
int Sign(int v) { return (v > 0) - (v < 0); }

// The same text as an 8-bit literal and as 16-bit units, so every
// comparison can run over all four mixes of storage.
std::vector<S> Forms(const S& literal) {
  // Gives the copy its own modifiable storage and leaves the literal form untouched.
  S units = literal;
  units.PrepareToModify();
  return {literal, units};
}

// --- Characters -------------------------------------------------------------

TEST(ZCharacter, DiacriticsTableShape) {
  // The first column must rise strictly, row by row. Its first and last entries must equal
  // FirstDiacritic and LastDiacritic.
  ASSERT_EQ(ZCharacter::RemoveDiacriticsCount, 988);
  for (int i = 1; i < ZCharacter::RemoveDiacriticsCount; ++i)
    ASSERT_LT(ZCharacter::RemoveDiacriticsTab[i - 1][0], ZCharacter::RemoveDiacriticsTab[i][0]) << i;
  EXPECT_EQ(ZCharacter::RemoveDiacriticsTab[0][0], ZCharacter::FirstDiacritic);
  EXPECT_EQ(ZCharacter::RemoveDiacriticsTab[987][0], ZCharacter::LastDiacritic);
  EXPECT_EQ(ZCharacter::RemoveDiacriticsTab[987][1], 0x05E4);
}

// Characters without a row come back unchanged, including letters such as U+00C6 and values
// outside the table's bounds.
TEST(ZCharacter, GetWithoutDiacritics) {
  const std::pair<ZChar, ZChar> cases[] = {
      {0x00C0, u'A'},   {0x00C5, u'A'},   {0x00C7, u'C'},   {0x00D1, u'N'},   {0x00E9, u'e'},
      {0x00FF, u'y'},   {0x01FC, 0x00C6}, {0x01EE, 0x01B7}, {0x0385, 0x00A8}, {0x0419, 0x0418},
      {0x1E9B, 0x017F}, {0xFB4E, 0x05E4},
      // No row: unchanged.
      {0x00C6, 0x00C6}, {0x00D0, 0x00D0}, {0x00D7, 0x00D7}, {0x00D8, 0x00D8}, {0x00DE, 0x00DE},
      {0x00DF, 0x00DF}, {0x00E6, 0x00E6}, {0x0344, 0x0344}, {0x1B06, 0x1B06}, {0xAC01, 0xAC01},
      {0x00BF, 0x00BF}, {u'a', u'a'},     {0xFFE9, 0xFFE9}, {0, 0},
  };
  for (auto [c, base] : cases) EXPECT_EQ(ZCharacter::GetWithoutDiacritics(c), base) << std::hex << int(c);
}

// Only ASCII hex digits, in either case, are accepted. Anything else, even the full-width digit
// U+FF10, throws a ZException with an empty title and code 0.
TEST(ZCharacter, ConvertHexaToNumber) {
  const std::pair<ZChar, int> cases[] = {{u'0', 0},  {u'9', 9},  {u'A', 10}, {u'F', 15},
                                         {u'a', 10}, {u'f', 15}, {u'c', 12}};
  for (auto [c, v] : cases) EXPECT_EQ(ZCharacter::ConvertHexaToNumber(c), v);
  for (ZChar bad : {u'g', u'G', u' ', u'/', u':', u'@', ZChar(0xFF10)}) {
    try {
      ZCharacter::ConvertHexaToNumber(bad);
      ADD_FAILURE() << "no exception for " << int(bad);
    } catch (const ZException& e) {
      EXPECT_EQ(U16(e.GetMessage()), u"Invalid character to be converted to a number.");
      EXPECT_TRUE(e.GetTitle().IsEmpty());
      EXPECT_EQ(e.GetCode(), 0);
    }
  }
}

// --- Comparisons --------------------------------------------------------------

struct CompareCase {
  S left, right;
  int insensitive;  // expected value, or its sign when exact is false
  int sensitive;
  // When true, the whole return value must match, which is the difference of the first differing
  // units. When false, only its sign is checked.
  bool exact;
};

// Example: "Été" against "ETE" is 0 when case is ignored. Case-sensitively it gives 't' - 'T' =
// 32, so diacritics are removed in both modes. For "abc" against "abcd" the shorter text supplies
// 0 at its end, giving 0 - 'd'.
TEST(ZStringCompare, WholeTextAcrossStorageMixes) {
  const CompareCase cases[] = {
      {Z16(u"\u00C9t\u00E9"), S("ETE"), 0, 't' - 'T', true},
      {S("abc"), S("abcd"), -'d', -'d', true},
      {S("abcd"), S("abc"), 'd', 'd', true},
      {S("abc"), S("ABC"), 0, 1, false},
      {S("ABC"), S("abd"), -1, -1, false},
      {Z16(u"\u00C6"), S("AE"), 1, 1, false},  // no table row for the ligature
      {S(""), S(""), 0, 0, true},
      {S(""), S("a"), -'a', -'a', true},
      {S("Z"), S("a"), 'z' - 'a', 'Z' - 'a', true},
      {S("\xC9"), Z16(u"E"), 1, 1, false},  // byte C9 widens to U+FFC9: no base letter
      {S("a b"), S("a_b"), ' ' - '_', ' ' - '_', true},
  };
  for (const auto& c : cases) {
    for (const S& l : Forms(c.left)) {
      for (const S& r : Forms(c.right)) {
        SCOPED_TRACE(testing::Message() << "modes " << l.GetMode() << r.GetMode() << " left length "
                                        << l.GetLength());
        const int ci = l.Compare(r), cs = l.CompareCS(r);
        if (c.exact) {
          EXPECT_EQ(ci, c.insensitive);
          EXPECT_EQ(cs, c.sensitive);
        } else {
          EXPECT_EQ(Sign(ci), c.insensitive);
          EXPECT_EQ(Sign(cs), c.sensitive);
        }
      }
    }
  }
}

// A count compares only that many units, 0 compares nothing, and WholeText runs to the end. The
// case-sensitive template also treats é as e.
TEST(ZStringCompare, TemplatesWithCount) {
  EXPECT_EQ(S::CompareStringsTemplate("abcX", "ABCY", 3), 0);
  EXPECT_LT(S::CompareStringsTemplate("abcX", "ABCY", 4), 0);
  EXPECT_EQ(S::CompareStringsTemplate("abc", "xyz", 0), 0);
  EXPECT_EQ(S::CompareStringsCSTemplate(u"\u00E9", "e", 1), 0);
  EXPECT_EQ(ZStringT<24>::CompareStringsTemplate(u"Name", u"nAME", ZStringT<24>::WholeText), 0);
}

// The arguments are text, start, other text, start and count. A count of 0 or less gives 0, and a
// count past either end stops there: "bC" matches "bc" with a count of 9.
TEST(ZStringCompare, IndexForms) {
  const S text("xxHello World");
  const S hello = Z16(u"h\u00C9llo");
  EXPECT_EQ(S::CompareStrings(text, 2, hello, 0, 5), 0);
  EXPECT_NE(S::CompareStringsCS(text, 2, hello, 0, 5), 0);
  EXPECT_EQ(S::CompareStringsCS(text, 2, S("Hello"), 0, 5), 0);
  EXPECT_EQ(S::CompareStrings(text, 8, S("WORLD!"), 0, 5), 0);
  EXPECT_LT(S::CompareStrings(text, 8, S("WORLD!"), 0, 6), 0);
  EXPECT_EQ(S::CompareStrings(text, 0, S("zzz"), 0, 0), 0);
  EXPECT_EQ(S::CompareStrings(text, 0, S("zzz"), 0, -5), 0);
  EXPECT_EQ(ZStringT<24>::CompareStrings(ZStringT<24>("AbC"), 1, ZStringT<24>("bc"), 0, 9), 0);
  // Indexes beyond a text are held at its end instead of reading past it.
  EXPECT_EQ(S::CompareStrings(S("ab"), 5, S("cd"), 7, 3), 0);
  // The left side, held at its end, is empty, while the right side starting from -2 still has
  // text, so the left sorts first.
  EXPECT_LT(S::CompareStrings(S("ab"), 5, S("cd"), -2, 3), 0);
}

// Leading zeros are ignored and digit runs are compared by value, even at 23 digits. A minus sign
// does not make a number negative: "-5" equals "5". Case is ignored, an empty text sorts before
// "1", and a letter sorts after a digit.
TEST(ZStringCompare, NaturalOrder) {
  struct Case {
    const char* left;
    const char* right;
    int sign;
  };
  const Case cases[] = {
      {"Preset 2", "Preset 10", -1},
      {"Preset 9", "preset 10", -1},
      {"abc10", "abc9", -1},
      {"007", "7", 0},
      {"10", "10x", -1},
      {"10x", "10", 1},
      {"10", "10", 0},
      {"2 b", "2 a", 1},
      {"2 apples 10", "2 apples 9", 1},
      {"12345678901234567890123", "12345678901234567890122", 1},
      {"99999999999999999999", "100000000000000000000", -1},
      {"0000000000000000000000001", "1", 0},
      {"-5", "5", 0},
      {"x", "X", 0},
      {"", "1", -1},
      {"b", "10", 1},
  };
  for (const auto& c : cases) {
    for (const S& l : Forms(S(c.left))) {
      for (const S& r : Forms(S(c.right))) {
        SCOPED_TRACE(testing::Message() << c.left << " vs " << c.right << " modes " << l.GetMode() << r.GetMode());
        EXPECT_EQ(Sign(l.CompareAlphaNum(r)), c.sign);
      }
    }
  }
  // The numbers are equal, so the result is the difference of the next units, 0 - 'x'. A count of
  // 0 gives 0.
  EXPECT_EQ(S::CompareStringsAlphaNumTemplate("10", "10x", S::WholeText), -'x');
  EXPECT_EQ(S::CompareStringsAlphaNumTemplate("1", "2", 0), 0);
}

// --- Searches ------------------------------------------------------------------

TEST(ZStringSearch, Cases) {
  enum Kind { Forward, ForwardCS, Backward, BackwardCS };
  struct Case {
    Kind kind;
    const char* text;
    const char* pattern;
    int start;
    int result;
  };
  // A forward start past the end gives -1, and a negative start begins at 0. A backward start is
  // the last position where a match may begin: " - " in "a - b - c" is found at 5 from the maximum
  // start and at 1 from 4.
  const Case cases[] = {
      {Forward, "hello world", "WORLD", 0, 6},
      {Forward, "hello world", "WORLD", 7, -1},
      {Forward, "hello world", "o", 5, 7},
      {Forward, "hello world", "o", 12, -1},
      {Forward, "hello world", "HELLO", -3, 0},
      {Forward, "abc", "abcd", 0, -1},
      {ForwardCS, "hello world", "World", 0, -1},
      {ForwardCS, "hello World", "World", 0, 6},
      {Backward, "hello", "l", 100, 3},
      {Backward, "hello", "L", 2, 2},
      {Backward, "hello", "L", 1, -1},
      {Backward, "hello", "hello!", 100, -1},
      {Backward, "hello", "h", -1, -1},
      {BackwardCS, "Hello hello", "Hello", 100, 0},
      {BackwardCS, "Hello hello", "hello", 100, 6},
      {BackwardCS, "a - b - c", " - ", 0x7FFFFFFF, 5},
      {BackwardCS, "a - b - c", " - ", 4, 1},
  };
  for (const auto& c : cases) {
    for (const S& text : Forms(S(c.text))) {
      for (const S& pattern : Forms(S(c.pattern))) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.text << " / " << c.pattern << " from " << c.start);
        int r = 0;
        switch (c.kind) {
          case Forward: r = text.SearchT(pattern, c.start); break;
          case ForwardCS: r = text.SearchCST(pattern, c.start); break;
          case Backward: r = text.SearchFromEndT(pattern, c.start); break;
          case BackwardCS: r = text.SearchFromEndCST(pattern, c.start); break;
        }
        EXPECT_EQ(r, c.result);
      }
    }
  }
}

// A search neither removes diacritics nor folds é, so "E" is not found in "café".
TEST(ZStringSearch, NoDiacriticsRemoval) {
  const S text = Z16(u"caf\u00E9");
  EXPECT_EQ(text.SearchT("E", 0), -1);
  EXPECT_EQ(text.SearchT(Z16(u"\u00E9"), 0), 3);
  // Only A..Z fold: an upper-case accented letter does not match its lower case.
  EXPECT_EQ(Z16(u"\u00C9").SearchT(Z16(u"\u00E9"), 0), -1);
}

// The pattern's capacity may differ from the text's, and it is chosen by the explicit template
// argument.
TEST(ZStringSearch, PatternOfOtherCapacity) {
  const S text("name=value");
  EXPECT_EQ(text.SearchT<24>(ZStringT<24>("VALUE"), 0), 5);
  EXPECT_EQ(text.SearchCST<4>(ZStringT<4>("="), 0), 4);
}

// --- Case and diacritics ------------------------------------------------------------

TEST(ZStringCase, InPlaceChanges) {
  // LowerCase and UpperCase change only A..Z, so Ä survives both.
  S s = Z16(u"\u00C4BC");
  s.LowerCase();
  EXPECT_EQ(U16(s), u"\u00C4bc");
  s.UpperCase();
  EXPECT_EQ(U16(s), u"\u00C4BC");

  // RemoveDiacritics goes through the table: Ǽ becomes Æ, and Æ, which has no row, stays as it is.
  S mixed = Z16(u"\u00C9t\u00E9 \u01FC \u00C6 z\u00FF");
  mixed.RemoveDiacritics();
  EXPECT_EQ(U16(mixed), u"Ete \u00C6 \u00C6 zy");

  // Changing a literal copies it into the string's own storage, and the static array keeps
  // "Hello".
  static const char text[] = "Hello";
  S literal(text);
  literal.UpperCase();
  EXPECT_EQ(U16(literal), u"HELLO");
  EXPECT_STREQ(text, "Hello");

  // The long text is shared after copying, so the copy is separated before LowerCase and the
  // original keeps its 'M'.
  S original = Z16(u"Mixed Case Text That Is Longer Than Sixty Characters To Live On The Heap");
  S copy = original;
  copy.LowerCase();
  EXPECT_EQ(U16(copy), u"mixed case text that is longer than sixty characters to live on the heap");
  EXPECT_EQ(original[0], u'M');
}

}  // namespace
