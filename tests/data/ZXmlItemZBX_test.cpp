#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>
#include <zlib.h>

#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "data/ZStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlItemWalk.h"
#include "support/ZSingleThreadedTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZXmlDocumentTest.h"

namespace {

using namespace std::string_literals;

// Every ZBX document opens with these four bytes. The length argument keeps the leading zero byte,
// which the pointer-only constructor would stop at.
const std::string Magic("\0ZBX", 4);

// The ZBX bytes of one value, as the value of a root named r.
std::string ValueBytes(const ZVariant& value) {
  ZXmlItem root("r");
  root.Value = value;
  // For a root named r, the document is the magic, 'X', 'r' and a zero (7 bytes), then whatever
  // the value wrote, then '~'. So substr(7, size - 8) keeps only the value's bytes: for
  // ZVariant(100) that is "V", tag '1' and 0x64, and for an empty value nothing.
  const std::string all = Save(root, ZDocForm::ZBX);
  // magic, 'X', "r", 0, then the 'V' command (if any) up to the final '~'
  return all.substr(7, all.size() - 8);
}

// Adds the magic so tests write only the body, and calls LoadZBX directly, so each error comes
// from the ZBX reader and not from form detection.
ZXmlItem LoadZBXBytes(const std::string& body) {
  ZXmlItem item;
  ZMemoryStream stream;
  Fill(stream, Magic + body);
  item.LoadZBX(stream);
  return item;
}

TEST(ZXmlItemZBX, SmallestDocument) {
  // An item with no value, attributes or children writes only 'X', its zero-terminated name and
  // the closing '~'; the root needs no '/'.
  EXPECT_EQ(Save(ZXmlItem("a"), ZDocForm::ZBX), Magic + "Xa\0~"s);
}

// Integers go under the narrowest tag ('1', '2', '4', '8') that holds them, little-endian,
// whatever kind the variant held. For example, -129 is below the int8 range, so it takes '2' and
// 0xFF7F. Likewise 40000 is above 32767, so it takes '4'. Reading back gives the kind of the tag,
// so int64(5) returns as KindInt8 while GetInt64 and GetDouble still agree.
TEST(ZXmlItemZBX, IntegersTakeTheNarrowestTag) {
  const struct {
    ZVariant value;
    std::string bytes;
    ZVariant::Kind kindRead;
  } cases[] = {
      {ZVariant(100), "1\x64", ZVariant::KindInt8},
      {ZVariant(-129), "2\x7F\xFF", ZVariant::KindInt16},
      {ZVariant(40000), "4\x40\x9C\0\0"s, ZVariant::KindInt32},
      {ZVariant(2147483647), "4\xFF\xFF\xFF\x7F", ZVariant::KindInt32},
      {ZVariant(int64(2147483648LL)), "8\0\0\0\x80\0\0\0\0"s, ZVariant::KindInt64},
      {ZVariant(int64(5)), "1\x05", ZVariant::KindInt8},
      {ZVariant(short(-1)), "1\xFF", ZVariant::KindInt8},
      {ZVariant(1.5f), "f\0\0\xC0\x3F"s, ZVariant::KindFloat},
      {ZVariant(-2.0), "d\0\0\0\0\0\0\0\xC0"s, ZVariant::KindDouble},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueBytes(c.value), "V" + c.bytes);
    // The same document is built by hand, so the reader is checked apart from the writer.
    const ZXmlItem back = LoadZBXBytes("Xr\0V"s + c.bytes + "~");
    EXPECT_EQ(back.Value.GetKind(), c.kindRead);
    EXPECT_EQ(back.Value.GetInt64(), c.value.GetInt64());
    EXPECT_EQ(back.Value.GetDouble(), c.value.GetDouble());
  }
}

TEST(ZXmlItemZBX, TextsAndEmptyValues) {
  // An empty text writes no 'V' at all. ASCII texts here go under 's' with a zero terminator. The
  // others go under 'u' with a 4-byte little-endian byte count and then UTF-8, so U+20AC, three
  // UTF-8 bytes, has a count of 3.
  EXPECT_EQ(ValueBytes(ZStringT<60>()), "");  // no 'V'
  EXPECT_EQ(ValueBytes(Z16(u"abc")), "Vsabc\0"s);
  EXPECT_EQ(ValueBytes(ZStringT<60>("lit")), "Vslit\0"s);
  EXPECT_EQ(ValueBytes(Z16(u"\u20AC")), "Vu\x03\0\0\0\xE2\x82\xAC"s);
  // Characters beyond ASCII go as UTF-8, so they come back unchanged.
  EXPECT_EQ(ValueBytes(Z16(u"\u00E9")), "Vu\x02\0\0\0\xC3\xA9"s);

  ZXmlItem item("r");
  item.SetAttribute("e", ZVariant(ZStringT<60>()));
  // Unlike an empty item value, an empty attribute is still written: 'A', its name, then 's'
  // holding only the terminator.
  EXPECT_EQ(Save(item, ZDocForm::ZBX), Magic + "Xr\0Ae\0s\0~"s);

  // 's' bytes 80 to FF read as U+0080 to U+00FF.
  EXPECT_EQ(U16(LoadZBXBytes("Xr\0Vs\xE9\x80\0~"s).Value.GetString()), u"\u00E9\u0080");
  // Item names are UTF-8.
  EXPECT_EQ(U16(LoadZBXBytes("X\xC3\xA9\0~"s).Name), u"\u00E9");
}

// A later 'V' replaces the value whole, whatever the earlier one held, and
// texts either side of the inline capacity come back unchanged.
TEST(ZXmlItemZBX, ValuesReplaceEarlierValuesWhole) {
  // 'b' is a buffer with a 4-byte length and then that many bytes. The 's' after it must replace
  // it wholly and leave a text kind.
  ZXmlItem bufferThenText = LoadZBXBytes("Xr\0Vb\x03\0\0\0xyzVsab\0~"s);
  EXPECT_EQ(bufferThenText.Value.GetKind(), ZVariant::KindString);
  EXPECT_EQ(Narrow(bufferThenText.Value.GetString()), "ab");
  // A 30-character text followed by an int32 of 5. Reading the value as a string gives "5", so
  // nothing of the earlier text survives.
  ZXmlItem textThenNumber = LoadZBXBytes("Xr\0Vs"s + std::string(30, 'q') + "\0V4\x05\0\0\0~"s);
  EXPECT_EQ(textThenNumber.Value.GetKind(), ZVariant::KindInt32);
  EXPECT_EQ(Narrow(textThenNumber.Value.GetString()), "5");
  // A second 's' holding only the terminator leaves the value empty, not an empty string.
  ZXmlItem textThenEmpty = LoadZBXBytes("Xr\0Vsabc\0Vs\0~"s);
  EXPECT_TRUE(textThenEmpty.Value.IsEmpty());
  // The lengths sit on and either side of 24. Each length uses its own letter, so a mix-up between
  // cases would show.
  for (int length : {1, 23, 24, 25, 100}) {
    const std::string text(size_t(length), char('a' + length % 26));
    EXPECT_EQ(Narrow(LoadZBXBytes("Xr\0Vs"s + text + "\0~"s).Value.GetString()), text) << length;
    EXPECT_EQ(Narrow(LoadZBXBytes("X" + text + "\0~"s).Name), text) << length;
  }
  // The loaded root takes the document's name over its own.
  ZXmlItem named("old");
  ZMemoryStream stream;
  Fill(stream, Magic + "Xnew\0~"s);
  // LoadZBX into an item that already has a name.
  named.LoadZBX(stream);
  EXPECT_EQ(Narrow(named.Name), "new");
}

// Every value kind reads alike with many bytes after it and in the
// document's last bytes, over a value that held nothing, an inline text, a
// shared text or a number before.
TEST(ZXmlItemZBX, ValuesReadAlikeAnywhereInTheDocument) {
  struct Case {
    std::string Bytes;
    ZVariant::Kind Kind;
    std::string Text;
  };
  const Case cases[] = {
      {"1\xFB"s, ZVariant::KindInt8, "-5"},
      {"2\x00\x80"s, ZVariant::KindInt16, "-32768"},
      {"4\x40\x9C\x00\x00"s, ZVariant::KindInt32, "40000"},
      {"8\x00\x00\x00\x80\x00\x00\x00\x00"s, ZVariant::KindInt64, "2147483648"},
      {"f\x00\x00\xC0\x3F"s, ZVariant::KindFloat, "1.500000"},
      {"d\x00\x00\x00\x00\x00\x00\x04\xC0"s, ZVariant::KindDouble, "-2.5"},
      {"s\0"s, ZVariant::KindString, ""},
      {"s12345678901\0"s, ZVariant::KindString, "12345678901"},
      {"s123456789012\0"s, ZVariant::KindString, "123456789012"},
      {"s\xE9t\xE9\0"s, ZVariant::KindString, "\xE9t\xE9"},
  };
  const std::string before[] = {""s, "Vsab\0"s, "Vs"s + std::string(20, 'w') + '\0', "V4\x07\0\0\0"s};
  for (const Case& c : cases) {
    for (const std::string& earlier : before) {
      for (const bool last : {false, true}) {
        // Far from the end, twenty more attributes follow.
        std::string tail;
        if (!last)
          for (int i = 0; i < 20; ++i) tail += "Ap\0s"s + std::string(size_t(i), 'x') + '\0';
        const std::string label = c.Text + " after " + std::to_string(earlier.size()) + (last ? " at the end" : "");
        ZXmlItem item;
        ASSERT_EQ(CatchZ([&] { item = LoadZBXBytes("Xr\0"s + earlier + "V" + c.Bytes + "Aa\0"s + c.Bytes + tail + "~"); }),
                  (ZCaught{"(no exception)", -1}))
            << label;
        EXPECT_EQ(item.Value.GetKind(), c.Kind) << label;
        EXPECT_EQ(Narrow(item.Value.GetString()), c.Text) << label;
        ASSERT_TRUE(item.GetAttributes().GetFirst()) << label;
        EXPECT_EQ(item.GetAttributes().GetFirst()->Value.GetKind(), c.Kind) << label;
        EXPECT_EQ(Narrow(item.GetAttributes().GetFirst()->Value.GetString()), c.Text) << label;
        EXPECT_EQ(item.GetAttributes().GetCount(), last ? 1 : 21) << label;
      }
    }
  }
}

// Every number, as an item's value and as an attribute, at every distance
// from the document's end: its width is all that is read (the bytes after
// it are the next command) and every high bit of it comes back.
TEST(ZXmlItemZBX, NumbersReadTheirWidthAtEveryDistanceFromTheEnd) {
  struct Case {
    std::string Bytes;
    ZVariant::Kind Kind;
    ZVariant Value;
  };
  const Case cases[] = {
      {"1\xFE"s, ZVariant::KindInt8, ZVariant(-2)},
      {"2\xFE\xFF"s, ZVariant::KindInt16, ZVariant(-2)},
      {"4\xFE\xFF\xFF\xFF"s, ZVariant::KindInt32, ZVariant(-2)},
      {"8\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s, ZVariant::KindInt64, ZVariant(int64(-2))},
      {"f\x01\x00\x80\xBF"s, ZVariant::KindFloat, ZVariant(-1.00000012f)},
      {"d\x01\x00\x00\x00\x00\x00\xF0\xBF"s, ZVariant::KindDouble, ZVariant(-1.0000000000000002)},
  };
  for (const Case& c : cases) {
    for (int tail = -1; tail <= 40; ++tail) {
      const std::string label = c.Bytes.substr(0, 1) + " with " + std::to_string(tail) + " bytes of text after it";
      const std::string after = tail < 0 ? "~"s : "Az\0s"s + std::string(size_t(tail), 't') + "\0~"s;
      ZXmlItem item;
      ASSERT_EQ(CatchZ([&] { item = LoadZBXBytes("Xr\0V"s + c.Bytes + "Aa\0"s + c.Bytes + after); }),
                (ZCaught{"(no exception)", -1}))
          << label;
      const ZAttribute* attribute = item.GetAttributes().GetFirst();
      ASSERT_TRUE(attribute) << label;
      for (const ZVariant* value : {static_cast<const ZVariant*>(&item.Value), &attribute->Value}) {
        EXPECT_EQ(value->GetKind(), c.Kind) << label;
        EXPECT_EQ(value->GetInt64(), c.Value.GetInt64()) << label;
        EXPECT_EQ(value->GetDouble(), c.Value.GetDouble()) << label;
      }
      ASSERT_EQ(item.GetAttributes().GetCount(), tail < 0 ? 1 : 2) << label;
      if (tail >= 0) {
        EXPECT_EQ(Narrow(attribute->GetNext()->Value.GetString()), std::string(size_t(tail), 't')) << label;
      }
    }
  }
}

TEST(ZXmlItemZBX, AttributeNamesAreLatin1ItemNamesUTF8) {
  ZXmlItem item(Z16(u"\u00E9"));
  item.SetAttribute(Z16(u"n\u00E9"), ZVariant(1));
  const std::string bytes = Save(item, ZDocForm::ZBX);
  // The item name é goes as its two UTF-8 bytes and the attribute name né as one byte per
  // character, then tag '1' with the value 1. "\0" and "1" are split into two literals so the
  // digit is not read as part of an octal escape.
  EXPECT_EQ(bytes, Magic + "X\xC3\xA9\0An\xE9\0" "1\x01~"s);
  ZXmlItem back;
  LoadBytes(back, bytes);
  EXPECT_EQ(U16(back.Name), u"\u00E9");
  EXPECT_EQ(U16(back.GetAttributes().GetFirst()->Name.GetString()), u"n\u00E9");

  // A name beyond U+00FF cannot be held in one byte a character.
  ZXmlItem wide("r");
  wide.SetAttribute(Z16(u"\u20AC"), ZVariant(1));
  // U+20AC has no one-byte form, so the save throws instead of writing a changed name.
  EXPECT_THROW(Save(wide, ZDocForm::ZBX), ZException);
}

TEST(ZXmlItemZBX, BuffersKeepTheirCompressedFlagAndBytes) {
  // 'z' marks a compressed buffer with a 4-byte length. The bytes 01 02 03 are kept as they stand,
  // not inflated, so the save returns the same document.
  const std::string doc = "Xr\0Vz\x03\0\0\0\x01\x02\x03~"s;
  const ZXmlItem item = LoadZBXBytes(doc);
  EXPECT_EQ(item.Value.GetKind(), ZVariant::KindBuffer);
  EXPECT_TRUE(item.Value.IsCompressed());
  EXPECT_EQ(Save(item, ZDocForm::ZBX), Magic + doc);

  // 'B' and 'Z' carry an 8-byte length. When saved, two bytes fit the 4-byte 'b' form.
  const ZXmlItem wide = LoadZBXBytes("Xr\0VB\x02\0\0\0\0\0\0\0\xAA\xBB~"s);
  EXPECT_FALSE(wide.Value.IsCompressed());
  EXPECT_EQ(ValueBytes(wide.Value), "Vb\x02\0\0\0\xAA\xBB"s);  // narrows again
  EXPECT_TRUE(LoadZBXBytes("Xr\0VZ\x01\0\0\0\0\0\0\0\x07~"s).Value.IsCompressed());
}

// Counts what is written and keeps nothing.
class CountingStream : public ZStream {
public:
  // Only the total matters, so each write just adds its count, and outputs of hundreds of MiB are
  // measured without being held; Seek does nothing.
  void Write(const void*, int64 count) override { Count += count; }
  void Seek(int64, SeekOrigin) override {}
  int64 Count = 0;
};

// zlib data of prefix and count bytes repeating the 64 KiB piece (zeros by
// default), made in pieces.
std::string DeflatedZeros(int64 count, const std::string& prefix = "", std::string zeros = std::string(1 << 16, '\0')) {
  // Level 9 with zlib's default window. deflateEnd at the end frees zlib's state.
  z_stream z{};
  deflateInit(&z, 9);
  std::string out;
  char chunk[1 << 16];
  // deflate does not write through next_in, so the cast only meets its pointer type. The prefix is
  // fed with Z_NO_FLUSH until zlib has taken all of it, draining up to 64 KiB of output per call.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(prefix.data()));
  z.avail_in = uInt(prefix.size());
  while (z.avail_in > 0) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    deflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  }
  int flush = Z_NO_FLUSH;
  do {
    // Each round feeds at most one copy of the piece, and the round that brings count to zero uses
    // Z_FINISH. With count 65537 and the default piece, the first round feeds 65536 bytes and the
    // second feeds 1 byte with Z_FINISH. A count of zero still makes one Z_FINISH round, giving
    // only the prefix.
    const int64 piece = std::min<int64>(count, int64(zeros.size()));
    count -= piece;
    flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = uInt(piece);
    // A chunk that came back full means zlib may hold more output, so the loop drains again. A
    // partly filled chunk means this input is taken and, under Z_FINISH, the stream is complete.
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      deflate(&z, flush);
      out.append(chunk, sizeof chunk - z.avail_out);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  return out;
}

TEST(ZXmlItemZBX, InflatedValuesAreBounded) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  constexpr int64 Limit = int64(256) << 20;
  for (int64 size : {Limit, Limit + 1}) {
    const std::string packed = DeflatedZeros(size);
    const uint32 n = uint32(packed.size());
    const ZXmlItem item = LoadZBXBytes("Xr\0Vz"s + std::string(reinterpret_cast<const char*>(&n), 4) + packed + "~");
    CountingStream out;
    if (size == Limit) {
      item.GetValue(out, 1);
      EXPECT_EQ(out.Count, Limit);
    } else {
      EXPECT_EQ(CatchZ([&] { item.GetValue(out, 1); }).Message, "The value is too large.");
    }
  }
}

TEST(ZXmlItemZBX, InflatedDocumentsAreBounded) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  // A compressed document that inflates past 256 MiB is refused.
  ZXmlItem item;
  ZMemoryStream stream;
  Fill(stream, DeflatedZeros((int64(256) << 20) + 1, Magic + "Xr\0"s));
  EXPECT_EQ(CatchZ([&] { item.LoadZBXCompressed(stream); }).Message, "The document is too large.");
}

// Sets one of the limits of the loads within one scope.
template <int64 (*Set)(int64)>
class ZLimitScope {
public:
  // Set returns the limit it replaced, and the destructor puts that back, so the lowered limit
  // ends with the scope.
  explicit ZLimitScope(int64 bytes) : Saved(Set(bytes)) {}
  ~ZLimitScope() { Set(Saved); }

private:
  int64 Saved;
};
using ZInflatedLimitScope = ZLimitScope<&ZPrivate::ZLoadBudget::SetInflatedLimitForTesting>;
using ZLoadBudgetScope = ZLimitScope<&ZPrivate::ZLoadBudget::SetLimitForTesting>;

TEST(ZXmlItemZBX, InflatedTextDocumentsAreBounded) {
  // Lines of spaces after an open element: only the inflated size stops
  // them. A document of exactly the limit loads.
  ZInflatedLimitScope limit(4 << 20);
  // Each 64 KiB piece is spaces ending in a newline. Nothing stops on structure, so only the
  // inflated-size limit can end the load.
  std::string lines(1 << 16, ' ');
  lines.back() = '\n';
  const std::string prefix = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n";
  for (int64 extra : {0, 1}) {
    ZMemoryStream stream;
    // The zero count is 4 MiB (4194304 bytes) minus the prefix length, plus extra. The inflated
    // text is therefore exactly 4 MiB when extra is 0 and one byte more when it is 1.
    Fill(stream, DeflatedZeros((int64(4) << 20) + extra - int64(prefix.size()), prefix, lines));
    ZXmlItem item;
    if (extra == 0) {
      item.Load(stream);
      EXPECT_EQ(Narrow(item.Name), "r");
    } else {
      EXPECT_EQ(CatchZ([&] { item.Load(stream); }).Message, "The document is too large.");
    }
  }
}

// Every form of a document counts what its load builds (items, attributes,
// names and values) against one budget per load.
TEST(ZXmlItemZBX, EachLoadBuildsWithinItsBudget) {
  ZXmlItem many("r");
  // 2000 empty children, every tenth with an attribute, so this tree's cost lies in its item
  // count.
  for (int i = 0; i < 2000; ++i) {
    auto* b = new ZXmlItem("b");
    if (i % 10 == 0) b->SetAttribute("a", ZVariant(i));
    many.AddChild(b);
  }
  ZXmlItem wide("r");
  // The cost of this tree lies in one 50000-character attribute value; the next two trees put it
  // in a 50000-character text value and in a 100000-byte buffer.
  wide.SetAttribute("a", ZVariant(ZStringT<60>(std::string(50000, 'x').c_str())));
  ZXmlItem valued("r");
  valued.Value = ZVariant(ZStringT<60>(std::string(50000, 'x').c_str()));
  ZXmlItem buffer("r");
  const std::string bytes(100000, 'y');
  buffer.SetValue(bytes.data(), int64(bytes.size()), 0);
  const struct {
    const char* Name;
    const ZXmlItem* Tree;
  } trees[] = {{"many items", &many}, {"long attribute", &wide}, {"long text", &valued}, {"buffer", &buffer}};
  for (const auto& tree : trees) {
    for (ZDocForm form : AllForms) {
      SCOPED_TRACE(std::string(tree.Name) + " " + FormName(form));
      const std::string saved = Save(*tree.Tree, form);
      {
        // Each tree in every form must load within 1 MiB and stop within 64 KiB. Only counting
        // what the load builds, not only the input bytes, can make both hold for the compressed
        // forms.
        ZLoadBudgetScope budget(1 << 20);
        ZXmlItem back;
        LoadBytes(back, saved);
        // The third argument is true only for the binary forms.
        ExpectSameTree(*tree.Tree, back, !IsTextForm(form));
      }
      ZLoadBudgetScope budget(64 << 10);
      ZXmlItem back;
      EXPECT_EQ(CatchZ([&] { LoadBytes(back, saved); }).Message, "The document is too large.");
    }
  }
}

// A load charges each item its size and its name's units, each attribute
// its size, its name's units and what its value holds: the exact charge of
// a document loads it and one byte less refuses it, whether its objects are
// read on the fast road or near the document's end.
TEST(ZXmlItemZBX, BudgetChargesEachObjectExactly) {
  ZXmlItem tree("Root");
  for (int i = 0; i < 60; ++i) {
    // A UTF-8 name has more bytes than units: the units are charged.
    auto* item = new ZXmlItem(i % 3 == 0 ? Z16(u"Gr\u00FC\u00DFe") : ZStringT<60>(i % 3 == 1 ? "Parameter" : "P"));
    tree.AddChild(item);
    item->SetAttribute("ID", ZVariant(ZStringT<60>(("Cutoff" + std::to_string(i)).c_str())));
    item->SetAttribute("Value", ZVariant(0.25 * i));
    item->SetAttribute(ZStringAndHashT<24>(ZStringT<60>(i % 2 ? "Unit" : "U")), ZVariant(i % 4 ? "Hz" : ""));
    if (i % 5 == 0) item->Value = ZVariant(i);
  }
  int64 charge = 0;
  ZPrivate::ZWalkXmlTree(
      tree,
      [&](const ZXmlItem& item, int) {
        charge += int64(sizeof(ZXmlItem)) + 2 * item.Name.GetLength() + item.Value.GetHeldBytes();
        for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
          charge += int64(sizeof(ZAttribute)) + 2 * a->Name.GetString().GetLength() + a->Value.GetHeldBytes();
      },
      [](const ZXmlItem&, int) {});
  const std::string saved = Save(tree, ZDocForm::ZBX);
  {
    ZLoadBudgetScope budget(charge);
    ZXmlItem back;
    LoadBytes(back, saved);
    ExpectSameTree(tree, back, true);
  }
  ZLoadBudgetScope budget(charge - 1);
  ZXmlItem back;
  EXPECT_EQ(CatchZ([&] { LoadBytes(back, saved); }).Message, "The document is too large.");
}

// The budget grows with the stored document from its least to its most;
// a limit set for a test holds whatever the size, and an inner load (of
// inflated data) keeps the outer load's stored size.
TEST(ZXmlItemZBX, LoadBudgetScalesWithTheStoredDocument) {
  using B = ZPrivate::ZLoadBudget;
  constexpr int64 MiB = int64(1) << 20;
  const struct {
    int64 Input, Budget;
  } cases[] = {{-1, 256 * MiB},       {0, 256 * MiB},          {1000, 256 * MiB},
               {16 * MiB, 256 * MiB}, {21200000, 339200000},    {100 * MiB, 1600 * MiB},
               {128 * MiB, 2048 * MiB}, {128 * MiB + 1, 2048 * MiB}, {int64(1) << 40, 2048 * MiB}};
  for (const auto& c : cases) EXPECT_EQ(B::ForInput(c.Input), c.Budget) << c.Input;
  EXPECT_GE(B::MaxInputBytes, 100 * MiB);
  {
    ZLoadBudgetScope lowered(64 << 10);
    EXPECT_EQ(B::ForInput(100 * MiB), 64 << 10);
  }
  EXPECT_EQ(B::ForInput(100 * MiB), 1600 * MiB);
}

// A library whose tree is larger than the least budget (32 MB of text,
// 336,000 items, 2.4 million attributes) loads; the least budget alone
// refuses it.
TEST(ZXmlItemZBX, LargeLibraryLoadsWithinItsScaledBudget) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Library>\n";
  text.reserve(33 << 20);
  for (int p = 0; p < 3200; ++p) {
    text += "<Preset Name=\"Preset " + std::to_string(p) + "\" Author=\"Vandrell\" Category=\"Pads\">\n";
    for (int i = 0; i < 104; ++i)
      text += "  <Parameter ID=\"Parameter " + std::to_string(i) + "\" Value=\"0." + std::to_string(100000 + p * 7 + i) +
              "\" Min=\"0\" Max=\"1\" Step=\"0\" Flag=\"1\" Unit=\"dB full scale\"/>\n";
    text += "</Preset>\n";
  }
  text += "</Library>\n";
  ASSERT_GT(text.size(), size_t(20) << 20);
  ZMemoryStream stream;
  Fill(stream, text);
  text = std::string();
  {
    // The least budget alone does not hold it.
    ZLoadBudgetScope fixed(ZPrivate::ZLoadBudget::DefaultBytes - 1);
    ZXmlItem refused;
    EXPECT_EQ(CatchZ([&] { refused.Load(stream); }).Message, "The document is too large.");
  }
  stream.Seek(0, ZStream::Begin);
  ZXmlItem library;
  library.Load(stream);
  EXPECT_EQ(library.GetSubItemCountRecursive(ZStringT<60>("Preset")), 3200);
  EXPECT_EQ(library.GetSubItemCountRecursive(ZStringT<60>("Parameter")), 3200 * 104);
}

// Small compressed documents of many empty items (one line, or a line per
// item): each load builds its tree or stops once the budget is crossed.
TEST(ZXmlItemZBX, CompressedBombsStopAtTheBudget) {
  // A 4 MiB budget against 16 MiB of inflated repeated empty items.
  ZLoadBudgetScope budget(4 << 20);
  const std::string xmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>";
  std::string item, itemLine;
  // "<b/>" is 4 bytes, so one-line pieces are 16384 bytes and line pieces are 20480 bytes. 16 MiB
  // is 1024 whole one-line pieces but not a whole number of line pieces, so the last copy is cut.
  // The budget must stop the load before that cut end is reached.
  for (int i = 0; i < 4096; ++i) item += "<b/>", itemLine += "<b/>\n";
  const struct {
    const char* Name;
    std::string Prefix, Piece;
  } bombs[] = {
      {"text, one line", xmlHead, item},
      {"text, a line per item", xmlHead + "\n", itemLine},
      {"ZBX", Magic + "Xr\0"s, [] {
         std::string piece;
         // Each piece is 16384 empty children "Xb\0" closed by "/", 4 bytes each, so 65536 bytes,
         // the size of the default zeros piece.
         for (int i = 0; i < 16384; ++i) piece += "Xb\0/"s;
         return piece;
       }()},
  };
  for (const auto& bomb : bombs) {
    SCOPED_TRACE(bomb.Name);
    ZMemoryStream stream;
    Fill(stream, DeflatedZeros(int64(16) << 20, bomb.Prefix, bomb.Piece));
    ZXmlItem item;
    EXPECT_EQ(CatchZ([&] { item.Load(stream); }).Message, "The document is too large.");
  }
}

TEST(ZXmlItemZBX, ResourceLibraryDefinitionGoldenBytes) {
  const std::string golden = Magic +
                             "Xresources\0Xresources\0Xresource\0Aid\0szstyle\0Aoffset\0001\0Asize\0002\x01\x7B//~"s;
  // offset 0 is int8 ('1', 00), and size 0x7B01 = 31489 needs int16 ('2', 01 7B little-endian).
  // The whole comes to 70 bytes.
  ASSERT_EQ(golden.size(), 70u);
  ZXmlItem root("resources");
  ZXmlItem& resource = root.GetSubItem("resources").GetSubItem("resource");
  resource.SetAttribute("id", ZVariant("zstyle"));
  resource.SetAttribute("offset", ZVariant(0));
  resource.SetAttribute("size", ZVariant(0x7B01));
  EXPECT_EQ(Save(root, ZDocForm::ZBX), golden);

  ZXmlItem back;
  LoadBytes(back, golden);
  ExpectSameTree(root, back, false);
  EXPECT_EQ(back.GetSubItem("resources").GetSubItem("resource").GetExistingAttribute("size").GetInt32(), 0x7B01);
}

TEST(ZXmlItemZBX, DuplicateAttributesLoadInOrder) {
  // Both attributes are named a and load as two entries in document order.
  const ZXmlItem item = LoadZBXBytes("Xr\0Aa\0001\x01" "Aa\0001\x02~"s);
  ASSERT_EQ(item.GetAttributes().GetCount(), 2);
  EXPECT_EQ(item.GetAttributes().GetLast()->Value.GetInt32(), 2);
  ASSERT_TRUE(item.HasAttribute("a"));
  // Lookup by name and GetAttribute() both give the first one, value 1.
  EXPECT_EQ(item.GetAttribute().GetInt32(), 1);
}

// Names and texts of every length from empty to past two words, many
// sharing their first eight or fifteen bytes, read back exactly wherever
// they lie: deep in the document and in its last bytes.
TEST(ZXmlItemZBX, NamesAndTextsOfEveryLengthReadBack) {
  const std::string stem = "Parameter_Cutoff_Frequency";
  for (const bool last : {false, true}) {
    std::string body = "Xr\0"s;
    std::vector<std::string> names;
    for (size_t n = 0; n <= stem.size(); ++n) {
      for (const char tail : {'a', 'b'}) {
        const std::string name = n == 0 ? std::string() : stem.substr(0, n - 1) + tail;
        names.push_back(name);
        body += "A" + name + '\0' + "s" + name + '\0';
        body += "X" + name + '\0' + "/";
      }
    }
    // In the last case, each name comes again as the document's final
    // item, so it is read in the document's last bytes.
    body += last ? "X" + names.back() + '\0' + "/~" : "~"s;
    const ZXmlItem item = LoadZBXBytes(body);
    ASSERT_EQ(item.GetAttributes().GetCount(), int(names.size()));
    const ZAttribute* attribute = item.GetAttributes().GetFirst();
    const ZXmlItem* child = item.GetChildren().GetFirst();
    for (const std::string& name : names) {
      ASSERT_TRUE(attribute && child);
      EXPECT_EQ(Narrow(attribute->Name.GetString()), name);
      EXPECT_EQ(Narrow(attribute->Value.GetString()), name);
      EXPECT_EQ(Narrow(child->Name), name);
      attribute = attribute->GetNext();
      child = child->GetNext();
    }
    if (last) {
      ASSERT_TRUE(child);
      EXPECT_EQ(Narrow(child->Name), names.back());
    }
  }
}

// Names met again and again in changing orders, many of them the start of
// another (at the word lengths 7, 8, 15 and 16 too), read back as written:
// the name expected after the last one must match with its terminator.
TEST(ZXmlItemZBX, RepeatedNamesInChangingOrdersReadBack) {
  std::vector<std::string> names = {"", "a", "ab", "abc", "abcdefg", "abcdefgh", "abcdefghi",
                                    "abcdefghijklmn", "abcdefghijklmno", "abcdefghijklmnop"};
  std::string body = "Xr\0"s;
  std::vector<std::vector<std::string>> orders;
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    // Each order is kept for a few items, then shuffled or cut.
    if (round % 3 == 0) std::shuffle(names.begin(), names.end(), random);
    std::vector<std::string> order(names.begin(), names.begin() + (round % 5 == 4 ? 4 : names.size()));
    body += "X" + order.front() + '\0';
    for (const std::string& name : order) body += "A" + name + '\0' + "s" + name + '\0';
    body += "/";
    orders.push_back(order);
  }
  body += "~";
  const ZXmlItem item = LoadZBXBytes(body);
  ASSERT_EQ(item.GetChildren().GetCount(), int(orders.size()));
  const ZXmlItem* child = item.GetChildren().GetFirst();
  for (const std::vector<std::string>& order : orders) {
    EXPECT_EQ(Narrow(child->Name), order.front());
    std::vector<std::string> read;
    for (const ZAttribute* a = child->GetAttributes().GetFirst(); a; a = a->GetNext()) {
      EXPECT_EQ(Narrow(a->Value.GetString()), Narrow(a->Name.GetString()));
      read.push_back(Narrow(a->Name.GetString()));
    }
    EXPECT_EQ(read, order);
    child = child->GetNext();
  }
}

// Items of one name whose attributes change from item to item: the same
// names in order, in other orders, fewer and more of them than the reader
// expects from their places, each with texts of changing lengths, read
// back as written.
TEST(ZXmlItemZBX, ItemsOfOneNameWithChangingAttributesReadBack) {
  const std::vector<std::string> names = {"a", "b", "cd", "efgh", "ijklmnop", "q", "rs", "tuv", "w", "xyz", "z0"};
  std::mt19937 random(11);
  std::string body = "Xr\0"s;
  std::vector<std::vector<std::pair<std::string, std::string>>> items;
  for (int round = 0; round < 80; ++round) {
    std::vector<std::string> order = names;
    if (round % 4 == 3) std::shuffle(order.begin(), order.end(), random);
    // Each length kept for a few items in a row, then another.
    order.resize(1 + size_t(round / 3) % names.size());
    std::vector<std::pair<std::string, std::string>> attributes;
    body += "Xp\0"s;
    for (const std::string& name : order) {
      const std::string text(size_t(random() % 12), char('a' + random() % 26));
      body += "A" + name + '\0' + "s" + text + '\0';
      attributes.emplace_back(name, text);
    }
    body += "/";
    items.push_back(attributes);
  }
  body += "~";
  const ZXmlItem item = LoadZBXBytes(body);
  ASSERT_EQ(item.GetChildren().GetCount(), int(items.size()));
  const ZXmlItem* child = item.GetChildren().GetFirst();
  for (const auto& attributes : items) {
    std::vector<std::pair<std::string, std::string>> read;
    for (const ZAttribute* a = child->GetAttributes().GetFirst(); a; a = a->GetNext())
      read.emplace_back(Narrow(a->Name.GetString()), Narrow(a->Value.GetString()));
    EXPECT_EQ(read, attributes);
    EXPECT_EQ(child->GetAttributes().GetCount(), int(attributes.size()));
    child = child->GetNext();
  }
}

// A name or text cut off by the end of the document, however near it
// starts, is refused.
TEST(ZXmlItemZBX, NamesAndTextsCutShortAreRefused) {
  for (const std::string& body : {"Xr\0Aname"s, "Xr\0Aa\0shello"s, "Xabcdefghijklmnopq"s, "Xr\0Xa"s}) {
    ZXmlItem item;
    ZMemoryStream stream;
    Fill(stream, Magic + body);
    EXPECT_THROW(item.LoadZBX(stream), ZException) << body;
  }
}

TEST(ZXmlItemZBX, DamagedDocumentsRaiseTheirMessages) {
  const struct {
    std::string body;
    std::string message;
  } cases[] = {
      {"Xr\0/~"s, "Incorrect ZBX ending."},
      {"Xr\0Xc\0~"s, "Unexpected ZBX end."},
      {"~"s, "Unexpected ZBX end."},
      {"/"s, "Incorrect ZBX ending."},
      {"Aa\0001\x01~"s, "Incorrect ZBX command identifier."},
      {"V1\x01~"s, "Incorrect ZBX command identifier."},
      {"Xr\0Q~"s, "Incorrect ZBX command identifier."},
      {"Xr\0V!~"s, "Unknown variant type."},
      {"Xr\0Vq~"s, "Unknown variant type."},
      {"Xr\0Vu\x10\0\0\0abc~"s, "Data range not available."},
      {"Xr\0Vu\xFF\xFF\xFF\xFF~"s, "Data range not available."},
      {"Xr\0Vb\xFF\xFF\xFF\x7F~"s, "Data range not available."},
      {"Xr\0Vb\x00\x00\x00\x80~"s, "Data range not available."},
      {"Xr\0VB\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F~"s, "Data range not available."},
      {"Xr\0Vz\x05\0\0\0ab"s, "Data range not available."},
      {"Xr\0Vd\0\0"s, "Data range not available."},
      {"Xr\0V4"s, "Data range not available."},
      {"Xr\0V"s, "Data range not available."},
      {"Xr\0"s, "Data range not available."},
      {""s, "Data range not available."},
      {"Xr\0Vsabc"s, "Not a terminated string for GetStringLength."},
      {"Xabc"s, "Not a terminated string for GetStringLength."},
      {"Xr\0Aname"s, "Not a terminated string for GetStringLength."},
      {"Xr\0Xabcdefghijklmnopqrstuvwxyz"s, "Not a terminated string for GetStringLength."},
      {"Xr\0Aa\0sabcdefghijklmnopqrstuvwxyz"s, "Not a terminated string for GetStringLength."},
      {"X"s, "Invalid buffer GetStringLength call."},
      {"Xr\0A"s, "Invalid buffer GetStringLength call."},
      {"Xr\0X"s, "Invalid buffer GetStringLength call."},
      {"Xr\0Vs"s, "Invalid buffer GetStringLength call."},
  };
  for (const auto& c : cases) {
    ZXmlItem item;
    ZMemoryStream stream;
    Fill(stream, Magic + c.body);
    EXPECT_EQ(CatchZ([&] { item.LoadZBX(stream); }).Message, c.message) << c.body;
  }
  for (const std::string& bytes : {""s, "\0ZB"s, "ZBX\0"s, "<?xml"s}) {
    ZXmlItem item;
    ZMemoryStream stream;
    Fill(stream, bytes);
    EXPECT_EQ(CatchZ([&] { item.LoadZBX(stream); }).Message, "Not an ZBX file.");
  }
}

TEST(ZXmlItemZBX, LoadingIntoASubItemNeverClimbsAboveIt) {
  ZXmlItem outer("outer");
  ZXmlItem& inner = outer.GetSubItem("inner");
  outer.GetSubItem("sibling");
  ZMemoryStream stream;
  // The '/' right after r would close the loaded root and climb to inner's parent. The load
  // throws, outer keeps its two children, and the sibling, its last child, gains nothing from the
  // 'X' that follows.
  Fill(stream, Magic + "Xr\0/Xx\0~"s);
  EXPECT_EQ(CatchZ([&] { inner.LoadZBX(stream); }).Message, "Incorrect ZBX ending.");
  EXPECT_EQ(outer.GetChildren().GetCount(), 2);
  EXPECT_EQ(outer.GetChildren().GetLast()->GetChildren().GetCount(), 0);

  ZMemoryStream good;
  Fill(good, Magic + "Xr\0Xc\0/~"s);
  // A good load renames inner and replaces its content but leaves it attached to outer.
  inner.LoadZBX(good);
  EXPECT_EQ(Narrow(inner.Name), "r");
  EXPECT_EQ(inner.GetParent(), &outer);
  EXPECT_EQ(inner.GetChildren().GetCount(), 1);
}

TEST(ZXmlItemZBX, EveryFormRoundTripsThroughTheLoader) {
  ZXmlItem original;
  FillSampleTree(original);
  for (ZDocForm form : AllForms) {
    SCOPED_TRACE(FormName(form));
    const std::string bytes = Save(original, form);
    // back starts with a name and an attribute, so the load must replace its content, not merge
    // into it.
    ZXmlItem back("stale");
    back.SetAttribute("old", ZVariant(1));
    LoadBytes(back, bytes);
    ExpectSameTree(original, back, !IsTextForm(form));
    // Text forms read values back as text (see the DisableZBX test), so the full comparison runs
    // only for the binary forms.
    if (!IsTextForm(form)) {
      EXPECT_EQ(original.CompareTheEntireXML(back), 0);
    }
  }
}

TEST(ZXmlItemZBX, BuffersStoredAsTextDecodeBackToTheirBytes) {
  ZXmlItem original;
  FillSampleTree(original);
  for (ZDocForm form : {ZDocForm::XML, ZDocForm::XMLCompressed}) {
    ZXmlItem back;
    LoadBytes(back, Save(original, form));
    for (const char* name : {"Data", "Packed"}) {
      ZMemoryStream a, b;
      // Text forms write buffers as text. GetValue with 1 must write the same bytes for the
      // original and the reloaded tree.
      original.GetSubItem(name).GetValue(a, 1);
      back.GetSubItem(name).GetValue(b, 1);
      EXPECT_EQ(Contents(a), Contents(b)) << name;
    }
  }
}

TEST(ZXmlItemZBX, FormsAndHeaders) {
  ZXmlItem item("a");
  const std::string compressed = Save(item, ZDocForm::ZBXCompressed);
  // 0x78 0xDA is the zlib header for the best compression level, so ZBXCompressed is a zlib stream
  // of the document.
  EXPECT_EQ(compressed.substr(0, 2), "\x78\xDA");
  const std::string line = Save(item, ZDocForm::Base64);
  EXPECT_EQ(line[0], '$');
  EXPECT_EQ(line.find('\n'), std::string::npos);

  // The "$" line is the base-64 of the compressed form.
  ZMemoryStream decoded;
  decoded.WriteBinarizedBASE64String(ZStringT<60>(line.c_str()), true);
  EXPECT_EQ(Contents(decoded), compressed);
}

TEST(ZXmlItemZBX, LoaderFallsBackThroughEveryForm) {
  ZXmlItem item("a");
  item.SetAttribute("k", ZVariant(7));

  // Plain ZBX through the fallback of the compressed reader.
  ZMemoryStream plain;
  Fill(plain, Save(item, ZDocForm::ZBX));
  ZXmlItem z;
  // LoadZBXCompressed also accepts an uncompressed ZBX document.
  z.LoadZBXCompressed(plain);
  EXPECT_EQ(z.GetExistingAttribute("k").GetInt32(), 7);

  // Plain text XML, after other data in the stream.
  ZMemoryStream text;
  Fill(text, "skip" + Save(item, ZDocForm::XML));
  // Starting four bytes in checks that detection reads from the current position, not from the
  // start.
  text.Seek(4, ZStream::Begin);
  ZXmlItem x;
  x.Load(text);
  EXPECT_EQ(Narrow(x.Name), "a");
  EXPECT_EQ(Narrow(x.GetExistingAttribute("k").GetString()), "7");

  // "$" and the base-64 of a compressed document, with a line end after it.
  ZXmlItem b;
  // The line end and the text after the line do not disturb the load. The attribute keeps KindInt8
  // because the line carried ZBX.
  LoadBytes(b, Save(item, ZDocForm::Base64) + "\r\nrest");
  EXPECT_EQ(b.GetExistingAttribute("k").GetKind(), ZVariant::KindInt8);

  // "$" and the base-64 of plain text XML.
  ZMemoryStream xml;
  Fill(xml, Save(item, ZDocForm::XML));
  ZXmlItem c;
  // GetBASE64String of plain XML bytes gives a line the loader also accepts.
  LoadBytes(c, Narrow(xml.GetBASE64String(true, true)));
  EXPECT_EQ(Narrow(c.Name), "a");
}

TEST(ZXmlItemZBX, LoaderRefusesBytesOfNoForm) {
  // Never an empty document in place of the user's data.
  for (const std::string& bytes : {"just words"s, "\x01\x02\x03"s, "x"s}) {
    ZXmlItem item("keep");
    // Bytes that match no form throw a read-write error and leave the item as it was, not emptied.
    EXPECT_EQ(CatchZ([&] { LoadBytes(item, bytes); }),
              (ZCaught{"Invalid file contents.", ZException::CodeReadWrite}))
        << bytes;
  }
  ZXmlItem item("keep");
  EXPECT_EQ(CatchZ([&] { LoadBytes(item, ""); }),
            (ZCaught{"Could not read the required data from stream.", ZException::CodeReadWrite}));
  // A lone '$' has no line to decode.
  EXPECT_EQ(CatchZ([&] { LoadBytes(item, "$"); }).Message, "Could not load a line from stream.");
  // Each form's own error where the bytes open like it.
  EXPECT_EQ(CatchZ([&] { LoadBytes(item, Magic + "Xr\0/~"s); }).Message, "Incorrect ZBX ending.");
  // Leading spaces before '<' still lead to the text reader, whose own message follows the general
  // one.
  EXPECT_EQ(CatchZ([&] { LoadBytes(item, "  <a></b>"); }).Message, "Invalid file contents. Invalid closing element name.");
}

TEST(ZXmlItemZBX, LoaderRefusesDamagedCompressedDocuments) {
  ZXmlItem original;
  FillSampleTree(original);
  for (ZDocForm form : {ZDocForm::ZBXCompressed, ZDocForm::XMLCompressed}) {
    SCOPED_TRACE(FormName(form));
    const std::string valid = Save(original, form);
    // Cut short anywhere past the zlib header, or damaged in the middle.
    for (size_t size : {size_t(2), size_t(10), valid.size() / 2, valid.size() - 5}) {
      ZXmlItem item;
      EXPECT_THROW(LoadBytes(item, valid.substr(0, size)), ZException) << size;
    }
    std::string damaged = valid;
    // XOR with 0x5A over 16 bytes starting just past the middle changes the deflate data itself.
    for (size_t k = 8; k < 24; ++k) damaged[damaged.size() / 2 + k] ^= char(0x5A);
    ZXmlItem item;
    EXPECT_THROW(LoadBytes(item, damaged), ZException);
  }
}

TEST(ZXmlItemZBX, DisableZBXWritesTextXML) {
  ZXmlItem item("a");
  item.SetAttribute("k", ZVariant(7));
  std::string compressed, plain, line;
  {
    // Inside the scope, ZBX saves become XML saves of the matching compression, and even the
    // Base64 line then reads back as text.
    ZDisableZBXScope scope(1);
    compressed = Save(item, ZDocForm::ZBXCompressed);
    plain = Save(item, ZDocForm::ZBX);
    line = Save(item, ZDocForm::Base64);
  }
  EXPECT_EQ(plain, Save(item, ZDocForm::XML));
  EXPECT_EQ(compressed, Save(item, ZDocForm::XMLCompressed));
  for (const std::string& bytes : {compressed, plain, line}) {
    ZXmlItem back;
    LoadBytes(back, bytes);
    EXPECT_EQ(Narrow(back.Name), "a");
    // The values came back from text, so the kind is string while GetInt32 still parses 7.
    EXPECT_EQ(back.GetExistingAttribute("k").GetKind(), ZVariant::KindString);
    EXPECT_EQ(back.GetExistingAttribute("k").GetInt32(), 7);
  }
}

// A chain of items, depth items deep (the root counting as one).
std::string ChainBody(int depth) {
  std::string body;
  for (int i = 0; i < depth; ++i) body += "Xd\0"s;
  // depth 'X' commands, depth - 1 '/' closing all but the root, and '~' for the root; ChainBody(3)
  // is "Xd\0Xd\0Xd\0//~". depth must be at least one.
  return body + std::string(depth - 1, '/') + "~";
}

int ChainDepth(const ZXmlItem& root) {
  int depth = 1;
  // Follows only first children, which is all a chain has.
  for (const ZXmlItem* p = &root; p->GetChildren().GetFirst(); p = p->GetChildren().GetFirst()) ++depth;
  return depth;
}

TEST(ZXmlItemZBX, NestingIsBoundedInEveryForm) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  // 256 levels below the root read back in every form.
  ZXmlItem deepest = LoadZBXBytes(ChainBody(257));
  for (ZDocForm form : AllForms) {
    ZXmlItem back;
    LoadBytes(back, Save(deepest, form));
    EXPECT_EQ(ChainDepth(back), 257) << FormName(form);
  }
  EXPECT_EQ(CatchZ([&] { LoadZBXBytes(ChainBody(258)); }).Message, "Document is nested too deeply.");

  // Very deep trees are written without recursion, and refused by each reader.
  ZXmlItem deep("d");
  ZXmlItem* p = &deep;
  for (int i = 1; i < 100000; ++i) p = &p->GetSubItem("d");
  for (ZDocForm form : AllForms) {
    ZXmlItem back;
    EXPECT_EQ(CatchZ([&] { LoadBytes(back, Save(deep, form)); }).Message, "Document is nested too deeply.")
        << FormName(form);
  }
}

TEST(ZXmlItemZBX, FileSaveAndLoad) {
  const std::string path = ::testing::TempDir() + "zbx_file_test.zbx";
  ZXmlItem original;
  FillSampleTree(original);
  for (char compress : {0, 1}) {
    // The same path is written again each round.
    original.SaveZBX(ZStringT<60>(path.c_str()), compress);
    ZXmlItem back;
    back.Load(ZStringT<60>(path.c_str()));
    ExpectSameTree(original, back, true);
  }
  original.SaveXML(ZStringT<60>(path.c_str()), 0);
  ZXmlItem back;
  back.Load(ZStringT<60>(path.c_str()));
  ExpectSameTree(original, back, false);
  std::remove(path.c_str());
}

// Saving to a path replaces the file whole or not at all, leaving no
// temporary behind.
TEST(ZXmlItemZBX, FileSavesNeverLeaveAPartialFile) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / "zbx_replace_test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "doc.zbx").string();
  const ZStringT<60> zpath(path.c_str());
  ZXmlItem original;
  FillSampleTree(original);
  using Save = void (*)(const ZXmlItem&, const ZStringT<60>&, char);
  const Save saves[] = {
      [](const ZXmlItem& i, const ZStringT<60>& p, char c) { i.SaveZBX(p, c); },
      [](const ZXmlItem& i, const ZStringT<60>& p, char c) { i.SaveXML(p, c); },
  };
  ZXmlItem bad("r");
  // An item with an empty name makes each save throw. The unchanged file size shows the earlier
  // file was not replaced.
  bad.GetSubItem("a").Name = ZStringT<60>();
  for (Save save : saves) {
    for (char compress : {0, 1}) {
      save(original, zpath, compress);
      ZXmlItem back;
      back.Load(zpath);
      ExpectSameTree(original, back, false);
      const auto size = fs::file_size(path);
      EXPECT_THROW(save(bad, zpath, compress), ZException);
      EXPECT_EQ(fs::file_size(path), size);
    }
  }
  // A folder in the way: the save fails and the folder stays as it was.
  const std::string blocked = (folder / "blocked").string();
  // A folder with content at the target path makes every save fail.
  fs::create_directories(fs::path(blocked) / "inside");
  for (Save save : saves) EXPECT_THROW(save(original, ZStringT<60>(blocked.c_str()), 0), ZException);
  EXPECT_TRUE(fs::is_directory(fs::path(blocked) / "inside"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Only the blocked folder and doc.zbx remain, so no temporary file is left in the folder.
  EXPECT_EQ(names, (std::vector<std::string>{"blocked", "doc.zbx"}));
  fs::remove_all(folder);
}

// A save removes the temporaries that killed saves of the same file left
// behind, and only those: a live process may still be saving.
TEST(ZXmlItemZBX, SavesRemoveLeftoverTemporaries) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / "zbx_leftover_test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Temporaries are named after the target, then ".pid-n.tmp". Names carrying this process's or
  // its parent's id must stay, while those with 2147483646 and 2147483645 must be removed. Names
  // off the pattern stay, such as a trailing x, no "-n", a leading x, an id longer than the int
  // range, or another base name.
  const std::string self = std::to_string(::getpid()), parent = std::to_string(::getppid());
  const struct {
    std::string Name;
    bool Stays;
  } files[] = {
      {"doc.zbx.2147483646-0.tmp", false},
      {"doc.zbx.2147483645-17.tmp", false},
      {"doc.zbx." + self + "-90.tmp", true},
      {"doc.zbx." + parent + "-3.tmp", true},
      {"doc.zbx.2147483646-0.tmpx", true},
      {"doc.zbx.2147483646.tmp", true},
      {"doc.zbx.x2147483646-0.tmp", true},
      {"doc.zbx.99999999999-0.tmp", true},
      {"other.zbx.2147483646-0.tmp", true},
      {"doc.zb.2147483646-0.tmp", true},
  };
  // Each leftover holds a few bytes, so the save must remove it, not merely skip empty files.
  for (const auto& file : files) std::ofstream(folder / file.Name) << "left";
  ZXmlItem("r").SaveZBX(ZStringT<60>((folder / "doc.zbx").string().c_str()), 0);
  for (const auto& file : files) EXPECT_EQ(fs::exists(folder / file.Name), file.Stays) << file.Name;
  EXPECT_TRUE(fs::exists(folder / "doc.zbx"));
  fs::remove_all(folder);
}

// Random truncations and bit flips of valid documents of each form: the
// loader gives a tree or a ZException, in bounded time.
TEST(ZXmlItemZBX, DamagedDocumentsOfEveryFormNeverCrash) {
  ZXmlItem original;
  FillSampleTree(original);
  // A fixed seed, so every run applies the same damage.
  std::mt19937 random(12345);
  const auto start = std::chrono::steady_clock::now();
  int loaded = 0, failed = 0;
  for (ZDocForm form : AllForms) {
    const std::string valid = Save(original, form);
    for (int round = 0; round < 400; ++round) {
      std::string bytes = valid;
      switch (round % 4) {
        case 0:
          bytes.resize(random() % bytes.size());
          break;
        case 1:
          // Each flip toggles one bit at a random place, one to four times.
          for (int k = 0; k < 1 + int(random() % 4); ++k) bytes[random() % bytes.size()] ^= char(1 << (random() % 8));
          break;
        case 2:
          bytes[random() % bytes.size()] = char(random());
          // One byte is set at random, then up to half the document is cut from the end.
          bytes.resize(bytes.size() - random() % (bytes.size() / 2));
          break;
        default:
          // Overwrite four bytes with a huge or negative number.
          if (bytes.size() > 8) {
            // As lengths, these are huge, or negative when read as signed 32-bit.
            const uint32 value = (random() & 1) ? 0x7FFFFFF0u : 0xFFFFFFF0u;
            std::memcpy(&bytes[random() % (bytes.size() - 4)], &value, 4);
          }
          break;
      }
      ZXmlItem item;
      try {
        LoadBytes(item, bytes);
        ++loaded;
      } catch (const ZException&) {
        ++failed;
      }
    }
  }
  // Both counts must be above zero, so the damage must sometimes still load and sometimes throw.
  // The whole run must stay under 60 seconds.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(failed, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// Every throw allocates its exception object through the C++ runtime: this
// definition counts them per thread and passes the call on.
thread_local int ThrownOnThisThread = 0;

}  // namespace

extern "C" void* __cxa_allocate_exception(size_t size) noexcept {
  using Allocate = void* (*)(size_t) noexcept;
  // Defining the runtime's function here replaces it for this program. dlsym with RTLD_NEXT finds
  // the next definition, looked up once in a static, and each call is passed on to it.
  static const auto next = reinterpret_cast<Allocate>(dlsym(RTLD_NEXT, "__cxa_allocate_exception"));
  // thread_local, so throws on other threads never add to this thread's count.
  ++ThrownOnThisThread;
  return next(size);
}

namespace {

TEST(ZXmlItemZBX, ValidDocumentsLoadWithoutAnException) {
  ZXmlItem original;
  FillSampleTree(original);
  for (ZDocForm form : AllForms) {
    ZXmlItem back;
    const std::string bytes = Save(original, form);
    // Any throw during a valid load, even one caught inside the loader, would raise the count.
    const int before = ThrownOnThisThread;
    LoadBytes(back, bytes);
    EXPECT_EQ(ThrownOnThisThread - before, 0) << FormName(form);
  }
  // The count sees a failing load.
  ZXmlItem back;
  const int before = ThrownOnThisThread;
  EXPECT_THROW(LoadBytes(back, "<r></x>"), ZException);
  // Checks that the counter works, so the zero results above mean something.
  EXPECT_GT(ThrownOnThisThread - before, 0);
}

// Documents load and free on eight threads at once (the item and attribute
// pools are shared); each thread gets the tree it loaded.
TEST(ZXmlItemZBX, DocumentsLoadAndFreeOnEightThreads) {
  ZXmlItem original;
  FillSampleTree(original);
  // Fifty more children under Many, checked after each load below.
  for (int i = 0; i < 50; ++i) original.GetSubItem("Many").AddChild(new ZXmlItem(ZStringT<60>::Format("i{0}").arg(i).GetString()));
  std::vector<std::string> documents;
  for (ZDocForm form : AllForms) documents.push_back(Save(original, form));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 12; ++round) {
        // t + round sends each thread through the forms in turn, so different forms load at once.
        const size_t form = size_t(t + round) % documents.size();
        auto* item = new ZXmlItem;
        LoadBytes(*item, documents[form]);
        // A tree missing Many or its 50 children counts as a failure, read after all threads join.
        if (item->GetExistingSubItem("Many") == nullptr ||
            item->GetExistingSubItem("Many")->GetChildren().GetCount() != 50)
          ++failures;
        delete item;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// The committed corpus: each saved document reads back and saves again to
// the same bytes in its form, and each ZBX document saves as the indented
// text beside it.
TEST(ZXmlItemZBX, SavedDocumentsResaveByteForByte) {
  namespace fs = std::filesystem;
  // The corpus sits beside this source file, found through __FILE__.
  const fs::path folder = fs::path(__FILE__).parent_path() / "fixtures" / "documents";
  const struct {
    const char* Extension;
    ZDocForm Form;
  } forms[] = {{".zbx", ZDocForm::ZBX},
               {".zbx-z", ZDocForm::ZBXCompressed},
               {".xml", ZDocForm::XML},
               {".xml-min", ZDocForm::XMLMinimal},
               {".xml-z", ZDocForm::XMLCompressed}};
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A ".zbx.xml" file has extension ".xml", so it must be skipped here; it is read only as the
    // companion of its ".zbx".
    const bool companion = name.size() > 8 && name.compare(name.size() - 8, 8, ".zbx.xml") == 0;
    for (const auto& form : forms) {
      if (companion || entry.path().extension() != form.Extension) continue;
      SCOPED_TRACE(name);
      ++files;
      ZXmlItem item;
      LoadBytes(item, bytes);
      EXPECT_TRUE(Save(item, form.Form) == bytes);
      if (form.Form != ZDocForm::ZBX) continue;
      std::ifstream text(entry.path().string() + ".xml", std::ios::binary);
      const std::string xml((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
      // The ZBX tree must also save as exactly the indented text of its companion.
      EXPECT_TRUE(Save(item, ZDocForm::XML) == xml);
    }
  }
  // Sixty documents must be checked, so adding or removing one changes the count.
  EXPECT_EQ(files, 60);
}

// Runs of attributes that leave the common road part way (a text too long
// to be held inline, a name not met before, a full memory block, the end of
// the document) read back whole; a budget spent at any object stops the
// load with its message and leaves the next load sound.
TEST(ZXmlItemZBX, RunsThatChangeRoadsReadBack) {
  ZXmlItem tree("r");
  ZXmlItem *module = nullptr;
  for (int i = 0; i < 1500; ++i) {
    if (i % 40 == 0) {
      module = new ZXmlItem("Module");
      tree.AddChild(module);
    }
    auto *item = new ZXmlItem(i % 13 == 0 ? "Parameter_Long_Name" : "Parameter");
    module->AddChild(item);
    for (int a = 0; a < 6; ++a) {
      const ZStringAndHashT<24> name(
          ZStringT<60>((i % 11 == 0 && a == i % 4 ? "n" + std::to_string(i) : "a" + std::to_string(a)).c_str()));
      if (i % 7 == 0 && a == i % 5)
        item->SetAttribute(name, ZVariant("a text of more than eleven characters"));
      else if (a % 2)
        item->SetAttribute(name, ZVariant(0.5 * i + a));
      else
        item->SetAttribute(name, ZVariant(ZStringT<60>(std::to_string(i).c_str())));
    }
    if (i % 17 == 0) item->Value = ZVariant(i);
    if (i % 29 == 0) item->AddChild(new ZXmlItem("Inner"));
  }
  const std::string saved = Save(tree, ZDocForm::ZBX);
  {
    ZXmlItem back;
    LoadBytes(back, saved);
    ExpectSameTree(tree, back, true);
  }
  int refused = 0;
  for (int64 limit = 4096;; limit += 20011) {
    ZLoadBudgetScope budget(limit);
    ZXmlItem back;
    const std::string message = CatchZ([&] { LoadBytes(back, saved); }).Message;
    if (message == "(no exception)") {
      ExpectSameTree(tree, back, true);
      break;
    }
    ASSERT_EQ(message, "The document is too large.") << limit;
    ++refused;
    ASSERT_LT(refused, 1000);
  }
  EXPECT_GT(refused, 50);
  ZXmlItem again;
  LoadBytes(again, saved);
  ExpectSameTree(tree, again, true);
}

// A loaded item's attributes are one chain that ends at its last attribute
// (count, last and the last link agree with a walk), wherever its run of
// attributes ended: at the next command, at a full memory block, at a
// value the checked road reads. Items of 0 to 12 attributes of every value
// kind, over several blocks; attributes added and deleted afterwards go
// where they belong.
TEST(ZXmlItemZBX, AttributeChainsEndWithTheirItems) {
  const ZVariant values[] = {ZVariant(char(1)),          ZVariant(short(300)),    ZVariant(70000),
                             ZVariant((long long)1 << 40), ZVariant(1.5f),          ZVariant(0.25),
                             ZVariant("short"),          ZVariant(""),            ZVariant("a text of more than eleven"),
                             ZVariant(ZStringT<60>(u"\u20AC")), ZVariant("x")};
  ZXmlItem tree("r");
  int made = 0;
  for (int i = 0; i < 1500; ++i) {
    auto* item = new ZXmlItem("Item");
    tree.AddChild(item);
    for (int a = 0; a < i % 13; ++a) {
      const ZStringAndHashT<24> name(ZStringT<60>(("a" + std::to_string(a)).c_str()));
      item->SetAttribute(name, values[size_t(made++) % std::size(values)]);
    }
    if (i % 11 == 0) item->Value = ZVariant(i);
    if (i % 9 == 0) item->AddChild(new ZXmlItem("Inner"));
  }
  const std::string saved = Save(tree, ZDocForm::ZBX);
  ZXmlItem back;
  LoadBytes(back, saved);
  ExpectSameTree(tree, back, true);
  const auto expectWhole = [](ZXmlItem& item, int index) {
    int walked = 0;
    const ZAttribute* last = nullptr;
    for (const ZAttribute* a = item.GetAttributes().GetFirst(); a && walked <= 20; a = a->GetNext()) {
      last = a;
      ++walked;
    }
    EXPECT_EQ(walked, item.GetAttributes().GetCount()) << index;
    EXPECT_EQ(last, item.GetAttributes().GetLast()) << index;
  };
  int index = 0;
  for (ZXmlItem* item = back.GetChildren().GetFirst(); item; item = item->GetNext(), ++index) {
    expectWhole(*item, index);
    if (index % 3 == 0) {
      item->SetAttribute("added", ZVariant(index));
      expectWhole(*item, index);
      ASSERT_EQ(item->GetAttributes().GetLast()->Name.GetString().Compare(ZStringT<60>("added")), 0) << index;
      EXPECT_EQ(item->GetAttributes().GetLast()->Value.GetInt32(), index);
    }
    if (index % 5 == 0 && item->GetAttributes().GetFirst()) {
      item->DeleteAttribute(ZStringT<60>("a0"));
      expectWhole(*item, index);
    }
  }
  // The changed tree writes and reads back as it is.
  ZXmlItem again;
  LoadBytes(again, Save(back, ZDocForm::ZBX));
  ExpectSameTree(back, again, true);
}

// A thread keeps the names it met for its next loads. Documents whose
// names start one another, swap their places between items and attributes,
// or come after a load that failed half way, still read back as written,
// with every attribute name's hash its own.
TEST(ZXmlItemZBX, NamesMetInEarlierLoadsReadBack) {
  const auto document = [](const std::vector<std::string>& itemNames, const std::vector<std::string>& names, int seed) {
    ZXmlItem root("r");
    for (int i = 0; i < 30; ++i) {
      auto* item = new ZXmlItem(ZStringT<60>(itemNames[size_t(i) % itemNames.size()].c_str()));
      root.AddChild(item);
      for (size_t a = 0; a < names.size(); ++a) {
        const ZStringAndHashT<24> name(ZStringT<60>(names[(a + size_t(i / 10)) % names.size()].c_str()));
        switch ((i + int(a) + seed) % 4) {
          case 0: item->SetAttribute(name, ZVariant(seed * 1000 + i)); break;
          case 1: item->SetAttribute(name, ZVariant(0.25 * i - seed)); break;
          case 2: item->SetAttribute(name, ZVariant(char(i - seed))); break;
          default: item->SetAttribute(name, ZVariant(ZStringT<60>(std::to_string(i * seed).c_str()))); break;
        }
      }
    }
    return root;
  };
  const ZXmlItem trees[] = {
      document({"Item"}, {"a", "ab", "abc", "abcdefgh", "abcdefghijklmno"}, 1),
      document({"It", "Item2"}, {"abc", "ab", "a", "abcdefg", "abcdefghijklmn", "abcdefghijklmnop"}, 2),
      document({"a", "ab"}, {"Item", "It", "b"}, 3),
      document({"Item"}, {"a", "ab", "abc", "abcdefgh", "abcdefghijklmno"}, 4),
  };
  std::vector<std::string> saved;
  for (const ZXmlItem& tree : trees) saved.push_back(Save(tree, ZDocForm::ZBX));
  // On a thread of its own, so that it starts with no names.
  std::thread([&] {
    for (int round = 0; round < 3; ++round) {
      for (size_t d = 0; d < saved.size(); ++d) {
        ZXmlItem back;
        LoadBytes(back, saved[d]);
        ExpectSameTree(trees[d], back, true, "round " + std::to_string(round) + " document " + std::to_string(d));
        for (const ZXmlItem* child = back.GetChildren().GetFirst(); child; child = child->GetNext())
          for (const ZAttribute* a = child->GetAttributes().GetFirst(); a; a = a->GetNext())
            EXPECT_EQ(a->Name.GetHash(), ZStringAndHashT<12>::ComputeHash(a->Name.GetString()));
        // The same document cut short in the middle of an attribute fails,
        // and leaves nothing behind for the next load.
        ZXmlItem cut;
        EXPECT_THROW(LoadBytes(cut, saved[d].substr(0, saved[d].size() / 2)), ZException);
      }
    }
  }).join();
}

}  // namespace
