// The watch's side of the spin-lock words (OSSpinLockLock of the platform
// layer, linked wrapped like the C functions): a word that is not free at
// the first attempt counts as a spin wait. A source of its own, so that only
// executables with the platform layer pull it in.
#include "support/ZThreadWatch.h"

extern "C" {
void __real__Z14OSSpinLockLockPVi(volatile int* word);
void __wrap__Z14OSSpinLockLockPVi(volatile int* word) {
  if (__atomic_exchange_n(word, 1, __ATOMIC_ACQUIRE) == 0) return;
  ZThreadWatchCountOne(ZWatchSpin);
  __real__Z14OSSpinLockLockPVi(word);
}
}
