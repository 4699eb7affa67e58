#pragma once
// Stand-in for Core Foundation's immutable arrays. Arrays made with the
// type callbacks retain their values and release them when freed. Not
// thread-safe per object; creation and release from any thread.
#include "corefoundation/CFBase.h"

struct __CFArray;
using CFArrayRef = const __CFArray*;

// A mark only: with it values are retained, without (null) they are not.
struct CFArrayCallBacks {
  int Retains;
};
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFTypeID CFArrayGetTypeID();
// Null for a negative count or null values with a count above 0.
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks);
// 0 for null.
CFIndex CFArrayGetCount(CFArrayRef array);
// Null outside 0 ... count - 1.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
