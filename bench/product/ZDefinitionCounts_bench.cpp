// What the largest counts a product definition may give cost: an instance
// created and initialised from a definition of 128 macro controls (the
// bound), beside one of the product's 12, alternated in one run. A larger
// count is refused with a message before anything is sized by it.
//
//   taskset -c 3 build/rel/bench/bench_product --benchmark_filter=DefinitionCounts
#include <benchmark/benchmark.h>

#include <string>

#include "../ZAlternated.h"
#include "plugin/ZCustomPluginData.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"

namespace {

void Initialise(const std::string& definition) {
  ZCustomPlugin::DefinitionForTesting = definition.data();
  ZCustomPlugin::DefinitionForTestingSize = int(definition.size());
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  ZCustomPlugin plugin(params);
  plugin.InitializePlugin();
  benchmark::DoNotOptimize(plugin.GetMultiParameters().GetCount());
}

void BM_DefinitionCountsAtTheBoundAgainstTheProducts(benchmark::State& state) {
  ZInstallProduct();
  const std::string bound = std::to_string(ZAudioPlugin::ZCustomPluginData::MaxDefinitionCount);
  const std::string most = "<plugin multi=\"" + bound + "\" publicmulti=\"" + bound + "\"/>";
  const std::string product = "<plugin multi=\"12\" publicmulti=\"12\"/>";
  ZAlternatedRun(state, [&] { Initialise(most); }, [&] { Initialise(product); }, 1, "twelve");
  ZCustomPlugin::DefinitionForTesting = nullptr;
  ZCustomPlugin::DefinitionForTestingSize = 0;
}
BENCHMARK(BM_DefinitionCountsAtTheBoundAgainstTheProducts)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
