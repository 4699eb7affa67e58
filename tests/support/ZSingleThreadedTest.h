#pragma once
// Long tests that run on one thread start with ZSKIP_SINGLE_THREADED_UNDER_TSAN():
// ThreadSanitizer reports what threads do to each other, so such a test has
// nothing to show it and only spends the threaded pass's time. The
// AddressSanitizer pass runs it as every other test.
#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
#define ZTEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZTEST_UNDER_TSAN 1
#endif
#endif

#ifdef ZTEST_UNDER_TSAN
#define ZSKIP_SINGLE_THREADED_UNDER_TSAN() GTEST_SKIP() << "one thread only: nothing for ThreadSanitizer to see"
#else
#define ZSKIP_SINGLE_THREADED_UNDER_TSAN() static_cast<void>(0)
#endif
