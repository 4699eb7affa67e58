#pragma once
// Stand-in for the Core Foundation object model: every object made by a
// Create or Copy call carries a reference count; CFRelease at zero frees it.
// Counting is atomic, so any thread may retain and release.
#include <atomic>
#include <cstdint>

using CFIndex = long;
using CFTypeID = unsigned long;
using Boolean = unsigned char;
using CFTypeRef = const void*;
using CFAllocatorRef = const void*;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

// The common base of the objects made here. Not part of the platform's
// names: callers see opaque references only.
struct __CFType {
  explicit __CFType(CFTypeID type) : TypeID(type) {}
  virtual ~__CFType() = default;
  const CFTypeID TypeID;
  std::atomic<long> RetainCount{1};
};

// Type identifiers of the object kinds.
enum : CFTypeID {
  kZCFURLTypeID = 1,
  kZCFStringTypeID,
  kZCFNumberTypeID,
  kZCFDataTypeID,
  kZCFDictionaryTypeID,
  kZCFBundleTypeID,
  kZCFArrayTypeID,
  kZCFPasteboardTypeID,
};

// Null is ignored by both.
CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
// 0 for null.
CFTypeID CFGetTypeID(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
