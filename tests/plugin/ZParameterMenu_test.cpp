// The parameter context menu: its entries, the menu shown at a control, the
// reset to defaults over linked parameters and the help window.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "editor/ZPluginWindow.h"
#include "gui/dialogs/ZInfoDialog.h"
#include "gui/ZControlContent.h"
#include "gui/controls/ZButton.h"
#include "gui/views/ZMenu.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterDouble.h"
#include "gui/style/ZWindowsModule.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZFlatTestStyle.h"
#include "support/ZMenuTest.h"
#include "support/ZParameterEventLog.h"
#include "support/ZRecordingWindowSystem.h"
#include "support/ZStringTest.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;

// Three continuous parameters with the default 0.5 (Help has a help text)
// and one that the host never sees (no record).
class MenuPlugin : public ZAudioPlugin {
public:
  MenuPlugin() : ZAudioPlugin(TestAudioPlugin::Params("Menu")) {
    for (Percent* p : {&Plain, &Helped, &Linked, &Unregistered}) p->Value.Default = 0.5;
    Plain.SetD(this, "Plain", "", "");
    Helped.SetD(this, "Helped", "", "Sets how much.");
    Linked.SetD(this, "Linked", "", "");
    Unregistered.SetD(this, "Unregistered", "", "");
    Unregistered.SetSetting(ZParameter::HostExcluded, true);
  }
  int Index(ZParameter& p) { return GetParameterIndex(p); }

  Percent Plain{0.0, 1.0};
  Percent Helped{0.0, 1.0};
  Percent Linked{0.0, 1.0};
  Percent Unregistered{0.0, 1.0};
};

struct Row {
  std::u16string Text, Help;
  int Icon;
  long long Id;
  bool Separator;
  bool operator==(const Row&) const = default;
};

// What the last menu showed: each row as its text, its markup's icon name
// and description, its id and whether it is enabled; and the window that
// owns the menu.
struct MenuRow {
  std::string Text, Icon, Description;
  long long Id;
  bool Enabled;
  bool operator==(const MenuRow&) const = default;
};
struct MenuRecord {
  std::vector<MenuRow> Rows;
  ZControl* Owner = nullptr;
  int Shown = 0;
};

MenuRecord Record(ZMenu& menu) {
  MenuRecord record;
  for (int i = 0; i < menu.GetCount(); ++i) {
    const ZMenuItem& r = menu.GetItem(i);
    record.Rows.push_back({ZMenuRowText(r), ZMenuRowIcon(r), ZMenuRowDescription(r), r.Id, r.Enabled != 0});
  }
  record.Owner = menu.OwnerWindow;
  return record;
}

struct InfoRecord {
  ZControl* Parent;
  std::u16string Title, Text;
};
std::vector<InfoRecord> gInfos;

// Help windows are real information windows: each one shown is recorded
// with the window owning it (the control it stands in without one) and
// closed.
bool ShowInfo(ZControl& window) {
  auto* message = dynamic_cast<ZMessageDialogWindow*>(&window);
  if (!message) return false;
  const ZSTML* stml = message->Message->Content.GetData().GetSTML();
  gInfos.push_back({window.OwnerWindow ? window.OwnerWindow : window.Parent, U16(window.Caption),
                    stml ? [&] { const std::string t = ZSTMLPlainText(*stml); return std::u16string(t.begin(), t.end()); }() : u"(no document)"});
  message->Buttons[0]->Click(ZVector2DT<int>(1, 1));
  return true;
}

class MenuTest : public AudioPluginFixture {
protected:
  MenuTest() {
    gInfos.clear();
    System.DialogTurn = ShowInfo;
    Module.DefaultStyle = &Style;
    Clicked.MakeWindow(nullptr, ZStringT<60>("Clicked"), 1, ZVector2DT<int>(10, 10), ZVector2DT<int>(200, 100), 0);
    Clicked.Show();
    // A host link, so that any report would show in the last sent values.
    Plugin.SetPluginInterface(&Facade);
    Plugin.InitializePlugin();
  }
  ~MenuTest() override {
    Plugin.DestroyPlugin();
    System.ModalTurn = nullptr;
    System.DialogTurn = nullptr;
    Module.DefaultStyle = nullptr;
  }

  std::vector<Row> Rows(ZParameter& p) {
    ZList<ZAudioPlugin::ZPluginMenuItem, 0> items;
    Plugin.GetParameterRClickMenu(Plugin.Index(p), items);
    std::vector<Row> rows;
    for (const ZAudioPlugin::ZPluginMenuItem* item : items)
      rows.push_back({U16(item->Text), U16(item->HelpText), item->Icon, item->Id, false});
    return rows;
  }
  // Right-clicks the parameter; the menu's first modal turn records it and
  // then acts on it (at most 1000 turns).
  bool RightClick(ZParameter& p, const std::function<void(ZMenu&)>& act) {
    Menu = MenuRecord();
    System.ModalTurn = [&](ZControl& w) {
      auto& menu = dynamic_cast<ZMenu&>(w);
      if (Menu.Shown++ == 0) {
        const int shown = Menu.Shown;
        Menu = Record(menu);
        Menu.Shown = shown;
        act(menu);
      }
    };
    const bool consumed = Plugin.ProcessParameterRClick(Plugin.Index(p), Clicked);
    System.ModalTurn = nullptr;
    return consumed;
  }

  ZWindowsModule Module;
  ZRecordingWindowSystem System;
  ZFlatTestStyle Style;
  ZControl Clicked{Module.GetRootControl(), ZStringT<60>("Clicked")};
  TestFacade Facade;
  MenuPlugin Plugin;
  MenuRecord Menu;
};

// Links each parameter to the next one of the list.
void Chain(std::initializer_list<ZParameter*> parameters) {
  ZParameter* const* p = parameters.begin();
  for (size_t i = 0; i + 1 < parameters.size(); ++i) p[i]->SetNextLinkedParameter(p[i + 1]);
}

const Row DefaultRow{u"Default value", u"Resets the parameter to its default value.", 116, 1, false};
const Row HelpRow{u"Help", u"Displays information about the parameter.", 30, 4, false};

TEST_F(MenuTest, EntriesDependOnTheHelpMessage) {
  EXPECT_EQ(Rows(Plugin.Plain), (std::vector<Row>{DefaultRow}));
  EXPECT_EQ(Rows(Plugin.Helped), (std::vector<Row>{DefaultRow, HelpRow}));
}

TEST_F(MenuTest, RightClickShowsTheEntriesAtTheControlAndPerformsTheChoice) {
  const std::vector<MenuRow> rows = {
      {"Default value", "reset", "Resets the parameter to its default value.", 1, true},
      {"Help", "help", "Displays information about the parameter.", 4, true}};
  struct : ZControl {} second;
  Plugin.SetSecondEditorControl(&second);
  const struct {
    const char* Name;
    std::function<void(ZMenu&)> Act;
    double Edited;
    size_t Infos;
  } cases[] = {
      {"click on Default value", [](ZMenu& m) { ZMenuClickRow(m, ZMenuRowOfId(m, 1)); }, 0.5, 0},
      {"Down and Enter: Help",
       [](ZMenu& m) {
         ZMenuKey(m, ZSystemEventParams::KeyArrowDown);
         ZMenuKey(m, ZSystemEventParams::KeyReturn);
       },
       0.9, 1},
      {"Escape", [](ZMenu& m) { ZMenuKey(m, ZSystemEventParams::KeyEscape); }, 0.9, 0},
      {"a press without release", [](ZMenu& m) {
         ZMenuMouse(m, ZSystemEventParams::LeftButtonDown, ZMenuRowPoint(m, 0));
         m.EndModal(ZModalCancel);
       }, 0.9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Plugin.Helped.SetParameterEdited(0.9);
    gInfos.clear();
    EXPECT_TRUE(RightClick(Plugin.Helped, c.Act));
    EXPECT_EQ(Menu.Shown, 1);
    EXPECT_EQ(Menu.Rows, rows);
    EXPECT_EQ(Menu.Owner, &Clicked);
    EXPECT_DOUBLE_EQ(Plugin.Helped.GetParameterEdited(), c.Edited);
    EXPECT_EQ(gInfos.size(), c.Infos);
    EXPECT_EQ(System.Visible.count(&Clicked), 1u);
  }
  Plugin.SetSecondEditorControl(nullptr);
  // Without a help message the menu has the one entry.
  EXPECT_TRUE(RightClick(Plugin.Plain, [](ZMenu& m) { m.EndModal(ZModalCancel); }));
  EXPECT_EQ(Menu.Rows, std::vector<MenuRow>{rows[0]});
}

// A control that answers the right press itself (as the skinned value
// menu does, with its default menu) and counts what reaches it.
struct PressAnswering : ZControl {
  using ZControl::ZControl;
  int Event(const ZSystemEventParams& e) override {
    if (e.type == ZSystemEventParams::RightButtonDown) ++Presses;
    return 1;
  }
  int Presses = 0;
};

TEST_F(MenuTest, ARightClickOnAParameterControlOpensOneMenu) {
  using Ev = ZSystemEventParams;
  const struct {
    const char* Name;
    bool RightClickDefault;
    int Flags;
    int Menus, Presses;
  } cases[] = {
      {"plain: the parameter's menu, the press with it", false, 0, 1, 0},
      {"Command: the control's own", false, Ev::ModifierCommand, 0, 1},
      {"plain, the setting on: the control's own", true, 0, 0, 1},
      {"Command, the setting on: the parameter's menu", true, Ev::ModifierCommand, 1, 0},
  };
  const bool saved = ZWindows::RightClickDefault;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ZWindows::RightClickDefault = c.RightClickDefault;
    PressAnswering field(Clicked, ZStringT<60>("Field"));
    field.Size = ZVector2DT<int>(40, 20);
    Plugin.Plain.RegisterEditor(field);
    int menus = 0;
    System.ModalTurn = [&](ZControl& w) {
      ++menus;
      w.EndModal(ZModalCancel);
    };
    for (int type : {Ev::RightButtonDown, Ev::RightButtonUp}) {
      Ev e;
      e.type = type;
      e.position = ZVector2DT<int>(10, 10);
      e.flags = uint8(c.Flags | (type == Ev::RightButtonDown ? Ev::ButtonRight : 0));
      e.control = &Clicked;
      field.EventDispatcher(e);
    }
    System.ModalTurn = nullptr;
    EXPECT_EQ(menus, c.Menus);
    EXPECT_EQ(field.Presses, c.Presses);
  }
  ZWindows::RightClickDefault = saved;
}

TEST_F(MenuTest, DefaultValueResetsTheLinkedRingWithoutReports) {
  MenuPlugin& p = Plugin;
  Chain({&p.Plain, &p.Linked, &p.Unregistered, &p.Plain});
  for (Percent* q : {&p.Plain, &p.Linked, &p.Unregistered}) {
    q->SetParameterEdited(0.8);
    q->InitializeByEdited();
  }
  const int index = p.Index(p.Plain);
  const double sent = p.GetAutomaton(index)->LastSentValue;

  p.ProcessParameterRClickMenu(index, ZAudioPlugin::MenuDefaultValue, nullptr);
  for (Percent* q : {&p.Plain, &p.Linked}) {
    EXPECT_DOUBLE_EQ(q->GetParameterEdited(), 0.5);
    EXPECT_DOUBLE_EQ(q->GetParameterProcessing(), 0.5);
  }
  // Without a record it is left alone.
  EXPECT_DOUBLE_EQ(p.Unregistered.GetParameterEdited(), 0.8);
  // Nothing went to the host, nothing was recorded for undo.
  EXPECT_DOUBLE_EQ(p.GetAutomaton(index)->LastSentValue, sent);
  EXPECT_EQ(p.GetUndoList().Items.GetCount(), 0);
}

TEST_F(MenuTest, DefaultValueOnADefaultParameterChangesNothing) {
  ZParameterEventLog log;
  log.Attach(Plugin.Plain);
  Plugin.Plain.SetParameterEdited(0.5);
  Plugin.Plain.SetParameterProcessing(0.3);  // a ramp under way
  log.Reset();
  Plugin.ProcessParameterRClickMenu(Plugin.Index(Plugin.Plain), ZAudioPlugin::MenuDefaultValue, nullptr);
  EXPECT_EQ(log.Count("Processing"), 0);
  EXPECT_DOUBLE_EQ(Plugin.Plain.GetParameterProcessing(), 0.3);
}

TEST_F(MenuTest, ALoopThatNeverComesBackEnds) {
  MenuPlugin& p = Plugin;
  Chain({&p.Plain, &p.Helped, &p.Linked, &p.Helped});
  p.Linked.SetParameterEdited(0.9);
  p.ProcessParameterRClickMenu(p.Index(p.Plain), ZAudioPlugin::MenuDefaultValue, nullptr);
  EXPECT_DOUBLE_EQ(p.Linked.GetParameterEdited(), 0.5);
}

TEST_F(MenuTest, HelpShowsTheTemplateAndTheMessageInTheEditorWindow) {
  MenuPlugin& p = Plugin;
  const int index = p.Index(p.Helped);
  p.ProcessParameterRClickMenu(index, ZAudioPlugin::MenuHelp, nullptr);
  EXPECT_TRUE(gInfos.empty());  // no editor

  struct : ZControl {} second;
  p.SetSecondEditorControl(&second);
  const ZStringT<60> saved = ZControl::HelpInfoTemplate;
  ZControl::HelpInfoTemplate = ZStringT<60>("<tags/>");
  p.ProcessParameterRClickMenu(index, ZAudioPlugin::MenuHelp, nullptr);
  p.SetEditorWindow(std::make_unique<ZAudioPlugin::ZPluginWindow>(Clicked, ZStringT<60>("W"), p));
  p.ProcessParameterRClickMenu(index, ZAudioPlugin::MenuHelp, nullptr);
  ZControl::HelpInfoTemplate = saved;
  p.SetSecondEditorControl(nullptr);

  ASSERT_EQ(gInfos.size(), 2u);
  EXPECT_EQ(gInfos[0].Parent, &second);
  EXPECT_EQ(gInfos[1].Parent, p.GetEditorWindow()->Window);
  for (const InfoRecord& info : gInfos) {
    EXPECT_EQ(info.Title, u"Help");
    EXPECT_EQ(info.Text, u"Sets how much.");
  }
}

TEST_F(MenuTest, OtherIdsAndIndicesDoNothing) {
  MenuPlugin& p = Plugin;
  p.Plain.SetParameterEdited(0.9);
  for (int id : {0, 2, 3, 5, -1}) p.ProcessParameterRClickMenu(p.Index(p.Plain), id, nullptr);
  p.ProcessParameterRClickMenu(-1, ZAudioPlugin::MenuDefaultValue, nullptr);
  p.ProcessParameterRClickMenu(p.GetAutomatonCount(), ZAudioPlugin::MenuDefaultValue, nullptr);
  EXPECT_DOUBLE_EQ(p.Plain.GetParameterEdited(), 0.9);
  EXPECT_TRUE(gInfos.empty());
}

}  // namespace
