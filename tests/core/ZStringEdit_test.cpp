/*
 * Tests the in-place editing operations of ZStringT<60>: trimming and removing characters by
 * classificator, splitting into string and number lists, extracting words, replacing characters
 * and texts, splicing, sentence casing and length-limited shortening. Each test builds strings
 * with Z16 or an 8-bit literal, runs one operation, and compares the UTF-16 text from U16 with
 * expected values, mostly from case tables. Some tests also check GetMode, to show that an edit
 * moves a string out of Literal mode and that editing a copy leaves the string it came from
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZList.h"
#include "core/ZString.h"
#include "core/ZStringList.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;
using C = S::CutOffClassificators;

// Converts each entry of the list, in list order, so whole lists compare with one EXPECT_EQ and
// print readable diffs on failure.
std::vector<std::u16string> Texts(const ZStringList& list) {
  std::vector<std::u16string> out;
  for (const S& s : list) out.push_back(U16(s));
  return out;
}

// Each call strips only the matching run at its own end. "12 Band" loses both the digits and the
// blank before 'B' because WhitespaceAndNumber covers both, and an all-blank text trims to empty.
TEST(ZStringEdit, CutOffFromEnds) {
  S blank = Z16(u" \t \t");
  blank.CutOffFromEndT(C::Whitespace());
  EXPECT_EQ(U16(blank), u"");
  S band("12 Band");
  band.CutOffFromBeginningT(C::WhitespaceAndNumber());
  EXPECT_EQ(U16(band), u"Band");
  S padded = Z16(u"\n x y \r");
  padded.CutOffFromBeginningT(C::Whitespace());
  padded.CutOffFromEndT(C::Whitespace());
  EXPECT_EQ(U16(padded), u"x y");
  S numbered("Gain 12");
  numbered.CutOffFromEndT(C::WhitespaceAndNumber());
  EXPECT_EQ(U16(numbered), u"Gain");
}

// A trim that removes nothing still leaves Literal mode. The long text is past the inline size, so
// the copy starts out sharing storage with original, and stripping the copy's blanks must leave
// original's first character a blank.
TEST(ZStringEdit, CutOffMakesTheTextPrivate) {
  S literal("abc");
  literal.CutOffFromBeginningT(C::Whitespace());
  EXPECT_NE(literal.GetMode(), S::Literal);

  S original = Z16(u"  a long text that lives in a shared heap block, far beyond the inline size");
  S copy = original;
  copy.CutOffInsideT(C::Whitespace());
  EXPECT_EQ(U16(copy), u"alongtextthatlivesinasharedheapblock,farbeyondtheinlinesize");
  EXPECT_EQ(original[0], u' ');
}

TEST(ZStringEdit, CutOffInside) {
  struct Case {
    const char16_t* text;
    int classificator;
    const char16_t* result;
  } cases[] = {
      {u"a\tb\nc\rd\ae\x1f" u"f", 0, u"a\tb\ncdef"},  // bad characters; tab and line feed stay
      {u"Gain (dB) #2", 1, u"GaindB2"},
      {u"a b\tc", 2, u"abc"},
      {u"a/b//c", 3, u"abc"},
      {u"\u00C4rger", 1, u"rger"},  // letters are A-Z and a-z only
  };
  // The integer picks the classificator: 0 is bad characters, 1 is everything except ASCII
  // letters, 2 is whitespace, and any other value is the '/' character.
  for (const Case& c : cases) {
    S s = Z16(c.text);
    switch (c.classificator) {
      case 0: s.CutOffInsideT(C::BadCharacter()); break;
      case 1: s.CutOffInsideT(C::AllExceptAlpha()); break;
      case 2: s.CutOffInsideT(C::Whitespace()); break;
      default: s.CutOffInsideT(C::SpecificCharacter(u'/')); break;
    }
    EXPECT_EQ(U16(s), c.result);
  }
}

// Each separator ends a field, so two adjacent separators give an empty field between them. A
// single trailing separator adds no final field ("a " gives {"a"}), but "a  " gives {"a", ""}, and
// empty text gives no fields at all.
TEST(ZStringEdit, SplitAtWhitespace) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> fields;
  } cases[] = {
      {u"a  b", {u"a", u"", u"b"}}, {u" a", {u"", u"a"}}, {u"a ", {u"a"}},      {u"a  ", {u"a", u""}},
      {u"  ", {u"", u""}},          {u"", {}},           {u"one", {u"one"}}, {u"x\ty\nz", {u"x", u"y", u"z"}},
  };
  for (const Case& c : cases) {
    ZStringList list;
    Z16(c.text).SplitT(C::Whitespace(), list, S());
    EXPECT_EQ(Texts(list), c.fields) << testing::PrintToString(std::u16string(c.text));
  }
}

// "/usr//lib/" gives "", "usr", "", "lib", so the trailing '/' adds no field.
TEST(ZStringEdit, SplitAtACharacter) {
  ZStringList list;
  S("/usr//lib/").Split(u'/', list);
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"", u"usr", u"", u"lib"}));
  // Appends to what the list holds; a whole text is shared, not copied.
  S whole = Z16(u"a text long enough to live on the heap rather than inline, surely");
  whole.Split(u'|', list);
  // The count is 5 because the four earlier entries stay, and a text without '|' adds itself whole
  // as one entry.
  ASSERT_EQ(list.GetCount(), 5);
  // Equal unit pointers show that the entry refers to whole's own buffer.
  EXPECT_EQ(list[4].GetUnits(), whole.GetUnits());
}

// The empty field between ",," takes the default -99, "4x" reads its leading 4, and "ab" yields 0
// instead of the default, so only an empty field gets the default.
TEST(ZStringEdit, SplitIntoNumbers) {
  ZStaticList<ZExtendedType<int>, 32> numbers;
  S("12,-3,,4x,ab").SplitT(C::SpecificCharacter(u','), numbers, ZExtendedType<int>(-99));
  ASSERT_EQ(numbers.GetCount(), 5);
  const int expected[] = {12, -3, -99, 4, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(numbers[i].Value, expected[i]);
}

// With join 1, a number that follows a word joins it with a single blank ("Band   7" becomes "Band
// 7"), while "2a", "1st" or a leading number stand alone. Punctuation and non-ASCII letters split
// words. With join 0 every run is its own word, which is why "Gain - " keeps a trailing empty word
// only there.
TEST(ZStringEdit, ExtractWords) {
  struct Case {
    const char16_t* text;
    char join;
    std::vector<std::u16string> words;
  } cases[] = {
      {u"Band 2", 1, {u"Band 2"}},
      {u"Band 2a", 1, {u"Band", u"2a"}},
      {u"Band 2", 0, {u"Band", u"2"}},
      {u"Band 2 3 Gain", 1, {u"Band 2 3", u"Gain"}},
      {u"  Low-Cut, 12 dB/oct ", 1, {u"Low", u"Cut 12", u"dB", u"oct"}},
      {u"7 Band", 1, {u"7", u"Band"}},
      {u"--", 1, {u""}},
      {u"--", 0, {u""}},
      {u"", 0, {}},
      {u"Band 1 - Gain", 1, {u"Band 1", u"Gain"}},
      {u"Band 1 - Gain", 0, {u"Band", u"1", u"Gain"}},
      {u"Band 1st", 1, {u"Band", u"1st"}},
      {u"EQ2 3 4", 1, {u"EQ2 3 4"}},
      {u"Band   7", 1, {u"Band 7"}},
      {u"Gain - ", 0, {u"Gain", u""}},
      {u"Gain - ", 1, {u"Gain"}},
      {u"x\u00E9y", 0, {u"x", u"y"}},
  };
  for (const Case& c : cases) {
    ZStringList words;
    Z16(c.text).ExtractWords(words, c.join);
    EXPECT_EQ(Texts(words), c.words) << testing::PrintToString(std::u16string(c.text));
  }
  // A literal-mode source gives the same words as a 16-bit one.
  ZStringList literalWords;
  S("Filter 1 Gain").ExtractWords(literalWords, 1);
  EXPECT_EQ(Texts(literalWords), (std::vector<std::u16string>{u"Filter 1", u"Gain"}));
}

// ReplaceAll returns the number of characters replaced. ZStringT<24> repeats the check with a
// smaller inline size.
TEST(ZStringEdit, ReplaceAllCharacter) {
  S s("a-b-c");
  EXPECT_EQ(s.ReplaceAll(u'-', u'+'), 2);
  EXPECT_EQ(U16(s), u"a+b+c");
  S none("abc");
  EXPECT_EQ(none.ReplaceAll(u'x', u'y'), 0);
  EXPECT_NE(none.GetMode(), S::Literal);  // made private all the same
  S empty;
  EXPECT_EQ(empty.ReplaceAll(u'x', u'y'), 0);
  ZStringT<24> compact("x.y");
  EXPECT_EQ(compact.ReplaceAll(u'.', u','), 1);
  EXPECT_EQ(U16(compact), u"x,y");
}

// Matching resumes after each replacement, so "aaa" with "aa" counts one match, not two
// overlapping ones. With caseSensitive 0, "LEFT" matches too. An empty search text replaces
// nothing and returns 0.
TEST(ZStringEdit, ReplaceAllText) {
  struct Case {
    const char16_t* text;
    const char16_t* what;
    const char16_t* with;
    char caseSensitive;
    int count;
    const char16_t* result;
  } cases[] = {
      {u"banana", u"a", u"aa", 1, 3, u"baanaanaa"},  // the inserted text is not searched again
      {u"LEFT and left", u"left", u"right", 0, 2, u"right and right"},
      {u"LEFT and left", u"left", u"right", 1, 1, u"LEFT and right"},
      {u"aaa", u"aa", u"b", 1, 1, u"ba"},
      {u"a, b, c", u", ", u"", 1, 2, u"abc"},
      {u"abc", u"x", u"y", 1, 0, u"abc"},
      {u"abc", u"", u"y", 1, 0, u"abc"},
      {u"\u00C9t\u00E9", u"\u00E9", u"e", 0, 1, u"\u00C9te"},  // no diacritics folding
  };
  for (const Case& c : cases) {
    S s = Z16(c.text);
    EXPECT_EQ(s.ReplaceAllT(Z16(c.what), Z16(c.with), c.caseSensitive), c.count);
    EXPECT_EQ(U16(s), c.result);
  }
  S literal("x=1");
  // The template sizes are given explicitly because both arguments are char literals.
  EXPECT_EQ((literal.ReplaceAllT<60, 60>("=", " = ", 0)), 1);
  EXPECT_EQ(U16(literal), u"x = 1");
}

// ReplaceAllT with a character also replaced 'A', so it ignores case. ReplaceAllCharacters
// replaces any character of the set "<>" with the replacement text.
TEST(ZStringEdit, ReplaceAllOfACharacterIgnoresCase) {
  S s("Aha");
  EXPECT_EQ(s.ReplaceAllT(u'a', S("[]")), 2);
  EXPECT_EQ(U16(s), u"[]h[]");
  S path("a<b>c");
  EXPECT_EQ(path.ReplaceAllCharacters(S("<>"), "_"), 2);
  EXPECT_EQ(U16(path), u"a_b_c");
}

// A count past the end is clipped ("abcdef", 4, 100 gives "abcd"), and an index equal to the
// length appends.
TEST(ZStringEdit, Replace) {
  struct Case {
    const char16_t* text;
    int index, count;
    const char16_t* with;
    const char16_t* result;
  } cases[] = {
      {u"abcdef", 1, 2, u"XY", u"aXYdef"}, {u"abcdef", 6, 0, u"!", u"abcdef!"}, {u"abcdef", 4, 100, u"", u"abcd"},
      {u"abc", 0, 0, u">", u">abc"},       {u"", 0, 0, u"new", u"new"},
  };
  for (const Case& c : cases) {
    S s = Z16(c.text);
    s.Replace(c.index, c.count, Z16(c.with));
    EXPECT_EQ(U16(s), c.result);
  }
  // Inserting a string into itself uses its value from before the edit: "a" + "ab" + "b".
  S self("ab");
  self.Replace(1, 0, self);
  EXPECT_EQ(U16(self), u"aabb");
}

// As the cases show, blanks at both ends are dropped. Text with no lower-case a..z is lowered
// after its first letter, mixed text keeps its capitals, and the first character is raised only
// when it is a..z.
TEST(ZStringEdit, GetSentence) {
  struct Case {
    const char16_t* text;
    const char16_t* sentence;
  } cases[] = {
      {u"  HELLO WORLD ", u"Hello world"},
      {u"hello World", u"Hello World"},
      {u"   ", u""},
      {u"x", u"X"},
      {u"\u00E4BC", u"\u00E4bc"},  // only a..z has case
  };
  for (const Case& c : cases) EXPECT_EQ(U16(Z16(c.text).GetSentence()), c.sentence);
}

// A text no longer than the maximum comes back unchanged. Otherwise the words are capitalised and
// joined without blanks, and each word is cut so the total fits; room that short words leave goes
// to longer ones ("LowCutFreque"). When even that does not fit, only first letters remain, cut to
// the maximum.
TEST(ZStringEdit, GetSmartShortened) {
  struct Case {
    const char16_t* text;
    int maximum;
    const char16_t* form;
  } cases[] = {
      {u"distortion amount left", 12, u"DistAmouLeft"},
      {u"distortion amount left", 20, u"DistortionAmountLeft"},
      {u"distortion amount left", 22, u"distortion amount left"},  // fits as it is
      {u"distortion amount left", 3, u"DAL"},
      {u"distortion amount left", 2, u"DA"},
      {u"ab cd ef", 6, u"AbCdEf"},
      {u"ab cd ef gh", 5, u"ACEG"},  // first letters
      {u"ab cd ef gh", 3, u"ACE"},   // then cut
      // The hosts' short names.
      {u"Low cut frequency", 12, u"LowCutFreque"},
      {u"Master Bypass", 12, u"MasterBypass"},
      {u"Master Bypass", 8, u"MastBypa"},
      {u"Master Bypass", 4, u"MaBy"},
      {u"Master Bypass", 1, u"M"},
      {u"Master Bypass", 13, u"Master Bypass"},
      {u"a name of thirty-two characters.", 32, u"a name of thirty-two characters."},
      {u"      ", 3, u""},
      {u" lead", 3, u"Lea"},  // the leading separator gives an empty piece
  };
  // The maximum is streamed so a failing case shows which limit broke.
  for (const Case& c : cases) EXPECT_EQ(U16(Z16(c.text).GetSmartShortened(c.maximum)), c.form) << c.maximum;
}

}  // namespace
