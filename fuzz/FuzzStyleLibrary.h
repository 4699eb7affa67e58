#pragma once
// The fuzzed bytes as a style library handed to a style (which owns it from
// then on). Throws what loading the library throws.
#include <cstdint>
#include <memory>

#include "data/ZMemoryStream.h"
#include "data/ZResourceLibrary.h"
#include "gui/style/ZBaseStyle.h"

inline ZResourceLibrary& ZFuzzSetStyleLibrary(ZBaseStyle& style, const uint8_t* data, size_t size) {
  ZMemoryStream stream;
  stream.Write(data, int64(size));
  stream.Seek(0, ZStream::Begin);
  auto owned = std::make_unique<ZResourceLibrary>();
  owned->Load(stream);
  ZResourceLibrary& library = *owned.release();
  style.SetResourceLibrary(library);
  return library;
}
