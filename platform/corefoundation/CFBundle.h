#pragma once
// Stand-in for the Core Foundation bundle and URL calls that find the
// process's main bundle. Here the main bundle is the running executable
// (/proc/self/exe). Any thread; nothing throws.
#include <cstdint>

#include "corefoundation/CFBase.h"

struct __CFBundle;
struct __CFURL;
using CFBundleRef = __CFBundle*;
using CFURLRef = const __CFURL*;

// The process's main bundle; never released by callers.
CFBundleRef CFBundleGetMainBundle();
// A new URL of the bundle's location (release it with CFRelease); null when
// the location cannot be found.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// The URL's path as zero-terminated UTF-8 in buffer; false when it does not
// fit in maxBufLen bytes or the URL is null. resolveAgainstBase is accepted
// for compatibility: the URLs made here are always absolute.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, uint8_t* buffer,
                                         CFIndex maxBufLen);
// A new URL of a directory path (UTF-8 bytes); null for a null path.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const uint8_t* path, CFIndex length,
                                                 Boolean isDirectory);
// A new bundle at the URL's location; null for a null URL.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef url);
