// The preset library's two hot paths. BM_LoadXMLUnchangedBesideLoad: a
// library of 10,000 compressed presets in 200 folders, brought up to date
// by LoadXML while the file is unchanged (two file-system queries), beside
// ZXmlItem::Load of the same file. BM_CompressBesideZlib: the compaction of
// 1,000 uncompressed presets beside zlib's compress2 at level 9 of each
// preset's same binary bytes, one call per preset. Both alternate their
// sides and report the medians and the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZBenchPairs.h"
#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZMemoryStream.h"
#include "data/ZPathFormat.h"
#include "data/ZXmlItem.h"
#include "gui/presets/ZPresetManager.h"

namespace ZPresetLibraryBench {
namespace {

using namespace ZBenchPairs;

constexpr int Folders = 200;
constexpr int PerFolder = 50;  // 10,000 presets
constexpr int Uncompressed = 1000;

// A preset as an owner writes one: a name, a few settings, a curve.
ZXmlItem* MakePreset(int index) {
  // The tree is built on the heap and returned without a parent; callers pass it straight to
  // AddChild. Setting values depend on index % 97, so preset 100 has "Setting2" = 3 / 7 + 2, about
  // 2.43, the same as preset 3.
  auto* preset = new ZXmlItem(ZStringT<60>("preset"));
  preset->SetAttribute("name", ZVariant(ZStringT<60>(("Preset " + std::to_string(index)).c_str())));
  for (int a = 0; a < 12; ++a)
    preset->SetAttribute(ZStringAndHashT<24>(ZStringT<60>(("Setting" + std::to_string(a)).c_str())),
                         ZVariant(double(index % 97) / 7.0 + a));
  auto* curve = new ZXmlItem(ZStringT<60>("curve"));
  preset->AddChild(curve);
  for (int p = 0; p < 8; ++p) {
    auto* point = new ZXmlItem(ZStringT<60>("point"));
    curve->AddChild(point);
    point->SetAttribute("x", ZVariant(double(p) / 8));
    // The curve's y values cycle through thirteenths and stay below 1: preset 12 starts at 12/13
    // and its next point wraps to 0.
    point->SetAttribute("y", ZVariant(double((index + p) % 13) / 13));
  }
  return preset;
}

class Owner : public ZPresetBase {};

// Holds the data of both benchmarks: the manager's library, saved to Path for the loading pair,
// and Plain, a separate tree of presets for the compression pair. It is built once and shared, so
// a benchmark must leave both as it found them.
struct Scene {
  Owner Object;
  ZPresetManager Manager;
  ZStringT<60> Path;
  ZXmlItem Plain{ZStringT<60>("Benchpresets")};

  Scene() {
    char pattern[] = "/tmp/zpresetbenchXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    // The environment is redirected before the manager is initialised or asked for its path. With
    // XDG_DATA_HOME unset, a lookup by the XDG convention falls back to HOME, here the temporary
    // folder. The change holds for the whole process.
    setenv("HOME", pattern, 1);
    unsetenv("XDG_DATA_HOME");
    ZFile::SystemPath::ResetForTesting();
    Manager.Initialize(Object, ZStringT<60>("Bench"), nullptr, ZStringT<60>());
    for (int f = 0; f < Folders; ++f) {
      auto* folder = new ZXmlItem(ZStringT<60>("Directory"));
      Manager.Library.AddChild(folder);
      folder->SetAttribute("Name", ZVariant(ZStringT<60>(("Folder " + std::to_string(f)).c_str())));
      // The index runs on across folders, so names are unique: preset 7 of folder 3 is "Preset
      // 157".
      for (int p = 0; p < PerFolder; ++p) folder->AddChild(MakePreset(f * PerFolder + p));
    }
    Path = Manager.GetPresetFilePath();
    // The folder has to exist before SaveLibrary writes the file into it.
    ZFile::CreatePath(ZPathFormat<0>::ExtractPath(Path));
    Manager.SaveLibrary();
    for (int p = 0; p < Uncompressed; ++p) Plain.AddChild(MakePreset(p));
  }
};

Scene& TheScene() {
  // The static is built on the first call, inside the try block, so an exception from the
  // constructor is caught here and its message printed before the abort.
  try {
    static Scene scene;
    return scene;
  } catch (const ZException& e) {
    const ZStringT<60> message = e.GetMessage();
    for (int i = 0; i < message.GetLength(); ++i) std::fputc(char(message[i]), stderr);
    std::fputc('\n', stderr);
    std::abort();
  }
}

void BM_LoadXMLUnchangedBesideLoad(benchmark::State& state) {
  Scene& scene = TheScene();
  // An untimed call first, so that the timed ones meet a file that has not changed since the last
  // load.
  scene.Manager.LoadXML();
  std::vector<double> cached, load;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    scene.Manager.LoadXML();
    cached.push_back(Milliseconds(Clock::now() - start));
    // A new document for each pass, so Load always fills an empty tree. It is destroyed at the end
    // of the loop body, after the clock has been read.
    ZXmlItem document;
    start = Clock::now();
    document.Load(scene.Path);
    load.push_back(Milliseconds(Clock::now() - start));
  }
  const double c = Median(cached), l = Median(load);
  state.counters["loadxml_ms"] = c;
  state.counters["load_ms"] = l;
  state.counters["ratio"] = l > 0 ? c / l : 0.0;
  state.counters["pairs"] = double(cached.size());
}
BENCHMARK(BM_LoadXMLUnchangedBesideLoad)->Iterations(21)->Unit(benchmark::kMillisecond);

void BM_CompressBesideZlib(benchmark::State& state) {
  Scene& scene = TheScene();
  // Each preset's binary bytes, as the compaction writes them.
  std::vector<std::string> bytes;
  // The bytes are gathered before the timed loop, so the zlib side pays for compression alone.
  // They are copied with an explicit length because binary data may contain zero bytes, and
  // because the stream ends with each pass.
  for (const ZXmlItem* p = scene.Plain.GetChildren().GetFirst(); p; p = p->GetNext()) {
    ZMemoryStream stream;
    p->SaveZBX(stream, 0);
    bytes.emplace_back(reinterpret_cast<const char*>(stream.GetData()), size_t(stream.GetSize()));
  }
  std::vector<unsigned char> out;
  std::vector<double> compress, zlib;
  for (auto _ : state) {
    // Compress is given a fresh copy each time, made before the clock starts; Plain stays
    // uncompressed for the next iteration.
    ZXmlItem copy(scene.Plain);
    Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(ZPresetManager::Compress(copy));
    compress.push_back(Milliseconds(Clock::now() - start));
    start = Clock::now();
    for (const std::string& b : bytes) {
      uLongf length = compressBound(uLong(b.size()));
      out.resize(length);
      compress2(out.data(), &length, reinterpret_cast<const Bytef*>(b.data()), uLong(b.size()), 9);
      benchmark::DoNotOptimize(out.data());
    }
    zlib.push_back(Milliseconds(Clock::now() - start));
  }
  const double c = Median(compress), z = Median(zlib);
  state.counters["compress_ms"] = c;
  state.counters["zlib_ms"] = z;
  // Above 1 the compaction takes longer than the bare zlib calls; a zero anchor gives 0 instead of
  // a division by zero.
  state.counters["ratio"] = z > 0 ? c / z : 0.0;
  state.counters["pairs"] = double(compress.size());
}
BENCHMARK(BM_CompressBesideZlib)->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ZPresetLibraryBench
