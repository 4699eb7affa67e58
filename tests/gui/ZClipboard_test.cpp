#include "gui/ZClipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appkit/Pasteboard.h"
#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "data/ZXmlItem.h"
#include "support/ZStringTest.h"

namespace ZClipboardTests {
namespace {

struct ClipboardFixture : ::testing::Test {
  void SetUp() override { ZPasteboardStandIn::Reset(); }
  void TearDown() override {
    ZPasteboardStandIn::Reset();
    ZCFDataCreateFails = false;
  }
};
using ZClipboardTest = ClipboardFixture;

std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(uint8_t(c & 0xFF));
    bytes.push_back(uint8_t(c >> 8));
  }
  return bytes;
}

std::string MessageOf(void (*call)()) {
  try {
    call();
  } catch (const ZException& e) {
    EXPECT_EQ(e.GetCode(), 0);
    return std::string(reinterpret_cast<const char*>(e.GetMessage().GetUTF8(0).GetData()),
                       size_t(e.GetMessage().GetUTF8(0).GetSize()));
  }
  return "no exception";
}

TEST_F(ZClipboardTest, TextGoesOutAsOneItemOfTerminatedUtf16) {
  ZPasteboardStandIn::WriteByAnotherProgram({{3, {{"public.png", {1}}}, }, {4, {}}});
  ZClipboard::Set(ZStringT<60>(u"a\u00e9\tb"));
  const auto contents = ZPasteboardStandIn::Contents();
  ASSERT_EQ(contents.size(), 1u);
  EXPECT_EQ(contents[0].ID, 1u);
  ASSERT_EQ(contents[0].Flavors.size(), 1u);
  EXPECT_EQ(contents[0].Flavors[0].Type, "public.utf16-plain-text");
  EXPECT_EQ(contents[0].Flavors[0].Bytes, Utf16(std::u16string(u"a\u00e9\tb") + u'\0'));
  EXPECT_EQ(U16(ZClipboard::Get()), u"a\u00e9\tb");
}

TEST_F(ZClipboardTest, ReadTextIsCutAtZeroWithLineEndsMadeLineFeedsAndControlsRemoved) {
  struct Case {
    std::u16string Pasted;
    std::u16string Read;
  } cases[] = {
      {u"one\r\ntwo\r\n", u"one\ntwo\n"},
      {u"one\rtwo", u"one\ntwo"},
      {u"one\r\r\ntwo", u"one\n\ntwo"},
      {u"tab\tline\nend", u"tab\tline\nend"},
      {std::u16string(u"cut") + u'\0' + u"after", u"cut"},
      {u"\x01" u"a\x1b" u"b\x0b\x0c" u"c\x1f", u"abc"},
      {u"\u00e4\u4e2d", u"\u00e4\u4e2d"},
  };
  for (const Case& c : cases) {
    ZPasteboardStandIn::WriteByAnotherProgram({{9, {{"public.utf16-plain-text", Utf16(c.Pasted)}}}});
    EXPECT_EQ(U16(ZClipboard::Get()), c.Read);
  }
  // No terminating unit and an odd byte at the end.
  std::vector<uint8_t> odd = Utf16(u"xy");
  odd.push_back('z');
  ZPasteboardStandIn::WriteByAnotherProgram({{9, {{"public.utf16-plain-text", odd}}}});
  EXPECT_EQ(U16(ZClipboard::Get()), u"xy");
}

TEST_F(ZClipboardTest, RawDataReadsTheFirstConformingFlavourOfTheFirstItem) {
  ZPasteboardStandIn::WriteByAnotherProgram(
      {{2, {{"public.jpeg", {1}}, {"public.png", {2, 3}}, {"public.tiff", {4}}}}, {3, {{"public.png", {5}}}}});
  ZBuffer bytes;
  ZClipboard::Get(ZStringT<60>("public.image"), bytes);
  ASSERT_EQ(bytes.GetSize(), 1);
  EXPECT_EQ(bytes.GetData()[0], 1);
  ZClipboard::Get(ZStringT<60>("public.png"), bytes);
  ASSERT_EQ(bytes.GetSize(), 2);
  EXPECT_EQ(bytes.GetData()[1], 3);

  ZBuffer out;
  out.Allocate(3);
  out.GetData()[0] = 7;
  out.GetData()[1] = 8;
  out.GetData()[2] = 9;
  ZClipboard::Set(ZStringT<60>("com.example.raw"), out);
  ZClipboard::Get(ZStringT<60>("com.example.raw"), bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes.GetData(), bytes.GetData() + bytes.GetSize()), (std::vector<uint8_t>{7, 8, 9}));
}

TEST_F(ZClipboardTest, EachFailureHasItsMessage) {
  auto setText = [] { ZClipboard::Set(ZStringT<60>("text")); };
  auto getText = [] { (void)ZClipboard::Get(); };
  struct Case {
    const char* What;
    void (*Arrange)();
    void (*Call)();
    const char* Message;
  } cases[] = {
      {"open for writing", [] { ZPasteboardStandIn::Fail.Create = -1; }, setText,
       "Error accessing system clipboard."},
      {"clear", [] { ZPasteboardStandIn::Fail.Clear = -1; }, setText, "Error opening system clipboard."},
      {"taken between clearing and synchronising",
       [] { ZPasteboardStandIn::Fail.SynchronizeReportsForeignChange = true; }, setText,
       "Error opening system clipboard."},
      {"data object", [] { ZCFDataCreateFails = true; }, setText, "Error copying data to system clipboard."},
      {"put", [] { ZPasteboardStandIn::Fail.PutItemFlavor = -1; }, setText,
       "Error copying data to system clipboard."},
      {"open for reading", [] { ZPasteboardStandIn::Fail.Create = -1; }, getText,
       "Error accessing system clipboard."},
      {"count", [] { ZPasteboardStandIn::Fail.GetItemCount = -1; }, getText, "Error accessing system clipboard."},
      {"nothing at all", [] {}, getText, "System clipboard is empty."},
      {"item identifier",
       [] {
         ZPasteboardStandIn::WriteByAnotherProgram({{1, {{"public.utf16-plain-text", {'a', 0}}}}});
         ZPasteboardStandIn::Fail.GetItemIdentifier = -1;
       },
       getText, "Error accessing system clipboard."},
      {"flavour list",
       [] {
         ZPasteboardStandIn::WriteByAnotherProgram({{1, {{"public.utf16-plain-text", {'a', 0}}}}});
         ZPasteboardStandIn::Fail.CopyItemFlavors = -1;
       },
       getText, "Error accessing system clipboard."},
      {"flavour data",
       [] {
         ZPasteboardStandIn::WriteByAnotherProgram({{1, {{"public.utf16-plain-text", {'a', 0}}}}});
         ZPasteboardStandIn::Fail.CopyItemFlavorData = -1;
       },
       getText, "Error getting data from system clipboard."},
      {"only an image", [] { ZPasteboardStandIn::WriteByAnotherProgram({{1, {{"public.png", {1, 2}}}}}); },
       getText, "Clipboard is empty."},
      {"empty text data",
       [] { ZPasteboardStandIn::WriteByAnotherProgram({{1, {{"public.utf16-plain-text", {}}}}}); }, getText,
       "Clipboard is empty."},
  };
  for (const Case& c : cases) {
    ZPasteboardStandIn::Reset();
    ZCFDataCreateFails = false;
    c.Arrange();
    EXPECT_EQ(MessageOf(c.Call), c.Message) << c.What;
  }
}

ZXmlItem MakePreset() {
  ZXmlItem preset(ZStringT<60>("Preset"));
  preset.SetAttribute("name", ZStringT<60>(u"Gr\u00f6\u00dfe \u2013 \u97f3\u8272"));
  ZXmlItem& band = preset.GetSubItem(ZStringT<60>(u"B\u00e4nd"));
  band.SetAttribute("gain", 1.5);
  band.SetAttribute("label", ZStringT<60>(u"\u00c9t\u00e9 \"<&>\""));
  preset.GetSubItem(ZStringT<60>("Empty"));
  return preset;
}

TEST_F(ZClipboardTest, PresetsWithNonAsciiNamesRoundTripInBothForms) {
  for (char base64 : {char(1), char(0)}) {
    ZXmlItem preset = MakePreset();
    ZClipboard::Set(preset, base64);
    const ZStringT<60> text = ZClipboard::Get();
    if (base64) {
      EXPECT_EQ(text[0], u'$');
      EXPECT_EQ(text.SearchCST(ZStringT<60>("\n"), 0), -1);
    } else {
      EXPECT_EQ(text.SearchCST(ZStringT<60>("<?xml"), 0), 0);
    }
    ZXmlItem pasted(ZStringT<60>("Other"));
    pasted.SetAttribute("stale", 1);
    ZClipboard::Get(pasted);
    EXPECT_EQ(pasted.CompareTheEntireXML(MakePreset()), 0) << int(base64);
    EXPECT_FALSE(pasted.HasAttribute("stale"));
  }
}

TEST_F(ZClipboardTest, AnEmptyTextClearsTheDocumentAndADamagedOneThrows) {
  ZXmlItem item = MakePreset();
  ZPasteboardStandIn::WriteByAnotherProgram({{1, {{"public.utf16-plain-text", {0, 0}}}}});
  ZClipboard::Get(item);
  EXPECT_EQ(item.GetAttributes().GetCount(), 0);
  EXPECT_FALSE(item.HasSubItem(ZStringT<60>(u"B\u00e4nd")));

  ZPasteboardStandIn::WriteByAnotherProgram({{1, {{"public.utf16-plain-text", Utf16(u"<Preset name=\"a")}}}});
  EXPECT_THROW(ZClipboard::Get(item), ZException);

  // No items, or none with text: an empty document as well.
  item = MakePreset();
  ZPasteboardStandIn::Reset();
  ZClipboard::Get(item);
  EXPECT_EQ(item.GetAttributes().GetCount(), 0);
  item = MakePreset();
  ZPasteboardStandIn::WriteByAnotherProgram({{1, {{"public.png", {1, 2}}}}});
  ZClipboard::Get(item);
  EXPECT_EQ(item.GetAttributes().GetCount(), 0);
}

}  // namespace
}  // namespace ZClipboardTests
