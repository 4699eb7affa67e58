// The tests' watch of the audio thread catches each kind it counts: a
// block that does one such thing is reported, a clean block is not.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <sched.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "core/ZList.h"
#include "core/ZLock.h"
#include "mach/sync.h"
#include "support/ZAudioThreadCount.h"
#include "support/ZThreadWatch.h"

namespace {

// Keeps the compiler from pairing away an allocation it can see freed.
template <class T>
void Keep(T* p) {
  // The empty asm takes the pointer as input and claims to touch memory, so the compiler must
  // treat the block as used and can't drop an allocation together with its free.
  asm volatile("" : : "g"(p) : "memory");
}

// A spin word another thread holds until a moment after the taker has
// started (Take), so that taking it spins however late the taker runs.
struct ZBusyWord {
  volatile OSSpinLock Word = OS_SPINLOCK_INIT;
  std::atomic<bool> Started{false};
  // Locks the word on the calling thread and leaves its release to a helper thread, so the word is
  // already held when this returns and Take follows.
  void HoldBriefly() {
    OSSpinLockLock(&Word);
    // Cleared before the helper starts: a true left by the previous Take would start the 20 ms at
    // once, perhaps before the next taker runs.
    Started = false;
    std::thread([this] {
      // Polls in 1 ms steps, 2000 at most, so the word is released after some two seconds even if
      // no Take comes.
      for (int i = 0; i < 2000 && !Started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      OSSpinLockUnlock(&Word);
    }).detach();
  }
  void Take() {
    // Set before the lock call, which can't return until the helper has seen this flag or run out
    // of polls.
    Started = true;
    OSSpinLockLock(&Word);
    OSSpinLockUnlock(&Word);
  }
};

TEST(ZAudioThreadWatch, CatchesEachKindOnTheAudioThread) {
  ZBusyWord busy;
  ZLock lock;
  std::mutex mutex;
  std::condition_variable condition;
  const struct {
    const char* Name;
    ZWatchKind Kind;
    std::function<void()> Prepare, Block;
  } cases[] = {
      {"new", ZWatchNew, {},
       [] {
         int* p = new int(1);
         Keep(p);
         delete p;
       }},
      {"aligned new", ZWatchAlignedNew, {},
       [] {
         struct alignas(64) Wide {
           char Bytes[64];
         };
         // An alignment of 64 is above what plain new guarantees, so this expression picks the
         // operator new overload that takes an alignment.
         Wide* w = new Wide;
         Keep(w);
         delete w;
       }},
      {"malloc", ZWatchMalloc, {},
       [] {
         void* p = std::malloc(24);
         Keep(p);
         std::free(p);
       }},
      {"calloc", ZWatchMalloc, {},
       [] {
         void* p = std::calloc(3, 8);
         Keep(p);
         std::free(p);
       }},
      {"realloc", ZWatchMalloc, {},
       [] {
         // With a null pointer realloc allocates like malloc, so the block needs no earlier
         // allocation that would be counted too.
         void* p = std::realloc(nullptr, 16);
         Keep(p);
         std::free(p);
       }},
      {"aligned_alloc", ZWatchMalloc, {},
       [] {
         void* p = std::aligned_alloc(64, 128);
         Keep(p);
         std::free(p);
       }},
      {"posix_memalign", ZWatchMalloc, {},
       [] {
         void* p = nullptr;
         if (::posix_memalign(&p, 32, 64) == 0) Keep(p);
         std::free(p);
       }},
      {"strdup", ZWatchMalloc, {},
       [] {
         char* p = ::strdup("x");
         Keep(p);
         std::free(p);
       }},
      {"list storage", ZWatchList, {},
       [] {
         ZListT<int, ZItemType::Value, 1, 0> list;
         list.Add(1);
       }},
      {"lock wait", ZWatchLock, {}, [&] { ZLockerT<1> held(lock, true, 1); }},
      {"spin wait", ZWatchSpin, [&] { busy.HoldBriefly(); }, [&] { busy.Take(); }},
      {"mutex", ZWatchMutex, {}, [&] { std::lock_guard<std::mutex> held(mutex); }},
      {"condition wait", ZWatchCondition, {},
       [&] {
         std::unique_lock<std::mutex> held(mutex);
         // Nobody notifies the condition, so the 10 microsecond timeout is what ends the wait.
         condition.wait_for(held, std::chrono::microseconds(10));
       }},
      {"yield", ZWatchYield, {}, [] { std::this_thread::yield(); }},
      {"sched_yield", ZWatchYield, {}, [] { ::sched_yield(); }},
      {"sleep_for", ZWatchSleep, {}, [] { std::this_thread::sleep_for(std::chrono::microseconds(1)); }},
      {"usleep", ZWatchSleep, {}, [] { ::usleep(1); }},
      {"nanosleep", ZWatchSleep, {},
       [] {
         const timespec pause{0, 1000};
         ::nanosleep(&pause, nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ZAudioThreadCount count = ZCountOnAudioThread(
        2,
        [&] {
          // Most cases leave Prepare empty, and calling an empty std::function throws.
          if (c.Prepare) c.Prepare();
        },
        c.Block);
    EXPECT_GE(count.Watch.Kinds[c.Kind], 2) << count.Watch.Describe();
    // Relies on the order of the enum: allocation kinds come up to ZWatchList, waiting kinds after
    // it. A new kind has to go on its proper side.
    if (c.Kind <= ZWatchList)
      EXPECT_GE(count.Allocations, 2);
    else
      EXPECT_GE(count.Waits, 2);
  }
}

TEST(ZAudioThreadWatch, CleanBlocksCountNothingAndNewIsNotAlsoMalloc) {
  ZLock lock;
  volatile OSSpinLock word = OS_SPINLOCK_INIT;
  float samples[64] = {};
  const ZAudioThreadCount clean = ZCountOnAudioThread(
      4, [] {},
      [&] {
        // Tries never wait; a free spin word is taken at once.
        ZTryLocker tried(lock, 1);
        OSSpinLockLock(&word);
        OSSpinLockUnlock(&word);
        for (float& s : samples) s = s * 0.5f + 1.0f;
      });
  EXPECT_EQ(clean.Allocations, 0) << clean.Watch.Describe();
  EXPECT_EQ(clean.Waits, 0) << clean.Watch.Describe();
  EXPECT_EQ(clean.Watch.Describe(), "nothing");

  const ZThreadWatchCount before = ZThreadWatchRead();
  int* p = new int(3);
  Keep(p);
  delete p;
  // The difference is stored before the first check, since the checks may allocate and would
  // otherwise be counted.
  const ZThreadWatchCount after = ZThreadWatchRead() - before;
  EXPECT_EQ(after.Kinds[ZWatchNew], 1);
  EXPECT_EQ(after.Kinds[ZWatchMalloc], 0);
  EXPECT_EQ(after.Describe(), "1 new");
}

TEST(ZAudioThreadWatch, RestoreTakesBackWhatAHostCountedForItself) {
  ZLock lock;
  const ZThreadWatchCount before = ZThreadWatchRead();
  {
    // No other thread holds this lock, yet taking it counts as a lock wait: the watch counts the
    // blocking call, not the time spent.
    ZLockerT<1> held(lock, true, 1);
    void* p = std::malloc(8);
    Keep(p);
    std::free(p);
  }
  // The lock was taken first but malloc is named first, so the text doesn't follow the order of
  // events. The free adds nothing.
  EXPECT_EQ((ZThreadWatchRead() - before).Describe(), "1 malloc, 1 lock wait");
  ZThreadWatchRestore(before);
  EXPECT_EQ((ZThreadWatchRead() - before).Describe(), "nothing");
}

}  // namespace
