// The value controls' menus: the default menu and the three forms of the
// menu of every available value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/ZButton.h"
#include "gui/ZControlValue.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/views/ZMenu.h"
#include "gui/values/ZValueList.h"
#include "gui/values/ZValueUnits.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZMenuTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZControlValueMenusTests {
namespace {

using V = ZVector2DT<int>;

// A list value over names the test gives; Columns is its preferred grid.
class NamedList : public ZValueStaticStringList {
public:
  // Names owns the strings and Pointers holds each one's c_str(), so Names must stay unchanged
  // after construction. SetNamesReference is given the address of Table, not its value, so Table
  // can be pointed at the Pointers buffer afterwards. Storage.Write(index) makes that entry
  // current, e.g. index 2 of five names makes "Cafe" current.
  explicit NamedList(std::vector<std::string> names, int index = 0) : Names(std::move(names)) {
    for (const std::string& n : Names) Pointers.push_back(n.c_str());
    SetNamesReference(&Table);
    Table = Pointers.data();
    Count = int(Names.size());
    Storage.Write(index);
  }
  // Columns starts at 0, which the tests use for the plain menu. The grid test sets it to 3 to get
  // the button grid.
  int GetOptimalColumnCount() const override { return Columns; }

  std::vector<std::string> Names;
  std::vector<const char*> Pointers;
  const char* const* Table = nullptr;
  int Columns = 0;
};

// Counts the control's OnChange notifications; tests compare Count before and after a choice to
// see whether a change was reported.
struct ChangeCounter : ZEventTarget {
  int Count = 0;
  void OnChanged(ZOnNotifyParams&) { ++Count; }
};

// Numbered("v", 3) gives "v0", "v1", "v2". The grid test picks a button by its index, and the
// grouping test uses these as lone words that share no first word.
std::vector<std::string> Numbered(const char* prefix, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// Each test gets a shown main window named "Main" as the parent of every value control it builds.
// The recording window system lets a test supply ModalTurn, which stands in for the user while a
// modal window runs.
class ValueMenus : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZControl* Main = nullptr;
  ChangeCounter Changes;

  void SetUp() override {
    Module.DefaultStyle = &Style;
    Main = new ZControl(Module.GetRootControl(), ZStringT<60>("Main"));
    Main->MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(10, 10), V(200, 100), 0);
    Main->Show();
  }
  // ModalTurn is cleared before Main is deleted because the hooks set in test bodies capture that
  // body's locals by reference.
  void TearDown() override {
    System.ModalTurn = nullptr;
    delete Main;
    Module.DefaultStyle = nullptr;
  }
  // The control is named "Mode", which is why the grid menu's window ID is expected to be
  // "ModeMenu". Every control built here reports its changes to the shared counter.
  ZValueButton* Control(NamedList* value) {
    auto* control = new ZValueButton(*Main, ZStringT<60>("Mode"), value, 1);
    control->OnChange.Add(&Changes, &ChangeCounter::OnChanged);
    return control;
  }
  // The window menu a value control runs, found among the main window's.
  ZControl* OpenWindowMenu() {
    // Searching from the newest owned window backwards returns the most recently opened modal one.
    // It gives nullptr once the grid menu has been destroyed.
    for (int i = Main->OwnedWindows.GetCount() - 1; i >= 0; --i)
      if (Main->OwnedWindows[i]->Modal) return Main->OwnedWindows[i];
    return nullptr;
  }
  // Child IDs are compared as narrow text, so menu buttons are found by their value index written
  // out, as "5" or "2". It returns nullptr when no child has that ID or that child is not a
  // ZButton.
  static ZButton* ButtonById(ZControl& menu, const char* id) {
    for (int i = 0; i < menu.Children.GetCount(); ++i)
      if (Narrow(menu.Children[i]->ID) == id) return dynamic_cast<ZButton*>(menu.Children[i]);
    return nullptr;
  }
  // The shown texts of the menu's children in order: "[heading]" for a
  // group heading, "-" for a gap, the text for a button.
  static std::vector<std::string> Rows(ZControl& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.Children.GetCount(); ++i) {
      ZControl* c = menu.Children[i];
      // The ZButton test comes first, so a child that is both a ZButton and a ZStatic is read as a
      // button.
      if (auto* b = dynamic_cast<ZButton*>(c))
        out.push_back(Narrow(b->Content.GetText()));
      else if (auto* s = dynamic_cast<ZStatic*>(c))
        out.push_back("[" + Narrow(s->Content.GetText()) + "]");
      else
        out.push_back("-");
    }
    return out;
  }
};

// The mark the menus give the current entry is the bold font and text colour Enum(2); both are
// needed for a row to count as marked.
bool Marked(const ZContent& content) {
  return content.GetData().Font == ZStdFont::Bold && content.GetData().TextColor == ZStdColor::Enum(2);
}

TEST_F(ValueMenus, APlainMenuMarksTheCurrentEntryAndSetsTheChosenOneWhenItCloses) {
  auto* value = new NamedList({"Soft", "Hard", "Cafe", "Tube", "Extra"}, 2);
  ZValueButton* control = Control(value);
  // No ModalTurn is set, so the plain menu is shown and the call returns at once. Each item's Id
  // is the value index it stands for.
  control->ShowValueSetMenu();
  ZMenu* menu = control->ValueSetMenu;
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->Visible);  // shown, not waited for
  ASSERT_EQ(menu->GetCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Narrow(menu->GetItem(i).Content.GetText()), value->Names[size_t(i)]);
    EXPECT_EQ(menu->GetItem(i).Id, i);
    EXPECT_EQ(Marked(menu->GetItem(i).Content), i == 2) << i;
  }
  EXPECT_EQ(menu->ColumnCount, 1);
  EXPECT_EQ(Changes.Count, 0);
  // The click's effect is checked only after the UI queue is drained. Only then must the index be
  // 4 and the change be reported once.
  ZMenuClickRow(*menu, 4);
  ZTestDrainUi();
  EXPECT_EQ(value->GetIndex(), 4);
  EXPECT_EQ(Changes.Count, 1);

  // A new menu replaces the old one; closing it unchosen changes nothing.
  control->ShowValueSetMenu();
  EXPECT_NE(control->ValueSetMenu, nullptr);
  control->ValueSetMenu->Close();
  ZTestDrainUi();
  EXPECT_EQ(value->GetIndex(), 4);
  EXPECT_EQ(Changes.Count, 1);
  // Switched off, or without a value, there is no menu.
  control->ValueFlags &= uint16(~ZControlValue::ValueSetMenuEnabled);
  // With ValueSetMenuEnabled cleared, ShowValueSetMenu must leave the pointer as it was and open
  // nothing new.
  ZMenu* before = control->ValueSetMenu;
  control->ShowValueSetMenu();
  EXPECT_EQ(control->ValueSetMenu, before);
}

TEST_F(ValueMenus, LongPlainMenusSpreadOverAColumnPerThirtyTwoEntries) {
  const struct {
    int Count, Columns;
  } cases[] = {{32, 1}, {40, 1}, {64, 2}, {100, 3}};
  for (const auto& c : cases) {
    // Numbers share no first word: never grouped.
    std::vector<std::string> names;
    for (int i = 0; i < c.Count; ++i) names.push_back(std::to_string(i * 7));
    ZValueButton* control = Control(new NamedList(names, c.Count - 1));
    control->ShowValueSetMenu();
    ASSERT_NE(control->ValueSetMenu, nullptr);
    EXPECT_EQ(control->ValueSetMenu->GetCount(), c.Count);
    // At least those columns; more when the screen asks for them.
    EXPECT_GE(control->ValueSetMenu->ColumnCount, c.Columns) << c.Count;
    EXPECT_TRUE(Marked(control->ValueSetMenu->GetItem(c.Count - 1).Content));
    delete control;
  }
}

TEST_F(ValueMenus, AValueWithAColumnCountGetsAButtonGridAndWaitsForTheChoice) {
  auto* value = new NamedList(Numbered("v", 7), 0);
  value->Columns = 3;
  ZValueButton* control = Control(value);
  std::string id;
  int rows = 0;
  // The hook runs while the grid window is modal, so the checks after ShowValueSetMenu see its
  // effects only because the call waits for the hook to finish.
  System.ModalTurn = [&](ZControl& w) {
    id = Narrow(w.ID);
    // The grid puts one layout in each row, so counting layouts counts rows.
    rows = w.Layouts.GetCount();
    ZButton* five = ButtonById(w, "5");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->ControlType, ZControlType::NoBackground);
    EXPECT_EQ(Narrow(five->Content.GetText()), "v5");
    five->Click(V(1, 1));
  };
  control->ShowValueSetMenu();
  EXPECT_EQ(id, "ModeMenu");
  EXPECT_EQ(rows, 3);  // 3 + 3 + 1
  EXPECT_EQ(value->GetIndex(), 5);
  EXPECT_EQ(Changes.Count, 1);
  EXPECT_EQ(OpenWindowMenu(), nullptr);  // destroyed afterwards

  // Closed without a choice: nothing changes.
  System.ModalTurn = [](ZControl& w) { w.EndModal(ZModalCancel); };
  control->ShowValueSetMenu();
  EXPECT_EQ(value->GetIndex(), 5);
  EXPECT_EQ(Changes.Count, 1);
}

TEST_F(ValueMenus, TextsWithAHashSeparatorAreGroupedUnderHeadings) {
  auto* value = new NamedList({"Delay # Short", "Delay # Long", "Reverb #  Hall ", "Plain"}, 1);
  ZValueButton* control = Control(value);
  std::vector<std::string> shown;
  bool currentMarked = false, othersPlain = true;
  System.ModalTurn = [&](ZControl& w) {
    shown = Rows(w);
    // The current value (index 1, "Long") is marked as in the plain menu.
    currentMarked = Marked(ButtonById(w, "1")->Content);
    for (const char* other : {"0", "2", "3"}) othersPlain = othersPlain && !Marked(ButtonById(w, other)->Content);
    ButtonById(w, "2")->Click(V(1, 1));
  };
  control->ShowValueSetMenu();
  EXPECT_TRUE(currentMarked);
  EXPECT_TRUE(othersPlain);
  const std::vector<std::string> expected = {"[Delay]",  "-", "Short", "Long", "-", "[Reverb]", "-", "Hall",
                                             "-",        "[]", "-",   "Plain"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(value->GetIndex(), 2);
  EXPECT_EQ(Changes.Count, 1);

  // Without GroupedValueMenu the same texts make the plain menu.
  control->ValueFlags &= uint16(~ZControlValue::GroupedValueMenu);
  control->ShowValueSetMenu();
  ASSERT_NE(control->ValueSetMenu, nullptr);
  EXPECT_EQ(control->ValueSetMenu->GetCount(), 4);
  EXPECT_TRUE(Marked(control->ValueSetMenu->GetItem(2).Content));
  ZMenuClickRow(*control->ValueSetMenu, 3);
  ZTestDrainUi();
  EXPECT_EQ(value->GetIndex(), 3);
}

TEST_F(ValueMenus, RunsOfFiveSharedFirstWordsGroupTwentyValuesOrMore) {
  // 20 values, five of them "Delay ...": grouped; one fewer value: plain.
  std::vector<std::string> names = {"Delay Short", "Delay Long", "Delay Ping", "Delay time", "Delay 2"};
  for (const std::string& n : Numbered("x", 15)) names.push_back(n);
  {
    // Nineteen values with the same five "Delay" entries are one short of the threshold. The plain
    // menu then opens without running the modal hook.
    std::vector<std::string> fewer(names.begin(), names.end() - 1);
    ZValueButton* control = Control(new NamedList(fewer));
    int runs = 0;
    System.ModalTurn = [&](ZControl&) { ++runs; };
    control->ShowValueSetMenu();
    EXPECT_EQ(runs, 0);
    EXPECT_NE(control->ValueSetMenu, nullptr);
    delete control;
  }
  ZValueButton* control = Control(new NamedList(names));
  std::vector<std::string> shown;
  System.ModalTurn = [&](ZControl& w) {
    shown = Rows(w);
    w.EndModal(ZModalCancel);
  };
  control->ShowValueSetMenu();
  // The grouped menu is run as a modal window, so no plain menu is left behind.
  EXPECT_EQ(control->ValueSetMenu, nullptr);
  ASSERT_GE(shown.size(), 9u);
  // Capitals and digits lose the group word; a lower-case rest keeps it.
  const std::vector<std::string> head = {"[Delay]", "-", "Short", "Long", "Ping", "Delay time", "2", "-", "[]"};
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 9), head);
  // The lone words that follow join the unnamed row.
  EXPECT_EQ(shown.size(), 9u + 1u + 15u);
  EXPECT_EQ(shown.back(), "x14");
}

TEST_F(ValueMenus, TheDefaultMenuIsARealMenuWhoseEntriesAreChosenByClicks) {
  auto* value = new NamedList({"A", "B", "C"}, 2);
  // Default is the index the default entry restores, while the current index is 2.
  value->Default = 0;
  ZValueButton* control = Control(value);
  std::vector<std::string> texts;
  System.ModalTurn = [&](ZControl& w) {
    auto& menu = dynamic_cast<ZMenu&>(w);
    texts = ZMenuTexts(menu);
    ZMenuClickRow(menu, 0);
  };
  // The test expects true when the "Default value" entry is clicked, and the value then moves from
  // index 2 to 0.
  EXPECT_TRUE(control->DefaultMenu());
  EXPECT_EQ(texts, std::vector<std::string>{"Default value"});
  EXPECT_EQ(value->GetIndex(), 0);
  texts.clear();
  // A help message adds a "Help" entry. Cancelling that menu makes DefaultMenu return false.
  control->SetHelpMessage(ZStringT<60>("Mode of the thing."));
  System.ModalTurn = [&](ZControl& w) {
    texts = ZMenuTexts(dynamic_cast<ZMenu&>(w));
    w.EndModal(ZModalCancel);
  };
  EXPECT_FALSE(control->DefaultMenu());
  EXPECT_EQ(texts, (std::vector<std::string>{"Default value", "Help"}));
}

// A release with Shift, or a double click, on a control that edits as
// text: small discrete sets get the value-set menu, others the text dialog.
TEST_F(ValueMenus, TheTextActionOffersSmallDiscreteSetsAsAMenuAndTypesTheRest) {
  using Ev = ZSystemEventParams;
  // It builds a mouse event at (1, 1) carrying only the given type and modifier flags.
  auto event = [](int32 type, uint8 flags) {
    Ev e;
    e.type = type;
    e.position = V(1, 1);
    e.flags = flags;
    return e;
  };
  for (const bool menuEnabled : {true, false}) {
    SCOPED_TRACE(menuEnabled);
    ZValueButton* control = Control(new NamedList({"Soft", "Hard", "Cafe"}));
    control->ValueFlags = uint16(control->ValueFlags | ZControlValue::EditAsText);
    if (!menuEnabled) control->ValueFlags &= uint16(~ZControlValue::ValueSetMenuEnabled);
    // This guards the precondition of the case: the three-entry list must step by at least two
    // units per step.
    ASSERT_GE(control->UnitsPerStep, 2);
    // Set by hand because only the release is sent, with no preceding press.
    control->LeftPressed = true;
    control->Event(event(Ev::LeftButtonUp, Ev::ModifierShift));
    EXPECT_EQ(control->ValueSetMenu != nullptr, menuEnabled);
    EXPECT_EQ(control->EditDialog != nullptr, !menuEnabled);
    delete control;
  }
  // A continuous value is typed, from a double click too.
  auto* gain = new ZValueButton(*Main, ZStringT<60>("Gain"), new ZValueGain(ZTypeStorage<double>(0.0, 1), -24, 24), 1);
  gain->ValueFlags = uint16(gain->ValueFlags | ZControlValue::EditAsText);
  gain->Event(event(Ev::LeftDoubleClick, 0));
  EXPECT_NE(gain->EditDialog, nullptr);
  EXPECT_EQ(gain->ValueSetMenu, nullptr);
}

}  // namespace
}  // namespace ZControlValueMenusTests
