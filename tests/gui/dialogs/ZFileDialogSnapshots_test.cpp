// The file dialog in save mode and the directory dialog, run modally with
// the default skin and painted while they run, against committed pictures;
// and the directory dialog's content with and without its buttons and its
// remembered root and folder.
//
// To regenerate after an intended change:
//   VANDRELL_UPDATE_SNAPSHOTS=1 zgui_tests --gtest_filter='FileDialogSnapshots.*'
// and look at tests/data/fixtures/skin/dialogs/filedialogs.png first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/dialogs/ZDirectoryTreeControl.h"
#include "gui/dialogs/ZDirectoryTreeFolders.h"
#include "gui/dialogs/ZFileDialog.h"
#include "gui/dialogs/ZFileSelector.h"
#include "support/ZSkinnedStyleTest.h"
#include "support/ZSnapshotTest.h"

namespace ZFileDialogSnapshotsTests {
namespace {

using V = ZVector2DT<int>;
using S = ZStringT<60>;

// Used both behind the painted windows and between the pictures of the strip, so that the two
// blend.
const ZColor Backdrop(40, 40, 40, 255);

// Builds a small folder tree on disk for each test, so that the dialogs list known names whatever
// the machine holds.
class FileDialogSnapshots : public ZSkinnedStyleTest {
protected:
  ZTempFolder Temp;
  void SetUp() override {
    ZSkinnedStyleTest::SetUp();
    UseDefaultSkin();
    Frame.Create(V(1400, 900));
    for (const char* path : {"Audio/Drums", "Audio/Keys", "Projects"}) ZMakeFolders(Temp.Path, path);
    // The names exercise the list: "loop 9" comes before "loop 10" in natural order but after it
    // in plain text order, and notes.txt does not belong to the first file type, wav and aif.
    for (const char* name : {"Audio/kick.wav", "Audio/snare.wav", "Audio/loop 9.wav", "Audio/loop 10.wav",
                             "Audio/notes.txt"})
      ZTempFolder::Put(Temp / name, "x");
  }
  void TearDown() override {
    // The hook may hold references to locals of the test that has just returned, so it is dropped
    // before the base class tears down.
    System->ModalTurn = nullptr;
    ZSkinnedStyleTest::TearDown();
  }
  S Root() const { return S(Temp.Path.c_str()); }
};

TEST_F(FileDialogSnapshots, TheSaveAndDirectoryDialogsMatchTheirPicture) {
  ZFileFilter types;
  types.Add(S("Samples"), S("wav;aif"));
  types.Add(S("Text files"), S("txt"));
  types.Add(S("All files"), S());
  std::vector<ZBitmap> pictures;
  // Runs inside DoModal, takes one picture per turn and ends the run at once. Cancel matters for
  // the save dialog: snare.wav exists, so Ok would first ask about rewriting it.
  System->ModalTurn = [&](ZControl& w) {
    pictures.push_back(PaintWindowCut(w, Backdrop));
    ExpectReadableTexts("file dialog", OutsideEnabledValues(w));
    w.EndModal(ZModalCancel);
  };
  {
    ZFileDialog dialog(*Window, S("Snapshot"), 1, S("Save sample"), types, Root(), ZSet<short>(62));
    // The 1 forces the folder, and the file name below, so a state stored by an earlier run cannot
    // replace them and change the picture.
    dialog.SetSubPath(S("Audio"), 1);
    dialog.SetFileName(S("snare.wav"), 1);
    EXPECT_EQ(dialog.DoModal(), ZModalCancel);
    dialog.DestroySystemWindow();
  }
  {
    ZDirectoryDialog dialog(*Window, S("Snapshot"), S("Choose folder"), Root(), 1);
    dialog.Tree->SetSelectedSubPath(S("Audio/Keys"), 0);
    EXPECT_EQ(dialog.DoModal(), ZModalCancel);
    dialog.DestroySystemWindow();
  }
  // One turn for each dialog is expected; the pictures are matched to the names "save" and
  // "directory" by their order.
  ASSERT_EQ(pictures.size(), 2u);
  ZBitmap strip = PictureStrip(pictures, Backdrop);
  ZExpectSnapshot(strip,
                  std::filesystem::path(VANDRELL_TESTS_DIR) / "data/fixtures/skin/dialogs/filedialogs.png",
                  {"save", "directory"}, 2);
}

TEST_F(FileDialogSnapshots, TheDirectoryDialogBuildsTreePanelAndOptionalButtons) {
  for (char buttons : {char(0), char(1)}) {
    ZDirectoryDialog dialog(*Window, S("Pick"), S("Choose"), Root(), buttons);
    EXPECT_EQ(Narrow(dialog.ID), "Directory_Pick");
    EXPECT_EQ(Narrow(dialog.Caption), "Choose");
    EXPECT_EQ(dialog.OwnerWindow, Window.get());
    ASSERT_NE(dialog.Tree, nullptr);
    EXPECT_EQ(Narrow(dialog.Tree->ID), "tree");
    EXPECT_EQ(dialog.ClientLayoutControl, dialog.Tree);
    EXPECT_EQ(dialog.Tree->MinClientSize, V(300, 300));
    EXPECT_TRUE(dialog.Tree->Root->HasOption(ZDirectoryTreeDynamic::IconsAndSettingsOption));
    ASSERT_NE(dialog.CustomPanel, nullptr);
    EXPECT_EQ(Narrow(dialog.CustomPanel->ID), "custom");
    // Counts the direct children that are buttons and end a modal run: Ok and Cancel make 2, or 0
    // when the dialog is made without buttons.
    int modalButtons = 0;
    for (int i = 0; i < dialog.Children.GetCount(); ++i)
      if (auto* b = dynamic_cast<ZButton*>(dialog.Children[i]); b && b->ClickModalValue != ZModalNone) ++modalButtons;
    EXPECT_EQ(modalButtons, buttons ? 2 : 0);
    EXPECT_TRUE(dialog.SaveSubControlState);
    // The chosen folder: the root until one is selected.
    EXPECT_EQ(Narrow(dialog.GetPath()), Temp.Path);
    dialog.DestroySystemWindow();
  }
}

TEST_F(FileDialogSnapshots, TheDirectoryDialogRemembersRootAndFolder) {
  ZXmlItem state(S("ControlState"));
  {
    // Starts at "/" so that the root stored below can only come from SetRootPath, not from the
    // constructor.
    ZDirectoryDialog dialog(*Window, S("Pick"), S("Choose"), S("/"), 1);
    dialog.Tree->SetRootPath(Root(), 0, 0);
    dialog.Tree->SetSelectedSubPath(S("Audio/Drums"), 0);
    EXPECT_TRUE(dialog.SaveState(state));
    dialog.DestroySystemWindow();
  }
  // HasAttribute also makes the attribute it finds the current one, which GetAttribute() without a
  // name then reads. Keep each pair together and in this order.
  ASSERT_TRUE(state.HasAttribute("Root"));
  EXPECT_EQ(Narrow(state.GetAttribute().GetString()), Temp.Path);
  ASSERT_TRUE(state.HasAttribute("Path"));
  // Stored as a full path, not relative to the root.
  EXPECT_EQ(Narrow(state.GetAttribute().GetString()), Temp / "Audio/Drums");
  ZDirectoryDialog dialog(*Window, S("Pick"), S("Choose"), S("/"), 1);
  dialog.LoadState(state);
  EXPECT_EQ(Narrow(dialog.Tree->GetRootPath()), Temp.Path);
  EXPECT_EQ(Narrow(dialog.GetPath()), Temp / "Audio/Drums");
  // Applied once: a second load leaves the tree alone.
  EXPECT_FALSE(dialog.Tree->EnableSaveState);
  // Picks a folder other than the stored one: were the state applied again, GetPath would return
  // to Audio/Drums.
  dialog.Tree->SetSelectedSubPath(S("Projects"), 0);
  dialog.LoadState(state);
  EXPECT_EQ(Narrow(dialog.GetPath()), Temp / "Projects");
  dialog.DestroySystemWindow();
}

}  // namespace
}  // namespace ZFileDialogSnapshotsTests
