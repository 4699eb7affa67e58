#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/ZButton.h"
#include "gui/ZControlContent.h"
#include "gui/ZControlValue.h"
#include "gui/ZEdit.h"
#include "gui/ZEditTextDialog.h"
#include "gui/ZLayout.h"
#include "gui/ZValueUnits.h"
#include "support/ZShownWindowTest.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZControlValueEditTextTests {
namespace {

using V = ZVector2DT<int>;

struct ChangeCounter : ZEventTarget {
  int Count = 0;
  void OnChanged(ZOnNotifyParams&) { ++Count; }
};

// A shown window holding value buttons; the text dialogs open over them.
class EditAsText : public ZShownWindowTest {
protected:
  ChangeCounter Changes;

  void SetUp() override {
    ZShownWindowTest::SetUp();
    Main->Show();
  }
  // A value button owning value, labelled when label is given.
  ZValueButton& Button(ZValue* value, const char* label = nullptr, ZValue* maxValue = nullptr) {
    auto* button = new ZValueButton(*Main, ZStringT<60>("Value"), value, 1);
    if (maxValue) {
      button->MaxValue = maxValue;
      button->ValueFlags |= ZControlValue::OwnsMaxValue;
    }
    if (label) Main->CreateLabelForControl<ZLabel>(ZContent(label, 24), *button);
    button->OnChange.Add(&Changes, &ChangeCounter::OnChanged);
    return *button;
  }
  static std::string Text(ZEditTextDialog& dialog) { return Narrow(dialog.Edit->GetText()); }
};

TEST_F(EditAsText, OpensTheValuesDialogOverTheControlAndOkSetsTheTypedValue) {
  auto* gain = new ZValueGain(ZTypeStorage<double>(0.0, 1), -24, 24);
  ZValueButton& button = Button(gain, "Gain");
  button.ShowEditText(0);
  ZEditTextDialog* dialog = button.EditDialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Narrow(dialog->ID), "ValueByText");
  EXPECT_EQ(Narrow(dialog->Caption), "Enter new value : Gain");
  EXPECT_EQ(Text(*dialog), Narrow(gain->GetText()));
  EXPECT_TRUE(dialog->Visible);
  EXPECT_TRUE(dialog->ModalWithoutLoop);
  EXPECT_EQ(dialog->OwnerWindow, Main);
  EXPECT_FALSE(dialog->SaveWindowPos);  // placed over the control

  // Typed beyond the range: the value ends at its maximum, at once.
  dialog->Edit->SetText(ZStringT<60>("30"));
  dialog->OkButton->Click(V(1, 1));
  EXPECT_EQ(gain->GetValue(), 24);
  EXPECT_EQ(Changes.Count, 1);
  EXPECT_EQ(Narrow(button.GetContent(nullptr, V(0, 0)).GetText()), Narrow(gain->GetText()));

  // Cancel leaves the value; a new dialog replaces the last one.
  button.ShowEditText(0);
  ASSERT_NE(button.EditDialog, nullptr);
  button.EditDialog->Edit->SetText(ZStringT<60>("-6"));
  button.EditDialog->CancelButton->Click(V(1, 1));
  EXPECT_EQ(gain->GetValue(), 24);
  EXPECT_EQ(Changes.Count, 1);
}

TEST_F(EditAsText, TheMaximumFormUsesTheSharedDialogAndSetsTheSecondValue) {
  auto* low = new ZValueGain(ZTypeStorage<double>(-6.0, 1), -24, 24);
  auto* high = new ZValueGain(ZTypeStorage<double>(6.0, 1), -24, 24);
  ZValueButton& button = Button(low, nullptr, high);
  button.ShowEditText(1);
  ZEditTextDialog* dialog = button.EditDialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Narrow(dialog->ID), "EditDialog");
  EXPECT_EQ(Narrow(dialog->Caption), "Enter new maximum value");
  EXPECT_EQ(Text(*dialog), Narrow(high->GetText()));
  dialog->Edit->SetText(ZStringT<60>("12"));
  dialog->OkButton->Click(V(1, 1));
  EXPECT_EQ(high->GetValue(), 12);
  EXPECT_EQ(low->GetValue(), -6);
  EXPECT_EQ(Changes.Count, 1);
}

TEST_F(EditAsText, DoesNothingWithoutTheValueItEdits) {
  ZValueButton& empty = Button(nullptr);
  empty.ShowEditText(0);
  empty.ShowEditText(1);
  EXPECT_EQ(empty.EditDialog, nullptr);
  ZValueButton& single = Button(new ZValueGain(ZTypeStorage<double>(0.0, 1), -24, 24));
  single.ShowEditText(1);
  EXPECT_EQ(single.EditDialog, nullptr);
}

}  // namespace
}  // namespace ZControlValueEditTextTests
