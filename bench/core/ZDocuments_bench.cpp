// Writing and loading a preset-library-sized document (a few thousand items
// with attributes of every kind) as indented text XML, compressed text XML,
// plain ZBX and compressed ZBX, through the automatic loader. Items per
// second count the document's items; bytes per second the written form.
#include <benchmark/benchmark.h>

#include <string>

#include "core/ZStringFormatter.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZXmlItemWalk.h"

#if VANDRELL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

// These values double as the first benchmark argument.
enum Form { XML = 0, XMLCompressed = 1, ZBX = 2, ZBXCompressed = 3 };

// A library of presets, each with a few parameter items.
void BuildLibrary(ZXmlItem& root, int presets) {
  // One root with 1000 presets at the default size. Each preset has three attributes, four
  // Parameter children and a Comment sub-item whose text contains an ampersand.
  root.Name = "PresetLibrary";
  root.SetAttribute("Version", ZVariant(13));
  for (int i = 0; i < presets; ++i) {
    auto* preset = new ZXmlItem("Preset");
    root.AddChild(preset);
    // Each preset gets a distinct name, so names cannot all be written as one repeated string.
    preset->SetAttribute("Name", ZVariant(ZStringT<60>::Format("Warm Pad {0}").arg(i).GetString()));
    preset->SetAttribute("Author", ZVariant("Factory"));
    preset->SetAttribute("Favourite", ZVariant(char(i % 3 == 0)));
    for (int p = 0; p < 4; ++p) {
      auto* parameter = new ZXmlItem("Parameter");
      preset->AddChild(parameter);
      parameter->SetAttribute("ID", ZVariant(ZStringT<60>::Format("P{0}").arg(p).GetString()));
      parameter->SetAttribute("Value", ZVariant(0.125 * p + i * 1e-3));
      parameter->SetAttribute("Index", ZVariant(i * 4 + p));
    }
    preset->GetSubItem("Comment").Value = ZVariant("A soft pad with a slow attack & long release.");
  }
}

// Counts every step of the recursive iterator. The const_cast is there because Reset takes a
// non-const item.
int CountItems(const ZXmlItem& root) {
  int n = 0;
  ZXmlItem::IteratorRecursive it;
  it.Reset(const_cast<ZXmlItem&>(root));
  while (++it) ++n;
  return n;
}

// SaveXML's second argument is 1 for the compressed form; the default case covers ZBXCompressed
// and any other value.
void Write(const ZXmlItem& root, ZMemoryStream& stream, int form) {
  switch (form) {
    case XML: root.SaveXML(stream, 0, 0); break;
    case XMLCompressed: root.SaveXML(stream, 1, 0); break;
    case ZBX: root.SaveZBX(stream, 0); break;
    default: root.SaveZBX(stream, 1); break;
  }
}

void Forms(benchmark::internal::Benchmark* b) {
  // Each of the four forms runs at 1000 presets.
  for (int form : {XML, XMLCompressed, ZBX, ZBXCompressed}) b->Args({form, 1000});
}

void BM_ZDocuments_Write(benchmark::State& state) {
  ZXmlItem root;
  BuildLibrary(root, int(state.range(1)));
  const int items = CountItems(root);
  int64 bytes = 0;
  for (auto _ : state) {
    // A fresh stream per iteration, so its growth is part of the timed write.
    ZMemoryStream stream;
    Write(root, stream, int(state.range(0)));
    // Sizes are summed per iteration, so bytes per second reflects the written form's actual size.
    bytes += stream.GetSize();
    benchmark::DoNotOptimize(stream.GetData());
  }
  state.SetItemsProcessed(int64(state.iterations()) * items);
  state.SetBytesProcessed(bytes);
  state.SetLabel(std::to_string(items) + " items");
}
BENCHMARK(BM_ZDocuments_Write)->Apply(Forms)->Unit(benchmark::kMillisecond);

void BM_ZDocuments_Load(benchmark::State& state) {
  ZXmlItem root;
  BuildLibrary(root, int(state.range(1)));
  const int items = CountItems(root);
  ZMemoryStream stream;
  // Written once outside the loop, so only loading is timed.
  Write(root, stream, int(state.range(0)));
  const int64 size = stream.GetSize();
  for (auto _ : state) {
    // Rewound before each load, since the previous load left the position at the end.
    stream.Seek(0, ZStream::Begin);
    ZXmlItem loaded;
    // The same Load call handles all four forms, so the loader's own detection of the form is part
    // of the time.
    loaded.Load(stream);
    benchmark::DoNotOptimize(loaded.GetChildren().GetCount());
  }
  state.SetItemsProcessed(int64(state.iterations()) * items);
  state.SetBytesProcessed(int64(state.iterations()) * size);
  state.SetLabel(std::to_string(items) + " items, " + std::to_string(size) + " bytes");
}
BENCHMARK(BM_ZDocuments_Load)->Apply(Forms)->Unit(benchmark::kMillisecond);

// Compressed text XML read through the line reader from the inflating
// stream (0) against inflated whole and read in place (1), the same bytes.
void BM_ZDocuments_LoadXMLCompressedReader(benchmark::State& state) {
  ZXmlItem root;
  BuildLibrary(root, int(state.range(1)));
  const int items = CountItems(root);
  ZMemoryStream stream;
  Write(root, stream, XMLCompressed);
  // Argument 0 selects the line reader and 1 the in-place reader. The previous setting is kept so
  // it can be restored after the loop, leaving later benchmarks unaffected.
  const bool previous = ZPrivate::SetInPlaceXmlReadingForTesting(state.range(0) != 0);
  for (auto _ : state) {
    stream.Seek(0, ZStream::Begin);
    ZXmlItem loaded;
    loaded.LoadXMLCompressed(stream);
    benchmark::DoNotOptimize(loaded.GetChildren().GetCount());
  }
  ZPrivate::SetInPlaceXmlReadingForTesting(previous);
  state.SetItemsProcessed(int64(state.iterations()) * items);
  state.SetLabel(std::to_string(items) + " items, " + std::to_string(stream.GetSize()) + " bytes");
}
// Both readers at 10, 1000 and 20000 presets: six runs in all.
BENCHMARK(BM_ZDocuments_LoadXMLCompressedReader)
    ->ArgsProduct({{0, 1}, {10, 1000, 20000}})
    ->Unit(benchmark::kMillisecond);

#if VANDRELL_HAVE_PUGIXML
// The same indented text parsed into pugixml's DOM, as a reference for the
// text reader.
void BM_ZDocuments_LoadPugixml(benchmark::State& state) {
  ZXmlItem root;
  BuildLibrary(root, int(state.range(0)));
  const int items = CountItems(root);
  ZMemoryStream stream;
  Write(root, stream, XML);
  // Copied into a string so pugixml reads the same indented bytes as the text loader.
  const std::string text(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
  for (auto _ : state) {
    pugi::xml_document document;
    // Called without options, so pugixml's default parse options apply.
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    if (!result) state.SkipWithError("pugixml could not parse the document");
    benchmark::DoNotOptimize(document.first_child());
  }
  state.SetItemsProcessed(int64(state.iterations()) * items);
  // Counted in text bytes and items, matching the XML row of BM_ZDocuments_Load.
  state.SetBytesProcessed(int64(state.iterations()) * int64(text.size()));
}
BENCHMARK(BM_ZDocuments_LoadPugixml)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
