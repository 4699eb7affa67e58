// Text XML held in memory is tokenised in place; every document must come
// out exactly as the line reader reads it: the same tree, the same message
// for a damaged document, the same stream position afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlItemWalk.h"
#include "data/ZZLibStream.h"
#include "support/ZSingleThreadedTest.h"
#include "support/ZXmlDocumentTest.h"

namespace ZXmlInPlaceReaderTests {
namespace {

std::string Units(const ZStringT<60>& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += std::to_string(int(text[i])) + ",";
  return out;
}

// Everything a load leaves behind, as one comparable text.
std::string Outcome(const std::string& bytes, bool inPlace, void (ZXmlItem::*load)(ZStream&) = &ZXmlItem::LoadXML) {
  const bool previous = ZPrivate::SetInPlaceXmlReadingForTesting(inPlace);
  ZXmlItem root("Before");
  ZMemoryStream stream;
  stream.Write("#", 1);
  stream.Write(bytes.data(), int64(bytes.size()));
  stream.Seek(1, ZStream::Begin);
  std::string out;
  try {
    (root.*load)(stream);
    ZPrivate::ZWalkXmlTree(
        root,
        [&](const ZXmlItem& item, int depth) {
          out += "<" + std::to_string(depth) + ":" + Units(item.Name) + "=" + Units(item.Value.GetString());
          for (const ZAttribute* a = item.GetAttributes().GetFirst(); a; a = a->GetNext())
            out += " " + Units(a->Name.GetString()) + "=" + Units(a->Value.GetString()) + "#" +
                   std::to_string(a->Name.GetHash());
        },
        [&](const ZXmlItem&, int) { out += ">"; });
    out += " at " + std::to_string(stream.GetPosition());
  } catch (const ZException& e) {
    out = "error " + Units(e.GetMessage()) + " name " + Units(root.Name);
  }
  ZPrivate::SetInPlaceXmlReadingForTesting(previous);
  return out;
}

void ExpectSameOutcome(const std::string& bytes) {
  EXPECT_EQ(Outcome(bytes, true), Outcome(bytes, false)) << bytes;
}

// Constructs that the in-place reader takes and those it leaves to the line
// reader, side by side.
TEST(ZXmlInPlaceReader, ReadsEveryConstructAsTheLineReader) {
  const std::string padding(1500, ' ');
  const char* const documents[] = {
      "<a/>",
      "<a></a>",
      "<A x=\"1\" y = \"2\" z=\"\"></a>",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n\t<c n=\"v\"/>\n</r>\n",
      "<?xml version=\"1.0\" encoding=\"UTF8\"?><r/>",
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<r n=\"\xE9\"/>",
      "<?xml version=\"1.0\" encoding=\"no-such\"?><r/>",
      "<?xml version=\"1.0\"><r/>",
      "<?pi?><r><?pi x=\"1\"?></r>",
      "\xEF\xBB\xBF<r a=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5\"/>",
      "<r a=\"\xEF\xBB\xBF\"/>",
      "<r\xC3\xA9 \xC3\xA9=\"1\"></r\xC3\x89>",
      "<r a=\"\xC0\x80\"/>",
      "<r a=\"\xED\xA0\x80\"/>",
      "<r a=\"\xFF\"/>",
      "<r a=\"\xC3\"/>",
      "<r a=\"x\r\ny\"/>",
      "<r>\r\n<c/>\r\n</r>\r\n",
      "<r a=\"line\nbreak\"/>",
      "<r a=\"&amp;&lt;&gt;&apos;&quot;&#10;&bogus;&amp\"/>",
      "<r>  some   text\n\twith &amp; entities &#10; </r>",
      "<r>one<c/>two<d/>  three  </r>",
      "<r>&#10;</r>",
      "<r> &#10;x&#10; </r>",
      "text<r/>",
      "   \n  <r/>",
      "<r><c></r>",
      "<r></x>",
      "</r>",
      "<r>",
      "<r a=\"1\"",
      "<r a=1/>",
      "<r a/>",
      "<r a=\"1\"b=\"2\"/>",
      "< r/>",
      "<r/ >",
      "<r / >",
      "</ r>",
      "<r></ r >",
      "<r ?>",
      "<r><!-- comment --><c/></r>",
      "<r><![CDATA[ raw <text> ]]></r>",
      "<!DOCTYPE r><r/>",
      "<r><<c/></r>",
      "<r><=c/></r>",
      "<r>\x01<c/></r>",
      "<r a=\"\x01\t\"/>",
      "<r/>trailing garbage <<<",
      "<r/>\nnext line",
      "<r/>\n<s/>",
      "<r a=\"x\0y\"/>",
      "",
      "   ",
      "<",
  };
  for (const char* document : documents) ExpectSameOutcome(document);
  // Embedded zero bytes and documents that end past a block of the reader.
  ExpectSameOutcome(std::string("<r a=\"x\0y\"/>", 12));
  ExpectSameOutcome("<r>" + padding + "</r>" + padding + "\n<more/>");
  ExpectSameOutcome("<r>" + std::string(1019, ' ') + "</r>\n" + padding);
  ExpectSameOutcome("<r>" + std::string(1020, ' ') + "</r>\n" + padding);
  ExpectSameOutcome("<r>" + padding + "</r>");
  // Nesting at and beyond the bound.
  for (int depth : {256, 257}) {
    std::string nested;
    for (int i = 0; i <= depth; ++i) nested += "<n>";
    for (int i = 0; i <= depth; ++i) nested += "</n>";
    ExpectSameOutcome(nested);
  }
}

// Attribute values around the reader's 16-byte scan steps and the
// variants' 24-unit inline room: a reference, a line end or the closing quote
// on either side of a step, long values, and multi-byte values that decode
// shorter than their bytes.
TEST(ZXmlInPlaceReader, ValuesAroundScanStepsReadAsTheLineReader) {
  const std::string twoByte = "\xC3\xA9", fourByte = "\xF0\x9F\x8E\xB5";
  std::vector<std::string> values;
  for (int length : {0, 1, 15, 16, 17, 23, 24, 25, 31, 32, 33, 47, 48, 49, 100}) {
    const std::string plain(size_t(length), 'v');
    values.push_back(plain);
    for (int at : {0, 14, 15, 16, 17, 31, 32, 33}) {
      if (at > length) continue;
      values.push_back(plain.substr(0, size_t(at)) + "&amp;" + plain.substr(size_t(at)));
      values.push_back(plain.substr(0, size_t(at)) + "\n" + plain.substr(size_t(at)));
      values.push_back(plain.substr(0, size_t(at)) + "&" + plain.substr(size_t(at)));
    }
  }
  for (int count : {8, 11, 12, 13, 20, 30}) {
    std::string wide, wider;
    for (int i = 0; i < count; ++i) wide += twoByte, wider += fourByte;
    values.push_back(wide);
    values.push_back(wider);
  }
  for (const std::string& value : values) {
    ExpectSameOutcome("<r a=\"" + value + "\" b=\"2\"><c d=\"" + value + "\"/></r>");
    // The document ends inside the value: no closing quote anywhere.
    ExpectSameOutcome("<r a=\"" + value);
  }
}

// Short values go straight into their attribute when sixteen bytes can be
// read from them, else the general road: every length up to the variants'
// inline room and past it, a multi-byte or odd byte anywhere in it, and the
// value ending at every distance from the document's end. The values read
// in place hold what a text of theirs holds.
TEST(ZXmlInPlaceReader, ShortValuesReadAsTheLineReader) {
  std::vector<std::string> values;
  for (int length = 0; length <= 13; ++length) {
    const std::string plain(size_t(length), '7');
    values.push_back(plain);
    for (int at = 0; at < length; ++at)
      for (const char* odd : {"\xC3\xA9", "\x7F", "\x01", "-"})
        values.push_back(plain.substr(0, size_t(at)) + odd + plain.substr(size_t(at) + 1));
  }
  for (const std::string& value : values) {
    for (int tail = 0; tail <= 18; ++tail) {
      const std::string document = "<r a=\"" + value + "\"" + std::string(size_t(tail), ' ') + "/>";
      ExpectSameOutcome(document);
      ZXmlItem root;
      ZMemoryStream stream;
      stream.Write(document.data(), int64(document.size()));
      stream.Seek(0, ZStream::Begin);
      root.LoadXML(stream);
      const ZVariant& read = root.GetAttributes().GetFirst()->Value;
      const ZStringT<60> text = read.GetString();
      EXPECT_EQ(read.GetKind(), ZVariant::KindString) << document;
      EXPECT_EQ(read.GetHeldBytes(), 2 * int64(text.GetLength())) << document;
      EXPECT_EQ(read.Compare(ZVariant(text)), 0) << document;
      EXPECT_EQ(read.GetInt64(), ZVariant(text).GetInt64()) << document;
    }
  }
}

// Names are guessed from the ones before them (an element named as the
// last one, an attribute as the one that followed the same name last time)
// and checked against the bytes: names that begin like the guess, run on
// past it, differ in case or in one byte, come in another order, are
// followed by each byte that can end a name or end with the document.
TEST(ZXmlInPlaceReader, GuessedNamesReadAsTheLineReader) {
  const std::string before = "<r><Param Value=\"1\" Index=\"2\"/>";
  const char* const elements[] = {"Param", "Parameter", "Par", "param", "Paran", "Param-x", "P"};
  const char* const attributes[] = {"Value", "Values", "Val", "value", "Valuf", "Index", "V"};
  const char* const ends[] = {"=\"", " = \"", "\t=\"", "/>", ">", "\"", "=", "?>", ""};
  for (const char* element : elements)
    for (const char* attribute : attributes)
      for (const char* end : ends) {
        const std::string document =
            before + "<" + element + " " + attribute + end + "3\" Index=\"4\"/><Param Value=\"5\"/></r>";
        ExpectSameOutcome(document);
        if (end == ends[0])
          for (size_t cut = before.size(); cut < document.size(); ++cut) ExpectSameOutcome(document.substr(0, cut));
        if (attribute == attributes[0]) ExpectSameOutcome(before + "<" + element + end + "3\"/></r>");
      }
  // "ab" and "b_" share a slot of the name cache: the guess after "e" is
  // then the other name.
  ExpectSameOutcome("<r><e ab=\"1\" x=\"2\"/><e b_=\"3\" x=\"4\"/><e ab=\"5\" x=\"6\"/><e ab=\"7\"/></r>");
  // A declaration's attributes, then elements with none and with repeats.
  ExpectSameOutcome("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><e/><e a=\"1\" a=\"2\"/><e a=\"3\"/><e/></r>");
}

// The check that a document is plain UTF-8 takes blocks at once: a byte
// that sends the document to the line reader (a zero, a carriage return, a
// byte from 0x80 on) and the plain bytes next to them, at every place of a
// block and of the blocks after it.
TEST(ZXmlInPlaceReader, OddBytesAnywhereReadAsTheLineReader) {
  const std::string head = "<r a=\"", tail = "\"/>";
  for (const std::string& odd : {std::string(1, '\0'), std::string("\r"), std::string("\x80"), std::string("\xC3\xA9"),
                                std::string("\x7F"), std::string("\x0C"), std::string("\x0E"), std::string("\t")}) {
    for (size_t at = 0; at < 140; ++at) {
      std::string value(150, 'v');
      value.replace(at, 1, odd);
      ExpectSameOutcome(head + value + tail);
    }
  }
}

// A random tree of names, attributes and values with every kind of
// character the writers escape, saved in both text layouts, then damaged at
// random: both readers agree on every one.
TEST(ZXmlInPlaceReader, RandomAndDamagedDocumentsReadAsTheLineReader) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  std::mt19937 random(22);
  const char* const pieces[] = {"a", "Gain", "\xC3\xA9", "\xE2\x82\xAC", "&", "<", ">", "\"", "'", " ", "\n", "\t", "x y", "\xF0\x9F\x8E\xB5"};
  auto text = [&](int most) {
    ZStringT<60> out;
    const int n = int(random() % unsigned(most));
    for (int i = 0; i < n; ++i) {
      const char* bytes = pieces[random() % std::size(pieces)];
      ZBuffer buffer;
      buffer.Attach(const_cast<char*>(bytes), (long long)std::strlen(bytes));
      ZStringT<60> piece;
      piece.SetUTF8(buffer);
      out << piece;
    }
    return out;
  };
  for (int round = 0; round < 40; ++round) {
    ZXmlItem root("Root");
    ZXmlItem* current = &root;
    for (int i = 0; i < 30; ++i) {
      auto* item = new ZXmlItem(ZStringT<60>::Format("Item{0}").arg(int(random() % 5)).GetString());
      current->AddChild(item);
      for (int k = int(random() % 4); k > 0; --k)
        item->SetAttribute(ZStringT<60>::Format("n{0}").arg(int(random() % 6)).GetString(), ZVariant(text(6)));
      if (random() % 3 == 0) item->Value = ZVariant(text(8));
      if (random() % 3 == 0) current = item;
      if (random() % 4 == 0 && current->GetParent()) current = current->GetParent();
    }
    for (ZDocForm form : {ZDocForm::XML, ZDocForm::XMLMinimal}) {
      const std::string bytes = Save(root, form);
      ExpectSameOutcome(bytes);
      for (int damage = 0; damage < 20; ++damage) {
        std::string damaged = bytes;
        const size_t at = random() % damaged.size();
        switch (random() % 3) {
          case 0: damaged[at] = char(random()); break;
          case 1: damaged.erase(at, 1 + random() % 8); break;
          default: damaged.resize(at); break;
        }
        ExpectSameOutcome(damaged);
      }
    }
  }
}

// The committed corpus of saved text documents reads alike both ways.
TEST(ZXmlInPlaceReader, CorpusReadsAsTheLineReader) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(__FILE__).parent_path() / "fixtures" / "documents";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".xml" && extension != ".xml-min") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    ExpectSameOutcome(bytes);
    ++files;
  }
  EXPECT_GT(files, 0);
}

// Long texts: whitespace collapsed, UTF-8 decoded and references decoded
// in whole blocks. A reference, a multi-byte character, a line break as the
// indented writer breaks lines (or as others do: CR LF, runs of spaces, a
// lone tab) at every offset around the reader's sixteen-byte steps, in a
// text alone, after another text of the same element and across the line
// reader's blocks: each reads as the line reader reads it.
TEST(ZXmlInPlaceReader, LongTextsReadAsTheLineReader) {
  std::string words;
  for (int i = 0; words.size() < 140; ++i) words += (i ? " w" : "w") + std::to_string(i);
  const char* const odd[] = {"&amp;", "&LT;", "&#10;", "&amp", "&ampx", "&am", "&", " &quot; ", "&\xC3\xA0mp;",
                             "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5", "&amp\xC3\xA9", "&amp\xF0\x9F\x8E\xB5",
                             "\n\t\t", "\r\n", "  ", "\t", " \n ", "\n"};
  const std::string padding(1000, ' ');
  for (const char* o : odd) {
    for (size_t at = 0; at <= 72; ++at) {
      const std::string text = words.substr(0, at) + o + words.substr(at);
      SCOPED_TRACE(text);
      ExpectSameOutcome("<r><c>" + text + "</c></r>");
      ExpectSameOutcome("<r>\n\t<c k=\"1\">\n\t\t" + text + "\n\t\t" + text + "\n\t</c>\n</r>\n");
      ExpectSameOutcome("<r>" + text + "<c/>" + text + "</r>");
      ExpectSameOutcome("<r>" + padding + "<c>" + text + text + "</c></r>");
      // Whitespace or a reference alone, and a text at the document's end.
      ExpectSameOutcome(std::string("<r><c>") + o + "</c><c> " + o + " </c></r>");
      ExpectSameOutcome("<r>" + text);
    }
  }
}

// A long value with references, line feeds and multi-byte characters comes
// back as it was written, in the indented form and the minimal one.
TEST(ZXmlInPlaceReader, LongValuesReadBackAsWritten) {
  std::string value;
  for (int i = 0; value.size() < 3000; ++i)
    value += "word" + std::to_string(i) + (i % 7 == 0 ? " & <\xC3\xA9\"'" : "") + (i % 11 == 0 ? "\n" : "") +
             (i % 13 == 0 ? "\xE2\x82\xAC\xF0\x9F\x8E\xB5" : "") + " ";
  value += "end";
  ZXmlItem root("r");
  auto* child = new ZXmlItem("c");
  root.AddChild(child);
  child->Value.SetTextUTF8(reinterpret_cast<const uint8*>(value.data()), int64(value.size()));
  for (const char minimal : {char(0), char(1)}) {
    ZMemoryStream stream;
    root.SaveXML(stream, 0, minimal);
    ExpectSameOutcome(Contents(stream));
    stream.Seek(0, ZStream::Begin);
    ZXmlItem read;
    read.LoadXML(stream);
    ASSERT_NE(read.GetChildren().GetFirst(), nullptr);
    const ZVariant& loaded = read.GetChildren().GetFirst()->Value;
    EXPECT_EQ(Units(loaded.GetString()), Units(child->Value.GetString())) << int(minimal);
    EXPECT_EQ(loaded.GetHeldBytes(), child->Value.GetHeldBytes());
  }
}

std::string Deflated(const std::string& bytes) {
  ZMemoryStream target;
  ZZLibStream deflater;
  deflater.Reset(&target, true, 60);
  deflater.Write(bytes.data(), int64(bytes.size()));
  deflater.Finalize();
  deflater.Close();
  return Contents(target);
}

void ExpectSameCompressedOutcome(const std::string& bytes) {
  EXPECT_EQ(Outcome(bytes, true, &ZXmlItem::LoadXMLCompressed), Outcome(bytes, false, &ZXmlItem::LoadXMLCompressed))
      << bytes.size() << " bytes";
  EXPECT_EQ(Outcome(bytes, true, &ZXmlItem::Load), Outcome(bytes, false, &ZXmlItem::Load)) << bytes.size() << " bytes";
}

// Compressed text is inflated whole and read in place: the same tree,
// message and position of the source as when it streams through the line
// reader, whether the data is whole, damaged, followed by other bytes or
// beyond what may be inflated.
TEST(ZXmlInPlaceReader, CompressedTextReadsAsTheLineReader) {
  ZSKIP_SINGLE_THREADED_UNDER_TSAN();
  std::mt19937 random(22);
  std::string large = "<r>\n";
  while (large.size() < 300000) {
    std::string value;
    for (int i = 0; i < 24; ++i) value += char('a' + random() % 26);
    large += "\t<c n=\"" + value + "\" k=\"" + std::to_string(random()) + "\"/>\n";
  }
  large += "</r>\n";
  const std::string documents[] = {"<a/>", "<r x=\"1\">\n\t<c>v &amp; w</c>\n</r>\n", "<r/>trailing <x/>", "<r><c></r>",
                                   "", "no xml", large};
  for (const std::string& text : documents) {
    const std::string packed = Deflated(text);
    SCOPED_TRACE(text.substr(0, 40));
    ExpectSameCompressedOutcome(packed);
    ExpectSameCompressedOutcome(packed + "tail bytes");
    for (const size_t cut : {size_t(2), packed.size() / 2, packed.size() - 1}) ExpectSameCompressedOutcome(packed.substr(0, cut));
    std::string damaged = packed;
    damaged[damaged.size() * 2 / 3] ^= 0x55;
    ExpectSameCompressedOutcome(damaged);
  }
  const int64 previous = ZPrivate::ZLoadBudget::SetInflatedLimitForTesting(100000);
  ExpectSameCompressedOutcome(Deflated(large));
  ZPrivate::ZLoadBudget::SetInflatedLimitForTesting(previous);
}

}  // namespace
}  // namespace ZXmlInPlaceReaderTests
