// libFuzzer target of the preset backup restore: the input is a backup
// file, restored into a temporary data folder holding two libraries. No
// file may appear outside the data folder, and every library file there
// either loads or fails with a ZException.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzTempHome.h"
#include "core/ZException.h"
#include "data/ZXmlItem.h"
#include "gui/presets/ZPresetWindow.h"

namespace {

namespace fs = std::filesystem;

void ZPresetRestorePut(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Everything below root, as relative paths, except below skip.
size_t ZPresetRestoreCount(const fs::path& root) {
  size_t n = 0;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path root = ZFuzzTempHome("/tmp/zpresetrestorefuzzXXXXXX");
  const fs::path base = root / "restore" / "data";
  const fs::path backup = root / "restore" / "backup.presetbackup";
  std::error_code ignored;
  fs::remove_all(root / "restore", ignored);
  ZPresetRestorePut(base / "a.presets", "<x><preset name=\"a\"/></x>");
  ZPresetRestorePut(base / "Sub" / "b.presets", "<x><preset><s/></preset></x>");
  ZPresetRestorePut(backup, std::string(reinterpret_cast<const char*>(data), size));
  const size_t before = ZPresetRestoreCount(root);

  int written = 0;
  ZStringList processed;
  ZStringT<60> errors;
  try {
    ZPresetManager::ZPresetWindow::RestoreBackup(ZStringT<60>(backup.c_str()), ZStringT<60>(base.c_str()), written,
                                                 processed, errors);
  } catch (const ZException&) {
  }
  // Outside the data folder nothing new.
  const size_t inside = ZPresetRestoreCount(base);
  if (ZPresetRestoreCount(root) - inside != before - 3) std::abort();
  for (auto it = fs::recursive_directory_iterator(base, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (!it->is_regular_file()) continue;
    ZXmlItem library;
    try {
      library.Load(ZStringT<60>(it->path().c_str()));
    } catch (const ZException&) {
    }
  }
  return 0;
}
