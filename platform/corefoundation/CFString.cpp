#include "corefoundation/CFString.h"

#include <cstring>
#include <string>
#include <utility>

struct __CFString : __CFType {
  __CFString(std::string bytes, CFIndex units) : __CFType(kZCFStringTypeID), Bytes(std::move(bytes)), Units(units) {}
  std::string Bytes;
  CFIndex Units;
};

namespace {
// UTF-16 units of valid UTF-8, or -1.
CFIndex ZCFStringUnits(const std::string& s) {
  CFIndex units = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return -1;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return -1;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    units += cp >= 0x10000 ? 2 : 1;
    i += n;
  }
  return units;
}
}  // namespace

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
  if (!text || encoding != kCFStringEncodingUTF8) return nullptr;
  std::string bytes(text);
  const CFIndex units = ZCFStringUnits(bytes);
  return units < 0 ? nullptr : new __CFString(std::move(bytes), units);
}

CFIndex CFStringGetLength(CFStringRef string) { return string ? string->Units : 0; }

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding) { return length * 3; }

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (!string || !buffer || encoding != kCFStringEncodingUTF8 || bufferSize <= CFIndex(string->Bytes.size()))
    return false;
  std::memcpy(buffer, string->Bytes.c_str(), string->Bytes.size() + 1);
  return true;
}

const char* ZCFStringBytes(CFStringRef string) { return string ? string->Bytes.c_str() : ""; }
