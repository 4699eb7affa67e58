// Plug-in creation for the host adapters, and the editor window as hosts
// show it.
#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "editor/ZPluginWindow.h"
#include "plugin/ZAudioPlugin.h"
#include "plugin/ZAudioPluginInterface.h"

namespace {
ZPluginFactory gZAudioPluginFactory = nullptr;

// The parent of top-level editor windows.
struct ZDesktopControl final : ZControl {};
ZControl& ZDesktop() {
  static ZDesktopControl desktop;
  return desktop;
}
}  // namespace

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
  ZGuard("ZAudioPlugin::CreatePluginWindow", [&] {
    ZLockerT<1> lock(GetWindowLock(), true, 1);
    std::unique_ptr<ZPluginWindow> window(CreatePluginWindowObject(ZDesktop(), ZStringT<60>("Editor")));
    if (!window) return;
    window->DetectMinimalSize();
    mEditorWindow = std::move(window);
    created = true;
  });
  if (created) ActualisePluginWindowSize(1);
  return created;
}

bool ZAudioPlugin::CreatePluginSystemWindow(char floating) {
  if (!mEditorWindow || mEditorWindow->SystemWindow) return false;
  // With a window system the editor gets its platform window: a view the
  // host embeds, or a panel of its own when floating.
  if (ZWindowSystem* system = ZControl::GetWindowSystem(); system && !mEditorWindow->HasSystemWindow) {
    const ZVector2DT<int> at = mEditorWindow->Pos, size = mEditorWindow->Size;
    system->CreateWindowControl(*mEditorWindow, mEditorWindow->GetCaptionText(), 0, at, size, floating ? 0 : 1);
    // The new window takes the editor's size in its own units.
    system->SetPositionAndSize(*mEditorWindow, ZRectT<int>(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1));
  }
  mEditorWindow->SystemWindow = true;
  return true;
}

void ZAudioPlugin::SetPluginWindowDisplayed(bool displayed) {
  mPluginWindowDisplayed = displayed;
  if (displayed || !mEditorWindow) return;
  CloseEditorPopups();
  mEditorWindow->SetVisible(0);
  mEditorWindow->SetSystemParent(nullptr, nullptr);
  if (ZWindowSystem* system = ZControl::GetWindowSystem(); system && mEditorWindow->HasSystemWindow) {
    system->SetSystemParent(*mEditorWindow, nullptr, nullptr);
    system->DestroyWindowControl(*mEditorWindow);
  }
  mEditorWindow->SystemWindow = false;
}

namespace {
// An editor view closed by its host reports the editor hidden.
void ZAudioPluginWindowHidden(void* plugin) { static_cast<ZAudioPlugin*>(plugin)->SetPluginWindowDisplayed(false); }
[[maybe_unused]] const bool gZAudioPluginWindowHiddenInstalled = (ZWindows::PluginWindowHidden = &ZAudioPluginWindowHidden, true);
}  // namespace

void ZAudioPlugin::ZPluginWindow::SetSize(ZVector2DT<int> size) {
  const int width = size.x, height = size.y;
  const bool changed = Size.x != width || Size.y != height;
  ZControl::SetSize(size);
  if (!changed) return;
  // The platform window follows (an embedded view takes the size in points).
  if (ZWindowSystem* system = ZControl::GetWindowSystem(); system && HasSystemWindow)
    system->SetPositionAndSize(*this, ZRectT<int>(Pos.x, Pos.y, Pos.x + width - 1,
                                                  Pos.y + height - 1));
  if (!Plugin) return;
  if (ZAudioPluginInterface* facade = Plugin->GetPluginInterface()) facade->ChangeEditorSize(Size);
}
