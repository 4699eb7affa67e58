// The directory tree's folder nodes over a folder of 10 000 sub-folders:
// opening it (reading and ordering the nodes, icons and settings off)
// against a plain listing of the same folder by the file iterator followed
// by a stable natural-order sort of the names, alternated in one run; and
// the emptiness test on folders of 10 000 entries, sub-folders (it stops at
// the first) and files (it reads them all), in microseconds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../ZAlternated.h"
#include "core/ZStringList.h"
#include "data/ZFile.h"
#include "data/ZPathFormat.h"
#include "gui/dialogs/ZDirectoryTreeDynamic.h"

namespace {

constexpr int EntryCount = 10000;

// Folders made once per run, removed at exit.
struct BenchFolders {
  BenchFolders() {
    char pattern[] = "/tmp/zbenchdirXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    Root = pattern;
    ::mkdir((Root + "/folders").c_str(), 0755);
    ::mkdir((Root + "/files").c_str(), 0755);
    for (int i = 0; i < EntryCount; ++i) {
      const std::string name = "Take " + std::to_string((i * 7919) % EntryCount);
      ::mkdir((Root + "/folders/" + name).c_str(), 0755);
      std::ofstream(Root + "/files/" + name + ".wav");
    }
  }
  ~BenchFolders() {
    const std::string command = "rm -rf '" + Root + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  ZStringT<60> Path(const char* sub) const { return ZPrivate::ZDecodeSystemText((Root + "/" + sub).c_str()); }
  std::string Root;
};

BenchFolders& Folders() {
  static BenchFolders folders;
  return folders;
}

struct NaturalOrder {
  int operator()(const ZStringT<60>& a, const ZStringT<60>& b) const { return a.CompareAlphaNum(b); }
};

void BM_OpenFolderAgainstListingAndSort(benchmark::State& state) {
  const ZStringT<60> path = Folders().Path("folders");
  int nodes = 0, names = 0;
  ZAlternatedRun(
      state,
      [&] {
        ZDirectoryTreeDynamic root(path, 0, 0, 0);
        root.Load();
        nodes = root.SubItems.GetCount();
        benchmark::DoNotOptimize(root.SubItems.GetData());
      },
      [&] {
        ZStringList list;
        ZFile::Iterator iterator(path, 1, 0, nullptr);
        for (ZFileDescriptor entry; iterator.GetNext(entry);) list.Add(entry.Name);
        NaturalOrder order;
        list.MergeSort(order);
        names = list.GetCount();
        benchmark::DoNotOptimize(list.GetData());
      },
      1, "listing_sort");
  if (nodes != EntryCount || names != EntryCount) state.SkipWithError("the folder did not list whole");
}
BENCHMARK(BM_OpenFolderAgainstListingAndSort)->Iterations(41)->Unit(benchmark::kMillisecond);

void BM_IsEmpty(benchmark::State& state) {
  const ZStringT<60> path = Folders().Path(state.range(0) ? "files" : "folders");
  bool empty = false;
  for (auto _ : state) {
    ZDirectoryTreeDynamic node(path, 0, 0, 0);
    empty = node.IsEmpty();
    benchmark::DoNotOptimize(empty);
  }
  if (empty != (state.range(0) != 0)) state.SkipWithError("wrong answer");
  state.SetLabel(std::string(state.range(0) ? "10000 files" : "10000 sub-folders") + ", " + ZAlternatedLoad());
}
BENCHMARK(BM_IsEmpty)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
