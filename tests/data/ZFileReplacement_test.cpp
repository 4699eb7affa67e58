#include "data/ZFileReplacement.h"

#include <gtest/gtest.h>

#include <string>

#include "data/ZFile.h"
#include "data/ZFileStream.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "support/ZSaveCases.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace {

ZStringT<60> SystemName(const std::string& path) { return ZPrivate::ZDecodeSystemText(path.c_str()); }

ZXmlItem Document() {
  ZXmlItem item(ZStringT<60>("settings"));
  item.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("value")), ZVariant(1));
  return item;
}

TEST(ZFileReplacementTest, EveryWriterKeepsWhatTheFileWas) {
  ZTempFolder source;
  ZTempFolder::Put(source / "copied", "copied contents");
  const struct {
    const char* Name;
    std::function<bool(const std::string&)> Save;
  } writers[] = {
      {"the replacement itself", [](const std::string& path) {
         return ZFileReplacement::WriteWhole(path, "new", 3) == ZFileReplacement::Done;
       }},
      {"the replacing stream", [](const std::string& path) {
         ZReplacingFileStream out(SystemName(path));
         out.Write("new", 3);
         out.Commit();
         return true;
       }},
      {"a text document", [](const std::string& path) {
         Document().SaveXML(SystemName(path), 0);
         return true;
       }},
      {"a ZBX document", [](const std::string& path) {
         Document().SaveZBX(SystemName(path), 1);
         return true;
       }},
      {"a copy", [&](const std::string& path) {
         ZFile::CopyFile(SystemName(source / "copied"), SystemName(path));
         return true;
       }},
      {"a PNG picture", [](const std::string& path) {
         ZBitmap picture;
         picture.Create(ZVector2DT<int>(3, 2));
         picture.SavePNG(SystemName(path));
         return true;
       }},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.Name);
    ExpectSavesKeepTheFile(writer.Save);
  }
}

TEST(ZFileReplacementTest, RefusalsSayWhatWasRefused) {
  ZTempFolder folder;
  const std::string path = folder / "locked.xml";
  ZTempFolder::Put(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ZFileReplacement replacement;
  EXPECT_EQ(replacement.Begin(path), ZFileReplacement::ReadOnly);
  EXPECT_EQ(CatchZ([&] { Document().SaveXML(SystemName(path), 0); }),
            (ZCaught{"File \"" + path +
                         "\" could not be created. Make sure there is no write-protected file already existing.",
                     ZException::CodeOpen}));
  // Links that loop are refused, not followed forever.
  ASSERT_EQ(::symlink("b", (folder / "a").c_str()), 0);
  ASSERT_EQ(::symlink("a", (folder / "b").c_str()), 0);
  EXPECT_EQ(replacement.Begin(folder / "a"), ZFileReplacement::NotCreated);
  EXPECT_EQ(ZTempFolder::Get(path), "old");
}

TEST(ZFileReplacementTest, ANameNearTheLimitStillSaves) {
  ZTempFolder folder;
  const std::string path = folder / (std::string(250, 'n') + ".png");
  ZTempFolder::Put(path, "old");
  EXPECT_EQ(ZFileReplacement::WriteWhole(path, "new", 3), ZFileReplacement::Done);
  EXPECT_EQ(ZTempFolder::Get(path), "new");
  EXPECT_EQ(folder.Names().size(), 1u);
}

}  // namespace
