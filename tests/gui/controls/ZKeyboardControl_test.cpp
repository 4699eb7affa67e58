// The on-screen keyboard: key groups by filter, capitals, and the events
// its keys send to the bound edit.
#include "gui/controls/ZKeyboardControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "support/ZTextControlPixelsTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace ZKeyboardControlTests {
namespace {

// Finds keys by walking the keyboard's control tree and clicks them, so that a test goes through a
// key's own click handling and checks the text of the edit.
class Keyboards : public ZTextControlPixelsTest {
protected:
  // Every control of the subtree named id, depth first.
  static ZControl* Find(ZControl& root, const char* id) {
    // The root is tested before its children, so the first match on the way down is returned,
    // which can be root itself, and null if nothing matches.
    if (Narrow(root.ID) == id) return &root;
    for (int i = 0; i < root.GetChildCount(); ++i)
      if (ZControl* found = Find(*root.GetChild(i), id)) return found;
    return nullptr;
  }
  // The key whose code is code.
  static ZButton* Key(ZControl& root, int code) {
    for (int i = 0; i < root.GetChildCount(); ++i) {
      ZControl* c = root.GetChild(i);
      // The tag is tested before GetKeyCode is called, so buttons without a tag at 0 are passed
      // over. Their children are still searched below.
      if (auto* key = dynamic_cast<ZButton*>(c); key && c->Tags.Get(0) && ZKeyboardControl::GetKeyCode(*c) == code)
        return key;
      if (ZButton* found = Key(*c, code)) return found;
    }
    return nullptr;
  }
  // The queue is drained after each click, so the edit has changed before the next key is looked
  // up or the text is checked. A missing key ends only this function: the failure is recorded and
  // the calling test goes on.
  static void Press(ZKeyboardControl& keyboard, int code) {
    ZButton* key = Key(keyboard, code);
    ASSERT_NE(key, nullptr) << code;
    key->Click(key->TotalPos);
    ZTestDrainUi();
  }
  // Each character is used as a key code. Letter keys have the codes of capitals, so letters are
  // passed as capitals even where the edit receives small ones.
  static void Press(ZKeyboardControl& keyboard, const char* keys) {
    for (const char* c = keys; *c; ++c) Press(keyboard, *c);
  }
};

TEST_F(Keyboards, TheFilterChoosesTheKeyGroupsAndDisablesWhatItRejects) {
  struct Case {
    const char* Name;
    ZCharFilter::Interface* Filter;
    bool Letters, Numbers, Operators;
    // An empty string means that the whole pad is enabled. The integer filter disables the point
    // but keeps the minus sign; AlphaStrict shows the pad but disables both.
    std::string Disabled;  // keys of the pad shown disabled
  } cases[] = {
      {"all", nullptr, true, true, true, ""},
      {"all filter", &ZCharFilter::All, true, true, true, ""},
      {"alpha", &ZCharFilter::AlphaStrict, true, true, false, ".-"},
      {"integer", &ZCharFilter::Integer, false, true, false, "."},
      {"float", &ZCharFilter::Float, false, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* keyboard = new ZKeyboardControl(Window, ZStringT<60>("Keyboard"), c.Filter, 0);
    EXPECT_EQ(keyboard->ControlType, ZControlType::Empty);
    EXPECT_EQ(Find(*keyboard, "Letters") != nullptr, c.Letters);
    EXPECT_EQ(Find(*keyboard, "Spacebar") != nullptr, c.Letters);
    ZControl* numbers = Find(*keyboard, "Numbers");
    // The code below uses numbers without a further check, so a new case needs Numbers to be true.
    ASSERT_EQ(numbers != nullptr, c.Numbers);
    // A pad alone is at least 150 wide.
    EXPECT_EQ(numbers->MinClientSize.x, c.Letters ? 0 : 150);
    for (char k : std::string("0123456789.-")) {
      // The search starts at the pad, so a key with the same code in another group cannot satisfy
      // it.
      ZButton* key = Key(*numbers, k);
      ASSERT_NE(key, nullptr) << k;
      EXPECT_EQ(key->Enabled, c.Disabled.find(k) == std::string::npos) << k;
      EXPECT_FALSE(key->TabStop);
      EXPECT_EQ(key->GetStdFont(), ZStdFont::Large2);
    }
    if (c.Letters) {
      EXPECT_EQ(Find(*keyboard, "Letters")->LayoutRatio.x, 10);
      EXPECT_EQ(numbers->LayoutRatio.x, 3);
      EXPECT_NE(Key(*keyboard, 'Q'), nullptr);
      EXPECT_NE(Key(*keyboard, 'M'), nullptr);
      EXPECT_TRUE(Key(*keyboard, 'Q')->Enabled);
    }
    // A filter that takes any character (a formula) has the operator keys.
    ZControl* operators = Find(*keyboard, "Operators");
    ASSERT_EQ(operators != nullptr, c.Operators);
    if (c.Operators) {
      EXPECT_EQ(operators->LayoutRatio.x, 2);
      for (char k : std::string("()*/+^,")) {
        ZButton* key = Key(*operators, k);
        ASSERT_NE(key, nullptr) << k;
        EXPECT_TRUE(key->Enabled) << k;
        EXPECT_FALSE(key->TabStop);
      }
    }
    // The special keys: Backspace and Delete only on a single-line one.
    ZControl* special = Find(*keyboard, "SpecKeys2");
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->LayoutRatio.x, 0);
    // The codes are ASCII: 8 is Backspace, 127 Delete, 9 Tab and 13 Return.
    EXPECT_NE(Key(*special, 8), nullptr);
    EXPECT_NE(Key(*special, 127), nullptr);
    EXPECT_EQ(Key(*special, 9), nullptr);
    EXPECT_EQ(Key(*special, 13), nullptr);
    Window.DestroyControls(0);
  }
  // The last argument, 1 instead of 0, asks for the multi-line form, which adds Tab and Return.
  auto* multi = new ZKeyboardControl(Window, ZStringT<60>("Keyboard"), nullptr, 1);
  EXPECT_NE(Key(*multi, 9), nullptr);
  EXPECT_NE(Key(*multi, 13), nullptr);
  EXPECT_EQ(multi->EnterIcon.Size, ZVector2DT<int>(24, 12));
  EXPECT_EQ(multi->BackspaceIcon.Size, ZVector2DT<int>(20, 5));
}

TEST_F(Keyboards, AFormulaIsTypedWithTheOperatorAndBracketKeys) {
  auto* edit = Place(new ZEdit(Window, ZStringT<60>("e"), ZStringT<60>("sin")), ZRectT<int>(0, 0, 99, 15));
  edit->SetTextCursorPos(3);
  ZKeyboardControl* keyboard = edit->CreateVirtualKeyboard(Window);
  // The X is typed small: the bracket before it is skipped and the letter "n" of "sin" decides.
  Press(*keyboard, "(X*2+1)/3^2,");
  EXPECT_EQ(U16(edit->GetText()), u"sin(x*2+1)/3^2,");
}

TEST_F(Keyboards, LettersAreCapitalsAtTheStartOfTheTextAndOfEachSentence) {
  struct Case {
    const char* Start;
    int Caret;
    // An end of -1 means no selection. In "ab. cd" the selection 4 to 6 covers "cd" with the caret
    // inside it at 5. The text before 4 decides: the space is skipped, the full stop is found, and
    // X stays a capital. In "ab cd" the selection runs backwards from 5 to 3, so the text before 3
    // decides: "b" is found and the result is "ab x".
    int SelectionStart, SelectionEnd;
    const char* Keys;
    std::u16string Typed;
  } cases[] = {
      {"", 0, 0, -1, "ABC", u"Abc"},
      {"", 0, 0, -1, "HI. THERE", u"Hi. There"},
      {"Ok?", 3, 3, -1, " YES", u"Ok? Yes"},
      {"No!", 3, 3, -1, "A", u"No!A"},
      {"(", 1, 1, -1, "AB", u"(Ab"},  // other characters are skipped
      {"", 0, 0, -1, "A1B", u"A1b"},  // after a digit: small
      {"Go.", 3, 3, -1, " X", u"Go. X"},
      // With a selection the character before it decides, and the letter
      // replaces it.
      {"ab. cd", 5, 4, 6, "X", u"ab. X"},
      {"ab cd", 5, 5, 3, "X", u"ab x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    auto* edit = Place(new ZEdit(Window, ZStringT<60>("e"), ZStringT<60>(c.Start)), ZRectT<int>(0, 0, 99, 15));
    edit->SetTextCursorPos(c.Caret);
    edit->SetSelection(c.SelectionStart, c.SelectionEnd);
    ZKeyboardControl* keyboard = edit->CreateVirtualKeyboard(Window);
    EXPECT_EQ(Narrow(keyboard->ID), "Keyboard");
    EXPECT_EQ(keyboard->BoundEdit, edit);
    Press(*keyboard, c.Keys);
    EXPECT_EQ(U16(edit->GetText()), c.Typed);
    Window.DestroyControls(0);
  }
}

TEST_F(Keyboards, SpecialKeysActAsOnTheRealKeyboardAndTheEditsRulesApply) {
  auto* edit = Place(new ZEditMultiLine(Window, ZStringT<60>("e"), ZStringT<60>("ab")), ZRectT<int>(0, 0, 99, 49));
  edit->SetTextCursorPos(2);
  ZKeyboardControl* keyboard = edit->CreateVirtualKeyboard(Window);
  Press(*keyboard, 13);
  Press(*keyboard, 9);
  Press(*keyboard, "C");
  EXPECT_EQ(U16(edit->GetText()), u"ab\n\tc");  // after a letter of the line above
  // Backspace removes the "c" before the caret. Delete, with the caret at 0, then removes the "a"
  // after it, which leaves "b", the newline and the tab.
  Press(*keyboard, 8);
  edit->SetTextCursorPos(0);
  Press(*keyboard, 127);
  EXPECT_EQ(U16(edit->GetText()), u"b\n\t");
  // Read-only: no key changes anything.
  edit->SetReadOnly(true);
  // The three presses cover a character, an erasing key and a line break. The keys must still be
  // found, since Press fails on a missing one.
  Press(*keyboard, "X");
  Press(*keyboard, 8);
  Press(*keyboard, 13);
  EXPECT_EQ(U16(edit->GetText()), u"b\n\t");
  // The edit's filter rejects what the keyboard offers: AlphaStrict shows
  // the space bar, and the edit takes no space.
  auto* line = Place(new ZEdit(Window, ZStringT<60>("l"), ZStringT<60>("a")), ZRectT<int>(0, 50, 99, 59));
  // Set before the keyboard is made, because a keyboard is given its filter on construction.
  line->SetCharFilter(ZCharFilter::AlphaStrict);
  line->SetTextCursorPos(1);
  ZKeyboardControl* alpha = line->CreateVirtualKeyboard(Window);
  // Had the space been taken, the text would end as "a b". The B becomes small because it follows
  // the "a".
  Press(*alpha, ' ');
  Press(*alpha, "B");
  EXPECT_EQ(U16(line->GetText()), u"ab");
}

}  // namespace
}  // namespace ZKeyboardControlTests
