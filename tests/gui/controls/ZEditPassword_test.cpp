// The password edit: the mask over the stored text and its "Show" toggle.
#include "gui/controls/ZEditPassword.h"

#include <gtest/gtest.h>

#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZStreamTest.h"

namespace ZEditPasswordTests {
namespace {

using R = ZRectT<int>;

class PasswordEdits : public ZControlPixelsTest {};

TEST_F(PasswordEdits, TheFieldShowsOneMaskPerCharacterUntilShowIsPressed) {
  auto* edit = Place(new ZEditPassword(Window, ZStringT<60>("P"), ZStringT<60>("abc"), 0), R(0, 0, 99, 19));
  EXPECT_EQ(Narrow(edit->GetText()), "abc");
  EXPECT_EQ(Narrow(edit->GetDisplayedText()), "###");
  edit->SetText(ZStringT<60>("secret"));
  EXPECT_EQ(Narrow(edit->GetText()), "secret");
  EXPECT_EQ(Narrow(edit->GetDisplayedText()), "######");

  // "Show" is a toggle at the right edge bound to the show flag.
  ZButton* show = edit->ShowButton;
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->Parent, edit);
  EXPECT_EQ(Narrow(show->ID), "Show");
  EXPECT_EQ(Narrow(show->Content.GetText()), "Show");
  ASSERT_NE(dynamic_cast<ZLayoutRight*>(show->PlacingLayout), nullptr);
  EXPECT_EQ(edit->ShowPassword, 0);

  const bool shown[] = {true, false, true};
  for (const bool expectShown : shown) {
    show->Click(ZVector2DT<int>());
    ZTestDrainUi();
    EXPECT_EQ(edit->ShowPassword != 0, expectShown);
    EXPECT_TRUE(show->IsSwitched() == expectShown);
    EXPECT_EQ(Narrow(edit->GetDisplayedText()), expectShown ? "secret" : "######");
  }
  // The mask changes nothing of the text.
  EXPECT_EQ(Narrow(edit->GetText()), "secret");
}

TEST_F(PasswordEdits, AnEmptyPasswordShowsNothing) {
  ZEditPassword edit(Window, ZStringT<60>("P"), ZStringT<60>(), 1);
  EXPECT_EQ(Narrow(edit.GetDisplayedText()), "");
  EXPECT_EQ(edit.MaskChar, u'#');
}

}  // namespace
}  // namespace ZEditPasswordTests
