// The preset backup of a data folder of 200 libraries of 100 presets each
// (wall clock: the compression runs on the framework's thread pool) beside
// zlib's compress2 at level 6 of the same bytes in one thread, alternated
// in one run; and the restore of that backup into an empty folder. The
// label gives the core count and the machine's load.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../ZAlternated.h"
#include "ZBenchPairs.h"
#include "gui/presets/ZPresetWindow.h"

namespace {

namespace fs = std::filesystem;

// A throwaway folder tree on disk, with the text of each library also kept in Files, so the zlib
// side works from memory and reads no file. The archive and the restore target are placed under
// Root too, beside "data", so removing Root clears up everything.
struct ZPresetBackupBenchFolder {
  fs::path Root;
  std::vector<std::string> Files;
  ZPresetBackupBenchFolder() {
    char pattern[] = "/tmp/zpresetbackupbenchXXXXXX";
    // mkdtemp overwrites the trailing X characters in place, so the pattern has to be a writable
    // array and Root can be set only afterwards.
    if (!mkdtemp(pattern)) std::abort();
    Root = pattern;
    fs::create_directories(Root / "data");
    for (int f = 0; f < 200; ++f) {
      std::string text = "<Lib" + std::to_string(f) + ">";
      // Level varies with both preset and library: preset 30 of library 5 gets (1110 + 5) % 1000 =
      // 115.
      for (int p = 0; p < 100; ++p)
        text += "<preset name=\"Preset " + std::to_string(p) + "\" info=\"Made for the benchmark\" Level=\"" +
                std::to_string((p * 37 + f) % 1000) + "\" Shape=\"" + std::to_string(p % 7) + "\"/>";
      text += "</Lib" + std::to_string(f) + ">";
      const fs::path sub = Root / "data" / (f % 2 ? "Sub" : "");
      fs::create_directories(sub);
      // The temporary stream closes at the end of this statement, so the file is complete before a
      // backup can read it.
      std::ofstream(sub / ("lib" + std::to_string(f) + ".presets"), std::ios::binary) << text;
      Files.push_back(text);
    }
  }
  ~ZPresetBackupBenchFolder() {
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }
};

ZPresetBackupBenchFolder& ZPresetBackupBenchData() {
  static ZPresetBackupBenchFolder folder;
  return folder;
}

std::string ZPresetBackupBenchLabel() {
  return std::to_string(std::thread::hardware_concurrency()) + " cores, " + ZAlternatedLoad();
}

void BM_PresetBackupBesideCompress2(benchmark::State& state) {
  ZPresetBackupBenchFolder& data = ZPresetBackupBenchData();
  const ZStringT<60> base((data.Root / "data").c_str()), target((data.Root / "all.presetbackup").c_str());
  auto backup = [&] {
    ZStringList files;
    ZPresetManager::ZPresetWindow::CompileBackup(target, base, files);
  };
  std::vector<unsigned char> out;
  auto zlib = [&] {
    for (const std::string& file : data.Files) {
      // compress2 uses size both ways: the room available going in, the compressed length coming
      // out. It therefore has to be set afresh for each file.
      uLongf size = compressBound(uLong(file.size()));
      out.resize(size);
      compress2(out.data(), &size, reinterpret_cast<const Bytef*>(file.data()), uLong(file.size()), 6);
      benchmark::DoNotOptimize(out.data());
    }
  };
  // One untimed run of each side, so the first samples do not carry first-use costs such as
  // growing the output buffer.
  backup();
  zlib();
  std::vector<double> ours, anchor;
  bool first = true;
  for (auto _ : state) {
    // The side that goes first swaps each time; over the 10 iterations each leads five times.
    if (first) {
      ours.push_back(ZBenchPairs::Time(backup));
      anchor.push_back(ZBenchPairs::Time(zlib));
    } else {
      anchor.push_back(ZBenchPairs::Time(zlib));
      ours.push_back(ZBenchPairs::Time(backup));
    }
    first = !first;
  }
  state.counters["backup_ms"] = ZBenchMedian(ours);
  state.counters["compress2_ms"] = ZBenchMedian(anchor);
  state.counters["ratio"] = ZBenchMedian(anchor) > 0 ? ZBenchMedian(ours) / ZBenchMedian(anchor) : 0;
  state.SetLabel(ZPresetBackupBenchLabel());
}
BENCHMARK(BM_PresetBackupBesideCompress2)->Iterations(10)->UseRealTime();

void BM_PresetRestoreIntoEmptyFolder(benchmark::State& state) {
  ZPresetBackupBenchFolder& data = ZPresetBackupBenchData();
  const ZStringT<60> target((data.Root / "all.presetbackup").c_str());
  {
    ZStringList files;
    // The archive is made here as well, so this benchmark can be run on its own.
    ZPresetManager::ZPresetWindow::CompileBackup(target, ZStringT<60>((data.Root / "data").c_str()), files);
  }
  const fs::path empty = data.Root / "empty";
  std::vector<double> ms;
  for (auto _ : state) {
    // Emptying the target stays outside the framework's timing, and each restore starts with no
    // files present.
    state.PauseTiming();
    fs::remove_all(empty);
    fs::create_directories(empty);
    state.ResumeTiming();
    ms.push_back(ZBenchPairs::Time([&] {
      int written = 0;
      ZStringList processed;
      ZStringT<60> errors;
      ZPresetManager::ZPresetWindow::RestoreBackup(target, ZStringT<60>(empty.c_str()), written, processed, errors);
      // The constructor wrote 200 files; any other count aborts, so the time of a partial restore
      // is never reported.
      if (written != 200) std::abort();
    }));
  }
  state.counters["restore_ms"] = ZBenchMedian(ms);
  state.SetLabel(ZPresetBackupBenchLabel());
}
BENCHMARK(BM_PresetRestoreIntoEmptyFolder)->Iterations(10)->UseRealTime();

}  // namespace
