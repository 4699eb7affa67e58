// The formula language against muParser on three formulas both accept:
// evaluation (Get against muParser's Eval of a parsed formula) and parsing
// (Parse with the tree freed, against SetExpr followed by the first Eval,
// which is where muParser does its parsing). The variable x steps through
// 0..1 so that no result is constant. Run with repetitions and random
// interleaving to compare the pairs:
//   bench_plugin --benchmark_filter=Expression --benchmark_repetitions=9
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ZString.h"
#include "plugin/modulation/ZExpression.h"

#if VANDRELL_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

using ZExpression = ZExpressionT<double>;

const char* const Formulas[] = {
    "sin(x)*0.5+0.5",
    "x*x*3-2*x+1",
    "max(min(x*2-1,1),0)+sqrt(abs(x))",
};

struct Variables {
  ZExpression::Parameters parameters;
  double x = 0;
  Variables() {
    parameters.Names.Add(ZStringT<60>("x"));
    parameters.SetVariableCount(1);
    parameters.Values[0].Source = &x;
  }
};

inline void Step(double& x) {
  x += 0.001;
  if (x > 1) x = 0;
}

void ExpressionGet(benchmark::State& state) {
  Variables v;
  std::unique_ptr<ZExpression::Item> tree(ZExpression::Parse(ZStringT<60>(Formulas[state.range(0)]), v.parameters));
  for (auto _ : state) {
    Step(v.x);
    benchmark::DoNotOptimize(tree->Get(v.parameters));
  }
}
BENCHMARK(ExpressionGet)->DenseRange(0, 2);

void ExpressionParse(benchmark::State& state) {
  Variables v;
  const ZStringT<60> text(Formulas[state.range(0)]);
  for (auto _ : state) {
    std::unique_ptr<ZExpression::Item> tree(ZExpression::Parse(text, v.parameters));
    benchmark::DoNotOptimize(tree.get());
  }
}
BENCHMARK(ExpressionParse)->DenseRange(0, 2);

#if VANDRELL_HAVE_MUPARSER
void MuParserEval(benchmark::State& state) {
  double x = 0;
  mu::Parser parser;
  parser.DefineVar("x", &x);
  parser.SetExpr(Formulas[state.range(0)]);
  parser.Eval();
  for (auto _ : state) {
    Step(x);
    benchmark::DoNotOptimize(parser.Eval());
  }
}
BENCHMARK(MuParserEval)->DenseRange(0, 2);

void MuParserSetExpr(benchmark::State& state) {
  double x = 0.5;
  mu::Parser parser;
  parser.DefineVar("x", &x);
  for (auto _ : state) {
    parser.SetExpr(Formulas[state.range(0)]);
    benchmark::DoNotOptimize(parser.Eval());
  }
}
BENCHMARK(MuParserSetExpr)->DenseRange(0, 2);
#endif

}  // namespace
