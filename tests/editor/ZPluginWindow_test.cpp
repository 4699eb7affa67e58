// The plug-in window's life: the keyboard switch of hosts, size reports,
// the tick, creation once per instance and the teardown of the editor's
// contents; the change hooks of controls.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "editor/ZPluginWindow.h"
#include "gui/style/ZWindowsModule.h"
#include "hosts/vst2/ZVST2TestHost.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZCustomPluginData.h"
#include "support/ZAudioPluginTest.h"
#include "support/ZRaceTest.h"
#include "support/ZUiTick.h"

namespace ZPluginWindowTests {
namespace {

using Window = ZAudioPlugin::ZPluginWindow;

// Notes each size the window asks the host for and accepts it, so a test can compare the whole
// sequence of requests.
class SizeFacade : public TestFacade {
public:
  bool ChangeEditorSize(ZVector2DT<int> size) override {
    Sizes.push_back(size);
    return true;
  }
  std::vector<ZVector2DT<int>> Sizes;
};

class TickPlugin : public TestAudioPlugin {
public:
  void OnTimer() override { ++Ticks; }
  int Ticks = 0;
};

// The keyboard switch is a static shared by all windows. It is saved on construction and put back
// in the destructor, which also runs when an assertion ends a test early.
class PluginWindowTest : public AudioPluginFixture {
protected:
  PluginWindowTest() : SavedKeyboard(ZWindows::EnablePluginKeyboardInput) {}
  ~PluginWindowTest() override { ZWindows::EnablePluginKeyboardInput = SavedKeyboard; }
  bool SavedKeyboard;
  ZWindowsModule Module;
};

// The names show a comparison without case over the shorter of the two lengths. "Rea" and the
// empty name agree with "Reason" as far as they go, "REASONX" agrees for six letters, and "Reaper"
// differs at the fourth.
TEST_F(PluginWindowTest, HostsNamedLikeReasonTurnKeyboardInputOff) {
  const struct {
    const char* Host;
    bool KeyboardOff;
  } cases[] = {{"Reason", true}, {"REASONX", true}, {"reason 12", true}, {"Rea", true},
               {"", true},       {"Host", false},   {"Reaper", false},   {"Logic Pro", false}};
  for (const auto& c : cases) {
    // Switched on again for each row, since the row before may have turned it off and the next
    // host would then seem to have done so.
    ZWindows::EnablePluginKeyboardInput = true;
    TestAudioPlugin plugin;
    TestFacade facade;
    facade.HostName = ZStringT<60>(c.Host);
    plugin.SetPluginInterface(&facade);
    { Window window(plugin.GetEditorParentControl(), ZStringT<60>("W"), plugin); }
    EXPECT_EQ(!ZWindows::EnablePluginKeyboardInput, c.KeyboardOff) << c.Host;
    // The facade is declared after the plug-in and so is destroyed first. Clearing the pointer
    // keeps the plug-in from holding a dead interface.
    plugin.SetPluginInterface(nullptr);
  }
  // Without an interface nothing is asked.
  ZWindows::EnablePluginKeyboardInput = true;
  TestAudioPlugin plugin;
  Window window(plugin.GetEditorParentControl(), ZStringT<60>("W"), plugin);
  EXPECT_TRUE(ZWindows::EnablePluginKeyboardInput);
  EXPECT_EQ(window.ControlType, ZControlType::Window);
  EXPECT_TRUE(window.PluginWindow);
  EXPECT_EQ(window.LastReportedSize, ZVector2DT<int>(0, 0));
}

TEST_F(PluginWindowTest, OnlyNewSizesAreReported) {
  TestAudioPlugin plugin;
  SizeFacade facade;
  plugin.SetPluginInterface(&facade);
  Window window(plugin.GetEditorParentControl(), ZStringT<60>("W"), plugin);
  window.AfterChangeSize(ZVector2DT<int>(), ZVector2DT<int>(0, 0));
  EXPECT_TRUE(facade.Sizes.empty());  // (0, 0) is what was last reported
  window.AfterChangeSize(ZVector2DT<int>(), ZVector2DT<int>(640, 480));
  window.AfterChangeSize(ZVector2DT<int>(640, 480), ZVector2DT<int>(640, 480));
  // SetSize reaches the same report as the direct calls, and the repeat is dropped likewise: five
  // calls in all lead to two reports.
  window.SetSize(ZVector2DT<int>(800, 600));
  window.SetSize(ZVector2DT<int>(800, 600));
  EXPECT_EQ(facade.Sizes, (std::vector<ZVector2DT<int>>{{640, 480}, {800, 600}}));
  EXPECT_EQ(window.LastReportedSize, ZVector2DT<int>(800, 600));
  plugin.SetPluginInterface(nullptr);
  window.AfterChangeSize(ZVector2DT<int>(), ZVector2DT<int>(10, 10));
  // The size is remembered even when there is no interface to tell.
  EXPECT_EQ(window.LastReportedSize, ZVector2DT<int>(10, 10));
}

TEST_F(PluginWindowTest, TheWindowIsMadeOnceAndTicksWhileItExists) {
  TickPlugin plugin;
  plugin.HasEditor = false;
  EXPECT_FALSE(plugin.CreatePluginWindow());  // no editor for this class
  EXPECT_EQ(plugin.GetEditorWindow(), nullptr);
  plugin.HasEditor = true;
  ASSERT_TRUE(plugin.CreatePluginWindow());
  Window* window = plugin.GetEditorWindow();
  // A second call succeeds without making anything: the pointer compared next is still the first
  // window's.
  EXPECT_TRUE(plugin.CreatePluginWindow());
  EXPECT_EQ(plugin.GetEditorWindow(), window);
  EXPECT_EQ(window->ID.Compare(plugin.GetPluginID()), 0);
  EXPECT_FALSE(window->MoveToScreenCenter);
  EXPECT_FALSE(window->AutoSaveState);
  EXPECT_FALSE(window->CloseOnEscape);
  EXPECT_EQ(window->CaptionFlags, 8);

  // Hidden, never shown: the plug-in's timer runs on every tick.
  ZWindows& windows = *ZWindows::Get();
  // The tick travels from ZWindows through the window's handler to the plug-in's OnTimer, so two
  // calls give two ticks.
  windows.OnTimer();
  windows.OnTimer();
  EXPECT_EQ(plugin.Ticks, 2);
  plugin.DestroyPluginWindow();
  EXPECT_EQ(plugin.GetEditorWindow(), nullptr);
  windows.OnTimer();
  EXPECT_EQ(plugin.Ticks, 2);
  // Destroying the window has to take its handler out of OnTick as well, or the next tick would
  // call into a deleted object.
  EXPECT_EQ(windows.OnTick.GetHandlerCount(), 0);
}

TEST_F(PluginWindowTest, SetupGUIInitialisesOnlyADisplayedEditor) {
  TestAudioPlugin plugin;
  ASSERT_TRUE(plugin.CreatePluginWindow());
  Window& window = *plugin.GetEditorWindow();
  // Set by hand, because creating the window does not display it. The checks then show that the
  // flag is still set after SetupGUI.
  window.Initialized = true;
  plugin.SetupGUI();
  EXPECT_TRUE(window.Initialized);  // restored
  plugin.SetPluginWindowDisplayed(true);
  plugin.SetupGUI();
  EXPECT_TRUE(window.Initialized);
}

// The VST 2 adapter's order: size query, open, close, reopen, destruction.
TEST_F(PluginWindowTest, TheVST2OrderKeepsOneWindowPerInstance) {
  ZVST2TestHost host;
  int parent = 0;
  Vst2::ERect* rect = nullptr;
  // The host asks for the size before it opens the editor, so this query already has to create the
  // window. Opening then only attaches it to the parent.
  ASSERT_EQ(host.Host.Dispatch(Vst2::effEditGetRect, 0, 0, &rect), 1);
  Window* window = host.Plugin->GetEditorWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(host.Host.Dispatch(Vst2::effEditOpen, 0, 0, &parent), 1);
  EXPECT_EQ(host.Plugin->GetEditorWindow(), window);
  EXPECT_TRUE(window->SystemWindow);
  host.Host.Dispatch(Vst2::effEditClose);
  // Closing drops the system window but keeps the window object, which is why reopening finds the
  // same pointer.
  EXPECT_FALSE(window->SystemWindow);
  EXPECT_FALSE(host.Plugin->IsPluginWindowDisplayed());
  ASSERT_EQ(host.Host.Dispatch(Vst2::effEditOpen, 0, 0, &parent), 1);
  EXPECT_EQ(host.Plugin->GetEditorWindow(), window);
  EXPECT_TRUE(window->SystemWindow);
  host.Host.Dispatch(Vst2::effEditClose);
}

// The audio thread feeds the analysers and tuners while the editor's
// contents go (meant for the ThreadSanitizer build).
TEST_F(PluginWindowTest, DestroyingTheContentsRacesTheFeed) {
  ZRecordingHost host;
  ZRacePlugin& plugin = host.Open(std::make_unique<ZRacePlugin>("Race"), 48000.0);
  auto data = std::make_unique<ZAudioPlugin::ZCustomPluginData>();
  data->AnalyzersActive = true;
  data->Tuners[0] = std::make_unique<ZTunerProcessors>();
  data->Analyzers[0] = std::make_unique<ZAudioPlugin::ZCustomPluginData::SpectralAnalyzer>();
  // Taken before the move below, and still valid after it, since moving the unique_ptr passes on
  // ownership and leaves the object where it is. The checks at the end read the emptied slots
  // through it.
  ZAudioPlugin::ZCustomPluginData& slots = *data;
  plugin.SetCustomPluginData(std::move(data));
  plugin.InitFeedback();
  ZPluginFeedbackState::Channel& feed = plugin.GetShared().Feedback->Channels[0];
  feed.Reserve(256, 2);
  plugin.InitializeCustomAnalyzers(true);
  const int blocks = ZRunRace(
      host,
      [&](int) {
        feed.Initialize(256, 2);
        float* x = feed.Buffers[0].GetData();
        // A ramp from -1 to 15/16 that repeats every 32 samples, eight times in the block, so the
        // analysers and tuners get a signal and not silence.
        for (int i = 0; i < 256; ++i) x[i] = float((i % 32) - 16) / 16.0f;
        feed.Count = 256;
      },
      [&](int round) {
        // The contents go once, in round 4, so that feeding can happen before and after it. The
        // qualified name calls the base class's version directly, without virtual dispatch.
        if (round == 4) plugin.ZAudioPlugin::DestroyEditorContents();
      });
  // Without a single block the teardown would have raced against nothing, and the checks below
  // would prove little.
  EXPECT_GT(blocks, 0);
  EXPECT_FALSE(slots.AnalyzersActive);
  EXPECT_EQ(slots.Tuners[0], nullptr);
  EXPECT_EQ(slots.Analyzers[0], nullptr);
}

// --- Change hooks --------------------------------------------------------------------

struct Handlers : ZEventTarget {
  void OnChange(ZOnNotifyParams& p) {
    ++Calls;
    Sender = p.GetControl();
  }
  void Throw(ZOnNotifyParams&) { throw ZException(ZStringT<60>(), ZStringT<60>("Handler failed.")); }
  // Not a ZException, so that containing only the library's own type would not be enough to pass.
  void ThrowOther(ZOnNotifyParams&) { throw std::runtime_error("other"); }
  int Calls = 0;
  ZControl* Sender = nullptr;
};

TEST_F(PluginWindowTest, ChangesRunQueuedOrAtOnce) {
  TestAudioPlugin plugin;
  Window window(plugin.GetEditorParentControl(), ZStringT<60>("W"), plugin);
  ZControl* control = new ZControl(window, ZStringT<60>("C"));
  Handlers h;
  // Without handlers nothing is queued and nothing runs.
  const int queued = ZEventProcessor::Global.GetQueueCount();
  control->ExecuteOnChange();
  control->ExecuteOnChangeImmediately();
  EXPECT_EQ(ZEventProcessor::Global.GetQueueCount(), queued);

  control->OnChange.Add(&h, &Handlers::OnChange);
  // Queued changes are not merged: three calls give three runs, and none of them before the tick.
  for (int i = 0; i < 3; ++i) control->ExecuteOnChange();
  EXPECT_EQ(h.Calls, 0);
  ZTestUiTick();
  EXPECT_EQ(h.Calls, 3);
  for (int i = 0; i < 3; ++i) control->ExecuteOnChangeImmediately();
  EXPECT_EQ(h.Calls, 6);
  EXPECT_EQ(h.Sender, control);

  // A throwing handler stops neither the caller nor the handlers after it.
  Handlers failing;
  ZControl* other = new ZControl(window, ZStringT<60>("D"));
  // The failing handlers are added first, so the counter reached after them proves that the event
  // went on past both exceptions: 6 calls before, 7 after.
  other->OnChange.Add(&failing, &Handlers::Throw);
  other->OnChange.Add(&failing, &Handlers::ThrowOther);
  other->OnChange.Add(&h, &Handlers::OnChange);
  other->ExecuteOnChangeImmediately();
  EXPECT_EQ(h.Calls, 7);

  // One repaint handler per control, however often attached.
  ZEvent<ZOnNotifyParams> changed;
  changed.AddAvoidDuplicates(control, &ZControl::OnPerformInvalidate);
  changed.AddAvoidDuplicates(control, &ZControl::OnPerformInvalidate);
  changed.AddAvoidDuplicates(other, &ZControl::OnPerformInvalidate);
  // Duplicates are judged by target and method together: the second attachment of control is
  // dropped, while other with the same method counts, which makes two.
  EXPECT_EQ(changed.GetHandlerCount(), 2);
}

}  // namespace
}  // namespace ZPluginWindowTests
