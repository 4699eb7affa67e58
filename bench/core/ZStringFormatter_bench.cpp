// ZStringFormatter against snprintf on the texts of value displays: a
// decibel value with two decimals, and a pattern with three integer fields.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/ZStringFormatter.h"

namespace {

using S = ZStringT<60>;

// Eight values, so the index i & 7 cycles through them without a bounds check and the formatted
// result is not a constant.
const double Values[8] = {-6.0206, 0.0, 3.5, -12.25, 0.001, -48.5, 6.02, 1.75};

void BM_ZStringFormatter_Decibels(benchmark::State& state) {
  unsigned i = 0;
  for (auto _ : state) {
    // The index is unsigned, so the wrap of i++ on overflow is defined.
    const S text = ZStringFormatter("{0.2} dB").arg(Values[i++ & 7]);
    benchmark::DoNotOptimize(text.GetLength());
  }
}
BENCHMARK(BM_ZStringFormatter_Decibels);

void BM_snprintf_Decibels(benchmark::State& state) {
  unsigned i = 0;
  char buffer[64];
  for (auto _ : state) {
    const int n = std::snprintf(buffer, sizeof buffer, "%.2f dB", Values[i++ & 7]);
    benchmark::DoNotOptimize(n);
    // Makes the writes into buffer observable; otherwise only n would be kept alive.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_snprintf_Decibels);

void BM_ZStringFormatter_Date(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    // Month 1 to 8 and day 1 to 16 follow the same expressions as the snprintf version, so both
    // sides format identical numbers.
    const S text = ZStringFormatter("{0:04}-{1:02}-{2:02}").arg(2024).arg(1 + (i & 7)).arg(1 + (i & 15));
    ++i;
    benchmark::DoNotOptimize(text.GetLength());
  }
}
BENCHMARK(BM_ZStringFormatter_Date);

void BM_snprintf_Date(benchmark::State& state) {
  int i = 0;
  char buffer[64];
  for (auto _ : state) {
    const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", 2024, 1 + (i & 7), 1 + (i & 15));
    ++i;
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_snprintf_Date);

}  // namespace
