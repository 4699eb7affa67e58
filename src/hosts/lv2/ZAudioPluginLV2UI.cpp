// The editor as an LV2 UI (ui:X11UI): the plug-in's own editor window,
// the VST editors' code, made an X11 child of the host's ui:parent. It
// reaches its plug-in through instance-access (it is the same module), runs
// from the host's ui:idleInterface calls, asks the host to resize through
// ui:resize, opens and closes the host's gestures through ui:touch, and
// hands the values the plug-in changed (the editor's edits,
// a state load) to the host's ports through the write function; the
// host's port values reach the plug-in as the ports of its next block, and
// the editor shows the plug-in. No UI is made where no display can show it.
// Host main (UI) thread.
#include <cstdint>
#include <cstring>

#include "core/ZException.h"
#include "editor/ZPluginWindow.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/lv2/ZAudioPluginLV2Adapter.h"
#include "hosts/lv2/ZLV2Entry.h"
#include "plugin/ZAudioPlugin.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

namespace {
class ZLV2Editor : public ZAudioPluginLV2Adapter::ResizeTarget {
public:
  ZLV2Editor(ZAudioPluginLV2Adapter& adapter, LV2UI_Write_Function write, LV2UI_Controller controller,
             const LV2UI_Resize* resize, const LV2UI_Touch* touch)
      : Adapter(adapter), Write(write), Controller(controller), HostResize(resize), HostTouch(touch) {}

  ~ZLV2Editor() override {
    Adapter.SetResizeTarget(nullptr);
    ZGuard("ZLV2Editor::cleanup", [&] {
      ZAudioPlugin& plugin = *Adapter.GetPlugin();
      if (plugin.GetEditorWindow()) plugin.SetPluginWindowDisplayed(false);
    });
  }

  // Shows the editor in the parent; its X window, or null.
  void* Open(void* parent) {
    void* widget = nullptr;
    ZGuard("ZLV2Editor::instantiate", [&] {
      ZAudioPlugin& plugin = *Adapter.GetPlugin();
      if (!plugin.CreatePluginWindow()) return;
      ZHostResizeGuard guard(Adapter.ResizeNesting);
      ZHostShowEditorIn(plugin, parent, 1);
      ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
      if (ZWindowSystem* system = ZControl::GetWindowSystem()) widget = system->GetSystemHandle(*window);
      const ZVector2DT<int> size = ZHostEditorSize(*window);
      if (HostResize && HostResize->ui_resize) HostResize->ui_resize(HostResize->handle, size.x, size.y);
    });
    if (widget) Adapter.SetResizeTarget(this);
    return widget;
  }

  bool Resize(int width, int height) override {
    return HostResize && HostResize->ui_resize && HostResize->ui_resize(HostResize->handle, width, height) == 0;
  }

  int Idle() {
    ZGuard("ZLV2Editor::idle", [&] {
      ZHostRunIdle();
      Adapter.GetPlugin()->ProcessUpdate();
      Adapter.TakeOutgoing([&](uint32_t port, float value) { Write(Controller, port, sizeof(float), 0, &value); },
                           [&](uint32_t port, bool grabbed) {
                             if (HostTouch && HostTouch->touch) HostTouch->touch(HostTouch->handle, port, grabbed);
                           });
    });
    return 0;
  }

  ZAudioPluginLV2Adapter& Adapter;
  LV2UI_Write_Function Write;
  LV2UI_Controller Controller;
  const LV2UI_Resize* HostResize;
  // The host's gestures (ui:touch), or none.
  const LV2UI_Touch* HostTouch;
};

LV2UI_Handle ZLV2UIInstantiate(const LV2UI_Descriptor*, const char* pluginURI, const char*,
                               LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                               const LV2_Feature* const* features) {
  if (!widget || !write) return nullptr;
  *widget = nullptr;
  if (!pluginURI || (ZLV2PluginURI(2) != pluginURI && ZLV2PluginURI(1) != pluginURI)) return nullptr;
  ZAudioPluginLV2Adapter* adapter = nullptr;
  void* parent = nullptr;
  const LV2UI_Resize* resize = nullptr;
  const LV2UI_Touch* touch = nullptr;
  for (int i = 0; features && features[i]; ++i) {
    const char* uri = features[i]->URI;
    if (std::strcmp(uri, LV2_INSTANCE_ACCESS_URI) == 0) adapter = static_cast<ZAudioPluginLV2Adapter*>(features[i]->data);
    if (std::strcmp(uri, LV2_UI__parent) == 0) parent = features[i]->data;
    if (std::strcmp(uri, LV2_UI__resize) == 0) resize = static_cast<const LV2UI_Resize*>(features[i]->data);
    if (std::strcmp(uri, LV2_UI__touch) == 0) touch = static_cast<const LV2UI_Touch*>(features[i]->data);
  }
  // No display, or no window of the host's to go into: no editor, so the
  // host shows its own controls.
  if (!adapter || !parent || !ZWindowSystem::CanShowEditors() || !ZHostX11Editors() || !ZHostParentUsable(parent))
    return nullptr;
  ZLV2Editor* editor = nullptr;
  ZGuard("ZLV2UIInstantiate", [&] { editor = new ZLV2Editor(*adapter, write, controller, resize, touch); });
  if (!editor) return nullptr;
  *widget = editor->Open(parent);
  if (!*widget) {
    delete editor;
    return nullptr;
  }
  return editor;
}

void ZLV2UICleanup(LV2UI_Handle handle) {
  ZGuard("ZLV2UICleanup", [&] { delete static_cast<ZLV2Editor*>(handle); });
}

// The host's port values reach the plug-in as its next block's ports; the
// editor shows the plug-in, so there is nothing to do here.
void ZLV2UIPortEvent(LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}

int ZLV2UIIdle(LV2UI_Handle handle) { return static_cast<ZLV2Editor*>(handle)->Idle(); }

const LV2UI_Idle_Interface ZLV2UIIdleInterface = {&ZLV2UIIdle};

const void* ZLV2UIExtensionData(const char* uri) {
  if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &ZLV2UIIdleInterface;
  return nullptr;
}
}  // namespace

extern "C" {

ZLV2_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  static const LV2UI_Descriptor descriptor = {ZLV2UIURI().c_str(), &ZLV2UIInstantiate, &ZLV2UICleanup,
                                              &ZLV2UIPortEvent, &ZLV2UIExtensionData};
  return index == 0 ? &descriptor : nullptr;
}

}  // extern "C"
