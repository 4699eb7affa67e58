#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/ZChar.h"
#include "core/ZString.h"
#include "core/ZStringSearch.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

// A borrowed 8-bit literal holding an ASCII text, so the byte loop runs too.
struct Literal {
  char bytes[64] = {};
  explicit Literal(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = char(text[i]);
  }
  S Get() const { return S(bytes); }
};

bool IsAscii(const std::u16string& text) {
  for (char16_t c : text)
    if (c == 0 || c >= 0x80) return false;
  return text.size() < 64;
}

int Search(const std::u16string& pattern, char caseSensitive, const S& text, int start) {
  ZStringSearch search;
  search.Initialize(S(pattern.c_str(), int(pattern.size())), caseSensitive);
  return search.Search(text, start);
}

TEST(ZPatternSearch, Cases) {
  struct Case {
    std::u16string pattern;
    char caseSensitive;
    std::u16string text;
    int start;
    int expected;
  };
  const Case cases[] = {
      // Insensitive: diacritics removed and A..Z folded on both sides.
      {u"\u00C9te", 0, u"ete", 0, 0},
      {u"\u00C9te", 0, u"ETE", 0, 0},
      {u"\u00C9te", 0, u"\u00C9t\u00E9", 0, 0},
      {u"\u00C9te", 0, u"hello \u00E9t\u00E9", 0, 6},
      {u"Gain", 0, u"more gAIN", 0, 5},
      // Case-sensitive: diacritics still removed.
      {u"Gain", 1, u"gain", 0, -1},
      {u"Gain", 1, u"G\u00E1in", 0, 0},
      {u"Gain", 1, u"GAIN Gain", 0, 5},
      // Start index and window limits.
      {u"bc", 0, u"abcabc", 0, 1},
      {u"bc", 0, u"abcabc", 2, 4},
      {u"bc", 0, u"abcabc", 4, 4},
      {u"bc", 0, u"abcabc", 5, -1},
      {u"bc", 0, u"abc", 2, -1},
      {u"ab", 0, u"xxab", 0, 2},
      {u"abcd", 0, u"abc", 0, -1},
      {u"a", 0, u"", 0, -1},
      {u"a", 0, u"abc", -3, 0},
      // An empty pattern returns the start while it lies within the text.
      {u"", 0, u"abc", 2, 2},
      {u"", 0, u"abc", 3, 3},
      {u"", 0, u"abc", 4, -1},
      {u"", 1, u"", 0, 0},
      {u"", 0, u"abc", -2, 0},
      // Units without a table row match themselves only; only A..Z fold.
      {u"\u00E6", 0, u"h\u00E6", 0, 1},
      {u"\u00C6", 0, u"h\u00E6", 0, -1},
      {u"\u00C9", 0, u"E", 0, 0},
      // Units above U+00FF keep all 16 bits.
      {u"\u4E2D", 0, u"a-b", 0, -1},
      {u"\u4E2D", 0, u"x\u4E2Dy", 0, 1},
      {u"\u0141", 0, u"A", 0, -1},
      {u"-", 0, u"\u4E2D-", 0, 1},
      // Cyrillic keywords find Cyrillic text; Cyrillic case is not folded, its
      // diacritics are removed.
      {u"\u0431\u0430\u0441", 0, u"\u0413\u043B\u0443\u0431\u043E\u043A\u0438\u0439 \u0431\u0430\u0441", 0, 9},
      {u"\u0431\u0430\u0441", 0, u"\u0411\u0410\u0421", 0, -1},
      {u"\u0439", 0, u"x\u0438", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Search(c.pattern, c.caseSensitive, S(c.text.c_str(), int(c.text.size())), c.start), c.expected);
    if (IsAscii(c.text)) {
      const Literal literal(c.text);
      const S text = literal.Get();
      ASSERT_EQ(text.GetMode(), S::Literal);
      EXPECT_EQ(Search(c.pattern, c.caseSensitive, text, c.start), c.expected);
    }
  }
}

TEST(ZPatternSearch, NewPatternReplacesOld) {
  ZStringSearch search;
  EXPECT_EQ(search.Search("abc", 1), 1);
  search.Initialize("a longer pattern", 0);
  EXPECT_EQ(search.GetPatternLength(), 16);
  search.Initialize("Ab", 1);
  EXPECT_EQ(search.GetPatternLength(), 2);
  EXPECT_TRUE(search.IsCaseSensitive());
  EXPECT_EQ(search.Search("ab Ab", 0), 3);
  search.Initialize("", 0);
  EXPECT_EQ(search.Search("xyz", 2), 2);
}

TEST(ZPatternSearch, LoopOverRawUnits) {
  ZStringSearch search;
  search.Initialize(Z16(u"\u00E9T"), 0);
  const ZChar units[] = {u'x', u'E', u't', u'e'};
  EXPECT_EQ(search.SearchT(units, 4, 0, ZStringSearch::ProcessorRemoveDiacriticsLowerCase()), 1);
  EXPECT_EQ(search.SearchT(units, 3, 2, ZStringSearch::ProcessorRemoveDiacriticsLowerCase()), -1);
}

// The skips must never pass over a match, also when pattern and text units
// share their low 8 bits or only match after preparation.
TEST(ZPatternSearch, SkipsNeverMissAMatch) {
  const char16_t alphabet[] = {u'A', u'a', u'B', 0x0141, 0x4E41, 0x00C1, 0x0161, u's', 0x0100, 0x0201};
  std::mt19937 random(12345);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  auto randomText = [&](int length) {
    std::u16string s;
    for (int i = 0; i < length; ++i) s += alphabet[pick(int(sizeof alphabet / sizeof alphabet[0]))];
    return s;
  };
  auto naive = [](const std::u16string& pattern, const std::u16string& text, int start, bool cs) {
    auto key = [cs](char16_t c) { return cs ? ZCharacter::SensitiveKey(c) : ZCharacter::InsensitiveKey(c); };
    if (start < 0) start = 0;
    const int m = int(pattern.size()), n = int(text.size());
    for (int p = start; p <= n - m; ++p) {
      int i = 0;
      while (i < m && key(text[p + i]) == key(pattern[i])) ++i;
      if (i == m) return p;
    }
    return -1;
  };
  ZStringSearch search;
  for (int round = 0; round < 4000; ++round) {
    const std::u16string pattern = randomText(1 + pick(5));
    const std::u16string text = randomText(pick(40));
    const int start = pick(int(text.size()) + 4) - 2;
    const char cs = char(pick(2));
    search.Initialize(S(pattern.c_str(), int(pattern.size())), cs);
    const int got = search.Search(S(text.c_str(), int(text.size())), start);
    ASSERT_EQ(got, naive(pattern, text, start, cs != 0)) << "round " << round;
  }
}

}  // namespace
