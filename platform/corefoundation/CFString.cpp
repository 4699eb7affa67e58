#include "corefoundation/CFString.h"

#include "corefoundation/CFObject.h"

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
  if (!text || encoding != kCFStringEncodingUTF8) return nullptr;
  return new __CFString(text);
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle style, Boolean) {
  if (!path || style != kCFURLPOSIXPathStyle) return nullptr;
  return new __CFURL(path->Text);
}
