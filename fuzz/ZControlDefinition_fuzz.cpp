// A document of any form read as a user-interface definition: loaded into a
// panel of a window without a screen, laid out, painted through the
// software drawer and described by the structure dump. Only ZException may
// come out of any step; nothing may fault (the sanitizers watch).
#include <cstdint>
#include <cstdlib>

#include "../tests/support/ZRecordingWindowSystem.h"
#include "FuzzDocument.h"
#include "FuzzStyle.h"
#include "data/ZMemoryStream.h"
#include "graphics/ZBitmap.h"
#include "graphics/ZDrawerToZBitmap.h"
#include "gui/ZControl.h"
#include "gui/ZControlContent.h"
#include "gui/definitions/ZControlXmlLoader.h"
#include "gui/ZPanel.h"
#include "gui/ZRenderer.h"
#include "gui/style/ZWindowsModule.h"

namespace {

// Control elements to build even where the toolkit registered none of its
// own under these names.
void ZDefinitionFuzzCreators() {
  ZControlXmlLoader& loader = ZGetControlXmlLoader();
  if (!loader.GetCreator(ZStringT<60>("control")))
    loader.Register(new ZControlXmlLoader::Control<ZControlContainer>(ZStringT<60>("control")));
  if (!loader.GetCreator(ZStringT<60>("content")))
    loader.Register(new ZControlXmlLoader::Control<ZControlContent>(ZStringT<60>("content")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZXmlItem definition;
  if (!FuzzLoadDocument(definition, data, size)) return 0;
  static ZWindowsModule* module = new ZWindowsModule;
  static ZRecordingWindowSystem* system = new ZRecordingWindowSystem;
  static ZFuzzFlatStyle* style = new ZFuzzFlatStyle;
  module->DefaultStyle = style;
  ZDefinitionFuzzCreators();

  ZBitmap frame;
  frame.Create(ZVector2DT<int>(64, 48));
  ZDrawerToZBitmap drawer(&frame);
  system->Drawer = &drawer;
  {
    ZControl window(module->GetRootControl(), ZStringT<60>("Window"));
    window.Style = style;
    window.HasSystemWindow = true;
    window.Size = ZVector2DT<int>(64, 48);
    window.Renderer = new ZRenderer_ToWindow;
    auto* panel = new ZPanel(window, ZStringT<60>("Panel"), 1);
    window.SetClientLayout(panel);
    try {
      panel->LoadDefinition(definition);
    } catch (const ZException&) {
    }
    // A definition can ask for what the controls refuse (a plain control
    // made plastic cannot size itself): laying out may throw ZException.
    try {
      window.FirstInitialize();
      window.WholeFramePainting = true;
      window.PerformPaintDispatch();
    } catch (const ZException&) {
    }
    ZXmlItem dump(ZStringT<60>("ControlStructure"));
    try {
      window.GenerateControlStructure_(dump);
    } catch (const ZException&) {
    }
    ZMemoryStream out;
    dump.SaveXML(out, 0, 0);
  }
  system->Drawer = nullptr;
  return 0;
}
