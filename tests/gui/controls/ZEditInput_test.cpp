// The edit field's input: keys, mouse, clipboard, context menu, the
// on-screen keyboard window and help.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "appkit/Pasteboard.h"
#include "data/ZXmlItem.h"
#include "gui/ZClipboard.h"
#include "gui/views/ZMenu.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "gui/controls/ZKeyboardControl.h"
#include "support/ZDialogWatcher.h"
#include "support/ZMenuTest.h"
#include "support/ZTextControlPixelsTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace ZEditInputTests {
namespace {

using Ev = ZSystemEventParams;
constexpr uint8 Cmd = Ev::ModifierCommand, Shift = Ev::ModifierShift;

// Changes and Return notifications are counted apart, because closing the keyboard window raises
// both.
struct Changes : ZEventTarget {
  int Count = 0;
  int Enters = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
  void OnEnter(ZOnNotifyParams&) { ++Enters; }
};

class EditInput : public ZTextControlPixelsTest {
protected:
  Changes Heard;
  void SetUp() override {
    ZTextControlPixelsTest::SetUp();
    ZPasteboardStandIn::Reset();
  }
  void TearDown() override {
    ZPasteboardStandIn::Reset();
    ZTextControlPixelsTest::TearDown();
  }
  // Creates an edit in the window's upper left corner. The change handler is added last, so the
  // initial text is not counted as a change. A nonzero keyButton gives the edit its button for the
  // on-screen keyboard.
  ZEdit* Make(const char* text, bool multi = false, char keyButton = 0) {
    ZEdit* edit = multi ? new ZEditMultiLine(Window, ZStringT<60>("e"), ZStringT<60>(text), keyButton)
                        : new ZEdit(Window, ZStringT<60>("e"), ZStringT<60>(text), keyButton);
    Place(edit, ZRectT<int>(0, 0, 99, 49));
    // Brings the line list up to date with the text and the size just given, before clicks and
    // caret keys are tested against it.
    edit->ActualiseLineList();
    edit->OnChange.Add(&Heard, &Changes::OnChange);
    return edit;
  }
  // Passes on the result of Event: 1 if the key was consumed, 0 if not.
  static int Down(ZEdit& edit, int32 key, uint8 flags = 0) {
    return edit.Event(Event(Ev::KeyDown, ZVector2DT<int>(), flags, key));
  }
  static int Up(ZEdit& edit, int32 key, uint8 flags = 0) {
    return edit.Event(Event(Ev::KeyUp, ZVector2DT<int>(), flags, key));
  }
  // Sends character events without key events. Each must be consumed even where the edit inserts
  // nothing, as with a tab or in a read-only edit, so what was typed has to be checked in the
  // text.
  static void Type(ZEdit& edit, const std::u16string& text) {
    for (char16_t c : text) {
      Ev e = Event(Ev::Character);
      e.character = c;
      EXPECT_EQ(edit.Event(e), 1);
    }
  }
  static std::pair<int, int> Selection(const ZEdit& edit) { return {edit.SelectionStart, edit.SelectionEnd}; }
  // Returns the changes since the last call and starts again at zero. Waiting UI work is run first
  // so that late notifications are included. Called for its side effect alone, it clears the count
  // before the next step.
  int DrainedChanges() {
    ZTestDrainUi();
    const int n = Heard.Count;
    Heard.Count = 0;
    return n;
  }
  static void Clip(const std::u16string& text) { ZClipboard::Set(ZStringT<60>(text.c_str())); }
};

// The first number of a selection is the anchor and stays put while Shift is held, so the end may
// lie before it. In "abcdef" a click puts the caret at 3, Shift+Home selects (3, 0), and Shift+End
// then selects (3, 6), not (0, 6).
TEST_F(EditInput, MovingKeysMoveTheCaretAndShiftExtendsFromOneAnchor) {
  struct Step {
    int32 Key;
    uint8 Flags;
    int Caret;
    std::pair<int, int> Selection;  // (anchor, end); end -1: none
  };
  // The word case starts at 6 in "one two  three". Command+Left goes to word starts, 4 and then 0.
  // Command+Right goes to word ends, 3 and then 7, but stops at 8 between the two spaces before it
  // reaches 14. In the multi-line case Shift+End stops at 2, before the newline, and Arrow Down
  // from 0 lands on 3, the first character after it.
  struct Case {
    const char* Name;
    bool Multi;
    const char* Text;
    int ClickX;  // a plain click first, in the first line
    std::vector<Step> Steps;
  } cases[] = {
      {"shift home then end", false, "abcdef", 17, {{Ev::KeyHome, Shift, 0, {3, 0}}, {Ev::KeyEnd, Shift, 6, {3, 6}}}},
      {"multi-line home and end stay in the line", true, "ab\ncdef", 7,
       {{Ev::KeyEnd, Shift, 2, {1, 2}}, {Ev::KeyHome, 0, 0, {0, -1}}, {Ev::KeyArrowDown, 0, 3, {3, -1}},
        {Ev::KeyEnd, 0, 7, {7, -1}}}},
      {"left and right", false, "abcd", 12,
       {{Ev::KeyArrowLeft, 0, 1, {1, -1}}, {Ev::KeyArrowRight, 0, 2, {2, -1}}, {Ev::KeyArrowRight, Shift, 3, {2, 3}},
        {Ev::KeyArrowRight, Shift, 4, {2, 4}},
        // Without shift on a selection: to its left or right end.
        {Ev::KeyArrowLeft, 0, 2, {2, -1}}, {Ev::KeyArrowLeft, Shift, 1, {2, 1}},
        {Ev::KeyArrowRight, 0, 2, {2, -1}}, {Ev::KeyArrowRight, 0, 3, {3, -1}}}},
      {"word stops", false, "one two  three", 30,  // inside "two", caret 6
       {{Ev::KeyArrowLeft, Cmd, 4, {4, -1}}, {Ev::KeyArrowLeft, Cmd, 0, {0, -1}},
        {Ev::KeyArrowRight, Cmd, 3, {3, -1}}, {Ev::KeyArrowRight, Cmd, 7, {7, -1}},
        {Ev::KeyArrowRight, Cmd, 8, {8, -1}}, {Ev::KeyArrowRight, Cmd, 14, {14, -1}}}},
      {"from just after a space to the previous word", false, "one two", 22,  // caret 4
       {{Ev::KeyArrowLeft, Cmd, 0, {0, -1}}}},
      {"up and down keep the column", true, "abcd\nab\nabcdef", 17,  // caret 3
       {{Ev::KeyArrowDown, 0, 7, {7, -1}}, {Ev::KeyArrowDown, Shift, 10, {7, 10}}, {Ev::KeyArrowUp, 0, 7, {7, -1}},
        {Ev::KeyPageDown, 0, 10, {10, -1}}, {Ev::KeyPageUp, 0, 2, {2, -1}}}},
  };
  // In the column case the lines start at 0, 5 and 8. From caret 3, Arrow Down reaches 7, the end
  // of the shorter "ab". The next Down gives 10, which is column 2 of the last line: the column
  // comes from where the caret is now, and the 3 it began with is not remembered. Page Up from
  // there goes to column 2 of the first line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZEdit* edit = Make(c.Text, c.Multi);
    ASSERT_EQ(edit->Event(Event(Ev::LeftButtonDown, edit->TotalPos + ZVector2DT<int>(c.ClickX, 2))), 1);
    for (const Step& s : c.Steps) {
      SCOPED_TRACE(::testing::Message() << "key " << s.Key << " flags " << int(s.Flags));
      EXPECT_EQ(Down(*edit, s.Key, s.Flags), 1);
      EXPECT_EQ(edit->GetTextCursorPos(), s.Caret);
      EXPECT_EQ(Selection(*edit).first, s.Selection.first);
      EXPECT_EQ(Selection(*edit).second, s.Selection.second);
    }
    // Moving the caret and selecting are not changes.
    EXPECT_EQ(DrainedChanges(), 0);
    // Removes the edit, so the next case starts in an empty window. The pointer must not be used
    // after this.
    Window.DestroyControls(0);
  }
}

TEST_F(EditInput, KeysAnEditDoesNotUseGoOnToTheControl) {
  // Passed on, Up and Down and Tab move the focus, Escape would close the
  // window (not here), the rest is nobody's.
  Window.CloseOnEscape = false;
  struct Case {
    bool Multi, ReadOnly;
    int32 Key;
    uint8 Flags;
    // Press and release are answered separately. Page Down in a one-line edit gives 0 when pressed
    // and 1 when released, and a letter in a read-only edit gives 1 and then 0.
    int DownUsed, UpUsed;
    bool MovesFocus;
  } cases[] = {
      {false, false, Ev::KeyArrowUp, 0, 1, 1, true},
      {false, false, Ev::KeyArrowDown, 0, 1, 1, true},
      {false, false, Ev::KeyPageDown, 0, 0, 1, false},
      {true, false, Ev::KeyArrowUp, 0, 1, 1, false},  // the first line: nothing, consumed
      {true, false, Ev::KeyArrowDown, 0, 1, 1, false},
      {false, false, Ev::KeyTab, 0, 1, 1, true},
      {false, false, Ev::KeyEscape, 0, 0, 0, false},
      {false, false, Ev::KeyReturn, 0, 0, 0, false},  // no OnEnter handler
      {false, false, Ev::KeyF1, 0, 1, 1, false},
      {false, true, Ev::KeyF1, 0, 0, 0, false},
      {false, true, Ev::KeyBackspace, 0, 0, 0, false},
      {false, true, Ev::KeyReturn, 0, 0, 0, false},
      {false, true, u'A', 0, 1, 0, false},
      {false, true, u'C', Cmd, 1, 0, false},
      {false, true, u'V', Cmd, 1, 0, false},
      {false, true, Ev::KeyHome, 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Multi << c.ReadOnly << " key " << c.Key);
    // An edit on either side gives the focus somewhere to go, both backwards and forwards.
    Place(new ZEdit(Window, ZStringT<60>("before")), ZRectT<int>(0, 52, 49, 59));
    ZEdit* edit = Make("ab", c.Multi);
    Place(new ZEdit(Window, ZStringT<60>("after")), ZRectT<int>(50, 52, 99, 59));
    edit->SetReadOnly(c.ReadOnly);
    // The chain is brought up to date once all three edits exist and before the focus is set,
    // because Up, Down and Tab move the focus between them.
    Window.ActualiseControlChain();
    edit->SetFocus();
    ASSERT_EQ(Window.FocusedControl, edit);
    EXPECT_EQ(Down(*edit, c.Key, c.Flags), c.DownUsed);
    EXPECT_EQ(Up(*edit, c.Key, c.Flags), c.UpUsed);
    EXPECT_EQ(Window.FocusedControl != edit, c.MovesFocus);
    // No key in the table alters the text, consumed or not: a letter's key press inserts nothing,
    // since typing comes through character events.
    EXPECT_EQ(U16(edit->GetText()), u"ab");
    Window.DestroyControls(0);
  }
}

TEST_F(EditInput, TypingAndDeletingChangeTheTextAndNotify) {
  ZEdit* edit = Make("");
  Type(*edit, u"abc");
  EXPECT_EQ(U16(edit->GetText()), u"abc");
  EXPECT_EQ(edit->GetTextCursorPos(), 3);
  EXPECT_EQ(DrainedChanges(), 3);
  // Control characters are not typed; Command+Tab inserts a tab.
  Type(*edit, u"\t");
  EXPECT_EQ(Down(*edit, Ev::KeyTab, Cmd), 1);
  EXPECT_EQ(U16(edit->GetText()), u"abc\t");
  // The one change is Command+Tab. The tab sent as a character was consumed but added nothing.
  EXPECT_EQ(DrainedChanges(), 1);
  // Backspace at 0 and Delete at the end change nothing and still notify.
  edit->SetTextCursorPos(0);
  EXPECT_EQ(Down(*edit, Ev::KeyBackspace), 1);
  // Position 4 is the end of the text, after the tab.
  edit->SetTextCursorPos(4);
  EXPECT_EQ(Down(*edit, Ev::KeyDelete), 1);
  EXPECT_EQ(U16(edit->GetText()), u"abc\t");
  EXPECT_EQ(DrainedChanges(), 2);
  // The caret is still at the end, so this removes the tab. Delete at 0 then removes the "a",
  // leaving "bc".
  EXPECT_EQ(Down(*edit, Ev::KeyBackspace), 1);
  edit->SetTextCursorPos(0);
  EXPECT_EQ(Down(*edit, Ev::KeyDelete), 1);
  EXPECT_EQ(U16(edit->GetText()), u"bc");
  // A selection goes as a whole, and typing replaces it.
  edit->SetSelection(0, 2);
  Type(*edit, u"x");
  EXPECT_EQ(U16(edit->GetText()), u"x");
  // After typing, the anchor sits at the caret and the end is -1, which means no selection.
  EXPECT_EQ(Selection(*edit), std::pair(1, -1));
  // Command+A selects the whole text without a change.
  DrainedChanges();
  EXPECT_EQ(Down(*edit, u'A', Cmd), 1);
  EXPECT_EQ(Selection(*edit), std::pair(0, 1));
  EXPECT_EQ(DrainedChanges(), 0);
  // Read-only takes characters and does nothing.
  edit->SetReadOnly(true);
  Type(*edit, u"y");
  EXPECT_EQ(U16(edit->GetText()), u"x");
  // Return in a multi-line edit is a newline.
  ZEdit* multi = Make("ab", true);
  multi->SetTextCursorPos(1);
  EXPECT_EQ(Down(*multi, Ev::KeyReturn), 1);
  EXPECT_EQ(U16(multi->GetText()), u"a\nb");
}

// A paste first removes the selection, then filters, then takes as many characters as the maximum
// length leaves room for. With a limit of 3, "abc" with its first two characters selected has room
// for two, so "wxyz" gives "wxc". With a limit of 4 and the caret after the "a" of "ab", it gives
// "awxb". The integer filter drops single characters, turning "-1.5e3x" into "-153". In a one-line
// edit a tab becomes a space, and a carriage return with its line feed becomes one space, not two.
TEST_F(EditInput, TheFilterAndTheMaximumLengthLimitTypingAndPasting) {
  struct Case {
    const char* Name;
    bool Multi;
    ZCharFilter::Interface* Filter;
    int MaxLength;
    const char* Text;
    std::pair<int, int> Selection;
    std::u16string Clipboard;
    std::u16string Pasted;
    int Caret;
    bool Notified;
  } cases[] = {
      {"plain", false, &ZCharFilter::All, 100, "ab", {2, -1}, u"xy", u"abxy", 4, true},
      {"line ends become spaces", false, &ZCharFilter::All, 100, "", {0, -1}, u"a\nb\tc\r\nd", u"a b c d", 7, true},
      {"line ends stay in multi-line", true, &ZCharFilter::All, 100, "", {0, -1}, u"a\nb\tc", u"a\nb\tc", 5, true},
      {"integers", false, &ZCharFilter::Integer, 100, "", {0, -1}, u"-1.5e3x", u"-153", 4, true},
      {"a full edit takes nothing", false, &ZCharFilter::All, 3, "abc", {1, -1}, u"xy", u"abc", 1, false},
      {"over a selection what fits", false, &ZCharFilter::All, 3, "abc", {0, 2}, u"wxyz", u"wxc", 2, true},
      {"cut to the room left", false, &ZCharFilter::All, 4, "ab", {1, -1}, u"wxyz", u"awxb", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZEdit* edit = Make(c.Text, c.Multi);
    edit->SetCharFilter(c.Filter);
    edit->SetMaxLength(c.MaxLength);
    // The caret is placed by its own call because setting a selection does not move it.
    edit->SetTextCursorPos(c.Selection.first);
    edit->SetSelection(c.Selection.first, c.Selection.second);
    Clip(c.Clipboard);
    EXPECT_EQ(Down(*edit, u'V', Cmd), 1);
    EXPECT_EQ(U16(edit->GetText()), c.Pasted);
    EXPECT_EQ(edit->GetTextCursorPos(), c.Caret);
    EXPECT_LT(edit->SelectionEnd, 0);
    // A full edit takes nothing and so reports nothing. Otherwise the paste is one change, however
    // many characters it brought.
    EXPECT_EQ(DrainedChanges(), c.Notified ? 1 : 0);
    // Typing follows the same limits.
    edit->SetText(ZStringT<60>(c.Text));
    edit->SetTextCursorPos(0);
    Type(*edit, u"7.a");
    std::u16string typed = c.Filter == &ZCharFilter::Integer ? u"7" : u"7.a";
    // The room left for typing, held at 0 for a full edit. "ab" with a limit of 4 leaves 2, so of
    // "7.a" the first two characters get in and the text becomes "7.ab".
    const int room = std::max(0, c.MaxLength - int(std::char_traits<char>::length(c.Text)));
    if (int(typed.size()) > room) typed.resize(room);
    std::u16string expected = typed + U16(ZStringT<60>(c.Text));
    EXPECT_EQ(U16(edit->GetText()), expected);
    Window.DestroyControls(0);
  }
}

TEST_F(EditInput, PastedTextIsCutToItsFirst65536Characters) {
  ZEdit* edit = Make("");
  // The last 4464 of these are dropped, and the caret ends after the last one kept.
  Clip(std::u16string(70000, u'x'));
  EXPECT_EQ(Down(*edit, u'V', Cmd), 1);
  EXPECT_EQ(edit->GetText().GetLength(), 65536);
  EXPECT_EQ(edit->GetTextCursorPos(), 65536);
  PaintWhole();  // the long line scrolls to the caret
  EXPECT_GT(edit->HScroll, 65500);
}

TEST_F(EditInput, CopyPutsTheSelectionOnTheClipboardAndFailuresAreShown) {
  // Errors are shown in real error windows, read as "caption: message".
  ZDialogWatcher errors(System);
  ZEdit* edit = Make("hello world");
  edit->SetSelection(6, 11);
  EXPECT_EQ(Down(*edit, u'C', Cmd), 1);
  EXPECT_EQ(U16(ZClipboard::Get()), u"world");
  // Without the clipboard flag, or without a selection, nothing is copied.
  Clip(u"kept");
  edit->SetSelection(0, -1);
  EXPECT_EQ(Down(*edit, u'C', Cmd), 1);
  edit->SetSelection(0, 5);
  // With the flag down, copy and paste do nothing, though the keys are still consumed and no error
  // is shown.
  edit->Flags &= uint8(~ZEdit::ClipboardEnabled);
  EXPECT_EQ(Down(*edit, u'C', Cmd), 1);
  EXPECT_EQ(Down(*edit, u'V', Cmd), 1);
  EXPECT_EQ(U16(ZClipboard::Get()), u"kept");
  EXPECT_EQ(U16(edit->GetText()), u"hello world");
  edit->Flags |= ZEdit::ClipboardEnabled;

  struct Case {
    const char* Name;
    std::function<void()> Break;
    bool Copy;
    std::string Shown;
  } cases[] = {
      {"copy, no access", [] { ZPasteboardStandIn::Fail.Create = -1; }, true,
       "Error: Error accessing system clipboard."},
      {"copy, not cleared", [] { ZPasteboardStandIn::Fail.Clear = -1; }, true,
       "Error: Error opening system clipboard."},
      {"copy, not written", [] { ZPasteboardStandIn::Fail.PutItemFlavor = -1; }, true,
       "Error: Error copying data to system clipboard."},
      {"paste, empty", [] { ZPasteboardStandIn::WriteByAnotherProgram({}); }, false,
       "Error: System clipboard is empty."},
      {"paste, no text", [] { ZPasteboardStandIn::WriteByAnotherProgram({{1, {{"public.png", {1, 2}}}}}); }, false,
       "Error: Clipboard is empty."},
      {"paste, not read", [] { ZPasteboardStandIn::Fail.CopyItemFlavorData = -1; }, false,
       "Error: Error getting data from system clipboard."},
  };
  // The order matters. The reset clears the failure of the previous case, the clipboard is filled
  // while it still works, and then it is broken. Broken any earlier, filling it would itself fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ZPasteboardStandIn::Reset();
    Clip(u"xyz");
    errors.Shown.clear();
    c.Break();
    // Gives copy something to copy. For paste it means that one wrongly going through would
    // replace "hello" and be seen in the text.
    edit->SetSelection(0, 5);
    EXPECT_EQ(Down(*edit, c.Copy ? u'C' : u'V', Cmd), 1);
    EXPECT_EQ(errors.Texts(), std::vector<std::string>{c.Shown});
    EXPECT_EQ(U16(edit->GetText()), u"hello world");
    EXPECT_EQ(DrainedChanges(), 0);
  }
}

// The end of the selection is the position after the word: "cafés" starts at 4 and ends at 9. A
// digit belongs to the word but an underscore ends it, so "x1_y2" clicked near its start gives (0,
// 2). The caret stays at the character clicked, not at the end of the word.
TEST_F(EditInput, ADoubleClickSelectsTheWordUnderIt) {
  struct Case {
    std::u16string Text;
    int X;
    std::pair<int, int> Selection;
    int Caret;
  } cases[] = {
      {u"one caf\u00e9s two", 27, {4, 9}, 5},  // a letter with a diacritic is a letter
      {u"one  two", 19, {4, 4}, 4},  // on a space after a space: nothing, the caret moves
      {u"x1_y2", 2, {0, 2}, 0},
  };
  for (const Case& c : cases) {
    ZEdit* edit = Make("");
    // Set as UTF-16, because Make takes narrow text and one case has an accented letter.
    edit->SetText(ZStringT<60>(c.Text.c_str()));
    EXPECT_EQ(edit->Event(Event(Ev::LeftDoubleClick, edit->TotalPos + ZVector2DT<int>(c.X, 3))), 1);
    EXPECT_EQ(Selection(*edit), c.Selection) << c.X;
    EXPECT_EQ(edit->GetTextCursorPos(), c.Caret) << c.X;
    Window.DestroyControls(0);
  }
}

TEST_F(EditInput, DraggingWithTheLeftButtonSelects) {
  ZEdit* edit = Make("abcdef");
  const ZVector2DT<int> at = edit->TotalPos;
  // The press puts the anchor at 1. The move that follows extends the selection to 4 because its
  // flags say that the left button is held.
  edit->Event(Event(Ev::LeftButtonDown, at + ZVector2DT<int>(6, 3), Ev::ButtonLeft));
  EXPECT_EQ(edit->CaretShown, 1);
  EXPECT_EQ(edit->Event(Event(Ev::MouseMove, at + ZVector2DT<int>(21, 3), Ev::ButtonLeft)), 1);
  EXPECT_EQ(Selection(*edit), std::pair(1, 4));
  edit->Event(Event(Ev::LeftButtonUp, at + ZVector2DT<int>(21, 3)));
  // Without the button flag a move is not consumed and leaves the selection alone.
  EXPECT_EQ(edit->Event(Event(Ev::MouseMove, at + ZVector2DT<int>(28, 3))), 0);
  EXPECT_EQ(Selection(*edit), std::pair(1, 4));
  // Shift with a click extends from the anchor.
  edit->Event(Event(Ev::LeftButtonDown, at + ZVector2DT<int>(28, 3), Shift));
  EXPECT_EQ(Selection(*edit), std::pair(1, 5));
  // Losing the focus hides the caret and stops its timer.
  edit->Event(Event(Ev::FocusLost));
  EXPECT_EQ(edit->CaretShown, 0);
  EXPECT_FALSE(edit->IsRunning());
  edit->Event(Event(Ev::FocusGained));
  EXPECT_EQ(edit->CaretShown, 1);
  EXPECT_TRUE(edit->IsRunning());
  // One tick of the timer turns the shown caret off, which is how it blinks.
  edit->OnTimer();
  EXPECT_EQ(edit->CaretShown, 0);
}

TEST_F(EditInput, TheContextMenuOffersWhatTheEditAllowsAndActsOnTheChoice) {
  // A copy of what a menu row showed, so the checks can run after the menu has been closed.
  struct Row {
    std::string Text;
    long long Id;
    bool Enabled;
  };
  std::vector<Row> rows;
  // Opens the menu, then clicks the row of the id, or closes it by Escape.
  const auto open = [&](ZEdit& edit, long long chosen) {
    EXPECT_EQ(edit.Event(Event(Ev::RightButtonDown, edit.TotalPos)), 1);
    EXPECT_EQ(edit.Event(Event(Ev::RightButtonUp, edit.TotalPos)), 1);
    // A failed assertion here leaves the lambda, not the test, so the caller goes on with the rows
    // of the previous call.
    ASSERT_NE(edit.ContextMenu, nullptr);
    ZMenu& menu = *edit.ContextMenu;
    rows.clear();
    for (int i = 0; i < menu.GetCount(); ++i)
      rows.push_back({ZMenuRowText(menu.GetItem(i)), menu.GetItem(i).Id, menu.GetItem(i).Enabled != 0});
    // An id that no row has, such as -1, gives a negative row, and the menu is then closed without
    // a choice.
    const int row = ZMenuRowOfId(menu, chosen);
    if (row >= 0)
      ZMenuClickRow(menu, row);
    else
      ZMenuKey(menu, Ev::KeyEscape);
    // The chosen action is run with the waiting UI work, so its effect can be checked once open
    // returns.
    ZTestDrainUi();
  };
  const auto texts = [&] {
    std::vector<std::string> t;
    for (const Row& r : rows) t.push_back(r.Text + (r.Enabled ? "" : " (off)"));
    return t;
  };

  ZEdit* edit = Make("abc");
  edit->SetReadOnly(true);
  open(*edit, -1);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Copy (off)", "Select all"}));
  // Select all selects without moving the caret.
  edit->SetTextCursorPos(1);
  open(*edit, 4);
  // The menu's Select all stores the largest int as the end, whatever the length of the text.
  // Command+A stores the real length instead, so code that reads SelectionEnd must be ready for a
  // value beyond the text.
  EXPECT_EQ(Selection(*edit), std::pair(0, 2147483647));
  EXPECT_EQ(edit->GetTextCursorPos(), 1);
  EXPECT_EQ(DrainedChanges(), 0);

  edit->SetReadOnly(false);
  // Select all is still in force from the step before. Without this, Copy and Cut would be
  // enabled.
  edit->SetSelection(0, -1);
  open(*edit, -1);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Copy (off)", "Paste", "Cut (off)", "Clear", "Select all"}));
  EXPECT_EQ(rows[2].Id, 2);
  // Cut: the selection goes to the clipboard and out of the text.
  edit->SetSelection(1, 3);
  open(*edit, 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Copy", "Paste", "Cut", "Clear", "Select all"}));
  EXPECT_EQ(U16(edit->GetText()), u"a");
  EXPECT_EQ(U16(ZClipboard::Get()), u"bc");
  EXPECT_EQ(DrainedChanges(), 1);
  // Paste and Clear.
  open(*edit, 1);
  // Cut left the caret after the "a", so the pasted "bc" restores the text.
  EXPECT_EQ(U16(edit->GetText()), u"abc");
  open(*edit, 3);
  EXPECT_EQ(U16(edit->GetText()), u"");
  // One change for Paste and one for Clear.
  EXPECT_EQ(DrainedChanges(), 2);
  open(*edit, -1);
  EXPECT_FALSE(rows[3].Enabled);  // nothing to clear
  // Without the clipboard flag Copy and Paste are off.
  edit->Flags &= uint8(~ZEdit::ClipboardEnabled);
  open(*edit, -1);
  EXPECT_FALSE(rows[1].Enabled);
}

TEST_F(EditInput, TheHelpItemNamesTheShortcuts) {
  ZEdit* edit = Make("");
  EXPECT_TRUE(edit->HasHelpInfo());
  ZXmlItem help(ZStringT<60>("help"));
  edit->GetHelpInfo(help);
  ASSERT_TRUE(help.HasAttribute(ZControl::HelpInfoControlName));
  EXPECT_EQ(Narrow(help.GetAttribute().GetString()), "Edit");
  ASSERT_TRUE(help.HasAttribute(ZControl::HelpInfoControlAttribute));
  // Searching backwards from position 0 can match at the very start alone, so this tests how the
  // text begins without fixing the rest of it.
  EXPECT_EQ(Narrow(help.GetAttribute().GetString()).rfind("Edit control provides a standard way", 0), 0u);
  std::vector<std::string> items;
  // The entries are read in child order, and the checks below depend on that order.
  for (const ZXmlItem* child = help.GetChildren().GetFirst(); child; child = child->GetNext()) {
    EXPECT_EQ(Narrow(child->Name), ZControl::HelpInfoControlItemElement);
    items.push_back(Narrow(child->Value.GetString()));
  }
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], "<control>Shift+arrows/Home/End</control> modifies selection.");
  EXPECT_EQ(items[1], "<control>Ctrl+C</control> copies the selected text to the system clipboard.");
  EXPECT_EQ(items[3], "<control>Ctrl+A</control> selects the whole text.");
  EXPECT_EQ(items[4].rfind("<control>Ctrl+Tab</control> inserts a tabulation character.", 0), 0u);
}

TEST_F(EditInput, TheKeyButtonOpensAKeyboardWindowWhoseEditComesBackOnClose) {
  ZEdit* edit = Make("ab", false, 1);
  edit->SetCharFilter(ZCharFilter::Integer);
  edit->SetMaxLength(5);
  edit->OnEnter.Add(&Heard, &Changes::OnEnter);
  edit->SetTextCursorPos(2);
  // The click is followed by running the waiting UI work, after which the keyboard window and its
  // edit exist.
  edit->KeyButton->Click(edit->KeyButton->TotalPos);
  ZTestDrainUi();
  ZKeyboardControl* keyboard = edit->Keyboard;
  ASSERT_NE(keyboard, nullptr);
  // The window works on a second edit that takes over the text, the filter and the maximum length.
  // It has no key button of its own, so it cannot open a further keyboard.
  ZEdit* copy = edit->KeyboardEdit;
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(keyboard->IsTopLevel());
  EXPECT_TRUE(keyboard->Modal);
  EXPECT_EQ(keyboard->BoundEdit, copy);
  EXPECT_EQ(keyboard->OwnerWindow, &Window);
  EXPECT_EQ(keyboard->ControlType, ZControlType::Window);
  EXPECT_EQ(keyboard->CaptionType, ZCaptionType::None);
  EXPECT_EQ(Narrow(copy->ID), "Edit");
  EXPECT_EQ(copy->KeyButton, nullptr);
  EXPECT_EQ(&copy->GetCharFilter(), &ZCharFilter::Integer);
  EXPECT_EQ(copy->GetMaxLength(), 5);
  EXPECT_EQ(keyboard->FocusedControl, copy);
  Type(*copy, u"12x34");
  // The filter drops the "x", and the limit of 5 leaves room for three digits after "ab", so the 4
  // is lost. The original edit keeps its text until the window closes.
  EXPECT_EQ(U16(copy->GetText()), u"ab123");
  EXPECT_EQ(U16(edit->GetText()), u"ab");
  // Closed by Close (cancel): the text comes back all the same, with a
  // change and the Return notification.
  DrainedChanges();
  keyboard->EndModal(ZModalCancel);
  ZTestDrainUi();
  EXPECT_EQ(U16(edit->GetText()), u"ab123");
  EXPECT_EQ(Heard.Enters, 1);
  EXPECT_EQ(DrainedChanges(), 1);
  // A second opening replaces the first window. The new edit may take the
  // freed one's address: a mark on the old one tells them apart.
  static int mark = 0;
  // The window ended above is still there with its edit, which is why the old pointer can be
  // marked now. The next opening replaces it, and after that the pointer must not be used.
  copy->Tags.SetReference(5, &mark);
  edit->KeyButton->Click(edit->KeyButton->TotalPos);
  ZTestDrainUi();
  ASSERT_NE(edit->KeyboardEdit, nullptr);
  // No mark means a new edit. It starts with the text that the first window handed back.
  EXPECT_EQ(edit->KeyboardEdit->Tags.Get(5), nullptr);
  EXPECT_EQ(U16(edit->KeyboardEdit->GetText()), u"ab123");
  // Read-only hides the button.
  edit->SetReadOnly(true);
  EXPECT_FALSE(edit->KeyButton->Visible);
}

}  // namespace
}  // namespace ZEditInputTests
