/*
 * Drives the text entry dialog through a recording window system and checks how it is built, how a
 * run ends and what reaches the caller. Tests either construct the dialog directly or go through
 * the ZShow... helpers, which build it, run it and hand back the text. A modal run has no real
 * user: DoModal calls the System.ModalTurn hook, and the hook clicks, types or ends the run from
 * inside the loop. Runs shown without a loop return at once, so the test acts on the dialog
 * afterwards and drains the UI queue before its last look at the log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/ZButton.h"
#include "gui/ZControl.h"
#include "gui/controls/ZEdit.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZKeyboardControl.h"
#include "gui/controls/ZPanel.h"
#include "support/ZDialogWatcher.h"
#include "support/ZShownWindowTest.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZEditTextDialogTests {
namespace {

using V = ZVector2DT<int>;

// Keeps texts and senders in two parallel lists, so a test can check how often the event fired as
// well as what it carried. It must outlive the dialog it listens to, which is why tests declare it
// first: locals are destroyed in reverse order.
struct TextLog : ZEventTarget {
  std::vector<std::string> Texts;
  std::vector<ZControl*> Senders;
  void OnText(ZOnStringParams& p) {
    Texts.push_back(Narrow(p.Text));
    Senders.push_back(p.Control);
  }
};

// Main is the shown window and Field a plain control laid out in it. Dialogs made over Field show
// how a caller that is not itself a window is treated; tests that pass *Main cover the window
// case.
class EditTextDialog : public ZShownWindowTest {
protected:
  ZControl* Field = nullptr;

  void SetUp() override {
    ZShownWindowTest::SetUp();
    // The layout attaches itself to Main on construction, and Layouts[0] below relies on that.
    // Field needs its minimum size and a shown, laid out window, because the position test
    // compares the dialog with Field's real place.
    new ZLayoutTop(*Main);
    Field = new ZControl(*Main, ZStringT<60>("Field"));
    Field->MinClientSize = V(80, 20);
    Main->Layouts[0]->Add(*Field);
    Main->Show();
  }
  // Builds the plain one-line form over Field with the text "start"; the last three zeros are
  // password, mode and read-only. The dialog is neither shown nor run here, and the caller owns
  // the result.
  ZEditTextDialog* Make(const char* caption, char cancel) {
    return new ZEditTextDialog(*Field, ZStringT<60>("Ask"), ZStringT<60>(caption), ZStringT<60>("start"), cancel,
                               ZCharFilter::All, 0, 0, 0);
  }
};

TEST_F(EditTextDialog, IsAHiddenWindowOwnedByTheCallersWindowWithTheFieldTheContainerAndTheButtons) {
  std::unique_ptr<ZEditTextDialog> dialog(Make("Name", 1));
  EXPECT_TRUE(dialog->IsTopLevel());
  EXPECT_EQ(dialog->Parent, nullptr);
  // The owner is the window that holds Field, not Field itself, while Parent stays null because
  // the dialog is a top-level window.
  EXPECT_EQ(dialog->OwnerWindow, Main);
  EXPECT_TRUE(dialog->HasSystemWindow);
  EXPECT_FALSE(dialog->Visible);
  EXPECT_FALSE(dialog->SaveWindowSize);
  EXPECT_FALSE(dialog->SaveSubControlState);

  ASSERT_NE(dialog->Edit, nullptr);
  EXPECT_EQ(Narrow(dialog->Edit->ID), "Editor");
  EXPECT_EQ(Narrow(dialog->Edit->GetText()), "start");
  EXPECT_EQ(dialog->Edit->Parent, dialog.get());
  ASSERT_NE(dialog->Container, nullptr);
  EXPECT_EQ(dialog->Container->ID.GetLength(), 0);
  EXPECT_EQ(dialog->Container->Parent, dialog.get());
  EXPECT_EQ(dialog->Container->LayoutRatio.y, 0);
  EXPECT_EQ(dialog->Container->GetChildCount(), 0);

  ASSERT_NE(dialog->OkButton, nullptr);
  ASSERT_NE(dialog->CancelButton, nullptr);
  EXPECT_EQ(dialog->OkButton->ClickModalValue, ZModalOk);
  EXPECT_EQ(dialog->CancelButton->ClickModalValue, ZModalCancel);
  // The index in DefaultButtons tells what Return clicks: 0 means Ok is the first default button,
  // -1 means Cancel is not among them.
  EXPECT_EQ(dialog->DefaultButtons.IndexOf(dialog->OkButton), 0);
  EXPECT_EQ(dialog->DefaultButtons.IndexOf(dialog->CancelButton), -1);
  EXPECT_EQ(Narrow(dialog->OkButton->GetContent(nullptr, V(0, 0)).GetText()), "Ok");

  // Without a Cancel button and without a caption: Ok alone, no caption bar.
  std::unique_ptr<ZEditTextDialog> bare(Make("", 0));
  EXPECT_EQ(bare->CancelButton, nullptr);
  EXPECT_EQ(bare->CaptionType, ZCaptionType::None);
  EXPECT_NE(dialog->CaptionType, ZCaptionType::None);
}

// How a run shown without waiting ends, and what OnText hears.
TEST_F(EditTextDialog, OnlyOkOfARunShownWithoutWaitingFiresTheTextOnce) {
  struct Case {
    const char* name;
    int ending;  // 0 Ok clicked, 1 Cancel clicked, 2 closed from outside
    bool fires;
  };
  // Clicks end the first two runs and Close() the third. The field is changed from "12" to "34"
  // before any of them, so the logged text shows that the event carries the edited text and not
  // the initial one.
  for (const Case c : {Case{"ok", 0, true}, Case{"cancel", 1, false}, Case{"close", 2, false}}) {
    SCOPED_TRACE(c.name);
    TextLog log;
    // This form returns while the dialog is still open, and the pointer it returns is the caller's
    // to delete. ModalWithoutLoop below is what tells such a run from DoModal.
    std::unique_ptr<ZEditTextDialog> dialog(ZShowEditText(
        *Field, ZStringT<60>("Enter"), ZStringT<60>("12"),
        ZEvent<ZOnStringParams>::Handler::Make(&log, &TextLog::OnText, {}), 1, ZCharFilter::All, 0));
    EXPECT_EQ(Narrow(dialog->ID), "EditDialog");
    EXPECT_TRUE(dialog->Visible);
    EXPECT_TRUE(dialog->Modal);
    EXPECT_TRUE(dialog->ModalWithoutLoop);
    dialog->Edit->SetText(ZStringT<60>("34"));
    if (c.ending == 0) dialog->OkButton->Click(V(1, 1));
    if (c.ending == 1) dialog->CancelButton->Click(V(1, 1));
    if (c.ending == 2) dialog->Close();
    EXPECT_FALSE(dialog->Visible);
    if (c.fires) {
      EXPECT_EQ(log.Texts, std::vector<std::string>{"34"});
      // The sender is the dialog, not its edit or the control it was opened over.
      EXPECT_EQ(log.Senders, std::vector<ZControl*>{dialog.get()});
    } else {
      EXPECT_TRUE(log.Texts.empty());
    }
    ZTestDrainUi();
    // Counted again after the queue has run: a second, deferred event would raise the count to 2,
    // and a late one after Cancel or Close would raise it to 1.
    EXPECT_EQ(log.Texts.size(), c.fires ? 1u : 0u);
  }
}

TEST_F(EditTextDialog, ARunInTheModalLoopEndsWithOkWithoutTheTextEvent) {
  std::unique_ptr<ZEditTextDialog> dialog(Make("Name", 1));
  TextLog log;
  dialog->OnText.Add(&log, &TextLog::OnText);
  // The click comes from inside DoModal, so the run ends with Ok just as in the test above. The
  // result goes to the caller as the return value, and the handler added to OnText hears nothing.
  System.ModalTurn = [&](ZControl&) { dialog->OkButton->Click(V(1, 1)); };
  EXPECT_EQ(dialog->DoModal(), ZModalOk);
  EXPECT_TRUE(log.Texts.empty());
  EXPECT_EQ(Narrow(dialog->Edit->GetText()), "start");
}

TEST_F(EditTextDialog, TheFieldsTextChangesOnlyForADifferentText) {
  std::unique_ptr<ZEditTextDialog> dialog(Make("Name", 1));
  ZEdit& edit = *dialog->Edit;
  // The selection serves as the witness: setting an equal text leaves it at 5, while a real change
  // drops it to a negative end. "Start" differs from "start" in case alone and still counts as
  // different.
  edit.SetSelection(0, 5);
  edit.SetText(ZStringT<60>("start"));
  EXPECT_EQ(edit.SelectionEnd, 5);
  edit.SetText(ZStringT<60>("Start"));
  EXPECT_LT(edit.SelectionEnd, 0);
  EXPECT_EQ(Narrow(edit.GetText()), "Start");
}

// The child of the dialog with the id, in creation order from index from.
ZControl* ChildWithId(ZControl& dialog, const char* id, int from = 0) {
  // Compares ids exactly and looks at direct children, not deeper ones. Ids need not be unique, as
  // the form with info has two edits called "Editor"; from lets a search begin past an earlier
  // match. Null when nothing matches.
  for (int i = from; i < dialog.GetChildCount(); ++i)
    if (Narrow(dialog.GetChild(i)->ID) == id) return dialog.GetChild(i);
  return nullptr;
}

// Types the characters into the window's focused control, as the window
// system delivers them.
void Type(ZControl& window, const std::u16string& text) {
  // Sends Character events without key down or key up, so this enters text but is no substitute
  // for ZDialogPressKey where Return or Escape must act.
  for (char16_t c : text) {
    ZSystemEventParams e;
    e.control = &window;
    e.type = ZSystemEventParams::Character;
    e.character = c;
    e.key = c;
    window.EventDispatcher(e);
  }
}

TEST_F(EditTextDialog, EveryFormHasItsEditsKeyboardContainerAndButtons) {
  // Mode 0 is a single line, 1 a multi-line edit and 2 a single line with a second, multi-line
  // info edit. The flags are passed to the constructor in another order than they stand here:
  // cancel, filter, password, mode, read-only.
  struct Case {
    const char* Name;
    int Mode;
    char Cancel, ReadOnly, Password;
  };
  const Case cases[] = {
      {"line", 0, 1, 0, 0},          {"line, password, no cancel", 0, 0, 0, 1}, {"lines", 1, 1, 0, 0},
      {"viewer", 1, 0, 1, 0},        {"with info", 2, 1, 0, 0},                 {"with info, password", 2, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<ZEditTextDialog> d(new ZEditTextDialog(*Main, ZStringT<60>("Ask"), ZStringT<60>("Name"),
                                                           ZStringT<60>("text"), c.Cancel, ZCharFilter::Integer,
                                                           c.Password, c.Mode, c.ReadOnly));
    ZEdit& edit = *d->Edit;
    EXPECT_EQ(Narrow(edit.ID), "Editor");
    EXPECT_EQ(Narrow(edit.GetText()), "text");
    EXPECT_EQ(edit.IsMultiLine(), c.Mode == 1);
    EXPECT_EQ(edit.LayoutBorder.x, 5);
    EXPECT_EQ(edit.LayoutBorder.y, 5);
    EXPECT_EQ(d->FocusedControl, &edit);
    // The multi-line edit takes the spare height (ratio 100). In mode 2 the main edit keeps its
    // own height (ratio 0) and the info edit has the large minimum size instead.
    if (c.Mode == 1) {
      EXPECT_EQ(edit.MinClientSize.x, 200);
      EXPECT_EQ(edit.MinClientSize.y, 200);
      EXPECT_EQ(edit.LayoutRatio.y, 100);
      EXPECT_EQ(edit.MinimalLineCount, 5);
    }
    if (c.Mode == 2) {
      EXPECT_EQ(edit.MinClientSize.x, 20);
      EXPECT_EQ(edit.LayoutRatio.y, 0);
      ASSERT_NE(d->InfoEdit, nullptr);
      EXPECT_EQ(Narrow(d->InfoEdit->ID), "Editor");
      EXPECT_TRUE(d->InfoEdit->IsMultiLine());
      EXPECT_EQ(d->InfoEdit->MinClientSize.x, 200);
      EXPECT_EQ(d->InfoEdit->MinClientSize.y, 200);
      EXPECT_EQ(&d->InfoEdit->GetCharFilter(), &ZCharFilter::Integer);
      // The mask stays off here even in the "with info, password" case: a password hides the main
      // edit alone.
      EXPECT_EQ(d->InfoEdit->MaskChar, 0);
    } else {
      EXPECT_EQ(d->InfoEdit, nullptr);
    }
    // The filter and the keyboard belong to writable edits only.
    EXPECT_EQ(&edit.GetCharFilter(), c.ReadOnly ? static_cast<ZCharFilter::Interface*>(&ZCharFilter::All)
                                                : &ZCharFilter::Integer);
    // A dynamic_cast of null gives null, so the read-only form, which has no keyboard, passes
    // through here and is settled by the comparison below.
    auto* keyboard = dynamic_cast<ZKeyboardControl*>(ChildWithId(*d, "Keyboard"));
    ASSERT_EQ(keyboard != nullptr, !c.ReadOnly);
    if (keyboard) {
      EXPECT_EQ(keyboard->BoundEdit, &edit);
      // With one line to edit, the keyboard fills the client area. In the other two modes a
      // multi-line edit needs that room, so the keyboard does not stretch in height.
      if (c.Mode == 0) {
        EXPECT_EQ(d->ClientLayoutControl, keyboard);
      } else {
        EXPECT_EQ(keyboard->LayoutRatio.y, 0);
      }
    }
    ASSERT_NE(d->Container, nullptr);
    EXPECT_EQ(d->Container->GetChildCount(), 0);
    EXPECT_EQ(d->Container->LayoutRatio.y, 0);
    // Read-only or with the whole text selected; a password shows "#".
    EXPECT_EQ(edit.IsReadOnly(), c.ReadOnly != 0);
    // The end of a selection is inclusive: all of "text" is 0 to 3, not 0 to 4. A negative start
    // means that nothing is selected, as in the viewer.
    int first = 0, last = 0;
    edit.GetSelection(first, last);
    if (c.ReadOnly) {
      EXPECT_LT(first, 0);
    } else {
      EXPECT_EQ(first, 0);
      EXPECT_EQ(last, 3);
    }
    EXPECT_EQ(edit.MaskChar, c.Password ? u'#' : 0);
    if (c.Password && c.Mode != 1) {
      EXPECT_EQ(Narrow(edit.GetDisplayedText()), "####");
    }
    // The buttons; the window's saved state.
    EXPECT_EQ(d->OkButton->MinClientSize.y, 24);
    EXPECT_EQ(d->OkButton->Content.GetData().TextFlags, 24);
    EXPECT_EQ(d->DefaultButtons.IndexOf(d->OkButton), 0);
    ASSERT_EQ(d->CancelButton != nullptr, c.Cancel != 0);
    if (d->CancelButton) {
      EXPECT_EQ(Narrow(d->CancelButton->GetContent(nullptr, V(0, 0)).GetText()), "Cancel");
    }
    EXPECT_TRUE(d->AutoSaveState);
    EXPECT_TRUE(d->SaveWindowPos);
    // The window's size is remembered for the viewer alone, while its position is remembered in
    // all of these forms.
    EXPECT_EQ(d->SaveWindowSize, c.ReadOnly != 0);
    EXPECT_FALSE(d->SaveSubControlState);
    EXPECT_FALSE(d->MoveByCaptionOnly);
    EXPECT_TRUE(d->CloseOnEscape);
    if (c.ReadOnly) {
      EXPECT_EQ(d->MinClientSize.x, d->GetScreenSizeDPI().x / 4);
    }
  }
}

TEST_F(EditTextDialog, TheFilterKeepsRefusedCharactersOutOfEveryWritableEdit) {
  std::unique_ptr<ZEditTextDialog> d(new ZEditTextDialog(*Main, ZStringT<60>("Ask"), ZStringT<60>("Name"),
                                                         ZStringT<60>("7"), 1, ZCharFilter::Integer, 0, 2, 0));
  // The edit opens with "7" selected. The filter refuses a and b, 1 takes the place of 7 and 2
  // follows, which gives "12". In the info edit x is refused and "-3" remains, so a minus sign
  // passes the integer filter.
  System.ModalTurn = [&](ZControl& w) {
    Type(w, u"a1b2");  // replaces the selected text
    // Type sends to the window, which passes characters to its focused control, so the focus has
    // to move before the second text.
    d->InfoEdit->SetFocus();
    d->InfoEdit->SetText(ZStringT<60>());
    Type(w, u"x-3");
    w.EndModal(ZModalOk);
  };
  EXPECT_EQ(d->DoModal(), ZModalOk);
  EXPECT_EQ(Narrow(d->Edit->GetText()), "12");
  EXPECT_EQ(Narrow(d->InfoEdit->GetText()), "-3");

  // The viewer takes every character and changes nothing.
  std::unique_ptr<ZEditTextDialog> viewer(new ZEditTextDialog(*Main, ZStringT<60>("Log"), ZStringT<60>("Log"),
                                                              ZStringT<60>("kept"), 0, ZCharFilter::All, 0, 1, 1));
  System.ModalTurn = [&](ZControl& w) {
    Type(w, u"a1");
    w.EndModal(ZModalOk);
  };
  viewer->DoModal();
  EXPECT_EQ(Narrow(viewer->Edit->GetText()), "kept");
  // The hook captures locals of this test by reference and System outlives them, so it is cleared
  // before they go.
  System.ModalTurn = nullptr;
}

// The modal helpers: how each run can end, and what the caller gets back.
TEST_F(EditTextDialog, TheModalHelpersWriteBackOnlyWhatOkAccepted) {
  // A static switch shared by all windows: the "deactivation" ending relies on it, and it is set
  // back to false at the end so that later tests do not inherit it.
  ZControl::CloseModalWindowsOnDeactivation = true;
  struct Ending {
    const char* Name;
    std::function<void(ZEditTextDialog&)> Act;
    bool Ok;
  };
  const Ending endings[] = {
      {"Ok", [](ZEditTextDialog& d) { ZDialogClick(*d.OkButton); }, true},
      {"Return", [](ZEditTextDialog& d) { ZDialogPressKey(d, ZSystemEventParams::KeyReturn); }, true},
      {"Cancel", [](ZEditTextDialog& d) { ZDialogClick(*d.CancelButton); }, false},
      {"Escape", [](ZEditTextDialog& d) { ZDialogPressKey(d, ZSystemEventParams::KeyEscape); }, false},
      {"deactivation", [](ZEditTextDialog& d) { ZDialogDeactivate(d); }, false},
  };
  // Gives the three helpers one signature so that each can be run with all five endings, 15 runs
  // in all. The first two ignore info, which must therefore come back as "old info".
  struct Helper {
    const char* Name;
    const char* Id;
    bool MultiLine;
    std::function<bool(ZStringT<60>& text, ZStringT<60>& info)> Show;
  };
  const Helper helpers[] = {
      {"line", "EditDialog", false,
       [&](ZStringT<60>& t, ZStringT<60>&) {
         return ZShowEditText(*Main, ZStringT<60>("Name"), t, 1, ZCharFilter::All, 0);
       }},
      {"lines", "EditDialogMultiLine", true,
       [&](ZStringT<60>& t, ZStringT<60>&) {
         return ZShowEditTextMultiLine(*Main, ZStringT<60>("Name"), t, 1, ZCharFilter::All, 0);
       }},
      {"with info", "EditDialogWithInfo", false,
       [&](ZStringT<60>& t, ZStringT<60>& i) {
         return ZShowEditTextAndInfo(*Main, ZStringT<60>("Name"), t, ZStringT<60>("Notes"), i, 1, ZCharFilter::All,
                                     0);
       }},
  };
  for (const Helper& h : helpers) {
    for (const Ending& e : endings) {
      SCOPED_TRACE(std::string(h.Name) + ", " + e.Name);
      ZStringT<60> text("old"), info("old info");
      int turns = 0;
      // The hook runs once per turn of the modal loop. The first turn checks the dialog and tries
      // the ending; a second turn means that the ending did not close it.
      System.ModalTurn = [&](ZControl& w) {
        auto& d = dynamic_cast<ZEditTextDialog&>(w);
        if (turns++ > 0) {
          // Return in a multi-line edit stays there (a line break at the
          // caret): Ok ends the run.
          EXPECT_TRUE(h.MultiLine && std::string(e.Name) == "Return");
          ZDialogClick(*d.OkButton);
          return;
        }
        EXPECT_EQ(Narrow(d.ID), h.Id);
        EXPECT_EQ(Narrow(d.Caption), "Name");
        EXPECT_EQ(ZWindows::GetCursor(), -1);
        if (d.InfoEdit) {
          EXPECT_EQ(Narrow(d.InfoEdit->Caption), "Notes");
          EXPECT_EQ(d.InfoEdit->CaptionType, ZCaptionType::Small);
          EXPECT_EQ(Narrow(d.InfoEdit->GetText()), "old info");
          d.InfoEdit->SetText(ZStringT<60>("new info"));
        }
        EXPECT_EQ(Narrow(d.Edit->GetText()), "old");
        // The text is changed before the ending is tried, so "old" after a cancelled run proves
        // that the edit was discarded, not that nothing had been entered.
        d.Edit->SetText(ZStringT<60>("new"));
        e.Act(d);
      };
      const bool ok = h.Show(text, info);
      EXPECT_EQ(ok, e.Ok);
      // Return in the multi-line edit inserts its break at the caret, which stands at the start
      // after SetText, so the Ok of the second turn hands back "\nnew".
      EXPECT_EQ(Narrow(text), !e.Ok ? "old" : h.MultiLine && std::string(e.Name) == "Return" ? "\nnew" : "new");
      EXPECT_EQ(Narrow(info), e.Ok && std::string(h.Name) == "with info" ? "new info" : "old info");
    }
  }
  System.ModalTurn = nullptr;
  ZControl::CloseModalWindowsOnDeactivation = false;
}

TEST_F(EditTextDialog, TheViewerShowsTheTextWithOkAlone) {
  std::string shown;
  System.ModalTurn = [&](ZControl& w) {
    auto& d = dynamic_cast<ZEditTextDialog&>(w);
    EXPECT_EQ(Narrow(d.ID), "EditDialogMultiLine");
    EXPECT_EQ(d.CancelButton, nullptr);
    EXPECT_TRUE(d.Edit->IsReadOnly());
    EXPECT_TRUE(d.SaveWindowSize);
    // The helper owns its dialog, so the text is copied out during the run.
    shown = Narrow(d.Edit->GetText());
    ZDialogPressKey(d, ZSystemEventParams::KeyEscape);  // ends it too
  };
  ZShowEditTextMultiLineReadOnly(*Main, ZStringT<60>("Log"), ZStringT<60>("one\ntwo"));
  System.ModalTurn = nullptr;
  EXPECT_EQ(shown, "one\ntwo");
}

TEST_F(EditTextDialog, TheHandlerFormLeavesItsDialogRunningAsAWindowOfTheModule) {
  TextLog log;
  ZEditTextDialog* dialog = ZShowEditText(*Main, ZStringT<60>("Enter"), ZStringT<60>("12"),
                                          ZEvent<ZOnStringParams>::Handler::Make(&log, &TextLog::OnText, {}), 0,
                                          ZCharFilter::Integer, 0);
  // Takes ownership of the running dialog. Being declared after log, it is destroyed first, while
  // the handler's target still exists.
  std::unique_ptr<ZEditTextDialog> owned(dialog);
  EXPECT_TRUE(dialog->IsTopLevel());
  EXPECT_EQ(dialog->Module, &Module);
  EXPECT_EQ(dialog->OwnerWindow, Main);
  EXPECT_TRUE(dialog->Visible);
  EXPECT_EQ(dialog->CancelButton, nullptr);
  // Escape ends it with cancel: no text.
  ZDialogPressKey(*dialog, ZSystemEventParams::KeyEscape);
  EXPECT_FALSE(dialog->Visible);
  EXPECT_EQ(dialog->ModalValue, ZModalCancel);
  ZTestDrainUi();
  EXPECT_TRUE(log.Texts.empty());
}

TEST_F(EditTextDialog, OverAPlainControlTheDialogSitsOnItAndSavesNoPosition) {
  std::unique_ptr<ZEditTextDialog> over(Make("Name", 1));
  EXPECT_FALSE(over->SaveWindowPos);
  EXPECT_FALSE(over->MoveToScreenCenter);
  // Centred across the field, below its top.
  const V fieldAt(Main->Pos.x + Field->TotalPos.x, Main->Pos.y + Field->TotalPos.y);
  // Halving odd sizes rounds, so the centres may differ by one pixel. Field's TotalPos is relative
  // to its window, hence Main's own position is added above.
  EXPECT_NEAR(over->Pos.x + over->Size.x / 2, fieldAt.x + Field->Size.x / 2, 1);
  EXPECT_GE(over->Pos.y, fieldAt.y);

  std::unique_ptr<ZEditTextDialog> free(new ZEditTextDialog(*Main, ZStringT<60>("Ask"), ZStringT<60>("Name"),
                                                            ZStringT<60>(), 1, ZCharFilter::All, 0, 0, 0));
  EXPECT_TRUE(free->SaveWindowPos);
  EXPECT_TRUE(free->MoveToScreenCenter);
}

TEST_F(EditTextDialog, APasswordIsShownMaskedAndHandedBackAsTyped) {
  ZStringT<60> text("old");
  std::string shown;
  // The old text is selected when the run starts, so typing replaces it. The six characters of
  // "s3cret" show as six "#", while the caller's string receives the real ones.
  System.ModalTurn = [&](ZControl& w) {
    auto& d = dynamic_cast<ZEditTextDialog&>(w);
    Type(w, u"s3cret");
    shown = Narrow(d.Edit->GetDisplayedText());
    ZDialogPressKey(w, ZSystemEventParams::KeyReturn);
  };
  EXPECT_TRUE(ZShowEditText(*Main, ZStringT<60>("Password"), text, 1, ZCharFilter::All, 1));
  System.ModalTurn = nullptr;
  EXPECT_EQ(shown, "######");
  EXPECT_EQ(Narrow(text), "s3cret");
}

// Each helper's window id names a state file of its own, written when the
// run ends.
TEST_F(EditTextDialog, EachHelpersWindowKeepsItsOwnStateFile) {
  System.ModalTurn = [](ZControl& w) { w.EndModal(ZModalOk); };
  ZStringT<60> text("a"), info("b");
  ZShowEditText(*Main, ZStringT<60>("One"), text, 1, ZCharFilter::All, 0);
  ZShowEditTextMultiLine(*Main, ZStringT<60>("Two"), text, 1, ZCharFilter::All, 0);
  ZShowEditTextAndInfo(*Main, ZStringT<60>("Three"), text, ZStringT<60>("Notes"), info, 1, ZCharFilter::All, 0);
  System.ModalTurn = nullptr;
  for (const char* id : {"EditDialog", "EditDialogMultiLine", "EditDialogWithInfo"}) {
    // Never shown: it is built with the helper's id just to ask for the state file's name. The
    // ".winstate" ending in the search keeps "EditDialog" from matching the file of
    // "EditDialogMultiLine".
    ZEditTextDialog probe(*Main, ZStringT<60>(id), ZStringT<60>(), ZStringT<60>(), 1, ZCharFilter::All, 0, 0, 0);
    const std::string file = Narrow(probe.GetStateFileName());
    EXPECT_NE(file.find(std::string("Window_") + id + ".winstate"), std::string::npos) << file;
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
  }
}

}  // namespace
}  // namespace ZEditTextDialogTests
