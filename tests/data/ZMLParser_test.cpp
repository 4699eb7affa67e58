#include "data/ZMLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZZLibStream.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZXmlDocumentTest.h"

namespace {

using namespace std::string_literals;

ZXmlItem LoadXMLText(const std::string& text) {
  ZXmlItem item;
  ZMemoryStream stream;
  Fill(stream, text);
  item.LoadXML(stream);
  return item;
}

ZCaught LoadXMLError(const std::string& text) {
  return CatchZ([&] { LoadXMLText(text); });
}

std::string Attr(const ZXmlItem& item, const char* name) {
  return Narrow(item.GetExistingAttribute(ZStringT<60>(name)).GetString());
}

// Records the tokenizer's reports over a fixed text.
struct Recorder : ZMLParser<ZAttribute, ZXmlItem::AttributeList> {
  bool ProcessTag(ZStringT<60> name, ZXmlItem::AttributeList& attributes, char closing) override {
    std::string line = (closing ? "/" : "") + Narrow(name);
    for (const ZAttribute* a = attributes.GetFirst(); a; a = a->GetNext())
      line += " " + Narrow(a->Name.GetString()) + "=" + Narrow(a->Value.GetString());
    Reports.push_back(line);
    attributes.Clear(0);  // taken, as the XML handler takes them
    return false;
  }
  bool ProcessText(ZStringT<60> text) override {
    Reports.push_back("[" + Narrow(text) + "]");
    return false;
  }
  std::vector<std::string> Reports;
};

TEST(ZMLParser, TokenizerReportsOverAFixedText) {
  Recorder recorder;
  ZWordParser parser;
  parser.SetText("  x &amp; y <a b=\"1\" c=2/><!-- c --> t <?pi encoding=\"nothing\"?></a >");
  EXPECT_TRUE(recorder.Process(parser));
  EXPECT_EQ(recorder.Reports, (std::vector<std::string>{"[ x & y ]", "a b=1 c=2", "/a", "[ t ]", "/a"}));

  // Nothing but text: no construct completed.
  Recorder text;
  parser.SetText("only text");
  EXPECT_FALSE(text.Process(parser));
  EXPECT_EQ(text.Reports, (std::vector<std::string>{"[only text]"}));
}

TEST(ZMLParser, ReadsAWholeDocument) {
  const ZXmlItem item = LoadXMLText(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- a comment -->\n"
      "<!DOCTYPE root>\n"
      "<  Root a = \"1\"  b='x' c=bare d=\"t\tab  two<>\"\n e=\"line\nbreak\" >\n"
      "  Some   text\n"
      "  <Child/>\n"
      "  more &lt;text&gt;\n"
      "  <Other x=\"&amp;&#10;\"><Inner>v</Inner></Other >\n"
      "</ root  >\n"
      "<broken");
  EXPECT_EQ(Narrow(item.Name), "Root");
  EXPECT_EQ(Attr(item, "a"), "1");
  EXPECT_EQ(Attr(item, "b"), "'x'");
  EXPECT_EQ(Attr(item, "c"), "bare");
  EXPECT_EQ(Attr(item, "d"), "t\tab  two<>");
  EXPECT_EQ(Attr(item, "e"), "linebreak");
  EXPECT_EQ(item.GetExistingAttribute("a").GetKind(), ZVariant::KindString);
  EXPECT_EQ(Narrow(item.Value.GetString()), "Some text more <text>");
  ASSERT_EQ(item.GetChildren().GetCount(), 2);
  EXPECT_EQ(Narrow(item.GetChildren().GetFirst()->Name), "Child");
  const ZXmlItem* other = item.GetChildren().GetLast();
  EXPECT_EQ(Attr(*other, "x"), "&\n");
  EXPECT_EQ(Narrow(other->GetChildren().GetFirst()->Value.GetString()), "v");
}

TEST(ZMLParser, EmptyRootAndBareValues) {
  const ZXmlItem item = LoadXMLText("<r a=b/>");
  EXPECT_EQ(Narrow(item.Name), "r");
  EXPECT_EQ(item.GetAttributes().GetCount(), 1);
  EXPECT_EQ(Attr(item, "a"), "b");
  EXPECT_TRUE(item.Value.IsEmpty());

  // A value ends at the first separator or special character; a special
  // character in front of a value is dropped.
  const ZXmlItem bare = LoadXMLText("<r a=x y=<z w=\"\" v=\n\"q\"></r>");
  EXPECT_EQ(Attr(bare, "a"), "x");
  EXPECT_EQ(Attr(bare, "y"), "z");
  EXPECT_EQ(Attr(bare, "w"), "");
  EXPECT_EQ(Attr(bare, "v"), "q");
}

TEST(ZMLParser, TextContentRules) {
  const ZXmlItem item = LoadXMLText("<r>&#10;  a \t b  <c/>  d\n e&#10;</r>");
  EXPECT_EQ(Narrow(item.Value.GetString()), "a b d e");
  const ZXmlItem inner = LoadXMLText("<r>x&#10;y</r>");
  EXPECT_EQ(Narrow(inner.Value.GetString()), "x\ny");
  // Duplicate attribute names stay separate, in order.
  const ZXmlItem dup = LoadXMLText("<r a=\"1\" A=\"2\"/>");
  EXPECT_EQ(dup.GetAttributes().GetCount(), 2);
}

TEST(ZMLParser, CDATASectionsAndDroppedConstructs) {
  const ZXmlItem item = LoadXMLText("<r><![CDATA[  a  &amp;   b ]]><![cdata[c]]><![ CDATA[gone]]><![X[gone]]><=t</r>");
  EXPECT_EQ(Narrow(item.Value.GetString()), "a &amp; b c t");
  EXPECT_EQ(Narrow(LoadXMLText("<r><!-x y z-->w</r>").Value.GetString()), "w");
}

TEST(ZMLParser, ClosingNamesIgnoreCase) {
  EXPECT_EQ(Narrow(LoadXMLText("<Root><a></A></ROOT>").Name), "Root");
  EXPECT_EQ(LoadXMLError("<r><a></b></r>"),
            (ZCaught{"Invalid file contents. Invalid closing element name.", ZException::CodeReadWrite}));
  // A closing tag before any element.
  EXPECT_EQ(LoadXMLError("</r>"),
            (ZCaught{"Invalid file contents. Invalid closing element name.", ZException::CodeReadWrite}));
}

TEST(ZMLParser, SyntaxErrors) {
  const struct {
    std::string text;
    std::string message;
    int code;
  } cases[] = {
      {"<r></r x>", "Invalid file contents. Invalid closing element syntax. 'r'", 256},
      {"<", "Invalid file contents. No element name found. ' '", 256},
      {"<r ? x>", "Invalid file contents. Invalid special element sequence. ' '", 256},
      {"<r ?=>", "Invalid file contents. Invalid special element sequence. '='", 256},
      {"<r a b>", "Invalid file contents. Invalid character found where attribute was expected. ' '", 256},
      {"<r a", "Invalid file contents. Invalid character found where attribute was expected. ' '", 256},
      {"<r a/>", "Invalid file contents. Invalid character found where attribute was expected. '/'", 256},
      {"<r =>", "Invalid file contents. Special character found where attribute was expected. '='", 256},
      {"<r/x>", "Invalid file contents. Invalid element finishing sequence. ' '", 256},
      {"<r/ >", "(no exception)", -1},
      {"<r/=", "Invalid file contents. Invalid element finishing sequence. '='", 256},
      {"<r a=\"open", "Invalid file contents. No ending delimiter found.", 256},
      {"<r><!-- open", "Invalid file contents. No ending delimiter found.", 256},
      {"<r><![CDATA[ open", "Invalid file contents. No ending delimiter found.", 256},
      {"<r><!DOCTYPE x", "Invalid file contents. No ending delimiter found.", 256},
      {"text <r/>", "Text outside of any element. 'text'", 0},
      {"0123456789012345678901234567890123456789<r/>", "Text outside of any element. '01234567890123456789012345678901'",
       0},
      {"", "Error parsing a XML file.", 0},
      {" \n\t ", "Error parsing a XML file.", 0},
      {"<?xml version=\"1.0\"?><!-- c -->", "The XML does not contain any elements.", 0},
      {"<?xml encoding=\"no-such-codec\"?><r/>", "No codec found for encoding no-such-codec.", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadXMLError(c.text), (ZCaught{c.message, c.code})) << c.text;
}

TEST(ZMLParser, PartialDocumentsAndWhatFollowsTheRoot) {
  const ZXmlItem open = LoadXMLText("<r a=\"1\"><c><d>");
  EXPECT_EQ(open.GetChildren().GetCount(), 1);
  EXPECT_EQ(Narrow(open.GetChildren().GetFirst()->GetChildren().GetFirst()->Name), "d");
  const ZXmlItem after = LoadXMLText("<r/> trailing text <x y=\"unterminated");
  EXPECT_EQ(Narrow(after.Name), "r");

  // A pre-named item keeps its name when the document has no element.
  ZXmlItem named("Kept");
  ZMemoryStream stream;
  Fill(stream, "<!-- nothing -->");
  named.LoadXML(stream);
  EXPECT_EQ(Narrow(named.Name), "Kept");
}

// The reader takes a document that ends inside its elements; the load's
// notes say how many were open, for callers that must not take it as whole.
TEST(ZMLParser, LoadNotesCountTheElementsOpenAtTheEnd) {
  const struct {
    std::string text;
    int open;
  } cases[] = {
      {"<r a=\"1\"><c><d>", 3}, {"<r><c/>", 1},        {"<r><c>text", 2},
      {"<r><c></c></r>", 0},     {"<r/> <x y=\"1\">", 0}, {"<?xml version=\"1.0\"?>\n<r>\n<c>1</c>\n", 1},
  };
  for (const auto& c : cases) {
    ZXmlLoadNotes notes;
    ZXmlItem item;
    ZMemoryStream stream;
    Fill(stream, c.text);
    item.Load(stream);
    EXPECT_EQ(notes.GetOpenElementsAtEnd(), c.open) << c.text;
  }
  // Each load counts alone (a ZBX document is never open); an inner holder
  // hides the outer one.
  ZXmlLoadNotes outer;
  ZXmlItem item;
  ZMemoryStream cut, whole;
  Fill(cut, "<r><c>");
  item.Load(cut);
  EXPECT_EQ(outer.GetOpenElementsAtEnd(), 2);
  {
    ZXmlLoadNotes inner;
    Fill(whole, "<r/>");
    item.Load(whole);
    EXPECT_EQ(inner.GetOpenElementsAtEnd(), 0);
  }
  EXPECT_EQ(outer.GetOpenElementsAtEnd(), 2);
  ZXmlItem open(ZStringT<60>("r"));
  open.GetSubItem(ZStringT<60>("c"));
  ZMemoryStream zbx;
  open.SaveZBX(zbx, 1);
  zbx.Seek(0, ZStream::Begin);
  item.Load(zbx);
  EXPECT_EQ(outer.GetOpenElementsAtEnd(), 0);
}

TEST(ZMLParser, DeclaredEncodingAppliesFromTheNextLine) {
  const ZXmlItem item = LoadXMLText("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\xC3\xA9\">\n\x80</r>");
  EXPECT_EQ(U16(item.GetExistingAttribute("a").GetString()), u"\u00E9");  // still UTF-8
  EXPECT_EQ(U16(item.Value.GetString()), u"\u20AC");

  // Without a source the declaration is ignored.
  Recorder recorder;
  ZWordParser parser;
  parser.SetText("<?xml encoding=\"no-such-codec\"?><r/>");
  EXPECT_TRUE(recorder.Process(parser));
}

TEST(ZMLParser, LoadingIntoASubItemStopsAtItsOwnEnd) {
  ZXmlItem outer("outer");
  ZXmlItem& inner = outer.GetSubItem("inner");
  ZMemoryStream stream;
  Fill(stream, "<r><c/></r><x/></outer><y/>");
  inner.LoadXML(stream);
  EXPECT_EQ(Narrow(inner.Name), "r");
  EXPECT_EQ(inner.GetChildren().GetCount(), 1);
  EXPECT_EQ(outer.GetChildren().GetCount(), 1);
}

TEST(ZMLParser, CompressedReaderFallsBackToPlainTextAtTheEntryPosition) {
  ZMemoryStream stream;
  Fill(stream, "junk<r a=\"1\"/>");
  stream.Seek(4, ZStream::Begin);
  ZXmlItem item;
  item.LoadXMLCompressed(stream);
  EXPECT_EQ(Attr(item, "a"), "1");

  ZMemoryStream compressed;
  ZZLibStream deflater;
  deflater.Reset(&compressed, true, 100);
  const std::string text = "<r b=\"2\"/>";
  deflater.Write(text.data(), int64(text.size()));
  deflater.Finalize();
  deflater.Close();
  compressed.Seek(0, ZStream::Begin);
  ZXmlItem z;
  z.LoadXMLCompressed(compressed);
  EXPECT_EQ(Attr(z, "b"), "2");
}

TEST(ZMLParser, NestingIsBounded) {
  auto chain = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    return text;
  };
  // 256 levels below the root load; one more is refused, and so is a very
  // deep document (without recursion).
  const ZXmlItem item = LoadXMLText(chain(257));
  int depth = 1;
  for (const ZXmlItem* p = &item; p->GetChildren().GetFirst(); p = p->GetChildren().GetFirst()) ++depth;
  EXPECT_EQ(depth, 257);
  for (int tooDeep : {258, 50000})
    EXPECT_EQ(CatchZ([&] { LoadXMLText(chain(tooDeep)); }),
              (ZCaught{"Document is nested too deeply.", ZException::CodeReadWrite}));
}

}  // namespace
