// The Audio Unit's Cocoa view factory.
#include "hosts/au/ZAUCocoaView.h"

#include "audiotoolbox/AudioToolbox.h"
#include "core/ZException.h"
#include "editor/ZPluginWindow.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "gui/ZControl.h"
#include "plugin/ZAudioPlugin.h"

namespace {
NSObject* ZAUMakeCocoaView() { return new VandrellCocoaView; }

// The adapter behind a unit of this component (private property 64000).
NSView* ZAUCocoaGUIForUnit(AudioUnit unit) {
  ZAudioPluginAUAdapter* adapter = nullptr;
  UInt32 size = sizeof adapter;
  if (AudioUnitGetProperty(unit, ZAudioPluginAUAdapter::AdapterProperty, kAudioUnitScope_Global, 0, &adapter,
                           &size) != noErr)
    return nullptr;
  return ZAUCreateCocoaGUIImplementation(adapter);
}
}  // namespace

Class VandrellCocoaView::ClassObject() {
  static const Class cls = [] {
    Class made = objc_getRootClass("VandrellCocoaView");
    class_setMaker(made, &ZAUMakeCocoaView);
    return made;
  }();
  return cls;
}

// Registered at start-up, as the platform registers a module's classes on
// loading it.
static const Class gZAUCocoaViewClass = VandrellCocoaView::ClassObject();

VandrellCocoaView* VandrellCocoaView::init() {
  Adapter = nullptr;
  return this;
}

NSView* VandrellCocoaView::uiViewForAudioUnit(AudioUnit unit, NSSize) { return ZAUCocoaGUIForUnit(unit); }

extern "C" ZAU_EXPORT NSView* ZAUDispatchCreateCocoaGUI(AudioUnit unit) { return ZAUCocoaGUIForUnit(unit); }

NSView* ZAUCreateCocoaGUIImplementation(ZAudioPluginAUAdapter* adapter) {
  if (!adapter || !adapter->GetPlugin()) return nullptr;
  NSView* answer = nullptr;
  ZGuard("ZAUCreateCocoaGUIImplementation", [&] {
    // Headless (no window system): no view to give.
    ZWindowSystem* system = ZControl::GetWindowSystem();
    if (!system) return;
    ZAudioPlugin& plugin = *adapter->GetPlugin();
    if (!plugin.CreatePluginWindow()) return;
    const bool createdSystemWindow = plugin.CreatePluginSystemWindow(0);
    plugin.ActualisePluginWindowSize(1);
    ZAudioPlugin::ZPluginWindow& window = *plugin.GetEditorWindow();
    window.FirstInitialize();
    auto* view = static_cast<NSView*>(system->GetSystemViewHandle(window));
    if (!view) return;
    // The creation reference goes to the host once, with the first view.
    if (createdSystemWindow) view->autorelease();
    plugin.SetPluginWindowDisplayed(true);
    if (ZWindowSystemCocoa::SetViewPlugin) ZWindowSystemCocoa::SetViewPlugin(view, &plugin);
    window.Show();
    answer = view;
  });
  return answer;
}
