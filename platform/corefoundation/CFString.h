#pragma once
// Stand-in for Core Foundation strings: immutable texts held as UTF-8.
// Lengths are in UTF-16 units, as the platform counts them. Any thread.
#include "corefoundation/CFBase.h"
#include "corefoundation/CFBundle.h"

struct __CFString;
using CFStringRef = const __CFString*;
using CFStringEncoding = uint32_t;

constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

// A new string of the zero-terminated bytes; null when they are not valid
// UTF-8 (or the encoding is not UTF-8) or the text is null.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
CFIndex CFStringGetLength(CFStringRef string);
// Bytes the text may need in the encoding, without the terminating zero.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Copies the text with a terminating zero; false when it does not fit.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// The UTF-8 bytes held (not a platform call; for the stand-ins' own use).
const char* ZCFStringBytes(CFStringRef string);

using CFURLPathStyle = CFIndex;
constexpr CFURLPathStyle kCFURLPOSIXPathStyle = 0;
// A new file URL of the path; only the POSIX style is taken (null otherwise
// or for a null path). isDirectory is accepted for compatibility.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef path, CFURLPathStyle style,
                                       Boolean isDirectory);
