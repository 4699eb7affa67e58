// The file selector: what its option bits build, the tree driving the
// list, selecting folders and files by sub path and by path, filters,
// stepping and random files, dropped files, the two-pass state and help.
#include "gui/dialogs/ZFileSelector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ZRand.h"
#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZDirectoryTreeFolders.h"
#include "gui/views/ZSplitter.h"
#include "support/ZDialogWatcher.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZTextControlPixelsTest.h"

namespace ZFileSelectorTests {
namespace {

using S = ZStringT<60>;
using R = ZRectT<int>;
using Rand = ZRandT<ZRandBase, unsigned int>;

// Counts the selector's events. Make replaces it with a fresh one after connecting, and the counts
// still move afterwards, so assigning only zeroes the numbers and keeps the connections.
struct Heard : ZEventTarget {
  int Paths = 0, Clicks = 0, Chosen = 0, Changes = 0;
  void Path(ZOnNotifyParams&) { ++Paths; }
  void Click(ZOnNotifyParams&) { ++Clicks; }
  void Choose(ZOnNotifyParams&) { ++Chosen; }
  void Change(ZOnNotifyParams&) { ++Changes; }
};

// Looks through the direct children only and takes the first with this ID. The result is null both
// when no child has the ID and when that child is no ZButton, so the tests read null as "the
// options did not build this button".
ZButton* ChildButton(ZControl& parent, const char* id) {
  for (int i = 0; i < parent.Children.GetCount(); ++i)
    if (Narrow(parent.Children[i]->ID) == id) return dynamic_cast<ZButton*>(parent.Children[i]);
  return nullptr;
}

class FileSelectors : public ZTextControlPixelsTest {
protected:
  ZTempFolder Temp;
  ZDialogWatcher Dialogs{System};
  Heard Events;
  // Belongs to Window, not to the fixture. After Window.DestroyControls(0) it must not be used
  // until Make has set it again.
  ZFileSelector* Selector = nullptr;

  // Builds a selector on the temporary folder unless another root is given. An empty root also
  // means the temporary folder, so a test of a truly empty root has to construct its selector
  // directly.
  ZFileSelector* Make(short options, const ZFileFilter* filter = nullptr, const std::string& root = "") {
    Selector = new ZFileSelector(Window, S("fs"), S((root.empty() ? Temp.Path : root).c_str()), filter,
                                 ZSet<short>(options));
    Selector->OnPathChange.Add(&Events, &Heard::Path);
    Selector->OnFileClick.Add(&Events, &Heard::Click);
    Selector->OnFileDblClick.Add(&Events, &Heard::Choose);
    Selector->OnChange.Add(&Events, &Heard::Change);
    Place(Selector, R(0, 0, 119, 59));
    ZTestDrainUi();
    // Placing and draining can deliver events of the first listing. Clearing the counts last lets
    // each test start from zero.
    Events = Heard();
    return Selector;
  }
  ZFileListBox& List() { return *Selector->FileList; }
  // Returns the names in list order, so a comparison with a vector checks the sorting as well as
  // the content.
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (int i = 0; i < List().GetCount(); ++i) out.push_back(Narrow(List().GetItem(i).FileName));
    return out;
  }
  std::string Current() { return Narrow(Selector->GetCurrentFileName()); }
  std::string SubPath() { return Narrow(Selector->GetCurrentSubPath()); }
  // Runs the button's click event directly, without a mouse, then drains the queue so that the
  // events are counted before it returns. The assertion leaves only this helper; the calling test
  // goes on.
  void Step(const char* id) {
    ZButton* button = ChildButton(List(), id);
    ASSERT_NE(button, nullptr) << id;
    ZOnClickParams click(button, ZVector2DT<int>());
    button->OnButtonClick.ExecuteImmediately(click);
    ZTestDrainUi();
  }
};

// --- Construction

TEST_F(FileSelectors, TheOptionBitsBuildCaptionsButtonsIconsAndTheSplitter) {
  // "wav;aif" is one filter text with two extensions, while types below has two entries of one
  // extension each. Both must count as more than one extension.
  ZFileFilter one(S("wav")), two(S("wav;aif"));
  ZFileFilter types;
  types.Add(S("Waves"), S("wav"));
  types.Add(S("AIFF"), S("aif"));
  // 62: both button rows, folder icons, and file icons unless the filter
  // lists a single extension.
  struct IconCase {
    const ZFileFilter* Filter;
    short Options;
    // 62 is 2 + 4 + 8 + 16 + 32. With the single-extension filter 62 gives no file icons but 16
    // alone does, so the number of extensions matters only together with another bit of 62.
    char Icons;
  } icons[] = {{&one, 62, 0}, {&two, 62, 1}, {&types, 62, 1}, {nullptr, 62, 1}, {&one, 16, 1}, {&two, 0, 0}};
  for (const IconCase& c : icons) {
    Make(c.Options, c.Filter);
    EXPECT_EQ(List().Icons, c.Icons) << c.Options;
    // Each selector goes before the next is made, so the window never holds two with the ID "fs".
    Window.DestroyControls(0);
  }

  Make(62, &one);
  ASSERT_NE(Selector->Splitter, nullptr);
  EXPECT_EQ(Narrow(Selector->Splitter->ID), "splitter");
  EXPECT_EQ(Selector->ClientLayoutControl, Selector->Splitter);
  EXPECT_EQ(Selector->DirectoryTree->Parent, Selector->Splitter);
  EXPECT_EQ(Narrow(Selector->DirectoryTree->ID), "DirectoryTree");
  EXPECT_EQ(Narrow(List().ID), "FileList");
  EXPECT_TRUE(Selector->DirectoryTree->Root->HasOption(ZDirectoryTreeDynamic::IconsAndSettingsOption));
  EXPECT_EQ(Selector->DirectoryTree->MinVisibleRows, 4);
  EXPECT_EQ(List().MinVisibleRows, 4);
  EXPECT_NE(ChildButton(*Selector->DirectoryTree, "create"), nullptr);
  EXPECT_NE(ChildButton(List(), "rename"), nullptr);
  EXPECT_NE(ChildButton(List(), "delete"), nullptr);
  // The stepping buttons need bit 128, which 62 does not contain.
  EXPECT_EQ(ChildButton(List(), "Next"), nullptr);
  EXPECT_EQ(Selector->DirectoryTree->CaptionType, ZCaptionType::None);
  EXPECT_EQ(Selector->ControlType, ZControlType::Empty);
  EXPECT_EQ(Selector->DetectResizability().GetBits(), 3);
  // The selector and its ancestors take dropped files.
  EXPECT_TRUE(Selector->AcceptsFiles);
  EXPECT_TRUE(Window.AcceptsFiles);
  Window.DestroyControls(0);

  // 1, 64 and 128: small captions, no splitter (the tree hidden), stepping
  // buttons; no button rows, no icons.
  Make(1 | 64 | 128, &two);
  EXPECT_EQ(Selector->Splitter, nullptr);
  EXPECT_FALSE(Selector->DirectoryTree->Visible);
  // The hidden tree is still built, as a child of the selector itself, and the list alone fills
  // the client area. Code that selects folders through the tree therefore works without a splitter
  // too.
  EXPECT_EQ(Selector->DirectoryTree->Parent, Selector);
  EXPECT_EQ(Selector->ClientLayoutControl, &List());
  EXPECT_EQ(Narrow(Selector->DirectoryTree->Caption), "Directory tree");
  EXPECT_EQ(Selector->DirectoryTree->CaptionType, ZCaptionType::Small);
  EXPECT_EQ(Narrow(List().Caption), "Available files");
  EXPECT_EQ(List().CaptionType, ZCaptionType::Small);
  EXPECT_EQ(ChildButton(*Selector->DirectoryTree, "create"), nullptr);
  EXPECT_EQ(ChildButton(List(), "rename"), nullptr);
  EXPECT_FALSE(Selector->DirectoryTree->Root->HasOption(ZDirectoryTreeDynamic::IconsAndSettingsOption));
  EXPECT_EQ(List().Icons, 0);
  struct Stepper {
    const char* Id;
    ZStdIcon::Enum Icon;
  } steppers[] = {{"Previous", ZStdIcon::lefttriangle}, {"Random", ZStdIcon::randomize}, {"Next", ZStdIcon::righttriangle}};
  for (const Stepper& s : steppers) {
    ZButton* button = ChildButton(List(), s.Id);
    ASSERT_NE(button, nullptr) << s.Id;
    EXPECT_EQ(button->Content.GetData().Image.Icon, s.Icon) << s.Id;
  }
}

TEST_F(FileSelectors, OnlyAnEmptyOrSlashRootIsUnrestrictedAndAMissingRootIsMade) {
  struct Case {
    std::string Root;
    // The root must be exactly one slash or empty: "//" consists of slashes only and still counts
    // as restricted.
    bool Unrestricted;
  } cases[] = {{"/", true}, {Temp / "made/below", false}, {"//", false}};
  for (const Case& c : cases) {
    ZFileSelector selector(Window, S("s"), S(c.Root.c_str()), nullptr, ZSet<short>(0));
    EXPECT_EQ(selector.UnrestrictedRoot, c.Unrestricted) << c.Root;
  }
  // Two levels, made and below, were missing and both exist now. The selector that made them is
  // already destroyed, so the folders outlive it.
  EXPECT_TRUE(std::filesystem::is_directory(Temp / "made/below"));
  // Constructed here and not through Make, which would put the temporary folder in place of the
  // empty root.
  ZFileSelector empty(Window, S("e"), S(), nullptr, ZSet<short>(0));
  EXPECT_TRUE(empty.UnrestrictedRoot);
}

// --- Folders and files

TEST_F(FileSelectors, TheTreeSelectionListsItsFolderAndRaisesPathChange) {
  ZTempFolder::Put(Temp / "top.wav", "x");
  ZMakeFolders(Temp.Path, "a");
  ZTempFolder::Put(Temp / "a/in a.wav", "x");
  Make(0);
  // The root's files are listed as soon as the selector is placed, with no selection made by the
  // test.
  EXPECT_EQ(Files(), (std::vector<std::string>{"top.wav"}));
  EXPECT_EQ(Narrow(Selector->GetCurrentPath()), Temp.Path);
  EXPECT_EQ(SubPath(), "");
  ZDirectoryTreeDynamic* a = Selector->DirectoryTree->GetSubPathItem(S("a"), 0);
  ASSERT_NE(a, nullptr);
  // Only the tree is touched here. The list, the sub path and both events must follow from its
  // selection once the queue is drained.
  Selector->DirectoryTree->SetSelectedItem(a, 1);
  ZTestDrainUi();
  EXPECT_EQ(Files(), (std::vector<std::string>{"in a.wav"}));
  EXPECT_EQ(SubPath(), "a");
  EXPECT_EQ(Events.Paths, 1);
  EXPECT_EQ(Events.Changes, 1);
  // Selecting by program raises nothing.
  Events = Heard();
  Selector->SetSubPath(S(""), S("top.wav"));
  ZTestDrainUi();
  EXPECT_EQ(Current(), "top.wav");
  EXPECT_EQ(Events.Paths + Events.Changes, 0);
  // A click on the list is forwarded; a double click chooses the file.
  List().ZControl::OnClick.ExecuteImmediately(ZOnClickParams(&List(), ZVector2DT<int>()));
  // The events are run on the list itself, and the selector must pass them on as its own
  // OnFileClick and OnFileDblClick.
  List().ZControl::OnDoubleClick.ExecuteImmediately(ZOnClickParams(&List(), ZVector2DT<int>()));
  ZTestDrainUi();
  EXPECT_EQ(Events.Clicks, 1);
  EXPECT_EQ(Events.Chosen, 1);
  // top.wav was current already, so choosing it is no change.
  EXPECT_EQ(Events.Changes, 0);
}

TEST_F(FileSelectors, SubPathsSelectTheDeepestExistingFolderAndPathsTheirFile) {
  ZMakeFolders(Temp.Path, "a/b");
  ZTempFolder::Put(Temp / "a/x.wav", "x");
  ZTempFolder::Put(Temp / "a/y.wav", "x");
  ZTempFolder::Put(Temp / "a/b/deep.wav", "x");
  Make(0);
  // The cases run in this order on one selector. The second relies on the first having selected a:
  // asking for "A" then keeps the folder under its own name and only moves the file from y.wav to
  // x.wav.
  struct Case {
    const char* Sub;
    const char* Name;
    const char* Selected;
    const char* File;
  } cases[] = {{"a/missing", "y.wav", "a", "y.wav"},  // only a exists
               {"A", "x.wav", "a", "x.wav"},           // the same folder in other letters: the file only
               {"a/b", "", "a/b", "deep.wav"},
               {"nothing/at/all", "", "", ""}};      // the root
  for (const Case& c : cases) {
    Selector->SetSubPath(S(c.Sub), S(c.Name));
    EXPECT_EQ(SubPath(), c.Selected) << c.Sub;
    // An empty File skips the check, since the root holds only the folder a and has no file to be
    // current. An empty Name in the case before it makes the first file of a/b current.
    if (*c.File) {
      EXPECT_EQ(Current(), c.File) << c.Sub;
    }
  }
  // Absolute paths: a folder names no file, a file is made current.
  Selector->SetFilePath(S((Temp / "a/b").c_str()));
  EXPECT_EQ(SubPath(), "a/b");
  Selector->SetFilePath(S((Temp / "a/y.wav").c_str()));
  EXPECT_EQ(SubPath(), "a");
  EXPECT_EQ(Current(), "y.wav");
  // Selecting something inside a has to open it in the tree, otherwise the selection would be out
  // of sight.
  EXPECT_TRUE(Selector->DirectoryTree->GetSubPathItem(S("a"), 0)->IsOpen());
  // The folder removed behind the selector: the list is emptied and disabled,
  // and enabled again by the next folder that can be read.
  std::filesystem::remove_all(Temp / "a");
  // The tree still has a selected, so the reload tries to read a folder that is gone.
  Selector->ReloadFileList(S());
  EXPECT_EQ(List().GetCount(), 0);
  EXPECT_FALSE(List().Enabled);
  EXPECT_FALSE(Selector->HasCurrentFile());
  Selector->SetSubPath(S(""), S());
  // The root is empty by now, yet the list is enabled. What counts is whether the folder can be
  // read, not whether it has files.
  EXPECT_TRUE(List().Enabled);
}

// b.wav passes "wav;txt" and stays current, though the list grows from two to three names. "txt"
// rejects it, so the first remaining file, c.txt, takes its place.
TEST_F(FileSelectors, ANewFilterKeepsTheCurrentFileWhileItPasses) {
  for (const char* name : {"a.wav", "b.wav", "c.txt"}) ZTempFolder::Put(Temp / name, "x");
  ZFileFilter wave(S("wav")), both(S("wav;txt")), text(S("txt"));
  Make(0, &wave);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "b.wav"}));
  Selector->SetSubPath(S(""), S("b.wav"));
  Selector->SetFilter(&both);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.wav", "b.wav", "c.txt"}));
  EXPECT_EQ(Current(), "b.wav");
  Selector->SetFilter(&text);
  EXPECT_EQ(Current(), "c.txt");
}

TEST_F(FileSelectors, MarkedFilesOrElseTheCurrentOneAreTheChoice) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) ZTempFolder::Put(Temp / name, "x");
  Make(0);
  ZStringList paths;
  Selector->GetFilePathMultiSelect(paths);
  ASSERT_EQ(paths.GetCount(), 1);
  EXPECT_EQ(Narrow(paths[0]), Temp / "a.wav");
  // Not cleared first: nothing is added for the current file.
  Selector->GetFilePathMultiSelect(paths);
  // The current file is added only to an empty list: the second call finds one entry and leaves it
  // at one.
  EXPECT_EQ(paths.GetCount(), 1);
  List().SetOption(ZFileListBox::MultiSelect, true);
  // Marks the second and third file. a.wav at index 0 is not marked and so must be missing from
  // the result.
  List().SetSelected(1, 1, 0);
  List().SetSelected(2, 1, 0);
  ZStringList marked;
  Selector->GetFilePathMultiSelect(marked);
  ASSERT_EQ(marked.GetCount(), 2);
  EXPECT_EQ(Narrow(marked[0]), Temp / "b.wav");
  EXPECT_EQ(Narrow(marked[1]), Temp / "c.wav");
}

TEST_F(FileSelectors, DroppedFilesSelectTheFirstUnlessTheSelectorIsDisabled) {
  ZMakeFolders(Temp.Path, "a");
  ZTempFolder::Put(Temp / "a/x.wav", "x");
  ZTempFolder::Put(Temp / "a/y.wav", "x");
  Make(0);
  ZStringList none;
  EXPECT_FALSE(Selector->AcceptFiles(none));
  ZStringList files;
  // y.wav is dropped before x.wav, against the order of the list, so the check below tells the
  // first dropped file from the first listed one.
  files.Add(S((Temp / "a/y.wav").c_str()));
  files.Add(S((Temp / "a/x.wav").c_str()));
  Selector->Enabled = false;
  EXPECT_FALSE(Selector->AcceptFiles(files));
  // A refused drop must not have moved the selection either.
  EXPECT_EQ(SubPath(), "");
  Selector->Enabled = true;
  EXPECT_TRUE(Selector->AcceptFiles(files));
  EXPECT_EQ(SubPath(), "a");
  EXPECT_EQ(Current(), "y.wav");
}

// --- Stepping

TEST_F(FileSelectors, SteppingStopsAtTheEndsYetRaisesTheEvents) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) ZTempFolder::Put(Temp / name, "x");
  Make(128);
  struct Move {
    const char* Button;
    const char* Current;
  } moves[] = {{"Previous", "a.wav"}, {"Next", "b.wav"}, {"Next", "c.wav"}, {"Next", "c.wav"}, {"Previous", "b.wav"}};
  int count = 0;
  // Five clicks raise five of each event, although the first Previous and the third Next leave the
  // file where it was.
  for (const Move& m : moves) {
    Step(m.Button);
    ++count;
    EXPECT_EQ(Current(), m.Current) << count;
    EXPECT_EQ(Events.Chosen, count);
    EXPECT_EQ(Events.Changes, count);
  }
  // One file or none: nothing at all.
  for (const char* name : {"b.wav", "c.wav"}) ::unlink((Temp / name).c_str());
  // The list keeps its three entries until it is read again; after this only a.wav is left.
  Selector->ReloadFileList(S());
  Events = Heard();
  for (const char* id : {"Previous", "Random", "Next"}) Step(id);
  EXPECT_EQ(Events.Chosen + Events.Changes, 0);
}

TEST_F(FileSelectors, RandomTakesBits16To47OfTheNextState) {
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) ZTempFolder::Put(Temp / name, "x");
  Make(128);
  // The last seed has all 48 bits set, the largest state the generator can hold.
  const uint64 seeds[] = {0, 1, 0x123456789ABull, 0xFFFFFFFFFFFFull};
  int chosen = 0;
  for (uint64 seed : seeds) {
    // Fixing the shared state makes the click predictable. The test then works out the next state
    // itself and expects the click to have advanced it exactly once.
    Rand::Global.store(seed);
    Step("Random");
    const uint64 next = Rand::Advance(seed);
    EXPECT_EQ(Rand::Global.load(), next);
    EXPECT_LT(next, uint64(1) << 48);
    // The shift drops bits 0 to 15 and the cast keeps the 32 above them. A next state of 0x70000
    // would give 7, and 7 % 5 picks index 2, c.wav.
    const int expected = int(uint32(next >> 16) % 5u);
    EXPECT_EQ(List().Current, expected) << seed;
    // The same file again is no selection change, yet a choice.
    EXPECT_EQ(Events.Chosen, ++chosen);
  }
  // A seed for which the low bits would pick another file.
  uint64 seed = 2;
  while (uint32(Rand::Advance(seed) >> 16) % 5u == uint32(Rand::Advance(seed)) % 5u) ++seed;
  // The loop has stopped at a seed where the two picks differ, so this click fails if the low bits
  // are used, even if the seeds above happened to agree.
  Rand::Global.store(seed);
  Step("Random");
  EXPECT_EQ(List().Current, int(uint32(Rand::Advance(seed) >> 16) % 5u));
}

// --- State and help

TEST_F(FileSelectors, TheStateRestoresTheFolderFirstThenTheListsCursor) {
  ZMakeFolders(Temp.Path, "a");
  for (const char* name : {"a/x.wav", "a/y.wav", "a/z.wav"}) ZTempFolder::Put(Temp / name, "x");
  Make(0);
  // y.wav is neither the first file nor in the root, so a selector that restored nothing could not
  // pass by its defaults.
  Selector->SetSubPath(S("a"), S("y.wav"));
  ZXmlItem state(S("fs"));
  EXPECT_TRUE(Selector->SaveState(state));
  ASSERT_NE(state.GetExistingSubItem(S("splitter")), nullptr);
  Window.DestroyControls(0);

  Make(0);
  EXPECT_EQ(SubPath(), "");
  // The cursor can only be put on y.wav once the list shows folder a. Restoring the list before
  // the tree would look for it among the files of the root.
  Selector->LoadState(state);
  ZTestDrainUi();
  EXPECT_EQ(SubPath(), "a");
  EXPECT_EQ(Files(), (std::vector<std::string>{"x.wav", "y.wav", "z.wav"}));
  EXPECT_EQ(Current(), "y.wav");
  // Both children must still take part in saving after the load, or the next saved state would
  // lack them.
  EXPECT_TRUE(Selector->DirectoryTree->EnableSaveState);
  EXPECT_TRUE(List().EnableSaveState);
}

TEST_F(FileSelectors, HelpAndColourReachTheWholeSelector) {
  Make(62);
  ZXmlItem help(S("help"));
  Selector->GetHelpInfo(help);
  EXPECT_EQ(Narrow(help.GetAttribute(ZStringAndHashT<24>(ZControl::HelpInfoControlName), S())), "File selector");
  // rfind with position 0 can match only at the start, so this checks how the text begins and
  // leaves the rest free.
  EXPECT_EQ(Narrow(help.GetAttribute(ZStringAndHashT<24>(ZControl::HelpInfoControlAttribute), S())).rfind(
                "File selector contains a directory tree", 0),
            0u);
  EXPECT_TRUE(Selector->HasHelpInfo());
  EXPECT_TRUE(Selector->DirectoryTree->UseParentHelp);
  EXPECT_TRUE(List().UseParentHelp);
  EXPECT_TRUE(Selector->Splitter->UseParentHelp);
  Selector->ColorizeValue = ZColor(10, 20, 30, 255);
  // The children are checked only after this call, which is the step that hands the selector's
  // colour down to them.
  Selector->InitializeControl();
  EXPECT_EQ(Selector->DirectoryTree->ColorizeValue, ZColor(10, 20, 30, 255));
  EXPECT_EQ(List().ColorizeValue, ZColor(10, 20, 30, 255));
}

}  // namespace
}  // namespace ZFileSelectorTests
