// The AAX view: the plug-in's editor in the host's container, its size in
// points, the plug-in's resize requests and the touches of parameter
// controls.
#include <cmath>
#include <cstdio>

#include "core/ZException.h"
#include "editor/ZPluginWindow.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "gui/ZControl.h"
#include "gui/style/ZWindowsModule.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/aax/ZAudioPluginAAXAdapter.h"
#include "plugin/ZAudioPlugin.h"

AAX_Point ZAAXPoints(ZVector2DT<int> pixels, double factor) {
  AAX_Point point;
  point.horz = float(ZHostPoints(pixels.x, factor));
  point.vert = float(ZHostPoints(pixels.y, factor));
  return point;
}

ZAAXGUI::~ZAAXGUI() {
  if (!mAdapter) return;
  ZAudioPluginAAXAdapter* adapter = mAdapter;
  mAdapter = nullptr;
  adapter->SetView(nullptr);
  ZGuard("ZAAXGUI::~ZAAXGUI", [&] { adapter->GetPlugin()->DestroyPluginWindow(); });
}

void ZAAXGUI::CreateViewContents() {
  if (mAdapter) return;
  ZGuard("ZAAXGUI::CreateViewContents", [&] {
    auto* adapter = dynamic_cast<ZAudioPluginAAXAdapter*>(GetEffectParameters());
    if (!adapter) return;
    mAdapter = adapter;
    adapter->SetView(this);
    // The first start of this view's user interface writes no style settings.
    if (auto* module = dynamic_cast<ZWindowsModule*>(adapter->GetPlugin()->GetCreateParams().Module))
      module->SaveAfterFailedLoad = false;
    adapter->GetPlugin()->CreatePluginWindow();
  });
}

void ZAAXGUI::CreateViewContainer() {
  CreateViewContents();
  ZGuard("ZAAXGUI::CreateViewContainer", [&] {
    if (!mAdapter || !GetViewContainerPtr() || GetViewContainerType() != AAX_eViewContainer_Type_NSView) return;
    if (!ZHostParentUsable(GetViewContainerPtr())) return;
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window) return;
    plugin.CreatePluginSystemWindow(0);
    window->SetSystemParent(GetViewContainerPtr(), nullptr);
    plugin.SetPluginWindowDisplayed(true);
    window->Show();
  });
}

void ZAAXGUI::DeleteViewContainer() {
  ZGuard("ZAAXGUI::DeleteViewContainer", [&] {
    if (mAdapter && mAdapter->GetPlugin()->GetEditorWindow()) mAdapter->GetPlugin()->SetPluginWindowDisplayed(false);
  });
}

AAX_Result ZAAXGUI::GetViewSize(AAX_Point* size) const {
  if (!mAdapter || !size) return AAX_ERROR_NULL_OBJECT;
  AAX_Result result = AAX_ERROR_NULL_OBJECT;
  ZGuard("ZAAXGUI::GetViewSize", [&] {
    ZAudioPlugin::ZPluginWindow* window = mAdapter->GetPlugin()->GetEditorWindow();
    if (!window) return;
    *size = ZAAXPoints(ZHostEditorSize(*window), ZWindowSystemCocoa::GetWindowDPIFactor(*window));
    result = AAX_SUCCESS;
  });
  return result;
}

bool ZAudioPluginAAXAdapter::ChangeEditorSize(ZVector2DT<int> size) {
  ZGuard("ZAudioPluginAAXAdapter::ChangeEditorSize", [&] {
    ZAudioPlugin::ZPluginWindow* window = GetPlugin()->GetEditorWindow();
    if (!mView || !window || ResizeNesting > 0) return;
    ZHostResizeGuard guard(ResizeNesting);
    AAX_IViewContainer* container = mView->GetViewContainer();
    if (!container) return;
    AAX_Point point = ZAAXPoints(size, ZWindowSystemCocoa::GetWindowDPIFactor(*window));
    container->SetViewSize(point);
  });
  return false;
}

void ZAudioPluginAAXAdapter::TouchAutomation(int parameter, ZSystemEventParams& event) {
  ZGuard("ZAudioPluginAAXAdapter::TouchAutomation", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    if (!mView || !plugin.GetEditorWindow()) return;
    // Published by the registry's rebuild: no lock.
    if (parameter < 0 || parameter >= plugin.GetParameterCount()) return;
    AAX_IViewContainer* container = mView->GetViewContainer();
    if (container && event.type >= 0 && event.type <= 5) {
      uint32_t modifiers = 0;
      container->GetModifiers(&modifiers);
      // Right and other buttons are the secondary button.
      if (event.type != 0 && event.type != 3) modifiers |= AAX_eModifiers_SecondaryButton;
      char id[16];
      std::snprintf(id, sizeof(id), "%d", parameter);
      if (event.type <= 2)
        container->HandleParameterMouseDown(id, modifiers);
      else
        container->HandleParameterMouseUp(id, modifiers);
    }
    ZAudioPluginInterface::TouchAutomation(parameter, event);
  });
}
