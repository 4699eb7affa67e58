// libFuzzer target of the global GUI settings: any bytes read as "GPU.xml"
// load into the switches (a frame rate that gives no tick interval loads as
// the default) and save again, never crashing or hanging.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzDocument.h"
#include "gui/style/ZWindowsModule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem item(ZStringT<60>("GPU"));
  FuzzLoadBytes(item, data, size);
  try {
    ZXmlStore loading(item, 0);
    ZWindows::StoreGPUSettings(loading);
    if (ZWindows::FPS < 1 || ZWindows::GetTickInterval() < 0) std::abort();
    ZXmlStore saving(item, ZXmlStore::Saving);
    ZWindows::StoreGPUSettings(saving);
  } catch (const ZException&) {
  }
  return 0;
}
