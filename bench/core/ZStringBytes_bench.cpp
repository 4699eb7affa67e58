// UTF-8 encoding (GetUTF8) and decoding (SetUTF8) of document-sized texts,
// in megabytes of UTF-8 per second: plain ASCII (names, numbers, most
// documents), Latin text with accents (two-byte sequences) and a mix with
// CJK characters and emoji (three- and four-byte sequences).
#include <benchmark/benchmark.h>

#include <string>

#include "core/ZString.h"
#include "data/ZBuffer.h"

namespace {

using S = ZStringT<60>;

enum Kind { Ascii = 0, Latin = 1, Mixed = 2 };

std::u16string Text(int kind, int n) {
  static const char16_t ascii[] = u"<Item name=\"Gain\" value=\"0.7500\"/>\n";
  static const char16_t latin[] = u"R\u00E9glage du gain \u00E0 l'entr\u00E9e, tr\u00E8s \u00E9lev\u00E9. ";
  static const char16_t mixed[] = u"Preset \u97F3\u91CF \U0001F3B9 \u30D7\u30EA\u30BB\u30C3\u30C8 ok ";
  const char16_t* source = kind == Ascii ? ascii : (kind == Latin ? latin : mixed);
  const std::u16string unit(source);
  std::u16string text;
  while (int(text.size()) < n) text += unit;
  text.resize(size_t(n));
  if (n > 0 && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.back() = u'x';
  return text;
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int kind : {Ascii, Latin, Mixed})
    for (int n : {64, 65536}) b->Args({kind, n});
}

void BM_ZString_EncodeUTF8(benchmark::State& state) {
  const std::u16string text = Text(int(state.range(0)), int(state.range(1)));
  const S s(text.data(), int(text.size()));
  int64 bytes = 0;
  for (auto _ : state) {
    ZBuffer utf8 = s.GetUTF8(0);
    bytes += utf8.GetSize();
    benchmark::DoNotOptimize(utf8.GetData());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ZString_EncodeUTF8)->Apply(Cases);

void BM_ZString_DecodeUTF8(benchmark::State& state) {
  const std::u16string text = Text(int(state.range(0)), int(state.range(1)));
  const ZBuffer utf8 = S(text.data(), int(text.size())).GetUTF8(0);
  S s;
  for (auto _ : state) {
    s.SetUTF8(utf8);
    benchmark::DoNotOptimize(s.GetUnits());
  }
  state.SetBytesProcessed(int64(state.iterations()) * utf8.GetSize());
}
BENCHMARK(BM_ZString_DecodeUTF8)->Apply(Cases);

}  // namespace
