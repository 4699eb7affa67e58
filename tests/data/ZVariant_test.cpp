/*
 * Checks a value type that holds a text, an integer, a floating number or a byte buffer, and
 * converts between them on reading. The tests follow a value from its constructor or setter, which
 * fixes the kind, through the getters, comparison, copying and replacement by another kind.
 * Buffers may be stored compressed, and their text form is base64 after a dollar sign, so several
 * tests send bytes through the memory and zlib streams to build inputs or expected results.
 */
#include "data/ZVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "data/ZMemoryStream.h"
#include "data/ZZLibStream.h"
#include "graphics/ZVector2D.h"
#include "support/ZStreamTest.h"

namespace {

// A nonzero compress stores the bytes as a zlib stream; an empty input gives a text value instead
// of a buffer.
ZVariant BufferValue(const std::string& bytes, char compress = 0) {
  ZVariant v;
  v.SetBuffer(bytes.data(), (long long)bytes.size(), compress);
  return v;
}

// GetBuffer into a fresh memory stream: the bytes written and the count.
std::string BytesOf(const ZVariant& v, char decompress, char allowHex, long long maximum = INT64_MAX,
                    long long* count = nullptr) {
  ZMemoryStream out;
  const long long n = v.GetBuffer(out, decompress, allowHex, maximum);
  if (count) *count = n;
  return Contents(out);
}

// Finalize has to come before the result is read, since it completes the compressed stream. The
// target is declared first and so outlives the stream that writes to it.
std::string Zlib(const std::string& bytes) {
  ZMemoryStream out;
  ZZLibStream z;
  z.Reset(&out, true, 100);
  z.Write(bytes.data(), int64(bytes.size()));
  z.Finalize();
  z.Close();
  return Contents(out);
}

std::string Base64(const std::string& bytes) {
  ZMemoryStream s;
  Fill(s, bytes);
  return Narrow(s.GetBASE64String(true, true));
}

}  // namespace

// Texts set from UTF-8 bytes read the same whether the bytes after them may
// be read or not: every short length, with a non-ASCII character, a zero
// byte or nothing odd at each place, over a value that was new, a number or
// a longer text before.
TEST(ZVariant, TextsFromUTF8BytesAreAlikeOnEveryRoad) {
  const std::string plain = "0.1234567890123456789";
  for (int count = 0; count <= 13; ++count) {
    // -1 stands for a text with nothing odd in it.
    for (int odd = -1; odd < count; ++odd) {
      for (const std::string& mark : {std::string("\xC3\xA9"), std::string(1, '\0')}) {
        std::string bytes = plain.substr(0, size_t(count));
        // The mark is inserted, not substituted, so the text grows by two bytes for the accented
        // letter and by one for the zero byte.
        if (odd >= 0) bytes = bytes.substr(0, size_t(odd)) + mark + bytes.substr(size_t(odd));
        const int64 n = int64(bytes.size());
        // Quotes follow the text in memory, so a conversion that ran past the given length would
        // show them. The length is taken before they are added, and the data pointer after,
        // because appending may move the bytes.
        bytes += std::string(32, '"');
        const auto* data = reinterpret_cast<const uint8*>(bytes.data());
        for (const ZVariant& before : {ZVariant(), ZVariant(5), ZVariant("a longer text than the room")}) {
          ZVariant one = before, other = before;
          one.SetTextUTF8(data, n);
          // The third argument tells how many bytes may be read from data; the call above promises
          // no more than the text itself.
          other.SetTextUTF8(data, n, int64(bytes.size()));
          EXPECT_EQ(one.GetKind(), ZVariant::KindString);
          EXPECT_EQ(Narrow(other.GetString()), Narrow(one.GetString())) << count << " " << odd;
          EXPECT_EQ(other.GetString().GetLength(), one.GetString().GetLength());
        }
      }
    }
  }
}

TEST(ZVariant, NewValueIsTheEmptyText) {
  const ZVariant v;
  EXPECT_EQ(v.GetKind(), ZVariant::KindString);
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(Narrow(v.GetString()), "");
  EXPECT_EQ(v.GetInt32(), 0);
  EXPECT_EQ(v.GetDouble(), 0.0);
}

// The argument's type alone decides the kind, so 5 and 5LL are stored differently although they
// are equal. A vector has no kind of its own and is held as text.
TEST(ZVariant, ConstructorsSetKinds) {
  EXPECT_EQ(ZVariant(5LL).GetKind(), ZVariant::KindInt64);
  EXPECT_EQ(ZVariant(int64(5)).GetKind(), ZVariant::KindInt64);
  EXPECT_EQ(ZVariant(5).GetKind(), ZVariant::KindInt32);
  EXPECT_EQ(ZVariant(short(5)).GetKind(), ZVariant::KindInt16);
  EXPECT_EQ(ZVariant(char(1)).GetKind(), ZVariant::KindInt8);
  EXPECT_EQ(ZVariant(1.5f).GetKind(), ZVariant::KindFloat);
  EXPECT_EQ(ZVariant(1.5).GetKind(), ZVariant::KindDouble);
  EXPECT_EQ(ZVariant("text").GetKind(), ZVariant::KindString);
  EXPECT_EQ(ZVariant(ZStringT<24>("short")).GetKind(), ZVariant::KindString);
  EXPECT_EQ(BufferValue("abc").GetKind(), ZVariant::KindBuffer);
  // A writable array is copied, not borrowed.
  char writable[8] = "abc";
  const ZVariant copied(writable);
  writable[0] = 'x';
  EXPECT_EQ(Narrow(copied.GetString()), "abc");
  EXPECT_EQ(Narrow(ZVariant(ZVector2DT<int>(3, -4)).GetString()), "3,-4");
}

// For wide integers and floating numbers this is a test for nonzero, not a cut: 256 gives 1
// although its low byte is 0. Floating values count as zero when very small, with 5e-11 below the
// limit and 1e-10 reaching it. An 8-bit value is returned as it is, and a text is parsed and cut,
// so "300" gives 300 - 256 = 44.
TEST(ZVariant, GetInt8) {
  struct Case {
    ZVariant value;
    int expected;
  };
  const Case cases[] = {
      {ZVariant(5), 1},           {ZVariant(char(5)), 5},     {ZVariant("5"), 5},
      {ZVariant("300"), 44},      {ZVariant("-1"), -1},       {ZVariant(1e-10), 1},
      {ZVariant(5e-11), 0},       {ZVariant(-1e-10f), 1},     {ZVariant(0LL), 0},
      {ZVariant(short(256)), 1},  {BufferValue("\x05"), 0},   {ZVariant(std::nan("")), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.GetInt8(), c.expected) << Narrow(c.value.GetString());
}

// Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text is read up to the first
// character that is not a digit; a leading plus sign or space gives 0. Narrower getters keep the
// low bits: 4294967297.5 rounds to 4294967298, which leaves 2.
TEST(ZVariant, IntegerGettersRoundAndTruncate) {
  struct Case {
    ZVariant value;
    int64 as16, as32, as64;
  };
  const int64 two32 = int64(1) << 32;
  const Case cases[] = {
      {ZVariant(2.5f), 2, 2, 2},
      {ZVariant(3.5f), 4, 4, 4},
      {ZVariant(-2.5), -2, -2, -2},
      {ZVariant("12abc"), 12, 12, 12},
      {ZVariant("+5"), 0, 0, 0},
      {ZVariant(" 5"), 0, 0, 0},
      {ZVariant("-"), 0, 0, 0},
      {ZVariant(two32 + 1), 1, 1, two32 + 1},
      {ZVariant(70000), 70000 - 65536, 70000, 70000},
      // GetInt64 converts the whole value; the narrower getters cut it.
      {ZVariant(5e9), int16(uint16(705032704u)), 5000000000 - two32, 5000000000},
      {ZVariant(-5e9), int16(uint16(uint64(-5000000000))), int32(uint32(uint64(-5000000000))), -5000000000},
      {ZVariant(4294967296.5), 0, 0, two32},
      {ZVariant(4294967297.5), 2, 2, two32 + 2},
      {ZVariant(-1e300), 0, 0, INT64_MIN},
      {ZVariant(9223372036854775808.0), 0, 0, INT64_MAX},
      {ZVariant("99999999999"), int16(uint16(99999999999 % 65536)), int32(uint32(99999999999 % two32)),
       99999999999},
      {ZVariant(char(-3)), -3, -3, -3},
      // Values the processor cannot convert give the integer indefinite.
      // GetInt64 saturates instead; NaN reads as 0.
      {ZVariant(1e300), 0, 0, INT64_MAX},
      {ZVariant(std::nan("")), 0, 0, 0},
      {BufferValue("12"), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.value.GetString()));
    EXPECT_EQ(c.value.GetInt16(), c.as16);
    EXPECT_EQ(c.value.GetInt32(), c.as32);
    EXPECT_EQ(c.value.GetInt64(), c.as64);
  }
}

// A comma is accepted as the decimal sign. 2^53 converts to a double exactly, and a double too
// large for a float becomes infinity. The bytes of a buffer are not parsed as digits, so "1" reads
// as 0.
TEST(ZVariant, FloatingGetters) {
  EXPECT_EQ(ZVariant(short(-3)).GetDouble(), -3.0);
  EXPECT_EQ(ZVariant(int64(1) << 53).GetDouble(), 9007199254740992.0);
  EXPECT_EQ(ZVariant("1,5").GetDouble(), 1.5);
  EXPECT_EQ(ZVariant("2.25e1").GetFloat(), 22.5f);
  EXPECT_EQ(ZVariant(0.1f).GetDouble(), double(0.1f));
  EXPECT_EQ(ZVariant(0.1).GetFloat(), 0.1f);
  EXPECT_EQ(ZVariant(1e300).GetFloat(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(BufferValue("1").GetDouble(), 0.0);
}

// A float is written with six decimals, while a double gets up to twelve significant digits and no
// trailing zeros. The buffer 01 02 03 appears as base64 with its dollar sign.
TEST(ZVariant, GetString) {
  struct Case {
    ZVariant value;
    const char* expected;
  };
  const Case cases[] = {
      {ZVariant(char(-5)), "-5"},
      {ZVariant(INT64_MIN), "-9223372036854775808"},
      {ZVariant(0.5f), "0.500000"},
      {ZVariant(0.5), "0.5"},
      {ZVariant(1.0 / 3), "0.333333333333"},
      {BufferValue("\x01\x02\x03"), "$AQID"},
      {ZVariant("as is"), "as is"},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(c.value.GetString()), c.expected);
  // Strings take the text form.
  const ZStringT<60> made = ZVariant(42);
  ZStringT<60> assigned;
  assigned = ZVariant(2.5);
  ZStringT<60> got;
  ZVariant(7).Get(got);
  EXPECT_EQ(Narrow(made), "42");
  EXPECT_EQ(Narrow(assigned), "2.5");
  EXPECT_EQ(Narrow(got), "7");
}

// Only a text without characters is empty; a zero is a value.
TEST(ZVariant, IsEmpty) {
  EXPECT_TRUE(ZVariant("").IsEmpty());
  EXPECT_FALSE(ZVariant(" ").IsEmpty());
  EXPECT_FALSE(ZVariant(0).IsEmpty());
  EXPECT_FALSE(ZVariant(0.0).IsEmpty());
  EXPECT_FALSE(BufferValue("x").IsEmpty());
}

TEST(ZVariant, CopiesShareTextAndDuplicateBuffers) {
  ZVariant text(ZStringT<60>(u"a text long enough for a heap block of its own, which copies share rather than copy", -1));
  const ZVariant textCopy(text);
  // Equal addresses show that both values refer to one block of text.
  EXPECT_EQ(text.GetString().GetUnits(), textCopy.GetString().GetUnits());

  auto* buffer = new ZVariant(BufferValue("bytes", 1));
  ZVariant copy(*buffer);
  ZVariant assigned(3);
  assigned = *buffer;
  delete buffer;  // the copies own their bytes
  EXPECT_EQ(copy.GetKind(), ZVariant::KindBuffer);
  EXPECT_TRUE(copy.IsCompressed());
  EXPECT_EQ(BytesOf(copy, 0, 0), "bytes");
  EXPECT_EQ(BytesOf(assigned, 0, 0), "bytes");

  const ZVariant& same = assigned;
  // Assigning a value to itself must not free its bytes before copying them.
  assigned = same;
  EXPECT_EQ(BytesOf(assigned, 0, 0), "bytes");
  assigned = ZVariant(1.25);
  EXPECT_EQ(assigned.GetKind(), ZVariant::KindDouble);
  EXPECT_EQ(assigned.GetDouble(), 1.25);
}

// Appending keeps what was there only if it was text. A number or buffer is dropped first, so 7
// and "x" give "x", not "7x".
TEST(ZVariant, ClearAndAppendString) {
  ZVariant v(7);
  v.AppendString("x");
  EXPECT_EQ(v.GetKind(), ZVariant::KindString);
  EXPECT_EQ(Narrow(v.GetString()), "x");
  ZVariant ab("ab");
  ab.AppendString("x");
  EXPECT_EQ(Narrow(ab.GetString()), "abx");
  ZVariant buffer = BufferValue("raw");
  buffer.AppendString("text");
  EXPECT_EQ(Narrow(buffer.GetString()), "text");
  buffer.Clear();
  EXPECT_EQ(buffer.GetKind(), ZVariant::KindString);
  EXPECT_TRUE(buffer.IsEmpty());
}

// A size of zero or less leaves the empty text, whatever the compress argument, and still replaces
// the earlier value.
TEST(ZVariant, SetBuffer) {
  ZVariant v(5);
  v.SetBuffer("abc", 0, 1);
  EXPECT_EQ(v.GetKind(), ZVariant::KindString);
  EXPECT_TRUE(v.IsEmpty());
  v.SetBuffer("abc", -4, 0);
  EXPECT_EQ(v.GetKind(), ZVariant::KindString);

  // Compressed buffers hold a complete zlib stream at level 9 (78 DA) and
  // give back the bytes whatever the decompress argument.
  const std::string data = TestBytes(200000);
  const ZVariant packed = BufferValue(data, 1);
  EXPECT_TRUE(packed.IsCompressed());
  // GetString gives the stored, still compressed bytes as base64. Reading that text back without
  // decompression exposes the zlib header.
  EXPECT_EQ(BytesOf(ZVariant(packed.GetString()), 0, 1).substr(0, 2), "\x78\xDA");
  long long count = 0;
  EXPECT_EQ(BytesOf(packed, 0, 0, INT64_MAX, &count), data);
  EXPECT_EQ(count, (long long)data.size());
  EXPECT_EQ(BytesOf(packed, 1, 1), data);
  // A maximum cuts the output, also across 64 KiB pieces.
  EXPECT_EQ(BytesOf(packed, 0, 0, 70000, &count), data.substr(0, 70000));
  EXPECT_EQ(count, 70000);
  // The maximum counts bytes written after decompression, and a negative one writes nothing.
  EXPECT_EQ(BytesOf(BufferValue(data), 0, 0, 10), data.substr(0, 10));
  EXPECT_EQ(BytesOf(BufferValue(data), 0, 0, -1, &count), "");
  EXPECT_EQ(count, 0);
}

// With allowHex set, a dollar sign marks base64 and other text is hexadecimal; with it clear, the
// text is base64 without a dollar sign. Decompression is attempted on the decoded bytes, and the
// maximum then limits the inflated output.
TEST(ZVariant, GetBufferOfTexts) {
  EXPECT_EQ(BytesOf(ZVariant("$AQID"), 0, 1), "\x01\x02\x03");
  EXPECT_EQ(BytesOf(ZVariant("0A0B"), 0, 1), "\x0A\x0B");
  EXPECT_EQ(BytesOf(ZVariant("AQID"), 0, 0), "\x01\x02\x03");
  EXPECT_EQ(BytesOf(ZVariant(""), 1, 1), "");
  // Decompressing: a zlib stream is inflated; other bytes are the data.
  const std::string data = TestBytes(100000, 7);
  EXPECT_EQ(BytesOf(ZVariant(Base64(Zlib(data)).c_str()), 1, 1), data);
  EXPECT_EQ(BytesOf(ZVariant(Base64(Zlib(data)).c_str()), 1, 1, 5000), data.substr(0, 5000));
  EXPECT_EQ(BytesOf(ZVariant("$AQID"), 1, 1), "\x01\x02\x03");
  // The start looks like a zlib stream but the end is absent, so the bytes have to come back as
  // they are and not as partly inflated data.
  const std::string cut = Zlib(data).substr(0, 300);
  EXPECT_EQ(BytesOf(ZVariant(Base64(cut).c_str()), 1, 1), cut);
  // Text written by the text XML writer round-trips through GetString.
  const ZVariant packed = BufferValue(data, 1);
  EXPECT_EQ(BytesOf(ZVariant(packed.GetString()), 1, 1), data);

  ZMemoryStream out;
  EXPECT_EQ(CatchZ([&] { ZVariant("0G").GetBuffer(out, 0, 1, INT64_MAX); }),
            (ZCaught{"Invalid character to be converted to a number.", 0}));
  for (const ZVariant& number : {ZVariant(1), ZVariant(1LL), ZVariant(1.0f), ZVariant(1.0), ZVariant(char(1))})
    EXPECT_EQ(CatchZ([&] { number.GetBuffer(out, 0, 1, INT64_MAX); }), (ZCaught{"Not a buffer variant.", 0}));
}

// Whole and floating numbers are equal within a small tolerance: 5 matches 5.00000000001 but not
// 5.0001. Texts ignore accents but not case. Buffers are ordered by length first, which puts "zzz"
// before "aaaa". Different kinds can meet in their text form, as the buffer 01 02 03 does with
// "$AQID". For 5 and INT64_MIN a 64-bit subtraction would overflow, so the order cannot rest on
// the sign of one.
TEST(ZVariant, Compare) {
  struct Case {
    ZVariant a, b;
    int expected;  // sign only, except where exact
  };
  const auto sign = [](int x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); };
  const Case cases[] = {
      {ZVariant(5LL), ZVariant(INT64_MIN), 1},
      {ZVariant(1.0), ZVariant(1.0f), 0},
      {ZVariant(5), ZVariant(5.00000000001), 0},
      {ZVariant(5), ZVariant(5.0001), -1},
      {ZVariant(1.0f), ZVariant(1.0f + 1e-7f), -1},
      {ZVariant("a"), ZVariant("B"), 1},
      {ZVariant("a"), ZVariant("A"), 1},
      {ZVariant(ZStringT<60>(u"\u00E9t\u00E9", -1)), ZVariant("ete"), 0},
      {ZVariant(char(5)), ZVariant("5"), 0},
      {ZVariant(0.5), ZVariant("0.5"), 0},
      {BufferValue("zzz"), BufferValue("aaaa"), -1},
      {BufferValue("abc"), BufferValue("abd"), -1},
      {BufferValue("\x01\x02\x03"), ZVariant("$AQID"), 0},
      {ZVariant(), ZVariant(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(c.a.Compare(c.b)), c.expected) << Narrow(c.a.GetString()) << " " << Narrow(c.b.GetString());
    // Swapping the operands must turn the sign round and keep equality.
    EXPECT_EQ(sign(c.b.Compare(c.a)), -c.expected);
  }
  // Narrow integers compare by their 32-bit difference.
  EXPECT_EQ(ZVariant(7).Compare(ZVariant(9)), -2);
  // The difference is taken after widening, so -200 is not cut to eight bits.
  EXPECT_EQ(ZVariant(char(-100)).Compare(ZVariant(char(100))), -200);
  EXPECT_EQ(ZVariant(INT32_MIN).Compare(ZVariant(1)), INT32_MAX);
}

// Texts, numbers and buffers share one place in a value: each kind assigned
// over, or copied from, each other kind reads back whole, leaves the source
// as it was and frees what was there (the leak checker sees the rest).
TEST(ZVariant, EveryKindReplacesEveryKindWhole) {
  const std::string shared = "a text long enough for a heap block of its own";
  // Builds a fresh value on each call, so no target starts out as a copy of the source. Cases 1 to
  // 3 give texts from a literal, a short string and a long one, and the last two give a plain and
  // a compressed buffer.
  const auto make = [&](int i) -> ZVariant {
    switch (i) {
      case 0: return ZVariant();
      case 1: return ZVariant("literal");
      case 2: return ZVariant(ZStringT<60>(u"inline", -1));
      case 3: return ZVariant(ZStringT<60>(shared.c_str()));
      case 4: return ZVariant(char(1));
      case 5: return ZVariant(int64(-5000000000LL));
      case 6: return ZVariant(1.5f);
      case 7: return ZVariant(-2.25);
      case 8: return BufferValue("raw bytes");
      default: return BufferValue("packed bytes", 1);
    }
  };
  // Has to match the number of values in make; a larger count would only repeat the default one.
  constexpr int Count = 10;
  for (int from = 0; from < Count; ++from) {
    const ZVariant source = make(from);
    const std::string text = Narrow(source.GetString());
    const ZVariant copied(source);
    EXPECT_EQ(copied.GetKind(), source.GetKind()) << from;
    EXPECT_EQ(Narrow(copied.GetString()), text) << from;
    // Goes through all 100 pairs, including each kind over itself.
    for (int to = 0; to < Count; ++to) {
      ZVariant target = make(to);
      target = source;
      EXPECT_EQ(target.GetKind(), source.GetKind()) << from << " over " << to;
      EXPECT_EQ(target.IsCompressed(), source.IsCompressed()) << from << " over " << to;
      EXPECT_EQ(Narrow(target.GetString()), text) << from << " over " << to;
      EXPECT_EQ(target.GetDouble(), source.GetDouble()) << from << " over " << to;
      EXPECT_EQ(target.Compare(source), 0) << from << " over " << to;
      // Equal kind and text could still hide a difference in storage, so the memory held is
      // compared too.
      EXPECT_EQ(target.GetHeldBytes(), source.GetHeldBytes()) << from << " over " << to;
      target.Clear();
      EXPECT_EQ(target.GetKind(), ZVariant::KindString);
      EXPECT_TRUE(target.IsEmpty());
    }
    // All targets have been cleared by now; if one of them had released storage that it shared
    // with the source, the source's text would no longer match.
    EXPECT_EQ(Narrow(source.GetString()), text) << from;
  }
}
