// The AAX adapter's processing and view: batches, transport, MIDI both
// ways, the side chain, real-time behaviour, equality with the recording
// host, and the editor in the host's container.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "appkit/NSApplication.h"
#include "core/ZLock.h"
#include "corefoundation/CFDate.h"
#include "editor/ZPluginWindow.h"
#include "hosts/aax/ZAAXTestHost.h"
#include "support/ZAllocationCount.h"
#include "support/ZAllocationCounter.h"
#include "support/ZAudioThreadCount.h"
#include "support/ZHostComparison.h"
#include "support/ZRecordingHost.h"

namespace ZAudioPluginAAXProcessTests {
namespace {

class AAXProcessTest : public AudioPluginFixture {};

// Builds a three-byte note-on (status 0x90) with velocity 100 at the given sample offset in the
// block.
AAX_CMidiPacket Note(uint32_t offset, unsigned char key) {
  AAX_CMidiPacket p{};
  p.mTimestamp = offset;
  p.mLength = 3;
  p.mData[0] = 0x90;
  p.mData[1] = key;
  p.mData[2] = 100;
  return p;
}

// Song position is ticks divided by 960000, for example 7.9 × 960000 gives 7.9. In 3/4, bars last
// three quarters, so the bar starts at 6.0. A zero numerator or denominator falls back to a
// numerator of 4, so 5.0 gives 4.0 and 9.0 gives 8.0, while a negative position gives a bar start
// of 0.
TEST_F(AAXProcessTest, TransportFollowsTheHost) {
  struct Case {
    const char* what;
    int64_t ticks;
    int numerator, denominator;
    bool looping;
    AAX_Result location;
    double song, bar, cycleStart;
    int expectedNumerator;
    int64_t sample;
  };
  // The cycle starts at 1.0 (the loop start) only while looping, and is -1 otherwise. The sample
  // position is -1 when the location call fails.
  const Case cases[] = {
      {"7.9 in 3/4", int64_t(7.9 * 960000), 3, 4, true, AAX_SUCCESS, 7.9, 6.0, 1.0, 3, 4800},
      {"negative", int64_t(-1.5 * 960000), 4, 4, false, AAX_SUCCESS, -1.5, 0.0, -1.0, 4, 4800},
      {"0/0", 960000 * 5, 0, 0, false, AAX_SUCCESS, 5.0, 4.0, -1.0, 4, 4800},
      {"7/0, no location", 960000 * 9, 7, 0, false, AAX_ERROR_NULL_OBJECT, 9.0, 8.0, -1.0, 4, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZAAXTestHost host;
    AAXHost::Transport& t = host.Host.HostTransport;
    t.Ticks = c.ticks;
    t.Numerator = c.numerator;
    t.Denominator = c.denominator;
    t.Looping = c.looping;
    t.LoopStart = 960000;
    t.LoopEnd = 960000 * 3;
    t.SampleLocation = 4800;
    t.SampleLocationResult = c.location;
    t.Playing = true;
    t.Tempo = 133.0;
    host.Process(32);
    // The qualified name reads the interface's transport, which the adapter fills during
    // processing.
    const ZMIDIState& m = host.Adapter->ZAudioPluginInterface::Transport;
    EXPECT_NEAR(m.SongPosition, c.song, 1e-9);
    EXPECT_EQ(m.BarStart, c.bar);
    EXPECT_EQ(m.Numerator, c.expectedNumerator);
    EXPECT_EQ(m.CycleStart, c.cycleStart);
    EXPECT_EQ(m.SamplePosition, c.sample);
    EXPECT_EQ(m.Tempo, 133.0);
    EXPECT_TRUE(m.Flags & ZMIDIState::Playing);
  }
}

TEST_F(AAXProcessTest, MIDIGoesThroughTheNodes) {
  ZAAXTestHost host;
  host.Instance->MIDIIn.SetIncoming({Note(5, 60), Note(2, 61), Note(9, 62)});
  host.Process(64);
  // MIDI thru posts the notes back in the block they came.
  const std::vector<AAX_CMidiPacket> posted = host.Instance->MIDIOut.Posted();
  // The notes come back in the order they arrived, not sorted by timestamp, and the outgoing queue
  // is empty after the block.
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].mTimestamp, 5u);
  EXPECT_EQ(posted[1].mData[1], 61);
  EXPECT_EQ(posted[2].mLength, 4u);
  EXPECT_EQ(host.Adapter->GetOutgoingCount(), 0);

  // Without MIDI input the node is not read; without MIDI output nothing
  // is kept.
  host.Plugin->SetOption(ZAudioPlugin::OptionMIDIInput, false);
  host.Plugin->SetOption(ZAudioPlugin::OptionMIDIOutput, false);
  const int reads = host.Instance->MIDIIn.BufferReads();
  char note[4] = {char(0x90), 60, 100, 0};
  host.Adapter->GenerateMIDIEvent(0, note);
  EXPECT_EQ(host.Adapter->GetOutgoingCount(), 0);
  host.Process(64);
  // With both MIDI options off, a generated event is not queued, the input node is not read, and
  // nothing more is posted.
  EXPECT_EQ(host.Instance->MIDIIn.BufferReads(), reads);
  EXPECT_EQ(host.Instance->MIDIOut.Posted().size(), 3u);

  // Overflow of the queue is dropped.
  host.Plugin->SetOption(ZAudioPlugin::OptionMIDIOutput, true);
  // Ten events more than the queue can hold are sent, and only the queue's capacity is kept. One
  // block then posts all of them.
  for (int i = 0; i < ZAudioPluginAAXAdapter::MIDIQueueCapacity + 10; ++i) host.Adapter->GenerateMIDIEvent(i, note);
  EXPECT_EQ(host.Adapter->GetOutgoingCount(), ZAudioPluginAAXAdapter::MIDIQueueCapacity);
  host.Process(64);
  EXPECT_EQ(host.Instance->MIDIOut.Posted().size(), 3u + ZAudioPluginAAXAdapter::MIDIQueueCapacity);
}

TEST_F(AAXProcessTest, InputTablesTakeTheSideChainWithinTheHostsArray) {
  float a[1], b[1], side[1];
  float* host[3] = {a, b, side};
  int32_t index = 2;
  ZAAXContext context{};
  context.Inputs = host;
  context.SideChain = &index;
  struct Case {
    const char* what;
    int buses, channels, sideIndex;
    bool withSide, withInputs;
    std::vector<float*> expected;
  };
  // The side-chain pointer always goes in slot 2 (the third argument), and main slots with no
  // channel stay null. This is why mono gives {a, null, b}. An index outside the host's
  // three-entry array is ignored, and so is a single bus. Without an input field the whole table
  // is null.
  const Case cases[] = {
      {"side chain", 2, 2, 2, true, true, {a, b, side, nullptr}},
      {"one bus ignores the index", 1, 2, 2, true, true, {a, b, nullptr, nullptr}},
      {"no side-chain field", 2, 2, 2, false, true, {a, b, nullptr, nullptr}},
      {"index past the array", 2, 2, 3, true, true, {a, b, nullptr, nullptr}},
      {"negative index", 2, 2, -1, true, true, {a, b, nullptr, nullptr}},
      {"mono with side chain", 2, 1, 1, true, true, {a, nullptr, b, nullptr}},
      {"no input field", 2, 2, 2, true, false, {nullptr, nullptr, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    index = c.sideIndex;
    context.SideChain = c.withSide ? &index : nullptr;
    context.Inputs = c.withInputs ? host : nullptr;
    float* table[4];
    ZAudioPluginAAXAdapter::BuildInputTable(context, c.buses, 2, c.channels, table);
    EXPECT_EQ(std::vector<float*>(table, table + 4), c.expected) << c.what;
  }
}

// A MIDI node that fails while it is read.
class ThrowingNode : public AAXHost::MIDINode {
public:
  AAX_CMidiStream* GetNodeBuffer() override { throw ZException("", "node gone"); }
};

TEST_F(AAXProcessTest, ABatchStopsAtTheInstanceThatFails) {
  ZAAXTestHost first, second, third;
  ThrowingNode broken;
  second.Instance->Field(5) = static_cast<AAX_IMIDINode*>(&broken);
  for (ZAAXTestHost* h : {&first, &second, &third}) {
    std::fill(h->Instance->In[0].begin(), h->Instance->In[0].end(), 0.5f);
    std::fill(h->Instance->Out[0].begin(), h->Instance->Out[0].end(), 9.0f);
  }
  AAXHost::ProcessBatch(first.Stereo->Process, {first.Instance.get(), second.Instance.get(), third.Instance.get()});
  EXPECT_EQ(first.Instance->Out[0][0], 0.5f);
  EXPECT_EQ(second.Instance->Out[0][0], 9.0f);
  EXPECT_EQ(third.Instance->Out[0][0], 9.0f);
  // A context with no adapter in its private data is skipped.
  std::memset(second.Instance->Field(7), 0, 8);
  AAXHost::ProcessBatch(first.Stereo->Process, {second.Instance.get(), third.Instance.get()});
  EXPECT_EQ(third.Instance->Out[0][0], 0.5f);
}

TEST_F(AAXProcessTest, TheAudioThreadNeitherAllocatesNorWaits) {
  ZAAXTestHost host(nullptr, 512);
  std::vector<AAX_CMidiPacket> notes;
  for (int i = 0; i < 50; ++i) notes.push_back(Note(uint32_t((i * 9) % 512), uint8_t(40 + i)));
  host.Instance->MIDIIn.SetIncoming(notes);
  // Three warm-up blocks run outside the count, so only the steady-state blocks measured below
  // must avoid allocating and waiting.
  for (int i = 0; i < 3; ++i) host.Process(512);
  const ZAudioThreadCount count = ZCountOnAudioThread(4, [] {}, [&] { host.Process(512); });
  EXPECT_EQ(count.Allocations, 0);
  EXPECT_EQ(count.Waits, 0);
}

TEST_F(AAXProcessTest, EventsFromAnotherThreadMeetTheBlocks) {
  ZAAXTestHost host;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    char note[4] = {char(0x90), 61, 100, 0};
    for (int i = 0; i < 500; ++i) host.Adapter->GenerateMIDIEvent(i % 32, note);
    done = true;
  });
  while (!done.load()) host.Process(32);
  sender.join();
  host.Process(32);
  EXPECT_EQ(host.Adapter->GetOutgoingCount(), 0);
  EXPECT_EQ(host.Instance->MIDIOut.PostedCount(), 500u);
}

// A latency changed by a parameter reaches the host's SetSignalLatency from
// the plug-in's 100 ms timer, when the main loop runs it: not before.
TEST_F(AAXProcessTest, AChangedLatencyReachesTheHostFromTheMainLoop) {
  NSApplication& app = *NSApplication::sharedApplication();
  app.resetForTesting();
  // A fixed clock makes the timer depend only on the time set here. It is reset after the test,
  // together with the application.
  ZSetAbsoluteTimeForTesting(1000.0);
  {
    ZAAXTestHost host;
    const std::string latency = std::to_string(host.Plugin->GetParameterIndex(host.Plugin->Latency));
    // A normalized value of 128/MaxLatency asks for 128 samples of latency.
    ASSERT_EQ(host.Adapter->SetParameterNormalizedValue(latency.c_str(), 128.0 / ZTestEffect::MaxLatency),
              AAX_SUCCESS);
    host.Process(256);
    host.Process(256);
    ASSERT_FALSE(host.Host.Latencies.empty());
    EXPECT_EQ(host.Host.Latencies.back(), 0);
    // Moving the clock 0.25 s ahead passes the 100 ms timer. Running the loop until it is idle
    // delivers 128.
    ZSetAbsoluteTimeForTesting(1000.25);
    while (app.runOnce()) {
    }
    EXPECT_EQ(host.Host.Latencies.back(), 128);
  }
  app.resetForTesting();
  ZReleaseAbsoluteTimeForTesting();
}

TEST_F(AAXProcessTest, OutputEqualsTheRecordingHostsBitForBit) {
  constexpr int block = 512;
  ZAAXTestHost host(nullptr, block);
  ZRecordingHost recording;
  ZTestEffect& reference = recording.Open(std::make_unique<ZTestEffect>(ZAAXTestParams()), 48000.0, 2, 2, "AAX");
  const int gain = host.Plugin->GetParameterIndex(host.Plugin->Gain);
  ASSERT_EQ(gain, reference.GetParameterIndex(reference.Gain));
  const std::string id = std::to_string(gain);
  ZHostBuffers in(1, 2, block), out(1, 2, block);
  for (int b = 0; b < 4; ++b) {
    ZComparisonTone(b, block, host.Instance->In, in);
    // The gain steps through 0.1, 0.3, 0.5 and 0.7, and each block gets one note at offset b*7 on
    // both hosts.
    const double value = 0.1 + 0.2 * b;
    host.Adapter->UpdateParameterNormalizedValue(id.c_str(), value, 0);
    // The reference sets both the edited and the processing gain, to match the adapter's update
    // before each block.
    reference.Gain.SetParameterEdited(value);
    reference.Gain.SetParameterProcessing(value);
    host.Instance->MIDIIn.SetIncoming({Note(uint32_t(b * 7), 60)});
    recording.QueueMIDI(b * 7, 0x90, 60, 100, 0);
    host.Process(block);
    recording.ProcessBlock(in.Get(), out.Get(), block);
    ASSERT_TRUE(ZSameOutput(host.Instance->Out, out, block)) << "block " << b;
  }
}

// --- The view ---------------------------------------------------------------------

class AAXViewTest : public AudioPluginFixture {
protected:
  // The view is created through the dispatch function and initialised with the test host's adapter
  // and controller. The container points at Parent.
  AAXViewTest() {
    View.reset(static_cast<ZAAXGUI*>(ZAAXDispatchCreateGUI("Vandrell")));
    View->Initialize(Host.Adapter, &Host.Host);
    Container.Pointer = &Parent;
  }
  ~AAXViewTest() override {
    View->Uninitialize();
    View.reset();
  }
  ZAudioPlugin::ZPluginWindow& Window() { return *Host.Plugin->GetEditorWindow(); }

  ZAAXTestHost Host;
  std::unique_ptr<ZAAXGUI> View;
  AAXHost::ViewContainer Container;
  int Parent = 0;
};

TEST_F(AAXViewTest, TheViewBindsAndShowsInANativeContainer) {
  ASSERT_EQ(View->GetAdapter(), Host.Adapter);
  EXPECT_EQ(Host.Adapter->GetView(), View.get());
  ASSERT_NE(Host.Plugin->GetEditorWindow(), nullptr);
  // The view size is the window size divided by the DPI factor: 1188×1292 at 2.0 gives 594×646,
  // and 1001 at 1.5 gives 667.
  Window().Size = ZVector2DT<int>(1188, 1292);
  AAX_Point size{};
  ASSERT_EQ(View->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 1188.0f);
  Window().DPIFactor = 2.0;
  ASSERT_EQ(View->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 594.0f);
  EXPECT_EQ(size.vert, 646.0f);
  Window().DPIFactor = 1.5;
  Window().Size = ZVector2DT<int>(1001, 600);
  View->GetViewSize(&size);
  EXPECT_EQ(size.horz, 667.0f);

  AAXHost::ViewContainer other;
  other.Type = AAX_eViewContainer_Type_HWND;
  other.Pointer = &Parent;
  // A container of HWND type is not used, so the window is not displayed. Giving the native
  // container shows it with Parent as its system parent, and a null container hides it again.
  View->SetViewContainer(&other);
  EXPECT_FALSE(Host.Plugin->IsPluginWindowDisplayed());
  View->SetViewContainer(&Container);
  EXPECT_TRUE(Host.Plugin->IsPluginWindowDisplayed());
  EXPECT_EQ(Window().GetSystemParent(), &Parent);
  EXPECT_TRUE(Window().IsVisible());
  View->SetViewContainer(nullptr);
  EXPECT_FALSE(Host.Plugin->IsPluginWindowDisplayed());

  ZAAXGUI unbound;
  // A view with no adapter answers AAX_ERROR_NULL_OBJECT.
  EXPECT_EQ(unbound.GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
}

TEST_F(AAXViewTest, ResizesAndTouchesReachTheContainer) {
  View->SetViewContainer(&Container);
  Window().DPIFactor = 2.0;
  int inner = 0;
  Container.Sizes.clear();
  // A resize requested from inside the container's callback returns false and adds no second size.
  // The nesting count is back to 0 afterwards.
  Container.OnSetViewSize = [&](const AAX_Point&) {
    ++inner;
    EXPECT_FALSE(Host.Adapter->ChangeEditorSize(ZVector2DT<int>(10, 10)));
  };
  EXPECT_FALSE(Host.Adapter->ChangeEditorSize(ZVector2DT<int>(1001, 600)));
  ASSERT_EQ(Container.Sizes.size(), 1u);
  // At DPI 2.0, 1001×600 becomes 500.5×300, and the width is sent to the container as 500.
  EXPECT_EQ(Container.Sizes[0].horz, 500.0f);  // 500.5 to even
  EXPECT_EQ(Container.Sizes[0].vert, 300.0f);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(Host.Adapter->ResizeNesting, 0);

  Container.Modifiers = 1;
  ZSystemEventParams press;
  press.type = ZSystemEventParams::RightButtonDown;
  // A right-button press on parameter 3 becomes a 'd' call with the container's modifiers (1)
  // raised to 0x11. A left-button release becomes 'u' with the modifiers unchanged.
  Host.Adapter->TouchAutomation(3, press);
  ASSERT_EQ(Container.Calls.size(), 1u);
  EXPECT_EQ(Container.Calls[0].Kind, 'd');
  EXPECT_EQ(Container.Calls[0].ID, "3");
  EXPECT_EQ(Container.Calls[0].Modifiers, 0x11u);
  ZSystemEventParams release;
  release.type = ZSystemEventParams::LeftButtonUp;
  Host.Adapter->TouchAutomation(3, release);
  EXPECT_EQ(Container.Calls.back().Kind, 'u');
  EXPECT_EQ(Container.Calls.back().Modifiers, 1u);
  // An index equal to the parameter count is out of range, so no call is made.
  Host.Adapter->TouchAutomation(Host.Plugin->GetParameterCount(), press);
  EXPECT_EQ(Container.Calls.size(), 2u);
}

}  // namespace
}  // namespace ZAudioPluginAAXProcessTests
