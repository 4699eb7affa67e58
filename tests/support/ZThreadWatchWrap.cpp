// The watch's side of the C functions the test executables link wrapped
// (--wrap=NAME sends the executable's own calls of NAME to __wrap_NAME,
// which counts and calls the function itself as __real_NAME). Calls from
// inside shared libraries are not wrapped; their allocations through
// operator new are counted by its replacement.
#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include "support/ZThreadWatch.h"

// A forwarder per function: counts the kind, then calls the real one.
#define ZWATCH_WRAP(kind, result, name, params, args) \
  result __real_##name params;                        \
  result __wrap_##name params {                       \
    ZThreadWatchCountOne(kind);                       \
    return __real_##name args;                        \
  }

extern "C" {
ZWATCH_WRAP(ZWatchMalloc, void*, malloc, (size_t size), (size))
ZWATCH_WRAP(ZWatchMalloc, void*, calloc, (size_t count, size_t size), (count, size))
ZWATCH_WRAP(ZWatchMalloc, void*, realloc, (void* p, size_t size), (p, size))
ZWATCH_WRAP(ZWatchMalloc, void*, reallocarray, (void* p, size_t count, size_t size), (p, count, size))
ZWATCH_WRAP(ZWatchMalloc, void*, aligned_alloc, (size_t alignment, size_t size), (alignment, size))
ZWATCH_WRAP(ZWatchMalloc, int, posix_memalign, (void** p, size_t alignment, size_t size), (p, alignment, size))
ZWATCH_WRAP(ZWatchMalloc, void*, memalign, (size_t alignment, size_t size), (alignment, size))
ZWATCH_WRAP(ZWatchMalloc, void*, valloc, (size_t size), (size))
ZWATCH_WRAP(ZWatchMalloc, char*, strdup, (const char* s), (s))
ZWATCH_WRAP(ZWatchMalloc, char*, strndup, (const char* s, size_t n), (s, n))

ZWATCH_WRAP(ZWatchMutex, int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
ZWATCH_WRAP(ZWatchMutex, int, pthread_mutex_timedlock, (pthread_mutex_t * m, const timespec* t), (m, t))
ZWATCH_WRAP(ZWatchMutex, int, pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const timespec* t),
            (m, c, t))
ZWATCH_WRAP(ZWatchMutex, int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
ZWATCH_WRAP(ZWatchMutex, int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
ZWATCH_WRAP(ZWatchMutex, int, pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const timespec* t), (l, t))
ZWATCH_WRAP(ZWatchMutex, int, pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const timespec* t), (l, t))
ZWATCH_WRAP(ZWatchMutex, int, pthread_spin_lock, (pthread_spinlock_t * l), (l))

ZWATCH_WRAP(ZWatchCondition, int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
ZWATCH_WRAP(ZWatchCondition, int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t),
            (c, m, t))
ZWATCH_WRAP(ZWatchCondition, int, pthread_cond_clockwait,
            (pthread_cond_t * c, pthread_mutex_t* m, clockid_t k, const timespec* t), (c, m, k, t))
ZWATCH_WRAP(ZWatchCondition, int, sem_wait, (sem_t * s), (s))
ZWATCH_WRAP(ZWatchCondition, int, sem_timedwait, (sem_t * s, const timespec* t), (s, t))
ZWATCH_WRAP(ZWatchCondition, int, sem_clockwait, (sem_t * s, clockid_t c, const timespec* t), (s, c, t))
// std::condition_variable::wait(std::unique_lock<std::mutex>&), out of line
// in the standard library.
ZWATCH_WRAP(ZWatchCondition, void, _ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE,
            (std::condition_variable * c, std::unique_lock<std::mutex>& l), (c, l))

ZWATCH_WRAP(ZWatchYield, int, sched_yield, (), ())

ZWATCH_WRAP(ZWatchSleep, int, nanosleep, (const timespec* t, timespec* rest), (t, rest))
ZWATCH_WRAP(ZWatchSleep, int, clock_nanosleep, (clockid_t c, int flags, const timespec* t, timespec* rest),
            (c, flags, t, rest))
ZWATCH_WRAP(ZWatchSleep, int, usleep, (useconds_t us), (us))
ZWATCH_WRAP(ZWatchSleep, unsigned, sleep, (unsigned s), (s))
// std::this_thread::__sleep_for(seconds, nanoseconds), behind sleep_for.
ZWATCH_WRAP(ZWatchSleep, void, _ZNSt11this_thread11__sleep_forENSt6chrono8durationIlSt5ratioILl1ELl1EEEENS1_IlS2_ILl1ELl1000000000EEEE,
            (long long seconds, long long nanoseconds), (seconds, nanoseconds))
}
