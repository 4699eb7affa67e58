#include "data/ZStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace {

using namespace std::string_literals;

std::vector<std::u16string> AllLines(ZStream& stream) {
  std::vector<std::u16string> lines;
  ZStringT<60> line;
  while (stream.ReadLine(line)) lines.push_back(U16(line));
  return lines;
}

TEST(ZStream, ReadLineSplitsAtLineFeedsAndZeroBytes) {
  const struct {
    std::string bytes;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"ab\r\ncd", {u"ab", u"cd"}},
      {"a\rb\n", {u"ab"}},
      {"a\n\nb", {u"a", u"", u"b"}},
      {"a\0b"s, {u"a", u"b"}},
      {"", {}},
      {"\xE9", {u"\xFFE9"}},  // bytes are sign-extended
  };
  for (const auto& c : cases) {
    ZTestSource source(c.bytes);
    EXPECT_EQ(AllLines(source), c.lines) << c.bytes;
  }
}

TEST(ZStream, LongLineComesInPiecesAndBackWhole) {
  const std::string line(300, 'x');
  ZTestSource pieces(line + "\n");
  char buffer[256];
  EXPECT_EQ(pieces.ReadLineToBuffer(buffer, 256), ZStream::LineContinues);
  EXPECT_EQ(std::string(buffer), line.substr(0, 255));
  EXPECT_EQ(pieces.ReadLineToBuffer(buffer, 256), ZStream::LineEnded);
  EXPECT_EQ(std::string(buffer), line.substr(255));
  EXPECT_EQ(pieces.ReadLineToBuffer(buffer, 256), ZStream::LineNone);

  ZTestSource whole(line);
  EXPECT_EQ(Narrow(whole.ReadLine()), line);
}

TEST(ZStream, LineBufferOfOneByteReadsNothing) {
  ZTestSource source("abc");
  char buffer[1] = {'z'};
  EXPECT_EQ(source.ReadLineToBuffer(buffer, 1), ZStream::LineContinues);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(source.Position, 0);
}

TEST(ZStream, ReadLineAtTheEndRaises) {
  ZTestSource source("x");
  EXPECT_EQ(Narrow(source.ReadLine()), "x");
  EXPECT_EQ(CatchZ([&] { source.ReadLine(); }), (ZCaught{"Could not load a line from stream.", 256}));
}

TEST(ZStream, ReadAllLinesPrefixesEachLine) {
  const struct {
    int maxLines;
    std::string text;
  } cases[] = {{0, ""}, {-1, ""}, {3, "\na\n\nb"}, {10, "\na\n\nb\nc"}};
  for (const auto& c : cases) {
    ZTestSource source("a\n\nb\nc");
    EXPECT_EQ(Narrow(source.ReadAllLines(c.maxLines)), c.text) << c.maxLines;
  }
}

TEST(ZStream, WriteTextAndLine) {
  ZMemoryStream stream;
  stream.WriteLine("abc");
  EXPECT_EQ(Contents(stream), "abc\r\n");

  // Literal bytes go out unchanged; other text as UTF-8.
  ZMemoryStream bytes;
  bytes.WriteText("\xE9");
  bytes.WriteText(Z16(u"\u00E9\u20AC"));
  EXPECT_EQ(Contents(bytes), "\xE9\xC3\xA9\xE2\x82\xAC");
}

TEST(ZStream, WriteSpaceWritesZerosInPieces) {
  ZTestSink sink;
  sink.WriteSpace(2500);
  ASSERT_EQ(sink.Writes.size(), 3u);
  EXPECT_EQ(sink.Writes[0].size(), 1024u);
  EXPECT_EQ(sink.All(), std::string(2500, '\0'));
  sink.WriteSpace(-4);
  sink.WriteSpace(0);
  EXPECT_EQ(sink.Writes.size(), 3u);
}

TEST(ZStream, DefaultSeekOnlyMovesForward) {
  ZTestSource source("0123456789");
  source.Seek(3, ZStream::Begin);
  EXPECT_EQ(source.Position, 3);
  source.Seek(2, ZStream::Current);
  EXPECT_EQ(source.Position, 5);
  source.Seek(-2, ZStream::End);
  EXPECT_EQ(source.Position, 8);
  EXPECT_EQ(CatchZ([&] { source.Seek(-1, ZStream::Current); }),
            (ZCaught{"Service \"backward seek in a stream\" is not implemented.", 1}));
  EXPECT_EQ(CatchZ([&] { source.Seek(0, ZStream::SeekOrigin(3)); }), (ZCaught{"Invalid seek origin.", 2}));
  source.Seek(12, ZStream::Current);  // stops at the end
  EXPECT_EQ(source.Position, 10);

  // Long skips go in pieces of 1024 bytes.
  ZTestSource big(std::string(5000, 'x'));
  big.Seek(3000, ZStream::Current);
  EXPECT_EQ(big.Position, 3000);
  EXPECT_EQ(big.Reads, 3);
}

TEST(ZStream, UnofferedServicesRaise) {
  ZStream stream;
  char byte;
  const struct {
    const char* message;
    std::function<void()> call;
  } cases[] = {
      {"Service \"return substream\" is not implemented.", [&] { stream.GetStream(); }},
      {"Service \"write to stream\" is not implemented.", [&] { stream.Write("x", 1); }},
      {"Service \"read from stream\" is not implemented.", [&] { stream.Read(&byte, 1); }},
      {"Service \"get stream position\" is not implemented.", [&] { stream.GetPosition(); }},
      {"Service \"flush stream\" is not implemented.", [&] { stream.Flush(); }},
      {"Service \"end of stream test\" is not implemented.", [&] { stream.Eof(); }},
      {"Service \"truncate stream\" is not implemented.", [&] { stream.Truncate(); }},
      {"Service \"stream size detection\" is not implemented.", [&] { stream.GetSize(); }},
  };
  for (const auto& c : cases) EXPECT_EQ(CatchZ(c.call), (ZCaught{c.message, 1}));
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_EQ(CatchZ([] { ZStream::ThrowOperatorError(); }),
            (ZCaught{"Could not read the required data from stream.", 256}));
}

TEST(ZStream, GetStringAndHexaString) {
  ZMemoryStream stream;
  Fill(stream, "a\0b\r\nc\x01\t"s);
  EXPECT_EQ(Narrow(stream.GetString(true)), "a\nb\nc\t");
  EXPECT_EQ(Narrow(stream.GetString(false)), "");

  ZMemoryStream hexa;
  Fill(hexa, "\x0A\xFF"s);
  EXPECT_EQ(Narrow(hexa.GetHexaString(false)), "0AFF");
  // Longer than one piece of 128 bytes.
  const std::string bytes = TestBytes(300);
  ZMemoryStream long_;
  Fill(long_, bytes);
  long_.Seek(0, ZStream::End);
  const std::string hex = Narrow(long_.GetHexaString(true));
  ASSERT_EQ(hex.size(), 600u);
  for (size_t i = 0; i < bytes.size(); ++i)
    ASSERT_EQ(std::stoi(hex.substr(2 * i, 2), nullptr, 16), int(uint8(bytes[i]))) << i;
}

TEST(ZStream, Base64Tables) {
  EXPECT_EQ(ZBase64::CharactersDecode['A'], 0);
  EXPECT_EQ(ZBase64::CharactersDecode['a'], 26);
  EXPECT_EQ(ZBase64::CharactersDecode['0'], 52);
  EXPECT_EQ(ZBase64::CharactersDecode['+'], 62);
  EXPECT_EQ(ZBase64::CharactersDecode['-'], 63);
  EXPECT_EQ(ZBase64::CharactersDecode['\n'], ZBase64::Skip);
  EXPECT_EQ(ZBase64::CharactersDecode['='], ZBase64::EndMark);
  for (unsigned char c : {'/', '\r', ' ', '\t', '\0', '\xFF'}) EXPECT_EQ(ZBase64::CharactersDecode[c], ZBase64::Invalid);
  for (int v = 0; v < 64; ++v) EXPECT_EQ(ZBase64::CharactersDecode[uint8(ZBase64::Characters[v])], v);
}

TEST(ZStream, Base64Encoding) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {{"", "$"}, {"abc", "$YWJj"}, {"\xFB\xFF", "$+-8="}, {"a", "$YQ=="}, {"abcd", "$YWJjZA=="}};
  for (const auto& c : cases) {
    ZMemoryStream stream;
    Fill(stream, c.bytes);
    EXPECT_EQ(Narrow(stream.GetBASE64String(true, true)), c.text);
    EXPECT_EQ(Narrow(stream.GetBASE64String(true, false)), c.text.substr(1));
  }
  // Pieces of 192 bytes join without padding.
  ZMemoryStream stream;
  Fill(stream, std::string(400, '\xFF'));
  const std::string text = Narrow(stream.GetBASE64String(true, false));
  EXPECT_EQ(text, std::string(532, '-') + "-w==");
}

TEST(ZStream, Base64AndHexaDecoding) {
  const struct {
    std::u16string text;
    bool dollarForm;
    std::string bytes;
  } cases[] = {
      {u"$YWJj", true, "abc"},  {u"616263", true, "abc"}, {u"61626", true, "ab"},  // last odd digit ignored
      {u"YWJj", false, "abc"},  {u"YQ==", false, "a"},    {u"YWI=", false, "ab"},
      {u"YW\nJj", false, "abc"}, {u"YW Jj", false, ""},   {u"YWJjY W", false, "abc"},  // partial group dropped
      {u"YWJjYQ", false, "abca"}, {u"YWJj=Zm9v", false, "abc"}, {u"YW\rJj", false, ""},
      {u"Y\u0141Jj", false, ""}, {u"", true, ""},         {u"$", true, ""},
      {u"+-8=", false, "\xFB\xFF"}, {u"+/8=", false, ""},
  };
  for (const auto& c : cases) {
    ZMemoryStream stream;
    EXPECT_EQ(stream.WriteBinarizedBASE64String(ZStringT<60>(c.text.c_str()), c.dollarForm), int(c.bytes.size()))
        << Narrow(ZStringT<60>(c.text.c_str()));
    EXPECT_EQ(Contents(stream), c.bytes) << Narrow(ZStringT<60>(c.text.c_str()));
  }
  // A bad hexadecimal digit raises after the earlier bytes were written.
  ZMemoryStream stream;
  EXPECT_EQ(CatchZ([&] { stream.WriteBinarizedBASE64String("61zz", true); }),
            (ZCaught{"Invalid character to be converted to a number.", 0}));
  EXPECT_EQ(Contents(stream), "a");
}

TEST(ZStream, Base64RoundTrip) {
  for (size_t size : {1u, 2u, 3u, 191u, 192u, 193u, 5000u}) {
    const std::string bytes = TestBytes(size, unsigned(size));
    ZMemoryStream source;
    Fill(source, bytes);
    const ZStringT<60> text = source.GetBASE64String(true, true);
    ZMemoryStream target;
    EXPECT_EQ(target.WriteBinarizedBASE64String(text, true), int(size));
    EXPECT_EQ(Contents(target), bytes) << size;
  }
}

// Long runs of digits decode in groups of sixteen; one other character at
// any place in such a run must end, skip or cut it as a lone one would.
TEST(ZStream, Base64DecodingLongRunsWithOneOtherCharacter) {
  const auto reference = [](const std::u16string& text) {
    std::string out;
    uint32 group = 0;
    int pending = 0;
    for (char16_t c : text) {
      const uint8 value = c > 255 ? ZBase64::Invalid : ZBase64::CharactersDecode[c];
      if (value == ZBase64::Skip) continue;
      if (value == ZBase64::Invalid) {
        pending = 0;
        break;
      }
      if (value == ZBase64::EndMark) break;
      group = group << 6 | value;
      if (++pending == 4) {
        out += char(group >> 16);
        out += char(group >> 8);
        out += char(group);
        group = 0;
        pending = 0;
      }
    }
    if (pending == 2) out += char(group >> 4);
    if (pending == 3) {
      out += char(group >> 10);
      out += char(group >> 2);
    }
    return out;
  };
  std::u16string digits;
  for (int i = 0; i < 70; ++i) digits += char16_t(ZBase64::Characters[(i * 37 + 5) % 64]);
  for (char16_t other : {u'\n', u'=', u'/', u' ', u'\x01', u'\x7F', u'\xFF', u'\u0141', u'\u8041', u'\uFFFF'}) {
    for (size_t at = 0; at < 52; ++at) {
      std::u16string text = digits;
      text.insert(at, 1, other);
      const std::string expected = reference(text);
      ZMemoryStream stream;
      EXPECT_EQ(stream.WriteBinarizedBASE64String(ZStringT<60>(text.c_str()), false), int(expected.size()))
          << int(other) << " at " << at;
      EXPECT_EQ(Contents(stream), expected) << int(other) << " at " << at;
    }
  }
  ZMemoryStream stream;
  EXPECT_EQ(stream.WriteBinarizedBASE64String(ZStringT<60>(digits.c_str()), false), int(reference(digits).size()));
  EXPECT_EQ(Contents(stream), reference(digits));
}

TEST(ZStream, CopyTo) {
  const std::string bytes = TestBytes(150000);
  const struct {
    int64 maxBytes;
    size_t copied;
  } cases[] = {{0, 0}, {-5, 0}, {70000, 70000}, {INT64_MAX, 150000}};
  for (const auto& c : cases) {
    ZMemoryStream source, target;
    Fill(source, bytes);
    EXPECT_EQ(source.CopyTo(target, c.maxBytes), int64(c.copied));
    EXPECT_EQ(Contents(target), bytes.substr(0, c.copied));
  }
}

TEST(ZStreamReader, HandsOutBytesAcrossRefills) {
  ZTestSource source("abcdefg", 3);
  ZStreamReader reader(&source, 4);
  std::string got;
  for (int i = 0; i < 7; ++i) got += char(reader.ReadByte());
  EXPECT_EQ(got, "abcdefg");
  EXPECT_EQ(source.Reads, 3);
  EXPECT_EQ(CatchZ([&] { reader.ReadByte(); }), (ZCaught{"No more data in source stream.", 256}));

  uint8 buffer[2];
  ZTestSource borrowed("xy");
  ZStreamReader onBorrowed(&borrowed, buffer, sizeof buffer);
  EXPECT_EQ(onBorrowed.ReadByte(), 'x');
  EXPECT_EQ(buffer[1], 'y');
}

TEST(ZStreamWriter, PlacedBytesNeverFillTheBuffer) {
  ZTestSink sink;
  {
    ZStreamWriter writer(&sink, 8);
    for (char c : std::string("abcdefg")) writer.PutByte(uint8(c));
    EXPECT_TRUE(sink.Writes.empty());
    writer.PutByte('h');  // 7 + 1 would fill the buffer
    EXPECT_EQ(sink.Writes, std::vector<std::string>{"abcdefg"});
    writer.PutValue(uint32(0x64636261));  // 1 + 4 < 8: waits
    writer.Put("0123456789", 10);         // larger than the buffer: flushed, then straight through
    EXPECT_EQ(sink.Writes, (std::vector<std::string>{"abcdefg", "habcd", "0123456789"}));
    writer.WriteBlock("xyz", 3);
    EXPECT_EQ(writer.GetWaitingCount(), 3);
    writer.WriteBlock("12345", 5);  // 3 + 5 reaches the capacity
    EXPECT_EQ(sink.Writes.size(), 5u);
    writer.WriteBlock("tail", 4);
  }
  // The destructor writes what waits.
  EXPECT_EQ(sink.All(), "abcdefghabcd0123456789xyz12345tail");
}

TEST(ZStreamWriter, FlushReportsAWriteErrorAndTheDestructorSwallowsIt) {
  ZTestSink sink;
  sink.Refuse = true;
  {
    ZStreamWriter writer(&sink);
    writer.WriteBlock("abc", 3);
    EXPECT_EQ(CatchZ([&] { writer.Flush(); }),
              (ZCaught{"Error writing to file \"x\". Probably the disk is full.", 256}));
    EXPECT_EQ(writer.GetWaitingCount(), 0);
    writer.WriteBlock("def", 3);
  }  // must not throw
  ZStreamWriter unbound(nullptr);
  unbound.PutByte('a');
  EXPECT_EQ(CatchZ([&] { unbound.Flush(); }), (ZCaught{"Buffering stream has not been initialized.", 258}));
}

}  // namespace
