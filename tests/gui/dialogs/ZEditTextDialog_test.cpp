#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/ZButton.h"
#include "gui/ZControl.h"
#include "gui/controls/ZEdit.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZPanel.h"
#include "support/ZShownWindowTest.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZEditTextDialogTests {
namespace {

using V = ZVector2DT<int>;

struct TextLog : ZEventTarget {
  std::vector<std::string> Texts;
  std::vector<ZControl*> Senders;
  void OnText(ZOnStringParams& p) {
    Texts.push_back(Narrow(p.Text));
    Senders.push_back(p.Control);
  }
};

class EditTextDialog : public ZShownWindowTest {
protected:
  ZControl* Field = nullptr;

  void SetUp() override {
    ZShownWindowTest::SetUp();
    new ZLayoutTop(*Main);
    Field = new ZControl(*Main, ZStringT<60>("Field"));
    Field->MinClientSize = V(80, 20);
    Main->Layouts[0]->Add(*Field);
    Main->Show();
  }
  ZEditTextDialog* Make(const char* caption, char cancel) {
    return new ZEditTextDialog(*Field, ZStringT<60>("Ask"), ZStringT<60>(caption), ZStringT<60>("start"), cancel,
                               ZCharFilter::All, 0, 0, 0);
  }
};

TEST_F(EditTextDialog, IsAHiddenWindowOwnedByTheCallersWindowWithTheFieldTheContainerAndTheButtons) {
  std::unique_ptr<ZEditTextDialog> dialog(Make("Name", 1));
  EXPECT_TRUE(dialog->IsTopLevel());
  EXPECT_EQ(dialog->Parent, nullptr);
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
  for (const Case c : {Case{"ok", 0, true}, Case{"cancel", 1, false}, Case{"close", 2, false}}) {
    SCOPED_TRACE(c.name);
    TextLog log;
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
      EXPECT_EQ(log.Senders, std::vector<ZControl*>{dialog.get()});
    } else {
      EXPECT_TRUE(log.Texts.empty());
    }
    ZTestDrainUi();
    EXPECT_EQ(log.Texts.size(), c.fires ? 1u : 0u);
  }
}

TEST_F(EditTextDialog, ARunInTheModalLoopEndsWithOkWithoutTheTextEvent) {
  std::unique_ptr<ZEditTextDialog> dialog(Make("Name", 1));
  TextLog log;
  dialog->OnText.Add(&log, &TextLog::OnText);
  System.ModalTurn = [&](ZControl&) { dialog->OkButton->Click(V(1, 1)); };
  EXPECT_EQ(dialog->DoModal(), ZModalOk);
  EXPECT_TRUE(log.Texts.empty());
  EXPECT_EQ(Narrow(dialog->Edit->GetText()), "start");
}

TEST_F(EditTextDialog, TheFieldsTextChangesOnlyForADifferentText) {
  std::unique_ptr<ZEditTextDialog> dialog(Make("Name", 1));
  ZEdit& edit = *dialog->Edit;
  edit.SetSelection(0, 5);
  edit.SetText(ZStringT<60>("start"));
  EXPECT_EQ(edit.SelectionEnd, 5);
  edit.SetText(ZStringT<60>("Start"));
  EXPECT_LT(edit.SelectionEnd, 0);
  EXPECT_EQ(Narrow(edit.GetText()), "Start");
}

}  // namespace
}  // namespace ZEditTextDialogTests
