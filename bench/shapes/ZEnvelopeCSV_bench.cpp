// The envelope CSV import of a 100 000-line file against reading the same
// lines with ZStream::ReadLine and one GetDouble each, both from the file
// (ascending x: 0, shuffled x: 1, shuffled and added to an envelope whose
// two end points are fixed: 2); lines clamped onto or beside the fixed end
// points of an envelope; and the sample level analyser's Generate
// over one minute of 48 kHz audio at a detail of 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../ZAlternated.h"
#include "data/ZFileStream.h"
#include "dsp/ZEnvelope.h"
#include "data/ZMemoryStream.h"
#include "gui/shapes/ZEnvelopeCSV.h"
#include "gui/shapes/ZEnvelopeGraph.h"
#include "gui/shapes/ZSampleLevelAnalyzer.h"
#include "support/ZGraphEditorTest.h"

namespace {

constexpr int Lines = 100000;

std::string WriteFile(bool shuffled) {
  std::vector<int> order(Lines);
  for (int i = 0; i < Lines; ++i) order[i] = i;
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(88));
  const std::string path = std::string("/tmp/zenvelopecsv_bench_") + (shuffled ? "1" : "0") + ".csv";
  // x from 0 to 1, the two ends included (where fixed end points lie).
  std::FILE* f = std::fopen(path.c_str(), "wb");
  for (int i : order) std::fprintf(f, "%.6f;%.6f\r\n", double(i) / (Lines - 1), 0.5 + 0.4 * std::sin(i * 0.01));
  std::fclose(f);
  return path;
}

// The other side: the lines read and their numbers taken.
void SumLines(ZStream& stream, double& sum) {
  ZStringT<60> line;
  while (stream.ReadLine(line)) sum += line.GetDouble();
}

void BM_EnvelopeCSVImportVsReadLine(benchmark::State& state) {
  const std::string path = WriteFile(state.range(0) != 0);
  const bool add = state.range(0) == 2;
  const ZStringT<60> file(path.c_str());
  int imported = 0;
  double sum = 0;
  ZAlternatedRun(
      state,
      [&] {
        ZEnvelope envelope;
        if (add) envelope.AddEnvelopePoints(0, 1);
        ZFileStream stream(file, ZSet<unsigned char>(ZFileStream::ModeRead));
        imported = ZEnvelopeCSV::Import(envelope, stream, !add);
      },
      [&] {
        ZFileStream stream(file, ZSet<unsigned char>(ZFileStream::ModeRead));
        SumLines(stream, sum);
      },
      1, "readline_getdouble");
  benchmark::DoNotOptimize(sum);
  state.counters["points"] = imported;
  std::remove(path.c_str());
}
BENCHMARK(BM_EnvelopeCSVImportVsReadLine)->Arg(0)->Arg(1)->Arg(2)->Iterations(9)->Unit(benchmark::kMillisecond);

// Lines into a 0..1 envelope with fixed ends (range 1): times in
// milliseconds, which all clamp onto the end point and join the pile after
// it (0); lines alternating on the start point and 1e-11 beside it (1);
// one line in eight beside the start point among plain ones (2). The ones
// beside a fixed point take the per-line steps only while those stay
// within their budget; every kind stays near n log n.
std::string ClampedLine(int kind, int i) {
  switch (kind) {
    case 0: return std::to_string(i + 1) + ".5;0." + std::to_string(i % 10);
    case 1: return std::string(i % 2 ? "1e-11" : "0") + ";0.5";
    default: return (i % 8 ? "0." + std::to_string(1000000 + i) : std::string("1e-11")) + ";0.25";
  }
}

void BM_EnvelopeCSVImportBesideFixedPoints(benchmark::State& state) {
  const int kind = int(state.range(0)), lines = int(state.range(1));
  std::string text;
  for (int i = 0; i < lines; ++i) text += ClampedLine(kind, i) + "\r\n";
  ZMemoryStream input;
  input.Write(text.data(), int64(text.size()));
  int imported = 0;
  double sum = 0;
  ZAlternatedRun(
      state,
      [&] {
        ZEnvelope envelope;
        envelope.AddEnvelopePoints(0, 1);
        input.Seek(0, ZStream::Begin);
        imported = ZEnvelopeCSV::Import(envelope, input, false);
      },
      [&] {
        input.Seek(0, ZStream::Begin);
        SumLines(input, sum);
      },
      1, "readline_getdouble");
  benchmark::DoNotOptimize(sum);
  state.counters["points"] = imported;
}
BENCHMARK(BM_EnvelopeCSVImportBesideFixedPoints)
    ->Args({0, 16000})
    ->Args({0, 32000})
    ->Args({1, 32000})
    ->Args({2, 32000})
    ->Args({2, 128000})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

void BM_SampleLevelAnalyzerGenerate(benchmark::State& state) {
  ZGraphEditorTestWindow w;
  ZControl window{w.Module.GetRootControl(), ZStringT<60>("W")};
  w.Attach(window);
  ZEnvelopeGraph graph;
  {
    auto analyzer = std::make_unique<ZEnvelopeGraphMenu::ZSampleLevelAnalyzer>(window, graph);
    const int length = 60 * 48000;
    analyzer->Audio.Create(1, 48000, length, 0);
    for (int i = 0; i < length; ++i)
      analyzer->Audio.GetChannel(0)[i] = float(std::sin(i * 0.0131) * (0.5 + 0.5 * std::sin(i * 1e-5)));
    analyzer->EndPosition = 60;
    analyzer->Detail.Storage.Set(0.001);
    std::vector<double> ms;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      analyzer->Generate();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      benchmark::ClobberMemory();
    }
    state.counters["generate_ms"] = ZBenchMedian(ms);
    state.counters["points"] = graph.GetEnvelope()->GetCount();
    state.SetLabel(ZAlternatedLoad());
    analyzer->DestroySystemWindow();
  }
}
BENCHMARK(BM_SampleLevelAnalyzerGenerate)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace
