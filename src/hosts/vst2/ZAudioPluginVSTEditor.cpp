// The VST 2 editor: the plug-in's window inside the host's, its size in
// points, and the plug-in's resize requests to the host.
#include <cmath>

#include "core/ZException.h"
#include "editor/ZPluginWindow.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/vst2/ZAudioPluginVSTAdapter.h"
#include "plugin/ZAudioPlugin.h"

namespace Vst2 {

namespace {
VstInt16 ZVST2RectSide(int points) {
  if (points <= 4) return 0;
  return points > 32767 ? VstInt16(32767) : VstInt16(points);
}
}  // namespace

bool ZAudioPluginVSTAdapter::ZEditor::getRect(ERect** rect) {
  if (!rect) return false;
  bool answer = false;
  ZGuard("ZAudioPluginVSTAdapter::ZEditor::getRect", [&] {
    ZAudioPlugin& plugin = *owner->GetPlugin();
    if (!plugin.CreatePluginWindow()) return;
    ZAudioPlugin::ZPluginWindow& window = *plugin.GetEditorWindow();
    const ZVector2DT<int> pixels = ZHostEditorSize(window);
    const double factor = ZHostUnitFactor(window);
    rectangle.top = 0;
    rectangle.left = 0;
    rectangle.right = ZVST2RectSide(ZHostPoints(pixels.x, factor));
    rectangle.bottom = ZVST2RectSide(ZHostPoints(pixels.y, factor));
    *rect = &rectangle;
    answer = true;
  });
  return answer;
}

bool ZAudioPluginVSTAdapter::ZEditor::open(void* parent) {
  // A host's window of another system is refused (the host hears 0).
  if (!ZHostParentUsable(parent)) return false;
  systemWindow = parent;
  bool answer = false;
  ZGuard("ZAudioPluginVSTAdapter::ZEditor::open", [&] {
    ZAudioPlugin& plugin = *owner->GetPlugin();
    if (!plugin.CreatePluginWindow()) return;
    // Size changes made while opening are not sent to the host.
    ZHostResizeGuard guard(owner->ResizeNesting);
    ZHostShowEditorIn(plugin, parent, 0);
    answer = true;
  });
  return answer;
}

void ZAudioPluginVSTAdapter::ZEditor::close() {
  ZGuard("ZAudioPluginVSTAdapter::ZEditor::close", [&] {
    ZAudioPlugin& plugin = *owner->GetPlugin();
    if (plugin.GetEditorWindow()) plugin.SetPluginWindowDisplayed(false);
  });
}

void ZAudioPluginVSTAdapter::ZEditor::idle() {
  ZGuard("ZAudioPluginVSTAdapter::ZEditor::idle", [&] {
    // The host owns the event loop: its idle call drives ours.
    ZHostRunIdle();
    owner->GetPlugin()->ProcessUpdate();
    update();
  });
}

bool ZAudioPluginVSTAdapter::ZEditor::deliverKey(const VstKeyCode& key, bool down) {
  bool taken = false;
  ZGuard("ZAudioPluginVSTAdapter::ZEditor::onKey", [&] {
    ZAudioPlugin& plugin = *owner->GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window || !plugin.IsPluginWindowDisplayed()) return;
    taken = ZHostDeliverKey(*window, down, key.character, key.virt, key.modifier);
  });
  return taken;
}

bool ZAudioPluginVSTAdapter::ZEditor::onKeyDown(VstKeyCode& key) { return deliverKey(key, true); }
bool ZAudioPluginVSTAdapter::ZEditor::onKeyUp(VstKeyCode& key) { return deliverKey(key, false); }

bool ZAudioPluginVSTAdapter::ChangeEditorSize(ZVector2DT<int> size) {
  bool answer = false;
  ZGuard("ZAudioPluginVSTAdapter::ChangeEditorSize", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window || !plugin.IsPluginWindowDisplayed() || ResizeNesting > 0) return;
    ZHostResizeGuard guard(ResizeNesting);
    const double factor = ZHostUnitFactor(*window);
    sizeWindow(ZHostPoints(size.x, factor), ZHostPoints(size.y, factor));
    answer = true;
  });
  return answer;
}

}  // namespace Vst2
