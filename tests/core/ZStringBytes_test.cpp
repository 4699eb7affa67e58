/*
 * Tests conversion between the 60-capacity string and byte buffers. SetUTF8 decodes and GetUTF8
 * encodes UTF-8 under the framework's lenient rules, and ASCII output drops diacritics. UTF-16
 * buffers either point at the string's own storage (attached) or own a copy. The helpers wrap
 * vectors in attached buffers and turn results back into plain values, so each case is one table
 * row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ZString.h"
#include "data/ZBuffer.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;
using Bytes = std::vector<uint8>;

Bytes BytesOf(const ZBuffer& buffer) { return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize()); }

// Starting from "previous" shows that SetUTF8 replaces the old text rather than appending to it,
// since every expected result lacks it.
std::u16string Decode(const Bytes& bytes) {
  ZBuffer buffer;
  buffer.Attach(const_cast<uint8*>(bytes.data()), int64(bytes.size()));
  S s("previous");
  s.SetUTF8(buffer);
  return U16(s);
}

// The argument 0 asks for no terminator; 1 appends one zero byte, as UTF8Terminator shows.
Bytes Encode(const std::u16string& units) { return BytesOf(S(units.c_str(), int(units.size())).GetUTF8(0)); }

TEST(ZStringBytes, DecodesByTheFrameworkRules) {
  struct Case {
    Bytes bytes;
    std::u16string text;
  } cases[] = {
      {{0xEF, 0xBB, 0xBF, 0x41}, u"A"},               // byte-order mark dropped
      {{0x41, 0xEF, 0xBB, 0xBF, 0x42}, u"AB"},        // anywhere
      {{0xC3, 0xA9}, u"\u00E9"},
      {{0xE2, 0x82, 0xAC}, u"\u20AC"},
      {{0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},      // D83D DE00
      {{0xC3, 0x41}, u"\u0001"},                      // the breaking byte goes with the marker
      {{0xE2, 0x82, 0x41, 0x42}, u"\u0001B"},
      {{0xC3, 0x00, 0x42}, u"\u0001B"},               // even a zero byte
      {{0x80, 0x41}, u"A"},                           // stray continuation byte skipped
      {{0xF8, 0xFF, 0x41}, u"A"},
      {{0x41, 0x00, 0x42}, u"A"},                     // zero ends the text
      {{0x41, 0xE2, 0x82}, u"A"},                     // cut-off sequence vanishes
      {{0xC0, 0x80}, std::u16string(1, u'\0')},       // overlong forms are not rejected
      {{0xED, 0xA0, 0xBD}, u"\xD83D"},                // nor encoded surrogates
      {{}, u""},
  };
  // Printing the input bytes on failure identifies which row broke.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

// Runs of 20 ASCII characters sit on both sides of a two-byte sequence. The second case shows that
// a zero byte still ends the text after a long run.
TEST(ZStringBytes, DecodesLongAsciiRunsAroundSequences) {
  std::string text = "0123456789abcdefghij\xC3\xA9klmnopqrstuvwxyz0123";
  std::u16string expected = u"0123456789abcdefghij\u00E9klmnopqrstuvwxyz0123";
  EXPECT_EQ(Decode(Bytes(text.begin(), text.end())), expected);
  text = std::string(20, 'x') + '\0' + "yyyy";
  EXPECT_EQ(Decode(Bytes(text.begin(), text.end())), std::u16string(20, u'x'));
}

// A lone surrogate is dropped, and a high surrogate that lacks its low partner takes the following
// unit with it. Example: DBFF DE41 gives 0x10000 + (0x3FF << 10) + 0x241 = U+10FE41, which is
// written as the single byte 0x41. Only U+10FE01..U+10FEFF take this path, so U+10FE00 is encoded
// normally.
TEST(ZStringBytes, EncodesByTheFrameworkRules) {
  struct Case {
    std::u16string text;
    Bytes bytes;
  } cases[] = {
      {u"\U0001F600A", {0xF0, 0x9F, 0x98, 0x80, 0x41}},
      {u"\xDE00", {}},                                // lone low surrogate
      {u"\xD83D" u"A", {}},                           // high surrogate dropped with what follows
      {u"\xD83D\xD83D\xDE00", {0xF0, 0x9F, 0x98, 0x80}},  // only the lone one goes
      {u"\xD83D", {}},
      {u"\u00E9", {0xC3, 0xA9}},
      {u"\u20AC", {0xE2, 0x82, 0xAC}},
      {u"\xDBFF\xDE41", {0x41}},                      // U+10FE41: one raw byte
      {u"\xDBFF\xDE01", {0x01}},
      {u"\xDBFF\xDEFF", {0xFF}},
      {u"\xDBFF\xDE00", {0xF4, 0x8F, 0xB8, 0x80}},    // U+10FE00 is an ordinary code point
      {u"\xDBFF\xDFFF", {0xF4, 0x8F, 0xBF, 0xBF}},
      {u"\uFEFF", {0xEF, 0xBB, 0xBF}},
      {u"abcdefgh\u00E9", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xC3, 0xA9}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.text), c.bytes) << testing::PrintToString(c.text);
}

TEST(ZStringBytes, UTF8Terminator) {
  const ZBuffer terminated = Z16(u"\u00E9").GetUTF8(1);
  EXPECT_EQ(BytesOf(terminated), (Bytes{0xC3, 0xA9, 0x00}));
  const ZBuffer literal = S("abc").GetUTF8(1);
  EXPECT_EQ(BytesOf(literal), (Bytes{'a', 'b', 'c', 0}));
  EXPECT_FALSE(literal.IsAttached());
  EXPECT_EQ(S().GetUTF8(0).GetSize(), 0);
}

// Starts at 1 because a zero unit would end the decoded text. Stepping by 7 gives about 0x110000 /
// 7 ≈ 159,000 samples.
TEST(ZStringBytes, RoundTripsEveryCodePoint) {
  std::u16string text;
  for (char32_t c = 1; c < 0x110000; c += 7) {
    // Surrogates are not code points. U+FEFF is dropped on decoding as a byte-order mark, and
    // U+10FE01..U+10FEFF encode to one raw byte, so none of these would survive the round trip.
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFEFF || (c >= 0x10FE01 && c <= 0x10FEFF)) continue;
    if (c < 0x10000) {
      text += char16_t(c);
    } else {
      // Example: c = 0x1F600 gives 0xF600 >> 10 = 0x3D, so D83D, and 0x1F600 & 0x3FF = 0x200, so
      // DE00.
      text += char16_t(0xD800 + ((c - 0x10000) >> 10));
      text += char16_t(0xDC00 + (c & 0x3FF));
    }
  }
  EXPECT_EQ(Decode(Encode(text)), text);
}

// The source buffer is attached to the very string being replaced. The result "a" shows the bytes
// are read correctly even though the string rewrites itself.
TEST(ZStringBytes, SetUTF8FromItsOwnUnits) {
  S s = Z16(u"abcdefghijklmnopqrstuvwxyz");
  const ZBuffer own = s.GetUTF16(0);  // attached to the string: bytes 61 00 62 00 ...
  s.SetUTF8(own);
  EXPECT_EQ(U16(s), u"a");  // the first zero byte ends the text
}

// Each unit first loses its diacritics and then keeps only its low byte. Example: U+01FC becomes
// U+00C6 and then 0xC6, while U+0416 has no row and gives 0x16. GetASCII and CreateASCII must both
// return owned buffers.
TEST(ZStringBytes, ASCII) {
  struct Case {
    S text;
    std::string bytes;
  } cases[] = {
      {Z16(u"Caf\u00E9"), "Cafe"},
      {Z16(u"\u00C6"), "\xC6"},      // no table row: low byte
      {Z16(u"\u0416"), "\x16"},
      {Z16(u"\u01FC"), "\xC6"},      // base character U+00C6, low byte
      {S("literal"), "literal"},
  };
  for (const Case& c : cases) {
    for (const ZBuffer& buffer : {c.text.GetASCII(0), c.text.CreateASCII(0)}) {
      EXPECT_FALSE(buffer.IsAttached());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetSize())), c.bytes);
    }
  }
  // The argument 1 adds one zero byte, so é gives 'e' followed by 0.
  const ZBuffer terminated = Z16(u"\u00E9").GetASCII(1);
  ASSERT_EQ(terminated.GetSize(), 2);
  EXPECT_EQ(terminated.GetData()[0], 'e');
  EXPECT_EQ(terminated.GetData()[1], 0);
}

// Size 6 is two units plus the terminator, at two bytes each.
TEST(ZStringBytes, UTF16OfSixteenBitTextIsTheStringsOwnStorage) {
  S s = Z16(u"hi");
  const ZBuffer units = s.GetUTF16(1);
  EXPECT_TRUE(units.IsAttached());
  EXPECT_EQ(units.GetData(), reinterpret_cast<const uint8*>(s.GetUnits()));
  EXPECT_EQ(units.GetSize(), 6);
  // Because the buffer is attached, it sees the change without being fetched again.
  s.UpperCase();  // an in-place change shows through the buffer
  EXPECT_EQ(reinterpret_cast<const ZChar*>(units.GetData())[0], u'H');
}

// Literal text is held as 8-bit, so GetUTF16 has to widen it into a new owned buffer. Without the
// terminator the size is 4.
TEST(ZStringBytes, UTF16OfLiteralIsOwned) {
  const ZBuffer units = S("ab").GetUTF16(1);
  EXPECT_FALSE(units.IsAttached());
  ASSERT_EQ(units.GetSize(), 6);
  const ZChar* u = reinterpret_cast<const ZChar*>(units.GetData());
  EXPECT_EQ(u[0], u'a');
  EXPECT_EQ(u[1], u'b');
  EXPECT_EQ(u[2], 0);
  EXPECT_EQ(S("ab").GetUTF16(0).GetSize(), 4);
}

// Five bytes stay inline. 100 units, more than the template argument 60, move the text to Shared
// storage.
TEST(ZStringBytes, SetUTF8ChoosesStorageBySize) {
  const std::string shortText = "short";
  ZBuffer buffer;
  buffer.Attach(const_cast<char*>(shortText.data()), int64(shortText.size()));
  S s;
  s.SetUTF8(buffer);
  EXPECT_EQ(s.GetMode(), S::Inline);
  const std::string longText(100, 'z');
  buffer.Attach(const_cast<char*>(longText.data()), int64(longText.size()));
  s.SetUTF8(buffer);
  EXPECT_EQ(s.GetMode(), S::Shared);
  EXPECT_EQ(s.GetLength(), 100);
}

}  // namespace
