/*
 * Checks a plug-in parameter through its public calls: its settings, names, edited and processing
 * values, events, editors, modulation and registration with a plug-in. TestParameter supplies the
 * stored values, TestControl counts what an editor control is asked to do, and a
 * ZParameterEventLog attached to a parameter records which events ran, in what order, on which
 * thread and with which sender. Processing, Start and Edited events run inside the call that
 * causes them, while the GUI event waits in a queue until ZTestUiTick or ZTestDrainUi runs it.
 * Tests therefore read the log before the tick for immediate events and after it for GUI.
 */
#include "plugin/ZParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "plugin/ZModulationProcessor.h"
#include "core/ZLock.h"
#include "core/ZNoWaitScope.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZMessageBoxRecorder.h"
#include "support/ZParameterEventLog.h"
#include "support/ZStringTest.h"
#include "support/ZThreadTest.h"
#include "support/ZThreadWatch.h"
#include "support/ZUiTick.h"

namespace {

using Names = std::vector<std::string>;

// The smallest continuous kind: one edited and one processing ratio, the
// edited value clamped to 0..1.
class TestParameter : public ZParameterDoubleBase {
public:
  double Edited = 0;
  double Processing = 0;

  // Compares after clamping, so the result tells whether the stored value moved, not whether the
  // request differed: with Edited at 1, a ratio of 1.5 clamps to 1 and returns false.
  bool SetParameterEdited(double ratio) override {
    const double v = std::clamp(ratio, 0.0, 1.0);
    const bool changed = v != Edited;
    Edited = v;
    // Queued even when nothing changed; the repeated 0.25 edit further down expects a GUI run
    // although the call returned false.
    QueueChangeGUI();
    return changed;
  }
  // Stores first and calls the base afterwards, because the base runs the processing handlers at
  // once and they must find the new value here.
  void SetParameterProcessing(double ratio) override {
    Processing = ratio;
    ZParameter::SetParameterProcessing(ratio);
  }
  double GetParameterEdited() override { return Edited; }
  double GetParameterProcessing() override { return Processing; }
  // Copies the field directly instead of going through SetParameterProcessing, so no Processing
  // event runs and the plug-in is not marked as changed.
  void InitializeByEdited() override { Processing = Edited; }
};

// Stands in for an editor control. Actualised rises with each GUI run of a parameter it is
// registered with; Invalidated shows repaint requests.
class TestControl : public ZControl {
public:
  int Actualised = 0;
  int Invalidated = 0;
  void Actualise() override { ++Actualised; }
  void Invalidate() override { ++Invalidated; }
};

class ParameterTest : public ::testing::Test {
protected:
  // As a fixture member it is built before the test body and destroyed after it, so parameters
  // local to a test are gone before the queue scope ends.
  ZTestUiQueueScope Queue;
};

// --- Owner locks -----------------------------------------------------------------------

class OwnerLockTest : public AudioPluginFixture {};

// A writer holding its own plug-in's locks adds the owner's for another
// plug-in's parameter: none for its own parameter or no parameter; on a
// thread that must not wait they are only tried, so a busy owner refuses at
// once, and what was taken is given back.
TEST_F(OwnerLockTest, AnotherPlugInsParameterAddsItsOwnersLocks) {
  TestAudioPlugin owner("Owner"), writer("Writer");
  TestParameter parameter;
  parameter.SetPlugin(&owner);
  {
    ZOwnerLock own(&parameter, &owner);
    // IsHeld() is true although this lock had nothing to take. It means that the writer may go on,
    // not that a lock was acquired.
    EXPECT_TRUE(own.IsHeld());
    ZOwnerLock none(nullptr, &writer);
    EXPECT_TRUE(none.IsHeld());
    ZOwnerLock free(&parameter, &writer);
    EXPECT_TRUE(free.IsHeld());
  }
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    // Taken on a second thread because plain locks can be re-entered by the thread that holds
    // them; held from the test's own thread, the state lock would not look busy.
    ZLockerT<1> state(owner.GetStateLock(), true, 1);
    held = true;
    while (!done) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  {
    ZNoWaitScope noWait;
    // The count is read before the attempt and subtracted after it, so waits from earlier in the
    // test do not matter; zero shows that the refusal came without blocking.
    const ZThreadWatchCount before = ZThreadWatchRead();
    ZOwnerLock busy(&parameter, &writer);
    // An EXPECT rather than an ASSERT while the holder runs: an early return would destroy a
    // joinable std::thread, which calls std::terminate.
    EXPECT_FALSE(busy.IsHeld());
    EXPECT_EQ((ZThreadWatchRead() - before).Waits(), 0);
  }
  // Has to come before the join, since the holder spins until it sees this flag. The join then
  // guarantees that the state lock is free for the next attempt.
  done = true;
  holder.join();
  // The processing lock taken before the busy state lock was given back.
  std::thread other([&] {
    ZNoWaitScope noWait;
    // Tried from a fresh thread, because the test's own thread could re-enter a processing lock it
    // had failed to give back and the leak would stay hidden.
    ZOwnerLock again(&parameter, &writer);
    EXPECT_TRUE(again.IsHeld());
  });
  other.join();
}

// --- Settings and base operations ---------------------------------------------------

TEST_F(ParameterTest, SettingsStartAtTheirInitialValues) {
  TestParameter p;
  struct Case {
    ZParameter::Setting Setting;
    int Bit;
    bool On;
  };
  const Case cases[] = {
      {ZParameter::FineAutomation, 0, false}, {ZParameter::Stepped, 1, false},
      {ZParameter::HostExcluded, 2, false},   {ZParameter::HostListed, 3, true},
      {ZParameter::HostVisible, 4, true},     {ZParameter::Automated, 5, false},
      {ZParameter::NotifyPlugin, 6, true},    {ZParameter::Enabled, 10, true},
      {ZParameter::Stored, 15, true},         {ZParameter::InPresets, 16, true},
      {ZParameter::EditorTouch, 17, true},    {ZParameter::EditorChange, 18, true},
      {ZParameter::SendWithAll, 19, true},    {ZParameter::UseShortName, 21, false},
      {ZParameter::GenericGroupStore, 22, true},
  };
  uint32 expected = 0;
  for (const Case& c : cases) {
    // Pins the position of the bit as well as its state, so a setting that moves to another bit
    // fails here even if its initial value is right.
    EXPECT_EQ(uint32(c.Setting), 1u << c.Bit);
    EXPECT_EQ(p.GetSetting(c.Setting), c.On) << "bit " << c.Bit;
    if (c.On) expected |= 1u << c.Bit;
  }
  // Compares the whole word, which also catches a bit that is on but missing from the table. The
  // ten settings marked true add up to 0x4F8458.
  EXPECT_EQ(p.GetSettings(), expected);
  for (auto s : {ZParameterWithGUI::Visible, ZParameterWithGUI::SectionStart, ZParameterWithGUI::GenericStrip})
    EXPECT_TRUE(p.GetInterfaceSetting(s));
  EXPECT_EQ(p.GetVersion(), 0);
  EXPECT_EQ(p.GetHostIndex(), 0);
  EXPECT_EQ(p.GetPlugin(), nullptr);
  EXPECT_TRUE(p.GetIdentifier().IsEmpty());
  EXPECT_TRUE(p.GetName().IsEmpty());
  EXPECT_EQ(p.GetEditorControl(), nullptr);
}

TEST_F(ParameterTest, BaseOperationsAnswerTheirDefaults) {
  // Uses the base class itself, since TestParameter overrides the value methods whose defaults are
  // checked here.
  ZParameterDoubleBase p;
  EXPECT_EQ(p.GetParameterType(), 1);
  EXPECT_EQ(p.GetValue(), nullptr);
  EXPECT_EQ(p.GetParameterEdited(), 0);
  EXPECT_EQ(p.GetParameterProcessing(), 0);
  EXPECT_EQ(p.GetParameterDefaultValue(), 0.5);
  EXPECT_EQ(p.GetParameterValueCount(), 0);
  EXPECT_FALSE(p.SetGain(2));
  EXPECT_EQ(p.GetModulationProcessor(), nullptr);
  EXPECT_EQ(p.GetMultiParameter(), nullptr);
  EXPECT_FALSE(p.HasParameterIDForHost());
  EXPECT_TRUE(p.GetParameterIDForHost(true).IsEmpty());
  EXPECT_TRUE(p.GetParameterValueText().IsEmpty());
  EXPECT_TRUE(p.GetParameterUnitsName().IsEmpty());
  EXPECT_EQ(p.GetValueVisualised(), 1.7e308);
  ZControl* created = nullptr;
  TestControl parent;
  EXPECT_FALSE(p.CreateParameterEditorNoLabel(parent, created, nullptr));
  EXPECT_EQ(p.CreateModulationButton(parent), nullptr);

  // Start values other than zero prove that the call writes both outputs even though it returns
  // false.
  double first = 5, second = 7;
  EXPECT_FALSE(p.ProcessGainParameter(0, first, second, 1));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);

  // The base edit reports a change and queues the user interface.
  EXPECT_TRUE(p.SetParameterEdited(0.3));
  EXPECT_EQ(p.OnChangeGUI.GetPendingCount(), 0);  // no handlers: nothing queued
}

TEST_F(ParameterTest, ValueTextsParseTheLeadingNumberWithEitherDecimalMark) {
  ZParameterWithGUI p;
  struct Case {
    const char16_t* Text;
    double Value;
  };
  // Parsing stops at the first character that does not belong to the number, so "1,5 dB" gives
  // 1.5. Text without a number and empty text both give 0, which a caller cannot tell from a typed
  // zero.
  const Case cases[] = {{u"0.25", 0.25}, {u"1,5 dB", 1.5}, {u"-3", -3}, {u"abc", 0}, {u"", 0}};
  for (const Case& c : cases) EXPECT_EQ(p.ParseParameterValueText(Z16(c.Text)), c.Value);
}

// --- Names and set-up -------------------------------------------------------------------

TEST_F(ParameterTest, InitializeSetsNamesIdentifierHelpAndOwner) {
  struct Case {
    const char* Name;
    const char* Id;
    const char16_t* WantName;
    const char16_t* WantId;
    bool WantStored;
  };
  // An empty name skips the identifier too: the last case passes "gain" and still ends with an
  // empty identifier, while help and owner are set. "~" leaves the identifier empty and turns
  // Stored off.
  const Case cases[] = {
      {"Gain", "gain", u"Gain", u"gain", true},
      {"Gain", "", u"Gain", u"Gain", true},  // the name serves as identifier
      {"Gain", "~", u"Gain", u"", false},    // named, never stored
      {"", "gain", u"", u"", true},          // nothing but help and owner
  };
  for (const Case& c : cases) {
    // A new plug-in for each case keeps its parameter list at one entry. It is declared before the
    // parameter, so it still exists when the parameter is destroyed.
    ZAudioPlugin plugin;
    TestParameter p;
    p.Initialize(&plugin, ZStringT<4>(c.Name), ZStringT<4>(c.Id), ZStringT<60>("Help"));
    SCOPED_TRACE(c.Name + std::string("/") + c.Id);
    EXPECT_EQ(U16(p.GetName()), c.WantName);
    EXPECT_EQ(U16(p.GetIdentifier()), c.WantId);
    EXPECT_EQ(p.GetSetting(ZParameter::Stored), c.WantStored);
    EXPECT_EQ(U16(p.GetHelpMessage()), u"Help");
    EXPECT_EQ(p.GetPlugin(), &plugin);
    ASSERT_EQ(plugin.GetParameterList().GetCount(), 1);
    EXPECT_EQ(plugin.GetParameterList()[0], &p);
  }
}

TEST_F(ParameterTest, InitializeWithoutPluginJoinsNoList) {
  TestParameter p;
  p.Initialize(nullptr, "Mix", "mix", "");
  EXPECT_EQ(p.GetPlugin(), nullptr);
  EXPECT_EQ(U16(p.GetIdentifier()), u"mix");
}

TEST_F(ParameterTest, InitializeOrderIsTheListOrder) {
  ZAudioPlugin plugin;
  TestParameter a, b, c;
  // Initialised in another order than declared, so that the list can match only if it follows the
  // calls and not the order of construction.
  b.Initialize(&plugin, "B", "", "");
  a.Initialize(&plugin, "A", "", "");
  c.Initialize(&plugin, "C", "", "");
  const auto& list = plugin.GetParameterList();
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0], &b);
  EXPECT_EQ(list[1], &a);
  EXPECT_EQ(list[2], &c);
}

TEST_F(ParameterTest, AppendSectionNameJoinsWithOneSeparator) {
  struct Case {
    const char* Section;
    const char16_t* Want;
  };
  // The separator is the three characters " - ", and just a section ending in all three is left as
  // it is. "Delay -" lacks the last space, so it gets a full separator of its own and becomes
  // "Delay - - Gain". An empty section adds nothing.
  const Case cases[] = {
      {"", u"Gain"},
      {"Delay", u"Delay - Gain"},
      {"Delay - ", u"Delay - Gain"},  // already ends in the separator
      {"Delay -", u"Delay - - Gain"},
      {"-", u"- - Gain"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U16(ZParameter::AppendSectionName(ZStringT<60>(c.Section), ZStringT<60>("Gain"))), c.Want)
        << c.Section;
}

TEST_F(ParameterTest, InsertSectionNameTwiceKeepsTheFirstNameAsShortName) {
  TestParameter p;
  p.Initialize(nullptr, "Gain", "", "");
  // Sections go in front, so the innermost is inserted first: "Gain" becomes "Band 1 - Gain", then
  // "Module - Band 1 - Gain". The short name is taken at the first insertion and the second leaves
  // it alone.
  p.InsertSectionName("Band 1");
  p.InsertSectionName("Module");
  EXPECT_EQ(U16(p.GetName()), u"Module - Band 1 - Gain");
  EXPECT_EQ(U16(p.GetShortName()), u"Gain");
  EXPECT_EQ(U16(p.GetIdentifier()), u"Gain");  // the identifier keeps no section
}

TEST_F(ParameterTest, ShortFormNeedsUseShortName) {
  TestParameter p;
  p.Initialize(nullptr, "Gain", "", "");
  p.InsertSectionName("Band");
  EXPECT_EQ(U16(p.GetParameterName(false)), u"Band - Gain");
  // A short name exists by now, but UseShortName starts off, so asking for the short form still
  // gives the full name.
  EXPECT_EQ(U16(p.GetParameterName(true)), u"Band - Gain");
  p.SetSetting(ZParameter::UseShortName, true);
  EXPECT_EQ(U16(p.GetParameterName(true)), u"Gain");
  EXPECT_EQ(U16(p.GetParameterName(false)), u"Band - Gain");
}

// --- Edited and processing values ------------------------------------------------------

TEST_F(ParameterTest, EditedAndProcessingValuesMoveSeparately) {
  ZAudioPlugin plugin;
  TestParameter p;
  p.Initialize(&plugin, "Gain", "", "");
  ZParameterEventLog log;
  log.Attach(p);

  // Each step: the call, then the values and the events that ran at once.
  struct Step {
    const char* What;
    double Arg;
    bool WantChanged;
    double WantEdited;
    double WantProcessing;
    Names WantImmediate;
  };
  // The steps build on one another, since the parameter is not reset between them. After the edit
  // of 1.5 the edited value is 1; "process" moves just the processing value to 0.75; "init" then
  // copies the 1 across, and the last edit clamps -1 to 0 while processing stays at 1.
  const Step steps[] = {
      {"edit", 0.25, true, 0.25, 0, {}},
      {"edit", 0.25, false, 0.25, 0, {}},
      {"edit", 1.5, true, 1, 0, {}},  // clamped by the kind
      {"process", 0.75, false, 1, 0.75, {"Processing"}},
      {"init", 0, false, 1, 1, {}},
      {"edit", -1, true, 0, 1, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.What) + " " + std::to_string(s.Arg));
    log.Reset();
    // The pending mark stays set until cleared, so without this the steps after "process" would
    // seem to mark the plug-in as well.
    plugin.ClearChangePending();
    bool changed = false;
    // Converted to std::string because comparing two char pointers would compare addresses, not
    // text.
    if (s.What == std::string("edit"))
      changed = p.SetParameterEdited(s.Arg);
    else if (s.What == std::string("process"))
      p.SetParameterProcessing(s.Arg);
    else
      p.InitializeByEdited();
    EXPECT_EQ(changed, s.WantChanged);
    EXPECT_EQ(p.GetParameterEdited(), s.WantEdited);
    EXPECT_EQ(p.GetParameterProcessing(), s.WantProcessing);
    // Read before the queue is drained, so a GUI event that wrongly ran inside the call would
    // appear here as an extra name.
    EXPECT_EQ(log.Names(), s.WantImmediate);
    EXPECT_EQ(plugin.IsChangePending(), s.What == std::string("process"));
    // Every edit request queues the user interface; the tick shows it once.
    ZTestDrainUi();
    EXPECT_EQ(log.Count("GUI"), s.What == std::string("edit") ? 1 : 0);
  }
}

TEST_F(ParameterTest, ProcessingChangeMarksThePluginOnlyWithNotifyPlugin) {
  struct Case {
    bool HasPlugin;
    bool Notify;
    bool WantPending;
  };
  // In the third case the plug-in exists but the parameter has no owner, which also shows that a
  // processing change with NotifyPlugin on copes with a null plug-in.
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    ZAudioPlugin plugin;
    TestParameter p;
    p.Initialize(c.HasPlugin ? &plugin : nullptr, "Gain", "", "");
    p.SetSetting(ZParameter::NotifyPlugin, c.Notify);
    ZParameterEventLog log;
    log.Attach(p);
    p.SetParameterProcessing(0.5);
    EXPECT_EQ(plugin.IsChangePending(), c.WantPending);
    EXPECT_EQ(log.Names(), Names{"Processing"});  // runs either way
  }
}

TEST_F(ParameterTest, ProcessingEventRunsOnTheCallingThread) {
  // Two threads use events in this test, so the event lock has to be in use; the scope provides
  // for that as long as it lives.
  ZTestGlobalsScope globals;
  TestParameter p;
  ZParameterEventLog log;
  log.Attach(p);
  std::thread::id audio;
  std::thread worker([&] {
    audio = std::this_thread::get_id();
    p.SetParameterProcessing(0.5);
    // From the worker this merely queues. The handler runs later in ZTestUiTick, so its entry
    // carries the id of the thread that ticks.
    p.QueueChangeGUI();
  });
  worker.join();
  ZTestUiTick();
  const auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Event, "Processing");
  EXPECT_EQ(entries[0].Thread, audio);
  EXPECT_EQ(entries[0].Sender, &p);
  EXPECT_EQ(entries[1].Event, "GUI");
  EXPECT_EQ(entries[1].Thread, std::this_thread::get_id());  // the tick's thread
}

// --- The once-per-tick user-interface event ------------------------------------------

TEST_F(ParameterTest, BurstOfEditsRunsTheInterfaceHandlersOncePerTick) {
  TestParameter p;
  ZParameterEventLog first, second;
  first.Attach(p);
  second.Attach(p);
  p.SetParameterEdited(0.1);
  p.SetParameterEdited(0.2);
  p.QueueChangeGUI();
  EXPECT_EQ(first.Count("GUI"), 0);  // nothing before the tick
  // Two edits and one direct request, with two logs attached, make a single entry: the queue holds
  // the event once, not once per request or per handler.
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), 1);
  ZTestUiTick();
  EXPECT_EQ(first.Count("GUI"), 1);
  EXPECT_EQ(second.Count("GUI"), 1);
  EXPECT_EQ(first.Entries()[0].Sender, &p);
  // The next request after the tick queues again.
  p.SetParameterEdited(0.3);
  ZTestUiTick();
  EXPECT_EQ(first.Count("GUI"), 2);
}

TEST_F(ParameterTest, RequestsFromManyThreadsMergeIntoOneRun) {
  ZTestGlobalsScope globals;
  TestParameter p;
  ZParameterEventLog log;
  log.Attach(p);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Four threads make 800 requests in all. The tick comes after the joins, so none of them can
      // arrive after the run and cause a second one.
      for (int i = 0; i < 200; ++i) p.QueueChangeGUI();
    });
  for (std::thread& t : threads) t.join();
  ZTestUiTick();
  EXPECT_EQ(log.Count("GUI"), 1);
}

TEST_F(ParameterTest, EachParameterGetsItsOwnRun) {
  TestParameter a, b;
  ZParameterEventLog log;
  log.Attach(a);
  log.Attach(b);
  a.SetParameterEdited(0.5);
  b.SetParameterEdited(0.5);
  // The second request for a merges with the one already waiting and keeps its place, so a still
  // runs before b.
  a.SetParameterEdited(0.6);
  ZTestUiTick();
  const auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Sender, &a);
  EXPECT_EQ(entries[1].Sender, &b);
}

TEST_F(ParameterTest, FailingInterfaceHandlerDoesNotStopTheOthers) {
  struct Thrower : ZEventTarget {
    bool Foreign = false;
    void OnGUI(ZOnNotifyParams&) {
      if (Foreign) throw 42;
      throw ZException("", "Failed.");
    }
  };
  ZFatalExceptionRecorder fatal;
  // Covers both kinds of failure: the program's own ZException and a thrown int that no handler of
  // ZException would catch.
  for (bool foreign : {false, true}) {
    fatal.Clear();
    TestParameter p;
    Thrower thrower;
    thrower.Foreign = foreign;
    p.OnChangeGUI.Add(&thrower, &Thrower::OnGUI);
    ZParameterEventLog log;
    log.Attach(p);
    p.SetParameterEdited(1);
    ZTestUiTick();
    EXPECT_EQ(log.Count("GUI"), 1);
    // Dispatch goes on after either throw, but the reports differ: the ZException leaves the fatal
    // recorder empty, while the int is recorded as a system exception.
    EXPECT_EQ(fatal.GetTexts(),
              foreign ? std::vector<std::string>{"SYSTEM EXCEPTION! ZEvent::ExecutePendingEvent"}
                      : std::vector<std::string>{});
  }
}

TEST_F(ParameterTest, DestroyedParameterLeavesNoQueuedRun) {
  // Declared outside the block so that it outlives the parameter and can still be asked what it
  // received and whether it is registered anywhere.
  ZParameterEventLog log;
  {
    TestParameter p;
    log.Attach(p);
    p.SetParameterEdited(0.5);
    EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), 1);
  }
  // The destructor has to take the waiting run out of the queue; otherwise the next tick would
  // call into a destroyed event.
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), 0);
  ZTestUiTick();
  EXPECT_EQ(log.Count("GUI"), 0);
  EXPECT_EQ(log.GetRegisteredEventCount(), 0);
}

// --- Passing an edit on ------------------------------------------------------------------

TEST_F(ParameterTest, NotifyChangedRoutesByAutomationAndStepping) {
  struct Case {
    bool Automated;
    bool Stepped;
    bool Edited;
    bool ProcessingDone;
    bool UserInterface;
    Names WantImmediate;
    bool WantProcessingSet;
  };
  // The processing value is left alone when Automated is on, Stepped is off and ProcessingDone is
  // false; the other mixes here set it at once. The Edited event follows the Edited argument on
  // both roads, and comes after Start or Processing.
  const Case cases[] = {
      // The automation road: the processing value waits for the record.
      {true, false, true, false, true, {"Start", "Edited"}, false},
      {true, false, false, false, false, {"Start"}, false},
      // Stepped, not attached, or already processed: straight through.
      {true, true, true, false, true, {"Processing", "Edited"}, true},
      {false, false, true, false, true, {"Processing", "Edited"}, true},
      {false, true, false, false, true, {"Processing"}, true},
      {true, false, true, true, false, {"Processing", "Edited"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "automated " << c.Automated << " stepped " << c.Stepped << " edited "
                                      << c.Edited << " done " << c.ProcessingDone << " ui " << c.UserInterface);
    ZAudioPlugin plugin;
    TestParameter p;
    p.Initialize(&plugin, "Gain", "", "");
    p.SetSetting(ZParameter::Automated, c.Automated);
    p.SetSetting(ZParameter::Stepped, c.Stepped);
    ZParameterEventLog log;
    log.Attach(p);
    // The fields are written directly so that nothing is queued or logged before the call under
    // test. The two values differ on purpose: afterwards 0.8 in processing means straight through,
    // and 0.1 means left for automation.
    p.Edited = 0.8;
    p.Processing = 0.1;
    p.NotifyChanged(c.Edited, c.ProcessingDone, c.UserInterface);
    EXPECT_EQ(log.Names(), c.WantImmediate);
    EXPECT_EQ(p.GetParameterProcessing(), c.WantProcessingSet ? 0.8 : 0.1);
    EXPECT_EQ(plugin.IsChangePending(), c.WantProcessingSet);
    for (const auto& e : log.Entries()) EXPECT_EQ(e.Sender, &p);
    ZTestUiTick();
    EXPECT_EQ(log.Count("GUI"), c.UserInterface ? 1 : 0);
  }
}

// --- Editors ---------------------------------------------------------------------------

TEST_F(ParameterTest, RegisteredEditorChangeReachesAutomationAndComesBackOnTheTick) {
  ZAudioPlugin plugin;
  TestParameter p;
  p.Initialize(&plugin, "Gain", "", "");
  // Stepped stays off as it starts, so with this setting a change from the control takes the
  // automation road and leaves the processing value at 0.
  p.SetSetting(ZParameter::Automated, true);
  TestControl control;
  p.RegisterEditor(control);
  EXPECT_EQ(control.Tags.Get(ZControl::ParameterTag), &p);
  ZParameterEventLog log;
  log.Attach(p);

  // The control's edit: the value, then its queued change event.
  p.SetParameterEdited(0.4);
  control.ExecuteOnChange();
  ZTestUiTick();
  // The change handler ran on this tick; the interface run it queued was
  // merged with the one the edit had queued, which ran first.
  EXPECT_EQ(log.Names(), (Names{"GUI", "Start", "Edited"}));
  EXPECT_EQ(control.Actualised, 1);
  EXPECT_EQ(p.GetParameterProcessing(), 0);  // left to the automation road
  // The change handler asked for a GUI run after the first one had already happened on that tick,
  // so the request is served here, with one more GUI entry and one more Actualise.
  ZTestUiTick();
  EXPECT_EQ(log.Names(), (Names{"GUI", "Start", "Edited", "GUI"}));
  EXPECT_EQ(control.Actualised, 2);
}

TEST_F(ParameterTest, EditorSettingsChooseWhichControlEventsAreForwarded) {
  for (bool change : {false, true})
    for (bool touch : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "change " << change << " touch " << touch);
      TestParameter p;
      p.SetSetting(ZParameter::EditorChange, change);
      p.SetSetting(ZParameter::EditorTouch, touch);
      TestControl control;
      p.RegisterEditor(control);
      // Each setting controls the handler on one control event, independently of the other. They
      // are set before RegisterEditor because that call does the attaching.
      EXPECT_EQ(control.OnChange.GetHandlerCount(), change ? 1 : 0);
      EXPECT_EQ(control.OnSystemEvent.GetHandlerCount(), touch ? 1 : 0);
      EXPECT_EQ(p.OnChangeGUI.GetHandlerCount(), 1);  // always re-read
    }
}

TEST_F(ParameterTest, TouchForwardsTheSystemEventWithTheParameterAsSender) {
  TestParameter p;
  TestControl control;
  p.RegisterEditor(control);
  struct Consumer : ZEventTarget {
    // Changes the event through the pointer, so the effect can be seen by whoever raised it.
    void OnTouch(ZOnSystemEventParams& params) { params.Event->type = ZSystemEventParams::Consumed; }
  } consumer;
  ZParameterEventLog log;
  log.Attach(p);
  p.OnTouch.Add(&consumer, &Consumer::OnTouch);

  ZSystemEventParams event;
  event.control = &control;
  event.type = ZSystemEventParams::LeftButtonDown;
  event.flags = ZSystemEventParams::ModifierShift;
  // Run directly, without the queue, so the log can be read without a tick.
  control.OnSystemEvent.ExecuteImmediately(ZOnSystemEventParams(&control, &event));
  const auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Event, "Touch");
  EXPECT_EQ(entries[0].Sender, &p);
  // The same pointer arrives, not a copy, though the sender is now the parameter instead of the
  // control. That is why the consumer's mark shows in the local event below.
  EXPECT_EQ(entries[0].SystemEvent, &event);
  EXPECT_EQ(event.type, ZSystemEventParams::Consumed);
}

TEST_F(ParameterTest, DestroyedEditorLeavesNoHandlers) {
  TestParameter p;
  {
    TestControl control;
    p.RegisterEditor(control);
    p.SetEditorControl(&control);
    // Clears the editor pointer while the control still exists. Handlers are counted after the
    // block, so that check covers this call and the control's destruction together.
    p.RemoveEditorReferences();
    EXPECT_EQ(p.GetEditorControl(), nullptr);
  }
  EXPECT_EQ(p.OnChangeGUI.GetHandlerCount(), 0);
  p.SetParameterEdited(0.5);
  ZTestUiTick();
  // Looks at the other direction: the parameter had been a target of the control's events, and
  // those registrations must be gone as well.
  EXPECT_EQ(p.GetRegisteredEventCount(), 0);
}

TEST_F(ParameterTest, UpdateEditorStateShowsTheEnabledSetting) {
  TestParameter p;
  p.UpdateEditorState();  // no control: nothing
  TestControl control;
  p.SetEditorControl(&control);
  p.SetSetting(ZParameter::Enabled, false);
  p.SetupGUI();
  EXPECT_FALSE(control.IsEnabled());
  EXPECT_TRUE(control.IsVisible());
  // Disabling repaints; showing a control already visible changes nothing.
  EXPECT_EQ(control.Invalidated, 1);
  p.SetSetting(ZParameter::Enabled, true);
  p.UpdateEditorState();
  EXPECT_TRUE(control.IsEnabled());
}

// --- Modulation and registration ------------------------------------------------------

TEST_F(ParameterTest, EnableModulationKeepsTheFirstProcessor) {
  ZAudioPlugin plugin;
  ZModulationManager manager, other;
  TestParameter p;
  p.Initialize(&plugin, "Gain", "", "");
  p.EnableModulation(manager);
  ZModulationProcessor* first = p.GetModulationProcessor();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetManager(), &manager);
  EXPECT_EQ(first->GetParameter(), &p);
  EXPECT_EQ(first->GetPlugin(), &plugin);
  // A second call with another manager is ignored: the processor stays the same object, and it was
  // tied to the first manager.
  p.EnableModulation(other);
  EXPECT_EQ(p.GetModulationProcessor(), first);
}

TEST_F(ParameterTest, AddParametersToPluginRegistersUnderTheSection) {
  ZAudioPlugin plugin;
  ZModulationManager manager;
  TestParameter a, b;
  a.EnableModulation(manager);  // no owner: a processor without plug-in
  EXPECT_EQ(a.GetModulationProcessor()->GetPlugin(), nullptr);
  // The processor was made before the parameter had an owner, yet its parameters are registered
  // together with the parameter's own.
  a.AddParametersToPlugin(plugin, "Delay");
  b.AddParametersToPlugin(plugin, "");
  // a, its processor's eighteen parameters, b.
  ASSERT_EQ(plugin.GetAutomatonCount(), 20);
  // The order follows the calls: a at 0, its processor's parameters at 1 to 18 and b at 19, which
  // makes 20. Index 20 is one past the end and gives null.
  EXPECT_EQ(plugin.GetAutomaton(0)->Parameter, &a);
  EXPECT_EQ(U16(plugin.GetParameterID(0)), u"Delay");  // unnamed: the section alone
  EXPECT_EQ(plugin.GetAutomaton(19)->Parameter, &b);
  EXPECT_EQ(plugin.GetAutomaton(20), nullptr);
}

}  // namespace

TEST(ZParameterDoubleBase, BlockStateStartsClearedWithNothingVisualised) {
  ZParameterDoubleBase p;
  // One sum checks four fields; it proves that all are zero as long as none of them is negative.
  EXPECT_EQ(p.Ramp + p.VoiceModulation + p.ConstantModulation + p.ConstantBlock, 0);
  EXPECT_EQ(p.BlockStart, 0.0);
  EXPECT_EQ(p.BlockEnd, 0.0);
  EXPECT_EQ(p.Visualised, 1.7e308);
  EXPECT_EQ(p.GetModulationProcessor(), nullptr);
}
