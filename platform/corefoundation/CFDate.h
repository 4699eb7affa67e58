#pragma once
// Stand-in for the Core Foundation absolute clock: seconds since
// 1 January 2001 00:00:00 GMT, read from the system clock. Any thread; never
// throws or allocates.
using CFAbsoluteTime = double;
using CFTimeInterval = double;

// Seconds between the Unix epoch and the Core Foundation reference date.
constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

CFAbsoluteTime CFAbsoluteTimeGetCurrent();

// The same clock at the system tick's resolution (a few milliseconds), for
// callers that stamp every audio block and compare stamps in seconds: it
// costs a fraction of the exact read. Follows the test hooks below.
CFAbsoluteTime ZAbsoluteTimeCoarse();

// Test hooks: while a time is set, CFAbsoluteTimeGetCurrent returns it
// instead of the system clock; releasing it returns to the system clock.
void ZSetAbsoluteTimeForTesting(CFAbsoluteTime time);
void ZReleaseAbsoluteTimeForTesting();
