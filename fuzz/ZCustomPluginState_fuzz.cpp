// libFuzzer target of the product's host state: any bytes handed to
// LoadSettings of a product instance must load (damaged keys, slot arrays of
// any length and content, editor sizes) or be refused with the error
// message, and leave an instance that saves and loads again.
#include "FuzzPluginState.h"
#include "product/ZCustomPlugin.h"

namespace {

ZCustomPlugin& NewProduct() {
  FuzzStateQuiet();
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  return *new ZCustomPlugin(params);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzStateHost host(NewProduct());
  host.LoadSaveLoad(data, size);
  return 0;
}
