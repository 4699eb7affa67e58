// The Audio Unit adapter's render cycles against the recording host doing
// the same work: 512-sample stereo blocks of the test effect, each with 50
// notes (the host's note calls are outside the timing; the adapter's queue
// hand-over, transport and input pull are inside), alternating in rounds of
// 64 blocks (see ZBenchAlternate.h):
//   bench_hosts --benchmark_filter=AgainstDirect
// and read the counters adapter_us, direct_us and ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ZBenchAlternate.h"
#include "audiotoolbox/AudioToolbox.h"
#include "hosts/au/ZAUEntry.h"
#include "support/ZRecordingHost.h"
#include "support/effect/ZTestEffect.h"

namespace ZAUProcessBench {

// Block is the sample count of each render and of the direct host's blocks; BlocksPerRound is
// passed to ZBenchAlternate::Run.
constexpr UInt32 Block = 512;
constexpr int Notes = 50;
constexpr int BlocksPerRound = 64;

// This is filled once with a sine and copied by Feed into every input buffer the unit pulls.
std::vector<float> gZAUBenchInput;

// The unit's input render callback copies frames * 4 bytes (32-bit float samples) into each
// buffer; the input holds only Block samples, and the maximum frames per slice is set to Block
// below.
OSStatus Feed(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
              AudioBufferList* data) {
  for (UInt32 b = 0; b < data->mNumberBuffers; ++b) std::memcpy(data->mBuffers[b].mData, gZAUBenchInput.data(), frames * 4);
  return noErr;
}

// Spreads the notes over the block: i * 9 mod 512, so i = 49 gives 441, and all 50 offsets are
// distinct and inside 0 to 511.
UInt32 NoteOffset(int i) { return UInt32((i * 9) % int(Block)); }

void BM_AUAdapterAgainstDirect(benchmark::State& state) {
  // These are set before OpenComponentEntry, so the adapter built there makes the test effect.
  ZAudioPlugin::SurroundActivated = false;
  ZSetPluginFactory(&ZCreateTestEffect);
  gZAUBenchInput.resize(Block);
  for (UInt32 i = 0; i < Block; ++i) gZAUBenchInput[i] = float(std::sin(0.01 * i));
  AudioComponentInstance unit = nullptr;
  if (OpenComponentEntry(ZAudioPluginAUAdapterEntry, &unit) != noErr) {
    state.SkipWithError("no unit");
    return;
  }
  // The same 48 kHz stereo format is used for the unit's input and output, matching the direct
  // host opened at 48000 Hz with two inputs and two outputs.
  const AudioStreamBasicDescription format = ZCanonicalFormat(48000.0, 2);
  AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, sizeof format);
  AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, sizeof format);
  const UInt32 frames = Block;
  AudioUnitSetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                       sizeof frames);
  AURenderCallbackStruct feed{&Feed, nullptr};
  AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &feed, sizeof feed);
  // The unit is initialised only after every property above is set.
  AudioUnitInitialize(unit);
  std::vector<float> out[2] = {std::vector<float>(Block), std::vector<float>(Block)};
  std::vector<unsigned char> listBytes(ZAudioBufferListSize(2));
  auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
  AudioTimeStamp time{};
  time.mFlags = kAudioTimeStampSampleTimeValid;

  ZPluginCreateParams params;
  params.Name = "Vandrell";
  ZRecordingHost direct;
  direct.Open(std::make_unique<ZTestEffect>(params), 48000.0, 2, 2, "AU");
  ZHostBuffers in(1, 2, int(Block)), directOut(1, 2, int(Block));
  for (int c = 0; c < 2; ++c)
    for (UInt32 i = 0; i < Block; ++i) in.Channel(0, c)[i] = gZAUBenchInput[i];

  ZBenchAlternate::Run(
      state, BlocksPerRound,
      [&] {
        // Each note is a note-on (status 0x90) for notes 40 to 89 at velocity 64, placed at its
        // offset within the coming block.
        for (int i = 0; i < Notes; ++i) MusicDeviceMIDIEvent(unit, 0x90, UInt32(40 + i), 64, NoteOffset(i));
        list->mNumberBuffers = 2;
        for (UInt32 c = 0; c < 2; ++c) list->mBuffers[c] = {1, Block * 4, out[c].data()};
      },
      [&] {
        AudioUnitRenderActionFlags flags = 0;
        AudioUnitRender(unit, &flags, &time, 0, Block, list);
        // The sample time advances by one block after each render, so the transport moves forward.
        time.mSampleTime += Block;
        benchmark::DoNotOptimize(out[0][0]);
      },
      [&] {
        // Clears the host's recorded calls before the new notes are queued, so the record does not
        // grow from round to round.
        direct.ClearCalls();
        for (int i = 0; i < Notes; ++i) direct.QueueMIDI(int(NoteOffset(i)), 0x90, uint8_t(40 + i), 64, 0);
      },
      [&] {
        direct.ProcessBlock(in.Get(), directOut.Get(), int(Block));
        benchmark::DoNotOptimize(directOut.Channel(0, 0)[0]);
      });
  AudioComponentInstanceDispose(unit);
  ZSetPluginFactory(nullptr);
}

// With manual time, the library reports only the iteration times given through SetIterationTime,
// not the loop's wall time.
BENCHMARK(BM_AUAdapterAgainstDirect)->UseManualTime();

}  // namespace ZAUProcessBench
