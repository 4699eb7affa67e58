/*
 * Checks how path texts are corrected, joined, split, given new extensions and made relative,
 * comparing the results as UTF-16 text. Tests that depend on HOME or the working folder change
 * real process state, so the fixture records both before each test and restores them afterwards.
 * The others run tables of literal inputs and outputs through the static functions of PathFormat,
 * and paths such as "/a/b" need not exist because they are handled as plain text.
 */
#include "data/ZPathFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ZStringTest.h"
#include "support/ZTempFolder.h"

namespace {

using S = ZStringT<60>;
using PathFormat = ZPathFormat<0>;

// Keeps HOME and the working folder and puts them back afterwards.
class ZPathFormatTest : public testing::Test {
protected:
  // HOME is copied into a string because a later setenv may invalidate the pointer that getenv
  // returned.
  void SetUp() override {
    const char* home = std::getenv("HOME");
    HadHome = home != nullptr;
    if (home) Home = home;
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    Folder = buffer;
  }
  // Runs before the fixture's members are destroyed, so the process has left the temporary folder
  // by the time TempFolder goes away.
  void TearDown() override {
    if (HadHome)
      setenv("HOME", Home.c_str(), 1);
    else
      unsetenv("HOME");
    EXPECT_EQ(chdir(Folder.c_str()), 0);
  }

  // Tells an unset HOME from an empty one, which the Home string alone could not do.
  bool HadHome = false;
  std::string Home, Folder;
  ZTempFolder TempFolder;
  // Refers into TempFolder, so it must stay declared after it.
  const std::string& Temp = TempFolder.Path;
};

std::u16string Correct(const char16_t* path) { return U16(PathFormat::GetCorrectPath(Z16(path))); }

TEST_F(ZPathFormatTest, CorrectAbsolutePaths) {
  EXPECT_EQ(Correct(u""), u"/");
  EXPECT_EQ(Correct(u"/"), u"/");
  EXPECT_EQ(Correct(u"\\"), u"/");
  EXPECT_EQ(Correct(u"/a/b/"), u"/a/b");
  // One trailing separator at most is removed, so the first of the two survives.
  EXPECT_EQ(Correct(u"/a//"), u"/a/");
  EXPECT_EQ(Correct(u"\\a\\b"), u"/a/b");
  EXPECT_EQ(U16(PathFormat::GetCorrectPath("/literal/x")), u"/literal/x");
}

TEST_F(ZPathFormatTest, CorrectHomePaths) {
  setenv("HOME", "/Users/z", 1);
  EXPECT_EQ(Correct(u"~"), u"/Users/z");
  EXPECT_EQ(Correct(u"~/Music/"), u"/Users/z/Music");
  // The tilde is replaced as plain text, with no separator added and no lookup of a user called
  // "x".
  EXPECT_EQ(Correct(u"~x"), u"/Users/zx");
  // The environment is UTF-8.
  setenv("HOME", "/Users/J\xC3\xA9r\xC3\xB4me", 1);
  EXPECT_EQ(Correct(u"~/x"), u"/Users/J\u00E9r\u00F4me/x");
  unsetenv("HOME");
  EXPECT_EQ(Correct(u"~/x"), u"/x");
  // Without HOME the tilde becomes nothing, and the result stays empty instead of turning into "/"
  // as an empty input does.
  EXPECT_EQ(Correct(u"~"), u"");
}

TEST_F(ZPathFormatTest, CorrectRelativePathsAgainstTheWorkingFolder) {
  ASSERT_EQ(chdir(Temp.c_str()), 0);
  const std::u16string temp = U16(S(Temp.c_str()));
  EXPECT_EQ(Correct(u"a\\b\\"), temp + u"/a/b");
  EXPECT_EQ(Correct(u"file"), temp + u"/file");
  // Parent steps are kept as written; the working folder is only put in front.
  EXPECT_EQ(Correct(u"../x"), temp + u"/../x");
  ASSERT_EQ(chdir("/"), 0);
  // The root already ends in a separator and another is added, which gives two.
  EXPECT_EQ(Correct(u"file"), u"//file");
  // A working folder with a name in UTF-8.
  const std::string accented = Temp + "/\xC3\xA9t\xC3\xA9";
  ASSERT_EQ(mkdir(accented.c_str(), 0700), 0);
  ASSERT_EQ(chdir(accented.c_str()), 0);
  EXPECT_EQ(Correct(u"f"), temp + u"/\u00E9t\u00E9/f");
  ASSERT_EQ(chdir("/"), 0);
}

// Leading ".." steps of the relative path each remove one folder from the end: "/a/b" with
// "../../c" gives "/c". A step with nothing left to remove stays in the result, and a ".." in the
// folder is never cancelled by another. A name that merely starts with two dots, such as "..x", is
// an ordinary name.
TEST_F(ZPathFormatTest, AppendPath) {
  struct Case {
    const char16_t *folder, *relative, *result;
  } cases[] = {
      {u"/", u"/x", u"/x"},         {u"/", u"", u""},
      {u"/", u"x", u"/x"},          {u"\\", u"x", u"\\x"},
      {u"/a", u"", u"/a"},          {u"/a", u"/", u"/a"},
      {u"/a", u"\\", u"/a"},        {u"", u"b", u"b"},
      {u"a/", u"/b", u"a/b"},       {u"a", u"b", u"a/b"},
      {u"/x", u"../y", u"/y"},      {u"/a/b", u"../../c", u"/c"},
      {u"..", u"..", u"../.."},     {u"foo", u"../bar", u"bar"},
      {u"../", u"../x", u"../../x"}, {u"/a/b", u"..", u"/a/"},
      {u"/a", u"../../x", u"/../x"}, {u"a/../", u"../x", u"a/../../x"},
      {u"/a/b", u"..x/y", u"/a/b/..x/y"}, {u"/a/b/", u"/../c", u"/a/c"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U16(PathFormat::AppendPath(Z16(c.folder), Z16(c.relative))), c.result) << "case " << &c - cases;
}

// A backslash, where present, is the separator even if a slash follows it, so "a\b/c" splits into
// "a" and "b/c". A dot counts only inside the file name. A path without a folder reports "/". For
// "name." the stem loses the dot while the full path without extension keeps it.
TEST_F(ZPathFormatTest, FileNamesFoldersAndExtensions) {
  struct Case {
    const char16_t *path, *name, *stem, *folder, *extension, *noExtension;
  } cases[] = {
      {u"/a/b.txt", u"b.txt", u"b", u"/a", u"txt", u"/a/b"},
      {u"file", u"file", u"file", u"/", u"", u"file"},
      {u"/file", u"file", u"file", u"/", u"", u"/file"},
      {u"", u"", u"", u"/", u"", u""},
      {u"a\\b/c", u"b/c", u"b/c", u"a", u"", u"a\\b/c"},
      {u"a.b/c", u"c", u"c", u"a.b", u"", u"a.b/c"},
      {u"x.y\\b/c.d", u"b/c.d", u"b/c", u"x.y", u"d", u"x.y\\b/c"},
      {u"/x/.profile", u".profile", u"", u"/x", u"profile", u"/x/"},
      {u"archive.tar.gz", u"archive.tar.gz", u"archive.tar", u"/", u"gz", u"archive.tar"},
      {u"/d/name.", u"name.", u"name", u"/d", u"", u"/d/name."},
      {u"/a/b/", u"", u"", u"/a/b", u"", u"/a/b/"},
  };
  for (const Case& c : cases) {
    const S path = Z16(c.path);
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(U16(PathFormat::ExtractFileName(path)), c.name);
    EXPECT_EQ(U16(PathFormat::ExtractFileNameNoExt(path)), c.stem);
    EXPECT_EQ(U16(PathFormat::ExtractPath(path)), c.folder);
    EXPECT_EQ(U16(PathFormat::ExtractExtension(path)), c.extension);
    EXPECT_EQ(U16(PathFormat::ExtractFilePathNoExt(path)), c.noExtension);
  }
}

// The dot is written even for an empty extension. In "a\b.c/d" the name is "b.c/d", so everything
// after its dot is replaced.
TEST_F(ZPathFormatTest, ChangeAndAppendExtensionAndFileName) {
  struct Case {
    const char16_t *path, *extension, *result;
  } changes[] = {
      {u"a/b.txt", u"wav", u"a/b.wav"}, {u"a.b/c", u"wav", u"a.b/c.wav"}, {u".profile", u"wav", u".wav"},
      {u"", u"wav", u".wav"},          {u"a.b/c", u"x", u"a.b/c.x"},     {u"a/b.txt", u"", u"a/b."},
      {u"a\\b.c/d", u"x", u"a\\b.x"},
  };
  for (const Case& c : changes)
    EXPECT_EQ(U16(PathFormat::ChangeExtension(Z16(c.path), Z16(c.extension))), c.result);
  EXPECT_EQ(U16(PathFormat::AppendExtension(Z16(u"a/b.txt"), Z16(u"gz"))), u"a/b.txt.gz");
  EXPECT_EQ(U16(PathFormat::AppendExtension(Z16(u"a"), Z16(u""))), u"a.");
  EXPECT_EQ(U16(PathFormat::ChangeFileName(Z16(u"/a/b.txt"), Z16(u"c.wav"))), u"/a/c.wav");
  // The folder of a bare name is "/", hence the leading slash in the result.
  EXPECT_EQ(U16(PathFormat::ChangeFileName(Z16(u"b.txt"), Z16(u"c"))), u"/c");
  EXPECT_EQ(U16(PathFormat::ChangeFileName(Z16(u"/b.txt"), Z16(u"c"))), u"/c");
}

// Folders compare without regard to case or accents. Each base folder beyond the shared part adds
// one "..", so "/Volumes/y" adds two. Relative paths with no common start come back unchanged,
// while absolute ones share at least the root.
TEST_F(ZPathFormatTest, RelativePaths) {
  struct Case {
    const char16_t *path, *base, *result;
  } cases[] = {
      {u"/Users/x/Music", u"/Volumes/y", u"../../Users/x/Music"},
      {u"/a/b/c", u"/a", u"b/c"},
      {u"/a", u"/a/b", u".."},
      {u"/A/B", u"/a/b", u""},
      {u"/a/\u00E9", u"/A/e", u""},
      {u"/a/b", u"", u"/a/b"},
      {u"/a/b", u"/", u"/a/b"},
      {u"a/b", u"c/d", u"a/b"},
      {u"a/b/c", u"a/x", u"../b/c"},
      {u"/a/b", u"/a/b/", u""},
      {u"/a//b", u"/a/c", u"../b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U16(PathFormat::GetRelativePath(Z16(c.path), Z16(c.base))), c.result);
}

}  // namespace
