#pragma once
// Style libraries built in memory for style tests: a "zstyle" definition
// written as XML text with its images after it, and the picture streams
// the style reads (TGA bitmaps, "MASK" alpha masks).
#include <string>
#include <utility>
#include <vector>

#include "data/ZMemoryStream.h"
#include "data/ZZLibStream.h"
#include "support/ZBitmapTest.h"
#include "support/ZStreamTest.h"

namespace ZStyleLibraryTest {

inline std::string Compressed(const std::string& bytes) {
  ZMemoryStream target;
  ZZLibStream z;
  z.Reset(&target, true, 100);
  z.Write(bytes.data(), int64(bytes.size()));
  z.Finalize();
  return Contents(target);
}

inline std::string MaskStream(int w, int h, uint8 coverage) {
  return "MASK" + Le32(w) + Le32(h) + Le32(0) + Le32(0) + std::string(size_t(w * h), char(coverage));
}

// An uncompressed 32-bit top-left TGA of one colour (RRGGBBAA word).
inline std::string Tga(int w, int h, uint32_t rgba) {
  std::string out = std::string{0, 0, 2} + Le16(0) + Le16(0) + char(0) + Le16(0) + Le16(0) + Le16(w) + Le16(h) +
                    char(32) + char(0x28);
  for (int i = 0; i < w * h; ++i)
    out += std::string{char(rgba >> 8), char(rgba >> 16), char(rgba >> 24), char(rgba)};
  return out;
}

inline const char* const DefaultFonts =
    "<fonts><normal height=\"11\"/><bold height=\"12\"/><italic height=\"11\"/><small height=\"9\"/>"
    "<large1 height=\"16\"/><large2 height=\"19\"/><large3 height=\"21\"/><large4 height=\"58\"/></fonts>";

using Resources = std::vector<std::pair<std::string, std::string>>;

// A style library: header, the "zstyle" definition as XML text, the blob.
inline std::string Library(const std::string& attributes, const std::string& body = DefaultFonts,
                    const Resources& resources = {}) {
  std::string blob, list = "<resources>";
  for (const auto& [id, bytes] : resources) {
    list += "<resource id=\"" + id + "\" offset=\"" + std::to_string(blob.size()) + "\" size=\"" +
            std::to_string(bytes.size()) + "\"/>";
    blob += bytes;
  }
  list += "</resources>";
  const std::string xml = "<zstyle " + attributes + ">" + body + list + "</zstyle>";
  return Le32(0) + Le32(int32_t(xml.size())) + Le32(int32_t(blob.size())) + xml + blob;
}

}  // namespace ZStyleLibraryTest
