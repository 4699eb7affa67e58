#include "corefoundation/CFPropertyList.h"

#include <cmath>
#include <cstring>
#include <vector>

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{1};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{1};

struct __CFNumber : __CFType {
  __CFNumber(bool isFloat, int64_t i, double d) : __CFType(kZCFNumberTypeID), IsFloat(isFloat), Int(i), Float(d) {}
  bool IsFloat;
  int64_t Int;
  double Float;
};

struct __CFData : __CFType {
  explicit __CFData(std::vector<uint8_t> bytes) : __CFType(kZCFDataTypeID), Bytes(std::move(bytes)) {}
  std::vector<uint8_t> Bytes;
};

struct __CFDictionary : __CFType {
  __CFDictionary(bool retainKeys, bool retainValues)
      : __CFType(kZCFDictionaryTypeID), RetainKeys(retainKeys), RetainValues(retainValues) {}
  ~__CFDictionary() override {
    for (auto& e : Entries) {
      if (RetainKeys) CFRelease(e.Key);
      if (RetainValues) CFRelease(e.Value);
    }
  }
  struct Entry {
    const void* Key;
    const void* Value;
  };
  bool RetainKeys, RetainValues;
  std::vector<Entry> Entries;
};

CFTypeID CFNumberGetTypeID() { return kZCFNumberTypeID; }
CFTypeID CFDataGetTypeID() { return kZCFDataTypeID; }
CFTypeID CFDictionaryGetTypeID() { return kZCFDictionaryTypeID; }
CFTypeID CFStringGetTypeID() { return kZCFStringTypeID; }

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
  if (!value) return nullptr;
  switch (type) {
    case kCFNumberSInt32Type: {
      int32_t v;
      std::memcpy(&v, value, 4);
      return new __CFNumber(false, v, 0.0);
    }
    case kCFNumberSInt64Type: {
      int64_t v;
      std::memcpy(&v, value, 8);
      return new __CFNumber(false, v, 0.0);
    }
    case kCFNumberFloat64Type: {
      double v;
      std::memcpy(&v, value, 8);
      return new __CFNumber(true, 0, v);
    }
    default:
      return nullptr;
  }
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
  if (!number || !value) return false;
  const double asFloat = number->IsFloat ? number->Float : double(number->Int);
  switch (type) {
    case kCFNumberSInt32Type: {
      if (number->IsFloat ? !(std::trunc(asFloat) == asFloat && asFloat >= -2147483648.0 && asFloat <= 2147483647.0)
                          : (number->Int < INT32_MIN || number->Int > INT32_MAX))
        return false;
      const int32_t v = number->IsFloat ? int32_t(asFloat) : int32_t(number->Int);
      std::memcpy(value, &v, 4);
      return true;
    }
    case kCFNumberSInt64Type: {
      if (number->IsFloat && !(std::trunc(asFloat) == asFloat && std::fabs(asFloat) < 9.2e18)) return false;
      const int64_t v = number->IsFloat ? int64_t(asFloat) : number->Int;
      std::memcpy(value, &v, 8);
      return true;
    }
    case kCFNumberFloat64Type:
      std::memcpy(value, &asFloat, 8);
      return true;
    default:
      return false;
  }
}

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length) {
  if (ZCFDataCreateFails || length < 0 || (!bytes && length > 0)) return nullptr;
  return new __CFData(std::vector<uint8_t>(bytes, bytes + length));
}

CFIndex CFDataGetLength(CFDataRef data) { return data ? CFIndex(data->Bytes.size()) : 0; }
const uint8_t* CFDataGetBytePtr(CFDataRef data) { return data ? data->Bytes.data() : nullptr; }

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks* keys,
                                                 const CFDictionaryValueCallBacks* values) {
  return new __CFDictionary(keys && keys->Retains, values && values->Retains);
}

namespace {
bool ZCFKeysEqual(const void* a, const void* b) {
  if (a == b) return true;
  if (CFGetTypeID(a) != kZCFStringTypeID || CFGetTypeID(b) != kZCFStringTypeID) return false;
  return std::strcmp(ZCFStringBytes(static_cast<CFStringRef>(a)), ZCFStringBytes(static_cast<CFStringRef>(b))) == 0;
}
}  // namespace

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
  if (!dictionary || !key || !value) return;
  if (dictionary->RetainValues) CFRetain(value);
  for (auto& e : dictionary->Entries)
    if (ZCFKeysEqual(e.Key, key)) {
      if (dictionary->RetainValues) CFRelease(e.Value);
      e.Value = value;
      return;
    }
  if (dictionary->RetainKeys) CFRetain(key);
  dictionary->Entries.push_back({key, value});
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
  if (!dictionary || !key) return nullptr;
  for (const auto& e : dictionary->Entries)
    if (ZCFKeysEqual(e.Key, key)) return e.Value;
  return nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) { return dictionary ? CFIndex(dictionary->Entries.size()) : 0; }

void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values) {
  if (!dictionary) return;
  for (size_t i = 0; i < dictionary->Entries.size(); ++i) {
    if (keys) keys[i] = dictionary->Entries[i].Key;
    if (values) values[i] = dictionary->Entries[i].Value;
  }
}
