#pragma once
// The objects behind the Core Foundation references of the stand-ins: one
// base, so that CFRelease frees any of them.
#include <string>

struct __CFObject {
  virtual ~__CFObject() = default;
};
struct __CFURL : __CFObject {
  explicit __CFURL(std::string path) : Path(std::move(path)) {}
  std::string Path;
};
struct __CFString : __CFObject {
  explicit __CFString(std::string text) : Text(std::move(text)) {}
  std::string Text;  // UTF-8
};
