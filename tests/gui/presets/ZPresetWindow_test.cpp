// The preset window over libraries written by the tests into the user data
// folder: construction, listing and labels, drag and drop with injected
// mouse events, navigation and favourites.
#include "gui/presets/ZPresetWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <deque>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/ZRand.h"
#include "data/ZMemoryStream.h"
#include "gui/ZCaptionButton.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZDialogWatcher.h"
#include "support/ZSTMLDump.h"
#include "support/ZTempFolder.h"
#include "support/ZScopedEnvironment.h"
#include "data/ZFileStream.h"
#include "data/ZLargeResourceLibrary.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "support/ZShownWindowTest.h"

namespace ZPresetWindowTests {
namespace {

using V = ZVector2DT<int>;
using Ev = ZSystemEventParams;
using Window = ZPresetManager::ZPresetWindow;
using Tree = ZPresetManager::ZPresetTree;

std::string Narrow(const ZStringT<60>& s) { return ZSTMLNarrow(s); }
// A missing attribute reads as "(absent)", which lets the tests tell it from one that is stored
// empty.
std::string Attribute(const ZXmlItem& item, const char* name) {
  return Narrow(item.GetAttribute(ZStringAndHashT<24>{ZStringT<60>(name)}, ZStringT<60>("(absent)")));
}

// Records loads; a preview owner asks for whole presets.
class Owner : public ZPresetBase {
public:
  // The name is recorded before the throw, so a load that fails or throws still appears in Loads.
  bool LoadPreset(ZXmlItem& item, ZControl*) override {
    Loads.push_back(Attribute(item, "name"));
    if (Throw) throw ZException("", "Cannot load.", 0);
    return Result;
  }
  bool IsPresetContentNeedData() override { return NeedData; }
  // The default dialog, then the settings as "Level"; failures on demand.
  bool SavePreset(ZXmlItem& item, int index, ZControl& control, char silent, const ZStringT<60>& name) override {
    // One entry per call, written before the failures are decided: the name, "#", the index and "
    // silent" for a silent save. Replacing a preset leaves "#2 silent", with an empty name in
    // front.
    Saves.push_back(Narrow(name) + "#" + std::to_string(index) + (silent ? " silent" : ""));
    if (SaveThrows) throw ZException("", "Cannot save.", 0);
    // With SaveFails set the base class is not reached, so it shows no dialog and changes nothing
    // in the item. "Level" is set after the base has succeeded, so a cancelled dialog leaves the
    // item without the new value.
    if (SaveFails || !ZPresetBase::SavePreset(item, index, control, silent, name)) return false;
    item.SetAttribute(ZStringAndHashT<24>("Level"), ZVariant(ZStringT<60>("new")));
    return true;
  }
  // With NeedData set the row text comes from the item's "Level", so a row reading "level 7"
  // proves that the settings reached the owner unpacked.
  bool GetPresetContent(ZXmlItem& item, ZContent& content, ZControl& control) override {
    if (NeedData) {
      content = ZContent(ZStringT<60>(("level " + Attribute(item, "Level")).c_str()));
      return true;
    }
    return ZPresetBase::GetPresetContent(item, content, control);
  }
  std::vector<std::string> Loads, Saves;
  bool Result = true, Throw = false, NeedData = false, SaveFails = false, SaveThrows = false;
};

std::string Presets(std::initializer_list<const char*> names, const char* extra = "") {
  std::string out;
  for (const char* n : names) out += "<preset name=\"" + std::string(n) + "\"" + extra + "/>";
  return out;
}

std::string Folder(const char* name, const std::string& body) {
  return "<Directory Name=\"" + std::string(name) + "\">" + body + "</Directory>";
}

class PresetWindows : public ZShownWindowTest {
protected:
  // The modal handler captures this fixture and the window was opened on Main, so both go before
  // the base class tears down. The drag source is cleared because a test may have started a drag
  // from the list that is destroyed here; Get may return null, hence the check.
  void TearDown() override {
    System.ModalTurn = nullptr;
    Manager.DestroyPresetWindow();
    if (ZWindows* windows = ZWindows::Get()) windows->DragSource = nullptr;
    ZShownWindowTest::TearDown();
  }
  // Replaces the library and ends the current window, so a Window reference from an earlier Open
  // dangles afterwards. Initialize comes before the writing because the manager supplies the path,
  // and LoadXML comes last to read the bytes just written.
  void Library(const std::string& body, const char* name = "WindowTest") {
    Manager.DestroyPresetWindow();
    // No window state of an earlier window.
    const std::string state = "Window_Presets_" + std::string(name) + ".winstate";
    std::filesystem::remove(Narrow(Module.GetDataPath_File_User(ZStringT<60>(state.c_str()), 0)));
    Manager.Initialize(Object, ZStringT<60>(name), Main, ZStringT<60>());
    Path = Narrow(Manager.GetPresetFilePath());
    // Makes an existing file writable before it is truncated. On a file that does not exist yet
    // the call fails, and its result is not used.
    chmod(Path.c_str(), 0644);
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << "<x>" << body << "</x>";
    Manager.LoadXML();
  }
  Window& Open() {
    Manager.ShowPresetWindow(*Main, false);
    Window& w = *Manager.Window;
    w.SetSize(V(600, 400));
    // The test style has no fonts: the tree's buttons take no width.
    w.Splitter->Columns[0].Size = 200;
    w.Splitter->Columns[1].Size = 380;
    // Initialized is cleared so that FirstInitialize does its work against the sizes just set, and
    // the drain lets the queued UI work finish before a test reads the rows.
    w.Initialized = false;
    w.FirstInitialize();
    ZTestDrainUi();
    return w;
  }
  // The rows as displayed, which can differ from what is stored: a preset with an empty name shows
  // "Unnamed preset".
  static std::vector<std::string> Rows(Window& w) {
    std::vector<std::string> out;
    for (int i = 0; i < w.List->GetCount(); ++i) out.push_back(Narrow(w.List->GetItem(i).Content.GetText()));
    return out;
  }
  static std::string Label(Tree* node) { return ZSTMLPlainText(*node->Content.GetData().GetSTML()); }
  // Looks at the direct children and compares the name with case. A missing folder gives null, so
  // a nested Child(Child(...)) needs the outer folder to exist.
  static Tree* Child(Tree* node, const char* name) {
    for (int i = 0; i < node->GetChildCount(); ++i)
      if (Narrow(node->GetChild(i)->Name) == name) return node->GetChild(i);
    return nullptr;
  }
  void SelectFolder(Window& w, Tree* node) {
    w.Tree->SetSelectedItem(node, 1);
    ZTestDrainUi();
  }
  void Type(Window& w, const char* text) {
    w.Search->SetText(ZStringT<60>(text));
    w.Search->ExecuteOnChange();
    ZTestDrainUi();
  }
  // The saved library as read back from its file.
  ZXmlItem Saved() {
    // Reads the disk and not Manager.Library, so the tests see what was really saved.
    ZXmlItem root;
    root.Load(ZStringT<60>(Path.c_str()));
    return root;
  }
  // A point in the middle of a row of the list or tree, window coordinates.
  static V ListRow(Window& w, int row) {
    // GetItemRect is relative to the list, so TotalPos is added to reach window coordinates.
    // Callers of functions that take control coordinates, like the tree's CanDrop, subtract the
    // position again.
    const ZRectT<int> r = w.List->GetItemRect(row);
    return w.List->TotalPos + V((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  static V TreeRow(Window& w, Tree* node) {
    ZRectT<int> r;
    w.Tree->GetItemRect(node, r);
    return w.Tree->TotalPos + V((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Send(Window& w, int type, V at, uint8 flags = 0) {
    Ev e;
    e.type = type;
    e.position = at;
    e.flags = flags;
    w.SendEvent(e);
  }
  // Press on a row, move (dragging), release at the target.
  void Drag(Window& w, V from, V to) {
    // The first move goes one pixel with the button held, so the drag starts on the source row;
    // the second carries it to the target. A release without a move in between would be a click.
    Send(w, Ev::LeftButtonDown, from);
    Send(w, Ev::MouseMove, from + V(0, 1), Ev::ButtonLeft);
    Send(w, Ev::MouseMove, to, Ev::ButtonLeft);
    Send(w, Ev::LeftButtonUp, to);
    ZTestDrainUi();
  }

  // Declared before Manager, which is initialised with it, so it is destroyed after the manager.
  Owner Object;
  ZPresetManager Manager;
  std::string Path;
  // Texts of the error windows shown.
  std::vector<std::string> Errors;
  void SetUp() override {
    ZShownWindowTest::SetUp();
    System.ModalTurn = [this](ZControl& w) {
      Errors.push_back(Narrow(w.GetCaptionText()));
      w.EndModal(ZModalNone);
    };
  }
};

// --- Construction.

TEST_F(PresetWindows, NamedModeDecidesTheControlsAndTheIdentifierNamesTheManager) {
  Library(Presets({"Bass", "Lead"}));
  Window& named = Open();
  EXPECT_EQ(Narrow(named.ID), "Presets_WindowTest");
  EXPECT_TRUE(named.NamedMode);
  EXPECT_NE(named.Search, nullptr);
  EXPECT_NE(named.Info, nullptr);
  EXPECT_NE(named.PresetRename, nullptr);
  EXPECT_TRUE(named.Info->IsCollapsed());
  EXPECT_TRUE(named.Info->IsReadOnly());
  std::vector<std::string> captions;
  for (int i = 0; i < named.List->CaptionButtons.GetCount(); ++i)
    captions.push_back(Narrow(named.List->CaptionButtons[i]->Name));
  EXPECT_EQ(captions, (std::vector<std::string>{"Favourite", "ShowFavourite", "Sort", "RandomPreset", "Previous",
                                                "Next"}));
  EXPECT_EQ(Rows(named), (std::vector<std::string>{"Bass", "Lead"}));
  Manager.DestroyPresetWindow();

  // No preset at all: none of the named controls, even with names around.
  Library(Folder("Empty", ""));
  Window& empty = Open();
  EXPECT_FALSE(empty.NamedMode);
  EXPECT_EQ(empty.Search, nullptr);
  EXPECT_EQ(empty.Info, nullptr);
  EXPECT_EQ(empty.PresetRename, nullptr);
  EXPECT_EQ(empty.List->CaptionButtons.GetCount(), 3);
  // Empty list: the row buttons are disabled, Add stays.
  EXPECT_FALSE(empty.PresetLoad->IsEnabled());
  EXPECT_FALSE(empty.PresetSubmit->IsEnabled());
  EXPECT_TRUE(empty.PresetAdd->IsEnabled());
  // The root selected: no folder rename or delete.
  EXPECT_FALSE(empty.FolderRename->IsEnabled());
  EXPECT_TRUE(empty.FolderExport->IsEnabled());
}

TEST_F(PresetWindows, AFirstFolderWithANameCountsForNamedMode) {
  // The root has no preset of its own here, so the name found inside F decides. In the second
  // library the first preset has no name, and the later "b" does not turn named mode on.
  Library(Folder("F", Presets({"a"})));
  EXPECT_TRUE(Open().NamedMode);
  Library("<preset a=\"1\"/>" + Presets({"b"}));
  EXPECT_FALSE(Open().NamedMode);
}

TEST_F(PresetWindows, TheListDragsPresetsOutWithRowsOfTheirContentsHeight) {
  Library(Presets({"a"}));
  Window& w = Open();
  EXPECT_TRUE(w.List->Has(ZPresetManager::PresetListBox::DragOut));
  EXPECT_EQ(Narrow(w.List->DragName), "preset");
  EXPECT_EQ(w.List->ItemHeight, 0);
  EXPECT_EQ(w.List->PresetWindow, &w);
  EXPECT_EQ(w.Tree->Window_, &w);
  EXPECT_EQ(Narrow(w.Tree->ID), "tree");
  EXPECT_EQ(Narrow(w.List->ID), "listbox");
  EXPECT_TRUE(w.List->Has(ZPresetManager::PresetListBox::ComputeColumnCount));
}

TEST_F(PresetWindows, AfterADragTheTreeShowsItsFolderAgainWithoutNotice) {
  Library(Folder("A", "") + Folder("B", "") + Presets({"r1", "r2"}));
  Window& w = Open();
  // Counts the tree's select notifications. The hovering and the return to the old folder both
  // change the selection, and the count must stay at zero through them.
  struct Heard : ZEventTarget {
    int Selects = 0;
    void On(ZOnNotifyParams&) { ++Selects; }
  } heard;
  w.Tree->OnSelect.Add(&heard, &Heard::On);
  w.List->SetSelected(1, 0);
  w.List->StartDragDrop(ZStringT<60>("preset"));
  // CanDrop takes tree coordinates, so the tree's position is taken off the window point. Hovering
  // selects the folder under the point: A, then B.
  for (const char* name : {"A", "B"})
    w.Tree->CanDrop(*w.List, ZStringT<60>("preset"), TreeRow(w, Child(w.TreeRoot, name)) - w.Tree->TotalPos);
  EXPECT_EQ(w.Tree->SelectedItem, Child(w.TreeRoot, "B"));
  // Dropped on another control: nothing taken, no reorder reported.
  w.List->AfterDragDrop(*w.Splitter, ZStringT<60>("preset"), V(0, 0), 0);
  ZTestDrainUi();
  EXPECT_EQ(w.Tree->SelectedItem, w.TreeRoot);
  EXPECT_EQ(heard.Selects, 0);
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"r1", "r2"}));
  // heard is a local and the window lives on until TearDown, so the listener is taken off before
  // it goes out of scope.
  w.Tree->OnSelect.Delete(&heard);
}

TEST_F(PresetWindows, AutoOpenSwitchedChangesTheListingAtTheNextRefresh) {
  Library(Folder("A", Presets({"a"}) + Folder("B", Presets({"b"}))));
  Window& w = Open();
  SelectFolder(w, Child(w.TreeRoot, "A"));
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"a"}));
  // The field is set first, then OnAutoOpen passes it on to the tree's flag. The list keeps its
  // rows until OnTreeSelect lists the folder again, this time with the sub-folder's "b".
  w.AutoOpen = 1;
  ZOnNotifyParams none;
  w.OnAutoOpen(none);
  EXPECT_TRUE(w.Tree->Has(ZPresetManager::ZPresetTreeControl::AutoOpen));
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"a"}));
  w.OnTreeSelect(none);
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"a", "b"}));
}

TEST_F(PresetWindows, AutoOpenStartsOnAtTwentyFolders) {
  // The number includes nested folders and leaves the root out: for 19 the loop writes 18 folders
  // with Deep inside the first, for 20 it writes 19 and Deep. At 20 Auto-open starts on and the
  // first folder starts closed.
  for (int folders : {19, 20}) {
    std::string body;
    // One of the folders lies inside the first.
    for (int i = 0; i + 1 < folders; ++i)
      body += Folder(("F" + std::to_string(100 + i)).c_str(), i == 0 ? Folder("Deep", "") : "");
    Library(body + Presets({"a"}));
    Window& w = Open();
    EXPECT_EQ(w.AutoOpen != 0, folders == 20) << folders;
    EXPECT_EQ(w.Tree->Has(ZPresetManager::ZPresetTreeControl::AutoOpen), folders == 20);
    EXPECT_EQ(w.TreeRoot->GetChild(0)->IsOpen(), folders == 19) << folders;
    EXPECT_TRUE(w.TreeRoot->IsOpen());
    Manager.DestroyPresetWindow();
  }
}

TEST_F(PresetWindows, TheExchangeFolderRefusesNewFolders) {
  Library(Folder("ONLINE EXCHANGE", Presets({"x"})) + Presets({"a"}));
  Window& w = Open();
  SelectFolder(w, Child(w.TreeRoot, "ONLINE EXCHANGE"));
  EXPECT_FALSE(w.FolderAdd->IsEnabled());
  EXPECT_FALSE(w.FolderImport->IsEnabled());
  EXPECT_TRUE(w.FolderRename->IsEnabled());
  EXPECT_TRUE(w.PresetLoad->IsEnabled());
}

TEST_F(PresetWindows, LoadingStateRunsTwoPassesAndSelectsThePendingPreset) {
  Library(Folder("A", Presets({"a1", "a2"})) + Folder("B", Presets({"b1", "b2", "b3"})) + Presets({"r"}));
  // The identifier is the path from the root with "~" between folder and preset. b2 is the second
  // preset of B, hence row 1 after opening. The pending preset stays set until LoadState has run.
  Manager.State->CurrentPresetID = ZStringT<60>("B~b2");
  Window& w = Open();
  ASSERT_NE(w.PendingPreset, nullptr);
  EXPECT_EQ(Narrow(w.CurrentFolder->Name), "B");
  EXPECT_EQ(w.List->Current, 1);

  // A stored state: folder A, row 0, Auto-open and Sort on.
  ZXmlItem state(ZStringT<60>("ControlState"));
  // The nesting mirrors the controls' identifiers, the splitter and inside it the tree and the
  // listbox, which is the shape LoadState reads.
  ZXmlItem& splitter = state.GetSubItem(ZStringT<60>("splitter"));
  ZXmlItem& tree = splitter.GetSubItem(ZStringT<60>("tree"));
  tree.SetAttribute("AutoOpen", ZVariant(char(1)));
  tree.GetSubItem(ZStringT<60>("selected")).GetSubItem(ZStringT<60>("item")).SetAttribute("id", ZVariant(ZStringT<60>("A")));
  ZXmlItem& list = splitter.GetSubItem(ZStringT<60>("listbox"));
  list.SetAttribute("selected", ZVariant(int32(0)));
  list.SetAttribute("Sort", ZVariant(char(1)));
  w.LoadState(state);
  // The switches landed in the flags; the tree keeps its default for clicks.
  EXPECT_EQ(w.AutoOpen, 1);
  EXPECT_EQ(w.SortedView, 1);
  EXPECT_FALSE(w.Tree->Has(ZPresetManager::ZPresetTreeControl::AutoOpen));
  // The pending preset wins and is cleared.
  EXPECT_EQ(w.PendingPreset, nullptr);
  // The state asked for folder A and row 0, yet the window ends on B and b2. The row is compared
  // by its text because sorting may place it elsewhere.
  EXPECT_EQ(Narrow(w.CurrentFolder->Name), "B");
  EXPECT_EQ(Narrow(w.List->GetItem(w.List->Current).Content.GetText()), "b2");
}

// --- Listing.

TEST_F(PresetWindows, LabelsCountPresetsAndTheRootLeavesRandomizersOut) {
  // Six presets count for the root: three of its own, two in Pads and one in Deep. The two
  // randomizer presets are left out, though a search lists them.
  Library(Presets({"one", "two", "three"}) + Folder("Randomizer", Presets({"r1", "r2"})) +
          Folder("Pads", Presets({"warm pad", "cold pad"}) + Folder("Deep", Presets({"warm deep"}))));
  Window& w = Open();
  // The randomizer folder is no node.
  ASSERT_EQ(w.TreeRoot->GetChildCount(), 1);
  Tree* pads = Child(w.TreeRoot, "Pads");
  EXPECT_EQ(Label(w.TreeRoot), "Root (6)");
  EXPECT_EQ(Label(pads), "Pads (3)");
  Type(w, "warm");
  // "warm pad" and "warm deep" match, so both numbers of Pads include its sub-folder: 2 of 3.
  EXPECT_EQ(Label(w.TreeRoot), "Root (2 of 6)");
  EXPECT_EQ(Label(pads), "Pads (2 of 3)");
  EXPECT_EQ(Label(Child(pads, "Deep")), "Deep (1 of 1)");
  // A search on the root lists the whole library, randomizers included.
  Type(w, "r");
  // "r" also matches other names, such as "three", so the test looks for r1 among the rows and
  // does not compare the whole list.
  std::vector<std::string> rows = Rows(w);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "r1"), rows.end());
  // Two words must both match, across sub-folders.
  SelectFolder(w, pads);
  Type(w, "deep warm");
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"warm deep"}));
  // A search in a folder with sub-folders gathers rows from several places, and here the rows
  // cannot be reordered. FilteredAndSortedMovesTakeTheRowsPresets shows a search in a library
  // without folders, where they still can.
  EXPECT_FALSE(w.List->Has(ZPresetManager::PresetListBox::ItemMovable));
  // The handler takes a non-const reference, which a temporary cannot bind to; the object behind
  // the pointer lives until the end of the statement.
  w.OnClearSearch(*std::make_unique<ZOnNotifyParams>());
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"warm pad", "cold pad"}));
  EXPECT_TRUE(w.List->Has(ZPresetManager::PresetListBox::ItemMovable));
}

TEST_F(PresetWindows, AutoOpenListsSubFoldersExceptAtTheRoot) {
  Library(Presets({"top"}) + Folder("A", Presets({"a"}) + Folder("B", Presets({"b"}))));
  Window& w = Open();
  w.AutoOpen = 1;
  SelectFolder(w, Child(w.TreeRoot, "A"));
  // The folder's own presets come before those of its sub-folder. The root is excepted, or with
  // Auto-open it would list the whole library.
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"a", "b"}));
  SelectFolder(w, w.TreeRoot);
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"top"}));
}

TEST_F(PresetWindows, DuplicateNamesAreRepairedWithOneSave) {
  // Names are compared ignoring case and the first one keeps its name. "bass" becomes "bass A";
  // the third, "Bass", finds A taken by it and gets B. The first empty name stays empty in the
  // file and is shown as "Unnamed preset", while the second one is stored as "X".
  Library(Presets({"Bass", "bass", "Bass", "Pad Z", "Pad Z", "", ""}));
  const auto before = std::filesystem::last_write_time(Path);
  Window& w = Open();
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"Bass", "bass A", "Bass B", "Pad Z", "Pad Z A", "Unnamed preset", "X"}));
  ZXmlItem saved = Saved();
  std::vector<std::string> names;
  for (ZXmlItem* c = saved.GetChildren().GetFirst(); c; c = c->GetNext()) names.push_back(Attribute(*c, "name"));
  EXPECT_EQ(names, (std::vector<std::string>{"Bass", "bass A", "Bass B", "Pad Z", "Pad Z A", "", "X"}));
  // Not a strict comparison, because two writes close together can carry the same timestamp.
  EXPECT_GE(std::filesystem::last_write_time(Path), before);
  // With a search nothing is renamed.
  Library(Presets({"Lead", "Lead"}));
  // Opening lists the folder without a search, so the second "Lead" is already renamed here; the
  // search then shows the names as they are.
  Window& again = Open();
  Type(again, "Lead");
  EXPECT_EQ(Rows(again), (std::vector<std::string>{"Lead", "Lead A"}));
}

// Each refresh fills the rows of the last one again: whatever the listing
// before, every row shows and carries its own preset.
TEST_F(PresetWindows, RefreshedRowsCarryTheirOwnPresets) {
  // The checked listings have four, two, six and four rows, so the list both shrinks and grows
  // between them.
  Library(Presets({"warm a", "cold b", "warm c", "dry d"}) +
          Folder("F", Presets({"f1", "f2", "f3", "f4", "f5", "f6"})));
  Window& w = Open();
  // A failed ASSERT_NE in here leaves the lambda and not the test. Three views must agree for each
  // row: the displayed text, the preset the list gives and the entry of ListedPresets.
  const auto expectOwnPresets = [&](const std::vector<std::string>& rows) {
    EXPECT_EQ(Rows(w), rows);
    for (int i = 0; i < w.List->GetCount(); ++i) {
      ASSERT_NE(w.List->GetPreset(i), nullptr);
      EXPECT_EQ(Attribute(*w.List->GetPreset(i), "name"), rows[size_t(i)]);
      EXPECT_EQ(w.ListedPresets[size_t(i)], w.List->GetPreset(i));
    }
  };
  expectOwnPresets({"warm a", "cold b", "warm c", "dry d"});
  Type(w, "warm");
  expectOwnPresets({"warm a", "warm c"});
  SelectFolder(w, Child(w.TreeRoot, "F"));
  Type(w, "");
  expectOwnPresets({"f1", "f2", "f3", "f4", "f5", "f6"});
  SelectFolder(w, w.TreeRoot);
  expectOwnPresets({"warm a", "cold b", "warm c", "dry d"});
}

// A folder holding more presets than the root has items: the repair's
// name table grows on the way.
TEST_F(PresetWindows, DuplicatesRepairInAFolderLargerThanTheRoot) {
  std::string body;
  std::vector<std::string> expected;
  // The forty names run from P0 to P29 and start again, so presets 30 to 39 repeat P0 to P9 and
  // are expected as "P0 A" to "P9 A". The root holds a single item, the folder.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "P" + std::to_string(i % 30);
    body += "<preset name=\"" + name + "\"/>";
    expected.push_back(i < 30 ? name : name + " A");
  }
  Library(Folder("Big", body));
  Window& w = Open();
  SelectFolder(w, Child(w.TreeRoot, "Big"));
  EXPECT_EQ(Rows(w), expected);
}

TEST_F(PresetWindows, DuplicatesUnderASearchStayAsTheyAre) {
  // Equal names in different folders are no duplicates. A search on the root puts both in one
  // listing, which must not lead to a rename.
  Library(Presets({"Lead"}) + Folder("F", Presets({"Lead"})));
  Manager.Library.GetChildren().GetFirst()->SetAttribute("name", ZVariant(ZStringT<60>("Lead")));
  Window& w = Open();
  Type(w, "Lead");
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"Lead", "Lead"}));
}

TEST_F(PresetWindows, SortedViewHeartsAndPreviews) {
  Library(Presets({"b"}) + "<preset name=\"A\" Favourite=\"1\"/>" + Presets({"c"}));
  Window& w = Open();
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"b", "A", "c"}));
  EXPECT_EQ(w.List->GetItem(1).Content.GetData().ImageKind, ZContentData::KindStdIcon);
  EXPECT_EQ(w.List->GetItem(0).Content.GetData().Flags & ZContentData::HasImage, 0);
  w.SortedView = 1;
  w.Actualise();
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"A", "b", "c"}));
  w.SortedView = 0;
  w.FavouritesOnly = 1;
  w.Actualise();
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"A"}));
  Manager.DestroyPresetWindow();

  // An owner that needs the whole preset gets the stored form decompressed.
  Object.NeedData = true;
  Library("<preset name=\"p\" Level=\"7\"/>");
  // Loading has stored the preset in compressed form. Without this check the row below could come
  // from a plain attribute and prove nothing about unpacking.
  ASSERT_TRUE(Manager.Library.GetChildren().GetFirst()->HasAttribute(ZStringAndHashT<24>{ZStringT<60>("compressed")}));
  Window& previews = Open();
  EXPECT_EQ(Rows(previews), (std::vector<std::string>{"level 7"}));
  Manager.DestroyPresetWindow();

  // A preview-only library shows no heart.
  Object.NeedData = false;
  Library("<preset Favourite=\"1\" a=\"1\"/>");
  Window& plain = Open();
  EXPECT_FALSE(plain.NamedMode);
  for (int i = 0; i < plain.List->GetCount(); ++i)
    EXPECT_EQ(plain.List->GetItem(i).Content.GetData().Flags & ZContentData::HasImage, 0);
}

// --- Drag and drop.

TEST_F(PresetWindows, APresetDroppedOnAFolderMovesThere) {
  Library(Folder("A", Presets({"a1"})) + Folder("B", Presets({"b1"})) + Presets({"r1", "r2"}));
  Window& w = Open();
  ASSERT_NE(ZWindows::Get(), nullptr);
  ASSERT_EQ(Rows(w), (std::vector<std::string>{"r1", "r2"}));
  Tree* b = Child(w.TreeRoot, "B");
  w.List->SetSelected(0, 0);
  // The drag hovers over A, then ends on B.
  w.List->StartDragDrop(ZStringT<60>("preset"));
  const V overA = TreeRow(w, Child(w.TreeRoot, "A")) - w.Tree->TotalPos;
  EXPECT_TRUE(w.Tree->CanDrop(*w.List, ZStringT<60>("preset"), overA));
  // Hovering moved the selection to A, but the dragged row is from the root; the drop must take
  // the preset from the folder shown before the drag.
  EXPECT_EQ(w.Tree->SelectedItem, Child(w.TreeRoot, "A"));
  // FinishDragDrop gets an event in window coordinates, unlike CanDrop above, so the point from
  // TreeRow is passed unchanged.
  Ev up;
  up.type = Ev::LeftButtonUp;
  up.position = TreeRow(w, b);
  w.Tree->FinishDragDrop(up);
  ZTestDrainUi();
  // The tree shows the folder of before; the preset now is B's last.
  EXPECT_EQ(w.Tree->SelectedItem, w.TreeRoot);
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"r2"}));
  ZXmlItem saved = Saved();
  ZXmlItem* folder = saved.GetExistingSubItem(ZStringT<60>("Directory"), ZStringT<60>("Name"), ZVariant(ZStringT<60>("B")));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(Attribute(*folder->GetChildren().GetLast(), "name"), "r1");

  // On its own folder: moved to the end.
  SelectFolder(w, w.TreeRoot);
  w.List->SetSelected(0, 0);
  // After the first drop r2 is the root's sole preset, so it is expected as the last child, behind
  // the folders.
  w.ProcessTreeDrop(w.TreeRoot);
  w.Actualise();
  EXPECT_EQ(Attribute(*Manager.Library.GetChildren().GetLast(), "name"), "r2");
}

TEST_F(PresetWindows, ADropBelowTheLastFolderDoesNothing) {
  Library(Folder("A", Presets({"a1"})) + Presets({"r1", "r2"}));
  Window& w = Open();
  w.List->SetSelected(0, 0);
  ZRectT<int> r;
  w.Tree->GetItemRect(Child(w.TreeRoot, "A"), r);
  // Three rows under the last folder, so no node lies there. CanDrop still says yes, since it goes
  // by the kind of drag, ignoring case ("Preset"); ProcessDrop then refuses for want of a folder.
  const V below = V(r.left + 10, r.bottom + 3 * w.Tree->RowHeight);
  EXPECT_TRUE(w.Tree->CanDrop(*w.List, ZStringT<60>("Preset"), below));
  EXPECT_FALSE(w.Tree->CanDrop(*w.List, ZStringT<60>("file"), below));
  EXPECT_FALSE(w.Tree->ProcessDrop(*w.List, ZStringT<60>("preset"), below));
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"r1", "r2"}));
}

TEST_F(PresetWindows, ReorderingKeepsSubFoldersFirst) {
  Library(Presets({"p0"}) + Folder("F1", "") + Presets({"p1", "p2"}) + Folder("F2", "") + Presets({"p3"}));
  Window& w = Open();
  // Row numbers count presets and not children, so 0 to 2 moves p0 behind p2 even though a folder
  // lies between them in the file. Afterwards the folders stand first and the presets follow in
  // their new order.
  ZOnItemParams<V> move(V(0, 2), w.List);
  w.OnListBoxMove(move);
  std::vector<std::string> order;
  for (ZXmlItem* c = Manager.Library.GetChildren().GetFirst(); c; c = c->GetNext())
    order.push_back(Narrow(c->Name) + ":" + Attribute(*c, c->Name.Compare(ZStringT<60>("preset")) == 0 ? "name" : "Name"));
  EXPECT_EQ(order, (std::vector<std::string>{"Directory:F1", "Directory:F2", "preset:p1", "preset:p2", "preset:p0",
                                             "preset:p3"}));
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"p1", "p2", "p0", "p3"}));
}

// The dragged row's preset moves next to the target row's preset, in any
// filtered or sorted view.
TEST_F(PresetWindows, FilteredAndSortedMovesTakeTheRowsPresets) {
  // A row moved down lands behind the target row's preset, one moved up in front of it. Sorted
  // rows a, b, c over the stored order c, a, b: moving 0 to 1 puts a behind b, giving c, b, a;
  // moving 2 to 1 puts c in front of b, giving a, c, b.
  struct Case {
    const char* Name;
    char Sorted, Favourites;
    const char* Search;
    int From, To;
    std::vector<std::string> Order;
  } cases[] = {
      // Rows c, a(f), b(f): sorted a, b, c.
      {"sorted down", 1, 0, "", 0, 1, {"c", "b", "a"}},
      {"sorted up", 1, 0, "", 2, 1, {"a", "c", "b"}},
      // Favourites rows a, b: the stored positions 1 and 0 would move a.
      {"favourites", 0, 1, "", 1, 0, {"c", "b", "a"}},
      {"search", 0, 0, "a|b", 0, 1, {"c", "b", "a"}},
  };
  for (const Case& c : cases) {
    Library("<preset name=\"c\"/><preset name=\"a\" Favourite=\"1\"/><preset name=\"b\" Favourite=\"1\"/>");
    Window& w = Open();
    // Actualise applies these switches before the move, because the row numbers in From and To
    // refer to the filtered and sorted listing.
    w.SortedView = c.Sorted;
    w.FavouritesOnly = c.Favourites;
    if (*c.Search) Type(w, c.Search);
    w.Actualise();
    EXPECT_TRUE(w.List->Has(ZPresetManager::PresetListBox::ItemMovable)) << c.Name;
    ZOnItemParams<V> move(V(c.From, c.To), w.List);
    w.OnListBoxMove(move);
    std::vector<std::string> order;
    for (ZXmlItem* p = Manager.Library.GetChildren().GetFirst(); p; p = p->GetNext()) order.push_back(Attribute(*p, "name"));
    EXPECT_EQ(order, c.Order) << c.Name;
    Manager.DestroyPresetWindow();
  }
}

TEST_F(PresetWindows, ARowDraggedInsideTheListReordersThePresets) {
  Library(Presets({"p0", "p1", "p2"}));
  Window& w = Open();
  Drag(w, ListRow(w, 0), ListRow(w, 2));
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"p1", "p2", "p0"}));
  ZXmlItem saved = Saved();
  EXPECT_EQ(Attribute(*saved.GetChildren().GetLast(), "name"), "p0");
}

// --- Navigation.

TEST_F(PresetWindows, SteppingWrapsOverTheListedRows) {
  Library(Presets({"p0", "p1", "p2"}));
  Window& w = Open();
  ZOnNotifyParams none;
  // With no current row, stepping back over three rows lands on 1, as -1 + 3 - 1 = 1, and stepping
  // forward on 0. From row 0 a step back wraps to 2.
  w.List->Current = -1;
  w.OnSelectPrevPreset(none);
  EXPECT_EQ(w.List->Current, 1);
  w.List->Current = -1;
  w.OnSelectNextPreset(none);
  EXPECT_EQ(w.List->Current, 0);
  w.OnSelectPrevPreset(none);
  EXPECT_EQ(w.List->Current, 2);
  w.OnSelectNextPreset(none);
  EXPECT_EQ(w.List->Current, 0);
  EXPECT_EQ(Object.Loads, (std::vector<std::string>{"p1", "p0", "p2", "p0"}));
  // Loading marks the current preset.
  EXPECT_EQ(Narrow(Manager.State->CurrentPresetID), "p0");
  EXPECT_EQ(Narrow(Manager.State->CurrentPresetName), "p0");

  // Random: the generator's next draw modulo the rows.
  ZRandT<ZRandBase, unsigned int>::Global.store(12345);
  // Repeats the window's draw: advance the same seed once, take the bits above the low 16, then
  // reduce modulo the three rows. An extra draw from the global generator before the command would
  // change the result.
  const unsigned draw = unsigned(ZRandT<ZRandBase, unsigned int>::Advance(12345) >> 16);
  w.OnSelectRandomPresetFromList(none);
  EXPECT_EQ(w.List->Current, int(draw % 3));
}

TEST_F(PresetWindows, OneRowAndNoRows) {
  Library(Presets({"only"}));
  Window& w = Open();
  ZOnNotifyParams none;
  for (int i = 0; i < 3; ++i) {
    w.List->Current = -1;
    if (i == 0) w.OnSelectPrevPreset(none);
    if (i == 1) w.OnSelectNextPreset(none);
    if (i == 2) w.OnSelectRandomPresetFromList(none);
    EXPECT_EQ(w.List->Current, 0);
  }
  Manager.DestroyPresetWindow();
  Library(Folder("Empty", ""));
  Window& empty = Open();
  // The first window has loaded "only", so the record is emptied before the empty list is tried.
  // With no rows there is nothing to wrap around, and the commands must return without a load.
  Object.Loads.clear();
  empty.OnSelectNextPreset(none);
  empty.OnSelectRandomPresetFromList(none);
  EXPECT_TRUE(Object.Loads.empty());
}

// The manager swallows an owner's ZException: that load fails too.
TEST_F(PresetWindows, AFailingOwnerStillBecomesCurrent) {
  Library(Presets({"p0", "p1"}));
  Window& w = Open();
  ZOnNotifyParams none;
  // A result of false and a throw are both tried. The preset becomes the current one either way,
  // and Loads has both names because the owner records them first.
  Object.Result = false;
  w.List->SetSelected(1, 0);
  w.OnListBoxDoubleClick(none);
  EXPECT_EQ(Narrow(Manager.State->CurrentPresetID), "p1");
  Object.Throw = true;
  w.List->SetSelected(0, 0);
  w.OnListBoxDoubleClick(none);
  EXPECT_EQ(Narrow(Manager.State->CurrentPresetID), "p0");
  EXPECT_EQ(Object.Loads, (std::vector<std::string>{"p1", "p0"}));
  EXPECT_EQ(w.List->Current, 0);
}

TEST_F(PresetWindows, FavouriteTwiceLeavesNoAttributeAndSavesEachTime) {
  Library(Presets({"p0"}));
  Window& w = Open();
  ZOnNotifyParams none;
  w.List->SetSelected(0, 0);
  w.OnFavourite(none);
  EXPECT_EQ(Attribute(*Saved().GetChildren().GetFirst(), "Favourite"), "1");
  EXPECT_EQ(w.List->GetItem(0).Content.GetData().ImageKind, ZContentData::KindStdIcon);
  // The second call removes the attribute and does not store a 0, in the document as well as in
  // the file.
  w.OnFavourite(none);
  EXPECT_EQ(Attribute(*Saved().GetChildren().GetFirst(), "Favourite"), "(absent)");
  EXPECT_EQ(Attribute(*Manager.Library.GetChildren().GetFirst(), "Favourite"), "(absent)");
}

// A directory standing where the library file was: the write fails, the
// error is shown, the file read again and the tree rebuilt: the rebuilt
// tree selects its root, where the old one had folder A selected. (A new
// root may take the old one's address, so addresses prove nothing.)
TEST_F(PresetWindows, AFailedWriteReadsTheFileAgain) {
  Library(Folder("A", Presets({"p0", "p1"})));
  Window& w = Open();
  SelectFolder(w, Child(w.TreeRoot, "A"));
  ASSERT_EQ(w.Tree->SelectedItem, Child(w.TreeRoot, "A"));
  // The path is taken by a directory with an entry in it, so it can neither be opened for writing
  // nor simply replaced by a file.
  std::filesystem::remove(Path);
  std::filesystem::create_directories(Path + "/blocked");
  ZOnNotifyParams none;
  w.List->SetSelected(0, 0);
  w.OnFavourite(none);
  std::filesystem::remove_all(Path);
  EXPECT_EQ(Errors, (std::vector<std::string>{"Error"}));
  EXPECT_EQ(w.Tree->Root, w.TreeRoot);
  EXPECT_EQ(w.Tree->SelectedItem, w.TreeRoot);
  // The tree still has A although the path held no readable library while the error was handled.
  EXPECT_NE(Child(w.TreeRoot, "A"), nullptr);
}

// A drop whose write fails is refused, shown, and the file read again: the
// preset stays where the file has it.
TEST_F(PresetWindows, AFailedDropReadsTheFileAgain) {
  Library(Folder("A", "") + Presets({"p0", "p1"}));
  Window& w = Open();
  const std::string saved = Path + ".kept";
  // Copied aside first, because the blocking directory takes the file's place; after the drop it
  // is moved back.
  std::filesystem::copy_file(Path, saved);
  std::filesystem::remove(Path);
  std::filesystem::create_directories(Path + "/blocked");
  w.List->SetSelected(0, 0);
  Tree* a = Child(w.TreeRoot, "A");
  EXPECT_FALSE(w.Tree->ProcessDrop(*w.List, ZStringT<60>("preset"), TreeRow(w, a) - w.Tree->TotalPos));
  std::filesystem::remove_all(Path);
  std::filesystem::rename(saved, Path);
  EXPECT_EQ(Errors, (std::vector<std::string>{"Error"}));
  // With the file back in place it is read again and the tree is built from it, so the rows show
  // what the file holds: p0 has not moved to A.
  Manager.LoadXMLForced();
  w.ReloadTree();
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"p0", "p1"}));
}

TEST_F(PresetWindows, OpenAllCloseAllAndShowingPresets) {
  Library(Folder("A", Folder("A1", Folder("A2", Presets({"deep"})))) + Folder("Randomizer", Presets({"r"})) +
          Presets({"top"}));
  Window& w = Open();
  Tree* a = Child(w.TreeRoot, "A");
  Tree* a1 = Child(a, "A1");
  ZOnNotifyParams none;
  // Closing reaches the folder right under the root. A1 inside keeps its open state, which is why
  // opening A again later shows it open.
  w.OnCloseAll(none);
  EXPECT_FALSE(a->IsOpen());
  EXPECT_TRUE(a1->IsOpen());
  EXPECT_TRUE(w.TreeRoot->IsOpen());
  w.OnOpenAll(none);
  EXPECT_TRUE(a->IsOpen() && a1->IsOpen() && Child(a1, "A2")->IsOpen());

  // A preset in a hidden randomizer folder leaves the root selected.
  ZXmlItem* hidden = Manager.Library.GetExistingSubItem(ZStringT<60>("Directory"), ZStringT<60>("Name"),
                                                         ZVariant(ZStringT<60>("Randomizer")));
  w.SelectPreset(hidden->GetChildren().GetFirst());
  EXPECT_EQ(w.Tree->SelectedItem, w.TreeRoot);
  // One in the root: the root folder.
  SelectFolder(w, a);
  ZXmlItem* top = Manager.Library.GetChildren().GetLast();
  w.SelectPreset(top);
  EXPECT_EQ(w.CurrentFolder, w.TreeRoot);
  EXPECT_EQ(Narrow(w.List->GetItem(w.List->Current).Content.GetText()), "top");
  // Close all, then opening A shows A1 open as before.
  w.OnCloseAll(none);
  w.Tree->ToggleOpenItem(a);
  EXPECT_TRUE(a->IsOpen() && a1->IsOpen());
  // A deep one: its folder, its row.
  ZXmlItem* deep = Child(a1, "A2")->XmlItem->GetChildren().GetFirst();
  w.SelectPreset(deep);
  EXPECT_EQ(w.CurrentFolder, Child(a1, "A2"));
  EXPECT_EQ(w.List->Current, 0);
}

TEST_F(PresetWindows, TreeSearchFindsTheNodeOfAnItem) {
  Library(Folder("A", Folder("B", "")) + Folder("C", ""));
  Window& w = Open();
  Tree* b = Child(Child(w.TreeRoot, "A"), "B");
  // The predicate is tried on the start node as well as on those below it, so the library itself
  // finds the root; an unknown item gives null.
  EXPECT_EQ(w.TreeRoot->Search([&](const Tree& n) { return n.XmlItem == b->XmlItem; }), b);
  EXPECT_EQ(w.TreeRoot->Search([&](const Tree& n) { return n.XmlItem == &Manager.Library; }), w.TreeRoot);
  ZXmlItem other;
  EXPECT_EQ(w.TreeRoot->Search([&](const Tree& n) { return n.XmlItem == &other; }), nullptr);
}

TEST_F(PresetWindows, FoldersSortIgnoringCaseKeepingEqualNamesInOrder) {
  // Three rules in one library: "b" stays in front of "B" because equal names keep the file's
  // order, the folder without a name comes first as an empty string, and "a" moves ahead of both.
  // The k values tell the folders apart, so the nameless one reads "3".
  Library("<Directory Name=\"b\" k=\"1\"/><Directory Name=\"B\" k=\"2\"/><Directory k=\"3\"/><Directory Name=\"a\"/>");
  Window& w = Open();
  std::vector<std::string> names;
  for (int i = 0; i < w.TreeRoot->GetChildCount(); ++i)
    names.push_back(Narrow(w.TreeRoot->GetChild(i)->Name) + Attribute(*w.TreeRoot->GetChild(i)->XmlItem, "k"));
  EXPECT_EQ(names, (std::vector<std::string>{"3", "a(absent)", "b1", "B2"}));
}

// --- Folder and preset operations through the real dialogs.

// Files written while this lives fail beyond their first byte: a library
// file that cannot be written but still reads as before.
struct FailingWrites {
  // Lowers the file size limit to one byte, so longer writes fail with an error. SIGXFSZ is
  // ignored first, because by default it would end the process. Just the soft limit changes, which
  // leaves the process free to raise it again. The limit holds for the whole process, so the
  // object belongs in a narrow scope around the command under test.
  FailingWrites() {
    getrlimit(RLIMIT_FSIZE, &Old);
    Signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = Old;
    limit.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back before the signal handler; in the other order a write in between could
  // still end the process.
  ~FailingWrites() {
    setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, Signal);
  }
  rlimit Old{};
  void (*Signal)(int) = nullptr;
};

// Adds queued answers and a file dialog script to the window tests. Errors stays empty here,
// because SetUp replaces the modal handler that fills it; error windows are found in
// Watcher.Shown.
class PresetWindowOperations : public PresetWindows {
protected:
  ZDialogWatcher Watcher{System};
  // Answers of the message windows and text dialogs in turn (button, typed
  // text); when used up, the first button without typing.
  std::deque<std::pair<int, std::optional<std::string>>> Answers;
  // Runs the file dialogs; none cancels them.
  std::function<void(ZFileDialog&)> FileTurn;
  ZTempFolder Files;
  void SetUp() override {
    PresetWindows::SetUp();
    // The handler already installed is copied and called at the end: the new one just sets the
    // next answer, and the old one acts on it.
    auto watch = System.DialogTurn;
    System.DialogTurn = [this, watch](ZControl& w) {
      // Other windows, file dialogs among them, do not use up an answer, so the queue lists
      // message windows and text dialogs alone.
      if (dynamic_cast<ZMessageDialogWindow*>(&w) || dynamic_cast<ZEditTextDialog*>(&w)) {
        Watcher.Answer = Answers.empty() ? 0 : Answers.front().first;
        Watcher.Typed = Answers.empty() ? std::nullopt : Answers.front().second;
        if (!Answers.empty()) Answers.pop_front();
      }
      return watch(w);
    };
    System.ModalTurn = [this](ZControl& w) {
      auto* dialog = dynamic_cast<ZFileDialog*>(&w);
      if (dialog && FileTurn)
        FileTurn(*dialog);
      else
        w.EndModal(ZModalCancel);
    };
  }
  void TearDown() override {
    // This handler captures the fixture too; PresetWindows clears ModalTurn and not this one.
    System.DialogTurn = nullptr;
    PresetWindows::TearDown();
  }
  // The file dialog opened on the test's folder: save types name, open
  // picks it; then Ok.
  // info, when given, receives the identifier of the dialog's information
  // field, which is given InfoText.
  void ChooseFile(const std::string& name, std::string* info = nullptr) {
    // The script stays in place for later file dialogs until it is replaced or set to null. The
    // name is copied, but info is a raw pointer, so the string has to outlive the dialog; InfoText
    // is read when the dialog runs and may be set after this call.
    FileTurn = [this, name, info](ZFileDialog& d) {
      // The whole disk shows only its fixed folders: the root moves there.
      d.FileSelector->SetRootPath(ZStringT<60>(Files.Path.c_str()), 0);
      d.SetSubPath(ZStringT<60>(), 1);
      if (d.FileNameEdit)
        d.FileNameEdit->SetText(ZStringT<60>(name.c_str()));
      else
        d.SetFileName(ZStringT<60>(name.c_str()), 1);
      // CustomPanel may be missing or hold another control first; then field is null and the
      // information is left alone.
      auto* field = d.CustomPanel && d.CustomPanel->Children.GetCount() > 0
                        ? dynamic_cast<ZEditMultiLine*>(d.CustomPanel->Children[0])
                        : nullptr;
      if (info && field) {
        *info = Narrow(field->ID);
        field->SetText(ZStringT<60>(InfoText.c_str()));
      }
      // If Ok does not close the dialog, for example because it refuses the name, ModalValue is
      // still ZModalNone and the dialog is cancelled, so the test fails in its checks and does not
      // hang.
      d.OkButton->Click(V(1, 1));
      ZTestDrainUi();
      if (d.ModalValue == ZModalNone) d.EndModal(ZModalCancel);
    };
  }
  template <class Handler>
  void Run(Window& w, Handler handler) {
    ZOnNotifyParams none(&w);
    (w.*handler)(none);
    ZTestDrainUi();
  }
  std::string FileBytes() {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Direct children in stored order. Presets keep their name in "name" and folders in "Name",
  // hence the choice by element.
  static std::vector<std::string> Names(ZXmlItem& folder, const char* element) {
    std::vector<std::string> out;
    for (ZXmlItem* c = folder.GetChildren().GetFirst(); c; c = c->GetNext())
      if (Narrow(c->Name) == element) out.push_back(Attribute(*c, element == std::string("preset") ? "name" : "Name"));
    return out;
  }
  // An attribute of a stored preset's settings (stored compressed or not).
  static std::string Setting(const ZXmlItem& preset, const char* name) {
    ZXmlItem settings;
    ZPresetManager::LoadPresetXML(preset, settings);
    return Attribute(settings, name);
  }
  // The result points into the given folder, so the document it came from has to stay alive and
  // unassigned while it is used.
  static ZXmlItem* Sub(ZXmlItem& folder, const char* name) {
    for (ZXmlItem* c = folder.GetChildren().GetFirst(); c; c = c->GetNext())
      if (Narrow(c->Name) == "Directory" && Attribute(*c, "Name") == name) return c;
    return nullptr;
  }
  std::string InfoText;
};

TEST_F(PresetWindowOperations, FoldersAreAddedRenamedAndDeletedButNeverTheRoot) {
  Library(Folder("A", Presets({"a1"}) + Folder("S", Presets({"s1"}))) + Presets({"r"}));
  Window& w = Open();
  // Cancel changes nothing.
  const std::string before = FileBytes();
  // Button 1 is Cancel in this dialog. Once the queue is empty the next run confirms with button 0
  // and leaves the proposed name.
  Answers = {{1, std::nullopt}};
  Run(w, &Window::OnAddDirectory);
  EXPECT_EQ(FileBytes(), before);
  // The proposal keeps its trailing blank.
  Run(w, &Window::OnAddDirectory);
  ASSERT_EQ(Watcher.Shown.size(), 2u);
  EXPECT_EQ(Watcher.Shown[1].Caption, "Enter the name of the new folder");
  EXPECT_EQ(Watcher.Shown[1].Text, "New folder ");
  ZXmlItem saved = Saved();
  EXPECT_EQ(Names(saved, "Directory"), (std::vector<std::string>{"A", "New folder "}));
  Tree* added = w.TreeRoot->GetLastChild();
  EXPECT_EQ(Narrow(added->Name), "New folder ");
  EXPECT_EQ(w.Tree->SelectedItem, added);
  EXPECT_EQ(added->Level, 1);

  SelectFolder(w, Child(w.TreeRoot, "A"));
  Answers = {{0, std::string("B")}};
  Run(w, &Window::OnRenameDirectory);
  EXPECT_EQ(Watcher.Shown.back().Caption, "Enter the new name of the folder");
  EXPECT_EQ(Watcher.Shown.back().Text, "A");
  saved = Saved();
  EXPECT_EQ(Names(saved, "Directory"), (std::vector<std::string>{"B", "New folder "}));
  Tree* b = Child(w.TreeRoot, "B");
  ASSERT_NE(b, nullptr);

  // No to the question keeps the folder; Yes deletes it with everything
  // below it and selects the parent.
  SelectFolder(w, b);
  Answers = {{1, std::nullopt}};
  Run(w, &Window::OnDeleteDirectory);
  EXPECT_EQ(Watcher.Shown.back().Caption, "Question");
  EXPECT_EQ(Watcher.Shown.back().Text,
            "Are you sure you want to delete the selected folder B including all its presets and sub-folders?");
  EXPECT_EQ(Watcher.Shown.back().DefaultButton, 0);
  EXPECT_NE(Child(w.TreeRoot, "B"), nullptr);
  Run(w, &Window::OnDeleteDirectory);
  saved = Saved();
  EXPECT_EQ(Names(saved, "Directory"), (std::vector<std::string>{"New folder "}));
  EXPECT_EQ(saved.GetSubItemCountRecursive(ZStringT<60>("preset")), 1);
  EXPECT_EQ(Child(w.TreeRoot, "B"), nullptr);
  EXPECT_EQ(w.Tree->SelectedItem, w.TreeRoot);

  // The root: no question, nothing deleted.
  const size_t shown = Watcher.Shown.size();
  Run(w, &Window::OnDeleteDirectory);
  EXPECT_EQ(Watcher.Shown.size(), shown);
  EXPECT_EQ(Saved().GetSubItemCountRecursive(ZStringT<60>("preset")), 1);
}

TEST_F(PresetWindowOperations, ExportedFoldersImportByAddingOrReplacing) {
  // Six presets: three in A with S, one in B, two in C. The lone blank as the information of X is
  // there to check trimming.
  Library(Folder("A", "<preset name=\"Pad\" info=\"Warm pad\"/><preset name=\"X\" info=\" \"/>" +
                          Folder("S", Presets({"s"}))) +
          Folder("B", Presets({"Pad"})) + Folder("C", Presets({"c1", "c2"}) + Folder("Old", "")));
  Window& w = Open();
  SelectFolder(w, Child(w.TreeRoot, "A"));
  ChooseFile("a");
  Run(w, &Window::OnExportDirectory);
  ZXmlItem exported;
  exported.Load(ZStringT<60>((Files / "a.zpresets").c_str()));
  EXPECT_EQ(Narrow(exported.Name), "Directory");
  EXPECT_EQ(Attribute(exported, "Name"), "A");
  EXPECT_EQ(Names(exported, "preset"), (std::vector<std::string>{"Pad", "X"}));
  EXPECT_EQ(exported.GetSubItemCountRecursive(ZStringT<60>("preset")), 3);
  // Compressed ZBX: not text.
  {
    std::ifstream in(Files / "a.zpresets", std::ios::binary);
    EXPECT_NE(in.get(), '<');
  }
  // The root exports the whole library.
  SelectFolder(w, w.TreeRoot);
  ChooseFile("all");
  Run(w, &Window::OnExportDirectory);
  ZXmlItem all;
  all.Load(ZStringT<60>((Files / "all.zpresets").c_str()));
  EXPECT_EQ(all.GetSubItemCountRecursive(ZStringT<60>("preset")), 6);

  // Add with an information prefix: duplicates stay, the texts are joined
  // and trimmed.
  InfoText = "Made by Kim\n";
  // The prefix ends in a line break, so "Warm pad" follows it on a new line. X has a lone blank as
  // its information, and trimming leaves the prefix without its line break. The Pad that was
  // already in B gets no information.
  std::string info;
  SelectFolder(w, Child(w.TreeRoot, "B"));
  ChooseFile("a.zpresets", &info);
  Answers = {{0, std::nullopt}};
  Run(w, &Window::OnImportDirectory);
  EXPECT_EQ(info, "Info");
  ASSERT_GE(Watcher.Shown.size(), 2u);
  // The second to last window is the question, the last one the report. The reference points into
  // the vector and is used up before another dialog can make it grow.
  const ZShownDialog& question = Watcher.Shown[Watcher.Shown.size() - 2];
  EXPECT_EQ(question.Text,
            "Do you want to replace the contents of the selected folder or add the imported presets next to existing "
            "presets?");
  EXPECT_EQ(question.Buttons, (std::vector<std::string>{"Add", "Replace", "Cancel"}));
  EXPECT_EQ(question.DefaultButton, 2);
  EXPECT_EQ(Watcher.Shown.back().Caption, "Information");
  EXPECT_EQ(Watcher.Shown.back().Text, "3 new presets have been added.");
  ZXmlItem saved = Saved();
  ZXmlItem* b = Sub(saved, "B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Names(*b, "preset"), (std::vector<std::string>{"Pad", "Pad", "X"}));
  ZXmlItem* pad = b->GetChildren().GetFirst()->GetNext();
  EXPECT_EQ(Attribute(*pad, "info"), "Made by Kim\nWarm pad");
  // Stored compressed: the buffer keeps the information it was packed with.
  ASSERT_EQ(Attribute(*pad, "compressed"), "1");
  EXPECT_EQ(Setting(*pad, "info"), "Warm pad");
  EXPECT_EQ(Attribute(*pad->GetNext(), "info"), "Made by Kim");
  EXPECT_EQ(Attribute(*b->GetChildren().GetFirst(), "info"), "(absent)");
  ASSERT_NE(Sub(*b, "S"), nullptr);
  // The tree was rebuilt from the document.
  EXPECT_NE(Child(Child(w.TreeRoot, "B"), "S"), nullptr);

  // Replace: the folder keeps its name, its old content goes.
  // The field's text is kept with the dialog's state: emptied here.
  InfoText.clear();
  SelectFolder(w, Child(w.TreeRoot, "C"));
  ChooseFile("a.zpresets", &info);
  // Answer 1 is Replace. c1, c2 and Old go, and C keeps its own name and not the exported folder's
  // "A".
  Answers = {{1, std::nullopt}};
  Run(w, &Window::OnImportDirectory);
  EXPECT_EQ(Watcher.Shown.back().Text, "The contents have been replaced with 3 new presets.");
  saved = Saved();
  ZXmlItem* c = Sub(saved, "C");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Names(*c, "preset"), (std::vector<std::string>{"Pad", "X"}));
  EXPECT_EQ(Names(*c, "Directory"), (std::vector<std::string>{"S"}));
  EXPECT_EQ(Attribute(*c->GetChildren().GetFirst(), "info"), "Warm pad");

  // Cancel, Escape and a closed question change nothing.
  const std::string before = FileBytes();
  // Answer 2 is the Cancel button and -1 a question closed without one. Each time one window is
  // shown, the question, and no report follows.
  for (int answer : {2, -1}) {
    ChooseFile("all.zpresets");
    Answers = {{answer, std::nullopt}};
    const size_t shown = Watcher.Shown.size();
    Run(w, &Window::OnImportDirectory);
    EXPECT_EQ(Watcher.Shown.size(), shown + 1) << answer;
    EXPECT_EQ(FileBytes(), before) << answer;
  }
  // A cancelled file dialog asks nothing.
  FileTurn = nullptr;
  const size_t shown = Watcher.Shown.size();
  Run(w, &Window::OnImportDirectory);
  Run(w, &Window::OnExportDirectory);
  EXPECT_EQ(Watcher.Shown.size(), shown);
}

TEST_F(PresetWindowOperations, FailedFolderOperationsShowTheErrorAndTheFile) {
  Library(Folder("A", Presets({"a1"})));
  Window& w = Open();
  ZTempFolder::Put(Files / "bad.zpresets", "not a preset file at all");
  SelectFolder(w, Child(w.TreeRoot, "A"));
  ChooseFile("bad.zpresets");
  Run(w, &Window::OnImportDirectory);
  ASSERT_FALSE(Watcher.Shown.empty());
  EXPECT_EQ(Watcher.Shown.back().Caption, "Error");
  // The file is read before the question is asked, so the error is the sole window. The selection
  // on the root shows that the tree was rebuilt after it.
  EXPECT_EQ(Watcher.Shown.size(), 1u);
  EXPECT_EQ(w.Tree->SelectedItem, w.TreeRoot);

  // A library that cannot be written: the new folder is dropped again.
  {
    FailingWrites failing;
    Run(w, &Window::OnAddDirectory);
  }
  EXPECT_EQ(Watcher.Shown.back().Caption, "Error");
  EXPECT_EQ(w.TreeRoot->GetChildCount(), 1);
  EXPECT_EQ(Manager.Library.GetSubItemCountRecursive(ZStringT<60>("Directory")), 1);
  // An export that cannot be written shows its error and changes nothing.
  const std::string before = FileBytes();
  ChooseFile("x");
  {
    FailingWrites failing;
    Run(w, &Window::OnExportDirectory);
  }
  EXPECT_EQ(Watcher.Shown.back().Caption, "Error");
  EXPECT_EQ(FileBytes(), before);
}

// Every editing handler, named and unnamed, with and without a selected
// row, its dialog confirmed or cancelled.
TEST_F(PresetWindowOperations, PresetEditingFollowsModeSelectionAndAnswer) {
  using Handler = void (Window::*)(ZOnNotifyParams&);
  const std::pair<const char*, Handler> handlers[] = {{"add", &Window::OnAdd},
                                                      {"rename", &Window::OnRename},
                                                      {"edit", &Window::OnEditInfo},
                                                      {"replace", &Window::OnReplace},
                                                      {"delete", &Window::OnDelete}};
  // Forty runs: five commands, each named or unnamed, with or without a row, confirmed or
  // cancelled. The label tells which one failed.
  for (const auto& [what, handler] : handlers)
    for (bool named : {true, false})
      for (bool selected : {true, false})
        for (bool confirm : {true, false}) {
          const std::string label = std::string(what) + (named ? " named" : " unnamed") +
                                    (selected ? " selected" : " none") + (confirm ? " ok" : " cancel");
          Library(named ? "<preset name=\"Warm\" info=\"old\" Favourite=\"1\" Level=\"old\" Extra=\"1\"/>"
                          "<preset name=\"Cold\"/>"
                        : "<preset Level=\"old\" Favourite=\"1\" Extra=\"1\"/><preset Level=\"x\"/>");
          // Unnamed presets are listed by their content.
          Object.NeedData = !named;
          Window& w = Open();
          ASSERT_EQ(bool(w.NamedMode), named) << label;
          if (selected)
            w.List->SetSelected(0, 0);
          else
            w.List->Current = w.List->Anchor = -1;
          // Reset so that a command that closes the window shows: add and replace leave
          // ZModalCancel, while rename and delete leave ZModalNone.
          w.ModalValue = ZModalNone;
          const std::string before = FileBytes();
          Watcher.Shown.clear();
          // Edit empties the text and rename types "Hot"; the other commands get their dialog
          // answered without typing.
          Answers = {{confirm ? 0 : 1, std::string(what) == "edit" ? std::optional<std::string>("") :
                                       std::string(what) == "rename" ? std::optional<std::string>("Hot")
                                                                     : std::nullopt}};
          Run(w, handler);
          const std::string kind = what;
          // Add works without a selected row; the other four then show no dialog and leave the
          // file alone.
          const bool acts = kind == "add" || selected;
          EXPECT_EQ(Watcher.Shown.size(), acts ? 1u : 0u) << label;
          if (!acts) {
            EXPECT_EQ(FileBytes(), before) << label;
            continue;
          }
          if (!confirm) {
            EXPECT_EQ(FileBytes(), before) << label;
            EXPECT_EQ(w.ModalValue, ZModalNone) << label;
            EXPECT_EQ(Manager.Library.GetSubItemCountRecursive(ZStringT<60>("preset")), 2) << label;
            continue;
          }
          ZXmlItem saved = Saved();
          ZXmlItem& first = *saved.GetChildren().GetFirst();
          const std::string question = Watcher.Shown[0].Text;
          if (kind == "add") {
            // The name proposed is the selected preset's, or else "Preset" and the count plus one:
            // two presets give "Preset 3". In unnamed mode a selected row makes no difference.
            EXPECT_EQ(question, named && selected ? "Warm" : "Preset 3") << label;
            ASSERT_EQ(saved.GetChildren().GetCount(), 3) << label;
            EXPECT_EQ(Setting(*saved.GetChildren().GetLast(), "Level"), "new") << label;
            EXPECT_EQ(w.ModalValue, ZModalCancel) << label;
            EXPECT_EQ(Narrow(Manager.State->CurrentPresetName), question) << label;
            EXPECT_EQ(saved.GetFlags() & 1, 0) << label;
          } else if (kind == "rename") {
            EXPECT_EQ(Watcher.Shown[0].Caption, "Rename preset") << label;
            EXPECT_EQ(Attribute(first, "name"), "Hot") << label;
            // The information field left as it was keeps the text.
            EXPECT_EQ(Attribute(first, "info"), named ? "old" : "(absent)") << label;
            EXPECT_EQ(w.ModalValue, ZModalNone) << label;
          } else if (kind == "edit") {
            EXPECT_EQ(Watcher.Shown[0].Caption, "Edit preset information") << label;
            // Clearing the text stores an empty attribute and does not remove it, also on a preset
            // that had none.
            EXPECT_EQ(Attribute(first, "info"), "") << label;
          } else if (kind == "replace") {
            EXPECT_EQ(question, named ? "Are you sure you want to replace the selected preset Warm ?"
                                      : "Are you sure you want to replace the selected preset?")
                << label;
            EXPECT_EQ(Setting(first, "Level"), "new") << label;
            // Replacing swaps the settings and does not merge them: Extra, which the new settings
            // lack, is gone. Favourite, name and info belong to the library entry and are carried
            // over.
            EXPECT_EQ(Setting(first, "Extra"), "(absent)") << label;
            EXPECT_EQ(Attribute(first, "Favourite"), "1") << label;
            EXPECT_EQ(Attribute(first, "name"), named ? "Warm" : "(absent)") << label;
            EXPECT_EQ(Attribute(first, "info"), named ? "old" : "(absent)") << label;
            EXPECT_EQ(w.ModalValue, ZModalCancel) << label;
            EXPECT_EQ(Object.Saves.back(), "#2 silent") << label;
          } else {
            EXPECT_EQ(question, named ? "Are you sure you want to delete the selected preset Warm ?"
                                      : "Are you sure you want to delete the selected preset?")
                << label;
            EXPECT_EQ(saved.GetChildren().GetCount(), 1) << label;
            // The second preset has moved up to first place: Cold has no Level, the unnamed one
            // has "x".
            EXPECT_EQ(Setting(first, "Level"), named ? "(absent)" : "x") << label;
            EXPECT_EQ(w.List->GetCount(), 1) << label;
            EXPECT_EQ(w.ModalValue, ZModalNone) << label;
          }
        }
}

TEST_F(PresetWindowOperations, ANameWithTagsIsAskedAboutWithoutThem) {
  Library("<preset name=\"&lt;b&gt;Warm&lt;/b&gt;\"/>");
  Window& w = Open();
  w.List->SetSelected(0, 0);
  Answers = {{1, std::nullopt}};
  Run(w, &Window::OnDelete);
  ASSERT_EQ(Watcher.Shown.size(), 1u);
  EXPECT_EQ(Watcher.Shown[0].Text, "Are you sure you want to delete the selected preset Warm ?");
  EXPECT_EQ(Saved().GetChildren().GetCount(), 1);
}

// An owner that fails while replacing leaves the stored preset as it was
// and the window open; one that throws on Add leaves no new preset.
TEST_F(PresetWindowOperations, AFailingOwnerLosesNoPreset) {
  Library("<preset name=\"Warm\" Level=\"old\"/>");
  Window& w = Open();
  w.List->SetSelected(0, 0);
  w.ModalValue = ZModalNone;
  const std::string before = FileBytes();
  // With SaveFails the owner returns false without a dialog. The file, the document and the row
  // must all still have the old preset.
  Object.SaveFails = true;
  Run(w, &Window::OnReplace);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(w.ModalValue, ZModalNone);
  EXPECT_EQ(Watcher.Shown.back().Caption, "Error");
  EXPECT_EQ(Setting(*Manager.Library.GetChildren().GetFirst(), "Level"), "old");
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"Warm"}));

  // Now the owner throws. Its message is shown, and the item made for the new preset must not
  // remain in the library.
  Object.SaveFails = false;
  Object.SaveThrows = true;
  Run(w, &Window::OnAdd);
  EXPECT_EQ(Watcher.Shown.back().Text, "Cannot save.");
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(Manager.Library.GetChildren().GetCount(), 1);
  EXPECT_EQ(w.ModalValue, ZModalNone);
}

// --- Backup and restore over the test's own user data folder.

class PresetWindowBackups : public PresetWindowOperations {
protected:
  ZTempFolder Home;
  // Optional, so that the environment changes in SetUp before the base fixture starts and is put
  // back at a chosen point in TearDown.
  std::optional<ZScopedEnvironment> Environment;
  std::string Data;
  void SetUp() override {
    Environment.emplace();
    // The variable is set before the cached system paths are dropped, and both before the base
    // fixture starts; otherwise the window could read and write the user's real data folder.
    Environment->Set("XDG_DATA_HOME", Home.Path);
    ZFile::SystemPath::ResetForTesting();
    Data = Narrow(ZFile::SystemPath::Get(ZFile::SystemPath::UserData));
    PresetWindowOperations::SetUp();
  }
  void TearDown() override {
    PresetWindowOperations::TearDown();
    // In reverse: the window goes first, while its folder is still the user data folder, then the
    // old environment returns and the cached paths are dropped once more.
    Environment.reset();
    ZFile::SystemPath::ResetForTesting();
  }
  void Put(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(Data + "/" + relative).parent_path());
    ZTempFolder::Put(Data + "/" + relative, bytes);
  }
  // "(none)" stands for a file that cannot be opened, as opposed to an empty one.
  std::string Get(const std::string& relative) {
    std::ifstream in(Data + "/" + relative, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(none)";
  }
  // A backup compiled by hand: entries stored under the given paths with
  // the given bytes.
  void Craft(const std::string& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    // Builds the file without the window's own backup command, so a test chooses the entry paths
    // freely. "path" is the name inside the backup and "srcpath" the file its bytes are read from,
    // here src0, src1 and so on.
    ZXmlItem definition(ZStringT<60>("PresetBackup"));
    int n = 0;
    for (const auto& [path, bytes] : entries) {
      const std::string source = Files / ("src" + std::to_string(n++));
      ZTempFolder::Put(source, bytes);
      auto* item = new ZXmlItem(ZStringT<60>("file"));
      definition.AddChild(item);
      item->SetAttribute(ZStringAndHashT<24>("path"), ZVariant(ZStringT<60>(path.c_str())));
      item->SetAttribute(ZStringAndHashT<24>("srcpath"), ZVariant(ZStringT<60>(source.c_str())));
    }
    ZFileStream out(ZStringT<60>((Files / file).c_str()),
                    ZSet<unsigned char>(ZFileStream::ModeWrite | ZFileStream::ModeCreate));
    ZLargeResourceLibrary::ZItemResolver resolver;
    ZLargeResourceLibrary::Compile(ZStringT<60>(), definition, out, resolver, 3);
  }
  void Restore(Window& w, const std::string& file, int answer = 0) {
    ChooseFile(file);
    Answers = {{answer, std::nullopt}};
    Run(w, &Window::OnBackupRestore);
  }
};

TEST_F(PresetWindowBackups, ABackupRestoresByteForByteAndMergesOverExistingLibraries) {
  Library(Presets({"w"}));
  const std::string a = "<x><preset name=\"a\" Level=\"1\"/></x>", b = "<x><preset name=\"b\"/></x>";
  Put("a.presets", a);
  Put("Sub/b.presets", b);
  Put("other.txt", "not a library");
  // The bytes are kept because the folder is emptied below and the file has to come back the same.
  // other.txt is not counted among the three files.
  const std::string own = Get("WindowTest.presets");
  Window& w = Open();
  ChooseFile("all");
  Run(w, &Window::OnBackup);
  ASSERT_FALSE(Watcher.Shown.empty());
  EXPECT_EQ(Watcher.Shown.back().Caption, "Backup");
  EXPECT_EQ(Watcher.Shown.back().Text,
            "Backup has been successful, processed 3 preset files:\n\na.presets, Sub/b.presets, WindowTest.presets");

  // Into an empty folder: every file as it was.
  std::filesystem::remove_all(Data);
  std::filesystem::create_directories(Data);
  Restore(w, "all.presetbackup");
  EXPECT_EQ(Watcher.Shown.back().Caption, "Restore from backup");
  EXPECT_EQ(Watcher.Shown.back().Text,
            "Restore has been successful, processed 3 preset files:\n\na.presets, Sub/b.presets, WindowTest.presets");
  EXPECT_EQ(Get("a.presets"), a);
  EXPECT_EQ(Get("Sub/b.presets"), b);
  EXPECT_EQ(Get("WindowTest.presets"), own);
  EXPECT_EQ(Rows(w), (std::vector<std::string>{"w"}));

  // Over existing libraries: merged, written as text, the old file kept.
  const std::string old = "<x><preset name=\"a\" Level=\"0\"/><preset name=\"only\"/></x>";
  // The backup's "a" has Level 1 and the file's has 0. Merged, the backup's value wins and the
  // matched preset gets ExchangeIndex 0, while "only", which the backup lacks, stays as it was.
  // The earlier file is kept under PRESETBACKUP with its sub-folder path.
  Put("a.presets", old);
  Restore(w, "all.presetbackup");
  EXPECT_EQ(Watcher.Shown.back().Text,
            "Restore has been successful, processed 3 preset files:\n\na.presets, Sub/b.presets, WindowTest.presets");
  EXPECT_EQ(Get("PRESETBACKUP/a.presets"), old);
  EXPECT_EQ(Get("PRESETBACKUP/Sub/b.presets"), b);
  ZXmlItem merged;
  merged.Load(ZStringT<60>((Data + "/a.presets").c_str()));
  EXPECT_EQ(Get("a.presets")[0], '<');
  std::vector<std::string> names;
  for (ZXmlItem* p = merged.GetChildren().GetFirst(); p; p = p->GetNext())
    names.push_back(Attribute(*p, "name") + "=" + Attribute(*p, "Level") + "/" + Attribute(*p, "ExchangeIndex"));
  EXPECT_EQ(names, (std::vector<std::string>{"a=1/0", "only=(absent)/(absent)"}));

  // No to the question: nothing written.
  Put("a.presets", old);
  const size_t shown = Watcher.Shown.size();
  Restore(w, "all.presetbackup", 1);
  EXPECT_EQ(Watcher.Shown.size(), shown + 1);
  EXPECT_EQ(Get("a.presets"), old);
}

TEST_F(PresetWindowBackups, OlderNamesUnnamedPresetsAndCorruptBackups) {
  Library(Presets({"w"}));
  Window& w = Open();
  const std::string named = "<x><preset name=\"n\"/></x>";
  // The entry "zenvpresets.xml" is written under the name zenv.presets, while "presets.xml" keeps
  // its name. c.presets meets an existing file whose preset has no name.
  Craft("old.presetbackup", {{"zenvpresets.xml", named}, {"presets.xml", named}, {"c.presets", named}});
  Put("c.presets", "<x><preset><s/></preset></x>");
  Restore(w, "old.presetbackup");
  EXPECT_EQ(Watcher.Shown.back().Text,
            "Restore has been successful, processed 3 preset files:\n\nzenv.presets, presets.xml, c.presets");
  EXPECT_EQ(Get("zenv.presets"), named);
  EXPECT_EQ(Get("presets.xml"), named);
  EXPECT_EQ(Get("zenvpresets.xml"), "(none)");
  // The merge cannot match unnamed presets: the backup's file replaces it.
  EXPECT_EQ(Get("c.presets"), named);
  EXPECT_EQ(Get("PRESETBACKUP/c.presets"), "<x><preset><s/></preset></x>");

  // A damaged backup writes nothing.
  std::string bytes;
  {
    std::ifstream in(Files / "old.presetbackup", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Flipping bits with a nonzero mask changes the byte for certain, whatever it was.
  bytes[bytes.size() - 28] = char(bytes[bytes.size() - 28] ^ 0x55);
  ZTempFolder::Put(Files / "bad.presetbackup", bytes);
  // Removed, because the earlier restore had written it; its absence afterwards shows that the
  // damaged backup did not write it.
  std::filesystem::remove(Data + "/zenv.presets");
  Restore(w, "bad.presetbackup");
  EXPECT_EQ(Watcher.Shown.back().Caption, "Error");
  EXPECT_EQ(Watcher.Shown.back().Text, "Resource library file is corrupt.");
  EXPECT_EQ(Get("zenv.presets"), "(none)");
}

// Entries that would leave the data folder or replace other files are not
// written; they are named as errors.
TEST_F(PresetWindowBackups, EntriesOutsideTheLibrariesAreRefused) {
  Library(Presets({"w"}));
  Window& w = Open();
  const std::string named = "<x><preset name=\"n\"/></x>";
  const std::string outside = Home.Path + "/abs.presets";
  // Refused are a step up with either slash, an absolute path, a "." component and a name that is
  // no preset library. ok.presets comes last and is still written, so a refused entry does not
  // stop the rest.
  Craft("evil.presetbackup", {{"../evil.presets", named},
                              {"..\\evil.presets", named},
                              {outside, named},
                              {"Sub/./x.presets", named},
                              {"global.settings", "settings"},
                              {"ok.presets", named}});
  Restore(w, "evil.presetbackup");
  // The refused paths are listed as they stand in the backup, in its order, and the count covers
  // the written file alone.
  EXPECT_EQ(Watcher.Shown.back().Text, "There have been errors:\n\n../evil.presets\n..\\evil.presets\n" + outside +
                                           "\nSub/./x.presets\nglobal.settings\n\nProcessed 1 preset files:\n\nok.presets");
  EXPECT_EQ(Get("ok.presets"), named);
  EXPECT_FALSE(std::filesystem::exists(Home.Path + "/evil.presets"));
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(Data + "/global.settings"));
}

// A backup that cannot be completed leaves the earlier one of that name.
TEST_F(PresetWindowBackups, AFailedBackupKeepsTheEarlierOne) {
  Library(Presets({"w"}));
  Put("a.presets", std::string(4096, ' ') + "<x/>");
  Window& w = Open();
  // The typed name "all" gets the extension, so the backup is aimed at this very file.
  ZTempFolder::Put(Files / "all.presetbackup", "earlier backup");
  ChooseFile("all");
  Answers = {{0, std::nullopt}, {0, std::nullopt}};
  {
    FailingWrites failing;
    Run(w, &Window::OnBackup);
  }
  EXPECT_EQ(Watcher.Shown.back().Caption, "Error");
  std::ifstream in(Files / "all.presetbackup", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier backup");
  // One entry means the failed attempt left no partial file beside the earlier backup.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Files.Path)) ++entries;
  EXPECT_EQ(entries, 1);
}

// --- Exchange: no server, only the tree rebuilt from the document.

TEST_F(PresetWindowOperations, ExchangeCommandsOnlyRebuildTheTree) {
  Library(Folder("A", Presets({"a"})) + Presets({"r"}));
  Window& w = Open();
  const std::string before = FileBytes();
  // A folder only in the document shows once the tree is rebuilt.
  auto* added = new ZXmlItem(ZStringT<60>("Directory"));
  Manager.Library.AddChild(added);
  added->SetAttribute(ZStringAndHashT<24>("Name"), ZVariant(ZStringT<60>("Fresh")));
  // Without a current row the command does nothing, so the tree still lacks the folder.
  w.List->Current = -1;
  Run(w, &Window::OnOnlinePresetExchange);
  EXPECT_EQ(Child(w.TreeRoot, "Fresh"), nullptr);
  w.List->SetSelected(0, 0);
  Run(w, &Window::OnOnlinePresetExchange);
  EXPECT_NE(Child(w.TreeRoot, "Fresh"), nullptr);
  // Taken out of the document again, so that the second command shows its own rebuild by the
  // folder's disappearance.
  added->Delete();
  Run(w, &Window::OnOnlinePresetExchangeDownload);
  EXPECT_EQ(Child(w.TreeRoot, "Fresh"), nullptr);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(Manager.Library.GetSubItemCountRecursive(ZStringT<60>("preset")), 2);
  EXPECT_TRUE(Watcher.Shown.empty());
}

}  // namespace
}  // namespace ZPresetWindowTests
