// The combo edit: its menu of choices, opened by the button and the Up and
// Down keys, choices from definitions, and its help.
#include "gui/controls/ZComboEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/ZLayout.h"
#include "gui/controls/ZButton.h"
#include "support/ZControlPixelsTest.h"
#include "support/ZMenuTest.h"
#include "support/ZStreamTest.h"

namespace ZComboEditTests {
namespace {

using R = ZRectT<int>;
using Ev = ZSystemEventParams;

// Counts OnChange reports. The tests expect none, because a choice from the menu replaces the text
// without notifying.
struct Changes : ZEventTarget {
  int Count = 0;
  void OnChange(ZOnNotifyParams&) { ++Count; }
};

// Reads each menu item's text in order as narrow strings, for comparison with expected row lists.
template <class L>
std::vector<std::string> Rows(ZMenuT<L>& menu) {
  std::vector<std::string> rows;
  for (int i = 0; i < menu.GetCount(); ++i) rows.push_back(Narrow(menu.GetItem(i).Text));
  return rows;
}

// Builds an "items" element with one "item" child per text. A nullptr entry makes an item without
// its "text" attribute, which is how the missing-attribute error is provoked.
ZXmlItem* Choices(std::initializer_list<const char*> texts) {
  auto* items = new ZXmlItem(ZStringT<60>("items"));
  for (const char* text : texts) {
    auto* item = new ZXmlItem(ZStringT<60>("item"));
    if (text) item->SetAttribute(ZStringAndHashT<24>("text"), ZVariant(ZStringT<60>(text)));
    items->AddChild(item);
  }
  return items;
}

class ComboEdits : public ZControlPixelsTest {
protected:
  Changes Heard;
  ZComboEdit* Combo = nullptr;

  void SetUp() override {
    ZControlPixelsTest::SetUp();
    // The combo starts with the text "typed", and SetList fills its menu with the rows one, two,
    // three.
    Combo = Place(new ZComboEdit(Window, ZStringT<60>("C"), ZStringT<60>("typed")), R(0, 0, 99, 19));
    Combo->OnChange.Add(&Heard, &Changes::OnChange);
    ZStringList list;
    for (const char* text : {"one", "two", "three"}) list.Add(ZStringT<60>(text));
    Combo->SetList(list);
  }
  // Picks the row of the menu the combo showed (-1: closes it by Escape).
  void Answer(int row) {
    // A case that failed to open the menu stops here instead of clicking a menu that is not
    // running.
    ASSERT_TRUE(Combo->Menu.Modal);
    if (row >= 0)
      ZMenuClickRow(Combo->Menu, row);
    else
      ZMenuKey(Combo->Menu, Ev::KeyEscape);
  }
  // Sends a key event with no position or modifiers and returns the combo's result, 1 when it
  // consumed the event.
  int Send(int32 type, int32 key) { return Combo->Event(Event(type, ZVector2DT<int>(), 0, key)); }
};

// The menu button is the combo's own child, placed by a right-aligned layout, and shows the
// down-triangle standard icon. It takes its help from the combo, and the menu is owned by the
// window.
TEST_F(ComboEdits, TheMenuButtonSitsAtTheRightAndTheMenuUnderTheParent) {
  ZButton* button = Combo->MenuButton;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Parent, Combo);
  EXPECT_EQ(Narrow(button->ID), "Menu");
  EXPECT_EQ(button->Content.GetData().ImageKind, ZContentData::KindStdIcon);
  EXPECT_EQ(button->Content.GetData().Image.Icon, ZStdIcon::downtriangle);
  EXPECT_TRUE(button->UseParentHelp);
  EXPECT_NE(dynamic_cast<ZLayoutRight*>(button->PlacingLayout), nullptr);
  EXPECT_EQ(Combo->Menu.OwnerWindow, &Window);
  EXPECT_EQ(Narrow(Combo->Menu.ID), "");
  EXPECT_EQ(Rows(Combo->Menu), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(Combo->ControlType, ZControlType::Edit);
}

// Which row is picked comes from the case, not the key: Down and Up both just open the menu. The
// text becomes that row, and SelectionEnd below 0 shows the selection is gone. The last case
// closes by Escape, so "one" from the button case stays.
TEST_F(ComboEdits, AChoiceReplacesTheTextWithoutNotifying) {
  const struct {
    const char* Name;
    int32 Type, Key;  // Type -1: the menu button's click
    int Row;
    const char* Text;
  } cases[] = {
      {"Down", Ev::KeyDown, Ev::KeyArrowDown, 1, "two"},
      {"Up", Ev::KeyDown, Ev::KeyArrowUp, 2, "three"},
      {"button", -1, 0, 0, "one"},
      {"closed without a choice", Ev::KeyDown, Ev::KeyArrowDown, -1, "one"},
  };
  // A selection covering only part of the text shows that a choice replaces the whole text, not
  // just the selected part.
  Combo->SetSelection(0, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Type < 0)
      Combo->MenuButton->Click(ZVector2DT<int>());
    else
      EXPECT_EQ(Send(c.Type, c.Key), 1);
    // Draining before Answer lets the menu become modal, and draining after it applies the choice
    // before the text is checked.
    ZTestDrainUi();
    Answer(c.Row);
    ZTestDrainUi();
    EXPECT_FALSE(Combo->Menu.Modal);
    EXPECT_EQ(Narrow(Combo->GetText()), c.Text);
    EXPECT_LT(Combo->SelectionEnd, 0);  // the whole text replaced
  }
  EXPECT_EQ(Heard.Count, 0);
}

// Each of these events is consumed, yet none leaves the menu running.
TEST_F(ComboEdits, OnlyUpAndDownOpenTheMenu) {
  const struct {
    int32 Type, Key;
    int Consumed;
  } cases[] = {
      {Ev::KeyUp, Ev::KeyArrowDown, 1},
      {Ev::KeyUp, Ev::KeyArrowUp, 1},
      // Other keys are the edit's own: typing, not the menu.
      {Ev::KeyDown, 'Q', 1},
      {Ev::Character, ' ', 1},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.Type, c.Key), c.Consumed) << c.Type << " " << c.Key;
  EXPECT_FALSE(Combo->Menu.Modal);
}

// A definition with "items" replaces the choices set in SetUp. Without "items" the menu ends empty
// and LoadDefinition adds no child to the definition. An item lacking "text" throws ZException
// with the message checked below.
TEST_F(ComboEdits, DefinitionsGiveTheChoices) {
  {
    ZXmlItem definition(ZStringT<60>("comboedit"));
    definition.AddChild(Choices({"low", "high"}));
    Combo->LoadDefinition(definition);
    EXPECT_EQ(Rows(Combo->Menu), (std::vector<std::string>{"low", "high"}));
  }
  {
    // No "items": an empty menu, and the document stays as it was.
    ZXmlItem definition(ZStringT<60>("comboedit"));
    Combo->LoadDefinition(definition);
    EXPECT_EQ(Combo->Menu.GetCount(), 0);
    EXPECT_EQ(definition.GetChildren().GetFirst(), nullptr);
  }
  {
    ZXmlItem definition(ZStringT<60>("comboedit"));
    definition.AddChild(Choices({"kept", nullptr}));
    try {
      Combo->LoadDefinition(definition);
      FAIL() << "no exception";
    } catch (const ZException& e) {
      EXPECT_EQ(Narrow(e.GetMessage()), "Could not find required attribute (text).");
    }
  }
  // The element name builds one with its key button through the loader.
  ZXmlItem window(ZStringT<60>("window"));
  auto* element = new ZXmlItem(ZStringT<60>("comboedit"));
  element->SetAttribute(ZStringAndHashT<24>("id"), ZVariant(ZStringT<60>("Loaded")));
  element->AddChild(Choices({"a", "b"}));
  window.AddChild(element);
  Window.LoadDefinition(window);
  // The loaded combo is read back as the window's last child. Its text is empty because the
  // definition gives none.
  auto* loaded = dynamic_cast<ZComboEdit*>(Window.GetChild(Window.GetChildCount() - 1));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Narrow(loaded->ID), "Loaded");
  EXPECT_EQ(Narrow(loaded->GetText()), "");
  EXPECT_EQ(Rows(loaded->Menu), (std::vector<std::string>{"a", "b"}));
}

// The help sets a control name, a long description and, as the last child, a "controlitem" line
// naming the keys and the button.
TEST_F(ComboEdits, HelpNamesTheComboAndAddsTheMenuLine) {
  EXPECT_TRUE(Combo->HasHelpInfo());
  ZXmlItem help(ZStringT<60>("help"));
  Combo->GetHelpInfo(help);
  EXPECT_EQ(Narrow(help.GetAttribute(ZStringAndHashT<24>("controlname"), ZStringT<60>())), "Combo-edit");
  EXPECT_EQ(Narrow(help.GetAttribute(ZStringAndHashT<24>("control"), ZStringT<60>())),
            "Combo-edit control is editable like a normal editor, however you can use button located on the "
            "right-hand side to show a menu containing the predefined values.");
  const ZXmlItem* last = nullptr;
  for (const ZXmlItem* child = help.GetChildren().GetFirst(); child; child = child->GetNext()) last = child;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(Narrow(last->Name), "controlitem");
  EXPECT_EQ(Narrow(last->Value.GetString()),
            "<control>Up, Down or Space key</control> or a click on the button shows the menu.");
}

}  // namespace
}  // namespace ZComboEditTests
