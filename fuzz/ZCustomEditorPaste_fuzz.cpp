// libFuzzer target of the editor's settings paste: any text on the
// clipboard, pasted into the product's editor, either loads as the main
// preset or is refused with a ZException that leaves every macro control
// as it was.
//
// Input: the clipboard text, one byte per character.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzPluginState.h"
#include "core/ZException.h"
#include "editor/ZCustomEditor.h"
#include "gui/ZClipboard.h"
#include "gui/style/ZWindowsModule.h"
#include "plugin/ZMultiParameter.h"
#include "product/ZCustomPlugin.h"

namespace {

struct ZPasteFuzzSetup {
  ZWindowsModule Module;
  ZCustomPlugin* Plugin;
  ZAudioPlugin::ZCustomEditor* Editor;
  ZPasteFuzzSetup() {
    FuzzStateQuiet();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin = new ZCustomPlugin(params);
    Editor = new ZAudioPlugin::ZCustomEditor(Plugin->GetEditorParentControl(), ZStringT<60>("Editor"), *Plugin,
                                             false);
  }
};

std::vector<double> ZMacroValues(ZAudioPlugin& plugin) {
  std::vector<double> values;
  for (ZAudioPlugin::ZMultiParameter* multi : plugin.GetMultiParameters()) values.push_back(multi->GetEditedValue());
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZPasteFuzzSetup setup;
  if (size > 65536) return 0;
  const std::vector<ZChar> units(data, data + size);
  ZClipboard::Set(units.empty() ? ZStringT<60>() : ZStringT<60>(units.data(), int(units.size())));
  const std::vector<double> before = ZMacroValues(*setup.Plugin);
  try {
    setup.Editor->PasteSettingsFromClipboard();
  } catch (const ZException&) {
    if (ZMacroValues(*setup.Plugin) != before) std::abort();
  }
  return 0;
}
