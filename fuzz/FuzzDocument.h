#pragma once
// Helpers shared by the document fuzz targets.
#include <cstddef>
#include <cstdint>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"

// A rewound memory stream holding prefix (may be null) and the bytes.
inline void FillFuzzStream(ZMemoryStream& stream, const uint8_t* data, size_t size, const char* prefix = nullptr) {
  if (prefix) stream.Write(prefix, 1);
  if (size > 0) stream.Write(data, int64(size));
  stream.Seek(0, ZStream::Begin);
}

// Loads the bytes, in any document form, into item; false on a ZException.
inline bool FuzzLoadBytes(ZXmlItem& item, const uint8_t* data, size_t size) {
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  try {
    item.Load(stream);
  } catch (const ZException&) {
    return false;
  }
  return true;
}

// Loads the stream into a new item with load(item, stream); false on a
// ZException.
template <class Load>
bool FuzzLoad(ZMemoryStream& stream, Load&& load) {
  ZXmlItem item;
  try {
    load(item, stream);
  } catch (const ZException&) {
    return false;
  }
  return true;
}

// What a writer produced must load again.
template <class Load>
void ExpectLoads(ZMemoryStream& stream, Load&& load) {
  stream.Seek(0, ZStream::Begin);
  if (!FuzzLoad(stream, load)) __builtin_trap();
}

// The bytes loaded as a document into root; false when they are none.
inline bool FuzzLoadDocument(ZXmlItem& root, const uint8_t* data, size_t size) {
  ZMemoryStream stream;
  FillFuzzStream(stream, data, size);
  return FuzzLoad(stream, [&root](ZXmlItem&, ZMemoryStream& s) { root.Load(s); });
}
