// The folder nodes of the directory tree: listing order, hidden names, the
// per-folder settings, icons, emptiness and paths; then the lazy hooks of
// the tree control over them: reading on demand, closing, resetting,
// restoring a saved state, and no pointer left in a discarded branch.
#include "gui/dialogs/ZDirectoryTreeDynamic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/dialogs/ZDirectoryTreeFolders.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStreamTest.h"

namespace ZDirectoryTreeDynamicTests {
namespace {

using Node = ZDirectoryTreeDynamic;
using S = ZStringT<60>;
using Ev = ZSystemEventParams;
using V = ZVector2DT<int>;
using R = ZRectT<int>;

// Turns narrow text, such as a temporary path, into the framework's string type by the system text
// decoding. It goes through c_str(), so the text ends at the first zero byte.
S Z(const std::string& text) { return ZPrivate::ZDecodeSystemText(text.c_str()); }

// The names of the children (reading them when not read yet).
std::vector<std::string> Children(Node& node) {
  std::vector<std::string> out;
  for (int i = 0; i < node.GetChildCount(); ++i) out.push_back(Narrow(node.GetChild(i)->Path));
  return out;
}
// The counterpart of Children for the text a row shows. The two differ where Path holds a full
// path, as with the user's own folders under "/".
std::vector<std::string> Shown(Node& node) {
  std::vector<std::string> out;
  for (int i = 0; i < node.GetChildCount(); ++i) out.push_back(Narrow(node.GetChild(i)->DisplayName));
  return out;
}
// Looks for an exact match of Path, case included, and gives null when there is none.
// GetChildCount makes an unread node read its folder, so this must not be used where a test checks
// that nothing was read; Find in LazyTrees is for that.
Node* Child(Node& node, const std::string& name) {
  for (int i = 0; i < node.GetChildCount(); ++i)
    if (Narrow(node.GetChild(i)->Path) == name) return node.GetChild(i);
  return nullptr;
}

// Gives each test a temporary folder of its own, so a listing holds just what that test has put
// there.
class Folders : public ::testing::Test {
protected:
  ZTempFolder Temp;
  // Creates the folder with its parents, so "a/b" makes both levels, and returns the full path
  // that Settings expects.
  std::string Make(const std::string& relative) {
    ZMakeFolders(Temp.Path, relative);
    return Temp / relative;
  }
  void Settings(const std::string& folder, const std::string& text) { ZTempFolder::Put(folder + "/.dirsettings", text); }
};

// --- Nodes

// Digits compare by value where the framework's natural order reads a
// number: at the start and after a space ("Take 9" before "Take 10"); right
// after a letter they are text ("a10" before "a9").
TEST_F(Folders, SubFoldersAreListedInNaturalOrderWithoutHiddenOnes) {
  // The names are created in an order unlike the expected one, so the result has to come from
  // sorting.
  for (const char* name : {"b", "A", ".git", "a10", "a9", "Take 10", "Take 9", "10", "9"}) Make(name);
  ZTempFolder::Put(Temp / "file.txt", "x");
  // The second argument asks for files as well as folders, the third for icons and settings. The
  // fourth stays 0 throughout these tests.
  Node root(Z(Temp.Path), 0, 0, 0);
  // "9" precedes "10" by value, but "a10" precedes "a9" because '1' sorts before '9' as text. "A"
  // and "a10" stand before "b", and "b" before "Take 9", so case does not count. file.txt is
  // absent because files were not asked for.
  EXPECT_EQ(Children(root), (std::vector<std::string>{"9", "10", "A", "a10", "a9", "b", "Take 9", "Take 10"}));
  // Siblings follow the order; every child is one level down, closed.
  Node* a = root.GetChild(0);
  EXPECT_EQ(a->PrevSibling, nullptr);
  // Search returns a zero-based index: 9, 10, A, a10, a9 and b take 0 to 5, so "Take 9" is 6. The
  // lower-case query shows that case is ignored here too. A name that was filtered out gives -1.
  EXPECT_EQ(root.SubItems.Search(S("take 9")), 6);
  EXPECT_EQ(root.SubItems.Search(S(".git")), -1);
  EXPECT_EQ(a->NextSibling, root.GetChild(1));
  EXPECT_EQ(root.GetChild(7)->NextSibling, nullptr);
  EXPECT_EQ(root.GetChild(7)->PrevSibling, root.GetChild(6));
  EXPECT_EQ(a->Level, 1);
  // The state of a node nobody has touched. The root starts with the same value, and the closing
  // test further down uses it to tell new nodes from kept ones.
  EXPECT_EQ(a->GetState(), 36);
  EXPECT_EQ(root.GetState(), 36);

  // With files: the files come first, hidden names too.
  ZTempFolder::Put(Temp / ".hidden", "x");
  Node withFiles(Z(Temp.Path), 1, 0, 0);
  // Showing hidden names holds for files: .hidden is listed, but the folder .git is still left
  // out.
  EXPECT_EQ(Children(withFiles), (std::vector<std::string>{".hidden", "file.txt", "9", "10", "A", "a10", "a9", "b",
                                                           "Take 9", "Take 10"}));
  // A file has nothing to open.
  EXPECT_TRUE(withFiles.GetChild(0)->IsEmpty());
  // Asking a file for its children must give zero rather than try to list it as a folder.
  EXPECT_EQ(withFiles.GetChild(0)->GetChildCount(), 0);
}

TEST_F(Folders, SettingsDecidePriorityAndFont) {
  struct Case {
    const char* Name;
    const char* Document;  // null: none
    // -1 means that no font was set, either because the attribute is missing or because the
    // document cannot be parsed. An attribute that names no known font, like "heavy" or an empty
    // one, gives 0 instead. "BOLD" gives 1, so the name is matched without regard to case.
    int Font;
    bool First, Last;
  } cases[] = {
      {"m-plain", nullptr, -1, false, false},
      {"z-early", "<s priority=\"-1\"/>", -1, true, false},
      {"a-late", "<s priority=\"1\"/>", -1, false, true},
      {"m-bold", "<s font=\"BOLD\"/>", 1, false, false},
      {"m-heavy", "<s font=\"heavy\"/>", 0, false, false},
      {"m-empty", "<s font=\"\"/>", 0, false, false},
      {"m-broken", "<s font=\"bold\" priority=", -1, false, false},
  };
  // The settings files have to be on disk before Children reads the root below, since the order of
  // the children depends on them.
  for (const Case& c : cases) {
    const std::string folder = Make(c.Name);
    if (c.Document) Settings(folder, c.Document);
  }
  Node root(Z(Temp.Path), 0, 1, 0);
  const std::vector<std::string> names = Children(root);
  ASSERT_EQ(names.size(), std::size(cases));
  // The names are chosen against the alphabet: z-early would sort last and a-late first by name,
  // so these two checks pass only if priority outranks the name. Lower values come first: -1, then
  // the default 0, then 1.
  EXPECT_EQ(names.front(), "z-early");
  EXPECT_EQ(names.back(), "a-late");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Node* node = Child(root, c.Name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Font, c.Font);
    // Follows the font on from the node into the content handed out for drawing, where it has to
    // arrive unchanged, -1 and 0 included.
    const ZContent content = node->GetContent(nullptr, ZListItemState::Set(node->GetState()));
    EXPECT_EQ(int(content.GetData().Font), c.Font);
    EXPECT_EQ(Narrow(content.GetText()), c.Name);
    EXPECT_NE(content.GetData().TextFlags & ZContentData::OneLine, 0);
    // Folders get an icon of the file layer's cache.
    EXPECT_NE(node->Icon, nullptr);
  }
}

TEST_F(Folders, SettingsInBinaryDocumentsAreReadToo) {
  const std::string folder = Make("z");
  Make("a");
  // The element name is arbitrary on purpose: the reader goes by the attributes, whatever the
  // element is called.
  ZXmlItem settings(S("anything"));
  // Both attributes are stored as strings, even the number, so the priority still has to be
  // converted when it is read. "-1" then puts z before a.
  settings.SetAttribute("font", ZVariant(S("large2")));
  settings.SetAttribute("priority", ZVariant(S("-1")));
  settings.SaveZBX(Z(folder + "/.dirsettings"), 1);
  Node root(Z(Temp.Path), 0, 1, 0);
  EXPECT_EQ(Children(root), (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(root.GetChild(0)->Font, int(ZStdFont::Large2));
}

TEST_F(Folders, WithoutIconsAndSettingsNothingIsLookedUp) {
  for (const char* name : {"a", "b", "a/c"}) Settings(Make(name), "<s priority=\"-1\" font=\"bold\"/>");
  // Created after the settings files are written, so those writes are not counted as opens.
  ZOpenProbe probe;
  for (const char* name : {"a", "b", "a/c"}) probe.Watch(Temp / name);
  // Counts the opens of settings files since the last call, because Take empties the probe.
  // ".dirsettings" has 12 characters, and the size test guards the subtraction in front of compare
  // against wrapping around.
  const auto settingsReads = [&] {
    int reads = 0;
    for (const std::string& open : probe.Take())
      if (open.size() > 12 && open.compare(open.size() - 12, 12, ".dirsettings") == 0) ++reads;
    return reads;
  };
  {
    // The inner block destroys this tree before the second one is built, so the two share no nodes
    // and the second has to read everything itself.
    Node root(Z(Temp.Path), 0, 0, 0);
    EXPECT_EQ(Children(root), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Children(*root.GetChild(0)), (std::vector<std::string>{"c"}));
    for (Node* n : {root.GetChild(0), root.GetChild(1), root.GetChild(0)->GetChild(0)}) {
      EXPECT_EQ(n->Icon, nullptr);
      EXPECT_EQ(n->Font, -1);
      EXPECT_EQ(n->SortPriority, 0);
      EXPECT_EQ(n->Options, 0);
    }
    EXPECT_EQ(settingsReads(), 0);
  }
  // The same tree with the option reads each folder's settings once.
  Node root(Z(Temp.Path), 0, 1, 0);
  Children(root);
  Children(*root.GetChild(0));
  // One read each for a, b and a/c. The root folder itself is not watched, so an open there would
  // not show up in this number.
  EXPECT_EQ(settingsReads(), 3);
  // The children carry the option although it was given to the root alone, which is how a/c comes
  // to have its settings read as well.
  EXPECT_EQ(root.GetChild(0)->Options, Node::IconsAndSettingsOption);
  EXPECT_NE(root.GetChild(0)->Icon, nullptr);
}

TEST_F(Folders, EmptinessLooksForOneVisibleSubFolder) {
  Make("full/sub");
  Make("hiddenonly/.git");
  ZTempFolder::Put(Temp / "hiddenonly/.keep", "");
  Make("filesonly");
  ZTempFolder::Put(Temp / "filesonly/a.txt", "");
  Make("empty");
  Make("gone");
  // Files are switched on here, yet filesonly must still count as empty: the question is whether
  // there is a visible sub folder, not whether there is anything to list.
  Node root(Z(Temp.Path), 1, 0, 0);
  // This call reads the root, so it has to come before the rmdir below. Otherwise gone would not
  // become a node at all.
  ASSERT_EQ(root.GetChildCount(), 5);
  // Removed after the tree read it: cannot be listed any more.
  ASSERT_EQ(::rmdir((Temp / "gone").c_str()), 0);
  ZOpenProbe probe;
  probe.Watch(Temp / "full");
  const struct {
    const char* Name;
    bool Empty;
  } cases[] = {{"full", false}, {"hiddenonly", true}, {"filesonly", true}, {"empty", true}, {"gone", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Node* node = Child(root, c.Name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->IsEmpty(), c.Empty);
    EXPECT_TRUE(node->EmptinessKnown);
    // IsEmpty answers without creating child nodes. Loaded stays false, so a later opening still
    // reads the folder.
    EXPECT_FALSE(node->Loaded);
  }
  // Asked again, the answer is remembered: no second listing.
  EXPECT_EQ(probe.Count(Temp / "full"), 1);
  EXPECT_FALSE(Child(root, "full")->IsEmpty());
  EXPECT_EQ(probe.Count(Temp / "full"), 0);
  // A folder that cannot be listed reads as one without children, not as an error.
  EXPECT_EQ(Child(root, "gone")->GetChildCount(), 0);
  // Once read, the children answer.
  Node* full = Child(root, "full");
  ASSERT_EQ(full->GetChildCount(), 1);
  // The sub folder disappears from disk after full was read. IsEmpty stays false because it now
  // goes by the nodes in memory.
  ASSERT_EQ(::rmdir((Temp / "full/sub").c_str()), 0);
  EXPECT_FALSE(full->IsEmpty());
}

TEST_F(Folders, PathsJoinTheNamesBelowTheRoot) {
  Make("a/b");
  Node root(Z(Temp.Path), 0, 0, 0);
  Node* a = Child(root, "a");
  ASSERT_NE(a, nullptr);
  Node* b = Child(*a, "b");
  ASSERT_NE(b, nullptr);
  // Sub paths are relative to the root, so the root's own is empty. b holds just "b" as its Path,
  // and "a/b" is put together by walking up through its parents.
  EXPECT_EQ(Narrow(root.GetSubPath()), "");
  EXPECT_EQ(Narrow(root.GetPath()), Temp.Path);
  EXPECT_EQ(Narrow(a->GetSubPath()), "a");
  EXPECT_EQ(Narrow(a->GetPath()), Temp / "a");
  EXPECT_EQ(Narrow(b->GetSubPath()), "a/b");
  EXPECT_EQ(Narrow(b->GetPath()), Temp / "a/b");
  // The root compares by its full path, a child by its own name and without regard to case.
  EXPECT_EQ(root.Compare(Z(Temp.Path)), 0);
  EXPECT_EQ(a->Compare(S("A")), 0);
}

TEST_F(Folders, TheWholeDiskShowsTheFixedFoldersFirstThenTheUsersOwn) {
  ZScopedEnvironment env;
  const std::string home = Temp / "me";
  env.Set("HOME", home);
  // Has to follow each change of HOME, so that the system paths are worked out from the new value.
  ZFile::SystemPath::ResetForTesting();
  Node root(S("/"), 0, 0, 0);
  // The fixed folders carry plain names, while the user's folders carry full paths in Path and
  // show just the last part as DisplayName. The temporary home is not created by the test itself.
  EXPECT_EQ(Children(root), (std::vector<std::string>{"etc", "home", "media", "opt", "usr", home, home + "/Desktop",
                                                      home + "/Documents", home + "/Downloads"}));
  EXPECT_EQ(Shown(root), (std::vector<std::string>{"etc", "home", "media", "opt", "usr", "me", "Desktop", "Documents",
                                                   "Downloads"}));
  Node* desktop = root.GetChild(6);
  EXPECT_EQ(Narrow(desktop->GetPath()), home + "/Desktop");
  // A node whose Path is already a full path is not joined to the root, so its path and sub path
  // are the same. For etc the two differ.
  EXPECT_EQ(Narrow(desktop->GetSubPath()), home + "/Desktop");
  EXPECT_EQ(Narrow(root.GetChild(0)->GetPath()), "/etc");
  EXPECT_EQ(Narrow(root.GetChild(0)->GetSubPath()), "etc");

  // A user folder that cannot be made ends the listing where it failed:
  // what was read stays, in listing order.
  ZTempFolder::Put(Temp / "file", "");
  // "file" is a regular file, so no folder can be created below it and the first user folder
  // already fails.
  env.Set("HOME", Temp / "file/me");
  ZFile::SystemPath::ResetForTesting();
  Node broken(S("/"), 0, 0, 0);
  EXPECT_EQ(Children(broken), (std::vector<std::string>{"opt", "usr", "etc", "home", "media"}));
  // The cut-short listing counts as read, so it is not tried again on the next access.
  EXPECT_TRUE(broken.Loaded);
  EXPECT_FALSE(broken.IsEmpty());
  // Drops the paths derived from the temporary HOME, so that later tests in the process do not
  // pick them up.
  ZFile::SystemPath::ResetForTesting();
}

// --- The lazy hooks of the tree

// Rows of 10 pixels.
class RowStyle : public ZFlatTestStyle {
public:
  // Fixed sizes make click positions predictable: y = 25 lies in row 25 / 10 = 2, the third one.
  // Other metrics come from the flat test style.
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (metric == ZStyleMetrics::DefaultTreeItemHeight) return 10;
    if (metric == ZStyleMetrics::TreeItemCheckBoxSize) return 6;
    return ZFlatTestStyle::GetMetrics(metric);
  }
};

// A tree control over a real folder in a window.
class LazyTrees : public ZControlPixelsTest {
public:
  ZTempFolder Temp;
  RowStyle Rows10;
  ZDirectoryTreeControl* Tree = nullptr;

  // a: a1, a2: a2x; b: b1; c
  void SetUp() override {
    ZControlPixelsTest::SetUp();
    Module.DefaultStyle = &Rows10;
    Window.Style = &Rows10;
    for (const char* path : {"a/a1", "a/a2/a2x", "b/b1", "c"}) ZMakeFolders(Temp.Path, path);
  }
  // Builds the tree with its geometry set by hand. The client area is 100 pixels wide with the 8
  // pixel scroll bar beside it, and a height of 40 gives four rows. The window's DestroyControls
  // ends the tree's life, so a test calls that before it makes another, and Tree must not be used
  // in between.
  ZDirectoryTreeControl* Make(bool showRoot = true, int height = 40) {
    Tree = new ZDirectoryTreeControl(Window, S("D"), Z(Temp.Path), 0, 0);
    Tree->SetOption(ZDirectoryTreeControl::ShowRoot, showRoot);
    Place(Tree, R(0, 0, 107, height - 1));
    Tree->VScrollBar->Pos = V(100, 0);
    Tree->VScrollBar->Size = V(8, height);
    Tree->ClientRect = R(0, 0, 99, height - 1);
    Tree->InitializeControl();
    // Handles the messages queued while the control was set up, so that they do not run in the
    // middle of a test.
    ZTestDrainUi();
    return Tree;
  }
  void TearDown() override {
    // The controls go first because they may still use the style. Rows10 is a member of this
    // fixture and is destroyed before the base class, so the window must not keep pointing to it.
    Window.DestroyControls(0);
    Window.Style = &Style;
    ZControlPixelsTest::TearDown();
  }
  // The node of a sub path among the children read so far (reads nothing).
  Node* Find(const std::string& sub) {
    // Goes through SubItems directly, because GetChild would read a folder that is not read yet.
    // For "a/a2" the first round takes "a" and sets start to 2, the second takes "a2" and ends the
    // loop. An empty sub path gives the root; a level that is missing or not read gives null.
    Node* node = Tree->Root;
    size_t start = 0;
    while (node && start < sub.size()) {
      // Without a further slash, find returns npos, and min turns that into the end of the text.
      const size_t end = std::min(sub.find('/', start), sub.size());
      const std::string name = sub.substr(start, end - start);
      Node* next = nullptr;
      for (int i = 0; i < node->SubItems.GetCount(); ++i)
        if (Narrow(node->SubItems[i]->Path) == name) next = node->SubItems[i];
      node = next;
      start = end + 1;
    }
    return node;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    // Starts at the top item and stops after one page, so the result shows the scroll position as
    // well as the open folders. The root appears as "Root" because its Path is the temporary
    // folder, which differs from run to run.
    for (Node* p = Tree->GetTopItem(); p && int(out.size()) < Tree->RowsPerPage; p = Tree->GetNextVisibleItem(p))
      out.push_back(p->Parent ? Narrow(p->Path) : "Root");
    return out;
  }
  // Whether item is null or reachable through the children already read.
  bool InTree(const Node* item) const {
    if (!item) return true;
    // Compares addresses and does not dereference item, so a pointer to a node that has been
    // deleted can be passed in and is reported as not found.
    std::vector<const Node*> stack{Tree->Root};
    while (!stack.empty()) {
      const Node* n = stack.back();
      stack.pop_back();
      if (!n) continue;
      if (n == item) return true;
      for (int i = 0; i < n->SubItems.GetCount(); ++i) stack.push_back(n->SubItems[i]);
    }
    return false;
  }
};

TEST_F(LazyTrees, OpeningReadsOnceAndClosingReadsAgain) {
  Make();
  ZOpenProbe probe;
  probe.Watch(Temp / "a");
  Node* a = Find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Root", "a", "b", "c"}));
  // Drops the opens made so far. Checking a for emptiness lists the folder too and leaves Loaded
  // false, so the count below has to start from here.
  probe.Take();
  EXPECT_FALSE(a->Loaded);
  Tree->ToggleOpenItem(a);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Root", "a", "a1", "a2"}));
  // (inotify merges repeated opens it has not handed out yet)
  EXPECT_GE(probe.Count(Temp / "a"), 1);
  // Walks, paints and key presses read nothing more.
  PaintWhole();
  Tree->Actualise();
  Tree->Event(Event(Ev::KeyDown, V(), 0, Ev::KeyArrowDown));
  EXPECT_EQ(probe.Count(Temp / "a"), 0);

  // Checked and opened inside, then closed: read anew, closed, unchecked.
  Node* a2 = Child(*a, "a2");
  Tree->ToggleCheck(a2);
  Tree->ToggleOpenItem(a2);
  EXPECT_EQ(a2->GetCheck(), 1);
  // a3 appears on disk while a is open. It must stay unseen until a has been closed and opened
  // again.
  ZMakeFolders(Temp.Path, "a/a3");
  EXPECT_EQ(Children(*a), (std::vector<std::string>{"a1", "a2"}));
  Tree->SetSelectedItem(a2, 0);
  Tree->ToggleOpenItem(a);
  // The selection was a2, which closing a discards, so it has to move up to a. The local pointer
  // a2 is invalid from here on.
  EXPECT_EQ(Tree->SelectedItem, a);
  EXPECT_FALSE(a->Loaded);
  EXPECT_EQ(a->SubItems.GetCount(), 0);
  probe.Take();
  Tree->ToggleOpenItem(a);
  EXPECT_EQ(Children(*a), (std::vector<std::string>{"a1", "a2", "a3"}));
  // a2 was checked and open before. Its state is lost with the old node, and the new nodes start
  // out like any other.
  for (int i = 0; i < a->GetChildCount(); ++i) EXPECT_EQ(a->GetChild(i)->GetState(), 36);
  EXPECT_GE(probe.Count(Temp / "a"), 1);
  PaintWhole();
  EXPECT_EQ(probe.Count(Temp / "a"), 0);
}

TEST_F(LazyTrees, ResettingReadsTheItemAgain) {
  Make();
  Node* root = Tree->Root;
  Tree->ToggleOpenItem(Find("a"));
  Tree->ToggleCheck(root);
  ZMakeFolders(Temp.Path, "d");
  Tree->SetSelectedItem(Find("a/a1"), 0);
  // Puts both the selection and the top item into a branch that the reset is about to discard.
  Tree->TopItem = Find("a/a1");
  Tree->SetDefaultItemStates(root);
  // Nothing points into the discarded children.
  EXPECT_EQ(Tree->SelectedItem, root);
  EXPECT_EQ(Tree->TopItem, root);
  EXPECT_EQ(root->GetCheck(), 0);
  EXPECT_FALSE(root->IsOpen());
  // Unlike closing by ToggleOpenItem, which leaves a folder unread, a reset leaves the root closed
  // but already read again. This has to be checked before Children, which would read it anyway.
  EXPECT_TRUE(root->Loaded);
  EXPECT_EQ(Children(*root), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_FALSE(Find("a")->IsOpen());
  EXPECT_FALSE(Find("a")->Loaded);
}

TEST_F(LazyTrees, ARestoredStateOpensTheSavedFoldersAndSelectsTheSavedPath) {
  Make();
  Tree->SetChecksShown(true);
  // No folder below the root was opened by hand. Selecting the deep path reads and opens a and
  // a/a2 on the way, and that is what the saved state holds.
  Tree->SetSelectedSubPath(S("a/a2/a2x"), 0);
  Tree->ToggleCheck(Find("b"));
  ZXmlItem state(S("state"));
  ASSERT_TRUE(Tree->SaveState(state));
  // The state is a separate document and outlives the tree it was taken from, so the second tree
  // has nothing else to go by.
  Window.DestroyControls(0);

  Make();
  Tree->SetChecksShown(true);
  Tree->LoadState(state);
  Tree->Actualise();
  ZTestDrainUi();
  Node* selected = Tree->SelectedItem;
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(Narrow(selected->GetSubPath()), "a/a2/a2x");
  EXPECT_TRUE(Find("a")->IsOpen());
  EXPECT_TRUE(Find("a/a2")->IsOpen());
  EXPECT_FALSE(Find("c")->IsOpen());
  EXPECT_EQ(Find("b")->GetCheck(), 1);
  // A state naming folders that are gone restores what still matches.
  ASSERT_EQ(std::system(("rm -rf '" + Temp / "a/a2" + "'").c_str()), 0);
  Window.DestroyControls(0);
  Make();
  Tree->LoadState(state);
  Tree->Actualise();
  // The saved selection was a/a2/a2x. With a2 gone, the deepest folder on that path that still
  // exists is selected.
  EXPECT_EQ(Narrow(Tree->SelectedItem->GetSubPath()), "a");
  EXPECT_TRUE(InTree(Tree->TopItem));
}

TEST_F(LazyTrees, ClosingTheHiddenRootForgetsTheTopItem) {
  // A height of 20 leaves two rows, so the tree can be scrolled until a is above the view.
  Make(false, 20);
  // A state without a selection selects the hidden root; Return closes it.
  ZXmlItem state(S("s"));
  ZXmlItem* open = new ZXmlItem(S("item"));
  open->SetAttribute("id", ZVariant(S("a")));
  open->SetAttribute("open", ZVariant(char(1)));
  state.AddChild(open);
  state.SetAttribute("open", ZVariant(char(1)));
  Tree->LoadState(state);
  Tree->Actualise();
  Tree->ScrollTo(Find("a/a2"));
  ASSERT_EQ(Narrow(Tree->TopItem->Path), "a2");
  ASSERT_EQ(Tree->SelectedItem, Tree->Root);
  // Return toggles the selected item, here the root, so every node below it is discarded, a2 at
  // the top of the view among them.
  Tree->Event(Event(Ev::KeyDown, V(), 0, Ev::KeyReturn));
  EXPECT_FALSE(Tree->Root->IsOpen());
  EXPECT_TRUE(InTree(Tree->TopItem));
  EXPECT_TRUE(InTree(Tree->SelectedItem));
  PaintWhole();
  // Even when closed, a hidden root still shows its first level. The second row is b, not a1, so a
  // has come back closed.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LazyTrees, AutoOpenNeverDiscardsTheClickedBranch) {
  Make(false);
  Tree->SetOption(ZDirectoryTreeControl::AutoOpen, true);
  Tree->SetOption(ZDirectoryTreeControl::CloseOthers, true);
  Tree->ToggleOpenItem(Find("a"));
  // CloseOthers does not act on ToggleOpenItem: a is still open after b has been opened, as the
  // rows below show. Both branches are needed to see whether the click closes one.
  Tree->ToggleOpenItem(Find("b"));
  ASSERT_EQ(Rows(), (std::vector<std::string>{"a", "a1", "a2", "b"}));
  // The click position below depends on this height: y = 25 must fall on the third row, a2.
  ASSERT_EQ(Tree->RowHeight, 10);
  // A click on the row of a2: it opens, nothing else is closed.
  Tree->Event(Event(Ev::LeftButtonDown, V(60, 25), Ev::ButtonLeft));
  // Looked up after the click, since a node fetched earlier might have been replaced by it.
  Node* a2 = Find("a/a2");
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(Tree->SelectedItem, a2);
  EXPECT_TRUE(a2->IsOpen());
  EXPECT_TRUE(Find("a")->IsOpen());
  EXPECT_TRUE(Find("b")->IsOpen());
  EXPECT_TRUE(InTree(Tree->TopItem));
}

// Each sequence runs on a fresh tree; after every step the selection and
// the top item must lie in the tree, which the layout pass and a paint
// then walk (ASan reports any use of a discarded node).
TEST_F(LazyTrees, NoPointerSurvivesInADiscardedBranch) {
  using Step = std::function<void(LazyTrees&)>;
  // These helpers build steps that look up their nodes when they run. A node pointer captured
  // beforehand would not survive the new tree made for each case, nor a step that discards its
  // branch.
  const auto key = [](int32 k) { return Step([k](LazyTrees& t) { t.Tree->Event(Event(Ev::KeyDown, V(), 0, k)); }); };
  const auto open = [](const char* sub) {
    return Step([sub](LazyTrees& t) {
      // A folder that is not in the tree at this point makes the step do nothing, so a sequence
      // can go on after its branch is gone.
      if (Node* n = t.Find(sub)) t.Tree->ToggleOpenItem(n);
    });
  };
  const auto select = [](const char* sub) {
    return Step([sub](LazyTrees& t) { t.Tree->SetSelectedSubPath(S(sub), 1); });
  };
  const auto top = [](const char* sub) {
    return Step([sub](LazyTrees& t) {
      if (Node* n = t.Find(sub)) t.Tree->ScrollTo(n);
    });
  };
  // The second argument decides between closing with 0 and opening with 1.
  const Step closeAll = [](LazyTrees& t) { t.Tree->ExpandTree(nullptr, 0, 1); };
  const Step openAll = [](LazyTrees& t) { t.Tree->ExpandTree(nullptr, 1, 1); };
  const Step reset = [](LazyTrees& t) { t.Tree->SetDefaultItemStates(t.Tree->Root); };
  // Loads the state back into the very tree it came from, while the selection and the top item
  // still point to its present nodes.
  const Step reload = [](LazyTrees& t) {
    ZXmlItem state(S("s"));
    t.Tree->SaveState(state);
    t.Tree->LoadState(state);
  };
  const Step remove = [](LazyTrees& t) {
    if (Node* n = t.Find("a/a2")) t.Tree->DeleteItem(n, 1);
  };
  // The state has no selection, which makes the hidden root the selected item, so a following
  // Return or Space acts on it.
  const Step hiddenRoot = [](LazyTrees& t) {
    ZXmlItem state(S("s"));
    state.SetAttribute("open", ZVariant(char(1)));
    t.Tree->LoadState(state);
  };
  const Step end = [](LazyTrees& t) { t.Tree->Event(Event(Ev::KeyDown, V(), 0, Ev::KeyEnd)); };
  // y = 15 is the second row, whichever folder stands there at that moment. Repeating the step
  // therefore opens and closes by position.
  const Step click = [](LazyTrees& t) { t.Tree->Event(Event(Ev::LeftDoubleClick, V(60, 15), Ev::ButtonLeft)); };
  const struct {
    const char* Name;
    bool ShowRoot;
    std::vector<Step> Steps;
  } cases[] = {
      {"close the top item's parent", true, {openAll, top("a/a2/a2x"), select("b/b1"), open("a")}},
      {"close the selection's parent", true, {openAll, select("a/a2/a2x"), open("a/a2"), key(Ev::KeyArrowDown)}},
      {"close everything from the root", false, {openAll, end, top("b"), closeAll, key(Ev::KeyArrowUp)}},
      {"hidden root by Page Up", false, {openAll, end, key(Ev::KeyPageUp), key(Ev::KeyPageUp), key(Ev::KeySpace)}},
      {"reset below the view", true, {openAll, top("a/a2"), select("a/a1"), reset, key(Ev::KeyPageDown)}},
      {"hidden root through a state", false, {openAll, end, hiddenRoot, key(Ev::KeyReturn), key(Ev::KeyArrowDown)}},
      {"hidden root closed from the view", false, {openAll, top("b/b1"), hiddenRoot, key(Ev::KeySpace), end}},
      {"state round trip", false, {openAll, top("a/a2/a2x"), select("b/b1"), reload, end}},
      {"delete the top branch", true, {openAll, top("a/a2/a2x"), select("a/a2/a2x"), remove, click}},
      {"double clicks", true, {click, click, click, open("a"), click, key(Ev::KeyReturn)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Window.DestroyControls(0);
    // Three rows against eight for the fully opened tree, or seven without the root, so the top
    // item can lie deep inside a branch.
    Make(c.ShowRoot, 30);
    int step = 0;
    for (const Step& s : c.Steps) {
      // Puts the zero-based number of the step into a failure message, next to the name of the
      // case.
      SCOPED_TRACE(step++);
      s(*this);
      // Both pointers are checked before the layout pass, which would otherwise follow a stale one
      // first or replace it unnoticed.
      EXPECT_TRUE(InTree(Tree->SelectedItem));
      EXPECT_TRUE(InTree(Tree->TopItem));
      Tree->Actualise();
      PaintWhole();
      ZTestDrainUi();
    }
  }
}

}  // namespace
}  // namespace ZDirectoryTreeDynamicTests
