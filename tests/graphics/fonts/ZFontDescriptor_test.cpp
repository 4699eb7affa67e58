/*
 * Checks how ZFont builds its static SystemFonts list: a scan of the fixture's font folder, or of
 * system folders such as the user's font folder when that folder holds no font, plus a ZBX cache
 * file that a later process rereads, and a look-up by face and style. Restart closes and reopens
 * the font system between steps. ScannedFileOpens counts the font files a scan really opened,
 * which shows whether faces came from the cache. Other tests feed SetFace hand-built FreeType face
 * records and round-trip a descriptor through ZXmlStore.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlStore.h"
#include "graphics/ZFont.h"
#include "support/ZFontTest.h"

namespace ZFontDescriptorTests {
namespace {

// Keeps only the low byte of each character, so a face read from a byte like 0xE9 narrows back to
// that same byte and compares equal to the source literal.
std::string Narrow(const ZStringT<60>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += char(s[i]);
  return out;
}

// The face list as "face:IB" texts.
std::vector<std::string> Faces() {
  std::vector<std::string> out;
  for (const ZFontDescriptor* d : ZFont::SystemFonts)
    out.push_back(Narrow(d->Face) + ":" + char('0' + d->Italic) + char('0' + d->Bold));
  return out;
}

// The scan must return exactly this sorted order for the six files the fixture adds.
const std::vector<std::string> StandardFaces{"DejaVu Sans Book:00", "Roboto:00", "Roboto:01", "Roboto:10",
                                             "Roboto Bold Italic:11", "Roboto Thin:00"};

// Ends the font system and starts it again, as a new process would.
void Restart() {
  ZFont::Close();
  ZFont::Init();
}

using ZFontDescriptorTest = ZFontFolderTest;

TEST_F(ZFontDescriptorTest, ScanListsTheModuleFolderSortedAndCachesIt) {
  AddStandardFonts();
  ZFont::ScanSystemFonts();
  EXPECT_EQ(Faces(), StandardFaces);  // no system font takes part
  // One open per font file, since no cache exists yet.
  EXPECT_EQ(ZFont::ScannedFileOpens, 6);
  const std::string cache = ZTempFolder::Get(CachePath());
  ASSERT_FALSE(cache.empty());

  // The cache is a plain ZBX document of the descriptors.
  ZXmlItem document;
  document.Load(ZStringT<60>(CachePath().c_str()));
  EXPECT_EQ(Narrow(document.Name), "ZSystemFontCacheAll");
  EXPECT_EQ(document.GetChildren().GetCount(), 6);
  const ZXmlItem* boldItalic = nullptr;
  for (const ZXmlItem* item = document.GetChildren().GetFirst(); item; item = item->GetNext())
    if (Narrow(item->GetAttribute("Face", ZStringT<60>())) == "Roboto Bold Italic") boldItalic = item;
  ASSERT_NE(boldItalic, nullptr);
  EXPECT_EQ(boldItalic->GetExistingAttribute("I").GetInt32(), 1);
  EXPECT_EQ(boldItalic->GetExistingAttribute("B").GetInt32(), 1);

  // A second scan does nothing; a rescan appends again.
  ZFont::ScanSystemFonts();
  EXPECT_EQ(ZFont::SystemFonts.GetCount(), 6);
  ZFont::ReScanSystemFonts();
  EXPECT_EQ(ZFont::SystemFonts.GetCount(), 12);

  // A new process takes every face from the cache without opening it, and
  // leaves the cache as it was.
  Restart();
  // The counter is static and survives Restart, so it is cleared here so that it counts only this
  // scan.
  ZFont::ScannedFileOpens = 0;
  ZFont::ScanSystemFonts();
  EXPECT_EQ(Faces(), StandardFaces);
  EXPECT_EQ(ZFont::ScannedFileOpens, 0);
  // The cache text must match byte for byte, which shows a scan that is fully served from the
  // cache does not rewrite the file.
  EXPECT_EQ(ZTempFolder::Get(CachePath()), cache);
}

TEST_F(ZFontDescriptorTest, CacheEntriesOfGoneFilesAreDropped) {
  AddStandardFonts();
  ZFont::ScanSystemFonts();
  const std::string cache = ZTempFolder::Get(CachePath());
  // The file sits in a subfolder, so the scan has to walk subfolders.
  ASSERT_EQ(std::remove((FontsFolder + "/more/Roboto-Thin.ttf").c_str()), 0);
  Restart();
  ZFont::ScanSystemFonts();
  // The deleted file's face is left out of the list even though the cache still names it.
  EXPECT_EQ(ZFont::SystemFonts.GetCount(), 5);
  // Without a new face the file keeps the entry.
  EXPECT_EQ(ZTempFolder::Get(CachePath()), cache);

  AddFont(ZFontTestFiles::Roboto("Medium"), "Roboto-Medium.ttf");
  Restart();
  ZFont::ScannedFileOpens = 0;
  ZFont::ScanSystemFonts();
  // Only the new Medium file is opened; the other five faces come from the cache.
  EXPECT_EQ(ZFont::ScannedFileOpens, 1);
  ZXmlItem document;
  document.Load(ZStringT<60>(CachePath().c_str()));
  // Once the cache is rewritten it holds 5 surviving faces plus Medium, and the stale Thin entry
  // is gone.
  EXPECT_EQ(document.GetChildren().GetCount(), 6);
  for (const ZXmlItem* item = document.GetChildren().GetFirst(); item; item = item->GetNext())
    EXPECT_NE(Narrow(item->GetAttribute("Face", ZStringT<60>())), "Roboto Thin");
}

TEST_F(ZFontDescriptorTest, DamagedCacheAndRefusedFilesAreReadPast) {
  AddStandardFonts();
  // 500 filler bytes are not a valid font; the scan must skip the file without failing.
  ZTempFolder::Put(FontsFolder + "/broken.ttf", std::string(500, 'x'));
  std::filesystem::create_directories(Temp / "user/Pellwick");
  // A cache with a ZBX header and junk after it must be ignored and then replaced by a full
  // 6-entry cache.
  ZTempFolder::Put(CachePath(), "ZBX\x01 damaged");
  ZFont::ScanSystemFonts();
  EXPECT_EQ(Faces(), StandardFaces);
  ZXmlItem document;
  document.Load(ZStringT<60>(CachePath().c_str()));
  EXPECT_EQ(document.GetChildren().GetCount(), 6);
}

TEST_F(ZFontDescriptorTest, SystemFoldersStandInWhenTheModuleFolderHasNoFont) {
  // The user's font folder is one of them.
  std::filesystem::create_directories(Temp / "home/.local/share/fonts");
  ZTempFolder::Put(Temp / "home/.local/share/fonts/Mine.ttf", ZTempFolder::Get(ZFontTestFiles::Roboto("Thin")));
  // The only file in the font folder is not a font, which makes the scan fall back to system
  // folders.
  ZTempFolder::Put(FontsFolder + "/readme.txt", "not a font");
  ZFont::ScanSystemFonts();
  ZFontDescriptor thin;
  // The result is not checked; the call only has to find the face without throwing.
  ZFont::GetSystemFontDescriptor(ZStringT<60>("Roboto Thin"), 0, 0, 0, thin);
  bool mine = false;
  for (const ZFontDescriptor* d : ZFont::SystemFonts)
    mine = mine || Narrow(d->Path) == Temp / "home/.local/share/fonts/Mine.ttf";
  EXPECT_TRUE(mine);
}

TEST_F(ZFontDescriptorTest, LookUp) {
  AddStandardFonts();
  // The look-up scans by itself.
  ZFontDescriptor out;
  // A lowercase name still matches, so face names compare without regard to case.
  ZFont::GetSystemFontDescriptor(ZStringT<60>("roboto"), 0, 0, 0, out);
  EXPECT_EQ(Narrow(out.Face), "Roboto");
  EXPECT_EQ(Narrow(out.Path), FontsFolder + "/Roboto-Regular.ttf");
  // Any nonzero style argument counts as set, so 2 selects the bold file.
  ZFont::GetSystemFontDescriptor(ZStringT<60>("Roboto"), 2, 0, 0, out);
  EXPECT_EQ(Narrow(out.Path), FontsFolder + "/Roboto-Bold.ttf");
  EXPECT_EQ(out.Bold, 1);
  ZFont::GetSystemFontDescriptor(ZStringT<60>("Roboto Bold Italic"), 1, 1, 0, out);
  EXPECT_EQ(out.Italic, 1);

  struct Case {
    const char* Face;
    char Bold, Italic, Accept;
    const char* Result;
  };
  // A face with both styles set is named "Roboto Bold Italic", so "Roboto" with bold and italic
  // fails unless Accept allows the regular face. A name that is only a prefix, such as "Robot", is
  // not found at all.
  const Case cases[] = {
      {"Roboto", 1, 1, 0, "Font Roboto was not found in the system with correct styles."},
      {"Roboto", 1, 1, 1, "Roboto:00"},
      {"Roboto Thin", 1, 0, 1, "Roboto Thin:00"},
      {"Roboto Thin", 1, 0, 0, "Font Roboto Thin was not found in the system with correct styles."},
      {"Robot", 0, 0, 1, "Font Robot was not found in the system."},
      {"", 0, 0, 1, "Font  was not found in the system."},
  };
  for (const Case& c : cases) {
    std::string result;
    try {
      ZFontDescriptor d;
      ZFont::GetSystemFontDescriptor(ZStringT<60>(c.Face), c.Bold, c.Italic, c.Accept, d);
      result = Narrow(d.Face) + ":" + char('0' + d.Italic) + char('0' + d.Bold);
    } catch (const ZException& e) {
      result = Narrow(e.GetMessage());
      // Every failed look-up throws with code 0.
      EXPECT_EQ(e.GetCode(), 0);
    }
    EXPECT_EQ(result, c.Result) << c.Face;
  }
}

TEST(ZFontDescriptorFaceTest, NamesAndFlagsFromTheFace) {
  struct Case {
    const char* Family;
    const char* Style;
    long Flags;
    const char* Result;
  };
  // The style joins the family name except when it is empty, null, a regular style in any case, or
  // a lone Bold or Italic. The flags alone set Italic and Bold. A null family throws.
  const Case cases[] = {
      {"Roboto", "Bold Italic", FT_STYLE_FLAG_ITALIC | FT_STYLE_FLAG_BOLD, "Roboto Bold Italic:11"},
      {"Roboto", "REGULAR", 0, "Roboto:00"},
      {"Roboto", "italic", FT_STYLE_FLAG_ITALIC, "Roboto:10"},
      {"Roboto", "Bold", FT_STYLE_FLAG_BOLD, "Roboto:01"},
      {"Roboto", "", 0, "Roboto:00"},
      {"Roboto", nullptr, 0, "Roboto:00"},
      {"Caf\xe9", "Book", 0, "Caf\xe9 Book:00"},
      {nullptr, "Regular", 0, "Invalid font family name."},
  };
  for (const Case& c : cases) {
    // The record is zero-filled, so only the three fields set below carry data.
    FT_FaceRec face{};
    face.family_name = const_cast<FT_String*>(c.Family);
    face.style_name = const_cast<FT_String*>(c.Style);
    face.style_flags = c.Flags;
    ZFontDescriptor d;
    d.Path = "kept";
    std::string result;
    try {
      d.SetFace(&face);
      result = Narrow(d.Face) + ":" + char('0' + d.Italic) + char('0' + d.Bold);
      // SetFace changes only the name and flags, and the path stays as it was.
      EXPECT_EQ(Narrow(d.Path), "kept");
    } catch (const ZException& e) {
      result = Narrow(e.GetMessage());
    }
    EXPECT_EQ(result, c.Result);
  }
  // Bytes above 127 widen as signed values, as the string type takes them.
  FT_FaceRec face{};
  face.family_name = const_cast<FT_String*>("Caf\xe9");
  ZFontDescriptor d;
  d.SetFace(&face);
  // Through a signed char, the byte 0xE9 reads as -23 and is sign-extended when widened.
  EXPECT_EQ(d.Face[3], ZChar(0xFFE9));
}

TEST(ZFontDescriptorStoreTest, StoreWritesFlagsOnlyWhenSet) {
  ZFontDescriptor d;
  d.Path = "/x/a.ttf";
  d.Face = "A";
  d.Bold = 1;
  ZXmlItem item(ZStringT<60>("Font"));
  ZXmlStore save(item, ZXmlStore::Saving);
  // Italic is 0, so only B is written.
  d.Store(save);
  EXPECT_FALSE(item.HasAttribute("I"));
  EXPECT_TRUE(item.HasAttribute("B"));

  ZFontDescriptor back;
  back.Italic = 1;
  back.Path = "kept";
  // With Path removed, the load must leave the field's current value alone.
  item.DeleteAttribute("Path");
  // Mode 0 instead of Saving makes Store read from the item.
  ZXmlStore load(item, 0);
  back.Store(load);
  EXPECT_EQ(Narrow(back.Path), "kept");
  EXPECT_EQ(Narrow(back.Face), "A");
  EXPECT_EQ(back.Italic, 0);
  EXPECT_EQ(back.Bold, 1);
}

}  // namespace
}  // namespace ZFontDescriptorTests
