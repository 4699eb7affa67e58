#pragma once
// Allocations made so far by the calling thread: every kind the thread
// watch counts as one (operator new in all forms, the lists' storage, the
// malloc family; support/ZThreadWatch.h). The test executable replaces
// operator new to count it (support/ZAllocationCounter.h); a test compares
// two readings around a path that must not allocate.
long long ZTestThreadAllocations();
