// Our document and stream paths against the reference libraries, both sides
// timed in the same run on the same bytes in memory: each iteration times
// a batch of calls per side in thread CPU time (one clock read per batch),
// the order turning round every iteration, and the counters give the
// medians per call (milliseconds or microseconds as named) and their ratio
// (ours / theirs; below 1 is faster). Labels carry the machine's load.
// Each side reads its own copy of the bytes, allocated apart and starting
// at another offset within a page. The DefaultHeap variants keep the
// allocator as a host has it and run in a process of their own
// (--benchmark_filter=DefaultHeap).
//
// Documents are plug-in-state-like trees (nested items with about five
// attributes each: doubles, integers, flags, short texts) written by our own
// indented writer at about 10 KB, 1 MB and 20 MB; the `Texts` rows use
// a document of many long texts (items whose values are 200 to 1000
// characters of words) at the same sizes. References: pugixml
// (load_buffer with parse_default), tinyxml2 (Parse, a DOM that destroys
// node by node), zlib's uncompress, OpenSSL's EVP_DecodeBlock and
// EVP_EncodeBlock (libcrypto loaded at run time).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <emmintrin.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../ZAlternated.h"
#include "core/ZStringFormatter.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"
#include "data/ZZLibStream.h"

#if VANDRELL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif
#if VANDRELL_HAVE_TINYXML2
#include <tinyxml2.h>
#endif

namespace {

// A plug-in state of about `bytes` of indented text: modules of parameter
// items, each parameter with five attributes.
void BuildState(ZXmlItem& root, int64 bytes) {
  root.Clear();
  root.Name = "PluginState";
  root.SetAttribute("Version", ZVariant(7));
  root.SetAttribute("Product", ZVariant("Vandrell"));
  // One written parameter line is about 110 bytes.
  const int parameters = int(std::max<int64>(1, bytes / 110));
  ZXmlItem* module = nullptr;
  for (int i = 0; i < parameters; ++i) {
    if (i % 32 == 0) {
      module = new ZXmlItem("Module");
      root.AddChild(module);
      module->SetAttribute("Name", ZVariant(ZStringT<60>::Format("Filter {0}").arg(i / 32).GetString()));
      module->SetAttribute("Enabled", ZVariant(char(1)));
    }
    auto* parameter = new ZXmlItem("Parameter");
    module->AddChild(parameter);
    parameter->SetAttribute("ID", ZVariant(ZStringT<60>::Format("Cutoff{0}").arg(i % 32).GetString()));
    parameter->SetAttribute("Value", ZVariant(0.001 * (i % 997) + 0.123456789));
    parameter->SetAttribute("Index", ZVariant(i));
    parameter->SetAttribute("Automated", ZVariant(char(i % 3 == 0)));
    parameter->SetAttribute("Unit", ZVariant(i % 2 ? "Hz" : "dB"));
  }
}

// A document of about `bytes` of many long texts: notes of 200 to 1000
// characters of words, each with two short attributes, in groups of 16.
void BuildTexts(ZXmlItem& root, int64 bytes) {
  static const char* const Words[] = {"filter", "cutoff", "resonance", "the", "slope", "of", "a", "band",
                                      "gain",   "and",    "its",       "knee", "sets", "how", "far", "output"};
  root.Clear();
  root.Name = "Notes";
  ZXmlItem* group = nullptr;
  uint32 random = 1;
  for (int64 written = 0, i = 0; written < bytes; ++i) {
    if (i % 16 == 0) {
      group = new ZXmlItem("Group");
      root.AddChild(group);
      group->SetAttribute("Index", ZVariant(int(i / 16)));
    }
    const size_t length = 200 + size_t(i * 337 % 801);
    std::string text;
    while (text.size() < length) {
      random = random * 1664525u + 1013904223u;
      if (!text.empty()) text += ' ';
      text += Words[random >> 28];
    }
    auto* note = new ZXmlItem("Note");
    group->AddChild(note);
    note->SetAttribute("ID", ZVariant(int(i)));
    note->SetAttribute("Kind", ZVariant(i % 2 ? "help" : "text"));
    note->Value = ZVariant(text.c_str());
    written += int64(text.size()) + 40;
  }
}

enum ZDocumentKind { StateDocument, TextsDocument };

std::string Bytes(const ZMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
}

std::string Written(const ZXmlItem& root, bool zbx) {
  ZMemoryStream stream;
  if (zbx)
    root.SaveZBX(stream, 0);
  else
    root.SaveXML(stream, 0, 0);
  return Bytes(stream);
}

// The documents of the three sizes, made once.
const std::string& Document(int64 size, bool zbx, ZDocumentKind kind = StateDocument) {
  static std::string texts[2][3][2];
  const int slot = size <= 10000 ? 0 : size <= 1000000 ? 1 : 2;
  std::string& text = texts[kind][slot][zbx ? 1 : 0];
  if (text.empty()) {
    ZXmlItem root;
    if (kind == TextsDocument)
      BuildTexts(root, size);
    else
      BuildState(root, size);
    text = Written(root, zbx);
  }
  return text;
}

// A side's own copy of a document, in an allocation of its own and starting
// `stagger` bytes into it: the sides' inputs never share 4 KiB offsets, so
// neither side's loads alias the other's in the caches.
class ZOwnCopy {
public:
  ZOwnCopy(const std::string& bytes, size_t stagger)
      : Memory(new char[bytes.size() + stagger + 64]), Data(Memory.get() + stagger), Size(bytes.size()) {
    std::memcpy(Data, bytes.data(), Size);
  }
  char* GetData() const { return Data; }
  size_t GetSize() const { return Size; }

private:
  std::unique_ptr<char[]> Memory;
  char* Data;
  size_t Size;
};

// Where each side's copy starts: different offsets within a page.
constexpr size_t Stagger[] = {64, 1088 + 64, 2112 + 64};

// Many rounds at the small sizes, seven at the largest.
void SmallSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
}
void LargeSize(benchmark::internal::Benchmark* b) {
  b->Arg(20000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
}

// Large blocks from the heap rather than fresh mappings, and no trimming of
// the heap's top: pugixml takes and frees its pages per parse while our pools
// keep theirs, and on this machine a page fault costs more than parsing the
// page, so without this the reference's timings swing by 20x between runs.
bool HeapTuned = false;
void KeepHeapPages() {
  static const bool once = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
  }();
  HeapTuned = once;
}

// The same loads with the allocator as a host has it: these must run in a
// process whose heap no other benchmark has tuned (filter on DefaultHeap).
bool DefaultHeapOrSkip(benchmark::State& state) {
  if (!HeapTuned) return true;
  state.SkipWithError("the heap is tuned: run the DefaultHeap benchmarks on their own");
  return false;
}

// Calls per side between two clock reads: a small load takes microseconds.
int BatchFor(int64 size) { return size <= 10000 ? 32 : 1; }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Thread CPU time: a side that another process preempts is not charged for
// the wait (the machine is shared).
template <class F>
double Seconds(F&& f) {
  const double start = ZAlternatedNow();
  f();
  return (ZAlternatedNow() - start) * 1e-9;
}

// Sides run once per iteration each, in turn: forward on one iteration,
// backward on the next, so neither always meets the caches the other left.
// Each side's median and the ratio of the first to every other are reported.
struct ZSides {
  std::vector<const char*> Names;
  std::vector<std::vector<double>> Times;
  bool Backward = false;
  // Calls per side per round, timed together; the times are per call.
  int Batch = 1;
  // When set, runs before each side's batch, outside its clock.
  std::function<void()> Untimed;

  template <class... F>
  void Round(benchmark::State& state, F&&... sides) {
    const std::function<void()> calls[] = {std::function<void()>(std::ref(sides))...};
    constexpr size_t count = sizeof...(F);
    double total = 0;
    for (size_t k = 0; k < count; ++k) {
      const size_t i = Backward ? count - 1 - k : k;
      const std::function<void()>& call = calls[i];
      if (Untimed) Untimed();
      const double t = Seconds([&] {
        for (int b = 0; b < Batch; ++b) call();
      });
      Times[i].push_back(t / Batch);
      total += t;
    }
    Backward = !Backward;
    state.SetIterationTime(total);
  }

  void Report(benchmark::State& state, double scale, const char* unit) {
    const double first = Median(Times[0]);
    for (size_t i = 0; i < Names.size(); ++i) {
      const double median = Median(Times[i]);
      state.counters[std::string(Names[i]) + unit] = median * scale;
      if (i > 0) state.counters[std::string(Names[0]) + "/" + Names[i]] = median > 0 ? first / median : 0;
    }
  }
};

// BM_Ratio_NAME with the heap tuned and BM_Ratio_NAMEDefaultHeap with the
// allocator as a host has it, at every document size.
#define VANDRELL_DOCUMENT_LOAD_RATIO(NAME, RATIO)                      \
  void BM_Ratio_##NAME(benchmark::State& state) {                    \
    KeepHeapPages();                                                 \
    RATIO(state);                                                    \
  }                                                                  \
  BENCHMARK(BM_Ratio_##NAME)->Apply(SmallSizes);                     \
  BENCHMARK(BM_Ratio_##NAME)->Apply(LargeSize);                      \
  void BM_Ratio_##NAME##DefaultHeap(benchmark::State& state) {       \
    if (DefaultHeapOrSkip(state)) RATIO(state);                      \
  }                                                                  \
  BENCHMARK(BM_Ratio_##NAME##DefaultHeap)->Apply(SmallSizes);        \
  BENCHMARK(BM_Ratio_##NAME##DefaultHeap)->Apply(LargeSize);

ZSides MakeSides(std::initializer_list<const char*> names) {
  ZSides sides;
  sides.Names = names;
  sides.Times.resize(names.size());
  return sides;
}

void LoadFrom(ZXmlItem& item, const ZOwnCopy& bytes) {
  ZMemoryStream stream;
  stream.Attach(bytes.GetData(), int64(bytes.GetSize()));
  item.Load(stream);
}

#if VANDRELL_HAVE_PUGIXML

void ParsePugi(pugi::xml_document& document, const ZOwnCopy& text) {
  if (!document.load_buffer(text.GetData(), text.GetSize(), pugi::parse_default)) std::abort();
}

// Fresh objects for the load-alone ratios: each side's trees of a batch
// live until its clock is read and are dropped, with the others', before
// the next side's batch, outside any clock (ZSides::Untimed).
template <class T>
struct ZFreshObjects {
  std::vector<std::unique_ptr<T>> Objects;
  size_t Next = 0;
  void Refill(int count) {
    Objects.clear();
    for (int i = 0; i < count; ++i) Objects.push_back(std::make_unique<T>());
    Next = 0;
  }
  T& Take() { return *Objects[Next++]; }
};

// The loads the ratios time: ours and pugixml's parse, each into a tree
// dropped inside the clock (the load-and-drop cycle) or, alone, into a
// fresh one dropped outside it.
struct ZLoads {
  explicit ZLoads(ZSides& sides, bool alone) : Alone(alone) {
    if (alone)
      sides.Untimed = [this, &sides] {
        Items.Refill(sides.Batch);
        Documents.Refill(sides.Batch);
      };
  }
  ~ZLoads() {
    Items.Refill(0);
    Documents.Refill(0);
  }
  void Ours(const ZOwnCopy& bytes) {
    if (Alone) return Into(Items.Take(), bytes);
    ZXmlItem item;
    Into(item, bytes);
  }
  void Pugi(const ZOwnCopy& text) {
    if (Alone) return Into(Documents.Take(), text);
    pugi::xml_document document;
    Into(document, text);
  }

private:
  static void Into(ZXmlItem& item, const ZOwnCopy& bytes) {
    LoadFrom(item, bytes);
    benchmark::DoNotOptimize(item.GetChildren().GetFirst());
  }
  static void Into(pugi::xml_document& document, const ZOwnCopy& text) {
    ParsePugi(document, text);
    benchmark::DoNotOptimize(document.first_child());
  }
  bool Alone;
  ZFreshObjects<ZXmlItem> Items;
  ZFreshObjects<pugi::xml_document> Documents;
};

// Text XML load against pugixml's parse of the same bytes.
void XMLLoadRatio(benchmark::State& state, bool alone, ZDocumentKind kind = StateDocument) {
  const std::string& bytes = Document(state.range(0), false, kind);
  const ZOwnCopy text(bytes, Stagger[0]), pugiText(bytes, Stagger[1]);
  ZSides sides = MakeSides({"ours", "pugixml"});
  sides.Batch = BatchFor(state.range(0));
  ZLoads loads(sides, alone);
  for (auto _ : state) sides.Round(state, [&] { loads.Ours(text); }, [&] { loads.Pugi(pugiText); });
  sides.Report(state, 1e3, "_ms");
  state.SetLabel(std::to_string(text.GetSize()) + " bytes, " + ZAlternatedLoad());
}
void XMLLoadCycleRatio(benchmark::State& state) { XMLLoadRatio(state, false); }
void XMLLoadOnlyRatio(benchmark::State& state) { XMLLoadRatio(state, true); }
void XMLLoadTextsCycleRatio(benchmark::State& state) { XMLLoadRatio(state, false, TextsDocument); }
VANDRELL_DOCUMENT_LOAD_RATIO(XMLLoad, XMLLoadCycleRatio)
VANDRELL_DOCUMENT_LOAD_RATIO(XMLLoadOnly, XMLLoadOnlyRatio)
VANDRELL_DOCUMENT_LOAD_RATIO(XMLLoadTexts, XMLLoadTextsCycleRatio)

// The bytes a tree's items and attributes take in their blocks.
int64 TreeBytes(const ZXmlItem& root) {
  int64 bytes = 0;
  for (const ZXmlItem* node = &root; node;) {
    bytes += int64(sizeof(ZXmlItem)) + node->GetAttributes().GetCount() * int64(sizeof(ZAttribute));
    if (const ZXmlItem* child = node->GetChildren().GetFirst()) {
      node = child;
      continue;
    }
    while (node != &root && !node->GetNext()) node = node->GetParent();
    node = node == &root ? nullptr : node->GetNext();
  }
  return bytes;
}

// The memory floor of a load: writing as many bytes as the loaded tree's
// items and attributes take, a cache line at a time with ordinary stores,
// into one of two areas in turn (each on its own, at another offset within
// a page). Stream writes them as whole lines with non-temporal stores,
// which read no line first: the fastest way to put that many bytes of any
// content in memory, and so a floor that no loader of this tree goes below.
class ZWriteFloor {
public:
  explicit ZWriteFloor(int64 bytes) : Bytes(bytes) {
    for (int a = 0; a < 2; ++a) Areas[a].reset(new char[size_t(bytes) + 4096]);
  }
  void Write() {
    char* const area = Areas[Turn].get() + 64 * (Turn + 1);
    Turn ^= 1;
    const char fill = char(++Fill);
    for (int64 i = 0; i + 64 <= Bytes; i += 64) std::memset(area + i, fill, 64);
    benchmark::DoNotOptimize(area);
    benchmark::ClobberMemory();
  }
  void Stream() {
    // On a line of its own: the streamed stores write whole lines.
    char* const base = Areas[Turn].get();
    char* const area = base + (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64 + 64 * (Turn + 1);
    Turn ^= 1;
    const __m128i fill = _mm_set1_epi8(char(++Fill));
    for (int64 i = 0; i + 64 <= Bytes; i += 64)
      for (int q = 0; q < 64; q += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(area + i + q), fill);
    _mm_sfence();
    benchmark::DoNotOptimize(area);
    benchmark::ClobberMemory();
  }

private:
  int64 Bytes;
  std::unique_ptr<char[]> Areas[2];
  int Turn = 0;
  int Fill = 0;
};

// ZBX load of the same tree against pugixml's parse of the text and
// against our own text load; the load alone at the largest size, where the
// tree outgrows the caches, also against the memory floors (ZWriteFloor),
// the streamed one reported as a share of our text load too (stream/xml:
// above a third, no loader of this tree is three times the text load).
void ZBXLoadRatio(benchmark::State& state, bool alone) {
  const ZOwnCopy zbx(Document(state.range(0), true), Stagger[0]);
  const ZOwnCopy pugiText(Document(state.range(0), false), Stagger[1]);
  const ZOwnCopy text(Document(state.range(0), false), Stagger[2]);
  const bool floor = alone && state.range(0) > 1000000;
  ZSides sides =
      floor ? MakeSides({"zbx", "pugixml", "xml", "write", "stream"}) : MakeSides({"zbx", "pugixml", "xml"});
  sides.Batch = BatchFor(state.range(0));
  std::unique_ptr<ZWriteFloor> write;
  if (floor) {
    ZXmlItem item;
    LoadFrom(item, zbx);
    write = std::make_unique<ZWriteFloor>(TreeBytes(item));
  }
  ZLoads loads(sides, alone);
  for (auto _ : state) {
    const auto ours = [&] { loads.Ours(zbx); };
    const auto pugi = [&] { loads.Pugi(pugiText); };
    const auto xml = [&] { loads.Ours(text); };
    if (write)
      sides.Round(state, ours, pugi, xml, [&] { write->Write(); }, [&] { write->Stream(); });
    else
      sides.Round(state, ours, pugi, xml);
  }
  sides.Report(state, 1e3, "_ms");
  if (write) state.counters["stream/xml"] = Median(sides.Times[4]) / Median(sides.Times[2]);
  state.SetLabel(std::to_string(zbx.GetSize()) + " ZBX bytes, " + ZAlternatedLoad());
}
void ZBXLoadCycleRatio(benchmark::State& state) { ZBXLoadRatio(state, false); }
void ZBXLoadOnlyRatio(benchmark::State& state) { ZBXLoadRatio(state, true); }
VANDRELL_DOCUMENT_LOAD_RATIO(ZBXLoad, ZBXLoadCycleRatio)
VANDRELL_DOCUMENT_LOAD_RATIO(ZBXLoadOnly, ZBXLoadOnlyRatio)

// Destroying loaded trees against destroying pugixml's documents, and
// against the memory floor of any destruction that visits every object:
// reading one byte of every cache line of as many bytes as a tree's objects
// take. Each round loads a batch of trees and documents and writes a batch
// of floor areas (not timed), then times each side's batch between two
// clock reads, the order reversing every round.
void BM_Ratio_Destroy(benchmark::State& state) {
  KeepHeapPages();
  const std::string& bytes = Document(state.range(0), false);
  const ZOwnCopy text(bytes, Stagger[0]), pugiText(bytes, Stagger[1]);
  constexpr int Batch = 8;
  int64 areaBytes = 0;
  {
    ZXmlItem item;
    LoadFrom(item, text);
    areaBytes = TreeBytes(item);
  }
  // Each area on its own, starting at another offset within a page.
  std::vector<std::unique_ptr<char[]>> areas;
  for (int b = 0; b < Batch; ++b) areas.emplace_back(new char[size_t(areaBytes) + 4096]);
  const auto area = [&](int b) { return areas[size_t(b)].get() + 64 * (b + 1); };
  ZSides sides = MakeSides({"ours", "pugixml", "touch"});
  for (auto _ : state) {
    std::vector<ZXmlItem*> items;
    std::vector<pugi::xml_document*> documents;
    for (int b = 0; b < Batch; ++b) {
      items.push_back(new ZXmlItem);
      LoadFrom(*items.back(), text);
      documents.push_back(new pugi::xml_document);
      ParsePugi(*documents.back(), pugiText);
      std::memset(area(b), b, size_t(areaBytes));
    }
    uint64 sum = 0;
    const auto destroyOurs = [&] {
      for (ZXmlItem* item : items) delete item;
    };
    const auto destroyTheirs = [&] {
      for (pugi::xml_document* document : documents) delete document;
    };
    const auto touch = [&] {
      for (int b = 0; b < Batch; ++b) {
        const volatile char* p = area(b);
        for (int64 i = 0; i < areaBytes; i += 64) sum += uint64(p[i]);
      }
    };
    sides.Batch = 1;
    sides.Round(state, destroyOurs, destroyTheirs, touch);
    benchmark::DoNotOptimize(sum);
  }
  // A round's figure is one batch: per tree, it is an eighth.
  sides.Report(state, 1e3 / Batch, "_ms");
  state.counters["tree_MB"] = double(areaBytes) / 1e6;
  state.SetLabel(std::to_string(Batch) + " trees per clock read, " + ZAlternatedLoad());
}
BENCHMARK(BM_Ratio_Destroy)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(41);

#if VANDRELL_HAVE_TINYXML2
// Destroying loaded trees against destroying tinyxml2's documents of the
// same text, a DOM that also destroys node by node. Each round loads a
// batch of each (not timed), then times each side's batch between two
// clock reads, the order reversing every round.
void DestroyNodesRatio(benchmark::State& state, ZDocumentKind kind) {
  KeepHeapPages();
  const int64 size = state.range(0);
  const std::string& bytes = Document(size, false, kind);
  const ZOwnCopy text(bytes, Stagger[0]), tinyText(bytes, Stagger[1]);
  const int batch = size <= 10000 ? 32 : size <= 1000000 ? 8 : 1;
  ZSides sides = MakeSides({"ours", "tinyxml2"});
  for (auto _ : state) {
    std::vector<ZXmlItem*> items;
    std::vector<tinyxml2::XMLDocument*> documents;
    for (int b = 0; b < batch; ++b) {
      items.push_back(new ZXmlItem);
      LoadFrom(*items.back(), text);
      documents.push_back(new tinyxml2::XMLDocument);
      if (documents.back()->Parse(tinyText.GetData(), tinyText.GetSize()) != tinyxml2::XML_SUCCESS) std::abort();
    }
    const auto destroyOurs = [&] {
      for (ZXmlItem* item : items) delete item;
    };
    const auto destroyTheirs = [&] {
      for (tinyxml2::XMLDocument* document : documents) delete document;
    };
    sides.Batch = 1;
    sides.Round(state, destroyOurs, destroyTheirs);
  }
  // A round's figure is one batch: per tree, it is a batch's share.
  sides.Report(state, 1e3 / batch, "_ms");
  state.SetLabel(std::to_string(text.GetSize()) + " bytes, " + std::to_string(batch) + " trees per clock read, " +
                 ZAlternatedLoad());
}
void BM_Ratio_DestroyNodes(benchmark::State& state) { DestroyNodesRatio(state, StateDocument); }
void BM_Ratio_DestroyNodesTexts(benchmark::State& state) { DestroyNodesRatio(state, TextsDocument); }
void DestroySizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(41);
}
void DestroyLargeSize(benchmark::internal::Benchmark* b) {
  b->Arg(20000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
}
BENCHMARK(BM_Ratio_DestroyNodes)->Apply(DestroySizes);
BENCHMARK(BM_Ratio_DestroyNodes)->Apply(DestroyLargeSize);
BENCHMARK(BM_Ratio_DestroyNodesTexts)->Apply(DestroySizes);
BENCHMARK(BM_Ratio_DestroyNodesTexts)->Apply(DestroyLargeSize);
#endif

// Heap bytes in use: small blocks, and blocks mapped on their own.
int64 SmallHeapInUse() { return int64(mallinfo2().uordblks); }
int64 HeapInUse() { return SmallHeapInUse() + int64(mallinfo2().hblkhd); }

// Memory held by the loaded tree against pugixml's document (which keeps a
// copy of the text it parsed): what each took from the heap.
void BM_Ratio_TreeMemory(benchmark::State& state) {
  KeepHeapPages();
  const ZOwnCopy text(Document(state.range(0), false), Stagger[0]);
  int64 ours = 0, theirs = 0;
  for (auto _ : state) {
    {
      const int64 before = HeapInUse();
      ZXmlItem item;
      LoadFrom(item, text);
      ours = HeapInUse() - before;
    }
    {
      const int64 before = HeapInUse();
      pugi::xml_document document;
      ParsePugi(document, text);
      theirs = HeapInUse() - before;
    }
    state.SetIterationTime(1);
  }
  state.counters["ours_MB"] = double(ours) / 1e6;
  state.counters["pugixml_MB"] = double(theirs) / 1e6;
  state.counters["ours/pugixml"] = theirs > 0 ? double(ours) / double(theirs) : 0;
  // What one object of the tree costs, for reading the figure.
  state.counters["item_B"] = double(sizeof(ZXmlItem));
  state.counters["attribute_B"] = double(sizeof(ZAttribute));
  state.SetLabel(ZAlternatedLoad());
}
BENCHMARK(BM_Ratio_TreeMemory)->Arg(20000000)->Iterations(1)->UseManualTime();

// Peak resident size of loading the 20 MB document, each side in a fresh
// process of this program (so neither meets pages or pools another load left
// behind): the child reads the document from a file, notes its resident
// size, loads, and reports how far its peak rose above that. Sides alternate,
// three runs each; the counters give the medians.
constexpr const char* PeakSideVariable = "ZBENCH_PEAK_SIDE";
constexpr const char* PeakFileVariable = "ZBENCH_PEAK_FILE";

int64 ResidentKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field));
  return 0;
}

// In a child: loads and prints the rise of the peak in kilobytes, then ends
// the process.
[[noreturn]] void PeakChild(const char* side, const char* path) {
  KeepHeapPages();
  std::ifstream file(path, std::ios::binary);
  std::stringstream read;
  read << file.rdbuf();
  const ZOwnCopy text(read.str(), Stagger[0]);
  const int64 before = ResidentKilobytes("VmRSS:");
  if (std::strcmp(side, "ours") == 0) {
    ZXmlItem item;
    LoadFrom(item, text);
    benchmark::DoNotOptimize(item.GetChildren().GetFirst());
  } else {
    pugi::xml_document document;
    ParsePugi(document, text);
    benchmark::DoNotOptimize(document.first_child());
  }
  std::printf("%lld\n", (long long)(ResidentKilobytes("VmHWM:") - before));
  std::fflush(stdout);
  std::_Exit(0);
}

// Runs this program again as a child for one side; its peak rise in kB.
int64 PeakOfChild(const char* side, const std::string& path) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv(PeakSideVariable, side, 1);
    setenv(PeakFileVariable, path.c_str(), 1);
    execl("/proc/self/exe", "bench_core", "--benchmark_filter=BM_Ratio_PeakResident", (char*)nullptr);
    std::_Exit(127);
  }
  close(out[1]);
  std::string reply;
  char chunk[256];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) reply.append(chunk, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The child's own line is the last number it printed.
  const size_t end = reply.find_last_not_of("\n ");
  const size_t start = reply.find_last_of('\n', end);
  return end == std::string::npos ? -1 : std::atoll(reply.c_str() + (start == std::string::npos ? 0 : start + 1));
}

void BM_Ratio_PeakResident(benchmark::State& state) {
  if (const char* side = std::getenv(PeakSideVariable)) PeakChild(side, std::getenv(PeakFileVariable));
  const std::string& text = Document(state.range(0), false);
  char path[] = "/tmp/zbench_peak_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) {
    state.SkipWithError("cannot write the document");
    return;
  }
  close(fd);
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    for (int round = 0; round < 3; ++round) {
      const bool oursFirst = round % 2 == 0;
      const int64 first = PeakOfChild(oursFirst ? "ours" : "pugixml", path);
      const int64 second = PeakOfChild(oursFirst ? "pugixml" : "ours", path);
      ours.push_back(double(oursFirst ? first : second));
      theirs.push_back(double(oursFirst ? second : first));
    }
    state.SetIterationTime(1);
  }
  unlink(path);
  const double a = Median(ours) / 1e3, b = Median(theirs) / 1e3;
  state.counters["ours_peak_MB"] = a;
  state.counters["pugixml_peak_MB"] = b;
  state.counters["ours/pugixml"] = b > 0 ? a / b : 0;
  state.SetLabel(std::to_string(text.size()) + " bytes, " + ZAlternatedLoad());
}
BENCHMARK(BM_Ratio_PeakResident)->Arg(20000000)->Iterations(1)->UseManualTime();

#endif

// Inflating a 1 MB compressible document through the stream against one
// uncompress call into a block of the right size.
void BM_Ratio_Inflate(benchmark::State& state) {
  KeepHeapPages();
  const std::string& text = Document(state.range(0), false);
  uLongf packedSize = compressBound(uLong(text.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
            uLong(text.size()), 9);
  packed.resize(packedSize);
  std::vector<char> out(text.size() + 1);
  ZSides sides = MakeSides({"ours", "uncompress"});
  for (auto _ : state) {
    sides.Round(
        state,
        [&] {
          ZMemoryStream source;
          source.Attach(packed.data(), int64(packed.size()));
          ZZLibStream stream;
          stream.Reset(&source, false, 100);
          int64 total = 0;
          for (int64 n; (n = stream.Read(out.data() + total, int64(out.size()) - total)) > 0;) total += n;
          if (total != int64(text.size())) std::abort();
        },
        [&] {
          uLongf size = uLongf(out.size());
          if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                         uLong(packed.size())) != Z_OK)
            std::abort();
        });
  }
  sides.Report(state, 1e6, "_us");
  state.SetLabel(std::to_string(packed.size()) + " compressed bytes");
}
BENCHMARK(BM_Ratio_Inflate)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseManualTime();

using Base64Function = int (*)(unsigned char*, const unsigned char*, int);

Base64Function OpenSSL(const char* name) {
  static void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
  return library ? reinterpret_cast<Base64Function>(dlsym(library, name)) : nullptr;
}

// A megabyte of mixed bytes (half random, half text).
std::string MixedBytes() {
  std::string out;
  unsigned x = 12345;
  static const char words[] = "<Item name=\"Gain\" value=\"0.7500\"/> the quick brown fox ";
  while (out.size() < (1u << 20)) {
    x = x * 1103515245u + 12345u;
    out += (x >> 16) & 1 ? char(x >> 23) : words[out.size() % (sizeof words - 1)];
  }
  return out;
}

// Base-64 of a stream (with its "$") against EVP_EncodeBlock, and decoding
// that text into a stream against EVP_DecodeBlock.
void BM_Ratio_Base64(benchmark::State& state) {
  KeepHeapPages();
  const Base64Function encode = OpenSSL("EVP_EncodeBlock"), decode = OpenSSL("EVP_DecodeBlock");
  if (!encode || !decode) {
    state.SkipWithError("OpenSSL's libcrypto is not installed");
    return;
  }
  const std::string data = MixedBytes();
  ZMemoryStream source;
  source.Attach(const_cast<char*>(data.data()), int64(data.size()));
  const ZStringT<60> text = source.GetBASE64String(true, true);
  // Our alphabet has '-' where the standard one has '/'.
  std::string narrow(size_t(text.GetLength()) - 1, '\0');
  for (int i = 1; i < text.GetLength(); ++i) narrow[size_t(i - 1)] = text[i] == u'-' ? '/' : char(text[i]);
  std::vector<unsigned char> out(narrow.size() + 4);
  // Both sides must agree before their speeds are compared.
  const int encoded = encode(out.data(), reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  if (std::string(reinterpret_cast<const char*>(out.data()), size_t(encoded)) != narrow) {
    state.SkipWithError("encodings differ");
    return;
  }
  const bool decoding = state.range(0) == 1;
  ZMemoryStream target;
  ZSides sides = MakeSides({"ours", "openssl"});
  for (auto _ : state) {
    if (decoding) {
      sides.Round(
          state,
          [&] {
            target.Seek(0, ZStream::Begin);
            benchmark::DoNotOptimize(target.WriteBinarizedBASE64String(text, true));
          },
          [&] {
            benchmark::DoNotOptimize(decode(out.data(), reinterpret_cast<const unsigned char*>(narrow.data()),
                                            int(narrow.size())));
          });
    } else {
      sides.Round(
          state,
          [&] {
            ZStringT<60> encodedText = source.GetBASE64String(true, true);
            benchmark::DoNotOptimize(encodedText.GetLength());
          },
          [&] {
            benchmark::DoNotOptimize(
                encode(out.data(), reinterpret_cast<const unsigned char*>(data.data()), int(data.size())));
          });
    }
  }
  sides.Report(state, 1e6, "_us");
  state.SetLabel(decoding ? "decode 1 MiB" : "encode 1 MiB");
}
BENCHMARK(BM_Ratio_Base64)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
