#include "corefoundation/CFBundle.h"
#include "corefoundation/CFString.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>

struct __CFURL : __CFType {
  explicit __CFURL(std::string path) : __CFType(kZCFURLTypeID), Path(std::move(path)) {}
  std::string Path;
};
// The main bundle's path is empty: it is found at each copy.
struct __CFBundle : __CFType {
  explicit __CFBundle(std::string path) : __CFType(kZCFBundleTypeID), Path(std::move(path)) {}
  std::string Path;
};

CFBundleRef CFBundleGetMainBundle() {
  static __CFBundle main{std::string()};
  return &main;
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const uint8_t* path, CFIndex length, Boolean) {
  if (!path || length < 0) return nullptr;
  return new __CFURL(std::string(reinterpret_cast<const char*>(path), size_t(length)));
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef url) { return url ? new __CFBundle(url->Path) : nullptr; }

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  if (!bundle) return nullptr;
  if (!bundle->Path.empty()) return new __CFURL(bundle->Path);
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

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle style, Boolean) {
  if (!path || style != kCFURLPOSIXPathStyle) return nullptr;
  return new __CFURL(std::string(ZCFStringBytes(path)));
}
