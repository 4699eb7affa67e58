// The pasteboard stand-in: items and flavours, ownership against another
// program, the failure switches, type conformance, and arrays and data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appkit/Pasteboard.h"

namespace pasteboardkitTests {
namespace {

CFStringRef Name(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

struct Fixture : ::testing::Test {
  void SetUp() override { ZPasteboardStandIn::Reset(); }
  void TearDown() override { ZPasteboardStandIn::Reset(); }

  PasteboardRef Open() {
    CFStringRef name = Name(kPasteboardClipboardName);
    PasteboardRef pasteboard = nullptr;
    EXPECT_EQ(PasteboardCreate(name, &pasteboard), noErr);
    CFRelease(name);
    return pasteboard;
  }
  OSStatus Put(PasteboardRef pasteboard, uintptr_t item, const char* type, const std::string& bytes) {
    CFStringRef flavor = Name(type);
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()), CFIndex(bytes.size()));
    const OSStatus status =
        PasteboardPutItemFlavor(pasteboard, reinterpret_cast<PasteboardItemID>(item), flavor, data, 0);
    CFRelease(data);
    CFRelease(flavor);
    return status;
  }
};

using PasteboardKit = Fixture;

TEST_F(PasteboardKit, OwnerPutsItemsAndFlavoursThatReadBackInOrder) {
  PasteboardRef pasteboard = Open();
  // Not the owner before clearing.
  EXPECT_EQ(Put(pasteboard, 1, "public.utf8-plain-text", "x"), notPasteboardOwnerErr);
  ASSERT_EQ(PasteboardClear(pasteboard), noErr);
  EXPECT_EQ(PasteboardSynchronize(pasteboard), kPasteboardClientIsOwner);
  EXPECT_EQ(Put(pasteboard, 1, "public.utf8-plain-text", "abc"), noErr);
  EXPECT_EQ(Put(pasteboard, 1, "public.png", "PNG"), noErr);
  EXPECT_EQ(Put(pasteboard, 1, "PUBLIC.PNG", "again"), duplicatePasteboardFlavorErr);
  EXPECT_EQ(Put(pasteboard, 7, "public.rtf", "{}"), noErr);

  ItemCount count = 0;
  ASSERT_EQ(PasteboardGetItemCount(pasteboard, &count), noErr);
  EXPECT_EQ(count, 2u);
  PasteboardItemID item = nullptr;
  EXPECT_EQ(PasteboardGetItemIdentifier(pasteboard, 0, &item), badPasteboardIndexErr);
  EXPECT_EQ(PasteboardGetItemIdentifier(pasteboard, 3, &item), badPasteboardIndexErr);
  ASSERT_EQ(PasteboardGetItemIdentifier(pasteboard, 2, &item), noErr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(item), 7u);
  ASSERT_EQ(PasteboardGetItemIdentifier(pasteboard, 1, &item), noErr);

  CFArrayRef flavors = nullptr;
  ASSERT_EQ(PasteboardCopyItemFlavors(pasteboard, item, &flavors), noErr);
  ASSERT_EQ(CFArrayGetCount(flavors), 2);
  EXPECT_STREQ(ZCFStringBytes(static_cast<CFStringRef>(CFArrayGetValueAtIndex(flavors, 0))),
               "public.utf8-plain-text");
  EXPECT_STREQ(ZCFStringBytes(static_cast<CFStringRef>(CFArrayGetValueAtIndex(flavors, 1))), "public.png");
  EXPECT_EQ(CFArrayGetValueAtIndex(flavors, 2), nullptr);
  CFRelease(flavors);

  CFStringRef png = Name("public.png"), tiff = Name("public.tiff");
  CFDataRef data = nullptr;
  ASSERT_EQ(PasteboardCopyItemFlavorData(pasteboard, item, png, &data), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), size_t(CFDataGetLength(data))), "PNG");
  CFRelease(data);
  EXPECT_EQ(PasteboardCopyItemFlavorData(pasteboard, item, tiff, &data), badPasteboardFlavorErr);
  EXPECT_EQ(PasteboardCopyItemFlavorData(pasteboard, reinterpret_cast<PasteboardItemID>(99), png, &data),
            badPasteboardItemErr);
  CFRelease(png);
  CFRelease(tiff);
  CFRelease(pasteboard);
}

TEST_F(PasteboardKit, AnotherProgramTakesTheOwnerMarkAndReferencesSeeTheChange) {
  PasteboardRef pasteboard = Open();
  ASSERT_EQ(PasteboardClear(pasteboard), noErr);
  ZPasteboardStandIn::WriteByAnotherProgram({{5, {{"public.utf16-plain-text", {'h', 0}}}}});
  EXPECT_EQ(PasteboardSynchronize(pasteboard), kPasteboardModified);
  EXPECT_EQ(PasteboardSynchronize(pasteboard), 0u);
  EXPECT_EQ(Put(pasteboard, 1, "public.png", "x"), notPasteboardOwnerErr);
  ASSERT_EQ(ZPasteboardStandIn::Contents().size(), 1u);
  EXPECT_EQ(ZPasteboardStandIn::Contents()[0].ID, 5u);
  CFRelease(pasteboard);

  // Only the general pasteboard exists.
  CFStringRef other = Name("com.apple.pasteboard.find");
  PasteboardRef none = nullptr;
  EXPECT_EQ(PasteboardCreate(other, &none), paramErr);
  EXPECT_EQ(none, nullptr);
  CFRelease(other);
}

TEST_F(PasteboardKit, EachFailureSwitchFailsItsCallOnly) {
  PasteboardRef pasteboard = Open();
  ASSERT_EQ(PasteboardClear(pasteboard), noErr);
  ASSERT_EQ(Put(pasteboard, 1, "public.png", "x"), noErr);
  PasteboardItemID item = reinterpret_cast<PasteboardItemID>(1);
  CFStringRef png = Name("public.png");
  ItemCount count = 0;
  CFArrayRef flavors = nullptr;
  CFDataRef data = nullptr;
  PasteboardRef second = nullptr;
  CFStringRef name = Name(kPasteboardClipboardName);
  const OSStatus failure = -1;

  ZPasteboardStandIn::Fail.Create = failure;
  EXPECT_EQ(PasteboardCreate(name, &second), failure);
  ZPasteboardStandIn::Fail = {};
  ZPasteboardStandIn::Fail.Clear = failure;
  EXPECT_EQ(PasteboardClear(pasteboard), failure);
  EXPECT_EQ(ZPasteboardStandIn::Contents().size(), 1u);
  ZPasteboardStandIn::Fail = {};
  ZPasteboardStandIn::Fail.PutItemFlavor = failure;
  EXPECT_EQ(Put(pasteboard, 1, "public.tiff", "x"), failure);
  ZPasteboardStandIn::Fail = {};
  ZPasteboardStandIn::Fail.GetItemCount = failure;
  EXPECT_EQ(PasteboardGetItemCount(pasteboard, &count), failure);
  ZPasteboardStandIn::Fail = {};
  ZPasteboardStandIn::Fail.GetItemIdentifier = failure;
  EXPECT_EQ(PasteboardGetItemIdentifier(pasteboard, 1, &item), failure);
  ZPasteboardStandIn::Fail = {};
  ZPasteboardStandIn::Fail.CopyItemFlavors = failure;
  EXPECT_EQ(PasteboardCopyItemFlavors(pasteboard, item, &flavors), failure);
  ZPasteboardStandIn::Fail = {};
  ZPasteboardStandIn::Fail.CopyItemFlavorData = failure;
  EXPECT_EQ(PasteboardCopyItemFlavorData(pasteboard, item, png, &data), failure);
  ZPasteboardStandIn::Fail = {};
  ZPasteboardStandIn::Fail.SynchronizeReportsForeignChange = true;
  EXPECT_EQ(PasteboardSynchronize(pasteboard), kPasteboardModified);
  ZPasteboardStandIn::Fail = {};

  ZCFDataCreateFails = true;
  const uint8_t byte = 1;
  EXPECT_EQ(CFDataCreate(nullptr, &byte, 1), nullptr);
  ZCFDataCreateFails = false;
  CFDataRef one = CFDataCreate(nullptr, &byte, 1);
  EXPECT_EQ(CFDataGetLength(one), 1);
  CFRelease(one);
  CFRelease(name);
  CFRelease(png);
  CFRelease(pasteboard);
}

TEST(PasteboardKitConformance, TypesConformToThemselvesAndTheirAncestorsOnly) {
  struct Case {
    const char* Type;
    const char* Target;
    bool Conforms;
  } cases[] = {
      {"public.utf16-plain-text", "public.utf16-plain-text", true},
      {"PUBLIC.UTF16-Plain-Text", "public.utf16-plain-text", true},
      {"public.utf16-plain-text", "public.plain-text", true},
      {"public.utf16-plain-text", "public.text", true},
      {"public.utf16-plain-text", "public.item", true},
      {"public.utf8-plain-text", "public.utf16-plain-text", false},
      {"public.plain-text", "public.utf16-plain-text", false},
      {"public.png", "public.image", true},
      {"public.png", "public.content", true},
      {"public.png", "public.utf16-plain-text", false},
      {"public.file-url", "public.data", true},
      {"com.example.unknown", "public.data", false},
  };
  for (const Case& c : cases) {
    CFStringRef a = Name(c.Type), b = Name(c.Target);
    EXPECT_EQ(UTTypeConformsTo(a, b) != 0, c.Conforms) << c.Type << " -> " << c.Target;
    CFRelease(a);
    CFRelease(b);
  }
}

TEST(PasteboardKitArrays, RetainingArraysHoldTheirValues) {
  CFStringRef a = Name("a");
  const void* values[] = {a, a};
  CFArrayRef retaining = CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks);
  EXPECT_EQ(CFGetRetainCount(a), 3);
  CFArrayRef plain = CFArrayCreate(nullptr, values, 2, nullptr);
  EXPECT_EQ(CFGetRetainCount(a), 3);
  EXPECT_EQ(CFGetTypeID(plain), CFArrayGetTypeID());
  CFRelease(plain);
  CFRelease(retaining);
  EXPECT_EQ(CFGetRetainCount(a), 1);
  EXPECT_EQ(CFArrayCreate(nullptr, nullptr, 1, nullptr), nullptr);
  EXPECT_EQ(CFArrayGetCount(nullptr), 0);
  CFRelease(a);
}

}  // namespace
}  // namespace pasteboardkitTests
