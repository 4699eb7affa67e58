// libFuzzer target of the automatic document loader: any bytes must give a
// tree or a ZException (never a crash, hang or unbounded allocation). A
// loaded tree is written again in every form and read back, so the writers
// see whatever shapes damaged input can build.
#include <cstddef>
#include <cstdint>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"

namespace {

void SaveAndReload(const ZXmlItem& item) {
  for (int form = 0; form < 4; ++form) {
    ZMemoryStream stream;
    switch (form) {
      case 0: item.SaveZBX(stream, 0); break;
      case 1: item.SaveZBX(stream, 1); break;
      case 2: item.SaveXML(stream, 0, 0); break;
      default:
        // The minimal form refuses unnamed items.
        try {
          item.SaveXML(stream, 0, 1);
        } catch (const ZException&) {
          continue;
        }
        break;
    }
    stream.Seek(0, ZStream::Begin);
    ZXmlItem again;
    try {
      again.Load(stream);
    } catch (const ZException&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZMemoryStream stream;
  if (size > 0) stream.Write(data, int64(size));
  stream.Seek(0, ZStream::Begin);
  ZXmlItem item;
  try {
    item.Load(stream);
  } catch (const ZException&) {
    return 0;
  }
  SaveAndReload(item);
  return 0;
}
