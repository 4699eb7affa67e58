// libFuzzer target of the text XML reader alone: any bytes must give a tree
// or a ZException (never a crash, hang or unbounded allocation). A tree that
// the minimal writer accepts must read back.
#include "FuzzDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto load = [](ZXmlItem& item, ZStream& stream) { item.LoadXML(stream); };
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  ZXmlItem item;
  try {
    item.LoadXML(stream);
  } catch (const ZException&) {
    return 0;
  }
  ZMemoryStream saved;
  try {
    item.SaveXML(saved, 0, 1);
  } catch (const ZException&) {
    return 0;
  }
  ExpectLoads(saved, load);
  return 0;
}
