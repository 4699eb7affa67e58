// The file dialog: its window identifier, owner window, content by mode,
// filtering, file names, keys in a modal run, its state and destruction.
#include "gui/dialogs/ZFileDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "data/ZXmlItem.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZKeyboardControl.h"
#include "gui/dialogs/ZFileSelector.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/ZControlContent.h"
#include "gui/controls/ZButton.h"
#include "gui/ZLayout.h"
#include "gui/views/ZMenu.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZMenuTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZTempFolder.h"
#include "support/ZUiTick.h"

namespace ZFileDialogObjectTests {
namespace {

// Puts the file list's cursor on the listed file of that name.
bool Pick(ZFileSelector& selector, const char* name) {
  const int index = selector.FileList->GetItems().Search(ZStringT<60>(name));
  if (index < 0) return false;
  selector.FileList->SetSelected(index, 0);
  return true;
}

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
  ZTempFolder folder;
  ZControl owner(Root(), ZStringT<60>("Owner"));
  owner.MakeWindow(nullptr, ZStringT<60>("Owner"), 1, ZVector2DT<int>(), ZVector2DT<int>(100, 100), 0);
  auto* panel = new ZControl(owner, ZStringT<60>("Panel"));
  for (char save : {char(0), char(1)}) {
    ZFileDialog dialog(*panel, ZStringT<60>("Sample"), save, ZStringT<60>("Choose"), Filter,
                       ZStringT<60>((folder / "x").c_str()), {});
    EXPECT_EQ(dialog.OwnerWindow, &owner);
    EXPECT_EQ(dialog.Filter, &Filter);
    EXPECT_EQ(dialog.FilterIndex, 0);
    EXPECT_EQ(dialog.DialogFlags, save ? 3 : 2);
    ASSERT_NE(dialog.PathEdit, nullptr);
    EXPECT_EQ(U16(dialog.PathEdit->ID), u"path");
    // The path line shows the folder below the selector's root.
    EXPECT_EQ(U16(dialog.PathEdit->GetText()), u"");
    ASSERT_NE(dialog.FileSelector, nullptr);
    EXPECT_EQ(U16(dialog.FileSelector->ID), u"fileselector");
    // The missing root is made.
    EXPECT_EQ(Narrow(dialog.FileSelector->GetRootPath()), folder / "x");
    EXPECT_TRUE(ZFile::IsDirectory(ZStringT<60>((folder / "x").c_str())));
    EXPECT_EQ(dialog.FileSelector->DirectoryTree->MinVisibleRows, 16);
    EXPECT_EQ(dialog.FileSelector->FileList->MinVisibleRows, 16);
    EXPECT_EQ(dialog.ClientLayoutControl, dialog.FileSelector);
    EXPECT_EQ(dialog.FileSelector->Filter, &Filter);
    EXPECT_EQ(dialog.FileNameEdit != nullptr, save != 0);
    // One file type: no Filter button.
    EXPECT_EQ(dialog.FilterButton, nullptr);
    ASSERT_NE(dialog.CustomPanel, nullptr);
    EXPECT_EQ(U16(dialog.CustomPanel->ID), u"custom");
    EXPECT_EQ(dialog.FilterMenu, nullptr);
    ASSERT_NE(dialog.OkButton, nullptr);
    ASSERT_NE(dialog.CancelButton, nullptr);
    EXPECT_EQ(U16(dialog.OkButton->ID), u"ok");
    EXPECT_EQ(dialog.DefaultButtons.IndexOf(dialog.OkButton), 0);
    EXPECT_EQ(dialog.CancelButton->ClickModalValue, ZModalCancel);
    // The path row on top; from the bottom up Ok and Cancel, the custom
    // panel, and in save mode the name row.
    ASSERT_EQ(dialog.Layouts.GetCount(), save ? 4 : 3);
    EXPECT_NE(dynamic_cast<ZLayoutTop*>(dialog.Layouts[0]), nullptr);
    EXPECT_EQ(dialog.Layouts[0]->Controls.IndexOf(dialog.PathEdit), 1);
    EXPECT_EQ(dialog.Layouts[1]->Controls.IndexOf(dialog.OkButton), 0);
    EXPECT_EQ(dialog.Layouts[1]->Controls.IndexOf(dialog.CancelButton), 1);
    EXPECT_EQ(dialog.Layouts[2]->Controls.IndexOf(dialog.CustomPanel), 0);
    if (dialog.FileNameEdit) {
      EXPECT_EQ(U16(dialog.FileNameEdit->ID), u"filename");
      EXPECT_NE(dynamic_cast<ZLayoutBottom*>(dialog.Layouts[3]), nullptr);
      EXPECT_EQ(dialog.Layouts[3]->Controls.IndexOf(dialog.FileNameEdit), 1);
    }
    dialog.DestroySystemWindow();
  }
  // Owned by the module's root control: no owner window.
  ZFileDialog top(Root(), ZStringT<60>("Top"), 0, ZStringT<60>("Open"), Filter, ZStringT<60>(), {});
  EXPECT_EQ(top.OwnerWindow, nullptr);
  top.DestroySystemWindow();
  owner.DestroySystemWindow();
}

TEST_F(FileDialogs, TheLastFilterMenuIsDeletedWithTheDialog) {
  struct CountedMenu : ZMenu {
    CountedMenu(ZControl& parent, int& deleted) : ZMenu(parent, ZStringT<60>("FilterMenu")), Deleted(deleted) {}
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

// A dialog over a real folder with three file types, run headless.
class FileDialogRuns : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZTempFolder Folder;
  ZFileFilter Types;
  std::vector<std::string> Infos;
  long long MenuChoice = -1;
  std::function<void()> WhileMenuRuns;
  std::vector<std::u16string> MenuRows;

  static inline FileDialogRuns* Current = nullptr;
  // Questions nobody records are answered with this.
  bool YesToQuestions = false;
  // The message windows the dialog opens, run for real: an information is
  // recorded and closed, a question answered.
  bool AnswerMessage(ZControl& w) {
    auto* message = dynamic_cast<ZMessageDialogWindow*>(&w);
    if (!message) return false;
    if (message->ButtonCount == 1) {
      Infos.push_back(Narrow(message->Message->Content.GetText()));
      message->Buttons[0]->Click(ZVector2DT<int>(1, 1));
    } else {
      message->Buttons[Question(*message) ? 0 : 1]->Click(ZVector2DT<int>(1, 1));
    }
    return true;
  }
  // Yes or no to a question window.
  virtual bool Question(ZMessageDialogWindow&) { return YesToQuestions; }
  // A modal turn of a filter menu: clicks the row of MenuChoice, or closes
  // the menu when no row has it.
  void ChooseRow(ZControl& w) {
    auto* menu = dynamic_cast<ZMenu*>(&w);
    if (!menu) return;
    if (WhileMenuRuns) WhileMenuRuns();
    MenuRows.clear();
    for (const std::string& text : ZMenuTexts(*menu)) MenuRows.push_back(std::u16string(text.begin(), text.end()));
    const int row = ZMenuRowOfId(*menu, MenuChoice);
    if (row >= 0)
      ZMenuClickRow(*menu, row);
    else
      menu->EndModal(ZModalCancel);
  }

  void SetUp() override {
    Module.DefaultStyle = &Style;
    Types.Add(ZStringT<60>("Samples"), ZStringT<60>("wav;aif"));
    Types.Add(ZStringT<60>("Text files"), ZStringT<60>("txt"));
    Types.Add(ZStringT<60>("All"), ZStringT<60>());
    ZTempFolder::Put(Folder / "take.wav", "x");
    ZTempFolder::Put(Folder / "notes.txt", "x");
    mkdir((Folder / "sub").c_str(), 0700);
    Current = this;
    System.DialogTurn = [this](ZControl& w) { return AnswerMessage(w); };
    System.ModalTurn = [this](ZControl& w) { ChooseRow(w); };
  }
  void TearDown() override {
    System.DialogTurn = nullptr;
    System.ModalTurn = nullptr;
    Current = nullptr;
    Module.DefaultStyle = nullptr;
  }
  ZFileDialog* Make(char save, const ZFileFilter& filter) {
    return new ZFileDialog(Module.GetRootControl(), ZStringT<60>("Run"), save, ZStringT<60>("Choose"), filter,
                           ZStringT<60>(Folder.Path.c_str()), {});
  }
  static ZSystemEventParams Key(int32 type, int32 key) {
    ZSystemEventParams e;
    e.type = type;
    e.key = key;
    return e;
  }
  static void Press(ZControl& window, int32 key) {
    ZSystemEventParams down = Key(ZSystemEventParams::KeyDown, key), up = Key(ZSystemEventParams::KeyUp, key);
    window.EventDispatcher(down);
    window.EventDispatcher(up);
  }
};

TEST_F(FileDialogRuns, TheFilterButtonHandsTheChosenTypeAloneToTheSelector) {
  ZFileDialog* dialog = Make(0, Types);
  ASSERT_NE(dialog->FilterButton, nullptr);
  EXPECT_EQ(U16(dialog->FilterButton->ID), u"filter");
  // Extensions are listed sorted; a type without any shows its name alone.
  EXPECT_EQ(U16(dialog->GetFilterString(0)), u"Samples (aif;wav)");
  EXPECT_EQ(U16(dialog->GetFilterString(2)), u"All");
  EXPECT_EQ(U16(dialog->GetFilterString(3)), u"");
  EXPECT_EQ(U16(dialog->GetFilterString(-1)), u"");
  EXPECT_EQ(U16(dialog->FilterButton->Content.GetText()), u"Samples (aif;wav)");
  ZFileSelector& selector = *dialog->FileSelector;
  ZOnClickParams click(dialog->FilterButton, ZVector2DT<int>());
  ASSERT_EQ(selector.Filter, &dialog->CurrentFilter);
  EXPECT_TRUE(selector.Filter->Is(ZStringT<60>("a/Take.WAV")));
  EXPECT_FALSE(selector.Filter->Is(ZStringT<60>("notes.txt")));

  // The menu offers every type; choosing the second filters for it and drops
  // a current file it no longer shows.
  ASSERT_TRUE(Pick(selector, "take.wav"));
  MenuChoice = 1;
  dialog->OnFilterButton(click);
  EXPECT_EQ(MenuRows, (std::vector<std::u16string>{u"Samples (aif;wav)", u"Text files (txt)", u"All"}));
  ASSERT_NE(dialog->FilterMenu, nullptr);
  EXPECT_EQ(U16(dialog->FilterMenu->ID), u"FilterMenu");
  EXPECT_EQ(dialog->FilterIndex, 1);
  EXPECT_EQ(U16(dialog->FilterButton->Content.GetText()), u"Text files (txt)");
  EXPECT_TRUE(selector.Filter->Is(ZStringT<60>("notes.TXT")));
  EXPECT_FALSE(selector.Filter->Is(ZStringT<60>("take.wav")));
  EXPECT_EQ(U16(selector.GetCurrentFileName()), u"notes.txt");
  // No choice, or one outside the filter, changes nothing.
  for (long long choice : {-1LL, 3LL, 1LL << 40}) {
    MenuChoice = choice;
    dialog->OnFilterButton(click);
    EXPECT_EQ(dialog->FilterIndex, 1);
  }
  // A second click that runs inside the menu's loop leaves the running
  // menu alone.
  MenuChoice = 0;
  ZMenu* running = nullptr;
  WhileMenuRuns = [&] {
    if (running) return;
    running = dialog->FilterMenu;
    dialog->OnFilterButton(click);
    EXPECT_EQ(dialog->FilterMenu, running);
  };
  dialog->OnFilterButton(click);
  WhileMenuRuns = nullptr;
  EXPECT_NE(running, nullptr);
  EXPECT_EQ(dialog->FilterMenu, running);
  EXPECT_EQ(dialog->FilterIndex, 0);
  // A type without extensions shows everything.
  MenuChoice = 2;
  dialog->OnFilterButton(click);
  EXPECT_TRUE(selector.Filter->Is(ZStringT<60>("anything.bin")));
  dialog->DestroySystemWindow();
  delete dialog;
}

TEST_F(FileDialogRuns, TheNameLineHidesTheSingleExtensionThatTheChosenNameGets) {
  ZTempFolder::Put(Folder / "loop.wav", "x");
  ZFileFilter wave(ZStringT<60>("wav"));
  ZFileDialog* dialog = Make(1, wave);
  struct Case {
    const char* Set;
    const char16_t* Shown;
    const char16_t* Chosen;
  } cases[] = {{"take.WAV", u"take", u"take.wav"},
               {"take.aif", u"take.aif", u"take.aif.wav"},
               {"take", u"take", u"take.wav"},
               // Nothing typed chooses nothing, not a file named ".wav".
               {"", u"", u""}};
  for (const Case& c : cases) {
    dialog->SetFileName(ZStringT<60>(c.Set), 1);
    EXPECT_EQ(U16(dialog->FileNameEdit->GetText()), c.Shown) << c.Set;
    EXPECT_EQ(U16(dialog->GetFileName()), c.Chosen) << c.Set;
    EXPECT_EQ(dialog->GetFilePath().IsEmpty(), *c.Chosen == 0) << c.Set;
  }
  // A click on a file in the list shows its name.
  ASSERT_TRUE(Pick(*dialog->FileSelector, "loop.wav"));
  dialog->FileSelector->OnFileClick.ExecuteImmediately(ZOnNotifyParams(dialog->FileSelector));
  EXPECT_EQ(U16(dialog->FileNameEdit->GetText()), u"loop");
  dialog->DestroySystemWindow();
  delete dialog;

  // Several extensions: names stay as typed. Open mode: the list's file.
  ZFileDialog* several = Make(1, Types);
  several->SetFileName(ZStringT<60>("take.wav"), 1);
  EXPECT_EQ(U16(several->GetFileName()), u"take.wav");
  several->DestroySystemWindow();
  delete several;
  ZFileDialog* open = Make(0, wave);
  EXPECT_EQ(open->FileNameEdit, nullptr);
  EXPECT_EQ(U16(open->GetFileName()), u"loop.wav");
  ASSERT_TRUE(Pick(*open->FileSelector, "take.wav"));
  EXPECT_EQ(U16(open->GetFileName()), u"take.wav");
  // A folder without files: no current file.
  open->SetSubPath(ZStringT<60>("sub"), 1);
  EXPECT_EQ(U16(open->GetFileName()), u"");
  open->DestroySystemWindow();
  delete open;
}

TEST_F(FileDialogRuns, ReturnOrOkChoosesAndEscapeCancels) {
  struct Run {
    char Save;
    const char* Name;  // typed (save) or under the list's cursor (open)
    int32 Key;
    ZModalValue Result;
    int Infos;
  } runs[] = {
      {1, "out", ZSystemEventParams::KeyReturn, ZModalOk, 0},
      {1, "", ZSystemEventParams::KeyReturn, ZModalCancel, 1},      // nothing typed
      {1, "", 0, ZModalCancel, 1},                                  // nothing typed, Ok
      {1, "sub", ZSystemEventParams::KeyReturn, ZModalCancel, 1},   // a folder
      // Open mode: the folder tree has the keys, so Ok is clicked.
      {0, "take.wav", 0, ZModalOk, 0},  // an existing file
      {0, "gone.wav", 0, ZModalCancel, 1},  // removed once listed
      {0, "take.wav", ZSystemEventParams::KeyEscape, ZModalCancel, 0},
  };
  for (const Run& r : runs) {
    const bool gone = std::string(r.Name) == "gone.wav";
    if (gone) ZTempFolder::Put(Folder / r.Name, "x");
    ZFileFilter any(ZStringT<60>(""));
    ZFileDialog* dialog = Make(r.Save, any);
    // Preset with force: what earlier runs stored does not replace it.
    dialog->SetFileName(ZStringT<60>(r.Name), 1);
    int changes = 0;
    struct Counter : ZEventTarget {
      int* Count;
      void OnChanged(ZOnNotifyParams&) { ++*Count; }
    } counter;
    counter.Count = &changes;
    dialog->OnChange.Add(&counter, &Counter::OnChanged);
    Infos.clear();
    int turns = 0;
    System.ModalTurn = [&](ZControl& w) {
      // The first turn picks the file in the list (open mode) and presses
      // the key; a dialog still open is cancelled.
      if (turns++ == 0) {
        if (!r.Save) {
          EXPECT_TRUE(Pick(*dialog->FileSelector, r.Name)) << r.Name;
        }
        if (gone) ::unlink((Folder / r.Name).c_str());
        if (r.Key)
          Press(w, r.Key);
        else
          dialog->OkButton->Click(ZVector2DT<int>(1, 1));
      } else {
        w.EndModal(ZModalCancel);
      }
      ZTestUiTick();
    };
    EXPECT_EQ(dialog->DoModal(), r.Result) << r.Name << " key " << r.Key;
    const std::vector<std::string> said(size_t(r.Infos), "You have to select a file.");
    EXPECT_EQ(Infos, said) << r.Name;
    // Handlers of the dialog's change ran before it ended with Ok.
    EXPECT_EQ(changes, r.Result == ZModalOk ? 1 : 0) << r.Name;
    if (r.Result == ZModalOk) {
      EXPECT_EQ(Narrow(dialog->GetFilePath()), Folder / r.Name);
    }
    System.ModalTurn = nullptr;
    dialog->DestroySystemWindow();
    delete dialog;
  }
}

TEST_F(FileDialogRuns, ADoubleClickedFileEndsTheDialogAndAFolderDoesNot) {
  ZFileFilter wave(ZStringT<60>("wav"));
  ZFileDialog* dialog = Make(1, wave);
  struct Heard : ZEventTarget {
    int Count = 0;
    void OnChosen(ZOnNotifyParams&) { ++Count; }
  } heard;
  dialog->OnFileChosen.Add(&heard, &Heard::OnChosen);
  // The chosen file exists: it is rewritten when so answered.
  YesToQuestions = true;
  ZFileSelector& selector = *dialog->FileSelector;
  // A double click in a folder without files chooses nothing.
  dialog->SetSubPath(ZStringT<60>("sub"), 1);
  ZControl& list = *selector.FileList;
  list.OnDoubleClick.ExecuteImmediately(ZOnClickParams(&list, ZVector2DT<int>()));
  selector.OnFileDblClick.ExecuteImmediately(ZOnNotifyParams(&selector));
  ZTestDrainUi();
  EXPECT_EQ(heard.Count, 0);
  dialog->SetSubPath(ZStringT<60>(""), 1);

  System.ModalTurn = [&](ZControl& w) {
    EXPECT_TRUE(Pick(selector, "take.wav"));
    list.OnDoubleClick.ExecuteImmediately(ZOnClickParams(&list, ZVector2DT<int>()));
    ZTestDrainUi();
    if (w.ModalValue == ZModalNone) w.EndModal(ZModalCancel);
  };
  EXPECT_EQ(dialog->DoModal(), ZModalOk);
  System.ModalTurn = nullptr;
  YesToQuestions = false;
  ZTestDrainUi();
  EXPECT_EQ(heard.Count, 1);
  EXPECT_EQ(U16(dialog->FileNameEdit->GetText()), u"take");
  EXPECT_EQ(U16(dialog->GetFileName()), u"take.wav");
  dialog->DestroySystemWindow();
  delete dialog;
}

TEST_F(FileDialogRuns, TheStateKeepsFolderNameAndTypeAndIgnoresAnIndexOutsideTheFilter) {
  ZXmlItem saved(ZStringT<60>("ControlState"));
  {
    ZFileDialog* dialog = Make(1, Types);
    dialog->OnFilterButtonHandler(1);
    dialog->SetSubPath(ZStringT<60>("sub"), 0);
    EXPECT_EQ(U16(dialog->PathEdit->GetText()), u"sub");
    // An inaccessible folder changes nothing.
    dialog->SetSubPath(ZStringT<60>("missing"), 0);
    EXPECT_EQ(U16(dialog->FileSelector->GetCurrentSubPath()), u"sub");
    dialog->FileNameEdit->SetText(ZStringT<60>("mix"));
    EXPECT_TRUE(dialog->SaveState(saved));
    dialog->DestroySystemWindow();
    delete dialog;
  }
  ASSERT_NE(saved.GetExistingSubItem(ZStringT<60>("Selector")), nullptr);
  ASSERT_NE(saved.GetExistingSubItem(ZStringT<60>("Custom")), nullptr);
  ASSERT_TRUE(saved.HasAttribute("FileName"));
  EXPECT_EQ(U16(saved.GetAttribute().GetString()), u"mix.txt");

  ZFileDialog* restored = Make(1, Types);
  restored->LoadState(saved);
  EXPECT_EQ(restored->FilterIndex, 1);
  EXPECT_EQ(U16(restored->FileSelector->GetCurrentSubPath()), u"sub");
  EXPECT_EQ(U16(restored->PathEdit->GetText()), u"sub");
  EXPECT_EQ(U16(restored->FileNameEdit->GetText()), u"mix");
  EXPECT_EQ(U16(restored->GetFileName()), u"mix.txt");
  restored->DestroySystemWindow();
  delete restored;

  // A name preset with force is not replaced; stored indexes outside the
  // filter keep the first type.
  for (const char* index : {"3", "-1", "2147483648", "x"}) {
    saved.SetAttribute("filterindex", ZVariant(ZStringT<60>(index)));
    ZFileDialog* dialog = Make(1, Types);
    dialog->SetFileName(ZStringT<60>("kept"), 1);
    dialog->LoadState(saved);
    EXPECT_EQ(dialog->FilterIndex, 0) << index;
    EXPECT_EQ(U16(dialog->FilterButton->Content.GetText()), u"Samples (aif;wav)");
    EXPECT_EQ(U16(dialog->FileNameEdit->GetText()), u"kept");
    dialog->DestroySystemWindow();
    delete dialog;
  }
}

// Answers the rewrite question and records what was asked.
class FileDialogQuestions : public FileDialogRuns {
protected:
  struct Asked {
    std::string Text;
    char YesIsDefault;
    std::string Caption;
  };
  std::vector<Asked> Questions;
  bool Answer = false;

  bool Question(ZMessageDialogWindow& w) override {
    const ZSTML* stml = w.Message->Content.GetData().GetSTML();
    Questions.push_back({stml ? ZSTMLItemsDump(*stml) : std::string("(no document)"),
                         char(w.DefaultButtons.IndexOf(w.Buttons[0]) >= 0 ? 1 : 0), Narrow(w.Caption)});
    return Answer;
  }
};

TEST_F(FileDialogQuestions, RewritingAnExistingFileIsAskedFirstWithNoAsTheDefault) {
  ZFileFilter wave(ZStringT<60>("wav"));
  struct Run {
    char Save;
    const char* Name;  // typed (save) or under the list's cursor (open)
    bool Answer;
    bool Asked;
    ZModalValue Result;
  } runs[] = {
      {1, "take", false, true, ZModalCancel},  // No keeps the dialog open
      {1, "take", true, true, ZModalOk},
      {1, "new", false, false, ZModalOk},  // nothing to rewrite
      {0, "take.wav", false, false, ZModalOk},
  };
  for (const Run& r : runs) {
    ZFileDialog* dialog = Make(r.Save, wave);
    dialog->SetFileName(ZStringT<60>(r.Name), 1);
    Questions.clear();
    Answer = r.Answer;
    int turns = 0;
    System.ModalTurn = [&](ZControl& w) {
      // Save mode: Return in the name line; open mode: Ok.
      if (turns++ == 0) {
        if (r.Save)
          Press(w, ZSystemEventParams::KeyReturn);
        else
          dialog->OkButton->Click(ZVector2DT<int>(1, 1));
      } else {
        w.EndModal(ZModalCancel);
      }
      ZTestUiTick();
    };
    EXPECT_EQ(dialog->DoModal(), r.Result) << r.Name;
    System.ModalTurn = nullptr;
    ASSERT_EQ(Questions.size(), r.Asked ? 1u : 0u) << r.Name;
    if (r.Asked) {
      EXPECT_EQ(Questions[0].Text, "P0['Are you sure you want to rewrite the file?'] P0[''] P16['" +
                                       (Folder / "take.wav") + "'s2 '']");
      EXPECT_EQ(Questions[0].YesIsDefault, 0);
      EXPECT_EQ(Questions[0].Caption, "Question");
    }
    dialog->DestroySystemWindow();
    delete dialog;
  }

  // A double-clicked file is asked about too, and again after a No; several
  // marked files get the question about them; other endings are not asked.
  ZFileDialog* dialog = Make(1, wave);
  ZFileSelector& selector = *dialog->FileSelector;
  Questions.clear();
  Answer = false;
  ASSERT_TRUE(Pick(selector, "take.wav"));
  selector.OnFileDblClick.ExecuteImmediately(ZOnNotifyParams(&selector));
  selector.OnFileDblClick.ExecuteImmediately(ZOnNotifyParams(&selector));
  EXPECT_EQ(Questions.size(), 2u);
  selector.FileList->SetOption(ZFileListBox::MultiSelect, true);
  dialog->EndModal(ZModalOk);
  ASSERT_EQ(Questions.size(), 3u);
  EXPECT_EQ(Questions[2].Text, "P0['Are you sure you want to rewrite selected files?']");
  dialog->EndModal(ZModalCancel);
  EXPECT_EQ(Questions.size(), 3u);
  EXPECT_EQ(dialog->ModalValue, ZModalCancel);
  ZTestDrainUi();
  dialog->DestroySystemWindow();
  delete dialog;
}

TEST_F(FileDialogQuestions, WithoutAWindowToAskTheFileIsNotRewritten) {
  // A question nobody answers ends without yes.
  System.DialogTurn = nullptr;
  ZFileFilter wave(ZStringT<60>("wav"));
  ZFileDialog* dialog = Make(1, wave);
  dialog->SetFileName(ZStringT<60>("take"), 1);
  dialog->EndModal(ZModalOk);
  EXPECT_EQ(dialog->ModalValue, ZModalNone);
  dialog->DestroySystemWindow();
  delete dialog;
}

TEST_F(FileDialogRuns, EnterInThePathLineOpensTheTypedFolderBelowTheRoot) {
  ZFileFilter any(ZStringT<60>(""));
  ZFileDialog* dialog = Make(1, any);
  struct Case {
    const char* Typed;
    const char16_t* SubPath;  // after Enter
    const char16_t* Shown;
  } cases[] = {
      {"sub", u"sub", u"sub"},          // below the root, as the line shows it
      {"missing", u"sub", u"missing"},  // inaccessible: nothing changes
      {"/sub/", u"sub", u"sub"},        // a trailing separator goes
      {"", u"", u""},                   // the root itself
  };
  // The least edit measures no line of its own: give it one, so that it
  // can take the focus on screen.
  dialog->PathEdit->MinClientSize.y = 16;
  std::vector<std::u16string> paths, shown;
  int turns = 0;
  System.ModalTurn = [&](ZControl& w) {
    if (turns < int(std::size(cases))) {
      const Case& c = cases[turns++];
      dialog->PathEdit->SetFocus();
      dialog->PathEdit->SetText(ZStringT<60>(c.Typed));
      Press(w, ZSystemEventParams::KeyReturn);
      ZTestDrainUi();
      paths.push_back(U16(dialog->FileSelector->GetCurrentSubPath()));
      shown.push_back(U16(dialog->PathEdit->GetText()));
    } else {
      w.EndModal(ZModalCancel);
    }
  };
  // Return is the path line's: the default Ok button is never clicked.
  EXPECT_EQ(dialog->DoModal(), ZModalCancel);
  System.ModalTurn = nullptr;
  ASSERT_EQ(paths.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(paths[i], cases[i].SubPath) << cases[i].Typed;
    EXPECT_EQ(shown[i], cases[i].Shown) << cases[i].Typed;
  }
  EXPECT_EQ(Narrow(dialog->FileSelector->GetCurrentPath()), Folder.Path);
  dialog->DestroySystemWindow();
  delete dialog;
}

// Both dialogs' lines can be typed with the on-screen keyboard: its Key
// button opens it over the line, and what is typed there comes back.
TEST_F(FileDialogRuns, ThePathAndNameLinesOpenTheOnScreenKeyboard) {
  ZFileFilter wave(ZStringT<60>("wav"));
  for (char save : {char(0), char(1)}) {
    ZFileDialog* dialog = Make(save, wave);
    std::vector<ZEdit*> lines{dialog->PathEdit};
    if (save) lines.push_back(dialog->FileNameEdit);
    for (ZEdit* line : lines) {
      SCOPED_TRACE(Narrow(line->ID));
      ASSERT_NE(line->KeyButton, nullptr);
      EXPECT_EQ(Narrow(line->KeyButton->ID), "Key");
      EXPECT_TRUE(line->KeyButton->Visible);
      line->SetText(ZStringT<60>("ab"));
      line->KeyButton->Click(line->KeyButton->TotalPos);
      ZTestDrainUi();
      ZKeyboardControl* keyboard = line->Keyboard;
      ASSERT_NE(keyboard, nullptr);
      EXPECT_TRUE(keyboard->Modal);
      EXPECT_TRUE(System.IsVisible(*keyboard));
      EXPECT_EQ(keyboard->OwnerWindow, dialog);
      ASSERT_NE(line->KeyboardEdit, nullptr);
      EXPECT_EQ(U16(line->KeyboardEdit->GetText()), u"ab");
      line->KeyboardEdit->SetText(ZStringT<60>("abc"));
      keyboard->EndModal(ZModalCancel);
      ZTestDrainUi();
      EXPECT_EQ(U16(line->GetText()), u"abc");
    }
    dialog->DestroySystemWindow();
    delete dialog;
  }
}

TEST_F(FileDialogRuns, ANamePutIntoTheNameLineIsSelectedWhole) {
  ZFileFilter wave(ZStringT<60>("wav"));
  ZFileDialog* dialog = Make(1, wave);
  ZEdit& name = *dialog->FileNameEdit;
  int first = 0, last = 0;
  name.GetSelection(first, last);
  EXPECT_LT(first, 0);
  dialog->SetFileName(ZStringT<60>("mix.wav"), 1);
  name.GetSelection(first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
  ASSERT_TRUE(Pick(*dialog->FileSelector, "take.wav"));
  dialog->FileSelector->OnFileClick.ExecuteImmediately(ZOnNotifyParams(dialog->FileSelector));
  EXPECT_EQ(U16(name.GetText()), u"take");
  name.GetSelection(first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 3);
  dialog->DestroySystemWindow();
  delete dialog;
}

TEST_F(FileDialogRuns, NamesChooseTheListedFileIgnoringCase) {
  ZTempFolder::Put(Folder / "loop 10.wav", "x");
  ZTempFolder::Put(Folder / "loop 9.wav", "x");
  ZFileFilter wave(ZStringT<60>("wav"));
  ZFileDialog* open = Make(0, wave);
  ZFileSelector& selector = *open->FileSelector;
  // The list: the folder's wave files in natural order.
  ASSERT_EQ(selector.FileList->GetCount(), 3);
  EXPECT_EQ(U16(selector.FileList->GetItem(0).FileName), u"loop 9.wav");
  EXPECT_EQ(U16(selector.FileList->GetItem(1).FileName), u"loop 10.wav");
  struct Case {
    const char* Name;
    const char16_t* Current;
  } cases[] = {{"TAKE.WAV", u"take.wav"}, {"Loop 10.wav", u"loop 10.wav"}, {"notes.txt", u"loop 10.wav"}};
  for (const Case& c : cases) {
    open->SetFileName(ZStringT<60>(c.Name), 0);
    EXPECT_EQ(U16(selector.GetCurrentFileName()), c.Current) << c.Name;
    EXPECT_EQ(U16(open->GetFileName()), c.Current) << c.Name;
  }
  open->DestroySystemWindow();
  delete open;

  // Loading a save dialog's state puts the list's cursor on the typed name.
  ZXmlItem state(ZStringT<60>("ControlState"));
  ZFileDialog* save = Make(1, wave);
  save->FileNameEdit->SetText(ZStringT<60>("Take"));
  save->LoadState(state);
  EXPECT_EQ(U16(save->FileSelector->GetCurrentFileName()), u"take.wav");
  save->DestroySystemWindow();
  delete save;
}

TEST_F(FileDialogRuns, LocateShowsTheOpenFolderInTheFileBrowser) {
  static std::vector<std::string> opened;
  opened.clear();
  ZFile::SetLauncherForTesting([](const std::vector<std::string>& arguments, const std::string&, bool) {
    opened.push_back(arguments.back());
    return 0;
  });
  ZFileFilter any(ZStringT<60>(""));
  ZFileDialog* dialog = Make(0, any);
  // Beside the path line, after it.
  ZLayout& top = *dialog->Layouts[0];
  ASSERT_EQ(top.Controls.GetCount(), 3);
  auto* locate = dynamic_cast<ZButton*>(top.Controls[2]);
  ASSERT_NE(locate, nullptr);
  EXPECT_EQ(locate->MinClientSize.x, 50);
  EXPECT_EQ(locate->LayoutRatio.x, 0);
  dialog->SetSubPath(ZStringT<60>("sub"), 0);
  locate->OnButtonClick.ExecuteImmediately(ZOnClickParams(locate, ZVector2DT<int>()));
  ZFile::SetLauncherForTesting(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{Folder / "sub"});
  dialog->DestroySystemWindow();
  delete dialog;

  // With the path line hidden there is no Locate button.
  ZFileDialog hidden(Module.GetRootControl(), ZStringT<60>("Hidden"), 0, ZStringT<60>("Open"), any,
                     ZStringT<60>(Folder.Path.c_str()), ZSet<short>{ZFileDialog::HidePathOption});
  EXPECT_EQ(hidden.Layouts[0]->Controls.GetCount(), 2);
  EXPECT_FALSE(hidden.PathEdit->Visible);
  hidden.DestroySystemWindow();
}

TEST_F(FileDialogRuns, OnlyAnOpenRootIsStoredAndMovedByTheState) {
  ZFileFilter any(ZStringT<60>(""));
  const ZStringT<60> folder(Folder.Path.c_str());
  struct Case {
    const char* Root;
    bool Stored;
  } cases[] = {{"", true}, {"/", true}, {"//", false}, {nullptr, false}};
  for (const Case& c : cases) {
    const ZStringT<60> root = c.Root ? ZStringT<60>(c.Root) : folder;
    ZFileDialog dialog(Module.GetRootControl(), ZStringT<60>("Roots"), 0, ZStringT<60>("Open"), any, root, {});
    ZXmlItem saved(ZStringT<60>("ControlState"));
    dialog.SaveState(saved);
    EXPECT_EQ(saved.HasAttribute("RootPath"), c.Stored) << (c.Root ? c.Root : "folder");
    dialog.DestroySystemWindow();
  }

  // An open root moves to the stored one (and opens the stored folder in
  // it) unless a folder was preset with force; a fixed root never moves.
  ZXmlItem state(ZStringT<60>("ControlState"));
  state.SetAttribute("RootPath", ZVariant(folder));
  state.SetAttribute("Path", ZVariant(ZStringT<60>("sub")));
  struct Load {
    const char* Root;
    char Force;
    const char16_t* SubPath;
    bool Moved;
  } loads[] = {{"/", 0, u"sub", true}, {"/", 1, u"usr", false}, {nullptr, 0, u"sub", false}};
  for (const Load& l : loads) {
    const ZStringT<60> root = l.Root ? ZStringT<60>(l.Root) : folder;
    ZFileDialog dialog(Module.GetRootControl(), ZStringT<60>("Roots"), 0, ZStringT<60>("Open"), any, root, {});
    // The whole disk shows a few fixed folders, "usr" among them.
    if (l.Force) dialog.SetSubPath(ZStringT<60>("usr"), 1);
    dialog.LoadState(state);
    EXPECT_EQ(U16(dialog.FileSelector->GetRootPath()), U16(l.Moved ? folder : root)) << int(l.Force);
    // A moved root is captioned with its path.
    EXPECT_EQ(U16(dialog.FileSelector->DirectoryTree->RootCaption.GetText()), l.Moved ? U16(folder) : u"Root");
    EXPECT_EQ(U16(dialog.FileSelector->GetCurrentSubPath()), l.SubPath);
    if (l.Moved) {
      EXPECT_EQ(Narrow(dialog.FileSelector->GetCurrentPath()), Folder / "sub");
    }
    dialog.DestroySystemWindow();
  }
}

}  // namespace
}  // namespace ZFileDialogObjectTests
