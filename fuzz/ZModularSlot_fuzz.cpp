// libFuzzer target of a grid slot's document: any bytes that load as a
// document must load into a slot, or be refused with a ZException, and
// leave a slot whose routing stays inside its lanes and whose saved item
// loads again.
#include <cstddef>
#include <cstdint>

#include "data/ZXmlStore.h"
#include "FuzzDocument.h"
#include "product/ZAudioPluginModular.h"

namespace {

ZAudioPlugin& MakeFuzzModule(ZPluginCreateParams& params) { return *new ZAudioPlugin(params); }

class FuzzModularHost : public ZAudioPluginModular {
public:
  FuzzModularHost() : ZAudioPluginModular(Params()) {
    SetLaneCount(6);
    AddPluginDescriptor(new ZPluginDescriptor("Fixed", "", "", "Fuzz", MakeFuzzModule, "", 2, 1, false));
    AddPluginDescriptor(new ZPluginDescriptor("Free", "", "", "Fuzz", MakeFuzzModule, "", -2, -2, false));
    for (int i = 0; i < GetPluginDescriptorCount(); ++i)
      new ZModularSubPlugin(*this, GetPluginDescriptor(i), GetUniqueSubPluginFullName("Slot"));
  }
  static ZPluginCreateParams Params() {
    ZPluginCreateParams params;
    params.Name = "Fuzz";
    return params;
  }
};

// Every lane the slot's routing names lies inside the grid.
void CheckRouting(ZAudioPluginModular::ZModularSubPlugin& slot, int lanes) {
  slot.Initialize(lanes - 1);
  if (slot.InputCount < 0 || slot.InputCount > lanes || slot.OutputCount < 0 || slot.OutputCount > lanes)
    __builtin_trap();
  const uint64 outside = lanes >= 64 ? 0 : ~((uint64(1) << lanes) - 1);
  if ((slot.InputMask | slot.OutputMask | slot.StolenInputMask) & outside) __builtin_trap();
  if (slot.FeedbackLane < -1 || slot.FeedbackLane > 15) __builtin_trap();
  if (slot.GetBankCount() < 1 || slot.GetBankCount() > 64) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzModularHost host;
  ZXmlItem item;
  if (!FuzzLoadBytes(item, data, size)) return 0;
  for (int i = 0; i < host.GetSubPluginCount(); ++i) {
    auto& slot = static_cast<ZAudioPluginModular::ZModularSubPlugin&>(host.GetSubPlugin(i));
    try {
      ZXmlStore load(item, 0);
      slot.Store(load);
    } catch (const ZException&) {
    }
    CheckRouting(slot, host.GetLaneCount());
    ZXmlStoreSave save("Plugin");
    slot.Store(save);
    ZXmlStore again(save.GetItem(), 0);
    try {
      slot.Store(again);
    } catch (const ZException&) {
      __builtin_trap();
    }
  }
  return 0;
}
