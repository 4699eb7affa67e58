// Parameter-set maintenance of the audio plug-in: registration order of the
// built-in subsystems, what the host sees, rebuilds, import of hosted
// plug-ins, re-binding, the replacement log and phase synchronisation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/ZPluginWindow.h"
#include "gui/dialogs/ZEditTextDialog.h"
#include "gui/controls/ZButton.h"
#include "gui/controls/ZEdit.h"
#include "support/ZRecordingWindowSystem.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZController.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParamLock.h"
#include "plugin/ZParameterAccess.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterDouble.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZStringTest.h"

namespace {

using Percent = ZParameterDoubleT<ZValuePercents, double>;
using IDList = std::vector<std::u16string>;

// The registered identifiers, without the modulators' (their own tests
// list them).
IDList IDs(ZAudioPluginBase& plugin, int count = -1) {
  // The count limits registry entries before the modulators are filtered out, so the result can be
  // shorter than the count asked for. A count above the registry size isn't caught here.
  IDList ids;
  // A negative count means the whole registry. Passing GetParameterCount() instead gives just the
  // entries the host sees, because those come first.
  const int n = count < 0 ? plugin.GetAutomatonCount() : count;
  for (int i = 0; i < n; ++i) {
    std::u16string id = U16(plugin.GetParameterID(i));
    // The match is on a substring, not on the start, so modulators imported under a section such
    // as "Band 2 - " are dropped as well.
    if (id.find(u"Modulators - Mod ") == std::u16string::npos) ids.push_back(id);
  }
  return ids;
}

// A macro control's registered identifiers: its parameter, then its hidden
// switches and settings under "MultiParameters - Param n" (prefix before
// each, for an imported plug-in).
IDList MacroIDs(int n, const std::u16string& prefix = u"") {
  // Any n other than 1 yields "2", so a third macro control would need this line changed.
  const std::u16string number = n == 1 ? u"1" : u"2";
  const std::u16string section = prefix + u"MultiParameters - Param " + number + u" - ";
  // Six identifiers per macro control; the registry counts in the import tests rely on this as 2 *
  // 6.
  return {prefix + u"Macro " + number, section + u"Enabled", section + u"Visible", section + u"Switch time",
          section + u"Speed", section + u"Step count"};
}
IDList Join(std::initializer_list<IDList> parts) {
  IDList all;
  for (const IDList& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A plug-in with two parameters of its own, two macro controls and as many
// LFOs as asked, each macro control with one parameter. Records the
// identifiers as registered, before the host order is made.
class MaintPlugin : public ZAudioPlugin {
public:
  // Options and counts can still be changed between construction and InitializePlugin(), and the
  // tests do so.
  explicit MaintPlugin(const char* name = "Maint", int lfos = 1) : ZAudioPlugin(TestAudioPlugin::Params(name)) {
    Gain.SetD(this, "Gain", "", "");
    Mix.SetD(this, "Mix", "", "");
    // Must match the size of Macro, which FinalizePluginFeatures() indexes with the control count.
    SetMultiParameterCount(2);
    SetLFOCount(lfos);
    // No MIDI bindings: their host parameters would crowd the lists here.
    SetControllerCount(0);
    // Owned by no plug-in's list: the subsystems register them.
    Macro[0].SetD(nullptr, "Macro 1", "", "");
    Macro[1].SetD(nullptr, "Macro 2", "", "");
  }
  void FinalizePluginFeatures() override {
    ZAudioPlugin::FinalizePluginFeatures();
    // The controls point straight at members of this plug-in and don't get copies, so the tests
    // can compare addresses. A control count above 2 would index past the end of Macro.
    for (int i = 0; i < GetMultiParameters().GetCount(); ++i) GetMultiParameters()[i]->Parameter = &Macro[i];
  }
  void PostProcessParameters() override {
    // Taken before the base call, because that call makes the host order. Recorded afterwards, the
    // list would start with the visible parameters instead of showing the order of registration.
    Registered = IDs(*this);
    ZAudioPlugin::PostProcessParameters();
  }
  // Only counts and doesn't call the base; the rebuild test reads the counter to see that each
  // rebuild drops the voices once.
  void DestroyVoices() override { ++DestroyVoicesCalls; }

  // These members are destroyed before the ZAudioPlugin base, so every test calls DestroyPlugin()
  // while the parameters still exist.
  Percent Gain{0.0, 1.0};
  Percent Mix{0.0, 1.0};
  Percent Macro[2] = {{0.0, 1.0}, {0.0, 1.0}};
  IDList Registered;
  int DestroyVoicesCalls = 0;
};

class MaintenanceTest : public AudioPluginFixture {};

// --- Registering ------------------------------------------------------------------------

TEST_F(MaintenanceTest, BuiltInsRegisterOnceAfterTheOwnParametersAndStayHidden) {
  MaintPlugin plugin;
  // Set before InitializePlugin(), since the registration compared below happens during that call.
  plugin.SetOption(ZAudioPlugin::OptionArpeggiator, true);
  plugin.InitializePlugin();
  // Two own parameters and four built-in ones, then 2 x 6 for the macro controls and 11 for the
  // arpeggiator: 29 entries, plus the modulators that IDs() leaves out.
  EXPECT_EQ(plugin.Registered, Join({{u"Gain", u"Mix", u"Bypass", u"Oversampling (normal)", u"Oversampling (offline)",
                                      u"HQ oversampling"},
                                     MacroIDs(1),
                                     MacroIDs(2),
                                     {u"Arpeggiator - Enabled", u"Arpeggiator - Steps", u"Arpeggiator - Rate",
                                      u"Arpeggiator - Octaves", u"Arpeggiator - Note length",
                                      u"Arpeggiator - Shuffle", u"Arpeggiator - Sequence length",
                                      u"Arpeggiator - Channel", u"Arpeggiator - Bank", u"Arpeggiator - Tempo",
                                      u"Arpeggiator - Hold"}}));
  // The host numbers the visible ones first and counts only them.
  EXPECT_EQ(plugin.GetParameterCount(), 12);
  // The twelve are 2 own parameters, 2 macro controls and 8 arpeggiator parameters, in the same
  // relative order as registered. As IDs() filters after counting, a modulator among the first
  // twelve would make this list too short.
  EXPECT_EQ(IDs(plugin, 12),
            (IDList{u"Gain", u"Mix", u"Macro 1", u"Macro 2", u"Arpeggiator - Enabled", u"Arpeggiator - Steps",
                    u"Arpeggiator - Rate", u"Arpeggiator - Octaves", u"Arpeggiator - Note length",
                    u"Arpeggiator - Shuffle", u"Arpeggiator - Sequence length", u"Arpeggiator - Channel"}));
  for (const char* hidden : {"Bypass", "Oversampling (normal)", "HQ oversampling", "Modulators - Mod 1 - Enabled",
                             "Modulators - Mod 1 - Frequency", "Arpeggiator - Bank",
                             "Arpeggiator - Tempo", "Arpeggiator - Hold"}) {
    const int index = plugin.GetParameterByIDIfExists(ZStringT<60>(hidden));
    // An index of 12 or more shows two things at once: the identifier is registered, and it sits
    // behind the visible ones.
    EXPECT_GE(index, 12) << hidden;
    EXPECT_FALSE(plugin.GetParameter(index)->GetSetting(ZParameter::HostVisible)) << hidden;
  }
  // The plug-in is named "Maint" here; the base differs from 0 only for the identifier tested
  // further down.
  EXPECT_EQ(plugin.GetArp()->GetAutomationBase(), 0);
  plugin.DestroyPlugin();
}

TEST_F(MaintenanceTest, OptionsChooseTheBuiltIns) {
  MaintPlugin plugin("Maint", 0);
  // Switching off these two options removes "Bypass" and the three oversampling entries, which
  // leaves 2 + 12 identifiers. No LFOs are asked for either.
  plugin.SetOption(ZAudioPlugin::OptionBypassParameter, false);
  plugin.SetOption(ZAudioPlugin::OptionOversamplingParameters, false);
  plugin.InitializePlugin();
  EXPECT_EQ(plugin.Registered, Join({{u"Gain", u"Mix"}, MacroIDs(1), MacroIDs(2)}));
  plugin.DestroyPlugin();
}

TEST_F(MaintenanceTest, MacroControlsOnlyShowsTheHostJustTheMacroControls) {
  MaintPlugin plugin;
  plugin.SetOption(ZAudioPlugin::OptionMacroControlsOnly, true);
  plugin.InitializePlugin();
  EXPECT_EQ(plugin.GetParameterCount(), 2);
  EXPECT_EQ(IDs(plugin, 2), (IDList{u"Macro 1", u"Macro 2"}));
  // The flag is cleared on the parameter itself; the plug-in's own Gain is hidden, not just left
  // out of the count.
  EXPECT_FALSE(plugin.Gain.GetSetting(ZParameter::HostVisible));
  plugin.DestroyPlugin();
}

TEST_F(MaintenanceTest, ArpeggiatorBaseDependsOnTheExactIdentifier) {
  // The near misses differ in case ("zxxx") and in length ("ZXXXY"), so neither a case-blind nor a
  // prefix comparison would pass. The first entry must keep its explicit std::pair, because the
  // type of the whole list is deduced from it.
  for (const auto& [name, base] : {std::pair{"ZXXX", 91100}, {"zxxx", 0}, {"ZXXXY", 0}}) {
    MaintPlugin plugin(name, 0);
    plugin.SetOption(ZAudioPlugin::OptionArpeggiator, true);
    plugin.InitializePlugin();
    EXPECT_EQ(plugin.GetArp()->GetAutomationBase(), base) << name;
    plugin.DestroyPlugin();
  }
}

// --- Hosted plug-ins --------------------------------------------------------------------------

// A plug-in that hosts one MaintPlugin and imports it under "Band 2".
class HostPlugin : public MaintPlugin {
public:
  explicit HostPlugin(bool hideAll = false) : MaintPlugin("Host", 0), HideAll(hideAll) {}
  void FinalizePluginFeatures() override {
    // The host finishes its own features first, then prepares the hosted plug-in. Nothing in the
    // tests initialises Sub directly; initialising the host does it.
    MaintPlugin::FinalizePluginFeatures();
    PrepareSubPlugin(Sub, false);
  }
  void AddParameters() override {
    // The host's own parameters come first, so imported records end up at the tail of the
    // registry, where the import tests look for them.
    MaintPlugin::AddParameters();
    AddSubPluginParameters(Sub, ZStringT<60>("Band 2"), HideAll);
  }
  // Both registries go before either plug-in.
  void Destroy() {
    // The host goes first because its registry holds pointers to parameters that belong to Sub.
    DestroyPlugin();
    Sub.DestroyPlugin();
  }

  // Its one LFO gives Sub modulators, which the host itself lacks, but IDs() filters them out of
  // the compared lists.
  MaintPlugin Sub{"Sub", 1};
  bool HideAll;
};

TEST_F(MaintenanceTest, HostedPluginHasNoOversamplingParametersAndKeepsItsOrder) {
  HostPlugin host;
  host.InitializePlugin();
  // This reads the finished registry, not Registered: "Bypass" still stands before the macro
  // controls, so the hidden entries were not moved behind the visible ones as they are in a root
  // plug-in. The three oversampling identifiers are absent.
  EXPECT_EQ(IDs(host.Sub), Join({{u"Gain", u"Mix", u"Bypass"}, MacroIDs(1), MacroIDs(2)}));
  host.Destroy();
}

TEST_F(MaintenanceTest, ImportTakesEveryRecordUnderTheSection) {
  for (bool hideAll : {false, true}) {
    HostPlugin host(hideAll);
    host.InitializePlugin();
    // Hiding doesn't change what is registered: the list is the same for both values of hideAll,
    // and only the visible count below differs.
    EXPECT_EQ(host.Registered,
              Join({{u"Gain", u"Mix", u"Bypass", u"Oversampling (normal)", u"Oversampling (offline)", u"HQ oversampling"},
                    MacroIDs(1),
                    MacroIDs(2),
                    {u"Band 2 - Gain", u"Band 2 - Mix", u"Band 2 - Bypass"},
                    MacroIDs(1, u"Band 2 - "),
                    MacroIDs(2, u"Band 2 - ")}));
    const int gain = host.GetParameterByIDIfExists(ZStringT<60>("Band 2 - Gain"));
    ASSERT_GE(gain, 0);
    EXPECT_TRUE(host.GetAutomaton(gain)->SubPlugin);
    // The imported record refers to the hosted plug-in's own parameter object, not to a copy.
    EXPECT_EQ(host.GetParameter(gain), &host.Sub.Gain);
    // Visible: the host's own four, and the sub's four unless hidden.
    EXPECT_EQ(host.GetParameterCount(), hideAll ? 4 : 8) << hideAll;
    host.Destroy();
  }
}

TEST_F(MaintenanceTest, ImportOfMacroControlsAndBypassOnly) {
  HostPlugin host;
  // The option belongs to the hosted plug-in, not to the host that does the importing.
  host.Sub.SetOption(ZAudioPlugin::OptionImportMacroControlsAndBypassOnly, true);
  host.InitializePlugin();
  // The import comes last, so the final three entries are the imported ones. Here the macro
  // controls precede "Bypass", whereas a full import keeps the hosted order with "Bypass" first.
  const IDList imported(host.Registered.end() - 3, host.Registered.end());
  EXPECT_EQ(imported, (IDList{u"Band 2 - Macro 1", u"Band 2 - Macro 2", u"Band 2 - Bypass"}));
  // Host: 6 (Gain, Mix, Bypass, three oversampling) plus 12 for two macro controls, then 3
  // imported, 21 in all. This count is unfiltered, so it also proves that no modulator of Sub came
  // along.
  EXPECT_EQ(host.GetAutomatonCount(), 6 + 2 * 6 + 3);
  for (const char* id : {"Band 2 - Macro 1", "Band 2 - Macro 2", "Band 2 - Bypass"})
    EXPECT_TRUE(host.GetAutomaton(host.GetParameterByIDIfExists(ZStringT<60>(id)))->SubPlugin) << id;
  host.Destroy();
}

TEST_F(MaintenanceTest, ImportNeedsTheImportOption) {
  HostPlugin host;
  // This switch is on the host, and turning it off leaves just the host's own 18 records.
  host.SetOption(ZAudioPlugin::OptionImportSubPluginParameters, false);
  host.InitializePlugin();
  EXPECT_EQ(host.GetAutomatonCount(), 6 + 2 * 6);
  host.Destroy();
}

// --- Rebuilding -----------------------------------------------------------------------------

// Reads a plug-in's send-suppression counter while a rebuild runs.
class SuppressionProbe : public ZEventTarget {
public:
  explicit SuppressionProbe(ZAudioPlugin& watched) : Watched(&watched) {}
  // Runs inside the rebuild, as the event is raised, so it catches a counter value that is back to
  // 0 once the call returns.
  void OnChange(ZOnNotifyParams&) { Seen.push_back(Watched->GetSendSuppression()); }
  ZAudioPlugin* Watched;
  std::vector<int> Seen;
};

TEST_F(MaintenanceTest, RebuildTakesNewParametersWithSendingSuppressed) {
  MaintPlugin plugin;
  plugin.InitializePlugin();
  // Declared after the plug-in, so it goes out of scope first; DestroyPlugin() at the end of the
  // test runs while it still exists.
  Percent extra{0.0, 1.0};
  extra.SetD(&plugin, "Extra", "", "");
  SuppressionProbe probe(plugin);
  plugin.OnParameterSetChange.Add(&probe, &SuppressionProbe::OnChange);
  // Both events feed the same list, so the expected {1, 1} is one reading from each, both with
  // sending suppressed.
  plugin.OnParameterSetChangeAfter.Add(&probe, &SuppressionProbe::OnChange);

  plugin.RequestUpdateParameterSet(0);
  EXPECT_EQ(probe.Seen, (std::vector<int>{1, 1}));
  EXPECT_EQ(plugin.GetSendSuppression(), 0);
  EXPECT_EQ(plugin.DestroyVoicesCalls, 1);
  // "Extra" was added after initialisation, yet it ranks with the plug-in's own parameters and so
  // comes before the macro controls.
  EXPECT_EQ(IDs(plugin, plugin.GetParameterCount()), (IDList{u"Gain", u"Mix", u"Extra", u"Macro 1", u"Macro 2"}));

  plugin.UpdateParameterSetRecursive();
  EXPECT_EQ(plugin.DestroyVoicesCalls, 2);
  // Still five after a second rebuild: the registry is refilled, not appended to.
  EXPECT_EQ(plugin.GetParameterCount(), 5);
  plugin.DestroyPlugin();
}

TEST_F(MaintenanceTest, RebuildOfAHostedPluginRunsUnderTheRoot) {
  HostPlugin host;
  host.InitializePlugin();
  // The probe watches the host but listens to the hosted plug-in's event. A reading of 1 therefore
  // shows that the root's counter is raised while the rebuild was requested on Sub.
  SuppressionProbe probe(host);
  host.Sub.OnParameterSetChange.Add(&probe, &SuppressionProbe::OnChange);
  Percent extra{0.0, 1.0};
  extra.SetD(&host.Sub, "Extra", "", "");

  host.Sub.RequestUpdateParameterSet(0);
  EXPECT_EQ(probe.Seen, (std::vector<int>{1}));
  EXPECT_EQ(host.GetSendSuppression(), 0);
  // The host's registry followed the hosted one.
  EXPECT_GE(host.GetParameterByIDIfExists(ZStringT<60>("Band 2 - Extra")), 0);
  host.Destroy();
}

TEST_F(MaintenanceTest, UpdateParameterSetClearsTheRegistry) {
  MaintPlugin plugin;
  plugin.InitializePlugin();
  // On its own this call returns false and leaves the registry empty, unlike
  // RequestUpdateParameterSet(), which ends with a filled one.
  EXPECT_FALSE(plugin.UpdateParameterSet());
  EXPECT_EQ(plugin.GetAutomatonCount(), 0);
  plugin.DestroyPlugin();
}

// --- Re-binding and attachment -----------------------------------------------------------------

TEST_F(MaintenanceTest, TargetsFollowTheRebuiltRegistry) {
  MaintPlugin plugin;
  // Replaces the count of 0 set by the constructor; without controllers, index 3 below would not
  // exist.
  plugin.SetControllerCount(32);
  plugin.InitializePlugin();
  Percent unbound{0.0, 1.0};
  unbound.SetD(&plugin, "Unbound", "", "");
  auto* binding = new ZAudioPlugin::ZMultiParameterItem(plugin);
  // Only the identifier is given. Turning it into TargetIndex is the work of the rebuild.
  binding->TargetID = ZStringT<60>("Mix");
  plugin.GetMultiParameters()[0]->Bindings.Add(binding);
  auto* locked = new ZAudioPlugin::ZParamLockParameter(plugin);
  locked->TargetID = ZStringT<60>("Unbound");
  plugin.GetParamLock()->Bindings.Add(locked);
  plugin.GetControllers()[3]->TargetID = ZStringT<60>("Gain");
  plugin.GetNoteControllers()[0]->TargetIndex = 0;  // no identifier: cleared

  plugin.RequestUpdateParameterSet(0);
  // Looked up after the rebuild, because adding "Unbound" can shift the indices.
  const int mix = plugin.GetParameterByIDIfExists(ZStringT<60>("Mix"));
  const int gain = plugin.GetParameterByIDIfExists(ZStringT<60>("Gain"));
  EXPECT_EQ(binding->TargetIndex, mix);
  EXPECT_EQ(plugin.GetControllers()[3]->TargetIndex, gain);
  EXPECT_EQ(plugin.GetNoteControllers()[0]->TargetIndex, -1);
  // This controller was never given an identifier, so it stays unbound at -1.
  EXPECT_EQ(plugin.GetControllers()[0]->TargetIndex, -1);

  // Each parameter is attached by a different route: Mix by a macro control's binding, Gain by
  // controller 3 and Unbound by the parameter lock. Macro[1] is used by a macro control but is the
  // target of no binding, which doesn't count as attached.
  EXPECT_TRUE(plugin.IsParameterAttached(plugin.Mix));
  EXPECT_TRUE(plugin.IsParameterAttached(plugin.Gain));
  EXPECT_TRUE(plugin.IsParameterAttached(unbound));
  EXPECT_FALSE(plugin.IsParameterAttached(plugin.Macro[1]));
  // An index outside the registry matches nothing.
  plugin.GetControllers()[3]->TargetIndex = 1000;
  // Controller 3 was the only thing attached to Gain, so pointing its index elsewhere is enough to
  // detach it.
  EXPECT_FALSE(plugin.IsParameterAttached(plugin.Gain));
  plugin.DestroyPlugin();
}

// Macro controls and LFOs are binding sets themselves: what the plug-in asks
// of a set reaches their bindings, and clearing through the set also clears
// what the macro control adds (its dependents).
TEST_F(MaintenanceTest, MacroControlsAndLFOsAreTheirBindingSets) {
  MaintPlugin plugin;
  plugin.InitializePlugin();
  // Both references name the controls themselves, seen as plain binding sets, so changes made
  // through them show up in the macro control and the LFO.
  ZAudioPlugin::ZParameterAccessSetT<ZAudioPlugin::ZMultiParameterItem>& macro = *plugin.GetMultiParameters()[0];
  ZAudioPlugin::ZParameterAccessSetT<ZAudioPlugin::ZLFOParameter>& lfo = *plugin.GetLFOs()[0];
  EXPECT_EQ(macro.Owner, &plugin);
  EXPECT_EQ(lfo.Owner, &plugin);
  auto* toMix = new ZAudioPlugin::ZMultiParameterItem(plugin);
  toMix->TargetID = ZStringT<60>("Mix");
  macro.Bindings.Add(toMix);
  auto* toGain = new ZAudioPlugin::ZLFOParameter(plugin);
  toGain->TargetID = ZStringT<60>("Gain");
  lfo.Bindings.Add(toGain);

  plugin.RequestUpdateParameterSet(0);
  EXPECT_EQ(toMix->TargetIndex, plugin.GetParameterByIDIfExists(ZStringT<60>("Mix")));
  EXPECT_EQ(toGain->TargetIndex, plugin.GetParameterByIDIfExists(ZStringT<60>("Gain")));
  EXPECT_TRUE(plugin.IsParameterAttached(plugin.Mix));
  EXPECT_TRUE(plugin.IsParameterAttached(plugin.Gain));
  EXPECT_TRUE(plugin.GetLFOs()[0]->IsDefined());

  // Dependents exist on the macro control, not on the set. Finding them empty after
  // macro.SetUndefined() shows that a call through the set reaches the control's own version.
  plugin.GetMultiParameters()[0]->AddDependent(1);
  macro.SetUndefined();
  lfo.SetUndefined();
  EXPECT_TRUE(macro.Bindings.IsEmpty());
  EXPECT_TRUE(plugin.GetMultiParameters()[0]->Dependents.IsEmpty());
  EXPECT_FALSE(plugin.GetLFOs()[0]->IsDefined());
  EXPECT_FALSE(plugin.IsParameterAttached(plugin.Mix));
  EXPECT_FALSE(plugin.IsParameterAttached(plugin.Gain));
  plugin.DestroyPlugin();
}

// --- Replacement log ---------------------------------------------------------------------------

struct ShownText {
  ZControl* Parent = nullptr;
  std::u16string Title;
  std::u16string Text;
};
// Global because RecordText() receives nothing but the window; the fixture clears it before each
// test.
std::vector<ShownText> gShownTexts;

// The log shows in a real read-only text dialog: each one shown is recorded
// with the window owning it (the control it stands in without one) and
// closed.
bool RecordText(ZControl& window) {
  // A window of another class is refused before anything is recorded or clicked.
  auto* dialog = dynamic_cast<ZEditTextDialog*>(&window);
  if (!dialog) return false;
  EXPECT_TRUE(dialog->Edit->IsReadOnly());
  // Title and text are copied before the click below closes the dialog.
  gShownTexts.push_back({window.OwnerWindow ? window.OwnerWindow : window.Parent, U16(window.Caption),
                         U16(dialog->Edit->GetText())});
  dialog->OkButton->Click(ZVector2DT<int>(1, 1));
  return true;
}

class LogTest : public MaintenanceTest {
protected:
  LogTest() {
    gShownTexts.clear();
    System.DialogTurn = RecordText;
  }
  ~LogTest() override {
    System.DialogTurn = nullptr;
    // This flag is static and would otherwise carry over into later tests.
    ZWindows::EnableSecretFeatures = false;
  }
  // Opens the editor window of plugin; returns it.
  static ZControl* OpenWindow(ZAudioPlugin& plugin, ZControl& parent) {
    plugin.SetEditorWindow(std::make_unique<ZAudioPlugin::ZPluginWindow>(parent, ZStringT<60>("W"), plugin));
    // The window and this flag are separate conditions for showing the log, so a test that wants
    // the flag off must clear it after this call.
    plugin.GetShared().Editor = true;
    return plugin.GetEditorWindow();
  }

  ZRecordingWindowSystem System;
  struct HostView : ZControl {} View;
};

TEST_F(LogTest, ShownOnlyWhenAskedWithAnOpenEditorAndAlwaysEmptied) {
  // The log is shown when show or secret is set and window, editorFlag and option all hold. The
  // first two rows show it by either trigger; each of the other four takes away one condition,
  // with the third dropping both triggers.
  struct Case {
    bool show, secret, window, editorFlag, option, shown;
  } cases[] = {
      {true, false, true, true, true, true},     {false, true, true, true, true, true},
      {false, false, true, true, true, false},   {true, false, false, true, true, false},
      {true, false, true, false, true, false},   {true, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    gShownTexts.clear();
    MaintPlugin plugin;
    ZControl* window = c.window ? OpenWindow(plugin, View) : nullptr;
    // Has to follow OpenWindow(), which sets the flag to true.
    plugin.GetShared().Editor = c.editorFlag;
    plugin.SetOption(ZAudioPlugin::OptionReplacementLog, c.option);
    ZWindows::EnableSecretFeatures = c.secret;
    plugin.GetShared().ParameterReplacementLog = ZStringT<60>("Old   >>>> New\n");
    ZStringT<60> prefix("Load: ");
    plugin.DisplayMappingChanges(c.show, &prefix);
    // An assertion that ends the test, since the checks below read the first element.
    ASSERT_EQ(gShownTexts.size(), c.shown ? 1u : 0u) << c.show << c.secret << c.window << c.editorFlag << c.option;
    if (c.shown) {
      EXPECT_EQ(gShownTexts[0].Parent, window);
      EXPECT_EQ(gShownTexts[0].Title, u"Parameter replacement log");
      EXPECT_EQ(gShownTexts[0].Text, u"Load: Old   >>>> New\n");
    }
    // Checked for the cases that showed nothing too: the log is emptied either way, so old entries
    // can't turn up in a later display.
    EXPECT_TRUE(plugin.GetShared().ParameterReplacementLog.IsEmpty());
    plugin.DestroyPlugin();
  }
}

TEST_F(LogTest, EmptyLogShowsNothingEvenWithAPrefixOfNothing) {
  MaintPlugin plugin;
  OpenWindow(plugin, View);
  // The prefix is optional: neither a null pointer nor an empty string brings up a dialog when the
  // log is empty.
  plugin.DisplayMappingChanges(1, nullptr);
  ZStringT<60> empty;
  plugin.DisplayMappingChanges(1, &empty);
  EXPECT_TRUE(gShownTexts.empty());
  plugin.DestroyPlugin();
}

TEST_F(LogTest, RebuildShowsTheTranslationsItMade) {
  MaintPlugin plugin;
  plugin.SetControllerCount(1);
  plugin.InitializePlugin();
  OpenWindow(plugin, View);
  plugin.RequestUpdateParameterSet(1);
  EXPECT_TRUE(gShownTexts.empty());  // nothing translated

  ZMessageBoxRecorder boxes;  // the miss of the direct look-up is reported
  // "Mi" matches no identifier exactly but is the beginning of "Mix"; the rebuild binds the
  // controller to that parameter and logs the translation.
  plugin.GetControllers()[0]->TargetID = ZStringT<60>("Mi");  // an older, shorter form
  plugin.RequestUpdateParameterSet(1);
  ZTestDrainUi();
  EXPECT_EQ(plugin.GetControllers()[0]->TargetIndex, plugin.GetParameterByIDIfExists(ZStringT<60>("Mix")));
  // One dialog across both rebuilds, as the first had nothing to report.
  ASSERT_EQ(gShownTexts.size(), 1u);
  EXPECT_NE(gShownTexts[0].Text.find(u"Mix"), std::u16string::npos);
  EXPECT_TRUE(plugin.GetShared().ParameterReplacementLog.IsEmpty());
  plugin.DestroyPlugin();
}

// --- Phase synchronisation ----------------------------------------------------------------------

TEST_F(MaintenanceTest, PhaseGroupIsSetByTheFirstMemberThatChangesTheRate) {
  // SynchronizePhase() is static and keeps its state in the shared block passed in, so no plug-in
  // is needed.
  ZPluginShared shared;
  struct Call {
    double phase, rate;
    bool result;
    double phaseAfter, rateAfter;
  };
  // One block of 100 samples in group 2; the group's rate starts at 0.
  const Call block[] = {
      {0.3, 0.01, false, 0.3, 0.01},  // sets the group
      {0.9, 0.02, true, 0.3, 0.01},   // follows: rate differed
      {0.5, 0.01, false, 0.3, 0.01},  // follows: same rate
  };
  // The order of the rows matters, since the group keeps its state between calls. The first rate,
  // 0.01, differs from the group's 0 and sets it to 0.3 and 0.01. The second caller has its 0.02
  // replaced and gets true; the third already has the rate, so it gets false although its phase
  // moves from 0.5 to 0.3.
  for (const Call& c : block) {
    // Copies, because both are passed by reference and overwritten with the group's values.
    double phase = c.phase, rate = c.rate;
    EXPECT_EQ(ZAudioPlugin::SynchronizePhase(shared, 2, phase, rate, 100), c.result);
    EXPECT_DOUBLE_EQ(phase, c.phaseAfter);
    EXPECT_DOUBLE_EQ(rate, c.rateAfter);
  }
  const ZPluginPhaseGroup& g = shared.PhaseGroups[2];
  EXPECT_TRUE(g.Update);
  EXPECT_EQ(g.CallCounter, 3);
  // 100 x 0.01 + 0.3 is 1.3, and dropping the whole part leaves 0.3. The tolerance allows for
  // rounding in that step.
  EXPECT_NEAR(g.NextPhase, 0.3, 1e-12);  // frac(100 x 0.01 + 0.3)

  // The next block as the processing road starts it; the first caller
  // (the marker) ends the update and moves the group on.
  ZPluginPhaseGroup& next = shared.PhaseGroups[2];
  // Compares the finished block's call count with the marker, so it must come before the counter
  // is reset below.
  if (next.CallCounter < next.Marker) next.Update = false;
  next.StartPhase = next.NextPhase;
  next.CallCounter = 0;
  // The phase differs from the group's 0.3 on purpose: the group takes over 0.35 as its start, and
  // 50 samples at 0.01 bring the next phase to 0.85, with no wrap.
  double phase = 0.35, rate = 0.01;
  EXPECT_FALSE(ZAudioPlugin::SynchronizePhase(shared, 2, phase, rate, 50));
  EXPECT_FALSE(next.Update);
  EXPECT_DOUBLE_EQ(next.StartPhase, 0.35);
  EXPECT_NEAR(next.NextPhase, 0.85, 1e-12);

  // Groups outside 0 to 3 are left alone.
  phase = 0.1;
  rate = 0.5;
  // 4 and -1 lie just beyond either end of the range. False is also a normal result for a valid
  // group, so the unchanged rate is checked as well.
  EXPECT_FALSE(ZAudioPlugin::SynchronizePhase(shared, 4, phase, rate, 10));
  EXPECT_FALSE(ZAudioPlugin::SynchronizePhase(shared, -1, phase, rate, 10));
  EXPECT_DOUBLE_EQ(rate, 0.5);
}

}  // namespace
