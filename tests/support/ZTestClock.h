#pragma once
// A settable clock behind CFAbsoluteTimeGetCurrent for the scope: time
// stands still until the test sets or advances it. Restores the system clock
// on destruction.
#include "corefoundation/CFDate.h"

class ZTestClock {
public:
  explicit ZTestClock(CFAbsoluteTime start = 700000000.0) : mNow(start) { ZSetAbsoluteTimeForTesting(mNow); }
  ~ZTestClock() { ZReleaseAbsoluteTimeForTesting(); }
  ZTestClock(const ZTestClock&) = delete;
  ZTestClock& operator=(const ZTestClock&) = delete;

  void Set(CFAbsoluteTime seconds) {
    mNow = seconds;
    ZSetAbsoluteTimeForTesting(mNow);
  }
  void AdvanceSeconds(double seconds) { Set(mNow + seconds); }
  void AdvanceMilliseconds(double ms) { Set(mNow + ms / 1000.0); }
  CFAbsoluteTime Now() const { return mNow; }

private:
  CFAbsoluteTime mNow;
};
