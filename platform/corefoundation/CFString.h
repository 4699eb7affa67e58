#pragma once
// Stand-in for the Core Foundation string and file URL calls that name a
// file for the audio decoder. Any thread; nothing throws; release what the
// Create calls return with CFRelease.
#include "corefoundation/CFBundle.h"

struct __CFString;
using CFStringRef = const __CFString*;
using CFAllocatorRef = const void*;
using CFStringEncoding = uint32_t;
using CFURLPathStyle = CFIndex;

inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
inline constexpr CFURLPathStyle kCFURLPOSIXPathStyle = 0;

// A string of the zero-terminated text; only UTF-8 is taken (null for any
// other encoding or a null text).
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
// A file URL of the path; only the POSIX style is taken (null otherwise).
// isDirectory is accepted for compatibility.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef path, CFURLPathStyle style,
                                       Boolean isDirectory);
