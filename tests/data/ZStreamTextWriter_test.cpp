#include "data/ZStreamTextWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZZLibStream.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZXmlDocumentTest.h"

namespace {

const std::string Header = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Inflate(const std::string& bytes) {
  ZMemoryStream source;
  Fill(source, bytes);
  ZZLibStream inflater;
  inflater.Reset(&source, false, 100);
  std::string out;
  char chunk[4096];
  for (int64 n; (n = inflater.Read(chunk, sizeof chunk)) > 0;) out.append(chunk, size_t(n));
  return out;
}

ZXmlItem SmallTree() {
  ZXmlItem root("Root");
  root.SetAttribute("a", ZVariant(1));
  root.SetAttribute("t", ZVariant("x<y"));
  root.GetSubItem("Child").Value = ZVariant(0.5);
  root.GetSubItem("Leaf");
  root.GetSubItem("Group").GetSubItem("Inner");
  return root;
}

TEST(ZStreamTextWriter, IndentedForm) {
  EXPECT_EQ(Save(SmallTree(), ZDocForm::XML), Header +
                                                  "<Root a=\"1\" t=\"x&lt;y\">\n"
                                                  "\t<Child>\n"
                                                  "\t\t0.5\n"
                                                  "\t</Child>\n"
                                                  "\t<Leaf/>\n"
                                                  "\t<Group>\n"
                                                  "\t\t<Inner/>\n"
                                                  "\t</Group>\n"
                                                  "</Root>\n");
  EXPECT_EQ(Save(ZXmlItem("e"), ZDocForm::XML), Header + "<e/>\n");
}

TEST(ZStreamTextWriter, MinimalForm) {
  EXPECT_EQ(Save(SmallTree(), ZDocForm::XMLMinimal),
            Header + "<Root a=\"1\" t=\"x&lt;y\"><Child>0.5</Child>\n<Leaf/>\n<Group><Inner/></Group>\n</Root>\n");
  ZXmlItem valued("v");
  valued.Value = ZVariant("text");
  valued.GetSubItem("c");
  EXPECT_EQ(Save(valued, ZDocForm::XMLMinimal), Header + "<v>text<c/>\n</v>\n");
}

// An empty buffer value has the text "$": an item with children writes it
// as its value in both layouts; without children it stays an empty element.
TEST(ZStreamTextWriter, EmptyBufferValuesWriteTheirText) {
  using namespace std::string_literals;
  ZXmlItem root;
  LoadBytes(root, "\0ZBXXr\0Vb\0\0\0\0Xc\0Vb\0\0\0\0/~"s);
  ASSERT_EQ(root.Value.GetKind(), ZVariant::KindBuffer);
  ASSERT_EQ(root.GetChildren().GetFirst()->Value.GetKind(), ZVariant::KindBuffer);
  EXPECT_EQ(Save(root, ZDocForm::XML), Header + "<r>\n\t$\n\t<c/>\n</r>\n");
  EXPECT_EQ(Save(root, ZDocForm::XMLMinimal), Header + "<r>$<c/>\n</r>\n");
  ZXmlItem back;
  LoadBytes(back, Save(root, ZDocForm::XML));
  EXPECT_EQ(Narrow(back.Value.GetString()), "$");
}

TEST(ZStreamTextWriter, CompressedFormIsMinimalWithItsHeaderInside) {
  const ZXmlItem tree = SmallTree();
  const std::string compressed = Save(tree, ZDocForm::XMLCompressed);
  EXPECT_EQ(compressed.substr(0, 2), "\x78\xDA");
  EXPECT_EQ(Inflate(compressed), Save(tree, ZDocForm::XMLMinimal));
}

TEST(ZStreamTextWriter, ValuesWrapAtTheFirstSpaceAfterSixtyCharacters) {
  std::string words;
  for (int i = 0; words.size() < 400; ++i) words += "word" + std::to_string(i * 7919 % 1000) + " ";
  words.pop_back();
  const std::string solid(150, 'x');
  ZXmlItem root("r");
  root.GetSubItem("w").Value = ZVariant(ZStringT<60>(words.c_str()));
  root.GetSubItem("s").Value = ZVariant(ZStringT<60>(solid.c_str()));
  const std::vector<std::string> lines = Lines(Save(root, ZDocForm::XML));
  // Header, <r>, <w>, value lines..., </w>, <s>, solid, </s>, </r>
  std::vector<std::string> parts;
  size_t i = 3;
  for (; lines[i] != "\t</w>"; ++i) {
    ASSERT_EQ(lines[i].substr(0, 2), "\t\t");
    parts.push_back(lines[i].substr(2));
  }
  ASSERT_GT(parts.size(), 4u);
  std::string joined;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k + 1 < parts.size()) {
      EXPECT_GE(parts[k].size(), 60u);
      EXPECT_EQ(parts[k].find(' ', 60), std::string::npos);  // broken at the first space from 60 on
    }
    joined += (k ? " " : "") + parts[k];
  }
  EXPECT_EQ(joined, words);
  EXPECT_EQ(lines[i + 2], "\t\t" + solid);

  ZXmlItem back;
  LoadBytes(back, Save(root, ZDocForm::XML));
  EXPECT_EQ(Narrow(back.GetSubItem("w").Value.GetString()), words);
  EXPECT_EQ(Narrow(back.GetSubItem("s").Value.GetString()), solid);
}

TEST(ZStreamTextWriter, IndentationStopsAt32Tabs) {
  ZXmlItem root("d");
  ZXmlItem* p = &root;
  for (int i = 0; i < 40; ++i) p = &p->GetSubItem("d");
  const std::vector<std::string> lines = Lines(Save(root, ZDocForm::XML));
  // lines[1 + depth] opens the item at depth.
  EXPECT_EQ(lines[1 + 32], std::string(32, '\t') + "<d>");
  EXPECT_EQ(lines[1 + 40], std::string(32, '\t') + "<d/>");
  EXPECT_EQ(lines[1 + 31], std::string(31, '\t') + "<d>");
}

TEST(ZStreamTextWriter, EmptyNames) {
  ZXmlItem root("r");
  root.GetSubItem("a").GetSubItem("b").Name = ZStringT<60>();
  ZMemoryStream stream;
  EXPECT_EQ(CatchZ([&] { root.SaveXML(stream, 0, 1); }), (ZCaught{"XML entity cannot have empty name.", 0}));
  EXPECT_EQ(CatchZ([&] { root.SaveXML(stream, 0, 0); }), (ZCaught{"XML entity cannot have empty name.", 0}));
}

// Every writer refuses just the names that would not read back.
TEST(ZStreamTextWriter, NamesThatWouldNotReadBackAreRefused) {
  const struct {
    const char16_t* item;
    const char16_t* attribute;
    bool valid;
  } cases[] = {
      {u"#", u"1", true},
      {u"1", u"#", true},
      {u"a?", u"?x", true},
      {u"\u00E9", u"\u00E9", true},
      {u"", u"a", false},
      {u"a", u"", false},
      {u"a b", u"a", false},
      {u"a", u"a\tb", false},
      {u"?a", u"a", false},
      {u"a", u"?", false},
      {u"a!", u"a", false},
      {u"a", u"x\"", false},
      {u"a/", u"a", false},
      {u"a", u"<", false},
      {u"a=b", u"a", false},
      {u"a", u">", false},
      {u"a\U0001F600", u"b", true},
      {u"a\xD800", u"a", false},
      {u"a", u"\xDC00" u"c", false},
  };
  for (const auto& c : cases) {
    ZXmlItem root("r");
    ZXmlItem& child = root.GetSubItem("c");
    child.Name = Z16(c.item);
    child.SetAttribute(Z16(c.attribute), ZVariant(1));
    for (ZDocForm form : AllForms) {
      SCOPED_TRACE(std::string(FormName(form)) + " " + Narrow(Z16(c.item)) + " " + Narrow(Z16(c.attribute)));
      if (c.valid) {
        ZXmlItem back;
        LoadBytes(back, Save(root, form));
        EXPECT_EQ(back.GetChildren().GetFirst()->Name.Compare(Z16(c.item)), 0);
      } else {
        EXPECT_THROW(Save(root, form), ZException);
      }
    }
  }
}

TEST(ZStreamTextWriter, WhatReadsBackAndWhatDoesNot) {
  ZXmlItem root("r");
  root.SetAttribute("a", ZVariant("  two  spaces\tand tab\nline  "));
  root.SetAttribute("cr", ZVariant("x\r\ny"));
  root.GetSubItem("v").Value = ZVariant("  padded   value  ");
  root.GetSubItem("e").Value = ZVariant("&lt; stays");
  for (ZDocForm form : {ZDocForm::XML, ZDocForm::XMLMinimal, ZDocForm::XMLCompressed}) {
    ZXmlItem back;
    LoadBytes(back, Save(root, form));
    EXPECT_EQ(Narrow(back.GetExistingAttribute("a").GetString()), "  two  spaces\tand tab\nline  ");
    EXPECT_EQ(Narrow(back.GetExistingAttribute("cr").GetString()), "x\ny");  // carriage returns are lost
    EXPECT_EQ(Narrow(back.GetSubItem("v").Value.GetString()), "padded value");
    EXPECT_EQ(Narrow(back.GetSubItem("e").Value.GetString()), "&lt; stays");
  }
}

TEST(ZStreamTextWriter, FileIsReplaced) {
  const std::string path = ::testing::TempDir() + "xml_writer_test.xml";
  {
    ZXmlItem big("big");
    big.Value = ZVariant(ZStringT<60>(std::string(5000, 'x').c_str()));
    big.SaveXML(ZStringT<60>(path.c_str()), 0);
  }
  ZXmlItem small("small");
  small.SaveXML(ZStringT<60>(path.c_str()), 0);
  ZXmlItem back;
  back.Load(ZStringT<60>(path.c_str()));
  EXPECT_EQ(Narrow(back.Name), "small");
  EXPECT_TRUE(back.Value.IsEmpty());
  std::remove(path.c_str());
}

}  // namespace
