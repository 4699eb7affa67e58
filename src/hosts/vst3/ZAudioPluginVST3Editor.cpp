// The VST 3 editor view, the window size in both directions, the parameter
// under the mouse, and the host's context menu for a parameter.
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "editor/ZPluginWindow.h"
#include "graphics/cocoa/ZWindowSystemCocoa.h"
#include "gui/style/ZWindowsModule.h"
#include "hosts/ZHostAdapterShared.h"
#include "hosts/vst3/ZAudioPluginVST3Adapter.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZParameter.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

int ZVST3ViewUnits(int pixels, double factor) { return ZHostPoints(pixels, factor); }

int ZVST3WindowPixels(int units, double factor) {
  const double pixels = std::nearbyint(double(units) * factor);
  return pixels >= 2147483647.0 ? 2147483647 : pixels <= -2147483648.0 ? -2147483647 - 1 : int(pixels);
}

void ZVST3FillMenuItem(const ZAudioPlugin::ZPluginMenuItem& source, IContextMenuItem& item) {
  std::memset(&item, 0, sizeof(item));
  if (source.Id < 0) {
    item.flags = IContextMenuItem::kIsSeparator;
    return;
  }
  ZBuffer wide = source.Text.GetUTF16(1);
  CopyString16(item.name, reinterpret_cast<const TChar*>(wide.GetData()), 128);
  item.tag = source.Id;
}

IPlugView* ZAudioPluginVST3Adapter::createView(FIDString name) {
  if (!name || std::strcmp(name, "editor") != 0) return nullptr;
  ZEditor* editor = new ZEditor(*this);
  mEditor = editor;
  return editor;
}

// --- ZEditor -----------------------------------------------------------------------------

ZAudioPluginVST3Adapter::ZEditor::~ZEditor() {
  if (mAdapter && mAdapter->mEditor == this) mAdapter->mEditor = nullptr;
}

tresult ZAudioPluginVST3Adapter::ZEditor::queryInterface(const TUID iid, void** object) {
  if (object && QueryAs<IParameterFinder>(iid, object, this)) return kResultOk;
  return CPluginView::queryInterface(iid, object);
}

bool ZAudioPluginVST3Adapter::ZEditor::isTypeOf(const char* name, bool askBaseClass) const {
  if (name && std::strcmp(name, "ZEditor") == 0) return true;
  return askBaseClass && CPluginView::isTypeOf(name, true);
}

tresult ZAudioPluginVST3Adapter::ZEditor::isPlatformTypeSupported(FIDString type) {
  return type && std::strcmp(type, kPlatformTypeNSView) == 0 ? kResultOk : kResultFalse;
}

tresult ZAudioPluginVST3Adapter::ZEditor::attached(void* parent, FIDString type) {
  if (!mAdapter) return kResultFalse;
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::attached", [&] {
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    if (!type || std::strcmp(type, kPlatformTypeNSView) != 0 || !ZHostParentUsable(parent)) return;
    if (!plugin.CreatePluginWindow()) return;
    ZHostResizeGuard guard(mAdapter->ResizeNesting);
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    plugin.CreatePluginSystemWindow(0);
    window->SetSystemParent(parent, nullptr);
    plugin.SetPluginWindowDisplayed(true);
    plugin.ActualisePluginWindowSize(1);
    window->Show();
    result = kResultOk;
  });
  return result;
}

tresult ZAudioPluginVST3Adapter::ZEditor::removed() {
  if (!mAdapter) return kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::removed", [&] {
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    if (plugin.GetEditorWindow()) plugin.SetPluginWindowDisplayed(false);
  });
  return kResultFalse;
}

tresult ZAudioPluginVST3Adapter::ZEditor::getSize(ViewRect* size) {
  if (!mAdapter || !size) return kResultFalse;
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::getSize", [&] {
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    result = kResultOk;
    if (!plugin.CreatePluginWindow()) return;
    ZAudioPlugin::ZPluginWindow& window = *plugin.GetEditorWindow();
    const ZVector2DT<int> pixels = ZHostEditorSize(window);
    const double factor = ZWindowSystemCocoa::GetWindowDPIFactor(window);
    size->left = 0;
    size->top = 0;
    size->right = ZVST3ViewUnits(pixels.x, factor);
    size->bottom = ZVST3ViewUnits(pixels.y, factor);
    if (size->right <= 4) size->right = 0;
    if (size->bottom <= 4) size->bottom = 0;
  });
  return result;
}

tresult ZAudioPluginVST3Adapter::ZEditor::onSize(ViewRect* size) {
  if (!mAdapter || !size) return kResultFalse;
  ZAudioPluginVST3Adapter& adapter = *mAdapter;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::onSize", [&] {
    ZAudioPlugin& plugin = *adapter.GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window || !plugin.IsPluginWindowDisplayed()) return;
    const double factor = ZWindowSystemCocoa::GetWindowDPIFactor(*window);
    const int width = ZVST3WindowPixels(size->right - size->left, factor);
    const int height = ZVST3WindowPixels(size->bottom - size->top, factor);
    // While the flag is clear, the window's own size change does not come
    // back to the host as a resize request.
    adapter.mViewMayResize = false;
    struct Restore {
      bool& Flag;
      ~Restore() { Flag = true; }
    } restore{adapter.mViewMayResize};
    window->SetSize(width, height);
    plugin.StoreGUISettings();
    adapter.mViewMayResize = true;
    window->Invalidate();
  });
  return kResultFalse;
}

tresult ZAudioPluginVST3Adapter::ZEditor::setFrame(IPlugFrame* frame) {
  if (mAdapter) mAdapter->mPlugFrame = frame;
  mFrame = frame;
  return kResultFalse;
}

tresult ZAudioPluginVST3Adapter::ZEditor::checkSizeConstraint(ViewRect* rect) {
  if (!mAdapter || !rect) return kResultFalse;
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::checkSizeConstraint", [&] {
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window) return;
    const double factor = ZWindowSystemCocoa::GetWindowDPIFactor(*window);
    const int minimumWidth = ZVST3ViewUnits(window->MinSize.x, factor);
    const int minimumHeight = ZVST3ViewUnits(window->MinSize.y, factor);
    int width = rect->right - rect->left;
    int height = rect->bottom - rect->top;
    if (width < minimumWidth) width = minimumWidth;
    if (height < minimumHeight) height = minimumHeight;
    // The window's rules work in its pixels: the proposal goes there and
    // its answer comes back in view units.
    const ZVector2DT<int> accepted = window->ModifyResize(
        ZVector2DT<int>(ZVST3WindowPixels(width, factor), ZVST3WindowPixels(height, factor)));
    rect->right = rect->left + ZVST3ViewUnits(accepted.x, factor);
    rect->bottom = rect->top + ZVST3ViewUnits(accepted.y, factor);
    plugin.ActualisePluginWindowSize(0);
    result = kResultOk;
  });
  return result;
}

tresult ZAudioPluginVST3Adapter::ZEditor::findParameter(int32 x, int32 y, ParamID& id) {
  if (!mAdapter) return kResultFalse;
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::findParameter", [&] {
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window) return;
    ZControl* control = window->ControlDirectlyAtPos(ZVector2DT<int>(x, y), true);
    if (!control) return;
    ZParameter* parameter = ZParameter::GetParameterByControl(*control);
    if (!parameter) return;
    const int index = plugin.GetParameterIndex(*parameter);
    if (index >= 0 && index < mAdapter->GetParameterCountLocked()) {
      id = ParamID(index);
      result = kResultOk;
    }
  });
  return result;
}

// --- Size changes of the plug-in's window -------------------------------------------------

bool ZAudioPluginVST3Adapter::ChangeEditorSize(ZVector2DT<int> size) {
  if (mInResize) return true;
  bool asked = false;
  ZGuard("ZAudioPluginVST3Adapter::ChangeEditorSize", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window || ResizeNesting > 0) return;
    ZHostResizeGuard guard(ResizeNesting);
    if (!mPlugFrame) return;
    const double factor = ZWindowSystemCocoa::GetWindowDPIFactor(*window);
    ViewRect rect;
    rect.right = ZVST3ViewUnits(size.x, factor);
    rect.bottom = ZVST3ViewUnits(size.y, factor);
    mInResize = true;
    struct Clear {
      bool& Flag;
      ~Clear() { Flag = false; }
    } clear{mInResize};
    if (mViewMayResize && mEditor) mPlugFrame->resizeView(mEditor, &rect);
    asked = true;
  });
  return asked;
}

// --- Host context menu ----------------------------------------------------------------------

void ZAudioPluginVST3Adapter::TouchAutomation(int parameter, ZSystemEventParams& event) {
  ZGuard("ZAudioPluginVST3Adapter::TouchAutomation", [&] {
    ZAudioPlugin& plugin = *GetPlugin();
    if (!plugin.GetEditorWindow() || parameter < 0 || parameter >= GetParameterCountLocked() ||
        !mComponentHandler || !mEditor || HostName.SearchCST(ZStringT<60>("Bitwig"), 0) >= 0)
      return;
    constexpr int32 anyModifier =
        ZSystemEventParams::ModifierCommand | ZSystemEventParams::ModifierOption | ZSystemEventParams::ModifierShift;
    const bool modified = (event.flags & anyModifier) != 0;
    if (event.type == ZSystemEventParams::RightButtonDown) {
      if (modified != ZWindows::RightClickDefault) return;
    } else if (event.type != ZSystemEventParams::OtherButtonDown) {
      return;
    }
    IComponentHandler3* handler = nullptr;
    if (mComponentHandler->queryInterface(IComponentHandler3::iid.Bytes, reinterpret_cast<void**>(&handler)) !=
            kResultOk ||
        !handler)
      return;
    struct ReleaseHandler {
      IComponentHandler3* Handler;
      ~ReleaseHandler() { Handler->release(); }
    } releaseHandler{handler};
    const ParamID id = ParamID(parameter);
    IContextMenu* menu = handler->createContextMenu(mEditor, &id);
    if (!menu) return;
    struct ReleaseMenu {
      IContextMenu* Menu;
      ~ReleaseMenu() { Menu->release(); }
    } releaseMenu{menu};
    event.type = ZSystemEventParams::Consumed;
    ZPluginContextMenuTarget* target = new ZPluginContextMenuTarget(*this, parameter);
    struct ReleaseTarget {
      ZPluginContextMenuTarget* Target;
      ~ReleaseTarget() { Target->release(); }
    } releaseTarget{target};
    ZList<ZAudioPlugin::ZPluginMenuItem, 0> items;
    plugin.GetParameterRClickMenu(parameter, items);
    for (int i = 0; i < items.GetCount(); ++i) {
      IContextMenuItem item;
      ZVST3FillMenuItem(*items[i], item);
      menu->addItem(item, target);
    }
    // The host places the menu in view units from the view's top-left corner.
    const double factor = ZWindowSystemCocoa::GetWindowDPIFactor(*plugin.GetEditorWindow());
    menu->popup(ZVST3ViewUnits(event.position.x, factor), ZVST3ViewUnits(event.position.y, factor));
  });
}

tresult ZPluginContextMenuTarget::queryInterface(const TUID iid, void** object) {
  if (object && QueryAs<IContextMenuTarget>(iid, object, this)) return kResultOk;
  return FObject::queryInterface(iid, object);
}

bool ZPluginContextMenuTarget::isTypeOf(const char* name, bool askBaseClass) const {
  if (name && std::strcmp(name, "ZPluginContextMenuTarget") == 0) return true;
  return askBaseClass && FObject::isTypeOf(name, true);
}

tresult ZPluginContextMenuTarget::executeMenuItem(int32 tag) {
  ZGuard("ZPluginContextMenuTarget::executeMenuItem",
         [&] { mAdapter->GetPlugin()->ProcessParameterRClickMenu(mIndex, tag, nullptr); });
  return kResultOk;
}
