#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "graphics/ZBitmap.h"
#include "support/ZPngTest.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

// The test's own copy of the built-in images, to tell which one a call gave.
#include "data/ZFileIcons.inc"

namespace {

using SP = ZFile::SystemPath;

struct BuiltIn {
  const char* Name;
  const unsigned char* Data;
  int Size;
};

#define ZICON(name) {#name, ZFileIcon_##name, int(sizeof ZFileIcon_##name)}
const BuiltIn BuiltIns[] = {ZICON(home),      ZICON(documents), ZICON(downloads),
                            ZICON(desktop),   ZICON(folder),    ZICON(fileaudio),
                            ZICON(fileimage), ZICON(filetext),  ZICON(file)};
#undef ZICON

std::vector<uint8> PixelBytes(const ZBitmap& bitmap) {
  const uint8* p = reinterpret_cast<const uint8*>(bitmap.GetPixels());
  return std::vector<uint8>(p, p + size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()) * 4);
}

// The name of the built-in image the bitmap shows, or "" for none.
std::string Kind(const ZBitmap* bitmap) {
  if (!bitmap) return "(null)";
  for (const BuiltIn& image : BuiltIns) {
    ZBitmap decoded;
    decoded.LoadZIMG(image.Data, image.Size);
    if (decoded.GetWidth() == bitmap->GetWidth() && decoded.GetHeight() == bitmap->GetHeight() &&
        PixelBytes(decoded) == PixelBytes(*bitmap))
      return image.Name;
  }
  return "";
}

ZStringT<60> P(const std::string& path) { return ZPrivate::ZDecodeSystemText(path.c_str()); }

void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0777), 0) << path; }

// The icon caches live for the whole process, so every test works in a
// fresh temporary folder, with HOME inside it.
class ZFileIconTest : public testing::Test {
protected:
  void SetUp() override {
    MakeFolder(Home);
    Env.Set("HOME", Home);
    SP::ResetForTesting();
  }
  void TearDown() override { SP::ResetForTesting(); }

  ZBitmap* Icon(const std::string& path) { return ZFile::GetFileIcon(P(path), Unused); }

  // Each path gets the named built-in image, at scale 2.
  struct KindCase {
    std::string Path;
    const char* Kind;
  };
  void ExpectBuiltIns(const std::vector<KindCase>& cases) {
    for (const KindCase& c : cases) {
      SCOPED_TRACE(c.Path);
      ZBitmap* icon = Icon(c.Path);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(Kind(icon), c.Kind);
      EXPECT_EQ(icon->PixelScale, 2);
    }
  }

  ZTempFolder Temp;
  const std::string Home = Temp / "home";
  ZScopedEnvironment Env;
  ZBitmap Unused;
};

TEST_F(ZFileIconTest, BuiltInImagesAreDistinct32PixelImages) {
  for (size_t i = 0; i < std::size(BuiltIns); ++i) {
    SCOPED_TRACE(BuiltIns[i].Name);
    ZBitmap bitmap;
    bitmap.LoadZIMG(BuiltIns[i].Data, BuiltIns[i].Size);
    EXPECT_EQ(bitmap.GetWidth(), 32);
    EXPECT_EQ(bitmap.GetHeight(), 32);
    EXPECT_EQ(Kind(&bitmap), BuiltIns[i].Name);
  }
}

TEST_F(ZFileIconTest, FilesByTheirExtension) {
  for (const char* name : {"song.WAV", "b.flac", "photo.Png", "notes.txt", "README", "archive.zip", "x.tar.gz"})
    ZTempFolder::Put(Temp / name, "data");
  const std::vector<KindCase> cases = {
      {Temp / "song.WAV", "fileaudio"},  {Temp / "b.flac", "fileaudio"},   {Temp / "photo.Png", "fileimage"},
      {Temp / "notes.txt", "filetext"},  {Temp / "README", "file"},        {Temp / "archive.zip", "file"},
      {Temp / "x.tar.gz", "file"},       {Temp / "missing.mp3", "fileaudio"},  // nothing there: a file
      {Temp / "missing/dir.zimg", "fileimage"},
  };
  ExpectBuiltIns(cases);
  // One decoded image per kind.
  EXPECT_EQ(Icon(Temp / "song.WAV"), Icon(Temp / "b.flac"));
  EXPECT_EQ(Icon(Temp / "README"), Icon(Temp / "archive.zip"));
  EXPECT_NE(Icon(Temp / "README"), Icon(Temp / "song.WAV"));
}

TEST_F(ZFileIconTest, SystemFoldersGetTheirImages) {
  for (const char* name : {"Documents", "Downloads", "Desktop", "Other"}) MakeFolder(Home + "/" + name);
  MakeFolder(Temp / "plain");
  // The home folder under another case and with diacritics, through links.
  ASSERT_EQ(::symlink(Home.c_str(), (Temp / "HOME").c_str()), 0);
  ASSERT_EQ(::symlink(Home.c_str(), (Temp / "h\xC3\xB4me").c_str()), 0);

  const std::vector<KindCase> cases = {
      {Home, "home"},
      {Temp / "HOME", "home"},
      {Temp / "h\xC3\xB4me", "home"},
      {Home + "/Documents", "documents"},
      {Home + "/DOWNLOADS", "file"},  // no such folder here: a file without extension
      {Home + "/Downloads", "downloads"},
      {Home + "/Desktop", "desktop"},
      {Home + "/Other", "folder"},
      {Temp / "plain", "folder"},
      {Home + "/", "folder"},  // not the same text as the home folder
  };
  ExpectBuiltIns(cases);
}

TEST_F(ZFileIconTest, FolderIconFilesAreInheritedAndKept) {
  const std::string top = Temp / "project", inner = top + "/a/b", own = top + "/own";
  MakeFolder(top);
  MakeFolder(top + "/a");
  MakeFolder(inner);
  MakeFolder(own);
  std::vector<uint32_t> big(32 * 32, 0x336699FF), small(16 * 16, 0xCC0000FF);
  ZTempFolder::Put(top + "/.directoryicon", ZWriteRgbaPng(32, 32, big));
  ZTempFolder::Put(own + "/.directoryicon", ZWriteRgbaPng(16, 16, small));

  ZBitmap* topIcon = Icon(top);
  ASSERT_NE(topIcon, nullptr);
  EXPECT_EQ(Kind(topIcon), "");
  EXPECT_EQ(topIcon->GetWidth(), 32);
  EXPECT_EQ(topIcon->PixelScale, 2);
  EXPECT_EQ(topIcon->GetPixels()[0].B, 0x99);
  EXPECT_EQ(Icon(top + "/a"), topIcon);
  EXPECT_EQ(Icon(inner), topIcon);

  ZBitmap* ownIcon = Icon(own);
  ASSERT_NE(ownIcon, nullptr);
  EXPECT_NE(ownIcon, topIcon);
  EXPECT_EQ(ownIcon->GetWidth(), 16);
  EXPECT_EQ(ownIcon->PixelScale, 1);

  // Files inside go by their extension; a changed icon file keeps its first
  // image; a removed one lets the walk go on upwards.
  EXPECT_EQ(Kind(Icon(inner + "/x.txt")), "filetext");
  ZTempFolder::Put(top + "/.directoryicon", ZWriteRgbaPng(32, 32, std::vector<uint32_t>(32 * 32, 0xFFFFFFFF)));
  EXPECT_EQ(Icon(top), topIcon);
  EXPECT_EQ(topIcon->GetPixels()[0].B, 0x99);
  ASSERT_EQ(::unlink((own + "/.directoryicon").c_str()), 0);
  EXPECT_EQ(Icon(own), topIcon);
}

TEST_F(ZFileIconTest, UnreadableFolderIconFileGivesNullAndIsTriedAgain) {
  const std::string bad = Temp / "bad", below = bad + "/below", odd = Temp / "odd";
  MakeFolder(bad);
  MakeFolder(below);
  MakeFolder(odd);
  ZTempFolder::Put(bad + "/.directoryicon", "not a PNG");
  EXPECT_EQ(Icon(bad), nullptr);
  EXPECT_EQ(Icon(below), nullptr);
  // A folder of that name cannot be read as an image either.
  MakeFolder(odd + "/.directoryicon");
  EXPECT_EQ(Icon(odd), nullptr);

  // Nothing was kept: a repaired file is read on the next call.
  ZTempFolder::Put(bad + "/.directoryicon", ZWriteRgbaPng(24, 24, std::vector<uint32_t>(24 * 24, 0x10203040)));
  ZBitmap* repaired = Icon(below);
  ASSERT_NE(repaired, nullptr);
  EXPECT_EQ(repaired->GetWidth(), 24);
  EXPECT_EQ(repaired->PixelScale, 2);
  EXPECT_EQ(Icon(bad), repaired);
}

}  // namespace
