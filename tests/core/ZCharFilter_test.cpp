/*
 * Checks the character filters in two ways. First, each filter is asked about single characters
 * and for its mask. Then a string has every rejected character cut out, using a Filter
 * classificator passed to CutOffInsideT. The second test also checks that a string in Literal
 * mode, which points at borrowed characters, can be edited without changing those characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ZCharFilter.h"
#include "core/ZString.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;

TEST(ZCharFilter, AcceptsRejectsAndMasks) {
  struct Case {
    const char* name;
    const ZCharFilter::Interface* filter;
    std::u16string accepted;
    std::u16string rejected;
    int mask;
  };
  // The NUL is appended separately because a u16string built from a literal stops at the first
  // NUL; this way All is shown to accept character 0 as well.
  const Case cases[] = {
      {"All", &ZCharFilter::All, std::u16string(u"aZ09 -+,.e\u00E9\u4E2D\uFFFF") + u'\0', u"", 23},
      // Neighbours of each accepted range are rejected.
      {"AlphaStrict", &ZCharFilter::AlphaStrict, u"AZaz09MQ", u"@[`{/: -_.\u00E9\u00C0\uFF21", 3},
      {"Integer", &ZCharFilter::Integer, u"-0123456789", u"+,.e /:\uFF10", 2},
      {"Float", &ZCharFilter::Float, u"-1,52.50123456789", u"e+ /:E\uFF0C", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Integer takes only the minus sign and digits, while Float also takes comma and point but
    // still rejects exponent letters and the plus sign.
    for (char16_t ch : c.accepted) EXPECT_TRUE(c.filter->IsGoodCharacter(ch)) << int(ch);
    for (char16_t ch : c.rejected) EXPECT_FALSE(c.filter->IsGoodCharacter(ch)) << int(ch);
    EXPECT_EQ(c.filter->GetCharacterMask(), c.mask);
  }
}

TEST(ZCharFilter, ClassificatorRemovesRejectedCharacters) {
  struct Case {
    const ZCharFilter::Interface* filter;
    const char16_t* text;
    const char16_t* expected;
  };
  const Case cases[] = {
      {&ZCharFilter::AlphaStrict, u"Bass-Lead 2 (\u00E9)", u"BassLead2"},
      {&ZCharFilter::Integer, u"-12.5e3", u"-1253"},
      {&ZCharFilter::Float, u"x-1,5 y", u"-1,5"},
      {&ZCharFilter::All, u"any text", u"any text"},
      {&ZCharFilter::Integer, u"", u""},
  };
  for (const Case& c : cases) {
    S s = Z16(c.text);
    s.CutOffInsideT(S::CutOffClassificators::Filter(*c.filter));
    EXPECT_EQ(U16(s), c.expected);
  }
  // A borrowed literal is edited on a private copy.
  static const char id[] = "My Plug-in 3";
  S literal(id);
  ASSERT_EQ(literal.GetMode(), S::Literal);
  literal.CutOffInsideT(S::CutOffClassificators::Filter(ZCharFilter::AlphaStrict));
  EXPECT_EQ(U16(literal), u"MyPlugin3");
  EXPECT_STREQ(id, "My Plug-in 3");
}

}  // namespace
