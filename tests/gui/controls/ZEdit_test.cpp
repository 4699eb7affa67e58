// The edit field: lines, hit testing, scrolling, painting, definition and
// state keys, Return and the multi-line form.
#include "gui/controls/ZEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZScrollBar.h"
#include "support/ZTextControlPixelsTest.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"

namespace ZEditTests {
namespace {

using Ev = ZSystemEventParams;
using Lines = std::vector<std::pair<int, int>>;

// An edit whose text field is a fixed rectangle, whatever its size.
class FieldEdit : public ZEdit {
public:
  FieldEdit(ZControl& parent, int fieldWidth, int fieldHeight, bool multiLine, const char* text = "")
      : ZEdit(parent, ZStringT<60>("e"), ZStringT<60>(text)), Field(0, 0, fieldWidth - 1, fieldHeight - 1) {
    SetFlag(MultiLine, multiLine);
  }
  ZRectT<int> GetFieldRect(ZRectT<int>) override { return Field; }
  void SetWrap(bool on) { SetFlag(WrapLines, on); }
  void SetCentred(bool on) { SetFlag(CenterText, on); }
  ZRectT<int> Field;
};

class Edits : public ZTextControlPixelsTest {
protected:
  FieldEdit* Make(int fieldWidth, bool multiLine, const char* text = "", bool wrap = true) {
    auto* edit = Place(new FieldEdit(Window, fieldWidth, 40, multiLine, text), ZRectT<int>(0, 0, 99, 39));
    edit->SetWrap(wrap);
    edit->ActualiseLineList();
    return edit;
  }
  static Lines LinesOf(const ZEdit& edit) {
    Lines lines;
    for (const ZEdit::ZEditLine& l : edit.Lines) lines.push_back({l.Start, l.Length});
    return lines;
  }
  static Ev Key(int32 type, int32 key, uint8 flags = 0) { return Event(type, ZVector2DT<int>(), flags, key); }
  static Ev Char(char16_t c) {
    Ev e = Event(Ev::Character);
    e.character = c;
    return e;
  }
};

TEST_F(Edits, MultiLineTextIsSplitIntoLinesAtNewlinesAndWrapPoints) {
  struct Case {
    const char* Text;
    int FieldWidth;
    bool Wrap;
    Lines Expected;
  } cases[] = {
      {"", 100, true, {{0, 0}}},
      {"ab\n", 100, true, {{0, 2}, {3, 0}}},
      {"\n", 100, true, {{0, 0}, {1, 0}}},
      {"", 100, false, {{0, 0}}},
      {"ab\n", 100, false, {{0, 2}, {3, 0}}},
      {"\n", 100, false, {{0, 0}, {1, 0}}},
      {"ab cd", 100, false, {{0, 5}}},
      // "ab c" fits 19 pixels: the line breaks after the space, which stays.
      {"ab cd", 20, true, {{0, 3}, {3, 2}}},
      // A word longer than the field breaks at its last fitting character.
      {"abcdefgh", 20, true, {{0, 3}, {3, 3}, {6, 2}}},
      // A newline right at the wrap point adds no empty line.
      {"abc\nd", 16, true, {{0, 3}, {4, 1}}},
      // Narrower than one character: one character per line.
      {"abc", 3, true, {{0, 1}, {1, 1}, {2, 1}}},
      {"a\n\nb", 3, true, {{0, 1}, {2, 0}, {3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + (c.Wrap ? " wrapped" : " unwrapped"));
    FieldEdit* edit = Make(c.FieldWidth, true, c.Text, c.Wrap);
    EXPECT_EQ(LinesOf(*edit), c.Expected);
    Window.DestroyControls(0);
  }
}

TEST_F(Edits, TheCaretLineAndTheScrollBarsFollowTheLines) {
  FieldEdit* edit = Make(20, true, "ab cd efg", true);  // (0,3) (3,3) (6,3)
  ASSERT_EQ(LinesOf(*edit), (Lines{{0, 3}, {3, 3}, {6, 3}}));
  // A caret at a wrap point belongs to the first of the two lines.
  for (auto [caret, line] : {std::pair{0, 0}, {3, 0}, {4, 1}, {6, 1}, {9, 2}}) {
    edit->SetTextCursorPos(caret);
    EXPECT_EQ(edit->GetTextCursorLine(), line) << caret;
  }
  EXPECT_EQ(edit->VisibleLineCount, 4);
  EXPECT_TRUE(edit->VScrollBar->Visible);
  EXPECT_FALSE(edit->HScrollBar->Visible);
  EXPECT_EQ(edit->VScrollBar->Maximum, 2);
  EXPECT_EQ(edit->VScrollBar->PageSize, 3);
  EXPECT_FALSE(edit->VScrollBar->Enabled);  // everything fits

  // Unwrapped, the widest line sets the horizontal bar, and a caret far
  // right scrolls it into view.
  edit->SetWrap(false);
  edit->SetText(ZStringT<60>("abcdefghij\nab"));
  EXPECT_EQ(edit->LongestLineWidth, 50);
  EXPECT_TRUE(edit->HScrollBar->Visible);
  EXPECT_EQ(edit->HScrollBar->PageSize, 19);
  edit->SetTextCursorPos(10);
  edit->EnsureTextCursorVisible();
  EXPECT_EQ(edit->HScroll, 50 - 20 + 1);
  edit->SetTextCursorPos(0);
  edit->EnsureTextCursorVisible();
  EXPECT_EQ(edit->HScroll, 0);

  // A single-line edit has no lines and no bars.
  FieldEdit* line = Place(new FieldEdit(Window, 20, 10, false, "a\nb"), ZRectT<int>(0, 45, 99, 59));
  line->ActualiseLineList();
  EXPECT_TRUE(line->Lines.IsEmpty());
  EXPECT_FALSE(line->VScrollBar->Visible);
  EXPECT_FALSE(line->HScrollBar->Visible);
}

TEST_F(Edits, LinesScrollWithTheWheelAndToTheCaret) {
  FieldEdit* edit = Make(100, true, "0\n1\n2\n3\n4\n5\n6\n7\n8\n9");  // 4 of 10 lines shown
  ASSERT_EQ(edit->VisibleLineCount, 4);
  EXPECT_TRUE(edit->VScrollBar->Enabled);
  EXPECT_EQ(edit->Event(Event(Ev::MouseWheel, edit->TotalPos)), 1);  // the bar's, though no delta
  EXPECT_EQ(edit->FirstVisibleLine, 0);
  Ev wheel = Event(Ev::MouseWheel, edit->TotalPos);
  wheel.wheelDelta = -240;
  EXPECT_EQ(edit->Event(wheel), 1);
  EXPECT_EQ(edit->FirstVisibleLine, 2);
  // With a modifier the wheel is not the edit's.
  wheel.flags = Ev::ModifierShift;
  edit->Event(wheel);
  EXPECT_EQ(edit->FirstVisibleLine, 2);
  // The caret's line is brought into view from below and from above.
  edit->SetTextCursorPos(19);
  edit->EnsureTextCursorVisible();
  EXPECT_EQ(edit->FirstVisibleLine, 6);
  EXPECT_EQ(edit->VScrollBar->Position, 6);
  edit->SetTextCursorPos(2);
  edit->EnsureTextCursorVisible();
  EXPECT_EQ(edit->FirstVisibleLine, 1);
  // A shorter text keeps the first line within the lines.
  edit->SetText(ZStringT<60>("a"));
  EXPECT_EQ(edit->FirstVisibleLine, 0);
}

TEST_F(Edits, AClickPutsTheCaretBeforeTheCharacterUnderIt) {
  struct Case {
    bool Multi;
    bool Centred;
    const char* Text;
    int X, Y;
    int Caret;
  } cases[] = {
      {false, false, "abcd", 7, 5, 1},     // inside "b": before it
      {false, false, "abcd", 4, 5, 0},
      {false, false, "abcd", 90, 5, 4},    // right of the text: its end
      {true, false, "ab\ncd", 6, 15, 4},   // second line, inside "d"
      {true, false, "ab\ncd", 6, 95, 4},   // below the last line: the last line
      {true, false, "ab\ncd", 1, -5, 0},   // above: the first line
      // A centred text ("ab", 10 pixels, in 100) starts at 45.
      {false, true, "ab", 51, 5, 1},
      {false, true, "ab", 20, 5, 0},
      {true, true, "ab\nc", 48, 12, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " at " + std::to_string(c.X) + "," + std::to_string(c.Y));
    FieldEdit* edit = Make(100, c.Multi, c.Text);
    edit->SetCentred(c.Centred);
    edit->SetTextCursorPos(2);
    EXPECT_EQ(edit->Event(Event(Ev::LeftButtonDown, edit->TotalPos + ZVector2DT<int>(c.X, c.Y))), 1);
    EXPECT_EQ(edit->GetTextCursorPos(), c.Caret);
    int first = 0, last = 0;
    edit->GetSelection(first, last);
    EXPECT_LT(first, 0);
    Window.DestroyControls(0);
  }
}

TEST_F(Edits, ASingleLineEditScrollsSoThatTheCaretIsShown) {
  FieldEdit* edit = Make(31, false, "abcdefghij");  // 50 pixels in 30
  edit->SetTextCursorPos(10);
  PaintWhole();
  // "efghij" is as wide as the field less one pixel: still shown.
  EXPECT_EQ(edit->HScroll, 4);
  // A click left of the field while scrolled walks back one character.
  EXPECT_EQ(edit->GetXYIndex(-2, 5), 3);
  EXPECT_EQ(edit->GetXYIndex(3, 5), 4);
  edit->SetTextCursorPos(2);
  PaintWhole();
  EXPECT_EQ(edit->HScroll, 2);
  edit->SetText(ZStringT<60>("ab"));
  PaintWhole();
  EXPECT_EQ(edit->HScroll, 0);
  // Nothing scrolled: before the text, which a click clamps to its start.
  EXPECT_EQ(edit->GetXYIndex(-2, 5), -1);
  edit->Event(Event(Ev::LeftButtonDown, edit->TotalPos + ZVector2DT<int>(-2, 5)));
  EXPECT_EQ(edit->GetTextCursorPos(), 0);
}

TEST_F(Edits, TheSelectionAndTheCaretAreInvertedWhereTheirCharactersAre) {
  struct Case {
    bool Multi, Centred, ReadOnly;
    int SelectionStart, SelectionEnd, Caret;
    int FromX, ToX;  // the columns of the selection
    int CaretX;      // -1: no caret drawn
  } cases[] = {
      {false, false, false, 1, 3, 3, 5, 14, 15},  // "bc" in "abcd"
      {false, false, false, 3, 1, 1, 5, 14, 5},
      {true, false, false, 1, 3, 3, 5, 14, 15},
      {false, false, true, 1, 3, 3, 5, 14, -1},   // read-only: no caret
      {false, true, false, 0, 4, 0, 40, 59, 40},  // "abcd" centred in 100
      {true, true, false, 0, 4, 4, 40, 59, 60},
  };
  // The synthetic glyphs have no pixels: only inverted columns change.
  const auto changedColumns = [&](const std::vector<ZColor>& before, int row) {
    std::vector<int> columns;
    for (int x = 0; x < Width; ++x)
      if (before[Width * row + x] != Frame.GetPixels()[Width * row + x]) columns.push_back(x);
    return columns;
  };
  const auto span = [](int from, int to) {
    std::vector<int> v;
    for (int x = from; x <= to; ++x) v.push_back(x);
    return v;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Multi << c.Centred << c.ReadOnly << " " << c.SelectionStart << ".."
                                      << c.SelectionEnd);
    FieldEdit* edit = Make(100, c.Multi, "abcd");
    edit->SetCentred(c.Centred);
    edit->SetReadOnly(c.ReadOnly);
    edit->SetTextCursorPos(c.Caret);
    edit->CaretShown = 0;
    PaintWhole();
    const std::vector<ZColor> plain = Pixels();
    edit->SetSelection(c.SelectionStart, c.SelectionEnd);
    PaintWhole();
    EXPECT_EQ(changedColumns(plain, 2), span(c.FromX, c.ToX));
    // A single line is inverted over the field's height, a multi-line
    // edit's over the line's.
    EXPECT_EQ(changedColumns(plain, 20).empty(), c.Multi);
    edit->SetSelection(c.Caret, -1);
    edit->CaretShown = 1;
    PaintWhole();
    EXPECT_EQ(changedColumns(plain, 2), c.CaretX < 0 ? std::vector<int>{} : std::vector<int>{c.CaretX});
    Window.DestroyControls(0);
  }
}

TEST_F(Edits, AMaskCharacterHidesOnlyASingleLineText) {
  FieldEdit* edit = Make(100, false, "pin1");
  edit->MaskChar = u'#';
  EXPECT_EQ(U16(edit->GetDisplayedText()), u"####");
  EXPECT_EQ(U16(edit->GetText()), u"pin1");
  edit->SetSelection(1, 3);
  int first = 0, last = 0;
  edit->GetSelection(first, last);
  EXPECT_EQ(std::pair(first, last), std::pair(1, 2));
  FieldEdit* multi = Place(new FieldEdit(Window, 100, 20, true, "pin1"), ZRectT<int>(0, 40, 99, 59));
  multi->MaskChar = u'#';
  EXPECT_EQ(U16(multi->GetDisplayedText()), u"pin1");
}

TEST_F(Edits, TheSelectionIsReportedClippedToTheTextAndClearedByANewText) {
  auto* edit = new ZEdit(Window, ZStringT<60>("e"), ZStringT<60>("sample"));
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
      {-1, 3, 0, 2},            // an anchor before the text counts as its start
      {-1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    edit->SetSelection(c.Start, c.End);
    int first = 0, last = 0;
    edit->GetSelection(first, last);
    EXPECT_EQ(first, c.First) << c.Start << ".." << c.End;
    EXPECT_EQ(last, c.Last) << c.Start << ".." << c.End;
  }
  // The same text keeps the selection; another clears it and keeps the
  // caret inside.
  edit->SetSelection(1, 4);
  edit->SetTextCursorPos(6);
  edit->SetText(ZStringT<60>("sample"));
  EXPECT_EQ(edit->SelectionEnd, 4);
  edit->SetText(ZStringT<60>("Sam"));
  EXPECT_LT(edit->SelectionEnd, 0);
  EXPECT_EQ(edit->GetTextCursorPos(), 3);
  EXPECT_EQ(edit->SelectionStart, 3);
}

TEST_F(Edits, TheMaximumLengthCutsTheTextAndKeepsCaretAndSelectionInside) {
  FieldEdit* edit = Make(100, true, "abcdef");
  edit->SetTextCursorPos(6);
  edit->SetSelection(2, 6);
  edit->SetMaxLength(3);
  EXPECT_EQ(U16(edit->GetText()), u"abc");
  EXPECT_EQ(edit->GetTextCursorPos(), 3);
  EXPECT_EQ(std::pair(edit->SelectionStart, edit->SelectionEnd), std::pair(2, 3));
  EXPECT_EQ(LinesOf(*edit), (Lines{{0, 3}}));
  // Typing stops at the maximum; SetText ignores it.
  edit->Event(Char(u'x'));
  EXPECT_EQ(U16(edit->GetText()), u"abc");
  edit->SetText(ZStringT<60>("longer"));
  EXPECT_EQ(U16(edit->GetText()), u"longer");
  // A negative maximum is 0: nothing can be typed.
  edit->SetMaxLength(-5);
  EXPECT_EQ(edit->GetMaxLength(), 0);
  EXPECT_EQ(U16(edit->GetText()), u"");
  edit->Event(Char(u'x'));
  EXPECT_EQ(U16(edit->GetText()), u"");
}

TEST_F(Edits, DefinitionKeysSetUpTheEdit) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> Keys;
    std::function<void(ZEdit&)> Check;
  };
  const Case cases[] = {
      {{{"FILTER", "INT"}}, [](ZEdit& e) { EXPECT_EQ(&e.GetCharFilter(), &ZCharFilter::Integer); }},
      {{{"filter", "Float"}}, [](ZEdit& e) { EXPECT_EQ(&e.GetCharFilter(), &ZCharFilter::Float); }},
      {{{"filter", "integer"}}, [](ZEdit& e) { EXPECT_EQ(&e.GetCharFilter(), &ZCharFilter::All); }},
      {{{"maxlength", "-1"}},
       [](ZEdit& e) {
         EXPECT_EQ(e.GetMaxLength(), 0);
         e.Event(Char(u'a'));
         EXPECT_EQ(U16(e.GetText()), u"");
       }},
      // The text is set after the maximum, which it may exceed.
      {{{"maxlength", "2"}, {"text", "abcd"}, {"cursorpos", "9"}},
       [](ZEdit& e) {
         EXPECT_EQ(U16(e.GetText()), u"abcd");
         EXPECT_EQ(e.GetTextCursorPos(), 4);
       }},
      {{{"text", "abcd"}, {"selectionstart", "1"}, {"selectionend", "3"}},
       [](ZEdit& e) { EXPECT_EQ(std::pair(e.SelectionStart, e.SelectionEnd), std::pair(1, 3)); }},
      {{{"text", "abcd"}, {"selectionstart", "1"}},
       [](ZEdit& e) {
         int first = 0, last = 0;
         e.GetSelection(first, last);
         EXPECT_LT(first, 0);
       }},
      {{{"text", "abcd"}, {"showchar", "*"}}, [](ZEdit& e) { EXPECT_EQ(U16(e.GetDisplayedText()), u"****"); }},
      {{{"text", "abcd"}, {"showchar", ""}}, [](ZEdit& e) { EXPECT_EQ(e.MaskChar, 0); }},
      {{{"readonly", "1"}, {"multiline", "3"}, {"centertext", "1"}, {"wraplines", "0"}},
       [](ZEdit& e) {
         EXPECT_TRUE(e.IsReadOnly());
         EXPECT_TRUE(e.IsMultiLine());
         EXPECT_EQ(e.Flags & (ZEdit::CenterText | ZEdit::WrapLines), ZEdit::CenterText);
         EXPECT_FALSE(e.KeyButton->Visible);
       }},
      {{{"multiline", "2"}}, [](ZEdit& e) { EXPECT_FALSE(e.IsMultiLine()); }},  // only the lowest bit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys.front().first);
    auto* edit = new ZEdit(Window, ZStringT<60>(), ZStringT<60>(), 1);
    ZXmlItem item(ZStringT<60>("edit"));
    for (const auto& [key, value] : c.Keys) ZSetTextAttributes(item, {{key, value}});
    edit->LoadDefinition(item);
    c.Check(*edit);
    Window.DestroyControls(0);
  }
}

TEST_F(Edits, StateKeepsTheTextAndALoadedTextKeepsCaretAndSelectionInside) {
  FieldEdit* edit = Make(100, true, "one\ntwo");
  ZXmlItem state(ZStringT<60>("e"));
  EXPECT_TRUE(edit->SaveState(state));
  ASSERT_TRUE(state.HasAttribute("text"));
  EXPECT_EQ(U16(state.GetAttribute().GetString()), u"one\ntwo");

  struct Changes : ZEventTarget {
    int Count = 0;
    void OnChange(ZOnNotifyParams&) { ++Count; }
  } changes;
  edit->OnChange.Add(&changes, &Changes::OnChange);
  edit->SetTextCursorPos(7);
  edit->SetSelection(5, 7);
  ZXmlItem shorter(ZStringT<60>("e"));
  ZSetTextAttributes(shorter, {{"text", "ab"}});
  edit->LoadState(shorter);
  EXPECT_EQ(U16(edit->GetText()), u"ab");
  EXPECT_EQ(edit->GetTextCursorPos(), 2);
  EXPECT_EQ(std::pair(edit->SelectionStart, edit->SelectionEnd), std::pair(2, 2));
  EXPECT_EQ(LinesOf(*edit), (Lines{{0, 2}}));
  ZXmlItem empty(ZStringT<60>("e"));
  edit->LoadState(empty);
  EXPECT_EQ(U16(edit->GetText()), u"ab");
  ZTestDrainUi();
  EXPECT_EQ(changes.Count, 0);
}

TEST_F(Edits, TheMultiLineFormAndTheKeyButton) {
  auto* multi = new ZEditMultiLine(Window, ZStringT<60>("m"), ZStringT<60>("x"), 1);
  EXPECT_TRUE(multi->IsMultiLine());
  EXPECT_EQ(multi->MinimalLineCount, 5);
  EXPECT_EQ(multi->LayoutRatio.y, 100);
  int w = 7, h = 0;
  multi->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(std::pair(w, h), std::pair(7, 50));
  EXPECT_EQ(multi->DetectResizability().GetBits(), 3);
  ASSERT_NE(multi->KeyButton, nullptr);
  EXPECT_EQ(Narrow(multi->KeyButton->ID), "Key");
  EXPECT_FALSE(multi->KeyButton->TabStop);
  EXPECT_EQ(multi->KeyboardIcon.Size, ZVector2DT<int>(19, 11));

  auto* line = new ZEdit(Window, ZStringT<60>("l"));
  EXPECT_EQ(line->KeyButton, nullptr);
  EXPECT_EQ(line->ControlType, ZControlType::Edit);
  EXPECT_EQ(line->LayoutRatio.y, 0);
  EXPECT_EQ(line->DetectResizability().GetBits(), 1);
  EXPECT_EQ(line->GetCursor(ZVector2DT<int>(), nullptr), ZStdCursor::IBeam);
  line->GetMinimalClientAreaSize(w, h);
  EXPECT_EQ(h, 10);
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
        const Ev down = Key(Ev::KeyDown, Ev::KeyReturn), up = Key(Ev::KeyUp, Ev::KeyReturn);
        EXPECT_EQ(edit->Event(down) != 0, bound);
        EXPECT_EQ(edit->Event(up) != 0, bound);
        ZTestDrainUi();
        Ev d = down, u = up;
        w.EventDispatcher(d);
        w.EventDispatcher(u);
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
