#include "corefoundation/CFArray.h"

#include <vector>

const CFArrayCallBacks kCFTypeArrayCallBacks{1};

struct __CFArray : __CFType {
  explicit __CFArray(bool retains) : __CFType(kZCFArrayTypeID), Retains(retains) {}
  ~__CFArray() override {
    if (Retains)
      for (const void* v : Values) CFRelease(v);
  }
  bool Retains;
  std::vector<const void*> Values;
};

CFTypeID CFArrayGetTypeID() { return kZCFArrayTypeID; }

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks* callBacks) {
  if (count < 0 || (!values && count > 0)) return nullptr;
  auto* array = new __CFArray(callBacks && callBacks->Retains);
  array->Values.assign(values, values + count);
  if (array->Retains)
    for (const void* v : array->Values) CFRetain(v);
  return array;
}

CFIndex CFArrayGetCount(CFArrayRef array) { return array ? CFIndex(array->Values.size()) : 0; }

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  if (!array || index < 0 || index >= CFIndex(array->Values.size())) return nullptr;
  return array->Values[size_t(index)];
}
