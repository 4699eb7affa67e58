/*
 * Gives each module its user interface on top of the shared ZWindows object: a root control, a
 * registered style built from the embedded style library or the style settings file, and the
 * shrinking of that style until a window fits the screen. Other threads ask for repaints through a
 * lock-free stack of controls that the tick empties; a mark on each control keeps it on the stack
 * at most once. Styles are shared by reference count under the style-registry lock:
 * GetStyleBySettings hands out an equal one or makes one, PrepareChangeStyle splits off a private
 * copy before a change, and ReleaseStyle deletes at the last user.
 */
#include "gui/style/ZWindowsModule.h"

#include <memory>

#include "core/ZException.h"
#include "data/ZFile.h"
#include "data/ZModuleDataFolders.h"
#include "data/ZPathFormat.h"
#include "data/ZResourceLibrary.h"
#include "gui/ZControl.h"
#include "gui/style/ZTexturedStyle.h"

namespace {
// The module's root control: only the parent argument of new windows.
class ZModuleRootControl final : public ZControl {
public:
  explicit ZModuleRootControl(ZWindowsModule* module) { MakeModuleRoot(module); }
};
}  // namespace

void ZWindowsModule::InstallCloseHook() {
  CloseHook = [](ZWindowsModule& module) { module.CloseModuleUserInterface(); };
}

ZControl& ZWindowsModule::GetRootControl() {
  if (!RootControl) {
    // The first root control also installs the close hook and the help composition, so DoHelp does
    // nothing before it.
    InstallCloseHook();
    ShowHelp = [](ZWindowsModule& module, ZHelpReason reason, ZControl* control) {
      module.ComposeAndShowHelp(reason, control);
    };
    RootControl = new ZModuleRootControl(this);
  }
  return *RootControl;
}

void ZWindows::PushThreadSafe(ZControl& control) {
  // Lock-free push: each attempt links the control to the head last seen, and the release exchange
  // makes that link visible before the control is; a failed exchange reloads head and retries.
  ZControl* head = ThreadSafeQueue.load(std::memory_order_relaxed);
  do {
    control.ThreadSafeNext.store(head, std::memory_order_relaxed);
  } while (!ThreadSafeQueue.compare_exchange_weak(head, &control, std::memory_order_release,
                                                  std::memory_order_relaxed));
}

void ZWindows::InvalidateThreadSafe(ZControl& control) {
  control.ThreadSafeInvalidateQueued.store(true, std::memory_order_relaxed);
  // The exchange returns the old mark: true means the control is already on the stack, so it is
  // pushed once until the tick clears the mark.
  if (control.ThreadSafeInQueue.exchange(true, std::memory_order_acq_rel)) return;
  PushThreadSafe(control);
}

void ZWindows::NotifyDestroyControl(ZControl& control) {
  if (!control.ThreadSafeInQueue.load(std::memory_order_acquire)) return;
  // Take the whole queue, put back every other control (order does not
  // matter: each is invalidated once).
  ZControl* node = ThreadSafeQueue.exchange(nullptr, std::memory_order_acquire);
  while (node) {
    ZControl* next = node->ThreadSafeNext.load(std::memory_order_relaxed);
    // Re-pushed controls keep their mark set, and controls pushed meanwhile by other threads land
    // on the new stack.
    if (node != &control) PushThreadSafe(*node);
    node = next;
  }
  control.ThreadSafeInQueue.store(false, std::memory_order_release);
}

void ZWindows::InvalidateQueuedControls() {
  // The exchange takes every control queued so far; pushes after it start a new stack for the next
  // tick.
  ZControl* node = ThreadSafeQueue.exchange(nullptr, std::memory_order_acquire);
  while (node) {
    // Read the link before clearing the mark: once clear, another thread may
    // queue the control again and rewrite it.
    ZControl* next = node->ThreadSafeNext.load(std::memory_order_relaxed);
    node->ThreadSafeInQueue.store(false, std::memory_order_release);
    // The mark is already clear, so a repaint asked for during Invalidate queues the control for
    // the next tick.
    node->Invalidate();
    node = next;
  }
}

// Wherever controls exist (their destructor needs this unit), the tick
// repaints what other threads queued, and the style registry makes textured
// styles.
[[maybe_unused]] static const bool ZWindowsTickInvalidationInstalled =
    (ZWindows::TickInvalidation = [](ZWindows& windows) { windows.ProcessInvalidations(); },
     ZWindows::MakeStyle = ZWindows::MakeStyle ? ZWindows::MakeStyle : []() -> ZStyle* { return new ZTexturedStyle; },
     ZWindowsModule::InstallCloseHook(), true);

void ZWindows::ProcessInvalidations() {
  InvalidateQueuedControls();
  for (int i = 0; i < SystemWindows.GetCount(); ++i) SystemWindows[i]->PerformInvalidate();
}

// --- Style registry ---------------------------------------------------------------

void ZWindows::RegisterStyle(ZStyle& style) {
  // The lock is recursive, so GetStyleBySettings and PrepareChangeStyle call this while holding
  // it.
  ZLockerT<1> guard(ZGlobalsInstance.StyleRegistryLock, true, 1);
  style.RefCount.fetch_add(1);
  Styles.Add(&style);
}

void ZWindows::ReleaseStyle(ZStyle& style) {
  ZLockerT<1> guard(ZGlobalsInstance.StyleRegistryLock, true, 1);
  // fetch_sub returns the count before the drop: from 2 the style stays with 1, from 1 it is
  // deleted.
  if (style.RefCount.fetch_sub(1) > 1) return;
  int first = -1;
  for (int i = 0; i < Styles.GetCount() && first < 0; ++i)
    if (Styles[i] == &style) first = i;
  // An unlisted style: the list's own range error, and the style is kept.
  Styles.Delete(first, 0, 0);
  // Every other entry goes too, so no entry outlives the style.
  for (int i = Styles.GetCount() - 1; i >= first; --i)
    if (Styles[i] == &style) Styles.Delete(i, 0, 0);
  delete &style;
}

ZStyle* ZWindows::GetStyleBySettings(ZWindowsModule& module, ZXmlItem& settings) {
  ZLockerT<1> guard(ZGlobalsInstance.StyleRegistryLock, true, 1);
  for (int i = 0; i < Styles.GetCount(); ++i) {
    if (!Styles[i]->IsSameConfiguration(settings)) continue;
    Styles[i]->RefCount.fetch_add(1);
    return Styles[i];
  }
  if (!MakeStyle) throw ZException("", "No style class is installed.", 0);
  ZStyle* made = MakeStyle();
  // Registered with one user before its set-up, so a failure deletes it through ReleaseStyle like
  // any last release.
  RegisterStyle(*made);
  made->Module = &module;
  try {
    made->LoadConfiguration(settings);
    made->Initialize(module);
  } catch (const ZException&) {
    ReleaseStyle(*made);
    throw;
  }
  return made;
}

// --- The module's share -----------------------------------------------------------

void ZWindowsModule::CloseModuleUserInterface() {
  ZControl* root = RootControl;
  RootControl = nullptr;
  delete root;
  ReleaseModuleStyle();
}

void ZWindowsModule::ReleaseModuleStyle() {
  if (!StyleRegistered) return;
  ZStyle* style = DefaultStyle;
  DefaultStyle = nullptr;
  // Both are cleared before the release, so a second call returns at once even when the release
  // fails.
  StyleRegistered = false;
  // ZGuard keeps a failing release inside, which lets CloseZWindows never throw.
  if (style && Windows) ZGuard("ZWindowsModule::CloseZWindows", [&] { Windows->ReleaseStyle(*style); });
}

// --- Style changes of the windows ---------------------------------------------------

ZStyle* ZWindows::PrepareChangeStyle(ZStyle& style) {
  for (int i = 0; i < SystemWindows.GetCount(); ++i)
    if (SystemWindows[i]->GetMainStyle() == &style) SystemWindows[i]->PrepareChangeStyle();
  ZLockerT<1> guard(ZGlobalsInstance.StyleRegistryLock, true, 1);
  if (style.RefCount.load() < 2) return &style;
  ZStyle* copy = style.Duplicate();
  RegisterStyle(*copy);
  // The caller's user moves from the original to the copy: a style used by 3 keeps 2 and the copy
  // has 1.
  style.RefCount.fetch_sub(1);
  try {
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    // The copy gets the configuration through an XML round trip; without a module it is not
    // initialised.
    style.SaveConfiguration(settings);
    copy->LoadConfiguration(settings);
    if (style.Module) copy->Initialize(*style.Module);
  } catch (const ZException&) {
    // The caller keeps its share of the unchanged style.
    style.RefCount.fetch_add(1);
    ReleaseStyle(*copy);
    throw;
  }
  return copy;
}

void ZWindows::UpdateStyle(ZStyle& style) {
  // Lowered for the relayout; the guard keeps a window's exception inside, so the matching
  // increment always runs.
  --FlushMessagesEnabled;
  ZGuard("ZWindows::UpdateStyle", [&] {
    for (int i = 0; i < SystemWindows.GetCount(); ++i) {
      ZControl& window = *SystemWindows[i];
      if (window.GetMainStyle() == &style)
        window.ReInitialize();
      else
        window.Initialize();
    }
  });
  ++FlushMessagesEnabled;
}

// --- The module's user interface ----------------------------------------------------

void ZWindowsModule::InitZWindows(ZXmlItem* defaults, ZStyle* style, ZWindowSystem* system) {
  try {
    Windows->Initialize(system);
    GetRootControl();
    if (!DefaultStyle) {
      if (style) {
        DefaultStyle = style;
        Windows->RegisterStyle(*style);
        StyleRegistered = true;
        style->Module = this;
        style->Initialize(*this);
      } else {
        LoadAndInitializeStyleConfiguration(defaults);
      }
      // SettingsOrigin is below 0 only after the settings file failed to load, and then the file
      // the module's flag selects is written with the built style.
      if (SaveAfterFailedLoad && SettingsOrigin < 0) SaveStyleSettings(-1);
    }
  } catch (const ZException& e) {
    ZStringT<60> text("Could not initialize the GUI subsystem.\n\nError: ");
    text << e.GetMessage();
    ZShowFatalError(text);
    CloseZWindows();
    throw;
  }
}

void ZWindowsModule::LoadAndInitializeStyleConfiguration(ZXmlItem* defaults) {
  if (!DefaultStyle) {
    // The embedded style library, with the caller's defaults over its
    // document; the settings file is not read on this road.
    try {
      ZResourceLibrary::Item& resource = ZGlobalsInstance.ResourceLibrary.Get(ZStringT<60>("zstyle"));
      // The unique_ptr deletes the library if anything throws before it is handed to the style.
      auto library = std::make_unique<ZResourceLibrary>();
      library->Load(resource.GetStream());
      if (!ZWindows::MakeStyle) throw ZException("", "No style class is installed.", 0);
      ZStyle* made = ZWindows::MakeStyle();
      DefaultStyle = made;
      made->Module = this;
      // Registered and flagged before the defaults are merged, so the catch below releases a
      // half-built style through ReleaseModuleStyle and the settings-file road starts from
      // scratch.
      Windows->RegisterStyle(*made);
      StyleRegistered = true;
      if (defaults) *library += *defaults;
      // From here the unique_ptr no longer holds the library; the style receives it by reference.
      made->SetResourceLibrary(*library.release());
      made->Initialize(*this);
      return;
    } catch (const ZException&) {
      ReleaseModuleStyle();
    }
  }
  // A style already present is first made private, so reloading it does not change other modules'
  // windows.
  if (DefaultStyle) DefaultStyle = Windows->PrepareChangeStyle(*DefaultStyle);
  auto apply = [&](ZXmlItem& settings) {
    // An existing style is reconfigured in place; without one the registry hands out an equal
    // style or makes one.
    if (DefaultStyle) {
      DefaultStyle->Module = this;
      DefaultStyle->LoadConfiguration(settings);
      DefaultStyle->Initialize(*this);
    } else {
      DefaultStyle = Windows->GetStyleBySettings(*this, settings);
      StyleRegistered = true;
    }
  };
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  try {
    // Defaults are merged only when the shared file stood in for a missing own file, e.g.
    // PerModuleSettings on and no own file.
    if (LoadStyleConfiguration(settings) && defaults) settings += *defaults;
    apply(settings);
    SaveAfterFailedLoad = false;
  } catch (const ZException&) {
    // The origin -1 makes InitZWindows write the settings file when SaveAfterFailedLoad is set; a
    // failure of this second apply passes on.
    SettingsOrigin = -1;
    apply(defaults ? *defaults : settings);
  }
  if (!DefaultStyle)
    throw ZException("",
                     "No style couldn't be created. Ensure you have any fonts installed in your operating system. "
                     "Consider reinstalling the software and/or operating system.",
                     0);
}

bool ZWindowsModule::LoadStyleConfiguration(ZXmlItem& settings) {
  if (PerModuleSettings) {
    const ZStringT<60> own = GetStyleSettingsPath(true);
    if (ZFile::Exists(own)) {
      settings.Load(own);
      SettingsOrigin = 1;
      // The module's own file was read, so false: no defaults are merged.
      return false;
    }
    settings.Load(GetStyleSettingsPath(false));
    SettingsOrigin = 0;
    return true;
  }
  settings.Load(GetStyleSettingsPath(false));
  SettingsOrigin = 0;
  return false;
}

void ZWindowsModule::SaveStyleSettings(ZXmlItem& settings) {
  settings.Name = ZStringT<60>("StyleConfiguration");
  if (DefaultStyle) DefaultStyle->SaveConfiguration(settings);
}

void ZWindowsModule::SaveStyleSettings(int choice) {
  ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
  SaveStyleSettings(settings);
  // A negative choice follows PerModuleSettings: -1 with the flag on writes the module's own file.
  settings.SaveXML(GetStyleSettingsPath(choice >= 0 ? choice != 0 : PerModuleSettings), 0);
}

ZStringT<60> ZWindowsModule::GetStyleSettingsPath(bool perModule) {
  const ZStringT<60> folder = ZModuleDataFolders::GetDataPath_User(perModule ? GetName() : ZStringT<60>(), 0);
  return ZPathFormat<0>::AppendPath(folder, ZStringT<60>(StyleSettingsFile));
}

namespace {
// Whether window's minimal size plus margin fits the screen.
bool ZWindowsFits(ZControl& window, const ZRectT<int>& screen, ZVector2DT<int> margin) {
  window.DetectMinimalSize();
  // The screen rectangle is inclusive: left 0 and right 1919 give a width of 1920.
  return window.MinSize.x + margin.x <= screen.right - screen.left + 1 &&
         window.MinSize.y + margin.y <= screen.bottom - screen.top + 1;
}
}  // namespace

bool ZWindowsModule::EnsureWindowFitsTheScreen(ZControl& window, bool save, ZVector2DT<int> margin) {
  if (ZWindows::AllowWindowsBiggerThanScreen) return true;
  bool fits = false;
  ZGuard("ZWindowsModule::EnsureWindowFitsTheScreen", [&] {
    ZWindowSystem* system = Windows->WindowSystem;
    if (!system || !DefaultStyle) return;
    const ZRectT<int> screen = system->GetScreenRect(nullptr);
    if (ZWindowsFits(window, screen, margin)) {
      fits = true;
      return;
    }
    // Shrinking works on a private copy when other modules share the style.
    DefaultStyle = Windows->PrepareChangeStyle(*DefaultStyle);
    ZXmlItem settings(ZStringT<60>("StyleConfiguration"));
    DefaultStyle->SaveConfiguration(settings);
    const ZStringAndHashT<24> resize{ZStringT<60>("Resize")};
    const double scale = settings.HasAttribute(resize) ? settings.GetAttribute().GetDouble() : 1.0;
    const int lowest = system->GetDPIFactor(window) < 1.5 ? 5 : 3;
    // Steps count fifths of "Resize": 1.4 gives 7, then 6 (1.2) and 5 (1.0) are tried on a normal
    // display; on one scaled 2, 1.0 gives 5, then 4 (0.8) and 3 (0.6).
    int step = scale < 0.1 ? 5 : int(std::nearbyint(scale * 5.0));
    auto apply = [&] {
      DefaultStyle->LoadConfiguration(settings);
      DefaultStyle->Initialize(*this);
      // Every window using the style is laid out again before this window is laid out and
      // measured.
      Windows->UpdateStyle(*DefaultStyle);
      window.ReInitialize();
      if (!ZWindowsFits(window, screen, margin)) return false;
      if (save) SaveStyleSettings(-1);
      return true;
    };
    while (step > lowest) {
      --step;
      settings.SetAttribute(resize, ZVariant(step * 0.2));
      if (apply()) {
        fits = true;
        return;
      }
    }
    // The last resort keeps the last "Resize" tried and switches to the "Neon" style with default
    // colours; its result is final.
    settings.SetAttribute(ZStringAndHashT<24>{ZStringT<60>("Style")}, ZVariant(ZStringT<60>("Neon")));
    settings.SetAttribute(ZStringAndHashT<24>{ZStringT<60>("SetDefaultColors")}, ZVariant(char(1)));
    fits = apply();
  });
  return fits;
}
