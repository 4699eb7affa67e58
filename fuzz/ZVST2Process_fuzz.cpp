// libFuzzer target of what a VST 2 host hands to an instance: the bytes
// become MIDI and other events (any type, size and data), parameter values
// (any index and value, NaN included), speaker arrangements, time
// information and a process level, and one block is processed; then the
// same bytes are handed over as a chunk. Nothing may crash, hang or write
// outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzHostPlugin.h"
#include "appkit/ZMessageBox.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "hosts/vst2/ZVST2Entry.h"
#include "vst2/vst2host.h"

using namespace Vst2;

namespace {

using ZFuzzHost::ZFuzzHostPlugin;
using ZFuzzHost::ZFuzzReader;

RecordingHost& ZFuzzVST2Host() {
  static RecordingHost* host = [] {
    ZSetMessageBoxSinkForTesting([](const char*, std::size_t) {});
    auto* h = new RecordingHost;
    ZPluginCreateParams params;
    params.Name = "Vandrell";
    RecordingHost::CreationScope scope(*h);
    h->Attach((new ZAudioPluginVSTAdapter(&RecordingHost::Callback, *new ZFuzzHostPlugin(params), ZVST2UniqueID))
                  ->getAeffect());
    h->Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    h->Dispatch(effMainsChanged, 0, 1);
    h->HasTime = true;
    return h;
  }();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RecordingHost& host = ZFuzzVST2Host();
  AEffect* effect = host.Effect();
  host.ClearRecords();
  ZFuzzReader reader(data, size);
  const int samples = 1 + reader.Take<uint8_t>();
  static VstEvent events[64];
  static unsigned char block[32 + 8 * 64];
  auto* list = reinterpret_cast<VstEvents*>(block);
  list->numEvents = reader.Take<uint8_t>() % 64;
  for (int i = 0; i < list->numEvents; ++i) {
    VstEvent& e = events[i];
    e.type = reader.Take<uint8_t>() % 8;
    e.byteSize = reader.Take<int32_t>();
    e.deltaFrames = reader.Take<int32_t>();
    e.flags = reader.Take<int32_t>();
    for (char& byte : e.data) byte = char(reader.Take<uint8_t>());
    VstEventSlots(list)[i] = reader.Take<uint8_t>() == 0xFF ? nullptr : &e;
  }
  host.Dispatch(effProcessEvents, 0, 0, list);
  const int points = reader.Take<uint8_t>() % 16;
  for (int i = 0; i < points && !reader.Done(); ++i) {
    const VstInt32 index = reader.Take<int16_t>();
    effect->setParameter(effect, index, reader.Take<float>());
  }
  VstSpeakerArrangement in{}, out{};
  in.numChannels = reader.Take<int8_t>();
  out.numChannels = reader.Take<int8_t>();
  const uint8_t which = reader.Take<uint8_t>();
  host.Dispatch(effSetSpeakerArrangement, 0, (which & 1) ? reinterpret_cast<VstIntPtr>(&in) : 0,
                (which & 2) ? &out : nullptr);
  host.Time = VstTimeInfo{};
  host.Time.samplePos = reader.Take<double>();
  host.Time.ppqPos = reader.Take<double>();
  host.Time.tempo = reader.Take<double>();
  host.Time.barStartPos = reader.Take<double>();
  host.Time.cycleStartPos = reader.Take<double>();
  host.Time.cycleEndPos = reader.Take<double>();
  host.Time.timeSigNumerator = reader.Take<int32_t>();
  host.Time.timeSigDenominator = reader.Take<int32_t>();
  host.Time.flags = reader.Take<int32_t>();
  host.ProcessLevel = reader.Take<uint8_t>() % 6;

  static float buffers[4][256];
  float* ins[2] = {buffers[0], buffers[1]};
  float* outs[2] = {buffers[2], buffers[3]};
  effect->processReplacing(effect, ins, outs, samples);

  std::vector<uint8_t> chunk(data, data + size);
  host.Dispatch(effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data());
  return 0;
}
