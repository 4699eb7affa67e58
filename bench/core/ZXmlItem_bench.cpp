// The XML item model on a preset-library-sized document: building it,
// looking up attributes and sub-items, copying, comparing and destroying.
// Each preset item carries eight attributes under their usual literal names.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/ZStringFormatter.h"
#include "data/ZXmlItem.h"

namespace {

constexpr int Presets = 3000;

void FillPreset(ZXmlItem& preset, int i) {
  preset.SetAttribute("Name", ZStringT<60>::Format("Preset {0}").arg(i).GetString());
  preset.SetAttribute("Author", "Factory");
  preset.SetAttribute("Category", "Bass");
  preset.SetAttribute("Index", i);
  preset.SetAttribute("Gain", 0.25 * i);
  preset.SetAttribute("Enabled", char(i & 1));
  preset.SetAttribute("Mode", "Normal");
  preset.SetAttribute("Version", 12);
}

std::unique_ptr<ZXmlItem> BuildLibrary() {
  auto root = std::make_unique<ZXmlItem>("Presets");
  for (int i = 0; i < Presets; ++i) {
    ZXmlItem* preset = new ZXmlItem("Preset");
    root->AddChild(preset);
    FillPreset(*preset, i);
    preset->GetSubItem("Module").SetAttribute("Type", "Delay");
  }
  return root;
}

void BM_ZXmlItem_BuildLibrary(benchmark::State& state) {
  for (auto _ : state) {
    auto root = BuildLibrary();
    benchmark::DoNotOptimize(root.get());
  }
  state.SetItemsProcessed(state.iterations() * Presets);
}
BENCHMARK(BM_ZXmlItem_BuildLibrary)->Unit(benchmark::kMicrosecond);

// The loading pattern of Store methods: HasAttribute, then GetAttribute().
void BM_ZXmlItem_ReadAttributes(benchmark::State& state) {
  const auto root = BuildLibrary();
  for (auto _ : state) {
    long long sum = 0;
    for (const ZXmlItem* p = root->GetChildren().GetFirst(); p; p = p->GetNext()) {
      if (p->HasAttribute("Index")) sum += p->GetAttribute().GetInt32();
      if (p->HasAttribute("Version")) sum += p->GetAttribute().GetInt32();
      if (p->HasAttribute("Gain")) sum += p->GetAttribute().GetInt32();
      if (p->HasAttribute("Missing")) sum += 1;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Presets * 4);
}
BENCHMARK(BM_ZXmlItem_ReadAttributes)->Unit(benchmark::kMicrosecond);

// Saving over an existing document replaces values in place.
void BM_ZXmlItem_ReplaceAttributes(benchmark::State& state) {
  const auto root = BuildLibrary();
  for (auto _ : state) {
    int i = 0;
    for (ZXmlItem* p = root->GetChildren().GetFirst(); p; p = p->GetNext()) FillPreset(*p, i++);
  }
  state.SetItemsProcessed(state.iterations() * Presets * 8);
}
BENCHMARK(BM_ZXmlItem_ReplaceAttributes)->Unit(benchmark::kMicrosecond);

// Sub-items by name among the children of a settings item.
void BM_ZXmlItem_FindSubItemByName(benchmark::State& state) {
  ZXmlItem settings("Settings");
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) settings.GetSubItem(ZStringT<60>::Format("Section{0}").arg(i).GetString());
  const ZStringT<60> last = ZStringT<60>::Format("Section{0}").arg(count - 1).GetString();
  for (auto _ : state) benchmark::DoNotOptimize(settings.HasSubItem(last));
}
BENCHMARK(BM_ZXmlItem_FindSubItemByName)->Arg(16)->Arg(256);

// A preset found by the value of its attribute, as preset libraries look
// presets up: a linear search over all presets.
void BM_ZXmlItem_FindPresetByAttribute(benchmark::State& state) {
  const auto root = BuildLibrary();
  const ZVariant wanted(Presets - 1);
  for (auto _ : state) benchmark::DoNotOptimize(root->GetExistingSubItem("Preset", "Index", wanted));
}
BENCHMARK(BM_ZXmlItem_FindPresetByAttribute)->Unit(benchmark::kMicrosecond);

void BM_ZXmlItem_CopyLibrary(benchmark::State& state) {
  const auto root = BuildLibrary();
  for (auto _ : state) {
    ZXmlItem copy(*root);
    benchmark::DoNotOptimize(&copy);
  }
  state.SetItemsProcessed(state.iterations() * Presets);
}
BENCHMARK(BM_ZXmlItem_CopyLibrary)->Unit(benchmark::kMicrosecond);

// Undo compares each new state with the last one.
void BM_ZXmlItem_CompareLibrary(benchmark::State& state) {
  const auto a = BuildLibrary();
  const auto b = BuildLibrary();
  for (auto _ : state) benchmark::DoNotOptimize(a->CompareTheEntireXML(*b));
  state.SetItemsProcessed(state.iterations() * Presets);
}
BENCHMARK(BM_ZXmlItem_CompareLibrary)->Unit(benchmark::kMicrosecond);

void BM_ZXmlItem_SortLibrary(benchmark::State& state) {
  auto root = BuildLibrary();
  for (auto _ : state) {
    // Alternate keys so each pass has work to do.
    root->SortByAttribute("Name");
    root->SortByAttribute("Gain");
  }
  state.SetItemsProcessed(state.iterations() * Presets * 2);
}
BENCHMARK(BM_ZXmlItem_SortLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace
