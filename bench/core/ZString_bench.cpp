// ZStringT against std::u16string on the same texts: whole-text comparison,
// ordering, copying, and std::hash<std::u16string> next to the string's
// closest operation (strings have no hash of their own; the hash-map lookup
// path of the framework compares keys with the insensitive comparison).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "core/ZString.h"

namespace {

using S = ZStringT<60>;

// A name-like text of n units: letters, digits and a few accented letters
// when asked (those go through the diacritics table).
std::u16string Text(int n, bool accented) {
  static const char16_t plain[] = u"attributeNameFileStart0123456789";
  static const char16_t accents[] = u"\u00E9t\u00E9\u00C0bc\u00D1o\u00FC";
  std::u16string s;
  for (int i = 0; i < n; ++i) {
    if (accented && i % 4 == 0)
      s += accents[i % 10];
    else
      s += plain[i % 32];
  }
  return s;
}

S FromU16(const std::u16string& s) { return S(s.data(), int(s.size())); }

void Lengths(benchmark::internal::Benchmark* b) { b->Arg(8)->Arg(32)->Arg(128); }

void BM_ZString_CompareEqual(benchmark::State& state) {
  const auto text = Text(int(state.range(0)), false);
  const S a = FromU16(text), b = FromU16(text);  // separate storage
  for (auto _ : state) benchmark::DoNotOptimize(a.Compare(b));
}
BENCHMARK(BM_ZString_CompareEqual)->Apply(Lengths);

void BM_ZString_CompareCSEqual(benchmark::State& state) {
  const auto text = Text(int(state.range(0)), false);
  const S a = FromU16(text), b = FromU16(text);
  for (auto _ : state) benchmark::DoNotOptimize(a.CompareCS(b));
}
BENCHMARK(BM_ZString_CompareCSEqual)->Apply(Lengths);

// Every fourth unit accented on one side only: each of those goes through
// the table.
void BM_ZString_CompareEqualAccented(benchmark::State& state) {
  const auto text = Text(int(state.range(0)), true);
  S a = FromU16(text), b = FromU16(text);
  b.RemoveDiacritics();
  for (auto _ : state) benchmark::DoNotOptimize(a.Compare(b));
}
BENCHMARK(BM_ZString_CompareEqualAccented)->Apply(Lengths);

void BM_ZString_CompareLiteralWithUnits(benchmark::State& state) {
  static const char literal[] = "attributeNameFileStart0123456789";
  const S a(literal), b = FromU16(Text(32, false));
  for (auto _ : state) benchmark::DoNotOptimize(b.Compare(a));
}
BENCHMARK(BM_ZString_CompareLiteralWithUnits);

void BM_U16_Equal(benchmark::State& state) {
  const auto text = Text(int(state.range(0)), false);
  const std::u16string a = text, b = text;
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_U16_Equal)->Apply(Lengths);

void BM_U16_CompareEqual(benchmark::State& state) {
  const auto text = Text(int(state.range(0)), false);
  const std::u16string a = text, b = text;
  for (auto _ : state) benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(BM_U16_CompareEqual)->Apply(Lengths);

void BM_ZString_CompareAlphaNum(benchmark::State& state) {
  const S a("Preset 129 Bright Lead"), b("Preset 1000 Bright Lead");
  for (auto _ : state) benchmark::DoNotOptimize(a.CompareAlphaNum(b));
}
BENCHMARK(BM_ZString_CompareAlphaNum);

void BM_U16_Hash(benchmark::State& state) {
  const std::u16string a = Text(int(state.range(0)), false);
  std::hash<std::u16string> hash;
  for (auto _ : state) benchmark::DoNotOptimize(hash(a));
}
BENCHMARK(BM_U16_Hash)->Apply(Lengths);

void BM_ZString_CopyLong(benchmark::State& state) {
  const S a = FromU16(Text(int(state.range(0)), false));
  for (auto _ : state) {
    S copy = a;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ZString_CopyLong)->Arg(32)->Arg(128);

void BM_U16_Copy(benchmark::State& state) {
  const std::u16string a = Text(int(state.range(0)), false);
  for (auto _ : state) {
    std::u16string copy = a;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_U16_Copy)->Arg(32)->Arg(128);

}  // namespace
