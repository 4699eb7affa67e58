// libFuzzer target of what a VST 3 host hands to a block: the bytes become
// parameter points (any identifier, offset and value, NaN included), host
// events (any type, channel, pitch, size and data) and a transport context,
// and one block is processed; then the same bytes are handed over as a
// state. Nothing may crash, hang or write outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "appkit/ZMessageBox.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "FuzzHostPlugin.h"
#include "vst3/vst3host.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

using ZFuzzHost::ZFuzzReader;
using ZFuzzHost::ZFuzzHostPlugin;

ZAudioPluginVST3Adapter& ZFuzzAdapter() {
  static ZAudioPluginVST3Adapter* adapter = [] {
    ZSetMessageBoxSinkForTesting([](const char*, std::size_t) {});
    ZPluginCreateParams params;
    params.Name = "Vandrell";
    auto* a = new ZAudioPluginVST3Adapter(*new ZFuzzHostPlugin(params));
    static HostApplication application("Fuzz");
    a->initialize(&application);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    a->setupProcessing(setup);
    a->setActive(true);
    a->setProcessing(true);
    return a;
  }();
  return *adapter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZAudioPluginVST3Adapter& adapter = ZFuzzAdapter();
  static ParameterChanges changes(64, 16);
  static EventList events(64), outgoing(4096);
  changes.Clear();
  events.Clear();
  outgoing.Clear();
  ZFuzzReader reader(data, size);
  const int samples = 1 + reader.Take<uint8_t>();
  const int points = reader.Take<uint8_t>() % 64;
  for (int i = 0; i < points && !reader.Done(); ++i) {
    const ParamID id = reader.Take<uint16_t>();
    const int32 offset = reader.Take<int16_t>();
    changes.AddPoint(id, offset, reader.Take<double>());
  }
  const int count = reader.Take<uint8_t>() % 64;
  for (int i = 0; i < count && !reader.Done(); ++i) {
    Event e{};
    e.type = reader.Take<uint16_t>() % 5;
    e.sampleOffset = reader.Take<int16_t>();
    const size_t payload = sizeof(e.payload);
    for (size_t k = 0; k < payload; ++k) e.payload[k] = reader.Take<uint8_t>();
    if (e.type == Event::kDataEvent) {
      // The bytes point into the input, with a size the host claims.
      e.data.size = reader.Take<uint8_t>() % 8;
      e.data.bytes = size >= e.data.size ? data + (size - e.data.size) : nullptr;
    }
    events.addEvent(e);
  }
  ProcessContext context;
  context.state = reader.Take<uint32_t>();
  context.tempo = reader.Take<double>();
  context.timeSigNumerator = reader.Take<int32_t>();
  context.timeSigDenominator = reader.Take<int32_t>();
  context.barPositionMusic = reader.Take<double>();
  context.cycleStartMusic = reader.Take<double>();
  context.cycleEndMusic = reader.Take<double>();

  static float buffers[4][256];
  float* ins[2] = {buffers[0], buffers[1]};
  float* outs[2] = {buffers[2], buffers[3]};
  AudioBusBuffers in, out;
  in.numChannels = 1 + reader.Take<uint8_t>() % 4;
  out.numChannels = 2;
  float* wide[4] = {buffers[0], buffers[1], buffers[0], buffers[1]};
  in.channelBuffers32 = in.numChannels > 2 ? wide : ins;
  out.channelBuffers32 = outs;
  ProcessData block;
  block.numSamples = samples;
  block.numInputs = 1;
  block.numOutputs = 1;
  block.inputs = &in;
  block.outputs = &out;
  block.inputParameterChanges = &changes;
  block.inputEvents = &events;
  block.outputEvents = &outgoing;
  block.processContext = &context;
  adapter.process(block);

  MemoryStream state(std::vector<uint8>(data, data + size));
  adapter.setState(&state);
  return 0;
}
