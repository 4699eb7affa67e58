// libFuzzer target of the preset library files: any bytes as a manager's
// library are read (and compacted), listed flat, every identifier is made
// and looked up again, every preset extracted, random settings mixed into a
// recording owner and the library merged into a copy of itself. Refused
// input only throws ZException and leaves the document usable; nothing
// faults (the sanitizers watch).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/ZException.h"
#include "core/ZRand.h"
#include "data/ZFile.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZXmlItem.h"
#include "gui/presets/ZPresetManager.h"

namespace {

// Takes whatever it is given, counting.
class ZPresetFuzzOwner : public ZPresetBase {
public:
  bool LoadPreset(ZXmlItem& item, ZControl*) override {
    Loaded += item.GetAttributes().GetCount();
    return true;
  }
  void RandomizeUsingPresets() override { ++Randomized; }
  long long Loaded = 0;
  int Randomized = 0;
};

// The library file, in a private home made once per process.
const std::string& ZPresetFuzzLibraryPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zpresetfuzzXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    setenv("HOME", pattern, 1);
    unsetenv("XDG_DATA_HOME");
    ZFile::SystemPath::ResetForTesting();
    const ZStringT<60> file = ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>("Fuzz.presets"), 0);
    std::string narrow;
    for (int i = 0; i < file.GetLength(); ++i) narrow += char(file[i]);
    return narrow;
  }();
  return path;
}

template <class Body>
void ZPresetFuzzTry(Body&& body) {
  try {
    body();
  } catch (const ZException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(ZPresetFuzzLibraryPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  ZPresetFuzzOwner owner;
  ZPresetManager manager;
  manager.Initialize(owner, ZStringT<60>("Fuzz"), nullptr, ZStringT<60>());
  ZPresetFuzzTry([&] { manager.LoadXML(); });
  ZPresetFuzzTry([&] { ZPresetManager::Compress(manager.Library); });

  ZPointerList<ZXmlItem, 0> list;
  ZPresetManager::GetPresetList(manager.Library, list, true);
  const int count = list.GetCount() < 256 ? list.GetCount() : 256;
  for (int i = 0; i < count; ++i) {
    const ZStringT<60> id = manager.GetPresetID(*list[i], list);
    const int found = ZPresetManager::GetPresetIndexByID(manager.Library, list, id);
    if (found < -1 || found >= list.GetCount()) std::abort();
    ZPresetFuzzTry([&] { ZPresetManager::GetPresetName(*list[i]); });
    ZPresetFuzzTry([&] {
      ZXmlItem preset(ZStringT<60>("preset"));
      ZPresetManager::LoadPresetXML(*list[i], preset);
      ZPresetManager::CopySharedAttributes(*list[i], preset);
    });
  }
  for (int i = 0; i < 4; ++i) {
    ZPresetFuzzTry([&] {
      ZXmlItem out(ZStringT<60>("preset"));
      ZPresetManager::Lister(manager).GetItemExtracted(i, out);
    });
  }

  ZRandT<ZRandBase, unsigned int>::Global.store(uint64(size) * 2654435761u);
  ZPresetFuzzTry([&] { manager.Randomize(); });
  ZPresetFuzzTry([&] { manager.LoadNextPreset(nullptr, 1); });
  ZPresetFuzzTry([&] { manager.SelectRandomPreset(nullptr); });

  ZXmlItem copy(manager.Library);
  ZPresetFuzzTry([&] { ZPresetManager::Merge(copy, manager.Library, 0, 1); });
  ZPresetFuzzTry([&] { ZPresetManager::Merge(copy, manager.Library, -1, 2); });
  ZPresetManager::SetExchangeIndex(copy, false, ZStringT<60>("1"));
  // The document stays usable after whatever was refused.
  ZPresetFuzzTry([&] { manager.SaveLibrary(); });
  return 0;
}
