// The VST 3 editor view, the window size in both directions, the parameter
// under the mouse, and the host's context menu for a parameter.
#include <cmath>
#include <cstring>

#include "core/ZException.h"
#include "data/ZBuffer.h"
#include "editor/ZPluginWindow.h"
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
  // No display to show it on: no view, so hosts offer their own controls.
  if (!ZWindowSystem::CanShowEditors()) return nullptr;
  ZEditor* editor = new ZEditor(*this);
  mEditor = editor;
  return editor;
}

// --- ZEditor -----------------------------------------------------------------------------

// The editor's timer and file handler in the host's run loop: borrowed by
// the loop between register and unregister, owned by the editor.
class ZAudioPluginVST3Adapter::ZEditor::LoopHandler : public Linux::ITimerHandler, public Linux::IEventHandler {
public:
  explicit LoopHandler(ZEditor& editor) : Editor(&editor) {}
  virtual ~LoopHandler() = default;
  tresult queryInterface(const TUID iid, void** object) override {
    if (!object) return kInvalidArgument;
    if (QueryAs<Linux::ITimerHandler>(iid, object, this) || QueryAs<Linux::IEventHandler>(iid, object, this))
      return kResultOk;
    if (FUnknown::iid.Equals(iid)) {
      Linux::ITimerHandler* self = this;
      self->addRef();
      *object = self;
      return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
  }
  // The editor alone ends it; host references are only counted.
  uint32 addRef() override { return ++Count; }
  uint32 release() override { return Count > 1 ? --Count : 1; }
  void onTimer() override {
    if (Editor) Editor->RunLoopTick();
  }
  void onFDIsSet(FileDescriptor) override {
    if (Editor) Editor->RunLoopTick();
  }
  ZEditor* Editor;
  uint32 Count = 1;
};

ZAudioPluginVST3Adapter::ZEditor::ZEditor(ZAudioPluginVST3Adapter& adapter) : mAdapter(&adapter) {}

ZAudioPluginVST3Adapter::ZEditor::~ZEditor() {
  StopRunLoop();
  delete mLoopHandler;
  if (mAdapter && mAdapter->mEditor == this) mAdapter->mEditor = nullptr;
}

void ZAudioPluginVST3Adapter::ZEditor::Detach() {
  StopRunLoop();
  mAdapter = nullptr;
}

tresult ZAudioPluginVST3Adapter::ZEditor::queryInterface(const TUID iid, void** object) {
  if (object && QueryAs<IParameterFinder>(iid, object, this)) return kResultOk;
  if (object && QueryAs<IPlugViewContentScaleSupport>(iid, object, this)) return kResultOk;
  return CPluginView::queryInterface(iid, object);
}

void ZAudioPluginVST3Adapter::ZEditor::StartRunLoop() {
  StopRunLoop();
  if (!mFrame) return;
  Linux::IRunLoop* loop = nullptr;
  if (mFrame->queryInterface(Linux::IRunLoop::iid.Bytes, reinterpret_cast<void**>(&loop)) != kResultOk || !loop)
    return;
  if (!mLoopHandler) mLoopHandler = new LoopHandler(*this);
  mRunLoop = loop;
  mRunLoop->registerTimer(mLoopHandler, static_cast<Steinberg::TimerInterval>(ZWindows::GetTickInterval()));
  if (ZWindowSystem* system = ZControl::GetWindowSystem()) mWatchedFile = system->GetEventFileDescriptor();
  if (mWatchedFile >= 0) mRunLoop->registerEventHandler(mLoopHandler, mWatchedFile);
}

void ZAudioPluginVST3Adapter::ZEditor::StopRunLoop() {
  if (!mRunLoop) return;
  mRunLoop->unregisterTimer(mLoopHandler);
  if (mWatchedFile >= 0) mRunLoop->unregisterEventHandler(mLoopHandler);
  mWatchedFile = -1;
  mRunLoop->release();
  mRunLoop = nullptr;
}

void ZAudioPluginVST3Adapter::ZEditor::RunLoopTick() {
  if (!mAdapter) return;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::RunLoopTick", [&] {
    ZHostRunIdle();
    if (mAdapter) mAdapter->GetPlugin()->ProcessUpdate();
  });
}

tresult ZAudioPluginVST3Adapter::ZEditor::deliverKey(bool down, char16_t key, int16 keyCode, int16 modifiers) {
  if (!mAdapter) return kResultFalse;
  bool taken = false;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::onKey", [&] {
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window || !plugin.IsPluginWindowDisplayed()) return;
    taken = ZHostDeliverKey(*window, down, key, keyCode, modifiers);
  });
  return taken ? kResultTrue : kResultFalse;
}

tresult ZAudioPluginVST3Adapter::ZEditor::onKeyDown(char16_t key, int16 keyCode, int16 modifiers) {
  return deliverKey(true, key, keyCode, modifiers);
}

tresult ZAudioPluginVST3Adapter::ZEditor::onKeyUp(char16_t key, int16 keyCode, int16 modifiers) {
  return deliverKey(false, key, keyCode, modifiers);
}

tresult ZAudioPluginVST3Adapter::ZEditor::onWheel(float distance) {
  if (!mAdapter) return kResultFalse;
  bool taken = false;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::onWheel", [&] {
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window || !plugin.IsPluginWindowDisplayed()) return;
    taken = ZHostDeliverWheel(*window, distance);
  });
  return taken ? kResultTrue : kResultFalse;
}

tresult ZAudioPluginVST3Adapter::ZEditor::setContentScaleFactor(ScaleFactor factor) {
  if (!mAdapter) return kResultFalse;
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::setContentScaleFactor", [&] {
    ZWindowSystem* system = ZControl::GetWindowSystem();
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    // Only where hosts count pixels; elsewhere views follow their window.
    if (!system || !ZHostX11Editors() || !plugin.CreatePluginWindow()) return;
    system->SetHostScale(*plugin.GetEditorWindow(), std::isfinite(factor) ? double(factor) : 0.0);
    result = kResultOk;
  });
  return result;
}

bool ZAudioPluginVST3Adapter::ZEditor::isTypeOf(const char* name, bool askBaseClass) const {
  if (name && std::strcmp(name, "ZEditor") == 0) return true;
  return askBaseClass && CPluginView::isTypeOf(name, true);
}

namespace {
// The platform view types the editor takes: the stand-in's views, and X11
// windows where the X11 peer shows editors.
bool ZVST3PlatformType(FIDString type) {
  if (!type) return false;
  if (std::strcmp(type, kPlatformTypeNSView) == 0) return true;
  return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 && ZHostX11Editors();
}
}  // namespace

tresult ZAudioPluginVST3Adapter::ZEditor::isPlatformTypeSupported(FIDString type) {
  return ZVST3PlatformType(type) ? kResultOk : kResultFalse;
}

tresult ZAudioPluginVST3Adapter::ZEditor::attached(void* parent, FIDString type) {
  if (!mAdapter) return kResultFalse;
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::attached", [&] {
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    if (!ZVST3PlatformType(type) || !ZHostParentUsable(parent)) return;
    if (!plugin.CreatePluginWindow()) return;
    ZHostResizeGuard guard(mAdapter->ResizeNesting);
    ZHostShowEditorIn(plugin, parent, 1);
    mX11Attached = std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0;
    if (mX11Attached) StartRunLoop();
    result = kResultOk;
  });
  return result;
}

tresult ZAudioPluginVST3Adapter::ZEditor::removed() {
  if (!mAdapter) return kResultFalse;
  StopRunLoop();
  mX11Attached = false;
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
    const double factor = ZHostUnitFactor(window);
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
    const double factor = ZHostUnitFactor(*window);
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
  // The run loop belongs to the frame it came from.
  StopRunLoop();
  if (mAdapter) mAdapter->mPlugFrame = frame;
  mFrame = frame;
  if (mX11Attached && mAdapter) StartRunLoop();
  return kResultFalse;
}

tresult ZAudioPluginVST3Adapter::ZEditor::checkSizeConstraint(ViewRect* rect) {
  if (!mAdapter || !rect) return kResultFalse;
  tresult result = kResultFalse;
  ZGuard("ZAudioPluginVST3Adapter::ZEditor::checkSizeConstraint", [&] {
    ZAudioPlugin& plugin = *mAdapter->GetPlugin();
    ZAudioPlugin::ZPluginWindow* window = plugin.GetEditorWindow();
    if (!window) return;
    const double factor = ZHostUnitFactor(*window);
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
    if (index >= 0 && index < mAdapter->GetHostParameterCount()) {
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
    const double factor = ZHostUnitFactor(*window);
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
    if (!plugin.GetEditorWindow() || parameter < 0 || parameter >= GetHostParameterCount() ||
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
    const double factor = ZHostUnitFactor(*plugin.GetEditorWindow());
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
