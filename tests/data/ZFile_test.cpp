#include "data/ZFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "data/ZPathFormat.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZFileTests {

namespace {

using S = ZStringT<60>;

S Z(const std::string& path) { return ZPrivate::ZDecodeSystemText(path.c_str()); }

bool Present(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

int Permissions(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// New folders and copied files get the usual modes narrowed by the
// process's file-creation mask, never world-writable ones of their own.
int Masked(int mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~int(mask);
}

// Runs the body with a umask that would keep group and others from writing,
// so the tests see that the file functions open permissions up themselves.
class ZFileOperationsTest : public testing::Test {
protected:
  void SetUp() override { OldMask = ::umask(022); }
  void TearDown() override { ::umask(OldMask); }

  std::string P(const std::string& name) const { return Temp / name; }
  void Put(const std::string& name, const std::string& bytes) const { ZTempFolder::Put(P(name), bytes); }
  std::string Get(const std::string& name) const { return ZTempFolder::Get(P(name)); }
  void MakeFolder(const std::string& name) const { ASSERT_EQ(::mkdir(P(name).c_str(), 0755), 0); }

  ZTempFolder Temp;
  mode_t OldMask = 0;
};

// Changes the working folder for one test.
class ZWorkingFolder {
public:
  explicit ZWorkingFolder(const std::string& folder) {
    char* old = getcwd(nullptr, 0);
    Old = old ? old : "/";
    std::free(old);
    EXPECT_EQ(chdir(folder.c_str()), 0);
  }
  ~ZWorkingFolder() { EXPECT_EQ(chdir(Old.c_str()), 0); }

private:
  std::string Old;
};

// --- Tests and attributes ------------------------------------------------------

TEST_F(ZFileOperationsTest, ExistsAndIsDirectoryTellFilesFoldersAndNothingApart) {
  Put("file.txt", "x");
  MakeFolder("folder");
  ASSERT_EQ(::symlink(P("missing").c_str(), P("dangling").c_str()), 0);
  ASSERT_EQ(::symlink(P("folder").c_str(), P("link").c_str()), 0);
  struct Case {
    std::string Name;
    bool Exists, Folder;
  } const cases[] = {
      {"file.txt", true, false}, {"folder", true, true},  {"missing", false, false},
      {"dangling", false, false}, {"link", true, true},   {"folder/", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ZFile::Exists(Z(P(c.Name))), c.Exists);
    EXPECT_EQ(ZFile::IsDirectory(Z(P(c.Name))), c.Folder);
    EXPECT_EQ(ZFile::IsPathAccessible(Z(P(c.Name))), c.Folder);
  }
  // Backslashes are separators too.
  EXPECT_TRUE(ZFile::IsDirectory(Z(Temp.Path + "\\folder")));
}

TEST(ZFileHidden, IsHiddenLooksAtTheNameOnly) {
  EXPECT_TRUE(ZFile::IsHidden("/nowhere", ".profile"));
  EXPECT_TRUE(ZFile::IsHidden("", "."));
  EXPECT_FALSE(ZFile::IsHidden("/a/.hidden", ""));
  EXPECT_FALSE(ZFile::IsHidden("/a/.hidden", "visible.txt"));
}

TEST_F(ZFileOperationsTest, GetFileSizeIsMinusOneForWhatCannotBeOpened) {
  Put("empty", "");
  Put("ten", "0123456789");
  MakeFolder("folder");
  EXPECT_EQ(ZFile::GetFileSize(Z(P("empty"))), 0);
  EXPECT_EQ(ZFile::GetFileSize(Z(P("ten"))), 10);
  EXPECT_EQ(ZFile::GetFileSize(Z(P("missing"))), -1);
  EXPECT_EQ(ZFile::GetFileSize(Z(P("folder"))), -1);
}

TEST_F(ZFileOperationsTest, GetFileTimeGivesTheUtcCalendarTimeOfTheRequestedDates) {
  Put("f", "x");
  // 2021-06-15 12:34:56 UTC, with a fraction that must be dropped.
  const timeval times[2] = {{1623760496, 900000}, {1623760496 + 3600, 500000}};
  ASSERT_EQ(::utimes(P("f").c_str(), times), 0);
  ZDateTime creation, modification, access;
  ZFile::GetFileTime(Z(P("f")), &creation, &modification, &access);
  EXPECT_EQ(Narrow(access.GetString()), "2021-06-15 12:34:56");
  EXPECT_EQ(access.Time.Microsecond, 0);
  EXPECT_EQ(Narrow(modification.GetString()), "2021-06-15 13:34:56");
  // Creation is a real instant of this file system: not before modification
  // was set here (the file is new) or the date is the status change.
  EXPECT_GE(creation.Date.Year, 2021);

  ZDateTime untouched;
  untouched.Date.Year = 1999;
  ZFile::GetFileTime(Z(P("f")), nullptr, &modification, nullptr);
  EXPECT_EQ(untouched.Date.Year, 1999);
}

TEST_F(ZFileOperationsTest, GetFileTimeOfAMissingFileThrowsEvenWithoutDates) {
  const S path = Z(P("missing"));
  EXPECT_EQ(CatchZ([&] { ZFile::GetFileTime(path, nullptr, nullptr, nullptr); }),
            (ZCaught{"Cannot retrieve file time of  \"" + P("missing") + "\".", 0}));
}

TEST_F(ZFileOperationsTest, SetFilePermissionsSetsTheModeAndPassesOverMissingPaths) {
  Put("f", "x");
  ZFile::SetFilePermissions(Z(P("f")), 0640);
  EXPECT_EQ(Permissions(P("f")), 0640);
  // Only the low 16 bits count.
  ZFile::SetFilePermissions(Z(P("f")), 0x10000 | 0604);
  EXPECT_EQ(Permissions(P("f")), 0604);
  EXPECT_NO_THROW(ZFile::SetFilePermissions(Z(P("missing")), 0777));
}

// --- Creating folders -------------------------------------------------------------

TEST_F(ZFileOperationsTest, CreateDirMakesOneOpenFolderAndLeavesAnExistingOneAlone) {
  ZFile::CreateDir(Z(P("new")));
  EXPECT_TRUE(ZFile::IsDirectory(Z(P("new"))));
  EXPECT_EQ(Permissions(P("new")), Masked(0777));

  MakeFolder("old");
  ZFile::CreateDir(Z(P("old")));
  EXPECT_EQ(Permissions(P("old")), 0755);

  EXPECT_EQ(CatchZ([&] { ZFile::CreateDir(Z(P("no/parent"))); }),
            (ZCaught{"Could not create path \"" + P("no/parent") + "\".", 0}));
  Put("file", "x");
  EXPECT_EQ(CatchZ([&] { ZFile::CreateDir(Z(P("file"))); }),
            (ZCaught{"Could not create path \"" + P("file") + "\".", 0}));
}

TEST_F(ZFileOperationsTest, CreatePathMakesEveryMissingFolder) {
  ZFile::CreatePath(Z(P("a/b/c")));
  EXPECT_TRUE(ZFile::IsDirectory(Z(P("a/b/c"))));
  for (const char* name : {"a", "a/b", "a/b/c"}) EXPECT_EQ(Permissions(P(name)), Masked(0777)) << name;
  // A trailing separator, an existing folder and the empty path are fine.
  ZFile::CreatePath(Z(P("a/b/d/")));
  EXPECT_TRUE(ZFile::IsDirectory(Z(P("a/b/d"))));
  EXPECT_NO_THROW(ZFile::CreatePath(Z(P("a"))));
  EXPECT_NO_THROW(ZFile::CreatePath(""));
}

// Two instances starting at once on a new user's first run make the same
// data folders: whichever makes one first, neither fails.
TEST_F(ZFileOperationsTest, CreatePathFromSeveralThreadsAtOnceMakesTheFoldersForAll) {
  for (int round = 0; round < 20; ++round) {
    const std::string path = P("race" + std::to_string(round) + "/a/b/c/d");
    std::atomic<int> ready{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        ready.fetch_add(1);
        while (ready.load() < 4) std::this_thread::yield();
        try {
          ZFile::CreatePath(Z(path));
        } catch (...) {
          failed.fetch_add(1);
        }
      });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed.load(), 0) << "round " << round;
    EXPECT_TRUE(ZFile::IsDirectory(Z(path)));
  }
}

TEST_F(ZFileOperationsTest, CreatePathNamesTheFirstFolderThatCannotBeMade) {
  Put("file", "x");
  EXPECT_EQ(CatchZ([&] { ZFile::CreatePath(Z(P("file/x/y"))); }),
            (ZCaught{"Could not create path \"" + P("file") + "\".", 0}));
  EXPECT_FALSE(Present(P("file/x")));
  EXPECT_EQ(CatchZ([&] { ZFile::CreatePath(Z(P("file"))); }),
            (ZCaught{"Could not create path \"" + P("file") + "\".", 0}));
}

TEST_F(ZFileOperationsTest, CreatePathOfRelativePathsWorksFromTheWorkingFolder) {
  const ZWorkingFolder working(Temp.Path);
  ZFile::CreatePath("rel/sub");
  EXPECT_TRUE(Present(P("rel/sub")));
  // One character gets no folder made at all.
  EXPECT_EQ(CatchZ([] { ZFile::CreatePath("q"); }), (ZCaught{"Could not create path \"q\".", 0}));
  EXPECT_FALSE(Present(P("q")));
  // ... unless it is there already.
  MakeFolder("r");
  EXPECT_NO_THROW(ZFile::CreatePath("r"));
}

// --- Copying ------------------------------------------------------------------------

TEST_F(ZFileOperationsTest, CopyFileCopiesEverySizeAndOpensPermissionsUp) {
  const std::string sizes[] = {
      "",
      std::string(65536, 'a'),
      std::string(65535, 'b') + "!",
      TestBytes(65536 * 2 + 5),
  };
  int n = 0;
  for (const std::string& bytes : sizes) {
    const std::string source = "src" + std::to_string(n), target = "dst" + std::to_string(n++);
    Put(source, bytes);
    ASSERT_EQ(::chmod(P(source).c_str(), 0600), 0);
    ZFile::CopyFile(Z(P(source)), Z(P(target)));
    EXPECT_EQ(Get(target), bytes) << bytes.size();
    EXPECT_EQ(Permissions(P(target)), Masked(0666));
    EXPECT_EQ(Permissions(P(source)), 0600);
  }
}

TEST_F(ZFileOperationsTest, CopyFileReplacesTheTargetAndRefusesCopyingOntoItself) {
  Put("src", "new");
  Put("dst", "older and longer");
  ZFile::CopyFile(Z(P("src")), Z(P("dst")));
  EXPECT_EQ(Get("dst"), "new");
  ASSERT_EQ(::symlink(P("src").c_str(), P("alias").c_str()), 0);
  for (const char* target : {"src", "alias"}) {
    EXPECT_EQ(CatchZ([&] { ZFile::CopyFile(Z(P("src")), Z(P(target))); }),
              (ZCaught{"Could not copy \"" + P("src") + "\" onto itself.", 0}))
        << target;
    EXPECT_EQ(Get("src"), "new");
  }
}

TEST_F(ZFileOperationsTest, CopyFilePassesOnTheStreamErrors) {
  EXPECT_EQ(CatchZ([&] { ZFile::CopyFile(Z(P("missing")), Z(P("dst"))); }),
            (ZCaught{"File \"" + P("missing") + "\" could not be opened. Make sure that it exists.", 257}));
  EXPECT_FALSE(Present(P("dst")));
  Put("src", "x");
  EXPECT_EQ(CatchZ([&] { ZFile::CopyFile(Z(P("src")), Z(P("no/dst"))); }).Code, 257);
}

TEST_F(ZFileOperationsTest, CopyFileThatFailsLeavesTheOldTargetAsItWas) {
  // Reading the process's memory at address 0 fails after the source has
  // opened: the copy fails part way.
  const std::string old(100000, 'o');
  Put("dst", old);
  EXPECT_EQ(CatchZ([&] { ZFile::CopyFile(Z("/proc/self/mem"), Z(P("dst"))); }).Code, ZException::CodeReadWrite);
  EXPECT_EQ(Get("dst"), old);
  EXPECT_EQ(Temp.Names(), std::vector<std::string>{"dst"});
}

// --- Deleting and renaming -------------------------------------------------------

TEST_F(ZFileOperationsTest, DeleteFileRemovesFilesOnly) {
  Put("f", "x");
  ZFile::DeleteFile(Z(P("f")));
  EXPECT_FALSE(Present(P("f")));
  MakeFolder("folder");
  for (const char* name : {"f", "folder"})
    EXPECT_EQ(CatchZ([&] { ZFile::DeleteFile(Z(P(name))); }),
              (ZCaught{"There is no file \"" + P(name) + "\".", 0}));
  EXPECT_TRUE(Present(P("folder")));
}

TEST_F(ZFileOperationsTest, DeleteRemovesATreeWithoutFollowingLinksOutOfIt) {
  MakeFolder("outside");
  Put("outside/keep", "x");
  MakeFolder("tree");
  MakeFolder("tree/sub");
  Put("tree/sub/.hidden", "h");
  Put("tree/file", "f");
  ASSERT_EQ(::symlink(P("outside").c_str(), P("tree/sub/to-outside").c_str()), 0);
  ASSERT_EQ(::symlink(P("outside/keep").c_str(), P("tree/to-file").c_str()), 0);
  ZFile::Delete(Z(P("tree")));
  EXPECT_FALSE(Present(P("tree")));
  EXPECT_EQ(Get("outside/keep"), "x");

  // A link is removed itself.
  ASSERT_EQ(::symlink(P("outside").c_str(), P("link").c_str()), 0);
  ZFile::Delete(Z(P("link")));
  EXPECT_FALSE(Present(P("link")));
  EXPECT_EQ(Get("outside/keep"), "x");
  // A file too.
  ZFile::Delete(Z(P("outside/keep")));
  EXPECT_FALSE(Present(P("outside/keep")));
}

TEST_F(ZFileOperationsTest, DeleteOfNothingThrows) {
  EXPECT_EQ(CatchZ([&] { ZFile::Delete(Z(P("missing"))); }),
            (ZCaught{"Could not delete object \"" + P("missing") + "\".", 0}));
  EXPECT_EQ(CatchZ([] { ZFile::Delete("/"); }), (ZCaught{"Could not delete object \"/\".", 0}));
}

TEST_F(ZFileOperationsTest, RenameMovesFilesAndFoldersButReplacesNothing) {
  Put("a", "A");
  ZFile::Rename(Z(P("a")), Z(P("b")));
  EXPECT_FALSE(Present(P("a")));
  EXPECT_EQ(Get("b"), "A");

  MakeFolder("dir");
  Put("dir/x", "X");
  MakeFolder("into");
  ZFile::Rename(Z(P("dir")), Z(P("into/moved")));
  EXPECT_EQ(Get("into/moved/x"), "X");

  Put("c", "C");
  const std::string message = "Could not rename file \"" + P("c") + "\" to \"" + P("b") + "\".";
  EXPECT_EQ(CatchZ([&] { ZFile::Rename(Z(P("c")), Z(P("b"))); }), (ZCaught{message, 0}));
  EXPECT_EQ(Get("b"), "A");
  EXPECT_EQ(Get("c"), "C");
  EXPECT_EQ(CatchZ([&] { ZFile::Rename(Z(P("missing")), Z(P("d"))); }).Message,
            "Could not rename file \"" + P("missing") + "\" to \"" + P("d") + "\".");
}

// --- Filters -------------------------------------------------------------------------

TEST(ZFileFilterTest, ExtensionTextsDecideWhichNamesPass) {
  struct Case {
    const char* Extensions;
    const char* Path;
    bool Accepted;
  } const cases[] = {
      {"ttf;otf", "/fonts/a.TTF", true},
      {"ttf;otf", "a.otf", true},
      {"ttf;otf", "a.ttf.bak", false},
      {"ttf;otf", "ttf", false},
      {"ttf;otf;", "noext", false},   // a trailing separator adds nothing
      {"ttf;;otf", "noext", true},    // two in a row: the empty extension
      {";ttf", "noext", true},        // so does a leading one
      {"", "anything.at.all", true},  // no extensions: every file
      {"", "noext", true},
      {"txt", "a.tx\xC3\xA9", false},
      {"wav", "a.w\xC3\xA0v", true},  // diacritics ignored
  };
  for (const Case& c : cases) {
    const ZFileFilter filter{S(c.Extensions)};
    EXPECT_EQ(filter.Is(ZPrivate::ZDecodeSystemText(c.Path)), c.Accepted) << c.Extensions << " " << c.Path;
  }
}

TEST(ZFileFilterTest, TypesAreTriedInOrderAndAFilterWithoutTypesRejectsAll) {
  ZFileFilter filter;
  EXPECT_FALSE(filter.Is("a.png"));
  filter.Add("Images", "png;jpg");
  filter.Add("Sounds", "wav");
  EXPECT_TRUE(filter.Is("a.JPG"));
  EXPECT_TRUE(filter.Is("a.wav"));
  EXPECT_FALSE(filter.Is("a.txt"));
  ASSERT_EQ(filter.GetTypes().GetCount(), 2);
  EXPECT_EQ(Narrow(filter.GetTypes().Get(0).Description), "Images");
  // Sorted extensions.
  EXPECT_EQ(Narrow(filter.GetTypes().Get(0).Extensions.GetString(",")), "jpg,png");
}

TEST(ZFileFilterTest, ProcessWideFilters) {
  ASSERT_EQ(ZFileFilter::Audio.GetTypes().GetCount(), 1);
  EXPECT_EQ(Narrow(ZFileFilter::Audio.GetTypes().Get(0).Description), "Audio files");
  EXPECT_EQ(Narrow(ZFileFilter::Images.GetTypes().Get(0).Description), "Image files");
  EXPECT_EQ(Narrow(ZFileFilter::Text.GetTypes().Get(0).Description), "Text files");
  EXPECT_TRUE(ZFileFilter::Audio.Is("/music/take.FLAC"));
  EXPECT_TRUE(ZFileFilter::Audio.Is("x.sd2"));
  EXPECT_FALSE(ZFileFilter::Audio.Is("x.png"));
  EXPECT_TRUE(ZFileFilter::Images.Is("x.zimg"));
  EXPECT_TRUE(ZFileFilter::Text.Is("x.Pdf"));
  EXPECT_FALSE(ZFileFilter::Text.Is("x"));
}

}  // namespace

}  // namespace ZFileTests
