/*
 * Tests the word tokenizer, which sorts characters through a class table into separators, special
 * characters and word characters. Read returns a run of word characters, ReadSpecChar takes one
 * special character, and the ReadTo calls gather text up to a stop character or sequence. Input
 * comes either from a fixed text set with SetText or from lines of a stream reader set with
 * SetSource. MarkupClasses fills the table, and StreamParser wires a memory stream, a UTF-8 text
 * reader and a parser together in that order.
 */
#include "data/ZWordParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/ZMemoryStream.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace {

// The mark-up tokenizer's classes: controls and space separate, six
// characters are special, everything else is a word character.
void MarkupClasses(ZWordParser& parser) {
  uint8* table = parser.GetClassTable();
  // The order matters: all bytes start as word characters, then codes 0 to 32 are overwritten as
  // separators, then the six specials.
  for (int c = 0; c < 256; ++c) table[c] = ZWordParser::ClassWord;
  for (int c = 0; c <= 32; ++c) table[c] = ZWordParser::ClassSeparator;
  for (char c : std::string("!\"/<=>")) table[uint8(c)] = ZWordParser::ClassSpecial;
}

// A parser over UTF-8 lines of a memory stream.
struct StreamParser {
  explicit StreamParser(const std::string& text) {
    // The stream is filled before the reader is made over it, and the parser only gets the reader
    // after its class table is set.
    Fill(Stream, text);
    Reader = std::make_unique<ZStreamTextReader>(Stream, &ZEncoding::GetUTF8Codec());
    MarkupClasses(Parser);
    Parser.SetSource(Reader.get());
  }
  // Members are destroyed in reverse order, so the parser goes before the reader it points to and
  // the reader before its stream.
  ZMemoryStream Stream;
  std::unique_ptr<ZStreamTextReader> Reader;
  ZWordParser Parser;
};

TEST(ZWordParser, ReadStopsBeforeSpecialCharactersAndConsumesSeparators) {
  StreamParser s("=b  word> next\nlast");
  ZWordParser& p = s.Parser;
  // Read returns a special character without consuming it. The end flag turns true only once a
  // Read comes back empty.
  EXPECT_EQ(Narrow(p.Read()), "=");  // left in place
  EXPECT_EQ(p.ReadSpecChar(), u'=');
  EXPECT_EQ(Narrow(p.Read()), "b");
  EXPECT_EQ(Narrow(p.Read()), "word");
  EXPECT_EQ(p.ReadSpecChar(), u'>');
  EXPECT_EQ(Narrow(p.Read()), "next");  // a word ends at its line end
  EXPECT_EQ(Narrow(p.Read()), "last");
  EXPECT_FALSE(p.IsEnd());
  EXPECT_EQ(Narrow(p.Read()), "");
  EXPECT_TRUE(p.IsEnd());
}

TEST(ZWordParser, ReadSpecCharSkipsSeparatorsButNotWords) {
  StreamParser s("  word");
  // ReadSpecChar skips separators but returns 0 at a word or at the end, leaving the word for
  // Read.
  EXPECT_EQ(s.Parser.ReadSpecChar(), 0);
  EXPECT_EQ(Narrow(s.Parser.Read()), "word");
  EXPECT_EQ(s.Parser.ReadSpecChar(), 0);
  EXPECT_TRUE(s.Parser.IsEnd());
}

TEST(ZWordParser, CharactersAbove255AreWordCharacters) {
  ZWordParser p;
  MarkupClasses(p);
  // Characters above 255 are outside the table and count as word characters.
  p.SetText(Z16(u"a\u20AC\u0100b c"));
  EXPECT_EQ(U16(p.Read()), u"a\u20AC\u0100b");
  EXPECT_EQ(U16(p.Read()), u"c");
}

TEST(ZWordParser, ReadToCharacterNoExceptionCollapsesWhitespaceAcrossLines) {
  StreamParser s(" first\n   second <rest");
  // Runs of whitespace and line ends collapse to one space, and the stop character is consumed, so
  // the next Read starts after it.
  EXPECT_EQ(Narrow(s.Parser.ReadToCharacterNoException(u'<')), " first second ");
  EXPECT_EQ(Narrow(s.Parser.Read()), "rest");

  // Whitespace cut off by the end adds nothing; no exception.
  StreamParser t("a  b  \n  ");
  EXPECT_EQ(Narrow(t.Parser.ReadToCharacterNoException(u'<')), "a b");
  EXPECT_TRUE(t.Parser.IsEnd());
}

TEST(ZWordParser, ReadToCharacterVerbatimJoinsLinesWithoutSeparator) {
  StreamParser s("a  b\nc\"d");
  // With collapse 0, text is kept as it is, tabs and special characters included, and lines join
  // with nothing between them.
  EXPECT_EQ(Narrow(s.Parser.ReadToCharacter(u'"', 0)), "a  bc");
  EXPECT_EQ(Narrow(s.Parser.Read()), "d");

  StreamParser t("x\t<>=  y\"");
  EXPECT_EQ(Narrow(t.Parser.ReadToCharacter(u'"', 0)), "x\t<>=  y");
}

TEST(ZWordParser, ReadToCharacterCollapsedAddsNoSpaceForALineEndBeforeTheStop) {
  StreamParser s("a  b\n>c d >");
  // The line end just before the stop adds no space, but a space on the same line before the stop
  // is kept.
  EXPECT_EQ(Narrow(s.Parser.ReadToCharacter(u'>', 1)), "a b");
  EXPECT_EQ(Narrow(s.Parser.ReadToCharacter(u'>', 1)), "c d ");
}

TEST(ZWordParser, ReadToSequenceJoinsWordsAndLeavesTheRest) {
  // Letters of the sequence match without case; a token's part before the
  // sequence is kept, its part after the sequence stays unread.
  const struct {
    std::string text, sequence, result, next;
  } cases[] = {
      {"   one   two--> tail", "-->", "one two", "tail"},
      {"-->x", "-->", "", "x"},
      {"a\nb]]XcDATA]]>z", "]]>", "a b]]XcDATA", "z"},
      {"xEnDy", "end", "x", "y"},
  };
  for (const auto& c : cases) {
    StreamParser s(c.text);
    EXPECT_EQ(Narrow(s.Parser.ReadToSequence(ZStringT<60>(c.sequence.c_str()))), c.result) << c.text;
    EXPECT_EQ(Narrow(s.Parser.Read()), c.next) << c.text;
  }
}

TEST(ZWordParser, DelimitedReadsThrowWhenTheInputEndsDuringTheCall) {
  // Input running out inside the call throws with code 256 and leaves the end flag set.
  const ZCaught noEnd{"Invalid file contents. No ending delimiter found.", 256};
  {
    StreamParser s("one two");
    EXPECT_EQ(CatchZ([&] { s.Parser.ReadToSequence("-->"); }), noEnd);
    EXPECT_TRUE(s.Parser.IsEnd());
  }
  for (char collapse : {0, 1}) {
    StreamParser s("abc\ndef");
    EXPECT_EQ(CatchZ([&] { s.Parser.ReadToCharacter(u'"', collapse); }), noEnd);
    EXPECT_TRUE(s.Parser.IsEnd());
  }
  // Input already used up when they start: empty, no exception.
  StreamParser e("");
  EXPECT_EQ(Narrow(e.Parser.ReadToSequence("-->")), "");
  EXPECT_TRUE(e.Parser.IsEnd());
  // SetEnd(false) clears the flag so the next call starts from input that is not marked ended; it
  // still finds nothing.
  e.Parser.SetEnd(false);
  EXPECT_EQ(Narrow(e.Parser.ReadToCharacter(u'"', 0)), "");
  EXPECT_TRUE(e.Parser.IsEnd());
}

TEST(ZWordParser, FixedTextEndsWithTheText) {
  ZWordParser p;
  MarkupClasses(p);
  p.SetText("a\nb");  // one line: the line feed is a separator
  EXPECT_EQ(Narrow(p.Read()), "a");
  EXPECT_EQ(Narrow(p.Read()), "b");
  EXPECT_EQ(Narrow(p.Read()), "");
  EXPECT_TRUE(p.IsEnd());
  EXPECT_EQ(p.ReadSpecChar(), 0);
  EXPECT_EQ(Narrow(p.ReadToCharacterNoException(u'<')), "");

  // A new text clears the end flag.
  p.SetText("x");
  EXPECT_FALSE(p.IsEnd());
  EXPECT_EQ(CatchZ([&] { p.ReadToCharacter(u'"', 0); }).Code, 256);
}

TEST(ZWordParser, SkipWhitespaceCrossesLines) {
  StreamParser s(" \n\n\t!-x");
  // SkipWhitespace returns true when it stops at a non-separator and false at the end. PeekChar
  // leaves the character in place, and SkipChar takes it. "-" is a word character, so "-x" is one
  // word.
  ASSERT_TRUE(s.Parser.SkipWhitespace());
  EXPECT_EQ(s.Parser.PeekChar(), u'!');
  s.Parser.SkipChar();
  EXPECT_EQ(Narrow(s.Parser.Read()), "-x");
  EXPECT_FALSE(s.Parser.SkipWhitespace());
  EXPECT_TRUE(s.Parser.IsEnd());
}

}  // namespace
