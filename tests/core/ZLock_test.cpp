#include "core/ZLock.h"

#include "core/ZException.h"
#include "core/ZString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// Runs f on another thread and returns its result.
template <class F>
auto OnOtherThread(F f) {
  // The lambda captures result by reference; this is sound because join finishes the thread before
  // result is read or goes out of scope.
  decltype(f()) result{};
  std::thread t([&] { result = f(); });
  t.join();
  return result;
}

// Spins (yielding) until condition holds; bounded so a fault fails instead
// of hanging.
template <class C>
bool WaitFor(C condition) {
  // The bound is 2,000,000 yields.
  for (int i = 0; i < 2000000; ++i) {
    if (condition()) return true;
    std::this_thread::yield();
  }
  return false;
}

TEST(ZLock, ThreadIdentifiersAreNonZeroAndDistinct) {
  // Ids are stable within one thread, so two calls here must agree.
  const uint32 mine = ZCurrentThreadID();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(ZCurrentThreadID(), mine);
  const uint32 other = OnOtherThread([] { return ZCurrentThreadID(); });
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
}

TEST(ZLock, RecursiveEntriesMustAllExit) {
  ZLock lock;
  // The probe releases anything it gets, so the lock is left as it was found.
  auto otherTries = [&] {
    return OnOtherThread([&] {
      const bool got = lock.Enter(false, 1, false);
      if (got) lock.Exit(1);
      return got;
    });
  };
  // Only the first entry blocks; the next two are recursive and must succeed at once. Each needs
  // its own Exit(1): after two of the three exits, another thread is still shut out.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(lock.Enter(i == 0, 1, false));
  EXPECT_FALSE(otherTries());
  lock.Exit(1);
  lock.Exit(1);
  EXPECT_FALSE(otherTries());
  lock.Exit(1);
  EXPECT_TRUE(otherTries());
}

TEST(ZLock, ExcludesOtherThreads) {
  ZLock lock;
  int counter = 0;  // guarded by lock
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // The guard is taken once by reference and once by pointer. 3 threads × 2000 increments
        // reach 6000 only if none are lost.
        ZLockerT<1> guard(lock, true, 1);
        ZLockerT<1> again(&lock, true, 1);  // recursion inside the guard
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 6000);
}

// Puts the calling thread on one processor: the first the process may use.
void ShareOneProcessor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof(one), &one), 0);
}

// The audio thread's pattern when blocks are rendered back to back: try,
// hold for a block, exit and try again at once; after a failed try, wait
// for the next block. A thread waiting in Enter must still get in within a
// bounded number of the trier's rounds (counted, not timed). Both share one
// processor, so the waiter runs only while the trier is preempted, which is
// nearly always while it holds the lock. The holder's own re-entry still
// succeeds throughout.
TEST(ZLock, WaitingThreadIsNotStarvedByBackToBackTries) {
  constexpr int RoundLimit = 4000;
  alignas(64) ZLock lock;
  alignas(64) std::atomic<bool> entering{false}, waiterIn{false};
  int guarded = 0;  // written by each thread only while it holds lock
  int rounds = 0, held = 0;
  bool reentered = true;
  std::latch trierHolds(1);
  std::thread trier([&] {
    ShareOneProcessor();
    bool holding = lock.TryEnterInline();
    trierHolds.count_down();
    while (!entering.load()) std::this_thread::yield();
    for (;;) {
      if (holding) lock.ExitInline();
      holding = lock.TryEnterInline();
      if (++rounds >= RoundLimit || waiterIn.load()) break;
      if (!holding) {
        std::this_thread::yield();
        continue;
      }
      ++held;
      ++guarded;
      reentered = reentered && lock.TryEnterInline();
      lock.ExitInline();
      for (int p = 0; p < 1024; ++p) ZProcessorPause();  // a block's work
    }
    if (holding) lock.ExitInline();
  });
  // The waiter starts while the lock is held, as the main thread does.
  trierHolds.wait();
  std::thread waiter([&] {
    ShareOneProcessor();
    entering.store(true);
    // Starved, it gets in once the round limit ends the trier's loop.
    ZLockerT<1> guard(lock, true, 1);
    ++guarded;
    waiterIn.store(true);
  });
  waiter.join();
  trier.join();
  EXPECT_LT(rounds, RoundLimit) << "the waiting thread got in only after the trier stopped";
  EXPECT_TRUE(reentered);
  EXPECT_EQ(guarded, held + 1);
}

// A try of the lock from another thread, which leaves it at once when it
// got in.
bool OtherThreadGetsIn(ZLock& lock) {
  return OnOtherThread([&] {
    const bool in = lock.TryEnterInline();
    if (in) lock.ExitInline();
    return in;
  });
}

// The audio thread's claim on one lock, confirmed after its try of
// another: held as a try would hold it where the lock is free, refused
// where another thread holds it, which then keeps it and hands it on.
TEST(ZLock, AClaimBehindAnotherLocksTryHoldsOrFailsAsATryWould) {
  for (const bool heldElsewhere : {false, true}) {
    SCOPED_TRACE(heldElsewhere);
    ZLock state, processing;
    std::latch taken(1), release(1);
    std::thread holder;
    if (heldElsewhere) {
      holder = std::thread([&] {
        EXPECT_TRUE(state.TryEnterInline());
        taken.count_down();
        release.wait();
        state.ExitInline();
      });
      taken.wait();
    }
    const uint32 self = ZCurrentThreadID();
    ASSERT_FALSE(state.IsHeldBy(self));
    state.Claim(self);
    ASSERT_TRUE(processing.TryEnterInline(self));
    const bool held = state.ConfirmClaim(self);
    EXPECT_EQ(held, !heldElsewhere);
    EXPECT_EQ(state.IsHeldBy(self), !heldElsewhere);
    if (held) {
      EXPECT_TRUE(state.TryEnterInline(self));  // the holder enters again
      EXPECT_FALSE(OtherThreadGetsIn(state));
      state.ExitInline();
      EXPECT_FALSE(OtherThreadGetsIn(state));
      state.ExitInline();
    }
    processing.ExitInline();
    if (heldElsewhere) {
      release.count_down();
      holder.join();
    }
    // Left as it came: free for any thread, by a try and by a waiting Enter.
    EXPECT_TRUE(OtherThreadGetsIn(state));
    EXPECT_TRUE(OnOtherThread([&] {
      ZLockerT<1> guard(state, true, 1);
      return true;
    }));
  }
}

// While a claim is out, another thread's try fails and its waiting Enter
// waits: until the claim is withdrawn, or its holder exits.
TEST(ZLock, AnOutstandingClaimHoldsOffOtherThreads) {
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    ZLock state, processing;
    const uint32 self = ZCurrentThreadID();
    state.Claim(self);
    ASSERT_TRUE(processing.TryEnterInline(self));
    if (confirm) {
      ASSERT_TRUE(state.ConfirmClaim(self));
    }
    EXPECT_FALSE(OtherThreadGetsIn(state));
    std::atomic<bool> in{false};
    std::thread waiter([&] {
      ZLockerT<1> guard(state, true, 1);
      in.store(true);
    });
    // Counted, not timed: the waiter stays out for many of its checks.
    bool stayedOut = true;
    for (int i = 0; i < 2000 && stayedOut; ++i) {
      std::this_thread::yield();
      stayedOut = !in.load();
    }
    EXPECT_TRUE(stayedOut);
    if (confirm)
      state.ExitInline();
    else
      state.WithdrawClaim();
    processing.ExitInline();
    waiter.join();
    EXPECT_TRUE(in.load());
  }
}

// A claimant in a loop against threads that enter by waiting and by
// trying: never two inside at once, and every entry counted once.
TEST(ZLock, ClaimsAndOtherEntriesExcludeEachOther) {
  ZLock state, processing;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  long long counter = 0;  // guarded by state
  std::atomic<long long> entries{0};
  const auto enter = [&] {
    if (inside.fetch_add(1) != 0) overlap.store(true);
    ++counter;
    entries.fetch_add(1, std::memory_order_relaxed);
    inside.fetch_sub(1);
  };
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    const uint32 self = ZCurrentThreadID();
    for (int i = 0; i < 20000; ++i) {
      state.Claim(self);
      if (!processing.TryEnterInline(self)) {
        state.WithdrawClaim();
        continue;
      }
      if (state.ConfirmClaim(self)) {
        enter();
        state.ExitInline();
      }
      processing.ExitInline();
    }
  });
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        if (t == 0) {
          ZLockerT<1> guard(state, true, 1);
          enter();
        } else if (state.TryEnterInline()) {
          enter();
          state.ExitInline();
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap.load());
  EXPECT_EQ(counter, entries.load());
  EXPECT_GE(entries.load(), 3000);
}

TEST(ZLockerT, NullGuardDoesNothing) {
  EXPECT_NO_THROW((ZLockerT<1>(static_cast<ZSynchronizer*>(nullptr), false, 1)));
}

TEST(ZLockerT, FailedTryThrowsAndHoldsNothing) {
  ZLock lock;
  std::latch held(1), done(1);
  std::thread holder([&] {
    // The held latch makes sure this thread owns the lock before the main thread tries the guard.
    lock.Enter(true, 1, false);
    held.count_down();
    done.wait();
    lock.Exit(1);
  });
  held.wait();
  try {
    // A non-blocking guard that cannot get the lock throws a ZException with that message, code 0
    // and an empty title.
    ZLockerT<1> guard(lock, false, 1);
    ADD_FAILURE() << "acquired a lock held by another thread";
  } catch (const ZException& e) {
    EXPECT_EQ(e.GetMessage().CompareCS(ZStringT<60>("Could not acquire lock.")), 0);
    EXPECT_EQ(e.GetCode(), 0);
    EXPECT_TRUE(e.GetTitle().IsEmpty());
  }
  done.count_down();
  holder.join();
  // The failed guard left nothing behind: another thread gets the lock.
  EXPECT_TRUE(OnOtherThread([&] {
    const bool got = lock.Enter(false, 1, false);
    if (got) lock.Exit(1);
    return got;
  }));
}

TEST(ZRWLock, SoleReaderUpgradesButNotBesideAnotherReader) {
  ZRWLock lock;
  // A sole reader may also take exclusive mode without waiting. Exit(1) drops only that entry; the
  // shared entry stays until the final Exit(0).
  ASSERT_TRUE(lock.Enter(false, 0, false));
  ASSERT_TRUE(lock.Enter(false, 1, false));  // sole reader upgrades
  lock.Exit(1);
  std::latch reading(1), done(1);
  std::thread reader([&] {
    ZLockerT<0> shared(lock, true, 0);
    reading.count_down();
    done.wait();
  });
  reading.wait();
  // With a second reader present, the upgrade fails at once and does not register as a waiting
  // writer.
  EXPECT_FALSE(lock.Enter(false, 1, false));
  EXPECT_EQ(lock.GetWaitingWriters(), 0);
  done.count_down();
  reader.join();
  EXPECT_TRUE(lock.Enter(false, 1, false));
  lock.Exit(1);
  lock.Exit(0);
}

TEST(ZRWLock, WriterMayReadAndItsEntryGoesWithTheExit) {
  ZRWLock lock;
  ASSERT_TRUE(lock.Enter(false, 1, false));
  ASSERT_TRUE(lock.Enter(false, 1, false));  // recursive writer
  ASSERT_TRUE(lock.Enter(false, 0, false));  // writer reads
  // While this thread writes, no other thread may read.
  EXPECT_FALSE(OnOtherThread([&] { return lock.Enter(false, 0, false); }));
  lock.Exit(0);
  lock.Exit(1);
  // One exclusive entry remains after these exits, so another thread still cannot write.
  EXPECT_FALSE(OnOtherThread([&] { return lock.Enter(false, 1, false); }));
  lock.Exit(1);
  // No reader entry is left behind, so another thread can write.
  EXPECT_TRUE(OnOtherThread([&] {
    const bool got = lock.Enter(false, 1, false);
    if (got) lock.Exit(1);
    return got;
  }));
  lock.Exit(0);  // a shared exit without an entry changes nothing
  EXPECT_TRUE(lock.Enter(false, 1, false));
  lock.Exit(1);
}

TEST(ZRWLock, WaitingWriterHoldsBackNewReadersNotReentrantOnes) {
  ZRWLock lock;
  ASSERT_TRUE(lock.Enter(true, 0, false));
  std::atomic<bool> wrote{false};
  std::thread writer([&] {
    ZLockerT<1> exclusive(lock, true, 1);
    wrote = true;
  });
  // The writer is blocked behind this thread's read entry; the test waits until the lock counts it
  // as waiting.
  ASSERT_TRUE(WaitFor([&] { return lock.GetWaitingWriters() == 1; }));
  EXPECT_FALSE(OnOtherThread([&] { return lock.Enter(false, 0, false); }));
  EXPECT_TRUE(lock.Enter(false, 0, false));  // re-entry is never held back
  lock.Exit(0);
  // One shared entry is still held, so the writer has not run yet.
  EXPECT_FALSE(wrote);
  lock.Exit(0);
  writer.join();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(lock.GetWaitingWriters(), 0);
}

// Writers raise a, optionally read, then raise b, so only a nested read by the writer itself sees
// a == b + 1; other readers must always see a == b. Reader 0 tries a non-blocking upgrade every 50
// passes, which fails while the other reader holds the lock. The two writers alone give 2×1500
// increments, hence the lower bound of 3000.
TEST(ZRWLock, ReadersSeeConsistentStateWhileWritersWrite) {
  ZRWLock lock;
  int a = 0, b = 0;  // guarded by lock; writers keep them equal
  std::atomic<int> inconsistent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1500; ++i) {
        ZLockerT<1> exclusive(lock, true, 1);
        ++a;
        if (i % 3 == 0) {
          ZLockerT<0> alsoRead(lock, true, 0);
          if (a != b + 1) ++inconsistent;
        }
        ++b;
      }
    });
  }
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1500; ++i) {
        ZLockerT<0> shared(lock, true, 0);
        if (a != b) ++inconsistent;
        if (i % 5 == 0) {
          ZLockerT<0> reentered(lock, true, 0);
          if (a != b) ++inconsistent;
        }
        if (i % 50 == 0 && t == 0) {
          // An upgrade attempt must not disturb anybody when it fails.
          if (lock.Enter(false, 1, false)) {
            ++a;
            ++b;
            lock.Exit(1);
          }
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(inconsistent, 0);
  EXPECT_EQ(a, b);
  EXPECT_GE(a, 3000);
  EXPECT_EQ(lock.GetWaitingWriters(), 0);
}

TEST(ZSemaphore, CountsEntriesAndWakesWaiters) {
  // The count of 2 allows two non-blocking entries and refuses the third. The later Exit frees one
  // count, which wakes the blocked waiter, leaving none spare.
  ZSemaphore semaphore(2);
  EXPECT_TRUE(semaphore.Enter(false, 0, false));
  EXPECT_TRUE(semaphore.Enter(false, 0, false));
  EXPECT_FALSE(semaphore.Enter(false, 0, false));
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    woke = semaphore.Enter(true, 0, false);
  });
  semaphore.Exit(0);
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_FALSE(semaphore.Enter(false, 0, false));
}

TEST(ZFastSemaphore, CountsWithoutTheSystemSemaphoreWhenNobodyWaits) {
  ZFastSemaphore semaphore;
  // With nobody waiting, these Exits only raise ZFastSemaphore's own count, which the three Enters
  // then use up.
  for (int i = 0; i < 3; ++i) semaphore.Exit(0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.Enter(true, 0, false));
  // The system semaphore was never signalled.
  EXPECT_FALSE(semaphore.ZSemaphore::Enter(false, 0, false));
}

TEST(ZFastSemaphore, HandsEveryCountToAWaitingConsumer) {
  ZFastSemaphore semaphore;
  constexpr int kItems = 2000;
  std::atomic<int> consumed{0};
  std::thread consumer([&] {
    for (int i = 0; i < kItems; ++i) {
      semaphore.Enter(true, 0, false);
      ++consumed;
    }
  });
  for (int i = 0; i < kItems; ++i) {
    semaphore.Exit(0);
    // Yielding now and then lets the consumer drain the count and block, so both the waiting and
    // non-waiting paths run. Every Exit must still reach the consumer exactly once, and no spare
    // count may be left on the base semaphore.
    if (i % 64 == 0) std::this_thread::yield();
  }
  consumer.join();
  EXPECT_EQ(consumed, kItems);
  EXPECT_FALSE(semaphore.ZSemaphore::Enter(false, 0, false));
}

TEST(ZSpinLocker, GuardsAShortSection) {
  volatile OSSpinLock word = OS_SPINLOCK_INIT;
  int counter = 0;  // guarded by word
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        ZSpinLocker guard(&word);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 6000);
  // The try succeeds only if every guard released the word.
  EXPECT_TRUE(OSSpinLockTry(&word));
}

TEST(ZBackOff, ChecksInRoundsThenYieldsOrSpins) {
  struct Case {
    bool spin;
    int succeedAt;  // -1: never
    bool want;
    int wantChecks;
  } cases[] = {
      {false, 0, true, 1},
      {false, 100, true, 101},
      {false, -1, false, 64 + 256 + 256},
      {true, -1, false, 64 + 256 + 256 + 256},
      {true, 700, true, 701},
  };
  for (const auto& c : cases) {
    int checks = 0;
    // ZBackOff checks in rounds of 64, 256 and 256 calls, plus a fourth round of 256 when spin is
    // true. It stops at the first success, counting that call, so success at index 700 takes 701
    // checks. A condition that never holds is called 576 times without spin and 832 with it.
    const bool got = ZBackOff(c.spin, [&] { return checks++ == c.succeedAt; });
    EXPECT_EQ(got, c.want) << c.succeedAt;
    EXPECT_EQ(checks, c.wantChecks) << c.succeedAt;
  }
}

}  // namespace
