/*
 * Tests the lookup of module data folders. The environment points HOME, XDG_DATA_HOME and
 * XDG_DATA_DIRS into a temporary folder, where the vendor folder "Pellwick" sits under the global
 * and user roots. The tests check which folders get made, when a user lookup falls back to the
 * global folder, and when a global default file is copied into the user folder.
 */
#include "data/ZModuleDataFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "data/ZFile.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace {

using D = ZModuleDataFolders;

// stat succeeds for any existing path, file or folder alike.
bool Present(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The vendor's folders of the test live in a temporary folder.
class ZModuleDataFoldersTest : public testing::Test {
protected:
  void SetUp() override {
    Env.Set("HOME", Temp / "home");
    Env.Set("XDG_DATA_HOME", Temp / "user");
    Env.Set("XDG_DATA_DIRS", Temp / "global");
    // Reset after setting the environment so the lookups see these roots.
    ZFile::SystemPath::ResetForTesting();
  }
  void TearDown() override { ZFile::SystemPath::ResetForTesting(); }

  ZTempFolder Temp;
  ZScopedEnvironment Env;
  // Declared after Temp so they are initialized from an existing temporary folder.
  const std::string Global = Temp / "global/Pellwick", User = Temp / "user/Pellwick";
};

TEST_F(ZModuleDataFoldersTest, GlobalSubFoldersAreMadeWhenAskedFor) {
  // Asking for a global subfolder creates it, and an empty name gives the vendor folder itself.
  EXPECT_EQ(Narrow(D::GetDataPath_Global("Fonts")), Global + "/Fonts");
  EXPECT_TRUE(Present(Global + "/Fonts"));
  EXPECT_EQ(Narrow(D::GetDataPath_Global("")), Global);
  EXPECT_EQ(Narrow(D::GetDataPath_File_Global_RootLevel("a.xml")), Global + "/a.xml");
  EXPECT_EQ(Narrow(D::GetDataPath_File_Global("Vandrell", "a.xml")), Global + "/Vandrell/a.xml");
  EXPECT_TRUE(Present(Global + "/Vandrell"));
}

TEST_F(ZModuleDataFoldersTest, MissingUserSubFoldersFallBackOrAreMade) {
  // With the flag set and no user subfolder, the global one is returned and made, while the user
  // one is not.
  EXPECT_EQ(Narrow(D::GetDataPath_User("Styles", 1)), Global + "/Styles");
  EXPECT_TRUE(Present(Global + "/Styles"));
  EXPECT_FALSE(Present(User + "/Styles"));

  // With the flag clear, the user subfolder is made and returned.
  EXPECT_EQ(Narrow(D::GetDataPath_User("Styles", 0)), User + "/Styles");
  EXPECT_TRUE(Present(User + "/Styles"));
  // Now it exists: no fall-back any more.
  EXPECT_EQ(Narrow(D::GetDataPath_User("Styles", 1)), User + "/Styles");
  EXPECT_EQ(Narrow(D::GetDataPath_User("", 0)), User);
}

TEST_F(ZModuleDataFoldersTest, UserFilesGetTheirDefaultCopiedOnce) {
  D::GetDataPath_Global("Vandrell");
  ZTempFolder::Put(Global + "/Vandrell/settings.xml", "default");
  const std::string path = User + "/Vandrell/settings.xml";
  // With the flag set, the global default is copied into the user path.
  EXPECT_EQ(Narrow(D::GetDataPath_File_User("Vandrell", "settings.xml", 1)), path);
  EXPECT_EQ(ZTempFolder::Get(path), "default");
  // The user's own file is kept.
  ZTempFolder::Put(path, "mine");
  D::GetDataPath_File_User("Vandrell", "settings.xml", 1);
  EXPECT_EQ(ZTempFolder::Get(path), "mine");
  // Without the flag nothing is copied.
  ZTempFolder::Put(Global + "/Vandrell/other.xml", "default");
  EXPECT_EQ(Narrow(D::GetDataPath_File_User("Vandrell", "other.xml", 0)), User + "/Vandrell/other.xml");
  EXPECT_FALSE(Present(User + "/Vandrell/other.xml"));
}

TEST_F(ZModuleDataFoldersTest, AMissingDefaultLeavesOnlyTheFolder) {
  // Without a global default, only the user subfolder is made.
  EXPECT_EQ(Narrow(D::GetDataPath_File_User("Vandrell", "none.xml", 1)), User + "/Vandrell/none.xml");
  EXPECT_TRUE(Present(User + "/Vandrell"));
  EXPECT_FALSE(Present(User + "/Vandrell/none.xml"));
}

TEST_F(ZModuleDataFoldersTest, RootLevelFilesLiveDirectlyInTheVendorFolders) {
  D::GetDataPath_Global("");
  ZTempFolder::Put(Global + "/GPU.xml", "default");
  // Root-level files sit directly in the vendor folders and get the same copying rule.
  EXPECT_EQ(Narrow(D::GetDataPath_File_User_RootLevel("GPU.xml", 1)), User + "/GPU.xml");
  EXPECT_EQ(ZTempFolder::Get(User + "/GPU.xml"), "default");
  EXPECT_EQ(Narrow(D::GetDataPath_File_User_RootLevel("Plain.xml", 0)), User + "/Plain.xml");
}

TEST_F(ZModuleDataFoldersTest, SubFoldersThatCannotBeMadeAreSwallowedButTheDataFolderIsNot) {
  D::GetDataPath_Global("");
  ZTempFolder::Put(Global + "/blocked", "a file");
  // A file named like the parent blocks the subfolder; the failure is swallowed and the path is
  // still returned.
  EXPECT_EQ(Narrow(D::GetDataPath_Global("blocked/sub")), Global + "/blocked/sub");
  // The user lookup falls back to the global path because the user subfolder is missing.
  EXPECT_EQ(Narrow(D::GetDataPath_User("blocked/sub", 1)), Global + "/blocked/sub");

  ZTempFolder::Put(Temp / "file", "a file where the user's data should be");
  Env.Set("XDG_DATA_HOME", Temp / "file");
  ZFile::SystemPath::ResetForTesting();
  // When the user data root itself cannot be made, the lookup throws with code 0.
  EXPECT_EQ(CatchZ([] { D::GetDataPath_User("x", 0); }),
            (ZCaught{"Could not create path \"" + (Temp / "file") + "\".", 0}));
}

}  // namespace
