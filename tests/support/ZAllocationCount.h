#pragma once
// Allocations made so far by the calling thread through operator new and the
// lists' storage. The
// plug-in test executable replaces operator new to count them; a test
// compares two readings around a path that must not allocate.
long long ZTestThreadAllocations();
