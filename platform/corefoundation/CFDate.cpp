#include "corefoundation/CFDate.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {
std::atomic<bool> Fixed{false};
std::atomic<double> FixedTime{0};
}  // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
  if (Fixed.load(std::memory_order_acquire)) return FixedTime.load(std::memory_order_relaxed);
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since1970).count() - kCFAbsoluteTimeIntervalSince1970;
}

CFAbsoluteTime ZAbsoluteTimeCoarse() {
#ifdef CLOCK_REALTIME_COARSE
  if (Fixed.load(std::memory_order_acquire)) return FixedTime.load(std::memory_order_relaxed);
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0)
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec) - kCFAbsoluteTimeIntervalSince1970;
#endif
  return CFAbsoluteTimeGetCurrent();
}

void ZSetAbsoluteTimeForTesting(CFAbsoluteTime time) {
  FixedTime.store(time, std::memory_order_relaxed);
  Fixed.store(true, std::memory_order_release);
}

void ZReleaseAbsoluteTimeForTesting() { Fixed.store(false, std::memory_order_release); }
