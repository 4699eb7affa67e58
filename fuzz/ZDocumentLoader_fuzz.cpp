// libFuzzer target of the automatic document loader: any bytes must give a
// tree or a ZException (never a crash, hang or unbounded allocation). A
// loaded tree is written again in every form, and whatever a writer accepts
// must load again (the writers refuse names that would not read back).
#include "FuzzDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto load = [](ZXmlItem& item, ZStream& stream) { item.Load(stream); };
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  ZXmlItem item;
  try {
    item.Load(stream);
  } catch (const ZException&) {
    return 0;
  }
  for (int form = 0; form < 5; ++form) {
    ZMemoryStream saved;
    try {
      switch (form) {
        case 0: item.SaveZBX(saved, 0); break;
        case 1: item.SaveZBX(saved, 1); break;
        case 2: item.SaveXML(saved, 0, 0); break;
        case 3: item.SaveXML(saved, 0, 1); break;
        default: item.SaveXML(saved, 1, 0); break;
      }
    } catch (const ZException&) {
      continue;
    }
    ExpectLoads(saved, load);
  }
  return 0;
}
