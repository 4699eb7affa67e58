// libFuzzer target of the "$" line form: the input is the line ("$" is put
// in front when missing) given to the automatic loader. Any bytes must give
// a tree or a ZException; a loaded tree must survive its own line again.
#include "FuzzDocument.h"
#include "data/ZBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto load = [](ZXmlItem& item, ZStream& stream) { item.Load(stream); };
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size, size == 0 || data[0] != '$' ? "$" : nullptr);
  ZXmlItem item;
  try {
    item.Load(stream);
  } catch (const ZException&) {
    return 0;
  }
  ZStringT<60> line;
  try {
    line = item.SaveBASE64();
  } catch (const ZException&) {
    return 0;
  }
  const ZBuffer bytes = line.GetUTF8(0);
  ZMemoryStream again;
  again.Write(bytes.GetData(), bytes.GetSize());
  ExpectLoads(again, load);
  return 0;
}
