// The parameter context menu: its entries, the menu shown at a control, the
// reset to defaults over linked parameters and the help window.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "editor/ZPluginWindow.h"
#include "gui/ZInfoDialog.h"
#include "gui/ZMenu.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZParameterEventLog.h"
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

// What the last menu showed, and the row the user picks.
struct MenuRecord {
  std::vector<Row> Rows;
  ZControl* Parent = nullptr;
  std::u16string Title = u"(none)";
  long long Choice = ZMenu::NoChoice;
};
MenuRecord gMenu;

long long RunMenu(ZMenu& menu) {
  gMenu.Rows.clear();
  for (int i = 0; i < menu.GetRowCount(); ++i) {
    const ZMenuItem& r = menu.GetRow(i);
    gMenu.Rows.push_back({U16(r.Text), U16(r.Description), r.Icon, r.Id, r.Separator});
  }
  gMenu.Parent = &menu.GetParent();
  gMenu.Title = U16(menu.GetTitle());
  return gMenu.Choice;
}

struct InfoRecord {
  ZControl* Parent;
  std::u16string Title, Text;
};
std::vector<InfoRecord> gInfos;

void ShowInfo(ZControl& parent, const ZContent& content, const ZStringT<60>& title) {
  const ZSTML* stml = content.GetData().GetSTML();
  gInfos.push_back({&parent, U16(title), stml ? U16(stml->GetText()) : u"(no document)"});
}

class MenuTest : public AudioPluginFixture {
protected:
  MenuTest() {
    gMenu = MenuRecord();
    gInfos.clear();
    ZMenu::RunModal = RunMenu;
    ZInfoDialogHooks::ShowInfo = ShowInfo;
    // A host link, so that any report would show in the last sent values.
    Plugin.SetPluginInterface(&Facade);
    Plugin.InitializePlugin();
  }
  ~MenuTest() override {
    Plugin.DestroyPlugin();
    ZMenu::RunModal = nullptr;
    ZInfoDialogHooks::ShowInfo = nullptr;
  }

  std::vector<Row> Rows(ZParameter& p) {
    ZList<ZAudioPlugin::ZPluginMenuItem, 0> items;
    Plugin.GetParameterRClickMenu(Plugin.Index(p), items);
    std::vector<Row> rows;
    for (const ZAudioPlugin::ZPluginMenuItem* item : items)
      rows.push_back({U16(item->Text), U16(item->HelpText), item->Icon, item->Id, false});
    return rows;
  }

  TestFacade Facade;
  struct Control : ZControl {} Clicked;
  MenuPlugin Plugin;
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
  Plugin.Helped.SetParameterEdited(0.9);
  gMenu.Choice = 1;
  EXPECT_TRUE(Plugin.ProcessParameterRClick(Plugin.Index(Plugin.Helped), Clicked));
  EXPECT_EQ(gMenu.Rows, (std::vector<Row>{DefaultRow, HelpRow}));
  EXPECT_EQ(gMenu.Parent, &Clicked);
  EXPECT_EQ(gMenu.Title, u"");
  EXPECT_DOUBLE_EQ(Plugin.Helped.GetParameterEdited(), 0.5);

  // Closed without a choice: consumed, nothing done.
  Plugin.Helped.SetParameterEdited(0.9);
  gMenu.Choice = ZMenu::NoChoice;
  EXPECT_TRUE(Plugin.ProcessParameterRClick(Plugin.Index(Plugin.Helped), Clicked));
  EXPECT_DOUBLE_EQ(Plugin.Helped.GetParameterEdited(), 0.9);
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
  EXPECT_EQ(gInfos[1].Parent, p.GetEditorWindow());
  for (const InfoRecord& info : gInfos) {
    EXPECT_EQ(info.Title, u"Help");
    EXPECT_EQ(info.Text, u"<tags/>Sets how much.");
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
