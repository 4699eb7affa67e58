// The font subsystem's user count. It lives with the framework core until
// the graphics library has a target of its own.
#include "graphics/ZFont.h"

#include <atomic>

#include "core/ZGlobals.h"

namespace {
std::atomic<int> FontUsers{0};
}  // namespace

void ZFont::Init() { FontUsers.fetch_add(1, std::memory_order_acq_rel); }

void ZFont::Close() {
  int users = FontUsers.load(std::memory_order_acquire);
  do {
    if (users <= 0) return;  // an unpaired Close changes nothing
  } while (!FontUsers.compare_exchange_weak(users, users - 1, std::memory_order_acq_rel));
  if (users > 1) return;
  ZLockerT<1> guard(ZGlobalsInstance.FontLock, true, 1);
  ZGlobalsInstance.FontProcessors.Clear(0, 1);
}

int ZFont::GetUseCount() { return FontUsers.load(std::memory_order_acquire); }
