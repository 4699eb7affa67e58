// Pop-up menus: row mark-up, separators, execution, sizing into columns,
// sub-menu chains, keys, modal results, definitions and painting.
#include "gui/views/ZMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "graphics/ZAlphaMask.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZLayoutClient.h"
#include "gui/stml/ZSTML.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZComboEdit.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZFontTest.h"
#include "support/ZMenuTest.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStreamTest.h"
#include "support/ZUiTick.h"

namespace ZMenuTests {
namespace {

using Ev = ZSystemEventParams;
using V = ZVector2DT<int>;
using R = ZRectT<int>;

// The flat style with a synthetic font, rows of at least 16 pixels and a
// solid 8 x 8 arrow icon, so that rows have a size and a sub-menu arrow.
class MenuStyle : public ZFlatTestStyle {
public:
  MenuStyle() {
    Arrow.Create(V(8, 8));
    Arrow.Fill(255);
  }
  ZFont* GetFont(ZStdFont::Enum, ZControl*, ZControlState::Set) override { return &Font.Font; }
  ZAlphaMask* GetIcon(ZStdIcon::Enum, ZControl*, ZControlState::Set) override { return &Arrow; }
  ZColor GetColor(ZStdColor::Enum colour, ZControl* c, ZControlState::Set state) override {
    return colour == ZStdColor::Shape ? ShapeColor : ZFlatTestStyle::GetColor(colour, c, state);
  }
  static constexpr ZColor ShapeColor = ZColor(250, 0, 250, 255);
  int GetMetrics(ZStyleMetrics::Enum metric) override {
    if (metric == ZStyleMetrics::DefaultListBoxItemHeight) return 16;
    return ZFlatTestStyle::GetMetrics(metric);
  }
  ZSyntheticFont Font;
  ZAlphaMask Arrow;
};

struct Executions : ZEventTarget {
  std::vector<ZMenuItem*> Senders;
  void OnExecute(ZOnNotifyParams& p) { Senders.push_back(reinterpret_cast<ZMenuItem*>(p.GetControl())); }
};

ZMenuItem* Row(const char* text, long long id) { return new ZMenuItem(ZStringT<60>(text), ZStdIcon::Enum(-1), id, 0); }

class Menus : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  MenuStyle Style;
  ZControl* Main = nullptr;

  void SetUp() override {
    Module.DefaultStyle = &Style;
    Main = new ZControl(Module.GetRootControl(), ZStringT<60>("Main"));
    Main->MakeWindow(nullptr, ZStringT<60>("Main"), 1, V(10, 10), V(200, 100), 0);
    Main->Show();
  }
  void TearDown() override {
    delete Main;
    Module.DefaultStyle = nullptr;
  }
  bool Shown(ZControl& w) const { return System.Visible.count(&w) > 0; }
  // The last position the window system was given for the window.
  std::string LastPosition(ZControl& w) const {
    const std::string prefix = "SetPosition " + ZRecordingWindowSystem::Name(w) + " ";
    std::string last;
    for (const std::string& call : System.Calls)
      if (call.rfind(prefix, 0) == 0) last = call.substr(prefix.size());
    return last;
  }
  // A menu "A", "B" (sub-menu "B1", "B2"), "C" (disabled, sub-menu "C1"),
  // "D" with ids 1 to 4; the sub-menus' rows have ids 21, 22 and 31.
  struct Chain {
    ZMenu* Root;
    ZMenu* B;
    ZMenu* C;
  };
  Chain MakeChain(ZMenu& root) {
    root.AddItem(Row("A", 1));
    Chain chain{&root, new ZMenu(root, ZStringT<60>("B")), new ZMenu(root, ZStringT<60>("C"))};
    for (auto [menu, text, id] : {std::tuple{chain.B, "B", 2}, std::tuple{chain.C, "C", 3}}) {
      ZMenuItem* row = Row(text, id);
      row->SubMenu = menu;
      row->OwnsSubMenu = true;
      root.AddItem(row);
    }
    root.GetItem(2).Enabled = 0;
    root.AddItem(Row("D", 4));
    chain.B->AddItem(Row("B1", 21));
    chain.B->AddItem(Row("B2", 22));
    chain.C->AddItem(Row("C1", 31));
    return chain;
  }
};

TEST(MenuRows, RowsCarryTheirMarkUpWithTheTextEscaped) {
  const std::string icon = "<img icon=save align=center valign=center>";
  const std::string head =
      "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3><center>";
  const struct {
    const char* Name;
    ZStringT<60> Markup;
    std::string Expected;
  } cases[] = {
      {"long form", ZSTML::GetMenuSTML(ZStringT<60>("Save"), ZStringT<60>("Writes <b>it</b>."), ZStdIcon::save, 0),
       head + icon +
           "</center></td><td valign=center autosize=1><left><b>Save</b><p><alpha value=128>Writes <b>it</b>."
           "</td></tr>"},
      {"long form, bold, no icon", ZSTML::GetMenuSTML(ZStringT<60>("S"), ZStringT<60>("d"), ZStdIcon::Enum(-1), 1),
       head + "</center></td><td valign=center autosize=1><left><b><b>S</b></b><p><alpha value=128>d</td></tr>"},
      {"short form", ZSTML::GetMenuSTML(ZStringT<60>("Save"), ZStdIcon::save, 0),
       head + icon + "</center></td><td valign=center><left>Save</td></tr>"},
      {"short form, bold", ZSTML::GetMenuSTML(ZStringT<60>("Save"), ZStdIcon::Enum(-1), 1),
       head + "</center></td><td valign=center><left><b>Save</b></td></tr>"},
      {"escaped", ZSTML::GetMenuSTML(ZStringT<60>("a<b & \"c\"\n'd'>"), ZStdIcon::Enum(-1), 0),
       head + "</center></td><td valign=center><left>a&lt;b &amp; &quot;c&quot;&#10;&apos;d&apos;&gt;</td></tr>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Narrow(c.Markup), c.Expected) << c.Name;

  // The row shows the text literally; a description's mark-up stays mark-up.
  const ZMenuItem literal(ZStringT<60>("x < y & z"), ZStdIcon::Enum(-1), 9, 0);
  EXPECT_EQ(ZMenuRowText(literal), "x < y & z");
  EXPECT_EQ(literal.Id, 9);
  EXPECT_EQ(literal.Content.GetData().BorderX, 0);
  EXPECT_EQ(literal.Content.GetData().BorderY, 0);
  EXPECT_TRUE(literal.Enabled);
  EXPECT_TRUE(literal.HasCheckBox);
  EXPECT_EQ(literal.SubMenu, nullptr);
  // Damaged mark-up in a description makes no row.
  EXPECT_THROW(ZMenuItem(ZStringT<60>("t"), ZStringT<60>("<b"), ZStdIcon::Enum(-1), 1), ZException);
}

TEST(MenuRows, AComboChoiceIsPlainTextAndAVariantMakesATextContent) {
  const ZComboEdit::MenuItem choice(ZStringT<60>("<b>bold?</b>"));
  EXPECT_EQ(Narrow(choice.Text), "<b>bold?</b>");
  EXPECT_EQ(choice.Content.GetData().GetSTML(), nullptr);
  EXPECT_EQ(Narrow(choice.Content.GetText()), "<b>bold?</b>");
  EXPECT_EQ(choice.Content.GetData().TextFlags, 24);
  EXPECT_EQ(choice.Id, 0);
  const ZContent number(ZVariant(int32(42)), ZSet<char>(24));
  EXPECT_EQ(Narrow(number.GetText()), "42");
  EXPECT_EQ(number.GetData().TextFlags, 24);
}

TEST_F(Menus, ATextWithMarkUpCharactersIsLaidOutLiterally) {
  // Every letter is 5 pixels wide: a text shown literally is as wide as any
  // other text of as many letters; tags taken as mark-up would vanish.
  ZMenu menu(*Main, ZStringT<60>());
  const char* const texts[] = {"<b>x</b>&amp;", "?b?x?/b??amp?", "a<b"};
  int widths[3] = {};
  menu.Measure([&](ZDrawer& drawer) {
    for (int i = 0; i < 3; ++i) widths[i] = ZMenuItem(ZStringT<60>(texts[i]), ZStdIcon::Enum(-1), 0, 0).Content.GetWidth(drawer, 100);
  });
  EXPECT_GT(widths[0], 0);
  EXPECT_EQ(widths[0], widths[1]);
  EXPECT_LT(widths[2], widths[0]);
}

TEST_F(Menus, SeparatorsNeverStartAMenuAndAreDisabledRules) {
  ZMenu menu(*Main, ZStringT<60>());
  menu.AddSeparator();
  EXPECT_EQ(menu.GetCount(), 0);
  menu.AddItem(Row("A", 7));
  menu.AddSeparator();
  menu.AddSeparator();
  ASSERT_EQ(menu.GetCount(), 3);
  for (int i : {1, 2}) {
    const ZMenuItem& rule = menu.GetItem(i);
    EXPECT_EQ(rule.Id, 0);
    EXPECT_FALSE(rule.Enabled);
    ASSERT_NE(rule.Content.GetData().GetSTML(), nullptr);
    EXPECT_EQ(ZSTMLItemsDump(*rule.Content.GetData().GetSTML()), "L");
    EXPECT_EQ(rule.Content.GetData().Alignment, ZAlignment::Left);
  }
}

TEST_F(Menus, ExecutingARowQueuesItsEventAndAnswersItsId) {
  ZMenu menu(*Main, ZStringT<60>());
  ZMenuItem* silent = Row("silent", 3);
  ZMenuItem* heard = Row("heard", 4);
  menu.AddItem(silent);
  menu.AddItem(heard);
  Executions log;
  heard->OnExecute.Add(&log, &Executions::OnExecute);
  EXPECT_EQ(silent->ExecuteMenuItem(&menu), 3);
  EXPECT_EQ(heard->ExecuteMenuItem(&menu), 4);
  EXPECT_TRUE(log.Senders.empty());  // queued for the tick
  ZTestDrainUi();
  EXPECT_EQ(log.Senders, std::vector<ZMenuItem*>{heard});
}

TEST_F(Menus, DoModalIsOkAfterAClickOnARowAndCancelOtherwise) {
  const struct {
    const char* Name;
    std::function<void(ZMenu&)> Act;
    ZModalValue Value;
    long long Result;
  } cases[] = {
      {"click on the row of id 5", [](ZMenu& m) { ZMenuClickRow(m, ZMenuRowOfId(m, 5)); }, ZModalOk, 5},
      {"Enter on the row of id 5",
       [](ZMenu& m) {
         ZMenuKey(m, Ev::KeyArrowDown);
         ZMenuKey(m, Ev::KeyReturn);
       },
       ZModalOk, 5},
      {"a press alone", [](ZMenu& m) {
         ZMenuMouse(m, Ev::LeftButtonDown, ZMenuRowPoint(m, 1));
         m.EndModal(ZModalCancel);
       }, ZModalCancel, -1},
      {"Escape", [](ZMenu& m) { ZMenuKey(m, Ev::KeyEscape); }, ZModalCancel, -1},
      {"Close", [](ZMenu& m) { m.CloseButton->Click(V(1, 1)); }, ZModalCancel, -1},
      {"another window activated",
       [this](ZMenu& m) {
         Ev lost;
         lost.control = &m;
         lost.type = Ev::Activation;
         lost.SetActive(0);
         lost.value = int64(reinterpret_cast<intptr_t>(Main));
         m.EventDispatcher(lost);
       },
       ZModalCancel, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZMenu menu(*Main, ZStringT<60>());
    menu.AddItem(Row("first", 9));
    ZMenuItem* five = Row("five", 5);
    menu.AddItem(five);
    int turns = 0;
    System.ModalTurn = [&](ZControl& w) {
      ASSERT_EQ(&w, &menu);
      if (turns++ == 0) c.Act(menu);
    };
    EXPECT_EQ(menu.DoModal(), c.Value);
    EXPECT_EQ(menu.Result, c.Result);
    EXPECT_EQ(menu.ExecutedItem, c.Result == 5 ? five : nullptr);
    EXPECT_FALSE(Shown(menu));
    System.ModalTurn = nullptr;
  }
}

TEST_F(Menus, AClickOnAnotherWindowClosesTheMenu) {
  ZMenu menu(*Main, ZStringT<60>());
  menu.AddItem(Row("one", 1));
  System.ModalTurn = [&](ZControl&) {
    Ev press;
    press.control = Main;
    press.type = Ev::LeftButtonDown;
    press.position = V(5, 5);
    Main->EventDispatcher(press);
  };
  EXPECT_EQ(menu.DoModal(), ZModalCancel);
  EXPECT_EQ(menu.Result, -1);
  System.ModalTurn = nullptr;
}

TEST_F(Menus, MoreRowsThanTheScreenHoldsFillColumnsRowByRow) {
  // The window, "Close" button included, stays within the screen height,
  // with as few columns as that allows.
  for (int screenHeight : {100, 161, 250, 400}) {
    SCOPED_TRACE(screenHeight);
    System.Screen = R(0, 0, 999, screenHeight - 1);
    ZMenu menu(*Main, ZStringT<60>());
    for (int i = 0; i < 14; ++i) menu.AddItem(Row("row", i));
    menu.ShowModal();
    // A line of the style's font and the icon cell's padding above and
    // below.
    ASSERT_EQ(menu.RowHeight, 18);
    const int columns = menu.ColumnCount;
    const int lines = (14 + columns - 1) / columns;
    const int aroundRows = menu.Size.y - lines * 18;
    EXPECT_GT(aroundRows, 8);
    EXPECT_LE(menu.Size.y, screenHeight);
    if (columns > 1) {
      EXPECT_GT(aroundRows + (14 + columns - 2) / (columns - 1) * 18, screenHeight);
    }
    if (columns >= 3) {
      const R first = menu.GetItemRect(0), second = menu.GetItemRect(1), next = menu.GetItemRect(columns);
      EXPECT_EQ(second.top, first.top);
      EXPECT_GT(second.left, first.left);
      EXPECT_EQ(next.left, first.left);
      EXPECT_EQ(next.top, first.bottom + 1);
    }
    menu.EndModal(ZModalCancel);
  }

  // Rows taller than the screen still make a column each: no division by 0.
  System.Screen = R(0, 0, 999, 9);
  ZMenu tall(*Main, ZStringT<60>());
  for (int i = 0; i < 3; ++i) tall.AddItem(Row("tall", i));
  tall.ShowModal();
  EXPECT_EQ(tall.ColumnCount, 3);
  tall.EndModal(ZModalCancel);
}

TEST_F(Menus, HoveringTheFirstRowOpensItsSubMenu) {
  ZMenu root(*Main, ZStringT<60>());
  auto* sub = new ZMenu(root, ZStringT<60>("Sub"));
  sub->AddItem(Row("inner", 2));
  ZMenuItem* first = Row("first", 1);
  first->SubMenu = sub;
  first->OwnsSubMenu = true;
  root.AddItem(first);
  root.AddItem(Row("second", 3));
  root.ShowModal();
  ASSERT_EQ(root.Current, 0);
  ZMenuMouse(root, Ev::MouseMove, ZMenuRowPoint(root, 0));
  ZTestDrainUi();
  EXPECT_EQ(root.OpenSubMenu, sub);
  EXPECT_TRUE(Shown(*sub));
  root.EndModal(ZModalCancel);
}

TEST_F(Menus, ARowWiderThanTheScreenIsWrappedToItsWidth) {
  System.Screen = R(0, 0, 199, 799);
  ZMenu menu(*Main, ZStringT<60>());
  menu.AddItem(Row("short", 1));
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word ";
  menu.AddItem(Row(words.c_str(), 2));
  menu.ShowModal();
  EXPECT_EQ(menu.ColumnCount, 1);
  EXPECT_LE(menu.ColumnWidth, 200 + 4);
  // Every row takes the height of the wrapped one: several lines.
  EXPECT_GT(menu.RowHeight, 2 * 16);
  EXPECT_EQ(menu.GetItemRect(0).bottom - menu.GetItemRect(0).top + 1, menu.RowHeight);
  menu.EndModal(ZModalCancel);
}

TEST_F(Menus, HoveringOpensASubMenuAtOnceButNeverADisabledRowsOne) {
  ZMenu root(*Main, ZStringT<60>());
  const Chain chain = MakeChain(root);
  root.ShowModal();
  ZMenuMouse(root, Ev::MouseMove, ZMenuRowPoint(root, 1));
  ZTestDrainUi();
  EXPECT_EQ(root.OpenSubMenu, chain.B);
  EXPECT_EQ(chain.B->ParentMenu, &root);
  EXPECT_TRUE(Shown(*chain.B));
  EXPECT_EQ(System.Active, &root);  // the keyboard stays with the parent
  // Beside the parent, its top at the row's.
  EXPECT_EQ(LastPosition(*chain.B), std::to_string(root.Pos.x + root.Size.x) + "," +
                                        std::to_string(root.Pos.y + root.GetItemRect(1).top));
  EXPECT_TRUE(root.HasSubMenus);

  // Activation moving within the chain keeps it open.
  for (auto [menu, other] : {std::pair<ZMenu*, ZMenu*>{&root, chain.B}, {chain.B, &root}}) {
    Ev lost;
    lost.control = menu;
    lost.type = Ev::Activation;
    lost.SetActive(0);
    lost.value = int64(reinterpret_cast<intptr_t>(other));
    menu->EventDispatcher(lost);
  }
  EXPECT_TRUE(Shown(root));
  EXPECT_TRUE(Shown(*chain.B));
  EXPECT_EQ(root.OpenSubMenu, chain.B);

  // The disabled row cannot be selected by hovering; the plain row closes.
  ZMenuMouse(root, Ev::MouseMove, ZMenuRowPoint(root, 2));
  ZTestDrainUi();
  EXPECT_EQ(root.OpenSubMenu, chain.B);
  ZMenuMouse(root, Ev::MouseMove, ZMenuRowPoint(root, 3));
  ZTestDrainUi();
  EXPECT_EQ(root.OpenSubMenu, nullptr);
  EXPECT_FALSE(Shown(*chain.B));
  // Nor by the keys: Right on it opens nothing.
  root.Current = 2;
  ZMenuKey(root, Ev::KeyArrowRight);
  EXPECT_EQ(root.OpenSubMenu, nullptr);
  EXPECT_FALSE(Shown(*chain.C));
  root.EndModal(ZModalCancel);
}

TEST_F(Menus, RightEntersASubMenuLeftReturnsAndEscapeClosesTheChain) {
  ZMenu root(*Main, ZStringT<60>());
  const Chain chain = MakeChain(root);
  Executions log;
  chain.B->GetItem(1).OnExecute.Add(&log, &Executions::OnExecute);
  int turns = 0;
  std::vector<std::string> steps;
  System.ModalTurn = [&](ZControl&) {
    ++turns;
    if (turns == 1) {
      ZMenuKey(root, Ev::KeyArrowDown);
      ZTestDrainUi();  // the selection opens B
      EXPECT_EQ(root.OpenSubMenu, chain.B);
      EXPECT_EQ(System.Active, &root);
      ZMenuKey(root, Ev::KeyArrowRight);
      EXPECT_EQ(System.Active, chain.B);
      ZMenuKey(*chain.B, Ev::KeyArrowLeft);
      EXPECT_EQ(System.Active, &root);
      EXPECT_EQ(root.OpenSubMenu, nullptr);
      EXPECT_EQ(chain.B->ParentMenu, nullptr);
      EXPECT_FALSE(Shown(*chain.B));
      // Hovering the row again opens it again.
      ZMenuMouse(root, Ev::MouseMove, ZMenuRowPoint(root, 1));
      ZTestDrainUi();
      EXPECT_EQ(root.OpenSubMenu, chain.B);
      ZMenuKey(root, Ev::KeyArrowRight);
      ZMenuKey(*chain.B, Ev::KeyArrowLeft);
      EXPECT_EQ(root.OpenSubMenu, nullptr);
      // Enter on the row opens it again and keeps the menu open.
      ZMenuKey(root, Ev::KeyReturn);
      EXPECT_EQ(root.OpenSubMenu, chain.B);
      ZMenuKey(root, Ev::KeyArrowRight);
      ZMenuKey(*chain.B, Ev::KeyEscape);
    }
  };
  EXPECT_EQ(root.DoModal(), ZModalCancel);
  EXPECT_FALSE(Shown(*chain.B));
  EXPECT_FALSE(Shown(root));
  EXPECT_EQ(root.OpenSubMenu, nullptr);

  // A row of the sub-menu executed: the root keeps row and id.
  turns = 0;
  System.ModalTurn = [&](ZControl&) {
    if (turns++) return;
    ZMenuMouse(root, Ev::MouseMove, ZMenuRowPoint(root, 1));
    ZTestDrainUi();
    ZMenuClickRow(*chain.B, 1);
  };
  EXPECT_EQ(root.DoModal(), ZModalOk);
  EXPECT_EQ(root.Result, 22);
  EXPECT_EQ(root.ExecutedItem, &chain.B->GetItem(1));
  EXPECT_FALSE(Shown(*chain.B));
  ZTestDrainUi();
  EXPECT_EQ(log.Senders.size(), 1u);
  System.ModalTurn = nullptr;
}

// What an owner heard of its chain.
class Owner : public ZControl {
public:
  using ZControl::ZControl;
  int EventDispatcher(ZSystemEventParams& event) override {
    if (event.type == ZSystemEventParams::PopupClosed)
      Closed.push_back({event.control, event.GetPopup(), event.value});
    else if (event.type == ZSystemEventParams::KeyDown)
      Keys.push_back(event.key);
    return 1;
  }
  struct Close {
    ZControl* Control;
    ZControl* Popup;
    int64 Value;
    bool operator==(const Close&) const = default;
  };
  std::vector<Close> Closed;
  std::vector<int32> Keys;
};

TEST_F(Menus, AChainShownForAnOwnerTellsTheOwner) {
  auto* owner = new Owner(*Main, ZStringT<60>("Bar"));
  ZMenu root(*Main, ZStringT<60>("Root"));
  const Chain chain = MakeChain(root);
  root.ShowMenu(30, 40, owner);
  EXPECT_TRUE(Shown(root));
  EXPECT_EQ(root.Owner, owner);
  EXPECT_EQ(LastPosition(root), "30,40");
  // Drawn at once, not on the next tick.
  EXPECT_NE(std::find(System.Calls.begin(), System.Calls.end(), "Update Root"), System.Calls.end());
  // Losing the activation is the owner's business.
  Ev lost;
  lost.control = &root;
  lost.type = Ev::Activation;
  lost.SetActive(0);
  root.EventDispatcher(lost);
  EXPECT_TRUE(owner->Closed.empty());
  EXPECT_TRUE(Shown(root));
  // Left and Right without a sub-menu go to the owner.
  ZMenuKey(root, Ev::KeyArrowLeft);
  ZMenuKey(root, Ev::KeyArrowRight);
  EXPECT_EQ(owner->Keys, (std::vector<int32>{Ev::KeyArrowLeft, Ev::KeyArrowRight}));
  ZMenuKey(root, Ev::KeyEscape);
  ZMenuClickRow(root, 3);
  EXPECT_EQ(owner->Closed, (std::vector<Owner::Close>{{&root, &root, ZModalCancel}, {&root, &root, ZModalOk}}));
  EXPECT_EQ(root.Result, 4);
  // Hiding the chain hides every menu below and clears the links.
  root.Current = 1;
  root.ShowSubMenuByIndex(1);
  ASSERT_EQ(root.OpenSubMenu, chain.B);
  root.HideMenuChain();
  EXPECT_FALSE(Shown(root));
  EXPECT_FALSE(Shown(*chain.B));
  EXPECT_EQ(root.OpenSubMenu, nullptr);
}

TEST_F(Menus, TheCursorIsAHandOverRows) {
  ZMenu menu(*Main, ZStringT<60>());
  menu.AddItem(Row("one", 1));
  menu.AddItem(Row("two", 2));
  menu.ShowModal();
  EXPECT_EQ(menu.GetCursor(ZMenuRowPoint(menu, 1), nullptr), ZStdCursor::Link);
  EXPECT_EQ(menu.GetCursor(V(5, menu.GetItemRect(1).bottom + 2 * menu.RowHeight), nullptr), ZStdCursor::No);
  menu.EndModal(ZModalCancel);
  ZMenu empty(*Main, ZStringT<60>());
  EXPECT_EQ(empty.GetCursor(V(1, 1), nullptr), ZStdCursor::No);
}

ZXmlItem* Item(ZXmlItem& parent, std::initializer_list<std::pair<const char*, const char*>> attributes) {
  auto* item = new ZXmlItem(ZStringT<60>("item"));
  for (const auto& [name, value] : attributes)
    item->SetAttribute(ZStringAndHashT<24>(name), ZVariant(ZStringT<60>(value)));
  parent.AddChild(item);
  return item;
}

TEST_F(Menus, DefinitionsMakeRowsAndOwnedSubMenus) {
  ZXmlItem definition(ZStringT<60>("item"));
  definition.SetAttribute(ZStringAndHashT<24>("text"), ZVariant(ZStringT<60>("File")));
  Item(definition, {{"text", "Open"}, {"icon", "load"}, {"id", "1"}});
  ZXmlItem* recent = Item(definition, {{"text", "Recent"}, {"icon", "NoSuchIcon"}});
  Item(*recent, {{"text", "a.txt"}, {"id", "11"}});
  Item(definition, {{"id", "-3"}});
  ZMenu menu(*Main, ZStringT<60>());
  menu.LoadDefinition(definition);
  ASSERT_EQ(menu.GetCount(), 3);
  EXPECT_EQ(ZMenuTexts(menu), (std::vector<std::string>{"Open", "Recent", ""}));
  EXPECT_EQ(menu.GetItem(0).Id, 1);
  EXPECT_EQ(menu.GetItem(2).Id, -3);
  EXPECT_EQ(ZMenuRowIcon(menu.GetItem(1)), "left");  // unknown: the first icon
  EXPECT_EQ(ZMenuRowIcon(menu.GetItem(0)), "load");
  EXPECT_EQ(ZMenuRowIcon(menu.GetItem(2)), "");
  auto* sub = dynamic_cast<ZMenu*>(menu.GetItem(1).SubMenu);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(menu.GetItem(1).OwnsSubMenu);
  EXPECT_EQ(ZMenuTexts(*sub), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(sub->OwnerWindow, &menu);
}

TEST_F(Menus, DefinitionsNestedTooDeeplyAreRefused) {
  ZXmlItem definition(ZStringT<60>("item"));
  ZXmlItem* at = &definition;
  for (int i = 0; i < 300; ++i) at = Item(*at, {{"text", "deeper"}});
  ZMenu menu(*Main, ZStringT<60>());
  try {
    menu.LoadDefinition(definition);
    ADD_FAILURE() << "no exception";
  } catch (const ZException& e) {
    EXPECT_EQ(Narrow(e.GetMessage()), "The definition is nested too deeply.");
  }
}

TEST_F(Menus, DamagedListBoxKeysOfADefinitionStillShowAMenu) {
  const std::pair<const char*, const char*> cases[] = {
      {"itemheight", "2147483647"}, {"itemheight", "-2147483648"}, {"columncount", "2147483647"},
      {"columncount", "-5"},        {"minvisiblerows", "-7"},      {"selected", "99"},
      {"itemchecks", "1"},
  };
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(std::string(key) + "=" + value);
    ZXmlItem definition(ZStringT<60>("item"));
    definition.SetAttribute(ZStringAndHashT<24>(key), ZVariant(ZStringT<60>(value)));
    for (const char* text : {"one", "two", "three"}) Item(definition, {{"text", text}, {"id", "x"}});
    ZMenu menu(*Main, ZStringT<60>());
    menu.LoadDefinition(definition);
    ASSERT_EQ(menu.GetCount(), 3);
    EXPECT_EQ(menu.GetItem(0).Id, 0);
    menu.ShowModal();
    EXPECT_GE(menu.ColumnCount, 1);
    EXPECT_GE(menu.RowHeight, 1);
    ZMenuKey(menu, Ev::KeyArrowDown);
    ZMenuKey(menu, Ev::KeyReturn);
    EXPECT_FALSE(menu.Modal);
  }
}

TEST_F(Menus, ARowWithASubMenuPaintsAnArrowAtItsRightEdge) {
  ZMenu root(*Main, ZStringT<60>("Painted"));
  MakeChain(root);
  root.ShowModal();
  ASSERT_GT(root.Size.x, 0);
  ZBitmap frame;
  frame.Create(root.Size);
  frame.Fill(ZColor(0, 0, 0, 0));
  ZDrawerToZBitmap drawer(&frame);
  System.Drawer = &drawer;
  root.WholeFramePainting = true;
  root.PerformPaintDispatch();
  System.Drawer = nullptr;
  // The arrow's column (ArrowGap + 8 pixels at the right of the rows): the
  // shape colour on row "B" and "C", the row background on "A".
  auto arrowPixels = [&](int index) {
    const R row = root.GetItemRect(index);
    int count = 0;
    for (int y = row.top; y <= row.bottom; ++y)
      for (int x = row.right - root.ArrowGap - 7; x <= row.right; ++x)
        if (frame.GetPixels()[y * frame.GetWidth() + x] != frame.GetPixels()[row.top * frame.GetWidth() + row.right])
          ++count;
    return count;
  };
  EXPECT_EQ(arrowPixels(0), 0);
  EXPECT_GT(arrowPixels(1), 20);
  EXPECT_GT(arrowPixels(2), 20);
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "control-snapshots";
  std::filesystem::create_directories(folder);
  frame.SavePNG(ZStringT<60>((folder / "menu-with-sub-menu.png").string().c_str()));
  root.EndModal(ZModalCancel);
}

TEST_F(Menus, WithoutAModuleAMenuHasNoWindowAndExecutesNothing) {
  ZControl loose(Module.GetRootControl(), ZStringT<60>("Loose"));
  loose.Module = nullptr;
  ZMenu menu(loose, ZStringT<60>());
  menu.AddItem(Row("A", 1));
  EXPECT_FALSE(menu.HasSystemWindow);
  EXPECT_EQ(menu.DoModal(), ZModalCancel);
  EXPECT_EQ(menu.Result, -1);
  menu.ShowModal();
  EXPECT_EQ(menu.Result, -1);
}

}  // namespace
}  // namespace ZMenuTests
