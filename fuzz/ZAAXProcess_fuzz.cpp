// libFuzzer target of what an AAX host hands to an instance: the bytes
// become MIDI packets, a transport, a side-chain index and a block length,
// and one batch is processed; then the same bytes are handed over as the
// settings chunk and as the kit's parameter chunk. Nothing may crash, hang
// or write outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzHostPlugin.h"
#include "aax/aaxhost.h"
#include "appkit/ZMessageBox.h"
#include "hosts/aax/ZAAXEntry.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"

namespace {

using ZFuzzHost::ZFuzzHostPlugin;
using ZFuzzHost::ZFuzzReader;

ZAudioPlugin* ZFuzzAAXMake(const ZPluginCreateParams& params) { return new ZFuzzHostPlugin(params); }

struct ZFuzzAAX {
  AAXHost::Collection Collection;
  AAXHost::Controller Controller;
  const AAXHost::Component* Stereo = nullptr;
  ZAudioPluginAAXAdapter* Adapter = nullptr;
  AAXHost::Instance* Instance = nullptr;
};

ZFuzzAAX& ZFuzzAAXHost() {
  static ZFuzzAAX* host = [] {
    ZSetMessageBoxSinkForTesting([](const char*, std::size_t) {});
    ZSetPluginFactory(&ZFuzzAAXMake);
    auto* h = new ZFuzzAAX;
    AAXRegisterPlugIn(&h->Collection);
    h->Stereo = h->Collection.Effects[0].Descriptor->Components.back();
    h->Adapter = static_cast<ZAudioPluginAAXAdapter*>(ZAAXDispatchCreateInstance("Vandrell", ""));
    h->Adapter->Initialize(&h->Controller, nullptr);
    h->Instance = new AAXHost::Instance(*h->Stereo, 3, 256);
    h->Instance->Prepare(*h->Adapter);
    return h;
  }();
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZFuzzAAX& host = ZFuzzAAXHost();
  ZFuzzReader reader(data, size);
  static AAX_CMidiPacket packets[64];
  const uint32_t count = reader.Take<uint8_t>() % 64;
  for (uint32_t i = 0; i < count; ++i) {
    packets[i].mTimestamp = reader.Take<uint32_t>();
    packets[i].mLength = reader.Take<uint32_t>();
    for (unsigned char& byte : packets[i].mData) byte = reader.Take<uint8_t>();
  }
  host.Instance->MIDIIn.SetIncoming(std::vector<AAX_CMidiPacket>(packets, packets + count));
  host.Instance->MIDIOut.ClearPosted();
  AAXHost::Transport& t = host.Controller.HostTransport;
  t.Tempo = reader.Take<double>();
  t.Numerator = reader.Take<int32_t>();
  t.Denominator = reader.Take<int32_t>();
  t.Ticks = reader.Take<int64_t>();
  t.Looping = reader.Take<uint8_t>() & 1;
  t.LoopStart = reader.Take<int64_t>();
  t.LoopEnd = reader.Take<int64_t>();
  t.SampleLocation = reader.Take<int64_t>();
  t.Playing = reader.Take<uint8_t>() & 1;
  host.Instance->SetSideChainIndex(reader.Take<int32_t>());
  host.Instance->SetLength(reader.Take<uint8_t>());
  AAXHost::Instance* one = host.Instance;
  AAXHost::ProcessBatch(host.Stereo->Process, &one, 1);

  std::vector<char> memory(sizeof(AAX_SPlugInChunk) + size);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.data());
  chunk->fSize = int32_t(size);
  if (size) std::memcpy(AAX_ChunkData(chunk), data, size);
  host.Adapter->SetChunk(ZAAXChunkID, chunk);
  host.Adapter->SetChunk(AAX_CEffectParameters::ParameterChunkID, chunk);
  return 0;
}
