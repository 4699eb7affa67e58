/*
 * Tests how ZFile::SystemPath builds its table of folders from HOME, XDG_DATA_HOME, XDG_DATA_DIRS
 * and TMPDIR. The fixture points these variables into a temporary folder through
 * ZScopedEnvironment and resets the cached table before and after each test, so no composed path
 * carries over from one test to the next. Each call to Get both returns a path and creates that
 * folder. The tests check that only the requested folder is made and that the table is built once
 * until it is reset. They also check the fallbacks for missing or relative variables and the error
 * raised when a folder cannot be made.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

namespace {

using SP = ZFile::SystemPath;

// stat follows links, so a link to a folder counts as a folder; any stat failure gives false.
bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Points HOME and the XDG variables into a temporary folder and makes the
// table compose anew; puts everything back afterwards.
class ZSystemPathTest : public testing::Test {
protected:
  void SetUp() override {
    Env.Set("HOME", Home);
    Env.Set("XDG_DATA_HOME", Temp / "userdata");
    // The relative first entry is there to be skipped: the expected global folder below is built
    // from Temp/shared, the first absolute entry, so /usr/share is never used.
    Env.Set("XDG_DATA_DIRS", "relative/ignored:" + (Temp / "shared") + ":/usr/share");
    Env.Set("TMPDIR", Temp / "tmp");
    // Resetting after the variables are set makes the next Get compose from them instead of
    // reusing a table built in an earlier test.
    SP::ResetForTesting();
  }
  // ZScopedEnvironment puts the variables back, but the cached table would still hold the
  // temporary paths; resetting here drops them.
  void TearDown() override { SP::ResetForTesting(); }

  // Narrow turns the returned path into text that compares directly with the std::string paths in
  // the tests.
  static std::string Get(SP::Enum folder) { return Narrow(SP::Get(folder)); }

  ZTempFolder Temp;
  // Members are initialized in declaration order, so Temp exists before Home is built from it.
  const std::string Home = Temp / "home";
  // Declared last, Env is destroyed first, so the variables are restored before the temporary
  // folder goes away.
  ZScopedEnvironment Env;
};

// Several entries share one folder: both menu pairs, both desktop entries, and both library
// entries, which all land in the global LIB folder. Logs lies under Desktop, and Movies maps to
// Videos.
TEST_F(ZSystemPathTest, FoldersAreComposedFromTheEnvironmentAndCreatedWhenAsked) {
  const std::string global = Temp / "shared/Pellwick", user = Temp / "userdata/Pellwick";
  const struct {
    SP::Enum Folder;
    std::string Path;
  } cases[] = {
      {SP::GlobalData, global},
      {SP::UserData, user},
      {SP::Home, Home},
      {SP::SharedDocuments, global + "/Documents"},
      {SP::Documents, Home + "/Documents"},
      {SP::GlobalMenu, global + "/Menu"},
      {SP::UserMenu, user + "/Menu"},
      {SP::GlobalMenu2, global + "/Menu"},
      {SP::UserMenu2, user + "/Menu"},
      {SP::GlobalDesktop, Home + "/Desktop"},
      {SP::Desktop, Home + "/Desktop"},
      {SP::GlobalLibrary, global + "/LIB"},
      {SP::UserLibrary, global + "/LIB"},
      {SP::Downloads, Home + "/Downloads"},
      {SP::Music, Home + "/Music"},
      {SP::Movies, Home + "/Videos"},
      {SP::Pictures, Home + "/Pictures"},
      {SP::Temporary, Temp / "tmp"},
      {SP::Logs, Home + "/Desktop/Logs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(Get(c.Folder), c.Path);
    // Get has already made each folder, together with parents such as Temp/shared.
    EXPECT_TRUE(IsFolder(c.Path));
  }
  // The company name constant is the last component of both data folders above.
  EXPECT_EQ(ZCompany, std::string("Pellwick"));
}

TEST_F(ZSystemPathTest, OnlyTheRequestedFolderIsCreated) {
  EXPECT_EQ(Get(SP::Home), Home);
  EXPECT_TRUE(IsFolder(Home));
  EXPECT_FALSE(IsFolder(Home + "/Documents"));
  // Asking for Home alone leaves the user data folder uncreated.
  EXPECT_FALSE(IsFolder(Temp / "userdata"));
}

TEST_F(ZSystemPathTest, TheTableIsComposedOnceUntilReset) {
  EXPECT_EQ(Get(SP::Home), Home);
  Env.Set("HOME", Temp / "other");
  // HOME has changed, but the table was composed on the first Get, so the old value is still
  // returned.
  EXPECT_EQ(Get(SP::Home), Home);
  SP::ResetForTesting();
  EXPECT_EQ(Get(SP::Home), Temp / "other");
}

TEST_F(ZSystemPathTest, MissingOrRelativeVariablesFallBackToTheUsualPlaces) {
  Env.Set("XDG_DATA_HOME", "relative");
  Env.Unset("XDG_DATA_DIRS");
  Env.Unset("TMPDIR");
  SP::ResetForTesting();
  // A relative XDG_DATA_HOME is treated as missing. The user folder falls back to
  // Home/.local/share plus the company name, and an unset TMPDIR gives /tmp.
  EXPECT_EQ(Get(SP::UserData), Home + "/.local/share/Pellwick");
  EXPECT_EQ(Narrow(SP::Get(SP::Temporary)), "/tmp");
  // Not asked for: the all-users folder is only composed, never made here.
  EXPECT_EQ(Get(SP::Home), Home);
}

TEST_F(ZSystemPathTest, AFolderThatCannotBeMadeThrows) {
  // A regular file sits where Home should be. Making Home/Documents then fails, and the message
  // names Home, the first folder that could not be made, with code 0.
  ZTempFolder::Put(Home, "a file where the home folder should be");
  EXPECT_EQ(CatchZ([] { SP::Get(SP::Documents); }), (ZCaught{"Could not create path \"" + Home + "\".", 0}));
}

TEST_F(ZSystemPathTest, GetLogPathJoinsTheNameToTheLogsFolder) {
  // GetLogPath appends the name to the Logs folder and creates that folder, but not the file
  // itself.
  EXPECT_EQ(Narrow(ZFile::GetLogPath("run.log")), Home + "/Desktop/Logs/run.log");
  EXPECT_TRUE(IsFolder(Home + "/Desktop/Logs"));
}

}  // namespace
