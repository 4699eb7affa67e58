#include "corefoundation/CFBase.h"

namespace {
__CFType* ZCFObject(CFTypeRef object) { return const_cast<__CFType*>(static_cast<const __CFType*>(object)); }
}  // namespace

CFTypeRef CFRetain(CFTypeRef object) {
  if (object) ZCFObject(object)->RetainCount.fetch_add(1, std::memory_order_relaxed);
  return object;
}

void CFRelease(CFTypeRef object) {
  if (!object) return;
  __CFType* o = ZCFObject(object);
  if (o->RetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

CFTypeID CFGetTypeID(CFTypeRef object) { return object ? static_cast<const __CFType*>(object)->TypeID : 0; }

CFIndex CFGetRetainCount(CFTypeRef object) {
  return object ? static_cast<const __CFType*>(object)->RetainCount.load(std::memory_order_relaxed) : 0;
}
