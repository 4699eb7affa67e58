// libFuzzer target of the preset window's folder import: the input is a
// folder export file, imported by adding and by replacing into a folder of
// a fixture library, with and without an information prefix (the first
// byte chooses). What the library then stores must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzDocument.h"
#include "gui/presets/ZPresetWindow.h"

namespace {

const char ZPresetFolderImportFixture[] =
    "<Lib><preset name=\"Pad\" info=\"Warm\"/><Directory Name=\"Target\"><preset name=\"Pad\"/>"
    "<Directory Name=\"Sub\"><preset name=\"s\"/></Directory></Directory><Directory Name=\"Other\"/></Lib>";

void ZPresetFolderImportRun(ZXmlItem& loaded, bool replace, const ZStringT<60>& prefix) {
  ZXmlItem library;
  ZMemoryStream fixture;
  FillFuzzStream(fixture, reinterpret_cast<const uint8_t*>(ZPresetFolderImportFixture),
                 sizeof ZPresetFolderImportFixture - 1);
  library.Load(fixture);
  ZXmlItem* target = library.GetChildren().GetFirst()->GetNext();
  ZXmlItem copy(loaded);
  try {
    ZPresetManager::ZPresetWindow::ImportFolder(*target, copy, prefix, replace);
  } catch (const ZException&) {
  }
  // A name the binary form cannot hold fails the save (the window shows it
  // and reads the file again); whatever is stored reads back.
  ZMemoryStream stored;
  try {
    library.SaveZBX(stored, 0);
  } catch (const ZException&) {
    return;
  }
  ExpectLoads(stored, [](ZXmlItem& item, ZMemoryStream& s) { item.Load(s); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ZXmlItem loaded;
  if (!FuzzLoadBytes(loaded, data + 1, size - 1)) return 0;
  const ZStringT<60> prefix = data[0] & 1 ? ZStringT<60>("Made by Kim\n") : ZStringT<60>();
  ZPresetFolderImportRun(loaded, false, prefix);
  ZPresetFolderImportRun(loaded, true, prefix);
  return 0;
}
