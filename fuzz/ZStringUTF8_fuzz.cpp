// Any bytes decode and encode again without a memory fault. (The framework's
// UTF-8 rules do not promise a round trip: values above U+10FFFF and the
// raw-byte code points U+10FE01-U+10FEFF come back changed.)
#include <cstdint>
#include <cstdlib>

#include "core/ZString.h"
#include "data/ZBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZBuffer bytes;
  bytes.Attach(const_cast<uint8_t*>(data), static_cast<long long>(size));
  ZStringT<60> text;
  text.SetUTF8(bytes);
  const ZBuffer encoded = text.GetUTF8(0);
  // Every character takes at most four bytes, plus the terminator.
  if (encoded.GetSize() > 4LL * text.GetLength() + 1) std::abort();
  ZStringT<60> again;
  again.SetUTF8(encoded);
  return 0;
}
