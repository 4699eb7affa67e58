/*
 * Tests the text codecs: lookup by name, the single-byte code page tables, the ASCII, UTF-8 and
 * UTF-16 codecs, and the line reader each codec offers over a buffered stream reader. Bytes and
 * Str convert between std::string and ZBuffer. Written captures what WriteText or WriteLine emits.
 * Lines collects ReadLine results through a reader of chosen capacity, so that sequences split
 * across refills get tested. Some tests call Clear, so the table maps must rebuild on first use,
 * including from several threads at once.
 */
#include "core/ZEncoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace {

using S = ZStringT<60>;
using Codec = ZEncoding::Codec;

ZBuffer Bytes(const std::string& bytes) {
  ZBuffer buffer;
  buffer.Allocate(int64(bytes.size()));
  // The copy is skipped for empty input, so GetData is never used on a buffer of size zero.
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), buffer.GetData());
  return buffer;
}

std::string Str(const ZBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetSize()));
}

// What WriteText (or WriteLine) of the codec puts into a stream.
std::string Written(const Codec& codec, const S& text, bool line = false) {
  ZMemoryStream stream;
  {
    // The writer lives only in this block, so it is gone before Contents reads the stream.
    ZStreamWriter writer(&stream);
    if (line)
      codec.WriteLine(writer, text);
    else
      codec.WriteText(writer, text);
  }
  return Contents(stream);
}

// Every line ReadLine finds in the bytes, read through a reader of the given
// capacity, until it returns false.
std::vector<std::u16string> Lines(const Codec& codec, const std::string& bytes, int64 capacity = 1024) {
  ZTestSource source(bytes);
  ZStreamReader reader(&source, capacity);
  std::vector<std::u16string> lines;
  S line;
  while (codec.ReadLine(reader, line)) {
    lines.push_back(U16(line));
    // The limit stops the loop if ReadLine keeps returning true, so a broken reader fails instead
    // of hanging.
    if (lines.size() > 1000) break;
  }
  // After the last line, ReadLine must leave the output string empty.
  EXPECT_TRUE(line.IsEmpty());
  return lines;
}

using L = std::vector<std::u16string>;

Codec* Table(const char* name) { return ZEncoding::GetCodec(name); }

// --- Lookup ------------------------------------------------------------------

TEST(ZEncodingTest, FixedNamesSelectTheUnicodeAndASCIICodecs) {
  // An empty name selects ASCII, yet "ascii" itself is no known name (see UnknownNamesThrow); the
  // UTF names match in any case, with or without the hyphen.
  EXPECT_EQ(ZEncoding::GetCodec(""), &ZEncoding::GetASCIICodec());
  for (const char* name : {"utf8", "utf-8", "UTF-8", "Utf8", "uTf-8"})
    EXPECT_EQ(ZEncoding::GetCodec(name), &ZEncoding::GetUTF8Codec()) << name;
  for (const char* name : {"utf16", "utf-16", "UTF-16", "UTF16"})
    EXPECT_EQ(ZEncoding::GetCodec(name), &ZEncoding::GetUTF16Codec()) << name;
  EXPECT_EQ(U16(ZEncoding::GetASCIICodec().GetName()), u"ascii");
  EXPECT_EQ(U16(ZEncoding::GetUTF8Codec().GetName()), u"utf8");
  EXPECT_EQ(U16(ZEncoding::GetUTF16Codec().GetName()), u"utf16");
}

TEST(ZEncodingTest, EveryTableNameAndAliasFindsItsTable) {
  int names = 0;
  for (int i = 0; i < ZEncoding::TableCount; ++i) {
    const ZEncoding::EncodingTable& table = ZEncoding::GetEncodingTable(i);
    ZEncoding::TableCodec& codec = ZEncoding::GetTableCodec(i);
    EXPECT_EQ(codec.GetTable(), &table);
    // A table codec is named by the first entry of its Names; null entries in the list are
    // skipped.
    EXPECT_EQ(U16(codec.GetName()), U16(S(table.Names[0])));
    for (const char* name : table.Names) {
      if (!name) continue;
      ++names;
      EXPECT_EQ(ZEncoding::GetCodec(name), &codec) << name;
      // Case does not matter.
      S upper(name), lower(name);
      upper.UpperCase();
      lower.LowerCase();
      EXPECT_EQ(ZEncoding::GetCodec(upper), &codec) << name;
      EXPECT_EQ(ZEncoding::GetCodec(lower), &codec) << name;
    }
  }
  // 72 is the total of all non-null names over all tables, so adding or removing an alias changes
  // it.
  EXPECT_EQ(names, 72);
  // Aliases can point to another table: ISO-8859-1 is served by windows-1252, and iso 8859-8-i by
  // ISO-8859-8.
  EXPECT_EQ(U16(ZEncoding::GetCodec("ISO-8859-1")->GetName()), u"windows-1252");
  EXPECT_EQ(U16(ZEncoding::GetCodec("iso 8859-8-i")->GetName()), u"ISO-8859-8");
  EXPECT_EQ(U16(ZEncoding::GetCodec("koi8-ru")->GetName()), u"KOI8-U");
  EXPECT_EQ(U16(ZEncoding::GetCodec("Apple Roman")->GetName()), u"Apple Roman");
}

TEST(ZEncodingTest, UnknownNamesThrow) {
  // Lookup neither trims spaces nor guesses: a leading space or an unlisted variant throws a
  // ZException with code 0 that names the encoding.
  for (const char* name : {"latin1", "ascii", "utf-32", "KOI8", "ISO-8859-11", " utf8"}) {
    EXPECT_EQ(CatchZ([&] { ZEncoding::GetCodec(name); }),
              (ZCaught{std::string("No codec found for encoding ") + name + ".", 0}))
        << name;
  }
}

TEST(ZEncodingTest, ClearRebuildsTheMapsOnDemand) {
  Codec* cp1252 = Table("windows-1252");
  EXPECT_EQ(Str(cp1252->Encode(Z16(u"\u20AC"), 0)), "\x80");
  // Clear empties each table's Reverse map but keeps the codec objects, so the same pointer comes
  // back and the next Encode fills the map again.
  ZEncoding::Clear();
  EXPECT_EQ(ZEncoding::GetEncodingTable(19).Reverse.GetCount(), 0);
  EXPECT_EQ(Table("CP1252"), cp1252);
  EXPECT_EQ(Str(cp1252->Encode(Z16(u"\u20AC"), 0)), "\x80");
  EXPECT_EQ(ZEncoding::GetEncodingTable(19).Reverse.GetCount(), 128);
}

TEST(ZEncodingTest, FirstUsesOnManyThreadsAgree) {
  // Clear makes all eight threads race to build the map on first use. Names in both cases must
  // reach the same table, and every thread must get the same bytes.
  ZEncoding::Clear();
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &results] {
      Codec* codec = ZEncoding::GetCodec(t % 2 ? "KOI8-R" : "koi8-r");
      results[size_t(t)] = Str(codec->Encode(Z16(u"\u0430\u0431x"), 0));
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& r : results) EXPECT_EQ(r, "\xC1\xC2x");
}

// --- Code pages ----------------------------------------------------------------

TEST(ZEncodingTest, TablesDecodeEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  for (int i = 0; i < ZEncoding::TableCount; ++i) {
    const ZEncoding::TableCodec& codec = ZEncoding::GetTableCodec(i);
    const S text = codec.Decode(Bytes(all));
    ASSERT_EQ(text.GetLength(), 256);
    // Table codecs decode every byte, 0 included, to one character: the lower half maps to itself
    // and the upper half goes through Table. ASCII and UTF-16 stop at zero instead.
    for (int b = 0; b < 128; ++b) EXPECT_EQ(text[b], ZChar(b));
    for (int b = 128; b < 256; ++b) EXPECT_EQ(text[b], ZChar(codec.GetTable()->Table[b - 128]));
  }
}

TEST(ZEncodingTest, TableCharactersOfNote) {
  // U+FFFD in a table marks a byte with no character; the cases mix such gaps with characters that
  // differ between related tables.
  struct Case {
    const char* name;
    uint8 byte;
    ZChar character;
  } cases[] = {
      {"windows-1252", 0x80, 0x20AC}, {"windows-1252", 0x81, 0xFFFD}, {"windows-1252", 0xE9, 0x00E9},
      {"KOI8-R", 0xC1, 0x0430},       {"KOI8-U", 0xA4, 0x0454},       {"ISO-8859-2", 0xB1, 0x0105},
      {"ISO-8859-3", 0xA5, 0xFFFD},   {"ISO-8859-5", 0xB0, 0x0410},   {"ISO-8859-6", 0xC7, 0x0627},
      {"ISO-8859-7", 0xA4, 0xFFFD},   {"ISO-8859-7", 0xA5, 0xFFFD},   {"ISO-8859-7", 0xAA, 0xFFFD},
      {"ISO-8859-7", 0xC1, 0x0391},   {"ISO-8859-8", 0xAF, 0x203E},   {"ISO-8859-8", 0xFD, 0xFFFD},
      {"ISO-8859-8", 0xFE, 0xFFFD},   {"ISO-8859-8", 0xE0, 0x05D0},   {"ISO-8859-16", 0xA4, 0x20AC},
      {"IBM850", 0x82, 0x00E9},       {"CP874", 0x80, 0x20AC},        {"CP866", 0x80, 0x0410},
      {"windows-1251", 0xC0, 0x0410}, {"windows-1255", 0xE0, 0x05D0}, {"windows-1258", 0xD2, 0x0309},
      {"Apple Roman", 0xDB, 0x20AC},  {"Apple Roman", 0x8E, 0x00E9},  {"roman8", 0x80, 0xFFFD},
      {"roman8", 0x9F, 0xFFFD},       {"hp-roman8", 0xC5, 0x00E9},
  };
  for (const Case& c : cases) {
    const S text = Table(c.name)->Decode(Bytes(std::string(1, char(c.byte))));
    ASSERT_EQ(text.GetLength(), 1);
    EXPECT_EQ(int(text[0]), int(c.character)) << c.name << " byte " << int(c.byte);
  }
}

TEST(ZEncodingTest, TablesEncodeTheirCharactersBack) {
  for (int i = 0; i < ZEncoding::TableCount; ++i) {
    const ZEncoding::TableCodec& codec = ZEncoding::GetTableCodec(i);
    std::string bytes;
    // Byte 0 and every byte decoding to U+FFFD are left out; all other bytes must come back
    // unchanged, both from Encode and from WriteText.
    for (int b = 1; b < 256; ++b)
      if (b < 128 || codec.GetTable()->Table[b - 128] != 0xFFFD) bytes += char(b);
    const S text = codec.Decode(Bytes(bytes));
    EXPECT_EQ(Str(codec.Encode(text, 0)), bytes) << codec.GetTable()->Names[0];
    EXPECT_EQ(Written(codec, text), bytes) << codec.GetTable()->Names[0];
  }
}

TEST(ZEncodingTest, TableEncodingLeavesOutWhatItCannotRepresent) {
  Codec* cp1252 = Table("windows-1252");
  EXPECT_EQ(Str(cp1252->Encode(Z16(u"\u20AC"), 0)), "\x80");
  EXPECT_EQ(Str(cp1252->Encode(Z16(u"\u0100"), 0)), "");
  // Characters the table lacks are dropped, not replaced; with 1 as the second argument, one zero
  // byte ends the result.
  EXPECT_EQ(Str(cp1252->Encode(Z16(u"a\u0100b\u0416c"), 1)), std::string("abc\0", 4));
  EXPECT_EQ(Written(*cp1252, Z16(u"\u20ACx\u0100")), "\x80x");
  EXPECT_EQ(Str(cp1252->Encode(S("plain"), 0)), "plain");
  // U+FFFD stands for several bytes; it encodes to one of them.
  const ZEncoding::TableCodec& cp1253 = ZEncoding::GetTableCodec(20);
  const std::string fffd = Str(cp1253.Encode(Z16(u"\uFFFD"), 0));
  ASSERT_EQ(fffd.size(), 1u);
  EXPECT_EQ(cp1253.GetTable()->Table[uint8(fffd[0]) - 0x80], 0xFFFD);
}

TEST(ZEncodingTest, TableLines) {
  Codec* cp1252 = Table("windows-1252");
  // Lines end at LF or CR LF. An empty line between two LFs is kept, text after the last LF is the
  // last line, and empty input yields no lines.
  EXPECT_EQ(Lines(*cp1252, "\x80x\r\ny\n\nz"), (L{u"\u20ACx", u"y", u"", u"z"}));
  // A zero byte ends a line the same way a line feed does.
  EXPECT_EQ(Lines(*cp1252, std::string("a\0b", 3)), (L{u"a", u"b"}));
  EXPECT_EQ(Lines(*cp1252, ""), L{});
  // WriteLine adds a bare LF, not CR LF.
  EXPECT_EQ(Written(*cp1252, Z16(u"\u00E9"), true), "\xE9\n");
}

// --- ASCII -----------------------------------------------------------------------

TEST(ZEncodingTest, ASCIIBytesAreSignExtended) {
  const Codec& ascii = ZEncoding::GetASCIICodec();
  // Each byte is read as a signed char, so 0xE9 widens to 0xFFE9; Decode stops at a zero byte.
  EXPECT_EQ(U16(ascii.Decode(Bytes("a\xE9z"))), u"a\uFFE9z");
  EXPECT_EQ(U16(ascii.Decode(Bytes(std::string("ab\0cd", 5)))), u"ab");
  EXPECT_EQ(Lines(ascii, "a\xE9\r\nb"), (L{u"a\uFFE9", u"b"}));
}

TEST(ZEncodingTest, ASCIIEncodeRemovesDiacriticsButWriteTextKeepsLowBytes) {
  const Codec& ascii = ZEncoding::GetASCIICodec();
  // Encode replaces an accented letter by its base letter, while WriteText writes the low byte of
  // each character: U+00E9 becomes 0xE9 and U+0416 becomes 0x16.
  EXPECT_EQ(Str(ascii.Encode(Z16(u"Caf\u00E9"), 0)), "Cafe");
  EXPECT_EQ(Str(ascii.Encode(Z16(u"x"), 1)), std::string("x\0", 2));
  EXPECT_EQ(Written(ascii, Z16(u"Caf\u00E9\u0416")), "Caf\xE9\x16");
  EXPECT_EQ(Written(ascii, S("ab"), true), "ab\n");
}

// --- UTF-8 -----------------------------------------------------------------------

TEST(ZEncodingTest, UTF8DecodeAndEncode) {
  const Codec& utf8 = ZEncoding::GetUTF8Codec();
  // A leading byte-order mark is skipped, and a four-byte sequence becomes a surrogate pair. A
  // lead byte followed by a non-continuation byte becomes U+0001, with that byte consumed.
  EXPECT_EQ(U16(utf8.Decode(Bytes("\xEF\xBB\xBF" "A"))), u"A");
  EXPECT_EQ(U16(utf8.Decode(Bytes("\xF0\x9F\x98\x80"))), u"\U0001F600");
  EXPECT_EQ(U16(utf8.Decode(Bytes("\xC3" "A"))), u"\u0001");
  EXPECT_EQ(Str(utf8.Encode(Z16(u"\U0001F600A"), 0)), "\xF0\x9F\x98\x80" "A");
  EXPECT_EQ(Str(utf8.Encode(Z16(u"\u00E9"), 1)), std::string("\xC3\xA9\0", 3));
  EXPECT_EQ(Written(utf8, Z16(u"\u00E9\U0001F600")), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(Written(utf8, Z16(u"x"), true), "x\n");
}

TEST(ZEncodingTest, UTF8Lines) {
  const Codec& utf8 = ZEncoding::GetUTF8Codec();
  struct Case {
    std::string bytes;
    L lines;
  } cases[] = {
      {"ab\r\ncd", {u"ab", u"cd"}},
      {"ab\n\ncd\n", {u"ab", u"", u"cd"}},
      {"\xEF\xBB\xBFh\xC3\xA9\n\xF0\x9F\x98\x80", {u"h\u00E9", u"\U0001F600"}},
      {std::string("a\0b", 3), {u"a", u"b"}},
      // Multi-byte forms of 0 and line feed end the line; of CR it is dropped.
      {"a\xC0\x80" "b\xC0\x8A" "c\xE0\x80\x8D" "d", {u"a", u"b", u"cd"}},
      // Broken sequences: U+0001 and the breaking byte goes with them.
      {"x\xC3" "Ay", {u"x\u0001y"}},
      {"x\xE2\x82\n" "y", {u"x\u0001y"}},
      // Stray bytes are skipped; a cut-off sequence vanishes.
      {"\x80q\xFFr\xE2\x82", {u"qr"}},
      {"", {}},
  };
  // In the second broken case the line feed is the breaking byte, so it is swallowed and x and y
  // stay on one line.
  for (const Case& c : cases) EXPECT_EQ(Lines(utf8, c.bytes), c.lines) << c.bytes;
}

TEST(ZEncodingTest, LongLinesComeBackWhole) {
  std::u16string expected;
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    // Pairs land on every offset of the gathering buffer.
    expected += i % 3 ? u"\U0001F600" : u"\u00E9";
    bytes += i % 3 ? "\xF0\x9F\x98\x80" : "\xC3\xA9";
  }
  // Capacities 1 and 3 force refills in the middle of multi-byte sequences, and the 300-character
  // line also outgrows any single refill.
  for (int64 capacity : {1, 3, 1024})
    EXPECT_EQ(Lines(ZEncoding::GetUTF8Codec(), bytes + "\nz", capacity), (L{expected, u"z"}));
  std::string latin(1000, 'q');
  // A single-byte table line of 1000 characters with no line feed comes back as one line.
  EXPECT_EQ(Lines(*Table("latin2"), latin), L{std::u16string(1000, u'q')});
}

// A source that delivers some bytes, then raises an error of the given kind.
class ZFailingSource : public ZStream {
public:
  ZFailingSource(std::string bytes, bool zexception) : Bytes(std::move(bytes)), ZExceptionKind(zexception) {}
  // The first Read hands out the bytes (at most count) and every later Read throws, so the reader
  // sees data followed by a failure.
  int64 Read(void* data, int64 count) override {
    if (Given) {
      if (ZExceptionKind) throw ZException("", "Error reading from file \"x\".", ZException::CodeReadWrite);
      throw std::runtime_error("other");
    }
    Given = true;
    const int64 n = std::min<int64>(count, int64(Bytes.size()));
    std::copy_n(Bytes.data(), n, static_cast<char*>(data));
    return n;
  }
  std::string Bytes;
  bool ZExceptionKind;
  bool Given = false;
};

TEST(ZEncodingTest, StreamErrorsEndTheLineOrPassOn) {
  // UTF-8, ASCII and a table codec must give the same three outcomes. A ZException from the stream
  // ends the line after the bytes read so far. With no bytes read, it makes ReadLine return false
  // and clear the line. Any other exception passes through.
  for (const Codec* codec : {static_cast<const Codec*>(&ZEncoding::GetUTF8Codec()),
                             static_cast<const Codec*>(&ZEncoding::GetASCIICodec()),
                             static_cast<const Codec*>(Table("KOI8-R"))}) {
    {
      ZFailingSource source("ab", true);
      ZStreamReader reader(&source);
      S line;
      EXPECT_TRUE(codec->ReadLine(reader, line));
      EXPECT_EQ(U16(line), u"ab");
    }
    {
      ZFailingSource source("", true);
      ZStreamReader reader(&source);
      S line("old");
      EXPECT_FALSE(codec->ReadLine(reader, line));
      EXPECT_EQ(U16(line), u"");
    }
    {
      ZFailingSource source("ab", false);
      ZStreamReader reader(&source);
      S line;
      EXPECT_THROW(codec->ReadLine(reader, line), std::runtime_error);
    }
  }
}

// --- UTF-16 ----------------------------------------------------------------------

TEST(ZEncodingTest, UTF16DecodeAndEncode) {
  const Codec& utf16 = ZEncoding::GetUTF16Codec();
  // UTF-16 is little-endian; Decode stops at a zero unit and drops a final odd byte.
  EXPECT_EQ(U16(utf16.Decode(Bytes(std::string("A\0\xE9\0\x16\x04", 6)))), u"A\u00E9\u0416");
  EXPECT_EQ(U16(utf16.Decode(Bytes(std::string("A\0\0\0B\0", 6)))), u"A");
  EXPECT_EQ(U16(utf16.Decode(Bytes(std::string("A\0B", 3)))), u"A");
  EXPECT_EQ(Str(utf16.Encode(Z16(u"A\u0416"), 0)), std::string("A\0\x16\x04", 4));
  // The trailing zero is a full two-byte unit.
  EXPECT_EQ(Str(utf16.Encode(S("ab"), 1)), std::string("a\0b\0\0\0", 6));
  EXPECT_EQ(Written(utf16, Z16(u"\u0416"), true), std::string("\x16\x04\n\0", 4));
}

TEST(ZEncodingTest, UTF16Header) {
  const Codec& utf16 = ZEncoding::GetUTF16Codec();
  ZMemoryStream stream;
  // The byte-order mark FF FE goes first, and ReadHeader consumes exactly those two bytes.
  utf16.WriteHeader(stream);
  {
    ZStreamWriter writer(&stream);
    utf16.WriteText(writer, S("A"));
  }
  EXPECT_EQ(Contents(stream), std::string("\xFF\xFE\x41\0", 4));
  stream.Seek(0, ZStream::Begin);
  utf16.ReadHeader(stream);
  EXPECT_EQ(stream.GetPosition(), 2);

  ZMemoryStream reversed;
  Fill(reversed, "\xFE\xFF");
  // Both a reversed mark and a stream too short for one mark throw; the short stream gives code
  // 256.
  EXPECT_EQ(CatchZ([&] { utf16.ReadHeader(reversed); }), (ZCaught{"Invalid UTF8 header.", 0}));
  ZMemoryStream shortStream;
  Fill(shortStream, "\xFF");
  EXPECT_EQ(CatchZ([&] { utf16.ReadHeader(shortStream); }),
            (ZCaught{"Could not read the required data from stream.", 256}));
  // The other codecs neither read nor write a mark.
  ZMemoryStream none;
  ZEncoding::GetUTF8Codec().WriteHeader(none);
  ZEncoding::GetUTF8Codec().ReadHeader(none);
  EXPECT_EQ(none.GetSize(), 0);
}

TEST(ZEncodingTest, UTF16Lines) {
  const Codec& utf16 = ZEncoding::GetUTF16Codec();
  // The units are a, CR LF, U+0416, LF, LF and b. The two LFs give an empty line, and the lone
  // final byte c is no whole unit, so it is dropped.
  const std::string bytes("a\0\r\0\n\0\x16\x04\n\0\n\0b\0c", 15);
  // A unit split across two refills of the reader is kept whole.
  for (int64 capacity : {1, 3, 1024}) EXPECT_EQ(Lines(utf16, bytes, capacity), (L{u"a", u"\u0416", u"", u"b"}));
  // A zero unit ends a line just like a line feed.
  EXPECT_EQ(Lines(utf16, std::string("x\0\0\0y\0", 6)), (L{u"x", u"y"}));
}

}  // namespace
