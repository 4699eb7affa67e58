#include "core/ZMessageBox.h"

#include <string>

#include "appkit/ZMessageBox.h"

namespace {

// UTF-8 form of a 16-bit text, by the framework's encoding rules: surrogate
// pairs are joined, lone surrogates dropped. To be replaced by the string's
// own UTF-8 conversion once strings convert to bytes.
std::string ToUTF8(ZStringT<60> const& text) {
  std::string out;
  out.reserve(size_t(text.GetLength()) * 3);
  char32_t high = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      high = c;
      continue;
    }
    char32_t cp = c;
    if (high) {
      const char32_t h = high;
      high = 0;
      if (c < 0xDC00 || c > 0xDFFF) continue;
      cp = 0x10000 + ((h - 0xD800) << 10) + (c - 0xDC00);
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      continue;
    }
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp >= 0x10FE01 && cp <= 0x10FEFF) {
      out += char(cp & 0xFF);  // raw byte carried through 16-bit text
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

void ZShowMessageBox(ZStringT<60> const& text) {
  if (const char* literal = text.GetLiteral()) {
    ZPlatformShowMessageBox(literal, size_t(text.GetLength()));
    return;
  }
  const std::string utf8 = ToUTF8(text);
  ZPlatformShowMessageBox(utf8.data(), utf8.size());
}
