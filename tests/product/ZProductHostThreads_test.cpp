// The product with the demo state, one thread rolling blocks as a host's
// audio thread does while another makes the host's other calls: saves
// leave the render bit for bit as the run without them, a state load in
// the middle of playback never lets the raw input through (a block that
// cannot be processed passes the dry signal aligned by the latency), and
// one of values alone (a host's, the preset window's, a settings undo)
// keeps the old sound until the block that takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/ZBuffer.h"
#include "data/ZMemoryStream.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterBool.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"
#include "support/ZAudioThreadCount.h"
#include "support/ZScopedHome.h"

namespace {

class ThreadsHost : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

constexpr int Block = 256;
constexpr double Rate = 44100.0;

std::vector<char> DemoState() {
  std::ifstream file(std::string(VANDRELL_SOURCE_DIR) + "/tools/demo/demo_state.xml", std::ios::binary);
  EXPECT_TRUE(file);
  return std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool Load(ThreadsHost& host, const std::vector<char>& bytes) {
  std::vector<char> copy = bytes;
  ZBuffer state;
  state.Attach(copy.data(), (long long)copy.size());
  return host.LoadSettings(state);
}

std::vector<char> Save(ThreadsHost& host) {
  ZMemoryStream out;
  host.SaveSettings(out);
  const char* data = reinterpret_cast<const char*>(out.GetData());
  return std::vector<char>(data, data + out.GetSize());
}

// A set-up instance of the product with the demo state, stereo at 44.1 kHz.
struct Instance {
  std::unique_ptr<ThreadsHost> Host = std::make_unique<ThreadsHost>();
  Instance() {
    ZInstallProduct();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    auto& plugin = static_cast<ZCustomPlugin&>(ZAudioPlugin::CreatePlugin(params));
    Host->SetPlugin(plugin, ZStringT<60>("VST3"));
    Host->SetSampleRate(Rate);
    Host->SetChannels(2, 2);
    Host->Setup(false);
    Host->InterfaceInitialized();
    EXPECT_TRUE(Load(*Host, DemoState()));
  }
};

// Input sample i of channel c: a chord with a little noise, never repeating
// within a block (so that a block equal to its own input is a raw pass).
float InputSample(int i, int c) {
  unsigned noise = unsigned(i) * 2654435761u + unsigned(c) * 40503u;
  noise ^= noise >> 13;
  noise *= 1274126177u;
  const double t = double(i) / Rate;
  const double v = 0.3 * std::sin(6.283185307179586 * 220.0 * t) + 0.15 * std::sin(6.283185307179586 * 331.0 * t) +
                   0.05 * (double(noise >> 8) / 16777216.0 - 0.5);
  return float(c == 0 ? v : 0.9 * v);
}

// Rolls frames samples through the instance in blocks of Block; each block's
// output goes to the interleaved result. onBlock(index) runs before each.
template <class F>
std::vector<float> Roll(ThreadsHost& host, int frames, F onBlock, bool automate = true, int block = Block) {
  std::vector<float> in[2], out[2];
  for (int c = 0; c < 2; ++c) {
    in[c].resize(size_t(block));
    out[c].resize(size_t(block));
  }
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  std::vector<float> rendered;
  rendered.reserve(2 * size_t(frames));
  ZAudioPlugin& plugin = *host.GetPlugin();
  const int parameters = automate ? std::min(plugin.GetParameterCount(), 12) : 0;
  for (int at = 0, index = 0; at < frames; at += block, ++index) {
    onBlock(index);
    // Host automation on the audio thread, as a host sends it with a block:
    // the values a save reads while the road writes them.
    for (int p = 0; p < parameters; ++p)
      plugin.ProcessHostAutomationRequest(p * 17 % block, p, 0.5 + 0.4 * std::sin(0.05 * index + p));
    for (int i = 0; i < block; ++i)
      for (int c = 0; c < 2; ++c) in[c][size_t(i)] = InputSample(at + i, c);
    host.ProcessAudio(inputs, outputs, block);
    for (int i = 0; i < block; ++i)
      for (int c = 0; c < 2; ++c) rendered.push_back(out[c][size_t(i)]);
  }
  return rendered;
}

size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? a.size() : std::min(a.size(), b.size());
}

// A saving thread at full speed, and at a host's 30 ms pace, beside the
// rolling one (which automates the first macro controls as a host does):
// the render is the one without it, sample for sample; and a save at rest
// raises no change-pending mark.
TEST(ZProductHostThreads, SavesDuringPlaybackLeaveTheRenderBitIdentical) {
  constexpr int Frames = 96 * Block;
  std::vector<float> reference;
  {
    Instance rest;
    reference = Roll(*rest.Host, Frames, [](int) {});
  }
  {
    // A save marks no change for the road to act on.
    Instance rest;
    ZAudioPlugin& plugin = *rest.Host->GetPlugin();
    plugin.ClearChangePending();
    EXPECT_FALSE(Save(*rest.Host).empty());
    EXPECT_FALSE(plugin.IsChangePending());
  }
  for (const int paceMs : {0, 30}) {
    SCOPED_TRACE(paceMs == 0 ? "full speed" : "30 ms pace");
    Instance busy;
    std::atomic<bool> rolling{true};
    std::atomic<int> saves{0};
    std::atomic<int> blocks{0};
    size_t shortest = size_t(-1);
    std::thread saver([&] {
      while (rolling.load()) {
        const std::vector<char> saved = Save(*busy.Host);
        shortest = std::min(shortest, saved.size());
        saves.fetch_add(1);
        if (paceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
      }
    });
    // The roll starts once a save is under way, and at the 30 ms pace goes
    // at about the real-time pace, so that saves fall inside it.
    while (saves.load() == 0 && paceMs == 0) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<float> rendered = Roll(*busy.Host, Frames, [&](int index) {
      blocks.store(index);
      if (paceMs > 0)
        std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(index * Block * 1e6 / Rate)));
    });
    rolling = false;
    saver.join();
    EXPECT_GE(saves.load(), 2);
    EXPECT_GT(shortest, size_t(100));
    ASSERT_EQ(rendered.size(), reference.size());
    const size_t first = FirstDifference(rendered, reference);
    EXPECT_EQ(first, reference.size()) << "first differing frame " << first / 2 << " of " << Frames << " after "
                                       << saves.load() << " saves";
  }
}

// State loads of the demo state while blocks roll: no block lets the raw
// input through; a block that could not be processed holds the input
// delayed by the reported latency (checked on the blocks that do), and the
// sound fades back in from there as from a bypass.
TEST(ZProductHostThreads, LoadsDuringPlaybackNeverPassTheRawInput) {
  constexpr int Frames = 160 * Block;
  Instance busy;
  const int latency = busy.Host->GetPlugin()->GetFull_Latency();
  ASSERT_GT(latency, Block);
  const std::vector<char> demo = DemoState();
  std::atomic<bool> rolling{true};
  std::atomic<int> loads{0};
  std::thread loader([&] {
    while (rolling.load()) {
      EXPECT_TRUE(Load(*busy.Host, demo));
      loads.fetch_add(1);
    }
  });
  while (loads.load() == 0) std::this_thread::yield();
  const std::vector<float> rendered = Roll(*busy.Host, Frames, [](int) {});
  rolling = false;
  loader.join();
  int raw = 0, aligned = 0, fadeIns = 0, hardReturns = 0;
  bool previousAligned = false;
  for (int b = 0; b < Frames / Block; ++b) {
    bool isRaw = true, isAligned = b * Block >= latency;
    for (int i = 0; i < Block; ++i)
      for (int c = 0; c < 2; ++c) {
        const int at = b * Block + i;
        const float out = rendered[size_t(2 * at + c)];
        isRaw = isRaw && out == InputSample(at, c);
        isAligned = isAligned && at >= latency && out == InputSample(at - latency, c);
      }
    raw += isRaw;
    aligned += isAligned;
    // The first processed block after an aligned pass starts from the
    // aligned dry sound, as a bypass fades out.
    if (previousAligned && !isAligned) {
      const int at = b * Block;
      const bool fromDry = rendered[size_t(2 * at)] == InputSample(at - latency, 0) &&
                           rendered[size_t(2 * at + 1)] == InputSample(at - latency, 1);
      fadeIns += fromDry;
      hardReturns += !fromDry;
    }
    previousAligned = isAligned;
  }
  EXPECT_EQ(hardReturns, 0) << fadeIns << " returns faded in";
  EXPECT_EQ(raw, 0) << "of " << Frames / Block << " blocks, " << loads.load() << " loads";
  EXPECT_GT(aligned, 0);
  std::printf("%d loads; %d of %d blocks passed dry aligned, %d returns faded in\n", loads.load(), aligned,
              Frames / Block, fadeIns);
}

// A state that changes the macro controls' values alone (the demo with
// slot B current), loaded from another thread while blocks roll: the block
// that meets the load plays on, and the render equals, bit for bit, the
// one where the same load came between two blocks on the rolling thread
// before the block that took it (so also the undisturbed render up to
// there). A save afterwards gives the state loaded.
TEST(ZProductHostThreads, ValueLoadsDuringPlaybackKeepTheOldSoundUntilTheirBlock) {
  constexpr int Blocks = 64, From = 16;
  std::vector<char> slotB;
  {
    Instance source;
    source.Host->GetPlugin()->CustomPerformAB();
    slotB = Save(*source.Host);
  }
  // The block that took the load, or -1.
  int taken = -1;
  std::vector<float> busyRender;
  std::vector<char> saved;
  {
    Instance busy;
    ZAudioPlugin& plugin = *busy.Host->GetPlugin();
    std::atomic<int> block{0};
    std::atomic<bool> loaded{false};
    std::thread loader([&] {
      while (block.load() < From) std::this_thread::yield();
      EXPECT_TRUE(Load(*busy.Host, slotB));
      loaded = true;
    });
    busyRender = Roll(*busy.Host, Blocks * Block, [&](int index) {
      if (taken < 0 && plugin.GetValueLoadsTaken() > 0) taken = index - 1;
      block.store(index);
      // A host's blocks come at intervals: the load meets some of them.
      if (index >= From && taken < 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }, false);
    loader.join();
    EXPECT_TRUE(loaded.load());
    EXPECT_EQ(plugin.GetValueLoadsTaken(), 1u);
    EXPECT_FALSE(plugin.IsValueLoadPending());
    saved = Save(*busy.Host);
  }
  ASSERT_GE(taken, From) << "the load was not taken within the roll";
  EXPECT_TRUE(saved == slotB);
  Instance reference;
  const std::vector<float> expected = Roll(*reference.Host, Blocks * Block, [&](int index) {
    if (index == taken) {
      EXPECT_TRUE(Load(*reference.Host, slotB));
    }
  }, false);
  EXPECT_EQ(reference.Host->GetPlugin()->GetValueLoadsTaken(), 1u);
  const size_t first = FirstDifference(busyRender, expected);
  EXPECT_EQ(first, expected.size()) << "first differing frame " << first / 2 << ", load taken at block " << taken;
  // The load changes the sound from its block on, not before.
  Instance quiet;
  const std::vector<float> undisturbed = Roll(*quiet.Host, Blocks * Block, [](int) {}, false);
  const size_t changed = FirstDifference(undisturbed, expected);
  EXPECT_GE(changed, size_t(2 * taken * Block));
  EXPECT_LT(changed, expected.size());
}

// A value load between two blocks takes effect at the second's first
// sample: at every host block size the render is the same.
TEST(ZProductHostThreads, ValueLoadsRenderAlikeAtEveryBlockSize) {
  constexpr int Frames = 48 * Block, At = 16 * Block;
  std::vector<char> slotB;
  {
    Instance source;
    source.Host->GetPlugin()->CustomPerformAB();
    slotB = Save(*source.Host);
  }
  std::vector<float> first;
  for (const int size : {Block, 64, 32, 512}) {
    SCOPED_TRACE(size);
    Instance product;
    const std::vector<float> rendered = Roll(*product.Host, Frames, [&](int index) {
      if (index * size == At) {
        EXPECT_TRUE(Load(*product.Host, slotB));
      }
    }, false, size);
    EXPECT_EQ(product.Host->GetPlugin()->GetValueLoadsTaken(), 1u);
    if (first.empty()) {
      first = rendered;
      continue;
    }
    const size_t differs = FirstDifference(rendered, first);
    double most = 0;
    for (size_t i = 0; i < rendered.size(); ++i) most = std::max(most, double(std::fabs(rendered[i] - first[i])));
    EXPECT_EQ(differs, first.size()) << "first differing frame " << differs / 2 << ", by at most " << most;
  }
}

// The blocks that take value loads (slot B, then slot A again, in turn)
// neither allocate nor wait.
TEST(ZProductHostThreads, TheBlockThatTakesAValueLoadNeitherAllocatesNorWaits) {
  std::vector<char> slots[2];
  {
    Instance source;
    slots[0] = Save(*source.Host);
    source.Host->GetPlugin()->CustomPerformAB();
    slots[1] = Save(*source.Host);
  }
  Instance product;
  ZAudioPlugin& plugin = *product.Host->GetPlugin();
  Roll(*product.Host, 4 * Block, [](int) {}, false);
  std::vector<float> in[2] = {std::vector<float>(Block, 0.1f), std::vector<float>(Block, -0.1f)};
  std::vector<float> out[2] = {std::vector<float>(Block), std::vector<float>(Block)};
  float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  int step = 0;
  const ZAudioThreadCount count = ZCountOnAudioThread(
      6, [&] { EXPECT_TRUE(Load(*product.Host, slots[++step % 2])); },
      [&] { product.Host->ProcessAudio(inputs, outputs, Block); });
  EXPECT_EQ(count.Allocations, 0);
  EXPECT_EQ(count.Waits, 0);
  EXPECT_EQ(plugin.GetValueLoadsTaken(), 7u);
}

// How many blocks of a render are the input delayed by latency: what a
// block that met the road busy plays.
int DryBlocks(const std::vector<float>& rendered, int latency) {
  int dry = 0;
  for (int b = latency / Block + 1; b < int(rendered.size() / 2) / Block; ++b) {
    bool aligned = true;
    for (int i = 0; i < Block && aligned; ++i)
      for (int c = 0; c < 2; ++c) {
        const int at = b * Block + i;
        aligned = aligned && rendered[size_t(2 * at + c)] == InputSample(at - latency, c);
      }
    dry += aligned;
  }
  return dry;
}

using Step = std::function<void(ZAudioPlugin&)>;

// The main ID's preset folder and name made current, then loaded as the
// preset window loads them.
Step WindowLoad(const char* folder, const char* name) {
  return [=](ZAudioPlugin& plugin) {
    plugin.GetCustomPresetFolder(ZStringT<60>()) = ZStringT<60>(folder);
    plugin.GetCustomPresetName(ZStringT<60>()) = ZStringT<60>(name);
    plugin.CustomLoadPreset(ZStringT<60>());
  };
}

// The demo state with setUp run on it, then steps on another thread while
// blocks roll, each once the one before was taken and Gap blocks have
// passed: every step's values are taken by a block, and the render is, bit
// for bit, the one where the same steps came between two blocks on the
// rolling thread just before the blocks that took them (so the undisturbed
// render up to the first, and the old tails ringing on after). No block
// passes the dry signal.
void ExpectStepsTakenByTheirBlocks(const Step& setUp, const std::vector<Step>& steps) {
  constexpr int Blocks = 96, From = 16, Gap = 12;
  const size_t count = steps.size();
  // Written by the rolling thread, read by the stepping one.
  std::vector<std::atomic<int>> taken(count);
  for (std::atomic<int>& block : taken) block = -1;
  std::vector<float> busyRender;
  int latency = 0;
  {
    Instance busy;
    ZAudioPlugin& plugin = *busy.Host->GetPlugin();
    latency = plugin.GetFull_Latency();
    setUp(plugin);
    std::atomic<int> block{0};
    std::atomic<size_t> done{0};
    std::atomic<uint32> base{0};
    std::thread stepper([&] {
      for (size_t k = 0; k < count; ++k) {
        // Ahead of the step, the block after which the one before was taken.
        const int after = k == 0 ? From : taken[k - 1] + Gap;
        while (block.load() < after && block.load() < Blocks - 1) std::this_thread::yield();
        steps[k](plugin);
        done.store(k + 1);
        while (done.load() == k + 1 && block.load() < Blocks - 1 &&
               plugin.GetValueLoadsTaken() < base + uint32(k) + 1)
          std::this_thread::yield();
      }
    });
    busyRender = Roll(*busy.Host, Blocks * Block, [&](int index) {
      // What setUp handed over was taken by the first block.
      if (index == From) base = plugin.GetValueLoadsTaken();
      for (size_t k = 0; k < count; ++k)
        if (index > From && taken[k] < 0 && plugin.GetValueLoadsTaken() > base + uint32(k)) taken[k] = index - 1;
      block.store(index);
      // A host's blocks come at intervals: a step meets some of them.
      if (index >= From && taken[count - 1] < 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }, false);
    stepper.join();
  }
  EXPECT_EQ(DryBlocks(busyRender, latency), 0) << "blocks passed the dry signal";
  for (size_t k = 0; k < count; ++k)
    ASSERT_GE(taken[k].load(), From) << "step " << k << " was not taken within the roll";
  Instance reference;
  ZAudioPlugin& plugin = *reference.Host->GetPlugin();
  setUp(plugin);
  const std::vector<float> expected = Roll(*reference.Host, Blocks * Block, [&](int index) {
    for (size_t k = 0; k < count; ++k)
      if (index == taken[k]) steps[k](plugin);
  }, false);
  const size_t first = FirstDifference(busyRender, expected);
  EXPECT_EQ(first, expected.size()) << "first differing frame " << first / 2 << ", first step taken at block "
                                    << taken[0].load();
  // The first step changes the sound from its block on, not before.
  Instance quiet;
  setUp(*quiet.Host->GetPlugin());
  const std::vector<float> undisturbed = Roll(*quiet.Host, Blocks * Block, [](int) {}, false);
  const size_t changed = FirstDifference(undisturbed, expected);
  EXPECT_GE(changed, size_t(2 * taken[0].load() * Block));
  EXPECT_LT(changed, expected.size());
}

// The preset window's load of a factory preset and the next button, from
// another thread while the demo state plays.
TEST(ZProductHostThreads, PresetWindowLoadsDuringPlaybackKeepTheOldSoundUntilTheirBlock) {
  ZScopedHome home("zpresetloads");
  const Step next = [](ZAudioPlugin& plugin) { plugin.CustomLoadPresetPrevNext(1, ZStringT<60>()); };
  const struct {
    const char* Name;
    Step Setup, Load;
  } cases[] = {
      {"factory preset", [](ZAudioPlugin&) {}, WindowLoad("Factory", "Quarter Echo")},
      // From "Formant Down" the next file in natural order.
      {"next button", WindowLoad("Factory", "Formant Down"), next},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectStepsTakenByTheirBlocks(c.Setup, {c.Load});
  }
}

// A settings undo of a factory preset's load, and its redo, from another
// thread while the preset plays.
TEST(ZProductHostThreads, SettingsUndoAndRedoDuringPlaybackKeepTheOldSoundUntilTheirBlock) {
  ZScopedHome home("zundoloads");
  const Step undo = [](ZAudioPlugin& plugin) { plugin.Undo(); };
  const Step redo = [](ZAudioPlugin& plugin) { plugin.Redo(); };
  ExpectStepsTakenByTheirBlocks(WindowLoad("Factory", "Growl Echo"), {undo, redo});
}

// The editor's A/B switch on the main thread while blocks roll: it resets
// the macro controls' switch transitions that the audio thread moves (a
// data race the thread sanitizer reports when they are plain fields).
TEST(ZProductHostThreads, TheABSwitchDuringPlaybackResetsTransitionsSafely) {
  Instance product;
  ZAudioPlugin& plugin = *product.Host->GetPlugin();
  ASSERT_FALSE(plugin.GetMultiParameters().IsEmpty());
  ZAudioPlugin::ZMultiParameter& multi = *plugin.GetMultiParameters()[0];
  multi.Mode = ZAudioPlugin::ZMultiParameter::ModeSwitch;
  multi.SwitchTime.SetParameterEdited(0.0002);  // 12 ms
  // Slot A low, slot B high: every switch crosses 0.5 and starts a transition.
  multi.SetValueAndEdited(0.2);
  plugin.CustomPerformAB();
  multi.SetValueAndEdited(0.8);
  product.Host->Setup(false);
  // Blocks roll until several switches came among them (a loaded machine
  // may run either side late).
  std::atomic<bool> rolling{true};
  std::atomic<int> switches{0};
  std::thread audio([&] {
    for (int rolled = 0; rolled < 200 || switches.load(std::memory_order_acquire) < 3; rolled += 20)
      Roll(*product.Host, 20 * Block, [](int) {}, false);
    rolling = false;
  });
  while (rolling.load()) {
    plugin.CustomPerformAB();
    switches.fetch_add(1, std::memory_order_release);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  audio.join();
  EXPECT_TRUE(multi.TransitionPosition >= 0.0 && multi.TransitionPosition <= 1.0);
}

// The editor's changes (a fader, and a switch, which applies at once),
// undo and redo of them, and a host's values set from a thread of its own (a generic-controls window's
// VST 2 setParameter) while blocks roll flat out: none takes the road's
// locks, so no block passes the dry signal (each did now and then: a
// block starting while one held the state lock), and each takes effect by
// the next block, read back as set.
TEST(ZProductHostThreads, EditsAndHostValuesFromOtherThreadsNeverPassADryBlock) {
  Instance busy;
  ZAudioPlugin& plugin = *busy.Host->GetPlugin();
  const int latency = plugin.GetFull_Latency();
  // By the host's name, or its start ("Mix (Fire)": the setting it shows).
  auto index = [&](const char* name, bool whole) {
    const ZStringT<60> wanted(name);
    for (int i = 0; i < plugin.GetParameterCount(); ++i) {
      const ZStringT<60> id = plugin.GetParameterIDForHost(i, false);
      if ((whole ? id : id.GetSubString(0, wanted.GetLength())).CompareCS(wanted) == 0) return i;
    }
    return -1;
  };
  const int mix = index("Mix", false), limit = index("Limit", true), feedback = index("Feedback", false);
  ASSERT_GE(mix, 0);
  ASSERT_GE(limit, 0);
  ASSERT_GE(feedback, 0);
  ZParameter& fader = *plugin.GetParameter(mix);
  ZParameter& button = *plugin.GetParameter(limit);
  std::atomic<bool> rolling{false}, done{false};
  std::atomic<int> edits{0};
  double lastFader = 0.0, lastButton = 0.0, lastHost = 0.0;
  std::thread editor([&] {
    while (!rolling.load()) std::this_thread::yield();
    for (int k = 0; !done.load(); ++k) {
      // As the editor's controls report a change.
      lastFader = 0.3 + 0.4 * ((k % 50) / 50.0);
      fader.SetParameterEdited(lastFader);
      fader.NotifyChanged(true, false, true);
      if (k % 7 == 0) {
        lastButton = (k / 7) % 2 ? 1.0 : 0.0;
        button.SetParameterEdited(lastButton);
        button.NotifyChanged(true, false, true);
      }
      // An undo and a redo of the fader's edits now and then.
      if (k % 17 == 16) {
        plugin.Undo();
        plugin.Redo();
      }
      lastHost = 0.2 + 0.5 * ((k % 13) / 13.0);
      plugin.ProcessHostAutomationRequestAnyThread(0, feedback, lastHost);
      double read = -1.0;
      EXPECT_TRUE(plugin.ReadHostValue(feedback, read));
      EXPECT_EQ(read, lastHost) << "a host value read back at once";
      edits.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const std::vector<float> rendered = Roll(*busy.Host, 600 * Block, [&](int b) {
    if (b == 8) rolling = true;
  }, false);
  done = true;
  editor.join();
  EXPECT_GT(edits.load(), 20);
  EXPECT_EQ(DryBlocks(rendered, latency), 0) << "blocks passed the dry signal";
  // Taken by the next blocks (the editor's changes ramp in over the
  // automation offset).
  Roll(*busy.Host, 16 * Block, [](int) {}, false);
  EXPECT_EQ(fader.GetParameterProcessing(), fader.GetParameterEdited());
  EXPECT_EQ(button.GetParameterProcessing(), lastButton);
  // The switch's run (deferred to a block) reached its target: "Limit"
  // drives the limiter's bypass, inverted.
  auto& product = static_cast<ZCustomPlugin&>(plugin);
  ZParameterBool* bypass = nullptr;
  for (int i = 0; i < product.GetProcessorCount(); ++i)
    if (product.GetStep(i).Slot.GetFullName().Compare(ZStringT<60>("Limiter 1")) == 0)
      bypass = product.GetStep(i).Slot.GetModule().GetBypassParameter();
  ASSERT_NE(bypass, nullptr);
  EXPECT_EQ(bypass->IsOn(), lastButton < 0.5);
  EXPECT_NEAR(plugin.GetParameter(feedback)->GetParameterProcessing(), lastHost, 1e-9);
}

}  // namespace
