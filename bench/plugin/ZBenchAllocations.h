#pragma once
// Allocations of the benchmark executable, counted per thread by its
// replacement of operator new (ZAutomation_bench.cpp).
extern thread_local long long ZBenchThreadAllocations;
