/*
 * Checks both directions of ZEscapeConvertor: ConvertSpecialChars and the static ConvertToXML turn
 * the six XML-special characters into entities, and ConvertEscapeSequencies turns those entities
 * back. Cases are tables of UTF-16 inputs and expected outputs passed through Z16 and U16. A round
 * trip over code units 1 to 511 ties both directions together. The tag-cutting helper is checked
 * both as a free function and as a string member.
 */
#include "data/ZEscapeConvertor.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace {

TEST(ZEscapeConvertor, SpecialCharsGiveTheSameTextWithAndWithoutEncoder) {
  ZEscapeConvertor plain, encoded;
  // Only one instance gets the encoder, and both must give identical output, so initializing it
  // must not change the result.
  encoded.InitializeEncoder();
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"a&b<c>d'e\"f\ng", u"a&amp;b&lt;c&gt;d&apos;e&quot;f&#10;g"},
      {u"&amp;", u"&amp;amp;"},  // converting twice escapes twice
      {u"", u""},
      {u"plain text", u"plain text"},
      {u"\t\r\x01\u20AC\u0126<", u"\t\r\x01\u20AC\u0126&lt;"},  // only the six change
  };
  for (const auto& c : cases) {
    EXPECT_EQ(U16(plain.ConvertSpecialChars(Z16(c.in.c_str()))), c.out);
    EXPECT_EQ(U16(encoded.ConvertSpecialChars(Z16(c.in.c_str()))), c.out);
    EXPECT_EQ(U16(ZEscapeConvertor::ConvertToXML(Z16(c.in.c_str()))), c.out);
  }
  // Literal texts too.
  EXPECT_EQ(Narrow(encoded.ConvertSpecialChars("x>y")), "x&gt;y");
  // Characters whose low byte is special are not escaped.
  EXPECT_EQ(U16(encoded.ConvertSpecialChars(Z16(u"\u0126\u013C"))), u"\u0126\u013C");
}

TEST(ZEscapeConvertor, EscapeSequencesDecodeTheSixNamesInAnyCase) {
  ZEscapeConvertor c;
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"a&amp;b&lt;&gt;&apos;&quot;&#10;", u"a&b<>'\"\n"},
      {u"&AMP;", u"&"},
      {u"&#13;&nbsp;&foo;&", u"&#13;&nbsp;&foo;&"},
      {u"x&lt", u"x<"},      // cut off by the end: still replaced
      {u"&ltX", u"<"},       // the character after the name is not tested
      {u"&amp;lt;", u"&lt;"},  // resumes after the inserted character
      {u"&&lt;", u"&<"},
      {u"\t\r\u20AC", u"\t\r\u20AC"},
  };
  for (const auto& k : cases) EXPECT_EQ(U16(c.ConvertEscapeSequencies(Z16(k.in.c_str()))), k.out);
}

TEST(ZEscapeConvertor, RoundTripOfEveryCharacterBelow512) {
  ZEscapeConvertor c;
  c.InitializeEncoder();
  std::u16string all;
  // Starting at 1 leaves out the zero unit, which would end the text early.
  for (char16_t ch = 1; ch < 512; ++ch) all += ch;
  const ZStringT<60> text = Z16(all.c_str());
  EXPECT_EQ(U16(c.ConvertEscapeSequencies(c.ConvertSpecialChars(text))), all);
}

TEST(ZEscapeConvertor, CutOffHTMLTags) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a<br>b<i>c</i>&amp;d&nbsp;e", "a\nbc&d e"},
      {"x<BR />y<Br/>z", "x\ny\nz"},
      {"a<b", "a<b"},  // no closing sign: kept
      {"a>b>", "ab"},
      {"&lt;tag&gt;", "<tag>"},
  };
  for (const auto& k : cases) {
    ZStringT<60> text(k.in.c_str());
    // Edits the text in place: tags vanish, br forms in any case and spacing become newlines, a
    // lone '>' is dropped, and entities are decoded afterwards.
    ZPrivate::ZCutOffHTMLTags(text);
    EXPECT_EQ(Narrow(text), k.out) << k.in;
  }
}

TEST(ZEscapeConvertor, StringMemberCutsOffTags) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a<BR>b", "a\nb"},
      {"<p>x</p> &amp; y", "x & y"},
      {"1 < 2", "1 < 2"},
      {"a > b", "a  b"},
      {"<b>x</b> <i", "x <i"},  // the last "<" has no ">": the rest stays
  };
  for (const auto& k : cases) {
    ZStringT<60> text(k.in.c_str());
    // The member behaves like the free function, including dropping a stray '>' while keeping the
    // spaces around it.
    text.CutOffHTMLTags();
    EXPECT_EQ(Narrow(text), k.out) << k.in;
  }
}

}  // namespace
