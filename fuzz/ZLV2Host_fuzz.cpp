// libFuzzer target of what an LV2 host hands to an instance: the bytes
// become the control ports' values, an atom sequence on the control port
// (its events' sizes as they come, the sequence's own size within its
// buffer, as a host keeps it) and a block length, and one block is run;
// then the same bytes are handed over as the state property, of the chunk
// type and of another. Nothing may crash, hang or read outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FuzzHostPlugin.h"
#include "appkit/ZMessageBox.h"
#include "hosts/lv2/ZAudioPluginLV2Adapter.h"
#include "hosts/lv2/ZLV2Entry.h"

#include <lv2/atom/atom.h>

namespace {

using ZFuzzHost::ZFuzzHostPlugin;
using ZFuzzHost::ZFuzzReader;

ZAudioPlugin* ZFuzzLV2Make(const ZPluginCreateParams& params) { return new ZFuzzHostPlugin(params); }

struct ZFuzzLV2 {
  std::map<std::string, LV2_URID> Ids;
  LV2_URID_Map Map{this, &ZFuzzLV2::MapURI};
  LV2_Feature MapFeature{LV2_URID__map, &Map};
  const LV2_Descriptor* Descriptor = nullptr;
  LV2_Handle Handle = nullptr;
  float In[2][256] = {};
  float Out[2][256] = {};
  float Controls[8] = {};
  alignas(8) uint8_t Sequence[4096] = {};
  static LV2_URID MapURI(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = static_cast<ZFuzzLV2*>(handle)->Ids;
    auto found = ids.find(uri);
    return found != ids.end() ? found->second : (ids[uri] = LV2_URID(ids.size() + 1));
  }
};

ZFuzzLV2& ZFuzzLV2Host() {
  static ZFuzzLV2* host = [] {
    ZSetMessageBoxSinkForTesting([](const char*, std::size_t) {});
    ZSetPluginFactory(&ZFuzzLV2Make);
    auto* h = new ZFuzzLV2;
    const LV2_Feature* features[] = {&h->MapFeature, nullptr};
    h->Descriptor = lv2_descriptor(0);
    h->Handle = h->Descriptor->instantiate(h->Descriptor, 48000.0, "", features);
    const ZLV2Layout& layout = static_cast<ZAudioPluginLV2Adapter*>(h->Handle)->GetLayout();
    for (int c = 0; c < 2; ++c) {
      h->Descriptor->connect_port(h->Handle, uint32_t(layout.AudioIn(c)), h->In[c]);
      h->Descriptor->connect_port(h->Handle, uint32_t(layout.AudioOut(c)), h->Out[c]);
    }
    h->Descriptor->connect_port(h->Handle, uint32_t(layout.Control()), h->Sequence);
    h->Descriptor->connect_port(h->Handle, uint32_t(layout.Latency()), &h->Controls[0]);
    h->Descriptor->connect_port(h->Handle, uint32_t(layout.Enabled()), &h->Controls[1]);
    h->Descriptor->activate(h->Handle);
    return h;
  }();
  return *host;
}

struct ZFuzzState {
  LV2_URID Key, Type;
  const uint8_t* Data;
  size_t Size;
  static const void* Get(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    const ZFuzzState& s = *static_cast<const ZFuzzState*>(h);
    if (key != s.Key) return nullptr;
    *size = s.Size;
    *type = s.Type;
    *flags = 0;
    return s.Data;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZFuzzLV2& host = ZFuzzLV2Host();
  ZFuzzReader reader(data, size);
  host.Controls[1] = reader.Take<float>();
  const uint32_t samples = reader.Take<uint8_t>();
  // The sequence: a header the host keeps within its buffer, then events
  // as the bytes give them.
  auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(host.Sequence);
  const size_t room = sizeof(host.Sequence) - sizeof(LV2_Atom);
  const size_t taken = size < room ? size : room;
  std::memset(host.Sequence, 0, sizeof(host.Sequence));
  if (taken > sizeof(LV2_Atom_Sequence_Body)) std::memcpy(&sequence->body, data, taken);
  sequence->atom.type = host.Map.map(host.Map.handle, LV2_ATOM__Sequence);
  sequence->atom.size = uint32_t(taken < sizeof(LV2_Atom_Sequence_Body) ? sizeof(LV2_Atom_Sequence_Body) : taken);
  host.Descriptor->run(host.Handle, samples);
  const auto* state = static_cast<const LV2_State_Interface*>(host.Descriptor->extension_data(LV2_STATE__interface));
  for (const char* type : {LV2_ATOM__Chunk, LV2_ATOM__String}) {
    ZFuzzState s{host.Map.map(host.Map.handle, ZLV2StateURI().c_str()), host.Map.map(host.Map.handle, type), data,
                 size};
    state->restore(host.Handle, &ZFuzzState::Get, &s, 0, nullptr);
  }
  return 0;
}
