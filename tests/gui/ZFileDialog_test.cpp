// The file dialog object: its window identifier, owner window, content by
// mode, and its destruction.
#include "gui/ZFileDialog.h"

#include <gtest/gtest.h>

#include "gui/ZEdit.h"
#include "gui/ZFileSelector.h"
#include "gui/ZMenu.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStringTest.h"

namespace ZFileDialogObjectTests {
namespace {

class FileDialogs : public ::testing::Test {
protected:
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFileFilter Filter;
  ZControl& Root() { return Module.GetRootControl(); }
  void SetUp() override { Filter.Add(ZStringT<60>("Samples"), ZStringT<60>("wav;aif")); }
};

TEST_F(FileDialogs, TheIdentifierNamesTheWindowAndItsStateFile) {
  struct Case {
    const char16_t* ID;
    const char16_t* Window;
  } cases[] = {{u"Sample", u"File_Sample"}, {u"", u"File_"}, {u"a/b", u"File_a_b"}};
  for (const Case& c : cases) {
    ZFileDialog dialog(Root(), ZStringT<60>(c.ID), 0, ZStringT<60>("Open"), Filter, ZStringT<60>("/tmp"), {});
    EXPECT_EQ(U16(dialog.ID), c.Window);
    EXPECT_TRUE(dialog.IsTopLevel());
    EXPECT_TRUE(dialog.HasSystemWindow);
    EXPECT_FALSE(dialog.Visible && System.IsVisible(dialog));
    EXPECT_NE(U16(dialog.GetStateFileName()).find(std::u16string(u"Window_") + c.Window + u".winstate"),
              std::u16string::npos);
    dialog.DestroySystemWindow();
  }
}

TEST_F(FileDialogs, ContentFollowsTheModeAndTheOwner) {
  ZControl owner(Root(), ZStringT<60>("Owner"));
  owner.MakeWindow(nullptr, ZStringT<60>("Owner"), 1, ZVector2DT<int>(), ZVector2DT<int>(100, 100), 0);
  auto* panel = new ZControl(owner, ZStringT<60>("Panel"));
  for (char save : {char(0), char(1)}) {
    ZFileDialog dialog(*panel, ZStringT<60>("Sample"), save, ZStringT<60>("Choose"), Filter,
                       ZStringT<60>("/tmp/x"), {});
    EXPECT_EQ(dialog.OwnerWindow, &owner);
    EXPECT_EQ(dialog.Filter, &Filter);
    EXPECT_EQ(dialog.FilterIndex, 0);
    EXPECT_EQ(dialog.DialogFlags, save ? 3 : 2);
    ASSERT_NE(dialog.PathEdit, nullptr);
    EXPECT_EQ(U16(dialog.PathEdit->ID), u"path");
    EXPECT_EQ(U16(dialog.PathEdit->GetText()), u"/tmp/x");
    ASSERT_NE(dialog.FileSelector, nullptr);
    EXPECT_EQ(U16(dialog.FileSelector->ID), u"fileselector");
    EXPECT_EQ(dialog.ClientLayoutControl, dialog.FileSelector);
    EXPECT_EQ(dialog.FileSelector->Filter, &Filter);
    EXPECT_EQ(dialog.FileNameEdit != nullptr, save != 0);
    if (dialog.FileNameEdit) {
      EXPECT_EQ(U16(dialog.FileNameEdit->ID), u"filename");
    }
    ASSERT_NE(dialog.CustomPanel, nullptr);
    EXPECT_EQ(U16(dialog.CustomPanel->ID), u"custom");
    EXPECT_EQ(dialog.FilterMenu, nullptr);
    dialog.DestroySystemWindow();
  }
  // Owned by the module's root control: no owner window.
  ZFileDialog top(Root(), ZStringT<60>("Top"), 0, ZStringT<60>("Open"), Filter, ZStringT<60>(), {});
  EXPECT_EQ(top.OwnerWindow, nullptr);
  top.DestroySystemWindow();
  owner.DestroySystemWindow();
}

TEST_F(FileDialogs, TheLastFilterMenuIsDeletedWithTheDialog) {
  struct CountedMenu : ZMenuT<ZList<ZMenuItem, 0>> {
    CountedMenu(ZControl& parent, int& deleted)
        : ZMenuT<ZList<ZMenuItem, 0>>(parent, ZStringT<60>("FilterMenu")), Deleted(deleted) {}
    ~CountedMenu() override { ++Deleted; }
    int& Deleted;
  };
  int deleted = 0;
  {
    ZFileDialog dialog(Root(), ZStringT<60>("Sample"), 0, ZStringT<60>("Open"), Filter, ZStringT<60>(), {});
    dialog.FilterMenu = new CountedMenu(dialog, deleted);
    dialog.DestroySystemWindow();
  }
  EXPECT_EQ(deleted, 1);
}

}  // namespace
}  // namespace ZFileDialogObjectTests
