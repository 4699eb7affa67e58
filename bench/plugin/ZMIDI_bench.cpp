// MIDI through the plug-in: 64 host events per 512-sample block (notes on
// 8 channels, controllers, pedals, bends) handed to ScheduleMIDIEvent, then
// the block through the facade, which dispatches them into 4 child
// processors and 32 enabled controller bindings (half interpolated). In the
// same run, alternating with every block, the anchor: the same block with
// no events. Counters: medians of both per block, the cost per event
// ((with - without) / events) and the processing thread's allocations
// (must be 0). Then the arpeggiator: one 512-sample block with 8 keys held
// and the chord row set in every step, at 1/64 triplets (a step about every
// second block at 120 bpm), its notes into 4 children and the host: ns per block and the
// allocations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "ZBenchAllocations.h"
#include "core/ZEvent.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZController.h"
#include "plugin/ZParameterDouble.h"
#include "plugin/arp/ZArp.h"

namespace {

using MIDIBenchPercent = ZParameterDoubleT<ZValuePercents, double>;

class MIDIBenchPlugin : public ZAudioPlugin {
public:
  MIDIBenchPlugin() : ZAudioPlugin(Params()) {
    Settings.SleepOnSilence = 0;
    Target.SetD(this, "Target", "Target", "");
  }
  void LoadUpdate() override {}
  MIDIBenchPercent Target{0.0, 1.0};

private:
  static ZPluginCreateParams Params() {
    ZPluginCreateParams p;
    p.Name = "MIDIBench";
    return p;
  }
};

class MIDIBenchFacade : public ZAudioPluginInterface {
public:
  void StartAutomation(int) override {}
  void PerformAutomation(int, double) override {}
  void FinishAutomation(int) override {}
  void GenerateMIDIEvent(int, char*) override {}
};

class MIDIBenchChild : public ZMIDIProcessorBase {
public:
  MIDIBenchChild() { ClearMIDI(); }
};

// A plug-in set up at 48 kHz in stereo as an adapter does; the facade owns it.
template <class P>
P& MIDIBenchOpen(MIDIBenchFacade& facade) {
  auto owned = std::make_unique<P>();
  P& plugin = *owned;
  facade.SetPlugin(*owned.release(), ZStringT<60>("VST3"));
  facade.SetSampleRate(48000.0);
  facade.SetChannels(2, 2);
  facade.Setup(false);
  facade.InterfaceInitialized();
  return plugin;
}

double MIDIBenchMedian(std::vector<double>& v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_MIDIDispatch(benchmark::State& state) {
  constexpr int n = 512;
  constexpr int events = 64;
  const int8 savedMode = ZAudioPluginBase::AutomationCompatibilityMode;
  ZAudioPluginBase::AutomationCompatibilityMode = 0;
  MIDIBenchFacade facade;
  MIDIBenchPlugin& plugin = MIDIBenchOpen<MIDIBenchPlugin>(facade);
  MIDIBenchChild children[4];
  for (MIDIBenchChild& c : children) plugin.AddChildProcessor(c);
  plugin.ControllerSettings.ControllersEnabled = true;
  const int target = plugin.GetParameterIndex(plugin.Target);
  for (int i = 0; i < 32 && i < plugin.GetControllers().GetCount(); ++i) {
    ZAudioPlugin::ZController& b = *plugin.GetControllers()[i];
    b.Enabled.SetOn(true);
    b.TargetID = ZStringT<60>("Target");
    b.TargetIndex = target;
    b.SetSource(i % 2 ? 1 : 11);
    b.Interpolated = i % 2 == 0;
  }

  std::vector<float> left(n), right(n);
  float* channels[2] = {left.data(), right.data()};
  long long block = 0;
  auto withEvents = [&] {
    for (int e = 0; e < events; ++e) {
      const int kind = e % 8;
      const char channel = char(e % 8);
      char bytes[4] = {0, 0, 0, 0};
      if (kind < 4) {
        bytes[0] = char((kind % 2 ? 0x80 : 0x90) | channel);
        bytes[1] = char(48 + e / 2 % 24);
        bytes[2] = 100;
      } else if (kind == 4) {
        bytes[0] = char(0xB0 | channel);
        bytes[1] = 1;
        bytes[2] = char((e + block) & 0x7F);
      } else if (kind == 5) {
        bytes[0] = char(0xB0 | channel);
        bytes[1] = 64;
        bytes[2] = char(e % 16 < 8 ? 127 : 0);
      } else if (kind == 6) {
        bytes[0] = char(0xE0 | channel);
        bytes[1] = char(e & 0x7F);
        bytes[2] = 0x40;
      } else {
        bytes[0] = char(0xB0 | channel);
        bytes[1] = 11;
        bytes[2] = char((e * 3 + block) & 0x7F);
      }
      plugin.ScheduleMIDIEvent(e * n / events, bytes);
    }
    facade.ProcessAudio(channels, channels, n);
    ++block;
  };
  auto without = [&] { facade.ProcessAudio(channels, channels, n); };
  for (int i = 0; i < 8; ++i) withEvents();
  ZEventProcessor::Global.ExecuteEvents();

  using Clock = std::chrono::steady_clock;
  std::vector<double> eventTimes, anchorTimes;
  eventTimes.reserve(1 << 16);
  anchorTimes.reserve(1 << 16);
  const long long allocationsBefore = ZBenchThreadAllocations;
  long long blocks = 0;
  for (auto _ : state) {
    const Clock::time_point a = Clock::now();
    withEvents();
    const Clock::time_point b = Clock::now();
    without();
    const Clock::time_point c = Clock::now();
    if (eventTimes.size() < eventTimes.capacity()) {
      eventTimes.push_back(double(std::chrono::nanoseconds(b - a).count()));
      anchorTimes.push_back(double(std::chrono::nanoseconds(c - b).count()));
    }
    if (++blocks % 16 == 0) ZBenchDrainUserInterface(state);
  }
  const long long allocations = ZBenchThreadAllocations - allocationsBefore;
  const double withBlock = MIDIBenchMedian(eventTimes);
  const double anchorBlock = MIDIBenchMedian(anchorTimes);
  state.SetItemsProcessed(blocks * events);
  state.counters["block_with_events_ns"] = withBlock;
  state.counters["block_without_ns"] = anchorBlock;
  state.counters["ns_per_event"] = (withBlock - anchorBlock) / events;
  state.counters["allocations"] = double(allocations);
  for (MIDIBenchChild& c : children) plugin.RemoveChildProcessor(c);
  ZEventProcessor::Global.ExecuteEvents();
  ZAudioPluginBase::AutomationCompatibilityMode = savedMode;
}
BENCHMARK(BM_MIDIDispatch)->Unit(benchmark::kMicrosecond);

class MIDIBenchArpPlugin : public MIDIBenchPlugin {
public:
  MIDIBenchArpPlugin() { SetOption(OptionArpeggiator, true); }
};

void BM_ArpeggiatorBlock(benchmark::State& state) {
  const int8 savedMode = ZAudioPluginBase::AutomationCompatibilityMode;
  ZAudioPluginBase::AutomationCompatibilityMode = 0;
  MIDIBenchFacade facade;
  MIDIBenchArpPlugin& plugin = MIDIBenchOpen<MIDIBenchArpPlugin>(facade);
  MIDIBenchChild children[4];
  for (MIDIBenchChild& c : children) plugin.AddChildProcessor(c);
  ZAudioPlugin::ZArp& arp = *plugin.GetArp();
  arp.Enabled.SetOn(true);
  arp.Rate.Value.Storage.Set(9);
  ZAudioPlugin::ZArp::ZBank& bank = arp.GetBank(1);
  for (int s = 0; s < ZAudioPlugin::ZArp::StepCount; ++s) bank.Sequence[24 * ZAudioPlugin::ZArp::StepCount + s] = 1;
  for (int key = 48; key < 64; key += 2) {
    ZMIDINoteParams note;
    note.Key = int8(key);
    note.State = 1;
    note.Velocity = 0.8;
    arp.ProcessNotePerformCore(note, true);
  }
  for (int i = 0; i < 8; ++i) arp.Process(512);
  ZEventProcessor::Global.ExecuteEvents();
  const long long allocationsBefore = ZBenchThreadAllocations;
  long long blocks = 0;
  for (auto _ : state) {
    arp.Process(512);
    if (++blocks % 64 == 0) ZBenchDrainUserInterface(state);
  }
  state.counters["allocations"] = double(ZBenchThreadAllocations - allocationsBefore);
  for (MIDIBenchChild& c : children) plugin.RemoveChildProcessor(c);
  ZEventProcessor::Global.ExecuteEvents();
  ZAudioPluginBase::AutomationCompatibilityMode = savedMode;
}
BENCHMARK(BM_ArpeggiatorBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
