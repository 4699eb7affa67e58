// Plug-in creation for the host adapters, and the editor window as hosts
// show it.
#include <algorithm>
#include <cstdint>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "editor/ZPluginWindow.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"
#include "plugin/ZCustomPluginData.h"
#include "plugin/ZMultiParameter.h"
#include "gui/style/ZWindowsModule.h"

namespace {
ZPluginFactory gZAudioPluginFactory = nullptr;

// The parent of editor windows of plug-ins whose module has no user
// interface of its own: a root without a module.
struct ZPluginRootControl final : ZControl {
  ZPluginRootControl() { MakeModuleRoot(nullptr); }
};
}  // namespace

ZControl& ZAudioPlugin::GetEditorParentControl() {
  if (auto* module = dynamic_cast<ZWindowsModule*>(GetCreateParams().Module)) return module->GetRootControl();
  static ZPluginRootControl root;
  return root;
}

void ZSetPluginFactory(ZPluginFactory factory) { gZAudioPluginFactory = factory; }

ZAudioPlugin& ZAudioPlugin::CreatePlugin(ZPluginCreateParams& params) {
  try {
    if (!gZAudioPluginFactory) throw ZException(ZStringT<60>(), "No plug-in class is installed.");
    ZAudioPlugin* plugin = gZAudioPluginFactory(params);
    if (!plugin) throw ZException(ZStringT<60>(), "The plug-in class made no plug-in.");
    return *plugin;
  } catch (const ZException& e) {
    ZShowFatalError(
        ZStringFormatter("Could not create plugin {0}.\n\nError: {1}").arg(params.Name).arg(e.GetMessage()).GetString());
    throw;
  }
}

bool ZAudioPlugin::CreatePluginWindow() {
  if (mEditorWindow) return true;
  bool created = false;
  ZGuard("ZAudioPlugin::CreateEditor", [&] {
    if (!InitializeZWindows()) return;
    std::unique_ptr<ZPluginWindow> window(CreatePluginWindowObject(GetEditorParentControl(), GetPluginID()));
    if (!window) return;
    // The stored size is kept above the minimal size; measured before the
    // window is the editor, so sizing it is nothing the host hears of.
    window->DetectMinimalSize();
    {
      ZLockerT<1> lock(GetWindowLock(), true, 1);
      // One window per instance: one that appeared meanwhile gives way.
      std::unique_ptr<ZPluginWindow> earlier = std::move(mEditorWindow);
      mEditorWindow = std::move(window);
    }
    InitializePluginWindow();
    ActualisePluginWindowSize(1);
    created = true;
  });
  return created;
}

void ZAudioPlugin::InitializePluginWindow() {
  ZLockerT<1> lock(&GetStateLock(), true, 1);
  ZPluginWindow& window = *mEditorWindow;
  // Never centred on the screen, never saving its own state, never closed
  // by Escape: the host owns the view.
  window.MoveToScreenCenter = false;
  window.AutoSaveState = false;
  window.CloseOnEscape = false;
  // The help feature alone: no collapse button, no collapsed state restored.
  window.CaptionFlags = 8;
  window.SetFocus();
  if (!HasFlag(FlagSubPlugin))
    if (auto* module = dynamic_cast<ZWindowsModule*>(GetCreateParams().Module); module && module->DefaultStyle) {
      module->PluginWindowFitting = 1;
      if (AllowStyleChangeToFit) module->EnsureWindowFitsTheScreen(window, true, ZVector2DT<int>(0, 50));
    }
  window.ActualiseControlChain();
  window.Initialize();
}

bool ZAudioPlugin::CreatePluginSystemWindow(char floating) {
  if (!mEditorWindow || mEditorWindow->SystemWindow) return false;
  // With a window system the editor gets its platform window again: a view
  // the host embeds, or a panel of its own when floating.
  if (ZControl::GetWindowSystem() && !mEditorWindow->HasSystemWindow) {
    mEditorWindow->RestoreSystemWindow(floating, char(!floating));
    // The new window takes the editor's size in its own units.
    const ZVector2DT<int> at = mEditorWindow->Pos, size = mEditorWindow->Size;
    ZControl::GetWindowSystem()->SetPositionAndSize(*mEditorWindow,
                                                    ZRectT<int>(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1));
  }
  mEditorWindow->SystemWindow = true;
  return true;
}

void ZAudioPlugin::SetPluginWindowDisplayed(bool displayed) {
  mPluginWindowDisplayed = displayed;
  if (displayed || !mEditorWindow) return;
  ZPluginWindow& window = *mEditorWindow;
  if (!window.HasSystemWindow && !window.SystemWindow) return;
  CloseEditorPopups();
  window.Hide();
  // Headless there is no system window to hide.
  window.SetVisible(0);
  window.SetSystemParent(nullptr, nullptr);
  window.DestroySystemWindow();
  window.SystemWindow = false;
}

void ZAudioPlugin::SetupGUI() {
  // The base set-up must not re-initialise the window half-way.
  ZPluginWindow* window = mEditorWindow.get();
  const bool initialized = window && window->Initialized;
  if (window) window->Initialized = false;
  try {
    ZAudioPluginBase::SetupGUI();
  } catch (...) {
    if (window) window->Initialized = initialized;
    throw;
  }
  if (window) window->Initialized = initialized;
  if (window && mPluginWindowDisplayed) window->Initialize();
}

void ZAudioPlugin::ZControlDeleter::operator()(ZControl* control) const { delete control; }

void ZAudioPlugin::DestroyEditorContents() {
  ZGuard("ZAudioPlugin::DestroyEditorContents", [this] {
    ZLockerT<1> lock(&GetStateLock(), true, 1);
    CloseEditorPopups();
    if (ZCustomPluginData* data = mCustomData.get()) {
      // The audio thread feeds the analysers under this lock.
      ZLockerT<1> analyzers(&data->Lock, true, 1);
      data->AnalyzersActive = false;
      for (int i = 0; i < ZCustomPluginData::AnalyzerSlotCount; ++i) {
        data->Analyzers[i].reset();
        data->Tuners[i].reset();
      }
    }
    mCustomPresetsWindow.reset();
    for (int i = 0; i < mMultiParameters.GetCount(); ++i) mMultiParameters[i]->DestroyActiveControls();
  });
}

namespace {
// An editor view closed by its host reports the editor hidden.
void ZAudioPluginWindowHidden(void* plugin) { static_cast<ZAudioPlugin*>(plugin)->SetPluginWindowDisplayed(false); }
[[maybe_unused]] const bool gZAudioPluginWindowHiddenInstalled = (ZWindows::PluginWindowHidden = &ZAudioPluginWindowHidden, true);
}  // namespace

// --- The window ----------------------------------------------------------------------

bool ZAudioPlugin::ZPluginWindow::IsKeyboardlessHost(const ZStringT<60>& hostName) {
  const ZStringT<60> reason("Reason");
  const int n = hostName.GetLength() < 6 ? hostName.GetLength() : 6;
  return n == 0 || ZStringT<60>::CompareStrings(hostName, 0, reason, 0, n) == 0;
}

ZAudioPlugin::ZPluginWindow::ZPluginWindow(ZControl& parent, const ZStringT<60>& id, ZAudioPlugin& plugin)
    : ZControl(parent, id), Plugin(&plugin) {
  ControlType = ZControlType::Window;
  PluginWindow = true;
  // Until the editor lays out its contents, the minimal size is the one
  // the window sets, and its host may resize it either way.
  ConstantMinSize = true;
  if (ZAudioPluginInterface* facade = plugin.GetPluginInterface())
    if (IsKeyboardlessHost(facade->HostName)) ZWindows::EnablePluginKeyboardInput = false;
  if ((TickSource = ZWindows::Get())) TickSource->OnTick.Add(this, &ZPluginWindow::OnTickHandler);
}

ZAudioPlugin::ZPluginWindow::~ZPluginWindow() {
  if (TickSource && ZWindows::Get() == TickSource) TickSource->OnTick.Delete(this);
}

void ZAudioPlugin::ZPluginWindow::OnTickHandler(ZOnNotifyParams&) { Plugin->OnTimer(); }

void ZAudioPlugin::ZPluginWindow::AfterChangeSize(ZVector2DT<int> oldSize, ZVector2DT<int> newSize) {
  // The toolkit's placement of a system window announces the size it has
  // (old equal to new): the host gave it or was told it, so it is only noted.
  const bool changed = oldSize.x != newSize.x || oldSize.y != newSize.y;
  if (changed && (newSize.x != LastReportedSize.x || newSize.y != LastReportedSize.y))
    if (ZAudioPluginInterface* facade = Plugin->GetPluginInterface()) facade->ChangeEditorSize(newSize);
  LastReportedSize = newSize;
}

ZVector2DT<int> ZAudioPlugin::ZPluginWindow::FitToScreen(ZVector2DT<int> size, ZVector2DT<int> screen) {
  if (size.x <= 0 || size.y <= 0 || screen.x <= 0 || screen.y <= 0) return size;
  if (size.x <= screen.x && size.y <= screen.y) return size;
  // The side that binds keeps the screen's length; the other follows it.
  if (int64_t(size.x) * screen.y <= int64_t(size.y) * screen.x)
    return ZVector2DT<int>(std::max(1, int(int64_t(size.x) * screen.y / size.y)), screen.y);
  return ZVector2DT<int>(screen.x, std::max(1, int(int64_t(size.y) * screen.x / size.x)));
}

void ZAudioPlugin::ZPluginWindow::SetSize(ZVector2DT<int> size) {
  const ZVector2DT<int> before = Size;
  const ZVector2DT<int> reported = LastReportedSize;
  // The base clamps a new size of a system window to its screen side by
  // side, which would cut the editor off: shrunk here first, its shape kept.
  if (ZWindowSystem* system = ZControl::GetWindowSystem(); system && (size.x != Size.x || size.y != Size.y) &&
                                                           Window == this && HasSystemWindow &&
                                                           !ZWindows::AllowWindowsBiggerThanScreen) {
    const ZRectT<int> screen = system->GetControlScreenRect(*this);
    if (!screen.IsEmpty())
      size = FitToScreen(size, ZVector2DT<int>(screen.right - screen.left + 1, screen.bottom - screen.top + 1));
  }
  ZControl::SetSize(size);
  if (Size.x == before.x && Size.y == before.y) return;
  // The base places an initialised window on the way, and that placement
  // announces the new size as if the host knew it; the host is yet to be told.
  LastReportedSize = reported;
  // The platform window follows (an embedded view takes the size in points).
  if (ZWindowSystem* system = ZControl::GetWindowSystem(); system && HasSystemWindow)
    system->SetPositionAndSize(*this, ZRectT<int>(Pos.x, Pos.y, Pos.x + Size.x - 1, Pos.y + Size.y - 1));
  AfterChangeSize(before, Size);
}
