// The VST 3 adapter's process against the recording host doing the same
// work: 512-sample stereo blocks of the test effect, each with 100
// parameter points and 50 notes. Run both in one invocation, interleaved:
//   bench_hosts --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
// and compare the medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "support/ZRecordingHost.h"
#include "support/effect/ZTestEffect.h"
#include "vst3/vst3host.h"

namespace {

// Block size shared by both benchmarks, so the adapter and the recording host process identical
// spans.
constexpr int ZBenchBlock = 512;

ZPluginCreateParams ZBenchParams() {
  ZPluginCreateParams params;
  params.Name = "Vandrell";
  return params;
}

// The gain value for point i. For example, i = 0 gives 0.2 and i = 99 gives 0.695, so all 100
// values are distinct.
double PointValue(int i) { return 0.2 + 0.005 * (i % 100); }
// Offsets 5 * i mod 511. For i below 100 that is 0 .. 495, rising and inside the block.
int PointOffset(int i) { return (i * 5) % (ZBenchBlock - 1); }

// Runs the VST 3 lifecycle in order: initialize, setupProcessing, setActive, setProcessing before
// process, then the reverse before release.
void BM_VST3AdapterProcess(benchmark::State& state) {
  using namespace Steinberg;
  using namespace Steinberg::Vst;
  ZAudioPlugin::SurroundActivated = false;
  ZTestEffect* plugin = new ZTestEffect(ZBenchParams());
  auto* adapter = new ZAudioPluginVST3Adapter(*plugin);
  HostApplication application("Bench");
  adapter->initialize(&application);
  ProcessSetup setup{kRealtime, kSample32, ZBenchBlock, 48000.0};
  adapter->setupProcessing(setup);
  adapter->setActive(true);
  adapter->setProcessing(true);
  // The gain parameter's index in the plug-in serves as the VST 3 parameter ID of the automation.
  const ParamID gain = ParamID(plugin->GetParameterIndex(plugin->Gain));
  std::vector<float> in[2], out[2];
  float* ins[2];
  float* outs[2];
  for (int c = 0; c < 2; ++c) {
    in[c].resize(ZBenchBlock);
    out[c].resize(ZBenchBlock);
    for (int i = 0; i < ZBenchBlock; ++i) in[c][size_t(i)] = float(std::sin(0.01 * i));
    ins[c] = in[c].data();
    outs[c] = out[c].data();
  }
  ParameterChanges changes(256, 128);
  EventList events(256), outgoing(4096);
  AudioBusBuffers inBus, outBus;
  inBus.numChannels = outBus.numChannels = 2;
  inBus.channelBuffers32 = ins;
  outBus.channelBuffers32 = outs;
  ProcessData data;
  data.numSamples = ZBenchBlock;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = &changes;
  data.inputEvents = &events;
  data.outputEvents = &outgoing;
  // Untimed refill: the lists are cleared and refilled each iteration, so every process call sees
  // the same 100 points and 50 notes and the outgoing list doesn't accumulate.
  for (auto _ : state) {
    state.PauseTiming();
    changes.Clear();
    events.Clear();
    outgoing.Clear();
    for (int i = 0; i < 100; ++i) changes.AddPoint(gain, PointOffset(i), PointValue(i));
    // The same note offsets as the VST 2 benchmark, 9 * i mod 512.
    for (int i = 0; i < 50; ++i) events.AddNoteOn((i * 9) % ZBenchBlock, 0, int16(40 + i), 0.5f);
    state.ResumeTiming();
    adapter->process(data);
    benchmark::DoNotOptimize(out[0][0]);
  }
  adapter->setProcessing(false);
  adapter->setActive(false);
  adapter->terminate();
  adapter->release();
}

// The recording host doing the same block, gain automation and notes, as the comparison point for
// BM_VST3AdapterProcess.
void BM_RecordingHostProcess(benchmark::State& state) {
  ZAudioPlugin::SurroundActivated = false;
  ZRecordingHost host;
  ZTestEffect& plugin = host.Open(std::make_unique<ZTestEffect>(ZBenchParams()), 48000.0, 2, 2);
  const int gain = plugin.GetParameterIndex(plugin.Gain);
  ZHostBuffers in(1, 2, ZBenchBlock), out(1, 2, ZBenchBlock);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < ZBenchBlock; ++i) in.Channel(0, c)[i] = float(std::sin(0.01 * i));
  for (auto _ : state) {
    state.PauseTiming();
    host.ClearCalls();
    // Automation is queued untimed, like the adapter's parameter points, so only ProcessBlock is
    // measured.
    for (int i = 0; i < 100; ++i) host.QueueAutomation(PointOffset(i), gain, PointValue(i));
    for (int i = 0; i < 50; ++i) host.QueueMIDI((i * 9) % ZBenchBlock, 0x90, uint8_t(40 + i), 64, 1);
    state.ResumeTiming();
    host.ProcessBlock(in.Get(), out.Get(), ZBenchBlock);
    benchmark::DoNotOptimize(out.Channel(0, 0)[0]);
  }
}

BENCHMARK(BM_VST3AdapterProcess);
BENCHMARK(BM_RecordingHostProcess);

}  // namespace
