// libFuzzer target of the colour-scheme libraries of the styles: any bytes
// as a style's "StyleSettings_" library are listed, every scheme is
// extracted, applied to a style and previewed, and settings naming a scheme
// take it or fall back to the document's colours. Refused input only
// throws ZException; nothing faults (the sanitizers watch).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZResourceLibrary.h"
#include "data/ZXmlItem.h"
#include "gui/ZContent.h"
#include "gui/ZControl.h"
#include "gui/style/ZBaseStyle.h"
#include "gui/style/ZBaseStylePresetManager.h"

namespace {

class ZSchemeFuzzStyle : public ZBaseStyle {
public:
  ZSchemeFuzzStyle() { SetResourceLibrary(*new ZResourceLibrary); }
  int GetCaptionHeight(ZControlType::Enum, ZCaptionType::Enum, bool) override { return 0; }
  ZVector2DT<int> GetBorderSize(ZControlType::Enum, bool) override { return {}; }
};

struct ZSchemeFuzzControl : ZControl {};

// The library file, in a private home made once per process.
const std::string& ZSchemeFuzzLibraryPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zschemefuzzXXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    setenv("HOME", pattern, 1);
    unsetenv("XDG_DATA_HOME");
    ZFile::SystemPath::ResetForTesting();
    const ZStringT<60> file =
        ZModuleDataFolders::GetDataPath_File_User_RootLevel(ZStringT<60>("StyleSettings_Fuzz.presets"), 0);
    std::string narrow;
    for (int i = 0; i < file.GetLength(); ++i) narrow += char(file[i]);
    return narrow;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(ZSchemeFuzzLibraryPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  ZSchemeFuzzStyle style;
  ZSchemeFuzzControl control;
  ZBaseStylePresetManager manager;
  ZStringT<60> name("Fuzz");
  manager.SetStyleName(name);
  manager.Style = &style;
  ZPresetManager::Lister lister(manager);
  manager.LoadXML();
  for (int i = 0; i < 8; ++i) {
    try {
      ZXmlItem scheme(ZStringT<60>("preset"));
      lister.GetItemExtracted(i, scheme);
      manager.ZBaseStylePresetManagerBase::LoadPreset(scheme, &control);
      ZContent preview;
      manager.GetPresetContent(scheme, preview, control);
      ZXmlItem saved(ZStringT<60>("preset"));
      manager.SavePreset(saved, 0, control, 0, ZStringT<60>());
    } catch (const ZException&) {
    }
  }
  for (const char* index : {"0", "1", "-1"}) {
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    settings.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("SetDefaultColors")), ZVariant(1));
    settings.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("ColorScheme")), ZVariant(ZStringT<60>(index)));
    settings.SetAttribute(ZStringAndHashT<24>(ZStringT<60>("Style")), ZVariant(ZStringT<60>("Fuzz")));
    try {
      style.LoadConfiguration(settings);
    } catch (const ZException&) {
    }
  }
  return 0;
}
