// libFuzzer target of a binding's document form: any document loads into a
// macro control's binding (or gives a ZException), and what loaded maps
// source values, manages its dependencies and saves again without a crash,
// a hang or an allocation that grows with the input.
#include "FuzzDocument.h"
#include "data/ZXmlStore.h"
#include "plugin/ZMultiParameter.h"
#include "plugin/ZParameterAccess.h"

namespace {

class FuzzPlugin : public ZAudioPlugin {
public:
  FuzzPlugin() {
    Gain.SetD(this, "Gain", "", "");
    CreateMultiParameters(4);
    InitializeParameters(1);
  }
  ZParameterDoubleT<ZValuePercents, double> Gain;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem root;
  if (!FuzzLoadDocument(root, data, size)) return 0;
  static FuzzPlugin plugin;
  ZList<ZAudioPlugin::ZMultiParameterItem, 0> set;
  for (ZXmlItem* child = root.GetChildren().GetFirst(); child; child = child->GetNext()) {
    auto* binding = new ZAudioPlugin::ZMultiParameterItem(plugin);
    set.Add(binding);
    try {
      ZXmlStore store(*child, 0);
      binding->Store(store, plugin);
    } catch (const ZException&) {
      continue;
    }
    for (double s : {0.0, 0.3, 1.0}) (void)binding->Map(s, set, set.GetCount() - 1);
    binding->ManageDependency(0, true);
    binding->ManageDependency(0, false);
    ZXmlItem saved("Parameter");
    ZXmlStore save(saved, ZXmlStore::Saving);
    binding->Store(save, plugin);
  }
  return 0;
}
