/*
 * Exercises ZAudioPlugin through small test plug-ins, from construction over feature set-up,
 * initialisation and hosting inside a parent to the editor, bypass, latency and destruction. Most
 * tests build a plug-in on the stack, set its options, run one lifecycle step and read the result
 * back through getters. Order matters: options go in before the set-up step that reads them, and a
 * parent is initialised before a sub-plug-in is prepared for it. Several switches, such as
 * AmbisonicsActivated and ConfirmationEnabled, are static and shared by all plug-ins, so tests
 * that depend on them assign them first.
 */
#include "plugin/ZAudioPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/ZFile.h"
#include "editor/ZPluginWindow.h"
#include "plugin/arp/ZArp.h"
#include "plugin/ZController.h"
#include "plugin/lfo/ZLFO.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParamLock.h"
#include "plugin/ZParameterBool.h"
#include "plugin/ZParameterInt.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZScopedEnvironment.h"
#include "support/ZStringTest.h"
#include "support/ZTempFolder.h"

namespace {

using AP = ZAudioPlugin;

class AudioPluginTest : public AudioPluginFixture {};

// A host-created plug-in whose options a test sets before initialisation.
class ConfiguredPlugin : public TestAudioPlugin {
public:
  explicit ConfiguredPlugin(const char* name = "Test") : TestAudioPlugin(name) {}
  // Runs the hook first, because the ZAudioPlugin step derives channel limits, marks and counts
  // from the options it finds. An option set after that step would miss this derivation.
  void InitializePluginFeatures() override {
    if (Configure) Configure(*this);
    ZAudioPlugin::InitializePluginFeatures();
  }
  // A plain function pointer, so a lambda assigned here cannot capture; it gets the plug-in as its
  // argument instead. Null means that the defaults stay as they are.
  void (*Configure)(ConfiguredPlugin&) = nullptr;
};

// Counts what a plug-in asks of its editor control.
class TestControl : public ZControl {
public:
  void Invalidate() override { ++Invalidated; }
  void DetectMinimalSize() override { Calls += "size "; }
  void Initialize() override { Calls += "init "; }
  int Invalidated = 0;
  // Log of calls in order, each entry ending in a space, so one string comparison checks both the
  // number and the order of calls.
  std::string Calls;
};

// --- Construction ---------------------------------------------------------------------------

TEST_F(AudioPluginTest, ConstructionGivesTheDefaults) {
  // Neither InitializePluginFeatures nor InitializePlugin runs here, so these are the bare
  // constructor values. Counts such as the 32 controllers are numbers at this stage;
  // InitializePlugin creates the objects.
  TestAudioPlugin plugin;
  // New plug-ins start with their toolbar collapsed (the user-interface default).
  EXPECT_EQ(plugin.GetOptions(), AP::DefaultOptions | AP::OptionToolbarCollapsed);
  EXPECT_EQ(plugin.GetMinimumChannels(), 1);
  EXPECT_EQ(plugin.GetMaximumChannels(), 8);
  EXPECT_EQ(plugin.GetMultiParameterCount(), 4);
  EXPECT_EQ(plugin.GetLFOCount(), 0);
  EXPECT_EQ(plugin.GetControllerCount(), 32);

  EXPECT_EQ(plugin.GetCurrentChannels(), 2);
  EXPECT_EQ(plugin.GetProcessingChannels(), 2);
  EXPECT_TRUE(plugin.IsSleeping());
  EXPECT_FALSE(plugin.IsOffline());
  EXPECT_EQ(plugin.GetRequestedMaxBlockSize(), 1024);
  EXPECT_EQ(plugin.GetMaxBlockSize(), 1024);
  EXPECT_EQ(plugin.GetMaxSubBlockLength(), 1024);
  EXPECT_EQ(plugin.GetFineAutomationBlockLength(), 256);
  EXPECT_EQ(plugin.GetLastReportedLatency(), 0);
  // -1 means that no latency report is pending; 0 is a real countdown value, as the sub-plug-in
  // tests show.
  EXPECT_EQ(plugin.GetLatencyCountdown(), -1);
  EXPECT_EQ(plugin.GetOversamplingFactor(), 1);
  EXPECT_EQ(plugin.GetCeiling(), -1.0);
  EXPECT_EQ(plugin.GetInstrumentSettings(), &AP::DefaultInstrumentSettings);
  // Only the first three slots have assignments of their own; the other thirteen share one value.
  const int controllers[] = {1, 2, 11, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135, 135};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(plugin.GetMainController(i), controllers[i]) << i;

  const AP::ZGlobalSettings& s = plugin.Settings;
  // Adding on/off settings checks four at once: a sum of 0 means that all are off, and the sum of
  // 4 below means that all are on.
  EXPECT_EQ(s.AGC + s.Limiter + s.AuditionDifference + s.HighResolutionAutomation, 0);
  EXPECT_EQ(s.SmartBypass + s.RandomizerCompensation + s.EnableLatencyReporting + s.SleepOnSilence, 4);
  EXPECT_EQ(s.ChannelMode, ZChannelMode::LeftRight);
  EXPECT_EQ(plugin.AdvancedSettings.Parallelization, 1);
}

// Checks the four parameters that the constructor itself registers. Bypass is visible to the host
// at this point; the feature set-up later hides it, which FeatureSetUpAdjustsOptionsAndCounts
// checks.
TEST_F(AudioPluginTest, BuiltInParametersAreNamedButNotStored) {
  TestAudioPlugin plugin;
  struct Case {
    ZParameterWithGUI* Parameter;
    const char16_t* Name;
    double Value;
    bool HostVisible;
  };
  const Case cases[] = {
      {plugin.GetOversamplingParameter(), u"Oversampling (normal)", 0.0, false},
      {plugin.GetOversamplingOfflineParameter(), u"Oversampling (offline)", 0.0, false},
      {plugin.GetHQOversamplingParameter(), u"HQ oversampling", 1.0, false},
      {plugin.GetBypassParameter(), u"Bypass", 0.0, true},
  };
  const auto& list = plugin.GetParameterList();
  ASSERT_EQ(list.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    ASSERT_NE(c.Parameter, nullptr);
    SCOPED_TRACE(i);
    // Compares pointers, so the list has to hold the very objects that the getters return, in this
    // order.
    EXPECT_EQ(list[i], c.Parameter);  // declaration order
    EXPECT_EQ(U16(c.Parameter->GetName()), c.Name);
    EXPECT_EQ(U16(c.Parameter->GetIdentifier()), u"");
    EXPECT_FALSE(c.Parameter->GetSetting(ZParameter::Stored));
    EXPECT_EQ(c.Parameter->GetParameterEdited(), c.Value);
    EXPECT_EQ(c.Parameter->GetSetting(ZParameter::HostVisible), c.HostVisible);
    EXPECT_EQ(c.Parameter->GetPlugin(), &plugin);
  }
  EXPECT_EQ(plugin.GetOversamplingParameter()->GetParameterValueCount(), 15);
  // 1.0 is the top of the normalised range and so selects the last of the 15 choices, index 14.
  EXPECT_EQ(U16(plugin.GetOversamplingParameter()->GetParameterValueTextFrom01(1.0)), u"1024x");
}

TEST_F(AudioPluginTest, TheConfigurationIsReadByTheFirstPluginOnly) {
  ZTempFolder temp;
  ZScopedEnvironment env;
  // With the XDG variables unset, the user data folder falls back to .local/share below HOME, so
  // the lookup lands in the temporary folder and not in the real user's data.
  env.Set("HOME", temp.Path);
  env.Unset("XDG_DATA_HOME");
  env.Unset("XDG_DATA_DIRS");
  // The folders are computed again from the environment now and after the
  // test.
  struct ResetPaths {
    ResetPaths() { ZFile::SystemPath::ResetForTesting(); }
    ~ResetPaths() { ZFile::SystemPath::ResetForTesting(); }
  } resetPaths;
  const std::string folder = temp / ".local/share/Pellwick";
  // The quotes keep a path with spaces in one piece. The test stops if the folder can't be made,
  // since the checks below depend on the file in it.
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  // No "ConfirmationEnabled": it defaults to on.
  ZTempFolder::Put(folder + "/ZPluginConfiguration.xml",
                   "<?xml version=\"1.0\"?>\n<Configuration ACM=\"1\" Surround=\"1\"/>\n");

  // Both start values differ from what reading the file should give (1 for the mode, true for the
  // confirmation), so a skipped read can't pass by chance. The values are static and outlive the
  // plug-in that loads them.
  ZAudioPluginBase::AutomationCompatibilityMode = -1;
  AP::ConfirmationEnabled = false;
  { TestAudioPlugin first; }
  EXPECT_EQ(ZAudioPluginBase::AutomationCompatibilityMode, 1);
  EXPECT_TRUE(AP::ConfirmationEnabled);
  EXPECT_TRUE(AP::SurroundActivated);

  // Set to false again, because a second read would turn it back to true, the default for the
  // missing attribute.
  AP::ConfirmationEnabled = false;
  { TestAudioPlugin second; }
  EXPECT_FALSE(AP::ConfirmationEnabled);  // not read again
}

// --- Features and initialisation -----------------------------------------------------------

TEST_F(AudioPluginTest, FeatureSetUpAdjustsOptionsAndCounts) {
  struct Case {
    const char* What;
    void (*Configure)(ConfiguredPlugin&);
    bool Ambisonics;
    int WantMaximumChannels;
    bool WantSurround;
    bool WantAGC;
    bool WantOversamplingParameters;
    bool WantMark;
    int WantMultiParameters;
  };
  // The second case turns ambisonics on as well: a product limited to 2 channels stays at 2, while
  // the default of 8 grows to 64. In the last case the override of 12 has no effect without
  // built-in subsystems, and the count stays at 4.
  const Case cases[] = {
      {"defaults", nullptr, false, 8, true, true, true, true, 4},
      {"stereo product never offers surround", [](ConfiguredPlugin& p) { p.SetMaximumChannels(2); }, true, 2,
       false, true, true, true, 4},
      {"ambisonics widens the product", nullptr, true, 64, true, true, true, true, 4},
      {"audio options dropped",
       [](ConfiguredPlugin& p) { p.SetOption(AP::OptionAudioOptionsKept, false); }, false, 8, true, false, false,
       true, 4},
      {"macro-control override", [](ConfiguredPlugin& p) { p.SetMultiParameterCountOverride(12); }, false, 8,
       true, true, true, true, 12},
      {"no built-in subsystems",
       [](ConfiguredPlugin& p) {
         p.SetOption(AP::OptionNoBuiltInSubsystems, true);
         p.SetMultiParameterCountOverride(12);
       },
       false, 8, true, true, true, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Static, so it is written for every case, before the plug-in is constructed; otherwise a true
    // from one case would carry over to the next.
    AP::AmbisonicsActivated = c.Ambisonics;
    ConfiguredPlugin plugin;
    plugin.Configure = c.Configure;
    plugin.InitializePluginFeatures();
    EXPECT_EQ(plugin.GetMaximumChannels(), c.WantMaximumChannels);
    EXPECT_EQ(plugin.HasOption(AP::OptionSurroundOffered), c.WantSurround);
    EXPECT_EQ(plugin.HasOption(AP::OptionAGCAvailable), c.WantAGC);
    EXPECT_EQ(plugin.HasOption(AP::OptionOversamplingParameters), c.WantOversamplingParameters);
    EXPECT_EQ(plugin.HasOption(AP::OptionBuiltInSubsystemsMark), c.WantMark);
    EXPECT_EQ(plugin.GetMultiParameterCount(), c.WantMultiParameters);
    // The constructor leaves Bypass visible to the host; the feature set-up withdraws it in every
    // case of the table.
    EXPECT_FALSE(plugin.GetBypassParameter()->GetSetting(ZParameter::HostVisible));
    EXPECT_FALSE(plugin.HasOption(AP::OptionSubPluginMark));
  }
}

TEST_F(AudioPluginTest, MacroControlMarksFollowTheCount) {
  struct Case {
    int Count;
    int WantCreated;
    bool Want16;
    bool Want32;
  };
  // A negative count is treated as 0. The marks are thresholds, not exact matches: 15 sets
  // neither, 16 sets the first, and 40 is past both and sets the two together.
  const Case cases[] = {{0, 0, false, false}, {-3, 0, false, false}, {15, 15, false, false},
                        {16, 16, true, false}, {40, 40, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Count);
    TestAudioPlugin plugin;
    plugin.CreateMultiParameters(c.Count);
    // Asserted, not just expected, because the loop below indexes the list up to this count.
    ASSERT_EQ(plugin.GetMultiParameters().GetCount(), c.WantCreated);
    for (int i = 0; i < c.WantCreated; ++i) {
      EXPECT_EQ(plugin.GetMultiParameters()[i]->Index, i);
      EXPECT_EQ(plugin.GetMultiParameters()[i]->Owner, &plugin);
    }
    // Holds for 0 and -3 too: the mark records that creation has run, not that macro controls
    // exist.
    EXPECT_TRUE(plugin.HasOption(AP::OptionMultiParametersCreated));
    EXPECT_EQ(plugin.HasOption(AP::OptionMultiParameters16), c.Want16);
    EXPECT_EQ(plugin.HasOption(AP::OptionMultiParameters32), c.Want32);
  }
}

TEST_F(AudioPluginTest, InitializationCreatesTheBuiltInSubsystems) {
  ConfiguredPlugin plugin;
  plugin.Configure = [](ConfiguredPlugin& p) {
    p.SetOption(AP::OptionArpeggiator, true);
    p.SetLFOCount(2);
  };
  plugin.InitializePlugin();
  EXPECT_EQ(plugin.GetMultiParameters().GetCount(), 4);
  EXPECT_EQ(plugin.GetLFOs().GetCount(), 2);
  EXPECT_EQ(plugin.GetControllers().GetCount(), 32);
  EXPECT_EQ(plugin.GetNoteControllers().GetCount(), 32);
  EXPECT_EQ(plugin.GetControllers()[31]->Index, 31);
  // A new note binding has no target, which is stored as -1.
  EXPECT_EQ(plugin.GetNoteControllers()[0]->TargetIndex, -1);
  ASSERT_NE(plugin.GetArp(), nullptr);
  EXPECT_NE(plugin.GetParamLock(), nullptr);
  EXPECT_TRUE(plugin.HasOption(AP::OptionMIDIInput));
  EXPECT_TRUE(plugin.HasOption(AP::OptionMIDIOutput));
  EXPECT_TRUE(plugin.HasOption(AP::OptionInitialized));
  EXPECT_TRUE(plugin.IsLFOListReady());
  // A host-created plug-in keeps one input bus whatever its LFOs.
  EXPECT_EQ(plugin.GetInputBusCount(), 1);
  EXPECT_FALSE(plugin.HasSideInput());
  EXPECT_TRUE(plugin.IsUndoEnabled());
  EXPECT_EQ(plugin.AfterInitializeCalls, 1);
  // The registry holds the built-in parameters, none of them for the host,
  // the four macro controls' six parameters each (the host sees only their
  // values), and the 32 controller bindings' six and 32 note bindings' four
  // parameters, all for the host, and the arpeggiator's eleven (Bank, Tempo
  // and Hold hidden).
  // and the two modulators' (each as many, none for the host).
  int modulators[2] = {};
  for (int i = 0; i < plugin.GetAutomatonCount(); ++i) {
    const ZStringT<60> id = plugin.GetParameterID(i);
    // A search result of 0 means that the name starts at the first character, so this counts
    // parameters by prefix for each of the two modulators.
    for (int m = 0; m < 2; ++m)
      if (id.SearchT(ZStringT<60>(m == 0 ? "Modulators - Mod 1 - " : "Modulators - Mod 2 - "), 0) == 0) ++modulators[m];
  }
  EXPECT_GT(modulators[0], 0);
  EXPECT_EQ(modulators[0], modulators[1]);
  // The fixed part is 4 + 24 + 192 + 128 + 11 = 359. The modulators' share is counted above and
  // not written as a number, so a change in their parameter set leaves this check valid as long as
  // both stay equal.
  EXPECT_EQ(plugin.GetAutomatonCount(), 4 + 4 * 6 + 32 * 6 + 32 * 4 + 11 + 2 * modulators[0]);
  // The host sees 332: the four macro values, 192 controller and 128 note binding parameters, and
  // 8 of the arpeggiator's 11. The leading 4 here is the macro controls, not the built-in
  // parameters, which are hidden.
  EXPECT_EQ(plugin.GetParameterCount(), 4 + 32 * 6 + 32 * 4 + 8);
  EXPECT_GE(plugin.GetParameterIndex(*plugin.GetBypassParameter()), 0);
}

TEST_F(AudioPluginTest, SimpleModulesGetNoSubsystemsAndNoRegistry) {
  ConfiguredPlugin plugin;
  plugin.Configure = [](ConfiguredPlugin& p) {
    // This option outranks the two requests after it: neither the arpeggiator nor the two LFOs are
    // created, and the after-initialisation hook is not called. The plug-in still counts as
    // initialised.
    p.SetOption(AP::OptionNoBuiltInSubsystems, true);
    p.SetOption(AP::OptionArpeggiator, true);
    p.SetLFOCount(2);
  };
  plugin.InitializePlugin();
  EXPECT_EQ(plugin.GetMultiParameters().GetCount(), 0);
  EXPECT_EQ(plugin.GetLFOs().GetCount(), 0);
  EXPECT_EQ(plugin.GetControllers().GetCount(), 0);
  EXPECT_EQ(plugin.GetArp(), nullptr);
  EXPECT_EQ(plugin.GetParamLock(), nullptr);
  EXPECT_FALSE(plugin.HasOption(AP::OptionMIDIInput));
  EXPECT_EQ(plugin.AfterInitializeCalls, 0);
  EXPECT_EQ(plugin.GetAutomatonCount(), 0);
  EXPECT_TRUE(plugin.HasOption(AP::OptionInitialized));
  // The surround lists exist all the same.
  EXPECT_EQ(plugin.GetSurroundSettings().Channels.GetCount(), 8);
  EXPECT_EQ(plugin.GetSurroundSettings().Volumes[7], 1.0);
}

TEST_F(AudioPluginTest, LFOsAreMIDIChildrenAndLateOnesGetTheVersionTag) {
  TestAudioPlugin plugin;
  // The limit does not cap creation: all three LFOs are made. Indices 0 and 1 lie below it and
  // keep version 0, while index 2 reaches it and is tagged 90000.
  plugin.SetLFOLimit(2);
  plugin.CreateLFOs(3);
  ASSERT_EQ(plugin.GetLFOs().GetCount(), 3);
  const int wantVersions[] = {0, 0, 90000};
  for (int i = 0; i < 3; ++i) {
    AP::ZLFO& lfo = *plugin.GetLFOs()[i];
    EXPECT_EQ(lfo.Index, i);
    EXPECT_EQ(lfo.Version, wantVersions[i]);
    // The LFOs are this plug-in's first MIDI children, so LFO index and child index agree here.
    EXPECT_EQ(plugin.GetChildProcessor(i), &lfo.GetMIDIProcessor());
  }
  TestAudioPlugin none;
  // Creating zero of each still has to leave the MIDI input option and the LFO list's ready state
  // set.
  none.CreateLFOs(0);
  none.CreateControllers(0);
  EXPECT_TRUE(none.HasOption(AP::OptionMIDIInput));
  EXPECT_TRUE(none.IsLFOListReady());
}

// --- Hosted plug-ins ----------------------------------------------------------------------------

class SubPluginTest : public AudioPluginTest {
protected:
  // Parent is a member and so is fully constructed before this body runs. It is initialised here
  // so that each test can prepare a sub-plug-in straight away.
  SubPluginTest() { Parent.InitializePlugin(); }
  TestAudioPlugin Parent{"Parent"};
};

TEST_F(SubPluginTest, PrepareSubPluginBindsTheSubPluginToItsParent) {
  // Set before PrepareSubPlugin, which carries both over to the sub-plug-in; the checks below look
  // for them there.
  Parent.SetFlag(ZPlugin::FlagModularGrid, true);
  Parent.SetOption(AP::OptionSynchronizePhaseWithheld, true);
  ConfiguredPlugin sub("Sub");
  sub.Configure = [](ConfiguredPlugin& p) { p.SetLFOCount(2); };
  Parent.PrepareSubPlugin(sub, true);

  EXPECT_EQ(sub.GetParentPlugin(), &Parent);
  EXPECT_TRUE(sub.HasFlag(ZPlugin::FlagSubPlugin));
  EXPECT_TRUE(sub.HasFlag(ZPlugin::FlagModularGrid));
  EXPECT_TRUE(sub.HasOption(AP::OptionSubPluginMark));
  EXPECT_TRUE(sub.HasOption(AP::OptionSynchronizePhaseWithheld));
  EXPECT_TRUE(sub.HasOption(AP::OptionInitialized));
  EXPECT_FALSE(sub.IsUndoEnabled());
  // Same address: parent and sub-plug-in use one shared state object, not two equal ones.
  EXPECT_EQ(&sub.GetShared(), &Parent.GetShared());
  // A plug-in that has no parent starts with LeftRight.
  EXPECT_EQ(sub.Settings.ChannelMode, ZChannelMode::Surround);
  // Initialisation, then once more after it.
  EXPECT_EQ(sub.AfterInitializeCalls, 2);
  // A hosted plug-in leaves the controllers to its parent.
  EXPECT_EQ(sub.GetControllers().GetCount(), 0);
  EXPECT_EQ(sub.GetControllerCount(), 0);
  // Its LFOs follow a side input of their own.
  EXPECT_EQ(sub.GetInputBusCount(), 2);
  EXPECT_TRUE(sub.HasSideInput());
  // Its MIDI processor hangs below the parent's.
  ASSERT_EQ(Parent.GetChildProcessorCount(), 1);
  EXPECT_EQ(Parent.GetChildProcessor(0), static_cast<ZMIDIProcessorBase*>(&sub));
  EXPECT_EQ(U16(sub.GetIDUpToRootPlugin()), u"Parent - Sub");

  // Latency and block-size changes reach the parent.
  Parent.SetSampleRate(48000);
  sub.OnLatencyChange.ExecuteImmediately(ZOnNotifyParams(nullptr, AP::LatencyChangeContinuous));
  EXPECT_EQ(Parent.GetLatencyCountdown(), 12000);

  // Destroying the sub-plug-in also takes it out of the parent's list of MIDI children, so the
  // parent keeps no pointer to it.
  sub.DestroyPlugin();
  EXPECT_EQ(Parent.GetChildProcessorCount(), 0);
}

TEST_F(SubPluginTest, ParentOptionsDecideWhatTheSubPluginTakesOver) {
  // The parent's options are changed before PrepareSubPlugin, which reads them while binding the
  // sub-plug-in.
  Parent.SetOption(AP::OptionMIDIToSubPlugins, false);
  Parent.SetOption(AP::OptionSubPluginsKeepInputBuses, false);
  Parent.SetOption(AP::OptionImportSubPluginParameters, false);
  Parent.SetFlag(ZPlugin::FlagReaderWriterLocks, true);
  ConfiguredPlugin sub("Sub");
  sub.Configure = [](ConfiguredPlugin& p) { p.SetOption(AP::OptionNoBuiltInSubsystems, true); };
  // Three buses are asked for so that the cut to one can be seen: the parent's option to keep a
  // sub-plug-in's input buses is off.
  sub.SetInputBusCount(3);
  Parent.PrepareSubPlugin(sub, false);

  EXPECT_EQ(sub.GetInputBusCount(), 1);
  EXPECT_EQ(Parent.GetChildProcessorCount(), 0);
  EXPECT_TRUE(sub.HasFlag(ZPlugin::FlagReaderWriterLocks));
  // The built-in-subsystems mark comes from the parent.
  EXPECT_TRUE(sub.HasOption(AP::OptionBuiltInSubsystemsMark));
  // The parent does not import its parameters: no registry of its own.
  EXPECT_FALSE(sub.IsParameterListEnabled());

  // Without forwarding the parent hears nothing of the sub-plug-in's latency.
  sub.OnLatencyChange.ExecuteImmediately(ZOnNotifyParams(nullptr));
  // Without the continuous flag the countdown starts at 0, so there is no waiting time as in the
  // previous test. The parent's -1 shows that it has nothing pending.
  EXPECT_EQ(sub.GetLatencyCountdown(), 0);
  EXPECT_EQ(Parent.GetLatencyCountdown(), -1);
}

TEST_F(AudioPluginTest, SetBypassRunsTheChangeEventsOncePerChange) {
  TestAudioPlugin plugin;
  ZParameterBool& bypass = *plugin.GetBypassParameter();
  struct Counter : ZEventTarget {
    void OnProcessing(ZOnNotifyParams&) { ++Processing; }
    void OnGUI(ZOnNotifyParams&) { ++GUI; }
    int Processing = 0;
    int GUI = 0;
  } counter;
  bypass.OnChangeProcessing.Add(&counter, &Counter::OnProcessing);
  bypass.OnChangeGUI.Add(&counter, &Counter::OnGUI);
  // Clears whatever was pending, so that IsChangePending below can only be the work of SetBypass.
  plugin.ClearChangePending();

  plugin.SetBypass(true);
  // Sets the value it already has; this must not raise the events again, so both counters stay at
  // 1.
  plugin.SetBypass(true);
  // Lets queued user-interface work run before the GUI counter is read. The last check reads only
  // the processing counter and needs no draining.
  ZTestDrainUi();
  EXPECT_TRUE(bypass.IsOn());
  EXPECT_EQ(counter.Processing, 1);
  EXPECT_EQ(counter.GUI, 1);
  EXPECT_TRUE(plugin.IsChangePending());
  plugin.SetBypass(false);
  EXPECT_FALSE(bypass.IsOn());
  EXPECT_EQ(counter.Processing, 2);
}

// --- Editor and destruction --------------------------------------------------------------------

TEST_F(AudioPluginTest, TheEditorIsReachedOnlyWhileItIsOpen) {
  TestAudioPlugin plugin;
  // The unique_ptr hands the new window over to the plug-in, so the test must not delete it.
  plugin.SetEditorWindow(std::unique_ptr<AP::ZPluginWindow>(
      plugin.CreatePluginWindowObject(plugin.GetEditorParentControl(), "Editor")));
  ASSERT_NE(plugin.GetEditorWindow(), nullptr);
  EXPECT_EQ(plugin.GetEditorWindow()->Plugin, &plugin);
  // A window of its own under the root.
  EXPECT_EQ(plugin.GetEditorWindow()->Parent, nullptr);
  EXPECT_EQ(plugin.GetEditorWindow()->Window, plugin.GetEditorWindow());

  // A window object without the shared editor flag: closed.
  TestControl second;
  plugin.SetEditorWindow(nullptr);
  // Only the address of a stack object is handed over. DestroyPluginWindow at the end resets that
  // pointer while the control still exists.
  plugin.SetSecondEditorControl(&second);
  plugin.InvalidateEditor();
  plugin.InitializeEditorAndDetectMinimalSize();
  EXPECT_EQ(second.Invalidated, 0);
  EXPECT_EQ(second.Calls, "");

  // The shared flag, not the presence of a control, decides whether calls get through. The same
  // calls that did nothing above now reach the control, with size detection ahead of
  // initialisation.
  plugin.GetShared().Editor = true;
  plugin.InvalidateEditor();
  plugin.InitializeEditorAndDetectMinimalSize();
  plugin.InitializeEditor();
  EXPECT_EQ(second.Invalidated, 1);
  EXPECT_EQ(second.Calls, "size init init ");

  plugin.DestroyPluginWindow();
  EXPECT_EQ(plugin.GetSecondEditorControl(), nullptr);
  EXPECT_EQ(plugin.DestroyEditorContentsCalls, 1);
}

TEST_F(AudioPluginTest, DestroyPluginEmptiesListsAndTheWindow) {
  TestAudioPlugin plugin;
  plugin.InitializePlugin();
  plugin.SetEditorWindow(std::unique_ptr<AP::ZPluginWindow>(
      plugin.CreatePluginWindowObject(plugin.GetEditorParentControl(), "Editor")));
  // Makes sure that there is something to remove; otherwise the zero counts after DestroyPlugin
  // would prove nothing.
  ASSERT_GT(plugin.GetAutomatonCount(), 0);
  plugin.DestroyPlugin();
  EXPECT_EQ(plugin.DestroyVoicesCalls, 1);
  EXPECT_EQ(plugin.GetParameterList().GetCount(), 0);
  EXPECT_EQ(plugin.GetAutomatonCount(), 0);
  EXPECT_EQ(plugin.GetEditorWindow(), nullptr);
  // DestroyPlugin tears down the editor contents itself, exactly once, without a separate call to
  // DestroyPluginWindow.
  EXPECT_EQ(plugin.DestroyEditorContentsCalls, 1);
}

// --- Default operations ----------------------------------------------------------------------------

TEST_F(AudioPluginTest, APluginWithoutVoiceOperationsHasNoVoices) {
  TestAudioPlugin plugin;
  // The default takes a null argument and answers 0.
  EXPECT_EQ(plugin.AllocateVoice(nullptr), 0);
  EXPECT_EQ(plugin.GetMeterInputGain(), 1.0f);
  EXPECT_EQ(plugin.GetAnalysisTime(), -1.0);
  EXPECT_TRUE(plugin.IsFinishedReady());
  EXPECT_TRUE(plugin.UpdateLatencyCompensation());

  // Pending changes are announced before the voices are processed, once.
  plugin.SetChangePending();
  plugin.ProcessVoicesBefore(64);
  plugin.ProcessVoicesBefore(64);
  // The first call announces the change and clears the pending state, so the second one finds
  // nothing to announce.
  EXPECT_EQ(plugin.AnyChangeCalls, 1);
  EXPECT_FALSE(plugin.IsChangePending());
}

TEST_F(AudioPluginTest, CeilingOnlyWhenDeclared) {
  TestAudioPlugin plugin;
  // The value is kept even though the getter goes on returning -1.0. Declaring the option
  // afterwards reveals -0.3 with no second SetCeiling.
  plugin.SetCeiling(-0.3);
  EXPECT_EQ(plugin.GetCeiling(), -1.0);
  plugin.SetOption(AP::OptionCeilingDeclared, true);
  EXPECT_EQ(plugin.GetCeiling(), -0.3);
}

TEST_F(AudioPluginTest, PanicSetsUpReportsAndRequestsFinalValues) {
  TestAudioPlugin plugin;
  TestFacade facade;
  plugin.SetPluginInterface(&facade);
  plugin.Latency = 64;
  plugin.SetSampleRate(44100);
  // Stands for a report still waiting. Panic does not let the 500 run down: it reports the latency
  // of 64 at once and puts the countdown back to -1, so exactly one report arrives.
  plugin.SetLatencyCountdown(500);
  plugin.Panic();
  EXPECT_EQ(plugin.GetProcessingSampleRate(), 44100.0);
  ASSERT_EQ(facade.Reports.size(), 1u);
  EXPECT_EQ(facade.Reports[0], 64);
  EXPECT_EQ(plugin.GetLastReportedLatency(), 64);
  EXPECT_EQ(plugin.GetLatencyCountdown(), -1);
  // Tests one bit of the status word, so other status bits may be set as well.
  EXPECT_NE(plugin.GetStatus() & ZAudioPluginBase::StatusFinalValuesRequest, 0);
}

}  // namespace
