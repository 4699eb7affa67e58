/*
 * Exercises on/off switches, parameter groups, a mixed set of discrete parameters and text proxies
 * through edits, texts, change marks and stored state. A test sets a parameter up, with a plug-in
 * or with null, acts on it directly and reads back its value, its event log or the attributes left
 * in a ZXmlItem. Events named GUI reach the log only once ZTestDrainUi has run, while Processing
 * is logged during the edit itself. The proxy tests at the end pair a proxy with a target and a
 * lock, and use targets that call back, throw or hold a thread to pin down locking and re-entry.
 */
#include "plugin/ZParameterBool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "data/ZVariant.h"
#include "data/ZXmlItem.h"
#include "gui/presets/ZPresetManager.h"
#include "data/ZXmlStore.h"
#include "plugin/ZPlugin.h"
#include "support/ZParameterEventLog.h"
#include "support/ZStreamTest.h"
#include "support/ZStringTest.h"
#include "support/ZUiTick.h"
#include "support/ZXmlDocumentTest.h"

// Own namespace: the file shares a unity batch with other tests.
namespace ZParameterBoolTests {

namespace {

using Names = std::vector<std::string>;

// Both load callbacks are empty, so a load shows only what ZPlugin and the parameters do
// themselves.
class TestPlugin : public ZPlugin {
  void LoadUpdate() override {}
  void LoadUpdateGUI() override {}
};

class TestControl : public ZControl {};

// The store works on the caller's item, not on a copy: writes appear in the item at once, and a
// store opened earlier sees attributes changed or deleted later.
ZXmlStore Saving(ZXmlItem& item) { return ZXmlStore(item, ZXmlStore::Saving); }
ZXmlStore LoadingNew(ZXmlItem& item) { return ZXmlStore(item, ZXmlStore::NewParameterIDs); }
ZXmlStore LoadingOld(ZXmlItem& item) { return ZXmlStore(item, 0); }

class ParameterBoolTest : public ::testing::Test {
protected:
  // Google Test builds a new fixture for each test, so each one gets its own scope. As a fixture
  // member it outlives the locals of the test body, including parameters with events still
  // waiting.
  ZTestUiQueueScope Queue;
};

// --- Switches ----------------------------------------------------------------------------

TEST_F(ParameterBoolTest, SwitchSetUp) {
  TestPlugin plugin;
  // Declared after the plug-in and so destroyed before it: SetB enters the parameter in the
  // plug-in's list, and the two must come apart in that order.
  ZParameterBool p;
  p.SetB(&plugin, "Bypass", "", "Skips the stage.", true, ZParameterButtonType(1), true);
  EXPECT_EQ(p.GetParameterType(), 4);
  EXPECT_TRUE(p.GetSetting(ZParameter::Stepped));
  EXPECT_TRUE(p.IsOn());
  EXPECT_TRUE(p.GetDefault());
  // Set-up itself leaves the changed mark on, which is why tests of later changes call
  // ClearChanged first.
  EXPECT_TRUE(p.IsChanged());
  EXPECT_EQ(p.GetButtonType(), 1);
  EXPECT_EQ(p.GetPresentation(), 1u);
  EXPECT_EQ(p.GetParameterValueCount(), 2);
  EXPECT_EQ(p.GetParameterDefaultValue(), 1.0);
  EXPECT_EQ(p.GetParameterProcessing(), 1.0);
  EXPECT_EQ(U16(p.GetIdentifier()), u"Bypass");
  EXPECT_EQ(plugin.GetParameterList().GetCount(), 1);
}

// Each writer of a switch publishes it for host reads on other threads:
// the edit and SetOn (loads, set-up).
TEST_F(ParameterBoolTest, EveryWritePublishesTheSwitch) {
  TestPlugin plugin;
  ZParameterBool p;
  p.SetB(&plugin, "Bypass", "", "", false);
  // -1 is no switch value, so a read that reports success without filling in the result is caught
  // by the comparison.
  double published = -1;
  // The switch starts off, so 1 and then 0 are both real changes, and the SetOn(true) after the
  // loop is one again.
  for (double v : {1.0, 0.0}) {
    p.SetParameterEdited(v);
    ASSERT_TRUE(p.ReadPublishedEdited(published));
    EXPECT_EQ(published, v);
  }
  p.SetOn(true);
  ASSERT_TRUE(p.ReadPublishedEdited(published));
  EXPECT_EQ(published, 1.0);
}

TEST_F(ParameterBoolTest, SwitchEditsAreProcessingChangesToo) {
  TestPlugin plugin;
  ZParameterBool p;
  p.SetB(&plugin, "Bypass", "", "", false);
  ZParameterEventLog log;
  log.Attach(p);
  plugin.ClearChangePending();
  p.ClearChanged();

  // The switch turns on at 0.5. 0.4999 still means off, which it already is, so the edit returns
  // false and leaves neither a mark nor an event.
  EXPECT_FALSE(p.SetParameterEdited(0.4999));
  EXPECT_FALSE(p.IsChanged());
  EXPECT_TRUE(log.Names().empty());
  EXPECT_TRUE(p.SetParameterEdited(0.5));
  EXPECT_TRUE(p.IsOn());
  EXPECT_TRUE(p.IsChanged());
  EXPECT_TRUE(plugin.IsChangePending());
  // The processing event comes within the edit; the one for the interface has to wait for the
  // tick.
  EXPECT_EQ(log.Names(), (Names{"Processing"}));
  // 0.9 means on again, so nothing changes. The single GUI entry after the drain belongs to the
  // edit to 0.5.
  EXPECT_FALSE(p.SetParameterEdited(0.9));
  ZTestDrainUi();
  EXPECT_EQ(log.Names(), (Names{"Processing", "GUI"}));
  EXPECT_TRUE(p.SetParameterEdited(0.4999));
  EXPECT_FALSE(p.IsOn());

  // Without NotifyPlugin the plug-in is not marked.
  plugin.ClearChangePending();
  // The switch is off at this point, so the edit to 1 is a real change and the missing mark on the
  // plug-in comes from this setting alone.
  p.SetSetting(ZParameter::NotifyPlugin, false);
  p.SetParameterEdited(1);
  EXPECT_FALSE(plugin.IsChangePending());
}

TEST_F(ParameterBoolTest, SwitchTextsParseBack) {
  ZParameterBool p;
  p.SetB(nullptr, "Gate", "", "", false);
  EXPECT_EQ(U16(p.GetParameterValueText()), u"Off");
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.5)), u"On");
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.49)), u"Off");
  struct Case {
    const char16_t* Text;
    double Ratio;
  };
  // Only a whole word for off gives 0, whatever its case. Everything else is on: "Offset" shows
  // that a mere beginning does not match, "0.0" that the text is not read as a number, and an
  // empty text gives 1 as well.
  const Case cases[] = {{u"Off", 0},   {u"OFF", 0},    {u"\u00D6ff", 0}, {u"false", 0}, {u"0", 0},
                        {u"On", 1},    {u"Offset", 1}, {u"0.0", 1},      {u"", 1},      {u"yes", 1}};
  for (const Case& c : cases) EXPECT_EQ(p.ParseParameterValueText(Z16(c.Text)), c.Ratio) << Narrow(Z16(c.Text));
  EXPECT_EQ(p.ParseParameterValueText(p.GetParameterValueTextFrom01(1)), 1);
  EXPECT_EQ(p.ParseParameterValueText(p.GetParameterValueTextFrom01(0)), 0);
}

TEST_F(ParameterBoolTest, SwitchStore) {
  ZParameterBool p;
  p.SetB(nullptr, "Gate 3", "", "", true);
  ZXmlItem item("State");
  ZXmlStore save = Saving(item);
  // With false as second argument a value equal to its default is left out; with true it is
  // written anyway. The switch is on by default here, so only the second call writes.
  p.Store(save, false);
  EXPECT_TRUE(item.GetAttributes().IsEmpty());
  p.Store(save, true);
  // The listing gives the name without its trailing number, while look-ups such as the one for
  // "#Gate 3" below use it in full.
  EXPECT_EQ(AttributeNames(item), (Names{"#Gate"}));
  p.SetOn(false);
  p.Store(save, false);
  ASSERT_TRUE(item.HasAttribute("#Gate 3"));
  // No name is given: this reads the attribute that HasAttribute has just found, so that check has
  // to come first.
  EXPECT_EQ(item.GetAttribute().GetKind(), ZVariant::KindInt8);
  EXPECT_EQ(item.GetAttribute().GetInt32(), 0);

  struct Case {
    ZVariant Stored;
    bool On;
  };
  // Whole numbers other than 0 are on, negative ones too, and texts are read as numbers. The odd
  // ones are 0.2, which is off, NaN, which is on, and 1e12, which is on although it does not fit
  // 32 bits.
  const Case cases[] = {{ZVariant(char(5)), true}, {ZVariant(char(0)), false}, {ZVariant(int(-1)), true},
                        {ZVariant("1"), true},     {ZVariant("0"), false},     {ZVariant(std::nan("")), true},
                        {ZVariant(0.2), false},    {ZVariant(1e12), true}};
  for (const Case& c : cases) {
    ZXmlItem state("State");
    state.SetAttribute("#Gate 3", c.Stored);
    // Starting from the opposite state with the mark cleared makes sure that both the value and
    // the changed mark come from the load.
    p.SetOn(!c.On);
    p.ClearChanged();
    ZXmlStore load = LoadingNew(state);
    p.Store(load, false);
    EXPECT_EQ(p.IsOn(), c.On) << Narrow(c.Stored.GetString());
    EXPECT_TRUE(p.IsChanged());
  }
  // Old documents name the switch "parameter" + identifier.
  ZXmlItem old("State");
  old.SetAttribute("parameterGate 3", ZVariant(char(0)));
  // The new name holds the opposite value, so ending up off proves that the old name was read.
  old.SetAttribute("#Gate 3", ZVariant(char(1)));
  ZXmlStore loadOld = LoadingOld(old);
  p.Store(loadOld, false);
  EXPECT_FALSE(p.IsOn());
}

TEST_F(ParameterBoolTest, SwitchStoreValueAndBinding) {
  ZParameterBool p;
  p.SetB(nullptr, "Sync", "", "", false);
  char owner = 0;
  // From here on the parameter writes its state through to the owner's char as 0 or 1.
  p.BindValue(owner);
  p.SetParameterEdited(1);
  EXPECT_EQ(owner, 1);

  ZXmlItem item("LFO");
  ZXmlStore save = Saving(item);
  // The last argument is the default for this one call, independent of the one given at set-up.
  // The switch is on: against a default of true nothing is written, against false the attribute
  // appears, under the plain name without "#".
  p.StoreValue(save, "Sync", true);
  EXPECT_TRUE(item.GetAttributes().IsEmpty());
  p.StoreValue(save, "Sync", false);
  EXPECT_EQ(AttributeNames(item), (Names{"Sync"}));

  // Neither the settings nor the changed mark matter here.
  p.SetSetting(ZParameter::Stored, false);
  p.ClearChanged();
  ZXmlStore load = LoadingNew(item);
  // Cleared behind the parameter's back, so the 1 below can only come from the load writing to the
  // bound value.
  owner = 0;
  p.StoreValue(load, "Sync", false);
  EXPECT_EQ(owner, 1);
  // A missing attribute loads the default passed in, here false, and that too reaches the owner.
  p.StoreValue(load, "Missing", false);
  EXPECT_EQ(owner, 0);
  EXPECT_FALSE(p.IsChanged());
}

// --- Groups --------------------------------------------------------------------------------

// A preset manager that tells when it goes, over an owner that counts its
// randomisations.
struct CountingOwner : ZPresetBase {
  int Randomized = 0;
  void RandomizeUsingPresets() override { ++Randomized; }
};
struct WatchedManager : ZPresetManager {
  explicit WatchedManager(bool& deleted) : Deleted(deleted) {}
  ~WatchedManager() override { Deleted = true; }
  // Refers to a flag of the test that must outlive the manager, since the destructor writes to it.
  bool& Deleted;
};

TEST_F(ParameterBoolTest, GroupSetUpForms) {
  ZParameterGroup withSwitch;
  // Set before SetG on purpose: the set-up has to take back both the collapsible setting and the
  // collapsed state.
  withSwitch.SetGroupSetting(ZParameterGroup::Collapsible, true);
  withSwitch.SetCollapsed(1);
  withSwitch.SetG(nullptr, "Filter", "", "", true, true);
  EXPECT_EQ(withSwitch.GetParameterType(), 7);
  EXPECT_TRUE(withSwitch.GetGroupSetting(ZParameterGroup::HasSwitch));
  EXPECT_TRUE(withSwitch.GetGroupSetting(ZParameterGroup::Presentation));
  EXPECT_FALSE(withSwitch.GetGroupSetting(ZParameterGroup::Collapsible));
  EXPECT_EQ(withSwitch.GetCollapsed(), 0);
  EXPECT_EQ(withSwitch.GetColumns(), 2);
  EXPECT_FALSE(withSwitch.GetSetting(ZParameter::EditorTouch));
  EXPECT_TRUE(withSwitch.GetSetting(ZParameter::Stepped));
  EXPECT_FALSE(withSwitch.GetSetting(ZParameter::HostExcluded));
  EXPECT_TRUE(withSwitch.IsOn());
  EXPECT_EQ(withSwitch.GetParameterDefaultValue(), 1.0);
  EXPECT_TRUE(withSwitch.IsChanged());

  ZParameterGroup plain;
  // Without the sixth argument the group gets no switch. It is then kept from the host and reads
  // as off.
  plain.SetG(nullptr, "Output", "", "", false);
  EXPECT_FALSE(plain.GetGroupSetting(ZParameterGroup::HasSwitch));
  EXPECT_FALSE(plain.GetGroupSetting(ZParameterGroup::Presentation));
  EXPECT_TRUE(plain.GetSetting(ZParameter::HostExcluded));
  EXPECT_FALSE(plain.IsOn());
  EXPECT_EQ(U16(plain.GetParameterValueText()), u"Off");
  EXPECT_EQ(plain.ParseParameterValueText("off"), 0);
}

TEST_F(ParameterBoolTest, GroupEditsRunNoProcessingSteps) {
  TestPlugin plugin;
  ZParameterGroup g;
  g.SetG(&plugin, "Filter", "", "", false, false);
  ZParameterEventLog log;
  log.Attach(g);
  plugin.ClearChangePending();
  // 0.5 turns the group on and the following 1 changes nothing, so one GUI event remains. Unlike a
  // plain switch, a group logs no Processing event and leaves the plug-in unmarked.
  EXPECT_TRUE(g.SetParameterEdited(0.5));
  EXPECT_FALSE(g.SetParameterEdited(1));
  ZTestDrainUi();
  EXPECT_EQ(log.Names(), (Names{"GUI"}));
  EXPECT_FALSE(plugin.IsChangePending());
}

TEST_F(ParameterBoolTest, GroupStoreSwitchAndCollapseState) {
  ZParameterGroup g;
  g.SetG(nullptr, "Filter", "", "", false, false);
  // At its default, expanded, without preset manager: nothing.
  ZXmlItem item("State");
  ZXmlStore save = Saving(item);
  g.Store(save, false);
  EXPECT_TRUE(item.GetAttributes().IsEmpty());
  g.Store(save, true);
  EXPECT_EQ(AttributeNames(item), (Names{"#Filter"}));

  // Collapsed by default: the state is written even when it equals that
  // default.
  g.SetGroupSetting(ZParameterGroup::Collapsible, true);
  g.SetGroupSetting(ZParameterGroup::CollapsedByDefault, true);
  g.SetCollapsed(0);
  // Differs from the default of off, so the switch is written although the call does not ask for
  // defaults.
  g.SetOn(true);
  ZXmlItem collapsed("State");
  ZXmlStore saveCollapsed = Saving(collapsed);
  g.Store(saveCollapsed, false);
  EXPECT_EQ(AttributeNames(collapsed), (Names{"#Filter", "#FilterCollapsed"}));

  // Both states are turned round before the load, so that what is checked afterwards must come
  // from the item.
  g.SetOn(false);
  g.SetCollapsed(1);
  ZXmlStore load = LoadingNew(collapsed);
  g.Store(load, false);
  EXPECT_TRUE(g.IsOn());
  EXPECT_EQ(g.GetCollapsed(), 0);
  // The store opened above reads the item as it is now. Without the attribute the group falls back
  // to its default state: -1 while CollapsedByDefault is set, 0 once it is not.
  collapsed.DeleteAttribute("#FilterCollapsed");
  g.Store(load, false);
  EXPECT_EQ(g.GetCollapsed(), -1);
  g.SetGroupSetting(ZParameterGroup::CollapsedByDefault, false);
  g.Store(load, false);
  EXPECT_EQ(g.GetCollapsed(), 0);
  // A stored number beyond the range is limited to 127. Cutting 300 down to 8 bits would have
  // given 44 instead.
  collapsed.SetAttribute("#FilterCollapsed", ZVariant(int(300)));
  g.Store(load, false);
  EXPECT_EQ(g.GetCollapsed(), 127);

  // Presets leave the collapse state as it is.
  ZXmlItem preset("Preset");
  preset.SetFlags(1);
  preset.SetAttribute("#FilterCollapsed", ZVariant(char(0)));
  // Both the stored state and the group's default are 0, so staying at 1 means that the load
  // touched neither.
  g.SetCollapsed(1);
  ZXmlStore loadPreset = LoadingNew(preset);
  g.Store(loadPreset, false);
  EXPECT_EQ(g.GetCollapsed(), 1);

  // A group with neither switch, collapse state nor presets stores nothing.
  ZParameterGroup plain;
  plain.SetG(nullptr, "Output", "", "", false);
  ZXmlItem none("State");
  ZXmlStore saveNone = Saving(none);
  // Even the request to write defaults adds nothing for such a group.
  plain.Store(saveNone, true);
  EXPECT_TRUE(none.GetAttributes().IsEmpty());
}

TEST_F(ParameterBoolTest, GroupPresetManager) {
  bool deleted = false;
  // The flag and the owner live outside the inner scope because the manager, which uses both, is
  // destroyed at its end together with the group.
  CountingOwner owner;
  {
    ZParameterGroup g;
    g.SetG(nullptr, "EQ", "", "", false);
    auto* manager = new WatchedManager(deleted);
    manager->Initialize(owner, ZStringT<60>("GroupPresets"), nullptr, ZStringT<60>());
    int randomized = 0;
    struct Heard : ZEventTarget {
      int* Count;
      void On(ZOnNotifyParams&) { ++*Count; }
    } heard;
    heard.Count = &randomized;
    manager->OnRandomize.Add(&heard, &Heard::On);
    // Passes ownership: the test has no delete of its own, and the flag checked after the scope
    // shows that the group destroyed the manager.
    g.SetPresetManager(manager);
    // Smart random settings are the manager's randomizer: with an empty
    // library nothing is mixed, the owner randomises on its own.
    g.GenerateRandomSettingsSmart();
    EXPECT_EQ(randomized, 1);
    EXPECT_EQ(owner.Randomized, 1);
    g.SetupGUI();

    // A state that writes nothing leaves no sub-item behind.
    ZXmlItem item("State");
    ZXmlStore save = Saving(item);
    g.Store(save, false);
    EXPECT_TRUE(item.GetChildren().IsEmpty());
    // Only the identifier goes into the state. The name is its part after "~" and is worked out
    // again on loading.
    manager->State->CurrentPresetID = ZStringT<60>("Pads~Warm");
    manager->State->CurrentPresetName = ZStringT<60>("Warm");
    g.Store(save, false);
    ZXmlItem* child = item.GetExistingSubItem("#EQPresetManager");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(U16(child->GetAttribute("CurrentPresetID", ZStringT<60>())), u"Pads~Warm");
    EXPECT_FALSE(child->HasAttribute("CurrentPresetName"));

    // Emptied so that "Warm" must be rebuilt from the stored "Pads~Warm".
    manager->State->CurrentPresetName = ZStringT<60>();
    ZXmlStore load = LoadingNew(item);
    g.Store(load, false);
    EXPECT_EQ(U16(manager->State->CurrentPresetName), u"Warm");
    // Loading a state without the sub-item clears the current preset, and the look-up must not
    // create the sub-item in the state being read. The manager itself stays.
    ZXmlItem empty("State");
    ZXmlStore loadEmpty = LoadingNew(empty);
    g.Store(loadEmpty, false);
    EXPECT_TRUE(empty.GetChildren().IsEmpty());
    EXPECT_TRUE(manager->State->CurrentPresetID.IsEmpty());
    EXPECT_FALSE(deleted);
  }
  EXPECT_TRUE(deleted);
}

// A group whose interface settings the test may change.
class VisibleGroup : public ZParameterGroup {
public:
  void SetVisibleSetting(bool on) {
    // Changes the Visible bit alone and keeps the other interface settings.
    InterfaceSettings = on ? (InterfaceSettings | Visible) : (InterfaceSettings & ~uint32(Visible));
  }
};

TEST_F(ParameterBoolTest, GroupEditorReferences) {
  VisibleGroup g;
  g.SetG(nullptr, "EQ", "", "", false);
  TestControl first, second;
  g.SetEditorControl(&first);
  g.SetSecondEditor(&second);
  g.SetVisibleSetting(false);
  // Passes the group's visibility on to its editor control, so the setting has to be changed
  // before this call.
  g.SetupGUI();
  EXPECT_FALSE(first.IsVisible());
  // The controls are declared after the group and go first, so the group has to drop its pointers
  // while they still exist.
  g.RemoveEditorReferences();
  EXPECT_EQ(g.GetEditorControl(), nullptr);
  EXPECT_EQ(g.GetSecondEditor(), nullptr);
  // Has no expectation of its own: with both editors gone, the call just has to return without
  // reaching for a control.
  g.UpdateEditorState();
}

// --- Every discrete kind through a plug-in's state ------------------------------------------

const char* const Modes[] = {"Clean", "Warm", "Hot", "Broken"};

// One parameter of each discrete kind, registered with a plug-in.
struct DiscreteSet {
  // The order of registration here is the order in which the plug-in writes the attributes, as the
  // round-trip test expects. Each default differs from the value set in Change, so a parameter
  // missed by a load is noticed.
  explicit DiscreteSet(ZPlugin& plugin) {
    group.SetG(&plugin, "Drive", "", "", false, true);
    group.SetGroupSetting(ZParameterGroup::Collapsible, true);
    gate.SetB(&plugin, "Gate", "", "", false);
    steps.Value.Min = 1;
    steps.Value.Max = 16;
    steps.SetI(&plugin, "Steps", "", "", 4);
    mode.SetNames(Modes, 4);
    mode.SetE(&plugin, "Mode", "", "", 0);
    // Takes just the first three names, which makes 2 the highest index.
    list.SetNames(Modes, 3);
    list.SetE(&plugin, "Curve", "", "", 1);
    list.Options = 0;
  }
  void Change() {
    group.SetOn(false);
    group.SetCollapsed(1);
    gate.SetOn(true);
    // Edits are ratios of the range: 1 gives the maximum of 16 steps, 0.7 over four modes gives
    // index 2 ("Hot"), and 1 over three curves gives index 2.
    steps.SetParameterEdited(1);
    mode.SetParameterEdited(0.7);
    list.SetParameterEdited(1);
  }
  void Expect(bool changed) const {
    // The group is on by default, so its changed state is off, the reverse of the gate.
    EXPECT_EQ(group.IsOn(), !changed);
    EXPECT_EQ(group.GetCollapsed(), changed ? 1 : 0);
    EXPECT_EQ(gate.IsOn(), changed);
    EXPECT_EQ(steps.GetInt(), changed ? 16 : 4);
    EXPECT_EQ(mode.GetIndex(), changed ? 2 : 0);
    EXPECT_EQ(list.GetIndex(), changed ? 2 : 1);
  }
  ZParameterGroup group;
  ZParameterBool gate;
  ZParameterIntT<ZValueNumber<int, int, 1, 0>> steps;
  ZParameterEnumBaseT<ZValueStaticStringList> mode;
  ZParameterStringList list;
};

TEST_F(ParameterBoolTest, EveryDiscreteKindRoundTripsThroughEveryDocumentForm) {
  TestPlugin source;
  DiscreteSet saved(source);
  saved.Change();
  ZXmlItem state("State");
  ZXmlStore save = Saving(state);
  source.Store(save);
  // The leading "#" is the plug-in's marker for the naming scheme; the parameters follow in order
  // of registration.
  EXPECT_EQ(AttributeNames(state), (Names{"#", "#Drive", "#DriveCollapsed", "#Gate", "#Steps", "#Mode", "#Curve"}));
  EXPECT_EQ(U16(state.GetAttribute("#Mode", "")), u"Hot");

  for (ZDocForm form : AllForms) {
    ZXmlItem reread;
    LoadBytes(reread, Save(state, form));
    // A new plug-in for each form starts from the defaults, so nothing can carry over from the
    // form before.
    TestPlugin target;
    DiscreteSet loaded(target);
    // No scheme is given in the flags; the marker inside the document has to lead the load to the
    // "#" names.
    ZXmlStore load(reread, 0);
    target.Store(load);
    SCOPED_TRACE(FormName(form));
    loaded.Expect(true);
  }

  // Loading a state that holds only the scheme marker restores every default.
  ZXmlItem bare("State");
  bare.SetAttribute("#", ZVariant(char(1)));
  ZXmlStore loadBare(bare, 0);
  // The set still holds its changed values here, so the defaults checked next are the work of this
  // load.
  source.Store(loadBare);
  saved.Expect(false);
}

TEST_F(ParameterBoolTest, EveryDiscreteKindLoadsFromOldDocuments) {
  ZXmlItem old("State");
  old.SetAttribute("parameterDrive", ZVariant("0"));
  old.SetAttribute("parameterDriveCollapsed", ZVariant("1"));
  old.SetAttribute("parameterGate", ZVariant("1"));
  old.SetAttribute("parameterSteps", ZVariant("16"));
  // The name wins over the number when both are there: "HOT" gives index 2, whatever its case,
  // while the "1" below would give index 1.
  old.SetAttribute("parameterModeEnum", ZVariant("HOT"));
  old.SetAttribute("parameterMode", ZVariant("1"));
  old.SetAttribute("parameterCurve", ZVariant("2"));
  TestPlugin plugin;
  DiscreteSet set(plugin);
  ZXmlStore load(old, 0);
  plugin.Store(load);
  set.Expect(true);
}

// --- Text proxies ----------------------------------------------------------------------------

// A lock that counts how often it is entered and how deep it is held.
class CountingLock : public ZSynchronizer {
public:
  // Grants every entry at once and counts in plain ints, so it suits tests with a single thread. A
  // depth of 0 after a call shows that entries and exits balance.
  bool Enter(bool wait, int mode, bool spin) override {
    (void)wait;
    (void)mode;
    (void)spin;
    ++Entered;
    ++Depth;
    return true;
  }
  void Exit(int mode) override {
    (void)mode;
    --Depth;
  }
  int Entered = 0;
  int Depth = 0;
};

// A text proxy whose proxied parameter the test chooses.
class ChosenTextProxy : public ZParameterTextProxy {
public:
  ZParameter* GetProxy() override { return Target; }
  ZParameter* Target = nullptr;
};

// Sets up the switch "Gate" and a proxy showing it under lock (may be null).
void Link(ChosenTextProxy& proxy, ZParameterBool& target, ZSynchronizer* lock) {
  target.SetB(nullptr, "Gate", "", "", false);
  proxy.SetD(nullptr, "Proxy", "", "");
  proxy.SetProxyLock(lock);
  // The proxy keeps a bare pointer, so the target has to live as long as the proxy may ask it.
  proxy.Target = &target;
}

// A switch that reports whether the proxy's lock is held while it is read.
class WatchedSwitch : public ZParameterBool {
public:
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override {
    // 1 means that the proxy holds its lock exactly once during the call; -1 means that no lock
    // was given to watch.
    HeldDepth = Lock ? Lock->Depth : -1;
    return ZParameterBool::GetParameterValueTextFrom01(ratio);
  }
  CountingLock* Lock = nullptr;
  int HeldDepth = 0;
};

TEST_F(ParameterBoolTest, TextProxyWithoutTargetShowsPercents) {
  ChosenTextProxy p;
  // With a range of 0 to 2 a ratio and its percentage differ: ratio 0.25 is the value 0.5 and
  // shows as 50.0%. Ratio 0.0025 is 0.005, and so small a value gets a second decimal.
  p.Value.Max = 2;
  p.SetD(nullptr, "Target", "", "");
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.25)), u"50.0%");
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.0025)), u"0.50%");
  // A typed 50 is the value 0.5, a quarter of the range.
  EXPECT_DOUBLE_EQ(p.ParseParameterValueText("50"), 0.25);
  // A comma serves as decimal point: 150,0 percent is the value 1.5, three quarters of the range.
  EXPECT_DOUBLE_EQ(p.ParseParameterValueText("150,0"), 0.75);
  EXPECT_EQ(p.ParseParameterValueText("nothing"), 0);
  EXPECT_TRUE(p.Value.SetText_("100"));
  // The edited value is the value itself, not the ratio: 100% is 1 in a range up to 2. Setting the
  // same text again reports no change.
  EXPECT_DOUBLE_EQ(p.GetEditedValue(), 1);
  EXPECT_EQ(U16(p.GetParameterValueText()), u"100.0%");
  EXPECT_FALSE(p.Value.SetText_("100"));
}

TEST_F(ParameterBoolTest, TextProxyShowsTheTargetsTextsUnderItsLock) {
  CountingLock lock;
  WatchedSwitch target;
  target.Lock = &lock;
  ChosenTextProxy p;
  Link(p, target, &lock);
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.7)), u"On");
  EXPECT_EQ(target.HeldDepth, 1);
  EXPECT_EQ(p.ParseParameterValueText("Off"), 0);
  // One entry for the text and one for the parsing, each left again before the call returns.
  EXPECT_EQ(lock.Entered, 2);
  EXPECT_EQ(lock.Depth, 0);
  p.Value.Storage.Write(0.2);
  EXPECT_EQ(U16(p.GetParameterValueText()), u"Off");
}

TEST_F(ParameterBoolTest, TextProxyShowingItselfDoesNotRecurse) {
  ChosenTextProxy p;
  p.SetD(nullptr, "Self", "", "");
  p.Target = &p;  // shows its own texts
  // A proxy that is its own target is treated as having none and shows the percentage.
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.5)), u"50.0%");
  EXPECT_EQ(p.ParseParameterValueText("50"), 0.5);
  // Two proxies showing each other end the same way.
  ChosenTextProxy q;
  q.SetD(nullptr, "Other", "", "");
  p.Target = &q;
  q.Target = &p;
  // p asks q, q asks p again, and this second entry into p answers with an empty text, which
  // travels back to the outer call.
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.5)), u"");
  // The count is back at rest: without a target the texts work again.
  p.Target = nullptr;
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.5)), u"50.0%");
}

TEST_F(ParameterBoolTest, TextProxyValueWithoutTargetIsAPercentage) {
  ChosenTextProxy p;
  p.SetD(nullptr, "Amount", "", "");
  ZValueParameterTextProxy& value = p.Value;
  value.Storage.Write(0.25);
  // Cleared so that the mark checked below comes from SetText_.
  value.Storage.ClearChanged();
  EXPECT_EQ(U16(value.GetText_()), u"25.0%");
  EXPECT_TRUE(value.SetText_("40"));
  EXPECT_DOUBLE_EQ(value.GetValue(), 0.4);
  EXPECT_TRUE(value.Storage.IsChanged());
  // Beyond the range: written, then limited back.
  EXPECT_TRUE(value.SetText_("140"));
  EXPECT_DOUBLE_EQ(value.GetValue(), 1.0);
  // A range of no width shows ratio 0.
  value.Min = value.Max = 0.3;
  EXPECT_EQ(U16(value.GetText_()), u"30.0%");
}

// A target whose texts ask the proxy back for its own; it may also throw.
class AskingBackTarget : public ZParameterBool {
public:
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override {
    if (Throw) throw ZException("", "Broken target.");
    // Enters the proxy again while its outer call is still running, once for a text and once for a
    // parse.
    Inner = Proxy->GetParameterValueText();
    InnerParse = Proxy->ParseParameterValueText("50");
    return ZParameterBool::GetParameterValueTextFrom01(ratio);
  }
  double ParseParameterValueText(const ZStringT<60>& text) override {
    Inner = Proxy->GetParameterValueTextFrom01(0.5);
    return ZParameterBool::ParseParameterValueText(text);
  }
  ZParameter* Proxy = nullptr;
  ZStringT<60> Inner = "unset";
  double InnerParse = -1;
  bool Throw = false;
};

TEST_F(ParameterBoolTest, TextProxyAskedBackByItsTargetGetsNothing) {
  CountingLock lock;
  AskingBackTarget target;
  ChosenTextProxy p;
  Link(p, target, &lock);
  target.Proxy = &p;
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.7)), u"On");
  EXPECT_EQ(U16(target.Inner), u"");
  // 0 is the refusal: the starting value of -1 would mean that the proxy was not asked, and 0.5
  // that it had answered in earnest.
  EXPECT_EQ(target.InnerParse, 0.0);
  // Reset because the empty text from the call before would otherwise pass for a new answer.
  target.Inner = "unset";
  EXPECT_EQ(p.ParseParameterValueText("On"), 1.0);
  EXPECT_EQ(U16(target.Inner), u"");
  // A target that throws leaves the proxy usable: the exception passes
  // with the lock left, and later calls are not taken for re-entry.
  target.Throw = true;
  EXPECT_THROW(p.GetParameterValueTextFrom01(0.7), ZException);
  EXPECT_EQ(lock.Depth, 0);
  target.Throw = false;
  // With the target gone a percentage must appear. A re-entry count left standing by the exception
  // would give an empty text instead.
  p.Target = nullptr;
  EXPECT_EQ(U16(p.GetParameterValueTextFrom01(0.7)), u"70.0%");
}

// A ZLock that counts the entries tried, so a test knows when a second
// thread has reached it.
class TriedLock : public ZSynchronizer {
public:
  bool Enter(bool wait, int mode, bool spin) override {
    // Counted before the entry, which may block, so the number rises as soon as a thread arrives
    // and not when it gets the lock.
    Tried.fetch_add(1);
    return Lock.Enter(wait, mode, spin);
  }
  void Exit(int mode) override { Lock.Exit(mode); }
  ZLock Lock;
  std::atomic<int> Tried{0};
};

// A target that, on its first text, holds on until a second caller waits
// at the lock (or 5 s pass).
class HoldingTarget : public ZParameterBool {
public:
  ZStringT<60> GetParameterValueTextFrom01(double ratio) override {
    // The exchange lets just the first caller hold on. The second one finds false and goes
    // straight to its text.
    if (Hold.exchange(false)) {
      Inside = true;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (Lock->Tried.load() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    }
    return ZParameterBool::GetParameterValueTextFrom01(ratio);
  }
  TriedLock* Lock = nullptr;
  std::atomic<bool> Hold{true};
  std::atomic<bool> Inside{false};
};

// A host thread asks for a text while another thread is building one: it
// waits for the lock and gets its text, not an empty one.
TEST_F(ParameterBoolTest, TextProxyAskedFromTwoThreadsAtOnceAnswersBoth) {
  TriedLock lock;
  HoldingTarget target;
  target.Lock = &lock;
  ChosenTextProxy p;
  Link(p, target, &lock);
  ZStringT<60> first, second;
  // Takes the lock and stays inside the target. The host thread starts only after Inside is set,
  // so the two calls are sure to overlap.
  std::thread ui([&] { first = p.GetParameterValueTextFrom01(0.7); });
  while (!target.Inside) std::this_thread::yield();
  std::thread host([&] { second = p.GetParameterValueTextFrom01(0.2); });
  // Both threads are joined before their results are read, as the strings themselves have no
  // protection.
  host.join();
  ui.join();
  EXPECT_EQ(U16(first), u"On");
  EXPECT_EQ(U16(second), u"Off");
  // Each call tried the lock once; the second try is what released the first caller.
  EXPECT_EQ(lock.Tried.load(), 2);
}

TEST_F(ParameterBoolTest, TextProxyStoresAsAContinuousParameter) {
  ChosenTextProxy p;
  p.SetD(nullptr, "Target", "", "");
  p.Value.Storage.Write(0.75);
  ZXmlItem item("State");
  ZXmlStore save = Saving(item);
  p.Store(save, false);
  ASSERT_TRUE(item.HasAttribute("#Target"));
  EXPECT_EQ(item.GetAttribute().GetDouble(), 0.75);
  // Overwritten so that 0.75 must come back from the item, both as the edited value and as the one
  // used for processing.
  p.Value.Storage.Write(0);
  ZXmlStore load = LoadingNew(item);
  p.Store(load, false);
  EXPECT_EQ(p.GetEditedValue(), 0.75);
  EXPECT_EQ(p.GetProcessingValue(), 0.75);
}

}  // namespace

}  // namespace ZParameterBoolTests
