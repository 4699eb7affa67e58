// The least edit field: its selection and the Return notification.
#include "gui/controls/ZEdit.h"

#include <gtest/gtest.h>

#include "gui/controls/ZButton.h"
#include "gui/ZLayout.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZUiTick.h"

namespace ZEditTests {
namespace {

using Ev = ZSystemEventParams;

class Edits : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  void SetUp() override { Module.DefaultStyle = &Style; }
  void TearDown() override { Module.DefaultStyle = nullptr; }
};

TEST_F(Edits, TheSelectionIsReportedClippedToTheTextAndClearedByANewText) {
  ZControl window(Module.GetRootControl(), ZStringT<60>("W"));
  auto* edit = new ZEdit(window, ZStringT<60>("e"), ZStringT<60>("sample"));
  struct Case {
    int Start, End;
    int First, Last;
  } cases[] = {
      {0, -1, -1, -1},          // none
      {2, 2, 2, 1},             // empty
      {1, 4, 1, 3},
      {4, 1, 1, 3},             // either order
      {0, 0x7FFFFFFF, 0, 5},    // to the end
      {3, 100, 3, 5},
  };
  for (const Case& c : cases) {
    edit->SetSelection(c.Start, c.End);
    int first = 0, last = 0;
    edit->GetSelection(first, last);
    EXPECT_EQ(first, c.First) << c.Start << ".." << c.End;
    EXPECT_EQ(last, c.Last) << c.Start << ".." << c.End;
  }
  // The same text keeps the selection; another clears it.
  edit->SetText(ZStringT<60>("sample"));
  EXPECT_EQ(edit->SelectionEnd, 100);
  EXPECT_FALSE(edit->Modified);
  edit->SetText(ZStringT<60>("Sample"));
  EXPECT_TRUE(edit->Modified);
  int first = 0, last = 0;
  edit->GetSelection(first, last);
  EXPECT_LT(first, 0);
}

TEST_F(Edits, ReturnIsTheFieldsWhenItHasEnterHandlersElseTheDefaultButtons) {
  struct Heard : ZEventTarget {
    int Enters = 0;
    void OnEnter(ZOnNotifyParams& p) {
      ++Enters;
      EXPECT_NE(dynamic_cast<ZEdit*>(p.Control), nullptr);
    }
  } heard;
  for (bool bound : {true, false}) {
    auto* dialog = new ZControl(Module.GetRootControl(), ZStringT<60>("Dialog"));
    dialog->MakeWindow(nullptr, ZStringT<60>("Dialog"), 1, ZVector2DT<int>(), ZVector2DT<int>(200, 100), 0);
    new ZLayoutTop(*dialog);
    auto* edit = new ZEdit(*dialog, ZStringT<60>("line"));
    dialog->Layouts[0]->Add(*edit);
    ZButton* ok = nullptr;
    dialog->CreateOkCancelButtons(0, &ok, ZContent(), ZContent());
    ok->TabStop = false;
    if (bound) edit->OnEnter.Add(&heard, &Heard::OnEnter);
    heard.Enters = 0;
    int turns = 0;
    System.ModalTurn = [&](ZControl& w) {
      if (turns++ == 0) {
        edit->SetFocus();
        Ev down, up;
        down.type = Ev::KeyDown;
        up.type = Ev::KeyUp;
        down.key = up.key = Ev::KeyReturn;
        EXPECT_EQ(edit->Event(down) != 0, bound);
        EXPECT_EQ(edit->Event(up) != 0, bound);
        ZTestDrainUi();
        w.EventDispatcher(down);
        w.EventDispatcher(up);
        ZTestDrainUi();
      }
      if (w.ModalValue == ZModalNone) w.EndModal(ZModalNo);
    };
    EXPECT_EQ(dialog->DoModal(), bound ? ZModalNo : ZModalOk);
    System.ModalTurn = nullptr;
    EXPECT_EQ(heard.Enters, bound ? 2 : 0);
    delete dialog;
  }
}

}  // namespace
}  // namespace ZEditTests
