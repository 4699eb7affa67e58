// The VST 2 and AAX adapters' blocks against the recording host doing the
// same work: 512-sample stereo blocks of the test effect, each with 50
// notes (the host's delivery of the notes is outside the timing; the
// adapter's queueing and hand-over are inside), alternating in rounds of 64
// blocks (see ZBenchAlternate.h):
//   bench_hosts --benchmark_filter=AgainstDirect
// and read the counters adapter_us, direct_us and ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ZBenchAlternate.h"
#include "aax/aaxhost.h"
#include "hosts/aax/ZAAXEntry.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "support/ZRecordingHost.h"
#include "support/effect/ZTestEffect.h"
#include "vst2/vst2host.h"

namespace ZVST2ProcessBench {

// Samples per block. It sizes the adapter's and the anchor's buffers and bounds every note offset,
// so both sides process exactly the same span.
constexpr int Block = 512;
constexpr int Notes = 50;
// Each Run iteration times 64 adapter blocks and 64 anchor blocks, so one round is 128 timed
// calls.
constexpr int BlocksPerRound = 64;

// Both sides build the test effect from these same creation parameters, so they do the same work
// per block.
ZPluginCreateParams Params() {
  ZPluginCreateParams params;
  params.Name = "Vandrell";
  return params;
}

// Note i lands at sample 9 * i mod 512. For 50 notes that is 0, 9, ..., 441, so the offsets are
// distinct, rising and all inside one block.
int NoteOffset(int i) { return (i * 9) % Block; }

// The adapter side's audio: both channels hold the same sine as the anchor's input. Ins and Outs
// point into the vectors, so a copied Tone would still point at the original's buffers.
struct Tone {
  std::vector<float> In[2], Out[2];
  float* Ins[2];
  float* Outs[2];
  Tone() {
    for (int c = 0; c < 2; ++c) {
      In[c].resize(Block);
      Out[c].resize(Block);
      for (int i = 0; i < Block; ++i) In[c][size_t(i)] = float(std::sin(0.01 * i));
      Ins[c] = In[c].data();
      Outs[c] = Out[c].data();
    }
  }
};

// The anchor: the recording host with the same plug-in, notes and input.
struct Direct {
  ZRecordingHost Host;
  ZHostBuffers In{1, 2, Block}, Out{1, 2, Block};
  explicit Direct(const char* format) {
    // The anchor runs at 48000 Hz, stereo in and out, the same rate the VST 2 side sets through
    // effSetSampleRate.
    Host.Open(std::make_unique<ZTestEffect>(Params()), 48000.0, 2, 2, format);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < Block; ++i) In.Channel(0, c)[i] = float(std::sin(0.01 * i));
  }
  // Untimed. It clears the calls recorded in the previous block and queues the 50 note-ons:
  // pitches 40 .. 89, velocity 64, at NoteOffset positions. This mirrors the adapter's event
  // block.
  void Prepare() {
    Host.ClearCalls();
    for (int i = 0; i < Notes; ++i) Host.QueueMIDI(NoteOffset(i), 0x90, uint8_t(40 + i), 64, 0);
  }
  // The timed call. DoNotOptimize on the first output sample keeps the block's result observable.
  void Process() {
    Host.ProcessBlock(In.Get(), Out.Get(), Block);
    benchmark::DoNotOptimize(Out.Channel(0, 0)[0]);
  }
};

// The VST 2 adapter is opened through the recording VST 2 host. One VstEvents block is built once
// and handed to the adapter before every processed block.
void BM_VST2AdapterAgainstDirect(benchmark::State& state) {
  using namespace Vst2;
  ZAudioPlugin::SurroundActivated = false;
  RecordingHost host;
  ZTestEffect* plugin = new ZTestEffect(Params());
  {
    RecordingHost::CreationScope scope(host);
    host.Attach((new ZAudioPluginVSTAdapter(&RecordingHost::Callback, *plugin, ZVST2UniqueID))->getAeffect());
  }
  // Sample rate, then block size, then effMainsChanged 1 switch the plug-in on before any
  // processing, in the order a host uses.
  host.Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
  host.Dispatch(effSetBlockSize, 0, Block);
  host.Dispatch(effMainsChanged, 0, 1);
  AEffect* effect = host.Effect();
  Tone tone;
  std::vector<VstMidiEvent> events(Notes);
  // A raw buffer for the VstEvents header followed by one 8-byte pointer slot per note: 32 + 8 *
  // 50 = 432 bytes.
  std::vector<unsigned char> storage(32 + 8 * Notes);
  auto* block = reinterpret_cast<VstEvents*>(storage.data());
  block->numEvents = Notes;
  for (int i = 0; i < Notes; ++i) {
    events[size_t(i)] = VstMidiEvent{};
    events[size_t(i)].type = kVstMidiType;
    events[size_t(i)].byteSize = 32;
    events[size_t(i)].deltaFrames = NoteOffset(i);
    events[size_t(i)].midiData[0] = char(0x90);
    events[size_t(i)].midiData[1] = char(40 + i);
    events[size_t(i)].midiData[2] = 64;
    // Each slot points into events. That vector is never resized afterwards, so the pointers stay
    // valid for the whole run.
    VstEventSlots(block)[i] = reinterpret_cast<VstEvent*>(&events[size_t(i)]);
  }
  Direct direct("VST");
  ZBenchAlternate::Run(
      state, BlocksPerRound, [&] { host.ClearRecords(); },
      [&] {
        // Inside the timing, as the file's header says: every adapter block receives all 50 notes
        // again, then renders.
        effect->dispatcher(effect, effProcessEvents, 0, 0, block, 0.0f);
        effect->processReplacing(effect, tone.Ins, tone.Outs, Block);
        benchmark::DoNotOptimize(tone.Out[0][0]);
      },
      [&] { direct.Prepare(); }, [&] { direct.Process(); });
  // Closed only after Run, so the adapter stays alive for every round.
  host.Close();
}

void BM_AAXAdapterAgainstDirect(benchmark::State& state) {
  ZAudioPlugin::SurroundActivated = false;
  // The factory is set before AAXRegisterPlugIn and reset to null at the end, so the registration
  // sees the test effect.
  ZSetPluginFactory(&ZCreateTestEffect);
  AAXHost::Collection collection;
  AAXRegisterPlugIn(&collection);
  // When several components declare stereo input and output, the loop keeps the last match from
  // the first effect's descriptor.
  const AAXHost::Component* stereo = nullptr;
  for (const AAXHost::Component* c : collection.Effects[0].Descriptor->Components)
    if (c->Properties->Get(AAX_eProperty_OutputStemFormat) == int32_t(AAX_eStemFormat_Stereo) &&
        c->Properties->Get(AAX_eProperty_InputStemFormat) == int32_t(AAX_eStemFormat_Stereo))
      stereo = c;
  auto* adapter = new ZAudioPluginAAXAdapter(*new ZTestEffect(Params()));
  AAXHost::Controller controller;
  adapter->Initialize(&controller, nullptr);
  AAXHost::Instance instance(*stereo, 2, Block);
  instance.Prepare(*adapter);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < Block; ++i) instance.In[size_t(c)][size_t(i)] = float(std::sin(0.01 * i));
  std::vector<AAX_CMidiPacket> notes(Notes);
  for (int i = 0; i < Notes; ++i) {
    notes[size_t(i)] = AAX_CMidiPacket{};
    notes[size_t(i)].mTimestamp = uint32_t(NoteOffset(i));
    notes[size_t(i)].mLength = 3;
    notes[size_t(i)].mData[0] = 0x90;
    notes[size_t(i)].mData[1] = uint8_t(40 + i);
    notes[size_t(i)].mData[2] = 64;
  }
  instance.MIDIIn.SetIncoming(notes);
  // ProcessBatch takes an array of instance pointers, so this is a batch of one.
  AAXHost::Instance* one = &instance;
  Direct direct("AAX");
  ZBenchAlternate::Run(
      state, BlocksPerRound, [&] { instance.MIDIOut.ClearPosted(); },
      [&] {
        AAXHost::ProcessBatch(stereo->Process, &one, 1);
        benchmark::DoNotOptimize(instance.Out[0][0]);
      },
      [&] { direct.Prepare(); }, [&] { direct.Process(); });
  // Teardown runs in reverse: Uninitialize before the adapter is deleted, then the factory is
  // cleared.
  adapter->Uninitialize();
  delete adapter;
  ZSetPluginFactory(nullptr);
}

// Manual time: the time column is the adapter's round time, set through SetIterationTime, while
// the anchor appears only in the counters.
BENCHMARK(BM_VST2AdapterAgainstDirect)->UseManualTime();
BENCHMARK(BM_AAXAdapterAgainstDirect)->UseManualTime();

}  // namespace ZVST2ProcessBench
