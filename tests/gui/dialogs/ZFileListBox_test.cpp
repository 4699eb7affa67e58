// The file list: what a folder lists through each kind of filter and how
// the rows are named and ordered, icons only when asked for, the cursor's
// path, renaming (the single extension added back) and deleting through
// the real dialogs, the Delete key and the command buttons.
#include "gui/dialogs/ZFileListBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/controls/ZButton.h"
#include "gui/dialogs/ZDirectoryTreeFolders.h"
#include "support/ZDialogWatcher.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZTextControlPixelsTest.h"

namespace ZFileListBoxTests {
namespace {

using S = ZStringT<60>;
using R = ZRectT<int>;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

struct Heard : ZEventTarget {
  int Selections = 0;
  void Select(ZOnNotifyParams&) { ++Selections; }
};

class FileLists : public ZTextControlPixelsTest {
protected:
  ZTempFolder Temp;
  ZDialogWatcher Dialogs{System};
  Heard Events;
  ZFileListBox* List = nullptr;

  ZFileListBox* Make(char folders, char icons) {
    List = new ZFileListBox(Window, S("L"), folders, icons);
    List->OnSelect.Add(&Events, &Heard::Select);
    Place(List, R(0, 0, 119, 59));
    List->InitializeControl();
    return List;
  }
  void List_(const ZFileFilter* filter) {
    List->SetPath(S(Temp.Path.c_str()), filter);
    ZTestDrainUi();
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (int i = 0; i < List->GetCount(); ++i) out.push_back(Narrow(List->GetItem(i).ShowName));
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (int i = 0; i < List->GetCount(); ++i) out.push_back(Narrow(List->GetItem(i).FileName));
    return out;
  }
  void Cursor(const char* name) {
    const int index = List->GetItems().Search(S(name));
    ASSERT_GE(index, 0) << name;
    List->SetSelected(index, 0);
  }
  ZButton* Button(const char* id) {
    for (int i = 0; i < List->Children.GetCount(); ++i)
      if (Narrow(List->Children[i]->ID) == id) return dynamic_cast<ZButton*>(List->Children[i]);
    return nullptr;
  }
};

// --- Listing

TEST_F(FileLists, EachFilterListsAndNamesTheFilesInNaturalOrder) {
  for (const char* name : {".DS_Store", "Track 10.wav", "Track 9.wav", "b.WAV", "a.aif", "notes.txt"})
    ZTempFolder::Put(Temp / name, "x");
  ZMakeFolders(Temp.Path, "sub");
  struct Case {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Types;  // none: no filter
    std::vector<std::string> Shown;
    std::vector<std::string> Files;
  } cases[] = {
      {"no filter", {}, {".DS_Store", "a.aif", "b.WAV", "notes.txt", "Track 9.wav", "Track 10.wav"},
       {".DS_Store", "a.aif", "b.WAV", "notes.txt", "Track 9.wav", "Track 10.wav"}},
      {"one extension", {{"Waves", "wav"}}, {"b", "Track 9", "Track 10"}, {"b.WAV", "Track 9.wav", "Track 10.wav"}},
      {"two extensions", {{"Samples", "wav;aif"}}, {"a.aif", "b.WAV", "Track 9.wav", "Track 10.wav"},
       {"a.aif", "b.WAV", "Track 9.wav", "Track 10.wav"}},
      {"two types", {{"Waves", "wav"}, {"AIFF", "aif"}}, {"a.aif", "b.WAV", "Track 9.wav", "Track 10.wav"},
       {"a.aif", "b.WAV", "Track 9.wav", "Track 10.wav"}},
  };
  Make(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The list borrows the filter for this case only.
    ZFileFilter filter;
    for (const auto& [description, extensions] : c.Types) filter.Add(S(description), S(extensions));
    List_(c.Types.empty() ? nullptr : &filter);
    EXPECT_EQ(Shown(), c.Shown);
    EXPECT_EQ(Names(), c.Files);
    for (int i = 0; i < List->GetCount(); ++i) {
      EXPECT_EQ(List->GetItem(i).Icon, nullptr);
      EXPECT_FALSE(List->GetItem(i).Folder);
      EXPECT_EQ(Narrow(List->GenerateShowName(List->GetItem(i))), c.Shown[size_t(i)]);
    }
  }
  // A filter without types lists nothing and names as they are.
  ZFileFilter none;
  List_(&none);
  EXPECT_EQ(List->GetCount(), 0);
  // A folder that is gone lists nothing.
  List->SetPath(S((Temp / "missing").c_str()), nullptr);
  EXPECT_EQ(List->GetCount(), 0);
  EXPECT_EQ(List->Current, 0);
}

TEST_F(FileLists, FolderItemsFollowTheFilesAndHiddenFoldersAreLeftOut) {
  ZTempFolder::Put(Temp / "z.wav", "x");
  ZTempFolder::Put(Temp / ".hidden.wav", "x");
  ZMakeFolders(Temp.Path, "a folder");
  ZMakeFolders(Temp.Path, ".git");
  Make(1, 0);
  List_(nullptr);
  EXPECT_EQ(Shown(), (std::vector<std::string>{".hidden.wav", "z.wav", "a folder"}));
  ASSERT_EQ(List->GetCount(), 3);
  // Folders get their icon whatever the icons flag says; files only with it.
  EXPECT_TRUE(List->GetItem(2).Folder);
  EXPECT_NE(List->GetItem(2).Icon, nullptr);
  EXPECT_EQ(List->GetItem(1).Icon, nullptr);
  // A folder item at the cursor has no path.
  List->SetSelected(2, 0);
  EXPECT_EQ(Narrow(List->GetSelectedFilePath()), "");
  List->SetSelected(1, 0);
  EXPECT_EQ(Narrow(List->GetSelectedFilePath()), Temp / "z.wav");
}

TEST_F(FileLists, IconsAreLookedUpOnlyWhenAskedForAndRaiseTheRows) {
  ZTempFolder::Put(Temp / "a.wav", "x");
  ZTempFolder::Put(Temp / "b.txt", "x");
  EXPECT_EQ(ZFileListBox(Window, S("plain"), 0, 0).ItemHeight, 0);
  Make(0, 1);
  EXPECT_EQ(List->ItemHeight, 18);
  EXPECT_TRUE(List->Has(ZFileListBox::ComputeColumnCount));
  List_(nullptr);
  ASSERT_EQ(List->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    ZFileListBoxItem& item = List->GetItem(i);
    ASSERT_NE(item.Icon, nullptr);
    // The row: the name on one line beside the icon, centred vertically.
    const ZContent content = item.GetContent(List, ZListItemState::Set());
    EXPECT_EQ(Narrow(content.GetText()), Narrow(item.ShowName));
    EXPECT_EQ(content.GetData().Alignment, ZAlignment::Left);
    EXPECT_EQ(content.GetData().TextFlags, ZContentData::OneLine | ZContentData::DefaultTextFlags);
    EXPECT_NE(content.GetData().Flags & ZContentData::HasImage, 0);
  }
  // Without an icon a file row has no image; a folder row the folder icon.
  ZFileListBoxItem file, folder;
  file.ShowName = folder.ShowName = S("x");
  folder.Folder = true;
  EXPECT_EQ(file.GetContent(nullptr, ZListItemState::Set()).GetData().Flags & ZContentData::HasImage, 0);
  const ZContent folderRow = folder.GetContent(nullptr, ZListItemState::Set());
  EXPECT_EQ(folderRow.GetData().ImageKind, ZContentData::KindStdIcon);
  EXPECT_EQ(folderRow.GetData().Image.Icon, ZStdIcon::directory);
}

// Listing again fills the rows of the last listing anew: no state of the
// earlier rows stays, and a row whose own bitmap holds pixels is replaced.
TEST_F(FileLists, ListingAgainStartsEveryRowAfresh) {
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) ZTempFolder::Put(Temp / name, "x");
  ZMakeFolders(Temp.Path, "sub");
  Make(1, 0);
  List_(nullptr);
  ASSERT_EQ(List->GetCount(), 5);
  for (int i = 0; i < List->GetCount(); ++i) {
    ZFileListBoxItem& row = List->GetItem(i);
    row.Check = 1;
    row.Selected = row.Open = 1;
    row.Enabled = row.HasCheckBox = 0;
  }
  List->GetItem(0).OwnBitmap.Create(ZVector2DT<int>(2, 2));
  std::filesystem::remove(Temp / "b.wav");
  ZTempFolder::Put(Temp / "e.wav", "x");
  List_(nullptr);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a.wav", "c.wav", "d.wav", "e.wav", "sub"}));
  for (int i = 0; i < List->GetCount(); ++i) {
    const ZFileListBoxItem& row = List->GetItem(i);
    EXPECT_EQ(row.Check + row.Selected + row.Open, 0) << i;
    EXPECT_EQ(row.Enabled + row.HasCheckBox, 2) << i;
    EXPECT_EQ(row.OwnBitmap.GetWidth(), 0) << i;
    EXPECT_EQ(row.Folder, i == 4) << i;
    EXPECT_EQ(row.Icon != nullptr, i == 4) << i;
  }
  // Fewer entries: the rows left over go.
  ZFileFilter one;
  one.Add(S("Waves"), S("wav"));
  std::filesystem::remove(Temp / "a.wav");
  List_(&one);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"c", "d", "e", "sub"}));
}

// The layout takes each row's size from one measure of its content; a row
// changed since the last layout is measured anew.
TEST_F(FileLists, TheLayoutMeasuresEachRowOnceAndChangedRowsAnew) {
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) ZTempFolder::Put(Temp / name, "x");
  // The folder row's icon stays out of the file rows measured after it.
  ZMakeFolders(Temp.Path, "f");
  Make(1, 0);
  const auto expectMeasuredLayout = [&] {
    const int width = List->ClientRect.right - List->ClientRect.left + 1;
    ZStyle* style = List->GetWindowStyle();
    int height = style ? style->ConvertStandardY(style->GetMetrics(ZStyleMetrics::DefaultListBoxItemHeight)) : 0;
    int widest = 0;
    List->Measure([&](ZDrawer& drawer) {
      for (int i = 0; i < List->GetCount(); ++i) {
        ZFileListBoxItem& row = List->GetItem(i);
        height = std::max(height, ZListBoxItemHeight(row, *List, drawer, width, false));
        int w = 0, h = 0;
        row.GetContent(List, ZListItemState::Set()).GetSize(drawer, w, h);
        widest = std::max(widest, w);
      }
    });
    EXPECT_EQ(List->RowHeight, std::max(height, 1));
    EXPECT_EQ(List->ColumnCount, std::clamp(width / (widest + 20), 1, List->GetCount()));
    return List->ColumnCount;
  };
  List_(nullptr);
  ASSERT_GT(List->GetItem(0).Measured.Size.x, 0);
  const int narrow = expectMeasuredLayout();
  EXPECT_GT(narrow, 1);
  List->GetItem(1).ShowName = S("a much longer name than the list is wide");
  List->Actualise();
  EXPECT_EQ(expectMeasuredLayout(), 1);
  // A size measured outside a layout (the minimal size) is not taken by
  // the next one: the row may have changed in between.
  int x = 0, y = 0;
  List->GetMinimalClientAreaSize(x, y);
  List->GetItem(1).ShowName = S("b");
  List->Actualise();
  EXPECT_EQ(expectMeasuredLayout(), narrow);
}

TEST_F(FileLists, TheCursorPathIsEmptyWithoutItems) {
  Make(0, 0);
  EXPECT_EQ(Narrow(List->GetSelectedFilePath()), "");
  List_(nullptr);
  EXPECT_EQ(Narrow(List->GetSelectedFilePath()), "");
  ZTempFolder::Put(Temp / "one.wav", "x");
  List_(nullptr);
  EXPECT_EQ(Narrow(List->GetSelectedFilePath()), Temp / "one.wav");
}

// --- Renaming

TEST_F(FileLists, RenamingAddsTheSingleExtensionBackAndKeepsTheRowCurrent) {
  for (const char* name : {"a.wav", "b.wav", "m.wav"}) ZTempFolder::Put(Temp / name, "x");
  ZFileFilter wave(S("wav"));
  Make(0, 0);
  List->CreateButtons(nullptr, 0);
  List_(&wave);
  ASSERT_EQ(Shown(), (std::vector<std::string>{"a", "b", "m"}));
  Cursor("a.wav");
  struct Step {
    const char* Typed;
    const char* File;  // the name on the disk afterwards
    std::vector<std::string> Shown;
    int Cursor;
  } steps[] = {{" z ", "z.wav", {"b", "m", "z"}, 2},
               {"c.wav", "c.wav.wav", {"b", "c.wav", "m"}, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Typed);
    const std::string before = Narrow(List->GetItem(List->Current).ShowName);
    Dialogs.Shown.clear();
    Dialogs.Typed = s.Typed;
    Events = Heard();
    ASSERT_NE(Button("rename"), nullptr);
    Button("rename")->Click(ZVector2DT<int>(1, 1));
    ZTestDrainUi();
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_EQ(Dialogs.Shown[0].Caption, "Rename file \"" + before + "\" to");
    EXPECT_EQ(Dialogs.Shown[0].Text, before);
    EXPECT_TRUE(Exists(Temp / s.File));
    EXPECT_EQ(Shown(), s.Shown);
    EXPECT_EQ(List->Current, s.Cursor);
    EXPECT_EQ(Events.Selections, 0);
  }
  // Several extensions: the name as typed.
  ZFileFilter two(S("wav;aif"));
  List_(&two);
  Cursor("b.wav");
  Dialogs.Typed = "b.aif";
  ZOnClickParams click;
  List->OnFileRename(click);
  ZTestDrainUi();
  EXPECT_TRUE(Exists(Temp / "b.aif"));
  EXPECT_EQ(Narrow(List->GetItem(List->Current).FileName), "b.aif");
}

TEST_F(FileLists, AFailedOrCancelledRenameChangesNothing) {
  for (const char* name : {"a.wav", "b.wav"}) ZTempFolder::Put(Temp / name, "x");
  ZFileFilter wave(S("wav"));
  Make(0, 0);
  List_(&wave);
  ZOnClickParams click;
  // Onto an existing file: the error.
  Dialogs.Typed = "b";
  List->OnFileRename(click);
  ZTestDrainUi();
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[1].Caption, "Error");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(Exists(Temp / "a.wav"));
  // Cancelled.
  Dialogs.Shown.clear();
  Dialogs.Answer = 1;
  Dialogs.Typed = "c";
  List->OnFileRename(click);
  ZTestDrainUi();
  EXPECT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_FALSE(Exists(Temp / "c.wav"));
  // A folder item has no path: renaming it shows the error.
  ZMakeFolders(Temp.Path, "dir");
  Make(1, 0);
  List_(&wave);
  Cursor("dir");
  Dialogs.Shown.clear();
  Dialogs.Answer = 0;
  Dialogs.Typed = "other";
  List->OnFileRename(click);
  ZTestDrainUi();
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[0].Caption, "Rename file \"dir\" to");
  EXPECT_EQ(Dialogs.Shown[1].Caption, "Error");
  EXPECT_TRUE(std::filesystem::is_directory(Temp / "dir"));
}

// --- Deleting

TEST_F(FileLists, DeletingAsksAndTheLastDeleteLeavesAnEmptyList) {
  ZTempFolder::Put(Temp / "a.wav", "x");
  ZFileFilter wave(S("wav"));
  Make(0, 0);
  List->CreateButtons(nullptr, 1);
  ASSERT_NE(Button("delete"), nullptr);
  EXPECT_EQ(Narrow(Button("delete")->Content.GetText()), "Delete");
  EXPECT_FALSE(Button("delete")->TabStop);
  List_(&wave);
  // No, through the Delete key: the file stays.
  Dialogs.Answer = 1;
  ZSystemEventParams key;
  key.type = ZSystemEventParams::KeyDown;
  key.key = ZSystemEventParams::KeyDelete;
  EXPECT_EQ(List->Event(key), 1);
  ZTestDrainUi();
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_EQ(Dialogs.Shown[0].Caption, "Question");
  EXPECT_EQ(Dialogs.Shown[0].Text, "Are you sure you want to delete the file?|a");
  EXPECT_EQ(Dialogs.Shown[0].DefaultButton, 1);
  EXPECT_TRUE(Exists(Temp / "a.wav"));
  // Yes, through the button: gone from the disk and the list.
  Dialogs.Answer = 0;
  Button("delete")->Click(ZVector2DT<int>(1, 1));
  ZTestDrainUi();
  EXPECT_FALSE(Exists(Temp / "a.wav"));
  EXPECT_EQ(List->GetCount(), 0);
  EXPECT_EQ(List->Current, 0);
  // Again on the empty list: asked about no name, then the error.
  Dialogs.Shown.clear();
  List->OnFileDelete();
  ZTestDrainUi();
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[0].Text, "Are you sure you want to delete the file?");
  EXPECT_EQ(Dialogs.Shown[1].Caption, "Error");
  EXPECT_NE(Dialogs.Shown[1].Text.find("There is no file"), std::string::npos) << Dialogs.Shown[1].Text;
}

TEST_F(FileLists, AFileGoneBehindTheListStaysListedWithTheError) {
  ZTempFolder::Put(Temp / "a.wav", "x");
  ZTempFolder::Put(Temp / "b.wav", "x");
  Make(0, 0);
  List_(nullptr);
  ASSERT_EQ(::unlink((Temp / "a.wav").c_str()), 0);
  List->OnFileDelete();
  ZTestDrainUi();
  ASSERT_EQ(Dialogs.Shown.size(), 2u);
  EXPECT_EQ(Dialogs.Shown[1].Caption, "Error");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.wav", "b.wav"}));
}

}  // namespace
}  // namespace ZFileListBoxTests
