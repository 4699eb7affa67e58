/*
 * Tests typing a value control's value as text: ShowEditText(0) opens a dialog for the first
 * value, ShowEditText(1) one for the second, and the button keeps the dialog in EditDialog. A test
 * writes the dialog's field, clicks ok or cancel, then reads the value, the change count and the
 * button's text. The derived fixtures reach the panel a frequency or a time value puts into the
 * dialog, a piano or a list of note lengths, and check what it writes into the field. Choices made
 * in a panel are queued, so the helpers drain the queue before the field is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/ZGlobalTempo.h"
#include "data/ZXmlItem.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/controls/ZButton.h"
#include "gui/ZControlContent.h"
#include "gui/ZControlValue.h"
#include "gui/controls/ZEdit.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZPanel.h"
#include "gui/controls/ZPiano.h"
#include "gui/controls/ZSelector.h"
#include "gui/controls/ZZoomer.h"
#include "gui/values/ZValueEditors.h"
#include "gui/values/ZValueTextEditorPanels.h"
#include "gui/values/ZValueUnits.h"
#include "support/ZShownWindowTest.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZControlValueEditTextTests {
namespace {

using V = ZVector2DT<int>;

// Listens to OnChange and counts, so a test can tell exactly one notification from none or from a
// repeated one.
struct ChangeCounter : ZEventTarget {
  int Count = 0;
  void OnChanged(ZOnNotifyParams&) { ++Count; }
};

// A shown window holding value buttons; the text dialogs open over them.
class EditAsText : public ZShownWindowTest {
protected:
  // Shared by every button that Button makes, so the count is a sum over all of them in one test.
  ChangeCounter Changes;
  double SavedTempo = 120;

  void SetUp() override {
    // Another test of this program may have replaced the value types' hooks.
    ZEditTextDialog::InstallHooks();
    // The tempo is global to the program and the sync tests overwrite it, so it is read before
    // anything else runs and put back in TearDown.
    SavedTempo = ZGlobalTempo.load();
    ZShownWindowTest::SetUp();
    Main->Show();
  }
  void TearDown() override {
    ZShownWindowTest::TearDown();
    ZGlobalTempo.store(SavedTempo);
  }
  // A value button owning value, labelled when label is given.
  ZValueButton& Button(ZValue* value, const char* label = nullptr, ZValue* maxValue = nullptr) {
    auto* button = new ZValueButton(*Main, ZStringT<60>("Value"), value, 1);
    if (maxValue) {
      // The constructor call above hands over just the first value, so the second one needs its
      // ownership flag set by hand.
      button->MaxValue = maxValue;
      button->ValueFlags |= ZControlValue::OwnsMaxValue;
    }
    // The label has to exist before the dialog opens, because its text becomes part of the
    // dialog's caption.
    if (label) Main->CreateLabelForControl<ZLabel>(ZContent(label, 24), *button);
    button->OnChange.Add(&Changes, &ChangeCounter::OnChanged);
    return *button;
  }
  static std::string Text(ZEditTextDialog& dialog) { return Narrow(dialog.Edit->GetText()); }
  // Gives the container's first child, or null when the value added nothing to the dialog.
  static ZControl* Panel(ZEditTextDialog& dialog) {
    return dialog.Container->GetChildCount() ? dialog.Container->GetChild(0) : nullptr;
  }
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
  EXPECT_EQ(Panel(*dialog), nullptr);   // a gain adds no panel

  // Typed beyond the range: the value ends at its maximum, at once.
  dialog->Edit->SetText(ZStringT<60>("30"));
  // With the range -24 to 24, the typed 30 is held to 24, and the one click gives one
  // notification.
  dialog->OkButton->Click(V(1, 1));
  EXPECT_EQ(gain->GetValue(), 24);
  EXPECT_EQ(Changes.Count, 1);
  EXPECT_EQ(Narrow(button.GetContent(nullptr, V(0, 0)).GetText()), Narrow(gain->GetText()));

  // Cancel leaves the value; a new dialog replaces the last one.
  button.ShowEditText(0);
  ASSERT_NE(button.EditDialog, nullptr);
  // The dialog is read from the button again, since the pointer taken above belonged to the
  // replaced one. The typed -6 lies within the range, so only the cancel can explain a value that
  // stays 24.
  button.EditDialog->Edit->SetText(ZStringT<60>("-6"));
  button.EditDialog->CancelButton->Click(V(1, 1));
  EXPECT_EQ(gain->GetValue(), 24);
  EXPECT_EQ(Changes.Count, 1);
}

// The two forms can be told apart by the dialog's id and caption. The typed 12 stays above the low
// value of -6, so the pair keeps its order and only the second value moves.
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

// Covers both ways a value can be absent: a button with no value at all, and one with a first
// value asked for its second.
TEST_F(EditAsText, DoesNothingWithoutTheValueItEdits) {
  ZValueButton& empty = Button(nullptr);
  empty.ShowEditText(0);
  empty.ShowEditText(1);
  EXPECT_EQ(empty.EditDialog, nullptr);
  ZValueButton& single = Button(new ZValueGain(ZTypeStorage<double>(0.0, 1), -24, 24));
  single.ShowEditText(1);
  EXPECT_EQ(single.EditDialog, nullptr);
}

// --- The panels values add

TEST_F(EditAsText, OnlyFrequencyRangesReachingIntoTheAudibleBandGetThePiano) {
  struct Case {
    double low, high;
    bool logarithmic, piano;
  };
  // Touching the band is not enough: 10 to 20 ends on its lower edge and 20000 to 22000 starts on
  // its upper edge, and neither gets the piano.
  for (const Case c : {Case{20, 20000, false, true}, Case{10, 20, false, false}, Case{20000, 22000, false, false},
                       Case{20, 20000, true, true}, Case{1, 19, true, false}}) {
    SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high) + (c.logarithmic ? " log" : ""));
    // The logarithmic value holds exponents, so 20 to 20000 Hz is stored as about 1.301 to 4.301.
    // The choice of panel must therefore rest on the frequencies and not on the stored numbers.
    ZValue* value = c.logarithmic ? static_cast<ZValue*>(new ZValueFrequencyLog(
                                        ZTypeStorage<double>(std::log10(c.low), 1), std::log10(c.low), std::log10(c.high)))
                                  : new ZValueFrequencyLinear(ZTypeStorage<double>(c.low, 1), c.low, c.high);
    ZValueButton& button = Button(value);
    button.ShowEditText(0);
    ASSERT_NE(button.EditDialog, nullptr);
    // The cast gives null both for a dialog without a panel and for a panel of another type, so
    // one check serves all cases.
    auto* piano = dynamic_cast<ZValueFrequencyTextEditorPiano*>(Panel(*button.EditDialog));
    EXPECT_EQ(piano != nullptr, c.piano);
    if (piano) {
      EXPECT_EQ(Narrow(piano->ID), "NoteToFrequency");
      EXPECT_EQ(piano->ControlType, ZControlType::Empty);
      EXPECT_EQ(piano->ClientLayoutControl, piano->Piano);
      EXPECT_FALSE(piano->Piano->EnableSaveState);
      EXPECT_TRUE(piano->Piano->PianoFlags & ZPiano::ScrollToSelected);
      EXPECT_TRUE(piano->Piano->PianoFlags & ZPiano::HasZoomer);
      ASSERT_NE(piano->TuningButton, nullptr);
      // The button edits the panel's own Tuning, so a test that sets Tuning directly acts on the
      // same value.
      EXPECT_EQ(piano->TuningButton->Value, &piano->Tuning);
    }
    delete &button;
  }
}

class PianoPanel : public EditAsText {
protected:
  ZValueButton* Control = nullptr;
  ZValueFrequencyTextEditorPiano* Piano = nullptr;
  ZEditTextDialog* Dialog = nullptr;

  void Open(const char* text) {
    Control = &Button(new ZValueFrequencyLinear(ZTypeStorage<double>(1000.0, 1), 20.0, 20000.0));
    // The text is set before the dialog opens, so the field and the selected key both start from
    // it and not from 1000.
    Control->Value->SetText_(ZStringT<60>(text));
    Control->ShowEditText(0);
    Dialog = Control->EditDialog;
    ASSERT_NE(Dialog, nullptr);
    Piano = dynamic_cast<ZValueFrequencyTextEditorPiano*>(Panel(*Dialog));
    ASSERT_NE(Piano, nullptr);
  }
  void Type(const char* text) { Dialog->Edit->SetText(ZStringT<60>(text)); }
  // Finds an octave button by its shown text among the container's children, where it sits beside
  // the piano panel. Null when there is none.
  ZButton* Octave(bool up) {
    for (int i = 0; i < Dialog->Container->GetChildCount(); ++i)
      if (auto* b = dynamic_cast<ZButton*>(Dialog->Container->GetChild(i)))
        if (Narrow(b->GetContent(nullptr, V(0, 0)).GetText()) == (up ? "Octave up" : "Octave down")) return b;
    return nullptr;
  }
  // Paints the dialog whole, which gives the piano's keys their hit areas.
  void PaintDialog() {
    ZBitmap frame;
    frame.Create(Dialog->Size);
    ZDrawerToZBitmap drawer(&frame);
    // The drawer and its bitmap are locals of this method, so the pointer has to be cleared again
    // before it returns.
    System.Drawer = &drawer;
    Dialog->WholeFramePainting = true;
    Dialog->PerformPaintDispatch();
    Dialog->WholeFramePainting = false;
    System.Drawer = nullptr;
  }
  // A left click in the middle of the key's upper part, scrolled into view
  // first, run as the tick runs the key event.
  void ClickKey(int key) {
    ZPiano& piano = *Piano->Piano;
    // Scrolling comes before painting, because the painting lays out the key areas for the current
    // scroll position.
    piano.EnsureVisible(key);
    PaintDialog();
    // A negative key turns into a huge size_t and fails here too, before it is used as an index.
    ASSERT_LT(size_t(key), piano.UpperRects.size());
    const ZRectT<int> r = piano.UpperRects[size_t(key)];
    const V at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_GE(at.x, piano.ClientRect.left);
    ASSERT_LE(at.x, piano.ClientRect.right);
    ZSystemEventParams e;
    e.type = ZSystemEventParams::LeftButtonDown;
    // The key areas are relative to the piano, while the event wants a position that includes
    // TotalPos.
    e.position = piano.TotalPos + at;
    piano.Event(e);
    ZTestDrainUi();
  }
  // A click on an octave button, run as the tick runs it.
  void ClickOctave(bool up) {
    ZButton* button = Octave(up);
    ASSERT_NE(button, nullptr);
    button->Click(V(1, 1));
    ZTestDrainUi();
  }
};

TEST_F(PianoPanel, TheFieldsFrequencyIsLimitedAndSelectsItsKey) {
  Open("440");
  EXPECT_EQ(Piano->Piano->GetSelected(), 69);
  struct Case {
    const char* text;
    double hz;
    int key;
  };
  // Keys count semitones from 440 Hz at 69: 1500 Hz is 69 + 12 * log2(1500 / 440), about 90.2, so
  // 90. 20000 Hz would be 135 and is held to 127. The lower limit is 0.00001 and not the value's
  // minimum of 20; empty or unreadable text ends there as well.
  for (const Case c : {Case{"1.5kHz", 1500, 90}, Case{"2kHz", 2000, 95}, Case{"0", 0.00001, 0},
                       Case{"", 0.00001, 0}, Case{"C", 0.00001, 0}, Case{"30000", 20000, 127}, Case{"220", 220, 57}}) {
    SCOPED_TRACE(c.text);
    Type(c.text);
    EXPECT_DOUBLE_EQ(Piano->GetFrequency(), c.hz);
    // The saved state's load makes the key follow the field again.
    ZXmlItem state;
    // The item is empty, so the key can only come from the field's text.
    Piano->LoadState(state);
    EXPECT_EQ(Piano->Piano->GetSelected(), c.key);
  }
}

TEST_F(PianoPanel, AClickedKeyWritesItsFrequencyAtTheTuning) {
  Open("1000");
  struct Case {
    double tuning;
    int key;
    const char* text;
  };
  // Key 81 is twelve semitones above 69 and so doubles the tuning, 440 to 880. At a tuning of 432,
  // key 69 gives 432 itself.
  for (const Case c : {Case{440, 69, "440.0000"}, Case{440, 81, "880.0000"}, Case{432, 69, "432.0000"}}) {
    SCOPED_TRACE(c.key);
    Piano->Tuning.SetText_(ZValueTextEditors::Format(c.tuning));
    // Emptying the field first makes sure that the text read afterwards was written by the click.
    Type("");
    ClickKey(c.key);
    EXPECT_EQ(Piano->Piano->GetSelected(), c.key);
    EXPECT_EQ(Text(*Dialog), c.text);
  }
  // Re-clicking the selected key writes its frequency again.
  Type("");
  ClickKey(69);
  EXPECT_EQ(Text(*Dialog), "432.0000");
  // The edited text is what ok hands to the value.
  Dialog->OkButton->Click(V(1, 1));
  EXPECT_DOUBLE_EQ(static_cast<ZValueFrequencyLinear*>(Control->Value)->GetValue(), 432);
}

TEST_F(PianoPanel, TheFieldsKeyIsScrolledIntoView) {
  Open("2000");
  ZPiano& piano = *Piano->Piano;
  EXPECT_EQ(piano.GetSelected(), 95);
  // Whatever width the dialog ends at, the key's start is in view.
  for (const int width : {400, 10}) {
    SCOPED_TRACE(width);
    Dialog->SetSize(V(width, Dialog->Size.y));
    PaintDialog();
    // Read only after the painting, which lays the keys out anew for each width. Just the left
    // edge is checked, since a narrow view may not hold a whole key.
    const ZRectT<int> key = piano.UpperRects[95];
    EXPECT_GE(key.left, piano.ClientRect.left);
    EXPECT_LE(key.left, piano.ClientRect.right);
  }
}

TEST_F(PianoPanel, OctaveButtonsDoubleAndHalveTheLimitedFrequency) {
  Open("440");
  ClickOctave(true);
  EXPECT_EQ(Text(*Dialog), "880.0000");
  // The limit comes before the halving: 30000 is 20000, halved 10000.
  Type("30000");
  ClickOctave(false);
  EXPECT_EQ(Text(*Dialog), "10000.0000");
  // The limit acts on the input and not on the result: 0 is raised to 0.00001 and then halved to
  // 0.000005, below the limit.
  Type("0");
  ClickOctave(false);
  EXPECT_EQ(Text(*Dialog), Narrow(ZValueTextEditors::Format(0.000005)));
  Type("1kHz");
  ClickOctave(false);
  EXPECT_EQ(Text(*Dialog), "500.0000");
}

class SyncPanel : public EditAsText {
protected:
  ZValueTimeMSTextEditor* Sync = nullptr;
  ZEditTextDialog* Dialog = nullptr;

  void Open() {
    ZValueButton& button = Button(new ZValueTimeMS());
    button.ShowEditText(0);
    Dialog = button.EditDialog;
    ASSERT_NE(Dialog, nullptr);
    Sync = dynamic_cast<ZValueTimeMSTextEditor*>(Panel(*Dialog));
    ASSERT_NE(Sync, nullptr);
  }
  // The user's choice, run as the tick runs the selector's change.
  void Choose(int index) {
    // The selection alone does not yet write the field; that happens when the queue is drained.
    Sync->Selector->Select(index, 1);
    ZTestDrainUi();
  }
};

TEST_F(SyncPanel, TheChosenLengthWritesItsMillisecondsAtTheHostTempo) {
  Open();
  EXPECT_EQ(Narrow(Sync->ID), "NoteToFrequency");
  EXPECT_EQ(Narrow(Sync->Selector->ID), "Sync");
  // Thirteen lengths from 1/128 to 32, each as T, plain and D, make 39 entries. The index is 3 *
  // length + form, so 1/4, the sixth length, is plain at 3 * 5 + 1 = 16.
  EXPECT_EQ(Sync->Selector->Items.GetCount(), 39);
  EXPECT_EQ(Sync->Selector->GetSelected(), 16);
  EXPECT_EQ(Narrow(Sync->SyncValue.GetText()), "1/4");
  EXPECT_EQ(Sync->Selector->ColumnCount, 3);
  EXPECT_TRUE(Sync->Selector->SelectorFlags & ZSelector::Vertical);
  ASSERT_NE(Sync->Selector->Label, nullptr);
  EXPECT_EQ(Narrow(Sync->Selector->Label->ID), "SyncLabel");

  ZGlobalTempo.store(120);
  struct Case {
    int index;
    const char* name;
    const char* text;
  };
  // At 120 beats a minute a quarter lasts 60000 / 120 = 500 ms and a whole note 2000 ms. T takes
  // two thirds and D one and a half times that: 32 D is 32 * 2000 * 1.5 = 96000, and 1/128 T is
  // 2000 / 128 * 2 / 3 = 10.4167.
  for (const Case c : {Case{15, "1/4 T", "333.3333"}, Case{16, "1/4", "500.0000"}, Case{17, "1/4 D", "750.0000"},
                       Case{22, "1", "2000.0000"}, Case{38, "32 D", "96000.0000"}, Case{0, "1/128 T", "10.4167"}}) {
    SCOPED_TRACE(c.name);
    Choose(c.index);
    EXPECT_EQ(Narrow(Sync->SyncValue.GetText()), c.name);
    EXPECT_EQ(Text(*Dialog), c.text);
  }
}

TEST_F(SyncPanel, NoTempoAboveZeroLeavesTheField) {
  Open();
  const std::string before = Text(*Dialog);
  // NaN compares false with everything, so a test for "zero or less" would let it through; the
  // tempo has to be required to be above zero.
  for (const double tempo : {-1.0, 0.0, std::nan("")}) {
    SCOPED_TRACE(tempo);
    ZGlobalTempo.store(tempo);
    // Switches between two entries, 16 to 14 to 15 to 14, so that each round is a real change of
    // the selection.
    Choose(Sync->Selector->GetSelected() == 14 ? 15 : 14);
    EXPECT_EQ(Text(*Dialog), before);
  }
}

}  // namespace
}  // namespace ZControlValueEditTextTests
