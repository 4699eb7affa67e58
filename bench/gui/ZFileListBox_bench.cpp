// The file list over a folder of 10 000 wave files with a one-extension
// filter: SetPath (listing, items with their shown names, ordering) against
// ZFile::GetFileList of the same folder and filter alone, alternated in one
// run, icons off; and SetPath with icons on, on its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "../ZAlternated.h"
#include "core/ZStringList.h"
#include "data/ZFile.h"
#include "gui/dialogs/ZFileListBox.h"
#include "gui/style/ZWindowsModule.h"

namespace {

constexpr int FileCount = 10000;

// The folder, made once per run and removed at exit.
struct BenchFiles {
  BenchFiles() {
    char pattern[] = "/tmp/zbenchfilesXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    Root = pattern;
    for (int i = 0; i < FileCount; ++i)
      std::ofstream(Root + "/Take " + std::to_string((i * 7919) % FileCount) + ".wav");
  }
  ~BenchFiles() {
    const std::string command = "rm -rf '" + Root + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  ZStringT<60> Path() const { return ZPrivate::ZDecodeSystemText(Root.c_str()); }
  std::string Root;
};

BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

void BM_SetPathAgainstGetFileList(benchmark::State& state) {
  const ZStringT<60> path = Files().Path();
  ZFileFilter wave(ZStringT<60>("wav"));
  ZWindowsModule module;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  auto* list = new ZFileListBox(window, ZStringT<60>("L"), 0, 0);
  int names = 0;
  ZAlternatedRun(
      state,
      [&] {
        list->SetPath(path, &wave);
        benchmark::DoNotOptimize(list->Items->GetData());
      },
      [&] {
        ZStringList list;
        ZFile::GetFileList(0, 1, path, path, 0, list, &wave, nullptr);
        names = list.GetCount();
        benchmark::DoNotOptimize(list.GetData());
      },
      1, "getfilelist");
  if (list->GetCount() != FileCount || names != FileCount) state.SkipWithError("the folder did not list whole");
  window.DestroyControls(0);
}
BENCHMARK(BM_SetPathAgainstGetFileList)->Iterations(41)->Unit(benchmark::kMillisecond);

void BM_SetPathWithIcons(benchmark::State& state) {
  const ZStringT<60> path = Files().Path();
  ZFileFilter wave(ZStringT<60>("wav"));
  ZWindowsModule module;
  ZControl window(module.GetRootControl(), ZStringT<60>("W"));
  auto* list = new ZFileListBox(window, ZStringT<60>("L"), 0, 1);
  for (auto _ : state) {
    list->SetPath(path, &wave);
    benchmark::DoNotOptimize(list->Items->GetData());
  }
  if (list->GetCount() != FileCount || !list->GetItem(0).Icon) state.SkipWithError("no icons");
  state.SetLabel(ZAlternatedLoad());
  window.DestroyControls(0);
}
BENCHMARK(BM_SetPathWithIcons)->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace
