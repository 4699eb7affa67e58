// The directory tree control: its root and caption, the command buttons
// and the whole disk's shortcut column, creating, renaming and deleting
// folders through the real dialogs, the drive and favourites menus driven
// by clicks, and the root node, which is never renamed or deleted.
#include "gui/dialogs/ZDirectoryTreeControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZDirectoryTreeFolders.h"
#include "gui/views/ZMenu.h"
#include "support/ZDialogWatcher.h"
#include "support/ZMenuTest.h"
#include "support/ZStreamTest.h"
#include "support/ZTextControlPixelsTest.h"

namespace ZDirectoryTreeControlTests {
namespace {

using Node = ZDirectoryTreeDynamic;
using S = ZStringT<60>;
using V = ZVector2DT<int>;
using R = ZRectT<int>;

S Z(const std::string& text) { return ZPrivate::ZDecodeSystemText(text.c_str()); }
// A path that doesn't exist gives false and no exception, so it can also be asked about deleted
// folders.
bool IsFolder(const std::string& path) { return std::filesystem::is_directory(path); }

struct Heard : ZEventTarget {
  int Changes = 0, Selections = 0;
  void Change(ZOnNotifyParams&) { ++Changes; }
  void Select(ZOnNotifyParams&) { ++Selections; }
};

class DirectoryTrees : public ZTextControlPixelsTest {
protected:
  ZTempFolder Temp;
  // Answers the dialogs the control opens and records them in Shown. Typed is the text entered
  // into a name prompt, and Answer the index of the button pressed: 0 accepts, 1 is No or Cancel.
  ZDialogWatcher Dialogs{System};
  Heard Events;
  ZDirectoryTreeControl* Tree = nullptr;

  void TearDown() override {
    // The drive folder is a static setting, so it would carry over into later tests if it were not
    // cleared.
    ZFile::SetDriveFolderForTesting(S());
    ZTextControlPixelsTest::TearDown();
  }
  ZDirectoryTreeControl* Make(const std::string& root, bool buttons = false) {
    Tree = new ZDirectoryTreeControl(Window, S("D"), Z(root), 0, 0);
    Tree->OnChange.Add(&Events, &Heard::Change);
    Tree->OnSelect.Add(&Events, &Heard::Select);
    // CreateButtons chooses its set by the root at this moment: the whole disk gets the shortcut
    // column, any other root just the three folder commands.
    if (buttons) Tree->CreateButtons(nullptr, 0);
    Place(Tree, R(0, 0, 119, 59));
    // The client area is set by hand, 20 narrower than the control, before InitializeControl runs.
    Tree->ClientRect = R(0, 0, 99, 59);
    Tree->InitializeControl();
    ZTestDrainUi();
    return Tree;
  }
  // Null both for an unknown id and for a child that has the id but isn't a button.
  ZButton* Button(const char* id) {
    for (int i = 0; i < Tree->Children.GetCount(); ++i)
      if (Narrow(Tree->Children[i]->ID) == id) return dynamic_cast<ZButton*>(Tree->Children[i]);
    return nullptr;
  }
  // The ASSERT leaves only this helper, so a test goes on after a missing button. The drain lets
  // the dialogs and menus the click caused run their course.
  void Press(const char* id) {
    ZButton* button = Button(id);
    ASSERT_NE(button, nullptr) << id;
    button->Click(V(1, 1));
    ZTestDrainUi();
  }
  // The dash stands for no selection and can't be mistaken for a path.
  std::string Selected() { return Tree->SelectedItem ? Narrow(Tree->SelectedItem->GetPath()) : "-"; }
  std::string Caption() { return Narrow(Tree->RootCaption.GetText()); }
  // The menu's rows, then a click on the row of the id (Escape for -1).
  std::vector<std::string> Choose(long long id) {
    ZMenu* menu = Tree->Menu;
    if (!menu) return {"no menu"};
    // The rows are collected before the click, because the click closes the menu. The result
    // therefore shows the menu as offered, not after the command.
    std::vector<std::string> rows;
    for (int i = 0; i < menu->GetCount(); ++i)
      rows.push_back(ZMenuRowIcon(menu->GetItem(i)) + ":" + ZMenuRowText(menu->GetItem(i)));
    // An id that the menu lacks gives a negative row too, and so closes the menu just as -1 does.
    const int row = ZMenuRowOfId(*menu, id);
    if (row >= 0)
      ZMenuClickRow(*menu, row);
    else
      menu->EndModal(ZModalCancel);
    ZTestDrainUi();
    return rows;
  }
  static std::string Favourites() { return Narrow(ZDirectoryTreeControl::GetFavouritesPath()); }
  // Writes the paths in the order given, so a test can tell the order of the file from the sorted
  // order of the menu.
  static void WriteFavourites(const std::vector<std::string>& paths) {
    ZXmlItem document(S("FavouritePaths"));
    for (const std::string& p : paths) {
      auto* entry = new ZXmlItem(S("Path"));
      entry->Value = ZVariant(Z(p));
      document.AddChild(entry);
    }
    document.SaveXML(ZDirectoryTreeControl::GetFavouritesPath(), 0);
  }
  static std::vector<std::string> StoredFavourites() {
    std::vector<std::string> out;
    ZXmlItem document(S("x"));
    document.Load(ZDirectoryTreeControl::GetFavouritesPath());
    ZXmlItem::IteratorName it;
    // The iterator starts before the first match, so it is advanced before each read and a
    // document without entries gives an empty list.
    it.Reset(document, S("Path"));
    while (++it) out.push_back(Narrow(it->Value.GetString()));
    return out;
  }
};

// --- Root and buttons

TEST_F(DirectoryTrees, TheRootRowIsCaptionedAndMovesWithSetRootPath) {
  Make(Temp.Path);
  EXPECT_EQ(Caption(), "Root");
  EXPECT_EQ(Tree->RootCaption.GetData().Font, ZStdFont::Italic);
  EXPECT_TRUE(Tree->Root->IsOpen());
  EXPECT_FALSE(Tree->Has(ZDirectoryTreeControl::CloseOthers));
  const ZContent row = Tree->GetItemContent(Tree->Root, ZListItemState::Set(0));
  // Addresses are compared, not contents. Going through as_const reads both by their const access,
  // which leaves the sharing as it is.
  EXPECT_EQ(&std::as_const(row).GetData(), &std::as_const(Tree->RootCaption).GetData());  // shared

  ZMakeFolders(Temp.Path, "Volumes/Data/Music");
  const std::string music = Temp / "Volumes/Data/Music";
  const struct {
    std::string Path;
    char ShowPath;
    std::string Caption;
  } cases[] = {{music, 1, music}, {music, 0, "Root"}, {"/", 1, "Root"}, {"", 1, "Root"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path + " " + std::to_string(c.ShowPath));
    Events = Heard();
    // The path becomes the caption only when it is asked for and names a folder below the disk's
    // root; "/" and the empty path keep "Root".
    Tree->SetRootPath(Z(c.Path), 1, c.ShowPath);
    EXPECT_EQ(Caption(), c.Caption);
    EXPECT_EQ(Tree->RootCaption.GetData().Font, ZStdFont::Italic);
    EXPECT_EQ(Narrow(Tree->GetRootPath()), c.Path);
    EXPECT_TRUE(Tree->Root->IsOpen());
    ZTestDrainUi();
    // Exactly one of each, also in the second case, where the path is the same as before and only
    // the caption changes.
    EXPECT_EQ(Events.Changes, 1);
    EXPECT_EQ(Events.Selections, 1);
  }
}

TEST_F(DirectoryTrees, TheWholeDiskGetsTheShortcutColumn) {
  // Lists only the buttons, in the order they were created, so the expectations fix their order as
  // well.
  const auto ids = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < Tree->Children.GetCount(); ++i)
      if (dynamic_cast<ZButton*>(Tree->Children[i])) out.push_back(Narrow(Tree->Children[i]->ID));
    return out;
  };
  Make(Temp.Path, true);
  EXPECT_EQ(ids(), (std::vector<std::string>{"create", "rename", "delete"}));
  // A control without buttons gives the number of layouts to start from. It is a temporary and
  // gone by the end of the statement, before the next tree is made.
  const int layouts = ZDirectoryTreeControl(Window, S("plain"), S("/"), 0, 0).Layouts.GetCount();
  EXPECT_EQ(Tree->Layouts.GetCount(), layouts + 1);
  Window.DestroyControls(0);
  Make("/", true);
  EXPECT_EQ(ids(), (std::vector<std::string>{"create", "rename", "delete", "Root", "Home", "Desktop", "Documents",
                                             "Downloads", "Drives", "Favourites"}));
  // One layout for the command buttons and one for the shortcut column.
  EXPECT_EQ(Tree->Layouts.GetCount(), layouts + 2);
  EXPECT_EQ(Button("Drives")->ColorizeValue, ZColor(0, 127, 27, 255));
  EXPECT_EQ(Button("Favourites")->ColorizeValue, ZColor(127, 0, 0, 255));
  const std::string home = Narrow(ZFile::SystemPath::Get(ZFile::SystemPath::Home));
  // Drives and Favourites have no entry here, since they open menus. The five paths follow the
  // order of the other shortcuts, Root first and Downloads last.
  ASSERT_EQ(Tree->ShortcutPaths.GetCount(), 5);
  EXPECT_EQ(Narrow(Tree->ShortcutPaths[0]), "/");
  EXPECT_EQ(Narrow(Tree->ShortcutPaths[1]), home);
  EXPECT_EQ(Narrow(Tree->ShortcutPaths[4]), home + "/Downloads");

  // A shortcut moves the root there and shows the path; Root goes back.
  Press("Documents");
  EXPECT_EQ(Narrow(Tree->GetRootPath()), home + "/Documents");
  EXPECT_EQ(Caption(), home + "/Documents");
  Press("Root");
  EXPECT_EQ(Narrow(Tree->GetRootPath()), "/");
  EXPECT_EQ(Caption(), "Root");
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// --- Folder commands

TEST_F(DirectoryTrees, CreatingTrimsTheNameAndSelectsTheNewFolder) {
  const struct {
    const char* Typed;
    const char* Selected;  // below the root
    const char* Made;
  } cases[] = {{"Demo", "Demo", "Demo"}, {"  Spaced \t", "Spaced", "Spaced"}, {"a/b", "a/b", "a/b"}, {"", "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    // Each case gets an empty folder, so a name made by an earlier one can't satisfy the check.
    ZTempFolder root;
    Window.DestroyControls(0);
    Make(root.Path);
    // With nothing selected the new folder goes below the root.
    Tree->SelectedItem = nullptr;
    Dialogs.Typed = c.Typed;
    ZOnClickParams click;
    Tree->OnDirectoryCreate(click);
    ZTestDrainUi();
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Caption, "Enter new directory name");
    EXPECT_EQ(Dialogs.Shown[0].Text, "");
    Dialogs.Shown.clear();
    EXPECT_TRUE(IsFolder(root / c.Made));
    // An empty name makes no folder, yet the selection goes from none to the root.
    EXPECT_EQ(Selected(), std::string(c.Selected).empty() ? root.Path : root / c.Selected);
    // A folder nested like a/b is visible only if every node above it is open. When the root
    // itself is selected the loop doesn't run.
    for (Node* p = Tree->SelectedItem->Parent; p; p = p->Parent) EXPECT_TRUE(p->IsOpen());
  }
}

TEST_F(DirectoryTrees, CreatingBelowTheSelectionReadsItAgain) {
  ZMakeFolders(Temp.Path, "x/old");
  Make(Temp.Path);
  // Selecting x/old first makes the tree read the children of x, so creating below x has nodes to
  // replace.
  Tree->SetSelectedSubPath(S("x/old"), 0);
  Tree->SetSelectedSubPath(S("x"), 0);
  // The top row among the children that are read again.
  Tree->TopItem = Tree->GetSubPathItem(S("x/old"), 0);
  Dialogs.Typed = "new";
  ZOnClickParams click;
  Tree->OnDirectoryCreate(click);
  ZTestDrainUi();
  EXPECT_EQ(Selected(), Temp / "x/new");
  Node* x = Tree->GetSubPathItem(S("x"), 0);
  ASSERT_EQ(x->SubItems.GetCount(), 2);
  // The former top row was one of the nodes replaced by the new reading. The top must now be a
  // node that still exists, or the painting below would start from a dead one.
  EXPECT_TRUE(Tree->TopItem == Tree->Root || Tree->TopItem == x);
  PaintWhole();

  // Below a file nothing can be made: the error, then the deepest folder.
  ZTempFolder::Put(Temp / "x/file", "");
  Tree->SetSelectedSubPath(S("x"), 0);
  Dialogs.Typed = "file/inner";
  Tree->OnDirectoryCreate(click);
  ZTestDrainUi();
  // Shown has not been cleared since the start: the two name prompts come first, then the error.
  ASSERT_EQ(Dialogs.Shown.size(), 3u);
  EXPECT_EQ(Dialogs.Shown[2].Caption, "Error");
  EXPECT_NE(Dialogs.Shown[2].Text.find("Could not create path"), std::string::npos) << Dialogs.Shown[2].Text;
  // Of x/file/inner only x is a folder, so the selection stops there.
  EXPECT_EQ(Selected(), Temp / "x");
}

TEST_F(DirectoryTrees, RenamingShowsTheNewNameInTheSameRow) {
  ZMakeFolders(Temp.Path, "a/inner");
  ZMakeFolders(Temp.Path, "taken");
  Make(Temp.Path);
  Tree->SetSelectedSubPath(S("a"), 0);
  Node* a = Tree->SelectedItem;
  R before;
  // The row's index, kept to show that the renamed node stays in its place.
  const int row = Tree->GetItemRect(a, before);
  ASSERT_GE(row, 0);
  Dialogs.Typed = " renamed ";
  ZOnClickParams click;
  Tree->OnDirectoryRename(click);
  ZTestDrainUi();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Caption, "Rename directory \"a\" to");
  EXPECT_EQ(Dialogs.Shown[0].Text, "a");
  EXPECT_TRUE(IsFolder(Temp / "renamed/inner"));
  EXPECT_FALSE(IsFolder(Temp / "a"));
  // The same node object is kept and given the new name, so pointers to it and its loaded children
  // remain usable.
  EXPECT_EQ(Tree->SelectedItem, a);
  EXPECT_EQ(Narrow(a->Path), "renamed");
  EXPECT_EQ(Narrow(a->GetContent(Tree, ZListItemState::Set(0)).GetText()), "renamed");
  R after;
  EXPECT_EQ(Tree->GetItemRect(a, after), row);

  // Onto an existing name: the error, the node as it was.
  Dialogs.Shown.clear();
  Dialogs.Typed = "taken";
  Tree->OnDirectoryRename(click);
  ZTestDrainUi();
  // The prompt comes first and the error second. The name is refused only when the rename is
  // tried.
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[1].Caption, "Error");
  EXPECT_EQ(Narrow(a->Path), "renamed");
  EXPECT_TRUE(IsFolder(Temp / "renamed"));
  // Cancelled: nothing.
  Dialogs.Shown.clear();
  Dialogs.Answer = 1;
  Dialogs.Typed = "other";
  Tree->OnDirectoryRename(click);
  ZTestDrainUi();
  // Only the prompt appears: cancelling is not an error, whatever was typed.
  EXPECT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Narrow(a->Path), "renamed");
}

TEST_F(DirectoryTrees, RenamingAFolderNamedByItsWholePathKeepsItsPath) {
  Make("/");
  const std::string home = Narrow(ZFile::SystemPath::Get(ZFile::SystemPath::Home));
  Node* downloads = nullptr;
  // On the whole disk the Downloads folder sits directly below the root, and its Path holds the
  // whole path instead of one name, so it is searched for by that.
  for (int i = 0; i < Tree->Root->GetChildCount(); ++i)
    if (Narrow(Tree->Root->GetChild(i)->Path) == home + "/Downloads") downloads = Tree->Root->GetChild(i);
  ASSERT_NE(downloads, nullptr);
  Tree->SetSelectedItem(downloads, 0);
  ASSERT_EQ(Narrow(downloads->Path), home + "/Downloads");
  Dialogs.Typed = "Fetched";
  ZOnClickParams click;
  Tree->OnDirectoryRename(click);
  ZTestDrainUi();
  // The new name replaces only the last part of the path. Treated as a plain child of the root,
  // the folder would have ended up as /Fetched.
  EXPECT_TRUE(IsFolder(home + "/Fetched"));
  EXPECT_EQ(Narrow(downloads->GetPath()), home + "/Fetched");
  EXPECT_EQ(Narrow(downloads->DisplayName), "Fetched");
}

TEST_F(DirectoryTrees, DeletingAsksFirstAndKeepsWhatCouldNotBeRemoved) {
  ZMakeFolders(Temp.Path, "a/inner");
  ZMakeFolders(Temp.Path, "b");
  ZMakeFolders(Temp.Path, "c");
  Make(Temp.Path);
  ZOnClickParams click;
  // No: nothing happens.
  Tree->SetSelectedSubPath(S("b"), 0);
  Dialogs.Answer = 1;
  Tree->OnDirectoryDelete(click);
  ZTestDrainUi();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Caption, "Question");
  EXPECT_EQ(Dialogs.Shown[0].Buttons, (std::vector<std::string>{"Yes", "No"}));
  // No is the default, so confirming without reading deletes nothing.
  EXPECT_EQ(Dialogs.Shown[0].DefaultButton, 1);
  EXPECT_NE(Dialogs.Shown[0].Text.find("b"), std::string::npos) << Dialogs.Shown[0].Text;
  EXPECT_TRUE(IsFolder(Temp / "b"));
  // Yes: gone from the disk and the tree; the selection moves up.
  Dialogs.Answer = 0;
  Events = Heard();
  Tree->OnDirectoryDelete(click);
  ZTestDrainUi();
  EXPECT_FALSE(IsFolder(Temp / "b"));
  EXPECT_EQ(Tree->GetSubPathItem(S("b"), 0), nullptr);
  // The selection goes to the row above, the neighbour a, and not to the parent folder.
  EXPECT_EQ(Selected(), Temp / "a");
  EXPECT_EQ(Events.Selections, 1);
  // Removed behind the tree's back: the error, the node stays.
  Tree->SetSelectedSubPath(S("c"), 0);
  // Removed directly on the disk, so the tree still has the node and its own attempt to delete the
  // folder fails.
  ASSERT_EQ(::rmdir((Temp / "c").c_str()), 0);
  Dialogs.Shown.clear();
  Tree->OnDirectoryDelete(click);
  ZTestDrainUi();
  // The question comes first, answered with Yes as before, and then the error.
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[1].Caption, "Error");
  EXPECT_NE(Tree->GetSubPathItem(S("c"), 0), nullptr);
  EXPECT_EQ(Selected(), Temp / "c");
}

// The root node is the default selection: Rename and Delete leave it and
// its folder alone, without asking; Create still creates below it.
TEST_F(DirectoryTrees, TheRootFolderIsNeverRenamedOrDeleted) {
  // The root lies one level inside the temporary folder, so a wrong rename would show up as
  // "moved" beside it.
  ZMakeFolders(Temp.Path, "root/a");
  const std::string root = Temp / "root";
  Make(root, true);
  ASSERT_EQ(Tree->SelectedItem, Tree->Root);  // the layout pass's default
  Dialogs.Typed = "moved";
  // Both ways of meaning the root: its node selected, or nothing selected. The cast is needed
  // because the elements of a braced list must have one type, and a bare nullptr has its own.
  for (Node* selection : {Tree->Root, static_cast<Node*>(nullptr)}) {
    Tree->SelectedItem = selection;
    Press("rename");
    Press("delete");
    EXPECT_TRUE(Dialogs.Shown.empty());
    EXPECT_TRUE(IsFolder(root + "/a"));
    EXPECT_FALSE(IsFolder(Temp / "moved"));
    EXPECT_EQ(Narrow(Tree->Root->Path), root);
  }
  Dialogs.Typed = "made";
  // The last round left nothing selected, so this also covers creating below the root without a
  // selection.
  Press("create");
  EXPECT_TRUE(IsFolder(root + "/made"));
  EXPECT_EQ(Selected(), root + "/made");
}

TEST_F(DirectoryTrees, SubPathsAreLookedUpFolderByFolder) {
  ZMakeFolders(Temp.Path, "a/Take 10");
  ZMakeFolders(Temp.Path, "a/Take 9");
  Make(Temp.Path);
  EXPECT_EQ(Tree->GetSubPathItem(S(""), 0), Tree->Root);
  // With 1 as the second argument the lookup returns the deepest folder it finds, here a, because
  // b doesn't exist. With 0 a partial match counts as none. The leading slash is ignored.
  EXPECT_EQ(Narrow(Tree->GetSubPathItem(S("/a/b"), 1)->Path), "a");
  EXPECT_EQ(Tree->GetSubPathItem(S("/a/b"), 0), nullptr);
  // Names are matched without regard to case, while the node keeps its own spelling.
  EXPECT_EQ(Narrow(Tree->GetSubPathItem(S("A/take 10"), 0)->Path), "Take 10");
  // A folder outside the root selects the root.
  ZTempFolder other;
  Tree->SetSelectedPath(Z(other.Path), 1);
  EXPECT_EQ(Tree->SelectedItem, Tree->Root);
  Tree->SetSelectedPath(Z(Temp / "a/Take 9"), 1);
  EXPECT_EQ(Selected(), Temp / "a/Take 9");
  EXPECT_TRUE(Tree->GetSubPathItem(S("a"), 0)->IsOpen());
  // The saved state comes back whatever the base wrote.
  ZXmlItem state(S("s"));
  EXPECT_TRUE(Tree->SaveState(state));
}

// --- Drives and favourites

TEST_F(DirectoryTrees, TheDriveMenuMovesTheRootToAVolume) {
  Make("/", true);
  // No volumes: no menu.
  ZFile::SetDriveFolderForTesting(Z(Temp / "none"));
  Press("Drives");
  EXPECT_EQ(Tree->Menu, nullptr);
  ZMakeFolders(Temp.Path, "vol/Data");
  ZMakeFolders(Temp.Path, "vol/Backup");
  ZFile::SetDriveFolderForTesting(Z(Temp / "vol"));
  Press("Drives");
  // Closed without a choice: nothing.
  EXPECT_EQ(Choose(-1), (std::vector<std::string>{"drive:" + Temp / "vol/Backup", "drive:" + Temp / "vol/Data"}));
  EXPECT_EQ(Narrow(Tree->GetRootPath()), "/");
  Press("Drives");
  // Ids follow the sorted rows, so Backup is 0 and Data is 1, although Data was created first.
  Choose(1);
  EXPECT_EQ(Narrow(Tree->GetRootPath()), Temp / "vol/Data");
  EXPECT_EQ(Caption(), Temp / "vol/Data");
}

TEST_F(DirectoryTrees, FavouritesAreAddedOnceSortedAndOfferedForRemovalWhenGone) {
  ZMakeFolders(Temp.Path, "music/live");
  Make("/", true);
  // The buttons stay as they were made when the root moves.
  Tree->SetRootPath(Z(Temp.Path), 0, 0);
  ASSERT_FALSE(std::filesystem::exists(Favourites()));
  // Without a file: the two commands only; adding makes the file.
  Tree->SetSelectedPath(Z(Temp / "music/live"), 0);
  ASSERT_EQ(Selected(), Temp / "music/live");
  Press("Favourites");
  // The rows are those offered before the click, so the folder being added isn't among them yet.
  EXPECT_EQ(Choose(ZDirectoryTreeControl::FavouriteAddId),
            (std::vector<std::string>{"add:Add selected directory to favourites",
                                      "delete:Remove selected directory from favourites"}));
  EXPECT_EQ(StoredFavourites(), (std::vector<std::string>{Temp / "music/live"}));
  EXPECT_NE(ZTempFolder::Get(Favourites()).find("<FavouritePaths>"), std::string::npos);

  // Sorted ignoring case; a folder listed in other letters is not added.
  const std::string lower = Temp / "data/a";
  WriteFavourites({"/b", "/A/c", "/a", lower});
  ZMakeFolders(Temp.Path, "Data/A");
  // Data/A was created after the tree had read the folder, so the root is set again to read it
  // anew.
  Tree->SetRootPath(Z(Temp.Path), 0, 0);
  Tree->SetSelectedPath(Z(Temp / "Data/A"), 0);
  ASSERT_EQ(Selected(), Temp / "Data/A");
  Press("Favourites");
  // The paths in the file are unsorted; the menu sorts them without regard to case, which puts /a
  // before /A/c. The row shown as a lone colon is the separator before the commands.
  EXPECT_EQ(Choose(ZDirectoryTreeControl::FavouriteAddId),
            (std::vector<std::string>{"directory:/a", "directory:/A/c", "directory:/b", "directory:" + lower, ":",
                                      "add:Add selected directory to favourites",
                                      "delete:Remove selected directory from favourites"}));
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Texts()[0], "Information: Directory '" + Temp / "Data/A" + "' already is in the Favourites.");
  // Still four, because the stored data/a counts as the same folder when adding.
  EXPECT_EQ(StoredFavourites().size(), 4u);

  // Removing one that is not listed says so.
  Press("Favourites");
  Choose(ZDirectoryTreeControl::FavouriteRemoveId);
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  // Removing compares the exact spelling: data/a is listed, but it doesn't count as Data/A here.
  EXPECT_EQ(Dialogs.Texts()[1], "Information: Directory '" + Temp / "Data/A" + "' is not present in the Favourites.");

  // A favourite whose folder is gone: No keeps it, Yes removes it.
  Dialogs.Answer = 1;
  Press("Favourites");
  // The id is the position in the sorted menu. In the file the third entry would be /a.
  Choose(2);  // "/b"
  ASSERT_EQ(Dialogs.Shown.size(), 3u);
  EXPECT_EQ(Dialogs.Texts()[2],
            "Question: Directory '/b' doesn't exist. Do you want to remove it from the favourites?");
  EXPECT_EQ(Dialogs.Shown[2].DefaultButton, 0);
  EXPECT_EQ(StoredFavourites().size(), 4u);
  Dialogs.Answer = 0;
  Press("Favourites");
  Choose(2);
  // The remaining entries keep the order of the file, so the sorting is for the menu alone.
  EXPECT_EQ(StoredFavourites(), (std::vector<std::string>{"/A/c", "/a", lower}));

  // Choosing one that exists: the whole disk, the folder selected below
  // its fixed top-level folder.
  WriteFavourites({"/usr/share"});
  ASSERT_TRUE(IsFolder("/usr/share"));
  // Starts from another root with its path as caption, so that choosing the favourite has to
  // change both.
  Tree->SetRootPath(Z(Temp.Path), 0, 1);
  Press("Favourites");
  Choose(0);
  EXPECT_EQ(Narrow(Tree->GetRootPath()), "/");
  EXPECT_EQ(Caption(), "Root");
  EXPECT_EQ(Selected(), "/usr/share");
  for (Node* p = Tree->SelectedItem->Parent; p; p = p->Parent) EXPECT_TRUE(p->IsOpen());
  // Removing the selected one.
  Dialogs.Shown.clear();
  Press("Favourites");
  Choose(ZDirectoryTreeControl::FavouriteRemoveId);
  EXPECT_TRUE(StoredFavourites().empty());
  EXPECT_TRUE(Dialogs.Shown.empty());
}

TEST_F(DirectoryTrees, AnUnreadableFavouritesFileGivesTheCommandsOnly) {
  Make(Temp.Path, true);
  std::filesystem::create_directories(std::filesystem::path(Favourites()).parent_path());
  // The text breaks off inside a closing tag, so it can't be parsed as XML.
  ZTempFolder::Put(Favourites(), "<FavouritePaths><Path>/x</Pa");
  ZOnClickParams click;
  // The handler is called directly, because a root other than the whole disk has no Favourites
  // button to press.
  Tree->OnFavourites(click);
  ASSERT_NE(Tree->Menu, nullptr);
  // Without any readable paths there are only the two commands, and no separator.
  EXPECT_EQ(Tree->Menu->GetCount(), 2);
  // Removing needs the file: the error is shown, the file stays.
  Choose(ZDirectoryTreeControl::FavouriteRemoveId);
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Caption, "Error");
  // The file is compared byte for byte: a failed removal must not replace it with an empty list.
  EXPECT_EQ(ZTempFolder::Get(Favourites()), "<FavouritePaths><Path>/x</Pa");
}

}  // namespace
}  // namespace ZDirectoryTreeControlTests
