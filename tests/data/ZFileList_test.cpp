/*
 * Tests listing folders, listing drives and copying folder trees, against a small real tree on
 * disk. SetUp builds a fresh tree for each fixture test, which then goes through Iterate to drain
 * one ZFile::Iterator, through List to call ZFile::GetFileList, or straight to ZFile. Results are
 * turned into plain strings so that whole lists can be compared at once. HOME and the state behind
 * ZFile::SystemPath belong to the whole process, so the fixture points HOME into its own tree and
 * resets the system paths before and after the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStreamTest.h"
#include "support/ZTempFolder.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZFileListTests {

namespace {

using S = ZStringT<60>;

// Takes the byte path used for the system calls and gives the string type that ZFile wants, so a
// test can use one path for both.
S Z(const std::string& path) { return ZPrivate::ZDecodeSystemText(path.c_str()); }

std::vector<std::string> Strings(const ZStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(Narrow(list[i]));
  return out;
}

using Names = std::vector<std::string>;

// A folder tree to list:
//   "take 10.txt" "take 2.txt" .hidden a.png b.PNG sub/ sub/c.png sub/deep/ sub/deep/d.txt
//   empty/ link-to-sub -> sub
class ZFileListTest : public testing::Test {
protected:
  void SetUp() override {
    // mkdir makes one level at a time, so "sub" has to come before "sub/deep".
    for (const char* folder : {"sub", "sub/deep", "empty"}) ASSERT_EQ(::mkdir((Temp / folder).c_str(), 0755), 0);
    // Each file holds its own relative path as its contents, so the copy tests can tell which
    // source a copy came from.
    for (const char* file : {"take 10.txt", "take 2.txt", ".hidden", "a.png", "b.PNG", "sub/c.png", "sub/deep/d.txt"})
      ZTempFolder::Put(Temp / file, file);
    // The link stores the full path of "sub"; the copy test expects exactly this text back from
    // readlink.
    ASSERT_EQ(::symlink((Temp / "sub").c_str(), (Temp / "link-to-sub").c_str()), 0);
    // Folders made by the fixed entries of the root stay inside the test.
    Env.Set("HOME", Temp / "home");
    ZFile::SystemPath::ResetForTesting();
  }
  // The fixture's members are destroyed after TearDown, so this reset still runs with Env and the
  // temporary tree in place.
  void TearDown() override { ZFile::SystemPath::ResetForTesting(); }

  // Every entry of one iteration as "name/" for folders, "name" for files.
  static Names Iterate(const std::string& folder, char folders, char files, const ZFileFilterBase* filter) {
    ZFile::Iterator iterator(Z(folder), folders, files, filter);
    Names out;
    ZFileDescriptor entry;
    while (iterator.GetNext(entry)) out.push_back(Narrow(entry.Name) + (entry.IsDirectory ? "/" : ""));
    // An iterator that has reached the end must stay there when asked again.
    EXPECT_FALSE(iterator.GetNext(entry));
    // The system hands out entries in no fixed order. This sort compares bytes, so "take 10.txt"
    // comes before "take 2.txt", unlike in the sorted lists further down.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Base comes before folder, as in GetFileList. An empty base gives full paths, any other base
  // gives paths relative to it.
  Names List(char folders, char files, const std::string& base, const std::string& folder, char recursive,
             const ZFileFilterBase* filter = nullptr, ZFile::GetFileListProgress* progress = nullptr) {
    ZStringList list;
    ZFile::GetFileList(folders, files, Z(base), Z(folder), recursive, list, filter, progress);
    return Strings(list);
  }

  // Declared before Env and therefore destroyed after it: the folder outlives the changed
  // environment.
  ZTempFolder Temp;
  ZScopedEnvironment Env;
};

// --- Iterator ------------------------------------------------------------------------

TEST_F(ZFileListTest, IteratorKeepsFoldersAndFilesApartAndFiltersFilesOnly) {
  // Hidden names are included, and the link counts as a file although it points to a folder, hence
  // no slash after it.
  EXPECT_EQ(Iterate(Temp.Path, 1, 1, nullptr),
            (Names{".hidden", "a.png", "b.PNG", "empty/", "link-to-sub", "sub/", "take 10.txt", "take 2.txt"}));
  EXPECT_EQ(Iterate(Temp.Path, 1, 0, nullptr), (Names{"empty/", "sub/"}));
  const ZFileFilter png("png");
  // The filter ignores case: "png" also lets b.PNG through.
  EXPECT_EQ(Iterate(Temp.Path, 0, 1, &png), (Names{"a.png", "b.PNG"}));
  // Folders are not filtered, but link-to-sub drops out because it is a file without the wanted
  // extension.
  EXPECT_EQ(Iterate(Temp.Path, 1, 1, &png), (Names{"a.png", "b.PNG", "empty/", "sub/"}));
  // An empty folder, a missing one and a path that is a file all end at once, without an
  // exception.
  EXPECT_EQ(Iterate(Temp / "empty", 1, 1, nullptr), Names{});
  EXPECT_EQ(Iterate(Temp / "missing", 1, 1, nullptr), Names{});
  EXPECT_EQ(Iterate(Temp / "a.png", 1, 1, nullptr), Names{});
}

TEST_F(ZFileListTest, TheRootDeliversItsFixedEntriesInOrder) {
  const std::string home = Temp / "home";
  const struct {
    std::string Name;
    int Priority;
  } expected[] = {
      {"opt", 0},           {"usr", 0},           {"etc", 0},
      {"home", 0},          {"media", 0},         {home, 1},
      {home + "/Desktop", 1}, {home + "/Documents", 1}, {home + "/Downloads", 1},
  };
  for (const char* root : {"/", ""}) {
    // Folders are switched off and a filter is set, yet the fixed entries must still arrive:
    // neither applies to them.
    ZFile::Iterator iterator(root, 0, 1, &ZFileFilter::Audio);
    // Compared entry by entry without sorting, because here the order itself is under test.
    for (const auto& e : expected) {
      ZFileDescriptor entry;
      ASSERT_TRUE(iterator.GetNext(entry));
      EXPECT_EQ(Narrow(entry.Name), e.Name);
      EXPECT_EQ(entry.IsDirectory, 1);
      EXPECT_EQ(entry.NameOnly, 1);
      EXPECT_EQ(entry.SortPriority, e.Priority);
    }
    ZFileDescriptor entry;
    EXPECT_FALSE(iterator.GetNext(entry));
    EXPECT_FALSE(iterator.GetNext(entry));
  }
}

TEST_F(ZFileListTest, TheUsersFolderFallsBackToTheCurrentUser) {
  // Nothing wanted passes: the folder delivers its one fixed entry.
  const ZFileFilter nothing;
  // Folders are switched off too, so the entry does not depend on the flags either.
  ZFile::Iterator iterator("/home", 0, 1, &nothing);
  ZFileDescriptor entry;
  ASSERT_TRUE(iterator.GetNext(entry));
  EXPECT_EQ(Narrow(entry.Name), "home");
  EXPECT_EQ(entry.IsDirectory, 1);
  EXPECT_EQ(entry.NameOnly, 1);
  EXPECT_EQ(entry.SortPriority, 1);
  EXPECT_FALSE(iterator.GetNext(entry));
  EXPECT_FALSE(iterator.GetNext(entry));
}

TEST(ZDirectoryTreeBaseTest, NodesTakeTheirNamesAndFlagsFromTheEntry) {
  ZFileDescriptor entry;
  entry.Name = "/home/someone";
  entry.IsDirectory = 1;
  entry.NameOnly = 1;
  entry.SortPriority = -3;
  const ZDirectoryTreeBase whole(entry);
  EXPECT_EQ(Narrow(whole.Path), "/home/someone");
  // With NameOnly set, the display name is just the last part of the path, "someone", while Path
  // stays whole. With NameOnly at 0 below, the display name is the whole path.
  EXPECT_EQ(Narrow(whole.DisplayName), "someone");
  EXPECT_EQ(whole.SortPriority, -3);
  EXPECT_EQ(whole.AttachmentKind, 0);
  EXPECT_EQ(whole.StateFlags, 0);
  entry.NameOnly = 0;
  EXPECT_EQ(Narrow(ZDirectoryTreeBase(entry).DisplayName), "/home/someone");

  // An owned attachment goes with the node.
  static int destroyed = 0;
  // Counts in a static variable, since a local class cannot use the automatic variables of the
  // function around it.
  struct Counted : ZDirectoryTreeBase::AttachedObject {
    ~Counted() override { ++destroyed; }
  };
  {
    ZDirectoryTreeBase node(entry);
    // The kind decides who deletes the attachment. With AttachmentOwned the node does so in its
    // destructor, so the test must not delete it.
    node.AttachmentKind = ZDirectoryTreeBase::AttachmentOwned;
    node.Attachment = new Counted;
  }
  EXPECT_EQ(destroyed, 1);
}

// --- Lists ----------------------------------------------------------------------------

TEST_F(ZFileListTest, ListsAreSortedInNaturalOrderAsNamesOrFullPaths) {
  // Natural order compares runs of digits as numbers, so 2 comes before 10. Folders are mixed in
  // with the files and carry no slash.
  EXPECT_EQ(List(1, 1, Temp.Path, Temp.Path, 0),
            (Names{".hidden", "a.png", "b.PNG", "empty", "link-to-sub", "sub", "take 2.txt", "take 10.txt"}));
  // The slash at the end of the folder must not be doubled in the results.
  EXPECT_EQ(List(0, 1, "", Temp.Path + "/sub/", 0), (Names{Temp / "sub/c.png"}));
  // Relative to a base above the folder.
  EXPECT_EQ(List(0, 1, Temp.Path, Temp / "sub", 0), (Names{"sub/c.png"}));
}

TEST_F(ZFileListTest, RecursiveListsPutFoldersBeforeTheirContentAndDescendWithoutListingFolders) {
  EXPECT_EQ(List(1, 0, Temp.Path, Temp / "sub", 1), (Names{"sub/deep"}));
  // "sub/deep" is not listed because folders are off, but it is still entered, or d.txt would be
  // missing.
  EXPECT_EQ(List(0, 1, Temp.Path, Temp / "sub", 1), (Names{"sub/c.png", "sub/deep/d.txt"}));
  // The link is a file: nothing is listed twice.
  const ZFileFilter png("png");
  // The base lies beside most of the entries, so their paths climb with "../". The filter removes
  // d.txt but keeps its folder "../sub/deep".
  EXPECT_EQ(List(1, 1, Temp / "sub", Temp.Path, 1, &png), (Names{"../a.png", "../b.PNG", "../empty",
                                                                  "../sub", "../sub/c.png", "../sub/deep"}));
  ZStringList unsorted;
  // The recursive step on its own does not sort. Three entries are expected: c.png, deep and
  // deep/d.txt.
  ZFile::GetFileListRecursed(1, 1, Z(Temp / "sub"), "", 1, unsorted, nullptr, nullptr);
  const Names got = Strings(unsorted);
  ASSERT_EQ(got.size(), 3u);
  const auto deep = std::find(got.begin(), got.end(), "deep");
  ASSERT_NE(deep, got.end());
  // Only this neighbourhood is fixed; c.png may come before or after the pair, as the system
  // delivers it.
  EXPECT_EQ(*(deep + 1), "deep/d.txt");
}

TEST_F(ZFileListTest, ListsAppendAndSortWhatTheyHeld) {
  ZStringList list;
  list.Add("zz");
  list.Add("file3.txt");
  ZFile::GetFileList(0, 1, Z(Temp / "sub"), Z(Temp / "sub"), 0, list, nullptr, nullptr);
  // The new c.png is sorted in among the entries that were there before, not put after them.
  EXPECT_EQ(Strings(list), (Names{"c.png", "file3.txt", "zz"}));
  // Nothing to list: the list stays as it was, unsorted.
  ZStringList held;
  held.Add("b");
  held.Add("a");
  ZFile::GetFileList(1, 1, "", Z(Temp / "missing"), 0, held, nullptr, nullptr);
  EXPECT_EQ(Strings(held), (Names{"b", "a"}));
}

TEST_F(ZFileListTest, AFileListsItselfWhenFilesAreWantedAndTheFilterAgrees) {
  const ZFileFilter png("png"), txt("txt");
  EXPECT_EQ(List(0, 1, "", Temp / "a.png", 0), (Names{Temp / "a.png"}));
  // A base shortens the path of a single file in the same way as it does for a folder's entries.
  EXPECT_EQ(List(0, 1, Temp.Path, Temp / "a.png", 0, &png), (Names{"a.png"}));
  EXPECT_EQ(List(0, 1, "", Temp / "a.png", 0, &txt), Names{});
  EXPECT_EQ(List(1, 0, "", Temp / "a.png", 0), Names{});
}

TEST_F(ZFileListTest, ProgressCanLeaveFoldersOut) {
  struct SkipDeep : ZFile::GetFileListProgress {
    // Called with the full path before a folder is read, the starting folder included. Returning
    // false leaves out the contents but not the folder's own entry, so "deep" is listed and d.txt
    // is not.
    bool EnterFolder(const ZStringT<60>& path) override {
      Entered.push_back(Narrow(path));
      return ZPathFormat<0>::ExtractFileName(path).Compare("deep") != 0;
    }
    Names Entered;
  } progress;
  EXPECT_EQ(List(1, 1, Temp / "sub", Temp / "sub", 1, nullptr, &progress), (Names{"c.png", "deep"}));
  EXPECT_EQ(progress.Entered, (Names{Temp / "sub", Temp / "sub/deep"}));
}

TEST(ZFileDriveListTest, DrivesAreTheEntriesOfTheVolumesFolder) {
  ZStringList list;
  ZFile::GetDriveList(list);
  // rfind with position 0 looks only at the start, so 0 means "begins with /media/". With no
  // volumes the list may be empty, and the loop then checks nothing.
  for (const std::string& drive : Strings(list)) EXPECT_EQ(drive.rfind("/media/", 0), 0u) << drive;
}

TEST_F(ZFileListTest, TestsCanListTheirOwnVolumes) {
  ZFile::SetDriveFolderForTesting(Z(Temp / "sub"));
  ZStringList list;
  ZFile::GetDriveList(list);
  // Put back before the checks, since the setting would otherwise reach later tests; the second
  // list below reads the usual folder again.
  ZFile::SetDriveFolderForTesting(S());
  // Full paths, sorted, folders only.
  EXPECT_EQ(Strings(list), (Names{Temp / "sub/deep"}));
  ZStringList real;
  ZFile::GetDriveList(real);
  for (const std::string& drive : Strings(real)) EXPECT_EQ(drive.rfind("/media/", 0), 0u) << drive;
}

// --- Copying trees ------------------------------------------------------------------------

TEST_F(ZFileListTest, CopyCopiesAFolderWithHiddenNamesAndLinksAsLinks) {
  // A second temporary folder, because a target inside the source would be refused.
  ZTempFolder other;
  const std::string target = other / "copy";
  ZFile::Copy(Z(Temp.Path), Z(target));
  for (const char* file : {"take 10.txt", ".hidden", "a.png", "sub/c.png", "sub/deep/d.txt"})
    EXPECT_EQ(ZTempFolder::Get(target + "/" + file), file);
  struct stat info;
  EXPECT_EQ(::stat((target + "/empty").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // lstat looks at the link itself; stat would follow it and report a folder.
  ASSERT_EQ(::lstat((target + "/link-to-sub").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  char text[4096] = {};
  // readlink adds no ending zero, so one byte of the zeroed buffer is kept free for it.
  ASSERT_GT(::readlink((target + "/link-to-sub").c_str(), text, sizeof(text) - 1), 0);
  // The link text is copied unchanged, so the copied link still points to the original "sub", not
  // to the copied one.
  EXPECT_EQ(std::string(text), Temp / "sub");

  // Copying again over the copy replaces files and links.
  EXPECT_NO_THROW(ZFile::Copy(Z(Temp.Path), Z(target)));
  // A file is copied as a file.
  ZFile::Copy(Z(Temp / "a.png"), Z(other / "single.png"));
  EXPECT_EQ(ZTempFolder::Get(other / "single.png"), "a.png");
}

TEST_F(ZFileListTest, CopyRefusesToCopyAFolderIntoItselfAndPassesOnErrors) {
  // The folder itself, a place below it, and the folder again with a slash at the end, which must
  // not hide that they are the same.
  for (const std::string& target : {Temp.Path, Temp / "sub/inside", Temp.Path + "/"})
    EXPECT_EQ(CatchZ([&] { ZFile::Copy(Z(Temp.Path), Z(target)); }),
              (ZCaught{"Could not copy \"" + Temp.Path + "\" into itself.", 0}))
        << target;
  // The refusal comes before anything is created.
  EXPECT_FALSE(ZFile::Exists(Z(Temp / "sub/inside")));
  // A sibling that only shares the beginning of the name is fine.
  ZFile::Copy(Z(Temp / "sub"), Z(Temp / "sub2"));
  EXPECT_EQ(ZTempFolder::Get(Temp / "sub2/c.png"), "sub/c.png");
  EXPECT_EQ(CatchZ([&] { ZFile::Copy(Z(Temp / "missing"), Z(Temp / "x")); }).Code, 257);
  // A file stands where the target's parent folder would have to be, so the error names that
  // parent and not the target.
  ZTempFolder::Put(Temp / "blocker", "x");
  EXPECT_EQ(CatchZ([&] { ZFile::Copy(Z(Temp / "sub"), Z(Temp / "blocker/x")); }),
            (ZCaught{"Could not create path \"" + (Temp / "blocker") + "\".", 0}));
}

}  // namespace

}  // namespace ZFileListTests
