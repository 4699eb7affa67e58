// The parameter registry: host numbering, identifiers, host names, the names
// digest and the look-ups.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ZNoWaitScope.h"

#include "plugin/ZAudioPluginBase.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZParameter.h"
#include "plugin/ZParameterExt.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZRecordingHost.h"
#include "support/ZStringTest.h"
#include "support/ZTestClock.h"
#include "support/ZUiTick.h"

namespace ZRegistryTests {
namespace {

// A parameter with one edited and one processing ratio; type 7 makes it a
// group. A host name of its own when HostName is set.
class RegParam : public ZParameterWithGUI {
public:
  RegParam(ZPlugin* plugin, const char16_t* name, bool visible = true, int type = 1) : Type(type) {
    Initialize(plugin, ZStringT<4>(name, -1), ZStringT<4>(), ZStringT<60>());
    SetSetting(HostVisible, visible);
  }
  int GetParameterType() const override { return Type; }
  double GetParameterEdited() override { return Edited; }
  double GetParameterProcessing() override { return Processing; }
  bool SetParameterEdited(double ratio) override {
    const bool changed = ratio != Edited;
    Edited = ratio;
    return changed;
  }
  void SetParameterProcessing(double ratio) override {
    Processing = ratio;
    ZParameter::SetParameterProcessing(ratio);
  }
  void InitializeByEdited() override { Processing = Edited; }
  bool HasParameterIDForHost() override { return !HostName.IsEmpty(); }
  ZStringT<60> GetParameterIDForHost(bool full) override {
    ZStringT<60> name(full ? "Full " : "");
    name << HostName;
    return name;
  }
  void SetSectionStart(bool on) {
    InterfaceSettings = on ? (InterfaceSettings | SectionStart) : (InterfaceSettings & ~uint32(SectionStart));
  }

  int Type;
  double Edited = 0;
  double Processing = 0;
  ZStringT<60> HostName;
};

class RegPlugin : public ZAudioPluginBase {
public:
  RegPlugin() : ZAudioPluginBase(Params()) {}
  void LoadUpdate() override {}
  void LoadUpdateGUI() override {}
  bool GetBCParameterID(ZStringT<60>& id) override {
    if (id.CompareCS(ZStringT<60>("Old Gain")) != 0) return false;
    id = ZStringT<60>("Gain");
    return true;
  }
  void UpdatePluginParameterAssociations() override { ++Associations; }
  void ProcessParameterTouch(int index, double value) override { Touches.push_back({index, value}); }
  int Associations = 0;
  std::vector<std::pair<int, double>> Touches;

private:
  static ZPluginCreateParams Params() {
    ZPluginCreateParams p;
    p.Name = "Module";
    return p;
  }
};

// The facade of a host that records what it is told.
class RecordingFacade : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int index, double value) override { Performed.push_back({index, value}); }
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
  void UpdateParameterNames() override { ++NameUpdates; }
  int NameUpdates = 0;
  std::vector<std::pair<int, double>> Performed;
};

// A parameter set that registers its parameters under its own section.
class TestSet : public ZParameterExt {
public:
  TestSet(ZPlugin* owner, const char16_t* a, const char16_t* b) : A(nullptr, a), B(nullptr, b) { (void)owner; }
  void AddParametersToPlugin(ZAudioPluginBase& plugin) override {
    plugin.AddParameter(A, ZStringT<60>("Env"));
    plugin.AddParameter(B, ZStringT<60>("Env"));
  }
  RegParam A, B;
};

std::vector<std::u16string> IDs(ZAudioPluginBase& plugin) {
  std::vector<std::u16string> ids;
  for (int i = 0; i < plugin.GetAutomatonCount(); ++i) ids.push_back(U16(plugin.GetParameterID(i)));
  return ids;
}

class RegistryTest : public ::testing::Test {
protected:
  ZTestUiQueueScope Queue;
};

// --- Numbering -----------------------------------------------------------------------

TEST_F(RegistryTest, HostVisibleRecordsComeFirst) {
  RegPlugin plugin;
  RegParam a(&plugin, u"A", false), b(&plugin, u"B", true), c(&plugin, u"C", false), d(&plugin, u"D", true);
  plugin.InitializeParameters(1);
  EXPECT_EQ(IDs(plugin), (std::vector<std::u16string>{u"B", u"D", u"C", u"A"}));
  EXPECT_EQ(plugin.GetParameterCount(), 2);
  const RegParam* order[] = {&b, &d, &c, &a};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(plugin.GetParameter(i), order[i]);
    EXPECT_EQ(plugin.GetAutomaton(i)->HostIndex, i);
    EXPECT_EQ(order[i]->GetHostIndex(), i);
    EXPECT_TRUE(order[i]->GetSetting(ZParameter::Automated));
    EXPECT_EQ(plugin.GetParameterIndex(*plugin.GetParameter(i)), i);
  }
  EXPECT_EQ(plugin.Associations, 1);
}

TEST_F(RegistryTest, SubPluginKeepsTheOrderOfAdditionAndCountsVisibleRecords) {
  RegPlugin plugin;
  plugin.SetFlag(ZPlugin::FlagSubPlugin, true);
  RegParam a(&plugin, u"A", false), b(&plugin, u"B", true), c(&plugin, u"C", true);
  plugin.InitializeParameters(0);
  EXPECT_EQ(IDs(plugin), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  EXPECT_EQ(plugin.GetParameterCount(), 2);
  EXPECT_EQ(plugin.Associations, 0);
}

TEST_F(RegistryTest, NumberingTakesTheEditedValues) {
  RegPlugin plugin;
  RegParam a(&plugin, u"A");
  a.Edited = 0.25;
  a.Processing = 0.75;
  plugin.InitializeParameters(1);
  EXPECT_EQ(plugin.GetAutomaton(0)->LastSentValue, 0.25);
  EXPECT_EQ(a.Processing, 0.25);
}

TEST_F(RegistryTest, InitializeChangesNothingWhenBuiltOrDisabled) {
  RegPlugin plugin;
  RegParam a(&plugin, u"A");
  plugin.InitializeParameters(1);
  RegParam late(&plugin, u"Late");
  plugin.InitializeParameters(1);
  EXPECT_EQ(IDs(plugin), (std::vector<std::u16string>{u"A"}));
  EXPECT_EQ(plugin.Associations, 1);

  RegPlugin disabled;
  RegParam b(&disabled, u"B");
  disabled.SetStatus(ZAudioPluginBase::StatusParameterListEnabled, false);
  disabled.InitializeParameters(1);
  EXPECT_EQ(disabled.GetAutomatonCount(), 0);
}

TEST_F(RegistryTest, ClearEmptiesEverythingAndDetachesTheRecords) {
  RegPlugin plugin;
  RegParam a(&plugin, u"A");
  plugin.InitializeParameters(1);
  EXPECT_EQ(a.OnChangeEdited.GetHandlerCount(), 1);
  EXPECT_EQ(a.OnStartAutomation.GetHandlerCount(), 1);
  EXPECT_EQ(a.OnTouch.GetHandlerCount(), 1);
  EXPECT_EQ(a.OnSendAutomation.GetHandlerCount(), 0);  // no facade
  plugin.ClearParameters();
  EXPECT_EQ(plugin.GetAutomatonCount(), 0);
  EXPECT_EQ(plugin.GetParameterCount(), 0);
  EXPECT_EQ(a.OnChangeEdited.GetHandlerCount() + a.OnStartAutomation.GetHandlerCount() + a.OnTouch.GetHandlerCount(),
            0);
  EXPECT_EQ(plugin.GetParameterIndex(a), -1);
  EXPECT_EQ(plugin.SearchParameterIDHashMap(ZStringT<60>("A")), nullptr);
  plugin.InitializeParameters(1);  // rebuilt from scratch
  EXPECT_EQ(plugin.GetParameterIndex(a), 0);
  EXPECT_EQ(U16(plugin.GetParameterID(0)), u"A");
}

TEST_F(RegistryTest, TenThousandParametersRegister) {
  RegPlugin plugin;
  std::vector<std::unique_ptr<RegParam>> parameters;
  for (int i = 0; i < 10000; ++i) {
    ZStringT<60> name("P");
    ZStringT<60> number;
    number.InitializeInt(i);
    name << number;
    std::u16string units = U16(name);
    parameters.push_back(std::make_unique<RegParam>(&plugin, units.c_str(), i % 2 == 0));
  }
  plugin.InitializeParameters(1);
  ASSERT_EQ(plugin.GetAutomatonCount(), 10000);
  EXPECT_EQ(plugin.GetParameterCount(), 5000);
  EXPECT_EQ(plugin.GetParameterByIDIfExists(ZStringT<60>("P9998")), 4999);
  EXPECT_EQ(plugin.GetParameterIndex(*parameters[9999]), 9999);
}

// --- Identifiers ---------------------------------------------------------------------

TEST_F(RegistryTest, GroupsOpenSections) {
  struct Case {
    const char* What;
    bool SubStart;
    bool SubExcluded;
    std::vector<std::u16string> Want;
  };
  const Case cases[] = {
      {"new section", true, false, {u"Group - Group", u"Group - Gain", u"Sub - Sub", u"Sub - Gain2"}},
      {"subsection", false, false, {u"Group - Group", u"Group - Gain", u"Group - Sub - Sub", u"Group - Sub - Gain2"}},
      {"excluded group", true, true, {u"Group - Group", u"Group - Gain", u"Sub - Gain2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    RegPlugin plugin;
    RegParam group(&plugin, u"Group", true, 7), gain(&plugin, u"Gain"), sub(&plugin, u"Sub", true, 7),
        gain2(&plugin, u"Gain2");
    sub.SetSectionStart(c.SubStart);
    sub.SetSetting(ZParameter::HostExcluded, c.SubExcluded);
    plugin.InitializeParameters(1);
    EXPECT_EQ(IDs(plugin), c.Want);
  }
}

TEST_F(RegistryTest, ListsRegisterUnderTheirSection) {
  RegPlugin plugin;
  RegParam group(nullptr, u"Group", true, 7), gain(nullptr, u"Gain"), unlisted(nullptr, u"Unlisted");
  unlisted.SetSetting(ZParameter::HostListed, false);
  ZPointerList<ZParameterWithGUI, 0> list;
  list.Add(&gain);
  list.Add(&group);
  list.Add(&unlisted);
  list.Add(&gain);
  plugin.AddParameters(list, ZStringT<60>("Band 1"));
  EXPECT_EQ(IDs(plugin), (std::vector<std::u16string>{u"Band 1 - Gain", u"Band 1 - Group - Group",
                                                      u"Band 1 - Group - Gain"}));
  EXPECT_EQ(gain.GetPlugin(), &plugin);  // no owner yet: the registry's plug-in
}

TEST_F(RegistryTest, AppendSectionNameJoinsOnce) {
  struct Case {
    const char* Section;
    const char* Name;
    const char16_t* Want;
  };
  const Case cases[] = {
      {"A - ", "B", u"A - B"}, {"A", "B", u"A - B"}, {"", "B", u"B"}, {"A", "", u"A"}, {"", "", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U16(ZParameter::AppendSectionName(ZStringT<60>(c.Section), ZStringT<60>(c.Name))), c.Want)
        << c.Section << "|" << c.Name;
}

TEST_F(RegistryTest, AddParameterSetsVersionVisibilityAndOwner) {
  RegPlugin plugin, other;
  RegParam p(&other, u"P", true);
  p.SetVersion(100);
  plugin.AddParameter(p, ZStringT<60>(), 80, 0, 1);
  EXPECT_EQ(p.GetVersion(), 100);
  EXPECT_FALSE(p.GetSetting(ZParameter::HostVisible));
  plugin.AddParameter(p, ZStringT<60>(), 80, -1, 0);
  EXPECT_EQ(p.GetVersion(), 80);
  EXPECT_FALSE(p.GetSetting(ZParameter::HostVisible));  // negative: unchanged
  plugin.AddParameter(p, ZStringT<60>(), 90, 1, 1);
  EXPECT_EQ(p.GetVersion(), 90);
  EXPECT_TRUE(p.GetSetting(ZParameter::HostVisible));
  EXPECT_EQ(p.GetPlugin(), &other);  // an owner stays
}

TEST_F(RegistryTest, ParameterSetsGetTheSectionInFront) {
  RegPlugin plugin;
  RegParam own(&plugin, u"Own");
  TestSet first(&plugin, u"Attack", u"Decay"), second(&plugin, u"Rate", u"Depth");
  plugin.GetRegisteredParameterSets().Add(&first);
  plugin.InitializeParameters(1);
  EXPECT_EQ(IDs(plugin), (std::vector<std::u16string>{u"Own", u"Env - Attack", u"Env - Decay"}));

  RegPlugin host;
  ZPointerList<ZParameterExt, 0> sets;
  sets.Add(&first);
  sets.Add(&second);
  host.AddParametersExt(sets, ZStringT<60>("LFO 1"));
  EXPECT_EQ(IDs(host), (std::vector<std::u16string>{u"LFO 1 - Env - Attack", u"LFO 1 - Env - Decay",
                                                    u"LFO 1 - Env - Rate", u"LFO 1 - Env - Depth"}));
}

TEST_F(RegistryTest, IdentifierBytesWidenAsSigned) {
  RegPlugin plugin;
  RegParam degree(&plugin, u"Phase \u00B0");
  plugin.InitializeParameters(1);
  const ZStringT<60> id = plugin.GetParameterID(0);
  ASSERT_EQ(id.GetLength(), 7);
  EXPECT_EQ(id[6], ZChar(0xFFB0));
  EXPECT_EQ(U16(plugin.GetParameterID(1)), u"");
  EXPECT_EQ(U16(plugin.GetParameterID(-1)), u"");
}

// --- Host names and digest ---------------------------------------------------------

TEST_F(RegistryTest, HostNamesPutTheSectionInBrackets) {
  RegPlugin plugin;
  RegParam amount(&plugin, u"Amount"), plain(&plugin, u"Plain"), macro(&plugin, u"Macro");
  macro.HostName = "Drive";
  plugin.AddParameter(amount, ZStringT<60>("Delay - Feedback"));
  plugin.AddParameter(plain, ZStringT<60>());
  plugin.AddParameter(macro, ZStringT<60>("Macros"));
  struct Case {
    int Index;
    bool Full;
    const char16_t* Want;
  };
  const Case cases[] = {
      {0, false, u"Amount (Delay - Feedback)"}, {0, true, u"Delay - Feedback - Amount"}, {1, false, u"Plain"},
      {2, false, u"Drive"},  // its own host name
      {2, true, u"Full Drive"},  {3, false, u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U16(plugin.GetParameterIDForHost(c.Index, c.Full)), c.Want) << c.Index << " " << c.Full;
}

TEST_F(RegistryTest, HostedPlugInRecordsAreNumberedInBothRegistries) {
  RegPlugin band, parent;
  band.SetFlag(ZPlugin::FlagSubPlugin, true);
  RegParam gain(&band, u"Gain"), macro(&band, u"Macro 3");
  macro.HostName = "Drive";
  band.InitializeParameters(1);
  RegParam own(&parent, u"Own");
  parent.AddParameter(own, ZStringT<60>());
  parent.AddSubPluginParameter(*band.GetAutomaton(1), ZStringT<60>("Band 2"));
  parent.AddSubPluginParameter(*band.GetAutomaton(0), ZStringT<60>("Band 2"));
  EXPECT_TRUE(parent.GetAutomaton(1)->SubPlugin);
  EXPECT_FALSE(parent.GetAutomaton(0)->SubPlugin);
  EXPECT_EQ(U16(parent.GetParameterIDForHost(1, false)), u"Band 2 Drive");
  EXPECT_EQ(U16(parent.GetParameterIDForHost(1, true)), u"Full Drive");
  EXPECT_EQ(U16(parent.GetParameterIDForHost(2, false)), u"Gain (Band 2)");
  EXPECT_EQ(parent.GetParameterIndex(gain), 2);
  EXPECT_EQ(band.GetParameterIndex(gain), 0);
  EXPECT_EQ(gain.GetHostIndex(), 0);  // the owner's number
  EXPECT_EQ(gain.GetPlugin(), &band);
}

// Registers "Gain", "Hidden" (not host-visible) and "Delay - Mix".
class DigestPlugin : public RegPlugin {
public:
  void AddParameters() override {
    AddParameter(Gain, ZStringT<60>());
    AddParameter(Hidden, ZStringT<60>());
    AddParameter(Mix, ZStringT<60>("Delay"));
  }
  RegParam Gain{nullptr, u"Gain"}, Hidden{nullptr, u"Hidden", false}, Mix{nullptr, u"Mix"};
};

TEST_F(RegistryTest, NamesDigestHashesTheVisibleFullNames) {
  DigestPlugin plugin;
  plugin.InitializeParameters(1);
  EXPECT_EQ(U16(plugin.GetParameterNamesHash()), u"");  // no facade
  RecordingFacade facade;
  plugin.SetPluginInterface(&facade);
  // MD5 of "GainDelay - Mix".
  EXPECT_EQ(U16(plugin.GetParameterNamesHash()), u"C827861A4FA075FD325BEC21C784CBF5");
  plugin.SetFlag(ZPlugin::FlagSubPlugin, true);
  EXPECT_EQ(U16(plugin.GetParameterNamesHash()), u"");
  plugin.SetFlag(ZPlugin::FlagSubPlugin, false);
  plugin.ClearParameters();
  EXPECT_EQ(U16(plugin.GetParameterNamesHash()), u"D41D8CD98F00B204E9800998ECF8427E");  // nothing hashed
}

TEST_F(RegistryTest, NamesDigestUsesOwnHostNamesWithoutDiacritics) {
  DigestPlugin plugin;
  plugin.Gain.HostName = "Gain";
  plugin.Mix.HostName = Z16(u"Caf\u00E9");
  RecordingFacade facade;
  plugin.SetPluginInterface(&facade);
  plugin.InitializeParameters(1);
  // MD5 of "Full GainFull Cafe".
  EXPECT_EQ(U16(plugin.GetParameterNamesHash()), u"7870EAC5E23D26F800A0C91938902FC0");
}

TEST_F(RegistryTest, HostHearsOfNameChangesOnlyOnce) {
  DigestPlugin plugin;
  RecordingFacade facade;
  plugin.SetPluginInterface(&facade);
  plugin.InitializePlugin();  // records the digest silently
  EXPECT_EQ(facade.NameUpdates, 0);
  plugin.UpdateParameterNames(0);
  EXPECT_EQ(facade.NameUpdates, 0);
  plugin.ClearParameters();
  plugin.Hidden.SetSetting(ZParameter::HostVisible, true);
  plugin.InitializeParameters(1);
  plugin.UpdateParameterNames(0);
  plugin.UpdateParameterNames(0);
  EXPECT_EQ(facade.NameUpdates, 1);
  plugin.UpdateParameterNames(1);
  EXPECT_EQ(facade.NameUpdates, 2);
}

// --- Look-ups -----------------------------------------------------------------------------

TEST_F(RegistryTest, LookUpsByIdentifier) {
  RegPlugin plugin;
  RegParam gain(&plugin, u"Gain"), mix(&plugin, u"Band 1 Mix");
  plugin.InitializeParameters(1);
  struct Case {
    const char* Id;
    int Want;
  };
  const Case cases[] = {
      {"Gain", 0},
      {"gain", -1},     // case-sensitive (a miss)
      {"Old Gain", 0},  // the backward-compatible form
      {"Mix", 1},       // "Band 1 " in front (still a miss)
      {"", -1},         // never a match, never a miss
      {"Nothing", -1},
      {"Gain", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(plugin.GetParameterByIDIfExists(ZStringT<60>(c.Id)), c.Want) << c.Id;
  ASSERT_NE(plugin.SearchParameterIDHashMap(ZStringT<60>("Band 1 Mix")), nullptr);
  EXPECT_EQ(*plugin.SearchParameterIDHashMap(ZStringT<60>("Band 1 Mix")), 1);
  EXPECT_EQ(plugin.SearchParameterIDHashMap(ZStringT<60>("Mix")), nullptr);
  RegParam stranger(nullptr, u"Stranger");
  EXPECT_EQ(plugin.GetParameterIndex(stranger), -1);

}

TEST_F(RegistryTest, MissesOfALoadAreShownOnceOnTheTick) {
  ZMessageBoxRecorder boxes;
  RegPlugin plugin;
  RegParam gain(&plugin, u"Gain"), mix(&plugin, u"Band 1 Mix");
  plugin.InitializeParameters(1);
  for (const char* id : {"gain", "Mix", "Nothing", "Gain", "Old Gain", "Nothing"}) plugin.GetParameterByIDIfExists(id);
  EXPECT_TRUE(boxes.GetTexts().empty());  // nothing modal from the loading thread
  ZTestDrainUi();
  EXPECT_EQ(boxes.GetTexts(), (std::vector<std::string>{
                                  "Parameter doesn't exist! Module 'Module', parameter 'gain'\n"
                                  "Parameter doesn't exist! Module 'Module', parameter 'Mix'\n"
                                  "Parameter doesn't exist! Module 'Module', parameter 'Nothing'"}));
}

TEST_F(RegistryTest, EmptyRegistryFindsNothing) {
  RegPlugin plugin;
  EXPECT_EQ(plugin.GetParameterByIDIfExists(ZStringT<60>()), -1);
  EXPECT_EQ(plugin.SearchParameterIDHashMap(ZStringT<60>("A")), nullptr);
  EXPECT_EQ(plugin.GetParameterCount(), 0);
}

// --- Record handlers ------------------------------------------------------------------------

TEST_F(RegistryTest, EditsOfAutomatedParametersReachTheProcessingValue) {
  ZTestClock clock;
  RegPlugin plugin;
  RegParam p(&plugin, u"P"), stepped(&plugin, u"Stepped");
  stepped.SetSetting(ZParameter::Stepped, true);
  plugin.InitializeParameters(1);
  // Blocks running (within a second of the last) or not: the edited value
  // reaches processing either way.
  for (double advance : {0.0, 1500.0}) {
    clock.AdvanceMilliseconds(advance);
    p.Edited += 0.25;
    p.NotifyChanged(false, false, false);
    EXPECT_EQ(p.Processing, p.Edited) << advance;
  }
}

TEST_F(RegistryTest, ReportsToTheHostAreRememberedUnlessSuppressedOrUnchanged) {
  RegPlugin plugin;
  RegParam p(&plugin, u"P");
  plugin.InitializeParameters(1);
  ZAudioPluginBase::ZAutomaton& record = *plugin.GetAutomaton(0);
  p.Edited = 0.5;
  p.NotifyChanged(true, true, false);  // OnChangeEdited: no facade, nothing sent
  EXPECT_EQ(record.LastSentValue, 0.0);

  RecordingFacade facade;
  plugin.SetPluginInterface(&facade);
  plugin.RaiseSendSuppression();
  p.NotifyChanged(true, true, false);
  EXPECT_EQ(record.LastSentValue, 0.0);
  plugin.LowerSendSuppression();
  plugin.LowerSendSuppression();  // never below 0
  EXPECT_EQ(plugin.GetSendSuppression(), 0);
  p.NotifyChanged(true, true, false);
  EXPECT_EQ(record.LastSentValue, 0.5);
  plugin.SendAutomation(0, 0.5 + 5e-9);  // within 1e-8: not a change
  EXPECT_EQ(record.LastSentValue, 0.5);
  plugin.SendAutomation(7, 0.25);  // outside the registry
}

TEST_F(RegistryTest, TouchesReachTheTouchHooks) {
  RegPlugin plugin;
  RegParam a(&plugin, u"A"), b(&plugin, u"B");
  b.Edited = 0.75;
  plugin.InitializeParameters(1);
  ZSystemEventParams down;
  down.type = ZSystemEventParams::LeftButtonDown;
  ZSystemEventParams other;
  other.type = ZSystemEventParams::RightButtonUp;
  ZOnSystemEventParams downParams(nullptr, &down), otherParams(nullptr, &other);
  b.OnParameterTouchHandler(downParams);
  b.OnParameterTouchHandler(otherParams);
  EXPECT_EQ(plugin.Touches, (std::vector<std::pair<int, double>>{{1, 0.75}}));
}

// --- Host reads ------------------------------------------------------------------------

// A host's reads take the parameter-set lock only: a block holding the state
// lock changes no answer; a rebuild holding the set lock keeps a waiting
// reader until it ends (the reader then sees the new value) and gives a
// no-wait reader (the audio thread) at once the fallback for a value and
// the name published last for a name.
TEST_F(RegistryTest, HostReadsWaitOnlyForARebuild) {
  RegPlugin plugin;
  RegParam a(&plugin, u"A"), b(&plugin, u"B"), hidden(&plugin, u"H", false);
  a.Edited = 0.25;
  b.Edited = 0.75;
  plugin.InitializeParameters(1);
  double value = -1;
  ASSERT_TRUE(plugin.ReadHostValue(1, value));
  EXPECT_EQ(value, 0.75);
  EXPECT_EQ(U16(plugin.ReadHostName(0, false)), u"A");
  // Outside the host count (the hidden record is past it): the fallback.
  for (int index : {-1, 2, 3}) {
    EXPECT_FALSE(plugin.ReadHostValue(index, value)) << index;
    EXPECT_TRUE(plugin.ReadHostName(index, false).IsEmpty()) << index;
  }
  {
    ZBusyLock block(plugin.GetStateLock());
    ASSERT_TRUE(plugin.ReadHostValue(0, value));
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(U16(plugin.ReadHostName(1, false)), u"B");
  }
  std::atomic<int> stage{0};
  std::thread rebuild([&] {
    ZRWLock& set = plugin.GetParameterSetLock();
    set.Enter(true, 1, false);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    b.Edited = 0.5;
    b.PublishEdited();
    set.Exit(1);
  });
  while (stage.load() != 1) std::this_thread::yield();
  {
    ZNoWaitScope audio;
    EXPECT_FALSE(plugin.ReadHostValue(1, value));
    EXPECT_EQ(U16(plugin.ReadHostName(1, false)), u"B");
    EXPECT_TRUE(plugin.ReadHostName(2, false).IsEmpty());
  }
  std::atomic<bool> read{false};
  double seen = -1;
  std::thread reader([&] {
    plugin.ReadHostValue(1, seen);
    read = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(read.load());
  stage = 2;
  rebuild.join();
  reader.join();
  EXPECT_EQ(seen, 0.5);
}

}  // namespace
}  // namespace ZRegistryTests
