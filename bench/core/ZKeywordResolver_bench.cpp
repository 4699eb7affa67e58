// Keyword lookup: the 241 country keywords resolved through
// ZLocale::Country::ParseString against the common anchor, a
// std::unordered_map keyed by the case-folded keyword (each query folded the
// same way into a reused buffer). Both sides resolve the same texts, held as
// 16-bit units as documents deliver them, in rounds of every keyword; the
// rounds alternate which side goes first, and the counters give each side's
// median nanoseconds per lookup and the ratio ours / anchor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ZLocale.h"

namespace ZKeywordResolverBench {

using Clock = std::chrono::steady_clock;

const std::u16string& Folded(const ZStringT<60>& text, std::u16string& buffer) {
  buffer.clear();
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    buffer += (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  }
  return buffer;
}

double MedianOf(std::vector<double>& values) {
  std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
  return values[values.size() / 2];
}

void BM_Ratio_CountryKeywords(benchmark::State& state) {
  using Country = ZLocale::Country;
  std::vector<ZStringT<60>> texts;
  std::unordered_map<std::u16string, int> anchor;
  std::u16string buffer;
  buffer.reserve(64);
  for (int i = 0; i < Country::Count; ++i) {
    const std::string keyword = Country::Names[i];
    const std::u16string wide(keyword.begin(), keyword.end());
    texts.emplace_back(wide.c_str(), int(wide.size()));
    anchor.emplace(Folded(texts.back(), buffer), i);
  }
  constexpr int Repeats = 20;
  auto ours = [&] {
    int sum = 0;
    for (int r = 0; r < Repeats; ++r)
      for (const auto& t : texts) sum += Country::ParseString(t);
    return sum;
  };
  auto theirs = [&] {
    int sum = 0;
    for (int r = 0; r < Repeats; ++r)
      for (const auto& t : texts) {
        const auto found = anchor.find(Folded(t, buffer));
        sum += found == anchor.end() ? 0 : found->second;
      }
    return sum;
  };
  const double lookups = double(Repeats) * double(texts.size());
  auto time = [&](auto& side) {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(side());
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / lookups;
  };
  if (ours() != theirs()) state.SkipWithError("the two sides disagree");
  std::vector<double> oursNs, theirsNs;
  bool oursFirst = true;
  for (auto _ : state) {
    double a = 0, b = 0;
    if (oursFirst) {
      a = time(ours);
      b = time(theirs);
    } else {
      b = time(theirs);
      a = time(ours);
    }
    oursFirst = !oursFirst;
    oursNs.push_back(a);
    theirsNs.push_back(b);
    state.SetIterationTime((a + b) * lookups * 1e-9);
  }
  const double a = MedianOf(oursNs), b = MedianOf(theirsNs);
  state.counters["ours_ns"] = a;
  state.counters["unordered_map_ns"] = b;
  state.counters["ours/unordered_map"] = b > 0 ? a / b : 0;
}
BENCHMARK(BM_Ratio_CountryKeywords)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

}  // namespace ZKeywordResolverBench
