// libFuzzer target of the text XML reader alone: any bytes must give a tree
// or a ZException (never a crash, hang or unbounded allocation). A tree that
// the minimal writer accepts must read back. The in-place reader of memory
// and the line reader must agree on every input.
#include <string>

#include "FuzzDocument.h"
#include "data/ZXmlItemWalk.h"

namespace {

// The tree (as minimal text) or the message a load leaves, and the position.
std::string ReadOutcome(const uint8_t* data, size_t size, bool inPlace) {
  const bool previous = ZPrivate::SetInPlaceXmlReadingForTesting(inPlace);
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  ZXmlItem item;
  std::string out;
  try {
    item.LoadXML(stream);
    out = "at " + std::to_string(stream.GetPosition()) + " ";
    ZMemoryStream saved;
    item.SaveXML(saved, 0, 1);
    out.append(reinterpret_cast<const char*>(saved.GetData()), size_t(saved.GetSize()));
  } catch (const ZException& e) {
    const ZBuffer message = e.GetMessage().GetUTF8(0);
    out += "error ";
    out.append(reinterpret_cast<const char*>(message.GetData()), size_t(message.GetSize()));
  }
  ZPrivate::SetInPlaceXmlReadingForTesting(previous);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ReadOutcome(data, size, true) != ReadOutcome(data, size, false)) __builtin_trap();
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
