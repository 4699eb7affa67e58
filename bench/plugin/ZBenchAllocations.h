#pragma once
// Allocations of the benchmark executable, counted per thread by its
// replacement of operator new (ZAutomation_bench.cpp).
#include <benchmark/benchmark.h>

#include "core/ZEvent.h"

extern thread_local long long ZBenchThreadAllocations;

// The user-interface tick drains what the automation queued for it, outside
// the timing and the allocation count of the processing thread.
inline void ZBenchDrainUserInterface(benchmark::State& state) {
  state.PauseTiming();
  const long long allocations = ZBenchThreadAllocations;
  ZEventProcessor::Global.ExecuteEvents();
  ZBenchThreadAllocations = allocations;
  state.ResumeTiming();
}
