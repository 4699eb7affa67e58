#pragma once
// Stand-in for the Core Foundation property-list values: numbers, data and
// mutable dictionaries (keys compared as strings by content, other keys by
// identity). Dictionaries made with the type callbacks retain their keys and
// values and release them when replaced or freed. Not thread-safe per
// object; creation and release from any thread.
#include <cstdint>

#include "corefoundation/CFBase.h"
#include "corefoundation/CFString.h"

struct __CFNumber;
struct __CFData;
struct __CFDictionary;
using CFNumberRef = const __CFNumber*;
using CFDataRef = const __CFData*;
using CFDictionaryRef = const __CFDictionary*;
using CFMutableDictionaryRef = __CFDictionary*;
using CFPropertyListRef = CFTypeRef;

using CFNumberType = CFIndex;
constexpr CFNumberType kCFNumberSInt32Type = 3;
constexpr CFNumberType kCFNumberSInt64Type = 4;
constexpr CFNumberType kCFNumberFloat64Type = 6;

// The dictionary callbacks are marks only: with them keys and values are
// retained, without (null) they are not.
struct CFDictionaryKeyCallBacks {
  int Retains;
};
struct CFDictionaryValueCallBacks {
  int Retains;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeID CFNumberGetTypeID();
CFTypeID CFDataGetTypeID();
CFTypeID CFDictionaryGetTypeID();
CFTypeID CFStringGetTypeID();

// Null for an unknown type or a null value.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
// False when the type is unknown or the value does not fit exactly.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

// Null for a negative length or null bytes with a length above 0, and
// while the failure switch is on (as when memory runs out).
inline bool ZCFDataCreateFails = false;
CFDataRef CFDataCreate(CFAllocatorRef allocator, const uint8_t* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const uint8_t* CFDataGetBytePtr(CFDataRef data);

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keys,
                                                 const CFDictionaryValueCallBacks* values);
// Adds or replaces the key's value; a null key or value is ignored.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
// Null when absent.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
// Keys and values in the order they were first added.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values);
