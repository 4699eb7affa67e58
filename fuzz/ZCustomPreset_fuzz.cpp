// libFuzzer target of the product's preset files and the preset selections
// of its host state: the bytes after the first are a ".preset" file loaded
// through CustomLoadPreset (first byte even) or a host-state document loaded
// through the product's Store (odd). Only ZException may come out, and no
// preset ID may be left selecting a file outside the preset folders.
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "appkit/ZMessageBox.h"
#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlStore.h"
#include "plugin/ZCustomPluginData.h"
#include "product/ZCustomPlugin.h"

namespace {

const char Definition[] =
    "<plugin name=\"Vandrell\" company=\"Pellwick\" multi=\"4\" publicmulti=\"4\" resetonpreset=\"1\">"
    "<presetid name=\"Drums\" Modules=\"Out\">1,3</presetid></plugin>";

std::string gFolder;

ZCustomPlugin& NewProduct() {
  ZSetMessageBoxSinkForTesting([](const char*, std::size_t) {});
  // The documents folders of a home of the run's own.
  char pattern[] = "/tmp/zpresetfuzzXXXXXX";
  const char* home = mkdtemp(pattern);
  if (!home) __builtin_trap();
  setenv("HOME", home, 1);
  setenv("XDG_DATA_DIRS", (std::string(home) + "/global").c_str(), 1);
  ZFile::SystemPath::ResetForTesting();
  ZCustomPlugin::DefinitionForTesting = Definition;
  ZCustomPlugin::DefinitionForTestingSize = int(sizeof(Definition) - 1);
  ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
  auto* plugin = new ZCustomPlugin(params);
  plugin->InitializePlugin();
  const ZStringT<60> folder = plugin->GetCustomPresetsPath(ZStringT<60>(), 0);
  const ZBuffer utf8 = folder.GetUTF8(0);
  gFolder.assign(reinterpret_cast<const char*>(utf8.GetData()), size_t(utf8.GetSize()));
  return *plugin;
}

void CheckSelections(ZCustomPlugin& plugin) {
  ZAudioPlugin::ZCustomPluginData& data = *plugin.GetCustomPluginData();
  for (int slot = 0; slot < 2; ++slot)
    for (int i = 0; i < data.PresetIDs.GetCount(); ++i)
      if (!ZAudioPlugin::IsStoredPresetPathSafe(data.PresetFolders[slot][i]) ||
          !ZAudioPlugin::IsStoredPresetPathSafe(data.PresetNames[slot][i]))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZCustomPlugin& plugin = NewProduct();
  if (size < 1) return 0;
  const ZStringT<60> main;
  try {
    if ((data[0] & 1) == 0) {
      std::ofstream(gFolder + "/Fuzz.preset", std::ios::binary).write(reinterpret_cast<const char*>(data + 1),
                                                                        std::streamsize(size - 1));
      plugin.GetCustomPresetFolder(main) = ZStringT<60>();
      plugin.GetCustomPresetName(main) = ZStringT<60>("Fuzz");
      plugin.CustomLoadPreset(main);
    } else {
      ZMemoryStream input;
      input.Write(data + 1, int64(size - 1));
      input.Seek(0, ZStream::Begin);
      ZXmlItem state;
      state.Load(input);
      ZXmlStore store(state, 0);
      plugin.Store(store);
    }
  } catch (const ZException&) {
  }
  CheckSelections(plugin);
  return 0;
}
