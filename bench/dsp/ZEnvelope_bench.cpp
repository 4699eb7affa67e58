// The envelope evaluator's block forms against the segment kernels called
// directly on the same runs, and the envelope generator's per-sample step.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/ZADSR.h"
#include "dsp/ZEnvelope.h"

namespace {

// Length of the 0 .. 1 sweep: the step is 1/4096, so positions run from 0 to 4095/4096 and never
// reach 1.
constexpr int Samples = 4096;

// Five segments: straight, quadratic, exponential, sines, and a straight
// pair whose corner is smoothed.
struct Curve {
  ZEnvelope Envelope;
  ZEnvelopeComputer Computer;
  // Positions holds each sweep position as a float, which is what GetByIndices reads; Out is the
  // one output buffer every envelope benchmark writes.
  std::vector<float> Positions, Out;
  // The runs the evaluator cuts a 0 .. 1 sweep into: item, first sample,
  // count.
  struct Run {
    int Item, First, Count;
  };
  // IncreasingRuns are cut at the double positions i * dx that GetIncreasing steps through, and
  // IndexRuns at the float Positions, so the two lists can differ where float rounding puts a
  // sample on the other side of an item's end.
  std::vector<Run> IncreasingRuns, IndexRuns;

  Curve() : Positions(Samples), Out(Samples) {
    const struct {
      double x, y, c;
      uint32 type;
      double smooth;
    } points[] = {{0, 0, 0, 1, 0},   {0.2, 0.4, 0.5, 0, 0}, {0.4, 0.9, 0.5, 2, 0},
                  {0.6, 0.2, 0.25, 12, 0}, {0.8, 0.6, 0, 1, 0.5}, {0.9, 0.1, 0, 1, 0}, {1, 0.5, 0, 1, 0}};
    for (const auto& p : points) {
      ZEnvelopeItem* item = new ZEnvelopeItem(p.x, p.y, p.c);
      item->type = p.type;
      item->SmoothX1 = p.smooth;
      Envelope.AddItem(item);
    }
    Envelope.RepairFull();
    // The computer is set up only after all items are added and RepairFull has run, and the run
    // cuts below read its items, so this order must hold.
    Computer.Initialize(Envelope, 0, 0);
    const double dx = 1.0 / Samples;
    for (int i = 0; i < Samples; ++i) Positions[i] = float(i * dx);
    // The same cuts as the evaluator's walks.
    for (int i = 0; i < Samples;) {
      // Each run searches from item 0 and skips every item whose EndX is at or before the run's
      // first position; the last item is never skipped, so any later position falls in it.
      int s = 0;
      while (s < Computer.GetItemCount() - 1 && i * dx >= Computer.GetItem(s).EndX()) ++s;
      int j = i + 1;
      while (j < Samples && j * dx < Computer.GetItem(s).EndX()) ++j;
      IncreasingRuns.push_back({s, i, j - i});
      // Starting the next run at j makes the runs cover the sweep with no gaps or overlaps, so
      // their counts add up to Samples.
      i = j;
    }
    for (int i = 0; i < Samples;) {
      int s = 0;
      while (s < Computer.GetItemCount() - 1 && Positions[i] >= Computer.GetItem(s).EndX()) ++s;
      int j = i + 1;
      while (j < Samples && Positions[j] < Computer.GetItem(s).EndX()) ++j;
      IndexRuns.push_back({s, i, j - i});
      i = j;
    }
  }
};

// A function-local static, built on its first call, which comes before any timed loop, so setup is
// never timed; the four envelope benchmarks share it.
Curve& Shared() {
  static Curve curve;
  return curve;
}

void BM_EnvelopeGetIncreasing(benchmark::State& state) {
  Curve& c = Shared();
  for (auto _ : state) {
    c.Computer.GetIncreasing(c.Out.data(), 0.0, 1.0 / Samples, Samples);
    benchmark::DoNotOptimize(c.Out.data());
  }
  state.SetItemsProcessed(state.iterations() * Samples);
}

void BM_EnvelopeGetIncreasingDirect(benchmark::State& state) {
  Curve& c = Shared();
  const double dx = 1.0 / Samples;
  for (auto _ : state) {
    for (const Curve::Run& r : c.IncreasingRuns)
      c.Computer.GetItem(r.Item).GetIncreasing(c.Out.data() + r.First, r.First * dx, dx, r.Count);
    benchmark::DoNotOptimize(c.Out.data());
  }
  state.SetItemsProcessed(state.iterations() * Samples);
}

void BM_EnvelopeGetByIndices(benchmark::State& state) {
  Curve& c = Shared();
  for (auto _ : state) {
    c.Computer.GetByIndices(c.Out.data(), c.Positions.data(), Samples);
    benchmark::DoNotOptimize(c.Out.data());
  }
  state.SetItemsProcessed(state.iterations() * Samples);
}

void BM_EnvelopeGetByIndicesDirect(benchmark::State& state) {
  Curve& c = Shared();
  for (auto _ : state) {
    for (const Curve::Run& r : c.IndexRuns)
      c.Computer.GetItem(r.Item).GetByIndices(c.Out.data() + r.First, c.Positions.data() + r.First, r.Count);
    benchmark::DoNotOptimize(c.Out.data());
  }
  state.SetItemsProcessed(state.iterations() * Samples);
}

// One voice stepped sample by sample through attack, decay, sustain with
// tremolo, and release.
void BM_ADSRStep(benchmark::State& state) {
  ZADSR adsr;
  adsr.SampleRate = 48000;
  adsr.Current.Tremolo = 0.2;
  adsr.Current.AttackShape = 0.3;
  adsr.Initialize();
  ZADSR::State voice;
  adsr.PrepareState(voice);
  int n = 0;
  for (auto _ : state) {
    // A cycle is 8192 steps: start at step 0 and stop at step 4096, so the voice spends 4096 steps
    // before release and 4096 after it, about 85 ms each at 48 kHz.
    if (n % 8192 == 0) adsr.Start(voice, 0, nullptr);
    if (n % 8192 == 4096) adsr.Stop(voice, 0, 1, nullptr);
    benchmark::DoNotOptimize(adsr.GetT(voice, 1));
    ++n;
  }
  // Each iteration is one sample step, so one item per iteration.
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_EnvelopeGetIncreasing);
BENCHMARK(BM_EnvelopeGetIncreasingDirect);
BENCHMARK(BM_EnvelopeGetByIndices);
BENCHMARK(BM_EnvelopeGetByIndicesDirect);
BENCHMARK(BM_ADSRStep);
