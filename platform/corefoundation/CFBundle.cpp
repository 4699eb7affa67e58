#include "corefoundation/CFBundle.h"

#include "corefoundation/CFObject.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

struct __CFBundle {};

CFBundleRef CFBundleGetMainBundle() {
  static __CFBundle main;
  return &main;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  if (!bundle) return nullptr;
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || length >= ssize_t(sizeof path)) return nullptr;
  return new __CFURL(std::string(path, size_t(length)));
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, uint8_t* buffer, CFIndex maxBufLen) {
  if (!url || !buffer || maxBufLen <= 0 || CFIndex(url->Path.size()) >= maxBufLen) return false;
  std::memcpy(buffer, url->Path.c_str(), url->Path.size() + 1);
  return true;
}

void CFRelease(const void* object) {
  delete static_cast<const __CFObject*>(object);
}
