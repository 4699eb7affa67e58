// libFuzzer target of the product editor's loading: any definition document
// is built into a fresh editor over the product's images, then laid out at
// the default size, or refused with a ZException; nothing leaks and no
// control outlives its editor.
//
// Input: a definition document in any stored form.
#include <cstdint>
#include <memory>

#include "FuzzDocument.h"
#include "FuzzPluginState.h"
#include "editor/ZCustomEditor.h"
#include "gui/style/ZWindowsModule.h"
#include "product/ZAudioPluginModule.h"
#include "product/ZCustomPlugin.h"

namespace {

struct ZLoadFuzzSetup {
  ZWindowsModule Module;
  std::unique_ptr<ZCustomPlugin> Plugin;
  ZLoadFuzzSetup() {
    FuzzStateQuiet();
    LoadCustomPluginBitmaps();
    ZPluginCreateParams params(ZStringT<60>("Vandrell"), ZStringT<60>());
    Plugin = std::make_unique<ZCustomPlugin>(params);
    Plugin->InitializePlugin();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ZLoadFuzzSetup setup;
  if (size > 65536) return 0;
  ZXmlItem definition;
  if (!FuzzLoadBytes(definition, data, size)) return 0;
  ZCustomPlugin& plugin = *setup.Plugin;
  {
    std::unique_ptr<ZAudioPlugin::ZCustomEditor> editor(
        new ZAudioPlugin::ZCustomEditor(plugin.GetEditorParentControl(), ZStringT<60>("Editor"), plugin, false));
    try {
      editor->Load(&definition);
      editor->SetSize(editor->GetDefaultSize());
      editor->InitializeControl();
    } catch (const ZException&) {
    }
    plugin.DestroyEditorContents();
  }
  return 0;
}
